// The request objects the printer-management API uses: a get-data object
// talks to one printer (GET of single values, SET of one value, table walks
// with GETNEXT), a find-device object sends one GET to a broadcast or
// multicast address and collects every answer.  Both are configured once with
// init() and then run; every run makes its own session dispatcher.
//
// Results are 0 or a negative code.  A reply without the binding asked for
// fails (-7).  A binding that names another object than the one asked for,
// holds NULL or an exception (noSuchObject, noSuchInstance, endOfMibView), or
// comes with an error status (an SNMPv1 agent's noSuchName) is an absent
// value: printers often lack optional objects, and the callers read on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prnmgr/core/pms_list.h"
#include "prnmgr/core/pms_snmp.h"

// A reply carried no binding where one was expected, a SET was refused, or a
// walk ended with an error other than the end of the agent's view.
constexpr int PMC_NO_VALUE = -7;

// The longest community text kept; longer ones are cut.
constexpr std::size_t PMC_MAX_COMMUNITY = 255;
// The most rows one table walk collects.
constexpr std::size_t PMC_MAX_TABLE_WALK_ROWS = 10000;

// SNMPv3 settings handed to init(); the texts are borrowed.
struct PmcUsmSettingsBlock {
  const char* user_name;
  std::int32_t security_level;  // 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv
  std::int32_t auth_protocol;   // 1 MD5, 2 SHA-1
  std::int32_t priv_protocol;   // 1 DES, 2 AES
  const char* auth_pass_phrase;
  const char* priv_pass_phrase;
  const char* extra;  // the context name
};

class IPmcGetData {
 public:
  virtual void release() = 0;
  // Copies at most 255 characters; always 0.
  virtual int set_community(const char* community) = 0;
  // Version 2 builds an SNMPv3 target from the settings; any other version an
  // SNMPv1 community target.  max_size 0 (or above the transport's limit)
  // means the limit: 1400 bytes over UDP, 546 over IPX.
  virtual int init(const char* address, std::int32_t transport, std::uint16_t port, std::int32_t version,
                   const PmcUsmSettingsBlock* settings, std::int32_t timeout_ms, std::int32_t retries,
                   std::uint32_t max_size) = 0;
  // A binding with a NULL value; with_zero appends the instance ".0".
  virtual int add_oid_string(const char* oid, bool with_zero) = 0;
  // A binding "oid.instance" (the instance left out when empty) with an
  // INTEGER value, for set_data.
  virtual int add_oid_string(const char* oid, const char* instance, std::int32_t value) = 0;
  virtual int set_data() = 0;
  // Walks the table row by row: each element added to the list is one reply
  // PDU with one binding per column asked for, in their order.  A cell whose
  // binding leaves its column (or does not move past the column's previous
  // row) is absent: the column's name with noSuchObject, and the column is
  // not asked again.  The walk ends (0) when the first column's name leaves
  // the column or stops advancing, at the end of the agent's view
  // (noSuchName, endOfMibView) or after PMC_MAX_TABLE_WALK_ROWS rows;
  // another error status gives -7.
  virtual int get_data(IPmsPduList* rows, const char* column) = 0;
  // GET; the first value's text, cut to capacity - 1 bytes and a NUL.  An
  // empty text, and an absent value, leave the buffer as it was.
  virtual int get_text(char* buffer, std::size_t capacity) = 0;
  // GET; the first count values as 32-bit integers (INTEGER, or Counter32,
  // Gauge32 and TimeTicks as their bits); -1 for any other value and for an
  // absent one.  When the reply has fewer bindings: -7, the values after the
  // last one left as they were.
  virtual int get_integers(std::int32_t* values, std::int32_t count) = 0;
  virtual int get_integer(std::int32_t* value) = 0;
  virtual int get_address_protocol(const char* address, std::int32_t* protocol) = 0;

 protected:
  virtual ~IPmcGetData() = default;
};

class IPmcFindDeviceSnmp {
 public:
  virtual void release() = 0;
  virtual int set_community(const char* community) = 0;
  virtual int init(const char* address, std::int32_t transport, std::uint16_t port, std::int32_t version,
                   const PmcUsmSettingsBlock* settings, std::int32_t timeout_ms, std::int32_t retries,
                   std::uint32_t max_size) = 0;
  // A binding with a NULL value; the instance ".0" is always appended.
  virtual int add_oid_string(const char* oid) = 0;
  // GET to the address of init(); a new list for the caller, one packet per
  // answering device.
  virtual int send_broad_cast(IPmsSnmpPacketList** out) = 0;
  virtual int get_address_protocol(const char* address, std::int32_t* protocol) = 0;

 protected:
  virtual ~IPmcFindDeviceSnmp() = default;
};

// A value as a 32-bit integer, as the requests read numbers: INTEGER, or
// Counter32, Gauge32 and TimeTicks as their bits; -1 for any other value and
// for none.
std::int32_t pmc_value_as_int32(const IPmsValue* value);

IPmcGetData* pmc_create_get_data(int* code);
IPmcFindDeviceSnmp* pmc_create_find_device_snmp(int* code);
