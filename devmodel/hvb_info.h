// The hidden-watermark settings of one device-model manager: the blob that
// the hidden-watermark library reads and writes, kept under the value names
// "HVBInfo" (the bytes) and "HVBInfoSize" (their count).  The manager makes
// one during its initialisation, hands it out through GetHvbInfo and deletes
// it with itself; it lives here, beside the manager, so that the manager does
// not reach up to the function-ID adapters (ddm/), which read and write it.
#pragma once

#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

inline constexpr const WCHAR* kHvbInfoValueName = u"HVBInfo";
inline constexpr const WCHAR* kHvbInfoSizeValueName = u"HVBInfoSize";

class CHvbInfo {
 public:
  explicit CHvbInfo(IDeviceModelMgr* manager) : manager_(manager) {}
  CHvbInfo(const CHvbInfo&) = delete;
  CHvbInfo& operator=(const CHvbInfo&) = delete;
  virtual ~CHvbInfo() = default;

  // The manager the settings belong to (not owned).
  IDeviceModelMgr* GetDeviceModel() const { return manager_; }
  // The blob as last stored (empty until the library stores one).
  const std::vector<BYTE>& GetData() const { return data_; }
  void SetData(std::vector<BYTE> data) { data_ = std::move(data); }

 private:
  IDeviceModelMgr* manager_;
  std::vector<BYTE> data_;
};

}  // namespace Qvpf
