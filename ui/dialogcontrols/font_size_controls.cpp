/*
 * Edits a font size as text but checks and rounds it as a count of tenths, so 10.5 is handled as
 * 105. RefreshList loads the limits and the separator that the later checks rely on. Leaving the
 * field runs OnEditKillFocus, which rounds, stores and applies a valid size; Validate makes the
 * same check through IsValidText but stores nothing.
 */
#include "ui/dialogcontrols/font_size_controls.h"

#include <cstdlib>
#include <vector>

#include "common/text_transform.h"
#include "common/code_page_conversion.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "settings/data_mgr.h"
#include "ui/controls/scaled_decimal.h"

namespace Qvpf {
namespace {

constexpr int kScale = 10;  // one decimal

// The first value of the attribute as a whole number.
bool FirstNumber(IDataMgr* data_mgr, const std::string& feature, const char* attribute, std::int32_t& out) {
  // On failure out keeps its value, so a limit that cannot be read stays as it was, 0 at first.
  // Parsing stops where the whole number ends: "72.5" gives 72.
  std::vector<std::string> values;
  if (!data_mgr || feature.empty() || data_mgr->GetFeatureAttribute(feature, attribute, values) != S_OK ||
      values.empty()) {
    return false;
  }
  out = static_cast<std::int32_t>(std::strtol(values.front().c_str(), nullptr, 10));
  return true;
}

}  // namespace

void CEditComboBox_FontSize::ReadSeparator() {
  // A separator once read is kept; a failed or empty read is tried again by the next caller.
  if (!separator.empty() || !dataMgr) return;
  std::u16string value;
  if (dataMgr->GetCurrentOptionW("DecimalComma", value) == S_OK) separator = value;
}

void CEditComboBox_FontSize::RefreshList(unsigned char, bool) {
  SetItemText();
  if (controlWindow && dspInfo) {
    SendMessageW(controlWindow, CB_LIMITTEXT, static_cast<WPARAM>(dspInfo->GetMaxLength()), 0);
  }
  const std::string feature = GetFeatureName();
  FirstNumber(dataMgr, feature, "*MinValue:", minimum);
  FirstNumber(dataMgr, feature, "*MaxValue:", maximum);
  ReadSeparator();
}

std::u16string CEditComboBox_FontSize::SelectTextVariant(const std::u16string& text) {
  ReadSeparator();
  // With a comma as separator "10.5" becomes "10,5"; text that already has the comma passes
  // unchanged.
  if (separator == u".") return text;
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'.') {
      out += separator;
    } else {
      out += c;
    }
  }
  return out;
}

bool CEditComboBox_FontSize::IsValidText(const std::u16string& text) {
  if (!dspInfo) return false;
  ReadSeparator();
  for (char16_t c : text) {
    // This screens single characters only; whether they form a number is left to
    // ParseScaledDecimal.
    if ((c < u'0' || c > u'9') && separator.find(c) == std::u16string::npos) return false;
  }
  const auto length = static_cast<int>(text.size());
  if (length < dspInfo->GetMinLength() || length > dspInfo->GetMaxLength()) return false;
  int value = 0;
  if (!ParseScaledDecimal(text, value, kScale, 1, separator, false)) return false;
  // Limits of 4 and 72 accept 40 to 720 tenths, ends included. The 64-bit product keeps a large
  // limit from overflowing.
  return static_cast<std::int64_t>(minimum) * kScale <= value && value <= static_cast<std::int64_t>(maximum) * kScale;
}

void CEditComboBox_FontSize::RestorePrevious() {
  if (dspInfo) SetEditText(SelectTextVariant(dspInfo->GetText()));
  if (controlWindow) SetFocus(controlWindow);
}

LRESULT CEditComboBox_FontSize::OnEditKillFocus(CMsgInfo& message) {
  if (!dspInfo) return 1;
  const std::u16string text = GetEditText();
  if (IsValidText(text)) {
    int value = 0;
    // The result needs no test because IsValidText has just parsed the same text with the same
    // arguments.
    ParseScaledDecimal(text, value, kScale, 1, separator, false);
    // Sizes go down to a multiple of 0.5.
    const int tenths = value % 10;
    // 10.3 is 103 and drops to 100; 10.7 is 107 and drops to 105. The limits are whole sizes, so
    // rounding down cannot fall below the minimum.
    if (tenths >= 1 && tenths <= 4) value -= tenths;
    if (tenths >= 6) value += 5 - tenths;
    const std::u16string shown = FormatScaledDecimal(value, kScale, 1, separator, false);
    dspInfo->SetText(shown);
    SetEditText(shown);
    if (dspInfo->Apply()) message.PostRefresh();
    return 1;
  }
  if (ShouldCommitOnKillFocus(&message)) {
    // The flag stays set through both the message and the return of the focus.
    flags |= kEditComboRefused;
    ShowRangeMessage();
    RestorePrevious();
    flags &= static_cast<unsigned char>(~kEditComboRefused);
  }
  return 1;
}

bool CEditComboBox_FontSize::Validate() {
  // A box that is not in its normal state passes unchecked, so its text cannot hold up the dialog.
  if (GetDisplayState() != kStateNormal || IsValidText(GetEditText())) return true;
  flags |= kEditComboRefused;
  if (dspInfo) SetEditText(SelectTextVariant(dspInfo->GetText()));
  ShowRangeMessage();
  if (controlWindow) SetFocus(controlWindow);
  flags &= static_cast<unsigned char>(~kEditComboRefused);
  return false;
}

void CEditComboBox_FontSize::ShowRangeMessage() {
  if (!dspInfo) return;
  CCstMessage_01 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.ShowFor(RemoveAccelerator(dspInfo->GetDisplayName()), Utf8ToWide(std::to_string(minimum)),
                  Utf8ToWide(std::to_string(maximum)));
}

}  // namespace Qvpf
