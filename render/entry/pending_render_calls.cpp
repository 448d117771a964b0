/*
 * Two text calls that ignore their arguments and return fixed results: FALSE and 0.
 */
#include "render/entry/pending_render_calls.h"

namespace pending {

BOOL RmTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return FALSE;
}

}  // namespace pending

namespace pending {
int RmRemoveDownloadedFonts(RmPDEV*) { return 0; }
}  // namespace pending
