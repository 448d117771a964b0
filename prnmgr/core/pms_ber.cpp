#include "prnmgr/core/pms_ber.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------
CPmsBerWriter::CPmsBerWriter(IPmsRawPacket* raw)
    : base_(raw->base()), pos_(raw->size()), overflow_(false), written_(0) {}

bool CPmsBerWriter::write_byte(std::uint8_t byte) {
  ++written_;
  if (overflow_ || pos_ == 0) {
    overflow_ = true;
    return false;
  }
  base_[--pos_] = byte;
  return true;
}

bool CPmsBerWriter::write_bytes(const std::uint8_t* data, std::size_t count) {
  written_ += count;
  if (overflow_ || pos_ < count) {
    overflow_ = true;
    return false;
  }
  pos_ -= count;
  if (count != 0) std::memcpy(base_ + pos_, data, count);
  return true;
}

std::size_t CPmsBerWriter::write_length(std::size_t length) {
  if (length < 128) {
    write_byte(static_cast<std::uint8_t>(length));
    return 1;
  }
  std::size_t n = 0;
  for (; length != 0; length >>= 8, ++n) write_byte(static_cast<std::uint8_t>(length & 0xFF));
  write_byte(static_cast<std::uint8_t>(0x80 | n));
  return n + 1;
}

std::size_t CPmsBerWriter::write_base128(std::uint32_t number) {
  write_byte(static_cast<std::uint8_t>(number & 0x7F));
  std::size_t n = 1;
  for (number >>= 7; number != 0; number >>= 7, ++n) write_byte(static_cast<std::uint8_t>(0x80 | (number & 0x7F)));
  return n;
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------
CPmsBerReader::CPmsBerReader(IPmsRawPacket* raw)
    : block_end_(raw->base() + raw->size()),
      start_(raw->start()),
      pos_(raw->start()),
      end_(block_end_),
      end_flag_(false) {}

CPmsBerReader::CPmsBerReader(const std::uint8_t* data, std::size_t length)
    : block_end_(data + length), start_(data), pos_(data), end_(data + length), end_flag_(false) {}

void CPmsBerReader::set_end(const std::uint8_t* end) {
  if (end < pos_) end = pos_;
  if (end > block_end_) end = block_end_;
  end_ = end;
}

std::uint8_t CPmsBerReader::read_byte(int* code) {
  if (end_flag_ || pos_ >= end_) {
    end_flag_ = true;
    pms_set_err(code, PMS_MALFORMED);
    return 0;
  }
  pms_set_err(code, PMS_OK);
  return *pos_++;
}

std::size_t CPmsBerReader::read_length(int* code) {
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

int CPmsBerReader::read_header(std::uint8_t expected, std::uint8_t* tag, std::size_t* length) {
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

std::int32_t CPmsBerReader::read_integer(std::size_t n, int* code) {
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

std::uint8_t CPmsBerReader::peek_byte(int* code) {
  if (end_flag_ || pos_ >= end_) {
    end_flag_ = true;
    pms_set_err(code, PMS_MALFORMED);
    return 0;
  }
  pms_set_err(code, PMS_OK);
  return *pos_;
}

IPmsString* CPmsBerReader::read_octets(std::size_t count, int* code) {
  int c = PMS_OK;
  IPmsString* text = core_create_string(&c);
  if (text == nullptr) {
    pms_set_err(code, PMS_NO_MEMORY);
    return nullptr;
  }
  if (end_flag_ || remaining() < count) {
    end_flag_ = true;
    text->release();
    pms_set_err(code, PMS_MALFORMED);
    return nullptr;
  }
  c = text->assign(pos_, count);
  pos_ += count;
  if (c != PMS_OK) {
    text->release();
    pms_set_err(code, c);
    return nullptr;
  }
  pms_set_err(code, PMS_OK);
  return text;
}

int CPmsBerReader::skip(std::size_t count) {
  if (end_flag_ || remaining() < count) {
    end_flag_ = true;
    return PMS_MALFORMED;
  }
  pos_ += count;
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
std::uint8_t ber_pdu_tag(std::int32_t pdu_type, std::int32_t version) {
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
    default:
      return -1;
  }
}

std::int32_t ber_check_value_tag(std::int32_t tag) {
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

std::int32_t ber_check_version(std::int32_t version) { return version == 0 || version == 1 ? version : -1; }
std::int32_t ber_check_error_status(std::int32_t status) { return status >= 0 && status <= 18 ? status : -1; }
std::int32_t ber_error_status_code(std::int32_t status) { return status; }
std::int32_t ber_value_tag(std::int32_t type) { return type; }

std::size_t ber_unsigned_length(std::uint32_t value) {
  if (value < 0x80u) return 1;
  if (value < 0x8000u) return 2;
  if (value < 0x800000u) return 3;
  if (value < 0x80000000u) return 4;
  return 5;
}

std::size_t ber_signed_length(std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value < 0 ? ~value : value);
  if (v < 0x80u) return 1;
  if (v < 0x8000u) return 2;
  if (v < 0x800000u) return 3;
  return 4;
}

std::size_t ber_counter64_length(std::uint32_t low, std::uint32_t high) {
  if (high == 0) return ber_unsigned_length(low);
  if (high < 0x80u) return 5;
  if (high < 0x8000u) return 6;
  if (high < 0x800000u) return 7;
  if (high < 0x80000000u) return 8;
  return 9;
}
