/*
 * Drives the platform layer's common controls as an application would, through window messages,
 * and checks both their state and the notifications they send. The CommonControls fixture creates
 * a visible parent whose window procedure writes notification codes and scroll messages into the
 * ParentLog that g_parent points to. Tests clear the codes before a step whose exact sequence they
 * compare. Helpers from plat stand in for the user's mouse and keys, and the last test lets a
 * subclassed list view, not the parent, supply the text of its tool tip.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/layer.h"
#include "platform/user.h"

namespace {

// A parent that answers tool-tip callbacks and up-down deltas, and keeps the
// notifications it gets.
struct ParentLog {
  std::vector<UINT> codes;
  std::vector<std::pair<WORD, WORD>> scrolls;  // (code, position) of WM_HSCROLL / WM_VSCROLL
  // Returned for UDN_DELTAPOS: zero lets the position change go ahead, nonzero cancels it.
  LRESULT delta_answer = 0;
};
// Null outside a running test. ParentProc has to check it, because creating the parent already
// sends messages before SetUp stores the pointer, and others can arrive after TearDown.
ParentLog* g_parent = nullptr;

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY && g_parent) {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    g_parent->codes.push_back(h->code);
    if (h->code == TTN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
      const char16_t tip[] = u"Paper &size";
      // The size is in bytes, so half of it counts the 16-bit units: 11 characters and the
      // terminator, 12 in all, which fit the 80 of szText.
      std::copy(tip, tip + sizeof tip / 2, info->szText);
      return 0;
    }
    if (h->code == UDN_DELTAPOS) return g_parent->delta_answer;
  }
  // The low word is the scroll code and the high word the position, so dragging a thumb to 180 is
  // logged as {TB_THUMBTRACK, 180}.
  if ((m == WM_HSCROLL || m == WM_VSCROLL) && g_parent) g_parent->scrolls.emplace_back(LOWORD(wp), HIWORD(wp));
  return DefWindowProcW(w, m, wp, lp);
}

class CommonControls : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"QvCommonParent";
    // Runs for each test. If the class is still registered from an earlier one, this call fails
    // and that class, which has the same procedure, serves the new window.
    RegisterClassExW(&wc);
    parent_ = CreateWindowExW(0, u"QvCommonParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    // Set after the window exists, so the messages of its creation leave the log empty.
    g_parent = &log_;
  }
  // The log is a member and dies with the fixture, so the global must not keep pointing at it.
  void TearDown() override { g_parent = nullptr; }
  // The rectangle holds edges, not a size: the default {10, 10, 110, 40} makes a control 100 wide
  // and 30 high. For a child window the menu parameter carries the control's id.
  HWND Child(const char16_t* cls, DWORD style, int id, RECT r = {10, 10, 110, 40}) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                           nullptr);
  }
  HWND parent_ = nullptr;
  ParentLog log_;
};

TEST_F(CommonControls, InitAndClassesByName) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  // The structure takes 8 bytes, so a stated size of 4 is refused, and the call changes neither
  // the recorded classes nor the count.
  INITCOMMONCONTROLSEX bad{4, ICC_DATE_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&bad));
  EXPECT_EQ(plat::CommonControlsInitialized(), static_cast<DWORD>(ICC_WIN95_CLASSES));
  EXPECT_EQ(plat::CommonControlsInitCount(), 1);
  // The date picker can be created too, although ICC_DATE_CLASSES was named only in the refused
  // call.
  for (const char16_t* cls : {WC_TREEVIEWW, WC_LISTVIEWW, WC_TABCONTROLW, TOOLTIPS_CLASSW, TRACKBAR_CLASSW,
                              UPDOWN_CLASSW, DATETIMEPICK_CLASSW}) {
    HWND w = Child(cls, 0, 1);
    EXPECT_NE(w, nullptr) << plat::ToUtf8(cls);
    EXPECT_EQ(plat::WindowClassName(w), cls);
  }
}

TEST_F(CommonControls, ToolTipToolsOfEverySizeAndCallbackTexts) {
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent_, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(GetWindowLongW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The answer is the previous width, and -1 means that no limit was set.
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 256), -1);
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 256);
  HWND a = Child(u"Button", 0, 1), b = Child(u"Button", 0, 2), c = Child(u"Static", 0, 3);
  // The size tells the control which trailing fields the caller's structure has: V1 ends before
  // lParam, V2 before lpReserved, V3 has both. Each row also takes another path to its text:
  // plain, asked for by callback, or with a doubled ampersand that shows as one.
  struct Case {
    UINT size;
    HWND window;
    LPWSTR text;
    const char16_t* shown;
  } cases[] = {
      {TTTOOLINFOW_V2_SIZE, a, const_cast<LPWSTR>(u"Copies"), u"Copies"},
      {TTTOOLINFOW_V3_SIZE, b, LPSTR_TEXTCALLBACKW, u"Paper size"},  // asked for, the & dropped
      {TTTOOLINFOW_V1_SIZE, c, const_cast<LPWSTR>(u"A && B"), u"A & B"},
  };
  for (const auto& k : cases) {
    TTTOOLINFOW ti{};
    ti.cbSize = k.size;
    // With TTF_IDISHWND, uId is the handle of the control the tip belongs to, while hwnd is the
    // parent that gets the notifications.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(k.window);
    ti.lpszText = k.text;
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) << k.size;
  }
  TTTOOLINFOW wrong{};
  // Matches none of the three accepted sizes, so the tool is refused and the count below stays at
  // 3.
  wrong.cbSize = 20;
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&wrong)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
  // Showing the tip for b sends TTN_GETDISPINFOW to ParentProc, whose "Paper &size" then loses its
  // ampersand.
  for (const auto& k : cases) EXPECT_EQ(plat::ShowToolTip(tip, k.window), k.shown);
  // The callback was asked through the tool's window, with TTN_SHOW after it.
  EXPECT_NE(std::find(log_.codes.begin(), log_.codes.end(), TTN_GETDISPINFOW), log_.codes.end());
  EXPECT_NE(std::find(log_.codes.begin(), log_.codes.end(), TTN_SHOW), log_.codes.end());
  // A rectangle tool of a window, updated.
  TTTOOLINFOW rect_tool{};
  rect_tool.cbSize = TTTOOLINFOW_V2_SIZE;
  rect_tool.uFlags = TTF_SUBCLASS;
  // Without TTF_IDISHWND, uId is just a number. The pair (a, 7) identifies the tool, and the
  // update messages below have to repeat it to find it again.
  rect_tool.hwnd = a;
  rect_tool.uId = 7;
  rect_tool.rect = RECT{0, 0, 10, 10};
  rect_tool.lpszText = const_cast<LPWSTR>(u"left");
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&rect_tool));
  rect_tool.lpszText = const_cast<LPWSTR>(u"right");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&rect_tool));
  // Moves only the tool's area; its text stays "right" from the update before.
  rect_tool.rect = RECT{10, 0, 20, 10};
  SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&rect_tool));
  EXPECT_EQ(plat::ShowToolTip(tip, a, 7), u"right");
  // This tool was added last, so it is at the back of the list.
  EXPECT_EQ(plat::ToolTipTools(tip).back().rect.left, 10);
  // A deactivated tip keeps its tools but shows nothing, hence the empty text.
  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  EXPECT_EQ(plat::ShowToolTip(tip, a, 7), u"");
}

TEST_F(CommonControls, TrackbarRangePositionAndScrollCodes) {
  HWND bar = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 4);
  // Before a range is set, the upper end is 100.
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 200);
  SendMessageW(bar, TBM_SETRANGEMIN, TRUE, 50);
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 25);
  SendMessageW(bar, TBM_SETTICFREQ, 50, 0);
  SendMessageW(bar, TBM_SETPOS, TRUE, 10);  // clamped to the minimum
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 4);  // 50, 100, 150, 200
  // Key presses go to the window with the focus, so without this the bar would not see VK_NEXT.
  SetFocus(bar);
  // One page further: 50 + 25 = 75.
  plat::PressKey(VK_NEXT);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 75);
  plat::DragTrackbar(bar, 180);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 180);
  // Only the two thumb codes carry a position. For the others the high word is 0, and a parent has
  // to ask for TBM_GETPOS.
  EXPECT_EQ(log_.scrolls,
            (std::vector<std::pair<WORD, WORD>>{
                {TB_PAGEDOWN, 0}, {TB_ENDTRACK, 0}, {TB_THUMBTRACK, 180}, {TB_THUMBPOSITION, 180}, {TB_ENDTRACK, 0}}));
}

TEST_F(CommonControls, UpDownDeltaPosBuddyAndRange) {
  HWND edit = Child(u"Edit", ES_NUMBER, 5, RECT{10, 10, 110, 34});
  HWND spin = Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 6, RECT{0, 0, 17, 24});
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  // The arrows moved beside the buddy, which gave up their width.
  RECT e{}, s{};
  GetWindowRect(edit, &e);
  GetWindowRect(spin, &s);
  // The edit was 100 wide, from 10 to 110, and gives up the 17 of the arrows: 100 - 17 = 83.
  EXPECT_EQ(e.right - e.left, 83);
  EXPECT_EQ(s.left, e.right);
  int lower = 0, upper = 0;
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  EXPECT_EQ(lower, 100);  // Windows' default range runs from 100 down to 0
  EXPECT_EQ(upper, 0);
  SendMessageW(spin, UDM_SETRANGE32, 1, 9999);
  SendMessageW(spin, UDM_SETPOS32, 0, 1234);
  // UDS_SETBUDDYINT writes the position into the edit, with a thousands separator because the
  // style does not switch it off.
  EXPECT_EQ(plat::WindowText(edit), u"1,234");
  // The rows build on one another from 1234: up gives 1235, down gives 1234, and the last up is
  // cancelled by the parent's nonzero answer, so the position stays. Reordering them changes the
  // expected values.
  struct Case {
    bool up;
    LRESULT answer;
    int pos;
  } cases[] = {{true, 0, 1235}, {false, 0, 1234}, {true, 1, 1234}};
  for (const auto& c : cases) {
    log_.delta_answer = c.answer;
    // Cleared for each row, so the comparison proves that a click sends exactly one notification,
    // cancelled or not.
    log_.codes.clear();
    plat::ClickUpDown(spin, c.up);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), c.pos) << c.up << c.answer;
    EXPECT_EQ(log_.codes, std::vector<UINT>{UDN_DELTAPOS});
  }
  SetWindowTextW(edit, u"abc");
  BOOL error = FALSE;
  // The position is read back from the buddy's text, and "abc" is no number, so the flag behind
  // lParam is set.
  SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
}

TEST_F(CommonControls, DateTimePickerFormatsAndNotifies) {
  HWND picker = Child(DATETIMEPICK_CLASSW, DTS_TIMEFORMAT | DTS_UPDOWN, 7);
  // The third field is the day of the week, before the day: Tuesday (2), 14 May 2024, 09:05:30.
  SYSTEMTIME t{2024, 5, 2, 14, 9, 5, 30, 0};
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
  // Text between quotes is copied as it stands, and a doubled quote inside it gives one
  // apostrophe. In the first row a space, the hour 09, " : " and the minute 05 make " 09 : 05". HH
  // is the 24-hour form, h the 12-hour one without a leading zero.
  struct Case {
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {u"' 'HH' : 'mm", u" 09 : 05"},
      {u"h:mm tt", u"9:05 AM"},
      {u"dddd, MMMM d, yyyy", u"Tuesday, May 14, 2024"},
      {u"'It''s' HH", u"It's 09"},
  };
  for (const auto& c : cases) {
    SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(c.format));
    EXPECT_EQ(plat::WindowText(picker), c.text) << plat::ToUtf8(c.format);
  }
  SYSTEMTIME evening{2024, 5, 2, 14, 21, 45, 0, 0};
  // Acts as a change by the user, so the parent is told; the message below then has to return the
  // new time.
  plat::SetPickerTime(picker, evening);
  EXPECT_EQ(log_.codes.back(), static_cast<UINT>(DTN_DATETIMECHANGE));
  SYSTEMTIME back{};
  EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&back)), GDT_VALID);
  EXPECT_EQ(back.wHour, 21);
  EXPECT_EQ(back.wMinute, 45);
  // The time format's spin part is the picker's one child; a date picker has none.
  HWND spin = GetWindow(picker, GW_CHILD);
  ASSERT_TRUE(spin);
  EXPECT_EQ(plat::WindowClassName(spin), UPDOWN_CLASSW);
  EXPECT_EQ(GetWindow(spin, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(Child(DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, 9), GW_CHILD), nullptr);
}

TEST_F(CommonControls, ListViewSelectionNotificationsAndImageList) {
  HWND list = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, 8, RECT{0, 0, 300, 200});
  // wParam is the mask of the bits to change and lParam their new values. The answer is the
  // previous style, 0 here.
  EXPECT_EQ(SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0x21, 0x21), 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x21);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 120;
  col.pszText = const_cast<LPWSTR>(u"Name");
  EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col)), 0);
  for (const char16_t* name : {u"Form A", u"Form B", u"Form C"}) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // An index past the end appends, so the three names get the indices 0, 1 and 2 in loop order.
    item.iItem = 100;
    item.pszText = const_cast<LPWSTR>(name);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  // A 13 x 13 image list of a magenta-keyed bitmap: the magenta pixels are transparent.
  HIMAGELIST images = ImageList_Create(13, 13, ILC_COLOR32 | ILC_MASK, 1, 0);
  HDC screen = GetDC(nullptr);
  // Twice as wide as one image, so it will be cut into two. It is made from the screen's DC,
  // because a new memory DC holds a monochrome bitmap and one compatible with that would lose the
  // colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 26, 13);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, 26, 13}, dot{3, 3, 6, 6};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255)), green = CreateSolidBrush(RGB(0, 128, 0));
  FillRect(memory, &all, magenta);
  FillRect(memory, &dot, green);
  // Takes the bitmap out of the DC before the image list reads it; a bitmap should not be selected
  // anywhere during that call.
  SelectObject(memory, old);
  // The answer is the index of the first image added, while the count below shows both: 26 / 13 =
  // 2.
  EXPECT_EQ(ImageList_AddMasked(images, bitmap, RGB(255, 0, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(images), 2);
  COLORREF pixel;
  bool clear;
  // Point (4, 4) lies in the green square, which covers 3 to 5 in both directions because the
  // right and bottom edges are exclusive. Point (0, 0) below is still magenta.
  ASSERT_TRUE(plat::ImageListPixel(images, 0, 4, 4, &pixel, &clear));
  EXPECT_EQ(pixel, RGB(0, 128, 0));
  EXPECT_FALSE(clear);
  ASSERT_TRUE(plat::ImageListPixel(images, 0, 0, 0, &pixel, &clear));
  EXPECT_TRUE(clear);
  // Returns the image list that was set before; there was none, so 0.
  EXPECT_EQ(SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)), 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
  // Selecting by message, then by the mouse in a single-selection list.
  LVITEMW state{};
  // stateMask names the bits the message may touch and state gives their values; a bit left out of
  // the mask would stay as it was.
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  log_.codes.clear();
  SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(log_.codes, (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
  // A start of -1 searches from the first item, so item 1 is found.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  log_.codes.clear();
  plat::ClickListItem(list, 2);
  // Item 1 loses its state, item 2 gets it, then the click.
  std::vector<UINT> changes;
  // Keeps just the codes under test, so other notifications sent by the click do not upset the
  // comparison.
  for (UINT code : log_.codes)
    if (code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED || code == NM_CLICK) changes.push_back(code);
  EXPECT_EQ(changes,
            (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  WCHAR text[16] = {};
  LVITEMW get{};
  get.pszText = text;
  get.cchTextMax = 16;
  // The answer counts the copied characters without the terminator: "Form C" has 6.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&get)), 6);
  EXPECT_EQ(std::u16string(text), u"Form C");
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  DeleteObject(magenta);
  DeleteObject(green);
  ImageList_Destroy(images);
}

TEST_F(CommonControls, TreeViewInsertSelectExpandAndDelete) {
  HWND tree = Child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 9, RECT{0, 0, 200, 200});
  // Appends after the last sibling, so children keep the order of the calls: Draft becomes the
  // first child of the root item and Booklet its next sibling. The returned handle names the item
  // in later messages.
  auto insert = [&](HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  };
  HTREEITEM root = insert(TVI_ROOT, u"Favourites");
  HTREEITEM a = insert(root, u"Draft");
  HTREEITEM b = insert(root, u"Booklet");
  EXPECT_EQ(plat::TreeItemText(tree, b), u"Booklet");
  EXPECT_EQ(
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root))), a);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a))),
            b);
  log_.codes.clear();
  EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
  // A repeated expansion changes nothing and stays silent, so the log holds a single pair of
  // notifications.
  EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));  // already open
  EXPECT_EQ(log_.codes, (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  log_.codes.clear();
  plat::ClickTreeItem(tree, b);
  std::vector<UINT> selection;
  for (UINT code : log_.codes)
    if (code == TVN_SELCHANGINGW || code == TVN_SELCHANGEDW || code == NM_CLICK) selection.push_back(code);
  EXPECT_EQ(selection, (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW, NM_CLICK}));
  // The caret item is the selected one, here the item just clicked.
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), b);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
  log_.codes.clear();
  // Deleting TVI_ROOT empties the whole tree, with one notification for each of the three items.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(std::count(log_.codes.begin(), log_.codes.end(), TVN_DELETEITEMW), 3);
  // The handle b is stale by now, so the lookup has to cope with deleted items and answer with an
  // empty text.
  EXPECT_EQ(plat::TreeItemText(tree, b), u"");
}

// A subclass of the common controls' kind sees messages before the window.
LRESULT CALLBACK CountingSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  // data is the value given to SetWindowSubclass, here the address of the test's counter, which
  // has to outlive the subclass.
  if (m == WM_GETTEXTLENGTH) ++*reinterpret_cast<int*>(data);
  // Hands the message to the next subclass and in the end to the window's own procedure. Without
  // this the other counter would stay 0 and the text length would not be 3.
  return DefSubclassProc(w, m, wp, lp);
}

TEST_F(CommonControls, WindowSubclassesChainAndComeOff) {
  HWND edit = Child(u"Edit", 0, 10);
  SetWindowTextW(edit, u"abc");
  int first = 0, second = 0;
  // Read before the first subclass goes on, so that the test can tell whether removing both
  // restores it.
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
  // The procedure and the id together identify a subclass, so one procedure with the ids 1 and 2
  // makes two entries, each with its own counter.
  ASSERT_TRUE(SetWindowSubclass(edit, CountingSubclass, 1, reinterpret_cast<DWORD_PTR>(&first)));
  ASSERT_TRUE(SetWindowSubclass(edit, CountingSubclass, 2, reinterpret_cast<DWORD_PTR>(&second)));
  EXPECT_EQ(GetWindowTextLengthW(edit), 3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  DWORD_PTR data = 0;
  EXPECT_TRUE(GetWindowSubclass(edit, CountingSubclass, 2, &data));
  EXPECT_EQ(data, reinterpret_cast<DWORD_PTR>(&second));
  EXPECT_TRUE(RemoveWindowSubclass(edit, CountingSubclass, 2));
  EXPECT_TRUE(RemoveWindowSubclass(edit, CountingSubclass, 1));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC)), own);
  EXPECT_EQ(GetWindowTextLengthW(edit), 3);
  // Still 1 although the length was asked for again: the removed subclass no longer sees messages.
  EXPECT_EQ(first, 1);
}

}  // namespace

namespace {

// Supplies the tip's text on behalf of the list. It takes the cursor's screen position, converts
// it to the list's client area, asks the list which row lies there and writes that row's number
// into the request. Everything else goes on down the subclass chain.
LRESULT CALLBACK RowTipProc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(w, &cursor);
    LVHITTESTINFO hit{};
    hit.pt = cursor;
    // The answer is the row's index, or -1 when no row lies under the point, which becomes an
    // empty text below.
    const int row = static_cast<int>(SendMessageW(w, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Builds the number as a single digit, so it suits rows 0 to 9; row 1 gives "row 1".
    const std::u16string text = row < 0 ? u"" : u"row " + std::u16string(1, static_cast<char16_t>(u'0' + row));
    std::copy(text.begin(), text.end(), info->szText);
    // The copy above leaves out the terminator, so it is added here. For an empty text this is the
    // only character written.
    info->szText[text.size()] = 0;
    return 0;
  }
  return DefSubclassProc(w, m, wp, lp);
}

}  // namespace

TEST_F(CommonControls, AListViewsOwnToolTipAsksTheListForTheRowUnderTheCursor) {
  HWND list = Child(WC_LISTVIEWW, LVS_REPORT, 9, RECT{0, 0, 300, 200});
  LVCOLUMNW col{};
  col.mask = LVCF_WIDTH;
  col.cx = 120;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 2; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(u"x");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // The tip sends its text request to the list rather than to the list's parent, so a subclass of
  // the list is the place to answer it.
  ASSERT_TRUE(SetWindowSubclass(list, &RowTipProc, 1, 0));
  HWND tips = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(IsWindow(tips));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETTOOLTIPS, 0, 0)), tips) << "one tip per list";
  RECT row{};
  // The rectangle's left field is also an input that selects which part to measure; zero asks for
  // the bounds of the whole row.
  SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  // A point 5 pixels in from the left and halfway down row 1. SetCursorPos wants screen
  // coordinates, so it is converted first.
  POINT at{row.left + 5, (row.top + row.bottom) / 2};
  ClientToScreen(list, &at);
  SetCursorPos(at.x, at.y);
  EXPECT_EQ(plat::ShowToolTip(tips, list), u"row 1");
  // Still inside the list, which is 200 high, but below its two rows, so the hit test finds none.
  POINT below{5, 190};
  ClientToScreen(list, &below);
  SetCursorPos(below.x, below.y);
  EXPECT_EQ(plat::ShowToolTip(tips, list), u"");
  RemoveWindowSubclass(list, &RowTipProc, 1);
  DestroyWindow(list);
  EXPECT_FALSE(IsWindow(tips)) << "the tip goes with its list";
}
