#include "tools/qvhost/page_range.h"

namespace qvhost {
namespace {

// A page number: one to six digits, not 0.
bool PageNumber(const std::string& word, int* out) {
  if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::stoi(word);
  return *out >= 1;
}

}  // namespace

bool ParsePageRange(const std::string& text, std::vector<std::pair<int, int>>* ranges, std::string* error) {
  ranges->clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t dash = item.find('-');
    int first = 0, last = 0;
    bool ok = false;
    if (dash == std::string::npos) {
      ok = PageNumber(item, &first);
      last = first;
    } else {
      ok = PageNumber(item.substr(0, dash), &first) && PageNumber(item.substr(dash + 1), &last);
    }
    if (!ok || last < first) {
      ranges->clear();
      *error = "\"" + item + "\" is no page or range of pages (N or N-M, from 1, N no more than M)";
      return false;
    }
    ranges->emplace_back(first, last);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace qvhost
