/*
 * Checks text conversion, number parsing and formatting, hex texts, label and URL helpers,
 * language lookup, expression evaluation and unit conversion, mostly with tables of inputs and
 * expected results. Each table is walked by a loop that names the failing input in its message.
 * Tests that depend on the code page, the user name or the UI language first write a changed copy
 * of the system profile and then call the function under test. They do not put the profile back
 * themselves, so the tests that expect the defaults, code page 1252 and language 1033, need a
 * fresh state.
 */
#include "common/string_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/layer.h"
#include "platform/profile.h"

namespace Qvpf {
namespace {

void SetAnsiCodePage(UINT cp) {
  // Reads the whole profile, changes one field and writes it back, so that settings made earlier
  // in the same test survive.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = cp;
  plat::SetSystemProfile(profile);
}

void SetUiLanguage(LANGID language) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ui_language = language;
  plat::SetSystemProfile(profile);
}

// ---------------------------------------------------------------------------
// Code pages
// ---------------------------------------------------------------------------
TEST(CodePageConversion, Utf8AndAnsiRoundTrips) {
  // One, two and three UTF-8 bytes become one UTF-16 unit each, so six bytes give three units.
  EXPECT_EQ(Utf8ToWide("A\xC3\xA9\xE6\x97\xA5"), u"A\u00E9\u65E5");
  EXPECT_EQ(WideToUtf8(u"A\u00E9\u65E5"), "A\xC3\xA9\xE6\x97\xA5");
  EXPECT_EQ(AnsiToWide("\xE9"), u"\u00E9");  // 1252 by default
  // The euro sign shows that 1252 is not a plain cut to the low byte: U+20AC becomes 0x80, while
  // U+00E9 keeps its value as 0xE9.
  EXPECT_EQ(WideToAnsi(u"\u00E9\u20AC"), "\xE9\x80");
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
  // Characters the ANSI code page lacks become the default character.
  EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5"), "?");
}

TEST(CodePageConversion, FollowsTheAnsiCodePageOfTheSystem) {
  SetAnsiCodePage(932);
  // Under code page 932 each of the two characters takes two bytes. The first of them is the one
  // that gave "?" under 1252, so the result depends on the profile and not on a fixed table.
  EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5\xE6\x9C\xAC"), "\x93\xFA\x96\x7B");
  EXPECT_EQ(AnsiToWide("\x93\xFA\x96\x7B"), u"\u65E5\u672C");
}

TEST(CodePageConversion, FailuresGiveEmptyTexts) {
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(WideToUtf8(u""), "");
  EXPECT_EQ(MultiByteToWide("abc", 12345), u"");  // unknown code page
  EXPECT_EQ(WideToMultiByte(u"abc", 12345), "");
  // The text ends at an embedded NUL.
  EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
  // The length 5 is passed so that the string really holds the NUL and the "cd" after it. Without
  // it the constructor would stop at the NUL itself and the test would prove nothing.
  EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST(CodePageConversion, AllocatingConversion) {
  std::unique_ptr<WCHAR[]> out;
  // The returned count includes the terminator: 'h', U+00E9 and the NUL make 3, which is why
  // out[2] is checked below.
  ASSERT_EQ(MultiByteToWideAlloc("h\xC3\xA9", out, CP_UTF8), 3);
  ASSERT_TRUE(out);
  EXPECT_EQ(std::u16string(out.get()), u"h\u00E9");
  EXPECT_EQ(out[2], u'\0');

  // The pointer still owns the buffer of the first call here, so the next check proves that a
  // failure releases it and leaves no stale text behind.
  EXPECT_EQ(MultiByteToWideAlloc("abc", out, 12345), 0);
  EXPECT_FALSE(out);
  EXPECT_EQ(MultiByteToWideAlloc(nullptr, out, CP_UTF8), 0);
  EXPECT_FALSE(out);
}

// ---------------------------------------------------------------------------
// Parsers
// ---------------------------------------------------------------------------
struct UnsignedCase {
  // Shared by the decimal and the hexadecimal tables. A null text is a valid case in the decimal
  // test only, as the other loops hand the text straight to the trace.
  const char* text;
  std::optional<DWORD> value;  // nullopt: the parser fails
};

TEST(NumberParsing, ParseUnsignedDecimal) {
  // The limit is 2^32 - 1: 4294967295 passes and 4294967296 fails instead of wrapping to 0. Signs
  // and spaces are refused, but an empty or null text counts as a successful 0.
  const UnsignedCase cases[] = {
      {"0", 0u},
      {"42", 42u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"9999999999", std::nullopt},
      {"12a", std::nullopt},
      {" 1", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"", 0u},
      {nullptr, 0u},
      {"000123", 123u},
  };
  for (const auto& c : cases) {
    // 777 is a marker that no table row expects. One comparison with value_or(777) therefore
    // covers both outcomes: the parsed number on success, the untouched marker on failure.
    DWORD value = 777;
    bool ok = ParseUnsignedDecimal(c.text, &value);
    // A null text cannot be streamed as a C string, so the trace gets a substitute.
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ok, c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));  // untouched on failure
  }
}

TEST(NumberParsing, ParseSignedDecimal) {
  struct Case {
    const char* text;
    std::optional<LONG> value;
  };
  // The negative range reaches one further than the positive: -2147483648 passes while 2147483648
  // fails. A lone "-" has no digits and still succeeds with 0, in line with the empty text. Only
  // one leading minus is accepted, so "+5" and "--5" fail.
  const Case cases[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", std::nullopt},
      {"-", 0},
      {"-000", 0},
      {"-0007", -7},
      {nullptr, 0},
      {"+5", std::nullopt},
      {"5-", std::nullopt},
      {"-5x", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const auto& c : cases) {
    LONG value = 777;
    bool ok = ParseSignedDecimal(c.text, &value);
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ok, c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));
  }
}

TEST(NumberParsing, ParseHexDigitsAndParseUnsigned) {
  // Only bare digits of either case are accepted; "0x1" fails because 'x' is no hex digit.
  // "123456789" has nine significant digits and would need more than 32 bits.
  const UnsignedCase hex_cases[] = {
      {"0", 0u},
      {"1f", 31u},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"aBcD", 0xABCDu},
      {"123456789", std::nullopt},
      {"0x1", std::nullopt},
      {"g", std::nullopt},
      {"", 0u},
  };
  for (const auto& c : hex_cases) {
    DWORD value = 777;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHexDigits(c.text, &value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));
  }
  // The prefix 0x or 0X selects base 16, anything else is read as decimal. After a prefix at least
  // one digit is required, so "0x" fails although the empty text gives 0.
  const UnsignedCase cases[] = {
      {"0x1F", 31u},
      {"0X1f", 31u},
      {"0X123456789", std::nullopt},
      {"0x", std::nullopt},
      {"0xZ", std::nullopt},
      {"17", 17u},
      {"0", 0u},
      {"", 0u},
      {"x1", std::nullopt},
  };
  for (const auto& c : cases) {
    DWORD value = 777;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseUnsigned(c.text, &value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));
  }
  // A missing output pointer makes the call fail even though the text is valid.
  EXPECT_FALSE(ParseUnsigned("1", nullptr));
}

TEST(NumberParsing, StringToUIntReadsLikeA32BitStrtol) {
  struct Case {
    const char* text;
    DWORD value;
  };
  // The number is limited to the signed 32-bit range first and then returned as unsigned bits.
  // "-3" gives 2^32 - 3 = 4294967293, and "-2147483649" is held at -2147483648, which reads as
  // 2147483648. For the same reason "0xFFFFFFFF" gives 2147483647 and not all bits set. Reading
  // stops at the first unusable character, so this function reports no errors: "abc" and "0" look
  // alike.
  const Case cases[] = {
      {"0", 0u},
      {"123", 123u},
      {"2147483647", 2147483647u},
      {"2147483648", 2147483647u},
      {"4294967296", 2147483647u},
      {"99999999999999999999999", 2147483647u},
      {"-1", 4294967295u},
      {"-3", 4294967293u},
      {"-2147483648", 2147483648u},
      {"-2147483649", 2147483648u},
      {"  42", 42u},
      {"+7", 7u},
      {"12abc", 12u},
      {"abc", 0u},
      {"", 0u},
      {"0x1F", 31u},
      {"0X7fffffff", 2147483647u},
      {"0xFFFFFFFF", 2147483647u},
      {"0x", 0u},
      {"0xg", 0u},
      {" 0x10", 0u},  // the prefix must open the text: base 10 then
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToUInt(c.text), c.value);
  }
}

TEST(NumberFormatting, IntegersAsText) {
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(-42), "-42");
  // The smallest value has no positive counterpart in 32 bits, so a formatter that simply negates
  // it would overflow.
  EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToWString(2147483647), u"2147483647");
  EXPECT_EQ(IntToWString(-7), u"-7");
}

// ---------------------------------------------------------------------------
// Hexadecimal texts
// ---------------------------------------------------------------------------
TEST(HexText, WideToHexAndBack) {
  // Each UTF-16 unit becomes four lower-case digits, highest first and padded with zeros: 'A' is
  // 0x41 and gives "0041". The fixed width is what lets HexToWide split the text again.
  EXPECT_EQ(WideToHex(u"A"), u"0041");
  EXPECT_EQ(WideToHex(u"Ab"), u"00410062");
  EXPECT_EQ(WideToHex(u"\uFFFE\u00E9"), u"fffe00e9");
  EXPECT_EQ(WideToHex(u""), u"");

  struct Case {
    std::u16string hex;
    std::u16string text;
  };
  // Two kinds of bad input differ. A length that is no multiple of four empties the result, even
  // when the first groups are good, as in "004100420". A bad group inside a text of proper length
  // only ends it: "0041zz42" keeps the "A" read before.
  const Case cases[] = {
      {u"00410042", u"AB"},
      {u"0041zz42", u"A"},
      {u"004", u""},
      {u"004100420", u""},
      {u"FFFE00E9", u"\uFFFE\u00E9"},
      {u"000000410000", u"A"},  // groups of zeros add nothing
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToWide(c.hex), c.text) << plat::ToUtf8(c.hex);

  const std::u16string name = u"Form \u65E5\u672C";
  // The round trip holds for names without NUL units; a NUL would become "0000", which the way
  // back drops.
  EXPECT_EQ(HexToWide(WideToHex(name)), name);
}

TEST(HexText, BytesToHex) {
  const BYTE bytes[] = {0x00, 0x0A, 0xB0, 0xFF};
  EXPECT_EQ(BytesToHex(bytes, 4), "000ab0ff");
  EXPECT_EQ(BytesToHex(bytes, 0), "");
  // A null pointer gives an empty text even with a count of 3, so the count alone is not relied
  // on.
  EXPECT_EQ(BytesToHex(nullptr, 3), "");
}

TEST(HexText, HexToBytes) {
  struct Case {
    std::string hex;
    HRESULT result;
    std::vector<BYTE> bytes;
  };
  // Digits are taken in pairs. "abc" gives 0xAB and then 0x0C from the single last character, and
  // "1z" gives 0x01 from its first digit. A pair that starts with a non-digit fails the whole
  // call, also after a good pair as in "00zz".
  const Case cases[] = {
      {"0a0B", S_OK, {0x0A, 0x0B}}, {"ff", S_OK, {0xFF}}, {"abc", S_OK, {0xAB, 0x0C}},  // a last single character
      {"1z", S_OK, {0x01}},  // a pair whose second character is no digit
      {"zz", E_FAIL, {}},           {"00zz", E_FAIL, {}}, {"", S_OK, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    BYTE buffer[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    // Eight bytes are more than any case needs, so the capacity never causes a failure here. Since
    // it stays 8 on success, callers must know the number of bytes from the length of the text.
    DWORD capacity = sizeof buffer;
    EXPECT_EQ(HexToBytes(c.hex, buffer, &capacity), c.result);
    EXPECT_EQ(capacity, sizeof buffer);  // not updated on success
    if (c.result == S_OK) {
      EXPECT_EQ(std::vector<BYTE>(buffer, buffer + c.bytes.size()), c.bytes);
    }
  }
}

TEST(HexText, HexToBytesReportsTheNeededCapacity) {
  BYTE buffer[2] = {0x55, 0x55};
  // Four digits need two bytes, one more than offered. The failed call writes the needed 2 into
  // capacity, and the second call below relies on that value without setting it again.
  DWORD capacity = 1;
  EXPECT_EQ(HexToBytes("0a0B", buffer, &capacity), E_OUTOFMEMORY);
  EXPECT_EQ(capacity, 2u);
  EXPECT_EQ(buffer[0], 0x55);  // nothing copied
  EXPECT_EQ(HexToBytes("0a0B", buffer, &capacity), S_OK);
  EXPECT_EQ(buffer[0], 0x0A);
  EXPECT_EQ(buffer[1], 0x0B);

  // A size query without a buffer, and no capacity at all.
  capacity = 100;
  // Six digits need three bytes. The offered 100 would be enough, but without a buffer the call
  // still answers E_OUTOFMEMORY and replaces it with 3, so that result is the normal answer to a
  // size query.
  EXPECT_EQ(HexToBytes("010203", nullptr, &capacity), E_OUTOFMEMORY);
  EXPECT_EQ(capacity, 3u);
  EXPECT_EQ(HexToBytes("01", buffer, nullptr), E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// Text functions
// ---------------------------------------------------------------------------
TEST(TextFunctions, RemoveAccelerator) {
  struct Case {
    std::u16string label;
    std::u16string expected;
  };
  // A complete "(&X)" group vanishes, "&&" becomes one "&", and a single "&" is dropped. An
  // unclosed group is not a group: "Tab(&T" loses only its "&". In "((&A))" the inner group goes
  // and the "()" left over stays. "&&&" is one pair, which gives "&", and a single one, which
  // gives nothing.
  const Case cases[] = {
      {u"Print(&P)...", u"Print..."},
      {u"A&&B", u"A&B"},
      {u"&File", u"File"},
      {u"Save &As", u"Save As"},
      {u"Open(&", u"Open("},
      {u"Tab(&T", u"Tab(T"},
      {u"(&A)(&B)x", u"x"},
      {u"((&A))", u"()"},
      {u"&&&", u"&"},
      {u"R&&D(&R)", u"R&D"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveAccelerator(c.label), c.expected) << plat::ToUtf8(c.label);
}

TEST(TextFunctions, SmallTextHelpers) {
  // Only the line feed is removed; the carriage return of a "\r\n" pair stays in the text.
  EXPECT_EQ(RemoveNewlines(u"a\nb\r\nc\n"), u"ab\rc");
  // The byte 0xE9 must pass unchanged, as only a to z are mapped.
  EXPECT_EQ(ToUpperAscii("abz AZ 09 \xE9"), "ABZ AZ 09 \xE9");

  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  // The cut falls after a space, even where no placeholder exists: "Two words" gives "Two ". In
  // the second case the newline ends the text at "Paper size", and then "size" goes too. A text
  // without any space, such as "Single", stays whole.
  const Case cut_cases[] = {
      {u"Copies: %s pages", u"Copies: "},
      {u"Paper size\nis wrong %s", u"Paper "},
      {u"First line %s\nsecond", u"First line "},
      {u"Single", u"Single"},
      {u"Two words", u"Two "},
      {u"", u""},
  };
  for (const auto& c : cut_cases) EXPECT_EQ(CutAtPlaceholder(c.text), c.expected) << plat::ToUtf8(c.text);
}

TEST(TextFunctions, ContainsWeightUnit) {
  // The match is case-sensitive, so "GSM" is not found. U+33A1 is the single character for square
  // metres and counts like "m2", while "g/m" alone is not enough.
  EXPECT_TRUE(ContainsWeightUnit(u"Plain (64-90 gsm)"));
  EXPECT_TRUE(ContainsWeightUnit(u"Thick 120g/m2"));
  EXPECT_TRUE(ContainsWeightUnit(u"Thick 120g/\u33A1"));
  EXPECT_FALSE(ContainsWeightUnit(u"Plain (64-90 GSM)"));
  EXPECT_FALSE(ContainsWeightUnit(u"g/m"));
  EXPECT_FALSE(ContainsWeightUnit(u""));
}

TEST(TextFunctions, UrlEncode) {
  // A space becomes "+", and every other byte except ASCII letters and digits becomes "%" with two
  // upper-case digits. That includes "-", "_", "." and "~". The work is done per byte, so a
  // two-byte UTF-8 character gives two escapes.
  EXPECT_EQ(UrlEncode("a b&c"), "a+b%26c");
  EXPECT_EQ(UrlEncode("Az09-_.~"), "Az09%2D%5F%2E%7E");
  EXPECT_EQ(UrlEncode("\xC3\xA9/"), "%C3%A9%2F");
  EXPECT_EQ(UrlEncode(""), "");
}

TEST(TextFunctions, TruncateMultiByteStringKeepsDoubleByteCharactersWhole) {
  // Must come before the calls below: only under a double-byte code page do 0x93 and 0x96 start a
  // two-byte character.
  SetAnsiCodePage(932);
  struct Case {
    WORD max;
    std::string text;
    std::string expected;
  };
  // The limit counts bytes. With 3, the first character ends at byte 2 and the second would end at
  // byte 4, so only the first stays. With 1, not even one fits and the text becomes empty.
  const Case cases[] = {
      {3, "\x93\xFA\x96\x7B", "\x93\xFA"},
      {4, "\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"},
      {1, "\x93\xFA", ""},
      {2, "a\x93\xFA", "a"},
      {3, "abcdef", "abc"},
      {0, "abc", ""},
      {10, "ab", "ab"},
      {5, "ab\x93", "ab\x93"},  // a lead byte without trail byte counts alone
  };
  for (const auto& c : cases) {
    // The function shortens the text in place, so each case works on its own writable, terminated
    // copy.
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    EXPECT_EQ(TruncateMultiByteString(c.max, buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.max << " " << c.text;
  }
  // The result tells whether there was a text, not whether it was cut: the case of limit 10 with
  // "ab" returns 1 as well.
  EXPECT_EQ(TruncateMultiByteString(3, nullptr), 0);
}

TEST(TextFunctions, TruncateMultiByteStringUnderASingleByteCodePage) {
  char text[] = "\x93\xFA\x96\x7B";  // four characters of code page 1252
  // The same bytes and limit under code page 932 keep only two bytes; here each byte is a
  // character, so three stay.
  TruncateMultiByteString(3, text);
  EXPECT_EQ(std::string(text), "\x93\xFA\x96");
}

TEST(TextFunctions, GetLoginUserName) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"J\u00F6rg Sch\u00E4fer";
  plat::SetSystemProfile(profile);
  // Starts with other content to show that the name is replaced and not appended to.
  std::u16string name = u"old";
  ASSERT_TRUE(GetLoginUserName(name));
  EXPECT_EQ(name, u"J\u00F6rg Sch\u00E4fer");
}

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------
TEST(Language, SuffixTable) {
  struct Case {
    WORD id;
    std::u16string suffix;
    DWORD supported;
  };
  // Several ids share one suffix: 3076 and 5124 use that of 1028, 2066 that of 1042 and 4100 that
  // of 2052. A suffix does not imply support: 1031, 1036, 1040, 1041 and 3082 have one but give 0.
  // Ids without a suffix, such as 1033, give 0 too.
  const Case cases[] = {
      {1028, u"_1028", 1028}, {3076, u"_1028", 1028}, {5124, u"_1028", 1028}, {1031, u"_1031", 0},
      {1036, u"_1036", 0},    {1040, u"_1040", 0},    {1041, u"_1041", 0},    {1042, u"_1042", 1042},
      {2066, u"_1042", 1042}, {1054, u"_1054", 1054}, {1066, u"_1066", 1066}, {2052, u"_2052", 2052},
      {4100, u"_2052", 2052}, {3082, u"_3082", 0},    {1033, u"", 0},         {2057, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GetLanguageSuffix(c.id), c.suffix);
    EXPECT_EQ(GetSupportedLanguageId(c.id), c.supported);
  }
  // The comparison fixes the order as well as the content. 1033 is in this list although
  // GetSupportedLanguageId answers 0 for it, so the two must not be used interchangeably.
  EXPECT_EQ(SupportedUILanguages, (std::array<DWORD, 6>{1033, 1028, 1042, 1054, 1066, 2052}));
}

TEST(Language, AddLanguageSuffixToFileName) {
  // The suffix goes before the last dot of the file name, so "res.v2.dll" becomes
  // "res.v2_2052.dll". A name without an extension stays as it is, and so does one whose language
  // has no suffix.
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res.dll", 1041), u"res_1041.dll");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"C:\\drv\\res.v2.dll", 2052), u"C:\\drv\\res.v2_2052.dll");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res", 1041), u"res");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res.dll", 1033), u"res.dll");
  // A dot in a folder name is no extension of the file.
  EXPECT_EQ(AddLanguageSuffixToFileName(u"C:\\v1.0\\res", 1041), u"C:\\v1.0\\res");
}

TEST(Language, UserLanguageIsReadOnceAndKept) {
  // The language must be set before the first query, because that query fixes the answer for the
  // later ones.
  SetUiLanguage(1041);
  EXPECT_EQ(GetUserUILanguage(), 1041);
  // The id 0 stands for the user's language in all three functions. 1041 has a suffix but is not
  // supported, hence the 0 from GetSupportedLanguageId below.
  EXPECT_EQ(GetLanguageSuffix(0), u"_1041");
  EXPECT_EQ(AddLanguageSuffixToFileName(u"res.dll", 0), u"res_1041.dll");
  EXPECT_EQ(GetSupportedLanguageId(0), 0u);
  SetUiLanguage(1042);  // later changes are not seen
  EXPECT_EQ(GetUserUILanguage(), 1041);
  EXPECT_EQ(GetLanguageSuffix(0), u"_1041");
}

TEST(Language, UserLanguageDefault) {
  // Holds only if no earlier query in the same process has already kept another language.
  EXPECT_EQ(GetUserUILanguage(), 1033);
  EXPECT_EQ(GetLanguageSuffix(0), u"");
  EXPECT_EQ(GetSupportedLanguageId(0), 0u);  // English has no suffix
}

// ---------------------------------------------------------------------------
// Expressions and units
// ---------------------------------------------------------------------------
double Evaluate(const std::string& text) {
  ExpressionCursor cursor;
  cursor.text = text;
  cursor.position = 0;
  return EvaluateExpression(cursor);
}

TEST(Expression, Evaluate) {
  struct Case {
    const char* text;
    double value;
  };
  // Malformed input never fails but gives the value reached so far. A division by zero is skipped,
  // so "10 / 0" stays 10. Operators of equal rank group from the left: "8 / 2 / 2" is 2, where
  // grouping from the right would give 8.
  const Case cases[] = {
      {"(1 + 2) * 3", 9.0},
      {"10 / 0", 10.0},
      {"2.5*2", 5.0},
      {"abc", 0.0},
      {"-5", -5.0},
      {"1 + 2 * 3", 7.0},
      {"8 / 2 / 2", 2.0},
      {"10 - 3 - 2", 5.0},
      {"\t( 210 - 10 ) / 4 ", 50.0},
      {"((2))*((3+1))", 8.0},
      {"3 * (4", 12.0},  // an unclosed parenthesis ends the text
      {"1.5.5", 1.5},
      {"7 x 2", 7.0},  // anything else ends the expression
      {"", 0.0},
      {"297000 / 25400 * 72", 297000.0 / 25400.0 * 72.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Evaluate(c.text), c.value) << c.text;
}

TEST(Expression, DeepNestingIsBounded) {
  // Unlimited recursion over 100000 open parentheses could exhaust the stack. Past the limit the
  // value is 0, while the 100 levels of the second text must still work and give 4 * 2 = 8.
  std::string text(100000, '(');
  text += "1";
  EXPECT_DOUBLE_EQ(Evaluate(text), 0.0);
  std::string moderate = std::string(100, '(') + "4" + std::string(100, ')') + "*2";
  EXPECT_DOUBLE_EQ(Evaluate(moderate), 8.0);
}

TEST(Units, TenthMmToPoints) {
  struct Case {
    LONG tenth_mm;
    LONG points;
  };
  // The factor is 72 / 254 with rounding to the nearest point: 2970 * 72 / 254 is 841.9 and gives
  // 842, 2100 gives 595.3 and so 595. The smallest LONG times 72 does not fit in 32 bits, so the
  // product needs a wider type.
  const Case cases[] = {
      {2100, 595}, {2970, 842}, {254, 72}, {-254, -72}, {0, 0}, {1, 0}, {-2147483647 - 1, -608735522},
  };
  for (const auto& c : cases) EXPECT_EQ(TenthMmToPoints(c.tenth_mm), c.points) << c.tenth_mm;
}

TEST(Capabilities, IsOemUIMethodSupported) {
  // Numbers in this list are supported with either flag; those in the next one only when the flag
  // is false. Numbers in neither list, including 0 and ones past the end, are refused both ways.
  const WORD always[] = {2, 3, 7, 16, 22, 30};
  const WORD unidrv_only[] = {4, 5, 6, 12, 13, 15, 17, 32, 33};
  for (WORD i : always) {
    EXPECT_TRUE(IsOemUIMethodSupported(i, true)) << i;
    EXPECT_TRUE(IsOemUIMethodSupported(i, false)) << i;
  }
  for (WORD i : unidrv_only) {
    EXPECT_FALSE(IsOemUIMethodSupported(i, true)) << i;
    EXPECT_TRUE(IsOemUIMethodSupported(i, false)) << i;
  }
  for (WORD i : {0, 1, 8, 14, 18, 31, 34, 100}) {
    EXPECT_FALSE(IsOemUIMethodSupported(i, true)) << i;
    EXPECT_FALSE(IsOemUIMethodSupported(i, false)) << i;
  }
}

}  // namespace
}  // namespace Qvpf
