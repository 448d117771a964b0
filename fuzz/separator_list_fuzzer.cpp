// libFuzzer target of the separator page list typed into the separators
// dialog.  The input is the typed text (UTF-8).  A list that is accepted
// holds at most twenty pages from 2 to 9999, and writing them back joined by
// commas reads the same pages again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "ui/dialogcontrols/separator_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = plat::ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<long> pages;
  const int code = Qvpf::ParseSeparatorLocations(text, pages);
  if (code < Qvpf::kSeparatorListValid || code > Qvpf::kSeparatorListTooMany) __builtin_trap();
  if (code != Qvpf::kSeparatorListValid) return 0;
  if (pages.size() > static_cast<std::size_t>(Qvpf::kMaxSeparatorLocations)) __builtin_trap();
  std::u16string joined;
  for (const long page : pages) {
    if (page < Qvpf::kMinSeparatorPage || page > Qvpf::kMaxSeparatorPage) __builtin_trap();
    if (!joined.empty()) joined += u',';
    const std::string digits = std::to_string(page);
    joined.append(digits.begin(), digits.end());
  }
  std::vector<long> again;
  if (Qvpf::ParseSeparatorLocations(joined, again) != Qvpf::kSeparatorListValid || again != pages) __builtin_trap();
  return 0;
}
