// The stamp and header modes, which the user-interface plug-in switches
// while it stamps headers, footers and watermarks into a job, and the paper
// offset by which it moves a stamp's page.  The plug-in's DrvEscape answers
// them here; every other escape goes to the render core.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/page/rm_page_state.h"
#include "render/core/rm_pdev.h"

// What these escapes keep for a job (with the plug-in's PDEV object).
struct StampEscapeData {
  DWORD header_mode = 0;
  // The page transform the stamp mode found when it clipped a booklet or
  // N-up sheet to the whole sheet; the header mode places by it again.
  DWORD has_saved_transform = 0;
  RmMatrix saved_transform = kRmIdentityMatrix;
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
