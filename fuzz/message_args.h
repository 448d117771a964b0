// An argument array for FormatMessage that suits any insert: every slot
// points at a text that ends in a wide NUL, so that it reads as a narrow or
// a wide string alike, and numbers print the pointer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/layer.h"
#include "platform/wintypes.h"

namespace qvfuzz {

class MessageArguments {
 public:
  // Inserts run from %1 to %99, and a "*" field takes one slot more.
  static constexpr std::size_t kSlots = 100;

  // The texts are the lines of `lines` (UTF-8), repeated to fill the slots.
  explicit MessageArguments(std::string_view lines) {
    std::size_t start = 0;
    while (start <= lines.size() && texts_.size() < kSlots) {
      std::size_t end = lines.find('\n', start);
      if (end == std::string_view::npos) end = lines.size();
      texts_.push_back(plat::ToUtf16(lines.substr(start, end - start)) + u'\0');
      start = end + 1;
    }
    for (std::size_t i = 0; i < kSlots; ++i)
      slots_.push_back(reinterpret_cast<DWORD_PTR>(texts_[i % texts_.size()].c_str()));
  }
  va_list* get() { return reinterpret_cast<va_list*>(slots_.data()); }

 private:
  std::vector<std::u16string> texts_;
  std::vector<DWORD_PTR> slots_;
};

}  // namespace qvfuzz
