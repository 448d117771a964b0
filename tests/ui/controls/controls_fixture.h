// The fixture of the control tests: the fakes and a plain dialog of template
// 100 to bind controls to.
#pragma once

#include <gtest/gtest.h>

#include "tests/ui/controls/controls_fakes.h"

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
  Data data;
  FakeOwner owner;
  HWND dialog = nullptr;
};

class ControlsTest : public ControlsTestOf<FakeDataMgr> {};

}  // namespace qvtest
