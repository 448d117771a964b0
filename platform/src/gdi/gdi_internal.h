// The GDI model's state: one table of objects (pens, brushes, fonts,
// bitmaps, regions, palettes, contexts) behind one lock, and the window
// surfaces.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "region.h"

namespace plat::gdi {

struct Object {
  explicit Object(DWORD t) : type(t) {}
  virtual ~Object() = default;
  DWORD type;
  bool stock = false;
};

struct Pen : Object {
  Pen() : Object(OBJ_PEN) {}
  LOGPEN log{};
  bool dc_pen = false;  // DC_PEN: the context's pen colour
};

struct Brush : Object {
  Brush() : Object(OBJ_BRUSH) {}
  LOGBRUSH log{};
  bool dc_brush = false;  // DC_BRUSH: the context's brush colour
  // BS_PATTERN: the pattern's pixels; a monochrome pattern draws its black
  // pixels in the text colour and its white ones in the background colour.
  std::shared_ptr<Raster> pattern;
  bool pattern_mono = false;
};

struct Font : Object {
  Font() : Object(OBJ_FONT) {}
  LOGFONTW log{};
};

struct Palette : Object {
  Palette() : Object(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

struct RegionObject : Object {
  RegionObject() : Object(OBJ_REGION) {}
  Region region;
};

struct Bitmap : Object {
  Bitmap() : Object(OBJ_BITMAP) {}
  std::shared_ptr<Raster> raster;
  int bits_pixel = 32;  // 1 for monochrome bitmaps; a DIB section's bit count
  HDC selected_in = nullptr;
  // DIB sections: the caller's view of the pixels, in the DIB's own format.
  // Drawing reads it into the raster first and writes it back after.
  bool dib = false;
  BITMAPINFOHEADER dib_header{};
  std::vector<RGBQUAD> dib_colors;
  DWORD dib_masks[3] = {0, 0, 0};  // BI_BITFIELDS
  std::vector<BYTE> dib_bits;
  void PullDib();
  void PushDib();
};

enum class DcKind { Screen, Memory, Window, Printer };

struct Path {
  bool open = false;    // between BeginPath and EndPath
  bool closed = false;  // EndPath done: the path can be read and drawn
  std::vector<POINT> points;  // device coordinates
  std::vector<BYTE> types;
  int figure_start = -1;  // index of the current figure's PT_MOVETO
};

struct DcState {
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ palette = nullptr;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  COLORREF dc_brush_color = RGB(255, 255, 255);
  COLORREF dc_pen_color = RGB(0, 0, 0);
  int bk_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int rop2 = R2_COPYPEN;
  int poly_fill = ALTERNATE;
  int stretch_mode = BLACKONWHITE;
  int map_mode = MM_TEXT;
  int graphics_mode = GM_COMPATIBLE;
  POINT window_org{0, 0};
  POINT viewport_org{0, 0};
  SIZE window_ext{1, 1};
  SIZE viewport_ext{1, 1};
  XFORM world{1, 0, 0, 1, 0, 0};
  std::optional<Region> clip;  // device coordinates; none: the whole surface
  POINT position{0, 0};        // logical
  Path path;
};

struct PrinterJob;

struct Dc : Object {
  Dc() : Object(OBJ_DC) {}
  DcKind kind = DcKind::Screen;
  bool info_only = false;
  HWND hwnd = nullptr;
  std::shared_ptr<Raster> window_surface;  // DcKind::Window
  // Printer contexts
  std::u16string printer;
  DEVMODEW devmode{};
  std::vector<BYTE> whole_devmode;  // a printer context's devmode as given (dmSize + dmDriverExtra bytes)
  int printer_dpi_x = 600;
  int printer_dpi_y = 600;
  int page_width = 0;  // printable pixels
  int page_height = 0;
  int physical_width = 0;
  int physical_height = 0;
  int offset_x = 0;
  int offset_y = 0;
  std::shared_ptr<PrinterJob> job;
  std::shared_ptr<Raster> page;
  DcState state;
  std::vector<DcState> saved;
};

// The whole model behind one lock.  Calls that run a caller's function
// (EnumFontFamiliesW) release it first.
struct State {
  std::recursive_mutex mutex;
  std::map<ULONG_PTR, std::shared_ptr<Object>> objects;
  ULONG_PTR next = 0x10000;
  std::map<int, HGDIOBJ> stock;
  std::map<HWND, std::shared_ptr<Raster>> window_surfaces;
  int screen_dpi = 96;
  COLORREF (*sys_color)(int index) = nullptr;
};
State& GetState();
using Lock = std::lock_guard<std::recursive_mutex>;

HGDIOBJ Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(const void* handle);
template <typename T>
std::shared_ptr<T> FindAs(const void* handle, DWORD type) {
  auto object = Find(handle);
  if (!object || object->type != type) return nullptr;
  return std::static_pointer_cast<T>(object);
}
std::shared_ptr<Dc> FindDc(HDC dc);  // any context kind
HGDIOBJ Stock(int index);
std::shared_ptr<Object> MakeDefaultBitmap();

// The raster a context draws on; null for information and screen contexts.
Raster* Target(Dc& dc);
// The open page's raster of a printer context, made white when first asked
// for; null outside a page and for a page too large to keep.
Raster* PrinterPage(Dc& dc);
std::shared_ptr<Bitmap> SelectedBitmap(Dc& dc);
// Bits per pixel of what the context draws on: 1 for a memory context with
// a monochrome bitmap, else 32.
int TargetBits(Dc& dc);
int DcDpiX(const Dc& dc);
int DcDpiY(const Dc& dc);

// Coordinates: logical -> device through the world transform (advanced
// mode) and the window/viewport mapping.
struct Mapping {
  double m11, m12, m21, m22, dx, dy;  // device = (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy)
  void Apply(double x, double y, double* ox, double* oy) const {
    *ox = x * m11 + y * m21 + dx;
    *oy = x * m12 + y * m22 + dy;
  }
  POINT Map(double x, double y) const;
  bool Simple() const { return m12 == 0 && m21 == 0; }
};
Mapping LogicalToDevice(const DcState& state);
// The length in device pixels of a logical distance along x and y.
double ScaleX(const DcState& state);
double ScaleY(const DcState& state);

// Colour of a COLORREF on the target: palette indexes resolved, and on a
// monochrome target, the nearer of black and white.
std::uint32_t ResolveColor(Dc& dc, COLORREF color);
// Windows' monochrome rule: a colour becomes white when it equals the
// background colour of the context it is converted in, else black.
std::uint32_t ToMono(std::uint32_t pixel, COLORREF background);

// Drawing primitives in device space, clipped by the context's clip region
// and the raster.  PutPixel applies ROP2.
void PutPixel(Dc& dc, Raster& raster, int x, int y, std::uint32_t color);
void FillSpans(Dc& dc, Raster& raster, const Region& area, const Brush& brush, bool use_rop2);
std::uint32_t BrushPixel(Dc& dc, const Brush& brush, int x, int y);
// A brush's pixels on a context, with a solid brush's colour resolved once
// (BrushPixel looks up the context's target for every pixel).
class BrushPixels {
 public:
  BrushPixels(Dc& dc, const Brush& brush);
  bool Solid() const { return solid_; }
  std::uint32_t At(int x, int y) const { return solid_ ? color_ : BrushPixel(dc_, brush_, x, y); }

 private:
  Dc& dc_;
  const Brush& brush_;
  bool solid_;
  std::uint32_t color_;
};
// Calls fn(x0, x1) for each part of the pixels [x0, x1) of row y that the
// context's clip region leaves visible, left to right.
template <typename F>
void ForVisibleRuns(const Dc& dc, int y, int x0, int x1, F&& fn) {
  if (!dc.state.clip) {
    if (x0 < x1) fn(x0, x1);
    return;
  }
  for (const Span& clip : dc.state.clip->Row(y)) {
    const int left = std::max(x0, clip.x0);
    const int right = std::min(x1, clip.x1);
    if (left < right) fn(left, right);
  }
}
std::uint32_t Rop2(int rop2, std::uint32_t pen, std::uint32_t dest);
std::uint32_t Rop3(DWORD rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);

// The pen and brush a context uses now (stock ones when none selected).
std::shared_ptr<Pen> CurrentPen(Dc& dc);
std::shared_ptr<Brush> CurrentBrush(Dc& dc);
std::shared_ptr<Font> CurrentFont(Dc& dc);

// Polygons in device space (double coordinates) to regions.
Region PolygonRegion(const std::vector<std::vector<std::pair<double, double>>>& figures, int fill_mode);
void StrokePolyline(Dc& dc, Raster& raster, const std::vector<std::pair<double, double>>& points, bool closed,
                    const Pen& pen);

// Paths: a path's figures as device polylines (Béziers flattened).
struct PathFigure {
  std::vector<std::pair<double, double>> points;
  bool closed = false;
};
std::vector<PathFigure> PathFigures(const Path& path);
// Adding device points while a path is open.
bool PathRecording(const Dc& dc);
void PathMoveTo(Dc& dc, POINT device);
void PathLineTo(Dc& dc, POINT device);
void PathBezierTo(Dc& dc, POINT c1, POINT c2, POINT end);
void PathClose(Dc& dc);

// MulDiv: value * numerator / denominator rounded, -1 for a zero denominator.
int MulDivInt(int value, int numerator, int denominator);

// Bitmaps
struct DibImage;
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bits_pixel, std::uint32_t fill);
HBITMAP InsertBitmap(std::shared_ptr<Bitmap> bitmap);
// A bitmap object of a loaded image: a DIB section with LR_CREATEDIBSECTION,
// else a device bitmap (monochrome for a black-and-white 1-bit image or with
// LR_MONOCHROME).
std::shared_ptr<Bitmap> BitmapFromImage(const DibImage& image, UINT load);
std::vector<PALETTEENTRY> PaletteOf(Dc& dc);
// A Windows path's file, and a resource of a module, as bytes.
std::optional<std::vector<BYTE>> ReadWindowsFile(LPCWSTR path);
std::optional<std::vector<BYTE>> ReadResource(HINSTANCE instance, LPCWSTR name, LPCWSTR type);

// Printer jobs
void PrinterContextCreated(Dc& dc, HDC handle);
void PrinterDcDeleted(Dc& dc);

// Runs fn(Dc&) under the lock; an unknown handle fails with fail_value and
// ERROR_INVALID_HANDLE.
template <typename R, typename F>
R WithDc(HDC dc, R fail_value, F fn) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return fail_value;
  }
  return fn(*d);
}

// The same for calls that read or draw pixels: a DIB section selected into
// the context is read from its bits before and written back after.
template <typename R, typename F>
R WithSurface(HDC dc, R fail_value, F fn) {
  return WithDc(dc, fail_value, [&](Dc& d) {
    std::shared_ptr<Bitmap> dib = SelectedBitmap(d);
    if (dib && !dib->dib) dib.reset();
    if (dib) dib->PullDib();
    R result = fn(d);
    if (dib) dib->PushDib();
    return result;
  });
}

}  // namespace plat::gdi
