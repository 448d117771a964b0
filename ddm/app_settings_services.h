// The services of the watermark, device-capability, font-substitution and
// device-configuration parts of the user-interface plug-in that the settings
// escape calls.  These parts are small here: each class keeps the interface
// the escape relies on, with the least behaviour behind it.
//
// - CAppWatermarks: the watermark record, the predefined and the user
//   watermarks, through the services the watermark code installs.  The
//   built-in ones: the current watermark settings (the features whose keyword
//   begins with "wm") as a 784-byte block of "keyword\0option\0" pairs in
//   the description's order, zero-padded; the predefined watermarks are the
//   options of "WaterMarkDefaultList" (loading one sets "wmName" to it); the
//   user watermarks live in the printer's per-user subkey "WaterMark": a
//   REG_MULTI_SZ "Names" and one REG_BINARY record per name.
// - RefreshDevCaps: the refresh of the stored DeviceCapabilities answers,
//   through the hook that the capability answers install when they are
//   linked in (nothing happens without one).
// - CreateAppFontTable: the font-substitution table of the printer, made by
//   the maker the user-interface plug-in installs (SetAppFontTableMaker);
//   none without one.
// - CAppDeviceConfig: device configuration from an address and community,
//   run by the configuration the user-interface plug-in installs
//   (SetDeviceConfigForAddress); without one every run ends with outcome 1
//   unless a runner is installed (SetDeviceConfigRunner).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ddm/app_settings_session.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

// The watermark services of the escape.  The built-in ones are the least
// form; the user-interface plug-in's watermark code installs its own
// (InstallAppWatermarks) over them when it is linked in.
class CAppWatermarks {
 public:
  virtual ~CAppWatermarks() = default;
  // The current watermark settings as a record; false when they cannot be
  // read.
  virtual bool ReadRecord(IDeviceModelMgr* manager, AppWatermarkBlock& record);
  // Writes a record as the watermark settings; false when nothing was stored.
  virtual bool WriteRecord(IDeviceModelMgr* manager, const AppWatermarkBlock& record);
  // The predefined watermarks' names; loading one makes it the current
  // watermark (0 on success).
  virtual std::vector<std::u16string> PredefinedNames(IDeviceModelMgr* manager);
  virtual int LoadPredefined(IDeviceModelMgr* manager, const std::u16string& name);
  // The user watermarks of the printer's user.
  virtual std::vector<std::u16string> UserNames(IDeviceModelMgr* manager, HANDLE printer);
  // Loads the named watermark into the current settings; 0 on success.
  virtual int LoadUser(IDeviceModelMgr* manager, HANDLE printer, const std::u16string& name);
  virtual bool DeleteUser(IDeviceModelMgr* manager, HANDLE printer, const std::u16string& name);
  // Saves the current watermark settings under the name; 0 on success.
  virtual int SaveUser(IDeviceModelMgr* manager, HANDLE printer, const std::u16string& name);
};
// The installed services, else the built-in ones.
std::shared_ptr<CAppWatermarks> AppWatermarks();
// Installed once at load and kept across resets; null brings back the
// built-in ones.
void InstallAppWatermarks(std::shared_ptr<CAppWatermarks> services);

// A refresh of the stored DeviceCapabilities answers of a list of indexes:
// a capability dispatcher over the manager, the PostScript flag and the
// printer (`machine_stamp`: printer-data entries get an update time) refreshes
// each index with the store kind (1 printer data, 2 the per-user copies);
// `only_changed` refreshes only what the change flags name and then sets
// them back to "Off".
struct DevCapsRefresh {
  IDeviceModelMgr* manager = nullptr;
  bool postscript = false;
  HANDLE printer = nullptr;
  bool machine_stamp = true;
  std::vector<WORD> indexes;
  int store_kind = 0;
  bool only_changed = false;
};
using DevCapsRefreshHook = std::function<void(const DevCapsRefresh& refresh)>;
// The hook of the linked-in capability answers, installed once at load and
// kept across resets.
void InstallDevCapsRefreshHook(DevCapsRefreshHook hook);
// A hook in its place (tests); null, or a reset, brings back the installed one.
void SetDevCapsRefreshHook(DevCapsRefreshHook hook);
// Runs the current hook; nothing without one.
void RefreshDevCaps(const DevCapsRefresh& refresh);

class CAppFontTable {
 public:
  virtual ~CAppFontTable() = default;
  virtual bool Prepare() = 0;
  virtual bool PrepareTable() = 0;
  virtual bool ReadTable(std::map<std::u16string, std::u16string>& table) = 0;
  virtual void SetTable(const std::map<std::u16string, std::u16string>& table) = 0;
  virtual bool Save() = 0;
};
std::unique_ptr<CAppFontTable> CreateAppFontTable(IDataMgr* data, HANDLE printer);
using AppFontTableMaker = std::function<std::unique_ptr<CAppFontTable>(IDataMgr* data, HANDLE printer)>;
void SetAppFontTableMaker(AppFontTableMaker maker);

class CAppDeviceConfig {
 public:
  CAppDeviceConfig(int flag, IDataMgr* data);
  virtual ~CAppDeviceConfig() = default;
  // Sets "NetworkAddress" and "CommunityName" (UTF-8) and runs mode 3;
  // outcome 0 keeps the address and marks the capabilities changed, any
  // other puts the address back; the community name is put back always.
  virtual int RunForAddress(const std::string& address, const std::string& community);
  virtual int Run(int mode);

 private:
  IDataMgr* data_;
};
// The configuration run (null: the built-in outcome 1).
using DeviceConfigRunner = std::function<int(IDataMgr* data, int mode)>;
void SetDeviceConfigRunner(DeviceConfigRunner runner);
// The whole configuration from an address and community (null: the
// built-in run above).
using DeviceConfigForAddress =
    std::function<int(IDataMgr* data, const std::string& address, const std::string& community)>;
void SetDeviceConfigForAddress(DeviceConfigForAddress run);

}  // namespace Qvpf
