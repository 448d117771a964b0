// FONTOBJ and STROBJ over a real TrueType font (a file or bytes in memory):
// metrics from the font's own tables, glyph bits rendered by FreeType at the
// font's size and transform, runs of glyphs placed by their advances or each
// at its own position.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "ddi_internal.h"
#include "platform/layer.h"
#include "platform/winddi.h"

namespace plat::ddi {

using internal::Registry;

std::string DejaVuFile(const char* name) { return std::string(QV_DEJAVU_FONT_DIR) + "/" + name; }

namespace {

// Set up once, on first use, and kept for the life of the process. If FreeType fails to start this
// stays null, and fonts are then built without a face.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

FT_Fixed Fixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

}  // namespace

// Owns all that a FONTOBJ leads to. The address of fo is the key in the registry, so an Impl must
// stay where it was allocated until it is removed from there.
struct Font::Impl {
  FONTOBJ fo{};
  Spec spec;
  // FreeType reads a memory face straight from these bytes without copying them, so they must
  // outlive face.
  std::shared_ptr<const std::vector<BYTE>> file;  // never null
  FT_Face face = nullptr;
  Xform xform;
  std::vector<BYTE> ifi;  // IFIMETRICS and its names
  // One cached glyph. The driver is handed pointers to data and bits, so an entry must not be
  // changed or erased while the font lives.
  struct Glyph {
    std::vector<BYTE> bits;  // a GLYPHBITS block
    GLYPHDATA data{};
    GLYPHDEF def{};
    LONG advance_x = 0;
    LONG advance_y = 0;
  };
  std::map<HGLYPH, Glyph> glyphs;
  // Counts valid glyph requests made through FONTOBJ_cGetGlyphs; Font::Bits and Font::Advance do
  // not add to it.
  int requests = 0;

  // Pixels per font unit: 16 pixels per em with 2048 units gives 1/128. Without a face there are
  // no units to divide by, so the scale is 1.
  double Scale() const { return face ? spec.em_pixels / face->units_per_EM : 1.0; }

  // The glyph at the font's size and transform (made once).
  Glyph* Load(HGLYPH hg) {
    // The caller must hold internal::Mutex(), since the face and the glyph map are shared. A glyph
    // that fails to load is cached too, as one blank pixel with no advance.
    if (!face) return nullptr;
    auto found = glyphs.find(hg);
    if (found != glyphs.end()) return &found->second;
    Glyph g;
    const XFORML& t = spec.transform;
    // FreeType's y runs up, the device's down: conjugate the device matrix.
    FT_Matrix m{Fixed(t.eM11), Fixed(-t.eM21), Fixed(-t.eM12), Fixed(t.eM22)};
    FT_Set_Transform(face, &m, nullptr);
    // At 72 dots per inch a point is a pixel, so the em size is passed as pixels in 26.6 format:
    // 12.5 pixels becomes 800. A width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(spec.em_pixels * 64)), 72, 72);
    // The defaults describe a single blank pixel. A space has no bitmap and keeps them, though its
    // advance is still taken from FreeType below.
    int width = 1, rows = 1;
    LONG left = 0, top = 0;
    std::vector<BYTE> pixels(1, 0);
    if (FT_Load_Glyph(face, hg, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME | FT_LOAD_NO_BITMAP) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      g.advance_x = static_cast<LONG>(std::lround(face->glyph->advance.x / 64.0));
      // Negated because FreeType counts upward and the device counts downward; the division by 64
      // turns 26.6 into whole pixels.
      g.advance_y = static_cast<LONG>(-std::lround(face->glyph->advance.y / 64.0));
      if (b.width > 0 && b.rows > 0 && b.pixel_mode == FT_PIXEL_MODE_MONO) {
        width = static_cast<int>(b.width);
        rows = static_cast<int>(b.rows);
        left = face->glyph->bitmap_left;
        top = -face->glyph->bitmap_top;
        // GLYPHBITS rows are packed to whole bytes, so 9 pixels take 2. FreeType's pitch can be
        // wider than that, which is why rows are copied one at a time.
        const int row_bytes = (width + 7) / 8;
        pixels.assign(static_cast<std::size_t>(row_bytes) * rows, 0);
        for (int y = 0; y < rows; ++y)
          std::memcpy(pixels.data() + static_cast<std::size_t>(y) * row_bytes, b.buffer + y * b.pitch,
                      static_cast<std::size_t>(row_bytes));
      }
    }
    g.bits.assign(offsetof(GLYPHBITS, aj) + std::max<std::size_t>(pixels.size(), 4), 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(g.bits.data());
    gb->ptlOrigin = {left, top};
    gb->sizlBitmap = {width, rows};
    std::memcpy(gb->aj, pixels.data(), pixels.size());
    g.data.hg = hg;
    // The fx fields are 28.4 fixed point, so pixels are multiplied by 16: an advance of 7 becomes
    // 112.
    g.data.fxD = g.advance_x * 16;
    g.data.fxA = left * 16;
    g.data.fxAB = (left + width) * 16;
    // Ink heights are measured upward from the baseline while top runs downward. With top -9 and
    // 12 rows, the ink top is 144 and the ink bottom is -48, three pixels below the baseline.
    g.data.fxInkTop = -top * 16;
    g.data.fxInkBottom = (-top - rows) * 16;
    g.data.rclInk = {left, top, left + width, top + rows};
    // These two are 32.32 fixed point, with the whole pixels in the upper half.
    g.data.ptqD.x.QuadPart = static_cast<LONGLONG>(g.advance_x) << 32;
    g.data.ptqD.y.QuadPart = static_cast<LONGLONG>(g.advance_y) << 32;
    auto [it, inserted] = glyphs.emplace(hg, std::move(g));
    // The pointers are set once the glyph sits in the map. Map entries do not move when others are
    // added, so they stay valid for as long as the font does.
    it->second.def.pgb = reinterpret_cast<GLYPHBITS*>(it->second.bits.data());
    it->second.data.gdf.pgb = it->second.def.pgb;
    return &it->second;
  }

  // Needs a face and the mutex. Builds IFIMETRICS with its four names behind it in one buffer; the
  // name fields are byte offsets from the start of the structure, not pointers.
  void BuildMetrics() {
    std::u16string family = face->family_name ? plat::ToUtf16(face->family_name) : u"";
    std::u16string style = face->style_name ? plat::ToUtf16(face->style_name) : u"";
    // The plain styles add nothing to the full name, so Book and Regular give the family alone
    // while Bold is appended after a space.
    std::u16string full = style.empty() || style == u"Book" || style == u"Regular" ? family : family + u" " + style;
    if (!spec.face_name.empty()) family = full = spec.face_name;
    std::u16string unique = full;
    std::size_t offset = sizeof(IFIMETRICS);
    std::vector<std::pair<std::size_t, std::u16string>> names;
    for (const std::u16string* name : {&family, &style, &full, &unique}) {
      names.emplace_back(offset, *name);
      // One extra character per name leaves space for its terminator, which the zero fill of the
      // buffer supplies.
      offset += (name->size() + 1) * sizeof(WCHAR);
    }
    // Rounds the size up to a multiple of 8, so 203 becomes 208 and 208 stays as it is.
    ifi.assign((offset + 7) / 8 * 8, 0);
    auto* m = reinterpret_cast<IFIMETRICS*>(ifi.data());
    m->cjThis = static_cast<ULONG>(ifi.size());
    m->dpwszFamilyName = static_cast<PTRDIFF>(names[0].first);
    m->dpwszStyleName = static_cast<PTRDIFF>(names[1].first);
    m->dpwszFaceName = static_cast<PTRDIFF>(names[2].first);
    m->dpwszUniqueName = static_cast<PTRDIFF>(names[3].first);
    for (const auto& [at, text] : names) std::memcpy(ifi.data() + at, text.data(), text.size() * sizeof(WCHAR));
    // The table belongs to the face and is not freed here. It is null for a font without OS/2
    // data, hence the fallbacks below.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    m->jWinCharSet = 0;  // ANSI_CHARSET
    m->jWinPitchAndFamily = static_cast<BYTE>(FT_IS_FIXED_WIDTH(face) ? 1 : 2);
    m->usWinWeight = os2 ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    m->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
                FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED;
    USHORT selection = 0;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC) selection |= FM_SEL_ITALIC;
    if (face->style_flags & FT_STYLE_FLAG_BOLD) selection |= FM_SEL_BOLD;
    if (!selection) selection = FM_SEL_REGULAR;
    m->fsSelection = selection;
    m->fsType = os2 ? os2->fsType : 0;
    m->fwdUnitsPerEm = static_cast<FWORD>(face->units_per_EM);
    m->fwdLowestPPEm = 9;
    m->fwdWinAscender = static_cast<FWORD>(os2 ? os2->usWinAscent : face->ascender);
    // The Windows descent is a positive distance below the baseline, while FreeType's descender is
    // negative, so the fallback flips its sign.
    m->fwdWinDescender = static_cast<FWORD>(os2 ? os2->usWinDescent : -face->descender);
    m->fwdMacAscender = static_cast<FWORD>(face->ascender);
    m->fwdMacDescender = static_cast<FWORD>(face->descender);
    // What remains of the line height after ascent and descent. The descender is negative and is
    // therefore added: 2500 - 1900 + (-500) leaves 100.
    m->fwdMacLineGap = static_cast<FWORD>(face->height - face->ascender + face->descender);
    m->fwdTypoAscender = static_cast<FWORD>(os2 ? os2->sTypoAscender : face->ascender);
    m->fwdTypoDescender = static_cast<FWORD>(os2 ? os2->sTypoDescender : face->descender);
    m->fwdTypoLineGap = static_cast<FWORD>(os2 ? os2->sTypoLineGap : 0);
    m->fwdAveCharWidth = static_cast<FWORD>(os2 ? os2->xAvgCharWidth : face->max_advance_width / 2);
    m->fwdMaxCharInc = static_cast<FWORD>(face->max_advance_width);
    m->fwdCapHeight = static_cast<FWORD>(os2 ? os2->sCapHeight : 0);
    m->fwdXHeight = static_cast<FWORD>(os2 ? os2->sxHeight : 0);
    if (os2) {
      m->fwdSubscriptXSize = os2->ySubscriptXSize;
      m->fwdSubscriptYSize = os2->ySubscriptYSize;
      m->fwdSubscriptXOffset = os2->ySubscriptXOffset;
      m->fwdSubscriptYOffset = os2->ySubscriptYOffset;
      m->fwdSuperscriptXSize = os2->ySuperscriptXSize;
      m->fwdSuperscriptYSize = os2->ySuperscriptYSize;
      m->fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
      m->fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
      m->fwdStrikeoutSize = os2->yStrikeoutSize;
      m->fwdStrikeoutPosition = os2->yStrikeoutPosition;
      std::memcpy(m->achVendId, os2->achVendID, 4);
      std::memcpy(&m->panose, os2->panose, sizeof(PANOSE));
    }
    m->fwdUnderscoreSize = static_cast<FWORD>(face->underline_thickness);
    m->fwdUnderscorePosition = static_cast<FWORD>(face->underline_position);
    m->chFirstChar = 0x20;
    m->chLastChar = 0xFF;
    m->chDefaultChar = 0x1F;
    m->chBreakChar = 0x20;
    m->wcFirstChar = 0x20;
    m->wcLastChar = 0xFFFD;
    m->wcDefaultChar = 0xFFFD;
    m->wcBreakChar = 0x20;
    m->ptlBaseline = {1, 0};
    m->ptlAspect = {1, 1};
    m->ptlCaret = {0, 1};
    // Font units run upward here, so the top of the box is the largest y and the bottom the
    // smallest.
    m->rclFontBox = {static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                     static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
    m->cKerningPairs = 0;
  }
};

namespace {
Registry<Font::Impl>& Fonts() {
  static auto* r = new Registry<Font::Impl>;
  return *r;
}
}  // namespace

Font::Font(const Spec& spec)
    : impl_(new Impl, [](Impl* p) {
        // The entry goes first, so that no lookup can find a font being torn down. Remove takes
        // the mutex itself, so it has to run before the lock below.
        Fonts().Remove(&p->fo);
        {
          // Faces share one FreeType library, so creating and releasing them is serialised by the
          // mutex.
          std::lock_guard<std::mutex> lock(internal::Mutex());
          if (p->face) FT_Done_Face(p->face);
          p->face = nullptr;
        }
        delete p;
      }) {
  Impl& d = *impl_;
  d.spec = spec;
  d.spec.data.reset();  // the bytes live in `file`
  if (spec.data) {
    d.file = spec.data;
  } else {
    std::ifstream in(spec.file, std::ios::binary);
    // A file that cannot be opened yields an empty vector, not an error. No face is made from it,
    // and ok() then returns false.
    d.file =
        std::make_shared<const std::vector<BYTE>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    std::lock_guard<std::mutex> lock(internal::Mutex());
    if (!d.file->empty() && Library() &&
        FT_New_Memory_Face(Library(), d.file->data(), static_cast<FT_Long>(d.file->size()), 0, &d.face) != 0)
      d.face = nullptr;
  }
  const double scale = d.Scale();
  const XFORML& t = spec.transform;
  // Maps font units straight to device pixels by combining the caller's transform with the scale;
  // it carries no translation.
  d.xform = Xform(XFORML{static_cast<FLOATL>(t.eM11 * scale), static_cast<FLOATL>(t.eM12 * scale),
                         static_cast<FLOATL>(t.eM21 * scale), static_cast<FLOATL>(t.eM22 * scale), 0, 0});
  d.fo.iUniq = spec.unique;
  d.fo.iFace = spec.face;
  d.fo.flFontType = FO_TYPE_TRUETYPE | spec.simulations;
  d.fo.iTTUniq = spec.tt_unique;
  d.fo.iFile = 1;
  d.fo.sizLogResPpi = {spec.dpi, spec.dpi};
  // Converts pixels to points: 16 pixels at 96 dots per inch are 12 points.
  d.fo.ulStyleSize = static_cast<ULONG>(std::lround(spec.em_pixels * 72.0 / spec.dpi));
  if (d.face) {
    d.fo.cxMax = static_cast<ULONG>(std::lround(d.face->max_advance_width * scale));
    std::lock_guard<std::mutex> lock(internal::Mutex());
    d.BuildMetrics();
  }
  // Registered last, once the object is complete. The lock taken above ended with its block, which
  // it must, as Add takes the same mutex.
  Fonts().Add(&d.fo, impl_.get());
}

Font Font::Load(const std::string& file, double em_pixels) {
  Spec spec;
  spec.file = file;
  spec.em_pixels = em_pixels;
  return Font(spec);
}

FONTOBJ* Font::get() const { return &impl_->fo; }
double Font::EmPixels() const { return impl_->spec.em_pixels; }
bool Font::ok() const { return impl_->face != nullptr; }

// Returns 0 for a character the font lacks, which is also the index of the font's missing-glyph
// shape, and 0 if there is no face.
HGLYPH Font::GlyphOf(char32_t c) const {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  return impl_->face ? FT_Get_Char_Index(impl_->face, c) : 0;
}

// Whole device pixels along x, after the font's transform. Text turned by 90 degrees therefore
// advances by about 0 here.
LONG Font::Advance(HGLYPH glyph) const {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  Impl::Glyph* g = impl_->Load(glyph);
  return g ? g->advance_x : 0;
}

// The buffer is filled in the constructor and not rebuilt later, so the pointer stays good while
// the font lives. Null means there is no face.
IFIMETRICS* Font::Metrics() const {
  return impl_->ifi.empty() ? nullptr : reinterpret_cast<IFIMETRICS*>(impl_->ifi.data());
}

GLYPHBITS* Font::Bits(HGLYPH glyph) const {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  Impl::Glyph* g = impl_->Load(glyph);
  return g ? g->def.pgb : nullptr;
}

int Font::GlyphRequests() const { return impl_->requests; }

// ---------------------------------------------------------------------------
// Glyph runs
// ---------------------------------------------------------------------------
struct GlyphRun::Impl {
  // The constructor fills these members by position, so their order here must match its
  // initialiser list.
  STROBJ so{};
  // Shares the font, which keeps the glyph bits that defs points to alive for as long as the run.
  Font font{Font::Spec{}};
  std::u16string text;
  std::vector<GLYPHPOS> positions;
  std::vector<GLYPHDEF> defs;
  ULONG batch = 1;
  // Index of the first glyph STROBJ_bEnum has yet to deliver.
  std::size_t next = 0;
};

namespace {
Registry<GlyphRun::Impl>& Runs() {
  static auto* r = new Registry<GlyphRun::Impl>;
  return *r;
}
}  // namespace

GlyphRun::GlyphRun(const Font& font, const Spec& spec)
    : impl_(new Impl{STROBJ{}, font, {}, {}, {}, 1, 0}, [](Impl* p) {
        Runs().Remove(&p->so);
        delete p;
      }) {
  Impl& d = *impl_;
  // At least one glyph per batch: with 0, STROBJ_bEnum would hand out nothing and report more to
  // come forever.
  d.batch = std::max<ULONG>(spec.batch, 1);
  if (!spec.glyphs.empty()) {
    PlaceGlyphs(font, spec);
    Runs().Add(&d.so, impl_.get());
    return;
  }
  d.text = spec.text;
  const IFIMETRICS* ifi = font.Metrics();
  LONG x = spec.origin.x;
  const LONG y = spec.origin.y;
  // Sized before the loop because each position keeps a pointer into defs, and growing the vector
  // later would leave those pointers dangling.
  d.defs.resize(d.text.size());
  for (std::size_t i = 0; i < d.text.size(); ++i) {
    GLYPHPOS gp{};
    gp.hg = font.GlyphOf(d.text[i]);
    gp.ptl = {x, y};
    if (spec.glyph_bits) {
      d.defs[i].pgb = font.Bits(gp.hg);
      gp.pgdf = &d.defs[i];
    }
    d.positions.push_back(gp);
    // A fixed increment replaces the font's advances: from x = 10 with an increment of 8, glyphs
    // stand at 10, 18 and 26. After the loop x is the right edge of the text.
    x += spec.char_inc ? static_cast<LONG>(spec.char_inc) : font.Advance(gp.hg);
  }
  d.so.cGlyphs = static_cast<ULONG>(d.positions.size());
  d.so.flAccel = spec.accel;
  d.so.ulCharInc = spec.char_inc;
  LONG ascent = 0, descent = 0;
  if (ifi && ifi->fwdUnitsPerEm) {
    // Scales font units to pixels: an ascent of 1901 in a 2048-unit em at 16 pixels is 14.85,
    // rounded to 15.
    const double px = font.EmPixels() / ifi->fwdUnitsPerEm;
    ascent = static_cast<LONG>(std::lround(ifi->fwdWinAscender * px));
    descent = static_cast<LONG>(std::lround(ifi->fwdWinDescender * px));
  }
  d.so.rclBkGround = {spec.origin.x, y - ascent, x, y + descent};
  // Null tells the driver to fetch the glyphs through STROBJ_bEnum. The pointer is taken only now,
  // when positions has stopped growing.
  d.so.pgp = spec.glyph_array && !d.positions.empty() ? d.positions.data() : nullptr;
  d.so.pwszOrg = d.text.data();
  Runs().Add(&d.so, impl_.get());
}

// Glyph-index text: every glyph at its own position; the background box
// holds each glyph's cell (its origin, the widest advance along the
// baseline, the ascent above and the descent below it, through the font's
// transform).
void GlyphRun::PlaceGlyphs(const Font& font, const Spec& spec) {
  Impl& d = *impl_;
  const std::size_t n = spec.glyphs.size();
  d.text.resize(n);
  d.defs.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    GLYPHPOS gp{};
    gp.hg = spec.glyphs[i].glyph;
    gp.ptl = spec.glyphs[i].position;
    d.text[i] = static_cast<char16_t>(gp.hg);  // GDI's glyph indices are 16 bits
    if (spec.glyph_bits) {
      d.defs[i].pgb = font.Bits(gp.hg);
      gp.pgdf = &d.defs[i];
    }
    d.positions.push_back(gp);
  }
  // Without metrics the corners stay at zero, and the background box then spans just the glyph
  // positions.
  double cell[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  if (const IFIMETRICS* ifi = font.Metrics()) {
    XFORML m{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &m);
    // The ascent is negative because y runs downward in these coordinates and the top of the cell
    // lies above the baseline.
    const double ascent = -ifi->fwdWinAscender, descent = ifi->fwdWinDescender, wide = ifi->fwdMaxCharInc;
    const double corners[4][2] = {{0, ascent}, {wide, ascent}, {0, descent}, {wide, descent}};
    for (int c = 0; c < 4; ++c) {
      // All four corners are transformed, not two, since under a rotation or shear any of them can
      // be the outermost.
      cell[c][0] = m.eM11 * corners[c][0] + m.eM21 * corners[c][1];
      cell[c][1] = m.eM12 * corners[c][0] + m.eM22 * corners[c][1];
    }
  }
  const POINTL first = spec.glyphs[0].position;
  // Starts as an empty box at the first glyph, not at (0, 0), which would otherwise be pulled into
  // the result. The constructor comes here only with at least one glyph.
  RECTL box{first.x, first.y, first.x, first.y};
  for (const PlacedGlyph& glyph : spec.glyphs)
    for (const auto& corner : cell) {
      const LONG x = glyph.position.x + static_cast<LONG>(std::lround(corner[0]));
      const LONG y = glyph.position.y + static_cast<LONG>(std::lround(corner[1]));
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  d.so.cGlyphs = static_cast<ULONG>(n);
  // The positions are the caller's, not the advances'.
  d.so.flAccel = (spec.accel & ~static_cast<FLONG>(SO_FLAG_DEFAULT_PLACEMENT)) | SO_GLYPHINDEX_TEXTOUT;
  d.so.ulCharInc = 0;
  d.so.rclBkGround = box;
  d.so.pgp = spec.glyph_array ? d.positions.data() : nullptr;
  d.so.pwszOrg = d.text.data();
}

STROBJ* GlyphRun::get() const { return &impl_->so; }

}  // namespace plat::ddi

using namespace plat::ddi;

extern "C" {

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  Font::Impl* font = Fonts().Find(pfo);
  if (!font || font->ifi.empty()) return nullptr;
  return reinterpret_cast<IFIMETRICS*>(font->ifi.data());
}

// Hands out the font's own transform object, so it stays valid only as long as the font.
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  Font::Impl* font = Fonts().Find(pfo);
  return font ? font->xform.get() : nullptr;
}

// Delivers one glyph per call, whatever cGlyph asks for, and the return value says so. The result
// points into the font's cache and is not the caller's to free.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  // Looked up before the lock below, because Find takes the same mutex.
  Font::Impl* font = Fonts().Find(pfo);
  if (!font || iMode != FO_GLYPHBITS || cGlyph == 0 || !phg || !ppvGlyph) return 0;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  ++font->requests;
  Font::Impl::Glyph* g = font->Load(*phg);
  if (!g) return 0;
  *ppvGlyph = &g->data;
  return 1;
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  Font::Impl* font = Fonts().Find(pfo);
  if (pcjFile) *pcjFile = font ? static_cast<ULONG>(font->file->size()) : 0;
  // The driver reads the file and never writes it.
  return font && !font->file->empty() ? const_cast<BYTE*>(font->file->data()) : nullptr;
}

// Handles are glyph indices from 0 to n - 1. With a null phg only the count comes back, so a
// caller can ask for the size first and then pass an array of that many.
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  Font::Impl* font = Fonts().Find(pfo);
  if (!font || !font->face) return 0;
  const ULONG n = static_cast<ULONG>(font->face->num_glyphs);
  if (phg)
    for (ULONG i = 0; i < n; ++i) phg[i] = i;
  return n;
}

void STROBJ_vEnumStart(STROBJ* pstro) {
  if (GlyphRun::Impl* run = Runs().Find(pstro)) run->next = 0;
}

// The last batch arrives together with FALSE, so the caller must use the glyphs before testing the
// result. Ten glyphs in batches of 4 come as 4 and TRUE, 4 and TRUE, 2 and FALSE. After that,
// calls give no glyphs until STROBJ_vEnumStart rewinds.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  GlyphRun::Impl* run = Runs().Find(pstro);
  // The outputs are cleared before the checks, so an unknown run leaves a zero count and a null
  // pointer.
  if (pc) *pc = 0;
  if (ppgpos) *ppgpos = nullptr;
  if (!run || !pc || !ppgpos) return FALSE;
  const std::size_t left = run->positions.size() - std::min(run->next, run->positions.size());
  // With the glyph array every glyph comes at once.
  const std::size_t n = pstro->pgp ? left : std::min<std::size_t>(run->batch, left);
  if (n) *ppgpos = run->positions.data() + run->next;
  *pc = static_cast<ULONG>(n);
  run->next += n;
  return run->next < run->positions.size() ? TRUE : FALSE;
}

DWORD STROBJ_dwGetCodePage(STROBJ* /*pstro*/) { return 0; }

}  // extern "C"
