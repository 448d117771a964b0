/*
 * Pins down how the private-profile calls read and write INI files: parsing, encodings,
 * truncation, lists, numbers, edits and checksummed blocks. The fixture keeps test files in one
 * folder that is reachable by a host path and by a Windows path. Put and Slurp work on raw bytes
 * through the host path, while the API calls use the Windows path, so a test can compare exact
 * file contents with what the calls report. The ANSI code page comes from the system profile, and
 * tests that change it do so before the read it should affect.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/profileapi.h"

namespace {

// Fixture that prepares the folder C:\cfg. Put creates a file there, Slurp returns its bytes, Read
// fetches one value through the API and Split takes list results apart.
class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drive root is the host folder behind C:, so root_ + "/cfg" and C:\cfg name the same
    // place.
    root_ = plat::DriveRoot();
    ASSERT_TRUE(plat::MakeDirectories(root_ + "/cfg"));
  }
  // Writes the bytes to C:\cfg\<name> and answers its Windows path.
  std::u16string Put(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before an API call opens it. Binary mode keeps the line ends as given.
    std::ofstream(root_ + "/cfg/" + name, std::ios::binary) << bytes;
    return u"C:\\cfg\\" + plat::ToUtf16(name);
  }
  // Returns the raw bytes, byte order mark included. A file that cannot be opened gives an empty
  // string, the same as an empty file.
  std::string Slurp(const std::string& name) {
    std::ifstream in(root_ + "/cfg/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::u16string Read(const std::u16string& file, const char16_t* section, const char16_t* key,
                      const char16_t* def = u"<default>", DWORD size = 256, DWORD* result = nullptr) {
    // One unit more than the stated size keeps the buffer non-empty for size 0. The text is then
    // taken by the returned count, not by searching for a NUL.
    std::vector<WCHAR> buf(size + 1, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file.c_str());
    if (result) *result = n;
    return std::u16string(buf.data(), n);
  }
  // A list result as its strings.
  static std::vector<std::u16string> Split(const WCHAR* buf, DWORD n) {
    // A string is added when its NUL is met, so n must count the NUL of the last string; a tail
    // without one is dropped.
    std::vector<std::u16string> out;
    std::u16string cur;
    for (DWORD i = 0; i < n; ++i) {
      if (buf[i] == 0) {
        out.push_back(cur);
        cur.clear();
      } else {
        cur += buf[i];
      }
    }
    return out;
  }
  std::string root_;
};

// Builds the bytes of a UTF-16 LE file: the mark FF FE, then the low byte of each unit before the
// high one, so U+65E5 becomes E5 65.
std::string Utf16Bytes(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST_F(Ini, EncodingFollowsTheByteOrderMark) {
  // The bytes C3 A9 occur twice: after a UTF-8 mark they are one character, without it they are
  // two characters of code page 1252.
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"ANSI 1252", "[s]\r\nk=caf\xE9\r\n", u"caf\u00E9"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[s]\r\nk=caf\xC3\xA9\r\n", u"caf\u00E9"},
      {"UTF-16 LE with BOM", Utf16Bytes(u"[s]\r\nk=caf\u00E9 \u65E5\u672C\r\n"), u"caf\u00E9 \u65E5\u672C"},
      {"UTF-8 without BOM is ANSI", "[s]\r\nk=caf\xC3\xA9\r\n", u"caf\u00C3\u00A9"},
      {"LF line ends", "[s]\nk=v\n", u"v"},
  };
  for (const auto& c : cases) {
    // The same name is rewritten for each case, so a read must see the present contents and not
    // those of the case before.
    auto file = Put("enc.ini", c.bytes);
    EXPECT_EQ(Read(file, u"s", u"k"), c.expected) << c.what;
  }
  // The ANSI code page is the profile's.
  auto p = plat::GetSystemProfile();
  // In code page 932 the pairs 93 FA and 96 7B are one character each; the setting has to be in
  // place before the file is read.
  p.ansi_code_page = 932;
  plat::SetSystemProfile(p);
  auto file = Put("sjis.ini", "[s]\r\nk=\x93\xFA\x96\x7B\r\n");
  EXPECT_EQ(Read(file, u"s", u"k"), u"\u65E5\u672C");
}

TEST_F(Ini, ParsingRules) {
  // One file gathers the odd forms: a key ahead of the first section, indented comments, repeated
  // keys, unpaired quotes, and a second [main] that differs from the first just in case.
  auto file = Put("rules.ini",
                  "orphan=before any section\r\n"
                  "; a comment\r\n"
                  "[Main]\r\n"
                  "  Key One  =  spaced value  \r\n"
                  "\r\n"
                  "   ;indented=comment\r\n"
                  "dup=first\r\n"
                  "dup=second\r\n"
                  "quoted=\"in quotes\"\r\n"
                  "single='in single'\r\n"
                  "half=\"open only\r\n"
                  "mixed=\"a'\r\n"
                  "bare\r\n"
                  "empty=\r\n"
                  "eq=a=b\r\n"
                  "\tTabbed\t=\tt\t\r\n"
                  "[ Spaced Section ]\r\n"
                  "x=1\r\n"
                  "[main]\r\n"
                  "dup=from the second section\r\n"
                  "late=only in the second\r\n");
  // Quotes come off when the same kind opens and closes the value, so the half-open and mixed ones
  // stay. The value starts after the first '=', which keeps "a=b" whole. A key without '=' exists
  // with an empty value and does not give the default.
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      {u"Main", u"Key One", u"spaced value"},
      {u"MAIN", u"key one", u"spaced value"},  // names without regard to case
      {u"Main", u"dup", u"first"},             // first key wins
      {u"Main", u"quoted", u"in quotes"},
      {u"Main", u"single", u"in single"},
      {u"Main", u"half", u"\"open only"},
      {u"Main", u"mixed", u"\"a'"},
      {u"Main", u"bare", u""},
      {u"Main", u"empty", u""},
      {u"Main", u"eq", u"a=b"},
      {u"Main", u"tabbed", u"t"},
      {u"Main", u";indented", u"<default>"},  // comments are no keys
      {u"Main", u"orphan", u"<default>"},
      {u"Spaced Section", u"x", u"1"},
      {u"Main", u"late", u"<default>"},  // the first section of a name counts
      {u"Nope", u"x", u"<default>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(file, c.section, c.key), c.expected) << plat::ToUtf8(c.section) << "/" << plat::ToUtf8(c.key);
  }
}

TEST_F(Ini, DefaultsAndMissingFiles) {
  auto file = Put("d.ini", "[s]\r\nk=v\r\n");
  // Clears the error so that the code checked after the read comes from that read.
  SetLastError(0);
  EXPECT_EQ(Read(u"C:\\cfg\\missing.ini", u"s", u"k", u"dflt"), u"dflt");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Read(file, u"s", u"other", u"trailing   "), u"trailing");  // the default loses its trailing blanks
  // A null default acts as an empty one.
  EXPECT_EQ(Read(file, u"s", u"other", nullptr), u"");
  EXPECT_EQ(Read(file, u"s", u"k"), u"v");
  // The missing file left an error behind, so a successful read must reset it to ERROR_SUCCESS.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Read(u"D:\\no\\drive.ini", u"s", u"k", u"x"), u"x");
}

TEST_F(Ini, SingleValueTruncation) {
  auto file = Put("t.ini", "[s]\r\nk=abcdef\r\n");
  DWORD n = 0;
  // Six characters and the NUL fit size 7 exactly. With size 4 the text is cut to three, and the
  // count alone does not tell a cut value from a complete one of that length.
  EXPECT_EQ(Read(file, u"s", u"k", nullptr, 7, &n), u"abcdef");
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(Read(file, u"s", u"k", nullptr, 4, &n), u"abc");
  EXPECT_EQ(n, 3u);  // size - 1
  WCHAR buf[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", nullptr, buf, 4, file.c_str()), 3u);
  EXPECT_EQ(buf[3], 0);
  // Size 1 has room for the NUL alone. Size 0, tried next, must leave the buffer untouched, which
  // the restored '#' shows.
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", nullptr, buf, 1, file.c_str()), 0u);
  EXPECT_EQ(buf[0], 0);
  buf[0] = u'#';
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", nullptr, buf, 0, file.c_str()), 0u);
  EXPECT_EQ(buf[0], u'#');  // nothing written
  // The default is cut by the same rule as a stored value: size 5 leaves 4 characters.
  EXPECT_EQ(Read(file, u"s", u"x", u"longdefault", 5, &n), u"long");
  EXPECT_EQ(n, 4u);
}

TEST_F(Ini, ListsOfSectionsAndKeys) {
  // [Second] holds nothing but a comment and [Third] a key without '=', which cover the empty list
  // and the bare key.
  auto file = Put("l.ini", "[First]\r\na=1\r\nb=2\r\n[Second]\r\n; none\r\n[Third]\r\nc\r\n");
  WCHAR buf[64];
  // A null section asks for the section names, and the default plays no part. The count is 6 + 7 +
  // 6 = 19, each name with its NUL.
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"ignored", buf, 64, file.c_str());
  EXPECT_EQ(n, 19u);  // "First\0Second\0Third\0"; the final NUL is not counted
  EXPECT_EQ(Split(buf, n), (std::vector<std::u16string>{u"First", u"Second", u"Third"}));
  EXPECT_EQ(buf[n], 0);
  n = GetPrivateProfileSectionNamesW(buf, 64, file.c_str());
  EXPECT_EQ(Split(buf, n), (std::vector<std::u16string>{u"First", u"Second", u"Third"}));
  // A section with a null key lists the section's key names.
  n = GetPrivateProfileStringW(u"first", nullptr, nullptr, buf, 64, file.c_str());
  EXPECT_EQ(Split(buf, n), (std::vector<std::u16string>{u"a", u"b"}));
  n = GetPrivateProfileStringW(u"third", nullptr, nullptr, buf, 64, file.c_str());
  EXPECT_EQ(Split(buf, n), (std::vector<std::u16string>{u"c"}));
  // An empty list is still ended by two NULs, so code walking the list stops at once.
  n = GetPrivateProfileStringW(u"Second", nullptr, nullptr, buf, 64, file.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);

  // Too small: the last string is cut, two NULs end the buffer, size - 2 comes back.
  for (WCHAR& c : buf) c = u'#';
  // Nine units less two for the closing NULs leave 7: "First", its NUL and the "S" of the next
  // name. The '#' at index 9 shows that nothing is written past the stated size.
  n = GetPrivateProfileSectionNamesW(buf, 9, file.c_str());
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::u16string(buf, 9), std::u16string(u"First\0Se\0", 9).substr(0, 7) + std::u16string(2, u'\0'));
  EXPECT_EQ(buf[9], u'#');
  // Size 2 is used up by the two closing NULs, so no text fits and the count is 0.
  n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 2, file.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 64, u"C:\\cfg\\missing.ini"), 0u);
}

TEST_F(Ini, SectionContents) {
  auto file = Put("sec.ini",
                  "[DME,1]\r\n"
                  "bin.TRAY1 = 0x0E\r\n"
                  "; comment\r\n"
                  "bin.TRAY1=3\r\n"
                  "media.PAPER_THICK=\"3\"\r\n"
                  "flag\r\n"
                  "[Other]\r\n"
                  "x=y\r\n");
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/cfg/sec.ini").c_str(), &st), 0);
  // Two units for each byte of the file, and two more, give ample room, so this first read cannot
  // be cut.
  std::vector<WCHAR> buf(static_cast<std::size_t>(st.st_size) * 2 + 2);
  // The section comes back as its lines: the comment is dropped, the repeated key is kept both
  // times and blanks around '=' go. Quotes stay here, whereas reading a single value strips them.
  DWORD n = GetPrivateProfileSectionW(u"dme,1", buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  EXPECT_EQ(Split(buf.data(), n),
            (std::vector<std::u16string>{u"bin.TRAY1=0x0E", u"bin.TRAY1=3", u"media.PAPER_THICK=\"3\"", u"flag"}));
  EXPECT_EQ(buf[n], 0);

  WCHAR small[12];
  // The list rule applies again: 12 - 2 = 10 units, which cuts the first line right after its '='.
  n = GetPrivateProfileSectionW(u"DME,1", small, 12, file.c_str());
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(std::u16string(small, 12), std::u16string(u"bin.TRAY1=", 10) + std::u16string(2, u'\0'));

  EXPECT_EQ(GetPrivateProfileSectionW(u"absent", buf.data(), 64, file.c_str()), 0u);
  EXPECT_EQ(buf[0], 0);

  // The narrow form, as the pre-configuration reader calls it with a buffer of the file's size.
  std::vector<char> narrow(static_cast<std::size_t>(st.st_size));
  std::string path = "C:\\cfg\\sec.ini";
  // "x=y" and its NUL make 4; the NUL that closes the list is not counted.
  n = GetPrivateProfileSectionA("Other", narrow.data(), static_cast<DWORD>(narrow.size()), path.c_str());
  EXPECT_EQ(n, 4u);
  // Taking n + 1 bytes brings the closing NUL into the comparison.
  EXPECT_EQ(std::string(narrow.data(), n + 1), std::string("x=y\0\0", 5));
}

TEST_F(Ini, NarrowFormsUseTheAnsiCodePage) {
  auto file = Put("a.ini", Utf16Bytes(u"[Sect\u00E9]\r\nname=Gr\u00FC\u00DFe\r\nwide=\u65E5\r\n"));
  char buf[32];
  // The narrow section name is converted from the ANSI code page before the search, so \xE9 finds
  // the accented name in a UTF-16 file, and the value is converted back on return.
  DWORD n = GetPrivateProfileStringA("Sect\xE9", "name", "", buf, sizeof(buf), "C:\\cfg\\a.ini");
  EXPECT_EQ(std::string(buf, n),
            "Gr\xFC\xDF"
            "e");
  n = GetPrivateProfileStringA("Sect\xE9", "wide", "", buf, sizeof(buf), "C:\\cfg\\a.ini");
  EXPECT_EQ(std::string(buf, n), "?");                                             // not in code page 1252
  // Matching without regard to case reaches beyond ASCII. Size 3 leaves two bytes and the NUL.
  n = GetPrivateProfileStringA("sect\xC9", "name", "", buf, 3, "C:\\cfg\\a.ini");  // \xC9: upper-case e acute
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(buf), "Gr");

  // A double-byte character is never cut in half.
  auto p = plat::GetSystemProfile();
  p.ansi_code_page = 932;
  plat::SetSystemProfile(p);
  // The file does not exist, so the default is returned: two characters of two bytes each. Size 4
  // leaves 3 bytes for text, and the second character would be split, so it is dropped whole. The
  // count is still size - 1 = 3 although the text has 2 bytes, so the text's end must be taken
  // from the NUL.
  n = GetPrivateProfileStringA("Sect\x82\xA0", "x", "\x93\xFA\x96\x7B", buf, 4, "C:\\cfg\\none.ini");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(buf), "\x93\xFA");
  (void)file;
}

TEST_F(Ini, Numbers) {
  auto file =
      Put("n.ini", "[n]\r\ndec=42\r\nhex= 0x1F\r\nneg=-5\r\nword=abc\r\nlead=12ab\r\nempty=\r\nbig=99999999999\r\n");
  // The default 7 applies to a missing key alone; a key that is empty or holds no number gives 0.
  // Digits count up to the first other character, so 12ab gives 12; hex is accepted, a negative
  // number gives 0 and too large a number becomes the largest UINT.
  struct Case {
    const char16_t* key;
    UINT expected;
  } cases[] = {{u"dec", 42},  {u"hex", 31},  {u"neg", 0},           {u"word", 0},
               {u"lead", 12}, {u"empty", 0}, {u"big", 0xFFFFFFFFu}, {u"missing", 7}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 7, file.c_str()), c.expected);
  EXPECT_EQ(GetPrivateProfileIntA("n", "dec", 7, "C:\\cfg\\n.ini"), 42u);
}

TEST_F(Ini, WritesCreateReplaceAddAndRemove) {
  std::u16string file = u"C:\\cfg\\w.ini";
  // The file does not exist yet: the first write creates it together with the section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Model Name", u"QV Printer", file.c_str()));
  EXPECT_EQ(Slurp("w.ini"), "[Header]\r\nModel Name=QV Printer\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Lang", u"1041", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sel Comment", u"String1", u"0078", file.c_str()));
  EXPECT_EQ(Slurp("w.ini"), "[Header]\r\nModel Name=QV Printer\r\nLang=1041\r\n[Sel Comment]\r\nString1=0078\r\n");

  // Comments, blank lines and odd spacing elsewhere survive; a key is added after its section's last key.
  Put("w.ini", "; keep me\n[Header]\nModel Name = old\n\n; note\n[Other]\nx=1");
  // The replaced line takes the name as the caller spells it, loses the blanks around '=' and
  // keeps its LF end. Lines added later end in CR LF, whatever the rest of the file uses.
  ASSERT_TRUE(WritePrivateProfileStringW(u"header", u"model name", u"new", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Added", u"yes", file.c_str()));
  // The last line, x=1, has no line end, so one must be supplied before y=2 or the two would run
  // together.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"y", u"2", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"z", u"3", file.c_str()));
  EXPECT_EQ(Slurp("w.ini"),
            "; keep me\n[Header]\nmodel name=new\nAdded=yes\r\n\n; note\n[Other]\nx=1\r\ny=2\r\n"
            "[New]\r\nz=3\r\n");
  EXPECT_EQ(Read(file, u"Header", u"Model Name"), u"new");

  // Removing a key, then a whole section with its comments.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Added", nullptr, file.c_str()));
  // A null key removes the section from its header up to the next one, "; note" included. The
  // comment ahead of the first section belongs to none and stays.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Header", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(Slurp("w.ini"), "; keep me\n[Other]\nx=1\r\ny=2\r\n[New]\r\nz=3\r\n");
  // Removing a key or a section that is not there counts as success.
  EXPECT_TRUE(WritePrivateProfileStringW(u"Gone", u"k", nullptr, file.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Gone", nullptr, nullptr, file.c_str()));
}

// A name reads as it was written, blanks around it or not: writes and reads
// trim section and key names alike.
TEST_F(Ini, NamesAreTrimmedByEveryCall) {
  std::u16string file = u"C:\\cfg\\t.ini";
  // The trimmed names are what reaches the file, so later calls may pass the blanks differently
  // and still meet the same entry.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sec ", u" Key\t", u"v1", file.c_str()));
  EXPECT_EQ(Slurp("t.ini"), "[Sec]\r\nKey=v1\r\n");
  EXPECT_EQ(Read(file, u"Sec ", u" Key\t"), u"v1");
  EXPECT_EQ(Read(file, u"\tSec", u"Key"), u"v1");
  EXPECT_EQ(GetPrivateProfileIntW(u" sec ", u"key ", 7, file.c_str()), 0u);  // found, and "v1" is no number
  ASSERT_TRUE(WritePrivateProfileStringW(u" Sec", u"N", u"12", file.c_str()));
  EXPECT_EQ(GetPrivateProfileIntW(u" sec ", u" n", 7, file.c_str()), 12u);
  std::vector<WCHAR> buf(64, u'#');
  // "Key=v1" takes 7 units with its NUL and "N=12" takes 5, which makes 12.
  EXPECT_EQ(GetPrivateProfileSectionW(u"Sec\t", buf.data(), 64, file.c_str()), 12u);
  EXPECT_EQ(std::u16string(buf.data(), 12), std::u16string(u"Key=v1\0N=12\0", 12));
  BYTE block[2] = {1, 2}, back[2] = {};
  // The struct calls have to trim as well: the block is written and read back with blanks in
  // different places.
  ASSERT_TRUE(WritePrivateProfileStructW(u"Sec ", u" Blob ", block, 2, file.c_str()));
  EXPECT_TRUE(GetPrivateProfileStructW(u" Sec", u"Blob", back, 2, file.c_str()));
  EXPECT_EQ(back[1], 2);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sec ", u" Key", nullptr, file.c_str()));
  EXPECT_EQ(Read(file, u"Sec", u"Key"), u"<default>");
  // The remaining entries, N and Blob, go with the section, which leaves no text in the file.
  ASSERT_TRUE(WritePrivateProfileStringW(u" Sec ", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(Slurp("t.ini"), "");
}

TEST_F(Ini, WritesKeepTheEncodingAndLoseNoText) {
  // A UTF-16 file stays UTF-16.
  auto u16 = Put("u16.ini", Utf16Bytes(u"[s]\r\nk=v\r\n"));
  // The encoding is kept from the existing file's mark, so these characters are stored directly
  // although code page 1252 lacks them.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"\u65E5\u672C", u16.c_str()));
  EXPECT_EQ(Slurp("u16.ini"), Utf16Bytes(u"[s]\r\nk=\u65E5\u672C\r\n"));
  // A UTF-8 file with its mark stays UTF-8.
  auto u8 = Put("u8.ini", "\xEF\xBB\xBF[s]\r\n");
  // The mark decides here too: the character is written as C3 A9, where a file without a mark
  // would get the single byte E9.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"\u00E9", u8.c_str()));
  EXPECT_EQ(Slurp("u8.ini"), "\xEF\xBB\xBF[s]\r\nk=\xC3\xA9\r\n");
  // A new file is ANSI while the text fits ...
  std::u16string ansi = u"C:\\cfg\\ansi.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"caf\u00E9", ansi.c_str()));
  EXPECT_EQ(Slurp("ansi.ini"), "[s]\r\nk=caf\xE9\r\n");
  // ... and turns UTF-16 when text that does not fit comes in, rather than losing it.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"j", u"\u65E5", ansi.c_str()));
  // The whole file is converted, not just the new line: the earlier E9 is now a UTF-16 unit, and a
  // mark stands at the front.
  EXPECT_EQ(Slurp("ansi.ini"), Utf16Bytes(u"[s]\r\nk=caf\u00E9\r\nj=\u65E5\r\n"));
  EXPECT_EQ(Read(ansi, u"s", u"j"), u"\u65E5");
  EXPECT_EQ(Read(ansi, u"s", u"k"), u"caf\u00E9");
}

TEST_F(Ini, WritesRefuseTextThatWouldChangeTheFileStructure) {
  std::u16string file = u"C:\\cfg\\inject.ini";
  // Each row holds something that would read back as other structure: a line break in the value,
  // section or key, a ']' inside a section name, a '=' inside a key, or a key that starts like a
  // comment or a header. The last row gives a key without a section.
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"s", u"k", u"v\r\n[Header]\r\nModel Name=forged"},
      {u"s", u"k", u"v\nx=y"},
      {u"s]\r\n[t", u"k", u"v"},
      {u"s]x", u"k", u"v"},
      {u"s", u"k=v2", u"v"},
      {u"s", u"k\nx", u"v"},
      {u"s", u";k", u"v"},
      {u"s", u"[k", u"v"},
      {nullptr, u"k", u"v"},
  };
  for (const auto& c : cases) {
    // Reset for each row so that an error left by the row before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  struct stat st;
  // The refusal has to come before the file is created, not just before the text is added.
  EXPECT_NE(::stat((root_ + "/cfg/inject.ini").c_str(), &st), 0);  // nothing was written
}

TEST_F(Ini, WriteFailures) {
  // A write may create a file but not its folder.
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\nofolder\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  auto file = Put("ro.ini", "[s]\r\nk=v\r\n");
  // Takes the write permission off the host file. The failed write must leave the old value
  // readable.
  ASSERT_EQ(::chmod((root_ + "/cfg/ro.ini").c_str(), 0444), 0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"w", file.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Read(file, u"s", u"k"), u"v");
}

TEST_F(Ini, FileNamesWithoutFolderLieInTheWindowsFolder) {
  // The folder has to exist first, as a write does not create it.
  ASSERT_TRUE(plat::MakeDirectories(root_ + "/Windows"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"bare.ini"));
  EXPECT_EQ(Read(u"C:\\Windows\\bare.ini", u"s", u"k"), u"v");
  // The file name, like section and key names, is found without regard to case.
  EXPECT_EQ(Read(u"BARE.INI", u"S", u"K"), u"v");
}

TEST_F(Ini, StructsCarryAChecksum) {
  std::u16string file = u"C:\\cfg\\struct.ini";
  BYTE block[4] = {0x01, 0xAB, 0xFF, 0x10};
  // The block is stored as text, two hex digits a byte, followed by the low byte of the sum of the
  // bytes: 0x1BB gives BB.
  ASSERT_TRUE(WritePrivateProfileStructW(u"HVBInfo", u"data", block, 4, file.c_str()));
  EXPECT_EQ(Read(file, u"HVBInfo", u"data"), u"01ABFF10BB");  // 0x01+0xAB+0xFF+0x10 = 0x1BB
  BYTE back[4] = {};
  ASSERT_TRUE(GetPrivateProfileStructW(u"HVBInfo", u"data", back, 4, file.c_str()));
  EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(block, block + 4));
  // The requested size must equal the stored one; asking for 3 of the 4 bytes is refused rather
  // than answered in part.
  EXPECT_FALSE(GetPrivateProfileStructW(u"HVBInfo", u"data", back, 3, file.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  // Changes just the last checksum digit, so the length still fits and the sum is what fails.
  ASSERT_TRUE(WritePrivateProfileStringW(u"HVBInfo", u"data", u"01ABFF10BC", file.c_str()));
  EXPECT_FALSE(GetPrivateProfileStructW(u"HVBInfo", u"data", back, 4, file.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // The length is right again, but G is no hex digit, so the text cannot be turned into bytes.
  ASSERT_TRUE(WritePrivateProfileStringW(u"HVBInfo", u"data", u"01ABFG10BB", file.c_str()));
  EXPECT_FALSE(GetPrivateProfileStructW(u"HVBInfo", u"data", back, 4, file.c_str()));
  EXPECT_FALSE(GetPrivateProfileStructW(u"HVBInfo", u"none", back, 4, file.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A null block removes the key, as a null value does for strings.
  ASSERT_TRUE(WritePrivateProfileStructW(u"HVBInfo", u"data", nullptr, 0, file.c_str()));
  EXPECT_EQ(Read(file, u"HVBInfo", u"data"), u"<default>");
}

TEST_F(Ini, LogSwitchAndLogEnablerReads) {
  // The debug log's switch: [Log] Log, 261 characters, default the current flag word.
  auto cfg = Put("driver.cfg", "[Log]\r\nLog=1\r\n");
  WCHAR buf[261];
  EXPECT_EQ(GetPrivateProfileStringW(u"Log", u"Log", u"0", buf, 261, cfg.c_str()), 1u);
  EXPECT_EQ(std::u16string(buf), u"1");
  auto none = Put("plain.cfg", "[Other]\r\n");
  // The file exists without the section, so the default is copied and its length returned. The
  // count is 1 as in the read above, so it does not tell a stored value from the default.
  EXPECT_EQ(GetPrivateProfileStringW(u"Log", u"Log", u"0", buf, 261, none.c_str()), 1u);
  EXPECT_EQ(std::u16string(buf), u"0");
  // The log enabler's section.
  auto enabler =
      Put("QV Driver.cfg", "[LOG_ENABLER]\r\nDEST_DIR=C:\\logs\r\nFLAG=0x10000000\r\nEXPIRE_DATE=4102444800\r\n");
  EXPECT_EQ(Read(enabler, u"LOG_ENABLER", u"DEST_DIR", u""), u"C:\\logs");
  // The string call returns the number as its text; turning the hex form into a value is left to
  // the caller.
  EXPECT_EQ(Read(enabler, u"LOG_ENABLER", u"FLAG", u"0"), u"0x10000000");
  // A missing file gives the default just as a missing key does.
  EXPECT_EQ(Read(u"C:\\cfg\\absent.cfg", u"LOG_ENABLER", u"EXPIRE_DATE", u"0"), u"0");
}

}  // namespace
