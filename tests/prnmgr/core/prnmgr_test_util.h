// Helpers of the printer-management core tests: byte vectors, hand-built BER,
// messages through the codec registry, and a sink that keeps log lines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pmc_log_impl.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_snmp.h"

namespace prnmgr_test {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that a test can write 0xFF without a cast; each number is cut to its low eight
// bits.
inline Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += ' ';
    // The high nibble comes first, so byte 0x2B prints as "2B"; an empty vector gives an empty
    // string.
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

// A BER element with a definite length in the shortest form.
inline Bytes Tlv(int tag, const Bytes& content) {
  // The tag is one byte, so multi-byte tag numbers cannot be built here.
  Bytes out{static_cast<std::uint8_t>(tag)};
  std::size_t n = content.size();
  // The short form holds lengths 0 to 127 in a single byte, since the top bit of that byte marks
  // the long form.
  if (n < 128) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    Bytes len;
    // Each pass puts the next higher byte in front, which leaves the length big-endian. For 300
    // (0x12C) it inserts 2C, then 01, and the line after the loop writes 82 before them: 82 01 2C.
    for (; n; n >>= 8) len.insert(len.begin(), static_cast<std::uint8_t>(n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(0x80 | len.size()));
    out.insert(out.end(), len.begin(), len.end());
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// Builds the shortest two's complement content, low byte first. The loop ends only when the rest
// is pure sign and the front byte's top bit agrees with it: 127 gives 7F, 128 needs a leading zero
// and gives 00 80, -1 gives FF and -129 gives FF 7F.
inline Bytes Int(std::int64_t v) {
  Bytes content;
  do {
    content.insert(content.begin(), static_cast<std::uint8_t>(v & 0xFF));
    // Counts on the right shift keeping the sign, so that a negative v settles at -1 and the loop
    // ends.
    v >>= 8;
  } while (!((v == 0 && !(content.front() & 0x80)) || (v == -1 && (content.front() & 0x80))));
  return Tlv(0x02, content);
}

inline Bytes Str(const std::string& s) { return Tlv(0x04, Bytes(s.begin(), s.end())); }

// sysObjectID.0
inline Bytes SysObjectIdOid() { return B({0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00}); }

// Both arguments are complete elements already, such as the results of SysObjectIdOid() and Str().
inline Bytes Binding(const Bytes& oid, const Bytes& value) { return Tlv(0x30, Cat({oid, value})); }

// The bindings are Binding() results joined with Cat(), or empty; the SEQUENCE around the list is
// added here. In a GetBulk the status and index places carry non-repeaters and max-repetitions.
inline Bytes RequestPdu(int tag, std::int64_t id, std::int64_t status, std::int64_t index, const Bytes& bindings) {
  return Tlv(tag, Cat({Int(id), Int(status), Int(index), Tlv(0x30, bindings)}));
}

// The version is the number on the wire, which is 0 for SNMPv1 and 1 for SNMPv2c.
inline Bytes Message(int version, const std::string& community, const Bytes& pdu) {
  return Tlv(0x30, Cat({Int(version), Str(community), pdu}));
}

// A raw buffer holding a copy of the bytes.
inline IPmsRawPacket* Raw(const Bytes& bytes) {
  // The caller gets the buffer and must release it, as Decode() does.
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  raw->allocate(bytes.size());
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), raw->base());
  return raw;
}

// Reads from start(), not from base() where Raw() writes, so anything in front of the message is
// left out.
inline Bytes MessageOf(IPmsRawPacket* raw) { return Bytes(raw->start(), raw->start() + raw->length()); }

inline CPmsCommunityTarget* Community(const char* community, int version = PMS_VERSION_1, std::size_t max = 1400) {
  CPmsCommunityTarget* t = core_create_community_target(nullptr);
  t->set_community(community);
  t->set_version(version);
  t->set_max_size(max);
  return t;
}

inline IPmsOid* Oid(const char* text) { return core_create_oid_from_text(text, nullptr); }

// Encodes through the registry; the result code goes to *result.
inline Bytes Encode(IPmsPdu* pdu, IPmsSnmpTarget* target, int* result = nullptr, std::uint32_t* count = nullptr) {
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  int r = codec_registry()->encode(pdu, target, raw, count);
  if (result) *result = r;
  // A failed encode gives an empty vector, so a test that expects a failure should look at the
  // result code.
  Bytes out = r == 0 ? MessageOf(raw) : Bytes{};
  raw->release();
  return out;
}

// Decodes into the given PDU and target (either may be null: made with kind 0).
inline int Decode(const Bytes& bytes, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  IPmsRawPacket* raw = Raw(bytes);
  int r = codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY);
  raw->release();
  return r;
}

// A sink that keeps every line it is given.
class CaptureSink : public IPmcLogSink {
 public:
  explicit CaptureSink(const char* name = "capture") : name_(name) {}
  int query_interface(const char* id, void** out) override {
    // The casts select the base pointer that belongs to each id; the count passed below has to
    // match the number of entries.
    const PmcInterfaceEntry entries[] = {{PMC_IID_COMPONENT, static_cast<IPmcComponent*>(this)},
                                         {PMC_IID_LOG_SINK, static_cast<IPmcLogSink*>(this)}};
    return pmc_query_table(entries, 2, id, out);
  }
  int query_interface_2(const char* id, void** out) override { return query_interface(id, out); }
  int reserved() override { return -5; }
  // Does nothing, so the sink belongs to the test that made it and may be a local variable.
  void release() override {}
  const char* kind() override { return "capture"; }
  const char* name() override { return name_.c_str(); }
  int write_line(const char* text) override {
    lines.emplace_back(text);
    // The line is kept whatever the value; a test sets the field to make the sink report another
    // code.
    return result;
  }
  // Compares only the end of each line, so a test need not know what the log puts in front of the
  // message.
  bool HasLineEndingWith(const std::string& tail) const {
    for (const std::string& l : lines)
      if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0) return true;
    return false;
  }

  std::vector<std::string> lines;
  int result = 0;

 private:
  std::string name_;
};

// Sends every channel's lines of every level to the sink (through "All").
inline void CaptureAllLogs(CaptureSink* sink) {
  IPmcLogChannel* all = pmc_log_manager(nullptr)->get_channel("All", nullptr);
  all->set_level_mask(PMC_LOG_ALL);
  all->add_sink(sink);
}

}  // namespace prnmgr_test
