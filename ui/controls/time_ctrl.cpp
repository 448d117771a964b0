/*
 * Moves a time between the feature's packed number and the picker: OnDateTimeChange stores it,
 * RefreshValue shows it.
 */
#include "ui/controls/time_ctrl.h"

#include "platform/commctrl.h"

namespace Qvpf {

bool CTimeCtrl::IsControlWindow(HWND window) { return window && (window == controlWindow || window == childWindow); }

LRESULT CTimeCtrl::OnDateTimeChange(CMsgInfo&) {
  if (!dspInfo || !controlWindow) return 1;
  SYSTEMTIME time{};
  if (SendMessageW(controlWindow, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) return 1;
  // 14:30 becomes 14 * 256 + 30 = 3614, which RefreshValue splits again by shift and mask.
  dspInfo->SetValue(time.wHour * 256 + (time.wMinute & 0xFF));
  dspInfo->Apply();
  return 1;
}

void CTimeCtrl::RefreshList(unsigned char, bool) {
  SetItemText();
  if (controlWindow) SendMessageW(controlWindow, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"' 'HH' : 'mm"));
}

void CTimeCtrl::RefreshValue() {
  if (dspInfo && controlWindow) {
    const int value = dspInfo->GetValue();
    SYSTEMTIME time{};
    // Read first for the date part: only hour and minute are replaced below, and a SYSTEMTIME
    // whose month and day are zero is not a valid date.
    SendMessageW(controlWindow, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    time.wHour = static_cast<WORD>((value >> 8) & 0xFF);
    time.wMinute = static_cast<WORD>(value & 0xFF);
    SendMessageW(controlWindow, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    // The picker's last child is its spin part.
    for (HWND child = GetWindow(controlWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      childWindow = child;
    }
  }
  ApplyDisplayState();
}

}  // namespace Qvpf
