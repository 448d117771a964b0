/*
 * Joins a host part and a fresh GUID part into one text and copies it to the caller's buffer.
 * GetJobClientId consults the registry switch first; BuildJobClientId then makes the GUID part
 * before it asks for adapters. A physical address is preferred, and whatever goes wrong with that
 * list leads to the IPv4 list, whose failure code is the one the caller sees. Registry and adapter
 * calls go through the IEnvDependAPI handed down, while CoCreateGuid and inet_addr are reached
 * directly.
 */
#include "common/job_client_id.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/library_binder.h"
#include "platform/com.h"
#include "platform/winsock.h"

namespace JCID {

// ---------------------------------------------------------------------------
// EnvDependAPI
// ---------------------------------------------------------------------------

LSTATUS EnvDependAPI::RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  return ::RegOpenKeyExW(key, sub_key, options, desired, result);
}

LSTATUS EnvDependAPI::RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                       LPDWORD data_size) {
  return ::RegQueryValueExW(key, value_name, reserved, type, data, data_size);
}

LSTATUS EnvDependAPI::RegCloseKey(HKEY key) { return ::RegCloseKey(key); }

ULONG EnvDependAPI::GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                                         PULONG size) {
  return ::GetAdaptersAddresses(family, flags, reserved, addresses, size);
}

ULONG EnvDependAPI::GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size) {
  return ::GetAdaptersInfo(adapter_info, size);
}

namespace {

constexpr ULONG kFirstAddressesBufferSize = 11000;
constexpr int kMaxAddressesCalls = 3;

std::u16string Widen(const char* text) {
  std::u16string out;
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

std::u16string HexBytes(const BYTE* bytes, std::size_t count) {
  std::u16string out;
  char digits[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof(digits), "%.2X", static_cast<unsigned>(bytes[i]));
    out += Widen(digits);
  }
  return out;
}

// "1" and the GUID's 16 bytes in the order of its text form.
int MakeGuidId(std::u16string& id) {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return kJcidUnavailable;
  BYTE bytes[16];
  // Data1 to Data3 are numbers, so shifts take their high byte first: 0x12345678 gives 12 34 56
  // 78, where a plain copy on a little-endian machine would give 78 56 34 12. Data4 is a byte
  // array already and is copied as it stands.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(guid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<BYTE>(guid.Data2 >> 8);
  bytes[5] = static_cast<BYTE>(guid.Data2);
  bytes[6] = static_cast<BYTE>(guid.Data3 >> 8);
  bytes[7] = static_cast<BYTE>(guid.Data3);
  std::memcpy(bytes + 8, guid.Data4, 8);
  id = u"1" + HexBytes(bytes, sizeof(bytes));
  return kJcidOk;
}

// The physical addresses of the adapters that have 6-byte ones, in list order.
int GetMacAddressTexts(IEnvDependAPI& api, std::vector<std::u16string>& texts) {
  ULONG size = kFirstAddressesBufferSize;
  std::unique_ptr<BYTE[]> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  // The status starts as an overflow so that the first call is made. Each overflow leaves the
  // needed size in `size` for the next buffer; the list can grow between calls, hence more than
  // one retry. A third overflow ends as kJcidListFailed.
  for (int call = 0; call < kMaxAddressesCalls && status == ERROR_BUFFER_OVERFLOW; ++call) {
    buffer.reset(new (std::nothrow) BYTE[size > 0 ? size : 1]);
    if (!buffer) return kJcidListFailed;
    status = api.GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                      reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()), &size);
  }
  if (status != ERROR_SUCCESS) return kJcidListFailed;
  for (auto* a = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()); a; a = a->Next)
    if (a->PhysicalAddressLength == 6) texts.push_back(HexBytes(a->PhysicalAddress, 6));
  return texts.empty() ? kJcidUnavailable : kJcidOk;
}

// inet_addr of Windows Sockets, loaded for the length of one lookup.
class InetAddr {
 public:
  InetAddr() : library_("Ws2_32"), function_(library_.Find<PFN_inet_addr>("inet_addr")) {}
  bool Ready() const { return function_ != nullptr; }
  ULONG operator()(const char* text) const { return function_(text); }

 private:
  // Must stay declared before function_: members are initialised in declaration order, and the
  // lookup needs the loaded library.
  Qvpf::CLibraryBinder library_;
  PFN_inet_addr function_;
};

// The first address of every adapter, in network byte order, in list order.
int GetIpv4Addresses(IEnvDependAPI& api, std::vector<ULONG>& addresses) {
  ULONG size = 0;
  // With no buffer this call only asks for the size, so ERROR_BUFFER_OVERFLOW is the expected
  // answer.
  ULONG status = api.GetAdaptersInfo(nullptr, &size);
  if (status == ERROR_NO_DATA) return kJcidUnavailable;
  if (status != ERROR_BUFFER_OVERFLOW) return kJcidListFailed;
  if (size == 0) return kJcidUnavailable;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
  if (!buffer) return kJcidNoMemory;
  auto* list = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get());
  status = api.GetAdaptersInfo(list, &size);
  if (status == ERROR_NO_DATA) return kJcidUnavailable;
  if (status != ERROR_SUCCESS) return kJcidListFailed;
  InetAddr inet_addr;
  if (!inet_addr.Ready()) return kJcidUnavailable;
  for (auto* a = list; a; a = a->Next) {
    // One zeroed byte more than the field, so the text is terminated even when the field is full.
    char text[sizeof(a->IpAddressList.IpAddress.String) + 1] = {};
    std::memcpy(text, a->IpAddressList.IpAddress.String, sizeof(a->IpAddressList.IpAddress.String));
    addresses.push_back(inet_addr(text));
  }
  return addresses.empty() ? kJcidUnavailable : kJcidOk;
}

// "1" and the four octets of the first usable address.  0 ("0.0.0.0", an
// adapter without address) and INADDR_NONE (a text that is no address) are
// passed over.
int MakeIpv4HostId(const std::vector<ULONG>& addresses, std::u16string& host_id) {
  for (ULONG address : addresses) {
    if (address == 0 || address == INADDR_NONE) continue;
    BYTE octets[4];
    std::memcpy(octets, &address, sizeof(octets));  // network order: as written
    host_id = u"1" + HexBytes(octets, sizeof(octets));
    return kJcidOk;
  }
  return kJcidUnavailable;
}

}  // namespace

bool IsJcidDisabled(IEnvDependAPI& api, HKEY root, const std::u16string& key_path) {
  HKEY key = nullptr;
  // A key that cannot be opened means the identifier stays switched on.
  if (api.RegOpenKeyExW(root, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  const LSTATUS status =
      api.RegQueryValueExW(key, u"Disabled", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  api.RegCloseKey(key);
  // Data longer than four bytes makes the query fail with ERROR_MORE_DATA and so does not disable.
  return status == ERROR_SUCCESS && value != 0;
}

int BuildJobClientId(IEnvDependAPI& api, std::u16string& id) {
  std::u16string guid_id;
  if (int r = MakeGuidId(guid_id); r != kJcidOk) return r;

  std::u16string host_id;
  std::vector<std::u16string> macs;
  // The failure code is dropped on purpose of the fallback: an empty host_id is what sends the
  // code to IPv4.
  if (GetMacAddressTexts(api, macs) == kJcidOk) host_id = u"0" + macs.front();
  if (host_id.empty()) {
    // No adapter list, or no adapter with a 6-byte address: an IPv4 address.
    std::vector<ULONG> addresses;
    if (int r = GetIpv4Addresses(api, addresses); r != kJcidOk) return r;
    if (int r = MakeIpv4HostId(addresses, host_id); r != kJcidOk) return r;
  }
  // The 2 stands for the dot and the terminator. A physical address needs 13 + 33 + 2 = 48 units
  // and an IPv4 address 9 + 33 + 2 = 44, both within kJobClientIdSize.
  if (host_id.size() + guid_id.size() + 2 > kJobClientIdSize) return kJcidBadBuffer;
  id = host_id + u"." + guid_id;
  return kJcidOk;
}

int GetJobClientId(WCHAR* buffer, DWORD size, const WCHAR* key_path, IEnvDependAPI& api) {
  if (key_path) {
    // The switch is read whatever the key's length: a path the system cannot
    // open simply finds nothing.
    const std::u16string path = std::u16string(key_path) + u"\\JCID";
    // Either root is enough to disable; a zero under the user's key does not override a non-zero
    // value under the machine's.
    if (IsJcidDisabled(api, HKEY_CURRENT_USER, path) || IsJcidDisabled(api, HKEY_LOCAL_MACHINE, path))
      return kJcidDisabled;
  }
  // Tested after the switch, so a null buffer still answers kJcidDisabled when the identifier is
  // off.
  if (!buffer) return kJcidBadBuffer;
  std::u16string id;
  if (int r = BuildJobClientId(api, id); r != kJcidOk) return r;
  // The text is copied whole or not at all: 47 characters need a size of 48.
  if (id.size() + 1 > size) {
    if (size > 0) buffer[0] = 0;
    return kJcidBadBuffer;
  }
  std::memcpy(buffer, id.c_str(), (id.size() + 1) * sizeof(WCHAR));
  return kJcidOk;
}

int GetJobClientId(WCHAR* buffer, DWORD size, const WCHAR* key_path) {
  EnvDependAPI api;
  return GetJobClientId(buffer, size, key_path, api);
}

}  // namespace JCID
