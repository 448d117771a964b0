// The font model (documented in gdi.h): metrics from a LOGFONTW, advances
// per character, glyph outlines from FreeType placed in the model's cells,
// and glyphs rendered by FreeType for drawing into rasters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace plat::gdi {

struct FontMetrics {
  int em;  // character height
  int internal_leading;
  int height;
  int ascent;
  int descent;
  int external_leading;
  int ave_width;
  int max_width;
  bool fixed;
  int weight;
  int family;        // FF_* bits of the face
  std::string file;  // the DejaVu file its outlines come from
};

// Metrics in logical units of a font; dpi decides the default height of a
// font whose lfHeight is 0.
FontMetrics ModelMetrics(const LOGFONTW& font, int dpi);
// The advance of one code point.
int ModelAdvance(const FontMetrics& metrics, char32_t c);
// Code points of a UTF-16 text (unpaired surrogates stay as they are).
std::u32string CodePoints(std::u16string_view text);
// Total advance of a text.
int ModelWidth(const FontMetrics& metrics, std::u16string_view text);

// Glyph outlines in text space: x to the right from the cell's left edge, y
// down from the cell's top, already scaled into the cell and clamped to it.
// Each figure starts with a PT_MOVETO and ends closed.
struct Outline {
  std::vector<std::pair<double, double>> points;
  std::vector<BYTE> types;  // PT_MOVETO, PT_LINETO, PT_BEZIERTO (| PT_CLOSEFIGURE)
};
Outline GlyphOutline(const FontMetrics& metrics, char32_t c, double cell_left, double cell_width);
// False when the font file cannot be loaded (the glyph is then empty).
bool FontFilesAvailable();

// Where a run's text space (u to the right along the baseline, v down)
// lands on the device: x = u * xx + v * xy + x0, y = u * yx + v * yy + y0.
struct TextToDevice {
  double xx, yx, xy, yy, x0, y0;
};

// A glyph's coverage of device pixels, from 0 (none) to 255 (full), in rows
// from the top; the box starts at device pixel (left, top).
struct GlyphCoverage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;
  // 0 outside the box.
  int At(int x, int y) const {
    x -= left, y -= top;
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[std::size_t(y) * width + x];
  }
};

// The glyph of `c` in its cell as GlyphOutline places it, rendered by
// FreeType with anti-aliasing.  When text space maps onto the device
// without rotation or shear, the glyph is scaled to its size in device
// pixels and hinted along the vertical axis from a baseline on a whole
// pixel, so that thin horizontal strokes (a hyphen, the bar of an "e")
// cover whole pixel rows at dialog sizes; otherwise its outline is
// transformed unhinted.  Empty when the font file cannot be loaded or the
// glyph has no outline.
GlyphCoverage RenderGlyph(const FontMetrics& metrics, char32_t c, double cell_left, double cell_width,
                          const TextToDevice& place);

// Families the model enumerates, in order; each in four styles.
struct ModelFamily {
  const char16_t* name;
  bool fixed;
  int family;  // FF_*
};
const std::vector<ModelFamily>& ModelFamilies();

}  // namespace plat::gdi
