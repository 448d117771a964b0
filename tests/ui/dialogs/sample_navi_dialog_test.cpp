// The paper navigation wizard on the sample printer: its OK can be used only
// on the third step, so that closing always sets "NaviStatus" and
// "IsOpenNaviDialog" back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"

namespace {

// Opens DLG_D081_Navi through CDspCreator on a sample UI and walks it from page1 to page3 with the
// Next button, noting at each step the NaviStatus option and whether OK is enabled. The script is
// queued before Open and runs while the dialog shows, so the notes are collected in a vector and
// compared once Open has returned. The last checks read the options after closing, when NaviStatus
// must be page1 again.
class SampleNaviDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::InstallFeatureDialogs();
    plat::ClearMessageBoxes();
  }
  void TearDown() override { plat::ClearMessageBoxes(); }
  // The id comes back through the last argument. It starts at 0, which lets the caller tell a
  // failed lookup from a usable control id.
  static int Id(qvtest::SampleUi& ui, const char* item) {
    DWORD id = 0;
    std::u16string libraries;
    ui.data.GetLayoutResource(item, "Resource", libraries, id);
    return static_cast<int>(id);
  }
  static void Press(HWND window, int id) {
    plat::Click(GetDlgItem(window, id));
    plat::PumpMessages();
  }
};

TEST_F(SampleNaviDialogTest, OkIsUsableOnlyOnTheThirdStep) {
  qvtest::SampleUi ui;
  qvtest::FakeOwner owner;
  auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &ui.data, true, "DLG_D081_Navi");
  ASSERT_TRUE(dialog);
  const int next = Id(ui, "BTN_D081_NAVINEXT");
  ASSERT_NE(next, 0);
  std::vector<std::string> steps;
  plat::QueueDialogScript([&](HWND window) {
    HWND ok = GetDlgItem(window, IDOK);
    ASSERT_TRUE(ok);
    for (int step = 1; step <= 3; ++step) {
      steps.push_back(ui.Option("NaviStatus") + (IsWindowEnabled(ok) ? " OK" : " no OK"));
      if (step < 3) {
        // A click on the dimmed OK closes nothing.
        Press(window, IDOK);
        EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window)) << "step " << step;
        Press(window, next);
      }
    }
    Press(window, IDOK);
    // If OK did not close the dialog, Cancel ends it, so Open returns and the IDOK check fails
    // instead of the test waiting.
    if (IsWindow(window) && IsWindowVisible(window)) Press(window, IDCANCEL);
  });
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_EQ(steps, (std::vector<std::string>{"page1 no OK", "page2 no OK", "page3 OK"}));
  EXPECT_EQ(ui.Option("NaviStatus"), "page1");
  EXPECT_EQ(ui.Option("IsOpenNaviDialog"), "False");
}

}  // namespace
