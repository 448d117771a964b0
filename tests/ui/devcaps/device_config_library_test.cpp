/*
 * Exercises the ZadcLib_ wrappers, which load the device library by path and forward each call to
 * it. A test scripts the device's answers with SetScenario, sets the library path, opens a device
 * and compares what the wrappers return with the script. The path belongs to the wrappers as a
 * whole and not to a device, so it has to be set before the first open. Load counts, open devices
 * and the recorded call list show what reached the library and whether it was released.
 */
#include "ui/devcaps/device_config_library.h"

#include <gtest/gtest.h>

#include <string>

#include "device_config_fixture.h"
#include "platform/devconfig.h"
#include "platform/library.h"

namespace Qvpf::test {
namespace {

using Binding = AdcFixture;

// The stand-in's load count (0 when it is not loaded).
int Loads(const std::string& path) {
  // GetModuleHandleA adds no reference, so asking for the count does not change it.
  HMODULE module = GetModuleHandleA(path.c_str());
  return module ? plat::ModuleReferences(module) : 0;
}

TEST_F(Binding, TheFirstPathWinsAndLongPathsAreRefused) {
  EXPECT_FALSE(ZadcLib_SetLibraryPath(nullptr));
  EXPECT_FALSE(ZadcLib_SetLibraryPath(std::string(300, 'a').c_str()));  // would name another file once cut
  EXPECT_TRUE(ZadcLib_SetLibraryPath(library_path_.c_str()));
  EXPECT_TRUE(ZadcLib_SetLibraryPath(library_path_.c_str()));
  // Once a path is held, a different one gets false, while repeating the held one gets true.
  EXPECT_FALSE(ZadcLib_SetLibraryPath("C:\\Other\\qvzadc.dll"));
  EXPECT_TRUE(ZadcLib_SetLibraryPath(library_path_.c_str()));  // the first one stays
}

TEST_F(Binding, OnlyAnOpenDeviceKeepsTheLibraryLoaded) {
  plat::devconfig::Scenario s = Device();
  // Each pair is the return code followed by the value. "HardDisk" answers code 8 together with a
  // value, to show that the two travel separately.
  s.integers[{"FinisherType", 0}] = {0, 13};
  s.booleans[{"HardDisk", 0}] = {8, true};
  s.trays.push_back({2100, 2970, "plain", "white", 7});
  s.charset = {0, 106};
  plat::devconfig::SetScenario(s);
  ASSERT_TRUE(ZadcLib_SetLibraryPath(library_path_.c_str()));
  EXPECT_EQ(Loads(library_path_), 0);
  ZADCHANDLE device = ZadcLib_OpenDevice("res.dll", "dev.dll");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(Loads(library_path_), 1);

  const WORD mode = 3;
  EXPECT_EQ(ZadcLib_SetAttribute(device, "_QVZADC_Mode", &mode), 0);
  EXPECT_EQ(ZadcLib_SelectDevice(device, nullptr, "IP_1", "drv", "1.3"), 0);
  std::int32_t integer = 0;
  EXPECT_EQ(ZadcLib_GetValueInteger(device, "FinisherType", 0, &integer), 0);
  EXPECT_EQ(integer, 13);
  std::int16_t boolean = 0;
  // The library's code 8 comes back unchanged and the value is still delivered, so a nonzero code
  // does not mean that the output was left alone.
  EXPECT_EQ(ZadcLib_GetValueBoolean(device, "HardDisk", 0, &boolean), 8);
  EXPECT_EQ(boolean, 1);
  char text[kZadcValueTextBytes] = {};
  EXPECT_EQ(ZadcLib_GetValueString(device, "_QVZADC_NetworkAddress", 0, text), 0);
  EXPECT_STREQ(text, "192.0.2.77");
  std::uint32_t count = 0;
  EXPECT_EQ(ZadcLib_GetNumberOfInputTrayInfo(device, &count), 0);
  EXPECT_EQ(ZadcLib_GetNumberOfInputTrayInfoEx(device, &count), 0);
  EXPECT_EQ(count, 1u);
  BYTE record[kZadcTrayRecordSize] = {};
  EXPECT_EQ(ZadcLib_GetInputTrayInfo(device, 0, record), 0);
  EXPECT_EQ(ZadcLib_GetInputTrayInfoEx(device, 0, record), 0);
  EXPECT_EQ(record[kZadcTrayMediaOffset], 7);
  std::int32_t charset = 0;
  EXPECT_EQ(ZadcLib_GetCharSet(device, &charset), 0);
  EXPECT_EQ(charset, 106);
  EXPECT_EQ(Loads(library_path_), 1);  // each wrapper left the count as it was

  EXPECT_EQ(ZadcLib_CloseDevice(device), 0);
  EXPECT_EQ(Loads(library_path_), 0);
  EXPECT_EQ(plat::devconfig::OpenDevices(), 0);
  // The resource module was given to OpenDevice and the port to SelectDevice, so this covers both
  // calls.
  EXPECT_EQ(plat::devconfig::LastSelection().resource_module, "res.dll");
  EXPECT_EQ(plat::devconfig::LastSelection().port, "IP_1");
}

TEST_F(Binding, AMissingEntryFailsOnlyItsWrapper) {
  plat::HideExport(u"qvzadc", "QVZADC_GetCharSet");
  plat::devconfig::Scenario s = Device();
  s.charset = {0, 106};
  plat::devconfig::SetScenario(s);
  ASSERT_TRUE(ZadcLib_SetLibraryPath(library_path_.c_str()));
  ZADCHANDLE device = ZadcLib_OpenDevice("r", "d");
  ASSERT_NE(device, nullptr);
  // -5 is a marker: the wrapper whose entry is missing returns 1 and must leave the caller's
  // variable as it was.
  std::int32_t charset = -5;
  EXPECT_EQ(ZadcLib_GetCharSet(device, &charset), 1);
  EXPECT_EQ(charset, -5);
  char text[kZadcValueTextBytes] = {};
  EXPECT_EQ(ZadcLib_GetValueString(device, "_QVZADC_CommunityName", 0, text), 0);
  EXPECT_STREQ(text, "public");
  EXPECT_EQ(ZadcLib_CloseDevice(device), 0);
}

TEST_F(Binding, ALibraryThatCannotLoadFailsEveryWrapper) {
  plat::HideLibrary(u"qvzadc");
  plat::devconfig::SetScenario(Device());
  // Setting the path succeeds even though the library cannot load, since nothing is loaded until a
  // wrapper needs it.
  ASSERT_TRUE(ZadcLib_SetLibraryPath(library_path_.c_str()));
  EXPECT_EQ(ZadcLib_OpenDevice("r", "d"), nullptr);
  std::int32_t value = 0;
  std::uint32_t count = 0;
  EXPECT_EQ(ZadcLib_GetValueInteger(nullptr, "X", 0, &value), 1);
  EXPECT_EQ(ZadcLib_GetNumberOfInputTrayInfo(nullptr, &count), 1);
  EXPECT_EQ(ZadcLib_CloseDevice(nullptr), 1);
  EXPECT_TRUE(plat::devconfig::Calls().empty());
  EXPECT_EQ(Loads(library_path_), 0);
}

TEST_F(Binding, AnEmptyPathLoadsNothing) {
  // No path is set here, so the test depends on none being held over from an earlier one.
  EXPECT_EQ(ZadcLib_OpenDevice("r", "d"), nullptr);
  EXPECT_TRUE(plat::devconfig::Calls().empty());
}

}  // namespace
}  // namespace Qvpf::test
