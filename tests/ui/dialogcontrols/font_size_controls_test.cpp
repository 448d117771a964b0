// The font size box with "," as separator: typed sizes are rounded down to
// a multiple of 0.5 and stored as shown; texts with the wrong separator,
// other characters or sizes outside the limits are refused with the range
// message and the previous text; the limits themselves pass.
#include "ui/dialogcontrols/font_size_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

// Drives a font size box over a real combo box child window with "," as separator. SetUp fills the
// feature, layout, settings and message texts before the box is made and initialised, and the
// tests then type into the window and pass the messages to the box by hand. Results are read back
// from the field, the stored setting and the recorded message boxes.
constexpr int kComboId = 80;

class FontSizeTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    combo =
        CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_HASSTRINGS, 130,
                        60, 80, 200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboId)), nullptr, nullptr);
    ASSERT_TRUE(combo);
    auto& size = data.features["FontSetupSize"];
    size.display = u"Font &Size";
    size.options = {{"8", u"8"}, {"10.5", u"10.5"}, {"12", u"12"}};
    size.attributes["*MaxLength:"] = {"4"};
    size.attributes["*MinLength:"] = {"1"};
    size.attributes["*MinValue:"] = {"6"};
    size.attributes["*MaxValue:"] = {"72"};
    data.layout["CMB_D054_FontSetupNotAppFontSize"] = qvtest::FakeItem(13, "FontSetupSize", kComboId);
    // Stored in the shown form, with the comma; the first refused entry of a test falls back to
    // it.
    data.settings["FontSetupSize"] = "12,0";
    data.settings["DecimalComma"] = ",";
    data.strings[4030] = u"Input Range";
    data.strings[4031] = u"%1 takes a number from %2 to %3.";
    box = std::make_unique<Qvpf::CEditComboBox_FontSize>(&owner, &data, dialog, "CMB_D054_FontSetupNotAppFontSize");
    ASSERT_TRUE(box->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box->OnInitDialog(init);
  }
  void TearDown() override {
    // The box was given the fixture's owner, data and dialog, so it goes before the base class
    // cleans up.
    box.reset();
    qvtest::ControlsTest::TearDown();
  }
  std::u16string Field() { return box->GetEditText(); }
  // Types the text and leaves the field; whether a refresh was posted.
  bool TypeAndLeave(const std::u16string& text) {
    // Setting the text does not count as leaving; the box checks it when the CBN_KILLFOCUS below
    // reaches OnCommand.
    SetWindowTextW(combo, text.c_str());
    Qvpf::CMsgInfo left(WM_COMMAND, MAKEWPARAM(kComboId, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(combo), dialog);
    box->OnCommand(left);
    return left.refresh_posted;
  }

  HWND combo = nullptr;
  std::unique_ptr<Qvpf::CEditComboBox_FontSize> box;
};

TEST_F(FontSizeTest, TheListAndTheFieldUseTheSeparatorAndTheLimitsAreRead) {
  EXPECT_EQ(box->GetSeparator(), u",");
  EXPECT_EQ(box->GetMinimum(), 6);
  EXPECT_EQ(box->GetMaximum(), 72);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  WCHAR text[16] = {};
  SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  // The option is named "10.5"; just its shown text takes the separator.
  EXPECT_EQ(std::u16string(text), u"10,5");
  EXPECT_EQ(Field(), u"12,0");
}

TEST_F(FontSizeTest, TypedSizesAreRoundedDownToHalvesOrRefused) {
  // One box runs through all rows, so their order matters: a refused text is replaced by the last
  // accepted one, which is 72,0 from the seventh row on. "10.5" lies within the limits and is
  // refused for its point.
  const struct {
    std::u16string typed;
    std::u16string shown;  // after leaving the field
    bool refused;
  } cases[] = {
      {u"10,7", u"10,5", false}, {u"10,3", u"10,0", false}, {u"11", u"11,0", false}, {u"7,5", u"7,5", false},
      {u"10,9", u"10,5", false}, {u"6", u"6,0", false},     {u"72", u"72,0", false}, {u"72,1", u"72,0", true},
      {u"5,9", u"72,0", true},   {u"10.5", u"72,0", true},  {u"1a", u"72,0", true},  {u"", u"72,0", true},
      {u"10,25", u"72,0", true},
  };
  for (const auto& c : cases) {
    const std::string name = Qvpf::WideToUtf8(c.typed);
    const std::string before = data.settings["FontSetupSize"];
    plat::ClearMessageBoxes();
    const bool refreshed = TypeAndLeave(c.typed);
    EXPECT_EQ(Field(), c.shown) << name;
    if (c.refused) {
      EXPECT_EQ(data.settings["FontSetupSize"], before) << name;
      ASSERT_EQ(plat::MessageBoxes().size(), 1u) << name;
      // The display name "Font &Size" loses its ampersand before it fills %1.
      EXPECT_EQ(plat::MessageBoxes()[0].text, u"Font Size takes a number from 6 to 72.") << name;
      // A drop-down combo keeps the focus in its edit child, so either window will do.
      EXPECT_TRUE(GetFocus() == combo || IsChild(combo, GetFocus())) << name;
    } else {
      EXPECT_EQ(data.settings["FontSetupSize"], Qvpf::WideToUtf8(c.shown)) << name;
      EXPECT_TRUE(plat::MessageBoxes().empty()) << name;
      // A refresh is expected just when the stored value changes, as from 12,0 to 10,5 in the
      // first row.
      EXPECT_EQ(refreshed, before != Qvpf::WideToUtf8(c.shown)) << name;
    }
  }
}

TEST_F(FontSizeTest, OkChecksTheFieldUnlessTheBoxIsDimmed) {
  // 100 is above the maximum of 72, so Validate refuses it as leaving the field would.
  SetWindowTextW(combo, u"100");
  plat::ClearMessageBoxes();
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(Field(), u"12,0") << "the previous text comes back";
  EXPECT_EQ(box->GetFlags() & Qvpf::kEditComboRefused, 0) << "the report flag is cleared again";
  SetWindowTextW(combo, u"9,5");
  EXPECT_TRUE(box->Validate());

  // The box learns of the new constraint through the Update below; after that the same 100 passes
  // unchecked.
  data.features["FontSetupSize"].kind = Qvpf::kConstraintDimout;
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  box->Update(refresh);
  SetWindowTextW(combo, u"100");
  plat::ClearMessageBoxes();
  EXPECT_TRUE(box->Validate());
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(FontSizeTest, WithAPointSeparatorTextsStayAsTheyAre) {
  data.settings["DecimalComma"] = ".";
  // A new box, made after the separator changed. It is not initialised, as converting a text needs
  // no binding.
  Qvpf::CEditComboBox_FontSize other(&owner, &data, dialog, "CMB_D054_FontSetupNotAppFontSize");
  EXPECT_EQ(other.SelectTextVariant(u"10.5"), u"10.5");
}

}  // namespace
