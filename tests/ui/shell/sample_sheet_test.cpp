// The sample printer's document and device property sheets through the
// plug-in object: every tab of the layout becomes a page of the service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/shell/sample_ui.h"

namespace {

struct Sheet {
  std::vector<bool> item_tree;
};

Sheet OpenSampleSheet(HANDLE printer, bool device) {
  qvtest::SampleSheetSession session(printer, device);
  EXPECT_EQ(session.result, S_OK);
  Sheet sheet;
  for (const auto& page : session.host.Pages()) sheet.item_tree.push_back(page.item_tree);
  return sheet;
}

TEST(SampleSheets, EveryTabOfTheLayoutBecomesAPage) {
  // DOCPROP: Basic, Paper/Output, Tray/Output, Graphics, Layout/Watermark,
  // the item-tree tab Advanced, then Special Pages.
  const HANDLE printer = qvtest::InstallSamplePrinter();
  const Sheet document = OpenSampleSheet(printer, false);
  EXPECT_EQ(document.item_tree, (std::vector<bool>{false, false, false, false, false, true, false}));
  // DEVPROP: Configuration, then the item-tree tab Advanced Configuration.
  const Sheet device = OpenSampleSheet(printer, true);
  EXPECT_EQ(device.item_tree, (std::vector<bool>{false, true}));
  ClosePrinter(printer);
}

}  // namespace
