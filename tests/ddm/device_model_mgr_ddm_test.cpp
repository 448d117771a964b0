// The function-ID manager and the hidden-watermark holder as the plain
// manager builds on them.
#include "ddm/device_model_mgr_ddm.h"

#include <gtest/gtest.h>

#include "devmodel/hvb_info.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::SettingsKind;

// Has no "*DdmMap:" line, so no ID can come from the description, and no "*DefaultOption:", so
// "Off" is simply the only option there is.
const char kDescription[] =
    "*Feature: Stapling\n{\n  *OEMDataType: OEMDM_MUST\n  *InputType: PickOne\n  *Option: Off\n}\n";

// The inner block ends the manager's life before the core is released and before the description
// goes out of scope, as it holds pointers to both.
TEST(DeviceModelMgrDdm, InitializesAsThePlainManager) {
  auto description = qvtest::MakeDescription(kDescription);
  IPrintCoreHelperUni* uni = qvtest::MakeUniCore();
  {
    Qvpf::CDeviceModelMgrDdm manager;
    manager.SetDescription(description.get());
    manager.SetUniCoreHelper(uni);
    ASSERT_EQ(manager.Initialize(true), S_OK);
    EXPECT_EQ(qvtest::OptionOf(manager, "Stapling"), "Off");
    ASSERT_NE(manager.GetHvbInfo(), nullptr);
    EXPECT_EQ(manager.GetHvbInfo()->GetDeviceModel(), &manager);
    EXPECT_TRUE(manager.GetHvbInfo()->GetInfo().empty());

    // Loading settings builds the ID maps once.
    EXPECT_FALSE(manager.IsDdmBuilt());
    manager.LoadSettings(nullptr, SettingsKind::DeviceProperties, true, true);
    EXPECT_TRUE(manager.IsDdmBuilt());
    EXPECT_TRUE(manager.IsSettingsLoaded());
    EXPECT_EQ(manager.GetCurrentStore(), SettingsKind::DeviceProperties);

    // The description maps no ID: only the fixed adapters serve.
    int value = 0;
    EXPECT_EQ(manager.GetIntegerByID(nullptr, 0, 1855, &value), E_FAIL);
    EXPECT_EQ(manager.SetStringByID(nullptr, 0, 1855, "x", 1), E_FAIL);
    LOGFONTW font{};
    EXPECT_EQ(manager.GetLogFontWByID(301, &font), E_FAIL);
    // The 7 shows whether the call writes: an unknown ID returns 0 and leaves it alone, while 301
    // returns 4 and sets it to 0. So 301 has a data type although reading its font failed just
    // above.
    value = 7;
    EXPECT_EQ(manager.GetDataTypeByID(9999, &value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(manager.GetDataTypeByID(301, &value), 4);
    EXPECT_EQ(value, 0);
  }
  uni->Release();
}

}  // namespace
