/*
 * Brings static items up to date with their feature or, for the unit label, with the "Units"
 * setting. Each Update does nothing without a feature and returns 1 either way. Labels and static
 * controls write only when flags report a change, while the unit label is written every time.
 */
#include "ui/controls/static_text.h"

#include "common/code_page_conversion.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"

namespace Qvpf {

LRESULT CStaticText::Update(CMsgInfo&) {
  if (!dspInfo) return 1;
  // A text shows its caption and state only: nothing to write unless they
  // changed, so a refresh that does not concern it touches no window.
  if (GetDisplayFlags() != 0) {
    SetItemText();
    ApplyDisplayState();
  }
  return 1;
}

LRESULT CStaticControl::Update(CMsgInfo&) {
  if (!dspInfo) return 1;
  unsigned char flags = GetDisplayFlags();
  // UpdateState is asked even when flags are already set, so its change is never skipped.
  if (dspInfo->UpdateState()) flags |= kFlagStateChanged;
  if (flags != 0) ApplyDisplayState();
  return 1;
}

LRESULT CStaticText_Units::Update(CMsgInfo&) {
  if (!dspInfo) return 1;
  GetDisplayFlags();
  std::u16string text;
  std::string units;
  if (dataMgr->GetCurrentOption("Units", units) == S_OK) {
    UINT id = 0;
    if (units == "Millimeter") id = 13093;
    if (units == "Inches") id = 13094;
    if (units == "Point") id = 35235;
    // An unknown unit or a failed lookup leaves the text empty, which clears the label.
    if (id != 0 && !dataMgr->GetString(id, text)) text.clear();
  }
  if (dialogWindow && controlId != 0) SetDlgItemTextW(dialogWindow, controlId, text.c_str());
  ApplyDisplayState();
  return 1;
}

unsigned char CStaticTextDescription::GetDisplayFlags() {
  unsigned char flags = CCtrlBase::GetDisplayFlags();
  std::u16string description;
  std::string option;
  const std::string feature = GetFeatureName();
  if (!feature.empty() && dataMgr->GetCurrentOption(feature, option) == S_OK) {
    std::vector<std::string> values;
    if (dataMgr->GetOptionAttribute(feature, option, "*Description:", values) == S_OK && !values.empty()) {
      description = Utf8ToWide(values.front());
    }
  }
  if (description != GetTextBuffer()) {
    SetTextBuffer(description);
    // Makes the flags non-zero, so that CStaticText::Update writes the new description.
    flags |= kFlagRebound;
  }
  return flags;
}

}  // namespace Qvpf
