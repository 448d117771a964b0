// IDataMgr: the one object through which displays, controls, rules and
// document events read and change the current settings of one DEVMODE.  It
// keeps no settings of its own and forwards to the device-model manager, the
// layout handler, the constraint handler and the resource handler.
//
// This header holds the operations that the device model, the features and
// the forms call; the data manager's other operations join it with the data
// manager itself.
//
// Names of features, options and attributes are narrow keyword texts (the
// description's spelling, UTF-8).  Results are HRESULTs, 0 (S_OK) on success.
#pragma once

#include <list>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr {
 public:
  IDataMgr() = default;
  IDataMgr(const IDataMgr&) = delete;
  IDataMgr& operator=(const IDataMgr&) = delete;
  virtual ~IDataMgr() = default;

  // The feature's current option keyword (the device-model manager's
  // GetOptionString).  0 on success; `option` is left alone on failure.
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;

  // The value of a global keyword of the description ("*MaxLocalForm:"), as
  // the device-model manager's GetGlobalAttributeString answers it.
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) = 0;

  // Appends the feature keywords found under the layout item, at any depth
  // (the layout handler's walk).  Callers pass 0 for `flags`.
  virtual bool CollectLayoutFeatures(const std::string& layout_item, std::list<std::string>& features,
                                     DWORD flags) = 0;
};

}  // namespace Qvpf
