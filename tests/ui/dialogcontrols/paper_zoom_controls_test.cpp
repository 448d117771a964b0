// The paper and image dialogs' texts: the custom size's entry filled with its
// width and length through the safe formatter, the zoom information on PLW
// and other drivers (paper names, N-up, the zoom's format and its length),
// its tooltip, and the colour-correction combos that stay shown and
// disabled in "General" mode.
#include "ui/dialogcontrols/paper_zoom_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "constraints/cst_info.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "tests/ui/dialogcontrols/dialog_controls_fixture.h"
#include "ui/dialogcontrols/basic_tab_controls.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

// Adds a real drop-down list to the dialog, so that tests can check what the window holds and not
// just what the control object returns.
class PaperZoomTest : public qvtest::DialogControlsTest {
 protected:
  void SetUp() override {
    qvtest::DialogControlsTest::SetUp();
    // Layout items refer to this window by its id, 80. A test that binds a combo must use the same
    // number.
    combo = Child(u"ComboBox", 80, WS_VSCROLL | CBS_DROPDOWNLIST, {130, 60, 250, 260});
    ASSERT_TRUE(combo);
  }
  HWND combo = nullptr;
};

// --- The custom size's entry ------------------------------------------------------

TEST_F(PaperZoomTest, TheCustomSizeEntryShowsItsWidthAndLength) {
  // A4's text has a placeholder too, which shows that filling is tied to the "SpecifySize" entry
  // and not to the presence of "%s".
  data.features["PaperSize"].options = {{"A4", u"A4 (%s)"}, {"SpecifySize", u"Custom"}};
  data.settings["PaperSize"] = "A4";
  Qvpf::CDspInfo_PaperSize info(&data);
  info.SetFeatureName("PaperSize");
  ASSERT_EQ(info.GetOptionCount(), 2u);
  // Width and length are stored in tenths of a millimetre and cut toward zero: 2109 gives 210, -55
  // gives -5 and 5 gives 0. Both "%s" and "%d" take the next value and "%%" becomes "%", while
  // "%x" stays and uses up no value.
  const struct {
    const char16_t* format;
    const char* width;  // null: not readable
    const char* length;
    std::u16string shown;
  } cases[] = {
      {u"Custom (%s x %s mm)", "2100", "2970", u"Custom (210 x 297 mm)"},
      // Whole millimetres, truncated.
      {u"Custom (%s x %s mm)", "2109", "999", u"Custom (210 x 99 mm)"},
      {u"Custom (%s x %s mm)", "-55", "5", u"Custom (-5 x 0 mm)"},
      // Placeholders past the two, or of other kinds, stay text.
      {u"%s %s %s %n", "2100", "2970", u"210 297 %s %n"},
      {u"%d%% %x %s", "2100", "2970", u"210% %x 297"},
      {u"Custom", "2100", "2970", u"Custom"},
      {u"%s x %s", nullptr, nullptr, u"0 x 0"},
  };
  for (const auto& c : cases) {
    data.features["PaperSize"].options[1].second = c.format;
    // The feature is set again after its text has changed, so the check does not depend on whether
    // the object keeps texts from an earlier call.
    info.SetFeatureName("PaperSize");
    for (auto [feature, value] : {std::pair{"CustomPageWidth", c.width}, std::pair{"CustomPageLength", c.length}}) {
      if (value) {
        data.settings[feature] = value;
      } else {
        // A missing setting stands for one that cannot be read. Without the erase, the values of
        // the previous case would still be there.
        data.settings.erase(feature);
      }
    }
    // The width can be null here, which gtest's message stream prints as "(null)".
    EXPECT_EQ(info.GetOptionDisplayName(1), c.shown) << c.width;
    // Other entries are shown as they are, placeholders and all.
    EXPECT_EQ(info.GetOptionDisplayName(0), u"A4 (%s)");
  }
}

// Follows the filled text through to the window: Initialize binds the display object, OnInitDialog
// fills the list, and the entry is read back from the combo.
TEST_F(PaperZoomTest, ThePaperSizeComboListsTheFilledEntry) {
  data.features["PaperSize"].options = {{"A4", u"A4"}, {"SpecifySize", u"Custom %s x %s mm"}};
  data.settings["PaperSize"] = "SpecifySize";
  data.settings["CustomPageWidth"] = "1820";
  data.settings["CustomPageLength"] = "2570";
  data.layout["CMB_D007_PaperSize"] = FakeItem(9, "PaperSize", 80);
  Qvpf::CComboBox_PaperSize box(&owner, &data, dialog, "CMB_D007_PaperSize");
  ASSERT_TRUE(box.Initialize(nullptr));
  // The combo has to work with the paper size's own display object, as that is what fills in 1820
  // and 2570 as 182 and 257.
  ASSERT_TRUE(dynamic_cast<Qvpf::CDspInfo_PaperSize*>(box.GetDspInfo()));
  EXPECT_TRUE(box.Initialize(nullptr)) << "bound once";
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  // CB_GETLBTEXT is not told the buffer's size, so the buffer must hold the longest entry and its
  // closing null. The text expected here has 19 characters.
  WCHAR text[64] = {};
  SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"Custom 182 x 257 mm");

  // Without its feature the combo is hidden and not usable.
  data.layout["CMB_D081_PaperSize"] = FakeItem(9, "NoSuchFeature", 80);
  // This control is bound to the same window, 80, and hides it, so it has to come after the checks
  // on the filled list.
  Qvpf::CComboBox_PaperSize missing(&owner, &data, dialog, "CMB_D081_PaperSize");
  EXPECT_FALSE(missing.Initialize(nullptr));
  EXPECT_FALSE(Shown(80));
}

// --- Zoom information -------------------------------------------------------------

// The fit of one paper onto another, as the test's device model would answer.
class FixedFitZoomInfo : public Qvpf::CStaticText_ZoomInfo_AdvancePaperSelection {
 public:
  using CStaticText_ZoomInfo_AdvancePaperSelection::CStaticText_ZoomInfo_AdvancePaperSelection;
  // Replaces the device model with a fixed table, so the percentages do not depend on real paper
  // sizes. A pair that is not listed gives 0, which the text shows as "0%".
  unsigned FitPercent(const std::string& paper, const std::string& target) override {
    asked.push_back(paper + ">" + target);
    // "SameAsPaperSize" is listed as a target of its own because that option name, not the paper
    // it stands for, can be passed in. A new case needs its pair added here.
    static const std::map<std::string, unsigned> fits = {
        {"A4>A4", 100}, {"A4>A3", 141}, {"A3>A4", 70}, {"A4>SameAsPaperSize", 100}};
    auto it = fits.find(paper + ">" + target);
    return it == fits.end() ? 0 : it->second;
  }
  std::vector<std::string> asked;
};

class ZoomInfoTest : public PaperZoomTest {
 protected:
  void SetUp() override {
    PaperZoomTest::SetUp();
    // The blanks before the bracket differ between the entries: two for A3 here, none for A3 in
    // the output sizes. Both must still shorten to "A3".
    data.features["PaperSize"].options = {{"A4", u"A4 (210 x 297 mm)"}, {"A3", u"A3  (297 x 420 mm)"}};
    data.features["OutputPaperSize"].options = {
        {"SameAsPaperSize", u"Same as paper"}, {"A4", u"A4 (210 x 297 mm)"}, {"A3", u"A3(297 x 420 mm)"}};
    data.features["ZoomInfo"].display = u"Zoom";
    data.layout["TXT_D007_ZoomInfo"] = FakeItem(5, "ZoomInfo", 10);
    data.layout["TXT_T013_PaperSizeZoomInfo"] = FakeItem(5, "ZoomInfo", 11);
    data.strings[13500] = u" -> ";
    data.strings[13501] = u"[N-up]";
    // The leading blank separates the zoom from the paper name, as in "A4 100%". It does not show
    // on the other drivers, where the zoom stands alone.
    data.strings[13502] = u" %d%%";
    // With these defaults the paper goes onto itself, one page to a sheet, without a zoom from the
    // application.
    data.settings["PaperSize"] = "A4";
    data.settings["OutputPaperSize"] = "SameAsPaperSize";
    data.settings["MultipleUp"] = "None";
    data.settings["PageLayout"] = "Normal";
    data.settings["FitToNewPage"] = "Off";
    data.settings["ApplicationZoom"] = "Off";
  }
  // Hands the caller an initialized control. The text is not checked until the test has called
  // Update.
  std::unique_ptr<FixedFitZoomInfo> Open(const std::string& item) {
    auto text = std::make_unique<FixedFitZoomInfo>(&owner, &data, dialog, item, 0, std::string("DLG_D007_PaperSize"));
    EXPECT_TRUE(text->Initialize(nullptr));
    return text;
  }
};

// One control goes through all the cases, so Update must work out the text from the current
// settings and keep nothing from the last one.
TEST_F(ZoomInfoTest, TheTextTellsTheZoomOrTheLayoutSeveralToASheet) {
  auto text = Open("TXT_D007_ZoomInfo");
  // FitToNewPage must be "On" for the other drivers to use the output size. PLW uses it with the
  // default "Off" as well: A4 onto A3 gives 141%. A zoom set by the application replaces the fit,
  // and if its value is missing the names stand without a percentage.
  const struct {
    std::map<std::string, std::string> settings;  // "" removes the setting
    std::u16string shown;
  } cases[] = {
      // Other drivers: the zoom of the paper onto itself, or onto the output.
      {{{"PDLKind", "PCL"}}, u"100%"},
      {{{"PDLKind", "PCL"}, {"FitToNewPage", "On"}, {"OutputPaperSize", "A3"}}, u"141%"},
      {{{"PDLKind", "PCL"}, {"FitToNewPage", "Auto"}, {"OutputPaperSize", "A3"}}, u"100%"},
      {{{"PDLKind", "PS"}, {"PaperSize", "A3"}, {"FitToNewPage", "On"}, {"OutputPaperSize", "A4"}}, u"70%"},
      {{{"PDLKind", "PCL"}, {"MultipleUp", "2Up"}}, u"[N-up]"},
      {{{"PDLKind", "PCL"}, {"PageLayout", "Booklet"}}, u"[N-up]"},
      {{{"PDLKind", "PCL"}, {"PaperSize", ""}}, u""},
      {{{"PDLKind", "PCL"}, {"FitToNewPage", "On"}, {"OutputPaperSize", ""}}, u""},
      // A size the device model does not know gives 0.
      {{{"PDLKind", "PCL"}, {"FitToNewPage", "On"}, {"OutputPaperSize", "Letter"}}, u"0%"},
      // PLW: the paper names without their dimensions, then the zoom.
      {{{"PDLKind", "PLW"}}, u"A4 100%"},
      {{{"PDLKind", "PLW"}, {"OutputPaperSize", "A3"}}, u"A4 -> A3 141%"},
      {{{"PDLKind", "PLW"}, {"PaperSize", "A3"}, {"OutputPaperSize", "A4"}}, u"A3 -> A4 70%"},
      {{{"PDLKind", "PLW"}, {"ApplicationZoom", "On"}, {"SpecifyZoomValue", "85"}}, u"A4 85%"},
      {{{"PDLKind", "PLW"}, {"ApplicationZoom", "On"}, {"SpecifyZoomValue", ""}, {"OutputPaperSize", "A3"}},
       u"A4 -> A3"},
      {{{"PDLKind", "PLW"}, {"MultipleUp", "4Up"}, {"OutputPaperSize", "A3"}}, u"A4 -> A3[N-up]"},
      {{{"PDLKind", "PLW"}, {"OutputPaperSize", ""}}, u""},
  };
  // Taken before the first case, because the cases both change settings and remove them.
  const auto defaults = data.settings;
  for (const auto& c : cases) {
    data.settings = defaults;
    for (const auto& [feature, value] : c.settings) {
      if (value.empty()) {
        data.settings.erase(feature);
      } else {
        data.settings[feature] = value;
      }
    }
    text->Update(refresh);
    // Looks before reading, since operator[] on a map would add an empty PDLKind.
    const std::string name = data.settings.count("PDLKind") ? data.settings["PDLKind"] : "";
    EXPECT_EQ(text->GetZoomText(), c.shown) << name << " " << c.settings.size();
    // The window must show the same text as the control object returns, so an update that did not
    // reach the screen would fail here.
    EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 10)), c.shown) << name;
  }
}

// The limit of ten counts the format's leading blank: " zoom 100% of the page" is cut to " zoom
// 100%". The paper name in front is not part of the count, and " 100 %s %n" just fits with exactly
// ten.
TEST_F(ZoomInfoTest, TheZoomFormatIsFilledSafelyAndKeptShort) {
  data.settings["PDLKind"] = "PLW";
  auto text = Open("TXT_D007_ZoomInfo");
  const struct {
    const char16_t* format;
    std::u16string shown;
  } cases[] = {
      {u" %d%%", u"A4 100%"},
      // Only the first placeholder takes the zoom; the rest stays text.
      {u" %s %s %n", u"A4 100 %s %n"},
      {u"%x%d%d", u"A4%x100%d"},
      // At most ten characters of the filled format.
      {u" zoom %d%% of the page", u"A4 zoom 100%"},
      {u"", u"A4"},
  };
  for (const auto& c : cases) {
    // The string is changed after the control was opened, so Update has to fetch the format again.
    data.strings[13502] = c.format;
    text->Update(refresh);
    // Narrows the format one character at a time for the failure message, which works because the
    // formats are plain ASCII.
    EXPECT_EQ(text->GetZoomText(), c.shown)
        << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
  }
}

TEST_F(ZoomInfoTest, TheTooltipShowsTheTextAndIsAlwaysOnForThePlwPaperPages) {
  data.settings["PDLKind"] = "PLW";
  // Switched off first, so that a tooltip reported as enabled must have another reason than this
  // setting.
  data.settings["pfsst_UseToolTip"] = "Off";
  auto dialog_text = Open("TXT_D007_ZoomInfo");
  auto basic_text = Open("TXT_T013_PaperSizeZoomInfo");
  // The tooltip repeats the control's text, so the text is worked out before it is asked for.
  basic_text->Update(refresh);
  NMTTDISPINFOW info{};
  // A tooltip asks for its text by WM_NOTIFY, with lParam pointing to the structure to fill. The
  // answer is therefore read from "info", not from the return value.
  Qvpf::CMsgInfo ask(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), dialog);
  EXPECT_EQ(basic_text->GetToolTipText(ask), 0);
  // Stops the test if no text was set, because building a string from a null pointer is undefined.
  ASSERT_TRUE(info.lpszText);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.lpszText)), u"A4 100%");
  EXPECT_TRUE(basic_text->IsToolTipEnabled());
  // Same driver and same setting as the line above, so the item's name makes the difference.
  EXPECT_FALSE(dialog_text->IsToolTipEnabled());
  data.settings["pfsst_UseToolTip"] = "On";
  EXPECT_TRUE(dialog_text->IsToolTipEnabled());
  data.settings["pfsst_UseToolTip"] = "Off";
  // Away from PLW the T013 item follows the setting as well.
  data.settings["PDLKind"] = "PCL";
  EXPECT_FALSE(basic_text->IsToolTipEnabled());
}

// --- Colour-correction combos -----------------------------------------------------

TEST_F(PaperZoomTest, GeneralModeShowsTheColourCorrectionCombosDisabled) {
  data.features["RGBColorCorrection"].options = {{"Perceptual", u"Perceptual"}, {"Saturation", u"Saturation"}};
  data.features["RGBColorCorrection"].display = u"RGB";
  data.settings["RGBColorCorrection"] = "Perceptual";
  // Control 30 belongs to the same layout item as the combo and has to be shown and enabled
  // together with it.
  data.layout["CMB_D022_RGBColorCorrection"] = FakeItem(9, "RGBColorCorrection", 80, 30);
  Qvpf::CComboBox_RGBColorCorrection box(&owner, &data, dialog, "CMB_D022_RGBColorCorrection");
  ASSERT_TRUE(box.Initialize(nullptr));
  // In "General" mode the outcome is the same whether the rule is hide or none. In "Expert" mode
  // the rule decides: hide removes the controls, dimout leaves them visible but disabled, and none
  // leaves them usable.
  const struct {
    const char* mode;
    int rule;
    bool shown;
    bool enabled;
  } cases[] = {
      {"General", Qvpf::kConstraintHide, true, false}, {"General", Qvpf::kConstraintNone, true, false},
      {"Expert", Qvpf::kConstraintHide, false, false}, {"Expert", Qvpf::kConstraintDimout, true, false},
      {"Expert", Qvpf::kConstraintNone, true, true},
  };
  for (const auto& c : cases) {
    // Mode and rule are both set before Update, which has to bring back controls that an earlier
    // case hid or disabled.
    data.settings["GraphicsMode"] = c.mode;
    data.features["RGBColorCorrection"].kind = c.rule;
    box.Update(refresh);
    for (int id : {80, 30}) {
      EXPECT_EQ(Shown(id), c.shown) << c.mode << " " << c.rule << " " << id;
      EXPECT_EQ(Enabled(id), c.enabled) << c.mode << " " << c.rule << " " << id;
    }
  }
}

}  // namespace
