// Devmodes as a core driver hands them to the user-interface plug-in: the
// core's public fields and block with room for the plug-in's section, the
// plug-in's DevMode requests over them, and the features a section holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/oemui.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace qvhost {

// A devmode of the core with room for the plug-in's section; the section is
// at dmSize + the core's block.
struct HostDevmode {
  std::vector<BYTE> bytes;
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  BYTE* section(WORD core_block) { return bytes.data() + devmode()->dmSize + core_block; }
};

HostDevmode MakeDevmode(IUnknown* core, DWORD section_size);

// Puts the plug-in's default section (OEMDM_DEFAULT) into `out`, whose public
// fields and block the core made: the defaults the core puts into the output
// of CONVERT and MERGE before it asks the plug-in.
HRESULT FillDefaultSection(IPrintOemUI2* ui, HANDLE printer, HostDevmode& out, WORD core_block, DWORD size);

// One IPrintOemUI2::DevMode call of `mode` from `in` (may be null) into `out`.
// CONVERT and MERGE find `out` filled with the defaults first, as the core
// hands it to them.
HRESULT Request(IPrintOemUI2* ui, DWORD mode, HANDLE printer, HostDevmode* in, HostDevmode& out, WORD core_block,
                DWORD size);

// The features' values that the devmode's private section holds, read
// through a device-model manager over it (as the plug-ins read a devmode), in
// the manager's order; false with the reason in *error when it cannot be read.
bool SectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                     std::vector<std::pair<std::string, std::string>>* features, std::string* error);

}  // namespace qvhost
