/*
 * Tests the special-pages checker against scripted data, mostly through the exact log of flag
 * writes. A test usually fills the macro lists, adds covers, inserts or exceptions to the shared
 * element list, runs a check and looks at the flags. The macro lists are evaluated when a checker
 * is constructed, so they have to be in place before that. Custom-size ranges are not scripted:
 * they come from a description attached to the model. Some tests call one rule directly, without
 * the reset that a full check does first, and so set up the flags themselves.
 */
#include "ui/specialpages/sp_constraint_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/model_test_util.h"
#include "ui/specialpages/sp_checker_test_util.h"

namespace Qvpf {
namespace {

using test::CheckerFixture;
using test::Cover;
using test::DefineAllMacros;
using test::Exception;
using test::Insert;

std::vector<std::string> Range(const std::string& base, const std::vector<std::string>& suffixes) {
  std::vector<std::string> names;
  for (const auto& suffix : suffixes) names.push_back(base + suffix);
  return names;
}
// The order matters: it is the order of the flag table, and some tests compare it with the order
// of the writes.
const std::vector<std::string> kHoles = {"2HOLES", "3HOLES", "4HOLES", "COIL"};

TEST(SPConstraintChecker, TheTablesHoldEveryFlagAndMacroOnce) {
  const auto& flags = CSPConstraintChecker::FlagNames();
  EXPECT_EQ(flags.size(), 252u);
  // The size of the vector alone would not reveal a name entered twice, so the names are counted
  // again as a set.
  EXPECT_EQ(std::set<std::string>(flags.begin(), flags.end()).size(), 252u);
  for (const auto& flag : flags) EXPECT_TRUE(flag.starts_with("SP_CNST_")) << flag;
  const auto& rows = CSPConstraintChecker::MacroRows();
  ASSERT_EQ(rows.size(), 55u);
  std::set<std::string> names;
  for (const auto& row : rows) names.insert(row.macro);
  EXPECT_EQ(names.size(), 55u);
  EXPECT_STREQ(rows[14].macro, "@CM_PaperType_CanSelectWhen_Staple");
  // This row is the odd one: a macro named for paper types but evaluated for the paper sizes.
  // Other tests here depend on it, because no paper type is then found in its list.
  EXPECT_STREQ(rows[14].feature, "PaperSize");
  EXPECT_STREQ(rows[54].macro, "@CM_PaperType_CanSelectWhen_PrefectFinishing");
}

TEST(SPConstraintChecker, NoElementsLeavesEveryFlagFalseAndTheResetReadsNothing) {
  CheckerFixture f;
  // Two stale flags, so that the "False" values below must come from the reset and not from an
  // untouched model.
  f.model.Set("SP_CNST_7031", "True");
  f.model.Set("SP_CNST_7645", "True");
  EXPECT_TRUE(f.Check().empty());
  for (const auto& flag : CSPConstraintChecker::FlagNames()) EXPECT_EQ(f.Flag(flag), "False") << flag;
  // The reset writes without looking at the old values, and with no elements no rule gets as far
  // as reading its flag.
  EXPECT_EQ(f.data.reads_, 0);
  // The reset writes each flag once, in table order; the inserter rule then
  // writes its flag once more.
  std::vector<std::string> expected;
  for (const auto& flag : CSPConstraintChecker::FlagNames()) expected.push_back(flag + "=False");
  expected.push_back("SP_CNST_7645=False");
  EXPECT_EQ(f.data.log_, expected);
}

TEST(SPConstraintChecker, MapEvaluatesItsRowsWithTheZFoldFallbackAndKeepsMissingMacrosEmpty) {
  CheckerFixture f;
  // The C-tri-fold list is defined and the Z-fold one is not, which is the situation that calls
  // for the fallback.
  f.data.macros_["@CM_PaperType_CanSelectWhen_FoldingType_CTriFold"] = {"Plain", "Thin"};
  f.data.macros_["@CM_PaperSize_Fixed_CanOutput_OutputMethod_Top"] = {"A4"};
  CSPConstraintChecker checker(f.data);
  const auto& map = checker.AllowedValues();
  EXPECT_EQ(map.size(), 56u);  // the 55 rows and the one fixed-size output list defined
  EXPECT_EQ(map.at("@CM_PaperType_CanSelectWhen_FoldingType_ZTriFold"), (std::vector<std::string>{"Plain", "Thin"}));
  // An undefined fixed-size output list is left out of the map, unlike a missing macro of the
  // table, which gets an empty entry. The two tests on lists answer differently for these cases.
  EXPECT_EQ(map.count("@CM_PaperSize_Fixed_CanOutput_OutputMethod_MailBin"), 0u);
  // The Z fold is asked first, then the C-tri-fold list in its place.
  auto z = std::find(
      f.data.evaluated_.begin(), f.data.evaluated_.end(),
      std::make_pair(std::string("@CM_PaperType_CanSelectWhen_FoldingType_ZTriFold"), std::string("PaperType")));
  // Stops the test if the entry was not found, because the next statement looks at the element
  // after it.
  ASSERT_NE(z, f.data.evaluated_.end());
  EXPECT_EQ(*(z + 1),
            std::make_pair(std::string("@CM_PaperType_CanSelectWhen_FoldingType_CTriFold"), std::string("PaperType")));
  // A missing macro of the table: present and empty.
  EXPECT_TRUE(map.at("@CM_PaperSize_Small").empty());
  // An entry that is present but empty allows nothing, so any rule of the "not allowed" kind is
  // raised for a macro the description lacks.
  EXPECT_TRUE(checker.IsNotAllowed("@CM_PaperSize_Small", "A4"));
  EXPECT_FALSE(checker.IsListed("@CM_PaperSize_Small", "A4"));
  // A name outside the map answers false to both.
  EXPECT_FALSE(checker.IsNotAllowed("@CM_Unknown", "A4"));
  EXPECT_FALSE(checker.IsListed("@CM_Unknown", "A4"));
  EXPECT_TRUE(checker.IsListed("@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", "Thin"));
  // Values are compared with regard to case.
  EXPECT_FALSE(checker.IsListed("@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", "thin"));
}

TEST(SPConstraintChecker, PrintedFrontCoverWhateverTheMacros) {
  // Runs with no macros and again with lists that contain the cover's A4 and Plain. The flags
  // checked below have to come out the same, as they follow from the cover's own options.
  for (bool defined : {false, true}) {
    for (const char* cover_option : {"FrontOnly", "Both"}) {
      SCOPED_TRACE(std::string(defined ? "all macros list everything, " : "no macros, ") + cover_option);
      plat::ResetAll();
      CheckerFixture f;
      if (defined) DefineAllMacros(f.data, {"A4", "A3"}, {"Plain", "Thick"});
      f.List().push_back(Cover(kSPFrontCover, cover_option, "Printed"));
      const auto raised = f.Check();
      for (const char* flag : {"SP_CNST_8975", "SP_CNST_7031", "SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553",
                               "SP_CNST_7017", "SP_CNST_6618_OPTION", "SP_CNST_6618_COVER"}) {
        EXPECT_EQ(raised.count(flag), 1u) << flag;
      }
      // The punch rule behind these flags is for blank covers. With no macros it would have every
      // reason to fire, so the printed cover must be passed over before the lists are consulted.
      for (const auto& flag : Range("SP_CNST_6700_", kHoles)) EXPECT_EQ(raised.count(flag), 0u) << flag;
      for (const char* flag : {"SP_CNST_6721", "SP_CNST_7915", "SP_CNST_SC16251", "SP_CNST_7645", "SP_CNST_9040"}) {
        EXPECT_EQ(raised.count(flag), 0u) << flag;
      }
      // "Both" and "FrontOnly" differ in these three flags: 6614 to 6616 are raised for
      // "FrontOnly" and stay "False" for "Both".
      const bool both = std::string(cover_option) == "Both";
      for (const char* flag : {"SP_CNST_6614", "SP_CNST_6615", "SP_CNST_6616"}) {
        EXPECT_EQ(raised.count(flag), both ? 0u : 1u) << flag;
      }
      // A cover never touches the presence flags of inserts and exceptions.
      EXPECT_EQ(raised.count("SP_CNST_6558"), 0u);
      EXPECT_EQ(raised.count("SP_CNST_6589"), 0u);
    }
  }
}

TEST(SPConstraintChecker, OnlyExceptionsMarkTheListButNoCover) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  f.List().push_back(Exception());
  // The short-edge duplex is what raises 8980; the first exception, with duplex "None", has no
  // part in it.
  f.List().push_back(Exception("A4", "Plain", "DuplexShortEdge"));
  const auto raised = f.Check();
  EXPECT_EQ(f.Flag("SP_CNST_7031"), "True");
  EXPECT_EQ(f.Flag("SP_CNST_8975"), "False");
  EXPECT_EQ(f.Flag("SP_CNST_7645"), "False");
  EXPECT_EQ(f.Flag("SP_CNST_6868"), "False");
  EXPECT_EQ(f.Flag("SP_CNST_8980"), "True");
  EXPECT_EQ(raised.count("SP_CNST_6589"), 1u);
}

// The whole sequence of writes for one exception, worked out from the rule
// table: every list allows its paper, the cannot-invert type list holds it.
TEST(SPConstraintChecker, WritesComeInTheOrderOfTheSequence) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  // DefineAllMacros has put the paper into lists where being listed raises a flag. Those are
  // replaced by a list of something else to keep their rules quiet. "@CM_PaperType_Cannot_Invert"
  // is not among them and keeps Plain, which leads to the solved write expected below.
  for (const char* listed :
       {"@CM_PaperSize_Small", "@CM_PaperSize_Big", "@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab",
        "@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", "@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType",
        "@CM_PaperSize_Cannot_Invert", "@CM_PaperType_Cannot_Invert_Tab", "@CM_PaperType_PrePrinted",
        "@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
        "@CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto"}) {
    f.data.macros_[listed] = {"Other"};
  }
  // The paper must be in the small or the big list, otherwise the rule for papers in neither would
  // add writes to the sequence.
  f.data.macros_["@CM_PaperSize_Small"] = {"A4"};
  f.List().push_back(Exception("A4", "Plain", "DuplexShortEdge"));
  f.Check();
  std::vector<std::string> expected = {"SP_CNST_6589=True", "SP_CNST_6586=True", "SP_CNST_6595=True",
                                       "SP_CNST_6598=True", "SP_CNST_6601=True", "SP_CNST_6604=True",
                                       "SP_CNST_7019=True"};
  // The staple type list is evaluated for the paper sizes: "Plain" is not in it.
  expected.push_back("SP_CNST_6664=True");
  // The one-edge punch rules of exceptions mirror their flags (the test ran).
  for (const auto& hole : kHoles) expected.push_back("SP_CNST_7112_" + hole + "=False");
  for (const auto& hole : kHoles) expected.push_back("SP_CNST_7113_" + hole + "=False");
  // The blank-cover punch mirrors follow their flags for every element.
  for (const auto& hole : kHoles) expected.push_back("SP_CNST_7108_" + hole + "=False");
  for (const auto& hole : kHoles) expected.push_back("SP_CNST_7109_" + hole + "=False");
  // The one write that goes through the constraint solver. It has to carry the mark, since a plain
  // write would not set off constraints that react to the flag.
  expected.push_back("SP_CNST_PaperType_CannotInvert=True solved");
  expected.push_back("SP_CNST_8980=True");
  // The last two writes concern the list as a whole: no element uses the inserter, and the list is
  // not empty.
  expected.push_back("SP_CNST_7645=False");
  expected.push_back("SP_CNST_7031=True");
  // The vectors are compared whole, so an added, missing or swapped write fails the test. A change
  // to the order of the rules has to be carried over here.
  EXPECT_EQ(f.WritesAfterReset(), expected);
}

// A custom size raises its flag when it is outside the box, or when it is inside and both
// conditions hold. Sizes are multiplied by 100 to match the macro: 3400 gives 340000, over the
// maximum of 330000, and 1479 gives 147900, under the minimum of 148000. The bounds themselves
// belong to the box, as 3300 by 4870 shows.
TEST(SPConstraintChecker, CustomSizesAgainstTheMacroRange) {
  const char* kBox = "^RANGE(100000,148000,330000,487000)";
  const struct {
    const char* name;
    std::string value;  // the macro's "*Return:" ("" none defined)
    int width, length;  // tenths of a millimetre
    // The part of the log entry after the equals sign, so "True solved" also demands that the
    // write went through the solver.
    std::string expected;
  } cases[] = {
      {"inside, no conditions", kBox, 2100, 2970, "False"},
      {"inside, both conditions hold", std::string(kBox) + "^<=WIDTH(300000)^<=LENGTH(300000)", 2100, 2970,
       "True solved"},
      {"inside, only the width holds", std::string(kBox) + "^<=WIDTH(300000)^<=LENGTH(200000)", 2100, 2970, "False"},
      {"on the maximum, no conditions", kBox, 3300, 4870, "False"},
      {"wider than the box", kBox, 3400, 2970, "True solved"},
      {"below the minimum length", kBox, 2100, 1479, "True solved"},
      {"a limit of 0 holds nothing", std::string(kBox) + "^<=WIDTH(0)^<=LENGTH(300000)", 2100, 2970, "False"},
      {"another operator with a positive limit holds", std::string(kBox) + "^??WIDTH(5)^>LENGTH(296999)", 2100, 2970,
       "False"},
      {"\">\" and \">=\"", std::string(kBox) + "^>=WIDTH(210000)^>LENGTH(296999)", 2100, 2970, "True solved"},
      {"\">=\" misses by one", std::string(kBox) + "^>=WIDTH(210001)^>LENGTH(296999)", 2100, 2970, "False"},
      {"\"<\" holds below", std::string(kBox) + "^<WIDTH(210001)^<LENGTH(297001)", 2100, 2970, "True solved"},
      {"the value's tail after the last '-' is cut", std::string(kBox) + "^<=WIDTH(300000)^<=LENGTH(300000)-x", 2100,
       2970, "True solved"},
      {"no macro: every custom size is outside", "", 2100, 2970, "True solved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ResetAll();
    CheckerFixture f;
    std::unique_ptr<CDeviceDescription_PlugIn_bin> description;
    if (!c.value.empty()) {
      description = qvtest::MakeDescription("*ConstraintMacro: CM_Range\n{\n  *Return: \"" + c.value + "\"\n}\n");
      // The range is read from the model's description and not from the scripted macro lists, so a
      // real description is attached. Without one the macro counts as missing.
      f.model.description_ = description.get();
    }
    CSPConstraintChecker checker(f.data);
    auto insert = Insert("SpecifySize", "Plain", "Off", c.width, c.length);
    f.data.log_.clear();
    checker.CheckCustomSizeRange(*insert, "SP_CNST_6627", "@CM_Range");
    // The rule writes in either case, "False" for a size that passes and a solved "True" for one
    // that does not, so exactly one entry is expected.
    EXPECT_EQ(f.data.log_, std::vector<std::string>{"SP_CNST_6627=" + c.expected});
  }
}

TEST(SPConstraintChecker, SizeRangeTextsParseAsTheMacrosWriteThem) {
  // The expected fields are the four bounds (both minimums, then both maximums), the width and
  // length limits and their operators. A number that cannot be read becomes 0, missing ones stay
  // 0, and one too large for 32 bits is held at 2147483647.
  const struct {
    const char* text;
    CustomSizeRange expected;
  } cases[] = {
      {"^RANGE(100000,148000,330000,487000)^<=WIDTH(300000)^>LENGTH(2)",
       {100000, 148000, 330000, 487000, 300000, 2, "<=", ">"}},
      // Without "^" the text is kept from its start.
      {"RANGE(1,2,3,4)", {1, 2, 3, 4, 0, 0, "", ""}},
      // A condition naming both is a width condition; others are ignored.
      {"^RANGE(1,2,3,4)^<WIDTHLENGTH(9)^=LENGTH(7)^>=RATIO(3)", {1, 2, 3, 4, 9, 0, "<", ""}},
      {"^RANGE(x,2)", {0, 2, 0, 0, 0, 0, "", ""}},
      {"^RANGE(99999999999,1,2,3)", {2147483647, 1, 2, 3, 0, 0, "", ""}},
      // The first "^" only starts the text: its parentheses are the bounds.
      {"^>=LENGTH(5", {5, 0, 0, 0, 0, 0, "", ""}},
      {"^RANGE(1,2,3,4)^>=LENGTH(5", {1, 2, 3, 4, 0, 5, "", ">="}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new range for each text, because fields the text does not mention are expected to keep
    // their initial zeros and empty operators.
    CustomSizeRange range;
    CSPConstraintChecker::ParseSizeRangeText(c.text, range);
    EXPECT_EQ(range.min_width, c.expected.min_width);
    EXPECT_EQ(range.min_length, c.expected.min_length);
    EXPECT_EQ(range.max_width, c.expected.max_width);
    EXPECT_EQ(range.max_length, c.expected.max_length);
    EXPECT_EQ(range.width_limit, c.expected.width_limit);
    EXPECT_EQ(range.length_limit, c.expected.length_limit);
    EXPECT_EQ(range.width_operator, c.expected.width_operator);
    EXPECT_EQ(range.length_operator, c.expected.length_operator);
  }
  // With an empty operator the comparison holds. The three after it use equal numbers, or 5
  // against 5, because that is where the strict operators differ from ">=".
  EXPECT_TRUE(CompareWithOperator("", 5, 1));
  EXPECT_FALSE(CompareWithOperator(">", 5, 5));
  EXPECT_TRUE(CompareWithOperator(">=", 5, 5));
  EXPECT_FALSE(CompareWithOperator("<", 5, 5));
}

TEST(SPConstraintChecker, PunchRulesAndTheirMirrors) {
  {
    CheckerFixture f;
    DefineAllMacros(f.data, {"A4", "A3"}, {"Plain"});
    // A4 is taken out of one list and stays in those for the other edge. The rule for that list
    // and its mirror fire, while 6700, which needs the paper to be missing for both edges, does
    // not.
    f.data.macros_["@CM_PaperSize_CanSelectWhen_LEF_PunchHole2"] = {"A3"};
    f.List().push_back(Cover(kSPFrontCover, "FrontOnly", "Blank"));
    const auto raised = f.Check();
    EXPECT_EQ(raised.count("SP_CNST_6626_2HOLES"), 1u);
    EXPECT_EQ(raised.count("SP_CNST_7108_2HOLES"), 1u);
    EXPECT_EQ(raised.count("SP_CNST_6626_3HOLES"), 0u);
    // Allowed on the short edge: not in neither list.
    EXPECT_EQ(raised.count("SP_CNST_6700_2HOLES"), 0u);
  }
  // The second block needs an empty element list again, and a new fixture does not bring one.
  plat::ResetAll();
  {
    CheckerFixture f;
    DefineAllMacros(f.data, {"A4"}, {"Plain"});
    f.List().push_back(Insert());
    f.List().push_back(Insert("A3"));  // in no punch list: 6646, 6648, 6651 raised
    f.Check();
    // These flags mirror blank-cover rules that inserts do not raise, so they are rewritten with
    // "False" for each insert. Two inserts and the reset make three writes.
    for (int n : {7108, 7109}) {
      for (const auto& flag : Range("SP_CNST_" + std::to_string(n) + "_", kHoles)) {
        EXPECT_EQ(f.Flag(flag), "False") << flag;
        // Reset, then rewritten once per insert.
        EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), flag + "=False"), 3) << flag;
      }
    }
    // A4 passes these rules and A3 fails them, so the flags have to come from the second insert.
    for (int n : {6646, 6648, 7110, 7111, 6651}) {
      for (const auto& flag : Range("SP_CNST_" + std::to_string(n) + "_", kHoles))
        EXPECT_EQ(f.Flag(flag), "True") << flag;
    }
  }
}

TEST(SPConstraintChecker, StapleAndFoldRulesOfACustomInsert) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  // A custom size is looked up in the ordinary lists by its option name. With that text in the
  // rear list, 6630 stays down, while 6631, whose list lacks it, is raised.
  f.data.macros_["@CM_PaperSize_Can_LEF_Rear_Staple"] = {"SpecifySize"};
  f.List().push_back(Insert("SpecifySize", "Plain", "Off", 2100, 2970));
  const auto raised = f.Check();
  // No staple-2 custom range: the range is all zero and the size outside it.
  for (const char* flag : {"SP_CNST_6621", "SP_CNST_6627", "SP_CNST_6628", "SP_CNST_7096", "SP_CNST_7097"}) {
    EXPECT_EQ(f.Flag(flag), "True") << flag;
    // The scripted lists do not supply ranges and this model has no description, so the rules see
    // a range of zeros. Each flag is raised by one solved write.
    EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), std::string(flag) + "=True solved"), 1) << flag;
  }
  // The rear-staple lists look the text "SpecifySize" up.
  EXPECT_EQ(f.Flag("SP_CNST_6630"), "False");
  EXPECT_EQ(f.Flag("SP_CNST_6631"), "True");
  // "SpecifySize" is in no fold list.
  EXPECT_EQ(raised.count("SP_CNST_6657_Z_FOLD"), 1u);
}

TEST(SPConstraintChecker, ZFoldInsertsUseTheCTriFoldSizeList) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4", "A3"}, {"Plain"});
  // Changes the C-tri-fold list and nothing else. Both the Z-fold and the three-fold flag follow
  // it, while the two-fold rule has its own list, which still holds A4.
  f.data.macros_["@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold"] = {"A3"};
  f.List().push_back(Insert());
  f.Check();
  EXPECT_EQ(f.Flag("SP_CNST_6657_Z_FOLD"), "True");
  EXPECT_EQ(f.Flag("SP_CNST_6657_THREE_FOLD"), "True");
  EXPECT_EQ(f.Flag("SP_CNST_6657_TWO_FOLD"), "False");
  EXPECT_EQ(f.Flag("SP_CNST_6693_Z_FOLD"), "False");
}

TEST(SPConstraintChecker, SmallAndBigPapers) {
  const struct {
    const char* name;
    bool small_defined, big_defined;
    std::vector<std::string> small, big;
    const char* expected;
  } cases[] = {
      {"in the small list", true, true, {"A4"}, {"A3"}, "False"},
      {"in the big list", true, true, {"A5"}, {"A4"}, "False"},
      {"in neither", true, true, {"A5"}, {"A3"}, "True"},
      // The description lacks the big list: it is in the map, empty.
      {"a macro the description lacks", true, false, {"A5"}, {}, "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ResetAll();
    CheckerFixture f;
    DefineAllMacros(f.data, {"A4"}, {"Plain"});
    f.data.macros_["@CM_PaperSize_Small"] = c.small;
    if (c.big_defined) {
      f.data.macros_["@CM_PaperSize_Big"] = c.big;
    } else {
      // Erasing is different from assigning an empty list: the evaluation now fails, as it would
      // for a description without the macro. The result for the rule is the same, an empty list.
      f.data.macros_.erase("@CM_PaperSize_Big");
    }
    f.List().push_back(Insert());
    f.Check();
    EXPECT_EQ(f.Flag("SP_CNST_6851"), c.expected);
    EXPECT_EQ(f.Flag("SP_CNST_6852"), c.expected);
  }
  // The two-list test does nothing when a list is not in the map at all.
  CheckerFixture f;
  // No macro is defined here, so the small and big lists are both in the map and both empty.
  CSPConstraintChecker checker(f.data);
  auto insert = Insert("A5");
  checker.RaiseIfPaperSizeInNeitherList(*insert, "SP_CNST_6851", "@CM_PaperSize_Small", "@CM_Unknown");
  EXPECT_TRUE(f.data.log_.empty());
  // Two empty lists are enough to raise the flag. The flag has no value in this new model, so the
  // test also shows that this helper writes without first asking for a "False".
  checker.RaiseIfPaperSizeInNeitherList(*insert, "SP_CNST_6851", "@CM_PaperSize_Small", "@CM_PaperSize_Big");
  EXPECT_EQ(f.data.log_, std::vector<std::string>{"SP_CNST_6851=True"});
}

TEST(SPConstraintChecker, ARaisedFlagStopsItsRule) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  f.data.macros_["@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple"] = {"Thick"};
  f.List().push_back(Exception());
  // Neither Plain nor Thin is in the list, so both exceptions break the rule. The second finds the
  // flag already "True" and adds no further write, which the count below confirms.
  f.List().push_back(Exception("A4", "Thin"));
  f.Check();
  EXPECT_EQ(f.Flag("SP_CNST_7085"), "True");
  EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), "SP_CNST_7085=True"), 1);
}

TEST(SPConstraintChecker, TheInserterRaisesItsFlagsUnlessItIsHidden) {
  // Kind 10 alone among these suppresses 6868; kinds 0 and 9 let it through. The other two
  // inserter flags do not depend on the kind.
  for (int kind : {0, 9, 10}) {
    SCOPED_TRACE(kind);
    plat::ResetAll();
    CheckerFixture f;
    DefineAllMacros(f.data, {"A4"}, {"Plain"});
    f.data.kinds_["SPTray8Inserter"] = kind;
    f.List().push_back(Exception());
    // The cover that uses the inserter is the second element, so the rules must look beyond the
    // first one.
    f.List().push_back(Cover(kSPFrontCover, "FrontOnly", "Blank", "A4", "Plain", "On"));
    f.Check();
    EXPECT_EQ(f.Flag("SP_CNST_9040"), "True");
    EXPECT_EQ(f.Flag("SP_CNST_7645"), "True");
    EXPECT_EQ(f.Flag("SP_CNST_6868"), kind == 10 ? "False" : "True");
  }
}

TEST(SPConstraintChecker, FixedSizeOutputListsCountOnlyWhereTheDescriptionDefinesThem) {
  for (bool defined : {false, true}) {
    SCOPED_TRACE(defined);
    plat::ResetAll();
    CheckerFixture f;
    // This leaves the fixed-size output lists undefined, since they are not among the rows. In
    // that state the rule has nothing to judge by and raises no flag, where a missing macro of the
    // table would raise one.
    DefineAllMacros(f.data, {"A4"}, {"Plain"});
    if (defined) f.data.macros_["@CM_PaperSize_Fixed_CanOutput_OutputMethod_Top"] = {"A3"};
    f.List().push_back(Exception());
    f.Check();
    EXPECT_EQ(f.Flag("SP_CNST_6689_TOP"), defined ? "True" : "False");
    EXPECT_EQ(f.Flag("SP_CNST_6689_FACEUP"), "False");
  }
}

TEST(SPConstraintChecker, ALaterCustomSizeNeverClearsAListedFlag) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  f.data.macros_["@CM_PaperSize_Cannot_Invert"] = {"A4"};
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description = qvtest::MakeDescription(
      "*ConstraintMacro: CM_PaperSize_Custom_CanInvert\n{\n  *Return: ^RANGE(0,0,500000,500000)\n}\n");
  // The box of 0 to 500000 holds the custom insert of 210000 by 297000, so taken alone that insert
  // would write "False".
  f.model.description_ = description.get();
  f.List().push_back(Insert("A4"));
  // Must come after the A4 insert: the listed size has raised the flag by then, and the
  // custom-size rule stops at a flag that does not read "False". The single "False" counted below
  // is the reset.
  f.List().push_back(Insert("SpecifySize", "Plain", "Off", 2100, 2970));
  f.Check();
  EXPECT_EQ(f.Flag("SP_CNST_PaperSize_CannotInvert"), "True");
  EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), "SP_CNST_PaperSize_CannotInvert=True solved"), 1);
  EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), "SP_CNST_PaperSize_CannotInvert=False"), 1);
}

TEST(SPConstraintChecker, CoverPrintingRules) {
  // The same printing value means different things by kind: "Front" or "Back" raises 7915 on a
  // front cover, and "Both" raises SC16251 on a back cover. Pre-printed paper is judged in the
  // "Both" case here, not for one-sided or blank covers.
  const struct {
    int kind;
    const char* printing;
    bool r7915, sc16251, pre_printed;
  } cases[] = {
      {kSPFrontCover, "Front", true, false, false},
      {kSPFrontCover, "Back", true, false, false},
      {kSPBackCover, "Both", false, true, true},
      {kSPBackCover, "Blank", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printing);
    plat::ResetAll();
    CheckerFixture f;
    DefineAllMacros(f.data, {"A4"}, {"Plain"});
    // Plain is the default type of the helpers, so each element uses listed paper and the outcome
    // depends on its printing or duplex alone.
    f.data.macros_["@CM_PaperType_PrePrinted"] = {"Plain"};
    f.List().push_back(Cover(c.kind, "Both", c.printing));
    f.Check();
    EXPECT_EQ(f.Flag("SP_CNST_7915"), c.r7915 ? "True" : "False");
    EXPECT_EQ(f.Flag("SP_CNST_SC16251"), c.sc16251 ? "True" : "False");
    EXPECT_EQ(f.Flag("SP_CNST_PaperType_PrePrinted"), c.pre_printed ? "True" : "False");
  }
  // Exceptions: pre-printed paper is judged unless the duplex is "None".
  for (const char* duplex : {"None", "Simplex"}) {
    plat::ResetAll();
    CheckerFixture f;
    DefineAllMacros(f.data, {"A4"}, {"Plain"});
    f.data.macros_["@CM_PaperType_PrePrinted"] = {"Plain"};
    f.List().push_back(Exception("A4", "Plain", duplex));
    f.Check();
    EXPECT_EQ(f.Flag("SP_CNST_PaperType_PrePrinted"), std::string(duplex) == "None" ? "False" : "True");
  }
}

TEST(SPConstraintChecker, AFlagThatDoesNotReadFalseStopsItsRule) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  f.data.macros_["@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple"] = {"Thick"};
  f.List().push_back(Exception());
  CSPConstraintChecker checker(f.data);
  // The guard compares with the exact text "False", so lower case and an empty value stop the rule
  // just as "True" does.
  for (const char* value : {"false", "", "True"}) {
    f.model.Set("SP_CNST_7085", value);
    f.data.log_.clear();
    // The rule is called directly because a full check would first reset the flag and wipe out the
    // value under test.
    checker.Check7085(f.List()[0].get());
    EXPECT_TRUE(f.data.log_.empty()) << value;
  }
  // Not defined at all: the read fails.
  f.model.Remove("SP_CNST_7085");
  checker.Check7085(f.List()[0].get());
  EXPECT_TRUE(f.data.log_.empty());
  checker.Check7085(nullptr);
  f.model.Set("SP_CNST_7085", "False");
  // A null element is tried once more with the flag at "False", so the guard on the flag can no
  // longer be what prevents the write.
  checker.Check7085(nullptr);
  EXPECT_TRUE(f.data.log_.empty());
  // The control: the same call does write once flag and element are as the rule expects, so the
  // empty logs above are not due to a rule that never fires.
  checker.Check7085(f.List()[0].get());
  EXPECT_EQ(f.data.log_, std::vector<std::string>{"SP_CNST_7085=True"});
}

// The destination and both-edge punch rules compose their flags from a base
// and the table's suffixes once: every flag in table order, none other.
TEST(SPConstraintChecker, DestinationAndBothEdgePunchRulesWriteTheirFlagsInTableOrder) {
  const std::vector<std::string> destinations = {"FACEUP", "TOP", "LARGESTACK", "HCSTACK", "FACEDOWN", "MAILBIN"};
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  // Needed because these lists are not among the rows and an undefined one makes its rule write
  // nothing. Each holds A4, so the A3 elements below miss them all.
  for (const char* macro :
       {"@CM_PaperSize_Fixed_CanOutput_OutputBin_Side", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_Top",
        "@CM_PaperSize_Fixed_CanOutput_OutputMethod_LargeStack", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_HCStack",
        "@CM_PaperSize_Fixed_CanOutput_OutputMethod_FaceDown", "@CM_PaperSize_Fixed_CanOutput_OutputMethod_MailBin"}) {
    f.data.macros_[macro] = {"A4"};
  }
  // Constructed after the lists are complete, because a checker takes its map of allowed values at
  // construction.
  CSPConstraintChecker checker(f.data);
  // A3 paper of the type "Thick": in no size list and no type list.
  auto insert = Insert("A3", "Thick");
  auto exception = Exception("A3", "Thick");
  auto blank_cover = Cover(kSPFrontCover, "FrontOnly", "Blank", "A3", "Thick");
  const struct {
    const char* name;
    void (CSPConstraintChecker::*rule)(const CSPElement*);
    // Plain pointers to the elements created above, whose unique_ptrs stay in scope until the end
    // of the test.
    const CSPElement* element;
    std::vector<std::string> flags;
  } cases[] = {
      {"insert sizes", &CSPConstraintChecker::CheckInsertOutputPaperSize, insert.get(),
       Range("SP_CNST_6652_", destinations)},
      {"insert types", &CSPConstraintChecker::CheckInsertOutputPaperType, insert.get(),
       Range("SP_CNST_6654_", destinations)},
      {"exception sizes", &CSPConstraintChecker::Check6689, exception.get(), Range("SP_CNST_6689_", destinations)},
      {"exception types", &CSPConstraintChecker::Check6691, exception.get(), Range("SP_CNST_6691_", destinations)},
      {"blank cover sizes", &CSPConstraintChecker::Check6724, blank_cover.get(),
       Range("SP_CNST_6724_", destinations)},
      {"cover types", &CSPConstraintChecker::Check6726, blank_cover.get(), Range("SP_CNST_6726_", destinations)},
      {"blank cover punches", &CSPConstraintChecker::CheckBlankCoverPunchBothEdges, blank_cover.get(),
       Range("SP_CNST_6700_", kHoles)},
      {"insert punches", &CSPConstraintChecker::CheckInsertPunchBothEdges, insert.get(),
       Range("SP_CNST_6651_", kHoles)},
      {"exception punches", &CSPConstraintChecker::CheckExceptionPunchBothEdges, exception.get(),
       Range("SP_CNST_6688_", kHoles)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rules act on flags that read "False", and a single rule does not reset them itself. The
    // log is then cleared so that the 252 reset writes do not count.
    checker.ResetFlags();
    f.data.log_.clear();
    (checker.*c.rule)(c.element);
    std::vector<std::string> expected;
    for (const auto& flag : c.flags) expected.push_back(flag + "=True");
    // Compares order as well as content. The entries have no " solved" mark, so these rules must
    // use plain writes.
    EXPECT_EQ(f.data.log_, expected);
    // The second time every flag reads "True": nothing is written.
    f.data.log_.clear();
    (checker.*c.rule)(c.element);
    EXPECT_TRUE(f.data.log_.empty());
  }
}

// Inside a check the range of a macro without a switch is evaluated once; the
// verdict still belongs to each element.
TEST(SPConstraintChecker, ACheckKeepsTheRangeOfAMacroWithoutASwitchNotItsVerdict) {
  CheckerFixture f;
  DefineAllMacros(f.data, {"A4"}, {"Plain"});
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description = qvtest::MakeDescription(
      "*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple2\n{\n"
      "  *Return: \"^RANGE(100000,148000,330000,487000)\"\n}\n");
  f.model.description_ = description.get();
  // Inside the range, then wider than it.
  f.List().push_back(Insert("SpecifySize", "Plain", "Off", 2100, 2970));
  // 3400 becomes 340000 and is over the maximum of 330000. If the result for the first insert were
  // kept along with the range, this one would wrongly pass and the flags would stay "False".
  f.List().push_back(Insert("SpecifySize", "Plain", "Off", 3400, 2970));
  f.Check();
  for (const char* flag : {"SP_CNST_6621", "SP_CNST_6627", "SP_CNST_6628", "SP_CNST_7096", "SP_CNST_7097"}) {
    SCOPED_TRACE(flag);
    // The reset, then the first insert inside the range.
    EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), std::string(flag) + "=False"), 2);
    EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), std::string(flag) + "=True solved"), 1);
    EXPECT_EQ(f.Flag(flag), "True");
  }
  // The staple-1 range is not defined: outside at the first insert already.
  EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), "SP_CNST_6629=True solved"), 1);
  // The reset is the one "False" write: the first insert raises the flag, and the second finds it
  // "True" and leaves it alone.
  EXPECT_EQ(std::count(f.data.log_.begin(), f.data.log_.end(), "SP_CNST_6629=False"), 1);
}

TEST(SPConstraintChecker, OnlyAMacroWithASwitchHasARangeThatMayChange) {
  CheckerFixture f;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description = qvtest::MakeDescription(
      "*ConstraintMacro: CM_Fixed\n{\n  *Return: \"^RANGE(1,2,3,4)\"\n}\n"
      "*ConstraintMacro: CM_Switched\n{\n  *Switch: PunchUnit\n  {\n    *Case: On\n    {\n"
      "      *Return: \"^RANGE(5,6,7,8)\"\n    }\n  }\n  *Return: \"^RANGE(1,2,3,4)\"\n}\n");
  f.model.description_ = description.get();
  CSPConstraintChecker checker(f.data);
  const struct {
    const char* macro;
    bool constant;
    // The last bound tells the ranges apart: 4 for the plain return, 8 for the switch branch and 0
    // for a missing macro. "@CM_Switched" gives 4 because PunchUnit has no value in this model and
    // its case does not match.
    int32_t max_length;
  } cases[] = {{"@CM_Fixed", true, 4}, {"@CM_Switched", false, 4}, {"@CM_Missing", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.macro);
    // Starts as the opposite of what is expected, so a call that never sets the output fails the
    // test.
    bool constant = !c.constant;
    const CustomSizeRange range = checker.EvaluateSizeRangeMacro(c.macro, constant);
    EXPECT_EQ(constant, c.constant);
    EXPECT_EQ(range.max_length, c.max_length);
    // The overload without the output has to give the same range.
    EXPECT_EQ(checker.EvaluateSizeRangeMacro(c.macro).max_length, c.max_length);
  }
}

TEST(SPConstraintChecker, ListTestsTakeAMacroNameOfAnyLength) {
  CheckerFixture f;
  f.data.macros_["@CM_PaperSize_Small"] = {"A4"};
  CSPConstraintChecker checker(f.data);
  const std::string text = "@CM_PaperSize_SmallAndMore";
  // A view of the first 19 characters, "@CM_PaperSize_Small", with more text directly behind it
  // and no terminator. A lookup that treated it as a C string would search for the longer name and
  // miss the list.
  const std::string_view small = std::string_view(text).substr(0, 19);
  EXPECT_TRUE(checker.IsListed(small, "A4"));
  EXPECT_FALSE(checker.IsNotAllowed(small, "A4"));
  EXPECT_TRUE(checker.IsNotAllowed(small, "A3"));
  EXPECT_FALSE(checker.IsListed(text, "A4"));
  // The longer name is not in the map, so even A3 is not reported as "not allowed". The view of 18
  // characters below shows that a mere prefix of a name does not match either.
  EXPECT_FALSE(checker.IsNotAllowed(text, "A3"));
  EXPECT_FALSE(checker.IsListed(std::string_view(text).substr(0, 18), "A4"));
}

}  // namespace
}  // namespace Qvpf
