/*
 * Runs the entry side of the custom form dialog: the size, name and paper type entries, the range
 * and size texts, the preview and the OK and Cancel buttons. The controls do not call each other
 * but meet in the working settings of the data manager: an entry writes its value there, turns
 * "SaveCustomForm" to "Enable" after a user's edit and may post a refresh, and the texts and the
 * preview read the settings again when they update. Sizes are stored in tenths of a millimetre and
 * converted to the shown unit for display and for checks of typed text. A size entry needs
 * Initialize first, which passes on the form object and settles where its limits come from.
 */
#include "ui/dialogcontrols/custom_form_entries.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/length_units.h"
#include "common/text_fill.h"
#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "features/form.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/printcore.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/text_helpers.h"
#include "ui/controls/check_box.h"
#include "ui/controls/scaled_decimal.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// The edit control's notification codes EN_CHANGE, EN_KILLFOCUS and EN_UPDATE, as they arrive in
// the high word of WM_COMMAND's wParam.
constexpr WORD kEditChange = 0x0300;
constexpr WORD kEditKillFocus = 0x0200;
constexpr WORD kEditUpdate = 0x0400;
constexpr int kWindowTextLimit = 256;

// The range text and its parts.
constexpr UINT kRangeTextString = 20505;
constexpr UINT kInchUnitString = 20506;
constexpr UINT kMillimetreUnitString = 13093;
constexpr UINT kPointUnitString = 35235;
constexpr UINT kFixedPointString = 50128;
constexpr UINT kClosingText = 4008;

// The preview grows its reference by 1.1 at most this often, and each edge
// move of the fitting runs at most this many steps.
constexpr int kMaxReferenceGrowth = 64;
constexpr int kMaxFittingSteps = 4096;

// Keeps the width and length entries from committing while one of them
// shows its range message.
std::atomic<bool> g_busy{false};

// A setting that cannot be read gives an empty string, so callers that compare it with a name
// simply take their default branch.
std::string Read(IDataMgr* data, const char* feature) {
  std::string value;
  if (!data || data->GetCurrentOption(feature, value) != S_OK) return {};
  return value;
}

// Takes only the first value of the attribute. Text after the number is ignored; false means that
// no number stands at the start, and value may then already be overwritten with 0.
bool ReadFirstNumber(IDataMgr* data, const char* feature, const char* attribute, double& value) {
  std::vector<std::string> values;
  if (!data || data->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return false;
  char* end = nullptr;
  value = std::strtod(values[0].c_str(), &end);
  return end != values[0].c_str();
}

bool ReadIntAttribute(IDataMgr* data, const char* feature, const char* attribute, int& value) {
  double number = 0;
  if (!ReadFirstNumber(data, feature, attribute, number)) return false;
  // The clamp comes before the cast because converting a double outside the int range is
  // undefined. A fraction is cut off.
  value = static_cast<int>(std::clamp(number, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
  return true;
}

std::u16string Decimal(long long value) {
  const std::string text = std::to_string(value);
  // The digits and the minus sign are ASCII, so each char widens directly to one UTF-16 unit.
  return std::u16string(text.begin(), text.end());
}

std::u16string WindowTextOf(HWND window) {
  if (!window) return {};
  std::vector<WCHAR> buffer(kWindowTextLimit + 1, 0);
  const int length = GetWindowTextW(window, buffer.data(), kWindowTextLimit + 1);
  // The buffer has one place more than the limit for the terminator; longer window text is cut at
  // the limit.
  return std::u16string(buffer.data(), static_cast<std::size_t>(std::clamp(length, 0, kWindowTextLimit)));
}

// Rounds half up on the magnitude and puts the sign back afterwards, so that both signs round
// alike. Example: 2100 (210 mm) gives 2100000 / 254 = 8267, plus 5 is 8272, divided by 10 is 827,
// which stands for 8.27 inches.
int TenthMmToHundredthsOfInch(int value) {
  const long long magnitude = std::llabs(static_cast<long long>(value));
  const long long h = (magnitude * 1000 / 254 + 5) / 10;
  return static_cast<int>(value < 0 ? -h : h);
}

// The unit kinds of the text functions here: 1 inches, 2 points, 0 millimetres. An unreadable or
// unknown setting counts as millimetres.
int UnitKindOfSetting(IDataMgr* data) {
  const std::string units = Read(data, "Units");
  if (units == "Inches") return 1;
  if (units == "Point") return 2;
  return 0;
}

void EnableSave(IDataMgr* data) {
  // Writes only on a real change from "Disable", so repeated keystrokes do not set the option
  // again.
  if (Read(data, "SaveCustomForm") == "Disable") data->SetCurrentOption("SaveCustomForm", "Enable");
}

}  // namespace

// --- The size entries' handler and range ------------------------------------------------

int CCstHandler_Decimal_CustomForm::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  FormInfo selected;
  // A selected form that the user may not change dims the size entries. The larger kind wins, so a
  // higher kind found by the base handler is kept; with no form selected the base result stands
  // alone.
  if (FindSelectedForm(dataMgr, forms_, selected) && !CanChangeForm(forms_, selected)) {
    return std::max(kind, kConstraintDimout);
  }
  return kind;
}

// True for PostScript with a specification version below 1.2, and also when the version cannot be
// read. The tolerance absorbs floating-point error: "1.1" leaves 0.1 and gives true, "1.2" leaves
// about 0 and gives false.
bool UsesPostScriptRange(IDataMgr* data) {
  if (Read(data, "PDLKind") != "PS") return false;
  std::string version;
  if (!data || data->GetGlobalAttributeString("*DXDSpecVersion:", version) != S_OK) return true;
  return 1.2 - std::strtod(version.c_str(), nullptr) >= 0.0005;
}

// Reads the limits from the custom page size data of the printer. The data must hold at least the
// width and height entries; on false the range is untouched.
bool ReadPostScriptRange(IDataMgr* data, CustomFormRange& range) {
  DWORD type = 0;
  const BYTE* bytes = nullptr;
  DWORD size = 0;
  if (!data ||
      data->GetOptionAttributeData("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &bytes, &size) != S_OK ||
      !bytes || size < 2 * sizeof(CUSTOMSIZEPARAM)) {
    return false;
  }
  // Copied out rather than read through a cast pointer, because a byte pointer promises no
  // alignment for the structure. Entries after the first two are ignored.
  CUSTOMSIZEPARAM params[2]{};
  std::memcpy(params, bytes, sizeof params);
  // Thousandths of a millimetre to tenths: the minimum rounded up, the
  // maximum truncated, so that the range never grows.
  auto up = [](LONG v) { return static_cast<int>(v / 100 + (v % 100 > 0 ? 1 : 0)); };
  auto down = [](LONG v) { return static_cast<int>(v / 100); };
  // Example: a minimum of 76201 becomes 763, while a maximum of 215999 becomes 2159.
  range.widthMin = up(params[CUSTOMPARAM_WIDTH].lMinVal);
  range.widthMax = down(params[CUSTOMPARAM_WIDTH].lMaxVal);
  range.lengthMin = up(params[CUSTOMPARAM_HEIGHT].lMinVal);
  range.lengthMax = down(params[CUSTOMPARAM_HEIGHT].lMaxVal);
  return true;
}

bool ReadCustomFormRange(IDataMgr* data, CustomFormRange& range) {
  if (UsesPostScriptRange(data)) return ReadPostScriptRange(data, range);
  // The reads stop at the first failure, so on false the range may be partly filled and must not
  // be used.
  return ReadIntAttribute(data, "CustomFormWidth", "*MinValue:", range.widthMin) &&
         ReadIntAttribute(data, "CustomFormWidth", "*MaxValue:", range.widthMax) &&
         ReadIntAttribute(data, "CustomFormLength", "*MinValue:", range.lengthMin) &&
         ReadIntAttribute(data, "CustomFormLength", "*MaxValue:", range.lengthMax);
}

// Writes a / b with the user's decimal separator; b is the scale, and 0 means a whole number
// without the pattern. With a = 827 and b = 100 the inserts are "8" and "27".
std::u16string FormatFixedPoint(IDataMgr* data, int a, int b) {
  if (b == 0) return Decimal(a);
  std::u16string pattern = LibraryString(data, kFixedPointString);
  std::u16string separator;
  if (!data || data->GetCurrentOptionW("DecimalComma", separator) != S_OK || separator.empty()) separator = u".";
  // The separator is swapped in the pattern before the inserts are filled, so only the pattern's
  // own point is touched.
  if (const std::size_t point = pattern.find(u'.'); point != std::u16string::npos) {
    pattern.replace(point, 1, separator);
  }
  const long long whole = a / b;
  const long long part = std::llabs(static_cast<long long>(a % b));
  std::u16string fraction = Decimal(part);
  // The remainder loses its leading zero: 805 / 100 leaves 5, which must read "05", or 8.05 would
  // appear as 8.5. With a scale of 10 the remainder is a single digit.
  if (b == 100 && fraction.size() < 2) fraction.insert(0, 2 - fraction.size(), u'0');
  std::u16string whole_text = Decimal(whole);
  // A negative value between -1 and 0 keeps its sign.
  if (a < 0 && whole == 0) whole_text = u"-0";
  return FillTextInserts(pattern, {whole_text, fraction});
}

// Pairs each unit with its scale: hundredths for inches, whole numbers for points, tenths for
// millimetres. The conversion and the divisor must be changed together. 2100 reads as 210 and 0 in
// millimetres, as 8 and 27 in inches.
std::u16string FormatFormLimit(IDataMgr* data, int tenth_mm, int unit_kind) {
  switch (unit_kind) {
    case 1:
      return FormatFixedPoint(data, TenthMmToHundredthsOfInch(tenth_mm), 100);
    case 2:
      return FormatFixedPoint(data, static_cast<int>(TenthMmToPoints(tenth_mm)), 0);
    default:
      return FormatFixedPoint(data, tenth_mm, 10);
  }
}

std::u16string BuildFormRangeText(IDataMgr* data, const CustomFormRange& range, int unit_kind) {
  const UINT unit_string = unit_kind == 1 ? kInchUnitString : unit_kind == 2 ? kPointUnitString : kMillimetreUnitString;
  const std::u16string unit = LibraryString(data, unit_string);
  // The inserts go in a fixed order: smallest width, largest width, unit, then the same for the
  // length. The string resource has to expect them in that order.
  return FillTextInserts(
      LibraryString(data, kRangeTextString),
      {FormatFormLimit(data, range.widthMin, unit_kind), FormatFormLimit(data, range.widthMax, unit_kind), unit,
       FormatFormLimit(data, range.lengthMin, unit_kind), FormatFormLimit(data, range.lengthMax, unit_kind), unit});
}

// All numbers must be in the same unit. The margin divides "Long" from the other types without
// overlap: with a minimum of 1000, a maximum of 9000 and a margin of 5000, a length of 5000 is
// refused for "Long" and valid for an ordinary type, and 5001 the other way round. "Envelope"
// ignores the margin.
bool IsNaviCustomLengthValid(const std::string& media_type, int value, int minimum, int maximum, int margin) {
  if (media_type == "Envelope") return minimum <= value && value <= maximum;
  if (media_type == "Long") return std::max(minimum, margin) < value && value <= maximum;
  return minimum <= value && value <= std::min(margin, maximum);
}

// --- Width and length ----------------------------------------------------------------

bool CSpinEditBox_Decimal_CustomForm::Initialize(CToolTip* tooltip) {
  // A repeated call ends here once the display information exists, so the set-up below is not done
  // twice.
  if (HasDspInfo()) return true;
  const bool ready = Base::Initialize(tooltip);
  // The handler looks up the selected form through this object when it decides whether to dim the
  // entry.
  if (auto* own = GetOwnHandler()) own->SetForm(form);
  // Read once here; OnChange relies on this copy and does not follow a later change of the
  // setting.
  fromNavigation = Read(dataMgr, "IsOpenNaviDialog") == "True";
  if (!IsAvailable()) {
    // The title is hidden along with the entry, and both are disabled so that a hidden window
    // cannot take the focus or a hot key.
    for (HWND window : {titleWindow, controlWindow}) {
      if (!window) continue;
      ShowWindow(window, SW_HIDE);
      EnableWindow(window, FALSE);
    }
    return false;
  }
  if (!ready) return false;
  // Stays false until both limits are in place, so a failed read never leaves GetRange working
  // with unset PostScript limits.
  postScriptRange = false;
  if (UsesPostScriptRange(dataMgr)) {
    CustomFormRange range;
    if (!ReadPostScriptRange(dataMgr, range)) return false;
    std::string feature;
    // One class serves both entries; the feature that the layout gives this item decides. Anything
    // but "CustomFormWidth" takes the length limits.
    const bool width = dataMgr->GetLayoutFeature(itemName, feature) && feature == "CustomFormWidth";
    psMinimum = width ? range.widthMin : range.lengthMin;
    psMaximum = width ? range.widthMax : range.lengthMax;
    postScriptRange = true;
  }
  return true;
}

// Gives the limits in the shown unit, maximum first, for comparison with parsed text. A PostScript
// maximum of 2159 is 850 in inches and stays 2159 in millimetres.
void CSpinEditBox_Decimal_CustomForm::GetRange(int& maximum, int& minimum) {
  if (!postScriptRange) {
    Base::GetRange(maximum, minimum);
    return;
  }
  switch (GetUnitKind()) {
    case kUnitInches:
      maximum = TenthMmToHundredthsOfInch(psMaximum);
      minimum = TenthMmToHundredthsOfInch(psMinimum);
      break;
    case kUnitPoints:
      maximum = static_cast<int>(TenthMmToPoints(psMaximum));
      minimum = static_cast<int>(TenthMmToPoints(psMinimum));
      break;
    default:
      maximum = psMaximum;
      minimum = psMinimum;
      break;
  }
}

// Unlike GetRange, the PostScript limits returned here and in GetMaxValue stay in tenths of a
// millimetre, whatever unit is shown.
int CSpinEditBox_Decimal_CustomForm::GetMinValue() { return postScriptRange ? psMinimum : Base::GetMinValue(); }

int CSpinEditBox_Decimal_CustomForm::GetMaxValue() { return postScriptRange ? psMaximum : Base::GetMaxValue(); }

std::u16string CSpinEditBox_Decimal_CustomForm::ValueText(int shown) {
  // The whole int range is passed as limits, so the call is there for the precision and not to
  // pull the value into the paper's range.
  if (convertible) shown = LimitPrecision(shown, INT_MAX, INT_MIN, GetScale(), GetDisplayDecimals());
  return FormatValue(shown);
}

bool CSpinEditBox_Decimal_CustomForm::ParseValueText(const std::u16string& text, int& shown) {
  if (text.empty() || text == u"-") return false;
  std::u16string separator;
  if (!dataMgr || dataMgr->GetCurrentOptionW("DecimalComma", separator) != S_OK) separator.clear();
  // The characters are checked before the number is parsed, with a minus sign allowed only in
  // first place: "12a" and "1-2" are refused here. "-5" may pass, and CommitText then refuses it
  // when the minimum is not negative.
  const std::u16string allowed = u"0123456789" + separator;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 && text[i] == u'-') continue;
    if (allowed.find(text[i]) == std::u16string::npos) return false;
  }
  return ParseScaledDecimal(text, shown, GetScale(), GetDisplayDecimals(), separator.empty() ? u"." : separator, false);
}

bool CSpinEditBox_Decimal_CustomForm::Validate() {
  // Without display information there is nothing to store, and the entry must not hold up the
  // dialog.
  if (!dspInfo) return true;
  std::u16string text = ReadText();
  // NormalizeText answers true when it refuses the text, here as in CommitText.
  if (NormalizeText(text)) {
    // Refused: an oversized paper is still taken at OK when the device
    // allows one.
    if (Read(dataMgr, "DisplayOversizedPaper") != "On") return false;
    int shown = 0;
    // The range no longer counts on this path, but the text must still be a number.
    if (!ParseValueText(ReadText(), shown)) return false;
    lastValue = shown;
  }
  dspInfo->SetValue(StoredValueOfText(text));
  dspInfo->Apply();
  return true;
}

// Goes straight to the general check, so the exception for oversized paper holds in Validate only.
bool CSpinEditBox_Decimal_CustomForm::ValidateOnLeave() { return CSpinEditBox_Decimal::Validate(); }

LRESULT CSpinEditBox_Decimal_CustomForm::Update(CMsgInfo& message) {
  const std::u16string text = ReadText();
  // A refresh during typing would replace the half-typed number. Text that is new since the last
  // look is therefore noted and left alone once; a further refresh with the same text goes to the
  // base class.
  if (controlWindow && GetFocus() == controlWindow && text != keptText) {
    keptText = text;
    return 0;  // the user's typing stays
  }
  keptText = text;
  return Base::Update(message);
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnChange(CMsgInfo& message) {
  // The notification comes from the text that OnDeltaPos is setting and is not an edit by the
  // user.
  if (spinning) return 0;
  const std::u16string text = WindowTextOf(controlWindow);
  const bool edited = text != keptText;
  const bool focused = controlWindow && GetFocus() == controlWindow;
  if (fromNavigation && IsLengthEntry()) {
    // Every edit of the length publishes whether it is valid, without waiting for the entry to
    // lose the focus. Text that is no number counts as invalid.
    if (edited) {
      int shown = 0;
      bool valid = false;
      if (ParseValueText(text, shown) && dspInfo) {
        int margin = 0;
        dataMgr->GetCurrentOptionInt("NaviMediaTypeCustomLengthMargin", margin);
        // The typed number is converted to the stored unit first, because the limits it is
        // compared with are stored values.
        valid = IsNaviCustomLengthValid(Read(dataMgr, "NaviMediaType"), ToStoredValue(shown), dspInfo->GetMinValue(),
                                        dspInfo->GetMaxValue(), margin);
      }
      dataMgr->SetCurrentOption("IsNaviCustomLengthInvalid", valid ? "False" : "True");
    }
    if (focused) EnableSave(dataMgr);
    message.PostRefresh();
    return 1;
  }
  // Both conditions are needed: text set by the program also raises this notification, but only
  // typing in the focused entry should enable Save. The refresh is posted just once, at the change
  // from "Disable".
  if (edited && focused) {
    if (Read(dataMgr, "SaveCustomForm") == "Disable") {
      dataMgr->SetCurrentOption("SaveCustomForm", "Enable");
      message.PostRefresh();
    }
    return 1;
  }
  return 0;
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnCommand(CMsgInfo& message) {
  if (message.message != WM_COMMAND) return 0;
  switch (HIWORD(message.wParam)) {
    case kEditKillFocus:
      return CommitText(message);
    case kEditChange:
      return OnChange(message);
    default:
      return Base::OnCommand(message);
  }
}

LRESULT CSpinEditBox_Decimal_CustomForm::CommitText(CMsgInfo& message) {
  // Showing the range message moves the focus, which can raise another kill-focus notification;
  // without this return a second message could open over the first.
  if (g_busy.load()) return 1;
  if (!dspInfo) return 1;
  std::u16string text = ReadText();
  if (!NormalizeText(text)) return Base::CommitText(message);
  // Refused: the stored value comes back; a number outside the range is
  // pulled to the nearer limit with the range message.
  const std::u16string typed = ReadText();
  // Puts the stored value back in the window. The typed text had to be read before this line,
  // since it is needed below for parsing and for the message.
  SetTextAndCaret(FormatValue(ToDisplayValue(dspInfo->GetValue())));
  int parsed = 0;
  // Empty text, text that is no number and a minus sign where no negative value is allowed are
  // dropped without a message. The undo buffer is emptied so that undo cannot bring the refused
  // text back.
  if (typed.empty() || !ParseValueText(typed, parsed) || (typed[0] == u'-' && GetMinValue() >= 0)) {
    SendDlgItemMessageW(dialogWindow, controlId, EM_EMPTYUNDOBUFFER, 0, 0);
    if (controlWindow) SetFocus(controlWindow);
    return 1;
  }
  lastValue = parsed;
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  // Both sides are in the shown unit. Example in inches: "9.00" parses to 900, the maximum is 850,
  // so the message names 8.50 and the entry then shows 8.50.
  if (lastValue < minimum || lastValue > maximum) {
    const int limit = lastValue < minimum ? minimum : maximum;
    // Set only while the message is open; it must be cleared before the commit at the end, or
    // later commits of both entries would return at once.
    g_busy = true;
    CCstMessage_86(dataMgr, StringLibraryName(dataMgr), dialogWindow)
        .ShowFor(GetFeatureName(), typed, FormatValue(limit));
    g_busy = false;
    SetTextAndCaret(FormatValue(limit));
    lastValue = limit;
    if (controlWindow) SetFocus(controlWindow);
    // The limit replaces the earlier value, so Save is enabled here directly, without relying on a
    // change notification.
    dataMgr->SetCurrentOption("SaveCustomForm", "Enable");
  } else if (controlWindow) {
    SetFocus(controlWindow);
  }
  // What the window shows now (the limit or the stored value) is stored at once.
  return Base::CommitText(message);
}

LRESULT CSpinEditBox_Decimal_CustomForm::OnDeltaPos(CMsgInfo& message) {
  if (!dspInfo) return 0;
  const int a = SpinStep(message);
  // The step is in the shown unit, as lastValue is; only the value handed to the display
  // information is converted to the stored unit.
  lastValue = a;
  dspInfo->SetValue(ToStoredValue(a));
  // Spinning is no edit: the change notification of the new text leaves
  // "SaveCustomForm" alone.
  spinning = true;
  SetValueText(a);
  spinning = false;
  // Noting the new text keeps the next OnChange or Update from taking the spun value for typing.
  keptText = ReadText();
  return 1;
}

LRESULT CSpinEditBox_Decimal_CustomForm::WindowProc(CMsgInfo& message) {
  CHotKeyEvent_DeleteAction hot_key(message, dataMgr, this, controlWindow, dialogWindow);
  // A message that the hot key event has handled must not reach the edit control as well.
  if (hot_key.OnKey() != 0) return 0;
  // The cast through LONG keeps E_FAIL negative when LRESULT is 64 bits wide.
  if (!previousWindowProc) return static_cast<LRESULT>(static_cast<LONG>(E_FAIL));
  return CallWindowProcW(previousWindowProc, controlWindow, message.message, message.wParam, message.lParam);
}

// --- Range and size texts ------------------------------------------------------------

void CStaticText_FormInfo::ShowText() {
  // Without a readable range the text is blanked, so that no earlier content of the control
  // remains.
  if (dialogWindow && controlId != 0) SetDlgItemTextW(dialogWindow, controlId, loaded ? wideText.c_str() : u"");
}

LRESULT CStaticText_FormInfo::OnInitDialog(CMsgInfo&) {
  // The range is read once and kept for the dialog's life; Update only formats it again. When the
  // read fails, Update leaves the control blank.
  loaded = ReadCustomFormRange(dataMgr, range);
  if (!loaded) {
    wideText.clear();
    ShowText();
    return 0;
  }
  std::vector<std::string> defaults;
  // The first text follows the default option of "Units", with anything but "Inches" shown in
  // millimetres. The first Update then turns to the current setting, which may also be points.
  unitKind = dataMgr->GetFeatureAttribute("Units", "DefaultOption", defaults) == S_OK && !defaults.empty() &&
                     defaults[0] == "Inches"
                 ? 1
                 : 0;
  wideText = BuildFormRangeText(dataMgr, range, unitKind);
  ShowText();
  return 1;
}

LRESULT CStaticText_FormInfo::Update(CMsgInfo&) {
  if (!loaded) return 0;
  const int kind = UnitKindOfSetting(dataMgr);
  // The text is built again only when the unit has changed, but it is written to the control at
  // each update.
  if (kind != unitKind) {
    unitKind = kind;
    wideText = BuildFormRangeText(dataMgr, range, unitKind);
  }
  ShowText();
  return 1;
}

LRESULT CStaticText_FormSizeInfo::Update(CMsgInfo&) {
  std::u16string text;
  if (!dataMgr || dataMgr->GetCurrentOptionW("CustomFormSizeInfo", text) != S_OK) text.clear();
  if (dialogWindow && controlId != 0) SetDlgItemTextW(dialogWindow, controlId, text.c_str());
  return 1;
}

// --- Name ------------------------------------------------------------------------------

LRESULT CEditBox_CustomFormName::OnCommand(CMsgInfo& message) {
  if (message.message != WM_COMMAND) return 0;
  switch (HIWORD(message.wParam)) {
    // The name passes three stages: EN_UPDATE, sent before the edit control draws, cuts and stores
    // the text; EN_CHANGE enables Save; the loss of focus checks the characters.
    case kEditKillFocus:
      return CommitText(message);
    case kEditChange:
      // The focus test tells typing from a name that the program puts in, for example when another
      // form is selected.
      if (controlWindow && GetFocus() == controlWindow && Read(dataMgr, "SaveCustomForm") == "Disable") {
        dataMgr->SetCurrentOption("SaveCustomForm", "Enable");
        message.PostRefresh();
      }
      return 1;
    case kEditUpdate:
      return OnTextChange(message);
    default:
      return Base::OnCommand(message);
  }
}

LRESULT CEditBox_CustomFormName::OnTextChange(CMsgInfo&) {
  if (!dspInfo) return 1;
  std::u16string text = ReadText();
  const int limit = dspInfo->GetMaxLength();
  // A negative limit means that the length is not restricted.
  if (limit >= 0 && text.size() > static_cast<std::size_t>(limit)) {
    TruncateToCharCount(text, static_cast<std::size_t>(limit), false);
    SetTextAndCaret(text);
  }
  // Applies only a real change, so the further notifications that setting the shortened text may
  // cause do no work.
  if (text != dspInfo->GetText()) {
    dspInfo->SetText(text);
    dspInfo->Apply();
  }
  return 1;
}

// Adds to the base check: no empty name, no space or backslash in first place, and no control
// characters. " A4" is refused here, while "A 4" passes these tests.
bool CEditBox_CustomFormName::IsInRange(const std::u16string& text) {
  if (!Base::IsInRange(text)) return false;
  if (text.empty() || text[0] == u' ' || text[0] == u'\\') return false;
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

LRESULT CEditBox_CustomFormName::CommitText(CMsgInfo& message) {
  // Asked before anything else, so that leaving the entry for a reason that wants no check brings
  // up no message.
  if (!IsCheckWanted(&message)) return 1;
  if (!dspInfo) return 1;
  const std::u16string text = ReadText();
  if (IsInRange(text)) {
    // Remembered as the text to return to when a later name is refused.
    lastAcceptedText = text;
    dspInfo->SetText(text);
    dspInfo->Apply();
    return 1;
  }
  // The message is shown first, then the focus returns and the last accepted name replaces the
  // refused one.
  ShowValueMessage();
  if (controlWindow) {
    SetFocus(controlWindow);
    SetWindowTextW(controlWindow, lastAcceptedText.c_str());
  }
  return 1;
}

void CEditBox_CustomFormName::ShowValueMessage() {
  CCstMessage_96(dataMgr, StringLibraryName(dataMgr), dialogWindow).ShowFor("CustomFormName");
}

// --- Paper type -------------------------------------------------------------------------

LRESULT CComboBox_PaperType_CustomForm::OnSelChange(CMsgInfo& message) {
  if (!dspInfo || !controlWindow) return 1;
  const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives a negative value when nothing is selected.
  if (selected >= 0) {
    const auto position = static_cast<unsigned>(selected);
    // A list position need not equal the option's index, so it is mapped before the comparison.
    // SelectIndex, however, takes the position.
    const unsigned option = dspInfo->IndexFromPosition(position);
    if (option != dspInfo->GetSelectedIndex()) {
      CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
      // Save is enabled only when the choice was taken and the user made it in the focused box.
      if (dspInfo->SelectIndex(&creator, position) && GetFocus() == controlWindow) EnableSave(dataMgr);
    }
  }
  // Posted even when the choice was refused or unchanged, so that the controls return to what the
  // settings say.
  message.PostRefresh();
  UpdateToolTipText();
  return 1;
}

// --- Preview -----------------------------------------------------------------------------

CBitmapCtrl_CustomFormPreview::~CBitmapCtrl_CustomFormPreview() = default;

bool CBitmapCtrl_CustomFormPreview::FitToReference(const RECT& client, double a, double b, RECT& fitted) {
  const long c = static_cast<long>(a / 10);
  const long d = static_cast<long>(b / 10);
  const long m = std::max(c, d);
  for (int adjustment = 0; adjustment < 4; ++adjustment) {
    long right = client.right;
    long bottom = client.bottom;
    long long kept = -1;
    bool stopped = false;
    for (int step = 0; step < kMaxFittingSteps; ++step) {
      const long long g = std::llabs(static_cast<long long>(m) * (right - bottom));
      if (kept > 0 && kept < g) {
        stopped = true;
        break;
      }
      kept = g;
      if (adjustment == 0) --right;
      if (adjustment == 1) ++right;
      if (adjustment == 2) --bottom;
      if (adjustment == 3) ++bottom;
      if (right == c || bottom == d) break;
    }
    const long bound = adjustment < 2 ? c : d;
    if (!stopped || kept >= bound) continue;
    if (right <= client.right && bottom <= client.bottom) {
      fitted = RECT{client.left, client.top, static_cast<LONG>(right), static_cast<LONG>(bottom)};
      return true;
    }
  }
  return false;
}

// Scales the form by one factor for both sides, which keeps its proportions. Example: a form of
// 2100 x 2970, a reference of 3000 x 4000 and a client area of 200 x 150 give s = 4000 and z =
// 200, so the rectangle is 105 x 148 after truncation.
RECT CBitmapCtrl_CustomFormPreview::PreviewRect(int w, int l, double a, double b, int client_width, int client_height) {
  // Without a reference size the form's own size is the reference.
  if (a <= 0 || b <= 0) {
    a = w;
    b = l;
  }
  // Grows the reference until the form is smaller on both sides; a form used as its own reference
  // of 2100 x 2970 is drawn against 2310 x 3267 after one step. The step limit also ends the loop
  // for a 0 x 0 form, where growing 0 changes nothing.
  for (int growth = 0; growth < kMaxReferenceGrowth && (w >= a || l >= b); ++growth) {
    a *= 1.1;
    b *= 1.1;
  }
  const double s = std::max(a, b);
  const int z = std::max(client_width, client_height);
  // Guards the division below and gives an empty rectangle, for which Paint draws no shape.
  if (s <= 0 || w < 0 || l < 0) return RECT{0, 0, 0, 0};
  return RECT{0, 0, static_cast<LONG>(w / s * z), static_cast<LONG>(l / s * z)};
}

LRESULT CBitmapCtrl_CustomFormPreview::OnInitDialog(CMsgInfo& message) {
  if (controlWindow && dialogWindow) {
    HDC dc = GetDC(controlWindow);
    // Asks the dialog for the brush it uses behind static controls, so that the preview blends in.
    // The brush is not created here, so it must not be deleted here either.
    background = reinterpret_cast<HBRUSH>(SendMessageW(dialogWindow, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(controlWindow)));
    ReleaseDC(controlWindow, dc);
  }
  // The largest form sizes serve as the reference. A value of 0 makes PreviewRect fall back on the
  // form's own size.
  if (!ReadFirstNumber(dataMgr, "CustomFormWidth", "*MaxValue:", referenceWidth)) referenceWidth = 0;
  if (!ReadFirstNumber(dataMgr, "CustomFormLength", "*MaxValue:", referenceLength)) referenceLength = 0;
  if (controlWindow) {
    RECT client{};
    GetClientRect(controlWindow, &client);
    RECT fitted{};
    if (FitToReference(client, referenceWidth, referenceLength, fitted)) {
      SetWindowPos(controlWindow, nullptr, 0, 0, fitted.right - fitted.left, fitted.bottom - fitted.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    }
  }
  return Base::OnInitDialog(message);
}

LRESULT CBitmapCtrl_CustomFormPreview::Update(CMsgInfo& message) {
  const LRESULT result = Base::Update(message);
  if (controlWindow && dialogWindow) {
    RECT rect{};
    GetRectInDialog(rect);
    // The area is invalidated through the dialog with erasing and children included, so that the
    // outline of the previous size does not stay visible.
    RedrawWindow(dialogWindow, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
  return result;
}

void CBitmapCtrl_CustomFormPreview::Paint(HDC dc, const RECT& client) {
  if (!dc) return;
  if (background) FillRect(dc, &client, background);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ previous = SelectObject(dc, pen);
  int w = 0;
  int l = 0;
  if (dataMgr) {
    dataMgr->GetCurrentOptionInt("CustomFormWidth", w);
    dataMgr->GetCurrentOptionInt("CustomFormLength", l);
  }
  const RECT shape =
      PreviewRect(w, l, referenceWidth, referenceLength, client.right - client.left, client.bottom - client.top);
  // With both sizes 0 there is nothing to outline, and only the background remains.
  if (shape.right > 0 || shape.bottom > 0) Rectangle(dc, shape.left, shape.top, shape.right, shape.bottom);
  // The pen must leave the device context before it is deleted, since a selected pen must not be
  // deleted.
  SelectObject(dc, previous);
  DeleteObject(pen);
}

bool CBitmapCtrl_CustomFormPreview::OnPaint() {
  if (!controlWindow) return false;
  PAINTSTRUCT paint{};
  // BeginPaint and EndPaint must enclose the drawing: they validate the update region, without
  // which Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(controlWindow, &paint);
  RECT client{};
  GetClientRect(controlWindow, &client);
  Paint(dc, client);
  EndPaint(controlWindow, &paint);
  return true;
}

// --- OK and Cancel ------------------------------------------------------------------------

bool CButton_CustomFormOK::Initialize(CToolTip* tooltip) {
  // On a device sheet the OK button is hidden, and false is returned before the base set-up runs;
  // the Cancel button takes another text there.
  if (owner && owner->SheetKind() == kSheetKindDevice) {
    SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return Base::Initialize(tooltip);
}

std::u16string CButton_CustomFormCancel::GetDisplayText() {
  if (owner && owner->SheetKind() == kSheetKindDevice) {
    wideText = LibraryString(dataMgr, kClosingText);
    return wideText;
  }
  return Base::GetDisplayText();
}

}  // namespace Qvpf
