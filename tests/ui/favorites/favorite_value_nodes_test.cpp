// The value texts of the favourites tree: labels, units, masks, markers and
// the parts of colours and fonts, for the selected favourite's values.
#include "ui/favorites/favorite_value_nodes.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "tests/ui/favorites/favorites_fakes.h"
#include "ui/favorites/favorite_editor.h"

namespace Qvpf {
namespace {

using qvtest::FavoritesTest;

// A LOGFONTW as hexadecimal bytes, as "wmLogfont" keeps it.
std::string LogFontHex(int height, int weight, bool italic, const std::u16string& face, std::size_t size = 92) {
  // 92 bytes is the size of a LOGFONTW: height at 0, weight at 16, italic at 20 and the face name
  // from 28, 32 units of two bytes. A caller can pass another size to make a broken record, but
  // not below 20, because put32 does not check the bounds.
  std::vector<BYTE> bytes(size, 0);
  auto put32 = [&](std::size_t at, int value) {
    // Lowest byte first, as the structure lies in memory. A height of -20 is 0xFFFFFFEC and is
    // written as EC FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(static_cast<unsigned>(value) >> (8 * i));
  };
  put32(0, height);
  put32(16, weight);
  if (size > 20) bytes[20] = italic ? 1 : 0;
  // The bound is on the high byte of each unit. With 92 bytes the last index is 31 (29 + 62 = 91),
  // so a longer face name is cut at 32 units and gets no terminator.
  for (std::size_t i = 0; i < face.size() && 29 + 2 * i < size; ++i) {
    bytes[28 + 2 * i] = static_cast<BYTE>(face[i] & 0xFF);
    bytes[29 + 2 * i] = static_cast<BYTE>(face[i] >> 8);
  }
  return BytesToHex(bytes.data(), bytes.size());
}

class ValueTextTest : public FavoritesTest {
 protected:
  void SetUp() override {
    FavoritesTest::SetUp();
    cache = std::make_unique<CFavoriteDataCache>(&data);
    // The first three strings are the labels of the font parts, the next four the names of the
    // styles.
    data.strings[20629] = u"Font";
    data.strings[20630] = u"Size";
    data.strings[20631] = u"Style";
    data.strings[20632] = u"Regular";
    data.strings[20633] = u"Italic";
    data.strings[20634] = u"Bold";
    data.strings[20635] = u"Bold italic";
  }
  // Adds another entry on each call and selects it. Values from an earlier call in the same test
  // do not carry over: a setting left out of the new map falls back to its default.
  void Favourite(std::map<std::string, std::u16string> settings) {
    auto entry = std::make_unique<FavoriteEntry>(u"Mine", 0);
    entry->settings = std::move(settings);
    cache->Append(std::move(entry));
    cache->SetSelected(cache->Count() - 1);
  }
  // A feature on an item of its own name.
  void Feature(const std::string& name, const std::string& default_option, const char* input_type = "Integer") {
    // Sets up the feature, its input type and an item "ITM_" plus the name, which Node looks for.
    // Without a "FavoriteName" resource the label is the feature's own name, which is why most
    // expected texts begin with it.
    data.AddFeature(name, default_option);
    data.attrs[name + "|*InputType:"] = {input_type};
    data.layout_features["ITM_" + name] = {name};
    data.layout_types["ITM_" + name] = 19;
  }
  std::unique_ptr<CNodeItem_Favorite> Node(const std::string& feature) {
    CFavNodeCreator creator(nullptr, &data, cache.get());
    auto node = creator.CreateNodeByName(nullptr, {19, "ITM_" + feature, feature, ""}, nullptr);
    // A node can be refused by the creator or by its own Initialize. Both end as null here and as
    // "(none)" in Text, so the tests do not tell them apart.
    if (node && !node->Initialize(nullptr)) node.reset();
    return node;
  }
  std::string Text(const std::string& feature) {
    auto node = Node(feature);
    return node ? plat::ToUtf8(node->GetText()) : "(none)";
  }
  static std::vector<std::string> ChildTexts(const CNodeItem& node) {
    std::vector<std::string> out;
    for (const auto& child : node.GetChildren()) out.push_back(plat::ToUtf8(child->GetText()));
    return out;
  }

  std::unique_ptr<CFavoriteDataCache> cache;
};

TEST_F(ValueTextTest, NumbersInTheirUnits) {
  for (const char* name : {"LeftRightShift", "CreepSize", "MarginShiftSide1", "ScaleHorizontal", "Copies",
                           "TabMarginShiftValue", "MarginsEntry3_Top"}) {
    Feature(name, "0");
  }
  Feature("TrimWidth", "0");
  data.AddFeature("BookletTrim", "Off");
  data.AddFeature("TrimWidthLongEdgeSize", "3000");
  data.AddFeature("Units", "Inches");
  // The favourite below holds the same -15, yet its text is expected with a star: this attribute
  // alone does not make a value count as the default.
  data.attrs["LeftRightShift|DefaultOption"] = {"-15"};
  // The raw numbers have different scales: -15 in tenths shows as -1.5, 25 in hundredths as 0.25,
  // and 12345 in hundredths of a percent as 123.45, while Copies is shown as it is. The tab margin
  // of 100 is 10 mm, or 0.3937 in, shown as 0.39.
  Favourite({{"LeftRightShift", u"-15"},
             {"CreepSize", u"25"},
             {"MarginShiftSide1", u"15"},
             {"ScaleHorizontal", u"12345"},
             {"Copies", u"7"},
             {"TabMarginShiftValue", u"100"},
             {"MarginsEntry3_Top", u"5"},
             {"TrimWidth", u"100"}});
  struct Case {
    const char* feature;
    const char* text;
  };
  const Case cases[] = {
      {"LeftRightShift", "*LeftRightShift : -1.5"},
      {"CreepSize", "*CreepSize : 0.25"},
      {"MarginShiftSide1", "*MarginShiftSide1 : 2"},  // 1.5 mm rounded half up
      {"ScaleHorizontal", "*ScaleHorizontal : 123.45"},
      {"Copies", "*Copies : 7"},
      {"TabMarginShiftValue", "*TabMarginShiftValue : 0.39"},  // 10 mm in inches
      {"MarginsEntry3_Top", "*MarginsEntry3_Top : 0.5"},
      {"TrimWidth", "*TrimWidth : 140.0"},  // half of 300 mm less 10 mm
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.feature), c.text) << c.feature;
  // Text builds a new node for each call, so a changed unit shows at once without selecting a new
  // favourite.
  data.options["Units"] = "Millimeter";
  EXPECT_EQ(Text("TabMarginShiftValue"), "*TabMarginShiftValue : 10.0");
  data.options["Units"] = "Points";
  // For a unit that is neither inches nor millimetres the label and the star stay and the number
  // is left blank.
  EXPECT_EQ(Text("TabMarginShiftValue"), "*TabMarginShiftValue : ");
}

TEST_F(ValueTextTest, LabelsLoseTheirPlaceholdersBracketsAndLineFeeds) {
  Feature("Copies", "1");
  data.layout_resources["ITM_Copies|FavoriteName"] = 900;
  // The ampersand, the range in square brackets and the %s are dropped, the line feed becomes a
  // blank, and the blanks left over shrink to one: "Copies (pages)". Round brackets stay.
  data.strings[900] = u"&Copies [1-999]%s\n(pages)";
  Favourite({});
  const auto node = Node("Copies");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(plat::ToUtf8(node->GetText()), "Copies (pages) : 1");
  EXPECT_FALSE(node->GetNonDefaultFlag()) << "the default value has no marker";
}

TEST_F(ValueTextTest, LargeLengthsKeepAllTheirDigits) {
  Feature("UpDownShift", "0");
  Feature("TabMarginShiftValue", "0");
  data.AddFeature("Units", "Inches");
  // Both ends of the 32-bit range. The magnitude of -2147483648 does not fit an int, and a float
  // keeps only about seven digits, so scaling has to use a wider type to show all ten.
  Favourite({{"UpDownShift", u"-2147483648"}, {"TabMarginShiftValue", u"2147483647"}});
  EXPECT_EQ(Text("UpDownShift"), "*UpDownShift : -214748364.8");
  // 214748364.7 mm are 8454660.0276 in.
  EXPECT_EQ(Text("TabMarginShiftValue"), "*TabMarginShiftValue : 8454660.03");
}

TEST_F(ValueTextTest, TextsTimesSeparatorsAndMasks) {
  Feature("Password", "", "Text");
  data.attrs["Password|*Security:"] = {"Encrypt"};
  Feature("JobName", "", "Text");
  Feature("DelayedPrintTime", "0");
  Feature("SeparatorLocations", "");
  for (int i = 1; i <= 20; ++i) {
    char name[24];
    // The parts are numbered from 01 to 20 with two digits; the longest name takes 20 bytes with
    // its terminator.
    std::snprintf(name, sizeof name, "SeparatorLocation%02d", i);
    data.AddFeature(name, "0");
  }
  // The time packs two numbers into one value: 2309 is 9 * 256 + 5 and shows as 9:5, without a
  // leading zero. The last case, 65535, shows as 255:255, so the parts are not checked against a
  // clock.
  Favourite({{"Password", u"abc"}, {"JobName", u"Q\u00e4rterly"}, {"DelayedPrintTime", u"2309"}});
  // The first star is the marker for a changed value; the three after the colon hide the three
  // characters of "abc".
  EXPECT_EQ(Text("Password"), "*Password : ***");
  EXPECT_EQ(Text("JobName"), "*JobName : Q\xc3\xa4rterly");
  EXPECT_EQ(Text("DelayedPrintTime"), "*DelayedPrintTime : 9:5");
  // With all twenty locations at 0 the node still exists, with an empty value and no marker.
  const auto none = Node("SeparatorLocations");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(plat::ToUtf8(none->GetText()), "SeparatorLocations : ");
  EXPECT_FALSE(none->GetNonDefaultFlag());
  Favourite({{"DelayedPrintTime", u"65535"}, {"SeparatorLocation02", u"3"}, {"SeparatorLocation07", u"12"}});
  EXPECT_EQ(Text("DelayedPrintTime"), "*DelayedPrintTime : 255:255");
  // Locations at 0 are skipped and the others are joined in the order of their numbers, here 02
  // and then 07. The marker comes from the parts, as the favourite holds no SeparatorLocations
  // value of its own.
  EXPECT_EQ(Text("SeparatorLocations"), "*SeparatorLocations : 3,12");
}

TEST_F(ValueTextTest, ColourComponentsAreMarkedOneByOne) {
  Feature("wmColor", "4210752");          // 0x404040
  Favourite({{"wmColor", u"16728128"}});  // 0xFF4040: only blue differs
  const auto node = Node("wmColor");
  ASSERT_NE(node, nullptr);
  // The colour's own node shows just the label, without value or star; the difference is marked on
  // the component below it.
  EXPECT_EQ(plat::ToUtf8(node->GetText()), "wmColor");
  EXPECT_EQ(ChildTexts(*node), (std::vector<std::string>{"R : 64", "G : 64", "*B : 255"}));
}

TEST_F(ValueTextTest, FontPartsFaceStyleAndSize) {
  // The default font, against which the parts are compared one by one: size -20, weight 400,
  // upright.
  Feature("wmLogfont", LogFontHex(-20, 400, false, u"DejaVu Sans"), "Text");
  struct Case {
    std::string value;
    std::vector<std::string> parts;  // face, style, size
  };
  const std::u16string long_face(40, u'W');
  // The style name needs a weight it knows: 700 with italic is "Bold italic", 0 with italic counts
  // as regular weight and gives "Italic", but 600 has no name and shows an empty, marked style.
  // The size is the stored height with its sign.
  const Case cases[] = {
      {LogFontHex(-20, 700, true, u"DejaVu Sans"), {"Font : DejaVu Sans", "*Style : Bold italic", "Size : -20"}},
      {LogFontHex(-24, 600, false, u"DejaVu Serif"), {"*Font : DejaVu Serif", "*Style : ", "*Size : -24"}},
      {LogFontHex(-20, 0, true, u"DejaVu Sans"), {"Font : DejaVu Sans", "*Style : Italic", "Size : -20"}},
      // A face name that fills its 32 units without a terminator.
      {LogFontHex(-20, 400, false, long_face), {"*Font : " + std::string(32, 'W'), "Style : Regular", "Size : -20"}},
      // Not a whole LOGFONT: the default font is shown.
      {LogFontHex(-30, 700, true, u"Broken", 90), {"Font : DejaVu Sans", "Style : Regular", "Size : -20"}},
      {"zz", {"Font : DejaVu Sans", "Style : Regular", "Size : -20"}},
  };
  for (const Case& c : cases) {
    Favourite({{"wmLogfont", plat::ToUtf16(c.value)}});
    const auto node = Node("wmLogfont");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ChildTexts(*node), c.parts) << c.value;
  }
}

TEST_F(ValueTextTest, OptionNodesWithTheirOwnRules) {
  data.layout_features["ITM_PaperSize"] = {"PaperSize"};
  data.layout_types["ITM_PaperSize"] = 9;
  data.attrs["PaperSize|*InputType:"] = {"PickOne"};
  data.display_names["PaperSize|A4"] = u"A4";
  // A display name of "unknown" is not shown as a value: the text ends after the colon, and the
  // star remains.
  data.display_names["PaperSize|Odd"] = u"unknown";
  data.layout_features["ITM_Mix"] = {"MixPageSize"};
  data.features.push_back("MixPageSize");
  data.display_names["PaperSize|A3"] = u"A3 (297 x 420)";
  data.layout_features["ITM_HFFont"] = {"HFFont"};
  data.layout_features["ND_D010_StapleInMenu"] = {"StapleInMenu"};
  data.AddFeature("StapleInMenu", "Off");
  data.display_names["StapleInMenu|Off"] = u"No staple";
  data.layout_features["RBN_D011_1Staple"] = {"StaplePosition"};
  data.AddFeature("StaplePosition", "Off");
  data.display_names["StaplePosition|TopLeft"] = u"Top\nLeft";
  Favourite({{"PaperSize", u"Odd"}, {"StapleInMenu", u"Staple4"}, {"StaplePosition", u"TopLeft"}});
  CFavNodeCreator creator(nullptr, &data, cache.get());
  auto text = [&](const std::string& item, const std::string& feature) {
    auto node = creator.CreateNodeByName(nullptr, {9, item, feature, ""}, nullptr);
    // As in Node, a refused item and a failed Initialize both give "(none)".
    if (!node || !node->Initialize(nullptr)) return std::string("(none)");
    return plat::ToUtf8(node->GetText());
  };
  EXPECT_EQ(text("ITM_PaperSize", "PaperSize"), "*PaperSize : ") << "an unknown paper shows no name";
  EXPECT_EQ(text("ITM_HFFont", "HFFont"), "HFFont : Arial") << "no font is the default font, unmarked";
  // The favourite's "Staple4" does not show up here: the text is that of Off, and there is no
  // star.
  EXPECT_EQ(text("ND_D010_StapleInMenu", "StapleInMenu"), "StapleInMenu : No staple");
  EXPECT_EQ(text("RBN_D011_1Staple", "StaplePosition"), "*StaplePosition : Top Left");
  Favourite({{"PaperSize", u"A4"}});
  EXPECT_EQ(text("ITM_Mix", "MixPageSize"), "*MixPageSize : A3 (297 x 420)") << "the paper size's marker";
}

TEST_F(ValueTextTest, TrimPositionDensityOrderProfileAndMargins) {
  Feature("AdjustTrimPosition", "0");
  // In inches the position is held within these limits: 127 becomes 100, which is 10 mm or 0.39
  // in. In millimetres the same value is expected unlimited, as 12.7.
  data.attrs["AdjustTrimPosition|*MinValue:"] = {"-100"};
  data.attrs["AdjustTrimPosition|*MaxValue:"] = {"100"};
  data.AddFeature("Units", "Inches");
  Feature("LowDensity_Cyan", "0");
  data.layout_resources["ITM_LowDensity_Cyan|FavoriteName"] = 901;
  data.strings[901] = u"&Low density\nCyan";
  Feature("ImageOrder", "Regular_Horz", "PickOne");
  data.AddFeature("MultipleUp", "1Up");
  data.strings[13423] = u"Left to right";
  data.display_names["ImageOrder|Converse_Vert"] = u"Down";
  Feature("ProfileInputImage", "sRGB", "PickOne");
  data.AddFeature("InputImageICCSetting", "");
  Feature("AppSpecifiedColorWhenOutputColorGray", "Off", "PickOne");
  data.layout_resources["ITM_AppSpecifiedColorWhenOutputColorGray|FavoriteName"] = 902;
  // Four ampersands end as a single one, as if each pair were turned into one ampersand twice
  // over.
  data.strings[902] = u"A&&&&B";
  data.display_names["AppSpecifiedColorWhenOutputColorGray|On"] = u"Yes";
  Favourite({{"AdjustTrimPosition", u"127"},
             {"LowDensity_Cyan", u"3"},
             {"ImageOrder", u"Regular_Horz"},
             {"ProfileInputImage", u"FileName"},
             {"InputImageICCSetting", u"photo.icc"},
             {"AppSpecifiedColorWhenOutputColorGray", u"On"}});
  // 12.7 mm are 0.50 in, held within 10 mm (0.39 in).
  EXPECT_EQ(Text("AdjustTrimPosition"), "*AdjustTrimPosition : 0.39");
  data.options["Units"] = "Millimeter";
  EXPECT_EQ(Text("AdjustTrimPosition"), "*AdjustTrimPosition : 12.7");
  // This label is cut at its line feed, so "Cyan" is gone, unlike the Copies label above, where
  // the line feed turns into a blank.
  EXPECT_EQ(Text("LowDensity_Cyan"), "*Low density : 3");
  // With several pages per sheet Regular_Horz takes its text from string 13423. The order equals
  // its own default, yet a star is expected.
  data.options["MultipleUp"] = "2Up";
  EXPECT_EQ(Text("ImageOrder"), "*ImageOrder : Left to right");
  // With "FileName" as the profile, the text shown is the file kept in InputImageICCSetting and
  // not the name of the option.
  data.options["ProfileInputImage"] = "FileName";
  EXPECT_EQ(Text("ProfileInputImage"), "*ProfileInputImage : photo.icc");
  EXPECT_EQ(Text("AppSpecifiedColorWhenOutputColorGray"), "*A&B : Yes");
  Favourite({{"ImageOrder", u"Converse_Vert"}, {"AdjustTrimPosition", u"-15"}});
  EXPECT_EQ(Text("ImageOrder"), "*ImageOrder : Down");
  EXPECT_EQ(Text("AdjustTrimPosition"), "*AdjustTrimPosition : -1.5");
  data.options["Units"] = "Inches";
  // -15 is -1.5 mm, or -0.059 in, which lies within the limits and rounds to -0.06.
  EXPECT_EQ(Text("AdjustTrimPosition"), "*AdjustTrimPosition : -0.06");
}

TEST_F(ValueTextTest, MarginEntriesOnlyWhereTheFavouriteSpecifiesThem) {
  Feature("MarginsEntry2_PaperSize", "NotDefined", "PickOne");
  data.display_names["MarginsEntry2_PaperSize|A4"] = u"A4";
  // Both switches are Off in the settings, so a node that appears below owes it to the values in
  // the favourite.
  data.AddFeature("SpecifyMargins", "Off");
  data.AddFeature("SpecifyMarginsPaperSize", "Off");
  Favourite({{"MarginsEntry2_PaperSize", u"A4"}, {"SpecifyMargins", u"On"}, {"SpecifyMarginsPaperSize", u"On"}});
  // This node shows the paper's name alone, without the label and colon of the others.
  EXPECT_EQ(Text("MarginsEntry2_PaperSize"), "*A4");
  Favourite({{"MarginsEntry2_PaperSize", u"A4"}, {"SpecifyMargins", u"On"}});
  // One switch is not enough: SpecifyMarginsPaperSize is missing from this favourite and falls
  // back to Off.
  EXPECT_EQ(Text("MarginsEntry2_PaperSize"), "(none)");
  Favourite({{"SpecifyMargins", u"On"}, {"SpecifyMarginsPaperSize", u"On"}});
  // Both switches are On here, but the entry's paper falls back to its default, NotDefined.
  EXPECT_EQ(Text("MarginsEntry2_PaperSize"), "(none)") << "an entry without paper";
}

}  // namespace
}  // namespace Qvpf
