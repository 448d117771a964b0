// Discovery: the fixture printer behind snmpd, responders of other models,
// filters, the walk over the found devices, and broadcasts answered by the
// agents of network namespaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "net_test_util.h"
#include "netns_lab.h"
#include "prnmgr/api/ktd_api.h"

namespace {

using namespace prnmgr_test;

struct Found {
  std::string address;
  std::string model;
  std::string sys_object_id;
  bool operator<(const Found& o) const { return address < o.address; }
  bool operator==(const Found& o) const {
    return address == o.address && model == o.model && sys_object_id == o.sys_object_id;
  }
};

std::vector<Found> Walk(KTDHANDLE context) {
  std::vector<Found> out;
  for (int i = 0; i < 100; ++i) {
    char address[64], model[64], id[64];
    std::uint8_t flag = 9;
    if (KTDGetDeviceNext(context, address, model, &flag, id) != 1) break;
    EXPECT_EQ(flag, 0);
    out.push_back({address, model, id});
  }
  return out;
}

TEST(KtdDiscovery, FindsTheFixturePrinterOnLoopback) {
  QV_REQUIRE_PRINTER();
  Context context;
  std::int32_t count = -1;
  EXPECT_EQ(Walk(context).size(), 0u);  // before any discovery
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.1", 1, 300, 0, &count), 0);
  EXPECT_EQ(count, 1);
  std::vector<Found> found = Walk(context);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Found{"127.0.0.1", "Torvane Lumora R4405 Printer", kR4405}));
  EXPECT_EQ(Walk(context).size(), 0u);  // the walk has ended
  KTDFindResetPosition(context);
  EXPECT_EQ(Walk(context).size(), 1u);

  ASSERT_EQ(KTDFindDeviceSNMP(context, "::1", 5, 300, 0, &count), 0);
  found = Walk(context);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Found{"::1", "Torvane Lumora R4405 Printer", kR4405}));
}

// A discovery at an address with a port of its own finds the agent there and
// gives the printer's address back with that port, ready for an attach.
TEST(KtdDiscovery, FindsAnAgentOnItsOwnPort) {
  std::string error;
  SnmpdAgent* agent = SnmpdAgent::Shared(&error);
  ASSERT_NE(agent, nullptr) << "snmpd does not start: " << error;
  const std::string port = std::to_string(agent->port());
  struct Case {
    std::string name;
    std::int32_t protocol;
    std::string found;
  } cases[] = {{"127.0.0.1:" + port, 1, "127.0.0.1:" + port},
               {"udp:127.0.0.1:" + port, 1, "127.0.0.1:" + port},
               {"[::1]:" + port, 5, "[::1]:" + port}};
  for (const Case& c : cases) {
    Context context;
    std::int32_t count = -1;
    ASSERT_EQ(KTDFindDeviceSNMP(context, c.name.c_str(), c.protocol, 1000, 0, &count), 0) << c.name;
    std::vector<Found> found = Walk(context);
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0], (Found{c.found, "Torvane Lumora R4405 Printer", kR4405})) << c.name;
    EXPECT_EQ(KTDInitDevice(context, found[0].address.c_str(), c.protocol, 2000, 0), 0) << found[0].address;
  }
}

// Which sysObjectIDs belong to a supported model: the identifier itself or
// its continuation after a dot, never a longer last sub-identifier.
TEST(KtdDiscovery, KeepsOnlyTheSupportedModels) {
  QV_REQUIRE_PRIVATE_NETWORK();
  FixturePrinter printer("127.0.0.2");
  ASSERT_TRUE(printer.ok()) << printer.error();
  struct Case {
    std::string sys_object_id;
    const char* model;  // null: not kept
  } cases[] = {
      {kR4405, "Torvane Lumora R4405 Printer"},
      {std::string(kR4405) + "0", nullptr},  // .4.10
      {std::string(kR4405) + ".5", "Torvane Lumora R4405 Printer"},
      {std::string(kR4410) + ".7.1", "Torvane Lumora R4410 Printer"},
      {"1.3.6.1.4.1.32473.1.11.93.1.39.4", nullptr},
      {"1.3.6.1.4.1.8072.3.2.10", nullptr},
  };
  Context context;
  for (const Case& c : cases) {
    printer.Put("1.3.6.1.2.1.1.2.0", "objectid", c.sys_object_id);
    std::int32_t count = -1;
    ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.2", 1, 200, 0, &count), 0) << c.sys_object_id;
    std::vector<Found> found = Walk(context);
    EXPECT_EQ(count, c.model ? 1 : 0) << c.sys_object_id;
    if (c.model) {
      ASSERT_EQ(found.size(), 1u) << c.sys_object_id;
      EXPECT_EQ(found[0], (Found{"127.0.0.2", c.model, c.sys_object_id}));
    } else {
      EXPECT_TRUE(found.empty()) << c.sys_object_id;
    }
  }
}

TEST(KtdDiscovery, FiltersAreSysObjectIdPrefixes) {
  QV_REQUIRE_PRIVATE_NETWORK();
  FixturePrinter printer("127.0.0.2");
  ASSERT_TRUE(printer.ok()) << printer.error();
  Context context;
  std::int32_t count = -1;
  ASSERT_EQ(KTDFindAddFilter(context, kR4410), 0);
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.2", 1, 200, 0, &count), 0);
  EXPECT_EQ(count, 0);  // an R4405 only
  ASSERT_EQ(KTDFindAddFilter(context, "1.3.6.1.4.1.32473.1.11.93.1.39.4.1"), 0);
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.2", 1, 200, 0, &count), 0);
  EXPECT_EQ(count, 1);
  // 50 slots: a 51st filter is dropped without an error.
  KTDFindClearFilter(context);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(KTDFindAddFilter(context, kR4410), 0);
  EXPECT_EQ(KTDFindAddFilter(context, kR4405), 0);
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.2", 1, 200, 0, &count), 0);
  EXPECT_EQ(count, 0);
  // A filter longer than its slot is refused (cut, it would accept more).
  KTDFindClearFilter(context);
  EXPECT_EQ(KTDFindAddFilter(context, std::string(64, '1').c_str()), -2);
  EXPECT_EQ(KTDFindAddFilter(context, nullptr), -2);
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.2", 1, 200, 0, &count), 0);
  EXPECT_EQ(count, 1);
}

TEST(KtdDiscovery, ArgumentsAndTransports) {
  QV_REQUIRE_PRINTER();
  Context context;
  std::int32_t count = -1;
  KTDUSMSettings zero{};
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.1", 1, 300, 0, &count), 0);
  ASSERT_EQ(count, 1);
  // No transport: -5, and the list of the last discovery stays.
  EXPECT_EQ(KTDFindDeviceSNMP(context, nullptr, 3, 300, 0, &count), -5);
  EXPECT_EQ(KTDFindDeviceSNMP(context, "127.0.0.1", 3, 300, 0, &count), -5);
  EXPECT_EQ(KTDFindDeviceSNMP(context, "127.0.0.1", 4, 300, 0, &count), -2);  // no API code
  EXPECT_EQ(KTDFindDeviceSNMP(context, "127.0.0.1", 1, 300, 0, nullptr), -2);
  EXPECT_EQ(KTDFindDeviceSNMPEx(context, "127.0.0.1", 1, 0, nullptr, 300, 0, &count), -2);
  // The largest retry count: a discovery that would never end.
  EXPECT_EQ(KTDFindDeviceSNMP(context, "127.0.0.1", 1, 300, 0xFFFFFFFFu, &count), -2);
  EXPECT_EQ(KTDFindDeviceSNMPEx(context, "127.0.0.1", 1, 0, &zero, 300, 0xFFFFFFFFu, &count), -2);
  EXPECT_EQ(Walk(context).size(), 1u);
  // An address of another transport than the protocol: -2, after the old
  // list is gone.
  EXPECT_EQ(KTDFindDeviceSNMP(context, "::1", 1, 300, 0, &count), -2);
  EXPECT_EQ(KTDFindDeviceSNMP(context, "127.0.0.1", 5, 300, 0, &count), -2);
  KTDFindResetPosition(context);
  EXPECT_EQ(Walk(context).size(), 0u);
  // A second discovery that finds nothing leaves an empty list.
  ASSERT_EQ(KTDFindDeviceSNMPEx(context, "127.0.0.9", 1, 0, &zero, 200, 0, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Walk(context).size(), 0u);
}

// The found printers come back in the reverse order of the core's list of
// responders, which is the order their answers arrived in.
TEST(KtdDiscovery, TheWalkReversesTheOrderOfTheAnswers) {
  QV_REQUIRE_PRIVATE_NETWORK();
  ScriptedPeer peer({"127.0.0.7", "127.0.0.8"}, 161);
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    std::string r4410 = std::string(kR4410) + ".1";
    return std::vector<PeerReply>{Reply(ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_OID, kR4405}}), 0),
                                  Reply(ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_OID, r4410}}), 1)};
  });
  Context context;
  std::int32_t count = -1;
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.7", 1, 300, 0, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Walk(context),
            (std::vector<Found>{{"127.0.0.8", "Torvane Lumora R4410 Printer", std::string(kR4410) + ".1"},
                                {"127.0.0.7", "Torvane Lumora R4405 Printer", kR4405}}));
}

// IPX sockets do not exist here: the broadcast fails, is logged, and leaves
// an empty list.
TEST(KtdDiscovery, AFailedBroadcastIsLoggedAndLeavesAnEmptyList) {
  Context context;
  KtdLog log;
  std::int32_t count = -1;
  int result = KTDFindDeviceSNMP(context, "0000000a:001122334455", 2, 200, 0, &count);
  EXPECT_LT(result, 0);
  EXPECT_NE(result, -2);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(log.Has("m_pFindDeviceSnmp->send_broad_cast()")) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(Walk(context).size(), 0u);
}

// Several printers on a segment of network namespaces: one broadcast finds
// every supported one, the same set that Net-SNMP's tools read from each.
TEST(KtdDiscovery, ABroadcastFindsEveryPrinterOfTheSegment) {
  QV_REQUIRE_PRIVATE_NETWORK();
  NetnsLab lab;
  std::string reason;
  if (!lab.Create(3, &reason)) GTEST_SKIP() << "network namespaces cannot be made here: " << reason;
  ASSERT_TRUE(lab.StartAgents(161, {kR4405, std::string(kR4405) + "0", std::string(kR4410) + ".3"}, &reason)) << reason;

  std::vector<Found> expected;
  for (int i = 0; i < lab.members(); ++i) {
    int status = -1;
    std::vector<ToolValue> tool = ParseToolOutput(
        RunNetSnmpTool("snmpget", {"-v1", "-c", "public", lab.MemberAddress(i), ".1.3.6.1.2.1.1.2.0"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(tool.size(), 1u);
    std::string id = tool[0].value.substr(tool[0].value[0] == '.' ? 1 : 0);
    if (id == kR4405) expected.push_back({lab.MemberAddress(i), "Torvane Lumora R4405 Printer", id});
    if (id.rfind(std::string(kR4410) + ".", 0) == 0)
      expected.push_back({lab.MemberAddress(i), "Torvane Lumora R4410 Printer", id});
  }
  ASSERT_EQ(expected.size(), 2u);

  Context context;
  std::int32_t count = -1;
  ASSERT_EQ(KTDFindDeviceSNMP(context, lab.BroadcastAddress().c_str(), 1, 500, 0, &count), 0);
  std::vector<Found> found = Walk(context);
  EXPECT_EQ(count, 2);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);

  // Without an address the request goes to 255.255.255.255.
  ASSERT_TRUE(lab.RouteEverythingOverBridge(&reason)) << reason;
  ASSERT_EQ(KTDFindDeviceSNMP(context, nullptr, 1, 500, 0, &count), 0);
  found = Walk(context);
  EXPECT_EQ(count, 2);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

// The fixture printer behind snmpd in every namespace (each behind a relay
// that answers from the namespace's address): the broadcast finds each one
// that snmpwalk finds there.
TEST(KtdDiscovery, ABroadcastFindsTheSnmpdPrintersOfTheSegment) {
  QV_REQUIRE_PRIVATE_NETWORK();
  NetnsLab lab;
  std::string reason;
  if (!lab.Create(3, &reason)) GTEST_SKIP() << "network namespaces cannot be made here: " << reason;
  ASSERT_TRUE(lab.StartSnmpdAgents(161, &reason)) << reason;
  std::vector<Found> expected;
  for (int i = 0; i < lab.members(); ++i) {
    int status = -1;
    std::vector<ToolValue> walk = ParseToolOutput(
        RunNetSnmpTool("snmpwalk", {"-v1", "-c", "public", lab.MemberAddress(i), ".1.3.6.1.2.1.1.2"}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk[0].oid, "1.3.6.1.2.1.1.2.0");
    expected.push_back({lab.MemberAddress(i), "Torvane Lumora R4405 Printer", walk[0].value.substr(1)});
  }
  Context context;
  std::int32_t count = -1;
  ASSERT_EQ(KTDFindDeviceSNMP(context, lab.BroadcastAddress().c_str(), 1, 1000, 0, &count), 0);
  EXPECT_EQ(count, 3);
  std::vector<Found> found = Walk(context);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

}  // namespace
