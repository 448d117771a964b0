// The host's printer: the sample driver installed in the spooler stand-in and
// one printer of it, as an administrator would set them up.
#pragma once

#include <functional>
#include <string>

#include "devmodel/device_model_mgr.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace Qvpf {
class CDataMgr;
}  // namespace Qvpf

namespace qvhost {

struct SamplePrinter {
  std::u16string printer_name;
  std::u16string driver_name;
};

// Points the drive root at the host's own folder ($QV_DRIVE_ROOT, else
// ~/.cache/qvhost/drive, kept between runs so that caches survive), installs
// every file of the sample driver folder (but README.md and PostScript
// descriptions) as a dependent file of the driver and adds the printer.  The
// spooler stand-in lives in memory: every run sets the printer up anew.
bool SetUpSamplePrinter(SamplePrinter* printer, std::string* error);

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

// The sample printer's settings for a command of the host's own: the model
// bound (BindSampleModel) and initialised, its constraint handler and a data
// manager over both, handed to `run`.  The result is run's, or 1 with a
// message on stderr when the description does not load or the model does not
// initialise.  The printer stays open.
using SampleSettingsRun =
    std::function<int(Qvpf::CDeviceModelMgr& manager, Qvpf::CDataMgr& data, const SampleModel& model)>;
int RunOnSampleSettings(HANDLE printer, const SampleSettingsRun& run);

}  // namespace qvhost
