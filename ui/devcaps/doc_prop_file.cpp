/*
 * Creates temporary files, records each with its owning window in the registry, and later deletes
 * abandoned ones. CreateTempFile makes the file and has RegisterTempFile record it;
 * SweepStaleFiles gets the records back through EnumTempFiles and checks window, age and name
 * before it deletes. The key path set in the constructor is the only state they share, so a sweep
 * also covers files recorded by other objects with the same key.
 */
#include "ui/devcaps/doc_prop_file.h"

#include <cstring>
#include <vector>

#include "common/qv_file.h"
#include "common/user_registry.h"
#include "platform/kernel.h"
#include "platform/timeapi.h"
#include "platform/window.h"

namespace Qvpf {
namespace {

constexpr DWORD kPathCells = 260;
// The high 32 bits of a FILETIME count units of 2^32 * 100 ns (about 429.5
// seconds); 1000 of them are about 4.97 days.
constexpr DWORD kStaleUnits = 1000;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
bool IsHex(char16_t c) {
  c = Lower(c);
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

std::u16string TempFolder() {
  WCHAR buffer[kPathCells] = {};
  const DWORD length = GetTempPathW(kPathCells, buffer);
  // For a buffer that is too small GetTempPathW returns the size it needs, so a length of
  // kPathCells or more means the buffer holds no path.
  if (length == 0 || length >= kPathCells) return {};
  return std::u16string(buffer, length);
}

}  // namespace

CDocPropFile::CDocPropFile(HANDLE printer) {
  std::u16string driver_key;
  if (!GetDriverUserKeyPath(printer, driver_key)) driver_key = u"Software\\Undefined\\Print Driver Data";
  key_path_ = driver_key + u"\\TempFile";
}

bool CDocPropFile::IsOwnTempFileName(const std::u16string& folder, const std::u16string& path) {
  if (folder.empty() || path.size() <= folder.size() || !SameText(std::u16string_view(path).substr(0, folder.size()), folder))
    return false;
  const std::u16string_view name = std::u16string_view(path).substr(folder.size());
  if (name.size() < 7 || !SameText(name.substr(0, 2), u"qv") || !SameText(name.substr(name.size() - 4), u".tmp"))
    return false;
  // At least 7 characters leave one or more digits: "qv1A2B.tmp" has 10, so the 4 from index 2 are
  // "1A2B". A backslash is not a hex digit, so a path into a subfolder is refused.
  const std::u16string_view digits = name.substr(2, name.size() - 6);
  for (char16_t c : digits)
    if (!IsHex(c)) return false;
  return !digits.empty();
}

bool CDocPropFile::RegisterTempFile(const std::u16string& path, HWND window) {
  // Climbs to the topmost window, since a child page may be destroyed while its sheet lives on. A
  // null window is recorded as 0 and counts as gone at the sweep, so only the age limit then keeps
  // the file.
  HWND top = window;
  while (top) {
    HWND parent = GetParent(top);
    if (!parent) break;
    top = parent;
  }
  BYTE record[16];
  const auto handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(top));
  const auto instance = static_cast<std::uint64_t>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
  std::memcpy(record, &handle, 8);
  std::memcpy(record + 8, &instance, 8);
  return CCurrentUserRegAccess(key_path_).WriteBinary(path, record, sizeof record);
}

bool CDocPropFile::UnregisterTempFile(const std::u16string& path) {
  return CCurrentUserRegAccess(key_path_).DeleteValue(path);
}

std::u16string CDocPropFile::CreateTempFile(HWND window) {
  const std::u16string folder = TempFolder();
  if (folder.empty()) return {};
  WCHAR name[kPathCells] = {};
  // Passing 0 as the number makes the call create the file as well, so it has to be deleted again
  // when it cannot be recorded.
  if (GetTempFileNameW(folder.c_str(), u"qv", 0, name) == 0) return {};
  const std::u16string path(name);
  if (!RegisterTempFile(path, window)) {
    DeleteFileW(path.c_str());
    return {};
  }
  return path;
}

bool CDocPropFile::EnumTempFiles(std::map<std::u16string, Owner>& files) {
  CCurrentUserRegAccess key(key_path_);
  std::vector<std::u16string> names;
  if (!key.EnumValueNames(names)) return false;
  bool added = false;
  // The names were collected beforehand, so removing values here does not disturb the enumeration.
  for (const auto& path : names) {
    WIN32_FIND_DATAW data{};
    if (!FindFileData(path, data)) {
      UnregisterTempFile(path);
      continue;
    }
    BYTE record[16];
    DWORD size = sizeof record;
    if (!key.ReadBinary(path, record, &size) || size != sizeof record) continue;
    Owner owner;
    std::memcpy(&owner.window, record, 8);
    std::memcpy(&owner.instance, record + 8, 8);
    files[path] = owner;
    added = true;
  }
  return added;
}

void CDocPropFile::SweepStaleFiles() {
  std::map<std::u16string, Owner> files;
  EnumTempFiles(files);
  const std::u16string folder = TempFolder();
  for (const auto& [path, owner] : files) {
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner.window));
    // Window handles are reused, so a live window counts as the owner only if its instance matches
    // the recorded one.
    const bool orphaned =
        !IsWindow(window) || static_cast<std::uint64_t>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) != owner.instance;
    if (!orphaned) continue;
    WIN32_FIND_DATAW data{};
    if (!FindFileData(path, data)) continue;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const DWORD last = data.ftLastWriteTime.dwHighDateTime;
    // The first test keeps the unsigned subtraction from wrapping when the file's time lies ahead
    // of the clock. A difference of 1000 keeps the file, 1001 lets it go.
    if (now.dwHighDateTime < last || now.dwHighDateTime - last <= kStaleUnits) continue;
    // Only a temporary file of ours is deleted; a record naming anything
    // else loses its value and leaves the file alone.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsOwnTempFileName(folder, path))
      DeleteFileW(path.c_str());
    UnregisterTempFile(path);
  }
}

}  // namespace Qvpf
