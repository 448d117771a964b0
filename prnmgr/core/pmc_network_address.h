// IPmcNetworkAddress: a transport address (text, transport kind and port).
// Targets hold a copy of their destination through this interface; the class
// behind it belongs to the network layer.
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
