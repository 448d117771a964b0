/*
 * Decides whether pixels are grey or coloured and gathers a page's distinct colours.
 * RmClassifyImageColor and RmDetectPageColor send their pixels through RunTest to the row or
 * palette test, and colour found in automatic mode sets draw.colour.state in the PDEV to 2. A grey
 * answer leaves the state alone, so later images are still tested. Collecting runs apart from that
 * decision: RmStartColourSet opens the set, then RmCollectImageColors feeds it through
 * RmAddDistinctColor until it overflows.
 */
#include "render/core/graphics/rm_image_colour.h"

namespace {

// White also fills the empty slots; RmAddDistinctColor drops it, so it takes no room in a set.
constexpr DWORD kWhite = 0xFFFFFF;

bool IsGrey(const BYTE* p, int test) {
  return test == kRmTestStrict ? (p[0] == p[1] && p[1] == p[2]) : RmIsNearGrey(p[0], p[1], p[2]);
}

int GreyAnswer(int test) { return test == kRmTestStrict ? kRmGreyStrict : kRmGreyTolerant; }

DWORD Pack(const BYTE* p) { return static_cast<DWORD>(p[0]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[2]; }

// Rounds up to whole bytes, with the product in 64 bits so that it cannot wrap: 10 pixels of 1 bit
// take (10 + 7) / 8 = 2 bytes.
DWORD PaletteRowBytes(DWORD width, DWORD bits) {
  return static_cast<DWORD>((static_cast<unsigned long long>(width) * bits + 7) / 8);
}

// The palette index of pixel x of a row, most significant bits first.
DWORD IndexAt(const BYTE* row, DWORD x, DWORD bits) {
  switch (bits) {
    case 1:
      // Pixel 10 lies in byte 1 and is shifted down by 7 - 2 = 5 bits.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    default:
      return row[x];
  }
}

bool AutoColour(const RmPDEV* pdev) { return RmIsAutomaticColour(pdev->draw.colour); }

// The test of steps 3 and 4: the result, or 4 for a format not classified.
int RunTest(const BYTE* pixels, DWORD width, DWORD height, const BYTE* palette, DWORD palette_count, DWORD kind,
            DWORD bits, int test) {
  if (kind == kRmSourceDirect24 && bits == 24) return RmIsGreyRows(pixels, width, height, test);
  if (kind == kRmSourcePalette && (bits == 1 || bits == 4 || bits == 8) && palette)
    return RmIsGreyPaletteRows(pixels, width, height, palette, palette_count, bits, test);
  return kRmColourNotTested;
}

}  // namespace

bool RmIsNearGrey(BYTE b0, BYTE b1, BYTE b2) {
  if (b0 == b1 && b1 == b2) return true;
  const double mean = (static_cast<double>(b0) + b1 + b2) / 3.0;
  // The mean picks the tolerance in steps of 64: 5 below 192, 2 from there up. Bytes 100, 104, 108
  // have mean 104 and pass, lying within 99 to 109; 200, 204, 208 have mean 204 and fail, since
  // 200 is under 202.
  static constexpr double kTolerance[4] = {5, 5, 5, 2};
  const double t = kTolerance[static_cast<int>(mean) / 64];
  const BYTE low = b0 < b1 ? (b0 < b2 ? b0 : b2) : (b1 < b2 ? b1 : b2);
  const BYTE high = b0 > b1 ? (b0 > b2 ? b0 : b2) : (b1 > b2 ? b1 : b2);
  return low >= mean - t && high <= mean + t;
}

int RmIsGreyRows(const BYTE* pixels, DWORD width, DWORD height, int test) {
  if (test != kRmTestStrict && test != kRmTestTolerant) return kRmColourNotTested;
  if (!pixels && width && height) return kRmColourNotTested;
  // An image without pixels has a total of 0 and counts as grey.
  const unsigned long long total = static_cast<unsigned long long>(width) * height;
  for (unsigned long long i = 0; i < total; ++i)
    if (!IsGrey(pixels + 3 * i, test)) return kRmColourFound;
  return GreyAnswer(test);
}

int RmIsGreyPaletteRows(const BYTE* pixels, DWORD width, DWORD height, const BYTE* palette, DWORD palette_count,
                        DWORD bits, int test) {
  if (bits != 1 && bits != 4 && bits != 8) return kRmColourNotTested;
  if (test != kRmTestStrict && test != kRmTestTolerant) return kRmColourNotTested;
  if (!palette) return kRmColourNotTested;
  bool all_grey = true;
  // With only grey entries no pixel can have colour, so the pixels are not read; an empty palette
  // ends here too. A coloured entry alone proves nothing, since perhaps no pixel uses it, and the
  // scan below decides.
  for (DWORD i = 0; i < palette_count && all_grey; ++i) all_grey = IsGrey(palette + 3 * i, test);
  if (all_grey) return GreyAnswer(test);
  if (!pixels && width && height) return kRmColourNotTested;
  const DWORD row_bytes = PaletteRowBytes(width, bits);
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* row = pixels + static_cast<unsigned long long>(y) * row_bytes;
    for (DWORD x = 0; x < width; ++x) {
      const DWORD index = IndexAt(row, x, bits);
      if (index < palette_count && !IsGrey(palette + 3 * index, test)) return kRmColourFound;
    }
  }
  return GreyAnswer(test);
}

int RmClassifyImageColor(DWORD* result, RmColourSet* set, RmPDEV* pdev, const BYTE* pixels, DWORD width, DWORD height,
                         const BYTE* palette, DWORD palette_count, DWORD kind, DWORD bits) {
  if (!result) return -1;
  *result = kRmColourNotTested;
  if (!set || !RmIsValidPdev(pdev) || !pixels) return -1;
  int answer = 0;
  // Only an undecided page is tested. Otherwise *result stays kRmColourNotTested, which is not a
  // failure by itself.
  if (AutoColour(pdev) && pdev->draw.colour.state == 0) {
    const int test = pdev->draw.colour.tolerant ? kRmTestTolerant : kRmTestStrict;
    const int found = RunTest(pixels, width, height, palette, palette_count, kind, bits, test);
    *result = static_cast<DWORD>(found);
    if (found == kRmColourNotTested) answer = -1;
    if (found == kRmColourFound) pdev->draw.colour.state = 2;
  }
  // Colours are collected even when the page is already decided or the test did not run; a failure
  // in either part makes the answer -1.
  if (set->collecting == 1) {
    const DWORD depth = kind == kRmSourceDirect24 ? 24 : bits;
    if (RmCollectImageColors(set, pixels, width, height, depth, palette, palette_count) != 0) answer = -1;
  }
  return answer;
}

int RmDetectPageColor(RmPDEV* pdev, const BYTE* pixels, DWORD width, DWORD height, const BYTE* palette,
                      DWORD palette_count, DWORD kind, DWORD bits) {
  if (!RmIsValidPdev(pdev) || !pixels) return -1;
  if (pdev->draw.colour.escape_result == 2) return kRmColourFound;
  const bool automatic = AutoColour(pdev);
  // Outside automatic mode the strict test applies whatever the tolerant flag says, and colour is
  // reported without marking the page.
  const int test = automatic && pdev->draw.colour.tolerant ? kRmTestTolerant : kRmTestStrict;
  const int found = RunTest(pixels, width, height, palette, palette_count, kind, bits, test);
  if (found == kRmColourNotTested) return -1;
  if (found == kRmColourFound && automatic) {
    pdev->draw.colour.state = 2;
    pdev->draw.colour.escape_result = 2;
  }
  return found;
}

void RmStartColourSet(RmColourSet* set, WORD capacity, LONG mode) {
  if (!set) return;
  set->collecting = 1;
  set->count = 0;
  set->capacity = capacity > kRmColourSlots ? kRmColourSlots : capacity;
  set->mode = mode;
  for (DWORD& c : set->colours) c = kWhite;
}

int RmAddDistinctColor(RmColourSet* set, DWORD colour) {
  if (!set) return -1;
  if (set->mode < 0 || set->mode > 2) return -1;
  if (set->collecting != 1) return 0;
  colour &= 0xFFFFFF;
  if (colour == kWhite) return 0;
  // Mode 1 leaves black out. Mode 2 turns each grey into black, so that black and the greys share
  // one slot.
  if (set->mode == 1 && colour == 0) return 0;
  if (set->mode == 2 && (colour >> 16) == ((colour >> 8) & 0xFF) && ((colour >> 8) & 0xFF) == (colour & 0xFF))
    colour = 0;
  if (set->count > set->capacity) return 0;
  for (WORD i = 0; i < set->count && i < kRmColourSlots; ++i)
    if (set->colours[i] == colour) return 0;
  // With a capacity of 3, the fourth distinct colour raises count to 4 and ends the collecting
  // without being stored. A count above capacity therefore means that the page had more colours
  // than fit.
  ++set->count;
  if (set->count > set->capacity || set->count > kRmColourSlots) {
    set->collecting = 0;
    return 0;
  }
  set->colours[set->count - 1] = colour;
  return 0;
}

int RmCollectColors1bpp(RmColourSet* set, DWORD width, const BYTE* row, const BYTE* palette, DWORD palette_count) {
  if (!set || !row || !palette) return -1;
  // One-bit pixels can name only two palette entries, so each is added once a row and the scan
  // stops when both have been met.
  bool seen[2] = {false, false};
  int answer = 0;
  for (DWORD x = 0; x < width && set->collecting == 1; ++x) {
    const DWORD index = IndexAt(row, x, 1);
    if (seen[index]) continue;
    seen[index] = true;
    if (index < palette_count) answer |= RmAddDistinctColor(set, Pack(palette + 3 * index));
    if (seen[0] && seen[1]) break;
  }
  return answer;
}

int RmCollectColors4bpp(RmColourSet* set, DWORD width, const BYTE* row, const BYTE* palette, DWORD palette_count) {
  if (!set || !row || !palette) return -1;
  int answer = 0;
  for (DWORD x = 0; x < width && set->collecting == 1; ++x) {
    const DWORD index = IndexAt(row, x, 4);
    if (index < palette_count) answer |= RmAddDistinctColor(set, Pack(palette + 3 * index));
  }
  return answer;
}

int RmCollectImageColors(RmColourSet* set, const BYTE* pixels, DWORD width, DWORD height, DWORD bits,
                         const BYTE* palette, DWORD palette_count) {
  if (!set || !pixels) return -1;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return -1;
  if (bits != 24 && !palette) return -1;
  const DWORD row_bytes = bits == 24 ? width * 3 : PaletteRowBytes(width, bits);
  int answer = 0;
  // An overflowing set stops collecting, which ends this loop and the pixel loops inside it early.
  for (DWORD y = 0; y < height && set->collecting == 1; ++y) {
    const BYTE* row = pixels + static_cast<unsigned long long>(y) * row_bytes;
    if (bits == 1) {
      answer |= RmCollectColors1bpp(set, width, row, palette, palette_count);
    } else if (bits == 4) {
      answer |= RmCollectColors4bpp(set, width, row, palette, palette_count);
    } else {
      for (DWORD x = 0; x < width && set->collecting == 1; ++x) {
        if (bits == 24) {
          answer |= RmAddDistinctColor(set, Pack(row + 3 * x));
        } else if (row[x] < palette_count) {
          answer |= RmAddDistinctColor(set, Pack(palette + 3 * row[x]));
        }
      }
    }
  }
  return answer;
}
