// libFuzzer target of INI files (private profiles) in any encoding, through
// every profile call.
//
// The input holds up to five parts, separated by kPartSeparator lines: the
// file, a section name, a key name, a value (UTF-8) and a code-page choice
// (its first byte picks the ANSI code page).  The names are read in both
// forms with every buffer size; the value is written, then read back under
// the same names, and must come back as a value of the file reads: trimmed,
// and without a pair of enclosing quotes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/description_test_util.h"
#include "fuzz_util.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/profileapi.h"

namespace {

constexpr UINT kCodePages[] = {1252, 932, 936, 949, 950, 1250, 1251, 65001};
const std::u16string kFile = u"C:\\cfg\\f.ini";

std::u16string Wide(const std::string& utf8) {
  const std::u16string text = plat::ToUtf16(utf8);
  return std::u16string(text.c_str());  // the calls take NUL-terminated names
}

// What a single read makes of a stored value.
std::u16string AsRead(const std::u16string& value) {
  std::size_t begin = 0, end = value.size();
  while (begin < end && (value[begin] == u' ' || value[begin] == u'\t')) ++begin;
  while (end > begin && (value[end - 1] == u' ' || value[end - 1] == u'\t')) --end;
  std::u16string text = value.substr(begin, end - begin);
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return text;
}

void ReadAll(const char16_t* section, const char16_t* key, const std::string& narrow_section,
             const std::string& narrow_key) {
  const char16_t* file = kFile.c_str();
  const std::string narrow_file = "C:\\cfg\\f.ini";
  for (DWORD size : {0u, 1u, 3u, 300u}) {
    std::vector<WCHAR> wide(size + 1, u'#');
    std::vector<char> bytes(size + 1, '#');
    GetPrivateProfileStringW(section, key, u" default ", wide.data(), size, file);
    GetPrivateProfileStringW(section, nullptr, nullptr, wide.data(), size, file);
    GetPrivateProfileStringW(nullptr, nullptr, nullptr, wide.data(), size, file);
    GetPrivateProfileSectionW(section, wide.data(), size, file);
    GetPrivateProfileSectionNamesW(wide.data(), size, file);
    GetPrivateProfileStringA(narrow_section.c_str(), narrow_key.c_str(), "d", bytes.data(), size, narrow_file.c_str());
    GetPrivateProfileStringA(narrow_section.c_str(), nullptr, nullptr, bytes.data(), size, narrow_file.c_str());
    GetPrivateProfileSectionA(narrow_section.c_str(), bytes.data(), size, narrow_file.c_str());
    GetPrivateProfileSectionNamesA(bytes.data(), size, narrow_file.c_str());
    if (wide[size] != u'#' || bytes[size] != '#') __builtin_trap();  // written past the size
  }
  GetPrivateProfileIntW(section, key, -5, file);
  GetPrivateProfileIntA(narrow_section.c_str(), narrow_key.c_str(), 5, narrow_file.c_str());
  BYTE block[16];
  for (UINT size : {0u, 1u, 4u, 16u}) GetPrivateProfileStructW(section, key, block, size, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const auto parts = qvfuzz::SplitParts(data, size, 5);
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page =
      kCodePages[(parts[4].empty() ? 0 : static_cast<unsigned char>(parts[4][0])) % std::size(kCodePages)];
  plat::SetSystemProfile(profile);
  qvtest::WriteWindowsFile(kFile, parts[0]);

  const std::u16string section = Wide(parts[1]), key = Wide(parts[2]), value = Wide(parts[3]);
  ReadAll(section.c_str(), key.c_str(), parts[1].c_str(), parts[2].c_str());

  // Every section and key the file lists reads (the first few).
  std::vector<WCHAR> names(4096);
  DWORD n = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), kFile.c_str());
  int walked = 0;
  for (const WCHAR* name = names.data(); name < names.data() + n && *name && walked < 4; name += plat::WideLength(name) + 1, ++walked) {
    std::vector<WCHAR> keys(4096);
    const DWORD k = GetPrivateProfileStringW(name, nullptr, nullptr, keys.data(), static_cast<DWORD>(keys.size()), kFile.c_str());
    if (k > 0 && keys[0]) ReadAll(name, keys.data(), "", "");
  }

  // A write reads back under the same names.
  if (WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), kFile.c_str())) {
    std::vector<WCHAR> back(value.size() + 2);
    const DWORD length =
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", back.data(), static_cast<DWORD>(back.size()), kFile.c_str());
    if (std::u16string(back.data(), length) != AsRead(value)) __builtin_trap();
  }
  BYTE block[8] = {1, 2, 3, 4, 5, 6, 7, 8}, again[8] = {};
  if (WritePrivateProfileStructW(section.c_str(), key.c_str(), block, sizeof(block), kFile.c_str())) {
    if (!GetPrivateProfileStructW(section.c_str(), key.c_str(), again, sizeof(again), kFile.c_str())) __builtin_trap();
    if (std::memcmp(block, again, sizeof(block)) != 0) __builtin_trap();
  }
  WritePrivateProfileStringA(parts[1].c_str(), parts[2].c_str(), parts[3].c_str(), "C:\\cfg\\f.ini");
  ReadAll(section.c_str(), key.c_str(), parts[1].c_str(), parts[2].c_str());
  WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, kFile.c_str());
  WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, kFile.c_str());
  return 0;
}
