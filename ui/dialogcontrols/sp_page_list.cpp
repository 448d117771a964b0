/*
 * Judges the text in two passes. The first reads the digit runs straight from the UTF-16 text, so
 * a number out of range is reported before any parsing. The second gives each comma-separated part
 * to ParsePageList and examines the ranges it returns.
 */
#include "ui/dialogcontrols/sp_page_list.h"

#include <climits>
#include <vector>

#include "platform/layer.h"
#include "ui/specialpages/sp_display_info.h"

namespace Qvpf {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int CheckPageList(const std::u16string& text, int min_page, int max_page, const PageListRules& rules) {
  if (text.empty()) return kPageListValid;
  if (rules && !rules(text)) return kPageListMalformed;
  bool digit = false;
  for (char16_t c : text) digit = digit || IsDigit(c);
  if (!digit) return kPageListNoDigit;
  // Every run of digits is a page; a "-" before it is no sign.
  for (std::size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    long long page = 0;
    bool huge = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      page = page * 10 + (text[i] - u'0');
      // Holding page at INT_MAX keeps the next multiplication within long long however many digits
      // follow; huge remembers the overflow, because max_page may itself be INT_MAX.
      if (page > INT_MAX) huge = true, page = INT_MAX;
    }
    if (huge || page < min_page || page > max_page) return kPageListOutOfRange;
  }
  // Every character goes to the parser, a NUL among them.
  const std::string narrow = plat::ToUtf8(text);
  std::size_t start = 0;
  // The test is <= so that an empty last part is parsed too: "3," has size 2, its comma is at 1,
  // and start becomes 2.
  while (start <= narrow.size()) {
    std::size_t comma = narrow.find(',', start);
    if (comma == std::string::npos) comma = narrow.size();
    std::vector<SPPageRange> ranges;
    if (ParsePageList(narrow.substr(start, comma - start), ranges)) return kPageListMalformed;
    bool open_seen = false;
    for (const auto& [first, last] : ranges) {
      if (first > last) return kPageListReversed;
      const int open = (first == kSPOpenStart ? 1 : 0) + (last == kSPOpenEnd ? 1 : 0);
      if (open > 1 || (open == 1 && open_seen)) return kPageListOpenTwice;
      open_seen = open_seen || open == 1;
    }
    start = comma + 1;
  }
  return kPageListValid;
}

}  // namespace Qvpf
