#include "tools/qvhost/print_pages.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "platform/winddi.h"

namespace qvhost {
namespace {

using namespace plat::ddi;
using qvtest::render::CoreDriverHarness;

// The font of a DejaVu file at a size, loaded on its first use and kept for
// the rest of the job: reading the face and rendering its glyphs again on
// every page took most of the time of a page of text.  The fonts live as
// long as the process (one job) and are never freed.
const Font& PageFont(const char* file, double em_pixels) {
  static auto* const fonts = new std::map<std::pair<std::string, double>, Font>;
  const std::pair<std::string, double> key(file, em_pixels);
  auto found = fonts->find(key);
  if (found == fonts->end()) found = fonts->emplace(key, Font::Load(DejaVuFile(file), em_pixels)).first;
  return found->second;
}

// A grid of filled squares in grey steps and a frame.
void GridPage(CoreDriverHarness& h, const PageScale& s) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      Path square;
      const LONG x = 600 + column * 900, y = 800 + row * 900;
      square.Rectangle(s(x), s(y), s(x + 700), s(y + 700));
      const ULONG grey = static_cast<ULONG>(0x30 + 0x0C * (row * 4 + column));
      h.FillPath(square, Clip::Trivial(), Brush::Solid(grey | grey << 8 | grey << 16));
    }
  }
  Path frame;
  frame.Rectangle(s(400), s(600), s(4400), s(4400));
  h.StrokePath(frame, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(s(4)));
}

// An ellipse, a star stroked and filled, and a curve, all within the square
// that a portrait and a landscape page share.
void ShapesPage(CoreDriverHarness& h, const PageScale& s) {
  Path ellipse;
  ellipse.Ellipse(s(800), s(800), s(3200), s(2400));
  h.FillPath(ellipse, Clip::Trivial(), Brush::Solid(0x0000FF));
  Path star;
  const POINTL points[5] = {{2400, 2600}, {2850, 4000}, {1700, 3100}, {3100, 3100}, {1950, 4000}};
  star.MoveTo(s(points[0].x) * 16, s(points[0].y) * 16);
  for (int i = 1; i < 5; ++i) star.LineTo(s(points[i].x) * 16, s(points[i].y) * 16);
  star.Close();
  h.StrokeAndFillPath(star, Clip::Trivial(), Xform(), Brush::Solid(0), GeometricLine(s.Real(8.0f)), Brush::Solid(0x00C0C0));
  Path curve;
  curve.MoveTo(s(600) * 16, s(4300) * 16);
  curve.BezierTo({s(1800) * 16, s(4100) * 16}, {s(3000) * 16, s(4500) * 16}, {s(4200) * 16, s(4300) * 16});
  h.StrokePath(curve, Clip::Trivial(), Xform(), Brush::Solid(0xFF0000), CosmeticLine(s(3)));
}

// A 24-bit picture of w x h: red grows to the right, green downwards.
Surface Gradient(LONG w, LONG h) {
  Surface s = Surface::Bitmap(w, h, BMF_24BPP);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      s.SetPixel(x, y, static_cast<ULONG>((x * 255 / (w - 1)) << 16 | (y * 255 / (h - 1)) << 8 | 0x60));
  return s;
}

// A picture of `format` with 64 x 64 pixels in bands: palette formats index
// a palette of as many colours as they hold (at most 16), the direct ones
// hold the colours themselves.
Surface Bands(ULONG format, std::vector<ULONG>* palette) {
  static const ULONG kColours[16] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                                     0x808080, 0x800000, 0x008000, 0x000080, 0x808000, 0x008080, 0x800080, 0xC0C0C0};
  const int count = format == BMF_1BPP ? 2 : format == BMF_4BPP || format == BMF_8BPP ? 16 : 0;
  palette->assign(kColours, kColours + count);
  Surface s = Surface::Bitmap(64, 64, format);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) {
      const int band = static_cast<int>((x / 8 + y / 16) % 16);
      if (count) {
        s.SetPixel(x, y, static_cast<ULONG>(band % count));
      } else if (format == BMF_16BPP) {
        // 5-5-5: the band's colour cut to five bits a channel.
        const ULONG c = kColours[band];
        s.SetPixel(x, y, ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F));
      } else {
        s.SetPixel(x, y, kColours[band]);
      }
    }
  return s;
}

// Images: a picture copied as it is and stretched to twice its size, a
// black-and-white picture of a palette, a rectangle filled with a pattern
// brush, then one picture of each depth in a row.
void ImagePage(CoreDriverHarness& h, const PageScale& s) {
  // The pictures copied pixel for pixel (the gradient, the checks, the
  // pattern) hold as many pixels as their place on the page.
  Surface picture = Gradient(s(256), s(128));
  h.CopyBits(picture, {s(600), s(800), s(856), s(928)}, {0, 0}, Clip::Trivial(), Xlate::Trivial());
  h.StretchBlt(picture, {s(600), s(1200), s(1112), s(1456)}, {0, 0, s(256), s(128)}, Clip::Trivial(),
               Xlate::Trivial());
  const LONG check = s(8);
  Surface checks = Surface::Bitmap(s(64), s(64), BMF_8BPP);
  for (LONG y = 0; y < s(64); ++y)
    for (LONG x = 0; x < s(64); ++x) checks.SetPixel(x, y, ((x / check + y / check) % 2) ? 1 : 0);
  h.BitBlt(checks, {s(600), s(1700), s(856), s(1956)}, {0, 0}, Clip::Trivial(), Xlate::Table({0x000000, 0xFFFFFF}));
  const LONG cell = s(1);
  Surface pattern = Surface::Bitmap(s(8), s(8), BMF_24BPP);
  for (LONG y = 0; y < s(8); ++y)
    for (LONG x = 0; x < s(8); ++x) pattern.SetPixel(x, y, (x / cell + y / cell) % 4 == 0 ? 0x0000C0 : 0xF0F0F0);
  const Brush brush = h.PatternBrush(pattern, Xlate::Trivial(), HS_DDI_MAX);
  h.BitBlt(Surface(), {s(1000), s(1700), s(1600), s(2300)}, {0, 0}, Clip::Trivial(), Xlate::Trivial(), 0xF0F0, &brush);
  LONG x = 600;
  for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
    std::vector<ULONG> palette;
    Surface bands = Bands(format, &palette);
    const Xlate xlate = palette.empty() ? Xlate::Trivial() : Xlate::Table(palette);
    h.StretchBlt(bands, {s(x), s(2600), s(x + 512), s(3112)}, {0, 0, 64, 64}, Clip::Trivial(), xlate);
    x += 600;
  }
}

// Pictures: 1, 4 and 8 bits without a colour table (the indices are the
// device's own colours), and 24 bits without one and through a colour
// translation that swaps red and blue, in a row.
void PicturePage(CoreDriverHarness& h, const PageScale& s) {
  LONG x = 600;
  for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_24BPP}) {
    std::vector<ULONG> palette;
    Surface bands = Bands(format, &palette);
    h.StretchBlt(bands, {s(x), s(2600), s(x + 512), s(3112)}, {0, 0, 64, 64}, Clip::Trivial(), Xlate::Trivial());
    x += 600;
  }
  std::vector<ULONG> none;
  Surface bands = Bands(BMF_24BPP, &none);
  const Xlate swapped = Xlate::Function([](ULONG c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); });
  h.StretchBlt(bands, {s(x), s(2600), s(x + 512), s(3112)}, {0, 0, 64, 64}, Clip::Trivial(), swapped);
}

// Text in two TrueType faces and sizes (the sample prints them in its
// resident fonts) between a heading bar and a frame.
void TextPage(CoreDriverHarness& h, const PageScale& s) {
  const Font& sans = PageFont("DejaVuSans.ttf", s.Real(100.0));
  const Font& serif = PageFont("DejaVuSerif.ttf", s.Real(50.0));
  Path bar;
  bar.Rectangle(s(400), s(500), s(4400), s(560));
  h.FillPath(bar, Clip::Trivial(), Brush::Solid(0x404040));
  h.TextOut(GlyphRun(sans, {u"qvhost text page", {s(600), s(800)}}), sans, Clip::Trivial(), Brush::Solid(0));
  const char16_t* lines[] = {u"The quick brown fox jumps over the lazy dog.",
                             u"Pack my box with five dozen liquor jugs.",
                             u"0123456789 !\"#$%&'()*+,-./:;<=>?@[]^_{|}~"};
  LONG y = 1100;
  for (const char16_t* line : lines) {
    h.TextOut(GlyphRun(serif, {line, {s(600), s(y)}}), serif, Clip::Trivial(), Brush::Solid(0));
    y += 120;
  }
  Path frame;
  frame.Rectangle(s(400), s(600), s(4400), s(1600));
  h.StrokePath(frame, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(s(2)));
}

// A photograph: a 24-bit picture of smooth colour (sky above, warm ground
// below, a sun) stretched over most of the page.
void PhotoPage(CoreDriverHarness& h, const PageScale& s) {
  constexpr LONG kW = 320, kH = 240;
  Surface photo = Surface::Bitmap(kW, kH, BMF_24BPP);
  for (LONG y = 0; y < kH; ++y)
    for (LONG x = 0; x < kW; ++x) {
      const double sun = std::hypot(x - 230.0, y - 60.0);
      ULONG r, g, b;
      if (sun < 25) {
        r = 255, g = 230, b = 120;
      } else if (y < 150) {
        r = static_cast<ULONG>(90 + y / 3), g = static_cast<ULONG>(140 + y / 4), b = 230;
      } else {
        r = static_cast<ULONG>(120 + (x % 40)), g = static_cast<ULONG>(90 + (y - 150) / 2), b = 40;
      }
      photo.SetPixel(x, y, r << 16 | g << 8 | b);
    }
  h.StretchBlt(photo, {s(400), s(600), s(4400), s(3600)}, {0, 0, kW, kH}, Clip::Trivial(), Xlate::Trivial());
}

// Lines: cosmetic strokes of 1 to 8 pixels, geometric strokes with each
// join and end, and a dashed line.
void LinesPage(CoreDriverHarness& h, const PageScale& s) {
  for (int i = 0; i < 8; ++i) {
    Path line;
    line.MoveTo(s(600) * 16, s(800 + i * 120) * 16);
    line.LineTo(s(4200) * 16, s(800 + i * 120) * 16);
    h.StrokePath(line, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(s(i + 1)));
  }
  const ULONG joins[3] = {JOIN_ROUND, JOIN_BEVEL, JOIN_MITER};
  const ULONG ends[3] = {ENDCAP_ROUND, ENDCAP_SQUARE, ENDCAP_BUTT};
  for (int i = 0; i < 3; ++i) {
    Path zigzag;
    const LONG y = 2000 + i * 600;
    zigzag.MoveTo(s(600) * 16, s(y) * 16);
    zigzag.LineTo(s(1600) * 16, s(y + 400) * 16);
    zigzag.LineTo(s(2600) * 16, s(y) * 16);
    zigzag.LineTo(s(3600) * 16, s(y + 400) * 16);
    h.StrokePath(zigzag, Clip::Trivial(), Xform(), Brush::Solid(0x800000),
                 GeometricLine(s.Real(24.0f), joins[i], ends[i]));
  }
  Path dashed;
  dashed.MoveTo(s(600) * 16, s(4200) * 16);
  dashed.LineTo(s(4200) * 16, s(4200) * 16);
  LINEATTRS dash = CosmeticLine(s(2));
  dash.fl |= LA_STYLED;
  h.StrokePath(dashed, Clip::Trivial(), Xform(), Brush::Solid(0), dash);
}

// A label: a frame, three lines of address and a bar code of black bars.
void LabelPage(CoreDriverHarness& h, const PageScale& s) {
  Path frame;
  frame.Rectangle(s(600), s(600), s(3000), s(2000));
  h.StrokePath(frame, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(s(3)));
  const Font& sans = PageFont("DejaVuSans.ttf", s.Real(60.0));
  const char16_t* lines[] = {u"QV Sample Office", u"1 Printer Lane", u"Example Town 12345"};
  LONG y = 800;
  for (const char16_t* line : lines) {
    h.TextOut(GlyphRun(sans, {line, {s(700), s(y)}}), sans, Clip::Trivial(), Brush::Solid(0));
    y += 100;
  }
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 2) continue;
    Path bar;
    const LONG x = 700 + i * 50;
    bar.Rectangle(s(x), s(1500), s(x + (i % 2 ? 20 : 35)), s(1900));
    h.FillPath(bar, Clip::Trivial(), Brush::Solid(0));
  }
}

}  // namespace

void DrawPageNumber(CoreDriverHarness& h, const PageScale& s, int number) {
  const Font& sans = PageFont("DejaVuSans.ttf", s.Real(360.0));
  std::u16string text;
  for (char c : std::to_string(number)) text += static_cast<char16_t>(c);
  h.TextOut(GlyphRun(sans, {text, {s(400), s(440)}}), sans, Clip::Trivial(), Brush::Solid(0));
}

PageDrawer NumberedPage(PageDrawer page, int number) {
  return [page = std::move(page), number](CoreDriverHarness& h, const PageScale& s) {
    DrawPageNumber(h, s, number);
    page(h, s);
  };
}

const std::vector<std::string>& PageKinds() {
  static const std::vector<std::string> kinds = {"grid", "shapes", "images", "pictures",
                                                 "text", "photo",  "lines",  "label"};
  return kinds;
}

PageDrawer PageOfKind(const std::string& kind) {
  if (kind == "grid") return GridPage;
  if (kind == "shapes") return ShapesPage;
  if (kind == "images") return ImagePage;
  if (kind == "pictures") return PicturePage;
  if (kind == "text") return TextPage;
  if (kind == "photo") return PhotoPage;
  if (kind == "lines") return LinesPage;
  if (kind == "label") return LabelPage;
  return {};
}

}  // namespace qvhost
