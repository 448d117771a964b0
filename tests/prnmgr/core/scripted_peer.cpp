// The scripted peer over the C library's sockets (this file sees no Windows
// values).
#include "scripted_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

namespace prnmgr_test {
namespace {

// A test on the text alone: names such as "localhost" do not pass.
bool Loopback(const std::string& address) { return address == "::1" || address.rfind("127.", 0) == 0; }

// Returns a bound descriptor that the caller must close, or -1 with the reason in *error. *bound
// gets the real port, which matters when the port asked for is 0.
int OpenBound(const std::string& address, std::uint16_t port, bool in_netns, std::uint16_t* bound, std::string* error) {
  if (!Loopback(address) && !in_netns) {
    *error = "the scripted peer listens on loopback only, not " + address;
    return -1;
  }
  // Only IPv6 text contains a colon, so this picks the family.
  bool v6 = address.find(':') != std::string::npos;
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = "socket: " + std::string(std::strerror(errno));
    return -1;
  }
  sockaddr_storage sa{};
  socklen_t n;
  if (v6) {
    // Keeps the IPv6 socket off IPv4 traffic; otherwise a socket on "::" would clash with an IPv4
    // one on the same port.
    int on = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    auto* s6 = reinterpret_cast<sockaddr_in6*>(&sa);
    s6->sin6_family = AF_INET6;
    s6->sin6_port = htons(port);
    ::inet_pton(AF_INET6, address.c_str(), &s6->sin6_addr);
    n = sizeof *s6;
  } else {
    auto* s4 = reinterpret_cast<sockaddr_in*>(&sa);
    s4->sin_family = AF_INET;
    s4->sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &s4->sin_addr);
    n = sizeof *s4;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), n) != 0) {
    *error = "bind " + address + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // After a bind to port 0 only getsockname can tell which port the system chose.
  n = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &n);
  *bound = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port : reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
  return fd;
}

}  // namespace

// The sockets are bound before the constructor returns, so a test can send at once. If one fails,
// no thread starts and the destructor has only sockets to close.
ScriptedPeer::ScriptedPeer(std::vector<std::string> addresses, std::uint16_t port) : port_(port) {
  open(addresses, false);
  if (!ok()) return;
  thread_ = std::thread([this] { run(); });
}

ScriptedPeer::ScriptedPeer(const std::string& netns, std::vector<std::string> addresses, std::uint16_t port)
    : port_(port) {
  // The constructor waits on this promise because the new thread uses its arguments by reference
  // and fills in error_ and port_. Once it is fulfilled, the thread may touch members only.
  std::promise<void> opened;
  std::future<void> ready = opened.get_future();
  thread_ = std::thread([&, this] {
    // A socket belongs to the namespace of the thread that made it.
    int fd = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    // setns moves only the calling thread, so the rest of the test process stays in its own
    // network.
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
      error_ = "cannot enter the network namespace " + netns + ": " + std::strerror(errno);
    } else {
      open(addresses, true);
    }
    if (fd >= 0) ::close(fd);
    bool good = ok();
    opened.set_value();
    if (good) run();
  });
  ready.wait();
}

// With port_ 0 the first socket gets a port from the system, and storing it makes the later
// addresses ask for the same one. The first failure ends the loop; sockets opened before it stay
// listed for the destructor.
void ScriptedPeer::open(const std::vector<std::string>& addresses, bool in_netns) {
  for (const std::string& a : addresses) {
    std::uint16_t bound = 0;
    int fd = OpenBound(a, port_, in_netns, &bound, &error_);
    if (fd < 0) break;
    port_ = bound;
    sockets_.push_back(fd);
  }
}

ScriptedPeer::~ScriptedPeer() {
  // The order matters: run() must have ended before its descriptors are closed, and it sees the
  // flag within about 20 ms when idle.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (int fd : sockets_) ::close(fd);
}

void ScriptedPeer::set_handler(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  // run() works on a copy, so a call already under way finishes with the old handler.
  handler_ = std::move(handler);
}

// Hands out a copy, because the peer's thread may append to the list at any moment.
std::vector<PeerDatagram> ScriptedPeer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::size_t ScriptedPeer::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

bool ScriptedPeer::wait_for(std::size_t n, int milliseconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at once when enough datagrams are already there, and false when the time runs out
  // first.
  return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return received_.size() >= n; });
}

void ScriptedPeer::run() {
  std::vector<pollfd> fds;
  for (int fd : sockets_) fds.push_back({fd, POLLIN, 0});
  // Larger than any UDP payload, so no datagram is cut short.
  std::vector<std::uint8_t> buffer(65536);
  while (!stop_) {
    // The 20 ms limit is what lets the loop look at stop_ when nothing arrives.
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      sockaddr_storage from{};
      socklen_t from_length = sizeof from;
      ssize_t n =
          ::recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_length);
      // Only errors are skipped; an empty datagram has n equal to 0 and is recorded like the
      // others.
      if (n < 0) continue;
      PeerDatagram d;
      d.bytes.assign(buffer.begin(), buffer.begin() + n);
      d.socket_index = static_cast<int>(i);
      char host[64] = {};
      if (from.ss_family == AF_INET6) {
        const auto* s6 = reinterpret_cast<const sockaddr_in6*>(&from);
        ::inet_ntop(AF_INET6, &s6->sin6_addr, host, sizeof host);
        d.from_port = ntohs(s6->sin6_port);
      } else {
        const auto* s4 = reinterpret_cast<const sockaddr_in*>(&from);
        ::inet_ntop(AF_INET, &s4->sin_addr, host, sizeof host);
        d.from_port = ntohs(s4->sin_port);
      }
      d.from_host = host;
      Handler handler;
      int number;
      {
        // The size before the append is the datagram's number, so the first gets 0. The handler is
        // copied here and called after the lock is gone, so it may itself call received() or
        // count() without a deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        number = static_cast<int>(received_.size());
        received_.push_back(d);
        handler = handler_;
      }
      // Waiters wake before the handler runs, so wait_for() returning does not mean that the reply
      // has been sent.
      arrived_.notify_all();
      if (!handler) continue;
      for (const PeerReply& r : handler(d, number)) {
        // A reply with an index outside the socket list is dropped. A valid index other than the
        // receiving one makes the answer come from another address.
        if (r.socket_index < 0 || static_cast<std::size_t>(r.socket_index) >= sockets_.size()) continue;
        ::sendto(sockets_[static_cast<std::size_t>(r.socket_index)], r.bytes.data(), r.bytes.size(), 0,
                 reinterpret_cast<sockaddr*>(&from), from_length);
      }
    }
  }
}

}  // namespace prnmgr_test
