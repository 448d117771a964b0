/*
 * Holds one network address as text, protocol and port, and converts between textual, binary and
 * socket-library forms. Setters build the new string first and swap it in once nothing can fail
 * any more, so an error leaves the old address in place. Detection, validity, canonical form and
 * comparison go through the manager functions, which create the manager on demand. The object owns
 * text_ and releases it when it is replaced or destroyed; get() and clone() hand out copies, while
 * get_address_text() lends a pointer that ends with the stored text.
 */
#include "prnmgr/core/pmc_network_address.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "prnmgr/core/pmc_network_manager.h"
#include "prnmgr/core/pms_value.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The numbers are the Windows values, which differ on other platforms (AF_INET6 is 23 here). The
// default of 0 equals AF_UNSPEC, so a resolver call given that family accepts any.
int pmc_protocol_family(std::int32_t protocol) {
  switch (protocol) {
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV4:
      return 2;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      return 6;
    case IPmcNetworkAddress::PROTOCOL_UDP_IPV6:
      return 23;
    default:
      return 0;
  }
}

std::int32_t pmc_family_protocol(int family) {
  switch (family) {
    case 2:
      return IPmcNetworkAddress::PROTOCOL_UDP_IPV4;
    case 6:
      return IPmcNetworkAddress::PROTOCOL_IPX;
    case 23:
      return IPmcNetworkAddress::PROTOCOL_UDP_IPV6;
    default:
      return IPmcNetworkAddress::PROTOCOL_NONE;
  }
}

// The length 21 is 8 digits, the colon and 12 digits. The index runs 0, 2, 4, 6, skips from 8 to
// 9, and goes on to 19, which makes ten pairs. bytes is written after the whole text has passed,
// so a rejected text leaves it alone.
bool pmc_parse_ipx_text(const char* text, std::uint8_t bytes[10]) {
  if (text == nullptr || std::strlen(text) != 21 || text[8] != ':') return false;
  std::uint8_t out[10];
  int k = 0;
  for (int i = 0; i < 21; i += 2) {
    if (i == 8) ++i;  // the colon
    int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[k++] = static_cast<std::uint8_t>(high * 16 + low);
  }
  if (bytes != nullptr) std::memcpy(bytes, out, 10);
  return true;
}

// Expands "::" into zero groups first, then reads eight groups. Bytes are stored as each group is
// read, so after a failure the buffer may hold the leading groups; use it on PMS_OK only.
int pmc_parse_ipv6_text(const char* text, std::uint8_t bytes[16]) {
  if (text == nullptr || bytes == nullptr) return PMS_BAD_ARGUMENT;
  std::string work = text;
  std::size_t gap = work.find("::");
  if (gap != std::string::npos) {
    int colons = 0;
    for (char c : work) {
      if (c == ':' && ++colons == 8) break;
    }
    std::string fill;
    if (work == "::") {
      work = "0:0:0:0:0:0:0:0";
    } else if (gap == 0) {
      // "::1" has 2 colons, so 7 times "0:" goes in front of "1", giving eight groups. The
      // trailing case mirrors this: "fe80::" gets 7 times ":0".
      for (int i = 0; i < 9 - colons; ++i) fill += "0:";
      work = fill + work.substr(2);
    } else if (gap + 2 == work.size()) {
      for (int i = 0; i < 9 - colons; ++i) fill += ":0";
      work = work.substr(0, gap) + fill;
    } else {
      fill = ":";
      // "fe80::1" has 2 colons, so 6 zero groups go in between: "fe80:0:0:0:0:0:0:1".
      for (int i = 0; i < 8 - colons; ++i) fill += "0:";
      work = work.substr(0, gap) + fill + work.substr(gap + 2);
    }
  }
  // The working text holds at most 43 characters.
  if (work.size() > 43) work.resize(43);
  // Eight hexadecimal groups of up to four digits separated by colons;
  // anything after the eighth group (a "%" scope) is ignored.
  std::size_t at = 0;
  for (int group = 0; group < 8; ++group) {
    if (group > 0) {
      if (at >= work.size() || work[at] != ':') return PMS_BAD_ARGUMENT;
      ++at;
    }
    unsigned value = 0;
    int digits = 0;
    while (at < work.size() && hex_digit(work[at]) >= 0) {
      // Four digits at most keep the value within 16 bits, so the split below loses nothing.
      if (++digits > 4) return PMS_BAD_ARGUMENT;
      value = value * 16 + static_cast<unsigned>(hex_digit(work[at]));
      ++at;
    }
    if (digits == 0) return PMS_BAD_ARGUMENT;
    // High byte first, the network order: "fe80" becomes 0xFE, 0x80.
    bytes[2 * group] = static_cast<std::uint8_t>(value >> 8);
    bytes[2 * group + 1] = static_cast<std::uint8_t>(value & 0xFF);
  }
  return PMS_OK;
}

// ---------------------------------------------------------------------------
// CPmcNetworkAddress
// ---------------------------------------------------------------------------
CPmcNetworkAddress::~CPmcNetworkAddress() {
  if (text_ != nullptr) text_->release();
}

void CPmcNetworkAddress::release() { delete this; }

// Builds the string without touching text_; the caller does the swap. Capitals beyond F stay, so
// "ABXY" becomes "abXY".
int CPmcNetworkAddress::store_text(const char* text, IPmsString** out) {
  int err = PMS_OK;
  IPmsString* s = core_create_string(&err);
  if (s == nullptr) return err;
  std::string lowered = text;
  for (char& c : lowered)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  int result = s->assign_text(lowered.c_str());
  if (result != PMS_OK) {
    s->release();
    return result;
  }
  *out = s;
  return PMS_OK;
}

int CPmcNetworkAddress::set_address_text(const char* text) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  IPmsString* stored = nullptr;
  int result = store_text(text, &stored);
  if (result != PMS_OK) return result;
  std::int32_t detected = 0;
  result = pmc_get_address_protocol(text, &detected);
  // An address with protocol 0 accepts any detected kind and takes it over below. One set to
  // PROTOCOL_UDP_IPV4 refuses an IPv6 text and keeps its old one.
  if (result == PMS_OK && protocol_ != 0 && detected != protocol_) result = PMS_BAD_ARGUMENT;
  if (result != PMS_OK) {
    stored->release();
    return result;
  }
  if (protocol_ == 0) protocol_ = detected;
  if (text_ != nullptr) text_->release();
  text_ = stored;
  return PMS_OK;
}

int CPmcNetworkAddress::set(const char* text, std::int32_t protocol, std::uint16_t port) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  IPmsString* stored = nullptr;
  int result = store_text(text, &stored);
  if (result != PMS_OK) return result;
  // The copy exists before the old string is released, so text may point into this object's own
  // text.
  if (text_ != nullptr) text_->release();
  text_ = stored;
  if (protocol != 0) protocol_ = protocol;
  if (port != 0) port_ = port;
  return PMS_OK;
}

int CPmcNetworkAddress::get(IPmsString** text, std::int32_t* protocol, std::uint16_t* port) {
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  IPmsString* copy = nullptr;
  int result = PMS_OK;
  if (text_ != nullptr) {
    result = text_->clone(&copy);
  } else {
    // An address without a text yields a new empty string, so on success the caller has a string
    // to release in both cases.
    copy = core_create_string(&result);
  }
  if (copy == nullptr || result != PMS_OK) {
    if (copy != nullptr) copy->release();
    return result == PMS_OK ? PMS_NO_MEMORY : result;
  }
  *text = copy;
  if (protocol != nullptr) *protocol = protocol_;
  if (port != nullptr) *port = port_;
  return PMS_OK;
}

// Unlike set(), this stores 0 too, after which set_address_text takes over the detected protocol
// again.
int CPmcNetworkAddress::set_protocol(std::int32_t protocol) {
  protocol_ = protocol;
  return PMS_OK;
}

int CPmcNetworkAddress::set_port(std::uint16_t port) {
  port_ = port;
  return PMS_OK;
}

bool CPmcNetworkAddress::equals(IPmcNetworkAddress* other) {
  if (other == nullptr) return false;
  const char* mine = get_address_text();
  const char* theirs = other->get_address_text();
  if (mine == nullptr || theirs == nullptr) return false;
  std::uint8_t same = 0;
  if (pmc_compare_address(mine, theirs, &same) != PMS_OK || same == 0) return false;
  if (protocol_ != other->get_protocol()) return false;
  // The comparison is one-sided: with port 500 here and 0 in other the result is true, but with
  // the two swapped it is false.
  return other->get_port() == 0 || other->get_port() == port_;
}

int CPmcNetworkAddress::clone(IPmcNetworkAddress** out) {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  CPmcNetworkAddress* copy = new (std::nothrow) CPmcNetworkAddress;
  if (copy == nullptr) return PMS_BAD_ARGUMENT;
  int result = PMS_OK;
  if (text_ != nullptr) {
    // set() skips a zero protocol or port, which is harmless here because a fresh copy already
    // holds zeros.
    result = copy->set(text_->text() == nullptr ? "" : text_->text(), protocol_, port_);
  } else {
    copy->protocol_ = protocol_;
    copy->port_ = port_;
  }
  if (result != PMS_OK) {
    copy->release();
    return result;
  }
  *out = copy;
  return PMS_OK;
}

// A failed check counts as not valid, including one where the manager could not be created.
bool CPmcNetworkAddress::is_valid() {
  const char* text = get_address_text();
  if (text == nullptr) return false;
  std::uint8_t is = 0;
  return pmc_is_address(text, &is) == PMS_OK && is != 0;
}

int CPmcNetworkAddress::canonicalize() {
  const char* text = get_address_text();
  if (text == nullptr) return PMS_BAD_ARGUMENT;
  IPmsString* canonical = nullptr;
  int result = pmc_get_canonical_address(text, &canonical);
  if (result != PMS_OK) return result;
  // text is borrowed from text_, so the old string can go only after the canonical one has been
  // made. Protocol and port stay as they are.
  if (text_ != nullptr) text_->release();
  text_ = canonical;
  return PMS_OK;
}

const char* CPmcNetworkAddress::get_address_text() {
  if (text_ == nullptr || text_->length() == 0) return nullptr;
  return text_->text();
}

CPmcNetworkAddress* pmc_create_network_address(int* code) {
  CPmcNetworkAddress* address = new (std::nothrow) CPmcNetworkAddress;
  pms_set_err(code, address == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return address;
}

CPmcNetworkAddress* pmc_create_network_address_from_text(const char* text, std::uint16_t port, int* code) {
  CPmcNetworkAddress* address = new (std::nothrow) CPmcNetworkAddress;
  if (address == nullptr) {
    pms_set_err(code, PMS_NO_MEMORY);
    return nullptr;
  }
  std::int32_t protocol = 0;
  // set() does not examine the text, so detection has to come first; a text it rejects yields no
  // object.
  int result = text == nullptr ? PMS_BAD_ARGUMENT : pmc_get_address_protocol(text, &protocol);
  if (result != PMS_OK) {
    address->release();
    pms_set_err(code, result);
    return nullptr;
  }
  pms_set_err(code, address->set(text, protocol, port));
  return address;
}

const char* pmc_address_text(IPmcNetworkAddress* address) {
  const char* text = address == nullptr ? nullptr : address->get_address_text();
  return text == nullptr ? "" : text;
}
