/*
 * Answers the constraint messages' questions by fetching a collaborator and passing the question
 * on. Display names, the wide option and the printer handle go through MessageDeviceModel, and
 * macros go through the constraint handler; both are reached by casting the interface to CDataMgr.
 * Resource strings need no cast and come from the resource handler's folder. A null anywhere along
 * the path becomes the function's failure value.
 */
#include "constraints/cst_message_data.h"

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/sysinfo.h"
#include "settings/data_mgr.h"

namespace Qvpf {
namespace {

// Null for a null pointer and for an IDataMgr that is not a CDataMgr, so callers must test the
// result.
CDataMgr* Concrete(IDataMgr* data) { return dynamic_cast<CDataMgr*>(data); }

}  // namespace

IDeviceModelMgr* MessageDeviceModel(IDataMgr* data) {
  CDataMgr* concrete = Concrete(data);
  return concrete ? concrete->GetDeviceModelMgr() : nullptr;
}

bool LoadMessageString(IDataMgr* data, const std::u16string& libraries, UINT id, std::u16string& out) {
  // Emptied before the null test, so that an early return cannot leave the caller's previous
  // string in place.
  out.clear();
  // The data manager only has to exist here; the folder and the language come from elsewhere.
  if (!data) return false;
  CResourceHandler handler(CResourceAccess::GetInstance()->GetFolder());
  return handler.LoadStringFromDlls(libraries, id, out, GetUserDefaultUILanguage());
}

bool MessageFeatureDisplayName(IDataMgr* data, const std::string& feature, std::u16string& name) {
  IDeviceModelMgr* manager = MessageDeviceModel(data);
  return manager && manager->GetFeatureDisplayNameW(feature, name);
}

bool MessageOptionDisplayName(IDataMgr* data, const std::string& feature, const std::string& option,
                              std::u16string& name) {
  IDeviceModelMgr* manager = MessageDeviceModel(data);
  return manager && manager->GetOptionDisplayNameW(feature, option, name, 0);
}

HRESULT MessageCurrentOptionW(IDataMgr* data, const std::string& feature, std::u16string& option) {
  IDeviceModelMgr* manager = MessageDeviceModel(data);
  // Without a manager `option` keeps what the caller had in it.
  return manager ? manager->GetOptionW(feature.c_str(), option) : E_FAIL;
}

HANDLE MessagePrinterHandle(IDataMgr* data) {
  IDeviceModelMgr* manager = MessageDeviceModel(data);
  return manager ? manager->GetPrinterHandle() : nullptr;
}

bool MessageEvaluateMacro(IDataMgr* data, const std::string& expression, const std::string& feature,
                          std::vector<std::string>& out) {
  CDataMgr* concrete = Concrete(data);
  ICstHandler* handler = concrete ? concrete->GetConstraintHandler() : nullptr;
  return handler && handler->EvaluateMacro(expression, feature, out);
}

}  // namespace Qvpf
