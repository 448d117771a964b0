// The concrete value classes.  Callers hold values through IPmsValue and reach
// a class with query(); the codec meets the classes through the visitor.
#pragma once

#include <new>

#include "prnmgr/core/pmc_string.h"
#include "prnmgr/core/pms_pool.h"
#include "prnmgr/core/pms_value.h"

// The common base: every operation a class does not override answers -5 (with
// 0xFFFFFFFF, 0xFFFF or -1 as the number, null or false).
class CPmsValue : public IPmsValue, public CPmsPooled {
 public:
  // The initial fill run once by the factories after construction.
  virtual int init() { return PMS_OK; }

  int accept(IPmsValueVisitor* visitor) override;
  void release() override;
  IPmsOid* as_oid() override;
  void query(std::uint32_t code, void** out) const override;
  bool is_valid() const override;
  std::int32_t get_int32(int* err) const override;
  std::uint32_t get_uint32(int* err) const override;
  IPmsString* to_string(int* err) const override;
  int format(IPmsString* out) const override;
  const std::uint8_t* get_octets(std::size_t* length, int* err) const override;
  IPmsString* octets_to_string(int* err) const override;
  int get_octets_into(IPmsString* out) const override;
  std::uint16_t get_uint16(int* err) const override;
  std::uint32_t get_high32(int* err) const override;
  std::uint32_t get_low32(int* err) const override;
  int set_int32(std::int32_t number) override;
  int set_uint32(std::uint32_t number) override;
  int parse(const char* text) override;
  int parse_string(const IPmsString* text) override;
  int set_octets(const std::uint8_t* data, std::size_t length) override;
  int set_octets_string(const IPmsString* bytes) override;
  int set_uint16(std::uint16_t number) override;
  int set_high32(std::uint32_t number) override;
  int set_low32(std::uint32_t number) override;
  std::size_t size() const override;
  std::size_t index_length(bool implied) const override;
  std::uint32_t get_element(std::size_t index, int* err) const override;
  int append_index_to(IPmsOid* oid, bool implied) const override;
  int index_to(IPmsOid* oid, bool implied) const override;
  int from_index(const IPmsOid* source, bool implied, std::uint32_t count) override;

 protected:
  ~CPmsValue() override = default;
};

class CPmsInteger final : public CPmsValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  CPmsInteger* clone(int* err) const override;
  int assign(const IPmsValue* other) override;
  void clear() override;
  std::int32_t type() const override;
  bool equals(const IPmsValue* other) const override;
  void query(std::uint32_t code, void** out) const override;
  std::int32_t get_int32(int* err) const override;
  int set_int32(std::int32_t number) override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  std::size_t size() const override;
  std::size_t index_length(bool implied) const override;
  int append_index_to(IPmsOid* oid, bool implied) const override;
  int index_to(IPmsOid* oid, bool implied) const override;
  int from_index(const IPmsOid* source, bool implied, std::uint32_t count) override;

 private:
  std::int32_t value_ = 0;
};

// Gauge32, and the base of Counter32 and TimeTicks.
class CPmsGauge32 : public CPmsValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  CPmsGauge32* clone(int* err) const override;
  int assign(const IPmsValue* other) override;
  void clear() override;
  std::int32_t type() const override;
  bool equals(const IPmsValue* other) const override;
  void query(std::uint32_t code, void** out) const override;
  std::uint32_t get_uint32(int* err) const override;
  int set_uint32(std::uint32_t number) override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  std::size_t size() const override;
  std::size_t index_length(bool implied) const override;
  int append_index_to(IPmsOid* oid, bool implied) const override;
  int index_to(IPmsOid* oid, bool implied) const override;
  int from_index(const IPmsOid* source, bool implied, std::uint32_t count) override;

 protected:
  std::uint32_t value_ = 0;
};

class CPmsCounter32 final : public CPmsGauge32 {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  CPmsCounter32* clone(int* err) const override;
  std::int32_t type() const override;
  void query(std::uint32_t code, void** out) const override;
};

class CPmsTimeTicks final : public CPmsGauge32 {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  CPmsTimeTicks* clone(int* err) const override;
  std::int32_t type() const override;
  void query(std::uint32_t code, void** out) const override;
};

class CPmsCounter64 final : public CPmsValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  CPmsCounter64* clone(int* err) const override;
  int assign(const IPmsValue* other) override;
  void clear() override;
  std::int32_t type() const override;
  bool equals(const IPmsValue* other) const override;
  void query(std::uint32_t code, void** out) const override;
  std::uint32_t get_uint32(int* err) const override;
  std::uint32_t get_high32(int* err) const override;
  std::uint32_t get_low32(int* err) const override;
  int set_uint32(std::uint32_t number) override;
  int set_high32(std::uint32_t number) override;
  int set_low32(std::uint32_t number) override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  std::size_t size() const override;
  std::size_t index_length(bool implied) const override;

 private:
  std::uint32_t high_ = 0;
  std::uint32_t low_ = 0;
};

class CPmsNull final : public CPmsValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  CPmsNull* clone(int* err) const override;
  int assign(const IPmsValue* other) override;
  void clear() override;
  std::int32_t type() const override;
  bool equals(const IPmsValue* other) const override;
  void query(std::uint32_t code, void** out) const override;
};

// noSuchObject, noSuchInstance, endOfMibView: the tag is the content.
class CPmsExceptionValue final : public CPmsValue {
 public:
  explicit CPmsExceptionValue(std::int32_t tag) : tag_(tag) {}
  int accept(IPmsValueVisitor* visitor) override;
  CPmsExceptionValue* clone(int* err) const override;
  int assign(const IPmsValue* other) override;
  void clear() override;
  std::int32_t type() const override;
  bool equals(const IPmsValue* other) const override;
  void query(std::uint32_t code, void** out) const override;

 private:
  std::int32_t tag_;
};

// OCTET STRING and the base of the byte classes.  The buffer grows in steps of
// 128 bytes and never shrinks; it is not NUL-terminated.
class CPmsOctetString : public CPmsValue {
 public:
  CPmsOctetString() = default;
  int init() override;
  int accept(IPmsValueVisitor* visitor) override;
  CPmsOctetString* clone(int* err) const override;
  int assign(const IPmsValue* other) override;
  void clear() override;
  std::int32_t type() const override;
  bool equals(const IPmsValue* other) const override;
  void query(std::uint32_t code, void** out) const override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  const std::uint8_t* get_octets(std::size_t* length, int* err) const override;
  int set_octets(const std::uint8_t* data, std::size_t length) override;
  std::size_t size() const override;
  std::size_t index_length(bool implied) const override;
  std::uint32_t get_element(std::size_t index, int* err) const override;
  int append_index_to(IPmsOid* oid, bool implied) const override;
  int index_to(IPmsOid* oid, bool implied) const override;
  int from_index(const IPmsOid* source, bool implied, std::uint32_t count) override;

  const std::uint8_t* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

 protected:
  ~CPmsOctetString() override;
  // A class of fixed length (4, 16, 6, 12); 0 for the variable classes.
  explicit CPmsOctetString(std::size_t fixed_length) : fixed_length_(fixed_length) {}
  // Grows the buffer to hold at least `needed` bytes; -3 keeps the old one.
  int reserve(std::size_t needed);
  // Stores bytes without the fixed-length rule.
  int store(const std::uint8_t* data, std::size_t length);
  // The transport-domain number put before the bytes of an index (0: none).
  virtual std::uint32_t index_domain() const { return 0; }
  std::uint32_t read_be32(std::size_t at) const;
  void write_be32(std::size_t at, std::uint32_t number);

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t fixed_length_ = 0;
};

class CPmsOpaque final : public CPmsOctetString {
 public:
  CPmsOpaque* clone(int* err) const override;
  std::int32_t type() const override;
  void query(std::uint32_t code, void** out) const override;
};

class CPmsIpAddress : public CPmsOctetString {
 public:
  CPmsIpAddress() : CPmsOctetString(4) {}
  int accept(IPmsValueVisitor* visitor) override;
  CPmsIpAddress* clone(int* err) const override;
  std::int32_t type() const override;
  void query(std::uint32_t code, void** out) const override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  std::uint32_t get_uint32(int* err) const override;
  int set_uint32(std::uint32_t number) override;

 protected:
  explicit CPmsIpAddress(std::size_t fixed_length) : CPmsOctetString(fixed_length) {}
};

class CPmsIpv6Address final : public CPmsOctetString {
 public:
  CPmsIpv6Address() : CPmsOctetString(16) {}
  int accept(IPmsValueVisitor* visitor) override;
  CPmsIpv6Address* clone(int* err) const override;
  std::int32_t type() const override;
  void query(std::uint32_t code, void** out) const override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
};

// IPv4 address and port: 4 address bytes, then the port big-endian.
class CPmsUdpAddress final : public CPmsIpAddress {
 public:
  CPmsUdpAddress() : CPmsIpAddress(6) {}
  int accept(IPmsValueVisitor* visitor) override;
  CPmsUdpAddress* clone(int* err) const override;
  std::int32_t type() const override;
  void query(std::uint32_t code, void** out) const override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  std::uint16_t get_uint16(int* err) const override;
  int set_uint16(std::uint16_t number) override;

 protected:
  std::uint32_t index_domain() const override { return 1; }
};

// IPX address: network (4), node (6), socket (2, big-endian).
class CPmsIpxAddress final : public CPmsOctetString {
 public:
  CPmsIpxAddress() : CPmsOctetString(12) {}
  int accept(IPmsValueVisitor* visitor) override;
  CPmsIpxAddress* clone(int* err) const override;
  std::int32_t type() const override;
  void query(std::uint32_t code, void** out) const override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  std::uint16_t get_uint16(int* err) const override;
  int set_uint16(std::uint16_t number) override;

 protected:
  std::uint32_t index_domain() const override { return 5; }
};

// OBJECT IDENTIFIER, kept as its dotted text with a cached arc count.
class CPmsOid final : public CPmsValue, public IPmsOid {
 public:
  // The encoding's bytes past its length are never read.
  CPmsOid() {}  // user-provided: a new OID is not zeroed first

  // IPmsValue
  int accept(IPmsValueVisitor* visitor) override;
  void release() override;
  CPmsOid* clone(int* err) const override;
  int assign(const IPmsValue* other) override;
  void clear() override;
  std::int32_t type() const override;
  bool equals(const IPmsValue* other) const override;
  IPmsOid* as_oid() override;
  void query(std::uint32_t code, void** out) const override;
  bool is_valid() const override;
  std::uint32_t get_uint32(int* err) const override;
  int set_uint32(std::uint32_t number) override;
  int format(IPmsString* out) const override;
  int parse(const char* text) override;
  const std::uint8_t* get_octets(std::size_t* length, int* err) const override;
  int set_octets(const std::uint8_t* data, std::size_t length) override;
  std::size_t size() const override;
  std::size_t index_length(bool implied) const override;
  std::uint32_t get_element(std::size_t index, int* err) const override;
  int append_index_to(IPmsOid* oid, bool implied) const override;
  int index_to(IPmsOid* oid, bool implied) const override;
  int from_index(const IPmsOid* source, bool implied, std::uint32_t count) override;

  // IPmsOid
  IPmsValue* as_value() override;
  const IPmsValue* as_value() const override;
  const char* text() const override;
  std::int32_t compare_text(const char* text, int* err) const override;
  std::int32_t compare(const IPmsOid* other, int* err) const override;
  int strip_prefix_text(const char* prefix) override;
  int strip_prefix(const IPmsOid* prefix) override;
  int append_text(const char* text) override;
  int append_arc(std::uint32_t arc) override;
  int append(const IPmsOid* other) override;
  int append_index_text(const char* text, std::int32_t tag, bool implied) override;
  int append_index(const IPmsValue* value, bool implied) override;
  IPmsOid* take_prefix_oid(std::uint32_t count, int* err) override;
  int take_prefix(IPmsOid* out, std::uint32_t count) override;
  std::uint32_t take_first_arc(int* err) override;
  IPmsString* take_prefix_string(std::uint32_t count, int* err) override;
  int take_prefix_into(IPmsString* out, std::uint32_t count) override;
  IPmsValue* take_index_value(std::int32_t tag, int* err, bool implied, std::uint32_t count) override;
  int take_index(IPmsValue* value, bool implied, std::uint32_t count) override;
  int erase(std::size_t first, std::size_t count) override;
  IPmsValue* index_value(std::int32_t tag, int* err, bool implied) const override;
  int index_into(IPmsValue* value, bool implied) const override;
  int set_from_index(const IPmsValue* value, bool implied) override;

  // Replaces the OID by a text of `count` arcs that a decoder made (decimal
  // arcs joined by dots) and, when given, its BER content in its shortest
  // form.
  int set_decoded(const char* text, std::size_t length, std::size_t count, const std::uint8_t* content,
                  std::size_t content_length);

  // Replaces the OID by the BER content of `count` arcs that a decoder
  // checked (every sub-identifier complete, within 32 bits, `shortest`: in
  // its shortest form); a short content in its shortest form is kept and the
  // text made from it when first read.
  int set_decoded_content(const std::uint8_t* content, std::size_t length, std::size_t count, bool shortest);

  // The BER content bytes the encoder writes for the OID, while they are
  // known (null otherwise: the encoder then reads the text).
  const std::uint8_t* encoded(std::size_t* length) const {
    if (encoded_length_ == kEncodingUnknown) return nullptr;
    *length = encoded_length_;
    return encoded_;
  }

 protected:
  ~CPmsOid() override = default;

 private:
  // The text before the count-th dot (the whole text when count >= size).
  CPmcString prefix_text(std::uint32_t count) const;
  // The BER content is kept for the text as it changes: made anew where that
  // is cheap, forgotten otherwise.
  void encode_text();
  void forget_encoding() { encoded_length_ = kEncodingUnknown; }

  static constexpr std::size_t kEncodingCapacity = 48;
  static constexpr std::uint8_t kEncodingUnknown = 0xFF;

  // The text, made first from the kept content if the decoder left it so.
  CPmcString& text_ref() const {
    if (text_pending_) make_text();
    return text_;
  }
  void make_text() const;

  mutable CPmcString text_;
  mutable std::int64_t arc_count_ = 0;  // -1: unknown
  mutable bool text_pending_ = false;   // the text is still to be made from encoded_
  mutable std::uint8_t encoded_length_ = 0;  // the empty text has no content bytes
  std::uint8_t encoded_[kEncodingCapacity];
};

// The arcs of a dotted OID text in one pass, each read as CPmsOid::get_element
// reads it; writes the first `room` of them and answers how many there are
// (0 for an empty text).
std::size_t pms_oid_text_arcs(const char* text, std::uint32_t* arcs, std::size_t room);

// Writes the dotted text of a BER OID content whose sub-identifiers are
// complete and within 32 bits; answers the end.  Room: 11 bytes an arc.
char* pms_format_ber_oid(const std::uint8_t* content, std::size_t length, char* out);

// Writes the decimal digits of a number; answers the end.
inline char* pms_format_decimal(std::uint32_t number, char* out) {
  if (number < 10) {
    *out = static_cast<char>('0' + number);
    return out + 1;
  }
  if (number < 100) {
    out[0] = static_cast<char>('0' + number / 10);
    out[1] = static_cast<char>('0' + number % 10);
    return out + 2;
  }
  if (number < 1000) {
    out[0] = static_cast<char>('0' + number / 100);
    out[1] = static_cast<char>('0' + number / 10 % 10);
    out[2] = static_cast<char>('0' + number % 10);
    return out + 3;
  }
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return out + n;
}

// A new value of class T with its initial fill run; null and -3 on failure.
template <class T, class... Args>
T* pms_new_value(int* err, Args... args) {
  T* value = new (std::nothrow) T(args...);
  if (value == nullptr) {
    pms_set_err(err, PMS_NO_MEMORY);
    return nullptr;
  }
  if (value->init() != PMS_OK) {
    value->release();
    pms_set_err(err, PMS_NO_MEMORY);
    return nullptr;
  }
  pms_set_err(err, PMS_OK);
  return value;
}

// A copy made as the factories make one: new object, initial fill, assign.
template <class T, class... Args>
T* pms_clone_value(const T* source, int* err, Args... args) {
  T* copy = pms_new_value<T>(err, args...);
  if (copy == nullptr) return nullptr;
  int result = copy->assign(source);
  if (result != PMS_OK) {
    copy->release();
    pms_set_err(err, result);
    return nullptr;
  }
  return copy;
}
