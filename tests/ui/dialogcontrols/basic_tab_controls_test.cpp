// The Basic tab's controls: a single copy of a sample print refused by the
// copies box and the job-type list, "SpecifySize" opening its dialog at
// once, the zoom box and check box, the hidden booklet choices and the
// dimmed open/save button.
#include "ui/dialogcontrols/basic_tab_controls.h"

#include <gtest/gtest.h>

#include "constraints/cst_info.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/edit_box_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

// The control fakes with an engine whose check of a change answers the
// kind the test sets.
class BasicData : public qvtest::RelatedDataMgr {
 public:
  bool CheckChangeAndClear(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                           Qvpf::CWhyCstInfo& why) override {
    // Kept so that a test can see which change the box asked about. The kind and the return value
    // are set separately, so a check can pass and still report a constraint.
    checked.push_back(feature + "=" + option);
    why.SetKind(check_kind);
    return check_passes;
  }
  int check_kind = Qvpf::kConstraintNone;
  bool check_passes = true;
  std::vector<std::string> checked;
};

using qvtest::Recording;

// Every test starts from a sample print of two copies, one step away from the single copy that the
// rules refuse.
class BasicTabTest : public qvtest::EditBoxTestOf<BasicData> {
 protected:
  // Also run again by a test for each of its cases: the settings start anew.
  void SetUp() override {
    // On a repeated run the last case's dialog is still open. Destroying it also destroys its
    // child controls, so none of them carries over into the next case.
    if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
    data.settings.clear();
    EditBoxTestOf::SetUp();
    // The ID 70 has to agree with the sub resource of EDT_Copies below and with the idFrom that
    // StepDown sends.
    spin = CreateWindowExW(0, u"msctls_updown32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 12, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(70)), nullptr, nullptr);
    data.sub_resources["EDT_Copies"] = 70;
    data.features["JobType"].display = u"&Job Type";
    data.features["JobType"].options = {{"NormalPrint", u"Normal"}, {"SamplePrint", u"Sample"}};
    data.settings["JobType"] = "SamplePrint";
    data.settings["Copies"] = "2";
    // Neither this nor PCL triggers the single-copy rule, and no OEM is set, so a test switches
    // the rule on by changing one setting.
    data.settings["pfsst_AccountingType"] = "Standard";
    data.settings["PDLKind"] = "PCL";
    // This text turns up as the message box caption, which is how the tests recognise the conflict
    // message.
    data.strings[4011] = u"M07";
    data.strings[4012] = u"%1 = %2 conflicts with:\n";
    data.strings[4106] = u"%1: %2\n";
  }
  LRESULT StepDown(Qvpf::CCtrlBase& box, int position) {
    // The message carries the address of this member, so it is cleared and refilled for each step.
    updown = NMUPDOWN{};
    updown.hdr.hwndFrom = spin;
    updown.hdr.idFrom = 70;
    updown.hdr.code = UDN_DELTAPOS;
    updown.iPos = position;
    // A proposed change of minus one: from position 2 the arrow asks for 1.
    updown.iDelta = -1;
    SetFocus(spin);
    Qvpf::CMsgInfo message(WM_NOTIFY, 70, reinterpret_cast<LPARAM>(&updown), dialog);
    return box.OnDeltaPos(message);
  }
  // The ID 80 is shared with the layout items of the tests and with the command built in Choose.
  // The dialog is the parent and destroys the list with itself.
  HWND MakeCombo() {
    return CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWNLIST,
                           130, 60, 120, 200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr,
                           nullptr);
  }
  void Choose(Qvpf::CCtrlBase& box, HWND combo, int position) {
    // Setting the selection from code sends the parent no notification, so the command a user's
    // choice would cause is built by hand below.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    Qvpf::CMsgInfo chosen(WM_COMMAND, MAKEWPARAM(80, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo), dialog);
    box.OnCommand(chosen);
  }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> out;
    for (const auto& box : plat::MessageBoxes()) out.push_back(box.caption);
    return out;
  }
  HWND spin = nullptr;
  NMUPDOWN updown{};
};

TEST_F(BasicTabTest, TheDownArrowRefusesASingleSampleCopyWhereTheRuleApplies) {
  const struct {
    const char* setting;
    const char* value;
    bool refused;
  } cases[] = {{"pfsst_AccountingType", "Simple", true},
               {"pfsst_OEM", "Morvel", true},
               {"PDLKind", "PLW", true},
               {"pfsst_AccountingType", "Standard", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + "=" + c.value);
    // Each case changes one setting of a fresh start; without this, the Simple accounting of the
    // first case would still apply in the later ones.
    SetUp();
    data.settings[c.setting] = c.value;
    plat::ClearMessageBoxes();
    Qvpf::CSpinEditBox_Copies box(&owner, &data, dialog, "EDT_Copies");
    Open(box);
    StepDown(box, 2);
    // A refused step leaves the 2 in place and shows one message; an allowed one stores 1
    // silently.
    EXPECT_EQ(data.settings["Copies"], c.refused ? "2" : "1");
    EXPECT_EQ(Captions(), c.refused ? std::vector<std::u16string>{u"M07"} : std::vector<std::u16string>{});
  }
  // Another job type steps as usual.
  SetUp();
  // PLW alone would bring the refusal, so the step going through is down to the job type.
  data.settings["PDLKind"] = "PLW";
  data.settings["JobType"] = "NormalPrint";
  Qvpf::CSpinEditBox_Copies box(&owner, &data, dialog, "EDT_Copies");
  Open(box);
  StepDown(box, 2);
  EXPECT_EQ(data.settings["Copies"], "1");
}

TEST_F(BasicTabTest, TypingOneForASamplePrintIsRefusedUnderAnyAccounting) {
  const struct {
    const char16_t* typed;
    const char* copies;
    bool message;
  } cases[] = {{u"1", "2", true}, {u"01", "1", false}, {u"3", "3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Qvpf::WideToUtf8(c.typed));
    SetUp();
    plat::ClearMessageBoxes();
    Qvpf::CSpinEditBox_Copies box(&owner, &data, dialog, "EDT_Copies");
    Open(box);
    SetDlgItemTextW(dialog, 60, c.typed);
    // Focus moves to another control first, since the typed text is committed when the edit box is
    // left.
    SetFocus(Item(50));
    Qvpf::CMsgInfo leave = KillFocus();
    box.CommitText(leave);
    EXPECT_EQ(data.settings["Copies"], c.copies);
    EXPECT_EQ(Captions(), c.message ? std::vector<std::u16string>{u"M07"} : std::vector<std::u16string>{});
  }
  // Out of range: the ordinary range message, not the conflict.
  plat::ClearMessageBoxes();
  Qvpf::CSpinEditBox_Copies box(&owner, &data, dialog, "EDT_Copies");
  Open(box);
  // Sample print is still selected, so this shows that a range error brings its own message and
  // not the M07 one.
  SetDlgItemTextW(dialog, 60, u"1000");
  SetFocus(Item(50));
  Qvpf::CMsgInfo leave = KillFocus();
  box.CommitText(leave);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_NE(plat::MessageBoxes()[0].caption, u"M07");
}

TEST_F(BasicTabTest, ChoosingASamplePrintOfOneCopyShowsMessage106AndTheListGoesBack) {
  data.layout["CMB_T013_JobType"] = FakeItem(9, "JobType", 80, 30);
  data.settings["JobType"] = "NormalPrint";
  data.settings["Copies"] = "1";
  data.settings["PDLKind"] = "PLW";
  HWND combo = MakeCombo();
  Qvpf::CComboBox_JobType box(&owner, &data, dialog, "CMB_T013_JobType");
  Open(box);
  plat::ClearMessageBoxes();
  // Position 1 is SamplePrint, in the order the options were given in SetUp.
  Choose(box, combo, 1);
  EXPECT_EQ(data.settings["JobType"], "NormalPrint");
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  // Choose has already moved the list to position 1, so the refused choice has to be undone on
  // screen as well: after the update it shows NormalPrint at 0 again.
  box.Update(refresh);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  // With two copies the choice goes through.
  data.settings["Copies"] = "2";
  plat::ClearMessageBoxes();
  Choose(box, combo, 1);
  EXPECT_EQ(data.settings["JobType"], "SamplePrint");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(BasicTabTest, SpecifySizeOpensItsDialogWhenTheRulesAllowAtMostASelectionChange) {
  data.layout["CMB_T013_PaperSize"] = FakeItem(9, "PaperSize", 80, 30);
  auto& paper = data.features["PaperSize"];
  paper.display = u"&Paper";
  paper.options = {{"A4", u"A4"}, {"SpecifySize", u"Custom"}};
  // The action names the dialog that goes with the option; the other paper, A4, has none.
  paper.option_attributes["SpecifySize"]["*Action:"] = {"OpenDialog", "DLG_D034_SpecifyPaperSize"};
  data.settings["PaperSize"] = "A4";
  const struct {
    int kind;
    bool passes;
    bool opened;
  } cases[] = {{Qvpf::kConstraintNone, true, true},
               {Qvpf::kConstraintSelectionChange, true, true},
               {Qvpf::kConstraintSelection, true, false},
               {Qvpf::kConstraintNone, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The setting and the recorded changes are put back for each case, or a change made in one
    // would be counted in the next.
    data.settings["PaperSize"] = "A4";
    data.check_kind = c.kind;
    data.check_passes = c.passes;
    data.changes.clear();
    HWND combo = MakeCombo();
    Recording<Qvpf::CComboBox_PaperSize> box(&owner, &data, dialog, "CMB_T013_PaperSize");
    Open(box);
    Choose(box, combo, 1);
    EXPECT_EQ(data.checked.back(), "PaperSize=SpecifySize");
    // Opened at once, without the setting written; the ordinary way
    // otherwise (here the engine accepts and the dialog follows).
    EXPECT_EQ(box.opened.size(), 1u);
    // The dialog opens once on both paths, so the count alone can't tell them apart. An empty
    // change list does: the dialog came at once, with nothing written.
    EXPECT_EQ(data.changes.empty(), c.opened);
    // The next case creates another list with the same ID 80, and with two of them a lookup by ID
    // could return the old one.
    DestroyWindow(combo);
  }
}

TEST_F(BasicTabTest, TheZoomBoxIsReadOnlyWhileTheZoomIsOffForAPoster) {
  data.layout["EDT_T013_SpecifyZoomValue"] = FakeItem(12, "SpecifyZoomValue", 60);
  data.features["SpecifyZoomValue"].attributes["*MinValue:"] = {"25"};
  data.features["SpecifyZoomValue"].attributes["*MaxValue:"] = {"400"};
  data.settings["SpecifyZoomValue"] = "100";
  const struct {
    const char* zoom;
    const char* layout;
    const char* up;
    bool read_only;
  } cases[] = {{"Off", "Poster", "2Up", true},
               {"Off", "MultipleUp", "None", false},
               {"Off", "None", "None", true},
               {"Off", "None", "2Up", false},
               {"On", "Poster", "None", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zoom) + " " + c.layout + " " + c.up);
    data.settings["ApplicationZoom"] = c.zoom;
    data.settings["PageLayout"] = c.layout;
    data.settings["MultipleUp"] = c.up;
    Qvpf::CEditBox_ApplicationZoom box(&owner, &data, dialog, "EDT_T013_SpecifyZoomValue");
    Open(box);
    box.Refresh(0xFF, true);
    // Read from the window's own style bits, so it checks the control itself and not just the
    // box's idea of its state.
    EXPECT_EQ((GetWindowLongW(Item(60), GWL_STYLE) & ES_READONLY) != 0, c.read_only);
  }
  // Off: a number out of range is not refused and the stored one stays.
  data.settings["ApplicationZoom"] = "Off";
  Qvpf::CEditBox_ApplicationZoom box(&owner, &data, dialog, "EDT_T013_SpecifyZoomValue");
  Open(box);
  plat::ClearMessageBoxes();
  // Text set from code reaches a read-only edit box too. 9000 is far above the maximum of 400, yet
  // leaving the box neither stores it nor brings a message.
  SetDlgItemTextW(dialog, 60, u"9000");
  SetFocus(Item(50));
  Qvpf::CMsgInfo leave = KillFocus();
  box.CommitText(leave);
  EXPECT_EQ(data.settings["SpecifyZoomValue"], "100");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(BasicTabTest, TickingTheZoomBoxSetsOneHundredAndFocusesTheZoomValue) {
  data.layout["CHK_T013_ApplicationZoom"] = FakeItem(18, "ApplicationZoom", 20);
  data.layout["EDT_T013_SpecifyZoomValue"] = FakeItem(12, "SpecifyZoomValue", 60);
  data.features["ApplicationZoom"].options = {{"Off", u"Off"}, {"On", u"On"}};
  data.settings["ApplicationZoom"] = "Off";
  // Differs from 100, so that the value written by the tick can be told from the old one.
  data.settings["SpecifyZoomValue"] = "250";
  Qvpf::CCheckBox_ApplicationZoom box(&owner, &data, dialog, "CHK_T013_ApplicationZoom");
  Open(box);
  SetFocus(Item(50));
  // The click changes the tick itself; the notification is then passed to the box by hand.
  plat::Click(Item(20));
  Qvpf::CMsgInfo clicked(WM_COMMAND, MAKEWPARAM(20, BN_CLICKED), reinterpret_cast<LPARAM>(Item(20)), dialog);
  box.OnCommand(clicked);
  EXPECT_EQ(data.settings["ApplicationZoom"], "On");
  EXPECT_EQ(data.settings["SpecifyZoomValue"], "100");
  EXPECT_EQ(GetFocus(), Item(60));
  // Unticked: the zoom value stays.
  data.settings["SpecifyZoomValue"] = "250";
  SetFocus(Item(50));
  plat::Click(Item(20));
  box.OnCommand(clicked);
  EXPECT_EQ(data.settings["ApplicationZoom"], "Off");
  EXPECT_EQ(data.settings["SpecifyZoomValue"], "250");
  EXPECT_NE(GetFocus(), Item(60));
}

TEST_F(BasicTabTest, TheBookletHandlerHidesWhatTheLayoutOrTheFinishingCannotTake) {
  data.layout["BTN_T013_OpenPosterBooklet"] = FakeItem(14, "OpenPosterBooklet", 50);
  const struct {
    // Run inside the loop after the features are rebuilt, because each one alters them; run any
    // earlier, its change would be erased.
    std::string label;
    std::function<void()> arrange;
    std::vector<std::string> hidden;
  } cases[] = {
      {"all selectable", [] {}, {}},
      {"finishing dimmed",
       [&] { data.features["BookletFinishing"].kind = Qvpf::kConstraintDimout; },
       {"OnFold", "OnFoldAndStaple"}},
      {"fold hidden",
       [&] { data.features["BookletFinishing"].option_kinds["Fold"] = Qvpf::kConstraintHide; },
       {"OnFold"}},
      {"fold and staple not allowed",
       [&] { data.features["BookletFinishing"].option_kinds["FoldAndStaple"] = Qvpf::kConstraintNotAllow; },
       {"OnFoldAndStaple"}},
      {"page layout dimmed",
       [&] { data.features["PageLayout"].kind = Qvpf::kConstraintDimout; },
       {"On", "OnFold", "OnFoldAndStaple"}},
      {"booklet layout hidden",
       [&] { data.features["PageLayout"].option_kinds["Booklet"] = Qvpf::kConstraintHide; },
       {"On", "OnFold", "OnFoldAndStaple"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Kinds set by the previous case would stay on these features, so both are removed and the
    // finishing options are entered again.
    data.features.erase("BookletFinishing");
    data.features.erase("PageLayout");
    data.features["BookletFinishing"].options = {{"Off", u"Off"}, {"Fold", u"Fold"}, {"FoldAndStaple", u"Both"}};
    c.arrange();
    Qvpf::CCstHandler_Booklet handler(data.GetConstraintHandler(), &data);
    Qvpf::CCstOptionsInfo info;
    // The Booklet choices are judged by two other features: OnFold needs the finishing Fold,
    // OnFoldAndStaple needs FoldAndStaple, and all three On choices need the Booklet page layout.
    // Dimmed, hidden or not allowed there all end up as hidden here.
    ASSERT_TRUE(handler.GetOptionsInfo(nullptr, 0, "Booklet", info));
    std::vector<std::string> hidden;
    for (const auto& record : info.GetList()) {
      if (record.state == Qvpf::kConstraintHide) hidden.push_back(record.option);
    }
    EXPECT_EQ(hidden, c.hidden);
  }
  // The booklet list asks that handler for the feature "Booklet".
  data.features.erase("PageLayout");
  data.layout["CMB_T013_Booklet"] = FakeItem(10, "Booklet", 80, 30);
  data.features["Booklet"].options = {{"Off", u"Off"}, {"On", u"On"}, {"OnFold", u"Fold"}};
  data.settings["Booklet"] = "Off";
  HWND combo = MakeCombo();
  Qvpf::CComboBox_Booklet box(&owner, &data, dialog, "CMB_T013_Booklet");
  Open(box);
  ASSERT_NE(box.GetOwnHandler(), nullptr);
  // The list must be filled through the box's own handler; with the general one the hiding rules
  // above would not reach it.
  EXPECT_EQ(box.GetDspInfo()->GetConstraintHandler(), box.GetOwnHandler());
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
}

TEST_F(BasicTabTest, TheOpenSaveButtonDimsWhileTheFavouriteIsUnchanged) {
  data.features["OpenSaveSetting"].kind = Qvpf::kConstraintNone;
  data.features["Locked"].kind = Qvpf::kConstraintHide;
  Qvpf::CCstHandler_OpenSaveSetting_Pellan handler(data.GetConstraintHandler(), &data);
  data.settings["IsFavoriteChanged"] = "False";
  // The underlying handler reports no constraint for this feature, so the dimming comes from the
  // setting alone.
  EXPECT_EQ(handler.GetConstraintKind("OpenSaveSetting"), Qvpf::kConstraintDimout);
  data.settings["IsFavoriteChanged"] = "True";
  EXPECT_EQ(handler.GetConstraintKind("OpenSaveSetting"), Qvpf::kConstraintNone);
  // Another feature keeps the answer of the underlying handler, whatever the favourite's state.
  EXPECT_EQ(handler.GetConstraintKind("Locked"), Qvpf::kConstraintHide);
  // With the setting missing, the button is not dimmed, just as for "True".
  data.settings.erase("IsFavoriteChanged");
  EXPECT_EQ(handler.GetConstraintKind("Locked"), Qvpf::kConstraintHide);
  EXPECT_EQ(handler.GetConstraintKind("OpenSaveSetting"), Qvpf::kConstraintNone);
}

TEST_F(BasicTabTest, TheDualColourHueIconMovesRightAndUp) {
  HDC dc = GetDC(dialog);
  const int dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
  const int dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
  DRAWITEMSTRUCT item{};
  item.hDC = dc;
  item.rcItem = RECT{10, 40, 100, 60};
  Qvpf::CIconicComboBox_DualColorHue box(&owner, &data, dialog, "CMB_Hue");
  box.OffsetItemIcon(item);
  // Adding 48, half of 96, rounds the scaled distance, while the upward shift is cut off. At 96
  // dpi the icon goes from 10 to 23 and from 40 to 37; at 120 dpi the shifts are 16 and 3.
  EXPECT_EQ(item.rcItem.left, 10 + (13 * dpi_x + 48) / 96);
  EXPECT_EQ(item.rcItem.top, 40 - 3 * dpi_y / 96);
  ReleaseDC(dialog, dc);
}

}  // namespace
