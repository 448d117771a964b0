/*
 * Answers small questions about a PDEV's drawing state and resets its clip record; an invalid PDEV
 * gives null, false or 0, or leaves nothing done.
 */
#include "render/core/graphics/rm_draw_state.h"

#include "platform/memory.h"
#include "platform/winddi.h"
#include "render/core/rm_pdev.h"

RmPDEV* RmPdevFromSurface(const SURFOBJ* surface) {
  if (!surface) return nullptr;
  auto* pdev = reinterpret_cast<RmPDEV*>(surface->dhpdev);
  return RmIsValidPdev(pdev) ? pdev : nullptr;
}

bool RmIsStampActive(const RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return false;
  const RmStampState& s = pdev->draw.stamp;
  return s.mode ? (s.header_footer || s.watermark) : s.stamp_page != 0;
}

DWORD RmGetStampLayer(const RmPDEV* pdev) {
  return RmIsValidPdev(pdev) && pdev->draw.stamp.mode ? pdev->draw.stamp.layer : 0;
}

void RmResetRenderClip(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return;
  RmRenderClip& clip = pdev->draw.clip;
  // The copy is freed before the record is overwritten, which would lose its pointer. It goes back
  // to the PDEV's heap, or to the process heap when there is none.
  if (clip.copy) HeapFree(pdev->heap ? pdev->heap : GetProcessHeap(), 0, clip.copy);
  clip = RmRenderClip{kRmRenderClipUnknown, {0, 0, 0, 0}, nullptr, 0, 0};
}
