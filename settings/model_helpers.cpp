/*
 * Stateless lookups about the user's region, the settings code page, the model family and the tray
 * numbering. Each takes what it needs as arguments or from the system and falls back to a fixed
 * answer when a read fails.
 */
#include "settings/model_helpers.h"

#include <vector>

#include "common/number_text.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/codepage.h"
#include "settings/paper_helpers.h"
#include "settings/private_devmode.h"

namespace Qvpf {

bool UsesBitmapTrueType() {
  DWORD code = 0;
  if (!GetUserCountryCode(&code)) return false;
  return code == 7 || code == 30 || code == 359;
}

UINT GetSettingsCodePage(IDeviceModelMgr* manager) {
  const UINT ansi = GetACP();
  if (!manager) return ansi;
  std::string option;
  if (FAILED(manager->GetOptionString("pfsst_FeatureSet", option))) return ansi;
  std::vector<std::string> values;
  if (FAILED(manager->GetOptionAttributeValues("pfsst_FeatureSet", option.c_str(), "*CodePage:", values)) ||
      values.empty()) {
    return ansi;
  }
  DWORD code_page = 0;
  // Only the first value counts; an empty or non-numeric one falls back to the ANSI code page.
  if (values.front().empty() || !ParseUnsignedDecimal(values.front(), &code_page)) return ansi;
  return code_page;
}

WORD GetModelFamily(CDeviceDescription_PlugIn* description) {
  const std::optional<DWORD> model_id = ReadModelId(description);
  // The mask drops the low four bits and the cast those above sixteen: 0x7B5 gives 0x7B0.
  return model_id ? static_cast<WORD>(*model_id & 0xFFF0) : 0;
}

bool IsListedModelFamily(WORD family) {
  // The family must already be masked as GetModelFamily does it; a raw 0x7B5 matches nothing.
  for (WORD listed : {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850, 0x860}) {
    if (family == listed) return true;
  }
  return false;
}

DWORD MapTrayNumberForComposition(const std::string& composition, DWORD n) {
  if (composition == "4TrayHC") {
    if (n == 0) return 1;
    if (n == 3) return 5;
    if (n == 4) return 6;
    // Trays 4 and 5 both end up as 6, so the mapping cannot be reversed.
    return n >= 5 ? n + 1 : n;
  }
  if (composition == "5Tray") return n == 5 ? 9 : n;
  if (n == 0) return 1;
  return n >= 5 ? n + 1 : n;
}

}  // namespace Qvpf
