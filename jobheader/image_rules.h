// The rule tables of the screen, colour-processing and resolution commands.
// A key is a row of one-bit fields made of the job's image-quality
// settings (0 for a setting that cannot be read or holds an unlisted
// value); a rule matches a key when each of its masks has a bit of the
// key's field (0xFF stands for any value, yet matches no 0 field).  The
// first matching rule of the imager type's table gives the numbers.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

// Adjustment mode, output colour, quality, image type, screen, guarantee
// print, halftone print.
using ScreenKey = std::array<WORD, 7>;
struct ScreenRule {
  WORD masks[7];
  DWORD numbers[3];  // text, graphics, image; 0 is not written
};

// Adjustment mode, output colour, quality, image type, guarantee print,
// dual-colour mode.
using CprKey = std::array<WORD, 6>;
struct CprRule {
  WORD masks[6];
  std::array<DWORD, 6> numbers;  // TCPR, GCPR, ICPR, TUCR, GUCR, IUCR
};

// Quality, output colour, halftone print, guarantee print.
using ResolutionKey = std::array<WORD, 4>;
struct ResolutionRule {
  WORD masks[4];
  // Dots per inch, bits per pixel, raster mode (1 "RASTER", 2 "WJTFAST",
  // 4 "WJTQUALITY"), data quality (1 "STANDARD", 2 "HIGHQUALITY").
  DWORD values[4];
};

struct ScreenTable {
  const ScreenRule* rules;
  std::size_t count;
};
struct CprTable {
  const CprRule* rules;
  std::size_t count;
};
struct ResolutionTable {
  const ResolutionRule* rules;
  std::size_t count;
};

// The table of an imager type ("Kestor", "KestorV2", "WJTLED", "WJTLaser",
// "ZERO", "Mono"); empty for a type that has none.
ScreenTable GetScreenTable(const std::string& imager);
CprTable GetProcessingTable(const std::string& imager);
ResolutionTable GetResolutionTable(const std::string& imager);

}  // namespace Qvpf
