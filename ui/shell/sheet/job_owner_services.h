// What the document events, form printing and the job-monitor client share
// about a job: the description's capabilities and the job client identifier
// of the job-owner block.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CJobOwnerInfo;
class IDeviceModelMgr;
struct AccountToolDetails;

// A device-description capability: "*" + name + ":" reads exactly "True".
bool IsCapabilitySupported(IDeviceModelMgr* manager, const std::string& name);

// Entry 10 of the job-owner block: the job client identifier, when
// "JobMon_IF_Version" reads 256 or more and the identifier is not switched
// off for the driver.
void StoreJobClientId(HANDLE printer, IDeviceModelMgr* manager, CJobOwnerInfo& job_owner);

// The account block (entry 16, when the block's schema has it as a record)
// marked as coming from the accounting tool: bit 31 of its flags word.
void MarkAccountFromTool(CJobOwnerInfo& job_owner);
// The tool's answers in the account block: user ID as the job-owner name,
// account ID, domain and password (as the tool's step encoded it); the
// billing ID and password emptied.
void PutToolDetailsInAccount(CJobOwnerInfo& job_owner, const AccountToolDetails& details);

}  // namespace Qvpf
