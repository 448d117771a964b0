// The judge's measure of a page against the document's rendering, on small
// pictures whose differing pixels are counted by hand.
#include "page_difference.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qvtest::pdf {
namespace {

using plat::gdi::Raster;

// A white 40 x 30 picture with a 10 x 10 square of `colour` whose top left
// corner is at (left, 10).
Raster Square(int left, std::uint32_t colour = 0x000000) {
  Raster picture(40, 30, 0xFFFFFF);
  for (int y = 10; y < 20; ++y) {
    for (int x = left; x < left + 10; ++x) picture.At(x, y) = colour;
  }
  return picture;
}

struct Case {
  const char* what;
  Raster page;
  Raster reference;
  int tolerance;
  std::size_t differing;
};

TEST(PageDifference, CountsWhatMovedMoreThanAPixelOrChangedColour) {
  const Case cases[] = {
      {"the same picture", Square(10), Square(10), 8, 0},
      {"moved by one pixel", Square(11), Square(10), 8, 0},
      {"moved by one pixel the other way", Square(9), Square(10), 8, 0},
      // Moved by two pixels (black on the page at x 12 to 21): at x 10 the
      // reference's black finds only white on the page within a pixel (x 9
      // to 11), and at x 21 the page's black only white in the reference,
      // ten pixels each; at x 11 the page's white finds only black in the
      // reference, and at x 20 the reference's white only black on the page,
      // but for the square's top and bottom rows, whose white neighbours
      // above and below match: eight pixels each.
      {"moved by two pixels", Square(12), Square(10), 8, 36},
      // Three pixels: the reference's black at x 10 and 11 and the page's at
      // x 21 and 22 find none (ten each); x 12 and 20 as x 11 and 20 above
      // (eight each).
      {"moved by three pixels", Square(13), Square(10), 8, 56},
      {"a grey within the tolerance", Square(10, 0x101010), Square(10), 16, 0},
      {"a grey beyond the tolerance", Square(10, 0x111111), Square(10), 16, 100},
      {"one channel beyond it", Square(10, 0x000011), Square(10), 16, 100},
      {"the square missing", Raster(40, 30, 0xFFFFFF), Square(10), 8, 100},
      {"a square added", Square(10), Raster(40, 30, 0xFFFFFF), 8, 100},
  };
  for (const Case& c : cases) {
    const PageDifference difference = ComparePages(c.page, c.reference, c.tolerance);
    EXPECT_EQ(difference.differing, c.differing) << c.what;
    EXPECT_EQ(difference.pixels, 40u * 30u) << c.what;
    EXPECT_DOUBLE_EQ(difference.Share(), static_cast<double>(c.differing) / (40.0 * 30.0)) << c.what;
  }
}

TEST(PageDifference, ComparesTheAreaBothCover) {
  // A page one pixel narrower and two shorter than the reference (a paper
  // size rounded to pixels another way): the area is the smaller one.
  Raster page(39, 28, 0xFFFFFF);
  const Raster reference(40, 30, 0xFFFFFF);
  page.At(38, 27) = 0x000000;  // its last pixel, which the reference lacks
  const PageDifference difference = ComparePages(page, reference, 8);
  EXPECT_EQ(difference.pixels, 39u * 28u);
  EXPECT_EQ(difference.differing, 1u);
  EXPECT_EQ(difference.map.width, 39);
  EXPECT_EQ(difference.map.height, 28);
}

TEST(PageDifference, MapsMissingInkRedAndAddedInkBlue) {
  // The square moved by three pixels: the reference's columns 10 to 12
  // lack on the page (red), the page's columns 20 to 22 are added (blue);
  // elsewhere the reference shows faded: its black as a light grey, its
  // white as white.
  const PageDifference difference = ComparePages(Square(13), Square(10), 8);
  EXPECT_EQ(difference.map.At(10, 15), 0xE00000u);
  EXPECT_EQ(difference.map.At(12, 15), 0xE00000u);
  EXPECT_EQ(difference.map.At(20, 15), 0x0000E0u);
  EXPECT_EQ(difference.map.At(22, 15), 0x0000E0u);
  EXPECT_EQ(difference.map.At(15, 15), 0xC0C0C0u);  // 255 - 63, a twelfth of 765 (cut)
  EXPECT_EQ(difference.map.At(0, 0), 0xFFFFFFu);
}

}  // namespace
}  // namespace qvtest::pdf
