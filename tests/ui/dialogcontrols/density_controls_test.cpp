// The toner-density indicator: each row filled up to its level in its shade
// of the target colour, drawn off screen into the cells the dialog items lay
// out and copied at WM_PAINT (pixels read at 96 dpi); a cell without an item
// is not drawn.  The density spin boxes' value message: the cleaned-up name
// and the range times the value factor.
#include "ui/dialogcontrols/density_controls.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/dialogcontrols/dialog_controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

constexpr int kIndicatorId = 200;
constexpr int kCellIdBase = 300;
// The indicator's place in the dialog and the cells' size.
constexpr int kLeft = 8;
constexpr int kTop = 6;
constexpr int kCell = 12;

constexpr std::uint32_t kWhitePixel = 0xFFFFFF;
constexpr std::uint32_t kBlackPixel = 0x000000;

class IndicatorTest : public qvtest::DialogControlsTest {
 protected:
  void SetUp() override {
    qvtest::DialogControlsTest::SetUp();
    ASSERT_TRUE(plat::SetScreenDpi(96));
    indicator = Child(u"Static", kIndicatorId, 0, {kLeft, kTop, kLeft + 7 * kCell + 10, kTop + 3 * kCell + 10});
    ASSERT_TRUE(indicator);
    data.layout["BMP_D023_INDICATOR"] = FakeItem(20, "TargetColor", kIndicatorId);
    data.features["TargetColor"].options = {
        {"Cyan", u"Cyan"}, {"Magenta", u"Magenta"}, {"Yellow", u"Yellow"}, {"Black", u"Black"}};
    // Cell (row, column) sits at (5 + 12 x column, 5 + 12 x row) inside the
    // indicator, as its own dialog item.
    for (int cell = 0; cell < Qvpf::kIndicatorCells; ++cell) {
      const int row = cell / 7;
      const int column = cell % 7;
      const int id = kCellIdBase + cell;
      const int x = kLeft + 5 + column * kCell;
      const int y = kTop + 5 + row * kCell;
      ASSERT_TRUE(Child(u"Static", id, 0, {x, y, x + kCell, y + kCell}));
      data.layout[Qvpf::kIndicatorCellNames[static_cast<std::size_t>(cell)]] = FakeItem(20, "", id);
    }
  }
  std::unique_ptr<Qvpf::CBitmapCtrl_Indicator> Open() {
    auto control = std::make_unique<Qvpf::CBitmapCtrl_Indicator>(&owner, &data, dialog, "BMP_D023_INDICATOR");
    EXPECT_TRUE(control->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    EXPECT_EQ(control->OnInitDialog(init), 1);
    return control;
  }
  void SetLevels(const std::string& colour, const char* low, const char* middle, const char* high) {
    const char* values[] = {low, middle, high};
    const char* rows[] = {"LowDensity_", "MiddleDensity_", "HighDensity_"};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        data.settings[std::string(rows[i]) + colour] = values[i];
      } else {
        data.settings.erase(std::string(rows[i]) + colour);
      }
    }
  }
  // The pixel of the window's surface at a point of the indicator's client.
  std::uint32_t Pixel(int x, int y) {
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(indicator);
    if (!surface || !surface->Contains(x, y)) return 0xDEADBEEF;
    return surface->At(x, y) & 0xFFFFFF;
  }
  std::uint32_t CellCentre(int row, int column) {
    return Pixel(5 + column * kCell + kCell / 2, 5 + row * kCell + kCell / 2);
  }
  void Paint() { SendMessageW(indicator, WM_PAINT, 0, 0); }

  HWND indicator = nullptr;
};

TEST_F(IndicatorTest, EachRowIsFilledUpToItsLevelInItsShade) {
  auto control = Open();
  ASSERT_TRUE(control->IsReady());
  RECT rect{};
  ASSERT_TRUE(control->GetCellRect(8, rect));  // row 1, column 1
  EXPECT_EQ(rect.left, 5 + kCell);
  EXPECT_EQ(rect.top, 5 + kCell);
  EXPECT_EQ(rect.right, 5 + 2 * kCell);
  EXPECT_EQ(rect.bottom, 5 + 2 * kCell);

  // The shades, as 0xRRGGBB, per colour and row.
  const struct {
    const char* target;
    const char* levels_of;  // the colour whose level settings are read
    std::uint32_t shades[3];
  } colours[] = {
      {"Cyan", "Cyan", {0xA4F9F9, 0x00FFFF, 0x30CDCD}},     {"Magenta", "Magenta", {0xF9A4F9, 0xFF00FF, 0xCD1ECD}},
      {"Yellow", "Yellow", {0xF9F9A4, 0xFFFF00, 0xCDCD30}}, {"Green", "Yellow", {0xF9F9A4, 0xFFFF00, 0xCDCD30}},
      {"Black", "Black", {0x787878, 0x464646, 0x000000}},
  };
  for (const auto& colour : colours) {
    data.settings["TargetColor"] = colour.target;
    // -3 fills M3 alone, 0 M3 to Standard, +3 all seven.
    SetLevels(colour.levels_of, "-3", "0", "3");
    control->Update(refresh);
    Paint();
    const int filled[3] = {1, 4, 7};
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 7; ++column) {
        const std::uint32_t expected = column < filled[row] ? colour.shades[row] : kWhitePixel;
        EXPECT_EQ(CellCentre(row, column), expected) << colour.target << " row " << row << " column " << column;
      }
    }
    // Each cell has its one-pixel black border; the picture's own border too.
    EXPECT_EQ(Pixel(5 + 3 * kCell, 5 + kCell + 4), kBlackPixel) << colour.target;
    EXPECT_EQ(Pixel(5 + 3 * kCell + 1, 5 + kCell + 4), colour.shades[1]) << colour.target;
    EXPECT_EQ(Pixel(0, 0), kBlackPixel);
    EXPECT_EQ(Pixel(2, 2), kWhitePixel);
  }
}

TEST_F(IndicatorTest, UnreadableOrStrayLevelsAndCellsWithoutItems) {
  // The cell P3 of the high row has no item; M1 of the low row no "Resource".
  DestroyWindow(GetDlgItem(dialog, kCellIdBase + 20));
  data.layout["BMP_D023_Low_M1"] = FakeItem(20, "", 0);
  auto control = Open();
  RECT rect{};
  EXPECT_FALSE(control->GetCellRect(20, rect));
  EXPECT_FALSE(control->GetCellRect(2, rect));
  data.settings["TargetColor"] = "Magenta";
  // Low unreadable (0), middle far below the range, high far above.
  SetLevels("Magenta", nullptr, "-2147483648", "2147483647");
  control->Update(refresh);
  Paint();
  for (int column = 0; column < 7; ++column) {
    // The low row: M3 to Standard; M1 itself is not drawn (white, no border).
    EXPECT_EQ(CellCentre(0, column), column < 4 && column != 2 ? 0xF9A4F9u : kWhitePixel) << column;
    EXPECT_EQ(CellCentre(1, column), kWhitePixel) << column;
    if (column < 6) {
      EXPECT_EQ(CellCentre(2, column), 0xCD1ECDu) << column;
    }
  }
  EXPECT_EQ(CellCentre(2, 6), kWhitePixel);
  // M2 ends with its right border; M1, not drawn, has none.
  EXPECT_EQ(Pixel(5 + 2 * kCell - 1, 5 + 4), kBlackPixel);
  EXPECT_EQ(Pixel(5 + 2 * kCell, 5 + 4), kWhitePixel);
  // The cells are taken once: a second opening keeps them.
  MoveWindow(GetDlgItem(dialog, kCellIdBase), 0, 0, 1, 1, FALSE);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  EXPECT_EQ(control->OnInitDialog(init), 1);
  ASSERT_TRUE(control->GetCellRect(0, rect));
  EXPECT_EQ(rect.left, 5);
}

TEST(DensityCells, TheLevelsFillFromTheLeft) {
  const struct {
    int level;
    int filled;
  } cases[] = {{-3, 1}, {-2, 2}, {0, 4}, {2, 6}, {3, 7}, {-4, 0}, {9, 7}, {INT_MIN, 0}, {INT_MAX, 7}};
  for (const auto& c : cases) {
    int count = 0;
    for (int column = 0; column < 7; ++column) count += Qvpf::IsDensityCellFilled(c.level, column) ? 1 : 0;
    EXPECT_EQ(count, c.filled) << c.level;
  }
}

// --- The density spin boxes -------------------------------------------------------

TEST(DensityMessage, TheNameIsCleanedUp) {
  const struct {
    std::u16string display;
    std::u16string name;
  } cases[] = {
      {u"&Low Density", u"Low Density"},
      {u"  Middle (&M)\r\nDensity", u"Middle "},
      {u"High\nDensity", u"High"},
      {u"  Lightness %s (-3 to 3)", u"Lightness "},
      {u"%s", u""},
      {u"   ", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Qvpf::DensityMessageName(c.display), c.name);
}

class DensitySpinTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    data.features["LowDensity_Cyan"].display = u" &Low\r\ndensity";
    data.features["LowDensity_Cyan"].attributes["*MinValue:"] = {"-3"};
    data.features["LowDensity_Cyan"].attributes["*MaxValue:"] = {"3"};
    data.layout["SPN_D023_LowDensity"] = FakeItem(19, "LowDensity_Cyan", 60);
    data.settings["LowDensity_Cyan"] = "0";
    data.strings[4030] = u"Out of Range";
    data.strings[4031] = u"%1 takes %2 to %3.";
    plat::ClearMessageBoxes();
  }
  void TearDown() override {
    plat::ClearMessageBoxes();
    qvtest::ControlsTest::TearDown();
  }
};

TEST_F(DensitySpinTest, ARefusedValueShowsTheNameAndTheRange) {
  Qvpf::CSpinEditBox_Density box(&owner, &data, dialog, "SPN_D023_LowDensity");
  ASSERT_TRUE(box.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  SetWindowTextW(GetDlgItem(dialog, 60), u"7");
  EXPECT_FALSE(box.Validate());
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Out of Range");
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"Low takes -3 to 3.");
  EXPECT_EQ(data.settings["LowDensity_Cyan"], "0");
  // The range is the display information's times the value factor.
  box.SetFactor(10);
  plat::ClearMessageBoxes();
  box.ShowValueMessage();
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"Low takes -30 to 30.");
}

}  // namespace
