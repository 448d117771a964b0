#include "common/hash.h"

#include <array>

namespace Qvpf {
namespace {

// The register of i << 8 after eight shift-and-reduce steps of 0x1021.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i << 8;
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

}  // namespace

WORD DescriptionTextHash(std::string_view text) {
  std::uint32_t h = 0;
  for (char c : text) {
    // Each byte counts as a signed 8-bit number; unsigned arithmetic wraps.
    h = (h * 137u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)))) & 0xFFFFu;
  }
  return static_cast<WORD>(h);
}

std::uint16_t ComputeCrc16(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  unsigned h = 0;
  for (std::size_t i = 0; i < count; ++i) h = ((h << 8) ^ kCrcTable[(h >> 8) & 0xFFu] ^ ReverseBits(p[i])) & 0xFFFFu;
  return static_cast<std::uint16_t>(h);
}

}  // namespace Qvpf
