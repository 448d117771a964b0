// The framework's checksums and hashes, each fixed by the files and settings
// that keep its values: they must never change for the same bytes.
//
// - CMyHash: 32 bits, value = value * 137 + byte (mod 2^32); the source hash
//   stored in the description cache files is made of it.
// - DescriptionTextHash: 16 bits, the same step over signed bytes; the key
//   and value hashes of the description image.
// - ComputeCrc16: the 16-bit checksum of form names the settings keep.
// - CMd5, Md5Digest: MD5 (RFC 1321), which names the diagnostic-log enabler
//   file of a printer (a file name, never a security measure).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace Qvpf {

class CMyHash {
 public:
  CMyHash() = default;
  virtual ~CMyHash() = default;

  virtual DWORD GetValue() { return value_; }
  virtual void AddByte(BYTE b) { value_ = value_ * 137u + b; }
  // Low byte first.
  virtual void AddWord(WORD w) {
    AddByte(static_cast<BYTE>(w & 0xFF));
    AddByte(static_cast<BYTE>(w >> 8));
  }
  // Lowest byte first.
  virtual void AddDword(DWORD d) {
    for (int shift = 0; shift < 32; shift += 8) AddByte(static_cast<BYTE>((d >> shift) & 0xFF));
  }
  // Every UTF-16 unit up to the first zero unit.
  virtual void AddString(const std::u16string& s) {
    for (char16_t unit : s) {
      if (unit == 0) break;
      AddWord(static_cast<WORD>(unit));
    }
  }

 private:
  DWORD value_ = 0;
};

// The 16-bit hash of the description's keys and values: h = h * 137 + c
// (mod 65536), every byte taken as a signed 8-bit number.
WORD DescriptionTextHash(std::string_view text);

// The checksum of the form names the settings keep ("SelectedOutputFormCRC",
// the margin entries): a register of 16 bits, starting at 0, takes every byte
// with its bits reversed through the most-significant-bit-first table of the
// polynomial 0x1021; no final XOR.  "abc" gives 0xB788.
std::uint16_t ComputeCrc16(const void* bytes, std::size_t count);
inline std::uint16_t ComputeCrc16(std::string_view bytes) { return ComputeCrc16(bytes.data(), bytes.size()); }

// MD5 of bytes fed in any pieces.
class CMd5 {
 public:
  CMd5();
  void Update(const void* data, std::size_t length);
  // The digest; the object is not used afterwards.
  std::array<std::uint8_t, 16> Finish();

 private:
  void Transform(const std::uint8_t* block);

  std::uint32_t state_[4];
  std::uint64_t length_ = 0;  // bytes hashed so far
  std::uint8_t buffer_[64];
};

std::array<std::uint8_t, 16> Md5Digest(std::string_view bytes);

}  // namespace Qvpf
