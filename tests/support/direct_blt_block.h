// A block of the direct-blit escape as an application builds it, for the
// tests and the fuzz targets: header at 0, image parameters at 40, image
// description at 72, destination rectangle at 92 (when given), data at 100.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/wintypes.h"
#include "render/core/graphics/rm_direct_blt.h"
#include "render/core/rm_bytes.h"

namespace qvtest {

// One chunk of a direct blit.
struct DirectBltChunk {
  DWORD total = 0, offset = 0;
  std::vector<BYTE> data;
  WORD id = 0, rotation = 0;
  DWORD format = 4, rop = kRmSrcCopy;
  SHORT x = 100, y = 200;
  WORD destination_width = 64, destination_height = 32, image_width = 16, image_height = 8;
  bool rect = false;
  SHORT zero = 0;

  std::vector<BYTE> Build() const {
    std::vector<BYTE> b(100 + data.size());
    RmPutDword(b.data() + 0, static_cast<DWORD>(b.size()));
    RmPutDword(b.data() + 8, 40);
    RmPutDword(b.data() + 12, total);
    RmPutDword(b.data() + 16, offset);
    RmPutDword(b.data() + 20, static_cast<DWORD>(data.size()));
    RmPutWord(b.data() + 24, id);
    RmPutWord(b.data() + 26, rotation);
    RmPutDword(b.data() + 36, rect ? 92 : 0);
    RmPutWord(b.data() + 44, static_cast<WORD>(x));
    RmPutWord(b.data() + 46, static_cast<WORD>(y));
    RmPutWord(b.data() + 48, destination_width);
    RmPutWord(b.data() + 50, destination_height);
    RmPutWord(b.data() + 52, static_cast<WORD>(zero));
    RmPutWord(b.data() + 56, image_width);
    RmPutWord(b.data() + 58, image_height);
    RmPutDword(b.data() + 60, 100);
    RmPutDword(b.data() + 64, 72);
    RmPutDword(b.data() + 68, rop);
    RmPutDword(b.data() + 76, image_width);
    RmPutDword(b.data() + 80, image_height);
    RmPutDword(b.data() + 88, format);
    if (rect) {
      RmPutWord(b.data() + 92, 10);
      RmPutWord(b.data() + 94, 20);
      RmPutWord(b.data() + 96, 300);
      RmPutWord(b.data() + 98, 400);
    }
    std::copy(data.begin(), data.end(), b.begin() + 100);
    return b;
  }
};

}  // namespace qvtest
