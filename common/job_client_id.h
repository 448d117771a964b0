// The job client identifier: a text that names the submitting computer and
// one submission, "<host id>.<GUID id>":
// - host id "0" and the 12 upper-case hexadecimal digits of the first
//   network adapter with a 6-byte physical address, else "1" and the 8 digits
//   of the first non-zero IPv4 address of an adapter (octets as written);
// - GUID id "1" and the 32 digits of a new GUID in its usual text order.
// At most 48 characters.  The identifier is switched off for a driver by a
// non-zero DWORD "Disabled" under "<driver key>\JCID", in HKEY_CURRENT_USER
// or HKEY_LOCAL_MACHINE.
#pragma once

#include <string>

#include "platform/iphlpapi.h"
#include "platform/registry.h"
#include "platform/wintypes.h"

namespace JCID {

// Results of the identifier functions.
inline constexpr int kJcidOk = 0;
inline constexpr int kJcidBadBuffer = -1;    // no buffer, or the identifier does not fit
inline constexpr int kJcidUnavailable = -3;  // no GUID, no usable adapter or address
inline constexpr int kJcidDisabled = -4;     // switched off by "Disabled"
inline constexpr int kJcidListFailed = -5;   // an adapter list could not be read
inline constexpr int kJcidNoMemory = -6;     // no memory for the IPv4 adapter list

// The longest identifier and its terminator.
inline constexpr DWORD kJobClientIdSize = 49;

// The system calls the identifier makes, so that tests can stand in for them.
class IEnvDependAPI {
 public:
  virtual LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result) = 0;
  virtual LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD data_size) = 0;
  virtual LSTATUS RegCloseKey(HKEY key) = 0;
  virtual ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                                     PULONG size) = 0;
  virtual ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size) = 0;
  virtual ~IEnvDependAPI() = default;
};

// Forwards every call to the system function of the same name.
class EnvDependAPI : public IEnvDependAPI {
 public:
  LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result) override;
  LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                           LPDWORD data_size) override;
  LSTATUS RegCloseKey(HKEY key) override;
  ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                             PULONG size) override;
  ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size) override;
};

// The identifier into `buffer` (`size` UTF-16 units, terminator included;
// kJobClientIdSize always suffices).  `key_path` is the driver's registry key
// below the roots, or null for no switch.  0 on success, else one of the
// codes above; -1 also when the identifier does not fit in `size` (the
// buffer then holds an empty text when it has room for one).
int GetJobClientId(WCHAR* buffer, DWORD size, const WCHAR* key_path);
int GetJobClientId(WCHAR* buffer, DWORD size, const WCHAR* key_path, IEnvDependAPI& api);

// True when "Disabled" under the key of `root` reads as a non-zero 4-byte
// value.
bool IsJcidDisabled(IEnvDependAPI& api, HKEY root, const std::u16string& key_path);

// Builds the identifier text, with no switch and no buffer: 0 and `id`, or
// the failure code.
int BuildJobClientId(IEnvDependAPI& api, std::u16string& id);

}  // namespace JCID
