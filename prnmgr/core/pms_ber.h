// BER stream primitives of the SNMPv1/v2c codec: a writer that fills a
// message buffer backwards from its end (every length is known when its tag
// and length are written) and a reader that walks a received message forwards
// with bounds checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_value.h"

// Codec result codes.
constexpr int PMS_MESSAGE_TOO_BIG = -211;
constexpr int PMS_MALFORMED = -250;

class CPmsBerWriter {
 public:
  // Starts just past the last byte of the buffer's block.
  explicit CPmsBerWriter(IPmsRawPacket* raw);

  // Each writes in front of what is already written.  A write that does not
  // fit sets the overflow flag and changes no byte; so does every write after.
  bool write_byte(std::uint8_t byte) {
    ++written_;
    if (overflow_ || pos_ == 0) {
      overflow_ = true;
      return false;
    }
    base_[--pos_] = byte;
    return true;
  }
  bool write_bytes(const std::uint8_t* data, std::size_t count) {
    written_ += count;
    if (overflow_ || pos_ < count) {
      overflow_ = true;
      return false;
    }
    pos_ -= count;
    if (count != 0) std::memcpy(base_ + pos_, data, count);
    return true;
  }
  // The bytes the length or number takes, written or not.
  std::size_t write_length(std::size_t length) {
    if (length < 128) {
      write_byte(static_cast<std::uint8_t>(length));
      return 1;
    }
    std::uint8_t bytes[1 + sizeof(std::size_t)];
    std::size_t n = 0;
    for (std::size_t rest = length; rest != 0; rest >>= 8) ++n;
    bytes[0] = static_cast<std::uint8_t>(0x80 | n);
    for (std::size_t i = 0; i < n; ++i) bytes[n - i] = static_cast<std::uint8_t>(length >> (8 * i));
    write_bytes(bytes, n + 1);
    return n + 1;
  }
  std::size_t write_base128(std::uint32_t number);
  // The tag and length of an element whose content is already written.
  void write_header(std::uint8_t tag, std::size_t length) {
    if (length < 128 && !overflow_ && pos_ >= 2) {
      pos_ -= 2;
      written_ += 2;
      base_[pos_] = tag;
      base_[pos_ + 1] = static_cast<std::uint8_t>(length);
      return;
    }
    write_length(length);
    write_byte(tag);
  }
  // An element of `n` content bytes (n < 10): the low n bytes of `bits`,
  // the highest first.
  void write_number(std::uint8_t tag, std::uint64_t bits, std::size_t n) {
    if (!overflow_ && pos_ >= n + 2) {
      pos_ -= n + 2;
      written_ += n + 2;
      std::uint8_t* p = base_ + pos_;
      p[0] = tag;
      p[1] = static_cast<std::uint8_t>(n);
      for (std::size_t i = 0; i < n; ++i) p[1 + n - i] = static_cast<std::uint8_t>(i < 8 ? bits >> (8 * i) : 0);
      return;
    }
    std::uint8_t bytes[10];
    for (std::size_t i = 0; i < n; ++i) bytes[n - 1 - i] = static_cast<std::uint8_t>(i < 8 ? bits >> (8 * i) : 0);
    write_element(tag, bytes, n);
  }
  // A whole element: tag, length and content.
  void write_element(std::uint8_t tag, const std::uint8_t* data, std::size_t length) {
    if (length < 126 && !overflow_ && pos_ >= length + 2) {
      pos_ -= length + 2;
      written_ += length + 2;
      std::uint8_t* p = base_ + pos_;
      p[0] = tag;
      p[1] = static_cast<std::uint8_t>(length);
      if (length != 0) std::memcpy(p + 2, data, length);
      return;
    }
    write_bytes(data, length);
    write_header(tag, length);
  }

  bool overflow() const { return overflow_; }
  // Bytes the encoding takes so far (counted also past an overflow).
  std::size_t written() const { return written_; }
  // Offset of the first written byte inside the block.
  std::size_t position() const { return pos_; }

 private:
  std::uint8_t* base_;
  std::size_t pos_;
  bool overflow_;
  std::size_t written_;
};

class CPmsBerReader {
 public:
  // Reads from the buffer's start up to the end of its block.
  explicit CPmsBerReader(IPmsRawPacket* raw);
  // Reads a plain byte range (tests and the fuzz target).
  CPmsBerReader(const std::uint8_t* data, std::size_t length);

  std::uint8_t read_byte(int* code) {
    if (end_flag_ || pos_ >= end_) {
      end_flag_ = true;
      pms_set_err(code, PMS_MALFORMED);
      return 0;
    }
    pms_set_err(code, PMS_OK);
    return *pos_++;
  }
  // A definite length; the indefinite form and lengths above 32 bits: -250.
  std::size_t read_length(int* code) {
    if (!end_flag_ && pos_ < end_ && *pos_ < 0x80) {
      pms_set_err(code, PMS_OK);
      return *pos_++;
    }
    return read_long_length(code);
  }
  // Tag and length of the next element, which must carry the expected tag.
  int read_header(std::uint8_t expected, std::uint8_t* tag, std::size_t* length) {
    if (length != nullptr) *length = 0;
    int c = PMS_OK;
    std::uint8_t t = read_byte(&c);
    if (c != PMS_OK) return c;
    if (tag != nullptr) *tag = t;
    if (t != expected) return PMS_MALFORMED;
    std::size_t n = read_length(&c);
    if (c != PMS_OK) return c;
    if (length != nullptr) *length = n;
    return PMS_OK;
  }
  // The content of n bytes as a signed 32-bit number (sign-extended); five
  // bytes only with a leading zero byte.
  std::int32_t read_integer(std::size_t n, int* code) {
    if (n == 0) return 0;
    if (end_flag_ || remaining() < n) {
      end_flag_ = true;
      pms_set_err(code, PMS_MALFORMED);
      return 0;
    }
    const std::uint8_t* p = pos_;
    pos_ += n;
    if (n == 5 && p[0] != 0) {
      pms_set_err(code, PMS_MALFORMED);
      return 0;
    }
    std::uint32_t value = (p[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::size_t i = 0; i < n; ++i) value = (value << 8) | p[i];
    pms_set_err(code, PMS_OK);
    return static_cast<std::int32_t>(value);
  }
  std::uint8_t peek_byte(int* code) {
    if (end_flag_ || pos_ >= end_) {
      end_flag_ = true;
      pms_set_err(code, PMS_MALFORMED);
      return 0;
    }
    pms_set_err(code, PMS_OK);
    return *pos_;
  }
  // A new string with the next count bytes; -250 when fewer remain.
  IPmsString* read_octets(std::size_t count, int* code);
  // Moves past count bytes; -250 when fewer remain.
  int skip(std::size_t count) {
    if (end_flag_ || remaining() < count) {
      end_flag_ = true;
      return PMS_MALFORMED;
    }
    pos_ += count;
    return PMS_OK;
  }

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  const std::uint8_t* position() const { return pos_; }
  const std::uint8_t* start() const { return start_; }
  const std::uint8_t* end() const { return end_; }
  // Narrows (or widens back) the readable range; never past the block.
  void set_end(const std::uint8_t* end) {
    if (end < pos_) end = pos_;
    if (end > block_end_) end = block_end_;
    end_ = end;
  }
  // Where the reader stands, to come back to.
  struct Mark {
    const std::uint8_t* pos;
    const std::uint8_t* end;
    bool end_flag;
  };
  Mark mark() const { return {pos_, end_, end_flag_}; }
  void restore(const Mark& mark) {
    pos_ = mark.pos;
    end_ = mark.end;
    end_flag_ = mark.end_flag;
  }
  bool end_flag() const { return end_flag_; }

 private:
  // read_length past its one-byte form.
  std::size_t read_long_length(int* code);

  const std::uint8_t* block_end_;
  const std::uint8_t* start_;
  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  bool end_flag_;
};

// PDU tags and types, value tags, versions and error statuses.
std::uint8_t ber_pdu_tag(std::int32_t pdu_type, std::int32_t version);
std::int32_t ber_pdu_type(std::uint8_t tag);
// The tag when a value of it is accepted when reading, else 0xFFFF.
inline std::int32_t ber_check_value_tag(std::int32_t tag) {
  switch (tag) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
    case 70:
    case 128:
    case 129:
    case 130:
      return tag;
    default:
      return 0xFFFF;
  }
}
// The version or error status when a message of it is accepted, else -1.
inline std::int32_t ber_check_version(std::int32_t version) { return version == 0 || version == 1 ? version : -1; }
inline std::int32_t ber_check_error_status(std::int32_t status) { return status >= 0 && status <= 18 ? status : -1; }
std::int32_t ber_error_status_code(std::int32_t status);
std::int32_t ber_value_tag(std::int32_t type);

// The content bytes of the OBJECT IDENTIFIER of a dotted text, as the encoder
// writes them: PMS_OK and their count in *size (written to `out` when they
// fit `capacity`); PMS_BAD_ARGUMENT for a text that is no OID (anything but
// decimal arcs joined by single dots, an arc beyond 32 bits, the first two
// arcs beyond 32 bits as one number), with *single_arc set for a text of one
// arc.  The empty text has no content bytes.
int ber_oid_content(const char* text, std::size_t length, std::uint8_t* out, std::size_t capacity, std::size_t* size,
                    bool* single_arc);
// What one pass over an OID content finds, each sub-identifier ending with
// its first byte of bit 7 clear: `ends`, how many bytes end one; `padded`,
// some sub-identifier begins with a byte of no bits (0x80), so that the
// content is not in its shortest form; `long_run`, some sub-identifier has
// four bytes in a row with bit 7 set (more than 28 bits may follow);
// `cut_short`, the last byte has bit 7 set.
struct BerOidScan {
  std::size_t ends;
  bool padded;
  bool long_run;
  bool cut_short;
};
// The scan byte by byte.
BerOidScan ber_scan_oid_plain(const std::uint8_t* content, std::size_t length);
// The same scan; a content of at most 16 bytes is read as one block of 16
// bytes that lies within [readable_start, readable_end) where there is room
// (inline: the decoder scans every name).
#if defined(__SSE2__)
// The set bits of a 16-bit mask, in a few steps (std::popcount may be a call
// on processors without a count instruction).
inline unsigned ber_count_bits16(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}
#endif

inline BerOidScan ber_scan_oid(const std::uint8_t* content, std::size_t length,
                               const std::uint8_t* readable_start, const std::uint8_t* readable_end) {
#if defined(__SSE2__)
  // Bit i of each mask stands for byte i of the content: `more`, bit 7 set;
  // `empty`, the byte 0x80.  The block of 16 bytes starts at the content or
  // ends with it, whichever lies within the readable range.
  if (length != 0 && length <= 16) {
    const std::uint8_t* block = nullptr;
    unsigned shift = 0;
    if (readable_end - content >= 16) {
      block = content;
    } else if (content + length - readable_start >= 16) {
      block = content + length - 16;
      shift = static_cast<unsigned>(16 - length);
    }
    if (block != nullptr) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
      const unsigned valid = (1u << length) - 1;
      const auto all_more = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      const auto all_empty =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80)))));
      const unsigned more = (all_more >> shift) & valid;
      const unsigned empty = (all_empty >> shift) & valid;
      // A byte starts a sub-identifier when it is the first or follows one
      // with bit 7 clear.
      const unsigned starts = ~(more << 1);
      BerOidScan scan;
      scan.ends = ber_count_bits16(~more & valid);
      scan.padded = (empty & starts) != 0;
      scan.long_run = (more & (more << 1) & (more << 2) & (more << 3)) != 0;
      scan.cut_short = (more >> (length - 1)) != 0;
      return scan;
    }
  }
#else
  (void)readable_start;
  (void)readable_end;
#endif
  return ber_scan_oid_plain(content, length);
}
// A sub-identifier's bytes (seven bits a byte, the highest first, all but the
// last with bit 7 set) into `out`, which has room for five; their count.
std::size_t ber_base128(std::uint32_t number, std::uint8_t* out);
// Content bytes of a BER INTEGER holding the value, the fewest that keep its
// sign.
inline std::size_t ber_unsigned_length(std::uint32_t value) {
  if (value < 0x80u) return 1;
  if (value < 0x8000u) return 2;
  if (value < 0x800000u) return 3;
  if (value < 0x80000000u) return 4;
  return 5;
}
inline std::size_t ber_signed_length(std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value < 0 ? ~value : value);
  if (v < 0x80u) return 1;
  if (v < 0x8000u) return 2;
  if (v < 0x800000u) return 3;
  return 4;
}
std::size_t ber_counter64_length(std::uint32_t low, std::uint32_t high);
