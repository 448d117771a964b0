// The paper sizes of margin entries, the watermark preview, special pages and
// perfect binding.
#include "features/paper_size_special.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/hash.h"
#include "features/form.h"
#include "settings/paper_helpers.h"
#include "support/forms_printer_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::OptionOf;
using Strings = std::vector<std::string>;

// The value goes into the description text as the feature's default, so a test reads it back as
// the current value until something is stored over it.
std::string Setting(const std::string& keyword, const std::string& value) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: " + value});
}

// Several features come in two blocks: the first gives the value, the second the limits for the
// same keyword, and both must count. Lengths here are tenths of a millimetre, while
// "PaperDimension" answers thousandths, so 2970 comes back as 297000. The text in extra goes last,
// after every feature it may refer to.
std::string Description(const std::string& extra = {}) {
  return qvtest::PaperGlobals() +
         FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                     {"A4|*Name: \"A4\"|*dmPaperSize: 9|*DdmMap: 9",
                      "A3|*Name: \"A3\"|*dmPaperSize: 8|*DdmMap: 8"
                      "|*MMDimensions: PAIR(2970, 4200)",
                      "Letter|*Name: \"Letter\"|*dmPaperSize: 1|*DdmMap: 1",
                      "A4R|*Name: \"A4 Rotated\"|*dmPaperSize: 77|*DdmMap: 77", "SpecifySize|*Name: \"Custom\""}) +
         Setting("CustomPageWidth", "2100") + "*Feature: CustomPageWidth\n{\n  *MinValue: 980\n  *MaxValue: 2970\n}\n" +
         Setting("CustomPageLength", "2970") +
         "*Feature: CustomPageLength\n{\n  *MinValue: 1480\n  *MaxValue: 4318\n}\n" +
         FeatureText("pfsst_DisplayUserSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"On", "Off"}) +
         Setting("MarginsEntry1_PaperSize", "0") + Setting("MarginsEntry2_PaperSize", "0") +
         FeatureText("wmPreviewPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"}) +
         FeatureText("SPPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"}) +
         FeatureText("SPPaperSize2nd", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"}) +
         Setting("SPCustomPageWidth", "2100") + Setting("SPCustomPageLength", "2970") +
         Setting("SPCustomPageWidth2nd", "1000") + Setting("SPCustomPageLength2nd", "1480") +
         FeatureText("BodyPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A3"}) +
         FeatureText("CoverPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A3"}) +
         FeatureText("FinishingSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: SpecifySize"}) +
         FeatureText("CutMethod", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: CutMinThreeEdges"},
                     {"CutMinForeEdge|*MinLength: 10000|*MaxLength: 15000",
                      "CutMinThreeEdges|*MinLength: 10000|*MaxLength: 15000", "Auto", "None"}) +
         // The finishing limits come after the finishing size on purpose.
         Setting("FinishingSizeWidth", "1820") +
         "*Feature: FinishingSizeWidth\n{\n  *MinValue: 1000\n  *MaxValue: 2800\n}\n" +
         Setting("FinishingSizeLength", "2570") +
         "*Feature: FinishingSizeLength\n{\n  *MinValue: 1000\n  *MaxValue: 4000\n}\n" + extra;
}

// String resources by number. The patterns with %1, %2 and %3 make a form's display name, as in
// "Poster (9.8 x 13.7 in)".
constexpr char kStrings[] =
    R"json({"35409": "Not Defined", "28710": "Custom Finishing Size", "50126": "%1 (%2 x %3 mm)",
            "50127": "%1 (%2 x %3 in)", "50128": "%1.%2"})json";

// Width and length are in thousandths of a millimetre: 250000 is 250 mm, shown as 9.8 in. The
// printable area is given the full width and length, so the form has no margin at its right and
// bottom edges.
Qvpf::FormInfo SpoolerForm(const std::u16string& name, LONG width, LONG length) {
  Qvpf::FormInfo form;
  form.FormType = Qvpf::kFormTypeCommon;
  form.FormName = name;
  form.Width = width;
  form.Length = length;
  form.ImageableArea.right = width;
  form.ImageableArea.bottom = length;
  return form;
}

// The helpers reach the printer through manager(), so a test calls Make before using them. Each
// test builds its own, because the description can differ from test to test.
class SpecialPaper : public qvtest::PaperTest {
 protected:
  void Make(const std::string& extra = {}) {
    setup_ = qvtest::PrinterManager::TextUni(Description(extra), qvtest::ManagerUniTable(), kStrings);
  }
  Strings Options(const char* feature) {
    Strings options;
    if (manager().GetOptionNames(feature, options, 0) != S_OK) options.push_back("<fails>");
    // A failed call leaves a mark in the list, so that it cannot pass for a feature without
    // options.
    return options;
  }
  void Set(const char* feature, const char* option) {
    DWORD result = 0;
    // A fatal assertion leaves only this helper: the test itself goes on, and its later
    // expectations then run against the old option.
    ASSERT_EQ(manager().SetOption(feature, option, &result), S_OK) << feature << "=" << option;
  }
  // The value as the settings keep it.
  std::string Stored(const char* feature) {
    auto* plugin = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager().FindFeature(feature));
    const char* option = nullptr;
    // The qualified call passes by the override of the derived class, which would turn the stored
    // number into an option name. For a margin entry set to A3 this gives "8", where OptionOf
    // gives "A3".
    if (!plugin || plugin->CFeature_PlugIn::ReadOption(&option) != S_OK || !option) return "<fails>";
    return option;
  }
  void Store(const char* feature, const char* value) {
    auto* plugin = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager().FindFeature(feature));
    DWORD result = 0;
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->CFeature_PlugIn::WriteOption(value, &result), S_OK);
  }
  std::vector<std::int32_t> Size(const char* feature, const char* option) {
    DWORD type = 0, size = 0;
    const BYTE* data = nullptr;
    if (manager().GetOptionAttribute(feature, option, "PaperDimension", &type, &data, &size, 0) != S_OK || !data) {
      return {};
    }
    // Two 32-bit numbers are expected, width before length. A failed call gives an empty vector,
    // which equals no expected size.
    std::vector<std::int32_t> values(size / 4);
    std::memcpy(values.data(), data, values.size() * 4);
    return values;
  }
  Qvpf::CForm& forms() { return *Qvpf::CForm::GetInstance(&manager()); }
};

TEST_F(SpecialPaper, MarginEntriesDefaultToNotDefined) {
  Make();
  // Asks for the default the feature works out, not the one written in the description: both
  // margin entries are written with 0, yet they answer differently.
  const auto default_of = [&](const char* feature) {
    Strings values;
    manager().GetFeatureAttributeValues(feature, "DefaultOption", values);
    return values.empty() ? std::string("<none>") : values.front();
  };
  EXPECT_EQ(default_of("MarginsEntry2_PaperSize"), "NotDefined");
  EXPECT_EQ(default_of("MarginsEntry1_PaperSize"), "Letter");  // the region's, in country 1
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.country_code = 49;
  // Only the country changes, and the printer is not built again: the next query has to follow the
  // profile as it is now.
  plat::SetSystemProfile(profile);
  EXPECT_EQ(default_of("MarginsEntry1_PaperSize"), "A4");
  EXPECT_EQ(OptionOf(manager(), "MarginsEntry2_PaperSize"), "NotDefined");  // stored 0
  std::u16string name;
  ASSERT_TRUE(manager().GetOptionDisplayNameW("MarginsEntry2_PaperSize", "NotDefined", name, 0));
  EXPECT_EQ(name, u"Not Defined");
}

TEST_F(SpecialPaper, MarginEntriesStoreNumbers) {
  Make();
  ASSERT_TRUE(forms().AddForm(SpoolerForm(u"Poster", 250000, 350000)));
  ASSERT_TRUE(forms().AddForm(SpoolerForm(u"Banner", 210000, 900000)));  // beyond the custom-size limits
  // The list itself is not needed here. The call has the paper sizes listed with the new forms
  // before the margin entry is asked about them.
  Options("PaperSize");
  // Poster fits the custom-size limits of 98 to 297 mm by 148 to 431.8 mm and is offered. Banner,
  // 900 mm long, is left out, and so is SpecifySize.
  EXPECT_EQ(Options("MarginsEntry1_PaperSize"), (Strings{"NotDefined", "A4", "A3", "Letter", "A4R", "QVC_119"}));

  Set("MarginsEntry1_PaperSize", "A3");
  // 8 is the number A3 carries in the description.
  EXPECT_EQ(Stored("MarginsEntry1_PaperSize"), "8");
  EXPECT_EQ(OptionOf(manager(), "MarginsEntry1_PaperSize"), "A3");

  // A driver spooler form is stored by the checksum of its name: the display
  // name before its size, with a terminating zero, raised by 20000.
  std::u16string display;
  ASSERT_TRUE(manager().GetOptionDisplayNameW("MarginsEntry1_PaperSize", "QVC_119", display, 0));
  EXPECT_EQ(display, u"Poster (9.8 x 13.7 in)");
  // The space before the bracket belongs to the name: without it the checksum would be another
  // one.
  const std::u16string name = u"Poster ";
  std::vector<unsigned char> bytes;
  for (char16_t c : name) {
    bytes.push_back(static_cast<unsigned char>(c));
    // Each character counts as two bytes, low byte first. A zero high byte is right only because
    // the name is plain ASCII. With the terminator that makes 16 bytes for the seven characters.
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  unsigned expected = Qvpf::ComputeCrc16(bytes.data(), bytes.size());
  // Only a checksum below 20000 is raised, so the result lies between 20000 and 65535 and still
  // fits 16 bits.
  if (expected < 20000) expected += 20000;
  Set("MarginsEntry1_PaperSize", "QVC_119");
  EXPECT_EQ(Stored("MarginsEntry1_PaperSize"), std::to_string(expected));
  EXPECT_EQ(OptionOf(manager(), "MarginsEntry1_PaperSize"), "QVC_119");
  EXPECT_EQ(Qvpf::UserFormNumberOfName(u"Poster (250 x 350 mm)"), expected);  // the name alone decides

  // Renamed, the form matches the number no more.
  ASSERT_TRUE(forms().DeleteForm(SpoolerForm(u"Poster", 250000, 350000)));
  ASSERT_TRUE(forms().AddForm(SpoolerForm(u"Poster 2", 250000, 350000)));
  Options("PaperSize");
  // A number without a matching form reads the same as a stored 0, so only Stored can tell the two
  // apart.
  EXPECT_EQ(OptionOf(manager(), "MarginsEntry1_PaperSize"), "NotDefined");

  // A value that is no number cannot be stored: the block keeps a number.
  auto* plugin = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager().FindFeature("MarginsEntry1_PaperSize"));
  ASSERT_TRUE(plugin);
  DWORD result = 0;
  // Calling the base class directly skips the step that turns "A4" into its number, so the text
  // itself reaches the store and is refused.
  EXPECT_NE(plugin->CFeature_PlugIn::WriteOption("A4", &result), S_OK);
  EXPECT_EQ(OptionOf(manager(), "MarginsEntry1_PaperSize"), "NotDefined");
  Set("MarginsEntry1_PaperSize", "NotDefined");
  EXPECT_EQ(Stored("MarginsEntry1_PaperSize"), "0");
}

TEST_F(SpecialPaper, UserFormNumbers) {
  // 0 means that there is no form name to number, and is also what a margin entry stores for
  // NotDefined.
  EXPECT_EQ(Qvpf::UserFormNumberOfName(u"No size"), 0);
  EXPECT_EQ(Qvpf::UserFormNumberOfName(u"(210 x 297 mm)"), 0);  // nothing before it
  EXPECT_GE(Qvpf::UserFormNumberOfName(u"A (1)"), 20000);
  // The names differ only in their last brackets, which do not count.
  EXPECT_EQ(Qvpf::UserFormNumberOfName(u"A (1) (2)"), Qvpf::UserFormNumberOfName(u"A (1) (3)"));
}

TEST_F(SpecialPaper, ThePreviewOffersNeitherCustomNorLongSizes) {
  Make("*ConstraintMacro: CM_PaperSize_LONGX\n{\n  *Return: LIST(A3, A4R)\n}\n");
  ASSERT_TRUE(forms().AddForm(SpoolerForm(u"Poster", 250000, 350000)));
  EXPECT_EQ(Options("PaperSize"), (Strings{"A4", "A3", "Letter", "A4R", "QVC_119", "SpecifySize"}));
  // A3 and A4R go because the macro lists them, SpecifySize because it is the custom size. Poster
  // stays, although its 350 mm exceed the 297 mm of A4R.
  EXPECT_EQ(Options("wmPreviewPaperSize"), (Strings{"A4", "Letter", "QVC_119"}));
  std::u16string name;
  ASSERT_TRUE(manager().GetOptionDisplayNameW("wmPreviewPaperSize", "QVC_119", name, 0));
  EXPECT_EQ(name, u"Poster (9.8 x 13.7 in)");
}

TEST_F(SpecialPaper, SpecialPagesHaveTheirOwnCustomSize) {
  Make();
  for (const char* feature : {"SPPaperSize", "SPPaperSize2nd"}) {
    SCOPED_TRACE(feature);
    auto* special = dynamic_cast<Qvpf::CFeature_PaperSize_SPPaperSize*>(manager().FindFeature(feature));
    ASSERT_NE(special, nullptr);
    DWORD type = 0, size = 0;
    const BYTE* data = nullptr;
    ASSERT_EQ(special->GetSpecialPageOptionAttribute("SpecifySize", "PaperDimension", &type, &data, &size), S_OK);
    // The size must be checked before the copy, which always takes eight bytes from the answer.
    ASSERT_EQ(size, 8u);
    std::int32_t values[2];
    std::memcpy(values, data, sizeof values);
    // Both features share one class, but each reads its own pair of settings: 1000 x 1480 for the
    // second becomes 100000 x 148000.
    const bool second = std::strcmp(feature, "SPPaperSize2nd") == 0;
    EXPECT_EQ(values[0], second ? 100000 : 210000);
    EXPECT_EQ(values[1], second ? 148000 : 297000);
  }
}

TEST_F(SpecialPaper, PerfectBindingSizes) {
  Make();
  // "*MMDimensions:" (tenths of a millimetre) where the size has one.
  EXPECT_EQ(Size("BodyPaperSize", "A3"), (std::vector<std::int32_t>{297000, 420000}));
  // A4 has no "*MMDimensions:" in the description and must still get its size.
  EXPECT_EQ(Size("BodyPaperSize", "A4"), (std::vector<std::int32_t>{210000, 297000}));
  std::int32_t shorter = 0, longer = 0;
  // No option is passed: the answer is for the current one, here the default A3, and in tenths of
  // a millimetre.
  ASSERT_TRUE(Qvpf::GetPaperDimensions(&manager(), "BodyPaperSize", shorter, longer));
  EXPECT_EQ(shorter, 2970);
  EXPECT_EQ(longer, 4200);
  Set("BodyPaperSize", "A4R");
  ASSERT_TRUE(Qvpf::GetPaperDimensions(&manager(), "BodyPaperSize", shorter, longer));
  EXPECT_EQ(shorter, 2100);  // the shorter side first
  EXPECT_EQ(longer, 2970);
  EXPECT_FALSE(Qvpf::GetPaperDimensions(&manager(), "NoSuchFeature", shorter, longer));
  // On failure the outputs are cleared, so the 2100 of the call before does not linger.
  EXPECT_EQ(shorter, 0);

  EXPECT_EQ(OptionOf(manager(), "CoverPaperSize"), "A3");
  Strings values;
  ASSERT_EQ(manager().GetFeatureAttributeValues("CoverPaperSize", "DefaultOption", values), S_OK);
  // The default answered here is not the A3 of the description, which remains the current option.
  EXPECT_EQ(values, (Strings{"Tabloid"}));
  EXPECT_EQ(Options("BodyPaperSize"), (Strings{"A4", "A3", "Letter", "A4R", "SpecifySize"}));
}

TEST_F(SpecialPaper, TheFinishingSizeIsTheBodyLessItsTrim) {
  Make();
  // Body 2970 x 4200, trim 100 and 150, limits 1000-2800 by 1000-4000.
  EXPECT_EQ(Size("FinishingSize", "SpecifySize"), (std::vector<std::int32_t>{280000, 400000}));
  Set("BodyPaperSize", "A4");
  // 2100 - 100 = 2000 and 2970 - 150 = 2820 lie within the limits and stay as they are.
  EXPECT_EQ(Size("FinishingSize", "SpecifySize"), (std::vector<std::int32_t>{200000, 282000}));
  Set("CutMethod", "Auto");
  // Auto has no trim lengths: the answer is the stored finishing size, 1820 x 2570, and the body
  // size plays no part.
  EXPECT_EQ(Size("FinishingSize", "SpecifySize"), (std::vector<std::int32_t>{182000, 257000}));
  Set("CutMethod", "None");
  EXPECT_EQ(Size("FinishingSize", "SpecifySize"), (std::vector<std::int32_t>{0, 0}));
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  ASSERT_EQ(manager().GetOptionAttribute("FinishingSize", "SpecifySize", "DisplayName", &type, &data, &size, 0), S_OK);
  EXPECT_EQ(qvtest::WideAnswer(data), u"Custom Finishing Size");
  // The size counts bytes: 21 characters of two bytes each and the terminating zero, 44 in all.
  EXPECT_EQ(size, 2u * 21 + 2);
}

}  // namespace
