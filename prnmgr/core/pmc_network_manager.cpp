/*
 * Answers address and name questions through one process-wide manager, created on first use as a
 * dual-stack or an IPv4-only variant depending on whether IPv6 is available. The free functions at
 * the end create it if needed and pass the call on; the dual-stack variant works through
 * getaddrinfo and getnameinfo, the other through the older gethostbyname family and its own text
 * parser. Operations that use the socket library here hold a start-up guard for their duration.
 * Result strings, addresses and lists belong to the caller. pmc_network_reset drops the manager,
 * so the next use chooses the variant again.
 */
#include "prnmgr/core/pmc_network_manager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/layer.h"
#include "prnmgr/core/pmc_lock.h"
#include "prnmgr/core/pmc_network_internal.h"

namespace {

const NPmcSocketAPI::Functions& ws() { return NPmcSocketAPI::api(); }

// The caller owns the string. On null, code holds the reason, which is why callers return it
// directly.
IPmsString* new_string(const char* text, int* code) {
  IPmsString* s = core_create_string(code);
  if (s == nullptr) return nullptr;
  int result = s->assign_text(text);
  if (result != PMS_OK) {
    s->release();
    pms_set_err(code, result);
    return nullptr;
  }
  pms_set_err(code, PMS_OK);
  return s;
}

// A number above 65535 becomes 0, the "any port" value, rather than being cut to 16 bits: "70000"
// gives 0, not 4464. Text without digits gives 0 as well.
std::uint16_t read_port(const char* service) {
  unsigned long v = std::strtoul(service, nullptr, 10);
  return static_cast<std::uint16_t>(v > 65535 ? 0 : v);
}

// The operations both variants share.
class CPmcNetworkManagerBase : public IPmcNetworkManager {
 public:
  int get_local_address_to(IPmcNetworkAddress* destination, CPmcNetworkAddress** out) override {
    return pmc_adapter_local_address_to(destination, out);
  }
  int is_transport_available(std::int32_t protocol, std::uint8_t* available) override {
    return pmc_adapter_transport_available(protocol, available);
  }
  int get_adapter_count(std::int32_t protocol, std::int32_t* count) override {
    return pmc_adapter_count(protocol, count);
  }
  int get_mac_address(std::int32_t protocol, const char* local_address, IPmsString** out) override {
    return pmc_adapter_mac_address(protocol, local_address, out);
  }
  int is_local_mac_address(const char* mac, std::uint8_t* local) override {
    return pmc_adapter_is_local_mac(mac, local);
  }

 protected:
  // A new address of the resolver's host and service texts.
  static int address_of(const ADDRINFOA* entry, CPmcNetworkAddress** out) {
    char host[PMC_HOST_BUFFER];
    char service[PMC_SERVICE_BUFFER];
    // The numeric flags keep this call from looking up names. The caller must hold the socket
    // start-up. The -1 below is separate from the PMS codes, so that resolve_host_name can skip
    // such an entry yet stop on other errors.
    if (ws().getnameinfo(entry->ai_addr, static_cast<int>(entry->ai_addrlen), host, sizeof host, service,
                         sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
      return -1;
    int code = PMS_OK;
    CPmcNetworkAddress* address = pmc_create_network_address(&code);
    if (address == nullptr) return code;
    // set() takes the resolver's text without another detection. When no service was asked for,
    // the port text reads as 0 and the port stays 0.
    code = address->set(host, pmc_family_protocol(entry->ai_family), read_port(service));
    if (code != PMS_OK) {
      address->release();
      return code;
    }
    *out = address;
    return PMS_OK;
  }
};

// ---------------------------------------------------------------------------
// Dual stack
// ---------------------------------------------------------------------------
class CPmcDualStackNetworkManager final : public CPmcNetworkManagerBase {
 public:
  int variant() const override { return 1; }

  int detect_protocol(const char* text, std::int32_t* protocol) override {
    if (text == nullptr || protocol == nullptr) return PMS_BAD_ARGUMENT;
    // The guard is declared before any CPmcAddrInfo in these methods. Destruction runs in reverse,
    // so the resolver's result is freed while the socket library is still started; swapping the
    // two would free it after the clean-up.
    CPmcSocketStartup started(true);
    if (started.code() != 0) return started.code();
    // The IPX form is tested first because it is recognised by its shape alone; the resolver is
    // asked about the rest.
    if (pmc_parse_ipx_text(text, nullptr)) {
      *protocol = IPmcNetworkAddress::PROTOCOL_IPX;
      return PMS_OK;
    }
    CPmcAddrInfo info;
    // AI_NUMERICHOST restricts this to literal addresses, so a host name fails with -1 instead of
    // causing a network lookup.
    if (!info.resolve(text, nullptr, AI_PASSIVE | AI_NUMERICHOST, AF_UNSPEC)) {
      *protocol = IPmcNetworkAddress::PROTOCOL_NONE;
      return -1;
    }
    *protocol = pmc_family_protocol(info.get()->ai_family);
    return PMS_OK;
  }

  int get_canonical_address(const char* text, IPmsString** out) override {
    if (text == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    // detect_protocol starts and cleans up the library for itself. This outer guard keeps it
    // started for the resolver calls that follow.
    CPmcSocketStartup started(true);
    if (started.code() != 0) return started.code();
    std::int32_t protocol = 0;
    int result = detect_protocol(text, &protocol);
    if (result != PMS_OK) return result;
    int code = PMS_OK;
    IPmsString* s = nullptr;
    if (protocol == IPmcNetworkAddress::PROTOCOL_IPX) {
      // The IPX text is copied as given, with its letter case. CPmcNetworkAddress has already
      // lowered A to F in the texts it passes.
      s = new_string(text, &code);
    } else {
      CPmcAddrInfo info;
      // Reading the text into a socket address and writing it back gives different spellings one
      // form: "fe80:0:0:0:0:0:0:1" and "fe80::1" come out alike.
      if (!info.resolve(text, nullptr, AI_PASSIVE | AI_NUMERICHOST, AF_UNSPEC)) return -1;
      char host[PMC_HOST_BUFFER];
      if (ws().getnameinfo(info.get()->ai_addr, static_cast<int>(info.get()->ai_addrlen), host, sizeof host, nullptr, 0,
                           NI_NUMERICHOST) != 0)
        return -1;
      s = new_string(host, &code);
    }
    if (s == nullptr) return code;
    *out = s;
    return PMS_OK;
  }

  int resolve_host_name(const char* name, IPmcNetworkAddressList** out) override {
    if (name == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    CPmcSocketStartup started(true);
    if (started.code() != 0) return started.code();
    CPmcAddrInfo info;
    // Without AI_NUMERICHOST both names and literal addresses are accepted, and AF_UNSPEC asks for
    // all families.
    if (!info.resolve(name, nullptr, AI_PASSIVE, AF_UNSPEC)) return -1;
    int code = PMS_OK;
    IPmcNetworkAddressList* list = pms_create_releasing_list<CPmcNetworkAddress>(&code);
    if (list == nullptr) return code;
    for (const ADDRINFOA* entry = info.get(); entry != nullptr; entry = entry->ai_next) {
      CPmcNetworkAddress* address = nullptr;
      int result = address_of(entry, &address);
      if (result == -1) continue;  // a result getnameinfo cannot write is skipped
      if (result == PMS_OK) result = list->push_back(address);
      if (result != PMS_OK) {
        // An address that push_back refused is not in the list, so it is released here; the list
        // then takes care of those already added.
        if (address != nullptr && result != PMS_OK) address->release();
        list->release();
        return result;
      }
    }
    *out = list;
    return PMS_OK;
  }

  int get_host_name(const char* address, IPmsString** out) override {
    if (address == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    CPmcSocketStartup started(true);
    if (started.code() != 0) return started.code();
    CPmcAddrInfo info;
    if (!info.resolve(address, nullptr, AI_PASSIVE | AI_NUMERICHOST, AF_UNSPEC)) return -1;
    char host[PMC_HOST_BUFFER];
    // NI_NAMEREQD makes an address without a name an error. Without it, getnameinfo would return
    // the numeric text as if it were a host name.
    if (ws().getnameinfo(info.get()->ai_addr, static_cast<int>(info.get()->ai_addrlen), host, sizeof host, nullptr, 0,
                         NI_NAMEREQD) != 0)
      return -1;
    int code = PMS_OK;
    IPmsString* s = new_string(host, &code);
    if (s == nullptr) return code;
    *out = s;
    return PMS_OK;
  }

  int get_local_host_address(std::int32_t protocol, CPmcNetworkAddress** out) override {
    if (out == nullptr) return PMS_BAD_ARGUMENT;
    if (protocol == IPmcNetworkAddress::PROTOCOL_IPX) return PMS_NOT_SUPPORTED;
    CPmcSocketStartup started(true);
    if (started.code() != 0) return started.code();
    char host[PMC_HOST_BUFFER];
    if (ws().gethostname(host, sizeof host) != 0) return -1;
    CPmcAddrInfo info;
    // PROTOCOL_NONE maps to family 0, which lets the resolver pick any family. The first result is
    // used, and its failure codes, -1 included, go straight to the caller.
    if (!info.resolve(host, nullptr, AI_PASSIVE, pmc_protocol_family(protocol))) return -1;
    return address_of(info.get(), out);
  }

  int get_service_port(const char* service, std::int32_t protocol, std::uint16_t* port) override {
    if (service == nullptr || port == nullptr) return PMS_BAD_ARGUMENT;
    CPmcSocketStartup started(true);
    if (started.code() != 0) return started.code();
    CPmcAddrInfo info;
    if (!info.resolve(nullptr, service, AI_PASSIVE, pmc_protocol_family(protocol))) return -1;
    char text[PMC_SERVICE_BUFFER];
    // The service goes in as a name and comes back as digits, so the port is obtained without
    // looking into the family-specific socket address. The datagram hint in resolve() makes it the
    // UDP port.
    if (ws().getnameinfo(info.get()->ai_addr, static_cast<int>(info.get()->ai_addrlen), nullptr, 0, text, sizeof text,
                         NI_NUMERICSERV) != 0)
      return -1;
    *port = read_port(text);
    return PMS_OK;
  }
};

// ---------------------------------------------------------------------------
// IPv4 only
// ---------------------------------------------------------------------------
class CPmcIPv4NetworkManager final : public CPmcNetworkManagerBase {
 public:
  int variant() const override { return 0; }

  // Works on the text alone and needs no socket start-up. An IPv6 text such as "::1" ends at -7
  // here, while the dual-stack variant reports an unreadable text as -1.
  int detect_protocol(const char* text, std::int32_t* protocol) override {
    if (text == nullptr || protocol == nullptr) return PMS_BAD_ARGUMENT;
    if (pmc_read_ipv4_text(text, nullptr)) {
      *protocol = IPmcNetworkAddress::PROTOCOL_UDP_IPV4;
      return PMS_OK;
    }
    if (pmc_parse_ipx_text(text, nullptr)) {
      *protocol = IPmcNetworkAddress::PROTOCOL_IPX;
      return PMS_OK;
    }
    *protocol = IPmcNetworkAddress::PROTOCOL_NONE;
    return -7;
  }

  int get_canonical_address(const char* text, IPmsString** out) override {
    if (text == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    std::int32_t protocol = 0;
    int result = detect_protocol(text, &protocol);
    if (result != PMS_OK) return result;
    int code = PMS_OK;
    IPmsString* s = nullptr;
    if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV4) {
      std::uint8_t b[4];
      // detect_protocol has already accepted this text with the same parser, so the bytes are
      // filled in.
      pmc_read_ipv4_text(text, b);
      char dotted[16];
      std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
      s = new_string(dotted, &code);
    } else if (protocol == IPmcNetworkAddress::PROTOCOL_IPX) {
      s = new_string(text, &code);
    } else {
      return -7;
    }
    if (s == nullptr) return code;
    *out = s;
    return PMS_OK;
  }

  int resolve_host_name(const char* name, IPmcNetworkAddressList** out) override {
    if (name == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    CPmcSocketStartup started(false);
    if (started.code() != 0) return started.code();
    HOSTENT* entry = ws().gethostbyname(name);
    if (entry == nullptr) return -1;
    int code = PMS_OK;
    IPmcNetworkAddressList* list = pms_create_releasing_list<CPmcNetworkAddress>(&code);
    if (list == nullptr) return code;
    for (char** a = entry->h_addr_list; a != nullptr && *a != nullptr; ++a) {
      IN_ADDR in;
      // The list holds raw bytes with no promised alignment for IN_ADDR, hence a copy rather than
      // a cast.
      std::memcpy(&in, *a, sizeof in);
      const char* text = ws().inet_ntoa(in);
      CPmcNetworkAddress* address = pmc_create_network_address(&code);
      // Here one entry without a text ends the whole call with -1, whereas the dual-stack variant
      // skips such an entry.
      int result = address == nullptr ? code : text == nullptr ? -1 : PMS_OK;
      // inet_ntoa returns a buffer that its next call overwrites. set() copies the text before the
      // loop comes round again.
      if (result == PMS_OK) result = address->set(text, pmc_family_protocol(entry->h_addrtype), 0);
      if (result == PMS_OK) result = list->push_back(address);
      if (result != PMS_OK) {
        if (address != nullptr) address->release();
        list->release();
        return result;
      }
    }
    *out = list;
    return PMS_OK;
  }

  int get_host_name(const char* address, IPmsString** out) override {
    if (address == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    CPmcSocketStartup started(false);
    if (started.code() != 0) return started.code();
    ULONG a = ws().inet_addr(address);
    if (a == INADDR_NONE && std::strncmp(address, "255.255.255.255", 15) != 0) return -1;
    // inet_addr already delivers network byte order, the form in which gethostbyaddr expects its
    // four bytes.
    HOSTENT* entry = ws().gethostbyaddr(reinterpret_cast<const char*>(&a), 4, AF_INET);
    if (entry == nullptr || entry->h_name == nullptr) return -1;
    int code = PMS_OK;
    IPmsString* s = new_string(entry->h_name, &code);
    if (s == nullptr) return code;
    *out = s;
    return PMS_OK;
  }

  int get_local_host_address(std::int32_t protocol, CPmcNetworkAddress** out) override {
    if (out == nullptr) return PMS_BAD_ARGUMENT;
    if (protocol == IPmcNetworkAddress::PROTOCOL_IPX) return PMS_NOT_SUPPORTED;
    CPmcSocketStartup started(false);
    if (started.code() != 0) return started.code();
    char host[PMC_HOST_BUFFER];
    if (ws().gethostname(host, sizeof host) != 0) return -1;
    HOSTENT* entry = ws().gethostbyname(host);
    // The host entry and its list belong to the socket library, so nothing is freed here. The
    // first address is the one reported.
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) return -1;
    IN_ADDR in;
    std::memcpy(&in, entry->h_addr_list[0], sizeof in);
    const char* text = ws().inet_ntoa(in);
    if (text == nullptr) return -1;
    int code = PMS_OK;
    CPmcNetworkAddress* address = pmc_create_network_address(&code);
    if (address == nullptr) return code;
    code = address->set(text, pmc_family_protocol(entry->h_addrtype), 0);
    if (code != PMS_OK) {
      address->release();
      return code;
    }
    *out = address;
    return PMS_OK;
  }

  int get_service_port(const char* service, std::int32_t, std::uint16_t* port) override {
    if (service == nullptr || port == nullptr) return PMS_BAD_ARGUMENT;
    CPmcSocketStartup started(false);
    if (started.code() != 0) return started.code();
    // The protocol argument plays no part: the lookup is for "udp" in each case.
    SERVENT* entry = ws().getservbyname(service, "udp");
    if (entry == nullptr) return -1;
    *port = ws().ntohs(static_cast<USHORT>(entry->s_port));
    return PMS_OK;
  }
};

// Stored under g_manager_lock and read without it. Nothing counts the users of the pointer, so a
// reset requires that no thread is still inside a manager call.
std::atomic<IPmcNetworkManager*> g_manager{nullptr};
CPmcLock g_manager_lock;

struct ManagerKeeper {
  // Deletes the manager at program end. The exchange leaves null behind, so after an earlier reset
  // there is nothing left to delete.
  ~ManagerKeeper() { delete g_manager.exchange(nullptr); }
} g_manager_keeper;

// Ties pmc_network_reset to the platform layer's reset through a static registration object.
plat::ResetRegistration reset_network("prnmgr-network", plat::ResetRank::kCaches, [] { pmc_network_reset(); });

}  // namespace

// Meant for one successful call per object, since info_ is simply overwritten and the destructor
// frees what it holds last.
bool CPmcAddrInfo::resolve(const char* host, const char* service, int flags, int family) {
  if (ws().getaddrinfo == nullptr) return false;
  ADDRINFOA hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_flags = flags;
  hints.ai_family = family;
  // Naming one socket type avoids getting the same address once for each type.
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = 0;
  ADDRINFOA* result = nullptr;
  // Success without a result counts as failure, so after true get() is not null; the callers
  // dereference it unchecked.
  if (ws().getaddrinfo(host, service, &hints, &result) != 0 || result == nullptr) {
    if (result != nullptr) ws().freeaddrinfo(result);
    return false;
  }
  info_ = result;
  return true;
}

// Requires four decimal parts and nothing around them, so short forms such as "10.1", blanks and
// trailing text are refused. With null bytes it merely validates; otherwise the bytes are written
// after the whole text has passed.
bool pmc_read_ipv4_text(const char* text, std::uint8_t bytes[4]) {
  if (text == nullptr) return false;
  std::uint8_t out[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != '.') return false;
      ++p;
    }
    if (*p < '0' || *p > '9') return false;
    unsigned v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<unsigned>(*p - '0');
      // Testing within the loop stops at the first value above 255, long before v could overflow.
      // The digit limit therefore matters for leading zeros: ten digits pass, eleven do not.
      if (++digits > 10 || v > 255) return false;
      ++p;
    }
    out[i] = static_cast<std::uint8_t>(v);
  }
  if (*p != '\0') return false;
  if (bytes != nullptr) std::memcpy(bytes, out, 4);
  return true;
}

// The first check spares the lock once a manager exists. The second is needed because another
// thread may have created one while this one waited. The release store pairs with the acquire
// load, so a reader that sees the pointer also sees the finished object.
int core_manager_ensure() {
  if (g_manager.load(std::memory_order_acquire) != nullptr) return PMS_OK;
  CPmcLockGuard guard(g_manager_lock);
  if (g_manager.load(std::memory_order_relaxed) != nullptr) return PMS_OK;
  IPmcNetworkManager* manager = nullptr;
  // The choice holds until the next reset; a later change in IPv6 availability does not alter a
  // manager already created.
  if (NPmcSocketAPI::ipv6_available())
    manager = new (std::nothrow) CPmcDualStackNetworkManager;
  else
    manager = new (std::nothrow) CPmcIPv4NetworkManager;
  // Nothing is stored on failure, so the next call tries again.
  if (manager == nullptr) return PMS_NO_MEMORY;
  g_manager.store(manager, std::memory_order_release);
  return PMS_OK;
}

// Null until core_manager_ensure has succeeded, and again after a reset, so call that first.
IPmcNetworkManager* core_network_manager() { return g_manager.load(std::memory_order_acquire); }

int pmc_get_canonical_address(const char* text, IPmsString** out) {
  int result = core_manager_ensure();
  if (result != PMS_OK) return result;
  return core_network_manager()->get_canonical_address(text, out);
}

int pmc_is_address(const char* text, std::uint8_t* is_address) {
  int result = core_manager_ensure();
  if (result != PMS_OK) return result;
  if (is_address == nullptr) return PMS_BAD_ARGUMENT;
  std::int32_t protocol = 0;
  result = core_network_manager()->detect_protocol(text, &protocol);
  // A text that is no address comes back as the detection's error code, with is_address unwritten.
  // 0 with PMS_OK means a readable text whose family has no protocol value, so callers have to
  // check both.
  if (result != PMS_OK) return result;
  *is_address = protocol != 0 ? 1 : 0;
  return PMS_OK;
}

int pmc_get_address_protocol(const char* text, std::int32_t* protocol) {
  int result = core_manager_ensure();
  if (result != PMS_OK) return result;
  return core_network_manager()->detect_protocol(text, protocol);
}

int pmc_compare_address(const char* a, const char* b, std::uint8_t* equal) {
  int result = core_manager_ensure();
  if (result != PMS_OK) return result;
  if (equal == nullptr) return PMS_BAD_ARGUMENT;
  IPmsString* first = nullptr;
  IPmsString* second = nullptr;
  result = core_network_manager()->get_canonical_address(a, &first);
  if (result == PMS_OK) result = core_network_manager()->get_canonical_address(b, &second);
  if (result == PMS_OK) *equal = first->equals_string(second) ? 1 : 0;
  // Reached on failure too: when the second conversion fails, the first string still has to be
  // released.
  if (first != nullptr) first->release();
  if (second != nullptr) second->release();
  return result;
}

int pmc_transport_available(std::int32_t protocol, std::uint8_t* available) {
  int result = core_manager_ensure();
  if (result != PMS_OK) return result;
  return core_network_manager()->is_transport_available(protocol, available);
}

void pmc_network_reset() {
  {
    CPmcLockGuard guard(g_manager_lock);
    // The lock keeps core_manager_ensure from storing a new manager midway through the swap. It is
    // let go before the steps below.
    delete g_manager.exchange(nullptr);
  }
  pmc_route_finder_reset();
  // The function tables are unloaded last, after the manager that calls through them is gone.
  NPmcSocketAPI::unload();
  NPmcIpHelpAPI::unload();
}
