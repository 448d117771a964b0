// Watermark bitmap files: arbitrary bytes as a BMP file loaded by the drawing
// layer (header check, the platform's DIB section, the 24-bit DIB block),
// then shrunk, lightened, turned grey and written as a PostScript image.
// Nothing may be read or written outside the file and the blocks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/xdriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::u16string path = u"C:\\fuzz\\mark.bmp";
  qvfuzz::WriteInputFile(path, data, size);

  HDC dc = CreateCompatibleDC(nullptr);
  {
    Qvpf::CPaintDC paint(dc, nullptr);
    Qvpf::CGraphics graphics(paint);
    Qvpf::CBitmap bitmap(path);
    if (bitmap.Load() && bitmap.IsLoaded()) {
      // The factor comes from the first byte past the file header.
      const double factor = size > 14 ? (data[14] % 101) / 100.0 : 0.5;
      bitmap.Scale(factor);
      bitmap.ApplyDensity(static_cast<std::uint16_t>(size > 15 ? data[15] : 50));
      bitmap.ToGrey();
      Qvpf::CXSpooler spooler;
      Qvpf::CXDriverPS ps;
      ps.AttachBuffer(&spooler);
      const Qvpf::DibImage image{bitmap.Header(), bitmap.Pixels()};
      const RECT at{0, 0, bitmap.Width(), bitmap.Height()};
      Qvpf::GraphicsState state;
      ps.DrawBitmap(nullptr, &state, &at, &image, nullptr, SRCCOPY);
    }
  }
  DeleteDC(dc);
  return 0;
}
