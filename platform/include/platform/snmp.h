// The SNMP extension-agent interface: the types and entry points of the
// stand-in local MIB-II agent "inetmib1.dll" (platform/modules/inetmib1/),
// which the system loads at run time and reaches through GetProcAddress.
//
// The agent answers GET and GETNEXT from the layer's host model (network.h)
// over this part of MIB-II:
//   1.3.6.1.2.1.2.1.0             ifNumber
//   1.3.6.1.2.1.2.2.1.{1..8}.i    ifIndex, ifDescr, ifType, ifMtu, ifSpeed,
//                                 ifPhysAddress, ifAdminStatus, ifOperStatus
//   1.3.6.1.2.1.4.20.1.{1..5}.a   ipAdEntAddr, ipAdEntIfIndex, ipAdEntNetMask,
//                                 ipAdEntBcastAddr, ipAdEntReasmMaxSize
//   1.3.6.1.2.1.4.21.1.{1..13}.d  ipRouteDest ... ipRouteInfo (one row per
//                                 destination: the first route to it)
// As an extension agent does: it replaces each binding's name and value with
// the answer's, frees what it replaces with GlobalFree and allocates what it
// puts there with GlobalAlloc (names, and strings with dynamic set); past the
// end of its view, or for a name it does not hold, it answers noSuchName (2)
// with the 1-based error index and leaves that binding as it was.
#pragma once

#include "platform/wintypes.h"

#define ASN_UNIVERSAL 0x00
#define ASN_APPLICATION 0x40
#define ASN_CONTEXT 0x80
#define ASN_PRIVATE 0xC0
#define ASN_PRIMITIVE 0x00
#define ASN_CONSTRUCTOR 0x20

#define ASN_INTEGER 0x02
#define ASN_INTEGER32 ASN_INTEGER
#define ASN_BITS 0x03
#define ASN_OCTETSTRING 0x04
#define ASN_NULL 0x05
#define ASN_OBJECTIDENTIFIER 0x06
#define ASN_SEQUENCE 0x30
#define ASN_IPADDRESS 0x40
#define ASN_COUNTER32 0x41
#define ASN_GAUGE32 0x42
#define ASN_TIMETICKS 0x43
#define ASN_OPAQUE 0x44
#define ASN_COUNTER64 0x46
#define ASN_UNSIGNED32 0x47

#define SNMP_PDU_GET 0xA0
#define SNMP_PDU_GETNEXT 0xA1
#define SNMP_PDU_RESPONSE 0xA2
#define SNMP_PDU_SET 0xA3

#define SNMP_ERRORSTATUS_NOERROR 0
#define SNMP_ERRORSTATUS_TOOBIG 1
#define SNMP_ERRORSTATUS_NOSUCHNAME 2
#define SNMP_ERRORSTATUS_BADVALUE 3
#define SNMP_ERRORSTATUS_READONLY 4
#define SNMP_ERRORSTATUS_GENERR 5

using AsnInteger32 = LONG;
using AsnUnsigned32 = ULONG;
using AsnCounter32 = ULONG;
using AsnGauge32 = ULONG;
using AsnTimeticks = ULONG;
using AsnCounter64 = ULARGE_INTEGER;

struct AsnOctetString {
  BYTE* stream;
  UINT length;
  BOOL dynamic;  // the stream was allocated (GlobalAlloc) and is the binding's to free
};
using AsnBits = AsnOctetString;
using AsnSequence = AsnOctetString;
using AsnIPAddress = AsnOctetString;
using AsnOpaque = AsnOctetString;

struct AsnObjectIdentifier {
  UINT idLength;
  UINT* ids;
};
using AsnObjectName = AsnObjectIdentifier;

struct AsnAny {
  BYTE asnType;
  union {
    AsnInteger32 number;
    AsnUnsigned32 unsigned32;
    AsnCounter64 counter64;
    AsnOctetString string;
    AsnBits bits;
    AsnObjectIdentifier object;
    AsnSequence sequence;
    AsnIPAddress address;
    AsnCounter32 counter;
    AsnGauge32 gauge;
    AsnTimeticks ticks;
    AsnOpaque arbitrary;
  } asnValue;
};
using AsnObjectSyntax = AsnAny;

struct SnmpVarBind {
  AsnObjectName name;
  AsnObjectSyntax value;
};

struct SnmpVarBindList {
  SnmpVarBind* list;
  UINT len;
};

static_assert(sizeof(AsnOctetString) == 16 && sizeof(AsnObjectIdentifier) == 16);
static_assert(sizeof(AsnAny) == 24 && offsetof(AsnAny, asnValue) == 8);
static_assert(sizeof(SnmpVarBind) == 40 && offsetof(SnmpVarBind, value) == 16);
static_assert(sizeof(SnmpVarBindList) == 16);

// Entry points of inetmib1.dll, as GetProcAddress gives them.
using PFN_SnmpExtensionInit = BOOL (*)(DWORD uptime_reference, HANDLE* trap_event, AsnObjectIdentifier* supported_view);
using PFN_SnmpExtensionInitEx = BOOL (*)(AsnObjectIdentifier* supported_view);
using PFN_SnmpExtensionQuery = BOOL (*)(BYTE request_type, SnmpVarBindList* bindings, AsnInteger32* error_status,
                                        AsnInteger32* error_index);
using PFN_SnmpExtensionTrap = BOOL (*)(AsnObjectIdentifier* enterprise, AsnInteger32* generic_trap,
                                       AsnInteger32* specific_trap, AsnTimeticks* time_stamp,
                                       SnmpVarBindList* bindings);

// The implementation the library forwards to (in the platform library).
namespace plat::inetmib {
BOOL ExtensionInit(DWORD uptime_reference, HANDLE* trap_event, AsnObjectIdentifier* supported_view);
BOOL ExtensionInitEx(AsnObjectIdentifier* supported_view);
BOOL ExtensionQuery(BYTE request_type, SnmpVarBindList* bindings, AsnInteger32* error_status,
                    AsnInteger32* error_index);
BOOL ExtensionTrap(AsnObjectIdentifier* enterprise, AsnInteger32* generic_trap, AsnInteger32* specific_trap,
                   AsnTimeticks* time_stamp, SnmpVarBindList* bindings);
}  // namespace plat::inetmib
