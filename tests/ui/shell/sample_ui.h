// The sample printer as the user-interface plug-in binds it: its description,
// a device-model manager over the Unidrv core stand-in, the layout,
// constraint and resource handlers and a data manager over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/layout_handler.h"
#include "platform/printcore.h"
#include "settings/data_mgr.h"
#include "support/forms_printer_util.h"

namespace qvtest {

class SampleUi {
 public:
  SampleUi() {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    printer = InstallSamplePrinter();
    description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
    EXPECT_NE(description, nullptr);
    std::string error;
    uni = plat::CreateUniCoreHelper(SampleWindowsFile("qvsample_unidrv.json"), &error);
    EXPECT_NE(uni, nullptr) << error;
    manager.SetPrinterHandle(printer);
    manager.SetUniCoreHelper(uni);
    manager.SetDescription(description);
    EXPECT_EQ(manager.Initialize(true), S_OK);
    layout.Initialize(description, &manager);
    constraints = Qvpf::CCstHandler::Create(description, &manager);
    std::u16string folder;
    description->GetSourceFolder(folder);
    resources = std::make_unique<Qvpf::CResourceHandler>(folder);
    data.SetDeviceModelMgr(&manager);
    data.SetLayoutHandler(&layout);
    data.SetConstraintHandler(constraints.get());
    data.SetResourceHandler(resources.get());
    manager.LoadSettings(printer, Qvpf::SettingsKind::DeviceProperties, false, false);
  }
  ~SampleUi() {
    constraints.reset();
    if (uni) uni->Release();
    if (printer) ClosePrinter(printer);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
  SampleUi(const SampleUi&) = delete;
  SampleUi& operator=(const SampleUi&) = delete;

  std::string Option(const std::string& feature) {
    std::string option;
    return data.GetCurrentOption(feature, option) == S_OK ? option : "<unreadable>";
  }

  HANDLE printer = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  IPrintCoreHelperUni* uni = nullptr;
  Qvpf::CDeviceModelMgr manager;
  Qvpf::CLayoutHandler layout;
  std::unique_ptr<Qvpf::CCstHandler> constraints;
  std::unique_ptr<Qvpf::CResourceHandler> resources;
  Qvpf::CDataMgr data;
};

}  // namespace qvtest
