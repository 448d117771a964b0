// "PaperSize": device sizes matched to the spooler's forms, user forms, the
// custom size, the selection and the DEVMODE's paper fields, on a small
// description with a Unidrv core (and the PostScript details on a PPD).
#include "features/paper_size.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devmodel/idevice_model_mgr.h"
#include "features/form.h"
#include "features/output_paper_size.h"
#include "features/paper_size_variants.h"
#include "support/forms_printer_util.h"

namespace {

using Qvpf::SettingsKind;
using qvtest::FeatureText;
using qvtest::OptionOf;
using Strings = std::vector<std::string>;

// Master units of one micron: description positions are thousandths of a
// millimetre as they stand.
std::string UniDescription(const std::string& extra = {}, const std::string& specify_size_extra = {}) {
  // The text of specify_size_extra is glued onto the last attribute of SpecifySize, so it has to
  // begin with the bar that separates attributes. The text of extra goes behind the last feature
  // and therefore has to consist of whole features or macros.
  return qvtest::PaperGlobals("PAIR(25400, 25400)") +
         FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*InputType: PickOne", "*DefaultOption: A4"},
                     {"A4|*Name: \"A4 paper\"|*dmPaperSize: 9|*DdmMap: 9|*PageDimensions: PAIR(210000, 297000)"
                      "|*PrintableOrigin: PAIR(5000, 5000)|*PrintableArea: PAIR(200000, 285000)",
                      "A3|*Name: \"A3 paper\"|*dmPaperSize: 8|*DdmMap: 8|*PageDimensions: PAIR(297000, 420000)"
                      "|*PrintableOrigin: PAIR(5000, 5000)|*PrintableArea: PAIR(287000, 410000)",
                      // Matched by its register name.
                      "Letter|*Name: \"Letter paper\"|*DdmMap: 1|*rcRegisterNameID: RESDLL.StringRes.100",
                      // Neither number nor a name the spooler knows.
                      "Odd|*Name: \"Odd\"", "SpecifySize|*Name: \"Custom\"|*DdmMap: 256" + specify_size_extra}) +
         FeatureText("CustomPageWidth", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 980",
                                         "*MaxValue: 2970", "*DefaultOption: 2100"}) +
         FeatureText("CustomPageLength", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 1480",
                                          "*MaxValue: 4318", "*DefaultOption: 2970"}) +
         FeatureText("SelectedFormName", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DefaultOption: None"}) +
         FeatureText("SelectedFormType", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Fixed"},
                     {"Fixed", "Common", "Local", "Custom"}) +
         FeatureText("pfsst_DisplayUserSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"On", "Off"}) +
         extra;
}

// The string table is keyed by resource id. 100 is the register name that Letter points to through
// RESDLL.StringRes.100. The size patterns drop further decimals instead of rounding: a form of
// 200000 x 250000 microns is 7.87 x 9.84 inches and is expected as "7.8 x 9.8 in".
constexpr char kStrings[] =
    R"json({"100": "Letter", "50126": "%1 (%2 x %3 mm)", "50127": "%1 (%2 x %3 in)", "50128": "%1.%2"})json";

// Starts with the bar because it is appended to the SpecifySize option. It asks for a border of 5
// mm and allows at most 190 x 280 mm to be printed, which is the basis of the numbers expected for
// the custom size.
const char* const kCustomArea =
    "|*CustPrintableOriginX: 5000|*CustPrintableOriginY: 5000|*MaxPrintableWidth: 190000|*MaxPrintableHeight: 280000";

// Holds what one attribute query hands back. The result starts as E_FAIL and the data as null, so
// an answer that was not filled in reads as a failure. The data pointer is only looked at here,
// not freed.
struct Answer {
  HRESULT hr = E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;

  // Copies the bytes into 32-bit values instead of casting the pointer, so the alignment of the
  // data does not matter. A size of 0 gives an empty list, and a null pointer with a size gives
  // zeros.
  std::vector<std::int32_t> Longs() const {
    std::vector<std::int32_t> values(size / 4);
    if (data) std::memcpy(values.data(), data, values.size() * 4);
    return values;
  }
  // Passes on the pointer without the size, so a test that cares about the byte count has to check
  // size separately, as is done for the FormName of A4.
  std::u16string Wide() const { return qvtest::WideAnswer(data); }
};

// Bundles the three output parameters into one value, so that a query and its check fit into a
// single expectation. The result code is stored rather than asserted, because several tests expect
// E_FAIL.
Answer OptionAttribute(Qvpf::IDeviceModelMgr& manager, const char* feature, const char* option, const char* name,
                       WORD language = 0) {
  Answer a;
  a.hr = manager.GetOptionAttribute(feature, option, name, &a.type, &a.data, &a.size, language);
  return a;
}

// A failed call leaves the marker "<fails>" in the list. The comparison in the test then fails
// with a visible reason, and an empty list keeps its own meaning: a successful call with nothing
// to offer.
Strings Options(Qvpf::IDeviceModelMgr& manager, DWORD flags = 0, const char* feature = "PaperSize") {
  Strings options;
  if (manager.GetOptionNames(feature, options, flags) != S_OK) options.push_back("<fails>");
  return options;
}

// Reads the whole profile, changes the country and writes it back, so the other system settings
// keep their values.
void SetCountry(int country) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.country_code = country;
  plat::SetSystemProfile(profile);
}

// Builds a per-user form with sizes in microns. ImageableArea keeps its initial value, so the
// printable area of such a form has to come from elsewhere, namely from the custom-size attributes
// of the description.
Qvpf::FormInfo LocalForm(const std::u16string& name, LONG width, LONG length) {
  Qvpf::FormInfo form;
  form.FormType = Qvpf::kFormTypeLocal;
  form.FormName = name;
  form.Width = width;
  form.Length = length;
  return form;
}

// Builds a form as the spooler keeps it, with the whole sheet as its imageable area: right is the
// width and bottom is the length, both in microns.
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

// Every test builds its own printer through setup_, and the helpers below reach the feature and
// the forms through the manager of that printer. Make therefore has to run before them, unless a
// test fills setup_ itself as the devmode emulation test does.
class PaperSize : public qvtest::PaperTest {
 protected:
  // Replaces the printer of the test by a new one, so references taken from the earlier manager
  // must not be used afterwards. By default the custom size gets a complete printable area; a test
  // that wants it incomplete passes its own text.
  void Make(const std::string& extra = {}, const std::string& specify_size_extra = kCustomArea, bool init_mode = true) {
    setup_ = qvtest::PrinterManager::TextUni(UniDescription(extra, specify_size_extra), qvtest::ManagerUniTable(),
                                             kStrings, init_mode);
  }
  // Uses EXPECT and not ASSERT because ASSERT returns from the function without a value, which a
  // function returning a reference cannot do.
  Qvpf::CFeature_PaperSize& paper() {
    auto* feature = dynamic_cast<Qvpf::CFeature_PaperSize*>(manager().FindFeature("PaperSize"));
    EXPECT_NE(feature, nullptr);
    return *feature;
  }
  // Asks for the instance of the current manager on each call, so a test that builds a second
  // printer does not keep working on the forms of the first.
  Qvpf::CForm& forms() { return *Qvpf::CForm::GetInstance(&manager()); }
  // The keyword of the user form of that name.
  std::string KeywordOf(const std::u16string& name) {
    // Without this listing a form added just before could be absent from UserForms, and its
    // keyword would not be found.
    Options(manager());  // lists the forms afresh
    // Returns the first match. Where a spooler form and a per-user form share a name, the test has
    // to tell them apart by FormType.
    for (const Qvpf::FormInfo& form : paper().UserForms()) {
      if (form.FormName == name) return form.Keyword;
    }
    // Not a keyword of any size in these descriptions, so a test that goes on with it fails at its
    // next comparison.
    return "<none>";
  }
  // ASSERT leaves only this helper, not the calling test. After a failed Set the test runs on with
  // the old option, so the first reported failure is the one to look at.
  void Set(const char* feature, const char* option) {
    DWORD result = 0;
    ASSERT_EQ(manager().SetOption(feature, option, &result), S_OK) << feature << "=" << option;
  }
};

// The same description is given to both cores, so the differing class of "PaperSize" follows from
// the core and not from the text. The width setting has a class of its own, because the custom
// size is composed from it.
TEST_F(PaperSize, TheManagerMakesTheCoresVariant) {
  Make();
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_PaperSize_Uni*>(manager().FindFeature("PaperSize")), nullptr);
  auto ppd = qvtest::PrinterManager::TextPpd(UniDescription(), qvtest::kManagerPpd);
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_PaperSize_PS*>(ppd->manager->FindFeature("PaperSize")), nullptr);
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_CustomSize*>(manager().FindFeature("CustomPageWidth")), nullptr);
}

TEST_F(PaperSize, DeviceSizesMeetTheSpoolerForms) {
  Make();
  const Qvpf::FormInfoList& sizes = paper().DeviceSizes();
  // Gathers the records of one size in list order. The pointers refer into the list of the
  // feature, so they are good only as long as that list is not rebuilt.
  const auto records = [&](const std::string& keyword) {
    std::vector<const Qvpf::FormInfo*> found;
    for (const auto& r : sizes)
      if (r.Keyword == keyword) found.push_back(&r);
    return found;
  };
  // The user's language (1033) and the other five supported ones.
  const auto a4 = records("A4");
  // The list holds one record per size and language, six for each keyword here. The record for the
  // user's language comes first, which is why the checks below read index 0.
  ASSERT_EQ(a4.size(), 6u);
  EXPECT_EQ(a4[0]->LanguageId, 1033);
  EXPECT_EQ(a4[1]->LanguageId, 1028);
  EXPECT_EQ(a4[0]->FormID, 9);
  EXPECT_EQ(a4[0]->FormName, u"A4");  // no register name: the spooler form's
  EXPECT_EQ(a4[0]->FormFlags, FORM_BUILTIN);
  EXPECT_EQ(a4[0]->FormType, Qvpf::kFormTypeFixed);
  EXPECT_EQ(a4[0]->Width, 210000);
  EXPECT_EQ(a4[0]->Length, 297000);
  // The spooler's rectangle (0, 0, 210000, 297000) in the record's order.
  EXPECT_EQ(a4[0]->ImageableArea, (Qvpf::FormArea{0, 297000, 210000, 0}));
  ASSERT_FALSE(records("Letter").empty());
  // Letter has no "*dmPaperSize:", so it is matched by its register name, string 100 of the table.
  // The spooler form of that name then supplies the number 1 and the size.
  EXPECT_EQ(records("Letter")[0]->FormID, 1);      // found by name
  EXPECT_EQ(records("Letter")[0]->Width, 215900);  // no dimensions: the spooler's
  // A size that cannot be matched gets no record at all. This is also why "Odd" is missing from
  // the option list and cannot be selected or queried later.
  EXPECT_TRUE(records("Odd").empty());
  const auto custom = records("SpecifySize");
  ASSERT_FALSE(custom.empty());
  EXPECT_EQ(custom[0]->FormType, Qvpf::kFormTypeCustom);
  // 256 is the Windows number for a user-defined size. Per-user forms carry it as well, so the
  // number alone does not identify the custom size.
  EXPECT_EQ(custom[0]->FormID, 256);

  // Device sizes keep the order of the description, and the custom size closes the list.
  EXPECT_EQ(Options(manager()), (Strings{"A4", "A3", "Letter", "SpecifySize"}));
  EXPECT_EQ(Options(manager(), Qvpf::kPaperCustomSize), (Strings{"SpecifySize"}));
  // Starts at a value other than FORM_BUILTIN, so the check below proves that the call wrote the
  // flags.
  DWORD flags = 99;
  EXPECT_TRUE(paper().FindPaperSizeByName(u"A4", &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(FORM_BUILTIN));
  // The manager answers the same question as the feature and accepts null when the caller does not
  // want the flags.
  EXPECT_TRUE(manager().FindPaperSizeByName(u"Letter", nullptr));
  // Names are compared with case. An empty name finds nothing, and neither does CUSTOMSIZE,
  // although the custom size is part of the option list.
  EXPECT_FALSE(manager().FindPaperSizeByName(u"a4", nullptr));
  EXPECT_FALSE(manager().FindPaperSizeByName(u"", nullptr));
  EXPECT_FALSE(manager().FindPaperSizeByName(u"CUSTOMSIZE", nullptr));
}

TEST_F(PaperSize, WithoutSpoolerFormsOnlyTheCustomSize) {
  Make();
  // A manager without a printer handle cannot ask the spooler for forms.
  manager().SetPrinterHandle(nullptr);
  // The fixed sizes exist only where they meet a spooler form, so they drop out together. The
  // custom size needs no such match and remains.
  EXPECT_EQ(Options(manager()), (Strings{"SpecifySize"}));
}

TEST_F(PaperSize, AttributesOfTheSizes) {
  Make();
  Answer dimension = OptionAttribute(manager(), "PaperSize", "A3", "PaperDimension");
  ASSERT_EQ(dimension.hr, S_OK);
  EXPECT_EQ(dimension.type, static_cast<DWORD>(kADT_SIZE));
  EXPECT_EQ(dimension.Longs(), (std::vector<std::int32_t>{297000, 420000}));
  // Left, bottom, right, top from "*PrintableOrigin:" and "*PrintableArea:".
  Answer area = OptionAttribute(manager(), "PaperSize", "A4", "ImageableArea");
  ASSERT_EQ(area.hr, S_OK);
  EXPECT_EQ(area.type, static_cast<DWORD>(kADT_RECT));
  // Worked from the description: left 5000, bottom 5000 + 285000 = 290000, right 5000 + 200000 =
  // 205000, top 5000.
  EXPECT_EQ(area.Longs(), (std::vector<std::int32_t>{5000, 290000, 205000, 5000}));
  Strings values;
  ASSERT_EQ(manager().GetOptionAttributeValues("PaperSize", "A4", "ImageableArea", values), S_OK);
  // The text values begin with the bottom edge, 290000, where the binary record begins with the
  // left one. The two forms must not be compared index by index.
  EXPECT_EQ(values, (Strings{"290000", "5000", "205000", "5000"}));
  // Letter has no printable area of its own: the spooler form's.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "Letter", "ImageableArea").Longs(),
            (std::vector<std::int32_t>{0, 279400, 215900, 0}));

  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "A4", "FormID").Longs(), (std::vector<std::int32_t>{9}));
  // The type is answered as a number, and 3 stands for the custom size.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "FormType").Longs(), (std::vector<std::int32_t>{3}));
  Answer name = OptionAttribute(manager(), "PaperSize", "A4", "FormName");
  EXPECT_EQ(name.Wide(), u"A4");
  EXPECT_EQ(name.size, 4u);  // two characters, no terminator
  // The two names have different sources: DisplayName is the "*Name:" of the description, while
  // FormName above is the name of the spooler's form.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "A4", "DisplayName").Wide(), u"A4 paper");
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "DisplayNameBase").Wide(), u"Custom");
  // "Odd" does have a "*Name:" in the description, but these attributes are answered from the size
  // records, and it has none.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "Odd", "PaperDimension").hr, E_FAIL);
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "Odd", "DisplayName").hr, E_FAIL);
  // Other attributes are the description's.
  Strings map;
  ASSERT_EQ(manager().GetOptionAttributeValues("PaperSize", "A3", "*DdmMap:", map), S_OK);
  EXPECT_EQ(map, (Strings{"8"}));
}

TEST_F(PaperSize, MasterUnitsOfTheDescription) {
  // Lengths are units * 25400 / master units with the fraction cut off. For 4960 units at 600 per
  // inch that is 209973.3, hence 209973; for 9921 units at 1200 it is 209994.5, hence 209994.
  struct Case {
    const char* master_units;  // empty: none
    const char* dimensions;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {"PAIR(600, 600)", "PAIR(4960, 7016)", {209973, 297010}},
      {"", "PAIR(9921, 14031)", {209994, 296989}},  // 1200 units when the description names none
      {"PAIR(1200, 1200)", "PAIR(1200, 2400)", {25400, 50800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master_units);
    // Each round loads another description in the same process. The shared singleton is reset and
    // the old printer released first, so nothing of the previous description is carried over.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    setup_.reset();
    std::string globals = qvtest::PaperGlobals(c.master_units);
    // Cuts out the whole line, 15 characters with its line break, so that the attribute is absent
    // and not merely empty.
    if (!*c.master_units) globals.replace(globals.find("*MasterUnits: \n"), 15, "");
    const std::string text =
        globals + FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                              {std::string("A4|*dmPaperSize: 9|*PageDimensions: ") + c.dimensions});
    setup_ = qvtest::PrinterManager::TextUni(text, qvtest::ManagerUniTable(), kStrings);
    EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "A4", "PaperDimension").Longs(), c.expected);
  }
  EXPECT_EQ(Qvpf::MasterUnitsToLength(1200, 1200), 25400);
  EXPECT_EQ(Qvpf::MasterUnitsToLength(72, 72), 25400);  // not a multiple of 100: exact, no division by zero
  // 100 units at the assumed 1200 per inch are 2116.7 microns, cut to 2116.
  EXPECT_EQ(Qvpf::MasterUnitsToLength(100, 0), 2116);   // no units: 1200
}

TEST_F(PaperSize, TheCustomSizeAndItsPrintableArea) {
  Make();
  // The settings hold tenths of a millimetre and the size is answered in microns: the defaults
  // 2100 and 2970 become 210000 and 297000.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "PaperDimension").Longs(),
            (std::vector<std::int32_t>{210000, 297000}));
  // Origin 5000, 5000 with at most 190000 x 280000 printable: the origin
  // grows to 10000, 8500.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "ImageableArea").Longs(),
            (std::vector<std::int32_t>{10000, 288500, 200000, 8500}));
  // On this small sheet the border decides and not the maximum: 100000 - 2 * 5000 leaves 90000,
  // less than the allowed 190000. The origin stays at 5000, the right edge is at 95000 and the
  // bottom edge at 143000.
  Set("CustomPageWidth", "1000");
  Set("CustomPageLength", "1480");
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "PaperDimension").Longs(),
            (std::vector<std::int32_t>{100000, 148000}));
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "ImageableArea").Longs(),
            (std::vector<std::int32_t>{5000, 143000, 95000, 5000}));

  // A user form's area: with no "*MaxPrintableWidth:" the maximum is 0 and
  // both edges meet in the middle.
  setup_.reset();
  Qvpf::CDXDSingleton::GetInstance()->Reset();
  Make({}, "|*CustPrintableOriginX: 5000|*CustPrintableOriginY: 5000");
  ASSERT_TRUE(forms().AddForm(LocalForm(u"Mine", 200000, 250000)));
  const std::string mine = KeywordOf(u"Mine");
  // The middle of the form: 200000 / 2 = 100000 across and 250000 / 2 = 125000 down, so the
  // printable area has no extent.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", mine.c_str(), "ImageableArea").Longs(),
            (std::vector<std::int32_t>{100000, 125000, 100000, 125000}));
  // The custom size itself needs all four values.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "ImageableArea").hr, E_FAIL);
}

TEST_F(PaperSize, MarginSettingsShapeThePrintableArea) {
  const std::string margins =
      FeatureText("Margins", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Standard"}, {"Standard", "None"}) +
      FeatureText("SpecifyMargins", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off"}, {"Off", "On"}) +
      FeatureText("SpecifyMarginsPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off"}, {"Off", "On"}) +
      FeatureText("MarginsEntry1_PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: 0"}) +
      FeatureText("MarginsEntry2_PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: 0"});
  std::string sides;
  // Makes the four sides for the general margins and for each of the two entries. The text
  // "Margins" ends at index 7, so nothing is added there; in "MarginsEntry2" index 12 is the
  // digit, which adds 200. MarginsEntry2_Top thus gets 12 + 200 = 212.
  for (const char* entry : {"Margins", "MarginsEntry1", "MarginsEntry2"}) {
    int value = 10;
    for (const char* side : {"_Left", "_Right", "_Top", "_Bottom"}) {
      sides += FeatureText(std::string(entry) + side,
                           {"*OEMDataType: OEMDM_MUST", "*InputType: Integer",
                            "*DefaultOption: " + std::to_string(value++ + (entry[7] ? (entry[12] - '0') * 100 : 0))});
    }
  }
  Make(margins + sides);
  const auto area = [&](const char* option) {
    return OptionAttribute(manager(), "PaperSize", option, "ImageableArea").Longs();
  };
  // Without margins the whole sheet counts as printable, whatever area the size itself states.
  Set("Margins", "None");
  EXPECT_EQ(area("A4"), (std::vector<std::int32_t>{0, 297000, 210000, 0}));
  Set("Margins", "Standard");
  EXPECT_EQ(area("A4"), (std::vector<std::int32_t>{5000, 290000, 205000, 5000}));  // the size's own again

  // Margins_Left 10, _Right 11, _Top 12, _Bottom 13 (tenths); entry 1 adds 100,
  // entry 2 adds 200.
  Set("SpecifyMargins", "On");
  // Tenths become microns by a factor of 100. The top margin 12 is taken from the length in the
  // second value, and the bottom margin 13 is the fourth value, so a change to either side has to
  // be checked against this order.
  EXPECT_EQ(area("A4"), (std::vector<std::int32_t>{1000, 297000 - 1200, 210000 - 1100, 1300}));
  Set("SpecifyMarginsPaperSize", "On");
  // The description gives this feature no options besides its default 0, yet the keywords of paper
  // sizes are accepted as its value.
  Set("MarginsEntry1_PaperSize", "A4");
  Set("MarginsEntry2_PaperSize", "A3");
  EXPECT_EQ(OptionOf(manager(), "MarginsEntry2_PaperSize"), "A3");
  // The entry is chosen by the paper size it names and not by its position: A3 gets the margins of
  // entry 2, for example 210 tenths = 21000 on the left.
  EXPECT_EQ(area("A3"), (std::vector<std::int32_t>{21000, 420000 - 21200, 297000 - 21100, 21300}));
  EXPECT_EQ(area("A4"), (std::vector<std::int32_t>{11000, 297000 - 11200, 210000 - 11100, 11300}));
  // Named by neither entry, so the general margins apply, here to the spooler's size of Letter.
  EXPECT_EQ(area("Letter"), (std::vector<std::int32_t>{1000, 279400 - 1200, 215900 - 1100, 1300}));
}

TEST_F(PaperSize, UserFormsInTheList) {
  Make();
  ASSERT_TRUE(forms().AddForm(SpoolerForm(u"Photo 4x6", 101600, 152400)));
  ASSERT_TRUE(forms().AddForm(LocalForm(u"Mine", 200000, 250000)));
  ASSERT_TRUE(forms().AddForm(LocalForm(u"Big", 300000, 500000)));  // beyond 431.8 mm
  ASSERT_TRUE(forms().AddForm(LocalForm(u"A4", 210000, 297000)));   // named like a device size
  const std::string photo = KeywordOf(u"Photo 4x6");
  const std::string mine = KeywordOf(u"Mine");
  EXPECT_EQ(photo, "QVC_119");  // after the 118 built-in forms
  // The prefix tells the kinds apart: QVC_ with the form number for a spooler form, QVL_ for a
  // per-user form. rfind with position 0 is a test for the beginning of the text.
  EXPECT_EQ(mine.rfind("QVL_", 0), 0u);

  // User forms stand between the device sizes and the custom size, those of the spooler before
  // those of the user. "Big" is left out because its 500 mm exceed the greatest custom length.
  EXPECT_EQ(Options(manager()), (Strings{"A4", "A3", "Letter", photo, mine, "SpecifySize"}));
  EXPECT_EQ(Options(manager(), Qvpf::kPaperLocalForms), (Strings{mine}));
  // The setting hides the spooler's user forms only; the per-user form and the custom size stay in
  // the list.
  Set("pfsst_DisplayUserSize", "Off");
  EXPECT_EQ(Options(manager()), (Strings{"A4", "A3", "Letter", mine, "SpecifySize"}));

  // The form named like a device size is neither listed nor found.
  std::string shadowed;
  // The shadowed form still has a record and a keyword in UserForms. It is the lookup by option
  // that refuses it, so both the query and the selection below fail.
  for (const auto& form : paper().UserForms())
    if (form.FormName == u"A4") shadowed = form.Keyword;
  ASSERT_FALSE(shadowed.empty());
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", shadowed.c_str(), "PaperDimension").hr, E_FAIL);
  DWORD result = 0;
  EXPECT_EQ(manager().SetOption("PaperSize", shadowed.c_str(), &result), E_FAIL);

  // User forms show their name with their size.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", mine.c_str(), "DisplayName").Wide(), u"Mine (7.8 x 9.8 in)");
  // Per-user forms share the number 256 with the custom size. Name, type and dimensions have to
  // identify them, as the devmode tests rely on.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", mine.c_str(), "FormID").Longs(), (std::vector<std::int32_t>{256}));
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", photo.c_str(), "PaperDimension").Longs(),
            (std::vector<std::int32_t>{101600, 152400}));
}

TEST_F(PaperSize, MacrosOverTheFixedSizes) {
  // CM_PaperSize names the sizes that may be listed. The other macro names those the printer
  // cannot output, and it comes into play when oversized paper is hidden.
  Make(
      "*ConstraintMacro: CM_PaperSize\n{\n  *Return: LIST(A4, Letter)\n}\n"
      "*ConstraintMacro: CM_PaperSize_Fixed_CannotOutput\n{\n  *Return: !A4\n}\n" +
      FeatureText("DisplayOversizedPaper", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"On", "Off"}));
  // A3 is not in the returned list and drops out. SpecifySize is not in it either but stays, since
  // the macro filters only the fixed sizes.
  EXPECT_EQ(Options(manager()), (Strings{"A4", "Letter", "SpecifySize"}));
  // The flag skips CM_PaperSize, so A3 is back; asking for fixed sizes alone leaves out the custom
  // size.
  EXPECT_EQ(Options(manager(), Qvpf::kPaperFixedSizes | Qvpf::kPaperNoMacroFilter), (Strings{"A4", "A3", "Letter"}));
  // The sizes that cannot be output are every size but A4: the negation
  // lists the options of "PaperSize" while its own list is being made.
  Set("DisplayOversizedPaper", "Off");
  // The no-filter flag does not switch off the hiding of oversized paper: A3 and Letter are gone
  // although CM_PaperSize is skipped.
  EXPECT_EQ(Options(manager(), Qvpf::kPaperFixedSizes | Qvpf::kPaperNoMacroFilter), (Strings{"A4"}));
  EXPECT_EQ(Options(manager()), (Strings{"A4", "SpecifySize"}));
}

TEST_F(PaperSize, OversizedPaperHiddenWithoutItsMacro) {
  Make(FeatureText("DisplayOversizedPaper", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off"}, {"On", "Off"}));
  // With the setting off and no macro to say which sizes cannot be output, none of the fixed sizes
  // is offered.
  EXPECT_EQ(Options(manager()), (Strings{"SpecifySize"}));
}

TEST_F(PaperSize, RegionalDefault) {
  Make();
  Strings values;
  // The description names A4 as its default, so the answer Letter shows that the country of the
  // system decides here.
  ASSERT_EQ(manager().GetFeatureAttributeValues("PaperSize", "DefaultOption", values), S_OK);
  EXPECT_EQ(values, (Strings{"Letter"}));  // country 1
  SetCountry(49);
  // Emptied so that only the second answer is compared.
  values.clear();
  ASSERT_EQ(manager().GetFeatureAttributeValues("PaperSize", "DefaultOption", values), S_OK);
  EXPECT_EQ(values, (Strings{"A4"}));
}

TEST_F(PaperSize, PaperTypeOfTheCustomForm) {
  Make(FeatureText("PaperType_CustomForm", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Plain"},
                   {"Plain", "EndopeningEnvelope", "SideopeningEnvelope"}));
  // The three options are answered as numbers: Plain 0, EndopeningEnvelope 1, SideopeningEnvelope
  // 2.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "FormPaperType").Longs(),
            (std::vector<std::int32_t>{0}));
  Set("PaperType_CustomForm", "EndopeningEnvelope");
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "FormPaperType").Longs(),
            (std::vector<std::int32_t>{1}));
  Set("PaperType_CustomForm", "SideopeningEnvelope");
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "SpecifySize", "FormPaperType").Longs(),
            (std::vector<std::int32_t>{2}));
  // The setting still says SideopeningEnvelope here. It describes the custom form, so a fixed size
  // keeps 0.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "A4", "FormPaperType").Longs(), (std::vector<std::int32_t>{0}));
}

TEST_F(PaperSize, ADevmodeFindsItsPerUserFormBySize) {
  Make();
  // Devmode sizes are tenths of a millimetre: the division truncates.
  struct Case {
    // Compared after division by 100 with the devmode's 2970: 297050 gives 2970 and matches,
    // 297100 gives 2971 and 296900 gives 2969.
    LONG length;
    bool matches;
  } cases[] = {{297000, true}, {297050, true}, {297100, false}, {296900, false}};
  manager().SetCurrentStore(SettingsKind::DocumentProperties);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ASSERT_TRUE(forms().AddForm(LocalForm(u"Mine", 210000, c.length)));  // the one form, resized
    const std::string mine = KeywordOf(u"Mine");
    // The devmode lives in this buffer and dm points into it, so the vector must neither be
    // resized nor go away while dm is used.
    std::vector<BYTE> bytes = setup_->MakeDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    // The number cannot tell the custom size from a per-user form, so width and length have to,
    // and their field bits are set along with it.
    dm->dmPaperSize = 256;
    dm->dmPaperLength = 2970;
    dm->dmPaperWidth = 2100;
    const char* option = nullptr;
    ASSERT_EQ(manager().GetOptionFromDevmode(dm, static_cast<DWORD>(bytes.size()), "PaperSize", &option), S_OK);
    // Otherwise the custom size, whose number the devmode carries.
    EXPECT_EQ(std::string(option), c.matches ? mine : "SpecifySize");
  }
}

TEST_F(PaperSize, ADevmodeFindsItsSizeByNumber) {
  Make();
  manager().SetCurrentStore(SettingsKind::DocumentProperties);
  std::vector<BYTE> bytes = setup_->MakeDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  // Queries afresh on each call, so a change made through dm between two calls is seen. Failure
  // and a null option both become "<fails>".
  const auto read = [&] {
    const char* option = nullptr;
    return manager().GetOptionFromDevmode(dm, static_cast<DWORD>(bytes.size()), "PaperSize", &option) == S_OK && option
               ? std::string(option)
               : std::string("<fails>");
  };
  dm->dmFields |= DM_PAPERSIZE;
  dm->dmPaperSize = 8;
  EXPECT_EQ(read(), "A3");
  dm->dmPaperSize = 1;
  EXPECT_EQ(read(), "Letter");
  // Without the paper-size bit the number is not looked at: the stored option.
  dm->dmFields &= ~static_cast<DWORD>(DM_PAPERSIZE);
  EXPECT_EQ(read(), "A4");
}

TEST_F(PaperSize, SettingAFormWritesTheDevmode) {
  Make();
  ASSERT_TRUE(forms().AddForm(SpoolerForm(u"Photo 4x6", 101600, 152400)));
  ASSERT_TRUE(forms().AddForm(LocalForm(u"Mine", 200000, 250000)));
  const std::string photo = KeywordOf(u"Photo 4x6");
  const std::string mine = KeywordOf(u"Mine");
  DEVMODEW* dm = setup_->dm();

  // Every size bit is set beforehand, so the check shows which of them a spooler form clears:
  // length, width and form name go, while the orientation bit is left alone.
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
  Set("PaperSize", photo.c_str());
  // The number of the form, the same as in its keyword QVC_119.
  EXPECT_EQ(dm->dmPaperSize, 119);
  EXPECT_EQ(dm->dmFields, static_cast<DWORD>(DM_ORIENTATION | DM_PAPERSIZE));
  // Selecting a size also records its name and type. Together they identify the selection, since a
  // name can occur both as a spooler form and as a per-user form.
  EXPECT_EQ(OptionOf(manager(), "SelectedFormName"), "Photo 4x6");
  EXPECT_EQ(OptionOf(manager(), "SelectedFormType"), "Common");

  // The opposite start: the size bits are missing and have to be added, because a per-user form is
  // described by its dimensions. The form name bit is cleared again.
  dm->dmFields = DM_ORIENTATION | DM_FORMNAME;
  Set("PaperSize", mine.c_str());
  EXPECT_EQ(dm->dmPaperSize, 256);
  // Microns to tenths of a millimetre: 200000 / 100 = 2000.
  EXPECT_EQ(dm->dmPaperWidth, 2000);
  EXPECT_EQ(dm->dmPaperLength, 2500);
  EXPECT_EQ(dm->dmFields, static_cast<DWORD>(DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH));
  EXPECT_EQ(OptionOf(manager(), "SelectedFormType"), "Local");

  // The custom size: the user size from the custom-size settings.
  Set("CustomPageWidth", "1500");
  Set("PaperSize", "SpecifySize");
  EXPECT_EQ(dm->dmPaperSize, 256);
  EXPECT_EQ(dm->dmPaperWidth, 1500);
  // Only the width was changed, so the length is the default of CustomPageLength.
  EXPECT_EQ(dm->dmPaperLength, 2970);
  EXPECT_EQ(OptionOf(manager(), "SelectedFormType"), "Custom");

  // A fixed size goes to the description's feature; an unknown keyword fails.
  Set("PaperSize", "A3");
  EXPECT_EQ(OptionOf(manager(), "SelectedFormName"), "A3");
  EXPECT_EQ(OptionOf(manager(), "SelectedFormType"), "Fixed");
  DWORD result = 0;
  // "Odd" is an option of the description but has no size record, and no form has the number 999.
  // Both are refused.
  EXPECT_EQ(manager().SetOption("PaperSize", "Odd", &result), E_FAIL);
  EXPECT_EQ(manager().SetOption("PaperSize", "QVC_999", &result), E_FAIL);
}

TEST_F(PaperSize, TheSelectionIsFoundAgain) {
  Make();
  ASSERT_TRUE(forms().AddForm(SpoolerForm(u"Photo 4x6", 101600, 152400)));
  ASSERT_TRUE(forms().AddForm(LocalForm(u"Photo 4x6", 101600, 152400)));  // the same name, per user
  const std::string photo = KeywordOf(u"Photo 4x6");
  std::string local;
  // The name cannot separate the two forms, so the per-user one is picked by its type.
  for (const auto& form : paper().UserForms())
    if (form.FormType == Qvpf::kFormTypeLocal) local = form.Keyword;
  ASSERT_FALSE(local.empty());
  // A store other than none and the devmode stores: the recorded selection
  // decides between the two forms of one name.
  manager().SetCurrentStore(SettingsKind::PrintingDefaults);
  // Both forms have the same name and the same size. Reading the keyword back correctly in both
  // directions depends on the recorded type.
  Set("PaperSize", local.c_str());
  EXPECT_EQ(OptionOf(manager(), "PaperSize"), local);
  Set("PaperSize", photo.c_str());
  EXPECT_EQ(OptionOf(manager(), "PaperSize"), photo);
  // With the store none, the description's own value is read.
  manager().SetCurrentStore(SettingsKind::None);
  EXPECT_EQ(OptionOf(manager(), "PaperSize"), "A4");
}

TEST_F(PaperSize, UnidrvReadsTheUserSizeAsTheCustomSize) {
  Make();
  DEVMODEW* dm = setup_->dm();
  // Writes the number straight into the printer's devmode without SetOption, so the option read
  // next follows from the devmode.
  dm->dmPaperSize = 256;
  EXPECT_EQ(OptionOf(manager(), "PaperSize"), "SpecifySize");
  dm->dmPaperSize = 9;
  EXPECT_EQ(OptionOf(manager(), "PaperSize"), "A4");
}

TEST_F(PaperSize, DevmodeEmulationOffersTheOtherSpoolerForms) {
  // The pre-configuration's devmode emulation with the form database.
  setup_ = qvtest::PrinterManager::TextUni(UniDescription({}, kCustomArea), qvtest::ManagerUniTable(), kStrings, true,
                                           "[DME,1]\r\nformdb.mode=1\r\n");
  ASSERT_TRUE(manager().IsDevmodeEmulation());
  const Strings others = Options(manager(), Qvpf::kPaperOtherForms);
  const auto offered = [&](const char* keyword) {
    return std::find(others.begin(), others.end(), keyword) != others.end();
  };
  EXPECT_TRUE(offered("QVC_2"));   // Letter Small
  EXPECT_TRUE(offered("QVC_3"));   // Tabloid
  // Ledger is 17 inches wide, about 431.8 mm, while CustomPageWidth ends at 297 mm.
  EXPECT_FALSE(offered("QVC_4"));  // Ledger: wider than the custom size allows
  EXPECT_FALSE(offered("QVC_9"));  // A4: the device size of that name
  // Not without the user sizes shown.
  Set("pfsst_DisplayUserSize", "Off");
  // An empty list and not a failure, which would appear as "<fails>".
  EXPECT_EQ(Options(manager(), Qvpf::kPaperOtherForms), Strings{});

  // The names are the spooler's; a device size takes the spooler form's
  // second text.
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "A4", "DisplayName").Wide(), u"A4");
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "QVC_2", "DisplayName").Wide(), u"Letter Small");
  EXPECT_EQ(OptionAttribute(manager(), "PaperSize", "QVC_2", "DisplayNameBase").Wide(), u"Letter Small (8.5 x 11 in)");
  const Qvpf::FormInfo* a4 = paper().FindByKeyword("A4", 0);
  ASSERT_NE(a4, nullptr);
  // The inches are cut to one decimal, not rounded: 210000 microns are 8.26 and 297000 are 11.69.
  EXPECT_EQ(a4->DisplayNameBase, u"A4 (8.2 x 11.6 in)");
}

TEST(PaperSizePoints, ToAndFromPoints) {
  using P = Qvpf::CFeature_PaperSize;
  // The second argument of ToPoints is the number of length units in a millimetre, and a point is
  // 1/72 inch. 297000 microns are 841.9 points, so 842 rounded and 841 cut off. Negative lengths
  // round symmetrically.
  struct Case {
    LONG length;
    bool round;
    int points;
  } cases[] = {{210000, true, 595}, {297000, true, 842}, {297000, false, 841}, {-210000, true, -595},
               {0, true, 0},        {100000, true, 283}, {148000, true, 420}};
  for (const Case& c : cases) EXPECT_EQ(P::ToPoints(c.length, 1000, c.round), c.points) << c.length;
  // The way back lands on whole tenths of a millimetre: 595 points are 209902.8 microns, answered
  // as 209900. A length does not survive the round trip unchanged, since 210000 also gives 595
  // points.
  EXPECT_EQ(P::FromPoints(595, 1000, true), 209900);
  EXPECT_EQ(P::FromPoints(-595, 1000, true), -209900);
  EXPECT_EQ(P::ToPoints(2100, 10, true), 595);  // tenths of a millimetre
  // Zero units per millimetre give 0 instead of a division by zero.
  EXPECT_EQ(P::ToPoints(2100, 0, true), 0);
  // Width and height are rounded to whole points: 148000 microns are 419.5 points and become 420.
  EXPECT_EQ(Qvpf::CFeature_PaperSize_PS::CustomPageSizeText(210000, 297000), "595 842 0 0 ShortEdge");
  EXPECT_EQ(Qvpf::CFeature_PaperSize_PS::CustomPageSizeText(100000, 148000), "283 420 0 0 ShortEdge");
}

TEST(PaperSizeAreas, CustomPrintableArea) {
  // The border leaves 200000 x 287000, more than the maximum, so the excess is split evenly:
  // (210000 - 190000) / 2 = 10000 and (297000 - 280000) / 2 = 8500.
  EXPECT_EQ(Qvpf::CustomPrintableArea(210000, 297000, 5000, 5000, 190000, 280000),
            (Qvpf::FormArea{10000, 288500, 200000, 8500}));
  EXPECT_EQ(Qvpf::CustomPrintableArea(210000, 297000, 5000, 5000, 300000, 300000),
            (Qvpf::FormArea{5000, 292000, 205000, 5000}));
  // An origin wider than half the paper: the difference wraps and the
  // maximum decides.
  EXPECT_EQ(Qvpf::CustomPrintableArea(1000, 1000, 600, 600, 800, 800), (Qvpf::FormArea{100, 900, 900, 100}));
}

}  // namespace
