/*
 * Keeps dependent settings in step with the option that governs them. For the tab margin, the
 * shift option decides the amount, the unit and whether their controls can be used; for creep, the
 * paper type decides the amount. Each control reads the governing option from the data manager and
 * writes the dependent one itself, so no control calls another. The rule is applied again on
 * updates as well as on a choice, which also corrects values changed elsewhere.
 */
#include "ui/dialogcontrols/tab_margin_controls.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "constraints/cst_info.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"

namespace Qvpf {

namespace {

constexpr int kTemplateShiftAmount = 127;  // 12.7 mm

// The current "TabMarginShift" option's amount, when it names one.
bool CurrentShiftAmount(IDataMgr* data_mgr, int& amount) {
  std::string shift;
  return data_mgr && data_mgr->GetCurrentOption("TabMarginShift", shift) == S_OK &&
         TabMarginShiftAmount(shift, amount);
}

}  // namespace

bool TabMarginShiftAmount(const std::string& keyword, int& amount) {
  if (keyword == "LetterTemplate" || keyword == "A4Template") {
    amount = kTemplateShiftAmount;
    return true;
  }
  if (keyword == "NoShift") {
    amount = 0;
    return true;
  }
  return false;
}

int CCstHandler_TabMarginShift::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  if (dataMgr && IsCurrentOption(dataMgr, "TabMarginShift", "Custom")) return kind;
  // Everything but a readable "Custom" ends here, a null manager included, and the base class's
  // answer is dropped.
  return kConstraintDimout;
}

int CCstHandler_CreepSettingUnits::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  // Works the other way round from the tab margin handler: a "Creep" that cannot be read keeps the
  // base class's answer instead of dimming.
  if (dataMgr && IsCurrentOption(dataMgr, "Creep", "Off")) return kConstraintDimout;
  return kind;
}

// The combo runs an option's action exactly when the choice went through or
// was the current option again; the amount follows the action.
int CComboBox_TabMarginShift::RunOptionAction(unsigned option_index) {
  const int result = Base::RunOptionAction(option_index);
  int amount = 0;
  if (dspInfo && dataMgr && TabMarginShiftAmount(dspInfo->GetOptionKeyword(option_index), amount)) {
    dataMgr->SetCurrentOptionInt("TabMarginShiftValue", amount);
  }
  return result;
}

LRESULT CSpinEditBox_TabMarginShiftValue::Update(CMsgInfo& message) {
  int amount = 0;
  // Written before the base update so that the box shows the new amount at once. For "Custom" the
  // lookup fails and the user's amount stays.
  if (CurrentShiftAmount(dataMgr, amount)) dataMgr->SetCurrentOptionInt("TabMarginShiftValue", amount);
  return Base::Update(message);
}

unsigned char CRadioButtons_TabMarginShiftUnits::GetDisplayFlags() {
  Base::GetDisplayFlags();
  std::string shift;
  const char* unit = nullptr;
  if (dataMgr && dataMgr->GetCurrentOption("TabMarginShift", shift) == S_OK) {
    if (shift == "LetterTemplate") unit = "Inches";
    if (shift == "A4Template") unit = "Millimeter";
  }
  if (unit && dspInfo) {
    for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
      if (dspInfo->GetOptionKeyword(i) != unit) continue;
      dspInfo->SetSelectedIndex(i);
      dspInfo->Apply();
      break;
    }
  }
  // The base call above is made for its effects only; its flags are replaced by kFlagRebound in
  // every case.
  return kFlagRebound;
}

bool CComboBox_CreepPaperType::Initialize(CToolTip* tooltip) {
  if (dataMgr) {
    // The has flags record that a read succeeded, so a stored amount of 0 is still applied and a
    // missing one is never written as 0.
    int value = 0;
    if (dataMgr->GetCurrentOptionInt("NormalPaperCreepSize", value) == S_OK) {
      normalSize = value;
      hasNormalSize = true;
    }
    if (dataMgr->GetCurrentOptionInt("ThickPaperCreepSize", value) == S_OK) {
      thickSize = value;
      hasThickSize = true;
    }
  }
  return Base::Initialize(tooltip);
}

void CComboBox_CreepPaperType::ApplyCreepSize() {
  // The paper type as stored: a refused choice leaves the previous one.
  std::string paper;
  if (!dspInfo || !dataMgr || dataMgr->GetCurrentOption(dspInfo->GetFeatureName(), paper) != S_OK) return;
  if (paper == "Normal" && hasNormalSize) dataMgr->SetCurrentOptionInt("CreepSize", normalSize);
  if (paper == "Thick" && hasThickSize) dataMgr->SetCurrentOptionInt("CreepSize", thickSize);
}

LRESULT CComboBox_CreepPaperType::OnSelChange(CMsgInfo& message) {
  const LRESULT result = Base::OnSelChange(message);
  ApplyCreepSize();
  return result;
}

void CComboBox_CreepPaperType::ApplyDisplayState() {
  // The amount is stored before the base class refreshes the control, so the refresh already sees
  // the matching "CreepSize".
  ApplyCreepSize();
  Base::ApplyDisplayState();
}

}  // namespace Qvpf

void CSpinEditBox_CreepMarginSize::GetRange(int& maximum, int& minimum) {
  Base::GetRange(maximum, minimum);
  maximum = WidenBound(maximum);
  minimum = WidenBound(minimum);
}

int CSpinEditBox_CreepMarginSize::WidenBound(int bound) {
  int carried = 0;
  for (int scale = GetScale(); scale >= 10; scale /= 10) ++carried;
  // The shown decimals are taken as an unsigned 16-bit count.
  const int shown = static_cast<std::uint16_t>(GetDisplayDecimals());
  if (shown >= carried) return bound;
  std::int64_t half = 5;
  // With scale 1000 and one shown decimal, carried is 3 and half becomes 50: a bound of 2000
  // widens to 2050, and -2000 to -2050.
  for (int i = 0; i < carried - shown - 1; ++i) half *= 10;
  std::int64_t widened = bound;
  if (bound >= 1) widened += half;
  if (bound < 0) widened -= half;
  return static_cast<int>(std::clamp<std::int64_t>(widened, INT_MIN, INT_MAX));
}
