/*
 * Wraps the file, spooler and registry-name calls on which output targets are built. The file and
 * printer writers report a byte count only on success, and the printer writer splits large data
 * into pieces. Queries of variable size go through one helper that asks for the size, allocates
 * and reads; the path functions build on it and return blocks the caller frees. The temporary-key
 * prefix is shared by the whole process, and its readers and writers take lock 2.
 */
#include "render/core/rm_output.h"

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "render/core/rm_base.h"

namespace {

constexpr char16_t kDefaultTempKeyPrefix[] = u"Software\\Velmora\\Print Driver Data\\";
WCHAR g_temp_key_prefix[kRmTempKeyPrefixSize] = {};

// The copy includes the terminator of the literal, which has to fit in the 128 characters of the
// buffer.
void ResetPrefix() {
  std::memset(g_temp_key_prefix, 0, sizeof(g_temp_key_prefix));
  std::memcpy(g_temp_key_prefix, kDefaultTempKeyPrefix, sizeof(kDefaultTempKeyPrefix));
}

plat::ResetRegistration g_reset("render core temporary key", plat::ResetRank::kCaches, [] {
  RmLockHold hold(2);
  ResetPrefix();
});

// Fills the prefix during static initialization; without it the buffer would stay empty until the
// first reset or RmSetTempKeyPrefix.
struct PrefixInit {
  PrefixInit() { ResetPrefix(); }
} g_prefix_init;

}  // namespace

// Opens without sharing, so a second open fails while the handle is in use. Without
// kRmFileCreateAlways an existing file keeps its content and a missing one is created, even for
// reading only; success does not show that the file was there before.
HANDLE RmCreateFile(const WCHAR* name, DWORD flags) {
  if (!name) return INVALID_HANDLE_VALUE;
  const DWORD access = flags & kRmFileReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = flags & kRmFileCreateAlways ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(name, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// At the end of the file this succeeds with 0 bytes read, so a loop has to test the count as well
// as the result.
BOOL RmReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
  if (read) *read = 0;
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  if (count == 0) return TRUE;
  if (!buffer) return FALSE;
  DWORD done = 0;
  const BOOL ok = ReadFile(file, buffer, count, &done, nullptr);
  if (read) *read = ok ? done : 0;
  return ok;
}

BOOL RmWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written) {
  if (written) *written = 0;
  if (count == 0) return TRUE;
  if (!buffer) return FALSE;
  DWORD done = 0;
  const BOOL ok = WriteFile(file, buffer, count, &done, nullptr);
  if (written) *written = ok ? done : 0;
  return ok;
}

LONG RmSeekFile(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return -1;
  const DWORD position = SetFilePointer(file, 0, nullptr, FILE_END);
  return position == INVALID_SET_FILE_POINTER ? -1 : static_cast<LONG>(position);
}

// name needs room for MAX_PATH characters. The unique number 0 makes GetTempFileNameW create the
// file, which the caller then has to delete.
int RmMakeTempFileName(WCHAR* name) {
  if (!name) return 0;
  WCHAR folder[MAX_PATH + 1] = {};
  using FolderReader = DWORD (*)(WCHAR*);
  const FolderReader readers[] = {
      [](WCHAR* out) { return GetTempPathW(MAX_PATH, out); },
      [](WCHAR* out) { return static_cast<DWORD>(GetWindowsDirectoryW(out, MAX_PATH)); },
      [](WCHAR* out) { return static_cast<DWORD>(GetSystemDirectoryW(out, MAX_PATH)); },
      [](WCHAR* out) { return GetCurrentDirectoryW(MAX_PATH, out); },
  };
  for (FolderReader read : readers) {
    std::memset(folder, 0, sizeof(folder));
    const DWORD length = read(folder);
    // A length of MAX_PATH or more means the path did not fit, so the next folder is tried.
    if (length == 0 || length >= MAX_PATH) continue;
    if (GetTempFileNameW(folder, u"QVP", 0, name) != 0) return 1;
  }
  name[0] = 0;
  return 0;
}

BOOL RmWritePrinter(HANDLE printer, const void* data, DWORD count, DWORD* written) {
  if (count == 0) {
    if (written) *written = 0;
    return TRUE;
  }
  if (!data) return FALSE;
  const auto* bytes = static_cast<const BYTE*>(data);
  DWORD total = 0;
  DWORD remaining = count;
  // The strict comparison leaves a last piece of at least one byte: 2500000 bytes go out as
  // 1000000, 1000000 and 500000, and exactly 1000000 in one call. After a failure the count is 0
  // although earlier pieces may have reached the spooler, so it cannot be used to resume.
  while (remaining > kRmPrinterChunk) {
    DWORD done = 0;
    if (!WritePrinter(printer, const_cast<BYTE*>(bytes + total), kRmPrinterChunk, &done) || done != kRmPrinterChunk) {
      if (written) *written = 0;
      return FALSE;
    }
    total += done;
    remaining -= done;
  }
  DWORD done = 0;
  const BOOL ok = WritePrinter(printer, const_cast<BYTE*>(bytes + total), remaining, &done);
  total += done;
  if (written) *written = ok ? total : 0;
  return ok;
}

HANDLE RmOpenRawPrinterJob(HANDLE printer, const void*, const WCHAR* document, const void*) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto* info = static_cast<BYTE*>(RmAlloc(needed));
  if (!info) return nullptr;
  // The printer's name is read from the given handle because OpenPrinterW opens by name. The new
  // handle carries its own document, apart from the caller's handle.
  std::u16string name;
  if (GetPrinterW(printer, 1, info, needed, &needed)) {
    const auto* level1 = reinterpret_cast<PRINTER_INFO_1W*>(info);
    if (level1->pName) name = level1->pName;
  }
  RmFree(info);
  if (name.empty()) return nullptr;
  HANDLE job = nullptr;
  if (!OpenPrinterW(name.data(), &job, nullptr)) return nullptr;
  std::u16string document_name = document ? std::u16string(document) : std::u16string();
  if (document_name.size() > MAX_PATH) document_name.resize(MAX_PATH);
  WCHAR datatype[] = u"RAW";
  DOC_INFO_1W doc{document_name.data(), nullptr, datatype};
  if (StartDocPrinterW(job, 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
    ClosePrinter(job);
    return nullptr;
  }
  // A failure undoes the completed steps in reverse order, so neither a started document nor an
  // open handle is left.
  if (!StartPagePrinter(job)) {
    EndDocPrinter(job);
    ClosePrinter(job);
    return nullptr;
  }
  return job;
}

namespace {
template <class Read>
BYTE* ReadSized(Read read) {
  DWORD needed = 0;
  // The probe has to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome gives no usable size.
  // The structure and the strings it points to share the one block, so a single RmFree releases
  // them all and no string may be used after it.
  if (read(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  auto* block = static_cast<BYTE*>(RmAlloc(needed));
  if (!block) return nullptr;
  if (!read(block, needed, &needed)) {
    RmFree(block);
    return nullptr;
  }
  return block;
}
}  // namespace

PRINTER_INFO_5W* RmGetPrinterInfo5(HANDLE printer) {
  return reinterpret_cast<PRINTER_INFO_5W*>(ReadSized(
      [printer](BYTE* buffer, DWORD size, DWORD* needed) { return GetPrinterW(printer, 5, buffer, size, needed); }));
}

BYTE* RmGetDriverInfo(HANDLE printer, DWORD level) {
  return ReadSized([printer, level](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
  });
}

WCHAR* RmGetDriverFolder(HANDLE printer) {
  BYTE* block = RmGetDriverInfo(printer, 2);
  if (!block) return nullptr;
  const auto* info = reinterpret_cast<DRIVER_INFO_2W*>(block);
  const std::u16string path = info->pDriverPath ? info->pDriverPath : u"";
  RmFree(block);
  // Only ASCII letters are raised, one for one, so a position found in upper is also valid in
  // path. The returned folder keeps its original case; a path without ".DLL" or without a
  // backslash before it gives null.
  std::u16string upper = path;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  const auto dll = upper.find(u".DLL");
  if (dll == std::u16string::npos) return nullptr;
  const auto slash = path.rfind(u'\\', dll);
  if (slash == std::u16string::npos) return nullptr;
  return RmWideDup(path.substr(0, slash + 1).c_str());
}

WCHAR* RmGetModuleDllPath(RmPDEV* pdev, HANDLE printer, int kind) {
  WCHAR* folder = RmGetDriverFolder(printer);
  if (!folder) return nullptr;
  WCHAR* name = nullptr;
  if (RmGetModuleKeyValue(pdev, kind, &name) != 0 || !name) {
    RmFree(folder);
    return nullptr;
  }
  const std::u16string path = std::u16string(folder) + name;
  RmFree(folder);
  RmFree(name);
  return RmWideDup(path.c_str());
}

bool RmSetTempKeyPrefix(const WCHAR* prefix) {
  if (!prefix) return false;
  const std::size_t length = RmWideLength(prefix);
  // Refusing 128 characters or more, and an empty prefix, before the buffer is cleared keeps the
  // old prefix. At most 127 are copied, so the cleared last element ends the text.
  if (length == 0 || length >= kRmTempKeyPrefixSize) return false;
  RmLockHold hold(2);
  std::memset(g_temp_key_prefix, 0, sizeof(g_temp_key_prefix));
  std::memcpy(g_temp_key_prefix, prefix, length * sizeof(WCHAR));
  return true;
}

void RmGetTempKeyPrefix(WCHAR* out, DWORD count) {
  if (!out || count == 0) return;
  RmLockHold hold(2);
  DWORD i = 0;
  // Cuts a prefix that is too long for the caller: a count of 10 gives at most 9 characters and
  // the terminator.
  for (; i + 1 < count && g_temp_key_prefix[i]; ++i) out[i] = g_temp_key_prefix[i];
  out[i] = 0;
}

// out must hold kRmTempKeyPrefixSize characters and is empty whenever this returns false. The
// shared prefix is not changed; that takes a call of RmSetTempKeyPrefix.
bool RmMakeJobTempKeyPrefix(RmPDEV* pdev, WCHAR* out) {
  if (!out) return false;
  out[0] = 0;
  WCHAR* key = nullptr;
  const int result = RmGetDriverRegistryKey(pdev, &key);
  const std::size_t length = key ? RmWideLength(key) : 0;
  const bool ok = result == 0 && length > 0 && length < kRmTempKeyPrefixSize;
  if (ok) std::memcpy(out, key, (length + 1) * sizeof(WCHAR));
  RmFree(key);
  return ok;
}
