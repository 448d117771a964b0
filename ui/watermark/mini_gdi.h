// Mini-GDI: a small retained drawing layer.  Paths and bitmaps are built with
// GDI on an ordinary device context, mapped through the layer's own world
// transform and handed, in device coordinates, to an output back end
// (xdriver.h) that draws on the screen or writes PostScript or PCL XL into a
// StreamBuffer.
//
// One drawing surface at a time per process: making a CGraphics starts the
// module, destroying it stops it, and drawing objects cannot be made while the
// module is stopped.  Clients make the context (for a CPrintDC also its
// CXSpooler, set as output target), then the CGraphics, then the drawing
// objects; they destroy them in the reverse order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;
class IXDriver;
class CXSpooler;
class CDC;

// The module state: 1 stopped, 0 started, with the context of the live
// CGraphics.
class CGSToken {
 public:
  virtual ~CGSToken() = default;
  int32_t state = 1;
  CDC* current = nullptr;
};
// Made on the first call.
CGSToken* GetMiniGdiState();

// The screen's pixels per logical inch, read at construction (96 when the
// desktop's context cannot be had).
class GDIInfo {
 public:
  GDIInfo();
  virtual ~GDIInfo() = default;
  int32_t logPixelsX = 96;
  int32_t logPixelsY = 96;
};

// One point of a path, typed as GDI path points are: 6 move-to, 2 line-to,
// 4 Bézier-to (three in a row: two control points and the end), bit 0 the
// figure closes after it.
struct PathPoint {
  int32_t x;
  int32_t y;
  uint8_t type;
};
using PathPointList = std::vector<PathPoint>;

inline constexpr uint8_t kPathMoveTo = PT_MOVETO;
inline constexpr uint8_t kPathLineTo = PT_LINETO;
inline constexpr uint8_t kPathBezierTo = PT_BEZIERTO;
inline constexpr uint8_t kPathClose = PT_CLOSEFIGURE;

enum BrushKind : int32_t { kBrushSolid = 0, kBrushHatch = 1 };

// A brush as a back end receives it; the colour is a COLORREF.
struct BrushDescription {
  int32_t kind;
  uint32_t color;
  int32_t hatch;  // -1 for a solid brush
};
// A solid pen of a width in device pixels.
struct PenDescription {
  int32_t style;
  int32_t width;
};
// A 24-bit bottom-up DIB block as a back end receives it.
struct DibImage {
  const BITMAPINFOHEADER* header;
  const BYTE* bits;
};
// What every back-end operation gets first.
struct DeviceBlock {
  IDeviceModelMgr* manager;
  DEVMODEW* devmode;
  HDC dc;
};
// Passed to every back-end operation; nothing reads or writes it.
struct GraphicsState {
  int32_t reserved = 0;
};

// Drawing contexts.
class CDC {
 public:
  CDC(HDC dc, bool print, IDeviceModelMgr* manager, DEVMODEW* devmode);
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A new back end for the context, or none.
  virtual IXDriver* CreateDriver();

  HDC dc;
  uint8_t print;
  IDeviceModelMgr* manager;
  DEVMODEW* devmode;
  CXSpooler* target = nullptr;  // print contexts: set by the creator before the CGraphics
};

// The screen: draws with GDI on the context.
class CPaintDC : public CDC {
 public:
  CPaintDC(HDC dc, IDeviceModelMgr* manager);
  IXDriver* CreateDriver() override;
};

// Print output: PostScript or PCL XL by the current "PDLKind".
class CPrintDC : public CDC {
 public:
  CPrintDC(HDC dc, IDeviceModelMgr* manager, DEVMODEW* devmode);
  IXDriver* CreateDriver() override;
};

// Drawing objects; each refuses to exist while the module is stopped
// (std::runtime_error "Mini-GDI module is not started!").
class CGDIObject {
 public:
  CGDIObject();
  virtual ~CGDIObject() = default;
};

inline constexpr char kMiniGdiNotStarted[] = "Mini-GDI module is not started!";

class CFont : public CGDIObject {
 public:
  explicit CFont(const LOGFONTW& font);
  LOGFONTW font;  // face name cut to 31 characters
};

class CBrush : public CGDIObject {
 public:
  virtual int32_t GetType() const { return -1; }
  virtual void Describe(BrushDescription& out) const = 0;
};

class CSolidBrush : public CBrush {
 public:
  explicit CSolidBrush(COLORREF color);
  int32_t GetType() const override { return kBrushSolid; }
  void Describe(BrushDescription& out) const override;
  uint32_t color;
};

class CHatchBrush : public CBrush {
 public:
  CHatchBrush(int hatch, COLORREF color);
  int32_t GetType() const override { return kBrushHatch; }
  void Describe(BrushDescription& out) const override;
  uint32_t color;
  int32_t hatch;
};

// Filled in field by field by its user.
class CPen : public CGDIObject {
 public:
  int32_t kind = kBrushSolid;
  int32_t width = 1;
  uint32_t color = 0;
  int32_t hatch = -1;
};

// A path built on the current drawing context's device context.
class CPath : public CGDIObject {
 public:
  CPath();
  // On a context of the caller's choice.
  explicit CPath(HDC dc);
  bool AddText(const std::u16string& text, CFont& font, POINT at);
  bool AddEllipse(const RECT& rect);
  bool AddRectangle(const RECT& rect);
  // Appends the points of the context's finished GDI path; false without one.
  bool ReadFromDC();
  bool CopyPointsTo(PathPointList& out) const;
  // The figure backwards: first point a move-to, the last taking the type of
  // the one before it.
  void Reverse();

  const PathPointList& Points() const { return points_; }

 private:
  // Records one shape on the context as its path and appends its points.
  bool AddShape(const std::function<void(HDC)>& draw);

  PathPointList points_;
  HDC dc_ = nullptr;
};

// A Windows BMP file as a 24-bit DIB block: the 40-byte header, 4 zero bytes,
// then the rows bottom-up (blue, green, red, rows padded to 4 bytes).
class CBitmap : public CGDIObject {
 public:
  explicit CBitmap(const std::u16string& path);
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // Header check, the platform's DIB section, then the DIB block.  True once
  // the file is inspected and loaded, even when the rows could not be had
  // (the bitmap then stays not loaded).
  bool Load();
  bool ReadFileHeader(const std::u16string& path);
  // The DIB block from the loaded bitmap; null when the rows cannot all be
  // fetched or the block would be too large.
  BYTE* CreateDIB(HDC dc);
  // Lightens towards white: 100 keeps the image, 0 makes it white (higher
  // values count as 100).
  bool ApplyDensity(uint16_t density);
  bool ToGrey();
  // Shrinks by nearest neighbour (factors above 1 or not above 0 count as 1).
  bool Scale(double factor);

  bool IsLoaded() const { return loaded_ != 0; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const std::vector<RGBQUAD>& Palette() const { return palette_; }
  const BITMAPINFOHEADER* Header() const { return header_; }
  BYTE* Pixels() const { return pixels_; }
  int32_t PelsPerMeterX() const { return pels_x_; }
  int32_t PelsPerMeterY() const { return pels_y_; }
  // Bytes per row of the DIB block.
  static std::size_t RowSize(int32_t width) { return ((3 * std::size_t(width) + 3) / 4) * 4; }

 private:
  void SetBlock(BYTE* block);
  void FreeBlock();

  uint8_t loaded_ = 0;
  HBITMAP bitmap_ = nullptr;
  std::u16string path_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<RGBQUAD> palette_;
  BITMAPINFOHEADER* header_ = nullptr;
  BYTE* pixels_ = nullptr;
  BYTE* block_ = nullptr;
  int32_t pels_x_ = 0;
  int32_t pels_y_ = 0;
};

// The drawing surface over one context.
class CGraphics {
 public:
  explicit CGraphics(CDC& dc);
  virtual ~CGraphics();
  CGraphics(const CGraphics&) = delete;
  CGraphics& operator=(const CGraphics&) = delete;

  // world := world x step: a new step applies after those already there.
  bool Translate(float dx, float dy);
  bool Scale(float sx, float sy);
  // Composes any further step (rotation, mirror) the same way.
  bool Combine(const XFORM& step);
  bool DrawPath(CPen& pen, CPath& path);
  bool RenderPath(CBrush& brush, CPath& path);
  bool DrawBitmap(CBitmap& bitmap, const RECT& rect);
  void TransformPath(PathPointList& points);
  void LogicalToDevice(POINT* points, int count);

  const XFORM& WorldTransform() const { return world_; }
  void SetTransform(const XFORM& world) { world_ = world; }
  void ResetWorldTransform();
  // Device pixels per inch, x then y; {0, 0} when the back end has none (no
  // back end, or a print back end without a print resolution): then nothing
  // is drawn.
  const int32_t* Resolution() const { return resolution_; }
  bool HasResolution() const { return has_resolution_; }
  IXDriver* Driver() const { return driver_.get(); }

 private:
  IXDriver* DrawingDriver() const { return has_resolution_ ? driver_.get() : nullptr; }

  CDC* dc_;
  std::unique_ptr<IXDriver> driver_;
  DeviceBlock device_{};
  BrushDescription pen_brush_{kBrushSolid, 0, -1};
  GraphicsState state_{};
  PenDescription pen_{0, 1};
  PathPointList work_path_;
  BrushDescription fill_brush_{kBrushSolid, 0, -1};
  XFORM world_{1, 0, 0, 1, 0, 0};
  int32_t resolution_[2] = {0, 0};
  bool has_resolution_ = false;
};

}  // namespace Qvpf
