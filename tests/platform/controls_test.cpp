/*
 * Drives the platform layer's combo box, edit, list box and static controls with window messages
 * and simulated input, then checks their state, their notifications and their pixels. The combo
 * tests build a modeless dialog from a template in memory; where codes matter, its procedure
 * stores them through a global pointer that the test sets around the input it measures. The edit
 * and list box tests put their controls in a plain popup and read WM_COMMAND codes back from the
 * platform's message log. Either record has to be emptied after set-up and before the input, or
 * set-up notifications would mix with the ones under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/user.h"

namespace {

// Id of the combo in each template. RecordingProc compares it with the low word of WM_COMMAND's
// wparam, so it must differ from IDOK and IDCANCEL.
constexpr int kCombo = 300;

// Class and title go in as text, not as ordinals. WS_CHILD and WS_VISIBLE are added here, so
// callers pass just the styles that vary. Position and size are in dialog units, not pixels.
plat::DialogItemTemplate Item(const char16_t* cls, DWORD id, DWORD style, short x, short y, short cx, short cy,
                              const char16_t* text = u"") {
  plat::DialogItemTemplate item;
  item.window_class = plat::TextOrOrdinal::Text(cls);
  item.title = plat::TextOrOrdinal::Text(text);
  item.id = id;
  item.style = WS_CHILD | WS_VISIBLE | style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

// A modeless dialog made from a template in memory.
class ModelessDialog {
 public:
  // The dialog procedure already runs during this constructor, for WM_INITDIALOG among others, so
  // whatever it writes to must be set up before the object is made.
  explicit ModelessDialog(std::vector<plat::DialogItemTemplate> items, DLGPROC proc) {
    plat::DialogTemplateData d;
    // DS_SETFONT is what makes a template carry a point size and a face name; that font also
    // decides how many pixels a dialog unit takes.
    d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT;
    d.cx = 200;
    d.cy = 120;
    d.title = u"Modeless";
    d.point_size = 9;
    d.face = u"Segoe UI";
    d.items = std::move(items);
    bytes_ = plat::BuildDialogTemplate(d);
    window_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), nullptr, proc, 0);
  }
  ~ModelessDialog() {
    // The window may be gone before this object is, so the handle is tested first.
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  HWND window() const { return window_; }
  HWND item(int id) const { return GetDlgItem(window_, id); }

 private:
  std::vector<BYTE> bytes_;
  HWND window_ = nullptr;
};

// Not owned: it points at a vector on the running test's stack. While it is null, RecordingProc
// drops the codes.
std::vector<UINT>* g_codes = nullptr;  // the combo's notifications the dialog received
// RecordingProc sets this and does not clear it, so each case has to reset it.
bool g_closed = false;                 // IDOK or IDCANCEL reached the dialog

// IDOK and IDCANCEL are noted but do not end the dialog, which keeps the combo alive for the
// checks that follow. FALSE for other messages leaves them to the dialog's default handling; TRUE
// for WM_INITDIALOG lets the dialog set its initial focus.
INT_PTR CALLBACK RecordingProc(HWND, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_COMMAND) {
    // The low word holds the control's id, the high word its notification code.
    if (LOWORD(wparam) == kCombo && g_codes) g_codes->push_back(HIWORD(wparam));
    if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) g_closed = true;
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

// Each case plays its input on a fresh dialog with index 0 selected and compares the full sequence
// of codes, not just their presence. With the list down, SELCHANGE follows the highlight, SELENDOK
// or SELENDCANCEL tells how the choice ended, and CLOSEUP comes last.
TEST(ComboBox, NotificationOrderOfTheMouseTheKeysAndEsc) {
  struct Case {
    const char* what;
    // Keys go to the window with the focus, so the keyboard cases ignore the handle; the mouse
    // case needs it.
    std::function<void(HWND combo)> play;
    std::vector<UINT> codes;
    // Zero-based index expected once the input is over.
    int selection;
  } cases[] = {
      {"a choice by the mouse", [](HWND c) { plat::ChooseComboItem(c, 2); },
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 2},
      {"Esc while the list is down",
       [](HWND) {
         // F4 opens the list and Down moves from 0 to 1, which is announced at once by
         // CBN_SELCHANGE. Esc then puts 0 back: a change was reported but not kept, so
         // CBN_SELCHANGE alone is no proof of a final choice.
         plat::PressKey(VK_F4);
         plat::PressKey(VK_DOWN);
         plat::PressKey(VK_ESCAPE);
       },
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}, 0},
      {"Enter while the list is down",
       [](HWND) {
         // Alt+Down opens the list as F4 does. The plain Down moves from 0 to 1 and Enter keeps 1.
         plat::PressKey(VK_DOWN, {VK_MENU});
         plat::PressKey(VK_DOWN);
         plat::PressKey(VK_RETURN);
       },
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 1},
      {"an arrow key on the closed box", [](HWND) { plat::PressKey(VK_DOWN); }, {CBN_SELCHANGE, CBN_SELENDOK}, 1},
      {"a letter on the closed box", [](HWND) { plat::TypeText(u"l"); }, {CBN_SELCHANGE, CBN_SELENDOK}, 1},
  };
  for (const auto& c : cases) {
    // The default push button is what Enter would press if the list let the key through, which
    // gives the g_closed check below its meaning.
    ModelessDialog dialog({Item(u"ComboBox", kCombo, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 10, 100, 80),
                           Item(u"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 100, 50, 14, u"OK")},
                          RecordingProc);
    HWND combo = dialog.item(kCombo);
    ASSERT_NE(combo, nullptr);
    // Without CBS_SORT the strings keep this order. Letter (1) and Legal (2) both begin with l;
    // searching on from A4 (0), the typed l reaches Letter first.
    for (const char16_t* s : {u"A4", u"Letter", u"Legal"})
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // A known start gives the Esc case an index to return to.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    std::vector<UINT> codes;
    g_codes = &codes;
    g_closed = false;
    SetFocus(combo);
    // Taking the focus sends a notification of its own, which is no part of the expected sequence.
    codes.clear();
    c.play(combo);
    // The vector is destroyed before the dialog, being declared after it. Notifications sent while
    // the dialog is torn down must not reach a dead vector.
    g_codes = nullptr;
    EXPECT_EQ(codes, c.codes) << c.what;
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.selection) << c.what;
    EXPECT_FALSE(plat::ComboDropped(combo)) << c.what;
    // Enter and Esc were the list's, not the dialog's.
    EXPECT_FALSE(g_closed) << c.what;
  }
}

// Pixel geometry first, then the messages that set limits, then the edit part. The later steps
// reuse the handles that GetComboBoxInfo returned.
TEST(ComboBox, ThePartsAndTheirSizes) {
  ModelessDialog dialog({Item(u"ComboBox", kCombo, WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 10, 10, 100, 80)},
                        RecordingProc);
  HWND combo = dialog.item(kCombo);
  COMBOBOXINFO info{};
  // GetComboBoxInfo requires the size to be filled in before the call.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(info.hwndCombo, combo);
  EXPECT_EQ(plat::WindowClassName(info.hwndItem), u"Edit");
  EXPECT_EQ(GetDlgCtrlID(info.hwndItem), 1001);
  EXPECT_EQ(plat::WindowClassName(info.hwndList), u"ComboLBox");
  // The button sits at the right: as wide as a scroll bar, inside a 3-pixel border.
  RECT r;
  GetClientRect(combo, &r);
  EXPECT_EQ(info.rcButton.right, r.right - 3);
  // With its right edge at r.right - 3 and a width of 17, the button starts at r.right - 20, and
  // the item rectangle must end exactly there.
  EXPECT_EQ(info.rcButton.right - info.rcButton.left, 17);
  EXPECT_EQ(info.rcItem.right, info.rcButton.left);
  // The window keeps the selection field's height: the font's 14 plus the borders.
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 14);
  // 14 plus 3 pixels of border above and below is 20. The 80 dialog units in the template cover
  // the dropped list too, so they do not show up here.
  EXPECT_EQ(r.bottom, 20);
  // Dropped width: never narrower than the box.
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 10, 0), r.right);
  // A request of 10 is raised to the box's own width, while 400 exceeds it and is taken as it is.
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 400, 0), 400);
  EXPECT_TRUE(SendMessageW(combo, CB_SETMINVISIBLE, 10, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0), 10);
  // A minimum of zero rows is refused, whereas 10 was accepted.
  EXPECT_FALSE(SendMessageW(combo, CB_SETMINVISIBLE, 0, 0));
  // The edit part: limit, selection and text, and its changes as combo notifications.
  std::vector<UINT> codes;
  g_codes = &codes;
  SendMessageW(combo, CB_LIMITTEXT, 4, 0);
  // The focus goes to the inner edit, yet the codes arrive under the combo's id: the combo passes
  // its edit's changes on as CBN_ codes.
  SetFocus(info.hwndItem);
  codes.clear();
  // Five keys against a limit of 4: the fifth is dropped and raises neither an update nor a
  // change, so four pairs of codes are expected.
  plat::TypeText(u"12345");
  g_codes = nullptr;
  EXPECT_EQ(plat::WindowText(info.hwndItem), u"1234");
  EXPECT_EQ(GetWindowTextLengthW(combo), 4);
  EXPECT_EQ(codes, (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE,
                                      CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // Start in the low word, end in the high word. 1 to 3 covers the "23" of "1234", the end being
  // exclusive.
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
  DWORD start = 0, end = 0;
  SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
}

// A fixed owner-drawn combo asks for its heights while it is being created, so the answers are in
// force before the test gets a handle. TRUE says that itemHeight was filled in.
INT_PTR CALLBACK MeasuringProc(HWND, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
    EXPECT_EQ(m->CtlType, static_cast<UINT>(ODT_COMBOBOX));
    // An itemID of -1, seen here as unsigned, stands for the selection field; other values are
    // rows of the list.
    m->itemHeight = m->itemID == static_cast<UINT>(-1) ? 30 : 20;
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST(ComboBox, OwnerDrawnHeightsOfTheFieldAndTheItems) {
  ModelessDialog dialog({Item(u"ComboBox", kCombo, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 100,
                              80)},
                        MeasuringProc);
  HWND combo = dialog.item(kCombo);
  struct Case {
    int index;
    LRESULT height;
  } cases[] = {{-1, 30}, {0, 20}};
  for (const auto& c : cases)
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(c.index), 0), c.height) << c.index;
  RECT r;
  GetWindowRect(combo, &r);
  // The field's 30 plus 6 pixels of border.
  EXPECT_EQ(r.bottom - r.top, 36);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 24), CB_OKAY);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, 0, 18), CB_OKAY);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 18);
  GetWindowRect(combo, &r);
  // Only the field's height counts for the closed window: 24 + 6 = 30. The row height of 18 leaves
  // it alone.
  EXPECT_EQ(r.bottom - r.top, 30);
  // 300 is beyond what a row height may be; the refusal is CB_ERR, not a clipped value.
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, 0, 300), CB_ERR);
}

// Makes a new popup on each call, but registers the class just the first time, since a second
// registration under the same name would fail. DefWindowProcW leaves the children's notifications
// without effect; tests find them in the message log.
HWND MakeTop() {
  static const WNDCLASSEXW wc = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"QvControlsTop";
    return c;
  }();
  WNDCLASSEXW info;
  if (!GetClassInfoExW(nullptr, wc.lpszClassName, &info)) RegisterClassExW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, u"top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                         nullptr);
}

// One edit goes through a chain of settings, each step working on the text the last one left:
// "abc" typed under a limit, then "secret" set, masked and made read-only. Moving a step changes
// what the later ones see.
TEST(Edit, LimitPasswordReadOnlyAndRect) {
  HWND top = MakeTop();
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, top,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessageW(edit, EM_SETLIMITTEXT, 3, 0);
  SetFocus(edit);
  // Cleared after SetFocus, so that the focus notification stays out of the codes.
  plat::ClearMessageLogs();
  plat::TypeText(u"abcd");
  EXPECT_EQ(plat::WindowText(edit), u"abc");
  std::vector<UINT> codes = plat::CommandCodes(top, 5);
  // Three characters fit; the fourth is refused, which makes EN_MAXTEXT the last code.
  EXPECT_EQ(codes.back(), static_cast<UINT>(EN_MAXTEXT));
  // WM_SETTEXT is not limited.
  SetWindowTextW(edit, u"secret");
  EXPECT_EQ(GetWindowTextLengthW(edit), 6);
  SendMessageW(edit, EM_SETPASSWORDCHAR, u'*', 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
  // Setting a password character turns the style bit on as well.
  EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD);
  WCHAR buffer[16];
  GetWindowTextW(edit, buffer, 16);
  EXPECT_EQ(std::u16string(buffer), u"secret");  // the text itself is not masked
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
  // The counter runs on, so the check compares the difference: one refused key, one beep.
  int beeps = plat::BeepCount();
  SendMessageW(edit, EM_SETSEL, 6, 6);
  plat::TypeText(u"x");
  EXPECT_EQ(plat::WindowText(edit), u"secret");
  EXPECT_EQ(plat::BeepCount(), beeps + 1);
  // The formatting rectangle.
  RECT format{2, 4, 150, 20};
  SendMessageW(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
  RECT back{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&back));
  EXPECT_TRUE(EqualRect(&format, &back));
  // Without ES_AUTOHSCROLL, typing stops at the box's width.
  HWND narrow = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 40, 30, 24, top, reinterpret_cast<HMENU>(6),
                                nullptr, nullptr);
  SetFocus(narrow);
  plat::TypeText(u"wwwwwwwwww");
  std::u16string kept = plat::WindowText(narrow);
  // How many fit depends on the font, hence bounds instead of an exact count.
  EXPECT_LT(kept.size(), 10u);
  EXPECT_FALSE(kept.empty());
}

// Replacing "1" by "1" leaves the text equal but must still collapse the selection behind the new
// character, without a change notification.
TEST(Edit, TypingOverASelectionWithTheSameTextMovesTheCaret) {
  HWND top = MakeTop();
  HWND edit = CreateWindowExW(0, u"Edit", u"1", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, top,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  plat::ClearMessageLogs();
  plat::TypeText(u"1");
  // 9 is no position in this text, so a call that wrote nothing would fail the checks.
  DWORD start = 9;
  DWORD end = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 1u);
  EXPECT_TRUE(plat::CommandCodes(top, 5).empty()) << "the text did not change";
  // The 0 lands behind the 1. Had the selection survived, it would have replaced the 1 and left
  // "0".
  plat::TypeText(u"0");
  EXPECT_EQ(plat::WindowText(edit), u"10");
}

TEST(ListBox, ScrollBarsFollowTheContents) {
  HWND top = MakeTop();
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY, 10, 10,
                              120, 100, top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  // Read afresh at each use, because the list box itself sets and clears the scroll bar bits.
  auto style = [&] { return static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)); };
  EXPECT_FALSE(style() & WS_HSCROLL);
  EXPECT_FALSE(style() & WS_VSCROLL);
  struct Case {
    int extent;
    bool shown;
  } cases[] = {{100, false}, {500, true}, {120, false}, {121, true}, {0, false}};
  // The list is 120 wide: an extent of 120 still fits and 121 does not. The sequence also covers
  // hiding a bar that was shown.
  for (const auto& c : cases) {
    SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(c.extent), 0);
    EXPECT_EQ((style() & WS_HSCROLL) != 0, c.shown) << c.extent;
    EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), c.extent);
  }
  for (int i = 0; i < 20; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  EXPECT_TRUE(style() & WS_VSCROLL);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(style() & WS_VSCROLL);
  // A click selects and notifies.
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b"));
  // Without LBS_SORT "a" stays behind "b", at index 1.
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
  plat::ClearMessageLogs();
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  plat::Click(list, POINT{item.left + 2, item.top + 2});
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  // The click moves the focus before it selects. LBS_NOTIFY in the style is what makes the list
  // report the selection.
  EXPECT_EQ(plat::CommandCodes(top, 7), (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE}));
}

TEST(ListBox, TheVerticalBarComesWhenTheRowsOutgrowTheList) {
  HWND top = MakeTop();
  auto shown = [](HWND list) { return (GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) != 0; };
  // Rows of 10 pixels in a client 100 high: the bar comes with the eleventh.
  HWND fixed = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 120, 100, top,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(fixed, nullptr);
  SendMessageW(fixed, LB_SETITEMHEIGHT, 0, MAKELPARAM(10, 0));
  for (int rows = 1; rows <= 12; ++rows) {
    SendMessageW(fixed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    // Ten rows fill the 100 pixels exactly and show no bar: the rows must exceed the height, not
    // just reach it.
    EXPECT_EQ(shown(fixed), rows >= 11) << rows;
  }
  // Rows of their own height, and rows without one, which take the height of
  // the list's font (here the system font: the list has none of its own).
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  const int font = metrics.tmHeight;
  // A height of zero would also keep the loop below from ending.
  ASSERT_GT(font, 0);
  HWND variable =
      CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS,
                      140, 10, 120, 100, top, reinterpret_cast<HMENU>(8), nullptr, nullptr);
  ASSERT_NE(variable, nullptr);
  SendMessageW(variable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"tall"));
  SendMessageW(variable, LB_SETITEMHEIGHT, 0, MAKELPARAM(60, 0));
  EXPECT_FALSE(shown(variable));
  // Runs as long as the plain rows alone would fit. With a font height of 16, for example, plain
  // goes from 1 to 6 and the bar appears at 3: 60 + 48 = 108.
  for (int plain = 1; plain * font <= 100; ++plain) {
    SendMessageW(variable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"plain"));
    // The tall row is index 0, so the count of plain rows is also the index of the newest one. A
    // height of 0 means none of its own.
    SendMessageW(variable, LB_SETITEMHEIGHT, static_cast<WPARAM>(plain), MAKELPARAM(0, 0));
    EXPECT_EQ(shown(variable), 60 + plain * font > 100) << plain << " rows of " << font;
  }
  // The tall row made short: the rows left are only the plain ones.
  const int plain = static_cast<int>(SendMessageW(variable, LB_GETCOUNT, 0, 0)) - 1;
  SendMessageW(variable, LB_SETITEMHEIGHT, 0, MAKELPARAM(1, 0));
  // In the example of 16, 1 + 96 = 97 fits again and the bar goes. It stays just where the plain
  // rows fill all 100 pixels.
  EXPECT_EQ(shown(variable), 1 + plain * font > 100);
}

TEST(ListBox, ListBoxInfoCountsTheItemsPerColumn) {
  HWND top = MakeTop();
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 10, 10, 120, 50, top,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HWND columns = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_MULTICOLUMN, 10, 70, 120, 50, top,
                                 reinterpret_cast<HMENU>(8), nullptr, nullptr);
  ASSERT_TRUE(list && columns);
  EXPECT_EQ(GetListBoxInfo(list), 0u);
  for (int i = 0; i < 9; ++i) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
    SendMessageW(columns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
  }
  // One column holds all nine, however few fit.
  EXPECT_EQ(GetListBoxInfo(list), 9u);
  EXPECT_EQ(SendMessageW(list, LB_GETLISTBOXINFO, 0, 0), 9);
  // Rows of 12 pixels in a client 50 high: four whole rows per column.
  SendMessageW(columns, LB_SETITEMHEIGHT, 0, MAKELPARAM(12, 0));
  EXPECT_EQ(GetListBoxInfo(columns), 4u);
  // 50 / 60 gives no whole row, so the result is raised to one.
  SendMessageW(columns, LB_SETITEMHEIGHT, 0, MAKELPARAM(60, 0));
  EXPECT_EQ(GetListBoxInfo(columns), 1u) << "a row taller than the list still makes a column";
  EXPECT_EQ(GetListBoxInfo(top), 0u) << "not a list box";
}

TEST(Static, PaintsWithTheParentsColourAndBrush) {
  // Static because a member function of a local class cannot use the test's automatic variables.
  static HBRUSH s_brush = nullptr;
  struct Parent {
    // The wparam is the device context the label is about to draw with, so colour and mode set
    // here apply to its text. The returned brush fills its background.
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_CTLCOLORSTATIC) {
        SetTextColor(reinterpret_cast<HDC>(wp), RGB(200, 0, 0));
        // Otherwise the text's cells would be filled with the background colour over the brush.
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(s_brush);
      }
      return DefWindowProcW(w, m, wp, lp);
    }
  };
  s_brush = CreateSolidBrush(RGB(0, 0, 255));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Parent::Proc;
  wc.lpszClassName = u"QvColourParent";
  RegisterClassExW(&wc);
  HWND parent = CreateWindowExW(0, u"QvColourParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  HWND label = CreateWindowExW(0, u"Static", u"Hello", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 100, 30, parent, nullptr,
                               nullptr, nullptr);
  // Drops the messages from creation; UpdateWindow then paints at once, so the first entry logged
  // comes from the painting.
  plat::ClearMessageLogs();
  UpdateWindow(label);
  auto log = plat::MessageLog(parent);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().message, static_cast<UINT>(WM_CTLCOLORSTATIC));
  EXPECT_EQ(log.front().lparam, reinterpret_cast<LPARAM>(label));
  const plat::gdi::Raster* pixels = plat::gdi::WindowSurface(label);
  ASSERT_NE(pixels, nullptr);
  // The background is the parent's brush; the text is drawn in its colour.
  EXPECT_EQ(pixels->Color(99, 29), RGB(0, 0, 255));
  bool red = false;
  for (int y = 0; y < pixels->height; ++y)
    for (int x = 0; x < pixels->width; ++x) red = red || pixels->Color(x, y) == RGB(200, 0, 0);
  EXPECT_TRUE(red);
  DeleteObject(s_brush);
}

}  // namespace
