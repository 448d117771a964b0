// The sample driver of samples/qv-sample for the benchmarks that run on the
// sample printer: installed in the spooler stand-in on a drive folder of the
// benchmark's own, its printer opened and a device-model manager set up over
// its description and Unidrv core.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "tests/support/sample_driver.h"

namespace qvbench {

struct SamplePrinterModel {
  HANDLE printer = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  IPrintCoreHelperUni* core = nullptr;
};

// Installs the sample printer under the temporary folder's `drive` and
// initialises `manager` over it; throws when a step fails.
inline SamplePrinterModel SetUpSamplePrinter(const std::string& drive, Qvpf::CDeviceModelMgr& manager) {
  plat::SetDriveRoot((std::filesystem::temp_directory_path() / drive).string());
  SamplePrinterModel model;
  if (!qvtest::InstallSampleDriver(qvtest::SampleDriverFiles(), u"IP_192.0.2.10") ||
      !OpenPrinterW(const_cast<LPWSTR>(qvtest::kSamplePrinterName), &model.printer, nullptr)) {
    throw std::runtime_error("the sample printer does not install");
  }
  model.description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(model.printer);
  std::u16string folder;
  model.description->GetSourceFolder(folder);
  std::string error;
  model.core = plat::CreateUniCoreHelper(folder + u"qvsample_unidrv.json", &error);
  if (model.core) manager.SetUniCoreHelper(model.core);
  manager.SetDescription(model.description);
  manager.SetPrinterHandle(model.printer);
  if (FAILED(manager.Initialize(true))) throw std::runtime_error("the manager does not initialise");
  return model;
}

}  // namespace qvbench
