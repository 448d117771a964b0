// The layout of the devmode store's feature block: which features take a
// place and in what order, the one layout the stores and the light access
// share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devmodel/feature_data_cache.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::FeatureText;

std::vector<std::string> Laid(Qvpf::CDeviceDescription_PlugIn& description, const char* map_key,
                              std::vector<int>* offsets = nullptr) {
  std::vector<Qvpf::FeatureDataCacheItem> items;
  EXPECT_TRUE(Qvpf::BuildDevmodeFeatureLayout(&description, map_key, items, nullptr));
  std::vector<std::string> names;
  for (const auto& item : items) {
    Qvpf::NodeHandle node;
    node.node = item.entry.node;
    names.emplace_back(description.GetNodeValue(&node));
    if (offsets) offsets->push_back(item.entry.offset);
  }
  return names;
}

TEST(FeatureBlockLayout, OrderTextsSortByteWiseAndTiesKeepDescriptionOrder) {
  auto description = qvtest::MakeDescription(
      // A *DMOrder: that is the first child records position 0: no order text.
      FeatureText("Lead", {"*DMOrder: 0", "*OEMDataType: OEMDM_MUST", "*DataType: BYTE"}, {"A"}) +
      FeatureText("Nine", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 9", "*DataType: BYTE"}, {"A"}) +
      FeatureText("TenA", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 10", "*DataType: WORD"}, {"A"}) +
      FeatureText("Zero", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 0", "*DataType: BYTE"}, {"A"}) +
      FeatureText("TenB", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 10", "*DataType: BYTE"}, {"A"}) +
      FeatureText("Plain", {"*OEMDataType: OEMDM_MUST"}, {"A"}) +
      FeatureText("Other", {"*OEMDataType: PRINTERDATA", "*DMOrder: 1"}, {"A"}) +
      FeatureText("Ppd", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 5", "*PPDKeywordMap: X"}, {"A"}) +
      FeatureText("NoOptions", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 5"}));
  std::vector<int> offsets;
  EXPECT_EQ(Laid(*description, "*GPDKeywordMap:", &offsets),
            (std::vector<std::string>{"Lead", "Plain", "Zero", "TenA", "TenB", "Ppd", "Nine"}));
  EXPECT_EQ(offsets, (std::vector<int>{0, 1, 5, 6, 8, 9, 13}));
  // The other core's mapping key: that feature's value lives in the core.
  EXPECT_EQ(Laid(*description, "*PPDKeywordMap:"),
            (std::vector<std::string>{"Lead", "Plain", "Zero", "TenA", "TenB", "Nine"}));
}

}  // namespace
