/*
 * Keeps one temporary file behind a record of its handle, position, size and pending bytes. A
 * create makes and registers the file; writes, reads, seeks and size queries flush pending bytes
 * first, and writes and flushes both end in WriteWithRetry, which moves the position, raises the
 * size and asks the user after a failure. A cancelled question clears `usable`, and those calls
 * then return -1 until a new create. The entry chain is built from the same size, seek and write
 * calls. A registry key stands for a file from create to delete, so keys found at a later start
 * lead to leftover files.
 */
#include "render/core/stream/rm_workfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/timeapi.h"
#include "platform/user.h"
#include "render/core/rm_base.h"
#include "render/core/rm_output.h"

namespace {

constexpr UINT kDiskFullCaption = 4123;
constexpr UINT kDiskFullText = 4124;
constexpr char16_t kBuiltInDiskFullText[] =
    u"Unable to write to print file. \nCheck that you have sufficient disk space on %c drive. \n\nClick \"OK\" to "
    u"try again or \n\"Cancel\" to stop printing.";

// A null handle counts as closed too, so a zero-filled record is treated like a reset one and its
// handle is not closed or written to.
bool HasOpenFile(const RmWorkFile* file) { return file && file->handle != INVALID_HANDLE_VALUE && file->handle; }

// Forgets the file without closing or deleting it, so the handle must be closed before. `module`
// is left alone because the disk-full question still needs it.
void Reset(RmWorkFile* file) {
  file->handle = INVALID_HANDLE_VALUE;
  std::memset(file->name, 0, sizeof(file->name));
  file->size = 0;
  file->position = 0;
  file->pending = 0;
  file->usable = 0;
}

// The new position is compared with the request because SetFilePointer reports failure through its
// return value, which then differs from the offset asked for.
bool SeekTo(HANDLE handle, DWORD offset) {
  return SetFilePointer(handle, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset;
}

// Writes at the record's position, asking the user to retry after a failed
// write; the total written, or -1 once the user cancels.
int WriteWithRetry(RmWorkFile* file, const BYTE* bytes, DWORD count) {
  DWORD total = 0;
  while (true) {
    DWORD done = 0;
    const BOOL ok = RmWriteFile(file->handle, bytes + total, count - total, &done);
    // Bytes written before a failure still count, so a retry goes on after them. If 300 of 1000
    // bytes got out, the next round writes 700 from `bytes + 300`.
    file->position += done;
    // Size is a high-water mark: rewriting 4 bytes at position 4 of a 100-byte file moves the
    // position to 8 and leaves the size at 100.
    if (file->position > file->size) file->size = file->position;
    total += done;
    if (ok && total == count) return static_cast<int>(total);
    if (ok) continue;
    // Anything but IDOK gives up, including the 0 that MessageBoxW returns when it cannot show the
    // box. Clearing `usable` keeps later calls from asking the user again.
    if (RmWorkFileAskRetry(file) != IDOK) {
      if (HasOpenFile(file)) file->usable = 0;
      return -1;
    }
    // Puts the file pointer back to the record's position before the retry, since a failed write
    // gives no assurance of where it stands.
    if (!SeekTo(file->handle, file->position)) return -1;
  }
}

std::u16string Slashed(std::u16string text, char16_t from, char16_t to) {
  for (char16_t& c : text)
    if (c == from) c = to;
  return text;
}

std::u16string TempFileRoot() {
  WCHAR prefix[kRmTempKeyPrefixSize] = {};
  RmGetTempKeyPrefix(prefix, kRmTempKeyPrefixSize);
  return std::u16string(prefix) + u"TempFile";
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
std::u16string LowerText(std::u16string text) {
  for (char16_t& c : text) c = Lower(c);
  return text;
}

std::u16string WithSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  return folder;
}

// Whether the name is one the driver gives its work files: "QVP*.tmp"
// directly in one of the folders temporary names are made in.
bool IsDriverTempFileName(const std::u16string& name) {
  const auto slash = name.rfind(u'\\');
  if (slash == std::u16string::npos) return false;
  const std::u16string folder = LowerText(name.substr(0, slash + 1));
  const std::u16string file = LowerText(name.substr(slash + 1));
  // Seven characters are the prefix and the suffix without overlap, so "qvp.tmp" is the shortest
  // match. The length test must come first, as `size() - 4` would wrap for shorter names.
  if (file.size() < 7 || file.compare(0, 3, u"qvp") != 0 || file.compare(file.size() - 4, 4, u".tmp") != 0)
    return false;
  WCHAR buffer[MAX_PATH + 1] = {};
  std::u16string folders[4];
  if (GetTempPathW(MAX_PATH, buffer)) folders[0] = buffer;
  std::memset(buffer, 0, sizeof(buffer));
  if (GetWindowsDirectoryW(buffer, MAX_PATH)) folders[1] = buffer;
  std::memset(buffer, 0, sizeof(buffer));
  if (GetSystemDirectoryW(buffer, MAX_PATH)) folders[2] = buffer;
  std::memset(buffer, 0, sizeof(buffer));
  if (GetCurrentDirectoryW(MAX_PATH, buffer)) folders[3] = buffer;
  // The whole folder has to match, so a file in a subfolder of the temporary folder is refused. A
  // folder that could not be obtained stays empty and is skipped; otherwise it would become a bare
  // backslash.
  for (const auto& candidate : folders)
    if (!candidate.empty() && LowerText(WithSlash(candidate)) == folder) return true;
  return false;
}

}  // namespace

bool RmWorkFileIsOpen(const RmWorkFile* file) { return HasOpenFile(file) && file->usable; }

// Overwrites the handle and name without closing anything, so it is meant for a new record or one
// whose file is already closed, as RmWorkFileDelete does. A failed clean-up does not fail the
// init.
int RmWorkFileInit(RmWorkFile* file, int clean, HMODULE module) {
  if (!file) return -1;
  if (clean) RmCleanTempFiles();
  Reset(file);
  file->module = module;
  return 0;
}

int RmWorkFileCreate(RmWorkFile* file) {
  if (!file) return -1;
  // One record holds one file: an earlier file, or a name left without a handle, is deleted before
  // its name is overwritten.
  if (HasOpenFile(file) || file->name[0]) RmWorkFileDelete(file);
  if (!RmMakeTempFileName(file->name)) {
    // An empty name tells the next create or delete that there is no file to remove.
    file->name[0] = 0;
    return -1;
  }
  const HANDLE handle = RmCreateFile(file->name, kRmFileCreateAlways);
  if (handle == INVALID_HANDLE_VALUE) {
    DeleteFileW(file->name);
    file->name[0] = 0;
    return -1;
  }
  file->handle = handle;
  // Registered as soon as the file exists, so an interrupted job leaves a key by which
  // RmCleanTempFiles can find it.
  RmRegisterTempFile(file->name);
  file->size = 0;
  file->position = 0;
  file->pending = 0;
  file->usable = 1;
  return 0;
}

int RmWorkFileDelete(RmWorkFile* file) {
  if (!file) return -1;
  bool failed = false;
  // The handle is closed before the delete, because Windows may refuse to delete a file that is
  // still open.
  if (HasOpenFile(file) && !CloseHandle(file->handle)) failed = true;
  file->handle = INVALID_HANDLE_VALUE;
  if (file->name[0]) {
    // The key goes only once the file is gone; a file that could not be deleted stays listed for a
    // later clean-up.
    if (DeleteFileW(file->name))
      RmUnregisterTempFile(file->name);
    else
      failed = true;
  }
  // The record is reset even after a failure, and the module is passed back in so that it
  // survives.
  const int reset = RmWorkFileInit(file, 0, file->module);
  return failed ? -1 : reset;
}

int RmWorkFileWrite(RmWorkFile* file, const void* bytes, DWORD count) {
  if (!HasOpenFile(file) || (!bytes && count) || !file->usable) return -1;
  if (count == 0) return 0;
  // Pending bytes belong at the current position, so they go out before the new ones.
  if (RmWorkFileFlush(file) != 0) return -1;
  return WriteWithRetry(file, static_cast<const BYTE*>(bytes), count);
}

int RmWorkFileRead(RmWorkFile* file, void* buffer, DWORD count) {
  if (!HasOpenFile(file) || (!buffer && count) || !file->usable) return -1;
  // The sum is taken in 64 bits so that it cannot wrap. With size 100 and position 96, a read of 8
  // gives 104 and is refused whole, not shortened.
  if (static_cast<unsigned long long>(file->position) + count > file->size) return -1;
  if (RmWorkFileFlush(file) != 0) return -1;
  if (count == 0) return 0;
  DWORD done = 0;
  if (!RmReadFile(file->handle, buffer, count, &done)) return -1;
  file->position += done;
  return static_cast<int>(done);
}

LONG RmWorkFileSeek(RmWorkFile* file, LONG offset) {
  if (!HasOpenFile(file) || offset < 0 || static_cast<DWORD>(offset) > file->size || !file->usable) return -1;
  if (RmWorkFileFlush(file) != 0) return -1;
  if (!SeekTo(file->handle, static_cast<DWORD>(offset))) return -1;
  file->position = static_cast<DWORD>(offset);
  return offset;
}

LONG RmWorkFileSeekEnd(RmWorkFile* file) {
  if (!HasOpenFile(file) || !file->usable) return -1;
  if (RmWorkFileFlush(file) != 0) return -1;
  // The end comes from the file handle here, not from the recorded size.
  const LONG end = RmSeekFile(file->handle);
  if (end < 0) return -1;
  file->position = static_cast<DWORD>(end);
  return end;
}

LONG RmWorkFileSize(RmWorkFile* file) {
  if (!HasOpenFile(file) || !file->usable) return -1;
  if (RmWorkFileFlush(file) != 0) return -1;
  return static_cast<LONG>(file->size);
}

int RmWorkFileFlush(RmWorkFile* file) {
  if (!HasOpenFile(file) || !file->usable) return -1;
  if (file->pending == 0) return 0;
  const DWORD count = file->pending;
  // Cleared before the write, so a cancelled flush does not leave the same bytes to be written a
  // second time.
  file->pending = 0;
  return WriteWithRetry(file, file->pending_area, count) == static_cast<int>(count) ? 0 : -1;
}

int RmWorkFileAskRetry(RmWorkFile* file) {
  if (!file) return IDCANCEL;
  char16_t drive = u' ';
  // The drive letter is known only for a name such as "c:\...", which gives "C"; other names, such
  // as network paths, show a blank.
  if (file->name[0] && file->name[1] == u':') {
    drive = file->name[0];
    if (drive >= u'a' && drive <= u'z') drive = static_cast<char16_t>(drive - u'a' + u'A');
  }
  WCHAR caption[257] = {};
  WCHAR format[257] = {};
  bool have_text = false;
  if (file->module) {
    LoadStringW(file->module, kDiskFullCaption, caption, 257);
    have_text = LoadStringW(file->module, kDiskFullText, format, 257) > 0;
  }
  std::u16string pattern = have_text ? std::u16string(format) : std::u16string(kBuiltInDiskFullText);
  // The one "%c" of the text takes the drive letter.
  std::u16string text;
  // Expanded by hand instead of with a printf call, so a stray "%" in a loaded text is copied as
  // it stands and cannot ask for missing arguments; "%%" becomes "%".
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'c') {
      text += drive;
      ++i;
    } else if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      text += u'%';
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

// Appends an entry at the end of the file and links the previous entry to it. The chain must be in
// the storing state, with `first` at -1 before its first entry.
int RmWorkFileAppendRecord(RmEntryChain* list, RmWorkFile* file, WORD kind, WORD length, const void* data) {
  if (!list || !RmWorkFileIsOpen(file) || list->state != kRmEntryStoring || (!data && length)) return -1;
  const LONG start = RmWorkFileSize(file);
  if (start < 0) return -1;
  list->write_position = start;
  if (list->first == -1) {
    list->first = start;
  } else {
    // The distance runs from start to start and so includes raw bytes in between. An entry at 0
    // with 5 data bytes ends at 13; after 100 raw bytes the next starts at 113, and 71 00 00 00
    // (hex) is written at offset 4.
    const DWORD distance = static_cast<DWORD>(start - list->last);
    const BYTE patch[4] = {static_cast<BYTE>(distance), static_cast<BYTE>(distance >> 8),
                           static_cast<BYTE>(distance >> 16), static_cast<BYTE>(distance >> 24)};
    if (RmWorkFileSeek(file, list->last + 4) < 0) return -1;
    if (RmWorkFileWrite(file, patch, 4) != 4) return -1;
  }
  list->last = start;
  // The patch left the position inside the previous entry, so it must return to the end before the
  // header is written. The header's distance stays 0 until another entry follows.
  if (RmWorkFileSeek(file, list->write_position) < 0) return -1;
  const BYTE header[kRmEntryHeaderSize] = {static_cast<BYTE>(kind),
                                           static_cast<BYTE>(kind >> 8),
                                           static_cast<BYTE>(length),
                                           static_cast<BYTE>(length >> 8),
                                           0,
                                           0,
                                           0,
                                           0};
  if (RmWorkFileWrite(file, header, kRmEntryHeaderSize) != static_cast<int>(kRmEntryHeaderSize)) return -1;
  list->write_position += kRmEntryHeaderSize;
  if (length && RmWorkFileWrite(file, data, length) != length) return -1;
  list->write_position += length;
  // The entry was written at the end, so the file must now end exactly where the entry does.
  return RmWorkFileSize(file) == list->write_position ? 0 : -1;
}

int RmGrowTableInit(RmGrowTable* table, WORD element_size, WORD step) {
  if (!table) return -1;
  std::memset(table, 0, sizeof(*table));
  if (step == 0 || element_size == 0) return -1;
  table->block = static_cast<BYTE*>(RmAlloc(static_cast<SIZE_T>(step) * element_size));
  if (!table->block) return -1;
  table->capacity = step;
  table->element_size = element_size;
  table->step = step;
  return 0;
}

// Grows the table by one step by moving it to a new block, so pointers obtained from RmGrowTableAt
// before are no longer valid. On failure the old block and capacity remain.
int RmGrowTableExtend(RmGrowTable* table) {
  if (!table || !table->block || table->step == 0) return -1;
  const DWORD capacity = static_cast<DWORD>(table->capacity) + table->step;
  // Capacity is a 16-bit field: 65530 elements plus a step of 16 would be 65546 and is refused.
  if (capacity > 0xFFFF) return -1;
  auto* block = static_cast<BYTE*>(RmAlloc(static_cast<SIZE_T>(capacity) * table->element_size));
  if (!block) return -1;
  std::memcpy(block, table->block, static_cast<SIZE_T>(table->capacity) * table->element_size);
  RmFree(table->block);
  table->block = block;
  table->capacity = static_cast<WORD>(capacity);
  return 0;
}

void RmGrowTableFree(RmGrowTable* table) {
  if (!table) return;
  if (table->block) RmFree(table->block);
  std::memset(table, 0, sizeof(*table));
}

BYTE* RmGrowTableAt(RmGrowTable* table, DWORD index) {
  if (!table || !table->block || index >= table->capacity) return nullptr;
  return table->block + static_cast<SIZE_T>(index) * table->element_size;
}

// A backslash separates registry keys, so the path is stored with "/" to make it a single key
// name: C:\Temp\QVP1.tmp becomes C:/Temp/QVP1.tmp.
std::u16string RmTempFileKey(const WCHAR* name) {
  return TempFileRoot() + u"\\" + Slashed(name ? std::u16string(name) : std::u16string(), u'\\', u'/');
}

int RmRegisterTempFile(const WCHAR* name) {
  if (!name || !name[0]) return -1;
  const std::u16string path = RmTempFileKey(name);
  HKEY key = nullptr;
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS) return -1;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64] = {};
  std::snprintf(stamp, sizeof(stamp), "[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  std::u16string text;
  for (const char* c = stamp; *c; ++c) text += static_cast<char16_t>(*c);
  // REG_SZ data is counted in bytes with its terminator: the 21-character stamp gives 22 * 2 = 44.
  const LSTATUS set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return set == ERROR_SUCCESS ? 0 : -1;
}

int RmUnregisterTempFile(const WCHAR* name) {
  if (!name || !name[0]) return -1;
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, RmTempFileKey(name).c_str()) == ERROR_SUCCESS ? 0 : -1;
}

int RmCleanTempFiles() {
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TempFileRoot().c_str(), 0, KEY_ALL_ACCESS, &root) != ERROR_SUCCESS) return -1;
  int result = 0;
  DWORD index = 0;
  while (true) {
    WCHAR sub[kRmWorkFileNameChars + 1] = {};
    const LSTATUS status = RegEnumKeyW(root, index, sub, kRmWorkFileNameChars + 1);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    // Undoes the slash swap of RmTempFileKey to get the file path back.
    const std::u16string name = Slashed(sub, u'/', u'\\');
    bool remove_key = true;
    if (IsDriverTempFileName(name)) {
      // Opening tests whether the file can be reached. If it cannot, for example because it is
      // already gone, no delete is tried and just the key is removed.
      const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        remove_key = DeleteFileW(name.c_str()) != FALSE;
      }
    }
    if (!remove_key) {
      // A key whose file could not be deleted is kept, and the index steps past it; without that
      // the loop would meet it again without end.
      ++index;
      continue;
    }
    if (RegDeleteKeyW(root, sub) != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    // Deleting a key shifts the later ones down, so enumeration starts over. It still ends,
    // because each restart has one key fewer.
    index = 0;
  }
  RegCloseKey(root);
  return result;
}
