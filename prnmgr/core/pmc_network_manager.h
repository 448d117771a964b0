// The network manager: every question about addresses that belongs to no one
// socket, answered by one process-wide object.  Two variants exist, chosen
// once at first use by what the loaded socket library offers: a dual-stack
// one over the protocol-independent resolver (getaddrinfo, getnameinfo,
// freeaddrinfo) and an IPv4-only one over the older host-entry functions.
//
// Results are 0 or a negative code; objects handed out belong to the caller.
// Every operation that calls the socket library starts it and cleans it up
// once, so it leaves the library's start-up count as it found it.
#pragma once

#include <cstdint>

#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pms_list.h"

using IPmcNetworkAddressList = IPmsList<CPmcNetworkAddress>;

class IPmcNetworkManager {
 public:
  virtual int get_canonical_address(const char* text, IPmsString** out) = 0;
  virtual int detect_protocol(const char* text, std::int32_t* protocol) = 0;
  virtual int resolve_host_name(const char* name, IPmcNetworkAddressList** out) = 0;
  virtual int get_host_name(const char* address, IPmsString** out) = 0;
  virtual int get_local_host_address(std::int32_t protocol, CPmcNetworkAddress** out) = 0;
  virtual int get_service_port(const char* service, std::int32_t protocol, std::uint16_t* port) = 0;
  virtual int get_local_address_to(IPmcNetworkAddress* destination, CPmcNetworkAddress** out) = 0;
  virtual int is_transport_available(std::int32_t protocol, std::uint8_t* available) = 0;
  virtual int get_adapter_count(std::int32_t protocol, std::int32_t* count) = 0;
  virtual int get_mac_address(std::int32_t protocol, const char* local_address, IPmsString** out) = 0;
  virtual int is_local_mac_address(const char* mac, std::uint8_t* local) = 0;
  // 1 dual-stack, 0 IPv4-only.
  virtual int variant() const = 0;

  // The manager holds no state; its one object is freed at unload.
  virtual ~IPmcNetworkManager() = default;
};

// The front: each makes sure the manager exists first (its code is returned
// unchanged when it is not 0).
int core_manager_ensure();
// The manager (null before core_manager_ensure succeeded).
IPmcNetworkManager* core_network_manager();
int pmc_get_canonical_address(const char* text, IPmsString** out);
int pmc_is_address(const char* text, std::uint8_t* is_address);
int pmc_get_address_protocol(const char* text, std::int32_t* protocol);
int pmc_compare_address(const char* a, const char* b, std::uint8_t* equal);
int pmc_transport_available(std::int32_t protocol, std::uint8_t* available);

// The local IPv4 address through which the destination is reached, from the
// computer's route and address tables (pmc_local_tables.h).
int pmc_route_local_address(IPmcNetworkAddress* destination, CPmcNetworkAddress** out);

// Test support: forgets the manager, the route finder and both bound
// libraries, as a fresh load of the management library would have them.
void pmc_network_reset();
