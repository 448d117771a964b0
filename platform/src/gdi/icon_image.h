// Icon and cursor images: the entries of icon files and the pixels of one
// entry (a DIB with its XOR rows over its AND rows, or a PNG).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "dib.h"
#include "platform/gdi.h"

namespace plat::gdi {

struct IconEntry {
  int width, height, bit_count;
  const BYTE* data;
  std::size_t size;
  WORD resource_id;             // entries of a group resource
  DWORD hotspot_x, hotspot_y;   // cursor files
};

// The entries of an .ico or .cur file whose data lie inside the file.
std::vector<IconEntry> ParseIconFile(const BYTE* file, std::size_t size);
// The entry that suits width x height best: the same size, else the
// smallest larger one, else the largest; the deepest colour among equals.
const IconEntry* BestEntry(const std::vector<IconEntry>& entries, int width, int height);
// One entry's colour image and AND mask (white where transparent).  Images
// with an alpha channel get their mask from it: alpha below 128 is
// transparent, and the colour is black there.
std::optional<std::pair<Raster, Raster>> DecodeIconImage(const BYTE* data, std::size_t size);

// 32-bit BI_RGB rows with an alpha channel decide the mask: alpha below 128
// is transparent (white in the mask, black in the colour).  False, and
// nothing changed, when no pixel has alpha (the AND mask stands).
bool MaskFromAlpha(const DibFormat& format, const BYTE* bits, Raster* color, Raster* mask);

}  // namespace plat::gdi
