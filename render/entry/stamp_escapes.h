// The escapes the user-interface plug-in uses while it stamps headers,
// footers and watermarks into a job: the page information, the stamp and
// header modes, and the header/footer record.  The plug-in's DrvEscape
// answers them here; every other escape goes to the render core.
#pragma once

#include <vector>

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// The header/footer record of PLWESC_GET/SETHEADERFOOTER (768 bytes): mode
// (32-bit) at 0, six 16-bit item states at 4 (-1: item absent), the items
// at 16 (128 bytes), 144 (66), 210 (522, the document name), 734 (22) and
// 756 (12), the 16-bit page number at 732.
inline constexpr DWORD kHeaderFooterRecordSize = 768;
inline constexpr int kHeaderFooterItems = 5;
struct HeaderFooterItemPlace {
  DWORD offset;
  DWORD size;
};
inline constexpr HeaderFooterItemPlace kHeaderFooterItemPlaces[kHeaderFooterItems] = {
    {16, 128}, {144, 66}, {210, 522}, {734, 22}, {756, 12}};
inline constexpr DWORD kHeaderFooterPageOffset = 732;

// What these escapes keep for a job (with the plug-in's PDEV object).
struct StampEscapeData {
  bool has_header_footer = false;
  DWORD header_footer_mode = 0;
  SHORT item_states[6] = {-1, -1, -1, -1, -1, -1};
  std::vector<BYTE> items[kHeaderFooterItems];
  DWORD header_mode = 0;
};

namespace Qvpf {

// True for the codes answered here.
bool IsStampEscape(ULONG code);
// DrvEscape after the plug-in's own escapes: the stamp escapes here, the
// others through the render core's RmEscape.
LONG OemRenderEscape(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output);
// One stamp escape on a render-core PDEV (null: -1).
LONG StampEscape(RmPDEV* pdev, ULONG code, ULONG input_size, const void* input, ULONG output_size, void* output);

}  // namespace Qvpf
