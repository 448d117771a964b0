/*
 * Binds a run-time button to one window as both control and title, and picks the reset path by the
 * current "PDLKind".
 */
#include "ui/dialogcontrols/advanced_button.h"

#include "settings/data_mgr.h"

namespace Qvpf {

void CButton_Advanced::SetButtonWindow(HWND window, int id) {
  controlWindow = window;
  titleWindow = window;
  controlId = id;
  titleId = id;
}

void CButton_Advanced::RestoreDefaults() {
  std::string pdl;
  // A failed read takes the base class's path.
  if (!dataMgr || dataMgr->GetCurrentOption("PDLKind", pdl) != S_OK) pdl.clear();
  if (pdl == "PS" || pdl == "PCL") {
    RestoreDefaultsFuncID1646();
  } else {
    Base::RestoreDefaults();
  }
}

}  // namespace Qvpf
