/*
 * Stores an accounting tool's answers and a client identifier in a job's owner block, and reads
 * yes/no capabilities from the device description. The two account functions take a copy of the
 * whole account record, change it and store it back, so fields they do not touch keep their
 * values. When a condition is not met, the storing functions return without writing and without
 * telling the caller.
 */
#include "ui/shell/sheet/job_owner_services.h"

#include <cstring>

#include "common/job_client_id.h"
#include "common/number_text.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "jobheader/job_owner_info.h"
#include "ui/shell/sheet/account_tool.h"

namespace Qvpf {
namespace {

// A text of the tool (up to its first NUL within `capacity`, and short
// enough for the field and its terminator) into the account record, unit for
// unit: unlike SetAccountText it keeps a lone surrogate the tool gave.
void PutField(BYTE* blob, const AccountField& field, const WCHAR* text, std::size_t capacity) {
  std::memset(blob + field.offset, 0, field.units * 2);
  // The count stops one unit short of the field, so a zero from the memset always ends the text: a
  // field of 5 units takes at most 4. Capacity is tested before text[n], so a source without a NUL
  // is not read past its end.
  std::size_t n = 0;
  while (text && n < capacity && n + 1 < field.units && text[n]) ++n;
  if (n) std::memcpy(blob + field.offset, text, n * 2);
}

}  // namespace

void MarkAccountFromTool(CJobOwnerInfo& job_owner) {
  if (job_owner.GetType(kJoiAccountRecord) != kJoiTypeRecord) return;
  BYTE blob[kAccountRecordSize] = {};
  job_owner.GetAccountBlob(blob);
  SetAccountFlags(blob, AccountFlags(blob) | kAccFlagOutsideTool);
  job_owner.SetBytes(kJoiAccountRecord, blob, sizeof blob);
}

void PutToolDetailsInAccount(CJobOwnerInfo& job_owner, const AccountToolDetails& tool) {
  if (job_owner.GetType(kJoiAccountRecord) != kJoiTypeRecord) return;
  BYTE blob[kAccountRecordSize] = {};
  job_owner.GetAccountBlob(blob);
  PutField(blob, kAccJobOwnerName, tool.user_id, std::size(tool.user_id));
  PutField(blob, kAccAccountId, tool.account_id, std::size(tool.account_id));
  PutField(blob, kAccJobOwnerPassword, tool.password, std::size(tool.password));
  PutField(blob, kAccDomainId, tool.domain, std::size(tool.domain));
  // A null text copies nothing, so these two fields end up all zero whatever the record held.
  PutField(blob, kAccBillingId, nullptr, 0);
  PutField(blob, kAccBillingPassword, nullptr, 0);
  job_owner.SetBytes(kJoiAccountRecord, blob, sizeof blob);
}

bool IsCapabilitySupported(IDeviceModelMgr* manager, const std::string& name) {
  std::string value;
  // The comparison is exact, so "TRUE" or an unreadable attribute counts as unsupported, as does a
  // null manager.
  return manager && manager->GetGlobalAttributeString("*" + name + ":", value) == S_OK && value == "True";
}

void StoreJobClientId(HANDLE printer, IDeviceModelMgr* manager, CJobOwnerInfo& job_owner) {
  std::string version;
  if (!manager || manager->GetOptionString("JobMon_IF_Version", version) != S_OK) return;
  if (StringToUInt(version) < 256) return;
  const std::u16string key = GetDriverRegistryKeyPath(printer);
  WCHAR id[JCID::kJobClientIdSize] = {};
  // The entry is written only once an identifier was obtained; otherwise the block keeps what it
  // had.
  if (JCID::GetJobClientId(id, JCID::kJobClientIdSize, key.c_str()) != JCID::kJcidOk) return;
  job_owner.SetWideString(kJoiJobClientId, id);
}

}  // namespace Qvpf
