// The text-entry rules of a feature and the colour-profile file check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/fake_model.h"
#include "jobheader/text_checks.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

// Replaces only the ANSI code page of the profile. The rules judge characters by their bytes in
// that page, so a test calls this before it checks a text.
void UseAnsiCodePage(UINT code_page) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = code_page;
  plat::SetSystemProfile(profile);
}

// The strings of a list are joined into one row of bytes. Blanks around an item are ignored, an
// item that is not hex is skipped, and a larger number keeps its low byte: 1FF gives FF.
TEST(CheckStringCode, ParsesCommaSeparatedHexBytes) {
  EXPECT_EQ(ParseRuleBytes({"20,7E", "81, 40 ,x,1FF"}), (std::vector<BYTE>{0x20, 0x7E, 0x81, 0x40, 0xFF}));
}

// Single-byte ranges come in pairs (20,7E) and double-byte ranges in fours (81,40,9F,FC), within
// which the kanji 93 FA lies. Mode 0 accepts both kinds when there are no lists, but once one kind
// has a list, the other kind needs one too. Mode 1 refuses the kanji even when a range holds it.
// An inhibited character is refused although a range includes it, and an incomplete range lets
// nothing through.
TEST(CheckStringCode, RulesOfAnOptionInCodePage932) {
  UseAnsiCodePage(932);
  struct Case {
    const char* name;
    std::vector<std::string> sb, db, inhibit_sb, inhibit_db;
    std::u16string text;
    bool mode0, mode1;
  };
  const std::u16string kanji = u"\u65E5";  // 93 FA in code page 932
  std::vector<Case> cases = {
      {"no rules: the kanji is no single-byte character", {}, {}, {}, {}, u"a\u65E5", true, false},
      {"printable ASCII only: ASCII", {"20,7E"}, {}, {}, {}, u"Report 1", true, true},
      {"printable ASCII only: kanji", {"20,7E"}, {}, {}, {}, u"a" + kanji, false, false},
      {"double-byte only: single-byte fails in mode 0", {}, {"81,40,9F,FC"}, {}, {}, u"a", false, true},
      {"double-byte range holds the kanji", {"20,7E"}, {"81,40,9F,FC"}, {}, {}, u"a" + kanji, true, false},
      {"double-byte list not a multiple of 4", {"20,7E"}, {"81,40,9F"}, {}, {}, kanji, false, false},
      {"inhibited single byte", {"20,7E"}, {}, {"5C"}, {}, u"a\\b", false, false},
      {"inhibited double byte", {"20,7E"}, {"81,40,9F,FC"}, {}, {"93,FA"}, kanji, false, false},
      {"incomplete last single range", {"20"}, {}, {}, {}, u"a", false, false},
  };
  for (const auto& c : cases) {
    test::FakeModel model;
    // An empty list leaves the attribute unset, so the row tests a missing rule and not a rule
    // without bytes.
    if (!c.sb.empty()) model.SetOptionAttr("PJLInfo", "ACNA", "*MinMaxSb:", c.sb);
    if (!c.db.empty()) model.SetOptionAttr("PJLInfo", "ACNA", "*MinMaxDb:", c.db);
    if (!c.inhibit_sb.empty()) model.SetOptionAttr("PJLInfo", "ACNA", "*InhibitCharsSb:", c.inhibit_sb);
    if (!c.inhibit_db.empty()) model.SetOptionAttr("PJLInfo", "ACNA", "*InhibitCharsDb:", c.inhibit_db);
    CCheckStringCode rules(&model, "PJLInfo", "ACNA");
    EXPECT_EQ(rules.CheckText(c.text, 0), c.mode0) << c.name;
    EXPECT_EQ(rules.CheckText(c.text, 1), c.mode1) << c.name;
  }
}

// A missing rule does not mean that every text passes: the character must exist in the ANSI code
// page. The accented e is one byte in 1252 and passes in both modes; the kanji and the emoji have
// no byte there and fail in both, whereas mode 0 takes a kanji in code page 932.
TEST(CheckStringCode, WithoutRulesWhatTheCodePageCannotCarryIsRefused) {
  UseAnsiCodePage(1252);
  struct Case {
    const char* name;
    std::u16string text;
    bool mode0, mode1;
  };
  const std::vector<Case> cases = {
      {"ASCII", u"ab12", true, true},
      {"a character of code page 1252", u"caf\u00E9", true, true},
      {"kanji and an emoji", u"\u65E5\u672C\u8A9E\U0001F600ab", false, false},
      {"a kanji among digits", u"12\u65E54", false, false},
  };
  for (const auto& c : cases) {
    test::FakeModel model;
    CCheckStringCode rules(&model, "SecurePrintUserID");
    EXPECT_EQ(rules.CheckText(c.text, 0), c.mode0) << c.name;
    EXPECT_EQ(rules.CheckText(c.text, 1), c.mode1) << c.name;
  }
}

// The constructor without an option name reads the attributes of the feature itself. Unicode
// ranges give the high and low byte of each end, so 00,20,00,7E is U+0020 to U+007E and leaves out
// U+00E9, while 00,20,00,FF takes it in. ASCII still follows the single-byte list: the tilde is
// 7E, one above the upper end 7D.
TEST(CheckStringCode, FeatureFormAndUnicodeRulesInUtf8Mode) {
  struct Case {
    const char* name;
    std::vector<std::string> unicode;
    std::u16string text;
    bool result;
  };
  std::vector<Case> cases = {
      {"no Unicode ranges: only ASCII is tested", {}, u"caf\u00E9", true},
      {"outside the Unicode ranges", {"00,20,00,7E"}, u"caf\u00E9", false},
      {"inside the Unicode ranges", {"00,20,00,FF"}, u"caf\u00E9", true},
      {"ASCII outside the single-byte ranges", {}, u"caf\u00E9~", false},
  };
  for (const auto& c : cases) {
    test::FakeModel model;
    model.Set("pfsst_PJLUTF8", "On");
    model.SetFeatureAttr("DocName", "*MinMaxSb:", {"20,7D"});
    if (!c.unicode.empty()) model.SetFeatureAttr("DocName", "*MinMaxUnicode:", c.unicode);
    CCheckStringCode rules(&model, "DocName");
    EXPECT_EQ(rules.CheckText(c.text, 0), c.result) << c.name;
  }
}

class IccProfileCheck : public testing::Test {
 protected:
  // Writes the bytes where the Windows path maps to on this system, but returns the Windows path,
  // the form in which the check is given its file.
  std::u16string Place(const std::u16string& name, const std::vector<char>& bytes) {
    const std::u16string path = u"C:\\profiles\\" + name;
    const std::string posix = plat::MapPath(path);
    fs::create_directories(fs::path(posix).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before a check opens it.
    std::ofstream(posix, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A file that cannot be opened gives an empty vector and no error of its own.
  static std::vector<char> Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A null limit leaves *MaxLength: unset. Each call also tests that the returned flag and the
  // status agree: true goes with a status above zero.
  int Check(const std::u16string& path, const char* limit = "64") {
    test::FakeModel model;
    if (limit) model.SetFeatureAttr("ICMProfile", "*MaxLength:", {limit});
    CCommCheckICCProFile check(&model, "ICMProfile", path);
    const bool ok = check.CheckMaxLength();
    EXPECT_EQ(ok, check.status() > 0);
    return check.status();
  }
};

TEST_F(IccProfileCheck, StatusesOfTheProfileFile) {
  const auto srgb = Read("/usr/share/color/icc/sRGB.icc");
  // Must stop the test here, since the lines below index into the vector and copy its first 131
  // bytes; a missing system profile would leave it empty.
  ASSERT_GT(srgb.size(), 132u) << "icc-profiles-free is needed";
  const std::u16string good = Place(u"srgb.icc", srgb);
  EXPECT_EQ(Check(good), kIccOk);
  EXPECT_EQ(Check(Place(u"gray.icc", Read("/usr/share/color/icc/Gray.icc"))), kIccBadColourSpace);
  EXPECT_EQ(Check(Place(u"short.icc", std::vector<char>(srgb.begin(), srgb.begin() + 131))), kIccShortFile);
  auto unsigned_profile = srgb;
  // In an ICC header the signature "acsp" starts at offset 36, so changing this one byte spoils
  // it.
  unsigned_profile[36] = 'x';
  EXPECT_EQ(Check(Place(u"nosig.icc", unsigned_profile)), kIccBadSignature);
  auto lab_space = srgb;
  // Offset 20 of an ICC header holds the connection space in four characters, and CMYK is not one
  // that this check takes. The change is made in a copy, so srgb stays intact.
  std::copy_n("CMYK", 4, lab_space.begin() + 20);
  EXPECT_EQ(Check(Place(u"pcs.icc", lab_space)), kIccBadConnectionSpace);
  EXPECT_EQ(Check(u"C:\\profiles\\missing.icc"), kIccNoFile);
  // Without the length attribute even a good file is refused, with the same status as a path that
  // is too long.
  EXPECT_EQ(Check(good, nullptr), kIccBadPathLength);
  // "C:\profiles\srgb.icc" is 20 bytes in UTF-8.
  EXPECT_EQ(Check(good, "20"), kIccOk);
  EXPECT_EQ(Check(good, "19"), kIccBadPathLength);
}

}  // namespace
}  // namespace Qvpf
