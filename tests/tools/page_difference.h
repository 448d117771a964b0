// How far a printed page is from the document's own rendering: the share
// of pixels that differ by more than a tolerance, where an edge that moved
// by one pixel does not count.
#pragma once

#include <cstddef>

#include "platform/gdi.h"

namespace qvtest::pdf {

struct PageDifference {
  std::size_t differing = 0;  // pixels that differ
  std::size_t pixels = 0;     // pixels compared (the area both pictures cover)
  // The picture of the difference: the reference faded to a light grey,
  // with the differing pixels in red where the page lacks what the
  // reference has (or has it in another colour) and in blue where the page
  // has ink the reference lacks.
  plat::gdi::Raster map;

  // The share of the pixels that differ, 0 to 1.
  double Share() const { return pixels ? static_cast<double>(differing) / static_cast<double>(pixels) : 0.0; }
};

// Compares `page` with `reference` over the area both cover (the top left
// corner of each at the same place).  A pixel of one picture matches when a
// pixel of the other at most one pixel away (across, down or diagonally)
// has every channel within `tolerance` of it; a pixel of the area differs
// when the page's pixel there does not match the reference or the
// reference's does not match the page, so that both a mark missing and a
// mark added count.
PageDifference ComparePages(const plat::gdi::Raster& page, const plat::gdi::Raster& reference, int tolerance);

}  // namespace qvtest::pdf
