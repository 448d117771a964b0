// The SNMPv1/v2c message codec ("TransStream"): BER encoder and decoder
// objects that walk the object model, made per call by the codec factory that
// the codec registry holds.
#pragma once

#include <cstdint>
#include <optional>

#include "prnmgr/core/pms_ber.h"
#include "prnmgr/core/pms_pool.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_snmp.h"
#include "prnmgr/core/pms_value_classes.h"

class CPmsPdu;
class CPmsVarBind;
class CPmsVarBindList;

class IPmsMessageCodec : public IPmsSnmpTargetVisitor {
 public:
  virtual void release() = 0;
  virtual int code_packet(IPmsSnmpPacket* packet) = 0;
  virtual int code_pdu(IPmsPdu* pdu) = 0;
  virtual int code_binding_list(IPmsVarBindList* list) = 0;
  virtual int code_binding(IPmsVarBind* binding) = 0;
  virtual int code_request_header(IPmsPdu* pdu) = 0;
  virtual int code_v1_trap_header(IPmsPdu* pdu) = 0;
  virtual int code_v2c_trap_header(IPmsPdu* pdu) = 0;

  // Set up by the registry before code_packet.
  virtual void set_raw_packet(IPmsRawPacket* raw) = 0;
  // Decoder: the kind of target to create when the packet has none (-1: none).
  virtual void set_target_kind(std::int32_t kind) = 0;
  // Decoder: stop after the PDU header.
  virtual void set_header_only(bool header_only) = 0;
  // Encoder: bindings completely written, counted from the end of the list.
  virtual std::int32_t binding_count() const = 0;

 protected:
  ~IPmsMessageCodec() override = default;
};

// The common base of encoder and decoder: the header operations answer -5
// unless a side overrides them.
class CPmsBerCodec : public IPmsMessageCodec, public IPmsValueVisitor, public CPmsPooled {
 public:
  void release() override { delete this; }
  int code_request_header(IPmsPdu* pdu) override;
  int code_v1_trap_header(IPmsPdu* pdu) override;
  int code_v2c_trap_header(IPmsPdu* pdu) override;
  void set_raw_packet(IPmsRawPacket* raw) override { raw_ = raw; }
  void set_target_kind(std::int32_t) override {}
  void set_header_only(bool) override {}
  std::int32_t binding_count() const override { return 0; }

 protected:
  ~CPmsBerCodec() override = default;

  IPmsRawPacket* raw_ = nullptr;
  std::int32_t version_ = -1;
};

class CPmsBerEncoder final : public CPmsBerCodec {
 public:
  // The message of the PDU and target written into the raw packet by an
  // encoder of its own, as the registry's encode_packet writes it.
  static int encode_message(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsRawPacket* raw, std::uint32_t* count);

  int visit_community_target(CPmsCommunityTarget* target) override;
  int visit_usm_target(CPmsUsmTarget* target) override;
  int code_packet(IPmsSnmpPacket* packet) override;
  int code_pdu(IPmsPdu* pdu) override;
  int code_binding_list(IPmsVarBindList* list) override;
  int code_binding(IPmsVarBind* binding) override;
  int code_request_header(IPmsPdu* pdu) override;
  int code_v1_trap_header(IPmsPdu* pdu) override;
  std::int32_t binding_count() const override { return binding_count_; }

  int visit_oid(CPmsOid* value) override;
  int visit_octet_string(CPmsOctetString* value) override;
  int visit_integer(CPmsInteger* value) override;
  int visit_null(CPmsNull* value) override;
  int visit_counter32(CPmsCounter32* value) override;
  int visit_gauge32(CPmsGauge32* value) override;
  int visit_timeticks(CPmsTimeTicks* value) override;
  int visit_counter64(CPmsCounter64* value) override;
  int visit_ip_address(CPmsIpAddress* value) override;
  int visit_ipv6_address(CPmsIpv6Address* value) override;
  int visit_udp_address(CPmsUdpAddress* value) override;
  int visit_ipx_address(CPmsIpxAddress* value) override;
  int visit_exception(CPmsExceptionValue* value) override;

 private:
  ~CPmsBerEncoder() override = default;
  // Each closes an element: content already written, then length and tag.
  int close_element(std::size_t before, std::uint8_t tag);
  int write_signed(std::uint8_t tag, std::int32_t value);
  int write_unsigned(std::uint8_t tag, std::uint32_t value);
  int write_octets(std::uint8_t tag, const std::uint8_t* data, std::size_t length);
  int write_oid_text(const char* text);
  int code_message(IPmsSnmpTarget* target, IPmsPdu* pdu);

  std::int32_t binding_count_ = 0;
  std::optional<CPmsBerWriter> writer_;
};

class CPmsBerDecoder final : public CPmsBerCodec {
 public:
  // The message in the raw packet read into the PDU and target (both given)
  // by a decoder of its own, as the registry's decode_packet reads it.
  static int decode_message(IPmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target);

  int visit_community_target(CPmsCommunityTarget* target) override;
  int visit_usm_target(CPmsUsmTarget* target) override;
  int code_packet(IPmsSnmpPacket* packet) override;
  int code_pdu(IPmsPdu* pdu) override;
  int code_binding_list(IPmsVarBindList* list) override;
  int code_binding(IPmsVarBind* binding) override;
  int code_request_header(IPmsPdu* pdu) override;
  int code_v1_trap_header(IPmsPdu* pdu) override;
  void set_target_kind(std::int32_t kind) override { target_kind_ = kind; }
  void set_header_only(bool header_only) override { header_only_ = header_only; }

  int visit_oid(CPmsOid* value) override;
  int visit_octet_string(CPmsOctetString* value) override;
  int visit_integer(CPmsInteger* value) override;
  int visit_null(CPmsNull* value) override;
  int visit_counter32(CPmsCounter32* value) override;
  int visit_gauge32(CPmsGauge32* value) override;
  int visit_timeticks(CPmsTimeTicks* value) override;
  int visit_counter64(CPmsCounter64* value) override;
  int visit_ip_address(CPmsIpAddress* value) override;
  int visit_ipv6_address(CPmsIpv6Address* value) override;
  int visit_udp_address(CPmsUdpAddress* value) override;
  int visit_ipx_address(CPmsIpxAddress* value) override;
  int visit_exception(CPmsExceptionValue* value) override;

 private:
  ~CPmsBerDecoder() override = default;
  // Header of the next element with the expected tag, its length checked
  // against the bytes left (an optional log line when it runs past them).
  int read_element(std::uint8_t tag, std::size_t* length, const char* short_log);
  int read_int32(std::int32_t* value);
  // read_int32 past its common form: the element read through its header.
  int read_int32_element(std::int32_t* value);
  int read_unsigned(std::uint8_t tag, std::uint32_t* value);
  int read_bytes_into(CPmsOctetString* value);
  // The message's outer sequence, checked against the bytes received.
  int read_message_header();
  // What code_pdu, code_binding_list, code_binding and code_request_header
  // do, on the core's own classes.
  int read_request_header(CPmsPdu* pdu);
  int read_binding_list(CPmsVarBindList* list);
  int read_binding(CPmsVarBind* binding);
  // The kept binding at `index` in the list.
  int read_kept_binding(CPmsVarBindList* list, std::size_t index, CPmsVarBind* binding);
  // The value of a binding, whose type is the tag read.
  int read_value(IPmsValue* value, std::uint8_t tag);

  std::int32_t target_kind_ = -1;
  bool header_only_ = false;
  // No log lines (a first try that may be made again).
  bool quiet_ = false;
  // The tag of the last value read_binding read.
  std::int32_t value_tag_ = -1;
  std::optional<CPmsBerReader> reader_;
};

// The codec factory interface of the registry.
class IPmcCodecFactory {
 public:
  virtual const char* name() = 0;
  virtual IPmsMessageCodec* create_encoder(int* status) = 0;
  virtual IPmsMessageCodec* create_decoder(int* status) = 0;

 protected:
  virtual ~IPmcCodecFactory() = default;
};

class CPmsTransStreamFactory final : public IPmcCodecFactory {
 public:
  constexpr CPmsTransStreamFactory() = default;
  const char* name() override { return "TransStream"; }
  IPmsMessageCodec* create_encoder(int* status) override;
  IPmsMessageCodec* create_decoder(int* status) override;
};

// The one static factory of this codec.
IPmcCodecFactory* core_trans_stream_factory();
