// File access of the framework: a small wrapper of one Win32 file handle and
// three file functions.
#pragma once

#include <cstddef>
#include <string>

#include "platform/kernel.h"
#include "platform/wintypes.h"

namespace Qvpf {

// Where a buffer that large reads fill should start.  The kernel copies a
// file's pages fastest into a buffer that starts on a page, as they do; one
// that starts a few bytes past a page boundary, where a fresh large
// allocation starts, is copied several times slower on some processors (AMD
// Zen 3 among them).
inline constexpr std::size_t kReadBufferAlignment = 4096;

// One file opened for reading (mode 0) or writing (mode 1).  The operations
// are virtual so that a derived file kind can replace some of them; the
// object owns its handle and closes it when destroyed.
class CQvFile {
 public:
  static constexpr DWORD kModeRead = 0;
  static constexpr DWORD kModeWrite = 1;

  CQvFile() = default;
  CQvFile(const CQvFile&) = delete;
  CQvFile& operator=(const CQvFile&) = delete;
  virtual ~CQvFile();

  // Mode 1 creates or truncates the file for writing; any other mode opens an
  // existing file for reading.  A file already open is closed first.
  virtual bool Open(const std::u16string& name, DWORD mode);
  virtual void Close();
  // The next byte as 0-255, or 0xFFFFFFFF at the end, on a read error or
  // while no file is open.
  virtual DWORD ReadByte();
  // Bytes read or written; 0 while no file is open or when the read fails.
  virtual DWORD Read(void* buffer, DWORD count);
  virtual DWORD Write(const void* buffer, DWORD count);
  // 1 at the end of the file, while no file is open, or when the position
  // cannot be restored; 0 otherwise.
  virtual DWORD IsEof();
  // Low 32 bits of the file's size (0 while no file is open); the position
  // is left where it was.
  virtual DWORD GetSize();

  bool IsOpen() const { return file_ != nullptr; }
  HANDLE Handle() const { return file_; }

 protected:
  HANDLE file_ = nullptr;  // null while closed, never INVALID_HANDLE_VALUE
};

// FindFirstFileW on the name (wildcards allowed): true and the first match.
bool FindFileData(const std::u16string& name, WIN32_FIND_DATAW& data);
// nFileSizeLow of the first match, 0 when nothing matches.
DWORD GetFileSizeByName(const std::u16string& name);
// True when the port name begins with "\\.\pipe\" (ASCII case ignored).
bool IsPipePortName(const std::u16string& port);
// True when the name is not empty and is not a named pipe.
inline bool IsNotPipeName(const std::u16string& name) { return !name.empty() && !IsPipePortName(name); }

}  // namespace Qvpf
