/*
 * Turns text into scrambled base64 and back. The two string functions at the end chain the three
 * buffer primitives: encoding XORs the bytes and then writes them as base64, decoding takes the
 * same steps in reverse. The primitives work on the caller's buffers, report status codes and
 * share just the constant key and alphabet, so no order of calls binds them.
 */
#include "common/string_codec.h"

#include <cstddef>
#include <vector>

namespace Qvpf {

namespace {

// The scramble key, the same in every component that encodes or decodes.
constexpr unsigned char kKey[4] = {0x6B, 0xD2, 0x39, 0xA4};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a base64 character, -1 for a byte outside the alphabet.
int ValueOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }

// Rounds up for a >= 0 and b > 0: CeilDiv(4, 3) is 6 / 3 = 2. 64 bits keep 4 times the result from
// overflowing for a 32-bit length.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

}  // namespace

std::int32_t ScrambleXor4(const void* input, std::int32_t input_length, void* output, std::int32_t* out_length,
                          std::int32_t capacity) {
  if (input == nullptr || output == nullptr || out_length == nullptr) return kCodecNullArgument;
  if (input_length < 1 || capacity < 1) return kCodecBadLength;
  const auto* in = static_cast<const unsigned char*>(input);
  auto* out = static_cast<unsigned char*>(output);
  std::int32_t done = 0;
  *out_length = 0;
  // Whole groups of 4, then the tail; a group is written only when it fits.
  while (done < input_length) {
    const std::int32_t group = input_length - done < 4 ? input_length - done : 4;
    // Compares the room left, as done + group could overflow. With 10 bytes and capacity 9, two
    // groups are written, then the tail of 2 does not fit in 1 and 8 is reported.
    if (capacity - done < group) {
      *out_length = done;
      return kCodecNoRoom;
    }
    // Input and output use the same index, so both pointers may name one buffer.
    for (std::int32_t i = 0; i < group; ++i) out[done + i] = in[done + i] ^ kKey[(done + i) % 4];
    done += group;
  }
  *out_length = done;
  return kCodecOk;
}

std::int32_t EncodeBase64(const void* input, std::int32_t input_length, char* output, std::int32_t* out_length,
                          std::int32_t capacity) {
  if (input == nullptr || output == nullptr || out_length == nullptr) return kCodecNullArgument;
  if (input_length < 1 || capacity < 1) return kCodecBadLength;
  // Checked once up front, so the writes below need no bounds test: 4 bytes need 8 characters.
  if (capacity < 4 * CeilDiv(input_length, 3)) return kCodecNoRoom;
  const auto* in = static_cast<const unsigned char*>(input);
  std::int32_t o = 0;
  std::int32_t i = 0;
  for (; input_length - i >= 3; i += 3) {
    // Three bytes form 24 bits, first byte highest, cut into four 6-bit indexes: 1, 2, 3 gives 0,
    // 16, 8, 3, or "AQID".
    const unsigned v = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
    output[o++] = kAlphabet[(v >> 18) & 63];
    output[o++] = kAlphabet[(v >> 12) & 63];
    output[o++] = kAlphabet[(v >> 6) & 63];
    output[o++] = kAlphabet[v & 63];
  }
  const std::int32_t rest = input_length - i;
  if (rest > 0) {
    // Missing bytes count as zero bits, and in[i + 1] is read only if it exists. The byte 1 alone
    // gives "AQ==", the bytes 1, 2 give "AQI=".
    const unsigned v = (unsigned{in[i]} << 16) | (rest == 2 ? unsigned{in[i + 1]} << 8 : 0u);
    output[o++] = kAlphabet[(v >> 18) & 63];
    output[o++] = kAlphabet[(v >> 12) & 63];
    output[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    output[o++] = '=';
  }
  *out_length = o;
  return kCodecOk;
}

std::int32_t DecodeBase64(const char* text, std::int32_t text_length, void* output, std::int32_t* out_length,
                          std::int32_t capacity) {
  if (text == nullptr || output == nullptr || out_length == nullptr) return kCodecNullArgument;
  if (text_length < 1 || capacity < 1) return kCodecBadLength;
  // An upper bound that also counts white space and padding: "AQ==" yields one byte but needs a
  // capacity of 3.
  if (capacity < 3 * CeilDiv(text_length, 4)) return kCodecNoRoom;
  auto* out = static_cast<unsigned char*>(output);
  *out_length = 0;
  // Bytes at or past the given length count as the end of the text: the
  // text need not be terminated.
  auto at = [&](std::int32_t pos) -> unsigned char {
    return pos < text_length ? static_cast<unsigned char>(text[pos]) : 0;
  };
  std::int32_t pos = 0;
  std::int32_t written = 0;
  auto put = [&](unsigned char b) {
    if (written < capacity) out[written++] = b;  // never beyond the capacity
  };
  for (;;) {
    unsigned v[4] = {0, 0, 0, 0};
    int n = 0;
    while (n < 4) {
      while (IsSpace(at(pos))) ++pos;
      const unsigned char c = at(pos);
      // The "=" is not consumed and what follows it is not examined, because a short group ends
      // the outer loop.
      if (c == 0 || c == '=') break;
      const int value = ValueOf(c);
      // Reports the bytes of the complete groups before; values already gathered for this group
      // are dropped.
      if (value < 0) {
        *out_length = written;
        return kCodecBadCharacter;
      }
      v[n++] = static_cast<unsigned>(value);
      ++pos;
    }
    // Values not read stay 0. "AQ" gives 16 << 12 = 0x10000, hence the byte 1; a single character
    // holds 6 bits, too few for a byte.
    const unsigned bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    if (n >= 2) put(static_cast<unsigned char>(bits >> 16));
    if (n >= 3) put(static_cast<unsigned char>(bits >> 8));
    if (n == 4) put(static_cast<unsigned char>(bits));
    if (n < 4) break;  // a group shortened by "=" or by the end
  }
  *out_length = written;
  return kCodecOk;
}

std::string ScrambleAndEncodeBase64(const std::string& text) {
  if (text.empty()) return {};
  const std::int64_t length = static_cast<std::int64_t>(text.size());
  // One more than the characters written; the final resize drops the surplus.
  const std::int64_t encoded = 4 * CeilDiv(length, 3) + 1;
  if (encoded > INT32_MAX) return {};
  std::vector<unsigned char> scrambled(text.size());
  std::int32_t n = 0;
  if (ScrambleXor4(text.data(), static_cast<std::int32_t>(length), scrambled.data(), &n,
                   static_cast<std::int32_t>(length)) != kCodecOk)
    return {};
  std::string out(static_cast<std::size_t>(encoded), '\0');
  std::int32_t m = 0;
  if (EncodeBase64(scrambled.data(), n, out.data(), &m, static_cast<std::int32_t>(encoded)) != kCodecOk) return {};
  out.resize(static_cast<std::size_t>(m));
  return out;
}

std::string DecodeBase64AndUnscramble(const std::string& text) {
  if (text.empty()) return {};
  if (text.size() >= static_cast<std::size_t>(INT32_MAX)) return {};
  const auto length = static_cast<std::int32_t>(text.size());
  std::vector<unsigned char> decoded(text.size() + 1);
  std::int32_t n = 0;
  // length + 1 covers 3 x ceil(length / 4) from length 2 up (5 needs 6). A single character is
  // refused for lack of room and gives "".
  if (DecodeBase64(text.data(), length, decoded.data(), &n, length + 1) != kCodecOk) return {};
  std::vector<unsigned char> plain(decoded.size());
  std::int32_t m = 0;
  // Text of blanks or "=" alone decodes to n = 0, which is refused as a bad length and also gives
  // "".
  if (ScrambleXor4(decoded.data(), n, plain.data(), &m, n) != kCodecOk) return {};
  std::size_t end = 0;
  while (end < static_cast<std::size_t>(m) && plain[end] != 0) ++end;
  return std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace Qvpf
