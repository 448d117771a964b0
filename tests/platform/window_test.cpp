/*
 * Drives windows, timers, messages and system settings through Win32 calls and compares the
 * results with the logs that plat keeps. The timer tests run on a fixed clock that they move with
 * AdvanceClock, and due timers and posted messages are delivered when PumpMessages runs. Most
 * tests therefore create their windows, clear the logs to drop the creation messages, act, pump if
 * needed, and then filter the log for the messages of interest. MakeWindow supplies the windows,
 * all of one class, and some tests swap in their own window procedure afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/timeapi.h"
#include "platform/user.h"

namespace {

// A plain window class whose procedure is DefWindowProcW.
HWND MakeWindow(HWND parent = nullptr, DWORD style = WS_OVERLAPPEDWINDOW, RECT r = {100, 100, 500, 400}) {
  // Fields not set here stay zero, including the count of extra window bytes, and the slot test
  // relies on that when it expects index 0 to be invalid.
  static const WNDCLASSEXW wc = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"QvTestWindow";
    return c;
  }();
  WNDCLASSEXW info;
  // Registers the class only if it is not known at this moment, so the helper works on the first
  // call, on repeated calls and after the class has been dropped.
  if (!GetClassInfoExW(nullptr, wc.lpszClassName, &info)) RegisterClassExW(&wc);
  // The rectangle holds edges while the call wants a size: the default 100, 100, 500, 400 becomes
  // a window 400 wide and 300 high.
  return CreateWindowExW(0, u"QvTestWindow", u"test", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                         nullptr, nullptr, nullptr);
}

// Lists the timer ids a window has received, in log order and with repeats kept, so that a test
// can check both the order and the number of firings.
std::vector<WPARAM> TimerIds(HWND window) {
  std::vector<WPARAM> ids;
  for (const auto& m : plat::MessageLog(window))
    if (m.message == WM_TIMER) ids.push_back(m.wparam);
  return ids;
}

// Sets the same clock before each test, so that due times depend on the amounts passed to
// AdvanceClock and not on the real time.
class Timers : public testing::Test {
 protected:
  void SetUp() override { plat::SetFixedClock(SYSTEMTIME{2024, 5, 0, 14, 9, 0, 0, 0}); }
};

// A timer's next due time counts from the moment it fired, not from the moment it was due. Timer 8
// comes due at 3000 but is pumped at 4999, so its next time is 4999 + 1500 = 6499. At 65000 it has
// been waiting since 6499 and timer 7 since 10000, hence the order 8, 7.
TEST_F(Timers, FireOnlyWhenTheTestClockPassesTheirPeriod) {
  HWND w = MakeWindow();
  ASSERT_EQ(SetTimer(w, 7, 5000, nullptr), 7u);
  ASSERT_EQ(SetTimer(w, 8, 1500, nullptr), 8u);
  struct Step {
    // Milliseconds added since the previous step, not a time since the start.
    std::int64_t advance;
    std::vector<WPARAM> fired;  // this pump's timers, in the order they came due
  } steps[] = {
      {0, {}},
      {1499, {}},
      {1, {8}},         // 1500: timer 8
      {3499, {8}},      // 4999: timer 8 again (due since 3000), timer 7 not yet
      {1, {7}},         // 5000: timer 7; timer 8 is next due at 6499
      {60000, {8, 7}},  // a long gap gives one WM_TIMER each, the longest due first
  };
  for (const auto& s : steps) {
    // Without this a step would also see the timers fired in earlier steps.
    plat::ClearMessageLogs();
    plat::AdvanceClock(s.advance);
    plat::PumpMessages();
    EXPECT_EQ(TimerIds(w), s.fired) << "after advancing " << s.advance;
  }
}

TEST_F(Timers, KillTimerAndTheMinimumPeriod) {
  HWND w = MakeWindow();
  SetTimer(w, 1, 1, nullptr);  // below USER_TIMER_MINIMUM
  EXPECT_EQ(plat::TimerPeriod(w, 1), static_cast<UINT>(USER_TIMER_MINIMUM));
  // The period of 1 was raised to 10, so nothing may fire at 9 and the next millisecond brings the
  // first message.
  plat::AdvanceClock(9);
  plat::PumpMessages();
  EXPECT_TRUE(TimerIds(w).empty());
  plat::AdvanceClock(1);
  plat::PumpMessages();
  EXPECT_EQ(TimerIds(w), std::vector<WPARAM>{1});
  // SetTimer again with the same id replaces the timer and restarts it.
  SetTimer(w, 1, 100, nullptr);
  EXPECT_EQ(plat::TimerCount(), 1u);
  EXPECT_TRUE(KillTimer(w, 1));
  // The first call already removed the timer, so a second one has nothing to kill and fails.
  EXPECT_FALSE(KillTimer(w, 1));
  plat::ClearMessageLogs();
  plat::AdvanceClock(1000);
  // The pump returns how many messages it delivered. Zero after 1000 ms shows that the killed
  // timer, whose period was 100, left nothing behind.
  EXPECT_EQ(plat::PumpMessages(), 0);
}

// A timer procedure gets no pointer to the test's data, so the count has to be a global. The test
// sets it to zero before use.
int g_thread_timer_calls = 0;
void CALLBACK CountThreadTimer(HWND window, UINT message, UINT_PTR, DWORD) {
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
  ++g_thread_timer_calls;
}

TEST_F(Timers, AThreadTimerCallsItsProcedure) {
  g_thread_timer_calls = 0;
  // Without a window the requested id is ignored, and the id to use later is the one returned.
  UINT_PTR id = SetTimer(nullptr, 0, 250, CountThreadTimer);
  ASSERT_NE(id, 0u);
  EXPECT_NE(SetTimer(nullptr, 0, 250, CountThreadTimer), id);  // each null-window timer has its own id
  // Removes the second timer, taking its id to be the one after the first. Both would be due at
  // 250, so the count of 1 below depends on this.
  KillTimer(nullptr, id + 1);
  plat::AdvanceClock(250);
  plat::PumpMessages();
  EXPECT_EQ(g_thread_timer_calls, 1);
}

TEST_F(Timers, ADestroyedWindowsTimersDieWithIt) {
  HWND w = MakeWindow();
  HWND other = MakeWindow();
  SetTimer(w, 1, 100, nullptr);
  SetTimer(w, 2, 200, nullptr);
  SetTimer(other, 1, 100, nullptr);
  // Queued while the window still exists, to check that destroying it also discards messages not
  // yet delivered.
  PostMessageW(w, WM_APP, 0, 0);
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  // Three timers were set and two belonged to the destroyed window. The survivor has the same id
  // as one of them, so timers must be told apart by window and id together.
  EXPECT_EQ(plat::TimerCount(), 1u);
  EXPECT_EQ(plat::TimerPeriod(w, 1), 0u);
  EXPECT_FALSE(KillTimer(w, 2));
  plat::ClearMessageLogs();
  plat::AdvanceClock(1000);
  plat::PumpMessages();
  // Neither its timers nor its queued message reach anybody; the other
  // window's timer goes on.
  EXPECT_TRUE(plat::MessageLog(w).empty());
  EXPECT_EQ(TimerIds(other), std::vector<WPARAM>{1});
  EXPECT_EQ(SetTimer(w, 3, 100, nullptr), 0u);
}

TEST(Windows, ADestroyedHandleIsNotReused) {
  HWND a = MakeWindow();
  ASSERT_TRUE(DestroyWindow(a));
  HWND b = MakeWindow();
  EXPECT_NE(a, b);
  EXPECT_FALSE(IsWindow(a));
  // Zero can also be a real result of this call, so the last error is what tells that the handle
  // was refused.
  EXPECT_EQ(GetWindowLongPtrW(a, GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Owned windows go first and completely. Then WM_DESTROY travels from the top window down to the
// grandchild, and WM_NCDESTROY comes back up, so a parent gets its last message after its children
// have had theirs.
TEST(Windows, DestructionOrder) {
  HWND top = MakeWindow();
  HWND child = MakeWindow(top, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10});
  HWND grandchild = MakeWindow(child, WS_CHILD, RECT{0, 0, 5, 5});
  // Without WS_CHILD the parent argument makes top the owner of this window and not its parent.
  HWND owned = MakeWindow(top, WS_POPUP, RECT{0, 0, 5, 5});
  plat::ClearMessageLogs();
  DestroyWindow(top);
  std::vector<std::pair<HWND, UINT>> seen;
  // The log across all windows is needed here, since the logs of single windows would not show how
  // their messages interleave.
  for (const auto& m : plat::AllMessages())
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) seen.emplace_back(m.window, m.message);
  std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY},       {owned, WM_NCDESTROY},      {top, WM_DESTROY},     {child, WM_DESTROY},
      {grandchild, WM_DESTROY},  {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY},
  };
  EXPECT_EQ(seen, expected);
  for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

// A subclass chain: each procedure tags WM_GETTEXTLENGTH's answer and passes
// the message on with CallWindowProcW.
WNDPROC g_first_previous = nullptr;
// Each subclass needs its own saved procedure. If the two shared one, the second installation
// would overwrite the link that the first still calls.
WNDPROC g_second_previous = nullptr;
LRESULT CALLBACK FirstSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The earlier procedure runs first and the tag is added to its result, so each layer in the
  // chain adds its own amount.
  LRESULT r = CallWindowProcW(g_first_previous, w, m, wp, lp);
  return m == WM_GETTEXTLENGTH ? r + 100 : r;
}
LRESULT CALLBACK SecondSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT r = CallWindowProcW(g_second_previous, w, m, wp, lp);
  return m == WM_GETTEXTLENGTH ? r + 1000 : r;
}

TEST(Windows, SubclassChainAndSlots) {
  HWND w = MakeWindow();
  SetWindowTextW(w, u"abc");
  g_first_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FirstSubclass)));
  // Installing a procedure returns the one it replaces. SecondSubclass is now outermost and calls
  // FirstSubclass, which calls DefWindowProcW.
  g_second_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SecondSubclass)));
  EXPECT_EQ(g_first_previous, DefWindowProcW);
  EXPECT_EQ(g_second_previous, FirstSubclass);
  // Three characters of "abc", plus 100 from the first subclass and 1000 from the second.
  EXPECT_EQ(GetWindowTextLengthW(w), 1103);
  // Putting back what the second one replaced takes only that layer off, leaving 3 + 100.
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_second_previous));
  EXPECT_EQ(GetWindowTextLengthW(w), 103);

  // The call returns the previous value, which is zero for a slot not yet used.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0x1234);
  EXPECT_TRUE(SetPropW(w, u"QvpfSubClassInfo", reinterpret_cast<HANDLE>(0x42)));
  EXPECT_EQ(GetPropW(w, u"qvpfsubclassinfo"), reinterpret_cast<HANDLE>(0x42));  // atoms ignore case
  EXPECT_EQ(RemovePropW(w, u"QvpfSubClassInfo"), reinterpret_cast<HANDLE>(0x42));
  EXPECT_EQ(GetPropW(w, u"QvpfSubClassInfo"), nullptr);
  // No extra bytes in this class.
  EXPECT_EQ(GetWindowLongPtrW(w, 0), 0);
  // Reading index 0 also gives 0 when extra bytes exist but are unset, so the error code is what
  // shows that there are none.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

// WM_WINDOWPOSCHANGING may change the position the window gets.
LRESULT CALLBACK AtLeast200Wide(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_WINDOWPOSCHANGING) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
    // Steps in only when the window is being shown and is narrower than 200. The structure belongs
    // to the sender, which reads the changed fields back after this message.
    if ((pos->flags & SWP_SHOWWINDOW) && pos->cx < 200) {
      pos->cx = 200;
      // While SWP_NOSIZE is set the width is ignored, so the new width needs the flag cleared.
      pos->flags &= ~static_cast<UINT>(SWP_NOSIZE);
      pos->flags |= SWP_FRAMECHANGED;
    }
  }
  return DefWindowProcW(w, m, wp, lp);
}

TEST(Windows, PositionsSizesAndMapping) {
  // The window is 300 by 300 at (100, 50).
  HWND top = MakeWindow(nullptr, WS_POPUP | WS_BORDER | WS_VISIBLE, RECT{100, 50, 400, 350});
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 298);  // a one-pixel border each side
  EXPECT_EQ(client.bottom, 298);
  HWND child = MakeWindow(top, WS_CHILD, RECT{10, 20, 60, 50});
  SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AtLeast200Wide));
  plat::ClearMessageLogs();
  // The zeros are ignored because of the no-move and no-size flags: the call only asks to show the
  // child. Its width of 50 grows to 200 through the window procedure set above.
  SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 111);  // the parent's client area starts at (101, 51)
  EXPECT_EQ(r.top, 71);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_TRUE(IsWindowVisible(child));
  // WINDOWPOSCHANGING, then CHANGED, whose default sends WM_SIZE (not WM_MOVE: it did not move).
  std::vector<UINT> order;
  for (const auto& m : plat::MessageLog(child))
    if (m.message == WM_WINDOWPOSCHANGING || m.message == WM_WINDOWPOSCHANGED || m.message == WM_SIZE ||
        m.message == WM_MOVE)
      order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));

  POINT p[2] = {{0, 0}, {5, 6}};
  // Both points move by the child's screen origin: (0, 0) becomes (111, 71) and (5, 6) becomes
  // (116, 77).
  MapWindowPoints(child, nullptr, p, 2);
  EXPECT_EQ(p[0].x, 111);
  EXPECT_EQ(p[1].y, 77);
  POINT q{111, 71};
  // The reverse direction: taking away the parent's client origin (101, 51) gives the child's
  // position within the parent.
  ScreenToClient(top, &q);
  EXPECT_EQ(q.x, 10);
  EXPECT_EQ(q.y, 20);
  // Points are in the parent's client coordinates. The widened child covers x from 10 up to 210,
  // so 15 hits it and 250 hits only the parent.
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 25}, CWP_SKIPINVISIBLE), child);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{250, 25}, CWP_SKIPINVISIBLE), top);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 25}, CWP_SKIPINVISIBLE), top);
  // The plain call does not skip hidden windows, so it still finds the child that the call above
  // passed over.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 25}), child);
}

// The LPARAM carries the address of the caller's vector, which must outlive the enumeration.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK Collect(HWND w, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
  return TRUE;
}

TEST(Windows, EnumChildWindowsGoesDepthFirstInCreationOrder) {
  HWND top = MakeWindow();
  HWND a = MakeWindow(top, WS_CHILD, RECT{0, 0, 1, 1});
  HWND a1 = MakeWindow(a, WS_CHILD, RECT{0, 0, 1, 1});
  HWND b = MakeWindow(top, WS_CHILD, RECT{0, 0, 1, 1});
  // Created after b on purpose: it must still be listed before b, because all of a's children come
  // before a's next sibling.
  HWND a2 = MakeWindow(a, WS_CHILD, RECT{0, 0, 1, 1});
  std::vector<HWND> seen;
  EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{a, a1, a2, b}));
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetAncestor(a2, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, a2));
}

TEST(Messages, PostedMessagesWaitForThePumpAndSentOnesDoNot) {
  HWND w = MakeWindow();
  plat::ClearMessageLogs();
  PostMessageW(w, WM_APP + 1, 1, 2);
  SendMessageW(w, WM_APP + 2, 3, 4);
  // This is a copy, so the log has to be fetched again after the pump.
  auto log = plat::MessageLog(w);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].message, static_cast<UINT>(WM_APP + 2));
  EXPECT_FALSE(log[0].posted);
  EXPECT_EQ(plat::QueuedMessages().size(), 1u);
  EXPECT_EQ(plat::PumpMessages(), 1);
  log = plat::MessageLog(w);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].message, static_cast<UINT>(WM_APP + 1));
  EXPECT_TRUE(log[1].posted);
  EXPECT_EQ(log[1].wparam, 1u);
  // The window is listed once, although it received two messages.
  EXPECT_EQ(plat::TouchedWindows(), std::vector<HWND>{w});
}

TEST(Messages, FocusChangesKillThenSet) {
  HWND top = MakeWindow();
  HWND a = MakeWindow(top, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10});
  HWND b = MakeWindow(top, WS_CHILD | WS_VISIBLE, RECT{20, 0, 30, 10});
  SetFocus(a);
  // Drops the messages from giving a the focus, so that only the change from a to b is compared.
  plat::ClearMessageLogs();
  EXPECT_EQ(SetFocus(b), a);
  auto all = plat::AllMessages();
  std::vector<std::pair<HWND, UINT>> seen;
  for (const auto& m : all)
    if (m.message == WM_KILLFOCUS || m.message == WM_SETFOCUS) seen.emplace_back(m.window, m.message);
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  EXPECT_EQ(GetFocus(), b);
  // Disabling the focus window takes the focus away.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(b));
}

// Sizes scale by dpi / 96 and round to the nearest whole number, halves upward. A caption of 23
// gives 28.75, so 29, at 120, and 34.5, so 35, at 144. The border is the exception and stays 1 at
// 144, where 1.5 would round to 2.
TEST(System, MetricsScaleWithTheScreenDpi) {
  struct Case {
    int dpi;
    int small_icon, icon, scroll, border, edge, caption;
  } cases[] = {
      {96, 16, 32, 17, 1, 2, 23},
      {120, 20, 40, 21, 1, 3, 29},
      {144, 24, 48, 26, 1, 3, 35},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(plat::SetScreenDpi(c.dpi));
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), c.small_icon) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), c.small_icon) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), c.icon) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), c.scroll) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), c.border) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), c.edge) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), c.caption) << c.dpi;
    // The screen size is in pixels and must not change with the DPI.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << c.dpi;
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    // The font is 9 points high at each DPI: 12, 15 and 18 pixels. The negative sign means that
    // the height is that of the characters and not of the line.
    EXPECT_EQ(m.lfMessageFont.lfHeight, -(9 * c.dpi / 72)) << c.dpi;
    EXPECT_EQ(std::u16string(m.lfMessageFont.lfFaceName), u"Segoe UI");
  }
  NONCLIENTMETRICSW bad{};
  // A structure size that matches no known layout has to make the call fail.
  bad.cbSize = 12;
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 12, &bad, 0));
}

TEST(System, ColoursAndTheirBrushes) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  // Asking twice must give the same brush handle, not a new brush each time.
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(face, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(240, 240, 240));
  INT index = COLOR_BTNFACE;
  COLORREF pink = RGB(255, 192, 203);
  SetSysColors(1, &index, &pink);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), pink);
  // The brush is fetched again after the change, and it has to carry the new colour.
  GetObjectW(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, pink);
}

}  // namespace
