// The fixture of the control tests: the fakes and a plain dialog of template
// 100 to bind controls to.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/ui/controls/controls_fakes.h"
#include "ui/shell/display/msg_info.h"

namespace qvtest {

template <class Data>
class ControlsTestOf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseControlTemplates());
    dialog = OpenPlainDialog();
    ASSERT_TRUE(dialog);
  }
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  // The control of the item, bound (expected to succeed) and started as the
  // dialog starts it.
  template <class Control, class... Args>
  std::unique_ptr<Control> OpenControl(const std::string& item, Args... args) {
    auto control = std::make_unique<Control>(&owner, &data, dialog, item, args...);
    EXPECT_TRUE(control->Initialize(nullptr)) << item;
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control->OnInitDialog(init);
    return control;
  }

  Data data;
  FakeOwner owner;
  HWND dialog = nullptr;
};

class ControlsTest : public ControlsTestOf<FakeDataMgr> {};

}  // namespace qvtest
