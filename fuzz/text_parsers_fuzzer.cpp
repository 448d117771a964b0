// libFuzzer target of the small parsers of outside text: multi-strings, the
// string codec, the number and hexadecimal parsers, the expression
// evaluator, GUID texts, code-page conversions and the description's number
// texts.
//
// The input's first byte picks the parser, the rest is its text.  What a
// writer makes, its parser reads back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/expression_evaluator.h"
#include "common/hex_text.h"
#include "common/multi_string.h"
#include "common/number_text.h"
#include "common/string_codec.h"
#include "features/paper_text.h"
#include "fuzz_util.h"
#include "platform/codepage.h"
#include "platform/com.h"

namespace {

// Runs the list and pair readers over the same bytes with two capacities. With 40 bytes, both the
// full 40 and a cut to 16 are tried, so a text may end in the middle of an entry; inputs shorter
// than 16 bytes get the full size alone.
void MultiStrings(const std::string& bytes) {
  for (std::size_t capacity : {bytes.size(), std::size_t{16}}) {
    if (capacity > bytes.size()) continue;
    Qvps::CMultiSzA list;
    if (list.Init(bytes.data(), capacity)) {
      // The bound is inclusive on purpose: At(Count()) asks for the entry one past the last. The
      // pair loop below does the same with KeyAt.
      for (int i = 0; i <= list.Count(); ++i) qvfuzz::Touch(list.At(i));
      while (const char* next = list.Next()) list.Contains(next);
      Qvps::CMultiSzA copy(list);
      copy.Add("added");
      copy.Append(list.Data());
      // A list taken whole is a multi-string of its own.
      const std::string data(list.Data(), list.DataSize());
      // DataSize() has to count the closing NUL, so even a list without entries holds at least one
      // byte.
      if (data.size() < 1 || data.back() != '\0') __builtin_trap();
      Qvps::FindInMultiString(list.Data(), bytes.c_str());
    }
    for (char separator : {'\0', '='}) {
      Qvps::CMultiSzPairA pairs(bytes.data(), separator, capacity);
      for (int i = 0; i <= pairs.PairCount(); ++i) {
        if (const char* key = pairs.KeyAt(i)) {
          qvfuzz::Touch(pairs.GetValue(key));
          pairs.HasKey(key);
        }
      }
      while (const char* key = pairs.NextPair()) pairs.Find(key);
    }
  }
}

// Decoding arbitrary bytes only has to survive; the one result checked is the round trip of a
// scrambled and encoded text.
void Codec(const std::string& bytes) {
  Qvpf::DecodeBase64AndUnscramble(bytes);
  std::vector<char> out(bytes.size() + 8);
  std::int32_t length = 0;
  // The first three capacities leave the output little or no room, and the last is the whole
  // buffer. Ten input bytes give 0, 1, 3 and 18.
  for (std::int32_t capacity : {0, 1, 3, static_cast<std::int32_t>(out.size())}) {
    Qvpf::DecodeBase64(bytes.data(), static_cast<std::int32_t>(bytes.size()), out.data(), &length, capacity);
    Qvpf::ScrambleXor4(bytes.data(), static_cast<std::int32_t>(bytes.size()), out.data(), &length, capacity);
  }
  // Texts without a zero byte come back.
  const std::string text(bytes.c_str());
  if (Qvpf::DecodeBase64AndUnscramble(Qvpf::ScrambleAndEncodeBase64(text)) != text) __builtin_trap();
}

// StringToUInt and ParsePair receive the whole string, embedded NULs included, while the other
// parsers get a pointer to its characters. Only the signed parser is checked for its value: an
// accepted number, written out by IntToString, must parse to the same number.
void Numbers(const std::string& bytes) {
  const char* text = bytes.c_str();
  DWORD unsigned_value = 0;
  LONG signed_value = 0;
  Qvpf::ParseUnsignedDecimal(text, &unsigned_value);
  Qvpf::ParseHexDigits(text, &unsigned_value);
  Qvpf::ParseUnsigned(text, &unsigned_value);
  Qvpf::StringToUInt(bytes);
  Qvpf::ReadDecimal(text);
  LONG first = 0, second = 0;
  Qvpf::ParsePair(bytes, first, second);
  if (Qvpf::ParseSignedDecimal(text, &signed_value)) {
    LONG again = 0;
    if (!Qvpf::ParseSignedDecimal(Qvpf::IntToString(signed_value), &again) || again != signed_value) __builtin_trap();
  }
}

void Hex(const std::string& bytes) {
  const std::u16string wide = plat::ToUtf16(bytes);
  Qvpf::HexToWide(wide);
  // Cut at the first NUL, since the round trip is only required of texts without one.
  const std::u16string text(wide.c_str());
  if (Qvpf::HexToWide(Qvpf::WideToHex(text)) != text) __builtin_trap();
  // Size 0 goes in with a null buffer, size 1 with room for a single byte. The capacity is passed
  // by pointer, so it is set afresh for each call.
  for (DWORD size : {0u, 1u, 4096u}) {
    std::vector<BYTE> buffer(size);
    DWORD capacity = size;
    Qvpf::HexToBytes(bytes, size ? buffer.data() : nullptr, &capacity);
  }
  const std::string hex = Qvpf::BytesToHex(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  // The spare byte keeps the buffer and its capacity above zero for empty input, which must still
  // convert with S_OK.
  std::vector<BYTE> back(bytes.size() + 1);
  DWORD capacity = static_cast<DWORD>(back.size());
  if (Qvpf::HexToBytes(hex, back.data(), &capacity) != S_OK ||
      (!bytes.empty() && std::memcmp(back.data(), bytes.data(), bytes.size()) != 0))
    __builtin_trap();
}

void Expression(const std::string& bytes) {
  Qvpf::ExpressionCursor cursor;
  cursor.text = bytes;
  Qvpf::EvaluateExpression(cursor);
}

void Guids(const std::string& bytes) {
  std::u16string text = plat::ToUtf16(bytes);
  // Drops everything from the first NUL on, so that the parsers taking a pointer and ParseGuid,
  // which takes the string, see the same text.
  text = std::u16string(text.c_str());
  GUID guid{};
  CLSIDFromString(text.c_str(), &guid);
  IIDFromString(text.c_str(), &guid);
  UuidFromStringW(reinterpret_cast<RPC_WSTR>(text.data()), &guid);
  if (auto parsed = plat::ParseGuid(text)) {
    const auto again = plat::ParseGuid(plat::GuidToString(*parsed));
    if (!again || std::memcmp(&*again, &*parsed, sizeof(GUID)) != 0) __builtin_trap();
    WCHAR buffer[39];
    // 39 is the 36 characters of the GUID, two braces and the closing NUL, which StringFromGUID2
    // includes in its count.
    if (StringFromGUID2(*parsed, buffer, 39) != 39) __builtin_trap();
  }
}

void CodePages(const std::string& bytes) {
  static constexpr UINT kCodePages[] = {CP_ACP, 1252, 932, 936, 949, 950, 1250, 1253, 1255, 1256, 65001};
  // The first byte picks the code page and stays part of the text. An 'A' (65) gives 65 % 11 = 10,
  // the last entry, 65001.
  const UINT code_page = kCodePages[bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % std::size(kCodePages)];
  const std::u16string wide = Qvpf::MultiByteToWide(bytes, code_page);
  Qvpf::WideToMultiByte(wide, code_page);
  std::unique_ptr<WCHAR[]> out;
  Qvpf::MultiByteToWideAlloc(bytes.c_str(), out, code_page);
  // A null buffer of size 0 asks for the length needed. Empty or refused input gives 0, and the
  // second call is then skipped.
  const int n = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n > 0) {
    std::vector<WCHAR> buffer(static_cast<std::size_t>(n));
    if (MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), buffer.data(), n) != n)
      __builtin_trap();  // the size asked for is the size written
  }
  // TruncateMultiByteString works in place, so it gets a copy. Half the length as limit can fall
  // inside a multi-byte character.
  std::string cut = bytes.c_str();
  Qvpf::TruncateMultiByteString(static_cast<WORD>(cut.size() / 2), cut.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The modulus must match the number of parsers, with remainder 6 falling to the default. The
  // byte 'A' (65) gives 2, Numbers. Changing the modulus sends existing corpus inputs to other
  // parsers.
  switch (data[0] % 7) {
    case 0:
      MultiStrings(text);
      break;
    case 1:
      Codec(text);
      break;
    case 2:
      Numbers(text);
      break;
    case 3:
      Hex(text);
      break;
    case 4:
      Expression(text);
      break;
    case 5:
      Guids(text);
      break;
    default:
      CodePages(text);
      break;
  }
  return 0;
}
