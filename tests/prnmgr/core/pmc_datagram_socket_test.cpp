// The datagram socket over loopback, with the scripted peer on the other
// end.
#include "prnmgr/core/pmc_datagram_socket.h"

#include <gtest/gtest.h>

#include <string>

#include "net_test_util.h"
#include "platform/library.h"
#include "prnmgr/core/pmc_network_manager.h"

namespace {

using namespace prnmgr_test;

// Releases the socket even when an ASSERT leaves the test early; after a failed creation s is null
// and nothing is released.
struct Socket {
  DataGramSocket* s = nullptr;
  ~Socket() {
    if (s) s->release();
  }
};

// The result of set is ignored, so a text that is no address, such as "printer1", still gives an
// object to pass to send. The caller releases it.
CPmcNetworkAddress* Address(const char* text, std::int32_t protocol, std::uint16_t port) {
  CPmcNetworkAddress* a = pmc_create_network_address(nullptr);
  a->set(text, protocol, port);
  return a;
}

class DatagramSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { CaptureAllLogs(&sink); }
  CaptureSink sink;
};

TEST_F(DatagramSocketTest, TransportsWithoutASocketClassAreRefused) {
  // Starts as a non-null value to show that a refused call clears the output.
  DataGramSocket* s = reinterpret_cast<DataGramSocket*>(1);
  EXPECT_EQ(pmc_create_datagram_socket_any_port(3, &s), -2);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(pmc_create_datagram_socket_any_port(0, &s), -2);
  EXPECT_EQ(pmc_create_datagram_socket_any_port(1, nullptr), -2);
  EXPECT_EQ(plat::GetWinsockCounts().startups, 0);  // the library was not touched
}

TEST_F(DatagramSocketTest, AnyPortIsTheSystemsChoice) {
  // Declared before the sockets: destruction runs in reverse, so they are released before the
  // balance object ends.
  BalanceCheck balance;
  Socket v4;
  ASSERT_EQ(pmc_create_datagram_socket_any_port(1, &v4.s), 0);
  CPmcNetworkAddress* local = v4.s->get_local_address();
  EXPECT_STREQ(local->get_address_text(), "0.0.0.0");
  EXPECT_EQ(local->get_protocol(), 1);
  std::uint16_t port = local->get_port();
  EXPECT_NE(port, 0);
  // The log gives the port in decimal and hex, so port 40000 reads "port:40000(0x9c40)". The
  // socket id varies, hence the search for two fragments within one line.
  char line[64];
  std::snprintf(line, sizeof line, "port:%d(0x%x)", port, port);
  bool logged = false;
  for (const std::string& l : sink.lines)
    logged = logged || (l.find("create socket. id:0x") != std::string::npos && l.find(line) != std::string::npos);
  EXPECT_TRUE(logged) << line;

  Socket v6;
  ASSERT_EQ(pmc_create_datagram_socket(4, 0, &v6.s), 0);
  EXPECT_STREQ(v6.s->get_local_address()->get_address_text(), "::");
  EXPECT_EQ(v6.s->get_local_address()->get_protocol(), 4);
  EXPECT_EQ(v6.s->set_broadcast(true), 0);  // nothing to set for IPv6
}

TEST_F(DatagramSocketTest, IpxFailsCleanly) {
  BalanceCheck balance;
  Socket ipx;
  EXPECT_EQ(pmc_create_datagram_socket_any_port(2, &ipx.s), -201);
  EXPECT_EQ(ipx.s, nullptr);
  // 10047 is WSAEAFNOSUPPORT, the address family is not supported.
  EXPECT_TRUE(sink.HasLineEndingWith("fail socket(). WSAGetLastError()=10047"));
}

// Without getaddrinfo the library still starts, but a request for IPv6 ends in -7.
TEST_F(DatagramSocketTest, IPv6UnderTheIPv4OnlyManager) {
  plat::HideExport(u"ws2_32", "getaddrinfo");
  BalanceCheck balance;
  Socket v6;
  EXPECT_EQ(pmc_create_datagram_socket_any_port(4, &v6.s), -7);
}

// Winsock wants one WSACleanup for each successful WSAStartup, so a failed startup must not be
// paired with one.
TEST_F(DatagramSocketTest, AFailedStartupIsNotCleanedUp) {
  plat::SetWinsockStartupError(10091);
  Socket s;
  EXPECT_EQ(pmc_create_datagram_socket_any_port(1, &s.s), -1);
  EXPECT_EQ(plat::GetWinsockCounts().cleanups, 0);
}

TEST_F(DatagramSocketTest, SendAndReceiveOverLoopback) {
  for (const char* host : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(host);
    std::int32_t protocol = std::string(host) == "::1" ? 4 : 1;
    ScriptedPeer peer({host});
    ASSERT_TRUE(peer.ok()) << peer.error();
    // Echoes each datagram, so the bytes and the sender's address can be compared on return.
    peer.set_handler([](const PeerDatagram& d, int) { return std::vector<PeerReply>{Reply(d.bytes)}; });
    BalanceCheck balance;
    Socket s;
    ASSERT_EQ(pmc_create_datagram_socket_any_port(protocol, &s.s), 0);
    CPmcNetworkAddress* to = Address(host, protocol, peer.port());
    const char message[] = "ping";
    // Sends four bytes without the terminator, which is why the received text is built with an
    // explicit length.
    EXPECT_EQ(s.s->send(message, 4, to), 0);
    std::uint8_t buffer[64];
    std::int32_t count = 0;
    CPmcNetworkAddress* from = nullptr;
    ASSERT_EQ(s.s->receive(buffer, sizeof buffer, 2000, &count, &from), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "ping");
    ASSERT_NE(from, nullptr);
    EXPECT_STREQ(from->get_address_text(), host);
    EXPECT_EQ(from->get_port(), peer.port());
    EXPECT_EQ(from->get_protocol(), protocol);
    EXPECT_TRUE(to->equals(from));
    from->release();
    // Nothing more: a poll that times out at once.
    EXPECT_EQ(s.s->receive(buffer, sizeof buffer, 0, &count, &from), -203);
    // The timeout also clears the address output, which still held the released address of the
    // first receive.
    EXPECT_EQ(from, nullptr);
    EXPECT_EQ(s.s->send(nullptr, 4, to), -2);
    EXPECT_EQ(s.s->receive(buffer, sizeof buffer, 0, nullptr, &from), -2);
    to->release();
    // One datagram in total: the send with null data never reached the peer.
    ASSERT_EQ(peer.count(), 1u);
    // The port reported by the socket is the one that the peer sees as the source.
    EXPECT_EQ(peer.received()[0].from_port, s.s->get_local_address()->get_port());
  }
  EXPECT_TRUE(sink.HasLineEndingWith("select API timeout."));
}

TEST_F(DatagramSocketTest, TheLimitedBroadcastAddressConverts) {
  BalanceCheck balance;
  Socket s;
  ASSERT_EQ(pmc_create_datagram_socket_any_port(1, &s.s), 0);
  // inet_addr reads 255.255.255.255 as "no address"; the socket still
  // converts it.  Without the broadcast switch the system refuses the send,
  // so nothing leaves the machine: -205, not the -2 of a text that does not
  // convert.
  CPmcNetworkAddress* all = Address("255.255.255.255", 1, 9);
  EXPECT_EQ(s.s->send("x", 1, all), -205);
  EXPECT_TRUE(sink.HasLineEndingWith("fail send(). WSAGetLastError()=10013"));
  all->release();
  CPmcNetworkAddress* bad = Address("printer1", 1, 9);
  EXPECT_EQ(s.s->send("x", 1, bad), -2);
  bad->release();
  // A text that is no group address fails with -1, a missing text with -2.
  EXPECT_EQ(s.s->join_multicast_group("not-a-group"), -1);
  EXPECT_EQ(s.s->join_multicast_group(nullptr), -2);
}

}  // namespace
