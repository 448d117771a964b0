#include "render/entry/stamp_escapes.h"

#include <cstring>

#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/job/rm_escape.h"
#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_trace.h"
#include "render/entry/oem_hooks.h"
#include "render/entry/oem_pdev.h"

namespace Qvpf {

namespace {

StampEscapeData* DataOf(RmPDEV* pdev) {
  auto* object = pdev->plugin ? dynamic_cast<COemPDEVUni*>(pdev->plugin) : nullptr;
  return object ? &object->StampData() : nullptr;
}

bool JobStreamSheetOpen(const RmPDEV* pdev) {
  const DWORD open = kRmJobStarted | kRmJobStreamOpen | kRmJobSheetOpen;
  return (pdev->page.job_state & open) == open;
}

bool StampKind(const RmPDEV* pdev, int kind) { return pdev->job_attributes.stamp_kind[kind - 1] != 0; }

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

// The clip caches after the clip was opened to the page.
void ForgetClip(RmPDEV* pdev) {
  pdev->gstate.clip_kind = kRmClipUnknown;
  RmResetRenderClip(pdev);
}

// SetClipToPage written whatever the cached clip says; the clip caches are
// unknown afterwards.
int ClipToPage(RmPDEV* pdev) {
  pdev->gstate.clip_kind = kRmClipUnknown;
  const int result = RmXlSetClipToPage(pdev);
  ForgetClip(pdev);
  return result;
}

// Pages placed by layout entries of the stored page rather than by the page
// transform.
bool PlacesByLayoutEntries(const RmPDEV* pdev) {
  const DWORD bits = kRmStoreActive | kRmStorePage | kRmStoreLayout;
  return (pdev->page.storing & bits) == bits;
}

// The stamp's clip opened to the page again: while a page is being stored the
// stored page gets its own clip-to-page entry (the replay writes the
// operator), otherwise SetClipToPage goes to the stream.
int StampClipToPage(RmPDEV* pdev) {
  const DWORD stored = kRmStoreActive | kRmStorePage;
  if ((pdev->page.storing & stored) != stored) return ClipToPage(pdev);
  const int result = RmAppendStoredEntry(pdev, kRmEntryClipToPage, 0, nullptr);
  ForgetClip(pdev);
  return result;
}

LONG StampMode(RmPDEV* pdev, StampEscapeData& data, ULONG in_size, const BYTE* in, ULONG out_size, BYTE* out) {
  if (out && out_size == 4) RmPutDword(out, RmIsStampActive(pdev) ? 1 : 0);
  if (!in || in_size != 4) return 1;
  if (RmGetDword(in) != 1) return SetStampMode(pdev, data, false, 0) == 0 ? 1 : -1;
  const JobAttributes& a = pdev->job_attributes;
  int clip = 0;
  // A stamp of a booklet or N-up sheet spans the whole sheet: the page's
  // placement is kept for the header mode and the clip opens to the sheet.
  if ((a.booklet_header_footer_switch && StampKind(pdev, 1)) || (a.booklet && StampKind(pdev, 2)) ||
      (a.pages_per_sheet > 1 && StampKind(pdev, 2))) {
    data.saved_transform = pdev->page.transform.current;
    data.has_saved_transform = 1;
    const RmLayoutSettings& layout = pdev->page.layout;
    clip |= ClipToPage(pdev);
    clip |= RmXlSetClipRectangle(pdev, 0, 0, RmTenthMmToDots(&layout, layout.paper.width, 1),
                                 RmTenthMmToDots(&layout, layout.paper.height, 0));
  }
  const int mode = SetStampMode(pdev, data, true, 0);
  return mode == 0 && clip == 0 ? 1 : -1;
}

LONG HeaderMode(RmPDEV* pdev, StampEscapeData& data, ULONG in_size, const BYTE* in, ULONG out_size, BYTE* out) {
  if (out && out_size == 4) RmPutDword(out, data.header_mode);
  if (!in || in_size != 4) return 1;
  if (RmGetDword(in) != 1) return SetStampMode(pdev, data, false, 0) == 0 ? 1 : -1;
  int placed = 0;
  // A booklet's header and footer go back to the placement the stamp mode kept.
  if (pdev->job_attributes.booklet_header_footer_switch && StampKind(pdev, 1)) {
    const RmMatrix saved = data.has_saved_transform ? data.saved_transform : pdev->page.transform.current;
    placed = RmWriteLayoutRecord(pdev, &saved);
  }
  const int mode = SetStampMode(pdev, data, false, 1);
  return mode == 0 && placed == 0 ? 1 : -1;
}

// Marks of the layout entries the paper offset writes: the stamp's own page
// (without the offset) and the moved page of a header or footer.
constexpr DWORD kStampPageMarks = kRmStoreMarkB | kRmStoreMarkC;
constexpr DWORD kHeaderPageMarks = kRmStoreMarkB;

// The page of the current cell moved by (x, y) dots, for a stamp placed
// once: the page opened first, its pending images written.
LONG PaperOffset(RmPDEV* pdev, const StampEscapeData& data, ULONG in_size, const BYTE* in) {
  if (!in || in_size != 8) return 1;
  if (!(pdev->page.job_state & kRmJobLogicalPageOpen) && RmStartPhysicalPage(pdev) != 0) return -1;
  const RmPageServices& services = pdev->draw.services;
  if (services.flush_pending_images && services.flush_pending_images(pdev, 1) != 0) return -1;
  const auto x = static_cast<float>(static_cast<LONG>(RmGetDword(in)));
  const auto y = static_cast<float>(static_cast<LONG>(RmGetDword(in + 4)));
  const RmLayoutSettings& layout = pdev->page.layout;
  const JobAttributes& a = pdev->job_attributes;
  const bool stamped = PlacesByLayoutEntries(pdev) && StampKind(pdev, 1) && pdev->draw.stamp.mode;
  int result = 0;
  if (stamped) {
    // The stamp's clip: the cell's page without the offset.
    RmMatrix cell{};
    result |= RmEscapeCellMatrix(pdev, &cell, &layout, 0.0f, 0.0f);
    if (result == 0) result |= RmWriteMarkedLayoutRecord(pdev, &cell, kStampPageMarks);
    result |= ClipToPage(pdev);
    result |= RmXlSetClipRectangle(pdev, 0, 0, RmTenthMmToDots(&layout, layout.page.width, 1),
                                   RmTenthMmToDots(&layout, layout.page.height, 0));
  }
  RmMatrix moved{};
  if (RmEscapeCellMatrix(pdev, &moved, &layout, x, y) != 0) return -1;
  if (PlacesByLayoutEntries(pdev) && data.header_mode)
    result |= RmWriteMarkedLayoutRecord(pdev, &moved, kHeaderPageMarks);
  else
    result |= RmSetPageTransform(pdev, &moved);
  if (stamped) {
    if (!(pdev->page.job_state & kRmJobStreamOpen)) return -1;
    result |= StampClipToPage(pdev);
  } else if (!(a.booklet_header_footer_switch && StampKind(pdev, 1))) {
    result |= ClipToPage(pdev);
  }
  return result == 0 ? 1 : -1;
}

}  // namespace

bool IsStampEscape(ULONG code) {
  switch (code & 0xFFFF) {
    case kRmEscStampMode:
    case kRmEscPaperOffset:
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
    case kRmEscStampMode:
      return StampMode(pdev, *data, input_size, in, output_size, out);
    case kRmEscHeaderMode:
      return HeaderMode(pdev, *data, input_size, in, output_size, out);
    case kRmEscPaperOffset:
      return PaperOffset(pdev, *data, input_size, in);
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
