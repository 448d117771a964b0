// What the render core asks of the rendering plug-in's PDEV object: the
// device keywords, feature attributes and string-module path of the
// description, and the device-model manager that serves settings by
// function ID.  The plug-in's PDEV object implements it; a PDEV without one
// makes every keyword and manager read fail.
#pragma once

#include "devmodel/idevice_model_mgr.h"
#include "platform/wintypes.h"

class IRmPluginPdev {
 public:
  virtual ~IRmPluginPdev() = default;

  // A global keyword's value copied with its terminator into `out` of `size`
  // bytes; false when it is missing or does not fit.
  virtual bool GetDeviceKeyword(const char* keyword, WORD size, char* out) = 0;
  // The first value of a feature's attribute, copied likewise.
  virtual bool GetFeatureAttribute(const char* feature, const char* attribute, WORD size, char* out) = 0;
  // The string module's file name into 260 UTF-16 characters.
  virtual bool GetResourceStringDllPath(WCHAR* out) = 0;
  // The manager with function-ID access, or null.
  virtual Qvpf::IDeviceModelMgr* GetDeviceModelMgr() = 0;
};
