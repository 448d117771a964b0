// The value base class, the number classes, NULL, the exception values and
// the value factories.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "prnmgr/core/pms_value_classes.h"

namespace {

// Strips const and turns a typed pointer into the untyped one that query() hands out. The address
// is that of the T subobject, so T must be exactly the type the caller will cast back to; a void
// pointer cannot be adjusted later.
template <class T>
void* as_void(const T* object) {
  return const_cast<void*>(static_cast<const void*>(object));
}

// The C library's atol, accumulated modulo 2^32.
std::uint32_t parse_decimal32(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  // At most one sign is consumed, so "+-5" stops at the second sign and gives 0. Text with no
  // digit at this point also gives 0, with no error reported to the caller.
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned arithmetic makes overflow well defined: "4294967296" wraps to 0. The loop stops at
  // the first non-digit and ignores the rest, so "12ab" gives 12.
  std::uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<std::uint32_t>(*text++ - '0');
  // Negation is also modulo 2^32: "-5" returns 4294967291, which CPmsInteger::parse converts back
  // to -5.
  return negative ? 0u - value : value;
}

// Holds the null check for the number classes' format() methods, which is why they pass their out
// pointer on unchecked.
int format_into(IPmsString* out, const char* text) {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  return out->assign_text(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// CPmsValue
// ---------------------------------------------------------------------------
int CPmsValue::accept(IPmsValueVisitor*) { return PMS_NOT_SUPPORTED; }
// There is no reference count: one release() destroys the object, so it must have been created
// with new and no pointer to it may be used afterwards.
void CPmsValue::release() { delete this; }
// Null is the normal answer for a value that is not an OID, so callers have to test the result.
IPmsOid* CPmsValue::as_oid() { return nullptr; }

// Ends the chain of query() overrides: a derived class handles its own code and passes everything
// else up, including a null out. An unknown code stores null, so the caller's pointer is set
// whenever out is given.
void CPmsValue::query(std::uint32_t code, void** out) const {
  if (out == nullptr) return;
  if (code == PMS_QI_VALUE)
    *out = as_void(static_cast<const IPmsValue*>(this));
  else if (code == PMS_QI_BASE)
    *out = as_void(this);
  else
    *out = nullptr;
}

bool CPmsValue::is_valid() const { return true; }
// The -1 returned here is also a legal integer, so only err tells a refusal from a real value. The
// same holds for the all-ones results of the unsigned getters below.
std::int32_t CPmsValue::get_int32(int* err) const {
  pms_set_err(err, PMS_NOT_SUPPORTED);
  return -1;
}
std::uint32_t CPmsValue::get_uint32(int* err) const {
  pms_set_err(err, PMS_NOT_SUPPORTED);
  return 0xFFFFFFFF;
}

// Builds the string through format(), so a class only has to supply format() to get this as well.
IPmsString* CPmsValue::to_string(int* err) const {
  IPmsString* text = core_create_string(nullptr);
  if (text == nullptr) {
    pms_set_err(err, PMS_NO_MEMORY);
    return nullptr;
  }
  // The string is returned even when format() fails. A non-null result is therefore no proof of
  // success; the caller must look at err and still owns the string.
  pms_set_err(err, format(text));
  return text;
}

int CPmsValue::format(IPmsString* out) const { return out == nullptr ? PMS_BAD_ARGUMENT : PMS_NOT_SUPPORTED; }

const std::uint8_t* CPmsValue::get_octets(std::size_t* length, int* err) const {
  // A missing length pointer is reported ahead of the lack of support. In either case *length is
  // not written.
  pms_set_err(err, length == nullptr ? PMS_BAD_ARGUMENT : PMS_NOT_SUPPORTED);
  return nullptr;
}

// Octet counterpart of to_string(), with the same contract: null only when no string could be
// created, otherwise a string whose content counts only if err is PMS_OK.
IPmsString* CPmsValue::octets_to_string(int* err) const {
  IPmsString* text = core_create_string(nullptr);
  if (text == nullptr) {
    pms_set_err(err, PMS_NO_MEMORY);
    return nullptr;
  }
  pms_set_err(err, get_octets_into(text));
  return text;
}

// Copies whatever get_octets() exposes into out. On failure out is left untouched, because the
// error is returned before assign() runs.
int CPmsValue::get_octets_into(IPmsString* out) const {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  std::size_t length = 0;
  // Starts as PMS_OK because err alone decides the outcome; the returned pointer is not tested.
  int err = PMS_OK;
  const std::uint8_t* bytes = get_octets(&length, &err);
  if (err != PMS_OK) return err;
  return out->assign(bytes, length);
}

std::uint16_t CPmsValue::get_uint16(int* err) const {
  pms_set_err(err, PMS_NOT_SUPPORTED);
  return 0xFFFF;
}
std::uint32_t CPmsValue::get_high32(int* err) const {
  pms_set_err(err, PMS_NOT_SUPPORTED);
  return 0xFFFFFFFF;
}
std::uint32_t CPmsValue::get_low32(int* err) const {
  pms_set_err(err, PMS_NOT_SUPPORTED);
  return 0xFFFFFFFF;
}
int CPmsValue::set_int32(std::int32_t) { return PMS_NOT_SUPPORTED; }
int CPmsValue::set_uint32(std::uint32_t) { return PMS_NOT_SUPPORTED; }
int CPmsValue::parse(const char*) { return PMS_NOT_SUPPORTED; }

int CPmsValue::parse_string(const IPmsString* text) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  // Only a character pointer is passed on, so parsing cannot see beyond a zero byte inside the
  // string. A null buffer is replaced by empty text, because the parse() methods of the number
  // classes reject null.
  return parse(text->text() != nullptr ? text->text() : "");
}

int CPmsValue::set_octets(const std::uint8_t*, std::size_t) { return PMS_NOT_SUPPORTED; }

int CPmsValue::set_octets_string(const IPmsString* bytes) {
  if (bytes == nullptr) return PMS_BAD_ARGUMENT;
  // Unlike parse_string(), this passes the length too, so zero bytes inside the data survive.
  return set_octets(reinterpret_cast<const std::uint8_t*>(bytes->text()), bytes->length());
}

int CPmsValue::set_uint16(std::uint16_t) { return PMS_NOT_SUPPORTED; }
int CPmsValue::set_high32(std::uint32_t) { return PMS_NOT_SUPPORTED; }
int CPmsValue::set_low32(std::uint32_t) { return PMS_NOT_SUPPORTED; }
std::size_t CPmsValue::size() const { return 0; }
// Follows size(), so a class whose index form has one arc per element need not override this.
std::size_t CPmsValue::index_length(bool) const { return size(); }
std::uint32_t CPmsValue::get_element(std::size_t, int* err) const {
  pms_set_err(err, PMS_NOT_SUPPORTED);
  return 0xFFFFFFFF;
}
int CPmsValue::append_index_to(IPmsOid*, bool) const { return PMS_NOT_SUPPORTED; }
int CPmsValue::index_to(IPmsOid*, bool) const { return PMS_NOT_SUPPORTED; }
int CPmsValue::from_index(const IPmsOid*, bool, std::uint32_t) { return PMS_NOT_SUPPORTED; }

// ---------------------------------------------------------------------------
// CPmsInteger
// ---------------------------------------------------------------------------
int CPmsInteger::accept(IPmsValueVisitor* visitor) {
  // The type of this selects the visit method at compile time, so a concrete class needs its own
  // accept() even when the body looks the same as its parent's.
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_integer(this);
}
CPmsInteger* CPmsInteger::clone(int* err) const { return pms_clone_value(this, err); }
int CPmsInteger::assign(const IPmsValue* other) {
  // The tag has to match before the read: another type's get_int32() may refuse and return -1,
  // which would be stored as if it were real, since err is not collected here.
  if (other == nullptr || other->type() != type()) return PMS_BAD_ARGUMENT;
  value_ = other->get_int32(nullptr);
  return PMS_OK;
}
void CPmsInteger::clear() { value_ = 0; }
std::int32_t CPmsInteger::type() const { return PMS_TAG_INTEGER; }
// Values of different types are never equal, even when their numbers agree.
bool CPmsInteger::equals(const IPmsValue* other) const {
  return other != nullptr && other->type() == type() && other->get_int32(nullptr) == value_;
}
void CPmsInteger::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_INTEGER)
    *out = as_void(this);
  else
    CPmsValue::query(code, out);
}
std::int32_t CPmsInteger::get_int32(int* err) const {
  pms_set_err(err, PMS_OK);
  return value_;
}
int CPmsInteger::set_int32(std::int32_t number) {
  value_ = number;
  return PMS_OK;
}
int CPmsInteger::format(IPmsString* out) const {
  // The longest text is "-2147483648", 11 characters plus the terminator, so 16 bytes are enough.
  char text[16];
  std::snprintf(text, sizeof text, "%" PRId32, value_);
  return format_into(out, text);
}
int CPmsInteger::parse(const char* text) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  // Numbers outside the signed range wrap instead of failing: "3000000000" is stored as
  // -1294967296.
  value_ = static_cast<std::int32_t>(parse_decimal32(text));
  return PMS_OK;
}
std::size_t CPmsInteger::size() const { return 1; }
std::size_t CPmsInteger::index_length(bool) const { return 1; }
// An index arc is unsigned, so a negative number is added as its 32-bit pattern: -1 becomes arc
// 4294967295. from_index() reverses this with the opposite cast.
int CPmsInteger::append_index_to(IPmsOid* oid, bool) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  return oid->append_arc(static_cast<std::uint32_t>(value_));
}
int CPmsInteger::index_to(IPmsOid* oid, bool) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  return oid->as_value()->set_uint32(static_cast<std::uint32_t>(value_));
}
int CPmsInteger::from_index(const IPmsOid* source, bool, std::uint32_t) {
  if (source == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  // Read into a local first, so that a failed read leaves value_ as it was. Only element 0 is
  // used; the flag and the length argument have no effect on a one-arc type.
  std::uint32_t element = source->get_element(0, &err);
  if (err != PMS_OK) return err;
  value_ = static_cast<std::int32_t>(element);
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// CPmsGauge32, CPmsCounter32, CPmsTimeTicks
// ---------------------------------------------------------------------------
int CPmsGauge32::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_gauge32(this);
}
CPmsGauge32* CPmsGauge32::clone(int* err) const { return pms_clone_value(this, err); }
int CPmsGauge32::assign(const IPmsValue* other) {
  // type() is virtual, so in the derived CPmsCounter32 and CPmsTimeTicks this inherited check
  // compares against their own tags. A gauge cannot be assigned to a counter, although both hold
  // the same kind of number.
  if (other == nullptr || other->type() != type()) return PMS_BAD_ARGUMENT;
  value_ = other->get_uint32(nullptr);
  return PMS_OK;
}
void CPmsGauge32::clear() { value_ = 0; }
std::int32_t CPmsGauge32::type() const { return PMS_TAG_GAUGE32; }
bool CPmsGauge32::equals(const IPmsValue* other) const {
  // Also serves the derived types through the virtual type(): a gauge of 5 and a counter of 5 are
  // not equal.
  return other != nullptr && other->type() == type() && other->get_uint32(nullptr) == value_;
}
void CPmsGauge32::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_GAUGE32)
    *out = as_void(this);
  else
    CPmsValue::query(code, out);
}
std::uint32_t CPmsGauge32::get_uint32(int* err) const {
  pms_set_err(err, PMS_OK);
  return value_;
}
int CPmsGauge32::set_uint32(std::uint32_t number) {
  value_ = number;
  return PMS_OK;
}
int CPmsGauge32::format(IPmsString* out) const {
  char text[16];
  std::snprintf(text, sizeof text, "%" PRIu32, value_);
  return format_into(out, text);
}
int CPmsGauge32::parse(const char* text) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  // A minus sign is accepted and wraps, so "-1" is stored as 4294967295.
  value_ = parse_decimal32(text);
  return PMS_OK;
}
std::size_t CPmsGauge32::size() const { return 1; }
std::size_t CPmsGauge32::index_length(bool) const { return 1; }
int CPmsGauge32::append_index_to(IPmsOid* oid, bool) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  return oid->append_arc(value_);
}
int CPmsGauge32::index_to(IPmsOid* oid, bool) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  return oid->as_value()->set_uint32(value_);
}
// Inverse of append_index_to(): takes the first arc unchanged, and keeps the old value if that arc
// cannot be read.
int CPmsGauge32::from_index(const IPmsOid* source, bool, std::uint32_t) {
  if (source == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  std::uint32_t element = source->get_element(0, &err);
  if (err != PMS_OK) return err;
  value_ = element;
  return PMS_OK;
}

int CPmsCounter32::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_counter32(this);
}
// Has to be overridden along with type() and accept(); the inherited clone() would produce a plain
// CPmsGauge32 and lose the counter tag.
CPmsCounter32* CPmsCounter32::clone(int* err) const { return pms_clone_value(this, err); }
std::int32_t CPmsCounter32::type() const { return PMS_TAG_COUNTER32; }
// Falls back to CPmsGauge32::query(), so a counter also answers PMS_QI_GAUGE32. A successful gauge
// query therefore does not prove the tag; use type() for that.
void CPmsCounter32::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_COUNTER32)
    *out = as_void(this);
  else
    CPmsGauge32::query(code, out);
}

int CPmsTimeTicks::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_timeticks(this);
}
CPmsTimeTicks* CPmsTimeTicks::clone(int* err) const { return pms_clone_value(this, err); }
std::int32_t CPmsTimeTicks::type() const { return PMS_TAG_TIMETICKS; }
// As with the counter, the gauge code succeeds here too and yields the CPmsGauge32 part of the
// object.
void CPmsTimeTicks::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_TIMETICKS)
    *out = as_void(this);
  else
    CPmsGauge32::query(code, out);
}

// ---------------------------------------------------------------------------
// CPmsCounter64
// ---------------------------------------------------------------------------
int CPmsCounter64::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_counter64(this);
}
CPmsCounter64* CPmsCounter64::clone(int* err) const { return pms_clone_value(this, err); }
int CPmsCounter64::assign(const IPmsValue* other) {
  if (other == nullptr || other->type() != type()) return PMS_BAD_ARGUMENT;
  // The number is carried as two 32-bit halves, and both must be copied; the tag check above
  // ensures that other supports these getters.
  high_ = other->get_high32(nullptr);
  low_ = other->get_low32(nullptr);
  return PMS_OK;
}
void CPmsCounter64::clear() { high_ = low_ = 0; }
std::int32_t CPmsCounter64::type() const { return PMS_TAG_COUNTER64; }
bool CPmsCounter64::equals(const IPmsValue* other) const {
  return other != nullptr && other->type() == type() && other->get_high32(nullptr) == high_ &&
         other->get_low32(nullptr) == low_;
}
void CPmsCounter64::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_COUNTER64)
    *out = as_void(this);
  else
    CPmsValue::query(code, out);
}
// Returns only the low half and still reports PMS_OK: with high 1 and low 5 the result is 5, not
// 4294967301. Callers that need the full number must read get_high32() as well.
std::uint32_t CPmsCounter64::get_uint32(int* err) const {
  pms_set_err(err, PMS_OK);
  return low_;
}
std::uint32_t CPmsCounter64::get_high32(int* err) const {
  pms_set_err(err, PMS_OK);
  return high_;
}
std::uint32_t CPmsCounter64::get_low32(int* err) const {
  pms_set_err(err, PMS_OK);
  return low_;
}
int CPmsCounter64::set_uint32(std::uint32_t number) {
  // Clearing the high half makes the whole counter equal to number. It also means that calling
  // this after set_high32() discards the high half; use set_low32() to keep it.
  high_ = 0;
  low_ = number;
  return PMS_OK;
}
int CPmsCounter64::set_high32(std::uint32_t number) {
  high_ = number;
  return PMS_OK;
}
int CPmsCounter64::set_low32(std::uint32_t number) {
  low_ = number;
  return PMS_OK;
}
int CPmsCounter64::format(IPmsString* out) const {
  // The largest value, 18446744073709551615, takes 20 digits plus the terminator.
  char text[24];
  // The widening cast must come before the shift, since shifting a 32-bit operand by 32 is
  // undefined. High 1 and low 0 give 4294967296.
  std::uint64_t value = (static_cast<std::uint64_t>(high_) << 32) | low_;
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  return format_into(out, text);
}
// Stricter than the 32-bit parsers: spaces, signs and trailing characters are errors. The digits
// before the bad character are still stored, so "12x" leaves 12 in the object and returns
// PMS_BAD_ARGUMENT.
int CPmsCounter64::parse(const char* text) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  high_ = low_ = 0;
  std::uint64_t value = 0;
  int result = PMS_OK;
  for (; *text != 0; ++text) {
    if (*text < '0' || *text > '9') {
      result = PMS_BAD_ARGUMENT;
      break;
    }
    // Overflow is not reported; the value wraps modulo 2^64.
    value = value * 10u + static_cast<std::uint64_t>(*text - '0');
  }
  // Splits the total into the stored halves: "4294967301" gives high 1 and low 5.
  high_ = static_cast<std::uint32_t>(value >> 32);
  low_ = static_cast<std::uint32_t>(value);
  return result;
}
// Counts as one element although it is stored in two words.
std::size_t CPmsCounter64::size() const { return 1; }
std::size_t CPmsCounter64::index_length(bool) const { return 1; }

// ---------------------------------------------------------------------------
// CPmsNull and CPmsExceptionValue
// ---------------------------------------------------------------------------
int CPmsNull::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_null(this);
}
CPmsNull* CPmsNull::clone(int* err) const { return pms_clone_value(this, err); }
// There is no content to copy, so assignment only confirms that the other value is a null as well.
int CPmsNull::assign(const IPmsValue* other) {
  return other != nullptr && other->type() == type() ? PMS_OK : PMS_BAD_ARGUMENT;
}
void CPmsNull::clear() {}
std::int32_t CPmsNull::type() const { return PMS_TAG_NULL; }
bool CPmsNull::equals(const IPmsValue* other) const { return other != nullptr && other->type() == type(); }
void CPmsNull::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_NULL)
    *out = as_void(this);
  else
    CPmsValue::query(code, out);
}

int CPmsExceptionValue::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_exception(this);
}
// The tag is passed along because one class stands for several exception types and the copy must
// be told which one it is.
CPmsExceptionValue* CPmsExceptionValue::clone(int* err) const { return pms_clone_value(this, err, tag_); }
// The tag is compared, never copied, so an exception value cannot be turned into a different
// exception by assignment.
int CPmsExceptionValue::assign(const IPmsValue* other) {
  return other != nullptr && other->type() == type() ? PMS_OK : PMS_BAD_ARGUMENT;
}
// Leaves the tag alone, since it is the object's type and not its content.
void CPmsExceptionValue::clear() {}
std::int32_t CPmsExceptionValue::type() const { return tag_; }
bool CPmsExceptionValue::equals(const IPmsValue* other) const { return other != nullptr && other->type() == type(); }
void CPmsExceptionValue::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_EXCEPTION)
    *out = as_void(this);
  else
    CPmsValue::query(code, out);
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
IPmsValue* core_create_value(std::int32_t tag, int* err) {
  switch (tag) {
    case PMS_TAG_INTEGER:
      return pms_new_value<CPmsInteger>(err);
    case PMS_TAG_OCTET_STRING:
      return pms_new_value<CPmsOctetString>(err);
    case PMS_TAG_NULL:
      return pms_new_value<CPmsNull>(err);
    case PMS_TAG_OID:
      return pms_new_value<CPmsOid>(err);
    case PMS_TAG_IP_ADDRESS:
      return pms_new_value<CPmsIpAddress>(err);
    case PMS_TAG_COUNTER32:
      return pms_new_value<CPmsCounter32>(err);
    case PMS_TAG_GAUGE32:
      return pms_new_value<CPmsGauge32>(err);
    case PMS_TAG_TIMETICKS:
      return pms_new_value<CPmsTimeTicks>(err);
    case PMS_TAG_OPAQUE:
      return pms_new_value<CPmsOpaque>(err);
    case PMS_TAG_COUNTER64:
      return pms_new_value<CPmsCounter64>(err);
    case PMS_TAG_IPV6_ADDRESS:
      return pms_new_value<CPmsIpv6Address>(err);
    // These three tags share one class, so the tag goes to the constructor and comes back from
    // type().
    case PMS_TAG_NO_SUCH_OBJECT:
    case PMS_TAG_NO_SUCH_INSTANCE:
    case PMS_TAG_END_OF_MIB_VIEW:
      return pms_new_value<CPmsExceptionValue>(err, tag);
    case PMS_TAG_UDP_ADDRESS:
      return pms_new_value<CPmsUdpAddress>(err);
    case PMS_TAG_IPX_ADDRESS:
      return pms_new_value<CPmsIpxAddress>(err);
    default:
      // No object is constructed on this path, so the error has to be set here to explain the null
      // result.
      pms_set_err(err, PMS_BAD_ARGUMENT);
      return nullptr;
  }
}

IPmsValue* core_create_value_from_int32(std::int32_t number, std::int32_t tag, int* err) {
  IPmsValue* value = core_create_value(tag, err);
  // core_create_value() has been given err already, so nothing more is reported here.
  if (value == nullptr) return nullptr;
  int result = value->set_int32(number);
  if (result != PMS_OK) {
    // The caller never sees this object, so it must be released before returning null. A type that
    // does not support set_int32() ends up here, even though its tag is known.
    value->release();
    pms_set_err(err, result);
    return nullptr;
  }
  return value;
}

IPmsValue* core_create_value_from_text(const char* text, std::int32_t tag, int* err) {
  if (text == nullptr) {
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return nullptr;
  }
  IPmsValue* value = core_create_value(tag, err);
  if (value == nullptr) return nullptr;
  int result = value->parse(text);
  // Some types can parse without an error and still hold an unusable value, so validity is checked
  // separately. A parse error takes precedence over this one.
  if (result == PMS_OK && !value->is_valid()) result = PMS_BAD_ARGUMENT;
  if (result != PMS_OK) {
    // Also keeps half-parsed values from the caller: "12x" as a Counter64 stores 12 but fails, so
    // null is returned. As an Integer the same text succeeds with 12.
    value->release();
    pms_set_err(err, result);
    return nullptr;
  }
  return value;
}

IPmsOid* core_create_oid(int* err) { return pms_new_value<CPmsOid>(err); }

IPmsOid* core_create_oid_from_text(const char* text, int* err) {
  CPmsOid* oid = pms_new_value<CPmsOid>(err);
  // Null text is not an error here, unlike in core_create_value_from_text(): the caller gets a
  // newly created OID with nothing parsed into it. If creation failed, the same line returns null.
  if (oid == nullptr || text == nullptr) return oid;
  oid->parse(text);
  // Acceptance depends on the state the OID is in after parsing; a rejected one is released here,
  // because the caller receives only null and the error.
  if (!oid->is_valid()) {
    oid->release();
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return nullptr;
  }
  return oid;
}
