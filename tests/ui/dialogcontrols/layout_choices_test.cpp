// The page-layout group without "Booklet" and the image orders of 2-up pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/controls/controls_fixture.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace {

// Fixture for two display classes that alter what a feature offers: one swaps some texts for 2-up
// pages, the other leaves out an option. The order of the options below matters, as the tests
// select and compare by index.
class LayoutChoices : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    data.features["ImageOrder"].options = {{"Regular_Horz", u"Left to right"},
                                           {"Regular_Vert", u"Top to bottom"},
                                           {"Converse_Horz", u"Right to left"},
                                           {"Converse_Vert", u"Bottom to top"}};
    data.features["PageLayout"].options = {
        {"None", u"Normal"}, {"Booklet", u"Booklet"}, {"Poster", u"Poster"}, {"Nup", u"Pages per sheet"}};
    // Texts for the two horizontal orders at 2-up. They replace the feature's own names, while the
    // vertical orders keep theirs.
    data.strings[13423] = u"2-up left";
    data.strings[13424] = u"2-up right";
  }
  // Collects the names through the display information, so the list shows what the control would
  // offer and not what the feature holds.
  std::vector<std::u16string> Texts(Qvpf::CDspInfo& info) {
    std::vector<std::u16string> texts;
    for (unsigned i = 0; i < info.GetOptionCount(); ++i) texts.push_back(info.GetOptionDisplayName(i));
    return texts;
  }
};

TEST_F(LayoutChoices, TheHorizontalOrdersOf2UpPagesHaveTextsOfTheirOwn) {
  data.layout["CMB_T006_ImageOrder"] = qvtest::FakeItem(9, "ImageOrder", 60);
  Qvpf::CComboBox_ImageOrder combo(&owner, &data, dialog, "CMB_T006_ImageOrder");
  combo.Initialize(nullptr);
  auto* info = dynamic_cast<Qvpf::CDspInfo_ImageOrder*>(combo.GetDspInfo());
  ASSERT_NE(info, nullptr);
  info->SetFeatureName("ImageOrder");
  // The same object answers differently after this setting changes, so the texts must be looked up
  // at each call and not kept from binding.
  data.settings["MultipleUp"] = "2Up";
  EXPECT_EQ(Texts(*info),
            (std::vector<std::u16string>{u"2-up left", u"Top to bottom", u"2-up right", u"Bottom to top"}));
  data.settings["MultipleUp"] = "4Up";
  EXPECT_EQ(Texts(*info),
            (std::vector<std::u16string>{u"Left to right", u"Top to bottom", u"Right to left", u"Bottom to top"}));
  // Bound once: a second initialisation keeps the display information.
  EXPECT_TRUE(combo.Initialize(nullptr));
  EXPECT_EQ(combo.GetDspInfo(), info);

  data.layout["CMB_T013_ImageOrder"] = qvtest::FakeItem(9, "ImageOrder", 60);
  Qvpf::CIconicComboBox_ImageOrder iconic(&owner, &data, dialog, "CMB_T013_ImageOrder");
  iconic.Initialize(nullptr);
  EXPECT_NE(dynamic_cast<Qvpf::CDspInfo_ImageOrder*>(iconic.GetDspInfo()), nullptr);
}

TEST_F(LayoutChoices, ThePageLayoutGroupNeverOffersBooklet) {
  // Three buttons stand for four options, since "Booklet" gets none.
  data.layout["RBN_T006_PageLayout"] = qvtest::FakeItem(15, "PageLayout", 43, 0, {"RBN_A", "RBN_B", "RBN_C"});
  data.layout["RBN_A"] = qvtest::FakeItem(15, "", 40);
  data.layout["RBN_B"] = qvtest::FakeItem(15, "", 41);
  data.layout["RBN_C"] = qvtest::FakeItem(15, "", 42);
  data.settings = {{"PageLayout", "Booklet"}, {"BookletLayout", "Off"}};
  Qvpf::CRadioButtons_PageLayout group(&owner, &data, dialog, "RBN_T006_PageLayout");
  ASSERT_TRUE(group.Initialize(nullptr));
  auto* info = dynamic_cast<Qvpf::CDspInfo_PageLayout*>(group.GetDspInfo());
  ASSERT_NE(info, nullptr);
  info->SetFeatureName("PageLayout");
  EXPECT_EQ(Texts(*info), (std::vector<std::u16string>{u"Normal", u"Poster", u"Pages per sheet"}));
  // A current "Booklet" selects the first entry.
  data.settings["PageLayout"] = "Poster";
  info->UpdateValue();
  // "Poster" is third in the feature but second here, because "Booklet" before it is left out.
  EXPECT_EQ(info->GetSelectedIndex(), 1u);
  data.settings["PageLayout"] = "Booklet";
  EXPECT_TRUE(info->UpdateValue());
  EXPECT_EQ(info->GetSelectedIndex(), 0u);
  // UpdateValue reports whether the selection moved, so a second call with nothing changed returns
  // false.
  EXPECT_FALSE(info->UpdateValue());

  // Booklet layout on: the choice is not written, the feature stays "Booklet".
  data.settings["BookletLayout"] = "On";
  // Starts from "None", so that the "Booklet" found afterwards must have been written by
  // SelectIndex.
  data.settings["PageLayout"] = "None";
  EXPECT_TRUE(info->SelectIndex(nullptr, 2));
  EXPECT_EQ(data.settings["PageLayout"], "Booklet");
  EXPECT_TRUE(info->Apply());
  EXPECT_EQ(data.settings["PageLayout"], "Booklet");
  // Off: the choice is written.
  data.settings["BookletLayout"] = "Off";
  // Index 2 counts in the shortened list and so means "Nup". Counted in the feature's own list it
  // would be "Poster".
  EXPECT_TRUE(info->SelectIndex(nullptr, 2));
  EXPECT_EQ(data.settings["PageLayout"], "Nup");
  EXPECT_FALSE(info->Apply());  // already current
}

}  // namespace
