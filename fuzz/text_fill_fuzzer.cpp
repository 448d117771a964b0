// libFuzzer target of the filling of description and resource texts with
// their inserts ("%s", "%d", "%1".."%9"; texts come from outside files), and
// of the same filling with "%%" for "%" (the display-text formatter's).
//
// The input holds two parts, separated by a kPartSeparator line: the text
// (UTF-8) and the inserts (one a line, at most 12).  The filled text may only
// hold the text's own characters and the inserts: its length stays within
// the text's plus one insert per placeholder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text_fill.h"
#include "fuzz_util.h"
#include "platform/layer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = qvfuzz::SplitParts(data, size, 2);
  const std::u16string text = plat::ToUtf16(parts[0]);
  std::vector<Qvpf::TextInsert> inserts;
  std::size_t longest = 0;
  std::size_t start = 0;
  const std::string& lines = parts.size() > 1 ? parts[1] : std::string();
  while (start <= lines.size() && inserts.size() < 12) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::u16string insert = plat::ToUtf16(lines.substr(start, end - start));
    longest = std::max(longest, insert.size());
    inserts.emplace_back(std::move(insert));
    start = end + 1;
  }
  if (!inserts.empty() && inserts.size() % 2 == 0) inserts.emplace_back(static_cast<int>(size) - 1000);
  const std::u16string filled = Qvpf::FillTextInserts(text, inserts);
  const std::size_t placeholders = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'%'));
  if (filled.size() > text.size() + placeholders * std::max<std::size_t>(longest, 11)) __builtin_trap();
  if (inserts.empty() && filled != text) __builtin_trap();  // nothing to fill: the text as it is
  const std::u16string formatted = Qvpf::FillTextInserts(text, inserts, Qvpf::InsertCodes::kPercentEscape);
  if (formatted.size() > text.size() + placeholders * std::max<std::size_t>(longest, 11)) __builtin_trap();
  if (inserts.empty() && formatted.size() > text.size()) __builtin_trap();  // "%%" only shortens
  return 0;
}
