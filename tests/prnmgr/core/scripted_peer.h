// A scripted UDP peer for the request-session tests: what snmpd cannot do on
// demand (tooBig, wrong request ids, answers from other addresses, several
// responders).  It listens on loopback addresses only (127.0.0.0/8, ::1), or
// inside a network namespace that the test made (where it may listen on
// 0.0.0.0 to hear the namespace's broadcasts), hands every datagram to the
// test's handler on its own thread and sends back what the handler returns.
//
// This header uses only standard types, so a test that includes it can also
// include the core's Windows-valued socket headers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace prnmgr_test {

struct PeerDatagram {
  std::vector<std::uint8_t> bytes;
  std::string from_host;  // numeric text of the sender
  std::uint16_t from_port = 0;
  int socket_index = 0;  // which of the peer's sockets received it
};

struct PeerReply {
  std::vector<std::uint8_t> bytes;
  int socket_index = 0;  // which socket sends it (to the datagram's sender)
};

class ScriptedPeer {
 public:
  // The handler gets each datagram with its number (0 for the first) and
  // returns the replies to send.
  using Handler = std::function<std::vector<PeerReply>(const PeerDatagram&, int number)>;

  // One socket per address, all on one port (0: the system chooses it for
  // the first address; the others take the same).
  explicit ScriptedPeer(std::vector<std::string> addresses = {"127.0.0.1"}, std::uint16_t port = 0);
  // The same inside the named network namespace (/run/netns/<name>): the
  // peer's thread enters it before it opens its sockets.
  ScriptedPeer(const std::string& netns, std::vector<std::string> addresses, std::uint16_t port);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  // False (with the reason) when a socket could not be made.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }

  void set_handler(Handler handler);
  std::vector<PeerDatagram> received() const;
  std::size_t count() const;
  // Waits (at most the milliseconds given) until n datagrams arrived.
  bool wait_for(std::size_t n, int milliseconds) const;

 private:
  void open(const std::vector<std::string>& addresses, bool in_netns);
  void run();

  std::vector<int> sockets_;
  std::uint16_t port_ = 0;
  std::string error_;
  Handler handler_;
  std::vector<PeerDatagram> received_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace prnmgr_test
