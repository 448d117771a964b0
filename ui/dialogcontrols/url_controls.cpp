/*
 * Ties an OK button to a web address: the constraint handler reports dim-out while "SpecifyURL" is
 * unreadable or empty, whatever the base decides, and a text change, once the base has handled it,
 * enables or disables the button from the box's text.
 */
#include "ui/dialogcontrols/url_controls.h"

#include "constraints/cst_info.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"

namespace Qvpf {

int CCstHandler_URLOk::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  std::u16string address;
  if (!dataMgr || dataMgr->GetCurrentOptionW("SpecifyURL", address) != S_OK || address.empty()) {
    return kConstraintDimout;
  }
  return kind;
}

LRESULT CEditBox_URL::OnTextChange(CMsgInfo& message) {
  const LRESULT result = Base::OnTextChange(message);
  UpdateOkButton();
  return result;
}

void CEditBox_URL::UpdateOkButton() {
  DWORD id = 0;
  if (!dialogWindow || !LayoutResource("BTN_D075_OK", "Resource", id)) return;
  if (HWND ok = GetDlgItem(dialogWindow, static_cast<int>(id))) EnableWindow(ok, !ReadText().empty());
}

}  // namespace Qvpf
