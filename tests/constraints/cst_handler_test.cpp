// The records of the constraint handler and what the handler without rules
// answers.
#include "constraints/cst_handler.h"

#include <gtest/gtest.h>

#include "support/installed_manager_util.h"

namespace {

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
  EXPECT_TRUE(handler->GetOptionsInfo(nullptr, 0, "OutputBin", info));
  EXPECT_TRUE(info.GetList().empty());
  EXPECT_EQ(handler->GetConstraintKind("OutputBin"), Qvpf::kConstraintNone);

  Qvpf::CCstHandler_OutputBin output_bin(handler.get(), setup->manager.get());
  EXPECT_EQ(output_bin.GetDescription(), setup->description.get());
  Qvpf::CFinalSolutionsInfo solutions;
  EXPECT_TRUE(output_bin.FindSolutions(nullptr, 0, "", "", solutions));
  EXPECT_EQ(solutions.Size(), 0u);
  Qvpf::CCstHandler_OutputBin unwrapped(nullptr, setup->manager.get());
  EXPECT_FALSE(unwrapped.FindSolutions(nullptr, 0, "", "", solutions));
}

}  // namespace
