// Windows Sockets name services over the host model; ws2_32.dll forwards here.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/network.h"
#include "platform/winsock.h"
#include "winsock_internal.h"

namespace plat {
namespace {

// Answers the Windows Sockets startup, host name, service name and address text calls from the
// model that CurrentNetworkHost returns, a fixed service table and its own number parsing. Startup
// and Cleanup keep a count under one mutex, and the host and service lookups refuse to work while
// it is zero; the plain address conversions do not ask. HOSTENT, SERVENT and InetNtoa results
// point into per-thread storage that the caller must not free. GetAddrInfo instead returns a heap
// list that the caller releases with FreeAddrInfo.
struct WinsockState {
  std::mutex mutex;
  int open = 0;  // WSAStartup count not yet cleaned up
  WinsockCounts counts;
  int startup_error = 0;
  WORD reported_version = 0;
};

// Built on first use, so code that runs during static initialisation can already reach it.
WinsockState& State() {
  static WinsockState state;
  return state;
}

// Clears the fields one by one under the lock, because the mutex is part of the struct and cannot
// be assigned. Startups still open are forgotten, so a later Cleanup without a new Startup fails.
ResetRegistration reset_winsock("network.winsock", ResetRank::kSystemServices, [] {
  WinsockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.open = 0;
  s.counts = {};
  s.startup_error = 0;
  s.reported_version = 0;
});

// Takes the state's mutex, which is not recursive: never call it with that lock held.
bool Started() { return winsock_internal::Started(); }

// Stores the code as the thread's last error and also returns it. Calls that report errors by
// value return it directly; the others write (Fail(code), nullptr) or (Fail(code), SOCKET_ERROR)
// to set the error and return their own failure value.
int Fail(int error) {
  SetLastError(static_cast<DWORD>(error));
  return error;
}

// Per-thread result storage, as Windows keeps it (valid until the thread's
// next call of the same function).
struct ThreadStorage {
  HOSTENT host{};
  std::string name;
  std::vector<std::array<char, 16>> addresses;
  std::vector<char*> address_pointers;
  // An empty alias list, just the terminating null, shared by the host and service results.
  char* no_aliases[1] = {nullptr};
  char ntoa[16] = {};
  SERVENT service{};
  std::string service_name;
  std::string service_protocol;
};
thread_local ThreadStorage t_storage;

// Copies everything into the thread's storage and points the HOSTENT at the copies, so the
// arguments may be temporaries. The type and length are fixed to IPv4, so callers must pass IPv4
// addresses only.
HOSTENT* FillHostent(const std::string& name, const std::vector<IpAddress>& addresses) {
  ThreadStorage& t = t_storage;
  t.name = name;
  t.addresses.clear();
  for (const auto& a : addresses) {
    std::array<char, 16> bytes{};
    std::memcpy(bytes.data(), a.bytes.data(), a.IsV4() ? 4 : 16);
    t.addresses.push_back(bytes);
  }
  t.address_pointers.clear();
  // Pointers are taken only once the vector is complete, since a push_back could move the earlier
  // elements.
  for (auto& a : t.addresses) t.address_pointers.push_back(a.data());
  t.address_pointers.push_back(nullptr);
  t.host.h_name = t.name.data();
  t.host.h_aliases = t.no_aliases;
  t.host.h_addrtype = AF_INET;
  t.host.h_length = 4;
  t.host.h_addr_list = t.address_pointers.data();
  return &t.host;
}

// inet_addr's forms: a, a.b, a.b.c, a.b.c.d; each part decimal, octal (0...)
// or hexadecimal (0x...); trailing blanks allowed.
bool ParseClassicV4(const char* text, std::uint32_t* value) {
  if (!text) return false;
  std::uint64_t parts[4];
  int n = 0;
  const char* p = text;
  while (true) {
    if (n == 4) return false;
    // Each part must start with a digit, which rejects empty text, leading blanks, "1..2" and a
    // trailing dot.
    if (!(*p >= '0' && *p <= '9')) return false;
    std::uint64_t v = 0;
    int base = 10;
    if (*p == '0') {
      // A leading zero selects octal, so "010" is 8. A lone "0" also works: the digit loop then
      // ends at once with v still 0.
      base = 8;
      ++p;
      if (*p == 'x' || *p == 'X') {
        base = 16;
        ++p;
        // A bare "0x" without digits is refused.
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
      }
    }
    while (true) {
      int d;
      char c = *p;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        break;
      // Catches 8 and 9 in an octal part, so "08" fails instead of being read as decimal.
      if (d >= base) return false;
      v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
      // Checked after every digit, so v stays within 32 bits and the next multiplication by at
      // most 16 cannot overflow the 64-bit value.
      if (v > 0xFFFFFFFFu) return false;
      ++p;
    }
    parts[n++] = v;
    if (*p == '.') {
      ++p;
      continue;
    }
    break;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return false;
  std::uint64_t result;
  switch (n) {
    case 1:
      result = parts[0];
      break;
    case 2:
      if (parts[0] > 0xFF || parts[1] > 0xFFFFFF) return false;
      result = (parts[0] << 24) | parts[1];
      break;
    case 3:
      if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFFFF) return false;
      result = (parts[0] << 24) | (parts[1] << 16) | parts[2];
      break;
    default:
      for (int i = 0; i < 4; ++i)
        if (parts[i] > 0xFF) return false;
      result = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  }
  *value = static_cast<std::uint32_t>(result);
  return true;
}

// Takes the value with the first address byte on top: 0x7F000001 becomes 127.0.0.1.
IpAddress FromV4Value(std::uint32_t v) {
  return IpAddress::V4(static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                       static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

// A null or empty name means this host. A model without a host name matches no other text, since
// the comparison is then skipped.
bool IsOwnName(const NetworkHost& host, const char* name) {
  return !name || !*name || (!host.host_name.empty() && EqualsNoCase(std::string_view(name), host.host_name));
}

struct Service {
  const char* name;
  USHORT port;
};
// Order matters where a port repeats: searches by port take the first match, so 162 reads back as
// "snmptrap", while both spellings are found by name.
constexpr Service kServices[] = {
    {"echo", 7},    {"ftp", 21},      {"ssh", 22},   {"telnet", 23},    {"smtp", 25},
    {"domain", 53}, {"http", 80},     {"snmp", 161}, {"snmptrap", 162}, {"snmp-trap", 162},
    {"https", 443}, {"printer", 515}, {"ipp", 631},
};

// Returns the port in host order. Null or empty text is port 0, "80" and "http" both give 80, and
// mixed text such as "80a" is looked up as a name and not found. With numeric_only set, names are
// refused.
std::optional<USHORT> ServicePort(const char* service, bool numeric_only) {
  if (!service || !*service) return USHORT{0};
  bool digits = true;
  std::uint32_t v = 0;
  for (const char* p = service; *p; ++p) {
    if (*p < '0' || *p > '9') {
      digits = false;
      break;
    }
    v = v * 10 + static_cast<std::uint32_t>(*p - '0');
    // Testing inside the loop rejects "65536" at its last digit and keeps long digit strings from
    // overflowing v.
    if (v > 65535) return std::nullopt;
  }
  if (digits) return static_cast<USHORT>(v);
  if (numeric_only) return std::nullopt;
  for (const auto& s : kServices)
    if (EqualsNoCase(std::string_view(service), std::string_view(s.name))) return s.port;
  return std::nullopt;
}

// Converts between host and network order on a little-endian machine: 80 is 0x0050 and becomes
// 0x5000. Swapping twice restores the value, so the same function serves both directions.
USHORT Swap16(USHORT v) { return static_cast<USHORT>((v >> 8) | (v << 8)); }

// One result entry with its address (and name) in one block.
ADDRINFOA* MakeEntry(const IpAddress& a, USHORT port, const ADDRINFOA* hints, const char* canonical) {
  std::size_t addr_len = a.IsV4() ? sizeof(SOCKADDR_IN) : sizeof(SOCKADDR_IN6);
  std::size_t name_len = canonical ? std::strlen(canonical) + 1 : 0;
  // Room for the larger IPv6 address is reserved even for IPv4, so the name sits at a fixed
  // offset. The zero fill leaves ai_next null and the unset fields at 0, and a single block lets
  // FreeAddrInfo release an entry with one free.
  auto* block = static_cast<unsigned char*>(std::calloc(1, sizeof(ADDRINFOA) + sizeof(SOCKADDR_IN6) + name_len));
  if (!block) return nullptr;
  auto* info = reinterpret_cast<ADDRINFOA*>(block);
  auto* address = block + sizeof(ADDRINFOA);
  info->ai_family = a.family;
  info->ai_socktype = hints ? hints->ai_socktype : 0;
  info->ai_protocol = hints ? hints->ai_protocol : 0;
  info->ai_addrlen = addr_len;
  info->ai_addr = reinterpret_cast<SOCKADDR*>(address);
  if (a.IsV4()) {
    auto* sin = reinterpret_cast<SOCKADDR_IN*>(address);
    sin->sin_family = AF_INET;
    sin->sin_port = Swap16(port);
    std::memcpy(&sin->sin_addr, a.bytes.data(), 4);
  } else {
    auto* sin6 = reinterpret_cast<SOCKADDR_IN6*>(address);
    sin6->sin6_family = AF_INET6;
    sin6->sin6_port = Swap16(port);
    std::memcpy(&sin6->sin6_addr, a.bytes.data(), 16);
    sin6->sin6_scope_id = a.scope_id;
  }
  if (canonical) {
    info->ai_canonname = reinterpret_cast<char*>(address + sizeof(SOCKADDR_IN6));
    std::memcpy(info->ai_canonname, canonical, name_len);
  }
  return info;
}

// The size counts the terminator: "http" needs 5. When the buffer is too small nothing is written.
bool CopyOut(const std::string& text, char* buffer, DWORD size) {
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface of the socket calls
// ---------------------------------------------------------------------------
namespace winsock_internal {
bool Started() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().open > 0;
}
}  // namespace winsock_internal

// ---------------------------------------------------------------------------
// Test API
// ---------------------------------------------------------------------------
WinsockCounts GetWinsockCounts() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().counts;
}

// A nonzero error makes every Startup fail with it until 0 is set or the state is reset.
void SetWinsockStartupError(int wsa_error) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().startup_error = wsa_error;
}

// A nonzero version replaces the negotiated one in the data Startup fills in; 0 restores normal
// negotiation.
void SetWinsockReportedVersion(WORD version) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().reported_version = version;
}

// ---------------------------------------------------------------------------
// The calls
// ---------------------------------------------------------------------------
namespace winsock {

int Startup(WORD version_requested, LPWSADATA data) {
  WinsockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The forced error comes before any use of data, which is left untouched. Startup hands its
  // errors back as the return value and does not set the last error.
  if (s.startup_error) return s.startup_error;
  if (!data) return WSAEFAULT;
  BYTE major = LOBYTE(version_requested), minor = HIBYTE(version_requested);
  std::memset(data, 0, sizeof(WSADATA));
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  // Major version 0 fails, but only after data has been filled in with the supported version. The
  // open count does not change.
  if (major < 1) {
    data->wVersion = MAKEWORD(2, 2);
    return WSAVERNOTSUPPORTED;
  }
  // The major version is the low byte. Requests above 2.2 are cut to 2.2, so 3.0 gets 2.2, while
  // 1.1 or 2.0 is granted as asked.
  WORD negotiated = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : version_requested;
  data->wVersion = s.reported_version ? s.reported_version : negotiated;
  // Only a successful call is counted, and each one needs its own Cleanup before the count returns
  // to zero.
  ++s.open;
  ++s.counts.startups;
  return 0;
}

int Cleanup() {
  WinsockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An unmatched call fails without touching either count, so open never goes negative.
  if (s.open == 0) {
    SetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  --s.open;
  ++s.counts.cleanups;
  return 0;
}

int GetHostName(char* name, int name_length) {
  if (!Started()) return (Fail(WSANOTINITIALISED), SOCKET_ERROR);
  NetworkHost host = CurrentNetworkHost();
  // The length must cover the terminator: a two-letter name needs 3. The buffer is untouched on
  // failure.
  if (!name || name_length <= 0 || host.host_name.size() + 1 > static_cast<std::size_t>(name_length))
    return (Fail(WSAEFAULT), SOCKET_ERROR);
  std::memcpy(name, host.host_name.c_str(), host.host_name.size() + 1);
  return 0;
}

HOSTENT* GetHostByName(const char* name) {
  if (!Started()) return (Fail(WSANOTINITIALISED), nullptr);
  std::uint32_t numeric = 0;
  // Numeric text is answered without the model and the name is returned as typed: "127.1" yields
  // h_name "127.1" with the address 127.0.0.1.
  if (name && *name && ParseClassicV4(name, &numeric)) return FillHostent(name, {FromV4Value(numeric)});
  NetworkHost host = CurrentNetworkHost();
  std::vector<IpAddress> v4;
  std::string canonical;
  // This test also takes null and empty names, so the comparison with "localhost" below never sees
  // a null pointer.
  if (IsOwnName(host, name)) {
    canonical = host.host_name;
    for (const auto& a : host.addresses)
      if (a.IsV4()) v4.push_back(a);
  } else if (EqualsNoCase(std::string_view(name), std::string_view("localhost"))) {
    canonical = "localhost";
    v4.push_back(IpAddress::V4(127, 0, 0, 1));
  } else {
    return (Fail(WSAHOST_NOT_FOUND), nullptr);
  }
  // The name is known but has no IPv4 address, which is a different error from an unknown name.
  if (v4.empty()) return (Fail(WSANO_DATA), nullptr);
  return FillHostent(canonical, v4);
}

HOSTENT* GetHostByAddr(const char* address, int length, int type) {
  if (!Started()) return (Fail(WSANOTINITIALISED), nullptr);
  // Longer lengths are accepted, but only the first four bytes are read.
  if (!address || type != AF_INET || length < 4) return (Fail(WSAEFAULT), nullptr);
  IpAddress a;
  std::memcpy(a.bytes.data(), address, 4);
  if (a.IsLoopback()) return FillHostent("localhost", {a});
  NetworkHost host = CurrentNetworkHost();
  for (const auto& own : host.addresses)
    if (own.SameAddress(a)) return FillHostent(host.host_name, {a});
  // The adapters' own lists are searched too, because host.addresses need not hold them all:
  // ReadRealNetworkHost leaves out adapters that are down.
  for (const auto& adapter : host.adapters)
    for (const auto& u : adapter.addresses)
      if (u.address.SameAddress(a)) return FillHostent(host.host_name, {a});
  return (Fail(WSAHOST_NOT_FOUND), nullptr);
}

char* InetNtoa(IN_ADDR address) {
  // The structure holds the address in network order, so its bytes are printed as they lie in
  // memory, without swapping.
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  std::snprintf(t_storage.ntoa, sizeof t_storage.ntoa, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return t_storage.ntoa;
}

ULONG InetAddr(const char* text) {
  std::uint32_t v = 0;
  if (!text || !ParseClassicV4(text, &v)) return INADDR_NONE;
  // Network byte order: the first byte of the address first in memory.
  ULONG out;
  unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                        static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  std::memcpy(&out, b, 4);
  return out;
}

// Returns 1 on success, 0 for text that is not an address of this family, and -1 for bad
// arguments. Only the -1 cases set the last error, and address is written only on success.
INT InetPton(INT family, const char* text, void* address) {
  if (!text || !address) return (Fail(WSAEFAULT), -1);
  if (family != AF_INET && family != AF_INET6) return (Fail(WSAEAFNOSUPPORT), -1);
  std::string_view view(text);
  // A scope suffix as in "fe80::1%2" is refused, since the raw address bytes written out have no
  // place for it.
  if (view.find('%') != std::string_view::npos) return 0;
  auto a = IpAddress::Parse(view);
  if (!a || a->family != family) return 0;
  std::memcpy(address, a->bytes.data(), family == AF_INET ? 4 : 16);
  return 1;
}

const char* InetNtop(INT family, const void* address, char* text, SIZE_T size) {
  if (!address || !text) return (Fail(WSA_INVALID_PARAMETER), nullptr);
  IpAddress a;
  if (family == AF_INET) {
    std::memcpy(a.bytes.data(), address, 4);
  } else if (family == AF_INET6) {
    a.family = kAddressFamilyIPv6;
    std::memcpy(a.bytes.data(), address, 16);
  } else {
    return (Fail(WSAEAFNOSUPPORT), nullptr);
  }
  std::string s = a.ToString();
  if (s.size() + 1 > size) return (Fail(WSA_INVALID_PARAMETER), nullptr);
  std::memcpy(text, s.c_str(), s.size() + 1);
  return text;
}

INT GetAddrInfo(const char* node, const char* service, const ADDRINFOA* hints, PADDRINFOA* result) {
  // Cleared before any check, so a caller that passed a pointer finds a null list after every
  // failure.
  if (result) *result = nullptr;
  if (!Started()) return Fail(WSANOTINITIALISED);
  if (!result) return Fail(WSA_INVALID_PARAMETER);
  if (!node && !service) return Fail(EAI_NONAME);
  int family = hints ? hints->ai_family : AF_UNSPEC;
  int flags = hints ? hints->ai_flags : 0;
  if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6) return Fail(EAI_FAMILY);
  if ((flags & AI_CANONNAME) && !node) return Fail(EAI_BADFLAGS);
  auto port = ServicePort(service, (flags & AI_NUMERICSERV) != 0);
  // The same failed lookup is reported as EAI_NONAME when only a number was allowed, and as
  // EAI_SERVICE otherwise.
  if (!port) return Fail((flags & AI_NUMERICSERV) ? EAI_NONAME : EAI_SERVICE);

  auto wanted = [&](const IpAddress& a) { return family == AF_UNSPEC || a.family == family; };
  std::vector<IpAddress> found;
  std::string canonical;
  if (!node) {
    IpAddress v6;
    v6.family = kAddressFamilyIPv6;
    if (!(flags & AI_PASSIVE)) v6.bytes[15] = 1;
    IpAddress v4 = (flags & AI_PASSIVE) ? IpAddress::V4(0, 0, 0, 0) : IpAddress::V4(127, 0, 0, 1);
    for (const auto& a : {v6, v4})
      if (wanted(a)) found.push_back(a);
  } else {
    std::uint32_t v4 = 0;
    std::optional<IpAddress> numeric;
    // The classic forms are tried first, so "127.1" counts as numeric. Text with a colon that does
    // not parse leaves numeric empty and goes on to the name lookup, unless AI_NUMERICHOST forbids
    // it.
    if (ParseClassicV4(node, &v4))
      numeric = FromV4Value(v4);
    else if (std::strchr(node, ':'))
      numeric = IpAddress::Parse(node);
    if (numeric) {
      if (!wanted(*numeric)) return Fail(EAI_NONAME);
      found.push_back(*numeric);
      canonical = node;
    } else if (flags & AI_NUMERICHOST) {
      return Fail(EAI_NONAME);
    } else {
      NetworkHost host = CurrentNetworkHost();
      if (IsOwnName(host, node)) {
        canonical = host.host_name;
        for (const auto& a : host.addresses)
          if (wanted(a)) found.push_back(a);
      } else if (EqualsNoCase(std::string_view(node), std::string_view("localhost"))) {
        canonical = "localhost";
        IpAddress v6;
        v6.family = kAddressFamilyIPv6;
        v6.bytes[15] = 1;
        for (const auto& a : {v6, IpAddress::V4(127, 0, 0, 1)})
          if (wanted(a)) found.push_back(a);
      } else {
        return Fail(EAI_NONAME);
      }
      // Reached when the host's own name is known but has no address of the wanted family.
      if (found.empty()) return Fail(EAI_NODATA);
    }
  }
  ADDRINFOA* head = nullptr;
  // Points at the link to fill next: first head, then each entry's ai_next. The list keeps the
  // order of found without a special case for the first entry.
  ADDRINFOA** tail = &head;
  for (const auto& a : found) {
    // head is still null only for the first entry, so that one alone carries the canonical name.
    ADDRINFOA* entry = MakeEntry(a, *port, hints, (flags & AI_CANONNAME) && !head ? canonical.c_str() : nullptr);
    if (!entry) {
      // Releases the entries already linked; *result is still null at this point.
      FreeAddrInfo(head);
      return Fail(EAI_MEMORY);
    }
    *tail = entry;
    tail = &entry->ai_next;
  }
  *result = head;
  SetLastError(0);
  return 0;
}

void FreeAddrInfo(PADDRINFOA info) {
  while (info) {
    // The link is read before its block is freed. A null list simply ends the loop.
    ADDRINFOA* next = info->ai_next;
    std::free(info);
    info = next;
  }
}

INT GetNameInfo(const SOCKADDR* address, int address_length, char* host, DWORD host_size, char* service,
                DWORD service_size, INT flags) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  if (!address) return Fail(WSAEFAULT);
  // At least one usable output is required; the other may be null or have size 0 and is then
  // skipped.
  if ((!host || !host_size) && (!service || !service_size)) return Fail(EAI_NONAME);
  IpAddress a;
  USHORT port;
  if (address->sa_family == AF_INET) {
    if (address_length < static_cast<int>(sizeof(SOCKADDR_IN))) return Fail(WSAEFAULT);
    const auto* sin = reinterpret_cast<const SOCKADDR_IN*>(address);
    std::memcpy(a.bytes.data(), &sin->sin_addr, 4);
    port = Swap16(sin->sin_port);
  } else if (address->sa_family == AF_INET6) {
    if (address_length < static_cast<int>(sizeof(SOCKADDR_IN6))) return Fail(WSAEFAULT);
    const auto* sin6 = reinterpret_cast<const SOCKADDR_IN6*>(address);
    a.family = kAddressFamilyIPv6;
    std::memcpy(a.bytes.data(), &sin6->sin6_addr, 16);
    a.scope_id = sin6->sin6_scope_id;
    port = Swap16(sin6->sin6_port);
  } else {
    return Fail(EAI_FAMILY);
  }
  if (host && host_size) {
    std::string text;
    if (!(flags & NI_NUMERICHOST)) {
      // Loopback becomes "localhost", and an address in the model or on any adapter becomes the
      // host name. Everything else leaves text empty, which means the numeric form below, or a
      // failure if NI_NAMEREQD insists on a name.
      if (a.IsLoopback()) {
        text = "localhost";
      } else {
        NetworkHost model = CurrentNetworkHost();
        bool own = false;
        for (const auto& o : model.addresses) own = own || o.SameAddress(a);
        for (const auto& adapter : model.adapters)
          for (const auto& u : adapter.addresses) own = own || u.address.SameAddress(a);
        if (own) text = model.host_name;
      }
      if (text.empty() && (flags & NI_NAMEREQD)) return Fail(EAI_NONAME);
    }
    if (text.empty()) text = a.ToString();
    if (!CopyOut(text, host, host_size)) return Fail(WSAEFAULT);
  }
  if (service && service_size) {
    // The number is the fallback: 80 becomes "http", while 8080 is not in the table and stays
    // "8080".
    std::string text = std::to_string(port);
    if (!(flags & NI_NUMERICSERV))
      for (const auto& s : kServices)
        if (s.port == port) {
          text = s.name;
          break;
        }
    // By now the host buffer, if asked for, is already filled, so this failure can leave the first
    // output written.
    if (!CopyOut(text, service, service_size)) return Fail(WSAEFAULT);
  }
  SetLastError(0);
  return 0;
}

// Services are the same for "udp" and "tcp" (and a null protocol).
SERVENT* GetServByName(const char* name, const char* protocol) {
  if (!Started()) return (Fail(WSANOTINITIALISED), nullptr);
  if (!name) return (Fail(WSAEFAULT), nullptr);
  if (protocol && !EqualsNoCase(std::string_view(protocol), std::string_view("udp")) &&
      !EqualsNoCase(std::string_view(protocol), std::string_view("tcp")))
    return (Fail(WSANO_DATA), nullptr);
  for (const auto& s : kServices) {
    if (!EqualsNoCase(std::string_view(name), std::string_view(s.name))) continue;
    ThreadStorage& t = t_storage;
    // The name comes from the table, not the caller, so asking for "HTTP" returns "http".
    t.service_name = s.name;
    // A null protocol is answered as "udp"; otherwise the caller's own spelling is returned.
    t.service_protocol = protocol ? protocol : "udp";
    t.service.s_name = t.service_name.data();
    t.service.s_aliases = t.no_aliases;
    t.service.s_proto = t.service_protocol.data();
    // The port is stored in network order. 443 is 0x01BB and becomes 0xBB01, which is negative as
    // a SHORT; the bits are what count, and a cast to USHORT recovers them.
    t.service.s_port = static_cast<SHORT>(Swap16(s.port));
    return &t.service;
  }
  return (Fail(WSANO_DATA), nullptr);
}

SERVENT* GetServByPort(int port, const char* protocol) {
  if (!Started()) return (Fail(WSANOTINITIALISED), nullptr);
  // The argument is in network order and only its low 16 bits are used: 0x5000 means port 80.
  USHORT host_port = Swap16(static_cast<USHORT>(port));
  for (const auto& s : kServices)
    if (s.port == host_port) return GetServByName(s.name, protocol);
  return (Fail(WSANO_DATA), nullptr);
}

}  // namespace winsock
}  // namespace plat
