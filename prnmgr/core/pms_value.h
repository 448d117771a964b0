// The SNMP value model: values by ASN.1 tag, object identifiers kept as
// dotted text, the counted strings in which values hand out their text, and
// the visitor through which the codec reaches the concrete classes.
//
// Values are plain data objects with one owner, destroyed with release().
// Operations that return an object take an optional int* that receives the
// result code (null is allowed).
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes of the value model.
constexpr int PMS_OK = 0;
constexpr int PMS_BAD_ARGUMENT = -2;
constexpr int PMS_NO_MEMORY = -3;
constexpr int PMS_NOT_SUPPORTED = -5;
constexpr int PMS_PAST_LAST_ARC = -7;
constexpr int PMS_EMPTY_OID = -8;
constexpr int PMS_BAD_INDEX = -401;

// Value tags: ASN.1 tags, the system's IPv6 tag and two transport addresses.
constexpr std::int32_t PMS_TAG_INTEGER = 2;
constexpr std::int32_t PMS_TAG_OCTET_STRING = 4;
constexpr std::int32_t PMS_TAG_NULL = 5;
constexpr std::int32_t PMS_TAG_OID = 6;
constexpr std::int32_t PMS_TAG_IP_ADDRESS = 64;
constexpr std::int32_t PMS_TAG_COUNTER32 = 65;
constexpr std::int32_t PMS_TAG_GAUGE32 = 66;
constexpr std::int32_t PMS_TAG_TIMETICKS = 67;
constexpr std::int32_t PMS_TAG_OPAQUE = 68;
constexpr std::int32_t PMS_TAG_COUNTER64 = 70;
constexpr std::int32_t PMS_TAG_IPV6_ADDRESS = 72;
constexpr std::int32_t PMS_TAG_NO_SUCH_OBJECT = 128;
constexpr std::int32_t PMS_TAG_NO_SUCH_INSTANCE = 129;
constexpr std::int32_t PMS_TAG_END_OF_MIB_VIEW = 130;
constexpr std::int32_t PMS_TAG_UDP_ADDRESS = 65282;
constexpr std::int32_t PMS_TAG_IPX_ADDRESS = 65283;

// Interface codes of IPmsValue::query.
constexpr std::uint32_t PMS_QI_VALUE = 0xFF00;             // IPmsValue
constexpr std::uint32_t PMS_QI_BASE = 0xF000FF00;          // CPmsValue
constexpr std::uint32_t PMS_QI_INTEGER = 0xF0000002;       // CPmsInteger
constexpr std::uint32_t PMS_QI_OCTET_STRING = 0xF0000004;  // CPmsOctetString
constexpr std::uint32_t PMS_QI_NULL = 0xF0000005;          // CPmsNull
constexpr std::uint32_t PMS_QI_OID = 0xF0000006;           // IPmsOid (also 6)
constexpr std::uint32_t PMS_QI_OID_SHORT = 6;
constexpr std::uint32_t PMS_QI_IP_ADDRESS = 0xF0000040;    // CPmsIpAddress
constexpr std::uint32_t PMS_QI_COUNTER32 = 0xF0000041;     // CPmsCounter32
constexpr std::uint32_t PMS_QI_GAUGE32 = 0xF0000042;       // CPmsGauge32
constexpr std::uint32_t PMS_QI_TIMETICKS = 0xF0000043;     // CPmsTimeTicks
constexpr std::uint32_t PMS_QI_OPAQUE = 0xF0000044;        // CPmsOpaque
constexpr std::uint32_t PMS_QI_COUNTER64 = 0xF0000046;     // CPmsCounter64
constexpr std::uint32_t PMS_QI_IPV6_ADDRESS = 0xF0000048;  // CPmsIpv6Address
constexpr std::uint32_t PMS_QI_EXCEPTION = 0xF000FF01;     // CPmsExceptionValue
constexpr std::uint32_t PMS_QI_UDP_ADDRESS = 0xF000FF02;   // CPmsUdpAddress
constexpr std::uint32_t PMS_QI_IPX_ADDRESS = 0xF000FF03;   // CPmsIpxAddress

// "All elements" as the count of an implied index form.
constexpr std::uint32_t PMS_ALL_ELEMENTS = 0xFFFFFFFF;

class IPmsOid;
class CPmsOid;
class CPmsOctetString;
class CPmsInteger;
class CPmsNull;
class CPmsCounter32;
class CPmsGauge32;
class CPmsTimeTicks;
class CPmsCounter64;
class CPmsIpAddress;
class CPmsIpv6Address;
class CPmsUdpAddress;
class CPmsIpxAddress;
class CPmsExceptionValue;

// A counted byte string with a NUL behind its bytes; no buffer when empty.
class IPmsString {
 public:
  virtual void release() = 0;
  virtual std::size_t length() const = 0;
  // The bytes, NUL-terminated; null when the length is 0.
  virtual const char* text() const = 0;
  virtual int assign(const void* bytes, std::size_t length) = 0;
  virtual int assign_text(const char* text) = 0;
  virtual int append(const void* bytes, std::size_t length) = 0;
  virtual int append_text(const char* text) = 0;
  virtual int append_string(const IPmsString* other) = 0;
  virtual int clone(IPmsString** out) const = 0;
  virtual bool equals(const void* bytes, std::size_t length) const = 0;
  virtual bool equals_text(const char* text) const = 0;
  virtual bool equals_string(const IPmsString* other) const = 0;

 protected:
  virtual ~IPmsString() = default;
};

// A new empty string; -3 and null when memory runs out.
IPmsString* core_create_string(int* err);

class IPmsValueVisitor {
 public:
  virtual int visit_oid(CPmsOid* value) = 0;
  virtual int visit_octet_string(CPmsOctetString* value) = 0;  // also Opaque
  virtual int visit_integer(CPmsInteger* value) = 0;
  virtual int visit_null(CPmsNull* value) = 0;
  virtual int visit_counter32(CPmsCounter32* value) = 0;
  virtual int visit_gauge32(CPmsGauge32* value) = 0;
  virtual int visit_timeticks(CPmsTimeTicks* value) = 0;
  virtual int visit_counter64(CPmsCounter64* value) = 0;
  virtual int visit_ip_address(CPmsIpAddress* value) = 0;
  virtual int visit_ipv6_address(CPmsIpv6Address* value) = 0;
  virtual int visit_udp_address(CPmsUdpAddress* value) = 0;
  virtual int visit_ipx_address(CPmsIpxAddress* value) = 0;
  virtual int visit_exception(CPmsExceptionValue* value) = 0;

 protected:
  virtual ~IPmsValueVisitor() = default;
};

class IPmsValue {
 public:
  virtual int accept(IPmsValueVisitor* visitor) = 0;
  virtual void release() = 0;
  virtual IPmsValue* clone(int* err) const = 0;
  virtual int assign(const IPmsValue* other) = 0;
  virtual void clear() = 0;
  virtual std::int32_t type() const = 0;
  virtual bool equals(const IPmsValue* other) const = 0;
  virtual IPmsOid* as_oid() = 0;
  virtual void query(std::uint32_t code, void** out) const = 0;
  virtual bool is_valid() const = 0;
  virtual std::int32_t get_int32(int* err) const = 0;
  virtual std::uint32_t get_uint32(int* err) const = 0;
  virtual IPmsString* to_string(int* err) const = 0;
  virtual int format(IPmsString* out) const = 0;
  virtual const std::uint8_t* get_octets(std::size_t* length, int* err) const = 0;
  virtual IPmsString* octets_to_string(int* err) const = 0;
  virtual int get_octets_into(IPmsString* out) const = 0;
  virtual std::uint16_t get_uint16(int* err) const = 0;
  virtual std::uint32_t get_high32(int* err) const = 0;
  virtual std::uint32_t get_low32(int* err) const = 0;
  virtual int set_int32(std::int32_t number) = 0;
  virtual int set_uint32(std::uint32_t number) = 0;
  virtual int parse(const char* text) = 0;
  virtual int parse_string(const IPmsString* text) = 0;
  virtual int set_octets(const std::uint8_t* data, std::size_t length) = 0;
  virtual int set_octets_string(const IPmsString* bytes) = 0;
  virtual int set_uint16(std::uint16_t number) = 0;
  virtual int set_high32(std::uint32_t number) = 0;
  virtual int set_low32(std::uint32_t number) = 0;
  virtual std::size_t size() const = 0;
  virtual std::size_t index_length(bool implied) const = 0;
  virtual std::uint32_t get_element(std::size_t index, int* err) const = 0;
  virtual int append_index_to(IPmsOid* oid, bool implied) const = 0;
  virtual int index_to(IPmsOid* oid, bool implied) const = 0;
  virtual int from_index(const IPmsOid* source, bool implied, std::uint32_t count) = 0;

 protected:
  virtual ~IPmsValue() = default;
};

// Relations answered by IPmsOid::compare: by the dotted texts, not by arcs.
constexpr std::int32_t PMS_OID_EQUAL = 0;
constexpr std::int32_t PMS_OID_OTHER_EXTENDS = 1;  // the other extends this OID
constexpr std::int32_t PMS_OID_EXTENDS_OTHER = 2;  // this OID extends the other
constexpr std::int32_t PMS_OID_BEFORE = 3;
constexpr std::int32_t PMS_OID_AFTER = 4;

// The most sub-identifiers an SNMP object identifier has; the decoder refuses
// a longer one.
constexpr std::size_t PMS_MAX_OID_ARCS = 128;

class IPmsOid {
 public:
  // The OID as a value, and the object's own operations shared with IPmsValue.
  virtual IPmsValue* as_value() = 0;
  virtual const IPmsValue* as_value() const = 0;
  virtual void release() = 0;
  virtual std::size_t size() const = 0;
  virtual std::uint32_t get_element(std::size_t index, int* err) const = 0;
  // The dotted text (never null; empty for the empty OID).
  virtual const char* text() const = 0;

  virtual IPmsOid* clone(int* err) const = 0;
  virtual std::int32_t compare_text(const char* text, int* err) const = 0;
  virtual std::int32_t compare(const IPmsOid* other, int* err) const = 0;
  virtual int strip_prefix_text(const char* prefix) = 0;
  virtual int strip_prefix(const IPmsOid* prefix) = 0;
  virtual int append_text(const char* text) = 0;
  virtual int append_arc(std::uint32_t arc) = 0;
  virtual int append(const IPmsOid* other) = 0;
  virtual int append_index_text(const char* text, std::int32_t tag, bool implied) = 0;
  virtual int append_index(const IPmsValue* value, bool implied) = 0;
  virtual IPmsOid* take_prefix_oid(std::uint32_t count, int* err) = 0;
  virtual int take_prefix(IPmsOid* out, std::uint32_t count) = 0;
  virtual std::uint32_t take_first_arc(int* err) = 0;
  virtual IPmsString* take_prefix_string(std::uint32_t count, int* err) = 0;
  virtual int take_prefix_into(IPmsString* out, std::uint32_t count) = 0;
  virtual IPmsValue* take_index_value(std::int32_t tag, int* err, bool implied, std::uint32_t count) = 0;
  virtual int take_index(IPmsValue* value, bool implied, std::uint32_t count) = 0;
  virtual int erase(std::size_t first, std::size_t count) = 0;
  virtual IPmsValue* index_value(std::int32_t tag, int* err, bool implied) const = 0;
  virtual int index_into(IPmsValue* value, bool implied) const = 0;
  virtual int set_from_index(const IPmsValue* value, bool implied) = 0;

 protected:
  virtual ~IPmsOid() = default;
};

// Factories.
IPmsValue* core_create_value(std::int32_t tag, int* err);
IPmsValue* core_create_value_from_int32(std::int32_t number, std::int32_t tag, int* err);
// Parses the text and refuses a result that is not valid (an OID text of the
// wrong syntax).
IPmsValue* core_create_value_from_text(const char* text, std::int32_t tag, int* err);
IPmsOid* core_create_oid(int* err);
// A null text gives an empty OID; an invalid OID text gives -2 and null.
IPmsOid* core_create_oid_from_text(const char* text, int* err);

inline void pms_set_err(int* err, int code) {
  if (err != nullptr) *err = code;
}
