// Bitmap resources as the image-settings preview reads them: arbitrary bytes
// checked as an 8-bit packed DIB, its copied colour table recoloured by
// settings taken from the input's last bytes, a palette made of it and the
// bitmap made through a memory context.  Nothing may be read outside the
// bytes, and every palette and context made is gone again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi.h"
#include "ui/dialogcontrols/image_settings_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Settings from the end of the input (so that the resource's front stays
  // as the input has it): three values of -128 to 127 per group, with some
  // beyond the -100 to 100 they act within.
  auto value = [&](std::size_t back) {
    return size > back ? static_cast<int>(static_cast<std::int8_t>(data[size - 1 - back])) * 2 : 0;
  };
  const bool monochrome = size > 0 && (data[size - 1] & 1);
  const bool by_element = size > 0 && (data[size - 1] & 2);
  const auto adjust = [&](RGBQUAD* table) {
    const int ranges[4][2] = {{2, 127}, {2, 97}, {98, 113}, {114, 127}};
    for (int group = by_element ? 1 : 0; group < (by_element ? 4 : 1); ++group) {
      Qvpf::PaletteAdjustment adjustment;
      adjustment.first = ranges[group][0];
      adjustment.last = ranges[group][1];
      adjustment.lightness = value(1 + 3 * group);
      adjustment.contrast = value(2 + 3 * group);
      adjustment.saturation = monochrome ? 0 : value(3 + 3 * group);
      Qvpf::AdjustPaletteRange(table, Qvpf::kPreviewPaletteEntries, adjustment, monochrome);
    }
  };
  const std::size_t palettes = plat::gdi::ObjectCount(OBJ_PAL);
  const std::size_t contexts = plat::gdi::ObjectCount(OBJ_DC);
  const std::size_t bitmaps = plat::gdi::ObjectCount(OBJ_BITMAP);
  const auto made = Qvpf::MakeAdjustedBitmap(data, size, nullptr, adjust);
  if (made && *made) {
    BITMAP info{};
    if (GetObjectW(*made, sizeof info, &info) == 0) std::abort();
    DeleteObject(*made);
  }
  if (plat::gdi::ObjectCount(OBJ_PAL) != palettes || plat::gdi::ObjectCount(OBJ_DC) != contexts ||
      plat::gdi::ObjectCount(OBJ_BITMAP) != bitmaps) {
    std::abort();
  }
  return 0;
}
