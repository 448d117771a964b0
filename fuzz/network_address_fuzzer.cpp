// libFuzzer target of the management library's address texts: IPv4, IPv6,
// IPX and peer names ("udp6:[...]:161", "ipx:net:node/socket"), as they come
// from the host's command line, the settings and received PDUs.
//
// The input is the text.  An address made from a text keeps its text's
// stored form: made again from that form, it is the same address.
#include <cstdint>
#include <string>

#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pms_netsnmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* c_text = text.c_str();
  std::uint8_t bytes[16];
  pmc_parse_ipv6_text(c_text, bytes);
  pmc_parse_ipx_text(c_text, bytes);
  NPmsNetSnmp::PeerAddress peer;
  NPmsNetSnmp::parse_peer_name(c_text, &peer);

  int code = 0;
  CPmcNetworkAddress* address = pmc_create_network_address_from_text(c_text, 161, &code);
  if (!address) return 0;
  address->is_valid();
  if (const char* stored = address->get_address_text()) {
    const std::string kept = stored;
    CPmcNetworkAddress* again = pmc_create_network_address_from_text(kept.c_str(), 161, &code);
    if (!again) __builtin_trap();
    if (again->get_protocol() != address->get_protocol() || !again->equals(address)) __builtin_trap();
    again->release();
  }
  IPmcNetworkAddress* copy = nullptr;
  if (address->clone(&copy) == 0 && copy) {
    if (!copy->equals(address)) __builtin_trap();
    copy->canonicalize();
    copy->release();
  }
  address->canonicalize();
  address->release();
  return 0;
}
