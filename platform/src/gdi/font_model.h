// The font model (documented in gdi.h): metrics from a LOGFONTW, advances
// per character, and glyph outlines from FreeType placed in the model's
// cells.
#pragma once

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
  int family;       // FF_* bits of the face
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

// Families the model enumerates, in order; each in four styles.
struct ModelFamily {
  const char16_t* name;
  bool fixed;
  int family;  // FF_*
};
const std::vector<ModelFamily>& ModelFamilies();

}  // namespace plat::gdi
