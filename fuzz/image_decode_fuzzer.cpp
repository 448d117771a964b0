// The image decoders of the GDI stand-in (BMP files and bitmap resources,
// icon and cursor files with their DIB and PNG entries, PNG images) on
// arbitrary bytes: they must refuse what they cannot read without reading
// outside the input.
#include <cstddef>
#include <cstdint>

#include "platform/src/gdi/dib.h"
#include "platform/src/gdi/icon_image.h"
#include "platform/src/gdi/png_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plat::gdi;
  (void)ParseDib(data, size, true);
  (void)ParseDib(data, size, false);
  std::vector<IconEntry> entries = ParseIconFile(data, size);
  for (std::size_t i = 0; i < entries.size() && i < 4; ++i) (void)DecodeIconImage(entries[i].data, entries[i].size);
  (void)DecodeIconImage(data, size);
  (void)DecodePng(data, size);
  return 0;
}
