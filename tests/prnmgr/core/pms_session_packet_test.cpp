// A packet's request through a session: the PDU and the target leave the
// packet for the call and come back to it.
#include <gtest/gtest.h>

#include "prnmgr/core/pms_session.h"
#include "prnmgr/core/pms_snmp.h"
#include "prnmgr_test_util.h"

namespace {

TEST(PmsSessionPacket, PduAndTargetLeaveThePacketForTheCallAndComeBack) {
  IPmsSnmpPacket* packet = core_create_packet(nullptr);
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  packet->set_pdu(pdu);
  packet->set_target(target);
  int calls = 0;
  const int result = pms_send_packet(packet, [&](IPmsPdu* sent_pdu, IPmsSnmpTarget* sent_target) {
    ++calls;
    EXPECT_EQ(sent_pdu, pdu);
    EXPECT_EQ(sent_target, target);
    EXPECT_EQ(packet->pdu(), nullptr);
    EXPECT_EQ(packet->target(), nullptr);
    return -204;
  });
  EXPECT_EQ(result, -204);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(packet->pdu(), pdu);
  EXPECT_EQ(packet->target(), target);
  packet->release();
}

TEST(PmsSessionPacket, NoPacketIsABadArgumentAndSendsNothing) {
  int calls = 0;
  EXPECT_EQ(pms_send_packet(nullptr,
                            [&](IPmsPdu*, IPmsSnmpTarget*) {
                              ++calls;
                              return 0;
                            }),
            PMS_BAD_ARGUMENT);
  EXPECT_EQ(calls, 0);
}

// Both sessions answer a packet as they answer its PDU and target, and leave
// them in the packet: without a target each refuses the request.
TEST(PmsSessionPacket, BothSessionsPutThePduBack) {
  for (IPmsSession* session : {pms_create_request_session(nullptr), pms_create_v3_session(nullptr)}) {
    ASSERT_NE(session, nullptr);
    IPmsSnmpPacket* packet = core_create_packet(nullptr);
    IPmsPdu* pdu = core_create_pdu(nullptr);
    packet->set_pdu(pdu);
    EXPECT_EQ(session->send_sync(packet), PMS_BAD_ARGUMENT);
    EXPECT_EQ(packet->pdu(), pdu);
    IPmsSnmpPacketList* list = nullptr;
    EXPECT_EQ(session->send_broad_cast_sync(packet, &list), PMS_BAD_ARGUMENT);
    EXPECT_EQ(packet->pdu(), pdu);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(session->send_sync(static_cast<IPmsSnmpPacket*>(nullptr)), PMS_BAD_ARGUMENT);
    packet->release();
    session->release();
  }
}

}  // namespace
