/*
 * Checks how a printer's customisation file and font records become a profile that can be queried.
 * Most tests write device data and an optional cfg file into the driver folder, install a printer
 * over them, open a profile from its handle and compare what lookups give back. Overrides are
 * found by numeric ID and come with a value and flags, while font substitution is a flat table of
 * null-ended key and value strings. The remaining tests call the section, value and termination
 * helpers directly. Profiles are closed with RmCloseProfile, and section names and font tables are
 * released with RmFree.
 */
#include "render/core/rm_profile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"
#include "platform/spooler.h"
#include "rm_test_util.h"
#include "support/description_test_util.h"
#include "support/devdata_writer.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::devdata::Fields;
using qvtest::devdata::Pair;

class RmProfileTest : public testing::Test {
 protected:
  // The module file name is set inside the folder that Install writes to, and this happens before
  // a test opens a profile. folder_ keeps its trailing backslash because file names are appended
  // to it directly.
  void SetUp() override {
    RmCreateLocks();
    folder_ = plat::spooler::DriverFolder() + u"\\";
    plat::SetExecutableFileName(folder_ + u"qvrender.dll");
    RmSetModuleHandle(nullptr);
  }
  // The fixture owns the handle. It stays null in tests that install no printer, so there is
  // nothing to close then.
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  // A printer whose device data is `pair` and whose customisation file holds
  // `cfg` (none when empty).
  void Install(const Pair& pair, const std::string& cfg) {
    const auto [ddd, cdd] = pair.Build();
    qvtest::WriteWindowsFile(folder_ + u"ab1000.ddd", ddd);
    qvtest::WriteWindowsFile(folder_ + u"ab1000.cdd", cdd);
    std::vector<std::u16string> files = {u"ab1000.ddd", u"ab1000.cdd"};
    // With an empty cfg the file is neither written nor listed among the driver's files, which
    // gives a printer without customisation.
    if (!cfg.empty()) {
      qvtest::WriteWindowsFile(folder_ + u"ab1000.cfg", cfg);
      files.push_back(u"ab1000.cfg");
    }
    printer_ = qvtest::InstallDriverPrinter(u"AB Driver", u"AB Printer", files, true);
  }
  // The first font has two face names and the second has one, so a substitution table built from
  // these records holds three pairs.
  static Pair ModelPair(const std::string& model = "AB-1000 PS/2") {
    Pair pair;
    pair.model = model;
    pair.Add(11, 1, pair.Font("Arial", "Helvetica PCL", {"Arial", "Helvetica"}, "d"));
    pair.Add(11, 2, pair.Font("Courier", "Courier PCL", {"Courier New"}, "d"));
    return pair;
  }
  // The override of an ID in an opened profile.
  static bool Override(RmProfile* profile, WORD id, DWORD* value, WORD* flags) {
    return RmFindOverride(profile, id, value, flags);
  }

  std::u16string folder_;
  HANDLE printer_ = nullptr;
};

TEST_F(RmProfileTest, SectionOfTheModelElseDefault) {
  const std::u16string ini = folder_ + u"x.cfg";
  qvtest::WriteWindowsFile(ini, "[default]\r\na=1\r\n[ab_1000_ps_2]\r\nb=2\r\n");
  // Characters other than letters and digits become underscores, and the section is matched
  // without regard to case. The result is spelled after the model, not as in the file. The caller
  // frees it.
  WCHAR* section = RmGetProfileSectionName(u"AB-1000 PS/2", ini.c_str());
  EXPECT_EQ(std::u16string(section), u"AB_1000_PS_2");
  RmFree(section);
  section = RmGetProfileSectionName(u"AB-2000", ini.c_str());
  EXPECT_EQ(std::u16string(section), u"default");
  RmFree(section);
}

TEST_F(RmProfileTest, OverridesAndSwitchesAreKept) {
  // The model has its own section here, so the staple line under [default] must not count: ID 320
  // yields 10, from staple.default=9, not a value from the 1 below.
  Install(ModelPair(),
          "[AB_1000_PS_2]\r\n"
          "ColorMode.default=gray\r\n"
          "staple.default=9\r\n"
          "punch.display=1\r\n"
          "duplex.enforced=2\r\nduplex.default=0\r\n"
          "Option_Finisher.default=4\r\nOption_Punch.default=FinisherSedge\r\n"
          "banner.default=12abc\r\nJobType.default=abc\r\n"
          "Option_HCS.default=6\r\n"
          "MONOCOLOR_PRINT=1\r\nLOG=3\r\n"
          "[default]\r\nstaple.default=1\r\n");
  RmProfile* profile = RmOpenProfile(printer_);
  ASSERT_NE(profile, nullptr);
  ASSERT_NE(profile->overrides, nullptr);
  // Stored values are not always the number in the file: duplex.enforced=2 is kept as 3 under ID
  // 16, and the later duplex.default=0 does not replace it. A display line alone also makes an
  // entry, with the dim-out flag for punch.display=1.
  const struct {
    WORD id;
    bool found;
    DWORD value;
    WORD flags;
  } cases[] = {
      {270, true, 1, kRmOverrideDefault},
      {320, true, 10, kRmOverrideDefault},
      {341, true, 0, kRmOverrideDimOut},
      {16, true, 3, kRmOverrideEnforced},
      {4359, true, 7, kRmOverrideDefault},
      {334, false, 0, 0},
      {4368, false, 0, 0},
      {4129, true, 0, 0x2},
  };
  for (const auto& c : cases) {
    // Starting at 99, which no row expects, shows up a lookup that reports success without filling
    // in its outputs.
    DWORD value = 99;
    WORD flags = 99;
    EXPECT_EQ(Override(profile, c.id, &value, &flags), c.found) << c.id;
    if (!c.found) continue;
    EXPECT_EQ(value, c.value) << c.id;
    EXPECT_EQ(flags, c.flags) << c.id;
  }
  // "12abc" is 12, which the banner's map does not hold; later keys come first.
  DWORD value = 0;
  EXPECT_FALSE(Override(profile, 332, &value, nullptr));
  EXPECT_EQ(profile->overrides->items[0].id, 4359);  // "Option_Punch", the last key
  ASSERT_EQ(profile->overrides->switch_count, 2);
  // Switches also run from the last key to the first, so entry 0 is LOG=3 and MONOCOLOR_PRINT
  // follows it.
  EXPECT_EQ(profile->overrides->switches[0].number, 999);
  EXPECT_EQ(profile->overrides->switches[0].value, 3u);
  EXPECT_EQ(RmCloseProfile(profile), 1);
}

TEST_F(RmProfileTest, EnforcedLineWinsAndDisplayAloneChangesNoValue) {
  // No section matches this model, so [default] applies. ColorMode is given as both color and
  // gray; the enforced color, 2, must remain although the default line comes later.
  Install(ModelPair("Other"),
          "[default]\r\nColorMode.enforced=color\r\nColorMode.default=gray\r\nstaple.display=2\r\n");
  RmProfile* profile = RmOpenProfile(printer_);
  ASSERT_NE(profile, nullptr);
  DWORD value = 0;
  WORD flags = 0;
  ASSERT_TRUE(RmFindOverride(profile, 270, &value, &flags));
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(flags, kRmOverrideEnforced);
  ASSERT_TRUE(RmFindOverride(profile, 320, &value, &flags));
  EXPECT_EQ(flags, kRmOverrideShow);
  EXPECT_EQ(RmCloseProfile(profile), 1);
}

TEST_F(RmProfileTest, ProfileValues) {
  // Leading digits are enough, so "12abc" gives 12, but a leading space is not skipped. Words are
  // matched whatever their case, as "GRAY" shows.
  const struct {
    const char16_t* text;
    bool ok;
    DWORD value;
  } cases[] = {{u"12abc", true, 12}, {u"abc", false, 0}, {u"GRAY", true, 1},   {u"FinisherTarn", true, 10},
               {u"", false, 0},      {u" 1", false, 0},  {u"option9", true, 9}};
  for (const auto& c : cases) {
    DWORD value = 0;
    EXPECT_EQ(RmParseProfileValue(c.text, &value), c.ok) << plat::ToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(value, c.value) << plat::ToUtf8(c.text);
    }
  }
}

TEST_F(RmProfileTest, OpensWithoutIniAndFailsWithoutDeviceData) {
  Install(ModelPair(), "");
  // Counted after the install, so that the comparison after closing covers only blocks taken by
  // opening the profile.
  const auto before = plat::LocalBlockCount();
  RmProfile* profile = RmOpenProfile(printer_);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->overrides, nullptr);
  EXPECT_EQ(profile->dme, nullptr);
  EXPECT_EQ(RmCloseProfile(profile), 1);
  EXPECT_EQ(plat::LocalBlockCount(), before);
  EXPECT_EQ(RmOpenProfile(nullptr), nullptr);
  // The old handle is closed by hand because printer_ is overwritten next; TearDown then closes
  // only the new one.
  ClosePrinter(printer_);
  printer_ = qvtest::InstallDriverPrinter(u"Bare Driver", u"Bare Printer", {u"none.txt"}, true);
  EXPECT_EQ(RmOpenProfile(printer_), nullptr);
}

TEST_F(RmProfileTest, FontSubstitutionFromPrinterDataOrFontRecords) {
  Install(ModelPair(), "");
  auto set_size = [&](DWORD size) {
    plat::spooler::SetPrinterData(
        u"AB Printer", u"PrinterDriverData", u"FontSubTableSize", REG_DWORD,
        std::vector<BYTE>(reinterpret_cast<BYTE*>(&size), reinterpret_cast<BYTE*>(&size) + 4));
  };
  // A size of zero means no stored table, so the table is built from the font records.
  set_size(0);
  WCHAR* table = RmReadFontSubstTable(printer_);
  ASSERT_NE(table, nullptr);
  // The length 49 is given explicitly because the text contains nulls: 12 + 16 + 20 characters for
  // the three pairs, plus the closing null.
  EXPECT_EQ(std::u16string(table, 49), std::u16string(u"Arial\0Arial\0Helvetica\0Arial\0Courier New\0Courier\0\0", 49));
  EXPECT_EQ(std::u16string(RmFindKeyValue(table, u"Courier New")), u"Courier");
  EXPECT_EQ(std::u16string(RmFindKeyValue(table, u"Helvetica")), u"Arial");
  // Keys are compared case-sensitively: "arial" is not found although "Arial" is present.
  EXPECT_EQ(RmFindKeyValue(table, u"arial"), nullptr);
  EXPECT_EQ(RmFindKeyValue(table, u"Times"), nullptr);
  RmFree(table);

  // A table in printer data is used when it ends within its size.
  const std::u16string stored(u"Arial\0QV Sans\0\0", 15);
  std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(stored.data()),
                          reinterpret_cast<const BYTE*>(stored.data()) + stored.size() * 2);
  plat::spooler::SetPrinterData(u"AB Printer", u"PrinterDriverData", u"FontSubTable", REG_BINARY, bytes);
  set_size(static_cast<DWORD>(bytes.size()));
  table = RmReadFontSubstTable(printer_);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::u16string(RmFindKeyValue(table, u"Arial")), u"QV Sans");
  RmFree(table);
  // One that does not end is not: the records' table stands in.
  bytes.resize(bytes.size() - 4);
  // Dropping 4 bytes removes both closing nulls, leaving 26 of 30. The size is updated to match,
  // so the missing end alone decides the result.
  plat::spooler::SetPrinterData(u"AB Printer", u"PrinterDriverData", u"FontSubTable", REG_BINARY, bytes);
  set_size(static_cast<DWORD>(bytes.size()));
  table = RmReadFontSubstTable(printer_);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::u16string(RmFindKeyValue(table, u"Arial")), u"Arial");
  RmFree(table);
}

TEST_F(RmProfileTest, TableTermination) {
  // A lone null is a valid empty table, but zero length is not. A key without a value fails even
  // when two nulls follow it. Sizes are passed in bytes, two per character.
  const struct {
    std::u16string table;
    bool ok;
  } cases[] = {
      {std::u16string(u"\0", 1), true},      {std::u16string(u"a\0b\0\0", 5), true},
      {std::u16string(u"a\0b\0", 4), false}, {std::u16string(u"a\0\0", 3), false},
      {std::u16string(u"ab", 2), false},     {std::u16string(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RmIsFontSubstTableTerminated(c.table.data(), static_cast<DWORD>(c.table.size() * 2)), c.ok);
}

TEST_F(RmProfileTest, ManyFontsGrowTheTable) {
  Pair pair = ModelPair();
  // The two standard fonts are removed so that the 40 added below are the only records. Their
  // pairs need 9 * 28 + 31 * 30 + 1 = 1183 characters.
  pair.records.clear();
  for (WORD i = 1; i <= 40; ++i)
    pair.Add(11, i, pair.Font("Device font " + std::to_string(i), "", {"Face number " + std::to_string(i)}, "d"));
  Install(pair, "");
  RmProfile* profile = RmOpenProfile(printer_);
  ASSERT_NE(profile, nullptr);
  WCHAR* table = RmBuildDefaultFontSubst(profile);
  ASSERT_NE(table, nullptr);
  // Font 40 is the last record added, so finding it with its full value shows that the end of the
  // long table was kept.
  EXPECT_EQ(std::u16string(RmFindKeyValue(table, u"Face number 40")), u"Device font 40");
  RmFree(table);
  RmCloseProfile(profile);
}

}  // namespace
