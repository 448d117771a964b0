/*
 * Drops monitor and input-image profiles that can no longer be used before the base class
 * activates the page, at each activation while "ICCFile" is in effect.
 */
#include "ui/pages/profile_page.h"

#include "settings/data_mgr.h"
#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/profile_controls.h"

namespace Qvpf {

LRESULT CDlgProFileSettings::OnSetActive(CMsgInfo& message) {
  if (data_mgr_ && IsFeatureOption(data_mgr_, "ProFileSettings", "ICCFile")) {
    DropUnusableProfile(data_mgr_, window_, kMonitorProfile);
    DropUnusableProfile(data_mgr_, window_, kInputImageProfile);
  }
  return CDspTab::OnSetActive(message);
}

}  // namespace Qvpf
