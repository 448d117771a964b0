/*
 * Answers which private escapes a device offers and serves the gate call through which an
 * application asks. RmPrivateGateEscape checks the sizes of the packed request, then switches the
 * enabled state, returns the signature or passes the id to RmQueryPrivateEscape. That query picks
 * a table row by id and by the version held in the PDEV, then applies device conditions to some
 * ids. It does not look at the enabled state, so it answers the same while the escapes are
 * switched off.
 */
#include "render/core/graphics/rm_private_gate.h"

#include <cstring>

#include "render/core/rm_bridge.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"

namespace {

constexpr DWORD kVersionMin = 0x2000000;
constexpr DWORD kVersionMax = 0x2010000;
constexpr WORD kIdNoDirectBlt = 1333;
constexpr WORD kIdColorEscapes = 5202;

// Searched in this order; an id may appear more than once.
constexpr RmPrivateEscapeEntry kTable[] = {
    {0x1101, 0x1071, 0x2000000, 0x7F8F, 0xFF00, 0xFF00},
    {0x1102, 0x1072, 0x2010000, 0x10, 0, 0},
    {0x1102, 0x1072, 0x2000000, 0, 0, 0},
    {0x1103, 0x1073, 0x2010000, 0x1F, 0, 0},
    {0x1104, 0x1074, 0x2000000, 0x31F, 0x8B, 0},
    {0x1108, 0x1078, 0x2000000, 1, 0, 0},
    {0x1105, 0x1075, 0x2000000, 0, 0, 0},
    {0x1106, 0x1076, 0x2000000, 0, 0, 0},
    {0x1107, 0x1077, 0x2000000, 0, 0, 0},
    {0x1110, 0x1080, 0x2000000, 1, 0, 0},
    {0x1111, 0x1081, 0x2000000, 1, 0, 0},
    {0x1112, 0x1082, 0x2000000, 1, 0, 0},
    {0x1113, 0x1083, 0x2000000, 1, 0, 0},
    {0x1114, 0x1084, 0x2000000, 1, 0, 0},
    {0x1115, 0x1085, 0x2000000, 1, 0, 0},
    {0x1116, 0x1086, 0x2000000, 1, 0, 0},
};

bool SettingIs(RmPDEV* pdev, const char* name, const char* value) {
  char text[64] = {};
  // A missing plugin or an unreadable setting counts as not equal.
  if (!pdev->plugin || !pdev->plugin->GetSettingValue(name, sizeof(text), text)) return false;
  return std::strcmp(text, value) == 0;
}

bool PageColorUsable(RmPDEV* pdev) {
  if (!pdev->private_escapes.color) return false;
  if (RmGetSettingById(pdev, nullptr, kIdColorEscapes, kRmTypeByte) == 1) return false;
  char flag[64] = {};
  // Just a readable "NotChange" refuses here; an attribute that cannot be read leaves the escape
  // usable.
  if (pdev->plugin && pdev->plugin->GetFeatureAttribute("OutputColor", "*CustomizeFlag:", sizeof(flag), flag) &&
      std::strcmp(flag, "NotChange") == 0)
    return false;
  return !pdev->output_color_preconfigured;
}


}  // namespace

bool RmIsQvPclDevice(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return false;
  // Because an unreadable setting is not equal, a device without a readable PDLKind passes the
  // second test.
  return SettingIs(pdev, "pfsst_FeatureSet", "QV") && !SettingIs(pdev, "PDLKind", "PS");
}

int RmQueryPrivateEscape(RmPDEV* pdev, WORD id, RmPrivateEscapeEntry* out) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (id == kRmPrivateDirectBlt && RmGetSettingById(pdev, nullptr, kIdNoDirectBlt, kRmTypeNumber) != 0) return -1;
  const RmPrivateEscapeState& state = pdev->private_escapes;
  const DWORD version = state.version;
  if (version < kVersionMin || version > kVersionMax) return -1;
  for (const RmPrivateEscapeEntry& entry : kTable) {
    // The newer row of an id must stand before the older one: for 0x1102, version 0x2010000 takes
    // the row with flags 0x10, while 0x2000000 skips it and takes the row with flags 0.
    if (entry.id != id || version < entry.min_version) continue;
    RmPrivateEscapeEntry copy = entry;
    // Clears bits 2 and 3, turning 0x31F into 0x313. The change is made on a copy, as the table is
    // constant.
    if (id == kRmPrivateLayout && state.setting_4103 == 0) copy.flags &= ~0xCu;
    bool usable = true;
    if (id == kRmPrivatePageColorMode) usable = PageColorUsable(pdev);
    if (id >= kRmPrivateJobOwner && id <= kRmPrivateDocName) usable = RmIsQvPclDevice(pdev);
    if (!usable) continue;
    if (out) *out = copy;
    return 0;
  }
  return -1;
}

int RmPrivateGateEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output) {
  if (!RmIsValidPdev(pdev) || !input) return -1;
  const BYTE* in = static_cast<const BYTE*>(input);
  // The length is tested first, so the size field is not read from a shorter input. The 8 bytes
  // are a DWORD size, the function and the id, low byte first.
  if (input_size < 8 || RmGetDword(in) != 8) return -4;
  const WORD function = static_cast<WORD>(in[4] | in[5] << 8);
  const WORD id = static_cast<WORD>(in[6] | in[7] << 8);
  BYTE* out = static_cast<BYTE*>(output);
  switch (function) {
    case 1:
      pdev->private_escapes.enabled = 1;
      return 1;
    case 2:
      pdev->private_escapes.enabled = 0;
      return 1;
    case 3: {
      if (!out) return -1;
      if (output_size < 18) return -4;
      RmPrivateEscapeEntry entry{};
      if (RmQueryPrivateEscape(pdev, id, &entry) != 0) return -3;
      // The answer is packed without padding: size 4, escape 2, flags 4 and two limits of 4 make
      // 18 bytes. The row's id and minimum version are not sent.
      RmPutDword(out, 18);
      RmPutWord(out + 4, entry.escape);
      RmPutDword(out + 6, entry.flags);
      RmPutDword(out + 10, entry.limit_a);
      RmPutDword(out + 14, entry.limit_b);
      return 1;
    }
    case 0x6585:
      if (!out) return -1;
      if (output_size < 4) return -4;
      RmPutDword(out, kRmPrivateGateSignature);
      return 1;
    default:
      return -2;
  }
}
