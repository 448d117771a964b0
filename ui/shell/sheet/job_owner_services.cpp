#include "ui/shell/sheet/job_owner_services.h"

#include "common/job_client_id.h"
#include "common/number_text.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "jobheader/job_owner_info.h"

namespace Qvpf {

bool IsCapabilitySupported(IDeviceModelMgr* manager, const std::string& name) {
  std::string value;
  return manager && manager->GetGlobalAttributeString("*" + name + ":", value) == S_OK && value == "True";
}

void StoreJobClientId(HANDLE printer, IDeviceModelMgr* manager, CJobOwnerInfo& job_owner) {
  std::string version;
  if (!manager || manager->GetOptionString("JobMon_IF_Version", version) != S_OK) return;
  if (StringToUInt(version) < 256) return;
  const std::u16string key = GetDriverRegistryKeyPath(printer);
  WCHAR id[JCID::kJobClientIdSize] = {};
  if (JCID::GetJobClientId(id, JCID::kJobClientIdSize, key.c_str()) != JCID::kJcidOk) return;
  job_owner.SetWideString(kJoiJobClientId, id);
}

}  // namespace Qvpf
