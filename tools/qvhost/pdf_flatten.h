// What DDI has no call for, flattened as a print system hands it to a
// driver: a shading of any kind, and drawing that is not opaque and normal
// (an opacity under 1, a blend mode other than Normal, a soft mask, a
// transparency group painted with one of those), go to the driver as a
// picture of their area.
//
// The picture is the page's composite there, as poppler's own rasteriser
// (Splash) composes it from the whole page at the device's resolution, with
// the colours matched as the DDI output matches them.  The composite is the
// finished page, so a picture of any part of it is right whenever it is
// drawn: what lies beneath is in it, and what the page draws later over the
// area is drawn again over the picture, opaque drawing by itself, drawing
// that is not opaque as another picture of the same composite.  So each
// area goes to the driver where it belongs in painting order, clipped to
// the clip of its drawing, and nothing needs the backdrop as it stands at
// that moment.  The page is rendered once, on the first drawing that needs
// it: a page that has none costs nothing more.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/winddi.h"

class GfxState;
class OutputDev;
class SplashBitmap;

namespace qvhost {

// Matches the document's colours to sRGB through lcms2: ICC-based ones by
// their own profiles, device CMYK by the CMYK profile Debian's Ghostscript
// ships (a press profile; without it poppler's own formula serves).  Both
// output devices of a page use it, so a picture of the composite has the
// colours the drawing calls have.
void UseDocumentColours(OutputDev& device);

// The page as Splash composes it at the device's resolution, rendered on
// first use.
class PageComposite {
 public:
  // Page `number` of the PDF file at `path`, at `dpi` dots an inch, its top
  // left corner at the device pixel `origin`.
  PageComposite(std::string path, int number, double dpi, POINTL origin);
  ~PageComposite();
  PageComposite(const PageComposite&) = delete;
  PageComposite& operator=(const PageComposite&) = delete;

  // The composite's pixels within `area` (device pixels, right and bottom
  // exclusive) as a 24-bit bitmap of the area's size; white off the page.
  plat::ddi::Surface Picture(const RECTL& area);

 private:
  void Render();

  std::string path_;
  int number_;
  double dpi_;
  POINTL origin_;
  bool rendered_ = false;
  std::unique_ptr<SplashBitmap> bitmap_;
};

// What of the graphics state makes drawing other than opaque and normal,
// and the transparency groups being drawn, saved and restored with the
// graphics state.
class TransparencyState {
 public:
  // A graphics state is saved (the state as it stands, before any change)
  // or restored.
  void Save(const GfxState* state);
  void Restore();
  // A soft mask is set or cleared in the current graphics state.
  void SetSoftMask() { stack_.back().soft_mask = true; }
  void ClearSoftMask() { stack_.back().soft_mask = false; }

  // Nothing drawn now shows by itself: it is a soft mask's group, or a
  // group whose whole area is flattened when it is painted.
  bool Hidden() const { return hidden_ > 0; }
  // Drawing now, a fill or a stroke, is not opaque and normal.
  bool Flattens(const GfxState* state, bool stroke) const;

  // A transparency group begins over `area` (device pixels), its drawing
  // ends, and it is painted: the area to flatten when the group is not a
  // plain pass-through (painted with an opacity under 1, a blend mode or a
  // soft mask), none when its drawing went to the driver as it was.
  void BeginGroup(const RECTL& area, bool for_soft_mask);
  void EndGroup();
  std::optional<RECTL> PaintGroup(const GfxState* state);

 private:
  struct Saved {
    bool soft_mask = false;
    // The state as it was saved paints a group other than plainly: the
    // group that begins in it takes the opacity, blend mode and soft mask
    // from the state before poppler resets them for the group's drawing.
    bool paints_flattened = false;
  };
  struct Group {
    RECTL area;
    bool for_soft_mask;
    bool hidden;
    bool ended = false;
  };
  std::vector<Saved> stack_{Saved{}};
  std::vector<Group> groups_;
  int hidden_ = 0;
};

}  // namespace qvhost
