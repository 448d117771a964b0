// The refreshes other parts ask for (the settings escape's hook, a property
// sheet's result), the input-bin remapping of a customised driver and the
// bins a rule hides.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "ddm/app_settings_services.h"
#include "devmodel/device_model_plugin.h"
#include "features/form.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "support/installed_manager_util.h"
#include "support/model_test_util.h"
#include "ui/devcaps/bin_caps.h"
#include "ui/devcaps/devcaps_fixture.h"
#include "ui/devcaps/devcaps_handler.h"

namespace Qvpf::test {
namespace {

using RefreshTest = CapsFixture;

constexpr WORD kShortList[] = {kDcPapers, kDcBins, kDcMaxExtent, kDcCollate, kDcDuplex, kDcStaple};

void SetFlags(CapsModel& model, const char* value) {
  for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"})
    model.Set(flag, value);
}

bool FlagsAre(CapsModel& model, const std::string& value) {
  for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"})
    if (model.current_[flag] != value) return false;
  return true;
}

TEST_F(RefreshTest, TheEscapesRefreshRunsTheDispatcher) {
  FillModel(model_);
  DevCapsRefresh refresh;
  refresh.manager = &model_;
  refresh.postscript = false;
  refresh.printer = printer_;
  refresh.machine_stamp = true;
  refresh.indexes.assign(std::begin(kShortList), std::end(kShortList));
  refresh.store_kind = 1;
  refresh.only_changed = false;
  RefreshDevCaps(refresh);
  // Printer-data entries with their update time, the paper and bin lists
  // with their companions.
  for (const char16_t* name : {u"DC_PAPERS_LONGTIME", u"DC_PAPERSIZE_LONGTIME", u"DC_PAPERNAMES_LONGTIME",
                               u"DC_BINS_LONGTIME", u"DC_BINNAMES_LONGTIME", u"DC_MAXEXTENT_LONGTIME",
                               u"DC_MINEXTENT_LONGTIME", u"DC_DUPLEX_LONGTIME", u"DC_STAPLE_LONGTIME"}) {
    EXPECT_TRUE(HasMachine(name, u"Result")) << plat::ToUtf8(name);
    EXPECT_TRUE(HasMachine(name, u"UpdateTime")) << plat::ToUtf8(name);
  }
  // Not in the list: untouched.
  EXPECT_FALSE(HasMachine(u"DC_ENUMRESOLUTIONS_LONGTIME", u"Result"));
  EXPECT_FALSE(HasUser(u"DC_DUPLEX_LONGTIME", u"Result"));

  // Store kind 2 writes the per-user copies, and nothing changes the flags.
  SetFlags(model_, "On");
  refresh.store_kind = 2;
  RefreshDevCaps(refresh);
  EXPECT_TRUE(HasUser(u"DC_DUPLEX_LONGTIME", u"Result"));
  EXPECT_TRUE(HasUser(u"DC_BINNAMES_LONGTIME", u"Data"));
  EXPECT_TRUE(FlagsAre(model_, "On"));
}

TEST_F(RefreshTest, ATestHookStandsInUntilTheReset) {
  FillModel(model_);
  std::vector<DevCapsRefresh> seen;
  SetDevCapsRefreshHook([&](const DevCapsRefresh& refresh) { seen.push_back(refresh); });
  DevCapsRefresh refresh;
  refresh.manager = &model_;
  refresh.printer = printer_;
  refresh.indexes = {kDcDuplex};
  refresh.store_kind = 1;
  RefreshDevCaps(refresh);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(HasMachine(u"DC_DUPLEX_LONGTIME", u"Result"));
  // Null brings back the one installed at load.
  SetDevCapsRefreshHook(nullptr);
  RefreshDevCaps(refresh);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(HasMachine(u"DC_DUPLEX_LONGTIME", u"Result"));
}

TEST_F(RefreshTest, SheetResultsByHostContext) {
  FillModel(model_);
  struct Case {
    DWORD context;
    bool permission;
    const char* flags;
    bool machine, stamped, user;
  };
  const Case cases[] = {
      // The printer's properties: only with the permission and a change.
      {0, false, "On", false, false, false},
      {0, true, "Off", false, false, false},
      {0, true, "On", true, true, false},
      // The printing defaults: printer data without update time.
      {1, false, "On", true, false, false},
      // The user's preferences: the per-user copies.
      {2, false, "On", false, false, true},
      // An application's document properties and no sheet: nothing.
      {3, true, "On", false, false, false},
      {4, true, "On", false, false, false},
  };
  for (const Case& c : cases) {
    DeletePrinterKeyW(printer_, u"PrinterDriverData\\DriverSettings");
    plat::registry::DeleteKey(u"HKCU\\" + user_key_ + u"\\DriverSettings");
    SetFlags(model_, c.flags);
    // The forms check of the printer's properties finds them unchanged.
    if (c.context == 0) CDevCapsCache(printer_, true).WriteMachineFormDatabaseTime();
    RefreshAfterSheetResult(printer_, &model_, c.context, c.permission, false);
    const std::string label = std::to_string(c.context) + "/" + std::to_string(c.permission) + "/" + c.flags;
    EXPECT_EQ(HasMachine(u"DC_DUPLEX_LONGTIME", u"Result"), c.machine) << label;
    EXPECT_EQ(HasMachine(u"DC_DUPLEX_LONGTIME", u"UpdateTime"), c.stamped) << label;
    EXPECT_EQ(HasUser(u"DC_DUPLEX_LONGTIME", u"Result"), c.user) << label;
    // The list of six: no resolutions.
    EXPECT_FALSE(HasMachine(u"DC_ENUMRESOLUTIONS_LONGTIME", u"Result")) << label;
    // Every refresh sets the flags back.
    if (c.machine || c.user) {
      EXPECT_TRUE(FlagsAre(model_, "Off")) << label;
    }
  }
}

// Bins of a customised driver: a ".cfg" dependent file whose devmode
// emulation section maps driver bin 257 to 7.
class BinsTest : public CapsFixture {
 protected:
  void InstallConfiguration(const std::string& section) {
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    qvtest::WriteWindowsFile(folder + u"qvcaps.cfg", "[DME,1]\r\n" + section + "\r\n");
    plat::spooler::DriverSpec spec;
    spec.name = kCapsDriver;
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"qvcaps.dxd", u"qvcaps.cfg"};
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
  }
  std::vector<WORD> Ids() {
    CDevCap_InputBinCaps bins(&model_, nullptr, printer_);
    DWORD count = 0;
    if (!bins.Compute(kDcBins, nullptr, 0, &count)) return {0xFFFF};
    std::vector<WORD> ids(count);
    bins.Compute(kDcBins, ids.data(), 0, &count);
    names_.clear();
    for (const auto& entry : bins.Entries()) names_.emplace_back(entry.name);
    return ids;
  }
  std::vector<std::u16string> names_;
};

TEST_F(BinsTest, DevmodeEmulationRemapsTheChangedSources) {
  model_.Set("PaperTraySelectionMethod", "Application");
  model_.AddBin("Tray1", "0x101", u"Tray 1");
  model_.AddBin("Auto", "7", u"Auto");
  model_.AddBin("Tray2", "258", u"Tray 2");
  InstallConfiguration("bin.TRAY4=7");

  model_.Set("DevmodeEmulation", "Off");
  EXPECT_EQ(Ids(), (std::vector<WORD>{257, 7, 258}));
  // All but the entry with the new number, then a copy of 257 under it.
  model_.Set("DevmodeEmulation", "On");
  EXPECT_EQ(Ids(), (std::vector<WORD>{257, 258, 7}));
  EXPECT_EQ(names_, (std::vector<std::u16string>{u"Tray 1", u"Tray 2", u"Tray 1"}));
  // Without a changed bin nothing moves.
  InstallConfiguration("media.PAPER_THICK=3");
  EXPECT_EQ(Ids(), (std::vector<WORD>{257, 7, 258}));
}

TEST_F(BinsTest, AHiddenBinGoesUnderEveryNumber) {
  auto description = qvtest::MakeDescription(
      "*Feature: InputBin\n{\n  *DefaultOption: Tray1\n  *Option: Tray1\n  {\n  }\n  *Option: Tray2\n  {\n  }\n"
      "  *Option: Tray3\n  {\n  }\n}\n"
      "*ConstraintsArray: HideTray1\n{\n  *Constraint: LIST(InputBin.Tray1,HIDE,NONE)\n}\n");
  model_.description_ = description.get();
  model_.Set("PaperTraySelectionMethod", "Application");
  model_.AddBin("Tray1", "257", u"Tray 1");
  model_.AddBin("Tray2", "259", u"Tray 2");
  model_.AddBin("Tray3", "3", u"Tray 3");
  EXPECT_EQ(Ids(), (std::vector<WORD>{259, 3}));
  // Tray 2 remapped to 257, the hidden bin's number: its copy goes too.
  InstallConfiguration("bin.PRINTER=257");
  model_.Set("DevmodeEmulation", "On");
  EXPECT_EQ(Ids(), (std::vector<WORD>{259, 3}));
  // Tray 3 remapped to the number of no hidden bin stays, copied.
  InstallConfiguration("bin.TRAY2=270");
  EXPECT_EQ(Ids(), (std::vector<WORD>{259, 3, 270}));
  EXPECT_EQ(names_.back(), u"Tray 3");
  model_.description_ = nullptr;
}

}  // namespace
}  // namespace Qvpf::test

namespace Qvpf::test {
namespace {

// The dispatcher over the printer's default devmode: its own model over a
// copy, the plug-in's section found by the core's rules.
class DeviceDispatcherTest : public CapsFixture {
 protected:
  static std::string Description() {
    std::string text = qvtest::FeatureText("Staple", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off"},
                                           {"Off", "TopLeft"});
    for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"})
      text += qvtest::FeatureText(flag, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off"}, {"Off", "On"});
    return text;
  }
  // A plug-in section of `size` bytes whose "Staple" is "TopLeft".
  static std::vector<BYTE> Section(CDeviceDescription_PlugIn* description, DWORD size) {
    std::vector<BYTE> section(size);
    EXPECT_TRUE(WriteFreshPrivateDevmodeHeader(section.data(), size, std::nullopt));
    CDeviceModel_PlugIn model(description, section.data(), nullptr);
    PRINT_FEATURE_OPTION pair{"Staple", "TopLeft"};
    DWORD result = 0;
    EXPECT_EQ(model.SetOption(&pair, &result), S_OK);
    return section;
  }
  void SetDefaultDevmode(std::vector<BYTE>& devmode) {
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
  }
  static std::string Option(IDeviceModelMgr* model, const char* feature) {
    std::string option;
    return model && SUCCEEDED(model->GetOptionString(feature, option)) ? option : "<none>";
  }
};

TEST_F(DeviceDispatcherTest, WithoutADefaultDevmodeTheCallersModelAnswers) {
  auto setup = qvtest::ManagerSetup::Uni(Description());
  setup->manager->SetPrinterHandle(printer_);
  CDevCaps_HandlerForDevice handler(setup->manager.get(), false, printer_);
  EXPECT_FALSE(handler.HasOwnModel());
  EXPECT_EQ(handler.Model(), setup->manager.get());
}

TEST_F(DeviceDispatcherTest, UnidrvSectionAfterTheCoresBlockAndTheFlagsCopied) {
  auto setup = qvtest::ManagerSetup::Uni(Description());
  setup->manager->SetPrinterHandle(printer_);
  setup->manager->SetOptionString("CapsPapersChanged", "On");
  const std::vector<BYTE> section = Section(setup->description.get(), 64);
  std::vector<BYTE> devmode = setup->core().MakeDevmode(64);
  auto* public_part = reinterpret_cast<DEVMODEW*>(devmode.data());
  std::memcpy(devmode.data() + public_part->dmSize + setup->core().PrivateSize(), section.data(), section.size());
  SetDefaultDevmode(devmode);
  CDevCaps_HandlerForDevice handler(setup->manager.get(), false, printer_);
  ASSERT_TRUE(handler.HasOwnModel());
  EXPECT_NE(handler.Model(), setup->manager.get());
  EXPECT_EQ(Option(handler.Model(), "Staple"), "TopLeft");
  EXPECT_EQ(Option(setup->manager.get(), "Staple"), "Off");
  EXPECT_EQ(Option(handler.Model(), "CapsPapersChanged"), "On");
  EXPECT_EQ(Option(handler.Model(), "CapsOtherChanged"), "Off");
  // Its refresh with only-changed sets the own model's flags back, not the
  // caller's.
  handler.Invalidate(kRefreshList, 1, 1, true);
  EXPECT_EQ(Option(handler.Model(), "CapsPapersChanged"), "Off");
  EXPECT_EQ(Option(setup->manager.get(), "CapsPapersChanged"), "On");
}

TEST_F(DeviceDispatcherTest, PostScriptWithDriverExtra116TakesTheSectionAtDmSize) {
  auto setup = qvtest::ManagerSetup::Ppd(Description());
  setup->manager->SetPrinterHandle(printer_);
  // No room for the core's size word (byte 114, two bytes, needs 117): the
  // section begins right after the public part.
  const std::vector<BYTE> section = Section(setup->description.get(), 116);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 116);
  auto* public_part = reinterpret_cast<DEVMODEW*>(devmode.data());
  public_part->dmSize = sizeof(DEVMODEW);
  public_part->dmDriverExtra = 116;
  std::memcpy(devmode.data() + sizeof(DEVMODEW), section.data(), section.size());
  // Bytes 114 and 115 would name offset 64 if they were read.
  devmode[sizeof(DEVMODEW) + 114] = 64;
  SetDefaultDevmode(devmode);
  CDevCaps_HandlerForDevice handler(setup->manager.get(), true, printer_);
  ASSERT_TRUE(handler.HasOwnModel());
  EXPECT_EQ(Option(handler.Model(), "Staple"), "TopLeft");
}

}  // namespace
}  // namespace Qvpf::test

namespace Qvpf::test {
namespace {

// Storing papers first reloads the process-wide forms (from 6.1 on): a form
// the spooler gained since they were read is known afterwards.
class FormsReloadTest : public CapsFixture {
 protected:
  void AddSpoolerForm() {
    std::u16string name = u"QV Reload Form";
    FORM_INFO_1W form{};
    form.pName = name.data();
    form.Size = {100000, 200000};
    form.ImageableArea = {0, 0, 100000, 200000};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
  }
  // Among the spooler forms the process-wide list holds (shown or not).
  static bool Known(CForm* forms) {
    FormInfoList list;
    forms->EnumForms(list, 2, true);
    for (const FormInfo& form : list)
      if (form.FormName == u"QV Reload Form") return true;
    return false;
  }
};

TEST_F(FormsReloadTest, PaperStoreReloadsTheForms) {
  FillModel(model_);
  CForm* forms = CForm::GetInstance(static_cast<IDeviceModelMgr*>(&model_));
  ASSERT_NE(forms, nullptr);
  AddSpoolerForm();
  EXPECT_FALSE(Known(forms));  // read before the form came
  CDevCaps_Handler handler(&model_, false, printer_, true);
  const WORD bins[] = {kDcBins};
  handler.Invalidate(bins, 1, 1, false);
  EXPECT_FALSE(Known(forms));  // bins leave the forms alone
  const WORD papers[] = {kDcPapers};
  handler.Invalidate(papers, 1, 1, false);
  EXPECT_TRUE(Known(forms));
}

TEST_F(FormsReloadTest, NotBeforeWindows61) {
  plat::SystemProfile profile;
  profile.os_major = 6;
  profile.os_minor = 0;
  plat::SetSystemProfile(profile);
  FillModel(model_);
  CForm* forms = CForm::GetInstance(static_cast<IDeviceModelMgr*>(&model_));
  ASSERT_NE(forms, nullptr);
  AddSpoolerForm();
  CDevCaps_Handler handler(&model_, false, printer_, true);
  const WORD papers[] = {kDcPapers};
  handler.Invalidate(papers, 1, 1, false);
  EXPECT_TRUE(HasMachine(u"DC_PAPERS_LONGTIME", u"Result"));
  EXPECT_FALSE(Known(forms));
}

}  // namespace
}  // namespace Qvpf::test
