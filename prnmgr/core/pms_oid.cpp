// CPmsOid: the object identifier kept as its dotted decimal text.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "prnmgr/core/pms_ber.h"
#include "prnmgr/core/pms_value_classes.h"

namespace {

// Start of arc `index` in a dotted text, or null when it has fewer arcs.
const char* arc_start(const char* text, std::size_t index) {
  // For "1.3.6", index 2 passes two dots and returns the "6". Index 0 returns the text itself,
  // even when it is empty, so callers that need a real arc check size() first.
  const char* p = text;
  for (std::size_t i = 0; i < index; ++i) {
    p = std::strchr(p, '.');
    if (p == nullptr) return nullptr;
    ++p;
  }
  return p;
}

// The number at the start of an arc: its leading digits, in 32 bits.
std::uint32_t arc_number(const char* p) {
  // Stops at the first character that is not a digit, so the dots and arcs that follow do no harm.
  // A null pointer gives 0.
  std::uint32_t value = 0;
  for (; p != nullptr && *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return value;
}

// Copies 1 to 48 bytes in a few fixed-size moves (which overlap), without a
// call.
void copy_short(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  // Each branch copies a head and a tail that meet or overlap, and no byte beyond n is touched.
  // For n = 20 the moves cover bytes 0-15 and 4-19; for n = 40 a middle move adds 16-31 before
  // 24-39.
  if (n >= 16) {
    std::memcpy(to, from, 16);
    if (n > 32) std::memcpy(to + 16, from + 16, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    // For 1 to 3 bytes the first, middle and last are copied, some of them twice: n = 1 writes
    // byte 0 three times. With n = 0 the index n - 1 would wrap, so the caller rules that out.
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

std::size_t count_dots(const char* text) {
  std::size_t n = 0;
  for (; *text != 0; ++text)
    if (*text == '.') ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// As a value
// ---------------------------------------------------------------------------
int CPmsOid::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_oid(this);
}
void CPmsOid::release() { delete this; }
CPmsOid* CPmsOid::clone(int* err) const { return pms_clone_value(this, err); }

// Copies through the text, so the source may be any implementation of IPmsOid. The arc count is
// left at -1, to be counted when size() next needs it, and the encoding is made again from the new
// text.
int CPmsOid::assign(const IPmsValue* other) {
  if (other == nullptr || other->type() != PMS_TAG_OID) return PMS_BAD_ARGUMENT;
  void* raw = nullptr;
  other->query(PMS_QI_OID, &raw);
  const IPmsOid* oid = static_cast<const IPmsOid*>(raw);
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  if (oid == this) return PMS_OK;
  text_ref().assign(oid->text());
  arc_count_ = -1;
  encode_text();
  return PMS_OK;
}

// Works on text_ directly and drops the pending mark, so that content kept for a later make_text
// cannot bring the old OID back. A zero encoded_length_ means empty, which is distinct from
// kEncodingUnknown.
void CPmsOid::clear() {
  text_pending_ = false;
  text_.clear();
  arc_count_ = 0;
  encoded_length_ = 0;
}

// Brings the kept BER content into line with the text. Text that the encoder refuses, or content
// longer than kEncodingCapacity, leaves the encoding unknown; the OID itself stays usable through
// its text.
void CPmsOid::encode_text() {
  std::size_t size = 0;
  if (ber_oid_content(text_ref().c_str(), text_ref().length(), encoded_, kEncodingCapacity, &size, nullptr) == PMS_OK &&
      size <= kEncodingCapacity) {
    encoded_length_ = static_cast<std::uint8_t>(size);
  } else {
    forget_encoding();
  }
}

std::int32_t CPmsOid::type() const { return PMS_TAG_OID; }

// Compares the texts and not the arc numbers, so "1.3" and "1.03" are different.
bool CPmsOid::equals(const IPmsValue* other) const {
  if (other == nullptr || other->type() != PMS_TAG_OID) return false;
  void* raw = nullptr;
  other->query(PMS_QI_OID, &raw);
  const IPmsOid* oid = static_cast<const IPmsOid*>(raw);
  return oid != nullptr && text_ref().compare(oid->text()) == 0;
}

IPmsOid* CPmsOid::as_oid() { return this; }

// The pointer stored is that of the IPmsOid base, and assign and equals cast it back to that type.
// The inner cast matters because a base may lie at another address than the whole object.
void CPmsOid::query(std::uint32_t code, void** out) const {
  if (out != nullptr && (code == PMS_QI_OID || code == PMS_QI_OID_SHORT))
    *out = const_cast<void*>(static_cast<const void*>(static_cast<const IPmsOid*>(this)));
  else
    CPmsValue::query(code, out);
}

// Checks only the form: decimal arcs separated by single dots, without leading zeros. "1.0.3" and
// the empty text pass; "1.03", "1..3" and "1." do not. How large an arc is plays no part.
bool CPmsOid::is_valid() const {
  const char* p = text_ref().c_str();
  if (*p == 0) return true;
  for (;;) {
    if (*p < '0' || *p > '9') return false;
    if (*p == '0') {
      ++p;  // an arc starting with 0 is the arc 0
    } else {
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 0) return true;
    if (*p != '.') return false;
    ++p;
  }
}

// Gives the first arc alone: 1 for "1.3.6". An empty OID gives 0 with PMS_OK, where get_element(0)
// reports PMS_EMPTY_OID.
std::uint32_t CPmsOid::get_uint32(int* err) const {
  pms_set_err(err, PMS_OK);
  std::uint32_t value = 0;
  for (const char* p = text_ref().c_str(); *p >= '0' && *p <= '9'; ++p)
    value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return value;
}

int CPmsOid::set_uint32(std::uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%" PRIu32, number);
  text_ref().assign(text);
  arc_count_ = 1;
  forget_encoding();  // one arc is no OID the encoder writes
  return PMS_OK;
}

int CPmsOid::format(IPmsString* out) const {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  return out->assign(text_ref().c_str(), text_ref().length());
}

// Stores the text as it is and reports success even if it is no OID; is_valid tells whether it is
// one. Null text gives the empty OID.
int CPmsOid::parse(const char* text) {
  text_ref().assign(text == nullptr ? "" : text);
  arc_count_ = -1;
  encode_text();
  return PMS_OK;
}

// The octets are the characters of the dotted text, not the BER content: "1.3" has length 3. The
// pointer leads into the OID's own text and does not outlast a change to it.
const std::uint8_t* CPmsOid::get_octets(std::size_t* length, int* err) const {
  if (length == nullptr) {
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return nullptr;
  }
  *length = text_ref().length();
  pms_set_err(err, PMS_OK);
  return reinterpret_cast<const std::uint8_t*>(text_ref().c_str());
}

int CPmsOid::set_octets(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr) return PMS_BAD_ARGUMENT;
  text_ref().assign(data, length);
  arc_count_ = -1;
  encode_text();
  return PMS_OK;
}

std::size_t CPmsOid::size() const {
  // Counts once and keeps the result until a change sets it back to -1. "1.3.6" has two dots and
  // so 3 arcs; the empty text is handled apart because dots plus one would make it 1.
  if (arc_count_ < 0) arc_count_ = text_ref().empty() ? 0 : static_cast<std::int64_t>(count_dots(text_ref().c_str()) + 1);
  return static_cast<std::size_t>(arc_count_);
}

std::size_t CPmsOid::index_length(bool implied) const { return implied ? size() : size() + 1; }

// 0xFFFFFFFF is also a possible arc, so only `err` tells a failure from a value. The size test
// guarantees that arc_start finds the arc.
std::uint32_t CPmsOid::get_element(std::size_t index, int* err) const {
  if (text_ref().empty()) {
    pms_set_err(err, PMS_EMPTY_OID);
    return 0xFFFFFFFF;
  }
  if (index >= size()) {
    pms_set_err(err, PMS_PAST_LAST_ARC);
    return 0xFFFFFFFF;
  }
  std::uint32_t value = arc_number(arc_start(text_ref().c_str(), index));
  pms_set_err(err, PMS_OK);
  return value;
}

// Writes at most `room` arcs but returns the full number, so a caller can see that its array was
// too short: "1.3.6" with room 2 stores 1 and 3 and returns 3.
std::size_t pms_oid_text_arcs(const char* text, std::uint32_t* arcs, std::size_t room) {
  if (text == nullptr || *text == 0) return 0;
  std::size_t count = 0;
  for (const char* p = text;; ++p) {
    if (count < room) arcs[count] = arc_number(p);
    ++count;
    p = std::strchr(p, '.');
    if (p == nullptr) return count;
  }
}

// Puts the number of arcs in front unless implied: 1.3.6 becomes 3.1.3.6.
int CPmsOid::append_index_to(IPmsOid* oid, bool implied) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  if (!implied) {
    int result = oid->append_arc(static_cast<std::uint32_t>(size()));
    if (result != PMS_OK) return result;
  }
  return oid->append(this);
}

int CPmsOid::index_to(IPmsOid* oid, bool implied) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  // Clearing the target would wipe this OID before it could be written, so it cannot be its own
  // target.
  if (oid == this) return PMS_BAD_ARGUMENT;
  oid->as_value()->clear();
  return append_index_to(oid, implied);
}

// The reverse of append_index_to: 3.1.3.6.9 yields 1.3.6 and leaves the 9 unread. The source must
// be another object because this one is cleared first, and a failure midway leaves the arcs
// appended so far.
int CPmsOid::from_index(const IPmsOid* source, bool implied, std::uint32_t count) {
  if (source == nullptr || source == this) return PMS_BAD_ARGUMENT;
  clear();
  int err = PMS_OK;
  std::size_t first = 0;
  std::size_t n = 0;
  if (implied) {
    // A given `count` is not cut to the source's size, unlike in the octet string: asking for too
    // many arcs ends in an error from get_element.
    n = count == PMS_ALL_ELEMENTS ? source->size() : count;
  } else {
    n = source->get_element(0, &err);
    if (err != PMS_OK) return err;
    if (source->size() < n + 1) return PMS_BAD_INDEX;
    first = 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t arc = source->get_element(first + i, &err);
    if (err != PMS_OK) return err;
    int result = append_arc(arc);
    if (result != PMS_OK) return result;
  }
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// As an OID
// ---------------------------------------------------------------------------
IPmsValue* CPmsOid::as_value() { return this; }
const IPmsValue* CPmsOid::as_value() const { return this; }
const char* CPmsOid::text() const { return text_ref().c_str(); }

// Compares character by character and tells a true arc prefix from a mere text prefix.
std::int32_t CPmsOid::compare_text(const char* text, int* err) const {
  if (text == nullptr) {
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return static_cast<std::int32_t>(0xFFFFFFFF);
  }
  pms_set_err(err, PMS_OK);
  const unsigned char* a = reinterpret_cast<const unsigned char*>(text_ref().c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (*a != *b) return *a > *b ? PMS_OID_AFTER : PMS_OID_BEFORE;
  if (*a == 0 && *b == 0) return PMS_OID_EQUAL;
  // One text ran out first, and the next character of the longer one decides. Against 1.3, 1.3.6
  // goes on with a dot and extends it, while 1.36 goes on with a digit and simply comes after it.
  if (*a != 0) return *a == '.' ? PMS_OID_EXTENDS_OTHER : PMS_OID_AFTER;
  return *b == '.' ? PMS_OID_OTHER_EXTENDS : PMS_OID_BEFORE;
}

std::int32_t CPmsOid::compare(const IPmsOid* other, int* err) const {
  if (other == nullptr) {
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return static_cast<std::int32_t>(0xFFFFFFFF);
  }
  return compare_text(other->text(), err);
}

int CPmsOid::strip_prefix_text(const char* prefix) {
  if (prefix == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  std::int32_t relation = compare_text(prefix, &err);
  if (err != PMS_OK) return err;
  if (relation != PMS_OID_EQUAL && relation != PMS_OID_EXTENDS_OTHER) return PMS_BAD_ARGUMENT;
  std::size_t n = *prefix == 0 ? 0 : count_dots(prefix) + 1;
  return n == 0 ? PMS_OK : erase(0, n);
}

int CPmsOid::strip_prefix(const IPmsOid* prefix) {
  if (prefix == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  std::int32_t relation = compare(prefix, &err);
  if (err != PMS_OK) return err;
  if (relation != PMS_OID_EQUAL && relation != PMS_OID_EXTENDS_OTHER) return PMS_BAD_ARGUMENT;
  std::size_t n = prefix->size();
  return n == 0 ? PMS_OK : erase(0, n);
}

// Adds the text unchecked behind a separating dot. It may hold any number of arcs, so the arc
// count and the encoding are both given up.
int CPmsOid::append_text(const char* text) {
  if (text == nullptr || *text == 0) return PMS_OK;
  if (!text_ref().empty()) text_ref().append('.');
  text_ref().append(text);
  arc_count_ = -1;
  forget_encoding();
  return PMS_OK;
}

int CPmsOid::append_arc(std::uint32_t arc) {
  // The loop below divides `arc` down to 0, so the number is kept for the encoding step.
  const std::uint32_t value = arc;
  char buffer[16];
  char* digits = buffer + sizeof buffer;
  // Writes the digits from the end of the buffer backwards. The test comes last so that arc 0
  // still yields one digit.
  do {
    *--digits = static_cast<char>('0' + arc % 10);
    arc /= 10;
  } while (arc != 0);
  int n = static_cast<int>(buffer + sizeof buffer - digits);
  std::uint64_t before = text_ref().length();
  bool was_empty = text_ref().empty();
  if (!was_empty) text_ref().append('.');
  text_ref().append(digits, static_cast<std::uint64_t>(n));
  // A failed append shows only in the length. Adding 6 to "1.3" must give 3 + 1 digit + 1 dot = 5
  // characters; if it does not, the text may be partly extended, so count and encoding are
  // dropped.
  if (text_ref().length() != before + static_cast<std::uint64_t>(n) + (was_empty ? 0 : 1)) {
    arc_count_ = -1;
    forget_encoding();
    return PMS_NO_MEMORY;
  }
  if (arc_count_ >= 0) ++arc_count_;
  // A known content of two arcs or more takes the arc's bytes; a second arc
  // makes the first content.
  if (encoded_length_ != kEncodingUnknown && encoded_length_ > 0) {
    const std::size_t size = encoded_length_;
    // Five groups of 7 bits hold any 32-bit arc. Arc 311 is 2 * 128 + 55 and takes the two bytes
    // 0x82, 0x37.
    std::uint8_t bytes[5];
    const std::size_t added = ber_base128(value, bytes);
    if (size + added <= kEncodingCapacity) {
      std::memcpy(encoded_ + size, bytes, added);
      encoded_length_ = static_cast<std::uint8_t>(size + added);
    } else {
      forget_encoding();
    }
  } else if (was_empty) {
    forget_encoding();
  } else if (arc_count_ == 2) {
    // The first two arcs share one sub-identifier, so the encoding can start only now, from the
    // whole text. This is how an OID built arc by arc from empty gets its encoding.
    encode_text();
  } else {
    forget_encoding();
  }
  return PMS_OK;
}

int CPmsOid::append(const IPmsOid* other) {
  if (other == nullptr) return PMS_BAD_ARGUMENT;
  const char* text = other->text();
  if (*text == 0) return PMS_OK;
  // Read before the text changes: when an OID is appended to itself, size() would otherwise
  // already be affected.
  std::size_t other_size = other->size();
  // Appending to itself: copy the text first, the append would move it.
  CPmcString copy(text);
  if (!text_ref().empty()) text_ref().append('.');
  text_ref().append(copy.c_str(), copy.length());
  if (arc_count_ >= 0) arc_count_ += static_cast<std::int64_t>(other_size);
  forget_encoding();
  return PMS_OK;
}

// Lets a temporary value of the given tag parse the text and write its own index form: "ab" as an
// OCTET STRING adds 2.97.98. The temporary is released whether or not this works.
int CPmsOid::append_index_text(const char* text, std::int32_t tag, bool implied) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  int err = PMS_OK;
  IPmsValue* value = core_create_value(tag, &err);
  if (value == nullptr) return err;
  int result = value->parse(text);
  if (result == PMS_OK) result = value->append_index_to(this, implied);
  value->release();
  return result;
}

int CPmsOid::append_index(const IPmsValue* value, bool implied) {
  if (value == nullptr) return PMS_BAD_ARGUMENT;
  return value->append_index_to(this, implied);
}

CPmcString CPmsOid::prefix_text(std::uint32_t count) const {
  if (count >= size()) return text_ref();
  const char* start = text_ref().c_str();
  const char* end = arc_start(start, count);  // just past the count-th dot
  CPmcString prefix;
  if (end != nullptr) prefix.assign(start, static_cast<std::uint64_t>(end - start - 1));
  return prefix;
}

// Moves the first `count` arcs to `out`, or all of them if there are fewer. They are erased here
// only after `out` has taken them, so a failed parse loses nothing. An empty OID ends in
// PMS_BAD_ARGUMENT from erase.
int CPmsOid::take_prefix(IPmsOid* out, std::uint32_t count) {
  if (out == nullptr || count == 0 || out == this) return PMS_BAD_ARGUMENT;
  CPmcString prefix = prefix_text(count);
  int result = out->as_value()->parse(prefix.c_str());
  if (result != PMS_OK) return result;
  return erase(0, count);
}

// The caller owns the returned OID and releases it. On failure the result is null and the new
// object has already been released.
IPmsOid* CPmsOid::take_prefix_oid(std::uint32_t count, int* err) {
  IPmsOid* out = core_create_oid(err);
  if (out == nullptr) return nullptr;
  int result = take_prefix(out, count);
  pms_set_err(err, result);
  if (result != PMS_OK) {
    out->release();
    return nullptr;
  }
  return out;
}

// Takes 1 from 1.3.6 and leaves 3.6. On an empty OID it returns 0xFFFFFFFF and changes nothing.
std::uint32_t CPmsOid::take_first_arc(int* err) {
  int e = PMS_OK;
  std::uint32_t arc = get_element(0, &e);
  if (e == PMS_OK) e = erase(0, 1);
  pms_set_err(err, e);
  return arc;
}

int CPmsOid::take_prefix_into(IPmsString* out, std::uint32_t count) {
  if (out == nullptr || count == 0) return PMS_BAD_ARGUMENT;
  CPmcString prefix = prefix_text(count);
  int result = out->assign(prefix.c_str(), prefix.length());
  if (result != PMS_OK) return result;
  return erase(0, count);
}

IPmsString* CPmsOid::take_prefix_string(std::uint32_t count, int* err) {
  IPmsString* out = core_create_string(err);
  if (out == nullptr) return nullptr;
  int result = take_prefix_into(out, count);
  pms_set_err(err, result);
  if (result != PMS_OK) {
    out->release();
    return nullptr;
  }
  return out;
}

// Reads a value from the front of the OID and then removes the arcs it used, so repeated calls
// walk through a compound index. If reading fails the OID is unchanged, though the value may be
// partly filled.
int CPmsOid::take_index(IPmsValue* value, bool implied, std::uint32_t count) {
  if (value == nullptr) return PMS_BAD_ARGUMENT;
  int result = value->from_index(this, implied, count);
  if (result != PMS_OK) return result;
  std::size_t consumed = (implied && count != PMS_ALL_ELEMENTS) ? count : value->index_length(implied);
  // An empty implied value uses no arcs, and erase would refuse an OID that has none.
  if (consumed == 0 || text_ref().empty()) return PMS_OK;
  return erase(0, consumed);
}

IPmsValue* CPmsOid::take_index_value(std::int32_t tag, int* err, bool implied, std::uint32_t count) {
  IPmsValue* value = core_create_value(tag, err);
  if (value == nullptr) return nullptr;
  int result = take_index(value, implied, count);
  pms_set_err(err, result);
  if (result != PMS_OK) {
    value->release();
    return nullptr;
  }
  return value;
}

// Cuts whole arcs out of the text together with the dots that would be left over. A count beyond
// the end removes everything from `first` on.
int CPmsOid::erase(std::size_t first, std::size_t count) {
  std::size_t n = size();
  if (n == 0 || first >= n) return PMS_BAD_ARGUMENT;
  // Compares with n - first rather than adding first + count, which could overflow for a very
  // large count.
  bool to_end = count >= n - first;
  std::size_t removed = to_end ? n - first : count;
  const char* base = text_ref().c_str();
  if (first == 0) {
    if (to_end) {
      text_ref().clear();
    } else {
      const char* next = arc_start(base, count);
      text_ref().erase(0, static_cast<std::uint64_t>(next - base));
    }
  } else {
    const char* from = arc_start(base, first) - 1;  // the dot before arc `first`
    if (to_end) {
      text_ref().erase(static_cast<std::uint64_t>(from - base), CPmcString::npos);
    } else {
      const char* next = arc_start(base, first + count) - 1;  // the dot after the removed arcs
      text_ref().erase(static_cast<std::uint64_t>(from - base), static_cast<std::uint64_t>(next - from));
    }
  }
  arc_count_ = static_cast<std::int64_t>(n - removed);
  forget_encoding();
  return PMS_OK;
}

// Reads the OID as the index of a new value, which the caller releases. Unlike take_index_value it
// leaves the OID unchanged.
IPmsValue* CPmsOid::index_value(std::int32_t tag, int* err, bool implied) const {
  IPmsValue* value = core_create_value(tag, err);
  if (value == nullptr) return nullptr;
  int result = index_into(value, implied);
  pms_set_err(err, result);
  if (result != PMS_OK) {
    value->release();
    return nullptr;
  }
  return value;
}

int CPmsOid::index_into(IPmsValue* value, bool implied) const {
  if (value == nullptr) return PMS_BAD_ARGUMENT;
  return value->from_index(this, implied, PMS_ALL_ELEMENTS);
}

// The value clears this OID before writing its index form. Passing this OID as the value is
// refused by its index_to.
int CPmsOid::set_from_index(const IPmsValue* value, bool implied) {
  if (value == nullptr) return PMS_BAD_ARGUMENT;
  return value->index_to(this, implied);
}

// Takes a text whose arc count is already known. If given, `content` must be the encoding of that
// same text, since it is kept without comparison; when it is null or too long, encode_text works
// from the text instead.
int CPmsOid::set_decoded(const char* text, std::size_t length, std::size_t count, const std::uint8_t* content,
                         std::size_t content_length) {
  text_pending_ = false;
  text_.assign(text, length);
  // A shorter text means that the assignment got no memory; count and encoding are set to those of
  // an empty OID.
  if (text_.length() != length) {
    arc_count_ = 0;
    encoded_length_ = 0;
    return PMS_NO_MEMORY;
  }
  arc_count_ = static_cast<std::int64_t>(count);
  if (content != nullptr && content_length <= kEncodingCapacity) {
    std::memcpy(encoded_, content, content_length);
    encoded_length_ = static_cast<std::uint8_t>(content_length);
  } else {
    encode_text();
  }
  return PMS_OK;
}

// Writes the dotted text and returns its end without adding a NUL, so callers work out the length
// from the pointer. `out` needs up to 11 characters per arc: ten digits and a dot.
char* pms_format_ber_oid(const std::uint8_t* content, std::size_t length, char* out) {
  bool first = true;
  for (std::size_t i = 0; i < length;) {
    std::uint8_t byte = content[i++];
    std::uint32_t number = byte & 0x7Fu;
    // A set top bit means that another 7-bit group follows: 0x82, 0x37 gives 2 * 128 + 55 = 311.
    // The length test ends a number that the content cuts short.
    while ((byte & 0x80) != 0 && i < length) {
      byte = content[i++];
      number = (number << 7) | (byte & 0x7Fu);
    }
    if (first) {
      // The first sub-identifier holds the first two arcs.
      std::uint32_t x = number / 40 < 2 ? number / 40 : 2;
      // 0x2B is 43, so x is 1 and the second arc 3. Arc 2 has no upper limit on its second arc:
      // 1079 / 40 is 26, capped to 2, and 1079 - 80 gives 2.999.
      out = pms_format_decimal(x, out);
      *out++ = '.';
      out = pms_format_decimal(number - 40 * x, out);
      first = false;
    } else {
      *out++ = '.';
      out = pms_format_decimal(number, out);
    }
  }
  return out;
}

int CPmsOid::set_decoded_content(const std::uint8_t* content, std::size_t length, std::size_t count, bool shortest) {
  // Only content in the shortest form may stand as the kept encoding, and the length limits are
  // also what copy_short needs. `count` is taken on trust here, as size() will return it without
  // counting.
  if (shortest && length != 0 && length <= kEncodingCapacity) {
    // The text is made from the kept content when it is first read.
    if (text_.capacity() != 0) text_.clear();
    copy_short(encoded_, content, length);
    encoded_length_ = static_cast<std::uint8_t>(length);
    arc_count_ = static_cast<std::int64_t>(count);
    text_pending_ = true;
    return PMS_OK;
  }
  char text[PMS_MAX_OID_ARCS * 11];
  char* end = pms_format_ber_oid(content, length, text);
  // Content that is not in the shortest form is withheld, so that set_decoded encodes the text
  // afresh.
  return set_decoded(text, static_cast<std::size_t>(end - text), count, shortest ? content : nullptr, length);
}

void CPmsOid::make_text() const {
  // Although const, this fills in the text and the pending mark, so even reading one OID from
  // several threads needs a lock around it. The kept content stays valid beside the new text.
  text_pending_ = false;
  char text[PMS_MAX_OID_ARCS * 11];
  char* end = pms_format_ber_oid(encoded_, encoded_length_, text);
  const auto length = static_cast<std::size_t>(end - text);
  text_.assign(text, length);
  if (text_.length() != length) {
    // Without memory the OID is left empty, as a failed text assignment
    // leaves it.
    arc_count_ = 0;
    encoded_length_ = 0;
  }
}
