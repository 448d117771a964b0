// IPmcNetworkAddress: a transport address (text, transport kind and port),
// and CPmcNetworkAddress, the class behind it.
//
// A stored text is the caller's text with the letters A to F lowered (so
// hexadecimal IPv6, IPX and MAC texts compare by their stored form); nothing
// else changes.  Protocol detection, canonical texts and comparisons go to the
// network manager's front (pmc_network_manager.h).  Port 0 means any port.
#pragma once

#include <cstdint>

class IPmsString;
class CPmcNetworkAddress;

class IPmcNetworkAddress {
 public:
  // Transport kinds.
  enum EProtocol : std::int32_t {
    PROTOCOL_NONE = 0,
    PROTOCOL_UDP_IPV4 = 1,
    PROTOCOL_IPX = 2,
    PROTOCOL_NO_TRANSPORT = 3,
    PROTOCOL_UDP_IPV6 = 4,
  };

  virtual void release() = 0;
  virtual int set_address_text(const char* text) = 0;
  virtual int set(const char* text, std::int32_t protocol, std::uint16_t port) = 0;
  // Borrowed: the object keeps it.
  virtual IPmsString* get_address_string() = 0;
  // A new copy of the text for the caller, and optionally protocol and port.
  virtual int get(IPmsString** text, std::int32_t* protocol, std::uint16_t* port) = 0;
  virtual int set_protocol(std::int32_t protocol) = 0;
  virtual int set_port(std::uint16_t port) = 0;
  virtual std::int32_t get_protocol() = 0;
  virtual std::uint16_t get_port() = 0;
  virtual bool equals(IPmcNetworkAddress* other) = 0;
  // A new address with the same text, protocol and port.
  virtual int clone(IPmcNetworkAddress** out) = 0;
  virtual bool is_valid() = 0;
  virtual int canonicalize() = 0;
  // Borrowed; null when the text is empty.
  virtual const char* get_address_text() = 0;

 protected:
  virtual ~IPmcNetworkAddress() = default;
};

class CPmcNetworkAddress final : public IPmcNetworkAddress {
 public:
  CPmcNetworkAddress() = default;
  CPmcNetworkAddress(const CPmcNetworkAddress&) = delete;
  CPmcNetworkAddress& operator=(const CPmcNetworkAddress&) = delete;

  void release() override;
  // -2 for null, for a text of another transport than the address has; the
  // detection's code for a text that is no address.  The port stays.
  int set_address_text(const char* text) override;
  // Protocol 0 and port 0 keep what the address has; the text is not checked.
  int set(const char* text, std::int32_t protocol, std::uint16_t port) override;
  IPmsString* get_address_string() override { return text_; }
  int get(IPmsString** text, std::int32_t* protocol, std::uint16_t* port) override;
  int set_protocol(std::int32_t protocol) override;
  int set_port(std::uint16_t port) override;
  std::int32_t get_protocol() override { return protocol_; }
  std::uint16_t get_port() override { return port_; }
  // Same address (canonical texts), same protocol, and the other's port 0 or
  // equal to this one's.
  bool equals(IPmcNetworkAddress* other) override;
  int clone(IPmcNetworkAddress** out) override;
  bool is_valid() override;
  int canonicalize() override;
  const char* get_address_text() override;

 private:
  ~CPmcNetworkAddress() override;
  // Replaces the text by a new string of the stored form.
  int store_text(const char* text, IPmsString** out);

  IPmsString* text_ = nullptr;
  std::int32_t protocol_ = 0;
  std::uint16_t port_ = 0;
};

// Factories (code may be null).  An empty address: no text, protocol 0, port 0.
CPmcNetworkAddress* pmc_create_network_address(int* code);
// The protocol detected from the text; the code is that of the detection or
// of the set operation.
CPmcNetworkAddress* pmc_create_network_address_from_text(const char* text, std::uint16_t port, int* code);

// The address's text for a log line or a resolver: "" without an address or
// a text.
const char* pmc_address_text(IPmcNetworkAddress* address);

// The 16 bytes of an IPv6 text ("::" expanded); 0, or -2 when the text does
// not read as eight groups.
int pmc_parse_ipv6_text(const char* text, std::uint8_t bytes[16]);

// Transport kind <-> address family of the socket library (AF_INET 2,
// AF_IPX 6, AF_INET6 23; 0 for everything else).
int pmc_protocol_family(std::int32_t protocol);
std::int32_t pmc_family_protocol(int family);

// The IPX text form: exactly 21 characters, four hexadecimal pairs, ":", six
// pairs.  The 10 bytes when asked.
bool pmc_parse_ipx_text(const char* text, std::uint8_t bytes[10]);
