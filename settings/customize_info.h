// The customisation of one feature as a customised driver's settings code
// reads it: whether the feature has a customised default, whether it is
// locked, and that default.  Made on the stack over a device-model manager,
// whose feature objects answer the customisation texts.
#pragma once

#include <string>

namespace Qvpf {

class IDeviceModelMgr;

class CCustomizeInfo {
 public:
  explicit CCustomizeInfo(IDeviceModelMgr* manager) : manager_(manager) {}
  virtual ~CCustomizeInfo() = default;

  // The feature's "*CustomizeFlag:" words include DefaultOption (a customised
  // default exists).
  virtual bool HasCustomizedDefault(const std::string& feature);
  // The first "*CustomizeFlag:" value sets NotChange; false when it cannot be
  // read.
  virtual bool IsLocked(const std::string& feature);
  // The first value of the feature's default option as the manager answers
  // it (the customised default when there is one); false when it cannot be
  // read.
  virtual bool GetCustomizedDefault(const std::string& feature, std::string& option);

 private:
  IDeviceModelMgr* manager_;
};

}  // namespace Qvpf
