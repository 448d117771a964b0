// The graphics tab's controls: the image-shift summary in millimetres and
// inches (64-bit conversion, the sign after rounding), the zoom box that
// checks its text only on the graphics tab, the slider whose state reaches
// its companion items, and the toner-save title that follows the control the
// layout binds it to.  The colour tabs' controls: the image-type preview's
// key and picture by page description, the colour-correction lists hidden
// in "General" mode and the colour Defaults that empty both profiles first.
#include "ui/dialogcontrols/graphics_controls.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/dialogcontrols/dialog_controls_fixture.h"
#include "ui/dialogcontrols/dialog_factory.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

using GraphicsControlsTest = qvtest::DialogControlsTest;

// --- Image shift summary --------------------------------------------------------

class ImageShiftSummaryTest : public GraphicsControlsTest {
 protected:
  // Starts with the position switched on and set to "Adjust", the combination in which the summary
  // shows both of its lines. The tests remove or change these settings to make a line disappear.
  void SetUp() override {
    GraphicsControlsTest::SetUp();
    data.features["PrintPosition"].options = {{"Center", u"Centre"}, {"Adjust", u"Adjust"}};
    data.features["SpecifyPrintPosition"].options = {{"On", u"On"}, {"Off", u"Off"}};
    data.features["PrintPositionTitle"].display = u"Print Position";
    data.features["AdjustPrintPosition"].display = u"Shift";
    // The summary does not use these texts for inches: the expected strings carry a double quote
    // mark there, not "inch".
    data.features["Units"].options = {{"Millimeter", u"mm"}, {"Inches", u"inch"}};
    data.layout["EDT_T005_ImageShiftSummary"] = FakeItem(12, "PrintPosition", 60);
    data.settings["SpecifyPrintPosition"] = "On";
    data.settings["PrintPosition"] = "Adjust";
  }
  // Passes the units as the feature's default option, not as a setting, because that is where the
  // summary looks for them. The box must have been opened by the test beforehand; the returned
  // text is what the window shows after an update.
  std::u16string Summary(const char* units, int left_right, int up_down) {
    data.features["Units"].attributes["DefaultOption"] = {units};
    data.settings["LeftRightShift"] = std::to_string(left_right);
    data.settings["UpDownShift"] = std::to_string(up_down);
    box->Update(refresh);
    return plat::WindowText(GetDlgItem(dialog, 60));
  }
  // Empty after the set-up; each test opens it before its first call of Summary.
  std::unique_ptr<Qvpf::CEditBox_ImageShiftSummary> box;
};

// Shifts are stored in tenths of a millimetre, so 25 shows as 2.5mm. For inches the magnitude is
// multiplied by 1000 and divided by 254, which gives thousandths, then rounded to hundredths by
// adding 5 and dividing by 10. The sign is put on afterwards, and only if the rounded value is not
// 0.
TEST_F(ImageShiftSummaryTest, ShowsBothShiftsInTheUnitsOfTheDescription) {
  box = Open<Qvpf::CEditBox_ImageShiftSummary>("EDT_T005_ImageShiftSummary");
  // No default unit has been set at this point, so this is the single decimal of the millimetre
  // display.
  EXPECT_EQ(box->GetDecimalPlaces(), 1);
  // Common to all rows, since position and switch stay the same; only the text after "Shift: "
  // varies.
  const std::u16string first = u"Print Position: On\r\nShift: ";
  const struct {
    const char* units;
    int left_right;
    int up_down;
    std::u16string shifts;
  } cases[] = {
      {"Millimeter", 25, -10, u"X:2.5mm, Y:-1.0mm"},
      {"Millimeter", 0, -1, u"X:0.0mm, Y:-0.1mm"},
      {"Millimeter", 254, -25, u"X:25.4mm, Y:-2.5mm"},
      // Hundredths of an inch: 25 -> (98 + 5) / 10 = 10; 254 -> 100.
      {"Inches", 25, 254, u"X:0.10\", Y:1.00\""},
      // 1 and -1 round to 0: the sign of the stored value is lost with it.
      {"Inches", 1, -1, u"X:0.00\", Y:0.00\""},
      // 13 -> (51 + 5) / 10 = 5, and -13 alike with its sign.
      {"Inches", 13, -13, u"X:0.05\", Y:-0.05\""},
      // 2147483648 x 1000 / 254 = 8454660031, + 5, / 10 = 845466003 (and
      // 2147483647 gives 8454660027, the same after rounding).
      {"Inches", INT_MIN, INT_MAX, u"X:-8454660.03\", Y:8454660.03\""},
      {"Millimeter", INT_MIN, INT_MAX, u"X:-214748364.8mm, Y:214748364.7mm"},
      // Anything but "Inches" counts as millimetres.
      {"inches", 25, 0, u"X:2.5mm, Y:0.0mm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Summary(c.units, c.left_right, c.up_down), first + c.shifts) << c.units << " " << c.left_right;
  }
  // Without the units feature's default: millimetres.
  data.features.erase("Units");
  data.settings["LeftRightShift"] = "7";
  // Summary is not used here because its features["Units"] would create the erased feature again.
  // The vertical shift is still the 0 of the last row, hence "Y:0.0mm".
  box->Update(refresh);
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 60)), first + u"X:0.7mm, Y:0.0mm");
}

// The on/off line needs SpecifyPrintPosition to be readable, and the shift line needs
// PrintPosition to be "Adjust". The two are independent, so either may stand alone.
TEST_F(ImageShiftSummaryTest, LinesAreLeftOutWithoutTheirSettings) {
  box = Open<Qvpf::CEditBox_ImageShiftSummary>("EDT_T005_ImageShiftSummary");
  data.settings.erase("SpecifyPrintPosition");
  EXPECT_EQ(Summary("Millimeter", 25, -10), u"Shift: X:2.5mm, Y:-1.0mm");
  data.settings["SpecifyPrintPosition"] = "Off";
  data.settings["PrintPosition"] = "Center";
  // The first line keeps its CR LF even when no shift line follows.
  EXPECT_EQ(Summary("Millimeter", 25, -10), u"Print Position: Off\r\n");
  data.settings.erase("SpecifyPrintPosition");
  EXPECT_EQ(Summary("Millimeter", 25, -10), u"");
  // An unreadable shift counts as 0.
  data.settings["PrintPosition"] = "Adjust";
  data.settings.erase("UpDownShift");
  // Updated directly, as Summary would write the erased UpDownShift back. The horizontal 25
  // remains from the call before.
  box->Update(refresh);
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 60)), u"Shift: X:2.5mm, Y:0.0mm");
}

// --- Application zoom -------------------------------------------------------------

TEST_F(GraphicsControlsTest, TheZoomBoxChecksAndCommitsOnlyOnTheGraphicsTab) {
  data.features["AppZoomValue"].display = u"Zoom";
  // The allowed range is 25 to 400, so 999, 5 and 1 are refused when checked, and 150 and 200
  // pass.
  data.features["AppZoomValue"].attributes["*MinValue:"] = {"25"};
  data.features["AppZoomValue"].attributes["*MaxValue:"] = {"400"};
  data.layout["EDT_T005_AppZoomValue"] = FakeItem(12, "AppZoomValue", 60);
  data.settings["AppZoomValue"] = "100";
  data.strings[4030] = u"Out of Range";
  data.strings[4031] = u"%1 takes %2 to %3.";
  auto box = Open<Qvpf::CEditBox_AppZoomValue>("EDT_T005_AppZoomValue");
  HWND edit = GetDlgItem(dialog, 60);
  // Away from the graphics tab Validate reports success without looking at the text, so even "abc"
  // passes and the setting stays at 100. The last row shows that a "DOCPROP:" prefix before the
  // tab's name still counts as the graphics tab.
  const struct {
    const char* display;  // "CurrentDisplay"; null: not readable
    const char16_t* text;
    bool valid;
    const char* stored;
    std::size_t boxes;
  } cases[] = {
      {"TAB_T001_Basic", u"999", true, "100", 0},
      {"DLG_D007_PaperSize", u"abc", true, "100", 0},
      {nullptr, u"5", true, "100", 0},
      {"TAB_T005_Graphics", u"999", false, "100", 1},
      {"TAB_T005_Graphics", u"150", true, "150", 0},
      {"DOCPROP:TAB_T005_Graphics", u"200", true, "200", 0},
  };
  for (const auto& c : cases) {
    data.settings["AppZoomValue"] = "100";
    if (c.display) {
      data.settings["CurrentDisplay"] = c.display;
    } else {
      data.settings.erase("CurrentDisplay");
    }
    // Loads the stored 100 into the box before the new text is typed, so no row starts from the
    // text of the row before.
    box->Update(refresh);
    plat::ClearMessageBoxes();
    // Emptied right before the check, so the log holds only what Validate itself writes.
    data.writes.clear();
    SetWindowTextW(edit, c.text);
    EXPECT_EQ(box->Validate(), c.valid) << (c.display ? c.display : "(none)");
    EXPECT_EQ(data.settings["AppZoomValue"], c.stored) << (c.display ? c.display : "(none)");
    EXPECT_EQ(plat::MessageBoxes().size(), c.boxes) << (c.display ? c.display : "(none)");
    // No row types "100", so this condition selects just the rows that are off the graphics tab.
    // For them it is not enough that the value is unchanged; no write may happen at all.
    if (c.valid && std::string(c.stored) == "100") {
      EXPECT_TRUE(data.writes.empty());
    }
  }
  // The refused text was put back.
  data.settings["CurrentDisplay"] = "TAB_T005_Graphics";
  SetWindowTextW(edit, u"1");
  EXPECT_FALSE(box->Validate());
  // The value put back is the 200 accepted by the last row, not the 100 the test began with.
  EXPECT_EQ(plat::WindowText(edit), u"200");
  plat::ClearMessageBoxes();
}

TEST_F(GraphicsControlsTest, TheZoomSliderStateReachesItsCompanionItems) {
  HWND slider = Child(u"msctls_trackbar32", 70);
  ASSERT_TRUE(slider);
  // Creates the five companions, 10533 to 10537, and one more on either side, to catch a range
  // that is off by one.
  for (int id = 10532; id <= 10538; ++id) ASSERT_TRUE(Child(u"Static", id));
  data.features["AppZoomValue"].display = u"Zoom";
  data.features["AppZoomValue"].attributes["*MinValue:"] = {"25"};
  data.features["AppZoomValue"].attributes["*MaxValue:"] = {"400"};
  // The item has two control ids, 70 for the slider and 30 as its second; both must follow the
  // state along with the companions.
  data.layout["SLD_T005_AppZoomValue"] = FakeItem(25, "AppZoomValue", 70, 30);
  data.settings["AppZoomValue"] = "100";
  auto control = Open<Qvpf::CSliderCtrl_AppZoomValue>("SLD_T005_AppZoomValue");
  const struct {
    int kind;
    bool shown;
    bool enabled;
  } cases[] = {
      {Qvpf::kConstraintDimout, true, false},
      {Qvpf::kConstraintHide, false, false},
      {Qvpf::kConstraintNone, true, true},
  };
  for (const auto& c : cases) {
    data.features["AppZoomValue"].kind = c.kind;
    // The state is taken from the feature's constraint at each update, so changing the kind and
    // updating is all a row needs.
    control->Update(refresh);
    for (int id : {70, 30, 10533, 10534, 10535, 10536, 10537}) {
      EXPECT_EQ(Shown(id), c.shown) << c.kind << " item " << id;
      EXPECT_EQ(Enabled(id), c.enabled) << c.kind << " item " << id;
    }
    // The neighbours outside the range are left alone.
    for (int id : {10532, 10538}) {
      EXPECT_TRUE(Shown(id)) << c.kind << " item " << id;
      EXPECT_TRUE(Enabled(id)) << c.kind << " item " << id;
    }
  }
}

// --- Toner save -------------------------------------------------------------------

TEST_F(GraphicsControlsTest, TheTonerSaveTitleFollowsTheControlItIsBoundTo) {
  HWND combo = Child(u"ComboBox", 80, CBS_DROPDOWNLIST, {130, 60, 250, 260});
  ASSERT_TRUE(combo);
  data.features["TonerSave"].options = {{"Off", u"Off"}, {"On", u"On"}};
  // Despite its item name the combo box works on TonerSaveLevel, while the check box works on
  // TonerSave. That lets the test hide one without the other.
  data.features["TonerSaveLevel"].options = {{"Off", u"Off"}, {"Low", u"Low"}};
  data.settings["TonerSave"] = "Off";
  data.settings["TonerSaveLevel"] = "Off";
  data.layout["CHK_T005_TonerSave"] = FakeItem(18, "TonerSave", 20);
  data.layout["CMB_T005_TonerSave"] = FakeItem(9, "TonerSaveLevel", 80);
  // "TonerSaveTitle" ties the title to the check box and "TonerSaveTitleComboBox" ties it to the
  // combo box. In the third row the check box is hidden but the combo is not, so the title stays.
  // With another feature, or no title item, neither control touches window 10.
  const struct {
    const char* title_feature;  // null: the layout has no title item
    bool hide_check_box;
    bool title_shown;
  } cases[] = {
      {"TonerSaveTitle", true, false},
      {"TonerSaveTitle", false, true},  // the combo is hidden, the title is not its
      {"TonerSaveTitleComboBox", true, true},
      {"TonerSaveTitleComboBox", false, false},
      {"Other", true, true},
      {nullptr, true, true},
  };
  for (const auto& c : cases) {
    if (c.title_feature) {
      data.layout["TXT_T005_TonerSave"] = FakeItem(5, c.title_feature, 10);
    } else {
      data.layout.erase("TXT_T005_TonerSave");
    }
    // A row may have hidden the title, so it is shown and enabled again before the next one.
    ShowWindow(GetDlgItem(dialog, 10), SW_SHOW);
    EnableWindow(GetDlgItem(dialog, 10), TRUE);
    // Exactly one of the two controls is hidden in each row, which tells whose state the title has
    // taken.
    data.features["TonerSave"].kind = c.hide_check_box ? Qvpf::kConstraintHide : Qvpf::kConstraintNone;
    data.features["TonerSaveLevel"].kind = c.hide_check_box ? Qvpf::kConstraintNone : Qvpf::kConstraintHide;
    auto check_box = Open<Qvpf::CCheckBox_TonerSave>("CHK_T005_TonerSave");
    // Both controls are opened anew in each round, after the title's layout entry has been
    // changed, and updated one after the other. The second must not undo what the first did to the
    // title.
    auto list = Open<Qvpf::CComboBox_TonerSave>("CMB_T005_TonerSave");
    check_box->Update(refresh);
    list->Update(refresh);
    const std::string name = c.title_feature ? c.title_feature : "(none)";
    EXPECT_EQ(Shown(20), !c.hide_check_box) << name;
    EXPECT_EQ(Shown(80), c.hide_check_box) << name;
    EXPECT_EQ(Shown(10), c.title_shown) << name;
  }
}

// --- Image-type preview -----------------------------------------------------------

class ImageTypePreviewTest : public GraphicsControlsTest {
 protected:
  // Only the image type gets an option list. The other features that enter the key are given as
  // plain settings by Use.
  void SetUp() override {
    GraphicsControlsTest::SetUp();
    data.features["ImageType"].options = {{"Standard", u"Standard"}};
    data.layout["BMP_T009_ImageTypePreview"] = FakeItem(20, "ImageType", 10);
  }
  // The settings of one case; features not given are not readable.
  void Use(const std::map<std::string, std::string>& values) {
    // All six settings are erased before the new ones are written, so no value leaks from one case
    // into the next. PDLKind is not among them and has to be set by the test.
    for (const char* f :
         {"OutputColor", "ImageType", "ImageQuality", "GraphicsMode", "RGBColorCorrection", "ImageAdjustmentMode"}) {
      data.settings.erase(f);
    }
    for (const auto& [f, o] : values) data.settings[f] = o;
  }
};

// The key is a sum of option bits. "Auto" alone gives 128 and "HighQuality" alone gives 3, so 203
// is 128 + 72 + 3, where 72 comes from "Expert" with "Saturation". In grey the image type does not
// count: "Photo" with "HighQuality" gives just 3. 640 is 128 + 512 and lacks the 2 that
// "HighResolution" adds elsewhere, so under "CMSAdjustment" the quality drops out.
TEST_F(ImageTypePreviewTest, ThePictureFollowsTheKeyOfTheOptionBits) {
  const struct {
    const char* pdl;
    std::map<std::string, std::string> settings;
    std::uint32_t key;  // 0 with id 0: no key
    int id;
  } cases[] = {
      {"PS", {{"OutputColor", "Gray"}, {"ImageQuality", "HighResolution"}}, 2, 59030},
      {"PS",
       {{"OutputColor", "Auto"},
        {"GraphicsMode", "Expert"},
        {"RGBColorCorrection", "Saturation"},
        {"ImageQuality", "HighQuality"}},
       203,
       59049},
      {"PS",
       {{"OutputColor", "Auto"}, {"GraphicsMode", "General"}, {"ImageType", "Photo"}, {"ImageQuality", "HighSpeed"}},
       137,
       59032},
      {"PS",
       {{"OutputColor", "Auto"},
        {"GraphicsMode", "Expert"},
        {"RGBColorCorrection", "AbsoluteColorimetric"},
        {"ImageQuality", "HalfSpeed"}},
       220,
       59052},
      // An output colour the map does not know shows the grey pictures.
      {"PS", {{"OutputColor", "Color"}, {"ImageType", "Photo"}, {"ImageQuality", "HighQuality"}}, 3, 59031},
      // Features the description lacks count as 0.
      {"PS", {{"OutputColor", "Auto"}}, 128, 59026},
      {"PCL",
       {{"OutputColor", "Auto"}, {"ImageAdjustmentMode", "CMSAdjustment"}, {"ImageQuality", "HighResolution"}},
       640,
       59053},
      {"PCL",
       {{"OutputColor", "Auto"},
        {"ImageAdjustmentMode", "Recommended"},
        {"ImageType", "Web"},
        {"ImageQuality", "Standard"}},
       152,
       59078},
      {"PLW", {{"OutputColor", "Auto"}, {"ImageAdjustmentMode", "ICMAdjustment"}}, 384, 59054},
      {"PLW",
       {{"OutputColor", "Auto"},
        {"ImageAdjustmentMode", "ComplementaryColorConversion"},
        {"ImageQuality", "HalfSpeed"}},
       896,
       59055},
      {"PCL", {{"OutputColor", "Auto"}, {"ImageType", "POP"}, {"ImageQuality", "HalfSpeed"}}, 172, 59070},
      {"PCL", {{"OutputColor", "Auto"}, {"ImageType", "CAD"}, {"ImageQuality", "HighResolution"}}, 162, 59077},
      // The graphics mode counts on PostScript only.
      {"PCL", {{"OutputColor", "Auto"}, {"GraphicsMode", "Expert"}, {"RGBColorCorrection", "Saturation"}}, 128, 59063},
      {"PCL", {{"OutputColor", "Gray"}, {"ImageQuality", "HighQuality"}}, 3, 59031},
  };
  for (const auto& c : cases) {
    // Must be set before the preview is made, because the constructor chooses the pictures by it.
    data.settings["PDLKind"] = c.pdl;
    Use(c.settings);
    Qvpf::CBitmapCtrl_ImageTypePreview preview(&owner, &data, dialog, "BMP_T009_ImageTypePreview");
    // The number of keys is the same for the three page descriptions in the table; the pictures
    // behind them differ.
    EXPECT_EQ(preview.KeyCount(), 58u);
    std::uint32_t key = 0;
    // Asserted first, since the key means nothing if it could not be computed.
    ASSERT_TRUE(preview.ComputeKey(key)) << c.pdl;
    EXPECT_EQ(key, c.key) << c.pdl << " " << c.id;
    EXPECT_EQ(preview.GetBitmapId(), c.id) << c.pdl << " key " << c.key;
  }
}

// The key is worked out from the current settings at each call, but the table that turns it into a
// picture is fixed by the constructor. "Web" with "Standard" gives 128 + 24 = 152 for both
// objects, yet each finds its own picture.
TEST_F(ImageTypePreviewTest, ThePicturesAreThoseOfThePageDescriptionAtConstruction) {
  Use({{"OutputColor", "Auto"}, {"ImageType", "Web"}, {"ImageQuality", "Standard"}});
  data.settings["PDLKind"] = "PS";
  Qvpf::CBitmapCtrl_ImageTypePreview made_for_ps(&owner, &data, dialog, "BMP_T009_ImageTypePreview");
  // Switched between the two constructions, so the objects differ only in the page description
  // they were made under.
  data.settings["PDLKind"] = "PCL";
  Qvpf::CBitmapCtrl_ImageTypePreview made_for_pcl(&owner, &data, dialog, "BMP_T009_ImageTypePreview");
  // Key 152 on PCL: PostScript's picture for the first, PCL's for the second.
  EXPECT_EQ(made_for_ps.GetBitmapId(), 59038);
  EXPECT_EQ(made_for_pcl.GetBitmapId(), 59078);
  // Another page description, or none, has no preview.
  for (const char* pdl : {"XPS", ""}) {
    data.settings["PDLKind"] = pdl;
    std::uint32_t key = 0;
    // An unsupported or empty page description yields no key, and the picture id is then 0, even
    // for an object that was made under a supported one.
    EXPECT_FALSE(made_for_ps.ComputeKey(key)) << pdl;
    EXPECT_EQ(made_for_ps.GetBitmapId(), 0) << pdl;
  }
  data.settings.erase("PDLKind");
  EXPECT_EQ(made_for_ps.GetBitmapId(), 0);
  // It is redrawn at every refresh, whatever changed.
  EXPECT_TRUE(made_for_ps.NeedsRedraw(0, false));
}

// --- Colour-correction lists ------------------------------------------------------

TEST_F(GraphicsControlsTest, GeneralModeHidesTheColourCorrectionLists) {
  HWND list = Child(u"ListBox", 90);
  ASSERT_TRUE(list);
  data.features["RGBColorCorrection"].options = {{"Perceptual", u"Perceptual"}, {"Saturation", u"Saturation"}};
  data.settings["RGBColorCorrection"] = "Perceptual";
  data.layout["LST_T009_RGBColorCorrection"] = FakeItem(10, "RGBColorCorrection", 90);
  auto control = Open<Qvpf::CListBox_GraphicsMode>("LST_T009_RGBColorCorrection");
  // The control brings its own constraint handler. The next check makes sure that its display
  // information asks this handler, without which the mode would have no effect on the window.
  ASSERT_TRUE(control->GetOwnHandler());
  EXPECT_EQ(control->GetDspInfo()->GetConstraintHandler(), control->GetOwnHandler());
  // "General" overrides whatever the ordinary rules say. In any other mode, and when the mode
  // cannot be read, their answer is passed on unchanged, so a dimmed list stays dimmed and
  // visible.
  const struct {
    const char* mode;  // null: not readable
    int rule;          // the ordinary rules' answer
    int kind;
    bool shown;
  } cases[] = {
      {"General", Qvpf::kConstraintNone, Qvpf::kConstraintHide, false},
      {"General", Qvpf::kConstraintDimout, Qvpf::kConstraintHide, false},
      {"Expert", Qvpf::kConstraintNone, Qvpf::kConstraintNone, true},
      {"Expert", Qvpf::kConstraintDimout, Qvpf::kConstraintDimout, true},
      {nullptr, Qvpf::kConstraintNone, Qvpf::kConstraintNone, true},
  };
  for (const auto& c : cases) {
    if (c.mode) {
      data.settings["GraphicsMode"] = c.mode;
    } else {
      data.settings.erase("GraphicsMode");
    }
    data.features["RGBColorCorrection"].kind = c.rule;
    // Asks the handler directly; the update below then checks that the same answer reaches the
    // window.
    EXPECT_EQ(control->GetOwnHandler()->GetConstraintKind("RGBColorCorrection"), c.kind);
    control->Update(refresh);
    EXPECT_EQ(Shown(90), c.shown) << (c.mode ? c.mode : "(none)") << " " << c.rule;
  }
}

// Writes are logged in order, which is how the test can tell that the profiles are emptied before
// the other defaults are restored.
TEST_F(GraphicsControlsTest, ColourDefaultsEmptyBothProfilesFirst) {
  data.features["ColorBalance"].display = u"Colour balance";
  data.features["ColorBalance"].attributes["*OEMDataType:"] = {"TEMPORARY"};
  data.features["ColorBalance"].attributes["DefaultOption"] = {"Normal"};
  data.settings["ColorBalance"] = "Warm";
  data.settings["MonitorICCSetting"] = "monitor.icc";
  data.settings["InputImageICCSetting"] = "input.icc";
  // The tab's entry lists its items. The button is given the tab's name, and through this list it
  // finds the colour balance to reset.
  data.layout["TAB_T011_Color"] = FakeItem(1, "", 0, 0, {"CMB_T011_ColorBalance", "BTN_T011_Defaults"});
  data.layout["CMB_T011_ColorBalance"] = FakeItem(9, "ColorBalance", 11);
  data.layout["BTN_T011_Defaults"] = FakeItem(14, "", 50);
  Qvpf::CButton_DefaultColor button(&owner, &data, dialog, "BTN_T011_Defaults", "TAB_T011_Color");
  // Drops anything logged while the button was being built, so that index 0 is the first write of
  // RestoreDefaults.
  data.writes.clear();
  button.RestoreDefaults();
  // Two writes for the profiles and at least one for the colour balance. Asserted because the next
  // lines index into the log.
  ASSERT_GE(data.writes.size(), 3u);
  EXPECT_EQ(data.writes[0], "MonitorICCSetting=");
  EXPECT_EQ(data.writes[1], "InputImageICCSetting=");
  EXPECT_EQ(data.settings["MonitorICCSetting"], "");
  EXPECT_EQ(data.settings["InputImageICCSetting"], "");
  // The setting goes from "Warm" to the feature's default option, "Normal".
  EXPECT_EQ(data.settings["ColorBalance"], "Normal");
}

// --- The factory ------------------------------------------------------------------

TEST_F(GraphicsControlsTest, TheFactoryBuildsTheseClassesByItemName) {
  // The preview's constructor depends on the page description, so one is set before the factory
  // builds it.
  data.settings["PDLKind"] = "PS";
  const struct {
    const char* item;
    const char* cls;
  } cases[] = {
      {"EDT_T005_ImageShiftSummary", "CEditBox_ImageShiftSummary"},
      {"EDT_T005_AppZoomValue", "CEditBox_AppZoomValue"},
      {"SLD_T005_AppZoomValue", "CSliderCtrl_AppZoomValue"},
      {"CHK_T005_TonerSave", "CCheckBox_TonerSave"},
      {"CMB_T005_TonerSave", "CComboBox_TonerSave"},
      {"BMP_T009_ImageTypePreview", "CBitmapCtrl_ImageTypePreview"},
      {"BMP_T011_ImageTypePreview", "CBitmapCtrl_ImageTypePreview"},
      {"LST_T009_RGBColorCorrection", "CListBox_GraphicsMode"},
      {"LST_T009_CMYKColorCorrection", "CListBox_GraphicsMode"},
      {"BTN_T011_Defaults", "CButton_DefaultColor"},
      {"CMB_D007_PaperSize", "CComboBox_PaperSize"},
      {"CMB_D081_PaperSize", "CComboBox_PaperSize"},
      {"TXT_D007_ZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection"},
      {"TXT_T020_ZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection"},
      {"TXT_T013_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection"},
      {"TXT_T016_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection"},
      {"TXT_D060_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection"},
      {"TXT_D061_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection"},
      {"CMB_D022_RGBColorCorrection", "CComboBox_RGBColorCorrection"},
      {"CMB_D022_CMYKColorCorrection", "CComboBox_RGBColorCorrection"},
      {"BMP_D023_INDICATOR", "CBitmapCtrl_Indicator"},
      {"SPN_D023_LowDensity", "CSpinEditBox_Density"},
      {"SPN_D023_MiddleDensity", "CSpinEditBox_Density"},
      {"SPN_D023_HighDensity", "CSpinEditBox_Density"},
      {"SPN_D049_Lightness", "CSpinEditBox_Density"},
      {"SPN_D049_Contrast", "CSpinEditBox_Density"},
      {"SPN_D049_Saturation", "CSpinEditBox_Density"},
      {"SPN_T017_Lightness", "CSpinEditBox_Density"},
      {"SPN_T017_Contrast", "CSpinEditBox_Density"},
      {"SPN_T017_Saturation", "CSpinEditBox_Density"},
  };
  // The same layout name is passed for every row, although the items belong to many tabs and
  // dialogs. The class therefore has to follow from the item name.
  const std::string layout = "TAB_T005_Graphics";
  for (const auto& c : cases) {
    // Each item gets the same kind of layout entry with no feature, so neither can help the
    // factory to choose the class.
    data.layout[c.item] = FakeItem(5, "", 0);
    const std::string item = c.item;
    const Qvpf::ControlRequest request{&owner, &data, item, dialog, layout, nullptr};
    auto control = Qvpf::CreateSpecificControl(request);
    // Stops the test at the first item the factory does not know, since the next line dereferences
    // the control.
    ASSERT_TRUE(control) << c.item;
    EXPECT_EQ(Qvpf::ControlClassName(*control), c.cls) << c.item;
  }
}

}  // namespace
