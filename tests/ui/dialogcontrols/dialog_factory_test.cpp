// The factory: dialog-specific classes by name in step order, the choices by
// settings, the construction values, the generic controls by type code, the
// menus, and what the controls own.
#include "ui/dialogcontrols/dialog_factory.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/controls_fixture.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace {

// Checks which class the dialog factory picks for an item name, type code and settings, and which
// values the new control starts with. A test first fills the fake data manager's layout, features
// and settings, then asks for a control, because the choice is made from them at creation. Make is
// the common path: ClassOf reduces its result to a class name and MakeAs to a typed pointer, while
// Menu goes through CCtrCreator. They share the fixture's owner, data and dialog, so an entry
// written early in a test stays in force until it is overwritten or erased.
class DialogFactoryTest : public qvtest::ControlsTest {
 protected:
  // The default layout name is a marker: a control that reports "DLG_Asking" took the name of the
  // asking layout, one that reports another name brought its own. With a null choice the caller
  // gets no word of the step taken.
  std::unique_ptr<Qvpf::IDisplayControl> Make(const std::string& item, Qvpf::FactoryChoice* choice = nullptr,
                                              void* context = nullptr, const std::string& layout = "DLG_Asking") {
    const Qvpf::ControlRequest request{&owner, &data, item, dialog, layout, context};
    return Qvpf::CreateDialogControl(request, choice);
  }
  // The control is destroyed on return and just the name survives. "none" stands for a null
  // result, so a refused item can be compared like a class name.
  std::string ClassOf(const std::string& item, void* context = nullptr) {
    auto control = Make(item, nullptr, context);
    return control ? Qvpf::ControlClassName(*control) : "none";
  }
  // Gives the control to the caller if it is a T or derives from T; otherwise the result is null
  // and the control is freed here. A non-null result therefore does not prove the exact class,
  // which is why some tests compare ControlClassName as well.
  template <class T>
  std::unique_ptr<T> MakeAs(const std::string& item, void* context = nullptr) {
    auto control = Make(item, nullptr, context);
    // A null control, from an item that gives none, casts to null and comes out as null.
    T* typed = dynamic_cast<T*>(control.get());
    // Ownership moves to the typed pointer. Without the release both unique_ptrs would delete the
    // same object.
    if (typed) control.release();
    return std::unique_ptr<T>(typed);
  }
  // The type code comes from the caller and is not looked up here, so it has to agree with the
  // layout entry: 26 for the MN_ items, 27 for the MI_ items.
  std::unique_ptr<Qvpf::CMenuEntry> Menu(const std::string& item, DWORD type) {
    Qvpf::CCtrCreator creator(&owner, &data);
    return creator.CreateMenu(dialog, type, item, 1);
  }
};

// The three entries share type code, feature and id and differ just in the name, so a different
// class can come from nothing but the name comparison.
TEST_F(DialogFactoryTest, TheFirstStepThatKnowsTheNameBuildsIt) {
  data.layout["BTN_T005_Defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  data.layout["BTN_T005_DefaultsX"] = qvtest::FakeItem(14, "Defaults", 50);
  data.layout["btn_t005_defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  Qvpf::FactoryChoice choice;
  auto control = Make("BTN_T005_Defaults", &choice);
  ASSERT_TRUE(control);
  EXPECT_EQ(Qvpf::ControlClassName(*control), "CButton_PrintPosition_Default");
  // Step 8 matched the name; the type code of the layout entry is reported all the same.
  EXPECT_EQ(choice.step, 8);
  EXPECT_EQ(choice.typeCode, 14u);
  control = Make("BTN_T005_DefaultsX", &choice);
  EXPECT_EQ(Qvpf::ControlClassName(*control), "CButton");
  // Step 0 means that no name matched and the type code decided. The choice object still held 8
  // from the first call, so this also shows that each call writes it anew.
  EXPECT_EQ(choice.step, 0);
  EXPECT_EQ(ClassOf("btn_t005_defaults"), "CButton") << "names are compared case-sensitively";
  EXPECT_EQ(ClassOf("BTN_T005_Missing"), "none") << "an item the layout lacks gives no control";
}

// Goes through CCtrCreator, the way a display asks for its controls, and must reach the same
// name-specific classes. One layout name is passed for items whose names carry T003, T005 and
// T016: the item name decides, not the layout it is asked for.
TEST_F(DialogFactoryTest, TheDisplaysFactoryIsThisOne) {
  data.layout["BTN_T005_Defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  data.layout["BMP_T003_SelectFinishingA"] = qvtest::FakeItem(20, "Finishing", 50);
  data.layout["BMP_T003_SelectFinishingB"] = qvtest::FakeItem(20, "Finishing", 50);
  // By type code alone 8 would give CStaticTextDescription and 20 a plain CBitmapCtrl, so the
  // expected classes prove that names go before codes.
  data.layout["TXT_T016_OutputBin"] = qvtest::FakeItem(8, "OutputBin", 10);
  Qvpf::CCtrCreator creator(&owner, &data);
  for (const auto& [item, expected] :
       std::vector<std::pair<std::string, std::string>>{{"BTN_T005_Defaults", "CButton_PrintPosition_Default"},
                                                        {"BMP_T003_SelectFinishingA", "CBitmapCtrl_FinisherSummaryA"},
                                                        {"BMP_T003_SelectFinishingB", "CBitmapCtrl_FinisherSummaryB"},
                                                        {"TXT_T016_OutputBin", "CStaticText_OutputBin"}}) {
    auto control = creator.CreateControl(item, dialog, "TAB_T003_PaperOutput", nullptr);
    ASSERT_TRUE(control) << item;
    EXPECT_EQ(Qvpf::ControlClassName(*control), expected);
  }
}

// The _Init class is chosen when the OEM is exactly "Morvel" or the accounting type is exactly
// "Simple"; either one is enough. A setting that cannot be read counts as no match, and "morvel"
// with "simple" gives the plain class because case matters.
TEST_F(DialogFactoryTest, TheSecurePrintUserIdFollowsTheOemAndTheAccounting) {
  data.layout["EDT_D002_SecurePrintUserID"] = qvtest::FakeItem(12, "SecurePrintUserID", 60);
  const std::string init = "CEditBox_SecurePrintUserID_Init";
  const std::string plain = "CEditBox_SecurePrintUserID";
  struct Case {
    const char* oem;  // null: the setting cannot be read
    const char* accounting;
    std::string expected;
  };
  for (const Case& c : {Case{"Morvel", nullptr, init}, Case{"Morvel", "Detail", init}, Case{"Other", "Simple", init},
                        Case{nullptr, "Simple", init}, Case{"Other", "Detail", plain}, Case{nullptr, nullptr, plain},
                        Case{"morvel", "simple", plain}}) {
    // Both settings go first, so that a null in the case means a missing setting and not the value
    // left by the case before.
    data.settings.erase("pfsst_OEM");
    data.settings.erase("pfsst_AccountingType");
    if (c.oem) data.settings["pfsst_OEM"] = c.oem;
    if (c.accounting) data.settings["pfsst_AccountingType"] = c.accounting;
    EXPECT_EQ(ClassOf("EDT_D002_SecurePrintUserID"), c.expected)
        << (c.oem ? c.oem : "-") << " " << (c.accounting ? c.accounting : "-");
  }
  // Read when the control is made: a later change replaces nothing.
  data.settings["pfsst_OEM"] = "Morvel";
  // Made under "Morvel". The settings written next, "Other" and "Detail", would give the plain
  // class to a new control, as the fifth case shows.
  auto made = Make("EDT_D002_SecurePrintUserID");
  data.settings["pfsst_OEM"] = "Other";
  data.settings["pfsst_AccountingType"] = "Detail";
  EXPECT_EQ(Qvpf::ControlClassName(*made), init);
}

// The pattern is asked before the PDL: "Second" wins even with "PLW". With another pattern or
// none, "PLW" picks the PLW class, and what remains, such as "First" with "PCL", gets the general
// picture.
TEST_F(DialogFactoryTest, TheMixedSizePictureFollowsThePatternAndThePdl) {
  data.layout["BMP_D010_MixBitmap"] = qvtest::FakeItem(20, "MixBitmap", 50);
  struct Case {
    const char* pattern;
    const char* pdl;
    std::string expected;
  };
  for (const Case& c :
       {Case{"Second", "PLW", "CBitmapCtrl_MixBitmap_Second"}, Case{"Second", nullptr, "CBitmapCtrl_MixBitmap_Second"},
        Case{"First", "PLW", "CBitmapCtrl_MixBitmap_PLW"}, Case{nullptr, "PLW", "CBitmapCtrl_MixBitmap_PLW"},
        Case{"First", "PCL", "CBitmapCtrl_MixBitmap"}, Case{nullptr, nullptr, "CBitmapCtrl_MixBitmap"}}) {
    // Erased for each case, since a null must leave the setting absent.
    data.settings.erase("pfsst_MixSizeSettingPattern");
    data.settings.erase("PDLKind");
    if (c.pattern) data.settings["pfsst_MixSizeSettingPattern"] = c.pattern;
    if (c.pdl) data.settings["PDLKind"] = c.pdl;
    EXPECT_EQ(ClassOf("BMP_D010_MixBitmap"), c.expected) << (c.pattern ? c.pattern : "-") << (c.pdl ? c.pdl : "-");
  }
  // The last case left both settings erased, so this is the general picture; its map size is a
  // fixed property of that class.
  auto picture = MakeAs<Qvpf::CBitmapCtrl_MixBitmap>("BMP_D010_MixBitmap");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetBitmapMap().size(), 770u);
  // The pattern is still absent, so this setting alone turns the next control into the PLW class,
  // which also keeps the kind it was made for.
  data.settings["PDLKind"] = "PLW";
  auto plw = MakeAs<Qvpf::CBitmapCtrl_MixBitmap_PLW>("BMP_D010_MixBitmap");
  ASSERT_TRUE(plw);
  EXPECT_EQ(plw->GetPdlKind(), "PLW");
}

// Type code 12 is the one in this test that needs the feature as well: "Integer" gives a value box
// with factor 1, "Text" a plain edit box, and "PickOne" or no input type gives no control.
TEST_F(DialogFactoryTest, GenericControlsByTypeCode) {
  data.features["Number"].attributes["*InputType:"] = {"Integer"};
  data.features["Text"].attributes["*InputType:"] = {"Text"};
  data.features["Pick"].attributes["*InputType:"] = {"PickOne"};
  // A feature with a display name and no attributes, used wherever the type code alone should
  // decide.
  data.features["Bare"].display = u"Bare";
  data.layout["EDT_Number"] = qvtest::FakeItem(12, "Number", 60);
  data.layout["EDT_Text"] = qvtest::FakeItem(12, "Text", 60);
  data.layout["EDT_Pick"] = qvtest::FakeItem(12, "Pick", 60);
  data.layout["EDT_Bare"] = qvtest::FakeItem(12, "Bare", 60);
  EXPECT_EQ(ClassOf("EDT_Number"), "CEditBox_Value");
  EXPECT_EQ(MakeAs<Qvpf::CEditBox_Value>("EDT_Number")->GetFactor(), 1);
  EXPECT_EQ(ClassOf("EDT_Text"), "CEditBox");
  EXPECT_EQ(ClassOf("EDT_Pick"), "none");
  EXPECT_EQ(ClassOf("EDT_Bare"), "none");
  // Codes for which CreateDialogControl returns null. 26 and 27 are among them because menus are
  // made by CreateMenu. 99 and the largest DWORD check that a code beyond the known range is
  // refused too.
  for (DWORD code : {0u, 1u, 2u, 3u, 4u, 17u, 26u, 27u, 28u, 30u, 31u, 33u, 99u, 0xFFFFFFFFu}) {
    // The same entry is overwritten on each turn, so the code is all that changes.
    data.layout["ITEM_Code"] = qvtest::FakeItem(code, "Bare", 10);
    EXPECT_EQ(ClassOf("ITEM_Code"), "none") << code;
  }
  // Together with the refused codes above this accounts for 0 to 33, except 12, which follows the
  // input type, and 21, which follows the action and the options. A new type code belongs in one
  // of these places.
  const std::vector<std::pair<DWORD, std::string>> built = {{5, "CStaticText"},
                                                            {6, "CStaticTextWithGroup"},
                                                            {7, "CStaticTextTitle"},
                                                            {8, "CStaticTextDescription"},
                                                            {9, "CComboBox"},
                                                            {10, "CIconicComboBox"},
                                                            {11, "CListBox"},
                                                            {13, "CEditComboBox"},
                                                            {14, "CButton"},
                                                            {15, "CRadioButtons"},
                                                            {16, "CRadioButtons_withGroupBox"},
                                                            {18, "CCheckBox"},
                                                            {19, "CSpinEditBox"},
                                                            {20, "CBitmapCtrl"},
                                                            {22, "CIconCtrl"},
                                                            {23, "CClickIconCtrl"},
                                                            {24, "CTimeCtrl"},
                                                            {25, "CSliderCtrl"},
                                                            {29, "CTreeView"},
                                                            {32, "CStaticControl"}};
  for (const auto& [code, expected] : built) {
    data.layout["ITEM_Code"] = qvtest::FakeItem(code, "Bare", 10);
    EXPECT_EQ(ClassOf("ITEM_Code"), expected) << code;
  }
  data.layout["CLI_Icon"] = qvtest::FakeItem(23, "Bare", 10);
  auto icon = MakeAs<Qvpf::bases::CClickIconCtrl>("CLI_Icon");
  ASSERT_TRUE(icon);
  // 8 by 8 is the offset of a click icon made by type code; the colour mode icon further down gets
  // 9 by 9 instead.
  EXPECT_EQ(icon->GetIconOffset().x, 8);
  EXPECT_EQ(icon->GetIconOffset().y, 8);
}

// The catalogue's five finishing-preview names make the finishing preview of
// the controls layer; another picture of that tab does not.
TEST_F(DialogFactoryTest, TheFinishingPreviewForItsFiveItems) {
  // Type code 20 would give an ordinary CBitmapCtrl, so the cast succeeds just for names the
  // factory knows.
  for (const char* item : {"BMP_T013_FinishingBitmap", "BMP_T016_FinishingBitmap", "BMP_T018_FinishingBitmap",
                           "BMP_D060_FinishingBitmap", "BMP_D061_FinishingBitmap"}) {
    data.layout[item] = qvtest::FakeItem(20, "FinishingPreview", 10);
    EXPECT_TRUE(MakeAs<Qvpf::CFinishingBitmap>(item)) << item;
  }
  // Same type and feature as the five, which leaves the name as the reason for the different
  // class.
  data.layout["BMP_T013_Other"] = qvtest::FakeItem(20, "FinishingPreview", 10);
  EXPECT_FALSE(MakeAs<Qvpf::CFinishingBitmap>("BMP_T013_Other"));
}

TEST_F(DialogFactoryTest, TheZoomSliderFrequencyStartsAtOneAndGivesWayToTheFeatures) {
  data.features["Zoom"].display = u"Zoom";
  data.features["Zoom"].attributes["*Frequency:"] = {"5"};
  data.layout["SLD_Zoom"] = qvtest::FakeItem(25, "Zoom", 10);
  data.layout["SLD_T005_AppZoomValue"] = qvtest::FakeItem(25, "Zoom", 10);
  auto zoom = MakeAs<Qvpf::CSliderCtrl_AppZoomValue>("SLD_T005_AppZoomValue");
  ASSERT_TRUE(zoom);
  // Read before Initialize: the 1 was given at construction, although the feature already says 5.
  EXPECT_EQ(zoom->GetFrequency(), 1);
  EXPECT_EQ(zoom->GetSuffixStringId(), 3);
  // The list holds raw pointers with different owners: the first slider still belongs to zoom, the
  // second was released by its unique_ptr and has no owner yet.
  for (Qvpf::CSliderCtrl* slider :
       {static_cast<Qvpf::CSliderCtrl*>(zoom.get()), MakeAs<Qvpf::CSliderCtrl>("SLD_Zoom").release()}) {
    // Takes just the released slider, which is then freed at the end of its turn. Owning the zoom
    // slider here as well would delete it twice.
    std::unique_ptr<Qvpf::CSliderCtrl> owned(slider == zoom.get() ? nullptr : slider);
    ASSERT_TRUE(slider->Initialize(nullptr));
    slider->GetDisplayFlags();  // binds the feature
    slider->ReadFrequency();
    // For the zoom slider the feature's 5 has replaced the starting 1.
    EXPECT_EQ(slider->GetFrequency(), 5) << slider->GetItemName();
    // 17 is no multiple of 5, yet it comes back as it is: the frequency neither scales nor rounds
    // the value of a position.
    EXPECT_EQ(slider->PositionToValue(17), 17);
  }
}

// An action of exactly two values, a verb and its target, makes a CActionBitmap whether or not the
// feature has options. With one value, three values or none the action is passed over, and the
// options decide between CSelectOptionBitmap and CClickBitmap.
TEST_F(DialogFactoryTest, AClickablePictureFollowsItsAction) {
  struct Case {
    std::vector<std::string> action;  // empty: none
    bool options;
    std::string expected;
  };
  int n = 0;
  for (const Case& c :
       {Case{{"OpenDialog", "DLG_D010_MixedSize"}, true, "CActionBitmap"},
        Case{{"OpenMenu", "MN_Paper"}, false, "CActionBitmap"}, Case{{"OpenDialog"}, true, "CSelectOptionBitmap"},
        Case{{"OpenDialog", "DLG_A", "X"}, true, "CSelectOptionBitmap"},
        Case{{"OpenDialog", "DLG_A", "X"}, false, "CClickBitmap"}, Case{{}, true, "CSelectOptionBitmap"},
        Case{{}, false, "CClickBitmap"}}) {
    // Each case gets a feature of its own, Pic1 to Pic7, so no action or option carries over and
    // nothing has to be erased.
    const std::string feature = "Pic" + std::to_string(++n);
    // An empty action leaves the attribute out altogether instead of storing an empty list.
    if (!c.action.empty()) data.features[feature].attributes["*Action:"] = c.action;
    if (c.options) data.features[feature].options = {{"A", u"A"}, {"B", u"B"}};
    data.features[feature].display = u"Picture";
    data.layout["BMP_" + feature] = qvtest::FakeItem(21, feature, 50);
    EXPECT_EQ(ClassOf("BMP_" + feature), c.expected) << feature;
  }
}

// Controls that share a class or a type code can still start with different values by name. Each
// group below varies the item name and checks the value that came with it.
TEST_F(DialogFactoryTest, ConstructionValuesReachTheControls) {
  data.layout["SPN_D074_ScaleVertical"] = qvtest::FakeItem(19, "Scale", 60);
  data.layout["SPN_D078_CreepSize"] = qvtest::FakeItem(19, "Creep", 60);
  data.layout["SPN_D016_CenterMarginWidth"] = qvtest::FakeItem(19, "Margin", 60);
  struct Case {
    std::string item;
    std::string expected;
    int decimals;
    int scale;
    int inch_decimals;  // one more where the box follows the units
  };
  // In inches the scale box stays at 2 decimals, while creep goes from 2 to 3 and the centre
  // margin from 0 to 1. The factor is not derived from the decimals: the margin shows 0 of them
  // with a factor of 10.
  for (const Case& c : {Case{"SPN_D074_ScaleVertical", "CSpinEditBox_Decimal", 2, 100, 2},
                        Case{"SPN_D078_CreepSize", "CSpinEditBox_Decimal", 2, 100, 3},
                        Case{"SPN_D016_CenterMarginWidth", "CSpinEditBox_CenterMarginWidth", 0, 10, 1}}) {
    // The previous case ended in inches; without this the first reading of the next box would
    // already be the inch value.
    data.settings.erase("Units");
    auto box = MakeAs<Qvpf::CEditBox_Decimal>(c.item);
    ASSERT_TRUE(box) << c.item;
    EXPECT_EQ(Qvpf::ControlClassName(*box), c.expected);
    EXPECT_EQ(box->GetDisplayDecimals(), c.decimals) << c.item;
    EXPECT_EQ(box->GetFactor(), c.scale) << c.item;
    // Changed after the box was made. The decimals follow at once, so they are worked out when
    // asked for and not fixed at construction.
    data.settings["Units"] = "Inches";
    EXPECT_EQ(box->GetDisplayDecimals(), c.inch_decimals) << c.item;
  }
  data.layout["LST_T017_ImageType"] = qvtest::FakeItem(11, "ImageType", 60);
  auto list = MakeAs<Qvpf::CListBox_ImageType>("LST_T017_ImageType");
  ASSERT_TRUE(list);
  const Qvpf::IconListLayout& icons = list->GetIconLayout();
  // Compared as one list, so a failure prints all five measures together.
  EXPECT_EQ(std::vector<int>({icons.iconResource, icons.iconSize, icons.itemHeight, icons.textLeft, icons.iconLeft}),
            std::vector<int>({22142, 36, 38, 57, 18}));

  // The two OHP trays start with the automatic information off, the other trays with it on, though
  // all five items have the same type and feature.
  for (const auto& [item, on] : std::vector<std::pair<std::string, bool>>{{"CMB_D009_OHPPaperTray", false},
                                                                          {"CMB_D060_OHPPaperTray", false},
                                                                          {"CMB_T016_InputBin", true},
                                                                          {"CMB_D066_InputBin", true},
                                                                          {"CMB_D008_FrontCoverTray", true}}) {
    data.layout[item] = qvtest::FakeItem(9, "InputBin", 60);
    auto combo = MakeAs<Qvpf::CComboBox_InputBinAndPaperInfo>(item);
    ASSERT_TRUE(combo) << item;
    EXPECT_EQ(combo->GetAutoInfo(), on) << item;
  }
  data.layout["BTN_T010_DecreasePageOrder"] = qvtest::FakeItem(14, "Move", 50);
  data.layout["BTN_T010_IncreasePageOrder"] = qvtest::FakeItem(14, "Move", 50);
  // The direction is true for decrease and false for increase; the class is the same for both
  // buttons.
  EXPECT_TRUE(MakeAs<Qvpf::CButton_SP_Move>("BTN_T010_DecreasePageOrder")->GetDirection());
  EXPECT_FALSE(MakeAs<Qvpf::CButton_SP_Move>("BTN_T010_IncreasePageOrder")->GetDirection());

  data.layout["BTN_D036_InsertSelectPaper"] = qvtest::FakeItem(14, "Paper", 50);
  data.layout["BTN_D035_CoverSelectPaper"] = qvtest::FakeItem(14, "Paper", 50);
  // This button takes the layout name of the request, here Make's default. The cover button is
  // asked for with the same name but reports its own fixed one.
  EXPECT_EQ(MakeAs<Qvpf::CButton_SPSelectPaper>("BTN_D036_InsertSelectPaper")->GetDisplayLayoutName(), "DLG_Asking");
  EXPECT_EQ(MakeAs<Qvpf::CButton_SPSelectPaper>("BTN_D035_CoverSelectPaper")->GetDisplayLayoutName(),
            "DLG_D035_AddCovers");

  data.layout["CLI_T013_COLORMODE"] = qvtest::FakeItem(23, "ColorMode", 50);
  data.layout["CLI_T013_BOOKLET"] = qvtest::FakeItem(23, "Booklet", 50);
  auto color = MakeAs<Qvpf::bases::CClickIconCtrl>("CLI_T013_COLORMODE");
  // A name can also change just a value: this is the generic class with an offset of 9 in place of
  // 8. The booklet icon is the reverse, a class of its own with the usual 8.
  EXPECT_EQ(Qvpf::ControlClassName(*color), "CClickIconCtrl");
  EXPECT_EQ(color->GetIconOffset().x, 9);
  EXPECT_EQ(color->GetIconOffset().y, 9);
  auto booklet = MakeAs<Qvpf::bases::CClickIconCtrl>("CLI_T013_BOOKLET");
  EXPECT_EQ(Qvpf::ControlClassName(*booklet), "CClickIconCtrl_Booklet");
  EXPECT_EQ(booklet->GetIconOffset().x, 8);

  data.layout["SPN_D071_MarginsEntry_Top"] = qvtest::FakeItem(19, "Margin", 60);
  data.layout["SPN_D071_MarginsEntry_Left"] = qvtest::FakeItem(19, "Margin", 60);
  // The top margin goes with "Landscape" and the left one with "Portrait", fixed by the item name.
  EXPECT_EQ(MakeAs<Qvpf::CSpinEditBox_PrintMargins>("SPN_D071_MarginsEntry_Top")->GetOrientationWord(), "Landscape");
  EXPECT_EQ(MakeAs<Qvpf::CSpinEditBox_PrintMargins>("SPN_D071_MarginsEntry_Left")->GetOrientationWord(), "Portrait");

  data.layout["TXT_D014_BIFOLDSINGLETITLE"] = qvtest::FakeItem(5, "Fold", 10);
  data.layout["TXT_D014_TrimmingSize"] = qvtest::FakeItem(5, "Fold", 10);
  // Both are type 5 texts on one feature; the suffix string comes with the name, and 0 is what the
  // other text has.
  EXPECT_EQ(MakeAs<Qvpf::CCtrlBase>("TXT_D014_BIFOLDSINGLETITLE")->GetSuffixStringId(), 3);
  EXPECT_EQ(MakeAs<Qvpf::CCtrlBase>("TXT_D014_TrimmingSize")->GetSuffixStringId(), 0);
  data.layout["EDT_D005_MailboxNumber"] = qvtest::FakeItem(12, "Mailbox", 60);
  // Mailbox has no input type here, and by type code such an edit item would give no control. The
  // name alone makes it a value box.
  EXPECT_EQ(MakeAs<Qvpf::CEditBox_Value>("EDT_D005_MailboxNumber")->GetFactor(), 1);
}

// Two ways of lacking the context: the save name box falls back to the generic control of its type
// code, while the favourite button is built all the same and then fails at Initialize. Callers of
// the second kind have to check the binding.
TEST_F(DialogFactoryTest, TheFavouriteDialogsNeedTheirContext) {
  int context = 0;
  data.features["SaveName"].display = u"Name";
  data.features["Favorites"].display = u"Favourites";
  data.layout["CMB_D018_SaveSettingName"] = qvtest::FakeItem(13, "SaveName", 60);
  data.layout["BTN_D048_FavoriteFileRead"] = qvtest::FakeItem(14, "Favorites", 50);
  EXPECT_EQ(ClassOf("CMB_D018_SaveSettingName"), "CEditComboBox") << "without the context: the generic control";
  auto with = MakeAs<Qvpf::CEditComboBox_Favorite_PS>("CMB_D018_SaveSettingName", &context);
  ASSERT_TRUE(with);
  // The very pointer that was passed in comes back, so the control refers to the caller's object,
  // which has to outlive that use.
  EXPECT_EQ(with->GetContext(), &context);
  // The editor's controls keep the context as it comes; without one they
  // cannot be used.
  auto unbound = Make("BTN_D048_FavoriteFileRead");
  ASSERT_TRUE(unbound);
  EXPECT_EQ(Qvpf::ControlClassName(*unbound), "CButton_FavoriteFileRead");
  EXPECT_FALSE(unbound->Initialize(nullptr));
  auto bound = Make("BTN_D048_FavoriteFileRead", nullptr, &context);
  EXPECT_TRUE(bound->Initialize(nullptr));
}

// The handler's life is followed through a counter shared by all handlers, so every check is
// relative to the count at the start.
TEST_F(DialogFactoryTest, AnOwnedHandlerIsMadeAtBindingAndFreedOnce) {
  data.features["Accounting"].display = u"Accounting";
  data.features["Accounting"].options = {{"Off", u"Off"}, {"On", u"On"}};
  data.layout["CMB_D001_AccountingSystem"] = qvtest::FakeItem(9, "Accounting", 60);
  const int before = Qvpf::CCstHandler_Dialog::LiveCount();
  {
    // Destroyed at the end of the block without ever being bound; freeing it must work with no
    // handler in place.
    auto control = Make("CMB_D001_AccountingSystem");
    ASSERT_TRUE(control);
    EXPECT_EQ(Qvpf::CCstHandler_Dialog::LiveCount(), before) << "no handler before the binding";
  }
  EXPECT_EQ(Qvpf::CCstHandler_Dialog::LiveCount(), before);
  {
    auto combo = MakeAs<Qvpf::CComboBox_AccountingSystem>("CMB_D001_AccountingSystem");
    ASSERT_TRUE(combo);
    ASSERT_TRUE(combo->Initialize(nullptr));
    EXPECT_EQ(Qvpf::CCstHandler_Dialog::LiveCount(), before + 1);
    ASSERT_TRUE(combo->GetDspInfo());
    // The control's display information asks the control's own handler, which in turn keeps the
    // data manager's handler as its base.
    EXPECT_EQ(combo->GetDspInfo()->GetConstraintHandler(), combo->GetOwnHandler());
    EXPECT_EQ(combo->GetOwnHandler()->GetBaseHandler(), data.GetConstraintHandler());
    // Binding twice succeeds and keeps the first handler.
    EXPECT_TRUE(combo->Initialize(nullptr));
    EXPECT_EQ(Qvpf::CCstHandler_Dialog::LiveCount(), before + 1) << "a second binding makes no second handler";
  }
  // The combo is gone here and its handler with it; a leaked one would leave the count above the
  // start.
  EXPECT_EQ(Qvpf::CCstHandler_Dialog::LiveCount(), before);
}

// Menu classes follow the same order as controls, name first and then type code. A hidden feature
// stops a menu item from being made, whereas a menu is still made but stays empty.
TEST_F(DialogFactoryTest, MenusByNameAndTheHideRule) {
  data.features["Paper"].display = u"Paper";
  data.features["Paper"].options = {{"A4", u"A4"}, {"A3", u"A3"}};
  data.features["Open"].display = u"Open";
  data.features["Open"].attributes["*Action:"] = {"OpenDialog", "DLG_D026_Watermark"};
  // The last argument lists the entries of the menu, which are looked up in the layout by these
  // names.
  data.layout["MN_CoverSelectPaper"] = qvtest::FakeItem(26, "", 0, 0, {"MI_PaperSize"});
  data.layout["MI_PaperSize"] = qvtest::FakeItem(27, "Paper");
  // Same feature as MI_PaperSize, so the generic CMenuItems is down to the name. MI_Open and
  // MI_EditWatermark below form such a pair for actions.
  data.layout["MI_Other"] = qvtest::FakeItem(27, "Paper");
  data.layout["MI_Open"] = qvtest::FakeItem(27, "Open");
  data.layout["MI_EditWatermark"] = qvtest::FakeItem(27, "Open");
  auto name = [](const std::unique_ptr<Qvpf::CMenuEntry>& entry) {
    return entry ? Qvpf::ControlClassName(*entry) : std::string("none");
  };
  auto menu = Menu("MN_CoverSelectPaper", 26);
  EXPECT_EQ(name(menu), "CMenu_SPSelectPaper");
  // Points into menu without owning it, so it is valid just until menu is assigned again.
  auto* cover = dynamic_cast<Qvpf::CMenu*>(menu.get());
  ASSERT_TRUE(cover);
  ASSERT_EQ(cover->GetEntries().size(), 1u);
  EXPECT_EQ(Qvpf::ControlClassName(*cover->GetEntries().front()), "CMenuItems_PaperSize");
  EXPECT_EQ(name(Menu("MI_Other", 27)), "CMenuItems");
  EXPECT_EQ(name(Menu("MI_Open", 27)), "CMenuAction");
  EXPECT_EQ(name(Menu("MI_EditWatermark", 27)), "CMenuAction_EditWM");
  // Hiding beats the name: MI_PaperSize has a class of its own and is refused just like MI_Other.
  data.features["Paper"].kind = Qvpf::kConstraintHide;
  EXPECT_EQ(name(Menu("MI_PaperSize", 27)), "none");
  EXPECT_EQ(name(Menu("MI_Other", 27)), "none");
  // This menu's own feature is not hidden, so it is made again, but its single entry is dropped.
  menu = Menu("MN_CoverSelectPaper", 26);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(dynamic_cast<Qvpf::CMenu*>(menu.get())->GetEntries().empty());
  // A hidden menu builds no entries.
  data.features["Paper"].kind = Qvpf::kConstraintNone;
  data.features["Hidden"].display = u"Hidden";
  data.features["Hidden"].kind = Qvpf::kConstraintHide;
  // Paper is visible again and MI_PaperSize would be built by itself; the empty menu below is due
  // to the menu's own hidden feature.
  data.layout["MN_BackCoverSelectPaper"] = qvtest::FakeItem(26, "Hidden", 0, 0, {"MI_PaperSize"});
  menu = Menu("MN_BackCoverSelectPaper", 26);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(dynamic_cast<Qvpf::CMenu*>(menu.get())->GetEntries().empty());
}

}  // namespace
