/*
 * Writes the private devmode to the debug log, from a live model or manager directly, or from a
 * raw section through a temporary model. For a raw section the size and signature checks come
 * first, then the description, and the model is built only when all of them pass.
 */
#include "devmodel/private_devmode_dump.h"

#include <optional>
#include <stdexcept>

#include "common/debug_log.h"
#include "devmodel/device_model.h"
#include "devmodel/device_model_plugin.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/devmode_handler.h"
#include "settings/private_devmode.h"

namespace Qvpf {

void DumpPrivateDevmode(std::ostream& log, CDeviceModel& model) { DumpPrivateDevmodeOf(log, model); }
void DumpPrivateDevmode(std::ostream& log, IDeviceModelMgr& manager) { DumpPrivateDevmodeOf(log, manager); }

void DumpPrivateDevmode(std::ostream& log, CDeviceDescription_PlugIn* description, HANDLE printer,
                        const DEVMODEW* devmode, BYTE* section, DWORD own_size) {
  if (!section) {
    log_detail::WriteDumpText(log, "lpOEMDevmode = NULL\n");
    return;
  }
  // A section that came with a document is checked before any model reads
  // it: the model trusts the size in its header.
  DWORD available = SectionBytesWithin(devmode, section);
  if (available == 0) available = own_size;
  const std::optional<PrivateDevmodeHeader> header = ReadPrivateDevmodeHeader(section, available);
  // The claimed size must cover at least the header and at most the bytes available: a header
  // claiming 500 bytes with 400 available is refused.
  if (!header || header->signature != kPrivateDevmodeSignature || header->size < sizeof(PrivateDevmodeHeader) ||
      header->size > available) {
    log_detail::WriteDumpText(log, "lpOEMDevmode is not valid\n");
    return;
  }
  if (!description) {
    log_detail::WriteDumpText(log, "No device description\n");
    return;
  }
  // The model lives only for this dump and works on the caller's section, which must outlast the
  // call.
  CDeviceModel_PlugIn model(description, section, printer);
  DumpPrivateDevmodeOf(log, model);
}

}  // namespace Qvpf
