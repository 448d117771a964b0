// What the document events, form printing and the job-monitor client share
// about a job: the description's capabilities and the job client identifier
// of the job-owner block.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CJobOwnerInfo;
class IDeviceModelMgr;

// A device-description capability: "*" + name + ":" reads exactly "True".
bool IsCapabilitySupported(IDeviceModelMgr* manager, const std::string& name);

// Entry 10 of the job-owner block: the job client identifier, when
// "JobMon_IF_Version" reads 256 or more and the identifier is not switched
// off for the driver.
void StoreJobClientId(HANDLE printer, IDeviceModelMgr* manager, CJobOwnerInfo& job_owner);

}  // namespace Qvpf
