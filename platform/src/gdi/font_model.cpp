/*
 * Derives Windows-style font metrics from a LOGFONTW by arithmetic and takes the glyph shapes from
 * DejaVu files through FreeType, fitting each shape to the cell the model assigns. ModelMetrics
 * comes first: its em, ascent, average width and file name feed the width functions and both glyph
 * functions. The width functions are pure arithmetic, while the glyph functions go through one
 * process-wide cache of faces, outlines and rendered glyphs. Its mutex is taken in the public
 * functions, so the helpers that receive or fetch the cache expect it to be held already.
 */
#include "font_model.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace plat::gdi {
namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Lowers ASCII letters only, which is enough for the name fragments ModelMetrics looks for. The
// LF_FACESIZE bound ends the loop for a name that fills the array without a terminator.
std::u16string Folded(const WCHAR* face) {
  std::u16string out;
  for (int i = 0; i < LF_FACESIZE && face[i]; ++i) {
    char16_t c = face[i];
    out += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  }
  return out;
}

bool Contains(const std::u16string& text, std::u16string_view part) { return text.find(part) != std::u16string::npos; }

// The share of twice the average width a character advances.
double Share(char32_t c) {
  if (c < 0x20) return 0;
  if (c == U' ' || c == U'\t') return 0.3;
  // The order of these tests matters: "I" must meet the narrow lists, and "M" and "W" the 0.85
  // list, before the general test for capitals gives 0.65.
  if (std::u32string_view(U"ijl.,;:'!|`").find(c) != std::u32string_view::npos) return 0.25;
  if (std::u32string_view(U"frtI()[]{}-\"/\\").find(c) != std::u32string_view::npos) return 0.35;
  if (std::u32string_view(U"mwMW@").find(c) != std::u32string_view::npos) return 0.85;
  if (c >= U'A' && c <= U'Z') return 0.65;
  if (c < 0x7F) return 0.5;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000)
    return 1.0;
  return 0.55;
}

// The exact comparison holds because Share returns the literal 1.0 for wide characters, not a
// computed value.
bool Wide(char32_t c) { return Share(c) == 1.0; }

// FreeType and the outlines of the glyphs used so far, in font units.
struct CachedGlyph {
  std::vector<std::pair<double, double>> points;
  std::vector<BYTE> types;
  double advance = 0;
};

// A hinted glyph at one size in device pixels (26.6 ppem across, down),
// placed with its origin on the baseline at (0, 0).
using SizedGlyphKey = std::tuple<std::string, char32_t, long, long>;

// Holds failures as well as results: a null face or an empty glyph is an entry too, so a bad file
// or character is not tried again. Map entries stay in place when others are added, which keeps
// the pointers and references handed out by Glyph and SizedGlyph valid.
struct FontCache {
  std::mutex mutex;
  FT_Library library = nullptr;
  bool failed = false;
  std::map<std::string, FT_Face> faces;
  // Keyed without a size, since the points are in font units and get scaled at each use.
  std::map<std::pair<std::string, char32_t>, CachedGlyph> glyphs;
  std::map<SizedGlyphKey, GlyphCoverage> sized;
};

FontCache& Cache() {
  static auto* cache = new FontCache;  // never destroyed: process-wide, as FreeType's own state
  return *cache;
}

FT_Face Face(FontCache& cache, const std::string& file) {
  if (cache.failed) return nullptr;
  if (!cache.library && FT_Init_FreeType(&cache.library) != 0) {
    // A failed start of FreeType is final for the process; later calls return null at once.
    cache.failed = true;
    return nullptr;
  }
  auto it = cache.faces.find(file);
  if (it != cache.faces.end()) return it->second;
  FT_Face face = nullptr;
  std::string path = std::string(QV_DEJAVU_FONT_DIR) + "/" + file;
  if (FT_New_Face(cache.library, path.c_str(), 0, &face) != 0) face = nullptr;
  cache.faces.emplace(file, face);
  return face;
}

// Collects FreeType's outline callbacks as GDI path points. The last point is remembered because a
// curve callback passes its control and end points but not its start.
struct Decomposer {
  CachedGlyph* glyph;
  double last_x = 0, last_y = 0;
  void Add(double x, double y, BYTE type) {
    glyph->points.emplace_back(x, y);
    glyph->types.push_back(type);
    last_x = x, last_y = y;
  }
  void Close() {
    // GDI marks the end of a figure by a flag on its last point, so the type already stored is
    // changed and no point is added.
    if (!glyph->types.empty() && !(glyph->types.back() & PT_CLOSEFIGURE)) glyph->types.back() |= PT_CLOSEFIGURE;
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  // FreeType does not announce the end of a contour, so the start of the next one closes it. The
  // last contour has no successor and is closed by Glyph.
  d->Close();
  d->Add(to->x, to->y, PT_MOVETO);
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  static_cast<Decomposer*>(user)->Add(to->x, to->y, PT_LINETO);
  return 0;
}
// Each control point of the cubic lies two thirds of the way from an end point to the quadratic's
// control. From (0, 0) through control (30, 60) to (60, 0), the controls become (20, 40) and (40,
// 40).
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  // A quadratic segment as the cubic that draws the same curve.
  double x0 = d->last_x, y0 = d->last_y;
  d->Add(x0 + 2.0 / 3 * (control->x - x0), y0 + 2.0 / 3 * (control->y - y0), PT_BEZIERTO);
  d->Add(to->x + 2.0 / 3 * (control->x - to->x), to->y + 2.0 / 3 * (control->y - to->y), PT_BEZIERTO);
  d->Add(to->x, to->y, PT_BEZIERTO);
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->Add(c1->x, c1->y, PT_BEZIERTO);
  d->Add(c2->x, c2->y, PT_BEZIERTO);
  d->Add(to->x, to->y, PT_BEZIERTO);
  return 0;
}

// Returns null only when the face cannot be opened; a glyph that fails to load comes back with no
// points. The em size is stored before the cache lookup, so a hit delivers it as well.
const CachedGlyph* Glyph(const std::string& file, char32_t c, double* units_per_em) {
  FontCache& cache = Cache();
  FT_Face face = Face(cache, file);
  if (!face) return nullptr;
  *units_per_em = face->units_per_EM ? face->units_per_EM : 2048;
  auto key = std::make_pair(file, c);
  auto it = cache.glyphs.find(key);
  if (it != cache.glyphs.end()) return &it->second;
  CachedGlyph glyph;
  // A character the font lacks gives index 0, the font's own missing-glyph shape, which is then
  // cached under that character.
  FT_UInt index = FT_Get_Char_Index(face, c);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    glyph.advance = static_cast<double>(face->glyph->advance.x);
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    Decomposer d{&glyph};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
    d.Close();
  }
  return &cache.glyphs.emplace(key, std::move(glyph)).first->second;
}

// No glyph box larger than this many pixels is rendered (a glyph of some
// 8000 pixels a side).
constexpr long long kLargestGlyphBox = 1LL << 26;

// Renders an outline in 26.6 pixels with y up into a coverage box on the
// device, whose y runs down.
GlyphCoverage RenderOutline(FT_Library library, FT_Outline* outline) {
  GlyphCoverage out;
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);
  // Widens the box to whole pixels: clearing the low six bits rounds down, also for negative
  // values, and adding 63 first rounds up. With xMin -10 and xMax 70 the edges become -64 and 128,
  // a width of 3 pixels.
  const FT_Pos x0 = box.xMin & ~FT_Pos(63), y0 = box.yMin & ~FT_Pos(63);
  const FT_Pos x1 = (box.xMax + 63) & ~FT_Pos(63), y1 = (box.yMax + 63) & ~FT_Pos(63);
  const long long width = (x1 - x0) / 64, rows = (y1 - y0) / 64;
  // Blank glyphs such as a space end here with an empty box.
  if (width <= 0 || rows <= 0 || width * rows > kLargestGlyphBox) return out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(rows);
  out.left = static_cast<int>(x0 / 64);
  // The highest edge with y up is the first row with y down: y1 = 640 gives top = -10, ten rows
  // above the baseline.
  out.top = static_cast<int>(-y1 / 64);
  out.alpha.assign(static_cast<std::size_t>(width * rows), 0);
  // The bitmap's lower left corner is (0, 0), so the outline is moved there. This changes the
  // caller's outline, which must be loaded again before another use.
  FT_Outline_Translate(outline, -x0, -y0);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = static_cast<unsigned>(rows);
  bitmap.width = static_cast<unsigned>(width);
  bitmap.pitch = static_cast<int>(width);  // positive: the top row first
  // FreeType draws straight into the result's own storage, so the bitmap owns nothing that needs
  // freeing.
  bitmap.buffer = out.alpha.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(library, outline, &bitmap) != 0) return GlyphCoverage{};
  return out;
}

// The hinted glyph at a size of whole 64ths of a pixel, rendered once.
const GlyphCoverage& SizedGlyph(FontCache& cache, FT_Face face, const std::string& file, char32_t c, long x_ppem,
                                long y_ppem) {
  const SizedGlyphKey key{file, c, x_ppem, y_ppem};
  auto it = cache.sized.find(key);
  if (it != cache.sized.end()) return it->second;
  GlyphCoverage glyph;
  // At 72 dpi a point is a pixel, so the sizes pass through as pixels in 64ths: 768 means 12
  // pixels. The size stays set on the shared face, which does not disturb the other loads because
  // they use FT_LOAD_NO_SCALE.
  if (FT_Set_Char_Size(face, x_ppem, y_ppem, 72, 72) == 0 &&
      FT_Load_Glyph(face, FT_Get_Char_Index(face, c),
                    FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    glyph = RenderOutline(cache.library, &face->glyph->outline);
  }
  return cache.sized.emplace(key, std::move(glyph)).first->second;
}

}  // namespace

// ModelMetrics does not consult this list but judges by name fragments, so the flags of a new
// entry have to agree with what it derives from the name.
const std::vector<ModelFamily>& ModelFamilies() {
  static const std::vector<ModelFamily> families = {
      {u"Arial", false, FF_SWISS},           {u"Courier New", true, FF_MODERN},
      {u"DejaVu Sans", false, FF_SWISS},     {u"DejaVu Sans Mono", true, FF_MODERN},
      {u"DejaVu Serif", false, FF_ROMAN},    {u"Microsoft Sans Serif", false, FF_SWISS},
      {u"MS Shell Dlg", false, FF_SWISS},    {u"MS Shell Dlg 2", false, FF_SWISS},
      {u"Segoe UI", false, FF_SWISS},        {u"Tahoma", false, FF_SWISS},
      {u"Times New Roman", false, FF_ROMAN},
  };
  return families;
}

FontMetrics ModelMetrics(const LOGFONTW& font, int dpi) {
  FontMetrics m{};
  std::u16string face = Folded(font.lfFaceName);
  int pitch = font.lfPitchAndFamily & 0x3, family = font.lfPitchAndFamily & 0xF0;
  // The pitch and family bits count only when no face name is given; otherwise the name decides.
  m.fixed = Contains(face, u"mono") || Contains(face, u"courier") || Contains(face, u"terminal") ||
            Contains(face, u"fixedsys") || Contains(face, u"console") || Contains(face, u"gothic") ||
            (face.empty() && (pitch == FIXED_PITCH || family == FF_MODERN));
  // "sans" is ruled out first because "Microsoft Sans Serif" also contains "serif".
  bool serif = !m.fixed && !Contains(face, u"sans") &&
               (Contains(face, u"times") || Contains(face, u"serif") || Contains(face, u"roman") ||
                Contains(face, u"mincho") || Contains(face, u"georgia") || (face.empty() && family == FF_ROMAN));
  m.family = m.fixed ? FF_MODERN : (serif ? FF_ROMAN : FF_SWISS);
  if (face.empty() && family) m.family = family;
  // A negative height is the character height, a positive one the whole cell including internal
  // leading. So -12 gives em 12, leading 2, height 14, descent 3 and ascent 11, while 18 gives
  // leading 3 and em 15.
  if (font.lfHeight < 0) {
    m.em = -font.lfHeight;
    m.internal_leading = Round(m.em / 5.0);
    m.height = m.em + m.internal_leading;
  } else if (font.lfHeight > 0) {
    m.height = font.lfHeight;
    m.internal_leading = Round(m.height / 6.0);
    m.em = m.height - m.internal_leading;
  } else {
    // Twelve pixels at 96 dpi, scaled and rounded to the nearest: 144 dpi gives 18.
    m.em = (12 * dpi + 48) / 96;
    m.internal_leading = Round(m.em / 5.0);
    m.height = m.em + m.internal_leading;
  }
  m.descent = Round(m.height / 5.0);
  // Taken as the remainder, so ascent and descent add up to the height whatever the rounding did.
  m.ascent = m.height - m.descent;
  m.external_leading = Round(m.em / 10.0);
  if (font.lfWidth != 0)
    m.ave_width = std::abs(font.lfWidth);
  else
    m.ave_width = m.fixed ? Round(m.em * 0.6) : Round(m.em / 2.0);
  // Keeps cells from having no width when the em comes out as 0.
  if (m.ave_width < 1) m.ave_width = 1;
  m.max_width = 2 * m.ave_width;
  m.weight = font.lfWeight ? static_cast<int>(font.lfWeight) : FW_NORMAL;
  bool bold = m.weight >= FW_SEMIBOLD, italic = font.lfItalic != 0;
  std::string base = m.fixed ? "DejaVuSansMono" : (m.family == FF_ROMAN ? "DejaVuSerif" : "DejaVuSans");
  std::string style;
  if (bold && italic)
    style = m.family == FF_ROMAN ? "-BoldItalic" : "-BoldOblique";
  else if (bold)
    style = "-Bold";
  else if (italic)
    style = m.family == FF_ROMAN ? "-Italic" : "-Oblique";
  m.file = base + style + ".ttf";
  return m;
}

int ModelAdvance(const FontMetrics& m, char32_t c) {
  if (c < 0x20 && c != U'\t') return 0;
  if (m.fixed) return Wide(c) ? 2 * m.ave_width : m.ave_width;
  // With an average width of 6, "i" advances 3, "m" 10 and an ideograph 12.
  return std::max(1, Round(Share(c) * 2 * m.ave_width));
}

std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // The bound is tested before the next unit is read, so a high surrogate at the end of the text
    // stays single. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out += static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

int ModelWidth(const FontMetrics& m, std::u16string_view text) {
  int w = 0;
  for (char32_t c : CodePoints(text)) w += ModelAdvance(m, c);
  return w;
}

Outline GlyphOutline(const FontMetrics& m, char32_t c, double cell_left, double cell_width) {
  Outline out;
  FontCache& cache = Cache();
  // Held until the points are copied out, since g points into the shared cache.
  std::lock_guard<std::mutex> lock(cache.mutex);
  double units = 2048;
  const CachedGlyph* g = Glyph(m.file, c, &units);
  if (!g || g->points.empty()) return out;
  double s = m.em / units;
  // Stretches the font's own advance to the model's cell. An advance of 1024 in 2048 units at em
  // 12 is 6 wide, so a cell of 9 gives a factor of 1.5.
  double sx = g->advance > 0 ? cell_width / (g->advance * s) : 1.0;
  for (std::size_t i = 0; i < g->points.size(); ++i) {
    double x = cell_left + g->points[i].first * s * sx;
    double y = m.ascent - g->points[i].second * s;
    // Parts that overhang the cell are pressed flat against its edge. std::clamp needs ordered
    // bounds, so cell_width must not be negative.
    x = std::clamp(x, cell_left, cell_left + cell_width);
    y = std::clamp(y, 0.0, double(m.height));
    out.points.emplace_back(x, y);
    out.types.push_back(g->types[i]);
  }
  return out;
}

GlyphCoverage RenderGlyph(const FontMetrics& m, char32_t c, double cell_left, double cell_width,
                          const TextToDevice& place) {
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  double units = 2048;
  const CachedGlyph* g = Glyph(m.file, c, &units);
  FT_Face face = Face(cache, m.file);
  if (!g || g->points.empty() || !face) return {};
  const double s = m.em / units;
  const double sx = g->advance > 0 ? cell_width / (g->advance * s) : 1.0;
  // The glyph's origin on the device: the cell's left edge on the baseline.
  const double ox = place.x0 + place.xx * cell_left + place.xy * m.ascent;
  const double oy = place.y0 + place.yx * cell_left + place.yy * m.ascent;
  // The signs are tested too, so mirrored text takes the general route below.
  const bool upright = std::abs(place.yx) < 1e-9 && std::abs(place.xy) < 1e-9 && place.xx > 0 && place.yy > 0;
  if (upright) {
    // The horizontal stretch goes into the size itself, so hinting sees the final shape: scale 1,
    // em 12 and a stretch of 1.5 give 1152 by 768.
    const long x_ppem = std::lround(place.xx * m.em * sx * 64), y_ppem = std::lround(place.yy * m.em * 64);
    if (x_ppem <= 0 || y_ppem <= 0) return {};
    // A copy, because the cached box is relative to the glyph's origin and serves every position;
    // shifting the entry itself would add up from call to call.
    GlyphCoverage out = SizedGlyph(cache, face, m.file, c, x_ppem, y_ppem);
    out.left += Round(ox);
    out.top += Round(oy);
    return out;
  }
  // Loaded again even when Glyph has just succeeded: on a cache hit the face's slot still holds
  // whatever glyph was loaded last, and RenderOutline needs a FreeType outline.
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return {};
  }
  // Font units (y up) to 26.6 device pixels with y up: the device's y negated.
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 64 * 65536)); };
  // Glyph y runs up while v and the device's y run down. The cross terms are therefore negated
  // once, and yy twice, which leaves it positive.
  FT_Matrix matrix{fixed(place.xx * s * sx), fixed(-place.xy * s), fixed(-place.yx * s * sx), fixed(place.yy * s)};
  FT_Outline* outline = &face->glyph->outline;
  FT_Outline_Transform(outline, &matrix);
  // Comes after the matrix, as the origin is already in device pixels and must not be scaled
  // again.
  FT_Outline_Translate(outline, std::lround(ox * 64), std::lround(-oy * 64));
  return RenderOutline(cache.library, outline);
}

// Probes the regular sans file alone; the bold, serif and monospaced files are not checked. The
// answer stays the same for the life of the process, since Face remembers success and failure
// alike.
bool FontFilesAvailable() {
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return Face(cache, "DejaVuSans.ttf") != nullptr;
}

}  // namespace plat::gdi
