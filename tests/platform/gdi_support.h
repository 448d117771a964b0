// Helpers of the GDI tests: colour memory contexts and pixel access.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "support/gdi_surface.h"

namespace gdi_test {

using qvtest::ColorSurface;

inline LOGFONTW Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfCharSet = DEFAULT_CHARSET;
  std::size_t n = std::char_traits<char16_t>::length(face);
  // The copy leaves out the terminator, which the zeroed struct supplies, so a face name must stay
  // below the 32 units of lfFaceName.
  std::memcpy(log.lfFaceName, face, n * sizeof(char16_t));
  return log;
}

// The caller owns the font and deletes it once no context has it selected.
inline HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW log = Font(face, height, weight);
  return CreateFontIndirectW(&log);
}

}  // namespace gdi_test
