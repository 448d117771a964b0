// The layout and watermark tab's watermark choice: the menu's entries, New,
// Edit and Delete, the summary box and Defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/fake_watermarks.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace {

// Checks the objects behind the tab's watermark menu: the entry list, the New and Delete actions,
// the summary box and the Defaults button. All of them share one fake settings store, and the
// entry list and the actions also use a fake watermark list built on that store. Tests change the
// settings or the list directly, call the object and then look at the settings, the recorded
// message boxes and the names the list was asked to select or remove. The current watermark is the
// pair wmName and wmID, where "0" marks a user watermark.
class WatermarkTab : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    list.predefined = {u"P1", u"P2"};
    list.user = {u"U1", u"U2"};
    data.features["Watermark"].options = {{"None", u"(none)"}, {"On", u"On"}};
    data.features["Watermark"].attributes["DefaultOption"] = {"None"};
    data.settings = {{"wmName", "U1"}, {"wmID", "0"}, {"Watermark", "On"}};
  }
  // Reads the entries through the same calls a menu would use, in index order, so the expected
  // vectors fix the order as well as the texts.
  std::vector<std::u16string> Texts(Qvpf::CDspInfo& info) {
    std::vector<std::u16string> texts;
    for (unsigned i = 0; i < info.GetOptionCount(); ++i) texts.push_back(info.GetOptionDisplayName(i));
    return texts;
  }
  qvtest::FakeWatermarks list{&data};
};

TEST_F(WatermarkTab, TheEntriesAreNoWatermarkThenTheList) {
  Qvpf::CDspInfo_WaterMarkList entries(&data, &list);
  entries.SetFeatureName("Watermark");
  EXPECT_EQ(Texts(entries), (std::vector<std::u16string>{u"(none)", u"P1", u"P2", u"U1", u"U2"}));
  EXPECT_EQ(entries.GetOptionKeyword(0), "*DefaultOption:");
  entries.UpdateValue();
  // Index 0 is "(none)", 1 and 2 are the predefined P1 and P2, so the first user watermark U1
  // lands at 3.
  EXPECT_EQ(entries.GetSelectedIndex(), 3u);
  // A predefined identifier finds its own name.
  data.settings["wmID"] = "2";
  // With a nonzero identifier the stored name does not matter: "2" leads to P2, at index 2.
  data.settings["wmName"] = "whatever";
  EXPECT_TRUE(entries.UpdateValue());
  EXPECT_EQ(entries.GetSelectedIndex(), 2u);
  // The list unchanged: no rebuild; a new user watermark: rebuilt.
  EXPECT_FALSE(entries.RefreshOptionList());
  list.user.push_back(u"U3");
  EXPECT_TRUE(entries.RefreshOptionList());
  // One entry for no watermark, two predefined and now three user watermarks make six.
  EXPECT_EQ(entries.GetOptionCount(), 6u);
}

// The user's P1 gets no entry of its own, which leaves four entries instead of five. Identifier
// "0" with the name P1 asks for that user watermark, so the selection falls back to index 0 and
// the list is told to select the empty name.
TEST_F(WatermarkTab, AUserWatermarkNamedAsAPredefinedOneIsNotFound) {
  list.user = {u"P1", u"U2"};
  Qvpf::CDspInfo_WaterMarkList entries(&data, &list);
  entries.SetFeatureName("Watermark");
  EXPECT_EQ(Texts(entries), (std::vector<std::u16string>{u"(none)", u"P1", u"P2", u"U2"}));
  data.settings["wmName"] = "P1";
  data.settings["wmID"] = "0";
  entries.UpdateValue();
  EXPECT_EQ(entries.GetSelectedIndex(), 0u);
  // back() on an empty vector is undefined, so the test stops here if nothing was selected.
  ASSERT_FALSE(list.selected.empty());
  EXPECT_EQ(list.selected.back(), u"");  // back to no watermark
}

// SelectIndex acts at once and returns true only when the choice changes. The feature starts as
// "On" from SetUp, so the "None" seen afterwards must have been written by the selection.
TEST_F(WatermarkTab, ChoosingAnEntryMakesItCurrentAndSwitchesTheFeatureOff) {
  data.settings["wmName"] = "";
  Qvpf::CDspInfo_WaterMarkList entries(&data, &list);
  entries.SetFeatureName("Watermark");
  entries.UpdateValue();
  EXPECT_TRUE(entries.SelectIndex(nullptr, 4));
  EXPECT_EQ(list.selected.back(), u"U2");
  EXPECT_EQ(data.settings["Watermark"], "None");
  EXPECT_FALSE(entries.SelectIndex(nullptr, 4));  // already chosen
  EXPECT_TRUE(entries.SelectIndex(nullptr, 0));
  EXPECT_EQ(list.selected.back(), u"");
  EXPECT_FALSE(entries.Apply());
}

// Switching emphasis off is a side effect of the refresh itself, without any question, and happens
// only while a watermark is set.
TEST_F(WatermarkTab, TheSummaryShowsTheNameAndSwitchesEmphasisOff) {
  data.layout["EDT_T006_Watermark"] = qvtest::FakeItem(12, "Watermark", 60);
  data.settings["UniversalEmphasisPrint"] = "On";
  Qvpf::CEditBox_WatermarkSummary summary(&owner, &data, dialog, "EDT_T006_Watermark");
  summary.Initialize(nullptr);
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  summary.Update(refresh);
  WCHAR shown[32] = {};
  GetDlgItemTextW(dialog, 60, shown, 32);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown)), u"U1");
  EXPECT_EQ(data.settings["UniversalEmphasisPrint"], "None");
  // No watermark: the default option's name, emphasis left alone.
  data.settings["wmName"] = "";
  data.settings["UniversalEmphasisPrint"] = "On";
  summary.Update(refresh);
  GetDlgItemTextW(dialog, 60, shown, 32);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown)), u"(none)");
  EXPECT_EQ(data.settings["UniversalEmphasisPrint"], "On");
  // The menu only while the button beside is enabled.
  data.layout["BTN_T006_Watermark"] = qvtest::FakeItem(14, "Watermark", 50);
  // The summary finds its neighbour through the layout entry BTN_T006_Watermark, here control 50,
  // and returns an empty menu name once that is disabled.
  EXPECT_EQ(summary.GetMenuName(), "MN_SelectWatermark");
  EnableWindow(GetDlgItem(dialog, 50), FALSE);
  EXPECT_EQ(summary.GetMenuName(), "");
}

TEST_F(WatermarkTab, NewAsksForRoomAndDeleteAsksFirst) {
  data.layout["MI_NewWatermark"] = qvtest::FakeItem(27, "", 0);
  data.layout["MI_DeleteWatermark"] = qvtest::FakeItem(27, "", 0);
  data.strings[4018] = u"Full";
  data.strings[4022] = u"Delete?";
  Qvpf::CMenuAction_NewWM add(&owner, &data, dialog, "MI_NewWatermark", 100);
  add.SetWatermarkList(&list);
  add.Build();
  list.max_user = 2;  // full
  // The return value tells whether the menu id was the action's own, not whether it did anything:
  // 99 is refused, while 100 is accepted even when the list is full.
  EXPECT_FALSE(add.OnSelect(99));
  EXPECT_TRUE(add.OnSelect(100));
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Full");
  EXPECT_EQ(data.settings.count("IsNewWatermark"), 0u);
  list.max_user = 5;
  EXPECT_TRUE(add.OnSelect(100));
  EXPECT_EQ(data.settings["IsNewWatermark"], "True");

  plat::ClearMessageBoxes();
  Qvpf::CMenuAction_DelWM remove(&owner, &data, dialog, "MI_DeleteWatermark", 101);
  remove.SetWatermarkList(&list);
  remove.Build();
  EXPECT_EQ(remove.GetMenuState() & MFS_GRAYED, 0u);
  plat::QueueMessageBoxAnswers({IDCANCEL});
  // A cancelled deletion still counts as a handled menu command.
  EXPECT_TRUE(remove.OnSelect(101));
  EXPECT_TRUE(list.removed.empty());
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Delete?");
  plat::QueueMessageBoxAnswers({IDOK});
  EXPECT_TRUE(remove.OnSelect(101));
  EXPECT_EQ(list.removed, std::vector<std::u16string>{u"U1"});
  EXPECT_EQ(list.selected.back(), u"");
  // A predefined watermark cannot be deleted.
  data.settings["wmID"] = "1";
  // The state follows the settings at the time of asking; no second Build() is needed.
  EXPECT_NE(remove.GetMenuState() & MFS_GRAYED, 0u);
}

// The identifier has a default here, so leaving it at "3" is a decision made for this language and
// not the result of a missing default.
TEST_F(WatermarkTab, DefaultsOfOtherLanguagesLeaveTheIdentifier) {
  data.layout["BTN_T006_Defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  data.layout["TAB_T006_LayoutWatermark"] = qvtest::FakeItem(1, "", 0);
  data.features["wmID"].attributes["DefaultOption"] = {"0"};
  data.settings["PDLKind"] = "PLW";
  data.settings["wmID"] = "3";
  Qvpf::CButton_DefaultLayoutWatermark button(&owner, &data, dialog, "BTN_T006_Defaults", "TAB_T006_LayoutWatermark");
  data.writes.clear();
  button.RestoreDefaults();
  // rfind with position 0 matches only at the start, so this rejects each recorded write to wmID,
  // even one that stores "3" again and would escape the check below.
  for (const std::string& write : data.writes) EXPECT_NE(write.rfind("wmID=", 0), 0u) << write;
  EXPECT_EQ(data.settings["wmID"], "3");
}

}  // namespace
