#include "tools/qvhost/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <lcms2.h>

#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashFont.h>
#include <splash/SplashPattern.h>
#include <splash/SplashPath.h>
#include <splash/SplashTypes.h>
#include <splash/SplashScreen.h>

#include "platform/gdi.h"
#include "platform/winddi.h"
#include "tools/qvhost/pdf_clip.h"
#include "tools/qvhost/pdf_flatten.h"
#include "tools/qvhost/pdf_text.h"

namespace qvhost {
namespace {

using namespace plat::ddi;
using qvtest::render::CoreDriverHarness;

// poppler's process-wide settings, made once on the first document.
void StartPoppler() {
  static std::once_flag once;
  std::call_once(once, [] { globalParams = std::make_unique<GlobalParams>(); });
}

// A point of the page's surface, in pixels.
struct DevicePoint {
  double x = 0;
  double y = 0;
};

// Where poppler's device space (the page at the job's resolution, its top
// left corner at the origin) lands on the job's page: scaled, then moved.
struct PageFit {
  double scale = 1;
  double x = 0;
  double y = 0;
  DevicePoint operator()(double px, double py) const { return {x + scale * px, y + scale * py}; }
};

// The line's attributes and the style array they point to.
struct Pen {
  LINEATTRS line{};
  std::vector<FLOAT_LONG> style;
};

// Builds a path of the DDI stand-in from device points, subpath by subpath.
class PathBuilder {
 public:
  void MoveTo(DevicePoint p) {
    path_.MoveTo(ToFix(p.x), ToFix(p.y));
    empty_ = false;
  }
  void LineTo(DevicePoint p) { path_.LineTo(ToFix(p.x), ToFix(p.y)); }
  void BezierTo(DevicePoint a, DevicePoint b, DevicePoint c) {
    path_.BezierTo({ToFix(a.x), ToFix(a.y)}, {ToFix(b.x), ToFix(b.y)}, {ToFix(c.x), ToFix(c.y)});
  }
  void Close() { path_.Close(); }
  bool empty() const { return empty_; }
  const Path& path() const { return path_; }

 private:
  Path path_;
  bool empty_ = true;
};

// The glyph outlines of the document's fonts, from Splash's font engine
// (FreeType over the embedded or substituted font file): the same glyphs
// poppler's own rasteriser draws.
class GlyphSource : public SplashOutputDev {
 public:
  GlyphSource() : SplashOutputDev(splashModeRGB8, 4, false, White()) {}
  using SplashOutputDev::doUpdateFont;

 private:
  static SplashColorPtr White() {
    static SplashColor white = {0xFF, 0xFF, 0xFF, 0};
    return white;
  }
};

// The output device: each drawing operation of the page becomes DDI calls
// through the harness, in device pixels of the job's page.
class DdiOutput : public OutputDev {
 public:
  DdiOutput(CoreDriverHarness& harness, GlyphSource& glyphs, PdfFonts& fonts, PageFit fit, SIZEL page,
            PageComposite& composite)
      : h_(harness), glyphs_(glyphs), fit_(fit), page_(page), regions_(page), composite_(composite),
        text_(fonts, {fit.scale, fit.x, fit.y, page}, [this](const GlyphRun& run, const Font& font, ULONG colour) {
          if (const Clip* clip = CurrentClip()) h_.TextOut(run, font, *clip, Brush::Solid(colour));
        }) {
    ClipState whole;
    whole.rect = {0, 0, page.cx, page.cy};
    clips_.push_back(std::move(whole));
    UseDocumentColours(*this);
  }

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  // Type 3 glyphs are content streams: poppler draws them through this
  // device like any other drawing.
  bool interpretType3Chars() override { return true; }
  bool beginType3Char(GfxState*, double, double, double, double, CharCode, const Unicode*, int) override {
    text_.Flush();
    return false;
  }
  bool needNonText() override { return true; }
  // A shading of every kind (1 to 7) goes as a picture of its area, and
  // drawing that is not opaque and normal as a picture of the page's
  // composite there (pdf_flatten.h).
  bool useShadedFills(int type) override { return type >= 1 && type <= 7; }
  bool functionShadedFill(GfxState* state, GfxFunctionShading*) override { return Shading(state); }
  bool axialShadedFill(GfxState* state, GfxAxialShading*, double, double) override { return Shading(state); }
  bool radialShadedFill(GfxState* state, GfxRadialShading*, double, double) override { return Shading(state); }
  bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading*) override { return Shading(state); }
  bool patchMeshShadedFill(GfxState* state, GfxPatchMeshShading*) override { return Shading(state); }
  void beginTransparencyGroup(GfxState* state, const double*, GfxColorSpace*, bool, bool, bool for_soft_mask) override {
    transparency_.BeginGroup(ClipArea(state), for_soft_mask);
  }
  void endTransparencyGroup(GfxState*) override { transparency_.EndGroup(); }
  void paintTransparencyGroup(GfxState* state, const double*) override {
    if (const std::optional<RECTL> area = transparency_.PaintGroup(state)) Composite(state, *area, nullptr);
  }
  void setSoftMask(GfxState*, const double*, bool, Function*, GfxColor*) override { transparency_.SetSoftMask(); }
  void clearSoftMask(GfxState*) override { transparency_.ClearSoftMask(); }

  void startPage(int page_number, GfxState*, XRef* xref) override {
    glyphs_.startPage(page_number, nullptr, xref);
  }
  void saveState(GfxState* state) override {
    text_.Flush();
    clips_.push_back(clips_.back());
    transparency_.Save(state);
  }
  void restoreState(GfxState*) override {
    text_.Flush();
    if (clips_.size() > 1) clips_.pop_back();
    transparency_.Restore();
  }
  void updateFont(GfxState*) override { font_dirty_ = true; }
  // Text of embedded TrueType fonts goes out in runs (pdf_text.h).
  void endPage() override { text_.Flush(); }

  void fill(GfxState* state) override { FillPath(state, false); }
  void eoFill(GfxState* state) override { FillPath(state, true); }
  void stroke(GfxState* state) override {
    if (FlattenedPath(state, true, false)) return;
    PathBuilder path = Build(state, state->getPath());
    if (path.empty()) return;
    const Clip* clip = CurrentClip();
    if (!clip) return;
    GfxRGB rgb;
    state->getStrokeRGB(&rgb);
    Pen pen = PenOf(state);
    h_.StrokePath(path.path(), *clip, Xform(), Brush::Solid(Colour(rgb)), pen.line);
  }
  void clip(GfxState* state) override { AddClip(state, false); }
  void eoClip(GfxState* state) override { AddClip(state, true); }
  // A line stroked with a pattern: the pattern is drawn through the
  // outline of the line.
  void clipToStrokePath(GfxState* state) override { AddShape({regions_.StrokeOutline(state, ToDevice(state)), false}); }
  void endTextObject(GfxState*) override {
    text_.Flush();
    if (text_clip_) AddShape({std::move(text_clip_), false});
    text_clip_.reset();
  }

  void drawChar(GfxState* state, double x, double y, double, double, double origin_x, double origin_y,
                CharCode code, int, const Unicode*, int) override;
  void drawImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colours, bool,
                 const int*, bool) override;
  void drawImageMask(GfxState* state, Object*, Stream* str, int width, int height, bool invert, bool,
                     bool) override;
  void drawMaskedImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colours, bool,
                       Stream* mask, int mask_width, int mask_height, bool invert, bool) override;
  void drawSoftMaskedImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colours,
                           bool, Stream* mask, int mask_width, int mask_height, GfxImageColorMap* mask_colours,
                           bool) override;

 private:
  // The coverage of a mask over the picture's samples: 0 (none) to 1
  // (whole), one value a sample, the mask's own grid sampled onto the
  // picture's.
  struct Coverage {
    std::vector<double> values;
    int width = 0, height = 0;
    double At(int u, int v, int picture_width, int picture_height) const {
      const int mu = std::min(width - 1, u * width / picture_width);
      const int mv = std::min(height - 1, v * height / picture_height);
      return values[static_cast<std::size_t>(mv) * static_cast<std::size_t>(width) + mu];
    }
  };
  // `key`: the ranges of a colour-key mask, whose samples are not painted.
  void DrawPicture(GfxState* state, Stream* str, int width, int height, GfxImageColorMap* colours,
                   const Coverage* coverage, const int* key = nullptr);
  // Flattening (pdf_flatten.h): each answers true when the drawing is
  // done, hidden within a group or gone as a picture of the composite.
  bool Shading(GfxState* state);
  bool FlattenedPath(GfxState* state, bool stroke, bool even_odd);
  bool FlattenedGlyph(GfxState* state, double x, double y, double origin_x, double origin_y);
  bool FlattenedPicture(GfxState* state, Stream* inline_samples, int width, int height, int components, int bits);
  // The device pixels of the clip's bounds, within `bounds` when given.
  RECTL ClipArea(GfxState* state, const RECTL* bounds = nullptr) const;
  // The composite of `area` as a picture, clipped to the clip and `shape`.
  void Composite(GfxState* state, const RECTL& area, const ClipShape* shape);
  static ULONG Colour(const GfxRGB& rgb) {
    return DeviceColour(static_cast<BYTE>(colToByte(rgb.r)), static_cast<BYTE>(colToByte(rgb.g)),
                        static_cast<BYTE>(colToByte(rgb.b)));
  }
  DevicePoint Device(GfxState* state, double x, double y) const {
    double dx = 0, dy = 0;
    state->transform(x, y, &dx, &dy);
    return fit_(dx, dy);
  }
  // Walks the path in device pixels: `sink` takes MoveTo, LineTo,
  // BezierTo and Close.  Every subpath of a clip is closed (`close_all`),
  // as filling closes it.
  template <typename Sink>
  void Walk(GfxState* state, const GfxPath* path, bool close_all, Sink& sink) const {
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const GfxSubpath* sub = path->getSubpath(i);
      const int n = sub->getNumPoints();
      if (n < 1) continue;
      sink.MoveTo(Device(state, sub->getX(0), sub->getY(0)));
      for (int j = 1; j < n;) {
        if (sub->getCurve(j) && j + 2 < n) {
          sink.BezierTo(Device(state, sub->getX(j), sub->getY(j)), Device(state, sub->getX(j + 1), sub->getY(j + 1)),
                        Device(state, sub->getX(j + 2), sub->getY(j + 2)));
          j += 3;
        } else {
          sink.LineTo(Device(state, sub->getX(j), sub->getY(j)));
          ++j;
        }
      }
      if (close_all || sub->isClosed()) sink.Close();
    }
  }
  PathBuilder Build(GfxState* state, const GfxPath* path) const {
    PathBuilder out;
    Walk(state, path, false, out);
    return out;
  }
  // The path in Splash's form, in device pixels.
  std::shared_ptr<SplashPath> SplashOf(GfxState* state, const GfxPath* path) const {
    struct SplashSink {
      std::shared_ptr<SplashPath> path = std::make_shared<SplashPath>();
      void MoveTo(DevicePoint p) { path->moveTo(p.x, p.y); }
      void LineTo(DevicePoint p) { path->lineTo(p.x, p.y); }
      void BezierTo(DevicePoint a, DevicePoint b, DevicePoint c) { path->curveTo(a.x, a.y, b.x, b.y, c.x, c.y); }
      void Close() { path->close(); }
    } sink;
    Walk(state, path, true, sink);
    return sink.path;
  }

  void FillPath(GfxState* state, bool even_odd) {
    if (FlattenedPath(state, false, even_odd)) return;
    PathBuilder path = Build(state, state->getPath());
    if (path.empty()) return;
    const Clip* clip = CurrentClip();
    if (!clip) return;
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    h_.FillPath(path.path(), *clip, Brush::Solid(Colour(rgb)), even_odd ? FP_ALTERNATEMODE : FP_WINDINGMODE);
  }

  Pen PenOf(GfxState* state) const {
    Pen pen;
    const double width = state->getTransformedLineWidth() * fit_.scale;
    if (width < 1.0) {
      // The thinnest line the device draws: a cosmetic pen of one pixel.
      pen.line.elWidth.l = 1;
    } else {
      pen.line.fl = LA_GEOMETRIC;
      pen.line.elWidth.e = static_cast<FLOATL>(width);
      pen.line.iJoin = state->getLineJoin() == 1 ? JOIN_ROUND : state->getLineJoin() == 2 ? JOIN_BEVEL : JOIN_MITER;
      pen.line.iEndCap = state->getLineCap() == 1   ? ENDCAP_ROUND
                         : state->getLineCap() == 2 ? ENDCAP_SQUARE
                                                    : ENDCAP_BUTT;
      pen.line.eMiterLimit = static_cast<FLOATL>(state->getMiterLimit());
    }
    double phase = 0;
    const std::vector<double>& dash = state->getLineDash(&phase);
    const double unit = state->getTransformedLineWidth() / std::max(state->getLineWidth(), 1e-9) * fit_.scale;
    double total = 0;
    for (double d : dash) total += d;
    if (!dash.empty() && total > 0 && (pen.line.fl & LA_GEOMETRIC)) {
      // An odd count repeats once, as the dash array's rule says.
      const std::size_t count = dash.size() % 2 ? dash.size() * 2 : dash.size();
      for (std::size_t i = 0; i < count; ++i) {
        FLOAT_LONG entry{};
        entry.e = static_cast<FLOATL>(std::max(dash[i % dash.size()] * unit, 1.0));
        pen.style.push_back(entry);
      }
      pen.line.fl |= LA_STYLED;
      pen.line.cstyle = static_cast<ULONG>(pen.style.size());
      pen.line.pstyle = pen.style.data();
      pen.line.elStyleState.e = static_cast<FLOATL>(phase * unit);
    }
    return pen;
  }

  void AddClip(GfxState* state, bool even_odd) {
    ClipState& clip = clips_.back();
    clip.region_known = false;
    const GfxPath* path = state->getPath();
    // An upright rectangle narrows the clip's rectangle.
    if (path->getNumSubpaths() == 1) {
      const GfxSubpath* sub = path->getSubpath(0);
      const int n = sub->getNumPoints();
      bool upright = n == 4 || n == 5;
      std::vector<DevicePoint> corners;
      for (int j = 0; upright && j < n; ++j) {
        if (sub->getCurve(j)) upright = false;
        corners.push_back(Device(state, sub->getX(j), sub->getY(j)));
      }
      if (upright && n == 5 && (std::fabs(corners[4].x - corners[0].x) > 0.01 ||
                                std::fabs(corners[4].y - corners[0].y) > 0.01))
        upright = false;
      for (int j = 0; upright && j < 4; ++j) {
        const DevicePoint a = corners[j], b = corners[(j + 1) % 4];
        if (std::fabs(a.x - b.x) > 0.01 && std::fabs(a.y - b.y) > 0.01) upright = false;
      }
      if (upright) {
        double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
        for (int j = 1; j < 4; ++j) {
          left = std::min(left, corners[j].x), right = std::max(right, corners[j].x);
          top = std::min(top, corners[j].y), bottom = std::max(bottom, corners[j].y);
        }
        clip.rect.left = std::max<LONG>(clip.rect.left, std::lround(left));
        clip.rect.top = std::max<LONG>(clip.rect.top, std::lround(top));
        clip.rect.right = std::min<LONG>(clip.rect.right, std::lround(right));
        clip.rect.bottom = std::min<LONG>(clip.rect.bottom, std::lround(bottom));
        return;
      }
    }
    AddShape({SplashOf(state, path), even_odd});
  }

  // The clip of the drawing as GDI hands it over, or null when nothing of
  // the page is left to draw on: the graphics state's clip, narrowed by
  // `extra` for one drawing.
  const Clip* CurrentClip(const ClipShape* extra = nullptr) {
    ClipState& state = clips_.back();
    if (extra) {
      extra_region_ = Region(state, extra);
      return extra_region_ ? &*extra_region_ : nullptr;
    }
    if (!state.region_known) {
      state.region = Region(state, nullptr);
      state.region_known = true;
    }
    return state.region ? &*state.region : nullptr;
  }
  std::optional<Clip> Region(const ClipState& state, const ClipShape* extra) { return regions_.Region(state, extra); }
  // A clip path of the graphics state's: its clip narrowed by it.
  void AddShape(ClipShape shape) {
    clips_.back().shapes.push_back(std::move(shape));
    clips_.back().region_known = false;
  }
  // User space onto the job's page.
  Affine ToDevice(GfxState* state) const {
    const double* m = state->getCTM();
    const double s = fit_.scale;
    return {s * m[0], s * m[1], s * m[2], s * m[3], s * m[4] + fit_.x, s * m[5] + fit_.y};
  }

  CoreDriverHarness& h_;
  GlyphSource& glyphs_;
  PageFit fit_;
  SIZEL page_;
  ClipRegions regions_;
  std::vector<ClipState> clips_;
  // The glyph outlines of text shown as a clip, the clip at the text
  // object's end.
  std::shared_ptr<SplashPath> text_clip_;
  std::optional<Clip> extra_region_;
  bool font_dirty_ = true;
  PageComposite& composite_;
  TransparencyState transparency_;
  PdfText text_;
};

void DdiOutput::drawChar(GfxState* state, double x, double y, double, double, double origin_x, double origin_y,
                         CharCode code, int, const Unicode*, int) {
  if (FlattenedGlyph(state, x, y, origin_x, origin_y)) return;
  const int render = state->getRender() & 3;
  const bool clips = state->getRender() & 4;
  if (render == 3 && !clips) return;  // invisible text
  if (text_.Add(state, x, y, origin_x, origin_y, code)) return;
  text_.Flush();
  if (font_dirty_) {
    glyphs_.updateCTM(state, 1, 0, 0, 1, 0, 0);
    glyphs_.doUpdateFont(state);
    font_dirty_ = false;
  }
  SplashFont* font = glyphs_.getCurrentFont();
  if (!font) return;
  if (clips) {
    if (!text_clip_) text_clip_ = std::make_shared<SplashPath>();
    AppendGlyph(*text_clip_, *font, static_cast<int>(code), x - origin_x, y - origin_y, ToDevice(state));
  }
  if (render == 3) return;
  std::unique_ptr<SplashPath> outline(font->getGlyphPath(static_cast<int>(code)));
  if (!outline || outline->getLength() == 0) return;
  // The outline is in user space about the glyph's origin.
  const double ox = x - origin_x, oy = y - origin_y;
  PathBuilder path;
  for (int i = 0; i < outline->getLength();) {
    double px = 0, py = 0;
    unsigned char flag = 0;
    outline->getPoint(i, &px, &py, &flag);
    const DevicePoint p = Device(state, ox + px, oy + py);
    if (flag & splashPathFirst) {
      path.MoveTo(p);
      ++i;
    } else if ((flag & splashPathCurve) && i + 2 < outline->getLength()) {
      double bx = 0, by = 0, cx = 0, cy = 0;
      unsigned char f2 = 0;
      outline->getPoint(i + 1, &bx, &by, &f2);
      outline->getPoint(i + 2, &cx, &cy, &f2);
      path.BezierTo(p, Device(state, ox + bx, oy + by), Device(state, ox + cx, oy + cy));
      flag = f2;
      i += 3;
    } else {
      path.LineTo(p);
      ++i;
    }
    if (flag & splashPathLast) path.Close();
  }
  if (path.empty()) return;
  const Clip* clip = CurrentClip();
  if (!clip) return;
  if (render == 0 || render == 2) {
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    h_.FillPath(path.path(), *clip, Brush::Solid(Colour(rgb)), FP_WINDINGMODE);
  }
  if (render == 1 || render == 2) {
    GfxRGB rgb;
    state->getStrokeRGB(&rgb);
    Pen pen = PenOf(state);
    h_.StrokePath(path.path(), *clip, Xform(), Brush::Solid(Colour(rgb)), pen.line);
  }
}

bool DdiOutput::Shading(GfxState* state) {
  // The clip holds the shading's bounds and, for a pattern, the shape it
  // fills.
  if (!transparency_.Hidden()) Composite(state, ClipArea(state), nullptr);
  return true;
}

RECTL DdiOutput::ClipArea(GfxState* state, const RECTL* bounds) const {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  state->getClipBBox(&xmin, &ymin, &xmax, &ymax);
  const DevicePoint low = fit_(xmin, ymin), high = fit_(xmax, ymax);
  RECTL area{static_cast<LONG>(std::floor(low.x)), static_cast<LONG>(std::floor(low.y)),
             static_cast<LONG>(std::ceil(high.x)), static_cast<LONG>(std::ceil(high.y))};
  if (bounds) {
    area.left = std::max(area.left, bounds->left), area.top = std::max(area.top, bounds->top);
    area.right = std::min(area.right, bounds->right), area.bottom = std::min(area.bottom, bounds->bottom);
  }
  return area;
}

void DdiOutput::Composite(GfxState* state, const RECTL& wanted, const ClipShape* shape) {
  const RECTL& rect = clips_.back().rect;
  const RECTL area = ClipArea(state, &wanted);
  const RECTL within{std::max({area.left, rect.left, LONG{0}}), std::max({area.top, rect.top, LONG{0}}),
                     std::min({area.right, rect.right, page_.cx}), std::min({area.bottom, rect.bottom, page_.cy})};
  if (within.right <= within.left || within.bottom <= within.top) return;
  const Clip* clip = CurrentClip(shape);
  if (!clip) return;
  const Surface picture = composite_.Picture(within);
  h_.StretchBlt(picture, within, {0, 0, within.right - within.left, within.bottom - within.top}, *clip,
                Xlate::Trivial());
}

// The bounds of device points, a pixel wider all round and `pad` more.
struct Bounds {
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  void Add(DevicePoint p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  RECTL Rect(double pad) const {
    if (left > right) return {0, 0, 0, 0};
    return {static_cast<LONG>(std::floor(left - pad - 1)), static_cast<LONG>(std::floor(top - pad - 1)),
            static_cast<LONG>(std::ceil(right + pad + 1)), static_cast<LONG>(std::ceil(bottom + pad + 1))};
  }
};

bool DdiOutput::FlattenedPath(GfxState* state, bool stroke, bool even_odd) {
  if (transparency_.Hidden()) return true;
  if (!transparency_.Flattens(state, stroke)) return false;
  const GfxPath* path = state->getPath();
  Bounds bounds;
  for (int i = 0; i < path->getNumSubpaths(); ++i) {
    const GfxSubpath* sub = path->getSubpath(i);
    for (int j = 0; j < sub->getNumPoints(); ++j) bounds.Add(Device(state, sub->getX(j), sub->getY(j)));
  }
  if (stroke) {
    // A miter reaches out at most the miter limit's half widths.
    const double half = state->getTransformedLineWidth() * fit_.scale / 2;
    const RECTL area = bounds.Rect(half * std::max(1.0, state->getLineJoin() == 0 ? state->getMiterLimit() : 1.0));
    Composite(state, area, nullptr);
  } else {
    const ClipShape shape{SplashOf(state, path), even_odd};
    Composite(state, bounds.Rect(0), &shape);
  }
  return true;
}

bool DdiOutput::FlattenedGlyph(GfxState* state, double x, double y, double origin_x, double origin_y) {
  if (transparency_.Hidden()) return true;
  const int render = state->getRender() & 3;
  if (render == 3) return false;
  const bool fills = render != 1, strokes = render != 0;
  if (!(fills && transparency_.Flattens(state, false)) && !(strokes && transparency_.Flattens(state, true)))
    return false;
  // The font's box about the glyph's origin, through the text matrix: the
  // glyph lies within it.
  double box[4] = {0, -0.3, 1, 1};
  if (const std::shared_ptr<GfxFont>& font = state->getFont()) {
    const double* b = font->getFontBBox();
    if (b[2] > b[0] && b[3] > b[1]) std::copy(b, b + 4, box);
  }
  const double* t = state->getTextMat();
  const double size = state->getFontSize(), across = size * state->getHorizScaling();
  const double ox = x - origin_x, oy = y - origin_y;
  Bounds bounds;
  for (int corner = 0; corner < 4; ++corner) {
    const double tx = box[corner & 1 ? 2 : 0] * across, ty = box[corner & 2 ? 3 : 1] * size;
    bounds.Add(Device(state, ox + t[0] * tx + t[2] * ty, oy + t[1] * tx + t[3] * ty));
  }
  Composite(state, bounds.Rect(strokes ? state->getTransformedLineWidth() * fit_.scale : 0), nullptr);
  return true;
}

bool DdiOutput::FlattenedPicture(GfxState* state, Stream* inline_samples, int width, int height, int components,
                                 int bits) {
  const bool hidden = transparency_.Hidden();
  if (!hidden && !transparency_.Flattens(state, false)) return false;
  // Samples in the content stream are read through, so that what follows
  // them is read as content.
  if (inline_samples && width > 0 && height > 0 && components > 0) {
    ImageStream samples(inline_samples, width, components, bits);
    samples.reset();
    for (int v = 0; v < height && samples.getLine(); ++v) {
    }
    samples.close();
  }
  if (hidden) return true;
  Bounds bounds;
  for (int corner = 0; corner < 4; ++corner) bounds.Add(Device(state, corner & 1, corner >> 1));
  Composite(state, bounds.Rect(0), nullptr);
  return true;
}

// Where a picture's unit square lands: the device points of its first
// row's first pixel corner, the step of a column and the step of a row.
struct ImagePlace {
  DevicePoint origin, column, row;  // column and row: the whole width and height
};

ImagePlace PlaceOf(GfxState* state, const PageFit& fit) {
  auto device = [&](double x, double y) {
    double dx = 0, dy = 0;
    state->transform(x, y, &dx, &dy);
    return fit(dx, dy);
  };
  // Image space: the first row is at the top of the unit square (y = 1).
  const DevicePoint p00 = device(0, 1), p10 = device(1, 1), p01 = device(0, 0);
  return {p00, {p10.x - p00.x, p10.y - p00.y}, {p01.x - p00.x, p01.y - p00.y}};
}

// A picture of device pixels: its samples laid out the way the page shows
// them (flipped or turned by a quarter), or resampled into its bounding box
// when it is turned by another angle or skewed.
struct Placed {
  Surface bitmap;
  RECTL destination{0, 0, 0, 0};
  RECTL source{0, 0, 0, 0};
  std::optional<ClipShape> outline;  // the parallelogram, for a resampled picture
};

// `sample(u, v)` is the value of column u, row v of the picture (width x
// height).  `set(bitmap, x, y, value)` writes one pixel.  `max_pixels`
// bounds a resampled bitmap.
template <typename Sample>
Placed PlacePicture(const ImagePlace& at, int width, int height, ULONG format, Sample sample, SIZEL page,
                    bool device_resolution) {
  Placed out;
  const double eps = 0.01;
  const bool columns_along_x = std::fabs(at.column.y) < eps && std::fabs(at.row.x) < eps;
  const bool columns_along_y = std::fabs(at.column.x) < eps && std::fabs(at.row.y) < eps;
  if ((columns_along_x || columns_along_y) && !device_resolution) {
    const DevicePoint far{at.origin.x + at.column.x + at.row.x, at.origin.y + at.column.y + at.row.y};
    auto pixel = [](double v) { return static_cast<LONG>(std::lround(v)); };
    out.destination = {pixel(std::min(at.origin.x, far.x)), pixel(std::min(at.origin.y, far.y)),
                       pixel(std::max(at.origin.x, far.x)), pixel(std::max(at.origin.y, far.y))};
    const bool flip_u = columns_along_x ? at.column.x < 0 : at.column.y < 0;
    const bool flip_v = columns_along_x ? at.row.y < 0 : at.row.x < 0;
    const LONG bw = columns_along_x ? width : height, bh = columns_along_x ? height : width;
    out.bitmap = Surface::Bitmap(bw, bh, format);
    for (int v = 0; v < height; ++v)
      for (int u = 0; u < width; ++u) {
        const int su = flip_u ? width - 1 - u : u, sv = flip_v ? height - 1 - v : v;
        if (columns_along_x)
          out.bitmap.SetPixel(su, sv, sample(u, v));
        else
          out.bitmap.SetPixel(sv, su, sample(u, v));
      }
    out.source = {0, 0, bw, bh};
    return out;
  }
  // Resampled: each pixel of the bounding box takes the sample under its
  // centre, at the device's resolution or the picture's own, whichever is
  // coarser (a mask at the device's).
  const DevicePoint corners[4] = {at.origin,
                                  {at.origin.x + at.column.x, at.origin.y + at.column.y},
                                  {at.origin.x + at.row.x, at.origin.y + at.row.y},
                                  {at.origin.x + at.column.x + at.row.x, at.origin.y + at.column.y + at.row.y}};
  double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
  for (const DevicePoint& c : corners) {
    left = std::min(left, c.x), right = std::max(right, c.x);
    top = std::min(top, c.y), bottom = std::max(bottom, c.y);
  }
  out.destination = {std::max<LONG>(0, std::lround(left)), std::max<LONG>(0, std::lround(top)),
                     std::min<LONG>(page.cx, std::lround(right)), std::min<LONG>(page.cy, std::lround(bottom))};
  const LONG dw = out.destination.right - out.destination.left, dh = out.destination.bottom - out.destination.top;
  if (dw <= 0 || dh <= 0) return out;
  double step = 1;  // device pixels per bitmap pixel
  if (!device_resolution) {
    const double along = std::max(std::hypot(at.column.x, at.column.y) / width, 1e-9);
    const double down = std::max(std::hypot(at.row.x, at.row.y) / height, 1e-9);
    step = std::max(1.0, std::min(along, down));
  }
  const LONG bw = std::max<LONG>(1, std::lround(dw / step)), bh = std::max<LONG>(1, std::lround(dh / step));
  out.bitmap = Surface::Bitmap(bw, bh, format);
  const double det = at.column.x * at.row.y - at.column.y * at.row.x;
  if (std::fabs(det) < 1e-12) return Placed{};
  for (LONG by = 0; by < bh; ++by)
    for (LONG bx = 0; bx < bw; ++bx) {
      const double px = out.destination.left + (bx + 0.5) * dw / bw - at.origin.x;
      const double py = out.destination.top + (by + 0.5) * dh / bh - at.origin.y;
      // Solve p = u * column + v * row for the unit square's (u, v).
      const double u = (px * at.row.y - py * at.row.x) / det;
      const double v = (at.column.x * py - at.column.y * px) / det;
      const int su = std::clamp(static_cast<int>(std::floor(u * width)), 0, width - 1);
      const int sv = std::clamp(static_cast<int>(std::floor(v * height)), 0, height - 1);
      out.bitmap.SetPixel(bx, by, sample(su, sv));
    }
  out.source = {0, 0, bw, bh};
  auto parallelogram = std::make_shared<SplashPath>();
  parallelogram->moveTo(corners[0].x, corners[0].y);
  parallelogram->lineTo(corners[1].x, corners[1].y);
  parallelogram->lineTo(corners[3].x, corners[3].y);
  parallelogram->lineTo(corners[2].x, corners[2].y);
  parallelogram->close();
  out.outline = ClipShape{parallelogram, false};
  return out;
}

void DdiOutput::drawImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colours,
                          bool, const int* mask_colours, bool) {
  if (FlattenedPicture(state, str, width, height, colours->getNumPixelComps(), colours->getBits())) return;
  DrawPicture(state, str, width, height, colours, nullptr, mask_colours);
}

// A picture with a mask: DDI has no transparency, so the picture is
// flattened against the white paper, as a print system flattens a
// transparent picture for a driver: each sample is its colour where the
// mask covers it, white where it does not, mixed in between.
void DdiOutput::drawMaskedImage(GfxState* state, Object*, Stream* str, int width, int height,
                                GfxImageColorMap* colours, bool, Stream* mask, int mask_width, int mask_height,
                                bool invert, bool) {
  if (FlattenedPicture(state, nullptr, width, height, 0, 0)) return;
  if (mask_width <= 0 || mask_height <= 0) return DrawPicture(state, str, width, height, colours, nullptr);
  Coverage coverage{std::vector<double>(static_cast<std::size_t>(mask_width) * static_cast<std::size_t>(mask_height)),
                    mask_width, mask_height};
  ImageStream samples(mask, mask_width, 1, 1);
  samples.reset();
  // As a stencil: a sample of 0 shows the picture (1 with an inverted decode).
  for (int v = 0; v < mask_height; ++v) {
    unsigned char* line = samples.getLine();
    if (!line) break;
    for (int u = 0; u < mask_width; ++u)
      coverage.values[static_cast<std::size_t>(v) * static_cast<std::size_t>(mask_width) + u] =
          (line[u] != 0) == invert ? 1.0 : 0.0;
  }
  samples.close();
  DrawPicture(state, str, width, height, colours, &coverage);
}

void DdiOutput::drawSoftMaskedImage(GfxState* state, Object*, Stream* str, int width, int height,
                                    GfxImageColorMap* colours, bool, Stream* mask, int mask_width, int mask_height,
                                    GfxImageColorMap* mask_colours, bool) {
  if (FlattenedPicture(state, nullptr, width, height, 0, 0)) return;
  if (mask_width <= 0 || mask_height <= 0 || !mask_colours || !mask_colours->isOk())
    return DrawPicture(state, str, width, height, colours, nullptr);
  Coverage coverage{std::vector<double>(static_cast<std::size_t>(mask_width) * static_cast<std::size_t>(mask_height)),
                    mask_width, mask_height};
  const int components = mask_colours->getNumPixelComps();
  ImageStream samples(mask, mask_width, components, mask_colours->getBits());
  samples.reset();
  // A soft mask's grey level is its coverage.
  for (int v = 0; v < mask_height; ++v) {
    unsigned char* line = samples.getLine();
    if (!line) break;
    for (int u = 0; u < mask_width; ++u) {
      GfxGray grey;
      mask_colours->getGray(line + static_cast<std::ptrdiff_t>(u) * components, &grey);
      coverage.values[static_cast<std::size_t>(v) * static_cast<std::size_t>(mask_width) + u] = colToDbl(grey);
    }
  }
  samples.close();
  DrawPicture(state, str, width, height, colours, &coverage);
}

void DdiOutput::DrawPicture(GfxState* state, Stream* str, int width, int height, GfxImageColorMap* colours,
                            const Coverage* coverage, const int* key) {
  if (width <= 0 || height <= 0 || !colours || !colours->isOk()) return;
  const int components = colours->getNumPixelComps();
  const int bits = colours->getBits();
  ImageStream image(str, width, components, bits);
  image.reset();
  // One component of at most 8 bits (grey, an indexed palette, a
  // separation): the picture keeps its indices with a palette of their
  // colours, in 1, 4 or 8 bits.  Anything else, and a masked picture: 24
  // bits of RGB.
  const bool palette = components == 1 && bits <= 8 && !coverage;
  std::vector<ULONG> table;
  ULONG format = BMF_24BPP;
  if (palette) {
    table.resize(std::size_t{1} << bits);
    for (std::size_t i = 0; i < table.size(); ++i) {
      unsigned char index = static_cast<unsigned char>(i);
      GfxRGB rgb;
      colours->getRGB(&index, &rgb);
      table[i] = Colour(rgb);
    }
    format = bits == 1 ? BMF_1BPP : bits <= 4 ? BMF_4BPP : BMF_8BPP;
  }
  std::vector<ULONG> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<bool> shown(key ? samples.size() : 0);
  // The key's ranges on the samples as poppler reads them: 16-bit samples
  // come as their high bytes.
  std::vector<int> ranges;
  if (key) ranges.assign(key, key + 2 * components);
  if (bits == 16)
    for (int& limit : ranges) limit >>= 8;
  for (int v = 0; v < height; ++v) {
    unsigned char* line = image.getLine();
    if (!line) break;
    ULONG* row = &samples[static_cast<std::size_t>(v) * static_cast<std::size_t>(width)];
    for (int u = 0; key && u < width; ++u)
      shown[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + u] =
          !InKeyRanges(line + static_cast<std::ptrdiff_t>(u) * components, components, ranges.data());
    if (palette) {
      for (int u = 0; u < width; ++u) row[u] = line[u];
    } else {
      for (int u = 0; u < width; ++u) {
        GfxRGB rgb;
        colours->getRGB(line + static_cast<std::ptrdiff_t>(u) * components, &rgb);
        if (coverage) {
          const double a = coverage->At(u, v, width, height);
          auto over_white = [a](GfxColorComp c) { return dblToCol(a * colToDbl(c) + (1.0 - a)); };
          rgb = {over_white(rgb.r), over_white(rgb.g), over_white(rgb.b)};
        }
        row[u] = Colour(rgb);
      }
    }
  }
  image.close();
  if (key) SpreadShown(samples, shown, width, height);
  const ImagePlace at = PlaceOf(state, fit_);
  const Placed placed = PlacePicture(
      at, width, height, format,
      [&](int u, int v) { return samples[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + u]; },
      page_, false);
  if (placed.destination.right <= placed.destination.left || placed.destination.bottom <= placed.destination.top)
    return;
  // A colour-keyed picture is drawn through the area of its shown samples.
  std::optional<ClipShape> area;
  if (key) {
    area = ShownSamples(shown, width, height,
                        {at.column.x / width, at.column.y / width, at.row.x / height, at.row.y / height, at.origin.x,
                         at.origin.y});
    if (!area) return;
  }
  const Clip* clip = CurrentClip(area ? &*area : placed.outline ? &*placed.outline : nullptr);
  if (!clip) return;
  const Xlate xlate = palette ? Xlate::Table(table) : Xlate::Trivial();
  h_.StretchBlt(placed.bitmap, placed.destination, placed.source, *clip, xlate);
}

void DdiOutput::drawImageMask(GfxState* state, Object*, Stream* str, int width, int height, bool invert, bool,
                              bool) {
  if (FlattenedPicture(state, str, width, height, 1, 1)) return;
  if (width <= 0 || height <= 0) return;
  ImageStream image(str, width, 1, 1);
  image.reset();
  // A sample of 0 paints (1 with an inverted decode).
  std::vector<BYTE> paint(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int v = 0; v < height; ++v) {
    unsigned char* line = image.getLine();
    if (!line) break;
    for (int u = 0; u < width; ++u)
      paint[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + u] = (line[u] != 0) == invert ? 1 : 0;
  }
  image.close();
  // The stencil at the device's resolution, its painted pixels set: a
  // blit whose raster operation paints the fill colour where the source is
  // set and leaves the page elsewhere (DSPDxax).
  const Placed placed = PlacePicture(
      PlaceOf(state, fit_), width, height, BMF_1BPP,
      [&](int u, int v) { return static_cast<ULONG>(paint[static_cast<std::size_t>(v) * width + u]); }, page_, true);
  if (placed.destination.right <= placed.destination.left || placed.destination.bottom <= placed.destination.top)
    return;
  const Clip* clip = CurrentClip(placed.outline ? &*placed.outline : nullptr);
  if (!clip) return;
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  const Brush brush = Brush::Solid(Colour(rgb));
  h_.BitBlt(placed.bitmap, placed.destination, {0, 0}, *clip, Xlate::Table({0x000000, 0xFFFFFF}), 0xE2E2, &brush);
}

}  // namespace

struct PdfDocument::Impl {
  std::string path;
  std::unique_ptr<PDFDoc> doc;
  GlyphSource glyphs;
  std::unique_ptr<PdfFonts> fonts;
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::Open(const std::string& path, std::string* error) {
  StartPoppler();
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
  if (!impl->doc->isOk()) {
    *error = path + " cannot be read as a PDF document (poppler error " +
             std::to_string(impl->doc->getErrorCode()) + ")";
    return nullptr;
  }
  if (impl->doc->getNumPages() < 1) {
    *error = path + " has no pages";
    return nullptr;
  }
  impl->glyphs.startDoc(impl->doc.get());
  impl->fonts = std::make_unique<PdfFonts>(impl->doc->getXRef());
  return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

int PdfDocument::PageCount() const { return impl_->doc->getNumPages(); }

void PdfDocument::DrawPage(int number, CoreDriverHarness& harness, LONG dpi, HDC dc) {
  PDFDoc& doc = *impl_->doc;
  // The sheet in the job's pixels, as the printer context tells an
  // application (the page's surface without one).
  SIZEL sheet = harness.surface()->sizlBitmap;
  if (dc && GetDeviceCaps(dc, PHYSICALWIDTH) > 0)
    sheet = {GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT)};
  double width = doc.getPageCropWidth(number) * dpi / 72.0;
  double height = doc.getPageCropHeight(number) * dpi / 72.0;
  if (doc.getPageRotate(number) % 180 != 0) std::swap(width, height);
  PageFit fit;
  // A page of the sheet's size (within 0.1 %, A4 of 595 or 595.28 points)
  // prints as it is; another is fitted to the sheet, keeping its
  // proportions, and centred: it prints as a page of the sheet's size would,
  // the printer's unprintable edges clipping both alike.
  if (std::fabs(width - sheet.cx) > 0.001 * sheet.cx || std::fabs(height - sheet.cy) > 0.001 * sheet.cy) {
    fit.scale = std::min(sheet.cx / width, sheet.cy / height);
    fit.x = (sheet.cx - width * fit.scale) / 2;
    fit.y = (sheet.cy - height * fit.scale) / 2;
  }
  // The page's composite for what is flattened, at the device's resolution.
  PageComposite composite(impl_->path, number, dpi * fit.scale, {static_cast<LONG>(std::lround(fit.x)), static_cast<LONG>(std::lround(fit.y))});
  DdiOutput output(harness, impl_->glyphs, *impl_->fonts, fit, sheet, composite);
  doc.displayPage(&output, number, dpi, dpi, 0, false, true, true);
}

}  // namespace qvhost
