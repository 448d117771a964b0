// The debug log's dump of the private devmode (DumpPrivateDevmodeOf in
// common/debug_log.h) over a device model, over the device-model manager, and
// over a section of a DEVMODE read by a temporary plug-in device model.
#pragma once

#include <ostream>

#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CDeviceModel;
class IDeviceModelMgr;

void DumpPrivateDevmode(std::ostream& log, CDeviceModel& model);
void DumpPrivateDevmode(std::ostream& log, IDeviceModelMgr& manager);

// The section `section` of `devmode` (whose dmSize + dmDriverExtra bytes the
// caller vouches for) through a plug-in device model over the description
// and the printer.  The section is read only when it lies inside the DEVMODE
// with its header and its whole size and carries the signature; a section
// outside the DEVMODE is read only within `own_size` bytes (the plug-in's own
// buffer; 0: not at all).  Otherwise one line says why nothing is dumped: "lpOEMDevmode =
// NULL" without a section, "lpOEMDevmode is not valid" for one that fails the
// checks, "No device description" without a description.
void DumpPrivateDevmode(std::ostream& log, CDeviceDescription_PlugIn* description, HANDLE printer,
                        const DEVMODEW* devmode, BYTE* section, DWORD own_size);

}  // namespace Qvpf
