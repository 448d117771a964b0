// The framework's 32-bit hash: value = value * 137 + byte, modulo 2^32.  The
// value is stored in the description cache files and compared on the next
// load, so it must never change for the same bytes.
#pragma once

#include <string>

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

}  // namespace Qvpf
