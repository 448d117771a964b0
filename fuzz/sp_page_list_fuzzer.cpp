// libFuzzer target of the page lists typed into the Add Inserts and Add
// Exceptions dialogs.  The input is the typed text (UTF-8), checked with the
// pages 1 to 9999.  The result is one of the six codes; a list that passes
// parses as a whole without fault, and every page it names lies within the
// limits, with no range running backwards.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "ui/dialogcontrols/sp_page_list.h"
#include "ui/specialpages/sp_display_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  const std::u16string text = plat::ToUtf16(typed);
  const int code = Qvpf::CheckPageList(text, 1, 9999);
  if (code < Qvpf::kPageListValid || code > Qvpf::kPageListOpenTwice) __builtin_trap();
  if (code != Qvpf::kPageListValid || text.empty()) return 0;
  std::vector<Qvpf::SPPageRange> ranges;
  if (Qvpf::ParsePageList(plat::ToUtf8(text), ranges)) __builtin_trap();
  for (const auto& [first, last] : ranges) {
    if (first > last) __builtin_trap();
    if (first != Qvpf::kSPOpenStart && (first < 1 || first > 9999)) __builtin_trap();
    if (last != Qvpf::kSPOpenEnd && (last < 1 || last > 9999)) __builtin_trap();
  }
  return 0;
}
