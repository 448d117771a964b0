// The devmode handler's steps after a merge: first-use defaults, the mirror
// refresh and the pre-configured device-mode rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/device_model_plugin.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/printcore.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/devmode_handler.h"
#include "settings/private_devmode.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::CDevmodeHandler;
using qvtest::FeatureText;

const std::u16string kPrinter = u"QV Fixup Test printer";

// dmTTOption values.
constexpr SHORT kTTBitmap = 1;
constexpr SHORT kTTDownload = 2;
constexpr SHORT kTTSubDev = 3;

// The plug-in's settings of the fix-ups, kept in printer data; a devmode
// feature of media types.
std::string Description() {
  // The first option in the list is also the default, so the order of the options matters:
  // "DevmodeEmulation" starts as Off and "MetafileSpool" as False.
  const auto printer_data = [](const std::string& name, const std::vector<std::string>& options) {
    return FeatureText(name, {"*OEMDataType: PRINTERDATA", "*DefaultOption: " + options.front()}, options);
  };
  return printer_data("PDLKind", {"PCL", "PS"}) + printer_data("ImageAdjustmentMode", {"ICMAdjustment", "Other"}) +
         printer_data("ApplyZoomToApplication", {"On", "Off"}) + printer_data("Collate", {"On", "Off"}) +
         printer_data("MetafileSpool", {"False", "True"}) + printer_data("DevmodeEmulation", {"Off", "On"}) +
         FeatureText("BypassPaperType", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 1", "*DefaultOption: Plain"},
                     {"Plain|*DdmMap: 0", "Thick|*DdmMap: 1", "Film|*DdmMap: 2"}) +
         FeatureText("OutputColor", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 2", "*DefaultOption: Color"},
                     {"Auto", "Color", "Gray"});
}

// PaperSize defaults to Letter, so a fix-up to A4 is visible. The Duplex options stand in the
// order of the pre-configured numbers the tests expect: 0 NONE, 1 VERTICAL, 2 HORIZONTAL.
plat::UniCoreTable CoreTable() {
  plat::UniCoreTable table;
  table.model = "Fixup Test";
  table.features = {{"PaperSize", {"A4", "Letter"}, "Letter"}, {"Duplex", {"NONE", "VERTICAL", "HORIZONTAL"}, "NONE"}};
  return table;
}

// Holds one printer, one core, one handler and one DEVMODE at a time. Make builds them and Drop
// frees them, so a test that loops over cases has to call Drop before the next Make, which
// overwrites the pointers without releasing what they held.
class DevmodeFixups : public ::testing::Test {
 protected:
  void TearDown() override {
    Drop();
    // The flag lives outside the fixture and would reach the next test, so it goes back to Unidrv
    // here.
    Qvpf::SetPostScriptFlag(0);
  }
  // Everything Make made.
  void Drop() {
    // The handler was made over the printer handle, so it goes before the handle is closed. Each
    // pointer is tested and then cleared, which lets TearDown call Drop again after a test already
    // did.
    handler_.reset();
    if (uni_) uni_->Release();
    if (ps_) ps_->Release();
    uni_ = nullptr;
    ps_ = nullptr;
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
  }

  // The printer, a core of the kind and a DEVMODE of the core with a section
  // of the current layout (pendingDefaults and letterRegion as given).
  void Make(bool postscript, const std::string& cfg = {}, BYTE pending = 1, BYTE letter = 0) {
    // The description and the PostScript flag are process-wide, so both are set anew before the
    // handler is made; otherwise the handler could meet those of an earlier case.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    Qvpf::SetPostScriptFlag(postscript ? 1 : 0);
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    qvtest::WriteWindowsFile(folder + u"main.dxd", Description());
    std::vector<std::u16string> files = {u"main.dxd"};
    // An empty cfg means that no pre-configuration file is among the driver's files, not that an
    // empty one is installed.
    if (!cfg.empty()) {
      qvtest::WriteWindowsFile(folder + u"fixup.cfg", cfg);
      files.push_back(u"fixup.cfg");
    }
    printer_ = qvtest::InstallDriverPrinter(u"QV Fixup Test", kPrinter, std::move(files), true);
    if (postscript) {
      ps_ = qvtest::MakePpdCore();
    } else {
      uni_ = qvtest::MakeUniCore(CoreTable());
    }
    handler_ = std::make_unique<CDevmodeHandler>(printer_, Qvpf::kDevmodeHandlerSideOther);
    // The size follows from the installed description, so it can be asked only now; it then sets
    // how many bytes the DEVMODE gets behind the core's part.
    section_size_ = handler_->GetPrivateDevmodeSize();
    devmode_ = control().MakeDevmode(static_cast<WORD>(section_size_));
    BYTE* s = section();
    ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(s, section_size_, std::nullopt));
    // Bytes 28 (pendingDefaults) and 29 (letterRegion) are set after the header is written, so
    // that the caller's values count and not what the header write put there.
    s[28] = pending;
    s[29] = letter;
  }
  IPrintCoreHelper* core() const {
    // Both sides are cast to the shared base because the conditional needs one type for its two
    // branches.
    return ps_ ? static_cast<IPrintCoreHelper*>(ps_) : static_cast<IPrintCoreHelper*>(uni_);
  }
  plat::CoreHelperControl& control() const {
    return *plat::CoreHelperControlOf(ps_ ? static_cast<IUnknown*>(ps_) : uni_);
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  // The DEVMODE is laid out as public fields, then the core's private part, then the section, so
  // the section starts at dmSize + PrivateSize().
  BYTE* section() { return devmode_.data() + dm()->dmSize + control().PrivateSize(); }
  std::string CoreOption(const char* feature) {
    return control().CurrentOption(dm(), static_cast<DWORD>(devmode_.size()), feature).value_or("<none>");
  }
  void SetCountry(int country) {
    // Changes a copy of the whole profile, so everything but the country stays as it was.
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.country_code = country;
    plat::SetSystemProfile(profile);
  }

  HANDLE printer_ = nullptr;
  // Make sets just one of ps_ and uni_ and Drop clears both; core() and control() choose by
  // whether ps_ is set.
  IPrintCoreHelperPS* ps_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
  std::unique_ptr<CDevmodeHandler> handler_;
  DWORD section_size_ = 0;
  // dm() and section() point into these bytes, so pointers taken from them end when Make assigns a
  // new DEVMODE.
  std::vector<BYTE> devmode_;
};

TEST_F(DevmodeFixups, FreshSectionUnderPostScriptGetsLetterAndNoMetafileSpooling) {
  Make(true, {}, 1, 1);
  // The starting values are asserted first, so the checks after the fix-up show a change and not a
  // default that was already right.
  ASSERT_EQ(CoreOption("PageSize"), "A4");
  ASSERT_EQ(CoreOption("%MetafileSpooling"), "True");
  handler_->FixUpAfterMerge(dm(), section(), core());
  EXPECT_EQ(CoreOption("PageSize"), "Letter");
  EXPECT_EQ(CoreOption("%MetafileSpooling"), "False");
  EXPECT_EQ(section()[28], 0) << "the first-use defaults are done";
}

TEST_F(DevmodeFixups, FreshSectionUnderUnidrvGetsA4AndTheSaturationIntent) {
  Make(false, {}, 1, 0);
  // Starts at 3 so that the change to 1, the saturation intent, can be seen. With letterRegion 0
  // the paper goes from the core's Letter to A4.
  dm()->dmICMIntent = 3;
  handler_->FixUpAfterMerge(dm(), section(), core());
  EXPECT_EQ(CoreOption("PaperSize"), "A4");
  EXPECT_EQ(dm()->dmICMIntent, 1u);
  EXPECT_EQ(section()[28], 0);
}

TEST_F(DevmodeFixups, MergedSectionKeepsItsSettingsButTheMirrorIsRefreshed) {
  // With pendingDefaults 0 the first-use steps are passed over: the paper stays Letter, and Duplex
  // stays NONE although the file asks for 2.
  Make(false, "[DEFAULT]\r\nDuplex.default=2\r\n", 0, 0);
  dm()->dmICMIntent = 3;
  dm()->dmICMMethod = 1;
  dm()->dmTTOption = 3;
  // Cleared so that the final check sees exactly the bits the mirror refresh adds, DM_ICMMETHOD
  // and DM_SCALE.
  dm()->dmFields = 0;
  handler_->FixUpAfterMerge(dm(), section(), core());
  EXPECT_EQ(CoreOption("PaperSize"), "Letter");
  EXPECT_EQ(CoreOption("Duplex"), "NONE");
  EXPECT_EQ(dm()->dmICMIntent, 3u);
  EXPECT_EQ(dm()->dmTTOption, 3);
  // "ImageAdjustmentMode" ICMAdjustment, "ApplyZoomToApplication" On.
  EXPECT_EQ(dm()->dmICMMethod, 2u) << "DMICMMETHOD_SYSTEM";
  EXPECT_EQ(dm()->dmFields, static_cast<DWORD>(DM_ICMMETHOD | DM_SCALE));
}

// A section that claims more bytes than its DEVMODE holds is not read: no
// first-use defaults, and pendingDefaults stays as it was.
TEST_F(DevmodeFixups, SectionBeyondItsDevmodeIsNotRead) {
  Make(false, {}, 1, 0);
  const DWORD huge = 60000;
  // Overwrites only the size at the start of the header, so the claimed length is what stops the
  // fix-up.
  std::memcpy(section(), &huge, 4);
  handler_->FixUpAfterMerge(dm(), section(), core());
  EXPECT_EQ(CoreOption("PaperSize"), "Letter");
  EXPECT_EQ(section()[28], 1);
}

TEST_F(DevmodeFixups, PreConfiguredDuplexOfAFreshSection) {
  struct Case {
    const char* cfg;
    const char* duplex;
  } cases[] = {
      {"[DEFAULT]\r\nDuplex.default=2\r\n", "HORIZONTAL"},
      {"[DEFAULT]\r\nDuplex.default=1\r\n", "VERTICAL"},
      {"[DEFAULT]\r\nDuplex.default=0\r\n", "NONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cfg);
    Make(false, c.cfg);
    handler_->FixUpAfterMerge(dm(), section(), core());
    EXPECT_EQ(CoreOption("Duplex"), c.duplex);
    EXPECT_EQ(CoreOption("PaperSize"), "A4") << "the other steps ran";
    // Make neither closes the old printer nor releases the old core, so each pass frees its own.
    Drop();
  }
}

TEST_F(DevmodeFixups, FirstUseTrueTypeHandlingByCountryUnlessPreConfigured) {
  struct Case {
    int country;
    const char* cfg;
    SHORT tt_option;
  } cases[] = {
      {30, "", kTTBitmap},
      {49, "", kTTSubDev},
      {30, "[DEFAULT]\r\nFont_subst.default=1\r\n", kTTDownload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    // The country is set before the handler exists, so it holds for all the handler does.
    SetCountry(c.country);
    Make(false, c.cfg);
    // The start value differs from what both countries give, bitmap for 30 and subdev for 49. In
    // the Font_subst row the expected value is this same one.
    dm()->dmTTOption = kTTDownload;
    EXPECT_EQ(handler_->ApplyFirstUseTrueType(dm(), section()), S_OK);
    EXPECT_EQ(dm()->dmTTOption, c.tt_option);
    Drop();
  }
}

TEST_F(DevmodeFixups, PreConfigurationWaitsForDevmodeEmulation) {
  Make(false, "[DEFAULT]\r\n[DME,1]\r\ncolor.mode=1\r\n");
  // The input is a copy of the output, so the monochrome colour set below is the one setting of
  // the input that the colour rule can act on.
  std::vector<BYTE> input = devmode_;
  auto* in = reinterpret_cast<DEVMODEW*>(input.data());
  in->dmColor = DMCOLOR_MONOCHROME;
  dm()->dmFields = DM_COLLATE;
  // The whole DEVMODE is kept for comparison, so a change to the public fields, the core's part or
  // the section would all show.
  const std::vector<BYTE> before = devmode_;
  OEMDMPARAM param{};
  param.hPrinter = printer_;
  param.pPublicDMIn = in;
  param.pPublicDMOut = dm();
  param.pOEMDMOut = section();
  param.cbBufSize = section_size_;
  EXPECT_EQ(handler_->ApplyPreConfiguration(&param), S_OK);
  EXPECT_EQ(devmode_, before) << "\"DevmodeEmulation\" is off";
  EXPECT_EQ(handler_->ApplyPreConfiguration(nullptr), E_FAIL);

  // Switched on: the colour rule sets the section's "OutputColor".
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData\\DriverSettings", u"DevmodeEmulation", REG_SZ,
                                            {'O', 0, 'n', 0, 0, 0}));
  EXPECT_EQ(handler_->ApplyPreConfiguration(&param), S_OK);
  // Reads the option back from the section itself. Its default is Color, so Gray can only come
  // from the monochrome input.
  Qvpf::CDeviceModel_PlugIn model(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_), section(), printer_);
  const char* option = nullptr;
  ASSERT_EQ(model.GetOption("OutputColor", &option), S_OK);
  EXPECT_STREQ(option, "Gray");
}

TEST_F(DevmodeFixups, MediaTypeOfTheDevmodePicksTheBypassPaperType) {
  Make(false, "[DEFAULT]\r\n[DME,1]\r\n");
  Qvpf::CDeviceModel_PlugIn model(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_), section(), printer_);
  // 515 leads to Film, the option with DdmMap 2. The default is Plain, so the value has really
  // changed.
  dm()->dmMediaType = 515;
  EXPECT_EQ(handler_->ApplyPreConfigMediaType(model, dm()), S_OK);
  const char* option = nullptr;
  ASSERT_EQ(model.GetOption("BypassPaperType", &option), S_OK);
  EXPECT_STREQ(option, "Film");
  dm()->dmMediaType = 600;  // no option: nothing changes
  EXPECT_EQ(handler_->ApplyPreConfigMediaType(model, dm()), S_OK);
  ASSERT_EQ(model.GetOption("BypassPaperType", &option), S_OK);
  EXPECT_STREQ(option, "Film");
}

}  // namespace
