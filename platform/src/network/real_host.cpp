// The real machine as a host model: read from the C library and from /sys and
// /proc, never from the network.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/layer.h"
#include "platform/network.h"

namespace plat {
namespace {

// Builds a NetworkHost snapshot of this machine in three steps that must run in order. The
// getifaddrs list first yields one adapter per interface name, with its addresses; /proc/net/route
// then adds IPv4 routes and gateways to those adapters; a last loop orders the addresses that the
// host's own name resolves to. The name-to-index map made in the first step is what ties a route
// line to its adapter. The helpers turn sysfs text and socket addresses into model values, and an
// unreadable file reads as an empty line, so the field it feeds keeps a default.
std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Writes *value only on success, so a caller's default survives a missing or non-numeric file.
// Parsing stops at the first non-digit, and text with no leading number fails.
bool ReadNumber(const std::string& path, std::uint64_t* value) {
  std::string line = ReadLine(path);
  if (line.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(line.c_str(), &end, 10);
  if (end == line.c_str()) return false;
  *value = v;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int PrefixLength(const sockaddr* mask) {
  if (!mask) return 0;
  const unsigned char* p;
  std::size_t n;
  if (mask->sa_family == AF_INET) {
    p = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
    n = 4;
  } else {
    p = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr);
    n = 16;
  }
  int bits = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (int b = 7; b >= 0; --b)
      if (p[i] & (1 << b)) ++bits;
  return bits;
}

// Gives no value for a null address or another family. On Linux getifaddrs also lists link-layer
// (AF_PACKET) entries; those still create an adapter in the caller but add no address to it.
std::optional<IpAddress> FromSockaddr(const sockaddr* sa) {
  if (!sa) return std::nullopt;
  IpAddress a;
  if (sa->sa_family == AF_INET) {
    a.family = kAddressFamilyIPv4;
    std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
    return a;
  }
  if (sa->sa_family == AF_INET6) {
    const auto* s6 = reinterpret_cast<const sockaddr_in6*>(sa);
    a.family = kAddressFamilyIPv6;
    std::memcpy(a.bytes.data(), &s6->sin6_addr, 16);
    a.scope_id = s6->sin6_scope_id;
    return a;
  }
  return std::nullopt;
}

// /sys/class/net/<if>/type is the ARP hardware type.
DWORD InterfaceType(const std::string& name) {
  std::string base = "/sys/class/net/" + name;
  std::uint64_t arp = 0;
  if (!ReadNumber(base + "/type", &arp)) return kIfTypeOther;
  switch (arp) {
    case 772:  // ARPHRD_LOOPBACK
      return kIfTypeSoftwareLoopback;
    case 1:  // ARPHRD_ETHER
      // Wireless cards report the Ethernet type as well, so the presence of either sysfs entry is
      // what tells them apart.
      return Exists(base + "/wireless") || Exists(base + "/phy80211") ? kIfTypeIeee80211 : kIfTypeEthernet;
    case 512:  // ARPHRD_PPP
      return kIfTypePpp;
    case 768:    // ARPHRD_TUNNEL
    case 769:    // ARPHRD_TUNNEL6
    case 776:    // ARPHRD_SIT
    case 778:    // ARPHRD_IPGRE
    case 65534:  // ARPHRD_NONE (tun)
      return kIfTypeTunnel;
    default:
      return kIfTypeOther;
  }
}

// Skips the separators and pairs up hex digits, so "02:1a" gives 0x02, 0x1A. An unreadable file
// gives an empty vector, the same answer as an all-zero address.
std::vector<std::uint8_t> HardwareAddress(const std::string& name) {
  std::vector<std::uint8_t> out;
  std::string text = ReadLine("/sys/class/net/" + name + "/address");
  unsigned value = 0;
  int digits = 0;
  for (char c : text) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) continue;
    value = value * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<std::uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  bool all_zero = true;
  for (auto b : out) all_zero = all_zero && b == 0;
  if (all_zero) out.clear();  // the loopback's 00:00:00:00:00:00
  return out;
}

IpAddress FromRouteHex(const std::string& hex) {
  // /proc/net/route prints the address as the host's 32-bit number: on a
  // little-endian machine the bytes come out reversed.
  std::uint32_t v = static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
  IpAddress a;
  // Copying the number's memory undoes the reversal: "0100A8C0" on a little-endian machine is
  // stored as C0 A8 00 01, which is 192.168.0.1.
  std::memcpy(a.bytes.data(), &v, 4);
  return a;
}

}  // namespace

NetworkHost ReadRealNetworkHost() {
  NetworkHost host;
  char name[256] = {};
  // The zeroed buffer and the byte held back keep the name terminated even if the C library cuts
  // it short.
  if (::gethostname(name, sizeof name - 1) == 0) host.host_name = name;

  std::map<std::string, std::size_t> by_name;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    // The list has one entry per interface and address, so a name comes up several times. The
    // first entry creates the adapter and later ones only add addresses.
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_name) continue;
      std::string ifname = i->ifa_name;
      auto it = by_name.find(ifname);
      if (it == by_name.end()) {
        NetworkAdapter a;
        a.name = ifname;
        a.description = ToUtf16(ifname);
        a.friendly_name = ToUtf16(ifname);
        std::uint64_t v = 0;
        a.index = ::if_nametoindex(ifname.c_str());
        a.type = InterfaceType(ifname);
        a.hardware_address = HardwareAddress(ifname);
        if (ReadNumber("/sys/class/net/" + ifname + "/mtu", &v)) a.mtu = static_cast<DWORD>(v);
        std::string state = ReadLine("/sys/class/net/" + ifname + "/operstate");
        // Loopback and some virtual interfaces report "unknown", and a missing file reads as
        // empty. Both count as working as long as IFF_UP is set.
        a.up = (i->ifa_flags & IFF_UP) && (state == "up" || state == "unknown" || state.empty());
        // The file holds megabits per second: 1000 becomes 1000000000. An unknown speed of "-1"
        // wraps to a huge unsigned number, which the upper bound rejects.
        if (ReadNumber("/sys/class/net/" + ifname + "/speed", &v) && v > 0 && v < 10000000) a.speed = v * 1000000;
        // The size before push_back is the new adapter's index. An index stays valid when the
        // vector grows, where a pointer would not.
        it = by_name.emplace(ifname, host.adapters.size()).first;
        host.adapters.push_back(std::move(a));
      }
      if (auto address = FromSockaddr(i->ifa_addr)) {
        UnicastAddress u;
        u.address = *address;
        u.prefix_length = static_cast<std::uint8_t>(PrefixLength(i->ifa_netmask));
        host.adapters[it->second].addresses.push_back(u);
      }
    }
    ::freeifaddrs(list);
  }

  // The routes, and the gateways of the default routes.
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string ifname, destination, gateway, flags, refcnt, use, metric, mask;
    // A line with fewer than eight fields is skipped; columns after the mask are ignored.
    if (!(fields >> ifname >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    unsigned long route_flags = std::strtoul(flags.c_str(), nullptr, 16);
    if (!(route_flags & 0x1)) continue;  // RTF_UP
    Ipv4Route r;
    r.destination = FromRouteHex(destination);
    r.mask = FromRouteHex(mask);
    r.next_hop = FromRouteHex(gateway);
    r.metric = static_cast<DWORD>(std::strtoul(metric.c_str(), nullptr, 10));
    r.type = (route_flags & 0x2) ? 4 : 3;  // RTF_GATEWAY: indirect
    auto it = by_name.find(ifname);
    // A route whose interface getifaddrs did not list has no adapter to belong to and is dropped.
    if (it == by_name.end()) continue;
    NetworkAdapter& a = host.adapters[it->second];
    r.interface_index = a.index;
    // A direct route's next hop is the interface's own address, as Windows shows it.
    if (r.type == 3)
      for (const auto& u : a.addresses)
        if (u.address.IsV4()) {
          // The first IPv4 address wins. An adapter without one leaves the next hop as the table's
          // gateway column gave it.
          r.next_hop = u.address;
          break;
        }
    if (r.type == 4 && r.destination.IsUnspecified()) a.gateways.push_back(r.next_hop);
    host.routes.push_back(r);
  }

  // Resolving the host's own name: the working adapters' addresses, then the
  // loopback ones.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& a : host.adapters) {
      // Adapters that are down are skipped in both passes, though they stay in host.adapters with
      // their addresses.
      if (!a.up) continue;
      for (const auto& u : a.addresses)
        if (u.address.IsLoopback() == (pass == 1)) host.addresses.push_back(u.address);
    }
  return host;
}

}  // namespace plat
