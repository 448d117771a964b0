/*
 * Checks how constraint options set on a fake model become lists in the one shared constraint
 * manager, and how those lists then decide whether a cover, an insert or a page range is
 * restricted. Update has to run after the options change, since IsElementRestricted answers from
 * what the last update collected. The manager is shared between the tests, so the second one ends
 * with an update from cleared options, and the check for empty paper sizes in the first holds only
 * while none has been collected before it.
 */
#include "ui/specialpages/sp_constraint_mgr.h"

#include <gtest/gtest.h>

#include "ui/specialpages/sp_element.h"
#include "ui/specialpages/sp_test_util.h"

namespace Qvpf {
namespace {

using test::SPData;

TEST(SPConstraintMgrTest, OneInstanceEmptyAtFirst) {
  CSPConstraintMgr* manager = CSPConstraintMgr::GetInstance();
  EXPECT_EQ(manager, CSPConstraintMgr::GetInstance());
  EXPECT_TRUE(manager->PaperSizes().empty());
  SPData d;
  CSP_InsertElement insert("After", "A4", "White", "Plain", "Off", "Millimeter", 1, 1, 0, 0, 0);
  EXPECT_FALSE(manager->IsElementRestricted(d.data, insert));
}

TEST(SPConstraintMgrTest, UpdateCollectsDimmedAndHiddenWithTheDialogsOpenAndPutsTheFlagsBack) {
  SPData d;
  // FrontOnly hangs on a flag that starts as False and is still expected in the list, while both
  // flags must read the same after Update as before it.
  d.model.Set("IsOpenAddCoversDialog", "False");
  d.model.Set("IsOpenAddInsertsDialog", "True");
  // IsOpenAddExceptionsDialog is missing from the description.
  d.constraints.options_["CoverOptions"] = {{"FrontOnly", kConstraintDimout, "IsOpenAddCoversDialog"},
                                            {"BackOnly", kConstraintNotAllow, ""},
                                            {"Both", kConstraintChange, ""}};
  d.constraints.options_["CoverPrintingOptions"] = {{"Back", kConstraintHide, ""}};
  d.constraints.options_["ExceptionDuplex"] = {{"DuplexShortEdge", kConstraintHide, "IsOpenAddExceptionsDialog"}};
  // A3 is listed twice, hidden and dimmed, and must be collected once.
  d.constraints.options_["SPPaperSize"] = {{"A3", kConstraintHide, ""}, {"A3", kConstraintDimout, ""}};
  d.constraints.options_["SPPaperType"] = {{"Thick", kConstraintDimout, ""}};
  CSPConstraintMgr* manager = CSPConstraintMgr::GetInstance();
  manager->Update(d.data);
  // BackOnly and Both stay out: kConstraintNotAllow and kConstraintChange are not collected,
  // dimmed and hidden options are.
  EXPECT_EQ(manager->CoverOptions(), std::vector<std::string>{"FrontOnly"});
  EXPECT_EQ(manager->PrintingOptions(), std::vector<std::string>{"Back"});
  EXPECT_EQ(manager->ExceptionDuplex(), std::vector<std::string>{"DuplexShortEdge"});
  EXPECT_EQ(manager->PaperSizes(), std::vector<std::string>{"A3"});
  EXPECT_EQ(manager->PaperTypes(), std::vector<std::string>{"Thick"});
  EXPECT_EQ(d.model.current_["IsOpenAddCoversDialog"], "False");
  EXPECT_EQ(d.model.current_["IsOpenAddInsertsDialog"], "True");
  EXPECT_EQ(d.model.current_["IsOpenAddExceptionsDialog"], "");

  // White and Plain are in no list, so only the duplex or the size can restrict these ranges.
  auto range = [](const std::string& duplex, const std::string& size) {
    return CSP_ExceptionElement(size, "White", "Plain", "Millimeter", 0, 0, duplex);
  };
  EXPECT_TRUE(manager->IsElementRestricted(d.data, range("DuplexShortEdge", "A4")));
  EXPECT_TRUE(manager->IsElementRestricted(d.data, range("None", "A3")));
  EXPECT_FALSE(manager->IsElementRestricted(d.data, range("None", "A4")));
  // A cover is tested on its printing option, not on the duplex lists.
  CSP_CoverElement cover("None", "A4", "White", "Plain", "DuplexShortEdge", "Off", "Millimeter", 0, 0, 2, 0);
  EXPECT_FALSE(manager->IsElementRestricted(d.data, cover));
  cover.SetCoverPrintingOption("Back");
  EXPECT_TRUE(manager->IsElementRestricted(d.data, cover));
  // Both is not a collected printing option, so the cover option FrontOnly alone restricts this
  // cover.
  CSP_CoverElement front("FrontOnly", "A4", "White", "Plain", "Both", "Off", "Millimeter", 0, 0, 1, 0);
  EXPECT_TRUE(manager->IsElementRestricted(d.data, front));
  CSP_InsertElement insert("After", "A4", "White", "Thick", "Off", "Millimeter", 1, 1, 0, 0, 0);
  EXPECT_TRUE(manager->IsElementRestricted(d.data, insert));
  CSP_InsertElement plain("After", "A4", "Blue", "Plain", "On", "Millimeter", 1, 1, 0, 0, 0);
  EXPECT_FALSE(manager->IsElementRestricted(d.data, plain));

  // A second update starts from empty lists.
  d.constraints.options_.clear();
  manager->Update(d.data);
  EXPECT_TRUE(manager->PaperSizes().empty());
  EXPECT_FALSE(manager->IsElementRestricted(d.data, insert));
}

}  // namespace
}  // namespace Qvpf
