// The sample printer defines what the plug-in's classes read of it: the
// resolution options that DeviceCapabilities names, the device fonts'
// substitution names, the change flags of the stored capability answers,
// the form-overlay extension of its string library and the secure-print,
// accounting and job-owner texts that travel in the private devmode.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/dlgtemplate.h"
#include "platform/library.h"
#include "sample_ui.h"
#include "ui/devcaps/devcaps.h"
#include "ui/devcaps/font_substitute.h"
#include "constraints/cst_info.h"
#include "jobheader/job_owner_info.h"

namespace qvtest {
namespace {

class SamplePrinterDefinitionsTest : public ::testing::Test {
 protected:
  SampleUi sample;

  // The text of an item of a dialog template of the layout library, without
  // its access-key marks; "<none>" when there is none.
  static std::u16string TemplateText(DWORD dialog, DWORD item) {
    const auto library = plat::ResourceFile::ReadFrom(SampleFolder() + "/qvs_lay.dll");
    if (!library) return u"<none>";
    for (const auto& entry : library->Resources()) {
      if (!(entry.type == plat::ResourceId(5)) || !entry.name.IsNumber() || entry.name.Number() != dialog) continue;
      const auto parsed = plat::ParseDialogTemplate(entry.data.data(), entry.data.size());
      if (!parsed) return u"<none>";
      for (const auto& control : parsed->items) {
        if (control.id != item) continue;
        std::u16string text;
        for (char16_t c : control.title.text)
          if (c != u'&') text += c;
        return text;
      }
    }
    return u"<none>";
  }

  std::u16string OptionName(const char* feature, const char* option) {
    std::u16string name;
    return sample.data.GetOptionDisplayNameW(feature, option, name) ? name : u"<none>";
  }

  std::string Attribute(const char* feature, const char* key) {
    std::vector<std::string> values;
    if (FAILED(sample.manager.GetFeatureAttributeValues(feature, key, values)) || values.empty()) return "<none>";
    return values.front();
  }
};

TEST_F(SamplePrinterDefinitionsTest, DeviceCapabilitiesListsBothResolutions) {
  Qvpf::CDevCap_EnumResolutions caps(&sample.manager, nullptr);
  LONG pairs[4] = {};
  DWORD count = 0;
  ASSERT_TRUE(caps.Compute(Qvpf::kDcEnumResolutions, pairs, 0, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::vector<LONG>(pairs, pairs + 4), (std::vector<LONG>{600, 600, 1200, 1200}));
}

TEST_F(SamplePrinterDefinitionsTest, AFontSubstitutionStoresTheDeviceFontsName) {
  Qvpf::CFontSubstituteUni fonts(&sample.data, sample.printer);
  ASSERT_EQ(fonts.SetSubstitute(u"Arial", u"QV Sans"), S_OK);
  const std::vector<BYTE> stored = fonts.StoredForm();
  std::u16string expected = u"Arial";
  expected += u'\0';
  expected += u"QV Sans";
  expected += u'\0';
  expected += u'\0';
  ASSERT_EQ(stored.size(), expected.size() * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(stored.data()), expected.size()), expected);
}

TEST_F(SamplePrinterDefinitionsTest, TheCapabilityChangeFlagsCanBeSet) {
  for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"}) {
    EXPECT_EQ(sample.Option(flag), "Off") << flag;
    EXPECT_EQ(sample.manager.SetOptionString(flag, "On"), S_OK) << flag;
    EXPECT_EQ(sample.Option(flag), "On") << flag;
  }
}

TEST_F(SamplePrinterDefinitionsTest, TheStringLibraryNamesTheFormOverlayExtension) {
  HMODULE library = LoadLibraryW(SampleWindowsFile("qvs_str.dll").c_str());
  ASSERT_NE(library, nullptr);
  WCHAR extension[8] = {};
  // The render core reads it into four characters.
  EXPECT_EQ(LoadStringW(library, 26103, extension, 4), 3);
  EXPECT_EQ(std::u16string(extension), u"qvf");
  FreeLibrary(library);
}

// A radio button shows its option's display name: the sample's names are the
// texts of the dialog template.
TEST_F(SamplePrinterDefinitionsTest, RadioButtonsShowTheTemplatesTexts) {
  struct Row {
    DWORD item;
    const char* feature;
    const char* option;
  };
  const Row rows[] = {{206102, "PageLayout", "Nup"},     {206103, "PageLayout", "Booklet"},
                      {206104, "PageLayout", "Poster"},  {206107, "Divide", "NoSubsets"},
                      {206108, "Divide", "AutoSubsets"}, {206109, "Divide", "CustomSubsets"},
                      {100505, "Resolution", "DPI600"},  {100506, "Resolution", "DPI1200"}};
  for (const Row& row : rows) {
    const DWORD dialog = row.item / 100;
    EXPECT_EQ(OptionName(row.feature, row.option), TemplateText(dialog, row.item)) << row.feature << " " << row.option;
  }
}

// The paper summary of the Paper/Output tab is bound to a feature of the
// description, which shows and enables it.
TEST_F(SamplePrinterDefinitionsTest, ThePaperSummaryHasAFeature) {
  const std::string feature = sample.layout.GetLayoutAttrID("EDT_T003_PaperSummary", "*Feature:");
  ASSERT_FALSE(feature.empty());
  EXPECT_NE(sample.Option(feature), "<unreadable>") << feature;
}

// A check box shows a switch: the feature of every check box of the layout
// has an option that ticks it ("On" or "True") and one that clears it ("Off"
// or "False").
TEST_F(SamplePrinterDefinitionsTest, EveryCheckBoxHasAnOnAndAnOffOption) {
  std::ifstream in(SampleFolder() + "/qvsample_layout.dxdt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex check_box(R"(\*CheckBox: (\S+))");
  int checked = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), check_box); it != std::sregex_iterator(); ++it) {
    const std::string item = (*it)[1];
    std::string feature;
    ASSERT_TRUE(sample.layout.GetFeature(item, feature)) << item;
    std::vector<std::string> options;
    ASSERT_EQ(sample.manager.GetOptionNames(feature, options, 0), S_OK) << item << " " << feature;
    auto has = [&](const char* a, const char* b) {
      return std::find(options.begin(), options.end(), a) != options.end() ||
             std::find(options.begin(), options.end(), b) != options.end();
    };
    EXPECT_TRUE(has("On", "True") && has("Off", "False")) << item << " " << feature;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// The Basic tab's label of the copies box names the range the box takes.
TEST_F(SamplePrinterDefinitionsTest, TheCopiesLabelNamesTheBoxsRange) {
  const std::string range = "(" + Attribute("Copies", "*MinValue:") + "-" + Attribute("Copies", "*MaxValue:") + ")";
  const std::u16string label = TemplateText(1013, 101301);
  EXPECT_NE(label.find(std::u16string(range.begin(), range.end())), std::u16string::npos)
      << std::string(label.begin(), label.end()) << " " << range;
}

// The texts and choices of the secure-print, accounting and job-owner
// dialogs, the page layout and the form overlay live in the private devmode,
// so that the job reads what the user chose; the passcodes and passwords are
// marked to be stored scrambled.
TEST_F(SamplePrinterDefinitionsTest, TheJobsChoicesTravelInTheDevmode) {
  // The accounting system is the printer's: it lives in its printer data.
  EXPECT_EQ(Attribute("AccountingSystem", "*OEMDataType:"), "PRINTERDATA");
  struct Row {
    const char* feature;
    bool secret;
  };
  const Row rows[] = {{"SpecifyJobOwnerName_User", false},
                      {"JobOwnerName_User", false},
                      {"JobOwnerNamePassword_User", true},
                      {"AccountID_User", false},
                      {"BillingID_User", false},
                      {"BillingIDPassword_User", true},
                      {"MinDigitPasscode", false},
                      {"SpecifySecurePrintUserID", false},
                      {"SecurePrintUserID", false},
                      {"SecurePrintPasscode", true},
                      {"HFUserNameToPrint", false},
                      {"PageLayout", false},
                      {"BookletFinishing", false},
                      {"PosterMode", false},
                      {"Divide", false},
                      {"SheetsPerSubsets", false},
                      {"MultipleUp", false},
                      {"ImageOrder", false},
                      {"NupBorder", false},
                      {"PageOrder", false},
                      {"FormOverlay", false},
                      {"FormOverlayName", false}};
  for (const Row& row : rows) {
    EXPECT_EQ(Attribute(row.feature, "*OEMDataType:"), "OEMDM_MUST") << row.feature;
    EXPECT_NE(Attribute(row.feature, "*DMOrder:"), "<none>") << row.feature;
    EXPECT_EQ(Attribute(row.feature, "*Security:"), row.secret ? "Encrypt" : "<none>") << row.feature;
  }
}

// A choice of pages per sheet brings the pages-per-sheet layout that the job
// header's N-up count, the staple corner and the sheet's pictures read, and
// the job-owner block carries its count (the ATTR NLPP of the job header).
TEST_F(SamplePrinterDefinitionsTest, ThePagesPerSheetLayoutFollowsThePagesPerSheet) {
  struct Row {
    const char* pages;
    const char* layout;
    WORD count;
  };
  const Row rows[] = {{"2", "2Up", 2}, {"4", "4Up", 4}, {"8", "8Up", 8},
                      {"9", "9Up", 9}, {"16", "16Up", 16}, {"1", "None", 1}};
  for (const Row& row : rows) {
    Qvpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(sample.constraints->FindSolutions(nullptr, 0, "PagesPerSheet", row.pages, solutions)) << row.pages;
    EXPECT_TRUE(solutions.Contains("MultipleUp", row.layout)) << row.pages;
    ASSERT_TRUE(sample.manager.ApplySolutionSettings(solutions));
    EXPECT_EQ(sample.Option("PagesPerSheet"), row.pages);
    Qvpf::CJobOwnerInfo owner;
    owner.SetDeviceModel(&sample.manager);
    owner.FillJobEnvironment(sample.printer);
    EXPECT_EQ(owner.GetWord(Qvpf::kJoiNupCount), row.count) << row.pages;
  }
}

// The booklet finishing choices are those the job header and the special
// pages read ("Off", "Fold", "FoldAndStaple").
TEST_F(SamplePrinterDefinitionsTest, TheBookletFinishingOptionsAreThoseTheJobReads) {
  std::vector<std::string> names;
  ASSERT_EQ(sample.manager.GetOptionNames("BookletFinishing", names, 0), S_OK);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Fold", "FoldAndStaple", "Off"}));
}

}  // namespace
}  // namespace qvtest
