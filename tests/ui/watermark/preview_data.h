// The watermark preview's data manager in the preview tests and benchmark:
// the control fakes' settings, falling back to the watermark model for what
// they do not hold, so that the preview and the watermark record agree.
#pragma once

#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "tests/ui/controls/controls_fakes.h"

namespace qvtest {

class PreviewData : public FakeDataMgr {
 public:
  explicit PreviewData(Qvpf::IDeviceModelMgr* model) : model_(model) {}
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (settings.count(feature)) return FakeDataMgr::GetCurrentOption(feature, option);
    return model_->GetOptionString(feature, option);
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    model_->SetOptionString(feature, option);
    return FakeDataMgr::SetCurrentOption(feature, option);
  }
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return model_; }

 private:
  Qvpf::IDeviceModelMgr* model_;
};

}  // namespace qvtest
