#include "ui/controls/tray_texts.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/paper_fixture.h"

namespace {

using Qvpf::TrayTextRules;

class TrayTextsTest : public qvtest::PaperTest {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    data.features["Units"].attributes["DefaultOption"] = {"Millimeters"};
    // "A4 (210 x 297 mm)" and "A4 (Tab)" both shorten to "A4", which makes the duplicate the tests
    // rely on. A3 and Odd get no "DisplayNameBase" below, so the menu lookup finds nothing for
    // them.
    data.features["PaperSize"].options = {{"A4", u"A4 (210 x 297 mm)"},
                                          {"A4Tab", u"A4 (Tab)"},
                                          {"A3", u"A3"},
                                          {"Odd", u"unknown"},
                                          {"B5", u"B5 (182 x 257 mm)"}};
    data.wide_attributes["PaperSize/A4/DisplayNameBase"] = u"A4 (210 x 297 mm)";
    data.wide_attributes["PaperSize/A4Tab/DisplayNameBase"] = u"A4 (Tab)";
    data.wide_attributes["PaperSize/B5/DisplayNameBase"] = u"B5 base (182 x 257 mm)";
    data.features["PaperType"].options = {{"Plain", u"Plain (64-105 g/m2)"},
                                          {"Recycled", u"Plain (Recycled)"},
                                          {"Tab2", u"Tab stock (106-163 gsm)"},
                                          {"Custom1", u"Custom Paper 1"}};
    data.features["PaperColor"].options = {{"Blue", u"Blue (64-105 g/m2)"}, {"Custom1", u"Custom Colour 1"}};
    // These brackets go around the tab number, as in "[3]". They differ from the round ones in the
    // names, so a test can tell added brackets from ones left over.
    data.features["Parentheses_Left"].display = u"[";
    data.features["Parentheses_Right"].display = u"]";
  }
  // Rebuilds the duplicate list on each call, so a test may change the options between two calls
  // and see the effect at once.
  std::u16string Size(const std::string& value, const TrayTextRules& rules = {}) {
    data.settings["PaperSize_Tray1"] = value;
    std::u16string out;
    const bool made =
        Qvpf::GetTraySizeText("PaperSize_Tray1", out, &data, Qvpf::ListDuplicatePaperSizeNames(&data), rules);
    return made ? out : u"<none>";
  }
};

TEST_F(TrayTextsTest, CustomSizesInTheDefaultUnit) {
  // Custom sizes are in thousandths of a millimetre: 210000 / 1000 = 210.
  EXPECT_EQ(Size("*Size:210000,297000"), u"210x297mm");
  // The current unit stays at millimetres while the default changes to inches, which proves that
  // only the default counts. 210000 / 25400 = 8.267 gives 8.2, and 297000 / 25400 = 11.69 gives
  // 11.6, where rounding would give 8.3 and 11.7.
  data.settings["Units"] = "Millimeters";
  data.features["Units"].attributes["DefaultOption"] = {"Inches"};
  EXPECT_EQ(Size("*Size:210000,297000"), u"8.2x11.6\"") << "the default unit, tenths truncated";
  EXPECT_EQ(Size("*Size:215900,279400"), u"8.5x11.0\"");
  // In turn: no comma, no colon, and a comma that comes before the colon. Each must fail without
  // producing half a size.
  for (const char* broken : {"*Size:210000", "*Size210000,297000", "*Size,1:2"}) {
    EXPECT_EQ(Size(broken), u"<none>") << broken;
  }
  data.features["Units"].attributes.clear();
  EXPECT_EQ(Size("*Size:210000,297000"), u"<none>") << "no default unit, no text";
}

TEST_F(TrayTextsTest, StripBracketedPart) {
  struct Case {
    std::u16string in;
    bool weight_only;
    std::u16string out;
  };
  // Only the last pair goes, so "A (b) (c)" keeps "(b)". One space before the bracket goes with
  // it, which leaves a space in "Two " and a single one in "Heavy extra". With weight_only set,
  // the bracket must hold a paper weight, so "(Recycled)" stays. A closing bracket ahead of the
  // opening one is not a pair.
  for (const Case& c : std::vector<Case>{{u"A4 (210 x 297 mm)", false, u"A4"},
                                         {u"Plain (64-105 g/m2)", true, u"Plain"},
                                         {u"Heavy (106-163 gsm) extra", true, u"Heavy extra"},
                                         {u"Plain (Recycled)", true, u"Plain (Recycled)"},
                                         {u"Plain (Recycled)", false, u"Plain"},
                                         {u"A (b) (c)", false, u"A (b)"},
                                         {u"No brackets", false, u"No brackets"},
                                         {u"Back ) to (front", false, u"Back ) to (front"},
                                         {u"Two  (spaces)", false, u"Two "}}) {
    std::u16string text = c.in;
    Qvpf::StripBracketedPart(text, &data, 35092, c.weight_only);
    EXPECT_EQ(text, c.out) << Qvpf::WideToUtf8(c.in);
  }
  // The string number passed in selects the bracket pair. There is no space before this bracket,
  // and the cut must not take the "4" in its place.
  data.strings[35091] = u"\u3010\u3011";
  std::u16string wide = u"A4\u3010Tab\u3011";
  Qvpf::StripBracketedPart(wide, &data, 35091, false);
  EXPECT_EQ(wide, u"A4") << "the pair is the library's";
}

TEST_F(TrayTextsTest, DoubledShortNamesKeepTheirFullNames) {
  EXPECT_EQ(Qvpf::ListDuplicatePaperSizeNames(&data), u"|A4|");
  // "A4" alone would not tell the two sizes apart, so a name on the list is left whole.
  EXPECT_EQ(Size("A4"), u"A4 (210 x 297 mm)");
  EXPECT_EQ(Size("B5"), u"B5 base") << "the menus read \"DisplayNameBase\"";
  TrayTextRules summary;
  summary.sizeFromDisplayNameBase = false;
  EXPECT_EQ(Size("B5", summary), u"B5") << "the summary reads the option's display name";
  EXPECT_EQ(Size("Odd", summary), u"<none>");
  EXPECT_EQ(Size("A3"), u"<none>") << "no \"DisplayNameBase\"";
  EXPECT_EQ(Size(""), u"<none>");
  // With A4Tab hidden only one size shortens to "A4", so the list is empty and the short form
  // becomes usable again.
  data.features["PaperSize"].option_kinds["A4Tab"] = Qvpf::kConstraintHide;
  EXPECT_EQ(Qvpf::ListDuplicatePaperSizeNames(&data), u"") << "a hidden size takes no part";
  EXPECT_EQ(Size("A4"), u"A4");
}

TEST_F(TrayTextsTest, FeedDirections) {
  struct Case {
    const char* direction;
    const char* feed;
    std::u16string text;
  };
  // The direction value picks the edge, and a feed direction of "FB" or "FB_BF_PATH" swaps it: LEF
  // alone is the long edge, LEF with "FB" the short one. A direction other than LEF or SEF gives
  // no text.
  for (const Case& c : std::vector<Case>{{"LEF", "", u"Long Edge"},
                                         {"SEF", "", u"Short Edge"},
                                         {"LEF", "FB", u"Short Edge"},
                                         {"SEF", "FB_BF_PATH", u"Long Edge"},
                                         {"Other", "", u"<none>"},
                                         {"", "", u"<none>"}}) {
    data.settings["PaperDirection_Tray2"] = c.direction;
    data.settings["pfsst_FeedDirection"] = c.feed;
    std::u16string out;
    EXPECT_EQ(Qvpf::GetTrayDirectionText("PaperDirection_Tray2", out, &data) ? out : u"<none>", c.text)
        << c.direction << " " << c.feed;
  }
}

TEST_F(TrayTextsTest, TypesLoseWeightsColoursNever) {
  auto type = [&](const std::string& value, const TrayTextRules& rules = {}) {
    data.settings["PaperType_Tray3"] = value;
    std::u16string out;
    return Qvpf::GetTrayTypeText("PaperType_Tray3", out, &data, rules) ? out : u"<none>";
  };
  EXPECT_EQ(type("Plain"), u"Plain");
  EXPECT_EQ(type("Recycled"), u"Plain (Recycled)");
  EXPECT_EQ(type("Missing"), u"<none>");
  // The number is set before the menu call on purpose, to show that the rule and not the setting
  // decides whether it appears.
  data.settings["NumberInSequence"] = "3";
  EXPECT_EQ(type("Tab2"), u"Tab stock") << "the menus add no number";
  TrayTextRules summary;
  summary.tabNumber = true;
  summary.customNameFromSetting = true;
  EXPECT_EQ(type("Tab2", summary), u"Tab stock[3]");

  // The custom name's key: the value (menus) or the per-tray setting (summary).
  data.settings["Custom1_CustomName"] = "Letterhead A";
  data.settings["PaperType_Tray3_CustomName"] = "Letterhead B";
  EXPECT_EQ(type("Custom1"), u"Letterhead A");
  EXPECT_EQ(type("Custom1", summary), u"Letterhead B");
  // "Custom1_CustomName" still holds "Letterhead A" here. The summary must not fall back to it,
  // but to the option's display name.
  data.settings.erase("PaperType_Tray3_CustomName");
  EXPECT_EQ(type("Custom1", summary), u"Custom Paper 1") << "no user name: the option's name";

  data.settings["PaperColor_Tray3"] = "Blue";
  std::u16string colour;
  // The same weight that was cut from the "Plain" type stays in a colour name.
  ASSERT_TRUE(Qvpf::GetTrayColorText("PaperColor_Tray3", colour, &data));
  EXPECT_EQ(colour, u"Blue (64-105 g/m2)");
}

}  // namespace
