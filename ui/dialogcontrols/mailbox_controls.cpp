/*
 * Each override adjusts one step of a generic control and leaves the rest to its base. The
 * constraint handlers ask the base first and only raise its answer, so a higher kind found there
 * stands. The e-mail box works with its dialog: a text change enables or disables OK, and leaving
 * the box moves the focus to the Cancel item, which IsCancelFocused then recognises.
 */
#include "ui/dialogcontrols/mailbox_controls.h"

#include <algorithm>
#include <climits>

#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/controls/dsp_info.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/page_services.h"

namespace Qvpf {

int CCstHandler_PrintPositionUnits::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  if (!IsFeatureOption(dataMgr, "PrintPosition", "NotAdjust")) return kind;
  return std::max(kind, kConstraintHide);
}

int CCstHandler_EmailAddressOk::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  std::u16string address;
  // Only an address that was read and is empty dims the button; a failed read keeps the base
  // result.
  if (!dataMgr || dataMgr->GetCurrentOptionW("EMailAddress", address) != S_OK || !address.empty()) return kind;
  return std::max(kind, kConstraintDimout);
}

// --- Mailbox ------------------------------------------------------------------------

void CEditBox_MailBoxNumber::SetTextAndCaret(const std::u16string& text) {
  Base::SetTextAndCaret(text == u"0" ? std::u16string() : text);
}

// True means the text is refused, and typedValue then keeps its former value. An empty text is
// accepted as 0 without the range check.
bool CEditBox_MailBoxNumber::NormalizeText(std::u16string& text) {
  if (!dspInfo) return true;
  if (text.empty()) {
    typedValue = 0;
    return false;
  }
  long long number = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return true;
    number = number * 10 + (c - u'0');
    // Testing after each digit keeps the sum far below the limit of long long, however long the
    // text is: 2147483647 passes, 2147483648 is refused.
    if (number > INT_MAX) return true;
  }
  // The limits are in stored units, so the number is scaled for the comparison, while typedValue
  // keeps it as typed.
  const long long stored = number * factor;
  if (stored < dspInfo->GetMinValue() || stored > dspInfo->GetMaxValue()) return true;
  typedValue = static_cast<int>(number);
  return false;
}

void CEditBox_MailboxPassword::ShowValueMessage() {
  CCstMessage_55 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.ShowFor(GetFeatureName(), GetMinDigitPasscode(dataMgr));
}

// --- Print position ---------------------------------------------------------------

void CButton_PrintPosition_Default::RestoreDefaults() {
  CUICmd_Default_PrintPosition(dataMgr, SheetKind(), displayLayoutName).Execute();
}

// --- E-mail -------------------------------------------------------------------------

bool CEditBox_EmailAddress::ValidateOnLeave() {
  if (HWND item = GetDlgItem(dialogWindow, kEmailDialogCancelItem)) SetFocus(item);
  return true;
}

LRESULT CEditBox_EmailAddress::OnTextChange(CMsgInfo& message) {
  const LRESULT result = Base::OnTextChange(message);
  DWORD id = 0;
  if (LayoutResource("BTN_D027_OK", "Resource", id)) {
    if (HWND ok = GetDlgItem(dialogWindow, static_cast<int>(id))) EnableWindow(ok, !ReadText().empty());
  }
  return result;
}

bool CEditBox_EmailAddress::IsCancelFocused() {
  HWND focus = GetFocus();
  if (focus && focus == GetDlgItem(dialogWindow, kEmailDialogCancelItem)) return true;
  return Base::IsCancelFocused();
}

}  // namespace Qvpf
