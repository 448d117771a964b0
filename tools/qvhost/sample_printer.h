// The host's printer: the sample driver installed in the spooler stand-in and
// one printer of it, as an administrator would set them up.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/layout_handler.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"
#include "settings/data_mgr.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvhost {

struct SamplePrinter {
  std::u16string printer_name;
  std::u16string driver_name;
};

// Points the drive root at the host's own folder ($QV_DRIVE_ROOT, else
// ~/.cache/qvhost/drive, kept between runs so that caches survive), installs
// every file of the sample driver folder (but README.md and PostScript
// descriptions) as a dependent file of the driver and adds the printer.  The
// spooler stand-in lives in memory: every run sets the printer up anew and
// brings back the state the runs before it stored (printer_state.h).
bool SetUpSamplePrinter(SamplePrinter* printer, std::string* error);
// The drive root alone, as SetUpSamplePrinter points it.
void PointDriveRoot();

// SetUpSamplePrinter, then the printer opened (null with a message on
// stderr when either fails).
HANDLE OpenSamplePrinter(SamplePrinter* printer);

std::string Narrow(const std::u16string& text);

// The sample printer's description bound to `manager` (description, printer
// and the Unidrv core of the sample's core table, when that loads; the
// manager is not initialised).  The caller releases `core` after the
// manager is gone.  Throws std::invalid_argument when the description does
// not load.
struct SampleModel {
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  IPrintCoreHelperUni* core = nullptr;
  std::u16string folder;
};
SampleModel BindSampleModel(HANDLE printer, Qvpf::CDeviceModelMgr& manager);

// The sample printer's device model (initialised), layout, constraints and
// string library behind one data manager, as the plug-in wires them.
// Throws std::invalid_argument when the description does not load; Ready()
// is false when the manager does not initialise.
class SampleDataMgr {
 public:
  explicit SampleDataMgr(HANDLE printer);
  ~SampleDataMgr();
  SampleDataMgr(const SampleDataMgr&) = delete;
  SampleDataMgr& operator=(const SampleDataMgr&) = delete;

  bool Ready() const { return ready_; }
  Qvpf::CDataMgr& Data() { return *data_; }

 private:
  IPrintCoreHelperUni* core_ = nullptr;
  bool ready_ = false;
  std::unique_ptr<Qvpf::CDeviceModelMgr> manager_;
  std::unique_ptr<Qvpf::CLayoutHandler> layout_;
  std::unique_ptr<Qvpf::CCstHandler> constraints_;
  std::unique_ptr<Qvpf::CResourceHandler> resources_;
  std::unique_ptr<Qvpf::CDataMgr> data_;
};

// Opens the sample printer and runs `body` with a SampleDataMgr's data
// manager; the body's result, or 1 with a message on stderr when the printer
// or its model does not come up.
int RunOnSampleData(const std::function<int(Qvpf::CDataMgr& data)>& body);

// The document sheet the host's controls belong to, with the permission to
// change settings.
class HostSheet : public Qvpf::CSystemUIInfo {
 public:
  HostSheet() : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) { permission_ = true; }
};

}  // namespace qvhost
