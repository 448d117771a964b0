// libFuzzer target of the page ranges qvhost print takes ("--page-range
// 1-3,5"): any text either fails with a reason, or gives ranges that are
// each within 1 to 999999 and in order, written only of digits, commas and
// dashes, one range per comma-separated item.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tools/qvhost/page_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<int, int>> ranges;
  std::string error;
  if (!qvhost::ParsePageRange(text, &ranges, &error)) {
    if (error.empty() || !ranges.empty()) std::abort();
    return 0;
  }
  if (text.find_first_not_of("0123456789,-") != std::string::npos) std::abort();
  std::size_t items = 1;
  for (char c : text) items += c == ',';
  if (ranges.size() != items) std::abort();
  for (const auto& [first, last] : ranges)
    if (first < 1 || last < first || last > 999999) std::abort();
  return 0;
}
