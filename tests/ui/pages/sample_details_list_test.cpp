// The advanced tab of the sample printer's document sheet: its Details list
// (the features that no page, dialog or menu of the sheet places) holds only
// settings a user may change, no working setting of the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/compstui.h"
#include "platform/layer.h"
#include "platform/spooler.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/pages/sheet_tabs.h"
#include "ui/shell/display/dsp_tree_tab.h"

namespace {

// What no working setting may show as in the list: the special pages'
// constraint flags, the navigation wizard's flags, label templates and the
// page-description kind.
bool IsWorkingSetting(const std::string& feature, const std::u16string& name) {
  for (const char* prefix : {"SP_CNST_", "IsNavi", "IsOpen", "pfsst_"}) {
    if (feature.rfind(prefix, 0) == 0) return true;
  }
  if (feature == "PDLKind" || feature == "NaviStatus") return true;
  for (const char16_t* mark : {u"%s", u"%1", u"Page Description Language"}) {
    if (name.find(mark) != std::u16string::npos) return true;
  }
  return false;
}

TEST(SampleDetailsList, HoldsNoWorkingSetting) {
  Qvpf::InstallSheetTabs();
  const HANDLE printer = qvtest::InstallSamplePrinter();
  {
    qvtest::SampleSheetSession session(printer, false);
    ASSERT_EQ(session.result, S_OK);
    const auto pages = session.host.Pages();
    const auto advanced = std::find_if(pages.begin(), pages.end(), [](const auto& page) { return page.item_tree; });
    ASSERT_NE(advanced, pages.end());
    const COMPROPSHEETUI* tree = advanced->ui;
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> features;
    std::vector<std::string> working;
    for (WORD i = 0; i < tree->cOptItem; ++i) {
      const auto* info = reinterpret_cast<const Qvpf::CTreeItemInfo*>(tree->pOptItem[i].UserData);
      if (!info || info->feature.empty()) continue;
      features.push_back(info->feature);
      if (IsWorkingSetting(info->feature, info->display_name)) working.push_back(info->feature);
    }
    EXPECT_TRUE(working.empty()) << working.size() << " working settings, the first " << working.front();
    // The settings the sheet's pages place and a user may change stay.
    for (const char* kept : {"Resolution", "CustomPageWidth", "CustomPageLength"}) {
      EXPECT_NE(std::find(features.begin(), features.end(), kept), features.end()) << kept;
    }
    EXPECT_LT(features.size(), 60u);
  }
  ClosePrinter(printer);
}

}  // namespace
