// The SNMPv1/v2c BER codec.
#include "prnmgr/core/pms_codec.h"

#include <cstring>
#include <new>
#include <vector>

#include "prnmgr/core/pmc_log.h"
#include "prnmgr/core/pms_snmp_classes.h"

namespace {

// Whole identifier octets, with the class and constructed bits in them: 0x30 is universal number
// 16 with the constructed bit 0x20, and the values from 0x40 up are application class.
constexpr std::uint8_t TAG_INTEGER = 0x02;
constexpr std::uint8_t TAG_OCTET_STRING = 0x04;
constexpr std::uint8_t TAG_NULL = 0x05;
constexpr std::uint8_t TAG_OID = 0x06;
constexpr std::uint8_t TAG_SEQUENCE = 0x30;
constexpr std::uint8_t TAG_IP_ADDRESS = 0x40;
constexpr std::uint8_t TAG_COUNTER64 = 0x46;
// Written by the encoder only: ber_check_value_tag does not list 72, so a received binding with
// this tag is refused as an unknown type.
constexpr std::uint8_t TAG_IPV6_ADDRESS = 0x48;

// The encoder compares with the prefix after it has cut the last two arcs off a trap OID; the
// decoder parses the base, which already ends in the 0 arc, and appends one arc to it. The two
// texts must stay in step, or standard traps stop surviving a round trip.
const char* const kStandardTrapPrefix = "1.3.6.1.6.3.1.1.5";
const char* const kStandardTrapBase = "1.3.6.1.6.3.1.1.5.0";

// The line goes in as an argument of "%s", so a percent sign in it is printed and not taken as a
// format.
void log_error(const char* line) { pmc_log_snmp().channel()->log(PMC_LOG_ERROR, "%s", line); }
void log_info(const char* line) { pmc_log_snmp().channel()->log(PMC_LOG_INFO, "%s", line); }

}  // namespace

// ---------------------------------------------------------------------------
// CPmsBerCodec
// ---------------------------------------------------------------------------
int CPmsBerCodec::code_request_header(IPmsPdu*) { return PMS_NOT_SUPPORTED; }
// Default answers for coders that do not override them. Both code_pdu methods return a header's
// code at once, so PMS_NOT_SUPPORTED from here ends the whole message.
int CPmsBerCodec::code_v1_trap_header(IPmsPdu*) { return PMS_NOT_SUPPORTED; }
int CPmsBerCodec::code_v2c_trap_header(IPmsPdu*) { return PMS_NOT_SUPPORTED; }

// ---------------------------------------------------------------------------
// Encoder
// ---------------------------------------------------------------------------
int CPmsBerEncoder::close_element(std::size_t before, std::uint8_t tag) {
  // Puts tag and length in front of content that is already in the buffer. `before` is written()
  // as it was ahead of that content, so the difference is the content's length: 10 before and 17
  // now gives a length of 7. Take it before the first content byte is written.
  CPmsBerWriter& w = *writer_;
  w.write_header(tag, w.written() - before);
  // The overflow flag stays set once raised, so one test after the last write also covers the
  // writes before it.
  return w.overflow() ? PMS_MESSAGE_TOO_BIG : PMS_OK;
}

int CPmsBerEncoder::write_signed(std::uint8_t tag, std::int32_t value) {
  CPmsBerWriter& w = *writer_;
  // The cast keeps the two's complement bits and write_number takes the low bytes that
  // ber_signed_length asks for: -1 becomes 02 01 FF, while 128 needs two bytes, 00 80, to stay
  // positive.
  w.write_number(tag, static_cast<std::uint32_t>(value), ber_signed_length(value));
  return w.overflow() ? PMS_MESSAGE_TOO_BIG : PMS_OK;
}

int CPmsBerEncoder::write_unsigned(std::uint8_t tag, std::uint32_t value) {
  // A fifth byte is the leading zero.
  CPmsBerWriter& w = *writer_;
  // BER integers are signed, so a value with the top bit of its first byte set gets a zero byte in
  // front: 200 goes out as 00 C8, and 0x80000000 as 00 80 00 00 00.
  w.write_number(tag, value, ber_unsigned_length(value));
  return w.overflow() ? PMS_MESSAGE_TOO_BIG : PMS_OK;
}

int CPmsBerEncoder::write_octets(std::uint8_t tag, const std::uint8_t* data, std::size_t length) {
  CPmsBerWriter& w = *writer_;
  // `data` may be null when `length` is 0, as the writer copies nothing then; NULL and the
  // exception values rely on that.
  w.write_element(tag, data, length);
  return w.overflow() ? PMS_MESSAGE_TOO_BIG : PMS_OK;
}

// Writes the OID element of a dotted text: its content made in front, then
// written in one step.
int CPmsBerEncoder::write_oid_text(const char* text) {
  // Names whose content fits 256 bytes need no heap allocation. ber_oid_content reports the full
  // size even when the content does not fit, and that size decides between this array and the
  // vector.
  std::uint8_t local[256];
  std::size_t size = 0;
  bool single_arc = false;
  const std::size_t length = std::strlen(text);
  int result = ber_oid_content(text, length, local, sizeof local, &size, &single_arc);
  if (result != PMS_OK) {
    if (single_arc) log_error("encode error:oid size is 1.");
    return result;
  }
  if (size > sizeof local) {
    std::vector<std::uint8_t> heap(size);
    // The same text has already passed the check above, so this second pass only produces the
    // content, now with room for all of it.
    ber_oid_content(text, length, heap.data(), heap.size(), &size, nullptr);
    return write_octets(TAG_OID, heap.data(), size);
  }
  return write_octets(TAG_OID, local, size);
}

// Writes the community first and the version second, which puts the version in front in the
// finished message. A null community is sent as an empty string.
int CPmsBerEncoder::visit_community_target(CPmsCommunityTarget* target) {
  const char* community = target->community();
  if (community == nullptr) community = "";
  int result = write_octets(TAG_OCTET_STRING, reinterpret_cast<const std::uint8_t*>(community), std::strlen(community));
  if (result != PMS_OK) return result;
  return write_signed(TAG_INTEGER, target->version());
}

int CPmsBerEncoder::visit_usm_target(CPmsUsmTarget*) { return PMS_NOT_SUPPORTED; }

// Encodes with an encoder that lives for this call only. `count` is stored on failure too and then
// tells how many bindings were finished; as the list is coded from its end, those are the last
// bindings of the list, not the first.
int CPmsBerEncoder::encode_message(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsRawPacket* raw,
                                   std::uint32_t* count) {
  CPmsBerEncoder encoder;
  encoder.raw_ = raw;
  int result = encoder.code_message(target, pdu);
  if (count != nullptr) *count = static_cast<std::uint32_t>(encoder.binding_count_);
  return result;
}

int CPmsBerEncoder::code_packet(IPmsSnmpPacket* packet) {
  if (packet == nullptr) return PMS_BAD_ARGUMENT;
  return code_message(packet->target(), packet->pdu());
}

int CPmsBerEncoder::code_message(IPmsSnmpTarget* target, IPmsPdu* pdu) {
  if (raw_ == nullptr || target == nullptr || pdu == nullptr) return PMS_BAD_ARGUMENT;
  // Must be set before code_pdu runs, which picks the trap header and the PDU tag by it.
  version_ = target->version();
  // The writer begins at the end of this block, so the block has to exist before the writer is
  // made. The target's max_size becomes the message limit in this way: running out of room in
  // front is reported as PMS_MESSAGE_TOO_BIG.
  if (!raw_->allocate(target->max_size())) return PMS_NO_MEMORY;
  // A new writer for each message clears the position, the count and the overflow flag left by an
  // earlier one.
  writer_.emplace(raw_);
  binding_count_ = 0;

  // The message reads SEQUENCE, version, community, PDU, so it is built in the opposite order: the
  // PDU, then the target's fields through accept, then the outer header.
  int result = code_pdu(pdu);
  if (result != PMS_OK) return result;
  result = target->accept(this);
  if (result != PMS_OK) return result;
  // Nothing was written before the PDU, so with 0 as the starting count all bytes so far are the
  // content of the outer sequence.
  result = close_element(0, TAG_SEQUENCE);
  if (result != PMS_OK) return result;
  // The message ends at the block's end and in general begins somewhere inside it; the packet is
  // told that offset only once the encoding is complete.
  raw_->set_start(writer_->position());
  return PMS_OK;
}

int CPmsBerEncoder::code_pdu(IPmsPdu* pdu) {
  if (pdu == nullptr) return PMS_BAD_ARGUMENT;
  IPmsVarBindList* list = pdu->bindings();
  // A PDU without a list is given an empty one, which stays attached to it and is encoded as 30
  // 00. The binding list element is thus present in the message even with no bindings.
  if (list == nullptr) {
    int err = PMS_OK;
    list = core_create_varbind_list(&err);
    if (list == nullptr) return err;
    pdu->set_bindings(list);
  }
  // Taken before the bindings, so that the PDU's length covers both the list and the header fields
  // put in front of it.
  std::size_t before = writer_->written();
  int result = code_binding_list(list);
  if (result != PMS_OK) return result;
  if (pdu->type() == PMS_PDU_TRAP)
    result = version_ == PMS_VERSION_1 ? code_v1_trap_header(pdu) : code_v2c_trap_header(pdu);
  else
    result = code_request_header(pdu);
  if (result != PMS_OK) return result;
  return close_element(before, ber_pdu_tag(pdu->type(), version_));
}

int CPmsBerEncoder::code_binding_list(IPmsVarBindList* list) {
  std::size_t before = writer_->written();
  // Runs from the last binding to the first so that they read in list order. `i` is one above the
  // index, which lets the unsigned counter stop at 0: a size of 3 visits 2, 1, 0, and a size of 0
  // visits nothing.
  for (std::size_t i = list->size(); i > 0; --i) {
    int result = code_binding(list->at(i - 1));
    if (result != PMS_OK) return result;
    ++binding_count_;
  }
  return close_element(before, TAG_SEQUENCE);
}

int CPmsBerEncoder::code_binding(IPmsVarBind* binding) {
  if (binding == nullptr || binding->oid() == nullptr || binding->value() == nullptr) return PMS_BAD_ARGUMENT;
  std::size_t before = writer_->written();
  // The value goes first so that the name ends up in front of it. accept calls back the visit
  // method of this encoder that fits the value's class.
  int result = binding->value()->accept(this);
  if (result != PMS_OK) return result;
  result = binding->oid()->as_value()->accept(this);
  if (result != PMS_OK) return result;
  return close_element(before, TAG_SEQUENCE);
}

int CPmsBerEncoder::code_request_header(IPmsPdu* pdu) {
  // Backwards: error-index, error-status, request-id.
  int result = write_signed(TAG_INTEGER, static_cast<std::int32_t>(static_cast<std::uint32_t>(pdu->error_index())));
  // The PDU's status is mapped to its wire code before it is written. Each field is written only
  // if the one behind it succeeded, so the first failure is the code returned.
  if (result == PMS_OK) result = write_signed(TAG_INTEGER, ber_error_status_code(pdu->error_status()));
  if (result == PMS_OK) result = write_signed(TAG_INTEGER, pdu->request_id());
  return result;
}

// Splits the one OID kept in the PDU into the three v1 fields enterprise, generic and specific.
// 1.3.6.1.4.1.99999.0.7 gives enterprise 1.3.6.1.4.1.99999, generic 6 and specific 7. The
// decoder's method of the same name joins them again.
int CPmsBerEncoder::code_v1_trap_header(IPmsPdu* pdu) {
  IPmsValue* stamp = pdu->time_stamp();
  IPmsOid* trap = pdu->enterprise();
  if (stamp == nullptr || trap == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  // Works on a copy because the last two arcs are erased below; the caller's PDU keeps its full
  // trap OID.
  IPmsOid* enterprise = trap->clone(&err);
  if (enterprise == nullptr) return err;

  int result = PMS_OK;
  std::int32_t generic = 6;
  std::int32_t specific = 0;
  std::size_t n = enterprise->size();
  // The size test comes first because n - 2 would wrap for a shorter OID. The arc before the last
  // must be 0, the separator that the decoder puts in.
  if (n < 2 || enterprise->get_element(n - 2, nullptr) != 0) {
    result = PMS_BAD_ARGUMENT;
  } else {
    std::uint32_t last = enterprise->get_element(n - 1, nullptr);
    // `last` has to be read before this, as the erase removes it together with the 0.
    enterprise->erase(n - 2, 2);
    if (enterprise->compare_text(kStandardTrapPrefix, nullptr) == PMS_OID_EQUAL) {
      // A standard trap: 1.3.6.1.6.3.1.1.5.0.(generic + 1), generic 0 to 5.
      if (last < 1 || last > 6)
        result = PMS_BAD_ARGUMENT;
      else
        generic = static_cast<std::int32_t>(last) - 1;
    } else {
      // An arc of 2^31 or more turns negative here and is written as a signed number; the
      // decoder's cast back to unsigned restores it, for example 4294967295 as -1.
      specific = static_cast<std::int32_t>(last);
    }
  }
  // From the end to the front: time stamp, specific, generic, agent address, enterprise. A failure
  // skips the remaining writes but still reaches the release of the copy.
  if (result == PMS_OK) result = stamp->accept(this);
  if (result == PMS_OK) result = write_signed(TAG_INTEGER, specific);
  if (result == PMS_OK) result = write_signed(TAG_INTEGER, generic);
  if (result == PMS_OK) {
    const std::uint8_t agent[4] = {0, 0, 0, 0};
    result = write_octets(TAG_IP_ADDRESS, agent, 4);
  }
  if (result == PMS_OK) result = write_oid_text(enterprise->text());
  enterprise->release();
  return result;
}

int CPmsBerEncoder::visit_oid(CPmsOid* value) {
  std::size_t length = 0;
  // Content bytes that the OID already holds are written as they are; the dotted text is parsed
  // only when there are none.
  if (const std::uint8_t* content = value->encoded(&length)) return write_octets(TAG_OID, content, length);
  return write_oid_text(value->text());
}

int CPmsBerEncoder::visit_octet_string(CPmsOctetString* value) {
  // The tag follows the value's type and not a constant, so a string type other than plain OCTET
  // STRING keeps its own tag.
  return write_octets(static_cast<std::uint8_t>(ber_value_tag(value->type())), value->data(), value->size());
}

int CPmsBerEncoder::visit_integer(CPmsInteger* value) { return write_signed(TAG_INTEGER, value->get_int32(nullptr)); }
int CPmsBerEncoder::visit_null(CPmsNull*) { return write_octets(TAG_NULL, nullptr, 0); }
int CPmsBerEncoder::visit_counter32(CPmsCounter32* value) {
  return write_unsigned(static_cast<std::uint8_t>(PMS_TAG_COUNTER32), value->get_uint32(nullptr));
}
int CPmsBerEncoder::visit_gauge32(CPmsGauge32* value) {
  return write_unsigned(static_cast<std::uint8_t>(PMS_TAG_GAUGE32), value->get_uint32(nullptr));
}
int CPmsBerEncoder::visit_timeticks(CPmsTimeTicks* value) {
  return write_unsigned(static_cast<std::uint8_t>(PMS_TAG_TIMETICKS), value->get_uint32(nullptr));
}

int CPmsBerEncoder::visit_counter64(CPmsCounter64* value) {
  std::uint32_t high = value->get_high32(nullptr);
  std::uint32_t low = value->get_low32(nullptr);
  // A ninth byte is the leading zero.
  CPmsBerWriter& w = *writer_;
  // Both halves are joined so that write_number can take the low bytes it is asked for. With nine
  // bytes it fills the one beyond the 64 bits with zero: a high half of 0x80000000 and a low half
  // of 0 goes out as 46 09 00 80 followed by seven zero bytes.
  w.write_number(TAG_COUNTER64, (static_cast<std::uint64_t>(high) << 32) | low, ber_counter64_length(low, high));
  return w.overflow() ? PMS_MESSAGE_TOO_BIG : PMS_OK;
}

int CPmsBerEncoder::visit_ip_address(CPmsIpAddress* value) {
  return write_octets(TAG_IP_ADDRESS, value->data(), value->size());
}
int CPmsBerEncoder::visit_ipv6_address(CPmsIpv6Address* value) {
  return write_octets(TAG_IPV6_ADDRESS, value->data(), value->size());
}
// A binding that holds such a value fails the whole message, because code_binding and its callers
// pass the code up.
int CPmsBerEncoder::visit_udp_address(CPmsUdpAddress*) { return PMS_NOT_SUPPORTED; }
int CPmsBerEncoder::visit_ipx_address(CPmsIpxAddress*) { return PMS_NOT_SUPPORTED; }
// The type of an exception value doubles as its tag, and the element has no content: type 128 is
// sent as 80 00.
int CPmsBerEncoder::visit_exception(CPmsExceptionValue* value) {
  return write_octets(static_cast<std::uint8_t>(value->type()), nullptr, 0);
}

// ---------------------------------------------------------------------------
// Decoder
// ---------------------------------------------------------------------------
inline int CPmsBerDecoder::read_element(std::uint8_t tag, std::size_t* length, const char* short_log) {
  // Leaves the reader at the first content byte. `length` must not be null, as it is read right
  // after the header.
  if (reader_->read_header(tag, nullptr, length) != PMS_OK) return PMS_MALFORMED;
  // remaining() ends at the current range, which inside a binding is the binding's end. Once this
  // test has passed, a skip of `length` bytes cannot fail, and some callers rely on that by not
  // looking at its result.
  if (*length > reader_->remaining()) {
    if (short_log != nullptr && !quiet_) log_error(short_log);
    return PMS_MALFORMED;
  }
  return PMS_OK;
}

inline int CPmsBerDecoder::read_int32(std::int32_t* value) {
  // The common form, read in place: the tag, a length of 1 to 4 and the
  // content within the range.
  const std::size_t left = reader_->remaining();
  // Three bytes are the least a non-empty INTEGER takes, so p[0] to p[2] may be read. Nothing is
  // consumed until the form is recognised; otherwise read_int32_element starts again at the same
  // tag.
  if (left >= 3 && !reader_->end_flag()) {
    const std::uint8_t* p = reader_->position();
    const std::size_t n = p[1];
    // One byte (a version, an error status or index, a small request-id).
    if (p[0] == TAG_INTEGER && n == 1) {
      reader_->skip(3);
      *value = static_cast<std::int8_t>(p[2]);
      return PMS_OK;
    }
    // For n = 0 the subtraction wraps to a huge number, so one comparison refuses both an empty
    // content and a length above 4, including the long form that begins at 0x80.
    if (p[0] == TAG_INTEGER && n - 1 < 4 && n + 2 <= left) {
      // Starting with all bits set extends a negative number: content FF 7F gives 0xFFFFFF7F,
      // which is -129, while 00 C8 starts from 0 and gives 200.
      std::uint32_t number = (p[2] & 0x80) ? 0xFFFFFFFFu : 0u;
      for (std::size_t i = 0; i < n; ++i) number = (number << 8) | p[2 + i];
      reader_->skip(n + 2);
      *value = static_cast<std::int32_t>(number);
      return PMS_OK;
    }
  }
  return read_int32_element(value);
}

int CPmsBerDecoder::read_int32_element(std::int32_t* value) {
  // Handles what the short path leaves: lengths in long form, an empty content, which reads as 0,
  // and the malformed cases.
  std::size_t length = 0;
  int result = read_element(TAG_INTEGER, &length, nullptr);
  if (result != PMS_OK) return result;
  // An INTEGER of this system is 32 bits: a longer content is not one.
  if (length > 4) return PMS_MALFORMED;
  int code = PMS_OK;
  *value = reader_->read_integer(length, &code);
  return code;
}

inline int CPmsBerDecoder::read_unsigned(std::uint8_t tag, std::uint32_t* value) {
  // read_integer does the work and also refuses five bytes whose first is not zero. Its sign
  // extension means that four bytes 80 00 00 00 without a leading zero still read as 2147483648,
  // but also that a single byte FF reads as 4294967295.
  std::size_t length = 0;
  int result = read_element(tag, &length, nullptr);
  if (result != PMS_OK) return result;
  // Four bytes and at most one leading zero byte.
  if (length > 5) return PMS_MALFORMED;
  int code = PMS_OK;
  *value = static_cast<std::uint32_t>(reader_->read_integer(length, &code));
  return code;
}

inline int CPmsBerDecoder::read_bytes_into(CPmsOctetString* value) {
  std::size_t length = 0;
  int result = read_element(static_cast<std::uint8_t>(value->type()), &length, nullptr);
  if (result != PMS_OK) return result;
  // Taken before the skip, which moves the reader past the content; the pointer goes into the
  // message itself.
  const std::uint8_t* bytes = reader_->position();
  result = reader_->skip(length);
  if (result != PMS_OK) return result;
  return value->set_octets(length == 0 ? nullptr : bytes, length);
}

int CPmsBerDecoder::visit_community_target(CPmsCommunityTarget* target) {
  std::int32_t version = 0;
  // The version precedes the community in the message and must be known before code_pdu, which
  // chooses the trap header by version_.
  int result = read_int32(&version);
  if (result != PMS_OK) return result;
  if (ber_check_version(version) < 0) {
    log_error("decode error: unsupported snmp version.");
    return PMS_MALFORMED;
  }
  version_ = version;
  // The target takes over the received version, replacing the one it was set up with.
  target->set_version(version);
  std::size_t length = 0;
  result = read_element(TAG_OCTET_STRING, &length, nullptr);
  if (result != PMS_OK) return result;
  // The bytes up to a first NUL become the community text: a short one
  // straight from the message.
  if (length < 128) {
    const char* bytes = reinterpret_cast<const char*>(reader_->position());
    if (reader_->skip(length) != PMS_OK) return PMS_MALFORMED;
    // The search stops at the element's end, so no terminator is needed in the message: the bytes
    // of "public", a NUL and "x" give a community of 6 characters.
    const void* nul = length == 0 ? nullptr : std::memchr(bytes, 0, length);
    return target->set_community(
        bytes, nul == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(nul) - bytes));
  }
  int code = PMS_OK;
  IPmsString* community = reader_->read_octets(length, &code);
  if (community == nullptr) return code;
  result = target->set_community(community->text() != nullptr ? community->text() : "");
  community->release();
  return result;
}

int CPmsBerDecoder::visit_usm_target(CPmsUsmTarget*) { return PMS_NOT_SUPPORTED; }

// Order matters: the header creates the reader, the target consumes version and community through
// visit_community_target, and only then does the reader stand at the PDU. `raw` and `target` must
// not be null; a null `pdu` is answered by code_pdu.
int CPmsBerDecoder::decode_message(IPmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  CPmsBerDecoder decoder;
  decoder.raw_ = raw;
  int result = decoder.read_message_header();
  if (result != PMS_OK) return result;
  result = target->accept(&decoder);
  if (result != PMS_OK) return result;
  return decoder.code_pdu(pdu);
}

int CPmsBerDecoder::read_message_header() {
  reader_.emplace(raw_);
  std::size_t length = 0;
  if (reader_->read_header(TAG_SEQUENCE, nullptr, &length) != PMS_OK) return PMS_MALFORMED;
  // The whole message is the header bytes read so far plus the announced content: 30 27 gives 2 +
  // 39 = 41. The sum is made in 64 bits, so a large announced length cannot wrap.
  std::uint64_t total = static_cast<std::uint64_t>(reader_->position() - reader_->start()) + length;
  std::uint64_t received = CPmsRawPacket::of(raw_)->length();
  if (total < received) {
    log_info("received packet is redundancy. be cut down.");
    // Bytes after the message are ignored by ending the range here. The exact length tests for the
    // PDU and the binding list compare with remaining() and would fail otherwise.
    reader_->set_end(reader_->start() + total);
  } else if (total > received) {
    log_error("decode error: lack of received packet. can't go on decoding any more.");
    return PMS_MALFORMED;
  }
  return PMS_OK;
}

int CPmsBerDecoder::code_packet(IPmsSnmpPacket* packet) {
  if (packet == nullptr || raw_ == nullptr) return PMS_BAD_ARGUMENT;
  int header = read_message_header();
  if (header != PMS_OK) return header;

  IPmsSnmpTarget* target = packet->target();
  if (target == nullptr) {
    // -1 stands for no kind chosen, in which case a packet without a target cannot be decoded.
    if (target_kind_ == -1) {
      log_error("decode error: unknown translate type.");
      return PMS_BAD_ARGUMENT;
    }
    int err = PMS_OK;
    target = core_create_target(target_kind_, &err);
    if (target == nullptr) return err;
    // Attached before the contents are read, so after a later failure the packet keeps a target
    // that may be only partly filled; the same goes for the PDU below.
    packet->set_target(target);
  }
  IPmsPdu* pdu = packet->pdu();
  if (pdu == nullptr) {
    int err = PMS_OK;
    pdu = core_create_pdu(&err);
    if (pdu == nullptr) return err;
    packet->set_pdu(pdu);
  }
  int result = target->accept(this);
  if (result != PMS_OK) return result;
  return code_pdu(pdu);
}

int CPmsBerDecoder::code_pdu(IPmsPdu* pdu) {
  if (pdu == nullptr) return PMS_BAD_ARGUMENT;
  CPmsPdu* core_pdu = CPmsPdu::of(pdu);
  int code = PMS_OK;
  std::uint8_t tag = reader_->read_byte(&code);
  if (code != PMS_OK) return PMS_MALFORMED;
  std::int32_t type = ber_pdu_type(tag);
  if (type < 0) {
    log_error("decode error: unknown pdu type.");
    return PMS_MALFORMED;
  }
  // Fields are stored as they are read, so a message that fails further on has already changed the
  // PDU.
  core_pdu->set_type(type);
  std::size_t length = reader_->read_length(&code);
  // The PDU is the last element of the message and must fill the rest exactly; both a shorter and
  // a longer length are refused.
  if (code != PMS_OK || length != reader_->remaining()) {
    log_error("decode error: pdu length is wrong.");
    return PMS_MALFORMED;
  }
  int result = PMS_OK;
  if (type == PMS_PDU_TRAP)
    result = version_ == PMS_VERSION_1 ? code_v1_trap_header(pdu) : code_v2c_trap_header(pdu);
  else
    result = read_request_header(core_pdu);
  // With header_only_ set, decoding stops here and the PDU's bindings stay untouched.
  if (result != PMS_OK || header_only_) return result;

  IPmsVarBindList* list = core_pdu->bindings();
  if (list == nullptr) {
    int err = PMS_OK;
    list = core_create_varbind_list(&err);
    if (list == nullptr) return err;
    core_pdu->set_bindings(list);
  }
  CPmsVarBindList* core_list = CPmsVarBindList::of(list);
  result = read_binding_list(core_list);
  if (result != PMS_OK) return result;
  // Traps carry no error fields and the trap headers do not set any, so their bindings are marked
  // with 0 whatever the PDU held before.
  if (type != PMS_PDU_TRAP && core_pdu->error_status() != 0)
    core_list->mark_error(core_pdu->error_status(), core_pdu->error_index());
  else
    core_list->mark_all(0);
  return PMS_OK;
}

int CPmsBerDecoder::code_binding_list(IPmsVarBindList* list) { return read_binding_list(CPmsVarBindList::of(list)); }

int CPmsBerDecoder::read_binding_list(CPmsVarBindList* list) {
  std::size_t length = 0;
  if (reader_->read_header(TAG_SEQUENCE, nullptr, &length) != PMS_OK) return PMS_MALFORMED;
  // The list closes the PDU, so its length must match what is left to the byte. The loop below can
  // then run until nothing remains.
  if (length != reader_->remaining()) {
    log_error("decode error: length of var bind list is wrong.");
    return PMS_MALFORMED;
  }
  // The list's own bindings are read over first; past them each binding is
  // appended (a kept binding decoded again stays at its place), so the size
  // asked once tells them apart.  An appended one is the list's spare, else
  // one the thread keeps, else a new one.
  const std::size_t own = list->size();
  // Also the index of the binding being read, and in the end the size the list is cut to: a list
  // that held 5 bindings and receives 3 loses its last 2.
  std::size_t count = 0;
  while (reader_->remaining() > 0) {
    IPmsVarBind* binding = nullptr;
    int result = PMS_OK;
    if (count < own) {
      binding = list->at(count);
      if (binding == nullptr) return PMS_BAD_ARGUMENT;
      result = read_binding(CPmsVarBind::of(binding));
    } else if ((binding = list->take_spare()) != nullptr || (binding = pms_take_kept_binding()) != nullptr) {
      // Appended before it is read, so that a decoding failure leaves it with the list. Only a
      // failed append has to release it here.
      if ((result = list->append(binding)) != PMS_OK) {
        binding->release();
        return result;
      }
      // The list holds exactly `count` bindings before the append, so `count` is the index of the
      // new one.
      result = read_kept_binding(list, count, CPmsVarBind::of(binding));
    } else {
      binding = core_create_varbind(&result);
      if (binding == nullptr) return result;
      if ((result = list->append(binding)) != PMS_OK) {
        binding->release();
        return result;
      }
      result = read_binding(CPmsVarBind::of(binding));
    }
    if (result != PMS_OK) return result;
    ++count;
  }
  while (list->size() > count) list->remove(list->size() - 1, nullptr);
  return PMS_OK;
}

// A kept binding, at `index` in the list, holds another message's OID and
// value, which decoding overwrites as it does a request's own.  Where that
// would not leave what a new binding holds (a failure, an empty string that
// keeps its buffer), the binding is decoded again as a new one; the first
// try logs nothing.
int CPmsBerDecoder::read_kept_binding(CPmsVarBindList* list, std::size_t index, CPmsVarBind* binding) {
  // The mark holds position, end and end flag, since a failed try can change all three: it moves
  // the reader, may leave the range narrowed to the binding and may raise the end flag.
  const CPmsBerReader::Mark mark = reader_->mark();
  quiet_ = true;
  int result = read_binding(binding);
  // Reset before the result is looked at, so that no path leaves later messages without their
  // logs.
  quiet_ = false;
  if (result == PMS_OK) {
    // The value read has the tag read.
    if (value_tag_ != TAG_OCTET_STRING && value_tag_ != PMS_TAG_OPAQUE) return PMS_OK;
    // Only string types need the further look: a string of size 0 that still returns a buffer
    // differs from a new empty one and is read again. A non-empty string is kept.
    IPmsValue* value = binding->value();
    std::size_t length = 0;
    if (value->size() != 0 || value->get_octets(&length, nullptr) == nullptr) return PMS_OK;
  }
  // The binding is the last of the list, so removing it and appending a new one keeps the place in
  // the order.
  list->remove(index, nullptr);
  reader_->restore(mark);
  IPmsVarBind* fresh = core_create_varbind(&result);
  if (fresh == nullptr) return result;
  if ((result = list->append(fresh)) != PMS_OK) {
    fresh->release();
    return result;
  }
  // This try is the final one: it logs normally, and its failure is the result of the whole list.
  return read_binding(CPmsVarBind::of(fresh));
}

int CPmsBerDecoder::code_binding(IPmsVarBind* binding) { return read_binding(CPmsVarBind::of(binding)); }

int CPmsBerDecoder::read_binding(CPmsVarBind* binding) {
  std::size_t length = 0;
  if (reader_->read_header(TAG_SEQUENCE, nullptr, &length) != PMS_OK) return PMS_MALFORMED;
  // A binding lies inside its list: it may not claim more than is left.
  if (length > reader_->remaining()) return PMS_MALFORMED;
  const std::uint8_t* outer_end = reader_->end();
  const std::uint8_t* binding_end = reader_->position() + length;
  // Narrows the range so that neither the name nor the value can read into the next binding, even
  // with a length that would still fit the list.
  reader_->set_end(binding_end);

  int result = PMS_OK;
  IPmsOid* oid = binding->oid();
  if (oid == nullptr) {
    oid = core_create_oid(&result);
    if (oid == nullptr) return result;
    binding->set_oid(oid);
  }
  // The core's only OID class.
  result = visit_oid(static_cast<CPmsOid*>(oid));
  if (result == PMS_OK) {
    int code = PMS_OK;
    // Only looks at the tag, because the visit method chosen by it reads the element from its tag
    // on.
    std::uint8_t tag = reader_->peek_byte(&code);
    if (code != PMS_OK) {
      result = PMS_MALFORMED;
    } else if (ber_check_value_tag(tag) == 0xFFFF) {
      if (!quiet_) log_error("decode error: unknown asn type.");
      result = PMS_MALFORMED;
    } else {
      value_tag_ = tag;
      IPmsValue* value = binding->value();
      // A value of the same type is overwritten in place; any other is replaced by a new one. This
      // match is also what makes the casts in read_value right.
      if (value == nullptr || value->type() != tag) {
        value = core_create_value(tag, &result);
        if (value != nullptr) binding->set_value(value);
      }
      if (value != nullptr) result = read_value(value, tag);
    }
  }
  // Bytes left between the value and the binding's end make it malformed; they are not skipped.
  if (result == PMS_OK && reader_->position() != binding_end) {
    if (!quiet_) log_error("decode error: length of var bind is wrong.");
    result = PMS_MALFORMED;
  }
  // Widened again for failures as well as for success, so the caller's loop sees the rest of the
  // list.
  reader_->set_end(outer_end);
  return result;
}

// The value of the tag read: the most common classes are visited directly
// (the factory makes one class for each of these tags), the others through
// the value.
int CPmsBerDecoder::read_value(IPmsValue* value, std::uint8_t tag) {
  switch (tag) {
    case TAG_NULL:
      return visit_null(static_cast<CPmsNull*>(value));
    case TAG_INTEGER:
      return visit_integer(static_cast<CPmsInteger*>(value));
    case TAG_OCTET_STRING:
      return visit_octet_string(static_cast<CPmsOctetString*>(value));
    case TAG_OID:
      return visit_oid(static_cast<CPmsOid*>(value));
    case PMS_TAG_TIMETICKS:
      return visit_timeticks(static_cast<CPmsTimeTicks*>(value));
    default:
      return value->accept(this);
  }
}

int CPmsBerDecoder::code_request_header(IPmsPdu* pdu) { return read_request_header(CPmsPdu::of(pdu)); }

int CPmsBerDecoder::read_request_header(CPmsPdu* pdu) {
  std::int32_t request_id = 0;
  std::int32_t error_status = 0;
  std::int32_t error_index = 0;
  int result = read_int32(&request_id);
  if (result != PMS_OK) return result;
  pdu->set_request_id(request_id);
  // The status is checked before it is stored, so the PDU does not take one outside 0 to 18; the
  // request-id read before it has been stored by then.
  if ((result = read_int32(&error_status)) != PMS_OK) return result;
  if (ber_check_error_status(error_status) < 0) {
    log_error("decode error: error_status's value is wrong.");
    return PMS_MALFORMED;
  }
  pdu->set_error_status(error_status);
  if ((result = read_int32(&error_index)) != PMS_OK) return result;
  pdu->set_error_index(static_cast<std::uint32_t>(error_index));
  return PMS_OK;
}

int CPmsBerDecoder::code_v1_trap_header(IPmsPdu* pdu) {
  int err = PMS_OK;
  IPmsOid* enterprise = pdu->enterprise();
  if (enterprise == nullptr) {
    enterprise = core_create_oid(&err);
    if (enterprise == nullptr) return err;
    pdu->set_enterprise(enterprise->as_value());
  }
  // Reads the enterprise into the PDU's own OID, which the arcs appended below then turn into the
  // full trap OID.
  int result = enterprise->as_value()->accept(this);
  if (result != PMS_OK) return result;

  // The agent address is read into a temporary value only to check it and move past it; it is not
  // kept in the PDU.
  IPmsValue* agent = core_create_value(PMS_TAG_IP_ADDRESS, &err);
  if (agent == nullptr) return err;
  result = agent->accept(this);
  agent->release();
  if (result != PMS_OK) return result;

  std::int32_t generic = 0;
  std::int32_t specific = 0;
  if ((result = read_int32(&generic)) != PMS_OK) return result;
  if ((result = read_int32(&specific)) != PMS_OK) return result;
  // An enterprise-specific trap gets 0 and the specific number appended: enterprise
  // 1.3.6.1.4.1.99999 with specific 7 becomes 1.3.6.1.4.1.99999.0.7.
  if (generic == 6) {
    if ((result = enterprise->append_arc(0)) != PMS_OK) return result;
    if ((result = enterprise->append_arc(static_cast<std::uint32_t>(specific))) != PMS_OK) return result;
  } else if (generic >= 0 && generic < 6) {
    // For a standard trap the received enterprise is replaced: generic 2 gives
    // 1.3.6.1.6.3.1.1.5.0.3. The added 1 matches the one the encoder takes off.
    enterprise->as_value()->parse(kStandardTrapBase);
    if ((result = enterprise->append_arc(static_cast<std::uint32_t>(generic + 1))) != PMS_OK) return result;
  } else {
    // Negative numbers end here as well as those above 6.
    log_error("decode error: generic trap No. > 6. ");
    return PMS_MALFORMED;
  }

  IPmsValue* stamp = pdu->time_stamp();
  if (stamp == nullptr) {
    stamp = core_create_value(PMS_TAG_TIMETICKS, &err);
    if (stamp == nullptr) return err;
    pdu->set_time_stamp(stamp);
  }
  return stamp->accept(this);
}

int CPmsBerDecoder::visit_oid(CPmsOid* value) {
  std::size_t length = 0;
  int result = read_element(TAG_OID, &length, "decode error. oid format is wrong.");
  if (result != PMS_OK) return result;
  // An empty content is accepted and gives an empty OID. It has to return here, as the scan looks
  // at the content's last byte.
  if (length == 0) {
    value->clear();
    return PMS_OK;
  }
  const std::uint8_t* p = reader_->position();
  reader_->skip(length);
  // The sub-identifiers are checked and counted here; the OID makes its text
  // from them.  What fails leaves the OID empty.
  const BerOidScan scan = ber_scan_oid(p, length, reader_->start(), reader_->end());
  // Sub-identifiers of at most four bytes hold at most 28 bits: they are
  // counted by their last bytes.  The content serves as the OID's encoding
  // when it is in its shortest form: no sub-identifier begins with a byte of
  // no bits.  A longer sub-identifier, or a last one cut short, is read
  // number by number below.
  const bool number_by_number = scan.long_run || scan.cut_short;
  // In the common case the scan has already done the work, and the loop starts at its own end.
  // Content 2B 06 01 81 00 has four ending bytes, hence five arcs: 1.3.6.1.128.
  std::size_t count = number_by_number ? 0 : scan.ends;
  bool shortest = number_by_number || !scan.padded;
  for (std::size_t i = number_by_number ? 0 : length; i < length;) {
    // One sub-identifier: seven bits a byte while bit 7 is set.
    std::uint8_t byte = p[i++];
    // Only the first byte of a sub-identifier is tested: 80 01 is padded, while the 80 inside 81
    // 80 00 carries real zero bits.
    if (byte == 0x80) shortest = false;
    std::uint32_t number = byte & 0x7Fu;
    while ((byte & 0x80) != 0) {
      // It runs past the element, or beyond 32 bits.
      if (i == length || number > (0xFFFFFFFFu >> 7)) {
        value->clear();
        return PMS_MALFORMED;
      }
      byte = p[i++];
      // The test above keeps this shift within 32 bits: 8F FF FF FF 7F is just 0xFFFFFFFF, while
      // 90 80 80 80 00 is refused before its last byte is added.
      number = (number << 7) | (byte & 0x7Fu);
    }
    ++count;
  }
  // The first sub-identifier holds two arcs.  Longer than an SNMP name may
  // be: an agent that answers every name with a longer one would otherwise
  // keep a walk going.
  ++count;
  if (count > PMS_MAX_OID_ARCS) {
    value->clear();
    return PMS_MALFORMED;
  }
  // `shortest` tells the OID whether these bytes may serve as its encoding, which visit_oid of the
  // encoder would send again unchanged.
  return value->set_decoded_content(p, length, count, shortest);
}

int CPmsBerDecoder::visit_octet_string(CPmsOctetString* value) { return read_bytes_into(value); }

int CPmsBerDecoder::visit_integer(CPmsInteger* value) {
  std::int32_t number = 0;
  int result = read_int32(&number);
  // The value is changed only after a successful read; on failure it keeps its old number, as the
  // counter, gauge and timeticks visitors below do.
  if (result == PMS_OK) value->set_int32(number);
  return result;
}

int CPmsBerDecoder::visit_null(CPmsNull*) {
  std::size_t length = 0;
  int result = read_element(TAG_NULL, &length, nullptr);
  if (result != PMS_OK) return result;
  // A NULL with content is malformed. The reader then still stands at that content, which does not
  // matter since the failure ends the binding.
  return length == 0 ? PMS_OK : PMS_MALFORMED;
}

int CPmsBerDecoder::visit_counter32(CPmsCounter32* value) {
  std::uint32_t number = 0;
  int result = read_unsigned(static_cast<std::uint8_t>(PMS_TAG_COUNTER32), &number);
  if (result == PMS_OK) value->set_uint32(number);
  return result;
}

int CPmsBerDecoder::visit_gauge32(CPmsGauge32* value) {
  std::uint32_t number = 0;
  int result = read_unsigned(static_cast<std::uint8_t>(PMS_TAG_GAUGE32), &number);
  if (result == PMS_OK) value->set_uint32(number);
  return result;
}

int CPmsBerDecoder::visit_timeticks(CPmsTimeTicks* value) {
  std::uint32_t number = 0;
  int result = read_unsigned(static_cast<std::uint8_t>(PMS_TAG_TIMETICKS), &number);
  if (result == PMS_OK) value->set_uint32(number);
  return result;
}

int CPmsBerDecoder::visit_counter64(CPmsCounter64* value) {
  std::size_t length = 0;
  int result = read_element(TAG_COUNTER64, &length, "decode error: counter64 format is wrong.");
  if (result != PMS_OK) return result;
  const std::uint8_t* p = reader_->position();
  reader_->skip(length);
  // Eight bytes and at most one leading zero byte.
  if (length > 9 || (length == 9 && p[0] != 0)) return PMS_MALFORMED;
  // Built without sign extension, unlike the 32-bit unsigned types: a single byte FF reads as 255.
  // An empty content reads as 0.
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < length; ++i) number = (number << 8) | p[i];
  value->set_high32(static_cast<std::uint32_t>(number >> 32));
  value->set_low32(static_cast<std::uint32_t>(number));
  return PMS_OK;
}

int CPmsBerDecoder::visit_ip_address(CPmsIpAddress* value) { return read_bytes_into(value); }
int CPmsBerDecoder::visit_ipv6_address(CPmsIpv6Address*) { return PMS_NOT_SUPPORTED; }
int CPmsBerDecoder::visit_udp_address(CPmsUdpAddress*) { return PMS_NOT_SUPPORTED; }
int CPmsBerDecoder::visit_ipx_address(CPmsIpxAddress*) { return PMS_NOT_SUPPORTED; }

// The expected tag is the value's own type, which read_binding has matched with the tag in the
// message; only an empty content is accepted.
int CPmsBerDecoder::visit_exception(CPmsExceptionValue* value) {
  std::size_t length = 0;
  int result = read_element(static_cast<std::uint8_t>(value->type()), &length, nullptr);
  if (result != PMS_OK) return result;
  return length == 0 ? PMS_OK : PMS_MALFORMED;
}

// ---------------------------------------------------------------------------
// Factory
// ---------------------------------------------------------------------------
IPmsMessageCodec* CPmsTransStreamFactory::create_encoder(int* status) {
  // The allocation reports failure by null instead of throwing, and `status` then says
  // PMS_NO_MEMORY. The new codec is the caller's; the factory keeps no reference to it.
  IPmsMessageCodec* codec = new (std::nothrow) CPmsBerEncoder;
  pms_set_err(status, codec == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return codec;
}

IPmsMessageCodec* CPmsTransStreamFactory::create_decoder(int* status) {
  IPmsMessageCodec* codec = new (std::nothrow) CPmsBerDecoder;
  pms_set_err(status, codec == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return codec;
}

namespace {
// Constant-initialised: asking for it costs no guard on every message.
constinit CPmsTransStreamFactory g_trans_stream_factory;
}  // namespace

// Hands out the one static factory, so the pointer stays good for the life of the program and must
// not be deleted.
IPmcCodecFactory* core_trans_stream_factory() { return &g_trans_stream_factory; }
