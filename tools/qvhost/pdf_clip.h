// The clips of a PDF page as GDI hands them to a driver: the clip paths of
// the graphics state (filled areas, glyph outlines of text shown as a clip,
// the outlines of stroked lines), scan-converted into the region of
// rectangles a CLIPOBJ enumerates, and handed over as that one path when a
// single one of them makes the region, as a clip path selected into a
// device context reaches the driver.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <splash/SplashPath.h>

#include "platform/winddi.h"

class GfxState;
class Splash;
class SplashBitmap;
class SplashFont;

namespace qvhost {

// A map of the plane: (x, y) lands at (a x + c y + e, b x + d y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  void Apply(double x, double y, double* out_x, double* out_y) const {
    *out_x = a * x + c * y + e;
    *out_y = b * x + d * y + f;
  }
};

// One clip path in device pixels of the job's page, with its fill rule.
struct ClipShape {
  std::shared_ptr<SplashPath> path;
  bool even_odd = false;
};

// The clip of a graphics state: a rectangle (the page, narrowed by every
// upright rectangular clip) and the clip paths within it.
struct ClipState {
  RECTL rect{0, 0, 0, 0};  // right and bottom exclusive
  std::vector<ClipShape> shapes;
  // The region GDI hands over for this clip, once worked out (none when
  // nothing of the page is left); a restored graphics state gets its own
  // back without scan-converting its paths again.
  std::optional<plat::ddi::Clip> region;
  bool region_known = false;
};

// A device-pixel coordinate in the DDI's 28.4 fixed point, rounded to the
// nearest sixteenth (never cut, which would move every point up and left).
FIX ToFix(double pixels);

// Works out clip regions on a page, with Splash, poppler's rasteriser.
class ClipRegions {
 public:
  explicit ClipRegions(SIZEL page);
  ~ClipRegions();
  ClipRegions(const ClipRegions&) = delete;
  ClipRegions& operator=(const ClipRegions&) = delete;

  // The clip GDI hands over for `state`, narrowed by `extra` when there is
  // one; none when nothing of the page is left.
  std::optional<plat::ddi::Clip> Region(const ClipState& state, const ClipShape* extra);

  // The outline of the current path of `state` stroked with its pen (width,
  // caps, joins, miter limit; a line thinner than a pixel as one pixel),
  // in device pixels: `to_device` maps user space onto the page.
  std::shared_ptr<SplashPath> StrokeOutline(GfxState* state, const Affine& to_device);

 private:
  // The region's rectangles: the pixels of `box` inside every shape (by
  // its own rule, or even-odd for all), each row's runs, the rows of the
  // same runs joined into bands.
  std::vector<RECTL> Rects(RECTL box, const std::vector<const ClipShape*>& shapes, bool all_even_odd);

  SIZEL page_;
  std::unique_ptr<SplashBitmap> bitmap_;
  std::unique_ptr<Splash> splash_;
  // The last shapes' region on the whole page: a drawing under the same
  // shapes and another rectangle (each tile of a pattern) takes its part.
  std::vector<ClipShape> last_shapes_;
  std::vector<RECTL> last_region_;
};

// Appends the outline of glyph `code` of `font` to `clip`: the outline's
// points are in user space about the glyph's origin (x, y).
void AppendGlyph(SplashPath& clip, SplashFont& font, int code, double x, double y, const Affine& to_device);

// The area of a picture's shown samples, a subpath for each run of shown
// samples of a row (`shown` row by row, `width` a row); `to_device` maps
// (column, row) of the samples onto the page.
std::optional<ClipShape> ShownSamples(const std::vector<bool>& shown, int width, int height, const Affine& to_device);

// Gives each sample that is not shown the value of a shown neighbour, if
// it has one: a picture resampled onto a grid of its own, turned against
// the page's, then shows no masked colour along the edges of its clip.
void SpreadShown(std::vector<ULONG>& samples, const std::vector<bool>& shown, int width, int height);

// Whether a sample of `components` raw values lies in the colour-key mask's
// ranges (a minimum and maximum for each component).
bool InKeyRanges(const unsigned char* sample, int components, const int* ranges);

}  // namespace qvhost
