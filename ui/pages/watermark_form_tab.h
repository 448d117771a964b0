// The watermark and form tab ("TAB_T014_WatermarkForm"): its controls do
// the work; the tab settles a watermark the edit dialog left pending when it
// is shown and keeps "IsOpenWatermarkFormTab" "True" while it is the active
// page.
#pragma once

#include "ui/shell/display/dsp_tab.h"

namespace Qvpf {

class CTabWatermarkForm : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo& message) override;
  LRESULT OnKillActive(CMsgInfo& message) override;
};

}  // namespace Qvpf
