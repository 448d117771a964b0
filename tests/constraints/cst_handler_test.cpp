// The constraint handler: feature and option states, change checks with
// forced and normal rules, the solution search and macros; on small
// descriptions and on the sample printer.
#include "constraints/cst_handler.h"

#include <gtest/gtest.h>

#include "cst_test_util.h"
#include "support/forms_printer_util.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::Feature;
using qvtest::ForcedArray;
using qvtest::RuleArray;
using qvtest::Strings;
using Record = Qvpf::CWhyCstInfo::Record;
using Records = std::vector<Record>;
using Solutions = std::vector<Qvpf::CFinalSolutionsInfo::Solution>;

// The list merges by feature option, not by call: four calls leave two records. A record keeps the
// place of its first Add, and a stronger state replaces state and message together, so a message
// never ends up beside a state it was not given with. Strength follows the number: hiding beats 6,
// and 2 does not beat marked.
TEST(CstOptionsInfo, OneRecordPerOptionKeepsTheStrongestState) {
  Qvpf::CCstOptionsInfo info;
  info.Add("A4", Qvpf::kConstraintMarked, "WARNING_1");
  info.Add("A3", 6, "WARNING_2");
  info.Add("A4", 2, "WARNING_3");                      // weaker: kept as it was
  info.Add("A3", Qvpf::kConstraintHide, "WARNING_4");  // stronger: replaces
  ASSERT_EQ(info.GetList().size(), 2u);
  EXPECT_EQ(info.GetList()[0].option, "A4");
  EXPECT_EQ(info.GetList()[0].state, Qvpf::kConstraintMarked);
  EXPECT_EQ(info.GetList()[0].message, "WARNING_1");
  EXPECT_EQ(info.GetList()[1].option, "A3");
  EXPECT_EQ(info.GetList()[1].state, Qvpf::kConstraintHide);
  EXPECT_EQ(info.GetList()[1].message, "WARNING_4");
}

TEST(CstHandler, WithoutRulesNothingIsConstrainedOrProposed) {
  auto setup = qvtest::ManagerSetup::Uni(qvtest::FeatureText(
      "OutputBin", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: CenterTray"}, {"CenterTray", "FinisherTray"}));
  auto handler = Qvpf::CCstHandler::Create(setup->description.get(), setup->manager.get());
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(Qvpf::CCstHandler::Create(nullptr, setup->manager.get()), nullptr);
  Qvpf::CCstOptionsInfo info;
  // Having no rules is not an error: the call succeeds and lists nothing.
  EXPECT_TRUE(handler->GetOptionsInfo(nullptr, 0, "OutputBin", info));
  EXPECT_TRUE(info.GetList().empty());
  EXPECT_EQ(handler->GetConstraintKind("OutputBin"), Qvpf::kConstraintNone);

  // Without finisher settings the centre tray, which is the current bin.
  Qvpf::CCstHandler_OutputBin output_bin(handler.get(), setup->manager.get());
  EXPECT_EQ(output_bin.GetDeviceModel(), handler->GetDeviceModel());
  Qvpf::CFinalSolutionsInfo solutions;
  EXPECT_TRUE(output_bin.FindSolutions(nullptr, 0, "", "", solutions));
  EXPECT_EQ(solutions.Size(), 0u);
  // The wrapper also works without a handler. It proposes nothing, still reports success, and has
  // no device model to give.
  Qvpf::CCstHandler_OutputBin unwrapped(nullptr, setup->manager.get());
  EXPECT_TRUE(unwrapped.FindSolutions(nullptr, 0, "", "", solutions));
  EXPECT_EQ(solutions.Size(), 0u);
  EXPECT_EQ(unwrapped.GetDeviceModel(), nullptr);
}

// A handler over a description of plain features and the rule arrays.
class Handler : public ::testing::Test {
 protected:
  // The first option of each feature is the current one, which is why Banner starts with On: rules
  // that ask for Banner.Off then ask for a real change. "IsOpenNaviDialog" has to stay last,
  // because one test cuts the text off from that feature on.
  static std::string Features() {
    return Feature("Duplex", {"None", "LongEdge"}) + Feature("Staple", {"Off", "TopLeft"}) +
           Feature("Collate", {"Off", "On"}) + Feature("Banner", {"On", "Off"}) +
           Feature("InputBin", {"Tray1", "Tray2"}) + Feature("FinisherType", {"None", "Installed"}) +
           Feature("Punch", {"Off", "On"}) + Feature("IsOpenNaviDialog", {"False", "True"});
  }
  // Drops the old handler before the setup it was made over, since it works on that setup's
  // description and manager. A test may call this several times, and each call starts again from
  // the default options.
  void Make(const std::string& rules, const std::string& features = Features()) {
    handler_.reset();
    setup_ = std::make_unique<qvtest::CstSetup>(features + rules);
    handler_ = Qvpf::CCstHandler::Create(setup_->description.get(), setup_->manager.get());
    ASSERT_NE(handler_, nullptr);
  }
  // Leaves nothing pending, so several checks in a row do not influence one another.
  Qvpf::CWhyCstInfo Check(const std::string& feature, const std::string& option) {
    Qvpf::CWhyCstInfo why;
    EXPECT_TRUE(handler_->CheckChangeAndClear(nullptr, 0, feature, option, why));
    return why;
  }
  // The solutions, or "fails" as the only entry.
  Solutions Solve(const std::string& feature, const std::string& option) {
    // Also checks, for solved and failed searches alike, that the search took back its pending
    // options.
    Qvpf::CFinalSolutionsInfo solutions;
    const bool solved = handler_->FindSolutions(nullptr, 0, feature, option, solutions);
    EXPECT_TRUE(handler_->GetDeviceModel()->GetPendingOptions().empty());
    // A failed search may have left entries in the list; they are not returned, only the marker
    // is.
    return solved ? solutions.GetSolutions() : Solutions{{"fails", ""}};
  }

  // Declared before the handler so that it is destroyed after it, as members go in reverse order.
  std::unique_ptr<qvtest::CstSetup> setup_;
  std::unique_ptr<Qvpf::CCstHandler> handler_;
};

TEST_F(Handler, AChangeNoRuleMentionsSolvesToItself) {
  Make(RuleArray("Other", {"LIST(Staple.TopLeft,NOTALLOW,NONE)"}));
  Qvpf::CWhyCstInfo why = Check("Duplex", "LongEdge");
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_TRUE(why.GetConflicts().empty());
  EXPECT_EQ(Solve("Duplex", "LongEdge"), (Solutions{{"Duplex", "LongEdge"}}));
  // The same rule does answer for the option it names: NOTALLOW gives kind 6, and a refused change
  // has no solution.
  EXPECT_EQ(Check("Staple", "TopLeft").GetKind(), 6);
  EXPECT_EQ(Solve("Staple", "TopLeft"), (Solutions{{"fails", ""}}));
}

// A chain of CHANGE rules, each change asking for the next: F0.On asks for
// F1.On, and so on up to F<links>.On.
std::string Chain(int links) {
  // A chain of n links needs n + 1 features: Chain(19) has F0 to F19 and the rules Link0 to
  // Link18.
  std::string text;
  for (int i = 0; i <= links; ++i) text += Feature("F" + std::to_string(i), {"Off", "On"});
  for (int i = 0; i < links; ++i) {
    text += RuleArray("Link" + std::to_string(i), {"LIST(F" + std::to_string(i) + ".On,CHANGE,F" +
                                                   std::to_string(i + 1) + ".On)"});
  }
  return text;
}

TEST_F(Handler, NineteenFollowOnLinksSolveATwentiethFails) {
  // The empty second argument replaces the default features, so the chain stands alone.
  Make(Chain(19), {});
  Solutions solutions = Solve("F0", "On");
  // The requested change and its 19 follow-ons, each from Off to On.
  ASSERT_EQ(solutions.size(), 20u);
  // In keyword order.
  EXPECT_EQ(solutions[0], (Qvpf::CFinalSolutionsInfo::Solution{"F0", "On"}));
  // Keywords sort as text, so F10 comes before F2, and F9 is the last of the twenty.
  EXPECT_EQ(solutions[1], (Qvpf::CFinalSolutionsInfo::Solution{"F1", "On"}));
  EXPECT_EQ(solutions[2], (Qvpf::CFinalSolutionsInfo::Solution{"F10", "On"}));
  EXPECT_EQ(solutions[19], (Qvpf::CFinalSolutionsInfo::Solution{"F9", "On"}));

  // One link more: F20 would be reached at depth 20, and the whole search fails, not just its last
  // step.
  Make(Chain(20), {});
  EXPECT_EQ(Solve("F0", "On"), (Solutions{{"fails", ""}}));
  setup_->Commit("F20", "On");  // already there: the link still counts
  EXPECT_EQ(Solve("F0", "On"), (Solutions{{"fails", ""}}));
  // From F1 the last link is at depth 19, and F20 is in place already.
  EXPECT_EQ(Solve("F1", "On").size(), 19u);
}

TEST_F(Handler, AFollowOnAlreadyInPlaceIsNotEvaluated) {
  Make(RuleArray("Ask", {"LIST(Duplex.LongEdge,CHANGE,Staple.TopLeft)"}) +
       RuleArray("Refuse", {"LIST(Staple.TopLeft,NOTALLOW,NONE)"}));
  // Staple is Off, so the follow-on to TopLeft is a real change. It gets checked, and the second
  // rule refuses it.
  EXPECT_EQ(Solve("Duplex", "LongEdge"), (Solutions{{"fails", ""}}));
  setup_->Commit("Staple", "TopLeft");
  // With Staple at TopLeft the refusing rule is no longer asked, and the follow-on is not listed
  // as a solution either.
  EXPECT_EQ(Solve("Duplex", "LongEdge"), (Solutions{{"Duplex", "LongEdge"}}));
  // The requested change itself is always evaluated.
  EXPECT_EQ(Solve("Staple", "TopLeft"), (Solutions{{"fails", ""}}));
}

TEST_F(Handler, ForcedRulesComeFirst) {
  // One change, Duplex.LongEdge, is named by a forced and by a normal rule with different kinds
  // and texts, so the result shows which of them answered.
  Make(ForcedArray("Forced", {"LIST(Duplex.LongEdge,CHANGE,Staple.Off,Forced)"}) +
       RuleArray("Normal", {"LIST(Duplex.LongEdge,NOTALLOW,NONE,Normal)"}) +
       RuleArray("NormalOnly", {"LIST(Collate.On,SILENTCHANGE,Banner.Off)"}));
  Qvpf::CWhyCstInfo why = Check("Duplex", "LongEdge");
  // Kind 2 is the forced CHANGE. The normal refusal would have given 6, so it was not consulted.
  EXPECT_EQ(why.GetKind(), 2);
  EXPECT_EQ(why.GetResults(), (Records{{"Staple", "Off", 2}}));
  EXPECT_EQ(why.GetText(), "Forced");
  Qvpf::CWhyCstInfo both;
  EXPECT_TRUE(handler_->CheckChangeWithLog(nullptr, 0, "Duplex", "LongEdge", both));
  // The check with a log goes through both sets: kind and text are those of the normal rule, which
  // came later, while the forced rule's result is kept.
  EXPECT_EQ(both.GetKind(), 6);
  EXPECT_EQ(both.GetResults(), (Records{{"Staple", "Off", 2}}));
  EXPECT_EQ(both.GetText(), "Normal");
  // The log is attached to the model just for the call and taken off again.
  EXPECT_EQ(handler_->GetDeviceModel()->GetMacroSwitchMap(), nullptr);
  // No forced rule applies: the normal ones answer.
  why = Check("Collate", "On");
  EXPECT_EQ(why.GetKind(), 1);
  EXPECT_EQ(why.GetResults(), (Records{{"Banner", "Off", 1}}));
}

TEST_F(Handler, CheckWithLogListsTheSwitches) {
  Make("*ConstraintMacro: CM_Bin\n{\n  *Switch: FinisherType\n  {\n    *Case: Installed\n    {\n"
       "      *Return: Tray2\n    }\n  }\n  *Return: Tray1\n}\n" +
       RuleArray("Macro", {"LIST(InputBin.@CM_Bin,CHANGE,Punch.Off)", "LIST(Banner.On,NORMAL,NONE)"}));
  Qvpf::CWhyCstInfo why;
  EXPECT_TRUE(handler_->CheckChangeWithLog(nullptr, 0, "InputBin", "Tray1", why));
  EXPECT_EQ(why.GetKind(), 2);
  // FinisherType is None, so the macro falls through to Tray1 and the rule matches the requested
  // bin. The switch it read is recorded twice, once with 2 and once with 0.
  EXPECT_EQ(why.GetSwitches(), (Records{{"FinisherType", "None", 2}, {"FinisherType", "None", 0}}));
  // The same macro is evaluated here too, but without a log its switches are not recorded.
  EXPECT_TRUE(Check("InputBin", "Tray1").GetSwitches().empty());
}

TEST_F(Handler, ChangesGoSilentlyWhileNavigating) {
  const std::string rules = RuleArray("Staple", {"LIST(Duplex.LongEdge,CHANGE,Staple.Off)"}) +
                            RuleArray("Bin", {"LIST(Banner.Off,SELECTIONCHANGE,LIST(Staple.Off,InputBin.Tray2))"});
  Make(rules);
  // The baseline: with "IsOpenNaviDialog" at its default False, a CHANGE rule reports its own
  // kind.
  EXPECT_EQ(Check("Duplex", "LongEdge").GetKind(), 2);
  setup_->Commit("IsOpenNaviDialog", "True");
  // The rule is the same, but the setting turns the reported change, 2, into a silent one, 1.
  EXPECT_EQ(Check("Duplex", "LongEdge").GetKind(), 1);
  EXPECT_EQ(Check("Banner", "Off").GetKind(), 3);  // touches the input bin
  // Without the setting nothing changes.
  Make(rules, Features().substr(0, Features().find("*Feature: IsOpenNaviDialog")));
  EXPECT_EQ(Check("Duplex", "LongEdge").GetKind(), 2);
}

TEST_F(Handler, AForcedFollowOnThatMovesTheRequestFails) {
  // Duplex.LongEdge asks for Staple.TopLeft, and the forced rule on that asks for Duplex.None. A
  // solution that undoes the very change requested does not count as one.
  Make(RuleArray("Ask", {"LIST(Duplex.LongEdge,CHANGE,Staple.TopLeft)"}) +
       ForcedArray("Back", {"LIST(Staple.TopLeft,CHANGE,Duplex.None)"}));
  EXPECT_EQ(Solve("Duplex", "LongEdge"), (Solutions{{"fails", ""}}));
  EXPECT_EQ(Solve("Staple", "TopLeft"), (Solutions{{"Staple", "TopLeft"}}));  // Duplex is None already
}

TEST_F(Handler, SolutionsInKeywordOrderThenTheForcedPass) {
  Make(RuleArray("Staple", {"LIST(Staple.TopLeft,CHANGE,LIST(InputBin.Tray2,Collate.On))"}) +
       ForcedArray("Collate", {"LIST(Collate.On,SILENTCHANGE,Banner.Off)"}));
  // Staple.TopLeft brings InputBin.Tray2 and Collate.On, and these three are listed by keyword.
  // The forced rule on Collate.On is run afterwards and appends Banner.Off, which is why it stands
  // last although it sorts first.
  EXPECT_EQ(Solve("Staple", "TopLeft"),
            (Solutions{{"Collate", "On"}, {"InputBin", "Tray2"}, {"Staple", "TopLeft"}, {"Banner", "Off"}}));
}

TEST_F(Handler, ChecksLeaveTheEarlierOptionPending) {
  Make(RuleArray("Any", {"LIST(Duplex.LongEdge,CHANGE,Staple.TopLeft)"}));
  Qvpf::CCstDMM& model = *handler_->GetDeviceModel();
  Qvpf::CWhyCstInfo why;
  EXPECT_TRUE(handler_->CheckChange(nullptr, 0, "Duplex", "LongEdge", why, false));
  // The check tries LongEdge on the model and then puts the earlier option back as a pending one.
  // The model therefore reads None as before, but is not empty.
  EXPECT_EQ(model.GetPendingOptions(), (Qvpf::CCstDMM::PendingOptions{{"Duplex", "None"}}));
  why.Clear();
  model.SetOption("Duplex", "LongEdge");  // a pending option is the one put back
  EXPECT_TRUE(handler_->CheckChange(nullptr, 0, "Duplex", "None", why, false));
  EXPECT_EQ(model.GetPendingOptions(), (Qvpf::CCstDMM::PendingOptions{{"Duplex", "LongEdge"}}));
  EXPECT_TRUE(handler_->CheckChange(nullptr, 0, "Ghost", "X", why, false));
  // A feature the manager does not know has no earlier option to put back, and an empty one is
  // left pending in its place.
  EXPECT_EQ(model.GetPendingOptions().at("Ghost"), "");
  Check("Duplex", "LongEdge");
  // The clearing form of the check removes all pending options, including those of "Duplex" and
  // "Ghost" left by the calls above.
  EXPECT_TRUE(model.GetPendingOptions().empty());
}

TEST_F(Handler, FeatureStatesFromTheLastRefresh) {
  // Three cases of a normal state meeting a forced one: Staple has 9 against a forced 1, Punch has
  // 6 against a forced 9, and Banner has a forced state alone.
  Make(RuleArray("Staple", {"LIST(FinisherType.None,NORMAL,NONE)", "LIST(Staple,DIMOUT,NONE)"}) +
       RuleArray("Punch", {"LIST(FinisherType.None,NORMAL,NONE)", "LIST(Punch,NOTALLOW,NONE)"}) +
       ForcedArray("ForcedStaple", {"LIST(Staple,SILENTCHANGE,NONE)"}) +
       ForcedArray("ForcedPunch", {"LIST(Punch,DIMOUT,NONE)"}) + ForcedArray("ForcedBanner", {"LIST(Banner,HIDE,NONE)"}));
  // The DIMOUT rule applies already, but the kinds come from stored states, which are empty until
  // the first refresh.
  EXPECT_EQ(handler_->GetConstraintKind("Staple"), 0);
  handler_->RefreshFeaturesInfo();
  EXPECT_EQ(handler_->GetConstraintKind("Staple"), 9);  // a forced state below 6 does not replace it
  EXPECT_EQ(handler_->GetConstraintKind("Punch"), 9);   // a forced one replaces 6
  EXPECT_EQ(handler_->GetConstraintKind("Banner"), 10);
  EXPECT_EQ(handler_->GetConstraintKind("Duplex"), 0);
  // A null name is answered like a feature without a state.
  EXPECT_EQ(handler_->GetConstraintKind(nullptr), 0);
  setup_->Commit("FinisherType", "Installed");
  // The finisher is there now and the DIMOUT condition no longer holds, but the stored 9 is given
  // until the next refresh.
  EXPECT_EQ(handler_->GetConstraintKind("Staple"), 9);
  handler_->RefreshFeaturesInfo();
  // The normal rule has dropped out, so the forced SILENTCHANGE, too weak to replace 9 before, now
  // stands alone.
  EXPECT_EQ(handler_->GetConstraintKind("Staple"), 1);
  EXPECT_EQ(handler_->GetConstraintKind("Punch"), 9);

  Qvpf::CCstFeaturesInfo info;
  EXPECT_TRUE(handler_->GetFeaturesInfo(nullptr, 0, info));
  // One record for each of the three features, however many arrays mention it.
  ASSERT_EQ(info.GetList().size(), 3u);
  EXPECT_EQ(info.GetList()[0].feature, "Staple");  // the forced ones, in their order
}

TEST_F(Handler, OptionStatesOfNormalAndForcedRules) {
  // Each option is named by one normal and one forced rule: LongEdge by 6 and 9, TopLeft by 5 and
  // 1.
  Make(RuleArray("Refuse", {"LIST(Duplex.LongEdge,NOTALLOW,NONE,Refused)"}) +
       ForcedArray("Dim", {"LIST(Duplex.LongEdge,DIMOUT,NONE,Dimmed)"}) +
       ForcedArray("Silent", {"LIST(Staple.TopLeft,SILENTCHANGE,NONE,Silent)"}) +
       RuleArray("Mark", {"LIST(Staple.TopLeft,MARKED,NONE,Marked)"}));
  Qvpf::CCstOptionsInfo duplex;
  EXPECT_TRUE(handler_->GetOptionsInfo(nullptr, 0, "Duplex", duplex));
  ASSERT_EQ(duplex.GetList().size(), 1u);
  // The forced 9 takes the place of the normal 6 and brings its own message along; no second
  // record is added.
  EXPECT_EQ(duplex.GetList()[0].state, 9);
  EXPECT_EQ(duplex.GetList()[0].message, "Dimmed");
  Qvpf::CCstOptionsInfo staple;
  handler_->GetOptionsInfo(nullptr, 0, "Staple", staple);
  ASSERT_EQ(staple.GetList().size(), 1u);
  // Here the forced 1 wins over the normal 5, so the outcome is not simply the higher number, as
  // it is when CCstOptionsInfo::Add is called directly.
  EXPECT_EQ(staple.GetList()[0].state, 1);  // below 6 over below 6: the forced one
  EXPECT_EQ(staple.GetList()[0].message, "Silent");
}

// The hide arrays: every array that is one unconditional HIDE rule, loaded
// and evaluated once.
class CountingHandler : public Qvpf::CCstHandler {
 public:
  using CCstHandler::CCstHandler;
  // Counts the call and then does the base class's work, so the handler behaves as usual while the
  // test sees how often it loads.
  void LoadHideConstraintsArrays() override {
    ++loads;
    CCstHandler::LoadHideConstraintsArrays();
  }
  int loads = 0;
};

TEST_F(Handler, HideStatesAreWorkedOutOnce) {
  // Only the first array qualifies. "HidePunch" has a condition before its rule, "DimStaple" is no
  // HIDE, and "HideOption" names an option where a whole feature is needed.
  Make(RuleArray("HideBanner", {"LIST(Banner,HIDE,NONE)"}) +
       RuleArray("HidePunch", {"LIST(FinisherType.None,NORMAL,NONE)", "LIST(Punch,HIDE,NONE)"}) +
       RuleArray("DimStaple", {"LIST(Staple,DIMOUT,NONE)"}) + RuleArray("HideOption", {"LIST(Collate.On,HIDE,NONE)"}));
  // A handler of the test's own, over the same description and manager, since the one from Make
  // does not count.
  CountingHandler handler(setup_->description.get(), setup_->manager.get());
  Qvpf::CCstFeaturesInfo* first = nullptr;
  ASSERT_TRUE(handler.GetAllFeaturesInfo(&first));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetList().size(), 1u);
  EXPECT_EQ(first->GetList()[0].feature, "Banner");
  EXPECT_EQ(first->GetList()[0].state, 10);
  Qvpf::CCstFeaturesInfo* second = nullptr;
  ASSERT_TRUE(handler.GetAllFeaturesInfo(&second));
  // The second call gives the same list again, so the pointer belongs to the handler and callers
  // must not delete it.
  EXPECT_EQ(second, first);
  EXPECT_EQ(handler.loads, 1);
}

TEST_F(Handler, MacrosThroughTheHandler) {
  Make("*ConstraintMacro: CM_Bins\n{\n  *Switch: Duplex\n  {\n    *Case: LongEdge\n    {\n      *Return: Tray2\n"
       "    }\n  }\n  *Return: !Tray2\n}\n");
  Strings out = {"Tray1"};
  EXPECT_TRUE(handler_->EvaluateMacro("@CM_Bins", "InputBin", out));
  // Duplex is None, so "!Tray2" leaves Tray1 of the two bins. It is in the list already: the call
  // succeeds and adds nothing.
  EXPECT_EQ(out, (Strings{"Tray1"}));
  setup_->Commit("Duplex", "LongEdge");
  EXPECT_TRUE(handler_->EvaluateMacro("@CM_Bins", "InputBin", out));
  // LongEdge now matches the case, and Tray2 goes behind what was there.
  EXPECT_EQ(out, (Strings{"Tray1", "Tray2"}));
  for (const char* no_macro : {"Tray1", "@CM_Missing", "#>1"}) {
    // False means that the text gave no macro to evaluate, and the list stays as it was.
    EXPECT_FALSE(handler_->EvaluateMacro(no_macro, "InputBin", out)) << no_macro;
  }
  EXPECT_EQ(out, (Strings{"Tray1", "Tray2"}));
}

TEST_F(Handler, TheActionIsMadeForTheKindOfTheCheck) {
  Make(RuleArray("Refuse", {"LIST(Duplex.LongEdge,NOTALLOW,NONE)"}));
  Qvpf::CWhyCstInfo why;
  // Checks the change, fills the record and picks the action by the kind found, all in one call.
  // Nothing is carried out yet.
  const std::unique_ptr<Qvpf::CConstraintAction> action = handler_->CreateAction("Duplex", "LongEdge", why);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetKind(), 6);
  EXPECT_EQ(why.GetKind(), 6);
  EXPECT_TRUE(handler_->GetDeviceModel()->GetPendingOptions().empty());
  for (int kind = 0; kind <= 10; ++kind) {
    // Of the kinds 0 to 10, only 6, 9 and 10 keep an option from being chosen: the refused, dimmed
    // and hidden ones.
    EXPECT_EQ(handler_->IsSelectableKind(kind), kind != 6 && kind != 9 && kind != 10) << kind;
    // Kinds 1 to 4 bring other changes with them. Marked, 5, is thus selectable without being a
    // change.
    EXPECT_EQ(handler_->IsChangeKind(kind), kind >= 1 && kind <= 4) << kind;
  }
}

TEST_F(Handler, AnotherDeviceModel) {
  // Staple.TopLeft is refused only while there is no finisher, so the answer tells which manager
  // the handler is reading.
  Make(RuleArray("Refuse", {"LIST(FinisherType.None,NORMAL,NONE)", "LIST(Staple.TopLeft,NOTALLOW,NONE)"}));
  qvtest::CstSetup other(Features());
  other.Commit("FinisherType", "Installed");
  // Left pending on purpose, to show that the reset drops what was tried over the previous
  // manager.
  handler_->GetDeviceModel()->SetOption("Duplex", "LongEdge");
  handler_->ResetDeviceModel(other.manager.get());
  EXPECT_TRUE(handler_->GetDeviceModel()->GetPendingOptions().empty());
  // The rules still come from the handler's own description; the other manager supplies the
  // settings, and there a finisher is installed.
  EXPECT_EQ(Check("Staple", "TopLeft").GetKind(), 0);
  handler_->ResetDeviceModel(setup_->manager.get());
  EXPECT_EQ(Check("Staple", "TopLeft").GetKind(), 6);
}

// The manager of an installed printer makes its handler on first need, asks
// it for the states of whole features and for what printing needs.
TEST(ManagersHandler, FeatureStatesAndPrintStart) {
  // Staple is dimmed without a finisher, Duplex is hidden unconditionally, and the last rule is
  // tied to the start of printing, not to a feature option.
  qvtest::InstalledPrinter printer(
      Feature("Staple", {"Off", "TopLeft"}) + Feature("Banner", {"On", "Off"}) + Feature("Duplex", {"None", "LongEdge"}) +
      Feature("FinisherType", {"None", "Installed"}) +
      RuleArray("Staple", {"LIST(FinisherType.None,NORMAL,NONE)", "LIST(Staple,DIMOUT,NONE)"}) +
      RuleArray("Duplex", {"LIST(Duplex,HIDE,NONE)"}) +
      RuleArray("Print", {"LIST(Printing:START,SILENTCHANGE,Banner.Off)"}));
  Qvpf::CDeviceModelMgr manager;
  printer.Attach(manager);
  // Both a dimmed and a hidden feature count as not enabled; the two kinds are not told apart
  // here.
  EXPECT_FALSE(manager.IsFeatureEnabled("Staple"));
  EXPECT_FALSE(manager.IsFeatureEnabled("Duplex"));
  EXPECT_TRUE(manager.IsFeatureEnabled("Banner"));
  ASSERT_EQ(manager.SetOptionString("FinisherType", "Installed"), S_OK);
  EXPECT_TRUE(manager.CheckConstraints());
  // The rule's condition, FinisherType.None, no longer holds, so Staple is no longer dimmed.
  EXPECT_TRUE(manager.IsFeatureEnabled("Staple"));

  Qvpf::CFinalSolutionsInfo solutions;
  ASSERT_TRUE(manager.CollectFinalSolutions(solutions));
  // The start of printing is itself the requested change and is listed beside the Banner.Off it
  // brings, in keyword order.
  EXPECT_EQ(solutions.GetSolutions(), (Solutions{{"Banner", "Off"}, {"Printing", "START"}}));
  EXPECT_TRUE(manager.RunFinalSolutions());
  // Collecting only lists the solutions; it is the run that writes the option to the manager.
  EXPECT_EQ(qvtest::OptionOf(manager, "Banner"), "Off");
}

// The sample printer's own rules.
class SampleRules : public qvtest::PaperTest {
 protected:
  // The base class prepares first. The handler is made last, because it needs the description and
  // the manager of the finished setup.
  void SetUp() override {
    PaperTest::SetUp();
    setup_ = qvtest::PrinterManager::Sample(false);
    handler_ = Qvpf::CCstHandler::Create(manager().GetDescription(), &manager());
    ASSERT_NE(handler_, nullptr);
  }
  void TearDown() override {
    // The handler goes before the base class takes its part down, since it still points to the
    // manager.
    handler_.reset();
    PaperTest::TearDown();
  }
  void Commit(const char* feature, const char* option) {
    ASSERT_EQ(manager().SetOptionString(feature, option), S_OK) << feature;
  }
  Qvpf::CWhyCstInfo Check(const std::string& feature, const std::string& option) {
    Qvpf::CWhyCstInfo why;
    handler_->CheckChangeAndClear(nullptr, 0, feature, option, why);
    return why;
  }
  // Uses the same "fails" marker as the fixture above, so a failed search cannot be mistaken for
  // an empty list.
  Solutions Solve(const std::string& feature, const std::string& option) {
    Qvpf::CFinalSolutionsInfo solutions;
    return handler_->FindSolutions(nullptr, 0, feature, option, solutions) ? solutions.GetSolutions()
                                                                          : Solutions{{"fails", ""}};
  }

  // Works on the fixture's manager through a plain pointer and must not outlive it.
  std::unique_ptr<Qvpf::CCstHandler> handler_;
};

TEST_F(SampleRules, DuplexNeedsItsModule) {
  EXPECT_EQ(Check("Duplex", "DuplexLongEdge").GetKind(), 0);
  Commit("DuplexOption", "False");
  Qvpf::CWhyCstInfo why = Check("Duplex", "DuplexLongEdge");
  EXPECT_EQ(why.GetKind(), 6);
  // The record names the setting that stands in the way, with its current option, and not the
  // requested change.
  EXPECT_EQ(why.GetConflicts(), (Records{{"DuplexOption", "False", 0}}));
  EXPECT_EQ(Solve("Duplex", "DuplexLongEdge"), (Solutions{{"fails", ""}}));
}

TEST_F(SampleRules, PaperTypesBringTheirChanges) {
  // The envelope type brings the bypass tray along, and both are listed by keyword.
  EXPECT_EQ(Solve("PaperType", "Envelope"), (Solutions{{"InputBin", "Bypass"}, {"PaperType", "Envelope"}}));
  Commit("Duplex", "DuplexLongEdge");
  Qvpf::CWhyCstInfo why = Check("PaperType", "OHP");
  // Kind 1 is a silent change: transparencies switch the duplex off instead of being refused
  // beside it.
  EXPECT_EQ(why.GetKind(), 1);
  EXPECT_EQ(why.GetResults(), (Records{{"Duplex", "None", 1}}));
  EXPECT_EQ(Solve("PaperType", "OHP"), (Solutions{{"Duplex", "None"}, {"PaperType", "OHP"}}));
  // No staple on transparencies, and none without a finisher.
  Commit("PaperType", "OHP");
  Commit("FinisherType", "LightFinisher");
  // A finisher is installed at this point, so the refusal comes from the paper type committed just
  // before.
  EXPECT_EQ(Check("Stapling", "TopLeft").GetKind(), 6);
  Qvpf::CCstOptionsInfo states;
  handler_->GetOptionsInfo(nullptr, 0, "Stapling", states);
  // Off is listed too: choosing it silently sets the staple kind the job reads.
  ASSERT_EQ(states.GetList().size(), 5u);
  EXPECT_EQ(states.GetList()[0].option, "TopLeft");
  EXPECT_EQ(states.GetList()[0].state, 6);
  EXPECT_EQ(states.GetList()[4].option, "Off");
  EXPECT_EQ(states.GetList()[4].state, 1);
  Commit("FinisherType", "None");
  // Starts from an empty list. States are merged into the records already there, so the earlier
  // ones could otherwise remain.
  states = Qvpf::CCstOptionsInfo();
  handler_->GetOptionsInfo(nullptr, 0, "Stapling", states);
  ASSERT_EQ(states.GetList().size(), 5u);
  EXPECT_EQ(states.GetList()[3].option, "DualTop");
  // Without a finisher the staple position is dimmed, 9, where the paper type alone gave TopLeft a
  // refusal, 6.
  EXPECT_EQ(states.GetList()[3].state, 9);
}

}  // namespace
