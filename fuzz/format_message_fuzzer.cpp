// libFuzzer target of FormatMessage templates with their argument arrays
// (templates come from resource files).
//
// The input holds up to three parts, separated by kPartSeparator lines: the
// template (UTF-8), the argument texts (one a line) and a flag byte (ignore
// inserts, the line width).  The template is formatted in both forms, into
// buffers of several sizes and into an allocated one.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "message_args.h"
#include "platform/library.h"
#include "platform/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const auto parts = qvfuzz::SplitParts(data, size, 3);
  const std::u16string wide_template = plat::ToUtf16(parts[0]);
  const std::string narrow_template(parts[0].c_str());
  qvfuzz::MessageArguments arguments(parts[1]);
  const BYTE choice = parts[2].empty() ? 0 : static_cast<BYTE>(parts[2][0]);
  DWORD flags = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY;
  if (choice & 0x80) flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
  flags |= (choice & 0x01) ? FORMAT_MESSAGE_MAX_WIDTH_MASK : (choice >> 1) & 0x3F;

  DWORD length = 0;
  for (DWORD buffer_size : {0u, 1u, 16u, 4096u}) {
    std::vector<WCHAR> wide(buffer_size + 1, u'#');
    std::vector<char> narrow(buffer_size + 1, '#');
    const DWORD n = FormatMessageW(flags, wide_template.c_str(), 0, 0, wide.data(), buffer_size, arguments.get());
    if (n != 0 && (n >= buffer_size || wide[n] != 0)) __builtin_trap();  // the text and its NUL fit
    if (buffer_size == 4096) length = n;
    FormatMessageA(flags, narrow_template.c_str(), 0, 0, narrow.data(), buffer_size, arguments.get());
    if (wide[buffer_size] != u'#' || narrow[buffer_size] != '#') __builtin_trap();  // written past the size
  }
  LPWSTR allocated = nullptr;
  const DWORD n = FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, wide_template.c_str(), 0, 0,
                                 reinterpret_cast<LPWSTR>(&allocated), 0, arguments.get());
  if (allocated) {
    if (allocated[n] != 0) __builtin_trap();
    if (length != 0 && n != length) __builtin_trap();  // the same text, however it is delivered
    LocalFree(allocated);
  }
  return 0;
}
