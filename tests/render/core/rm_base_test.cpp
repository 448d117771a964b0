/*
 * Covers the base helpers of the render core: number parsing, capability and device answers,
 * module and folder names, host checks, code-page conversion and file sizes. The tests set the
 * Windows side through the plat layer (command line, system profile, files under C:\), and a
 * FakePluginPdev behind an RmPDEV supplies the device's keywords. Loads of the resource module are
 * counted across calls, so the fixture frees what a test leaves loaded. Return conventions differ
 * between the helpers: some answer 0 for success, others 1.
 */
#include "render/core/rm_base.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "rm_test_util.h"
#include "support/description_test_util.h"

namespace {

using qvtest::FakePluginPdev;

class RmBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    // Makes C:\drv the module folder: the tests write their resource modules there, and
    // RmGetModuleFolder answers from it.
    plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
    RmSetModuleHandle(nullptr);
  }
  // Loads are counted, so a test that stopped half way may leave one or more open. Freeing until
  // no module is left keeps them from reaching the next test.
  void TearDown() override {
    while (RmGetResourceModule()) RmFreeResourceModule();
  }
  // String 1 is the text that tells the modules apart; string 8308 is the same in each of them.
  // The ASSERT leaves this helper only, so the calling test goes on after a failed write.
  static void WriteModule(const std::u16string& path, const std::u16string& text) {
    ASSERT_TRUE(plat::ResourceFile().SetString(1, text).SetString(8308, u"1041").WriteToWindowsPath(path));
  }
  // The zeroed buffer makes a string that cannot be loaded read as empty.
  static std::u16string LoadedText() {
    WCHAR text[32] = {};
    LoadStringW(RmGetResourceModule(), 1, text, 32);
    return text;
  }
};

// A refused text must leave the caller's value alone: it starts at 7 for each case, and the
// refused ones expect 7 back. One bad character refuses the whole text, be it a sign, a leading
// blank or a trailing letter. Overflow is no refusal: 4294967296 is 2 to the power of 32, which
// wraps to 0 in a DWORD and still answers true.
TEST_F(RmBaseTest, ParseNumberTakesHexAndDecimalOnly) {
  const struct {
    const char16_t* text;
    bool ok;
    DWORD value;
  } cases[] = {
      {u"0x1A", true, 26},
      {u"0X1a", true, 26},
      {u"42", true, 42},
      {u"", false, 7},
      {u"0x", false, 7},
      {u"-1", false, 7},
      {u"12a", false, 7},
      {u" 1", false, 7},
      {u"0xG", false, 7},
      {u"4294967296", true, 0},
      {u"0xFFFFFFFF", true, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    DWORD value = 7;
    EXPECT_EQ(RmParseNumber(c.text, &value), c.ok) << plat::ToUtf8(c.text);
    EXPECT_EQ(value, c.value) << plat::ToUtf8(c.text);
  }
  // A null result pointer is refused even though the text is a valid number.
  EXPECT_FALSE(RmParseNumber(u"1", nullptr));
}

// The value is compared to the letter: "true" in lower case and "True " with a trailing blank both
// count as not supported.
TEST_F(RmBaseTest, CapabilitiesNeedTheExactTrue) {
  FakePluginPdev plugin;
  plugin.keywords["*CapSupport_JBA:"] = "True";
  plugin.keywords["*CapSupport_RYOBI_FONT:"] = "true";
  plugin.keywords["*CapSupport_HEISEI_FONT:"] = "True ";
  RmPDEV pdev = qvtest::MakePdev(&plugin);
  EXPECT_TRUE(RmHasCapability(&pdev, 0x2000000));
  EXPECT_FALSE(RmHasCapability(&pdev, 0x800));
  EXPECT_FALSE(RmHasCapability(&pdev, 0x1000));
  EXPECT_FALSE(RmHasCapability(&pdev, 0x400));  // missing
  // These three codes depend on none of the keywords set above: 0x10000 is true and 0x2000 false
  // by themselves, and 0x12345 has no entry and is false.
  EXPECT_TRUE(RmHasCapability(&pdev, 0x10000));
  EXPECT_FALSE(RmHasCapability(&pdev, 0x2000));
  EXPECT_FALSE(RmHasCapability(&pdev, 0x12345));
  // Without a plugin the fixed answers stay, and a code that needs a keyword is false.
  RmPDEV bare = qvtest::MakePdev(nullptr);
  EXPECT_TRUE(RmHasCapability(&bare, 0x40000));
  EXPECT_FALSE(RmHasCapability(&bare, 0x2000000));
}

// Each capability code asks its own keyword: it alone makes the code true,
// and every other keyword leaves it false.
TEST_F(RmBaseTest, EveryCapabilityAsksItsKeyword) {
  const std::pair<DWORD, const char*> cases[] = {
      {0x400, "*CapSupport_BOOKLET_ORDER_FACEUP:"},
      {0x800, "*CapSupport_RYOBI_FONT:"},
      {0x1000, "*CapSupport_HEISEI_FONT:"},
      {0x2000000, "*CapSupport_JBA:"},
      {0x4000000, "*CapSupport_VJCL_BKTP:"},
      {0x20000000, "*CapSupport_FONTHDR_WO_METRICS:"},
      {0xFFFF0024, "*CapSupport_ENABLE_HVB_INTERACTION:"},
      {0xFFFF0026, "*CapSupport_INTERPOSER_BY_PDL:"},
      {0xFFFF002A, "*CapSupport_CONST_BOXPRINT:"},
      {0xFFFF002D, "*CapSupport_COMBO_BKLT_FINISHING:"},
      {0xFFFF0035, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:"},
      {0xFFFF003C, "*CapSupport_PCL_NEWSECTION_COMMAND:"},
  };
  for (const auto& [code, keyword] : cases) {
    SCOPED_TRACE(keyword);
    FakePluginPdev own;
    own.keywords[keyword] = "True";
    RmPDEV pdev = qvtest::MakePdev(&own);
    EXPECT_TRUE(RmHasCapability(&pdev, code));
    // Holds each keyword of the table but the one under test. A code that asked a neighbour's
    // keyword would fail both checks: false with its own, true with the others.
    FakePluginPdev others;
    for (const auto& [other_code, other] : cases)
      if (other_code != code) others.keywords[other] = "True";
    pdev = qvtest::MakePdev(&others);
    EXPECT_FALSE(RmHasCapability(&pdev, code));
  }
  // Fixed answers, whatever the keywords say.
  FakePluginPdev all;
  for (const auto& [code, keyword] : cases) all.keywords[keyword] = "True";
  RmPDEV pdev = qvtest::MakePdev(&all);
  for (DWORD code : {0x10000u, 0x20000u, 0x40000u}) EXPECT_TRUE(RmHasCapability(&pdev, code)) << code;
  for (DWORD code : {0x2000u, 0x4000u, 0xFFFF0025u, 0u}) EXPECT_FALSE(RmHasCapability(&pdev, code)) << code;
}

TEST_F(RmBaseTest, DeviceKindsAndModes) {
  FakePluginPdev plugin;
  // The keywords are read at each call and not when the device is made, so the values changed
  // below show up through the same pdev.
  RmPDEV pdev = qvtest::MakePdev(&plugin);
  const struct {
    const char* value;
    int result;
    BYTE kind;
  } kinds[] = {{"BW", 0, 1}, {"COLOR", 0, 2}, {"COLORONLY", 0, 18}, {"Color", 1, 77}, {"", 1, 77}};
  for (const auto& c : kinds) {
    plugin.keywords["*RMColorDevice:"] = c.value;
    // Set again for each case: an unknown value answers 1 and must leave the 77 in place. Upper
    // case is required, as "Color" shows.
    BYTE kind = 77;
    EXPECT_EQ(RmGetColorDeviceKind(&pdev, &kind), c.result) << c.value;
    EXPECT_EQ(kind, c.kind) << c.value;
  }
  plugin.keywords["*RMDeviceMode:"] = "DIRECTFAX";
  EXPECT_EQ(RmGetDeviceModeClass(&pdev), 2);
  plugin.keywords["*RMDeviceMode:"] = "MF_MN";
  EXPECT_EQ(RmGetDeviceModeClass(&pdev), 4);
  plugin.keywords["*RMDeviceMode:"] = "FAX";
  // FAX has no class of its own and answers 0, just as a null device does.
  EXPECT_EQ(RmGetDeviceModeClass(&pdev), 0);
  EXPECT_EQ(RmGetDeviceModeClass(nullptr), 0);

  plugin.keywords["*RMVskIFDLL:"] = "vskif.dll";
  WCHAR* name = nullptr;
  // The name is a new string that the caller frees with RmFree; key 4 reads the keyword set above.
  // The failing call for key 2 leaves nothing to free.
  ASSERT_EQ(RmGetModuleKeyValue(&pdev, 4, &name), 0);
  EXPECT_EQ(std::u16string(name), u"vskif.dll");
  RmFree(name);
  EXPECT_EQ(RmGetModuleKeyValue(&pdev, 2, &name), 1);
  // Reading stops at the first character that is no digit, so "12x" gives 12, where RmParseNumber
  // would refuse the text.
  plugin.keywords["*RMFontStream:"] = "12x";
  DWORD mode = 0;
  EXPECT_EQ(RmGetFontStreamMode(&pdev, &mode), 0);
  EXPECT_EQ(mode, 12u);
}

TEST_F(RmBaseTest, FeatureRangeAndFormFolder) {
  FakePluginPdev plugin;
  qvtest::FakeDdmManager manager;
  plugin.manager = &manager;
  plugin.attributes[{"Copies", "*MinValue:"}] = "1";
  plugin.attributes[{"Copies", "*MaxValue:"}] = "999";
  LONG low = 0, high = 0;
  // Here 1 means found and 0 not found, the reverse of RmGetColorDeviceKind.
  EXPECT_EQ(RmGetFeatureRange(&plugin, "Copies", &low, &high), 1);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 999);
  EXPECT_EQ(RmGetFeatureRange(&plugin, "Scale", &low, &high), 0);

  RmPDEV pdev = qvtest::MakePdev(&plugin);
  EXPECT_EQ(RmGetFormFolder(&pdev), nullptr);
  // The option is UTF-8: the bytes C3 A9 become U+00E9. It has no closing backslash, and the
  // result must have one. The caller frees the string.
  manager.feature_attrs_[{"FormFolder", "DefaultOption"}] = {"C:\\Forms\xc3\xa9"};
  WCHAR* folder = RmGetFormFolder(&pdev);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(std::u16string(folder), u"C:\\Forms\u00e9\\");
  RmFree(folder);
}

// Only the file name of the first argument counts. Quotes, folder, letter case and a missing
// ".exe" make no difference, but a longer name such as splwow64x does, and a match in a later
// argument is ignored.
TEST_F(RmBaseTest, SplwowHostByFirstArgument) {
  const struct {
    const char16_t* command_line;
    bool splwow;
  } cases[] = {
      {u"\"C:\\Windows\\splwow64.exe\" 8192", true},
      {u"SPLWOW64", true},
      {u"C:\\Windows\\splwow64x.exe", false},
      {u"notepad.exe splwow64.exe", false},
  };
  for (const auto& c : cases) {
    plat::SetCommandLine(c.command_line);
    EXPECT_EQ(RmIsSplwow64Host(), c.splwow) << plat::ToUtf8(c.command_line);
  }
  plat::SetCommandLine(u"C:\\Apps\\QVPLWAPP.EXE /p");
  EXPECT_TRUE(RmIsSpecialHost());
  // One letter short of the name accepted above.
  plat::SetCommandLine(u"C:\\Apps\\qvplwap.exe");
  EXPECT_FALSE(RmIsSpecialHost());
}

TEST_F(RmBaseTest, HostNameEncodingIsTheScrambledBase64OfEightLowerCaseCharacters) {
  // 24 characters and the terminator. Both names come down to "abcdefgh", since case is folded and
  // everything from the ninth character on is dropped; machines that share their first eight
  // characters therefore get the same code.
  char a[25], b[25];
  ASSERT_TRUE(RmEncodeHostName(u"ABCDEFGHIJ", a));
  ASSERT_TRUE(RmEncodeHostName(u"abcdefgh", b));
  EXPECT_EQ(std::string(a), std::string(b));
  EXPECT_EQ(std::strlen(a), 24u);
}

TEST_F(RmBaseTest, ResourceModuleIsLocalisedAndCounted) {
  WriteModule(u"C:\\drv\\qvrstr.dll", u"plain");
  WriteModule(u"C:\\drv\\qvrstr_1041.dll", u"japanese");
  auto profile = plat::GetSystemProfile();
  profile.ui_language = 1041;
  plat::SetSystemProfile(profile);
  FakePluginPdev plugin;
  // A bare file name, which is looked up in the module folder C:\drv.
  plugin.resource_path = u"qvrstr.dll";
  RmPDEV pdev = qvtest::MakePdev(&plugin);

  RmLoadResourceModule(&pdev);
  ASSERT_NE(RmGetResourceModule(), nullptr);
  EXPECT_EQ(LoadedText(), u"japanese");
  DWORD language = 0;
  EXPECT_TRUE(RmGetResourceLanguage(&language));
  EXPECT_EQ(language, 1041u);
  // The second load raises the count to 2, so the first free keeps the module and the next one
  // lets it go.
  RmLoadResourceModule(&pdev);
  RmFreeResourceModule();
  EXPECT_NE(RmGetResourceModule(), nullptr);
  RmFreeResourceModule();
  EXPECT_EQ(RmGetResourceModule(), nullptr);
  RmFreeResourceModule();  // a count of 0 changes nothing
  EXPECT_EQ(RmGetResourceModule(), nullptr);

  profile.ui_language = 1031;  // no such file: the plain name
  plat::SetSystemProfile(profile);
  // The module was freed above, so this load chooses a file again, now for language 1031.
  RmLoadResourceModule(&pdev);
  EXPECT_EQ(LoadedText(), u"plain");
  RmFreeResourceModule();
}

TEST_F(RmBaseTest, ShortNamesAreNeverLocalised) {
  WriteModule(u"C:\\drv\\a.d_1041.dll", u"x");
  auto profile = plat::GetSystemProfile();
  profile.ui_language = 1041;
  plat::SetSystemProfile(profile);
  // The name is changed in place when a localised file is used, hence a buffer with room for a
  // longer name. Here it must stay as it is, although a file for 1041 has been written.
  WCHAR name[MAX_PATH] = u"a.dll";
  RmLocalizeModuleName(name);
  EXPECT_EQ(std::u16string(name), u"a.dll");
  WCHAR folder[MAX_PATH] = {};
  // A size of 5 covers four characters and the terminator: C:\drv is cut to C:\d, and the call
  // still answers 1.
  ASSERT_EQ(RmGetModuleFolder(folder, 5), 1);
  EXPECT_EQ(std::u16string(folder), u"C:\\d");
}

TEST_F(RmBaseTest, DebugLogFolderIsMadeLevelByLevel) {
  WCHAR folder[MAX_PATH] = {};
  ASSERT_EQ(RmGetDebugLogFolder(folder), 1);
  EXPECT_EQ(std::u16string(folder), u"C:\\DEBUG_LOG\\WIN2000");
  // MapPath turns the Windows path into the host's, where std::filesystem can look.
  EXPECT_TRUE(std::filesystem::is_directory(plat::MapPath(std::u16string(u"C:\\DEBUG_LOG\\WIN2000"))));
  ASSERT_EQ(RmGetDebugLogFolder(folder), 1);  // existing folders are kept
}

TEST_F(RmBaseTest, WideToAnsiBufferCountsDoubleByteCharacters) {
  const WCHAR text[] = u"\u65e5\u672c\u8a9e";
  // Three characters of two bytes each: the size query counts the terminator and gives 7, the
  // conversion below leaves it out and gives 6.
  EXPECT_EQ(RmWideToAnsiBuffer(932, text, nullptr, 0), 7);
  char buffer[7] = {};
  EXPECT_EQ(RmWideToAnsiBuffer(932, text, buffer, 7), 6);
  EXPECT_EQ(std::string(buffer), "\x93\xfa\x96\x7b\x8c\xea");
  EXPECT_EQ(RmWideToAnsiBuffer(932, text, buffer, 6), 0);  // no room for the terminator
  // A null buffer with a size other than 0, and a negative size, both answer 0.
  EXPECT_EQ(RmWideToAnsiBuffer(932, text, nullptr, 4), 0);
  EXPECT_EQ(RmWideToAnsiBuffer(932, text, buffer, -1), 0);

  // Multibyte back to UTF-16: a lead byte takes its trail byte along.
  WCHAR wide[8] = {};
  // The literal is split so that the "a" is not read as another hex digit of \xfa. Three bytes
  // give two characters, and the terminator is not counted.
  EXPECT_EQ(RmAnsiToWideBuffer(932, wide,
                               "\x93\xfa"
                               "a",
                               8),
            2);
  EXPECT_EQ(std::u16string(wide), u"\u65e5a");
  DWORD count = 0;
  WCHAR* copy = RmAnsiToWideNew("abc", &count);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::u16string(copy), u"abc");
  RmFree(copy);
  WCHAR fixed[3];
  // The size includes the terminator, so 3 leaves two characters. The array is not initialised,
  // which means the function has to write the terminator itself.
  EXPECT_EQ(std::u16string(RmAnsiToWideFixed(fixed, "abcdef", 3)), u"ab");
  // A number that is no code page falls back to the system's ANSI code page.
  EXPECT_EQ(RmResolveCodePage(99999), GetACP());
  EXPECT_EQ(RmResolveCodePage(932), 932u);
}

// The copy in the ANSI code page answers what the system's conversion
// gives for the bytes before the length or the first NUL, and their count.
TEST_F(RmBaseTest, AnsiCopiesAreTheSystemConversionOfTheirBytes) {
  struct Case {
    std::string bytes;
    DWORD length;
  };
  const Case cases[] = {{"abc", 3},        {"abcdef", 3},          {std::string("ab\0cd", 5), 5},
                        {"\xe9t\xe9 \x80", 6}, {"x", 0},              {std::string(300, 'q'), 300},
                        {"\x81\x9d\xff", 3}, {"Courier         ", 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Finds the part that should be converted: "ab\0cd" with length 5 gives 2, "abcdef" with
    // length 3 gives 3. Trailing blanks count like other bytes.
    DWORD bytes = 0;
    while (bytes < c.length && c.bytes[bytes]) ++bytes;
    std::u16string expected;
    // MultiByteToWideChar treats a length of 0 as an error, so the expected text simply stays
    // empty; the copy must then be an empty string and not null.
    if (bytes) {
      const int n = MultiByteToWideChar(CP_ACP, 0, c.bytes.data(), static_cast<int>(bytes), nullptr, 0);
      ASSERT_GT(n, 0);
      expected.assign(static_cast<std::size_t>(n), u'\0');
      ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, c.bytes.data(), static_cast<int>(bytes), expected.data(), n), n);
    }
    // A start value other than 0 shows that the count is written for an empty text too.
    DWORD count = 12345;
    WCHAR* copy = RmAnsiToWideNewN(c.bytes.data(), c.length, &count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(std::u16string(copy), expected);
    RmFree(copy);
  }
  // The count pointer may be null.
  WCHAR* euro = RmAnsiToWideNewN("\x80", 1, nullptr);
  ASSERT_NE(euro, nullptr);
  // Byte 0x80 is the euro sign in code page 1252; under another system code page just the
  // terminator is checked.
  if (GetACP() == 1252) {
    EXPECT_EQ(euro[0], 0x20AC);
  }
  EXPECT_EQ(euro[1], 0);
  RmFree(euro);
}

TEST_F(RmBaseTest, FileSizeOfMissingFileIsZero) {
  qvtest::WriteWindowsFile(u"C:\\drv\\five.bin", "12345");
  EXPECT_EQ(RmGetFileSize(u"C:\\drv\\five.bin"), 5u);
  EXPECT_EQ(RmGetFileSize(u"C:\\drv\\none.bin"), 0u);
  EXPECT_TRUE(RmIsWindowsXPOrLater());
}

}  // namespace
