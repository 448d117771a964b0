// The sample printer's document sheet run headless on its layout and
// watermark tab: the summary box and its watermark menu, and the Edit
// Watermark dialog opened from the menu, where the mark is dragged in the
// preview with the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/prsht.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/pages/sheet_tabs.h"
#include "ui/shell/display/msg_info.h"
#include "ui/watermark/watermark_displays.h"
#include "ui/watermark/watermark_list.h"

namespace {

// Template ids of the sample's layout and watermark tab and of the Edit
// Watermark dialog.
constexpr int kSummaryBox = 100604;
constexpr int kSummaryButton = 100603;
constexpr int kPreview = 202602;
constexpr int kNameBox = 41002;
constexpr int kHorizontalOffset = 41038;
constexpr int kLayoutTabPage = 4;

std::u16string Text(HWND window) {
  char16_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

// The id of the menu line with this text; 0 dismisses the menu.
UINT LineOf(const plat::PopupMenuRecord& menu, const std::u16string& text) {
  for (const plat::MenuLine& line : menu.lines)
    if (line.text.starts_with(text)) return line.id;
  return 0;
}

std::vector<std::u16string> LineTexts(const plat::PopupMenuRecord& menu) {
  std::vector<std::u16string> texts;
  for (const plat::MenuLine& line : menu.lines) texts.push_back(line.text);
  return texts;
}

// A number an offset box shows; -1000 for none.
double Shown(HWND box) {
  const std::u16string text = Text(box);
  const std::string narrow(text.begin(), text.end());
  return narrow.empty() ? -1000 : std::stod(narrow);
}

int Refreshes(const std::vector<plat::LoggedMessage>& log, std::size_t from) {
  int count = 0;
  for (std::size_t i = from; i < log.size(); ++i) count += log[i].message == Qvpf::kMsgRefresh;
  return count;
}

class LayoutWatermarkSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::InstallFeatureDialogs();
    Qvpf::InstallSheetTabs();
    Qvpf::InstallWatermarkDisplays();
    printer_ = qvtest::InstallSamplePrinter();
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    plat::SetPopupMenuHandler(nullptr);
    if (printer_) ClosePrinter(printer_);
  }
  // Runs the document sheet with `script` on the layout and watermark tab,
  // then OK.
  void RunOnLayoutTab(const std::function<void(HWND page)>& script) {
    qvtest::SampleSheetSession session(printer_, false);
    ASSERT_EQ(session.result, S_OK);
    plat::QueueDialogScript([&](HWND sheet) {
      SendMessageW(sheet, PSM_SETCURSEL, kLayoutTabPage, 0);
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      ASSERT_NE(page, nullptr);
      plat::PumpMessages();
      script(page);
      SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    EXPECT_GT(session.host.Run(nullptr, u"QV Sample C3050"), 0);
  }
  // Clicks the button beside the summary; the menu answers `choose`.
  void ChooseFromMenu(HWND page, const std::u16string& choose) {
    menus_before_ = plat::PopupMenus().size();
    plat::SetPopupMenuHandler([choose](const plat::PopupMenuRecord& menu) { return LineOf(menu, choose); });
    plat::Click(GetDlgItem(page, kSummaryButton));
    plat::PumpMessages();
    plat::SetPopupMenuHandler(nullptr);
  }
  plat::PopupMenuRecord LastMenu() {
    const auto menus = plat::PopupMenus();
    return menus.size() > menus_before_ ? menus.back() : plat::PopupMenuRecord{};
  }

  HANDLE printer_ = nullptr;
  std::size_t menus_before_ = 0;
};

TEST_F(LayoutWatermarkSheet, TheSummaryMenuChoosesAWatermark) {
  RunOnLayoutTab([&](HWND page) {
    HWND summary = GetDlgItem(page, kSummaryBox);
    ASSERT_NE(summary, nullptr);
    // No watermark: the "Watermark" feature's default option's name.
    EXPECT_EQ(Text(summary), u"None");

    ChooseFromMenu(page, u"Draft");
    const plat::PopupMenuRecord menu = LastMenu();
    const std::vector<std::u16string> lines = LineTexts(menu);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::u16string>{u"None", u"Confidential", u"Draft", u"Copy"}));
    EXPECT_TRUE(lines[5].starts_with(u"New"));
    EXPECT_TRUE(lines[6].starts_with(u"Edit"));
    EXPECT_TRUE(lines[7].starts_with(u"Delete"));
    // The current entry is checked; Delete is greyed on a predefined one.
    EXPECT_TRUE(menu.lines[0].state & MFS_CHECKED);
    plat::PumpMessages();
    EXPECT_EQ(Text(summary), u"Draft");

    ChooseFromMenu(page, u"Delete");
    const plat::PopupMenuRecord again = LastMenu();
    ASSERT_GE(again.lines.size(), 8u);
    EXPECT_TRUE(again.lines[2].state & MFS_CHECKED);
    EXPECT_TRUE(again.lines[7].state & MFS_GRAYED);
    EXPECT_EQ(again.chosen, 0u);
    EXPECT_EQ(Text(summary), u"Draft");
  });
}

TEST_F(LayoutWatermarkSheet, EditOpensTheDialogWhereTheMarkIsDragged) {
  // The horizontal offset the dialog shows, in the sample's inches.
  double offset_after_press = -1;
  double offset_after_drag = -1;
  int refreshes_during_drag = -1;
  int refreshes_after_release = -1;
  bool dialog_ran = false;
  RunOnLayoutTab([&](HWND page) {
    ChooseFromMenu(page, u"Confidential");
    ASSERT_EQ(Text(GetDlgItem(page, kSummaryBox)), u"Confidential");

    // Edit opens the Edit Watermark dialog on the current watermark.
    plat::QueueDialogScript([&](HWND dialog) {
      dialog_ran = true;
      HWND preview = GetDlgItem(dialog, kPreview);
      ASSERT_NE(preview, nullptr);
      UpdateWindow(preview);
      RECT client{};
      GetClientRect(preview, &client);
      const POINT centre{client.right / 2, client.bottom / 2};
      plat::ClearMessageLogs();
      plat::MouseDown(preview, centre);
      offset_after_press = Shown(GetDlgItem(dialog, kHorizontalOffset));
      for (int step = 1; step <= 2; ++step) plat::MoveMouse(preview, POINT{centre.x + 6 * step, centre.y});
      refreshes_during_drag = Refreshes(plat::MessageLog(dialog), 0);
      const std::size_t logged = plat::MessageLog(dialog).size();
      plat::MouseUp(preview, POINT{centre.x + 12, centre.y});
      plat::PumpMessages();
      refreshes_after_release = Refreshes(plat::MessageLog(dialog), logged);
      offset_after_drag = Shown(GetDlgItem(dialog, kHorizontalOffset));
      // Kept as a user watermark of its own name.
      HWND name = GetDlgItem(dialog, kNameBox);
      SetFocus(name);
      SendMessageW(name, EM_SETSEL, 0, -1);
      plat::TypeText(u"Mk");
      plat::PumpMessages();
      plat::Click(GetDlgItem(dialog, IDOK));
    });
    ChooseFromMenu(page, u"Edit");
    plat::PumpMessages();
    EXPECT_EQ(Text(GetDlgItem(page, kSummaryBox)), u"Mk");
  });
  ASSERT_TRUE(dialog_ran);
  EXPECT_EQ(refreshes_during_drag, 0);
  EXPECT_EQ(refreshes_after_release, 1);
  // The press puts the mark's centre under the cursor, near the sheet's
  // centre; the moves take it 12 preview pixels right.
  EXPECT_NEAR(offset_after_press, 0.0, 0.2);
  EXPECT_GT(offset_after_drag, offset_after_press + 0.2);

  // The dragged mark is the stored user watermark's.
  qvtest::SampleUi sample(printer_);
  Qvpf::CWaterMarkList* list = Qvpf::CWaterMarkList::GetInstance(&sample.data);
  ASSERT_EQ(list->Select(&sample.data, u"Mk"), S_OK);
  // Stored in tenths of a millimetre, shown in inches with one decimal.
  const double stored = std::stod(sample.Option("wmHorizontal"));
  EXPECT_NEAR(stored / 254.0, offset_after_drag, 0.06);
  EXPECT_EQ(sample.Option("wmVertical"), "0");
  EXPECT_EQ(sample.Option("wmText"), "CONFIDENTIAL");
}

}  // namespace
