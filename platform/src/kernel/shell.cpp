// Shell folders over the path mapper.
#include "platform/shell.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/layer.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// Maps CSIDL folder numbers to paths, creates missing folders and splits command lines.
// SHGetFolderPathW first consults the failures that FailFolderQuery planted, then takes a path
// from KnownFolderPath and has MakeFolders create it before copying it out. SHCreateDirectoryExW
// shares MakeFolders but screens the path itself first. FailMutex guards the failure map, which is
// keyed by the low byte of the folder number and emptied by a platform reset.
std::mutex& FailMutex() {
  static std::mutex m;
  return m;
}

std::map<int, HRESULT>& Failures() {
  static std::map<int, HRESULT> failures;
  return failures;
}

plat::ResetRegistration reset_shell("shell", plat::ResetRank::kSystemServices, [] {
  std::lock_guard<std::mutex> lock(FailMutex());
  Failures().clear();
});

bool IsFolder(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Accepts C:\a and \\server but not C:a or \a, which depend on a current folder or drive. The size
// is tested first so that the index reads stay in range.
bool IsAbsolute(std::u16string_view p) {
  bool drive = p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) && p[1] == u':' &&
               (p[2] == u'\\' || p[2] == u'/');
  bool unc = p.size() >= 3 && (p[0] == u'\\' || p[0] == u'/') && (p[1] == u'\\' || p[1] == u'/');
  return drive || unc;
}

// Makes every missing folder of an absolute path; the Windows error, or 0.
int MakeFolders(const std::u16string& path) {
  // The folders to make, from the deepest up to the first that exists.
  std::u16string folder = path;
  while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  // With C:\a present, C:\a\b\c gathers C:\a\b\c and then C:\a\b, so creation runs in reverse to
  // have each parent in place before its child.
  std::vector<std::u16string> missing;
  std::u16string cur = folder;
  while (!IsFolder(cur)) {
    missing.push_back(cur);
    auto sep = cur.find_last_of(u"\\/");
    if (sep == std::u16string::npos || sep < 2) break;
    // Stop at the root ("C:\") or at "\\server\share".
    std::u16string parent = cur.substr(0, sep);
    // Cutting C:\a at its separator leaves C:, which needs its backslash back to mean the root
    // rather than the drive's current folder.
    if (parent.size() == 2 && parent[1] == u':') parent += u'\\';
    // A drive root comes out as its own parent, so without this test a missing drive would loop
    // for ever.
    if (parent == cur) break;
    cur = parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (it->size() >= 2 && it->size() <= 3 && (*it)[1] == u':') {
      // A drive root that does not exist: only C: and Z: are there.
      if (!IsFolder(*it)) return ERROR_PATH_NOT_FOUND;
      continue;
    }
    if (!CreateDirectoryW(it->c_str(), nullptr)) {
      DWORD error = GetLastError();
      // Something else may have made the folder since the scan above; a file of that name is still
      // an error.
      if (error == ERROR_ALREADY_EXISTS && IsFolder(*it)) continue;
      return static_cast<int>(error);
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace

namespace plat {

// S_OK lifts an earlier failure. Other results are returned by SHGetFolderPathW before it works
// out a path.
void FailFolderQuery(int folder, HRESULT result) {
  std::lock_guard<std::mutex> lock(FailMutex());
  if (result == S_OK)
    Failures().erase(folder & 0xFF);
  else
    Failures()[folder & 0xFF] = result;
}

// Masking to the low byte drops flag bits such as CSIDL_FLAG_CREATE. An unlisted number gives an
// empty path, which SHGetFolderPathW turns into E_INVALIDARG.
std::u16string KnownFolderPath(int folder) {
  std::u16string home = u"C:\\Users\\" + GetSystemProfile().user_name;
  switch (folder & 0xFF) {
    case CSIDL_PERSONAL:
      return home + u"\\Documents";
    case CSIDL_APPDATA:
      return home + u"\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA:
      return home + u"\\AppData\\Local";
    case CSIDL_PROFILE:
      return home;
    case CSIDL_COMMON_APPDATA:
      return u"C:\\ProgramData";
    case CSIDL_COMMON_DOCUMENTS:
      return u"C:\\Users\\Public\\Documents";
    case CSIDL_WINDOWS:
      return WindowsFolder();
    case CSIDL_SYSTEM:
      return SystemFolder();
    case CSIDL_PROGRAM_FILES:
      return u"C:\\Program Files";
    default:
      return {};
  }
}

}  // namespace plat

namespace {

// The arguments of a command line (CommandLineToArgvW's rules).
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  std::size_t i = 0;
  // The program: no escapes, only quotes.
  std::u16string program;
  // An unclosed quote takes the rest of the line, and a line that starts with a blank gives an
  // empty program name.
  if (i < line.size() && line[i] == u'"') {
    const std::size_t close = line.find(u'"', i + 1);
    program = line.substr(i + 1, close == std::u16string_view::npos ? std::u16string_view::npos : close - i - 1);
    i = close == std::u16string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !blank(line[i])) program += line[i++];
  }
  args.push_back(program);
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(line[i]))) {
      if (line[i] == u'\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
        // Backslashes are special just before a quote: pairs halve, and an odd one makes the quote
        // literal. Three and a quote give one backslash and a quote; two and a quote give one
        // backslash, and the quote is left for the next pass to switch quoting.
        if (i < line.size() && line[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg += u'"';
            ++i;
          }
        } else {
          arg.append(slashes, u'\\');
        }
      } else if (line[i] == u'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace

extern "C" {

LPWSTR* CommandLineToArgvW(LPCWSTR command_line, int* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!command_line || !*command_line) {
    WCHAR name[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
    args.emplace_back(name, n < MAX_PATH ? n : 0);
  } else {
    args = SplitCommandLine(command_line);
  }
  // One block holds the pointers, a closing null pointer and then the strings, so a single
  // LocalFree releases it. With 8-byte pointers, the arguments a and bc need 3 * 8 + 4 + 6 = 34
  // bytes.
  std::size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (const auto& arg : args) bytes += (arg.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes));
  if (!block) return nullptr;
  auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
  for (std::size_t k = 0; k < args.size(); ++k) {
    block[k] = text;
    std::memcpy(text, args[k].c_str(), (args[k].size() + 1) * sizeof(WCHAR));
    text += args[k].size() + 1;
  }
  block[args.size()] = nullptr;
  *count = static_cast<int>(args.size());
  return block;
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  path[0] = 0;
  {
    std::lock_guard<std::mutex> lock(FailMutex());
    auto it = Failures().find(folder & 0xFF);
    if (it != Failures().end()) return it->second;
  }
  std::u16string result = plat::KnownFolderPath(folder);
  if (result.empty()) return E_INVALIDARG;
  // The caller's buffer is taken to hold MAX_PATH characters, so 259 plus the terminator is the
  // longest path that fits.
  if (result.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  if (int error = MakeFolders(result); error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(error));
  std::memcpy(path, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
  int result;
  std::u16string p = path ? std::u16string(path) : std::u16string();
  if (!IsAbsolute(p)) {
    result = ERROR_BAD_PATHNAME;
  } else if (p.size() >= MAX_PATH - 12) {
    // Folder paths stop at 247 characters, which leaves room for an 8.3 file name of 12 within
    // MAX_PATH.
    result = ERROR_FILENAME_EXCED_RANGE;
  } else if (DWORD a = GetFileAttributesW(p.c_str()); a != INVALID_FILE_ATTRIBUTES) {
    result = (a & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  } else {
    result = MakeFolders(p);
  }
  SetLastError(static_cast<DWORD>(result));
  return result;
}

int SHCreateDirectory(HWND owner, LPCWSTR path) { return SHCreateDirectoryExW(owner, path, nullptr); }

// Success is the attribute bit, 16, and not TRUE, so callers must test for non-zero.
BOOL PathIsDirectoryW(LPCWSTR path) {
  if (!path) return FALSE;
  DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

BOOL PathFileExistsW(LPCWSTR path) {
  if (!path) return FALSE;
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // extern "C"
