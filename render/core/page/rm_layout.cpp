#include "render/core/page/rm_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/core/graphics/rm_transform.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kIdOrientation = 7;
constexpr WORD kIdDuplex = 16;
constexpr WORD kIdResolutionX = 20;
constexpr WORD kIdZoomPercent = 263;
constexpr WORD kIdNupOrder = 264;
constexpr WORD kIdGutterSide = 267;
constexpr WORD kIdGutterFront = 268;
constexpr WORD kIdGutterBack = 269;
constexpr WORD kIdNupLandscape = 294;
constexpr WORD kIdPagesPerSheet = 295;
constexpr WORD kIdBinding = 322;
constexpr WORD kIdBindingMargin = 324;
constexpr WORD kIdAlignment = 382;
constexpr WORD kIdHalfTurn = 437;
constexpr WORD kIdOffsetMode = 459;
constexpr WORD kIdOffsetX = 460;
constexpr WORD kIdOffsetY = 461;
constexpr WORD kIdPaperThickness = 480;
constexpr WORD kIdCreepSize = 481;
constexpr WORD kIdCreepMargin = 482;
constexpr WORD kIdZoom = 1281;
constexpr WORD kId1283 = 1283;
constexpr WORD kIdBindingMarginFlag = 1291;
constexpr WORD kIdCreepFlag = 1292;
constexpr WORD kIdCreepOn = 1363;
constexpr WORD kIdNormalCreep = 4370;
constexpr WORD kIdThickCreep = 4371;

BYTE ByteSetting(RmPDEV* pdev, WORD id) { return static_cast<BYTE>(RmGetSettingById(pdev, nullptr, id, kRmTypeByte)); }
LONG LongSetting(RmPDEV* pdev, WORD id) { return static_cast<LONG>(RmGetSettingLong(pdev, id)); }

bool BoxPrintConstant(RmPDEV* pdev) {
  char value[16] = {};
  return pdev->plugin && pdev->plugin->GetDeviceKeyword("*CapSupport_CONST_BOXPRINT:", sizeof(value), value) &&
         std::strcmp(value, "True") == 0;
}

// Grid of a pages-per-sheet value: false for a value the layout does not know.
bool Grid(WORD pages, WORD* columns, WORD* rows) {
  switch (pages) {
    case 1:
      *columns = 1, *rows = 1;
      return true;
    case 2:
      *columns = 1, *rows = 2;
      return true;
    case 4:
      *columns = 2, *rows = 2;
      return true;
    case 8:
      *columns = 2, *rows = 4;
      return true;
    case 9:
      *columns = 3, *rows = 3;
      return true;
    case 16:
      *columns = 4, *rows = 4;
      return true;
    case 32:
      *columns = 4, *rows = 8;
      return true;
    default:
      return false;
  }
}

// The creep size by paper thickness, kept within the device's range.
bool CreepSize(RmPDEV* pdev, LONG* size) {
  WORD id = 0;
  const char* feature = nullptr;
  switch (ByteSetting(pdev, kIdPaperThickness)) {
    case 0:
      id = kIdNormalCreep, feature = "NormalPaperCreepSize";
      break;
    case 1:
      id = kIdThickCreep, feature = "ThickPaperCreepSize";
      break;
    case 2:
      id = kIdCreepSize, feature = "CreepSize";
      break;
    default:
      return false;
  }
  LONG value = LongSetting(pdev, id);
  LONG minimum = 0, maximum = 0;
  if (RmGetFeatureRange(pdev->plugin, feature, &minimum, &maximum) && minimum <= maximum)
    value = std::clamp(value, minimum, maximum);
  *size = value;
  return true;
}

int LoadBooklet(RmLayoutSettings* r, RmPDEV* pdev) {
  r->booklet = 1;
  r->nup_booklet = r->pages_per_sheet > 1;
  switch (LongSetting(pdev, kIdBinding)) {
    case 0:
      r->binding = 1;
      break;
    case 1:
      r->binding = 2;
      break;
    default:
      return -1;
  }
  r->binding_margin_flag = LongSetting(pdev, kIdBindingMarginFlag) != 0;
  r->binding_margin = r->binding_margin_flag ? LongSetting(pdev, kIdBindingMargin) : 0;
  r->creep_flag = LongSetting(pdev, kIdCreepFlag) != 0;
  r->creep_on = LongSetting(pdev, kIdCreepOn) != 0;
  r->creep_size = 0;
  if (r->creep_on && !CreepSize(pdev, &r->creep_size)) return -1;
  r->creep_margin = 0;
  if (r->creep_flag) {
    r->creep_margin = LongSetting(pdev, kIdCreepMargin);
    LONG minimum = 0, maximum = 0;
    if (RmGetFeatureRange(pdev->plugin, "CreepMarginSize", &minimum, &maximum) &&
        (r->creep_margin < minimum || r->creep_margin > maximum))
      return -1;
  }
  return 0;
}

// A placement matrix in double precision, for the products of one cell.
struct MatrixD {
  double a, b, c, d, tx, ty;
};

MatrixD Then(const MatrixD& f, const MatrixD& s) {
  return MatrixD{f.a * s.a + f.b * s.c, f.a * s.b + f.b * s.d,          f.c * s.a + f.d * s.c,
                 f.c * s.b + f.d * s.d, f.tx * s.a + f.ty * s.c + s.tx, f.tx * s.b + f.ty * s.d + s.ty};
}

// A value within a ten-thousandth of a whole number is that number, so that
// a page that fills its cell exactly gets the exact identity.
float Snap(double value) {
  const double whole = std::round(value);
  return static_cast<float>(std::fabs(value - whole) < 1e-4 ? whole : value);
}

RmMatrix ToMatrix(const MatrixD& m) {
  return RmMatrix{Snap(m.a), Snap(m.b), Snap(m.c), Snap(m.d), Snap(m.tx), Snap(m.ty)};
}

double DotsD(const RmLayoutSettings& r, LONG value, int axis) {
  const LONG resolution = axis == 1 ? r.resolution_x : r.resolution_y;
  return static_cast<double>(value) * resolution / 254.0;
}

// The working record of one cell computation, in dots, y upwards from the
// sheet's bottom edge.
struct Work {
  double sheet_w, sheet_h;
  // The area the cells share: left, bottom, right, top.
  double x0, y0, x1, y1;
  // The page's printable area as drawn (landscape pages exchanged), and
  // its corner in the page's dots, which count from the page's paper corner.
  double page_w, page_h;
  double page_left, page_top;
};

Work LoadWork(const RmLayoutSettings& r) {
  Work w{};
  const RmPaperLayout& p = r.paper;
  w.sheet_w = DotsD(r, p.width, 1);
  w.sheet_h = DotsD(r, p.height, 0);
  LONG left = p.margin_left, top = p.margin_top, width = p.printable_width, height = p.printable_height;
  if (r.custom_margins) {
    left = r.custom_left;
    top = r.custom_top;
    width = r.custom_width;
    height = r.custom_height;
  }
  w.x0 = DotsD(r, left, 1);
  w.x1 = DotsD(r, left + width, 1);
  w.y1 = w.sheet_h - DotsD(r, top, 0);
  w.y0 = w.sheet_h - DotsD(r, top + height, 0);
  const RmPaperLayout& page = r.page;
  const bool turned = r.landscape != 0;
  w.page_w = DotsD(r, turned ? page.printable_height : page.printable_width, 1);
  w.page_h = DotsD(r, turned ? page.printable_width : page.printable_height, 0);
  // A landscape page lies with its top to the sheet's left edge: its left
  // margin is the paper's bottom one, its top margin the paper's left one.
  w.page_left = DotsD(r, turned ? page.margin_bottom : page.margin_left, 1);
  w.page_top = DotsD(r, turned ? page.margin_left : page.margin_top, 0);
  return w;
}

void ApplyGutter(const RmLayoutSettings& r, Work& w, int side) {
  if (r.gutter_side == 0) return;
  const bool back = side == 1 && r.duplex != 0;
  DWORD edge = r.gutter_side;
  if (back && r.duplex == 2) edge = edge == 1 ? 2 : edge == 2 ? 1 : edge;
  if (back && r.duplex == 1) edge = edge == 3 ? 4 : edge == 4 ? 3 : edge;
  const bool horizontal = edge == 1 || edge == 2;
  const double width = DotsD(r, back ? r.gutter_back : r.gutter_front, horizontal ? 1 : 0);
  const bool narrow = r.setting_1283 != 0;
  double shift = 0;
  switch (edge) {
    case 1:  // left edge
      if (w.x0 < width) shift = width - w.x0, w.x0 += shift, w.x1 += narrow ? 0 : shift;
      break;
    case 2:  // right edge
      if (w.sheet_w - w.x1 < width) shift = width - (w.sheet_w - w.x1), w.x1 -= shift, w.x0 -= narrow ? 0 : shift;
      break;
    case 3:  // top edge
      if (w.sheet_h - w.y1 < width) shift = width - (w.sheet_h - w.y1), w.y1 -= shift, w.y0 -= narrow ? 0 : shift;
      break;
    default:  // bottom edge
      if (w.y0 < width) shift = width - w.y0, w.y0 += shift, w.y1 += narrow ? 0 : shift;
      break;
  }
}

void ApplyOffsets(const RmLayoutSettings& r, Work& w) {
  if (!r.offset_mode) return;
  double dx = DotsD(r, r.offset_x, 1), dy = DotsD(r, r.offset_y, 0);
  if (r.effective_rotation) {
    const double h = dx;
    dx = -dy;
    dy = h;
  }
  w.x0 += dx, w.x1 += dx, w.y0 += dy, w.y1 += dy;
}

int OrderType(const RmLayoutSettings& r) {
  const WORD o = r.nup_order;
  const bool rotated = r.effective_rotation != 0;
  if (r.pages_per_sheet == 1) return 4;
  if (r.pages_per_sheet == 2) {
    const bool listed = o == 1 || o == 3 || o == 4;
    return rotated ? (listed ? 1 : 5) : (listed ? 5 : 1);
  }
  if (rotated) {
    switch (o) {
      case 3:
        return 1;
      case 4:
        return 0;
      case 5:
        return 5;
      case 6:
        return 4;
      default:
        return 0;
    }
  }
  switch (o) {
    case 3:
      return 4;
    case 4:
      return 5;
    case 5:
      return 6;
    case 6:
      return 7;
    default:
      return 0;
  }
}

void CellPosition(int type, int i, int columns, int rows, int* m, int* k) {
  switch (type) {
    case 0:
      *m = i % columns, *k = i / columns;
      break;
    case 1:
      *m = i / rows, *k = i % rows;
      break;
    case 2:
      *m = columns - 1 - i % columns, *k = i / columns;
      break;
    case 3:
      *m = columns - 1 - i / rows, *k = i % rows;
      break;
    case 4:
      *m = i % columns, *k = rows - 1 - i / columns;
      break;
    case 5:
      *m = i / rows, *k = rows - 1 - i % rows;
      break;
    case 6:
      *m = columns - 1 - i % columns, *k = rows - 1 - i / columns;
      break;
    default:
      *m = columns - 1 - i / rows, *k = rows - 1 - i % rows;
      break;
  }
}

// The alignment code after the back-side and booklet-sheet mirrors.
DWORD Alignment(RmPDEV* pdev, const RmLayoutSettings& r, int side) {
  DWORD code = r.alignment;
  const bool rotated = r.effective_rotation != 0;
  // Mirrors to the opposite corner or edge of the binding axis.
  auto mirror = [rotated](DWORD c) -> DWORD {
    if (rotated) return c == 0 ? 3 : c == 3 ? 0 : c == 1 ? 2 : c == 2 ? 1 : c;
    return c == 0 ? 1 : c == 1 ? 0 : c == 2 ? 3 : c == 3 ? 2 : c;
  };
  if (side == 1 && r.duplex != 0) code = mirror(code);
  if (r.nup_booklet && pdev && r.pages_per_sheet) {
    const int logical = pdev->page.logical_pages < 0 ? 0 : pdev->page.logical_pages;
    if ((logical / r.pages_per_sheet) % 2 == 1) code = mirror(code);
  }
  return code;
}

struct Cell {
  MatrixD matrix;  // the page's printable area (y up) to the sheet (y up)
  double x0, y0, x1, y1;
};

int ComputeCells(RmPDEV* pdev, const RmLayoutSettings& r, int cell, int side, Cell* out) {
  if (cell < 0 || cell >= 32 || (side != 0 && side != 1) || r.columns == 0 || r.rows == 0) return -1;
  Work w = LoadWork(r);
  ApplyGutter(r, w, side);
  ApplyOffsets(r, w);
  const int columns = r.columns, rows = r.rows;
  const double cell_w = (w.x1 - w.x0) / columns;
  const double cell_h = (w.y1 - w.y0) / rows;
  const bool rotated = r.effective_rotation != 0;
  // The page as it lies in the cell.
  const double lying_w = rotated ? w.page_h : w.page_w;
  const double lying_h = rotated ? w.page_w : w.page_h;
  double s = 1.0;
  if (r.zoom)
    s = r.zoom_percent / 100.0;
  else if (lying_w > 0 && lying_h > 0)
    s = std::min(cell_w / lying_w, cell_h / lying_h);
  int m = 0, k = 0;
  CellPosition(OrderType(r), cell % (columns * rows), columns, rows, &m, &k);
  // Rows are counted upwards from the bottom of the shared area, in the
  // sheet's y-up space: the order types that start at the top row give
  // their first cell the row rows - 1.
  const double left = w.x0 + m * cell_w;
  const double bottom = w.y0 + k * cell_h;
  const double top = bottom + cell_h;
  const double free_x = cell_w - s * lying_w;
  const double free_y = cell_h - s * lying_h;
  double dx = 0, dy = 0;
  const DWORD align = Alignment(pdev, r, side);
  if (!rotated) {
    // Anchored at the cell's top-left corner.
    dy = free_y;
    switch (align) {
      case 1:
        dx = free_x;
        break;
      case 2:
        dx = free_x, dy = 0;
        break;
      case 3:
        dy = 0;
        break;
      case 4:
        dx = free_x / 2, dy = free_y / 2;
        break;
      default:
        break;
    }
  } else {
    switch (align) {
      case 1:
        dy = free_y;
        break;
      case 2:
        dx = free_x, dy = free_y;
        break;
      case 3:
        dx = free_x;
        break;
      case 4:
        dx = free_x / 2, dy = free_y / 2;
        break;
      default:
        break;
    }
  }
  MatrixD placed = rotated ? MatrixD{0.0, s, -s, 0.0, left + s * lying_w + dx, bottom + dy}
                           : MatrixD{s, 0.0, 0.0, s, left + dx, bottom + dy};
  if (RmIsHalfTurned(&r, r.orientation)) placed = Then(placed, MatrixD{-1.0, 0.0, 0.0, -1.0, w.sheet_w, w.sheet_h});
  out->matrix = placed;
  out->x0 = left;
  out->x1 = left + cell_w;
  out->y0 = bottom;
  out->y1 = top;
  return 0;
}

// Page (y down, from its paper corner) to the page stream (y down, from the
// sheet's top-left corner, where the printer's page origin lies): the page's
// printable area, moved to its own corner and turned y up, is what the cell
// places; the cell lies in the sheet's printable area already, so nothing
// moves after the flip.  One page of the sheet's own paper stays where it
// is; a landscape page's paper covers the turned sheet.
MatrixD SheetPlacement(const RmLayoutSettings& r, const Cell& cell) {
  const Work w = LoadWork(r);
  const MatrixD printable_corner{1.0, 0.0, 0.0, 1.0, -w.page_left, -w.page_top};
  const MatrixD page_up{1.0, 0.0, 0.0, -1.0, 0.0, w.page_h};
  const MatrixD sheet_down{1.0, 0.0, 0.0, -1.0, 0.0, w.sheet_h};
  return Then(Then(Then(printable_corner, page_up), cell.matrix), sheet_down);
}

}  // namespace

float RmTenthMmToDotsF(const RmLayoutSettings* record, LONG value, int axis) {
  if (!record) return 0.0f;
  const LONG resolution = axis == 1 ? record->resolution_x : record->resolution_y;
  if (resolution == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(value) * resolution / 254.0);
}

LONG RmTenthMmToDots(const RmLayoutSettings* record, LONG value, int axis) {
  return static_cast<LONG>(RmTenthMmToDotsF(record, value, axis));
}

int RmConcatMatrix(RmMatrix* result, const RmMatrix* f, const RmMatrix* s) {
  if (!result || !f || !s) return -1;
  const RmMatrix r{f->a * s->a + f->b * s->c, f->a * s->b + f->b * s->d,           f->c * s->a + f->d * s->c,
                   f->c * s->b + f->d * s->d, f->tx * s->a + f->ty * s->c + s->tx, f->tx * s->b + f->ty * s->d + s->ty};
  *result = r;
  return 0;
}

void RmApplyMatrix(const RmMatrix* m, float x, float y, float* out_x, float* out_y) {
  if (!m) return;
  if (out_x) *out_x = m->a * x + m->c * y + m->tx;
  if (out_y) *out_y = m->b * x + m->d * y + m->ty;
}

int RmLoadLayoutSettings(RmLayoutSettings* r, RmPDEV* pdev, const JobAttributes* a, const DEVMODEW*, const BYTE*) {
  if (!r || !RmIsValidPdev(pdev) || !a) return -1;
  const bool mailbox = a->job_type == kRmJobTypeMailbox;
  const BYTE half_turn = ByteSetting(pdev, kIdHalfTurn);
  if (half_turn > 3) return -1;
  r->half_turn = half_turn;
  switch (LongSetting(pdev, kIdDuplex)) {
    case 1:
      r->duplex = 0;
      break;
    case 2:
      r->duplex = 2;
      break;
    case 3:
      r->duplex = 1;
      break;
    default:
      return -1;
  }
  if (a->poster || a->booklet || mailbox) r->duplex = 0;
  switch (LongSetting(pdev, kIdGutterSide)) {
    case 0:
      r->gutter_side = 0;
      break;
    case 1:
    case 3:
      r->gutter_side = 1;
      break;
    case 2:
    case 7:
      r->gutter_side = 2;
      break;
    case 4:
    case 8:
      r->gutter_side = 4;
      break;
    case 5:
    case 6:
      r->gutter_side = 3;
      break;
    default:
      return -1;
  }
  if (a->poster || a->booklet || (mailbox && BoxPrintConstant(pdev))) r->gutter_side = 0;
  r->gutter_front = r->gutter_side ? LongSetting(pdev, kIdGutterFront) : 0;
  r->gutter_back = r->gutter_side ? LongSetting(pdev, kIdGutterBack) : 0;
  const BYTE offset_mode = ByteSetting(pdev, kIdOffsetMode);
  r->offset_mode = offset_mode == 1 || offset_mode == 2 ? offset_mode : 0;
  r->offset_x = r->offset_mode == 1 ? LongSetting(pdev, kIdOffsetX) : 0;
  r->offset_y = r->offset_mode == 1 ? LongSetting(pdev, kIdOffsetY) : 0;
  r->custom_margins = pdev->margins_specified ? 1 : 0;
  if (r->custom_margins) {
    r->custom_left = pdev->margins.left;
    r->custom_top = pdev->margins.top;
    r->custom_width = r->paper.width - pdev->margins.left - pdev->margins.right;
    r->custom_height = r->paper.height - pdev->margins.top - pdev->margins.bottom;
  }
  r->zoom = LongSetting(pdev, kIdZoom) != 0;
  r->zoom_percent = r->zoom ? LongSetting(pdev, kIdZoomPercent) : 100;
  r->scale_x = r->scale_y = r->zoom_percent * 100;
  if (r->zoom_percent <= 24 || r->zoom_percent > 400) return -1;
  if (r->scale_x <= 2499 || r->scale_x > 40000) return -1;
  r->setting_1283 = !r->zoom && LongSetting(pdev, kId1283) != 0;
  const LONG order = LongSetting(pdev, kIdNupOrder);
  if (order < 0 || order > 6) return -1;
  r->nup_order = static_cast<WORD>(order);
  const LONG pages = LongSetting(pdev, kIdPagesPerSheet);
  if (pages < 1 || pages > 32) return -1;
  r->pages_per_sheet = static_cast<WORD>(pages);
  if (!Grid(r->pages_per_sheet, &r->columns, &r->rows)) return -1;
  LONG landscape = LongSetting(pdev, kIdNupLandscape);
  if (landscape == 0) landscape = LongSetting(pdev, kIdOrientation);
  if (landscape != 1 && landscape != 2) return -1;
  r->landscape = landscape == 2;
  r->rotated_cells = pages == 2 || pages == 8 || pages == 32;
  r->effective_rotation = r->landscape ^ r->rotated_cells;
  const LONG alignment = LongSetting(pdev, kIdAlignment);
  r->alignment = alignment >= 1 && alignment <= 4 ? static_cast<DWORD>(alignment) : 0;
  r->poster = a->poster ? 1 : 0;
  r->tiles_x = r->tiles_y = 1;
  if (a->poster) {
    if (a->poster_columns < 1 || a->poster_columns > 4 || a->poster_rows < 1 || a->poster_rows > 4) return -1;
    r->pages_per_sheet = 1;
    r->columns = r->rows = 1;
    r->rotated_cells = 0;
    r->effective_rotation = r->landscape;
    r->nup_order = 0;
    r->tiles_x = a->poster_columns;
    r->tiles_y = a->poster_rows;
  }
  if (r->pages_per_sheet > 1) {
    r->zoom = 0;
    r->zoom_percent = 100;
    r->scale_x = r->scale_y = 10000;
  }
  LONG resolution = LongSetting(pdev, kIdResolutionX);
  if (resolution <= 0) resolution = 600;
  r->resolution_x = r->resolution_y = resolution;
  r->booklet = r->nup_booklet = r->binding = r->binding_margin_flag = 0;
  r->binding_margin = r->creep_size = r->creep_margin = 0;
  r->creep_flag = r->creep_on = 0;
  if (a->booklet) return LoadBooklet(r, pdev);
  return 0;
}

int RmCellMatrix(RmPDEV* pdev, RmMatrix* out, const RmLayoutSettings* record, int cell, int side) {
  if (!out || !record) return -1;
  Cell c{};
  if (ComputeCells(pdev, *record, cell, side, &c) != 0) return -1;
  const bool placement = pdev && pdev->page.page_info_placement;
  *out = ToMatrix(record->nup_booklet || placement ? c.matrix : SheetPlacement(*record, c));
  return 0;
}

int RmCellRectF(RmRectF* out, RmPDEV* pdev, const RmLayoutSettings* record, int cell, int side) {
  if (!out || !record) return -1;
  Cell c{};
  if (ComputeCells(pdev, *record, cell, side, &c) != 0) return -1;
  *out =
      RmRectF{static_cast<float>(c.x0), static_cast<float>(c.y1), static_cast<float>(c.x1), static_cast<float>(c.y0)};
  return 0;
}

int RmCellRect(RmRectL* out, RmPDEV* pdev, const RmLayoutSettings* record, int cell, int side) {
  RmRectF f{};
  if (!out || RmCellRectF(&f, pdev, record, cell, side) != 0) return -1;
  *out = RmRectL{static_cast<LONG>(f.left), static_cast<LONG>(f.top), static_cast<LONG>(f.right),
                 static_cast<LONG>(f.bottom)};
  return 0;
}

int RmSheetMatrix(RmPDEV*, RmMatrix* out, const RmLayoutSettings* record) {
  if (!out || !record) return -1;
  // The sheet drawn as itself: with every scale and offset off the cell, the
  // page flip and the sheet flip cancel out.
  *out = kRmIdentityMatrix;
  return 0;
}

int RmNupPageMatrix(RmPDEV* pdev, RmMatrix* out, const RmLayoutSettings* record) {
  if (!RmIsValidPdev(pdev) || !out || !record) return -1;
  RmLayoutSettings copy = *record;
  copy.page = pdev->page.page_size;
  return RmCellMatrix(pdev, out, &copy, pdev->page.cell_count, pdev->page.side_index);
}

int RmEscapeCellMatrix(RmPDEV* pdev, RmMatrix* out, const RmLayoutSettings* record, float x, float y) {
  if (!RmIsValidPdev(pdev) || !out || !record) return -1;
  RmMatrix cell{};
  if (RmCellMatrix(pdev, &cell, record, pdev->page.cell_count, pdev->page.side_index) != 0) return -1;
  // The page's origin first moves to (x, y), then the cell places it.
  const RmMatrix origin{1.0f, 0.0f, 0.0f, 1.0f, x, y};
  return RmConcatMatrix(out, &origin, &cell);
}

bool RmIsHalfTurned(const RmLayoutSettings* r, DWORD landscape) {
  if (!r) return false;
  return (r->half_turn == 1 && landscape == 1) || (r->half_turn == 2 && landscape == 0) || r->half_turn == 3;
}

int RmSetPageTransform(RmPDEV* pdev, const RmMatrix* matrix) {
  if (!RmIsValidPdev(pdev) || !matrix) return -1;
  RmPageTransform& t = pdev->page.transform;
  if (t.valid && std::memcmp(&t.current, matrix, sizeof(RmMatrix)) == 0) return 0;
  if (RmCheckTransform(pdev, matrix) != 0) return -1;
  t.current = *matrix;
  t.valid = 1;
  return 0;
}

int RmResetPageTransform(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  // The page stream has one graphics-state layer here; the cache is that layer.
  RmResetGraphicsState(pdev);
  pdev->page.transform.current = RmMatrix{};
  pdev->page.transform.valid = 0;
  return 0;
}

int RmBookletSideCount(int first, int last, int cover) {
  if (!cover || first != 0) return ((last - first + 4) / 4) * 2;
  return ((last + 6) / 4) * 2 - 1;
}

int RmBookletPageNumber(int first, int last, int side, int binding, int position, int face, int cover) {
  const int s = RmBookletSideCount(first, last, cover);
  int page = 0;
  if (!face) {
    const int adjust = first == 0 && cover && s == side + 1 ? 1 : 0;
    const bool swap = (((side + adjust) % 2 == 1) != (binding == 1)) != (position == 1);
    page = first + s + (swap ? -side - 1 : side);
  } else {
    const int adjust = first == 0 && cover && side != 0 ? 1 : 0;
    const bool swap = (((side + adjust) % 2 == 1) != (binding == 1)) != (position == 1);
    page = swap ? first + 2 * s - side - 1 : first + side;
  }
  return page > last ? -100 : page;
}

int RmBookletMatrix(RmPDEV*, const RmLayoutSettings* record, int position, int sheet_index, int creep_step,
                    RmMatrix* out) {
  if (!record || !out || (position != 0 && position != 1) || record->resolution_x == 0 || record->resolution_y == 0)
    return -1;
  const RmLayoutSettings& r = *record;
  const Work w = LoadWork(r);
  const double fold = (w.y0 + w.y1) / 2;
  const double margin = r.binding_margin_flag ? DotsD(r, r.binding_margin, 0) : 0.0;
  // The creep margin is the room the page keeps beside the binding margin;
  // each sheet past the creep step moves the page into it by the creep
  // size, never further.
  const double room = r.creep_flag ? DotsD(r, r.creep_margin, 0) : 0.0;
  const double step = r.creep_on ? DotsD(r, r.creep_size, 0) / 10.0 : 0.0;
  const double creep = std::min(room, step * std::max(0, sheet_index - creep_step));
  // The page is turned with its top towards the sheet's left edge, so the
  // sheet reads turned a quarter clockwise: its lower half (y up) is the
  // left one, its upper half the right one.  Binding 2 turns the whole
  // sheet by 180 degrees below, which keeps position 0 on the reading left.
  double low = 0, high = 0;  // the page's area in its half
  if (position == 1) {
    low = fold + margin + room;
    high = w.y1;
  } else {
    low = w.y0;
    high = fold - margin - room;
  }
  const double half_w = w.x1 - w.x0, half_h = high - low;
  // The page lies turned in its half (its width along the sheet's height).
  const double lying_w = w.page_h, lying_h = w.page_w;
  if (lying_w <= 0 || lying_h <= 0 || half_w <= 0 || half_h <= 0) return -1;
  const double s = std::min(half_w / lying_w, half_h / lying_h);
  const double dx = (half_w - s * lying_w) / 2;
  // Against the fold: the upper half's page sits on its lower edge, the
  // lower half's page under its upper edge; the creep moves either closer.
  const double bottom = position == 1 ? low - creep : high - s * lying_h + creep;
  MatrixD placed{0.0, s, -s, 0.0, w.x0 + dx + s * lying_w, bottom};
  if (r.binding == 2) placed = Then(placed, MatrixD{-1.0, 0.0, 0.0, -1.0, w.sheet_w, w.sheet_h});
  Cell cell{};
  cell.matrix = placed;
  *out = ToMatrix(SheetPlacement(r, cell));
  return 0;
}

int RmBookletSubsets(int pages, int reverse, int sheets, int* list) {
  if (pages <= 0 || sheets <= 0) return 0;
  const int total = (pages + 3) / 4;
  const int count = (total + sheets - 1) / sheets;
  if (!list) return count;
  int start = 0;
  for (int j = 0; j < count; ++j) {
    const int in_subset = total / count + (j < total % count ? 1 : 0);
    const int end = std::min(start + 4 * in_subset - 1, pages - 1);
    const int slot = reverse ? count - 1 - j : j;
    list[2 * slot] = start;
    list[2 * slot + 1] = end;
    start = end + 1;
  }
  return count;
}
