// The C library's socket calls for the Windows Sockets stand-in.  This file
// sees only the C library's socket headers; Windows' numbers appear here as
// plain constants of its own.
#include "posix_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::posixnet {
namespace {

// Windows' numbers.
constexpr int kWinAfInet = 2;
// IPv6 has a different family number on Linux, so a family from the caller must go through
// NativeFamily before it reaches a system call.
constexpr int kWinAfInet6 = 23;
constexpr int kWinAfIpx = 6;
constexpr int kWinSolSocket = 0xFFFF;
constexpr int kWinIpprotoIp = 0;
constexpr int kWinIpprotoTcp = 6;
constexpr int kWinIpprotoIpv6 = 41;
constexpr int kWinMsgOob = 0x1, kWinMsgPeek = 0x2, kWinMsgDontRoute = 0x4;

// The codes a caller gets through the error pointer. The functions below report these and not
// errno values, apart from Close, which has no error pointer.
constexpr int kWsaEintr = 10004;
constexpr int kWsaEacces = 10013;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEmfile = 10024;
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEalready = 10037;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEdestaddrreq = 10039;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEprototype = 10041;
constexpr int kWsaEnoprotoopt = 10042;
constexpr int kWsaEprotonosupport = 10043;
constexpr int kWsaEsocktnosupport = 10044;
constexpr int kWsaEopnotsupp = 10045;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEaddrnotavail = 10049;
constexpr int kWsaEnetdown = 10050;
constexpr int kWsaEnetunreach = 10051;
constexpr int kWsaEconnaborted = 10053;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEnobufs = 10055;
constexpr int kWsaEisconn = 10056;
constexpr int kWsaEnotconn = 10057;
constexpr int kWsaEshutdown = 10058;
constexpr int kWsaEtimedout = 10060;
constexpr int kWsaEconnrefused = 10061;
constexpr int kWsaEhostunreach = 10065;

// Several errno values can share one Windows code, so the mapping cannot be reversed. An errno
// without a case of its own becomes kWsaEinval.
int WsaError(int e) {
  switch (e) {
    case EINTR:
      return kWsaEintr;
    case EACCES:
    case EPERM:
      return kWsaEacces;  // a broadcast without SO_BROADCAST
    case EFAULT:
      return kWsaEfault;
    case EINVAL:
      return kWsaEinval;
    case EMFILE:
    case ENFILE:
      return kWsaEmfile;
    // On Linux EWOULDBLOCK is the same number as EAGAIN, so a case of its own would be a duplicate
    // and not compile.
    case EAGAIN:
      return kWsaEwouldblock;
    case EINPROGRESS:
      return kWsaEwouldblock;  // a non-blocking connect, as Windows answers it
    case EALREADY:
      return kWsaEalready;
    case EBADF:
    case ENOTSOCK:
      return kWsaEnotsock;
    case EDESTADDRREQ:
      return kWsaEdestaddrreq;
    case EMSGSIZE:
      return kWsaEmsgsize;
    case EPROTOTYPE:
      return kWsaEprototype;
    case ENOPROTOOPT:
      return kWsaEnoprotoopt;
    case EPROTONOSUPPORT:
      return kWsaEprotonosupport;
    case ESOCKTNOSUPPORT:
      return kWsaEsocktnosupport;
    case EOPNOTSUPP:
      return kWsaEopnotsupp;
    case EAFNOSUPPORT:
    case EPFNOSUPPORT:
      return kWsaEafnosupport;
    case EADDRINUSE:
      return kWsaEaddrinuse;
    case EADDRNOTAVAIL:
      return kWsaEaddrnotavail;
    case ENETDOWN:
      return kWsaEnetdown;
    case ENETUNREACH:
      return kWsaEnetunreach;
    case ECONNABORTED:
      return kWsaEconnaborted;
    case ECONNRESET:
      return kWsaEconnreset;
    case ENOBUFS:
    case ENOMEM:
      return kWsaEnobufs;
    case EISCONN:
      return kWsaEisconn;
    case ENOTCONN:
      return kWsaEnotconn;
    // Reached by a send on a connection whose sending side is closed; Send suppresses the signal
    // that would otherwise come with it.
    case EPIPE:
      return kWsaEshutdown;
    case ETIMEDOUT:
      return kWsaEtimedout;
    case ECONNREFUSED:
      return kWsaEconnrefused;
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return kWsaEhostunreach;
    default:
      return kWsaEinval;
  }
}

// Returns -1 so that a caller can store the code and leave in one statement. The error pointer
// must not be null.
int Fail(int* error, int code) {
  *error = code;
  return -1;
}

// Reads errno, so it must come directly after the failed call, before another library call can
// change it.
int FailErrno(int* error) { return Fail(error, WsaError(errno)); }

int NativeFamily(int family) {
  if (family == kWinAfInet) return AF_INET;
  if (family == kWinAfInet6) return AF_INET6;
  return -1;
}

// Returns -1 for a failure, which cannot be mistaken for flags, as the combinations built here are
// not negative. 0x3 becomes MSG_OOB | MSG_PEEK; 0x8 lies outside the mask and fails with
// kWsaEopnotsupp.
int NativeFlags(int flags, int* error) {
  if (flags & ~(kWinMsgOob | kWinMsgPeek | kWinMsgDontRoute)) return Fail(error, kWsaEopnotsupp);
  int out = 0;
  if (flags & kWinMsgOob) out |= MSG_OOB;
  if (flags & kWinMsgPeek) out |= MSG_PEEK;
  if (flags & kWinMsgDontRoute) out |= MSG_DONTROUTE;
  return out;
}

// Port and flow info are in host order in an Endpoint and are swapped here, while the address
// bytes are already in network order and are copied. A family other than kWinAfInet is treated as
// IPv6. The returned length must go with the address to the system call.
socklen_t ToNative(const Endpoint& e, sockaddr_storage* out) {
  std::memset(out, 0, sizeof *out);
  if (e.family == kWinAfInet) {
    auto* sin = reinterpret_cast<sockaddr_in*>(out);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(e.port);
    std::memcpy(&sin->sin_addr, e.address, 4);
    return sizeof(sockaddr_in);
  }
  auto* sin6 = reinterpret_cast<sockaddr_in6*>(out);
  sin6->sin6_family = AF_INET6;
  sin6->sin6_port = htons(e.port);
  sin6->sin6_flowinfo = htonl(e.flowinfo);
  std::memcpy(&sin6->sin6_addr, e.address, 16);
  sin6->sin6_scope_id = e.scope_id;
  return sizeof(sockaddr_in6);
}

// The reverse of ToNative. The endpoint is reset first, so for an address that is neither IPv4 nor
// IPv6 the result is false and a default Endpoint.
bool FromNative(const sockaddr_storage& in, Endpoint* e) {
  *e = Endpoint{};
  if (in.ss_family == AF_INET) {
    const auto* sin = reinterpret_cast<const sockaddr_in*>(&in);
    e->family = kWinAfInet;
    e->port = ntohs(sin->sin_port);
    std::memcpy(e->address, &sin->sin_addr, 4);
    return true;
  }
  if (in.ss_family == AF_INET6) {
    const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(&in);
    e->family = kWinAfInet6;
    e->port = ntohs(sin6->sin6_port);
    e->flowinfo = ntohl(sin6->sin6_flowinfo);
    std::memcpy(e->address, &sin6->sin6_addr, 16);
    e->scope_id = sin6->sin6_scope_id;
    return true;
  }
  return false;
}

// A Windows BOOL or DWORD option value: four bytes, or fewer read as a
// number of that width (Windows takes a one-byte BOOL too).
bool ReadInt(const void* value, int length, int* out) {
  if (!value || length < 1) return false;
  if (length >= 4) {
    std::int32_t v;
    std::memcpy(&v, value, 4);
    *out = v;
  } else {
    *out = *static_cast<const std::uint8_t*>(value);
  }
  return true;
}

// Needs room for four bytes and then stores 4 as the length, so a caller with a larger buffer
// learns how much was written.
int WriteInt(int v, void* value, int* length, int* error) {
  if (!value || !length || *length < 4) return Fail(error, kWsaEfault);
  std::int32_t out = v;
  std::memcpy(value, &out, 4);
  *length = 4;
  return 0;
}

// Level and name are the Linux numbers, and kind tells SetOption and GetOption how the value is
// laid out, since several structures differ between the two systems. Plain integers are the
// default, so MapOption sets kind just for the others.
struct NativeOption {
  int level = -1;
  int name = -1;
  enum Kind { kInt, kTimeout, kLinger, kInAddr, kMreq, kMreq6, kError, kIgnore } kind = kInt;
};

// False means there is no Linux counterpart, and both callers turn it into kWsaEnoprotoopt. The
// level may already be set by then, so o is of use just after true.
bool MapOption(int level, int name, NativeOption* o) {
  if (level == kWinSolSocket) {
    o->level = SOL_SOCKET;
    switch (name) {
      case 0x0001:
        o->name = SO_DEBUG;
        return true;
      case 0x0002:
        o->name = SO_ACCEPTCONN;
        return true;
      case 0x0004:
        o->name = SO_REUSEADDR;
        return true;
      case 0x0008:
        o->name = SO_KEEPALIVE;
        return true;
      case 0x0010:
        o->name = SO_DONTROUTE;
        return true;
      case 0x0020:
        o->name = SO_BROADCAST;
        return true;
      case 0x0080:
        o->name = SO_LINGER;
        o->kind = NativeOption::kLinger;
        return true;
      case 0x0100:
        o->name = SO_OOBINLINE;
        return true;
      case 0x1001:
        o->name = SO_SNDBUF;
        return true;
      case 0x1002:
        o->name = SO_RCVBUF;
        return true;
      case 0x1003:
        o->name = SO_SNDLOWAT;
        return true;
      case 0x1004:
        o->name = SO_RCVLOWAT;
        return true;
      case 0x1005:
        o->name = SO_SNDTIMEO;
        o->kind = NativeOption::kTimeout;
        return true;
      case 0x1006:
        o->name = SO_RCVTIMEO;
        o->kind = NativeOption::kTimeout;
        return true;
      case 0x1007:
        o->name = SO_ERROR;
        o->kind = NativeOption::kError;
        return true;
      case 0x1008:
        o->name = SO_TYPE;
        return true;
      case ~0x0004:
        // The name stays -1 here, so the callers must handle kIgnore before they reach a system
        // call: setting it does nothing, and reading it gives 0.
        o->kind = NativeOption::kIgnore;
        return true;  // SO_EXCLUSIVEADDRUSE
      default:
        return false;
    }
  }
  // Option numbers repeat between levels, so the level has to be settled first: 4 is IP_TTL here
  // and IPV6_UNICAST_HOPS under IPv6.
  if (level == kWinIpprotoIp) {
    o->level = IPPROTO_IP;
    switch (name) {
      case 2:
        o->name = IP_HDRINCL;
        return true;
      case 3:
        o->name = IP_TOS;
        return true;
      case 4:
        o->name = IP_TTL;
        return true;
      case 9:
        o->name = IP_MULTICAST_IF;
        o->kind = NativeOption::kInAddr;
        return true;
      case 10:
        o->name = IP_MULTICAST_TTL;
        return true;
      case 11:
        o->name = IP_MULTICAST_LOOP;
        return true;
      case 12:
        o->name = IP_ADD_MEMBERSHIP;
        o->kind = NativeOption::kMreq;
        return true;
      case 13:
        o->name = IP_DROP_MEMBERSHIP;
        o->kind = NativeOption::kMreq;
        return true;
      default:
        return false;
    }
  }
  if (level == kWinIpprotoIpv6) {
    o->level = IPPROTO_IPV6;
    switch (name) {
      case 4:
        o->name = IPV6_UNICAST_HOPS;
        return true;
      case 9:
        // Takes an interface index and so stays a plain integer, while the IPv4 option of the same
        // number takes an address.
        o->name = IPV6_MULTICAST_IF;
        return true;
      case 10:
        o->name = IPV6_MULTICAST_HOPS;
        return true;
      case 11:
        o->name = IPV6_MULTICAST_LOOP;
        return true;
      case 12:
        o->name = IPV6_JOIN_GROUP;
        o->kind = NativeOption::kMreq6;
        return true;
      case 13:
        o->name = IPV6_LEAVE_GROUP;
        o->kind = NativeOption::kMreq6;
        return true;
      case 27:
        o->name = IPV6_V6ONLY;
        return true;
      default:
        return false;
    }
  }
  if (level == kWinIpprotoTcp) {
    o->level = IPPROTO_TCP;
    if (name == 1) {
      o->name = TCP_NODELAY;
      return true;
    }
    return false;
  }
  return false;
}

// The monotonic clock does not jump when the system time is set, so the deadline in Poll holds.
// The value is good for differences, not as a time of day.
long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int Open(int family, int type, int protocol, int* error) {
  if (family == kWinAfIpx) return Fail(error, kWsaEafnosupport);  // Linux has no IPX
  int native = NativeFamily(family);
  if (native < 0) return Fail(error, kWsaEafnosupport);
  // Checked before SOCK_CLOEXEC is added, so a caller cannot slip other Linux flag bits in through
  // the type.
  if (type != SOCK_STREAM && type != SOCK_DGRAM && type != SOCK_RAW) return Fail(error, kWsaEsocktnosupport);
  // Close-on-exec is set in the same call, which leaves no moment in which another thread's fork
  // and exec could inherit the socket.
  int fd = ::socket(native, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return FailErrno(error);
  // Linux normally lets an IPv6 socket carry IPv4 traffic as well, so the option has to be
  // switched on to match. A failure here is ignored, and the socket is still returned.
  if (native == AF_INET6) {
    int on = 1;  // Windows' default
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  return fd;
}

// Passes the plain result through: a failure is -1 with the reason in errno, not a Windows code.
int Close(int fd) { return ::close(fd); }

int Bind(int fd, const Endpoint& local, int* error) {
  sockaddr_storage sa;
  socklen_t n = ToNative(local, &sa);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), n) != 0) return FailErrno(error);
  return 0;
}

// The nonblocking argument does not change the socket; it tells how to treat an interruption. A
// blocking connect is tried again after a signal, while a non-blocking one returns at once, and
// EINPROGRESS then reaches the caller as kWsaEwouldblock.
int Connect(int fd, const Endpoint& peer, bool nonblocking, int* error) {
  sockaddr_storage sa;
  socklen_t n = ToNative(peer, &sa);
  while (::connect(fd, reinterpret_cast<sockaddr*>(&sa), n) != 0) {
    if (errno == EINTR && !nonblocking) continue;
    return FailErrno(error);
  }
  return 0;
}

int Listen(int fd, int backlog, int* error) {
  // A negative backlog asks for the system's maximum; other values go through as given.
  if (::listen(fd, backlog < 0 ? SOMAXCONN : backlog) != 0) return FailErrno(error);
  return 0;
}

// Close-on-exec is requested again because the new socket does not inherit it from the listener.
// Neither does it inherit non-blocking mode on Linux, so a caller that wants that must set it on
// the result. A null peer is allowed.
int Accept(int fd, Endpoint* peer, int* error) {
  sockaddr_storage sa;
  socklen_t n = sizeof sa;
  int out;
  do {
    out = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &n, SOCK_CLOEXEC);
  } while (out < 0 && errno == EINTR);
  if (out < 0) return FailErrno(error);
  if (peer) FromNative(sa, peer);
  return out;
}

int Shutdown(int fd, int how, int* error) {
  // The Windows numbers 0, 1 and 2 mean receive, send and both. They are matched one by one, and
  // another number fails without touching the socket.
  int native = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : how == 2 ? SHUT_RDWR : -1;
  if (native < 0) return Fail(error, kWsaEinval);
  if (::shutdown(fd, native) != 0) return FailErrno(error);
  return 0;
}

int LocalName(int fd, Endpoint* local, int* error) {
  sockaddr_storage sa;
  socklen_t n = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &n) != 0) return FailErrno(error);
  // Fails for an address that is neither IPv4 nor IPv6, which an Endpoint cannot hold; local has
  // been reset to its default by then.
  if (!FromNative(sa, local)) return Fail(error, kWsaEinval);
  return 0;
}

int PeerName(int fd, Endpoint* peer, int* error) {
  sockaddr_storage sa;
  socklen_t n = sizeof sa;
  // A socket that is not connected fails here with ENOTCONN, which becomes kWsaEnotconn.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &n) != 0) return FailErrno(error);
  if (!FromNative(sa, peer)) return Fail(error, kWsaEinval);
  return 0;
}

long Send(int fd, const void* data, std::size_t length, int flags, const Endpoint* to, int* error) {
  int native = NativeFlags(flags, error);
  if (native < 0) return -1;
  // Without this flag, sending on a broken stream connection raises SIGPIPE, which by default ends
  // the process. With it the call fails with EPIPE, and the caller gets kWsaEshutdown.
  native |= MSG_NOSIGNAL;
  sockaddr_storage sa;
  socklen_t n = to ? ToNative(*to, &sa) : 0;
  ssize_t r;
  do {
    // Without a destination the address is null and its length 0, so the socket must be connected.
    // The count can be smaller than length on a stream, and sending the rest is left to the
    // caller.
    r = ::sendto(fd, data, length, native, to ? reinterpret_cast<sockaddr*>(&sa) : nullptr, n);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return FailErrno(error);
  return static_cast<long>(r);
}

long Receive(int fd, void* buffer, std::size_t length, int flags, Endpoint* from, int* error) {
  int native = NativeFlags(flags, error);
  if (native < 0) return -1;
  // Stays 0 if the query fails, and the socket is then treated like a stream, without the size
  // check below.
  int type = 0;
  socklen_t type_length = sizeof type;
  ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length);
  // For datagrams, MSG_TRUNC makes the call report the datagram's real size.
  if (type == SOCK_DGRAM) native |= MSG_TRUNC;
  sockaddr_storage sa;
  // A stream receive may leave the address unwritten. The zeroed family then makes FromNative
  // produce a default Endpoint instead of reading stray bytes.
  std::memset(&sa, 0, sizeof sa);
  socklen_t n = sizeof sa;
  ssize_t r;
  do {
    r = ::recvfrom(fd, buffer, length, native, reinterpret_cast<sockaddr*>(&sa), &n);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return FailErrno(error);
  if (from) FromNative(sa, from);
  // With a 512-byte buffer a 1500-byte datagram makes r 1500, so the call fails with kWsaEmsgsize.
  // By then the buffer holds the first 512 bytes and from is filled in; the rest of the datagram
  // is gone unless the caller was peeking.
  if (type == SOCK_DGRAM && static_cast<std::size_t>(r) > length) return Fail(error, kWsaEmsgsize);
  return static_cast<long>(r);
}

// A negative timeout waits without limit and 0 just looks. The result is 0 on a timeout, or else
// the number of conditions met, with the flags in each entry set anew.
int Poll(std::vector<PollEntry>& entries, long long timeout_ms, int* error) {
  std::vector<pollfd> fds(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = static_cast<short>((entries[i].want_read ? POLLIN : 0) | (entries[i].want_write ? POLLOUT : 0) |
                                       (entries[i].want_except ? POLLPRI : 0));
  }
  // A fixed end time keeps signals from stretching the wait: with 500 ms, an interruption after
  // 200 ms leads to a second poll of 300 ms.
  long long deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  int r;
  while (true) {
    int wait = -1;
    if (deadline >= 0) {
      long long left = deadline - NowMs();
      // A deadline already passed gives 0, as a negative number would make poll wait without
      // limit. The upper bound is there because poll takes an int.
      wait = left <= 0 ? 0 : left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
    }
    r = ::poll(fds.data(), fds.size(), wait);
    if (r >= 0 || errno != EINTR) break;
  }
  if (r < 0) return FailErrno(error);
  int ready = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    short got = fds[i].revents;
    // One descriptor that is not open fails the whole call, even if others are ready.
    if (got & POLLNVAL) return Fail(error, kWsaEnotsock);
    PollEntry& e = entries[i];
    // An error or a hang-up makes a socket readable: the receive reports it.
    e.readable = e.want_read && (got & (POLLIN | POLLERR | POLLHUP));
    // Errors and hang-ups count as writable too, so a caller waiting for a connect wakes up when
    // it fails and can read the reason through the error option.
    e.writable = e.want_write && (got & (POLLOUT | POLLERR | POLLHUP));
    e.exceptional = e.want_except && (got & POLLPRI);
    // Counts conditions and not sockets: one that is both readable and writable adds 2.
    ready += (e.readable ? 1 : 0) + (e.writable ? 1 : 0) + (e.exceptional ? 1 : 0);
  }
  return ready;
}

int SetOption(int fd, int family, int level, int name, const void* value, int length, int* error) {
  NativeOption o;
  if (!MapOption(level, name, &o)) return Fail(error, kWsaEnoprotoopt);
  // Options at the IP and IPv6 levels must match the family the caller opened the socket with,
  // given in Windows numbers. Socket and TCP options pass for both families.
  if ((o.level == IPPROTO_IPV6 && family != kWinAfInet6) || (o.level == IPPROTO_IP && family != kWinAfInet))
    return Fail(error, kWsaEinval);
  if (!value || length < 1) return Fail(error, kWsaEfault);
  int r = 0;
  switch (o.kind) {
    case NativeOption::kIgnore:
      return 0;
    case NativeOption::kError:
      // The pending error can be read through GetOption but not set.
      return Fail(error, kWsaEnoprotoopt);
    case NativeOption::kInt: {
      // Linux gets a full int whatever width the caller used, so a one-byte BOOL of 1 is passed on
      // as the int 1.
      int v = 0;
      ReadInt(value, length, &v);
      r = ::setsockopt(fd, o.level, o.name, &v, sizeof v);
      break;
    }
    case NativeOption::kTimeout: {
      int ms = 0;
      if (length < 4) return Fail(error, kWsaEfault);
      ReadInt(value, length, &ms);
      timeval tv{};
      // Windows gives milliseconds and Linux wants seconds and microseconds: 2500 becomes 2 s and
      // 500000 µs. Read as unsigned, 0xFFFFFFFF turns into 4294967 s and 295000 µs and not into a
      // negative time. Zero means no timeout.
      std::uint32_t u = static_cast<std::uint32_t>(ms);
      tv.tv_sec = static_cast<time_t>(u / 1000);
      tv.tv_usec = static_cast<suseconds_t>((u % 1000) * 1000);
      r = ::setsockopt(fd, o.level, o.name, &tv, sizeof tv);
      break;
    }
    case NativeOption::kLinger: {
      if (length < 4) return Fail(error, kWsaEfault);
      // The Windows structure is two 16-bit words, the switch and the seconds, while the Linux one
      // has two ints, so the words are widened one by one. {1, 5} means linger for 5 seconds.
      std::uint16_t w[2];
      std::memcpy(w, value, 4);
      linger l{w[0] != 0, w[1]};
      r = ::setsockopt(fd, o.level, o.name, &l, sizeof l);
      break;
    }
    case NativeOption::kInAddr: {
      if (length < 4) return Fail(error, kWsaEfault);
      in_addr a;
      // The address is in network order on both systems, so the bytes are copied unchanged.
      std::memcpy(&a, value, 4);
      r = ::setsockopt(fd, o.level, o.name, &a, sizeof a);
      break;
    }
    case NativeOption::kMreq: {
      if (length < 8) return Fail(error, kWsaEfault);
      ip_mreq m;
      // The value is two IPv4 addresses of four bytes each, first the group and then the local
      // interface, hence the minimum of 8.
      std::memcpy(&m.imr_multiaddr, value, 4);
      std::memcpy(&m.imr_interface, static_cast<const std::uint8_t*>(value) + 4, 4);
      r = ::setsockopt(fd, o.level, o.name, &m, sizeof m);
      break;
    }
    case NativeOption::kMreq6: {
      if (length < 20) return Fail(error, kWsaEfault);
      ipv6_mreq m;
      // The 16-byte group address comes first and the interface index after it, in all 20 bytes.
      // Copying with memcpy puts no alignment demand on the caller's buffer.
      std::memcpy(&m.ipv6mr_multiaddr, value, 16);
      std::uint32_t index;
      std::memcpy(&index, static_cast<const std::uint8_t*>(value) + 16, 4);
      m.ipv6mr_interface = index;
      r = ::setsockopt(fd, o.level, o.name, &m, sizeof m);
      break;
    }
  }
  if (r != 0) return FailErrno(error);
  return 0;
}

int GetOption(int fd, int family, int level, int name, void* value, int* length, int* error) {
  NativeOption o;
  if (!MapOption(level, name, &o)) return Fail(error, kWsaEnoprotoopt);
  if ((o.level == IPPROTO_IPV6 && family != kWinAfInet6) || (o.level == IPPROTO_IP && family != kWinAfInet))
    return Fail(error, kWsaEinval);
  if (!value || !length) return Fail(error, kWsaEfault);
  switch (o.kind) {
    case NativeOption::kIgnore:
      return WriteInt(0, value, length, error);
    case NativeOption::kError: {
      int e = 0;
      socklen_t n = sizeof e;
      // Reading the pending error also clears it in the kernel, so a second query gives 0. It is
      // an errno value and is translated: ECONNREFUSED is handed out as 10061, and 0 stays 0 for
      // no error.
      if (::getsockopt(fd, o.level, o.name, &e, &n) != 0) return FailErrno(error);
      return WriteInt(e ? WsaError(e) : 0, value, length, error);
    }
    case NativeOption::kInt: {
      int v = 0;
      socklen_t n = sizeof v;
      if (::getsockopt(fd, o.level, o.name, &v, &n) != 0) return FailErrno(error);
      return WriteInt(v, value, length, error);
    }
    case NativeOption::kTimeout: {
      timeval tv{};
      socklen_t n = sizeof tv;
      if (::getsockopt(fd, o.level, o.name, &tv, &n) != 0) return FailErrno(error);
      // The reverse of the conversion in SetOption: 2 s and 500000 µs give 2500. Parts below a
      // millisecond are dropped.
      return WriteInt(static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000), value, length, error);
    }
    case NativeOption::kLinger: {
      linger l{};
      socklen_t n = sizeof l;
      if (::getsockopt(fd, o.level, o.name, &l, &n) != 0) return FailErrno(error);
      if (*length < 4) return Fail(error, kWsaEfault);
      // Narrows the two ints back to the 16-bit words of the Windows structure, with the switch
      // reduced to 0 or 1.
      std::uint16_t w[2] = {static_cast<std::uint16_t>(l.l_onoff ? 1 : 0), static_cast<std::uint16_t>(l.l_linger)};
      std::memcpy(value, w, 4);
      *length = 4;
      return 0;
    }
    case NativeOption::kInAddr: {
      in_addr a{};
      socklen_t n = sizeof a;
      if (::getsockopt(fd, o.level, o.name, &a, &n) != 0) return FailErrno(error);
      if (*length < 4) return Fail(error, kWsaEfault);
      std::memcpy(value, &a, 4);
      *length = 4;
      return 0;
    }
    case NativeOption::kMreq:
    case NativeOption::kMreq6:
      return Fail(error, kWsaEnoprotoopt);  // set-only, as on Windows
  }
  return Fail(error, kWsaEnoprotoopt);
}

int SetNonBlocking(int fd, bool on, int* error) {
  // Reads the flags first and changes a single bit, because F_SETFL replaces the whole set and
  // would otherwise clear other flags such as O_APPEND.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return FailErrno(error);
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (::fcntl(fd, F_SETFL, flags) != 0) return FailErrno(error);
  return 0;
}

// The count is a snapshot: more data may arrive right after the call. On failure count is not
// written.
int BytesReadable(int fd, unsigned long* count, int* error) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return FailErrno(error);
  *count = static_cast<unsigned long>(n < 0 ? 0 : n);
  return 0;
}

}  // namespace plat::posixnet
