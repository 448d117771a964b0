// Questions about the user's environment and the printer model rather than
// about one setting: the bitmap-TrueType region, the code page of the
// settings texts, the model family of the description and the tray numbering
// of a tray composition.  (The letter-paper region is in paper_helpers.h.)
// They keep no state and report no errors: a value that cannot be read gives
// the fallback named.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// The user's country code is 7, 30 or 359 (TrueType fonts go as bitmaps);
// false when the locale cannot be read.
bool UsesBitmapTrueType();

// The code page of the settings texts: "*CodePage:" of the current option of
// "pfsst_FeatureSet" as a decimal number, else the ANSI code page (GetACP).
UINT GetSettingsCodePage(IDeviceModelMgr* manager);

// "*ModelID:" (decimal, or hexadecimal after "0x") with its low four bits
// cleared, as 16 bits; 0 when it is absent.
WORD GetModelFamily(CDeviceDescription_PlugIn* description);

// One of the families 0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840,
// 0x850 and 0x860.
bool IsListedModelFamily(WORD family);

// The tray number of tray `n` in a composition:
//   "4TrayHC"  0 -> 1, 1 and 2 stay, 3 -> 5, 4 -> 6, 5 and more n + 1
//   "5Tray"    5 -> 9, every other number stays
//   others     0 -> 1, 1 to 4 stay, 5 and more n + 1
DWORD MapTrayNumberForComposition(const std::string& composition, DWORD n);

}  // namespace Qvpf
