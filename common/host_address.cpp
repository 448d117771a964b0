/*
 * Finds one address of this machine and writes it as text, IPv4 dotted or IPv6 as plain
 * hexadecimal digits. Both public functions take the same path: a WinsockSession loads the
 * library, the entry points are bound, Start begins Winsock and reads the host name, the name is
 * resolved, and the resulting list is searched while a link-local address is kept in reserve. Each
 * return goes through Finish, which sets text and code together. Nothing is shared between calls.
 */
#include "common/host_address.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/library_binder.h"
#include "platform/winsock.h"

namespace Qvpf {

namespace {

constexpr WORD kWinsockVersion = MAKEWORD(2, 2);
constexpr int kHostNameSize = 260;

// Windows Sockets for the length of one call: loaded, started and, when the
// object goes, cleaned up and released.
class WinsockSession {
 public:
  // Only loads; a failed load shows when Library() is tested, and Winsock does not run until Start
  // is called.
  WinsockSession() : library_("Ws2_32") {}
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  ~WinsockSession() {
    // Every successful start-up is balanced, whatever version it gave; the
    // library goes after.
    if (started_ && cleanup_) cleanup_();
  }

  const CLibraryBinder& Library() const { return library_; }

  // Binds the common entry points, starts version 2.2 and reads the host
  // name; the code for the caller, 0 when all went well.
  WORD Start(char (&host_name)[kHostNameSize]) {
    PFN_WSAStartup startup = nullptr;
    PFN_gethostname get_host_name = nullptr;
    // WSACleanup is bound before start-up is called, so a started session can be ended.
    if (!library_.Bind("WSAStartup", startup) || !library_.Bind("WSACleanup", cleanup_) ||
        !library_.Bind("gethostname", get_host_name))
      return kHostAddressNoLibrary;
    WSADATA data{};
    if (startup(kWinsockVersion, &data) != 0) return kHostAddressStartupFailed;
    // Set before the version test, so that its early return is cleaned up too.
    started_ = true;
    // WSAStartup can succeed and still grant a lower version, so the version is compared as well.
    if (data.wVersion != kWinsockVersion) return kHostAddressStartupFailed;
    if (get_host_name(host_name, kHostNameSize) != 0) return kHostAddressNoHostName;
    // Ends the name inside the buffer even if the call filled it completely.
    host_name[kHostNameSize - 1] = '\0';
    return kHostAddressOk;
  }

 private:
  CLibraryBinder library_;
  PFN_WSACleanup cleanup_ = nullptr;
  bool started_ = false;
};

// Every failure leaves an empty text, and a success is cut to `capacity` with its terminator.
// `text` and `code` may each be null.
int Finish(char* text, std::size_t capacity, WORD* code, WORD result, const std::string& address) {
  if (code) *code = result;
  if (text) {
    text[0] = '\0';
    if (result == kHostAddressOk) std::snprintf(text, capacity, "%s", address.c_str());
  }
  return result == kHostAddressOk ? 1 : 0;
}

// Frees an address list when it goes out of scope.
class AddressList {
 public:
  explicit AddressList(PFN_freeaddrinfo free_list) : free_(free_list) {}
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;
  ~AddressList() {
    if (head && free_) free_(head);
  }
  // Public so that getaddrinfo can write straight into it; while it is null, nothing is freed.
  PADDRINFOA head = nullptr;

 private:
  PFN_freeaddrinfo free_;
};

// Returns null for another family or a too short address. The pointer leads into the list, so it
// holds only while the AddressList lives.
const IN6_ADDR* Ipv6Of(const ADDRINFOA* info) {
  if (info->ai_family != AF_INET6 || !info->ai_addr || info->ai_addrlen < sizeof(SOCKADDR_IN6)) return nullptr;
  return &reinterpret_cast<const SOCKADDR_IN6*>(info->ai_addr)->sin6_addr;
}

bool IsExcludedLinkLocal(const IN6_ADDR& a) {
  // fe80::1 and fe80::ffff:ffff:fffd stand for no real link.
  static constexpr UCHAR kOne[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
  static constexpr UCHAR kFffd[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD};
  // All 16 bytes must match, so fe80::2 is not excluded.
  return std::memcmp(a.u.Byte, kOne, 16) == 0 || std::memcmp(a.u.Byte, kFffd, 16) == 0;
}

}  // namespace

int GetHostIPv4Address(char* text, WORD* code) {
  constexpr std::size_t kCapacity = 16;
  if (code) *code = kHostAddressOk;
  WinsockSession session;
  if (!session.Library()) return Finish(text, kCapacity, code, kHostAddressNoLibrary, {});
  PFN_gethostbyname get_host_by_name = nullptr;
  PFN_inet_ntoa ntoa = nullptr;
  PFN_inet_addr inet_addr_fn = nullptr;
  // Bound before Start, so a missing entry is reported without starting Winsock.
  if (!session.Library().Bind("gethostbyname", get_host_by_name) || !session.Library().Bind("inet_ntoa", ntoa) ||
      !session.Library().Bind("inet_addr", inet_addr_fn))
    return Finish(text, kCapacity, code, kHostAddressNoLibrary, {});
  char host_name[kHostNameSize] = {};
  if (WORD started = session.Start(host_name); started != kHostAddressOk)
    return Finish(text, kCapacity, code, started, {});
  HOSTENT* host = get_host_by_name(host_name);
  if (!host || !host->h_addr_list) return Finish(text, kCapacity, code, kHostAddressNotResolved, {});
  // The copy below takes 4 bytes from each entry, so a list with another address length is
  // refused.
  if (host->h_length != 4) return Finish(text, kCapacity, code, kHostAddressNone, {});

  std::string candidate, fallback;
  bool have_fallback = false;
  for (char** entry = host->h_addr_list; *entry; ++entry) {
    IN_ADDR address{};
    std::memcpy(&address, *entry, sizeof address);
    const char* dotted = ntoa(address);
    // Copied at once, as inet_ntoa reuses its result buffer on the next call.
    std::string address_text = dotted ? dotted : "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(*entry);
    if (bytes[0] == 169 && bytes[1] == 254 && !have_fallback) {
      fallback = address_text;
      have_fallback = true;
      continue;
    }
    candidate = address_text;
    // A loopback address stays as candidate while the search goes on; if nothing later replaces
    // it, the reserve is preferred to it below.
    if (candidate != "127.0.0.1") break;
  }
  if (candidate == "127.0.0.1") {
    if (!have_fallback) return Finish(text, kCapacity, code, kHostAddressLoopbackOnly, {});
    candidate = fallback;
  } else if (candidate.empty()) {
    if (!have_fallback) return Finish(text, kCapacity, code, kHostAddressNone, {});
    candidate = fallback;
  }
  return Finish(text, kCapacity, code, kHostAddressOk, candidate);
}

int GetHostIPAddress(char* text, WORD* code) {
  // 32 digits and the terminator.
  constexpr std::size_t kCapacity = 33;
  if (code) *code = kHostAddressOk;
  WinsockSession session;
  if (!session.Library()) return Finish(text, kCapacity, code, kHostAddressNoLibrary, {});
  PFN_getaddrinfo get_addr_info = nullptr;
  PFN_getnameinfo get_name_info = nullptr;
  PFN_freeaddrinfo free_addr_info = nullptr;
  if (!session.Library().Bind("getaddrinfo", get_addr_info) || !session.Library().Bind("getnameinfo", get_name_info) ||
      !session.Library().Bind("freeaddrinfo", free_addr_info))
    return Finish(text, kCapacity, code, kHostAddressNoLibrary, {});
  char host_name[kHostNameSize] = {};
  if (WORD started = session.Start(host_name); started != kHostAddressOk)
    return Finish(text, kCapacity, code, started, {});

  ADDRINFOA hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_UNSPEC;
  // Made after `session` and so destroyed before it: freeaddrinfo runs while the library is still
  // loaded and started.
  AddressList all(free_addr_info);
  if (get_addr_info(host_name, nullptr, &hints, &all.head) != 0)
    return Finish(text, kCapacity, code, kHostAddressLookupFailed, {});

  std::string candidate, fallback;
  bool excluded_seen = false;
  for (const ADDRINFOA* info = all.head; info; info = info->ai_next) {
    const IN6_ADDR* address = Ipv6Of(info);
    // AF_UNSPEC brings IPv4 entries as well; they are passed over here.
    if (!address) continue;
    char numeric[NI_MAXHOST] = {};
    // Only the first two bytes are compared, so fe80::5 is link-local and 2001:db8::5 is not.
    const bool link_local = address->u.Byte[0] == 0xFE && address->u.Byte[1] == 0x80;
    if (!link_local) {
      // NI_NUMERICHOST asks for the address in digits, not for a name belonging to it. The first
      // result other than ::1 ends the search.
      if (get_name_info(info->ai_addr, static_cast<int>(info->ai_addrlen), numeric, sizeof numeric, nullptr, 0,
                        NI_NUMERICHOST) == 0 &&
          std::string(numeric) != "::1") {
        candidate = numeric;
        break;
      }
    } else if (fallback.empty()) {
      // The first link-local address that passes becomes the reserve; later ones are not looked
      // at.
      if (IsExcludedLinkLocal(*address)) {
        excluded_seen = true;
      } else if (get_name_info(info->ai_addr, static_cast<int>(info->ai_addrlen), numeric, sizeof numeric, nullptr, 0,
                               NI_NUMERICHOST) == 0) {
        fallback = numeric;
      }
    }
  }
  if (candidate == "::1") {
    if (fallback.empty()) return Finish(text, kCapacity, code, kHostAddressLoopbackOnly, {});
    candidate = fallback;
  }
  if (candidate.empty()) {
    if (fallback.empty())
      return Finish(text, kCapacity, code, excluded_seen ? kHostAddressLoopbackOnly : kHostAddressNone, {});
    candidate = fallback;
  }

  // The chosen text read back as an IPv6 address.
  ADDRINFOA numeric_hints{};
  // AI_NUMERICHOST only parses the text, with no name lookup. A link-local text may carry a scope
  // such as "%5", which is not among the 16 address bytes written below.
  numeric_hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  numeric_hints.ai_family = AF_INET6;
  AddressList chosen(free_addr_info);
  if (get_addr_info(candidate.c_str(), nullptr, &numeric_hints, &chosen.head) != 0 || !chosen.head)
    return Finish(text, kCapacity, code, kHostAddressLookupFailed, {});
  const IN6_ADDR* address = Ipv6Of(chosen.head);
  if (!address) return Finish(text, kCapacity, code, kHostAddressLookupFailed, {});
  std::string hex;
  static constexpr char kDigits[] = "0123456789abcdef";
  // Written out in full, unlike the shortened text form: 2001:db8::5 becomes "20010db8", 23 zeros
  // and "5".
  for (UCHAR b : address->u.Byte) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return Finish(text, kCapacity, code, kHostAddressOk, hex);
}

}  // namespace Qvpf
