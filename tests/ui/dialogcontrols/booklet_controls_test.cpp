// The booklet dialogs' boxes: a sheets-per-subset count over the device's
// limit switches finishing and folding off without a message; the centre
// margin is stored in whole millimetres and shown in tenths of an inch (cut,
// not rounded, at the range's limits), points as every length box does.
#include "ui/dialogcontrols/booklet_controls.h"

#include <gtest/gtest.h>

#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"

namespace {

class BookletControlsTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    data.settings = {{"PageLayout", "Booklet"},
                     {"Divide", "CustomSubsets"},
                     {"BookletFinishing", "FoldAndStaple"},
                     {"FoldingType", "BiFoldAndStapleMultiple"},
                     {"MaxBookletNumber", "MaxBookletNumber_15"},
                     {"SheetsPerSubsets", "10"},
                     {"CenterMarginWidth", "0"},
                     {"Units", "Millimeter"}};
    for (const char* name : {"SheetsPerSubsets", "CenterMarginWidth"}) {
      data.features[name].display = u"&Value";
      data.features[name].attributes["*MinValue:"] = {"0"};
    }
    data.features["SheetsPerSubsets"].attributes["*MaxValue:"] = {"99"};
    data.features["CenterMarginWidth"].attributes["*MaxValue:"] = {"300"};
    data.layout["EDT_D016_SheetsPerSubsets"] = qvtest::FakeItem(12, "SheetsPerSubsets", 60);
    data.layout["SPN_D016_CenterMarginWidth"] = qvtest::FakeItem(19, "CenterMarginWidth", 60);
  }
  void TearDown() override {
    plat::ClearMessageBoxes();
    qvtest::ControlsTest::TearDown();
  }
  template <class Box>
  void Open(Box& box) {
    ASSERT_TRUE(box.Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box.OnInitDialog(init);
  }
  HWND Field() { return GetDlgItem(dialog, 60); }
};

TEST_F(BookletControlsTest, ACountOverTheLimitSwitchesFinishingAndFoldingOff) {
  const struct {
    const char16_t* typed;
    const char* divide;
    const char* finishing;  // afterwards
  } cases[] = {
      {u"15", "CustomSubsets", "FoldAndStaple"},
      {u"16", "CustomSubsets", "Off"},
      {u"16", "AutoSubsets", "FoldAndStaple"},
  };
  for (const auto& c : cases) {
    data.settings["Divide"] = c.divide;
    data.settings["BookletFinishing"] = "FoldAndStaple";
    data.settings["FoldingType"] = "BiFoldAndStapleMultiple";
    data.changes.clear();
    Qvpf::CEditBox_SheetsPerSubsets box(&owner, &data, dialog, "EDT_D016_SheetsPerSubsets");
    Open(box);
    qvtest::TypeInto(Field(), c.typed);
    Qvpf::CMsgInfo leave(WM_COMMAND, MAKEWPARAM(60, 0x0200), reinterpret_cast<LPARAM>(Field()), dialog);
    EXPECT_EQ(box.CommitText(leave), 1);
    EXPECT_EQ(data.settings["SheetsPerSubsets"], std::string(c.typed, c.typed + 2));
    EXPECT_EQ(data.settings["BookletFinishing"], c.finishing) << c.divide;
    EXPECT_EQ(data.settings["FoldingType"], std::string(c.finishing) == "Off" ? "Off" : "BiFoldAndStapleMultiple");
    // Set directly, not through the engine.
    EXPECT_TRUE(data.changes.empty());
  }
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(BookletControlsTest, TheCentreMarginStoresWholeMillimetresAndShowsTenthsOfAnInch) {
  Qvpf::CSpinEditBox_CenterMarginWidth box(&owner, &data, dialog, "SPN_D016_CenterMarginWidth", 0, 10, true);
  Open(box);
  // Millimetres as they are.
  EXPECT_EQ(box.ToStoredValue(250), 250);
  EXPECT_EQ(box.ToDisplayValue(250), 250);
  data.settings["Units"] = "Inches";
  // 1.0 inch is 25.4 mm: stored as 25 mm, shown as 0.98425 inch rounded.
  EXPECT_EQ(box.ToStoredValue(100), 250);
  EXPECT_EQ(box.ToDisplayValue(250), 100);
  EXPECT_EQ(box.ToStoredValue(115), 290);  // 29.21 mm
  EXPECT_EQ(box.ToStoredValue(112), 280);  // 28.448 mm
  // At the limits the value is cut: 30 mm is 1.18 inch, shown 1.1 (rounded
  // it would be 1.2, past the range).
  EXPECT_EQ(box.ToDisplayValue(300), 110);
  EXPECT_EQ(box.ToDisplayValue(290), 110);  // 1.1417 rounds to 1.1
  EXPECT_EQ(box.ToDisplayValue(0), 0);
  // Typed as the user does.
  qvtest::TypeInto(Field(), u"1.0");
  ASSERT_TRUE(box.Validate());
  EXPECT_EQ(data.settings["CenterMarginWidth"], "250");
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  SetFocus(nullptr);
  box.RefreshValue();
  EXPECT_EQ(plat::WindowText(Field()), u"1.0");
  // Points: whole points, as a length box converts them.
  data.settings["Units"] = "Point";
  EXPECT_EQ(box.ToStoredValue(72), 254);
  EXPECT_EQ(box.ToDisplayValue(254), 72);
}

}  // namespace
