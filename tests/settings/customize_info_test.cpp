// Customised drivers: the per-feature customisation (CCustomizeInfo) and the
// devmode handler's steps that push customised defaults through the core.
#include "settings/customize_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devmodel/dm_lite_access.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/devmode_handler.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::CCustomizeInfo;
using Qvpf::CDevmodeHandler;
using qvtest::FeatureText;

// The last string of each row is the option a new DEVMODE starts with. InputBin has only AUTO and
// TRAY1, so that the core has no match for Tray9 of the description, and there is no row for
// Staple, Finish or the resolution.
plat::UniCoreTable CoreTable() {
  plat::UniCoreTable table;
  table.model = "Customize Test";
  table.features = {
      {"PaperSize", {"A4", "LETTER"}, "A4"},
      {"ColorMode", {"COLOR", "MONO"}, "COLOR"},
      {"InputBin", {"AUTO", "TRAY1"}, "AUTO"},
      {"Duplex", {"NONE", "VERTICAL", "HORIZONTAL"}, "NONE"},
  };
  return table;
}

// A customised driver: locked, customised and plain features, mapped onto
// the core or kept by the plug-in.
std::string Description() {
  // "*CustomizeFlag:" decides how far a customised default reaches: NotChange locks the feature to
  // it, DefaultOption only replaces the default. Staple lists None before DefaultOption and counts
  // as not customised, although it has a "*CustomizedDefault:".
  return "*CustomizedDriver: True\n" +
         FeatureText("ColorMode",
                     {"*GPDKeywordMap: ColorMode", "*DefaultOption: Color", "*CustomizeFlag: NotChange",
                      "*CustomizedDefault: Mono"},
                     {"Color|*GPDKeywordMap: COLOR", "Mono|*GPDKeywordMap: MONO"}) +
         FeatureText("PaperSize",
                     {"*GPDKeywordMap: PaperSize", "*DefaultOption: A4", "*CustomizeFlag: DefaultOption",
                      "*CustomizedDefault: Letter"},
                     {"A4|*GPDKeywordMap: A4", "Letter|*GPDKeywordMap: LETTER"}) +
         FeatureText("Duplex", {"*GPDKeywordMap: Duplex", "*DefaultOption: None", "*CustomizeFlag: None"},
                     {"None|*GPDKeywordMap: NONE", "LongEdge|*GPDKeywordMap: VERTICAL"}) +
         FeatureText("Staple",
                     {"*OEMDataType: TEMPORARY", "*DefaultOption: Off", "*CustomizeFlag: None, DefaultOption",
                      "*CustomizedDefault: Corner"},
                     {"Off", "Corner"}) +
         // Locked to a tray the core does not know: its number goes into the
         // DEVMODE.
         FeatureText("InputBin",
                     {"*OEMDataType: TEMPORARY", "*DefaultOption: Auto", "*CustomizeFlag: NotChange",
                      "*CustomizedDefault: Tray9"},
                     {"Auto|*DdmMap: 7", "Tray9|*DdmMap: 265"}) +
         FeatureText("PaperTraySelectionMethod", {"*OEMDataType: PRINTERDATA", "*DefaultOption: Application"},
                     {"Application", "Driver"}) +
         FeatureText("DriverResolution",
                     {"*OEMDataType: TEMPORARY", "*DefaultOption: dpi600", "*CustomizeFlag: NotChange",
                      "*CustomizedDefault: dpi1200"},
                     {"dpi600", "dpi1200", "Auto"}) +
         FeatureText("Finish",
                     {"*OEMDataType: TEMPORARY", "*DefaultOption: Plain", "*CustomizeFlag: DefaultOption",
                      "*CustomizedDefault: Fine"},
                     {"Plain", "Fine"}) +
         FeatureText("Plain", {"*OEMDataType: TEMPORARY", "*DefaultOption: A"}, {"A", "B"});
}

// Asks the same questions of a manager and of an accessor built from the same description, since
// CCustomizeInfo can be made from either and the flags must agree.
TEST(CustomizeInfo, FlagsOfTheFeatures) {
  struct Case {
    const char* feature;
    bool customised;
    bool locked;
    // The expected answer of GetCustomizedDefault; null means no answer. For features without a
    // customised default, such as Duplex, it is the plain "*DefaultOption:", while Staple gives
    // Corner although it does not count as customised.
    const char* default_option;
  } cases[] = {
      {"ColorMode", true, true, "Mono"}, {"PaperSize", true, false, "Letter"},
      {"Duplex", false, false, "None"},  {"Staple", false, false, "Corner"},
      {"Plain", false, false, "A"},      {"NoSuchFeature", false, false, nullptr},
  };
  auto setup = qvtest::ManagerSetup::Uni(Description(), CoreTable());
  auto description = qvtest::MakeDescription(Description());
  Qvpf::CDMLiteAccess lite(nullptr, description.get(), nullptr, nullptr, nullptr);
  lite.Initialize(false);
  for (bool through_manager : {true, false}) {
    CCustomizeInfo info = through_manager ? CCustomizeInfo(setup->manager.get()) : CCustomizeInfo(&lite);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.feature) + (through_manager ? " (manager)" : " (accessor)"));
      EXPECT_EQ(info.HasCustomizedDefault(c.feature), c.customised);
      EXPECT_EQ(info.IsLocked(c.feature), c.locked);
      const std::optional<std::string> option = info.GetCustomizedDefault(c.feature);
      // For a feature that is not customised the option is compared only through the accessor.
      // Duplex, for example, is checked for None in the second pass and left open in the first.
      if (c.default_option && (c.customised || !through_manager)) {
        EXPECT_EQ(option, c.default_option);
      }
      // An unknown feature has to give no value at all, which a caller can tell from an empty
      // option name.
      if (!c.default_option) {
        EXPECT_EQ(option, std::nullopt);
      }
    }
    // Both conditions are needed: the feature is locked, and the option is the one it is locked
    // to. ColorMode fails the second with Color, PaperSize the first with Letter.
    EXPECT_TRUE(info.IsLockedToOption("ColorMode", "Mono"));
    EXPECT_FALSE(info.IsLockedToOption("ColorMode", "Color"));
    EXPECT_FALSE(info.IsLockedToOption("PaperSize", "Letter")) << "customised, not locked";
  }
  CCustomizeInfo info(setup->manager.get());
  // The option must be the customised default and also the current one. With Fine current, Plain
  // fails as it is not the default; once Plain is current, Fine fails as well.
  ASSERT_EQ(setup->manager->SetOptionString("Finish", "Fine"), S_OK);
  EXPECT_TRUE(info.IsCustomizedDefaultCurrent("Finish", "Fine"));
  EXPECT_FALSE(info.IsCustomizedDefaultCurrent("Finish", "Plain"));
  ASSERT_EQ(setup->manager->SetOptionString("Finish", "Plain"), S_OK);
  EXPECT_FALSE(info.IsCustomizedDefaultCurrent("Finish", "Fine")) << "not the current option";
  EXPECT_FALSE(CCustomizeInfo(&lite).IsCustomizedDefaultCurrent("Finish", "Fine")) << "manager only";
  // The cast picks the constructor: a bare nullptr would fit the manager and the accessor alike
  // and not compile. A null manager means nothing is customised and nothing is locked.
  CCustomizeInfo none(static_cast<Qvpf::IDeviceModelMgr*>(nullptr));
  EXPECT_FALSE(none.HasCustomizedDefault("ColorMode"));
  EXPECT_FALSE(none.IsLocked("ColorMode"));
}

// The handler's steps over an accessor pointed at a DEVMODE of the core.
class CustomizedDefaults : public ::testing::Test {
 protected:
  // The accessor comes last because it is given plain pointers to the description, the DEVMODE and
  // the core. The PostScript flag is not part of the fixture's objects, so it is set here for
  // every test.
  void SetUp() override {
    Qvpf::SetPostScriptFlag(0);
    core_ = qvtest::MakeUniCore(CoreTable());
    devmode_ = plat::CoreHelperControlOf(core_)->MakeDevmode(0);
    description_ = qvtest::MakeDescription(Description());
    lite_ = std::make_unique<Qvpf::CDMLiteAccess>(nullptr, description_.get(), dm(), nullptr, core_);
    lite_->Initialize(false);
  }
  // The accessor was given the core's pointer, so it goes before the core is released.
  void TearDown() override {
    lite_.reset();
    core_->Release();
  }
  // Points into devmode_, and the accessor was given the same address; resizing the vector would
  // leave both dangling.
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  std::string CoreOption(const char* feature) {
    return plat::CoreHelperControlOf(core_)
        ->CurrentOption(dm(), static_cast<DWORD>(devmode_.size()), feature)
        .value_or("<none>");
  }

  IPrintCoreHelperUni* core_ = nullptr;
  std::vector<BYTE> devmode_;
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<Qvpf::CDMLiteAccess> lite_;
  // Has no printer handle, so the tests call its single steps with the accessor and core they pass
  // in.
  CDevmodeHandler handler_{nullptr, Qvpf::kDevmodeHandlerSideRender};
};

TEST_F(CustomizedDefaults, AnExistingSectionGetsOnlyTheLockedFeatures) {
  // The last argument tells whether the section is fresh. With false only NotChange features are
  // pushed: ColorMode goes from COLOR to MONO through the option's "*GPDKeywordMap:".
  handler_.ApplyCustomizedDefaultsToCore(lite_.get(), core_, false);
  EXPECT_EQ(CoreOption("ColorMode"), "MONO");
  EXPECT_EQ(CoreOption("PaperSize"), "A4") << "customised, not locked";
  // The core table has no resolution feature, so the option dpi1200 shows in the DEVMODE itself,
  // as 1200 in both fields.
  EXPECT_EQ(dm()->dmPrintQuality, 1200) << "the locked resolution";
  EXPECT_EQ(dm()->dmYResolution, 1200);
}

TEST_F(CustomizedDefaults, AFreshSectionGetsEveryCustomisedDefault) {
  handler_.ApplyCustomizedDefaultsToCore(lite_.get(), core_, true);
  EXPECT_EQ(CoreOption("ColorMode"), "MONO");
  // PaperSize carries only DefaultOption, so this is where the fresh section differs from the
  // existing one: Letter arrives as LETTER.
  EXPECT_EQ(CoreOption("PaperSize"), "LETTER");
  EXPECT_EQ(CoreOption("Duplex"), "NONE") << "not customised";
}

TEST_F(CustomizedDefaults, SingleFeatures) {
  // Duplex has the flag None. Having nothing to push counts as success, so false is left for a
  // default that could not be applied.
  EXPECT_TRUE(handler_.ApplyCustomizedDefault(lite_.get(), "Duplex", core_, true, false)) << "nothing to do";
  EXPECT_TRUE(handler_.ApplyCustomizedDefault(lite_.get(), "ColorMode", core_, false, false));
  // Without a core the refused option goes into the DEVMODE's own field.
  dm()->dmColor = 2;
  // dmColor was set to 2 first, so the 1 can only come from this call.
  EXPECT_TRUE(handler_.ApplyCustomizedDefault(lite_.get(), "ColorMode", nullptr, false, false));
  EXPECT_EQ(dm()->dmColor, 1) << "DMCOLOR_MONOCHROME";
  EXPECT_FALSE(handler_.ApplyCustomizedDefault(lite_.get(), "ColorMode", nullptr, false, true))
      << "a PostScript document feature stays with the core";
  EXPECT_TRUE(handler_.ApplyCustomizedResolution(lite_.get(), false));
  EXPECT_EQ(dm()->dmPrintQuality, 1200);
}

// A tray the core refuses: its "*DdmMap:" number goes into dmDefaultSource.
TEST_F(CustomizedDefaults, PaperSourceTheCoreRefusesGoesInByNumber) {
  // 7 is the number of Auto, the plain default, so the change to 265, the number of Tray9, is
  // visible. The core's own InputBin stays at AUTO.
  dm()->dmDefaultSource = 7;
  EXPECT_TRUE(handler_.ApplyCustomizedPaperSource(dm(), lite_.get(), core_, false));
  EXPECT_EQ(dm()->dmDefaultSource, 265);
  EXPECT_EQ(CoreOption("InputBin"), "AUTO");
  Qvpf::SetPostScriptFlag(1);
  dm()->dmDefaultSource = 7;
  EXPECT_TRUE(handler_.ApplyCustomizedPaperSource(dm(), lite_.get(), core_, false));
  EXPECT_EQ(dm()->dmDefaultSource, 7) << "nothing under the PostScript core";
  // The flag outlives the test, so it is put back for tests that do not use this fixture.
  Qvpf::SetPostScriptFlag(0);
}

// The rendering plug-in's merge step asks printer data whether the driver is
// customised: "CustomizedDriver" 0 stops it.
TEST(CustomizedDefaultsOfAPrinter, PrinterDataDecidesFirst) {
  // The first pass stores nothing and the description's "*CustomizedDriver: True" counts; the
  // second stores 0, which has to win over it.
  for (bool stored_not_customised : {false, true}) {
    SCOPED_TRACE(stored_not_customised);
    // The singleton outlives a pass. It is reset before the new main.dxd is written and again at
    // the end, so that nothing it holds is carried over.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    qvtest::WriteWindowsFile(plat::spooler::DriverFolder() + u"\\main.dxd", Description());
    HANDLE printer =
        qvtest::InstallDriverPrinter(u"QV Customize Test", u"QV Customize Test printer", {u"main.dxd"}, true);
    if (stored_not_customised) {
      // Four zero bytes make up the REG_DWORD 0.
      ASSERT_TRUE(plat::spooler::SetPrinterData(u"QV Customize Test printer", u"PrinterDriverData", u"CustomizedDriver",
                                                REG_DWORD, {0, 0, 0, 0}));
    }
    IPrintCoreHelperUni* core = qvtest::MakeUniCore(CoreTable());
    std::vector<BYTE> devmode = plat::CoreHelperControlOf(core)->MakeDevmode(0);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    {
      // The inner scope ends the handler before the core is released and the printer handle it was
      // given is closed.
      CDevmodeHandler handler(printer, Qvpf::kDevmodeHandlerSideRender);
      handler.ApplyCustomizedDefaults(dm, nullptr, core);
    }
    // COLOR is the core's own default, so it shows that the merge step left the DEVMODE alone.
    EXPECT_EQ(plat::CoreHelperControlOf(core)->CurrentOption(dm, static_cast<DWORD>(devmode.size()), "ColorMode"),
              stored_not_customised ? "COLOR" : "MONO");
    core->Release();
    ClosePrinter(printer);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
}

}  // namespace
