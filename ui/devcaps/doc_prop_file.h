// The temporary document-properties files of the property sheets: a new
// empty file in the user's temporary folder, recorded under
// HKCU\<driver key>\TempFile with the window that owns it (value name: the
// file's path; data: 8 bytes top-level window, 8 bytes its instance).  A
// sweep deletes the files whose window has gone and that have not been
// written for about five days.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CDocPropFile {
 public:
  struct Owner {
    std::uint64_t window = 0;
    std::uint64_t instance = 0;
  };

  explicit CDocPropFile(HANDLE printer);
  virtual ~CDocPropFile() = default;

  // The path of the new file; empty when none could be made and recorded.
  virtual std::u16string CreateTempFile(HWND window);
  virtual void SweepStaleFiles();

  bool RegisterTempFile(const std::u16string& path, HWND window);
  bool UnregisterTempFile(const std::u16string& path);
  // The records whose file exists; the records of files that have gone are
  // removed.  True when at least one record was taken.
  bool EnumTempFiles(std::map<std::u16string, Owner>& files);
  const std::u16string& KeyPath() const { return key_path_; }

  // Whether `path` is a file GetTempFileNameW made with our prefix directly
  // in `folder` (the temporary folder with its last backslash).
  static bool IsOwnTempFileName(const std::u16string& folder, const std::u16string& path);

 private:
  std::u16string key_path_;
};

}  // namespace Qvpf
