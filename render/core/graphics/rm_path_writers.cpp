/*
 * Turns device coordinates and GDI paths into PCL XL operators on the PDEV's stream.
 * RmWritePathObject sends each subpath record through WriteRecord, which rounds its points to
 * pixels and hands them to the line or Bézier writer; both end in WritePieces, which asks
 * RmPackPoints for as many points as one data type holds and writes one operator per piece. The
 * current point travels through all of these by pointer, because relative pieces are measured from
 * it. Operands go out before their attribute id, and the operator after its attributes, so the
 * order of the writes matters.
 */
#include "render/core/graphics/rm_path_writers.h"

#include <algorithm>
#include <vector>

#include "platform/kernel.h"
#include "render/core/graphics/rm_path_copy.h"
#include "render/core/pclxl_codes.h"
#include "render/core/stream/rm_stream.h"

namespace {

using namespace rmxl;

// NumberOfPoints is written as a uint16, which sets this limit. It is also a multiple of 3 (21845
// curves), so a full Bézier piece needs no trimming.
constexpr DWORD kMaxPointsPerOperator = 65535;

bool Ok(RmPDEV* pdev) { return RmIsValidPdev(pdev) && pdev->stream; }
int Op(RmPDEV* pdev, BYTE code) { return RmStreamPutByte(pdev, code); }

// The point as ubyte_xy when both values are 0 to 255, else sint16_xy.
int PutPoint(RmPDEV* pdev, RmPointL p) {
  if (p.x >= 0 && p.x <= 255 && p.y >= 0 && p.y <= 255)
    return RmXlPutUByteXY(pdev, static_cast<BYTE>(p.x), static_cast<BYTE>(p.y));
  return RmXlPutSInt16XY(pdev, static_cast<SHORT>(p.x), static_cast<SHORT>(p.y));
}

// One point operator (SetCursor, LinePath to an end point) inside its fit.
int PointOperator(RmPDEV* pdev, RmPointL point, WORD attribute, BYTE code) {
  if (!Ok(pdev)) return -1;
  RmCoordFit fit{};
  RmFitCoordinates(&point, 1, &fit);
  const RmPointL p = RmFitPoint(&fit, point);
  // The operands are written between entering and leaving the fit, since `p` holds fitted
  // coordinates that mean the right place just while the fit is in force.
  if (RmEnterCoordFit(pdev, &fit) != 0) return -1;
  if (PutPoint(pdev, p) != 0 || RmXlPutAttrId(pdev, attribute) != 0 || Op(pdev, code) != 0) return -1;
  return RmLeaveCoordFit(pdev, &fit);
}

// Both coordinates of a point share one data type, so a type counts when x and y both fit it:
// (200, -5) leaves sint16 alone.
BYTE PointMask(RmPointL p) { return RmCoordTypeMask(p.x) & RmCoordTypeMask(p.y); }

// The first type whose bit remains, in the order sbyte, ubyte, sint16,
// uint16, with its size per point; 255 and 0 when none does.
BYTE ChooseType(BYTE mask, DWORD* size) {
  struct Choice {
    BYTE flag, type;
    DWORD size;
  };
  // The smaller types come first, so a 16-bit type is chosen when no 8-bit one is left.
  static constexpr Choice kOrder[] = {{kRmFitsSByte, kRmPointSByte, 2},
                                      {kRmFitsUByte, kRmPointUByte, 2},
                                      {kRmFitsSInt16, kRmPointSInt16, 4},
                                      {kRmFitsUInt16, kRmPointUInt16, 4}};
  for (const Choice& c : kOrder)
    if (mask & c.flag) {
      *size = c.size;
      return c.type;
    }
  *size = 0;
  return kRmPointNone;
}

void PutValue(BYTE*& out, LONG value, DWORD size) {
  if (size == 2) {
    *out++ = static_cast<BYTE>(value);
    return;
  }
  // Low byte first: 40000 is 0x9C40 and goes out as 40 9C. Negative values keep their two's
  // complement bits, so -10 as a single byte is F6.
  const auto v = static_cast<WORD>(value);
  *out++ = static_cast<BYTE>(v);
  *out++ = static_cast<BYTE>(v >> 8);
}

// Pieces of a line or Bézier list (the shared loop of both writers).
int WritePieces(RmPDEV* pdev, DWORD count, const RmPointL* points, RmPointL* current, bool beziers) {
  if (!Ok(pdev) || (!points && count)) return -1;
  if (beziers && count % 3 != 0) return -1;
  // The first try uses the coordinates unshifted and unscaled; the fit changes when a piece cannot
  // be packed, and then stays for the pieces after it.
  RmCoordFit fit{0, 0, 0, 1.0f, 1.0f};
  DWORD done = 0;
  bool refitted = false;
  while (done < count) {
    BYTE type = kRmPointNone;
    DWORD packed = 0, bytes = 0;
    bool relative = false;
    // The packing works on a copy of the current point, because trimming to whole curves below may
    // drop points it has already passed. The caller's point moves once the piece is written.
    RmPointL cursor = current ? *current : RmPointL{0, 0};  // advanced by the packing
    BYTE* buffer = RmPackPoints(count - done, points + done, &fit, &type, &packed, &bytes, current ? &cursor : nullptr,
                                &relative, beziers);
    std::vector<BYTE> data;
    if (buffer) {
      // Copied and freed at once, so the error returns further down have no buffer to release.
      data.assign(buffer, buffer + bytes);
      delete[] buffer;
    }
    if (beziers && packed % 3 != 0) {
      // Only whole curves: the points past the last one are left for later.
      const DWORD whole = packed / 3 * 3;
      // data.size() / packed is the size of one point: 8 points in 32 bytes are cut to 6 points in
      // 24 bytes. Fewer than 3 packed points leave nothing, which counts as a failed packing.
      data.resize(packed ? data.size() / packed * whole : 0);
      packed = whole;
    }
    if (packed == 0 || type == kRmPointNone) {
      // With the current point at (0, 0), a point at x = 100000 fits neither as an absolute value
      // nor as a delta, so the origin has to move. If the origin already stands on this point and
      // packing still fails, another try would loop forever, hence the -1.
      if (!beziers) {
        // Move the fit's origin to the first point left and try again.
        if (refitted && fit.origin_x == points[done].x && fit.origin_y == points[done].y) return -1;
        fit.origin_x = points[done].x;
        fit.origin_y = points[done].y;
        refitted = true;
        continue;
      }
      if (refitted) return -1;
      // A curve cannot be split, so the fit is computed for its three points together. Reading two
      // points ahead stays in range because the count is a multiple of 3 and `done` advances by
      // whole curves.
      RmPointL next[3] = {points[done], points[done + 1], points[done + 2]};
      RmFitCoordinates(next, 3, &fit);
      refitted = true;
      continue;
    }
    // A written piece is progress, so a later piece may change the fit again.
    refitted = false;
    const BYTE code =
        beziers ? (relative ? op::kBezierRelPath : op::kBezierPath) : (relative ? op::kLineRelPath : op::kLinePath);
    if (RmEnterCoordFit(pdev, &fit) != 0) return -1;
    // The point count and type are attributes of the operator; the packed coordinates follow the
    // operator as embedded data.
    if (RmXlPutUInt16(pdev, static_cast<WORD>(packed)) != 0 || RmXlPutAttrId(pdev, attr::kNumberOfPoints) != 0 ||
        RmXlPutUByte(pdev, type) != 0 || RmXlPutAttrId(pdev, attr::kPointType) != 0 || Op(pdev, code) != 0 ||
        RmXlPutEmbeddedData(pdev, static_cast<DWORD>(data.size()), data.data()) != 0)
      return -1;
    if (RmLeaveCoordFit(pdev, &fit) != 0) return -1;
    done += packed;
    if (current) *current = points[done - 1];
  }
  if (current && count) *current = points[count - 1];
  return 0;
}

}  // namespace

// Results beyond one turn land in 1 to 360 with the sign kept: 450 gives 90, -450 gives -90, and
// 720 gives 360 rather than 0. The 64-bit arithmetic lets the lowest LONG be negated.
SHORT RmNormalizePageAngle(LONG angle) {
  if (angle < -360) return static_cast<SHORT>(-(((-static_cast<long long>(angle) - 361) % 360) + 1));
  if (angle > 360) return static_cast<SHORT>(((static_cast<long long>(angle) - 361) % 360) + 1);
  return static_cast<SHORT>(angle);
}

int RmXlSetPageOrigin(RmPDEV* pdev, SHORT x, SHORT y) {
  if (!Ok(pdev)) return -1;
  if (RmXlPutSInt16XY(pdev, x, y) != 0 || RmXlPutAttrId(pdev, attr::kPageOrigin) != 0 ||
      Op(pdev, op::kSetPageOrigin) != 0)
    return -1;
  // Reached just after the complete operator has been written; a failed write returns before the
  // note.
  RmNotePageTransformWritten(pdev);
  return 0;
}

int RmXlSetPageRotation(RmPDEV* pdev, SHORT angle) {
  if (!Ok(pdev)) return -1;
  if (RmXlPutSInt16(pdev, RmNormalizePageAngle(angle)) != 0 || RmXlPutAttrId(pdev, attr::kPageAngle) != 0 ||
      Op(pdev, op::kSetPageRotation) != 0)
    return -1;
  RmNotePageTransformWritten(pdev);
  return 0;
}

int RmXlSetPageScale(RmPDEV* pdev, float x, float y) {
  if (!Ok(pdev)) return -1;
  if (RmXlPutReal32XY(pdev, x, y) != 0 || RmXlPutAttrId(pdev, attr::kPageScale) != 0 ||
      Op(pdev, op::kSetPageScale) != 0)
    return -1;
  RmNotePageTransformWritten(pdev);
  return 0;
}

// The limits are those of the four types: 127 fits all of them, 128 loses sbyte, 40000 fits uint16
// alone, and -129 fits sint16 alone. A result of 0 means that no type holds the value.
BYTE RmCoordTypeMask(LONG value) {
  if (value < -32768) return 0;
  if (value <= -129) return kRmFitsSInt16;
  if (value <= -1) return kRmFitsSInt16 | kRmFitsSByte;
  if (value <= 127) return kRmFitsSInt16 | kRmFitsUInt16 | kRmFitsSByte | kRmFitsUByte;
  if (value <= 255) return kRmFitsSInt16 | kRmFitsUInt16 | kRmFitsUByte;
  if (value <= 32767) return kRmFitsSInt16 | kRmFitsUInt16;
  if (value <= 65535) return kRmFitsUInt16;
  return 0;
}

RmPointL RmFitDelta(const RmCoordFit* fit, RmPointL point, RmPointL previous) {
  // The difference of two LONGs can need 33 bits, so it is taken in 64. The fit's origin plays no
  // part, as it would cancel out; with a scale of 4 a distance of 1000 becomes 250.
  long long x = static_cast<long long>(point.x) - previous.x;
  long long y = static_cast<long long>(point.y) - previous.y;
  if (fit && fit->scale_x != 1.0f) x = static_cast<long long>(static_cast<double>(x) / fit->scale_x);
  if (fit && fit->scale_y != 1.0f) y = static_cast<long long>(static_cast<double>(y) / fit->scale_y);
  // Beyond 32 bits no data type fits anyway: keep the value outside them.
  x = std::clamp<long long>(x, -2147483647LL - 1, 2147483647LL);
  y = std::clamp<long long>(y, -2147483647LL - 1, 2147483647LL);
  return RmPointL{static_cast<LONG>(x), static_cast<LONG>(y)};
}

BYTE* RmPackPoints(DWORD count, const RmPointL* points, const RmCoordFit* fit, BYTE* point_type, DWORD* packed_count,
                   DWORD* packed_bytes, RmPointL* current, bool* relative, bool beziers) {
  if (point_type) *point_type = kRmPointNone;
  if (packed_count) *packed_count = 0;
  if (packed_bytes) *packed_bytes = 0;
  if (relative) *relative = false;
  if (!points || !fit || !point_type || !packed_count) return nullptr;
  count = std::min(count, kMaxPointsPerOperator);
  // Each mask holds the types that still suit all points accepted so far, one for absolute values
  // and one for deltas. Without a current point the relative mask starts empty, so that form
  // cannot be chosen.
  BYTE absolute_mask = 0xF, relative_mask = current ? 0xF : 0;
  RmPointL previous = current ? *current : RmPointL{0, 0};
  DWORD n = 0;
  for (; n < count; ++n) {
    const BYTE a = absolute_mask & PointMask(RmFitPoint(fit, points[n]));
    const BYTE r = current ? relative_mask & PointMask(RmFitDelta(fit, points[n], previous)) : 0;
    // Packing stops at the first point that neither form can take. The masks are updated after
    // this test, so they still describe the n accepted points.
    if (a == 0 && r == 0) break;
    absolute_mask = a;
    relative_mask = r;
    // In a Bézier list the reference point moves at each third point, the end of a curve. The
    // second loop must step in the same way, or the deltas written would not be those tested here.
    if (!beziers || n % 3 == 2) previous = points[n];
  }
  if (n == 0) return nullptr;
  DWORD absolute_size = 0, relative_size = 0;
  const BYTE absolute_type = ChooseType(absolute_mask, &absolute_size);
  const BYTE relative_type = current ? ChooseType(relative_mask, &relative_size) : kRmPointNone;
  bool use_relative = false;
  // A tie goes to the relative form. From (1000, 1000), the points (1010, 1000) and (1020, 990)
  // need 4 bytes each as absolute sint16, but their deltas (10, 0) and (10, -10) fit sbyte, so
  // they go out relative in 4 bytes instead of 8.
  if (current) {
    const bool absolute_smaller =
        absolute_type != kRmPointNone && (relative_type == kRmPointNone || absolute_size < relative_size);
    use_relative = !absolute_smaller;
  }
  const BYTE type = use_relative ? relative_type : absolute_type;
  const DWORD size = use_relative ? relative_size : absolute_size;
  if (type == kRmPointNone) return nullptr;
  auto* buffer = new (std::nothrow) BYTE[static_cast<std::size_t>(n) * size];
  // The type is still 255 and the count 0 here, so WritePieces handles a failed allocation like a
  // point that does not fit.
  if (!buffer) return nullptr;
  BYTE* out = buffer;
  previous = current ? *current : RmPointL{0, 0};
  for (DWORD i = 0; i < n; ++i) {
    const RmPointL v = use_relative ? RmFitDelta(fit, points[i], previous) : RmFitPoint(fit, points[i]);
    PutValue(out, v.x, size);
    PutValue(out, v.y, size);
    if (!beziers || i % 3 == 2) previous = points[i];
  }
  if (current) *current = points[n - 1];
  *point_type = type;
  *packed_count = n;
  if (packed_bytes) *packed_bytes = n * size;
  if (relative) *relative = use_relative;
  return buffer;
}

int RmXlSetCursor(RmPDEV* pdev, RmPointL point) { return PointOperator(pdev, point, attr::kPoint, op::kSetCursor); }
int RmXlLineTo(RmPDEV* pdev, RmPointL point) { return PointOperator(pdev, point, attr::kEndPoint, op::kLinePath); }

int RmXlLinePath(RmPDEV* pdev, DWORD count, const RmPointL* points, RmPointL* current) {
  return WritePieces(pdev, count, points, current, false);
}
int RmXlBezierPath(RmPDEV* pdev, DWORD count, const RmPointL* points, RmPointL* current) {
  return WritePieces(pdev, count, points, current, true);
}

int RmXlBoxOperator(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, BYTE code, bool clip_region) {
  if (!Ok(pdev)) return -1;
  const RmPointL corners[2] = {{left, top}, {right, bottom}};
  RmCoordFit fit{};
  // One fit is computed from both corners, because a single box operand has to carry them under
  // the same transform.
  RmFitCoordinates(corners, 2, &fit);
  const RmPointL a = RmFitPoint(&fit, corners[0]);
  const RmPointL b = RmFitPoint(&fit, corners[1]);
  if (RmEnterCoordFit(pdev, &fit) != 0) return -1;
  if (clip_region && (RmXlPutUByte(pdev, 0) != 0 || RmXlPutAttrId(pdev, attr::kClipRegion) != 0)) return -1;
  if (RmXlPutBox(pdev, a.x, a.y, b.x, b.y) != 0 || RmXlPutAttrId(pdev, attr::kBoundingBox) != 0 || Op(pdev, code) != 0)
    return -1;
  return RmLeaveCoordFit(pdev, &fit);
}

int RmXlRectangle(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
  return RmXlBoxOperator(pdev, left, top, right, bottom, op::kRectangle, false);
}
int RmXlEllipse(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
  return RmXlBoxOperator(pdev, left, top, right, bottom, op::kEllipse, false);
}
int RmXlNewPath(RmPDEV* pdev) { return Ok(pdev) ? Op(pdev, op::kNewPath) : -1; }
int RmXlCloseSubPath(RmPDEV* pdev) { return Ok(pdev) ? Op(pdev, op::kCloseSubPath) : -1; }
int RmXlPaintPath(RmPDEV* pdev) { return Ok(pdev) ? Op(pdev, op::kPaintPath) : -1; }

namespace {

// One enumerated subpath record: its start, its lines or curves, its close.
bool WriteRecord(RmPDEV* pdev, DWORD flags, DWORD count, const POINTFIX* points, RmPointL* current) {
  if (!points && count) return false;
  DWORD first = 0;
  // The first point of a new subpath is its start and goes out as SetCursor. A record without this
  // flag continues the previous one, so all its points are lines or curves from the current point.
  if ((flags & PD_BEGINSUBPATH) && count) {
    const RmPointL start{RmFixToPixel(points[0].x), RmFixToPixel(points[0].y)};
    if (RmXlSetCursor(pdev, start) != 0) return false;
    *current = start;
    first = 1;
  }
  const DWORD rest = count - first;
  // The start point is not counted: a first record of 7 points holds a start and two curves, while
  // a continuing record must hold 3, 6, 9 and so on.
  if ((flags & PD_BEZIERS) && rest % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (rest) {
    std::vector<RmPointL> pixels(rest);
    for (DWORD i = 0; i < rest; ++i)
      pixels[i] = RmPointL{RmFixToPixel(points[first + i].x), RmFixToPixel(points[first + i].y)};
    const int written = (flags & PD_BEZIERS) ? RmXlBezierPath(pdev, rest, pixels.data(), current)
                                             : RmXlLinePath(pdev, rest, pixels.data(), current);
    if (written != 0) return false;
  }
  // A figure is closed just on the record that also ends the subpath, after its last segment has
  // been written.
  if ((flags & PD_ENDSUBPATH) && (flags & PD_CLOSEFIGURE) && RmXlCloseSubPath(pdev) != 0) return false;
  return true;
}

}  // namespace

int RmWritePathObject(RmPDEV* pdev, PATHOBJ* path, const RmFlatPath* copy, DWORD subpath_count) {
  if (!Ok(pdev) || (!path && !copy)) return 0;
  // Tested before NewPath, so an empty copy fails without writing anything. A live path takes
  // precedence when both are given, and one without points still succeeds with NewPath alone.
  if (!path && subpath_count == 0) return 0;
  if (RmXlNewPath(pdev) != 0) return 0;
  RmPointL current{0, 0};
  if (path)
    return RmForEachPathRecord(
               path,
               [&](const PATHDATA& data) { return WriteRecord(pdev, data.flags, data.count, data.pptfx, &current); })
               ? 1
               : 0;
  for (DWORD i = 0; i < subpath_count; ++i) {
    const RmFlatSubpath& s = copy->subpaths[i];
    if (!WriteRecord(pdev, s.flags, s.count, s.points, &current)) return 0;
  }
  return 1;
}
