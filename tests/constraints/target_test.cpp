// Targets evaluated against the what-if model: options and set operators,
// option terms, texts, values, paper edges, macros and logic expressions.
#include "constraints/cst_target.h"

#include <gtest/gtest.h>

#include "constraints/cst_dmm.h"
#include "cst_test_util.h"

namespace {

using qvtest::Feature;
using qvtest::Named;
using qvtest::Strings;

// The tests lean on the gaps in this text as much as on its contents. There is no feature Ghost
// and no global NoKind, so a switch on either cannot be read, and CM_NoReturn has no return after
// its switch. Finisher starts at None and Tray at Auto, so CM_Nested runs through to its last
// return until a test changes one of them.
std::string Description() {
  return "*FinisherKind: Booklet\n" + Feature("MediaSize", {"A4", "A3", "B5", "Letter"}) +
         Feature("PaperSize", {"A4", "A3", "Wide", "Zero", "NoDim"}) + Feature("Finisher", {"None", "Staple"}) +
         Feature("Tray", {"Auto", "Tray1"}) +
         // A switch on a feature nobody knows, then on a global.
         "*ConstraintMacro: CM_Unknown\n{\n  *Switch: Ghost\n  {\n    *Case: None\n    {\n      *Return: B5\n    }\n"
         "    *Case: LIST(A3,E_FAIL)\n    {\n      *Return: LIST(A4,Letter)\n    }\n  }\n  *Return: A3\n}\n"
         "*ConstraintMacro: CM_Global\n{\n  *Switch: $NoKind\n  {\n    *Case: E_FAIL\n    {\n      *Return: B5\n    }\n"
         "  }\n  *Switch: $FinisherKind\n  {\n    *Case: Booklet\n    {\n      *Return: A3\n    }\n  }\n"
         "  *Return: A4\n}\n"
         // By the finisher, then by the tray inside the staple case; a case
         // that leads to no return falls back to the next switch.
         "*ConstraintMacro: CM_Nested\n{\n  *Switch: Finisher\n  {\n    *Case: !None\n    {\n"
         "      *Switch: Tray\n      {\n        *Case: Tray1\n        {\n          *Return: @CM_Global\n        }\n"
         "      }\n    }\n  }\n  *Switch: Tray\n  {\n    *Case: A4+Tray1\n    {\n      *Return: A4+B5-B5\n"
         "    }\n  }\n  *Return: !A4\n}\n"
         "*Macro: CM_Old\n{\n  *Return: Letter\n}\n"
         "*ConstraintMacro: CM_NoReturn\n{\n  *Switch: Tray\n  {\n    *Case: Tray1\n    {\n      *Return: A4\n    }\n"
         "  }\n}\n"
         "*ConstraintMacro: CM_Loop\n{\n  *Return: .@CM_Loop\n}\n";
}

class Targets : public ::testing::Test {
 protected:
  Targets() : setup_(Description()) {
    setup_.manager->selections = {{0, {"A4", "A3", "Wide", "Zero", "NoDim"}},
                                  {28, {"User1", "User2"}},
                                  {10, {"A4", "Env1", "Env2", "SpecifySize", "User1"}}};
    // Wide is stored long edge first, Zero has an edge of 0, and NoDim has no entry at all.
    // OutputPaperSize gets its own, smaller A4 so that a test can tell whose dimension was read:
    // 900 meets a limit that 2100 would not.
    setup_.manager->dimensions = {{{"PaperSize", "A4"}, {2100, 2970}},   {{"PaperSize", "A3"}, {2970, 4200}},
                                  {{"PaperSize", "Wide"}, {4200, 2970}}, {{"PaperSize", "Zero"}, {0, 100}},
                                  {{"OutputPaperSize", "A4"}, {900, 1000}}};
    // Type 1 is listed as end-opening and type 2, also written here as the hexadecimal "0x2", as
    // side-opening. The "0" of A4 falls in neither group.
    setup_.manager->paper_types = {{{"PaperSize", "A4"}, "0"},
                                   {{"PaperSize", "Env1"}, "1"},
                                   {{"PaperSize", "Env2"}, "0x2"},
                                   {{"PaperSize", "SpecifySize"}, "1"},
                                   {{"PaperSize", "User1"}, "2"}};
  }
  // The first character of an expression picks the kind of target: "." for a plain option list,
  // "-" and "*" for set operators, "&" for the committed option, ":" for events, "$" for text
  // length, "#" for numbers, "^" for paper edges. ASSERT_NE needs a void function, so a null
  // target is just recorded as a failure here.
  std::unique_ptr<Qvpf::CTarget> Target(const std::string& feature, const std::string& expression) {
    auto target = setup_.Target(feature, expression);
    EXPECT_NE(target, nullptr);
    return target;
  }
  // Builds a new target per call, so nothing kept from an earlier evaluation can leak in. The
  // member hides the using-declaration of the same name, hence the qualified call.
  Strings Named(const std::string& feature, const std::string& expression) { return qvtest::Named(*Target(feature, expression)); }
  bool Matches(const std::string& feature, const std::string& expression, const std::string& option) {
    return Target(feature, expression)->Matches(option);
  }
  // SetOption on this model changes the pending, what-if choice, while setup_.Commit changes the
  // committed one. Tests set the two apart to show which of them a term reads.
  Qvpf::CCstDMM& model() { return setup_.model; }

  qvtest::CstSetup setup_;
};

TEST_F(Targets, NegatedOptions) {
  auto target = Target("MediaSize", ".!A4");
  EXPECT_TRUE(target->Matches("A3"));
  EXPECT_FALSE(target->Matches("A4"));
  Strings matching;
  target->GetMatchingOptions(matching);
  EXPECT_EQ(matching, (Strings{"A3", "B5", "Letter"}));
  EXPECT_EQ(Named("MediaSize", ".!LIST(A4,B5)"), (Strings{"A3", "Letter"}));
}

TEST_F(Targets, SetOperatorsChangeTheList) {
  struct Case {
    Strings list;
    const char* expression;
    Strings expected;
  };
  // Without a leading character the expression adds. In the first row A3 is already there, so A4
  // alone is appended, behind it. In the fifth row Odd goes although it is not A3 either, because
  // the negated list is made from MediaSize's own options: A4, B5 and Letter.
  const Case cases[] = {
      {{"A3"}, "LIST(A4,A3)", {"A3", "A4"}},                        // add: what the list lacks, in order
      {{"A4", "A3", "A4"}, "-A4", {"A3", "A4"}},                    // remove: the first equal entry only
      {{"A4", "A3", "B5"}, "*LIST(A3,B5,Letter)", {"A3", "B5"}},    // intersect: what it names
      {{"A4", "A3"}, "-!A4", {"A4"}},                               // remove all but A4
      {{"A4", "A3", "Odd"}, "*!A3", {"A4"}},                        // keep what is not A3 among the options
      {{"A4"}, "*LIST(,A4,)", {"A4"}},                              // empty items are skipped
  };
  for (const Case& c : cases) {
    Strings list = c.list;
    Target("MediaSize", c.expression)->ApplyToList(list);
    EXPECT_EQ(list, c.expected) << c.expression;
  }
}

TEST_F(Targets, SameAsPaperSizeFollowsTheWhatIfPaperSize) {
  model().SetOption("PaperSize", "A4");
  // The what-if size A4 is in the list, so SameAsPaperSize, which then means the same paper, is
  // appended. It is not added again where the expression already names it, nor when the what-if
  // size is missing from the list.
  EXPECT_EQ(Named("OutputPaperSize", ".LIST(B5,A4)"), (Strings{"B5", "A4", "SameAsPaperSize"}));
  EXPECT_TRUE(Matches("OutputPaperSize", ".A4", "SameAsPaperSize"));
  EXPECT_EQ(Named("OutputPaperSize", ".LIST(SameAsPaperSize,A4)"), (Strings{"SameAsPaperSize", "A4"}));
  EXPECT_EQ(Named("MediaSize", ".A4"), (Strings{"A4"}));  // only for "OutputPaperSize"
  model().SetOption("PaperSize", "A3");
  EXPECT_EQ(Named("OutputPaperSize", ".LIST(B5,A4)"), (Strings{"B5", "A4"}));
}

TEST_F(Targets, OptionTermsReadWhenEvaluated) {
  setup_.Commit("MediaSize", "B5");
  model().SetOption("MediaSize", "Letter");  // "CURRENT" is the committed option
  EXPECT_EQ(Named("MediaSize", ".LIST(CURRENT,DEFAULT)"), (Strings{"B5", "A4"}));
  // An unknown feature has neither a current nor a default option, so both terms drop out. The
  // literal X stays, although no such option is declared.
  EXPECT_EQ(Named("Ghost", ".LIST(CURRENT,DEFAULT,X)"), (Strings{"X"}));
  std::string paper;
  if (SUCCEEDED(setup_.manager->GetOptionString("PaperSize", paper))) {
    EXPECT_EQ(Named("MediaSize", ".CURRENT_PAPERSIZE"), (Strings{paper}));
  }
  EXPECT_EQ(Named("PaperSize", ".USER_PAPERSIZE"), (Strings{"User1", "User2"}));
  EXPECT_EQ(setup_.manager->selections_asked.back(), 28u);
  // End-opening sizes among selection 10; "SpecifySize" only while it is the
  // what-if paper size.
  model().SetOption("PaperSize", "A4");
  // Env1 and SpecifySize both have type 1, but A4 is the what-if size here, so Env1 stands alone.
  EXPECT_EQ(Named("PaperSize", ".ENDOPENING_PAPERSIZE"), (Strings{"Env1"}));
  model().SetOption("PaperSize", "SpecifySize");
  EXPECT_EQ(Named("PaperSize", ".ENDOPENING_PAPERSIZE"), (Strings{"Env1", "SpecifySize"}));
  EXPECT_EQ(Named("PaperSize", ".SIDEOPENING_PAPERSIZE"), (Strings{"Env2", "User1"}));
}

TEST_F(Targets, PreOptionsAndEvents) {
  setup_.Commit("MediaSize", "A4");
  model().SetOption("MediaSize", "A3");
  // One target is asked before and after a commit. It is true while A4 is committed, although A3
  // is pending, and false once A3 is committed, even when asked about A4. So the committed option
  // is read at evaluation, not at construction.
  auto before = Target("MediaSize", "&A4");
  EXPECT_TRUE(before->Matches("A3"));  // the option asked about does not count
  EXPECT_TRUE(before->Matches("Letter"));
  setup_.Commit("MediaSize", "A3");
  EXPECT_FALSE(before->Matches("A4"));

  auto event = Target("AllProp", ":OPEN");
  EXPECT_TRUE(event->Matches("OPEN"));
  EXPECT_FALSE(event->Matches("START"));
}

TEST_F(Targets, TextLengths) {
  struct Case {
    const char* expression;
    const char16_t* text;
    bool expected;
  };
  // The "!" has no effect on text lengths: "$!>8" gives the same answers as "$>8" for nine and for
  // eight characters. The text written in escapes has four characters, so "$<=3" fails.
  const Case cases[] = {
      {"$>8", u"123456789", true}, {"$>8", u"12345678", false}, {"$!>8", u"123456789", true},
      {"$!>8", u"12345678", false}, {"$>=8", u"12345678", true}, {"$<3", u"ab", true},
      {"$<3", u"abc", false},       {"$<=3", u"abc", true},      {"$<=3", u"\u6771\u4eac\u90fd\u5e9c", false},
      {"$8", u"", true},  // no comparison
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Target("Name", c.expression)->MatchesText(c.text), c.expected) << c.expression;
  }
  // A length target answers through MatchesText: "abc" is longer than 1, yet Matches is false.
  auto text = Target("Name", "$>1");
  EXPECT_FALSE(text->Matches("abc"));
  EXPECT_TRUE(Named("Name", "$>1").empty());
}

TEST_F(Targets, Values) {
  struct Case {
    const char* expression;
    const char* option;
    bool expected;
  };
  // Both ends of a range belong to it: 1 and 999 pass, 0 and 1000 do not. "abc" is no number and
  // fails the range, so the negated range accepts it. Without a comparison "#5" is false even for
  // 5, whereas the text form "$8" is true.
  const Case cases[] = {
      {"#RANGE(1,999)", "1000", false}, {"#RANGE(1,999)", "abc", false}, {"#RANGE(1,999)", "1", true},
      {"#RANGE(1,999)", "999", true},   {"#RANGE(1,999)", "0", false},   {"#!RANGE(1,999)", "1000", true},
      {"#!RANGE(1,999)", "abc", true},  {"#!RANGE(1,999)", "500", false}, {"#>-5", "-4", true},
      {"#>-5", "-5", false},            {"#>=2.5", "2.5", true},         {"#>=2.5", "2.49", false},
      {"#<3", "2", true},               {"#<=3", "3.5", false},          {"#5", "5", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches("Copies", c.expression, c.option), c.expected) << c.expression << " " << c.option;
  }
  EXPECT_TRUE(Named("Copies", "#>1").empty());
}

TEST_F(Targets, PaperEdges) {
  model().SetOption("PaperSize", "A4");
  struct Case {
    const char* expression;
    const char* option;
    bool expected;
  };
  // Two numbers limit the short and the long edge, and both must hold: A4 has 2100 > 2000 and 2970
  // > 2900. RANGE takes the short and long minimum, then the short and long maximum. RATIO is long
  // over short, 2970 / 2100 = 1.414 for A4. With "?" edges are rounded down to hundreds, so
  // LONGEDGE(PaperSize)+100 gives 3000: A4 passes with 2900, A3 fails with 4200.
  const Case cases[] = {
      {"^>(2000,2900)", "A4", true},
      {"^>(2000,2900)", "Wide", true},  // the smaller edge is the short one
      {"^>(2000,2900)", "Zero", false},
      {"^<=(2100,2970)", "A4", true},
      {"^<=(2100,2970)", "A3", false},
      {"^>WIDTH(2900)", "A3", true},
      {"^>WIDTH?(2900)", "A3", false},  // 2970 rounds down to 2900
      {"^<LENGTH(3000)", "A4", true},
      {"^>=LENGTH?(4200)", "A3", true},
      {"^RANGE(2000,2900,2200,3000)", "A4", true},
      {"^RANGE(2000,2900,2200,3000)", "A3", false},
      {"^>=RATIO(1.4)", "A4", true},
      {"^<RATIO(1.4)", "A4", false},
      {"^>RATIO(1000)", "Zero", true},  // a short edge of 0: infinity
      {"^!<=WIDTH(2100)", "A4", false},
      {"^!<=WIDTH(2100)", "A3", true},
      {"^!<=WIDTH(2100)", "NoDim", false},  // no dimension: false, also negated
      {"^LENGTH(5)", "A4", false},          // no operator
      // Edges of the what-if paper size, rounded to hundreds for LENGTH.
      {"^<=LENGTH?(LONGEDGE(PaperSize)+100)", "A4", true},
      {"^<=LENGTH?(LONGEDGE(PaperSize)+100)", "A3", false},
      {"^>=WIDTH?(SHORTEDGE(PaperSize)*2-1400)", "A3", true},   // 2100 * 2 - 1400 = 2800
      {"^>=WIDTH?(SHORTEDGE(PaperSize)*2-1200)", "A3", false},  // 2900 < 3000
      {"^RANGE?(SHORTEDGE(Ghost),1,5000,5000)", "A4", true},   // unreadable: the text counts 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches("PaperSize", c.expression, c.option), c.expected) << c.expression << " " << c.option;
  }
  // The dimension of these features is their own; the candidates are the
  // paper sizes.
  EXPECT_TRUE(Matches("OutputPaperSize", "^<=WIDTH(900)", "A4"));
  EXPECT_FALSE(Matches("MediaSize", "^<=WIDTH(900)", "A4"));
  EXPECT_EQ(Named("PaperSize", "^>WIDTH(2500)"), (Strings{"A3", "Wide"}));
  // A4 is the one size with an OutputPaperSize dimension, and because it is also the what-if size,
  // SameAsPaperSize joins it.
  EXPECT_EQ(Named("OutputPaperSize", "^>=(0,0)"), (Strings{"A4", "SameAsPaperSize"}));
  model().SetOption("PaperSize", "A3");
  EXPECT_EQ(Named("OutputPaperSize", "^>=(0,0)"), (Strings{"A4"}));
  // The negated list is what the plain list leaves over, so NoDim is in it, although Matches
  // answers false for NoDim even under "!".
  EXPECT_EQ(Named("PaperSize", "^!>WIDTH(2500)"), (Strings{"A4", "Zero", "NoDim"}));
}

TEST_F(Targets, PaperEdgeArgumentsAreReadOnce) {
  model().SetOption("PaperSize", "A4");
  auto target = Target("PaperSize", "^<=LENGTH?(LONGEDGE(PaperSize))");
  // This first evaluation fixes the limit at 2900, from A4's 2970. Later changes of the what-if
  // size do not reach this target; a new target reads the limit afresh.
  EXPECT_TRUE(target->Matches("A4"));
  model().SetOption("PaperSize", "A3");
  EXPECT_FALSE(target->Matches("A3"));  // still compared with A4's 2900
  EXPECT_TRUE(Matches("PaperSize", "^<=LENGTH?(LONGEDGE(PaperSize))", "A3"));
}

TEST_F(Targets, Macros) {
  // Ghost cannot be read, so its switch takes the value E_FAIL. Case None is passed over, and the
  // closing return A3 is not reached.
  EXPECT_EQ(Named("MediaSize", ".@CM_Unknown"), (Strings{"A4", "Letter"}));  // the case naming "E_FAIL"
  EXPECT_EQ(Named("MediaSize", ".@CM_Global"), (Strings{"A3"}));  // an unreadable global tries the next switch
  EXPECT_EQ(Named("MediaSize", ".@CM_Old"), (Strings{"Letter"}));  // a "*Macro:" entry
  EXPECT_EQ(Named("MediaSize", ".@CM_Nested"), (Strings{"A3", "B5", "Letter"}));
  setup_.Commit("Tray", "Tray1");
  // The case "A4+Tray1" is a union that holds Tray1, and its return A4+B5-B5 works out to A4.
  EXPECT_EQ(Named("MediaSize", ".@CM_Nested"), (Strings{"A4"}));  // the second switch's logic case
  setup_.Commit("Finisher", "Staple");
  // Staple meets !None, the inner switch meets Tray1, and the return is another macro, whose
  // result A3 is handed up.
  EXPECT_EQ(Named("MediaSize", ".@CM_Nested"), (Strings{"A3"}));  // through the first switch to CM_Global
  // Pending options count.
  model().SetOption("Finisher", "None");
  // Staple is still committed, but the switch reads the pending None, so the walk goes on to the
  // second switch again.
  EXPECT_EQ(Named("MediaSize", ".@CM_Nested"), (Strings{"A4"}));

  auto macro = Target("MediaSize", ".@CM_Unknown");
  EXPECT_TRUE(macro->Matches("Letter"));
  EXPECT_FALSE(macro->Matches("A3"));
  auto negated = Target("MediaSize", ".!@CM_Unknown");
  EXPECT_TRUE(negated->Matches("A3"));
  EXPECT_EQ(qvtest::Named(*negated), (Strings{"A3", "B5"}));

}

TEST_F(Targets, MacrosThatCannotBeEvaluated) {
  // A macro that yields nothing is a failure, not an empty set: negating it does not make it true,
  // and GetOptions returns false without touching the caller's list. CM_NoReturn belongs here
  // while Tray is Auto, since its one case then does not match.
  for (const char* missing : {".@CM_Missing", ".@CM_NoReturn", ".!@CM_Missing", ".@"}) {
    auto target = Target("MediaSize", missing);
    Strings options = {"kept"};
    EXPECT_FALSE(target->Matches("A4")) << missing;
    EXPECT_FALSE(target->Matches("B5")) << missing;
    EXPECT_FALSE(target->GetOptions(options)) << missing;
    EXPECT_EQ(options, (Strings{"kept"})) << missing;
  }
  // A macro that returns itself stops at the nesting limit.
  EXPECT_FALSE(Matches("MediaSize", ".@CM_Loop", "A4"));
  EXPECT_TRUE(Named("MediaSize", ".@CM_Loop").empty());
  // A walk that reaches a return.
  setup_.Commit("Tray", "Tray1");
  EXPECT_TRUE(Matches("MediaSize", ".@CM_NoReturn", "A4"));
}

TEST_F(Targets, MacroSwitchesAndTheirLog) {
  std::string feature;
  std::string value;
  // An unknown feature still counts as a first switch, with E_FAIL as its value. An unreadable
  // global, below, makes the call return false, and the readable second switch of CM_Global is not
  // tried.
  ASSERT_TRUE(Target("MediaSize", ".@CM_Unknown")->GetFirstSwitch(feature, value));
  EXPECT_EQ(feature, "Ghost");
  EXPECT_EQ(value, "E_FAIL");
  ASSERT_TRUE(Target("MediaSize", ".A4+@CM_Nested")->GetFirstSwitch(feature, value));
  EXPECT_EQ(feature, "Finisher");
  EXPECT_EQ(value, "None");
  EXPECT_FALSE(Target("MediaSize", ".@CM_Global")->GetFirstSwitch(feature, value));  // "*NoKind:" is missing
  EXPECT_FALSE(Target("MediaSize", ".@CM_Old")->GetFirstSwitch(feature, value));
  EXPECT_FALSE(Target("MediaSize", ".A4")->GetFirstSwitch(feature, value));

  Qvpf::CMacroSwitchMap log;
  // The model points to this local log and outlives it, so the log has to be detached before the
  // test ends.
  model().SetMacroSwitchMap(&log);
  setup_.Commit("Finisher", "Staple");
  setup_.Commit("Tray", "Tray1");
  // Run for the log alone. The walk goes through Finisher, Tray and the two switches of CM_Global;
  // the map then orders them by name.
  Named("MediaSize", ".@CM_Nested");
  model().SetMacroSwitchMap(nullptr);
  // Every switch walked, with the value it read ("" where nothing answered).
  EXPECT_EQ(log.GetMap(), (std::map<std::string, std::string>{
                              {"$FinisherKind", "Booklet"}, {"$NoKind", ""}, {"Finisher", "Staple"}, {"Tray", "Tray1"}}));
}

TEST_F(Targets, LogicExpressions) {
  EXPECT_EQ(Named("MediaSize", ".LIST(A4,A3)-A3"), (Strings{"A4"}));
  auto logic = Target("MediaSize", ".LIST(A4,A3)-A3");
  EXPECT_TRUE(logic->Matches("A4"));
  EXPECT_FALSE(logic->Matches("A3"));

  // "*" binds tighter than "+": A3*B5 is empty, so A4 remains. Read from left to right, (A4+A3)*B5
  // would leave nothing.
  auto mixed = Target("MediaSize", ".A4+A3*B5");
  EXPECT_TRUE(mixed->Matches("A4"));
  EXPECT_FALSE(mixed->Matches("A3"));
  EXPECT_EQ(qvtest::Named(*mixed), (Strings{"A4"}));
  EXPECT_EQ(Named("MediaSize", ".LIST(A4,A3,B5)*LIST(A3,B5)*!B5"), (Strings{"A3"}));

  auto negated = Target("MediaSize", ".!(A4+A3)");
  EXPECT_TRUE(negated->Matches("B5"));
  EXPECT_FALSE(negated->Matches("A4"));
  EXPECT_EQ(qvtest::Named(*negated), (Strings{"B5", "Letter"}));
  // Without brackets the "!" covers A4 alone, and A3 is added to a set that already holds it.
  auto first_negated = Target("MediaSize", ".!A4+A3");
  EXPECT_TRUE(first_negated->Matches("A3"));
  EXPECT_TRUE(first_negated->Matches("B5"));
  EXPECT_FALSE(first_negated->Matches("A4"));

  EXPECT_EQ(Named("MediaSize", ".A4+@CM_Old"), (Strings{"A4", "Letter"}));
  EXPECT_EQ(Named("MediaSize", ".A4++A3"), (Strings{"A4", "A3"}));  // the term "+" names nothing
  EXPECT_FALSE(Matches("MediaSize", ".A4++A3", "+"));
}

// Terms nest at most 16 levels deep: deeper, nothing matches.
TEST_F(Targets, NestingStopsAt16Levels) {
  // Wraps the text from the inside out: nested(2) is "X+(X+(Deep))". Deep sits inside as many
  // brackets as there are levels, while the outermost X stays at the top and matches at any depth.
  auto nested = [](int levels) {
    std::string text = "Deep";
    for (int i = 0; i < levels; ++i) text = "X+(" + text + ")";
    return text;
  };
  EXPECT_TRUE(Matches("MediaSize", nested(16), "Deep"));
  EXPECT_FALSE(Matches("MediaSize", nested(17), "Deep"));
  EXPECT_FALSE(Matches("MediaSize", nested(3000), "Deep"));
  EXPECT_EQ(Named("MediaSize", nested(16)), (Strings{"X", "Deep"}));
  EXPECT_EQ(Named("MediaSize", nested(17)), (Strings{"X"}));
  EXPECT_TRUE(Matches("MediaSize", nested(1), "X"));
}

}  // namespace
