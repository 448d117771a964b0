// VerQueryValueW over a file's version block: the root's length is kept within
// the input (a caller holds the whole block it read), every path is walked.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::vector<BYTE> block(data, data + size);
  WORD length;
  std::memcpy(&length, block.data(), sizeof length);
  if (length > size) {
    length = static_cast<WORD>(size);
    std::memcpy(block.data(), &length, sizeof length);
  }
  const char16_t* const paths[] = {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\FileVersion",
                                   u"\\StringFileInfo\\040904B0\\ProductName", u"\\\\x\\\\"};
  for (const char16_t* path : paths) {
    void* value = nullptr;
    UINT value_length = 0;
    if (VerQueryValueW(block.data(), path, &value, &value_length) && value) {
      // The value lies inside the block.
      const auto* bytes = static_cast<const BYTE*>(value);
      volatile BYTE sink = 0;
      if (value_length > 0) sink = bytes[0];
      (void)sink;
    }
  }
  return 0;
}
