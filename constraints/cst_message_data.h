// What the constraint messages ask of the data manager beyond its reads of
// the current settings: resource strings, display names, the wide current
// option, the printer handle, the device-model manager and constraint
// macros.  The data manager answers them through its collaborators: the
// device-model manager and the constraint handler it holds, and the
// resource libraries in the folder the resource handler was last set to.
// Each answers a failure (false, E_FAIL or null) when the data manager
// lacks what it needs.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

// String `id` of the comma-separated library list, in the user's UI
// language; `out` is emptied first and stays empty when no library has it.
bool LoadMessageString(IDataMgr* data, const std::u16string& libraries, UINT id, std::u16string& out);
IDeviceModelMgr* MessageDeviceModel(IDataMgr* data);
bool MessageFeatureDisplayName(IDataMgr* data, const std::string& feature, std::u16string& name);
bool MessageOptionDisplayName(IDataMgr* data, const std::string& feature, const std::string& option,
                              std::u16string& name);
HRESULT MessageCurrentOptionW(IDataMgr* data, const std::string& feature, std::u16string& option);
HANDLE MessagePrinterHandle(IDataMgr* data);
// The constraint macro through the data manager's constraint handler.
bool MessageEvaluateMacro(IDataMgr* data, const std::string& expression, const std::string& feature,
                          std::vector<std::string>& out);

}  // namespace Qvpf
