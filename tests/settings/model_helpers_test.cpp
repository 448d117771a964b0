// Locale, model-family, tray-numbering and diagnostic-log helpers.
#include "settings/model_helpers.h"

#include <gtest/gtest.h>

#include "common/printer_data.h"
#include "common/hex_text.h"
#include "platform/environment.h"
#include "platform/profile.h"
#include "settings/log_enabler.h"
#include "settings/paper_helpers.h"
#include "settings/store_test_util.h"

namespace {

// Checks small lookups by country, model, tray and code page, then the chain that locates and
// reads the log settings file. That chain takes a name stored with the printer or computes one,
// puts it in the temp folder and parses the file found there. The tests steer it through
// process-wide state, namely the system profile and the environment variables, and through the
// printer's stored data. The country is changed on a copy of the current profile, so its other
// fields stay as they were.
void SetCountry(int code) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.country_code = code;
  plat::SetSystemProfile(profile);
}

// Many rows sit on the edges of a range: 50 and 54 are letter regions while 49 and 55 are not, and
// 593 is a gap between 592 and 594. No row is true for both questions.
TEST(ModelHelpers, CountryCodesPickTheRegions) {
  struct Case {
    int country;
    bool letter;
    bool bitmap_truetype;
  } cases[] = {
      {1, true, false},   {2, true, false},    {7, false, true},   {30, false, true},   {49, false, false},
      {50, true, false},  {54, true, false},   {55, false, false}, {56, true, false},   {59, true, false},
      {359, false, true}, {500, true, false},  {592, true, false}, {593, false, false}, {594, true, false},
      {599, true, false}, {600, false, false},
  };
  for (const Case& c : cases) {
    SetCountry(c.country);
    EXPECT_EQ(Qvpf::IsLetterPaperRegion(), c.letter) << c.country;
    EXPECT_EQ(Qvpf::UsesBitmapTrueType(), c.bitmap_truetype) << c.country;
  }
}

// 0x7B5 becomes 0x7B0, which is 1968. Only the low four bits go: 0x17B5 becomes 0x17B0 and is not
// mistaken for the listed 0x7B0. A description without a model ID gives family 0, which is not
// listed.
TEST(ModelHelpers, ModelFamilyClearsTheLowFourBits) {
  struct Case {
    const char* description;
    WORD family;
    bool listed;
  } cases[] = {
      {"*ModelID: 0x7B5\n", 1968, true},
      {"*ModelID: 2112\n", 2112, true},
      {"*ModelID: 2016\n", 2016, false},
      {"*ModelID: 0x90F\n", 0x900, false},
      {"*Feature: A\n{\n *Option: X\n}\n", 0, false},
      {"*ModelID: 0x17B5\n", 0x17B0, false},
  };
  for (const Case& c : cases) {
    auto description = qvtest::MakeDescription(c.description);
    const WORD family = Qvpf::GetModelFamily(description.get());
    EXPECT_EQ(family, c.family) << c.description;
    EXPECT_EQ(Qvpf::IsListedModelFamily(family), c.listed) << c.description;
  }
  for (WORD listed : {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850, 0x860}) {
    EXPECT_TRUE(Qvpf::IsListedModelFamily(listed)) << listed;
  }
}

// The mapping is not one to one, so a number cannot be turned back into a tray: with "4TrayHC"
// trays 0 and 1 both give 1, and trays 4 and 5 both give 6. With "5Tray" the rows keep their
// number except for tray 5, which gives 9.
TEST(ModelHelpers, TrayNumbersFollowTheComposition) {
  struct Case {
    const char* composition;
    DWORD tray;
    DWORD number;
  } cases[] = {
      {"4TrayHC", 0, 1}, {"4TrayHC", 1, 1},  {"4TrayHC", 2, 2}, {"4TrayHC", 3, 5}, {"4TrayHC", 4, 6},
      {"4TrayHC", 5, 6}, {"4TrayHC", 9, 10}, {"5Tray", 0, 0},   {"5Tray", 4, 4},   {"5Tray", 5, 9},
      {"5Tray", 6, 6},   {"5Tray", 7, 7},    {"3Tray", 0, 1},   {"3Tray", 4, 4},   {"3Tray", 5, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Qvpf::MapTrayNumberForComposition(c.composition, c.tray), c.number) << c.composition << " " << c.tray;
  }
}

TEST(ModelHelpers, SettingsCodePageComesFromTheFeatureSet) {
  auto with = qvtest::ManagerSetup::Uni(qvtest::FeatureText(
      "pfsst_FeatureSet", {"*OEMDataType: TEMPORARY", "*DefaultOption: Japan"}, {"World", "Japan|*CodePage: 932"}));
  EXPECT_EQ(Qvpf::GetSettingsCodePage(with->manager.get()), 932u);
  // World carries no code page attribute, so the result falls back to the ANSI code page, as it
  // does for a missing feature or a null manager.
  ASSERT_EQ(with->manager->SetOptionString("pfsst_FeatureSet", "World"), S_OK);
  EXPECT_EQ(Qvpf::GetSettingsCodePage(with->manager.get()), 1252u);  // the ANSI code page
  auto without = qvtest::ManagerSetup::Uni(qvtest::FeatureText("Other", {"*OEMDataType: TEMPORARY"}, {"A"}));
  EXPECT_EQ(Qvpf::GetSettingsCodePage(without->manager.get()), 1252u);
  EXPECT_EQ(Qvpf::GetSettingsCodePage(nullptr), 1252u);
}

// The digest of md5sum, as hexadecimal text.
TEST(LogEnabler, HashHexIsTheLowerCaseMd5Digest) {
  std::string hex;
  EXPECT_TRUE(Qvpf::ComputeHashHex("abc", hex));
  EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");
  // The same string is reused, so the second digest has to replace the first.
  EXPECT_TRUE(Qvpf::ComputeHashHex("", hex));
  EXPECT_EQ(hex, "d41d8cd98f00b204e9800998ecf8427e");
}

// The 94 characters from '!' to '~' form a ring and move by 47, half of it, so a second pass
// restores the text. '~' is at position 93, and (93 + 47) mod 94 = 46 is 'O'. Spaces, tabs and
// characters beyond ASCII stay as they are.
TEST(LogEnabler, Rot47TurnsPrintableAsciiAndIsItsOwnInverse) {
  EXPECT_EQ(Qvpf::ApplyRot47(u"abc"), u"234");
  EXPECT_EQ(Qvpf::ApplyRot47(u"a b~!"), u"2 3OP");
  EXPECT_EQ(Qvpf::ApplyRot47(u"\u00e9\t"), u"\u00e9\t");
  const std::u16string text = u"QV Model Test Driver ~!@";
  EXPECT_EQ(Qvpf::ApplyRot47(Qvpf::ApplyRot47(text)), text);
}

TEST(LogEnabler, TempFolderTakesTheFirstSetVariable) {
  std::u16string folder;
  ASSERT_TRUE(Qvpf::FindTempFolder(folder));
  EXPECT_EQ(folder, u"C:\\Users\\user\\AppData\\Local\\Temp\\");
  // TEMP is still set here, so this shows that TMP wins; the value has no closing backslash and
  // the helper adds it.
  SetEnvironmentVariableW(u"TMP", u"C:\\tmp1");
  ASSERT_TRUE(Qvpf::FindTempFolder(folder));
  EXPECT_EQ(folder, u"C:\\tmp1\\");
  SetEnvironmentVariableW(u"TMP", nullptr);
  SetEnvironmentVariableW(u"TEMP", nullptr);
  ASSERT_TRUE(Qvpf::FindTempFolder(folder));
  EXPECT_EQ(folder, u"C:\\Windows\\");
  SetEnvironmentVariableW(u"windir", nullptr);
  // With no variable left the call fails, yet the output is still overwritten, with the unexpanded
  // name. Callers have to check the result before using the folder.
  EXPECT_FALSE(Qvpf::FindTempFolder(folder));
  EXPECT_EQ(folder, u"%windir%\\");
}

// The name is md5sum of `tr '!-~' 'P-~!-O'` of "QV Model Test Driver".
constexpr char16_t kEnablerName[] = u"ef81f8cac8e8822a84f8920df302c93c";

TEST(LogEnabler, NameIsComputedStoredAndTheFileRead) {
  qvtest::TestPrinter printer;
  Qvpf::LogEnablerSettings settings;
  // No settings file exists yet, and loading still succeeds with zero flags and an empty folder.
  // The computed name is written to the printer's data on the way.
  ASSERT_TRUE(Qvpf::LoadLogEnabler(printer.get(), settings));
  EXPECT_EQ(settings.path, std::u16string(u"C:\\Users\\user\\AppData\\Local\\Temp\\") + kEnablerName + u".cfg");
  EXPECT_EQ(settings.flags, 0u);
  EXPECT_EQ(settings.expiry, 0u);
  EXPECT_EQ(settings.folder, u"");
  auto stored = qvtest::PrinterValue(u"PrinterDriverData", u"LogEnablerFileName");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(stored->AsString(), kEnablerName);

  // Written to the path that the first load returned, so that load has to come first. The flag is
  // given in hexadecimal and the expiry in decimal, and both have to parse.
  qvtest::WriteWindowsFile(settings.path,
                           "[LOG_ENABLER]\r\nDEST_DIR=C:\\logs\r\nFLAG=0x10000001\r\nEXPIRE_DATE=1700000000\r\n");
  ASSERT_TRUE(Qvpf::LoadLogEnabler(printer.get(), settings));
  EXPECT_EQ(settings.folder, u"C:\\logs");
  EXPECT_EQ(settings.flags, 0x10000001u);
  EXPECT_EQ(settings.expiry, 1700000000u);
}

// A stored name with path separators is passed over for the computed one, so the resulting path
// stays directly in the temp folder.
TEST(LogEnabler, AStoredNameNeedsToBeAPlainFileName) {
  qvtest::TestPrinter printer;
  struct Case {
    const char16_t* stored;
    std::u16string name;
  } cases[] = {
      {u"mine", u"mine"},
      {u"..\\..\\Windows\\evil", kEnablerName},
      {u"C:\\logs\\x", kEnablerName},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData", u"LogEnablerFileName", c.stored));
    Qvpf::LogEnablerSettings settings;
    ASSERT_TRUE(Qvpf::LoadLogEnabler(printer.get(), settings));
    EXPECT_EQ(settings.path, u"C:\\Users\\user\\AppData\\Local\\Temp\\" + c.name + u".cfg") << plat::ToUtf8(c.stored);
  }
  // A name that stays unwritable is used all the same.
  Qvpf::LogEnablerSettings settings;
  ASSERT_TRUE(Qvpf::LoadLogEnabler(nullptr, settings));
  EXPECT_EQ(settings.flags, 0u);
}

TEST(LogEnabler, AnOverlongPathReadsNothing) {
  qvtest::TestPrinter printer;
  // The path would be 243 characters of folder, a backslash, 32 of name and 4 of extension, 280 in
  // all and over the 260 of MAX_PATH. Loading still reports success but leaves the path empty.
  SetEnvironmentVariableW(u"TMP", (u"C:\\" + std::u16string(240, u'd')).c_str());
  Qvpf::LogEnablerSettings settings;
  ASSERT_TRUE(Qvpf::LoadLogEnabler(printer.get(), settings));
  EXPECT_EQ(settings.path, u"");
  EXPECT_EQ(settings.flags, 0u);
}

}  // namespace
