// libFuzzer target of what the device reports about a tray's paper: the
// custom size value ("*Size:W,L" in micrometres) with its text, and paper
// names without their bracketed part.
//
// The first input byte picks the unit (inches or millimetres) and whether
// only weights are removed; the rest is the reported value (UTF-8).  A size
// text stays within the 63 characters its buffer holds, and removing the
// bracketed part never lengthens a name.
#include <cstdint>
#include <string>

#include "platform/layer.h"
#include "ui/controls/custom_size_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool inches = (data[0] & 1) != 0;
  const bool weight_only = (data[0] & 2) != 0;
  const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);

  long width = 0;
  long length = 0;
  if (Qvpf::ParseCustomSizeValue(value, width, length)) {
    const std::u16string text = Qvpf::FormatCustomSize(width, length, inches);
    if (text.empty() || text.size() > 63) __builtin_trap();
  }

  std::u16string name = plat::ToUtf16(value);
  const std::size_t before = name.size();
  Qvpf::StripBracketedText(name, u'(', u')', weight_only);
  if (name.size() > before) __builtin_trap();
  return 0;
}
