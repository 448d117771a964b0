// Booklet, trim and fold commands.
#include <set>

#include "command_cases.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::Ints;
using test::RunCommand;
using test::Settings;
using test::Then;

// Checks the booklet, fold, feed-direction and trim commands by the exact text they build from the
// current options. The first table covers choices between options, including the FOLD command,
// which joins several options into a key and looks it up. A second test reads that key table
// directly to check its size and some entries. The trim table builds on a shared A4 setup, and its
// rows change the trim mode, the paper dimensions or the amounts.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Many rows differ from a neighbour by one option, to separate three outcomes: a line with a
// value, a line with an empty value, and no line. An option that is not set is a case of its own.
// BKLT treats an unset PageLayout as a booklet but writes OFF for "Nup", and an unset Divide
// suppresses the line.
TEST(BookletCommands, Table) {
  // BKDN accepts at most two characters, counting the minus sign: 99 and -9 pass, 100 and -10
  // produce nothing. In auto mode the number is the text after the last underscore, so
  // "Max_Sheets_20" gives 20, while a plain "20" has no underscore and gives nothing.
  std::vector<CommandCase> cases = {
      {"BKLT finishing off", &RunCommand<CPJLCommand_BKLT>, kPdlPcl,
       Settings({{"PageLayout", "Booklet"}, {"BookletFinishing", "Off"}, {"Divide", "NoSubsets"}}),
       kAttr + "BKLT=OFF\"\n"},
      {"BKLT not a booklet", &RunCommand<CPJLCommand_BKLT>, kPdlPcl, Settings({{"PageLayout", "Nup"}}),
       kAttr + "BKLT=OFF\"\n"},
      {"BKLT layout unread", &RunCommand<CPJLCommand_BKLT>, kPdlPlw, Settings({{"Divide", "CustomSubsets"}}),
       kAttr + "BKLT=MANUALDIVIDE\"\n"},
      {"BKLT divide unread", &RunCommand<CPJLCommand_BKLT>, kPdlPcl, Settings({{"PageLayout", "Booklet"}}), ""},
      {"BKLT PostScript", &RunCommand<CPJLCommand_BKLT>, kPdlPostScript, Settings({{"PageLayout", "Nup"}}), ""},
      {"BKDN finishing off", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Then(Settings({{"BookletFinishing", "Off"}, {"Divide", "CustomSubsets"}}), Ints({{"SheetsPerSubsets", 5}})), ""},
      {"BKDN custom", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Then(Settings({{"Divide", "CustomSubsets"}}), Ints({{"SheetsPerSubsets", 5}})), kAttr + "BKDN=5\"\n"},
      {"BKDN two characters", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Then(Settings({{"Divide", "CustomSubsets"}}), Ints({{"SheetsPerSubsets", 99}})), kAttr + "BKDN=99\"\n"},
      {"BKDN -9", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Then(Settings({{"Divide", "CustomSubsets"}}), Ints({{"SheetsPerSubsets", -9}})), kAttr + "BKDN=-9\"\n"},
      {"BKDN 100 is too long", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Then(Settings({{"Divide", "CustomSubsets"}}), Ints({{"SheetsPerSubsets", 100}})), ""},
      {"BKDN -10 is too long", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Then(Settings({{"Divide", "CustomSubsets"}}), Ints({{"SheetsPerSubsets", -10}})), ""},
      {"BKDN auto", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Settings({{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max_Sheets_20"}}), kAttr + "BKDN=20\"\n"},
      {"BKDN auto without underscore", &RunCommand<CPJLCommand_BKDN>, kPdlPcl,
       Settings({{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "20"}}), ""},
      {"BKSG", &RunCommand<CPJLCommand_BKSG>, kPdlPcl, Settings({{"BindEdge", "RightBottom"}}),
       kAttr + "BKSG=RIGHT\"\n"},
      {"BKSG not a booklet", &RunCommand<CPJLCommand_BKSG>, kPdlPcl,
       Settings({{"PageLayout", "Poster"}, {"BindEdge", "LeftTop"}}), ""},
      {"BKSG fax", &RunCommand<CPJLCommand_BKSG>, kPdlPcl, Settings({{"BindEdge", "LeftTop"}}, "Fax"), ""},
      {"SQFD off", &RunCommand<CPJLCommand_SQFD>, kPdlPostScript, Settings({{"SquareFold", "Off"}}),
       kAttr + "SQFD=OFF\"\r\n"},
      {"SQFD strength", &RunCommand<CPJLCommand_SQFD>, kPdlPcl,
       Settings({{"SquareFold", "On"}, {"Strength", "Weaker"}}), kAttr + "SQFD=LEVEL1\"\n"},
      {"SQFD strength unread", &RunCommand<CPJLCommand_SQFD>, kPdlPcl, Settings({{"SquareFold", "On"}}), ""},
      {"SQFD form", &RunCommand<CPJLCommand_SQFD>, kPdlPcl, Settings({{"SquareFold", "Off"}}, "Form"), ""},
      {"FOLD half sheet", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"ZFoldHalfSheet", "On"},
                 {"ZFoldHalfSheetOrientation", "LeftBind"},
                 {"FoldingType", "BiFoldSingle"},
                 {"ImagePosition", "PrintInside"}}),
       kAttr + "FOLD=ZFOLDLEFT\"\n"},
      {"FOLD half sheet right", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "RightBind"}}), kAttr + "FOLD=ZFOLDRIGHT\"\n"},
      {"FOLD plain", &RunCommand<CPJLCommand_FOLD>, kPdlPcl, Settings({{"FoldingType", "BiFoldAndStapleMultiple"}}),
       kAttr + "FOLD=BIFOLDMULTIOUTSIDE\"\n"},
      {"FOLD plain unknown", &RunCommand<CPJLCommand_FOLD>, kPdlPcl, Settings({{"FoldingType", "BiFoldSingle"}}), ""},
      {"FOLD key", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingType", "BiFoldSingle"}, {"ImagePosition", "PrintOutside"}}),
       kAttr + "FOLD=BIFOLDOUTSIDE\"\n"},
      {"FOLD firmly", &RunCommand<CPJLCommand_FOLD>, kPdlPlw,
       Settings({{"FoldingType", "BiFoldMutiple"}, {"ImagePosition", "PrintInside"}, {"FoldFirmly", "On"}}),
       kAttr + "FOLD=BIFOLDMULTIENHANCEINSIDE\"\n"},
      {"FOLD off", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingType", "Off"}, {"ImagePosition", "PrintOutside"}}), kAttr + "FOLD=OFF\"\n"},
      {"FOLD nothing read", &RunCommand<CPJLCommand_FOLD>, kPdlPcl, nullptr, kAttr + "FOLD=OFF\"\n"},
      {"FOLD unknown key", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingType", "Roll"}, {"ImagePosition", "PrintOutside"}}), kAttr + "FOLD=\"\n"},
      {"FOLD crease half sheet", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingBookletFinishingCrease", "Crease"},
                 {"Crease", "ZFoldHalfSheet"},
                 {"BindEdge_Crease_ZFoldHalfSheet", "RightBottom"},
                 {"CreaseOrientation", "AlongLongEdge"},
                 {"ImagePosition", "PrintInside"}}),
       kAttr + "FOLD=ZCREASERIGHT\"\n"},
      {"FOLD crease by image position", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingBookletFinishingCrease", "Crease"},
                 {"Crease", "5FoldAccordionFold"},
                 {"BindEdge_Crease_ZFoldHalfSheet", "RightBottom"},
                 {"CreaseOrientation", "AlongShortEdge"},
                 {"ImagePosition", "PrintInside"}}),
       kAttr + "FOLD=ACCORDION5CREASEINSIDE\"\n"},
      {"FOLD crease without bind edge", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingBookletFinishingCrease", "Crease"},
                 {"Crease", "BiFold"},
                 {"CreaseOrientation", "AlongShortEdge"},
                 {"ImagePosition", "PrintInside"}}),
       kAttr + "FOLD=\"\n"},
      {"FOLD no crease", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingBookletFinishingCrease", "Crease"}, {"Crease", "NoCrease"}, {"ImagePosition", "X"}}),
       kAttr + "FOLD=OFF\"\n"},
      {"FOLD other mode", &RunCommand<CPJLCommand_FOLD>, kPdlPcl,
       Settings({{"FoldingBookletFinishingCrease", "Both"}, {"FoldingType", "Roll"}, {"ImagePosition", "X"}}),
       kAttr + "FOLD=OFF\"\n"},
      {"FOLD PostScript", &RunCommand<CPJLCommand_FOLD>, kPdlPostScript, Settings({{"FoldingType", "Off"}}), ""},
      {"FEEDDIRECTION long", &RunCommand<CPJLCommand_FEEDDIRECTION>, kPdlPcl,
       Settings({{"Crease", "CFold"}, {"CreaseOrientation", "AlongLongEdge"}}), "@PJL SET FEEDDIRECTION=LEF\n"},
      {"FEEDDIRECTION short", &RunCommand<CPJLCommand_FEEDDIRECTION>, kPdlPcl,
       Settings({{"Crease", "CFold"}, {"CreaseOrientation", "AlongShortEdge"}}), "@PJL SET FEEDDIRECTION=SEF\n"},
      {"FEEDDIRECTION no crease", &RunCommand<CPJLCommand_FEEDDIRECTION>, kPdlPcl,
       Settings({{"Crease", "NoCrease"}, {"CreaseOrientation", "AlongShortEdge"}}), ""},
  };
  // FOLD tries its sources in order. ZFoldHalfSheet set to On wins even when FoldingType and
  // ImagePosition are set. Without an image position a few folding types map directly and others
  // write nothing. With one, a key is looked up, and an unknown key writes an empty value. A
  // half-sheet crease uses the bind edge in its key, while the five-fold crease uses the image
  // position although a bind edge is set. "BiFoldMutiple" must keep its spelling, because the
  // option name becomes part of the key.
  test::RunCases(cases);
}

// Reads the key table without running the command, so a missing or doubled entry shows up even
// where no table row above reaches it.
TEST(BookletCommands, FoldKeys) {
  const auto& keys = CPJLCommand_FOLD::KeyTable();
  // A set drops repeated keys, so comparing its size with the table's size reveals duplicates.
  std::set<std::string> distinct;
  for (const auto& [key, value] : keys) distinct.insert(key);
  // Adding or removing a key means changing both counts.
  EXPECT_EQ(keys.size(), 58u);
  EXPECT_EQ(distinct.size(), 58u);
  auto find = [&](const std::string& key) {
    for (const auto& [k, v] : keys) {
      if (k == key) return v;
    }
    return std::string("<none>");
  };
  // A key has three parts, each followed by a comma, the last included. For folds they are folding
  // type, image position and whether to fold firmly.
  EXPECT_EQ(find("BiFoldSingle,PrintInside,Off,"), "BIFOLDINSIDE");
  EXPECT_EQ(find("ZTriFoldSingle,PrintOutside,On,"), "LETTERZFOLDOUTSIDE");
  // Firm folding changes the value: On gives the ENHANCE form.
  EXPECT_EQ(find("BiFoldAndStapleMultiple,PrintOutside,On,"), "BIFOLDMULTIENHANCEOUTSIDE");
  // For creases the third part is the crease orientation. The half sheet carries its bind edge in
  // the second part, where other creases carry the image position.
  EXPECT_EQ(find("ZFoldHalfSheet,LeftTop,AlongShortEdge,"), "ZCREASELEFT");
  EXPECT_EQ(find("DoubleGateFold,PrintOutside,AlongLongEdge,"), "DOUBLEGATECREASEOUTSIDE");
  // Unused parts stay empty but keep their commas, so the key is "NoCrease,,," and not "NoCrease".
  EXPECT_EQ(find("NoCrease,,,"), "OFF");
  EXPECT_EQ(find("Off,,,"), "OFF");
  // The counterpart of the LeftTop check: a half-sheet crease keyed by image position must not
  // exist.
  EXPECT_EQ(find("ZFoldHalfSheet,PrintInside,AlongShortEdge,"), "<none>");
}

// A booklet of A4 ("PaperDimension" 21000 29700, in the order given).
test::Setup Trim(const char* mode, std::vector<std::string> dimension = {"21000", "29700"}) {
  // Captures by copy because the setup runs after Trim has returned. For mode only the pointer is
  // copied, so pass a string literal or other text that outlives the run.
  return [=](FakeModel& m, CJobOwnerInfo&) {
    m.Set("BookletTrim", mode);
    // The value is itself the name of a feature. That feature holds A4, and A4 in turn selects the
    // dimensions set below.
    m.Set("StandardPaperSize", "BookletPaperSize");
    m.Set("BookletPaperSize", "A4");
    m.SetOptionAttr("PaperSize", "A4", "PaperDimension", dimension);
    // Limits for the trim position. The rows use -2, which lies inside them, and 6, which lies
    // beyond.
    m.SetFeatureAttr("AdjustTrimPosition", "*MinValue:", {"-5"});
    m.SetFeatureAttr("AdjustTrimPosition", "*MaxValue:", {"5"});
  };
}

// Amounts are in millimetres, dimensions in hundredths of one. The long side, 297 mm, is halved to
// 148.5; less a width of 10 this gives TRMR=138, the fraction being dropped. The short side, 210
// mm, less a height of 5 gives TRFW=205. Swapping the two dimensions gives the same 138, so the
// long side is found by size and not by place.
TEST(TrimCommand, Table) {
  // In three-edge mode each line stands or falls alone. A position of 6 loses only TROP, an unset
  // width loses only TRMR, and a single dimension loses both sizes but keeps TROP=0. A width of
  // 148 leaves no whole millimetre, so nothing is written. "Off" is not silent: it writes TRMR=0,
  // except for a fax job.
  std::vector<CommandCase> cases = {
      {"off", &RunCommand<CPJLCommand_TRMR>, kPdlPostScript, Trim("Off"), kAttr + "TRMR=0\"\r\n"},
      {"fore edge", &RunCommand<CPJLCommand_TRMR>, kPdlPcl, Then(Trim("ForeEdgeTrim"), Ints({{"TrimWidth", 10}})),
       kAttr + "TRMR=138\"\n"},
      {"on, sides swapped", &RunCommand<CPJLCommand_TRMR>, kPdlPcl,
       Then(Trim("On", {"29700", "21000"}), Ints({{"TrimWidth", 10}})), kAttr + "TRMR=138\"\n"},
      {"fore edge, width unread", &RunCommand<CPJLCommand_TRMR>, kPdlPcl, Trim("ForeEdgeTrim"), ""},
      {"fore edge trimmed away", &RunCommand<CPJLCommand_TRMR>, kPdlPcl,
       Then(Trim("ForeEdgeTrim"), Ints({{"TrimWidth", 148}})), ""},
      {"three edges", &RunCommand<CPJLCommand_TRMR>, kPdlPcl,
       Then(Trim("ThreeEdgeTrim"), Ints({{"TrimWidth", 10}, {"TrimHeight", 5}, {"AdjustTrimPosition", -2}})),
       kAttr + "TRMR=138\"\n" + kAttr + "TRFW=205\"\n" + kAttr + "TROP=-2\"\n"},
      {"three edges, position beyond", &RunCommand<CPJLCommand_TRMR>, kPdlPcl,
       Then(Trim("ThreeEdgeTrim"), Ints({{"TrimWidth", 10}, {"TrimHeight", 5}, {"AdjustTrimPosition", 6}})),
       kAttr + "TRMR=138\"\n" + kAttr + "TRFW=205\"\n"},
      {"three edges, position unread is 0", &RunCommand<CPJLCommand_TRMR>, kPdlPcl,
       Then(Trim("ThreeEdgeTrim"), Ints({{"TrimHeight", 5}})), kAttr + "TRFW=205\"\n" + kAttr + "TROP=0\"\n"},
      {"three edges, one dimension", &RunCommand<CPJLCommand_TRMR>, kPdlPcl,
       Then(Trim("ThreeEdgeTrim", {"21000"}), Ints({{"TrimWidth", 10}, {"TrimHeight", 5}})), kAttr + "TROP=0\"\n"},
      {"three edges without a maximum", &RunCommand<CPJLCommand_TRMR>, kPdlPcl,
       Then(Trim("ThreeEdgeTrim"),
            [](FakeModel& m, CJobOwnerInfo&) {
              // Removes what Trim has stored, which works because Then runs Trim first. Without a
              // maximum TROP is withheld, though an unset position would otherwise give 0.
              m.feature_attrs_.erase({"AdjustTrimPosition", "*MaxValue:"});
              m.SetInt("TrimHeight", 5);
            }),
       kAttr + "TRFW=205\"\n"},
      {"other", &RunCommand<CPJLCommand_TRMR>, kPdlPcl, Trim("Both"), ""},
      {"fax", &RunCommand<CPJLCommand_TRMR>, kPdlPcl, Then(Trim("Off"), test::JobType("Fax")), ""},
  };
  test::RunCases(cases);
}

}  // namespace
}  // namespace Qvpf
