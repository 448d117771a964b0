/*
 * Keeps the cut method, the finished size and their dependent settings in step on the
 * perfect-binding pages. The handler makes a cut-method change silent in CheckChangeAndClear and
 * then adds the adjustments' defaults in FindSolutions. The finished-size boxes work in two
 * directions: Update copies a listed size's dimensions into the stored width or length, while a
 * user's edit turns the listed size into "SpecifySize". The picture is chosen from a table by
 * binding position and cut code, with "Auto" first resolved from the two paper sizes.
 */
#include "ui/dialogcontrols/perfect_binding_controls.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "constraints/cst_info.h"
#include "settings/data_mgr.h"
#include "settings/paper_helpers.h"
#include "ui/controls/scaled_decimal.h"

namespace Qvpf {

namespace {

// A whole or decimal number of a description attribute, nothing else.
bool ParseDimension(const std::string& text, double& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "210mm" is refused, as are numbers out of range,
  // infinities and NaN. The output is written only on success.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// A hundredth of the number, truncated toward 0 and kept within 32 bits.
int HundredthOf(double value) {
  const double reduced = std::trunc(value / 100.0);
  // The limits are tested before the cast because converting a double outside the range of int is
  // undefined. Within it, 21590 gives 215.
  if (reduced >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (reduced <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(reduced);
}

}  // namespace

// --- The cut-method handler ----------------------------------------------------

bool CCstHandler_CutMethod::IsCutMethodChange(const std::string& feature, const std::string& option) {
  if (feature != "CutMethod" || !dataMgr) return false;
  std::string current;
  // A cut method that cannot be read counts as changed, so the adjustments are reset rather than
  // kept for an unknown method.
  if (dataMgr->GetCurrentOption(feature, current) != S_OK) return true;
  return current != option;
}

bool CCstHandler_CutMethod::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                const std::string& option, CWhyCstInfo& why) {
  if (!CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why)) return false;
  // The search that follows resets the fine adjustments; nothing to ask.
  if (IsCutMethodChange(feature, option) && why.GetKind() < kConstraintSilentChange) {
    why.SetKind(kConstraintSilentChange);
  }
  return true;
}

bool CCstHandler_CutMethod::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                          const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Dialog::FindSolutions(devmode, size, feature, option, solutions)) return false;
  // The request is tested first, then each solution pair, since a change of another feature can
  // bring a new cut method with it. One match is enough.
  bool changes = IsCutMethodChange(feature, option);
  for (const auto& [solved, value] : solutions.GetSolutions()) {
    if (changes) break;
    changes = IsCutMethodChange(solved, value);
  }
  if (!changes || !dataMgr) return true;
  // Defaults are added only after the loop over the solutions has ended, so the collection is not
  // altered while it is being walked. An adjustment without a "DefaultOption" is passed over and
  // the rest are still reset.
  for (const char* adjustment : kCutMethodAdjustments) {
    std::vector<std::string> defaults;
    if (dataMgr->GetFeatureAttribute(adjustment, "DefaultOption", defaults) == S_OK && !defaults.empty()) {
      solutions.SetSolution(adjustment, defaults.front());
    }
  }
  return true;
}

// --- Length boxes ----------------------------------------------------------------

int CSpinEditBox_PerfectBinding::GetUnitKind() {
  std::string units;
  // An unreadable setting, or any value other than "Inches", falls back to millimetres.
  if (dataMgr && dataMgr->GetCurrentOption("PerfectBindingUnits", units) == S_OK && units == "Inches") {
    return kUnitInches;
  }
  return kUnitMillimetres;
}

void CSpinEditBox_FinishingSize::SwitchToSpecifiedSize() {
  if (!dataMgr) return;
  std::string size;
  // The finishing size is written only when it is not yet "SpecifySize"; the centre size is set on
  // every call.
  if (dataMgr->GetCurrentOption("FinishingSize", size) != S_OK || size != "SpecifySize") {
    dataMgr->SetCurrentOption("FinishingSize", "SpecifySize");
  }
  dataMgr->SetCurrentOption("CenterPaperSize", "FinishingSize");
}

bool CSpinEditBox_FinishingSize::GetPaperDimension(const std::string& feature, int& width, int& length) {
  std::string option;
  std::vector<std::string> values;
  // Exactly two values are required, and the outputs stay untouched on every failure. "210000" and
  // "297000" give 2100 and 2970, which is 210 by 297 mm in tenths.
  if (!dataMgr || dataMgr->GetCurrentOption(feature, option) != S_OK ||
      dataMgr->GetOptionAttribute(feature, option, "PaperDimension", values) != S_OK || values.size() != 2) {
    return false;
  }
  double first = 0;
  double second = 0;
  if (!ParseDimension(values[0], first) || !ParseDimension(values[1], second)) return false;
  // A size of 0 by 0 is no size: the description answers it for a typed
  // size whose cut gives no computed size, and the typed values stay.
  if (HundredthOf(first) == 0 && HundredthOf(second) == 0) return false;
  width = HundredthOf(first);
  length = HundredthOf(second);
  return true;
}

std::u16string CSpinEditBox_FinishingSize::TrimBlanks(const std::u16string& text) {
  // Only the ends are trimmed: "  12.5 " becomes "12.5", and a text of nothing but blanks becomes
  // empty.
  const auto first = text.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return std::u16string();
  const auto last = text.find_last_not_of(u" \t");
  return text.substr(first, last - first + 1);
}

// Needs display information, which CommitText has checked before calling. Convertible values go
// through LimitPrecision as well, so that the result can be compared with the box's text character
// by character.
std::u16string CSpinEditBox_FinishingSize::ShownValueText() {
  int shown = ToDisplayValue(dspInfo->GetValue());
  if (convertible) {
    int maximum = 0;
    int minimum = 0;
    GetRange(maximum, minimum);
    shown = LimitPrecision(shown, maximum, minimum, GetScale(), GetDisplayDecimals());
  }
  return FormatValue(shown);
}

LRESULT CSpinEditBox_FinishingSize::CommitText(CMsgInfo& message) {
  if (dspInfo) {
    const std::u16string typed = ReadText();
    // NormalizeText works on a copy, so the comparison below still sees the text as typed.
    std::u16string checked = typed;
    // Text equal to the shown value is no edit, so leaving the box untouched keeps a listed size.
    // The switch comes before the base class commits, because while a listed size is current,
    // Update overwrites the stored value with that size's dimension.
    if (!NormalizeText(checked) && TrimBlanks(typed) != ShownValueText()) SwitchToSpecifiedSize();
  }
  return Base::CommitText(message);
}

LRESULT CSpinEditBox_FinishingSize::OnDeltaPos(CMsgInfo& message) {
  const int before = dspInfo ? dspInfo->GetValue() : 0;
  const LRESULT result = Base::OnDeltaPos(message);
  // Whether an arrow changes anything is known only after the base class has handled it, so here
  // the switch follows. A step that leaves the value as it was, such as one at a limit, keeps the
  // listed size.
  if (dspInfo && dspInfo->GetValue() != before) SwitchToSpecifiedSize();
  return result;
}

LRESULT CSpinEditBox_FinishingSizeLength::Update(CMsgInfo& message) {
  int width = 0;
  int length = 0;
  // A true result implies a data manager, so none is tested here. The length is stored before the
  // base update so that the box shows the new value; on false the stored length remains.
  if (GetPaperDimension("FinishingSize", width, length)) dataMgr->SetCurrentOptionInt("FinishingSizeLength", length);
  return Base::Update(message);
}

LRESULT CSpinEditBox_FinishingSizeWidth::Update(CMsgInfo& message) {
  int width = 0;
  int length = 0;
  // Takes the first of the two dimensions and leaves the length to the other box, so both boxes
  // must be updated for a listed size to be stored in full.
  if (GetPaperDimension("FinishingSize", width, length)) dataMgr->SetCurrentOptionInt("FinishingSizeWidth", width);
  return Base::Update(message);
}

// --- Lists ------------------------------------------------------------------------

LRESULT CComboBox_PerfectBindingPaperSize::OnSelChange(CMsgInfo& message) {
  // The centre size is set first, so it already names this list's feature when the base class
  // handles the selection.
  if (dataMgr) dataMgr->SetCurrentOption("CenterPaperSize", LayoutFeature());
  return Base::OnSelChange(message);
}

}  // namespace Qvpf

// --- The cut-method picture --------------------------------------------------------

int CBitmapCtrl_CutMethod::GetBitmapIdFor(int binding, int cut) {
  static constexpr int kPictures[3][3] = {
      {28469, 28480, 28481},  // "LeftBind"
      {28482, 28483, 28484},  // "TopBind"
      {28485, 28486, 28487},  // "RightBind"
  };
  // Both indexes are checked before the table is read. Within range, binding 1 with cut 2 gives
  // 28484.
  if (binding < 0 || binding > 2 || cut < 0 || cut > 2) return 28469;
  return kPictures[binding][cut];
}

bool CBitmapCtrl_CutMethod::ResolveAutoCutMethod(std::string& method) {
  if (!dataMgr) return false;
  Qvpf::IDeviceModelMgr* manager = dataMgr->GetDeviceModelMgr();
  Qvpf::PaperSizePair body;
  Qvpf::PaperSizePair finishing;
  // Both sizes are needed for the comparison, so one without dimensions ends the attempt.
  if (!manager || !Qvpf::GetPaperDimensions(manager, "BodyPaperSize", body.width, body.length) ||
      !Qvpf::GetPaperDimensions(manager, "FinishingSize", finishing.width, finishing.length)) {
    return false;
  }
  return Qvpf::GetEdgeToEdgeMode(body, finishing, method);
}

int CBitmapCtrl_CutMethod::GetCutMethodCode() {
  std::string method;
  if (!dataMgr || dataMgr->GetCurrentOption("CutMethod", method) != S_OK) return 0;
  if (method == "Auto") {
    std::string resolved;
    // If "Auto" cannot be resolved, the keyword stays as it is, matches no entry below and ends as
    // code 0.
    if (ResolveAutoCutMethod(resolved)) method = resolved;
  }
  static const std::pair<const char*, int> kCodes[] = {
      {"OFF", 0}, {"FACE", 1}, {"FULLBLEED", 2}, {"CutMinForeEdge", 1}, {"CutMinThreeEdges", 2}};
  for (const auto& [keyword, code] : kCodes) {
    if (method == keyword) return code;
  }
  return 0;
}

int CBitmapCtrl_CutMethod::GetBitmapId() {
  // "LeftBind", any unknown position and an unreadable setting all keep row 0. "RightBind" with
  // "FACE" gives row 2, column 1, which is picture 28486.
  int binding = 0;
  std::string position;
  if (dataMgr && dataMgr->GetCurrentOption("BindingPosition", position) == S_OK) {
    if (position == "TopBind") binding = 1;
    if (position == "RightBind") binding = 2;
  }
  return GetBitmapIdFor(binding, GetCutMethodCode());
}
