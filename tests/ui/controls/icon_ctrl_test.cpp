/*
 * Drives icon controls with synthetic mouse and paint messages and reads the results back as
 * pixels, recorded setting changes and posted refreshes. The fixture gives each frame state and
 * icon its own flat colour, so one pixel tells which resource was drawn and where its edge lies. A
 * click runs from press to release; the release changes the setting and posts a refresh, and the
 * refresh makes the control re-read its icon. Settings and attributes live in the shared fake
 * data, so a case edits them there and then opens or refreshes the control.
 */
#include "ui/controls/icon_ctrl.h"

#include <gtest/gtest.h>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "tests/ui/controls/lists_fixture.h"
#include "ui/shell/display/display_control.h"

namespace {

using qvtest::FakeItem;

constexpr std::uint32_t kNormalFrame = 0x10A010;
constexpr std::uint32_t kPressedFrame = 0xA01010;
constexpr std::uint32_t kHotFrame = 0x1010A0;
constexpr std::uint32_t kCornerIcon = 0xE0E020;
constexpr std::uint32_t kOffIcon = 0x20E0E0;
constexpr std::uint32_t kBackground = 0x404040;

class IconTest : public qvtest::ListControlsTest {
 protected:
  void SetUp() override {
    ListControlsTest::SetUp();
    data.layout["ICN_Staple"] = FakeItem(23, "Staple", 75);
    data.layout["ICN_Plain"] = FakeItem(22, "Staple", 77);
    auto& f = data.features["Staple"];
    f.display = u"&Staple";
    f.options = {{"Off", u"Off"}, {"Corner", u"Corner"}, {"Dual", u"Dual"}, {"Saddle", u"Saddle"}, {"Punch", u"Punch"}};
    // Two values, library key and id, give an icon; Saddle's single value and Punch's three give
    // icon id 0.
    f.option_attributes["Off"]["*Icon:"] = {"lay", "701"};
    f.option_attributes["Corner"]["*Icon:"] = {"lay", "702"};
    f.option_attributes["Dual"]["*Icon:"] = {"lay", "702"};
    f.option_attributes["Saddle"]["*Icon:"] = {"702"};
    f.option_attributes["Punch"]["*Icon:"] = {"lay", "702", "1"};
    f.option_kinds["Dual"] = Qvpf::kConstraintDimout;
    data.settings["Staple"] = "Off";
    data.strings[3] = u": ";
    // Frames at their 40-pixel size, icons at 32: both are stretched.
    qvtest::AddIcon(data.layout_library, Qvpf::kFrameIconNormal, 1, 40, kNormalFrame);
    qvtest::AddIcon(data.layout_library, Qvpf::kFrameIconPressed, 2, 40, kPressedFrame);
    qvtest::AddIcon(data.layout_library, Qvpf::kFrameIconHot, 3, 40, kHotFrame);
    qvtest::AddIcon(data.layout_library, 701, 4, 32, kOffIcon);
    qvtest::AddIcon(data.layout_library, 702, 5, 32, kCornerIcon);
    // Load writes the library to disk and opens it, so the icons have to be added before it.
    data.Load();
    icon = Item(75);
    MoveWindow(icon, 10, 10, 80, 80, FALSE);
  }
  // Paints the icon window over a known background.
  const plat::gdi::Raster& Painted() {
    HDC dc = GetDC(icon);
    HBRUSH brush = CreateSolidBrush(plat::gdi::ToColor(kBackground));
    RECT client{0, 0, 80, 80};
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(icon, dc);
    // No erase is asked for, so the background just filled in stays wherever the control does not
    // draw.
    InvalidateRect(icon, nullptr, FALSE);
    SendMessageW(icon, WM_PAINT, 0, 0);
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(icon);
    EXPECT_TRUE(surface);
    return *surface;
  }
  // The mask drops the top byte, leaving 0xRRGGBB to compare with the colour constants.
  std::uint32_t At(const plat::gdi::Raster& r, int x, int y) { return r.At(x, y) & 0xFFFFFF; }
  HWND icon = nullptr;
};

// At 144 dpi everything grows by 1.5: the 40-pixel frame to 60, the 32-pixel icon to 48 and its
// offset of 8 to 12. The icon thus covers 12 to 59 and ends on the frame's last pixel. Pressed, it
// starts at 14 and reaches 61, past the frame's edge.
TEST_F(IconTest, AtOneAndAHalfTimesTheDpiFrameAndIconAreScaledAndThePressedIconSinks) {
  ASSERT_TRUE(plat::SetScreenDpi(144));
  {
    Qvpf::CClickIconCtrl control(&owner, &data, dialog, "ICN_Staple");
    Open(control);
    EXPECT_EQ(control.GetIconId(), 701);
    EXPECT_EQ(control.GetFrameIconId(), Qvpf::kFrameIconNormal);
    {
      const auto& r = Painted();
      EXPECT_EQ(At(r, 0, 0), kNormalFrame);
      EXPECT_EQ(At(r, 59, 11), kNormalFrame);  // the frame is 60 wide
      EXPECT_EQ(At(r, 60, 11), kBackground);
      EXPECT_EQ(At(r, 11, 11), kNormalFrame);  // the icon starts at (12, 12)
      EXPECT_EQ(At(r, 12, 12), kOffIcon);
      EXPECT_EQ(At(r, 59, 59), kOffIcon);  // and is 48 high and wide
      EXPECT_EQ(At(r, 5, 59), kNormalFrame);
      EXPECT_EQ(At(r, 5, 60), kBackground);
    }
    plat::MouseDown(icon, POINT{30, 30});
    EXPECT_EQ(control.GetMouseState(), Qvpf::CClickIconCtrl::kPressed);
    {
      const auto& r = Painted();
      EXPECT_EQ(At(r, 13, 13), kPressedFrame);  // 9 * 1.5 = 13.5 gives 14
      EXPECT_EQ(At(r, 14, 14), kOffIcon);
      EXPECT_EQ(At(r, 61, 61), kOffIcon);
      EXPECT_EQ(At(r, 62, 62), kBackground);
    }
  }
  // The fixture's TearDown does not reset the dpi, so the case does it for the ones that follow.
  plat::SetScreenDpi(96);
}

TEST_F(IconTest, APressAndReleaseSelectsTheNextSelectableOptionOnce) {
  Qvpf::CClickIconCtrl control(&owner, &data, dialog, "ICN_Staple");
  Open(control);
  plat::Click(icon, POINT{20, 20});
  EXPECT_EQ(data.changes, (std::vector<std::string>{"Staple=Corner"}));
  EXPECT_EQ(RefreshesPosted(), 1);
  EXPECT_EQ(control.GetIconId(), 702);  // the refresh took the new option's icon
  // Dual is dimmed: the next one is Saddle, whose single "*Icon:" value shows
  // the frame only.
  plat::Click(icon, POINT{20, 20});
  EXPECT_EQ(data.changes.back(), "Staple=Saddle");
  EXPECT_EQ(control.GetIconId(), 0);
  // The pressed frame stays after the release until the mouse moves.
  EXPECT_EQ(At(Painted(), 20, 20), kPressedFrame);
  plat::MoveMouse(icon, POINT{21, 21});
  EXPECT_EQ(control.GetMouseState(), Qvpf::CClickIconCtrl::kHot);
  EXPECT_EQ(At(Painted(), 20, 20), kHotFrame);
  data.settings["Staple"] = "Punch";  // three values: the frame only too
  RefreshDisplay();
  EXPECT_EQ(control.GetIconId(), 0);
}

// A press lasts only while the mouse stays on the icon: moving to the trackbar (70) drops it, so
// the later release finds no press to complete and neither changes the setting nor posts a
// refresh.
TEST_F(IconTest, LeavingWhilePressedCancelsAndAReleaseWithoutAPressDoesNothing) {
  Qvpf::CClickIconCtrl control(&owner, &data, dialog, "ICN_Staple");
  Open(control);
  plat::MouseUp(icon, POINT{20, 20});
  EXPECT_TRUE(data.changes.empty());
  plat::MoveMouse(icon, POINT{20, 20});
  EXPECT_EQ(control.GetFrameIconId(), Qvpf::kFrameIconHot);
  plat::MouseDown(icon, POINT{20, 20});
  EXPECT_EQ(control.GetFrameIconId(), Qvpf::kFrameIconPressed);
  plat::MoveMouse(Item(70), POINT{5, 5});
  EXPECT_EQ(control.GetMouseState(), Qvpf::CClickIconCtrl::kNormal);
  EXPECT_EQ(control.GetFrameIconId(), Qvpf::kFrameIconNormal);
  plat::MouseUp(icon, POINT{20, 20});
  EXPECT_TRUE(data.changes.empty());
  EXPECT_EQ(RefreshesPosted(), 0);
}

// A Static gets the second press of a double click as WM_LBUTTONDBLCLK, not WM_LBUTTONDOWN; it has
// to count as a press too, or the second step, from Corner past Dual to Saddle, would be lost.
TEST_F(IconTest, TwoQuickClicksAdvanceTwoOptions) {
  Qvpf::CClickIconCtrl control(&owner, &data, dialog, "ICN_Staple");
  Open(control);
  plat::DoubleClick(icon, POINT{20, 20});
  EXPECT_EQ(data.changes, (std::vector<std::string>{"Staple=Corner", "Staple=Saddle"}));
}

TEST_F(IconTest, WithNoOtherSelectableOptionAClickKeepsTheOption) {
  auto& f = data.features["Staple"];
  // Dimmed, hidden and not-allowed options are all passed over, so no step leads away from Off and
  // no change is recorded.
  f.option_kinds = {{"Corner", Qvpf::kConstraintDimout},
                    {"Dual", Qvpf::kConstraintHide},
                    {"Saddle", Qvpf::kConstraintNotAllow},
                    {"Punch", Qvpf::kConstraintDimout}};
  Qvpf::CClickIconCtrl control(&owner, &data, dialog, "ICN_Staple");
  Open(control);
  plat::Click(icon, POINT{20, 20});
  EXPECT_TRUE(data.changes.empty());
  EXPECT_EQ(data.settings["Staple"], "Off");
}

TEST_F(IconTest, TheTipNamesTheFeatureAndTheSelectedOption) {
  Qvpf::CToolTip tooltip;
  ASSERT_TRUE(tooltip.Create(dialog, 0));
  Qvpf::CClickIconCtrl control(&owner, &data, dialog, "ICN_Staple");
  // Open passes a null tooltip, so its steps are repeated here with a real one.
  ASSERT_TRUE(control.Initialize(&tooltip));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  control.OnInitDialog(init);
  // The tip's text is fetched by a TTN_GETDISPINFOW notification through the dialog, which reaches
  // the control only once it is the target.
  qvtest::ListDialogTarget() = &control;
  EXPECT_TRUE(control.IsToolTipEnabled());
  // Built from the display name without its ampersand, string 3 and the option's text.
  EXPECT_EQ(plat::ShowToolTip(tooltip.Window(), icon), u"Staple: Off");
  plat::Click(icon, POINT{20, 20});
  EXPECT_EQ(plat::ShowToolTip(tooltip.Window(), icon), u"Staple: Corner");
}

TEST_F(IconTest, APlainIconDrawsWhatItIsGiven) {
  Qvpf::CIconCtrl control(&owner, &data, dialog, "ICN_Plain");
  Open(control);
  EXPECT_EQ(control.GetIconId(), 0);
  EXPECT_EQ(control.GetFrameIconId(), 0);
  EXPECT_EQ(control.GetIconOffset().x, 0);
  control.SetFrameIconId(Qvpf::kFrameIconHot);
  control.SetIconId(701);
  HWND plain = Item(77);
  MoveWindow(plain, 100, 100, 50, 50, FALSE);
  InvalidateRect(plain, nullptr, FALSE);
  SendMessageW(plain, WM_PAINT, 0, 0);
  const plat::gdi::Raster* r = plat::gdi::WindowSurface(plain);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->At(0, 0) & 0xFFFFFF, kOffIcon);  // the icon at (0, 0) over the frame
  EXPECT_EQ(r->At(31, 31) & 0xFFFFFF, kOffIcon);
  EXPECT_EQ(r->At(35, 35) & 0xFFFFFF, kHotFrame);  // the frame shows around it to 40
}

}  // namespace
