// Regions and clipping.
#include "gdi_internal.h"

using namespace plat::gdi;

extern "C" {

int SelectClipRgn(HDC dc, HRGN region) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d) return ERROR;
  if (!region) {
    d->state.clip.reset();
    return SIMPLEREGION;
  }
  auto r = FindAs<RegionObject>(region, OBJ_REGION);
  if (!r) return ERROR;
  d->state.clip = r->region;
  return r->region.Complexity();
}

}  // extern "C"
