// The job-accounting portal of the printer-data store: the features
// "AccountMode" and the administrator's accounting settings ("..._Admin") are
// kept in two printer-data values of their own, in the form the accounting
// side reads:
//   "OEMJobAccountMode"  REG_DWORD     1 when "AccountMode" is "User", else 0
//   "OEMJobAccountInfo"  REG_MULTI_SZ  "Flags=<n>" (the OR of the set switch
//                                      features' bits), then "<key>=<value>"
//                                      for each text feature that has a value
// The portal holds their values in memory (wide texts, as handed over: the
// store hands over the protected form of "Encrypt" features) and converts
// them at load and save.
#pragma once

#include <map>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

inline constexpr char16_t kJobAccountModeValue[] = u"OEMJobAccountMode";
inline constexpr char16_t kJobAccountInfoValue[] = u"OEMJobAccountInfo";

class CDevicePortal {
 public:
  CDevicePortal() = default;
  virtual ~CDevicePortal() = default;

  // True and the value for a portal key that has one.
  virtual bool GetValue(const std::u16string& keyword, std::u16string& value) const;
  // Keeps the value of a portal key; false (nothing kept) for other keywords.
  virtual bool SetValue(const std::u16string& keyword, const std::u16string& value);
  // Writes both values; false when a write fails (the second is not tried
  // after a failed first).
  virtual bool SaveToPrinterData(HANDLE printer);
  // Reads both values into memory; what cannot be read, and items without
  // "=" or with another key, change nothing.  Always true.
  virtual bool LoadFromPrinterData(HANDLE printer);

  // "AccountMode" and the switch and text features, compared exactly.
  static bool IsPortalKey(const std::u16string& keyword);

 private:
  std::map<std::u16string, std::u16string> values_;
};

}  // namespace Qvpf
