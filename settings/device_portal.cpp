/*
 * Translates between wide feature texts held in a map and two printer-data values. IsPortalKey is
 * the gate for GetValue and SetValue, so the map holds only known keywords; the two tables drive
 * that test as well as saving and loading, so a new row takes part in all three. Saving folds the
 * switch texts into one flag number and puts the other texts behind it as items. Loading reverses
 * this and merges into what is already held instead of clearing the map first.
 */
#include "settings/device_portal.h"

#include <vector>

#include "common/printer_data.h"
#include "common/number_text.h"

namespace Qvpf {
namespace {

constexpr char16_t kAccountMode[] = u"AccountMode";
constexpr char16_t kAccountModeUser[] = u"User";
constexpr char16_t kAccountModeAdministrator[] = u"Administrator";
constexpr char16_t kFlagsKey[] = u"Flags";

// Switch features: one bit of "Flags" each, set while the value is the "on" text.
struct Switch {
  const char16_t* keyword;
  DWORD bit;
  const char16_t* on;
  const char16_t* off;
};
constexpr Switch kSwitches[] = {
    {u"SpecifyJobOwnerName_Admin", 1, u"EnterName", u"LoginName"},
    {u"AccountPopup_Admin", 2, u"On", u"Off"},
    {u"DisplayPreviousAccountSettings_Admin", 4, u"True", u"False"},
    {u"HideJobOwnerName_Admin", 8, u"True", u"False"},
    {u"HideAccountID_Admin", 16, u"True", u"False"},
};

// Text features: one "<key>=<value>" item each.
struct Text {
  const char16_t* keyword;
  const char16_t* key;
};
constexpr Text kTexts[] = {
    {u"JobOwnerName_Admin", u"UserId"},
    {u"AccountID_Admin", u"AccountId"},
    {u"JobOwnerNamePassword_Admin", u"Password"},
    {u"BillingID_Admin", u"ChargeUserId"},
    {u"BillingIDPassword_Admin", u"ChargePassword"},
};

// The leading decimal digits as a number (0 without digits).
DWORD LeadingDecimal(const std::u16string& text) {
  // Stops at the first other character, so "17;x" gives 17 and "-1" gives 0. There is no range
  // check: a number too large for a DWORD wraps modulo 2^32.
  DWORD value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<DWORD>(c - u'0');
  }
  return value;
}

}  // namespace

bool CDevicePortal::IsPortalKey(const std::u16string& keyword) {
  if (keyword == kAccountMode) return true;
  for (const Switch& row : kSwitches) {
    if (keyword == row.keyword) return true;
  }
  for (const Text& row : kTexts) {
    if (keyword == row.keyword) return true;
  }
  return false;
}

bool CDevicePortal::GetValue(const std::u16string& keyword, std::u16string& value) const {
  if (!IsPortalKey(keyword)) return false;
  auto it = values_.find(keyword);
  if (it == values_.end()) return false;
  value = it->second;
  return true;
}

bool CDevicePortal::SetValue(const std::u16string& keyword, const std::u16string& value) {
  if (!IsPortalKey(keyword)) return false;
  values_[keyword] = value;
  return true;
}

bool CDevicePortal::SaveToPrinterData(HANDLE printer) {
  std::u16string mode;
  // A mode that was never set, or any text other than the exact "User", is saved as 0.
  const DWORD user = GetValue(kAccountMode, mode) && mode == kAccountModeUser ? 1 : 0;
  if (!SetPrinterDataDword(printer, u"", kJobAccountModeValue, user)) return false;
  DWORD flags = 0;
  for (const Switch& row : kSwitches) {
    std::u16string value;
    // A missing value leaves the bit clear, as does any text but the exact on text. "EnterName"
    // (1) together with "HideAccountID_Admin" at "True" (16) gives "Flags=17".
    if (GetValue(row.keyword, value) && value == row.on) flags |= row.bit;
  }
  std::vector<std::u16string> items{std::u16string(kFlagsKey) + u"=" + IntToWString(static_cast<LONG>(flags))};
  for (const Text& row : kTexts) {
    std::u16string value;
    if (GetValue(row.keyword, value)) items.push_back(std::u16string(row.key) + u"=" + value);
  }
  return SetPrinterDataMultiString(printer, u"", kJobAccountInfoValue, items);
}

bool CDevicePortal::LoadFromPrinterData(HANDLE printer) {
  DWORD mode = 0;
  if (GetPrinterDataDword(printer, u"", kJobAccountModeValue, mode)) {
    values_[kAccountMode] = mode == 1 ? kAccountModeUser : kAccountModeAdministrator;
  }
  std::vector<std::u16string> items;
  if (!GetPrinterDataMultiString(printer, u"", kJobAccountInfoValue, items)) return true;
  bool flags_seen = false;
  DWORD flags = 0;
  for (const std::u16string& item : items) {
    const std::size_t equals = item.find(u'=');
    if (equals == std::u16string::npos) continue;
    const std::u16string key = item.substr(0, equals);
    // Split at the first "=", so the value may itself contain that character.
    const std::u16string value = item.substr(equals + 1);
    if (key == kFlagsKey) {
      flags = LeadingDecimal(value);
      flags_seen = true;
      continue;
    }
    for (const Text& row : kTexts) {
      if (key == row.key) values_[row.keyword] = value;
    }
  }
  if (flags_seen) {
    // One Flags item settles all five switches: with 17, bits 1 and 16 give their on texts and the
    // other three get their off texts, even if they had no value before. Without the item they
    // keep what they hold.
    for (const Switch& row : kSwitches) values_[row.keyword] = (flags & row.bit) ? row.on : row.off;
  }
  return true;
}

}  // namespace Qvpf
