// Driver information of a printer (its name and dependent files) and holders
// of the spooler's printer and job information blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/wintypes.h"

namespace Qvpf {

// Owns one DRIVER_INFO block of a printer's driver, read with
// GetPrinterDriverW for the current environment; null when it could not be
// read.
class CDriverInfo {
 public:
  CDriverInfo(HANDLE printer, DWORD level);
  CDriverInfo(const CDriverInfo&) = delete;
  CDriverInfo& operator=(const CDriverInfo&) = delete;
  virtual ~CDriverInfo() = default;

 protected:
  const BYTE* Block() const { return block_.get(); }

 private:
  std::unique_ptr<BYTE[]> block_;
};

class CDriverInfo1 : public CDriverInfo {
 public:
  explicit CDriverInfo1(HANDLE printer) : CDriverInfo(printer, 1) {}
  virtual const DRIVER_INFO_1W* GetInfo() const { return reinterpret_cast<const DRIVER_INFO_1W*>(Block()); }
};

class CDriverInfo3 : public CDriverInfo {
 public:
  explicit CDriverInfo3(HANDLE printer) : CDriverInfo(printer, 3) {}
  virtual const DRIVER_INFO_3W* GetInfo() const { return reinterpret_cast<const DRIVER_INFO_3W*>(Block()); }
  // The dependent files (full paths) in list order; empty without a list.
  std::vector<std::u16string> DependentFiles() const;
};

// The driver's name (level 1), empty when unavailable.
std::u16string GetPrinterDriverName(HANDLE printer);
// Full path of the first dependent file with the extension (".cfg"), empty
// when there is none.
std::u16string FindDependentFile(HANDLE printer, const std::u16string& extension);
// Every dependent file ending in ".chm", in list order; true when the driver
// has a dependent-file list.
bool GetHelpFileNames(HANDLE printer, std::vector<std::u16string>& files);
// True when the text from the path's last "." equals the extension (ASCII
// letters compared without regard to case).
bool HasExtension(const std::u16string& path, const std::u16string& extension);

// One PRINTER_INFO block of the given level (4 when made from a handle alone).
class PrinterInfoHolder {
 public:
  explicit PrinterInfoHolder(HANDLE printer, DWORD level = 4) : printer_(printer), level_(level) {}
  PrinterInfoHolder(const PrinterInfoHolder&) = delete;
  PrinterInfoHolder& operator=(const PrinterInfoHolder&) = delete;

  // Frees an earlier block and reads the printer's information anew.
  bool Load();
  const BYTE* Info() const { return block_.get(); }
  template <typename T>
  const T* As() const {
    return reinterpret_cast<const T*>(block_.get());
  }
  DWORD Level() const { return level_; }

 private:
  std::unique_ptr<BYTE[]> block_;
  HANDLE printer_;
  DWORD level_;
};

// One JOB_INFO block of the given job and level.
class JobInfoHolder {
 public:
  JobInfoHolder(HANDLE printer, DWORD job_id, DWORD level) : printer_(printer), job_id_(job_id), level_(level) {}
  JobInfoHolder(const JobInfoHolder&) = delete;
  JobInfoHolder& operator=(const JobInfoHolder&) = delete;

  bool Load();
  const BYTE* Info() const { return block_.get(); }
  template <typename T>
  const T* As() const {
    return reinterpret_cast<const T*>(block_.get());
  }

 private:
  std::unique_ptr<BYTE[]> block_;
  HANDLE printer_;
  DWORD job_id_;
  DWORD level_;
};

}  // namespace Qvpf
