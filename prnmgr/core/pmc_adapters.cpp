// The network manager's look at the computer's own adapters: usable adapters,
// MAC addresses, and the local address through which a destination is
// reached (IPv6 by IP Helper's best interface, IPv4 by the route finder over
// the local route and address tables).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "prnmgr/core/pmc_datagram_socket.h"
#include "prnmgr/core/pmc_local_tables.h"
#include "prnmgr/core/pmc_lock.h"
#include "prnmgr/core/pmc_network_internal.h"
#include "prnmgr/core/pmc_network_manager.h"

namespace {

// The sizing call and the filling call of each pair take these same flags, because the size
// answered first is only good for the list those flags select.
constexpr ULONG kAdapterFlags =
    GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_PREFIX;  // 0x1E

// The functions are reached through pointers that are usable only after load() returns 0, and a
// single pointer can still be null, so callers test both before a call.
const NPmcIpHelpAPI::Functions& iphlp() { return NPmcIpHelpAPI::api(); }

// The two adapter buffers of IP Helper, read afresh for one operation.
class CPmcAdapterList {
 public:
  // 0, -10 (IP Helper or its call missing), -7 (no list), -3 (memory).
  int read_v4() {
    // The first call passes no buffer and must answer ERROR_BUFFER_OVERFLOW, which brings the
    // needed size; any other answer, such as no adapters at all, becomes -7. The second call fills
    // the buffer. If the list has outgrown the buffer in between, that call fails and the result
    // is also -7, without another try.
    if (NPmcIpHelpAPI::load() != 0) return -10;
    if (iphlp().GetAdaptersInfo == nullptr) return -10;
    ULONG size = 0;
    if (iphlp().GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return -7;
    if (size == 0 || !allocate(&v4_, size)) return PMS_NO_MEMORY;
    if (iphlp().GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(v4_.data()), &size) != ERROR_SUCCESS) return -7;
    return 0;
  }

  // Works in the same two steps as read_v4, but asks for AF_INET6 only, so the adapters' unicast
  // lists hold IPv6 addresses.
  int read_v6() {
    if (NPmcIpHelpAPI::load() != 0) return -10;
    if (iphlp().GetAdaptersAddresses == nullptr) return -10;
    ULONG size = 0;
    if (iphlp().GetAdaptersAddresses(AF_INET6, kAdapterFlags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW)
      return -7;
    if (size == 0 || !allocate(&v6_, size)) return PMS_NO_MEMORY;
    if (iphlp().GetAdaptersAddresses(AF_INET6, kAdapterFlags, nullptr,
                                     reinterpret_cast<IP_ADAPTER_ADDRESSES*>(v6_.data()), &size) != ERROR_SUCCESS)
      return -7;
    return 0;
  }

  // The records are linked by pointers into the same buffer, so the returned list lives only as
  // long as this object and until the next read. Null means nothing was read.
  const IP_ADAPTER_INFO* v4() const {
    return v4_.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_INFO*>(v4_.data());
  }
  const IP_ADAPTER_ADDRESSES* v6() const {
    return v6_.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(v6_.data());
  }

 private:
  // 8-byte aligned, zero-filled.
  static bool allocate(std::vector<std::uint64_t>* block, ULONG size) {
    try {
      // The size is rounded up to whole 8-byte words: 650 bytes give (650 + 7) / 8 = 82 words, or
      // 656 bytes. Using 64-bit elements is what gives the alignment the Windows structures need.
      block->assign((size + 7) / 8, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  std::vector<std::uint64_t> v4_;
  std::vector<std::uint64_t> v6_;
};

// The loopback adapter is left out of counting and MAC matching, as it stands for no network
// hardware.
bool counts_v4(const IP_ADAPTER_INFO* a) { return a->Type != MIB_IF_TYPE_LOOPBACK; }
// An adapter counts only with at least one unicast address, so callers may follow
// FirstUnicastAddress after this test without a null check of their own.
bool counts_v6(const IP_ADAPTER_ADDRESSES* a) {
  return a->FirstUnicastAddress != nullptr && a->IfType != IF_TYPE_SOFTWARE_LOOPBACK && a->IfType != IF_TYPE_TUNNEL;
}

// Six bytes make 17 characters, for example 00-1A-2B-3C-4D-5E, and the terminator fills the 18th.
// The adapter's own address length is not consulted; six bytes are read in each case.
void mac_text(const BYTE* b, char out[18]) {
  std::snprintf(out, 18, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Folds only the ASCII letters a to z, so the result does not depend on the locale.
bool equals_no_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  // At least one text has ended here; they are equal only if both have, so "AB" does not match
  // "ABC".
  return *a == *b;
}

bool all_zero(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Gives the 16 address bytes in network order, or null when the entry is missing, too short for a
// SOCKADDR_IN6 or of another family. The pointer leads into the adapter buffer and must not
// outlive it.
const std::uint8_t* v6_bytes(const SOCKET_ADDRESS& a) {
  if (a.lpSockaddr == nullptr || a.iSockaddrLength < static_cast<INT>(sizeof(SOCKADDR_IN6)) ||
      a.lpSockaddr->sa_family != AF_INET6)
    return nullptr;
  return reinterpret_cast<const SOCKADDR_IN6*>(a.lpSockaddr)->sin6_addr.u.Byte;
}

// On success the caller owns the new string and must release it. On failure the string is released
// here and *out is left as it was.
int new_text(const char* text, IPmsString** out) {
  int code = PMS_OK;
  IPmsString* s = core_create_string(&code);
  if (s == nullptr) return code;
  code = s->assign_text(text);
  if (code != PMS_OK) {
    s->release();
    return code;
  }
  *out = s;
  return PMS_OK;
}

// The socket test: a transport is available when a datagram socket of it
// opens.
std::uint8_t socket_test(std::int32_t protocol) {
  DataGramSocket* socket = nullptr;
  if (pmc_create_datagram_socket_any_port(protocol, &socket) != 0) return 0;
  socket->release();
  return 1;
}

}  // namespace

// Walks the IPv4 or the IPv6 list according to the protocol and writes *count only on success. A
// protocol other than these two is refused.
int pmc_adapter_count(std::int32_t protocol, std::int32_t* count) {
  if (count == nullptr) return PMS_BAD_ARGUMENT;
  CPmcAdapterList list;
  std::int32_t n = 0;
  if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV4) {
    int result = list.read_v4();
    if (result != 0) return result;
    for (const IP_ADAPTER_INFO* a = list.v4(); a != nullptr; a = a->Next) n += counts_v4(a) ? 1 : 0;
  } else if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV6) {
    int result = list.read_v6();
    if (result != 0) return result;
    for (const IP_ADAPTER_ADDRESSES* a = list.v6(); a != nullptr; a = a->Next) n += counts_v6(a) ? 1 : 0;
  } else {
    return PMS_BAD_ARGUMENT;
  }
  *count = n;
  return PMS_OK;
}

// The comparison is on text, so mac must be written with hyphens as mac_text does; upper or lower
// case does not matter, but 00:1A:2B:3C:4D:5E never matches.
int pmc_adapter_is_local_mac(const char* mac, std::uint8_t* local) {
  if (mac == nullptr || local == nullptr) return PMS_BAD_ARGUMENT;
  CPmcAdapterList list;
  char text[18];
  // A readable IPv4 list settles the answer even when no adapter in it matches. If it cannot be
  // read, its error code is dropped and the IPv6 read decides the result.
  if (list.read_v4() == 0) {
    *local = 0;
    for (const IP_ADAPTER_INFO* a = list.v4(); a != nullptr; a = a->Next) {
      if (!counts_v4(a)) continue;
      mac_text(a->Address, text);
      if (equals_no_case(text, mac)) {
        *local = 1;
        break;
      }
    }
    return PMS_OK;
  }
  // Only without an IPv4 list is the IPv6 one asked.
  int result = list.read_v6();
  if (result != 0) return result;
  *local = 0;
  for (const IP_ADAPTER_ADDRESSES* a = list.v6(); a != nullptr; a = a->Next) {
    if (!counts_v6(a)) continue;
    mac_text(a->PhysicalAddress, text);
    if (equals_no_case(text, mac)) {
      *local = 1;
      break;
    }
  }
  return PMS_OK;
}

// Finds the adapter that holds local_address and returns its MAC address as a new string owned by
// the caller. A null or empty address takes the first usable adapter; -7 also stands for no
// adapter found.
int pmc_adapter_mac_address(std::int32_t protocol, const char* local_address, IPmsString** out) {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  if (local_address == nullptr) local_address = "";
  CPmcAdapterList list;
  char text[18];
  if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV4) {
    int result = list.read_v4();
    if (result != 0) return result;
    for (const IP_ADAPTER_INFO* a = list.v4(); a != nullptr; a = a->Next) {
      if (!counts_v4(a)) continue;
      // Only the first address of the adapter's list is compared, and as exact text, so the caller
      // must pass it in plain dotted form.
      if (*local_address != '\0' && std::strcmp(a->IpAddressList.IpAddress.String, local_address) != 0) continue;
      mac_text(a->Address, text);
      return new_text(text, out);
    }
    return -7;
  }
  if (protocol != IPmcNetworkAddress::PROTOCOL_UDP_IPV6) return PMS_BAD_ARGUMENT;
  int result = list.read_v6();
  if (result != 0) return result;
  for (const IP_ADAPTER_ADDRESSES* a = list.v6(); a != nullptr; a = a->Next) {
    if (!counts_v6(a)) continue;
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      const std::uint8_t* bytes = v6_bytes(u->Address);
      // An entry that is not IPv6 or is the unspecified address :: cannot identify an adapter, so
      // it is passed over even when no particular address was asked for.
      if (bytes == nullptr || all_zero(bytes, 16)) continue;
      bool chosen = *local_address == '\0';
      if (!chosen) {
        // Eight groups of four digits and seven colons make 39 characters, and the terminator the
        // 40th. The full form is then shortened by the canonicalizer, so local_address has to be
        // in that canonical form to match.
        char full[40];
        std::snprintf(full, sizeof full, "%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x",
                      bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                      bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
        IPmsString* canonical = nullptr;
        if (pmc_get_canonical_address(full, &canonical) != PMS_OK) continue;
        const char* c = canonical->text() == nullptr ? "" : canonical->text();
        chosen = equals_no_case(c, local_address);
        ULONG scope = reinterpret_cast<const SOCKADDR_IN6*>(u->Address.lpSockaddr)->sin6_scope_id;
        // An address with a scope is accepted with or without its suffix: for scope 12 the second
        // attempt compares the canonical text followed by %12.
        if (!chosen && scope != 0) {
          char scoped[PMC_HOST_BUFFER + 16];
          std::snprintf(scoped, sizeof scoped, "%s%%%d", c, static_cast<int>(scope));
          chosen = equals_no_case(scoped, local_address);
        }
        // c was obtained from canonical, so the release has to wait until both comparisons are
        // done.
        canonical->release();
      }
      if (chosen) {
        mac_text(a->PhysicalAddress, text);
        return new_text(text, out);
      }
    }
  }
  return -7;
}

// For IPv4 the adapter list decides, with a trial socket as the fallback when the list cannot be
// had. For IPv6 the list alone decides, and a failure to read it means not available rather than
// an error. Any other protocol is judged by the trial socket only.
int pmc_adapter_transport_available(std::int32_t protocol, std::uint8_t* available) {
  if (available == nullptr) return PMS_BAD_ARGUMENT;
  if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV4) {
    if (NPmcIpHelpAPI::load() == 0 && iphlp().GetAdaptersInfo != nullptr) {
      ULONG size = 0;
      ULONG answer = iphlp().GetAdaptersInfo(nullptr, &size);
      // ERROR_NO_DATA is a definite answer, that the computer has no adapters, so it does not go
      // on to the socket test as other failures do.
      if (answer == ERROR_NO_DATA) {
        *available = 0;
        return PMS_OK;
      }
      if (answer == ERROR_BUFFER_OVERFLOW) {
        if (size == 0) return PMS_NO_MEMORY;
        std::vector<std::uint64_t> block;
        try {
          block.assign((size + 7) / 8, 0);
        } catch (const std::bad_alloc&) {
          return PMS_NO_MEMORY;
        }
        auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(block.data());
        if (iphlp().GetAdaptersInfo(list, &size) == ERROR_SUCCESS) {
          *available = 0;
          for (const IP_ADAPTER_INFO* a = list; a != nullptr; a = a->Next)
            if (a->Type != MIB_IF_TYPE_LOOPBACK && std::strcmp(a->IpAddressList.IpAddress.String, "0.0.0.0") != 0) {
              *available = 1;
              break;
            }
          return PMS_OK;
        }
      }
    }
    *available = socket_test(protocol);
    return PMS_OK;
  }
  if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV6) {
    *available = 0;
    // The result was set to 0 beforehand, so each early PMS_OK return from here on reports IPv6 as
    // not available.
    if (NPmcIpHelpAPI::load() != 0 || iphlp().GetAdaptersAddresses == nullptr) return PMS_OK;
    ULONG size = 0;
    if (iphlp().GetAdaptersAddresses(AF_INET6, kAdapterFlags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW)
      return PMS_OK;
    std::vector<std::uint64_t> block;
    try {
      block.assign((size + 7) / 8, 0);
    } catch (const std::bad_alloc&) {
      return PMS_NO_MEMORY;
    }
    auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(block.data());
    if (iphlp().GetAdaptersAddresses(AF_INET6, kAdapterFlags, nullptr, list, &size) != ERROR_SUCCESS) return PMS_OK;
    for (const IP_ADAPTER_ADDRESSES* a = list; a != nullptr; a = a->Next) {
      if (!counts_v6(a)) continue;
      // Only the adapter's first unicast address is examined; counts_v6 has already established
      // that there is one.
      const std::uint8_t* bytes = v6_bytes(a->FirstUnicastAddress->Address);
      if (bytes != nullptr && !all_zero(bytes, 16)) {
        *available = 1;
        break;
      }
    }
    return PMS_OK;
  }
  *available = socket_test(protocol);
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// The local address toward a destination
// ---------------------------------------------------------------------------
namespace {

// Asks Windows for the interface it would use toward the destination, finds the adapter with that
// index and turns its first unicast address into a new address object. The object carries the
// destination's protocol and port and belongs to the caller.
int local_address_v6(IPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  CPmcSocketStartup started(true);
  if (started.code() != 0) return started.code();
  const NPmcSocketAPI::Functions& ws = NPmcSocketAPI::api();
  if (NPmcIpHelpAPI::load() != 0 || iphlp().GetBestInterfaceEx == nullptr || iphlp().GetAdaptersAddresses == nullptr ||
      ws.getaddrinfo == nullptr)
    return PMS_NOT_SUPPORTED;
  const char* text = destination->get_address_text();
  CPmcAddrInfo info;
  // AI_NUMERICHOST keeps this to parsing an address text, with no name lookup. The family is left
  // open, and the one found here also selects the adapter list and the index field below.
  if (text == nullptr || !info.resolve(text, nullptr, AI_PASSIVE | AI_NUMERICHOST, AF_UNSPEC)) return -1;
  DWORD index = 0;
  if (iphlp().GetBestInterfaceEx(info.get()->ai_addr, &index) != NO_ERROR) return PMS_NOT_SUPPORTED;
  int family = info.get()->ai_family;
  ULONG size = 0;
  if (iphlp().GetAdaptersAddresses(static_cast<ULONG>(family), kAdapterFlags, nullptr, nullptr, &size) !=
      ERROR_BUFFER_OVERFLOW)
    return -1;
  std::vector<std::uint64_t> block;
  try {
    block.assign((size + 7) / 8, 0);
  } catch (const std::bad_alloc&) {
    return PMS_NO_MEMORY;
  }
  auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(block.data());
  if (iphlp().GetAdaptersAddresses(static_cast<ULONG>(family), kAdapterFlags, nullptr, list, &size) != ERROR_SUCCESS)
    return -1;
  const IP_ADAPTER_UNICAST_ADDRESS* chosen = nullptr;
  for (const IP_ADAPTER_ADDRESSES* a = list; a != nullptr && chosen == nullptr; a = a->Next) {
    const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress;
    // Only the first unicast address of an adapter is considered, and it must be of the
    // destination's family, since it becomes the answer.
    if (u == nullptr || u->Address.lpSockaddr == nullptr || u->Address.lpSockaddr->sa_family != family) continue;
    // Windows keeps separate interface indexes for IPv4 and IPv6, so the field compared must
    // belong to the family that GetBestInterfaceEx was asked about.
    DWORD adapter_index = family == AF_INET6 ? a->Ipv6IfIndex : a->IfIndex;
    if (adapter_index == index) chosen = u;
  }
  if (chosen == nullptr) return -1;
  char host[PMC_HOST_BUFFER];
  // chosen points into block, so the buffer has to stay alive until the address has been written
  // out as text.
  if (ws.getnameinfo(chosen->Address.lpSockaddr, chosen->Address.iSockaddrLength, host, sizeof host, nullptr, 0,
                     NI_NUMERICHOST) != 0)
    return -1;
  int code = PMS_OK;
  CPmcNetworkAddress* address = pmc_create_network_address(&code);
  if (address == nullptr) return code;
  code = address->set(host, destination->get_protocol(), destination->get_port());
  if (code != PMS_OK) {
    address->release();
    return code;
  }
  *out = address;
  return PMS_OK;
}

// The process-wide IPv4 local-address finder over a table source.
class CPmcRouteFinder final : public IPmcLocalIpTables {
 public:
  // The tables came from the source, so they are released before it is destroyed.
  ~CPmcRouteFinder() override {
    release_tables();
    if (source_ != nullptr) source_->destroy();
  }

  void destroy() override { delete this; }
  PmcRouteTable* route_table(int* code) override {
    if (source_ == nullptr) return none<PmcRouteTable>(code);
    return source_->route_table(code);
  }
  std::uint32_t interface_count(int* code) override {
    if (source_ == nullptr) {
      pms_set_err(code, -8);
      return 0;
    }
    return source_->interface_count(code);
  }
  PmcInterfaceTable* interface_table(int* code) override {
    if (source_ == nullptr) return none<PmcInterfaceTable>(code);
    return source_->interface_table(code);
  }
  PmcIpAddressTable* ip_address_table(int* code) override {
    if (source_ == nullptr) return none<PmcIpAddressTable>(code);
    return source_->ip_address_table(code);
  }

  // The first openable source: IP Helper, else the extension agent.
  void open_source() {
    // The source is opened once and kept for later queries. If neither kind opens, source_ stays
    // null, the table methods answer -8, and the next query tries again.
    CPmcLockGuard guard(source_lock_);
    if (source_ != nullptr) return;
    source_ = pmc_open_ip_helper_tables(nullptr);
    if (source_ == nullptr) source_ = pmc_open_inet_mib_tables(nullptr);
  }

  // Clearing the pointers makes a repeated call harmless and makes interface_address read the
  // address table anew.
  void release_tables() {
    if (addresses_ != nullptr) addresses_->release();
    if (routes_ != nullptr) routes_->release();
    addresses_ = nullptr;
    routes_ = nullptr;
  }

  int query(IPmcNetworkAddress* destination, CPmcNetworkAddress** out);

 private:
  template <class T>
  static T* none(int* code) {
    pms_set_err(code, -8);
    return nullptr;
  }

  // The address of an interface (host order): 0 and true, -2 when the
  // interface has no address row, a read failure's code.
  int interface_address(std::uint32_t index, std::uint32_t* address) {
    // The address table is read when first needed and then shared by the remaining lookups of the
    // same query. If an interface has several rows, the first one in the table is taken.
    if (addresses_ == nullptr) {
      int code = PMS_OK;
      addresses_ = ip_address_table(&code);
      if (addresses_ == nullptr) return code == PMS_OK ? -8 : code;
    }
    for (std::size_t i = 0; i < addresses_->count(); ++i) {
      const PmcIpAddressRow* row = addresses_->at(i);
      if (row->interface_index == index) {
        *address = row->address;
        return PMS_OK;
      }
    }
    return PMS_BAD_ARGUMENT;
  }

  CPmcLock source_lock_;
  IPmcLocalIpTables* source_ = nullptr;
  PmcIpAddressTable* addresses_ = nullptr;
  PmcRouteTable* routes_ = nullptr;
};

// Reads the route table afresh and tries a host route, then the longest matching prefix, then the
// default route. The chosen route gives an interface, whose own address is the answer. The members
// used here have no lock of their own; pmc_route_local_address holds g_route_lock around the call.
int CPmcRouteFinder::query(IPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  release_tables();
  open_source();
  int code = PMS_OK;
  routes_ = route_table(&code);
  if (routes_ == nullptr) return code == PMS_OK ? -8 : code;
  CPmcNetworkAddress* result = pmc_create_network_address(&code);
  if (result == nullptr) return code;
  std::uint8_t b[4];
  // result already exists at this point, so each failing exit from here on must release it.
  if (!pmc_read_ipv4_text(destination->get_address_text(), b)) {
    result->release();
    return PMS_BAD_ARGUMENT;
  }
  std::uint32_t target = (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
                         (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
  bool found = false;
  std::uint32_t answer = 0;
  int failure = PMS_OK;
  // A host route first.
  for (std::size_t i = 0; i < routes_->count() && !found && failure == PMS_OK; ++i) {
    const PmcRouteRow* r = routes_->at(i);
    if (r->destination != target) continue;
    failure = interface_address(r->interface_index, &answer);
    found = failure == PMS_OK;
    if (!found) break;
  }
  // Then the longest prefix that holds the destination.
  if (!found && failure == PMS_OK) {
    std::uint32_t best_mask = 0;
    for (std::size_t i = 0; i < routes_->count(); ++i) {
      const PmcRouteRow* r = routes_->at(i);
      if (r->mask <= best_mask || (r->destination & r->mask) != (target & r->mask)) continue;
      std::uint32_t a = 0;
      failure = interface_address(r->interface_index, &a);
      if (failure != PMS_OK) break;
      best_mask = r->mask;
      answer = a;
      found = true;
    }
  }
  // Then the default route.
  if (!found && failure == PMS_OK) {
    for (std::size_t i = 0; i < routes_->count(); ++i) {
      const PmcRouteRow* r = routes_->at(i);
      // The first row with destination 0 decides alone; later default routes are not tried, even
      // if its interface has no address.
      if (r->destination != 0) continue;
      failure = interface_address(r->interface_index, &answer);
      found = failure == PMS_OK;
      break;
    }
  }
  // -1 means that no route fits, while a code from the address lookup is passed on unchanged.
  if (failure == PMS_OK && !found) failure = -1;
  if (failure == PMS_OK) {
    char text[16];
    // Turns the host-order number back into text: 0xC0A80105 gives 192.168.1.5. The longest result
    // has 15 characters, which with the terminator fills the 16 bytes.
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", answer >> 24, (answer >> 16) & 0xFF, (answer >> 8) & 0xFF,
                  answer & 0xFF);
    failure = result->set(text, destination->get_protocol(), destination->get_port());
  }
  release_tables();
  if (failure != PMS_OK) {
    result->release();
    return failure;
  }
  *out = result;
  return PMS_OK;
}

// Guards the finder pointer and each whole query. It is declared before the keeper, so it is
// destroyed after it and can still be taken by the reset at exit.
CPmcLock g_route_lock;
CPmcRouteFinder* g_route_finder = nullptr;

struct RouteFinderKeeper {
  ~RouteFinderKeeper() { pmc_route_finder_reset(); }
} g_route_finder_keeper;

}  // namespace

// Queries run one at a time, since the finder keeps the tables of the running query in its
// members. The finder is created on the first call and kept for later ones.
int pmc_route_local_address(IPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  CPmcLockGuard guard(g_route_lock);
  if (g_route_finder == nullptr) {
    g_route_finder = new (std::nothrow) CPmcRouteFinder;
    if (g_route_finder == nullptr) return PMS_NO_MEMORY;
  }
  if (destination == nullptr || out == nullptr || !destination->is_valid()) return PMS_BAD_ARGUMENT;
  *out = nullptr;
  // IPX destinations are also sent here by pmc_adapter_local_address_to and end with this code.
  if (destination->get_protocol() != IPmcNetworkAddress::PROTOCOL_UDP_IPV4) return PMS_NOT_SUPPORTED;
  return g_route_finder->query(destination, out);
}

// Destroys the finder together with its table source; the next query builds both again. Calling it
// with no finder does nothing.
void pmc_route_finder_reset() {
  CPmcLockGuard guard(g_route_lock);
  if (g_route_finder != nullptr) g_route_finder->destroy();
  g_route_finder = nullptr;
}

// Picks the method by the destination's protocol. On success the caller owns *out, which carries a
// local address with the destination's protocol and port.
int pmc_adapter_local_address_to(IPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  if (destination == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
  switch (destination->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV4:
    case IPmcNetworkAddress::PROTOCOL_IPX:
      return pmc_route_local_address(destination, out);
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV6:
      return local_address_v6(destination, out);
    default:
      return PMS_BAD_ARGUMENT;
  }
}
