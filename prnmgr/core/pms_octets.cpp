// The byte classes: OCTET STRING, Opaque and the address classes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prnmgr/core/pms_value_classes.h"

namespace {

// Drops the const so that the const query methods can hand the object out through their void**
// parameter. The address is that of T itself, so the receiver has to cast it back to exactly T.
template <class T>
void* as_void(const T* object) {
  return const_cast<void*>(static_cast<const void*>(object));
}

}  // namespace

// ---------------------------------------------------------------------------
// CPmsOctetString
// ---------------------------------------------------------------------------
CPmsOctetString::~CPmsOctetString() { pms_pool_free(data_, capacity_); }

// Gives a class of fixed length its block of zero bytes. The address classes index data_ without
// checking it, so this has to succeed before any of their accessors runs. A value of variable
// length starts without a block.
int CPmsOctetString::init() {
  if (fixed_length_ == 0) return PMS_OK;
  if (reserve(fixed_length_) != PMS_OK) return PMS_NO_MEMORY;
  std::memset(data_, 0, fixed_length_);
  size_ = fixed_length_;
  return PMS_OK;
}

// Makes room for at least `needed` bytes and leaves size_ alone. When there is no memory the old
// block and its bytes stay as they were.
int CPmsOctetString::reserve(std::size_t needed) {
  if (needed <= capacity_ && data_ != nullptr) return PMS_OK;
  // Rounds up to the next multiple of 128 strictly above `needed`: 0 and 127 give 128, 128 gives
  // 256.
  std::size_t capacity = needed / 128 * 128 + 128;
  auto* block = static_cast<std::uint8_t*>(pms_pool_allocate(capacity));
  if (block == nullptr) return PMS_NO_MEMORY;
  // A block is replaced only when `needed` exceeds capacity_, so the new one is larger and the
  // whole old capacity fits in it.
  if (data_ != nullptr) std::memcpy(block, data_, capacity_);  // the bytes move as they would by realloc
  pms_pool_free(data_, capacity_);
  data_ = block;
  capacity_ = capacity;
  return PMS_OK;
}

// Replaces the bytes by a copy of `data`, which must not be null unless `length` is 0. An empty
// value keeps its block for later use, and a failed allocation leaves the old bytes and length.
int CPmsOctetString::store(const std::uint8_t* data, std::size_t length) {
  if (length == 0) {
    size_ = 0;
    return PMS_OK;
  }
  int result = reserve(length);
  if (result != PMS_OK) return result;
  // The source may lie inside this value's own block: such a range is no longer than capacity_, so
  // reserve has kept the block, and memmove copes with the overlap.
  std::memmove(data_, data, length);
  size_ = length;
  return PMS_OK;
}

// Reads four bytes, most significant first, without checking the range: at + 3 must lie within the
// block.
std::uint32_t CPmsOctetString::read_be32(std::size_t at) const {
  return (static_cast<std::uint32_t>(data_[at]) << 24) | (static_cast<std::uint32_t>(data_[at + 1]) << 16) |
         (static_cast<std::uint32_t>(data_[at + 2]) << 8) | data_[at + 3];
}

void CPmsOctetString::write_be32(std::size_t at, std::uint32_t number) {
  data_[at] = static_cast<std::uint8_t>(number >> 24);
  data_[at + 1] = static_cast<std::uint8_t>(number >> 16);
  data_[at + 2] = static_cast<std::uint8_t>(number >> 8);
  data_[at + 3] = static_cast<std::uint8_t>(number);
}

int CPmsOctetString::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_octet_string(this);
}
CPmsOctetString* CPmsOctetString::clone(int* err) const { return pms_clone_value(this, err); }

// The virtual type() must match, so a derived class takes only values of its own tag. The bytes
// are then reached through query, whose answer for this code is a CPmsOctetString pointer for the
// derived classes too, since they pass codes other than their own on to it.
int CPmsOctetString::assign(const IPmsValue* other) {
  if (other == nullptr || other->type() != type()) return PMS_BAD_ARGUMENT;
  void* raw = nullptr;
  other->query(PMS_QI_OCTET_STRING, &raw);
  const CPmsOctetString* bytes = static_cast<const CPmsOctetString*>(raw);
  if (bytes == nullptr) return PMS_BAD_ARGUMENT;
  if (bytes == this) return PMS_OK;
  return store(bytes->data_, bytes->size_);
}

// A variable value becomes empty but keeps its block; a fixed one keeps its length and becomes all
// zeros. The null test covers a fixed value whose init got no memory.
void CPmsOctetString::clear() {
  if (fixed_length_ == 0)
    size_ = 0;
  else if (data_ != nullptr)
    std::memset(data_, 0, size_);
}

std::int32_t CPmsOctetString::type() const { return PMS_TAG_OCTET_STRING; }

bool CPmsOctetString::equals(const IPmsValue* other) const {
  if (other == nullptr || other->type() != type()) return false;
  std::size_t length = 0;
  const std::uint8_t* bytes = other->get_octets(&length, nullptr);
  // The size test comes before memcmp because an empty value may have no block to compare.
  return length == size_ && (size_ == 0 || std::memcmp(bytes, data_, size_) == 0);
}

void CPmsOctetString::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_OCTET_STRING)
    *out = as_void(this);
  else
    CPmsValue::query(code, out);
}

// Hands the raw bytes over with their count, so NUL and other unprintable bytes pass through
// unchanged.
int CPmsOctetString::format(IPmsString* out) const {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  return out->assign(data_, size_);
}

// Takes the characters up to the terminating NUL, which is not stored. Null text makes the value
// empty and counts as success; bytes that contain NUL have to come through set_octets.
int CPmsOctetString::parse(const char* text) {
  if (text == nullptr) {
    size_ = 0;
    return PMS_OK;
  }
  return store(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
}

// Returns the value's own block, not a copy: it stays valid until the value grows into a new block
// or is destroyed. The pointer may be null when the length is 0.
const std::uint8_t* CPmsOctetString::get_octets(std::size_t* length, int* err) const {
  if (length == nullptr) {
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return nullptr;
  }
  *length = size_;
  pms_set_err(err, PMS_OK);
  return data_;
}

// A fixed value takes exactly its own length and otherwise stays unchanged. A variable one treats
// null data as empty, whatever `length` says.
int CPmsOctetString::set_octets(const std::uint8_t* data, std::size_t length) {
  if (fixed_length_ != 0) {
    if (data == nullptr || length != fixed_length_) return PMS_BAD_ARGUMENT;
    return store(data, length);
  }
  if (data == nullptr) {
    size_ = 0;
    return PMS_OK;
  }
  return store(data, length);
}

std::size_t CPmsOctetString::size() const { return size_; }

// Counts the arcs that append_index_to writes: one per byte, one for the length unless implied,
// and one for the domain if the class has one. Three bytes without a domain take 4 arcs, or 3 when
// implied. CPmsOid::take_index relies on this to know how much to remove.
std::size_t CPmsOctetString::index_length(bool implied) const {
  std::size_t n = size_ + (implied ? 0 : 1);
  return index_domain() != 0 ? n + 1 : n;
}

// The failure result 0xFFFFFFFF cannot be mistaken for an element, which is at most 255.
std::uint32_t CPmsOctetString::get_element(std::size_t index, int* err) const {
  if (index >= size_) {
    pms_set_err(err, PMS_BAD_ARGUMENT);
    return 0xFFFFFFFF;
  }
  pms_set_err(err, PMS_OK);
  return data_[index];
}

// Writes the domain if there is one, then the length unless implied, then one arc per byte.
// Without a domain, "ab" becomes 2.97.98, or 97.98 when implied. Arcs written before a failure
// remain in `oid`.
int CPmsOctetString::append_index_to(IPmsOid* oid, bool implied) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  int result = PMS_OK;
  if (index_domain() != 0 && (result = oid->append_arc(index_domain())) != PMS_OK) return result;
  if (!implied && (result = oid->append_arc(static_cast<std::uint32_t>(size_))) != PMS_OK) return result;
  for (std::size_t i = 0; i < size_; ++i)
    if ((result = oid->append_arc(data_[i])) != PMS_OK) return result;
  return PMS_OK;
}

int CPmsOctetString::index_to(IPmsOid* oid, bool implied) const {
  if (oid == nullptr) return PMS_BAD_ARGUMENT;
  oid->as_value()->clear();
  return append_index_to(oid, implied);
}

// Reads back what append_index_to writes. The value is cleared first, so a failure does not bring
// the old bytes back. Arcs after the index are left unread, which lets several indexes stand one
// after another in the same OID.
int CPmsOctetString::from_index(const IPmsOid* source, bool implied, std::uint32_t count) {
  if (source == nullptr) return PMS_BAD_ARGUMENT;
  clear();
  int err = PMS_OK;
  std::size_t first = 0;  // element of the first byte
  std::size_t n = 0;      // number of bytes
  if (fixed_length_ == 0) {
    if (implied) {
      // With no length arc the value takes the whole source, or the first `count` arcs if that is
      // fewer.
      n = source->size();
      if (count != PMS_ALL_ELEMENTS && count < n) n = count;
    } else {
      n = source->get_element(0, &err);
      if (err != PMS_OK) return err;
      // The length arc has to be covered by arcs that are really there before memory is reserved
      // for it. For 2.97.98, n is 2 and the size 3 is just enough.
      if (source->size() < n + 1) return PMS_BAD_INDEX;
      first = 1;
    }
    int result = reserve(n);
    if (result != PMS_OK) return result;
  } else {
    // A fixed value checks the domain and length arcs instead of taking its size from them.
    // `first` moves past each one present, and a source that is too short shows up as an error
    // from get_element.
    if (index_domain() != 0) {
      std::uint32_t domain = source->get_element(first++, &err);
      if (err != PMS_OK) return err;
      if (domain != index_domain()) return PMS_BAD_INDEX;
    }
    if (!implied) {
      std::uint32_t length = source->get_element(first++, &err);
      if (err != PMS_OK) return err;
      if (length != fixed_length_) return PMS_BAD_INDEX;
    }
    n = fixed_length_;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t element = source->get_element(first + i, &err);
    if (err != PMS_OK) return err;
    if (element > 255) return PMS_BAD_INDEX;
    data_[i] = static_cast<std::uint8_t>(element);
    // The length grows with each accepted byte, so after a bad arc a variable value holds just the
    // bytes before it.
    if (fixed_length_ == 0) size_ = i + 1;
  }
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// CPmsOpaque
// ---------------------------------------------------------------------------
CPmsOpaque* CPmsOpaque::clone(int* err) const { return pms_clone_value(this, err); }
// assign and equals compare this tag, so an Opaque and an OCTET STRING with the same bytes are
// neither equal nor assignable to each other.
std::int32_t CPmsOpaque::type() const { return PMS_TAG_OPAQUE; }
// Passing the other codes on keeps the octet-string code answered, which the inherited assign
// depends on.
void CPmsOpaque::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_OPAQUE)
    *out = as_void(this);
  else
    CPmsOctetString::query(code, out);
}

// ---------------------------------------------------------------------------
// CPmsIpAddress
// ---------------------------------------------------------------------------
int CPmsIpAddress::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_ip_address(this);
}
CPmsIpAddress* CPmsIpAddress::clone(int* err) const { return pms_clone_value(this, err); }
std::int32_t CPmsIpAddress::type() const { return PMS_TAG_IP_ADDRESS; }
void CPmsIpAddress::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_IP_ADDRESS)
    *out = as_void(this);
  else
    CPmsOctetString::query(code, out);
}
int CPmsIpAddress::format(IPmsString* out) const {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", data_[0], data_[1], data_[2], data_[3]);
  return out->assign_text(text);
}
int CPmsIpAddress::parse(const char* text) {
  clear();
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  unsigned a[4];
  if (std::sscanf(text, "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) != 4) return PMS_BAD_ARGUMENT;
  // All four numbers are checked before the first is stored, so no half-written address remains.
  for (unsigned v : a)
    if (v > 255) return PMS_BAD_ARGUMENT;
  for (int i = 0; i < 4; ++i) data_[i] = static_cast<std::uint8_t>(a[i]);
  return PMS_OK;
}
std::uint32_t CPmsIpAddress::get_uint32(int* err) const {
  pms_set_err(err, PMS_OK);
  return read_be32(0);
}
int CPmsIpAddress::set_uint32(std::uint32_t number) {
  write_be32(0, number);
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// CPmsIpv6Address
// ---------------------------------------------------------------------------
int CPmsIpv6Address::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_ipv6_address(this);
}
CPmsIpv6Address* CPmsIpv6Address::clone(int* err) const { return pms_clone_value(this, err); }
std::int32_t CPmsIpv6Address::type() const { return PMS_TAG_IPV6_ADDRESS; }
void CPmsIpv6Address::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_IPV6_ADDRESS)
    *out = as_void(this);
  else
    CPmsOctetString::query(code, out);
}
// Writes all eight groups in hexadecimal without leading zeros and without the "::" short form, so
// the loopback address reads 0:0:0:0:0:0:0:1. At most 39 characters are needed.
int CPmsIpv6Address::format(IPmsString* out) const {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  unsigned g[8];
  for (int i = 0; i < 8; ++i) g[i] = (static_cast<unsigned>(data_[2 * i]) << 8) | data_[2 * i + 1];
  char text[48];
  std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x", g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
  return out->assign_text(text);
}
// Needs all eight groups, as format writes them: "::1" is refused. Text that is refused leaves the
// address all zeros.
int CPmsIpv6Address::parse(const char* text) {
  clear();
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  unsigned g[8];
  if (std::sscanf(text, "%x:%x:%x:%x:%x:%x:%x:%x", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7]) != 8)
    return PMS_BAD_ARGUMENT;
  // Each group fills two bytes, high byte first: 2001 is stored as 0x20, 0x01.
  for (int i = 0; i < 8; ++i) {
    data_[2 * i] = static_cast<std::uint8_t>(g[i] >> 8);
    data_[2 * i + 1] = static_cast<std::uint8_t>(g[i]);
  }
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// CPmsUdpAddress
// ---------------------------------------------------------------------------
int CPmsUdpAddress::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_udp_address(this);
}
CPmsUdpAddress* CPmsUdpAddress::clone(int* err) const { return pms_clone_value(this, err); }
std::int32_t CPmsUdpAddress::type() const { return PMS_TAG_UDP_ADDRESS; }
void CPmsUdpAddress::query(std::uint32_t code, void** out) const {
  // The UDP address is no IP address to its callers: other codes go to the
  // octet string directly.
  if (out != nullptr && code == PMS_QI_UDP_ADDRESS)
    *out = as_void(this);
  else
    CPmsOctetString::query(code, out);
}
int CPmsUdpAddress::format(IPmsString* out) const {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d/%d", data_[0], data_[1], data_[2], data_[3],
                static_cast<int>(get_uint16(nullptr)));
  return out->assign_text(text);
}
int CPmsUdpAddress::parse(const char* text) {
  clear();
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  unsigned a[5];
  if (std::sscanf(text, "%u.%u.%u.%u/%u", &a[0], &a[1], &a[2], &a[3], &a[4]) != 5) return PMS_BAD_ARGUMENT;
  for (int i = 0; i < 4; ++i)
    if (a[i] > 255) return PMS_BAD_ARGUMENT;
  if (a[4] > 65535) return PMS_BAD_ARGUMENT;
  for (int i = 0; i < 4; ++i) data_[i] = static_cast<std::uint8_t>(a[i]);
  return set_uint16(static_cast<std::uint16_t>(a[4]));
}
// The port sits behind the four address bytes, high byte first: port 161 is stored as 0x00, 0xA1.
std::uint16_t CPmsUdpAddress::get_uint16(int* err) const {
  pms_set_err(err, PMS_OK);
  return static_cast<std::uint16_t>((data_[4] << 8) | data_[5]);
}
int CPmsUdpAddress::set_uint16(std::uint16_t number) {
  data_[4] = static_cast<std::uint8_t>(number >> 8);
  data_[5] = static_cast<std::uint8_t>(number);
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// CPmsIpxAddress
// ---------------------------------------------------------------------------
int CPmsIpxAddress::accept(IPmsValueVisitor* visitor) {
  return visitor == nullptr ? PMS_BAD_ARGUMENT : visitor->visit_ipx_address(this);
}
CPmsIpxAddress* CPmsIpxAddress::clone(int* err) const { return pms_clone_value(this, err); }
std::int32_t CPmsIpxAddress::type() const { return PMS_TAG_IPX_ADDRESS; }
void CPmsIpxAddress::query(std::uint32_t code, void** out) const {
  if (out != nullptr && code == PMS_QI_IPX_ADDRESS)
    *out = as_void(this);
  else
    CPmsOctetString::query(code, out);
}
// Writes four bytes, a colon, six bytes, a slash and then the last two bytes as one number, all in
// hexadecimal. The number has no leading zeros, so the text has 23 to 26 characters.
int CPmsIpxAddress::format(IPmsString* out) const {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  char text[40];
  int n = std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x/%x", data_[0], data_[1], data_[2],
                        data_[3], data_[4], data_[5], data_[6], data_[7], data_[8], data_[9],
                        static_cast<unsigned>(get_uint16(nullptr)));
  // The text is stored with its terminating NUL counted in the length.
  return out->assign(text, static_cast<std::size_t>(n) + 1);
}
// Reads the form that format writes; all eleven fields must be present, and a refused text leaves
// twelve zero bytes.
int CPmsIpxAddress::parse(const char* text) {
  clear();
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  unsigned b[11];
  if (std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x/%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7],
                  &b[8], &b[9], &b[10]) != 11)
    return PMS_BAD_ARGUMENT;
  // The first ten fields read at most two characters each, while the last has no width limit and
  // so needs its own range check.
  if (b[10] > 65535) return PMS_BAD_ARGUMENT;
  for (int i = 0; i < 10; ++i) data_[i] = static_cast<std::uint8_t>(b[i]);
  return set_uint16(static_cast<std::uint16_t>(b[10]));
}
// The last two of the twelve bytes, high byte first: a text ending in /1a2b stores 0x1A, 0x2B.
std::uint16_t CPmsIpxAddress::get_uint16(int* err) const {
  pms_set_err(err, PMS_OK);
  return static_cast<std::uint16_t>((data_[10] << 8) | data_[11]);
}
int CPmsIpxAddress::set_uint16(std::uint16_t number) {
  data_[10] = static_cast<std::uint8_t>(number >> 8);
  data_[11] = static_cast<std::uint8_t>(number);
  return PMS_OK;
}
