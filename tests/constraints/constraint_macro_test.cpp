// Constraint macros evaluated against a manager's current settings.
#include "constraints/constraint_macro.h"

#include <gtest/gtest.h>

#include "constraints/cst_handler.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::ManagerSetup;
using Strings = std::vector<std::string>;

// Both the fixture and the CstHandler test below install this text. CM_Sizes, for one, nests a
// switch inside a case and ends in a return of its own, so that an unmatched inner switch has
// somewhere to fall to. It holds no rule array, which the CstHandler test relies on. The order A4,
// A3, A5, Letter of "MediaSize" matters too: the lists expected from a negated return follow it.
std::string Description() {
  return "*FinisherKind: Booklet\n" +
         FeatureText("MediaSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"}, {"A4", "A3", "A5", "Letter"}) +
         FeatureText("Finisher", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: None"}, {"None", "Staple", "Booklet"}) +
         FeatureText("Tray", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Auto"}, {"Auto", "Tray1"}) +
         // By the finisher, then by the tray inside the staple case.
         "*ConstraintMacro: CM_Sizes\n{\n"
         "  *Switch: Finisher\n  {\n"
         "    *Case: None\n    {\n      *Return: LIST(A4, A3, A5)\n    }\n"
         "    *Case: LIST(Staple, Booklet)\n    {\n"
         "      *Switch: Tray\n      {\n        *Case: Tray1\n        {\n          *Return: A4\n        }\n      }\n"
         "    }\n"
         "  }\n"
         "  *Return: !A5\n"
         "}\n"
         "*Macro: CM_Old\n{\n  *Return: Letter\n}\n"
         "*ConstraintMacro: CM_Global\n{\n  *Switch: $FinisherKind\n  {\n"
         "    *Case: Booklet\n    {\n      *Return: A3\n    }\n  }\n  *Return: A4\n}\n"
         "*ConstraintMacro: CM_NotNone\n{\n  *Switch: NoSuchFeature\n  {\n"
         "    *Case: !None\n    {\n      *Return: A3\n    }\n  }\n  *Return: A4\n}\n"
         "*ConstraintMacro: CM_Nested\n{\n  *Return: @CM_Old\n}\n"
         "*ConstraintMacro: CM_Current\n{\n  *Return: LIST(CURRENT, DEFAULT)\n}\n"
         "*ConstraintMacro: CM_Logic\n{\n  *Return: A4+A3\n}\n"
         "*ConstraintMacro: CM_Loop\n{\n  *Return: @CM_Loop\n}\n";
}

// GoogleTest builds a new fixture for each test, so an option set in one test is back at its
// default in the next.
class ConstraintMacro : public ::testing::Test {
 protected:
  void SetUp() override { setup_ = ManagerSetup::Uni(Description()); }
  // Hands the list on as it is, so that a test can fill it beforehand and see what is appended or
  // left alone.
  bool Evaluate(const std::string& macro, const std::string& feature, Strings& out) {
    return Qvpf::EvaluateConstraintMacro(setup_->description.get(), setup_->manager.get(), macro, feature, out);
  }
  // Starts from an empty list and marks a failure with "<false>". A macro that evaluates to no
  // options gives an empty list instead, so the two outcomes stay apart.
  Strings Result(const std::string& macro, const std::string& feature = "MediaSize") {
    Strings out;
    if (!Evaluate(macro, feature, out)) out.push_back("<false>");
    return out;
  }
  // A refused option fails the test here, though the ASSERT returns from this helper and not from
  // the test that called it.
  void Set(const char* feature, const char* option) {
    ASSERT_EQ(setup_->manager->SetOptionString(feature, option), S_OK);
  }

  // Owns the description and the manager that Evaluate passes on as plain pointers.
  std::unique_ptr<ManagerSetup> setup_;
};

TEST_F(ConstraintMacro, SwitchesAndCases) {
  // The finisher is None by default. The first case returns its own list and ends the macro: A5 is
  // in it, so the final "!A5" was not reached.
  EXPECT_EQ(Result("@CM_Sizes"), (Strings{"A4", "A3", "A5"}));
  // Matches through LIST(Staple, Booklet), but the tray is still Auto and the inner switch has a
  // case for Tray1 alone.
  Set("Finisher", "Booklet");
  // No tray case matches: the body's return, every size but A5.
  EXPECT_EQ(Result("@CM_Sizes"), (Strings{"A4", "A3", "Letter"}));
  Set("Tray", "Tray1");
  EXPECT_EQ(Result("@CM_Sizes"), (Strings{"A4"}));
  // A negated return needs a feature to take the options of: without one it
  // names nothing.
  EXPECT_EQ(Result("@CM_Sizes", ""), (Strings{"A4"}));
  Set("Tray", "Auto");
  // Back on "!A5", now without a feature: the list is empty but not "<false>", so the evaluation
  // itself succeeded.
  EXPECT_EQ(Result("@CM_Sizes", ""), (Strings{}));
}

TEST_F(ConstraintMacro, LookupAndValues) {
  EXPECT_EQ(Result("@CM_Old"), (Strings{"Letter"}));  // a "*Macro:" entry
  EXPECT_EQ(Result("@CM_Global"), (Strings{"A3"}));   // the global "*FinisherKind:"
  EXPECT_EQ(Result("@CM_NotNone"), (Strings{"A4"}));  // an unreadable switch matches no negated case
  // The return names another macro, and the result is that macro's options, not its name.
  EXPECT_EQ(Result("@CM_Nested"), (Strings{"Letter"}));
  // Moves the current size away from the default A4, so that CURRENT and DEFAULT give two
  // different options.
  Set("MediaSize", "A3");
  EXPECT_EQ(Result("@CM_Current"), (Strings{"A3", "A4"}));
  EXPECT_EQ(Result("@CM_Logic"), (Strings{"A4", "A3"}));  // a logic expression
}

TEST_F(ConstraintMacro, WhatCannotBeEvaluated) {
  // A macro that returns itself is cut short at the nesting limit.
  for (const char* macro : {"@CM_Missing", "CM_Old", "@", "@CM_Loop"}) {
    // A list with an entry in it shows that a failed evaluation neither clears it nor adds to it.
    Strings out = {"kept"};
    // "CM_Old" is an existing macro but lacks the leading "@", and "@" alone has no name after it.
    EXPECT_FALSE(Evaluate(macro, "MediaSize", out)) << macro;
    EXPECT_EQ(out, (Strings{"kept"})) << macro;
  }
  Strings out;
  // "@CM_Old" evaluates in the tests above, so it is the null pointer that makes this call and the
  // next one fail.
  EXPECT_FALSE(Qvpf::EvaluateConstraintMacro(nullptr, setup_->manager.get(), "@CM_Old", "", out));
  EXPECT_FALSE(Qvpf::EvaluateConstraintMacro(setup_->description.get(), nullptr, "@CM_Old", "", out));
}

TEST_F(ConstraintMacro, AppendsWithoutDuplicates) {
  // "B5" is no option of "MediaSize". It stays in the list all the same: what the caller put there
  // is not checked.
  Strings out = {"Letter", "B5"};
  ASSERT_TRUE(Evaluate("@CM_Sizes", "MediaSize", out));
  EXPECT_EQ(out, (Strings{"Letter", "B5", "A4", "A3", "A5"}));
  // Letter has been in the list from the start, so the macro succeeds and the count stays at 5.
  ASSERT_TRUE(Evaluate("@CM_Old", "MediaSize", out));
  EXPECT_EQ(out.size(), 5u);
}

TEST(CstHandler, WithoutRulesAChangeSolvesToItself) {
  auto setup = ManagerSetup::Uni(Description());
  EXPECT_EQ(Qvpf::CCstHandler::Create(nullptr, setup->manager.get()), nullptr);
  auto handler = Qvpf::CCstHandler::Create(setup->description.get(), setup->manager.get());
  ASSERT_NE(handler, nullptr);
  handler->RefreshFeaturesInfo();
  EXPECT_EQ(handler->GetConstraintKind("MediaSize"), Qvpf::kConstraintNone);
  Qvpf::CFinalSolutionsInfo solutions;
  // "Printing" is no feature of the description, yet the request comes back as the one solution
  // because no rule speaks against it.
  EXPECT_TRUE(handler->FindSolutions(nullptr, 0, "Printing", "START", solutions));
  EXPECT_EQ(solutions.GetSolutions(), (std::vector<Qvpf::CFinalSolutionsInfo::Solution>{{"Printing", "START"}}));
  // The wrapper is given a plain pointer to the handler, which stays owned by the variable above.
  Qvpf::CCstHandler_OutputBin output_bin(handler.get(), setup->manager.get());
  EXPECT_TRUE(output_bin.FindSolutions(nullptr, 0, "", "", solutions));
  // The list came in with the "Printing" entry and still has a size of 1: the output bin proposed
  // nothing of its own.
  EXPECT_EQ(solutions.Size(), 1u);
}

TEST(FinalSolutionsInfo, SetReplacesAListedFeature) {
  Qvpf::CFinalSolutionsInfo solutions;
  solutions.SetSolution("Duplex", "None");
  solutions.SetSolution("MediaSize", "A4");
  // "Duplex" is listed already, so its option is replaced where it stands: it stays at index 0 and
  // the size stays at 2.
  solutions.SetSolution("Duplex", "LongEdge");
  ASSERT_EQ(solutions.Size(), 2u);
  EXPECT_EQ(solutions.GetSolutions()[0], (Qvpf::CFinalSolutionsInfo::Solution{"Duplex", "LongEdge"}));
  EXPECT_TRUE(solutions.Contains("MediaSize", "A4"));
  EXPECT_FALSE(solutions.Contains("Duplex", "None"));
  solutions.Clear();
  EXPECT_EQ(solutions.Size(), 0u);
}

}  // namespace
