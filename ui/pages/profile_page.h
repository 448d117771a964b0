// The colour-profile page ("CTAB_C002_ProFileSettings"): when it becomes
// active with profile files in effect ("ProFileSettings" "ICCFile"), a
// monitor or input-image file that is no longer usable is dropped, its
// profile falls back ("None", "Monitor") and the user is told.
#pragma once

#include "ui/shell/display/dsp_tab.h"

namespace Qvpf {

class CDlgProFileSettings : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  LRESULT OnSetActive(CMsgInfo& message) override;
};

}  // namespace Qvpf
