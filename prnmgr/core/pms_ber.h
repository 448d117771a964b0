// BER stream primitives of the SNMPv1/v2c codec: a writer that fills a
// message buffer backwards from its end (every length is known when its tag
// and length are written) and a reader that walks a received message forwards
// with bounds checks.
#pragma once

#include <cstddef>
#include <cstdint>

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
  bool write_byte(std::uint8_t byte);
  bool write_bytes(const std::uint8_t* data, std::size_t count);
  // The bytes the length or number takes, written or not.
  std::size_t write_length(std::size_t length);
  std::size_t write_base128(std::uint32_t number);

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

  std::uint8_t read_byte(int* code);
  // A definite length; the indefinite form and lengths above 32 bits: -250.
  std::size_t read_length(int* code);
  // Tag and length of the next element, which must carry the expected tag.
  int read_header(std::uint8_t expected, std::uint8_t* tag, std::size_t* length);
  // The content of n bytes as a signed 32-bit number (sign-extended); five
  // bytes only with a leading zero byte.
  std::int32_t read_integer(std::size_t n, int* code);
  std::uint8_t peek_byte(int* code);
  // A new string with the next count bytes; -250 when fewer remain.
  IPmsString* read_octets(std::size_t count, int* code);
  // Moves past count bytes; -250 when fewer remain.
  int skip(std::size_t count);

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  const std::uint8_t* position() const { return pos_; }
  const std::uint8_t* start() const { return start_; }
  const std::uint8_t* end() const { return end_; }
  // Narrows (or widens back) the readable range; never past the block.
  void set_end(const std::uint8_t* end);
  bool end_flag() const { return end_flag_; }

 private:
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
std::int32_t ber_check_value_tag(std::int32_t tag);
std::int32_t ber_check_version(std::int32_t version);
std::int32_t ber_check_error_status(std::int32_t status);
std::int32_t ber_error_status_code(std::int32_t status);
std::int32_t ber_value_tag(std::int32_t type);

// Content bytes of a BER INTEGER holding the value, the fewest that keep its
// sign.
std::size_t ber_unsigned_length(std::uint32_t value);
std::size_t ber_signed_length(std::int32_t value);
std::size_t ber_counter64_length(std::uint32_t low, std::uint32_t high);
