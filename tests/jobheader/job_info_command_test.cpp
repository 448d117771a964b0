// The job-information comment block.
#include "command_cases.h"

namespace Qvpf {
namespace {

using test::FakeModel;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Runs the command once over a fresh model and a fresh block, so the settings passed in are the
// only ones a test depends on. The default page language is PostScript because the command answers
// with an empty text for PCL and PLW.
std::string Block(const Settings& settings, int pdl = kPdlPostScript, int dialect = kDialectJobAttr) {
  FakeModel model;
  for (const auto& [feature, option] : settings) model.Set(feature, option);
  CJobOwnerInfo info;
  return CPJLCommand_QvJobInfo(&model, &info).Build(dialect, pdl);
}

// The block's lines between BEGIN and END, each without its line end.
std::string Items(const std::vector<std::string>& items) {
  // The frame is spelled out here once: version, BEGIN, the items in the given order, END. An
  // empty list therefore gives three lines, which is what a job without any settings must produce.
  // The CR LF endings fit the PostScript default of Block.
  std::string text = "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n@PJL COMMENT QVJOBINFO BEGIN\r\n";
  for (const auto& item : items) text += "@PJL COMMENT QVJOBINFO " + item + "\r\n";
  return text + "@PJL COMMENT QVJOBINFO END\r\n";
}

// One extension item: the block with the extension on and nothing else read
// but `settings` (MIXEDSIZETYPE is always there).
std::string Extension(Settings settings) {
  // The parameter is a copy, so adding the switch here leaves the caller's table entry as it was.
  settings.push_back({"pfsst_PJLJobInfoCommentExtention", "On"});
  return Block(settings);
}

// An ordinary print job that touches each basic item once. Tests that need a single item use their
// own short lists instead, since a setting that is absent leaves its line out.
const Settings kBasic = {{"OutputPSLevel", "3"},      {"JobType", "NormalPrint"}, {"Copies", "3"},
                         {"Collate", "Off"},          {"DeviceCollate", "True"},  {"Duplex", "DuplexShortEdge"},
                         {"OutputColor", "Auto"},     {"MultipleUp", "8Up"},      {"PageLayout", "Nup"},
                         {"StapleInMenu", "Staple1"}, {"PunchHoleInMenu", "None"}};

TEST(JobInfoCommand, BasicItems) {
  // The whole text is compared, so the order of the list is part of the check. Three uncollated
  // copies on a device that can collate count as page copies: JOBCOPIES=1, PAGECOPIES=3. 8Up is
  // reported as NUP=1, unlike 2Up, 4Up and 16Up, which keep their numbers in the other tables.
  EXPECT_EQ(Block(kBasic), Items({"PDLTYPE=PDL[POSTSCRIPT]:VERSION[3]", "JOBTYPE=PRINT", "JOBCOPIES=1", "PAGECOPIES=3",
                                  "DUPLEXTYPE=TUMBLE", "COLORMODE=COLOR", "NUP=1", "BOOKLETTYPE=TYPE[NOBOOKLET]",
                                  "STAPLE=ON", "PUNCH=OFF"}));
  // The same lines in every dialect; none in PCL and PLW jobs.
  EXPECT_EQ(Block(kBasic, kPdlPostScript, kDialectShort), Block(kBasic));
  EXPECT_EQ(Block(kBasic, kPdlPcl), "");
  EXPECT_EQ(Block(kBasic, kPdlPlw), "");
  // With nothing set, the command still writes its frame; no item invents a default value.
  EXPECT_EQ(Block({}), Items({}));
}

// Each case sets just the features its lines are derived from, so the expected list also proves
// that the remaining items stay silent.
TEST(JobInfoCommand, ItemsBySetting) {
  struct Case {
    Settings settings;
    std::vector<std::string> items;
  };
  // The first three cases differ only in DeviceCollate. True sends the 3 copies as job copies,
  // False reports 1 and 1, and an absent value drops both lines. BookletLayout On outranks Duplex
  // None and gives TUMBLE. For the booklet threshold, Max_Sheets_20 yields 20, while Max20 is not
  // understood and leaves the threshold off but keeps the type.
  const Case cases[] = {
      {{{"Copies", "3"}, {"Collate", "On"}, {"DeviceCollate", "True"}}, {"JOBCOPIES=3", "PAGECOPIES=1"}},
      {{{"Copies", "3"}, {"Collate", "On"}, {"DeviceCollate", "False"}}, {"JOBCOPIES=1", "PAGECOPIES=1"}},
      {{{"Copies", "3"}, {"Collate", "On"}}, {}},
      {{{"BookletLayout", "On"}, {"Duplex", "None"}}, {"DUPLEXTYPE=TUMBLE"}},
      {{{"BookletLayout", "Off"}, {"Duplex", "None"}}, {"DUPLEXTYPE=SIMPLEX"}},
      {{{"Duplex", "DuplexLongEdge"}}, {"DUPLEXTYPE=DUPLEX"}},
      {{{"OutputColor", "DualColorYellow"}}, {"COLORMODE=BICOLOR"}},
      {{{"OutputColor", "Sepia"}}, {"COLORMODE=UNICOLOR"}},
      {{{"OutputColor", "Gray"}, {"MultipleUp", "16Up"}}, {"COLORMODE=GRAYSCALE", "NUP=16"}},
      {{{"PageLayout", "Booklet"}}, {}},
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max20"}},
       {"BOOKLETTYPE=TYPE[AUTODIVIDE]"}},
      {{{"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max_Sheets_20"}},
       {"BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[20]"}},
      {{{"PageLayout", "Booklet"}, {"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "7"}},
       {"BOOKLETTYPE=TYPE[MANUALDIVIDE]:THRESHOLD[7]"}},
      {{{"PageLayout", "Booklet"}, {"Divide", "NoSubsets"}}, {"BOOKLETTYPE=TYPE[NONEDIVIDE]"}},
      // Fax and form jobs skip copies, duplex, booklet, staple and punch.
      {{{"JobType", "Fax"},
        {"Copies", "3"},
        {"Collate", "Off"},
        {"DeviceCollate", "True"},
        {"Duplex", "None"},
        {"OutputColor", "Gray"},
        {"MultipleUp", "2Up"},
        {"PageLayout", "Nup"},
        {"StapleInMenu", "Off"}},
       {"JOBTYPE=DIRECTFAX", "COLORMODE=GRAYSCALE", "NUP=2"}},
      {{{"JobType", "Form"}, {"PunchHoleInMenu", "2Hole"}}, {"JOBTYPE=FORMREGISTRATION"}},
      // A keyword that would add a line leaves its item out.
      {{{"OutputPSLevel", "3\r\n@PJL ENTER LANGUAGE=PCL"}, {"StapleInMenu", "Off"}}, {"STAPLE=OFF"}},
  };
  for (const auto& c : cases) {
    // These cases carry no label, so a failure prints the number of expected items as a hint to
    // which one it was.
    EXPECT_EQ(Block(c.settings), Items(c.items)) << c.items.size();
  }
}

TEST(JobInfoCommand, ExtensionItems) {
  struct Case {
    const char* name;
    Settings settings;
    std::vector<std::string> items;  // MIXEDSIZETYPE=NONE follows unless given
  };
  // ImageOrder "X" is a value that yields no NUPEX line, which leaves the orientation as the point
  // of those cases. 2Up turns Landscape into PORTRAIT, 4Up does not, and a booklet of single
  // portrait pages becomes LANDSCAPE. The booklet with 2Up ends at PORTRAIT again, as two turns
  // would. ImageRotation adds ROTATED if it is All, but not if it names the other orientation.
  const Case cases[] = {
      {"2Up unread order", {{"MultipleUp", "2Up"}}, {"NUP=2", "NUPEX=RIGHTTODOWN"}},
      {"2Up converse", {{"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}, {"NUP=2", "NUPEX=LEFTTOUP"}},
      {"2Up vertical", {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}, {"NUP=2"}},
      {"32Up", {{"MultipleUp", "32Up"}, {"ImageOrder", "Converse_Vert"}}, {"NUP=1", "NUPEX=DOWNTHENLEFT"}},
      {"poster", {{"MultipleUp", "4Up"}, {"PageLayout", "Poster"}}, {"NUP=4", "BOOKLETTYPE=TYPE[NOBOOKLET]"}},
      {"staple position",
       {{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}, {"FoldingType", "Off"}},
       {"STAPLE=ON", "STAPLEEX=TOPDUAL", "SADDLESTAPLE=OFF"}},
      {"staple off",
       {{"StapleInMenu", "Off"}, {"FoldingType", "BiFoldAndStapleMultiple"}},
       {"STAPLE=OFF", "SADDLESTAPLE=ON"}},
      {"punch",
       {{"PunchHoleInMenu", "4Hole"}, {"2Staple", "P_B_L_L"}},
       {"PUNCH=ON", "PUNCHEX=HOLES[FOUR]:LOCATION[BOTTOM]"}},
      {"punch without edge", {{"PunchHoleInMenu", "4Hole"}}, {"PUNCH=ON"}},
      {"portrait page", {{"MultipleUp", "None"}, {"Orientation", "Portrait"}}, {"NUP=1", "ORIENTATION=PORTRAIT"}},
      {"rotated page",
       {{"MultipleUp", "None"}, {"Orientation", "Landscape"}, {"ImageRotation", "All"}},
       {"NUP=1", "ORIENTATION=ROTATEDLANDSCAPE"}},
      {"rotation of the other orientation",
       {{"MultipleUp", "None"}, {"Orientation", "Landscape"}, {"ImageRotation", "Portrait"}},
       {"NUP=1", "ORIENTATION=LANDSCAPE"}},
      {"2Up turns the sheet",
       {{"MultipleUp", "2Up"}, {"Orientation", "Landscape"}, {"ImageOrder", "X"}},
       {"NUP=2", "ORIENTATION=PORTRAIT"}},
      {"4Up keeps it",
       {{"MultipleUp", "4Up"}, {"Orientation", "Landscape"}, {"ImageOrder", "X"}},
       {"NUP=4", "ORIENTATION=LANDSCAPE"}},
      {"booklet of portrait pages",
       {{"BookletLayout", "On"}, {"MultipleUp", "None"}, {"Orientation", "Portrait"}, {"BindEdge", "LeftTop"}},
       {"DUPLEXTYPE=TUMBLE", "NUP=1", "ORIENTATION=LANDSCAPE"}},
      {"rotated booklet of portrait pages",
       {{"BookletLayout", "On"},
        {"MultipleUp", "None"},
        {"Orientation", "Portrait"},
        {"BindEdge", "LeftTop"},
        {"ImageRotation", "All"}},
       {"DUPLEXTYPE=TUMBLE", "NUP=1", "ORIENTATION=ROTATEDLANDSCAPE"}},
      {"booklet 2Up right",
       {{"BookletLayout", "On"},
        {"MultipleUp", "2Up"},
        {"Orientation", "Portrait"},
        {"BindEdge", "RightBottom"},
        {"ImageOrder", "X"}},
       {"DUPLEXTYPE=TUMBLE", "NUP=2", "ORIENTATION=PORTRAIT"}},
      {"mixed sizes", {{"EnableMixSizePrint", "True"}}, {"MIXEDSIZETYPE=TYPE1"}},
      {"mixed sizes, second pattern",
       {{"EnableMixSizePrint", "True"}, {"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}},
       {"MIXEDSIZETYPE=TYPE2"}},
      {"bind margin", {{"MarginShiftPosition", "Landscape_Left"}}, {"BINDMARGIN=BOTTOM"}},
      {"bind margin of a booklet",
       {{"MarginShiftPosition", "Portrait_Left"}, {"PageLayout", "Booklet"}},
       {"BINDMARGIN=OFF"}},
      {"unknown bind margin of a poster",
       {{"MarginShiftPosition", "Diagonal"}, {"PageLayout", "Poster"}},
       {"BOOKLETTYPE=TYPE[NOBOOKLET]", "BINDMARGIN=OFF"}},
      {"unknown bind margin", {{"MarginShiftPosition", "Diagonal"}}, {}},
  };
  for (const auto& c : cases) {
    // The table is const, so the line that is implied gets added to a copy.
    std::vector<std::string> items = c.items;
    bool mixed = false;
    // Calling rfind with position 0 can match only at the start of the item, so this is a prefix
    // test that accepts NONE, TYPE1 and TYPE2 alike.
    for (const auto& item : items) mixed = mixed || item.rfind("MIXEDSIZETYPE", 0) == 0;
    // MIXEDSIZETYPE stands before BINDMARGIN.
    if (!mixed) {
      auto at = items.end();
      // The emptiness test must come first, because back() on an empty vector is undefined; the
      // "unknown bind margin" case has no items. For {BINDMARGIN=OFF} the position moves one back,
      // giving MIXEDSIZETYPE=NONE, BINDMARGIN=OFF.
      if (!items.empty() && items.back().rfind("BINDMARGIN", 0) == 0) at = items.end() - 1;
      items.insert(at, "MIXEDSIZETYPE=NONE");
    }
    EXPECT_EQ(Extension(c.settings), Items(items)) << c.name;
  }
}

TEST(JobInfoCommand, ExtensionItemsAlsoForFaxJobs) {
  // A fax job suppresses the basic STAPLE line even though Staple2 is set, yet the extension still
  // writes STAPLEEX. The job-type test therefore guards the basic items and not this one.
  EXPECT_EQ(Extension({{"JobType", "Fax"}, {"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}),
            Items({"JOBTYPE=DIRECTFAX", "STAPLEEX=LEFTDUAL", "MIXEDSIZETYPE=NONE"}));
}

}  // namespace
}  // namespace Qvpf
