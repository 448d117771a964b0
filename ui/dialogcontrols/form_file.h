// A form file: a page-description job stored on the user's computer that is
// sent to the printer as a form.  Analyse recognises it: a first line that
// starts the printer language ("@PL>" or "@PJL ENTER LANGUAGE="), whose end
// is where the data to send begins, and a universal exit within the last 2048
// bytes, where it ends; a job-information end comment after that exit makes
// the data run to the end of the file.
#pragma once

#include <string>

#include "common/qv_file.h"

namespace Qvpf {

inline constexpr DWORD kFormLineLimit = 2048;
inline constexpr DWORD kFormTailLimit = 2048;

class CQvFormFile : public CQvFile {
 public:
  // Keeps the path and the form extension (a dot and three characters) and
  // opens the file through CQvFile::Open.
  virtual bool Open(const std::u16string& path, DWORD mode, const std::u16string& extension);
  using CQvFile::Open;
  bool Analyse();
  // The path's part after its last backslash, without the form extension
  // when it ends with it (compared with case).
  std::u16string GetDocumentName() const;

  WORD kind() const { return kind_; }
  DWORD size() const { return size_; }
  DWORD data_start() const { return data_start_; }
  DWORD data_end() const { return data_end_; }
  // Bytes of the form's body: to the end of the file for kind 3, else to the
  // universal exit.
  DWORD BodySize() const { return (kind_ == 3 ? size_ : data_end_) - data_start_; }

 private:
  bool FindDataStart();
  bool FindDataEnd();

  std::u16string path_;
  WORD kind_ = 0;
  DWORD size_ = 0;
  DWORD data_start_ = 0;
  DWORD data_end_ = 0;
  std::u16string extension_;
};

}  // namespace Qvpf
