// Rule arrays loaded from a description, and the records they fill.
#include <gtest/gtest.h>

#include "constraints/constraint.h"
#include "constraints/cst_dmm.h"
#include "cst_test_util.h"

namespace {

using qvtest::Feature;
using qvtest::RuleArray;
using qvtest::Strings;
using Record = Qvpf::CWhyCstInfo::Record;
using Records = std::vector<Record>;

// Flattens the list to (feature, state) pairs in stored order, so one comparison checks the states
// and the position of every record.
std::vector<std::pair<std::string, int>> States(const Qvpf::CCstFeaturesInfo& info) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& record : info.GetList()) out.emplace_back(record.feature, record.state);
  return out;
}

// Add keeps one record per feature, at the place of its first Add, and the higher state wins:
// Staple stays 2 when 1 arrives, Punch rises from 9 to 10. Merge follows a different rule, which
// the table and the second merge below pin down.
TEST(CstFeaturesInfo, AddKeepsTheStrongerAndMergeKeepsRefusals) {
  Qvpf::CCstFeaturesInfo info;
  info.Add("Staple", 2);
  info.Add("Punch", 9);
  info.Add("Staple", 1);
  info.Add("Punch", 10);
  EXPECT_EQ(States(info), (std::vector<std::pair<std::string, int>>{{"Staple", 2}, {"Punch", 10}}));

  // (existing, other) -> result
  const int merges[][3] = {{10, 1, 10}, {6, 9, 9}, {2, 1, 1}, {6, 5, 6}, {5, 6, 6}, {9, 0, 9}, {0, 10, 10}};
  // An existing state of 6 or more survives an incoming one below 6 (10 with 1 stays 10, 9 with 0
  // stays 9). In the other rows the incoming state replaces the old one even when it is lower: 2
  // merged with 1 gives 1, where Add would have kept 2.
  for (const auto& m : merges) {
    Qvpf::CCstFeaturesInfo existing;
    existing.Add("F", m[0]);
    Qvpf::CCstFeaturesInfo other;
    other.Add("F", m[1]);
    existing.Merge(other);
    EXPECT_EQ(States(existing), (std::vector<std::pair<std::string, int>>{{"F", m[2]}})) << m[0] << " " << m[1];
  }
  Qvpf::CCstFeaturesInfo other;
  other.Add("New2", 1);
  other.Add("Staple", 9);
  other.Add("New1", 4);
  // Staple goes from 2 to 9 in its old place. Features new to info are appended in the order other
  // holds them, New2 before New1, so the result is not sorted by name.
  info.Merge(other);
  EXPECT_EQ(States(info), (std::vector<std::pair<std::string, int>>{
                              {"Staple", 9}, {"Punch", 10}, {"New2", 1}, {"New1", 4}}));
  info.Clear();
  EXPECT_TRUE(info.GetList().empty());
}

// State and message have to move as a pair, or a user would see the text of one rule beside the
// effect of another. A3 goes from 2 to 1 and takes "Silent" with it, A4 keeps both 6 and
// "Refused", and the unknown B5 is appended with its own message.
TEST(CstOptionsInfo, MergeTakesStateAndMessageTogether) {
  Qvpf::CCstOptionsInfo info;
  info.Add("A4", 6, "Refused");
  info.Add("A3", 2, "Changed");
  Qvpf::CCstOptionsInfo other;
  other.Add("A4", 1, "Silent");  // below 6 over 6: kept
  other.Add("A3", 1, "Silent");
  other.Add("B5", 9, "Dimmed");
  info.Merge(other);
  const auto& list = info.GetList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].state, 6);
  EXPECT_EQ(list[0].message, "Refused");
  EXPECT_EQ(list[1].state, 1);
  EXPECT_EQ(list[1].message, "Silent");
  EXPECT_EQ(list[2].option, "B5");
  EXPECT_EQ(list[2].message, "Dimmed");
}

// Conflicts are unique by feature and the first one stays: Tray2 is dropped although its kind 6 is
// higher than the 0 of Tray1. Results are not filtered, so adding the same Duplex record twice
// leaves two.
TEST(WhyCstInfo, OneConflictPerFeatureAndClear) {
  Qvpf::CWhyCstInfo why;
  why.AddConflict("InputBin", "Tray1", 0);
  why.AddConflict("InputBin", "Tray2", 6);
  why.AddResult("Duplex", "None", 2);
  why.AddResult("Duplex", "None", 2);
  why.AddSwitch("Finisher", "None", 2);
  why.SetKind(6);
  why.SetText("Note");
  EXPECT_EQ(why.GetConflicts(), (Records{{"InputBin", "Tray1", 0}}));
  EXPECT_EQ(why.GetResults().size(), 2u);
  // Clear has to reset the kind and the text as well as the three lists, since a record that is
  // used again would otherwise carry over the outcome of the previous check.
  why.Clear();
  EXPECT_TRUE(why.GetConflicts().empty());
  EXPECT_TRUE(why.GetResults().empty());
  EXPECT_TRUE(why.GetSwitches().empty());
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_EQ(why.GetText(), "");
}

TEST(FinalSolutionsInfo, FlagsStartCleared) {
  Qvpf::CFinalSolutionsInfo solutions;
  EXPECT_FALSE(solutions.IsNoSolution());
  EXPECT_FALSE(solutions.IsInstallableOptionNeeded());
  EXPECT_FALSE(solutions.apply_partial);
  solutions.SetNoSolution(true);
  solutions.SetInstallableOptionNeeded(true);
  EXPECT_TRUE(solutions.IsNoSolution());
  EXPECT_TRUE(solutions.IsInstallableOptionNeeded());
}

// Arrays of one description, checked through the what-if model as the
// handler does: the change pending, then Check.
class RuleArrays : public ::testing::Test {
 protected:
  // Builds a description from a fixed set of features, two macros and the given arrays, then loads
  // one CConstraintsArray per "*ConstraintsArray:" entry, so arrays_[i] is the i-th entry found.
  // CM_Bins names two options, while CM_NoBin takes an option away from itself and so names none.
  void Make(const std::string& arrays) {
    setup_ = std::make_unique<qvtest::CstSetup>(
        Feature("InputBin", {"Tray1", "Tray2"}) + Feature("PaperType", {"Plain", "Transparency", "Labels"}) +
        Feature("Duplex", {"None", "LongEdge"}) + Feature("Staple", {"Off", "TopLeft"}) +
        Feature("Collate", {"On", "Off"}) + Feature("OutputBin", {"Center", "Side", "Top"}) +
        Feature("IsOpenNaviDialog", {"False", "True"}) + Feature("Comment", {"none"}) +
        "*ConstraintMacro: CM_Bins\n{\n  *Return: LIST(Side,Top)\n}\n"
        "*ConstraintMacro: CM_NoBin\n{\n  *Return: Ghost-Ghost\n}\n" + arrays);
    arrays_.clear();
    std::vector<Qvpf::NodeHandle> entries;
    setup_->access.GetChildNodes(nullptr, "*ConstraintsArray:", entries);
    for (const auto& entry : entries) {
      arrays_.push_back(std::make_unique<Qvpf::CConstraintsArray>(&setup_->access, &setup_->model, entry));
    }
  }
  // Runs one pending change through all arrays with a single record, so kinds, results and texts
  // of several arrays add up in it. The arrays must return true even when no rule fires; whether
  // one fired shows in the record. The pending option is removed at the end, and a value the test
  // had set earlier for the same feature is not put back.
  Qvpf::CWhyCstInfo Check(const std::string& feature, const std::string& option) {
    Qvpf::CWhyCstInfo why;
    setup_->model.SetOption(feature, option);
    for (const auto& array : arrays_) EXPECT_TRUE(array->Check(feature, option, why));
    setup_->model.RemoveOption(feature);
    return why;
  }
  // Unlike Check this makes no change pending: the states follow from the model as the test left
  // it. One collector serves all arrays, so their states for the same option compete.
  std::vector<std::pair<std::string, int>> OptionStates(const std::string& feature) {
    Qvpf::CCstOptionsInfo info;
    for (const auto& array : arrays_) EXPECT_TRUE(array->CollectOptions(feature, info));
    std::vector<std::pair<std::string, int>> out;
    for (const auto& record : info.GetList()) out.emplace_back(record.option, record.state);
    return out;
  }

  // The arrays hold pointers to the access and model inside setup_. Members are destroyed in
  // reverse order of declaration, so setup_ must stay declared before arrays_ to outlive them.
  std::unique_ptr<qvtest::CstSetup> setup_;
  std::vector<std::unique_ptr<Qvpf::CConstraintsArray>> arrays_;
};

TEST_F(RuleArrays, ARuleFiresWhenTheOtherTriggersHold) {
  Make(RuleArray("NoTransparencyFromTray1",
                 {"LIST(InputBin.Tray1, NORMAL, NONE)", "LIST(PaperType.Transparency, NOTALLOW, NONE, WARNING_1)"}));
  ASSERT_EQ(arrays_.size(), 1u);
  ASSERT_EQ(arrays_[0]->GetRules().size(), 2u);  // blanks after the commas as in the compact form
  // InputBin was not set, so its first listed option, Tray1, is in force and the NORMAL condition
  // holds. NOTALLOW gives kind 6, while the conflict carries the kind of the rule it comes from, 0
  // for NORMAL.
  Qvpf::CWhyCstInfo why = Check("PaperType", "Transparency");
  EXPECT_EQ(why.GetKind(), 6);
  EXPECT_EQ(why.GetConflicts(), (Records{{"InputBin", "Tray1", 0}}));
  EXPECT_TRUE(why.GetResults().empty());
  EXPECT_EQ(why.GetText(), "WARNING_1");
  // Another tray: nothing.
  setup_->model.SetOption("InputBin", "Tray2");
  why = Check("PaperType", "Transparency");
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_TRUE(why.GetConflicts().empty());
  // The NORMAL rule itself never fires.
  setup_->model.SetOption("InputBin", "Tray1");
  // The earlier Check calls removed PaperType from the model. Without setting it again the other
  // trigger would not hold, and the zero kind below would prove nothing about NORMAL rules.
  setup_->model.SetOption("PaperType", "Transparency");
  why = Check("InputBin", "Tray1");
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_TRUE(why.GetConflicts().empty());
}

TEST_F(RuleArrays, ConditionsOnFeaturesTheModelDoesNotKnow) {
  Make(RuleArray("Unknown", {"LIST(Ghost.X,NORMAL,NONE)", "LIST(Duplex.LongEdge,NOTALLOW,NONE)"}) +
       // "PageOrder" counts as present though nothing answers for it.
       RuleArray("Unreadable", {"LIST(PageOrder.Reverse,NORMAL,NONE)", "LIST(Staple.TopLeft,NOTALLOW,NONE)"}) +
       // Rules on a whole feature and events are never conditions.
       RuleArray("Whole", {"LIST(Collate,HIDE,NONE)", "LIST(AllProp:OPEN,SILENTCHANGE,Collate.On)"}) +
       RuleArray("Labels", {"LIST(PaperType.Labels,SILENTCHANGE,Collate.Off)",
                            "LIST(AllProp:OPEN,SILENTCHANGE,Duplex.None)"}));
  // Ghost is not in the description, so its condition is passed over and NOTALLOW fires. The
  // PageOrder condition in the next check counts as unmet instead, which holds its rule back.
  EXPECT_EQ(Check("Duplex", "LongEdge").GetKind(), 6);
  EXPECT_EQ(Check("Staple", "TopLeft").GetKind(), 0);
  // The event rule in the same array neither blocks the PaperType rule nor appears as a conflict.
  // SILENTCHANGE gives both the kind and the result state, 1.
  Qvpf::CWhyCstInfo why = Check("PaperType", "Labels");
  EXPECT_EQ(why.GetKind(), 1);
  EXPECT_TRUE(why.GetConflicts().empty());
  EXPECT_EQ(why.GetResults(), (Records{{"Collate", "Off", 1}}));
  // The event fires only when asked about itself (and the other array's
  // trigger does not hold).
  why = Check("AllProp", "OPEN");
  EXPECT_EQ(why.GetResults(), (Records{{"Collate", "On", 1}}));
  EXPECT_EQ(Check("AllProp", "CLOSE").GetKind(), 0);
  Qvpf::CCstFeaturesInfo features;
  for (const auto& array : arrays_) array->CollectFeatures(features);
  // Of all the rules here, the one on the whole Collate feature is what yields a feature state, 10
  // for HIDE; triggers that name options or events add none.
  EXPECT_EQ(States(features), (std::vector<std::pair<std::string, int>>{{"Collate", 10}}));
  // Index 2 is "Whole", where an event rule stands beside the HIDE rule.
  EXPECT_FALSE(arrays_[2]->IsSingleHideRule());
}

TEST_F(RuleArrays, KindsAddUpAndMarkedOnlyNames) {
  Make(RuleArray("Two", {"LIST(PaperType.Labels,CHANGE,Duplex.None,First)",
                         "LIST(PaperType.!Plain,DIMOUT,Staple.Off,Second)", "LIST(PaperType.Labels,MARKED,NONE,Third)"}) +
       RuleArray("Marked", {"LIST(PaperType.Transparency,MARKED,NONE,Mark)"}));
  // Labels satisfies all three triggers of "Two", as "!Plain" covers it too. The kind ends at 9
  // from DIMOUT, each result keeps the kind of its own rule (2 and 9), and the text is that of the
  // last rule that fired.
  Qvpf::CWhyCstInfo why = Check("PaperType", "Labels");
  EXPECT_EQ(why.GetKind(), 9);
  EXPECT_EQ(why.GetResults(), (Records{{"Duplex", "None", 2}, {"Staple", "Off", 9}}));
  EXPECT_EQ(why.GetText(), "Third");
  // The DIMOUT rule needs the CHANGE rule's trigger: only MARKED fires, and
  // it names the message without raising the kind.
  why = Check("PaperType", "Transparency");
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_EQ(why.GetText(), "Mark");
  EXPECT_EQ(why.GetConflicts(), Records{});
}

TEST_F(RuleArrays, ResultsResolvedWhenTheRuleFires) {
  Make(RuleArray("Out", {"LIST(Staple.TopLeft,CHANGE,LIST(OutputBin.@CM_Bins,OutputBin.@CM_NoBin,"
                         "OutputBin.@CM_Missing,Comment.CURRENT_PAPERSIZE,Comment.CURRENT_OUTPUTPAPERSIZE))"}));
  // PaperSize is not among the features Make describes, so this pending value is what
  // CURRENT_PAPERSIZE reads. A5 is accepted as a result although Comment does not list it as an
  // option.
  setup_->model.SetOption("PaperSize", "A5");
  Qvpf::CWhyCstInfo why = Check("Staple", "TopLeft");
  // The first option a macro names; a macro that names none, or none that
  // exists, gives no result; "CURRENT_OUTPUTPAPERSIZE" cannot be read here.
  EXPECT_EQ(why.GetResults(), (Records{{"OutputBin", "Side", 2}, {"Comment", "A5", 2}}));
}

TEST_F(RuleArrays, OptionStatesByTheOtherTriggers) {
  Make(RuleArray("Collate", {"LIST(Staple.TopLeft,CHANGE,Collate.On)"}) +
       RuleArray("Paper", {"LIST(Staple.TopLeft,SELECTIONCHANGE,PaperType.Plain)"}) +
       RuleArray("Refused", {"LIST(Duplex.None,NORMAL,NONE)", "LIST(Staple.!Off,NOTALLOW,NONE)"}) +
       RuleArray("NotOnDuplex", {"LIST(Duplex.LongEdge,NORMAL,NONE)", "LIST(Staple.TopLeft,DIMOUT,NONE)"}) +
       RuleArray("Normal", {"LIST(Staple.Off,NORMAL,NONE)"}));
  using States = std::vector<std::pair<std::string, int>>;
  // Duplex is None, so "Refused" applies with 6 and outranks the 2 and 3 of the first two arrays,
  // while "NotOnDuplex" stays out. Staple.Off gets no record, because a NORMAL rule contributes no
  // state.
  EXPECT_EQ(OptionStates("Staple"), (States{{"TopLeft", 6}}));
  setup_->model.SetOption("Duplex", "LongEdge");
  // With LongEdge the two conditions swap: "Refused" drops out and DIMOUT gives 9.
  EXPECT_EQ(OptionStates("Staple"), (States{{"TopLeft", 9}}));
  setup_->model.SetOption("Staple", "TopLeft");  // the feature's own option does not count
  EXPECT_EQ(OptionStates("Staple"), (States{{"TopLeft", 9}}));
  setup_->model.SetOption("Duplex", "None");
  EXPECT_EQ(OptionStates("Staple"), (States{{"TopLeft", 6}}));
  // Duplex is a trigger in NORMAL rules alone, so nothing is collected for it.
  EXPECT_TRUE(OptionStates("Duplex").empty());
}

// While the navigation dialog is open, a CHANGE rule is left out unless its results touch a paper
// or tray feature. "Collate" changes Collate alone and yields nothing; "Paper" also sets PaperType
// and keeps its state 2.
TEST_F(RuleArrays, ChangesWhileNavigatingByTheirResults) {
  Make(RuleArray("Collate", {"LIST(Staple.TopLeft,CHANGE,Collate.On)"}) +
       RuleArray("Paper", {"LIST(Staple.TopLeft,CHANGE,LIST(Collate.On,PaperType.Plain))"}));
  Qvpf::CCstOptionsInfo collate;
  Qvpf::CCstOptionsInfo paper;
  setup_->model.SetOption("IsOpenNaviDialog", "True");
  arrays_[0]->CollectOptions("Staple", collate);
  arrays_[1]->CollectOptions("Staple", paper);
  EXPECT_TRUE(collate.GetList().empty());
  ASSERT_EQ(paper.GetList().size(), 1u);
  EXPECT_EQ(paper.GetList()[0].state, 2);
  using Results = std::vector<Qvpf::CConstraint::Result>;
  EXPECT_TRUE(arrays_[0]->IsSuppressedInNavigation(3, Results{{"Collate", "On"}}));
  // A silent change (1) is not suppressed, whereas 3 with the same results is.
  EXPECT_FALSE(arrays_[0]->IsSuppressedInNavigation(1, Results{{"Collate", "On"}}));
  // One of these features among the results is enough to keep the rule; the option "x" shows that
  // the value plays no part.
  for (const char* paper_feature : {"PaperSize", "PaperType", "BypassPaperType", "InputBin"}) {
    EXPECT_FALSE(arrays_[0]->IsSuppressedInNavigation(2, Results{{"Collate", "On"}, {paper_feature, "x"}}));
  }
  // The comparison with "True" is case-sensitive, so "true" counts as closed.
  setup_->model.SetOption("IsOpenNaviDialog", "true");
  EXPECT_FALSE(arrays_[0]->IsSuppressedInNavigation(2, Results{{"Collate", "On"}}));
}

TEST_F(RuleArrays, TriggerOptionsWithoutSameAsPaperSize) {
  Make(RuleArray("Output", {"LIST(Duplex.None,NORMAL,NONE)",
                            "LIST(OutputPaperSize_NotSameAsPaperSize.LIST(A4,A3),DIMOUT,NONE,Dim)"}) +
       RuleArray("Output2", {"LIST(OutputPaperSize.A4,MARKED,NONE,Mark)"}));
  // A trigger naming the pending paper size, here A4, also names SameAsPaperSize. The flagged rule
  // leaves that extra option out, which is why its state 9 does not reach it.
  setup_->model.SetOption("PaperSize", "A4");
  Qvpf::CCstOptionsInfo info;
  for (const auto& array : arrays_) array->CollectOptions("OutputPaperSize", info);
  const auto& list = info.GetList();
  ASSERT_EQ(list.size(), 3u);
  // A4 is also marked with 5 by "Output2", but the stronger 9 and its message "Dim" stay.
  EXPECT_EQ(list[0].option, "A4");
  EXPECT_EQ(list[0].state, 9);
  EXPECT_EQ(list[0].message, "Dim");
  EXPECT_EQ(list[1].option, "A3");
  EXPECT_EQ(list[2].option, "SameAsPaperSize");  // from the rule without the flag
  EXPECT_EQ(list[2].state, 5);
}

TEST_F(RuleArrays, TextConditions) {
  Make(RuleArray("Long", {"LIST(Comment$>4,NORMAL,NONE)", "LIST(Collate.Off,NOTALLOW,NONE)"}));
  EXPECT_EQ(Check("Collate", "Off").GetKind(), 0);  // "none" has four characters
  // Seven characters exceed the limit of 4, so the condition now holds.
  setup_->model.SetOption("Comment", "lengthy");
  EXPECT_EQ(Check("Collate", "Off").GetKind(), 6);
  EXPECT_EQ(Check("Comment", "lengthy").GetKind(), 0);  // a text rule never fires itself
}

// The first text has two fields and the second has no LIST, so neither becomes a rule. An unknown
// action does not drop a rule: FORBID loads as NORMAL, kind 0, and therefore does not fire.
TEST_F(RuleArrays, TextsWithoutThreeFieldsAreNoRules) {
  Make(RuleArray("Odd", {"LIST(Duplex.None,NOTALLOW)", "Duplex.None", "LIST(Staple.TopLeft,FORBID,NONE)"}));
  ASSERT_EQ(arrays_[0]->GetRules().size(), 1u);
  EXPECT_EQ(arrays_[0]->GetRules()[0]->GetActionKind(), 0);
  EXPECT_EQ(Check("Staple", "TopLeft").GetKind(), 0);
  EXPECT_EQ(Check("Duplex", "None").GetKind(), 0);
}

TEST_F(RuleArrays, SwitchesOfTheLog) {
  // The macro depends on Duplex: LongEdge would give Labels, but Duplex is None, so it falls
  // through to Transparency and the trigger matches. Evaluating the switch is what puts Duplex
  // with None into the log.
  Make("*ConstraintMacro: CM_Paper\n{\n  *Switch: Duplex\n  {\n    *Case: LongEdge\n    {\n      *Return: Labels\n"
       "    }\n  }\n  *Return: Transparency\n}\n" +
       RuleArray("Macro", {"LIST(PaperType.@CM_Paper,CHANGE,Staple.Off)", "LIST(Collate.On,NORMAL,NONE)",
                           "LIST(AllProp:OPEN,SILENTCHANGE,Collate.On)"}));
  Qvpf::CMacroSwitchMap log;
  setup_->model.SetMacroSwitchMap(&log);
  Qvpf::CWhyCstInfo why = Check("PaperType", "Transparency");
  // The model holds a plain pointer to the local log, so it is detached before the log goes out of
  // scope and before the last check, which needs a model without one.
  setup_->model.SetMacroSwitchMap(nullptr);
  EXPECT_EQ(why.GetKind(), 2);
  // Copied by each rule but the event, with its own kind.
  EXPECT_EQ(why.GetSwitches(), (Records{{"Duplex", "None", 2}, {"Duplex", "None", 0}}));
  EXPECT_TRUE(Check("PaperType", "Transparency").GetSwitches().empty());  // no log attached
}

}  // namespace
