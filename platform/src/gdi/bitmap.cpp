// Bitmaps: device-dependent (32-bit colour and monochrome), DIB sections,
// DIB transfers, blits and the loading of bitmap resources and files.
//
// Monochrome rules, as on Windows:
// - colour to monochrome (a blit from a colour surface onto a monochrome
//   one): a pixel equal to the source context's background colour becomes 1
//   (white), every other pixel 0 (black);
// - monochrome to colour: 0 bits take the destination context's text
//   colour, 1 bits its background colour.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "dib.h"
#include "gdi_internal.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/paths.h"

namespace plat::gdi {

namespace {
// A DIB section's format: its header, colours and masks.
DibFormat FormatOf(const Bitmap& b) {
  // ReadDibPixels and WriteDibPixels both get their layout from here, so a pull followed by a push
  // uses the same masks and colours.
  DibFormat f;
  f.header = b.dib_header;
  f.colors = b.dib_colors;
  // Only BI_BITFIELDS uses the stored masks. Otherwise 16-bit pixels are read as 5-5-5 (0x7C00 is
  // full red) and the other depths get 8-8-8 masks.
  if (b.dib_header.biCompression == BI_BITFIELDS) std::memcpy(f.masks, b.dib_masks, sizeof(f.masks));
  else if (b.dib_header.biBitCount == 16) f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
  else f.masks[0] = 0xFF0000, f.masks[1] = 0xFF00, f.masks[2] = 0xFF;
  return f;
}
}  // namespace

// A program may write a DIB section's bits directly through its pointer. This decodes them into
// the raster, which the drawing code works on, and has to run before the raster is read or
// changed.
void Bitmap::PullDib() {
  if (!dib || dib_bits.empty()) return;
  *raster = ReadDibPixels(FormatOf(*this), dib_bits.data());
}

// The way back: without it, drawing done on the raster would be missing from the program's bits
// and lost at the next PullDib. Both do nothing for device-dependent bitmaps.
void Bitmap::PushDib() {
  if (!dib || dib_bits.empty()) return;
  WriteDibPixels(*raster, FormatOf(*this), dib_bits.data());
}

// Makes a device-dependent bitmap. The raster holds 32-bit pixels at each depth; bits_pixel only
// records whether it counts as monochrome.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bits_pixel, std::uint32_t fill) {
  auto b = std::make_shared<Bitmap>();
  b->raster = std::make_shared<Raster>(width, height, fill);
  b->bits_pixel = bits_pixel;
  return b;
}

HBITMAP InsertBitmap(std::shared_ptr<Bitmap> bitmap) { return static_cast<HBITMAP>(Insert(std::move(bitmap))); }

bool QuadIsBlack(const RGBQUAD& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; }
bool QuadIsWhite(const RGBQUAD& q) { return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255; }

std::shared_ptr<Bitmap> BitmapFromImage(const DibImage& image, UINT load) {
  // Besides the explicit flag, a 1-bit image counts as monochrome only if its table is exactly
  // black, then white. A 1-bit image with other colours becomes a 32-bit bitmap and keeps them.
  bool mono = (load & LR_MONOCHROME) ||
              (image.format.header.biBitCount == 1 && image.format.colors.size() == 2 &&
               QuadIsBlack(image.format.colors[0]) && QuadIsWhite(image.format.colors[1]));
  std::shared_ptr<Bitmap> b;
  // A DIB section keeps the file's own depth, table and bits, so the monochrome choice does not
  // apply to it.
  if (load & LR_CREATEDIBSECTION) {
    b = std::make_shared<Bitmap>();
    b->dib = true;
    b->dib_header = image.format.header;
    // Colours and masks are stored apart from the header, so its size is set to the plain header
    // whatever longer form the image had.
    b->dib_header.biSize = sizeof(BITMAPINFOHEADER);
    b->dib_header.biSizeImage = static_cast<DWORD>(image.format.image_size());
    b->dib_colors = image.format.colors;
    std::memcpy(b->dib_masks, image.format.masks, sizeof(b->dib_masks));
    b->dib_bits = image.bits;
    b->bits_pixel = image.format.header.biBitCount;
    b->raster = std::make_shared<Raster>(image.pixels);
  } else {
    b = NewBitmap(image.pixels.width, image.pixels.height, mono ? 1 : 32, 0);
    *b->raster = image.pixels;
    // Brightness is weighted 30/59/11 and split at 128. Pure green gives 255 * 59 / 100 = 150 and
    // turns white; pure red gives 76 and turns black.
    if (mono)
      for (auto& p : b->raster->pixels) p = ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100 >= 128 ? 0xFFFFFF : 0;
  }
  return b;
}

// An empty file gives an empty vector, which differs from nullopt for a null path or a file that
// cannot be opened.
std::optional<std::vector<BYTE>> ReadWindowsFile(LPCWSTR path) {
  if (!path) return std::nullopt;
  std::ifstream in(MapPath(std::u16string_view(path)), std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the resource, so the result does not depend on the module staying loaded.
std::optional<std::vector<BYTE>> ReadResource(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(instance, name, type);
  if (!found) return std::nullopt;
  HGLOBAL data = LoadResource(instance, found);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(data));
  DWORD size = SizeofResource(instance, found);
  if (!bytes) return std::nullopt;
  return std::vector<BYTE>(bytes, bytes + size);
}

// A context without a palette of its own uses the stock one. The list is empty if the handle is
// not a palette, so callers check their indexes against its size.
std::vector<PALETTEENTRY> PaletteOf(Dc& dc) {
  auto p = FindAs<Palette>(dc.state.palette ? dc.state.palette : Stock(DEFAULT_PALETTE), OBJ_PAL);
  return p ? p->entries : std::vector<PALETTEENTRY>{};
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// A context opened for a blit. dib is set only when a DIB section is selected; raster may be null,
// and callers test for that before drawing.
struct Surface {
  std::shared_ptr<Dc> dc;
  Raster* raster = nullptr;
  std::shared_ptr<Bitmap> dib;
};

bool OpenSurface(HDC hdc, Surface* s) {
  s->dc = FindDc(hdc);
  if (!s->dc) return false;
  if (auto b = SelectedBitmap(*s->dc); b && b->dib) {
    // Picks up what the program wrote into the bits since the last call, before the raster is
    // used.
    b->PullDib();
    s->dib = b;
  }
  s->raster = Target(*s->dc);
  return true;
}

// Needed after drawing on a surface. One that was only read can be left without it.
void CloseSurface(Surface& s) {
  if (s.dib) s.dib->PushDib();
}

// Rows of a DIB given by the caller (info and bits) as a top-down raster:
// `rows` rows (0: the header's height), colour tables of DIB_PAL_COLORS
// indexing the context's palette.
std::optional<std::pair<DibFormat, Raster>> CallerDib(Dc* dc, const BITMAPINFO* info, const void* bits, UINT usage,
                                                      UINT rows = 0) {
  if (!info || !bits) return std::nullopt;
  auto format = ParseDibInfo(reinterpret_cast<const BYTE*>(info), kCallerInfo, DibEntrySize(usage));
  if (!format) return std::nullopt;
  if (usage == DIB_PAL_COLORS) {
    auto palette = dc ? PaletteOf(*dc) : std::vector<PALETTEENTRY>{};
    // With DIB_PAL_COLORS the table after the header holds 16-bit palette indexes instead of
    // colours. An index past the palette, or any index without a context, gives black.
    const WORD* indexes = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(info) + format->header.biSize);
    for (std::size_t i = 0; i < format->colors.size(); ++i) {
      WORD index = indexes[i];
      format->colors[i] = index < palette.size()
                              ? RGBQUAD{palette[index].peBlue, palette[index].peGreen, palette[index].peRed, 0}
                              : RGBQUAD{0, 0, 0, 0};
    }
  }
  // Only the copy used for decoding gets the reduced height. The returned format keeps the full
  // height, which callers need to turn scan numbers into rows. The sign is kept because it tells
  // top-down from bottom-up.
  DibFormat part = *format;
  if (rows) part.header.biHeight = format->top_down() ? -int(rows) : int(rows);
  Raster pixels = ReadDibPixels(part, static_cast<const BYTE*>(bits));
  return std::make_pair(*format, std::move(pixels));
}

// Source pixels as the destination sees them (monochrome conversions), with
// the colours a conversion gives resolved once.
class SourceConversion {
 public:
  // At most one of the two conversions is on; between surfaces of the same kind pixels pass
  // unchanged. Without a source context, as for caller DIBs, the background is white, so white is
  // the colour that becomes 1.
  SourceConversion(bool src_mono, Dc* src_dc, bool dest_mono, Dc& dest)
      : to_colour_(src_mono && !dest_mono),
        to_mono_(!src_mono && dest_mono),
        white_(to_colour_ ? ResolveColor(dest, dest.state.bk_color) : 0),
        black_(to_colour_ ? ResolveColor(dest, dest.state.text_color) : 0),
        background_(src_dc ? src_dc->state.bk_color : RGB(255, 255, 255)) {}
  std::uint32_t operator()(std::uint32_t p) const {
    if (to_colour_) return (p & 0xFFFFFF) ? white_ : black_;
    if (to_mono_) return ToMono(p, background_);
    return p;
  }

 private:
  bool to_colour_;
  bool to_mono_;
  std::uint32_t white_;
  std::uint32_t black_;
  COLORREF background_;
};

// The mean of n values that add up to sum, rounded half up; in 32 bits
// (several times faster) where the numbers fit.
std::uint32_t RoundedMean(std::uint64_t sum, std::uint64_t n) {
  // Adding n / 2 before dividing does the rounding: sum 255 over 2 pixels gives (255 + 1) / 2 =
  // 128.
  const std::uint64_t rounded = sum + n / 2;
  if (rounded <= UINT32_MAX && n <= UINT32_MAX) return std::uint32_t(rounded) / std::uint32_t(n);
  return std::uint32_t(rounded / n);
}

// Shrinking: the AND (BLACKONWHITE), OR (WHITEONBLACK) or the average
// (HALFTONE) of the source pixels [x0, x1) x [y0, y1) a destination pixel
// covers (those inside the source; (x0, y0) is).
std::uint32_t ShrunkPixel(const Raster& from, const SourceConversion& convert, int mode, int x0, int x1, int y0,
                          int y1) {
  // Pixels are converted before they are combined, so monochrome sources mix in their final
  // colours. For one pixel 0xFF0000 and one 0x0000FF, AND gives 0, OR gives 0xFF00FF and the
  // average 0x800080.
  std::uint32_t all_and = 0xFFFFFF, all_or = 0;
  std::uint64_t r = 0, g = 0, b = 0, n = 0;
  // Only the far edges are clipped; the caller has already checked that the first pixel lies
  // inside.
  x1 = std::min(x1, from.width);
  y1 = std::min(y1, from.height);
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* row = from.pixels.data() + std::size_t(y) * std::size_t(from.width);
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = convert(row[x]);
      all_and &= p;
      all_or |= p;
      r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF, ++n;
    }
  }
  switch (mode) {
    case BLACKONWHITE:
      return all_and;
    case WHITEONBLACK:
      return all_or;
    case HALFTONE:
      if (!n) return 0;
      if (all_and == all_or) return all_or;  // all alike (as on blank paper): the mean is that colour
      return RoundedMean(r, n) << 16 | RoundedMean(g, n) << 8 | RoundedMean(b, n);
    default:
      return 0;
  }
}

// The operation byte is a truth table over pattern, source and destination bits. If the halves for
// source 1 and source 0 agree, the source has no effect. SRCCOPY (0xCC) compares 0x33 with 0 and
// uses it; PATCOPY (0xF0) compares 0x30 with 0x30 and does not.
bool RopUsesSource(DWORD rop) {
  unsigned code = (rop >> 16) & 0xFF;
  return ((code >> 2) & 0x33) != (code & 0x33);
}
// The same test for the pattern, whose halves are the two nibbles: 0xF0 compares 0x0F with 0, 0xCC
// compares 0x0C with 0x0C.
bool RopUsesPattern(DWORD rop) {
  unsigned code = (rop >> 16) & 0xFF;
  return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// Copies (and stretches) src_rect of a source raster onto dest_rect of the
// destination context's raster with a ternary raster operation.  Negative
// sizes mirror.  Shrinking follows the stretch mode.
void Transfer(Dc& dest, Raster& out, int dx, int dy, int dw, int dh, const Raster* src, bool src_mono, Dc* src_dc,
              int sx, int sy, int sw, int sh, DWORD rop) {
  if (dw == 0 || dh == 0) return;
  // The image is mirrored only when exactly one of the two sizes is negative; two negative sizes
  // cancel out. This has to be worked out before the signs are removed below.
  bool mirror_x = (dw < 0) != (sw < 0), mirror_y = (dh < 0) != (sh < 0);
  // A negative size extends backwards and includes its start: dx = 10, dw = -5 becomes dx = 6, dw
  // = 5, which covers columns 6 to 10.
  if (dw < 0) dx += dw + 1, dw = -dw;
  if (dh < 0) dy += dh + 1, dh = -dh;
  if (sw < 0) sx += sw + 1, sw = -sw;
  if (sh < 0) sy += sh + 1, sh = -sh;
  bool dest_mono = TargetBits(dest) == 1;
  bool uses_source = RopUsesSource(rop), uses_pattern = RopUsesPattern(rop);
  auto brush = CurrentBrush(dest);
  const BrushPixels pattern(dest, *brush);
  const SourceConversion convert(src_mono, src_dc, dest_mono, dest);
  int mode = dest.state.stretch_mode;
  // A context blitting onto itself reads its source pixels from a copy.
  Raster copy;
  const Raster* from = src;
  // Without the copy, shifting a picture right by one column would read pixels just written and
  // smear the first column along the row. Operations that ignore the source skip the cost.
  if (src == &out && uses_source) {
    copy = *src;
    from = &copy;
  }
  const bool copies_source = ((rop >> 16) & 0xFF) == 0xCC;  // SRCCOPY
  // Only an unscaled, unmirrored SRCCOPY fits here, because a single offset then links destination
  // and source columns. The general loop below handles the rest.
  if (copies_source && src && dw == sw && dh == sh && !mirror_x && !mirror_y) {
    // A plain copy: each visible run of a destination row from its source row.
    const int shift = sx - dx;
    // The bounds skip rows that lie above or below the source, so source_row stays inside its
    // pixels.
    for (int y = std::max(0, -sy); y < std::min(dh, from->height - sy); ++y) {
      const int py = dy + y;
      if (py < 0 || py >= out.height) continue;
      const std::uint32_t* source_row = from->pixels.data() + std::size_t(sy + y) * std::size_t(from->width);
      std::uint32_t* row = out.pixels.data() + std::size_t(py) * std::size_t(out.width);
      const int left = std::max(dx, 0), right = static_cast<int>(std::min<std::int64_t>(std::int64_t(dx) + dw, out.width));
      // The run is cut to the columns both rasters have. With sx = 10 and dx = 4 the shift is 6,
      // so a source 20 wide supplies destination columns up to 13.
      ForVisibleRuns(dest, py, std::max(left, -shift), std::min(right, from->width - shift), [&](int x0, int x1) {
        for (int px = x0; px < x1; ++px) {
          const std::uint32_t d = convert(source_row[px + shift]) & 0x00FFFFFF;
          row[px] = dest_mono ? ((d & 0xFF) >= 0x80 ? 0xFFFFFF : 0) : d;
        }
      });
    }
    return;
  }
  // The source columns [first, last) each destination column covers.
  std::vector<std::pair<int, int>> columns;
  // Worked out once per blit, since each row uses the same columns.
  if (uses_source && src) {
    columns.resize(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) {
      int tx = mirror_x ? dw - 1 - x : x;
      // 64-bit products keep large sizes from overflowing. Shrinking 10 columns to 3 gives [0, 3),
      // [3, 6) and [6, 10), with no gap or overlap.
      int sx0 = sx + static_cast<int>(std::int64_t(tx) * sw / dw);
      // When stretching, both ends can round to the same column; the maximum makes each
      // destination pixel cover at least one. Stretching 2 columns to 4 takes source columns 0, 0,
      // 1, 1.
      int sx1 = std::max(sx0 + 1, sx + static_cast<int>(std::int64_t(tx + 1) * sw / dw));
      columns[static_cast<std::size_t>(x)] = {sx0, sx1};
    }
  }
  // The destination columns inside the raster.
  const int x_begin = static_cast<int>(std::clamp<std::int64_t>(-std::int64_t(dx), 0, dw));
  const int x_end = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(out.width) - dx, 0, dw));
  for (int y = 0; y < dh; ++y) {
    int py = dy + y;
    if (py < 0 || py >= out.height) continue;
    int ty = mirror_y ? dh - 1 - y : y;
    int sy0 = sy + static_cast<int>(std::int64_t(ty) * sh / dh);
    // Rows follow the same rule as the columns.
    int sy1 = std::max(sy0 + 1, sy + static_cast<int>(std::int64_t(ty + 1) * sh / dh));
    std::uint32_t* row = out.pixels.data() + std::size_t(py) * std::size_t(out.width);
    for (int x = x_begin; x < x_end; ++x) {
      int px = dx + x;
      if (dest.state.clip && !dest.state.clip->Contains(px, py)) continue;
      std::uint32_t s = 0;
      if (uses_source) {
        if (!src) continue;
        const auto [sx0, sx1] = columns[static_cast<std::size_t>(x)];
        if (!from->Contains(sx0, sy0)) continue;  // outside the source: left as it is
        // Several source pixels are combined only when shrinking. COLORONCOLOR drops the extra
        // ones and takes the first.
        if ((sx1 - sx0 > 1 || sy1 - sy0 > 1) && mode != COLORONCOLOR) {
          s = ShrunkPixel(*from, convert, mode, sx0, sx1, sy0, sy1);
        } else {
          s = convert(from->At(sx0, sy0));
        }
      }
      std::uint32_t& d = row[px];
      if (copies_source) {
        d = s & 0x00FFFFFF;
      } else {
        std::uint32_t p = uses_pattern ? pattern.At(px, py) : 0;
        // The pattern value 0xFF000000 marks a spot the brush leaves alone. Taking the destination
        // pixel as the pattern makes PATCOPY keep it.
        if (p == 0xFF000000) p = d;
        d = Rop3(rop, p, s, d);
      }
      // A monochrome raster may hold only 0 and 0xFFFFFF, while an operation with a coloured brush
      // can give other values. The low byte decides.
      if (dest_mono) d = (d & 0xFF) >= 0x80 ? 0xFFFFFF : 0;
    }
  }
}

// Logical rectangle to device (origin and size) for blits.
void DeviceBox(Dc& dc, int x, int y, int w, int h, int* ox, int* oy, int* ow, int* oh) {
  // Both corners are mapped and subtracted, so an axis that runs the other way gives a negative
  // size, which Transfer treats as mirroring.
  Mapping m = LogicalToDevice(dc.state);
  POINT a = m.Map(x, y), b = m.Map(x + w, y + h);
  *ox = a.x;
  *oy = a.y;
  *ow = b.x - a.x;
  *oh = b.y - a.y;
}

// Common path of BitBlt and StretchBlt: open the surfaces, map both boxes to device units,
// transfer, then write a DIB section's bits back.
BOOL Blit(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
          int src_height, DWORD rop) {
  State& st = GetState();
  Lock lock(st.mutex);
  Surface d, s;
  if (!OpenSurface(dest, &d)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // These flags are not part of the operation code and would only get in the way of it.
  rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
  bool uses_source = RopUsesSource(rop);
  // The source handle is looked at only if the operation needs it, so a pattern fill works with a
  // null source.
  if (uses_source && !OpenSurface(src, &s)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (d.dc->info_only || (s.dc && s.dc->info_only)) return FALSE;
  // A valid context with nothing to draw on counts as success.
  if (!d.raster) return TRUE;
  int dx, dy, dw, dh, sx = 0, sy = 0, sw = 0, sh = 0;
  DeviceBox(*d.dc, x, y, width, height, &dx, &dy, &dw, &dh);
  if (s.dc) DeviceBox(*s.dc, src_x, src_y, src_width, src_height, &sx, &sy, &sw, &sh);
  Transfer(*d.dc, *d.raster, dx, dy, dw, dh, s.raster, s.dc && TargetBits(*s.dc) == 1, s.dc.get(), sx, sy, sw, sh,
           rop);
  // Only the destination was changed, so only it is pushed back.
  CloseSurface(d);
  return TRUE;
}

// The caller's pointer is cleared first, so it is null on failure. The caller must hold the state
// lock, as CreateDIBSection does.
HBITMAP MakeDibSection(Dc* dc, const BITMAPINFO* info, UINT usage, void** bits) {
  if (bits) *bits = nullptr;
  auto format = ParseDibInfo(reinterpret_cast<const BYTE*>(info), kCallerInfo, DibEntrySize(usage));
  if (!format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Palette indexes are turned into colours now, so later changes to the context's palette do not
  // alter this bitmap.
  if (usage == DIB_PAL_COLORS && dc) {
    auto palette = PaletteOf(*dc);
    const WORD* indexes = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(info) + format->header.biSize);
    for (std::size_t i = 0; i < format->colors.size(); ++i)
      format->colors[i] = indexes[i] < palette.size() ? RGBQUAD{palette[indexes[i]].peBlue, palette[indexes[i]].peGreen,
                                                                palette[indexes[i]].peRed, 0}
                                                      : RGBQUAD{0, 0, 0, 0};
  }
  auto b = std::make_shared<Bitmap>();
  b->dib = true;
  b->dib_header = format->header;
  b->dib_header.biSize = sizeof(BITMAPINFOHEADER);
  b->dib_header.biSizeImage = static_cast<DWORD>(format->image_size());
  b->dib_colors = format->colors;
  std::memcpy(b->dib_masks, format->masks, sizeof(b->dib_masks));
  // The bits start as zeros and the raster is decoded from them, so the two agree from the start.
  // With a colour table the bitmap therefore begins filled with entry 0.
  b->dib_bits.assign(format->image_size(), 0);
  b->bits_pixel = format->header.biBitCount;
  b->raster = std::make_shared<Raster>(ReadDibPixels(*format, b->dib_bits.data()));
  // The program keeps this address, so dib_bits must not be resized or reassigned while the bitmap
  // exists.
  if (bits) *bits = b->dib_bits.data();
  return InsertBitmap(b);
}

}  // namespace

extern "C" {

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 || (bits_pixel != 1 && bits_pixel != 24 && bits_pixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  State& s = GetState();
  Lock lock(s.mutex);
  // A zero width or height gives a 1 x 1 monochrome bitmap instead of an error.
  if (width == 0 || height == 0) return InsertBitmap(NewBitmap(1, 1, 1, 0));
  auto b = NewBitmap(width, height, bits_pixel == 1 ? 1 : 32, 0);
  if (bits) {
    // Device-dependent rows are padded to 16 bits.
    const BYTE* src = static_cast<const BYTE*>(bits);
    // A monochrome row of 10 pixels takes 2 bytes and one of 17 takes 4; three 24-bit pixels take
    // 9 bytes, padded to 10.
    std::size_t stride = ((std::size_t(width) * bits_pixel + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const BYTE* row = src + stride * std::size_t(y);
      for (int x = 0; x < width; ++x) {
        std::uint32_t p;
        // The highest bit of each byte is its leftmost pixel. Colour bytes come as blue, green,
        // red, and a fourth byte is ignored.
        if (bits_pixel == 1)
          p = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
        else if (bits_pixel == 24)
          p = (std::uint32_t(row[3 * x + 2]) << 16) | (std::uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
        else
          p = (std::uint32_t(row[4 * x + 2]) << 16) | (std::uint32_t(row[4 * x + 1]) << 8) | row[4 * x];
        b->raster->At(x, y) = p;
      }
    }
  }
  return InsertBitmap(b);
}

// Compatible with what the context draws on: a memory context holding a
// monochrome bitmap (as every new one does) gives a monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d || width < 0 || height < 0) {
    // A bad handle is reported ahead of bad sizes.
    SetLastError(d ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (width == 0 || height == 0) return InsertBitmap(NewBitmap(1, 1, 1, 0));
  // The product is taken in 64 bits so that it cannot overflow. The limit is 2^28 pixels, 1 GiB at
  // four bytes each; 16384 x 16384 just passes.
  if (std::int64_t(width) * height > (1 << 28)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return InsertBitmap(NewBitmap(width, height, TargetBits(*d), 0));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE /*section*/,
                         DWORD /*offset*/) {
  State& s = GetState();
  Lock lock(s.mutex);
  // The context may be null; it is needed only to look up palette indexes.
  auto d = dc ? FindDc(dc) : nullptr;
  return MakeDibSection(d.get(), info, usage, bits);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) return nullptr;
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = dc ? FindDc(dc) : nullptr;
  // A negative height means a top-down DIB; the bitmap itself needs only the amount.
  int width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  if (width <= 0 || height <= 0) return nullptr;
  // header gives the size of the new bitmap, while info describes the bits. The two may differ, so
  // the copy below stops at the smaller of each dimension.
  auto b = NewBitmap(width, height, d ? TargetBits(*d) : 32, 0);
  // Without CBM_INIT the bitmap stays black, and bits and info are not read.
  if (init & CBM_INIT) {
    auto dib = CallerDib(d.get(), info, bits, usage);
    if (!dib) return nullptr;
    for (int y = 0; y < std::min(height, dib->second.height); ++y)
      for (int x = 0; x < std::min(width, dib->second.width); ++x) {
        std::uint32_t p = dib->second.At(x, y);
        b->raster->At(x, y) = b->bits_pixel == 1 ? ToMono(p, RGB(255, 255, 255)) : p;
      }
  }
  return InsertBitmap(b);
}

// Without bits: with biBitCount 0 the header is filled from the bitmap;
// otherwise biSizeImage (and the colour table for 8 bits or fewer) is
// filled.  With bits: the rows start to start + lines - 1 (counted from the
// bottom for a bottom-up DIB) are written; the result is their count.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  auto b = FindAs<Bitmap>(bitmap, OBJ_BITMAP);
  if (!d || !b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Direct writes by the program have to be decoded before the raster is read.
  b->PullDib();
  BITMAPINFOHEADER& h = info->bmiHeader;
  const Raster& r = *b->raster;
  // A bit count of 0 is a question about the format, so the header is filled in and no pixels are
  // copied.
  if (h.biBitCount == 0) {
    if (bits) return 0;
    h.biWidth = r.width;
    h.biHeight = r.height;
    h.biPlanes = 1;
    // A DIB section reports its real depth; other bitmaps report 1 or 32, since their raster has
    // no other form.
    h.biBitCount = static_cast<WORD>(b->dib ? b->bits_pixel : (b->bits_pixel == 1 ? 1 : 32));
    h.biCompression = BI_RGB;
    // DIB rows are padded to 32 bits: 10 monochrome pixels take 4 bytes, five 24-bit pixels take
    // 15, padded to 16.
    h.biSizeImage = static_cast<DWORD>(((std::size_t(r.width) * h.biBitCount + 31) / 32) * 4 * r.height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
  }
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return 0;
  DibFormat f;
  f.header = h;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
    return 0;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
      h.biBitCount != 32)
    return 0;
  if (h.biBitCount == 16) f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
  else f.masks[0] = 0xFF0000, f.masks[1] = 0xFF00, f.masks[2] = 0xFF;
  // The three masks go right after the header, so the caller's info needs 12 more bytes there.
  if (h.biCompression == BI_BITFIELDS) std::memcpy(reinterpret_cast<BYTE*>(info) + h.biSize, f.masks, 12);
  if (h.biBitCount <= 8) {
    // A DIB section asked for at its own depth returns its own table, which keeps its colours
    // exact. Other cases get a default table built with the context's palette.
    if (b->dib && b->bits_pixel == h.biBitCount && !b->dib_colors.empty())
      f.colors = b->dib_colors;
    else
      f.colors = DefaultColorTable(h.biBitCount, PaletteOf(*d));
    // The full table is always written, so the caller needs room for 2, 16 or 256 entries: four
    // bytes each as colours, two each as palette indexes.
    f.colors.resize(std::size_t(1) << h.biBitCount, RGBQUAD{0, 0, 0, 0});
    BYTE* table = reinterpret_cast<BYTE*>(info) + h.biSize;
    if (usage == DIB_PAL_COLORS) {
      // Indexes into the context's palette, in order.
      for (std::size_t i = 0; i < f.colors.size(); ++i) reinterpret_cast<WORD*>(table)[i] = static_cast<WORD>(i);
    } else {
      std::memcpy(table, f.colors.data(), f.colors.size() * 4);
    }
  }
  h.biSizeImage = static_cast<DWORD>(f.image_size());
  // Without bits this is a header and table query, which returns 1 and not a row count.
  if (!bits) return 1;
  // The bitmap's own height decides which rows exist.
  int height = r.height;
  if (start >= UINT(height)) return 0;
  UINT count = std::min<UINT>(lines, UINT(height) - start);
  DibFormat rows = f;
  // The output is encoded as a DIB of just count rows, in the same direction as the caller's.
  rows.header.biHeight = f.top_down() ? -int(count) : int(count);
  Raster part(r.width, int(count), 0);
  for (UINT i = 0; i < count; ++i) {
    // Scan start + i counts from the bottom in a bottom-up DIB, from the top
    // in a top-down one.
    int y = f.top_down() ? int(start + i) : height - 1 - int(start + i);
    // part is top-down like other rasters. In a bottom-up DIB of 100 rows with start 0 and count
    // 10, the first scan is raster row 99 and goes to part row 9.
    int py = f.top_down() ? int(i) : int(count) - 1 - int(i);
    for (int x = 0; x < std::min(r.width, f.width()); ++x) part.At(x, py) = r.At(x, y);
  }
  // Cleared first, so row padding and columns beyond the bitmap's width have a defined value.
  std::memset(bits, 0, rows.image_size());
  WriteDibPixels(part, rows, static_cast<BYTE*>(bits));
  return int(count);
}

// Reverse of GetDIBits: decode the given rows, place them by scan number, then push the result
// into a DIB section's bits. The result is the number of scans taken from the caller.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = dc ? FindDc(dc) : nullptr;
  auto b = FindAs<Bitmap>(bitmap, OBJ_BITMAP);
  if (!b || !info || !bits) return 0;
  auto format = ParseDibInfo(reinterpret_cast<const BYTE*>(info), kCallerInfo, DibEntrySize(usage));
  if (!format) return 0;
  int height = format->height();
  if (start >= UINT(height)) return 0;
  UINT count = std::min<UINT>(lines, UINT(height) - start);
  // The given bits hold `count` rows beginning with scan `start`.
  auto dib = CallerDib(d.get(), info, bits, usage, count);
  if (!dib) return 0;
  const Raster& part = dib->second;
  // Rows not covered by this call must keep what the program last wrote, so the bits are decoded
  // before some rows are replaced.
  b->PullDib();
  Raster& r = *b->raster;
  for (UINT i = 0; i < count; ++i) {
    int dib_y = format->top_down() ? int(start + i) : height - 1 - int(start + i);
    int py = format->top_down() ? int(i) : int(count) - 1 - int(i);
    // The DIB may be taller than the bitmap; rows without a counterpart are skipped but still
    // counted in the result.
    if (dib_y >= r.height) continue;
    for (int x = 0; x < std::min(r.width, part.width); ++x) {
      std::uint32_t p = part.At(x, py);
      r.At(x, dib_y) = b->bits_pixel == 1 ? ToMono(p, RGB(255, 255, 255)) : p;
    }
  }
  b->PushDib();
  return int(count);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width, int src_height,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  State& st = GetState();
  Lock lock(st.mutex);
  Surface d;
  if (!OpenSurface(dc, &d)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto dib = CallerDib(d.dc.get(), info, bits, usage);
  if (!dib) return 0;
  if (d.dc->info_only) return 0;
  // With nothing to draw on, the call still reports the requested rows as done.
  if (!d.raster) return src_height;
  // The source rectangle's y counts from the bottom of a bottom-up DIB.
  int h = dib->first.height();
  // The decoded raster is top-down. For a bottom-up DIB 100 rows high, src_y = 0 with 10 rows
  // means raster rows 90 to 99, so top is 90.
  int top = dib->first.top_down() ? src_y : h - src_y - src_height;
  int dx, dy, dw, dh;
  DeviceBox(*d.dc, x, y, width, height, &dx, &dy, &dw, &dh);
  // The source counts as a colour surface without a context, so a monochrome destination compares
  // its pixels with white.
  Transfer(*d.dc, *d.raster, dx, dy, dw, dh, &dib->second, false, nullptr, src_x, top, src_width, src_height,
           rop & ~NOMIRRORBITMAP);
  CloseSurface(d);
  return src_height;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  State& st = GetState();
  Lock lock(st.mutex);
  Surface d;
  if (!OpenSurface(dc, &d)) return 0;
  auto format = ParseDibInfo(reinterpret_cast<const BYTE*>(info), kCallerInfo, DibEntrySize(usage));
  if (!format || !bits) return 0;
  // The bits hold `lines` rows beginning with scan `start`.
  if (start >= UINT(format->height())) return 0;
  // Limits the band to the scans that exist from start on, so the decoder is told a row count that
  // fits the DIB.
  lines = std::min<UINT>(lines, UINT(format->height()) - start);
  auto dib = CallerDib(d.dc.get(), info, bits, usage, lines);
  if (!dib) return 0;
  if (!d.raster || d.dc->info_only) return int(lines);
  // The source rectangle is given in coordinates of the whole DIB, so the band is first put at its
  // place in a full-size raster. Transfer can then use the rectangle unchanged.
  Raster full(format->width(), format->height(), 0);
  for (UINT i = 0; i < lines; ++i) {
    int full_y = format->top_down() ? int(start + i) : format->height() - 1 - int(start + i);
    int py = format->top_down() ? int(i) : int(lines) - 1 - int(i);
    if (full_y < 0 || full_y >= full.height) continue;
    for (int px = 0; px < full.width; ++px) full.At(px, full_y) = dib->second.At(px, py);
  }
  int top = format->top_down() ? src_y : format->height() - src_y - int(height);
  int dx, dy, dw, dh;
  DeviceBox(*d.dc, x, y, int(width), int(height), &dx, &dy, &dw, &dh);
  // Width and height serve both sides, but the destination box has gone through the mapping, so a
  // scaled context stretches the picture.
  Transfer(*d.dc, *d.raster, dx, dy, dw, dh, &full, false, nullptr, src_x, top, int(width), int(height), SRCCOPY);
  CloseSurface(d);
  return int(lines);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
  // Passing the same size twice does not rule out stretching: sizes are logical, and contexts with
  // different mappings give different device boxes.
  return Blit(dest, x, y, width, height, src, src_x, src_y, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop) {
  return Blit(dest, x, y, width, height, src, src_x, src_y, src_width, src_height, rop);
}

}  // extern "C"
