/*
 * Drives windows of the platform layer with simulated mouse, keyboard and invalidation, and checks
 * which messages arrive, in which order and with which coordinates. The fixture points a global at
 * its own record, the shared window procedure writes into that record, and the tests read it back
 * or filter the layer's message log. Posted work and WM_PAINT wait for the pump, so tests pump or
 * call UpdateWindow before they expect painting, and clear logs or record first so that earlier
 * messages don't count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/layer.h"
#include "platform/user.h"

namespace {

// A window class that records what it must answer: it paints with
// BeginPaint/EndPaint, answers WM_SETCURSOR with the hand and keeps the
// HELPINFO and context-menu points it gets.
struct Seen {
  std::vector<HELPINFO> help;
  std::vector<POINT> context;
  std::vector<RECT> painted;
  // Counts WM_ERASEBKGND, which comes only when an invalidation asked for erasing; painted grows
  // without it otherwise.
  int erased = 0;
};
// A window procedure gets no fixture pointer, so the record is reached through this global. It is
// null outside a test, and Proc checks for that before it records.
Seen* g_seen = nullptr;

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint sends WM_ERASEBKGND if erasing is due and validates the update region. Without
      // it the region would stay invalid and WM_PAINT would come again.
      BeginPaint(w, &ps);
      if (g_seen) g_seen->painted.push_back(ps.rcPaint);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      if (g_seen) ++g_seen->erased;
      return 1;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      // TRUE ends the handling here; DefWindowProcW could put the class cursor in place of the
      // hand.
      return TRUE;
    case WM_HELP:
      if (g_seen) g_seen->help.push_back(*reinterpret_cast<HELPINFO*>(lp));
      return TRUE;
    case WM_CONTEXTMENU:
      if (g_seen) g_seen->context.push_back(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    default:
      return DefWindowProcW(w, m, wp, lp);
  }
}

// Registers the class on first use only, so class_style has no effect when the name is already
// registered: a test that needs another style needs another name. The rectangle holds edges, not a
// size: {100, 100, 500, 400} makes a window of 400 x 300. For a child it is relative to the
// parent's client area.
HWND Make(const char16_t* cls, UINT class_style, HWND parent, DWORD style, RECT r) {
  WNDCLASSEXW info;
  if (!GetClassInfoExW(nullptr, cls, &info)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = class_style;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = cls;
    RegisterClassExW(&wc);
  }
  return CreateWindowExW(0, cls, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                         nullptr, nullptr);
}

class InputAndPaint : public testing::Test {
 protected:
  void SetUp() override {
    g_seen = &seen_;
    top_ = Make(u"QvInputTop", 0, nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400});
    // Drains the first WM_PAINT of the new window; the record is then emptied so that each test
    // counts from zero.
    plat::PumpMessages();
    seen_ = Seen{};
  }
  // seen_ dies with the fixture, so a message arriving later must not reach it through the global.
  void TearDown() override { g_seen = nullptr; }
  // Keeps the log's order and repeats, so the result can be compared with a whole expected
  // sequence; messages not in wanted are dropped.
  std::vector<UINT> Messages(HWND w, std::vector<UINT> wanted) {
    std::vector<UINT> out;
    for (const auto& m : plat::MessageLog(w))
      if (std::find(wanted.begin(), wanted.end(), m.message) != wanted.end()) out.push_back(m.message);
    return out;
  }
  Seen seen_;
  HWND top_ = nullptr;
};

TEST_F(InputAndPaint, DoubleClicksOnlyForClassesThatAskForThem) {
  struct Case {
    const char16_t* cls;
    UINT style;
    std::vector<UINT> buttons;
  } cases[] = {
      {u"QvWithDblClks", CS_DBLCLKS, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {u"QvWithoutDblClks", 0, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  for (const auto& c : cases) {
    HWND w = Make(c.cls, c.style, top_, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50});
    EXPECT_EQ((GetClassLongW(w, GCL_STYLE) & CS_DBLCLKS) != 0, c.style != 0);
    // Drops what creating the window logged, leaving the clicks alone.
    plat::ClearMessageLogs();
    plat::DoubleClick(w, POINT{5, 5});
    EXPECT_EQ(Messages(w, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}), c.buttons) << plat::ToUtf8(c.cls);
  }
}

TEST_F(InputAndPaint, MouseLeaveCursorAndCapture) {
  HWND a = Make(u"QvArea", 0, top_, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50});
  HWND b = Make(u"QvArea", 0, top_, WS_CHILD | WS_VISIBLE, RECT{60, 0, 110, 50});
  plat::MoveMouse(a, POINT{10, 10});
  // The system asked for the cursor before the move; the window chose the hand.
  EXPECT_EQ(Messages(a, {WM_SETCURSOR, WM_MOUSEMOVE}), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
  EXPECT_EQ(GetCursor(), plat::SystemCursor(IDC_HAND));
  // The request is for one leave notice. Moving within a must not use it up; moving on to b must.
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, a, HOVER_DEFAULT};
  EXPECT_TRUE(_TrackMouseEvent(&track));
  plat::ClearMessageLogs();
  plat::MoveMouse(a, POINT{20, 20});
  EXPECT_TRUE(Messages(a, {WM_MOUSELEAVE}).empty());
  plat::MoveMouse(b, POINT{10, 10});
  EXPECT_EQ(Messages(a, {WM_MOUSELEAVE}), std::vector<UINT>{WM_MOUSELEAVE});
  // With the capture, the mouse goes to the capturing window, in its own coordinates.
  SetCapture(a);
  plat::ClearMessageLogs();
  plat::MoveMouse(b, POINT{5, 5});
  auto log = plat::MessageLog(a);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().message, static_cast<UINT>(WM_MOUSEMOVE));
  // Both children share a parent: b starts at x 60 and a at 0, so x 5 in b is 60 + 5 = 65 in a.
  EXPECT_EQ(GET_X_LPARAM(log.back().lparam), 65);
  EXPECT_TRUE(Messages(b, {WM_MOUSEMOVE}).empty());
  ReleaseCapture();
}

TEST_F(InputAndPaint, F1GivesHelpInfoAndTheRightButtonAContextMenu) {
  HWND child = Make(u"QvHelpChild", 0, top_, WS_CHILD | WS_VISIBLE, RECT{10, 20, 60, 70});
  SetWindowLongPtrW(child, GWLP_ID, 42);
  // The child lets DefWindowProc pass WM_HELP up: subclass it back to the default.
  SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
  // Keys go to the window with the focus, so F1 starts at the child and the help request climbs to
  // top_, where Proc records it.
  SetFocus(child);
  plat::PressKey(VK_F1);
  ASSERT_EQ(seen_.help.size(), 1u);
  EXPECT_EQ(seen_.help[0].cbSize, sizeof(HELPINFO));
  EXPECT_EQ(seen_.help[0].iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(seen_.help[0].iCtrlId, 42);
  EXPECT_EQ(seen_.help[0].hItemHandle, child);
  // The child no longer uses Proc, so the one recorded point shows that its default procedure
  // passed WM_CONTEXTMENU up to top_.
  plat::RightClick(child, POINT{5, 6});
  ASSERT_EQ(seen_.context.size(), 1u);
  // Screen coordinates: the top window's client starts at (100, 100).
  EXPECT_EQ(seen_.context[0].x, 115);
  // 100 + 20 + 6: top window, child, then click; x is likewise 100 + 10 + 5.
  EXPECT_EQ(seen_.context[0].y, 126);
  POINT local = seen_.context[0];
  ScreenToClient(top_, &local);
  // Back in client coordinates the point is (15, 26), inside the child's (10, 20) to (60, 70).
  EXPECT_EQ(ChildWindowFromPointEx(top_, local, CWP_SKIPINVISIBLE), child);
}

TEST_F(InputAndPaint, TheUpdateRegionAndWmPaint) {
  // Nothing to paint after the pump.
  EXPECT_FALSE(plat::NeedsPaint(top_));
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(top_, &a, FALSE);
  InvalidateRect(top_, &b, TRUE);
  // The answer is the box around both rectangles: left and bottom come from a, top and right from
  // b.
  RECT update{};
  ASSERT_TRUE(plat::NeedsPaint(top_, &update));
  EXPECT_EQ(update.left, 10);
  EXPECT_EQ(update.top, 5);
  EXPECT_EQ(update.right, 40);
  EXPECT_EQ(update.bottom, 20);
  // WM_PAINT comes from the pump, not at once.
  EXPECT_TRUE(seen_.painted.empty());
  plat::PumpMessages();
  // Two invalidations merge into one WM_PAINT, and one of them asking for erasing is enough to
  // erase once.
  ASSERT_EQ(seen_.painted.size(), 1u);
  EXPECT_EQ(seen_.painted[0].left, 10);
  EXPECT_EQ(seen_.erased, 1);
  EXPECT_FALSE(plat::NeedsPaint(top_));
  // UpdateWindow paints at once; ValidateRect takes the need away.
  InvalidateRect(top_, nullptr, FALSE);
  UpdateWindow(top_);
  EXPECT_EQ(seen_.painted.size(), 2u);
  EXPECT_EQ(seen_.erased, 1);
  InvalidateRect(top_, nullptr, FALSE);
  ValidateRect(top_, nullptr);
  plat::PumpMessages();
  EXPECT_EQ(seen_.painted.size(), 2u);
}

// A queue that paints no more hands out no WM_PAINT; the update region
// stays, and UpdateWindow paints it when the pixels are wanted.  A reset
// makes the queue paint again.
TEST_F(InputAndPaint, AQueueThatPaintsNoMore) {
  plat::SetQueuePaints(false);
  RECT a{10, 10, 20, 20};
  InvalidateRect(top_, &a, TRUE);
  PostMessageW(top_, WM_USER, 0, 0);
  EXPECT_EQ(plat::PumpMessages(), 1);  // the posted message alone
  EXPECT_TRUE(seen_.painted.empty());
  RECT update{};
  ASSERT_TRUE(plat::NeedsPaint(top_, &update));
  EXPECT_EQ(update.left, 10);
  EXPECT_EQ(update.bottom, 20);
  // This goes round the queue, so it paints although the pump doesn't.
  UpdateWindow(top_);
  ASSERT_EQ(seen_.painted.size(), 1u);
  EXPECT_EQ(seen_.painted[0].right, 20);
  EXPECT_EQ(seen_.erased, 1);
  EXPECT_FALSE(plat::NeedsPaint(top_));

  plat::ResetAll();
  // Emptied before the new window exists, so the counts below cover only its first paint.
  seen_ = Seen{};
  top_ = Make(u"QvInputTop", 0, nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400});
  EXPECT_EQ(plat::PumpMessages(), 1);  // its first WM_PAINT
  EXPECT_EQ(seen_.painted.size(), 1u);
}

TEST_F(InputAndPaint, RedrawWindowFlags) {
  HWND child = Make(u"QvRedrawChild", 0, top_, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50});
  plat::PumpMessages();
  seen_ = Seen{};
  struct Case {
    UINT flags;
    bool top_invalid, child_invalid;
    int frames;
  } cases[] = {
      {RDW_INVALIDATE | RDW_NOCHILDREN, true, false, 0},
      {RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME, true, true, 1},
      {RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW, false, false, 0},  // painted at once
  };
  for (const auto& c : cases) {
    // The frame count is cumulative, so each case compares the difference.
    int frames = plat::FrameRedrawCount(top_);
    RedrawWindow(top_, nullptr, nullptr, c.flags);
    EXPECT_EQ(plat::NeedsPaint(top_), c.top_invalid) << c.flags;
    EXPECT_EQ(plat::NeedsPaint(child), c.child_invalid) << c.flags;
    EXPECT_EQ(plat::FrameRedrawCount(top_) - frames, c.frames) << c.flags;
    // Paints what the case left invalid, so the next one starts with nothing to paint.
    plat::PumpMessages();
  }
  // The last case painted both windows itself, the top first.
  std::vector<HWND> painted;
  // The log also holds the paints of earlier cases, so only its last two entries are compared.
  for (const auto& m : plat::AllMessages())
    if (m.message == WM_PAINT) painted.push_back(m.window);
  ASSERT_GE(painted.size(), 2u);
  EXPECT_EQ(painted[painted.size() - 2], top_);
  EXPECT_EQ(painted.back(), child);
}

// Leaves the last request in window properties for the test to read: type * 1000 + item, so item 1
// of a list box (type 2) gives 2001. The extra bit in the state keeps it nonzero, since a property
// of 0 would read like a missing one.
LRESULT CALLBACK DrawItemParent(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    SetPropW(w, u"last", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(d->CtlType * 1000 + d->itemID)));
    SetPropW(w, u"state", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(d->itemState | 0x100000)));
    FillRect(d->hDC, &d->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return TRUE;
  }
  return DefWindowProcW(w, m, wp, lp);
}

TEST_F(InputAndPaint, OwnerDrawnItemsAskTheParentToDraw) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DrawItemParent;
  wc.lpszClassName = u"QvDrawParent";
  RegisterClassExW(&wc);
  HWND parent = CreateWindowExW(0, u"QvDrawParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND button = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 40, 20, parent,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
  UpdateWindow(button);
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(GetPropW(parent, u"last")), static_cast<UINT_PTR>(ODT_BUTTON * 1000));
  // The changed state makes the button need drawing again, so UpdateWindow brings a second
  // request, now with ODS_DISABLED.
  EnableWindow(button, FALSE);
  UpdateWindow(button);
  EXPECT_TRUE(reinterpret_cast<UINT_PTR>(GetPropW(parent, u"state")) & ODS_DISABLED);
  const plat::gdi::Raster* pixels = plat::gdi::WindowSurface(button);
  ASSERT_NE(pixels, nullptr);
  // The middle of the 40 x 20 button, black from the parent's FillRect.
  EXPECT_EQ(pixels->Color(20, 10), RGB(0, 0, 0));
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 30, 100, 100, parent,
                              reinterpret_cast<HMENU>(8), nullptr, nullptr);
  // Without LBS_HASSTRINGS an owner-drawn list keeps the LPARAM as item data, so a plain number
  // can stand where a string pointer would.
  SendMessageW(list, LB_ADDSTRING, 0, 0x55);
  SendMessageW(list, LB_ADDSTRING, 0, 0x66);
  UpdateWindow(list);
  // Items are drawn in index order, so the last request is for item 1.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(GetPropW(parent, u"last")), static_cast<UINT_PTR>(ODT_LISTBOX * 1000 + 1));
}

}  // namespace
