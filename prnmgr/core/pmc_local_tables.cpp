/*
 * Reads the machine's own routes, interfaces and IP addresses into tables of rows, from either of
 * two sources behind one interface. open_source() makes a source and calls ensure(), which loads
 * its DLL and binds the exports; a source reaches the caller only when that worked, so the table
 * methods use the bound pointers untested. One source copies the arrays IP Helper returns, the
 * other walks MIB-II columns through the SNMP extension agent. Both deliver addresses and masks in
 * host byte order, stop at the same row limit, and return null with a code on failure.
 */
#include "prnmgr/core/pmc_local_tables.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/memory.h"
#include "platform/snmp.h"
#include "platform/timeapi.h"
#include "prnmgr/core/pmc_socket_api.h"

namespace {

// A number the sources deliver in network byte order, in host order.
std::uint32_t host_order(DWORD network) {
  std::uint8_t b[4];
  std::memcpy(b, &network, 4);
  return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
         (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

// The row deleters are handed to the tables at creation and are also used here for rows that
// append refuses.
void free_route(PmcRouteRow* row) { delete row; }
void free_address(PmcIpAddressRow* row) { delete row; }
// The text comes from malloc and the row from new, so each goes back its own way, the text first
// while the row still holds its pointer.
void free_interface(PmcInterfaceRow* row) {
  std::free(row->description);
  delete row;
}

// The sources give bytes and a length, so the end mark is added here. Null means out of memory.
// Length 0 gives an empty string, and bytes may then be null because the copy is skipped.
char* copy_description(const std::uint8_t* bytes, std::size_t length) {
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (text == nullptr) return nullptr;
  if (length != 0) std::memcpy(text, bytes, length);
  text[length] = '\0';
  return text;
}

// The library part every source shares: loaded once by its file name, bound
// once; a failed bind keeps the module for a later attempt.
class CPmcLocalTableSource : public IPmcLocalIpTables {
 public:
  void destroy() override { delete this; }

  // Must succeed before any table method, which would otherwise call through null pointers. It
  // uses virtual methods of the derived class, so it has to run on a finished object and not from
  // a constructor. Once bound, it returns 0 without touching the library.
  int ensure() {
    if (bound_) return 0;
    if (module_ == nullptr) module_ = pmc_load_library(library_file_name());
    if (module_ == nullptr) return -10;
    int result = bind_entry_points(module_);
    if (result == 0) bound_ = true;
    return result;
  }

 protected:
  // Runs after the derived part is gone, so no member can still call an entry point when the
  // module is let go.
  ~CPmcLocalTableSource() override { pmc_free_library(module_); }
  virtual const char* library_file_name() const = 0;
  virtual int bind_entry_points(HMODULE module) = 0;

  // Looks up one export and reports whether it exists. The cast checks nothing: the type of the
  // slot must match the export's signature and calling convention.
  template <class T>
  static bool bind(HMODULE module, const char* name, T* slot) {
    *slot = reinterpret_cast<T>(GetProcAddress(module, name));
    return *slot != nullptr;
  }

 private:
  HMODULE module_ = nullptr;
  bool bound_ = false;
};

// ---------------------------------------------------------------------------
// IP Helper
// ---------------------------------------------------------------------------
class CPmcIpHelperTables final : public CPmcLocalTableSource {
 public:
  // The result table is made only after a good fetch, so one variable carries either failure to
  // fail(). An empty buffer after success means no rows.
  PmcRouteTable* route_table(int* code) override {
    std::vector<std::uint8_t> buffer;
    int result = fetch(get_forward_table_, &buffer);
    PmcRouteTable* table = result == 0 ? PmcRouteTable::create(free_route, &result) : nullptr;
    if (table == nullptr) return fail(code, result);
    if (!buffer.empty()) {
      const auto* t = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer.data());
      // Bounded by the system's count and by the row limit; rows past the limit are left out
      // without an error.
      for (DWORD i = 0; i < t->dwNumEntries && i < PMC_MAX_TABLE_ROWS; ++i) {
        const MIB_IPFORWARDROW& r = t->table[i];
        // The three addresses arrive in network order. Type and interface index are plain numbers
        // and pass unchanged.
        PmcRouteRow* row =
            new (std::nothrow) PmcRouteRow{host_order(r.dwForwardDest), host_order(r.dwForwardMask),
                                           host_order(r.dwForwardNextHop), r.dwForwardType, r.dwForwardIfIndex};
        // add() has already freed a refused row, so only the table is left to release.
        if (!add(table, row, free_route)) return fail(code, PMS_NO_MEMORY, table);
      }
    }
    pms_set_err(code, PMS_OK);
    return table;
  }

  // 0 is also what a failure returns, so callers have to look at the code.
  std::uint32_t interface_count(int* code) override {
    DWORD count = 0;
    if (get_number_of_interfaces_(&count) != NO_ERROR) {
      pms_set_err(code, -10);
      return 0;
    }
    pms_set_err(code, PMS_OK);
    return count;
  }

  PmcInterfaceTable* interface_table(int* code) override {
    std::vector<std::uint8_t> buffer;
    int result = fetch(get_if_table_, &buffer);
    PmcInterfaceTable* table = result == 0 ? PmcInterfaceTable::create(free_interface, &result) : nullptr;
    if (table == nullptr) return fail(code, result);
    if (!buffer.empty()) {
      const auto* t = reinterpret_cast<const MIB_IFTABLE*>(buffer.data());
      for (DWORD i = 0; i < t->dwNumEntries && i < PMC_MAX_TABLE_ROWS; ++i) {
        const MIB_IFROW& r = t->table[i];
        // A length beyond the array is cut to its size: 300 would copy only the 256 bytes that
        // bDescr has.
        std::size_t length = r.dwDescrLen < sizeof r.bDescr ? r.dwDescrLen : sizeof r.bDescr;
        char* description = copy_description(r.bDescr, length);
        PmcInterfaceRow* row =
            description == nullptr ? nullptr : new (std::nothrow) PmcInterfaceRow{description, r.dwIndex, r.dwType};
        // If the copy failed, this frees null, which does nothing. If only the row failed, no one
        // else holds the text.
        if (row == nullptr) std::free(description);
        if (!add(table, row, free_interface)) return fail(code, PMS_NO_MEMORY, table);
      }
    }
    pms_set_err(code, PMS_OK);
    return table;
  }

  PmcIpAddressTable* ip_address_table(int* code) override {
    std::vector<std::uint8_t> buffer;
    int result = fetch(get_ip_addr_table_, &buffer);
    PmcIpAddressTable* table = result == 0 ? PmcIpAddressTable::create(free_address, &result) : nullptr;
    if (table == nullptr) return fail(code, result);
    if (!buffer.empty()) {
      const auto* t = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
      for (DWORD i = 0; i < t->dwNumEntries && i < PMC_MAX_TABLE_ROWS; ++i) {
        const MIB_IPADDRROW& r = t->table[i];
        // The broadcast value is a plain number here, not an address in network order, so it is
        // not swapped.
        PmcIpAddressRow* row =
            new (std::nothrow) PmcIpAddressRow{r.dwIndex, host_order(r.dwMask), r.dwBCastAddr, host_order(r.dwAddr)};
        if (!add(table, row, free_address)) return fail(code, PMS_NO_MEMORY, table);
      }
    }
    pms_set_err(code, PMS_OK);
    return table;
  }

 protected:
  const char* library_file_name() const override { return "iphlpapi.dll"; }
  int bind_entry_points(HMODULE module) override {
    // All four exports are required; the chain stops at the first one missing.
    bool ok = bind(module, "GetIpForwardTable", &get_forward_table_) &&
              bind(module, "GetNumberOfInterfaces", &get_number_of_interfaces_) &&
              bind(module, "GetIfTable", &get_if_table_) && bind(module, "GetIpAddrTable", &get_ip_addr_table_);
    return ok ? 0 : -10;
  }

 private:
  // Reads in two steps: the call with a null table and size 0 asks for the size, the second fills
  // a buffer of that size. If the first call already succeeds there is nothing to copy, and the
  // buffer stays empty. TRUE asks for sorted rows.
  template <class Table>
  static int fetch(DWORD (*call)(Table*, PULONG, BOOL), std::vector<std::uint8_t>* buffer) {
    ULONG size = 0;
    DWORD answer = call(nullptr, &size, TRUE);
    if (answer == ERROR_INSUFFICIENT_BUFFER) {
      try {
        // size now holds the bytes needed. The exception is caught so that lack of memory leaves
        // as a code, like the other failures.
        buffer->assign(size, 0);
      } catch (const std::bad_alloc&) {
        return PMS_NO_MEMORY;
      }
      answer = call(reinterpret_cast<Table*>(buffer->data()), &size, TRUE);
    }
    if (answer != NO_ERROR) {
      buffer->clear();
      return -10;
    }
    return 0;
  }

  // Takes over the row in every case: it ends in the table or is freed, so callers must not free
  // it. A null row counts as a failed allocation, which gives callers one test for both.
  template <class T>
  static bool add(CPmcPtrVector<T>* table, T* row, void (*release_row)(T*)) {
    if (row == nullptr) return false;
    if (table->append(row) != PMS_OK) {
      release_row(row);
      return false;
    }
    return true;
  }

  // nullptr_t converts to any table pointer, so one function serves all three methods.
  static std::nullptr_t fail(int* code, int result) {
    pms_set_err(code, result);
    return nullptr;
  }
  template <class T>
  static std::nullptr_t fail(int* code, int result, CPmcPtrVector<T>* table) {
    table->release();
    pms_set_err(code, result);
    return nullptr;
  }

  decltype(&::GetIpForwardTable) get_forward_table_ = nullptr;
  decltype(&::GetNumberOfInterfaces) get_number_of_interfaces_ = nullptr;
  decltype(&::GetIfTable) get_if_table_ = nullptr;
  decltype(&::GetIpAddrTable) get_ip_addr_table_ = nullptr;
};

// ---------------------------------------------------------------------------
// The local SNMP extension agent
// ---------------------------------------------------------------------------
struct ColumnOid {
  // Only the first length arcs count; the rest are zero. The longest entry below uses 10.
  UINT ids[16];
  UINT length;
};

// MIB-II objects the walks ask for, numbered as the tables below use them.
const ColumnOid kColumns[] = {
    {{0}, 0},                                // 0: not used
    {{1, 3, 6, 1, 2, 1, 2, 1}, 8},           // 1 ifNumber
    {{1, 3, 6, 1, 2, 1, 2, 2, 1, 1}, 10},    // 2 ifIndex
    {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2}, 10},    // 3 ifDescr
    {{1, 3, 6, 1, 2, 1, 2, 2, 1, 3}, 10},    // 4 ifType
    {{1, 3, 6, 1, 2, 1, 4, 20, 1, 1}, 10},   // 5 ipAdEntAddr
    {{1, 3, 6, 1, 2, 1, 4, 20, 1, 2}, 10},   // 6 ipAdEntIfIndex
    {{1, 3, 6, 1, 2, 1, 4, 20, 1, 3}, 10},   // 7 ipAdEntNetMask
    {{1, 3, 6, 1, 2, 1, 4, 20, 1, 4}, 10},   // 8 ipAdEntBcastAddr
    {{1, 3, 6, 1, 2, 1, 4, 21, 1, 1}, 10},   // 9 ipRouteDest
    {{1, 3, 6, 1, 2, 1, 4, 21, 1, 2}, 10},   // 10 ipRouteIfIndex
    {{1, 3, 6, 1, 2, 1, 4, 21, 1, 7}, 10},   // 11 ipRouteNextHop
    {{1, 3, 6, 1, 2, 1, 4, 21, 1, 8}, 10},   // 12 ipRouteType
    {{1, 3, 6, 1, 2, 1, 4, 21, 1, 11}, 10},  // 13 ipRouteMask
};

// Leaves the value as ASN_NULL, so a second call finds nothing to free. The string-like types
// share the layout of asnValue.string, and one branch serves them all.
void free_any(AsnAny* value) {
  switch (value->asnType) {
    case ASN_OCTETSTRING:
    case ASN_BITS:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      // A stream not marked dynamic did not come from the allocator and must not be freed.
      if (value->asnValue.string.dynamic && value->asnValue.string.stream != nullptr)
        GlobalFree(value->asnValue.string.stream);
      break;
    case ASN_OBJECTIDENTIFIER:
      if (value->asnValue.object.ids != nullptr) GlobalFree(value->asnValue.object.ids);
      break;
    default:
      break;
  }
  std::memset(value, 0, sizeof *value);
  value->asnType = ASN_NULL;
}

// The agent's binding list of one walk: its names and values come from the
// system's global allocator, which the agent also uses for what it puts in
// their place.
class CPmcAgentBindings {
 public:
  CPmcAgentBindings() : list_{nullptr, 0} {}
  // Also right for a half-built list: GPTR zeroes the memory, so entries build() did not reach
  // have a null name and type 0, which free_any passes over.
  ~CPmcAgentBindings() {
    for (UINT i = 0; i < list_.len; ++i) {
      if (list_.list[i].name.ids != nullptr) GlobalFree(list_.list[i].name.ids);
      free_any(&list_.list[i].value);
    }
    if (list_.list != nullptr) GlobalFree(list_.list);
  }
  CPmcAgentBindings(const CPmcAgentBindings&) = delete;
  CPmcAgentBindings& operator=(const CPmcAgentBindings&) = delete;

  // The list of the columns, each with a NULL value.
  bool build(const std::vector<int>& columns) {
    // Call build() once per object; a second call would overwrite the list without freeing it.
    list_.list = static_cast<SnmpVarBind*>(GlobalAlloc(GPTR, columns.size() * sizeof(SnmpVarBind)));
    if (list_.list == nullptr) return false;
    // Set before the names are made, so that the destructor covers those already allocated when a
    // later one fails.
    list_.len = static_cast<UINT>(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const ColumnOid& c = kColumns[columns[i]];
      // Each name is a copy of its own, because the agent frees and replaces names and must not be
      // given the constant table's memory.
      UINT* ids = static_cast<UINT*>(GlobalAlloc(GPTR, c.length * sizeof(UINT)));
      if (ids == nullptr) return false;
      std::memcpy(ids, c.ids, c.length * sizeof(UINT));
      list_.list[i].name.ids = ids;
      list_.list[i].name.idLength = c.length;
      list_.list[i].value.asnType = ASN_NULL;
    }
    return true;
  }

  SnmpVarBindList* get() { return &list_; }
  // The index is the position in the columns given to build(), not the number in kColumns.
  const SnmpVarBind& at(std::size_t i) const { return list_.list[i]; }

 private:
  SnmpVarBindList list_;
};

// A value of another type reads as 0 and is not an error, so the row is still made.
std::uint32_t integer_of(const AsnAny& v) {
  switch (v.asnType) {
    case ASN_INTEGER:
      return static_cast<std::uint32_t>(v.asnValue.number);
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
    case ASN_UNSIGNED32:
      return v.asnValue.unsigned32;
    default:
      return 0;
  }
}

// An IpAddress value (four bytes in network order) in host order.
std::uint32_t address_of(const AsnAny& v) {
  // The stream 0A 00 00 01 gives 0x0A000001. A wrong type or a short value gives 0, which looks
  // the same as 0.0.0.0.
  if (v.asnType != ASN_IPADDRESS || v.asnValue.address.length < 4 || v.asnValue.address.stream == nullptr) return 0;
  const BYTE* b = v.asnValue.address.stream;
  return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
         (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

// -1, 0 or 1 by arcs.
int compare_names(const AsnObjectIdentifier& a, const AsnObjectIdentifier& b) {
  UINT n = a.idLength < b.idLength ? a.idLength : b.idLength;
  for (UINT i = 0; i < n; ++i)
    if (a.ids[i] != b.ids[i]) return a.ids[i] < b.ids[i] ? -1 : 1;
  return a.idLength == b.idLength ? 0 : a.idLength < b.idLength ? -1 : 1;
}

class CPmcInetMibTables final : public CPmcLocalTableSource {
 public:
  PmcRouteTable* route_table(int* code) override {
    PmcRouteTable* table = PmcRouteTable::create(free_route, code);
    if (table == nullptr) return nullptr;
    // at() follows this list, not the order of the row's fields: 0 destination, 1 interface index,
    // 2 next hop, 3 type, 4 mask. Changing the list means renumbering the calls below.
    int result = walk({9, 10, 11, 12, 13}, [&](const CPmcAgentBindings& b) {
      PmcRouteRow* row = new (std::nothrow)
          PmcRouteRow{address_of(b.at(0).value), address_of(b.at(4).value), address_of(b.at(2).value),
                      integer_of(b.at(3).value), integer_of(b.at(1).value)};
      return adopt(table, row, free_route);
    });
    return finish(table, result, code);
  }

  std::uint32_t interface_count(int* code) override {
    CPmcAgentBindings bindings;
    // The name has no instance part, so GETNEXT moves on to ifNumber.0, which holds the value.
    if (!bindings.build({1})) {
      pms_set_err(code, PMS_NO_MEMORY);
      return 0;
    }
    AsnInteger32 status = 0, index = 0;
    // An error status is a failure here, while walk() takes it as the end of the table.
    if (!query_(SNMP_PDU_GETNEXT, bindings.get(), &status, &index) || status != 0) {
      pms_set_err(code, -10);
      return 0;
    }
    pms_set_err(code, PMS_OK);
    return integer_of(bindings.at(0).value);
  }

  PmcInterfaceTable* interface_table(int* code) override {
    PmcInterfaceTable* table = PmcInterfaceTable::create(free_interface, code);
    if (table == nullptr) return nullptr;
    int result = walk({2, 3, 4}, [&](const CPmcAgentBindings& b) {
      // A description that is not an octet string becomes an empty text, and the interface keeps
      // its row.
      const AsnAny& d = b.at(1).value;
      bool text = d.asnType == ASN_OCTETSTRING && d.asnValue.string.stream != nullptr;
      char* description =
          copy_description(text ? d.asnValue.string.stream : nullptr, text ? d.asnValue.string.length : 0);
      PmcInterfaceRow* row =
          description == nullptr
              ? nullptr
              : new (std::nothrow) PmcInterfaceRow{description, integer_of(b.at(0).value), integer_of(b.at(2).value)};
      if (row == nullptr) std::free(description);
      return adopt(table, row, free_interface);
    });
    return finish(table, result, code);
  }

  PmcIpAddressTable* ip_address_table(int* code) override {
    PmcIpAddressTable* table = PmcIpAddressTable::create(free_address, code);
    if (table == nullptr) return nullptr;
    // The broadcast column is an integer object in MIB-II, so it is read with integer_of, unlike
    // the address and the mask.
    int result = walk({5, 6, 7, 8}, [&](const CPmcAgentBindings& b) {
      PmcIpAddressRow* row = new (std::nothrow) PmcIpAddressRow{integer_of(b.at(1).value), address_of(b.at(2).value),
                                                                integer_of(b.at(3).value), address_of(b.at(0).value)};
      return adopt(table, row, free_address);
    });
    return finish(table, result, code);
  }

 protected:
  const char* library_file_name() const override { return "inetmib1.dll"; }
  int bind_entry_points(HMODULE module) override {
    PFN_SnmpExtensionInit init = nullptr;
    PFN_SnmpExtensionInitEx init_ex = nullptr;
    PFN_SnmpExtensionTrap trap = nullptr;
    bool ok = bind(module, "SnmpExtensionInit", &init) && bind(module, "SnmpExtensionInitEx", &init_ex) &&
              bind(module, "SnmpExtensionQuery", &query_) && bind(module, "SnmpExtensionTrap", &trap);
    if (!ok) return -10;
    HANDLE trap_event = nullptr;
    AsnObjectIdentifier view{0, nullptr};
    // The agent has to be initialised before its first query. When it refuses, ensure() leaves
    // bound_ false.
    if (!init(GetTickCount(), &trap_event, &view)) return -10;
    return 0;
  }

 private:
  // Owns the row like add() in the other source, but returns the code itself so that walk() can
  // stop with it.
  template <class T>
  static int adopt(CPmcPtrVector<T>* table, T* row, void (*release_row)(T*)) {
    if (row == nullptr) return PMS_NO_MEMORY;
    int result = table->append(row);
    if (result != PMS_OK) release_row(row);
    return result;
  }

  // A failed walk throws away the rows gathered so far, so a partly filled table is not returned
  // with an error.
  template <class T>
  static CPmcPtrVector<T>* finish(CPmcPtrVector<T>* table, int result, int* code) {
    pms_set_err(code, result);
    if (result == PMS_OK) return table;
    table->release();
    return nullptr;
  }

  // GETNEXT row after row over the columns while the first column's name
  // stays inside its column; every row goes to make_row.  The walk also ends
  // when the agent reports an error (the end of its view), when a name does
  // not advance, and after the row limit.
  template <class MakeRow>
  int walk(const std::vector<int>& columns, MakeRow make_row) {
    // One list serves the whole walk: the agent puts its answers in place of the names asked for,
    // so each GETNEXT continues from the row before.
    CPmcAgentBindings bindings;
    if (!bindings.build(columns)) return PMS_NO_MEMORY;
    const ColumnOid& first = kColumns[columns[0]];
    // The cast only satisfies the structure's type; this name is read here and not passed to the
    // agent.
    AsnObjectIdentifier column{first.length, const_cast<UINT*>(first.ids)};
    // Starts as the bare column, so the first answer must already lie beyond it. It is a copy
    // because the next query replaces the arcs that name points to.
    std::vector<UINT> previous(first.ids, first.ids + first.length);
    for (std::uint32_t rows = 0; rows < PMC_MAX_TABLE_ROWS; ++rows) {
      AsnInteger32 status = 0, index = 0;
      if (!query_(SNMP_PDU_GETNEXT, bindings.get(), &status, &index)) return -10;
      // The rows made so far stay, and the walk counts as a success.
      if (status != 0) return PMS_OK;
      const AsnObjectIdentifier& name = bindings.at(0).name;
      if (name.ids == nullptr) return PMS_OK;
      // Compared over the shorter length: a different arc ends the table.
      UINT n = name.idLength < column.idLength ? name.idLength : column.idLength;
      // For ifIndex, 1.3.6.1.2.1.2.2.1.1, the answer 1.3.6.1.2.1.2.2.1.1.3 matches all ten arcs
      // and is a row. After the last row the answer moves to 1.3.6.1.2.1.2.2.1.2 and below, where
      // the tenth arc is 2 and not 1.
      for (UINT i = 0; i < n; ++i)
        if (name.ids[i] != column.ids[i]) return PMS_OK;
      AsnObjectIdentifier before{static_cast<UINT>(previous.size()), previous.data()};
      // A name without an instance part is no row. An agent that repeats a name or goes back would
      // otherwise fill the table with the same rows up to the limit.
      if (name.idLength <= column.idLength || compare_names(name, before) <= 0) return PMS_OK;
      int result = make_row(bindings);
      if (result != PMS_OK) return result;
      previous.assign(name.ids, name.ids + name.idLength);
    }
    return PMS_OK;
  }

  PFN_SnmpExtensionQuery query_ = nullptr;
};

// Gives a source that is ready for use, or null with the code of what failed. On success the
// caller owns it and ends it with destroy(), as is done here when ensure() fails.
template <class Source>
IPmcLocalIpTables* open_source(int* code) {
  Source* source = new (std::nothrow) Source;
  if (source == nullptr) {
    pms_set_err(code, PMS_NO_MEMORY);
    return nullptr;
  }
  int result = source->ensure();
  pms_set_err(code, result);
  if (result != 0) {
    source->destroy();
    return nullptr;
  }
  return source;
}

}  // namespace

IPmcLocalIpTables* pmc_open_ip_helper_tables(int* code) { return open_source<CPmcIpHelperTables>(code); }
IPmcLocalIpTables* pmc_open_inet_mib_tables(int* code) { return open_source<CPmcInetMibTables>(code); }
