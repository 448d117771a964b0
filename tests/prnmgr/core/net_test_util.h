// Helpers of the network tests: requests as the scripted peer sees them,
// replies built for it, host-model fixtures and the socket library's
// start-up balance.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/network.h"
#include "prnmgr_test_util.h"
#include "scripted_peer.h"

namespace prnmgr_test {

// A request decoded with the core's codec.
struct SeenRequest {
  bool ok = false;
  int version = -1;
  std::string community;
  std::int32_t type = -1;
  std::int32_t request_id = 0;
  std::vector<std::string> oids;
};

inline SeenRequest DecodeRequest(const std::vector<std::uint8_t>& bytes) {
  SeenRequest r;
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  IPmsRawPacket* raw = Raw(bytes);
  r.ok = codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY) == 0;
  raw->release();
  if (r.ok) {
    r.version = target->version();
    r.community = target->community() ? target->community() : "";
    r.type = pdu->type();
    r.request_id = pdu->request_id();
    IPmsVarBindList* list = pdu->bindings();
    for (std::size_t i = 0; list && i < list->size(); ++i) r.oids.push_back(list->at(i)->oid()->text());
  }
  pdu->release();
  target->release();
  return r;
}

// One binding of a reply: an OID and a value (tag and text), or a NULL or
// exception value (tag 5 or 128 to 130, no text).
struct ReplyBinding {
  std::string oid;
  std::int32_t tag = PMS_TAG_INTEGER;
  std::string text;
};

// A Response message with the core's codec.
inline Bytes ResponseMessage(std::int32_t request_id, const std::vector<ReplyBinding>& bindings,
                             std::int32_t error_status = 0, std::size_t error_index = 0, int version = PMS_VERSION_1,
                             const char* community = "public") {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_RESPONSE);
  pdu->set_request_id(request_id);
  pdu->set_error_status(error_status);
  pdu->set_error_index(error_index);
  for (const ReplyBinding& b : bindings) {
    IPmsValue* v = b.tag == PMS_TAG_NULL || (b.tag >= PMS_TAG_NO_SUCH_OBJECT && b.tag <= PMS_TAG_END_OF_MIB_VIEW)
                       ? core_create_value(b.tag, nullptr)
                       : core_create_value_from_text(b.text.c_str(), b.tag, nullptr);
    EXPECT_NE(v, nullptr) << b.oid << " " << b.text;
    pdu->add_binding(Oid(b.oid.c_str()), v);
  }
  CPmsCommunityTarget* target = Community(community, version, 65000);
  int result = 0;
  Bytes out = Encode(pdu, target, &result);
  EXPECT_EQ(result, 0);
  pdu->release();
  target->release();
  return out;
}

// The reply that echoes the request's names with the given values (all
// INTEGER 1, 2, ... when none are given).
inline Bytes EchoResponse(const SeenRequest& request, std::int32_t error_status = 0, std::size_t error_index = 0) {
  std::vector<ReplyBinding> bindings;
  for (std::size_t i = 0; i < request.oids.size(); ++i)
    bindings.push_back({request.oids[i], PMS_TAG_INTEGER, std::to_string(i + 1)});
  return ResponseMessage(request.request_id, bindings, error_status, error_index);
}

inline PeerReply Reply(Bytes bytes, int socket_index = 0) { return PeerReply{std::move(bytes), socket_index}; }

// The host model of tests/prnmgr/core/data/<name>.
inline void UseHostFixture(const char* name) {
  std::string error;
  ASSERT_TRUE(plat::LoadNetworkHostFile(std::string(QV_TEST_DATA_DIR) + "/" + name, &error)) << error;
}

// Checks at the end of a scope that every WSAStartup was balanced by a
// WSACleanup and no socket is left open.
class BalanceCheck {
 public:
  BalanceCheck() : before_(plat::GetWinsockCounts().balance()), sockets_(plat::OpenSocketCount()) {}
  ~BalanceCheck() {
    EXPECT_EQ(plat::GetWinsockCounts().balance(), before_) << "WSAStartup and WSACleanup do not balance";
    EXPECT_EQ(plat::OpenSocketCount(), sockets_) << "a socket was left open";
  }

 private:
  int before_;
  int sockets_;
};

}  // namespace prnmgr_test
