/*
 * Checks a typed page list in two passes, characters first and then number by number, and hands
 * back the pages with a result code.
 */
#include "ui/dialogcontrols/separator_list.h"

namespace Qvpf {

// `pages` fills as the numbers pass, so after an out-of-range result it still holds those before
// the bad one.
int ParseSeparatorLocations(const std::u16string& text, std::vector<long>& pages) {
  pages.clear();
  if (text.empty()) return kSeparatorListValid;
  for (const char16_t c : text) {
    if (c != u',' && (c < u'0' || c > u'9')) return kSeparatorListBadChar;
  }
  if (text.find_first_not_of(u',') == std::u16string::npos) return kSeparatorListOnlyCommas;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == u',') ++at;
    if (at == text.size()) break;
    std::size_t end = text.find(u',', at);
    if (end == std::u16string::npos) end = text.size();
    // The last digit is kept: "007" is read as 7, and "000" as 0, which the minimum then refuses.
    std::size_t first = at;
    while (first + 1 < end && text[first] == u'0') ++first;
    // More than four significant digits is above 9999 whatever they are.
    if (end - first > 4) return kSeparatorListOutOfRange;
    long value = 0;
    for (std::size_t i = first; i < end; ++i) value = value * 10 + (text[i] - u'0');
    if (value < kMinSeparatorPage || value > kMaxSeparatorPage) return kSeparatorListOutOfRange;
    pages.push_back(value);
    at = end;
  }
  return pages.size() > static_cast<std::size_t>(kMaxSeparatorLocations) ? kSeparatorListTooMany : kSeparatorListValid;
}

}  // namespace Qvpf
