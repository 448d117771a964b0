// The fixture of the dialog-specific control tests: the control fakes'
// dialog, controls opened as a display opens them (bound, then
// WM_INITDIALOG), child windows of given classes and ids, and the page
// refresh message.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace qvtest {

class DialogControlsTest : public ControlsTest {
 protected:
  // The control bound and initialised; its binding is expected to succeed.
  template <class Control, class... Args>
  std::unique_ptr<Control> Open(const std::string& item, Args... args) {
    auto control = std::make_unique<Control>(&owner, &data, dialog, item, args...);
    EXPECT_TRUE(control->Initialize(nullptr)) << item;
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control->OnInitDialog(init);
    return control;
  }
  // A visible child of the dialog.
  HWND Child(const char16_t* cls, int id, DWORD style = 0, RECT rect = {10, 10, 70, 30}) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                           nullptr);
  }
  // The window's own visibility (the tests' dialog itself is not shown).
  bool Shown(int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

  Qvpf::CMsgInfo refresh{WM_APP + 1, 0, 0, nullptr};
};

}  // namespace qvtest
