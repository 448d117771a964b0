// The socket and IP Helper binders, and the stand-in socket library as the
// core reaches it through the binder's table.  Windows' socket values only
// (no C library socket headers here).
#include "prnmgr/core/pmc_socket_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "net_test_util.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "prnmgr/core/pmc_network_manager.h"

namespace {

using namespace prnmgr_test;

// Called afresh at each use, so a test sees the table's entries as the latest load or unload left
// them.
const NPmcSocketAPI::Functions& ws() { return NPmcSocketAPI::api(); }

// Compares only the part after the last slash of either kind, ignoring case, so a copy in another
// folder counts as well. With no separator, find_last_of gives npos, and npos + 1 wraps to 0,
// which keeps the whole path.
bool ModuleLoaded(const char16_t* base_name) {
  for (const plat::LoadedModule& m : plat::LoadedModules()) {
    std::u16string path = m.windows_path;
    std::u16string tail = path.substr(path.find_last_of(u"\\/") + 1);
    if (plat::EqualsNoCase(tail, std::u16string_view(base_name))) return true;
  }
  return false;
}

class SocketApi : public ::testing::Test {
 protected:
  void SetUp() override { CaptureAllLogs(&sink); }
  CaptureSink sink;
};

TEST_F(SocketApi, LoadsWs2_32WithTheResolverOnce) {
  EXPECT_EQ(NPmcSocketAPI::load(), 0);
  EXPECT_EQ(NPmcSocketAPI::load(), 0);
  EXPECT_TRUE(NPmcSocketAPI::ipv6_available());
  EXPECT_TRUE(ModuleLoaded(u"ws2_32.dll"));
  // The older library is only the fallback, so it must stay unloaded when ws2_32 binds.
  EXPECT_FALSE(ModuleLoaded(u"wsock32.dll"));
  EXPECT_NE(ws().getaddrinfo, nullptr);
  EXPECT_NE(ws().WSAFDIsSet, nullptr);
  // Loading and binding never start the library.
  EXPECT_EQ(plat::GetWinsockCounts().startups, 0);
  EXPECT_TRUE(sink.HasLineEndingWith("[NPmcSocketAPI::set_api] enter."));
  EXPECT_TRUE(sink.HasLineEndingWith("[NPmcSocketAPI::set_api] exit."));
}

TEST_F(SocketApi, SystemLibrariesLoadFromTheSystemFolderOnly) {
  // A library of the same name loaded from elsewhere first (here the older
  // library without the resolver, planted under the name ws2_32.dll) would
  // answer a bare name; the binder asks for the system folder's file.
  std::string planted = plat::MapPath(u"C:\\Plant\\ws2_32.dll");
  ASSERT_TRUE(plat::MakeDirectories(plat::MapPath(u"C:\\Plant")));
  {
    // The inner scope closes both streams, which flushes the copy to disk before LoadLibraryW
    // opens it.
    std::ifstream in(plat::SystemModuleFolder() + "/wsock32.dll", std::ios::binary);
    std::ofstream out(planted, std::ios::binary);
    ASSERT_TRUE(in && out);
    out << in.rdbuf();
  }
  HMODULE plant = LoadLibraryW(u"C:\\Plant\\ws2_32.dll");
  ASSERT_NE(plant, nullptr);
  // Finding the loaded module by its bare name adds a reference, which the next FreeLibrary drops.
  // The first reference is held until after the binder's load, so the planted module is still in
  // memory while the binder looks for its own.
  EXPECT_EQ(LoadLibraryA("ws2_32"), plant);  // what a search by name would give
  FreeLibrary(plant);
  EXPECT_EQ(NPmcSocketAPI::load(), 0);
  EXPECT_TRUE(NPmcSocketAPI::ipv6_available());
  // The planted copy has no resolver, so a bound getaddrinfo shows that the table came from the
  // system folder's file.
  EXPECT_NE(ws().getaddrinfo, nullptr);
  FreeLibrary(plant);

  // Only a bare file name is accepted: null, an empty name, a full path and a relative path are
  // all refused with null.
  EXPECT_EQ(pmc_load_library(nullptr), nullptr);
  EXPECT_EQ(pmc_load_library(""), nullptr);
  EXPECT_EQ(pmc_load_library("C:\\Plant\\ws2_32.dll"), nullptr);
  EXPECT_EQ(pmc_load_library("..\\ws2_32.dll"), nullptr);
}

TEST_F(SocketApi, WithoutGetaddrinfoTheResolverIsAbsent) {
  // Has to precede the load, because the table is filled at that point.
  plat::HideExport(u"ws2_32", "getaddrinfo");
  EXPECT_EQ(NPmcSocketAPI::load(), 0);
  EXPECT_FALSE(NPmcSocketAPI::ipv6_available());
  EXPECT_EQ(ws().getaddrinfo, nullptr);
  // Only getaddrinfo was hidden, yet the other two are null as well: the three resolver functions
  // are bound together or not at all. Their absence does not fail the load, and ipv6_available
  // reports it.
  EXPECT_EQ(ws().getnameinfo, nullptr);
  EXPECT_EQ(ws().freeaddrinfo, nullptr);
  EXPECT_NE(ws().sendto, nullptr);
}

TEST_F(SocketApi, Wsock32StandsInWhenWs2_32IsMissing) {
  plat::HideLibrary(u"ws2_32.dll");
  EXPECT_EQ(NPmcSocketAPI::load(), 0);
  EXPECT_FALSE(NPmcSocketAPI::ipv6_available());
  EXPECT_TRUE(ModuleLoaded(u"wsock32.dll"));
  EXPECT_FALSE(ModuleLoaded(u"ws2_32.dll"));
  // Without either library nothing loads, and every call tries again.
  NPmcSocketAPI::unload();
  plat::HideLibrary(u"wsock32");
  EXPECT_EQ(NPmcSocketAPI::load(), -10);
  EXPECT_FALSE(NPmcSocketAPI::ipv6_available());
  // Startup loads the library itself and passes a load failure through. That gives -10 here, while
  // a WSAStartup that fails gives -1.
  EXPECT_EQ(NPmcSocketAPI::startup_2_2(), -10);
}

TEST_F(SocketApi, AMissingRequiredFunctionFailsEveryLoadAgain) {
  plat::HideExport(u"ws2_32", "sendto");
  // sendto is required, unlike the resolver functions. A library that was found but lacks a
  // required function gives -1, and no library at all gives -10.
  EXPECT_EQ(NPmcSocketAPI::load(), -1);
  EXPECT_EQ(NPmcSocketAPI::load(), -1);
  const std::string line = "[NPmcSocketAPI::set_api] fail GetProcAddress \"sendto\": GetLastError()=127";
  int failures = 0;
  // Matches the end of each line only, so whatever the log puts in front of the message does not
  // matter. Two matches show that the second load tried the binding again instead of returning a
  // remembered failure.
  for (const std::string& l : sink.lines)
    if (l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0) ++failures;
  EXPECT_EQ(failures, 2);
  EXPECT_FALSE(ModuleLoaded(u"ws2_32.dll"));  // freed again
  // The library does export WSAStartup, so null here shows that a failed load leaves no entries
  // pointing into a library that has been freed.
  EXPECT_EQ(ws().WSAStartup, nullptr);
}

TEST_F(SocketApi, StartupAndCleanupPair) {
  NPmcSocketAPI::cleanup();  // before any load: nothing
  EXPECT_EQ(plat::GetWinsockCounts().cleanups, 0);
  // Works without an explicit load, since startup does that first. Each successful startup adds
  // one to the balance and needs its own cleanup, whichever version was asked for.
  EXPECT_EQ(NPmcSocketAPI::startup_1_1(), 0);
  EXPECT_EQ(NPmcSocketAPI::startup_2_2(), 0);
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 2);
  NPmcSocketAPI::cleanup();
  NPmcSocketAPI::cleanup();
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 0);

  plat::SetWinsockStartupError(WSASYSNOTREADY);
  EXPECT_EQ(NPmcSocketAPI::startup_2_2(), -1);
  EXPECT_EQ(NPmcSocketAPI::startup_1_1(), -1);
  // Still the two successful calls from above: a startup that fails is not counted and must not be
  // paired with a cleanup.
  EXPECT_EQ(plat::GetWinsockCounts().startups, 2);
  // Each version logs its own message, so both are looked for separately. The error number after
  // the equals sign is left open.
  bool v1 = false, v2 = false;
  for (const std::string& l : sink.lines) {
    v1 = v1 || l.find("fail WSAStartup(1.1). WSAGetLastError()=") != std::string::npos;
    v2 = v2 || l.find("fail WSAStartup(2.2). WSAGetLastError()=") != std::string::npos;
  }
  EXPECT_TRUE(v1 && v2);
}

TEST_F(SocketApi, IpHelperBindsWhatItHas) {
  plat::HideExport(u"iphlpapi", "GetBestInterfaceEx");
  // The load succeeds although a function is missing: the entry stays null and the gap is logged.
  // A caller must therefore test GetBestInterfaceEx before using it.
  EXPECT_EQ(NPmcIpHelpAPI::load(), 0);
  EXPECT_EQ(NPmcIpHelpAPI::api().GetBestInterfaceEx, nullptr);
  EXPECT_NE(NPmcIpHelpAPI::api().GetAdaptersInfo, nullptr);
  EXPECT_NE(NPmcIpHelpAPI::api().GetAdaptersAddresses, nullptr);
  EXPECT_TRUE(
      sink.HasLineEndingWith("[NPmcIpHelpAPI::set_api] fail GetProcAddress \"GetBestInterfaceEx\": "
                             "GetLastError()=127"));
  NPmcIpHelpAPI::unload();
  plat::HideLibrary(u"iphlpapi");
  EXPECT_EQ(NPmcIpHelpAPI::load(), -10);
}

// ---------------------------------------------------------------------------
// The stand-in socket library through the table
// ---------------------------------------------------------------------------
class StandInSockets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NPmcSocketAPI::startup_2_2(), 0);
    // Reached only if startup succeeded, so TearDown does not clean up after a startup that
    // failed.
    started = true;
  }
  void TearDown() override {
    if (started) NPmcSocketAPI::cleanup();
  }

  // A socket bound to the loopback address on a port the system chooses.
  SOCKET Bound(int family, USHORT* port) {
    SOCKET s = ws().socket(family, SOCK_DGRAM, 0);
    EXPECT_NE(s, INVALID_SOCKET) << ws().WSAGetLastError();
    SOCKADDR_STORAGE a{};
    // Port 0 asks the system to choose a free port, and getsockname below is how the test learns
    // which one it got.
    int length = Loopback(family, 0, &a);
    EXPECT_EQ(ws().bind(s, reinterpret_cast<SOCKADDR*>(&a), length), 0) << ws().WSAGetLastError();
    SOCKADDR_STORAGE bound{};
    int n = sizeof bound;
    EXPECT_EQ(ws().getsockname(s, reinterpret_cast<SOCKADDR*>(&bound), &n), 0);
    // The library must report the real length of the address, 16 bytes for IPv4 and 28 for IPv6,
    // not the size of the buffer it was given.
    EXPECT_EQ(n, family == AF_INET ? 16 : 28);
    *port = ws().ntohs(reinterpret_cast<SOCKADDR_IN*>(&bound)->sin_port);  // same offset in both
    // The caller owns the socket and closes it.
    return s;
  }

  // Takes the port in host order, fills the address for the family and returns the length to pass
  // along with it.
  int Loopback(int family, USHORT port, SOCKADDR_STORAGE* a) {
    std::memset(a, 0, sizeof *a);
    if (family == AF_INET) {
      auto* sin = reinterpret_cast<SOCKADDR_IN*>(a);
      sin->sin_family = AF_INET;
      sin->sin_port = ws().htons(port);
      sin->sin_addr.s_addr = ws().inet_addr("127.0.0.1");
      return sizeof(SOCKADDR_IN);
    }
    auto* sin6 = reinterpret_cast<SOCKADDR_IN6*>(a);
    sin6->sin6_family = AF_INET6;
    sin6->sin6_port = ws().htons(port);
    // The other fifteen bytes are already zero from the memset, so setting the last to 1 makes
    // ::1.
    sin6->sin6_addr.u.Byte[15] = 1;
    return sizeof(SOCKADDR_IN6);
  }

  // Returns select's count: 1 when the socket is readable, 0 on timeout. The set is rebuilt on
  // each call because select overwrites it. A wait of 1500 ms becomes 1 second and 500000
  // microseconds.
  int Wait(SOCKET s, LONG milliseconds) {
    WSA_FD_SET read;
    WSA_FD_ZERO(&read);
    WSA_FD_ADD(s, &read);
    TIMEVAL t{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return ws().select(0, &read, nullptr, nullptr, &t);
  }

  // True while the test holds a startup that TearDown must pair. A test that calls cleanup itself
  // has to clear it, or the library would be cleaned up twice.
  bool started = false;
};

TEST_F(StandInSockets, SocketsNeedStartupAndIpxIsRefused) {
  // Undoes the startup from SetUp. The function table stays bound, so socket can still be called
  // and fails with WSANOTINITIALISED.
  NPmcSocketAPI::cleanup();
  started = false;
  EXPECT_EQ(ws().socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(ws().WSAGetLastError(), WSANOTINITIALISED);
  ASSERT_EQ(NPmcSocketAPI::startup_1_1(), 0);
  started = true;
  EXPECT_EQ(ws().socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX), INVALID_SOCKET);
  EXPECT_EQ(ws().WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(StandInSockets, DatagramsOverLoopback) {
  for (int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family);
    USHORT port_a = 0, port_b = 0;
    SOCKET a = Bound(family, &port_a);
    SOCKET b = Bound(family, &port_b);
    ASSERT_NE(port_a, 0);
    EXPECT_EQ(Wait(b, 0), 0);  // nothing yet: a poll that times out at once
    SOCKADDR_STORAGE to{};
    int to_length = Loopback(family, port_b, &to);
    const char message[] = "hello, printer";
    // The address length given is 128, the size of the whole storage and more than either family
    // needs, so the library must accept an oversized length. The message is sent with its
    // terminating zero, 15 bytes in all.
    EXPECT_EQ(ws().sendto(a, message, sizeof message, 0, reinterpret_cast<SOCKADDR*>(&to), 128),
              static_cast<int>(sizeof message));
    (void)to_length;
    WSA_FD_SET read;
    WSA_FD_ZERO(&read);
    WSA_FD_ADD(a, &read);
    WSA_FD_ADD(b, &read);
    TIMEVAL t{2, 0};
    // Both sockets are in the set but only b has data, so the count is 1 and a is removed from the
    // set.
    EXPECT_EQ(ws().select(0, &read, nullptr, nullptr, &t), 1);
    EXPECT_EQ(read.fd_count, 1u);  // only the ready socket stays
    EXPECT_TRUE(ws().WSAFDIsSet(b, &read));
    EXPECT_FALSE(ws().WSAFDIsSet(a, &read));
    ULONG pending = 0;
    EXPECT_EQ(ws().ioctlsocket(b, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, sizeof message);
    char buffer[64] = {};
    SOCKADDR_STORAGE from{};
    int from_length = sizeof from;
    EXPECT_EQ(ws().recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<SOCKADDR*>(&from), &from_length),
              static_cast<int>(sizeof message));
    EXPECT_STREQ(buffer, message);
    EXPECT_EQ(from.ss_family, family);
    // The sender's address must be filled in too: the reply port is the one a was given when it
    // was bound.
    EXPECT_EQ(ws().ntohs(reinterpret_cast<SOCKADDR_IN*>(&from)->sin_port), port_a);
    EXPECT_EQ(ws().closesocket(a), 0);
    EXPECT_EQ(ws().closesocket(b), 0);
    // A closed handle must be recognised as no longer a socket, not closed a second time without
    // complaint.
    EXPECT_EQ(ws().closesocket(b), SOCKET_ERROR);
    EXPECT_EQ(ws().WSAGetLastError(), WSAENOTSOCK);
  }
  EXPECT_EQ(plat::OpenSocketCount(), 0);
}

TEST_F(StandInSockets, ALongDatagramInAShortBufferIsWSAEMSGSIZE) {
  USHORT port_a = 0, port_b = 0;
  SOCKET a = Bound(AF_INET, &port_a);
  SOCKET b = Bound(AF_INET, &port_b);
  SOCKADDR_STORAGE to{};
  Loopback(AF_INET, port_b, &to);
  ws().sendto(a, "0123456789", 10, 0, reinterpret_cast<SOCKADDR*>(&to), 16);
  ASSERT_EQ(Wait(b, 2000), 1);
  char buffer[4] = {};
  // Ten bytes arrive for a four-byte buffer: the call fails, yet "0123" is delivered and "456789"
  // is lost. The sender's address is optional, so both pointers may be null. The buffer has no
  // terminating zero, hence the explicit length in the comparison below.
  EXPECT_EQ(ws().recvfrom(b, buffer, 4, 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(ws().WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // The rest of that datagram is gone; a non-blocking receive finds nothing.
  ULONG on = 1;
  // Without non-blocking mode the next receive would wait for a datagram that never comes.
  EXPECT_EQ(ws().ioctlsocket(b, FIONBIO, &on), 0);
  EXPECT_EQ(ws().recvfrom(b, buffer, 4, 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(ws().WSAGetLastError(), WSAEWOULDBLOCK);
  ws().closesocket(a);
  ws().closesocket(b);
}

TEST_F(StandInSockets, OptionsTakeWindowsNumbers) {
  USHORT port = 0;
  SOCKET v4 = Bound(AF_INET, &port);
  SOCKET v6 = Bound(AF_INET6, &port);
  auto get = [&](SOCKET s, int level, int name, int* value) {
    int length = 4;
    return ws().getsockopt(s, level, name, reinterpret_cast<char*>(value), &length);
  };
  // Starts at -1 so that reading 0 below shows the call really wrote the option's value.
  int value = -1;
  EXPECT_EQ(get(v4, SOL_SOCKET, SO_BROADCAST, &value), 0);
  EXPECT_EQ(value, 0);
  int on = 1;
  EXPECT_EQ(ws().setsockopt(v4, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), 4), 0);
  EXPECT_EQ(get(v4, SOL_SOCKET, SO_BROADCAST, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(get(v4, SOL_SOCKET, SO_TYPE, &value), 0);
  EXPECT_EQ(value, SOCK_DGRAM);
  int size = 65536;
  EXPECT_EQ(ws().setsockopt(v4, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), 4), 0);
  EXPECT_EQ(get(v4, SOL_SOCKET, SO_RCVBUF, &value), 0);
  // The system may grant a larger buffer than was asked for, so only the lower bound is checked.
  EXPECT_GE(value, 65536);
  // An IPv6 socket starts IPv6-only, as on Windows.
  EXPECT_EQ(get(v6, IPPROTO_IPV6, IPV6_V6ONLY, &value), 0);
  EXPECT_EQ(value, 1);
  // Two refusals are kept apart: an IPv6 option on an IPv4 socket gives WSAEINVAL, and an option
  // number that is not known gives WSAENOPROTOOPT.
  EXPECT_EQ(get(v4, IPPROTO_IPV6, IPV6_V6ONLY, &value), SOCKET_ERROR);
  EXPECT_EQ(ws().WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(get(v4, SOL_SOCKET, 0x7777, &value), SOCKET_ERROR);
  EXPECT_EQ(ws().WSAGetLastError(), WSAENOPROTOOPT);
  ws().closesocket(v4);
  ws().closesocket(v6);
}

TEST_F(StandInSockets, ABroadcastNeedsSoBroadcast) {
  // Refused before anything is sent: no datagram leaves the machine.
  USHORT port = 0;
  SOCKET s = ws().socket(AF_INET, SOCK_DGRAM, 0);
  SOCKADDR_IN to{};
  to.sin_family = AF_INET;
  to.sin_port = ws().htons(9);
  to.sin_addr.s_addr = INADDR_BROADCAST;
  EXPECT_EQ(ws().sendto(s, "x", 1, 0, reinterpret_cast<SOCKADDR*>(&to), sizeof to), SOCKET_ERROR);
  EXPECT_EQ(ws().WSAGetLastError(), WSAEACCES);
  (void)port;
  ws().closesocket(s);
}

TEST_F(StandInSockets, ServicesByName) {
  SERVENT* snmp = ws().getservbyname("snmp", "udp");
  ASSERT_NE(snmp, nullptr);
  // s_port is a signed short in network byte order. On a little-endian machine 161 is stored as
  // 0xA100, which is negative as a short, so it is cast to USHORT before ntohs turns it back into
  // 161.
  EXPECT_EQ(ws().ntohs(static_cast<USHORT>(snmp->s_port)), 161);
  EXPECT_STREQ(snmp->s_proto, "udp");
  EXPECT_EQ(ws().getservbyname("no-such-service", "udp"), nullptr);
}

}  // namespace
