// Fonts and text: font objects, metrics, TextOutW/ExtTextOutW (into the
// raster or into an open path), DrawTextW with its formats, and the font
// enumeration.  The font model is described in gdi.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

#include "font_model.h"
#include "gdi_internal.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"

namespace plat::gdi {
namespace {

// State shared by drawing and enumeration. TextRuns, ClearTextRuns and the setters below hold the
// State mutex while they touch it. The list of runs grows by one entry per DrawRun call until
// ClearTextRuns or the reset hook empties it.
struct TextLog {
  std::vector<TextRun> runs;
  std::map<std::u16string, std::vector<std::u16string>> device_fonts;  // by folded printer name
  std::optional<std::vector<FontFamily>> families;                     // set by a test, else the model's
};

// Created on first use and never deleted, so it stays usable by code that still runs during static
// destruction.
TextLog& Log() {
  static auto* log = new TextLog;
  return *log;
}

// Two names count as equal here when their folded forms match. The keys of device_fonts are
// folded, so a lookup must fold its name as well.
std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = FoldAscii(c);
  return out;
}

ResetRegistration reset_text("gdi.text", ResetRank::kGraphics, [] {
  State& s = GetState();
  Lock lock(s.mutex);
  Log().runs.clear();
  Log().device_fonts.clear();
  // No value sends the enumeration back to ModelFamilies; an empty list would instead enumerate no
  // families at all.
  Log().families.reset();
});

// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2. A shape moved by whole pixels
// therefore keeps its rounded size, also across zero.
int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

FontMetrics MetricsOf(Dc& dc) { return ModelMetrics(CurrentFont(dc)->log, DcDpiY(dc)); }

using Figure = std::vector<std::pair<double, double>>;

// Text space: u to the right along the baseline direction, v down, from the
// run's reference corner; logical = origin + rotation(u, v).
struct TextFrame {
  double ox, oy;  // logical position of text-space (0, 0): the cell's top-left
  double cos_a = 1, sin_a = 0;
  // Logical y points down here, so a positive angle makes the run climb: at 90 degrees (cos 0, sin
  // 1) a step of u = 10 gives y = oy - 10.
  void ToLogical(double u, double v, double* x, double* y) const {
    *x = ox + u * cos_a + v * sin_a;
    *y = oy - u * sin_a + v * cos_a;
  }
};

// Where a run of a given width starts, from the reference point and the
// context's text alignment.
TextFrame FrameFor(Dc& dc, const FontMetrics& m, const LOGFONTW& font, int x, int y, int width) {
  UINT align = dc.state.text_align;
  double u0 = 0, v0 = 0;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE the TA_BOTTOM bit, so the masked field is
  // compared as a whole. Testing single bits would take centred text for right-aligned text.
  switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_CENTER:
      // Integer division drops the half: a width of 5 starts at -2.
      u0 = -width / 2;
      break;
    case TA_RIGHT:
      u0 = -width;
      break;
    default:
      break;
  }
  switch (align & (TA_TOP | TA_BOTTOM | TA_BASELINE)) {
    case TA_BASELINE:
      // Text space begins at the top of the cell and the baseline lies ascent units below it, so
      // moving up by ascent puts the baseline on the reference point.
      v0 = -m.ascent;
      break;
    case TA_BOTTOM:
      v0 = -m.height;
      break;
    default:
      break;
  }
  TextFrame f;
  // The escapement counts tenths of a degree: 900 is 90 degrees.
  double angle = font.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
  f.cos_a = std::cos(angle);
  f.sin_a = std::sin(angle);
  // The frame first sits on the reference point, so that ToLogical turns the alignment shift
  // together with the text; the shifted corner then becomes the origin. Right-aligned text 40 wide
  // at (100, 50), turned by 90 degrees, starts at (100, 90) and climbs back to (100, 50).
  f.ox = x;
  f.oy = y;
  double lx, ly;
  f.ToLogical(u0, v0, &lx, &ly);
  f.ox = lx;
  f.oy = ly;
  return f;
}

// A rectangle of text space as a closed device figure.
Figure BoxFigure(const TextFrame& f, const Mapping& m, double u0, double v0, double u1, double v1) {
  // The corners are mapped one by one because a rotated frame makes the box a slanted
  // quadrilateral, which a RECT cannot hold. They run in the same order as in BoxOutline, and the
  // first is not repeated.
  Figure out;
  for (auto [u, v] : {std::pair{u1, v0}, {u0, v0}, {u0, v1}, {u1, v1}}) {
    double x, y, dx, dy;
    f.ToLogical(u, v, &x, &y);
    m.Apply(x, y, &dx, &dy);
    out.emplace_back(dx, dy);
  }
  return out;
}

// Turns an outline into device polygons for PolygonRegion. A PT_MOVETO ends the figure in hand and
// begins the next, and the last one is pushed after the loop. Figures of fewer than two points are
// dropped.
void FlattenInto(const Outline& o, const TextFrame& f, const Mapping& m, std::vector<Figure>* figures) {
  Figure current;
  auto device = [&](std::pair<double, double> p) {
    double x, y, dx, dy;
    f.ToLogical(p.first, p.second, &x, &y);
    m.Apply(x, y, &dx, &dy);
    return std::make_pair(dx, dy);
  };
  for (std::size_t i = 0; i < o.points.size(); ++i) {
    // PT_CLOSEFIGURE is a flag laid over the point type and would make the comparisons below fail
    // if it stayed.
    BYTE type = o.types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO) {
      if (current.size() > 1) figures->push_back(current);
      current = {device(o.points[i])};
    } else if (type == PT_LINETO) {
      current.push_back(device(o.points[i]));
    } else if (type == PT_BEZIERTO && i + 2 < o.points.size()) {
      // A curve takes three entries: two control points and the end point. The test on i + 2 keeps
      // a cut-off triple from being read past the end of the list.
      auto p0 = current.empty() ? device(o.points[i]) : current.back();
      auto c1 = device(o.points[i]), c2 = device(o.points[i + 1]), p3 = device(o.points[i + 2]);
      // Replaces the curve by eight chords. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8; at t
      // = 1 only p3 counts, so the next segment starts exactly where the curve ends.
      for (int s = 1; s <= 8; ++s) {
        double t = s / 8.0, u = 1 - t;
        current.emplace_back(
            u * u * u * p0.first + 3 * u * u * t * c1.first + 3 * u * t * t * c2.first + t * t * t * p3.first,
            u * u * u * p0.second + 3 * u * u * t * c1.second + 3 * u * t * t * c2.second + t * t * t * p3.second);
      }
      // Two entries here and one from the loop itself pass over the whole triple.
      i += 2;
    }
  }
  if (current.size() > 1) figures->push_back(current);
}

// The counterpart of FlattenInto for an open path: it appends points instead of making polygons,
// and curves stay curves. Points and types are parallel lists and must grow together.
void RecordOutline(Dc& dc, const Outline& o, const TextFrame& f, const Mapping& m) {
  for (std::size_t i = 0; i < o.points.size(); ++i) {
    double x, y;
    f.ToLogical(o.points[i].first, o.points[i].second, &x, &y);
    POINT p = m.Map(x, y);
    BYTE type = o.types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO) {
      PathMoveTo(dc, p);
    } else {
      Path& path = dc.state.path;
      path.points.push_back(p);
      path.types.push_back(type);
    }
    // The close comes after the point is stored, so that the last corner belongs to the closed
    // figure.
    if (o.types[i] & PT_CLOSEFIGURE) PathClose(dc);
  }
}

// The shape of the underline and strike-out bars. As an outline a bar turns with the text and can
// go into a path or through FlattenInto.
Outline BoxOutline(double u0, double v0, double u1, double v1) {
  Outline o;
  o.points = {{u1, v0}, {u0, v0}, {u0, v1}, {u1, v1}};
  o.types = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  return o;
}

// The map from a run's text space to the device.
TextToDevice PlaceOnDevice(const TextFrame& f, const Mapping& m) {
  // Folds the frame's rotation and the mapping into one affine map. The first pair is the device
  // step for one unit of u, the second for one unit of v, and the third the device position of (0,
  // 0). Without rotation and with an identity mapping the result is 1, 0, 0, 1, ox, oy.
  return {f.cos_a * m.m11 - f.sin_a * m.m21, f.cos_a * m.m12 - f.sin_a * m.m22,  f.sin_a * m.m11 + f.cos_a * m.m21,
          f.sin_a * m.m12 + f.cos_a * m.m22, f.ox * m.m11 + f.oy * m.m21 + m.dx, f.ox * m.m12 + f.oy * m.m22 + m.dy};
}

// A glyph's character and its cell along the baseline, in text space.
struct GlyphCell {
  char32_t c;
  double left;
  int advance;
};

// `color` laid over `under` with a coverage from 0 to 255.
std::uint32_t Blend(std::uint32_t under, std::uint32_t color, int coverage) {
  if (coverage >= 255) return color;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((under >> shift) & 0xFF), b = static_cast<int>((color >> shift) & 0xFF);
    // Adding 127 before the division rounds to the nearest value: 101 over 0 at coverage 128 is
    // 12928 / 255, about 50.7, and gives 51 instead of 50.
    out |= static_cast<std::uint32_t>((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
  }
  return out;
}

struct RunOptions {
  std::vector<int> underlined;      // characters underlined by a prefix
  std::optional<Region> clip;       // device: where the run may draw
  std::optional<RECT> opaque_rect;  // logical: filled with the background colour first
  bool text = true;                 // false: only the prefix underlines (DT_PREFIXONLY)
};

// Draws a run of text with its reference point at logical (x, y); returns
// its width in logical units.
int DrawRun(Dc& dc, Raster* raster, int x, int y, std::u16string_view text, const RunOptions& options) {
  // Measures and places the run, gathers glyphs and bars in text space, then adds them to the open
  // path or paints them through the clip. With no path and a null raster nothing is painted, but
  // the run is still logged and its width returned.
  auto font = CurrentFont(dc);
  FontMetrics m = MetricsOf(dc);
  std::u32string chars = CodePoints(text);
  // The total is needed before anything is placed, since FrameFor shifts centred and right-aligned
  // runs by it.
  int width = 0;
  for (char32_t c : chars) width += ModelAdvance(m, c);
  // In this mode the caller's x and y are ignored; the current position is the reference and moves
  // on by the width at the end.
  if (dc.state.text_align & TA_UPDATECP) {
    x = dc.state.position.x;
    y = dc.state.position.y;
  }
  TextFrame frame = FrameFor(dc, m, font->log, x, y, width);
  Mapping map = LogicalToDevice(dc.state);

  // Underline and strike-out bars in text space, and the glyphs: as
  // outlines into a path, as cells to render into the raster.
  const bool into_path = PathRecording(dc);
  std::vector<Outline> outlines;
  std::vector<GlyphCell> glyphs;
  double pen = 0;
  // A sixteenth of the em, but at least one unit: an em of 40 gives Round(2.5) = 3, while an em of
  // 5 would round to 0 and gets 1.
  int thickness = std::max(1, Round(m.em / 16.0));
  for (std::size_t i = 0; i < chars.size(); ++i) {
    int advance = ModelAdvance(m, chars[i]);
    // Blanks and control characters get no glyph, yet they still move the pen below.
    if (options.text && chars[i] > 0x20) {
      if (into_path)
        outlines.push_back(GlyphOutline(m, chars[i], pen, advance));
      else
        glyphs.push_back({chars[i], pen, advance});
    }
    // This does not depend on options.text, which is how a DT_PREFIXONLY call draws the prefix
    // bars without the letters.
    if (std::find(options.underlined.begin(), options.underlined.end(), int(i)) != options.underlined.end())
      outlines.push_back(BoxOutline(pen, m.ascent + 1, pen + advance, m.ascent + 1 + thickness));
    pen += advance;
  }
  // One bar over the full width, so blanks are underlined as well.
  if (options.text && font->log.lfUnderline)
    outlines.push_back(BoxOutline(0, m.ascent + 1, width, m.ascent + 1 + thickness));
  if (options.text && font->log.lfStrikeOut) {
    // Since v grows downwards, the bar's upper edge lies a third of an em above the baseline.
    double v = m.ascent - m.em / 3.0;
    outlines.push_back(BoxOutline(0, v, width, v + thickness));
  }

  // The run's cell on the device, possibly slanted; bounds is the upright box around its four
  // corners.
  Figure cell = BoxFigure(frame, map, 0, 0, width, m.height);
  RECT bounds{0, 0, 0, 0};
  {
    // The limits start inside out, so the first corner replaces all four.
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (auto& p : cell) {
      l = std::min(l, p.first), t = std::min(t, p.second), r = std::max(r, p.first), b = std::max(b, p.second);
    }
    bounds = {Round(l), Round(t), Round(r), Round(b)};
  }

  TextRun run;
  // Only the Dc is known here, not its handle; StampRuns fills this in once the drawing call is
  // done.
  run.dc = nullptr;
  run.window = dc.hwnd;
  // Surrogate pairs were single characters above; the record keeps UTF-16.
  run.text = std::u16string(text);
  run.underlined = options.underlined;
  run.bounds = bounds;
  run.color = dc.state.text_color;
  run.font = font->log;
  run.into_path = into_path;

  if (into_path) {
    for (const Outline& o : outlines) RecordOutline(dc, o, frame, map);
  } else if (raster) {
    // Limits what is written to the raster. Beginning with the raster's own rectangle and only
    // intersecting from there means that At is not asked for a pixel outside it, whatever the
    // clips hold.
    Region area = Region::FromRect(0, 0, raster->width, raster->height);
    if (dc.state.clip) area = Region::Combine(area, *dc.state.clip, RGN_AND);
    if (options.clip) area = Region::Combine(area, *options.clip, RGN_AND);
    auto fill = [&](const Region& shape, std::uint32_t color) {
      Region r = Region::Combine(shape, area, RGN_AND);
      for (int py = r.top(); py < r.bottom(); ++py)
        for (const Span& s : r.Row(py))
          for (int px = s.x0; px < s.x1; ++px) raster->At(px, py) = color;
    };
    // An explicit rectangle takes the place of the OPAQUE cell fill, so one background at most is
    // painted. With options.text false the cell is left alone, as no letters will cover it.
    if (options.opaque_rect) {
      const RECT& o = *options.opaque_rect;
      // A mapping that mirrors an axis swaps the corners, so left and top are taken as the smaller
      // values after mapping.
      POINT a = map.Map(o.left, o.top), c = map.Map(o.right, o.bottom);
      fill(Region::FromRect(std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)),
           ResolveColor(dc, dc.state.bk_color));
    } else if (dc.state.bk_mode == OPAQUE && options.text) {
      fill(PolygonRegion({cell}, ALTERNATE), ResolveColor(dc, dc.state.bk_color));
    }
    const std::uint32_t color = ResolveColor(dc, dc.state.text_color);
    // Anti-aliased, except on monochrome bitmaps and printer pages and for
    // a font that asks for whole pixels.
    const bool smooth =
        TargetBits(dc) != 1 && dc.kind != DcKind::Printer && font->log.lfQuality != NONANTIALIASED_QUALITY;
    // One map serves all glyphs of the run, because each cell carries its own offset along the
    // baseline.
    const TextToDevice place = PlaceOnDevice(frame, map);
    for (const GlyphCell& g : glyphs) {
      const GlyphCoverage coverage = RenderGlyph(m, g.c, g.left, g.advance, place);
      if (coverage.alpha.empty()) continue;
      // Each glyph stays inside its own cell.
      const Figure box = BoxFigure(frame, map, g.left, 0, g.left + g.advance, m.height);
      const Region inside = Region::Combine(PolygonRegion({box}, ALTERNATE), area, RGN_AND);
      for (int py = inside.top(); py < inside.bottom(); ++py) {
        for (const Span& s : inside.Row(py)) {
          for (int px = s.x0; px < s.x1; ++px) {
            int a = coverage.At(px, py);
            // Without smoothing a pixel is painted whole or not at all: 127 leaves it alone and
            // 128 paints it.
            if (!smooth) a = a >= 128 ? 255 : 0;
            // Mixes with what the raster holds already, so the background has to be filled before
            // the glyphs.
            if (a > 0) raster->At(px, py) = Blend(raster->At(px, py), color, a);
          }
        }
      }
    }
    // On this branch outlines holds only bars. WINDING keeps the pixels where a prefix bar lies
    // over the full underline; ALTERNATE would cancel them out.
    std::vector<Figure> figures;
    for (const Outline& o : outlines) FlattenInto(o, frame, map, &figures);
    fill(PolygonRegion(figures, WINDING), color);
  }
  // Done for paths and null rasters too, so that the next run starts in the right place however
  // this one was drawn.
  if (dc.state.text_align & TA_UPDATECP) dc.state.position.x += width;
  Log().runs.push_back(std::move(run));
  return width;
}

// The positions in underlined count in the stripped text, not in the input: "A&&&B" becomes "A&B"
// with position 2.
struct PrefixText {
  std::u16string text;
  std::vector<int> underlined;
};

// "&x" underlines x, "&&" is one "&"; a final "&" is dropped.
PrefixText StripPrefixes(std::u16string_view in) {
  PrefixText out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&') {
      if (i + 1 >= in.size()) break;
      ++i;
      if (in[i] != u'&') out.underlined.push_back(static_cast<int>(out.text.size()));
    }
    out.text += in[i];
  }
  return out;
}

// One output line. The width stays 0 until DoDrawText measures the line, after any ellipsis has
// changed it.
struct Line {
  std::u16string text;
  std::vector<int> underlined;
  int width = 0;
};

// Expands tabs to the next stop (every `stop` logical units) in place of
// their model width.
int LineWidth(const FontMetrics& m, std::u16string_view text, bool expand_tabs, int stop) {
  // With a stop of 40 a tab at 25 moves to 40, and a tab at 40 moves to 80, so a tab adds at least
  // one unit. A stop of 0 or less would break the division, and the tab then takes its model
  // width.
  int w = 0;
  for (char32_t c : CodePoints(text)) {
    if (c == U'\t' && expand_tabs && stop > 0)
      w = (w / stop + 1) * stop;
    else
      w += ModelAdvance(m, c);
  }
  return w;
}

// Splits a paragraph into lines no wider than `limit` at blanks; a word
// wider than the limit is cut between characters when `break_words`.
std::vector<std::pair<std::size_t, std::size_t>> WrapParagraph(const FontMetrics& m, std::u16string_view text,
                                                               int limit, bool break_words, bool expand_tabs,
                                                               int stop) {
  // The pairs are offsets into the paragraph, so that the caller can carry underline positions
  // over to the lines.
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // [start, end)
  std::size_t start = 0;
  while (true) {
    // Blanks at the start of a wrapped line are skipped.
    if (!lines.empty())
      while (start < text.size() && text[start] == u' ') ++start;
    // An empty paragraph still yields one empty line and so keeps its height; running out of text
    // after a break adds none.
    if (start >= text.size()) {
      if (lines.empty()) lines.emplace_back(0, 0);
      break;
    }
    // Here end moves on one character at a time while last_break remembers the latest blank
    // passed.
    std::size_t end = start, last_break = std::u16string_view::npos;
    while (end < text.size()) {
      std::size_t next = end + 1;
      // A word ends before a blank.
      if (text[end] == u' ') last_break = end;
      // The line is measured again from its start each time, because a tab's width depends on
      // where it falls.
      int w = LineWidth(m, text.substr(start, next - start), expand_tabs, stop);
      // The test end > start lets at least one character onto a line, so a limit narrower than a
      // character cannot stop the progress. A blank may pass the limit, as DoDrawText trims blanks
      // at the end of a line.
      if (w > limit && end > start && text[end] != u' ') {
        break;
      }
      end = next;
    }
    if (end >= text.size()) {
      lines.emplace_back(start, text.size());
      break;
    }
    // Ends the line before the last blank and goes on after it. With characters one unit wide and
    // a limit of 5, "ab cd ef" overflows at the e and gives [0,5) and [6,8). A blank at the very
    // start is no break point, since it would leave an empty line.
    if (last_break != std::u16string_view::npos && last_break > start) {
      lines.emplace_back(start, last_break);
      start = last_break + 1;
    } else if (break_words) {
      lines.emplace_back(start, end);
      start = end;
    } else {
      // The whole word stands on its line, wider than the limit.
      std::size_t word_end = end;
      while (word_end < text.size() && text[word_end] != u' ') ++word_end;
      lines.emplace_back(start, word_end);
      // Stops on the blank itself; the skip at the top of the loop takes it away.
      start = word_end;
    }
  }
  return lines;
}

std::u16string EllipsisFit(const FontMetrics& m, std::u16string text, int limit, UINT format, bool expand_tabs,
                           int stop) {
  // Tries path, word and character cutting in this order, and the first result that fits is
  // returned. Text that fits already comes back unchanged, which is how DoDrawText sees whether
  // anything was cut.
  const std::u16string dots = u"...";
  if (LineWidth(m, text, expand_tabs, stop) <= limit) return text;
  if (format & DT_PATH_ELLIPSIS) {
    // The tail keeps its slash: "dir/sub/file.txt" splits into "dir/sub" and "/file.txt". The head
    // then loses characters from its end, giving for instance "dir/s.../file.txt". Without a slash
    // the head is empty and the tail is the whole text.
    std::size_t slash = text.find_last_of(u"\\/");
    std::u16string tail = slash == std::u16string::npos ? text : text.substr(slash);
    std::u16string head = slash == std::u16string::npos ? std::u16string() : text.substr(0, slash);
    while (!head.empty() && LineWidth(m, head + dots + tail, expand_tabs, stop) > limit) head.pop_back();
    // An emptied head is accepted only when the dots and the tail fit by themselves.
    if (!head.empty() || LineWidth(m, dots + tail, expand_tabs, stop) <= limit) return head + dots + tail;
    text = tail;  // the file part alone, cut at its end
  }
  if (format & DT_WORD_ELLIPSIS) {
    // Whole words first; a single word is cut like DT_END_ELLIPSIS.
    std::size_t cut = text.size();
    while (true) {
      // Searching from cut - 1 finds a blank before the one tried last. For "one two three" the
      // candidates are "one two..." and then "one...". The 0 case covers empty text, where cut - 1
      // would wrap around.
      std::size_t blank = text.find_last_of(u' ', cut == 0 ? 0 : cut - 1);
      if (blank == std::u16string::npos || blank == 0) break;
      std::u16string candidate = text.substr(0, blank);
      while (!candidate.empty() && candidate.back() == u' ') candidate.pop_back();
      if (LineWidth(m, candidate + dots, expand_tabs, stop) <= limit) return candidate + dots;
      cut = blank;
    }
  }
  while (!text.empty() && LineWidth(m, text + dots, expand_tabs, stop) > limit) text.pop_back();
  // If not even the dots fit, they are returned alone and are wider than the limit.
  return text + dots;
}

int DoDrawText(Dc& dc, std::u16string_view input, RECT* rect, UINT format, DRAWTEXTPARAMS* params,
               std::u16string* modified) {
  // The shared body of DrawTextW and DrawTextExW: it splits the input into paragraphs, strips
  // prefixes, wraps, shortens and measures, and then either only sets rect or draws line by line
  // with DrawRun. Each step works on the output of the one before, so their order matters.
  FontMetrics m = MetricsOf(dc);
  int tab_chars = (format & DT_TABSTOP) ? int((format >> 8) & 0xFF) : 8;
  if (params && params->iTabLength > 0) tab_chars = params->iTabLength;
  // Covers DT_TABSTOP given without a count; a zero would make tab_stop zero, and the drawing loop
  // divides by it.
  if (tab_chars == 0) tab_chars = 8;
  // With DT_TABSTOP bits 8 to 15 hold the tab size, but the same bits are flags otherwise. They
  // are cleared once read: a tab size of 4 would look like DT_CALCRECT in the tests below.
  if (format & DT_TABSTOP) format &= ~0xFF00u;
  int tab_stop = tab_chars * m.ave_width;
  bool expand = (format & DT_EXPANDTABS) != 0;
  int left_margin = params ? params->iLeftMargin : 0, right_margin = params ? params->iRightMargin : 0;
  // Lines are placed in box, which is the rectangle less its margins. The caller's rect stays as
  // it is for the clip and for the DT_CALCRECT result.
  RECT box = *rect;
  box.left += left_margin;
  box.right -= right_margin;
  int limit = box.right - box.left;
  int line_height = m.height + ((format & DT_EXTERNALLEADING) ? m.external_leading : 0);

  // Paragraphs: line breaks unless single line.
  std::vector<std::u16string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::u16string one;
    // Line breaks vanish without a blank in their place, so a and b on two lines become "ab".
    for (char16_t c : input)
      if (c != u'\r' && c != u'\n') one += c;
    paragraphs.push_back(one);
  } else {
    std::u16string current;
    for (std::size_t i = 0; i < input.size(); ++i) {
      if (input[i] == u'\r' || input[i] == u'\n') {
        paragraphs.push_back(current);
        current.clear();
        // A CR followed by LF is one break, in the other order they are two. Text that ends in a
        // break gets a last empty paragraph and so one more line.
        if (input[i] == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n') ++i;
      } else {
        current += input[i];
      }
    }
    paragraphs.push_back(current);
  }

  std::vector<Line> lines;
  bool prefixes = !(format & DT_NOPREFIX);
  for (const auto& paragraph : paragraphs) {
    // Prefixes are stripped before wrapping and measuring, so that an "&" which is not shown takes
    // no room.
    PrefixText p = prefixes ? StripPrefixes(paragraph) : PrefixText{paragraph, {}};
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      for (auto [s, e] : WrapParagraph(m, p.text, limit, (format & DT_EDITCONTROL) != 0, expand, tab_stop)) {
        Line line;
        line.text = p.text.substr(s, e - s);
        while (!line.text.empty() && line.text.back() == u' ') line.text.pop_back();  // trailing blanks take no room
        // Keeps the underlines inside [s, e) and counts them from the start of the line: position
        // 7 in a line starting at 5 becomes 2.
        for (int u : p.underlined)
          if (u >= int(s) && u < int(e)) line.underlined.push_back(u - int(s));
        lines.push_back(std::move(line));
      }
    } else {
      lines.push_back({p.text, p.underlined, 0});
    }
  }
  bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
  for (Line& line : lines) {
    if (ellipsis) {
      std::u16string fitted = EllipsisFit(m, line.text, limit, format, expand, tab_stop);
      if (fitted != line.text) {
        line.text = fitted;
        // When text is cut at its end, its last three characters are the dots. For "ab..." the
        // limit is 2, so an underline at position 2 or later is dropped and no bar lands under the
        // dots.
        line.underlined.erase(std::remove_if(line.underlined.begin(), line.underlined.end(),
                                             [&](int u) { return u >= int(fitted.size()) - 3; }),
                              line.underlined.end());
      }
    }
    line.width = LineWidth(m, line.text, expand, tab_stop);
  }
  // In other cases modified stays empty, which DrawTextExW takes as a sign to leave the caller's
  // buffer alone.
  if (modified && ellipsis && lines.size() == 1) *modified = lines[0].text;

  int height = line_height * int(lines.size());
  int widest = 0;
  for (const Line& line : lines) widest = std::max(widest, line.width);
  if (params) params->uiLengthDrawn = static_cast<UINT>(input.size());

  // Returns before any drawing, so a measuring call paints nothing and logs no run.
  if (format & DT_CALCRECT) {
    // The bottom bounds the last line.  Wrapped text keeps the rectangle's
    // width unless a word is wider; other text sets the right side to the
    // widest line.
    bool wrapped = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    // The widest line was measured without margins, so both are added back.
    if (!wrapped || widest > limit) rect->right = rect->left + left_margin + widest + right_margin;
    rect->bottom = rect->top + height;
    return height;
  }

  int y = box.top;
  // Vertical alignment applies to single-line text only. Text taller than the box starts above it:
  // 16 units in a box of 10 begin at -3.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = box.top + (box.bottom - box.top - height) / 2;
    else if (format & DT_BOTTOM)
      y = box.bottom - height;
  }
  Raster* raster = Target(dc);
  RunOptions options;
  // The clip is the caller's full rectangle, margins included, mapped to the device because
  // RunOptions wants a device region.
  if (!(format & DT_NOCLIP) && raster) {
    Mapping map = LogicalToDevice(dc.state);
    POINT a = map.Map(rect->left, rect->top), c = map.Map(rect->right, rect->bottom);
    options.clip = Region::FromRect(std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y));
  }
  // The lines below are placed by their top left corner, so the context's own alignment is set
  // aside while DrawRun works and put back after the loop. TA_NOUPDATECP makes DrawRun use the
  // given x and y and leave the current position alone. A new exit between here and the restore
  // would leave the context changed.
  UINT saved_align = dc.state.text_align;
  dc.state.text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int line_y = y;
  for (const Line& line : lines) {
    // A multiline edit control shows no partly visible last line.
    if ((format & DT_EDITCONTROL) && !(format & DT_SINGLELINE) && line_y + line_height > box.bottom && line_y > box.top)
      break;
    // A line wider than the limit overhangs both sides when centred: 120 in 100 starts 10 to the
    // left.
    int x = box.left;
    if (format & DT_CENTER)
      x = box.left + (limit - line.width) / 2;
    else if (format & DT_RIGHT)
      x = box.right - line.width;
    RunOptions o = options;
    o.underlined = (format & DT_HIDEPREFIX) ? std::vector<int>{} : line.underlined;
    o.text = !(format & DT_PREFIXONLY);
    if (expand && line.text.find(u'\t') != std::u16string::npos) {
      // Tabs: each piece at its stop.
      std::size_t start = 0;
      int pen = 0;
      // DrawRun knows no tab stops, so each piece between tabs is a run of its own. The loop
      // admits start equal to the size, so that text ending in a tab draws one last empty piece
      // and leaves by the break.
      while (start <= line.text.size()) {
        std::size_t tab = line.text.find(u'\t', start);
        std::u16string piece =
            line.text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
        RunOptions po = o;
        po.underlined.clear();
        for (int u : o.underlined)
          if (u >= int(start) && u < int(start + piece.size())) po.underlined.push_back(u - int(start));
        pen += DrawRun(dc, raster, x + pen, line_y, piece, po);
        if (tab == std::u16string::npos) break;
        // The same step as in LineWidth, so that the drawn line agrees with its measured width.
        // With stops of 40 a first piece 25 wide puts the next one at x + 40.
        pen = (pen / tab_stop + 1) * tab_stop;
        start = tab + 1;
      }
    } else {
      DrawRun(dc, raster, x, line_y, line.text, o);
    }
    line_y += line_height;
  }
  dc.state.text_align = saved_align;
  // The distance from the top of the rectangle to the bottom of the text: 20 units centred in 100
  // start at 40 and give 60.
  if (format & (DT_VCENTER | DT_BOTTOM)) return y - rect->top + height;
  return height;
}

void FillMetrics(const FontMetrics& m, const LOGFONTW& log, TEXTMETRICW* tm, int dpi) {
  // Fields with no assignment below read as 0.
  std::memset(tm, 0, sizeof(*tm));
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internal_leading;
  tm->tmExternalLeading = m.external_leading;
  tm->tmAveCharWidth = m.ave_width;
  tm->tmMaxCharWidth = m.max_width;
  tm->tmWeight = m.weight;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = dpi;
  tm->tmDigitizedAspectY = dpi;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = log.lfItalic ? 1 : 0;
  tm->tmUnderlined = log.lfUnderline ? 1 : 0;
  tm->tmStruckOut = log.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH set means a variable pitch, as on Windows.
  tm->tmPitchAndFamily = static_cast<BYTE>((m.fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | m.family);
  // DEFAULT_CHARSET is a request and not a real character set, so the answer names ANSI_CHARSET.
  tm->tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log.lfCharSet;
}

}  // namespace

// Returns a copy made under the lock, so a caller can walk it while more text is drawn.
std::vector<TextRun> TextRuns() {
  State& s = GetState();
  Lock lock(s.mutex);
  return Log().runs;
}

void ClearTextRuns() {
  State& s = GetState();
  Lock lock(s.mutex);
  Log().runs.clear();
}

// An entry takes the place of the fonts read from the printer's PPD, even when the list is empty.
void SetPrinterDeviceFonts(std::u16string_view printer, std::vector<std::u16string> faces) {
  State& s = GetState();
  Lock lock(s.mutex);
  Log().device_fonts[FoldName(printer)] = std::move(faces);
}

// Changes what EnumFontFamiliesW lists. Measuring and drawing in DrawRun do not read this list.
void SetFontFamilies(std::vector<FontFamily> families) {
  State& s = GetState();
  Lock lock(s.mutex);
  Log().families = std::move(families);
}

void ResetFontFamilies() {
  State& s = GetState();
  Lock lock(s.mutex);
  Log().families.reset();
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {
// The caller notes the number of runs before it draws and passes it as from, so only its own runs
// get the handle. A single DrawTextW call can add several, one per line or tab piece.
void StampRuns(HDC dc, std::size_t from) {
  auto& runs = Log().runs;
  for (std::size_t i = from; i < runs.size(); ++i) runs[i].dc = dc;
}
}  // namespace

extern "C" {

HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (!log) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->log = *log;
  // The caller may have filled the whole array; the forced zero ends the name for code that reads
  // on to a terminator.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Insert(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = static_cast<BYTE>(italic);
  log.lfUnderline = static_cast<BYTE>(underline);
  log.lfStrikeOut = static_cast<BYTE>(strike_out);
  log.lfCharSet = static_cast<BYTE>(charset);
  log.lfOutPrecision = static_cast<BYTE>(out_precision);
  log.lfClipPrecision = static_cast<BYTE>(clip_precision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  // The structure starts zeroed, so a null face leaves the name empty, and a long one is cut with
  // its final zero intact.
  if (face)
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) log.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&log);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  return WithSurface(dc, FALSE, [&](Dc& d) -> BOOL {
    if (!metrics) return FALSE;
    FillMetrics(MetricsOf(d), CurrentFont(d)->log, metrics, DcDpiY(d));
    return TRUE;
  });
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
  return WithSurface(dc, FALSE, [&](Dc& d) -> BOOL {
    // Null text is allowed with length 0 and still reports the height of a line.
    if (!size || length < 0 || (!text && length > 0)) return FALSE;
    FontMetrics m = MetricsOf(d);
    size->cx = ModelWidth(m, std::u16string_view(text ? text : u"", std::size_t(length)));
    size->cy = m.height;
    return TRUE;
  });
}

int GetTextFaceW(HDC dc, int count, LPWSTR face) {
  return WithSurface(dc, 0, [&](Dc& d) -> int {
    const LOGFONTW& log = CurrentFont(d)->log;
    int length = 0;
    while (length < LF_FACESIZE && log.lfFaceName[length]) ++length;
    // A null buffer asks for the size needed, with the final zero; otherwise the result counts the
    // characters copied, without it. "Arial" gives 6 and 5, and a count of 4 copies "Ari" and
    // returns 3.
    if (!face) return length + 1;
    if (count <= 0) return 0;
    int n = std::min(length, count - 1);
    std::memcpy(face, log.lfFaceName, std::size_t(n) * sizeof(WCHAR));
    face[n] = 0;
    return n;
  });
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  return WithSurface(dc, FALSE, [&](Dc& d) -> BOOL {
    if (length < 0 || (!text && length > 0)) return FALSE;
    std::size_t from = Log().runs.size();
    DrawRun(d, Target(d), x, y, std::u16string_view(text ? text : u"", std::size_t(length)), RunOptions{});
    StampRuns(dc, from);
    return TRUE;
  });
}

// ETO_OPAQUE fills the rectangle with the background colour first;
// ETO_CLIPPED keeps the text inside it.  Per-character advances (dx) are
// not supported and the model's advances are used.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* /*dx*/) {
  return WithSurface(dc, FALSE, [&](Dc& d) -> BOOL {
    if (!text && length > 0) return FALSE;
    // The text is treated as characters from here on, so glyph indices are refused.
    if (options & ETO_GLYPH_INDEX) return FALSE;
    RunOptions run;
    Mapping map = LogicalToDevice(d.state);
    // The opaque rectangle stays logical because DrawRun maps it, while the clip has to be a
    // device region and is mapped here.
    if (rect && (options & ETO_OPAQUE)) run.opaque_rect = *rect;
    if (rect && (options & ETO_CLIPPED)) {
      POINT a = map.Map(rect->left, rect->top), c = map.Map(rect->right, rect->bottom);
      run.clip = Region::FromRect(std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y));
    }
    std::size_t from = Log().runs.size();
    if (length == 0) {
      // Only the opaque rectangle.
      Raster* r = Target(d);
      // Leaves without calling DrawRun, so filling a rectangle alone logs no run.
      if (r && run.opaque_rect) {
        POINT a = map.Map(rect->left, rect->top), c = map.Map(rect->right, rect->bottom);
        Brush bk;
        bk.log = {BS_SOLID, d.state.bk_color, 0};
        FillSpans(d, *r,
                  Region::FromRect(std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)), bk,
                  false);
      }
      return TRUE;
    }
    DrawRun(d, Target(d), x, y, std::u16string_view(text, length), run);
    StampRuns(dc, from);
    return TRUE;
  });
}

int DrawTextExW(HDC dc, LPWSTR text, int length, RECT* rect, UINT format, LPDRAWTEXTPARAMS params) {
  return WithSurface(dc, 0, [&](Dc& d) -> int {
    if (!rect || !text) return 0;
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
    // Any negative length, not only -1, means that the text ends at its zero.
    std::size_t n = length < 0 ? plat::WideLength(text) : std::size_t(length);
    std::u16string modified;
    std::size_t from = Log().runs.size();
    int result = DoDrawText(d, std::u16string_view(text, n), rect, format, params,
                            (format & DT_MODIFYSTRING) ? &modified : nullptr);
    StampRuns(dc, from);
    // Written back only for zero-terminated text that came out as one line. For a text of 10
    // characters room is 14, so at most 13 characters and the zero are stored.
    if ((format & DT_MODIFYSTRING) && !modified.empty() && length < 0) {
      // The buffer holds the text and room for the ellipsis (four more
      // characters), as Windows asks of the caller.
      std::size_t room = n + 4;
      std::size_t count = std::min(modified.size(), room - 1);
      std::memcpy(text, modified.data(), count * sizeof(WCHAR));
      text[count] = 0;
    }
    return result;
  });
}

int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format) {
  return WithSurface(dc, 0, [&](Dc& d) -> int {
    if (!rect || !text) return 0;
    std::size_t n = length < 0 ? plat::WideLength(text) : std::size_t(length);
    std::u16string modified;
    std::size_t from = Log().runs.size();
    // DT_MODIFYSTRING needs a writable buffer: only DrawTextExW takes one.
    int result = DoDrawText(d, std::u16string_view(text, n), rect, format & ~DT_MODIFYSTRING, nullptr, nullptr);
    StampRuns(dc, from);
    return result;
  });
}

// The device fonts of a PostScript printer: the "*Font" entries of its
// driver's PPD (the data file), in file order; none for other drivers.
static std::vector<std::u16string> PpdDeviceFonts(const std::u16string& printer) {
  std::vector<std::u16string> fonts;
  std::u16string name = printer;
  HANDLE handle = nullptr;
  if (name.empty() || !OpenPrinterW(name.data(), &handle, nullptr)) return fonts;
  DWORD needed = 0;
  // The first call passes no buffer and asks only for the size, which the second call then uses.
  // If the size stays below that of the structure, the driver is not read and data_file remains
  // empty.
  GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  std::u16string data_file;
  if (needed >= sizeof(DRIVER_INFO_2W) && GetPrinterDriverW(handle, nullptr, 2, buffer.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    if (info->pDataFile) data_file = info->pDataFile;
  }
  ClosePrinter(handle);
  // The length test comes first, because size() - 4 would wrap around for a shorter name.
  if (data_file.size() < 4 || FoldName(data_file.substr(data_file.size() - 4)) != FoldName(u".ppd")) return fonts;
  // A file that cannot be opened yields no lines and so an empty list.
  std::ifstream in(plat::MapPath(data_file));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("*Font ", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    // "*Font " is six characters long, so the name runs from position 6 to the colon: "*Font
    // Courier: Standard" gives "Courier". A colon at position 6 would mean an empty name and is
    // passed over.
    if (colon != std::string::npos && colon > 6) fonts.push_back(plat::ToUtf16(line.substr(6, colon - 6)));
  }
  return fonts;
}

// Calls proc for every family (family null) or every style of one family;
// stops when proc answers 0 and returns the last answer.  The lock is not
// held while proc runs.
BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags) {
  static const struct {
    UINT charset;
    UINT code_page;
  } kSets[] = {{0, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},  {238, 1250}, {204, 1251},
               {161, 1253}, {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257}, {163, 1258}, {222, 874}};
  if (!info || flags != TCI_SRCCHARSET) return FALSE;
  // With TCI_SRCCHARSET the argument is the charset number itself cast to a pointer, so it must
  // not be dereferenced. A number missing from the table returns FALSE and leaves info as it was.
  const auto charset = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(source));
  for (const auto& set : kSets) {
    if (set.charset != charset) continue;
    *info = CHARSETINFO{};
    info->ciCharset = set.charset;
    info->ciACP = set.code_page;
    return TRUE;
  }
  return FALSE;
}

int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  if (!proc) return 0;
  // The items are complete copies, so proc can add fonts or change the families without disturbing
  // the loop that calls it.
  struct Item {
    ENUMLOGFONTW elf;
    NEWTEXTMETRICW ntm;
    DWORD type;
  };
  std::vector<Item> items;
  // A printer context without device fonts set lists its PPD's fonts; the
  // spooler is asked without the lock.
  std::optional<std::vector<std::u16string>> ppd_fonts;
  {
    State& s = GetState();
    std::u16string printer;
    {
      Lock lock(s.mutex);
      auto d = FindDc(dc);
      // The name stays empty, and no PPD is read, unless this is a printer context without fonts
      // of its own in the log.
      if (d && d->kind == DcKind::Printer && !Log().device_fonts.count(FoldName(d->printer))) printer = d->printer;
    }
    if (!printer.empty()) ppd_fonts = PpdDeviceFonts(printer);
  }
  {
    State& s = GetState();
    Lock lock(s.mutex);
    // Looked up again, since the context may have been deleted while the lock was released.
    auto d = FindDc(dc);
    if (!d) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    int dpi = DcDpiY(*d);
    auto add = [&](std::u16string_view face, bool fixed, int ff, bool bold, bool italic, DWORD type,
                   std::u16string_view full_name = {}) {
      Item item{};
      LOGFONTW& lf = item.elf.elfLogFont;
      // Scales with the resolution: 16 at 96 dpi becomes 32 at 192.
      lf.lfHeight = MulDivInt(16, dpi, 96);
      lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = italic ? 1 : 0;
      lf.lfCharSet = ANSI_CHARSET;
      lf.lfOutPrecision = type == TRUETYPE_FONTTYPE ? OUT_STROKE_PRECIS : OUT_DEVICE_PRECIS;
      lf.lfClipPrecision = CLIP_STROKE_PRECIS;
      lf.lfQuality = DRAFT_QUALITY;
      lf.lfPitchAndFamily = static_cast<BYTE>((fixed ? FIXED_PITCH : VARIABLE_PITCH) | ff);
      // The item starts zeroed and each copy stops one character short of its array, so all three
      // names end in a zero even when cut.
      std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
      std::memcpy(lf.lfFaceName, face.data(), n * sizeof(WCHAR));
      const char16_t* style = bold && italic ? u"Bold Italic" : bold ? u"Bold" : italic ? u"Italic" : u"Regular";
      std::u16string full(full_name.empty() ? face : full_name);
      // A bold or italic face gets its style added, as in "Arial Bold"; a regular one keeps the
      // bare name, and a given full name is used as it is.
      if (full_name.empty() && (bold || italic)) full += u" " + std::u16string(style);
      std::memcpy(item.elf.elfFullName, full.data(), std::min<std::size_t>(full.size(), LF_FULLFACESIZE - 1) * 2);
      std::u16string st(style);
      std::memcpy(item.elf.elfStyle, st.data(), std::min<std::size_t>(st.size(), LF_FACESIZE - 1) * 2);
      TEXTMETRICW tm;
      FillMetrics(ModelMetrics(lf, dpi), lf, &tm, dpi);
      if (type != TRUETYPE_FONTTYPE)
        tm.tmPitchAndFamily = static_cast<BYTE>((tm.tmPitchAndFamily & ~(TMPF_TRUETYPE | TMPF_VECTOR)) | TMPF_DEVICE);
      // NEWTEXTMETRICW begins with the same fields as TEXTMETRICW, so one copy fills that part.
      std::memcpy(&item.ntm, &tm, sizeof(tm));
      item.ntm.ntmFlags = (bold ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0) | (!bold && !italic ? NTM_REGULAR : 0);
      item.ntm.ntmSizeEM = 2048;
      item.ntm.ntmCellHeight = 2384;
      item.ntm.ntmAvgWidth = 1024;
      item.type = type;
      items.push_back(item);
    };
    std::u16string wanted = family ? FoldName(family) : std::u16string();
    std::vector<FontFamily> families;
    if (Log().families) {
      families = *Log().families;
    } else {
      for (const ModelFamily& f : ModelFamilies()) families.push_back({f.name, f.fixed, f.family, TRUETYPE_FONTTYPE});
    }
    for (const FontFamily& f : families) {
      if (family && FoldName(f.name) != wanted) continue;
      // A named family lists its own faces where it has some, and otherwise the four styles. With
      // no family asked for, each family gets one regular entry.
      if (family && !f.faces.empty()) {
        for (const std::u16string& face : f.faces) add(f.name, f.fixed, f.family, false, false, f.type, face);
      } else if (family) {
        // Bit 0 is bold and bit 1 italic, so 0 to 3 give regular, bold, italic and bold italic.
        for (int style = 0; style < 4; ++style) add(f.name, f.fixed, f.family, style & 1, style & 2, f.type);
      } else {
        add(f.name, f.fixed, f.family, false, false, f.type);
      }
    }
    if (d->kind == DcKind::Printer) {
      // Fonts set for the printer win over those of its PPD. The pointer into the map is good only
      // while the lock is held, and add copies what it needs before that ends.
      auto it = Log().device_fonts.find(FoldName(d->printer));
      const std::vector<std::u16string>* faces = it != Log().device_fonts.end() ? &it->second
                                                 : ppd_fonts                    ? &*ppd_fonts
                                                                                : nullptr;
      if (faces)
        for (const auto& face : *faces)
          if (!family || FoldName(face) == wanted) add(face, false, FF_DONTCARE, false, false, DEVICE_FONTTYPE);
    }
  }
  // An empty list returns 1, since 0 would mean that proc had stopped the enumeration.
  int result = 1;
  for (const Item& item : items) {
    // Both arguments point at the start of larger structures, which proc may cast back to. They
    // are gone once this function returns, so proc must copy what it wants to keep.
    result = proc(reinterpret_cast<const LOGFONTW*>(&item.elf), reinterpret_cast<const TEXTMETRICW*>(&item.ntm),
                  item.type, data);
    if (result == 0) break;
  }
  return result;
}

int EnumFontFamiliesExW(HDC dc, LOGFONTW* font, FONTENUMPROCW proc, LPARAM data, DWORD /*flags*/) {
  if (!font) return 0;
  // An empty face name asks for all families. The name is the only field read, so charset and
  // pitch do not narrow the list.
  return EnumFontFamiliesW(dc, font->lfFaceName[0] ? font->lfFaceName : nullptr, proc, data);
}

}  // extern "C"
