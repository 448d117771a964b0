/*
 * Writes the PCL XL operators that change the graphics state and keeps in the PDEV's gstate what
 * was last written, so that most settings already in force are not sent again. Attributes go out
 * before their operator, and a cache entry changes after its writes succeeded. Colour space, pen
 * and brush are tied together: a new space makes both sources unknown. The last functions fit
 * points that exceed 16 bits, through a page origin and scale that are entered before drawing and
 * left afterwards.
 */
#include "render/core/graphics/rm_gstate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/core/graphics/rm_path_writers.h"
#include "render/core/pclxl_codes.h"
#include "render/core/stream/rm_stream.h"

namespace {

using namespace rmxl;

// The most elements a LineDashStyle takes.
constexpr WORD kMaxDashElements = 20;

// The exported setters check this first; the helpers below write to the stream without testing it
// again.
bool Ok(RmPDEV* pdev) { return RmIsValidPdev(pdev) && pdev->stream; }

// value, attribute: the common pair of every state operator.
int UByteAttr(RmPDEV* pdev, BYTE value, WORD id) {
  return RmXlPutUByte(pdev, value) != 0 || RmXlPutAttrId(pdev, id) != 0 ? -1 : 0;
}
int Op(RmPDEV* pdev, BYTE code) { return RmStreamPutByte(pdev, code); }

// The palette bytes an image or pattern of a colour depth (the ColorDepth
// enumeration: 0 one bit, 1 four bits, 2 eight bits) reads under a colour
// space: an entry per pixel value, three bytes an entry for RGB, one
// otherwise; 0 for a depth the protocol does not have.
WORD FullPaletteLength(BYTE color_space, BYTE image_depth) {
  static constexpr WORD kEntries[] = {2, 16, 256};
  if (image_depth >= 3) return 0;
  const WORD components = color_space == 2 || color_space == 6 ? 3 : 1;
  return static_cast<WORD>(kEntries[image_depth] * components);
}

// The cached colours were written under the old colour space. Marking both unknown makes the next
// pen and brush go out again even when their values look the same.
void ForgetSources(RmGraphicsStateCache& cache) {
  cache.brush.kind = kRmSourceUnknown;
  cache.pen.kind = kRmSourceUnknown;
}

int WriteColorSpace(RmPDEV* pdev, BYTE color_space) {
  RmGraphicsStateCache& cache = pdev->gstate;
  // The same space with a palette still attached has to be written again, which drops the palette.
  if (cache.color_space == color_space && cache.palette_length == 0) return 0;
  if (UByteAttr(pdev, color_space, attr::kColorSpace) != 0 || Op(pdev, op::kSetColorSpace) != 0) return -1;
  if (cache.color_space != color_space) ForgetSources(cache);
  cache.color_space = color_space;
  cache.palette_length = 0;
  return 0;
}

int WriteColorSpacePalette(RmPDEV* pdev, BYTE color_space, BYTE palette_depth, BYTE image_depth, WORD length,
                           const BYTE* palette) {
  if (!palette && length) return -1;
  const bool rgb = color_space == 2 || color_space == 6;
  // The limit is in bytes, so a palette of one byte an entry gets a third of it and both kinds may
  // hold the same number of entries.
  if (length > (rgb ? kRmPaletteMax : kRmPaletteMax / 3)) return -1;
  // The printer takes exactly one entry for every pixel value of the image:
  // a shorter palette is padded with zeros, a longer one loses the entries
  // no pixel can name.
  const WORD full = FullPaletteLength(color_space, image_depth);
  if (full == 0) return -1;
  // Four RGB entries (12 bytes) for a four-bit image are padded to 48 bytes; 48 bytes for a
  // one-bit image are cut to 6. The comparison and the cache use the adjusted bytes, so palettes
  // that differ only past the cut count as the same.
  std::vector<BYTE> bytes(full, 0);
  if (length) std::memcpy(bytes.data(), palette, std::min(length, full));
  RmGraphicsStateCache& cache = pdev->gstate;
  if (cache.color_space == color_space && cache.palette_length == full && cache.palette_depth == palette_depth &&
      std::memcmp(cache.palette, bytes.data(), full) == 0)
    return 0;
  if (UByteAttr(pdev, color_space, attr::kColorSpace) != 0 ||
      UByteAttr(pdev, palette_depth, attr::kPaletteDepth) != 0 || RmXlPutUByteArray(pdev, full, bytes.data()) != 0 ||
      RmXlPutAttrId(pdev, attr::kPaletteData) != 0 || Op(pdev, op::kSetColorSpace) != 0)
    return -1;
  if (cache.color_space != color_space) ForgetSources(cache);
  cache.color_space = color_space;
  cache.palette_depth = palette_depth;
  cache.palette_length = full;
  std::memcpy(cache.palette, bytes.data(), full);
  return 0;
}

int SetNull(RmPDEV* pdev, RmSourceCache& source, WORD id, BYTE code) {
  if (source.kind == kRmSourceNull) return 0;
  if (UByteAttr(pdev, 0, id) != 0 || Op(pdev, code) != 0) return -1;
  source.kind = kRmSourceNull;
  return 0;
}

int SetRgb(RmPDEV* pdev, RmSourceCache& source, BYTE red, BYTE green, BYTE blue, BYTE code) {
  if (source.kind == kRmSourceRgb && source.red == red && source.green == green && source.blue == blue) return 0;
  const BYTE rgb[3] = {red, green, blue};
  if (RmXlPutUByteArray(pdev, 3, rgb) != 0 || RmXlPutAttrId(pdev, attr::kRGBColor) != 0 || Op(pdev, code) != 0)
    return -1;
  source.kind = kRmSourceRgb;
  source.red = red;
  source.green = green;
  source.blue = blue;
  return 0;
}

// A grey under an RGB colour space goes out as the RGB colour of equal
// parts: GrayLevel is read only under the grey colour space.
int SetGray(RmPDEV* pdev, RmSourceCache& source, BYTE grey, BYTE code) {
  const BYTE space = pdev->gstate.color_space;
  // Going through SetRgb also records the source as RGB, so a grey of 128 followed by the RGB
  // colour 128, 128, 128 writes nothing more.
  if (space == 2 || space == 6) return SetRgb(pdev, source, grey, grey, grey, code);
  if (source.kind == kRmSourceGray && source.grey == grey) return 0;
  if (UByteAttr(pdev, grey, attr::kGrayLevel) != 0 || Op(pdev, code) != 0) return -1;
  source.kind = kRmSourceGray;
  source.grey = grey;
  return 0;
}

bool SamePattern(const RmSourceCache& source, const RmXlPattern& p) {
  if (source.kind != kRmSourcePattern || source.pattern_color_space != p.color_space ||
      source.pattern_palette_length != p.palette_length)
    return false;
  if (p.palette_length) {
    const WORD compared = std::min<WORD>(p.palette_length, kRmPaletteMax);
    if (source.pattern_palette_depth != p.palette_depth ||
        std::memcmp(source.pattern_palette, p.palette, compared) != 0)
      return false;
  }
  if (source.pattern_length != p.data_length) return false;
  // A pattern longer than the cache cannot reach this comparison: SetPattern records such a one
  // with length 0, so the length test above fails and the pattern is sent again.
  const DWORD compared = std::min<DWORD>(p.data_length, kRmPatternCacheBytes);
  return std::memcmp(source.pattern_data, p.data, compared) == 0;
}

// Defines the pattern as id 0 and selects it at once. The order matters: colour space or palette,
// BeginRastPattern, one block that covers the full height, the data straight after its read
// operator, EndRastPattern, and last the selection with the pen or brush operator given in the
// code argument. The source's record is filled in when all of that has been written.
int SetPattern(RmPDEV* pdev, RmSourceCache& source, const RmXlPattern* p, BYTE code) {
  if (!p || (!p->data && p->data_length) || (!p->palette && p->palette_length)) return -1;
  if (SamePattern(source, *p)) return 0;
  // This may mark both pen and brush unknown when the colour space changes; the source being set
  // gets its new kind at the end, while the other one is written again at its next use.
  const int space = p->palette_length ? WriteColorSpacePalette(pdev, p->color_space, p->palette_depth, p->color_depth,
                                                               p->palette_length, p->palette)
                                      : WriteColorSpace(pdev, p->color_space);
  if (space != 0) return -1;
  if (UByteAttr(pdev, p->color_mapping, attr::kColorMapping) != 0 ||
      UByteAttr(pdev, p->color_depth, attr::kColorDepth) != 0 || RmXlPutUInt16(pdev, p->width) != 0 ||
      RmXlPutAttrId(pdev, attr::kSourceWidth) != 0 || RmXlPutUInt16(pdev, p->height) != 0 ||
      RmXlPutAttrId(pdev, attr::kSourceHeight) != 0 ||
      RmXlPutUInt16XY(pdev, p->destination_width, p->destination_height) != 0 ||
      RmXlPutAttrId(pdev, attr::kDestinationSize) != 0 || RmXlPutSInt16(pdev, 0) != 0 ||
      RmXlPutAttrId(pdev, attr::kPatternDefineID) != 0 || UByteAttr(pdev, 0, attr::kPatternPersistence) != 0 ||
      Op(pdev, op::kBeginRastPattern) != 0)
    return -1;
  if (RmXlPutUInt16(pdev, 0) != 0 || RmXlPutAttrId(pdev, attr::kStartLine) != 0 ||
      RmXlPutUInt16(pdev, p->height) != 0 || RmXlPutAttrId(pdev, attr::kBlockHeight) != 0 ||
      UByteAttr(pdev, 0, attr::kCompressMode) != 0)
    return -1;
  // A multiple of 4 is the protocol's default, so the attribute is left out for it, and also for
  // 0.
  if (p->pad_bytes_multiple != 0 && p->pad_bytes_multiple != 4 &&
      UByteAttr(pdev, p->pad_bytes_multiple, attr::kPadBytesMultiple) != 0)
    return -1;
  if (Op(pdev, op::kReadRastPattern) != 0 || RmXlPutEmbeddedData(pdev, p->data_length, p->data) != 0 ||
      Op(pdev, op::kEndRastPattern) != 0)
    return -1;
  if (RmXlPutSInt16(pdev, 0) != 0 || RmXlPutAttrId(pdev, attr::kPatternSelectID) != 0) return -1;
  if ((p->origin_x || p->origin_y) &&
      (RmXlPutSInt16XY(pdev, p->origin_x, p->origin_y) != 0 || RmXlPutAttrId(pdev, attr::kPatternOrigin) != 0))
    return -1;
  if (Op(pdev, code) != 0) return -1;
  source.kind = kRmSourcePattern;
  source.pattern_color_space = p->color_space;
  source.pattern_palette_length = p->palette_length;
  source.pattern_palette_depth = p->palette_depth;
  if (p->palette_length)
    std::memcpy(source.pattern_palette, p->palette, std::min<WORD>(p->palette_length, kRmPaletteMax));
  source.pattern_length = p->data_length <= kRmPatternCacheBytes ? p->data_length : 0;
  if (p->data_length) std::memcpy(source.pattern_data, p->data, std::min<DWORD>(p->data_length, kRmPatternCacheBytes));
  return 0;
}

// The cached value changes after the write succeeded, so a setting whose write failed is sent
// again at the next call.
int SetByteState(RmPDEV* pdev, BYTE& cached, BYTE value, WORD id, BYTE code) {
  if (cached == value) return 0;
  if (UByteAttr(pdev, value, id) != 0 || Op(pdev, code) != 0) return -1;
  cached = value;
  return 0;
}

// One axis of an origin move: min(remaining, 32767), or -32768 below -32767.
SHORT OriginStep(LONG remaining) {
  if (remaining > 32767) return 32767;
  if (remaining < -32767) return -32768;
  return static_cast<SHORT>(remaining);
}

// The page origin moves by signed 16-bit steps, so a long move is split: 100000 takes three steps
// of 32767 and one of 1699, and -40000 takes -32768 and then -7232. An axis that has arrived sends
// 0 while the other goes on. The remainders are relative, because each step adds to the origin
// already in force.
int MoveOrigin(RmPDEV* pdev, LONG x, LONG y) {
  long long rx = x, ry = y;
  while (rx != 0 || ry != 0) {
    const SHORT sx = OriginStep(static_cast<LONG>(std::clamp<long long>(rx, -2147483647LL, 2147483647LL)));
    const SHORT sy = OriginStep(static_cast<LONG>(std::clamp<long long>(ry, -2147483647LL, 2147483647LL)));
    if (RmXlSetPageOrigin(pdev, sx, sy) != 0) return -1;
    rx -= sx;
    ry -= sy;
  }
  return 0;
}

}  // namespace

int RmXlSetColorSpace(RmPDEV* pdev, BYTE color_space) { return Ok(pdev) ? WriteColorSpace(pdev, color_space) : -1; }

int RmXlSetColorSpacePalette(RmPDEV* pdev, BYTE color_space, BYTE palette_depth, BYTE image_depth, WORD palette_length,
                             const BYTE* palette) {
  return Ok(pdev) ? WriteColorSpacePalette(pdev, color_space, palette_depth, image_depth, palette_length, palette) : -1;
}

int RmXlSetNullBrush(RmPDEV* pdev) {
  return Ok(pdev) ? SetNull(pdev, pdev->gstate.brush, attr::kNullBrush, op::kSetBrushSource) : -1;
}
int RmXlSetBrushGray(RmPDEV* pdev, BYTE grey) {
  return Ok(pdev) ? SetGray(pdev, pdev->gstate.brush, grey, op::kSetBrushSource) : -1;
}
int RmXlSetBrushRgb(RmPDEV* pdev, BYTE red, BYTE green, BYTE blue) {
  return Ok(pdev) ? SetRgb(pdev, pdev->gstate.brush, red, green, blue, op::kSetBrushSource) : -1;
}
int RmXlSetBrushPattern(RmPDEV* pdev, const RmXlPattern* pattern) {
  return Ok(pdev) ? SetPattern(pdev, pdev->gstate.brush, pattern, op::kSetBrushSource) : -1;
}
int RmXlSetNullPen(RmPDEV* pdev) {
  return Ok(pdev) ? SetNull(pdev, pdev->gstate.pen, attr::kNullPen, op::kSetPenSource) : -1;
}
int RmXlSetPenGray(RmPDEV* pdev, BYTE grey) {
  return Ok(pdev) ? SetGray(pdev, pdev->gstate.pen, grey, op::kSetPenSource) : -1;
}
int RmXlSetPenRgb(RmPDEV* pdev, BYTE red, BYTE green, BYTE blue) {
  return Ok(pdev) ? SetRgb(pdev, pdev->gstate.pen, red, green, blue, op::kSetPenSource) : -1;
}
int RmXlSetPenPattern(RmPDEV* pdev, const RmXlPattern* pattern) {
  return Ok(pdev) ? SetPattern(pdev, pdev->gstate.pen, pattern, op::kSetPenSource) : -1;
}

int RmXlSetFillMode(RmPDEV* pdev, BYTE mode) {
  return Ok(pdev) ? SetByteState(pdev, pdev->gstate.fill_mode, mode, attr::kFillMode, op::kSetFillMode) : -1;
}

int RmXlSetMiterLimit(RmPDEV* pdev, WORD limit) {
  if (!Ok(pdev)) return -1;
  RmGraphicsStateCache& cache = pdev->gstate;
  if (cache.miter_word == limit) return 0;
  if (RmXlPutUInt16(pdev, limit) != 0 || RmXlPutAttrId(pdev, attr::kMiterLength) != 0 ||
      Op(pdev, op::kSetMiterLimit) != 0)
    return -1;
  cache.miter_word = limit;
  // The word just written replaces whatever limit was in force, so the float form is set to -1,
  // which no miter limit has.
  cache.miter_float = -1.0f;
  return 0;
}

int RmXlSetLineCap(RmPDEV* pdev, BYTE cap) {
  return Ok(pdev) ? SetByteState(pdev, pdev->gstate.line_cap, cap, attr::kLineCapStyle, op::kSetLineCap) : -1;
}

int RmXlSetLineJoin(RmPDEV* pdev, BYTE join) {
  return Ok(pdev) ? SetByteState(pdev, pdev->gstate.line_join, join, attr::kLineJoinStyle, op::kSetLineJoin) : -1;
}

int RmXlSetSolidLine(RmPDEV* pdev) {
  if (!Ok(pdev)) return -1;
  // A cached count of 0 stands for a solid line.
  if (pdev->gstate.dash_count == 0) return 0;
  if (UByteAttr(pdev, 0, attr::kSolidLine) != 0 || Op(pdev, op::kSetLineDash) != 0) return -1;
  pdev->gstate.dash_count = 0;
  return 0;
}

int RmXlSetLineDash(RmPDEV* pdev, WORD count, const WORD* entries, WORD offset) {
  if (!Ok(pdev) || (!entries && count)) return -1;
  if (count == 0) return RmXlSetSolidLine(pdev);
  RmGraphicsStateCache& cache = pdev->gstate;
  const WORD compared = std::min<WORD>(count, kRmDashCacheEntries);
  // The count is compared first. A dash longer than the cache is recorded as -1, which matches no
  // count, so it is written each time and the shortened comparison of entries is never trusted for
  // it.
  if (cache.dash_count == count && cache.dash_offset == offset &&
      std::memcmp(cache.dash_entries, entries, compared * sizeof(WORD)) == 0)
    return 0;
  // The protocol takes a dash of at most 20 elements: a longer one goes out
  // as its first 20, an even count that keeps its dashes and gaps apart.
  const WORD written = std::min<WORD>(count, kMaxDashElements);
  if (RmXlPutUInt16Array(pdev, written, entries) != 0 || RmXlPutAttrId(pdev, attr::kLineDashStyle) != 0) return -1;
  if (offset != 0 && (RmXlPutUInt16(pdev, offset) != 0 || RmXlPutAttrId(pdev, attr::kDashOffset) != 0)) return -1;
  if (Op(pdev, op::kSetLineDash) != 0) return -1;
  cache.dash_offset = offset;
  if (count <= kRmDashCacheEntries) {
    cache.dash_count = count;
    std::memcpy(cache.dash_entries, entries, count * sizeof(WORD));
  } else {
    cache.dash_count = -1;
  }
  return 0;
}

int RmXlSetPenWidth(RmPDEV* pdev, WORD width) {
  if (!Ok(pdev)) return -1;
  if (pdev->gstate.pen_width == width) return 0;
  if (RmXlPutUInt16(pdev, width) != 0 || RmXlPutAttrId(pdev, attr::kPenWidth) != 0 || Op(pdev, op::kSetPenWidth) != 0)
    return -1;
  pdev->gstate.pen_width = width;
  return 0;
}

// Turns the stream's current path into the clip, so the path has to be written first. The cache
// records that a path clip is set but not which one, so there is no early return here.
int RmXlSetClipReplace(RmPDEV* pdev) {
  if (!Ok(pdev)) return -1;
  if (UByteAttr(pdev, 0, attr::kClipRegion) != 0 || Op(pdev, op::kSetClipReplace) != 0) return -1;
  pdev->gstate.clip_kind = kRmClipPath;
  return 0;
}

int RmXlSetClipRectangle(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
  if (!Ok(pdev)) return -1;
  RmGraphicsStateCache& cache = pdev->gstate;
  if (cache.clip_kind == kRmClipRectangle && cache.clip_rect[0] == left && cache.clip_rect[1] == top &&
      cache.clip_rect[2] == right && cache.clip_rect[3] == bottom)
    return 0;
  if (RmXlBoxOperator(pdev, left, top, right, bottom, op::kSetClipRectangle, true) != 0) return -1;
  cache.clip_kind = kRmClipRectangle;
  cache.clip_rect[0] = left;
  cache.clip_rect[1] = top;
  cache.clip_rect[2] = right;
  cache.clip_rect[3] = bottom;
  return 0;
}

int RmXlSetClipToPage(RmPDEV* pdev) {
  if (!Ok(pdev)) return -1;
  if (pdev->gstate.clip_kind == kRmClipPage) return 0;
  if (Op(pdev, op::kSetClipToPage) != 0) return -1;
  pdev->gstate.clip_kind = kRmClipPage;
  return 0;
}

int RmXlSetClipMode(RmPDEV* pdev) {
  return Ok(pdev) ? SetByteState(pdev, pdev->gstate.clip_mode, 1, attr::kClipMode, op::kSetClipMode) : -1;
}

// Pattern and source modes share the attribute id but have their own operators and cache fields,
// so setting one leaves the other alone.
int RmXlSetPatternTxMode(RmPDEV* pdev, BYTE mode) {
  return Ok(pdev) ? SetByteState(pdev, pdev->gstate.pattern_tx_mode, mode, attr::kTxMode, op::kSetPatternTxMode) : -1;
}

int RmXlSetSourceTxMode(RmPDEV* pdev, BYTE mode) {
  return Ok(pdev) ? SetByteState(pdev, pdev->gstate.source_tx_mode, mode, attr::kTxMode, op::kSetSourceTxMode) : -1;
}

int RmXlSetROP(RmPDEV* pdev, BYTE rop3) {
  if (!Ok(pdev)) return -1;
  if (pdev->gstate.rop3 == rop3) return 0;
  if (UByteAttr(pdev, rop3, attr::kROP3) != 0 || Op(pdev, op::kSetROP) != 0) return -1;
  pdev->gstate.rop3 = rop3;
  return 0;
}

// Finds the origin and scale that bring points towards the signed 16-bit range of the stream's
// coordinates. Null or empty input, or points already inside, give a neutral fit of origin 0 and
// scale 1. The fit is meant to be entered with RmEnterCoordFit, applied to each point with
// RmFitPoint and undone with RmLeaveCoordFit.
void RmFitCoordinates(const RmPointL* points, DWORD count, RmCoordFit* fit) {
  if (!fit) return;
  *fit = RmCoordFit{0, 0, 0, 1.0f, 1.0f};
  if (!points || count == 0) return;
  LONG min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
  bool inside = true;
  for (DWORD i = 0; i < count; ++i) {
    min_x = std::min(min_x, points[i].x);
    max_x = std::max(max_x, points[i].x);
    min_y = std::min(min_y, points[i].y);
    max_y = std::max(max_y, points[i].y);
    if (points[i].x < -32768 || points[i].x > 32767 || points[i].y < -32768 || points[i].y > 32767) inside = false;
  }
  if (inside) return;
  // The difference of two LONGs may need more than 32 bits, so the extents are taken in 64; adding
  // half the extent to the minimum gives the middle.
  const long long extent_x = static_cast<long long>(max_x) - min_x;
  const long long extent_y = static_cast<long long>(max_y) - min_y;
  fit->origin_x = static_cast<LONG>(min_x + extent_x / 2);
  fit->origin_y = static_cast<LONG>(min_y + extent_y / 2);
  if (extent_x > 65535 || extent_y > 65535) {
    // Points from 0 to 100000 get an origin of 50000 and a divisor of 100000 / 65536 + 1 = 2, so
    // they run from -25000 to 25000. Both axes take the larger divisor, which keeps shapes in
    // proportion.
    const long long divisor = std::max(extent_x / 65536 + 1, extent_y / 65536 + 1);
    fit->scale_x = static_cast<float>(divisor);
    fit->scale_y = static_cast<float>(divisor);
  }
}

RmPointL RmFitPoint(const RmCoordFit* fit, RmPointL point) {
  if (!fit) return point;
  long long x = static_cast<long long>(point.x) - fit->origin_x;
  long long y = static_cast<long long>(point.y) - fit->origin_y;
  // The cast drops the fraction toward zero: with a scale of 2, offsets 25000 and 25001 both
  // become 12500. A double holds the offset exactly, which a float could not for large values.
  if (fit->scale_x != 1.0f) x = static_cast<long long>(static_cast<double>(x) / fit->scale_x);
  if (fit->scale_y != 1.0f) y = static_cast<long long>(static_cast<double>(y) / fit->scale_y);
  return RmPointL{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// The transforms compound, so the origin moves first, in the page's own units; after the scale,
// its steps would count in scaled units. RmFitPoint subtracts the origin before it divides for the
// same reason.
int RmEnterCoordFit(RmPDEV* pdev, const RmCoordFit* fit) {
  if (!fit) return -1;
  if ((fit->origin_x || fit->origin_y) && MoveOrigin(pdev, fit->origin_x, fit->origin_y) != 0) return -1;
  if (fit->rotation && RmXlSetPageRotation(pdev, fit->rotation) != 0) return -1;
  if ((fit->scale_x != 1.0f || fit->scale_y != 1.0f) && RmXlSetPageScale(pdev, fit->scale_x, fit->scale_y) != 0)
    return -1;
  return 0;
}

// Undoes RmEnterCoordFit in reverse order with inverse values: a scale of 2 is undone by 0.5, then
// the rotation is turned back, then the origin moves back. In another order the origin would move
// in scaled or turned units.
int RmLeaveCoordFit(RmPDEV* pdev, const RmCoordFit* fit) {
  if (!fit) return -1;
  if ((fit->scale_x != 1.0f || fit->scale_y != 1.0f) &&
      RmXlSetPageScale(pdev, 1.0f / fit->scale_x, 1.0f / fit->scale_y) != 0)
    return -1;
  if (fit->rotation && RmXlSetPageRotation(pdev, static_cast<SHORT>(-fit->rotation)) != 0) return -1;
  if ((fit->origin_x || fit->origin_y) && MoveOrigin(pdev, -fit->origin_x, -fit->origin_y) != 0) return -1;
  return 0;
}

// A clip recorded earlier was given in the old coordinates, so the same numbers would now mean
// another place; marking it unknown makes RmXlSetClipRectangle write again. The page clip does not
// depend on the transform and stays known.
void RmNotePageTransformWritten(RmPDEV* pdev) {
  if (RmIsValidPdev(pdev) && pdev->gstate.clip_kind != kRmClipPage) pdev->gstate.clip_kind = kRmClipUnknown;
}
