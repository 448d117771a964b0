// The data manager a handler's messages and generators read through, made
// for one call: a resource handler over the description's folder, a layout
// handler and a data manager over the handler's device-model manager.
#pragma once

#include "common/resource_handler.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/layout_handler.h"
#include "settings/data_mgr.h"

namespace Qvpf {

class CDocEventData {
 public:
  CDocEventData(CDeviceDescription_PlugIn* description, CDeviceModelMgr& manager);
  CDocEventData(const CDocEventData&) = delete;
  CDocEventData& operator=(const CDocEventData&) = delete;

  CDataMgr& data() { return data_; }

 private:
  static std::u16string SourceFolder(CDeviceDescription_PlugIn* description);

  CResourceHandler resources_;
  CLayoutHandler layout_;
  CDataMgr data_;
};

}  // namespace Qvpf
