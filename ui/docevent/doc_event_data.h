// The data manager a handler's messages and generators read through, made
// for one call: the shell's data context (a resource handler over the
// description's folder, a layout handler and a data manager over the
// handler's device-model manager).
#pragma once

#include "devmodel/device_model_mgr.h"
#include "ui/shell/sheet/model_data_context.h"

namespace Qvpf {

class CDocEventData : public CModelDataContext {
 public:
  CDocEventData(CDeviceDescription_PlugIn* description, CDeviceModelMgr& manager)
      : CModelDataContext(description, &manager) {}
  CDataMgr& data() { return data_mgr(); }
};

}  // namespace Qvpf
