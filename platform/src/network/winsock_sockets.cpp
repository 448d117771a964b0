// Windows Sockets socket calls over real POSIX sockets; ws2_32.dll and
// wsock32.dll forward here.  This file sees only Windows' values
// (winsock.h); the C library's side is posix_sockets.cpp.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/network.h"
#include "platform/winsock.h"
#include "posix_sockets.h"
#include "winsock_internal.h"

namespace plat {
namespace {

// Besides the descriptor handed to posixnet, an entry keeps the facts later calls decide by: the
// family an address must match, whether the socket is a stream, and the blocking mode that Connect
// passes on.
struct SocketEntry {
  int fd = -1;
  int family = AF_INET;
  int type = SOCK_DGRAM;
  bool nonblocking = false;
};

// The mutex guards the map and next together. Calls that connect, send, receive or wait copy their
// entry first and let go of the mutex, so one blocked thread does not stop the others from using
// the table.
struct SocketTable {
  std::mutex mutex;
  std::map<SOCKET, SocketEntry> sockets;
  // Handles are never used twice in a process, so a stale handle is never
  // taken for a newer socket.  Multiples of 4, as Windows hands them out.
  SOCKET next = 0x100;
};

SocketTable& Table() {
  static auto* table = new SocketTable;  // never destroyed: sockets may be closed during exit
  return *table;
}

// A reset closes every descriptor and empties the map but leaves next alone, so a handle kept from
// before the reset is not found afterwards instead of naming a newly opened socket.
ResetRegistration reset_sockets("network.sockets", ResetRank::kSockets, [] {
  SocketTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (auto& [handle, entry] : t.sockets) posixnet::Close(entry.fd);
  t.sockets.clear();
});

// Lets a caller record the error and return in one statement. Calls that return a SOCKET use it on
// the left of a comma operator and yield INVALID_SOCKET instead.
int Fail(int error) {
  SetLastError(static_cast<DWORD>(error));
  return SOCKET_ERROR;
}

// Copies the entry out, so the caller holds no lock and no pointer into the map. The copy does not
// follow later changes; IoctlSocket therefore goes back to the table to store a new mode.
bool Lookup(SOCKET s, SocketEntry* out) {
  SocketTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.sockets.find(s);
  if (it == t.sockets.end()) return false;
  *out = it->second;
  return true;
}

// Takes over the descriptor in entry, which from here on is closed by CloseSocket or a reset. The
// first handle is 0x100, the next 0x104.
SOCKET Register(const SocketEntry& entry) {
  SocketTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  SOCKET handle = t.next;
  t.next += 4;
  t.sockets[handle] = entry;
  return handle;
}

// Socket addresses carry the port high byte first, while Endpoint holds it as a plain number: port
// 80 is stored as the bytes 00 50, reads as 0x5000 on a little-endian machine and becomes 0x0050
// here.
USHORT Swap16(USHORT v) { return static_cast<USHORT>((v >> 8) | (v << 8)); }

// A Windows socket address of the socket's family into the neutral form.
int ToEndpoint(const SOCKADDR* name, int length, int family, posixnet::Endpoint* out) {
  if (!name) return WSAEFAULT;
  if (name->sa_family == AF_IPX) return WSAEAFNOSUPPORT;
  // An IPv6 address on an IPv4 socket, or the reverse, is refused and never converted.
  if (name->sa_family != family) return WSAEAFNOSUPPORT;
  *out = posixnet::Endpoint{};
  out->family = family;
  if (family == AF_INET) {
    // A longer buffer is accepted, since callers often pass the size of a larger address
    // structure; just the leading SOCKADDR_IN is read.
    if (length < static_cast<int>(sizeof(SOCKADDR_IN))) return WSAEFAULT;
    const auto* sin = reinterpret_cast<const SOCKADDR_IN*>(name);
    out->port = Swap16(sin->sin_port);
    std::memcpy(out->address, &sin->sin_addr, 4);
    return 0;
  }
  // Socket admits AF_INET and AF_INET6 alone, so whatever is left here is IPv6.
  if (length < static_cast<int>(sizeof(SOCKADDR_IN6))) return WSAEFAULT;
  const auto* sin6 = reinterpret_cast<const SOCKADDR_IN6*>(name);
  out->port = Swap16(sin6->sin6_port);
  out->flowinfo = sin6->sin6_flowinfo;
  std::memcpy(out->address, &sin6->sin6_addr, 16);
  out->scope_id = sin6->sin6_scope_id;
  return 0;
}

// The neutral form into the caller's buffer; *length receives the size used.
int FromEndpoint(const posixnet::Endpoint& e, SOCKADDR* name, int* length) {
  // On any failure the caller's buffer and length stay as they were.
  if (!name || !length) return WSAEFAULT;
  if (e.family == AF_INET) {
    if (*length < static_cast<int>(sizeof(SOCKADDR_IN))) return WSAEFAULT;
    // Built in a zeroed local and copied whole, so the padding at the end of the structure reaches
    // the caller as zeros and the caller's buffer needs no particular alignment.
    SOCKADDR_IN sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = Swap16(e.port);
    std::memcpy(&sin.sin_addr, e.address, 4);
    std::memcpy(name, &sin, sizeof sin);
    *length = sizeof sin;
    return 0;
  }
  if (*length < static_cast<int>(sizeof(SOCKADDR_IN6))) return WSAEFAULT;
  SOCKADDR_IN6 sin6{};
  sin6.sin6_family = AF_INET6;
  sin6.sin6_port = Swap16(e.port);
  sin6.sin6_flowinfo = e.flowinfo;
  std::memcpy(&sin6.sin6_addr, e.address, 16);
  sin6.sin6_scope_id = e.scope_id;
  std::memcpy(name, &sin6, sizeof sin6);
  *length = sizeof sin6;
  return 0;
}

}  // namespace

// Counts handles in the table, so accepted sockets are included until they are closed.
int OpenSocketCount() {
  SocketTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return static_cast<int>(t.sockets.size());
}

namespace winsock {

// Fails in a fixed order: not started, then unsupported family, then whatever posixnet reports.
// The table gets an entry only after a descriptor exists, so a failed call leaves nothing to
// close.
SOCKET Socket(int family, int type, int protocol) {
  if (!winsock_internal::Started()) return (Fail(WSANOTINITIALISED), INVALID_SOCKET);
  if (family == AF_IPX) {
    // Linux has no IPX; NSPROTO_IPX asks for it too.
    return (Fail(WSAEAFNOSUPPORT), INVALID_SOCKET);
  }
  if (family != AF_INET && family != AF_INET6) return (Fail(WSAEAFNOSUPPORT), INVALID_SOCKET);
  int error = 0;
  int fd = posixnet::Open(family, type, protocol, &error);
  if (fd < 0) return (Fail(error), INVALID_SOCKET);
  SocketEntry entry;
  entry.fd = fd;
  entry.family = family;
  entry.type = type;
  SetLastError(0);
  return Register(entry);
}

// Closing and erasing happen under one lock. A second close of the same handle then finds no entry
// and gets WSAENOTSOCK, instead of closing a descriptor number the system may have given to
// another socket.
int CloseSocket(SOCKET s) {
  SocketTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.sockets.find(s);
  if (it == t.sockets.end()) return Fail(WSAENOTSOCK);
  posixnet::Close(it->second.fd);
  t.sockets.erase(it);
  return 0;
}

int Bind(SOCKET s, const SOCKADDR* name, int name_length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  posixnet::Endpoint local;
  // Bind reports a wrong address family as WSAEFAULT, while Connect and SendTo pass
  // WSAEAFNOSUPPORT through.
  if (int error = ToEndpoint(name, name_length, e.family, &local))
    return Fail(error == WSAEAFNOSUPPORT ? WSAEFAULT : error);
  int error = 0;
  if (posixnet::Bind(e.fd, local, &error) != 0) return Fail(error);
  return 0;
}

int Connect(SOCKET s, const SOCKADDR* name, int name_length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  posixnet::Endpoint peer;
  if (int error = ToEndpoint(name, name_length, e.family, &peer)) return Fail(error);
  int error = 0;
  // The recorded mode goes along with the call, so it has to match what FIONBIO last set on the
  // descriptor.
  if (posixnet::Connect(e.fd, peer, e.nonblocking, &error) != 0) return Fail(error);
  return 0;
}

int Listen(SOCKET s, int backlog) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  // Refused from the recorded type, before the descriptor is touched.
  if (e.type != SOCK_STREAM) return Fail(WSAEOPNOTSUPP);
  int error = 0;
  // SOMAXCONN is Windows' request for the largest backlog and not a length to pass on; -1 stands
  // for it on the posixnet side. Other values go through unchanged.
  if (posixnet::Listen(e.fd, backlog == SOMAXCONN ? -1 : backlog, &error) != 0) return Fail(error);
  return 0;
}

SOCKET Accept(SOCKET s, SOCKADDR* address, int* address_length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return (Fail(WSAENOTSOCK), INVALID_SOCKET);
  // Checked before accepting, so that this mistake does not cost a waiting connection. A length
  // without an address is ignored.
  if (address && !address_length) return (Fail(WSAEFAULT), INVALID_SOCKET);
  posixnet::Endpoint peer;
  int error = 0;
  int fd = posixnet::Accept(e.fd, &peer, &error);
  if (fd < 0) return (Fail(error), INVALID_SOCKET);
  // The connection is already accepted when a short buffer is noticed. Its descriptor has no
  // handle yet, so it must be closed here or nothing could ever close it.
  if (address && FromEndpoint(peer, address, address_length) != 0) {
    posixnet::Close(fd);
    return (Fail(WSAEFAULT), INVALID_SOCKET);
  }
  // Family and type come from the listening socket; the mode does not, so the new entry starts as
  // blocking even if the listener is nonblocking.
  SocketEntry accepted = e;
  accepted.fd = fd;
  accepted.nonblocking = false;
  return Register(accepted);
}

int Shutdown(SOCKET s, int how) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  int error = 0;
  if (posixnet::Shutdown(e.fd, how, &error) != 0) return Fail(error);
  return 0;
}

// The name is fetched first and the caller's buffer checked afterwards, so a socket error is
// reported in preference to WSAEFAULT for a bad buffer.
int GetSockName(SOCKET s, SOCKADDR* name, int* name_length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  posixnet::Endpoint local;
  int error = 0;
  if (posixnet::LocalName(e.fd, &local, &error) != 0) return Fail(error);
  if (int failure = FromEndpoint(local, name, name_length)) return Fail(failure);
  return 0;
}

int GetPeerName(SOCKET s, SOCKADDR* name, int* name_length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  posixnet::Endpoint peer;
  int error = 0;
  if (posixnet::PeerName(e.fd, &peer, &error) != 0) return Fail(error);
  if (int failure = FromEndpoint(peer, name, name_length)) return Fail(failure);
  return 0;
}

// With a null address SendTo hands no peer to posixnet, which leaves the destination to the
// socket's connection.
int Send(SOCKET s, const char* buffer, int length, int flags) { return SendTo(s, buffer, length, flags, nullptr, 0); }

int Recv(SOCKET s, char* buffer, int length, int flags) { return RecvFrom(s, buffer, length, flags, nullptr, nullptr); }

int SendTo(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR* to, int to_length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  // A null buffer is fine for an empty send. A negative length has to stop here, because the cast
  // to size_t below would turn it into a huge count.
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  posixnet::Endpoint peer;
  // A stream socket ignores the address, as on Windows.
  bool with_address = to != nullptr && e.type != SOCK_STREAM;
  if (with_address) {
    if (int error = ToEndpoint(to, to_length, e.family, &peer)) return Fail(error);
  }
  int error = 0;
  long sent =
      posixnet::Send(e.fd, buffer, static_cast<std::size_t>(length), flags, with_address ? &peer : nullptr, &error);
  if (sent < 0) return Fail(error);
  return static_cast<int>(sent);
}

int RecvFrom(SOCKET s, char* buffer, int length, int flags, SOCKADDR* from, int* from_length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  // The address buffer is checked before receiving: a datagram taken from the queue could not be
  // put back if its sender then failed to fit.
  if (from && (!from_length ||
               *from_length < static_cast<int>(e.family == AF_INET ? sizeof(SOCKADDR_IN) : sizeof(SOCKADDR_IN6))))
    return Fail(WSAEFAULT);
  posixnet::Endpoint peer;
  int error = 0;
  long got = posixnet::Receive(e.fd, buffer, static_cast<std::size_t>(length), flags, &peer, &error);
  // Runs before the error check, so a receive that fails after learning the sender still reports
  // it. The size was checked above, so the result can be ignored. Family 0 means no sender is
  // known, and the buffer is left alone.
  if (from && peer.family != 0) FromEndpoint(peer, from, from_length);
  if (got < 0) return Fail(error);
  return static_cast<int>(got);
}

// Merges the three sets into one poll list, polls once, then cuts each set down to its ready
// sockets. Up to the poll the sets are only read, so a refused or failed call leaves them
// unchanged. The first argument is ignored, as on Windows.
int Select(int, WSA_FD_SET* read, WSA_FD_SET* write, WSA_FD_SET* except, const TIMEVAL* timeout) {
  if (!winsock_internal::Started()) return Fail(WSANOTINITIALISED);
  std::vector<posixnet::PollEntry> entries;
  std::vector<SOCKET> handles;
  // Adds a set's sockets to the list and returns 0 or a Windows error. handles and entries run in
  // parallel: entries[k] belongs to handles[k].
  auto add = [&](WSA_FD_SET* set, int which) -> int {
    if (!set) return 0;
    if (set->fd_count > WSA_FD_SETSIZE) return WSAEINVAL;
    for (UINT i = 0; i < set->fd_count; ++i) {
      SOCKET s = set->fd_array[i];
      SocketEntry e;
      if (!Lookup(s, &e)) return WSAENOTSOCK;
      // A socket named in several sets, or twice in one, gets a single entry that collects all its
      // wishes; the linear search is enough for sets capped at WSA_FD_SETSIZE.
      std::size_t k = 0;
      while (k < handles.size() && handles[k] != s) ++k;
      if (k == handles.size()) {
        handles.push_back(s);
        posixnet::PollEntry p;
        p.fd = e.fd;
        entries.push_back(p);
      }
      (which == 0 ? entries[k].want_read : which == 1 ? entries[k].want_write : entries[k].want_except) = true;
    }
    return 0;
  };
  for (auto [set, which] : {std::pair{read, 0}, std::pair{write, 1}, std::pair{except, 2}})
    if (int error = add(set, which)) return Fail(error);
  // Windows refuses a call without any socket.
  if (entries.empty()) return Fail(WSAEINVAL);
  // A null timeout keeps -1, meaning wait without limit, whereas a zero timeout gives 0 and only
  // looks.
  long long timeout_ms = -1;
  if (timeout) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
    // Microseconds are rounded up, so a short wait does not become a mere look: 1 gives (1 + 999)
    // / 1000 = 1 ms, and 1500 gives 2 ms. The casts come first so that the product is formed in 64
    // bits.
    timeout_ms =
        static_cast<long long>(timeout->tv_sec) * 1000 + (static_cast<long long>(timeout->tv_usec) + 999) / 1000;
  }
  int error = 0;
  int ready = posixnet::Poll(entries, timeout_ms, &error);
  if (ready < 0) return Fail(error);
  // Each set keeps only its ready sockets.
  auto keep = [&](WSA_FD_SET* set, int which) {
    if (!set) return;
    UINT n = 0;
    // The search below needs no bound, because add put every handle of every set into handles.
    for (UINT i = 0; i < set->fd_count; ++i) {
      std::size_t k = 0;
      while (handles[k] != set->fd_array[i]) ++k;
      bool on = which == 0 ? entries[k].readable : which == 1 ? entries[k].writable : entries[k].exceptional;
      // Packs in place; n never passes i, so no unread handle is overwritten. With {a, b, c} and b
      // not ready the set becomes {a, c} with a count of 2.
      if (on) set->fd_array[n++] = set->fd_array[i];
    }
    set->fd_count = n;
  };
  keep(read, 0);
  keep(write, 1);
  keep(except, 2);
  SetLastError(0);
  return ready;
}

// A null set counts as empty, and any nonzero answer is brought down to 1.
int FdIsSet(SOCKET s, WSA_FD_SET* set) { return set && WSA_FD_ISSET(s, set) ? 1 : 0; }

int SetSockOpt(SOCKET s, int level, int name, const char* value, int length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  int error = 0;
  // Level, name and value are still Windows' numbers here; posixnet does the translating and gets
  // the family to do it with.
  if (posixnet::SetOption(e.fd, e.family, level, name, value, length, &error) != 0) return Fail(error);
  return 0;
}

int GetSockOpt(SOCKET s, int level, int name, char* value, int* length) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  int error = 0;
  if (posixnet::GetOption(e.fd, e.family, level, name, value, length, &error) != 0) return Fail(error);
  return 0;
}

int IoctlSocket(SOCKET s, LONG command, ULONG* argument) {
  SocketEntry e;
  if (!Lookup(s, &e)) return Fail(WSAENOTSOCK);
  // Both supported commands go through argument: FIONBIO reads it and FIONREAD writes it.
  if (!argument) return Fail(WSAEFAULT);
  int error = 0;
  if (command == FIONBIO) {
    bool on = *argument != 0;
    if (posixnet::SetNonBlocking(e.fd, on, &error) != 0) return Fail(error);
    // The descriptor is switched first and the table follows only on success, so a failure leaves
    // both as they were. The handle is searched again because another thread may have closed it
    // since Lookup.
    SocketTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.sockets.find(s);
    if (it != t.sockets.end()) it->second.nonblocking = on;
    return 0;
  }
  if (command == FIONREAD) {
    unsigned long count = 0;
    if (posixnet::BytesReadable(e.fd, &count, &error) != 0) return Fail(error);
    *argument = static_cast<ULONG>(count);
    return 0;
  }
  return Fail(WSAEINVAL);
}

}  // namespace winsock
}  // namespace plat
