/*
 * Joins an edit box to its up-down arrows and adds the box for decimals and lengths. Typed text
 * passes through NormalizeText, where true means refused. An accepted decimal lands in lastValue
 * in shown units, is converted to stored units and is then written with SetValue and Apply.
 * RefreshValue goes the other way, from the feature to lastValue and the text. The two units must
 * not be mixed: the range, lastValue and the spin step of a decimal box are shown units, the
 * feature's value and limits are stored ones.
 */
#include "ui/controls/spin_edit_box.h"

#include <algorithm>

#include "common/text_fill.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"
#include "ui/controls/scaled_decimal.h"

namespace Qvpf {
namespace {

NMUPDOWN* UpDownOf(const CMsgInfo& message) { return reinterpret_cast<NMUPDOWN*>(message.lParam); }

// The caption's range text is at most 128 characters, the caption 256.
constexpr std::size_t kRangeTextLimit = 128;
constexpr std::size_t kCaptionLimit = 256;

}  // namespace

// --- Both spin boxes --------------------------------------------------------------

template <class Box>
HWND CSpinOf<Box>::SpinWindow() const {
  return spinId != 0 && this->dialogWindow ? GetDlgItem(this->dialogWindow, spinId) : nullptr;
}

template <class Box>
bool CSpinOf<Box>::SpinHasFocus() const {
  HWND focus = GetFocus();
  return focus && (focus == this->controlWindow || focus == SpinWindow());
}

template <class Box>
bool CSpinOf<Box>::Initialize(CToolTip* tooltip) {
  const bool result = Box::Initialize(tooltip);
  // The arrows are a window of their own, so they have to be hidden separately when the item is
  // not available. The result returned is still that of the box.
  if (!this->IsAvailable()) {
    if (HWND spin = SpinWindow()) this->SetDisplayState(kStateHidden, spin);
  }
  return result;
}

template <class Box>
void CSpinOf<Box>::ApplyDisplayState() {
  Box::ApplyDisplayState();
  if (HWND spin = SpinWindow()) this->ApplyDisplayStateTo(spin);
}

template <class Box>
void CSpinOf<Box>::RefreshList(unsigned char flags, bool value_changed) {
  Box::RefreshList(flags, value_changed);
  if (HWND spin = SpinWindow()) {
    int maximum = 0;
    int minimum = 0;
    this->GetRange(maximum, minimum);
    // GetRange hands back the maximum first, but the message wants the minimum in wParam and the
    // maximum in lParam.
    SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
  }
}

// The template's member functions are defined in this source file only, so each box type used with
// CSpinOf needs an instantiation here to link.
template class CSpinOf<CEditBox_Value>;
template class CSpinOf<CEditBox_Decimal>;

// --- CSpinEditBox -------------------------------------------------------------------

LRESULT CSpinEditBox::OnTextChange(CMsgInfo&) {
  const std::u16string text = ReadText();
  std::u16string copy = text;
  // Commas are dropped before the check, so a pasted "1,234" becomes "1234". A further change
  // notice for the rewritten text finds no comma and writes nothing, which ends the round.
  std::erase(copy, u',');
  if (IsInRange(copy)) {
    if (copy != text) SetTextAndCaret(copy);
  } else {
    // The keystroke or paste is taken back at once: the box never empties.
    SendDlgItemMessageW(dialogWindow, controlId, EM_UNDO, 0, 0);
  }
  // An edit control can undo its own undo. Emptying the buffer keeps a later EM_UNDO from bringing
  // a refused text back and makes the present text the one to return to.
  SendDlgItemMessageW(dialogWindow, controlId, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

LRESULT CSpinEditBox::OnDeltaPos(CMsgInfo& message) {
  if (!SpinHasFocus() || !dspInfo) return 0;
  std::u16string text = ReadText();
  // A refused text makes the step start from the feature's value instead of from what is in the
  // box.
  int v = NormalizeText(text) ? dspInfo->GetValue() : ToStoredValue(typedValue);
  NMUPDOWN* updown = UpDownOf(message);
  const int delta = updown ? updown->iDelta : 0;
  if (updown) updown->iPos = v;
  if (HWND spin = SpinWindow()) SendMessageW(spin, UDM_SETPOS32, 0, static_cast<LPARAM>(v));
  const long long next = static_cast<long long>(v) + delta;
  // std::clamp needs its lower bound not above the upper one, hence the inner max; with a reversed
  // range the minimum wins. At 99 with maximum 99, a step of 1 gives 100 and is cut back to 99.
  v = static_cast<int>(std::clamp<long long>(next, GetMinValue(), std::max(GetMinValue(), GetMaxValue())));
  dspInfo->SetValue(v);
  if (dspInfo->Apply()) message.PostRefresh();
  return 1;
}

// --- CEditBox_Decimal -----------------------------------------------------------------

CEditBox_Decimal::CEditBox_Decimal(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                                   int decimal_places, int scale, bool is_convertible)
    : CEditBox_Value(owner_info, data_mgr, dialog, std::move(item)),
      decimals(std::max(decimal_places, 0)),
      convertible(is_convertible) {
  // An inherited member cannot stand in the initialiser list, so it is set here in the body.
  factor = scale;
  // Without the setting the point is the separator: an empty one would run
  // whole and fraction together.
  if (!dataMgr || dataMgr->GetCurrentOptionW("DecimalComma", decimalSeparator) != S_OK || decimalSeparator.empty()) {
    decimalSeparator = u".";
  }
}

int CEditBox_Decimal::GetScale() { return DisplayScale(GetFactor(), GetUnitKind(), convertible); }

int CEditBox_Decimal::GetDisplayDecimals() { return DisplayDecimals(decimals, GetUnitKind(), convertible); }

int CEditBox_Decimal::ToStoredValue(int shown) { return LengthToStored(shown, GetUnitKind(), convertible); }

int CEditBox_Decimal::ToDisplayValue(int stored) { return LengthToDisplay(stored, GetUnitKind(), convertible); }

void CEditBox_Decimal::GetRange(int& maximum, int& minimum) {
  maximum = ToDisplayValue(GetMaxValue());
  minimum = ToDisplayValue(GetMinValue());
}

std::u16string CEditBox_Decimal::FormatValue(int value) {
  // The false keeps a zero fraction: 120 with scale 10 and one decimal is written "12.0", not
  // "12".
  return FormatScaledDecimal(value, GetScale(), GetDisplayDecimals(), decimalSeparator, false);
}

// Checks against the range in shown units. The number goes into a local first, so a refused text
// leaves lastValue at the last accepted number, which SpinStep relies on.
bool CEditBox_Decimal::NormalizeText(std::u16string& text) {
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  int a = 0;
  if (NormalizeDecimalText(text, a, GetScale(), GetDisplayDecimals(), decimalSeparator, minimum, maximum)) {
    return true;
  }
  lastValue = a;
  return false;
}

void CEditBox_Decimal::RefreshValue() {
  if (dspInfo) {
    lastValue = ToDisplayValue(dspInfo->GetValue());
    // SetValueText does not touch a text that is already right, so the modify flag must be cleared
    // separately or an earlier edit would still count as typing.
    SetValueText(lastValue);
    // The box shows the stored value: what the user types from here is his.
    if (controlWindow) SendMessageW(controlWindow, EM_SETMODIFY, FALSE, 0);
  }
  ApplyDisplayState();
}

std::u16string CEditBox_Decimal::ValueText(int shown) {
  if (convertible) {
    int maximum = 0;
    int minimum = 0;
    GetRange(maximum, minimum);
    // FormatValue truncates, so half a shown unit is added first. With scale 100 and one decimal,
    // 1257 becomes 1262 and shows "12.6" rather than "12.5", if the range allows it.
    shown = LimitPrecision(shown, maximum, minimum, GetScale(), GetDisplayDecimals());
  }
  return FormatValue(shown);
}

void CEditBox_Decimal::SetValueText(int shown) {
  const std::u16string text = ValueText(shown);
  if (text != ReadText()) SetTextAndCaret(text);
}

int CEditBox_Decimal::StoredValueOfText(const std::u16string& text) {
  const bool typed = controlWindow && SendMessageW(controlWindow, EM_GETMODIFY, 0, 0) != 0;
  if (dspInfo && !typed) {
    const int stored = dspInfo->GetValue();
    if (text == ValueText(ToDisplayValue(stored))) return stored;
  }
  return ToStoredValue(lastValue);
}

LRESULT CEditBox_Decimal::CommitText(CMsgInfo& message) {
  if (!dspInfo) return 1;
  std::u16string text = ReadText();
  if (!NormalizeText(text)) {
    // The text was checked in shown units, and rounding back can overstep the stored limit. In
    // inches at scale 100, a maximum of 2100 is shown as 827, which converts back to 2101 and is
    // cut to 2100.
    const int stored = std::clamp(StoredValueOfText(text), GetMinValue(), std::max(GetMinValue(), GetMaxValue()));
    dspInfo->SetValue(stored);
    dspInfo->Apply();
    message.PostRefresh();
  } else if (IsCheckWanted(&message)) {
    ShowValueMessage();
    SetTextAndCaret(FormatValue(ToDisplayValue(dspInfo->GetValue())));
    if (controlWindow) SetFocus(controlWindow);
  }
  return 1;
}

std::u16string CEditBox_Decimal::GetDisplayText() {
  const std::u16string caption = CEditBox_Value::GetDisplayText();
  displayText = caption;
  if (caption.find(u"%s") == std::u16string::npos) return caption;
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  static const char* const kUnitNames[] = {"Units_Millimeter", "Units_Inches", "Units_Points"};
  // Keeps the index inside the three names, so a unit kind above 2 is labelled as points.
  const int unit = std::clamp(GetUnitKind(), 0, 2);
  std::u16string unit_text;
  std::u16string range_format;
  if (!dataMgr->GetFeatureDisplayNameW(kUnitNames[unit], unit_text)) unit_text.clear();
  if (!dataMgr->GetFeatureDisplayNameW("InputRange", range_format)) range_format.clear();
  std::u16string range = FillTextInserts(range_format, {FormatValue(minimum), FormatValue(maximum), unit_text});
  if (range.size() > kRangeTextLimit) range.resize(kRangeTextLimit);
  displayText = FillTextInserts(caption, {range});
  if (displayText.size() > kCaptionLimit) displayText.resize(kCaptionLimit);
  return displayText;
}

// --- CSpinEditBox_Decimal ---------------------------------------------------------------

bool CSpinEditBox_Decimal::Validate() {
  if (!dspInfo) return true;
  std::u16string text = ReadText();
  // Unlike CommitText, this complains about a refused text without asking IsCheckWanted, and it
  // reports the refusal by returning false.
  if (NormalizeText(text)) {
    SetTextAndCaret(FormatValue(ToDisplayValue(dspInfo->GetValue())));
    ShowValueMessage();
    if (controlWindow) SetFocus(controlWindow);
    return false;
  }
  dspInfo->SetValue(std::clamp(StoredValueOfText(text), GetMinValue(), std::max(GetMinValue(), GetMaxValue())));
  dspInfo->Apply();
  return true;
}

int CSpinEditBox_Decimal::SpinStep(CMsgInfo& message) {
  std::u16string text = ReadText();
  NormalizeText(text);  // an accepted text updates lastValue
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  NMUPDOWN* updown = UpDownOf(message);
  // The step is one unit of the last shown decimal: with scale 100 and one decimal that is 10, so
  // 120 moves to 130 and "1.2" to "1.3".
  return SpinDecimalStep(lastValue, updown ? updown->iDelta : 0, GetScale(), GetDisplayDecimals(), minimum, maximum);
}

LRESULT CSpinEditBox_Decimal::OnDeltaPos(CMsgInfo& message) {
  if (!SpinHasFocus() || !dspInfo) return 0;
  const int a = SpinStep(message);
  lastValue = a;
  dspInfo->SetValue(ToStoredValue(a));
  dspInfo->Apply();
  message.PostRefresh();
  return 1;
}

}  // namespace Qvpf
