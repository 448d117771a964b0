#include "tools/qvhost/pdf_flatten.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <lcms2.h>

#include <GfxState.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashTypes.h>

namespace qvhost {

using plat::ddi::Surface;

void UseDocumentColours(OutputDev& device) {
  static const GfxLCMSProfilePtr srgb = make_GfxLCMSProfilePtr(cmsCreate_sRGBProfile());
  static const GfxLCMSProfilePtr cmyk = [] {
    const cmsHPROFILE profile = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
    return profile ? make_GfxLCMSProfilePtr(profile) : GfxLCMSProfilePtr{};
  }();
  device.setDisplayProfile(srgb);
  if (cmyk) device.setDefaultCMYKProfile(cmyk);
}

PageComposite::PageComposite(std::string path, int number, double dpi, POINTL origin)
    : path_(std::move(path)), number_(number), dpi_(dpi), origin_(origin) {}

PageComposite::~PageComposite() = default;

void PageComposite::Render() {
  rendered_ = true;
  // A document of its own: the page is being drawn through the other.
  PDFDoc doc(std::make_unique<GooString>(path_));
  if (!doc.isOk() || number_ < 1 || number_ > doc.getNumPages()) return;
  // Without smoothing, as a printer's raster is: each pixel takes the
  // colour of what covers its centre, as the drawing calls' pixels do.
  SplashColor white = {0xFF, 0xFF, 0xFF, 0xFF};
  SplashOutputDev splash(splashModeRGB8, 4, false, white);
  UseDocumentColours(splash);
  splash.setVectorAntialias(false);
  splash.setFontAntialias(false);
  splash.startDoc(&doc);
  doc.displayPage(&splash, number_, dpi_, dpi_, 0, false, true, true);
  bitmap_.reset(splash.takeBitmap());
}

Surface PageComposite::Picture(const RECTL& area) {
  if (!rendered_) Render();
  const LONG width = std::max<LONG>(1, area.right - area.left), height = std::max<LONG>(1, area.bottom - area.top);
  Surface picture = Surface::Bitmap(width, height, BMF_24BPP);
  const int page_width = bitmap_ ? bitmap_->getWidth() : 0, page_height = bitmap_ ? bitmap_->getHeight() : 0;
  for (LONG y = 0; y < height; ++y) {
    // A 24-bit bitmap keeps blue, green, red; Splash's red, green, blue.
    BYTE* row = picture.Row(y);
    const LONG sy = area.top + y - origin_.y;
    const SplashColorPtr source =
        sy >= 0 && sy < page_height ? bitmap_->getDataPtr() + static_cast<std::ptrdiff_t>(sy) * bitmap_->getRowSize()
                                    : nullptr;
    for (LONG x = 0; x < width; ++x) {
      const LONG sx = area.left + x - origin_.x;
      BYTE* pixel = row + 3 * x;
      if (!source || sx < 0 || sx >= page_width) {
        pixel[0] = pixel[1] = pixel[2] = 0xFF;
        continue;
      }
      const SplashColorPtr rgb = source + 3 * sx;
      pixel[0] = rgb[2];
      pixel[1] = rgb[1];
      pixel[2] = rgb[0];
    }
  }
  return picture;
}

void TransparencyState::Save(const GfxState* state) {
  Saved saved = stack_.back();
  saved.paints_flattened =
      state->getFillOpacity() < 1 || state->getBlendMode() != gfxBlendNormal || stack_.back().soft_mask;
  stack_.push_back(saved);
}

void TransparencyState::Restore() {
  if (stack_.size() > 1) stack_.pop_back();
}

bool TransparencyState::Flattens(const GfxState* state, bool stroke) const {
  const double opacity = stroke ? state->getStrokeOpacity() : state->getFillOpacity();
  return opacity < 1 || state->getBlendMode() != gfxBlendNormal || stack_.back().soft_mask;
}

void TransparencyState::BeginGroup(const RECTL& area, bool for_soft_mask) {
  // A soft mask's drawing makes the mask, never the page; a group painted
  // other than plainly shows only as its area flattened.
  const bool hidden = for_soft_mask || stack_.back().paints_flattened;
  groups_.push_back({area, for_soft_mask, hidden});
  hidden_ += hidden;
}

void TransparencyState::EndGroup() {
  auto open = std::find_if(groups_.rbegin(), groups_.rend(), [](const Group& g) { return !g.ended; });
  if (open == groups_.rend()) return;
  open->ended = true;
  hidden_ -= open->hidden;
  // A soft mask is set, not painted: its group is done.
  if (open->for_soft_mask) groups_.erase(std::next(open).base());
}

std::optional<RECTL> TransparencyState::PaintGroup(const GfxState* state) {
  if (groups_.empty() || !groups_.back().ended) return std::nullopt;
  const Group group = groups_.back();
  groups_.pop_back();
  if (group.hidden || Flattens(state, false)) return group.area;
  return std::nullopt;
}

}  // namespace qvhost
