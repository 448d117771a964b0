#include "ui/specialpages/sp_tab_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/specialpages/sp_checker_test_util.h"

namespace Qvpf {
namespace {

using test::CheckerFixture;

bool Wrote(const std::vector<std::pair<std::string, std::string>>& writes, const std::string& feature,
           const std::string& option) {
  return std::find(writes.begin(), writes.end(), std::make_pair(feature, option)) != writes.end();
}

TEST(SPTabHooks, TheTabRefreshesOnActivationAndChecksWhenLeft) {
  CheckerFixture f;
  f.model.buffers_["SpecialPagesSummary"] = std::vector<BYTE>(kSPSummaryBlockSize, 0);
  f.List().push_back(test::Insert());
  OnSpecialPagesTabActivate(&f.data);
  // The manager's lists were collected with the Add dialogs open, and the
  // list was reloaded from the stored (empty) block.
  EXPECT_TRUE(Wrote(f.model.writes_, "IsOpenAddCoversDialog", "True"));
  EXPECT_TRUE(f.List().empty());
  // Activation runs no check.
  for (const auto& write : f.data.log_) EXPECT_FALSE(write.starts_with("SP_CNST_")) << write;

  f.data.log_.clear();
  f.List().push_back(test::Insert());
  OnSpecialPagesTabLeave(&f.data);
  // The check ran: the reset first, the list's mark last.
  ASSERT_GT(f.data.log_.size(), CSPConstraintChecker::FlagNames().size());
  EXPECT_EQ(f.data.log_.front(), CSPConstraintChecker::FlagNames().front() + "=False");
  EXPECT_EQ(f.data.log_.back(), "SP_CNST_7031=True");
  EXPECT_EQ(f.Flag("SP_CNST_7031"), "True");
  EXPECT_EQ(f.Flag("SP_CNST_6558"), "True");
}

TEST(SPTabHooks, WithoutADataManagerNothingRuns) {
  OnSpecialPagesTabActivate(nullptr);
  OnSpecialPagesTabLeave(nullptr);
  EXPECT_TRUE(GetSPDisplayInfo(GetSPDisplayInfoMap(), 0)->Elements().empty());
}

}  // namespace
}  // namespace Qvpf
