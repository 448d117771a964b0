// The page kinds of qvhost print: what an application draws on each page of
// the job, through the hooked entry points of the rendering plug-in as GDI
// calls them.  Each kind is laid out in the pixels of a 600 dpi page and
// drawn in the job's own pixels: every coordinate, size, font height and
// pen width goes through the page's scale.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "tests/support/render_harness/render_harness.h"

namespace qvhost {

// A length of the 600 dpi layout in the pixels of a page of `dpi` dots an
// inch; at 600 dpi every length stays as it is.
struct PageScale {
  LONG dpi = 600;
  HDC dc = nullptr;  // the application's printer context (its device caps)
  LONG operator()(LONG pixels) const { return pixels * dpi / 600; }
  // A font height or a pen width.
  double Real(double pixels) const { return pixels * dpi / 600.0; }
  float Real(float pixels) const { return pixels * static_cast<float>(dpi) / 600.0f; }
};

using PageDrawer = std::function<void(qvtest::render::CoreDriverHarness&, const PageScale&)>;

// The kinds, in the order the usage names them: "grid", "shapes", "images"
// (a picture copied and stretched, a palette picture, a pattern fill, and a
// picture of each depth: 1, 4, 8, 16, 24 and 32 bits), "pictures" (1, 4, 8
// and 24 bits without a colour table, 24 bits through a colour
// translation), "text", "photo" (a photograph: smooth colour over the whole
// page), "lines" (strokes of every width and style), "label" (an address
// label with a bar code).
const std::vector<std::string>& PageKinds();
// The drawer of a kind; empty for an unknown one.
PageDrawer PageOfKind(const std::string& kind);

// Every kind draws within the square that a portrait and a landscape A4
// page share (4700 x 4700 pixels), below a band at the top where the
// document draws each page's number.
// The page's number in large figures (text of the sans face, 360 pixels to
// the em, its baseline at (400, 440)) in the band.
void DrawPageNumber(qvtest::render::CoreDriverHarness& h, const PageScale& s, int number);
// The page, its number drawn first.
PageDrawer NumberedPage(PageDrawer page, int number);

}  // namespace qvhost
