// libFuzzer target of the SNMPv1/v2c message decoder.
//
// Every input is decoded as a received reply (into a fresh packet and into a
// PDU that already holds bindings, as a request session does) and peeked at.
// What decodes is encoded again; when that succeeds, decoding the new bytes
// must give the same PDU and target again.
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

  raw->release();
  return 0;
}
