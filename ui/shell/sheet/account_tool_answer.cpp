// The accounting tool's answer read into the caller's block (kept apart from
// the tool's thread and COM calls so that it can be fuzzed alone).
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "common/multi_string.h"
#include "common/string_codec.h"
#include "ui/shell/sheet/account_tool.h"

namespace Qvpf {
namespace {

using Qvps::CMultiSzPairA;

// The C runtime's multibyte text to UTF-16 (the platform's WCHAR) through
// wchar_t; false when the conversion fails or the field (with its
// terminator) cannot hold it.
bool MultibyteToField(const char* text, WCHAR* field, std::size_t capacity) {
  const std::size_t length = std::strlen(text);
  if (capacity * sizeof(WCHAR) < 2 * length + 2) return false;
  std::wstring wide(length + 1, L'\0');
  const std::size_t converted = std::mbstowcs(wide.data(), text, length + 1);
  if (converted == static_cast<std::size_t>(-1) || converted >= capacity) return false;
  for (std::size_t i = 0; i < converted; ++i) {
    if (static_cast<unsigned long>(wide[i]) > 0xFFFF) return false;
    field[i] = static_cast<WCHAR>(wide[i]);
  }
  field[converted] = 0;
  return true;
}

// The field's text back to multibyte text of at most `limit` bytes; false when
// it does not convert.
bool FieldToMultibyte(const WCHAR* field, std::size_t limit, std::string& out) {
  std::wstring wide;
  for (std::size_t i = 0; field[i]; ++i) wide.push_back(static_cast<wchar_t>(field[i]));
  std::string bytes(limit + 1, '\0');
  const std::size_t converted = std::wcstombs(bytes.data(), wide.c_str(), limit);
  if (converted == static_cast<std::size_t>(-1)) return false;
  bytes.resize(converted);
  out = bytes;
  return true;
}

bool GetAccountToolValue(const CMultiSzPairA& pairs, const char* name, WCHAR* field, std::size_t capacity) {
  const char* value = pairs.GetValue(name);
  return value && MultibyteToField(value, field, capacity);
}

}  // namespace

bool ScrambleToolPassword(const std::string& text, std::string& out) {
  BYTE scrambled[128];
  std::int32_t scrambled_length = 0;
  if (ScrambleXor4(text.data(), static_cast<std::int32_t>(text.size()), scrambled, &scrambled_length,
                   sizeof scrambled) != 0)
    return false;
  char encoded[179];
  std::int32_t encoded_length = 0;
  if (EncodeBase64(scrambled, scrambled_length, encoded, &encoded_length, 178) != 0) return false;
  out.assign(encoded, static_cast<std::size_t>(encoded_length));
  return true;
}

void FillAccountToolDetails(char* output, bool full, AccountToolDetails& details) {
  output[kAccountToolOutputSize - 1] = 0;
  output[kAccountToolOutputSize - 2] = 0;
  const CMultiSzPairA pairs(output, '=', kAccountToolOutputSize);
  GetAccountToolValue(pairs, "UserID", details.user_id, std::size(details.user_id));
  GetAccountToolValue(pairs, "AccountID", details.account_id, std::size(details.account_id));
  WCHAR password[179] = {};
  if (GetAccountToolValue(pairs, "Password", password, std::size(password))) {
    std::string text;
    if (FieldToMultibyte(password, 178, text)) {
      std::string encoded;
      if (text.empty()) {
        details.password[0] = 0;
      } else if (ScrambleToolPassword(text, encoded)) {
        MultibyteToField(encoded.c_str(), details.password, std::size(details.password));
      }
    }
  }
  if (full) {
    GetAccountToolValue(pairs, "Domain", details.domain, std::size(details.domain));
  } else {
    std::memset(details.domain, 0, sizeof details.domain);
  }
}

}  // namespace Qvpf
