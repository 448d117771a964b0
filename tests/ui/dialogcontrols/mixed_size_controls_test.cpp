// The mixed-size dialog's controls: the paired size and the explanation, the
// ready-made preview pictures of both patterns and their tables.
#include "ui/dialogcontrols/mixed_size_controls.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/controls.h"
#include "settings/mix_size_rules.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/mixed_size_fixture.h"
#include "ui/dialogcontrols/mixed_size_tables.h"

namespace {

using qvtest::FakeItem;

// Starts from an A4 portrait sheet with mixed sizes on and no finishing. Cases change single
// settings from there, so an expected picture or text can be traced to what the case names.
class MixedSizeControlsTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    qvtest::UseMixSizeLists(data);
    data.features["PaperSize"].display = u"Paper Size";
    data.features["PaperSize"].options = {
        {"A3", u"A3 (297 x 420 mm)"}, {"A4", u"A4 (210 x 297 mm)"}, {"Legal", u"Legal"}};
    data.features["MixPageSize"].display = u"Paired size";
    data.features["MixSizeInfo"].display = u"Info";
    // The two possible explanations are display names of these features, so the text on the screen
    // shows which of them the control chose.
    data.features["MixSizeInfo_A"].display = u"Text A";
    data.features["MixSizeInfo_B"].display = u"Text B";
    data.features["EnableMixSizePrint"].options = {{"True", u"On"}, {"False", u"Off"}};
    // The colon after the label comes from this string: "Paired size" is shown as "Paired size:".
    data.strings[3] = u":";
    // The last number is the item that receives the label, apart from item 10 for the value.
    data.layout["TXT_D010_MixPageSize"] = FakeItem(5, "MixPageSize", 10, 30);
    data.layout["TXT_D010_MixSizeInfo"] = FakeItem(5, "MixSizeInfo", 11);
    data.layout["CHK_D010_EnableMixSizePrint"] = FakeItem(18, "EnableMixSizePrint", 20);
    data.layout["BMP_D010_MixBitmap"] = FakeItem(20, "MixSizeInfo", 12);
    // This replaces the whole map, including what the base setup stored, so the two settings below
    // have to be added after it.
    data.settings = qvtest::MixSizeSettings();
    data.settings["FitToOrientation"] = "Off";
    data.settings["BindPosition"] = "Pattern1";
  }
  std::u16string Text(int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
  }
  template <class T>
  std::u16string UpdatedText(T& control, int id) {
    Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
    control.Update(refresh);
    return Text(id);
  }
  // Sets the check box on the screen and leaves the EnableMixSizePrint setting alone, so tests can
  // let the two differ.
  void Check(bool on) { CheckDlgButton(dialog, 20, on ? BST_CHECKED : BST_UNCHECKED); }
};

TEST_F(MixedSizeControlsTest, ThePairedSizeShowsThePairsDisplayName) {
  Qvpf::CStaticText_MixPageSize control(&owner, &data, dialog, "TXT_D010_MixPageSize", 3, "DLG_D010_MixedSizeSettings");
  ASSERT_TRUE(control.Initialize(nullptr));
  data.settings["PaperSize"] = "A3";
  EXPECT_EQ(UpdatedText(control, 10), u"A4 (210 x 297 mm)");
  EXPECT_EQ(Text(30), u"Paired size:") << "the label goes to the title";
  EXPECT_EQ(control.GetTitleWindow(), GetDlgItem(dialog, 30));
  EXPECT_NE(Qvpf::CCtrlBase::SharedTitleFont(), nullptr) << "in the bold title font";
  // Legal is itself among the options of PaperSize, so the empty text means that it has no paired
  // size, not that a name is missing.
  data.settings["PaperSize"] = "Legal";
  EXPECT_EQ(UpdatedText(control, 10), u"");
  data.settings["PaperSize"] = "B4";  // paired with B5, which the feature does not offer
  EXPECT_EQ(UpdatedText(control, 10), u"");
}

TEST_F(MixedSizeControlsTest, TheExplanationFollowsTheFamilyOrientationsAndRotation) {
  Qvpf::CStaticText_MixPageInfo control(&owner, &data, dialog, "TXT_D010_MixSizeInfo", 0, "DLG_D010_MixedSizeSettings");
  ASSERT_TRUE(control.Initialize(nullptr));
  struct Case {
    const char* enable;
    const char* pattern;
    const char* fit;
    const char* paper;
    const char* orientation;
    const char* mix;
    const char* rotation;
    const char16_t* expected;
  };
  // Where a crossing is listed both with Off and with a rotation equal to the sheet's own
  // orientation, the two give opposite texts: A4 portrait with landscape goes from B to A, and A3
  // landscape with portrait does the same. All keeps the answer of Off. In the second pattern with
  // fitting on, A5 still gives B although it is in neither list, so the paper plays no part there.
  const Case cases[] = {
      // Small paper: the crossed orientations give B without rotation, A with.
      {"True", "First", "Off", "A4", "Portrait", "Landscape", "Off", u"Text B"},
      {"True", "First", "Off", "A4", "Portrait", "Landscape", "Portrait", u"Text A"},
      {"True", "First", "Off", "A4", "Portrait", "Landscape", "All", u"Text B"},
      {"True", "First", "Off", "A4", "Portrait", "Portrait", "Off", u"Text A"},
      {"True", "First", "Off", "A4", "Landscape", "Portrait", "Landscape", u"Text B"},
      // Large paper: the other crossing.
      {"True", "First", "Off", "A3", "Landscape", "Portrait", "Off", u"Text B"},
      {"True", "First", "Off", "A3", "Landscape", "Portrait", "Landscape", u"Text A"},
      {"True", "First", "Off", "A3", "Portrait", "Landscape", "Off", u"Text A"},
      {"True", "First", "Off", "A3", "Portrait", "Landscape", "Portrait", u"Text B"},
      // Off, and a size in neither list.
      {"False", "First", "Off", "A4", "Portrait", "Landscape", "Off", u"Text A"},
      {"False", "Second", "On", "A4", "Portrait", "Portrait", "All", u"Text A"},
      {"True", "First", "Off", "A5", "Portrait", "Landscape", "Off", u"Text A"},
      // The second pattern fitting to the orientation: only the rotation counts.
      {"True", "Second", "On", "A5", "Portrait", "Portrait", "Portrait", u"Text B"},
      {"True", "Second", "On", "A4", "Portrait", "Landscape", "Off", u"Text A"},
      {"True", "Second", "Off", "A4", "Portrait", "Landscape", "Off", u"Text B"},
  };
  for (const Case& c : cases) {
    // Every case writes all seven settings, so none depends on the one before it and rows can be
    // added or moved freely. The control is the same throughout and has to read them anew at each
    // refresh.
    data.settings["EnableMixSizePrint"] = c.enable;
    data.settings["pfsst_MixSizeSettingPattern"] = c.pattern;
    data.settings["FitToOrientation"] = c.fit;
    data.settings["PaperSize"] = c.paper;
    data.settings["Orientation"] = c.orientation;
    data.settings["MixPageOrientation"] = c.mix;
    data.settings["ImageRotation"] = c.rotation;
    EXPECT_EQ(UpdatedText(control, 11), c.expected) << c.enable << " " << c.pattern << " " << c.fit << " " << c.paper
                                                    << " " << c.orientation << " " << c.mix << " " << c.rotation;
  }
}

TEST_F(MixedSizeControlsTest, TheCurrentPaperSizeIsLookedUpInTheMacrosList) {
  EXPECT_TRUE(Qvpf::IsCurrentPaperSizeIn(&data, Qvpf::kMacroPaperSizeSmall));
  EXPECT_FALSE(Qvpf::IsCurrentPaperSizeIn(&data, Qvpf::kMacroPaperSizeBig));
  data.macros.erase("@CM_PaperSize_Small");
  EXPECT_FALSE(Qvpf::IsCurrentPaperSizeIn(&data, Qvpf::kMacroPaperSizeSmall)) << "a macro that cannot be evaluated";
  // The macro for large sizes is still in place here, so the false result comes from the missing
  // paper size alone.
  data.settings.erase("PaperSize");
  data.settings["x"] = "";
  EXPECT_FALSE(Qvpf::IsCurrentPaperSizeIn(&data, Qvpf::kMacroPaperSizeBig)) << "no paper size";
  EXPECT_FALSE(Qvpf::IsCurrentPaperSizeIn(nullptr, Qvpf::kMacroPaperSizeBig));
}

TEST_F(MixedSizeControlsTest, TheReadyMadePictureComesFromTheKeyOfEightSettings) {
  Qvpf::CBitmapCtrl_MixBitmap control(&owner, &data, dialog, "BMP_D010_MixBitmap");
  // Without the check mark the control shows a default picture and never gets as far as the key.
  Check(true);
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    int expected;
  };
  // The picture numbers do not follow the order of the keys: 1032 gives 55801 but the smaller 1028
  // gives 55808, so the picture has to be looked up and cannot be calculated. A size without a
  // pair shows 56568, and for A5 that holds in landscape too, unlike the default of a cleared
  // check box.
  const Case cases[] = {
      {{}, 55800},                                            // key 1024
      {{{"ZFoldHalfSheetOrientation", "RightBind"}}, 55801},  // 1032
      {{{"MixPageOrientation", "Landscape"}}, 55802},         // 1040
      {{{"ZFoldHalfSheet", "On"}}, 55808},                    // 1028
      {{{"PaperSize", "A5"}, {"Orientation", "Landscape"}}, 56568},
      {{{"PaperSize", "Legal"}}, 56568},
  };
  for (const Case& c : cases) {
    // Each case works on the settings from the setup. They are put back at the end of the round,
    // or the changes would add up from case to case.
    auto settings = data.settings;
    for (const auto& [feature, option] : c.settings) data.settings[feature] = option;
    EXPECT_EQ(control.GetBitmapId(), c.expected) << c.settings.size();
    data.settings = settings;
  }
  // Two staples are two staples, on four sheets or not.
  data.settings["StapleInMenu"] = "Staple2";
  const int two = control.GetBitmapId();
  data.settings["StapleInMenu"] = "Staple4";
  EXPECT_EQ(control.GetBitmapId(), two);
  data.settings["StapleInMenu"] = "Staple1";
  // A single staple has a picture of its own, which shows that the match above is not simply a
  // setting the control ignores.
  EXPECT_NE(control.GetBitmapId(), two);
}

TEST_F(MixedSizeControlsTest, AClearedCheckBoxShowsTheDefaultPictureByOrientation) {
  Qvpf::CBitmapCtrl_MixBitmap control(&owner, &data, dialog, "BMP_D010_MixBitmap");
  // EnableMixSizePrint is True in the shared settings, so the default picture in this test can
  // only come from the cleared box.
  Check(false);
  data.settings["PaperSize"] = "A3";
  // A3 and a staple would lead to another picture with the box checked. Here just the orientation
  // may count: 56568 for portrait and 56569 for landscape.
  data.settings["StapleInMenu"] = "Staple1";
  EXPECT_EQ(control.GetBitmapId(), 56568);
  data.settings["Orientation"] = "Landscape";
  EXPECT_EQ(control.GetBitmapId(), 56569);
  data.settings["EnableMixSizePrint"] = "True";
  EXPECT_EQ(control.GetBitmapId(), 56569) << "the box on the screen decides, not the setting";
}

TEST_F(MixedSizeControlsTest, ASettingThatCannotBeReadKeepsItsLastValueForEveryControl) {
  Check(true);
  {
    // The inner block destroys the first control before the second is built, so the remembered
    // value cannot be held by either object.
    Qvpf::CBitmapCtrl_MixBitmap first(&owner, &data, dialog, "BMP_D010_MixBitmap");
    data.settings["MixPageOrientation"] = "Landscape";
    EXPECT_EQ(first.GetBitmapId(), 55802);
  }
  Qvpf::CBitmapCtrl_MixBitmap second(&owner, &data, dialog, "BMP_D010_MixBitmap");
  // With the setting gone, a control without memory could not arrive at landscape. 55802 is the
  // landscape picture from the table of keys, where portrait gives 55800.
  data.settings.erase("MixPageOrientation");
  EXPECT_EQ(second.GetBitmapId(), 55802) << "remembered across controls";
  EXPECT_EQ(Qvpf::CBitmapCtrl_MixBitmap::RememberedSettings()[3].second, "Landscape");
  // Every refresh redraws the preview.
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  EXPECT_EQ(second.Update(refresh), 1);
  EXPECT_EQ(second.Update(refresh), 1);
}

TEST_F(MixedSizeControlsTest, ThePictureMapHoldsEveryListedPair) {
  Qvpf::CBitmapCtrl_MixBitmap control(&owner, &data, dialog, "BMP_D010_MixBitmap");
  const auto pairs = Qvpf::MixPicturePairs("MAP");
  // The size is asserted first because the loop relies on it: the pictures run without a gap from
  // 55800 to 55800 + 769 = 56569.
  ASSERT_EQ(pairs.size(), 770u);
  std::set<std::uint32_t> keys;
  for (std::size_t n = 0; n < pairs.size(); ++n) {
    EXPECT_EQ(pairs[n].second, 55800 + n) << n;
    EXPECT_GE(pairs[n].first, 1024u);
    EXPECT_LE(pairs[n].first, 4097u);
    keys.insert(pairs[n].first);
  }
  EXPECT_EQ(keys.size(), 770u) << "every key once";
  // A map drops repeated keys, so the full 770 here confirms that the control took over every
  // pair. The last two keys, 4096 and 4097, hold the default pictures.
  EXPECT_EQ(control.GetBitmapMap().size(), 770u);
  EXPECT_EQ(control.GetBitmapMap().at(4096), 56568u);
  EXPECT_EQ(control.GetBitmapMap().at(4097), 56569u);
}

TEST_F(MixedSizeControlsTest, TheSecondPatternsCodePicksItsPicture) {
  Qvpf::CBitmapCtrl_MixBitmap_Second control(&owner, &data, dialog, "BMP_D010_MixBitmap");
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    std::uint32_t code;
    int picture;
  };
  // The code is built from hexadecimal digits. From the right, 0x21111 has size, orientation,
  // other orientation and rotation, then the fit: 2 when fitting is off, 11 or 21 when it is on,
  // depending on BindPosition. A landscape partner turns the third digit into 2, giving 0x21211.
  // Different codes may share a picture, as 0x21111 and 0x111111 do.
  const Case cases[] = {
      {{}, 0x21111, 27202},
      {{{"FitToOrientation", "On"}}, 0x111111, 27202},
      {{{"FitToOrientation", "On"}, {"BindPosition", "Pattern2"}}, 0x211111, 27235},
      {{{"MixPageOrientation", "Landscape"}}, 0x21211, 27201},
      {{{"MixPageOrientation", "Landscape"}, {"FitToOrientation", "On"}}, 0x111211, 27200},
      {{{"PaperSize", "A5"}}, 0, 27264},
      {{{"PaperSize", "A5"}, {"Orientation", "Landscape"}}, 0, 27265},
      {{{"EnableMixSizePrint", "False"}}, 0x21111, 27264},
  };
  for (const Case& c : cases) {
    auto settings = data.settings;
    for (const auto& [feature, option] : c.settings) data.settings[feature] = option;
    // The code and the picture are checked separately because they part ways when mixed sizes are
    // off: the code is still 0x21111, but the picture is the default 27264. This control follows
    // the setting, whereas the first pattern follows the check box.
    EXPECT_EQ(control.PictureCode(), c.code) << c.code;
    EXPECT_EQ(control.GetBitmapId(), c.picture) << c.code;
    data.settings = settings;
  }
  data.settings.erase("FitToOrientation");
  // This control has read FitToOrientation in every case above, yet the code is 0 once it is gone.
  // Unlike the first pattern it keeps no last value and falls back to the default picture.
  EXPECT_EQ(control.PictureCode(), 0u);
  EXPECT_EQ(control.GetBitmapId(), 27264);
}

TEST_F(MixedSizeControlsTest, TheCodeTableHoldsOneRowPerCode) {
  const auto pairs = Qvpf::MixPicturePairs("CODE");
  // 96 is the number of combinations: 2 sizes, 2 orientations, 2 other orientations, 4 rotations
  // and 3 kinds of fit.
  ASSERT_EQ(pairs.size(), 96u);
  std::set<std::uint32_t> codes;
  for (const auto& [code, picture] : pairs) {
    codes.insert(code);
    // The range has 64 numbers for 96 codes, so some codes must share a picture. The defaults
    // 27264 and 27265 lie just outside it and are not reached through the table.
    EXPECT_GE(picture, 27200u);
    EXPECT_LE(picture, 27263u);
    // size, orientation, other orientation, rotation and fit: one value each
    EXPECT_TRUE((code & 0xF) == 1 || (code & 0xF) == 2) << std::hex << code;
    EXPECT_TRUE((code & 0xF0) == 0x10 || (code & 0xF0) == 0x20) << std::hex << code;
    EXPECT_TRUE((code & 0xF00) == 0x100 || (code & 0xF00) == 0x200) << std::hex << code;
    const std::uint32_t rotation = code & 0xF000;
    EXPECT_TRUE(rotation == 0x1000 || rotation == 0x2000 || rotation == 0x4000 || rotation == 0x8000);
    // The fit takes two digits, so the mask covers both. 0x20000 has just the lower one set, and
    // 0x110000 and 0x210000 differ in the upper one.
    const std::uint32_t fit = code & 0xFF0000;
    EXPECT_TRUE(fit == 0x20000 || fit == 0x110000 || fit == 0x210000) << std::hex << code;
  }
  EXPECT_EQ(codes.size(), 96u);
}

}  // namespace
