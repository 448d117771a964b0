/*
 * Carries values both ways between a trackbar and the feature behind it. A refresh pushes the
 * range, the step and the value to the window, while scroll notices come in through OnHScroll and
 * end in a write to the feature. Thumb moves take the new value from the trackbar's position, but
 * page moves take it from the feature's value plus or minus the frequency that RefreshList has
 * read. Both kinds post a refresh only after a successful write.
 */
#include "ui/controls/slider_ctrl.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "constraints/cst_message.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"

namespace Qvpf {

LRESULT CSliderCtrl::OnHScroll(CMsgInfo& message) {
  switch (LOWORD(message.wParam)) {
    case TB_PAGEUP:
      return PageBack(message);
    case TB_PAGEDOWN:
      return PageForward(message);
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
    case TB_ENDTRACK:
      return OnPositionChanged(message);
    default:
      // Line moves, top and bottom: the TB_ENDTRACK that follows does the work.
      return 0;
  }
}

void CSliderCtrl::RefreshList(unsigned char, bool) {
  if (!dspInfo) return;
  const int title = GetTitleId();
  if (title != 0 && dialogWindow) {
    const std::u16string text = GetDisplayText();
    SetDlgItemTextW(dialogWindow, title, text.c_str());
  }
  const int maximum = ValueToPosition(dspInfo->GetMaxValue());
  const int minimum = ValueToPosition(dspInfo->GetMinValue());
  // Read ahead of the window test, so that page moves have their step even while there is no
  // trackbar window.
  ReadFrequency();
  if (!controlWindow) return;
  SendMessageW(controlWindow, TBM_SETRANGEMAX, TRUE, maximum);
  SendMessageW(controlWindow, TBM_SETRANGEMIN, TRUE, minimum);
  SendMessageW(controlWindow, TBM_SETPAGESIZE, 0, frequency);
  SendMessageW(controlWindow, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
}

void CSliderCtrl::RefreshValue() {
  if (dspInfo && controlWindow) SendMessageW(controlWindow, TBM_SETPOS, TRUE, ValueToPosition(dspInfo->GetValue()));
  ApplyDisplayState();
}

LRESULT CSliderCtrl::OnPositionChanged(CMsgInfo& message) {
  if (!dspInfo || !controlWindow) return 0;
  const int position = static_cast<int>(SendMessageW(controlWindow, TBM_GETPOS, 0, 0));
  const int value = PositionToValue(position);
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  if (!dspInfo->SetValueWithConstraints(&creator, value)) return 0;
  message.PostRefresh();
  return 1;
}

// The trackbar is corrected only where its thumb differs from the target, as happens when the
// value was cut at an end of the range. A failed Apply returns 0 and posts no refresh.
LRESULT CSliderCtrl::MoveByPage(CMsgInfo& message, int value) {
  const int current = controlWindow ? static_cast<int>(SendMessageW(controlWindow, TBM_GETPOS, 0, 0)) : 0;
  dspInfo->SetValue(value);
  const int position = ValueToPosition(value);
  if (controlWindow && position != current) SendMessageW(controlWindow, TBM_SETPOS, TRUE, position);
  if (!dspInfo->Apply()) return 0;
  message.PostRefresh();
  return 1;
}

LRESULT CSliderCtrl::PageForward(CMsgInfo& message) {
  if (!dspInfo) return 0;
  // Added in 64 bits so that a value near INT_MAX cannot overflow before it is limited: 95 with
  // frequency 10 and maximum 100 gives 105, then 100.
  const long long next = static_cast<long long>(dspInfo->GetValue()) + frequency;
  return MoveByPage(message, static_cast<int>(std::min<long long>(next, dspInfo->GetMaxValue())));
}

LRESULT CSliderCtrl::PageBack(CMsgInfo& message) {
  if (!dspInfo) return 0;
  const long long next = static_cast<long long>(dspInfo->GetValue()) - frequency;
  return MoveByPage(message, static_cast<int>(std::max<long long>(next, dspInfo->GetMinValue())));
}

void CSliderCtrl::ReadFrequency() {
  const std::string text = FirstFeatureAttribute("*Frequency:");
  if (text.empty()) return;
  // strtol sets errno on overflow but does not reset it, so an older ERANGE would otherwise refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // A text without leading digits or beyond int gives 0, whereas a missing attribute keeps the
  // earlier frequency. Characters after the number are ignored, so "5x" gives 5.
  if (end == text.c_str() || errno == ERANGE || value > INT_MAX || value < INT_MIN) {
    frequency = 0;
    return;
  }
  frequency = static_cast<int>(value);
}

}  // namespace Qvpf
