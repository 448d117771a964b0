// The document-properties file operations of the store base.
#include "settings/doc_prop_file.h"

#include <algorithm>
#include <vector>

#include "common/qv_file.h"
#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/profileapi.h"
#include "settings/preservation.h"

namespace Qvpf {
namespace {

// The absolute form of a path, empty when it cannot be had.
std::u16string FullPath(const std::u16string& path) {
  // GetFullPathNameW returns the length without the terminator when the path fits, but the needed
  // size with the terminator when it does not. A result below the buffer size is therefore the
  // text's length, and a larger one is the size for the next try.
  std::vector<WCHAR> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return {};
    if (n < buffer.size()) return std::u16string(buffer.data(), n);
    buffer.resize(n);
  }
  return {};
}

bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && plat::EqualsNoCase(std::u16string_view(text).substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(const std::u16string& text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         plat::EqualsNoCase(std::u16string_view(text).substr(text.size() - suffix.size()), suffix);
}

}  // namespace

std::u16string GetDocPropFilePath(const std::u16string& property) {
  if (!IsNotPipeName(property)) return {};
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return {};
  const std::u16string folder = FullPath(std::u16string(temp, n));
  const std::u16string path = FullPath(property);
  // The trailing backslash makes the prefix test end at a folder boundary: with "C:\Temp\" a file
  // in "C:\Tempest\" does not match. Both sides are absolute by now, so ".." parts cannot lead out
  // of the folder.
  if (folder.empty() || folder.back() != u'\\' || path.size() <= folder.size() || !StartsWithNoCase(path, folder)) {
    return {};
  }
  const std::u16string name = path.substr(folder.size());
  if (name.find(u'\\') != std::u16string::npos || !EndsWithNoCase(name, u".tmp")) return {};
  // The suffix test above guarantees four characters to cut. The stem must be longer than its
  // prefix: "ddm1.tmp" passes, "ddm.tmp" does not.
  const std::u16string stem = name.substr(0, name.size() - 4);
  if ((stem.size() > 3 && StartsWithNoCase(stem, u"ddm")) || (stem.size() > 2 && StartsWithNoCase(stem, u"qv"))) {
    return path;
  }
  return {};
}

bool CPreservation::ReadDocPropFile(const std::u16string& section, const std::u16string& name, std::u16string& text) {
  std::u16string property;
  const std::u16string path = GetProperty(kPropertyDocPropFileName, property) ? GetDocPropFilePath(property) : u"";
  const DWORD size = path.empty() ? 0 : GetFileSizeByName(path);
  if (size != 0) {
    // Room for the whole file (no entry is cut), and at least for the
    // "NoData" default, so that a tiny file cannot cut it into a value.
    const DWORD length = std::clamp<DWORD>(size, 8, kDocPropEntryLimit);
    std::vector<WCHAR> buffer(std::size_t{length} + 1, 0);
    const DWORD read = GetPrivateProfileStringW(section.c_str(), WideToHex(name).c_str(), kDocPropNoData, buffer.data(),
                                                length, path.c_str());
    const std::u16string entry(buffer.data(), std::min(read, length));
    // "NoData" holds letters that are no hexadecimal digits, so it cannot be mistaken for a stored
    // entry. An entry that is present but empty counts as found.
    if (entry != kDocPropNoData) {
      CFeatureOnDevmode* value = FindValue(WideToUtf8(name));
      text = value && value->IsBinaryValue() ? entry : HexToWide(entry);
      return true;
    }
  }
  // Reached without a usable path, with an empty or absent file, or without the entry; the user's
  // stored value then answers. Writing has no such fallback and returns false without a path.
  return ReadUserValue(section, name, text);
}

bool CPreservation::WriteDocPropFile(const std::u16string& section, const std::u16string& name,
                                     const std::u16string& text) {
  std::u16string property;
  const std::u16string path = GetProperty(kPropertyDocPropFileName, property) ? GetDocPropFilePath(property) : u"";
  if (path.empty()) return false;
  CFeatureOnDevmode* value = FindValue(WideToUtf8(name));
  const std::u16string entry = value && value->IsBinaryValue() ? text : WideToHex(text);
  // The entry pointer is never null, so an empty text writes an empty entry; a null one would
  // delete the key.
  return WritePrivateProfileStringW(section.c_str(), WideToHex(name).c_str(), entry.c_str(), path.c_str()) != FALSE;
}

}  // namespace Qvpf
