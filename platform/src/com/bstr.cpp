/*
 * Allocates and frees length-prefixed wide strings and counts those still live. The caller's
 * pointer addresses the characters, and the byte length sits in the DWORD just before them, so
 * freeing and measuring both step back over it. Strings must therefore come from the allocators
 * here.
 */
#include <atomic>
#include <cstring>

#include "platform/com.h"
#include "platform/oleauto.h"

namespace {
std::atomic<long> g_live{0};
}

extern "C" {

BSTR SysAllocString(const WCHAR* text) {
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
  // Room for prefix, characters and terminator: with two-byte characters, length 3 needs 4 + 4 * 2
  // = 12 bytes, and the prefix stores 6.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD) + (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  if (!block) return nullptr;
  const DWORD bytes = length * sizeof(WCHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<WCHAR*>(block + sizeof(DWORD));
  // Null text with a length yields a zero-filled string to be written later.
  if (text)
    std::memcpy(chars, text, bytes);
  else
    std::memset(chars, 0, bytes);
  chars[length] = 0;
  ++g_live;
  return chars;
}

void SysFreeString(BSTR text) {
  if (!text) return;
  --g_live;
  CoTaskMemFree(reinterpret_cast<BYTE*>(text) - sizeof(DWORD));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  DWORD bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<BYTE*>(text) - sizeof(DWORD), sizeof bytes);
  return bytes / sizeof(WCHAR);
}

}  // extern "C"

namespace plat {
long LiveBstrs() { return g_live.load(); }
}  // namespace plat
