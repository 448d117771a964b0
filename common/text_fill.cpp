/*
 * Expands placeholders in one pass from left to right and appends to a new string, so a "%" that
 * comes in with an insert is never expanded itself.
 */
#include "common/text_fill.h"

namespace Qvpf {

TextInsert::TextInsert(int value) {
  const std::string digits = std::to_string(value);
  text.assign(digits.begin(), digits.end());
}

std::u16string FillTextInserts(const std::u16string& text, const std::vector<TextInsert>& inserts, InsertCodes codes) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A "%" at the very end gets code 0 and is copied as it stands.
    const char16_t code = i + 1 < text.size() ? text[i + 1] : 0;
    if (c != u'%' || code == 0) {
      out += c;
      continue;
    }
    if (code == u's' || code == u'd') {
      if (next < inserts.size()) {
        out += inserts[next++].text;
        ++i;
        continue;
      }
    } else if (codes == InsertCodes::kPercentEscape) {
      if (code == u'%') {
        out += c;
        ++i;
        continue;
      }
    } else if (code >= u'1' && code <= u'9') {
      const std::size_t number = static_cast<std::size_t>(code - u'1');
      if (number < inserts.size()) {
        // Leaves next alone: "%2" takes inserts[1], and a later "%s" still takes the next one in
        // order.
        out += inserts[number].text;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace Qvpf
