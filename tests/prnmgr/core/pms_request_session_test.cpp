// The session dispatcher and the v1/v2c request session against the
// scripted peer: retries, request-id and sender matching, fragmentation on
// tooBig and broadcast collection.
#include "prnmgr/core/pms_session.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net_test_util.h"
#include "prnmgr/core/pmc_network_address.h"

namespace {

using namespace prnmgr_test;

// Builds a version 1 target for one peer. The caller releases the target; the local reference to
// the address is given up here once the target has it.
CPmsCommunityTarget* TargetFor(const char* host, std::uint16_t port, int retries, int timeout_ms,
                               std::size_t max_size = 1400) {
  CPmsCommunityTarget* t = Community("public", PMS_VERSION_1, max_size);
  t->set_retries(retries);
  t->set_timeout(timeout_ms);
  CPmcNetworkAddress* a = pmc_create_network_address(nullptr);
  // A colon in the host marks an IPv6 address, which is protocol 4; other hosts get protocol 1.
  a->set(host, std::string(host).find(':') != std::string::npos ? 4 : 1, port);
  t->set_address(a);
  a->release();
  return t;
}

// Builds a GetRequest whose bindings have names but no values. The caller releases it.
IPmsPdu* GetPdu(const std::vector<std::string>& oids) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GET);
  for (const std::string& o : oids) pdu->add_binding(Oid(o.c_str()), nullptr);
  return pdu;
}

// The names end in 1 to n, which lets ValuesReply derive a different value for each, so a wrong
// merge order shows up.
std::vector<std::string> Oids(int n, const char* prefix = "1.3.6.1.2.1.43.8.2.1.2.1.") {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// "oid=value" of every binding.
std::vector<std::string> Bindings(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->bindings();
  // A PDU without a binding list gives an empty result. A value without text appears as "oid="
  // with nothing after it.
  for (std::size_t i = 0; list && i < list->size(); ++i) {
    IPmsString* text = list->at(i)->value()->to_string(nullptr);
    out.push_back(std::string(list->at(i)->oid()->text()) + "=" + (text && text->text() ? text->text() : ""));
    if (text) text->release();
  }
  return out;
}

// The value of each name: its last arc times ten.
Bytes ValuesReply(const SeenRequest& r, std::int32_t status = 0, std::size_t index = 0) {
  std::vector<ReplyBinding> bindings;
  // A name ending in .5 gets the value 50, and one ending in .0 gets 0. The last arc has to fit an
  // int even after the multiplication.
  for (const std::string& oid : r.oids)
    bindings.push_back({oid, PMS_TAG_INTEGER, std::to_string(std::stoi(oid.substr(oid.rfind('.') + 1)) * 10)});
  // The reply carries the request id found in r, so a test makes a stale reply by changing the id
  // in a copy of r.
  return ResponseMessage(r.request_id, bindings, status, index);
}

// Every test ends with the socket library's start-ups balanced and no socket
// open, once the session (which keeps its last socket) is released.
class RequestSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureAllLogs(&sink);
    // The balance starts before the session exists, so that the sockets the session opens are
    // counted.
    balance.emplace();
    session = pmc_create_session_dispatcher(nullptr);
    ASSERT_NE(session, nullptr);
  }
  void TearDown() override {
    // The session must go first: it still holds a socket, which would otherwise count as left open
    // when the balance ends.
    session->release();
    balance.reset();
  }

  // Optional, so that SetUp and TearDown decide when the check begins and ends, rather than the
  // construction of the fixture.
  std::optional<BalanceCheck> balance;
  IPmsSession* session = nullptr;
  CaptureSink sink;
};

TEST_F(RequestSessionTest, RetriesResendTheSameMessage) {
  ScriptedPeer peer;  // never answers
  ASSERT_TRUE(peer.ok()) << peer.error();
  // The largest count (-1 as its 32 bits) would wrap to no attempt: one.
  struct Case {
    // The attempts are the first send plus the retries: 2 retries make 3 datagrams.
    int retries;
    std::size_t attempts;
  } cases[] = {{0, 1}, {2, 3}, {-1, 1}};
  for (const Case& c : cases) {
    int retries = c.retries;
    // The peer counts over all cases, so each case looks only at the datagrams after those already
    // there.
    std::size_t before = peer.count();
    CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), retries, 60);
    IPmsPdu* pdu = GetPdu({"1.3.6.1.2.1.25.2.2.0"});
    // -203 is the result when the time has run out on every attempt.
    EXPECT_EQ(session->send_sync(pdu, target), -203);
    std::size_t expected = before + c.attempts;
    EXPECT_TRUE(peer.wait_for(expected, 2000));
    std::vector<PeerDatagram> got = peer.received();
    ASSERT_EQ(got.size(), expected);
    // Equal bytes include the request id, so a late answer to an earlier attempt would still match
    // the request.
    for (std::size_t i = before + 1; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, got[before].bytes);
    pdu->release();
    target->release();
  }
  EXPECT_TRUE(sink.HasLineEndingWith("_send_and_receive(): receive timeout."));
  EXPECT_TRUE(sink.HasLineEndingWith("_send_and_receive(): timeout= 60, retries=2"));
}

TEST_F(RequestSessionTest, AnotherRequestsReplyIsDroppedAndTheRightOneTaken) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    SeenRequest stale = r;
    stale.request_id = r.request_id + 1;
    // The second reply announces three bytes of content and has only two. Both bad replies come
    // before the right one, so the session has to pass over them to succeed.
    return std::vector<PeerReply>{Reply(ValuesReply(stale)), Reply({0x30, 0x03, 0x02, 0x01}),  // and an undecodable one
                                  Reply(ValuesReply(r))};
  });
  // With no retries, the right reply must be found within the one attempt; a dropped reply must
  // neither end the wait nor cause another send.
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu({"1.3.6.1.2.1.43.8.2.1.9.1.1"});
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  // The response is written into the PDU that was sent, so its type changes from GetRequest to
  // Response.
  EXPECT_EQ(pdu->type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(Bindings(pdu), (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.9.1.1=10"}));
  EXPECT_EQ(peer.count(), 1u);
  bool mismatch = false;
  for (const std::string& l : sink.lines)
    mismatch =
        mismatch || l.find("[RequestSession::check_received_raw_packet] request id not match.") != std::string::npos;
  EXPECT_TRUE(mismatch);
  pdu->release();
  target->release();
}

// A reply is a Response of the request's version: a request sent back to
// the manager, a trap or a message of another version is dropped as an
// undecodable reply is, and the wait goes on for the reply.
TEST_F(RequestSessionTest, OnlyAResponseOfTheRequestsVersionIsAReply) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    // The first byte 0x2B is 43, which is 1 * 40 + 3 and stands for the arcs 1.3. The name is the
    // requested one, so name and request id match and only the PDU type or the version can rule a
    // reply out.
    Bytes name = Tlv(0x06, B({0x2B, 6, 1, 2, 1, 43, 8, 2, 1, 9, 1, 1}));
    Bytes bindings = Binding(name, Int(666));
    // The first two messages have the right version but are requests; the third is a response of
    // another version. Their value 666 would show in the bindings if one of them were taken.
    return std::vector<PeerReply>{
        Reply(Message(0, "public", RequestPdu(0xA0, r.request_id, 0, 0, bindings))),  // GetRequest
        Reply(Message(0, "public", RequestPdu(0xA3, r.request_id, 0, 0, bindings))),  // SetRequest
        Reply(Message(1, "public", RequestPdu(0xA2, r.request_id, 0, 0, bindings))),  // SNMPv2c
        Reply(ValuesReply(r))};
  });
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu({"1.3.6.1.2.1.43.8.2.1.9.1.1"});
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  EXPECT_EQ(pdu->type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(Bindings(pdu), (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.9.1.1=10"}));
  // The dropped SNMPv2c message must leave no trace in the target, which is used again below.
  EXPECT_EQ(target->version(), PMS_VERSION_1);
  pdu->release();

  // Nothing but those: the request waits out its time.
  peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    Bytes bindings = Binding(SysObjectIdOid(), Int(1));
    return std::vector<PeerReply>{Reply(Message(1, "public", RequestPdu(0xA2, r.request_id, 0, 0, bindings)))};
  });
  // This request is meant to run out of time, so the wait is kept short.
  target->set_timeout(150);
  pdu = GetPdu({"1.3.6.1.2.1.1.2.0"});
  EXPECT_EQ(session->send_sync(pdu, target), -203);
  // After a time-out the PDU is still the request; the rejected response must not have been
  // written into it.
  EXPECT_EQ(pdu->type(), PMS_PDU_GET);
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, ARequestTakesItsAnswerFromItsDestinationOnly) {
  // The peer listens on two addresses, and the second argument of Reply picks the one that sends:
  // 0 is the destination, 1 is 127.0.0.2.
  ScriptedPeer peer({"127.0.0.1", "127.0.0.2"});
  ASSERT_TRUE(peer.ok()) << peer.error();
  // Captured by reference, so the second half can silence the destination without a new handler.
  bool also_from_destination = true;
  peer.set_handler([&](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    // Has the right request id and name and arrives first, so the sender's address is the only
    // reason to drop it.
    std::vector<PeerReply> replies{Reply(ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_INTEGER, "666"}}), 1)};
    if (also_from_destination) replies.push_back(Reply(ValuesReply(r), 0));
    return replies;
  });
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu({"1.3.6.1.2.1.43.8.2.1.9.1.2"});
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  EXPECT_EQ(Bindings(pdu), (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.9.1.2=20"}));
  // The target must keep its destination and not take over the address of the dropped sender.
  EXPECT_STREQ(target->address()->get_address_text(), "127.0.0.1");
  pdu->release();

  // Only the other address answers: nothing is accepted, and the wait ends
  // with the time-out.
  also_from_destination = false;
  target->set_timeout(150);
  pdu = GetPdu({"1.3.6.1.2.1.43.8.2.1.9.1.2"});
  EXPECT_EQ(session->send_sync(pdu, target), -203);
  EXPECT_TRUE(sink.HasLineEndingWith(
      "_send_and_receive(): drop the packet from 127.0.0.2:" + std::to_string(peer.port()) + "."));
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, ALargeReplyArrivesWhole) {
  // Far beyond 2048 bytes: the receive buffer holds the largest datagram.
  const std::string text(20000, 'z');
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([&](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    return std::vector<PeerReply>{Reply(ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_OCTET_STRING, text}}))};
  });
  // The target keeps the default maximum of 1400 bytes, so this also shows that the maximum limits
  // what is sent and not what is accepted.
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu({"1.3.6.1.2.1.1.1.0"});
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  EXPECT_EQ(Bindings(pdu), (std::vector<std::string>{"1.3.6.1.2.1.1.1.0=" + text}));
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, TooBigSplitsTheBindingsAndMergesTheReplies) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int number) {
    SeenRequest r = DecodeRequest(d.bytes);
    // number counts the datagrams from 0, so only the whole request is refused and both fragments
    // are answered.
    if (number == 0) return std::vector<PeerReply>{Reply(EchoResponse(r, 1, 0))};  // tooBig
    return std::vector<PeerReply>{Reply(ValuesReply(r))};
  });
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu(Oids(5));
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  std::vector<PeerDatagram> got = peer.received();
  ASSERT_EQ(got.size(), 3u);
  SeenRequest whole = DecodeRequest(got[0].bytes), first = DecodeRequest(got[1].bytes),
              second = DecodeRequest(got[2].bytes);
  EXPECT_EQ(whole.oids, Oids(5));
  // An odd count gives the larger part to the first fragment: 5 bindings become 3 and 2.
  EXPECT_EQ(first.oids, (std::vector<std::string>(whole.oids.begin(), whole.oids.begin() + 3)));
  EXPECT_EQ(second.oids, (std::vector<std::string>(whole.oids.begin() + 3, whole.oids.end())));
  // Whole request and fragments each have their own request id, so a late reply to one cannot pass
  // for the reply to another.
  EXPECT_EQ((std::set<std::int32_t>{whole.request_id, first.request_id, second.request_id}).size(), 3u);
  EXPECT_EQ(Bindings(pdu), (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.2.1.1=10", "1.3.6.1.2.1.43.8.2.1.2.1.2=20",
                                                     "1.3.6.1.2.1.43.8.2.1.2.1.3=30", "1.3.6.1.2.1.43.8.2.1.2.1.4=40",
                                                     "1.3.6.1.2.1.43.8.2.1.2.1.5=50"}));
  EXPECT_EQ(pdu->type(), PMS_PDU_RESPONSE);
  // The status comes from the fragments; the tooBig that caused the split must not remain.
  EXPECT_EQ(pdu->error_status(), 0);
  EXPECT_TRUE(sink.HasLineEndingWith("is fragmented to 2."));
  pdu->release();
  target->release();
}

// Fragments that are still too big are split again, to any depth, and the
// replies merge in the order of the request.
TEST_F(RequestSessionTest, ANestedTooBigSplitsAgain) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    // The peer takes at most two bindings, so 8 are split into 4 and 4, and each 4 into 2 and 2.
    return std::vector<PeerReply>{Reply(r.oids.size() > 2 ? EchoResponse(r, 1, 0) : ValuesReply(r))};
  });
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu(Oids(8));
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  std::vector<std::size_t> sizes;
  for (const PeerDatagram& d : peer.received()) sizes.push_back(DecodeRequest(d.bytes).oids.size());
  // The order shows that the first half is split and finished before the second half is sent at
  // all.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{8, 4, 2, 2, 4, 2, 2}));
  std::vector<std::string> expected;
  for (int i = 1; i <= 8; ++i)
    expected.push_back("1.3.6.1.2.1.43.8.2.1.2.1." + std::to_string(i) + "=" + std::to_string(i * 10));
  EXPECT_EQ(Bindings(pdu), expected);
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, AFragmentsErrorIndexCountsFromTheWholeRequest) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int number) {
    SeenRequest r = DecodeRequest(d.bytes);
    if (number == 0) return std::vector<PeerReply>{Reply(EchoResponse(r, 1, 0))};
    // The second fragment (bindings 4 and 5) reports noSuchName at its first.
    return std::vector<PeerReply>{Reply(number == 2 ? ValuesReply(r, 2, 1) : ValuesReply(r))};
  });
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu(Oids(5));
  // The result tells only that the exchange worked. An error reported by the peer is found in the
  // PDU's status and index.
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  EXPECT_EQ(pdu->error_status(), 2);
  // Three bindings went out in the first fragment, so index 1 of the second one is 3 + 1 = 4 in
  // the whole request.
  EXPECT_EQ(pdu->error_index(), 4u);
  EXPECT_EQ(pdu->bindings()->size(), 5u);
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, OneBindingThatIsTooBigCannotBeSplit) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int) {
    return std::vector<PeerReply>{Reply(EchoResponse(DecodeRequest(d.bytes), 1))};
  });
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000);
  IPmsPdu* pdu = GetPdu(Oids(1));
  // A single binding leaves nothing to split, so tooBig ends the request with -212, and the
  // message in the log names the request id of the PDU.
  EXPECT_EQ(session->send_sync(pdu, target), -212);
  EXPECT_TRUE(
      sink.HasLineEndingWith("] can't fragment the packet[" + std::to_string(pdu->request_id()) + "] any more."));
  pdu->release();
  // A single binding larger than the maximum message size: the same.
  target->set_max_size(20);
  pdu = GetPdu(Oids(1));
  EXPECT_EQ(session->send_sync(pdu, target), -212);
  EXPECT_EQ(peer.count(), 1u);  // that one was never sent
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, RequestsOverTheMaximumSizeAreSplitToAnyDepth) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler(
      [](const PeerDatagram& d, int) { return std::vector<PeerReply>{Reply(ValuesReply(DecodeRequest(d.bytes)))}; });
  // Room for the message of four of these bindings, not of five.
  IPmsPdu* four = GetPdu(Oids(4, "1.3.6.1.2.1.25.3.2.1.1."));
  CPmsCommunityTarget* sizing = Community("public", PMS_VERSION_1, 1400);
  // The limit is measured with the codec rather than written as a number, so the test follows the
  // real size of the bindings.
  std::size_t max_size = Encode(four, sizing).size();
  four->release();
  sizing->release();
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000, max_size);
  IPmsPdu* pdu = GetPdu(Oids(10, "1.3.6.1.2.1.25.3.2.1.1."));
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i)
    expected.push_back("1.3.6.1.2.1.25.3.2.1.1." + std::to_string(i) + "=" + std::to_string(i * 10));
  EXPECT_EQ(Bindings(pdu), expected);
  std::size_t sent = 0;
  for (const PeerDatagram& d : peer.received()) {
    // Here the splitting comes from the sender's own limit: the peer answers whatever it gets and
    // never reports tooBig.
    EXPECT_LE(d.bytes.size(), max_size);
    // Counts the bindings over all datagrams. Together with the merged values above, a total of 10
    // rules out both a loss and a repeat.
    sent += DecodeRequest(d.bytes).oids.size();
  }
  EXPECT_EQ(sent, 10u);  // every binding went out exactly once
  pdu->release();
  target->release();
}

// Ten bindings of which four fit the maximum message size (counted from
// the end, as the codec writes them): three fragments, of 4, 3 and 3.
TEST_F(RequestSessionTest, TenBindingsOfWhichFourFitGoOutAsFourThreeThree) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler(
      [](const PeerDatagram& d, int) { return std::vector<PeerReply>{Reply(ValuesReply(DecodeRequest(d.bytes)))}; });
  // Six small bindings, then four of about a hundred bytes each.
  auto make = [](int first, int last) {
    IPmsPdu* pdu = core_create_pdu(nullptr);
    pdu->set_type(PMS_PDU_GET);
    pdu->set_request_id(0);
    for (int i = first; i <= last; ++i) {
      std::string name = "1.3.6.1.2.1.25.3.2.1.1." + std::to_string(i);
      pdu->add_binding(
          Oid(name.c_str()),
          i <= 6 ? nullptr : core_create_value_from_text(std::string(80, 'v').c_str(), PMS_TAG_OCTET_STRING, nullptr));
    }
    return pdu;
  };
  // The room: the four large bindings' own bytes and less than a small
  // binding more, which leaves room for the fragments' messages.
  IPmsPdu* four = make(7, 10);
  CPmsCommunityTarget* sizing = Community("public", PMS_VERSION_1, 1400);
  // Four to a fragment means three fragments for ten bindings, filled evenly as 4, 3 and 3. The
  // large bindings 7 to 10 are thereby spread out: 1 to 4 are small, 5 to 7 hold one large and 8
  // to 10 three, so each fragment stays under a limit that four large ones with their message
  // would exceed.
  std::size_t max_size = Encode(four, sizing).size() - 20;
  four->release();
  sizing->release();
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 0, 2000, max_size);
  IPmsPdu* pdu = make(1, 10);
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  std::vector<std::size_t> sizes;
  for (const PeerDatagram& d : peer.received()) sizes.push_back(DecodeRequest(d.bytes).oids.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 3, 3}));
  EXPECT_EQ(Bindings(pdu).size(), 10u);
  EXPECT_TRUE(sink.HasLineEndingWith("is fragmented to 3."));
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, IPv6Loopback) {
  ScriptedPeer peer({"::1"});
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler(
      [](const PeerDatagram& d, int) { return std::vector<PeerReply>{Reply(ValuesReply(DecodeRequest(d.bytes)))}; });
  CPmsCommunityTarget* target = TargetFor("::1", peer.port(), 1, 2000);
  IPmsPdu* pdu = GetPdu(Oids(2));
  ASSERT_EQ(session->send_sync(pdu, target), 0);
  EXPECT_EQ(Bindings(pdu).size(), 2u);
  // Protocol 4 is what TargetFor chose for the colon in "::1"; the exchange must leave it as it
  // was.
  EXPECT_EQ(target->address()->get_protocol(), 4);
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, BroadcastCollectsEachResponderOnce) {
  ScriptedPeer peer({"127.0.0.1", "127.0.0.2", "127.0.0.3"});
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([](const PeerDatagram& d, int) {
    SeenRequest r = DecodeRequest(d.bytes);
    SeenRequest stale = r;
    // The third responder's first reply has the wrong request id. Its other message has the right
    // id but the wrong type, so both checks have to work for it to stay out of the list.
    stale.request_id = r.request_id - 1;
    // The third responder answers only with another request's id and with
    // a GetRequest of its own.
    Bytes request_back = Message(0, "public", RequestPdu(0xA0, r.request_id, 0, 0, Binding(SysObjectIdOid(), Int(0))));
    return std::vector<PeerReply>{Reply(ValuesReply(r), 0), Reply(ValuesReply(r), 0), Reply(ValuesReply(r), 1),
                                  Reply(ValuesReply(stale), 2), Reply(request_back, 2)};
  });
  CPmsCommunityTarget* target = TargetFor("127.0.0.1", peer.port(), 1, 300);
  IPmsPdu* pdu = GetPdu({"1.3.6.1.2.1.1.2.0"});
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(session->send_broad_cast_sync(pdu, target, &list), 0);
  ASSERT_NE(list, nullptr);
  // One retry makes two tries even though replies came to the first, because a broadcast goes on
  // collecting. The responders answer both times and twice within a try, so duplicates must be
  // recognised across tries.
  EXPECT_EQ(peer.count(), 2u);  // two tries
  std::vector<std::string> responders;
  IPmsSnmpPacketList::Iterator* it = list->begin(nullptr);
  // The walk ends when item_at returns null. The iterator goes back through the list, so that must
  // happen before the list is released.
  for (IPmsSnmpPacket* p; (p = list->item_at(it)) != nullptr; list->advance(it)) {
    responders.push_back(std::string(p->target()->address()->get_address_text()) + ":" +
                         std::to_string(p->target()->address()->get_port()));
    EXPECT_EQ(p->pdu()->type(), PMS_PDU_RESPONSE);
    // The name ends in .0, so ValuesReply makes the value 0.
    EXPECT_EQ(Bindings(p->pdu()), (std::vector<std::string>{"1.3.6.1.2.1.1.2.0=0"}));
  }
  list->release_iterator(it);
  std::string port = std::to_string(peer.port());
  EXPECT_EQ(responders, (std::vector<std::string>{"127.0.0.1:" + port, "127.0.0.2:" + port}));
  EXPECT_TRUE(sink.HasLineEndingWith("broad cast: receive from new address:127.0.0.2"));
  list->release();
  pdu->release();
  target->release();
}

TEST_F(RequestSessionTest, TheDispatcherChoosesBySessionKind) {
  IPmsPdu* pdu = GetPdu(Oids(1));
  CPmsCommunityTarget* v3_community = TargetFor("127.0.0.1", 9, 0, 10);
  v3_community->set_version(PMS_VERSION_3);
  // The kind of target and its version have to agree: a community target set to SNMPv3 is refused
  // with -2, not with the -203 of a request that was sent and got no answer.
  EXPECT_EQ(session->send_sync(pdu, v3_community), -2);
  CPmsUsmTarget* usm = core_create_usm_target(nullptr);
  usm->set_version(PMS_VERSION_3);
  // SNMPv3 goes to its own session, which refuses a target without address.
  EXPECT_EQ(session->send_sync(pdu, usm), -2);
  EXPECT_TRUE(sink.HasLineEndingWith("[v3RequestSession::send_sync(IPmsSnmpPacket*)] enter."));
  usm->set_version(PMS_VERSION_1);
  // The opposite mismatch: a USM target with a version 1 setting is refused as well.
  EXPECT_EQ(session->send_sync(pdu, usm), -2);
  EXPECT_EQ(session->send_sync(nullptr, v3_community), -2);
  IPmsSnmpPacketList* list = nullptr;
  // A null target is refused too, just as a null PDU is for send_sync above.
  EXPECT_EQ(session->send_broad_cast_sync(pdu, nullptr, &list), -2);
  CPmsCommunityTarget* no_address = Community("public");
  EXPECT_EQ(session->send_sync(pdu, no_address), -2);
  no_address->release();
  usm->release();
  v3_community->release();
  pdu->release();

  // Two ids drawn in a row must differ, because replies are matched to requests by this number.
  std::int32_t a = pms_next_request_id(), b = pms_next_request_id();
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
}

}  // namespace
