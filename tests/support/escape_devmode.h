// A whole DEVMODE of an installed printer as the Unidrv core would hand it
// over: the core's DEVMODE (public fields and its block, which records the
// section's offset in the driver-extra area at byte 8), then the default
// private section that the devmode handler builds from the description.
// Empty when the section cannot be built.
#pragma once

#include <cstring>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "platform/printcore.h"
#include "settings/devmode_handler.h"

namespace qvtest {

// The core's DEVMODE with the section behind it; the core records the
// section's offset at `offset_at` bytes into its driver-extra part.
inline std::vector<BYTE> BuildWholeDevmodeOf(HANDLE printer, IUnknown* core, Qvpf::CDeviceModelMgr& manager,
                                             std::size_t offset_at) {
  if (manager.Initialize(true) != S_OK) return {};
  std::vector<BYTE> devmode = plat::CoreHelperControlOf(core)->MakeDevmode(0);
  Qvpf::CDevmodeHandler handler(printer, Qvpf::kDevmodeHandlerSideOther);
  const DWORD section_size = handler.GetPrivateDevmodeSize();
  std::vector<BYTE> section(section_size, 0);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(devmode.data());
  param.pOEMDMOut = section.data();
  param.cbBufSize = section_size;
  if (section_size == 0 || handler.BuildDefaultPrivateDevmode(&param, &manager) != S_OK) return {};
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const WORD offset = dm->dmDriverExtra;
  dm->dmDriverExtra = static_cast<WORD>(dm->dmDriverExtra + section_size);
  std::memcpy(devmode.data() + dm->dmSize + offset_at, &offset, 2);
  devmode.insert(devmode.end(), section.begin(), section.end());
  return devmode;
}

inline std::vector<BYTE> BuildWholeDevmode(HANDLE printer, IPrintCoreHelperUni* core,
                                           Qvpf::CDeviceDescription_PlugIn* description) {
  Qvpf::CDeviceModelMgr manager;
  manager.SetPrinterHandle(printer);
  manager.SetDescription(description);
  manager.SetUniCoreHelper(core);
  return BuildWholeDevmodeOf(printer, static_cast<IUnknown*>(static_cast<IPrintCoreHelper*>(core)), manager, 8);
}

// The same under the PostScript core (the offset 114 bytes in).
inline std::vector<BYTE> BuildWholePsDevmode(HANDLE printer, IPrintCoreHelperPS* core,
                                             Qvpf::CDeviceDescription_PlugIn* description) {
  Qvpf::CDeviceModelMgr manager;
  manager.SetPrinterHandle(printer);
  manager.SetDescription(description);
  manager.SetPsCoreHelper(core);
  return BuildWholeDevmodeOf(printer, static_cast<IUnknown*>(static_cast<IPrintCoreHelper*>(core)), manager, 114);
}

}  // namespace qvtest
