// The fax tab's tool button against the stand-in fax library: the plain or
// the extended phone book by the "DMP_XII" flag, nothing without the
// library or its help.
#include "ui/dialogcontrols/fax_tool_button.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/ui/controls/controls_fakes.h"
#include "ui/shell/display/msg_info.h"
#include "ui/shell/pc_fax_fixture.h"
#include "ui/shell/sheet/pc_fax_handler_proxy.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace {

class FaxToolTest : public qvtest::PcFaxTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
  }
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
    qvtest::PcFaxTest::TearDown();
  }
  void Press(Qvpf::CButton_FaxExeTool& button) {
    Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 50)),
                         dialog);
    button.OnCommand(click);
  }
  HWND dialog = nullptr;
};

TEST_F(FaxToolTest, ThePhoneBookEntryFollowsTheDmpFlag) {
  InstallFax();
  Qvpf::CPrintingUIInfo info(printer());
  Qvpf::CButton_FaxExeTool button(&info, context->data(), dialog, "BTN_T012_FaxExeTool", "TAB_T012_Fax");
  ASSERT_NE(button.GetFaxProxy(), nullptr);
  const struct {
    const char* dmp;
    int help_result;
    int plain, extended;  // calls after the press
  } cases[] = {{"None", 1, 1, 0}, {"DMP_XII", 1, 1, 1}, {"None", 0, 1, 1}, {"DMP_XII", 0, 1, 1}};
  for (const auto& c : cases) {
    Set("pfsst_DMP", c.dmp);
    fax->help_result = c.help_result;
    Press(button);
    EXPECT_EQ(fax->phonebook_calls, c.plain) << c.dmp << " help " << c.help_result;
    EXPECT_EQ(fax->phonebook_ex_calls, c.extended) << c.dmp << " help " << c.help_result;
  }
  EXPECT_EQ(std::u16string(fax->data_key), qvtest::kFaxDataKey);
  EXPECT_EQ(fax->flags & Qvpf::kFaxFlagDmp, Qvpf::kFaxFlagDmp);

  // A phone-book path that cannot be recorded is an empty one: neither entry.
  fax->help_result = 1;
  plat::registry::DenyWrite(u"HKCU\\" + std::u16string(qvtest::kFaxDataKey));
  for (const char* dmp : {"None", "DMP_XII"}) {
    Set("pfsst_DMP", dmp);
    Press(button);
  }
  plat::registry::ClearDenials();
  EXPECT_EQ(fax->phonebook_calls, 1);
  EXPECT_EQ(fax->phonebook_ex_calls, 1);
}

TEST_F(FaxToolTest, WithoutTheLibraryThePressOnlyActsAsAButton) {
  InstallFax(qvtest::PcFaxDescription(), nullptr);
  Qvpf::CPrintingUIInfo info(printer());
  Qvpf::CButton_FaxExeTool button(&info, context->data(), dialog, "BTN_T012_FaxExeTool", "TAB_T012_Fax");
  ASSERT_NE(button.GetFaxProxy(), nullptr);
  EXPECT_EQ(button.GetFaxProxy()->binding().loaded, 0);
  Press(button);
  // Without a data manager there is no binding at all.
  Qvpf::CButton_FaxExeTool alone(&info, nullptr, dialog, "BTN_T012_FaxExeTool", "TAB_T012_Fax");
  EXPECT_EQ(alone.GetFaxProxy(), nullptr);
  Press(alone);
}

}  // namespace
