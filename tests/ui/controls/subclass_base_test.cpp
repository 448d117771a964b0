/*
 * Hooks a real edit window and checks which procedure and which object handle its messages.
 * Attaching swaps in one shared window procedure, and a window property tells that procedure which
 * object to call. The fixture saves the window's own procedure before any attach, so the tests can
 * check that it still runs and that WM_DESTROY puts it back.
 */
#include "ui/controls/subclass_base.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/controls/controls_fakes.h"

namespace {

class Recorder : public Qvpf::CSubClassBase {
 public:
  // Logs before forwarding. The forward must stay: the text change and the unhooking at WM_DESTROY
  // happen below this override.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
    seen.push_back(message);
    return Qvpf::CSubClassBase::WindowProc(window, message, wparam, lparam);
  }
  std::vector<UINT> seen;
};

WNDPROC ProcOf(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)); }

class SubClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = CreateWindowExW(0, u"Edit", u"text", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    // Has to be read before any Attach, because GWLP_WNDPROC holds the shared procedure
    // afterwards.
    own = ProcOf(window);
  }
  void TearDown() override {
    if (IsWindow(window)) DestroyWindow(window);
  }
  HWND window = nullptr;
  WNDPROC own = nullptr;
};

TEST_F(SubClassTest, HooksTheWindowAndGivesItsProcedureBackAtDestroy) {
  Recorder hook;
  EXPECT_FALSE(hook.Attach(nullptr));
  ASSERT_TRUE(hook.Attach(window));
  EXPECT_EQ(ProcOf(window), &Qvpf::CSubClassBase::SharedWindowProc);
  EXPECT_EQ(GetPropW(window, Qvpf::kSubClassProperty), &hook);
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new"));
  EXPECT_EQ(plat::WindowText(window), u"new") << "the window's own procedure still runs";
  // The shared procedure is already installed here. Saving it as the previous one would make the
  // hook forward messages to itself.
  ASSERT_TRUE(hook.Attach(window));
  EXPECT_EQ(hook.GetPreviousWindowProc(), own) << "a second attach keeps the first procedure";
  SendMessageW(window, WM_DESTROY, 0, 0);
  EXPECT_EQ(ProcOf(window), own);
  EXPECT_EQ(GetPropW(window, Qvpf::kSubClassProperty), nullptr);
  EXPECT_EQ(hook.seen.front(), static_cast<UINT>(WM_SETTEXT));
  EXPECT_EQ(hook.seen.back(), static_cast<UINT>(WM_DESTROY));
}

TEST_F(SubClassTest, ASecondObjectKeepsTheFirstObjectsPreviousProcedure) {
  Recorder first;
  Recorder second;
  ASSERT_TRUE(first.Attach(window));
  ASSERT_TRUE(second.Attach(window));
  EXPECT_EQ(GetPropW(window, Qvpf::kSubClassProperty), &second);
  EXPECT_EQ(second.GetPreviousWindowProc(), own);
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"two"));
  EXPECT_EQ(plat::WindowText(window), u"two");
  // The property now names the second object, so the first no longer receives messages.
  EXPECT_TRUE(first.seen.empty());
  SendMessageW(window, WM_DESTROY, 0, 0);
  EXPECT_EQ(ProcOf(window), own);
}

TEST_F(SubClassTest, WithoutTheObjectMessagesGoToTheDefaultProcedure) {
  // Nothing is attached, so the property is unset and the shared procedure has no object to call.
  EXPECT_EQ(Qvpf::CSubClassBase::SharedWindowProc(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"def")), TRUE);
  EXPECT_EQ(plat::WindowText(window), u"def");
}

}  // namespace
