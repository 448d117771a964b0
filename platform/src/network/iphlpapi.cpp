// IP Helper over the host model.
#include "platform/iphlpapi.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../library/ansi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/network.h"

namespace plat {
namespace {

DWORD NetworkOrder(const IpAddress& a) {
  DWORD v;
  std::memcpy(&v, a.bytes.data(), 4);
  return v;
}

// Sets the leading bits from the high end: 20 gives FF FF F0 and zeros after it. The limit of 128
// keeps the index inside the 16 address bytes; an IPv4 caller has to stay within 32 itself.
IpAddress MaskOf(int prefix_length, int family) {
  IpAddress m;
  m.family = family;
  for (int i = 0; i < prefix_length && i < 128; ++i)
    m.bytes[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return m;
}

IpAddress Masked(const IpAddress& a, int prefix_length) {
  IpAddress out = a;
  IpAddress m = MaskOf(prefix_length, a.family);
  for (std::size_t i = 0; i < 16; ++i) out.bytes[i] &= m.bytes[i];
  out.scope_id = 0;
  return out;
}

// The capacity must be at least 1: the terminator needs a place, and 0 - 1 would wrap to a huge
// limit. Longer text is cut at the length that ansi::CutLength returns, and the terminator goes
// right there.
void CopyText(char* out, std::size_t capacity, const std::string& text) {
  std::size_t n = ansi::CutLength(text, capacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool HasFamily(const NetworkAdapter& a, int family) {
  for (const auto& u : a.addresses)
    if (u.address.family == family) return true;
  return false;
}

// IPv4 on an adapter: it has an IPv4 address, or no address at all.
bool V4Enabled(const NetworkAdapter& a) { return a.addresses.empty() || HasFamily(a, kAddressFamilyIPv4); }
// An adapter without addresses counts as enabled for both families and is listed for AF_INET and
// AF_INET6 alike. One that has just IPv4 addresses is left out for AF_INET6.
bool V6Enabled(const NetworkAdapter& a) { return a.addresses.empty() || HasFamily(a, kAddressFamilyIPv6); }

// Places pieces in the caller's buffer, 8-byte aligned; with no buffer it
// only measures.
class Arena {
 public:
  // The class knows no capacity. A real buffer must be at least as large as Used() reported after
  // an identical measuring pass, and must itself be 8-byte aligned for the pieces to be aligned.
  explicit Arena(unsigned char* base) : base_(base) {}
  template <typename T>
  T* Take(std::size_t bytes = sizeof(T)) {
    // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16. It is done with or without a
    // buffer, so measured and placed offsets agree.
    used_ = (used_ + 7) & ~static_cast<std::size_t>(7);
    T* p = base_ ? reinterpret_cast<T*>(base_ + used_) : nullptr;
    used_ += bytes;
    return p;
  }
  std::size_t Used() const { return used_; }

 private:
  unsigned char* base_;
  std::size_t used_ = 0;
};

// The size includes the terminator, so empty text still takes one WCHAR and gets a real pointer in
// the writing pass.
WCHAR* TakeWide(Arena& arena, const std::u16string& text) {
  WCHAR* p = arena.Take<WCHAR>((text.size() + 1) * sizeof(WCHAR));
  if (p) {
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  return p;
}

// Reports the structure size through length even while measuring. It writes just the family,
// address and scope; the port and other fields keep what the buffer held, which
// GetAdaptersAddresses has zeroed beforehand.
SOCKADDR* TakeSockaddr(Arena& arena, const IpAddress& a, DWORD adapter_index, INT* length) {
  if (a.IsV4()) {
    auto* sin = arena.Take<SOCKADDR_IN>();
    *length = sizeof(SOCKADDR_IN);
    if (sin) {
      sin->sin_family = AF_INET;
      std::memcpy(&sin->sin_addr, a.bytes.data(), 4);
    }
    return reinterpret_cast<SOCKADDR*>(sin);
  }
  auto* sin6 = arena.Take<SOCKADDR_IN6>();
  *length = sizeof(SOCKADDR_IN6);
  if (sin6) {
    sin6->sin6_family = AF_INET6;
    std::memcpy(&sin6->sin6_addr, a.bytes.data(), 16);
    // The address's own scope wins. Otherwise link-local and loopback addresses get the adapter
    // index and others get 0. The prefix list passes 0 as the index, so a masked link-local prefix
    // carries no scope.
    sin6->sin6_scope_id = a.scope_id ? a.scope_id : (a.IsLinkLocal() || a.IsLoopback() ? adapter_index : 0);
  }
  return reinterpret_cast<SOCKADDR*>(sin6);
}

// Lays out (or measures) the list of GetAdaptersAddresses.
void LayOutAddresses(const std::vector<const NetworkAdapter*>& adapters, ULONG family, ULONG flags, Arena& arena) {
  // This runs twice over the same input, first to measure and then to write, and both runs must
  // make the same Take calls in the same order. So each piece is taken before its null test, and
  // no condition around a Take may depend on whether there is a buffer.
  IP_ADAPTER_ADDRESSES* previous = nullptr;
  for (const NetworkAdapter* a : adapters) {
    auto* out = arena.Take<IP_ADAPTER_ADDRESSES>();
    if (out) {
      std::memset(out, 0, sizeof *out);
      out->Length = sizeof(IP_ADAPTER_ADDRESSES);
      // An index of 0 tells the reader that the adapter does not run that family.
      out->IfIndex = V4Enabled(*a) ? a->index : 0;
      out->Ipv6IfIndex = V6Enabled(*a) ? a->index : 0;
      // PhysicalAddress is a fixed array, so a longer hardware address is cut, and the length
      // stored below is the cut one.
      std::size_t n = std::min<std::size_t>(a->hardware_address.size(), MAX_ADAPTER_ADDRESS_LENGTH);
      if (n) std::memcpy(out->PhysicalAddress, a->hardware_address.data(), n);
      out->PhysicalAddressLength = static_cast<ULONG>(n);
      out->Flags = (a->dhcp_enabled ? IP_ADAPTER_DHCP_ENABLED : 0) | (V4Enabled(*a) ? IP_ADAPTER_IPV4_ENABLED : 0) |
                   (V6Enabled(*a) ? IP_ADAPTER_IPV6_ENABLED : 0);
      out->Mtu = a->mtu;
      out->IfType = a->type;
      out->OperStatus = a->up ? IfOperStatusUp : IfOperStatusDown;
      // For levels 1 to 4 an adapter is a zone of its own, named by its index. Levels 5 and 8 give
      // the listed adapters the same zone, 1.
      for (int scope = 1; scope <= 4; ++scope) out->ZoneIndices[scope] = a->index;
      out->ZoneIndices[5] = 1;
      out->ZoneIndices[8] = 1;
      out->TransmitLinkSpeed = a->speed;
      out->ReceiveLinkSpeed = a->speed;
      out->Luid.Info.NetLuidIndex = a->index & 0xFFFFFF;
      out->Luid.Info.IfType = a->type & 0xFFFF;
      out->CompartmentId = 1;
      // Strings and address lists lie between the entries, so a reader must follow Next and cannot
      // step through them as an array. The last entry keeps the null from the memset.
      if (previous) previous->Next = out;
      previous = out;
    }
    char* name = arena.Take<char>(a->name.size() + 1);
    if (name) std::memcpy(name, a->name.c_str(), a->name.size() + 1);
    WCHAR* dns_suffix = TakeWide(arena, u"");
    WCHAR* description = TakeWide(arena, a->description);
    // Skipping the friendly name stores an empty string, not a null pointer, so a reader still
    // finds terminated text.
    WCHAR* friendly = TakeWide(arena, (flags & GAA_FLAG_SKIP_FRIENDLY_NAME) ? std::u16string() : a->friendly_name);
    if (out) {
      out->AdapterName = name;
      out->DnsSuffix = dns_suffix;
      out->Description = description;
      out->FriendlyName = friendly;
    }
    // Filtered once and used for both the unicast and the prefix list. The prefixes can therefore
    // be listed even when GAA_FLAG_SKIP_UNICAST drops the addresses.
    std::vector<const UnicastAddress*> unicast;
    for (const auto& u : a->addresses)
      if (family == AF_UNSPEC || static_cast<ULONG>(u.address.family) == family) unicast.push_back(&u);
    if (!(flags & GAA_FLAG_SKIP_UNICAST)) {
      // Points at the pointer to fill next: first the list head, then the Next of the entry just
      // added, which keeps the entries in order. It is null while measuring, and the continue
      // below keeps it from being used.
      IP_ADAPTER_UNICAST_ADDRESS** link = out ? &out->FirstUnicastAddress : nullptr;
      for (const UnicastAddress* u : unicast) {
        auto* entry = arena.Take<IP_ADAPTER_UNICAST_ADDRESS>();
        INT length = 0;
        SOCKADDR* sa = TakeSockaddr(arena, u->address, a->index, &length);
        if (!entry) continue;
        std::memset(entry, 0, sizeof *entry);
        entry->Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
        bool special = u->address.IsLoopback() || u->address.IsLinkLocal();
        entry->Flags = special ? 0 : IP_ADAPTER_ADDRESS_DNS_ELIGIBLE;
        entry->Address.lpSockaddr = sa;
        entry->Address.iSockaddrLength = length;
        bool dhcp = a->dhcp_enabled && u->address.IsV4() && !special;
        entry->PrefixOrigin = u->address.IsLoopback() || u->address.IsLinkLocal() ? IpPrefixOriginWellKnown
                              : dhcp                                              ? IpPrefixOriginDhcp
                                                                                  : IpPrefixOriginManual;
        entry->SuffixOrigin = u->address.IsLoopback()                         ? IpSuffixOriginWellKnown
                              : u->address.IsLinkLocal() && u->address.IsV6() ? IpSuffixOriginLinkLayerAddress
                              : dhcp                                          ? IpSuffixOriginDhcp
                                                                              : IpSuffixOriginManual;
        entry->DadState = IpDadStatePreferred;
        entry->ValidLifetime = 0xFFFFFFFFu;
        entry->PreferredLifetime = 0xFFFFFFFFu;
        entry->LeaseLifetime = 0xFFFFFFFFu;
        entry->OnLinkPrefixLength = u->prefix_length;
        *link = entry;
        link = &entry->Next;
      }
    }
    if (flags & GAA_FLAG_INCLUDE_PREFIX) {
      IP_ADAPTER_PREFIX** link = out ? &out->FirstPrefix : nullptr;
      for (const UnicastAddress* u : unicast) {
        auto* entry = arena.Take<IP_ADAPTER_PREFIX>();
        INT length = 0;
        SOCKADDR* sa = TakeSockaddr(arena, Masked(u->address, u->prefix_length), 0, &length);
        if (!entry) continue;
        std::memset(entry, 0, sizeof *entry);
        entry->Length = sizeof(IP_ADAPTER_PREFIX);
        entry->Address.lpSockaddr = sa;
        entry->Address.iSockaddrLength = length;
        entry->PrefixLength = u->prefix_length;
        *link = entry;
        link = &entry->Next;
      }
    }
    if (flags & GAA_FLAG_INCLUDE_GATEWAYS) {
      IP_ADAPTER_GATEWAY_ADDRESS** link = out ? &out->FirstGatewayAddress : nullptr;
      for (const IpAddress& g : a->gateways) {
        // Gateways need their own family test, because the list built above filters just the
        // adapter's addresses.
        if (family != AF_UNSPEC && static_cast<ULONG>(g.family) != family) continue;
        auto* entry = arena.Take<IP_ADAPTER_GATEWAY_ADDRESS>();
        INT length = 0;
        SOCKADDR* sa = TakeSockaddr(arena, g, a->index, &length);
        if (!entry) continue;
        std::memset(entry, 0, sizeof *entry);
        entry->Length = sizeof(IP_ADAPTER_GATEWAY_ADDRESS);
        entry->Address.lpSockaddr = sa;
        entry->Address.iSockaddrLength = length;
        *link = entry;
        link = &entry->Next;
      }
    }
  }
}

// Tries an adapter that owns the destination, then a loopback adapter for loopback destinations,
// then the route table. If there is no loopback adapter, a loopback destination goes on to the
// routes, whereas BestV6 gives up there.
std::optional<DWORD> BestV4(const NetworkHost& host, const IpAddress& destination) {
  for (const auto& a : host.adapters)
    for (const auto& u : a.addresses)
      if (u.address.SameAddress(destination)) return a.index;
  if (destination.IsLoopback())
    for (const auto& a : host.adapters)
      if (a.type == kIfTypeSoftwareLoopback) return a.index;
  const Ipv4Route* best = nullptr;
  std::uint32_t d = destination.V4Value();
  for (const auto& r : host.routes) {
    std::uint32_t mask = r.mask.V4Value();
    // Both sides are masked before comparing. With mask 0 both become 0, so a default route
    // matches any destination.
    if ((d & mask) != (r.destination.V4Value() & mask)) continue;
    if (!best || mask > best->mask.V4Value() || (mask == best->mask.V4Value() && r.metric < best->metric)) best = &r;
  }
  if (best) return best->interface_index;
  return std::nullopt;
}

// The route list holds IPv4 routes, so the choice for IPv6 rests on the adapters and their
// addresses alone.
std::optional<DWORD> BestV6(const NetworkHost& host, const IpAddress& destination) {
  for (const auto& a : host.adapters)
    for (const auto& u : a.addresses)
      if (u.address.SameAddress(destination)) return a.index;
  if (destination.IsLoopback()) {
    for (const auto& a : host.adapters)
      if (a.type == kIfTypeSoftwareLoopback) return a.index;
    return std::nullopt;
  }
  if (destination.IsLinkLocal()) {
    // Link-local addresses repeat on every link, so the address cannot tell which adapter is
    // meant. A nonzero scope id must equal an adapter's index, or there is no result; without one,
    // the first running non-loopback adapter that has an IPv6 address is taken.
    for (const auto& a : host.adapters)
      if (destination.scope_id ? a.index == destination.scope_id
                               : (a.up && a.type != kIfTypeSoftwareLoopback && HasFamily(a, kAddressFamilyIPv6)))
        return a.index;
    return std::nullopt;
  }
  // For other destinations the order of host.adapters decides: the first running adapter with an
  // IPv6 address beyond link-local and loopback is taken, without comparing prefixes.
  for (const auto& a : host.adapters) {
    if (!a.up || a.type == kIfTypeSoftwareLoopback) continue;
    for (const auto& u : a.addresses)
      if (u.address.IsV6() && !u.address.IsLinkLocal() && !u.address.IsLoopback()) return a.index;
  }
  return std::nullopt;
}

// Shared last step of the table calls. It reads size without a null test, so each caller checks
// that first. Row must be the element type of the table's array, as the rows are copied as raw
// bytes.
template <typename Table, typename Row>
DWORD DeliverTable(const std::vector<Row>& rows, Table* table, PULONG size) {
  // offsetof counts just what precedes the rows, so an empty table needs no room for a row. With a
  // 4-byte count and 24-byte rows, three rows need 4 + 72 = 76 bytes.
  ULONG needed = static_cast<ULONG>(offsetof(Table, table) + rows.size() * sizeof(Row));
  if (!table || *size < needed) {
    *size = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  table->dwNumEntries = static_cast<DWORD>(rows.size());
  if (!rows.empty()) std::memcpy(table->table, rows.data(), rows.size() * sizeof(Row));
  return NO_ERROR;
}

}  // namespace

namespace iphlp {

// Fills one block: the array of adapters first, then the address entries that do not fit inside
// them. The usual use is one call for the size and one with the buffer. The host is read anew each
// time, so the second call can again ask for more.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  NetworkHost host = CurrentNetworkHost();
  std::vector<const NetworkAdapter*> list;
  for (const auto& a : host.adapters)
    if (a.type != kIfTypeSoftwareLoopback) list.push_back(&a);
  if (list.empty()) return ERROR_NO_DATA;
  std::size_t extra = 0;
  for (const auto* a : list) {
    // The first address and the first gateway live inside the adapter entry, and the others need
    // extra entries: three addresses and one gateway add 2 + 0. The tests keep the unsigned v4 - 1
    // from wrapping when there are none.
    std::size_t v4 = 0, gateways = 0;
    for (const auto& u : a->addresses) v4 += u.address.IsV4();
    for (const auto& g : a->gateways) gateways += g.IsV4();
    extra += (v4 > 1 ? v4 - 1 : 0) + (gateways > 1 ? gateways - 1 : 0);
  }
  ULONG needed = static_cast<ULONG>(list.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING));
  if (!info || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // Zeroing provides the null Next that ends each address list, since fill sets Next just when it
  // adds an entry.
  std::memset(info, 0, needed);
  // A cursor into the extra entries, carried on across adapters and both fill calls. It advances
  // once per extra entry counted above, so the counting and the filling must use the same IPv4
  // filter or the block overruns.
  auto* strings = reinterpret_cast<IP_ADDR_STRING*>(info + list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const NetworkAdapter& a = *list[i];
    IP_ADAPTER_INFO& out = info[i];
    out.Next = i + 1 < list.size() ? &info[i + 1] : nullptr;
    out.ComboIndex = a.index;
    CopyText(out.AdapterName, sizeof out.AdapterName, a.name);
    CopyText(out.Description, sizeof out.Description, ansi::FromWide(a.description));
    std::size_t n = std::min<std::size_t>(a.hardware_address.size(), MAX_ADAPTER_ADDRESS_LENGTH);
    if (n) std::memcpy(out.Address, a.hardware_address.data(), n);
    out.AddressLength = static_cast<UINT>(n);
    out.Index = a.index;
    out.Type = a.type;
    out.DhcpEnabled = a.dhcp_enabled ? 1 : 0;
    // Address and gateway lists: the first entry in place, the others after
    // the adapters; "0.0.0.0" when there is none.
    auto fill = [&](IP_ADDR_STRING* head, const std::vector<std::pair<IpAddress, int>>& items) {
      // Written first as a placeholder; item 0 then overwrites it if there is one.
      CopyText(head->IpAddress.String, sizeof head->IpAddress.String, "0.0.0.0");
      CopyText(head->IpMask.String, sizeof head->IpMask.String, "0.0.0.0");
      IP_ADDR_STRING* cur = head;
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) {
          cur->Next = strings;
          cur = strings++;
        }
        CopyText(cur->IpAddress.String, sizeof cur->IpAddress.String, items[k].first.ToString());
        CopyText(cur->IpMask.String, sizeof cur->IpMask.String, MaskOf(items[k].second, kAddressFamilyIPv4).ToString());
        cur->Context = a.index;
      }
    };
    std::vector<std::pair<IpAddress, int>> v4, gateways;
    for (const auto& u : a.addresses)
      if (u.address.IsV4()) v4.push_back({u.address, u.prefix_length});
    // A gateway has no prefix length of its own; 32 makes its mask 255.255.255.255.
    for (const auto& g : a.gateways)
      if (g.IsV4()) gateways.push_back({g, 32});
    fill(&out.IpAddressList, v4);
    fill(&out.GatewayList, gateways);
  }
  return ERROR_SUCCESS;
}

// The unnamed argument is the reserved one and is ignored. An unknown family fails before the host
// is read, and ERROR_NO_DATA leaves the size as it was.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID, PIP_ADAPTER_ADDRESSES addresses, PULONG size) {
  if (!size || (family != AF_UNSPEC && family != AF_INET && family != AF_INET6)) return ERROR_INVALID_PARAMETER;
  NetworkHost host = CurrentNetworkHost();
  std::vector<const NetworkAdapter*> list;
  for (const auto& a : host.adapters) {
    bool listed = family == AF_UNSPEC || (family == AF_INET ? V4Enabled(a) : V6Enabled(a));
    if (listed) list.push_back(&a);
  }
  if (list.empty()) return ERROR_NO_DATA;
  // Measuring and writing share one host snapshot, so the second layout cannot need more than the
  // first one found.
  Arena measure(nullptr);
  LayOutAddresses(list, family, flags, measure);
  ULONG needed = static_cast<ULONG>(measure.Used());
  if (!addresses || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // The layout leaves ports, unused sockaddr fields and alignment gaps alone, so they must be zero
  // before it runs.
  std::memset(addresses, 0, needed);
  Arena arena(reinterpret_cast<unsigned char*>(addresses));
  LayOutAddresses(list, family, flags, arena);
  return ERROR_SUCCESS;
}

DWORD GetBestInterface(IPAddr destination, PDWORD best_index) {
  if (!best_index) return ERROR_INVALID_PARAMETER;
  IpAddress d;
  // The argument is already in network order, so its bytes are copied as they lie, without a swap.
  std::memcpy(d.bytes.data(), &destination, 4);
  auto index = BestV4(CurrentNetworkHost(), d);
  // The caller's index is left untouched on failure.
  if (!index) return ERROR_NETWORK_UNREACHABLE;
  *best_index = *index;
  return NO_ERROR;
}

// Looks at sa_family before casting, so the caller must supply a structure as large as its family
// calls for.
DWORD GetBestInterfaceEx(SOCKADDR* destination, PDWORD best_index) {
  if (!destination || !best_index) return ERROR_INVALID_PARAMETER;
  IpAddress d;
  std::optional<DWORD> index;
  if (destination->sa_family == AF_INET) {
    std::memcpy(d.bytes.data(), &reinterpret_cast<SOCKADDR_IN*>(destination)->sin_addr, 4);
    index = BestV4(CurrentNetworkHost(), d);
  } else if (destination->sa_family == AF_INET6) {
    const auto* sin6 = reinterpret_cast<SOCKADDR_IN6*>(destination);
    d.family = kAddressFamilyIPv6;
    std::memcpy(d.bytes.data(), &sin6->sin6_addr, 16);
    // BestV6 needs the scope to pick the adapter for a link-local destination.
    d.scope_id = sin6->sin6_scope_id;
    index = BestV6(CurrentNetworkHost(), d);
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  if (!index) return ERROR_NETWORK_UNREACHABLE;
  *best_index = *index;
  return NO_ERROR;
}

DWORD GetIpForwardTable(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  NetworkHost host = CurrentNetworkHost();
  if (host.routes.empty()) return ERROR_NO_DATA;
  std::vector<Ipv4Route> routes = host.routes;
  // Without order the rows keep the sequence of the host model. The comparison uses V4Value and
  // not the DWORDs of the rows, which are in network order.
  if (order)
    std::stable_sort(routes.begin(), routes.end(), [](const Ipv4Route& x, const Ipv4Route& y) {
      if (x.destination.V4Value() != y.destination.V4Value()) return x.destination.V4Value() < y.destination.V4Value();
      if (x.mask.V4Value() != y.mask.V4Value()) return x.mask.V4Value() < y.mask.V4Value();
      return x.next_hop.V4Value() < y.next_hop.V4Value();
    });
  std::vector<MIB_IPFORWARDROW> rows;
  for (const auto& r : routes) {
    MIB_IPFORWARDROW row{};
    row.dwForwardDest = NetworkOrder(r.destination);
    row.dwForwardMask = NetworkOrder(r.mask);
    row.dwForwardNextHop = NetworkOrder(r.next_hop);
    row.dwForwardIfIndex = r.interface_index;
    row.dwForwardType = r.type;
    row.dwForwardProto = r.protocol;
    row.dwForwardMetric1 = r.metric;
    // The host model has one metric per route; the other four fields hold all ones.
    row.dwForwardMetric2 = row.dwForwardMetric3 = row.dwForwardMetric4 = row.dwForwardMetric5 = 0xFFFFFFFFu;
    rows.push_back(row);
  }
  return DeliverTable(rows, table, size);
}

// Loopback adapters count too, so the number can be larger than the list from GetAdaptersInfo.
DWORD GetNumberOfInterfaces(PDWORD count) {
  if (!count) return ERROR_INVALID_PARAMETER;
  *count = static_cast<DWORD>(CurrentNetworkHost().adapters.size());
  return NO_ERROR;
}

// A host without adapters yields a table with zero rows, where GetIpForwardTable answers
// ERROR_NO_DATA for no routes.
DWORD GetIfTable(PMIB_IFTABLE table, PULONG size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  NetworkHost host = CurrentNetworkHost();
  std::vector<const NetworkAdapter*> list;
  for (const auto& a : host.adapters) list.push_back(&a);
  if (order) std::stable_sort(list.begin(), list.end(), [](auto* x, auto* y) { return x->index < y->index; });
  std::vector<MIB_IFROW> rows;
  for (const auto* a : list) {
    MIB_IFROW row{};
    // Cut one short of the array so that the terminator, copied by the + 1 below, still fits.
    std::u16string name = ToUtf16(a->name).substr(0, MAX_INTERFACE_NAME_LEN - 1);
    std::memcpy(row.wszName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    row.dwIndex = a->index;
    row.dwType = a->type;
    row.dwMtu = a->mtu;
    row.dwSpeed = static_cast<DWORD>(std::min<std::uint64_t>(a->speed, 0xFFFFFFFFu));
    std::size_t n = std::min<std::size_t>(a->hardware_address.size(), MAXLEN_PHYSADDR);
    if (n) std::memcpy(row.bPhysAddr, a->hardware_address.data(), n);
    row.dwPhysAddrLen = static_cast<DWORD>(n);
    row.dwAdminStatus = MIB_IF_ADMIN_STATUS_UP;
    row.dwOperStatus = a->up ? MIB_IF_OPER_STATUS_OPERATIONAL : MIB_IF_OPER_STATUS_NON_OPERATIONAL;
    std::string description = ansi::FromWide(a->description);
    CopyText(reinterpret_cast<char*>(row.bDescr), sizeof row.bDescr, description);
    // Measured in the row after any cut, so it describes the stored text, and it counts the
    // terminator: "eth0" gives 5.
    row.dwDescrLen = static_cast<DWORD>(std::strlen(reinterpret_cast<char*>(row.bDescr)) + 1);
    rows.push_back(row);
  }
  return DeliverTable(rows, table, size);
}

DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  NetworkHost host = CurrentNetworkHost();
  std::vector<MIB_IPADDRROW> rows;
  for (const auto& a : host.adapters) {
    // Reset per adapter, so the first IPv4 address of each one is marked primary. IPv6 addresses
    // are skipped before the flag is cleared and do not use it up.
    bool first = true;
    for (const auto& u : a.addresses) {
      if (!u.address.IsV4()) continue;
      MIB_IPADDRROW row{};
      row.dwAddr = NetworkOrder(u.address);
      row.dwIndex = a.index;
      row.dwMask = NetworkOrder(MaskOf(u.prefix_length, kAddressFamilyIPv4));
      row.dwBCastAddr = 1;
      row.dwReasmSize = 65535;
      row.wType = static_cast<USHORT>((first ? MIB_IPADDR_PRIMARY : 0) | (a.up ? 0 : MIB_IPADDR_DISCONNECTED) |
                                      (a.dhcp_enabled ? MIB_IPADDR_DYNAMIC : 0));
      first = false;
      rows.push_back(row);
    }
  }
  if (order)
    std::stable_sort(rows.begin(), rows.end(), [](const MIB_IPADDRROW& x, const MIB_IPADDRROW& y) {
      auto host_order = [](DWORD v) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
               (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
      };
      return host_order(x.dwAddr) < host_order(y.dwAddr);
    });
  return DeliverTable(rows, table, size);
}

}  // namespace iphlp
}  // namespace plat

extern "C" {

// The C entry points carry the Windows names without C++ mangling and pass their arguments on
// unchanged; the checks are in plat::iphlp.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size) {
  return plat::iphlp::GetAdaptersInfo(adapter_info, size);
}
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses, PULONG size) {
  return plat::iphlp::GetAdaptersAddresses(family, flags, reserved, addresses, size);
}
DWORD GetBestInterface(IPAddr destination, PDWORD best_index) {
  return plat::iphlp::GetBestInterface(destination, best_index);
}
DWORD GetBestInterfaceEx(SOCKADDR* destination, PDWORD best_index) {
  return plat::iphlp::GetBestInterfaceEx(destination, best_index);
}
DWORD GetIpForwardTable(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order) {
  return plat::iphlp::GetIpForwardTable(table, size, order);
}
DWORD GetNumberOfInterfaces(PDWORD count) { return plat::iphlp::GetNumberOfInterfaces(count); }
DWORD GetIfTable(PMIB_IFTABLE table, PULONG size, BOOL order) { return plat::iphlp::GetIfTable(table, size, order); }
DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order) {
  return plat::iphlp::GetIpAddrTable(table, size, order);
}

}  // extern "C"
