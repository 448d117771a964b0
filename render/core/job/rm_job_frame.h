// The frame of every job the render core writes: the job-control header
// ahead of the page description, the PCL XL stream header line, the session
// opening and identification comments at the job start; the session end,
// the job-information lines and the PJL trailer at the job end; the
// time-stamped event comments; and the device's PDL version.  Results are 0
// or -1 (callers combine them with bitwise or).
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// RmWriteTimeStamp flags.
inline constexpr DWORD kRmStampRememberTick = 1;
inline constexpr DWORD kRmStampElapsed = 2;
inline constexpr DWORD kRmStampLocalTime = 4;

// The trailer's job-information buffer.
inline constexpr DWORD kRmJobInfoBufferSize = 513;

int RmBeginJobStream(RmPDEV* pdev);
int RmEndJobStream(RmPDEV* pdev);
int RmWriteJobControl(RmPDEV* pdev, int start);
int RmWriteXlStreamHeader(RmPDEV* pdev);
// BeginSession and OpenDataSource at the page resolution, then the
// document's extra page-stream block once.
int RmXlBeginSession(RmPDEV* pdev);
int RmWriteDriverComment(RmPDEV* pdev);
// A missing text writes nothing (flag 1 still resets the timing base).
int RmWriteTimeStamp(RmPDEV* pdev, const WCHAR* text, DWORD flags);
int RmWriteSheetFlagsComment(RmPDEV* pdev);
// Setting 8205 kept within 0x2000000 and 0x2010000 (0x2000000 when an
// argument is missing).
DWORD RmGetDevicePdlVersion(RmPDEV* pdev, const DEVMODEW* devmode, const BYTE* private_devmode);
// The state of a page start: forced, or for jobs with a form overlay, the
// graphics-state cache is reset and the page transform marked active (two
// layers for poster, booklet and reverse-order jobs); in every case the page
// transform is reset, and with it the graphics-state cache, so that the page
// writes its transform and every attribute again (a printer begins each
// page from its defaults).  -1 when the transform reset fails.
int RmResetPageState(RmPDEV* pdev, int force);
// Releases what the job holds: the job-information collector, the
// hidden-watermark block, the colour-matching context and the image context
// with its pending images.
int RmFreeJobState(RmPDEV* pdev);
