// The checker on a real description and constraint engine: the macros are
// written in the rule language (lists, a switch, a negation, a missing macro
// and size ranges), the flags are features of the description, and one rule
// of the description reacts to a flag that a solved write raises.  The
// expected flags of the three element lists were worked out by hand from the
// rule table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "constraints/cst_handler.h"
#include "support/installed_manager_util.h"
#include "ui/specialpages/sp_checker_test_util.h"

namespace Qvpf {
namespace {

using qvtest::FeatureText;
using test::Cover;
using test::Exception;
using test::Insert;

std::string Plain(const std::string& keyword, const std::vector<std::string>& options,
                  const std::string& default_option) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + default_option}, options);
}

// Rows and callers name a macro with its leading "@", but the description declares it without, so
// substr(1) drops that first character. "@CM_PaperSize_Small" becomes "*ConstraintMacro:
// CM_PaperSize_Small". The name must therefore not be empty, and the body must end in a line break
// so that the closing brace starts its own line.
std::string Macro(const std::string& name, const std::string& body) {
  return "*ConstraintMacro: " + name.substr(1) + "\n{\n" + body + "}\n";
}
// The value goes into the text as it is. A range, which contains "^", is passed in with its own
// quotation marks by the callers below, while LIST(...) and "!Thick" go in bare.
std::string Returns(const std::string& name, const std::string& value) {
  return Macro(name, "  *Return: " + value + "\n");
}

// Builds the text in four steps: hardware features, one feature per checker flag, the macros, then
// one constraint. The defaults carry meaning: PunchUnit "On" selects the switch branch of the
// punch macro, and InvertUnit "On" makes a later change to "Off" visible.
std::string GoldenDescription() {
  std::string text = Plain("PaperType", {"Plain", "Thick", "Thin", "Tab"}, "Plain") +
                     Plain("PunchUnit", {"Off", "On"}, "On") + Plain("InvertUnit", {"Off", "On"}, "On") +
                     Plain("SPTray8Inserter", {"Off", "On"}, "Off");
  // Each flag has to be a feature with a "False" default, because the rules act on a flag that
  // reads "False" and the test later reads each one back through the data manager.
  for (const auto& flag : CSPConstraintChecker::FlagNames()) text += Plain(flag, {"False", "True"}, "False");
  // The exceptions to the broad lists used further down. A narrow "can select" list such as
  // LIST(A4) makes LETTER paper raise its flag, and a "cannot" list raises for the papers it
  // holds, so those must not fall back to the full list.
  const std::map<std::string, std::string> special = {
      {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", "LIST(A4)"},
      {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "LIST(A4)"},
      {"@CM_PaperSize_Small", "LIST(A4)"},
      {"@CM_PaperSize_Big", "LIST(LETTER)"},
      {"@CM_PaperType_CanSelectWhen_Duplex", "LIST(Plain,Thin)"},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", "LIST(Tab)"},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", "LIST(Thin)"},
      {"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", "LIST(Thick)"},
      {"@CM_PaperSize_Cannot_Invert", "LIST(LETTER)"},
      {"@CM_PaperType_Cannot_Invert", "LIST(Tab)"},
      {"@CM_PaperType_Cannot_Invert_Tab", "LIST(Tab)"},
      {"@CM_PaperType_PrePrinted", "LIST(Thin)"},
      {"@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "LIST(Thick)"},
      {"@CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "LIST(LETTER)"},
      // Evaluated for the paper sizes: every size, and so no paper type.
      {"@CM_PaperType_CanSelectWhen_Staple", "!Thick"},
  };
  for (const auto& row : CSPConstraintChecker::MacroRows()) {
    const std::string name = row.macro;
    // No Z-fold list: the C-tri-fold one stands in.
    if (name == "@CM_PaperType_CanSelectWhen_FoldingType_ZTriFold") continue;
    // The branch is decided when the macro is evaluated: PunchUnit is "On" by default, so the
    // answer is just Plain. The wider final return would show that the switch had been passed
    // over.
    if (name == "@CM_PaperType_CanSelectWhen_Punch") {
      text += Macro(name,
                    "  *Switch: PunchUnit\n  {\n    *Case: On\n    {\n      *Return: LIST(Plain)\n    }\n  }\n"
                    "  *Return: LIST(Plain,Thick,Thin,Tab)\n");
      continue;
    }
    auto it = special.find(name);
    const bool sizes = std::string(row.feature) == "PaperSize";
    // A macro without an entry above permits everything of its kind. The kind comes from the row's
    // feature and not from the macro's name, since a macro named for paper types may be evaluated
    // for "PaperSize".
    text += Returns(name, it != special.end() ? it->second : sizes ? "LIST(A4,LETTER)" : "LIST(Plain,Thick,Thin,Tab)");
  }
  // The macros from here on are not written by the loop over the rows. This one lists A4, so
  // LETTER paper raises the TOP flags (6724_TOP for the cover, 6689_TOP for the exception) while
  // the other fixed-size output lists stay undefined.
  text += Returns("@CM_PaperSize_Fixed_CanOutput_OutputMethod_Top", "LIST(A4)");
  // The bounds are minimum width, minimum length, maximum width and maximum length, in thousandths
  // of a millimetre. Element sizes are in tenths, so the insert of 2100 by 2970 is compared as
  // 210000 by 297000 and lies inside.
  text += Returns("@CM_PaperSize_Custom_CanSelectWhen_Staple2", "\"^RANGE(100000,148000,330000,487000)\"");
  // Here the two conditions count as well as the box: a size inside it raises the flag when both
  // hold. For 210000 by 297000 both limits of 300000 are met.
  text += Returns("@CM_PaperSize_Custom_CanInvert",
                  "\"^RANGE(100000,148000,330000,487000)^<=WIDTH(300000)^<=LENGTH(300000)\"");
  // Ties a flag of the checker to a hardware option: once the flag turns "True" through a solved
  // write, InvertUnit is changed to "Off". A write that bypassed the constraint engine would leave
  // it at "On".
  text +=
      "*ConstraintsArray: Invert\n{\n  *Constraint: "
      "LIST(SP_CNST_PaperSize_CannotInvert.True,CHANGE,InvertUnit.Off)\n}\n";
  return text;
}

// Adds the common prefix. A set is returned so that the comparison with the raised flags depends
// neither on order nor on a name being given twice.
std::set<std::string> Flags(const std::vector<std::string>& names) {
  std::set<std::string> flags;
  for (const auto& name : names) flags.insert("SP_CNST_" + name);
  return flags;
}
// Nothing is put between base and suffix, so a base has to end in its own underscore, as "6646_"
// does to give "6646_2HOLES".
std::vector<std::string> Suffixed(const std::string& base, const std::vector<std::string>& suffixes) {
  std::vector<std::string> names;
  for (const auto& suffix : suffixes) names.push_back(base + suffix);
  return names;
}

// Runs three element lists through the real engine and compares the complete set of raised flags,
// so an extra flag fails the test just as a missing one does. InvertUnit is checked afterwards to
// see that the constraint ran.
TEST(SPConstraintCheckerGolden, ThreeElementListsOnAFixtureDescription) {
  const std::vector<std::string> holes = {"2HOLES", "3HOLES", "4HOLES", "COIL"};
  // The set for the second case is put together before the table because whole families of flags
  // are raised in it. The single names come first, and the loops below add the families.
  std::vector<std::string> list2 = {"6623",
                                    "6558",
                                    "6566",
                                    "6569",
                                    "6574",
                                    "6577",
                                    "6580",
                                    "6972",
                                    "6629",
                                    "6634",
                                    "6630",
                                    "6631",
                                    "6632",
                                    "6633",
                                    "6851",
                                    "6852",
                                    "7074",
                                    "7098",
                                    "7099",
                                    "7100",
                                    "7101",
                                    "7068",
                                    "PaperSize_CannotInvert",
                                    "PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                                    "6589",
                                    "6586",
                                    "6595",
                                    "6598",
                                    "6601",
                                    "6604",
                                    "7019",
                                    "6664",
                                    "6681",
                                    "6667",
                                    "6683_2HOLES",
                                    "7112_2HOLES",
                                    "6689_TOP",
                                    "7102",
                                    "6624_6644_6681_THIN_PAPER",
                                    "PaperType_PrePrinted",
                                    "7031"};
  // Five bases with four hole patterns each add 20 flags. 6683 and 7112 are left out because they
  // are expected for "2HOLES" alone and stand in the list above.
  for (const char* base : {"6646_", "7110_", "6648_", "7111_", "6651_"}) {
    for (const auto& name : Suffixed(base, holes)) list2.push_back(name);
  }
  for (const auto& name : Suffixed("6657_", {"Z_FOLD", "THREE_FOLD", "TWO_FOLD", "TWO_FOLD_MULTI"}))
    list2.push_back(name);
  for (const auto& name : Suffixed("6652_", {"FACEUP", "TOP", "LARGESTACK", "HCSTACK", "FACEDOWN", "MAILBIN"}))
    list2.push_back(name);

  const struct {
    const char* name;
    // A function and not a ready list: the elements are held by unique_ptr, which an initializer
    // list cannot hand over by copy. The lambdas capture nothing, so they convert to this plain
    // function pointer.
    std::vector<std::unique_ptr<CSPElement>> (*elements)();
    std::set<std::string> raised;
    // The option InvertUnit should have after the check. It is "Off" exactly in the cases whose
    // expected set holds PaperSize_CannotInvert.
    const char* invert_unit;
  } cases[] = {
      {"a blank front cover of thick Letter",
       [] {
         std::vector<std::unique_ptr<CSPElement>> list;
         // LETTER is missing from the A4 lists and stands in the cannot-invert size list. That
         // gives, for example, 6626_2HOLES with its mirror 7108_2HOLES, and
         // PaperSize_CannotInvert, which switches the invert unit off.
         list.push_back(Cover(kSPFrontCover, "FrontOnly", "Blank", "LETTER", "Thick"));
         return list;
       },
       Flags({"6624",
              "6551",
              "6548",
              "6553",
              "7017",
              "6614",
              "6615",
              "6616",
              "6618_COVER",
              "6618_PAPERTYPE",
              "6704",
              "6707",
              "6724_TOP",
              "6626_2HOLES",
              "7108_2HOLES",
              "7090",
              "PaperSize_CannotInvert",
              "PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
              "PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
              "8975",
              "7031"}),
       "Off"},
      {"two inserts, one of a custom size, and an exception range",
       [] {
         std::vector<std::unique_ptr<CSPElement>> list;
         list.push_back(Insert("A4", "Plain"));
         // This size is inside the staple-2 range, which is why 6621, 6627, 6628, 7096 and 7097 do
         // not appear in the expected set.
         list.push_back(Insert("SpecifySize", "Plain", "Off", 2100, 2970));
         // Thin is in the pre-printed list and the duplex option is not "None", so this range
         // accounts for PaperType_PrePrinted.
         list.push_back(Exception("LETTER", "Thin", "DuplexLongEdge"));
         return list;
       },
       Flags(list2), "Off"},
      {"printed covers, the front from the inserter, around a short-edge exception",
       [] {
         std::vector<std::unique_ptr<CSPElement>> list;
         // "On" feeds this cover from the inserter, which brings in 6868, 9040 and 7645. The back
         // cover at the end of the list has it "Off" and must not take 7645 back.
         list.push_back(Cover(kSPFrontCover, "Both", "Printed", "A4", "Tab", "On"));
         list.push_back(Exception("A4", "Plain", "DuplexShortEdge"));
         list.push_back(Cover(kSPBackCover, "Both", "Printed", "A4", "Tab", "Off"));
         return list;
       },
       Flags({"6868",
              "6551",
              "6548",
              "6553",
              "7017",
              "6618_OPTION",
              "6618_COVER",
              "6618_PAPERTYPE",
              "6704",
              "7965_7966_7967_7968_INDEX1_2",
              "PaperType_CannotInvert",
              "PaperType_Tab",
              "8975",
              "9040",
              "6589",
              "6586",
              "6595",
              "6598",
              "6601",
              "6604",
              "7019",
              "6664",
              "8980",
              "6624",
              "SC16251",
              "7645",
              "7031"}),
       "On"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ResetAll();
    // The setup owns the description and the manager, and the handler and data manager below
    // receive raw pointers into it. Keep this order of declaration: locals are destroyed in
    // reverse, so the users go before what they point to.
    auto setup = qvtest::ManagerSetup::Uni(GoldenDescription());
    std::unique_ptr<CCstHandler> handler = CCstHandler::Create(setup->description.get(), setup->manager.get());
    ASSERT_NE(handler, nullptr);
    CDataMgr data(setup->manager.get(), handler.get(), nullptr);
    // Stale flags of an earlier check.
    data.SetCurrentOption("SP_CNST_6621", "True");
    // No expected set holds 6621, and the first two cases do not hold 7645, so a check that forgot
    // to reset its flags would fail here.
    data.SetCurrentOption("SP_CNST_7645", "True");
    // The checker is given the data manager and no elements. It finds them through the display
    // info map, so the list has to be filled in place, by reference, before the check runs.
    auto& list = GetSPDisplayInfo(GetSPDisplayInfoMap(), 0)->Elements();
    list = c.elements();
    CSPConstraintChecker checker(data);
    // The description has no Z-fold macro, so equal lists show that the fallback was used. The
    // lists can be read before CheckAll because the constructor evaluates them.
    EXPECT_EQ(checker.AllowedValues().at("@CM_PaperType_CanSelectWhen_FoldingType_ZTriFold"),
              checker.AllowedValues().at("@CM_PaperType_CanSelectWhen_FoldingType_CTriFold"));
    EXPECT_EQ(checker.AllowedValues().at("@CM_PaperType_CanSelectWhen_Punch"), std::vector<std::string>{"Plain"});
    checker.CheckAll();
    std::set<std::string> raised;
    for (const auto& flag : CSPConstraintChecker::FlagNames()) {
      std::string value;
      ASSERT_EQ(data.GetCurrentOption(flag, value), S_OK) << flag;
      if (value == "True") {
        raised.insert(flag);
      } else {
        // A flag must read exactly "True" or "False". Without this line an odd value would simply
        // count as not raised.
        EXPECT_EQ(value, "False") << flag;
      }
    }
    EXPECT_EQ(raised, c.raised);
    std::string invert;
    data.GetCurrentOption("InvertUnit", invert);
    EXPECT_EQ(invert, c.invert_unit);
    // The list belongs to the display info and outlives this pass of the loop, so its elements are
    // dropped here and not left for whatever runs next.
    list.clear();
  }
}

// A custom-size macro with a switch is evaluated at every use in a check: its
// switch reads a flag that the check itself raises, so the same insert is
// outside the staple-2 range for the first rule and inside it afterwards.
TEST(SPConstraintCheckerGolden, AMacroWithASwitchIsEvaluatedAtEveryUse) {
  // Has to match the text in GoldenDescription character for character, since it is used as the
  // search key. If the range there changes, change it here too, or the assertion on the position
  // fails.
  const std::string fixed = Returns("@CM_PaperSize_Custom_CanSelectWhen_Staple2",
                                    "\"^RANGE(100000,148000,330000,487000)\"");
  // While the flag reads "False" no case matches and the range is 0 to 1, which 210000 by 297000
  // is far outside. Once the first rule has set the flag to "True", the case applies and the same
  // size fits.
  const std::string switched = Macro("@CM_PaperSize_Custom_CanSelectWhen_Staple2",
                                     "  *Switch: SP_CNST_6621\n  {\n    *Case: True\n    {\n"
                                     "      *Return: \"^RANGE(100000,148000,330000,487000)\"\n    }\n  }\n"
                                     "  *Return: \"^RANGE(0,0,1,1)\"\n");
  std::string text = GoldenDescription();
  const std::size_t at = text.find(fixed);
  ASSERT_NE(at, std::string::npos);
  // The macro is replaced where it stands and not appended, so the description still defines that
  // name once.
  text.replace(at, fixed.size(), switched);
  plat::ResetAll();
  auto setup = qvtest::ManagerSetup::Uni(text);
  std::unique_ptr<CCstHandler> handler = CCstHandler::Create(setup->description.get(), setup->manager.get());
  ASSERT_NE(handler, nullptr);
  CDataMgr data(setup->manager.get(), handler.get(), nullptr);
  auto& list = GetSPDisplayInfo(GetSPDisplayInfoMap(), 0)->Elements();
  list.clear();
  // A single insert is enough: the change of range has to happen between two rules for the same
  // element, not between two elements.
  list.push_back(Insert("SpecifySize", "Plain", "Off", 2100, 2970));
  CSPConstraintChecker checker(data);
  checker.CheckAll();
  auto flag = [&](const std::string& name) {
    std::string value;
    data.GetCurrentOption(name, value);
    return value;
  };
  // The first staple-2 rule finds its own flag "False": the range of one
  // hundredth of a millimetre, and the insert outside it.
  EXPECT_EQ(flag("SP_CNST_6621"), "True");
  // The later staple-2 rules find it "True": the insert is inside.
  for (const char* later : {"SP_CNST_6627", "SP_CNST_6628", "SP_CNST_7096", "SP_CNST_7097"})
    EXPECT_EQ(flag(later), "False") << later;
  list.clear();
}

}  // namespace
}  // namespace Qvpf
