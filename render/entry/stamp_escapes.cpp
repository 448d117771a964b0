#include "render/entry/stamp_escapes.h"

#include <cstring>

#include "render/core/job/rm_escape.h"
#include "render/core/rm_trace.h"
#include "render/entry/oem_hooks.h"
#include "render/entry/oem_pdev.h"

namespace Qvpf {

namespace {

DWORD Le32(const void* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutLe32(void* p, DWORD v) { std::memcpy(p, &v, 4); }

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

}  // namespace

bool IsStampEscape(ULONG code) {
  switch (code & 0xFFFF) {
    case kRmEscStampMode:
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
