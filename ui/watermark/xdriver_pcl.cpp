// The PCL XL back end: each drawing operation as PCL XL operators (binary,
// low byte first).  Only drawing operators: the caller opens and closes the
// stream and its pages.
#include <algorithm>
#include <vector>

#include "ui/watermark/xdriver.h"

namespace Qvpf {
namespace {

// Encodes a path as PCL XL bytes and appends them to the attached buffer in one write. All three
// path operations run through StrokeAndFillPath, where a null brush or pen stands for a part the
// caller did not give. It sets the colour space, pen width, pen source and brush source, then
// builds the path and paints it. Each value goes out as a type tag, its data and an attribute id,
// and an operator follows the attributes it uses, so the order of the pushes is the format itself.
constexpr BYTE kUByte = 0xC0;
constexpr BYTE kUInt16 = 0xC1;
constexpr BYTE kUByteArray = 0xC8;
constexpr BYTE kSInt16Xy = 0xD3;
constexpr BYTE kAttribute = 0xF8;

constexpr BYTE kColorSpaceAttr = 0x03;
constexpr BYTE kNullBrushAttr = 0x04;
constexpr BYTE kNullPenAttr = 0x05;
constexpr BYTE kRGBColorAttr = 0x0B;
constexpr BYTE kEndPointAttr = 0x45;
constexpr BYTE kPenWidthAttr = 0x4B;
constexpr BYTE kPointAttr = 0x4C;
constexpr BYTE kControlPoint1Attr = 0x51;
constexpr BYTE kControlPoint2Attr = 0x52;

constexpr BYTE kSetBrushSource = 0x63;
constexpr BYTE kSetColorSpace = 0x6A;
constexpr BYTE kSetCursor = 0x6B;
constexpr BYTE kSetPenSource = 0x79;
constexpr BYTE kSetPenWidth = 0x7A;
constexpr BYTE kCloseSubPath = 0x84;
constexpr BYTE kNewPath = 0x85;
constexpr BYTE kPaintPath = 0x86;
constexpr BYTE kBezierPath = 0x93;
constexpr BYTE kLinePath = 0x9B;

constexpr BYTE kRGB = 2;

using Bytes = std::vector<BYTE>;

// Device coordinates past the sint16 range are pinned to its ends.
int16_t ToSInt16(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767)); }

// Low byte first: 300 (0x012C) becomes 2C 01.
void Put16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>(value >> 8));
}

// Writes seven bytes: the type tag, x, y, the attribute tag and its id. The cast to unsigned keeps
// the two's complement bits, so -2 becomes FE FF, while 40000 is first pinned to 32767.
void PutPoint(Bytes& out, const PathPoint& point, BYTE attribute) {
  out.push_back(kSInt16Xy);
  Put16(out, static_cast<uint16_t>(ToSInt16(point.x)));
  Put16(out, static_cast<uint16_t>(ToSInt16(point.y)));
  out.insert(out.end(), {kAttribute, attribute});
}

// The 3 is the array length, itself tagged as a byte, and the components follow in red, green,
// blue order. The caller's operator decides whether the colour goes to the pen or the brush.
void PutColor(Bytes& out, uint32_t color, BYTE op) {
  out.insert(out.end(), {kUByteArray, kUByte, 3, GetRValue(color), GetGValue(color), GetBValue(color), kAttribute,
                         kRGBColorAttr, op});
}

}  // namespace

bool CXDriverPCL::StrokeAndFillPath(const DeviceBlock* /*device*/, GraphicsState* /*state*/,
                                    const PathPointList* points, const BrushDescription* pen_brush,
                                    const PenDescription* pen, const BrushDescription* fill_brush) {
  if (!points || points->empty()) return false;
  Bytes out = {kUByte, kRGB, kAttribute, kColorSpaceAttr, kSetColorSpace};
  // Clamping before the narrowing keeps large widths from wrapping: 70000 becomes 65535 and -5
  // becomes 0. Without a pen the width is 2.
  const uint16_t width = pen ? static_cast<uint16_t>(std::clamp<int32_t>(pen->width, 0, 65535)) : 2;
  out.push_back(kUInt16);
  Put16(out, width);
  out.insert(out.end(), {kAttribute, kPenWidthAttr, kSetPenWidth});
  // With no pen brush the pen takes the fill colour, so a path from FillPath is also outlined in
  // that colour. The null pen is set only when both brushes are missing.
  if (pen_brush || fill_brush) {
    PutColor(out, (pen_brush ? pen_brush : fill_brush)->color, kSetPenSource);
  } else {
    out.insert(out.end(), {kUByte, 0, kAttribute, kNullPenAttr, kSetPenSource});
  }
  if (fill_brush) {
    PutColor(out, fill_brush->color, kSetBrushSource);
  } else {
    // The null brush is written out rather than left out, because a brush source set by an earlier
    // operation would still be in force in the stream.
    out.insert(out.end(), {kUByte, 0, kAttribute, kNullBrushAttr, kSetBrushSource});
  }
  out.push_back(kNewPath);
  const PathPointList& list = *points;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const uint8_t type = list[i].type & ~kPathClose;
    std::size_t last = i;
    if (type == kPathMoveTo) {
      PutPoint(out, list[i], kPointAttr);
      out.push_back(kSetCursor);
    } else if (type == kPathLineTo) {
      PutPoint(out, list[i], kEndPointAttr);
      out.push_back(kLinePath);
    } else if (type == kPathBezierTo) {
      // The elements encoded before the break are still painted below.
      if (i + 2 >= list.size()) break;  // an unfinished curve ends the path
      PutPoint(out, list[i], kControlPoint1Attr);
      PutPoint(out, list[i + 1], kControlPoint2Attr);
      PutPoint(out, list[i + 2], kEndPointAttr);
      out.push_back(kBezierPath);
      // Leaves `i` on the curve's end point, the entry whose close flag counts; the loop then
      // moves on to the next element.
      last = i += 2;
    } else {
      continue;
    }
    if (list[last].type & kPathClose) out.push_back(kCloseSubPath);
  }
  // One operator both fills and strokes, using the sources set above; a null source drops its
  // part.
  out.push_back(kPaintPath);
  return WriteBytes(out.data(), static_cast<int32_t>(out.size()));
}

bool CXDriverPCL::StrokePath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                             const BrushDescription* pen_brush, const PenDescription* pen) {
  return StrokeAndFillPath(device, state, points, pen_brush, pen, nullptr);
}

bool CXDriverPCL::FillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                           const BrushDescription* fill_brush) {
  return StrokeAndFillPath(device, state, points, nullptr, nullptr, fill_brush);
}

bool CXDriverPCL::DrawBitmap(const DeviceBlock* /*device*/, GraphicsState* /*state*/, const RECT* /*destination*/,
                             const DibImage* /*image*/, const void* /*reserved*/, DWORD /*rop*/) {
  return false;
}

}  // namespace Qvpf
