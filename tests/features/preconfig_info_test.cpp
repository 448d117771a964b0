/*
 * Checks how the settings of a driver's custom.cfg are found, read into the display, default and
 * enforced maps, looked up, and turned into description text or a temporary file. The fixture
 * registers a driver and opens one printer of it. A test then writes the cfg text and builds a
 * CPreConfigInfo from the printer handle afterwards, because the maps are compared straight after
 * construction. Maps flattens the three maps into one string, so a missing, extra or misplaced
 * entry shows up as a plain text difference. The later tests compare the generated text literally
 * and then read it back through CDxdTree.
 */
#include "features/preconfig_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "devmodel/dxd_tree.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/spooler.h"

namespace Qvpf {
namespace {

void WriteWindowsFile(const std::u16string& windows_path, const std::string& bytes) {
  std::string posix = plat::MapPath(windows_path);
  // An output stream does not create folders, so everything before the last '/' is made first.
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  // Binary mode keeps "\r\n" and byte order marks as given, and truncation lets one test replace
  // its cfg several times. The unnamed stream closes at the end of the statement, so the bytes are
  // on disk before the caller builds a CPreConfigInfo.
  std::ofstream(posix, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadWindowsFile(const std::u16string& windows_path) {
  std::ifstream in(plat::MapPath(windows_path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length comes from GetTempPathW and leaves out the terminator. The path ends in a backslash,
// which lets a test look for the file name directly at offset size().
std::u16string TempFolder() {
  WCHAR folder[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  return std::u16string(folder, n);
}

std::vector<std::string> FilesIn(const std::u16string& windows_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code overload a folder that does not exist gives an empty list instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(plat::MapPath(windows_folder), ec))
    names.push_back(entry.path().filename().string());
  return names;
}

// "level:Feature=Option" for every entry, levels in the order display,
// default, enforced.
std::string Maps(const CPreConfigInfo& info) {
  std::string out;
  // Entries come out in the map's own iteration order; the expected strings list them
  // alphabetically by keyword within a level.
  auto add = [&out](const char* level, const CPreConfigInfo::KeywordMap& map) {
    for (const auto& [feature, option] : map) out += std::string(level) + ":" + feature + "=" + option + " ";
  };
  add("display", info.DisplayMap());
  add("default", info.DefaultMap());
  add("enforced", info.EnforcedMap());
  // Removes the space after the last entry. The check is needed because pop_back on an empty
  // string is undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// A customised driver whose dependent files include "custom.cfg", and one
// printer of it.
class PreConfig : public ::testing::Test {
 protected:
  static constexpr char16_t kDriver[] = u"QV Office-Color 3/5";
  static constexpr char16_t kPrinter[] = u"QV Office";
  // The section name is kDriver with space, '-' and '/' each turned into an underscore.
  static constexpr char kSection[] = "QV_Office_Color_3_5";

  // custom.cfg is listed as a dependent file here but not written, so until a test calls WriteCfg
  // the driver names a file that does not exist.
  void SetUp() override { Install(kDriver, {u"qvui.dll", u"main.dxd", u"custom.cfg"}); }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  // Uses the same printer name on each call and overwrites printer_, so a test that installs a
  // second driver first closes the handle and removes the old printer. A failed ASSERT_TRUE leaves
  // just this function, not the calling test body.
  void Install(const std::u16string& driver, const std::vector<std::u16string>& files) {
    plat::spooler::DriverSpec spec;
    spec.name = driver;
    spec.driver_file = u"qvui.dll";
    spec.config_file = u"qvui.dll";
    spec.data_file = u"main.dxd";
    spec.dependent_files = files;
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec printer;
    printer.name = kPrinter;
    printer.driver = driver;
    ASSERT_TRUE(plat::spooler::AddPrinter(printer));
    // OpenPrinterW takes a pointer to non-const characters, hence the local copy of the constant
    // name.
    std::u16string name = kPrinter;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
  }

  static std::u16string CfgPath() { return plat::spooler::DriverFolder() + u"\\custom.cfg"; }
  static void WriteCfg(const std::string& text) { WriteWindowsFile(CfgPath(), text); }
  // The file with one section of the driver's name holding the lines.
  static void WriteDriverSection(const std::string& lines) { WriteCfg(std::string("[") + kSection + "]\r\n" + lines); }

  HANDLE printer_ = nullptr;
};

// ---------------------------------------------------------------------------
// Reading the settings section
// ---------------------------------------------------------------------------

struct LinesCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold no spaces
  // or punctuation.
  const char* name;
  const char* lines;  // lines of the driver's section, "\n" between them
  // Expected result in the format of Maps; an empty string means that no line was accepted.
  const char* maps;
};

// A macro that is on fills both display and enforced entries and beats an explicit line even when
// that line comes first: JobType.enforced=normal_print followed by SECURE_PRINT=ON still gives
// SecurePrint. For plain lines the first accepted value of a level stays, so
// Duplex.default=duplex_long followed by 2 remains DuplexLongEdge. A rejected line does not take
// the place: JobType.display=7 is out of range, and the following "on" still yields DIMOUT.
// Numbers must match a list entry as written, since 12 picks FernFinisher while 01 picks nothing.
const LinesCase kLinesCases[] = {
    {"MacroBeatsExplicitLine", "JobType.enforced=normal_print\nSECURE_PRINT=ON",
     "display:HardDisk=DIMOUT display:JobType=DIMOUT enforced:HardDisk=True enforced:JobType=SecurePrint"},
    {"MacroSwitchedOffIsDropped", "SECURE_PRINT=off\nJobType.enforced=normal_print", "enforced:JobType=NormalPrint"},
    {"MacroSwitchOneAnyCase", "monocolor_print=1\nColorMode.enforced=color",
     "display:OutputColor=DIMOUT enforced:OutputColor=Gray"},
    {"MacrosExpandInTheirOrder", "DUPLEX_PRINT_SHORT=On\nDUPLEX_PRINT_LONG=on",
     "display:Duplex=DIMOUT display:DuplexOption=DIMOUT enforced:Duplex=DuplexShortEdge enforced:DuplexOption=True"},
    {"BannerMacro", "BANNER_PRINT=on", "display:BannerSheet=DIMOUT enforced:BannerSheet=StartPage"},
    {"NamesAndLevelsIgnoreCase", "colormode.ENFORCED=Gray", "enforced:OutputColor=Gray"},
    {"MemoryIsMegabytes", "Option_MemorySelect.default=512", "default:InstalledMemory=512MB"},
    {"MemoryTakesDigitsOnly",
     "Option_MemorySelect.default=512}\nOption_MemorySelect.default=5 12\nOption_MemorySelect.default=-1\n"
     "Option_MemorySelect.default=\nOption_MemorySelect.default=64MB\nOption_MemorySelect.enforced=256",
     "enforced:InstalledMemory=256MB"},
    {"DisplayWords", "JobType.display=show\nColorMode.display=HIDE\nDuplex.display=1",
     "display:Duplex=DIMOUT display:JobType=SHOW display:OutputColor=HIDE"},
    {"DisplayOutOfRangeIsIgnored", "JobType.display=7\nJobType.display=on\nColorMode.display=3",
     "display:JobType=DIMOUT"},
    {"UnknownNameIsIgnored", "Staple.enforced=on", ""},
    {"UnknownLevelIsIgnored", "JobType.forced=1\nJobType.=1", ""},
    {"ValueNotInListIsIgnored", "JobType.enforced=7\nDuplex.default=duplex_longedge", ""},
    {"FirstLineForALevelWins", "Duplex.default=duplex_long\nDuplex.default=2\nDuplex.enforced=0",
     "default:Duplex=DuplexLongEdge enforced:Duplex=None"},
    {"EqualsBeforeDotIsIgnored", "JobType=1.enforced\nJobType.enforced\nJobType", ""},
    {"ValueWordsThenList",
     "Option_Finisher.default=FinisherTarn\nFonttype.enforced=true\nPunch_Hole.default=hole2or4\n"
     "Font_subst.default=replace_printerfont\nAccountMode.enforced=administartor\nOption_Intray.default=tray2_hcf",
     "default:Finisher=TarnFinisher default:HolePunchingSettings=2_4_Holes default:TrayComposition=2Tray_HCF "
     "default:TrueTypeFont=UsePrinterFont enforced:AccountMode=Administrator "
     "enforced:UseTrueTypeFontReplaceBitmapFont=On"},
    {"YesNoAndOnOffLists", "Option_SideTray.default=on\nIndependentScaling.default=off\nOption_HCS.enforced=false",
     "default:IndependentScaling=Off default:SideOutputTray=True enforced:Stacker=False"},
    {"TwoDigitNumbers", "Option_Finisher.enforced=12\nOption_Finisher.default=01", "enforced:Finisher=FernFinisher"},
};

// PreConfig already derives from ::testing::Test, so the parameter is added with
// WithParamInterface; TestWithParam would bring in a second Test base.
class ReadsLines : public PreConfig, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ReadsLines, IntoTheMaps) {
  std::string text;
  // Gives the table's lines the "\r\n" endings of a Windows file; the ending of the last line is
  // added in the next statement.
  for (const char* c = GetParam().lines; *c; ++c) text += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
  WriteDriverSection(text + "\r\n");
  CPreConfigInfo info(printer_);
  EXPECT_EQ(Maps(info), GetParam().maps) << GetParam().lines;
}

// The generator replaces the default numeric suffix with the case name, so a failure names its
// row, for example BannerMacro.
INSTANTIATE_TEST_SUITE_P(Lines, ReadsLines, ::testing::ValuesIn(kLinesCases),
                         [](const ::testing::TestParamInfo<LinesCase>& p) { return p.param.name; });

TEST_F(PreConfig, SectionNameComesFromTheDriver) {
  EXPECT_EQ(PreConfigSectionName(kDriver), kSection);
  EXPECT_EQ(PreConfigSectionName(u"A-B C/D"), "A_B_C_D");
}

// DEFAULT stands first in the file, so getting DelayedPrint shows that the section is chosen by
// name and not by position.
TEST_F(PreConfig, DriverSectionBeforeDefault) {
  WriteCfg("[DEFAULT]\r\nJobType.enforced=sample_print\r\n[" + std::string(kSection) +
           "]\r\nJobType.enforced=delay_print\r\n");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "enforced:JobType=DelayedPrint");
}

// The fallback is taken both when the driver's section is absent and when it holds just a comment,
// and "[default]" matches in lower case too. A section with some other name is not used even when
// it is the only one.
TEST_F(PreConfig, DefaultSectionWhenTheDriverHasNoneOrAnEmptyOne) {
  WriteCfg("[Other]\r\nJobType.enforced=form_print\r\n[DEFAULT]\r\nJobType.enforced=sample_print\r\n");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "enforced:JobType=SamplePrint");
  WriteCfg("[" + std::string(kSection) + "]\r\n; nothing\r\n[default]\r\nJobType.default=box_print\r\n");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "default:JobType=SaveToMailBox");
  WriteCfg("[Other]\r\nJobType.enforced=form_print\r\n");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "");
}

TEST_F(PreConfig, PathChoosesTheFile) {
  WriteDriverSection("JobType.enforced=secure_print\r\n");
  const std::u16string other = u"C:\\custom\\other.ini";
  WriteWindowsFile(other, "[DEFAULT]\r\nJobType.enforced=pcfax_print\r\n");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "enforced:JobType=SecurePrint");
  // A null path means the same as leaving the argument out: the driver's own cfg is used.
  EXPECT_EQ(Maps(CPreConfigInfo(printer_, nullptr)), "enforced:JobType=SecurePrint");
  // other.ini has no section for this driver, so its DEFAULT section supplies the value.
  EXPECT_EQ(Maps(CPreConfigInfo(printer_, other)), "enforced:JobType=Fax");
  // An empty path differs from a null one: it does not fall back to the driver's cfg, and nothing
  // is loaded.
  EXPECT_EQ(Maps(CPreConfigInfo(printer_, u"")), "");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_, std::u16string())), "");
  // Without a printer only the section "DEFAULT" can match.
  EXPECT_EQ(Maps(CPreConfigInfo(nullptr, other)), "enforced:JobType=Fax");
  // With neither printer nor path there is no driver to find a file through.
  EXPECT_EQ(Maps(CPreConfigInfo(nullptr)), "");
}

TEST_F(PreConfig, MissingOrEmptyFileLoadsNothing) {
  CPreConfigInfo missing(printer_);  // listed but not on disk
  EXPECT_EQ(Maps(missing), "");
  std::string option = "untouched";
  // A failed lookup must leave the caller's string as it was, so callers may preset a fallback
  // value.
  EXPECT_FALSE(missing.FindEnforcedOption("JobType", option));
  EXPECT_FALSE(missing.FindDefaultOption("JobType", option));
  EXPECT_EQ(option, "untouched");
  // Now the file exists but has no bytes, which must give the same result as a missing one.
  WriteCfg("");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "");
}

// The file is found through the driver's dependent files, not by looking for custom.cfg in the
// driver folder, so the valid DEFAULT section written here has no effect.
TEST_F(PreConfig, DriverWithoutCfgLoadsNothing) {
  ClosePrinter(printer_);
  // Cleared so that TearDown does not close the same handle again if the new Install fails before
  // opening a printer.
  printer_ = nullptr;
  ASSERT_TRUE(plat::spooler::RemovePrinter(kPrinter));
  WriteCfg("[DEFAULT]\r\nJobType.enforced=secure_print\r\n");  // in the folder, not listed
  Install(u"QV Plain", {u"qvui.dll", u"main.dxd"});
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "");
}

// The file starts with a UTF-8 byte order mark, and its section name holds the UTF-8 bytes of
// U+4E8B and U+52D9, with space and '-' again as underscores. The DEFAULT section carries a
// different value, so a name damaged in conversion would fall back to it and fail the comparison.
TEST_F(PreConfig, DriverNameOutsideTheAnsiCodePage) {
  ClosePrinter(printer_);
  printer_ = nullptr;
  ASSERT_TRUE(plat::spooler::RemovePrinter(kPrinter));
  Install(u"QV \u4E8B\u52D9-Printer", {u"qvui.dll", u"main.dxd", u"custom.cfg"});
  WriteCfg(
      "\xEF\xBB\xBF[QV_\xE4\xBA\x8B\xE5\x8B\x99_Printer]\r\nJobType.enforced=sample_print\r\n"
      "[DEFAULT]\r\nJobType.enforced=form_print\r\n");
  EXPECT_EQ(Maps(CPreConfigInfo(printer_)), "enforced:JobType=SamplePrint");
}

// Lookups use the translated keyword, not the name in the file: Paper_Setting is asked for as
// RegionalPaperSetting. The two levels are kept apart, with value 1 giving Mm as default and 4
// giving Inch as enforced. Display counts as shown for SHOW alone; DIMOUT, no entry and a null
// info all answer false.
TEST_F(PreConfig, Lookups) {
  WriteDriverSection(
      "IndependentScaling.display=show\r\nColorMode.display=dimout\r\n"
      "Paper_Setting.default=1\r\nPaper_Setting.enforced=4\r\n");
  CPreConfigInfo info(printer_);
  std::string option;
  EXPECT_TRUE(info.FindDefaultOption("RegionalPaperSetting", option));
  EXPECT_EQ(option, "Mm");
  EXPECT_TRUE(info.FindEnforcedOption("RegionalPaperSetting", option));
  EXPECT_EQ(option, "Inch");
  EXPECT_FALSE(info.FindDefaultOption("regionalpapersetting", option));  // keywords match exactly
  EXPECT_TRUE(IsPreConfigDisplayShown(info, "IndependentScaling"));
  EXPECT_FALSE(IsPreConfigDisplayShown(info, "OutputColor"));
  EXPECT_FALSE(IsPreConfigDisplayShown(info, "JobType"));
  EXPECT_FALSE(IsPreConfigDisplayShown(nullptr, "IndependentScaling"));
}

// A data manager that answers the current option from a table.
struct FakeDataMgr {
  std::map<std::string, std::string> current;
  // Zero means success. An unknown feature returns -1 and leaves option alone, which the test
  // below uses to imitate a failed read.
  int GetCurrentOption(const std::string& feature, std::string& option) const {
    auto it = current.find(feature);
    if (it == current.end()) return -1;
    option = it->second;
    return 0;
  }
};

// A match needs three things to agree: the option stored in that level's map, the option asked
// for, and the option the data manager reports. Each false case breaks one of these or passes a
// null pointer.
TEST_F(PreConfig, CurrentOptionAgainstTheLevels) {
  WriteDriverSection("JobType.enforced=secure_print\r\nDuplex.default=duplex_long\r\n");
  CPreConfigInfo info(printer_);
  FakeDataMgr dm{{{"JobType", "SecurePrint"}, {"Duplex", "DuplexLongEdge"}}};
  EXPECT_TRUE(IsCurrentOptionPreConfigEnforced(&info, "JobType", "SecurePrint", &dm));
  EXPECT_FALSE(IsCurrentOptionPreConfigDefault(&info, "JobType", "SecurePrint", &dm));
  EXPECT_FALSE(IsCurrentOptionPreConfigEnforced(&info, "JobType", "NormalPrint", &dm));
  EXPECT_TRUE(IsCurrentOptionPreConfigDefault(&info, "Duplex", "DuplexLongEdge", &dm));
  EXPECT_FALSE(IsCurrentOptionPreConfigEnforced(&info, "Duplex", "DuplexLongEdge", &dm));
  // The current option must be the asked one too.
  dm.current["JobType"] = "NormalPrint";
  EXPECT_FALSE(IsCurrentOptionPreConfigEnforced(&info, "JobType", "SecurePrint", &dm));
  // A failed read is no match.
  dm.current.erase("Duplex");
  EXPECT_FALSE(IsCurrentOptionPreConfigDefault(&info, "Duplex", "DuplexLongEdge", &dm));
  EXPECT_FALSE(IsCurrentOptionPreConfigDefault<FakeDataMgr>(nullptr, "Duplex", "DuplexLongEdge", &dm));
  // A bare nullptr gives the compiler nothing to deduce the data manager type from, so it is
  // spelled out.
  EXPECT_FALSE(IsCurrentOptionPreConfigDefault<FakeDataMgr>(&info, "Duplex", "DuplexLongEdge", nullptr));
}

// ---------------------------------------------------------------------------
// Description text
// ---------------------------------------------------------------------------

TEST_F(PreConfig, EnforcedOptionText) {
  WriteDriverSection("ColorMode.enforced=gray\r\n");
  EXPECT_EQ(CPreConfigInfo(printer_).BuildDescriptionText(),
            "*Feature: OutputColor\n"
            "{\n"
            "*DefaultOption: Gray\n"
            "}\n"
            "*ForcedConstraintsArray: PreConfig_OutputColor_enforced_Gray\n"
            "{\n"
            "*Constraint: LIST(OutputColor.!Gray, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(Printing:START, SILENTCHANGE, OutputColor.Gray)\n"
            "}\n"
            "*ConstraintsArray: PreConfig_OutputColor_dimout_Gray\n"
            "{\n"
            "*Constraint: LIST(OutputColor.!Gray, DIMOUT, NONE)\n"
            "}\n");
}

// The cfg lists enforced first and display last, so the expected order can only come from the
// passes over the maps. A default entry writes just its feature block, a display entry one forced
// constraint, and an enforced entry all three blocks.
TEST_F(PreConfig, PassesInOrderDisplayDefaultEnforced) {
  WriteDriverSection(
      "Duplex.enforced=0\r\nOption_MemorySelect.default=256\r\nJobType.display=hide\r\n"
      "ColorMode.display=show\r\n");
  EXPECT_EQ(CPreConfigInfo(printer_).BuildDescriptionText(),
            "*ForcedConstraintsArray: PreConfig_JobType_display_HIDE\n{\n*Constraint: LIST(JobType, HIDE, NONE)\n}\n"
            "*ForcedConstraintsArray: PreConfig_OutputColor_display_SHOW\n{\n"
            "*Constraint: LIST(OutputColor, SHOW, NONE)\n}\n"
            "*Feature: InstalledMemory\n{\n*DefaultOption: 256MB\n}\n"
            "*Feature: Duplex\n{\n*DefaultOption: None\n}\n"
            "*ForcedConstraintsArray: PreConfig_Duplex_enforced_None\n{\n"
            "*Constraint: LIST(Duplex.!None, SILENTCHANGE, Duplex.None)\n"
            "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, Duplex.None)\n"
            "*Constraint: LIST(Printing:START, SILENTCHANGE, Duplex.None)\n}\n"
            "*ConstraintsArray: PreConfig_Duplex_dimout_None\n{\n*Constraint: LIST(Duplex.!None, DIMOUT, NONE)\n}\n");
}

// Staple is not a known name, so the maps stay empty. Then no file may be left in the temporary
// folder, and the output path must keep its old value.
TEST_F(PreConfig, EmptyMapsWriteNoFile) {
  WriteDriverSection("Staple.enforced=on\r\n");
  const std::u16string temp = TempFolder();
  const auto before = FilesIn(temp);
  CPreConfigInfo info(printer_);
  std::u16string path = u"untouched";
  EXPECT_FALSE(info.WriteDescriptionTempFile(path));
  EXPECT_EQ(path, u"untouched");
  EXPECT_EQ(FilesIn(temp), before);
}

TEST_F(PreConfig, TempFileHoldsTheTextAndParses) {
  WriteDriverSection("SECURE_PRINT=on\r\nOption_MemorySelect.default=1024\r\n");
  CPreConfigInfo info(printer_);
  std::u16string path;
  ASSERT_TRUE(info.WriteDescriptionTempFile(path));
  const std::u16string temp = TempFolder();
  // Fatal on purpose: if the path were shorter than the folder, the substr in the next check would
  // throw.
  ASSERT_EQ(path.substr(0, temp.size()), temp);
  EXPECT_EQ(path.substr(temp.size(), 3), u"DXD");
  EXPECT_EQ(ReadWindowsFile(path), info.BuildDescriptionText());

  // The description parser reads it as one more description file.
  CDxdTree tree(path);
  std::map<std::string, std::string> defaults;
  std::string feature;
  int constraints = 0;
  // The name is remembered at depth 0 and used for the children at depth 1, which relies on a
  // feature being visited before its children.
  tree.Visit(tree.GetRoot(), 0, [&](const CParseNode& node, int depth) {
    if (depth == 0 && node.GetKey() == "*Feature:") feature = node.GetValue();
    if (depth == 1 && node.GetKey() == "*DefaultOption:") defaults[feature] = node.GetValue();
    if (depth == 1 && node.GetKey() == "*Constraint:") ++constraints;
  });
  // HardDisk and JobType come from the SECURE_PRINT macro, InstalledMemory from the default line.
  EXPECT_EQ(defaults, (std::map<std::string, std::string>{
                          {"HardDisk", "True"}, {"InstalledMemory", "1024MB"}, {"JobType", "SecurePrint"}}));
  // A display entry has one constraint and an enforced entry has four, three forced and one for
  // dimming, which makes 10. The memory default adds none.
  EXPECT_EQ(constraints, 2 + 2 * 4);  // two display entries, two enforced ones
  // WriteDescriptionTempFile leaves the file in place, so its caller has to delete it.
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST_F(PreConfig, NoTempFolderNoFile) {
  WriteDriverSection("JobType.enforced=1\r\n");
  // Built before the profile changes, so the cfg is read under the normal profile and the long
  // user name affects just the temporary file step.
  CPreConfigInfo info(printer_);
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = std::u16string(250, u'u');  // the temporary folder's path gets too long
  plat::SetSystemProfile(profile);
  std::u16string path;
  EXPECT_FALSE(info.WriteDescriptionTempFile(path));
  EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace Qvpf
