/*
 * Opens, binds and drives datagram sockets of three transports behind one base class. The factory
 * picks the subclass by protocol and gives it a local address with the wildcard text and the
 * wanted port; create() then starts the socket library, opens and binds the socket, and reads back
 * what the system bound. Sending, receiving, broadcast and multicast live in the base class, while
 * the subclasses supply start-up, the wildcard text, the socket call and the conversion between
 * address objects and raw socket addresses. release() takes back whatever part of the set-up was
 * reached.
 */
#include "prnmgr/core/pmc_datagram_socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "prnmgr/core/pmc_log.h"
#include "prnmgr/core/pmc_network_internal.h"
#include "prnmgr/core/pmc_network_manager.h"

namespace {

// Size of every raw address buffer here and the length given to bind and sendto. The hooks get a
// bare pointer, so none may write more than this.
constexpr int kSockaddrSize = 128;

const NPmcSocketAPI::Functions& ws() { return NPmcSocketAPI::api(); }

// ---------------------------------------------------------------------------
// UDP over IPv4
// ---------------------------------------------------------------------------
class DataGramSocketIPv4 final : public DataGramSocket {
 protected:
  int startup() override { return NPmcSocketAPI::startup_1_1(); }
  int set_any_address(CPmcNetworkAddress* local) override { return local->set_address_text("0.0.0.0"); }

  bool to_sockaddr(void* sockaddr, IPmcNetworkAddress* address) override {
    const char* text = pmc_address_text(address);
    // Host names are not looked up: text that inet_addr cannot read ends in false, which send()
    // reports as PMS_BAD_ARGUMENT and create() as PMC_SOCKET_BIND_FAILED. The value is already in
    // network byte order, so unlike the port it is stored unswapped.
    ULONG a = ws().inet_addr(text);
    // The limited broadcast address reads as "no address" too.
    if (a == INADDR_NONE && std::strncmp(text, "255.255.255.255", 15) != 0) return false;
    SOCKADDR_IN sin{};
    sin.sin_family = AF_INET;
    // Port 9100 is 0x238C and goes out as the bytes 23 8C.
    sin.sin_port = ws().htons(address->get_port());
    sin.sin_addr.s_addr = a;
    std::memcpy(sockaddr, &sin, sizeof sin);
    return true;
  }

  bool from_sockaddr(const void* sockaddr, CPmcNetworkAddress* address) override {
    SOCKADDR_IN sin;
    std::memcpy(&sin, sockaddr, sizeof sin);
    // inet_ntoa returns a buffer that Winsock owns and reuses, so the text is used at once.
    const char* text = ws().inet_ntoa(sin.sin_addr);
    if (text == nullptr) return false;
    // The chain stops at the first setter that fails, so after false the address may be partly
    // changed.
    return address->set_address_text(text) == PMS_OK && address->set_port(ws().ntohs(sin.sin_port)) == PMS_OK &&
           address->set_protocol(IPmcNetworkAddress::PROTOCOL_UDP_IPV4) == PMS_OK;
  }

  int open_socket() override {
    // A failure stores INVALID_SOCKET, the value socket_ starts with, so the destructor then has
    // nothing to close.
    socket_ = ws().socket(AF_INET, SOCK_DGRAM, 0);
    return socket_ == INVALID_SOCKET ? PMC_SOCKET_BIND_FAILED : 0;
  }
};

// ---------------------------------------------------------------------------
// UDP over IPv6
// ---------------------------------------------------------------------------
class DataGramSocketIPv6 final : public DataGramSocket {
 protected:
  int startup() override { return NPmcSocketAPI::startup_2_2(); }

  int set_any_address(CPmcNetworkAddress* local) override {
    // The protocol must already be set on the address, since it selects the wildcard text.
    switch (local->get_protocol()) {
      case IPmcNetworkAddress::PROTOCOL_UDP_IPV4:
        return local->set_address_text("0.0.0.0");
      case IPmcNetworkAddress::PROTOCOL_IPX:
        return local->set_address_text("00000000:000000000000");
      case IPmcNetworkAddress::PROTOCOL_UDP_IPV6:
        return local->set_address_text("0000:0000:0000:0000:0000:0000:0000:0000");
      default:
        return -7;
    }
  }

  bool to_sockaddr(void* sockaddr, IPmcNetworkAddress* address) override {
    char port[16];
    std::snprintf(port, sizeof port, "%d", static_cast<int>(address->get_port()));
    CPmcAddrInfo info;
    // AF_UNSPEC leaves the family to the resolver, and only its first result is used.
    if (!info.resolve(pmc_address_text(address), port, AI_PASSIVE, AF_UNSPEC)) return false;
    // Capped so that the copy cannot overrun the caller's buffer. An IPv6 address fills 28 bytes
    // and the rest keeps the caller's zeros.
    std::size_t n = info.get()->ai_addrlen;
    if (n > static_cast<std::size_t>(kSockaddrSize)) n = kSockaddrSize;
    std::memcpy(sockaddr, info.get()->ai_addr, n);
    return true;
  }

  bool from_sockaddr(const void* sockaddr, CPmcNetworkAddress* address) override {
    // The table may lack getnameinfo. No address can be read back then, and create() fails with
    // -1.
    if (ws().getnameinfo == nullptr) return false;
    int length = kSockaddrSize;
    // getnameinfo wants the length of the real structure: 16 for sockaddr_in, 14 for sockaddr_ipx,
    // 28 for sockaddr_in6, else the whole buffer. The protocol is taken from local_ because the
    // address to fill may be new and have none yet.
    switch (local_ == nullptr ? 0 : local_->get_protocol()) {
      case IPmcNetworkAddress::PROTOCOL_UDP_IPV4:
        length = 16;
        break;
      case IPmcNetworkAddress::PROTOCOL_IPX:
        length = 14;
        break;
      case IPmcNetworkAddress::PROTOCOL_UDP_IPV6:
        length = 28;
        break;
      default:
        break;
    }
    char host[PMC_HOST_BUFFER];
    char service[PMC_SERVICE_BUFFER];
    const auto* sa = static_cast<const SOCKADDR*>(sockaddr);
    // The numeric flags prevent a name lookup, so host is address text and service holds the
    // decimal digits strtoul needs.
    if (ws().getnameinfo(sa, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
      return false;
    address->set_address_text(host);
    address->set_port(static_cast<std::uint16_t>(std::strtoul(service, nullptr, 10)));
    address->set_protocol(pmc_family_protocol(sa->sa_family));
    return true;
  }

  int open_socket() override {
    // local_ is read without a test, so it must be set, with its protocol, before create() runs.
    socket_ = ws().socket(pmc_protocol_family(local_->get_protocol()), SOCK_DGRAM, 0);
    return socket_ == INVALID_SOCKET ? PMC_SOCKET_BIND_FAILED : 0;
  }
};

// ---------------------------------------------------------------------------
// IPX
// ---------------------------------------------------------------------------
class DataGramSocketIPX final : public DataGramSocket {
 protected:
  int startup() override { return NPmcSocketAPI::startup_1_1(); }
  int set_any_address(CPmcNetworkAddress* local) override { return local->set_address_text("00000000:000000000000"); }

  bool to_sockaddr(void* sockaddr, IPmcNetworkAddress* address) override {
    // Four bytes of network number followed by six of node number, the same order as in the text.
    std::uint8_t bytes[10] = {};
    // Fields the text does not give stay 0.
    pmc_parse_ipx_text(pmc_address_text(address), bytes);
    SOCKADDR_IPX sipx{};
    sipx.sa_family = AF_IPX;
    std::memcpy(sipx.sa_netnum, bytes, 4);
    std::memcpy(sipx.sa_nodenum, bytes + 4, 6);
    sipx.sa_socket = ws().htons(address->get_port());
    std::memcpy(sockaddr, &sipx, sizeof sipx);
    return true;
  }

  bool from_sockaddr(const void* sockaddr, CPmcNetworkAddress* address) override {
    SOCKADDR_IPX sipx;
    std::memcpy(&sipx, sockaddr, sizeof sipx);
    // Viewed as unsigned because a negative char would be widened and print as ffffffff instead of
    // ff.
    const auto* n = reinterpret_cast<const std::uint8_t*>(sipx.sa_netnum);
    const auto* d = reinterpret_cast<const std::uint8_t*>(sipx.sa_nodenum);
    char text[32];
    // Eight digits, a colon and twelve digits make 21 characters, which fit with the end mark.
    // Network 00 00 00 01 and node 00 1b 2c 3d 4e 5f give 00000001:001b2c3d4e5f.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x", n[0], n[1], n[2], n[3], d[0], d[1],
                  d[2], d[3], d[4], d[5]);
    return address->set_address_text(text) == PMS_OK && address->set_port(ws().ntohs(sipx.sa_socket)) == PMS_OK &&
           address->set_protocol(IPmcNetworkAddress::PROTOCOL_IPX) == PMS_OK;
  }

  int open_socket() override {
    socket_ = ws().socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
    return socket_ == INVALID_SOCKET ? PMC_SOCKET_BIND_FAILED : 0;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// DataGramSocket
// ---------------------------------------------------------------------------
DataGramSocket::~DataGramSocket() {
  // Each step is tested on its own, so this works from any stage create() reached. The socket is
  // closed before cleanup() because closesocket needs the library still started.
  if (local_ != nullptr) local_->release();
  if (socket_ != INVALID_SOCKET) ws().closesocket(socket_);
  if (started_) NPmcSocketAPI::cleanup();
}

// The pointer is dead after this call. The destructor is protected, so callers cannot use delete
// themselves.
void DataGramSocket::release() { delete this; }

CPmcNetworkAddress* DataGramSocket::get_local_address() { return local_; }

std::uint16_t DataGramSocket::local_port() const { return local_ == nullptr ? 0 : local_->get_port(); }

// Expects local_ to hold protocol, wildcard text and port. It takes nothing back on failure: the
// factory releases the object and the destructor undoes the steps done.
int DataGramSocket::create() {
  int result = startup();
  if (result != 0) return result;
  // Set before the next step, so that any later failure still balances the start-up. After a
  // failed startup() it stays false and cleanup() is not called.
  started_ = true;
  // Only success or failure counts here; the hook's own code is replaced.
  if (open_socket() != 0) {
    pmc_log_socket().log(PMC_LOG_ERROR, "fail socket(). WSAGetLastError()=%d", ws().WSAGetLastError());
    return PMC_SOCKET_CREATE_FAILED;
  }
  std::uint8_t address[kSockaddrSize] = {};
  if (!to_sockaddr(address, local_)) return PMC_SOCKET_BIND_FAILED;
  if (ws().bind(socket_, reinterpret_cast<const SOCKADDR*>(address), kSockaddrSize) != 0) {
    pmc_log_socket().log(PMC_LOG_ERROR, "fail bind(). WSAGetLastError()=%d", ws().WSAGetLastError());
    return PMC_SOCKET_BIND_FAILED;
  }
  std::uint8_t bound[kSockaddrSize] = {};
  int length = kSockaddrSize;
  // With port 0 the system chooses at bind, so the bound address is read back over local_. A
  // request for port 0 may leave 49731 there, which local_port() and get_local_address() then
  // report.
  if (ws().getsockname(socket_, reinterpret_cast<SOCKADDR*>(bound), &length) != 0) return -1;
  if (!from_sockaddr(bound, local_)) return -1;
  pmc_log_socket().log(PMC_LOG_DEBUG, "create socket. id:0x%x port:%d(0x%x)", static_cast<unsigned>(socket_),
                       local_port(), static_cast<unsigned>(local_port()));
  return 0;
}

int DataGramSocket::send(const void* buffer, std::uint32_t length, IPmcNetworkAddress* destination) {
  if (buffer == nullptr || destination == nullptr) return PMS_BAD_ARGUMENT;
  pmc_log_socket().log(PMC_LOG_DEBUG, "[DataGramSocket::send] send packet. port:%d(0x%x) -> %s:%d(0x%x).", local_port(),
                       static_cast<unsigned>(local_port()), pmc_address_text(destination), destination->get_port(),
                       static_cast<unsigned>(destination->get_port()));
  // Zero-filled because a hook writes only its own structure, while sendto is told that all 128
  // bytes are the address.
  std::uint8_t address[kSockaddrSize] = {};
  if (!to_sockaddr(address, destination)) return PMS_BAD_ARGUMENT;
  int sent = ws().sendto(socket_, static_cast<const char*>(buffer), static_cast<int>(length), 0,
                         reinterpret_cast<const SOCKADDR*>(address), kSockaddrSize);
  if (sent == SOCKET_ERROR) {
    pmc_log_socket().log(PMC_LOG_ERROR, "fail send(). WSAGetLastError()=%d", ws().WSAGetLastError());
    return PMC_SOCKET_SEND_FAILED;
  }
  if (static_cast<std::uint32_t>(sent) != length)
    pmc_log_socket().log(PMC_LOG_WARN, "send(). size of sended bytes is not same that of buffer.");
  return 0;
}

int DataGramSocket::receive(void* buffer, std::size_t size, std::int32_t timeout_ms, std::int32_t* count,
                            CPmcNetworkAddress** sender) {
  // After this check sender is null on every failure, while count keeps the caller's value until
  // recvfrom has run.
  if (buffer == nullptr || count == nullptr || sender == nullptr) return PMS_BAD_ARGUMENT;
  *sender = nullptr;
  WSA_FD_SET read;
  WSA_FD_ZERO(&read);
  WSA_FD_ADD(socket_, &read);
  TIMEVAL wait{};
  // 2500 ms becomes 2 s and 500000 microseconds. For 0 the structure stays zero and select returns
  // at once.
  if (timeout_ms > 0) {
    wait.tv_sec = timeout_ms / 1000;
    wait.tv_usec = (timeout_ms % 1000) * 1000;
  }
  // Winsock ignores the first argument of select. A null time-out waits without limit.
  int ready = ws().select(0, &read, nullptr, nullptr, timeout_ms == -1 ? nullptr : &wait);
  if (ready == SOCKET_ERROR) {
    pmc_log_socket().log(PMC_LOG_ERROR, "fail select(). WSAGetLastError()=%d", ws().WSAGetLastError());
    return PMC_SOCKET_RECEIVE_FAILED;
  }
  if (ready == 0) {
    pmc_log_socket().log(PMC_LOG_TRACE, "select API timeout.");
    return PMC_SOCKET_TIMEOUT;
  }
  std::uint8_t from[kSockaddrSize] = {};
  int from_length = kSockaddrSize;
  // recvfrom takes an int, and a size of 0x80000000 would turn negative, so larger sizes are held
  // to 0x7FFFFFFF.
  int size_limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  // Winsock fails this call when the datagram is longer than the buffer and drops the excess, so
  // the buffer must hold the largest message expected.
  int got = ws().recvfrom(socket_, static_cast<char*>(buffer), size_limit, 0, reinterpret_cast<SOCKADDR*>(from),
                          &from_length);
  *count = got;
  if (got < 0) {
    pmc_log_socket().log(PMC_LOG_ERROR, "fail recvfrom(). WSAGetLastError()=%d", ws().WSAGetLastError());
    return PMC_SOCKET_RECEIVE_FAILED;
  }
  int code = PMS_OK;
  CPmcNetworkAddress* address = pmc_create_network_address(&code);
  // The datagram has already left the system's queue: on this failure and the next, buffer and
  // count are filled but a new call will not deliver it again.
  if (address == nullptr) return PMS_NO_MEMORY;
  if (!from_sockaddr(from, address)) {
    pmc_log_socket().log(PMC_LOG_ERROR,
                         "[DataGramSocket::receive] fail create CPmcNetworkAddress ( success recvfrom() ).");
    address->release();
    return -1;
  }
  pmc_log_socket().log(PMC_LOG_DEBUG, "[DataGramSocket::receive] receive packet port:%d(0x%x) <- %s:%d(0x%x).",
                       local_port(), static_cast<unsigned>(local_port()), pmc_address_text(address),
                       address->get_port(), static_cast<unsigned>(address->get_port()));
  *sender = address;
  return 0;
}

int DataGramSocket::set_broadcast(bool on) {
  std::int32_t protocol = local_ == nullptr ? 0 : local_->get_protocol();
  if (protocol != IPmcNetworkAddress::PROTOCOL_UDP_IPV4 && protocol != IPmcNetworkAddress::PROTOCOL_IPX) return 0;
  std::int32_t flag = on ? 1 : 0;
  // The option takes a four-byte flag, hence the 4. Without it Winsock refuses to send to a
  // broadcast address.
  if (ws().setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&flag), 4) != 0) {
    pmc_log_socket().log(PMC_LOG_ERROR, "fail setsockopt(). can't set broadcast flag. WSAGetLastError()=%d",
                         ws().WSAGetLastError());
    return -1;
  }
  return 0;
}

// The option follows the socket's own protocol, so the group text must be of that family. IPX
// gives PMS_BAD_ARGUMENT.
int DataGramSocket::join_multicast_group(const char* group) {
  if (group == nullptr) return PMS_BAD_ARGUMENT;
  int result = 0;
  switch (local_ == nullptr ? 0 : local_->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV4: {
      ULONG a = ws().inet_addr(group);
      if (a == INADDR_NONE && std::strncmp(group, "255.255.255.255", 15) != 0) {
        pmc_log_socket().log(PMC_LOG_ERROR, "fail inet_addr(). WSAGetLastError()=%d", ws().WSAGetLastError());
        return -1;
      }
      // The interface field stays zero, which leaves the choice of interface to the system; the
      // IPv6 request below does the same with index 0.
      IP_MREQ request{};
      request.imr_multiaddr.s_addr = a;
      result = ws().setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request),
                               sizeof request);
      break;
    }
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV6: {
      IPV6_MREQ request{};
      // The bytes are written straight into the request, and a parse error goes back to the caller
      // unchanged.
      int parsed = pmc_parse_ipv6_text(group, request.ipv6mr_multiaddr.u.Byte);
      if (parsed != PMS_OK) return parsed;
      result = ws().setsockopt(socket_, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request),
                               sizeof request);
      break;
    }
    default:
      return PMS_BAD_ARGUMENT;
  }
  if (result != 0) {
    pmc_log_socket().log(PMC_LOG_ERROR, "fail setsockopt(). can't set multicast flag. WSAGetLastError()=%d",
                         ws().WSAGetLastError());
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
int pmc_create_datagram_socket(std::int32_t protocol, std::uint16_t port, DataGramSocket** out) {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  *out = nullptr;
  DataGramSocket* socket = nullptr;
  switch (protocol) {
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV4:
      socket = new (std::nothrow) DataGramSocketIPv4;
      break;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      socket = new (std::nothrow) DataGramSocketIPX;
      break;
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV6:
      socket = new (std::nothrow) DataGramSocketIPv6;
      break;
    default:
      return PMS_BAD_ARGUMENT;
  }
  if (socket == nullptr) return PMS_NO_MEMORY;
  int code = PMS_OK;
  socket->local_ = pmc_create_network_address(&code);
  if (socket->local_ == nullptr) {
    socket->release();
    return PMS_NO_MEMORY;
  }
  // The protocol comes first because the IPv6 hooks choose by it. The port must be in place before
  // create() converts local_ for bind.
  socket->local_->set_protocol(protocol);
  socket->local_->set_port(port);
  int result = socket->set_any_address(socket->local_);
  if (result == PMS_OK) result = socket->create();
  // release() also closes the socket and balances the start-up if create() got that far; *out is
  // still null.
  if (result != PMS_OK) {
    socket->release();
    return result;
  }
  *out = socket;
  return PMS_OK;
}

// Port 0 makes bind pick a free port, which get_local_address() then tells.
int pmc_create_datagram_socket_any_port(std::int32_t protocol, DataGramSocket** out) {
  return pmc_create_datagram_socket(protocol, 0, out);
}
