// CBitmap: a BMP file inspected, loaded by the platform as a DIB section and
// copied into the layer's own 24-bit DIB block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "ui/watermark/mini_gdi.h"

namespace Qvpf {
namespace {

// The pixels start 44 bytes into the block: the 40-byte header and 4 spare bytes. SetBlock,
// CreateDIB and Scale all rely on this one offset.
constexpr std::size_t kDibPrefix = sizeof(BITMAPINFOHEADER) + 4;
// Sides and block sizes past these are refused: no watermark picture needs
// them, and they keep every size in range.
constexpr int32_t kMaxBitmapSide = 32767;
// The limit on the sides is not enough by itself: a 32767 by 32767 picture at 98304 bytes a row
// would need about 3 GB. CreateDIB therefore checks the whole block against this limit as well.
constexpr uint64_t kMaxDibBlock = uint64_t(256) << 20;
constexpr int32_t kDefaultPelsPerMeter = 3780;  // 96 pixels per inch

// ReadFile succeeds with a smaller count at the end of a file, so the count is compared too and a
// truncated file fails here.
bool ReadExactly(HANDLE file, void* into, DWORD size) {
  DWORD read = 0;
  return ReadFile(file, into, size, &read, nullptr) && read == size;
}

struct FileCloser {
  HANDLE file;
  ~FileCloser() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

}  // namespace

CBitmap::CBitmap(const std::u16string& path) : path_(path) {}

CBitmap::~CBitmap() {
  if (bitmap_) DeleteObject(bitmap_);
  FreeBlock();
}

// The header and pixel pointers point into the block, so they are cleared with it; the pixel
// methods take a null pointer as "nothing loaded".
void CBitmap::FreeBlock() {
  std::free(block_);
  block_ = nullptr;
  header_ = nullptr;
  pixels_ = nullptr;
}

// Takes ownership of a calloc block and frees the one held before. A caller that still reads the
// old pixels must finish doing so first.
void CBitmap::SetBlock(BYTE* block) {
  if (block_ != block) FreeBlock();
  block_ = block;
  header_ = reinterpret_cast<BITMAPINFOHEADER*>(block);
  pixels_ = block + kDibPrefix;
}

// The header is read first because CreateDIB depends on the sides and palette it stores. The
// result tells whether the platform loaded the picture; loaded_ tells separately whether the
// 24-bit block was made.
bool CBitmap::Load() {
  loaded_ = 0;
  if (!ReadFileHeader(path_)) return false;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = static_cast<HBITMAP>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(path_.c_str()), IMAGE_BITMAP, 0, 0,
                                            LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap_) return false;
  CGSToken* state = GetMiniGdiState();
  BYTE* block = CreateDIB(state->current ? state->current->dc : nullptr);
  if (block) loaded_ = 1;
  return true;
}

bool CBitmap::ReadFileHeader(const std::u16string& path) {
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FileCloser closer{file};
  BITMAPFILEHEADER file_header{};
  if (!ReadExactly(file, &file_header, sizeof(file_header))) return false;
  if (file_header.bfType != 0x4D42) return false;  // "BM"
  BITMAPINFOHEADER info{};
  if (!ReadExactly(file, &info, sizeof(info))) return false;
  // A side of 0 or a negative width has no pixels; a negative height is a
  // top-down file, whose rows still fill the bottom-up block.
  if (info.biWidth <= 0 || info.biHeight == 0) return false;
  // Widened before the sign changes, because the negative of the smallest 32-bit height does not
  // fit in 32 bits.
  const int64_t height = info.biHeight < 0 ? -int64_t(info.biHeight) : int64_t(info.biHeight);
  if (info.biWidth > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  width_ = info.biWidth;
  height_ = static_cast<int32_t>(height);
  pels_x_ = info.biXPelsPerMeter ? info.biXPelsPerMeter : kDefaultPelsPerMeter;
  pels_y_ = info.biYPelsPerMeter ? info.biYPelsPerMeter : kDefaultPelsPerMeter;
  // These longer headers have 68 or 84 more bytes before the palette. They are read and dropped so
  // that the file position is right for the colour table.
  if (info.biSize == 108 || info.biSize == 124) {
    BYTE rest[124 - sizeof(BITMAPINFOHEADER)];
    if (!ReadExactly(file, rest, info.biSize - DWORD(sizeof(BITMAPINFOHEADER)))) return false;
  }
  if (info.biBitCount == 0) return false;
  palette_.clear();
  if (info.biBitCount == 1 || info.biBitCount == 4 || info.biBitCount == 8) {
    const DWORD most = DWORD(1) << info.biBitCount;
    // A count of 0 means a full table, for example 256 entries at 8 bits. A larger count than the
    // depth can address, such as 17 at 4 bits, is refused.
    const DWORD count = info.biClrUsed ? info.biClrUsed : most;
    if (count > most) return false;
    std::vector<RGBQUAD> entries(count);
    if (!ReadExactly(file, entries.data(), count * DWORD(sizeof(RGBQUAD)))) return false;
    palette_ = std::move(entries);
  }
  return true;
}

// Converts the loaded bitmap to 24 bits a pixel in a new block. On success this object owns the
// block, so the returned pointer must not be freed by the caller.
BYTE* CBitmap::CreateDIB(HDC dc) {
  if (!bitmap_ || width_ <= 0 || height_ <= 0) return nullptr;
  HPALETTE palette = nullptr;
  HPALETTE previous = nullptr;
  if (!palette_.empty()) {
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + palette_.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(palette_.size());
    for (std::size_t i = 0; i < palette_.size(); ++i) {
      logical->palPalEntry[i] = {palette_[i].rgbRed, palette_[i].rgbGreen, palette_[i].rgbBlue, 0};
    }
    palette = CreatePalette(logical);
    if (palette) {
      previous = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
  }
  BITMAPINFO info{};
  // The positive height asks for bottom-up rows, whichever way the file stored them.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, height_, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // The size the platform reports, but never less than the rows need.
  GetDIBits(dc, bitmap_, 0, UINT(height_), nullptr, &info, DIB_RGB_COLORS);
  // The size query may write to the header, so the wanted format is set again before the pixels
  // are fetched.
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows are padded to 4 bytes: a width of 5 gives 151 / 32 = 4 units, so 16 bytes for 15 bytes of
  // pixels.
  const uint64_t rows = ((24 * uint64_t(width_) + 31) / 32) * 4 * uint64_t(height_);
  const uint64_t size = std::max<uint64_t>(info.bmiHeader.biSizeImage, rows);
  BYTE* block = nullptr;
  if (kDibPrefix + size <= kMaxDibBlock) {
    block = static_cast<BYTE*>(std::calloc(1, kDibPrefix + std::size_t(size)));
  }
  if (block) {
    std::memcpy(block, &info.bmiHeader, sizeof(BITMAPINFOHEADER));
    // The second call gets a copy, so whatever it writes there leaves the header already placed in
    // the block unchanged.
    BITMAPINFO query = info;
    const int lines = GetDIBits(dc, bitmap_, 0, UINT(height_), block + kDibPrefix, &query, DIB_RGB_COLORS);
    // A partial copy is discarded, so a block is kept only when every row arrived.
    if (lines != height_) {
      std::free(block);
      block = nullptr;
    }
  }
  // The previous palette goes back into the device context first, since a palette should not be
  // deleted while it is selected.
  if (palette) {
    SelectPalette(dc, previous, FALSE);
    DeleteObject(palette);
  }
  if (block) SetBlock(block);
  return block;
}

// Fades the pixels towards white in place: 100 changes nothing and 0 gives white. A value of 100
// at density 40 becomes 100 + 155 * 60 / 100 = 193. Calling it again fades the result further.
bool CBitmap::ApplyDensity(uint16_t density) {
  if (!pixels_) return false;
  const unsigned d = std::min<unsigned>(density, 100);
  const std::size_t row = RowSize(width_);
  for (int32_t y = 0; y < height_; ++y) {
    BYTE* line = pixels_ + row * std::size_t(y);
    for (std::size_t i = 0; i < 3 * std::size_t(width_); ++i) {
      const unsigned c = line[i];
      line[i] = static_cast<BYTE>(c + (255 - c) * (100 - d) / 100);
    }
  }
  return true;
}

bool CBitmap::ToGrey() {
  if (!pixels_) return false;
  const std::size_t row = RowSize(width_);
  for (int32_t y = 0; y < height_; ++y) {
    BYTE* pixel = pixels_ + row * std::size_t(y);
    for (int32_t x = 0; x < width_; ++x, pixel += 3) {
      // The bytes are in blue, green, red order. Red 200, green 100 and blue 50 give 60 + 60 + 5 =
      // 125.
      const double v = 0.3 * pixel[2] + 0.6 * pixel[1] + 0.1 * pixel[0];
      pixel[0] = pixel[1] = pixel[2] = static_cast<BYTE>(v);
    }
  }
  return true;
}

// Shrinks by picking the nearest source pixel, without blending. The new block replaces the old
// one only after all rows are copied; a failed allocation leaves the picture as it was.
bool CBitmap::Scale(double factor) {
  if (!block_) return false;
  // Written as a negated test so that NaN is caught too. With the factor at most 1, the result
  // cannot be larger than the block already held.
  if (!(factor > 0) || factor > 1) factor = 1;
  // Sides are rounded to the nearest pixel and kept at 1 or more: 101 at factor 0.5 becomes 51.
  const int32_t new_width = std::max(1, static_cast<int32_t>(width_ * factor + 0.5));
  const int32_t new_height = std::max(1, static_cast<int32_t>(height_ * factor + 0.5));
  const std::size_t new_row = RowSize(new_width);
  const std::size_t old_row = RowSize(width_);
  auto* block = static_cast<BYTE*>(std::calloc(1, kDibPrefix + new_row * std::size_t(new_height)));
  if (!block) return false;
  // Copies the old header for its other fields; the sides and the image size are corrected once
  // the block is installed.
  std::memcpy(block, block_, kDibPrefix);
  BYTE* out = block + kDibPrefix;
  for (int32_t i = 0; i < new_height; ++i) {
    const int64_t source_row = static_cast<int64_t>(i / factor + 0.5);
    if (source_row >= height_) break;
    const BYTE* from = pixels_ + old_row * std::size_t(source_row);
    BYTE* to = out + new_row * std::size_t(i);
    for (int32_t j = 0; j < new_width; ++j) {
      const int64_t source_column = static_cast<int64_t>(j / factor + 0.5);
      if (source_column >= width_) break;
      std::memcpy(to + 3 * std::size_t(j), from + 3 * std::size_t(source_column), 3);
    }
  }
  // Frees the old block that the loop read from, and makes header_ point at the new one for the
  // lines below.
  SetBlock(block);
  width_ = new_width;
  height_ = new_height;
  header_->biWidth = new_width;
  header_->biHeight = new_height;
  header_->biSizeImage = static_cast<DWORD>(new_row * std::size_t(new_height));
  return true;
}

}  // namespace Qvpf
