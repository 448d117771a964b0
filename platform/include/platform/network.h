// The network host model: the computer's host name, its addresses, its
// adapters and its IPv4 routes, as the Windows Sockets library (winsock.h,
// "ws2_32.dll") and the IP Helper calls (iphlpapi.h) report them.
//
// By default the model is the real machine, read afresh on every use:
// gethostname, getifaddrs, /sys/class/net/<interface>/{address,type,mtu,
// operstate,ifindex,wireless} and /proc/net/route.  A test replaces the whole
// model (SetNetworkHost, or LoadNetworkHostFile with a JSON fixture); a reset
// returns to the real machine.  Nothing here sends or receives any traffic.
//
// Fixture file (JSON):
//   {
//     "host_name": "qvhost",
//     "addresses": ["169.254.10.20", "127.0.0.1", "fe80::1", "::1"],
//     "adapters": [
//       { "name": "eth0", "description": "Ethernet adapter", "friendly_name": "Ethernet",
//         "index": 2, "type": 6, "hardware_address": "00-11-22-33-44-55",
//         "mtu": 1500, "up": true, "speed": 1000000000, "dhcp": false,
//         "addresses": ["192.168.1.10/24", "fe80::211:22ff:fe33:4455/64"],
//         "gateways": ["192.168.1.1"] }
//     ],
//     "routes": [
//       { "destination": "0.0.0.0", "mask": "0.0.0.0", "next_hop": "192.168.1.1",
//         "interface": 2, "metric": 25, "type": 4, "protocol": 3 }
//     ]
//   }
// Every member may be left out (empty lists; adapter defaults as in
// NetworkAdapter below).  "addresses" of the host are what resolving its own
// name gives, in order; they are not derived from the adapters.  An adapter
// address without "/length" has the prefix length 32 (IPv4) or 64 (IPv6).
// A hardware address is hexadecimal pairs, with "-", ":" or nothing between.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace plat {

// Windows' address families.
inline constexpr int kAddressFamilyIPv4 = 2;   // AF_INET
inline constexpr int kAddressFamilyIPv6 = 23;  // AF_INET6

// Interface types (IANA ifType, as IP Helper reports them).
inline constexpr DWORD kIfTypeOther = 1;
inline constexpr DWORD kIfTypeEthernet = 6;
inline constexpr DWORD kIfTypePpp = 23;
inline constexpr DWORD kIfTypeSoftwareLoopback = 24;
inline constexpr DWORD kIfTypeIeee80211 = 71;
inline constexpr DWORD kIfTypeTunnel = 131;

struct IpAddress {
  int family = kAddressFamilyIPv4;
  std::array<std::uint8_t, 16> bytes{};  // network order; IPv4 uses the first four
  std::uint32_t scope_id = 0;            // IPv6 zone ("%2"), 0 when none

  // "192.168.1.10" (four decimal numbers), or IPv6 text ("fe80::1", "::ffff:1.2.3.4")
  // with an optional decimal "%scope".
  static std::optional<IpAddress> Parse(std::string_view text);
  static IpAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
  // The numeric text: dotted IPv4, or compressed lower-case IPv6 (RFC 5952)
  // with "%scope" when the scope is not 0 and with_scope is set.
  std::string ToString(bool with_scope = true) const;
  // IPv4 as a 32-bit number, first byte in the top bits.
  std::uint32_t V4Value() const;

  bool IsV4() const { return family == kAddressFamilyIPv4; }
  bool IsV6() const { return family == kAddressFamilyIPv6; }
  bool IsLoopback() const;     // 127.0.0.0/8, ::1
  bool IsLinkLocal() const;    // 169.254.0.0/16, fe80::/10
  bool IsUnspecified() const;  // 0.0.0.0, ::
  // Same family and bytes (the scope is not compared).
  bool SameAddress(const IpAddress& other) const;
};

struct UnicastAddress {
  IpAddress address;
  std::uint8_t prefix_length = 0;
};

struct NetworkAdapter {
  std::string name;  // GetAdaptersInfo/GetAdaptersAddresses AdapterName
  std::u16string description;
  std::u16string friendly_name;
  DWORD index = 0;  // interface index
  DWORD type = kIfTypeEthernet;
  std::vector<std::uint8_t> hardware_address;  // any length; IP Helper shows at most 8 bytes
  std::vector<UnicastAddress> addresses;       // IPv4 and IPv6, in order
  std::vector<IpAddress> gateways;
  DWORD mtu = 1500;
  bool up = true;
  std::uint64_t speed = 1000000000;  // bits per second
  bool dhcp_enabled = false;
};

struct Ipv4Route {
  IpAddress destination;
  IpAddress mask;
  IpAddress next_hop;
  DWORD interface_index = 0;
  DWORD metric = 0;
  DWORD type = 3;      // MIB_IPROUTE_TYPE_DIRECT 3, _INDIRECT 4
  DWORD protocol = 3;  // MIB_IPPROTO_NETMGMT 3
};

struct NetworkHost {
  std::string host_name;
  std::vector<IpAddress> addresses;  // what the host name resolves to, in order
  std::vector<NetworkAdapter> adapters;
  std::vector<Ipv4Route> routes;
};

// The model the calls answer from: the injected host, else the real machine.
NetworkHost CurrentNetworkHost();
NetworkHost ReadRealNetworkHost();
void SetNetworkHost(const NetworkHost& host);
// Reads a fixture file (POSIX path); false (model unchanged) when it cannot be
// read or is not valid, with the reason in *error.
bool LoadNetworkHostFile(const std::string& posix_path, std::string* error = nullptr);
std::optional<NetworkHost> ParseNetworkHost(std::string_view json, std::string* error = nullptr);
// Back to the real machine.
void UseRealNetworkHost();
bool NetworkHostInjected();

// Windows Sockets start-up accounting: successful WSAStartup and WSACleanup
// calls since the last reset, and their balance (the library's open count).
struct WinsockCounts {
  int startups = 0;
  int cleanups = 0;
  int balance() const { return startups - cleanups; }
};
WinsockCounts GetWinsockCounts();
// WSAStartup answers this error (0: succeeds again) without counting.
void SetWinsockStartupError(int wsa_error);
// A successful WSAStartup reports this version in WSADATA::wVersion (0: the
// negotiated one, at most 2.2).
void SetWinsockReportedVersion(WORD version);
// Sockets made by socket() or accept() and not yet closed (a reset closes
// them all).
int OpenSocketCount();

}  // namespace plat
