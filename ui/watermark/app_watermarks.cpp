// The settings escape's watermark record is this plug-in's WatermarkRecord,
// byte for byte.
#include <cstring>

#include "ddm/app_settings_services.h"
#include "settings/data_mgr.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_predef.h"
#include "ui/watermark/watermark_user.h"

namespace Qvpf {
namespace {

// ReadRecord and WriteRecord copy the record as raw bytes, so a change to the struct's size or
// padding has to stop the build here.
static_assert(sizeof(WatermarkRecord) == kWatermarkRecordSize);

// Adapts the watermark classes to the CAppWatermarks interface. The named-watermark methods each
// wrap the caller's model manager in a CDataMgr that lives for one call, and the load and save
// methods turn an HRESULT into 0 for S_OK and -1 for anything else. The HANDLE parameters are not
// used.
class CWatermarkServices : public CAppWatermarks {
 public:
  // The record is read into a local first, so the block is left untouched when false is returned.
  bool ReadRecord(IDeviceModelMgr* manager, AppWatermarkBlock& block) override {
    if (!manager) return false;
    CWatermarkInfo info(manager);
    WatermarkRecord record{};
    if (!info.GetRecord(record)) return false;
    std::memcpy(block.data(), &record, sizeof record);
    return true;
  }
  // Replaces the whole record in info with the block's bytes before WriteValues stores it, so the
  // caller must supply every field and not just the changed ones.
  bool WriteRecord(IDeviceModelMgr* manager, const AppWatermarkBlock& block) override {
    if (!manager) return false;
    CWatermarkInfo info(manager);
    std::memcpy(&info.record, block.data(), sizeof info.record);
    return info.WriteValues();
  }
  std::vector<std::u16string> PredefinedNames(IDeviceModelMgr* manager) override {
    CDataMgr data;
    data.SetDeviceModelMgr(manager);
    return CWaterMarkPreDef::GetInstance(&data)->GetNames();
  }
  int LoadPredefined(IDeviceModelMgr* manager, const std::u16string& name) override {
    CDataMgr data;
    data.SetDeviceModelMgr(manager);
    return CWaterMarkPreDef::GetInstance(&data)->Apply(&data, name) == S_OK ? 0 : -1;
  }
  std::vector<std::u16string> UserNames(IDeviceModelMgr* manager, HANDLE) override {
    CDataMgr data;
    data.SetDeviceModelMgr(manager);
    std::vector<std::u16string> names;
    // The result of Enumerate is not passed on, so a caller can't tell a failed listing from an
    // empty store.
    GetUserWatermarkStore(&data)->Enumerate(names);
    return names;
  }
  int LoadUser(IDeviceModelMgr* manager, HANDLE, const std::u16string& name) override {
    CDataMgr data;
    data.SetDeviceModelMgr(manager);
    return GetUserWatermarkStore(&data)->Load(&data, name) == S_OK ? 0 : -1;
  }
  // Reports success as true, unlike LoadUser and SaveUser, where success is 0.
  bool DeleteUser(IDeviceModelMgr* manager, HANDLE, const std::u16string& name) override {
    CDataMgr data;
    data.SetDeviceModelMgr(manager);
    return GetUserWatermarkStore(&data)->Remove(name) == S_OK;
  }
  int SaveUser(IDeviceModelMgr* manager, HANDLE, const std::u16string& name) override {
    CDataMgr data;
    data.SetDeviceModelMgr(manager);
    return GetUserWatermarkStore(&data)->Save(&data, name) == S_OK ? 0 : -1;
  }
};

}  // namespace

// Installed when the watermark code is linked in (see watermark_info.cpp).
void InstallWatermarkServices() { InstallAppWatermarks(std::make_shared<CWatermarkServices>()); }

}  // namespace Qvpf
