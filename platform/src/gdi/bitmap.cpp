// Bitmaps.
#include "gdi_internal.h"

namespace plat::gdi {

void Bitmap::PullDib() {}
void Bitmap::PushDib() {}

}  // namespace plat::gdi
