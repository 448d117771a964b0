#include "ui/shell/sheet/model_data_context.h"

#include <stdexcept>

#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/window.h"

namespace Qvpf {
namespace {

std::u16string SourceFolder(CDeviceDescription_PlugIn* description) {
  std::u16string folder;
  if (description) description->GetSourceFolder(folder);
  return folder;
}

}  // namespace

CModelDataContext::CModelDataContext(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager)
    : resources_(SourceFolder(description)) {
  try {
    layout_.Initialize(description, manager);
  } catch (const std::invalid_argument&) {
    // A layout that fails to index keeps what it indexed; the questions
    // about the rest answer "absent".
  }
  data_.SetDeviceModelMgr(manager);
  data_.SetLayoutHandler(&layout_);
  data_.SetResourceHandler(&resources_);
  data_.GetResourceDllName(u"String", string_library_);
  parent_ = GetActiveWindow();
  if (!parent_) parent_ = GetForegroundWindow();
}

}  // namespace Qvpf
