/*
 * Checks the base class of the sheet's controls against the fake data manager and real child
 * windows of the plain dialog. Most tests build a control for a layout item, initialize it, change
 * the description or settings, and then look at the windows, the display state or the text that
 * results. The constraint state is read afresh at each update, so one control can be taken through
 * several states. Fonts and help calls are shared beyond a single control, so those tests also
 * depend on when controls are destroyed and when worker threads finish.
 */
#include "ui/controls/ctrl_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/htmlhelp.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/help_launcher.h"
#include "ui/shell/display/dsp_dlg.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeOwner;

// Starts each test with a two-option Duplex feature and one item for it, TXT_A, shown in window 10
// with its title in window 30.
class CtrlBaseTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    // Opens the dialog first, since the controls look for their windows in it.
    ControlsTest::SetUp();
    data.features["Duplex"].display = u"&Duplex";
    data.features["Duplex"].options = {{"Off", u"Off"}, {"On", u"On"}};
    data.settings["Duplex"] = "Off";
    data.layout["TXT_A"] = {5, "Duplex", 10, 30};
  }
  // The control comes back without Initialize, so a test can check what holds before it or expect
  // it to fail. Without a sheet the fixture's owner is used, which has permission and is of the
  // document kind.
  std::unique_ptr<Qvpf::CCtrlBase> Make(const std::string& item, Qvpf::CSystemUIInfo* sheet = nullptr) {
    return std::make_unique<Qvpf::CCtrlBase>(sheet ? sheet : &owner, &data, dialog, item, 0);
  }
  // Reads the window's own style bit. IsWindowVisible would also demand a visible parent, and the
  // dialog template has no WS_VISIBLE, so it would report every child as hidden.
  bool Shown(int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
};

TEST_F(CtrlBaseTest, ConstraintKindsHideAndShowControlAndTitle) {
  auto control = Make("TXT_A");
  // Both ids are known from the layout before Initialize runs.
  EXPECT_EQ(control->GetItemId(), 10);
  EXPECT_EQ(control->GetTitleId(), 30);
  ASSERT_TRUE(control->Initialize(nullptr));
  Qvpf::CMsgInfo message(Qvpf::kMsgRefresh, 0, 0, dialog);
  control->Update(message);
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 30)), u"&Duplex") << "the title holds the name";
  data.features["Duplex"].kind = Qvpf::kConstraintHide;
  control->Update(message);
  // All four must be false: hiding also disables, for the control and its title alike.
  EXPECT_FALSE(Shown(10) || Shown(30) || Enabled(10) || Enabled(30));
  data.features["Duplex"].kind = Qvpf::kConstraintNone;
  control->Update(message);
  // Going back to no constraint must undo both effects, not just show the windows again.
  EXPECT_TRUE(Shown(10) && Shown(30) && Enabled(10) && Enabled(30));
  data.features["Duplex"].kind = Qvpf::kConstraintDimout;
  control->Update(message);
  // Dimming leaves the control visible but disables it together with its title.
  EXPECT_TRUE(Shown(10) && !Enabled(10) && !Enabled(30));
}

TEST_F(CtrlBaseTest, SheetsWithoutPermission) {
  data.features["Duplex"].attributes["*OEMDataType:"] = {"EXTERNAL"};
  data.features["Stored"].attributes["*OEMDataType:"] = {"EXTERNAL_PRINTERDATA"};
  data.features["Device"].attributes = {{"*OEMDataType:", {"EXTERNAL_PRINTERDATA"}},
                                        {"*FeatureProperty:", {"DEVICE_COMMUNICATION"}}};
  // The subscript alone creates the feature, here without any attributes.
  data.features["Plain"];
  data.layout["TXT_S"] = {5, "Stored", 11};
  data.layout["TXT_D"] = {5, "Device", 12};
  data.layout["TXT_P"] = {5, "Plain", 13};
  FakeOwner document(false, Qvpf::kSheetKindDocument);
  FakeOwner device(false, Qvpf::kSheetKindDevice);
  // Without permission, a document sheet dims Duplex, yet a hidden feature stays hidden. On a
  // device sheet the data type decides: EXTERNAL stays normal, while EXTERNAL_PRINTERDATA and a
  // feature with no type are dimmed, unless DEVICE_COMMUNICATION lets the feature keep its own
  // state, as the checked row shows. The last row has permission, so the untyped feature is normal
  // again.
  struct Case {
    const char* item;
    FakeOwner* owner;
    int kind;
    Qvpf::DisplayState state;
  } cases[] = {
      {"TXT_A", &document, Qvpf::kConstraintNone, Qvpf::kStateDimmed},
      {"TXT_A", &document, Qvpf::kConstraintHide, Qvpf::kStateHidden},
      {"TXT_A", &device, Qvpf::kConstraintNone, Qvpf::kStateNormal},
      {"TXT_S", &device, Qvpf::kConstraintNone, Qvpf::kStateDimmed},
      {"TXT_D", &device, Qvpf::kConstraintChecked, Qvpf::kStateChecked},
      {"TXT_P", &device, Qvpf::kConstraintNone, Qvpf::kStateDimmed},
      {"TXT_P", &owner, Qvpf::kConstraintNone, Qvpf::kStateNormal},
  };
  for (const auto& c : cases) {
    auto control = Make(c.item, c.owner);
    ASSERT_TRUE(control->Initialize(nullptr));
    // Sets every feature, so no state from the previous row is left behind.
    for (auto& [name, f] : data.features) f.kind = c.kind;
    control->GetDisplayFlags();
    EXPECT_EQ(control->GetDisplayState(), c.state) << c.item << " " << c.kind;
  }
}

// A data manager with a keyword table, as the real one over its device
// model: EnumFeatures answers the table, and the name list fails, so a
// control that asks the list would find nothing.
class KeywordTableDataMgr : public FakeDataMgr {
 public:
  HRESULT EnumFeatures(const char* const** list, DWORD* count) override {
    // The list handed out points into the keywords vector, so it is good until that vector
    // changes.
    if (!list || !count) return E_INVALIDARG;
    *list = keywords.data();
    *count = static_cast<DWORD>(keywords.size());
    return S_OK;
  }
  HRESULT GetFeatureNameList(std::list<std::string>&) override { return E_FAIL; }
  std::vector<const char*> keywords;
};

TEST_F(CtrlBaseTest, AvailabilityFromTheKeywordTableMatchesTheNameList) {
  // The table holds "Duplex" and "Staple"; the list-only manager the same.
  data.features["Staple"];
  KeywordTableDataMgr table;
  table.keywords = {"Duplex", "Staple"};
  // The near misses guard the comparison: "Dup" is a prefix of a keyword, "Duplex2" extends one,
  // and "duplex" differs in case. All must be unavailable, as must the empty name.
  struct Case {
    const char* item;
    const char* feature;
    bool available;
  } cases[] = {
      {"TXT_A", "Duplex", true},   {"TXT_S", "Staple", true},     {"TXT_PRE", "Dup", false},
      {"TXT_LONG", "Duplex2", false}, {"TXT_CASE", "duplex", false}, {"TXT_NONE", "NoSuchFeature", false},
      {"TXT_EMPTY", "", false},
  };
  for (const auto& c : cases) {
    data.layout[c.item] = {5, c.feature, 10, 30};
    // Copied after the new item is added, so both managers hold the same layout and differ just in
    // how they list features.
    table.layout = data.layout;
    table.features = data.features;
    Qvpf::CCtrlBase from_table(&owner, &table, dialog, c.item, 0);
    Qvpf::CCtrlBase from_list(&owner, &data, dialog, c.item, 0);
    EXPECT_EQ(from_table.IsAvailable(), c.available) << c.item;
    EXPECT_EQ(from_list.IsAvailable(), c.available) << c.item;
  }
  // An empty table has no feature, whatever the list would say.
  table.keywords.clear();
  // The feature is still in the description copied above, so the false answer comes from the empty
  // table.
  Qvpf::CCtrlBase none(&owner, &table, dialog, "TXT_A", 0);
  EXPECT_FALSE(none.IsAvailable());
}

TEST_F(CtrlBaseTest, BadLayoutDataNeverThrows) {
  // Resource and title are left at 0, so the item has a valid feature but no window.
  data.layout["TXT_NOWINDOW"] = {5, "Duplex"};
  data.layout["TXT_UNKNOWN_FEATURE"] = {5, "NoSuchFeature", 11, 31};
  auto bare = Make("TXT_NOWINDOW");
  EXPECT_EQ(bare->GetControlWindow(), nullptr);
  EXPECT_EQ(bare->GetItemId(), 0);
  // Succeeds because the feature exists: a missing window is no reason to fail.
  EXPECT_TRUE(bare->Initialize(nullptr));
  Qvpf::CMsgInfo message(Qvpf::kMsgRefresh, 0, 0, dialog);
  bare->Update(message);
  data.features["Duplex"].kind = Qvpf::kConstraintHide;
  // Hiding has to cope with the null window too.
  bare->Update(message);

  auto unknown = Make("TXT_UNKNOWN_FEATURE");
  EXPECT_FALSE(unknown->Initialize(nullptr));
  // Both windows are visible in the template, so it is the failed Initialize that hid them.
  EXPECT_FALSE(Shown(11) || Shown(31));

  // The fake layout throws for this name, so the control has to catch that and turn it into a
  // failed Initialize and an empty topic.
  auto missing = Make("NOT_IN_THE_LAYOUT");
  EXPECT_FALSE(missing->Initialize(nullptr));
  EXPECT_EQ(missing->GetHelpTopic(), "");
}

TEST_F(CtrlBaseTest, HotKeysAndTips) {
  data.layout["CHK_P"] = {18, "Paper", 20};
  data.layout["CMB_O"] = {9, "Size", 11};
  // A mark in the name gives the key and is dropped from the tip, and "Size(&Z)" loses the whole
  // bracket. With options the keys come from these: "&A4" and "&Letter" give "AL", and a dimmed
  // "&B5" between them is passed over. An unmarked "Legal" in the same place ends the collection,
  // leaving "A".
  struct Case {
    std::u16string name;
    std::vector<std::pair<std::u16string, int>> options;
    std::string keys;
    std::u16string tip;
  } cases[] = {
      {u"&Paper", {}, "P", u"Paper"},
      {u"Size(&Z)", {}, "Z", u"Size"},
      {u"Size", {{u"&A4", 0}, {u"&Letter", 0}}, "AL", u"Size"},
      {u"Size", {{u"&A4", 0}, {u"&B5", Qvpf::kConstraintDimout}, {u"&Letter", 0}}, "AL", u"Size"},
      {u"Size", {{u"&A4", 0}, {u"Legal", 0}, {u"&Letter", 0}}, "A", u"Size"},
  };
  for (const auto& c : cases) {
    // Replaced as a whole, so options and states of the previous row do not carry over.
    data.features["Paper"] = {};
    data.features["Paper"].display = c.name;
    data.features["Size"] = {};
    data.features["Size"].display = c.name;
    int n = 0;
    for (const auto& [text, kind] : c.options) {
      const std::string keyword = "O" + std::to_string(n++);
      data.features["Size"].options.push_back({keyword, text});
      data.features["Size"].option_kinds[keyword] = kind;
    }
    // Rows without options use the check box item, the others the item of type 9.
    auto control = Make(c.options.empty() ? "CHK_P" : "CMB_O");
    ASSERT_TRUE(control->Initialize(nullptr));
    control->GetDisplayFlags();
    std::string keys;
    control->GetHotKeys(keys);
    EXPECT_EQ(keys, c.keys);
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_GETDISPINFOW;
    Qvpf::CMsgInfo message(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), dialog);
    control->GetToolTipText(message);
    // Must hold before the next line, which builds a string from the pointer.
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::u16string(info.lpszText), c.tip);
  }
  data.features["Paper"].kind = Qvpf::kConstraintDimout;
  auto dimmed = Make("CHK_P");
  dimmed->Initialize(nullptr);
  dimmed->GetDisplayFlags();
  // Starts non-empty to show that the call overwrites the string and does not append to it.
  std::string keys = "x";
  dimmed->GetHotKeyText(keys);
  EXPECT_EQ(keys, "");
}

TEST_F(CtrlBaseTest, TitlesShareOneBoldFontUntilTheLastControlGoes) {
  {
    auto first = Make("TXT_A");
    data.layout["TXT_B"] = {5, "Duplex", 11, 31};
    auto second = Make("TXT_B");
    first->Initialize(nullptr);
    second->Initialize(nullptr);
    first->ApplyTitleFont();
    second->ApplyTitleFont();
    // Both titles must carry this same handle, so the second call reuses the font made for the
    // first.
    HFONT shared = Qvpf::CCtrlBase::SharedTitleFont();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 30), WM_GETFONT, 0, 0)), shared);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 31), WM_GETFONT, 0, 0)), shared);
    LOGFONTW logfont{};
    ASSERT_EQ(GetObjectW(shared, sizeof logfont, &logfont), static_cast<int>(sizeof logfont));
    // 700 is the weight of a bold font.
    EXPECT_EQ(logfont.lfWeight, 700);
    EXPECT_EQ(Qvpf::CCtrlBase::LiveControlCount(), 2);
  }
  // Both controls went out of scope with the block, and the last one took the shared font with it.
  EXPECT_EQ(Qvpf::CCtrlBase::LiveControlCount(), 0);
  EXPECT_EQ(Qvpf::CCtrlBase::SharedTitleFont(), nullptr);

  data.globals["*SetTitleFont_NonBold:"] = "True";
  HFONT before = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 10), WM_GETFONT, 0, 0));
  // Window 10 plays the title here, because 30 and 31 were given the bold font in the block above.
  // Its font must stay what it was.
  data.layout["TXT_C"] = {5, "Duplex", 12, 10};
  auto plain = Make("TXT_C");
  plain->ApplyTitleFont();
  EXPECT_EQ(Qvpf::CCtrlBase::SharedTitleFont(), nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 10), WM_GETFONT, 0, 0)), before);
}

TEST_F(CtrlBaseTest, SuffixStringFollowsTheName) {
  data.strings[3] = u" ...";
  auto control = std::make_unique<Qvpf::CCtrlBase>(&owner, &data, dialog, "TXT_A", 3);
  control->Initialize(nullptr);
  control->GetDisplayFlags();
  EXPECT_EQ(control->GetDisplayText(), u"&Duplex ...");
  // No string 9 exists, so the lookup fails.
  control->SetSuffixStringId(9);
  EXPECT_EQ(control->GetDisplayText(), u"&Duplex") << "a missing string gives the plain name";
}

TEST_F(CtrlBaseTest, HelpOpensTheTopicUnlessTheHelpKeyIsBeingHandled) {
  data.layout["TXT_A"].help = "paper.htm";
  auto control = Make("TXT_A");
  control->Initialize(nullptr);
  HELPINFO help{};
  help.cbSize = sizeof help;
  Qvpf::CMsgInfo message(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), dialog);
  // With this flag set, the first call just resets it and moves the focus to the control. The
  // second call, with the same message, then opens the help.
  data.settings["IsHelpHotKeyDown"] = "True";
  control->OnHelp(message);
  EXPECT_EQ(data.settings["IsHelpHotKeyDown"], "False");
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10));
  EXPECT_TRUE(plat::HtmlHelpCalls().empty());
  control->OnHelp(message);
  // The help call is made on another thread, so reading the list without waiting could find it
  // still empty.
  Qvpf::WaitForHelpWorkers();
  const auto calls = plat::HtmlHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The owner's help file and the item's topic are joined by "::".
  EXPECT_EQ(calls[0].file, u"C:\\Drivers\\qvhelp.chm::paper.htm");
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HH_DISPLAY_TOPIC));
  EXPECT_NE(calls[0].thread, GetCurrentThreadId()) << "on a worker thread";

  data.layout["TXT_A"].help = "";
  control->OnHelp(message);
  Qvpf::WaitForHelpWorkers();
  // The list keeps earlier calls, so a count still at 1 means that nothing was added.
  EXPECT_EQ(plat::HtmlHelpCalls().size(), 1u) << "no topic, no help";
}

TEST_F(CtrlBaseTest, ShiftWindowMovesByDialogUnits) {
  auto control = Make("TXT_A");
  HWND window = GetDlgItem(dialog, 10);
  RECT before{};
  GetWindowRect(window, &before);
  // Screen coordinates are turned into dialog coordinates, with the rectangle taken as its two
  // corner points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&before), 2);
  HDC dc = GetDC(dialog);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialog, dc);
  // The offset is subtracted: -4 moves the window 4 units to the right and 8 moves it 8 units up.
  control->ShiftWindow(POINT{-4, 8}, window);
  RECT after{};
  GetWindowRect(window, &after);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&after), 2);
  // At 96 dpi a horizontal unit is a quarter of the average width, a
  // vertical one an eighth of the height.
  ASSERT_EQ(dpi, 96);
  // The division comes first and drops the remainder. An average width of 6 gives 6 / 4 = 1 pixel
  // per unit and a shift of 4, where multiplying first would give 6.
  EXPECT_EQ(after.left, before.left + 4 * (metrics.tmAveCharWidth / 4));
  EXPECT_EQ(after.top, before.top - 8 * (metrics.tmHeight / 8));
  EXPECT_EQ(after.right - after.left, before.right - before.left);
}

}  // namespace
