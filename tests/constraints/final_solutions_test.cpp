// The final solution search on customised drivers: locked features block
// changes, with the repairs of the "MultipleUp"/"ImageOrder" pair and of a
// replacement paper size.
#include "constraints/final_solutions.h"

#include <gtest/gtest.h>

#include "constraints/cst_handler.h"
#include "cst_test_util.h"

namespace {

using qvtest::Feature;
using qvtest::FeatureText;
using qvtest::RuleArray;
using qvtest::Strings;
using Solutions = std::vector<Qvpf::CFinalSolutionsInfo::Solution>;

// A feature locked to its customised default.
std::string Locked(const std::string& keyword, const Strings& options, const std::string& locked) {
  // The stated default and the locked value are separate. The default is the first of `options`,
  // while `locked` may be another of them: Duplex below defaults to None but is locked to
  // LongEdge.
  return FeatureText(keyword,
                     {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front(), "*CustomizeFlag: NotChange",
                      "*CustomizedDefault: " + locked},
                     options);
}

// A case overrides only the members it names, so `{}` gives a customised driver with Finisher as
// its one installable option. Designated initialisers must follow the order of declaration here.
struct Options {
  bool customized = true;
  Strings installable = {"Finisher"};
  Strings paper_sizes = {"A4", "A5", "B5"};  // the first the default
  // Adds a rule by which ImageOrder.Left wants Punch.Off, against the Punch.On that MultipleUp.2
  // wants. ImageOrder can then no longer be dropped from the solution to keep its locked Left.
  bool image_order_asks_back = false;
};

// PaperSize appears in the rules but is not declared here as a feature: its options and current
// value come from the test's manager.
std::string Description(const Options& o) {
  std::string text = o.customized ? "*CustomizedDriver: True\n" : "";
  text += Locked("Duplex", {"None", "LongEdge", "ShortEdge"}, "LongEdge") +
          Locked("ImageOrder", {"Left", "Right"}, "Left") + Feature("Staple", {"Off", "On"}) +
          Feature("Punch", {"Off", "On"}) + Feature("Sorter", {"Off", "On"}) + Feature("MultipleUp", {"1", "2"}) +
          Feature("Orientation", {"Portrait", "Landscape"}) + Feature("MarginShiftPosition", {"Left", "Top"}) +
          Feature("InstallableOptionList", o.installable);
  // StapleNeedsSimplex, LandscapeShifts and B5Simplex all ask for Duplex.None, which collides with
  // the locked LongEdge. PunchIsFree touches no locked feature, so it shows that the lock alone
  // blocks nothing. TwoUp asks for a change of the locked ImageOrder together with a free one of
  // Punch.
  text +=
      RuleArray("StapleNeedsSimplex", {"LIST(Staple.On,CHANGE,Duplex.None)"}) +
      RuleArray("PunchIsFree", {"LIST(Punch.On,CHANGE,Sorter.Off)"}) +
      RuleArray("LandscapeShifts", {"LIST(Orientation.Landscape,CHANGE,LIST(MarginShiftPosition.Top,Duplex.None))"}) +
      RuleArray("B5Simplex", {"LIST(PaperSize.B5,CHANGE,Duplex.None)"}) +
      RuleArray("NoA5Duplex", {"LIST(Duplex.LongEdge,NORMAL,NONE)", "LIST(PaperSize.A5,NOTALLOW,NONE)"}) +
      RuleArray("TwoUp", {"LIST(MultipleUp.2,CHANGE,LIST(ImageOrder.Right,Punch.On))"});
  if (o.image_order_asks_back) text += RuleArray("LeftOrder", {"LIST(ImageOrder.Left,CHANGE,Punch.Off)"});
  return text;
}

TEST(FinalSolutions, LockedFeaturesBlockTheirChangesOnCustomisedDrivers) {
  struct Case {
    const char* name;
    Options options;
    std::vector<std::pair<std::string, std::string>> commits;
    std::string feature, option;
    bool result;
    // Expected changes stand in alphabetical order of the feature, not in the order requested:
    // Duplex.None comes before the Staple.On that caused it. A false result can still carry
    // changes, as the blocked cases do.
    Solutions solutions;
    bool no_solution, installable, apply_partial;
  } cases[] = {
      // clang-format off
      {"blocked", {}, {}, "Staple", "On", false, {{"Duplex", "None"}, {"Staple", "On"}}, true, false, false},
      {"blocked installable", {.installable = {"Finisher", "Duplex"}}, {}, "Staple", "On", false,
       {{"Duplex", "None"}, {"Staple", "On"}}, true, true, false},
      {"not customised", {.customized = false}, {}, "Staple", "On", true,
       {{"Duplex", "None"}, {"Staple", "On"}}, false, false, false},
      {"nothing locked in the way", {}, {{"Sorter", "On"}}, "Punch", "On", true,
       {{"Punch", "On"}, {"Sorter", "Off"}}, false, false, false},
      {"orientation with margin shift", {}, {}, "Orientation", "Landscape", true,
       {{"Duplex", "None"}, {"MarginShiftPosition", "Top"}, {"Orientation", "Landscape"}}, false, false, false},
      // The current A5 is refused beside the locked duplex: the default A4 replaces it.
      {"paper size replaced by the default", {}, {{"PaperSize", "A5"}}, "PaperSize", "B5", false,
       {{"PaperSize", "A4"}}, true, false, true},
      {"paper size replaced by the first acceptable", {.paper_sizes = {"A5", "A4", "B5"}}, {{"PaperSize", "A5"}},
       "PaperSize", "B5", false, {{"PaperSize", "A4"}}, true, false, true},
      {"current paper size still acceptable", {}, {{"PaperSize", "A4"}}, "PaperSize", "B5", false,
       {{"Duplex", "None"}, {"PaperSize", "B5"}}, true, false, false},
      {"multiple up without the image order", {}, {}, "MultipleUp", "2", true,
       {{"MultipleUp", "2"}, {"Punch", "On"}}, false, false, false},
      {"multiple up whose image order asks back", {.image_order_asks_back = true}, {}, "MultipleUp", "2", false,
       {{"ImageOrder", "Right"}, {"MultipleUp", "2"}, {"Punch", "On"}}, true, false, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    qvtest::CstSetup setup(Description(c.options));
    // The paper sizes as the test gives them, the first the default.
    setup.manager->selections[0] = c.options.paper_sizes;
    // The pair is the current option and the default. A later commit of PaperSize replaces only
    // the first: with A4, A5, B5 and a commit of A5, the default stays A4. When A5 itself leads
    // the list, the default is refused too and the search has to go on to A4.
    setup.manager->held["PaperSize"] = {c.options.paper_sizes.front(), c.options.paper_sizes.front()};
    // The description's default is None, so the locked value has to be made current before the
    // rules can clash with it. The case's own commits follow.
    setup.Commit("Duplex", "LongEdge");
    for (const auto& [feature, option] : c.commits) setup.Commit(feature, option);
    // Confirms that the manager has read the keyword; otherwise a case could get its result for
    // the wrong reason.
    ASSERT_EQ(setup.manager->IsCustomizedDriver(), c.options.customized) << c.name;
    auto handler = Qvpf::CCstHandler::Create(setup.description.get(), setup.manager.get());
    Qvpf::CFinalSolutionsInfo final;
    EXPECT_EQ(Qvpf::FindFinalSolutions(handler.get(), nullptr, 0, c.feature, c.option, final), c.result) << c.name;
    EXPECT_EQ(final.GetSolutions(), c.solutions) << c.name;
    EXPECT_EQ(final.IsNoSolution(), c.no_solution) << c.name;
    EXPECT_EQ(final.IsInstallableOptionNeeded(), c.installable) << c.name;
    EXPECT_EQ(final.apply_partial, c.apply_partial) << c.name;
    // The search tries changes in the what-if model, and none of them may stay pending there once
    // it returns, whether it succeeded or not.
    EXPECT_TRUE(handler->GetDeviceModel()->GetPendingOptions().empty()) << c.name;
  }
}

TEST(FinalSolutions, AFailedSearchSetsNoFlag) {
  // The added rule refuses Punch.On outright, so no locked feature is involved.
  qvtest::CstSetup setup(Description({}) + RuleArray("NoPunch", {"LIST(Punch.On,NOTALLOW,NONE)"}));
  auto handler = Qvpf::CCstHandler::Create(setup.description.get(), setup.manager.get());
  Qvpf::CFinalSolutionsInfo final;
  EXPECT_FALSE(Qvpf::FindFinalSolutions(handler.get(), nullptr, 0, "Punch", "On", final));
  // In the blocked cases above, a false result comes with this flag set. Here the request itself
  // is refused, and callers can tell the two apart by the flag.
  EXPECT_FALSE(final.IsNoSolution());
  EXPECT_FALSE(final.apply_partial);
  EXPECT_FALSE(Qvpf::FindFinalSolutions(nullptr, nullptr, 0, "Punch", "On", final));
}

}  // namespace
