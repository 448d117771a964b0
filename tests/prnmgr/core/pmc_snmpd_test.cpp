// The request objects against the real peer: Debian's snmpd serving the
// fixture printer on loopback (IPv4 and IPv6), compared with what Net-SNMP's
// own tools read from the same agent; and a broadcast answered by the agents
// of network namespaces of the test's own (netns_lab.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net_test_util.h"
#include "netns_lab.h"
#include "prnmgr/core/pmc_requests.h"
#include "snmpd_agent.h"

namespace {

using namespace prnmgr_test;

const char* const kInputTable = "1.3.6.1.2.1.43.8.2.1";

// One agent written two ways: host goes to init with the port passed separately, while tool is a
// complete Net-SNMP peer string with the transport and port inside, such as "udp6:[::1]:" followed
// by the port.
struct Peer {
  const char* host;  // for the request objects
  std::string tool;  // for Net-SNMP's tools
  // Handed unchanged to init: 1 with the IPv4 address, 4 with the IPv6 one, the same numbers the
  // suite is instantiated with.
  std::int32_t protocol;
};

class SnmpdTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string error;
    agent = SnmpdAgent::Shared(&error);
    // A fatal failure here leaves SetUp before balance is set. googletest then skips the test body
    // but still calls TearDown, where resetting an empty optional does nothing.
    ASSERT_NE(agent, nullptr) << "snmpd does not start: " << error;
    std::string port = std::to_string(agent->port());
    peer = GetParam() == 4 ? Peer{"::1", "udp6:[::1]:" + port, 4} : Peer{"127.0.0.1", "127.0.0.1:" + port, 1};
    balance.emplace();
  }
  void TearDown() override { balance.reset(); }

  // The fixture keeps ownership of what this returns, so a test must not release it. A null
  // community leaves the request's own default in place, and the reading tests rely on that. A
  // failed init is reported but does not stop the test.
  IPmcGetData* New(const char* community = nullptr) {
    IPmcGetData* get = pmc_create_get_data(nullptr);
    // Recorded before init, so a request whose init fails is still released by the destructor.
    made.push_back(get);
    if (community) get->set_community(community);
    EXPECT_EQ(get->init(peer.host, peer.protocol, agent->port(), 0, nullptr, 2000, 1, 0), 0);
    return get;
  }
  // Releasing here instead of in the tests covers a test that leaves early through an ASSERT.
  // googletest runs TearDown before this destructor, so balance has already ended when the
  // requests go.
  ~SnmpdTest() override {
    for (IPmcGetData* g : made) g->release();
  }

  // Net-SNMP's tools take options first, then the peer, then the OIDs, which is why the caller's
  // arguments are appended last. A failing tool is reported with its output, yet the parse still
  // runs, so callers check the number of values before indexing.
  std::vector<ToolValue> Tool(const char* tool, std::vector<std::string> arguments) {
    std::vector<std::string> args = {"-v1", "-c", "public", peer.tool};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Starts at a failing value, so a run that never sets the status cannot pass for a success.
    int status = -1;
    std::string out = RunNetSnmpTool(tool, args, &status);
    EXPECT_EQ(status, 0) << out;
    return ParseToolOutput(out);
  }

  SnmpdAgent* agent = nullptr;
  Peer peer;
  // Optional so that the check can begin in SetUp, once the agent is up, and end in TearDown
  // instead of living as long as the fixture.
  std::optional<BalanceCheck> balance;
  std::vector<IPmcGetData*> made;
};

TEST_P(SnmpdTest, GetIntegerReadsTheFixturesMemorySize) {
  IPmcGetData* get = New();
  // The flag is true for a scalar given without its instance: the tool reads the same object as
  // 25.2.2.0. The table cell further down already ends in its instance, 1.2, and passes false.
  ASSERT_EQ(get->add_oid_string("1.3.6.1.2.1.25.2.2", true), 0);
  std::int32_t value = 0;
  ASSERT_EQ(get->get_integer(&value), 0);
  EXPECT_EQ(value, 524288);  // host-resources.oids, not the machine's memory
  std::vector<ToolValue> tool = Tool("snmpget", {".1.3.6.1.2.1.25.2.2.0"});
  ASSERT_EQ(tool.size(), 1u);
  EXPECT_EQ(tool[0].value, "524288");

  IPmcGetData* name = New();
  name->add_oid_string("1.3.6.1.2.1.43.8.2.1.13.1.2", false);
  char text[64] = {};
  ASSERT_EQ(name->get_text(text, sizeof text), 0);
  EXPECT_STREQ(text, "MP Tray");

  // snmpd answers noSuchName for an object it lacks: an absent value.
  IPmcGetData* missing = New();
  missing->add_oid_string("1.3.6.1.2.1.25.2.9", true);
  // value still holds 524288 from the first read, so finding -1 shows that get_integer reports
  // success and overwrites the output for an absent object.
  EXPECT_EQ(missing->get_integer(&value), 0);
  EXPECT_EQ(value, -1);
  IPmcGetData* no_text = New();
  no_text->add_oid_string("1.3.6.1.2.1.43.8.2.1.13.1.9", false);
  // The text read treats absence differently from the integer read: it also returns 0 but leaves
  // the caller's buffer alone. Seeding the buffer makes that visible, since the earlier "MP Tray"
  // would look like a stale answer.
  std::strcpy(text, "kept");
  EXPECT_EQ(no_text->get_text(text, sizeof text), 0);
  EXPECT_STREQ(text, "kept");
}

TEST_P(SnmpdTest, TheTableWalkGivesWhatSnmpwalkGives) {
  IPmcGetData* get = New();
  const std::vector<int> columns = {2, 9, 13};
  for (int c : columns) get->add_oid_string((std::string(kInputTable) + "." + std::to_string(c)).c_str(), false);
  IPmsPduList* rows = pmc_create_value_list(nullptr);
  ASSERT_EQ(get->get_data(rows, (std::string(kInputTable) + ".2").c_str()), 0);
  std::vector<std::vector<ToolValue>> walks;
  // The tool is run once per column while get_data returns rows, so the lookup is transposed:
  // walks[c][r] is column c, row r. For c = 2 and r = 1 that is the cell 13.1.2, "MP Tray".
  for (int c : columns) walks.push_back(Tool("snmpwalk", {"." + std::string(kInputTable) + "." + std::to_string(c)}));
  ASSERT_EQ(rows->size(), 2u);
  std::size_t r = 0;
  IPmsPduList::Iterator* it = rows->begin(nullptr);
  // item_at gives null past the last row, which ends the loop. r moves together with the iterator
  // and stays inside each walk because both sides were checked to hold two rows.
  for (IPmsPdu* pdu; (pdu = rows->item_at(it)) != nullptr; rows->advance(it), ++r) {
    ASSERT_EQ(pdu->bindings()->size(), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      ASSERT_EQ(walks[c].size(), 2u);
      IPmsVarBind* b = pdu->bindings()->at(c);
      IPmsString* text = b->value()->to_string(nullptr);
      EXPECT_EQ(b->oid()->text(), walks[c][r].oid);
      // text() may be null, and building a std::string from null is undefined, so null is compared
      // as an empty string.
      EXPECT_EQ(std::string(text->text() ? text->text() : ""), walks[c][r].value);
      text->release();
    }
  }
  rows->release_iterator(it);
  rows->release();
}

TEST_P(SnmpdTest, SetDataIsReadBackBySnmpget) {
  // Each address family writes its own cell: one agent serves both.
  std::string instance = GetParam() == 4 ? "1.2" : "1.1";
  std::int32_t written = GetParam() == 4 ? 77 : 420;
  IPmcGetData* set = New("private");
  // This overload takes the column, the instance and the value to write separately. Over IPv4 it
  // puts 420 into 43.8.2.1.9.1.1.
  ASSERT_EQ(set->add_oid_string("1.3.6.1.2.1.43.8.2.1.9", instance.c_str(), written), 0);
  // The old value is never put back. Column 9 is also among the columns of the table walk, which
  // therefore compares with a live snmpwalk and not with constants.
  ASSERT_EQ(set->set_data(), 0);
  std::vector<ToolValue> tool = Tool("snmpget", {".1.3.6.1.2.1.43.8.2.1.9." + instance});
  ASSERT_EQ(tool.size(), 1u);
  EXPECT_EQ(tool[0].value, std::to_string(written));

  // Refusals are failures: a read-only community, a read-only object.
  IPmcGetData* refused = New("public");
  refused->add_oid_string("1.3.6.1.2.1.43.8.2.1.9", instance.c_str(), 1);
  EXPECT_EQ(refused->set_data(), -7);
  IPmcGetData* read_only = New("private");
  read_only->add_oid_string("1.3.6.1.2.1.43.8.2.1.2", instance.c_str(), 1);
  EXPECT_EQ(read_only->set_data(), -7);
  // Both refused writes tried to store 1. Reading the two cells together shows that neither
  // landed: column 9 keeps the value written above, and column 2 does not hold 1.
  tool = Tool("snmpget", {".1.3.6.1.2.1.43.8.2.1.9." + instance, ".1.3.6.1.2.1.43.8.2.1.2." + instance});
  ASSERT_EQ(tool.size(), 2u);
  EXPECT_EQ(tool[0].value, std::to_string(written));
  EXPECT_NE(tool[1].value, "1");
}

// The fixture's input table has no column 14 (prtInputSerialNumber), and
// nothing follows 1.3.6.1.9 in snmpd's view: both columns are absent from
// every row, and the columns beside them keep their own values.
TEST_P(SnmpdTest, AbsentColumnsAreAbsentInEveryRow) {
  IPmcGetData* get = New();
  // Absent columns sit at positions 1 and 3, between and after present ones. If a row dropped them
  // instead of holding their place, column 13 would slide from position 2 to 1 and the row would
  // have two bindings, not four.
  for (const std::string& c : {std::string(kInputTable) + ".2", std::string(kInputTable) + ".14",
                               std::string(kInputTable) + ".13", std::string("1.3.6.1.9.1")})
    get->add_oid_string(c.c_str(), false);
  IPmsPduList* rows = pmc_create_value_list(nullptr);
  ASSERT_EQ(get->get_data(rows, (std::string(kInputTable) + ".2").c_str()), 0);
  std::vector<ToolValue> names = Tool("snmpwalk", {"." + std::string(kInputTable) + ".13"});
  ASSERT_EQ(rows->size(), 2u);
  ASSERT_EQ(names.size(), 2u);
  std::size_t r = 0;
  IPmsPduList::Iterator* it = rows->begin(nullptr);
  for (IPmsPdu* pdu; (pdu = rows->item_at(it)) != nullptr; rows->advance(it), ++r) {
    ASSERT_EQ(pdu->bindings()->size(), 4u);
    EXPECT_EQ(pdu->bindings()->at(1)->value()->type(), PMS_TAG_NO_SUCH_OBJECT) << r;
    EXPECT_EQ(pdu->bindings()->at(3)->value()->type(), PMS_TAG_NO_SUCH_OBJECT) << r;
    IPmsString* text = pdu->bindings()->at(2)->value()->to_string(nullptr);
    EXPECT_EQ(pdu->bindings()->at(2)->oid()->text(), names[r].oid);
    EXPECT_EQ(std::string(text->text() ? text->text() : ""), names[r].value);
    text->release();
  }
  rows->release_iterator(it);
  rows->release();
}

INSTANTIATE_TEST_SUITE_P(OverLoopback, SnmpdTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& param) { return param.param == 4 ? "IPv6" : "IPv4"; });

TEST(SnmpdBroadcast, EveryAgentOnTheSegmentAnswersOnce) {
  NetnsLab lab;
  std::string reason;
  // A machine that cannot make namespaces skips the test, whereas agents that fail to start inside
  // a working lab fail it.
  if (!lab.Create(2, &reason)) GTEST_SKIP() << "network namespaces cannot be made here: " << reason;
  const std::uint16_t port = 16161;
  // Each agent gets its own object identifier, so an answer can be matched to the agent that sent
  // it.
  ASSERT_TRUE(
      lab.StartAgents(port, {"1.3.6.1.4.1.32473.1.11.93.1.39.4.1", "1.3.6.1.4.1.32473.1.11.93.1.39.4.2"}, &reason))
      << reason;
  BalanceCheck balance;
  IPmcFindDeviceSnmp* find = pmc_create_find_device_snmp(nullptr);
  ASSERT_EQ(find->init(lab.BroadcastAddress().c_str(), 1, port, 0, nullptr, 500, 1, 0), 0);
  ASSERT_EQ(find->add_oid_string("1.3.6.1.2.1.1.2"), 0);
  IPmsSnmpPacketList* list = nullptr;
  // The list comes back through the pointer and is the caller's to release, after its iterator.
  ASSERT_EQ(find->send_broad_cast(&list), 0);
  std::vector<std::string> found;
  IPmsSnmpPacketList::Iterator* it = list->begin(nullptr);
  for (IPmsSnmpPacket* p; (p = list->item_at(it)) != nullptr; list->advance(it)) {
    IPmsString* id = p->pdu()->bindings()->at(0)->value()->to_string(nullptr);
    found.push_back(std::string(p->target()->address()->get_address_text()) + " " + id->text());
    id->release();
  }
  list->release_iterator(it);
  list->release();
  find->release();
  // Answers may arrive in either order, so they are sorted before comparing. Comparing whole
  // vectors also catches a missing or repeated answer. The expected entries must themselves be in
  // string order, with the first member's address sorting before the second's.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{lab.MemberAddress(0) + " 1.3.6.1.4.1.32473.1.11.93.1.39.4.1",
                                             lab.MemberAddress(1) + " 1.3.6.1.4.1.32473.1.11.93.1.39.4.2"}));
}

}  // namespace
