// The computer's own adapters through the network manager, the local route
// and address tables from both table sources, and the local address toward a
// destination.  The host model is a fixture (tests/prnmgr/core/data/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net_test_util.h"
#include "platform/library.h"
#include "prnmgr/core/pmc_local_tables.h"
#include "prnmgr/core/pmc_network_manager.h"

namespace {

using namespace prnmgr_test;

IPmcNetworkManager* Manager() {
  EXPECT_EQ(core_manager_ensure(), 0);
  return core_network_manager();
}

std::string Text(IPmsString* s) {
  std::string out = s && s->text() ? s->text() : "";
  if (s) s->release();
  return out;
}

CPmcNetworkAddress* Destination(const char* text, std::int32_t protocol, std::uint16_t port = 161) {
  CPmcNetworkAddress* a = pmc_create_network_address(nullptr);
  a->set(text, protocol, port);
  return a;
}

// The local address toward a destination, or the code as text.
std::string LocalTo(const char* text, std::int32_t protocol) {
  CPmcNetworkAddress* d = Destination(text, protocol);
  CPmcNetworkAddress* local = nullptr;
  int result = Manager()->get_local_address_to(d, &local);
  d->release();
  if (result != 0) return "error " + std::to_string(result);
  std::string out = local->get_address_text();
  EXPECT_EQ(local->get_protocol(), protocol);
  EXPECT_EQ(local->get_port(), 161);
  local->release();
  return out;
}

TEST(Adapters, CountsAndMacAddresses) {
  UseHostFixture("office_host.json");
  BalanceCheck balance;
  IPmcNetworkManager* m = Manager();
  std::int32_t count = -1;
  // IPv4: every adapter but the loopback (the tunnel shows 0.0.0.0 but counts).
  EXPECT_EQ(m->get_adapter_count(1, &count), 0);
  EXPECT_EQ(count, 4);
  // IPv6: adapters with a unicast address, not loopback, not tunnel.
  EXPECT_EQ(m->get_adapter_count(4, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(m->get_adapter_count(2, &count), -2);

  struct Case {
    std::int32_t protocol;
    const char* local;
    int result;
    const char* mac;
  } cases[] = {
      {1, "", 0, "00-1C-42-00-00-01"},
      {1, "10.1.2.6", 0, "00-1C-42-00-00-06"},
      {1, "10.9.9.9", -7, ""},
      {4, "", 0, "00-1C-42-00-00-01"},
      {4, "2001:DB8:10::20", 0, "00-1C-42-00-00-01"},
      {4, "fe80::21c:42ff:fe00:1%3", 0, "00-1C-42-00-00-01"},
      {4, "2001:db8:77::7", -7, ""},  // a tunnel's address
      {2, "", -2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.protocol) + " " + c.local);
    IPmsString* mac = nullptr;
    EXPECT_EQ(m->get_mac_address(c.protocol, c.local, &mac), c.result);
    EXPECT_EQ(Text(mac), c.mac);
  }
  std::uint8_t local = 9;
  EXPECT_EQ(m->is_local_mac_address("00-1c-42-00-00-05", &local), 0);
  EXPECT_EQ(local, 1);
  EXPECT_EQ(m->is_local_mac_address("00-1C-42-00-00-99", &local), 0);
  EXPECT_EQ(local, 0);
}

TEST(Adapters, WithoutIPv4AdaptersTheListIsUnreadable) {
  UseHostFixture("no_adapter_host.json");
  std::int32_t count = -1;
  EXPECT_EQ(Manager()->get_adapter_count(1, &count), -7);
  EXPECT_EQ(count, -1);
  // The MAC test falls back to the IPv6 list, which has nothing either.
  std::uint8_t local = 9;
  EXPECT_EQ(Manager()->is_local_mac_address("00-00-00-00-00-00", &local), -7);
}

TEST(Adapters, TransportAvailability) {
  UseHostFixture("office_host.json");
  BalanceCheck balance;
  std::uint8_t yes = 9;
  EXPECT_EQ(pmc_transport_available(1, &yes), 0);
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(pmc_transport_available(4, &yes), 0);
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(pmc_transport_available(3, &yes), 0);
  EXPECT_EQ(yes, 0);
  EXPECT_EQ(pmc_transport_available(0, &yes), 0);
  EXPECT_EQ(yes, 0);
  // Linux has no IPX: its socket does not open.
  EXPECT_EQ(pmc_transport_available(2, &yes), 0);
  EXPECT_EQ(yes, 0);
  EXPECT_EQ(pmc_transport_available(1, nullptr), -2);

  // Adapters whose first IPv4 address is 0.0.0.0 only: no IPv4, without any
  // socket test.
  UseHostFixture("ipv6_only_host.json");
  int startups = plat::GetWinsockCounts().startups;
  EXPECT_EQ(pmc_transport_available(1, &yes), 0);
  EXPECT_EQ(yes, 0);
  EXPECT_EQ(plat::GetWinsockCounts().startups, startups);
  EXPECT_EQ(pmc_transport_available(4, &yes), 0);
  EXPECT_EQ(yes, 1);
}

TEST(Adapters, WithoutIpHelperASocketAnswers) {
  UseHostFixture("ipv6_only_host.json");
  plat::HideLibrary(u"iphlpapi");
  BalanceCheck balance;
  std::uint8_t yes = 9;
  int startups = plat::GetWinsockCounts().startups;
  EXPECT_EQ(pmc_transport_available(1, &yes), 0);
  EXPECT_EQ(yes, 1);  // an IPv4 socket opens on loopback whatever the model says
  EXPECT_GT(plat::GetWinsockCounts().startups, startups);
  EXPECT_EQ(pmc_transport_available(4, &yes), 0);
  EXPECT_EQ(yes, 0);
}

TEST(Adapters, LocalAddressTowardADestination) {
  UseHostFixture("office_host.json");
  BalanceCheck balance;
  EXPECT_EQ(LocalTo("10.1.2.77", 1), "10.1.2.6");     // the longest prefix
  EXPECT_EQ(LocalTo("10.1.7.1", 1), "10.1.0.5");      // the /16 holds it
  EXPECT_EQ(LocalTo("10.9.9.9", 1), "10.1.0.5");      // a host route
  EXPECT_EQ(LocalTo("8.8.8.8", 1), "192.168.10.20");  // the default route
  EXPECT_EQ(LocalTo("172.20.1.1", 1), "error -2");    // its interface has no address
  EXPECT_EQ(LocalTo("printer1", 1), "error -2");      // no address
  EXPECT_EQ(LocalTo("00000000:0000c0a80001", 2), "error -5");
  EXPECT_EQ(LocalTo("2001:db8:10::99", 4), "2001:db8:10::20");
  EXPECT_EQ(LocalTo("::1", 4), "::1%1");  // the loopback adapter's scope, as IP Helper gives it
  EXPECT_EQ(LocalTo("10.0.0.1", 3), "error -2");

  UseHostFixture("no_adapter_host.json");
  EXPECT_EQ(LocalTo("8.8.8.8", 1), "error -1");  // no route holds it
}

TEST(Adapters, TheExtensionAgentStandsInForIpHelper) {
  UseHostFixture("office_host.json");
  plat::HideLibrary(u"iphlpapi");
  EXPECT_EQ(LocalTo("10.1.2.77", 1), "10.1.2.6");
  EXPECT_EQ(LocalTo("8.8.8.8", 1), "192.168.10.20");
  // Without IP Helper, the IPv6 path has no best interface.
  EXPECT_EQ(LocalTo("2001:db8:10::99", 4), "error -5");
  // Neither source: -8.
  pmc_network_reset();
  plat::HideLibrary(u"inetmib1");
  EXPECT_EQ(LocalTo("10.1.2.77", 1), "error -8");
}

TEST(Adapters, IPv6WithoutBestInterfaceIsNotSupported) {
  UseHostFixture("office_host.json");
  plat::HideExport(u"iphlpapi", "GetBestInterfaceEx");
  std::int32_t count = 0;
  EXPECT_EQ(Manager()->get_adapter_count(4, &count), 0);  // the adapter counts still work
  EXPECT_EQ(count, 1);
  EXPECT_EQ(LocalTo("2001:db8:10::99", 4), "error -5");
}

// ---------------------------------------------------------------------------
// The table sources
// ---------------------------------------------------------------------------
struct Tables {
  std::vector<std::string> routes;
  std::vector<std::string> addresses;
  std::vector<std::string> interfaces;
  std::uint32_t interface_count = 0;
};

std::string Dotted(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." + std::to_string((v >> 8) & 255) + "." +
         std::to_string(v & 255);
}

Tables Read(IPmcLocalIpTables* source) {
  Tables t;
  int code = -99;
  PmcRouteTable* routes = source->route_table(&code);
  EXPECT_EQ(code, 0);
  for (std::size_t i = 0; routes && i < routes->count(); ++i) {
    const PmcRouteRow* r = routes->at(i);
    t.routes.push_back(Dotted(r->destination) + "/" + Dotted(r->mask) + " via " + Dotted(r->next_hop) + " if " +
                       std::to_string(r->interface_index) + " type " + std::to_string(r->route_type));
  }
  if (routes) routes->release();
  PmcIpAddressTable* addresses = source->ip_address_table(&code);
  EXPECT_EQ(code, 0);
  for (std::size_t i = 0; addresses && i < addresses->count(); ++i) {
    const PmcIpAddressRow* a = addresses->at(i);
    t.addresses.push_back(Dotted(a->address) + "/" + Dotted(a->mask) + " if " + std::to_string(a->interface_index));
  }
  if (addresses) addresses->release();
  PmcInterfaceTable* interfaces = source->interface_table(&code);
  EXPECT_EQ(code, 0);
  for (std::size_t i = 0; interfaces && i < interfaces->count(); ++i) {
    const PmcInterfaceRow* r = interfaces->at(i);
    t.interfaces.push_back(std::to_string(r->interface_index) + " " + r->description + " " +
                           std::to_string(r->interface_type));
  }
  if (interfaces) interfaces->release();
  t.interface_count = source->interface_count(&code);
  EXPECT_EQ(code, 0);
  return t;
}

TEST(LocalTables, BothSourcesGiveTheSameRows) {
  plat::NetworkHost host;
  host.host_name = "two-address-pc";
  plat::NetworkAdapter lo;
  lo.name = "lo";
  lo.description = u"Loopback";
  lo.index = 1;
  lo.type = plat::kIfTypeSoftwareLoopback;
  lo.addresses.push_back({*plat::IpAddress::Parse("127.0.0.1"), 8});
  plat::NetworkAdapter eth;
  eth.name = "eth0";
  eth.description = u"Ethernet";
  eth.index = 2;
  eth.addresses.push_back({*plat::IpAddress::Parse("192.168.1.10"), 24});
  host.adapters = {lo, eth};
  auto route = [](const char* d, const char* m, const char* h, DWORD index, DWORD type) {
    plat::Ipv4Route r;
    r.destination = *plat::IpAddress::Parse(d);
    r.mask = *plat::IpAddress::Parse(m);
    r.next_hop = *plat::IpAddress::Parse(h);
    r.interface_index = index;
    r.type = type;
    return r;
  };
  host.routes = {route("0.0.0.0", "0.0.0.0", "192.168.1.1", 2, 4), route("127.0.0.0", "255.0.0.0", "127.0.0.1", 1, 3),
                 route("192.168.1.0", "255.255.255.0", "192.168.1.10", 2, 3)};
  plat::SetNetworkHost(host);

  int code = 0;
  IPmcLocalIpTables* helper = pmc_open_ip_helper_tables(&code);
  ASSERT_NE(helper, nullptr);
  IPmcLocalIpTables* agent = pmc_open_inet_mib_tables(&code);
  ASSERT_NE(agent, nullptr);
  Tables a = Read(helper);
  Tables b = Read(agent);
  // Three routes in table order, destination and mask in host order.
  EXPECT_EQ(a.routes, (std::vector<std::string>{"0.0.0.0/0.0.0.0 via 192.168.1.1 if 2 type 4",
                                                "127.0.0.0/255.0.0.0 via 127.0.0.1 if 1 type 3",
                                                "192.168.1.0/255.255.255.0 via 192.168.1.10 if 2 type 3"}));
  // Two addresses: the agent's walk ends when its next name leaves
  // ipAdEntAddr.
  EXPECT_EQ(a.addresses, (std::vector<std::string>{"127.0.0.1/255.0.0.0 if 1", "192.168.1.10/255.255.255.0 if 2"}));
  EXPECT_EQ(a.interfaces, (std::vector<std::string>{"1 Loopback 24", "2 Ethernet 6"}));
  EXPECT_EQ(a.interface_count, 2u);
  EXPECT_EQ(b.routes, a.routes);
  EXPECT_EQ(b.addresses, a.addresses);
  EXPECT_EQ(b.interfaces, a.interfaces);
  EXPECT_EQ(b.interface_count, a.interface_count);
  helper->destroy();
  agent->destroy();
}

TEST(LocalTables, AnEmptyTableEndsTheAgentsWalk) {
  // No routes: the agent's first answer is the end of its view (noSuchName,
  // the names left as they were).  The walk ends there with no row.
  UseHostFixture("ipv6_only_host.json");
  int code = 0;
  IPmcLocalIpTables* agent = pmc_open_inet_mib_tables(&code);
  ASSERT_NE(agent, nullptr);
  PmcRouteTable* routes = agent->route_table(&code);
  ASSERT_NE(routes, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(routes->is_empty());
  routes->release();
  agent->destroy();
}

TEST(LocalTables, SourcesThatCannotOpen) {
  plat::HideExport(u"iphlpapi", "GetIfTable");
  int code = 0;
  EXPECT_EQ(pmc_open_ip_helper_tables(&code), nullptr);
  EXPECT_EQ(code, -10);
  plat::HideLibrary(u"inetmib1");
  EXPECT_EQ(pmc_open_inet_mib_tables(&code), nullptr);
  EXPECT_EQ(code, -10);
}

}  // namespace
