// Text of a PDF document's embedded TrueType fonts as an application prints
// it through the operating system: the font programme added to the system
// from memory, the text drawn by glyph index with a position for every
// glyph, so the driver's DrvTextOut gets a FONTOBJ that serves the embedded
// font and a STROBJ of its glyphs.  The characters of one text object in
// one font, size and colour go out as one run.  Other fonts (Type 1, CFF,
// Type 3, fonts that are not embedded) and text that is not simply filled
// stay with the caller, who draws their glyph outlines.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <CharTypes.h>

#include "platform/winddi.h"

class GfxFont;
class GfxState;
class XRef;

namespace qvhost {

// The embedded TrueType fonts of one document, each read once: its font
// programme, the map from the document's character codes to its glyphs, and
// its realisations at the sizes and transforms its pages use.
class PdfFonts {
 public:
  explicit PdfFonts(XRef* xref);
  ~PdfFonts();
  PdfFonts(const PdfFonts&) = delete;
  PdfFonts& operator=(const PdfFonts&) = delete;

  struct Entry;
  // The font as an embedded TrueType font; null for any other kind, or when
  // its programme cannot be read or holds no TrueType outlines.
  Entry* Find(GfxFont* font);
  // The glyph of a character code of the font (as poppler's own rasteriser
  // maps it); -1 when the character inks nothing (no such glyph, or one
  // without contours).
  static int Glyph(Entry& entry, CharCode code);
  // The font realised with this transform from em units (y up) to device
  // pixels (y down): dx = m[0] u + m[2] v, dy = m[1] u + m[3] v.
  const plat::ddi::Font& Realise(Entry& entry, const double m[4], LONG dpi);

 private:
  XRef* xref_;
  std::map<std::pair<int, int>, std::unique_ptr<Entry>> fonts_;  // by the font's object
  std::set<std::u16string> faces_;                               // the face names given out
  ULONG realised_ = 0;
};

// The text of one page in embedded TrueType fonts, gathered into runs.
class PdfText {
 public:
  // Where poppler's device space lands on the job's page (scaled, then
  // moved), and the page's size in pixels.
  struct Fit {
    double scale = 1;
    double x = 0;
    double y = 0;
    SIZEL page{0, 0};
  };
  // Hands a run to the driver: DrvTextOut with the run's font, the
  // drawing's clip and a solid brush of the colour (DeviceColour).
  using Draw = std::function<void(const plat::ddi::GlyphRun&, const plat::ddi::Font&, ULONG colour)>;

  PdfText(PdfFonts& fonts, Fit fit, Draw draw);
  ~PdfText();
  PdfText(const PdfText&) = delete;
  PdfText& operator=(const PdfText&) = delete;

  // Takes the character drawn at (x, y) of user space, its origin moved by
  // (origin_x, origin_y), into the pending run: true when its font is an
  // embedded TrueType font and the text is filled (a character that inks
  // nothing, and one too far off the page to reach it, is taken and
  // dropped); false leaves it to the caller, who should Flush first to keep
  // the page's painting order.
  bool Add(GfxState* state, double x, double y, double origin_x, double origin_y, CharCode code);
  // Hands the pending run to the driver.  Called where the run ends: at the
  // end of the text object, before other drawing, before the graphics state
  // is saved or restored, and at the end of the page.
  void Flush();

 private:
  PdfFonts& fonts_;
  Fit fit_;
  Draw draw_;
  const plat::ddi::Font* font_ = nullptr;
  ULONG colour_ = 0;
  std::vector<plat::ddi::PlacedGlyph> glyphs_;
};

}  // namespace qvhost
