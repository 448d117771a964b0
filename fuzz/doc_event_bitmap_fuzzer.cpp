// Watermark BMP files as the page-end stamping of PCL jobs reads them:
// arbitrary bytes as the file, read into a packed DIB (grey and density from
// the input's size), every byte of the block touched and, for a small one,
// drawn with StretchDIBits as the stamping does.  Nothing may be read or
// written outside the file and the block, and the block must hold the rows
// its header describes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "ui/docevent/watermark_stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::u16string path = u"C:\\fuzz\\stamp.bmp";
  qvfuzz::WriteInputFile(path, data, size);

  HGLOBAL block = Qvpf::ReadBitmapFile(path, size % 2 == 1, static_cast<int>(size % 131) - 15);
  if (!block) return 0;
  const SIZE_T block_size = GlobalSize(block);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  unsigned sum = 0;
  for (SIZE_T i = 0; i < block_size; ++i) sum += bytes[i];
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(h.biHeight)));
  const std::uint64_t stride = (std::uint64_t(h.biBitCount) * std::uint64_t(h.biWidth) + 31) / 32 * 4;
  const std::uint64_t table = std::uint64_t(h.biClrUsed) * 4;
  if (block_size < 40 + table + stride * rows) std::abort();  // the rows must be in the block
  if (std::uint64_t(h.biWidth) * rows <= 65536) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 32, 32);
    HGDIOBJ old = SelectObject(dc, target);
    StretchDIBits(dc, 0, 0, 32, 32, 0, 0, h.biWidth, static_cast<int>(rows), bytes + 40 + table, info, DIB_RGB_COLORS,
                  sum % 2 ? SRCAND : SRCCOPY);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return 0;
}
