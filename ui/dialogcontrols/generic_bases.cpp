#include "ui/dialogcontrols/generic_bases.h"

#include <vector>

#include "settings/data_mgr.h"

namespace Qvpf::pending {

bool CSliderCtrl::Initialize(CToolTip* tooltip) {
  const bool ready = CCaptionedCtrl::Initialize(tooltip);
  std::vector<std::string> values;
  const std::string feature = LayoutFeature();
  if (dataMgr && !feature.empty() && dataMgr->GetFeatureAttribute(feature, "*Frequency:", values) == S_OK &&
      !values.empty()) {
    const std::string& frequency = values.front();
    try {
      const int value = std::stoi(frequency);
      if (value > 0) tickFrequency = value;
    } catch (const std::exception&) {
      // A frequency that is no number keeps 1.
    }
  }
  return ready;
}

}  // namespace Qvpf::pending
