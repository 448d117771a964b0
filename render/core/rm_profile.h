// The render core's profile of a printer: its device-data pair, the forced
// and default values ("overrides") and named switches of the driver's
// customisation file (an INI file beside the plug-in module, named after the
// device data), and the devmode-emulation data of the same file.  The
// overrides are kept with the profile; the settings reads do not consult
// them (the pre-configuration reader applies that file).
//
// Also the font substitution table of a printer: pairs of {TrueType face,
// device font} wide texts ending with an empty text, from the printer data
// "FontSubTable" / "FontSubTableSize" or built from the device-font records.
#pragma once

#include "features/preconfig_dme.h"
#include "platform/wintypes.h"
#include "render/core/rm_devdata.h"

// Override flags.
inline constexpr WORD kRmOverrideDefault = 0x1;
inline constexpr WORD kRmOverrideEnforced = 0x2;
inline constexpr WORD kRmOverrideHide = 0x4;
inline constexpr WORD kRmOverrideDimOut = 0x8;
inline constexpr WORD kRmOverrideShow = 0x10;

struct RmOverrideItem {
  WORD id;
  DWORD value;
  WORD flags;
};

struct RmSwitchItem {
  WORD number;
  DWORD value;
};

// Later table entries come first.
struct RmOverrideData {
  WORD item_count;
  RmOverrideItem* items;
  WORD switch_count;
  RmSwitchItem* switches;
};

struct RmProfile {
  RmDeviceDataFile a;  // the .ddd file
  RmDeviceDataFile b;  // the .cdd file
  RmOverrideData* overrides;
  Qvpf::PreConfigDmeData* dme;
};

RmProfile* RmOpenProfile(HANDLE printer);
// 1 when both device-data files closed without error; the profile is freed.
int RmCloseProfile(RmProfile* profile);

// The parts of the opening, for the tests and the other openers.
// "<module folder><device-data file name with extension cfg>".
WCHAR* RmGetProfileIniPath(RmProfile* profile);
// The model's section when the file has it, else "default".
WCHAR* RmGetProfileSectionName(const WCHAR* model, const WCHAR* ini_path);
RmOverrideData* RmReadProfileOverrides(const WCHAR* model, const WCHAR* ini_path);
void RmFreeOverrides(RmOverrideData* data);
// A profile value: a word of the value table or a leading decimal number.
bool RmParseProfileValue(const WCHAR* text, DWORD* value);
// The value kept for a function ID: the first item with it, else the
// settings of a switch whose value is 1 (through the value map).
bool RmFindOverride(const RmProfile* profile, WORD id, DWORD* value, WORD* flags);

// --- Font substitution table ---------------------------------------------------
// The table kept in printer data ("FontSubTable", "FontSubTableSize"), or
// null when none is kept or it is not a whole list.
WCHAR* RmReadStoredFontSubstTable(HANDLE printer);
WCHAR* RmReadFontSubstTable(HANDLE printer);
WCHAR* RmBuildDefaultFontSubst(RmProfile* profile);
// The device font of a face (exact, case-sensitive), inside the table.
const WCHAR* RmFindKeyValue(const WCHAR* table, const WCHAR* face);
// True when the table of `bytes` bytes ends with its empty text within them.
bool RmIsFontSubstTableTerminated(const WCHAR* table, DWORD bytes);
