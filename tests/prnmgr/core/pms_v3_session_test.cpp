// The SNMPv3 session against Debian's snmpd (its users of every security
// kind), against a silent scripted peer, and the SNMP library's switches:
// no configuration, no MIB, nothing persisted, nothing on standard error.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "prnmgr/core/pmc_datagram_socket.h"
#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pmc_requests.h"
#include "prnmgr/core/pms_netsnmp.h"
#include "prnmgr/core/pms_security.h"
#include "prnmgr/core/pms_session.h"
#include "forged_digest.h"
#include "netns_lab.h"
#include "prnmgr_test_util.h"
#include "scripted_peer.h"
#include "snmpd_agent.h"

namespace {

using namespace prnmgr_test;

// Instance 0 of sysObjectID, the object Get() asks for by default. The agent is expected to answer
// it with kFixtureObjectId, so a test can tell the agent's real value from an empty, forged or
// missing one by comparing text.
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
constexpr const char* kFixtureObjectId = "1.3.6.1.4.1.32473.1.11.93.1.39.4.1";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed start is
// reported here with its reason and still returns null, so callers follow with ASSERT_NE before
// they use the agent.
SnmpdAgent* Agent() {
  std::string error;
  SnmpdAgent* agent = SnmpdAgent::Shared(&error);
  EXPECT_NE(agent, nullptr) << error;
  return agent;
}

// A user-based target of version 2 (SNMPv3) for a user of the agent.
CPmsUsmTarget* Target(const char* host, std::uint16_t port, const SnmpdUser& user, int level,
                      std::int32_t timeout_ms = 1000, std::int32_t retries = 1) {
  // The caller owns the returned target and releases it. No engine ID is set here, so the first
  // request through the target has to discover one; a test that wants no probe calls set_engine_id
  // itself.
  CPmsUsmTarget* t = core_create_usm_target(nullptr);
  t->set_version(PMS_VERSION_3);
  t->set_timeout(timeout_ms);
  t->set_retries(retries);
  CPmcNetworkAddress* address = pmc_create_network_address_from_text(host, port, nullptr);
  EXPECT_NE(address, nullptr);
  t->set_address(address);
  // Gives up this function's own reference only. Tests read target->address() long afterwards, so
  // the target must hold the address itself.
  address->release();
  t->set_user_name(user.name);
  // Levels as the tests use them: 0 is noAuthNoPriv, 1 is authNoPriv and 2 is authPriv. The level
  // is set apart from the protocol codes, which lets a test ask for a combination that does not
  // fit together.
  t->set_security_level(level);
  t->set_auth_protocol(user.auth);
  t->set_priv_protocol(user.priv);
  t->set_auth_pass_phrase(user.auth_phrase);
  t->set_priv_pass_phrase(user.priv_phrase);
  return t;
}

// The caller releases the PDU. The OID and the value are handed over to it and are not released
// separately. The value is NULL because a GET carries names, and the reply fills in the values.
IPmsPdu* Get(const char* oid = kSysObjectId) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GET);
  pdu->add_binding(Oid(oid), core_create_value(PMS_TAG_NULL, nullptr));
  return pdu;
}

// Works in place: after a result of 0 the same PDU holds the reply (type, error status, bindings),
// and the target holds what was learned from it. A test that needs the request afterwards must
// build a new one.
int SendSync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  int code = 0;
  IPmsSession* dispatcher = pmc_create_session_dispatcher(&code);
  EXPECT_EQ(code, 0);
  int result = dispatcher->send_sync(pdu, target);
  dispatcher->release();
  return result;
}

// The request PDU is private to this call; the replies come back as packets in the list. The
// caller releases the list when it is not null. With a result of 0 the tests expect a list,
// possibly empty; with a failure they expect the pointer to stay null.
int Discover(IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
  IPmsSession* dispatcher = pmc_create_session_dispatcher(nullptr);
  IPmsPdu* pdu = Get();
  int result = dispatcher->send_broad_cast_sync(pdu, target, out);
  pdu->release();
  dispatcher->release();
  return result;
}

std::string ValueText(IPmsPdu* pdu, std::size_t index = 0) {
  IPmsVarBindList* list = pdu->bindings();
  if (list == nullptr || index >= list->size() || list->at(index)->value() == nullptr) return "<none>";
  IPmsString* text = core_create_string(nullptr);
  list->at(index)->value()->format(text);
  // Copied before the release, because the characters belong to the IPmsString. A null text
  // becomes an empty string.
  std::string s = text->text() != nullptr ? text->text() : "";
  text->release();
  return s;
}

// Built from pointer and length because an engine ID is binary and may hold zero octets. For 80 00
// 1f 88 a plain C string conversion would stop after the first octet. An ID that is missing or of
// length 0 gives the empty string, which the tests read as "not learned yet".
std::string EngineId(CPmsUsmTarget* target) {
  IPmsString* id = target->engine_id();
  return id == nullptr || id->length() == 0 ? std::string() : std::string(id->text(), id->length());
}

// One user for a parameterised test. The label becomes the last part of the test's name, so it
// must be unique within its suite and hold only letters, digits and underscores. The user is
// pointed to, not copied, and must outlive the tests.
struct UserCase {
  const char* label;
  const SnmpdUser* user;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of UserCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const UserCase& c, std::ostream* os) { *os << c.label; }

class V3AgainstSnmpd : public testing::TestWithParam<UserCase> {};

// authPriv GET of sysObjectID.0: the agent's value; the target learns the
// agent's engine ID, the user and the address the reply came from.
TEST_P(V3AgainstSnmpd, AuthPrivGetReadsTheAgentsValue) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), *GetParam().user, 2);
  // A precondition of the checks below: with an engine ID already present, finding one after the
  // request would not prove that it was learned.
  ASSERT_TRUE(EngineId(target).empty());
  IPmsPdu* pdu = Get();
  ASSERT_EQ(SendSync(pdu, target), 0);
  EXPECT_EQ(pdu->type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(pdu->error_status(), 0);
  // ASSERT rather than EXPECT, because the next lines index the first binding and must not run on
  // an empty list.
  ASSERT_EQ(pdu->bindings()->size(), 1u);
  EXPECT_STREQ(pdu->bindings()->at(0)->oid()->text(), kSysObjectId);
  EXPECT_EQ(pdu->bindings()->at(0)->value()->type(), PMS_TAG_OID);
  EXPECT_EQ(ValueText(pdu), kFixtureObjectId);
  EXPECT_STREQ(target->user_name(), GetParam().user->name);
  EXPECT_EQ(target->security_level(), 2);
  // snmpd's engine ID: enterprise 8072 (Net-SNMP), in RFC 3411's form.
  std::string engine = EngineId(target);
  // Five octets is the shortest engine ID RFC 3411 allows. Its first four octets are the
  // enterprise number with the top bit set: 8072 is 0x1F88, which gives 80 00 1F 88, so the first
  // octet checked below is 0x80.
  ASSERT_GE(engine.size(), 5u);
  EXPECT_EQ(static_cast<unsigned char>(engine[0]), 0x80);
  ASSERT_NE(target->address(), nullptr);
  EXPECT_STREQ(target->address()->get_address_text(), "127.0.0.1");
  EXPECT_EQ(target->address()->get_port(), agent->port());

  // The learned target serves the next request directly (no probe first).
  IPmsPdu* again = Get();
  ASSERT_EQ(SendSync(again, target), 0);
  EXPECT_EQ(ValueText(again), kFixtureObjectId);
  again->release();
  pdu->release();
  target->release();
}

// The lambda turns the label into the test's name, for example
// Users/V3AgainstSnmpd.AuthPrivGetReadsTheAgentsValue/Md5Des, so that one user can be picked with
// a filter instead of by a bare index.
INSTANTIATE_TEST_SUITE_P(Users, V3AgainstSnmpd,
                         testing::Values(UserCase{"Md5Des", &kMd5DesUser}, UserCase{"ShaAes", &kShaAesUser}),
                         [](const testing::TestParamInfo<UserCase>& p) { return std::string(p.param.label); });

// Over UDP/IPv6: the agent's ::1.
TEST(V3Session, AuthPrivGetOverIpv6) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  CPmsUsmTarget* target = Target("::1", agent->port(), kShaAesUser, 2);
  // Checked before the request too, so that a text read as the wrong kind of address is told apart
  // from a reply that changed the address. The same protocol is expected again once the target has
  // taken over the sender's address.
  ASSERT_EQ(target->address()->get_protocol(), IPmcNetworkAddress::PROTOCOL_UDP_IPV6);
  IPmsPdu* pdu = Get();
  ASSERT_EQ(SendSync(pdu, target), 0);
  EXPECT_EQ(ValueText(pdu), kFixtureObjectId);
  EXPECT_STREQ(target->address()->get_address_text(), "::1");
  EXPECT_EQ(target->address()->get_protocol(), IPmcNetworkAddress::PROTOCOL_UDP_IPV6);
  pdu->release();
  target->release();
}

// At level 0 the message is neither authenticated nor encrypted. The level is read back afterwards
// to show that the reply did not change it.
TEST(V3Session, NoAuthNoPrivGet) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), kNoAuthUser, 0);
  IPmsPdu* pdu = Get();
  ASSERT_EQ(SendSync(pdu, target), 0);
  EXPECT_EQ(ValueText(pdu), kFixtureObjectId);
  EXPECT_EQ(target->security_level(), 0);
  pdu->release();
  target->release();
}

// One wrong credential and the result expected for it. The protocol codes are not part of the
// case; SecurityFailures takes them from kShaAesUser, so the name or the phrase is the one thing
// that differs from a working request.
struct RefusedCase {
  const char* label;
  const char* user;
  const char* auth_phrase;
  const char* priv_phrase;
  int expected;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class V3Refused : public testing::TestWithParam<RefusedCase> {};

// The request objects of the management API over SNMPv3: a table walk with
// GETNEXT gives what the same walk over SNMPv1 gives, and a single GET reads
// its text.
TEST(V3Session, RequestObjectsWalkAndGetOverV3) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  const char* const table = "1.3.6.1.2.1.43.8.2.1";
  const PmcUsmSettingsBlock settings{
      kMd5DesUser.name, 2, kMd5DesUser.auth, kMd5DesUser.priv, kMd5DesUser.auth_phrase, kMd5DesUser.priv_phrase, ""};
  // Runs the same walk over either version and returns it as text. Version 0 is SNMPv1 and gets no
  // user settings; version 2 is SNMPv3 and gets the settings above. The lambda creates and
  // releases its own objects, so the two walks share nothing but the agent.
  auto walk = [&](std::int32_t version) {
    std::vector<std::string> cells;
    IPmcGetData* get = pmc_create_get_data(nullptr);
    EXPECT_EQ(get->init("127.0.0.1", 1, agent->port(), version, version == 2 ? &settings : nullptr, 2000, 1, 0), 0);
    // Appends the column number to the table's OID: for 2 the name is 1.3.6.1.2.1.43.8.2.1.2.
    for (int c : {2, 9, 13}) get->add_oid_string((std::string(table) + "." + std::to_string(c)).c_str(), false);
    IPmsPduList* rows = pmc_create_value_list(nullptr);
    EXPECT_EQ(get->get_data(rows, (std::string(table) + ".2").c_str()), 0);
    IPmsPduList::Iterator* it = rows->begin(nullptr);
    // item_at returns null past the last row, which ends the loop. The iterator is a separate
    // object and is given back to its list before the list is released.
    for (IPmsPdu* pdu; (pdu = rows->item_at(it)) != nullptr; rows->advance(it)) {
      for (std::size_t i = 0; i < pdu->bindings()->size(); ++i)
        cells.push_back(std::string(pdu->bindings()->at(i)->oid()->text()) + " " + ValueText(pdu, i));
    }
    rows->release_iterator(it);
    rows->release();
    get->release();
    return cells;
  };
  std::vector<std::string> v1 = walk(0);
  std::vector<std::string> v3 = walk(2);
  // Six cells are the three columns over two rows. The fixed count also keeps the comparison below
  // honest, since two walks that both found nothing would be equal as well.
  EXPECT_EQ(v1.size(), 6u);
  EXPECT_EQ(v3, v1);

  IPmcGetData* name = pmc_create_get_data(nullptr);
  ASSERT_EQ(name->init("127.0.0.1", 1, agent->port(), 2, &settings, 2000, 1, 0), 0);
  // Column 13 at index 1.2 is one of the cells walked above, now asked for by its full name.
  name->add_oid_string("1.3.6.1.2.1.43.8.2.1.13.1.2", false);
  char text[64] = {};
  EXPECT_EQ(name->get_text(text, sizeof text), 0);
  EXPECT_STREQ(text, "MP Tray");
  name->release();
}

// The agent's Reports for a wrong authentication pass phrase or an unknown
// user: -214.  A wrong privacy pass phrase authenticates, but snmpd drops
// what it cannot decrypt without a Report (Net-SNMP's snmpget times out the
// same way): -203.
TEST_P(V3Refused, SecurityFailures) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  const RefusedCase& c = GetParam();
  // A copy, so the shared constant stays as it is for the other tests. Only the name and the two
  // phrases are replaced.
  SnmpdUser user = kShaAesUser;
  user.name = c.user;
  user.auth_phrase = c.auth_phrase;
  user.priv_phrase = c.priv_phrase;
  // No retry and half a second of waiting: the case with the wrong privacy phrase has to sit out
  // the whole time-out, since no answer arrives for it.
  CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), user, 2, 500, 0);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, target), c.expected);
  pdu->release();
  target->release();
}

// Each row departs from the working user in one place. WrongPrivPhrase keeps the right
// authentication phrase on purpose: with a wrong one the agent would send its Report and the
// result would be -214, not -203.
INSTANTIATE_TEST_SUITE_P(
    Cases, V3Refused,
    testing::Values(RefusedCase{"WrongAuthPhrase", "qvshaaes", "not-the-auth-phrase", "sha-priv-phrase", -214},
                    RefusedCase{"WrongPrivPhrase", "qvshaaes", "sha-auth-phrase", "not-the-priv-phrase", -203},
                    RefusedCase{"UnknownUser", "qvnobody", "sha-auth-phrase", "sha-priv-phrase", -214}),
    [](const testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.label); });

// A peer that never answers.
class SilentPeer {
 public:
  // An empty reply list means the datagram is received and counted but not answered. That is what
  // lets a test tell "sent and timed out" from "not sent at all" through count().
  SilentPeer() {
    peer_.set_handler([](const PeerDatagram&, int) { return std::vector<PeerReply>{}; });
  }
  ScriptedPeer& peer() { return peer_; }

 private:
  ScriptedPeer peer_;
};

// One send is one datagram plus one retry, 200 ms each. The peer's count is cumulative: 2 after
// the first call, which gets no further than the probe, and 4 after the second, which skips the
// probe and sends the request itself twice.
TEST(V3Session, NoAgentIs203) {
  SilentPeer silent;
  ASSERT_TRUE(silent.peer().ok()) << silent.peer().error();
  // Without an engine ID the probe times out; with one the request does.
  CPmsUsmTarget* target = Target("127.0.0.1", silent.peer().port(), kShaAesUser, 2, 200, 1);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, target), -203);
  EXPECT_EQ(silent.peer().count(), 2u) << "the probe and its one retry";
  // The peer answers nothing, so the content of this ID is not checked by anyone. It just has to
  // be present for the session to go straight to the request.
  const std::uint8_t engine[] = {0x80, 0x00, 0x1f, 0x88, 0x80, 1, 2, 3, 4};
  target->set_engine_id(engine, sizeof engine);
  EXPECT_EQ(SendSync(pdu, target), -203);
  EXPECT_EQ(silent.peer().count(), 4u);
  pdu->release();
  target->release();
}

// A combination of security level and protocol codes of which at least one is not accepted. The
// user's name and phrases come from kShaAesUser, so the codes are what the refusal depends on.
struct BadCodeCase {
  const char* label;
  int level;
  int auth;
  int priv;
};

void PrintTo(const BadCodeCase& c, std::ostream* os) { *os << c.label; }

class V3BadCodes : public testing::TestWithParam<BadCodeCase> {};

// Codes the session does not know: -2 before anything is sent.
TEST_P(V3BadCodes, RefusedBeforeSending) {
  SilentPeer silent;
  ASSERT_TRUE(silent.peer().ok());
  const BadCodeCase& c = GetParam();
  SnmpdUser user = kShaAesUser;
  user.auth = c.auth;
  user.priv = c.priv;
  CPmsUsmTarget* target = Target("127.0.0.1", silent.peer().port(), user, c.level, 200, 0);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, target), -2);
  // Starts as null so that the check after the call shows that a refused discovery hands out no
  // list, not even an empty one.
  IPmsSnmpPacketList* list = nullptr;
  EXPECT_EQ(Discover(target, &list), -2);
  EXPECT_EQ(list, nullptr);
  // Gives a datagram that is still on its way 100 ms to arrive. Reading count() straight after the
  // calls could miss one.
  EXPECT_FALSE(silent.peer().wait_for(1, 100));
  EXPECT_EQ(silent.peer().count(), 0u);
  pdu->release();
  target->release();
}

// The label names the code that is refused. Privacy code 0 is refused because level 2 asks for
// privacy; Level5 has protocol codes that are accepted elsewhere, so there the level itself is the
// cause.
INSTANTIATE_TEST_SUITE_P(Cases, V3BadCodes,
                         testing::Values(BadCodeCase{"PrivacyCode3", 2, 2, 3}, BadCodeCase{"PrivacyCode0", 2, 1, 0},
                                         BadCodeCase{"AuthCode3", 1, 3, 0}, BadCodeCase{"Level5", 5, 1, 1}),
                         [](const testing::TestParamInfo<BadCodeCase>& p) { return std::string(p.param.label); });

// Both halves are a mismatch between the kind of target and its version: a community target marked
// as SNMPv3, then a user-based target marked as SNMPv2c. Both end with -2, so nothing needs to
// listen on port 161.
TEST(V3Session, CommunityTargetAndWrongVersionAreRefused) {
  CPmsCommunityTarget* community = Community("public", PMS_VERSION_3);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, community), -2) << "the dispatcher sends community targets of version 2 nowhere";
  CPmsUsmTarget* target = Target("127.0.0.1", 161, kShaAesUser, 2);
  target->set_version(PMS_VERSION_2C);
  EXPECT_EQ(SendSync(pdu, target), -2);
  pdu->release();
  community->release();
  target->release();
}

// Discovery: one agent answering the probe gives one packet, with the reply
// to the request and the agent's engine ID; nobody answering gives an empty
// list and 0.
TEST(V3Discovery, OneAgentOnePacket) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), kMd5DesUser, 2, 300, 1);
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(Discover(target, &list), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 1u) << "the agent answers the probe and its retry; it is one responder";
  // The packet is used after the iterator is gone, because it belongs to the list. It must not be
  // touched once the list is released.
  auto* it = list->begin(nullptr);
  IPmsSnmpPacket* packet = list->item_at(it);
  list->release_iterator(it);
  EXPECT_EQ(ValueText(packet->pdu()), kFixtureObjectId);
  void* raw = nullptr;
  // query hands the interface out through a void pointer, so raw starts as null and the assertion
  // below catches a target that does not offer the user-based interface.
  packet->target()->query(PMS_TQ_USM, &raw);
  auto* usm = static_cast<IPmsUsmTarget*>(raw);
  ASSERT_NE(usm, nullptr);
  ASSERT_NE(usm->engine_id(), nullptr);
  EXPECT_GE(usm->engine_id()->length(), 5u);
  EXPECT_STREQ(packet->target()->address()->get_address_text(), "127.0.0.1");

  // The same engine ID as a plain request learns.
  CPmsUsmTarget* direct = Target("127.0.0.1", agent->port(), kMd5DesUser, 2);
  IPmsPdu* pdu = Get();
  ASSERT_EQ(SendSync(pdu, direct), 0);
  EXPECT_EQ(EngineId(direct), std::string(usm->engine_id()->text(), usm->engine_id()->length()));
  EXPECT_TRUE(EngineId(target).empty()) << "the request target is left as it was";
  pdu->release();
  direct->release();
  list->release();
  target->release();
}

// Silence is not an error for a discovery: the call waits out 200 ms and one retry and gives 0.
// SendSync to the same kind of peer gives -203.
TEST(V3Discovery, NobodyAnswersEmptyList) {
  SilentPeer silent;
  ASSERT_TRUE(silent.peer().ok());
  CPmsUsmTarget* target = Target("127.0.0.1", silent.peer().port(), kMd5DesUser, 2, 200, 1);
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(Discover(target, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 0u);
  EXPECT_EQ(silent.peer().count(), 2u) << "the probe is sent once and retried once";
  list->release();
  target->release();
}

// Returns the responders' addresses in sorted order, since answers may arrive in any order. The
// values, when wanted, are appended in list order and are not sorted along, so entry i of one
// vector does not have to belong to entry i of the other. The callers expect the same value from
// each responder, so this does not matter to them.
std::vector<std::string> ResponderAddresses(IPmsSnmpPacketList* list, std::vector<std::string>* values) {
  std::vector<std::string> addresses;
  IPmsSnmpPacketList::Iterator* it = list->begin(nullptr);
  for (IPmsSnmpPacket* p; (p = list->item_at(it)) != nullptr; list->advance(it)) {
    addresses.push_back(p->target()->address()->get_address_text());
    if (values != nullptr) values->push_back(ValueText(p->pdu()));
  }
  list->release_iterator(it);
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

// A real broadcast: two agents in network namespaces on one bridge answer
// the probe (through the lab's relays, see netns_lab.h); each then answers
// the request.
TEST(V3Discovery, BroadcastFindsEveryAgent) {
  NetnsLab lab;
  std::string reason;
  // Making namespaces depends on the rights and the kernel of the machine, so a refusal skips the
  // test with its reason. Once the lab exists, agents that do not start are a failure.
  if (!lab.Create(2, &reason)) GTEST_SKIP() << "network namespaces cannot be made here: " << reason;
  // One number serves both agents, since each has a network namespace, and thus a port space, of
  // its own. A broadcast goes to a single port, so they have to share it.
  const std::uint16_t port = 16171;
  ASSERT_TRUE(lab.StartSnmpdAgents(port, &reason)) << reason;
  CPmsUsmTarget* target = Target(lab.BroadcastAddress().c_str(), port, kShaAesUser, 2, 500, 1);
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(Discover(target, &list), 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> values;
  // The left side is sorted as text, so this relies on the address of member 0 sorting before that
  // of member 1.
  EXPECT_EQ(ResponderAddresses(list, &values), (std::vector<std::string>{lab.MemberAddress(0), lab.MemberAddress(1)}));
  EXPECT_EQ(values, (std::vector<std::string>{kFixtureObjectId, kFixtureObjectId}));
  list->release();
  target->release();
}

// The msgFlags octet of an SNMPv3 message; -1 when the bytes are none.
int MsgFlags(const Bytes& m) {
  std::size_t at = 0;
  // Reads a tag and a length and leaves `at` on the first content octet. It does not skip the
  // content: for a SEQUENCE the caller goes on reading inside it, for a primitive element the
  // caller adds the length itself.
  auto header = [&](int tag, std::size_t* length) {
    if (at + 2 > m.size() || m[at] != tag) return false;
    ++at;
    std::size_t n = m[at++];
    // The long form: the low seven bits say how many length octets follow, highest first. 82 01 2C
    // means two octets and a length of 0x012C, which is 300.
    if (n & 0x80) {
      std::size_t bytes = n & 0x7F;
      n = 0;
      while (bytes-- > 0) {
        if (at >= m.size()) return false;
        n = (n << 8) | m[at++];
      }
    }
    *length = n;
    // A length that reaches past the datagram is no message. With this check the caller may step
    // over the content and still be inside the buffer or at its end.
    return at + n <= m.size();
  };
  std::size_t n = 0;
  if (!header(0x30, &n) || !header(0x02, &n)) return -1;
  at += n;  // msgVersion
  if (!header(0x30, &n) || !header(0x02, &n)) return -1;
  at += n;  // msgID
  if (!header(0x02, &n)) return -1;
  at += n;  // msgMaxSize
  // msgFlags is an octet string of exactly one octet. Bit 0x01 is authentication, 0x02 privacy and
  // 0x04 reportable, so the tests below read 0x04 as a probe and 0x07 as an authPriv request.
  if (!header(0x04, &n) || n != 1) return -1;
  return m[at];
}

// Two devices answer the probe (the peer relays the agent's Report from both
// of its addresses); then only the first answers the request: the list holds
// one packet, and the result is 0.
TEST(V3Discovery, TwoAnswerTheProbeOneThenTimesOut) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  ScriptedPeer peer({"127.0.0.2", "127.0.0.3"});
  ASSERT_TRUE(peer.ok()) << peer.error();
  std::uint16_t agent_port = agent->port();
  peer.set_handler([agent_port](const PeerDatagram& d, int) {
    std::vector<PeerReply> replies;
    if (d.socket_index != 0) return replies;  // the second device never answers a request
    Bytes answer = ExchangeWithAgent(d.bytes, "127.0.0.1", agent_port, 1000);
    if (answer.empty()) return replies;
    // The second member of PeerReply is the socket the answer leaves from. Sending the same Report
    // from socket 0 and from socket 1 looks like two devices with one engine ID, so the session
    // has to tell responders apart by their address.
    replies.push_back(PeerReply{answer, 0});
    // The probe (reportable, without authentication) is answered by both.
    if (MsgFlags(d.bytes) == 0x04) replies.push_back(PeerReply{answer, 1});
    return replies;
  });
  CPmsUsmTarget* target = Target("127.0.0.2", peer.port(), kMd5DesUser, 2, 400, 1);
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(Discover(target, &list), 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> values;
  EXPECT_EQ(ResponderAddresses(list, &values), std::vector<std::string>{"127.0.0.2"});
  EXPECT_EQ(values, std::vector<std::string>{kFixtureObjectId});
  // An empty place in the result could also mean that the second device was ignored. Looking for
  // an authPriv request (0x07) on socket 1 shows that it was asked and then left out because it
  // did not answer.
  bool asked_second = false;
  for (const PeerDatagram& d : peer.received())
    asked_second = asked_second || (d.socket_index == 1 && MsgFlags(d.bytes) == 0x07);
  EXPECT_TRUE(asked_second) << "the request went to the second responder too";
  list->release();
  target->release();
}

// A BER element of a message (forged_digest.h).
using Element = BerElement;

// `at` of an element is its first content octet and end() the octet after its content. So x.at is
// where the first child of x starts and x.end() where its next sibling starts; the parsers below
// step through a message with these two moves.
bool ReadElement(const Bytes& m, std::size_t at, Element* e) { return ReadBerElement(m, at, e); }

// Joins the content octets, highest first: 01 00 gives 256. A leading zero octet, as BER adds to
// keep a large number positive, changes nothing. The result has 32 bits, which is enough for the
// engine boots and time it is used for.
std::uint32_t Unsigned(const Bytes& m, const Element& e) {
  std::uint32_t v = 0;
  for (std::size_t i = e.at; i < e.end(); ++i) v = (v << 8) | m[i];
  return v;
}

// The authPriv message the library sent, checked with the project's own
// security layer: its authentication code is the HMAC of the message under
// the user's localised key, and its encrypted scoped PDU decrypts (DES-CBC
// or AES-CFB with the salt of the message) to the GET of sysObjectID.0.
void CheckWireMessage(const Bytes& m, const SnmpdUser& user) {
  namespace sec = NPmsSecurity;
  // Steps across the message: version, header, security parameters, data. An encrypted scoped PDU
  // is an OCTET STRING (0x04), while a plain one is a SEQUENCE (0x30), so the tag of the last
  // element shows whether privacy was applied.
  Element top, version, header, security, data;
  ASSERT_TRUE(ReadElement(m, 0, &top) && top.tag == 0x30);
  ASSERT_TRUE(ReadElement(m, top.at, &version) && version.tag == 0x02);
  ASSERT_TRUE(ReadElement(m, version.end(), &header) && header.tag == 0x30);
  ASSERT_TRUE(ReadElement(m, header.end(), &security) && security.tag == 0x04);
  ASSERT_TRUE(ReadElement(m, security.end(), &data) && data.tag == 0x04) << "the scoped PDU is encrypted";
  // The security parameters are an OCTET STRING whose content is BER again, so reading goes on
  // inside it: engine ID, boots, time, user name, authentication code and privacy salt, in this
  // order.
  Element usm, engine, boots, time, name, auth, priv;
  ASSERT_TRUE(ReadElement(m, security.at, &usm) && usm.tag == 0x30);
  ASSERT_TRUE(ReadElement(m, usm.at, &engine));
  ASSERT_TRUE(ReadElement(m, engine.end(), &boots));
  ASSERT_TRUE(ReadElement(m, boots.end(), &time));
  ASSERT_TRUE(ReadElement(m, time.end(), &name));
  ASSERT_TRUE(ReadElement(m, name.end(), &auth));
  ASSERT_TRUE(ReadElement(m, auth.end(), &priv));
  EXPECT_EQ(std::string(m.begin() + static_cast<long>(name.at), m.begin() + static_cast<long>(name.end())), user.name);
  // Both HMAC-MD5-96 and HMAC-SHA-96 are cut to 12 octets, and both privacy protocols carry a salt
  // of 8. The fixed sizes are what make the offsets and copies below valid.
  ASSERT_EQ(auth.length, 12u);
  ASSERT_EQ(priv.length, 8u);

  const PmsOidArc* auth_protocol = user.auth == 1 ? pms_usm_hmac_md5_protocol : pms_usm_hmac_sha1_protocol;
  const PmsOidArc* priv_protocol = user.priv == 1 ? pms_usm_des_protocol : pms_usm_aes_protocol;
  // Turns a pass phrase into the key for one engine in two steps: the phrase gives a key for the
  // user, and that key with the engine ID gives the localised key. The engine ID is taken from the
  // message itself, so the result fits the message being checked. The length arguments go in as
  // buffer sizes and come back as key lengths.
  auto localized = [&](const char* phrase) {
    std::uint8_t ku[PMS_USM_KEY_BUFFER], kul[PMS_USM_KEY_BUFFER];
    std::size_t ku_length = sizeof ku, kul_length = sizeof kul;
    EXPECT_EQ(sec::password_to_key(auth_protocol, PMS_USM_PROTOCOL_ARCS, reinterpret_cast<const std::uint8_t*>(phrase),
                                   std::strlen(phrase), ku, &ku_length),
              0);
    EXPECT_EQ(sec::localize_key(auth_protocol, PMS_USM_PROTOCOL_ARCS, ku, ku_length, m.data() + engine.at,
                                engine.length, kul, &kul_length),
              0);
    return Bytes(kul, kul + kul_length);
  };
  Bytes auth_key = localized(user.auth_phrase);
  Bytes priv_key = localized(user.priv_phrase);

  // The sender computes the code over the whole message with the 12 octets of the code set to
  // zero. The check must do the same, on a copy, because the received code is still needed from
  // the original for the comparison.
  Bytes zeroed = m;
  std::fill(zeroed.begin() + static_cast<long>(auth.at), zeroed.begin() + static_cast<long>(auth.end()), 0);
  EXPECT_EQ(sec::check_keyed_hash(auth_protocol, PMS_USM_PROTOCOL_ARCS, auth_key.data(), auth_key.size(), zeroed.data(),
                                  zeroed.size(), m.data() + auth.at, auth.length),
            0)
      << "the library's authentication code is the layer's";

  Bytes iv(16, 0);
  const std::uint8_t* salt = m.data() + priv.at;
  if (user.priv == 1) {
    // For DES the localised key has two halves: octets 0 to 7 are the cipher key and octets 8 to
    // 15 a pre-IV, which is combined with the salt by XOR. Only the first 8 octets of iv are
    // filled; a DES block needs no more.
    for (int i = 0; i < 8; ++i) iv[static_cast<std::size_t>(i)] = priv_key[8 + static_cast<std::size_t>(i)] ^ salt[i];
  } else {
    // For AES the 16 octets are the engine boots, the engine time and the salt, 4 + 4 + 8, with
    // both numbers highest octet first. Boots of 3 give 00 00 00 03. A different time than the one
    // in the message would decrypt to garbage.
    std::uint32_t b = Unsigned(m, boots), t = Unsigned(m, time);
    for (int i = 0; i < 4; ++i) {
      iv[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b >> (24 - 8 * i));
      iv[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(t >> (24 - 8 * i));
    }
    std::copy(salt, salt + 8, iv.begin() + 8);
  }
  // One spare block of 16 octets beyond the ciphertext. The length goes in as the capacity and
  // comes back as the octets written, and the buffer is then cut to it.
  Bytes plain(data.length + 16);
  std::size_t plain_length = plain.size();
  ASSERT_EQ(sec::decrypt(priv_protocol, PMS_USM_PROTOCOL_ARCS, priv_key.data(), priv_key.size(), iv.data(), iv.size(),
                         m.data() + data.at, data.length, plain.data(), &plain_length),
            0);
  plain.resize(plain_length);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0], 0x30) << "a scoped PDU";
  Bytes name_oid = SysObjectIdOid();
  // The request ids in front of the name differ from message to message, so the encoded OID is
  // searched for instead of comparing the whole plaintext.
  EXPECT_NE(std::search(plain.begin(), plain.end(), name_oid.begin(), name_oid.end()), plain.end())
      << "the GET of sysObjectID.0";
}

class V3Wire : public testing::TestWithParam<UserCase> {};

// The library does its own cryptography; what it puts on the wire agrees
// with the project's security layer.
TEST_P(V3Wire, TheLibrarysMessageAgreesWithTheSecurityLayer) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  ScriptedPeer relay({"127.0.0.2"});
  ASSERT_TRUE(relay.ok()) << relay.error();
  std::uint16_t agent_port = agent->port();
  // Passes the datagrams on unchanged in both directions, which keeps the authentication codes
  // valid, while the relay records what the library sent.
  relay.set_handler([agent_port](const PeerDatagram& d, int) {
    Bytes answer = ExchangeWithAgent(d.bytes, "127.0.0.1", agent_port, 1000);
    return answer.empty() ? std::vector<PeerReply>{} : std::vector<PeerReply>{PeerReply{answer, 0}};
  });
  const SnmpdUser& user = *GetParam().user;
  CPmsUsmTarget* target = Target("127.0.0.2", relay.port(), user, 2);
  IPmsPdu* pdu = Get();
  ASSERT_EQ(SendSync(pdu, target), 0);
  EXPECT_EQ(ValueText(pdu), kFixtureObjectId);
  int checked = 0;
  for (const PeerDatagram& d : relay.received()) {
    if (MsgFlags(d.bytes) != 0x07) continue;  // authPriv and reportable: the GET
    // An ASSERT that fails inside CheckWireMessage leaves that function only; the failure is
    // recorded and the loop goes on with the next datagram.
    CheckWireMessage(d.bytes, user);
    ++checked;
  }
  // Without this the test would pass if no datagram had the expected flags and the loop had
  // checked nothing.
  EXPECT_GE(checked, 1);
  pdu->release();
  target->release();
}

INSTANTIATE_TEST_SUITE_P(Users, V3Wire,
                         testing::Values(UserCase{"Md5Des", &kMd5DesUser}, UserCase{"ShaAes", &kShaAesUser}),
                         [](const testing::TestParamInfo<UserCase>& p) { return std::string(p.param.label); });

// An authNoPriv answer whose authentication code does not verify (random
// bytes, or none with the authentication flag set) is discarded: the request
// ends with an authentication failure after its time-out, and the forged
// value reaches neither the PDU nor a discovery's list.  The same relay
// without forgery gives the agent's value.
struct ForgeryCase {
  const char* label;
  const SnmpdUser* user;
  // What is done to the authentication code of the answer. Both kinds run for both hash protocols,
  // at level 1, so that no privacy step can be the reason for the refusal.
  DigestForgery forgery;
};

void PrintTo(const ForgeryCase& c, std::ostream* os) { *os << c.label; }

class V3Forged : public testing::TestWithParam<ForgeryCase> {};

TEST_P(V3Forged, AnswerWithAWrongDigestIsDiscarded) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  const ForgeryCase& c = GetParam();
  ScriptedPeer relay({"127.0.0.2"});
  ASSERT_TRUE(relay.ok()) << relay.error();
  // The relay stands between the target and the real agent, so engine ID, boots and time are
  // genuine and the digest is what the answer is refused for.
  relay.set_handler(ForgingRelay(c.forgery, "127.0.0.1", agent->port()));
  CPmsUsmTarget* target = Target("127.0.0.2", relay.port(), *c.user, 1, 300, 0);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, target), PMS_AUTHENTICATION_FAILED);
  EXPECT_NE(ValueText(pdu), kFixtureObjectId);
  pdu->release();

  IPmsSnmpPacketList* list = nullptr;
  // An answer that fails authentication is not treated like silence. NobodyAnswersEmptyList
  // expects 0 and an empty list, here the discovery itself fails and gives no list.
  EXPECT_EQ(Discover(target, &list), PMS_AUTHENTICATION_FAILED);
  EXPECT_EQ(list, nullptr);
  if (list != nullptr) list->release();
  target->release();

  // The genuine answers through the same relay.
  ScriptedPeer honest({"127.0.0.3"});
  // The control run: the same user, level and way through a relay, without the forgery. If it
  // failed too, the refusals above would say nothing about the digest.
  ASSERT_TRUE(honest.ok()) << honest.error();
  std::uint16_t agent_port = agent->port();
  honest.set_handler([agent_port](const PeerDatagram& d, int) {
    Bytes answer = ExchangeWithAgent(d.bytes, "127.0.0.1", agent_port, 1000);
    return answer.empty() ? std::vector<PeerReply>{} : std::vector<PeerReply>{PeerReply{answer, 0}};
  });
  // A new target, so that nothing learned through the forging relay is carried over. The time-out
  // is longer than above because here a real answer is awaited.
  target = Target("127.0.0.3", honest.port(), *c.user, 1, 1000, 1);
  pdu = Get();
  EXPECT_EQ(SendSync(pdu, target), 0);
  EXPECT_EQ(ValueText(pdu), kFixtureObjectId);
  pdu->release();
  target->release();
}

INSTANTIATE_TEST_SUITE_P(Forgeries, V3Forged,
                         testing::Values(ForgeryCase{"Md5Random", &kMd5User, DigestForgery::kRandom},
                                         ForgeryCase{"Md5Empty", &kMd5User, DigestForgery::kEmpty},
                                         ForgeryCase{"ShaRandom", &kShaUser, DigestForgery::kRandom},
                                         ForgeryCase{"ShaEmpty", &kShaUser, DigestForgery::kEmpty}),
                         [](const testing::TestParamInfo<ForgeryCase>& p) { return std::string(p.param.label); });

// The parts of a noAuthNoPriv request that its Response must echo.
struct PlainRequest {
  // Contents without tag and length. PlainResponse wraps them again, so the ids and names go back
  // with exactly the octets that were sent.
  Bytes msg_id, engine, user, context_engine, context_name, request_id;
  std::vector<Bytes> values;  // each binding's value element, as sent
};

// The content octets only, without tag and length; an element of length 0 gives an empty result.
Bytes Content(const Bytes& m, const Element& e) {
  return Bytes(m.begin() + static_cast<long>(e.at), m.begin() + static_cast<long>(e.end()));
}
// The element with its tag and length. An Element does not record where its tag was, so the caller
// passes the position: for a value after a name that is name.end().
Bytes Whole(const Bytes& m, std::size_t start, const Element& e) {
  return Bytes(m.begin() + static_cast<long>(start), m.begin() + static_cast<long>(e.end()));
}

// Fills the request by position and returns false as soon as an element cannot be read. The scoped
// PDU must be a plain SEQUENCE, so an encrypted message is turned down. After a false result r may
// be partly filled and must not be used.
bool ReadPlainRequest(const Bytes& m, PlainRequest* r) {
  Element top, version, header, msg_id, security, scoped, usm, engine, boots, time, user, ctx_engine, ctx_name, pdu, id,
      status, index, list;
  if (!ReadElement(m, 0, &top) || !ReadElement(m, top.at, &version) || !ReadElement(m, version.end(), &header) ||
      !ReadElement(m, header.at, &msg_id) || !ReadElement(m, header.end(), &security) ||
      !ReadElement(m, security.end(), &scoped) || scoped.tag != 0x30)
    return false;
  if (!ReadElement(m, security.at, &usm) || !ReadElement(m, usm.at, &engine) || !ReadElement(m, engine.end(), &boots) ||
      !ReadElement(m, boots.end(), &time) || !ReadElement(m, time.end(), &user))
    return false;
  if (!ReadElement(m, scoped.at, &ctx_engine) || !ReadElement(m, ctx_engine.end(), &ctx_name) ||
      !ReadElement(m, ctx_name.end(), &pdu) || !ReadElement(m, pdu.at, &id) || !ReadElement(m, id.end(), &status) ||
      !ReadElement(m, status.end(), &index) || !ReadElement(m, index.end(), &list))
    return false;
  r->msg_id = Content(m, msg_id);
  r->engine = Content(m, engine);
  r->user = Content(m, user);
  r->context_engine = Content(m, ctx_engine);
  r->context_name = Content(m, ctx_name);
  r->request_id = Content(m, id);
  // Goes over the bindings by their own lengths: each is a SEQUENCE of a name and a value, and the
  // next starts at binding.end(). An empty list runs no round and still counts as a valid request.
  for (std::size_t at = list.at; at < list.end();) {
    Element binding, name, value;
    if (!ReadElement(m, at, &binding) || !ReadElement(m, binding.at, &name) || !ReadElement(m, name.end(), &value))
      return false;
    r->values.push_back(Whole(m, name.end(), value));
    at = binding.end();
  }
  return true;
}

// A noAuthNoPriv Response to the request, with the given bindings (or
// another PDU of the given tag).
Bytes PlainResponse(const PlainRequest& r, int error_status, int error_index, const Bytes& bindings,
                    int pdu_tag = 0xA2) {
  // The message id is the request's own, since the library matches a reply by it. Flags of 0 mean
  // no authentication, no privacy and not reportable, and the last 3 is the number of the
  // user-based security model.
  Bytes header = Tlv(0x30, Cat({Tlv(0x02, r.msg_id), Int(65507), Tlv(0x04, B({0x00})), Int(3)}));
  // Boots and time of 0 and two empty strings for code and salt: at noAuthNoPriv there is nothing
  // to authenticate or decrypt. Engine ID and user name are echoed.
  Bytes usm = Tlv(0x30, Cat({Tlv(0x04, r.engine), Int(0), Int(0), Tlv(0x04, r.user), Tlv(0x04, {}), Tlv(0x04, {})}));
  // The tag alone decides what kind of PDU this is: 0xA2 is a Response, 0xA0 a GetRequest and 0xA7
  // an SNMPv2 trap. The request id is echoed in each, so a wrong kind can be told by its tag and
  // by nothing else.
  Bytes pdu = Tlv(pdu_tag, Cat({Tlv(0x02, r.request_id), Int(error_status), Int(error_index), Tlv(0x30, bindings)}));
  Bytes scoped = Tlv(0x30, Cat({Tlv(0x04, r.context_engine), Tlv(0x04, r.context_name), pdu}));
  return Tlv(0x30, Cat({Int(3), header, Tlv(0x04, usm), scoped}));
}

Bytes OidBytes(std::initializer_list<int> tail) {
  // The start of 1.3.6.1.2.1.1: the first two arcs share one octet, 1 * 40 + 3 = 43 = 0x2B. Each
  // arc of the tail is written as one octet, so it must be below 128. {5, 0} gives
  // 1.3.6.1.2.1.1.5.0.
  Bytes content = B({0x2B, 6, 1, 2, 1, 1});
  for (int t : tail) content.push_back(static_cast<std::uint8_t>(t));
  return Tlv(0x06, content);
}

// Every value class goes to the library with its own type and bytes, and
// every type of a reply comes back as its value class.  An error status out
// of range becomes 100; surplus bindings go.
TEST(V3Session, ValuesBothWaysAndReplyShapes) {
  // Declared before the peer, whose handler writes to it through a reference: locals are destroyed
  // in reverse order, so `seen` outlives the handler.
  PlainRequest seen;
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([&seen](const PeerDatagram& d, int number) {
    PlainRequest r;
    if (!ReadPlainRequest(d.bytes, &r)) return std::vector<PeerReply>{};
    // The number counts the datagrams from 0. The first one is the SET and gets the ten typed
    // values; any later one gets the reply with the error status out of range.
    if (number == 0) {
      seen = r;
      Bytes bindings = Cat({
          Binding(OidBytes({1, 0}), Tlv(0x46, B({0x01, 0x00, 0x00, 0x00, 0x02}))),  // Counter64 2^32 + 2
          Binding(OidBytes({2, 0}), Tlv(0x04, B({'a', 0, 'b'}))),
          Binding(OidBytes({3, 0}), Tlv(0x44, B({9, 8}))),
          Binding(OidBytes({4, 0}), Tlv(0x40, B({10, 1, 2, 3}))),
          Binding(OidBytes({5, 0}), Tlv(0x42, B({0x00, 0xFF, 0xFF, 0xFF, 0xFF}))),
          Binding(OidBytes({6, 0}), Tlv(0x43, B({0x01, 0x00}))),
          Binding(OidBytes({7, 0}), Int(-5)),
          Binding(OidBytes({8, 0}), Tlv(0x80, {})),
          Binding(OidBytes({9, 0}), Tlv(0x06, B({0x2B, 6, 1, 4, 1}))),
          Binding(OidBytes({10, 0}), Tlv(0x41, B({0x07}))),
      });
      return std::vector<PeerReply>{PeerReply{PlainResponse(r, 0, 0, bindings), 0}};
    }
    return std::vector<PeerReply>{PeerReply{PlainResponse(r, 25, 1, Binding(OidBytes({1, 0}), Tlv(0x05, {}))), 0}};
  });
  // No retry, so that datagram 0 is the SET and a repeated one cannot use up its reply.
  CPmsUsmTarget* target = Target("127.0.0.1", peer.port(), kNoAuthUser, 0, 1000, 0);
  const std::uint8_t engine[] = {0x80, 0x00, 0x7e, 0x59, 0x04, 'q', 'v'};
  // Set in advance because the scripted peer builds Responses and no Reports, so it could not
  // answer a probe.
  target->set_engine_id(engine, sizeof engine);

  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_SET);
  auto add = [&](const char* oid, std::int32_t tag, const char* text) {
    pdu->add_binding(
        Oid(oid), text == nullptr ? core_create_value(tag, nullptr) : core_create_value_from_text(text, tag, nullptr));
  };
  IPmsValue* octets = core_create_value(PMS_TAG_OCTET_STRING, nullptr);
  const std::uint8_t with_nul[] = {'a', 0, 'b'};
  // Octets with a length, because a conversion from C text would end at the zero in the middle.
  octets->set_octets(with_nul, sizeof with_nul);
  pdu->add_binding(Oid("1.3.6.1.2.1.1.1.0"), octets);
  IPmsValue* opaque = core_create_value(PMS_TAG_OPAQUE, nullptr);
  const std::uint8_t opaque_bytes[] = {1, 2};
  opaque->set_octets(opaque_bytes, sizeof opaque_bytes);
  pdu->add_binding(Oid("1.3.6.1.2.1.1.2.0"), opaque);
  add("1.3.6.1.2.1.1.3.0", PMS_TAG_INTEGER, "-7");
  add("1.3.6.1.2.1.1.4.0", PMS_TAG_COUNTER32, "5");
  add("1.3.6.1.2.1.1.5.0", PMS_TAG_GAUGE32, "6");
  add("1.3.6.1.2.1.1.6.0", PMS_TAG_TIMETICKS, "7");
  IPmsValue* big = core_create_value(PMS_TAG_COUNTER64, nullptr);
  // The value is high * 2^32 + low, so 1 and 2 give 4294967298. On the wire that is 01 00 00 00
  // 02, five octets with no leading zeros.
  big->set_high32(1);
  big->set_low32(2);
  pdu->add_binding(Oid("1.3.6.1.2.1.1.7.0"), big);
  add("1.3.6.1.2.1.1.8.0", PMS_TAG_IP_ADDRESS, "10.1.2.3");
  add("1.3.6.1.2.1.1.9.0", PMS_TAG_OID, "1.3.6.1.4.1");
  add("1.3.6.1.2.1.1.10.0", PMS_TAG_NULL, nullptr);

  ASSERT_EQ(SendSync(pdu, target), 0);
  // Compares tag, length and content of each value as the peer received it, in the order the
  // bindings were added. A value sent with a neighbouring type, such as Gauge32 for Counter32,
  // shows up here.
  EXPECT_EQ(seen.values,
            (std::vector<Bytes>{Tlv(0x04, B({'a', 0, 'b'})), Tlv(0x44, B({1, 2})), Int(-7), Tlv(0x41, B({5})),
                                Tlv(0x42, B({6})), Tlv(0x43, B({7})), Tlv(0x46, B({0x01, 0x00, 0x00, 0x00, 0x02})),
                                Tlv(0x40, B({10, 1, 2, 3})), Tlv(0x06, B({0x2B, 6, 1, 4, 1})), Tlv(0x05, {})}));

  EXPECT_EQ(pdu->type(), PMS_PDU_RESPONSE);
  IPmsVarBindList* list = pdu->bindings();
  ASSERT_EQ(list->size(), 10u);
  // The reply's types are in a different order than the request's, so a value left over from the
  // request would be noticed. An empty text means that only the type is compared in the loop; the
  // octet string and the TimeTicks value are checked separately below it.
  const std::vector<std::pair<std::int32_t, std::string>> expected = {
      {PMS_TAG_COUNTER64, "4294967298"}, {PMS_TAG_OCTET_STRING, ""},      {PMS_TAG_OPAQUE, ""},
      {PMS_TAG_IP_ADDRESS, "10.1.2.3"},  {PMS_TAG_GAUGE32, "4294967295"}, {PMS_TAG_TIMETICKS, ""},
      {PMS_TAG_INTEGER, "-5"},           {PMS_TAG_NO_SUCH_OBJECT, ""},    {PMS_TAG_OID, "1.3.6.1.4.1"},
      {PMS_TAG_COUNTER32, "7"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    IPmsValue* v = list->at(i)->value();
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->type(), expected[i].first) << i;
    if (!expected[i].second.empty()) {
      EXPECT_EQ(ValueText(pdu, i), expected[i].second) << i;
    }
    EXPECT_EQ(list->at(i)->oid()->text(), "1.3.6.1.2.1.1." + std::to_string(i + 1) + ".0");
    EXPECT_EQ(list->at(i)->status(), 0) << i;
  }
  std::size_t n = 0;
  const std::uint8_t* bytes = list->at(1)->value()->get_octets(&n, nullptr);
  EXPECT_EQ(Bytes(bytes, bytes + n), B({'a', 0, 'b'}));
  // The TimeTicks value was sent as 01 00, which is 256. Its formatted text is not compared, so
  // the number is read directly.
  EXPECT_EQ(list->at(5)->value()->get_uint32(nullptr), 256u);
  EXPECT_STREQ(target->user_name(), kNoAuthUser.name);
  EXPECT_EQ(EngineId(target), std::string(reinterpret_cast<const char*>(engine), sizeof engine));

  // An exception value is no value a request can carry.
  EXPECT_EQ(SendSync(pdu, target), -5);
  pdu->release();

  // Error status 25 is out of range: 100 on the PDU; the one binding of the
  // reply is named by the index, the other of the request is gone.
  IPmsPdu* get = Get();
  // A second binding, so that the request is larger than the reply of one binding and the surplus
  // can be seen to go.
  get->add_binding(Oid("1.3.6.1.2.1.1.3.0"), core_create_value(PMS_TAG_NULL, nullptr));
  EXPECT_EQ(SendSync(get, target), 0);
  EXPECT_EQ(get->error_status(), 100);
  EXPECT_EQ(get->error_index(), 1u);
  EXPECT_EQ(get->bindings()->size(), 1u);
  if (get->bindings()->size() == 1) {
    EXPECT_EQ(get->bindings()->at(0)->value()->type(), PMS_TAG_NULL);
    EXPECT_EQ(get->bindings()->at(0)->status(), 100);
  }
  get->release();
  target->release();
}

// A reply is a Response (or a Report): a GetRequest or a trap sent back
// with the request's id, and an SNMPv1 message with it, are dropped; the
// Response after them is the reply.
TEST(V3Session, OnlyAResponseIsAReply) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int) {
    PlainRequest r;
    if (!ReadPlainRequest(d.bytes, &r)) return std::vector<PeerReply>{};
    Bytes wrong = Binding(OidBytes({5, 0}), Tlv(0x04, B({'n', 'o'})));
    Bytes right = Binding(OidBytes({5, 0}), Tlv(0x04, B({'o', 'k'})));
    // An SNMPv1 Response with the same request id, so the version of the message is the one thing
    // that speaks against it.
    Bytes v1 = Message(0, "public", Tlv(0xA2, Cat({Tlv(0x02, r.request_id), Int(0), Int(0), Tlv(0x30, wrong)})));
    // The order is the point of the test: the three wrong messages arrive first. Had one of them
    // been accepted, the value would be "no" instead of "ok".
    return std::vector<PeerReply>{PeerReply{PlainResponse(r, 0, 0, wrong, 0xA0), 0},
                                  PeerReply{PlainResponse(r, 0, 0, wrong, 0xA7), 0}, PeerReply{v1, 0},
                                  PeerReply{PlainResponse(r, 0, 0, right), 0}};
  });
  CPmsUsmTarget* target = Target("127.0.0.1", peer.port(), kNoAuthUser, 0, 1000, 0);
  const std::uint8_t engine[] = {0x80, 0x00, 0x7e, 0x59, 0x04, 'q', 'v'};
  // With an engine ID present the first datagram is the GET itself and no probe, which this peer
  // has no Report for.
  target->set_engine_id(engine, sizeof engine);
  IPmsPdu* get = Get("1.3.6.1.2.1.1.5.0");
  ASSERT_EQ(SendSync(get, target), 0);
  EXPECT_EQ(get->type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(ValueText(get), "ok");
  get->release();
  target->release();
}

// The library's state is process-wide; requests of two threads go one at a
// time through the request scope and all succeed.
TEST(V3Session, TwoThreadsFiftyGetsEach) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  std::atomic<int> successes{0};
  // One slot for each thread, created before the threads start. Each thread writes its own slot,
  // so no lock is needed, and the texts are read after both joins.
  std::vector<std::string> failures(2);
  auto work = [&](int index) {
    // The threads use different users and protocols, so that a mix-up of the library's shared
    // state between two requests would end in a failed authentication or decryption. Each thread
    // has its own target and PDUs.
    const SnmpdUser& user = index == 0 ? kMd5DesUser : kShaAesUser;
    CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), user, 2, 2000, 2);
    for (int i = 0; i < 50; ++i) {
      IPmsPdu* pdu = Get();
      int result = SendSync(pdu, target);
      if (result == 0 && ValueText(pdu) == kFixtureObjectId)
        ++successes;
      else if (failures[static_cast<std::size_t>(index)].empty())
        failures[static_cast<std::size_t>(index)] = "request " + std::to_string(i) + ": " + std::to_string(result);
      pdu->release();
      // Every other request starts again without the engine ID.
      if (i % 2 == 1) target->set_engine_id(nullptr, 0);
    }
    target->release();
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(successes.load(), 100) << failures[0] << " / " << failures[1];
}

// Without cryptographic services a request with authentication fails with
// -10 and sends nothing; a request without authentication still runs.
TEST(V3Session, WithoutCryptographyOnlyNoAuthRuns) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  SilentPeer silent;
  ASSERT_TRUE(silent.peer().ok());
  // What is already loaded is dropped first, so that the next request has to load the substitute
  // library. Up to the restore below the checks are EXPECTs: leaving the test early would keep the
  // substitute in place for the tests after it.
  snmp_crypto_unload();
  snmp_crypto_set_library_for_testing(QV_PARTIAL_CRYPTO_LIBRARY);
  CPmsUsmTarget* secured = Target("127.0.0.1", silent.peer().port(), kShaAesUser, 1, 200, 0);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, secured), -10);
  EXPECT_EQ(silent.peer().count(), 0u);
  CPmsUsmTarget* open = Target("127.0.0.1", agent->port(), kNoAuthUser, 0);
  EXPECT_EQ(SendSync(pdu, open), 0);
  EXPECT_EQ(ValueText(pdu), kFixtureObjectId);
  // The override is taken back before the unload, so the next load in this process finds the
  // regular library again.
  snmp_crypto_set_library_for_testing(nullptr);
  snmp_crypto_unload();
  pdu->release();
  secured->release();
  open->release();
}

// Privacy without random bytes: the request fails and nothing is sent.
TEST(V3Session, WithoutRandomBytesPrivacyIsNotSent) {
  SilentPeer silent;
  ASSERT_TRUE(silent.peer().ok());
  // A process-wide switch, turned off again straight after the one request and before the checks.
  // The target has no engine ID, so the count of 0 below shows that not even a probe went out.
  snmp_crypto_fail_random_for_testing(true);
  CPmsUsmTarget* target = Target("127.0.0.1", silent.peer().port(), kMd5DesUser, 2, 200, 0);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, target), -10);
  snmp_crypto_fail_random_for_testing(false);
  EXPECT_FALSE(silent.peer().wait_for(1, 100));
  EXPECT_EQ(silent.peer().count(), 0u);
  pdu->release();
  target->release();
}

// ---------------------------------------------------------------------------
// The library's switches
// ---------------------------------------------------------------------------
std::string MakeFolder(const char* stem) {
  // mkdtemp replaces the six X in place, so it needs a writable, zero-terminated buffer and not
  // the string's constant text. The caller removes the folder with RemoveFolder.
  std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  EXPECT_NE(::mkdtemp(buffer.data()), nullptr);
  return buffer.data();
}

// The names in the folder without "." and "..", in the order the system gives them. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// Works for a flat folder: files are unlinked, then the folder itself goes. A subfolder would
// stay, and rmdir would then leave the outer folder as well.
void RemoveFolder(const std::string& folder) {
  for (const std::string& name : Entries(folder)) ::unlink((folder + "/" + name).c_str());
  ::rmdir(folder.c_str());
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mix of requests: both users, a refused one, a discovery.
void RunRequests(SnmpdAgent* agent) {
  // The mix takes the library through its different ways: two successful users with different
  // protocols, a Report that ends in -214, and a broadcast send. The two library tests then look
  // at what this left on disk and in the log.
  for (const SnmpdUser* user : {&kMd5DesUser, &kShaAesUser}) {
    CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), *user, 2);
    IPmsPdu* pdu = Get();
    EXPECT_EQ(SendSync(pdu, target), 0);
    pdu->release();
    target->release();
  }
  SnmpdUser wrong = kShaAesUser;
  wrong.auth_phrase = "not-the-auth-phrase";
  CPmsUsmTarget* refused = Target("127.0.0.1", agent->port(), wrong, 2, 300, 0);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, refused), -214);
  pdu->release();
  refused->release();
  CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), kMd5DesUser, 2, 200, 0);
  IPmsSnmpPacketList* list = nullptr;
  EXPECT_EQ(Discover(target, &list), 0);
  if (list != nullptr) {
    EXPECT_EQ(list->size(), 1u);
    list->release();
  }
  target->release();
}

// Nothing reaches standard error and no file appears in the persistent
// folder or the working directory, also when the library is stopped (in a
// child process, so that this process's library keeps running).
TEST(V3Library, NothingPersistedNothingOnStandardError) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  std::string persistent = MakeFolder("qv-v3-persist");
  std::string work = MakeFolder("qv-v3-work");
  std::string errors = MakeFolder("qv-v3-stderr");
  NPmsNetSnmp::set_persistent_folder(persistent.c_str());
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(work.c_str()), 0);
  std::string error_file = errors + "/stderr.txt";
  // Descriptor 2 itself is redirected, not a C++ stream, so that output the library writes by any
  // route is caught. The child process inherits the redirection. The saved copy brings the old
  // target back afterwards.
  int saved = ::dup(2);
  int capture = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  ::dup2(capture, 2);

  RunRequests(agent);
  ::fflush(stderr);
  // Standard error is flushed just before, so the child does not start with buffered text that
  // would then be written twice.
  pid_t child = ::fork();
  if (child == 0) {
    // The library's stop, which is where a library stores its state.
    CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), kShaAesUser, 2);
    IPmsPdu* pdu = Get();
    int result = SendSync(pdu, target);
    NPmsNetSnmp::shutdown();
    // An EXPECT in the child would be recorded in the child's memory and lost, so the findings go
    // back as the exit code. The process ends with _exit, which runs no destructors and no further
    // tests in the copy.
    bool empty = Entries(persistent).empty() && Entries(work).empty() && !NPmsNetSnmp::started();
    ::_exit(result == 0 && empty ? 0 : 1);
  }
  int status = -1;
  // Waits before standard error is put back, so the child's stop is covered by the capture and its
  // folders are in their final state.
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  ::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(capture);
  // Leaves the work folder before it is removed below, and puts the later tests back where they
  // started.
  ASSERT_EQ(::chdir(previous), 0);
  NPmsNetSnmp::set_persistent_folder(nullptr);

  // The exit code is meaningful only if the child ended normally; one killed by a signal counts as
  // failed too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stopped library left files or failed";
  EXPECT_EQ(Entries(persistent), std::vector<std::string>{});
  EXPECT_EQ(Entries(work), std::vector<std::string>{});
  EXPECT_EQ(ReadAll(error_file), "");
  RemoveFolder(persistent);
  RemoveFolder(work);
  RemoveFolder(errors);
}

// A configuration file in the library's configuration folder is not read,
// no MIB module is loaded, and the library's messages go to the "snmp"
// channel.
TEST(V3Library, NoConfigurationNoMibLogToChannel) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  std::string folder = MakeFolder("qv-v3-conf");
  {
    // The inner block closes the file, and so writes it out, before the library is pointed at the
    // folder.
    std::ofstream conf(folder + "/snmp.conf");
    // Each directive has a trace that is checked below: the log time stamp flag, the loaded MIB
    // tree and the default security name. If the file were read, at least one of them would show
    // it.
    conf << "logTimestamp yes\nmibs +ALL\ndefSecurityName someone\n";
  }
  NPmsNetSnmp::set_persistent_folder(folder.c_str());
  CaptureSink sink;
  CaptureAllLogs(&sink);
  RunRequests(agent);
  {
    // The library's settings are process-wide, so they are read inside a scope, whose status also
    // shows that the library could be started.
    CPmsNetSnmpScope scope;
    EXPECT_EQ(scope.status(), 0);
    EXPECT_FALSE(netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_LOG_TIMESTAMP));
    EXPECT_EQ(netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_SECNAME), nullptr);
    // The MIB tree holds its three roots and nothing under them.
    for (tree* node = get_tree_head(); node != nullptr; node = node->next_peer)
      EXPECT_EQ(node->child_list, nullptr) << node->label;
    // A message through the library's own log function, to prove that the way to the channel
    // works. Without it the searches below could pass just because nothing was captured.
    snmp_log(LOG_WARNING, "a line of the library\n");
  }
  NPmsNetSnmp::set_persistent_folder(nullptr);
  EXPECT_TRUE(sink.HasLineEndingWith("a line of the library"));
  for (const std::string& line : sink.lines) {
    EXPECT_EQ(line.find("MIB search path"), std::string::npos) << line;
    EXPECT_EQ(line.find("Cannot find module"), std::string::npos) << line;
  }
  // The configuration file is still the only entry, so the requests added no file of the library's
  // own here either.
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"snmp.conf"});
  RemoveFolder(folder);
}

// The error reports name the failing call and never carry a pass phrase.
TEST(V3Library, ErrorReportsCarryNoSecret) {
  SnmpdAgent* agent = Agent();
  ASSERT_NE(agent, nullptr);
  CaptureSink sink;
  CaptureAllLogs(&sink);
  SnmpdUser wrong = kShaAesUser;
  // Both phrases begin with "secret-", so one search in each captured line covers the two of them.
  wrong.auth_phrase = "secret-auth-phrase-x";
  wrong.priv_phrase = "secret-priv-phrase-y";
  CPmsUsmTarget* target = Target("127.0.0.1", agent->port(), wrong, 2, 300, 0);
  IPmsPdu* pdu = Get();
  EXPECT_EQ(SendSync(pdu, target), -214);
  bool reported = false;
  for (const std::string& line : sink.lines) {
    EXPECT_EQ(line.find("secret-"), std::string::npos) << line;
    // The report names the library call and its error numbers; -35 is Net-SNMP's code for an
    // authentication failure. The flag is collected over all lines because other reports may
    // surround this one.
    reported = reported || line.find("snmp_synch_response(): ErrNo = 0, SnmpErrNo = -35") != std::string::npos;
  }
  EXPECT_TRUE(reported) << "the authentication failure is reported";
  pdu->release();
  target->release();
}

// ---------------------------------------------------------------------------
// Peer names of the core's transport
// ---------------------------------------------------------------------------
struct PeerCase {
  const char* name;
  bool ok;
  std::int32_t protocol;
  const char* host;
  std::uint16_t port;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class V3PeerNames : public testing::TestWithParam<PeerCase> {};

TEST_P(V3PeerNames, Parse) {
  const PeerCase& c = GetParam();
  NPmsNetSnmp::PeerAddress peer;
  // ASSERT, because after a wrong verdict the parts of the address mean nothing.
  ASSERT_EQ(NPmsNetSnmp::parse_peer_name(c.name, &peer), c.ok) << c.name;
  if (!c.ok) return;
  EXPECT_EQ(peer.protocol, c.protocol);
  EXPECT_EQ(peer.host, c.host);
  EXPECT_EQ(peer.port, c.port);
}

// A missing port becomes 161 for UDP and 36879 for IPX, and a bare address counts as UDP over
// IPv4. IPv6 hosts lose their brackets. A port past 65535 (70000), a port with letters behind it
// (12ab), another transport (tcp) and a path are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, V3PeerNames,
    testing::Values(PeerCase{"udp6:[fe80::1]:161", true, 4, "fe80::1", 161},
                    PeerCase{"udp6:[::1]", true, 4, "::1", 161},
                    PeerCase{"ipx:00000001:0000c0a80001/36879", true, 2, "00000001:0000c0a80001", 36879},
                    PeerCase{"ipx:00000001:0000c0a80001", true, 2, "00000001:0000c0a80001", 36879},
                    PeerCase{"10.0.0.5", true, 1, "10.0.0.5", 161},
                    PeerCase{"udp:10.0.0.5:1234", true, 1, "10.0.0.5", 1234},
                    PeerCase{"10.0.0.5:70000", false, 0, "", 0}, PeerCase{"10.0.0.5:12ab", false, 0, "", 0},
                    PeerCase{"tcp:10.0.0.5:161", false, 0, "", 0}, PeerCase{"/var/run/agent", false, 0, "", 0}));

// The request conversion: each binding's name, and an OID value, reach the
// library's PDU arc by arc (the largest arc, a two-arc name, the longest
// name); a name past the longest is refused.
TEST(V3Request, ConversionCarriesEveryArc) {
  std::string longest = "1.3";
  std::vector<oid> longest_arcs = {1, 3};
  // Adds 126 arcs to the two of "1.3", which makes 128, the most a Net-SNMP name can have. The
  // arcs are 2000, 3000 and so on to 127000, all different and larger than one octet, so a lost,
  // shifted or shortened arc is noticed.
  for (int i = 2; i < 128; ++i) {
    longest += "." + std::to_string(i * 1000);
    longest_arcs.push_back(static_cast<oid>(i * 1000));
  }
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_SET);
  // 4294967295 is 2^32 - 1, the largest arc. It must arrive unsigned and not as -1.
  pdu->add_binding(core_create_oid_from_text("1.3.6.1.4.1.4294967295.0", nullptr),
                   core_create_value_from_text("1.3.6.1.2.1.25.3.1.5", PMS_TAG_OID, nullptr));
  pdu->add_binding(core_create_oid_from_text("0.0", nullptr), core_create_value_from_int32(-7, PMS_TAG_INTEGER, nullptr));
  // No value object at all. The conversion is expected to make an ASN_NULL binding of it, as
  // checked further down.
  pdu->add_binding(core_create_oid_from_text(longest.c_str(), nullptr), nullptr);
  snmp_pdu* converted = nullptr;
  ASSERT_EQ(pms_convert_v3_request(pdu, &converted), PMS_OK);
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->command, SNMP_MSG_SET);
  std::vector<std::vector<oid>> names;
  // name_length counts arcs, not octets, so it can be added to the pointer as it is. The names are
  // copied, so they can still be compared after the library's PDU is freed.
  for (netsnmp_variable_list* v = converted->variables; v != nullptr; v = v->next_variable)
    names.emplace_back(v->name, v->name + v->name_length);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], (std::vector<oid>{1, 3, 6, 1, 4, 1, 4294967295u, 0}));
  EXPECT_EQ(names[1], (std::vector<oid>{0, 0}));
  EXPECT_EQ(names[2], longest_arcs);
  netsnmp_variable_list* first = converted->variables;
  ASSERT_EQ(first->type, ASN_OBJECT_ID);
  // Here val_len counts octets, unlike name_length, so it is divided by the size of an arc. With
  // an 8-octet oid the ten arcs take 80 octets.
  EXPECT_EQ(std::vector<oid>(first->val.objid, first->val.objid + first->val_len / sizeof(oid)),
            (std::vector<oid>{1, 3, 6, 1, 2, 1, 25, 3, 1, 5}));
  EXPECT_EQ(first->next_variable->type, ASN_INTEGER);
  EXPECT_EQ(*first->next_variable->val.integer, -7);
  EXPECT_EQ(first->next_variable->next_variable->type, ASN_NULL);
  // The converted PDU comes from the library's allocation and goes back through the library's own
  // function; the project's PDU is released separately.
  snmp_free_pdu(converted);
  pdu->release();

  IPmsPdu* too_long = core_create_pdu(nullptr);
  too_long->set_type(PMS_PDU_GET);
  // One arc more, 129 in all. The PDU takes the name, so it is the conversion that has to refuse
  // it.
  too_long->add_binding(core_create_oid_from_text((longest + ".1").c_str(), nullptr), nullptr);
  // Any pointer that is not null will do; it is not read through. Starting from it shows that the
  // function clears the result on failure, so that a caller is not left with a stale pointer to
  // free.
  converted = reinterpret_cast<snmp_pdu*>(&names);  // overwritten on failure
  EXPECT_EQ(pms_convert_v3_request(too_long, &converted), PMS_BAD_ARGUMENT);
  EXPECT_EQ(converted, nullptr);
  too_long->release();
}

}  // namespace
