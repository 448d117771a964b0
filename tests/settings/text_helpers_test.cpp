// Text helpers: truncation by bytes and by units, text variants, blanks,
// application-name prefixes, the host process and the default logon user.
#include "settings/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/registry.h"
#include "settings/store_test_util.h"

namespace {

// Most tests here run a table of inputs against one helper and compare both its answer and the
// text it leaves, since several helpers edit the string in place and report separately whether
// they did. Each case therefore works on a copy. The later tests depend on surroundings set up
// first: a device model built from a description, the process command line, or the Winlogon key in
// the registry. Their steps build on each other and must stay in order.
TEST(TextHelpers, TruncateToByteLengthCutsWholeUnitsInTheCodePage) {
  const std::u16string ten_kanji(10, u'\u65E5');  // two bytes each in code page 932
  // The limit counts bytes in the given code page, not UTF-16 units. With limit 7, three
  // characters of two bytes take 6 and a fourth would need 8; in UTF-8 two characters of three
  // bytes take 6 and a third would need 9. Limit 0 empties the text, but an already empty one
  // reports no cut.
  struct Case {
    std::u16string text;
    UINT code_page;
    std::size_t limit;
    bool cut;
    std::u16string result;
  } cases[] = {
      {ten_kanji, 932, 7, true, std::u16string(3, u'\u65E5')},
      {ten_kanji, 932, 20, false, ten_kanji},
      {ten_kanji, 65001, 7, true, std::u16string(2, u'\u65E5')},  // three bytes each in UTF-8
      {u"abc", 1252, 0, true, u""},
      {u"", 1252, 0, false, u""},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(Qvpf::TruncateToByteLength(text, c.code_page, c.limit), c.cut) << c.code_page << " " << c.limit;
    EXPECT_EQ(text, c.result) << c.code_page << " " << c.limit;
  }
  // Limit 1 would cut this text in a valid code page. With an unknown one the helper reports false
  // and leaves the text whole.
  std::u16string text = u"abc";
  EXPECT_FALSE(Qvpf::TruncateToByteLength(text, 12345, 1));  // no such code page
  EXPECT_EQ(text, u"abc");
}

TEST(TextHelpers, TruncateToCharCountKeepsCharactersWhole) {
  // The first two units form U+1F600, the last two U+E0100, a variation selector. A selector
  // belongs to the character before it, so cutting through it removes that character too: B plus
  // selector at limit 2 gives an empty text.
  constexpr char16_t kHigh = 0xD83D, kLow = 0xDE00, kSelector = 0xDB40, kSelectorLow = 0xDD00;
  struct Case {
    const char* what;
    std::u16string text;
    // Counts UTF-16 units. Unlike the byte limit above, 0 means no limit here, so the text stays
    // as it is.
    std::size_t limit;
    // When clear, a lone low surrogate is removed and a lone high one stays; when set, both go.
    bool keep_whole;
    // True whenever the text changed, even if the limit was not reached: the cases with lone
    // surrogates have 5 units and limit 10.
    bool cut;
    std::u16string result;
  } cases[] = {
      {"pair cut in the middle", {u'X', kHigh, kLow}, 2, false, true, u"X"},
      {"pair fits", {u'X', kHigh, kLow}, 3, false, false, {u'X', kHigh, kLow}},
      {"selector cut", {u'B', kSelector, kSelectorLow}, 2, false, true, u""},
      {"selector fits", {u'B', kSelector, kSelectorLow}, 3, false, false, {u'B', kSelector, kSelectorLow}},
      {"selector after a pair", {u'a', kHigh, kLow, kSelector, kSelectorLow}, 4, false, true, u"a"},
      {"selector first", {kSelector, kSelectorLow}, 1, false, true, u""},
      {"lone low only, flag clear", {u'a', kLow, u'b', u'c', kHigh}, 10, false, true, {u'a', u'b', u'c', kHigh}},
      {"lone high too, flag set", {u'a', kLow, u'b', u'c', kHigh}, 10, true, true, u"abc"},
      {"plain cut", u"abcdef", 4, false, true, u"abcd"},
      {"limit 0", u"abc", 0, true, false, u"abc"},
      {"nothing to cut", u"abc", 5, true, false, u"abc"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(Qvpf::TruncateToCharCount(text, c.limit, c.keep_whole), c.cut) << c.what;
    EXPECT_EQ(text, c.result) << c.what;
  }
}

TEST(TextHelpers, TextVariantsAnswerTheKeyTheDefaultOrThePlainPart) {
  // The plain part comes first, then pairs of key and text, all separated by CR. Here K1 selects
  // B, and the pair with the empty key is the default for unknown keys.
  const std::u16string with_default = u"A\rK1\rB\r\rC-text";
  // An exact key wins even when the default stands before it, so the search cannot stop at the
  // first default.
  const std::u16string default_first = u"A\r\rD-text\rK1\rB";
  const std::u16string no_default = u"A\rK1\rB\rK2\rC";
  // The last cases are incomplete texts. A key with no text after it falls back to the plain part,
  // while a CR after a variant's text merely ends it.
  struct Case {
    const char* key;
    std::u16string text;
    std::u16string answer;
  } cases[] = {
      {"K1", with_default, u"B"},       {"K9", with_default, u"C-text"},
      {"", with_default, u"C-text"},  // an empty key matches the empty-key variant
      {"K9", default_first, u"D-text"}, {"K1", default_first, u"B"},
      {"K2", no_default, u"C"},         {"K9", no_default, u"A"},
      {"K1", u"plain", u"plain"},       {"K1", u"A\r", u"A"},  // a CR as the last character
      {"K1", u"A\rK1\r", u"A"},                                // the key's closing CR is the last character
      {"K1", u"A\rK1", u"A"},                                  // a key without closing CR
      {"K1", u"A\rK1\rB\r", u"B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Qvpf::SelectTextVariant(c.key, c.text), c.answer) << c.key << " in " << plat::ToUtf8(c.text);
  }
}

TEST(TextHelpers, BlankTextIsSpacesAndIdeographicSpaces) {
  EXPECT_TRUE(Qvpf::IsBlankText(u""));
  EXPECT_TRUE(Qvpf::IsBlankText(u" \u3000 "));
  // A tab does not count as blank, so a general white-space test could not replace this helper.
  EXPECT_FALSE(Qvpf::IsBlankText(u"\t"));
  EXPECT_FALSE(Qvpf::IsBlankText(u" a"));
}

TEST(TextHelpers, ParseIntValueReadsDecimalOrHex) {
  EXPECT_EQ(Qvpf::ParseIntValue("42"), 42);
  EXPECT_EQ(Qvpf::ParseIntValue("0x1F"), 31);
  // Reading stops at the first character that is not a digit. Empty text gives 0, so the result
  // alone cannot tell it from "0".
  EXPECT_EQ(Qvpf::ParseIntValue("12ab"), 12);
  EXPECT_EQ(Qvpf::ParseIntValue(""), 0);
}

TEST(TextHelpers, ApplicationNamePrefixesAreStripped) {
  const std::string description =
      qvtest::FeatureText("RemoveAppNamefromDocName", {"*OEMDataType: TEMPORARY", "*DefaultOption: On"},
                          {"On", "Off"}) +
      qvtest::FeatureText("ExePrefixInfo", {"*OEMDataType: TEMPORARY"},
                          {"Word|*Description: \"Microsoft Word - \"", "None", "Pad|*Description: \"Notepad: \""});
  auto setup = qvtest::ManagerSetup::Uni(description);
  std::vector<std::u16string> prefixes;
  Qvpf::GetApplicationNamePrefixes(setup->manager.get(), prefixes);
  // The option None has no description and adds no prefix, so three options give two entries, in
  // the order of the description.
  EXPECT_EQ(prefixes, (std::vector<std::u16string>{u"Microsoft Word - ", u"Notepad: "}));
  struct Case {
    std::u16string name;
    std::u16string stripped;
  } cases[] = {
      {u"Microsoft Word - Letter.docx", u"Letter.docx"},
      {u"Notepad: a.txt", u"a.txt"},
      {u"microsoft word - x", u"microsoft word - x"},  // case matters
      {u"Report", u"Report"},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    Qvpf::StripApplicationNameFromDocName(setup->manager.get(), name);
    EXPECT_EQ(name, c.stripped);
  }
  // The model still holds both prefixes; only the switch is off, and the name must come back
  // unchanged.
  ASSERT_EQ(setup->manager->SetOptionString("RemoveAppNamefromDocName", "Off"), S_OK);
  std::u16string name = u"Notepad: a.txt";
  Qvpf::StripApplicationNameFromDocName(setup->manager.get(), name);
  EXPECT_EQ(name, u"Notepad: a.txt");
  // Without a manager there is neither switch nor prefix list, and the name is left alone.
  Qvpf::StripApplicationNameFromDocName(nullptr, name);
  EXPECT_EQ(name, u"Notepad: a.txt");
}

TEST(TextHelpers, HostProcessIsTakenFromTheCommandLine) {
  // Quotes keep a path with blanks together; without them the name ends at the first blank. The
  // splwow64 check ignores case and accepts a missing extension, but compares the whole name, so a
  // further .bak does not match.
  struct Case {
    const char16_t* command_line;
    const char16_t* file_name;
    bool splwow64;
  } cases[] = {
      {u"C:\\Windows\\splwow64.exe 8192", u"splwow64.exe", true},
      {u"\"C:\\Windows\\SPLWOW64.EXE\" 8192", u"SPLWOW64.EXE", true},
      {u"splwow64", u"splwow64", true},
      {u"\"C:\\Program Files\\App\\app.exe\" /p", u"app.exe", false},
      {u"C:\\Windows\\splwow64.exe.bak", u"splwow64.exe.bak", false},
  };
  for (const Case& c : cases) {
    // Must precede both helpers, as they take the command line from the platform layer and not as
    // an argument.
    plat::SetCommandLine(c.command_line);
    std::u16string name;
    ASSERT_TRUE(Qvpf::GetProcessFileName(name));
    EXPECT_EQ(name, c.file_name);
    EXPECT_EQ(Qvpf::IsSplwow64Process(), c.splwow64) << plat::ToUtf8(c.command_line);
  }
}

TEST(TextHelpers, DefaultLogonUserNeedsOneTo256Bytes) {
  const std::u16string key = u"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  std::u16string name;
  // Has to run before the first SetString, while the key does not exist yet.
  EXPECT_FALSE(Qvpf::GetDefaultLogonUserName(name));  // no key
  ASSERT_TRUE(plat::registry::SetString(key, u"DefaultUserName", u"alice"));
  ASSERT_TRUE(Qvpf::GetDefaultLogonUserName(name));
  EXPECT_EQ(name, u"alice");
  // The size includes the terminator: (127 + 1) * 2 is 256, the largest accepted. The 149
  // characters below make (149 + 1) * 2 = 300.
  ASSERT_TRUE(plat::registry::SetString(key, u"DefaultUserName", std::u16string(127, u'b')));  // 256 bytes
  ASSERT_TRUE(Qvpf::GetDefaultLogonUserName(name));
  EXPECT_EQ(name, std::u16string(127, u'b'));
  ASSERT_TRUE(plat::registry::SetString(key, u"DefaultUserName", std::u16string(149, u'c')));  // 300 bytes
  // A marker that shows a refused value leaves the caller's string untouched.
  name = u"kept";
  EXPECT_FALSE(Qvpf::GetDefaultLogonUserName(name));
  EXPECT_EQ(name, u"kept");
  // The value exists but holds no bytes at all, not even a terminator, and is refused like a
  // missing one.
  ASSERT_TRUE(plat::registry::SetValue(key, u"DefaultUserName", REG_SZ, {}));
  EXPECT_FALSE(Qvpf::GetDefaultLogonUserName(name));
}

}  // namespace
