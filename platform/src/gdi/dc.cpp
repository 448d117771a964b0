// Contexts: creation, device capabilities, saved states, attributes and the
// window surfaces.
#include <cmath>
#include <cstring>

#include "gdi_internal.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/spooler.h"

namespace plat::gdi {
namespace {

// The screen of the model: 1920 x 1080 pixels, 32 bits.
constexpr int kScreenWidth = 1920;
// GetDeviceCaps reports this size for window contexts as well as screen ones, whatever the size of
// the window's surface.
constexpr int kScreenHeight = 1080;
// Index of the stock 1 x 1 monochrome bitmap every new memory context holds.
constexpr int kDefaultBitmap = 21;

// Gives a context its stock objects but does not enter it in the handle table. Callers fill in
// what belongs to the kind and then call Insert. Only memory contexts start with a bitmap.
std::shared_ptr<Dc> NewDc(DcKind kind) {
  auto dc = std::make_shared<Dc>();
  dc->kind = kind;
  dc->state.pen = Stock(BLACK_PEN);
  dc->state.brush = Stock(WHITE_BRUSH);
  dc->state.font = Stock(SYSTEM_FONT);
  dc->state.palette = Stock(DEFAULT_PALETTE);
  if (kind == DcKind::Memory) dc->state.bitmap = Stock(kDefaultBitmap);
  return dc;
}

// A null driver is not a display here; MakeDc decides separately what a missing name means.
bool IsDisplayDriver(LPCWSTR driver) {
  return driver && (EqualsNoCase(std::u16string_view(driver), u"DISPLAY") ||
                    EqualsNoCase(std::u16string_view(driver), u"\\\\.\\DISPLAY1"));
}

// A printer context's page from its devmode: the paper (a built-in form by
// number, or dmPaperWidth/dmPaperLength in tenths of a millimetre), the
// orientation and the resolution (dmPrintQuality and dmYResolution when
// positive, else 600 dpi).  The printable area leaves 1/6 inch on each side.
void SetUpPrinterPage(Dc& dc) {
  const DEVMODEW& dm = dc.devmode;
  int dpi_x = 600, dpi_y = 600;
  // The general quality sets both axes and must be read before dmYResolution, which then replaces
  // the vertical one only: 300 with a y resolution of 1200 gives 300 x 1200 dpi. Negative values
  // are skipped, leaving 600.
  if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0) dpi_x = dpi_y = dm.dmPrintQuality;
  if ((dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0) dpi_y = dm.dmYResolution;
  double width_mm = 210, length_mm = 297;  // A4
  if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize > 0) {
    auto forms = spooler::Forms();
    // Paper numbers start at 1 and the list at 0. A number past the end of the list keeps the A4
    // size set above.
    std::size_t index = static_cast<std::size_t>(dm.dmPaperSize - 1);
    if (index < forms.size() && forms[index].size.cx > 0) {
      // Form sizes are in thousandths of a millimetre, so 210000 becomes 210.
      width_mm = forms[index].size.cx / 1000.0;
      length_mm = forms[index].size.cy / 1000.0;
    }
  }
  // Explicit dimensions come after the form so that they win over it, each on its own. A
  // dmPaperWidth of 2100 is 210 mm.
  if ((dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperWidth > 0) width_mm = dm.dmPaperWidth / 10.0;
  if ((dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperLength > 0) length_mm = dm.dmPaperLength / 10.0;
  // The swap has to follow every source of the size and precede the conversion to pixels, where
  // each axis takes its own resolution.
  if ((dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width_mm, length_mm);
  dc.printer_dpi_x = dpi_x;
  dc.printer_dpi_y = dpi_y;
  // A4 at 600 dpi: 210 / 25.4 * 600 rounds to 4961 and 297 / 25.4 * 600 to 7016. The offsets are
  // 100 each, which leaves a page of 4761 x 6816.
  dc.physical_width = static_cast<int>(std::lround(width_mm / 25.4 * dpi_x));
  dc.physical_height = static_cast<int>(std::lround(length_mm / 25.4 * dpi_y));
  dc.offset_x = dpi_x / 6;
  dc.offset_y = dpi_y / 6;
  dc.page_width = dc.physical_width - 2 * dc.offset_x;
  dc.page_height = dc.physical_height - 2 * dc.offset_y;
}

// Chooses between screen and printer for CreateDCW and CreateICW. Two null names mean the display,
// and a display name is accepted as the device if the driver is null. Anything else is a printer,
// found by its device name alone; the driver name is not used further.
HDC MakeDc(LPCWSTR driver, LPCWSTR device, const DEVMODEW* devmode, bool info_only) {
  std::shared_ptr<Dc> dc;
  if (!driver && !device) driver = u"DISPLAY";
  if (IsDisplayDriver(driver) || (!driver && device && IsDisplayDriver(device))) {
    dc = NewDc(DcKind::Screen);
  } else {
    if (!device) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    HANDLE printer = nullptr;
    // OpenPrinterW takes a writable string, hence the copy, which is also kept as the context's
    // printer name.
    std::u16string name(device);
    // The printer is opened only to prove that the name exists, and the handle is closed at once.
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return nullptr;
    }
    ClosePrinter(printer);
    dc = NewDc(DcKind::Printer);
    dc->printer = name;
    if (devmode) {
      // The copy stops at the smaller of the two sizes: a shorter, older structure leaves the
      // later fields as they were, and a longer one does not run past dc->devmode.
      std::memcpy(&dc->devmode, devmode, std::min<std::size_t>(sizeof(DEVMODEW), devmode->dmSize));
      const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
      // The driver's private bytes lie directly behind the dmSize public ones, so the full block
      // is dmSize + dmDriverExtra bytes long.
      dc->whole_devmode.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
    } else {
      // Without a devmode from the caller, the printer's global one applies. If that is empty too,
      // the fields keep their initial values.
      std::vector<BYTE> global = spooler::GlobalDevmode(name);
      if (!global.empty()) std::memcpy(&dc->devmode, global.data(), std::min(sizeof(DEVMODEW), global.size()));
    }
    // Needs the devmode in place, so it runs after both branches above.
    SetUpPrinterPage(*dc);
  }
  dc->info_only = info_only;
  HDC handle = static_cast<HDC>(Insert(dc));
  // Comes after Insert because it is given the finished handle.
  if (dc->kind == DcKind::Printer) PrinterContextCreated(*dc, handle);
  return handle;
}

}  // namespace

std::shared_ptr<Object> MakeDefaultBitmap() {
  auto b = std::make_shared<Bitmap>();
  b->raster = std::make_shared<Raster>(1, 1, 0);
  b->bits_pixel = 1;
  return b;
}

// The surface belongs to the window and not to the context: it stays in window_surfaces between
// calls, so a later context for the same window finds what was drawn before. Negative sizes count
// as 0.
HDC CreateWindowDC(HWND hwnd, int width, int height) {
  State& s = GetState();
  Lock lock(s.mutex);
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // This is a reference to the map's slot, created empty for a new window, so the assignments to
  // it below also store the raster in the map.
  auto& surface = s.window_surfaces[hwnd];
  if (!surface) {
    surface = std::make_shared<Raster>(width, height);
  } else if (surface->width != width || surface->height != height) {
    // Resized: what fits stays, the rest is white.
    auto resized = std::make_shared<Raster>(width, height);
    for (int y = 0; y < std::min(height, surface->height); ++y)
      for (int x = 0; x < std::min(width, surface->width); ++x) resized->At(x, y) = surface->At(x, y);
    // Contexts created before the resize are not updated to the new raster.
    surface = resized;
  }
  auto dc = NewDc(DcKind::Window);
  dc->hwnd = hwnd;
  dc->window_surface = surface;
  return static_cast<HDC>(Insert(dc));
}

void ForgetWindowSurface(HWND hwnd) {
  State& s = GetState();
  Lock lock(s.mutex);
  s.window_surfaces.erase(hwnd);
}

// The pointer is borrowed and the lock ends with the call. A resize in CreateWindowDC or a call of
// ForgetWindowSurface can free the raster behind it.
const Raster* WindowSurface(HWND hwnd) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto it = s.window_surfaces.find(hwnd);
  return it == s.window_surfaces.end() ? nullptr : it->second.get();
}

const Raster* BitmapRaster(HBITMAP bitmap) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto b = FindAs<Bitmap>(bitmap, OBJ_BITMAP);
  if (!b) return nullptr;
  // PullDib comes before the raster is handed out, just as before drawing. The returned pointer is
  // borrowed from the bitmap.
  b->PullDib();
  return b->raster.get();
}

// Null means either an unknown context or one that has no raster.
const Raster* ContextRaster(HDC dc) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d) return nullptr;
  if (auto b = SelectedBitmap(*d)) b->PullDib();
  return Target(*d);
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR /*output*/, const DEVMODEW* devmode) {
  return MakeDc(driver, device, devmode, false);
}

HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR /*output*/, const DEVMODEW* devmode) {
  return MakeDc(driver, device, devmode, true);
}

HDC CreateCompatibleDC(HDC dc) {
  State& s = GetState();
  Lock lock(s.mutex);
  // A null handle is allowed and gives a plain memory context; a handle that is not null but
  // unknown is an error.
  if (dc && !FindDc(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto memory = NewDc(DcKind::Memory);
  // Only the resolution is taken over from a printer. The page size is not, and the new context
  // still holds the 1 x 1 stock bitmap.
  if (auto base = dc ? FindDc(dc) : nullptr; base && base->kind == DcKind::Printer) {
    memory->printer_dpi_x = base->printer_dpi_x;
    memory->printer_dpi_y = base->printer_dpi_y;
  }
  return static_cast<HDC>(Insert(memory));
}

BOOL DeleteDC(HDC dc) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Clears the bitmap's link first; otherwise selected_in would go on naming a context that is
  // gone.
  if (auto b = SelectedBitmap(*d)) b->selected_in = nullptr;
  // Runs while the context is still in the table, before the erase below.
  if (d->kind == DcKind::Printer) PrinterDcDeleted(*d);
  s.objects.erase(reinterpret_cast<ULONG_PTR>(dc));
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  return WithDc(dc, 0, [&](Dc& d) -> int {
    bool printer = d.kind == DcKind::Printer;
    int dpi_x = DcDpiX(d), dpi_y = DcDpiY(d);
    int width = printer ? d.page_width : kScreenWidth;
    int height = printer ? d.page_height : kScreenHeight;
    // A memory context is as large as its selected bitmap, so a new one reports 1 x 1 until
    // another is selected.
    if (d.kind == DcKind::Memory) {
      if (auto b = SelectedBitmap(d)) {
        width = b->raster->width;
        height = b->raster->height;
      }
    }
    switch (index) {
      case DRIVERVERSION:
        return 0x4000;
      case TECHNOLOGY:
        return printer ? DT_RASPRINTER : DT_RASDISPLAY;
      case HORZSIZE:
        // Millimetres are derived from the pixels: 1920 pixels at 96 dpi give 508. For a printer
        // this measures the printable width, so A4 at 600 dpi gives 4761 * 25.4 / 600, rounded to
        // 202, and not 210.
        return static_cast<int>(std::lround(width * 25.4 / dpi_x));
      case VERTSIZE:
        return static_cast<int>(std::lround(height * 25.4 / dpi_y));
      case HORZRES:
        return width;
      case VERTRES:
        return height;
      case DESKTOPHORZRES:
        return width;
      case DESKTOPVERTRES:
        return height;
      case BITSPIXEL:
        return TargetBits(d);
      case PLANES:
        return 1;
      case NUMBRUSHES:
      case NUMPENS:
      case NUMCOLORS:
        return -1;
      case NUMFONTS:
        return 0;
      case ASPECTX:
      case ASPECTY:
        return 36;
      case ASPECTXY:
        // The diagonal of the two aspects above: the square root of 36² + 36² is about 50.9.
        return 51;
      case LOGPIXELSX:
        return dpi_x;
      case LOGPIXELSY:
        return dpi_y;
      case SIZEPALETTE:
      case NUMRESERVED:
        return 0;
      case COLORRES:
        return 24;
      case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               (printer ? RC_BANDING : 0);
      case CURVECAPS:
      case LINECAPS:
      case POLYGONALCAPS:
        return 0xFF;
      case TEXTCAPS:
        return 0x7807;
      case CLIPCAPS:
        return 1;
      // The physical page and its offsets exist for printers only; other kinds report 0.
      case PHYSICALWIDTH:
        return printer ? d.physical_width : 0;
      case PHYSICALHEIGHT:
        return printer ? d.physical_height : 0;
      case PHYSICALOFFSETX:
        return printer ? d.offset_x : 0;
      case PHYSICALOFFSETY:
        return printer ? d.offset_y : 0;
      case SCALINGFACTORX:
      case SCALINGFACTORY:
        return 0;
      // An unknown index gives 0, the same value as the failure result passed to WithDc.
      default:
        return 0;
    }
  });
}

// Pushes a copy of the whole state, clip region and selected bitmap handle included. The result is
// the new depth, counted from 1, which RestoreDC accepts as its level.
int SaveDC(HDC dc) {
  return WithDc(dc, 0, [](Dc& d) {
    d.saved.push_back(d.state);
    return static_cast<int>(d.saved.size());
  });
}

BOOL RestoreDC(HDC dc, int saved) {
  return WithDc(dc, FALSE, [&](Dc& d) -> BOOL {
    int depth = static_cast<int>(d.saved.size());
    // With three states saved, -1 gives level 3 and -2 gives level 2. An argument of 0 stays 0 and
    // fails the check below.
    int level = saved < 0 ? depth + 1 + saved : saved;  // -1: the last saved
    if (level < 1 || level > depth) return FALSE;
    // Remembered now because the next assignment overwrites it, and the bitmap links below need
    // both the old and the new handle.
    HGDIOBJ bitmap = d.state.bitmap;
    d.state = d.saved[static_cast<std::size_t>(level - 1)];
    // Drops the restored level and all levels above it: restoring level 2 of 3 leaves one saved
    // state.
    d.saved.resize(static_cast<std::size_t>(level - 1));
    // The state holds only the handle, so the bitmaps' own links must be moved by hand: the old
    // one is released, the restored one is tied to this context. Stock bitmaps are left unmarked.
    if (d.state.bitmap != bitmap) {
      if (auto b = FindAs<Bitmap>(bitmap, OBJ_BITMAP)) b->selected_in = nullptr;
      if (auto b = FindAs<Bitmap>(d.state.bitmap, OBJ_BITMAP); b && !b->stock) b->selected_in = dc;
    }
    return TRUE;
  });
}

// Defines a setter and getter pair over one field of the state, so SaveDC and RestoreDC cover the
// value as well. The setter stores any value unchecked and returns the one it replaced.
#define QV_DC_ATTRIBUTE(Type, Set, Get, field, fail)                \
  Type Set(HDC dc, Type value) {                                    \
    return WithDc(dc, static_cast<Type>(fail), [&](Dc& d) -> Type { \
      Type old = static_cast<Type>(d.state.field);                  \
      d.state.field = value;                                        \
      return old;                                                   \
    });                                                             \
  }                                                                 \
  Type Get(HDC dc) {                                                \
    return WithDc(dc, static_cast<Type>(fail), [&](Dc& d) { return static_cast<Type>(d.state.field); }); \
  }

// The failure value must differ from real values. Black is 0 and so is the default text alignment,
// hence CLR_INVALID and GDI_ERROR instead of 0.
QV_DC_ATTRIBUTE(COLORREF, SetTextColor, GetTextColor, text_color, CLR_INVALID)
QV_DC_ATTRIBUTE(COLORREF, SetBkColor, GetBkColor, bk_color, CLR_INVALID)
QV_DC_ATTRIBUTE(COLORREF, SetDCBrushColor, GetDCBrushColor, dc_brush_color, CLR_INVALID)
QV_DC_ATTRIBUTE(COLORREF, SetDCPenColor, GetDCPenColor, dc_pen_color, CLR_INVALID)
QV_DC_ATTRIBUTE(UINT, SetTextAlign, GetTextAlign, text_align, GDI_ERROR)
QV_DC_ATTRIBUTE(int, SetStretchBltMode, GetStretchBltMode, stretch_mode, 0)
#undef QV_DC_ATTRIBUTE

// Attributes with a range: a value outside fails (0) and keeps the old one.
#define QV_DC_RANGED(Set, Get, field, low, high)               \
  int Set(HDC dc, int value) {                                 \
    return WithDc(dc, 0, [&](Dc& d) -> int {                   \
      if (value < (low) || value > (high)) {                   \
        SetLastError(ERROR_INVALID_PARAMETER);                 \
        return 0;                                              \
      }                                                        \
      int old = d.state.field;                                 \
      d.state.field = value;                                   \
      return old;                                              \
    });                                                        \
  }                                                            \
  int Get(HDC dc) { return WithDc(dc, 0, [](Dc& d) { return d.state.field; }); }

QV_DC_RANGED(SetBkMode, GetBkMode, bk_mode, TRANSPARENT, OPAQUE)
QV_DC_RANGED(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
QV_DC_RANGED(SetPolyFillMode, GetPolyFillMode, poly_fill, ALTERNATE, WINDING)
QV_DC_RANGED(SetGraphicsMode, GetGraphicsMode, graphics_mode, GM_COMPATIBLE, GM_ADVANCED)
#undef QV_DC_RANGED

}  // extern "C"
