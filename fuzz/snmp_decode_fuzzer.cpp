// libFuzzer target of the SNMPv1/v2c message decoder.
//
// Every input is decoded as a received reply (into a fresh packet and into a
// PDU that already holds bindings, as a request session does) and peeked at.
// What decodes is encoded again; when that succeeds, decoding the new bytes
// must give the same PDU and target again.  Decoding into the thread's kept
// bindings (left by earlier messages) must give what new bindings give.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_snmp.h"

namespace {

IPmsRawPacket* RawOf(const std::uint8_t* data, std::size_t size) {
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  if (raw == nullptr || !raw->allocate(size)) std::abort();
  if (size != 0) std::memcpy(raw->base(), data, size);
  return raw;
}

void CheckRoundTrip(IPmsSnmpPacket* packet) {
  IPmsSnmpTarget* target = packet->target();
  target->set_max_size(65535);
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  if (codec_registry()->encode_packet(packet, raw, nullptr) == 0) {
    IPmsSnmpPacket* again = core_create_packet(nullptr);
    if (codec_registry()->decode_packet(raw, again, PMS_TARGET_COMMUNITY) != 0) __builtin_trap();
    if (!again->pdu()->equals(packet->pdu()) && packet->pdu()->type() != PMS_PDU_NONE) __builtin_trap();
    if (!again->target()->equals(target)) __builtin_trap();
    again->release();
  }
  raw->release();
}

// Releases a PDU of bindings of several kinds, which the thread keeps.
void LeaveKeptBindings() {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  const char* name = "1.3.6.1.2.1.25.3.2.1.3.1";
  pdu->add_binding(core_create_oid_from_text(name, nullptr),
                   core_create_value_from_text("a text of some length", PMS_TAG_OCTET_STRING, nullptr));
  pdu->add_binding(core_create_oid_from_text(name, nullptr), core_create_value_from_int32(-7, PMS_TAG_INTEGER, nullptr));
  pdu->add_binding(core_create_oid_from_text(name, nullptr),
                   core_create_value_from_text("1.3.6.1.4.1", PMS_TAG_OID, nullptr));
  pdu->add_binding(core_create_oid_from_text(name, nullptr), core_create_value(PMS_TAG_COUNTER64, nullptr));
  pdu->add_binding(core_create_oid_from_text(name, nullptr), nullptr);
  pdu->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IPmsRawPacket* raw = RawOf(data, size);

  std::int32_t status = 0;
  std::int32_t request_id = 0;
  codec_registry()->peek(raw, &status, &request_id, PMS_TARGET_COMMUNITY);

  IPmsSnmpPacket* packet = core_create_packet(nullptr);
  if (codec_registry()->decode_packet(raw, packet, PMS_TARGET_COMMUNITY) == 0) CheckRoundTrip(packet);
  packet->release();

  // Into a request's own PDU: bindings are reused, replaced and trimmed.
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GET);
  for (int i = 0; i < 3; ++i) {
    IPmsOid* name = core_create_oid_from_text("1.3.6.1.2.1.1.2.0", nullptr);
    pdu->add_binding(name, core_create_value_from_int32(i, PMS_TAG_INTEGER, nullptr));
  }
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY);
  pdu->release();
  target->release();

  // Into a new PDU: with new bindings, then with kept ones.
  IPmsPdu* fresh = core_create_pdu(nullptr);
  CPmsCommunityTarget* fresh_target = core_create_community_target(nullptr);
  const int fresh_result = codec_registry()->decode(raw, fresh, fresh_target, PMS_TARGET_COMMUNITY);
  pms_set_binding_keeping(true);
  IPmsPdu* earlier = fresh->clone(nullptr);
  if (earlier != nullptr) earlier->release();
  LeaveKeptBindings();
  IPmsPdu* kept = core_create_pdu(nullptr);
  CPmsCommunityTarget* kept_target = core_create_community_target(nullptr);
  if (codec_registry()->decode(raw, kept, kept_target, PMS_TARGET_COMMUNITY) != fresh_result) __builtin_trap();
  // (A PDU whose type was never read equals none.)
  if (!kept->equals(fresh) && fresh->type() != PMS_PDU_NONE) __builtin_trap();
  if (!kept_target->equals(fresh_target)) __builtin_trap();
  kept->release();
  kept_target->release();
  pms_set_binding_keeping(false);
  fresh->release();
  fresh_target->release();

  raw->release();
  return 0;
}
