// Little-endian words and double words in byte buffers (escape blocks and
// the records they carry), and big-endian ones (font data and the font
// headers and characters sent to the printer), read and written a byte at a
// time so that no alignment is assumed.  Callers check the bounds.
#pragma once

#include "platform/wintypes.h"

inline WORD RmGetWord(const void* in) {
  const BYTE* b = static_cast<const BYTE*>(in);
  return static_cast<WORD>(b[0] | b[1] << 8);
}

inline DWORD RmGetDword(const void* in) {
  const BYTE* b = static_cast<const BYTE*>(in);
  return static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 | static_cast<DWORD>(b[2]) << 16 |
         static_cast<DWORD>(b[3]) << 24;
}

inline void RmPutWord(void* out, WORD v) {
  BYTE* b = static_cast<BYTE*>(out);
  b[0] = static_cast<BYTE>(v);
  b[1] = static_cast<BYTE>(v >> 8);
}

inline void RmPutDword(void* out, DWORD v) {
  BYTE* b = static_cast<BYTE*>(out);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
}

inline WORD RmBeWord(const BYTE* p) { return static_cast<WORD>(p[0] << 8 | p[1]); }
inline DWORD RmBeDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
}
inline void RmPutBeWord(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}
inline void RmPutBeDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (24 - 8 * i));
}
