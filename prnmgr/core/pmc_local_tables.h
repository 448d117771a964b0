// The computer's own IPv4 route, interface and address tables, read without
// any network traffic from one of two table sources: IP Helper
// (GetIpForwardTable and friends) or the local SNMP extension agent
// ("inetmib1.dll", GETNEXT walks over MIB-II).  Both give the same rows.
#pragma once

#include <cstdint>

#include "prnmgr/core/pmc_ptr_vector.h"

// Numbers are host order where the field says so (converted from the
// network order the sources deliver).
struct PmcRouteRow {
  std::uint32_t destination;  // host order
  std::uint32_t mask;         // host order
  std::uint32_t next_hop;     // host order
  std::uint32_t route_type;
  std::uint32_t interface_index;
};

struct PmcInterfaceRow {
  char* description;  // owned, NUL-terminated
  std::uint32_t interface_index;
  std::uint32_t interface_type;
};

struct PmcIpAddressRow {
  std::uint32_t interface_index;
  std::uint32_t mask;  // host order
  std::uint32_t broadcast;
  std::uint32_t address;  // host order
};

using PmcRouteTable = CPmcPtrVector<PmcRouteRow>;
using PmcInterfaceTable = CPmcPtrVector<PmcInterfaceRow>;
using PmcIpAddressTable = CPmcPtrVector<PmcIpAddressRow>;

class IPmcLocalIpTables {
 public:
  virtual void destroy() = 0;
  // Each table is a new vector for the caller, or null with the code.
  virtual PmcRouteTable* route_table(int* code) = 0;
  virtual std::uint32_t interface_count(int* code) = 0;
  virtual PmcInterfaceTable* interface_table(int* code) = 0;
  virtual PmcIpAddressTable* ip_address_table(int* code) = 0;

 protected:
  virtual ~IPmcLocalIpTables() = default;
};

// The two sources, opened (library loaded and bound): null with -10 when the
// library does not load or lacks an entry point (or the agent refuses to
// start), -3 when memory runs out.
IPmcLocalIpTables* pmc_open_ip_helper_tables(int* code);
IPmcLocalIpTables* pmc_open_inet_mib_tables(int* code);

// The most rows a table read takes from a source.
constexpr std::uint32_t PMC_MAX_TABLE_ROWS = 4096;
