// The watermark and form tab's controls: the list with its exclusion of
// universal emphasis printing, New, Edit, Delete and Defaults.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "platform/user.h"
#include "tests/ui/controls/lists_fixture.h"
#include "tests/ui/dialogcontrols/fake_watermarks.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace {

// Runs the watermark list box and its buttons against a fake settings store and a fake watermark
// list, without a real printer. SetUp seeds two predefined and two user watermarks, the layout
// entries and the message captions. A test then adds the layout it needs, builds a control on
// `data` and `dialog`, initializes it and hands it messages directly. Results are read from the
// settings, the recorded message boxes, the posted messages and what the fake list noted. A
// control that works on watermarks must be given the list before it is initialized.
class WatermarkFormTab : public qvtest::ListControlsTest {
 protected:
  void SetUp() override {
    qvtest::ListControlsTest::SetUp();
    // The message box record belongs to the platform layer, not to the fixture, so boxes from an
    // earlier test would otherwise be counted here.
    plat::ClearMessageBoxes();
    list.predefined = {u"P1", u"P2"};
    list.user = {u"U1", u"U2"};
    data.features["Watermark"].display = u"Watermark";
    data.features["Watermark"].options = {{"None", u"(none)"}, {"On", u"On"}};
    data.features["Watermark"].attributes["DefaultOption"] = {"None"};
    data.features["wmID"].attributes["DefaultOption"] = {"0"};
    // A name with wmID "0" means a user watermark, here U1. A nonzero wmID means a predefined one,
    // as the Delete test shows with "2".
    data.settings = {{"wmName", "U1"}, {"wmID", "0"}, {"Watermark", "None"}, {"PDLKind", "PS"}};
    data.layout["LST_T014_Watermark"] = qvtest::FakeItem(11, "Watermark", 72);
    data.layout["BTN_T014_EditWatermark"] = qvtest::FakeItem(14, "EditWatermark", 1);
    data.strings[4018] = u"Full";
    data.strings[4022] = u"Delete?";
    data.strings[4013] = u"Conflict";
  }
  // The list bound and shown, its question answered as given.
  void OpenList(Qvpf::CListBox_WaterMark& box) {
    box.SetWatermarkList(&list);
    Open(box);
  }
  // Picks out the exclusion question by its caption, string 4013 from SetUp, so that other message
  // boxes do not disturb the count.
  std::vector<plat::MessageBoxRecord> Questions() {
    std::vector<plat::MessageBoxRecord> asked;
    for (const auto& box : plat::MessageBoxes()) {
      if (box.caption == u"Conflict") asked.push_back(box);
    }
    return asked;
  }
  // A click of its own: each handled message posts at most one refresh.
  Qvpf::CMsgInfo& Click() {
    clicks.emplace_back(WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0, dialog);
    return clicks.back();
  }
  qvtest::FakeWatermarks list{&data};
  // Click() hands out references to these elements. A std::list keeps them valid when later clicks
  // are appended, which a vector would not.
  std::list<Qvpf::CMsgInfo> clicks;
};

// Opening the list is enough to trigger the exclusion; no entry is clicked. PostScript with both
// features on leads to a question, PCL settles it silently in favour of the watermark, and with
// either feature off nothing changes.
TEST_F(WatermarkFormTab, AWatermarkAndEmphasisPrintingExcludeEachOther) {
  struct Case {
    const char* name;
    const char* pdl;
    const char* emphasis;
    const char* selected;  // wmName
    int answer;            // IDYES, IDNO; 0: no question expected
    const char* emphasis_after;
    const char* name_after;
  };
  const Case cases[] = {
      {"PostScript asks, No keeps emphasis and drops the watermark", "PS", "On", "U1", IDNO, "On", ""},
      {"PostScript asks, Yes turns emphasis off", "PS", "On", "U1", IDYES, "None", "U1"},
      {"PCL turns emphasis off unasked", "PCL", "On", "U2", 0, "None", "U2"},
      {"no emphasis: nothing to ask", "PS", "None", "U1", 0, "None", "U1"},
      {"no watermark never asks", "PS", "On", "", 0, "On", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ClearMessageBoxes();
    data.settings["PDLKind"] = c.pdl;
    data.settings["UniversalEmphasisPrint"] = c.emphasis;
    data.settings["wmName"] = c.selected;
    // Every setting is written again for each case because the previous one changed them: the
    // first case, for example, leaves wmName empty.
    data.settings["wmID"] = "0";
    data.features["UniversalEmphasisPrint"].options = {{"None", u"Off"}, {"On", u"On"}};
    // The answer must be queued before the list opens, since the question comes up during opening.
    if (c.answer != 0) plat::QueueMessageBoxAnswers({c.answer});
    Qvpf::CListBox_WaterMark box(&owner, &data, dialog, "LST_T014_Watermark");
    OpenList(box);
    const auto asked = Questions();
    if (c.answer == 0) {
      EXPECT_TRUE(asked.empty());
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].type, 68u);
    }
    EXPECT_EQ(data.settings["UniversalEmphasisPrint"], c.emphasis_after);
    EXPECT_EQ(data.settings["wmName"], c.name_after);
    // Answering No drops the watermark by emptying the name; the identifier stays "0", so the pair
    // reads as no watermark.
    if (c.answer == IDNO) {
      EXPECT_EQ(data.settings["wmID"], "0");
    }
  }
}

// Guards against re-entry: the handler runs inside the question, and its refresh reaches the same
// list box while emphasis is still "On". Without a guard in the control, that refresh would raise
// a second question.
TEST_F(WatermarkFormTab, ARefreshWhileTheQuestionIsOpenDoesNotAskAgain) {
  data.settings["UniversalEmphasisPrint"] = "On";
  Qvpf::CListBox_WaterMark box(&owner, &data, dialog, "LST_T014_Watermark");
  box.SetWatermarkList(&list);
  // The steps are done by hand here so that the handler is in place before WM_INITDIALOG raises
  // the question.
  ASSERT_TRUE(box.Initialize(nullptr));
  int boxes = 0;
  plat::SetMessageBoxHandler([&](const plat::MessageBoxRecord&) {
    ++boxes;
    // The page refreshes while the box is open.
    Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
    box.Update(refresh);
    return IDYES;
  });
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  // The handler captures locals by reference, so it has to be removed before they go out of scope.
  plat::SetMessageBoxHandler({});
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(data.settings["UniversalEmphasisPrint"], "None");
}

TEST_F(WatermarkFormTab, ADoubleClickPressesEditOnlyWhileItIsEnabled) {
  Qvpf::CListBox_WaterMark box(&owner, &data, dialog, "LST_T014_Watermark");
  OpenList(box);
  // Counts the WM_COMMAND messages waiting for control 1, the Edit button. Nothing empties the
  // queue between the two double-clicks, so the count adds up.
  auto edit_clicks = [&] {
    int count = 0;
    for (const MSG& m : plat::QueuedMessages()) count += m.message == WM_COMMAND && LOWORD(m.wParam) == 1;
    return count;
  };
  Qvpf::CMsgInfo double_click(WM_COMMAND, MAKEWPARAM(72, LBN_DBLCLK), 0, dialog);
  EnableWindow(Item(1), FALSE);
  // The double-click counts as handled even while Edit is disabled; only the posted button press
  // is missing.
  EXPECT_EQ(box.OnCommand(double_click), 1);
  EXPECT_EQ(edit_clicks(), 0);
  EnableWindow(Item(1), TRUE);
  EXPECT_EQ(box.OnCommand(double_click), 1);
  EXPECT_EQ(edit_clicks(), 1);
}

TEST_F(WatermarkFormTab, NewOpensTheEditorOnlyWithRoomEditTellsItToEdit) {
  data.features["NewWatermark"].attributes["*Action:"] = {"OpenDialog", "DLG_D026_EditWatermark"};
  data.layout["BTN_T014_NewWatermark"] = qvtest::FakeItem(14, "NewWatermark", 2);
  qvtest::Recording<Qvpf::CButton_NewWM> add(&owner, &data, dialog, "BTN_T014_NewWatermark", "TAB_T014_WatermarkForm");
  add.SetWatermarkList(&list);
  ASSERT_TRUE(add.Initialize(nullptr));
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0, dialog);
  list.max_user = 2;  // two user watermarks: full
  EXPECT_EQ(add.OnCommand(click), 1);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Full");
  // count() is used because operator[] would create the key and hide whether the button wrote it.
  EXPECT_EQ(data.settings.count("IsNewWatermark"), 0u);
  // Three places for two user watermarks leave one free, so the same click now passes and no
  // second message appears.
  list.max_user = 3;
  add.OnCommand(click);
  EXPECT_EQ(data.settings["IsNewWatermark"], "True");
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);

  // Edit's layout entry is pointed at the NewWatermark feature, the one that has an "*Action:" in
  // this test.
  data.layout["BTN_T014_EditWatermark"] = qvtest::FakeItem(14, "NewWatermark", 1);
  Qvpf::CButton_EditWM edit(&owner, &data, dialog, "BTN_T014_EditWatermark", "TAB_T014_WatermarkForm");
  ASSERT_TRUE(edit.Initialize(nullptr));
  edit.OnCommand(click);
  EXPECT_EQ(data.settings["IsNewWatermark"], "False");
}

TEST_F(WatermarkFormTab, DeleteAsksIsDimmedForPredefinedOnesAndRefreshesAlways) {
  data.features["DeleteWatermark"].options = {{"On", u"Delete"}};
  data.layout["BTN_T014_DeleteWatermark"] = qvtest::FakeItem(14, "DeleteWatermark", 2);
  Qvpf::CButton_DelWM remove(&owner, &data, dialog, "BTN_T014_DeleteWatermark", "TAB_T014_WatermarkForm");
  remove.SetWatermarkList(&list);
  ASSERT_TRUE(remove.Initialize(nullptr));
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  remove.Update(refresh);
  EXPECT_TRUE(IsWindowEnabled(Item(2)));
  data.settings["wmID"] = "2";  // predefined
  // The identifier alone changed, so the button has to be told to work out its state again.
  remove.ApplyDisplayState();
  EXPECT_FALSE(IsWindowEnabled(Item(2)));
  data.settings["wmID"] = "0";
  remove.ApplyDisplayState();
  EXPECT_TRUE(IsWindowEnabled(Item(2)));

  plat::QueueMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(remove.OnCommand(Click()), 1);
  EXPECT_TRUE(list.removed.empty());
  // Cancelling removes nothing but still posts a refresh. The later counts of 2 and 3 are running
  // totals.
  EXPECT_EQ(RefreshesPosted(), 1);
  plat::QueueMessageBoxAnswers({IDOK});
  EXPECT_EQ(remove.OnCommand(Click()), 1);
  EXPECT_EQ(list.removed, std::vector<std::u16string>{u"U1"});
  // The deleted watermark was the current one, so the choice goes back to the empty name, and the
  // focus moves to the list.
  EXPECT_EQ(list.selected.back(), u"");
  EXPECT_EQ(GetFocus(), Item(72));
  EXPECT_EQ(RefreshesPosted(), 2);
  // A name that is no user watermark: false, and still a refresh.
  data.settings["wmName"] = "P1";
  plat::QueueMessageBoxAnswers({IDOK});
  EXPECT_EQ(remove.OnCommand(Click()), 0);
  EXPECT_EQ(RefreshesPosted(), 3);
  ASSERT_GE(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Delete?");
}

// The identifier's default "0" comes from SetUp, which also sets the language to PS. The button is
// called directly, without a click.
TEST_F(WatermarkFormTab, DefaultsAlsoBringTheIdentifierBack) {
  data.layout["BTN_T014_Defaults"] = qvtest::FakeItem(14, "Defaults", 2);
  data.layout["TAB_T014_WatermarkForm"] = qvtest::FakeItem(1, "", 0);
  data.layout["DLG_D026_EditWatermark"] = qvtest::FakeItem(2, "", 0);
  data.settings["wmID"] = "3";
  Qvpf::CButton_DefaultT014 button(&owner, &data, dialog, "BTN_T014_Defaults", "TAB_T014_WatermarkForm");
  button.RestoreDefaults();
  EXPECT_EQ(data.settings["wmID"], "0");
}

}  // namespace
