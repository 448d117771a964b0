/*
 * Runs the whole configuration sequence against a scripted device: load the library, open the
 * device, send attributes, select it, read its values and store the results in the printer
 * settings. The mode decides which attributes are sent, whether the device's address is read and
 * what gets stored. Tests check three places: the return code and address handed back, the
 * settings and write log in model_, and the calls and attributes recorded by plat::devconfig. The
 * settings last for a whole test, so a later run sees what an earlier one stored. Runs that fail
 * after opening must still close the device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_config_fixture.h"
#include "platform/devconfig.h"
#include "platform/user.h"
#include "ddm/app_settings_services.h"
#include "ui/devcaps/device_config.h"
#include "ui/devcaps/device_config_services.h"

namespace Qvpf::test {
namespace {

using plat::devconfig::Scenario;

// Each Run uses a new control, so a second run in the same test can differ from the first only
// through the settings, the scenario and the library path already held.
class Runs : public AdcFixture {
 protected:
  int Run(WORD mode, std::string& address) {
    CADCInfomationControl control(nullptr, &data_);
    return control.Run(mode, address);
  }
  // Compares whole recorded lines, so the text must match the log format exactly, arguments
  // included.
  bool Called(const std::string& line) const {
    const auto& calls = plat::devconfig::Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
};

TEST_F(Runs, ModeTwoWithResultEightKeepsTheAddress) {
  Scenario s = Device();
  s.select = 8;
  plat::devconfig::SetScenario(s);
  std::string address = "caller";
  // The 8 from the selection becomes the result of the run. The caller's address is left alone,
  // whereas a run that returns 0 replaces it, if need be with an empty one.
  EXPECT_EQ(Run(2, address), 8);
  EXPECT_EQ(address, "caller");
  EXPECT_FALSE(model_.Wrote("NetworkAddress"));
  EXPECT_EQ(plat::devconfig::OpenDevices(), 0);
  // The attributes of mode 2, and what the selection was given.
  const auto& attributes = plat::devconfig::Attributes();
  EXPECT_EQ(attributes.at("_QVZADC_Mode"), "2");
  EXPECT_EQ(attributes.at("_QVZADC_LangId"), "1041");
  EXPECT_EQ(attributes.at("_QVZADC_EWSTryAddress"), "192.0.2.10");
  EXPECT_EQ(attributes.at("_QVZADC_CommunityName"), "public");
  EXPECT_EQ(attributes.count("_QVZADC_RetrTimeout"), 0u);
  // The port name is "IP_" followed by the address that was also sent as the address to try.
  EXPECT_EQ(plat::devconfig::LastSelection().port, "IP_192.0.2.10");
  EXPECT_EQ(plat::devconfig::LastSelection().driver, "QV Adc Driver");
  EXPECT_EQ(plat::devconfig::LastSelection().sys_object_id, "1.3.6.1.4.1.99");
  EXPECT_EQ(plat::devconfig::LastSelection().resource_module, "adcres.dll");
}

TEST_F(Runs, ModeTwoGivesTheDevicesAddressOnlyWhenItIsOne) {
  const struct {
    const char* device;
    const char* address;
  } cases[] = {{"192.0.2.77", "192.0.2.77"},
               {"fe80::1", "fe80::1"},
               {"printer.example", "printer.example"},
               {"a/b", ""},
               {"host;rm -rf", ""},
               {"999.1.1.1", ""},
               {"-bad.example", ""}};
  for (const auto& c : cases) {
    plat::devconfig::SetScenario(Device(c.device));
    std::string address = "caller";
    EXPECT_EQ(Run(2, address), 0) << c.device;
    EXPECT_EQ(address, c.address) << c.device;
  }
  // A final dot is allowed, as in a fully qualified name. The 254 characters below exceed the DNS
  // limits of 63 for a label and 253 for a name.
  EXPECT_TRUE(IsDeviceAddressText("printer.example."));
  EXPECT_FALSE(IsDeviceAddressText(std::string(254, 'a')));
}

TEST_F(Runs, ModeThreeFromAPageAppliesWithoutTheAddress) {
  List({"HardDisk"});
  Scenario s = Device();
  s.booleans[{"HardDisk", 0}] = {0, true};
  plat::devconfig::SetScenario(s);
  std::string address;
  EXPECT_EQ(Run(3, address), 0);
  EXPECT_EQ(model_.Option("HardDisk"), "True");
  EXPECT_FALSE(model_.Wrote("NetworkAddress"));
  for (const char* flag : kCapsChangedSettings) EXPECT_FALSE(model_.Wrote(flag)) << flag;
  // Mode 3 does not just drop the address, it never asks the device for it. It does send the retry
  // attributes, one of which the mode 2 test shows to be absent there.
  EXPECT_FALSE(Called("GetValueString(_QVZADC_NetworkAddress,0)"));
  EXPECT_EQ(plat::devconfig::Attributes().at("_QVZADC_RetrTimeout"), "1");
  EXPECT_EQ(plat::devconfig::Attributes().at("_QVZADC_RetrRetries"), "0");
  EXPECT_EQ(data_.final_searches_, 0);  // no constraint pass outside mode 1
}

TEST_F(Runs, ModeOneStoresADifferentCommunityOnly) {
  data_.solutions_ = {{"Duplex", "On"}};
  plat::devconfig::SetScenario(Device("192.0.2.5", "private"));
  std::string address;
  EXPECT_EQ(Run(1, address), 0);
  EXPECT_EQ(address, "192.0.2.5");
  EXPECT_EQ(model_.Option("CommunityName"), "private");
  EXPECT_EQ(model_.Option("NetworkAddress"), "192.0.2.5");
  EXPECT_EQ(model_.Option("Duplex"), "On");  // the final solutions
  // Clearing the log leaves the settings in place, so the stored community is already "private"
  // and the second run has nothing different to write.
  model_.writes_.clear();
  EXPECT_EQ(Run(1, address), 0);
  EXPECT_FALSE(model_.Wrote("CommunityName"));
}

TEST_F(Runs, RunForAddressPutsTheCommunityBack) {
  plat::devconfig::SetScenario(Device("192.0.2.99", "device"));
  CADCInfomationControl control(nullptr, &data_);
  EXPECT_EQ(control.RunForAddress("192.0.2.50", "given"), 0);
  EXPECT_EQ(plat::devconfig::Attributes().at("_QVZADC_CommunityName"), "given");
  EXPECT_EQ(plat::devconfig::Attributes().at("_QVZADC_EWSTryAddress"), "192.0.2.50");
  EXPECT_EQ(model_.Option("NetworkAddress"), "192.0.2.99");
  EXPECT_EQ(model_.Option("CommunityName"), "public");
  for (const char* flag : kCapsChangedSettings) EXPECT_EQ(model_.Option(flag), "On") << flag;

  Scenario refused = Device();
  // The open fails after the community was replaced, so this checks that it is put back on the
  // failing path as well. The address from the successful run above stays.
  refused.open = false;
  plat::devconfig::SetScenario(refused);
  EXPECT_EQ(control.RunForAddress("192.0.2.51", "other"), 1);
  EXPECT_EQ(model_.Option("NetworkAddress"), "192.0.2.99");
  EXPECT_EQ(model_.Option("CommunityName"), "public");
}

TEST_F(Runs, WriteResultsByOutcome) {
  model_.Set("pfsst_FeatureSet", "QV");
  // The rows separate two outcomes that are easy to mix up: a selection result of 8 keeps the
  // state "On" but still counts as "Not configured" and raises no change flags, while a refused
  // open also turns the state "Off".
  const struct {
    bool open;
    int select;
    const char* state;
    const char* text;
    bool flags;
  } cases[] = {{true, 0, "On", "Configured", true},
               {true, 8, "On", "Not configured", false},
               {false, 0, "Off", "Not configured", false}};
  for (const auto& c : cases) {
    model_.writes_.clear();
    // The rows share one model, so the flags are put back to "Off"; otherwise those raised by the
    // first row would show up in the later ones.
    for (const char* flag : kCapsChangedSettings) model_.Set(flag, "Off");
    Scenario s = Device();
    s.open = c.open;
    s.select = c.select;
    plat::devconfig::SetScenario(s);
    CADCInfomationControl control(nullptr, &data_);
    std::string address;
    const int result = control.WriteResults(address);
    EXPECT_EQ(model_.Option("GetTrayInfomation"), c.state) << result;
    EXPECT_EQ(model_.Option("ADCResult"), c.text) << result;
    for (const char* flag : kCapsChangedSettings) EXPECT_EQ(model_.Option(flag), c.flags ? "On" : "Off") << flag;
  }
  // A run that cannot even start empties the address in mode 1.
  EXPECT_EQ(model_.Option("NetworkAddress"), "");
}

TEST_F(Runs, ALockedOptionStopsTheRun) {
  List({"HardDisk", "DuplexOption"});
  // The lock conflicts because the description fixes the option at "False" while the device
  // reports true. The user gets one message box and the run returns 1. The address book size was
  // stored before that point; the options and tray settings come after it and are not written, not
  // even for the unlocked DuplexOption.
  model_.SetFeatureAttr("HardDisk", "*CustomizeFlag:", {"NotChange"});
  model_.SetFeatureAttr("HardDisk", "DefaultOption", {"False"});
  Scenario s = Device();
  s.booleans[{"HardDisk", 0}] = {0, true};
  s.booleans[{"DuplexModule", 0}] = {0, true};
  s.integers[{"AddressDataMaxVolume", 0}] = {0, 250};
  s.trays = {{2100, 2970, "plain", "white", 0}};
  plat::devconfig::SetScenario(s);
  // Message boxes are collected in a shared list, so it is emptied to make the count of one
  // meaningful.
  plat::ClearMessageBoxes();
  std::string address;
  EXPECT_EQ(Run(1, address), 1);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Locked");
  EXPECT_EQ(model_.Option("PhonebookAddressMax"), "250");
  EXPECT_FALSE(model_.Wrote("HardDisk"));
  EXPECT_FALSE(model_.Wrote("DuplexOption"));
  EXPECT_FALSE(model_.Wrote("PaperSize_Tray1"));
  EXPECT_EQ(plat::devconfig::OpenDevices(), 0);

  // Locked to the device's own option: no conflict.
  model_.SetFeatureAttr("HardDisk", "DefaultOption", {"True"});
  EXPECT_EQ(Run(1, address), 0);
  EXPECT_EQ(model_.Option("DuplexOption"), "True");
}

TEST_F(Runs, NumbersThatDoNotFitAreLeftOut) {
  Scenario s = Device();
  s.integers[{"AddressDataMaxVolume", 0}] = {0, 10000};
  // The two diffusion numbers are out of range on opposite sides and end differently: -1 is stored
  // as "0", while 100 is not stored at all.
  s.integers[{"DiffusionValueOfInitialLightK", 0}] = {0, -1};
  s.integers[{"DiffusionValueOfInitialDarkM", 0}] = {0, 100};
  plat::devconfig::SetScenario(s);
  std::string address;
  EXPECT_EQ(Run(3, address), 0);
  EXPECT_FALSE(model_.Wrote("PhonebookAddressMax"));
  EXPECT_EQ(model_.Option("Config_DiffusionValue_BlackLow"), "0");
  EXPECT_FALSE(model_.Wrote("Config_DiffusionValue_MagentaHigh"));
}

TEST_F(Runs, LibraryPathsOutsideTheDriverFolderAreRefused) {
  // The names cover an absolute path, one from the root of the drive, one that climbs at once, one
  // that goes down one folder and up two, and an empty name. Each must fail before any device call
  // is made.
  for (const char* name : {"C:\\x\\qvzadc.dll", "\\qvzadc.dll", "..\\qvzadc.dll", "sub\\..\\..\\qvzadc.dll", ""}) {
    model_.globals_["*DriverADCDLL:"] = name;
    plat::devconfig::SetScenario(Device());
    std::string address;
    EXPECT_EQ(Run(3, address), 1) << name;
    EXPECT_TRUE(plat::devconfig::Calls().empty()) << name;
  }
  model_.globals_["*DriverADCDLL:"] = std::string(300, 'n') + ".dll";
  std::string address;
  EXPECT_EQ(Run(3, address), 1);
}

TEST_F(Runs, ASecondLibraryFolderFails) {
  plat::devconfig::SetScenario(Device());
  std::string address;
  EXPECT_EQ(Run(3, address), 0);
  // The first run fixed the library path. Another folder is neither loaded nor ignored in favour
  // of the old one: the run fails with 1.
  model_.globals_["*DriverADCDLL:"] = "other\\qvzadc.dll";
  EXPECT_EQ(Run(3, address), 1);
}

TEST_F(Runs, RefusedAttributesCloseTheDevice) {
  Scenario s = Device();
  // The library's code 5 is returned as it is. The device is already open by then, so it has to be
  // closed, and the selection must not be reached.
  s.attribute_codes["_QVZADC_Mode"] = 5;
  plat::devconfig::SetScenario(s);
  std::string address;
  EXPECT_EQ(Run(3, address), 5);
  EXPECT_EQ(plat::devconfig::OpenDevices(), 0);
  EXPECT_FALSE(Called("SelectDevice(IP_192.0.2.10,QV Adc Driver,1.3.6.1.4.1.99)"));
  // An address that fills its field is taken within it.
  s = Device(std::string(256, 'a'));
  plat::devconfig::SetScenario(s);
  address = "x";
  EXPECT_EQ(Run(2, address), 0);
  EXPECT_EQ(address, "");  // 256 characters are no host name
}

TEST_F(Runs, WithoutTheStringLibraryNothingIsAsked) {
  data_.has_library_ = false;
  plat::devconfig::SetScenario(Device());
  std::string address = "kept";
  EXPECT_EQ(Run(2, address), 1);
  // A run that stops this early leaves the address alone, unlike a mode 2 run that reads an
  // unusable one and empties it.
  EXPECT_EQ(address, "kept");
  EXPECT_TRUE(plat::devconfig::Calls().empty());
}

TEST_F(Runs, TheSettingsEscapeReachesTheConfiguration) {
  // Installed when the capability answers are linked in; again, no change.
  InstallDeviceConfigServices();
  plat::devconfig::SetScenario(Device("192.0.2.99"));
  CAppDeviceConfig escape(0, &data_);
  EXPECT_EQ(escape.RunForAddress("192.0.2.50", "given"), 0);
  // As with calling the control directly, the stored address is the one the device reported, not
  // the one passed in.
  EXPECT_EQ(model_.Option("NetworkAddress"), "192.0.2.99");
  EXPECT_EQ(plat::devconfig::Attributes().at("_QVZADC_CommunityName"), "given");
  std::unique_ptr<CAppFontTable> table = CreateAppFontTable(&data_, printer_);
  ASSERT_NE(table, nullptr);
  table->SetTable({{u"Arial", u"Nothing"}});
  std::map<std::u16string, std::u16string> read;
  EXPECT_TRUE(table->ReadTable(read));
  EXPECT_EQ(read.size(), 1u);
}

}  // namespace
}  // namespace Qvpf::test
