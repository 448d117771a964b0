// The local MIB-II extension agent over the host model; inetmib1.dll
// forwards here.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../library/ansi.h"
#include "platform/kernel.h"
#include "platform/memory.h"
#include "platform/network.h"
#include "platform/snmp.h"

namespace plat {
namespace {

using Name = std::vector<UINT>;

// The type tag decides which field carries the data: number for the integer and unsigned types,
// bytes for strings and addresses, object for identifiers. PutValue reads just the matching one,
// so whoever builds a Value must fill the field that belongs to its type.
struct Value {
  BYTE type = ASN_NULL;
  std::int64_t number = 0;
  std::vector<BYTE> bytes;  // strings and addresses
  Name object;              // object identifiers
};

Value Integer(std::int64_t v) {
  Value out;
  out.type = ASN_INTEGER;
  out.number = v;
  return out;
}

// Larger values stick at the 32-bit top instead of wrapping: 10000000000 becomes 4294967295, where
// a plain cast would give 1410065408.
Value Gauge(std::uint64_t v) {
  Value out;
  out.type = ASN_GAUGE32;
  out.number = static_cast<std::int64_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
  return out;
}

Value Octets(const std::vector<BYTE>& bytes) {
  Value out;
  out.type = ASN_OCTETSTRING;
  out.bytes = bytes;
  return out;
}

// Takes the first four bytes as they stand, so the caller must pass an IPv4 address.
Value Address(const IpAddress& a) {
  Value out;
  out.type = ASN_IPADDRESS;
  out.bytes.assign(a.bytes.begin(), a.bytes.begin() + 4);
  return out;
}

// Sets bits from the high end: prefix 20 fills bytes 0 and 1 with 0xFF and byte 2 with 0xF0,
// giving 255.255.240.0. Zero or less sets no bit, and longer prefixes stop at 32.
IpAddress MaskOf(int prefix_length) {
  IpAddress m;
  for (int i = 0; i < prefix_length && i < 32; ++i)
    m.bytes[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return m;
}

// The map compares names element by element, so with the column placed before the index the view
// runs through one column for its rows before the next column starts. A GETNEXT walk relies on
// that order.
Name Column(std::initializer_list<UINT> prefix, UINT column, const std::vector<UINT>& index) {
  Name n(prefix);
  n.push_back(column);
  n.insert(n.end(), index.begin(), index.end());
  return n;
}

std::vector<UINT> AddressIndex(const IpAddress& a) { return {a.bytes[0], a.bytes[1], a.bytes[2], a.bytes[3]}; }

// The agent's whole view, read afresh from the host model for every query.
std::map<Name, Value> View() {
  NetworkHost host = CurrentNetworkHost();
  std::map<Name, Value> view;
  view[{1, 3, 6, 1, 2, 1, 2, 1, 0}] = Integer(static_cast<std::int64_t>(host.adapters.size()));
  for (const auto& a : host.adapters) {
    std::vector<UINT> i = {a.index};
    std::string description = ansi::FromWide(a.description);
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 1, i)] = Integer(a.index);
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 2, i)] = Octets(std::vector<BYTE>(description.begin(), description.end()));
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 3, i)] = Integer(a.type);
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 4, i)] = Integer(a.mtu);
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 5, i)] = Gauge(a.speed);
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 6, i)] = Octets(a.hardware_address);
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 7, i)] = Integer(1);
    view[Column({1, 3, 6, 1, 2, 1, 2, 2, 1}, 8, i)] = Integer(a.up ? 1 : 2);
    for (const auto& u : a.addresses) {
      if (!u.address.IsV4()) continue;
      std::vector<UINT> k = AddressIndex(u.address);
      if (view.count(Column({1, 3, 6, 1, 2, 1, 4, 20, 1}, 1, k))) continue;  // an address is listed once
      view[Column({1, 3, 6, 1, 2, 1, 4, 20, 1}, 1, k)] = Address(u.address);
      view[Column({1, 3, 6, 1, 2, 1, 4, 20, 1}, 2, k)] = Integer(a.index);
      view[Column({1, 3, 6, 1, 2, 1, 4, 20, 1}, 3, k)] = Address(MaskOf(u.prefix_length));
      view[Column({1, 3, 6, 1, 2, 1, 4, 20, 1}, 4, k)] = Integer(1);
      view[Column({1, 3, 6, 1, 2, 1, 4, 20, 1}, 5, k)] = Integer(65535);
    }
  }
  for (const auto& r : host.routes) {
    std::vector<UINT> k = AddressIndex(r.destination);
    if (view.count(Column({1, 3, 6, 1, 2, 1, 4, 21, 1}, 1, k))) continue;  // the first route to a destination
    auto put = [&](UINT column, Value v) { view[Column({1, 3, 6, 1, 2, 1, 4, 21, 1}, column, k)] = std::move(v); };
    put(1, Address(r.destination));
    put(2, Integer(r.interface_index));
    put(3, Integer(r.metric));
    put(4, Integer(-1));
    put(5, Integer(-1));
    put(6, Integer(-1));
    put(7, Address(r.next_hop));
    put(8, Integer(r.type));
    put(9, Integer(r.protocol));
    put(10, Integer(0));
    put(11, Address(r.mask));
    put(12, Integer(-1));
    Value info;
    info.type = ASN_OBJECTIDENTIFIER;
    info.object = {0, 0};
    put(13, info);
  }
  return view;
}

// Returns a copy, which stays valid after the binding's own name is freed. A null pointer gives
// the empty name, which sorts before the view's keys: GETNEXT then starts at the first object, and
// GET finds nothing.
Name NameOf(const AsnObjectIdentifier& oid) {
  if (!oid.ids) return {};
  return Name(oid.ids, oid.ids + oid.idLength);
}

// Strings are freed when marked dynamic. Identifiers carry no such mark and are freed whenever the
// pointer is set, so they must come from GlobalAlloc. The reset to ASN_NULL makes a second call
// harmless.
void FreeValue(AsnAny* value) {
  switch (value->asnType) {
    case ASN_OCTETSTRING:
    case ASN_BITS:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      if (value->asnValue.string.dynamic && value->asnValue.string.stream) GlobalFree(value->asnValue.string.stream);
      break;
    case ASN_OBJECTIDENTIFIER:
      if (value->asnValue.object.ids) GlobalFree(value->asnValue.object.ids);
      break;
    default:
      break;
  }
  std::memset(value, 0, sizeof *value);
  value->asnType = ASN_NULL;
}

// Hands out a fresh copy that the receiver owns and releases with GlobalFree. It writes to out
// after the allocation has succeeded, so a false return leaves out as it was.
bool PutName(AsnObjectIdentifier* out, const Name& name) {
  auto* ids = static_cast<UINT*>(GlobalAlloc(GPTR, name.size() * sizeof(UINT)));
  if (!ids && !name.empty()) return false;
  if (!name.empty()) std::memcpy(ids, name.data(), name.size() * sizeof(UINT));
  out->ids = ids;
  out->idLength = static_cast<UINT>(name.size());
  return true;
}

// Overwrites out without freeing it, so FreeValue must run first or the old buffer leaks. If an
// allocation fails, the cleared pointers remain and the value can still be passed to FreeValue.
bool PutValue(AsnAny* out, const Value& v) {
  std::memset(out, 0, sizeof *out);
  out->asnType = v.type;
  switch (v.type) {
    case ASN_INTEGER:
      out->asnValue.number = static_cast<AsnInteger32>(v.number);
      return true;
    case ASN_GAUGE32:
    case ASN_COUNTER32:
    case ASN_TIMETICKS:
      out->asnValue.unsigned32 = static_cast<AsnUnsigned32>(v.number);
      return true;
    case ASN_OCTETSTRING:
    case ASN_IPADDRESS: {
      BYTE* stream = nullptr;
      if (!v.bytes.empty()) {
        stream = static_cast<BYTE*>(GlobalAlloc(GPTR, v.bytes.size()));
        if (!stream) return false;
        std::memcpy(stream, v.bytes.data(), v.bytes.size());
      }
      out->asnValue.string.stream = stream;
      out->asnValue.string.length = static_cast<UINT>(v.bytes.size());
      out->asnValue.string.dynamic = stream ? TRUE : FALSE;
      return true;
    }
    case ASN_OBJECTIDENTIFIER:
      return PutName(&out->asnValue.object, v.object);
    default:
      out->asnType = ASN_NULL;
      return true;
  }
}

// ExtensionInit hands out a pointer to this array, so it needs static storage, and the length
// given there must match its six elements. The keys built by View begin with these numbers.
UINT g_view_ids[] = {1, 3, 6, 1, 2, 1};

}  // namespace

namespace inetmib {

BOOL ExtensionInit(DWORD, HANDLE* trap_event, AsnObjectIdentifier* supported_view) {
  if (!trap_event || !supported_view) return FALSE;
  *trap_event = nullptr;
  supported_view->idLength = 6;
  supported_view->ids = g_view_ids;  // the agent's own: never freed by the caller
  return TRUE;
}

BOOL ExtensionInitEx(AsnObjectIdentifier* supported_view) {
  // One view only: no further regions.
  if (supported_view) {
    supported_view->idLength = 0;
    supported_view->ids = nullptr;
  }
  return FALSE;
}

BOOL ExtensionQuery(BYTE request_type, SnmpVarBindList* bindings, AsnInteger32* error_status,
                    AsnInteger32* error_index) {
  if (!bindings || !error_status || !error_index || (bindings->len && !bindings->list)) return FALSE;
  *error_status = SNMP_ERRORSTATUS_NOERROR;
  *error_index = 0;
  if (request_type == SNMP_PDU_SET) {
    // The refusal blames the first binding and travels in error_status, while the call itself
    // still returns TRUE. A SET with no bindings succeeds.
    if (bindings->len) {
      *error_status = SNMP_ERRORSTATUS_READONLY;
      *error_index = 1;
    }
    return TRUE;
  }
  if (request_type != SNMP_PDU_GET && request_type != SNMP_PDU_GETNEXT) return FALSE;
  std::map<Name, Value> view = View();
  // Every binding is answered first; nothing changes when one cannot be.
  std::vector<std::map<Name, Value>::const_iterator> answers;
  for (UINT i = 0; i < bindings->len; ++i) {
    Name name = NameOf(bindings->list[i].name);
    // GET needs the exact name, while upper_bound takes the first key strictly after it, whether
    // or not the name exists. A name sorts before its own extensions, so GETNEXT on
    // 1.3.6.1.2.1.2.1 yields 1.3.6.1.2.1.2.1.0.
    auto it = request_type == SNMP_PDU_GET ? view.find(name) : view.upper_bound(name);
    if (it == view.end()) {
      *error_status = SNMP_ERRORSTATUS_NOSUCHNAME;
      *error_index = static_cast<AsnInteger32>(i + 1);
      return TRUE;
    }
    // The iterators stay valid for the second pass because the view is not changed after it is
    // built.
    answers.push_back(it);
  }
  for (UINT i = 0; i < bindings->len; ++i) {
    SnmpVarBind& b = bindings->list[i];
    if (b.name.ids) GlobalFree(b.name.ids);
    // Cleared right after the free, so that a failing PutName leaves a null pointer here and not a
    // freed one.
    b.name.ids = nullptr;
    b.name.idLength = 0;
    FreeValue(&b.value);
    if (!PutName(&b.name, answers[i]->first) || !PutValue(&b.value, answers[i]->second)) {
      *error_status = SNMP_ERRORSTATUS_GENERR;
      *error_index = static_cast<AsnInteger32>(i + 1);
      return TRUE;
    }
  }
  return TRUE;
}

BOOL ExtensionTrap(AsnObjectIdentifier*, AsnInteger32*, AsnInteger32*, AsnTimeticks*, SnmpVarBindList*) {
  return FALSE;  // no traps to report
}

}  // namespace inetmib
}  // namespace plat
