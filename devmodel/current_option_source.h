// What the layout handler needs of the device-model manager: the current
// option of a feature, by which the settings-dependent parts of the layout
// ("*Switch:" entries) are resolved.
//
// The device-model manager (IDeviceModelMgr) derives from this interface and
// answers it with its own GetOptionString; tests and tools that have no
// manager hand the layout handler a small source of their own.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class ICurrentOptionSource {
 public:
  virtual ~ICurrentOptionSource() = default;

  // The current option of `feature` as narrow text: S_OK with the option in
  // `option`; on failure `option` is empty and the answer is a failure code
  // (E_FAIL for a feature the source does not know).
  virtual HRESULT GetOptionString(const std::string& feature, std::string& option) = 0;
};

}  // namespace Qvpf
