#include "common/code_page_conversion.h"

#include <type_traits>
#include <vector>

#include "platform/codepage.h"
#include "platform/layer.h"

namespace Qvpf {

namespace {

// Copies the text up to its first NUL when all of it is 7-bit ASCII, which
// UTF-8 and UTF-16 spell unit for unit: most texts of a settings store are
// converted so without going through the code-page machinery.  False (and
// `out` untouched) for any other unit.
template <class From, class To>
bool CopyAscii(const From& text, To& out) {
  using Unit = std::make_unsigned_t<typename From::value_type>;
  std::size_t end = 0;
  for (; end < text.size() && text[end] != 0; ++end) {
    if (static_cast<Unit>(text[end]) >= 0x80) return false;
  }
  out.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

}  // namespace

std::u16string MultiByteToWide(const std::string& text, UINT code_page) {
  if (std::u16string wide; code_page == CP_UTF8 && CopyAscii(text, wide)) return wide;
  int needed = MultiByteToWideChar(code_page, 0, text.c_str(), -1, nullptr, 0);
  if (needed <= 0) return {};
  std::vector<WCHAR> buffer(static_cast<std::size_t>(needed));
  int written = MultiByteToWideChar(code_page, 0, text.c_str(), -1, buffer.data(), needed);
  if (written <= 0) return {};
  // Up to the terminator.
  return std::u16string(buffer.data(), plat::WideLength(buffer.data()));
}

std::string WideToMultiByte(const std::u16string& text, UINT code_page) {
  if (std::string narrow; code_page == CP_UTF8 && CopyAscii(text, narrow)) return narrow;
  int needed = WideCharToMultiByte(code_page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(needed));
  int written = WideCharToMultiByte(code_page, 0, text.c_str(), -1, buffer.data(), needed, nullptr, nullptr);
  if (written <= 0) return {};
  return std::string(buffer.data());
}

std::u16string Utf8ToWide(const std::string& text) { return MultiByteToWide(text, CP_UTF8); }
std::string WideToUtf8(const std::u16string& text) { return WideToMultiByte(text, CP_UTF8); }
std::u16string AnsiToWide(const std::string& text) { return MultiByteToWide(text, CP_ACP); }
std::string WideToAnsi(const std::u16string& text) { return WideToMultiByte(text, CP_ACP); }
std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

int MultiByteToWideAlloc(const char* text, std::unique_ptr<WCHAR[]>& out, UINT code_page) {
  out.reset();
  if (!text) return 0;
  int needed = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  std::unique_ptr<WCHAR[]> buffer(new WCHAR[static_cast<std::size_t>(needed)]);
  int written = MultiByteToWideChar(code_page, 0, text, -1, buffer.get(), needed);
  if (written <= 0) return 0;
  out = std::move(buffer);
  return written;
}

int TruncateMultiByteString(WORD max_bytes, char* text) {
  if (!text) return 0;
  std::size_t count = 0;
  char* p = text;
  while (*p) {
    // A lead byte right before the terminator has no trail byte: it counts
    // alone, so that the walk never passes the end of the text.
    std::size_t width = (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') ? 2 : 1;
    if (count + width > max_bytes) {
      *p = '\0';
      break;
    }
    count += width;
    p += width;
  }
  return 1;
}

}  // namespace Qvpf
