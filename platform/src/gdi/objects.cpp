// The object table, stock objects, pens, brushes, palettes and the
// selection of objects into contexts.
#include <cstring>

#include "gdi_internal.h"
#include "platform/kernel.h"
#include "platform/layer.h"

namespace plat::gdi {
namespace {

ResetRegistration reset_gdi("gdi", ResetRank::kGraphics, [] {
  State& s = GetState();
  // Declared outside the locked block, so the table's references to the old objects are dropped
  // after the mutex is released. s.next is not reset, so a handle kept from before the reset does
  // not match a new object.
  std::map<ULONG_PTR, std::shared_ptr<Object>> old;
  {
    Lock lock(s.mutex);
    old.swap(s.objects);
    // The cached stock handles must go together with the table, or Stock would hand out handles
    // that Find no longer knows.
    s.stock.clear();
    s.window_surfaces.clear();
    s.screen_dpi = 96;
  }
});

// Has to name the same indices as the font cases of MakeStock: SetScreenDpi uses it to tell which
// stock objects to rescale.
bool IsStockFont(int index) {
  return index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == ANSI_VAR_FONT || index == SYSTEM_FONT ||
         index == DEVICE_DEFAULT_FONT || index == SYSTEM_FIXED_FONT || index == DEFAULT_GUI_FONT;
}

// The stock fonts at a screen dpi (gdi.h lists them).
LOGFONTW StockFontLog(int index, int dpi) {
  LOGFONTW log{};
  bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
  bool gui = index == DEFAULT_GUI_FONT || index == ANSI_VAR_FONT;
  // A negative height is a character height, a positive one a cell height. At 96 dpi these are -11
  // (10.67 rounded) and 16, at 144 dpi -16 and 24.
  log.lfHeight = gui ? -MulDivInt(8, dpi, 72) : MulDivInt(16, dpi, 96);
  log.lfWeight = index == SYSTEM_FONT || index == DEVICE_DEFAULT_FONT ? FW_BOLD : FW_NORMAL;
  log.lfCharSet = index == OEM_FIXED_FONT ? OEM_CHARSET : DEFAULT_CHARSET;
  log.lfPitchAndFamily = fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
  std::u16string face = fixed ? u"Courier New" : (gui ? u"MS Shell Dlg" : u"System");
  // The extra character copies the terminator. The longest name here has 12 characters, well
  // within the 32 of lfFaceName.
  std::memcpy(log.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
  return log;
}

// Builds the object without registering it; Stock sets the stock flag and inserts it. An unknown
// index gives null, which Stock passes on without caching anything.
std::shared_ptr<Object> MakeStock(int index) {
  auto solid = [](COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->log = {BS_SOLID, color, 0};
    return b;
  };
  auto pen = [](UINT style, COLORREF color) {
    auto p = std::make_shared<Pen>();
    p->log = {style, {1, 0}, color};
    return p;
  };
  switch (index) {
    case WHITE_BRUSH:
      return solid(RGB(255, 255, 255));
    case LTGRAY_BRUSH:
      return solid(RGB(192, 192, 192));
    case GRAY_BRUSH:
      return solid(RGB(128, 128, 128));
    case DKGRAY_BRUSH:
      return solid(RGB(64, 64, 64));
    case BLACK_BRUSH:
      return solid(RGB(0, 0, 0));
    case NULL_BRUSH: {
      auto b = std::make_shared<Brush>();
      b->log = {BS_NULL, 0, 0};
      return b;
    }
    case WHITE_PEN:
      return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
      return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
      return pen(PS_NULL, 0);
    case DC_BRUSH: {
      auto b = solid(RGB(255, 255, 255));
      // Apart from this flag the object equals WHITE_BRUSH; DC_PEN differs from BLACK_PEN in the
      // same way.
      b->dc_brush = true;
      return b;
    }
    case DC_PEN: {
      auto p = pen(PS_SOLID, RGB(0, 0, 0));
      p->dc_pen = true;
      return p;
    }
    case DEFAULT_PALETTE: {
      // The 20 static colours of the system palette.
      static const BYTE kColors[20][3] = {
          {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      auto p = std::make_shared<Palette>();
      for (const auto& c : kColors) p->entries.push_back({c[0], c[1], c[2], 0});
      return p;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: {
      auto f = std::make_shared<Font>();
      // Uses the dpi at the time of creation; SetScreenDpi rewrites the fonts that already exist.
      f->log = StockFontLog(index, GetState().screen_dpi);
      return f;
    }
    case 21:  // the 1 x 1 monochrome bitmap of new memory contexts
      return MakeDefaultBitmap();
    default:
      return nullptr;
  }
}

}  // namespace

State& GetState() {
  static State* state = new State;  // never destroyed: objects may be freed during exit
  return *state;
}

// The table shares ownership of the object under a new handle value. Values go up by 4 and are not
// reused after a deletion, so a stale handle does not reach a newer object. Stock calls this with
// the lock held, so the mutex must let the same thread lock it again.
HGDIOBJ Insert(std::shared_ptr<Object> object) {
  State& s = GetState();
  Lock lock(s.mutex);
  ULONG_PTR value = s.next;
  s.next += 4;
  s.objects.emplace(value, std::move(object));
  return reinterpret_cast<HGDIOBJ>(value);
}

// Returns a shared reference, so the object stays alive for the caller even if another thread
// deletes the handle after the lock is released. Unknown handles give null and set no error; that
// is left to the callers.
std::shared_ptr<Object> Find(const void* handle) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto it = s.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  return it == s.objects.end() ? nullptr : it->second;
}

// The type test is what makes the downcast valid, since the table holds objects of different
// classes.
std::shared_ptr<Dc> FindDc(HDC dc) {
  auto object = Find(dc);
  if (!object || (object->type != OBJ_DC && object->type != OBJ_MEMDC)) return nullptr;
  return std::static_pointer_cast<Dc>(object);
}

// Creates a stock object on first request and returns the same handle from then on, until a reset
// empties the cache. The lock spans lookup and insertion, so two threads cannot create the same
// index twice.
HGDIOBJ Stock(int index) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto it = s.stock.find(index);
  if (it != s.stock.end()) return it->second;
  auto object = MakeStock(index);
  if (!object) return nullptr;
  // The flag makes DeleteObject leave the object in place and ObjectCount pass over it.
  object->stock = true;
  HGDIOBJ handle = Insert(object);
  s.stock.emplace(index, handle);
  return handle;
}

// Falls back to the default when no pen was selected, and also when the selected one has been
// deleted: the context keeps just a handle, and DeleteObject does not refuse a pen in use. Brush
// and font work the same way.
std::shared_ptr<Pen> CurrentPen(Dc& dc) {
  auto p = FindAs<Pen>(dc.state.pen, OBJ_PEN);
  return p ? p : FindAs<Pen>(Stock(BLACK_PEN), OBJ_PEN);
}
std::shared_ptr<Brush> CurrentBrush(Dc& dc) {
  auto b = FindAs<Brush>(dc.state.brush, OBJ_BRUSH);
  return b ? b : FindAs<Brush>(Stock(WHITE_BRUSH), OBJ_BRUSH);
}
std::shared_ptr<Font> CurrentFont(Dc& dc) {
  auto f = FindAs<Font>(dc.state.font, OBJ_FONT);
  return f ? f : FindAs<Font>(Stock(SYSTEM_FONT), OBJ_FONT);
}

std::shared_ptr<Bitmap> SelectedBitmap(Dc& dc) {
  if (dc.kind != DcKind::Memory) return nullptr;
  return FindAs<Bitmap>(dc.state.bitmap, OBJ_BITMAP);
}

// Returns the pixels to draw on, or null for information contexts, the screen and a memory context
// without a bitmap, so callers must check. The pointer does not own the raster: the bitmap or
// surface behind it has to stay alive while it is used.
Raster* Target(Dc& dc) {
  if (dc.info_only) return nullptr;
  switch (dc.kind) {
    case DcKind::Memory: {
      auto bitmap = SelectedBitmap(dc);
      return bitmap ? bitmap->raster.get() : nullptr;
    }
    case DcKind::Window:
      return dc.window_surface.get();
    case DcKind::Printer:
      return PrinterPage(dc);
    case DcKind::Screen:
      return nullptr;
  }
  return nullptr;
}

// Tells monochrome from everything else: a bitmap of another depth, or a context that is not a
// memory context, counts as 32.
int TargetBits(Dc& dc) {
  auto bitmap = SelectedBitmap(dc);
  return bitmap && bitmap->bits_pixel == 1 ? 1 : 32;
}

int DcDpiX(const Dc& dc) { return dc.kind == DcKind::Printer ? dc.printer_dpi_x : GetState().screen_dpi; }
int DcDpiY(const Dc& dc) { return dc.kind == DcKind::Printer ? dc.printer_dpi_y : GetState().screen_dpi; }

// Colour to monochrome: a pixel equal to the background becomes white and any other black. With a
// red background, red pixels turn white and even near reds turn black. The top byte of both values
// is ignored.
std::uint32_t ToMono(std::uint32_t pixel, COLORREF background) {
  return (pixel & 0x00FFFFFF) == ToPixel(background & 0x00FFFFFF) ? 0x00FFFFFF : 0;
}

std::uint32_t ResolveColor(Dc& dc, COLORREF color) {
  // The low word is then an index into the selected palette: 0x01000003 gives entry 3, which is
  // (128, 128, 0) in the default palette. An index past the end gives black. Other flags in the
  // top byte are masked off below, leaving the plain RGB value.
  if ((color & 0xFF000000) == 0x01000000) {  // PALETTEINDEX
    auto palette = FindAs<Palette>(dc.state.palette ? dc.state.palette : Stock(DEFAULT_PALETTE), OBJ_PAL);
    WORD index = static_cast<WORD>(color & 0xFFFF);
    if (palette && index < palette->entries.size()) {
      const PALETTEENTRY& e = palette->entries[index];
      color = RGB(e.peRed, e.peGreen, e.peBlue);
    } else {
      color = 0;
    }
  }
  std::uint32_t pixel = ToPixel(color & 0x00FFFFFF);
  if (TargetBits(dc) == 1) {
    // Drawing colours on a monochrome surface: the nearer of black and white.
    int luma = (GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11) / 100;
    // Pure green has luma 255 * 59 / 100 = 150 and becomes white; pure red has 76 and becomes
    // black.
    return luma >= 128 ? 0x00FFFFFF : 0;
  }
  return pixel;
}

COLORREF Raster::Color(int x, int y) const {
  // Coordinates outside the raster must not reach At, so they get CLR_INVALID here.
  if (!Contains(x, y)) return CLR_INVALID;
  return ToColor(At(x, y));
}

void SetSystemColorSource(COLORREF (*get_sys_color)(int index)) {
  State& s = GetState();
  Lock lock(s.mutex);
  s.sys_color = get_sys_color;  // kept over resets: User installs it once
}

std::size_t ObjectCount(DWORD type) {
  State& s = GetState();
  Lock lock(s.mutex);
  std::size_t count = 0;
  for (const auto& [handle, object] : s.objects) {
    // Bitmaps loaded with LR_SHARED carry the stock flag too, so they are not counted either.
    if (object->type == type && !object->stock) ++count;
  }
  return count;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace plat {

bool SetScreenDpi(int dpi) {
  // A refused dpi changes nothing.
  if (dpi != 96 && dpi != 120 && dpi != 144) return false;
  State& s = GetState();
  Lock lock(s.mutex);
  s.screen_dpi = dpi;
  // Fonts are updated in place, so stock handles the program already holds stay valid and take the
  // new height. Stock fonts not created yet get the new dpi in MakeStock, and fonts the program
  // made are not touched.
  for (auto& [index, handle] : s.stock)
    if (IsStockFont(index))
      if (auto f = FindAs<Font>(handle, OBJ_FONT)) f->log = StockFontLog(index, dpi);
  return true;
}

int ScreenDpi() {
  State& s = GetState();
  Lock lock(s.mutex);
  return s.screen_dpi;
}

}  // namespace plat

extern "C" {

HGDIOBJ GetStockObject(int object) { return Stock(object); }

DWORD GetObjectType(HGDIOBJ object) {
  auto o = Find(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Memory contexts are stored with type OBJ_DC as well, so the kind decides what is reported.
  if (o->type == OBJ_DC) {
    auto dc = std::static_pointer_cast<Dc>(o);
    if (dc->kind == DcKind::Memory) return OBJ_MEMDC;
  }
  return o->type;
}

// The other brush functions end up here, so the checks and the colour mask apply to them too.
HBRUSH CreateBrushIndirect(const LOGBRUSH* log) {
  if (!log) return nullptr;
  auto b = std::make_shared<Brush>();
  b->log = *log;
  // Keeps the two flag bits of palette colours (0x01 and 0x02 in the top byte), which ResolveColor
  // looks at when drawing, and drops the rest.
  b->log.lbColor &= 0x03FFFFFF;
  if (log->lbStyle == BS_PATTERN) {
    auto bitmap = FindAs<Bitmap>(reinterpret_cast<HGDIOBJ>(log->lbHatch), OBJ_BITMAP);
    if (!bitmap) return nullptr;
    bitmap->PullDib();
    // The brush gets its own copy of the pixels, so the bitmap can be changed or deleted
    // afterwards without affecting it.
    b->pattern = std::make_shared<Raster>(*bitmap->raster);
    b->pattern_mono = bitmap->bits_pixel == 1;
  } else if (log->lbStyle != BS_SOLID && log->lbStyle != BS_NULL && log->lbStyle != BS_HATCHED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HBRUSH>(Insert(b));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH log{BS_SOLID, color, 0};
  return CreateBrushIndirect(&log);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  LOGBRUSH log{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
  return CreateBrushIndirect(&log);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  // A pattern brush passes its bitmap handle in the hatch field, where CreateBrushIndirect reads
  // it back.
  LOGBRUSH log{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
  return CreateBrushIndirect(&log);
}

HPEN CreatePenIndirect(const LOGPEN* log) {
  // The style is unsigned, so a negative style given to CreatePen becomes a huge number and is
  // refused here as well.
  if (!log || log->lopnStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->log = *log;
  p->log.lopnColor &= 0x03FFFFFF;
  // Has to come before the width test below: a dashed pen of width -3 becomes 3 wide and is
  // therefore drawn solid.
  if (p->log.lopnWidth.x < 0) p->log.lopnWidth.x = -p->log.lopnWidth.x;
  // Styled pens wider than one pixel draw solid, as on Windows.
  if (p->log.lopnWidth.x > 1 && p->log.lopnStyle >= PS_DASH && p->log.lopnStyle <= PS_DASHDOTDOT)
    p->log.lopnStyle = PS_SOLID;
  return static_cast<HPEN>(Insert(p));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  LOGPEN log{static_cast<UINT>(style), {width, 0}, color};
  return CreatePenIndirect(&log);
}

HPALETTE CreatePalette(const LOGPALETTE* log) {
  if (!log || log->palVersion != 0x300 || log->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  // The entries are copied, so the caller may free the LOGPALETTE after the call.
  p->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
  return static_cast<HPALETTE>(Insert(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto p = FindAs<Palette>(palette, OBJ_PAL);
  if (!p) return 0;
  // Without a buffer the answer is the total number of entries, whatever start and count say.
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  // Stops at the end of the palette or at count, whichever comes first: with 20 entries, start 18
  // and count 5, two are copied. A start past the end copies none.
  for (UINT i = start; i < p->entries.size() && n < count; ++i) entries[n++] = p->entries[i];
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  auto p = FindAs<Palette>(palette, OBJ_PAL);
  if (!p || p->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  long best_distance = -1;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    long dr = long(e.peRed) - GetRValue(color), dg = long(e.peGreen) - GetGValue(color),
         db = long(e.peBlue) - GetBValue(color);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equally near entries; -1 means no entry
    // was measured yet. In the default palette RGB(200, 0, 0) is 5184 from entry 1 and 3025 from
    // entry 13, so 13 is returned.
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL /*background*/) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d || !FindAs<Palette>(palette, OBJ_PAL)) return nullptr;
  // A null palette in the context stands for the default one. Returning the stock handle instead
  // of null gives the caller something to select back, and keeps null for failure.
  HGDIOBJ old = d->state.palette ? d->state.palette : Stock(DEFAULT_PALETTE);
  d->state.palette = palette;
  return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC dc) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d) return GDI_ERROR;
  auto p = FindAs<Palette>(d->state.palette ? d->state.palette : Stock(DEFAULT_PALETTE), OBJ_PAL);
  // A true-colour surface maps every logical colour as it is: nothing changes
  // in the system palette.
  (void)p;
  return 0;
}

// Picks the slot of the context by the type of the object and returns what was there before, so
// that the caller can restore it. For pens, brushes and fonts an empty slot is reported as its
// stock default. Palettes end in the default case and are refused; they go through SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  auto o = Find(object);
  if (!d || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (o->type) {
    case OBJ_PEN:
      old = d->state.pen ? d->state.pen : Stock(BLACK_PEN);
      d->state.pen = object;
      return old;
    case OBJ_BRUSH:
      old = d->state.brush ? d->state.brush : Stock(WHITE_BRUSH);
      d->state.brush = object;
      return old;
    case OBJ_FONT:
      old = d->state.font ? d->state.font : Stock(SYSTEM_FONT);
      d->state.font = object;
      return old;
    case OBJ_BITMAP: {
      if (d->kind != DcKind::Memory) return nullptr;
      auto bitmap = std::static_pointer_cast<Bitmap>(o);
      // A bitmap is selected into one context at a time.
      if (bitmap->selected_in && bitmap->selected_in != dc) return nullptr;
      old = d->state.bitmap;
      // The old bitmap is released before the new one is marked. Selecting the bitmap that is
      // already selected makes both the same object, and the reverse order would leave it marked
      // as free. Once released, a bitmap can be deleted or selected into another context.
      if (auto previous = FindAs<Bitmap>(old, OBJ_BITMAP)) previous->selected_in = nullptr;
      bitmap->selected_in = dc;
      d->state.bitmap = object;
      return old;
    }
    case OBJ_REGION: {
      // For a region the result is the number SelectClipRgn returns, cast to a handle, and not a
      // previous object.
      return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(SelectClipRgn(dc, static_cast<HRGN>(object))));
    }
    default:
      return nullptr;
  }
}

// Reports the same stock defaults for empty slots as SelectObject and SelectPalette do. A bitmap
// is reported for memory contexts only.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return d->state.pen ? d->state.pen : Stock(BLACK_PEN);
    case OBJ_BRUSH:
      return d->state.brush ? d->state.brush : Stock(WHITE_BRUSH);
    case OBJ_FONT:
      return d->state.font ? d->state.font : Stock(SYSTEM_FONT);
    case OBJ_PAL:
      return d->state.palette ? d->state.palette : Stock(DEFAULT_PALETTE);
    case OBJ_BITMAP:
      return d->kind == DcKind::Memory ? d->state.bitmap : nullptr;
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto o = Find(object);
  // Contexts share the table with the other objects but cannot be removed through this call.
  if (!o || o->type == OBJ_DC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;  // stock objects stay
  // A bitmap selected into a context is not deleted.
  if (o->type == OBJ_BITMAP && std::static_pointer_cast<Bitmap>(o)->selected_in) return FALSE;
  // Drops the table's reference. Code still holding the object from Find keeps it alive until it
  // is done.
  s.objects.erase(reinterpret_cast<ULONG_PTR>(object));
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto o = Find(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto copy = [&](const void* data, int data_size) {
    // A null buffer asks for the size needed. Otherwise as many bytes as fit are copied and
    // counted, and a size of zero or less gives 0.
    if (!buffer) return data_size;
    int n = size < data_size ? size : data_size;
    if (n <= 0) return 0;
    std::memcpy(buffer, data, static_cast<std::size_t>(n));
    return n;
  };
  switch (o->type) {
    case OBJ_PEN:
      return copy(&std::static_pointer_cast<Pen>(o)->log, sizeof(LOGPEN));
    case OBJ_BRUSH: {
      LOGBRUSH log = std::static_pointer_cast<Brush>(o)->log;
      return copy(&log, sizeof(LOGBRUSH));
    }
    case OBJ_FONT:
      return copy(&std::static_pointer_cast<Font>(o)->log, sizeof(LOGFONTW));
    case OBJ_PAL: {
      // A palette reports just its number of entries, as a WORD; GetPaletteEntries reads the
      // colours.
      WORD count = static_cast<WORD>(std::static_pointer_cast<Palette>(o)->entries.size());
      return copy(&count, sizeof(WORD));
    }
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b->raster->width;
      ds.dsBm.bmHeight = b->raster->height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bits_pixel);
      // Rows are padded to 16 bits here and to 32 bits for DIB sections below: a monochrome row of
      // 10 pixels takes 2 bytes here and 4 there.
      ds.dsBm.bmWidthBytes = ((b->raster->width * b->bits_pixel + 15) / 16) * 2;
      if (b->dib) {
        ds.dsBm.bmWidthBytes = ((b->raster->width * b->bits_pixel + 31) / 32) * 4;
        // Points at the bitmap's own storage, not at a copy, so the caller must not use it after
        // the bitmap is gone.
        ds.dsBm.bmBits = b->dib_bits.data();
        ds.dsBmih = b->dib_header;
        // The size selects the structure even when the buffer is null: a query with size 0 on a
        // DIB section gets the size of BITMAP, not of DIBSECTION.
        if (size >= static_cast<int>(sizeof(DIBSECTION))) return copy(&ds, sizeof(DIBSECTION));
      }
      return copy(&ds.dsBm, sizeof(BITMAP));
    }
    default:
      return 0;
  }
}

}  // extern "C"
