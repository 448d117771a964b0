// Paper type and colour commands; paper feed, separator sheet and image
// commands.
#include "command_cases.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::Ints;
using test::RunCommand;
using test::Settings;
using test::Then;

// Being in an unnamed namespace, this constant is private to the file and cannot clash with the
// constant of the same name in other tests. It starts the attribute lines; MEDIACOLOR,
// PAPERDIRECTION, SLIPSHEET and ECONOMODE set variables of their own, so their rows spell out the
// full text.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// APSP reads PaperType and MSIP reads BypassPaperType, and the names they accept are not the same.
// EnvelopeBackside yields nothing for APSP but ENVELOPEREV for MSIP, while BondA yields nothing
// for MSIP. A change to a shared name table must keep such differences. The two also part ways on
// mailbox jobs: APSP writes OFF whatever the paper type, even when it cannot be read, whereas MSIP
// still writes the code of its paper.
TEST(PaperTypeCommands, Table) {
  // A known option that means no special paper and an unknown option have different results:
  // "None" writes APSP=OFF, but "plain" in lower case matches no row and writes nothing, because
  // names are compared with their case. Likewise the colour "Auto" is a known name and becomes
  // UNKNOWN, while "Black" is not in the table and drops the line. A null setup stands for a model
  // with no settings at all.
  std::vector<CommandCase> cases = {
      {"APSP Plain", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "Plain"}}),
       kAttr + "APSP=NORMAL\"\n"},
      {"APSP None", &RunCommand<CPJLCommand_APSP>, kPdlPlw, Settings({{"PaperType", "None"}}), kAttr + "APSP=OFF\"\n"},
      {"APSP shared code", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "Coated1Backside"}}),
       kAttr + "APSP=COATEDPAPERREV\"\n"},
      {"APSP last row", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "Other"}}),
       kAttr + "APSP=OTHER\"\n"},
      {"APSP only", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "Coated3BBackside"}}),
       kAttr + "APSP=COATEDPAPER3BREV\"\n"},
      {"APSP bypass-only row", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "EnvelopeBackside"}}),
       ""},
      {"APSP case differs", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "plain"}}), ""},
      {"APSP unread", &RunCommand<CPJLCommand_APSP>, kPdlPcl, nullptr, ""},
      {"APSP mailbox", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "Plain"}}, "SaveToMailBox"),
       kAttr + "APSP=OFF\"\n"},
      {"APSP mailbox unread", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({}, "SaveToMailBox"),
       kAttr + "APSP=OFF\"\n"},
      {"APSP PostScript", &RunCommand<CPJLCommand_APSP>, kPdlPostScript, Settings({{"PaperType", "Plain"}}), ""},
      {"APSP fax", &RunCommand<CPJLCommand_APSP>, kPdlPcl, Settings({{"PaperType", "Plain"}}, "Fax"), ""},
      {"MSIP", &RunCommand<CPJLCommand_MSIP>, kPdlPcl, Settings({{"BypassPaperType", "Thick2S1"}}),
       kAttr + "MSIP=SUPERTHICKS1\"\n"},
      {"MSIP bypass-only row", &RunCommand<CPJLCommand_MSIP>, kPdlPcl,
       Settings({{"BypassPaperType", "EnvelopeBackside"}}), kAttr + "MSIP=ENVELOPEREV\"\n"},
      {"MSIP APSP-only row", &RunCommand<CPJLCommand_MSIP>, kPdlPcl, Settings({{"BypassPaperType", "BondA"}}), ""},
      {"MSIP mailbox", &RunCommand<CPJLCommand_MSIP>, kPdlPcl,
       Settings({{"BypassPaperType", "Label2"}}, "SaveToMailBox"), kAttr + "MSIP=LABELPAPER2\"\n"},
      {"MSIP form", &RunCommand<CPJLCommand_MSIP>, kPdlPcl, Settings({{"BypassPaperType", "Plain"}}, "Form"), ""},
      {"MEDIACOLOR Auto", &RunCommand<CPJLCommand_MEDIACOLOR>, kPdlPcl, Settings({{"PaperColor", "Auto"}}),
       "@PJL SET MEDIACOLOR=UNKNOWN\n"},
      {"MEDIACOLOR Goldenrod", &RunCommand<CPJLCommand_MEDIACOLOR>, kPdlPlw, Settings({{"PaperColor", "Goldenrod"}}),
       "@PJL SET MEDIACOLOR=GOLDENROD\n"},
      {"MEDIACOLOR unknown", &RunCommand<CPJLCommand_MEDIACOLOR>, kPdlPcl, Settings({{"PaperColor", "Black"}}), ""},
      {"MEDIACOLOR fax", &RunCommand<CPJLCommand_MEDIACOLOR>, kPdlPcl, Settings({{"PaperColor", "White"}}, "Fax"), ""},
      {"MEDIACOLOR PostScript", &RunCommand<CPJLCommand_MEDIACOLOR>, kPdlPostScript,
       Settings({{"PaperColor", "White"}}), ""},
  };
  test::RunCases(cases);
}

// The dialect is passed to Build directly here, because the expected text depends on it: the same
// white paper gives no line in the short dialect and a full line in the set dialect.
TEST(PaperTypeCommands, MediaColorNeverInTheShortDialect) {
  test::FakeModel model;
  model.Set("PaperColor", "White");
  CJobOwnerInfo info;
  // One command object serves both calls, so the test also requires that a first Build without
  // output leaves nothing behind that would alter the second.
  CPJLCommand_MEDIACOLOR command(&model, &info);
  EXPECT_EQ(command.Build(kDialectShort, kPdlPcl), "");
  EXPECT_EQ(command.Build(kDialectSet, kPdlPcl), "@PJL SET MEDIACOLOR=WHITE\n");
}

// Prepares a colour balance job with the adjustment switched on, so a row has to name just the
// densities it cares about. The expected value is the density plus 3: -3 becomes 0, 1 becomes 4
// and 3 becomes 6, and a density that is not set comes out as the neutral 3. A value outside -3 to
// 3 ends the output at that point, but the lines already written stay: Cyan 2 followed by 4 leaves
// the single line AJCH=5.
test::Setup Balance(std::vector<std::pair<std::string, int>> densities, const char* type = "NormalPrint",
                    const char* color = "Color") {
  // The text settings and the integer settings are separate setups, and Then joins them into the
  // one setup a table row can hold.
  return Then(Settings({{"AdjustColorBalance", "On"}, {"ColorSwitch", color}}, type), Ints(std::move(densities)));
}

// Pairs the values with the end of the code list, not its start. Three values begin at index 12 -
// 3 = 9 and so get AJKH, AJKM and AJKL, which is what a mono job writes; twelve values begin at
// index 0. More than twelve would make the unsigned subtraction wrap and index outside the array.
std::string AllRows(const std::vector<std::string>& values) {
  // The order must match the order in which the command writes its lines, since the expected text
  // is compared as a whole. The AJK group has to stay last for the three-value form to work.
  static const char* kCodes[] = {"AJCH", "AJCM", "AJCL", "AJMH", "AJMM", "AJML",
                                 "AJYH", "AJYM", "AJYL", "AJKH", "AJKM", "AJKL"};
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i)
    text += kAttr + kCodes[12 - values.size() + i] + "=" + values[i] + "\"\n";
  return text;
}

// Several rows show which setting takes precedence. Three copies turn the slip sheet off although
// a separator and a tray are set, and no feeder line follows. PLW jobs go by OHPInsertEnabled and
// OHPInsertPrint, PCL jobs by SeparatorOptions. A tray without a feeder name, such as Tray5, drops
// the feeder line but keeps the SLIPSHEET line. For IEXT a readable Margins setting decides alone:
// "Wide" yields nothing even with NoShift set, which by itself would give STANDARD.
TEST(FeedCommands, Table) {
  // The paper direction depends on orientation and feed direction together: Landscape gives SEF
  // with RL but LEF with TB, and Portrait gives SEF with TB but LEF when no direction is set.
  // Commands also differ on unexpected options: SBKP treats anything it does not know as OFF,
  // while ECONOMODE writes nothing. In the mono and fax balance rows a Cyan density of 9 does no
  // harm, as the colour densities are not used there; otherwise it would cut the output short.
  std::vector<CommandCase> cases = {
      {"TRCH Auto", &RunCommand<CPJLCommand_TRCH>, kPdlPcl, Settings({{"InputBin", "Auto"}}), kAttr + "TRCH=ON\"\n"},
      {"TRCH Tray2", &RunCommand<CPJLCommand_TRCH>, kPdlPcl, Settings({{"InputBin", "Tray2"}}), kAttr + "TRCH=OFF\"\n"},
      {"TRCH unread", &RunCommand<CPJLCommand_TRCH>, kPdlPcl, nullptr, ""},
      {"TRCH PostScript", &RunCommand<CPJLCommand_TRCH>, kPdlPostScript, Settings({{"InputBin", "Auto"}}), ""},
      {"PAPERDIRECTION fallback feed", &RunCommand<CPJLCommand_PAPERDIRECTION>, kPdlPcl,
       Settings({{"BypassFeedOrientation", "Portrait"}}), "@PJL SET PAPERDIRECTION=LEF\n"},
      {"PAPERDIRECTION RL landscape", &RunCommand<CPJLCommand_PAPERDIRECTION>, kPdlPcl,
       Settings({{"BypassFeedOrientation", "Landscape"}, {"pfsst_FeedDirection", "RL"}}),
       "@PJL SET PAPERDIRECTION=SEF\n"},
      {"PAPERDIRECTION TB portrait", &RunCommand<CPJLCommand_PAPERDIRECTION>, kPdlPcl,
       Settings({{"BypassFeedOrientation", "Portrait"}, {"pfsst_FeedDirection", "TB"}}),
       "@PJL SET PAPERDIRECTION=SEF\n"},
      {"PAPERDIRECTION TB landscape", &RunCommand<CPJLCommand_PAPERDIRECTION>, kPdlPlw,
       Settings({{"BypassFeedOrientation", "Landscape"}, {"pfsst_FeedDirection", "TB"}}),
       "@PJL SET PAPERDIRECTION=LEF\n"},
      {"PAPERDIRECTION other orientation", &RunCommand<CPJLCommand_PAPERDIRECTION>, kPdlPcl,
       Settings({{"BypassFeedOrientation", "Auto"}}), ""},
      {"PAPERDIRECTION form", &RunCommand<CPJLCommand_PAPERDIRECTION>, kPdlPcl,
       Settings({{"BypassFeedOrientation", "Portrait"}}, "Form"), ""},
      {"SLIPSHEET copies", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPcl,
       Then(Settings({{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Tray1"}}), Ints({{"Copies", 3}})),
       "@PJL SET SLIPSHEET=OFF\n"},
      {"SLIPSHEET PLW printed", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPlw,
       Then(Settings({{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Printed"}, {"OHPPaperTray", "Tray3HC"}}),
            Ints({{"Copies", 1}})),
       "@PJL SET SLIPSHEET=COPY\n@PJL SET SLIPSHEETFEEDER=TRAY3\n"},
      {"SLIPSHEET PLW off", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPlw,
       Settings({{"OHPInsertEnabled", "Off"}, {"OHPPaperTray", "Tray1"}}), "@PJL SET SLIPSHEET=OFF\n"},
      {"SLIPSHEET PLW print unread", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPlw,
       Settings({{"OHPInsertEnabled", "On"}}), ""},
      {"SLIPSHEET PLW reads no separator option", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPlw,
       Settings({{"SeparatorOptions", "Blank"}}), ""},
      {"SLIPSHEET tray outside the table", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPlw,
       Settings({{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}, {"OHPPaperTray", "Tray5"}}),
       "@PJL SET SLIPSHEET=BLANK\n"},
      {"SLIPSHEET PCL blank bypass", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPcl,
       Settings({{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Bypass"}}),
       "@PJL SET SLIPSHEET=BLANK\n@PJL SET SLIPSHEETFEEDER=SMH\n"},
      {"SLIPSHEET PCL none", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPcl,
       Settings({{"SeparatorOptions", "None"}, {"OHPPaperTray", "Bypass"}}), "@PJL SET SLIPSHEET=OFF\n"},
      {"SLIPSHEET PCL other", &RunCommand<CPJLCommand_SLIPSHEET>, kPdlPcl, Settings({{"SeparatorOptions", "Tab"}}), ""},
      {"SBKP fax", &RunCommand<CPJLCommand_SBKP>, kPdlPcl, Settings({{"SkipBlankPages", "On"}}, "Fax"),
       kAttr + "SBKP=ON\"\n"},
      {"SBKP other", &RunCommand<CPJLCommand_SBKP>, kPdlPcl, Settings({{"SkipBlankPages", "Auto"}}),
       kAttr + "SBKP=OFF\"\n"},
      {"SBKP form", &RunCommand<CPJLCommand_SBKP>, kPdlPcl, Settings({{"SkipBlankPages", "On"}}, "Form"), ""},
      {"IEXT margins none", &RunCommand<CPJLCommand_IEXT>, kPdlPcl, Settings({{"Margins", "None"}}),
       kAttr + "IEXT=EXTEND\"\n"},
      {"IEXT margins other, shift ignored", &RunCommand<CPJLCommand_IEXT>, kPdlPcl,
       Settings({{"Margins", "Wide"}, {"TabMarginShift", "NoShift"}}), ""},
      {"IEXT shift", &RunCommand<CPJLCommand_IEXT>, kPdlPcl, Settings({{"TabMarginShift", "Shift5"}}),
       kAttr + "IEXT=EXTEND\"\n"},
      {"IEXT no shift", &RunCommand<CPJLCommand_IEXT>, kPdlPcl, Settings({{"TabMarginShift", "NoShift"}}),
       kAttr + "IEXT=STANDARD\"\n"},
      {"ECONOMODE", &RunCommand<CPJLCommand_ECONOMODE>, kPdlPcl, Settings({{"TonerSave", "Lighter"}}),
       "@PJL SET ECONOMODE=MODE2\n"},
      {"ECONOMODE other", &RunCommand<CPJLCommand_ECONOMODE>, kPdlPcl, Settings({{"TonerSave", "Auto"}}), ""},
      {"ECONOMODE fax", &RunCommand<CPJLCommand_ECONOMODE>, kPdlPcl, Settings({{"TonerSave", "On"}}, "Fax"), ""},
      {"AJCH mono", &RunCommand<CPJLCommand_AJCH>, kPdlPcl,
       Balance({{"HighDensity_Black", -3}, {"MiddleDensity_Black", 1}, {"HighDensity_Cyan", 9}}, "NormalPrint", "Mono"),
       AllRows({"0", "4", "3"})},
      {"AJCH stops outside -3..3", &RunCommand<CPJLCommand_AJCH>, kPdlPcl,
       Balance({{"HighDensity_Cyan", 2}, {"MiddleDensity_Cyan", 4}}), kAttr + "AJCH=5\"\n"},
      {"AJCH all rows", &RunCommand<CPJLCommand_AJCH>, kPdlPlw, Balance({{"LowDensity_Yellow", -1}}),
       AllRows({"3", "3", "3", "3", "3", "3", "3", "3", "2", "3", "3", "3"})},
      {"AJCH fax keeps colours neutral", &RunCommand<CPJLCommand_AJCH>, kPdlPcl,
       Balance({{"HighDensity_Cyan", 9}, {"LowDensity_Black", 3}}, "Fax"),
       AllRows({"3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "3", "6"})},
      {"AJCH balance off", &RunCommand<CPJLCommand_AJCH>, kPdlPcl,
       Then(Settings({{"AdjustColorBalance", "Off"}}), Ints({{"HighDensity_Cyan", 1}})), ""},
  };
  test::RunCases(cases);
}

}  // namespace
}  // namespace Qvpf
