// libFuzzer target of the numbers typed into the numeric boxes: the scaled
// decimal reader and the integer and decimal text checks.
//
// The first input byte picks the decimals (0-3), the separator and whether
// more decimals are allowed; the rest is the typed text (UTF-8).  Whatever
// is accepted must lie in range and survive a round trip through the writer.
#include <cstdint>
#include <string>

#include "platform/layer.h"
#include "ui/controls/scaled_decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int decimals = data[0] & 3;
  const std::u16string separator = (data[0] & 4) ? u"," : u".";
  const bool more = (data[0] & 8) != 0;
  const std::u16string text =
      plat::ToUtf16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  int scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;

  int value = 0;
  if (Qvpf::ParseScaledDecimal(text, value, scale, decimals, separator, more)) {
    const std::u16string written = Qvpf::FormatScaledDecimal(value, scale, decimals, separator, false);
    int again = 0;
    if (!Qvpf::ParseScaledDecimal(written, again, scale, decimals, separator, false) || again != value) {
      __builtin_trap();
    }
  }

  constexpr int kMinimum = -100000;
  constexpr int kMaximum = 999999;
  int shown = 0;
  if (!Qvpf::NormalizeDecimalText(text, shown, scale, decimals, separator, kMinimum, kMaximum)) {
    if (shown < kMinimum || shown > kMaximum) __builtin_trap();
  }

  std::u16string integer = text;
  int number = 0;
  const int factor = 1 + (data[0] >> 4);
  if (!Qvpf::NormalizeIntegerText(integer, number, factor, kMinimum, kMaximum)) {
    const std::int64_t stored = static_cast<std::int64_t>(number) * factor;
    if (stored < kMinimum || stored > kMaximum) __builtin_trap();
    std::u16string tidy = integer;
    int same = 0;
    if (Qvpf::NormalizeIntegerText(tidy, same, factor, kMinimum, kMaximum) || tidy != integer || same != number) {
      __builtin_trap();
    }
  }
  return 0;
}
