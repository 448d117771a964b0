/*
 * Checks the identifier that GetJobClientId builds: a route digit, an address in hexadecimal, a
 * dot, then "1" and a GUID. Each test describes a host with its adapters, queues a known GUID
 * where the whole text is compared, and looks at the result code and the buffer. The adapters
 * decide between the MAC route ("0") and the IPv4 route ("1"), while a registry value can switch
 * the identifier off. Two subclasses of EnvDependAPI sit between the function and the system calls
 * to inject failures or to record the calls.
 */
#include "common/job_client_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/network.h"
#include "platform/registry.h"

namespace JCID {
namespace {

// Has no root, because the switch is looked up below this path under both HKCU and HKLM.
constexpr char16_t kKey[] = u"Software\\QV\\Driver";
constexpr char16_t kGuidText[] = u"1123456789ABCDEF00112233445566778";  // "1" and the GUID below, 33 characters

const GUID kGuid = {0x12345678u, 0x9ABC, 0xDEF0, {0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78}};

// The length of `mac` matters: six bytes qualify an adapter for the MAC route, other lengths do
// not. The address texts must parse, since the result is dereferenced directly.
plat::NetworkAdapter Adapter(const std::string& name, DWORD index, std::vector<std::uint8_t> mac,
                             std::vector<std::string> addresses, DWORD type = plat::kIfTypeEthernet) {
  plat::NetworkAdapter a;
  a.name = name;
  a.index = index;
  a.type = type;
  a.hardware_address = std::move(mac);
  for (const std::string& text : addresses) a.addresses.push_back({*plat::IpAddress::Parse(text), 24});
  return a;
}

plat::NetworkAdapter Loopback() { return Adapter("lo", 1, {}, {"127.0.0.1"}, plat::kIfTypeSoftwareLoopback); }

void UseHost(std::vector<plat::NetworkAdapter> adapters) {
  plat::NetworkHost host;
  host.host_name = "qvhost";
  host.adapters = std::move(adapters);
  plat::SetNetworkHost(host);
}

class JobClientId : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHost({Loopback(), Adapter("eth0", 2, {0x00, 0x1B, 0x2C, 0xA3, 0x4D, 0xEF}, {"192.168.1.10"})});
  }
  // `size` is only what the function is told; the real buffer has 64 units filled with '#', so a
  // write beyond the told size shows up as a changed mark. The queued GUID makes the second half
  // of the text predictable.
  int Get(const WCHAR* key = kKey, DWORD size = kJobClientIdSize) {
    buffer_.assign(64, u'#');
    plat::QueueGuids({kGuid});
    return GetJobClientId(buffer_.data(), size, key);
  }
  // Reads up to the first NUL, so it needs a call that wrote at least a terminator.
  std::u16string Text() const { return std::u16string(buffer_.data()); }

  std::vector<WCHAR> buffer_;
};

TEST_F(JobClientId, OneEthernetAdapterGivesItsMacAddress) {
  ASSERT_EQ(Get(), kJcidOk);
  // "0" for the MAC route, the bytes 00 1B 2C A3 4D EF as twelve digits, and the dot make 14
  // characters; with the 33 of the GUID part that is 47.
  EXPECT_EQ(Text(), std::u16string(u"0001B2CA34DEF.") + kGuidText);
  EXPECT_EQ(Text().size(), 47u);
  EXPECT_EQ(plat::registry::OpenHandleCount(), 0u);
}

// No GUID is queued here, so the two calls get different ones. The first 14 characters, route
// digit, MAC and dot, depend on the host alone and stay equal.
TEST_F(JobClientId, FreshGuidEveryTime) {
  WCHAR first[kJobClientIdSize];
  WCHAR second[kJobClientIdSize];
  ASSERT_EQ(GetJobClientId(first, kJobClientIdSize, nullptr), kJcidOk);
  ASSERT_EQ(GetJobClientId(second, kJobClientIdSize, nullptr), kJcidOk);
  const std::u16string a(first), b(second);
  ASSERT_EQ(a.size(), 47u);
  EXPECT_EQ(a.substr(0, 14), b.substr(0, 14));
  EXPECT_NE(a.substr(14), b.substr(14));
  for (char16_t c : a.substr(14)) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
}

// The eight-byte adapter is skipped, then wlan0 wins over eth0 by its place in the list, although
// it is wireless and has no IP address.
TEST_F(JobClientId, FirstSixByteAdapterInListOrder) {
  UseHost({Loopback(), Adapter("ib0", 2, {1, 2, 3, 4, 5, 6, 7, 8}, {"10.0.0.1"}),
           Adapter("wlan0", 3, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, {}, plat::kIfTypeIeee80211),
           Adapter("eth0", 4, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {"192.168.1.10"})});
  ASSERT_EQ(Get(), kJcidOk);
  EXPECT_EQ(Text(), std::u16string(u"0AABBCCDDEEFF.") + kGuidText);
}

TEST_F(JobClientId, WithoutSixByteAddressTheIpv4AddressCounts) {
  // Adapters with 8-byte physical addresses are never used for the MAC route.
  UseHost({Loopback(), Adapter("ib0", 2, {1, 2, 3, 4, 5, 6, 7, 8}, {"192.168.1.10"})});
  ASSERT_EQ(Get(), kJcidOk);
  EXPECT_EQ(Text(), std::u16string(u"1C0A8010A.") + kGuidText);
  EXPECT_EQ(Text().size(), 43u);
}

TEST_F(JobClientId, AdaptersWithoutAddressArePassedOver) {
  UseHost({Adapter("ib0", 2, {1, 2, 3, 4, 5, 6, 7, 8}, {}), Adapter("ib1", 3, {}, {"fe80::1"}),
           Adapter("ib2", 4, {1, 2}, {"10.0.0.5"})});
  ASSERT_EQ(Get(), kJcidOk);
  EXPECT_EQ(Text(), std::u16string(u"10A000005.") + kGuidText);

  UseHost({Adapter("ib0", 2, {1, 2, 3, 4, 5, 6, 7, 8}, {})});
  EXPECT_EQ(Get(), kJcidUnavailable);
  UseHost({Loopback()});
  EXPECT_EQ(Get(), kJcidUnavailable);
  UseHost({});
  EXPECT_EQ(Get(), kJcidUnavailable);
}

TEST_F(JobClientId, Ipv4RouteNeedsWindowsSockets) {
  UseHost({Adapter("ib0", 2, {1, 2, 3, 4, 5, 6, 7, 8}, {"192.168.1.10"})});
  plat::HideExport(u"ws2_32", "inet_addr");
  EXPECT_EQ(Get(), kJcidUnavailable);
  // The MAC route does without it.
  UseHost({Adapter("eth0", 2, {1, 2, 3, 4, 5, 6}, {"192.168.1.10"})});
  EXPECT_EQ(Get(), kJcidOk);
}

TEST_F(JobClientId, NoGuidNoIdentifier) {
  plat::SetCoCreateGuidResult(E_OUTOFMEMORY);
  WCHAR buffer[kJobClientIdSize] = {};
  EXPECT_EQ(GetJobClientId(buffer, kJobClientIdSize, nullptr), kJcidUnavailable);
}

// One setting of the switch in both roots and the result it must give. `name` becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct SwitchCase {
  const char* name;
  int hkcu;  // -1: no value
  int hklm;
  int result;
};

class Switch : public JobClientId, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switch, DisabledInEitherRoot) {
  // The value sits in a subkey JCID of the given key, not in the key itself.
  const std::u16string key = std::u16string(kKey) + u"\\JCID";
  if (GetParam().hkcu >= 0) {
    ASSERT_TRUE(plat::registry::SetDword(u"HKEY_CURRENT_USER\\" + key, u"Disabled", GetParam().hkcu));
  }
  if (GetParam().hklm >= 0) {
    ASSERT_TRUE(plat::registry::SetDword(u"HKEY_LOCAL_MACHINE\\" + key, u"Disabled", GetParam().hklm));
  }
  EXPECT_EQ(Get(), GetParam().result);
  EXPECT_EQ(plat::registry::OpenHandleCount(), 0u);
}

// One non-zero value in either root is enough to disable, whatever the other root says, and 7
// counts like 1.
const SwitchCase kSwitchCases[] = {
    {"AbsentInBoth", -1, -1, kJcidOk},         {"ZeroInBoth", 0, 0, kJcidOk},
    {"UserOn", 1, -1, kJcidDisabled},          {"UserOnMachineOff", 7, 0, kJcidDisabled},
    {"MachineOnUserOff", 0, 1, kJcidDisabled}, {"MachineOnUserAbsent", -1, 1, kJcidDisabled},
};
INSTANTIATE_TEST_SUITE_P(Values, Switch, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& p) { return p.param.name; });

TEST_F(JobClientId, SwitchIsUnderTheGivenKeyOnly) {
  ASSERT_TRUE(plat::registry::SetDword(u"HKCU\\Software\\QV\\Driver\\JCID", u"Disabled", 1));
  // A null key means that no switch is looked up, so the value just set under kKey has no effect.
  EXPECT_EQ(Get(nullptr), kJcidOk);
  EXPECT_EQ(Get(u"Software\\QV\\Other"), kJcidOk);
  EXPECT_EQ(Get(u"Software\\qv\\DRIVER"), kJcidDisabled);  // registry names ignore case
  // A value that is not a 4-byte number is no switch.
  ASSERT_TRUE(plat::registry::SetString(u"HKCU\\Software\\QV\\Other\\JCID", u"Disabled", u"yes please"));
  EXPECT_EQ(Get(u"Software\\QV\\Other"), kJcidOk);
}

TEST_F(JobClientId, SwitchHoldsForLongKeyPaths) {
  std::u16string key = u"Software";
  while (key.size() < 300) key += u"\\Level";
  // The loop ends at 8 + 49 * 6 = 302 characters, and the subkey makes it 307, longer than a
  // MAX_PATH buffer of 260. A shortened path would miss the switch.
  ASSERT_TRUE(plat::registry::SetDword(u"HKLM\\" + key + u"\\JCID", u"Disabled", 1));
  EXPECT_EQ(Get(key.c_str()), kJcidDisabled);
}

TEST_F(JobClientId, BufferSizeIsHonoured) {
  EXPECT_EQ(Get(kKey, 47), kJcidBadBuffer);  // 47 characters need 48 units
  EXPECT_EQ(Text(), u"");
  // A buffer that is too small gets an empty string and nothing more; with size 0 not even the
  // terminator may be written.
  EXPECT_EQ(buffer_[1], u'#');
  EXPECT_EQ(Get(kKey, 0), kJcidBadBuffer);
  EXPECT_EQ(buffer_[0], u'#');
  ASSERT_EQ(Get(kKey, 48), kJcidOk);
  EXPECT_EQ(Text().size(), 47u);
  // The terminator takes the unit at index 47, the last one allowed, so the mark behind it must
  // survive.
  EXPECT_EQ(buffer_[48], u'#');
  EXPECT_EQ(GetJobClientId(nullptr, kJobClientIdSize, kKey), kJcidBadBuffer);
  // The switch is read before the buffer is looked at.
  ASSERT_TRUE(plat::registry::SetDword(u"HKCU\\Software\\QV\\Driver\\JCID", u"Disabled", 1));
  EXPECT_EQ(GetJobClientId(nullptr, kJobClientIdSize, kKey), kJcidDisabled);
}

// The system calls with failures injected into the adapter lists.
class FailingApi : public EnvDependAPI {
 public:
  // For an overflow it notes the size offered and asks for 1000 bytes more each time, so no buffer
  // is ever large enough. Other errors come back at once, and success goes on to the base class.
  ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                             PULONG size) override {
    ++addresses_calls;
    if (addresses_error == ERROR_BUFFER_OVERFLOW) {
      sizes.push_back(*size);
      *size += 1000;
      return ERROR_BUFFER_OVERFLOW;
    }
    if (addresses_error != ERROR_SUCCESS) return addresses_error;
    return EnvDependAPI::GetAdaptersAddresses(family, flags, reserved, addresses, size);
  }
  ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size) override {
    ++info_calls;
    // An overflow error lets the size query, which passes no buffer, go through and fails only the
    // call that brings a buffer. Other errors fail the first call already.
    if (info_error != ERROR_SUCCESS && (adapter_info || info_error != ERROR_BUFFER_OVERFLOW)) return info_error;
    return EnvDependAPI::GetAdaptersInfo(adapter_info, size);
  }

  ULONG addresses_error = ERROR_SUCCESS;
  ULONG info_error = ERROR_SUCCESS;
  int addresses_calls = 0;
  int info_calls = 0;
  std::vector<ULONG> sizes;
};

TEST_F(JobClientId, AddressListThatKeepsGrowingFallsBackToIpv4) {
  FailingApi api;
  api.addresses_error = ERROR_BUFFER_OVERFLOW;
  WCHAR buffer[kJobClientIdSize] = {};
  plat::QueueGuids({kGuid});
  ASSERT_EQ(GetJobClientId(buffer, kJobClientIdSize, kKey, api), kJcidOk);
  EXPECT_EQ(api.addresses_calls, 3);
  // The first try offers 11000 bytes and each further one takes the size it was told; after three
  // tries the MAC route is given up. The host's adapter does have a six-byte address, so the IPv4
  // text proves the fallback.
  EXPECT_EQ(api.sizes, (std::vector<ULONG>{11000, 12000, 13000}));
  EXPECT_EQ(std::u16string(buffer), std::u16string(u"1C0A8010A.") + kGuidText);
}

TEST_F(JobClientId, UnreadableListsFail) {
  FailingApi api;
  api.addresses_error = ERROR_NOT_SUPPORTED;
  api.info_error = ERROR_NOT_SUPPORTED;
  WCHAR buffer[kJobClientIdSize] = {};
  EXPECT_EQ(GetJobClientId(buffer, kJobClientIdSize, kKey, api), kJcidListFailed);
  // The size query fails, so there must be no second call.
  EXPECT_EQ(api.info_calls, 1);

  // The second adapter-information call fails.
  FailingApi second;
  second.addresses_error = ERROR_NOT_SUPPORTED;
  second.info_error = ERROR_BUFFER_OVERFLOW;
  EXPECT_EQ(GetJobClientId(buffer, kJobClientIdSize, kKey, second), kJcidListFailed);
  EXPECT_EQ(second.info_calls, 2);
}

// Registry calls go through the interface too.
class CountingApi : public EnvDependAPI {
 public:
  // Notes the root and the path before passing the call on, so failed opens would be recorded too.
  LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result) override {
    opened.emplace_back(sub_key);
    roots.push_back(key);
    return EnvDependAPI::RegOpenKeyExW(key, sub_key, options, desired, result);
  }
  LSTATUS RegCloseKey(HKEY key) override {
    ++closes;
    return EnvDependAPI::RegCloseKey(key);
  }
  std::vector<std::u16string> opened;
  std::vector<HKEY> roots;
  int closes = 0;
};

TEST_F(JobClientId, RegistryIsReadThroughTheInterface) {
  // Both values exist and are 0: the keys can be opened, yet neither root ends the search early.
  // Two opens therefore need two closes.
  ASSERT_TRUE(plat::registry::SetDword(u"HKCU\\Software\\QV\\Driver\\JCID", u"Disabled", 0));
  ASSERT_TRUE(plat::registry::SetDword(u"HKLM\\Software\\QV\\Driver\\JCID", u"Disabled", 0));
  CountingApi api;
  WCHAR buffer[kJobClientIdSize] = {};
  EXPECT_EQ(GetJobClientId(buffer, kJobClientIdSize, kKey, api), kJcidOk);
  EXPECT_EQ(api.opened, (std::vector<std::u16string>{u"Software\\QV\\Driver\\JCID", u"Software\\QV\\Driver\\JCID"}));
  EXPECT_EQ(api.roots, (std::vector<HKEY>{HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}));
  EXPECT_EQ(api.closes, 2);
}

}  // namespace
}  // namespace JCID
