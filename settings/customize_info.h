// The customisation of one feature as a customised driver's settings code
// reads it: whether the feature has a customised default, whether it is
// locked, and that default.  Made on the stack over an attribute source:
// a device-model manager, whose feature objects answer the customisation
// texts, or a light accessor (devmodel/dm_lite_access.h), which reads them
// from the description ("DefaultOption" is asked as "*DefaultOption:", which
// a customised driver answers with "*CustomizedDefault:" when there is one).
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class CDMLiteAccess;
class IDeviceModelMgr;

class CCustomizeInfo {
 public:
  explicit CCustomizeInfo(IDeviceModelMgr* manager) : manager_(manager) {}
  explicit CCustomizeInfo(CDMLiteAccess* lite) : lite_(lite) {}
  virtual ~CCustomizeInfo() = default;

  // The feature's "*CustomizeFlag:" words include DefaultOption (a customised
  // default exists).
  virtual bool HasCustomizedDefault(const std::string& feature);
  // The first "*CustomizeFlag:" value sets NotChange; false when it cannot be
  // read.
  virtual bool IsLocked(const std::string& feature);
  // The first value of the feature's default option as the source answers
  // it (the customised default when there is one); false when it cannot be
  // read.
  virtual bool GetCustomizedDefault(const std::string& feature, std::string& option);

 private:
  // The feature attribute through whichever source there is.
  HRESULT ReadAttribute(const std::string& feature, const char* key, std::vector<std::string>& values);

  IDeviceModelMgr* manager_ = nullptr;
  CDMLiteAccess* lite_ = nullptr;
};

}  // namespace Qvpf
