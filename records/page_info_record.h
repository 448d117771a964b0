// The page information record: the render core's 44-byte answer to the
// page-information escape (0x5001), which the user interface's stamping
// code reads at each page end.  Little-endian: three flags (0: draw the
// watermark on a page of the handler's own at the document's end; 1: draw
// the watermark on this page; 2: draw the header and footer), then the two
// page areas (left, top, right, bottom) in dots: the cell's imageable area
// and the output paper's.
#pragma once

#include <cstdint>

namespace Qvpf {

struct PageInfoRecord {
  std::int32_t flags[3];
  float first[4];
  float second[4];
};
static_assert(sizeof(PageInfoRecord) == 44);

}  // namespace Qvpf
