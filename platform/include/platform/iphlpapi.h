// IP Helper over the host model (network.h): adapter lists, the best
// interface toward a destination, and the route, interface and IPv4 address
// tables.  The calls are in the platform library (linked directly) and are
// also exported by the stand-in system library "iphlpapi.dll"
// (platform/modules/iphlpapi/) for code that loads it at run time.
//
// Structures have their exact 64-bit Windows layouts (see the static_asserts).
// Buffers follow Windows' size protocol: a null or short buffer gives
// ERROR_BUFFER_OVERFLOW (adapter lists) or ERROR_INSUFFICIENT_BUFFER (tables)
// with the size needed; the lists point into the caller's buffer.
//
// What the model gives:
// - GetAdaptersInfo lists every adapter but the software loopback one; an
//   adapter without IPv4 address shows "0.0.0.0".  No adapter: ERROR_NO_DATA.
// - GetAdaptersAddresses lists, for AF_INET / AF_INET6, the adapters with an
//   address of that family or with no address at all, and for AF_UNSPEC all
//   of them; the unicast list holds the addresses of the asked families.
//   GAA_FLAG_INCLUDE_PREFIX adds each address's on-link prefix,
//   GAA_FLAG_INCLUDE_GATEWAYS the gateways, GAA_FLAG_SKIP_UNICAST drops the
//   unicast list.  No anycast, multicast or DNS server addresses are listed.
// - GetBestInterface(Ex): IPv4 by the longest matching route (then the lowest
//   metric); IPv6 by the adapter that holds the address, the scope of a
//   link-local address, else the first working adapter with a global IPv6
//   address.  ERROR_NETWORK_UNREACHABLE when nothing fits.
// - GetIpForwardTable: the model's routes (ERROR_NO_DATA when there are none).
//   GetIfTable: every adapter.  GetIpAddrTable: every IPv4 address of every
//   adapter (dwBCastAddr 1, as Windows stores it).
#pragma once

#include "platform/winsock.h"

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232L
#endif
#ifndef ERROR_NETWORK_UNREACHABLE
#define ERROR_NETWORK_UNREACHABLE 1231L
#endif

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MAX_DHCPV6_DUID_LENGTH 130
#define MAX_INTERFACE_NAME_LEN 256
#define MAXLEN_PHYSADDR 8
#define MAXLEN_IFDESCR 256

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_TOKENRING 9
#define MIB_IF_TYPE_FDDI 15
#define MIB_IF_TYPE_PPP 23
#define MIB_IF_TYPE_LOOPBACK 24
#define MIB_IF_TYPE_SLIP 28
#define IF_TYPE_OTHER 1
#define IF_TYPE_ETHERNET_CSMACD 6
#define IF_TYPE_ISO88025_TOKENRING 9
#define IF_TYPE_PPP 23
#define IF_TYPE_SOFTWARE_LOOPBACK 24
#define IF_TYPE_ATM 37
#define IF_TYPE_IEEE80211 71
#define IF_TYPE_TUNNEL 131
#define IF_TYPE_IEEE1394 144

#define GAA_FLAG_SKIP_UNICAST 0x0001
#define GAA_FLAG_SKIP_ANYCAST 0x0002
#define GAA_FLAG_SKIP_MULTICAST 0x0004
#define GAA_FLAG_SKIP_DNS_SERVER 0x0008
#define GAA_FLAG_INCLUDE_PREFIX 0x0010
#define GAA_FLAG_SKIP_FRIENDLY_NAME 0x0020
#define GAA_FLAG_INCLUDE_WINS_INFO 0x0040
#define GAA_FLAG_INCLUDE_GATEWAYS 0x0080
#define GAA_FLAG_INCLUDE_ALL_INTERFACES 0x0100

#define IP_ADAPTER_DDNS_ENABLED 0x0001
#define IP_ADAPTER_REGISTER_ADAPTER_SUFFIX 0x0002
#define IP_ADAPTER_DHCP_ENABLED 0x0004
#define IP_ADAPTER_RECEIVE_ONLY 0x0008
#define IP_ADAPTER_NO_MULTICAST 0x0010
#define IP_ADAPTER_IPV6_OTHER_STATEFUL_CONFIG 0x0020
#define IP_ADAPTER_NETBIOS_OVER_TCPIP_ENABLED 0x0040
#define IP_ADAPTER_IPV4_ENABLED 0x0080
#define IP_ADAPTER_IPV6_ENABLED 0x0100

#define IP_ADAPTER_ADDRESS_DNS_ELIGIBLE 0x01
#define IP_ADAPTER_ADDRESS_TRANSIENT 0x02

#define MIB_IPROUTE_TYPE_OTHER 1
#define MIB_IPROUTE_TYPE_INVALID 2
#define MIB_IPROUTE_TYPE_DIRECT 3
#define MIB_IPROUTE_TYPE_INDIRECT 4
#define MIB_IPPROTO_OTHER 1
#define MIB_IPPROTO_LOCAL 2
#define MIB_IPPROTO_NETMGMT 3

#define MIB_IF_ADMIN_STATUS_UP 1
#define MIB_IF_ADMIN_STATUS_DOWN 2
#define MIB_IF_OPER_STATUS_NON_OPERATIONAL 0
#define MIB_IF_OPER_STATUS_UNREACHABLE 1
#define MIB_IF_OPER_STATUS_DISCONNECTED 2
#define MIB_IF_OPER_STATUS_CONNECTING 3
#define MIB_IF_OPER_STATUS_CONNECTED 4
#define MIB_IF_OPER_STATUS_OPERATIONAL 5

#define MIB_IPADDR_PRIMARY 0x0001
#define MIB_IPADDR_DYNAMIC 0x0004
#define MIB_IPADDR_DISCONNECTED 0x0008
#define MIB_IPADDR_DELETED 0x0040
#define MIB_IPADDR_TRANSIENT 0x0080

using IF_INDEX = ULONG;
using NET_IFINDEX = ULONG;
using IFTYPE = ULONG;

enum IF_OPER_STATUS : std::int32_t {
  IfOperStatusUp = 1,
  IfOperStatusDown = 2,
  IfOperStatusTesting = 3,
  IfOperStatusUnknown = 4,
  IfOperStatusDormant = 5,
  IfOperStatusNotPresent = 6,
  IfOperStatusLowerLayerDown = 7,
};

enum IP_PREFIX_ORIGIN : std::int32_t {
  IpPrefixOriginOther = 0,
  IpPrefixOriginManual = 1,
  IpPrefixOriginWellKnown = 2,
  IpPrefixOriginDhcp = 3,
  IpPrefixOriginRouterAdvertisement = 4,
};

enum IP_SUFFIX_ORIGIN : std::int32_t {
  IpSuffixOriginOther = 0,
  IpSuffixOriginManual = 1,
  IpSuffixOriginWellKnown = 2,
  IpSuffixOriginDhcp = 3,
  IpSuffixOriginLinkLayerAddress = 4,
  IpSuffixOriginRandom = 5,
};

enum IP_DAD_STATE : std::int32_t {
  IpDadStateInvalid = 0,
  IpDadStateTentative = 1,
  IpDadStateDuplicate = 2,
  IpDadStateDeprecated = 3,
  IpDadStatePreferred = 4,
};

// ---------------------------------------------------------------------------
// GetAdaptersInfo
// ---------------------------------------------------------------------------
struct IP_ADDRESS_STRING {
  char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  std::int64_t LeaseObtained;  // time_t
  std::int64_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

// ---------------------------------------------------------------------------
// GetAdaptersAddresses
// ---------------------------------------------------------------------------
// The anonymous structures inside anonymous unions are Windows' layout; clang
// calls them an extension even behind __extension__.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wnested-anon-types"
#endif
struct IP_ADAPTER_UNICAST_ADDRESS {
  union {
    ULONGLONG Alignment;
    __extension__ struct {  // anonymous, as in Windows' headers
      ULONG Length;
      DWORD Flags;
    };
  };
  IP_ADAPTER_UNICAST_ADDRESS* Next;
  SOCKET_ADDRESS Address;
  IP_PREFIX_ORIGIN PrefixOrigin;
  IP_SUFFIX_ORIGIN SuffixOrigin;
  IP_DAD_STATE DadState;
  ULONG ValidLifetime;
  ULONG PreferredLifetime;
  ULONG LeaseLifetime;
  std::uint8_t OnLinkPrefixLength;
};
using PIP_ADAPTER_UNICAST_ADDRESS = IP_ADAPTER_UNICAST_ADDRESS*;

// Anycast, multicast and DNS server entries share this shape.
struct IP_ADAPTER_ANYCAST_ADDRESS {
  union {
    ULONGLONG Alignment;
    __extension__ struct {  // anonymous, as in Windows' headers
      ULONG Length;
      DWORD Flags;
    };
  };
  IP_ADAPTER_ANYCAST_ADDRESS* Next;
  SOCKET_ADDRESS Address;
};
using IP_ADAPTER_MULTICAST_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS;
using IP_ADAPTER_DNS_SERVER_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS;
using IP_ADAPTER_WINS_SERVER_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS;
using IP_ADAPTER_GATEWAY_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS;
using PIP_ADAPTER_ANYCAST_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS*;
using PIP_ADAPTER_MULTICAST_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS*;
using PIP_ADAPTER_DNS_SERVER_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS*;
using PIP_ADAPTER_WINS_SERVER_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS*;
using PIP_ADAPTER_GATEWAY_ADDRESS = IP_ADAPTER_ANYCAST_ADDRESS*;

struct IP_ADAPTER_PREFIX {
  union {
    ULONGLONG Alignment;
    __extension__ struct {  // anonymous, as in Windows' headers
      ULONG Length;
      DWORD Flags;
    };
  };
  IP_ADAPTER_PREFIX* Next;
  SOCKET_ADDRESS Address;
  ULONG PrefixLength;
};
using PIP_ADAPTER_PREFIX = IP_ADAPTER_PREFIX*;

struct IP_ADAPTER_DNS_SUFFIX {
  IP_ADAPTER_DNS_SUFFIX* Next;
  WCHAR String[256];
};
using PIP_ADAPTER_DNS_SUFFIX = IP_ADAPTER_DNS_SUFFIX*;

union IF_LUID {
  std::uint64_t Value;
  struct {
    std::uint64_t Reserved : 24;
    std::uint64_t NetLuidIndex : 24;
    std::uint64_t IfType : 16;
  } Info;
};

struct IP_ADAPTER_ADDRESSES {
  union {
    ULONGLONG Alignment;
    __extension__ struct {
      ULONG Length;
      IF_INDEX IfIndex;
    };
  };
  IP_ADAPTER_ADDRESSES* Next;
  char* AdapterName;
  PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
  PIP_ADAPTER_ANYCAST_ADDRESS FirstAnycastAddress;
  PIP_ADAPTER_MULTICAST_ADDRESS FirstMulticastAddress;
  PIP_ADAPTER_DNS_SERVER_ADDRESS FirstDnsServerAddress;
  WCHAR* DnsSuffix;
  WCHAR* Description;
  WCHAR* FriendlyName;
  BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
  ULONG PhysicalAddressLength;
  ULONG Flags;
  ULONG Mtu;
  IFTYPE IfType;
  IF_OPER_STATUS OperStatus;
  IF_INDEX Ipv6IfIndex;
  ULONG ZoneIndices[16];
  PIP_ADAPTER_PREFIX FirstPrefix;
  std::uint64_t TransmitLinkSpeed;
  std::uint64_t ReceiveLinkSpeed;
  PIP_ADAPTER_WINS_SERVER_ADDRESS FirstWinsServerAddress;
  PIP_ADAPTER_GATEWAY_ADDRESS FirstGatewayAddress;
  ULONG Ipv4Metric;
  ULONG Ipv6Metric;
  IF_LUID Luid;
  SOCKET_ADDRESS Dhcpv4Server;
  std::uint32_t CompartmentId;
  GUID NetworkGuid;
  std::int32_t ConnectionType;
  std::int32_t TunnelType;
  SOCKET_ADDRESS Dhcpv6Server;
  BYTE Dhcpv6ClientDuid[MAX_DHCPV6_DUID_LENGTH];
  ULONG Dhcpv6ClientDuidLength;
  ULONG Dhcpv6Iaid;
  PIP_ADAPTER_DNS_SUFFIX FirstDnsSuffix;
};
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// ---------------------------------------------------------------------------
// MIB tables
// ---------------------------------------------------------------------------
struct MIB_IPFORWARDROW {
  DWORD dwForwardDest;  // network byte order, as are mask and next hop
  DWORD dwForwardMask;
  DWORD dwForwardPolicy;
  DWORD dwForwardNextHop;
  IF_INDEX dwForwardIfIndex;
  DWORD dwForwardType;
  DWORD dwForwardProto;
  DWORD dwForwardAge;
  DWORD dwForwardNextHopAS;
  DWORD dwForwardMetric1;
  DWORD dwForwardMetric2;
  DWORD dwForwardMetric3;
  DWORD dwForwardMetric4;
  DWORD dwForwardMetric5;
};
struct MIB_IPFORWARDTABLE {
  DWORD dwNumEntries;
  MIB_IPFORWARDROW table[1];
};
using PMIB_IPFORWARDROW = MIB_IPFORWARDROW*;
using PMIB_IPFORWARDTABLE = MIB_IPFORWARDTABLE*;

struct MIB_IFROW {
  WCHAR wszName[MAX_INTERFACE_NAME_LEN];
  IF_INDEX dwIndex;
  IFTYPE dwType;
  DWORD dwMtu;
  DWORD dwSpeed;
  DWORD dwPhysAddrLen;
  BYTE bPhysAddr[MAXLEN_PHYSADDR];
  DWORD dwAdminStatus;
  DWORD dwOperStatus;
  DWORD dwLastChange;
  DWORD dwInOctets;
  DWORD dwInUcastPkts;
  DWORD dwInNUcastPkts;
  DWORD dwInDiscards;
  DWORD dwInErrors;
  DWORD dwInUnknownProtos;
  DWORD dwOutOctets;
  DWORD dwOutUcastPkts;
  DWORD dwOutNUcastPkts;
  DWORD dwOutDiscards;
  DWORD dwOutErrors;
  DWORD dwOutQLen;
  DWORD dwDescrLen;  // bytes of bDescr, its NUL included
  BYTE bDescr[MAXLEN_IFDESCR];
};
struct MIB_IFTABLE {
  DWORD dwNumEntries;
  MIB_IFROW table[1];
};
using PMIB_IFROW = MIB_IFROW*;
using PMIB_IFTABLE = MIB_IFTABLE*;

struct MIB_IPADDRROW {
  DWORD dwAddr;  // network byte order, as is the mask
  IF_INDEX dwIndex;
  DWORD dwMask;
  DWORD dwBCastAddr;
  DWORD dwReasmSize;
  USHORT unused1;
  USHORT wType;
};
struct MIB_IPADDRTABLE {
  DWORD dwNumEntries;
  MIB_IPADDRROW table[1];
};
using PMIB_IPADDRROW = MIB_IPADDRROW*;
using PMIB_IPADDRTABLE = MIB_IPADDRTABLE*;

static_assert(sizeof(IP_ADDR_STRING) == 48);
static_assert(sizeof(IP_ADAPTER_INFO) == 704 && offsetof(IP_ADAPTER_INFO, AdapterName) == 12 &&
              offsetof(IP_ADAPTER_INFO, Description) == 272 && offsetof(IP_ADAPTER_INFO, AddressLength) == 404 &&
              offsetof(IP_ADAPTER_INFO, Address) == 408 && offsetof(IP_ADAPTER_INFO, Index) == 416 &&
              offsetof(IP_ADAPTER_INFO, Type) == 420 && offsetof(IP_ADAPTER_INFO, IpAddressList) == 440 &&
              offsetof(IP_ADAPTER_INFO, GatewayList) == 488 && offsetof(IP_ADAPTER_INFO, LeaseObtained) == 688);
static_assert(sizeof(IP_ADAPTER_UNICAST_ADDRESS) == 64 && offsetof(IP_ADAPTER_UNICAST_ADDRESS, Address) == 16 &&
              offsetof(IP_ADAPTER_UNICAST_ADDRESS, PrefixOrigin) == 32 &&
              offsetof(IP_ADAPTER_UNICAST_ADDRESS, OnLinkPrefixLength) == 56);
static_assert(sizeof(IP_ADAPTER_ANYCAST_ADDRESS) == 32 && sizeof(IP_ADAPTER_PREFIX) == 40);
static_assert(sizeof(IP_ADAPTER_ADDRESSES) == 448 && offsetof(IP_ADAPTER_ADDRESSES, AdapterName) == 16 &&
              offsetof(IP_ADAPTER_ADDRESSES, FirstUnicastAddress) == 24 &&
              offsetof(IP_ADAPTER_ADDRESSES, Description) == 64 &&
              offsetof(IP_ADAPTER_ADDRESSES, PhysicalAddress) == 80 &&
              offsetof(IP_ADAPTER_ADDRESSES, PhysicalAddressLength) == 88 &&
              offsetof(IP_ADAPTER_ADDRESSES, Flags) == 92 && offsetof(IP_ADAPTER_ADDRESSES, Mtu) == 96 &&
              offsetof(IP_ADAPTER_ADDRESSES, IfType) == 100 && offsetof(IP_ADAPTER_ADDRESSES, OperStatus) == 104 &&
              offsetof(IP_ADAPTER_ADDRESSES, Ipv6IfIndex) == 108 &&
              offsetof(IP_ADAPTER_ADDRESSES, FirstPrefix) == 176 && offsetof(IP_ADAPTER_ADDRESSES, Luid) == 224 &&
              offsetof(IP_ADAPTER_ADDRESSES, Dhcpv6Server) == 280 &&
              offsetof(IP_ADAPTER_ADDRESSES, FirstDnsSuffix) == 440);
static_assert(sizeof(MIB_IPFORWARDROW) == 56 && offsetof(MIB_IPFORWARDTABLE, table) == 4);
static_assert(sizeof(MIB_IFROW) == 860 && offsetof(MIB_IFROW, dwIndex) == 512 && offsetof(MIB_IFROW, bDescr) == 604 &&
              offsetof(MIB_IFTABLE, table) == 4);
static_assert(sizeof(MIB_IPADDRROW) == 24 && offsetof(MIB_IPADDRTABLE, table) == 4);

// ---------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------
extern "C" {
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size);
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses, PULONG size);
DWORD GetBestInterface(IPAddr destination, PDWORD best_index);
DWORD GetBestInterfaceEx(SOCKADDR* destination, PDWORD best_index);
DWORD GetIpForwardTable(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order);
DWORD GetNumberOfInterfaces(PDWORD count);
DWORD GetIfTable(PMIB_IFTABLE table, PULONG size, BOOL order);
DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order);
}

// The implementation both the platform library's calls and iphlpapi.dll
// forward to.
namespace plat::iphlp {
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size);
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses, PULONG size);
DWORD GetBestInterface(IPAddr destination, PDWORD best_index);
DWORD GetBestInterfaceEx(SOCKADDR* destination, PDWORD best_index);
DWORD GetIpForwardTable(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order);
DWORD GetNumberOfInterfaces(PDWORD count);
DWORD GetIfTable(PMIB_IFTABLE table, PULONG size, BOOL order);
DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order);
}  // namespace plat::iphlp
