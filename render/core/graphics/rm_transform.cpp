/*
 * Turns a page matrix into PCL XL page operators, draws dashed marks at the corners and edge
 * centres of a sheet, computes where a cell grid lands, and decides whether page images are sent
 * turned. RmCheckTransform splits the matrix into origin, scale and a right-angle turn and writes
 * them in that order. RmDrawSheetFrameLines clears the page transform's valid flags while it draws
 * and puts them back before the reset. RmComputeOverlayPlacement hands its matrix to
 * RmSetPlacementDirections, which derives the cell order from the signs. RmQueryCodeClass takes a
 * paper class from the device codes first and from the tray records second.
 */
#include "render/core/graphics/rm_transform.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_nup_frames.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/page/rm_layout.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

using namespace rmxl;

constexpr WORD kIdResolutionX = 20;
constexpr BYTE kOpSetPageDefaultCtm = 0x74;
constexpr WORD kTrayRecords = 0x8002;

SHORT BaseRotation(DWORD orientation_code) {
  switch (orientation_code) {
    case 2:
      return 180;
    case 3:
      return 90;
    case 4:
      return 270;
    default:
      return 0;
  }
}

// One origin step: at most 32767, at least -32768.
SHORT Step(long long remaining) {
  if (remaining > 32767) return 32767;
  if (remaining < -32768) return -32768;
  return static_cast<SHORT>(remaining);
}

// A float truncated to an integer, kept within 32 bits.
long long Truncate(float value) {
  // NaN is the one value that differs from itself. It becomes 0 here, since the cast below has no
  // defined result for it.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return 2147483647LL;
  if (value <= -2147483648.0f) return -2147483648LL;
  return static_cast<long long>(value);
}

bool IsLargePaper(WORD code) { return code == 3 || code == 8 || code == 12 || code == 257 || code == 282; }
bool IsSmallPaper(WORD code) { return code == 1 || code == 9 || code == 13 || code == 258 || code == 283; }

// The class a device code gives (0 none); 0x0606 goes by the paper.
int ClassOfCode(WORD code, WORD paper) {
  switch (code) {
    case 0x0101:
    case 0x0202:
      return 1;
    case 0x0303:
    case 0x0404:
      return 2;
    case 0x0606:
      if (IsSmallPaper(paper)) return 2;
      if (IsLargePaper(paper)) return 1;
      // A paper in neither list gives 0, which makes RmQueryCodeClass go on to its next source.
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// Each round moves length from the short side q into the long side p. For (3, 4) the first round
// has r = 0.5625 and s = 0.1233, giving p = 4.986 and q = 0.370; the second already gives about
// 5.000. Working with the ratio q / p avoids squaring the sides, which could overflow a float.
float RmHypot(float a, float b) {
  float p = std::fabs(a), q = std::fabs(b);
  if (q > p) std::swap(p, q);
  // Also catches the zero vector, which would otherwise divide 0 by 0 in the loop.
  if (q == 0.0f) return p;
  for (int i = 0; i < 3; ++i) {
    const float r = (q / p) * (q / p);
    const float s = r / (r + 4.0f);
    p = p + 2.0f * s * p;
    q = q * s;
  }
  return p;
}

int RmCheckTransform(RmPDEV* pdev, const RmMatrix* m) {
  if (!RmIsValidPdev(pdev) || !pdev->stream || !m) return -1;
  int result = 0;
  SHORT angle = 0;
  float scale_x = 1.0f, scale_y = 1.0f;
  // Without b and c the matrix is upright or turned by 180. Opposite signs, or a zero on the
  // diagonal, count as mirrored and keep angle 0.
  if (m->b == 0.0f && m->c == 0.0f) {
    if (m->a > 0 && m->d > 0)
      angle = 0;
    else if (m->a < 0 && m->d < 0)
      angle = 180;
    else
      result |= RmXlComment(pdev, "MIRROR!!!");
    scale_x = std::fabs(m->a);
    scale_y = std::fabs(m->d);
  } else if (m->a == 0.0f && m->d == 0.0f) {
    if (m->b < 0 && m->c > 0) {
      angle = 90;
    } else if (m->b > 0 && m->c < 0) {
      angle = 270;
    } else {
      result |= RmXlComment(pdev, "MIRROR!!!");
      angle = 90;
    }
    scale_x = std::fabs(m->b);
    scale_y = std::fabs(m->c);
  } else {
    result |= RmXlComment(pdev, "CTM!!!");
    // A skewed or freely turned matrix keeps angle 0; just the lengths of its two rows survive, as
    // scales.
    scale_x = RmHypot(m->a, m->b);
    scale_y = RmHypot(m->c, m->d);
  }
  result |= RmXlSetPageRotation(pdev, BaseRotation(pdev->page.orientation_code));
  result |= RmStreamPutByte(pdev, kOpSetPageDefaultCtm);
  RmNotePageTransformWritten(pdev);
  long long rx = Truncate(m->tx), ry = Truncate(m->ty);
  // SetPageOrigin moves relative to the current origin, so the steps add up: tx = 70000 goes out
  // as 32767, 32767 and 4466. The axis that finishes first sends 0 from then on. The body runs
  // once even for a zero offset, so an origin is written in that case too.
  do {
    const SHORT sx = Step(rx), sy = Step(ry);
    if (RmXlSetPageOrigin(pdev, sx, sy) != 0) return -1;
    rx -= sx;
    ry -= sy;
  } while (rx != 0 || ry != 0);
  // Scale and turn follow the origin, so the offsets above count in unscaled dots.
  result |= RmXlSetPageScale(pdev, scale_x, scale_y);
  result |= RmXlSetPageRotation(pdev, angle);
  return result ? -1 : 0;
}

int RmSetFrameLineStyle(RmPDEV* pdev, LONG width_x, LONG width_y) {
  // Mean of both widths, rounded up: 2 and 3 give 3.
  int result = RmXlSetPenWidth(pdev, static_cast<WORD>((width_x + width_y + 1) / 2));
  result |= RmXlSetLineJoin(pdev, 1);
  result |= RmXlSetLineCap(pdev, 1);
  const WORD resolution = RmGetSettingWord(pdev, kIdResolutionX);
  // Dash and gap are 1/15 and 1/60 of an inch: 40 and 10 dots at 600 dpi.
  const WORD dash[2] = {static_cast<WORD>((resolution / 15) & 0xFF), static_cast<WORD>((resolution / 60) & 0xFF)};
  result |= RmXlSetLineDash(pdev, 2, dash, 0);
  result |= RmXlSetNullBrush(pdev);
  result |= RmXlSetROP(pdev, 0xF0);
  result |= RmXlSetColorSpace(pdev, 2);
  result |= RmXlSetPenRgb(pdev, 0, 0, 0);
  return result;
}

int RmDrawSheetFrameLines(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageTransform& transform = pdev->page.transform;
  // The flags are cleared while the marks are drawn in sheet coordinates and restored before
  // RmResetPageTransform, which therefore sees the page's own flags.
  const DWORD valid = transform.valid;
  transform.valid = 0;
  int result = RmXlSetClipToPage(pdev) != 0 ? -1 : 0;
  const RmLayoutSettings& layout = pdev->page.layout;
  RmLayoutSettings dots = layout;
  if (dots.resolution_x == 0) dots.resolution_x = 600;
  if (dots.resolution_y == 0) dots.resolution_y = 600;
  LONG width = RmTenthMmToDots(&dots, layout.paper.width, 1);
  LONG height = RmTenthMmToDots(&dots, layout.paper.height, 0);
  if (layout.orientation == 1) std::swap(width, height);
  const double lw_x = dots.resolution_x * 0.25 / 72.0, lw_y = dots.resolution_y * 0.25 / 72.0;
  // The inset is half a quarter-point line, rounded up, so that the stroke stays on the sheet: 600
  // dpi gives a line of 2.08 dots and an inset of 2.
  const LONG hx = static_cast<LONG>((lw_x + 1.999) * 0.5), hy = static_cast<LONG>((lw_y + 1.999) * 0.5);
  const LONG g = RmTenthMmToDots(&dots, 100, 1), h = RmTenthMmToDots(&dots, 100, 0);
  int lines = RmSetFrameLineStyle(pdev, static_cast<LONG>(lw_x), static_cast<LONG>(lw_y));
  const LONG left = hx, top = hy, right = width - hx, bottom = height - hy;
  const LONG segments[12][4] = {
      {left, bottom, left + g, bottom},
      {left, bottom, left, bottom - h},
      {left, top, left + g, top},
      {left, top, left, top + h},
      {right, bottom, right - g, bottom},
      {right, bottom, right, bottom - h},
      {right, top, right - g, top},
      {right, top, right, top + h},
      {width / 2 - g / 2, bottom, width / 2 + g / 2, bottom},
      {width / 2 - g / 2, top, width / 2 + g / 2, top},
      {left, height / 2 + h / 2, left, height / 2 - h / 2},
      {right, height / 2 + h / 2, right, height / 2 - h / 2},
  };
  for (const auto& s : segments) lines |= RmXlDrawLine(pdev, s[0], s[1], s[2], s[3]);
  if (RmSetPageTransform(pdev, &kRmIdentityMatrix) != 0) result = -1;
  transform.valid = valid;
  if (RmResetPageTransform(pdev) != 0) result = -1;
  return result != 0 ? -1 : lines;
}

// Fails unless each matrix row has exactly one nonzero entry. A quarter turn with b and c of
// opposite sign walks column by column from the last row up, so 3 rows run 2, 1, 0; the other
// accepted matrices, mirrored quarter turns included, run row by row from 0.
int RmSetPlacementDirections(RmPlacement* p) {
  if (!p) return -1;
  auto sign = [](float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  const int a = sign(p->matrix.a), b = sign(p->matrix.b), c = sign(p->matrix.c), d = sign(p->matrix.d);
  if ((a != 0) == (b != 0) || (c != 0) == (d != 0)) return -1;
  p->row_major = 1;
  p->column_step = 1;
  p->row_step = 1;
  if (!(a != 0 && d != 0 && a == d) && b != 0 && c != 0 && b != c) {
    p->row_step = -1;
    p->row_major = 0;
  }
  p->column_start = 0;
  p->column_end = static_cast<SHORT>(p->columns - 1);
  if (p->row_step == 1) {
    p->row_start = 0;
    p->row_end = static_cast<SHORT>(p->rows - 1);
  } else {
    p->row_start = static_cast<SHORT>(p->rows - 1);
    p->row_end = 0;
  }
  return p->row_start >= 0 && p->column_end >= 0 && (p->row_step == 1 || p->row_step == -1) ? 0 : -1;
}

int RmComputeOverlayPlacement(RmPDEV* pdev, const RmLayoutSettings* record, RmPlacement* out) {
  if (!record || !out) return -1;
  *out = RmPlacement{};
  out->columns = record->columns;
  out->rows = record->rows;
  // A cell is one sheet's printable area.  The grid is drawn as one sheet:
  // the cells side by side with the sheet's margins around them, the page
  // fitted to the whole grid.
  const RmPaperLayout& paper = record->paper;
  const LONG cell_width = record->custom_margins ? record->custom_width : paper.printable_width;
  const LONG cell_height = record->custom_margins ? record->custom_height : paper.printable_height;
  RmLayoutSettings grid = *record;
  // The outer margins count once and the cells repeat. Paper 2100 wide with 2000 printable, a left
  // margin of 50 and 2 columns gives a grid 4100 wide, 4000 printable, and a right margin of 50.
  grid.paper.width = paper.width + cell_width * (record->columns - 1);
  grid.paper.height = paper.height + cell_height * (record->rows - 1);
  grid.paper.printable_width = paper.printable_width * record->columns;
  grid.paper.printable_height = paper.printable_height * record->rows;
  grid.paper.margin_right = grid.paper.width - paper.margin_left - grid.paper.printable_width;
  grid.paper.margin_bottom = grid.paper.height - paper.margin_top - grid.paper.printable_height;
  grid.custom_width = record->custom_width * record->columns;
  grid.custom_height = record->custom_height * record->rows;
  // One page in one cell makes RmCellMatrix fit the page to the whole grid instead of to a single
  // cell.
  grid.pages_per_sheet = 1;
  grid.columns = grid.rows = 1;
  grid.rotated_cells = 0;
  grid.effective_rotation = grid.landscape;
  if (RmCellMatrix(pdev, &out->matrix, &grid, 0, 0) != 0) return -1;
  out->cell_width = RmTenthMmToDotsF(record, cell_width, 1);
  out->cell_height = RmTenthMmToDotsF(record, cell_height, 0);
  return RmSetPlacementDirections(out);
}

int RmLookupCodeClass(RmPDEV* pdev, WORD paper_source, WORD paper_code) {
  if (!RmIsValidPdev(pdev) || !pdev->data_a || !pdev->data_b) return 0;
  void* handle = nullptr;
  int kind = 0;
  // The paper source itself is the answer when the lookup fails, the record is of another kind or
  // the paper is not listed.
  int code = paper_source;
  if (RmGetDataValue(false, pdev->data_a, pdev->data_b, kTrayRecords, &paper_source, &kind, &handle) != kRmDataOk ||
      !handle)
    return code;
  auto* record = static_cast<RmDataRecord*>(handle);
  if (record->kind == 5) {
    const auto* tray = static_cast<const RmSizeKindRecord*>(record);
    // The two lists run in parallel; the shorter one bounds the index.
    const WORD count = std::min(tray->paper_codes.count, tray->class_codes.count);
    for (WORD i = 0; i < count; ++i)
      if (RmListWords(tray->paper_codes)[i] == paper_code) {
        code = RmListWords(tray->class_codes)[i];
        break;
      }
  }
  RmFreeDataRecord(&record, -1);
  return code;
}

// Returns 1 when the paper's class differs from the expected one. In mode 0 a landscape page
// expects 2, and 2-up or 8-up swaps that to 1, so a class 1 paper then returns 0. Without a paper
// code, or with no class found, the answer is 0.
int RmQueryCodeClass(RmPDEV* pdev, const RmCodeClassRequest* request) {
  if (!request || !request->paper_code) return 0;
  const WORD paper = *request->paper_code;
  int cls = 0;
  if (request->device_codes) {
    const WORD first = request->device_codes[0], second = request->device_codes[1];
    switch (first) {
      case 0x0101:
      case 0x0202:
      case 0x1101:
      case 0x1202:
        cls = 1;
        break;
      case 0x0303:
      case 0x0404:
      case 0x1303:
      case 0x1404:
        cls = 2;
        break;
      case 0x0606:
      case 0x1606:
        cls = ClassOfCode(0x0606, paper);
        break;
      default:
        break;
    }
    // The second code is consulted when the first decides nothing, and has no 0x1xxx forms.
    if (cls == 0) cls = ClassOfCode(second, paper);
  }
  if (cls == 0) {
    switch (RmLookupCodeClass(pdev, request->paper_source, paper)) {
      case 1:
        cls = 1;
        break;
      case 2:
        cls = 2;
        break;
      case 3:
        // Code 3 depends on the source: from source 4 setting_438 chooses between the classes,
        // from others it is class 2.
        cls = request->paper_source == 4 ? (request->setting_438 == 1 ? 2 : 1) : 2;
        break;
      default:
        return 0;
    }
  }
  int expected = request->landscape == 1 ? 2 : 1;
  if (request->mode == 0 && (request->nup == 2 || request->nup == 8)) expected = expected == 1 ? 2 : 1;
  // The target class replaces the expectation drawn from orientation and N-up.
  if (request->mode == 1) expected = request->target_class;
  return cls != expected ? 1 : 0;
}
