// The paper-source and paper-size adapters on a printer with forms.
#include "ddm/ddm_adapters_paper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ddm/device_model_mgr_ddm.h"
#include "ddm/ddm_test_util.h"
#include "features/form.h"
#include "support/forms_printer_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::OptionOf;

// Builds a feature whose value is free text, so a test can store in it keywords that belong to no
// option list, such as "*Size:100000,200000" or a form's keyword.
std::string Stored(const std::string& keyword, const std::string& default_text) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(64)",
                               "*DefaultOption: " + default_text});
}

// The first option becomes the default, cut at its first "|" so that attributes stay out of the
// name: "Plain|*DdmMap: 1" gives "Plain". Without a "|" the whole text is taken. The list must not
// be empty, since front() is read.
std::string Picked(const std::string& keyword, const std::vector<std::string>& options) {
  return FeatureText(
      keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front().substr(0, options.front().find('|'))},
      options);
}

// The text of paper_map is joined directly to "*DefaultOption: A4", so a caller has to begin it
// with a line break to make it an attribute of its own. The pdl argument goes first in PDLKind and
// thereby becomes its default. SpecifySize carries no "*DdmMap:", which is why the value lists
// below hold 9, 8 and 17 (0x11) but nothing for it.
std::string Description(const std::string& extra, const std::string& pdl, const std::string& paper_map) {
  return qvtest::PaperGlobals() +
         FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4" + paper_map},
                     {"A4|*Name: \"A4\"|*dmPaperSize: 9|*DdmMap: 9", "A3|*Name: \"A3\"|*dmPaperSize: 8|*DdmMap: 8",
                      "Letter|*Name: \"Letter\"|*dmPaperSize: 1|*DdmMap: 0x11", "SpecifySize|*Name: \"Custom\""}) +
         FeatureText("OutputPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: SameAsPaperSize"}) +
         FeatureText("CustomPageWidth", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 980",
                                         "*MaxValue: 2970", "*DefaultOption: 2100"}) +
         FeatureText("CustomPageLength", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 1480",
                                          "*MaxValue: 4318", "*DefaultOption: 2970"}) +
         FeatureText("pfsst_DisplayUserSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"On", "Off"}) +
         Picked("PDLKind", {pdl, "PCL", "PS", "PLW"}) + Picked("FitToNewPage", {"Off", "On"}) +
         Picked("TrayComposition", {"4Tray", "4TrayHC", "5Tray"}) + Picked("InstalledMemory", {"M128", "M256"}) +
         Stored("PaperSize_Tray1", "A4") + Stored("PaperWidth_Tray1", "0") + Stored("PaperLength_Tray1", "0") +
         Stored("PaperSize_Tray2", "A4") + Stored("PaperSize_Tray7", "A3") + Stored("PaperDirection_Tray1", "SEF") +
         Picked("pfsst_FeedDirection", {"FF", "FB"}) + Stored("PaperType_Tray1", "Plain") +
         Stored("PaperColor_Tray1", "Blue") + Picked("PaperType", {"Plain|*DdmMap: 1", "Thick|*DdmMap: 5"}) +
         Picked("BypassPaperType", {"Label|*DdmMap: 40"}) +
         Picked("PaperColor", {"White|*DdmMap: 0", "Blue|*DdmMap: 3"}) +
         Picked("FinishingSize", {"A4|*DdmMap: 9", "A3"}) + extra;
}

constexpr char kStrings[] =
    R"json({"23052": "Same as Paper Size", "50126": "%1 (%2 x %3 mm)", "50127": "%1 (%2 x %3 in)", "50128": "%1.%2"})json";

Qvpf::FormInfo Form(int type, const std::u16string& name, LONG width, LONG length) {
  return qvtest::MakeForm(type, name, width, length);
}

class DdmPaper : public qvtest::PaperTest {
 protected:
  // Description, printer handle and core helper are all set before Initialize. LoadSettings comes
  // last because the ID adapters exist only after it. Each test calls Make before it touches m()
  // or forms().
  void Make(const std::string& extra = {}, const std::string& pdl = "PCL", const std::string& paper_map = {}) {
    HANDLE printer = qvtest::InstallTextPrinter(Description(extra, pdl, paper_map), kStrings);
    setup_ = std::make_unique<qvtest::PrinterManager>();
    setup_->manager = std::make_unique<Qvpf::CDeviceModelMgrDdm>();
    setup_->printer = printer;
    setup_->uni = qvtest::MakeUniCore(qvtest::ManagerUniTable());
    setup_->manager->SetDescription(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer));
    setup_->manager->SetPrinterHandle(printer);
    setup_->manager->SetUniCoreHelper(setup_->uni);
    ASSERT_EQ(setup_->manager->Initialize(true), S_OK);
    setup_->manager->LoadSettings(printer, Qvpf::SettingsKind::DocumentProperties, true, false);
  }
  // The cast holds because Make puts a CDeviceModelMgrDdm into the setup.
  Qvpf::CDeviceModelMgrDdm& m() { return static_cast<Qvpf::CDeviceModelMgrDdm&>(manager()); }
  Qvpf::CForm& forms() { return *Qvpf::CForm::GetInstance(&manager()); }
  // Returns void because ASSERT_EQ leaves its function with a plain return. A failure ends this
  // helper, while the calling test runs on.
  void Set(const char* feature, const std::string& option) {
    ASSERT_EQ(manager().SetOptionString(feature, option), S_OK) << feature << "=" << option;
  }
  std::string Option(const char* feature) { return OptionOf(manager(), feature); }
  // The marker -999999 comes back when the call fails, and also when it succeeds without writing a
  // value, as for tray 3 in TraySizesReadTheirCodes.
  int Int(WORD id) {
    int value = -999999;
    return m().GetIntegerByID(nullptr, 0, id, &value) == S_OK ? value : -999999;
  }
  HRESULT SetInt(WORD id, int value) { return m().SetIntegerByID(nullptr, 0, id, value); }
  // The marker entry keeps a failed call apart from one that succeeds with an empty list.
  std::vector<int> Values(WORD id) {
    std::vector<int> values;
    if (!m().GetOptionValuesByID(id, values)) values.push_back(-999999);
    return values;
  }
};

// Sizes are stored in thousandths of a millimetre but read and written by ID in tenths, a factor
// of 100. A tray's size is one number: a paper's "*DdmMap:" value, 262 plus the position of a form
// in DdmFormList, 275 for a "*Size:" text, or 273 for a size without a code.
TEST_F(DdmPaper, TraySizesReadTheirCodes) {
  Make();
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeLocal, u"Mine0", 200000, 250000)));
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeLocal, u"Mine1", 150000, 200000)));
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeLocal, u"Mine2", 180000, 240000)));
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeCommon, u"Photo", 101600, 152400)));
  const Qvpf::FormInfoList list = Qvpf::DdmFormList(&manager());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[2].FormName, u"Mine2");
  EXPECT_EQ(list[3].FormType, Qvpf::kFormTypeCommon);

  EXPECT_EQ(Int(6145), 9);  // "A4" is an output size with "*DdmMap:" 9
  Set("PaperSize_Tray1", "*Size:100000,200000");
  EXPECT_EQ(Int(6145), 275);
  // Position 2 in the form list gives 262 + 2 = 264.
  Set("PaperSize_Tray2", list[2].Keyword);
  EXPECT_EQ(Int(6146), 264);
  EXPECT_EQ(SetInt(6146, 9), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray2"), "A4");
  EXPECT_EQ(SetInt(6146, 264), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray2"), list[2].Keyword);
  EXPECT_EQ(SetInt(6146, 266), S_OK);  // no form at position 4: nothing
  EXPECT_EQ(Option("PaperSize_Tray2"), list[2].Keyword);
  EXPECT_EQ(SetInt(6146, 273), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray2"), "*Undefined");
  EXPECT_EQ(Int(6146), 273);  // not an output size: tray 2 of a model without feeder
  // A number outside the known codes fails, whereas 266 above is accepted as a form code and
  // merely finds no form.
  EXPECT_EQ(SetInt(6146, 12345), E_FAIL);

  // A size by its sides: a form within 10 of them, else "*Size:".
  EXPECT_EQ(SetInt(6190, 2970), S_OK);
  EXPECT_EQ(SetInt(6205, 2100), S_OK);
  EXPECT_EQ(Int(6190), 2970);
  EXPECT_EQ(SetInt(6145, 275), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray1"), "*Size:210000,297000");
  EXPECT_EQ(SetInt(6190, 1995), S_OK);  // the size follows the new width: form "Mine0" is near
  EXPECT_EQ(Option("PaperWidth_Tray1"), "199500");
  // The sides are now 199500 and 250500. Each is 5 tenths of a millimetre away from the 200000 by
  // 250000 of "Mine0", inside the limit of 10, so the form's keyword is stored in place of a
  // "*Size:" text.
  EXPECT_EQ(SetInt(6205, 2505), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray1"), list[0].Keyword);

  // Trays 5 and 6 without the high-capacity module, 3 and 4 with it.
  EXPECT_EQ(Int(6149), 273);
  EXPECT_EQ(Int(6147), -999999);  // no option to read: the value stays
  Set("TrayComposition", "4TrayHC");
  EXPECT_EQ(Int(6147), 273);
  EXPECT_EQ(Int(6192), 0);
  // Tray 7 without "HCFTray" options.
  EXPECT_EQ(Int(6151), 8);
  EXPECT_EQ(Values(6151), std::vector<int>{});

  // Custom forms by position.
  EXPECT_EQ(Int(5889), 2000);
  EXPECT_EQ(Int(5911), 2400);
  EXPECT_EQ(Int(5893), 0);
  const WCHAR* name = nullptr;
  ASSERT_EQ(m().GetStringByID(nullptr, 0, 5930, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Mine1");
  ASSERT_EQ(m().GetStringByID(nullptr, 0, 5933, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"");
  EXPECT_EQ(SetInt(5889, 1), S_OK);
}

// With "HCF2" installed, tray 7 answers to 6221 and 6151 reads 0. Only the ID moves: reads and
// writes through 6221 still reach the feature PaperSize_Tray7.
TEST_F(DdmPaper, FeederRemapMovesTray7) {
  Make(Picked("HCFTray", {"None", "HCF2", "HCF1A3"}));
  EXPECT_EQ(Int(6151), 8);  // no remap for "None"
  Set("HCFTray", "HCF2");
  EXPECT_EQ(Int(6151), 0);
  Set("PaperSize_Tray7", "A4");
  EXPECT_EQ(Int(6221), 9);
  EXPECT_EQ(SetInt(6221, 8), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray7"), "A3");
}

TEST_F(DdmPaper, DirectionsTypesAndColours) {
  Make();
  // The number depends on the stored direction and on pfsst_FeedDirection together. "SEF" reads 2
  // under "FF" and 1 under "FB", so writing 2 under "FB" has to store "LEF".
  EXPECT_EQ(Int(6160), 2);
  Set("pfsst_FeedDirection", "FB");
  EXPECT_EQ(Int(6160), 1);
  EXPECT_EQ(SetInt(6160, 2), S_OK);
  EXPECT_EQ(Option("PaperDirection_Tray1"), "LEF");
  // An unknown direction is accepted and stored as "*Undefined", which reads 0. Unknown types and
  // colours further down fail instead.
  EXPECT_EQ(SetInt(6160, 7), S_OK);
  EXPECT_EQ(Option("PaperDirection_Tray1"), "*Undefined");
  EXPECT_EQ(Int(6160), 0);

  EXPECT_EQ(Int(6175), 1);
  EXPECT_EQ(SetInt(6175, 40), S_OK);  // a bypass type
  EXPECT_EQ(Option("PaperType_Tray1"), "Label");
  // Types taken from BypassPaperType do not round-trip: 40 stores "Label", which reads 28, and
  // writing 28 stores "*Undefined".
  EXPECT_EQ(Int(6175), 28);
  EXPECT_EQ(SetInt(6175, 28), S_OK);
  EXPECT_EQ(Option("PaperType_Tray1"), "*Undefined");
  EXPECT_EQ(SetInt(6175, 99), E_FAIL);
  EXPECT_EQ(Int(6295), 3);
  EXPECT_EQ(SetInt(6295, 0), S_OK);
  EXPECT_EQ(Option("PaperColor_Tray1"), "White");
  EXPECT_EQ(SetInt(6295, 9), E_FAIL);
  // A tray without feature reads 0.
  EXPECT_EQ(Int(6171), 0);
  EXPECT_EQ(SetInt(6171, 1), S_OK);
}

// There are 6 kinds of value for 30 slots, 180 IDs in all. The first 90 cover slots 0 to 14, one
// slot after another, each as width, length, size, direction, type and colour; the next 90 do the
// same for slots 15 to 29.
TEST_F(DdmPaper, TheTrayAdapterListsItsIdsInPasses) {
  Make();
  std::vector<WORD> ids;
  m().FindAdapter(6145)->GetIDList(ids);
  ASSERT_EQ(ids.size(), 180u);
  EXPECT_EQ(std::vector<WORD>(ids.begin(), ids.begin() + 7),
            (std::vector<WORD>{6190, 6205, 6145, 6160, 6175, 6295, 6191}));
  EXPECT_EQ(std::vector<WORD>(ids.begin() + 90, ids.begin() + 96),
            (std::vector<WORD>{6265, 6280, 6220, 6235, 6250, 6310}));
  std::sort(ids.begin(), ids.end());
  // The range 6145 to 6324 holds exactly 180 numbers. With 180 entries, these two ends and no
  // duplicates, each ID must be listed once.
  EXPECT_EQ(ids.front(), 6145);
  EXPECT_EQ(ids.back(), 6324);
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(DdmPaper, OutputSizeAndPerfectBinding) {
  Make();
  // 267 stands for no fitting. Writing a paper's code sets OutputPaperSize and switches
  // FitToNewPage on, and writing 267 switches it off again.
  EXPECT_EQ(Int(262), 267);
  EXPECT_EQ(SetInt(262, 8), S_OK);
  EXPECT_EQ(Option("FitToNewPage"), "On");
  EXPECT_EQ(Option("OutputPaperSize"), "A3");
  EXPECT_EQ(Int(262), 8);
  EXPECT_EQ(SetInt(262, 267), S_OK);
  EXPECT_EQ(Option("FitToNewPage"), "Off");
  EXPECT_EQ(Int(262), 267);
  EXPECT_EQ(SetInt(262, 4444), S_OK);  // no such size: nothing
  EXPECT_EQ(Option("FitToNewPage"), "Off");
  EXPECT_EQ(Values(262), (std::vector<int>{267, 9, 8, 17}));

  EXPECT_EQ(Int(29280), 9);
  EXPECT_EQ(SetInt(29280, 8), S_OK);
  EXPECT_EQ(Option("FinishingSize"), "A3");
  EXPECT_EQ(SetInt(29280, 77), S_OK);
  EXPECT_EQ(Option("FinishingSize"), "A3");
  // The finishing sizes are the paper sizes.
  EXPECT_EQ(Values(29280), (std::vector<int>{9, 8, 17}));

  // Tray module positions; the memory list.
  EXPECT_EQ(Int(4357), 0);
  EXPECT_EQ(SetInt(4357, 2), S_OK);
  EXPECT_EQ(Option("TrayComposition"), "5Tray");
  EXPECT_EQ(SetInt(4357, 3), E_FAIL);
  EXPECT_EQ(SetInt(4357, -1), E_FAIL);
  EXPECT_EQ(Values(4355), (std::vector<int>{0, 1}));

  // No feature is mapped as a whole: every fixed value is listed, last.
  std::vector<WORD> ids;
  m().GetAllIDs(ids);
  // Needs at least six IDs in the list, or the iterator would start before its beginning.
  const std::vector<WORD> tail(ids.end() - 6, ids.end());
  EXPECT_EQ(tail, (std::vector<WORD>{271, 1318, 270, 8, 383, 1355}));
  EXPECT_EQ(Int(8), 9);
  EXPECT_EQ(Int(270), 1);
  EXPECT_EQ(Int(383), 0);
  EXPECT_EQ(Values(271), std::vector<int>{1});
}

// A booklet fitted to its own output paper reads that paper's code; a
// booklet without the fit, or one whose output paper is the page's, reads
// the output size of the page as any job does.
TEST_F(DdmPaper, ABookletFittedToItsOutputPaperReadsThatPaper) {
  Make(Picked("PageLayout", {"Nup", "Booklet"}) + Picked("BookletFitToNewPage", {"Off", "On"}) +
       Picked("BookletOutputPaperSize", {"SameAsPaperSize", "A3", "A4"}));
  // The options of BookletOutputPaperSize carry no numbers here, so 8 and 9 must be found through
  // the paper's name. In the second row the booklet's own A4 wins over the page's A3; in the third
  // "SameAsPaperSize" hands the choice to the page, whose fit is on, and gives 8.
  const struct {
    const char *layout, *booklet_fit, *booklet_size, *fit, *output;
    int read;
  } cases[] = {
      {"Booklet", "On", "A3", "Off", "SameAsPaperSize", 8},  // A3's *DdmMap:
      {"Booklet", "On", "A4", "On", "A3", 9},
      {"Booklet", "On", "SameAsPaperSize", "On", "A3", 8},
      {"Booklet", "On", "SameAsPaperSize", "Off", "A3", 267},
      {"Booklet", "Off", "A3", "Off", "SameAsPaperSize", 267},
      {"Booklet", "Off", "A3", "On", "A4", 9},
      {"Nup", "On", "A3", "Off", "SameAsPaperSize", 267},
  };
  // All five options are set in each round, so no row relies on what the one before it left
  // behind.
  for (const auto& c : cases) {
    Set("PageLayout", c.layout);
    Set("BookletFitToNewPage", c.booklet_fit);
    Set("BookletOutputPaperSize", c.booklet_size);
    Set("FitToNewPage", c.fit);
    Set("OutputPaperSize", c.output);
    EXPECT_EQ(Int(262), c.read) << c.layout << " " << c.booklet_fit << " " << c.booklet_size << " " << c.fit << " "
                                << c.output;
  }
}

// Under "PS" the booklet fit is looked at before the page fit, for reading and writing. Writing
// 267 therefore undoes one level at a time: the first write turns off BookletFitToNewPage and
// leaves FitToNewPage on, the second turns that off too. The value list lacks the 267 that the
// "PCL" list starts with.
TEST_F(DdmPaper, PostScriptOutputSizeComesFromTheBookletFirst) {
  Make(Picked("BookletFitToNewPage", {"Off", "On"}) +
           Picked("BookletOutputPaperSize", {"B5|*DdmMap: 13", "B4|*DdmMap: 12"}),
       "PS");
  EXPECT_EQ(m().FindAdapter(4355), nullptr);
  EXPECT_EQ(Int(262), 267);
  EXPECT_EQ(SetInt(262, 8), S_OK);
  EXPECT_EQ(Option("FitToNewPage"), "On");
  EXPECT_EQ(Option("OutputPaperSize"), "A3");
  EXPECT_EQ(Int(262), 8);
  Set("BookletFitToNewPage", "On");
  EXPECT_EQ(Int(262), 13);
  EXPECT_EQ(SetInt(262, 12), S_OK);
  EXPECT_EQ(Option("BookletOutputPaperSize"), "B4");
  EXPECT_EQ(SetInt(262, 267), S_OK);
  EXPECT_EQ(Option("BookletFitToNewPage"), "Off");
  EXPECT_EQ(Option("FitToNewPage"), "On");
  EXPECT_EQ(SetInt(262, 267), S_OK);
  EXPECT_EQ(Option("FitToNewPage"), "Off");
  EXPECT_EQ(Values(262), (std::vector<int>{9, 8, 17}));
}

// The two adapters are built directly on the manager instead of being looked up by ID, and both
// refuse writes. They can answer differently from the manager: for output on a form at position 0,
// the manager's own adapter gives 10000 and this one 262.
TEST_F(DdmPaper, HiddenWatermarkPaperAdapters) {
  Make();
  CDdmAdpt_PaperSizeForHVB paper(&m());
  CDdmAdpt_OutputPaperSizeForHVB output(&m());
  const struct {
    const char* option;
    int value;
  } cases[] = {{"A4", 9}, {"Letter", 17}};
  for (const auto& c : cases) {
    Set("PaperSize", c.option);
    // Reset in each round so that a call that writes nothing cannot pass with the last result.
    int value = 0;
    EXPECT_EQ(paper.GetInteger(nullptr, 0, 8, &value), S_OK) << c.option;
    EXPECT_EQ(value, c.value) << c.option;
  }
  EXPECT_EQ(paper.SetInteger(nullptr, 0, 8, 9), E_FAIL);
  ASSERT_TRUE(forms().AddForm(Form(Qvpf::kFormTypeLocal, u"Mine0", 200000, 250000)));
  const Qvpf::FormInfoList list = Qvpf::DdmFormList(&manager());
  Set("FitToNewPage", "On");
  Set("OutputPaperSize", list[0].Keyword);
  int value = 0;
  EXPECT_EQ(m().GetIntegerByID(nullptr, 0, 262, &value), S_OK);
  EXPECT_EQ(value, 10000);
  EXPECT_EQ(output.GetInteger(nullptr, 0, 262, &value), S_OK);
  EXPECT_EQ(value, 262);
  EXPECT_EQ(output.SetInteger(nullptr, 0, 262, 267), E_FAIL);
}

TEST_F(DdmPaper, CataloguedPaperSizesAreNumberedByFormId) {
  // The leading line break makes "*DdmMap: 8" an attribute of PaperSize itself. ID 8 then uses the
  // options' FormID values, and Letter's own 17 is refused.
  Make({}, "PCL", "\n  *DdmMap: 8");
  std::vector<std::string> form_id;
  ASSERT_EQ(manager().GetOptionAttributeValues("PaperSize", "Letter", "FormID", form_id), S_OK);
  ASSERT_FALSE(form_id.empty());
  // If the two numbers were equal, the checks below could not tell which numbering is in use.
  ASSERT_NE(form_id.front(), "17");  // not its "*DdmMap:"
  Set("PaperSize", "Letter");
  EXPECT_EQ(Int(8), std::stoi(form_id.front()));
  EXPECT_EQ(SetInt(8, 17), E_FAIL);
  Set("PaperSize", "A4");
  EXPECT_EQ(SetInt(8, std::stoi(form_id.front())), S_OK);
  EXPECT_EQ(Option("PaperSize"), "Letter");
  // The description maps 8: no fixed value for it.
  std::vector<WORD> ids;
  m().GetAllIDs(ids);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 8), 1);
}

// Each fixed value stands in for one feature that the description does not map. Mapping five of
// the six leaves only 383, and mapping Margins as well removes that too.
TEST(DdmPaperAdapters, RequisiteValuesOfUnmappedFeatures) {
  std::string text = qvtest::PickFeature("PDLKind", {"PCL"});
  for (const char* feature : {"ImageQuality", "PrintAsGray", "OutputColor", "PaperSize", "BarcodeMode"})
    text += qvtest::FeatureText(feature, {"*OEMDataType: OEMDM_MUST", "*DdmMap: 60000"}, {"A"});
  auto setup = qvtest::DdmSetup::Make(text);
  std::vector<WORD> ids;
  setup->m().GetAllIDs(ids);
  EXPECT_EQ(ids.back(), 383);
  EXPECT_EQ(setup->Int(383), 0);
  EXPECT_EQ(setup->m().FindAdapter(271), nullptr);
  auto all_mapped = qvtest::DdmSetup::Make(
      text + qvtest::FeatureText("Margins", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 60001"}, {"A"}));
  EXPECT_EQ(all_mapped->m().FindAdapter(383), nullptr);
}

// A slot is not simply a tray number. Slot 6 is tray 7, but so is slot 16, the one behind 6221,
// while slot 10 is tray 8 and slot 20 tray 9. Slot 11 has no feature and yields an empty name;
// 6325 lies one past the last ID.
TEST(DdmPaperAdapters, TrayTableAndFamilies) {
  int kind = 0, slot = 0;
  ASSERT_TRUE(Qvpf::CDdmAdpt_PaperInDevice::Locate(6221, &kind, &slot));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(slot, 16);
  EXPECT_EQ(Qvpf::CDdmAdpt_PaperInDevice::FeatureOf(1, 6), "PaperSize_Tray7");
  EXPECT_EQ(Qvpf::CDdmAdpt_PaperInDevice::FeatureOf(6, 20), "PaperColor_Tray9");
  EXPECT_EQ(Qvpf::CDdmAdpt_PaperInDevice::FeatureOf(4, 10), "PaperWidth_Tray8");
  EXPECT_EQ(Qvpf::CDdmAdpt_PaperInDevice::FeatureOf(4, 11), "");
  EXPECT_FALSE(Qvpf::CDdmAdpt_PaperInDevice::Locate(6325, &kind, &slot));
  EXPECT_EQ(Qvpf::CDdmAdpt_PaperInDevice::IdOf(6, 29), 6324);

  // With these model IDs the first option reads 1, not 0 as in OutputSizeAndPerfectBinding. 0x7C3
  // is 1987, in the family that starts at 1984 (0x7C0): writing 2 succeeds but changes nothing.
  // 0x7B1 is 1969, outside it, and accepts the second module.
  auto kisyu =
      qvtest::DdmSetup::Make("*ModelID: 0x7C3\n" + qvtest::PickFeature("TrayComposition", {"4Tray", "4TrayHC"}));
  EXPECT_EQ(kisyu->Int(4357), 1);
  EXPECT_EQ(kisyu->SetInt(4357, 2), S_OK);
  EXPECT_EQ(kisyu->Option("TrayComposition"), "4Tray");  // family 1984 stays at one module
  EXPECT_EQ(kisyu->Values(4357), std::vector<int>{1});
  auto other =
      qvtest::DdmSetup::Make("*ModelID: 0x7B1\n" + qvtest::PickFeature("TrayComposition", {"4Tray", "4TrayHC"}));
  EXPECT_EQ(other->SetInt(4357, 2), S_OK);
  EXPECT_EQ(other->Option("TrayComposition"), "4TrayHC");
  EXPECT_EQ(other->Int(4357), 2);
  EXPECT_EQ(other->Values(4357), (std::vector<int>{1, 2}));
}

}  // namespace
