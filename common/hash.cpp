/*
 * Computes a 16-bit text hash, a table-driven 16-bit checksum and MD5 digests. The two 16-bit
 * functions keep no state between calls and give 0 for empty input. MD5 gathers its input in a
 * 64-byte buffer: Update runs Transform on each full block, and Finish pads through Update itself
 * before it writes out the state, so Finish comes last and only once.
 */
#include "common/hash.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Qvpf {
namespace {

// The register of i << 8 after eight shift-and-reduce steps of 0x1021.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i << 8;
    // Only bit 15 decides and only the low 16 bits are kept, so bits shifted above them do not
    // matter. For i = 1, seven shifts bring 0x0100 to 0x8000 and the eighth reduces it to 0x1021.
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x8000u) ? ((r << 1) ^ 0x1021u) : (r << 1);
    table[i] = static_cast<std::uint16_t>(r & 0xFFFFu);
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr unsigned ReverseBits(unsigned b) {
  unsigned out = 0;
  for (int i = 0; i < 8; ++i) out |= ((b >> i) & 1u) << (7 - i);
  return out;
}

// Per-round shift amounts and the sine table of RFC 1321, section 3.4.
constexpr std::uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must lie in 1 to 31, as a shift by 32 is undefined; the amounts in kShift run from 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

WORD DescriptionTextHash(std::string_view text) {
  // Each byte counts as a signed 8-bit number; unsigned arithmetic wraps, and
  // the low 16 bits of a sum and product depend on the low 16 bits of their
  // operands only, so the result is taken modulo 65,536 once at the end.  Two
  // bytes a step: h * 137^2 + a * 137 + b.
  auto byte = [](char c) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c))); };
  std::uint32_t h = 0;
  std::size_t i = 0;
  for (; i + 2 <= text.size(); i += 2) h = h * (137u * 137u) + byte(text[i]) * 137u + byte(text[i + 1]);
  // An odd last byte takes a single step: "abc" gives 13387 for "ab", then 13387 * 137 + 99, whose
  // low 16 bits are 64646.
  if (i < text.size()) h = h * 137u + byte(text[i]);
  return static_cast<WORD>(h & 0xFFFFu);
}

std::uint16_t ComputeCrc16(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  unsigned h = 0;
  // The reversed byte enters at the low end while the table is indexed by the byte leaving at the
  // top, so an input byte first selects a table entry two steps later. For "abc" the register goes
  // 0x0086, 0x8646, 0xB788.
  for (std::size_t i = 0; i < count; ++i) h = ((h << 8) ^ kCrcTable[(h >> 8) & 0xFFu] ^ ReverseBits(p[i])) & 0xFFFFu;
  return static_cast<std::uint16_t>(h);
}

CMd5::CMd5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{} {}

void CMd5::Transform(const std::uint8_t* block) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    // Low byte first on any machine: bytes 1, 2, 3, 4 make 0x04030201.
    m[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 | std::uint32_t{block[4 * i + 2]} << 16 |
           std::uint32_t{block[4 * i + 3]} << 24;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // From here on each group of 16 steps takes the words in another order, each word once; this
      // one begins 1, 6, 11.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void CMd5::Update(const void* data, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // The fill level follows from the total, so it must be read before length_ grows. 100 bytes into
  // an empty object run one block and leave 36 in the buffer.
  std::size_t used = length_ % 64;
  length_ += length;
  while (length > 0) {
    const std::size_t take = std::min<std::size_t>(64 - used, length);
    std::memcpy(buffer_ + used, p, take);
    used += take;
    p += take;
    length -= take;
    if (used == 64) {
      Transform(buffer_);
      used = 0;
    }
  }
}

std::array<std::uint8_t, 16> CMd5::Finish() {
  // Taken first, because the padding below also counts into length_.
  const std::uint64_t bits = length_ * 8;
  const std::uint8_t one = 0x80;
  // One 0x80 byte, zeros up to 56 mod 64 and 8 length bytes end on a block boundary, so nothing
  // stays in the buffer: 3 bytes pad to 64, but 60 bytes to 128.
  Update(&one, 1);
  const std::uint8_t zero = 0;
  while (length_ % 64 != 56) Update(&zero, 1);
  std::uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update(tail, 8);
  std::array<std::uint8_t, 16> digest{};
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  return digest;
}

std::array<std::uint8_t, 16> Md5Digest(std::string_view bytes) {
  CMd5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Finish();
}

}  // namespace Qvpf
