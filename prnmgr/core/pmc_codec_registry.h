// The codec registry: codec factories registered by name; the current one
// encodes, decodes and peeks at SNMP messages for the request sessions.
#pragma once

#include <cstdint>

#include "prnmgr/core/pms_codec.h"
#include "prnmgr/core/pms_list.h"

// No codec is current.
constexpr int PMC_NO_CODEC = -8;

class IPmcCodecRegistry {
 public:
  // Null: no current codec (0).  Otherwise the first factory of that name
  // becomes current; none: -2, the current one stays.
  virtual int select(const char* name) = 0;
  // The current factory's name; null when none.
  virtual const char* name() = 0;
  // The PDU and target stay the caller's.
  virtual int encode(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsRawPacket* raw, std::uint32_t* count) = 0;
  virtual int encode_packet(IPmsSnmpPacket* packet, IPmsRawPacket* raw, std::uint32_t* count) = 0;
  virtual int decode(IPmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target, std::int32_t target_kind) = 0;
  virtual int decode_packet(IPmsRawPacket* raw, IPmsSnmpPacket* packet, std::int32_t target_kind) = 0;
  // Reads only up to the PDU header: request-id and error-status.
  virtual int peek(IPmsRawPacket* raw, std::int32_t* error_status, std::int32_t* request_id,
                   std::int32_t target_kind) = 0;

 protected:
  virtual ~IPmcCodecRegistry() = default;
};

class CPmcCodecRegistry final : public IPmcCodecRegistry {
 public:
  CPmcCodecRegistry();
  ~CPmcCodecRegistry() override;

  int select(const char* name) override;
  const char* name() override;
  int encode(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsRawPacket* raw, std::uint32_t* count) override;
  int encode_packet(IPmsSnmpPacket* packet, IPmsRawPacket* raw, std::uint32_t* count) override;
  int decode(IPmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target, std::int32_t target_kind) override;
  int decode_packet(IPmsRawPacket* raw, IPmsSnmpPacket* packet, std::int32_t target_kind) override;
  int peek(IPmsRawPacket* raw, std::int32_t* error_status, std::int32_t* request_id, std::int32_t target_kind) override;

  // Puts the factory at the front and makes it current; -2 null, -3 memory.
  int register_factory(IPmcCodecFactory* factory);
  // Back to the state after library load: only "TransStream", current.
  void reset();

 private:
  CPmsKeepingPolicy<IPmcCodecFactory> policy_;
  IPmcCodecFactory* current_ = nullptr;
  IPmsList<IPmcCodecFactory>* factories_ = nullptr;
};

// The process-wide registry; built on first use with "TransStream" registered
// and current.
CPmcCodecRegistry* codec_registry();
