// The render core's PDEV lifecycle: the record on its own private heap with
// its two signatures, the answers EnablePDEV gives the graphics engine
// (GDIINFO and DEVINFO), the carry-over of a running document in ResetPDEV,
// the surface-size query behind GetPDEVAdjustment, and the release.
#pragma once

#include <cstdint>

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// The printable area of the page form, in 0.1 mm.
struct RmPrintableArea {
  LONG width, height;  // the imageable area
  LONG left, top;      // its offset from the paper's corner
  LONG paper_width, paper_height;
};

// Null when an argument is missing, the profile cannot be opened or the
// settings, forms or device answers cannot be made; the engine's pattern
// array is cleared (the core offers no pattern surfaces).
RmPDEV* RmEnablePDEV(const DEVMODEW* devmode, ULONG pattern_count, HSURF* patterns, ULONG gdi_info_size,
                     GDIINFO* gdi_info, ULONG dev_info_size, DEVINFO* dev_info, HANDLE engine, HANDLE printer,
                     IRmPluginPdev* plugin);
// 1, or 0 (ERROR_INVALID_PARAMETER) when either PDEV is damaged.
int RmResetPDEV(RmPDEV* old_pdev, RmPDEV* new_pdev);
// The printable width and height and the paper size in dots; 1, or 0 with
// the outputs untouched.
int RmGetSurfaceSize(HANDLE engine, HANDLE printer, IRmPluginPdev* plugin, DWORD* width, DWORD* height, DWORD* paper);
// Frees what the PDEV owns and its heap (the record with it).
void RmDisablePDEV(RmPDEV* pdev);

// The parts, for the tests and the other callers.
int RmInitPdevSettings(RmPDEV* pdev);
int RmFillGdiInfo(RmPDEV* pdev, const RmMargins* margins, ULONG size, GDIINFO* out);
int RmFillDevInfo(RmPDEV* pdev, ULONG size, DEVINFO* out);
int RmInitPrivateEscapeState(RmPDEV* pdev);
// The page form and the output form of the job's paper.
int RmSetupForms(RmPDEV* pdev);
// The printable area for GDIINFO (margins may move) or for GetSurfaceSize.
int RmComputePrintableArea(RmPDEV* pdev, bool for_surface, RmPrintableArea* area);

// 0.1 mm to dots at `dpi`: v * dpi / 254, rounded half up.
LONG RmTenthsMmToDots(LONG value, LONG dpi);
// dmPrintQuality times the scale percentage / 100.
LONG RmComputeLogicalResolution(RmPDEV* pdev);
// The scale percentage: dmScale with DM_SCALE in dmFields, else 100.
LONG RmGetScalePercent(RmPDEV* pdev);
// The smallest n with n * n >= a * a + b * b.
std::uint32_t RmIntHypot(std::int32_t a, std::int32_t b);
