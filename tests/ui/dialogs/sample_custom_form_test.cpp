// The custom form dialog on the sample printer: a one-off size that the
// custom size cannot take is refused at OK with the range message and the
// dialog stays open; an entry the user did not change keeps its stored
// length when the sizes are shown in inches.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dialog.h"
#include "platform/layer.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"

namespace {

// The width and length entries and the name entry of the dialog's template.
constexpr int kWidthEntry = 20464;
constexpr int kLengthEntry = 20466;
constexpr int kNameEntry = 20491;

class SampleCustomFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::InstallFeatureDialogs();
    plat::ClearMessageBoxes();
  }
  void TearDown() override { plat::ClearMessageBoxes(); }
  // Opens the dialog on the sample's document settings and runs the script.
  INT_PTR Run(qvtest::SampleUi& ui, std::function<void(HWND)> script) {
    qvtest::FakeOwner owner;
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &ui.data, true, "DLG_D052_CustomForm");
    EXPECT_TRUE(dialog);
    if (!dialog) return 0;
    plat::QueueDialogScript(std::move(script));
    return dialog->Open();
  }
  // Types into an entry and leaves it for the name entry.
  static void Enter(HWND window, int id, const std::u16string& text) {
    qvtest::TypeInto(GetDlgItem(window, id), text);
    SetFocus(GetDlgItem(window, kNameEntry));
    plat::PumpMessages();
  }
  static void Press(HWND window, int id) {
    plat::Click(GetDlgItem(window, id));
    plat::PumpMessages();
  }
};

TEST_F(SampleCustomFormTest, ALengthAboveTheCustomSizesRangeIsRefusedAtOk) {
  qvtest::SetLocale(0, 49);  // millimetres
  qvtest::SampleUi ui;
  const std::string paper = ui.Option("PaperSize");
  const std::string width = ui.Option("CustomPageWidth");
  const std::string length = ui.Option("CustomPageLength");
  bool stayed_open = false;
  const INT_PTR result = Run(ui, [&](HWND window) {
    // 200 x 460 mm: the form entries take it, the one-off size only up to
    // 431.8 mm in length.
    Enter(window, kWidthEntry, u"200.0");
    Enter(window, kLengthEntry, u"460.0");
    EXPECT_EQ(ui.Option("CustomFormLength"), "4600");
    plat::QueueMessageBoxAnswers({IDOK});  // use the size once
    Press(window, IDOK);
    stayed_open = IsWindow(window) && IsWindowVisible(window);
    if (stayed_open) Press(window, IDCANCEL);
  });
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(ui.Option("CustomPageWidth"), width) << "nothing of the refused size is kept";
  EXPECT_EQ(ui.Option("CustomPageLength"), length);
  EXPECT_EQ(ui.Option("PaperSize"), paper);
  const auto boxes = plat::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u) << "the question, then the range";
  EXPECT_NE(boxes[1].text.find(u"431.8"), std::u16string::npos) << plat::ToUtf8(boxes[1].text);
  EXPECT_NE(boxes[1].text.find(u"148.0"), std::u16string::npos) << plat::ToUtf8(boxes[1].text);
}

TEST_F(SampleCustomFormTest, InInchesTheUntouchedLengthKeepsItsStoredValue) {
  qvtest::SetLocale(0, 49);  // opened in millimetres, then switched
  qvtest::SampleUi ui;
  const INT_PTR result = Run(ui, [&](HWND window) {
    ASSERT_EQ(ui.data.SetCurrentOption("Units", "Inches"), S_OK);
    SendMessageW(window, WM_APP + 1, 0, 0);
    plat::PumpMessages();
    // 297.0 mm shows as 11.69 in, which would be read back as 296.9 mm.
    EXPECT_EQ(plat::WindowText(GetDlgItem(window, kLengthEntry)), u"11.69");
    Enter(window, kWidthEntry, u"8.00");
    // The user tabs through the length without typing.
    SetFocus(GetDlgItem(window, kLengthEntry));
    SetFocus(GetDlgItem(window, kNameEntry));
    plat::PumpMessages();
    plat::QueueMessageBoxAnswers({IDOK});
    Press(window, IDOK);
    if (IsWindow(window) && IsWindowVisible(window)) Press(window, IDCANCEL);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ui.Option("CustomPageWidth"), "2032");
  EXPECT_EQ(ui.Option("CustomPageLength"), "2970");
}

}  // namespace
