/*
 * Converts description and settings texts, typed attribute answers and resource strings into plain
 * numbers and strings, without keeping any state between calls. Bad input yields an empty string,
 * a zero or a clamped number instead of an error; ParsePair alone reports failure through its
 * result. The two answer readers hand over to each other: UTF-16 is decoded in the wide one, the
 * other types in the narrow one, so a call crosses over at most once.
 */
#include "features/paper_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/resource_handler.h"
#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/printcore.h"

namespace Qvpf {

LONG ReadDecimal(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Stopping just past the 32-bit range keeps the long long from overflowing on long digit runs.
    // One more than INT_MAX is let through because "-2147483648" needs it; without the sign the
    // clamp below makes it 2147483647.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  return static_cast<LONG>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

LONG ScaleTenths(long long tenths) { return static_cast<LONG>(std::clamp<long long>(tenths * 100, INT_MIN, INT_MAX)); }

std::string AnswerTextOf(DWORD type, const BYTE* data, DWORD size) {
  if (!data) return {};
  if (type == kADT_UNICODE) return WideToUtf8(AnswerWideOf(type, data, size));
  if (type == kADT_DWORD || type == kADT_INT || type == kADT_LONG) {
    // A number answer shorter than four bytes counts as no answer; memcpy is used because the
    // bytes need not be aligned.
    if (size < sizeof(std::int32_t)) return {};
    std::int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return type == kADT_DWORD ? std::to_string(static_cast<std::uint32_t>(value)) : std::to_string(value);
  }
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

std::u16string AnswerWideOf(DWORD type, const BYTE* data, DWORD size) {
  if (!data) return {};
  if (type != kADT_UNICODE) return Utf8ToWide(AnswerTextOf(type, data, size));
  std::u16string text;
  for (DWORD i = 0; i + 2 <= size; i += 2) {
    char16_t c = 0;
    std::memcpy(&c, data + i, sizeof c);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

bool ParsePair(const std::string& text, LONG& first, LONG& second) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const std::size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const std::size_t close = text.find(')', comma + 1);
  // Takes no sign, so "-5" reads as 0. "(100, 200)" gives 100 and 200.
  const auto leading = [](const std::string& part) {
    std::size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    long long value = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
      value = value * 10 + (part[i] - '0');
      if (value > INT_MAX) return static_cast<LONG>(INT_MAX);
    }
    return static_cast<LONG>(value);
  };
  first = leading(text.substr(open + 1, comma - open - 1));
  second = leading(text.substr(comma + 1, close == std::string::npos ? std::string::npos : close - comma - 1));
  return true;
}

std::u16string DescriptionString(IDeviceModelMgr* manager, UINT id) {
  CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr;
  if (!description) return {};
  std::u16string folder;
  description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  std::u16string text;
  if (!resources.GetString(description, id, text)) return {};
  return text;
}

}  // namespace Qvpf
