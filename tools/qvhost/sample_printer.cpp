#include "tools/qvhost/sample_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "constraints/cst_handler.h"
#include "devmodel/dxd_loader.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/command.h"

namespace qvhost {

std::string Narrow(const std::u16string& text) { return plat::ToUtf8(text); }

bool SetUpSamplePrinter(SamplePrinter* printer, std::string* error) {
  namespace fs = std::filesystem;
  if (const char* root = std::getenv("QV_DRIVE_ROOT"); root && *root) {
    plat::SetDriveRoot(root);
  } else {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base = cache && *cache ? cache : std::string(home && *home ? home : "/tmp") + "/.cache";
    plat::SetDriveRoot(base + "/qvhost/drive");
  }

  std::string folder = SampleDriverFolder();
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    if (name == "README.md" || entry.path().extension() == ".ppd") continue;
    files.push_back(entry.path().string());
  }
  if (ec || files.empty()) {
    *error = "no driver files in " + folder;
    return false;
  }
  std::sort(files.begin(), files.end());

  printer->driver_name = u"QV Sample C3050 PCL";
  printer->printer_name = u"QV Sample C3050";
  plat::spooler::DriverSpec driver;
  driver.name = printer->driver_name;
  driver.driver_file = u"qvrender.dll";
  driver.config_file = u"qvui.dll";
  if (!plat::spooler::InstallDriverFiles(driver, files)) {
    *error = "cannot install the driver files of " + folder;
    return false;
  }
  plat::spooler::PrinterSpec spec;
  spec.name = printer->printer_name;
  spec.driver = printer->driver_name;
  spec.port = u"IP_192.0.2.10";
  if (!plat::spooler::AddPrinter(spec)) {
    *error = "cannot add the printer";
    return false;
  }
  return true;
}

HANDLE OpenSamplePrinter(SamplePrinter* printer) {
  std::string error;
  if (!SetUpSamplePrinter(printer, &error)) {
    std::fprintf(stderr, "qvhost: %s\n", error.c_str());
    return nullptr;
  }
  HANDLE handle = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer->printer_name.c_str()), &handle, nullptr)) {
    std::fprintf(stderr, "qvhost: cannot open the printer (error %u)\n", GetLastError());
    return nullptr;
  }
  return handle;
}

SampleModel BindSampleModel(HANDLE printer, Qvpf::CDeviceModelMgr& manager) {
  SampleModel model;
  model.description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  model.description->GetSourceFolder(model.folder);
  std::string core_error;
  model.core = plat::CreateUniCoreHelper(model.folder + u"qvsample_unidrv.json", &core_error);
  if (model.core) manager.SetUniCoreHelper(model.core);
  manager.SetDescription(model.description);
  manager.SetPrinterHandle(printer);
  return model;
}

int RunOnSampleSettings(HANDLE printer, const SampleSettingsRun& run) {
  int status = 1;
  try {
    IPrintCoreHelperUni* core = nullptr;
    {
      Qvpf::CDeviceModelMgr manager;
      const SampleModel model = BindSampleModel(printer, manager);
      core = model.core;
      std::unique_ptr<Qvpf::CCstHandler> handler;
      if (SUCCEEDED(manager.Initialize(true))) handler = Qvpf::CCstHandler::Create(model.description, &manager);
      if (!handler) {
        std::fprintf(stderr, "qvhost: the device-model manager does not initialise\n");
      } else {
        Qvpf::CDataMgr data(&manager, handler.get(), nullptr);
        status = run(manager, data, model);
      }
    }
    if (core) core->Release();
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
    status = 1;
  }
  return status;
}

}  // namespace qvhost
