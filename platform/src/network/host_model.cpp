// The host model: addresses and their text forms, the injected host and its
// fixture format.
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/layer.h"
#include "platform/network.h"

namespace plat {
namespace {

// The mutex guards the optional below; the functions that touch it take the lock for themselves.
// std::mutex is not recursive, so none of them may call another while holding it.
struct HostState {
  std::mutex mutex;
  // Empty means no host was set, and CurrentNetworkHost then reads the real one.
  std::optional<NetworkHost> injected;
};

// The function-local static is built on first use, so code that runs during static initialisation,
// in this or another translation unit, still finds a constructed mutex.
HostState& State() {
  static HostState state;
  return state;
}

// The reset handler drops the injected host, with the same effect as UseRealNetworkHost.
ResetRegistration reset_host("network.host", ResetRank::kSystemServices, [] {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().injected.reset();
});

// Takes one to three digits, so the sum cannot pass 999 before the range check. Leading zeros are
// read as decimal: "010" gives 10, not octal 8. The output is written on success alone.
bool ParseDecimalOctet(std::string_view text, std::uint8_t* out) {
  if (text.empty() || text.size() > 3) return false;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 255) return false;
  *out = static_cast<std::uint8_t>(v);
  return true;
}

bool ParseV4(std::string_view text, std::uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) {
    // The first three octets end at a dot, while the fourth takes the rest of the text. In
    // "1.2.3.4.5" the fourth piece is "4.5", and its dot fails the digit check. Octets parsed
    // before a failure stay in the output.
    std::size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    if (!ParseDecimalOctet(text.substr(0, dot), &out[i])) return false;
    text.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  return text.empty();
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups before "::" collect in head and those after it in tail, because the width of the gap is
// unknown until the text ends. For "fe80::1" head is {fe80} and tail is {1}; the tail is then
// placed against the end, which puts 1 in group 7 and leaves groups 1 to 6 zero.
bool ParseV6(std::string_view text, std::uint8_t out[16]) {
  std::uint16_t head[8], tail[8];
  int nhead = 0, ntail = 0;
  bool gap = false;
  std::uint8_t v4[4];
  bool has_v4 = false;
  // A leading "::" is consumed here because the loop expects a group first. After it, a third
  // colon shows up as an empty group and fails. The text "::" alone skips the loop and gives
  // sixteen zero bytes.
  if (text.substr(0, 2) == "::") {
    gap = true;
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == ':') {
    return false;
  }
  while (!text.empty()) {
    std::size_t colon = text.find(':');
    std::string_view group = text.substr(0, colon);
    if (group.find('.') != std::string_view::npos) {
      // An embedded IPv4 address ends the text.
      if (colon != std::string_view::npos || !ParseV4(group, v4)) return false;
      has_v4 = true;
      text = {};
      break;
    }
    // An empty group here means a stray colon. Four hex digits at most keep the value within 16
    // bits.
    if (group.empty() || group.size() > 4) return false;
    unsigned v = 0;
    for (char c : group) {
      int d = Hex(c);
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    int& n = gap ? ntail : nhead;
    // Keeps the write below inside the eight-entry arrays, since the total is not checked until
    // the loop has ended.
    if (n >= 8) return false;
    (gap ? tail : head)[n++] = static_cast<std::uint16_t>(v);
    if (colon == std::string_view::npos) {
      text = {};
      break;
    }
    text.remove_prefix(colon + 1);
    if (text.substr(0, 1) == ":") {
      if (gap) return false;  // a second "::"
      gap = true;
      text.remove_prefix(1);
    } else if (text.empty()) {
      return false;  // a trailing single ":"
    }
  }
  // A dotted tail fills the last 32 bits and so counts as two groups. Without a gap the total must
  // be exactly 8; with one it may be at most 7, so "::" always stands for at least one zero group.
  int groups = nhead + ntail + (has_v4 ? 2 : 0);
  if (gap ? groups > 7 : groups != 8) return false;
  std::uint16_t all[8] = {};
  for (int i = 0; i < nhead; ++i) all[i] = head[i];
  int end = has_v4 ? 6 : 8;
  for (int i = 0; i < ntail; ++i) all[end - ntail + i] = tail[i];
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(all[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(all[i] & 0xFF);
  }
  if (has_v4) std::memcpy(out + 12, v4, 4);
  return true;
}

std::string FormatV6(const std::uint8_t b[16]) {
  std::uint16_t g[8];
  for (int i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
  char buf[64];
  // IPv4-mapped addresses keep their dotted tail.
  if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xFFFF) {
    std::snprintf(buf, sizeof buf, "::ffff:%u.%u.%u.%u", b[12], b[13], b[14], b[15]);
    return buf;
  }
  // The longest run of two or more zero groups (the first of equal runs) becomes "::".
  int best = -1, best_len = 0;
  for (int i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    // The strict comparison keeps the earlier of two equal runs, and a lone zero group never
    // qualifies, so it prints as "0".
    if (j - i > best_len && j - i >= 2) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += "::";
      // The loop's own increment supplies the last step over the run.
      i += best_len - 1;
      continue;
    }
    // No separator is added at the start or straight after "::". For fe80::1 the text grows as
    // "fe80", "fe80::", "fe80::1".
    if (!out.empty() && out.back() != ':') out += ':';
    std::snprintf(buf, sizeof buf, "%x", g[i]);
    out += buf;
  }
  return out;
}

// Always returns false, so a caller can report and fail in one statement. A null error pointer
// discards the message.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Pairs hex digits into bytes, with high holding a first digit that waits for its partner, or -1.
// Separators are optional but may not split a pair: "00-1A" and "001A" both give 00 1A, while
// "0-01A" fails. Empty text succeeds with no bytes, which lets a fixture leave the address out.
bool ParseHardwareAddress(const std::string& text, std::vector<std::uint8_t>* out) {
  int high = -1;
  for (char c : text) {
    if (c == '-' || c == ':' || c == ' ') {
      if (high >= 0) return false;
      continue;
    }
    int d = Hex(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      out->push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  // A digit still waiting means an odd count.
  return high < 0;
}

// Reads "address" or "address/prefix". The slash is split off first, so a scope stays with the
// address, as in "fe80::1%3/64".
bool ParseUnicast(const std::string& text, UnicastAddress* out) {
  std::string_view view(text);
  std::size_t slash = view.find('/');
  auto address = IpAddress::Parse(view.substr(0, slash));
  if (!address) return false;
  out->address = *address;
  int max = address->IsV4() ? 32 : 128;
  // Used when the text has no slash: a single host for IPv4, a 64-bit prefix for IPv6.
  out->prefix_length = static_cast<std::uint8_t>(address->IsV4() ? 32 : 64);
  if (slash != std::string_view::npos) {
    std::string_view len = view.substr(slash + 1);
    if (len.empty() || len.size() > 3) return false;
    int v = 0;
    for (char c : len) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    out->prefix_length = static_cast<std::uint8_t>(v);
  }
  return true;
}

using nlohmann::json;

// A missing key succeeds and leaves the output untouched, so whatever the caller stored beforehand
// is the default. A key of the wrong type, null included, fails. GetNumber and GetAddressList
// treat a missing key the same way.
bool GetString(const json& obj, const char* key, std::string* out, std::string* error) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_string()) return Fail(error, std::string("\"") + key + "\" is not a text");
  *out = it->get<std::string>();
  return true;
}

bool GetNumber(const json& obj, const char* key, std::uint64_t max, std::uint64_t* out, std::string* error) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  // Negative and fractional values are not stored as unsigned by the JSON library, so they fail
  // here along with values above max.
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > max)
    return Fail(error, std::string("\"") + key + "\" is not a number in range");
  *out = it->get<std::uint64_t>();
  return true;
}

bool GetAddressList(const json& obj, const char* key, std::vector<IpAddress>* out, std::string* error) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_array()) return Fail(error, std::string("\"") + key + "\" is not a list");
  for (const auto& v : *it) {
    auto a = v.is_string() ? IpAddress::Parse(v.get<std::string>()) : std::nullopt;
    if (!a) return Fail(error, std::string("bad address in \"") + key + "\"");
    out->push_back(*a);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// IpAddress
// ---------------------------------------------------------------------------
std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
  // A colon anywhere selects IPv6; without one the text must be a dotted IPv4 address, which
  // cannot carry a scope.
  IpAddress a;
  if (text.find(':') == std::string_view::npos) {
    if (!ParseV4(text, a.bytes.data())) return std::nullopt;
    a.family = kAddressFamilyIPv4;
    return a;
  }
  a.family = kAddressFamilyIPv6;
  std::size_t percent = text.find('%');
  if (percent != std::string_view::npos) {
    std::string_view scope = text.substr(percent + 1);
    // Ten digits are enough for 4294967295, and the 64-bit sum holds any ten-digit number, so the
    // range check below sees the true value. Interface names are not accepted as scopes.
    if (scope.empty() || scope.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : scope) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return std::nullopt;
    a.scope_id = static_cast<std::uint32_t>(v);
    text = text.substr(0, percent);
  }
  if (!ParseV6(text, a.bytes.data())) return std::nullopt;
  return a;
}

// The first octet goes in bytes[0], the order that ParseV4 fills and V4Value reads.
IpAddress IpAddress::V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IpAddress ip;
  ip.bytes[0] = a;
  ip.bytes[1] = b;
  ip.bytes[2] = c;
  ip.bytes[3] = d;
  return ip;
}

std::string IpAddress::ToString(bool with_scope) const {
  if (IsV4()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return buf;
  }
  std::string out = FormatV6(bytes.data());
  // A scope of zero means none and is not printed.
  if (with_scope && scope_id) {
    out += '%';
    out += std::to_string(scope_id);
  }
  return out;
}

std::uint32_t IpAddress::V4Value() const {
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

bool IpAddress::IsLoopback() const {
  if (IsV4()) return bytes[0] == 127;
  for (int i = 0; i < 15; ++i)
    if (bytes[static_cast<std::size_t>(i)]) return false;
  return bytes[15] == 1;
}

bool IpAddress::IsLinkLocal() const {
  if (IsV4()) return bytes[0] == 169 && bytes[1] == 254;
  // The mask keeps the top two bits of the second byte, which tests fe80::/10: fe80 to febf match,
  // fec0 does not.
  return bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
}

bool IpAddress::IsUnspecified() const {
  std::size_t n = IsV4() ? 4 : 16;
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i]) return false;
  return true;
}

// Compares the bytes the family uses and ignores the scope, so fe80::1%1 equals fe80::1%2. An IPv4
// address never equals its IPv6-mapped form.
bool IpAddress::SameAddress(const IpAddress& other) const {
  if (family != other.family) return false;
  std::size_t n = IsV4() ? 4 : 16;
  return std::memcmp(bytes.data(), other.bytes.data(), n) == 0;
}

// ---------------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------------
NetworkHost CurrentNetworkHost() {
  {
    // The inner block copies the injected host under the lock and releases it before the real host
    // is read, so that read does not hold up other callers.
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().injected) return *State().injected;
  }
  return ReadRealNetworkHost();
}

void SetNetworkHost(const NetworkHost& host) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().injected = host;
}

void UseRealNetworkHost() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().injected.reset();
}

bool NetworkHostInjected() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().injected.has_value();
}

// Builds the host in a local, so a failure yields no partial result, and the error text names the
// first problem found. Keys are optional and unknown ones are ignored: "{}" gives a default host.
std::optional<NetworkHost> ParseNetworkHost(std::string_view text, std::string* error) {
  // The last argument turns exceptions off; malformed text comes back as a discarded value
  // instead.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Fail(error, "not a JSON object");
    return std::nullopt;
  }
  NetworkHost host;
  if (!GetString(doc, "host_name", &host.host_name, error)) return std::nullopt;
  if (!GetAddressList(doc, "addresses", &host.addresses, error)) return std::nullopt;
  if (auto adapters = doc.find("adapters"); adapters != doc.end()) {
    if (!adapters->is_array()) {
      Fail(error, "\"adapters\" is not a list");
      return std::nullopt;
    }
    for (const auto& a : *adapters) {
      if (!a.is_object()) {
        Fail(error, "an adapter is not an object");
        return std::nullopt;
      }
      NetworkAdapter adapter;
      std::string description, friendly, hardware;
      // Type, mtu and speed start from the adapter's own defaults, which survive when the key is
      // missing. The 0xFFFFFFFF limits below make the later casts to DWORD lossless.
      std::uint64_t index = 0, type = adapter.type, mtu = adapter.mtu, speed = adapter.speed;
      if (!GetString(a, "name", &adapter.name, error) || !GetString(a, "description", &description, error) ||
          !GetString(a, "friendly_name", &friendly, error) || !GetString(a, "hardware_address", &hardware, error) ||
          !GetNumber(a, "index", 0xFFFFFFFFu, &index, error) || !GetNumber(a, "type", 0xFFFFFFFFu, &type, error) ||
          !GetNumber(a, "mtu", 0xFFFFFFFFu, &mtu, error) || !GetNumber(a, "speed", ~0ull, &speed, error))
        return std::nullopt;
      adapter.description = ToUtf16(description);
      adapter.friendly_name = ToUtf16(friendly);
      adapter.index = static_cast<DWORD>(index);
      adapter.type = static_cast<DWORD>(type);
      adapter.mtu = static_cast<DWORD>(mtu);
      adapter.speed = speed;
      if (!ParseHardwareAddress(hardware, &adapter.hardware_address)) {
        Fail(error, "bad \"hardware_address\"");
        return std::nullopt;
      }
      for (const char* key : {"up", "dhcp"}) {
        auto it = a.find(key);
        if (it == a.end()) continue;
        if (!it->is_boolean()) {
          Fail(error, std::string("\"") + key + "\" is not true or false");
          return std::nullopt;
        }
        (std::strcmp(key, "up") == 0 ? adapter.up : adapter.dhcp_enabled) = it->get<bool>();
      }
      if (auto list = a.find("addresses"); list != a.end()) {
        if (!list->is_array()) {
          Fail(error, "adapter \"addresses\" is not a list");
          return std::nullopt;
        }
        for (const auto& v : *list) {
          UnicastAddress u;
          if (!v.is_string() || !ParseUnicast(v.get<std::string>(), &u)) {
            Fail(error, "bad adapter address");
            return std::nullopt;
          }
          adapter.addresses.push_back(u);
        }
      }
      if (!GetAddressList(a, "gateways", &adapter.gateways, error)) return std::nullopt;
      host.adapters.push_back(std::move(adapter));
    }
  }
  if (auto routes = doc.find("routes"); routes != doc.end()) {
    if (!routes->is_array()) {
      Fail(error, "\"routes\" is not a list");
      return std::nullopt;
    }
    for (const auto& r : *routes) {
      if (!r.is_object()) {
        Fail(error, "a route is not an object");
        return std::nullopt;
      }
      Ipv4Route route;
      // These defaults make a route with nothing but a next hop a default route, since a zero mask
      // matches every destination.
      std::string destination = "0.0.0.0", mask = "0.0.0.0", next_hop = "0.0.0.0";
      std::uint64_t index = 0, metric = 0, type = route.type, protocol = route.protocol;
      if (!GetString(r, "destination", &destination, error) || !GetString(r, "mask", &mask, error) ||
          !GetString(r, "next_hop", &next_hop, error) || !GetNumber(r, "interface", 0xFFFFFFFFu, &index, error) ||
          !GetNumber(r, "metric", 0xFFFFFFFFu, &metric, error) || !GetNumber(r, "type", 0xFFFFFFFFu, &type, error) ||
          !GetNumber(r, "protocol", 0xFFFFFFFFu, &protocol, error))
        return std::nullopt;
      auto d = IpAddress::Parse(destination), m = IpAddress::Parse(mask), h = IpAddress::Parse(next_hop);
      // Malformed text and IPv6 addresses share one message. The null checks must come before the
      // dereferences.
      if (!d || !m || !h || !d->IsV4() || !m->IsV4() || !h->IsV4()) {
        Fail(error, "a route address is not IPv4");
        return std::nullopt;
      }
      route.destination = *d;
      route.mask = *m;
      route.next_hop = *h;
      route.interface_index = static_cast<DWORD>(index);
      route.metric = static_cast<DWORD>(metric);
      route.type = static_cast<DWORD>(type);
      route.protocol = static_cast<DWORD>(protocol);
      host.routes.push_back(route);
    }
  }
  return host;
}

bool LoadNetworkHostFile(const std::string& posix_path, std::string* error) {
  std::ifstream in(posix_path, std::ios::binary);
  if (!in) return Fail(error, "cannot read " + posix_path);
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file reads as empty text, which the parser rejects as not being a JSON object.
  auto host = ParseNetworkHost(s.str(), error);
  if (!host) return false;
  // Reached after a full parse, so a failed load leaves the previously injected host in place.
  SetNetworkHost(*host);
  return true;
}

}  // namespace plat
