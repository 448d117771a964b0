#include "render/entry/stamp_escapes.h"

#include <algorithm>
#include <cstring>

#include "render/core/job/rm_escape.h"
#include "render/core/rm_settings.h"
#include "render/core/rm_trace.h"
#include "render/entry/oem_hooks.h"
#include "render/entry/oem_pdev.h"

namespace Qvpf {

namespace {

constexpr WORD kIdPageInfoNewSheet = 1334;

DWORD Le32(const void* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutLe32(void* p, DWORD v) { std::memcpy(p, &v, 4); }
WORD Le16(const void* p) {
  WORD v;
  std::memcpy(&v, p, 2);
  return v;
}
void PutLe16(void* p, WORD v) { std::memcpy(p, &v, 2); }

StampEscapeData* DataOf(RmPDEV* pdev) {
  auto* object = pdev->plugin ? dynamic_cast<COemPDEVUni*>(pdev->plugin) : nullptr;
  return object ? &object->StampData() : nullptr;
}

bool JobStreamSheetOpen(const RmPDEV* pdev) {
  const DWORD open = kRmJobStarted | kRmJobStreamOpen | kRmJobSheetOpen;
  return (pdev->page.job_state & open) == open;
}

bool StampKind(const RmPDEV* pdev, int kind) { return pdev->job_attributes.stamp_kind[kind - 1] != 0; }

// --- Header and footer ------------------------------------------------------------

LONG SetHeaderFooter(RmPDEV* pdev, StampEscapeData& data, ULONG size, const BYTE* in) {
  if (!in) return -1;
  if (pdev->private_escapes.owner_locked) return 1;
  if (size != kHeaderFooterRecordSize) return -1;
  data.header_footer_mode = Le32(in);
  for (int i = 0; i < 6; ++i) data.item_states[i] = static_cast<SHORT>(Le16(in + 4 + 2 * i));
  for (int i = 0; i < kHeaderFooterItems; ++i) {
    if (data.item_states[i] == -1) continue;
    const HeaderFooterItemPlace& place = kHeaderFooterItemPlaces[i];
    data.items[i].assign(in + place.offset, in + place.offset + place.size);
  }
  data.has_header_footer = true;
  return 1;
}

LONG GetHeaderFooter(RmPDEV* pdev, const StampEscapeData& data, ULONG size, BYTE* out) {
  if (!out || size != kHeaderFooterRecordSize) return -1;
  if (!data.has_header_footer) {
    for (DWORD offset : {0u, 16u, 144u, 210u, 734u, 756u}) PutLe16(out + offset, 0);
    PutLe16(out + kHeaderFooterPageOffset, pdev->page.sheet_count);
    return -1;
  }
  std::memset(out, 0, kHeaderFooterRecordSize);
  PutLe32(out, data.header_footer_mode);
  for (int i = 0; i < 6; ++i) PutLe16(out + 4 + 2 * i, static_cast<WORD>(data.item_states[i]));
  for (int i = 0; i < kHeaderFooterItems; ++i) {
    const HeaderFooterItemPlace& place = kHeaderFooterItemPlaces[i];
    if (data.item_states[i] == -1) continue;
    if (i == 2) {
      // Item 3 is the job's document name (UTF-16), cut to the item.
      const std::size_t room = std::min<std::size_t>(place.size / 2 - 1, kRmDocumentNameChars);
      std::size_t n = 0;
      while (n < room && pdev->document_name[n]) ++n;
      std::memcpy(out + place.offset, pdev->document_name, n * sizeof(WCHAR));
    } else {
      std::memcpy(out + place.offset, data.items[i].data(), std::min<std::size_t>(place.size, data.items[i].size()));
    }
  }
  PutLe16(out + kHeaderFooterPageOffset, pdev->private_escapes.header_footer_page);
  return 1;
}

// --- Stamp and header modes -------------------------------------------------------

// The modes change only while the job, its stream and a sheet are open.
int SetStampMode(RmPDEV* pdev, StampEscapeData& data, bool on, DWORD header_mode) {
  if (!JobStreamSheetOpen(pdev)) return -1;
  RmStampState& stamp = pdev->draw.stamp;
  int result = 0;
  if (on) {
    const bool was_off = stamp.mode == 0;
    stamp.mode = 1;
    stamp.header_footer = StampKind(pdev, 1) ? 1 : 0;
    stamp.watermark = StampKind(pdev, 2) ? 1 : 0;
    // Turned on without a stamp of either kind or a header mode: refused,
    // the mode stays on.
    if (was_off && !stamp.header_footer && !stamp.watermark && !data.header_mode) result = -1;
  } else {
    stamp.mode = 0;
  }
  if (result == 0) {
    data.header_mode = header_mode;
    stamp.stamp_page = header_mode;
  }
  return result;
}

LONG StampMode(RmPDEV* pdev, StampEscapeData& data, ULONG in_size, const BYTE* in, ULONG out_size, BYTE* out) {
  if (out && out_size == 4) PutLe32(out, RmIsStampActive(pdev) ? 1 : 0);
  if (!in || in_size != 4) return 1;
  return SetStampMode(pdev, data, Le32(in) == 1, 0) == 0 ? 1 : -1;
}

LONG HeaderMode(RmPDEV* pdev, StampEscapeData& data, ULONG in_size, const BYTE* in, ULONG out_size, BYTE* out) {
  if (out && out_size == 4) PutLe32(out, data.header_mode);
  if (!in || in_size != 4) return 1;
  return SetStampMode(pdev, data, false, Le32(in) == 1 ? 1 : 0) == 0 ? 1 : -1;
}

// --- Page information ---------------------------------------------------------------

LONG GetPageInfo(RmPDEV* pdev, const StampEscapeData& data, ULONG in_size, const BYTE* in, ULONG out_size, BYTE* out) {
  if (!out || out_size != 44) return -1;
  std::memset(out, 0, 44);
  if (!JobStreamSheetOpen(pdev)) return 1;
  const bool current = in && in_size >= 4 && Le32(in) != 0;
  const RmPageState& page = pdev->page;
  const DWORD n = page.layout.pages_per_sheet;
  if (n == 0) return -1;
  const DWORD pages = page.logical_pages < 0 ? 0 : static_cast<DWORD>(page.logical_pages);
  const bool page_open = (page.job_state & kRmJobLogicalPageOpen) != 0;
  const DWORD new_sheet_ok = RmGetSettingLong(pdev, kIdPageInfoNewSheet) == 0 || page_open ? 1 : 0;
  DWORD first = 0;
  if (!current) {
    const DWORD next = std::min<DWORD>(pages + 1, 0xFFFF);
    if (next % n == 0) first = new_sheet_ok;
  } else {
    first = pages % n == 0 ? new_sheet_ok : 0;
    first = first ? 0 : 1;
  }
  DWORD side = current ? 0 : 1;
  if (!(StampKind(pdev, 2) && page_open)) side = 0;
  if (!(page.job_state & kRmJobPageContent)) first = 0;
  DWORD mode = first;
  if (first == 1) {
    if (!StampKind(pdev, 1)) first = 0;
    mode = data.header_mode;
  }
  PutLe32(out, first);
  PutLe32(out + 4, side);
  PutLe32(out + 8, mode);
  // The imageable edges of the page and of the output paper, in dots.
  const LONG r = pdev->logical_resolution > 0 ? pdev->logical_resolution : 600;
  auto dots = [r](LONG value) { return static_cast<float>(static_cast<long long>(value) * r / 18432); };
  const RmForm* forms[2] = {&pdev->form, &pdev->output_form};
  for (int f = 0; f < 2; ++f) {
    const float edges[4] = {dots(forms[f]->left), dots(forms[f]->top), dots(forms[f]->right), dots(forms[f]->bottom)};
    std::memcpy(out + 12 + 16 * f, edges, sizeof(edges));
  }
  return 1;
}

}  // namespace

bool IsStampEscape(ULONG code) {
  switch (code & 0xFFFF) {
    case kRmEscGetPageInfo:
    case kRmEscStampMode:
    case kRmEscGetHeaderFooter:
    case kRmEscSetHeaderFooter:
    case kRmEscHeaderMode:
      return true;
    default:
      return false;
  }
}

LONG StampEscape(RmPDEV* pdev, ULONG code, ULONG input_size, const void* input, ULONG output_size, void* output) {
  if (!RmIsValidPdev(pdev)) return -1;
  StampEscapeData* data = DataOf(pdev);
  if (!data) return -1;
  const auto* in = static_cast<const BYTE*>(input);
  auto* out = static_cast<BYTE*>(output);
  switch (code & 0xFFFF) {
    case kRmEscGetPageInfo:
      return GetPageInfo(pdev, *data, input_size, in, output_size, out);
    case kRmEscStampMode:
      return StampMode(pdev, *data, input_size, in, output_size, out);
    case kRmEscGetHeaderFooter:
      return GetHeaderFooter(pdev, *data, output_size, out);
    case kRmEscSetHeaderFooter:
      return SetHeaderFooter(pdev, *data, input_size, in);
    case kRmEscHeaderMode:
      return HeaderMode(pdev, *data, input_size, in, output_size, out);
    default:
      return 0;
  }
}

LONG OemRenderEscape(SURFOBJ* surface, ULONG code, ULONG input_size, PVOID input, ULONG output_size, PVOID output) {
  RmPDEV* pdev = RenderPdevOfSurface(surface);
  if (code != kRmEscQuerySupport && IsStampEscape(code) && pdev) {
    RmTracePrint("Escape != QUERYESCSUPPORT");
    return StampEscape(pdev, code, input_size, input, output_size, output);
  }
  return RmEscapePdev(pdev, code, input_size, input, output_size, output);
}

}  // namespace Qvpf
