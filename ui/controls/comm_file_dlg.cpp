/*
 * Runs the system's open and save dialogs through entry points looked up at run time. Each Show
 * takes the shared library state, zeroes a record on its own stack, works on a copy of the
 * starting folder, fills the record and, once the dialog returns success, splits the chosen path
 * for the caller. The library state is one object for the process, filled under its mutex on first
 * use and emptied by the reset registration, after which the next Show loads it again. Without the
 * needed entry point Show returns false before any folder is made.
 */
#include "ui/controls/comm_file_dlg.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/data_folder.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/shell.h"

namespace Qvpf {
namespace {

using FileDialogProc = BOOL (*)(LPOPENFILENAMEW);
using ExtendedErrorProc = DWORD (*)();

// The common-dialog library and its entry points, found once.
struct CommonDialogLibrary {
  std::mutex mutex;
  bool tried = false;
  HMODULE module = nullptr;
  FileDialogProc open = nullptr;
  FileDialogProc save = nullptr;
  ExtendedErrorProc error = nullptr;
};

// The object is allocated once and never deleted, so its mutex still exists when the reset
// callback runs, whatever the order in which statics are destroyed.
CommonDialogLibrary& Library() {
  static auto* library = new CommonDialogLibrary;
  return *library;
}

// The entry points are cleared together with the module because they may dangle once it is freed.
// Clearing the tried mark is what lets a later call load the library again.
plat::ResetRegistration g_reset("Qvpf.CommonDialogs", plat::ResetRank::kModuleUnload, [] {
  CommonDialogLibrary& l = Library();
  std::lock_guard lock(l.mutex);
  if (l.module) FreeLibrary(l.module);
  l.module = nullptr;
  l.open = l.save = nullptr;
  l.error = nullptr;
  l.tried = false;
});

// Gives null when the module has no such export. The pointer's bytes are copied rather than cast
// between unrelated function types, and the assertion stops the build if the sizes ever differ.
template <class Proc>
Proc Lookup(HMODULE module, const char* name) {
  FARPROC proc = GetProcAddress(module, name);
  Proc typed = nullptr;
  static_assert(sizeof proc == sizeof typed);
  std::memcpy(&typed, &proc, sizeof typed);
  return typed;
}

CommonDialogLibrary& LoadedLibrary() {
  CommonDialogLibrary& l = Library();
  std::lock_guard lock(l.mutex);
  if (!l.tried) {
    // Set before the load, so a failure is remembered too: the entry points stay null and each
    // Show returns false without another attempt until the reset.
    l.tried = true;
    l.module = LoadLibraryW(u"Comdlg32.dll");
    if (l.module) {
      l.open = Lookup<FileDialogProc>(l.module, "GetOpenFileNameW");
      l.save = Lookup<FileDialogProc>(l.module, "GetSaveFileNameW");
      l.error = Lookup<ExtendedErrorProc>(l.module, "CommDlgExtendedError");
    }
  }
  return l;
}

// Copies at most the buffer's characters less the terminator.
void CopyText(const std::u16string& text, WCHAR (&buffer)[kFileDialogBuffer]) {
  // With 260 characters of room, a text of 300 is cut to 259 and the terminator takes the last
  // place.
  const std::size_t count = std::min<std::size_t>(text.size(), kFileDialogBuffer - 1);
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = 0;
}

bool IsFolder(const std::u16string& path) { return !path.empty() && PathIsDirectoryW(path.c_str()); }

// Makes every missing level of the folder: each prefix that ends before a
// backslash, then the whole path.  A level that cannot be made gives the
// user's Documents folder instead.
void MakeFolderLevels(std::u16string& folder) {
  // Parents come first because CreateDirectoryW makes one level at a time: "C:\a\b" gives "C:",
  // "C:\a" and "C:\a\b". The list holds copies, so the folder can be replaced inside the loop. An
  // empty folder gives one empty level, which is skipped, and stays empty.
  std::vector<std::u16string> levels;
  for (std::size_t at = folder.find(u'\\'); at != std::u16string::npos; at = folder.find(u'\\', at + 1)) {
    levels.push_back(folder.substr(0, at));
  }
  levels.push_back(folder);
  for (const std::u16string& level : levels) {
    // An empty prefix (a leading separator) and a bare drive are no folders to make.
    if (level.empty() || (level.size() == 2 && level[1] == u':')) continue;
    // "\\server\share" has three backslashes and cannot be created as a directory;
    // "\\server\share\x" has four and is the first level tried.
    if (level.rfind(u"\\\\", 0) == 0 && std::count(level.begin(), level.end(), u'\\') < 4) continue;  // \\server\share
    if (IsFolder(level)) continue;
    // The second check accepts a level that came into being after the first one, when creation
    // fails because it already exists. Levels made before a failure are left in place.
    if (!CreateDirectoryW(level.c_str(), nullptr) && !IsFolder(level)) {
      folder = GetMyDocumentsFolder();
      return;
    }
  }
}

// The record's fields both dialogs fill alike; `folder` is the prepared
// starting folder.
void FillRecord(OpenFileNameRecord& record, HWND owner, DWORD flags, const std::u16string& title,
                const std::u16string& folder, const FileFilterList& filters) {
  // The pointers lead into the record itself, so it must stay where it is until the dialog has
  // returned. The file name buffer is not written here, which keeps a name the save dialog put
  // there beforehand.
  OPENFILENAMEW& ofn = record.ofn;
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = owner;
  ofn.Flags = flags;
  ofn.lpstrFile = record.fileName;
  ofn.nMaxFile = kFileDialogBuffer;
  ofn.lpstrFileTitle = record.fileTitle;
  ofn.nMaxFileTitle = kFileDialogBuffer;
  CopyText(title, record.title);
  ofn.lpstrTitle = record.title;
  CopyText(folder, record.initialFolder);
  ofn.lpstrInitialDir = record.initialFolder;
  FillFilterBuffer(filters, record.filter);
  ofn.lpstrFilter = record.filter;
  // The index counts from 1, so the first pair added is preselected.
  ofn.nFilterIndex = 1;
}

bool SplitChosenFile(const OPENFILENAMEW& ofn, std::u16string& folder, std::u16string& file_name) {
  if (!ofn.lpstrFile || !ofn.lpstrFileTitle) return false;
  folder = FolderOfPath(ofn.lpstrFile);
  file_name = ofn.lpstrFileTitle;
  return true;
}

}  // namespace

// For "ICC" and "*.icc" the need is 3 + 1 + 5 + 1 = 10 characters, and 11 must be free. The first
// pair that does not fit ends the list, even if a shorter one follows. The position therefore
// never passes 259, and the final fill writes at least the closing NUL.
void FillFilterBuffer(const FileFilterList& filters, WCHAR (&buffer)[kFileDialogBuffer]) {
  std::size_t at = 0;
  for (const auto& [description, pattern] : filters) {
    const std::size_t need = description.size() + 1 + pattern.size() + 1;
    // The pair and the closing NUL after it.
    if (at + need + 1 > kFileDialogBuffer) break;
    std::copy(description.begin(), description.end(), buffer + at);
    at += description.size();
    buffer[at++] = 0;
    std::copy(pattern.begin(), pattern.end(), buffer + at);
    at += pattern.size();
    buffer[at++] = 0;
  }
  std::fill(buffer + at, buffer + kFileDialogBuffer, WCHAR{0});
}

// Accepts both kinds of slash and uses the last one. "C:f.icc" has none and gives "C:"; a plain
// "f.icc" gives an empty folder.
std::u16string FolderOfPath(const std::u16string& path) {
  const std::size_t separator = path.find_last_of(u"\\/");
  if (separator != std::u16string::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == u':') return path.substr(0, 2);
  return {};
}

// --- Open ---------------------------------------------------------------------

bool CCommOpenFileDlg::PrepareFolder(std::u16string& folder) {
  if (IsFolder(folder)) return true;
  if (createFolder == 0) {
    WCHAR current[kFileDialogBuffer] = {};
    const DWORD length = GetCurrentDirectoryW(kFileDialogBuffer, current);
    // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small;
    // both cases leave the folder empty.
    folder = length > 0 && length < kFileDialogBuffer ? std::u16string(current, length) : std::u16string();
    return false;
  }
  MakeFolderLevels(folder);
  return false;
}

bool CCommOpenFileDlg::FillOpenFileName(OpenFileNameRecord& record) {
  std::u16string folder = initialFolder;
  // The answer is not needed, since the folder is corrected in place. Working on a copy keeps the
  // caller's setting for the next call.
  PrepareFolder(folder);
  FillRecord(record, ownerWindow, flags, title, folder, filters);
  return true;
}

bool CCommOpenFileDlg::Show(std::u16string& folder, std::u16string& file_name) {
  CommonDialogLibrary& library = LoadedLibrary();
  if (!library.open) return false;
  OpenFileNameRecord record;
  // The zeroed name buffer means no file is proposed, and OPENFILENAMEW fields that are not set
  // later stay off.
  std::memset(&record, 0, sizeof record);
  if (!FillOpenFileName(record)) return false;
  // A cancelled dialog and a failed one both end here, with the caller's strings unchanged.
  if (!library.open(&record.ofn)) return false;
  return SplitChosenFile(record.ofn, folder, file_name);
}

// --- Save ---------------------------------------------------------------------

bool CCommSaveFileDlg::PrepareFolder(std::u16string& folder) {
  MakeFolderLevels(folder);
  return true;
}

bool CCommSaveFileDlg::Show(std::u16string& folder, std::u16string& file_name) {
  CommonDialogLibrary& library = LoadedLibrary();
  if (!library.save) return false;
  OpenFileNameRecord record;
  std::memset(&record, 0, sizeof record);
  // Must come after the zeroing, which would erase the name, and before the dialog reads it.
  if (!initialFileName.empty()) CopyText(initialFileName, record.fileName);
  std::u16string start = initialFolder;
  PrepareFolder(start);
  FillRecord(record, ownerWindow, flags, title, start, filters);
  OPENFILENAMEW& ofn = record.ofn;
  // Points into the member string, which has to stay unchanged while the dialog is open. Left
  // null, no extension is appended to a typed name.
  if (!defaultExtension.empty()) ofn.lpstrDefExt = defaultExtension.c_str();
  if (!library.save(&ofn)) {
    if (library.error) library.error();  // asked as the system expects; the code is not used
    return false;
  }
  return SplitChosenFile(ofn, folder, file_name);
}

}  // namespace Qvpf
