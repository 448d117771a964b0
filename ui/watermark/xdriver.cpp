// The back ends' shared buffer operations, the output target and the screen
// back end.
#include "ui/watermark/xdriver.h"

#include <vector>

namespace Qvpf {

// Holds the print output buffer and paints finished paths and bitmaps on the screen. A driver
// writes into the StreamBuffer of the spooler it was last attached to, so AttachBuffer must come
// before the first write, and it discards what that buffer held. The three screen path operations
// check their pointers and then share PaintOnScreen, which replays the point list as a GDI path
// and paints it according to the mode. The screen back end draws straight on the device's context
// and puts nothing into the buffer.
CXSpooler::CXSpooler() { CreateStreamBuffer(&buffer); }

CXSpooler::~CXSpooler() {
  EmptyStreamBuffer(buffer);
  FreeStreamBuffer(&buffer);
}

// The driver keeps a bare pointer and does not own the spooler, which must outlive its use here.
// Null detaches. Attaching the same spooler again also empties it, so Content() has to be read
// before that.
void CXDriver::AttachBuffer(CXSpooler* target) {
  target_ = target;
  if (target_) EmptyStreamBuffer(target_->buffer);
}

bool CXDriver::WriteBytes(const void* bytes, int32_t length) {
  // The signed length is tested before the cast, where -1 would turn into 4294967295. The test
  // also precedes the target check, so an empty write succeeds with no spooler attached.
  if (!bytes || length <= 0) return true;
  if (!target_) return false;
  return AppendStreamBuffer(&target_->buffer, bytes, static_cast<uint32_t>(length));
}

bool CXDriver::WriteString(std::string_view text) {
  if (text.empty()) return true;
  if (!target_) return false;
  return AppendStreamBuffer(&target_->buffer, text.data(), static_cast<uint32_t>(text.size()));
}

// A dmPrintQuality of 600 gives {600, 600}, while DMRES_HIGH (-4) gives false. On failure `out` is
// left as it was.
bool GetPrintResolution(const DeviceBlock* device, int32_t out[2]) {
  if (!device || !device->devmode || !out) return false;
  const int32_t quality = device->devmode->dmPrintQuality;
  if (quality <= 0) return false;
  out[0] = out[1] = quality;
  return true;
}

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------
namespace {

// The mode decides which arguments PaintOnScreen dereferences: pen and pen_brush unless it is
// kFill, fill_brush unless it is kStroke. Only the unread ones may be null.
enum class PaintMode { kStroke = 0, kStrokeAndFill = 1, kFill = 2 };

bool PaintOnScreen(const DeviceBlock& device, const PathPointList& list, const BrushDescription* pen_brush,
                   const PenDescription* pen, const BrushDescription* fill_brush, PaintMode mode) {
  HDC dc = device.dc;
  const PathPointList points = list;
  // Until EndPath, GDI records these calls instead of drawing them. The path is painted with the
  // tools selected at painting time, so pen and brush can be chosen afterwards.
  BeginPath(dc);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The close flag shares a byte with the point kind. It is masked off for the comparisons and
    // tested separately at the end of the step.
    const uint8_t type = points[i].type & ~kPathClose;
    std::size_t last = i;
    if (type == kPathLineTo) {
      LineTo(dc, points[i].x, points[i].y);
    } else if (type == kPathBezierTo) {
      if (i + 2 >= points.size()) break;  // an unfinished curve ends the path
      POINT curve[3] = {
          {points[i].x, points[i].y}, {points[i + 1].x, points[i + 1].y}, {points[i + 2].x, points[i + 2].y}};
      PolyBezierTo(dc, curve, 3);
      // A curve uses three entries: one starting at 4 takes 4, 5 and 6, and the loop goes on at 7.
      // Its close flag is read from the third point.
      last = i += 2;
    } else if (type == kPathMoveTo) {
      MoveToEx(dc, points[i].x, points[i].y, nullptr);
    } else {
      continue;
    }
    if (points[last].type & kPathClose) CloseFigure(dc);
  }
  EndPath(dc);
  HPEN made_pen = nullptr;
  HGDIOBJ old_pen = nullptr;
  HGDIOBJ old_brush = nullptr;
  if (mode != PaintMode::kFill) {
    made_pen = CreatePen(pen->style, pen->width, pen_brush->color);
    old_pen = SelectObject(dc, made_pen);
  }
  if (mode != PaintMode::kStroke) {
    // The stock DC brush takes its colour from the context, so no brush has to be created or
    // deleted. Only the colour of fill_brush is read here, not its kind or hatch.
    old_brush = SelectObject(dc, GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, fill_brush->color);
  }
  if (mode == PaintMode::kStroke) {
    StrokePath(dc);
  } else if (mode == PaintMode::kStrokeAndFill) {
    StrokeAndFillPath(dc);
  } else {
    FillPath(dc);
  }
  // The old pen goes back first, because GDI does not delete a pen that is still selected into a
  // context.
  if (old_pen) SelectObject(dc, old_pen);
  if (old_brush) SelectObject(dc, old_brush);
  if (made_pen) DeleteObject(made_pen);
  return true;
}

}  // namespace

bool CXDriverDisp::GetResolution(const DeviceBlock* /*device*/, int32_t out[2]) {
  if (!out) return false;
  GDIInfo info;
  out[0] = info.logPixelsX;
  out[1] = info.logPixelsY;
  return true;
}

bool CXDriverDisp::StrokePath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                              const BrushDescription* pen_brush, const PenDescription* pen) {
  if (!device || !state || !points || !pen_brush || !pen) return false;
  return PaintOnScreen(*device, *points, pen_brush, pen, nullptr, PaintMode::kStroke);
}

bool CXDriverDisp::StrokeAndFillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                                     const BrushDescription* pen_brush, const PenDescription* pen,
                                     const BrushDescription* fill_brush) {
  if (!device || !state || !points || !pen_brush || !pen || !fill_brush) return false;
  return PaintOnScreen(*device, *points, pen_brush, pen, fill_brush, PaintMode::kStrokeAndFill);
}

bool CXDriverDisp::FillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                            const BrushDescription* fill_brush) {
  if (!device || !state || !points || !fill_brush) return false;
  return PaintOnScreen(*device, *points, nullptr, nullptr, fill_brush, PaintMode::kFill);
}

bool CXDriverDisp::DrawBitmap(const DeviceBlock* device, GraphicsState* /*state*/, const RECT* destination,
                              const DibImage* image, const void* /*reserved*/, DWORD rop) {
  if (!device || !destination || !image || !image->header || !image->bits) return false;
  const BITMAPINFOHEADER& header = *image->header;
  // The whole image is stretched to the rectangle. The header pointer doubles as a BITMAPINFO, so
  // a bitmap with a palette needs its colour table directly behind the header.
  const int lines =
      StretchDIBits(device->dc, destination->left, destination->top, destination->right - destination->left,
                    destination->bottom - destination->top, 0, 0, header.biWidth, header.biHeight, image->bits,
                    reinterpret_cast<const BITMAPINFO*>(image->header), DIB_RGB_COLORS, rop);
  return lines != 0 && lines != static_cast<int>(GDI_ERROR);
}

}  // namespace Qvpf
