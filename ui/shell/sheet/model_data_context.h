// The resource handler, layout handler and data manager that code outside a
// property sheet (the document events, form printing) builds over a
// device-model manager for the duration of one step that shows messages or
// reads string resources, with the string resource library's name and the
// parent window of its messages (the active window, else the foreground one).
#pragma once

#include <string>

#include "common/resource_handler.h"
#include "devmodel/layout_handler.h"
#include "platform/wintypes.h"
#include "settings/data_mgr.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

class CModelDataContext {
 public:
  CModelDataContext(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);
  CModelDataContext(const CModelDataContext&) = delete;
  CModelDataContext& operator=(const CModelDataContext&) = delete;

  IDataMgr* data() { return &data_; }
  CDataMgr& data_mgr() { return data_; }
  const std::u16string& string_library() const { return string_library_; }
  HWND parent() const { return parent_; }
  void set_parent(HWND parent) { parent_ = parent; }

 private:
  CResourceHandler resources_;
  CLayoutHandler layout_;
  CDataMgr data_;
  std::u16string string_library_;
  HWND parent_ = nullptr;
};

}  // namespace Qvpf
