// The layout of a sheet: the layout settings record read from the job's
// settings, the conversion from 0.1 mm to dots, placement matrices, the N-up
// cell grid with its order, scale and alignment, the booklet page arithmetic,
// and the page transform through which every drawing of a page is placed.
//
// Cells are computed in sheet dots with y measured upwards from the sheet's
// bottom edge; the sheet placement turns that into page-stream coordinates
// (y downwards from the sheet's top-left corner, the printer's page origin).
// Results are 0 or -1.
#pragma once

#include "platform/wintypes.h"
#include "render/core/job/rm_job_attributes.h"
#include "render/core/page/rm_page_state.h"

struct RmPDEV;

// A rectangle in dots.
struct RmRectL {
  LONG left, top, right, bottom;
};
struct RmRectF {
  float left, top, right, bottom;
};

// Fills the record after its paper layout, orientation and page block (which
// the caller has set): -1 for a setting value the layout does not know.
int RmLoadLayoutSettings(RmLayoutSettings* record, RmPDEV* pdev, const JobAttributes* attributes,
                         const DEVMODEW* devmode, const BYTE* private_devmode);

// value * resolution / 254 (axis 1 horizontal, else vertical); 0 without a
// record or with a resolution of 0.
float RmTenthMmToDotsF(const RmLayoutSettings* record, LONG value, int axis);
LONG RmTenthMmToDots(const RmLayoutSettings* record, LONG value, int axis);

// The matrix that applies `first`, then `second` (result may alias either).
int RmConcatMatrix(RmMatrix* result, const RmMatrix* first, const RmMatrix* second);
// (x, y) through the matrix.
void RmApplyMatrix(const RmMatrix* m, float x, float y, float* out_x, float* out_y);

// The placement of cell n (0 to 31) on side k (0 front, 1 back): page dots
// (y down, from the page's paper corner) to page-stream dots (y down, from
// the sheet's corner), the page's printable area on its cell.
int RmCellMatrix(RmPDEV* pdev, RmMatrix* out, const RmLayoutSettings* record, int cell, int side);
// The rectangle of cell n on side k in sheet dots, y measured from the
// sheet's bottom edge (top above bottom).
int RmCellRect(RmRectL* out, RmPDEV* pdev, const RmLayoutSettings* record, int cell, int side);
// The same rectangle before it is cut to whole dots.
int RmCellRectF(RmRectF* out, RmPDEV* pdev, const RmLayoutSettings* record, int cell, int side);
// A page of the job's paper size (the sheet's page-size block) in the
// current cell, for the poster frame lines.
int RmNupPageMatrix(RmPDEV* pdev, RmMatrix* out, const RmLayoutSettings* record);
// The current cell with the page's origin moved to (x, y) dots, for the
// page-information escape.
int RmEscapeCellMatrix(RmPDEV* pdev, RmMatrix* out, const RmLayoutSettings* record, float x, float y);
// The whole sheet as one cell with scaling and offsets off.
int RmSheetMatrix(RmPDEV* pdev, RmMatrix* out, const RmLayoutSettings* record);

// Whether the half-turn code turns a sheet of that orientation (1
// landscape) by 180 degrees.
bool RmIsHalfTurned(const RmLayoutSettings* record, DWORD landscape);

// Sets the page transform: nothing when the same valid matrix is current,
// else the transform is written (RmCheckTransform) and becomes current.
int RmSetPageTransform(RmPDEV* pdev, const RmMatrix* matrix);
// Forgets the page's cached graphics state and the current matrix.
int RmResetPageTransform(RmPDEV* pdev);

// Booklet arithmetic over the pages a to b of a subset, c the cover flag.
int RmBookletSideCount(int first, int last, int cover);
// The page on side i at position p (0 left, 1 right); -100 for a blank side.
int RmBookletPageNumber(int first, int last, int side, int binding, int position, int face, int cover);
// The placement of a booklet page on its half sheet: position 0 the left
// half as the sheet reads (turned a quarter clockwise, the half below the
// fold in the page stream), 1 the right half, above the fold (binding 2
// turns the sheet by 180 degrees, the halves with it).  The page is turned
// by 90 degrees with its top towards the sheet's left edge, fitted into its
// half beside
// the binding margin, kept against the fold, and moved towards the fold by
// the creep size (0.01 mm) for each sheet past `creep_step`.
int RmBookletMatrix(RmPDEV* pdev, const RmLayoutSettings* record, int position, int sheet_index, int creep_step,
                    RmMatrix* out);
// Splits n pages into subsets of at most `sheets` sheets: the subset count;
// with a list, its first and last pages as pairs (2 entries per subset).
int RmBookletSubsets(int pages, int reverse, int sheets, int* list);
