// The frames around the cells of an N-up sheet, the line writer they use,
// the matrix that places a page image on a booklet half-sheet, and the test
// whether the paper-type command may be written for a tray and paper type.
#pragma once

#include "platform/wintypes.h"
#include "render/core/page/rm_page_state.h"

struct RmPDEV;
struct RmDataRecord;

// The frames of cells 0 to count - 1 of the current sheet: 0, or -1 when an
// operator failed (the rest is still drawn).
int RmDrawNupPageBorders(RmPDEV* pdev, int count);
// NewPath, SetCursor, LinePath, PaintPath.
int RmXlDrawLine(RmPDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2);
// T(q, r) then V(p), the input, V(s); V(t) flips y about t.
int RmBuildImageMatrix(const RmMatrix* in, RmMatrix* out, float p, float q, float r, float s);
// 1 when the paper-type command may be written, 0 when not.
int RmPaperTypeAllowed(RmPDEV* pdev, const RmDataRecord* tray, DWORD paper_type);
// The paper-type flag of the device-data record (record ID 0x8002 or
// 0x8003) of that value: 1 when it cannot be read or carries no flag.
int RmPaperTypeFlag(RmPDEV* pdev, WORD value, WORD record_id);
