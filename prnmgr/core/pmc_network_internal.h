// What the network manager's sources share: the start-up guard of the socket
// library and the adapter operations that both variants use.
#pragma once

#include <cstdint>

#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pmc_socket_api.h"
#include "prnmgr/core/pms_value.h"

// One balanced start-up and clean-up of the socket library for a scope.
class CPmcSocketStartup {
 public:
  explicit CPmcSocketStartup(bool version_2_2)
      : code_(version_2_2 ? NPmcSocketAPI::startup_2_2() : NPmcSocketAPI::startup_1_1()) {}
  ~CPmcSocketStartup() {
    if (code_ == 0) NPmcSocketAPI::cleanup();
  }
  CPmcSocketStartup(const CPmcSocketStartup&) = delete;
  CPmcSocketStartup& operator=(const CPmcSocketStartup&) = delete;
  int code() const { return code_; }

 private:
  int code_;
};

// Frees a getaddrinfo result on every path.
class CPmcAddrInfo {
 public:
  CPmcAddrInfo() = default;
  ~CPmcAddrInfo() {
    if (info_ != nullptr && NPmcSocketAPI::api().freeaddrinfo != nullptr) NPmcSocketAPI::api().freeaddrinfo(info_);
  }
  CPmcAddrInfo(const CPmcAddrInfo&) = delete;
  CPmcAddrInfo& operator=(const CPmcAddrInfo&) = delete;
  // getaddrinfo with datagram hints of the given flags and family: true on
  // success (false also without a resolver).
  bool resolve(const char* host, const char* service, int flags, int family);
  ADDRINFOA* get() const { return info_; }

 private:
  ADDRINFOA* info_ = nullptr;
};

// Host and service buffers of the resolver calls.
constexpr int PMC_HOST_BUFFER = 1025;
constexpr int PMC_SERVICE_BUFFER = 32;

// The adapter operations of the manager (pmc_adapters.cpp).
int pmc_adapter_count(std::int32_t protocol, std::int32_t* count);
int pmc_adapter_mac_address(std::int32_t protocol, const char* local_address, IPmsString** out);
int pmc_adapter_is_local_mac(const char* mac, std::uint8_t* local);
int pmc_adapter_local_address_to(IPmcNetworkAddress* destination, CPmcNetworkAddress** out);
int pmc_adapter_transport_available(std::int32_t protocol, std::uint8_t* available);

// Strict reading of the two textual forms the IPv4-only manager knows.
bool pmc_read_ipv4_text(const char* text, std::uint8_t bytes[4]);

// Forgets the route finder (pmc_adapters.cpp).
void pmc_route_finder_reset();
