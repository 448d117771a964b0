/*
 * Keeps a list of codec factories and a pointer to the current one, through which SNMP messages
 * are encoded, decoded or peeked at. Each operation asks the current factory for a fresh encoder
 * or decoder, runs it on one packet and releases it. encode and decode wrap the caller's PDU and
 * target in a temporary packet, except that the built-in codec works on them directly. Without a
 * current factory the operations end with PMC_NO_CODEC. One shared instance is set up with the
 * built-in factory when the library loads.
 */
#include "prnmgr/core/pmc_codec_registry.h"

#include <cstring>
#include <new>

#include "platform/layer.h"

// policy_ is declared before factories_ and so exists when the list receives its address. If the
// list cannot be allocated, registration fails and no codec ever becomes current.
CPmcCodecRegistry::CPmcCodecRegistry() : factories_(new (std::nothrow) CPmsList<IPmcCodecFactory>(&policy_)) {}

CPmcCodecRegistry::~CPmcCodecRegistry() {
  if (factories_ != nullptr) factories_->release();
}

int CPmcCodecRegistry::register_factory(IPmcCodecFactory* factory) {
  if (factories_ == nullptr) return PMS_NO_MEMORY;
  // Newer factories go to the front, so when two share a name, select finds the later one.
  // current_ changes only once the list has taken the factory.
  int result = factories_->push_front(factory);
  if (result == PMS_OK) current_ = factory;
  return result;
}

void CPmcCodecRegistry::reset() {
  if (factories_ != nullptr) factories_->clear();
  // Cleared before registering, so that a failed registration leaves no current codec rather than
  // one that is no longer in the list.
  current_ = nullptr;
  register_factory(core_trans_stream_factory());
}

int CPmcCodecRegistry::select(const char* name) {
  if (name == nullptr) {
    current_ = nullptr;
    return PMS_OK;
  }
  if (factories_ == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  IPmsList<IPmcCodecFactory>::Iterator* it = factories_->begin(&err);
  if (it == nullptr) return err;
  int result = PMS_BAD_ARGUMENT;
  // item_at gives null past the last entry, which ends the loop; both ways out reach the
  // iterator's release.
  for (IPmcCodecFactory* f; (f = factories_->item_at(it)) != nullptr; factories_->advance(it)) {
    if (std::strcmp(f->name(), name) == 0) {
      current_ = f;
      result = PMS_OK;
      break;
    }
  }
  factories_->release_iterator(it);
  return result;
}

const char* CPmcCodecRegistry::name() { return current_ == nullptr ? nullptr : current_->name(); }

int CPmcCodecRegistry::encode(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsRawPacket* raw, std::uint32_t* count) {
  // The built-in codec writes straight from the PDU and target.
  if (current_ == core_trans_stream_factory()) {
    if (raw == nullptr) return PMS_BAD_ARGUMENT;
    return CPmsBerEncoder::encode_message(pdu, target, raw, count);
  }
  int err = PMS_OK;
  IPmsSnmpPacket* packet = core_create_packet(&err);
  if (packet == nullptr) return err;
  packet->set_pdu(pdu);
  packet->set_target(target);
  int result = encode_packet(packet, raw, count);
  // The packet would otherwise take the caller's PDU and target with it on release, so both are
  // taken back first, whether or not encoding succeeded.
  packet->take_pdu();
  packet->take_target();
  packet->release();
  return result;
}

int CPmcCodecRegistry::encode_packet(IPmsSnmpPacket* packet, IPmsRawPacket* raw, std::uint32_t* count) {
  // The codec is checked before the arguments, so PMC_NO_CODEC is reported even when these are
  // null.
  if (current_ == nullptr) return PMC_NO_CODEC;
  if (packet == nullptr || raw == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  IPmsMessageCodec* encoder = current_->create_encoder(&err);
  if (encoder == nullptr) return err;
  encoder->set_raw_packet(raw);
  int result = encoder->code_packet(packet);
  // The count is written even when coding failed, so it must be read together with the result.
  if (count != nullptr) *count = static_cast<std::uint32_t>(encoder->binding_count());
  encoder->release();
  return result;
}

int CPmcCodecRegistry::decode(IPmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target, std::int32_t target_kind) {
  // The built-in codec reads straight into a given PDU and target.
  if (current_ == core_trans_stream_factory() && pdu != nullptr && target != nullptr) {
    // target_kind plays no part on this direct path; the given target is filled as it is.
    if (raw == nullptr) return PMS_BAD_ARGUMENT;
    return CPmsBerDecoder::decode_message(raw, pdu, target);
  }
  int err = PMS_OK;
  IPmsSnmpPacket* packet = core_create_packet(&err);
  if (packet == nullptr) return err;
  packet->set_pdu(pdu);
  packet->set_target(target);
  int result = decode_packet(raw, packet, target_kind);
  // What the caller gave goes back to the caller; what the decoder made for
  // a missing PDU or target goes with the packet.
  if (pdu != nullptr) packet->take_pdu();
  if (target != nullptr) packet->take_target();
  packet->release();
  return result;
}

int CPmcCodecRegistry::decode_packet(IPmsRawPacket* raw, IPmsSnmpPacket* packet, std::int32_t target_kind) {
  if (current_ == nullptr) return PMC_NO_CODEC;
  if (raw == nullptr || packet == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  IPmsMessageCodec* decoder = current_->create_decoder(&err);
  if (decoder == nullptr) return err;
  decoder->set_raw_packet(raw);
  decoder->set_target_kind(target_kind);
  int result = decoder->code_packet(packet);
  decoder->release();
  return result;
}

// Decodes into a temporary packet with the decoder told to stop after the header. The outputs are
// written only if that succeeds and yields a PDU; otherwise they keep their former values.
int CPmcCodecRegistry::peek(IPmsRawPacket* raw, std::int32_t* error_status, std::int32_t* request_id,
                            std::int32_t target_kind) {
  if (current_ == nullptr) return PMC_NO_CODEC;
  if (raw == nullptr || error_status == nullptr || request_id == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  IPmsSnmpPacket* packet = core_create_packet(&err);
  if (packet == nullptr) return err;
  IPmsMessageCodec* decoder = current_->create_decoder(&err);
  if (decoder == nullptr) {
    packet->release();
    return err;
  }
  decoder->set_raw_packet(raw);
  decoder->set_target_kind(target_kind);
  decoder->set_header_only(true);
  int result = decoder->code_packet(packet);
  if (result == PMS_OK && packet->pdu() != nullptr) {
    *error_status = packet->pdu()->error_status();
    *request_id = packet->pdu()->request_id();
  }
  decoder->release();
  packet->release();
  return result;
}

// Static initialization runs once even with several threads calling, so the built-in factory is
// registered a single time, before any caller gets the pointer.
CPmcCodecRegistry* codec_registry() {
  static CPmcCodecRegistry* registry = [] {
    static CPmcCodecRegistry instance;
    instance.register_factory(core_trans_stream_factory());
    return &instance;
  }();
  return registry;
}

namespace {
// The codec is in the registry before any exported function can run.
[[maybe_unused]] const bool registered_at_load = codec_registry() != nullptr;
// On a reset, factories registered since load and any selection made are dropped, and the built-in
// codec is current again.
plat::ResetRegistration reset_codecs("prnmgr-codecs", plat::ResetRank::kLibraries, [] { codec_registry()->reset(); });
}  // namespace
