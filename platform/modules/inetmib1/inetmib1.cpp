// inetmib1.dll: the SNMP extension-agent entry points of the local MIB-II
// agent, forwarded to the platform library (plat::inetmib).
#include "platform/snmp.h"

// C linkage keeps each entry point's name unmangled, so it can be looked up by its plain string,
// and default visibility keeps it in the dynamic symbol table even if the library is built with
// hidden symbols.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT BOOL SnmpExtensionInit(DWORD uptime_reference, HANDLE* trap_event, AsnObjectIdentifier* supported_view) {
  return plat::inetmib::ExtensionInit(uptime_reference, trap_event, supported_view);
}
// Takes only the view pointer and goes to its own platform call, not through SnmpExtensionInit
// above.
QV_EXPORT BOOL SnmpExtensionInitEx(AsnObjectIdentifier* supported_view) {
  return plat::inetmib::ExtensionInitEx(supported_view);
}
QV_EXPORT BOOL SnmpExtensionQuery(BYTE request_type, SnmpVarBindList* bindings, AsnInteger32* error_status,
                                  AsnInteger32* error_index) {
  return plat::inetmib::ExtensionQuery(request_type, bindings, error_status, error_index);
}
QV_EXPORT BOOL SnmpExtensionTrap(AsnObjectIdentifier* enterprise, AsnInteger32* generic_trap,
                                 AsnInteger32* specific_trap, AsnTimeticks* time_stamp, SnmpVarBindList* bindings) {
  return plat::inetmib::ExtensionTrap(enterprise, generic_trap, specific_trap, time_stamp, bindings);
}
