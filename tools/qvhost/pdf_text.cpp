#include "tools/qvhost/pdf_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <GfxFont.h>
#include <GfxState.h>
#include <fofi/FoFiTrueType.h>
#include <goo/gmem.h>

#include "tools/qvhost/pdf_document.h"

namespace qvhost {

using plat::ddi::Font;
using plat::ddi::GlyphRun;
using plat::ddi::PlacedGlyph;

namespace {

// The most glyphs one run holds.
constexpr std::size_t kMaxRunGlyphs = 4096;
// The farthest one glyph of a run may be from the one before it, in
// pixels: the printer's language spaces glyphs by 16-bit steps.
constexpr LONG kMaxGlyphStep = 30000;

// The tables a TrueType font programme needs for its glyphs to be served
// and downloaded: outlines, their index, metrics and the font's header.
constexpr std::array<FT_ULong, 6> kNeededTables = {FT_MAKE_TAG('g', 'l', 'y', 'f'), FT_MAKE_TAG('l', 'o', 'c', 'a'),
                                                   FT_MAKE_TAG('h', 'e', 'a', 'd'), FT_MAKE_TAG('h', 'h', 'e', 'a'),
                                                   FT_MAKE_TAG('h', 'm', 't', 'x'), FT_MAKE_TAG('m', 'a', 'x', 'p')};

bool IsTrueType(GfxFontType type) {
  return type == fontTrueType || type == fontTrueTypeOT || type == fontCIDType2 || type == fontCIDType2OT;
}

// The map poppler's rasteriser uses from character codes (CIDs for a CID
// font) to glyphs; empty: each code is its glyph.
std::vector<int> CodeToGlyph(GfxFont* font, const std::vector<unsigned char>& bytes) {
  std::vector<int> map;
  auto take = [&map](int* table, int length) {
    if (table && length > 0) map.assign(table, table + length);
    gfree(table);
  };
  if (font->isCIDFont()) {
    auto* cid = static_cast<GfxCIDFont*>(font);
    if (cid->getCIDToGID()) {
      map.assign(cid->getCIDToGID(), cid->getCIDToGID() + cid->getCIDToGIDLen());
    } else if (auto ff = FoFiTrueType::make(bytes.data(), static_cast<int>(bytes.size()))) {
      int length = 0;
      int* table = cid->getCodeToGIDMap(ff.get(), &length);
      take(table, length);
    }
  } else if (auto ff = FoFiTrueType::make(bytes.data(), static_cast<int>(bytes.size()))) {
    take(static_cast<Gfx8BitFont*>(font)->getCodeToGIDMap(ff.get()), 256);
  }
  return map;
}

std::u16string Ascii16(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += c >= 0x20 && c < 0x7F ? static_cast<char16_t>(c) : u'_';
  return out;
}

}  // namespace

struct PdfFonts::Entry {
  std::shared_ptr<const std::vector<BYTE>> bytes;
  std::u16string face;
  ULONG id = 0;  // iTTUniq of its realisations
  std::vector<int> code_to_glyph;
  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  std::vector<signed char> inks;  // by glyph: 1 has contours, 0 has none, -1 not yet known
  std::map<std::array<long, 4>, std::unique_ptr<Font>> realised;

  ~Entry() {
    if (ft) FT_Done_Face(ft);
    if (library) FT_Done_FreeType(library);
  }
};

PdfFonts::PdfFonts(XRef* xref) : xref_(xref) {}
PdfFonts::~PdfFonts() = default;

PdfFonts::Entry* PdfFonts::Find(GfxFont* font) {
  if (!font || !IsTrueType(font->getType()) || font->getWMode() != 0) return nullptr;
  Ref embedded;
  if (!font->getEmbeddedFontID(&embedded)) return nullptr;
  const Ref id = *font->getID();
  auto found = fonts_.find({id.num, id.gen});
  if (found != fonts_.end()) return found->second.get();
  // A font that does not serve gets an empty entry: it is not read again.
  std::unique_ptr<Entry>& slot = fonts_[{id.num, id.gen}];
  const std::optional<std::vector<unsigned char>> programme = font->readEmbFontFile(xref_);
  if (!programme || programme->empty()) return nullptr;
  auto entry = std::make_unique<Entry>();
  entry->bytes = std::make_shared<const std::vector<BYTE>>(programme->begin(), programme->end());
  if (FT_Init_FreeType(&entry->library) != 0) return nullptr;
  if (FT_New_Memory_Face(entry->library, entry->bytes->data(), static_cast<FT_Long>(entry->bytes->size()), 0,
                         &entry->ft) != 0) {
    entry->ft = nullptr;
    return nullptr;
  }
  for (FT_ULong tag : kNeededTables) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(entry->ft, tag, 0, nullptr, &length) != 0 || length == 0) return nullptr;
  }
  entry->code_to_glyph = CodeToGlyph(font, *programme);
  entry->inks.assign(static_cast<std::size_t>(entry->ft->num_glyphs), -1);
  // Each font object its own face name: two subsets of one face hold
  // different glyphs under the same numbers.
  std::u16string face = Ascii16(font->getName().value_or("Embedded"));
  if (faces_.count(face)) face += u"-" + Ascii16(std::to_string(id.num));
  faces_.insert(face);
  entry->face = face;
  entry->id = static_cast<ULONG>(fonts_.size());
  slot = std::move(entry);
  return slot.get();
}

int PdfFonts::Glyph(Entry& entry, CharCode code) {
  const int glyph = code < entry.code_to_glyph.size() ? entry.code_to_glyph[code] : static_cast<int>(code);
  if (glyph < 0 || static_cast<std::size_t>(glyph) >= entry.inks.size()) return -1;
  signed char& inks = entry.inks[static_cast<std::size_t>(glyph)];
  if (inks < 0) {
    inks = FT_Load_Glyph(entry.ft, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
                   entry.ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && entry.ft->glyph->outline.n_contours > 0
               ? 1
               : 0;
  }
  return inks ? glyph : -1;
}

const Font& PdfFonts::Realise(Entry& entry, const double m[4], LONG dpi) {
  // Transforms that differ by less than 1/256 of a pixel an em are one.
  const std::array<long, 4> key = {std::lround(m[0] * 256), std::lround(m[1] * 256), std::lround(m[2] * 256),
                                   std::lround(m[3] * 256)};
  std::unique_ptr<Font>& font = entry.realised[key];
  if (!font) {
    // GDI's transform takes the em's notional space, its y running down,
    // to the device: the em height along y, the rest a further transform.
    const double em = std::hypot(m[2], m[3]);
    Font::Spec spec;
    spec.data = entry.bytes;
    spec.face_name = entry.face;
    spec.em_pixels = em;
    const auto per_em = [em](double v) { return static_cast<FLOATL>(v / em); };
    spec.transform = {per_em(m[0]), per_em(m[1]), per_em(-m[2]), per_em(-m[3]), 0, 0};
    spec.unique = ++realised_;
    spec.tt_unique = entry.id;
    spec.dpi = dpi;
    font = std::make_unique<Font>(spec);
  }
  return *font;
}

PdfText::PdfText(PdfFonts& fonts, Fit fit, Draw draw) : fonts_(fonts), fit_(fit), draw_(std::move(draw)) {}

PdfText::~PdfText() { Flush(); }

bool PdfText::Add(GfxState* state, double x, double y, double origin_x, double origin_y, CharCode code) {
  if (state->getRender() != 0) return false;  // only filled text
  PdfFonts::Entry* entry = fonts_.Find(state->getFont().get());
  if (!entry) return false;
  // The text space's em (y up) in device pixels of the job's page.
  double m[4] = {0, 0, 0, 0};
  state->getFontTransMat(&m[0], &m[1], &m[2], &m[3]);
  const double stretch = state->getHorizScaling() * fit_.scale;
  m[0] *= stretch, m[1] *= stretch, m[2] *= fit_.scale, m[3] *= fit_.scale;
  // Text mirrored on the page (the device's y runs down, so upright text
  // turns the em's orientation over) and text of less than a pixel keep
  // their outlines.
  if (m[0] * m[3] - m[1] * m[2] >= 0 || std::hypot(m[2], m[3]) < 1.0) return false;
  const int glyph = PdfFonts::Glyph(*entry, code);
  if (glyph < 0) return true;
  double dx = 0, dy = 0;
  state->transform(x - origin_x, y - origin_y, &dx, &dy);
  const double px = fit_.x + fit_.scale * dx, py = fit_.y + fit_.scale * dy;
  // A glyph reaches no farther from its origin than a few ems: one whose
  // origin is farther off the page inks nothing there.
  const double reach = 4 * std::max(std::hypot(m[0], m[1]), std::hypot(m[2], m[3]));
  if (px < -reach || py < -reach || px > fit_.page.cx + reach || py > fit_.page.cy + reach) return true;
  const PlacedGlyph placed{static_cast<HGLYPH>(glyph),
                           {static_cast<LONG>(std::lround(px)), static_cast<LONG>(std::lround(py))}};
  const Font& font = fonts_.Realise(*entry, m, static_cast<LONG>(std::lround(state->getHDPI())));
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  const ULONG colour = DeviceColour(static_cast<BYTE>(colToByte(rgb.r)), static_cast<BYTE>(colToByte(rgb.g)),
                                    static_cast<BYTE>(colToByte(rgb.b)));
  const bool far = !glyphs_.empty() && (std::labs(placed.position.x - glyphs_.back().position.x) > kMaxGlyphStep ||
                                        std::labs(placed.position.y - glyphs_.back().position.y) > kMaxGlyphStep);
  if (&font != font_ || colour != colour_ || glyphs_.size() >= kMaxRunGlyphs || far) Flush();
  font_ = &font;
  colour_ = colour;
  glyphs_.push_back(placed);
  return true;
}

void PdfText::Flush() {
  if (glyphs_.empty() || !font_) return;
  GlyphRun::Spec spec;
  bool level = true;
  for (const PlacedGlyph& g : glyphs_) level = level && g.position.y == glyphs_[0].position.y;
  spec.accel = level ? SO_HORIZONTAL : 0;
  spec.glyphs = std::move(glyphs_);
  glyphs_.clear();
  const GlyphRun run(*font_, spec);
  draw_(run, *font_, colour_);
}

}  // namespace qvhost
