// The trimming controls: limits mirrored against the standard paper (read
// from the printer's paper geometry), the boxes' shown values and
// ranges, the range and finished-size texts in both units, the range
// message's label, and the trim switches that choose the output paper.
#include "ui/dialogcontrols/trim_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls.h"
#include "platform/user.h"
#include "platform/window.h"
#include "support/forms_printer_util.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"

namespace {

// A3 and A5, in master units of a micrometre.
const std::string kTrimPapers = qvtest::PaperGlobals("PAIR(25400, 25400)") +
                                qvtest::FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A3"},
                                                    {"A3|*dmPaperSize: 8|*PageDimensions: PAIR(297000, 420000)",
                                                     "A5|*dmPaperSize: 11|*PageDimensions: PAIR(148000, 210000)"});

// The control fakes with the paper geometry of a real manager.
class TrimDataMgr : public qvtest::FakeDataMgr {
 public:
  // Null until SetUp assigns it. The pointer is borrowed from the fixture's printer manager, so it
  // is valid only while that manager lives.
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return manager; }
  Qvpf::IDeviceModelMgr* manager = nullptr;
};

// Opens trimming controls on a real dialog window, with faked settings and a real printer manager
// behind them for the paper sizes. Lengths are stored in tenths of a millimetre, so "TrimWidth"
// 100 is 10.0 mm. The stored trims are what is cut off, while the boxes show what remains.
class TrimControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
    // The singleton outlives a single test, so it is reset before the manager is built and again
    // in TearDown after the manager is gone.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    setup = qvtest::PrinterManager::TextUni(kTrimPapers, qvtest::ManagerUniTable());
    data.manager = setup->manager.get();
    // "StandardPaperSize" holds the name of another setting, here "PaperSize", and that one holds
    // the paper. The two edge sizes differ from those of A3 (4200 and 2970), so a limit shows
    // which source it was computed from.
    data.settings = {{"BookletTrim", "ThreeEdgeTrim"},
                     {"StandardPaperSize", "PaperSize"},
                     {"PaperSize", "A3"},
                     {"TrimWidthLongEdgeSize", "3000"},
                     {"TrimHeightShortEdgeSize", "2500"},
                     {"TrimHeightMinFinishSize", "0"},
                     {"TrimWidth", "100"},
                     {"TrimHeight", "200"},
                     {"Units", "Millimeter"},
                     {"DecimalComma", "."}};
    // The label carries an "&", trailing blanks, a line break and a "%s" on purpose: the range
    // message must reduce it to "Trim Width".
    AddLength("TrimWidth", u"Trim &Width   \nfrom the fold %s", "0", "500");
    AddLength("TrimHeight", u"Trim &Height:", "0", "2000");
    // Both spin boxes use edit item 60, so a test opens only one of them. The texts have items of
    // their own, 10 to 12, and can be open together.
    data.layout["SPN_D059_TrimWidth"] = qvtest::FakeItem(19, "TrimWidth", 60);
    data.layout["SPN_D059_TrimHeight"] = qvtest::FakeItem(19, "TrimHeight", 60);
    data.layout["TXT_D059_DisplayTrimWidth"] = qvtest::FakeItem(5, "TrimWidth", 10);
    data.layout["TXT_D059_TrimmingSize"] = qvtest::FakeItem(5, "TrimmingSize", 11);
    data.layout["TXT_D059_TrimmingSize_Height"] = qvtest::FakeItem(5, "TrimmingSizeHeight", 12);
    // In these templates %1 takes the number and %2 the unit. The height has no blank between
    // them, so its expected text has none either.
    data.features["TrimmingSize"].display = u"Finished width: %1 %2";
    data.features["TrimmingSizeHeight"].display = u"Finished height: %1%2";
    data.features["InputRange"].display = u"(%1 to %2 %3)";
    data.features["Units_Millimeter"].display = u"mm";
    data.features["Units_Inches"].display = u"in";
    data.strings[4030] = u"Out of Range";
    data.strings[4031] = u"%1 takes %2 to %3.";
    plat::ClearMessageBoxes();
  }
  // Runs even when an assertion in SetUp fails, hence the check of the window. After setup.reset()
  // the manager pointer in data dangles, so nothing may ask data for the paper from here on.
  void TearDown() override {
    plat::ClearMessageBoxes();
    if (IsWindow(dialog)) DestroyWindow(dialog);
    setup.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
  // The limits are texts in the stored unit and apply to the part cut off. The controls turn them
  // round before showing them.
  void AddLength(const std::string& name, const std::u16string& display, const char* minimum, const char* maximum) {
    data.features[name].display = display;
    data.features[name].attributes["*MinValue:"] = {minimum};
    data.features[name].attributes["*MaxValue:"] = {maximum};
  }
  // Builds a control, initializes it and sends it through WM_INITDIALOG, after which its window
  // shows the stored value. The caller owns the control, which is given pointers to the fixture's
  // data and owner. The argument decimals counts only for the decimal edit boxes.
  template <class Control>
  std::unique_ptr<Control> Open(const std::string& item, int decimals = 1) {
    std::unique_ptr<Control> control;
    // The three families of controls have different constructors. The branch must be chosen with
    // if constexpr, because a plain if would have to compile all three calls for each control
    // type.
    if constexpr (std::is_base_of_v<Qvpf::CEditBox_Decimal, Control>) {
      control = std::make_unique<Control>(&owner, &data, dialog, item, decimals, 10, true);
    } else if constexpr (std::is_base_of_v<Qvpf::CStaticText, Control>) {
      control = std::make_unique<Control>(&owner, &data, dialog, item, 0, std::string("DLG_D059_TrimmerSquareFold"));
    } else {
      control = std::make_unique<Control>(&owner, &data, dialog, item);
    }
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(control->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control->OnInitDialog(init);
    return control;
  }
  // Reads the window itself, so the tests see what the user would see and not a value kept in the
  // control.
  std::u16string Text(int id) { return plat::WindowText(GetDlgItem(dialog, id)); }

  std::unique_ptr<qvtest::PrinterManager> setup;
  TrimDataMgr data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
};

// Each limit is an edge less the other argument: half the long edge for the width, the whole short
// edge for the height. The trim mode decides whether an edge comes from the paper or from the
// stored sizes.
TEST_F(TrimControlsTest, LimitsMirrorAgainstTheStandardPaperOrTheSizesStoredAtOk) {
  int long_edge = 0;
  int short_edge = 0;
  // The paper's 297000 x 420000 micrometres become 2970 and 4200 tenths of a millimetre, and the
  // long edge is handed back first.
  ASSERT_TRUE(Qvpf::GetStandardPaperEdges(&data, long_edge, short_edge));
  EXPECT_EQ(long_edge, 4200);
  EXPECT_EQ(short_edge, 2970);
  // W = 4200 / 2, H = 2970 under three-edge trimming.
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 2000);
  EXPECT_EQ(Qvpf::GetTrimHeightLimit(200, &data), 2770);
  // Two-edge trimming: the stored short edge; trimming off: the stored long
  // edge as well, whatever the paper.
  data.settings["BookletTrim"] = "TwoEdgeTrim";
  // The width still follows the paper, 4200 / 2 - 100 = 2000. The height now follows the stored
  // short edge, 2500 - 200 = 2300.
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 2000);
  EXPECT_EQ(Qvpf::GetTrimHeightLimit(200, &data), 2300);
  data.settings["BookletTrim"] = "Off";
  data.settings["PaperSize"] = "A5";
  // The stored long edge gives 3000 / 2 - 100 = 1400. The A5 sheet would have given 950, so the
  // paper plainly has no part in it.
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 1400);
  EXPECT_EQ(Qvpf::GetTrimHeightLimit(200, &data), 2300);
  data.settings["BookletTrim"] = "ThreeEdgeTrim";
  // Back under three-edge trimming the A5 sheet counts: 2100 / 2 = 1050 for the width and 1480 for
  // the height.
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 1050 - 100);
  EXPECT_EQ(Qvpf::GetTrimHeightLimit(200, &data), 1480 - 200);
  // What cannot be read gives 0.
  for (const char* setting : {"BookletTrim", "StandardPaperSize", "PaperSize"}) {
    // A fresh manager for each pass, so that exactly one setting is missing at a time and the
    // shared settings stay whole for the steps below.
    TrimDataMgr broken;
    broken.manager = setup->manager.get();
    broken.settings = data.settings;
    broken.settings.erase(setting);
    EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &broken), 0) << setting;
    EXPECT_EQ(Qvpf::GetTrimHeightLimit(200, &broken), 0) << setting;
  }
  // Here the setting can be read, but the printer has no paper of that name. That also ends in 0.
  data.settings["PaperSize"] = "Unknown";
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 0);
  data.settings["BookletTrim"] = "Off";
  // With trimming off the width depends on this stored edge, so its absence must give 0 as well.
  data.settings.erase("TrimWidthLongEdgeSize");
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 0);
}

// The box works with 2100 less the stored value, 2100 being half the long edge of A3. The
// conversion is its own inverse, so the same subtraction serves for showing and for storing.
TEST_F(TrimControlsTest, TheWidthBoxShowsWhatRemainsAndStoresWhatIsCut) {
  auto box = Open<Qvpf::CSpinEditBox_TrimWidth>("SPN_D059_TrimWidth");
  // 2100 - 100 = 2000, written with one decimal.
  EXPECT_EQ(Text(60), u"200.0");
  // The stored range 0-500 is shown 2100 - 500 to 2100 - 0.
  int maximum = 0;
  int minimum = 0;
  // The maximum is the first argument and the minimum the second; swapped variables would still
  // compile.
  box->GetRange(maximum, minimum);
  EXPECT_EQ(minimum, 1600);
  EXPECT_EQ(maximum, 2100);
  // 190.5 is 1905 in stored units, and 2100 - 1905 = 195 is what Validate stores.
  qvtest::TypeInto(GetDlgItem(dialog, 60), u"190.5");
  ASSERT_TRUE(box->Validate());
  EXPECT_EQ(data.settings["TrimWidth"], "195");
  // Out of range: the message with the label cut at its "%s" part, second
  // line and trailing blanks, and the shown range.
  qvtest::TypeInto(GetDlgItem(dialog, 60), u"150.0");
  // 150.0 is 1500 and lies below the shown minimum of 1600. The refused entry must leave the 195
  // of the earlier one in the settings.
  EXPECT_FALSE(box->Validate());
  // A count of one also proves that the accepted entry before it raised no message.
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"Trim Width takes 160.0 to 210.0.");
  EXPECT_EQ(data.settings["TrimWidth"], "195");
}

TEST_F(TrimControlsTest, TheHeightsShownMinimumIsNeverBelowTheFinishedMinimum) {
  auto box = Open<Qvpf::CSpinEditBox_TrimHeight>("SPN_D059_TrimHeight");
  // The height is mirrored against the whole short edge: 2970 - 200 = 2770.
  EXPECT_EQ(Text(60), u"277.0");
  Qvpf::CDspInfo* info = box->GetDspInfo();
  EXPECT_EQ(info->GetMaxValue(), 2970);
  // 2970 less the stored maximum of 2000. The finished minimum is 0 at this point and does not
  // raise it.
  EXPECT_EQ(info->GetMinValue(), 970);
  data.settings["TrimHeightMinFinishSize"] = "1200";
  // The same info object answers differently once the setting changes, so the minimum is worked
  // out at each call. The larger of 970 and 1200 wins.
  EXPECT_EQ(info->GetMinValue(), 1200);
  data.settings.erase("TrimHeightMinFinishSize");
  // A finished minimum that cannot be read sets no floor, and the mirrored 970 stands.
  EXPECT_EQ(info->GetMinValue(), 970);
}

// Shown minimum and maximum are 2100 - 500 = 1600 and 2100 - 0 = 2100. In inches they become 630
// and 827 hundredths, rounded from 629.9 and 826.8. "Point" is shown in millimetres.
TEST_F(TrimControlsTest, TheRangeTextShowsTheMirroredRangeInTheUsersUnit) {
  const struct {
    const char* units;
    const char* comma;
    const char* maximum;  // of the stored width
    const char16_t* text;
  } cases[] = {
      {"Millimeter", ".", "500", u"(160.0 to 210.0 mm)"},
      {"Point", ".", "500", u"(160.0 to 210.0 mm)"},
      {"Inches", ".", "500", u"(6.30 to 8.27 in)"},
      {"Inches", ",", "500", u"(6,30 to 8,27 in)"},
      // A stored maximum past W shows a negative minimum with its sign.
      {"Millimeter", ".", "2500", u"(-40.0 to 210.0 mm)"},
      {"Inches", ".", "2500", u"(-1.57 to 8.27 in)"},
  };
  for (const auto& c : cases) {
    data.settings["Units"] = c.units;
    data.settings["DecimalComma"] = c.comma;
    // 2500 lies past the 2100 the width is mirrored against, so the minimum becomes -400: -40.0
    // mm, or -1.57 inches.
    data.features["TrimWidth"].attributes["*MaxValue:"] = {c.maximum};
    auto text = Open<Qvpf::CStaticText_DisplayTrimWidth>("TXT_D059_DisplayTrimWidth");
    EXPECT_EQ(Text(10), c.text) << c.units << c.comma << c.maximum;
  }
  // The last case left the unit at inches. The value is taken as hundredths of an inch already,
  // with no conversion from millimetres. The sign must survive although the whole part is 0.
  EXPECT_EQ(Qvpf::FormatTrimValue(&data, -5), u"-0.05");
  data.settings["Units"] = "Millimeter";
  EXPECT_EQ(Qvpf::FormatTrimValue(&data, -5), u"-0.5");
  EXPECT_EQ(Qvpf::FormatTrimValue(&data, 2003), u"200.3");
}

// These texts show the stored lengths as they are: 1480 appears as 148.0, not as the 62.0 that
// mirroring against A3 would give.
TEST_F(TrimControlsTest, TheFinishedSizeTextsFillTheirTemplates) {
  data.settings["TrimWidth"] = "1480";
  data.settings["TrimHeight"] = "2100";
  {
    auto width = Open<Qvpf::CStaticText_TrimmingSize>("TXT_D059_TrimmingSize");
    auto height = Open<Qvpf::CStaticText_TrimmingSizeHeight>("TXT_D059_TrimmingSize_Height");
    EXPECT_EQ(Text(11), u"Finished width: 148.0 mm");
    EXPECT_EQ(Text(12), u"Finished height: 210.0mm");
  }
  data.settings["Units"] = "Inches";
  data.settings["DecimalComma"] = ",";
  auto width = Open<Qvpf::CStaticText_TrimmingSize>("TXT_D059_TrimmingSize");
  auto height = Open<Qvpf::CStaticText_TrimmingSizeHeight>("TXT_D059_TrimmingSize_Height");
  // 148.0 mm / 25.4 = 5.83 inches. The unit is the inch mark here, not the display name "in" that
  // the range text uses.
  EXPECT_EQ(Text(11), u"Finished width: 5,83 \"");
  EXPECT_EQ(Text(12), u"Finished height: 8,27\"");
  // A template's inserts are filled once, never read as a format.
  data.features["TrimmingSize"].display = u"%s%d%n %1";
  auto odd = Open<Qvpf::CStaticText_TrimmingSize>("TXT_D059_TrimmingSize");
  // %s takes the number and %d the unit, %n stays as it is, and %1 takes the number again.
  EXPECT_EQ(Text(11), u"5,83\"%n 5,83");
}

// Ticking the box picks an output paper only for a custom size under "PS": "Tabloid" for country 1
// and "A3" for 49. The other rows change one condition each and must keep "SameAsPaperSize".
TEST_F(TrimControlsTest, TrimmingAPostScriptCustomSizeChoosesTheOutputPaper) {
  data.features["BookletTrim"].options = {{"Off", u"Off"}, {"On", u"On"}};
  data.layout["CHK_D059_BookletTrim"] = qvtest::FakeItem(18, "BookletTrim", 20);
  const struct {
    const char* pdl;
    const char* paper;
    int country;
    const char* output;
  } cases[] = {
      {"PS", "Custom", 1, "Tabloid"},          {"PS", "Custom", 49, "A3"},
      {"PS", "A4", 1, "SameAsPaperSize"},      {"PS", "Tabloid", 49, "SameAsPaperSize"},
      {"PCL", "Custom", 1, "SameAsPaperSize"},
  };
  for (const auto& c : cases) {
    // The country is set before the box is opened, so the whole pass runs under it.
    qvtest::SetLocale(0, c.country);
    data.settings["PDLKind"] = c.pdl;
    data.settings["PaperSize"] = c.paper;
    // Each pass starts unticked and with no paper chosen, as the pass before may have left another
    // state.
    data.settings["BookletTrim"] = "Off";
    data.settings["BookletOutputPaperSize"] = "SameAsPaperSize";
    auto box = Open<Qvpf::CCheckBox_TrimWidth>("CHK_D059_BookletTrim");
    // CheckDlgButton sets the mark without sending BN_CLICKED, so the click message has to be
    // delivered by hand.
    CheckDlgButton(dialog, 20, BST_CHECKED);
    Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(20, BN_CLICKED), 0, dialog);
    EXPECT_EQ(box->OnCommand(click), 1);
    EXPECT_EQ(data.settings["BookletTrim"], "On");
    EXPECT_EQ(data.settings["BookletOutputPaperSize"], c.output) << c.pdl << " " << c.paper << " " << c.country;
    // Unticking chooses no paper.
    data.settings["BookletOutputPaperSize"] = "SameAsPaperSize";
    CheckDlgButton(dialog, 20, BST_UNCHECKED);
    box->OnCommand(click);
    EXPECT_EQ(data.settings["BookletTrim"], "Off");
    EXPECT_EQ(data.settings["BookletOutputPaperSize"], "SameAsPaperSize");
  }
  // Without the printer language the tick stays but the answer is 0.
  data.settings.erase("PDLKind");
  auto box = Open<Qvpf::CCheckBox_TrimWidth>("CHK_D059_BookletTrim");
  CheckDlgButton(dialog, 20, BST_CHECKED);
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(20, BN_CLICKED), 0, dialog);
  // The new state is stored even though the answer is 0, so a caller cannot take 0 to mean that
  // nothing changed.
  EXPECT_EQ(box->OnCommand(click), 0);
  EXPECT_EQ(data.settings["BookletTrim"], "On");
}

}  // namespace
