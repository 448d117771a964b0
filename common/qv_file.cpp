/*
 * Wraps one Win32 file handle for byte-wise access and adds free functions that look files up by
 * name and recognise pipe names. The wrapper's operations test file_ first and fall back to a
 * fixed result while it is null. IsEof and GetSize find the end by moving the handle's own
 * position there and back through Seek, so on one object they must not overlap with a Read or
 * Write.
 */
#include "common/qv_file.h"

#include "platform/layer.h"

namespace Qvpf {

namespace {

// The file position as a 64-bit value; false when it cannot be moved.
bool Seek(HANDLE file, std::int64_t distance, DWORD method, std::uint64_t* position) {
  LONG high = static_cast<LONG>(distance >> 32);
  // 0xFFFFFFFF is both the failure value and a valid low half, as at position 0x1FFFFFFFF. Only
  // the last error tells them apart, so it is cleared first.
  SetLastError(ERROR_SUCCESS);
  DWORD low = SetFilePointer(file, static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
  if (position) *position = (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
  return true;
}

}  // namespace

CQvFile::~CQvFile() {
  // Not through the virtual Close: a derived object is already gone here.
  if (file_) {
    CloseHandle(file_);
    file_ = nullptr;
  }
}

bool CQvFile::Open(const std::u16string& name, DWORD mode) {
  if (file_) Close();
  HANDLE h;
  if (mode == kModeWrite)
    h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
  else
    h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_READONLY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // INVALID_HANDLE_VALUE must not reach file_, since the other methods test for null alone.
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  file_ = h;
  return true;
}

void CQvFile::Close() {
  if (file_) {
    CloseHandle(file_);
    file_ = nullptr;
  }
}

DWORD CQvFile::ReadByte() {
  if (!file_) return 0xFFFFFFFFu;
  BYTE b = 0;
  // At the end ReadFile succeeds with 0 bytes, so comparing the count catches both the end and an
  // error.
  if (Read(&b, 1) != 1) return 0xFFFFFFFFu;
  return b;
}

DWORD CQvFile::Read(void* buffer, DWORD count) {
  if (!file_) return 0;
  DWORD read = 0;
  if (!ReadFile(file_, buffer, count, &read, nullptr)) return 0;
  return read;
}

DWORD CQvFile::Write(const void* buffer, DWORD count) {
  if (!file_) return 0;
  DWORD written = 0;
  WriteFile(file_, buffer, count, &written, nullptr);
  return written;
}

DWORD CQvFile::IsEof() {
  if (!file_) return 1;
  std::uint64_t current = 0, end = 0;
  if (!Seek(file_, 0, FILE_CURRENT, &current)) return 1;
  if (!Seek(file_, 0, FILE_END, &end)) return 1;
  // Already at the end, so there is no position to restore.
  if (current == end) return 1;
  if (!Seek(file_, static_cast<std::int64_t>(current), FILE_BEGIN, nullptr)) return 1;
  return 0;
}

DWORD CQvFile::GetSize() {
  if (!file_) return 0;
  std::uint64_t current = 0, end = 0;
  if (!Seek(file_, 0, FILE_CURRENT, &current)) return 0;
  if (!Seek(file_, 0, FILE_END, &end)) return 0;
  Seek(file_, static_cast<std::int64_t>(current), FILE_BEGIN, nullptr);
  // A file of 0x100000005 bytes reports 5.
  return static_cast<DWORD>(end & 0xFFFFFFFF);
}

bool FindFileData(const std::u16string& name, WIN32_FIND_DATAW& data) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(name.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE || find == nullptr) return false;
  FindClose(find);
  data = found;
  return true;
}

DWORD GetFileSizeByName(const std::u16string& name) {
  WIN32_FIND_DATAW data{};
  if (!FindFileData(name, data)) return 0;
  return data.nFileSizeLow;
}

bool IsPipePortName(const std::u16string& port) {
  static constexpr std::u16string_view kPipePrefix = u"\\\\.\\pipe\\";
  if (port.size() < kPipePrefix.size()) return false;
  return plat::EqualsNoCase(std::u16string_view(port).substr(0, kPipePrefix.size()), kPipePrefix);
}

}  // namespace Qvpf
