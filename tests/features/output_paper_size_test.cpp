// "OutputPaperSize" and the limits of "CustomPageWidth" and "CustomPageLength".
#include "features/output_paper_size.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/hash.h"
#include "features/form.h"
#include "support/forms_printer_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::OptionOf;
using Strings = std::vector<std::string>;

// OutputPaperSize gets no options here, so its list has to come from PaperSize and the user forms.
// The custom page limits are in tenths of a millimetre (2100 is the A4 width of 210 mm), while
// form sizes are in micrometres. The extra text goes after the last feature as complete blocks,
// but output_extra is glued to the DefaultOption line and so has to start with a line break.
std::string Description(const std::string& extra = {}, const std::string& output_extra = {}) {
  return qvtest::PaperGlobals() +
         FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                     {"A4|*Name: \"A4\"|*dmPaperSize: 9", "A3|*Name: \"A3\"|*dmPaperSize: 8",
                      "Letter|*Name: \"Letter\"|*dmPaperSize: 1", "SpecifySize|*Name: \"Custom\""}) +
         FeatureText("OutputPaperSize",
                     {"*OEMDataType: OEMDM_MUST", "*DefaultOption: SameAsPaperSize" + output_extra}) +
         FeatureText("CustomPageWidth", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 980",
                                         "*MaxValue: 2970", "*DefaultOption: 2100"}) +
         FeatureText("CustomPageLength", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 1480",
                                          "*MaxValue: 4318", "*DefaultOption: 2970"}) +
         FeatureText("SelectedOutputFormCRC",
                     {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: 0"}) +
         FeatureText("SelectedLocalFormWidth",
                     {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: 0"}) +
         FeatureText("SelectedLocalFormLength",
                     {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: 0"}) +
         FeatureText("pfsst_DisplayUserSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"On", "Off"}) +
         extra;
}

// The user form captions are built from these: 50126 for millimetres and 50127 for inches, with
// the name as %1 and the two sizes as %2 and %3.
constexpr char kStrings[] =
    R"json({"23052": "Same as Paper Size", "50126": "%1 (%2 x %3 mm)", "50127": "%1 (%2 x %3 in)", "50128": "%1.%2"})json";

// Width and length are in micrometres: a 4 x 6 inch photo is 4 x 25400 = 101600 by 6 x 25400 =
// 152400.
Qvpf::FormInfo Form(int type, const std::u16string& name, LONG width, LONG length) {
  return qvtest::MakeForm(type, name, width, length);
}

// The CRC runs over the bytes of the UTF-16 name without its terminator, hence two per character
// unit. It has to match what the feature stores in SelectedOutputFormCRC.
std::uint16_t Checksum(const std::u16string& name) { return Qvpf::ComputeCrc16(name.data(), name.size() * 2); }

class OutputPaper : public qvtest::PaperTest {
 protected:
  // Replaces the fixture's manager. The tests pass init_mode as false to get the behaviour of the
  // rendering side.
  void Make(const std::string& extra = {}, bool init_mode = true, const std::string& output_extra = {}) {
    setup_ = qvtest::PrinterManager::TextUni(Description(extra, output_extra), qvtest::ManagerUniTable(), kStrings,
                                             init_mode);
  }
  // A failure shows up as an extra "<fails>" entry, so comparing the list also checks the call.
  // Some tests drop the result: they call this after changing the forms so that the list is built
  // anew before a form's option name is used.
  Strings Options(const char* feature = "OutputPaperSize") {
    Strings options;
    if (manager().GetOptionNames(feature, options, 0) != S_OK) options.push_back("<fails>");
    return options;
  }
  // A fatal failure here leaves this helper but not the test that called it, so the message names
  // the feature and option.
  void Set(const char* feature, const char* option) {
    DWORD result = 0;
    ASSERT_EQ(manager().SetOption(feature, option, &result), S_OK) << feature << "=" << option;
  }
  Qvpf::CForm& forms() { return *Qvpf::CForm::GetInstance(&manager()); }
  // Reads the attribute as an array of 32-bit values, one per four bytes. The copy avoids reading
  // integers through a byte pointer. An empty vector stands for a failed call or no data.
  std::vector<std::int32_t> Longs(const char* feature, const char* option, const char* attribute) {
    DWORD type = 0, size = 0;
    const BYTE* data = nullptr;
    if (manager().GetOptionAttribute(feature, option, attribute, &type, &data, &size, 0) != S_OK || !data) return {};
    std::vector<std::int32_t> values(size / 4);
    std::memcpy(values.data(), data, values.size() * 4);
    return values;
  }
  // The return code is not checked; -1 is the starting value, which none of the expected results
  // use.
  int Int(const char* feature) {
    int value = -1;
    manager().GetOptionInt(feature, value);
    return value;
  }
};

TEST_F(OutputPaper, TheListStartsWithTheDocumentsOwnSize) {
  // Letter is marked as a size the printer cannot output, so it stays in the PaperSize list but
  // drops out of the output list.
  Make("*ConstraintMacro: CM_PaperSize_Fixed_CannotOutput\n{\n  *Return: Letter\n}\n");
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeLocal, u"Mine", 200000, 250000)));
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeCommon, u"Photo 4x6", 101600, 152400)));
  // The common form becomes QVC_119 and the per-user one QVL_1. In PaperSize both come after the
  // fixed sizes and before SpecifySize, whatever order they were added in.
  EXPECT_EQ(Options("PaperSize"), (Strings{"A4", "A3", "Letter", "QVC_119", "QVL_1", "SpecifySize"}));
  // No custom size; the fixed sizes the printer can output; the user forms.
  EXPECT_EQ(Options(), (Strings{"SameAsPaperSize", "A4", "A3", "QVC_119", "QVL_1"}));
}

TEST_F(OutputPaper, ItsOwnMacroFiltersTheList) {
  // A4 and Letter are on offer in PaperSize but missing from the macro's LIST, so they go. With
  // this macro the default is SameAsPaperSize, where the test of the regional default below gets
  // Letter.
  Make("*ConstraintMacro: CM_OutputPaperSize\n{\n  *Return: LIST(SameAsPaperSize, A3)\n}\n");
  EXPECT_EQ(Options(), (Strings{"SameAsPaperSize", "A3"}));
  Strings values;
  ASSERT_EQ(manager().GetFeatureAttributeValues("OutputPaperSize", "DefaultOption", values), S_OK);
  EXPECT_EQ(values, (Strings{"SameAsPaperSize"}));
}

TEST_F(OutputPaper, WithoutPaperSizesOnlyTheDocumentsOwnSize) {
  const std::string text =
      qvtest::PaperGlobals() + FeatureText("OutputPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"});
  plat::UniCoreTable table = qvtest::ManagerUniTable();
  // The description above has no PaperSize; the core's table must lose it too, or the feature
  // could still be found there.
  std::erase_if(table.features, [](const plat::UniCoreFeature& f) { return f.keyword == "PaperSize"; });
  setup_ = qvtest::PrinterManager::TextUni(text, table, kStrings);
  const char* const* options = nullptr;
  DWORD count = 0;
  // The call reports E_FAIL and still hands back one usable option, so a caller that only looks at
  // the result code would miss it.
  EXPECT_EQ(manager().FindFeature("OutputPaperSize")->GetOptions(&options, &count, 0), E_FAIL);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(options[0], "SameAsPaperSize");
}

TEST_F(OutputPaper, DefaultByRegionWithoutItsMacro) {
  Make();
  Strings values;
  ASSERT_EQ(manager().GetFeatureAttributeValues("OutputPaperSize", "DefaultOption", values), S_OK);
  // The description says SameAsPaperSize, yet without CM_OutputPaperSize the region decides:
  // Letter under the fixture's profile, A4 once a test sets country 49.
  EXPECT_EQ(values, (Strings{"Letter"}));
}

TEST_F(OutputPaper, AttributesComeFromPaperSize) {
  Make();
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeLocal, u"Mine", 200000, 250000)));
  Options();
  std::u16string name;
  ASSERT_TRUE(manager().GetOptionDisplayNameW("OutputPaperSize", "SameAsPaperSize", name, 0));
  EXPECT_EQ(name, u"Same as Paper Size");
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  ASSERT_EQ(manager().GetOptionAttribute("OutputPaperSize", "SameAsPaperSize", "FormName", &type, &data, &size, 0),
            S_OK);
  // Two bytes hold a single UTF-16 unit, the terminator: this option has no form name of its own.
  EXPECT_EQ(size, 2u);
  // Any other attribute of "SameAsPaperSize" is the current paper size's.
  Set("PaperSize", "A3");
  // The default paper is A4, so A3's 297 x 420 mm shows that the answer follows the current
  // PaperSize selection.
  EXPECT_EQ(Longs("OutputPaperSize", "SameAsPaperSize", "PaperDimension"), (std::vector<std::int32_t>{297000, 420000}));
  // The form ID is the dmPaperSize that the description gives A4 under PaperSize.
  EXPECT_EQ(Longs("OutputPaperSize", "A4", "FormID"), (std::vector<std::int32_t>{9}));
  // User forms show their name with their size.
  ASSERT_TRUE(manager().GetOptionDisplayNameW("OutputPaperSize", "QVL_1", name, 0));
  // Sizes are cut to one decimal, not rounded: 200000 / 25400 = 7.87 gives 7.8, and 250000 / 25400
  // = 9.84 gives 9.8.
  EXPECT_EQ(name, u"Mine (7.8 x 9.8 in)");
}

TEST_F(OutputPaper, AChangedFormFallsBackToTheFactoryDefault) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.country_code = 49;  // the regional default is A4
  plat::SetSystemProfile(profile);
  Make();
  Qvpf::FormInfo photo = Form(Qvpf::kFormTypeCommon, u"Photo 4x6", 101600, 152400);
  ASSERT_TRUE(forms().AddForm(photo));
  ASSERT_EQ(Options(), (Strings{"SameAsPaperSize", "A4", "A3", "Letter", "QVC_119"}));
  Set("OutputPaperSize", "QVC_119");
  // Selecting a size also stores the checksum of its form name, which later tells whether the
  // option still means the same form.
  EXPECT_EQ(Int("SelectedOutputFormCRC"), Checksum(u"Photo 4x6"));
  EXPECT_EQ(OptionOf(manager(), "OutputPaperSize"), "QVC_119");

  // The form at that place now has another name.
  ASSERT_TRUE(forms().DeleteForm(photo));
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeCommon, u"Photo 5x7", 127000, 177800)));
  Options();
  // The checksum of "Photo 4x6" no longer fits "Photo 5x7", so the read answers the regional
  // default. The checksum must then be A4's, otherwise the next read would find a mismatch again;
  // the repeated read checks that the answer holds.
  EXPECT_EQ(OptionOf(manager(), "OutputPaperSize"), "A4");
  EXPECT_EQ(Int("SelectedOutputFormCRC"), Checksum(u"A4"));
  EXPECT_EQ(OptionOf(manager(), "OutputPaperSize"), "A4");
}

TEST_F(OutputPaper, TheDocumentsOwnSizeForgetsAnEarlierForm) {
  Make();
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeCommon, u"Photo 4x6", 101600, 152400)));
  Options();
  Set("OutputPaperSize", "QVC_119");
  Set("OutputPaperSize", "SameAsPaperSize");
  // Zero means that no form is remembered; it is also the default of this feature in the
  // description.
  EXPECT_EQ(Int("SelectedOutputFormCRC"), 0);
  EXPECT_EQ(OptionOf(manager(), "OutputPaperSize"), "SameAsPaperSize");
}

TEST_F(OutputPaper, APerUserFormPrintsAsTheCustomSize) {
  for (bool init_mode : {false, true}) {
    SCOPED_TRACE(init_mode);
    // Both passes run in one test, so the description singleton and the old manager are dropped
    // before the next one is made.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    setup_.reset();
    Make({}, init_mode);
    ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeLocal, u"Mine", 200000, 250000)));
    Options();
    // Choosing a per-user form stores its size as well. The rendering side can then work from the
    // two numbers without needing the form itself.
    Set("OutputPaperSize", "QVL_1");
    EXPECT_EQ(Int("SelectedLocalFormWidth"), 200000);
    EXPECT_EQ(Int("SelectedLocalFormLength"), 250000);
    // The rendering side prints it as the custom size of the stored size.
    EXPECT_EQ(OptionOf(manager(), "OutputPaperSize"), init_mode ? "QVL_1" : "SpecifySize");
    if (!init_mode) {
      EXPECT_EQ(Longs("OutputPaperSize", "SpecifySize", "PaperDimension"), (std::vector<std::int32_t>{200000, 250000}));
    }
  }
}

TEST_F(OutputPaper, AnotherFeatureHandsItsValueOver) {
  // INITIAL means that BookletOutput has nothing to hand over. The leading line break of the last
  // argument ends the DefaultOption line, so that InheritFrom becomes an attribute of its own.
  Make(FeatureText("BookletOutput", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: INITIAL"}, {"INITIAL", "A3", "A4"}),
       true, "\n  *InheritFrom: BookletOutput");
  EXPECT_EQ(OptionOf(manager(), "OutputPaperSize"), "SameAsPaperSize");
  Set("BookletOutput", "A3");
  // The value moves rather than being copied: OutputPaperSize answers A3 and BookletOutput is back
  // at INITIAL. The two reads stay in this order, as the hand-over is checked first and its source
  // afterwards.
  EXPECT_EQ(OptionOf(manager(), "OutputPaperSize"), "A3");
  EXPECT_EQ(OptionOf(manager(), "BookletOutput"), "INITIAL");
}

// The limits of the custom size: the description's, or the PostScript
// core's custom page size parameters for descriptions older than 1.2.
std::string LimitsDescription(const char* version) {
  std::string text = qvtest::PaperGlobals();
  if (*version) text += std::string("*DXDSpecVersion: \"") + version + "\"\n";
  return text +
         FeatureText("CustomPageWidth", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 1000",
                                         "*MaxValue: 3000", "*DefaultOption: 2100"}) +
         FeatureText("CustomPageLength", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 1500",
                                          "*MaxValue: 4000", "*DefaultOption: 2970"});
}

// The ranges are in points and chosen to differ from the description's in each limit: 277.795 x
// 25.4 / 72 = 98 mm, or 980 in tenths; likewise 907.087 gives 3200, 419.528 gives 1480 and 1224
// gives 4318. The block has to go before the first *OpenUI; if the PPD had none, insert() would
// throw.
std::string CustomSizePpd() {
  std::string ppd = qvtest::kManagerPpd;
  const std::string custom =
      "*VariablePaperSize: True\n*MaxMediaWidth: \"907.087\"\n*MaxMediaHeight: \"1224\"\n"
      "*CustomPageSize True: \"pop pop pop <</PageSize [ 5 -2 roll ] /ImagingBBox null>>setpagedevice\"\n"
      "*ParamCustomPageSize Width: 1 points 277.795 907.087\n*ParamCustomPageSize Height: 2 points 419.528 1224\n"
      "*ParamCustomPageSize WidthOffset: 3 points 0 0\n*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
      "*ParamCustomPageSize Orientation: 5 int 0 3\n";
  ppd.insert(ppd.find("*OpenUI"), custom);
  return ppd;
}

TEST(CustomSizeLimits, FromTheDescriptionOrThePostScriptCore) {
  struct Case {
    const char* version;
    bool postscript;
    Strings width;  // min, max
    Strings length;
  } cases[] = {
      {"1.2", true, {"1000", "3000"}, {"1500", "4000"}},  {"1.3", true, {"1000", "3000"}, {"1500", "4000"}},
      {"1.1", true, {"980", "3200"}, {"1480", "4318"}},   {"", true, {"980", "3200"}, {"1480", "4318"}},
      {"1.1", false, {"1000", "3000"}, {"1500", "4000"}},
  };
  // Versions 1.2 and 1.3 keep the description's limits even with PostScript. Below 1.2 the core's
  // take over, but only for PostScript: the last case has version 1.1 with Unidrv and keeps 1000
  // to 3000.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.postscript ? " PostScript" : " Unidrv"));
    // This test has no fixture, so it resets the platform and the description singleton itself for
    // each case.
    plat::ResetAll();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    {
      // The inner block ends the life of this setup before the singleton is reset after it.
      auto setup = c.postscript
                       ? qvtest::PrinterManager::TextPpd(LimitsDescription(c.version), CustomSizePpd())
                       : qvtest::PrinterManager::TextUni(LimitsDescription(c.version), qvtest::ManagerUniTable());
      const auto limit = [&](const char* feature, const char* name) {
        Strings values;
        EXPECT_EQ(setup->manager->GetFeatureAttributeValues(feature, name, values), S_OK);
        return values.empty() ? std::string("<none>") : values.front();
      };
      EXPECT_EQ((Strings{limit("CustomPageWidth", "*MinValue:"), limit("CustomPageWidth", "*MaxValue:")}), c.width);
      EXPECT_EQ((Strings{limit("CustomPageLength", "*MinValue:"), limit("CustomPageLength", "*MaxValue:")}), c.length);
      Qvpf::CustomSizeLimits limits;
      ASSERT_TRUE(Qvpf::GetCustomSizeLimits(setup->manager.get(), limits));
      // The limits struct is in micrometres and the attributes in tenths of a millimetre, hence
      // the factor of 100: 3000 becomes 300000.
      EXPECT_EQ(limits.max_width, std::stoi(c.width[1]) * 100);
      EXPECT_EQ(limits.min_length, std::stoi(c.length[0]) * 100);
    }
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
}

}  // namespace
