/*
 * Exercises drop-down lists over a fake option engine: filling and reselecting, opening option
 * dialogs, sizing the open list, tool tips, owner drawing checked by pixel, and creation by type
 * code. A typical case creates the combo window with the style it needs, adjusts the fake data,
 * constructs a box and opens it with Initialize and WM_INITDIALOG. User actions are simulated by
 * moving the window's selection and handing the box the matching notification. The mark icon and
 * option pictures come from a small resource library that the data fake writes and loads.
 */
#include "ui/controls/combo_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

constexpr std::uint32_t kGreen = 0x00A000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kWarningDisc = 0xFFB900;  // the system warning icon of the model
constexpr std::uint32_t kInformationDisc = 0x0063B1;

// An icon resource pair: one 16 x 16 entry of one colour (RT_ICON 3 with
// its id 1) and its group (RT_GROUP_ICON 14).
void AddIcon(plat::ResourceFile& file, UINT group_id, WORD entry_id, std::uint32_t colour) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 16;
  header.biHeight = 32;  // colour and mask
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  // 40 header bytes, 1024 for the colours and 64 for the mask, whose one-bit rows are padded to 4
  // bytes: 1128 in all. The mask stays zero, so every pixel is opaque.
  std::vector<std::uint8_t> image(sizeof header + 16 * 16 * 4 + 16 * 4, 0);
  std::memcpy(image.data(), &header, sizeof header);
  for (int i = 0; i < 16 * 16; ++i) {
    std::uint8_t* p = image.data() + sizeof header + i * 4;
    p[0] = colour & 0xFF;
    p[1] = (colour >> 8) & 0xFF;
    p[2] = (colour >> 16) & 0xFF;
    p[3] = 0xFF;
  }
  // Taken before the image is moved away below. The group entry stores it low byte first: 1128 is
  // 0x0468, so 0x68 then 0x04, and the two upper bytes stay 0.
  const auto size = static_cast<DWORD>(image.size());
  // A 6-byte header (reserved, type 1 for icons, one entry) and one 14-byte entry: 16 x 16, one
  // plane, 32 bits, the byte size and the id of the image. That id has to equal the RT_ICON id
  // used below, or the group points at nothing.
  std::vector<std::uint8_t> group = {0,
                                     0,
                                     1,
                                     0,
                                     1,
                                     0,
                                     16,
                                     16,
                                     0,
                                     0,
                                     1,
                                     0,
                                     32,
                                     0,
                                     static_cast<std::uint8_t>(size & 0xFF),
                                     static_cast<std::uint8_t>(size >> 8),
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(entry_id & 0xFF),
                                     static_cast<std::uint8_t>(entry_id >> 8)};
  file.AddResource(3, entry_id, std::move(image));
  file.AddResource(14, group_id, std::move(group));
}

// The control fakes with the layout library "qvs_lay.dll": the mark icon
// 28709 (green) and option picture 300 (green).
class ComboData : public qvtest::FakeDataMgr {
 public:
  ComboData() {
    plat::ResourceFile library;
    AddIcon(library, Qvpf::kMarkedIconId, 1, kGreen);
    AddIcon(library, 300, 2, kGreen);
    EXPECT_TRUE(library.WriteToWindowsPath(u"C:\\Drivers\\qv\\qvs_lay.dll"));
    module_ = LoadLibraryExW(u"C:\\Drivers\\qv\\qvs_lay.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  ~ComboData() override {
    if (module_) FreeLibrary(module_);
  }
  // Answers with the module only when that library is asked for and really holds the resource, so
  // an id such as 301 gives null. The language is ignored.
  HMODULE FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD) override {
    if (libraries != u"qvs_lay.dll" || !module_) return nullptr;
    return FindResourceW(module_, MAKEINTRESOURCEW(id), type) ? module_ : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

// A tool tip that keeps the texts it is given.
class RecordingToolTip : public Qvpf::CToolTip {
 public:
  bool AddTool(HWND tool) override {
    tools.push_back(tool);
    return true;
  }
  LRESULT UpdateToolText(HWND, LPCWSTR text) override {
    texts.emplace_back(text ? text : u"");
    return 1;
  }
  std::vector<HWND> tools;
  std::vector<std::u16string> texts;
};

using qvtest::Recording;

// Combo item 80 (title 30) bound to "Tray" with five options T1 to T5, T1
// current.
class ComboBoxTest : public ::testing::Test {
 protected:
  // The combo itself is left to MakeCombo, since its style differs between tests. String 3 is the
  // colon put after the caption, which turns "&Tray" into "&Tray:".
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
    data.layout["CMB_Tray"] = FakeItem(9, "Tray", 80, 30);
    auto& tray = data.features["Tray"];
    tray.display = u"&Tray";
    tray.options = {{"T1", u"Tray 1"}, {"T2", u"Tray 2"}, {"T3", u"Tray 3"}, {"T4", u"Tray 4"}, {"T5", u"Tray 5"}};
    data.settings["Tray"] = "T1";
    data.strings[3] = u":";
  }
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  // Needs the open dialog as parent. For a child window the menu argument is the control id, 80,
  // which ties the window to the layout entry; the height of 200 includes the dropped list.
  HWND MakeCombo(DWORD style) {
    combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_HASSTRINGS | style, 130, 60,
                            120, 200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
    return combo;
  }
  void Open(Qvpf::CComboBox& box, Qvpf::CToolTip* tooltip = nullptr) {
    ASSERT_TRUE(box.Initialize(tooltip));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box.OnInitDialog(init);
  }
  Qvpf::CMsgInfo Notify(WORD code) {
    return Qvpf::CMsgInfo(WM_COMMAND, MAKEWPARAM(80, code), reinterpret_cast<LPARAM>(combo), dialog);
  }
  // The user picks list position `position`.
  Qvpf::CMsgInfo Choose(Qvpf::CComboBox& box, int position) {
    // CB_SETCURSEL sends no notification to the parent, so the CBN_SELENDOK that a real pick
    // causes is delivered by hand. The record is returned so that a test can look at its
    // refresh_posted.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    Qvpf::CMsgInfo chosen = Notify(CBN_SELENDOK);
    EXPECT_EQ(box.OnCommand(chosen), 1);
    return chosen;
  }
  // The reported length leaves out the terminator, which CB_GETLBTEXT writes onto the string's own
  // closing null. The index must exist: CB_ERR is -1 and would become a huge size.
  std::u16string Entry(int index) {
    std::u16string text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, index, 0)), u'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    return text;
  }

  ComboData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
  HWND combo = nullptr;
};

// With T3 hidden the list holds T1, T2, T4 and T5, so position 3 stands for option index 4. Both
// directions are checked: picking position 3 stores T5, and a refresh from T5 selects position 3
// again.
TEST_F(ComboBoxTest, HiddenOptionsAreLeftOutAndPositionsMapToOptions) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST));
  data.features["Tray"].option_kinds["T3"] = Qvpf::kConstraintHide;
  Qvpf::CComboBox box(&owner, &data, dialog, "CMB_Tray");
  Open(box);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(Entry(2), u"Tray 4");
  EXPECT_EQ(Entry(3), u"Tray 5");
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 30)), u"&Tray:");

  Qvpf::CMsgInfo chosen = Choose(box, 3);
  EXPECT_EQ(data.settings["Tray"], "T5");
  EXPECT_TRUE(chosen.refresh_posted);
  Qvpf::CMsgInfo refresh(WM_NULL, 0, 0, dialog);
  box.Update(refresh);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);

  // A refused choice leaves the setting; the refresh shows it again.
  data.refused.insert("Tray=T2");
  // The pick moves the window to position 1 although the setting is still T5, so the selection has
  // to be put back to 3.
  Choose(box, 1);
  EXPECT_EQ(data.settings["Tray"], "T5");
  box.Update(refresh);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
}

// Picking the option that is already current changes no setting but still opens its dialog, while
// a new option opens its dialog only if the engine took the change.
TEST_F(ComboBoxTest, AnOptionsDialogOpensWhenChosenAgainOrWhenTheChangeWentThrough) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST));
  auto& tray = data.features["Tray"];
  tray.option_attributes["T1"]["*Action:"] = {"OpenDialog", "DLG_Tray1"};
  tray.option_attributes["T2"]["*Action:"] = {"OpenDialog", "DLG_Tray2"};
  Recording<Qvpf::CComboBox> box(&owner, &data, dialog, "CMB_Tray");
  Open(box);

  Choose(box, 0);  // the current option again
  EXPECT_EQ(box.opened, std::vector<std::string>{"DLG_Tray1"});
  data.refused.insert("Tray=T2");
  Choose(box, 1);
  EXPECT_EQ(box.opened.size(), 1u) << "a refused change opens nothing";
  data.refused.clear();
  Qvpf::CMsgInfo refresh(WM_NULL, 0, 0, dialog);
  box.Update(refresh);
  Choose(box, 1);
  EXPECT_EQ(box.opened, (std::vector<std::string>{"DLG_Tray1", "DLG_Tray2"}));
  EXPECT_EQ(data.settings["Tray"], "T2");
}

TEST_F(ComboBoxTest, ClosingTheListWithoutAChoiceShowsTheCurrentOption) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST));
  data.settings["Tray"] = "T2";
  Qvpf::CComboBox box(&owner, &data, dialog, "CMB_Tray");
  Open(box);
  SetFocus(combo);
  PostMessageW(combo, WM_KEYDOWN, VK_F4, 0);
  plat::PumpMessages();
  ASSERT_TRUE(plat::ComboDropped(combo));
  // Position 4 is set without a CBN_SELENDOK, so nothing has been chosen. CBN_CLOSEUP must then
  // bring the selection back to T2 at position 1.
  SendMessageW(combo, CB_SETCURSEL, 4, 0);  // the user moves over the list
  Qvpf::CMsgInfo closed = Notify(CBN_CLOSEUP);
  box.OnCommand(closed);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(data.settings["Tray"], "T2");
}

// Measures with the dialog's font, since a DC fresh from GetDC would use the system font and give
// another width. The old font goes back in before the DC is released.
int TextWidth(HWND dialog, HWND window, const std::u16string& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

TEST_F(ComboBoxTest, WideOptionsWidenTheOpenListAndTheTipShowsTheOptionName) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED));
  const std::u16string wide = u"Tray 4 with the long-edge feeder attached";
  data.features["Tray"].options[3].second = wide;
  data.settings["pfsst_UseComboBoxExtension"] = "On";
  data.settings["pfsst_UseToolTip"] = "On";
  data.settings["Tray"] = "T2";
  RecordingToolTip tip;
  Qvpf::CComboBox box(&owner, &data, dialog, "CMB_Tray");
  EXPECT_TRUE(box.IsToolTipEnabled());
  Open(box, &tip);
  EXPECT_EQ(tip.tools, std::vector<HWND>{combo});
  ASSERT_TRUE(box.IsTextWiderThanField());
  // The width is the widest text plus the scroll bar, the icon column and 4 pixels more. With a
  // 16-pixel small icon the column is 20, so the list needs 24 pixels beyond the text and the
  // scroll bar.
  const int expected =
      TextWidth(dialog, combo, wide) + GetSystemMetrics(SM_CXVSCROLL) + (GetSystemMetrics(SM_CXSMICON) + 4) + 4;
  EXPECT_EQ(box.GetDropDownWidth(), expected);
  Qvpf::CMsgInfo drop = Notify(CBN_DROPDOWN);
  box.OnCommand(drop);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), expected);
  // The tip names the current option T2, although T4 is the one that is too wide.
  ASSERT_FALSE(tip.texts.empty());
  EXPECT_EQ(tip.texts.back(), u"Tray 2");

  // Narrow texts: the list keeps the field's width, the tip shows the caption.
  data.features["Tray"].options[3].second = u"Tray 4";
  RecordingToolTip narrow_tip;
  Qvpf::CComboBox narrow(&owner, &data, dialog, "CMB_Tray");
  Open(narrow, &narrow_tip);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_FALSE(narrow.IsTextWiderThanField());
  EXPECT_EQ(narrow.GetDropDownWidth(), info.rcItem.right - info.rcItem.left);
  EXPECT_EQ(narrow_tip.texts.back(), u"Tray:");

  // Without the extension the open list is left alone and no option name shows.
  data.settings["pfsst_UseComboBoxExtension"] = "Off";
  data.features["Tray"].options[3].second = wide;
  RecordingToolTip plain_tip;
  Qvpf::CComboBox plain(&owner, &data, dialog, "CMB_Tray");
  Open(plain, &plain_tip);
  // The result is 0 even though the wide text is back in the options.
  EXPECT_EQ(plain.GetDropDownWidth(), 0);
  EXPECT_EQ(plain_tip.texts.back(), u"Tray:");
}

// 144 dpi is 1.5 times 96, so the picture's inset of 16 pixels becomes 24. Both calls edit the
// same rectangle: AdjustTextRect moves its left edge from 0 to 70, then OffsetItemIcon adds 24 to
// reach 94 and moves the top from 0 to 1.
TEST_F(ComboBoxTest, IconicEntriesScaleWithTheScreen) {
  ASSERT_TRUE(plat::SetScreenDpi(144));
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED));
  data.layout["CMB_Tray"].type = 10;
  Qvpf::CIconicComboBox box(&owner, &data, dialog, "CMB_Tray");
  Open(box);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 39);
  // Index -1 asks for the height of the closed field, index 0 for that of a list entry.
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 39);
  EXPECT_EQ(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0), 10);
  HDC dc = GetDC(combo);
  DRAWITEMSTRUCT item{};
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 180, 39};
  box.AdjustTextRect(item);
  EXPECT_EQ(item.rcItem.left, 70);
  box.OffsetItemIcon(item);
  EXPECT_EQ(item.rcItem.left, 70 + 24);
  EXPECT_EQ(item.rcItem.top, 1);
  ReleaseDC(combo, dc);
}

// Draws list position `position` of the box into a white 200 x 24 picture.
struct Drawn {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DRAWITEMSTRUCT item{};
  Drawn(Qvpf::CComboBox& box, HWND combo, UINT position) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a 1 x 1 monochrome bitmap, and a
    // bitmap compatible with that would have no colours.
    bitmap = CreateCompatibleBitmap(screen, 200, 24);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 24};
    HBRUSH white = CreateSolidBrush(plat::gdi::ToColor(kWhite));
    FillRect(dc, &all, white);
    DeleteObject(white);
    SetBkColor(dc, plat::gdi::ToColor(kWhite));
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = 80;
    item.itemID = position;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = combo;
    item.hDC = dc;
    item.rcItem = all;
    // The item state starts at 0 and the box gets this very record, so a flag found in item
    // afterwards was set while drawing.
    result = box.OnDrawItem(reinterpret_cast<LPARAM>(&item));
  }
  // The bitmap has to be selected out of the DC before it can be deleted.
  ~Drawn() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // COLORREF keeps red in the lowest byte, so red and blue swap: the warning colour is read as
  // 0x00B9FF and returned as 0xFFB900.
  std::uint32_t At(int x, int y) const {
    const COLORREF c = GetPixel(dc, x, y);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  LRESULT result = 0;
};

// T2 draws the library's mark, T3 the system warning icon and T4 the information icon. T1 has no
// constraint and T5 is only dimmed, so their icon column stays white. No option is hidden, so list
// position and option index agree.
TEST_F(ComboBoxTest, OwnerDrawnEntriesShowTheirConstraintStateIcon) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED));
  auto& tray = data.features["Tray"];
  tray.option_kinds = {{"T2", Qvpf::kConstraintMarked},
                       {"T3", Qvpf::kConstraintNotAllow},
                       {"T4", Qvpf::kConstraintChange},
                       {"T5", Qvpf::kConstraintDimout}};
  data.settings["WarningDisplaying"] = "Show";
  Qvpf::CComboBox box(&owner, &data, dialog, "CMB_Tray");
  Open(box);
  ASSERT_EQ(box.GetDspInfo()->GetOptionState(3), Qvpf::kStateChange);
  struct Case {
    UINT position;
    std::uint32_t icon;
  } cases[] = {{0, kWhite}, {1, kGreen}, {2, kWarningDisc}, {3, kInformationDisc}, {4, kWhite}};
  for (const auto& c : cases) {
    Drawn drawn(box, combo, c.position);
    EXPECT_EQ(drawn.result, 1);
    EXPECT_EQ(drawn.At(7, 6), c.icon) << "position " << c.position;
    EXPECT_EQ(drawn.At(GetSystemMetrics(SM_CXSMICON) + 2, 2), kWhite) << "the text starts right of the icon column";
  }
  Drawn dimmed(box, combo, 4);
  EXPECT_TRUE(dimmed.item.itemState & ODS_DISABLED);

  // Nothing to draw for other actions or no entry.
  Drawn focus_only(box, combo, 0);
  // The copied record still refers to focus_only's DC, so that object has to stay alive here.
  DRAWITEMSTRUCT item = focus_only.item;
  item.itemAction = ODA_FOCUS;
  EXPECT_EQ(box.OnDrawItem(reinterpret_cast<LPARAM>(&item)), 0);
  item.itemAction = ODA_DRAWENTIRE;
  // An item id of -1 is what Windows sends for a combo box with no entry to draw.
  item.itemID = static_cast<UINT>(-1);
  EXPECT_EQ(box.OnDrawItem(reinterpret_cast<LPARAM>(&item)), 0);
}

// The attribute names the picture id. Pixel (24, 9) is the middle of a 16 x 16 picture placed at
// (16, 1): green for 300, still white for 301, whose lookup gives null. The entry without a
// picture still counts as drawn.
TEST_F(ComboBoxTest, IconicEntriesDrawTheOptionPicture) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED));
  data.features["Tray"].option_attributes["T2"]["*Icon:"] = {"300"};
  data.features["Tray"].option_attributes["T3"]["*Icon:"] = {"301"};  // not in the library
  Qvpf::CIconicComboBox box(&owner, &data, dialog, "CMB_Tray");
  Open(box);
  // At 96 dpi the picture stands 16 pixels in and one down.
  Drawn with_picture(box, combo, 1);
  EXPECT_EQ(with_picture.At(16 + 8, 1 + 8), kGreen);
  Drawn missing(box, combo, 2);
  EXPECT_EQ(missing.result, 1);
  EXPECT_EQ(missing.At(16 + 8, 1 + 8), kWhite);
}

TEST_F(ComboBoxTest, TheBypassDummyAlwaysHidesItsTitle) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWNLIST));
  data.layout["CMB_T016_BypassFeedOrientation_Dummy"] = FakeItem(9, "Tray", 80, 30);
  // The factory builds it by name from the dialog controls' catalogue.
  auto control = std::make_unique<Qvpf::CComboBox_BypassFeedOrientation_Dummy>(&owner, &data, dialog,
                                                                               "CMB_T016_BypassFeedOrientation_Dummy");
  auto* box = control.get();
  Open(*box);
  HWND title = GetDlgItem(dialog, 30);
  // Reads the window's own style bit; IsWindowVisible would also depend on every parent being
  // visible.
  auto shown = [](HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_FALSE(shown(title));
  EXPECT_FALSE(IsWindowEnabled(title));
  EXPECT_TRUE(shown(combo));
  box->SetDisplayState(Qvpf::kStateNormal, nullptr);
  EXPECT_FALSE(shown(title));
  box->SetDisplayState(Qvpf::kStateHidden, nullptr);
  EXPECT_TRUE(shown(combo)) << "the combo keeps the template's visibility";
}

TEST_F(ComboBoxTest, TheFactoryMakesComboBoxesByTypeCode) {
  ASSERT_TRUE(MakeCombo(CBS_DROPDOWN));
  Qvpf::CCtrCreator creator(&owner, &data);
  struct Case {
    DWORD type;
    int kind;  // 1 combo, 2 iconic, 3 edit combo
  } cases[] = {{9, 1}, {10, 2}, {13, 3}};
  for (const auto& c : cases) {
    data.layout["CMB_Tray"].type = c.type;
    auto control = creator.CreateStandardControl("CMB_Tray", dialog, "");
    ASSERT_NE(control, nullptr) << c.type;
    int kind = 0;
    // The iconic box is also a CComboBox, so the plain class is tested last; tested first it would
    // claim type 10 as kind 1.
    if (dynamic_cast<Qvpf::CIconicComboBox*>(control.get())) {
      kind = 2;
    } else if (dynamic_cast<Qvpf::CEditComboBox*>(control.get())) {
      kind = 3;
    } else if (dynamic_cast<Qvpf::CComboBox*>(control.get())) {
      kind = 1;
    }
    EXPECT_EQ(kind, c.kind) << c.type;
  }
}

}  // namespace
