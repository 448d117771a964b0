// Finding and loading a printer's device description.
//
// The description files are the driver's dependent files ending in ".dxdb"
// or ".dxd", then ".dxdt", then ".dxds".  A hash over their directory entries
// (and the pre-configuration file's) selects a cache image in the driver
// folder or the temporary folder; without a matching one the files are
// compiled and the image is written to the first cache place that works.
// Each description is loaded once per process and kept until the end.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/critical_section.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "platform/wintypes.h"

namespace Qvpf {

// The description files of one printer's driver.
class CDxdFileInfo {
 public:
  // Collects the files of the printer's driver; a printer without driver
  // information has none.  Failures throw std::invalid_argument("CDxdFileInfo").
  explicit CDxdFileInfo(HANDLE printer);
  // The same over a given dependent-file list and driver name.
  CDxdFileInfo(HANDLE printer, const std::vector<std::u16string>& dependent_files, std::u16string driver_name);
  virtual ~CDxdFileInfo() = default;

  virtual DWORD GetFileCount() const { return static_cast<DWORD>(files_.size()); }
  // Path of file `i` in load order; empty beyond the list.
  virtual std::u16string GetFileName(DWORD i) const {
    return i < files_.size() ? dependent_files_[files_[i]] : std::u16string();
  }
  virtual DWORD GetCacheLocationCount() const { return 2; }
  // The cache file at location 0 (the driver folder) or 1 (the temporary
  // folder); empty when the location has no folder.
  virtual std::u16string GetCachePath(DWORD i) const;
  // The cache file's name: that of a ".dxdc" dependent file, else the driver
  // name with ".dxdc".  Failures throw std::invalid_argument("getCacheFileName").
  std::u16string getCacheFileName() const;

  // The first dependent file ending in ".cfg" (the pre-configuration
  // file), empty when there is none.
  const std::u16string& GetPreconfigFile() const { return preconfig_file_; }
  // The folder of the first file, with its last backslash.
  const std::u16string& GetFolder() const { return folder_; }
  // The printer the files were collected for (not owned).
  HANDLE GetPrinter() const { return printer_; }

 private:
  void Collect(std::vector<std::u16string> dependent_files);

  std::vector<std::size_t> files_;  // the description files in load order, by place in dependent_files_
  std::u16string folder_;
  std::u16string preconfig_file_;
  HANDLE printer_;
  std::vector<std::u16string> dependent_files_;
  std::u16string driver_name_;
};

template <class T>
class CProcessObject;

// The lock of the process-wide descriptions: loading, and creating and
// destroying the singleton.  Re-entrant.
CCriticalSection2& DescriptionLock();

class CDXDSingleton {
 public:
  // How a description came to be in this process.
  struct LoadRecord {
    bool from_cache = false;     // else compiled from the description files
    std::u16string cache_path;   // the cache read, or the one written
    bool cache_written = false;  // compiled and written to `cache_path`
    DWORD source_hash = 0;
  };

  static CDXDSingleton* GetInstance();
  virtual ~CDXDSingleton();

  // The description of the printer's driver, loaded on the first request for
  // its set of description files and the same object for every later one.
  // A handle whose driver names no description file gets the description
  // loaded first, when there is one.  Errors of loading throw
  // std::invalid_argument; nothing is kept then, and the next call tries again.
  virtual CDeviceDescription_PlugIn* GetDescription(HANDLE printer);
  // The same for files already collected for a printer (a caller that has
  // read the driver information for something else too).
  CDeviceDescription_PlugIn* GetDescription(const CDxdFileInfo& files);
  // The hash of the files' directory entries (names, attributes, times and
  // sizes) and the pre-configuration file's.
  virtual DWORD ComputeSourceHash(const CDxdFileInfo& files, const std::u16string& preconfig_path);

  // How `description` was loaded; none for a description not loaded here.
  std::optional<LoadRecord> GetLoadRecord(const CDeviceDescription_PlugIn* description) const;
  // Drops every description (the process-wide reset of the tests).
  void Reset();

 private:
  friend class CProcessObject<CDXDSingleton>;
  CDXDSingleton() = default;
  std::unique_ptr<CDeviceDescription_PlugIn> LoadDescription(const CDxdFileInfo& files,
                                                             const std::u16string& preconfig_path, LoadRecord& record);
  bool WriteDescriptionCache(DescriptionImage& image, DWORD source_hash, const CDxdFileInfo& files,
                             std::u16string& written_path);

  struct Entry {
    std::unique_ptr<CDeviceDescription_PlugIn> description;
    LoadRecord record;
  };
  std::map<std::u16string, Entry> descriptions_;  // by set of files
  CDeviceDescription_PlugIn* first_ = nullptr;
  HANDLE printer_ = nullptr;
};

// The registry path, under the user's hive, of the driver's per-user
// settings: "Software\" and the description's "*RegSubKey:", else
// "Software\Undefined\Print Driver Data".
std::u16string GetDriverRegistryKeyPath(HANDLE printer);

}  // namespace Qvpf
