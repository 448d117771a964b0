// The what-if model: pending options over the manager's current ones.
#include "constraints/cst_dmm.h"

#include <gtest/gtest.h>

#include "cst_test_util.h"

namespace {

using qvtest::Feature;

// Sets up a model over a manager in which the first option of each feature is the current one. The
// tests write through the model and compare two views of it: Read, where a pending option comes
// first, and Committed, which looks past the pending ones.
class WhatIfModel : public ::testing::Test {
 protected:
  WhatIfModel()
      : setup_(Feature("InputBin", {"Tray1", "Tray2", "Off"}) + Feature("Orientation", {"Portrait", "Landscape"}) +
               Feature("PaperType", {"Plain", "Transparency"}) + Feature("Name", {"x"})) {}
  // The marker keeps a failed read apart from an empty option, which is a valid pending value.
  std::string Read(const char* feature) {
    std::string option;
    return SUCCEEDED(model().GetOption(feature, option)) ? option : "<fails>";
  }
  // Shows whether a pending option has leaked into the manager: it must not change when SetOption
  // is called on the model.
  std::string Committed(const char* feature) {
    std::string option;
    return SUCCEEDED(model().GetCommittedOption(feature, option)) ? option : "<fails>";
  }
  Qvpf::CCstDMM& model() { return setup_.model; }

  qvtest::CstSetup setup_;
};

TEST_F(WhatIfModel, PendingOptionsAnswerFirst) {
  EXPECT_EQ(Read("InputBin"), "Tray1");
  EXPECT_EQ(model().SetOption("InputBin", "Off"), S_OK);
  EXPECT_EQ(Read("InputBin"), "Off");
  // The manager still has its own option; setting one on the model is a trial and commits nothing.
  EXPECT_EQ(Committed("InputBin"), "Tray1");
  // A second pending option replaces the first; removing it falls back.
  model().SetOption("InputBin", "Tray2");
  EXPECT_EQ(Read("InputBin"), "Tray2");
  EXPECT_EQ(model().GetPendingOptions().size(), 1u);
  model().RemoveOption("InputBin");
  EXPECT_EQ(Read("InputBin"), "Tray1");
  // A pending option answers even for a feature the model does not know.
  EXPECT_EQ(Read("Ghost"), "<fails>");
  model().SetOption("Ghost", "Here");
  EXPECT_EQ(Read("Ghost"), "Here");
  EXPECT_EQ(Committed("Ghost"), "<fails>");
  // Drops every pending option at once. "Ghost" had nothing behind it, so reading it fails again.
  model().ClearOptions();
  EXPECT_TRUE(model().GetPendingOptions().empty());
  EXPECT_EQ(Read("Ghost"), "<fails>");
}

TEST_F(WhatIfModel, PendingOptionsInKeywordOrder) {
  model().SetOption("PaperType", "Transparency");
  model().SetOption("Orientation", "Landscape");
  // The three are set in reverse alphabetical order, so the expected order cannot be that of
  // insertion.
  model().SetOption("InputBin", "Tray2");
  std::vector<std::string> order;
  for (const auto& [feature, option] : model().GetPendingOptions()) order.push_back(feature);
  EXPECT_EQ(order, (std::vector<std::string>{"InputBin", "Orientation", "PaperType"}));
}

TEST_F(WhatIfModel, Features) {
  EXPECT_TRUE(model().HasFeature("InputBin"));
  EXPECT_TRUE(model().HasFeature("PageOrder"));  // present whatever the model lists
  EXPECT_FALSE(model().HasFeature("Ghost"));
  // Keywords are compared with regard to case.
  EXPECT_FALSE(model().HasFeature("inputbin"));
  std::vector<std::string> names;
  ASSERT_EQ(model().GetFeatureNames(names), S_OK);
  EXPECT_NE(std::find(names.begin(), names.end(), "PaperType"), names.end());
  // HasFeature says yes to "PageOrder", but the list of names does not carry it, so the two cannot
  // stand in for each other.
  EXPECT_EQ(std::find(names.begin(), names.end(), "PageOrder"), names.end());
}

TEST_F(WhatIfModel, WideAndIntegerForms) {
  // "Copies" is not in the description; what is read back is the pending number as decimal text.
  model().SetOptionInt("Copies", -12);
  EXPECT_EQ(Read("Copies"), "-12");
  // UTF-8 in, the same characters out in the wide read.
  ASSERT_EQ(model().SetOptionW("Name", u"K\u00f6ln \u6771\u4eac"), S_OK);
  EXPECT_EQ(Read("Name"), "K\xc3\xb6ln \xe6\x9d\xb1\xe4\xba\xac");
  std::u16string wide;
  ASSERT_EQ(model().GetOptionW("Name", wide), S_OK);
  EXPECT_EQ(wide, u"K\u00f6ln \u6771\u4eac");
  // Without a pending option the model's wide read answers.
  ASSERT_EQ(model().GetOptionW("Orientation", wide), S_OK);
  EXPECT_EQ(wide, u"Portrait");
  EXPECT_NE(model().GetOptionW("Ghost", wide), S_OK);
  ASSERT_EQ(model().SetOptionW("Orientation", u""), S_OK);
  // An empty pending option still counts as one. Otherwise the manager's "Portrait" would be read
  // here.
  EXPECT_EQ(Read("Orientation"), "");
}

TEST_F(WhatIfModel, ResetKeepsTheSwitchLog) {
  Qvpf::CMacroSwitchMap log;
  model().SetMacroSwitchMap(&log);
  model().SetOption("InputBin", "Off");
  model().ResetDeviceModel(setup_.manager.get());
  EXPECT_TRUE(model().GetPendingOptions().empty());
  EXPECT_EQ(model().GetMacroSwitchMap(), &log);
  EXPECT_EQ(model().GetDeviceModel(), setup_.manager.get());
  // Without a manager the model stays usable: reads fail and features are absent.
  model().ResetDeviceModel(nullptr);
  EXPECT_EQ(Read("InputBin"), "<fails>");
  EXPECT_FALSE(model().HasFeature("InputBin"));
}

TEST(MacroSwitchMap, LaterValuesReplaceEarlierOnes) {
  Qvpf::CMacroSwitchMap map;
  map.Set("Finisher", "None");
  map.Set("$Kind", "Booklet");
  map.Set("Finisher", "Staple");
  // The map is sorted by key, and "$" comes before letters, so "$Kind" is first although it was
  // set second.
  EXPECT_EQ(map.GetMap(), (std::map<std::string, std::string>{{"$Kind", "Booklet"}, {"Finisher", "Staple"}}));
  map.Clear();
  EXPECT_TRUE(map.GetMap().empty());
}

}  // namespace
