// PNG images in memory (icon resources may hold them).
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi.h"

namespace plat::gdi {

struct PngImage {
  Raster pixels;
  std::vector<BYTE> alpha;  // one byte per pixel
};
std::optional<PngImage> DecodePng(const BYTE* data, std::size_t size);

}  // namespace plat::gdi
