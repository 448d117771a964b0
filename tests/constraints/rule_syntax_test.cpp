// The rule language: top-level separators, the fields of a rule text, the
// action and result keywords, and the target class each expression makes.
#include <gtest/gtest.h>

#include "constraints/constraint.h"
#include "cst_test_util.h"

namespace {

using qvtest::Feature;
using qvtest::Strings;

// FindTopLevel keeps its quirks: "not found" is the last index (a separator
// there is never found), a start at or past it comes back, and counting
// starts at the start position.
TEST(FindTopLevel, SeparatorsOutsideParentheses) {
  struct Case {
    const char* text;
    std::size_t start;
    const char* separators;
    std::size_t expected;
  };
  const Case cases[] = {
      {"a,b", 0, ",", 1},
      {"(a,b),c", 0, ",", 5},
      {"a-b+c", 0, "+-", 1},
      {"a-b+c", 2, "+-", 3},
      {"abc", 0, ",", 2},          // not found: the last index
      {"ab,", 0, ",", 2},          // a separator in the last place is the same answer
      {"abc", 2, ",", 2},          // start at the last index
      {"abc", 5, ",", 5},          // start past it
      {"", 0, ",", 0},
      {"((a,b", 0, ",", 4},        // never at top level
      {"f(a,b)", 2, ",", 3},       // the '(' before the start is not counted
      {"a),b", 0, ",", 2},         // a stray ')' counts as a closing
      {"((a),b),c", 2, ",", 4},    // ... and so does that of a group opened before the start
      {"x(a)", 0, ")", 3},         // ')' as its own separator: the last index either way
      {"(a)(b)", 0, ")", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Qvpf::FindTopLevel(c.text, c.start, c.separators), c.expected)
        << "\"" << c.text << "\" from " << c.start << " for \"" << c.separators << "\"";
  }
}

TEST(RuleText, StripOuterParenthesesAndTheLogicTest) {
  const std::pair<const char*, const char*> strips[] = {
      {"(A)", "A"}, {"((A))", "(A)"}, {"(A)(B)", "(A)(B)"}, {"A", "A"}, {"(A+B", "A+"}, {"(", ""}, {"", ""}};
  for (const auto& [text, expected] : strips) {
    std::string s = text;
    Qvpf::StripOuterParentheses(s);
    EXPECT_EQ(s, expected) << text;
  }
  EXPECT_FALSE(Qvpf::IsLogicExpression("^<=WIDTH?(LONGEDGE(PaperSize)-100)"));
  EXPECT_TRUE(Qvpf::IsLogicExpression(".A4?+A3"));
  EXPECT_TRUE(Qvpf::IsLogicExpression("-(A?*B)"));
  EXPECT_FALSE(Qvpf::IsLogicExpression("?"));
}

TEST(RuleText, Fields) {
  struct Case {
    const char* text;
    bool splits;
    Qvpf::RuleFields fields;
  };
  const Case cases[] = {
      {"LIST(PaperSize.A4,NOTALLOW,NONE)", true, {"PaperSize.A4", "NOTALLOW", "NONE", ""}},
      {"LIST(PaperSize.A4,NOTALLOW,NONE,Note)", true, {"PaperSize.A4", "NOTALLOW", "NONE", "Note"}},
      {"LIST(PaperSize.A4,NOTALLOW,NONE,x,y)", true, {"PaperSize.A4", "NOTALLOW", "NONE", "x"}},
      // Commas inside parentheses do not split.
      {"LIST(F.LIST(a,b),CHANGE,LIST(G.a,H.b))", true, {"F.LIST(a,b)", "CHANGE", "LIST(G.a,H.b)", ""}},
      {"LIST(Copies#RANGE(1,9),DIMOUT,NONE)", true, {"Copies#RANGE(1,9)", "DIMOUT", "NONE", ""}},
      {"LIST(PaperSize.A4,NOTALLOW)", false, {}},
      {"LIST(PaperSize.A4)", false, {}},
      {"PaperSize.A4,NOTALLOW,NONE", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    Qvpf::RuleFields fields;
    ASSERT_EQ(Qvpf::SplitRuleFields(c.text, fields), c.splits) << c.text;
    if (!c.splits) continue;
    EXPECT_EQ(fields.trigger, c.fields.trigger) << c.text;
    EXPECT_EQ(fields.action, c.fields.action) << c.text;
    EXPECT_EQ(fields.results, c.fields.results) << c.text;
    EXPECT_EQ(fields.message, c.fields.message) << c.text;
  }
}

// Which class an expression makes, and what initialisation leaves of it.
TEST(CreateTarget, ClassesAndInitialisation) {
  qvtest::CstSetup setup(Feature("PaperSize", {"A4", "A3"}));
  struct Case {
    const char* feature;
    const char* expression;
    const char* type;  // the class, by a short name
    int kind;
    const char* text;  // the expression after initialisation
    int set_operator;
    bool negated;
  };
  const Case cases[] = {
      {"Copies", "#>-5", "Value", Qvpf::kTargetValue, ">-5", Qvpf::kSetAdd, false},
      {"PaperSize", ".A4-A3", "Logic", Qvpf::kTargetOption, "A4-A3", Qvpf::kSetAdd, false},
      {"PaperSize", "^<=WIDTH?(LONGEDGE(PaperSize)-100)", "PairValue", Qvpf::kTargetPairValue,
       "<=WIDTH?(LONGEDGE(PaperSize)-100)", Qvpf::kSetAdd, false},
      {"PaperSize", ".!(A4+A3)", "Logic", Qvpf::kTargetOption, "A4+A3", Qvpf::kSetAdd, true},
      {"PaperSize", ".!A4+A3", "Logic", Qvpf::kTargetOption, "!A4+A3", Qvpf::kSetAdd, false},
      {"PaperSize", ".@CM_X", "Macro", Qvpf::kTargetOption, "@CM_X", Qvpf::kSetAdd, false},
      {"PaperSize", "&A4", "PreOption", Qvpf::kTargetPreOption, "A4", Qvpf::kSetAdd, false},
      {"Name", "$>8", "String", Qvpf::kTargetString, ">8", Qvpf::kSetAdd, false},
      {"AllProp", ":OPEN", "Option", Qvpf::kTargetEvent, "OPEN", Qvpf::kSetAdd, false},
      {"PaperSize", ".!A4", "Option", Qvpf::kTargetOption, "A4", Qvpf::kSetAdd, true},
      {"PaperSize", "-.A4", "Option", Qvpf::kTargetOption, "A4", Qvpf::kSetRemove, false},
      {"PaperSize", "*A4", "Option", Qvpf::kTargetOption, "A4", Qvpf::kSetIntersect, false},
      {"PaperSize", "+A4", "Option", Qvpf::kTargetOption, "A4", Qvpf::kSetAdd, false},
      {"PaperSize", ".(A4)", "Option", Qvpf::kTargetOption, "A4", Qvpf::kSetAdd, false},
      {"PaperSize", ".LIST(A4,A3)", "Option", Qvpf::kTargetOption, "LIST(A4,A3)", Qvpf::kSetAdd, false},
      // The only top-level sign is the last character: a plain option term.
      {"PaperSize", "A4+", "Option", Qvpf::kTargetOption, "A4+", Qvpf::kSetAdd, false},
      {"PaperSize", "-A4-", "Option", Qvpf::kTargetOption, "A4-", Qvpf::kSetRemove, false},
      // Signs and blanks only: a target that matches nothing.
      {"PaperSize", "+ -", "Nothing", Qvpf::kTargetOption, " -", Qvpf::kSetAdd, false},
      {"PaperSize", "-", "Nothing", Qvpf::kTargetOption, "", Qvpf::kSetRemove, false},
  };
  auto type_of = [](Qvpf::CTarget* t) -> std::string {
    if (dynamic_cast<Qvpf::CTarget_Logic*>(t)) return "Logic";
    if (dynamic_cast<Qvpf::CTarget_Macro*>(t)) return "Macro";
    if (dynamic_cast<Qvpf::CTarget_PreOption*>(t)) return "PreOption";
    if (dynamic_cast<Qvpf::CTarget_Option*>(t)) return "Option";
    if (dynamic_cast<Qvpf::CTarget_String*>(t)) return "String";
    if (dynamic_cast<Qvpf::CTarget_Value*>(t)) return "Value";
    if (dynamic_cast<Qvpf::CTarget_PairValue*>(t)) return "PairValue";
    if (dynamic_cast<Qvpf::CTarget_Nothing*>(t)) return "Nothing";
    return "?";
  };
  for (const Case& c : cases) {
    auto target = setup.Target(c.feature, c.expression);
    ASSERT_NE(target, nullptr) << c.expression;
    EXPECT_EQ(type_of(target.get()), c.type) << c.expression;
    EXPECT_EQ(target->GetKind(), c.kind) << c.expression;
    EXPECT_EQ(target->GetFeature(), c.feature) << c.expression;
    EXPECT_EQ(target->GetExpression(), c.text) << c.expression;
    EXPECT_EQ(target->GetSetOperator(), c.set_operator) << c.expression;
    EXPECT_EQ(target->IsNegated(), c.negated) << c.expression;
  }
  EXPECT_EQ(Qvpf::CreateTarget("PaperSize", "A4", &setup.access, nullptr), nullptr);
}

TEST(CreateTarget, LogicTerms) {
  qvtest::CstSetup setup(Feature("PaperSize", {"A4", "A3"}));
  auto logic = setup.Target("PaperSize", ".LIST(A4,A3)-A3+@CM_Name");
  auto* split = dynamic_cast<Qvpf::CTarget_Logic*>(logic.get());
  ASSERT_NE(split, nullptr);
  auto terms = split->SplitTerms();
  ASSERT_EQ(terms.size(), 3u);
  EXPECT_EQ(terms[0]->GetExpression(), "LIST(A4,A3)");
  EXPECT_EQ(terms[1]->GetExpression(), "A3");
  EXPECT_EQ(terms[1]->GetSetOperator(), Qvpf::kSetRemove);
  EXPECT_EQ(terms[2]->GetExpression(), "@CM_Name");
  EXPECT_NE(dynamic_cast<Qvpf::CTarget_Macro*>(terms[2].get()), nullptr);

  // '*' splits only where no top-level '+' or '-' stands.
  auto mixed = setup.Target("PaperSize", "A4+A3*B5");
  terms = dynamic_cast<Qvpf::CTarget_Logic&>(*mixed).SplitTerms();
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[0]->GetExpression(), "A4");
  EXPECT_EQ(terms[1]->GetExpression(), "A3*B5");
  auto* inner = dynamic_cast<Qvpf::CTarget_Logic*>(terms[1].get());
  ASSERT_NE(inner, nullptr);
  terms = inner->SplitTerms();
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[1]->GetExpression(), "B5");
  EXPECT_EQ(terms[1]->GetSetOperator(), Qvpf::kSetIntersect);
}

// ParseRuleText over a description with features to read "DEFAULT" and
// "CURRENT" from.
class RuleParse : public ::testing::Test {
 protected:
  void Make(const std::string& globals = {}) {
    setup_ = std::make_unique<qvtest::CstSetup>(
        globals + Feature("PaperSize", {"A4", "A3", "Letter"}) + Feature("Duplex", {"None", "LongEdge"}) +
        Feature("Staple", {"Off", "TopLeft"}) +
        Feature("Tray", {"Tray1", "Tray2"}));
  }
  std::unique_ptr<Qvpf::CConstraint> Parse(const std::string& text, bool parses = true) {
    auto rule = std::make_unique<Qvpf::CConstraint>(&setup_->model, &setup_->access);
    EXPECT_EQ(Qvpf::ParseRuleText(*rule, text), parses) << text;
    return rule;
  }

  std::unique_ptr<qvtest::CstSetup> setup_;
};

TEST_F(RuleParse, TriggerActionResultsAndMessage) {
  Make();
  auto rule = Parse("LIST(PaperSize.A4,NOTALLOW,NONE)");
  EXPECT_EQ(rule->GetFeature(), "PaperSize");
  EXPECT_EQ(rule->GetTargetKind(), Qvpf::kTargetOption);
  ASSERT_NE(rule->GetTarget(), nullptr);
  EXPECT_EQ(qvtest::Named(*rule->GetTarget()), (Strings{"A4"}));
  EXPECT_EQ(rule->GetActionKind(), Qvpf::kConstraintNotAllow);
  EXPECT_TRUE(rule->GetResults().empty());
  EXPECT_EQ(rule->GetMessageName(), "");
  EXPECT_FALSE(rule->IsNotSameAsPaperSize());

  EXPECT_EQ(Parse("LIST(PaperSize.A4,NOTALLOW,NONE,Note)")->GetMessageName(), "Note");
  EXPECT_EQ(Parse("LIST(PaperSize.A4,NOTALLOW,NONE,x,y)")->GetMessageName(), "x");

  rule = Parse("LIST(PaperSize.A3,CHANGE,LIST(Duplex.None,Staple.Off))");
  using R = Qvpf::CConstraint::Result;
  EXPECT_EQ(rule->GetResults(), (std::vector<R>{{"Duplex", "None"}, {"Staple", "Off"}}));
  EXPECT_EQ(Parse("LIST(PaperSize.A3,CHANGE,Staple)")->GetResults(), (std::vector<R>{{"Staple", "Staple"}}));

  // The target names "SameAsPaperSize" with the what-if paper size; the
  // rule never matches it.
  setup_->model.SetOption("PaperSize", "A4");
  rule = Parse("LIST(OutputPaperSize_NotSameAsPaperSize.A4,DIMOUT,NONE)");
  EXPECT_EQ(rule->GetFeature(), "OutputPaperSize");
  EXPECT_TRUE(rule->IsNotSameAsPaperSize());
  EXPECT_EQ(qvtest::Named(*rule->GetTarget()), (Strings{"A4", "SameAsPaperSize"}));
  EXPECT_TRUE(rule->Matches("OutputPaperSize", "A4"));
  EXPECT_FALSE(rule->Matches("OutputPaperSize", "SameAsPaperSize"));
  EXPECT_TRUE(Parse("LIST(OutputPaperSize.A4,DIMOUT,NONE)")->Matches("OutputPaperSize", "SameAsPaperSize"));

  // '@' is no operator character: the whole trigger is the feature.
  rule = Parse("LIST(PaperSize@CM_X,HIDE,NONE)");
  EXPECT_EQ(rule->GetFeature(), "PaperSize@CM_X");
  EXPECT_EQ(rule->GetTargetKind(), Qvpf::kTargetNone);
  EXPECT_EQ(rule->GetTarget(), nullptr);

  EXPECT_EQ(Parse("LIST(Copies#>-5,DIMOUT,NONE)")->GetTargetKind(), Qvpf::kTargetValue);
  EXPECT_EQ(Parse("LIST(AllProp:OPEN,SILENTCHANGE,Duplex.None)")->GetTargetKind(), Qvpf::kTargetEvent);

  // Fewer than three fields: no rule.
  Parse("LIST(PaperSize.A4,NOTALLOW)", false);
  Parse("PaperSize.A4", false);
}

TEST_F(RuleParse, ActionKeywords) {
  Make();
  const std::pair<const char*, int> actions[] = {
      {"NORMAL", 0},     {"SILENTCHANGE", 1}, {"CHANGE", 2}, {"SELECTIONCHANGE", 3}, {"SELECTION", 4},
      {"MARKED", 5},     {"NOTALLOW", 6},     {"SHOW", 7},   {"CHECKED", 8},         {"DIMOUT", 9},
      {"HIDE", 10},      {"DIMOUTNOTALLOW", 9},
      // Outside the table: NORMAL.
      {"notallow", 0},   {"FORBID", 0},       {"", 0},
  };
  for (const auto& [action, kind] : actions) {
    EXPECT_EQ(Parse(std::string("LIST(PaperSize.A4,") + action + ",NONE)")->GetActionKind(), kind) << action;
  }
  Qvpf::CConstraint rule(&setup_->model, &setup_->access);
  EXPECT_FALSE(Qvpf::ParseAction(rule, "FORBID"));
  EXPECT_TRUE(Qvpf::ParseAction(rule, "HIDE"));
}

TEST_F(RuleParse, DimoutNotAllowFollowsThePolicy) {
  for (const auto& [policy, kind] : {std::pair<const char*, int>{"NOTALLOW", 6}, {"DIMOUT", 9}, {"notallow", 9}}) {
    Make(std::string("*DimoutNotAllowPolicy: ") + policy + "\n");
    EXPECT_EQ(Parse("LIST(PaperSize.A4,DIMOUTNOTALLOW,NONE)")->GetActionKind(), kind) << policy;
  }
}

TEST_F(RuleParse, ResultKeywordsReadAtLoad) {
  Make();
  // The factory defaults: the description's default options ("PaperSize"
  // takes the regional one).
  std::vector<std::string> paper_default;
  ASSERT_EQ(setup_->manager->GetFeatureAttributeValues("PaperSize", "*FactoryDefault:", paper_default), S_OK);
  ASSERT_EQ(paper_default.size(), 1u);
  setup_->Commit("Tray", "Tray2");
  setup_->Commit("Staple", "TopLeft");
  auto rule = Parse(
      "LIST(PaperSize.A4,CHANGE,LIST(Staple.CURRENT,Tray.DEFAULT,Duplex.DEFAULT_PAPERSIZE,Ghost.DEFAULT,"
      "Duplex.CURRENT_PAPERSIZE,Tray.@CM_Tray))");
  using R = Qvpf::CConstraint::Result;
  // "DEFAULT" of a feature the model does not know is dropped; the
  // firing-time keywords stay as written.
  EXPECT_EQ(rule->GetResults(), (std::vector<R>{{"Staple", "TopLeft"},
                                                {"Tray", "Tray1"},
                                                {"Duplex", paper_default[0]},
                                                {"Duplex", "CURRENT_PAPERSIZE"},
                                                {"Tray", "@CM_Tray"}}));
  // The option the feature had when the rules were loaded.
  setup_->Commit("Staple", "Off");
  EXPECT_EQ(rule->GetResults()[0].second, "TopLeft");
  Qvpf::CConstraint drop(&setup_->model, &setup_->access);
  EXPECT_FALSE(Qvpf::ParseResult(drop, "Ghost.CURRENT"));
  EXPECT_TRUE(Qvpf::ParseResult(drop, "NONE"));
  EXPECT_TRUE(drop.GetResults().empty());
}

}  // namespace
