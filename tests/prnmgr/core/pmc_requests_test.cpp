// The get-data and find-device request objects against a scripted agent:
// table walks and their ends, replies that report errors, text buffers and
// broadcasts.
#include "prnmgr/core/pmc_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net_test_util.h"

namespace {

using namespace prnmgr_test;

using Arcs = std::vector<std::uint32_t>;

Arcs ArcsOf(const std::string& text) {
  Arcs out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t dot = text.find('.', at);
    out.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at, dot - at))));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return out;
}

// How the scripted agent answers a GETNEXT past its last object.
enum class End { kNextTable, kNoSuchName, kEndOfMibView, kSameName, kGenErr };

// A small agent: GET and GETNEXT over a sorted set of objects, SET answered
// with a chosen error status.
class ScriptedAgent {
 public:
  explicit ScriptedAgent(std::vector<std::string> addresses = {"127.0.0.1"}) : peer(std::move(addresses)) {
    peer.set_handler([this](const PeerDatagram& d, int) { return std::vector<PeerReply>{Reply(Answer(d.bytes))}; });
  }
  void Put(const std::string& oid, std::int32_t tag, const std::string& text) {
    objects[ArcsOf(oid)] = {oid, tag, text};
  }

  Bytes Answer(const std::vector<std::uint8_t>& bytes) {
    SeenRequest r = DecodeRequest(bytes);
    last = r;
    std::vector<ReplyBinding> out;
    if (r.type == PMS_PDU_SET) {
      for (const std::string& oid : r.oids) out.push_back({oid, PMS_TAG_INTEGER, "0"});
      return ResponseMessage(r.request_id, out, set_status, set_status ? 1 : 0);
    }
    for (std::size_t i = 0; i < r.oids.size(); ++i) {
      Arcs name = ArcsOf(r.oids[i]);
      auto it = r.type == PMS_PDU_GET ? objects.find(name) : objects.upper_bound(name);
      if (it != objects.end()) {
        out.push_back(it->second);
        continue;
      }
      // noSuchName, with the request's bindings as SNMPv1 agents answer.
      if (r.type == PMS_PDU_GET) return EchoResponse(r, 2, i + 1);
      switch (end) {
        case End::kNextTable:
          out.push_back({"1.3.6.1.2.1.44.1.0", PMS_TAG_INTEGER, "1"});
          break;
        case End::kNoSuchName:
          return EchoResponse(r, 2, i + 1);
        case End::kEndOfMibView:
          out.push_back({r.oids[i], PMS_TAG_END_OF_MIB_VIEW, ""});
          break;
        case End::kSameName:
          out.push_back({r.oids[i], PMS_TAG_INTEGER, "0"});
          break;
        case End::kGenErr:
          return EchoResponse(r, 5, i + 1);
      }
    }
    return ResponseMessage(r.request_id, out);
  }

  ScriptedPeer peer;
  std::map<Arcs, ReplyBinding> objects;
  End end = End::kNextTable;
  std::int32_t set_status = 0;
  SeenRequest last;
};

// The fixture printer's two-row input table, columns 2 (type), 9 (maximum
// capacity) and 13 (name).
void PutInputTable(ScriptedAgent& agent) {
  agent.Put("1.3.6.1.2.1.43.8.2.1.2.1.1", PMS_TAG_INTEGER, "4");
  agent.Put("1.3.6.1.2.1.43.8.2.1.2.1.2", PMS_TAG_INTEGER, "3");
  agent.Put("1.3.6.1.2.1.43.8.2.1.9.1.1", PMS_TAG_INTEGER, "500");
  agent.Put("1.3.6.1.2.1.43.8.2.1.9.1.2", PMS_TAG_INTEGER, "100");
  agent.Put("1.3.6.1.2.1.43.8.2.1.13.1.1", PMS_TAG_OCTET_STRING, "Cassette 1");
  agent.Put("1.3.6.1.2.1.43.8.2.1.13.1.2", PMS_TAG_OCTET_STRING, "MP Tray");
}

const char* const kTypeColumn = "1.3.6.1.2.1.43.8.2.1.2";

struct Request {
  IPmcGetData* get = nullptr;
  ~Request() {
    if (get) get->release();
  }
};

// Each row as "oid=value,oid=value".
std::vector<std::string> Rows(IPmsPduList* rows) {
  std::vector<std::string> out;
  IPmsPduList::Iterator* it = rows->begin(nullptr);
  for (IPmsPdu* p; (p = rows->item_at(it)) != nullptr; rows->advance(it)) {
    std::string row;
    IPmsOid* oid = nullptr;
    IPmsValue* value = nullptr;
    while (p->take_first_binding(&oid, &value)) {
      IPmsString* text = value->to_string(nullptr);
      if (!row.empty()) row += ",";
      row += std::string(oid->text()) + "=" + (text && text->text() ? text->text() : "");
      if (text) text->release();
      oid->release();
      value->release();
    }
    out.push_back(row);
  }
  rows->release_iterator(it);
  return out;
}

class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    balance.emplace();
    ASSERT_TRUE(agent.peer.ok()) << agent.peer.error();
  }
  void TearDown() override { balance.reset(); }

  // A get-data object set up for the agent.
  IPmcGetData* Init(Request& r, std::int32_t version = 0, std::uint32_t max_size = 0, int timeout = 2000) {
    int code = -1;
    r.get = pmc_create_get_data(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(r.get->init("127.0.0.1", 1, agent.peer.port(), version, nullptr, timeout, 0, max_size), 0);
    return r.get;
  }

  // Walks the input table with the columns given.
  int Walk(const std::vector<int>& columns, std::vector<std::string>* rows) {
    Request r;
    Init(r);
    for (int c : columns) r.get->add_oid_string(("1.3.6.1.2.1.43.8.2.1." + std::to_string(c)).c_str(), false);
    IPmsPduList* list = pmc_create_value_list(nullptr);
    int result = r.get->get_data(list, kTypeColumn);
    *rows = Rows(list);
    list->release();
    return result;
  }

  std::optional<BalanceCheck> balance;
  ScriptedAgent agent;
};

TEST_F(RequestsTest, TheWalkGivesOneElementPerRow) {
  PutInputTable(agent);
  std::vector<std::string> rows;
  EXPECT_EQ(Walk({2, 9, 13}, &rows), 0);
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                "1.3.6.1.2.1.43.8.2.1.2.1.1=4,1.3.6.1.2.1.43.8.2.1.9.1.1=500,1.3.6.1.2.1.43.8.2.1.13.1.1=Cassette 1",
                "1.3.6.1.2.1.43.8.2.1.2.1.2=3,1.3.6.1.2.1.43.8.2.1.9.1.2=100,1.3.6.1.2.1.43.8.2.1.13.1.2=MP Tray"}));
  EXPECT_EQ(agent.last.type, PMS_PDU_GETNEXT);
  EXPECT_EQ(agent.peer.count(), 3u);  // two rows and the step out of the column
}

TEST_F(RequestsTest, TheWalkEndsAtEveryKindOfEnd) {
  // The type column is the last thing the agent has.
  agent.Put("1.3.6.1.2.1.43.8.2.1.2.1.1", PMS_TAG_INTEGER, "4");
  agent.Put("1.3.6.1.2.1.43.8.2.1.2.1.2", PMS_TAG_INTEGER, "3");
  for (End end : {End::kNextTable, End::kNoSuchName, End::kEndOfMibView, End::kSameName}) {
    SCOPED_TRACE(static_cast<int>(end));
    agent.end = end;
    std::vector<std::string> rows;
    EXPECT_EQ(Walk({2}, &rows), 0);
    EXPECT_EQ(rows.size(), 2u);
  }
  // Another error ends the walk as a failure, the rows read so far kept.
  agent.end = End::kGenErr;
  std::vector<std::string> rows;
  EXPECT_EQ(Walk({2}, &rows), -7);
  EXPECT_EQ(rows.size(), 2u);
}

TEST_F(RequestsTest, AFirstReplyOutsideTheColumnGivesNoRows) {
  agent.Put("1.3.6.1.2.1.43.9.2.1.2.1.1", PMS_TAG_INTEGER, "3");  // the next table only
  std::vector<std::string> rows;
  EXPECT_EQ(Walk({2}, &rows), 0);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(agent.peer.count(), 1u);
}

TEST_F(RequestsTest, ANameOfTheColumnItselfEndsTheWalk) {
  // An agent that answers the column's own name (not a row of it) would keep
  // a walk that accepted it going; it ends the walk.
  agent.Put(kTypeColumn, PMS_TAG_INTEGER, "1");
  std::vector<std::string> rows;
  Request r;
  Init(r);
  r.get->add_oid_string("1.3.6.1.2.1.43.8.2.1", false);
  IPmsPduList* list = pmc_create_value_list(nullptr);
  EXPECT_EQ(r.get->get_data(list, kTypeColumn), 0);
  EXPECT_EQ(list->size(), 0u);
  list->release();
}

// Printers lack optional columns: a GETNEXT of an absent column answers
// with the next object the agent has.  That cell is absent (the column's
// name with noSuchObject) and the column is not asked again; the other
// columns keep their own values.
TEST_F(RequestsTest, AnAbsentColumnsCellsAreAbsentNotItsNeighbours) {
  PutInputTable(agent);                                           // columns 2, 9 and 13
  agent.Put("1.3.6.1.2.1.43.9.2.1.2.1.1", PMS_TAG_INTEGER, "3");  // the output table after it
  Request r;
  Init(r);
  for (int c : {2, 6, 9, 18, 13, 22})
    r.get->add_oid_string(("1.3.6.1.2.1.43.8.2.1." + std::to_string(c)).c_str(), false);
  IPmsPduList* list = pmc_create_value_list(nullptr);
  ASSERT_EQ(r.get->get_data(list, kTypeColumn), 0);
  ASSERT_EQ(list->size(), 2u);
  IPmsPduList::Iterator* it = list->begin(nullptr);
  IPmsPdu* first = list->item_at(it);
  ASSERT_EQ(first->bindings()->size(), 6u);
  EXPECT_EQ(first->bindings()->at(1)->value()->type(), PMS_TAG_NO_SUCH_OBJECT);
  EXPECT_STREQ(first->bindings()->at(1)->oid()->text(), "1.3.6.1.2.1.43.8.2.1.6");
  list->release_iterator(it);
  std::vector<std::string> rows = Rows(list);
  list->release();
  const char* const t = "1.3.6.1.2.1.43.8.2.1.";
  auto cell = [t](const char* rest) { return std::string(t) + rest; };
  EXPECT_EQ(
      rows,
      (std::vector<std::string>{
          cell("2.1.1=4,") + cell("6=,") + cell("9.1.1=500,") + cell("18=,") + cell("13.1.1=Cassette 1,") + cell("22="),
          cell("2.1.2=3,") + cell("6=,") + cell("9.1.2=100,") + cell("18=,") + cell("13.1.2=MP Tray,") + cell("22="),
      }));
  // After the first row only the columns the agent has are asked for.
  EXPECT_EQ(agent.last.oids, (std::vector<std::string>{cell("2.1.2"), cell("9.1.2"), cell("13.1.2")}));
  EXPECT_EQ(agent.peer.count(), 3u);
}

// A column whose next object lies past the agent's view (an SNMPv1 agent's
// noSuchName naming it, endOfMibView) or that does not move past its
// previous row is absent from that row on; the walk goes on.
TEST_F(RequestsTest, AColumnAtTheEndOfTheAgentsViewIsAbsent) {
  agent.Put("1.3.6.1.2.1.43.8.2.1.2.1.1", PMS_TAG_INTEGER, "4");
  agent.Put("1.3.6.1.2.1.43.8.2.1.2.1.2", PMS_TAG_INTEGER, "3");
  agent.Put("1.3.6.1.2.1.43.8.2.1.9.1.1", PMS_TAG_INTEGER, "500");  // the agent's last object
  for (End end : {End::kNoSuchName, End::kEndOfMibView, End::kSameName}) {
    SCOPED_TRACE(static_cast<int>(end));
    agent.end = end;
    std::vector<std::string> rows;
    EXPECT_EQ(Walk({2, 9}, &rows), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.2.1.1=4,1.3.6.1.2.1.43.8.2.1.9.1.1=500",
                                              "1.3.6.1.2.1.43.8.2.1.2.1.2=3,1.3.6.1.2.1.43.8.2.1.9="}));
  }
}

TEST_F(RequestsTest, GetIntegerGivesMinusOneForWhatIsNoNumber) {
  agent.Put("1.3.6.1.2.1.25.2.2.0", PMS_TAG_INTEGER, "524288");
  agent.Put("1.3.6.1.2.1.1.3.0", PMS_TAG_TIMETICKS, "4294967295");
  agent.Put("1.3.6.1.2.1.1.5.0", PMS_TAG_OCTET_STRING, "printer");
  struct Case {
    const char* oid;
    std::int32_t value;
  } cases[] = {
      {"1.3.6.1.2.1.25.2.2", 524288},
      {"1.3.6.1.2.1.1.3", -1},  // TimeTicks as its 32 bits
      {"1.3.6.1.2.1.1.5", -1},  // text is no number
      {"1.3.6.1.2.1.1.9", -1},  // noSuchName: an absent value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oid);
    Request r;
    Init(r);
    ASSERT_EQ(r.get->add_oid_string(c.oid, true), 0);
    std::int32_t value = 42;
    EXPECT_EQ(r.get->get_integer(&value), 0);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(agent.last.oids, (std::vector<std::string>{std::string(c.oid) + ".0"}));
    EXPECT_EQ(agent.last.version, 0);
    EXPECT_EQ(agent.last.community, "public");
  }
}

// A printer that lacks an object answers with an exception, a NULL, an
// error status or another object's binding: each is an absent value (-1, the
// text buffer left as it was), not a failure.  Only a reply without the
// binding fails.
TEST_F(RequestsTest, AbsentValuesAreNoFailures) {
  struct Case {
    const char* what;
    std::function<Bytes(const SeenRequest&)> reply;
  } cases[] = {
      {"noSuchInstance",
       [](const SeenRequest& r) {
         return ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_NO_SUCH_INSTANCE, ""}});
       }},
      {"noSuchObject",
       [](const SeenRequest& r) {
         return ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_NO_SUCH_OBJECT, ""}});
       }},
      {"endOfMibView",
       [](const SeenRequest& r) {
         return ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_END_OF_MIB_VIEW, ""}});
       }},
      {"NULL",
       [](const SeenRequest& r) {
         return ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_NULL, ""}});
       }},
      {"noSuchName", [](const SeenRequest& r) { return EchoResponse(r, 2, 1); }},
      {"a value with an error status", [](const SeenRequest& r) { return EchoResponse(r, 5, 1); }},
      {"another object's value",
       [](const SeenRequest& r) {
         return ResponseMessage(r.request_id, {{"1.3.6.1.2.1.1.2.0", PMS_TAG_OCTET_STRING, "12"}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    agent.peer.set_handler(
        [&c](const PeerDatagram& d, int) { return std::vector<PeerReply>{Reply(c.reply(DecodeRequest(d.bytes)))}; });
    Request r;
    Init(r);
    r.get->add_oid_string("1.3.6.1.2.1.25.2.2", true);
    std::int32_t value = 42;
    EXPECT_EQ(r.get->get_integer(&value), 0);
    EXPECT_EQ(value, -1);
    Request t;
    Init(t);
    t.get->add_oid_string("1.3.6.1.2.1.1.5", true);
    char buffer[8] = "keep";
    EXPECT_EQ(t.get->get_text(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
  }
  // No binding at all.
  agent.peer.set_handler([](const PeerDatagram& d, int) {
    return std::vector<PeerReply>{Reply(ResponseMessage(DecodeRequest(d.bytes).request_id, {}))};
  });
  Request r;
  Init(r);
  r.get->add_oid_string("1.3.6.1.2.1.25.2.2", true);
  std::int32_t value = 42;
  EXPECT_EQ(r.get->get_integer(&value), -7);
  EXPECT_EQ(value, 42);
}

// The values of one GET answer the names in their order: a reply that
// names another object at a place makes only that value absent.
TEST_F(RequestsTest, GetIntegersMatchesTheNamesAskedFor) {
  agent.peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    return std::vector<PeerReply>{Reply(ResponseMessage(
        r.request_id,
        {{r.oids[0], PMS_TAG_INTEGER, "1"}, {r.oids[2], PMS_TAG_INTEGER, "2"}, {r.oids[2], PMS_TAG_INTEGER, "3"}}))};
  });
  Request r;
  Init(r);
  for (const char* oid : {"1.3.6.1.4.1.32473.8.1.0", "1.3.6.1.4.1.32473.8.2.0", "1.3.6.1.4.1.32473.8.3.0"})
    r.get->add_oid_string(oid, false);
  std::int32_t values[3] = {-9, -9, -9};
  EXPECT_EQ(r.get->get_integers(values, 3), 0);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], -1);
  EXPECT_EQ(values[2], 3);
}

TEST_F(RequestsTest, GetIntegersFillsWhatTheReplyHas) {
  agent.Put("1.3.6.1.2.1.43.8.2.1.9.1.1", PMS_TAG_INTEGER, "500");
  agent.Put("1.3.6.1.2.1.43.8.2.1.9.1.2", PMS_TAG_INTEGER, "100");
  Request r;
  Init(r);
  r.get->add_oid_string("1.3.6.1.2.1.43.8.2.1.9.1.1", false);
  r.get->add_oid_string("1.3.6.1.2.1.43.8.2.1.9.1.2", false);
  std::int32_t values[3] = {-9, -9, -9};
  EXPECT_EQ(r.get->get_integers(values, 3), -7);
  EXPECT_EQ(values[0], 500);
  EXPECT_EQ(values[1], 100);
  EXPECT_EQ(values[2], -9);
}

TEST_F(RequestsTest, GetTextKeepsToTheBuffer) {
  agent.Put("1.3.6.1.2.1.1.5.0", PMS_TAG_OCTET_STRING, std::string(300, 'x'));
  agent.Put("1.3.6.1.2.1.1.6.0", PMS_TAG_OCTET_STRING, "");
  char buffer[65];
  std::memset(buffer, '#', sizeof buffer);
  Request r;
  Init(r);
  r.get->add_oid_string("1.3.6.1.2.1.1.5", true);
  EXPECT_EQ(r.get->get_text(buffer, 64), 0);
  EXPECT_EQ(std::strlen(buffer), 63u);
  EXPECT_EQ(buffer[64], '#');  // nothing past the capacity
  Request e;
  Init(e);
  e.get->add_oid_string("1.3.6.1.2.1.1.6", true);
  std::strcpy(buffer, "before");
  EXPECT_EQ(e.get->get_text(buffer, 64), 0);
  EXPECT_STREQ(buffer, "before");  // an empty text leaves the buffer
  EXPECT_EQ(e.get->get_text(buffer, 0), -2);
}

TEST_F(RequestsTest, SetDataReportsTheAgentsError) {
  struct Case {
    std::int32_t status;
    int result;
  } cases[] = {{0, 0}, {2, -7}, {4, -7}, {6, -7}, {5, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    agent.set_status = c.status;
    Request r;
    Init(r);
    ASSERT_EQ(r.get->add_oid_string("1.3.6.1.2.1.43.8.2.1.9", "1.1", 420), 0);
    EXPECT_EQ(r.get->set_data(), c.result);
    EXPECT_EQ(agent.last.type, PMS_PDU_SET);
    EXPECT_EQ(agent.last.oids, (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.9.1.1"}));
  }
  agent.set_status = 0;
  Request none;
  Init(none);
  EXPECT_EQ(none.get->add_oid_string("1.3.6.1.2.1.1.4", "", 1), 0);
  EXPECT_EQ(none.get->set_data(), 0);
  EXPECT_EQ(agent.last.oids, (std::vector<std::string>{"1.3.6.1.2.1.1.4"}));
}

TEST_F(RequestsTest, InitBuildsAnSnmpV1TargetAndKeepsTheCommunity) {
  agent.Put("1.3.6.1.2.1.25.2.2.0", PMS_TAG_INTEGER, "1");
  Request r;
  int code = 0;
  r.get = pmc_create_get_data(&code);
  EXPECT_EQ(r.get->set_community(std::string(300, 'c').c_str()), 0);
  ASSERT_EQ(r.get->init("127.0.0.1", 1, agent.peer.port(), 1, nullptr, 2000, 0, 5000), 0);
  EXPECT_EQ(r.get->set_community("later"), 0);  // the target has its name already
  r.get->add_oid_string("1.3.6.1.2.1.25.2.2", true);
  std::int32_t value = 0;
  EXPECT_EQ(r.get->get_integer(&value), 0);
  EXPECT_EQ(agent.last.version, 0);  // version code 1 also sends SNMPv1
  EXPECT_EQ(agent.last.community, std::string(255, 'c'));
  // A second init takes the community set since.
  ASSERT_EQ(r.get->init("127.0.0.1", 1, agent.peer.port(), 0, nullptr, 2000, 0, 0), 0);
  r.get->add_oid_string("1.3.6.1.2.1.25.2.2", true);
  EXPECT_EQ(r.get->get_integer(&value), 0);
  EXPECT_EQ(agent.last.community, "later");

  std::int32_t protocol = 0;
  EXPECT_EQ(r.get->get_address_protocol("::1", &protocol), 0);
  EXPECT_EQ(protocol, 4);
  // Before init there is nothing to add to.
  Request early;
  early.get = pmc_create_get_data(nullptr);
  EXPECT_EQ(early.get->add_oid_string("1.3.6.1.2.1.1.1", true), -2);
}

TEST_F(RequestsTest, TheMaximumMessageSizeOverUdpIs1400) {
  // A GET of 60 long names is about 2300 bytes: over UDP it goes out in
  // messages of at most 1400 bytes whether 0 or 5000 was asked for, and in
  // messages of at most 600 when that was asked for.
  for (std::uint32_t asked : {0u, 5000u, 600u}) {
    SCOPED_TRACE(asked);
    ScriptedAgent big;
    std::vector<std::string> oids;
    for (int i = 1; i <= 60; ++i) {
      oids.push_back("1.3.6.1.4.1.32473.2.9999.43.8.2.1.2.1." + std::to_string(i));
      big.Put(oids.back(), PMS_TAG_INTEGER, std::to_string(i));
    }
    Request r;
    r.get = pmc_create_get_data(nullptr);
    ASSERT_EQ(r.get->init("127.0.0.1", 1, big.peer.port(), 0, nullptr, 2000, 0, asked), 0);
    for (const std::string& o : oids) r.get->add_oid_string(o.c_str(), false);
    std::int32_t values[60] = {};
    EXPECT_EQ(r.get->get_integers(values, 60), 0);
    EXPECT_EQ(values[59], 60);
    std::size_t largest = 0;
    for (const PeerDatagram& d : big.peer.received()) largest = std::max(largest, d.bytes.size());
    EXPECT_LE(largest, asked == 600 ? 600u : 1400u);
    EXPECT_GT(largest, asked == 600 ? 300u : 700u);
  }
}

TEST_F(RequestsTest, FindDeviceCollectsTheResponders) {
  ScriptedAgent two({"127.0.0.1", "127.0.0.2"});
  two.peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    Bytes reply = ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_OID, "1.3.6.1.4.1.32473.1.11.93.1.39.4.1"}});
    return std::vector<PeerReply>{Reply(reply, 0), Reply(reply, 1)};
  });
  int code = -1;
  IPmcFindDeviceSnmp* find = pmc_create_find_device_snmp(&code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(find->init("127.0.0.1", 1, two.peer.port(), 0, nullptr, 500, 0, 0), 0);
  ASSERT_EQ(find->add_oid_string("1.3.6.1.2.1.1.2"), 0);
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(find->send_broad_cast(&list), 0);
  EXPECT_EQ(two.peer.received().size(), 1u);
  SeenRequest sent = DecodeRequest(two.peer.received()[0].bytes);
  EXPECT_EQ(sent.type, PMS_PDU_GET);
  EXPECT_EQ(sent.oids, (std::vector<std::string>{"1.3.6.1.2.1.1.2.0"}));
  ASSERT_EQ(list->size(), 2u);
  IPmsSnmpPacketList::Iterator* it = list->begin(nullptr);
  std::vector<std::string> found;
  for (IPmsSnmpPacket* p; (p = list->item_at(it)) != nullptr; list->advance(it)) {
    IPmsString* text = p->pdu()->bindings()->at(0)->value()->to_string(nullptr);
    found.push_back(std::string(p->target()->address()->get_address_text()) + " " + text->text());
    text->release();
  }
  list->release_iterator(it);
  EXPECT_EQ(found, (std::vector<std::string>{"127.0.0.1 1.3.6.1.4.1.32473.1.11.93.1.39.4.1",
                                             "127.0.0.2 1.3.6.1.4.1.32473.1.11.93.1.39.4.1"}));
  list->release();
  find->release();
}

}  // namespace
