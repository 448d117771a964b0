#include "page_difference.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qvtest::pdf {
namespace {

using plat::gdi::Raster;

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

bool Close(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  }
  return true;
}

// Whether a pixel of `picture` at most one pixel from (x, y), inside the
// width x height area, is within `tolerance` of `pixel`.
bool MatchesNear(std::uint32_t pixel, const Raster& picture, int x, int y, int width, int height, int tolerance) {
  for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
      if (Close(pixel, picture.At(nx, ny), tolerance)) return true;
    }
  }
  return false;
}

int Lightness(std::uint32_t pixel) { return Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0); }

// The reference's pixel faded to a light grey, the background of the map.
std::uint32_t Faded(std::uint32_t pixel) {
  const int grey = 255 - (765 - Lightness(pixel)) / 12;
  return static_cast<std::uint32_t>(grey) * 0x010101u;
}

}  // namespace

PageDifference ComparePages(const Raster& page, const Raster& reference, int tolerance) {
  PageDifference result;
  const int width = std::min(page.width, reference.width);
  const int height = std::min(page.height, reference.height);
  if (width <= 0 || height <= 0) return result;
  result.pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  result.map = Raster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t ours = page.At(x, y);
      const std::uint32_t theirs = reference.At(x, y);
      const bool differs = !MatchesNear(ours, reference, x, y, width, height, tolerance) ||
                           !MatchesNear(theirs, page, x, y, width, height, tolerance);
      if (!differs) {
        result.map.At(x, y) = Faded(theirs);
        continue;
      }
      ++result.differing;
      // Red: the reference is darker here (the page lacks its ink); blue:
      // the page is darker (ink the reference lacks).
      result.map.At(x, y) = Lightness(theirs) < Lightness(ours) ? 0x00E00000u : 0x000000E0u;
    }
  }
  return result;
}

}  // namespace qvtest::pdf
