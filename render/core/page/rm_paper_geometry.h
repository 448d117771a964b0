// The paper of every sheet: its size and printable area in 0.1 mm, the media
// size code it is announced under, the input tray it is fed from, whether a
// duplex sheet needs a blank back face, the separator between jobs' sheets,
// and the frames of the N-up cells at the end of a sheet.  Results are 0 or
// -1 unless said.
#pragma once

#include "platform/wintypes.h"
#include "render/core/page/rm_page_state.h"

struct RmPDEV;
struct RmDataRecord;

// 1/18432 inch to 0.1 mm, rounded to the nearest tenth.
LONG RmUnitsToTenthMm(LONG value);

// The layout of the PDEV's current paper as it is fed; `landscape` from
// setting 7 (1 gives 0, 2 gives 1, other values fail); `flag` 1 when the
// paper record's media size byte is 0xFF.
int RmGetPhysicalPageGeometry(RmPDEV* pdev, const DEVMODEW* devmode, RmPaperLayout* layout, DWORD* landscape,
                              DWORD* flag);
// The layout of the logical page's own paper (the page form), as
// RmGetPhysicalPageGeometry lays it out: the sheet's paper unless the job
// prints on an output paper of its own.
int RmGetLogicalPageGeometry(RmPDEV* pdev, RmPaperLayout* layout);
// The layout under the output paper code (setting 262), symmetric margins.
int RmGetPaperGeometry(RmPDEV* pdev, const DEVMODEW* devmode, RmPaperLayout* layout);
// The A4 layout of the transmission cover sheet; its media size byte and a
// custom size of 0 x 0 when asked.
int RmGetCoverPaperGeometry(RmPDEV* pdev, RmPaperLayout* layout, BYTE* media, LONG* size);
// The media size code of a paper (custom size in 0.1 mm, 0 x 0 for a named
// size); -1 for a size range under any code but "Q".
int RmGetPaperCode(const RmPaperLayout* layout, const RmDataRecord* paper, BYTE* code, LONG* width, LONG* height);

int RmSelectInputTray(RmPDEV* pdev, const DEVMODEW* devmode, WORD* tray);
int RmIsFeatureAvailable(RmPDEV* pdev, DWORD bit, DWORD* answer);
// The tray's record (kind 5) or null; free it with RmFreeDataRecord.
RmDataRecord* RmGetTrayRecord(RmPDEV* pdev, WORD tray);
// Whether the tray's media may carry the paper-type command.
bool RmTrayAllowsPaperType(RmPDEV* pdev, WORD tray);

// Kinds of RmNeedsBlankBackFace.
inline constexpr int kRmBlankAtSheetChange = 0;
inline constexpr int kRmBlankAtJobEnd = 1;
inline constexpr int kRmBlankForCover = 2;
bool RmNeedsBlankBackFace(RmPDEV* pdev, int kind);
int RmWriteSeparatorOrBlank(RmPDEV* pdev, WORD tray, int kind);
int RmWriteNupBorders(RmPDEV* pdev);
