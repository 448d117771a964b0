// The system features: Windows generation, processor and core type.
#include "features/feature_system.h"

#include <gtest/gtest.h>

#include "platform/library.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::ManagerSetup;
using qvtest::OptionOf;
using qvtest::OptionsOf;
using Strings = std::vector<std::string>;

// Starts from the current profile, so fields other than these three keep their values. The tests
// call it with a manager already built, which means a feature must look at the profile on every
// read and not remember its first answer.
void SetProfile(DWORD major, DWORD minor, WORD architecture) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.os_major = major;
  profile.os_minor = minor;
  profile.processor_architecture = architecture;
  plat::SetSystemProfile(profile);
}

// Names none of the system features, so their options and answers have to come from the manager
// itself.
const char kDescription[] = "*Feature: Stapling\n{\n  *OEMDataType: OEMDM_MUST\n  *Option: Off\n}\n";

TEST(SystemFeatures, OsTypeByGeneration) {
  auto setup = ManagerSetup::Uni(kDescription);
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  struct Case {
    DWORD major, minor;
    const char* option;  // null: the read fails
  };
  // Under major 5 the minor number picks the name, while 6.0 and 6.2 share WindowsVista. 4.0 lies
  // below the known generations and must fail rather than take the nearest name.
  const Case cases[] = {{5, 0, "Windows2000"},  {5, 1, "WindowsXP"},    {5, 2, "Windows2003"},
                        {6, 0, "WindowsVista"}, {6, 2, "WindowsVista"}, {4, 0, nullptr}};
  for (const Case& c : cases) {
    SetProfile(c.major, c.minor, 9);
    std::string option;
    if (c.option) {
      ASSERT_EQ(manager.GetOptionString("OSType", option), S_OK) << c.major << "." << c.minor;
      EXPECT_EQ(option, c.option);
    } else {
      EXPECT_EQ(manager.GetOptionString("OSType", option), E_FAIL);
    }
  }
  SetProfile(10, 0, 9);
  EXPECT_EQ(OptionOf(manager, "OSType"), "Windows10OrLater");
  // The list is the full set of names, whatever generation the profile currently reports.
  EXPECT_EQ(OptionsOf(manager, "OSType"),
            (Strings{"Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater"}));
}

TEST(SystemFeatures, CpuTypeByArchitecture) {
  auto setup = ManagerSetup::Uni(kDescription);
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  SetProfile(10, 0, 9);
  EXPECT_EQ(OptionOf(manager, "CPUType"), "AMD64");
  SetProfile(10, 0, 0);
  EXPECT_EQ(OptionOf(manager, "CPUType"), "Intelx86");
  // An architecture without a name of its own fails. It is not reported as one of the two known
  // types.
  for (WORD other : {WORD{6}, WORD{12}}) {
    SetProfile(10, 0, other);
    std::string option;
    EXPECT_EQ(manager.GetOptionString("CPUType", option), E_FAIL) << other;
  }
  // Without the native call the plain one answers.
  plat::HideExport(u"kernel32", "GetNativeSystemInfo");
  // The profile again says 9, so the answer must match the one from the native call at the start
  // of the test.
  SetProfile(10, 0, 9);
  EXPECT_EQ(OptionOf(manager, "CPUType"), "AMD64");
  EXPECT_EQ(OptionsOf(manager, "CPUType"), (Strings{"Intelx86", "AMD64"}));
}

// Both managers use the same description and differ in being built through Ppd or Uni, so the core
// alone decides the answer.
TEST(SystemFeatures, PluginTypeByCore) {
  auto ps = ManagerSetup::Ppd(kDescription);
  EXPECT_EQ(OptionOf(*ps->manager, "PluginType"), "PScript");
  EXPECT_EQ(OptionsOf(*ps->manager, "PluginType"), (Strings{"PScript", "UniDrv"}));
  auto uni = ManagerSetup::Uni(kDescription);
  EXPECT_EQ(OptionOf(*uni->manager, "PluginType"), "UniDrv");
}

TEST(SystemFeatures, CannotBeSetAndHaveNoAttributes) {
  auto setup = ManagerSetup::Uni(kDescription);
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  DWORD result = 0;
  for (const char* feature : {"OSType", "CPUType", "PluginType"}) {
    // Read before the refused calls and compared after them, to show that a failed set leaves the
    // answer as it was.
    const std::string before = OptionOf(manager, feature);
    // WindowsXP is a listed option of OSType and AMD64 one of CPUType, so the refusal there is not
    // caused by an unknown option name.
    EXPECT_EQ(manager.SetOption(feature, "WindowsXP", &result), E_FAIL) << feature;
    EXPECT_EQ(manager.SetOptionInDevmode(nullptr, 0, feature, "AMD64"), E_FAIL) << feature;
    EXPECT_EQ(OptionOf(manager, feature), before);
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(manager.GetFeatureAttribute(feature, "DisplayName", &type, &data, &size), E_FAIL) << feature;
    EXPECT_EQ(manager.GetOptionAttribute(feature, "AMD64", "DisplayName", &type, &data, &size, 0), E_FAIL);
  }
}

TEST(SystemFeatures, OptionListsAreFilteredByTheirMacro) {
  auto setup = ManagerSetup::Uni(std::string(kDescription) +
                                 "*ConstraintMacro: CM_OSType\n{\n  *Return: LIST(WindowsVista, Windows10OrLater)\n}\n"
                                 "*ConstraintMacro: CM_PluginType\n{\n  *Return: UniDrv\n}\n");
  // Of the five generations the two in the macro's LIST remain, in the order of the full list.
  EXPECT_EQ(OptionsOf(*setup->manager, "OSType"), (Strings{"WindowsVista", "Windows10OrLater"}));
  // The core type lists both cores whatever the macros say.
  EXPECT_EQ(OptionsOf(*setup->manager, "PluginType"), (Strings{"PScript", "UniDrv"}));
}

}  // namespace
