/*
 * Finds a colour by a linear search through a fixed table of seven keywords; the comparison is
 * exact and case-sensitive, so "red" does not match "Red", and `color` is untouched when nothing
 * matches.
 */
#include "ui/shell/header_footer_colors.h"

#include <array>
#include <utility>

#include "platform/gdi.h"

namespace Qvpf {

bool HeaderFooterColor(const std::string& keyword, COLORREF& color) {
  static const std::array<std::pair<const char*, COLORREF>, 7> kColors = {{
      {"Black", RGB(0, 0, 0)},
      {"Red", RGB(255, 51, 0)},
      {"Orange", RGB(255, 153, 51)},
      {"Yellow", RGB(255, 204, 0)},
      {"Green", RGB(99, 137, 101)},
      {"Blue", RGB(51, 102, 204)},
      {"Purple", RGB(141, 81, 147)},
  }};
  for (const auto& [name, value] : kColors) {
    if (keyword == name) {
      color = value;
      return true;
    }
  }
  return false;
}

}  // namespace Qvpf
