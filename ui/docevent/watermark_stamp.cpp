/*
 * Draws the current watermark, text or bitmap, into the job's device context with GDI.
 * DrawWatermarkGdi loads the record, chooses the position code and the page area, and passes both
 * to the text or the bitmap branch. The text branch lightens the colour, scales the font to device
 * pixels and leaves measuring and placing to StampText. The bitmap branch has ReadBitmapFile build
 * a packed DIB in global memory with grey and density already applied, which StampBitmap draws
 * once or tiles over the page and then frees.
 */
#include "ui/docevent/watermark_stamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devmodel/idevice_model_mgr.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/memory.h"
#include "ui/watermark/watermark_painter.h"

namespace Qvpf {

namespace {

constexpr WORD kBitmapMagic = 0x4D42;  // "BM"
constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kReadPiece = 0x8000;
// Used when a bitmap states no resolution; 3780 pixels per metre is about 96 per inch.
constexpr LONG kDefaultPelsPerMeter = 3780;

bool ReadOption(IDeviceModelMgr* manager, const char* feature, std::string& option) {
  return manager && manager->GetOptionString(feature, option) == S_OK;
}

// A colour component lightened by the density (percent of full colour).
BYTE Lighten(BYTE c, int density) { return static_cast<BYTE>(c + (255 - c) * (100 - density) / 100); }

// The weights 85, 86 and 85 add up to 256, so the shift by 8 divides exactly and white stays 255.
BYTE Grey(BYTE blue, BYTE green, BYTE red) { return static_cast<BYTE>(((blue + red) * 85 + green * 86) >> 8); }

void MakeGrey(BYTE* bgr) {
  // Equal components would come out unchanged, so the calculation is skipped.
  if (bgr[0] == bgr[1] && bgr[1] == bgr[2]) return;
  bgr[0] = bgr[1] = bgr[2] = Grey(bgr[0], bgr[1], bgr[2]);
}

// Palette entries of a bit count (only 1, 4 and 8 bits have a palette);
// `used` nonzero gives the count, at most 256.
DWORD PaletteSize(WORD bits, DWORD used) {
  if (bits != 1 && bits != 4 && bits != 8) return 0;
  // An 8-bit bitmap that states 16 used colours gets 16 entries; one that states 0 gets the full
  // 256.
  if (used) return std::min<DWORD>(used, 256);
  return 1u << bits;
}

// The stamp border of a record value (a predefined watermark) or of the
// "wmBorder" setting.
std::uint16_t BorderKind(IDeviceModelMgr* manager, const WatermarkRecord& record) {
  // A predefined watermark's own border wins. A value that matches none of the three falls through
  // to the setting.
  if (record.byDisplayName) {
    if (record.border == kWatermarkBorderOff) return kStampBorderNone;
    if (record.border == kWatermarkBorderCircle) return kStampBorderCircle;
    if (record.border == kWatermarkBorderSquare) return kStampBorderRectangle;
  }
  std::string border;
  if (!ReadOption(manager, "wmBorder", border)) return kStampBorderNone;
  if (border == "Off") return kStampBorderNone;
  if (border == "Circle") return kStampBorderCircle;
  // Any other readable setting means a rectangle; only an unreadable one, handled above, means no
  // border.
  return kStampBorderRectangle;
}

// Owns a file opened for reading and closes it on every way out of ReadBitmapFile. Copying is
// disabled so that the handle is closed once.
class FileHandle {
 public:
  // A share mode of 0 makes the open fail while someone else has the file open, and keeps others
  // out until it is closed.
  explicit FileHandle(const std::u16string& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~FileHandle() {
    if (ok()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // A failed read and the end of the file both give 0, and a read may return less than asked, so
  // callers compare the count.
  DWORD Read(void* buffer, DWORD size) {
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, size, &read, nullptr)) return 0;
    return read;
  }
  std::uint64_t Position() {
    // Moving by zero from the current place reports the position without changing it.
    LARGE_INTEGER zero{};
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return 0;
    return static_cast<std::uint64_t>(at.QuadPart);
  }
  void Seek(std::uint64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::uint16_t WatermarkPositionCode(const std::string& keyword) {
  // The names stand row by row, so an index gives column and row by remainder and quotient of 3;
  // reordering them would change the codes.
  static const char* const kNames[] = {"LeftTop", "Top",        "RightTop", "Left",       "Center",
                                       "Right",   "LeftBottom", "Bottom",   "RightBottom"};
  for (std::int32_t i = 0; i < 9; ++i)
    if (keyword == kNames[i]) return WatermarkPositionCode(i);
  return kStampRepeat;
}

std::uint16_t WatermarkPositionCode(std::int32_t index) {
  if (index < 0 || index > 8) return kStampRepeat;
  // Index 5, "Right", gives column 3 and row 2, so 0x302.
  return static_cast<std::uint16_t>((index % 3 + 1) << 8 | (index / 3 + 1));
}

// Returns a movable global block with a 40-byte header, the colour table and the pixel rows, or
// null when the file is refused. The caller owns the block and releases it with GlobalFree.
HGLOBAL ReadBitmapFile(const std::u16string& path, bool grey, int density) {
  // Lighten needs 0 to 100: above 100 it would darken, and below 0 it would run past 255.
  density = std::clamp(density, 0, 100);
  FileHandle file(path);
  if (!file.ok()) return nullptr;
  const std::uint64_t start = file.Position();
  BITMAPFILEHEADER file_header{};
  if (file.Read(&file_header, sizeof file_header) != sizeof file_header || file_header.bfType != kBitmapMagic)
    return nullptr;
  // The first four bytes tell which header follows, but 40 bytes are read in either case; for the
  // 12-byte core header the file position is set back afterwards.
  BYTE raw[kInfoHeaderSize];
  if (file.Read(raw, sizeof raw) != sizeof raw) return nullptr;
  DWORD header_size = 0;
  std::memcpy(&header_size, raw, 4);
  BITMAPINFOHEADER header{};
  DWORD palette = 0;
  const bool core = header_size == kCoreHeaderSize;
  if (core) {
    // The core header holds 16-bit fields. They are widened into an info header, whose zeroed rest
    // means uncompressed and no stated image size.
    WORD core_fields[4];  // width, height, planes, bit count
    std::memcpy(core_fields, raw + 4, sizeof core_fields);
    header.biSize = kInfoHeaderSize;
    header.biWidth = core_fields[0];
    header.biHeight = core_fields[1];
    header.biPlanes = core_fields[2];
    header.biBitCount = core_fields[3];
    palette = PaletteSize(header.biBitCount, 0);
    // The core header's colour table follows it directly.
    file.Seek(start + sizeof file_header + kCoreHeaderSize);
  } else if (header_size == kInfoHeaderSize) {
    std::memcpy(&header, raw, sizeof header);
    palette = PaletteSize(header.biBitCount, header.biClrUsed);
  } else {
    return nullptr;
  }
  // StampBitmap finds the pixels by skipping biClrUsed entries, so the count must equal the table
  // that is really stored.
  header.biClrUsed = header.biClrImportant = palette;
  // Only uncompressed rows of these depths are drawn.
  const WORD bits = header.biBitCount;
  // A negative height is let through: it marks rows stored top to bottom.
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight == 0)
    return nullptr;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which makes 8 words or 32
  // bytes.
  const std::uint64_t stride =
      (static_cast<std::uint64_t>(bits) * static_cast<std::uint64_t>(header.biWidth) + 31) / 32 * 4;
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(header.biHeight)));
  const std::uint64_t needed = stride * rows;
  // The limit is checked in 64 bits and before anything is allocated, so sizes from the file
  // cannot ask for an excessive block.
  if (needed > kMaxBitmapBits || header.biSizeImage > kMaxBitmapBits) return nullptr;
  // Uncompressed bitmaps may leave this size at 0; the read loop below needs a real length.
  if (header.biSizeImage == 0) header.biSizeImage = static_cast<DWORD>(needed);
  // The block holds at least the rows the header describes; what the file
  // lacks stays zero.
  const std::size_t table = static_cast<std::size_t>(palette) * 4;
  const std::size_t data = static_cast<std::size_t>(std::max<std::uint64_t>(header.biSizeImage, needed));

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kInfoHeaderSize + table);
  if (!block) return nullptr;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(bytes, &header, sizeof header);
  auto* colours = reinterpret_cast<RGBQUAD*>(bytes + kInfoHeaderSize);
  if (core) {
    for (DWORD i = 0; i < palette; ++i) {
      // Core palettes have three bytes per colour, blue first. If the file ends early, the
      // remaining entries stay zero.
      BYTE bgr[3] = {};
      if (file.Read(bgr, 3) != 3) break;
      colours[i] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
    }
  } else if (palette) {
    file.Read(colours, static_cast<DWORD>(table));
  }
  // For palette bitmaps, changing the table recolours the whole picture, so the pixel rows need no
  // work.
  for (DWORD i = 0; i < palette; ++i) {
    BYTE* entry = &colours[i].rgbBlue;
    if (grey) {
      MakeGrey(entry);
      entry[3] = 0;
    }
    for (int c = 0; c < 3; ++c) entry[c] = Lighten(entry[c], density);
  }
  // The block is unlocked before it is resized because it may move; the pointers into it are
  // fetched again afterwards.
  GlobalUnlock(block);

  // An offset of 0 leaves the file where the colour table ended, and the rows are read from there.
  if (file_header.bfOffBits) file.Seek(start + file_header.bfOffBits);
  HGLOBAL grown = GlobalReAlloc(block, kInfoHeaderSize + table + data, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!grown) {
    // A failed resize leaves the old block allocated, so it has to be freed here.
    GlobalFree(block);
    return nullptr;
  }
  block = grown;
  bytes = static_cast<BYTE*>(GlobalLock(block));
  BYTE* pixels = bytes + kInfoHeaderSize + table;
  for (std::size_t done = 0; done < header.biSizeImage;) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(kReadPiece, header.biSizeImage - done));
    const DWORD read = file.Read(pixels + done, piece);
    if (read == 0) break;
    done += read;
  }
  // No palette means 24 or 32 bits here, since the other accepted depths have at least one entry.
  // At full density and in colour the rows need no change.
  if (palette == 0 && (density != 100 || grey)) {
    // Rows without colour table: 3 or 4 bytes a pixel.
    const std::size_t pixel_size = bits / 8;
    const auto width = static_cast<std::size_t>(header.biWidth);
    for (std::uint64_t row = 0; row < rows; ++row) {
      // Stepping by the padded stride keeps the padding bytes out of the calculation.
      BYTE* line = pixels + row * stride;
      for (std::size_t x = 0; x < width; ++x) {
        BYTE* bgr = line + x * pixel_size;
        if (density != 100)
          for (int c = 0; c < 3; ++c) bgr[c] = Lighten(bgr[c], density);
        if (grey) MakeGrey(bgr);
      }
    }
  }
  GlobalUnlock(block);
  return block;
}

bool StampBitmap(const StampContext& context, HDC dc, const PageInfoRecord& page, int resolution,
                 std::uint16_t position, const std::u16string& path, bool transparent, int scale,
                 std::uint16_t first_area, bool grey, int density, const WatermarkRecord& record) {
  if (!dc) return false;
  const int saved = SaveDC(dc);
  if (!saved) return false;
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SelectClipRgn(dc, nullptr);
  const StampSize extent = GetPageExtent(page, first_area);
  // A bitmap that cannot be read draws nothing, but the result stays true.
  HGLOBAL dib = ReadBitmapFile(path, grey, density);
  bool result = true;
  if (dib) {
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + kInfoHeaderSize + std::size_t(h.biClrUsed) * 4;
    const double xppm = h.biXPelsPerMeter > 0 ? h.biXPelsPerMeter : kDefaultPelsPerMeter;
    const double yppm = h.biYPelsPerMeter > 0 ? h.biYPelsPerMeter : kDefaultPelsPerMeter;
    // The factor 10 combines 1000 mm per metre with a scale in percent. 378 pixels at 3780 per
    // metre are 100 mm; at scale 100 and 600 dots per inch that is 2362 pixels.
    const std::int32_t width = TruncToInt32(10 / xppm * h.biWidth * scale * resolution / 25.4);
    const std::int32_t height = TruncToInt32(10 / yppm * h.biHeight * scale * resolution / 25.4);
    // SRCAND leaves the page as it is under white pixels and darkens it elsewhere; SRCCOPY covers
    // what lies beneath.
    const DWORD rop = transparent ? SRCAND : SRCCOPY;
    const int source_height = static_cast<int>(std::abs(static_cast<long long>(h.biHeight)));
    auto draw = [&](int x, int y) {
      StretchDIBits(dc, x, y, width, height, 0, 0, h.biWidth, source_height, bits, info, DIB_RGB_COLORS, rop);
    };
    // A size that truncates to 0 would draw nothing and would be a divisor in the tiling below.
    if (width > 0 && height > 0) {
      if (position == kStampRepeat) {
        const auto columns = static_cast<std::uint16_t>(TruncToInt32(std::ceil(extent.width / width)) & 0xFFFF);
        const auto rows = static_cast<std::uint16_t>(TruncToInt32(std::ceil(extent.height / height)) & 0xFFFF);
        for (int c = 0; c < columns && result; ++c) {
          for (int r = 0; r < rows; ++r) {
            const std::int32_t offset[2] = {c * width, r * height};
            // The escape tells where the tile goes, so each one is drawn at (0, 0). An answer
            // below 1 leaves the inner loop, and the false result ends the outer one too.
            if (ExtEscape(dc, kPlwEscSetPaperOffset, sizeof offset, reinterpret_cast<LPCSTR>(offset), 0, nullptr) < 1) {
              result = false;
              break;
            }
            draw(0, 0);
          }
        }
      } else {
        StampPoint offset;
        if (context.kind == kStampKindHeaderFooter || !GetWatermarkOffset(context, extent, offset, record)) offset = {};
        auto place = [](int code, float side, std::int32_t size) {
          if (code == 2) return TruncToInt32((side - size) * 0.5);
          if (code == 3) return TruncToInt32(side - size);
          return 0;
        };
        // As with text, the horizontal offset moves right and the vertical one up.
        const int x = place((position >> 8) & 0xF, extent.width, width) + TruncToInt32(offset.x + 0.5);
        const int y = place(position & 0xF, extent.height, height) - TruncToInt32(offset.y + 0.5);
        draw(x, y);
      }
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
  RestoreDC(dc, saved);
  return result;
}

bool StampTextWatermark(const WatermarkStampContext& stamp, const StampContext& context, const PageInfoRecord& page,
                        int resolution, const WatermarkRecord& record, std::uint16_t position,
                        std::uint16_t first_area) {
  const int density = std::clamp<int>(record.density, 0, 100);
  // A COLORREF keeps red in its lowest byte. At density 30 a component of 0 becomes 178; at 0
  // everything turns white.
  const BYTE red = Lighten(static_cast<BYTE>(record.color & 0xFF), density);
  const BYTE green = Lighten(static_cast<BYTE>(record.color >> 8 & 0xFF), density);
  const BYTE blue = Lighten(static_cast<BYTE>(record.color >> 16 & 0xFF), density);
  const COLORREF color = RGB(red, green, blue);
  std::string options;
  if (!ReadOption(stamp.manager, "WatermarkOptions", options)) return false;
  LOGFONTW font = record.font;
  // The record's height is in points, 72 to the inch: 36 points at 600 dots per inch give -300.
  // The minus sign asks GDI for character height and is what StampText's pen width relies on.
  font.lfHeight = -MulDiv(font.lfHeight, resolution, 72);
  font.lfWidth = -MulDiv(font.lfWidth, resolution, 72);
  int angle = 0;
  if (record.byDisplayName) {
    angle = record.angle;
    // GDI counts angles in tenths of a degree, so 45 becomes 450.
    font.lfEscapement = font.lfOrientation = angle * 10;
  } else if (stamp.manager && stamp.manager->GetOptionInt("wmAngle", angle) == S_OK) {
    font.lfEscapement = font.lfOrientation = angle * 10;
  } else {
    font.lfEscapement = 0;
  }
  return StampText(context, stamp.dc, page, position, font, record.text, color, BorderKind(stamp.manager, record),
                   first_area, record);
}

bool StampBitmapWatermark(const WatermarkStampContext& stamp, const StampContext& context, const PageInfoRecord& page,
                          int resolution, const WatermarkRecord& record, std::uint16_t position,
                          std::uint16_t first_area) {
  IDeviceModelMgr* manager = stamp.manager;
  std::u16string path;
  if (!manager || manager->GetOptionW("wmBitmap", path) != S_OK) return false;
  // No bitmap chosen counts as success, and the remaining options are not read.
  if (path.empty()) return true;
  int scale = 0;
  std::string options;
  if (manager->GetOptionInt("wmScale", scale) != S_OK || !ReadOption(manager, "WatermarkOptions", options))
    return false;
  const char* mode = nullptr;
  // The colour mode is taken from the job's DEVMODE, and a missing or empty answer ends the stamp,
  // because it decides whether the bitmap is turned grey.
  if (!stamp.devmode ||
      manager->GetOptionFromDevmode(stamp.devmode,
                                    static_cast<DWORD>(stamp.devmode->dmSize) + stamp.devmode->dmDriverExtra,
                                    "ColorMode", &mode) != S_OK ||
      !mode || !*mode)
    return false;
  return StampBitmap(context, stamp.dc, page, resolution, position, path, options == "Transparency", scale, first_area,
                     std::strcmp(mode, "Mono") == 0, record.density, record);
}

bool DrawWatermarkGdi(const WatermarkStampContext& stamp, const PageInfoRecord& page) {
  CWatermarkInfo info(stamp.manager);
  WatermarkRecord record{};
  if (!stamp.manager || !info.GetRecord(record)) return false;
  std::uint16_t position = kStampRepeat;
  std::uint16_t first_area = 0;
  // A placed watermark uses the page's first area and direct drawing. A repeated one keeps the
  // zero flag and so uses the second area, with its copies announced by the paper-offset escape.
  if (!record.repeatOnWholePage) {
    first_area = 1;
    if (record.byDisplayName) {
      // A predefined watermark stores its position as an index, the setting as a keyword; the two
      // overloads yield the same codes.
      position = WatermarkPositionCode(record.position);
    } else {
      std::string keyword;
      position = ReadOption(stamp.manager, "wmPosition", keyword) ? WatermarkPositionCode(keyword) : kStampRepeat;
    }
  }
  const StampContext context{stamp.manager, stamp.devmode, kStampKindWatermark};
  // Both branches take dmPrintQuality as dots per inch when they turn points or millimetres into
  // pixels.
  const int resolution = stamp.devmode ? stamp.devmode->dmPrintQuality : 0;
  if (record.type == kWatermarkBitmap)
    return StampBitmapWatermark(stamp, context, page, resolution, record, position, first_area);
  return StampTextWatermark(stamp, context, page, resolution, record, position, first_area);
}

}  // namespace Qvpf
