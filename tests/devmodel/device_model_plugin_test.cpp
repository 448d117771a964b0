/*
 * Exercises the plug-in device model against a small printer description held in a string,
 * checking answers, types, byte sizes and error codes. The fixture writes string libraries, parses
 * the description and builds a model on it; small helpers then pack an attribute call's out
 * parameters into one value that the tests inspect. Many tests ask the same question twice and
 * compare the returned addresses, which shows whether an answer was made once and kept. Others
 * change current options and read them back, so each test starts from a model of its own.
 */
#include "devmodel/device_model_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/model_test_util.h"

namespace {

using Qvpf::CDeviceModel_PlugIn;
using Qvpf::NodeHandle;
using Qvpf::SettingsStore;

// The tests lean on gaps and order here. String 1204 is in both libraries, 1203 in strB alone,
// 1206 and 9999 in none; the option Nameless has no block, and Copies has neither a name nor a
// default. Feature positions matter too: FeaturesAndOptions expects Stapling at index 1, Copies at
// index 2 and six features in total, so a new feature block changes those numbers.
const char kDescription[] =
    "*ColorDevice: False\n"
    "*Product: QVS\n"
    "*ModelName: \"Model X\"\n"
    "*Feature: RESDLL\n"
    "{\n"
    "  *Option: StringRes\n"
    "  {\n"
    "    *Name: \"strA.dll , strB.dll\"\n"
    "  }\n"
    "  *Option: BitmapRes\n"
    "  {\n"
    "    *Name: \"bmpA.dll\"\n"
    "  }\n"
    "}\n"
    "*Feature: Stapling\n"
    "{\n"
    "  *OEMDataType: OEMDM\n"
    "  *InputType: PickOne\n"
    "  *rcNameID: RESDLL.StringRes.1203\n"
    "  *Name: \"Staple\"\n"
    "  *DefaultOption: Off\n"
    "  *Bitmap: RESDLL.BitmapRes.301\n"
    "  *Option: Off\n"
    "  {\n"
    "    *rcNameID: RESDLL.StringRes.1204\n"
    "    *rcRegisterNameID: RESDLL.StringRes.1205\n"
    "    *Icon: RESDLL.BitmapRes.302\n"
    "    *Comment: RESDLL.StringRes.1206\n"
    "    *Note: \"see RESDLL.StringRes.1205\"\n"
    "  }\n"
    "  *Option: TopLeft\n"
    "  {\n"
    "    *rcNameID: RESDLL.StringRes.9999\n"
    "    *Name: \"Top left\"\n"
    "  }\n"
    "  *Option: Nameless\n"
    "}\n"
    "*Feature: Copies\n"
    "{\n"
    "  *OEMDataType: OEMDM_MUST\n"
    "  *InputType: Integer\n"
    "  *Option: 1\n"
    "  *Option: 5\n"
    "}\n"
    "*Feature: PageSize\n"
    "{\n"
    "  *OEMDataType: TEMPORARY\n"
    "  *Option: A4\n"
    "  *Option: CustomPageSize\n"
    "  {\n"
    "    *HWMargins: \"a key of its own\"\n"
    "  }\n"
    "}\n"
    "*Feature: WaterMarkDefaultList\n"
    "{\n"
    "  *Option: Confidential\n"
    "  {\n"
    "    *Name: \"Confidential\"\n"
    "    *Text: RESDLL.StringRes.1210\n"
    "    *Size: 48\n"
    "  }\n"
    "}\n"
    "*Feature: Blob\n"
    "{\n"
    "  *OEMDataType: PRINTERDATA\n"
    "  *DataType: BYTE(4)\n"
    "  *Option: 00000000\n"
    "}\n"
    "*DeviceFont: QVSans\n"
    "{\n"
    "  *rcNameID: RESDLL.StringRes.1300\n"
    "  *Pitch: 10\n"
    "}\n"
    "*DeviceFont: Nameless\n"
    "{\n"
    "  *Pitch: 12\n"
    "}\n";

// googletest builds a new fixture object for each test, so cached answers and options set in one
// test do not reach the next.
class PlugInModel : public ::testing::Test {
 protected:
  // The libraries are written before any lookup can ask for them, and the description is made
  // before the model because the model's constructor is given a pointer to it.
  void SetUp() override {
    // Both libraries define 1204 with different texts, so the text that comes back tells which
    // library was used.
    qvtest::WriteStringLibrary(u"C:\\drv\\strA.dll", R"j({"1204": "Off (A)", "1210": "CONFIDENTIAL"})j");
    qvtest::WriteStringLibrary(
        u"C:\\drv\\strB.dll",
        R"j({"1203": "Stapling (B)", "1204": "Off (B)", "1205": "Staple off", "1300": "QV Sans"})j");
    // The Japanese variant carries its language in the file name, the same _1041 suffix that
    // appears in the cache key.
    qvtest::WriteStringLibrary(u"C:\\drv\\strA_1041.dll", R"j({"1204": "Off (ja)"})j");
    description_ = qvtest::MakeDescription(kDescription);
    model_ = std::make_unique<CDeviceModel_PlugIn>(description_.get(), nullptr, nullptr);
  }

  // Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
  // returns a value. A name that isn't found marks the test as failed and still hands back the
  // handle, so pass only features the description has.
  NodeHandle Feature(const char* name) {
    NodeHandle h;
    EXPECT_EQ(description_->FindByKeyValue(nullptr, &h, "*Feature:", name), S_OK) << name;
    return h;
  }

  // Holds the out parameters of one attribute call. The initial E_UNEXPECTED matches none of the
  // codes the tests expect, so an Answer that was never filled can't pass for a result. The data
  // pointer is borrowed and nothing here frees it; its address is what the caching checks compare.
  struct Answer {
    HRESULT hr = E_UNEXPECTED;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    std::u16string wide() const { return qvtest::WideAnswer(data); }
    std::string text() const { return qvtest::TextAnswer(data); }
  };
  Answer FeatureAttr(const char* feature, const char* attribute) {
    Answer a;
    a.hr = model_->GetFeatureAttribute(feature, attribute, &a.type, &a.data, &a.size);
    return a;
  }
  // Finds the feature's node first and asks through it, so an unknown feature would already fail
  // in the lookup. Tests for unknown features call GetOptionAttribute with the keyword instead.
  // Language 0 adds no language part to the cache key.
  Answer OptionAttr(const char* feature, const char* option, const char* attribute, WORD language = 0) {
    Answer a;
    NodeHandle node = Feature(feature);
    a.hr = model_->GetOptionAttributeOfNode(&node, option, attribute, &a.type, &a.data, &a.size, language);
    return a;
  }
  Answer Global(const char* attribute) {
    Answer a;
    a.hr = model_->GetGlobalAttribute(attribute, &a.type, &a.data, &a.size);
    return a;
  }

  // Declared before the model so that it is destroyed after it: members go in reverse order, and
  // the model refers to this description by raw pointer.
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<CDeviceModel_PlugIn> model_;
};

TEST_F(PlugInModel, CacheKeys) {
  // A key opens with the separator and closes each part with it: feature, option, attribute, then
  // a language suffix if the language isn't 0. A null part stays as an empty one, so the key for a
  // whole feature can't be mistaken for that of an option.
  EXPECT_EQ(model_->MakeCacheKey("Stapling", "Off", "DisplayName", 1041), "*%*Stapling*%*Off*%*DisplayName*%*_1041*%*");
  EXPECT_EQ(model_->MakeCacheKey("Stapling", nullptr, "DisplayName", 0), "*%*Stapling*%**%*DisplayName*%*");
  // A language without a suffix of its own is English's.
  EXPECT_EQ(model_->MakeCacheKey("Stapling", "Off", "DisplayName", 1033), "*%*Stapling*%*Off*%*DisplayName*%*_1033*%*");
  // Three empty parts still give four separators: the opening one and one after each part.
  EXPECT_EQ(model_->MakeCacheKey(nullptr, nullptr, nullptr, 0), "*%**%**%**%*");
  EXPECT_EQ(model_->MakeKeyword("ColorDevice"), "*ColorDevice:");
  // A null name gives an empty keyword, not a bare star and colon.
  EXPECT_EQ(model_->MakeKeyword(nullptr), "");
}

TEST_F(PlugInModel, OptionNamesAreCachedPerLanguage) {
  Answer neutral = OptionAttr("Stapling", "Off", "DisplayName");
  ASSERT_EQ(neutral.hr, S_OK);
  EXPECT_EQ(neutral.wide(), u"Off (A)");  // the first library of the list that has it
  EXPECT_EQ(neutral.type, static_cast<DWORD>(kADT_UNICODE));
  // Sizes of wide answers are in bytes and count the terminator: seven characters plus one, two
  // bytes each, is 16.
  EXPECT_EQ(neutral.size, 2 * (7u + 1));

  Answer japanese = OptionAttr("Stapling", "Off", "DisplayName", 1041);
  ASSERT_EQ(japanese.hr, S_OK);
  EXPECT_EQ(japanese.wide(), u"Off (ja)");
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // Looks the entry up by its literal key, so a change in the key format fails here as well as in
  // CacheKeys. The address check that follows shows that callers receive the cached bytes
  // themselves.
  ASSERT_TRUE(model_->GetCache().Get("*%*Stapling*%*Off*%*DisplayName*%*_1041*%*", &type, &data, &size));
  EXPECT_EQ(data, japanese.data);
  EXPECT_EQ(OptionAttr("Stapling", "Off", "DisplayName", 1041).data, japanese.data);
}

// ColorDevice and Product are asked for by bare name and have answer types of their own. ModelName
// needs the full spelling with star and colon, and its bare form is refused with E_INVALIDARG.
TEST_F(PlugInModel, GlobalAttributes) {
  Answer color = Global("ColorDevice");
  ASSERT_EQ(color.hr, S_OK);
  EXPECT_EQ(color.type, static_cast<DWORD>(kADT_BOOL));
  EXPECT_EQ(color.size, 1u);
  EXPECT_EQ(color.data[0], 0);

  Answer product = Global("Product");
  ASSERT_EQ(product.hr, S_OK);
  EXPECT_EQ(product.type, static_cast<DWORD>(kADT_BINARY));
  // The binary answer leaves the terminator out of its size, so the text is rebuilt with an
  // explicit length. The ASCII answer below counts it: "Model X" is seven characters and its size
  // is 8.
  EXPECT_EQ(product.size, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(product.data), 3), "QVS");

  // Other names are keys spelled as given.
  Answer name = Global("*ModelName:");
  ASSERT_EQ(name.hr, S_OK);
  EXPECT_EQ(name.text(), "Model X");
  EXPECT_EQ(name.type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(name.size, 8u);
  EXPECT_EQ(Global("ModelName").hr, E_INVALIDARG);

  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  // Null arguments give E_FAIL, which keeps them apart from the E_INVALIDARG of a name that isn't
  // found.
  EXPECT_EQ(model_->GetGlobalAttribute("ColorDevice", nullptr, &data, &size), E_FAIL);
  EXPECT_EQ(model_->GetGlobalAttribute(nullptr, &type, &data, &size), E_FAIL);
}

// Builds its own model for each line, so it doesn't use the fixture. "False" and "FALSE" read as
// false, while lower-case "false" reads as true; a missing line is an error and not a default.
TEST(PlugInModelColorDevice, OnlyFalseSpelledAsTheDescriptionsDoIsFalse) {
  struct Case {
    const char* line;
    HRESULT hr;
    // The -1 in the last case is never compared, since the value is checked only when the call
    // succeeds.
    int value;
  } cases[] = {
      {"*ColorDevice: False\n", S_OK, 0}, {"*ColorDevice: FALSE\n", S_OK, 0},    {"*ColorDevice: false\n", S_OK, 1},
      {"*ColorDevice: True\n", S_OK, 1},  {"*Other: False\n", E_INVALIDARG, -1},
  };
  for (const Case& c : cases) {
    auto description = qvtest::MakeDescription(c.line);
    CDeviceModel_PlugIn model(description.get(), nullptr, nullptr);
    DWORD type = 0, size = 0;
    const BYTE* data = nullptr;
    ASSERT_EQ(model.GetGlobalAttribute("ColorDevice", &type, &data, &size), c.hr) << c.line;
    if (c.hr == S_OK) {
      EXPECT_EQ(data[0], c.value) << c.line;
    }
  }
}

TEST_F(PlugInModel, FeatureDisplayNames) {
  // The name is string 1203, which strA lacks, so the search has to go on to the second library in
  // the list.
  Answer first = FeatureAttr("Stapling", "DisplayName");
  ASSERT_EQ(first.hr, S_OK);
  EXPECT_EQ(first.wide(), u"Stapling (B)");  // only strB holds it
  Answer second = FeatureAttr("Stapling", "DisplayName");
  EXPECT_EQ(second.data, first.data);

  // No name at all: "unknown", not cached.
  const std::size_t cached = model_->GetCache().Count();
  Answer copies = FeatureAttr("Copies", "DisplayName");
  ASSERT_EQ(copies.hr, S_OK);
  EXPECT_EQ(copies.wide(), u"unknown");
  EXPECT_EQ(copies.type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(copies.size, 16u);
  EXPECT_EQ(model_->GetCache().Count(), cached);

  // A missing feature is an error, while a feature that exists without a name still succeeds with
  // "unknown".
  EXPECT_EQ(FeatureAttr("NoSuchFeature", "DisplayName").hr, E_FAIL);
}

TEST_F(PlugInModel, OptionDisplayNames) {
  // A string that does not load falls back to *Name:.
  EXPECT_EQ(OptionAttr("Stapling", "TopLeft", "DisplayName").wide(), u"Top left");
  // Nameless exists but has no block to hold a name, and NoSuchOption isn't in the feature at all;
  // both end in the same placeholder text.
  EXPECT_EQ(OptionAttr("Stapling", "Nameless", "DisplayName").wide(), u"unknown");
  EXPECT_EQ(OptionAttr("Stapling", "NoSuchOption", "DisplayName").wide(), u"unknown");
  // Integer features name their options by their keywords.
  Answer five = OptionAttr("Copies", "5", "DisplayName");
  ASSERT_EQ(five.hr, S_OK);
  EXPECT_EQ(five.wide(), u"5");
  // One character and its terminator, at two bytes each.
  EXPECT_EQ(five.size, 4u);
  EXPECT_EQ(OptionAttr("Copies", "5", "DisplayName").data, five.data);

  Answer via_keyword;
  // This entry point takes the feature's keyword instead of a node and must reach the same text as
  // the node call does.
  via_keyword.hr = model_->GetOptionAttribute("Stapling", "Off", "DisplayName", &via_keyword.type, &via_keyword.data,
                                              &via_keyword.size);
  EXPECT_EQ(via_keyword.wide(), u"Off (A)");
  EXPECT_EQ(
      model_->GetOptionAttribute("Nope", "Off", "DisplayName", &via_keyword.type, &via_keyword.data, &via_keyword.size),
      E_FAIL);
  EXPECT_EQ(model_->GetOptionAttribute("Stapling", nullptr, "DisplayName", &via_keyword.type, &via_keyword.data,
                                       &via_keyword.size),
            E_FAIL);
}

TEST_F(PlugInModel, FeatureAttributes) {
  // Stapling states its default. Copies has none, so its answer falls back to the first option
  // listed, "1".
  Answer def = FeatureAttr("Stapling", "DefaultOption");
  ASSERT_EQ(def.hr, S_OK);
  EXPECT_EQ(def.text(), "Off");
  EXPECT_EQ(FeatureAttr("Copies", "DefaultOption").text(), "1");  // the first option

  Answer type = FeatureAttr("Stapling", "*OEMDataType:");
  ASSERT_EQ(type.hr, S_OK);
  EXPECT_EQ(type.text(), "OEMDM");
  EXPECT_EQ(type.type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(type.size, 6u);
  EXPECT_EQ(FeatureAttr("Stapling", "*Missing:").hr, E_INVALIDARG);
  EXPECT_EQ(FeatureAttr("Stapling", "").hr, E_INVALIDARG);

  Answer bitmap = FeatureAttr("Stapling", "*Bitmap:");
  ASSERT_EQ(bitmap.hr, S_OK);
  // A bitmap reference is answered as library and number, not as image data: RESDLL.BitmapRes.301
  // takes "bmpA.dll" from the option's *Name: and adds "=301". That is 12 characters, 13 bytes
  // with the terminator.
  EXPECT_EQ(bitmap.text(), "bmpA.dll=301");
  EXPECT_EQ(bitmap.size, 13u);
  EXPECT_EQ(FeatureAttr("Stapling", "*Bitmap:").data, bitmap.data);
  // A missing *Bitmap2: gives E_FAIL, whereas the missing plain key above gives E_INVALIDARG, so
  // the code depends on which key was asked for.
  EXPECT_EQ(FeatureAttr("Stapling", "*Bitmap2:").hr, E_FAIL);
}

TEST_F(PlugInModel, OptionAttributes) {
  Answer icon = OptionAttr("Stapling", "Off", "*Icon:");
  ASSERT_EQ(icon.hr, S_OK);
  EXPECT_EQ(icon.text(), "bmpA.dll=302");

  // Here string 1205 comes back as wide text. The *Note: value below names the same string and is
  // answered in narrow text, so the attribute decides the encoding.
  Answer register_name = OptionAttr("Stapling", "Off", "*rcRegisterNameID:");
  ASSERT_EQ(register_name.hr, S_OK);
  EXPECT_EQ(register_name.wide(), u"Staple off");
  EXPECT_EQ(OptionAttr("Stapling", "TopLeft", "*rcRegisterNameID:").wide(), u"unknown");

  // A value naming a string is that string, as UTF-8, made once.
  Answer note = OptionAttr("Stapling", "Off", "*Note:");
  ASSERT_EQ(note.hr, S_OK);
  // The value is "see RESDLL.StringRes.1205"; the words around the reference are dropped and the
  // loaded string replaces the whole value. Ten characters and the terminator make the 11 bytes.
  EXPECT_EQ(note.text(), "Staple off");
  EXPECT_EQ(note.type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(note.size, 11u);
  EXPECT_EQ(OptionAttr("Stapling", "Off", "*Note:").data, note.data);

  // An absent option gives E_INVALIDARG here, though the same option asked for its DisplayName
  // answers "unknown".
  EXPECT_EQ(OptionAttr("Stapling", "NoSuchOption", "*Comment:").hr, E_INVALIDARG);
}

TEST_F(PlugInModel, UnloadableStringReferencesFail) {
  // String 1206 is in no library: the value is not answered and nothing is
  // cached, so a later call tries again.
  const std::size_t cached = model_->GetCache().Count();
  // The key exists but its string can't be loaded, which gives E_FAIL and not the E_INVALIDARG of
  // an absent option.
  EXPECT_EQ(OptionAttr("Stapling", "Off", "*Comment:").hr, E_FAIL);
  EXPECT_EQ(model_->GetCache().Count(), cached);
}

// None of these numbers is in the description, so the model supplies them itself. Which names get
// a fixed answer depends on the option: A4 has HWMargins and the custom size has ImageableArea,
// and each fails for the other.
TEST_F(PlugInModel, PageSizeAnswers) {
  struct Case {
    const char* option;
    const char* attribute;
    DWORD type;
    std::vector<LONG> values;
  } cases[] = {
      {"A4", "HWMargins", kADT_RECT, {0, 0, 210000, 297000}},
      {"A4", "MaxMediaHeight", kADT_DWORD, {1116000}},
      {"A4", "MaxMediaWidth", kADT_DWORD, {840000}},
      {"CustomPageSize", "ImageableArea", kADT_RECT, {0, 0, 210000, 297000}},
      {"CustomPageSize", "PaperDimension", kADT_SIZE, {210000, 297000}},
  };
  for (const Case& c : cases) {
    Answer a = OptionAttr("PageSize", c.option, c.attribute);
    ASSERT_EQ(a.hr, S_OK) << c.attribute;
    EXPECT_EQ(a.type, c.type) << c.attribute;
    // Each value takes four bytes, so a rectangle is 16, a size 8 and a DWORD 4. The check must be
    // fatal: the copy below uses the answer's size to fill a vector sized for the expected values.
    ASSERT_EQ(a.size, 4 * c.values.size()) << c.attribute;
    std::vector<LONG> values(c.values.size());
    std::memcpy(values.data(), a.data, a.size);
    EXPECT_EQ(values, c.values) << c.attribute;
    EXPECT_EQ(OptionAttr("PageSize", c.option, c.attribute).data, a.data) << c.attribute;
  }
  // The custom size's margins are a key of the description (which has none
  // spelled so), not the fixed answer.
  EXPECT_EQ(OptionAttr("PageSize", "CustomPageSize", "HWMargins").hr, E_INVALIDARG);
  EXPECT_EQ(OptionAttr("PageSize", "A4", "ImageableArea").hr, E_INVALIDARG);
}

// In this feature *Text: and *Name: are answered as wide text, whether the value is a string
// reference or a literal, while *Size: stays ASCII.
TEST_F(PlugInModel, WatermarkList) {
  Answer text = OptionAttr("WaterMarkDefaultList", "Confidential", "*Text:");
  ASSERT_EQ(text.hr, S_OK);
  EXPECT_EQ(text.wide(), u"CONFIDENTIAL");
  EXPECT_EQ(text.type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(OptionAttr("WaterMarkDefaultList", "Confidential", "*Text:").data, text.data);
  EXPECT_EQ(OptionAttr("WaterMarkDefaultList", "Confidential", "*Name:").wide(), u"Confidential");
  Answer size = OptionAttr("WaterMarkDefaultList", "Confidential", "*Size:");
  ASSERT_EQ(size.hr, S_OK);
  EXPECT_EQ(size.text(), "48");
  EXPECT_EQ(size.type, static_cast<DWORD>(kADT_ASCII));
  EXPECT_EQ(OptionAttr("WaterMarkDefaultList", "Other", "*Text:").hr, E_INVALIDARG);
}

TEST_F(PlugInModel, DeviceFonts) {
  const char* const* fonts = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model_->EnumDeviceFonts(&fonts, &count), S_OK);
  // The font named Nameless is listed as well; lacking a name string affects its DisplayName, not
  // the enumeration.
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(fonts[0], "QVSans");
  EXPECT_EQ(model_->EnumDeviceFonts(nullptr, &count), E_INVALIDARG);

  Answer a;
  ASSERT_EQ(model_->GetDeviceFontAttribute("QVSans", "DisplayName", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.wide(), u"QV Sans");
  const BYTE* first = a.data;
  ASSERT_EQ(model_->GetDeviceFontAttribute("QVSans", "DisplayName", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.data, first);
  // No name still means success with "unknown", as for features. A font that doesn't exist is
  // refused with E_INVALIDARG.
  ASSERT_EQ(model_->GetDeviceFontAttribute("Nameless", "DisplayName", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.wide(), u"unknown");
  ASSERT_EQ(model_->GetDeviceFontAttribute("Nameless", "*Pitch:", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.text(), "12");
  EXPECT_EQ(model_->GetDeviceFontAttribute("NoFont", "*Pitch:", &a.type, &a.data, &a.size), E_INVALIDARG);
  EXPECT_EQ(model_->GetDeviceFontAttribute("QVSans", "*Pitch:", nullptr, &a.data, &a.size), E_FAIL);
}

TEST_F(PlugInModel, FeaturesAndOptions) {
  const char* const* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model_->EnumFeatures(&features, &count), S_OK);
  // The count includes RESDLL, the feature that holds the resource library names, which is why
  // Stapling comes second.
  ASSERT_EQ(count, 6u);
  EXPECT_STREQ(features[1], "Stapling");
  EXPECT_EQ(model_->EnumFeatures(&features, nullptr), E_INVALIDARG);

  std::vector<NodeHandle> nodes;
  ASSERT_EQ(model_->EnumFeatureNodes(nodes), S_OK);
  ASSERT_EQ(nodes.size(), 6u);
  EXPECT_STREQ(description_->GetNodeValue(&nodes[2]), "Copies");

  const char* const* options = nullptr;
  ASSERT_EQ(model_->EnumOptions("Stapling", &options, &count), S_OK);
  // An option without a block counts like the others and keeps its place in the order.
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(options[2], "Nameless");
  EXPECT_EQ(model_->EnumOptions("NoSuchFeature", &options, &count), E_FAIL);
  EXPECT_EQ(model_->EnumOptions(nullptr, &options, &count), E_FAIL);
  // A null list fails with E_FAIL here, while EnumDeviceFonts answers the same mistake with
  // E_INVALIDARG.
  EXPECT_EQ(model_->EnumOptionsOfNode(&nodes[1], nullptr, &count), E_FAIL);
}

TEST_F(PlugInModel, CurrentOptionsLiveInTheSettingsTable) {
  const char* option = nullptr;
  // Nothing has been set yet, so this is the description's default.
  ASSERT_EQ(model_->GetOption("Stapling", &option), S_OK);
  EXPECT_STREQ(option, "Off");
  // Before the first load of the settings no medium is chosen: the value is
  // its block's (the default) and counts as not loaded.
  EXPECT_EQ(model_->QueryStoreFeature(SettingsStore::NonDevmode, "Stapling"), 3);

  const PRINT_FEATURE_OPTION pair{"Stapling", "TopLeft"};
  // Starts at a value success doesn't produce, so the 0 checked below must have been written by
  // the call. The failing call further down uses the same trick to show that the result is left
  // alone.
  DWORD result = 99;
  ASSERT_EQ(model_->SetOption(&pair, &result), S_OK);
  EXPECT_EQ(result, 0u);
  ASSERT_EQ(model_->GetOption("Stapling", &option), S_OK);
  EXPECT_STREQ(option, "TopLeft");
  // Setting the option moves its state in this store from 3 to 2. The printer data store still
  // answers 3 for the feature, and so does a store number outside the enumeration.
  EXPECT_EQ(model_->QueryStoreFeature(SettingsStore::NonDevmode, "Stapling"), 2);
  EXPECT_EQ(model_->QueryStoreFeature(SettingsStore::PrinterData, "Stapling"), 3);
  EXPECT_EQ(model_->QueryStoreFeature(static_cast<SettingsStore>(9), "Stapling"), 3);

  const PRINT_FEATURE_OPTION unknown{"NoSuchFeature", "On"};
  result = 99;
  EXPECT_EQ(model_->SetOption(&unknown, &result), E_FAIL);
  EXPECT_EQ(result, 99u);
  EXPECT_EQ(model_->GetOption("NoSuchFeature", &option), E_FAIL);

  // The resolve-conflicts flag allows one pair only.
  const PRINT_FEATURE_OPTION pairs[] = {{"Stapling", "Off"}, {"Copies", "5"}};
  DWORD written = 0;
  // The refusal comes before anything is written: Stapling keeps TopLeft even though the first
  // pair asks for Off.
  EXPECT_EQ(model_->SetOptions(nullptr, 0, TRUE, pairs, 2, &written, &result), E_FAIL);
  ASSERT_EQ(model_->GetOption("Stapling", &option), S_OK);
  EXPECT_STREQ(option, "TopLeft");
  ASSERT_EQ(model_->SetOptions(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
  // Success doesn't mean that both pairs were stored. Stapling changes to Off, but Copies still
  // reads "1" and not "5", so callers have to look at the written count.
  EXPECT_EQ(written, 1u);
  ASSERT_EQ(model_->GetOption("Stapling", &option), S_OK);
  EXPECT_STREQ(option, "Off");
  ASSERT_EQ(model_->GetOption("Copies", &option), S_OK);
  EXPECT_STREQ(option, "1");
}

TEST_F(PlugInModel, BinaryOptions) {
  const BYTE bytes[] = {0xDE, 0xAD, 0x01, 0x02};
  ASSERT_EQ(model_->SetBinaryOption("Blob", bytes, 4), S_OK);
  const char* option = nullptr;
  ASSERT_EQ(model_->GetOption("Blob", &option), S_OK);
  // Binary values are kept as option text, two lower-case hex digits per byte: DE AD 01 02 becomes
  // "dead0102". Blob's BYTE(4) therefore has an eight-digit option in the description.
  EXPECT_STREQ(option, "dead0102");

  BYTE buffer[4] = {};
  DWORD size = sizeof buffer;
  ASSERT_EQ(model_->GetBinaryOption("Blob", buffer, &size), S_OK);
  EXPECT_EQ(std::memcmp(buffer, bytes, 4), 0);
  // The size goes in as the buffer's capacity and comes out as the bytes needed. With 2 offered
  // the call fails and reports 4, so a caller can allocate and try again.
  size = 2;
  EXPECT_EQ(model_->GetBinaryOption("Blob", buffer, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(model_->GetBinaryOption("NoSuchFeature", buffer, &size), E_FAIL);
}

// An attribute object points at a node of the description instead of carrying a finished answer,
// so values are seen as written: *rcNameID: still reads as a reference and no string is loaded.
TEST_F(PlugInModel, AttributeObjects) {
  Qvpf::CDDAttribute attribute;
  ASSERT_EQ(model_->GetFeatureAttributeObject("Stapling", "*Name:", attribute), S_OK);
  EXPECT_EQ(attribute.Description(), description_.get());
  EXPECT_STREQ(description_->GetNodeValue(&attribute.Node()), "Staple");

  ASSERT_EQ(model_->GetOptionAttributeObject("Stapling", "Off", "*rcNameID:", attribute), S_OK);
  EXPECT_STREQ(description_->GetNodeValue(&attribute.Node()), "RESDLL.StringRes.1204");

  ASSERT_EQ(model_->GetGlobalAttributeObject("*Product:", attribute), S_OK);
  EXPECT_STREQ(description_->GetNodeValue(&attribute.Node()), "QVS");
  ASSERT_EQ(model_->GetDeviceFontAttributeObject("QVSans", "*Pitch:", attribute), S_OK);
  EXPECT_STREQ(description_->GetNodeValue(&attribute.Node()), "10");

  EXPECT_EQ(model_->GetGlobalAttributeObject(nullptr, attribute), E_FAIL);
  // An empty name counts as a key that isn't found, whereas a null one is rejected with E_FAIL.
  EXPECT_EQ(model_->GetGlobalAttributeObject("", attribute), E_INVALIDARG);
  EXPECT_EQ(model_->GetFeatureAttributeObject("NoSuchFeature", "*Name:", attribute), E_FAIL);
  EXPECT_EQ(model_->GetOptionAttributeObject("Stapling", "NoSuchOption", "*Name:", attribute), E_INVALIDARG);
}

TEST_F(PlugInModel, ResourceReferences) {
  std::u16string libraries = u"untouched";
  DWORD id = 0;
  ASSERT_TRUE(model_->ParseResourceReference("RESDLL.StringRes.1203", libraries, id));
  // The first two parts pick a feature and an option, whose *Name: comes back whole. The list
  // isn't split or trimmed at this stage, so the spaces around the comma remain; the third part
  // becomes the number.
  EXPECT_EQ(libraries, u"strA.dll , strB.dll");
  EXPECT_EQ(id, 1203u);
  // Fails because RESDLL has no such option. The next reference fails too, having two parts where
  // the working one has three.
  EXPECT_FALSE(model_->ParseResourceReference("RESDLL.NoOption.1", libraries, id));
  EXPECT_FALSE(model_->ParseResourceReference("STR.1203", libraries, id));

  EXPECT_EQ(std::u16string(model_->InternText("Tray 1")), u"Tray 1");
  EXPECT_EQ(model_->InternText("Tray 1"), model_->InternText("Tray 1"));
}

TEST(PlugInModelConstruction, NeedsADescription) {
  try {
    CDeviceModel_PlugIn model(nullptr, nullptr, nullptr);
    // Reached only if the constructor returns. An exception of another type isn't caught here, and
    // googletest reports it as a failure.
    FAIL() << "constructed without a description";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "CDeviceModel_PlugIn");
  }
}

}  // namespace
