/*
 * Brings up the sample printer in stages that build on each other: drive root, driver and printer,
 * kept state, open handle, then the device model with the handlers around it. OpenSamplePrinter
 * covers the stages up to the handle, and SampleDataMgr wires the model over that handle.
 * RunOnSampleData joins both for a command and closes the printer afterwards. The core helper is
 * counted by hand while the other model parts sit in unique_ptrs, so the order of teardown
 * matters.
 */
#include "tools/qvhost/sample_printer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "devmodel/dxd_loader.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "tests/support/sample_driver.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/printer_state.h"

namespace qvhost {

std::string Narrow(const std::u16string& text) { return plat::ToUtf8(text); }

// A variable that is set but empty counts as unset. QV_DRIVE_ROOT is taken as it is, while the
// other choices get "/qvhost/drive" appended: HOME=/home/u alone gives
// /home/u/.cache/qvhost/drive. Without HOME the base is /tmp/.cache.
void PointDriveRoot() {
  if (const char* root = std::getenv("QV_DRIVE_ROOT"); root && *root) {
    plat::SetDriveRoot(root);
  } else {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base = cache && *cache ? cache : std::string(home && *home ? home : "/tmp") + "/.cache";
    plat::SetDriveRoot(base + "/qvhost/drive");
  }
}

bool SetUpSamplePrinter(SamplePrinter* printer, std::string* error) {
  PointDriveRoot();

  const std::string folder = SampleDriverFolder();
  const std::vector<std::string> files = qvtest::SampleDriverFiles(folder);
  if (files.empty()) {
    *error = "no driver files in " + folder;
    return false;
  }
  printer->driver_name = qvtest::kSampleDriverName;
  printer->printer_name = qvtest::kSamplePrinterName;
  if (!qvtest::InstallSampleDriver(files, u"IP_192.0.2.10")) {
    *error = "cannot install the driver files of " + folder + " or add its printer";
    return false;
  }
  // Comes last because the state is laid onto the printer that the install has just added, and is
  // read from the drive root set at the top.
  return RestorePrinterState(printer->printer_name, error);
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
  // The file name is appended without a separator, so the folder has to end in one. A core that
  // does not load is no failure here: `core` stays null and the manager goes without it.
  model.core = plat::CreateUniCoreHelper(model.folder + u"qvsample_unidrv.json", &core_error);
  if (model.core) manager.SetUniCoreHelper(model.core);
  manager.SetDescription(model.description);
  manager.SetPrinterHandle(printer);
  return model;
}

SampleDataMgr::SampleDataMgr(HANDLE printer) : manager_(std::make_unique<Qvpf::CDeviceModelMgr>()) {
  const SampleModel model = BindSampleModel(printer, *manager_);
  // Stored before Initialize can fail, so that the destructor releases the core of an object that
  // is not ready as well.
  core_ = model.core;
  // Leaves `data_` null, so Data() may be called only once Ready() has returned true.
  if (FAILED(manager_->Initialize(true))) return;
  layout_ = std::make_unique<Qvpf::CLayoutHandler>();
  layout_->Initialize(model.description, manager_.get());
  constraints_ = Qvpf::CCstHandler::Create(model.description, manager_.get());
  resources_ = std::make_unique<Qvpf::CResourceHandler>(model.folder);
  data_ = std::make_unique<Qvpf::CDataMgr>();
  data_->SetDeviceModelMgr(manager_.get());
  data_->SetLayoutHandler(layout_.get());
  data_->SetConstraintHandler(constraints_.get());
  data_->SetResourceHandler(resources_.get());
  // Run after the four setters, when the data manager has all its parts.
  data_->RefreshFeaturesInfo();
  ready_ = true;
}

SampleDataMgr::~SampleDataMgr() {
  // The users of the manager go first, the core after it.
  data_.reset();
  resources_.reset();
  constraints_.reset();
  layout_.reset();
  manager_.reset();
  // The unique_ptrs would free themselves only after this body, thus after the release; hence the
  // explicit resets above.
  if (core_) core_->Release();
}

int RunOnSampleData(const std::function<int(Qvpf::CDataMgr& data)>& body) {
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  int result = 1;
  try {
    SampleDataMgr sample_data(printer);
    if (!sample_data.Ready()) {
      std::fprintf(stderr, "qvhost: the device-model manager does not initialise\n");
    } else {
      result = body(sample_data.Data());
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
  }
  // The SampleDataMgr ended with the try block, so its manager is gone before the handle it was
  // given is closed.
  ClosePrinter(printer);
  return result;
}

}  // namespace qvhost
