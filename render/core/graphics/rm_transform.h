// The page transform written as PCL XL page operators, the cut and
// registration marks of a sheet, the placement of a cell grid on the sheet,
// and the decision whether the images of a page go out turned by 90 degrees.
#pragma once

#include "platform/wintypes.h"
#include "render/core/page/rm_page_state.h"

struct RmPDEV;

// Writes SetPageRotation (the base rotation of the orientation code),
// SetPageDefaultCTM, SetPageOrigin steps, SetPageScale and SetPageRotation;
// "MIRROR!!!" or "CTM!!!" marks what the operators cannot express.
int RmCheckTransform(RmPDEV* pdev, const RmMatrix* transform);
// The length of (a, b) by three rounds of the cubic iteration.
float RmHypot(float a, float b);

// Corner and centre marks of the sheet, then the identity transform and a
// reset graphics state.
int RmDrawSheetFrameLines(RmPDEV* pdev);
int RmSetFrameLineStyle(RmPDEV* pdev, LONG width_x, LONG width_y);

// Where the cells of a grid go on the sheet and in which order.
struct RmPlacement {
  RmMatrix matrix;  // of cell 0
  float cell_width, cell_height;
  WORD columns, rows;
  LONG row_major;
  SHORT column_start, column_end, row_end, column_step, row_start, row_step;
};
// The grid of `record` (columns and rows of cells, a cell being one sheet's
// printable area) with the page fitted to the whole grid: cell 0's placement
// and the cell size in dots.
int RmComputeOverlayPlacement(RmPDEV* pdev, const RmLayoutSettings* record, RmPlacement* out);
int RmSetPlacementDirections(RmPlacement* placement);

// Whether the images of a page are sent turned.
struct RmCodeClassRequest {
  LONG landscape;
  const WORD* paper_code;
  WORD paper_source;
  BYTE setting_438;
  LONG mode;  // 0 normal, 1 with a target class
  WORD nup;
  LONG target_class;
  const WORD* device_codes;  // two codes
};
int RmQueryCodeClass(RmPDEV* pdev, const RmCodeClassRequest* request);
// The class code of a paper in the tray record's lists (the record's own
// key when no entry matches).
int RmLookupCodeClass(RmPDEV* pdev, WORD paper_source, WORD paper_code);
