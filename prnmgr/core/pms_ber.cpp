/*
 * Encodes and decodes the BER parts of SNMP messages: base-128 numbers, lengths, octet strings,
 * object identifiers and PDU tags. The writer continues at the raw packet's current size, and the
 * reader moves a position through bytes it does not own, reporting through a code pointer.
 * ber_oid_content() checks the syntax of the whole text before it encodes the first arc, and it
 * counts bytes even where they do not fit, so a caller can learn the size needed.
 */
#include "prnmgr/core/pms_ber.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------
CPmsBerWriter::CPmsBerWriter(IPmsRawPacket* raw)
    : base_(raw->base()), pos_(raw->size()), overflow_(false), written_(0) {}

std::size_t CPmsBerWriter::write_base128(std::uint32_t number) {
  // Seven bits a byte, the last byte first; all but the last carry bit 7.
  std::uint8_t bytes[5];
  std::size_t n = 0;
  // The low group comes out first, so the buffer is filled from its end: 311 puts 37 in bytes[4]
  // and 82 in bytes[3], written as 82 37. The body runs at least once, which gives zero its single
  // byte, and five groups of seven bits cover 32 bits.
  do {
    bytes[4 - n] = static_cast<std::uint8_t>((number & 0x7F) | (n == 0 ? 0 : 0x80));
    number >>= 7;
    ++n;
  } while (number != 0);
  write_bytes(bytes + 5 - n, n);
  return n;
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------
CPmsBerReader::CPmsBerReader(IPmsRawPacket* raw)
    : block_end_(CPmsRawPacket::of(raw)->base() + CPmsRawPacket::of(raw)->size()),
      start_(CPmsRawPacket::of(raw)->start()),
      pos_(start_),
      end_(block_end_),
      end_flag_(false) {}

// The bytes are borrowed and must stay in place while the reader is used.
CPmsBerReader::CPmsBerReader(const std::uint8_t* data, std::size_t length)
    : block_end_(data + length), start_(data), pos_(data), end_(data + length), end_flag_(false) {}

std::size_t CPmsBerReader::read_long_length(int* code) {
  int c = PMS_OK;
  std::uint8_t first = read_byte(&c);
  if (c != PMS_OK) {
    pms_set_err(code, c);
    return 0;
  }
  if (first < 0x80) {
    pms_set_err(code, PMS_OK);
    return first;
  }
  if (first == 0x80) {  // indefinite form: refused
    pms_set_err(code, PMS_MALFORMED);
    return 0;
  }
  // The low seven bits count the length bytes that follow: 82 01 2C means two bytes and a length
  // of 300. The top byte is tested before each shift, so no set bit is lost, while leading zero
  // bytes are accepted. Comparing the result with the bytes left is up to its user, as
  // read_octets() does with its count.
  std::size_t n = first & 0x7F;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t byte = read_byte(&c);
    // A length that needs more than 32 bits cannot describe an SNMP message.
    if (c != PMS_OK || (length >> 24) != 0) {
      pms_set_err(code, PMS_MALFORMED);
      return 0;
    }
    length = (length << 8) | byte;
  }
  pms_set_err(code, PMS_OK);
  return length;
}

IPmsString* CPmsBerReader::read_octets(std::size_t count, int* code) {
  int c = PMS_OK;
  IPmsString* text = core_create_string(&c);
  if (text == nullptr) {
    pms_set_err(code, PMS_NO_MEMORY);
    return nullptr;
  }
  // Too few bytes sets end_flag_ without moving the position, and from then on this method refuses
  // even a count that would fit.
  if (end_flag_ || remaining() < count) {
    end_flag_ = true;
    text->release();
    pms_set_err(code, PMS_MALFORMED);
    return nullptr;
  }
  c = text->assign(pos_, count);
  // Moved before the result of the copy is tested, so the position is past the octets even when
  // the copy failed.
  pos_ += count;
  if (c != PMS_OK) {
    text->release();
    pms_set_err(code, c);
    return nullptr;
  }
  pms_set_err(code, PMS_OK);
  return text;
}


// ---------------------------------------------------------------------------
// Object identifiers
// ---------------------------------------------------------------------------
namespace {

// Appends a sub-identifier where it fits; counts its bytes anyway.
void put_base128(std::uint32_t number, std::uint8_t* out, std::size_t capacity, std::size_t* size) {
  std::uint8_t bytes[5];
  const std::size_t n = ber_base128(number, bytes);
  // Copied whole or not at all. After the first one that does not fit, *size is above capacity and
  // stays there, so no later one is written behind a gap.
  if (*size + n <= capacity) std::memcpy(out + *size, bytes, n);
  *size += n;
}

}  // namespace

// Writes the highest group first, so the length is counted before any byte is stored: 840 needs
// two groups and becomes 86 48. The output must have room for up to five bytes.
std::size_t ber_base128(std::uint32_t number, std::uint8_t* out) {
  std::size_t n = 1;
  for (std::uint32_t rest = number >> 7; rest != 0; rest >>= 7) ++n;
  for (std::size_t i = 0; i < n; ++i) {
    const auto group = static_cast<std::uint8_t>((number >> (7 * (n - 1 - i))) & 0x7F);
    out[i] = static_cast<std::uint8_t>(group | (i + 1 < n ? 0x80 : 0));
  }
  return n;
}

int ber_oid_content(const char* text, std::size_t length, std::uint8_t* out, std::size_t capacity, std::size_t* size,
                    bool* single_arc) {
  *size = 0;
  if (single_arc != nullptr) *single_arc = false;
  if (length == 0) return PMS_OK;
  // Syntax and arc count first: arcs of decimal digits joined by single dots.
  std::size_t arcs = 1;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '.') {
      // Refuses a leading, a trailing and a doubled dot, so the loop below finds at least one
      // digit in each arc.
      if (i == 0 || i + 1 == length || text[i - 1] == '.') return PMS_BAD_ARGUMENT;
      ++arcs;
    } else if (c < '0' || c > '9') {
      return PMS_BAD_ARGUMENT;
    }
  }
  if (arcs == 1) {
    // The return code is the same as for bad syntax; this flag is what tells a lone number such as
    // "1" apart.
    if (single_arc != nullptr) *single_arc = true;
    return PMS_BAD_ARGUMENT;
  }
  std::size_t i = 0;
  std::uint64_t first = 0;
  for (std::size_t index = 0; index < arcs; ++index) {
    std::uint64_t arc = 0;
    for (; i < length && text[i] != '.'; ++i) {
      arc = arc * 10 + static_cast<std::uint64_t>(text[i] - '0');
      // Tested after each digit, which keeps the 64-bit product from overflowing however long the
      // text is.
      if (arc > 0xFFFFFFFFull) return PMS_BAD_ARGUMENT;  // an arc must fit 32 bits
    }
    ++i;  // the dot
    if (index == 0) {
      first = arc * 40;
    } else if (index == 1) {
      first += arc;
      // The joined value needs its own limit, as two valid arcs can exceed 32 bits together:
      // "107374182.15" gives exactly 4294967295 and passes, "107374182.16" does not.
      if (first > 0xFFFFFFFFull) return PMS_BAD_ARGUMENT;
      put_base128(static_cast<std::uint32_t>(first), out, capacity, size);
    } else {
      put_base128(static_cast<std::uint32_t>(arc), out, capacity, size);
    }
  }
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
std::uint8_t ber_pdu_tag(std::int32_t pdu_type, std::int32_t version) {
  // Type 4 has two tags, chosen by version; ber_pdu_type() maps both back to 4. Other types go
  // into the low bits, so 3 gives A3.
  if (pdu_type == 4) return version == 1 ? 0xA7 : 0xA4;
  return static_cast<std::uint8_t>(0xA0 | pdu_type);
}

std::int32_t ber_pdu_type(std::uint8_t tag) {
  switch (tag) {
    case 0xA0:
      return 0;
    case 0xA1:
      return 1;
    case 0xA2:
      return 2;
    case 0xA3:
      return 3;
    case 0xA4:
    case 0xA7:
      return 4;
    case 0xA5:
      return 5;
    case 0xA6:
      return 6;
    case 0xA8:
      return 8;
    // An unknown tag gives -1, which is no PDU type.
    default:
      return -1;
  }
}

std::int32_t ber_error_status_code(std::int32_t status) { return status; }
std::int32_t ber_value_tag(std::int32_t type) { return type; }

std::size_t ber_counter64_length(std::uint32_t low, std::uint32_t high) {
  // With a high word the four low bytes always count, plus the high bytes in use, plus a zero byte
  // when the top bit would read as a sign: 7F gives 5, 80 gives 6, and 80000000 gives 9.
  if (high == 0) return ber_unsigned_length(low);
  if (high < 0x80u) return 5;
  if (high < 0x8000u) return 6;
  if (high < 0x800000u) return 7;
  if (high < 0x80000000u) return 8;
  return 9;
}

// ---------------------------------------------------------------------------
// OID content scan
// ---------------------------------------------------------------------------
BerOidScan ber_scan_oid_plain(const std::uint8_t* content, std::size_t length) {
  BerOidScan scan{0, false, false, false};
  std::size_t run = 0;  // bytes with bit 7 set so far in the sub-identifier
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = content[i];
    // A sub-identifier that starts with 80 has an empty leading group, so it is longer than its
    // number needs.
    if (run == 0 && byte == 0x80) scan.padded = true;
    if ((byte & 0x80) != 0) {
      // Four continued bytes carry 28 bits, so only from the fifth byte on can a sub-identifier
      // exceed 32 bits; the flag marks those that need a closer look.
      if (++run == 4) scan.long_run = true;
    } else {
      ++scan.ends;
      run = 0;
    }
  }
  // A run still open at the end means the last sub-identifier lacks its final byte. For 2B 86 the
  // scan gives ends 1 and cut_short true.
  scan.cut_short = run != 0;
  return scan;
}

