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
// The plug-in's section size (OEMDM_SIZE); 0 when it gives none.
DWORD SectionSize(IPrintOemUI2* ui, HANDLE printer);

// One IPrintOemUI2::DevMode call of `mode` from `in` (may be null) into `out`.
// CONVERT and MERGE find `out` filled with the defaults first, as the core
// hands it to them.
HRESULT Request(IPrintOemUI2* ui, DWORD mode, HANDLE printer, HostDevmode* in, HostDevmode& out, WORD core_block,
                DWORD size);

// The features' values that the devmode's private section holds, read
// through a device-model manager over it (as the plug-ins read a devmode), in
// the manager's order; false with the reason in *error when it cannot be read.
// With `device_settings` the printer's stored device settings are loaded
// first, as the device sheet loads them.
bool SectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                     std::vector<std::pair<std::string, std::string>>* features, std::string* error,
                     bool device_settings = false);
// The same for the named features only (those the manager does not know are
// left out), in the manager's order: a job reads a handful of its settings,
// not every feature's.
bool SectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                     const std::vector<std::string>& only, std::vector<std::pair<std::string, std::string>>* features,
                     std::string* error);

// The devmode a document starts from, as the core driver gives it: the
// user's stored printing preferences (GetPrinter level 9) when they are of
// the current layout, else the core's default with the plug-in's default
// section (OEMDM_DEFAULT).  False when neither can be had.
bool UserDevmodeOrDefault(IPrintOemUI2* ui, IPrintCoreHelperUni* core, HANDLE printer, WORD core_block, DWORD size,
                          HostDevmode& devmode);

// The Unidrv core keeps the settings of the document it works on as its own
// (the plug-ins reach them with a null devmode): CoreTakesDevmode loads its
// own settings from the devmode's core block, CoreWritesDevmode writes them
// back into it.
void CoreTakesDevmode(IUnknown* core, HostDevmode& devmode);
void CoreWritesDevmode(IUnknown* core, HostDevmode& devmode);

// Sets features in the devmode's private section through a device-model
// manager over it, in order, each with the silent changes the description's
// rules tie to it; the pairs refused are listed in *refused.
bool SetSectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                        const std::vector<std::pair<std::string, std::string>>& pairs,
                        std::vector<std::string>* refused, std::string* error);

// Fills the public fields as the core driver keeps them in step with its
// features: orientation, paper size, copies, collation, duplex, print
// quality and resolution, colour.
void FillPublicFields(HostDevmode& devmode, const std::vector<std::pair<std::string, std::string>>& features);
// The features FillPublicFields reads.
const std::vector<std::string>& PublicFieldFeatures();

// The plug-in object of the plug-in linked into the host (its class
// factory's IPrintOemUI2), or null.
IPrintOemUI2* CreateUiObject();

// Stores settings as the user's printing preferences, as the core does when
// the user's sheet closes with OK: the user's devmode (or the default) with
// the settings set, through the plug-in and a core of its own, kept with
// SetPrinter level 9.  False with the reason in *error.
bool StoreUserSettings(HANDLE printer, const std::vector<std::pair<std::string, std::string>>& settings,
                       std::string* error);
// Stores the raw value of a feature (a data block) in the user's printing
// preferences the same way.
bool StoreUserValue(HANDLE printer, const std::string& feature, const std::vector<BYTE>& value, std::string* error);

}  // namespace qvhost
