// iphlpapi.dll: the IP Helper entry points, forwarded to the platform
// library (plat::iphlp), which answers from the host model.  -Bsymbolic keeps
// these exports from calling themselves in place of the platform library's.
#include "platform/iphlpapi.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapter_info, PULONG size) {
  return plat::iphlp::GetAdaptersInfo(adapter_info, size);
}
QV_EXPORT ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                                     PULONG size) {
  return plat::iphlp::GetAdaptersAddresses(family, flags, reserved, addresses, size);
}
QV_EXPORT DWORD GetBestInterface(IPAddr destination, PDWORD best_index) {
  return plat::iphlp::GetBestInterface(destination, best_index);
}
QV_EXPORT DWORD GetBestInterfaceEx(SOCKADDR* destination, PDWORD best_index) {
  return plat::iphlp::GetBestInterfaceEx(destination, best_index);
}
QV_EXPORT DWORD GetIpForwardTable(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order) {
  return plat::iphlp::GetIpForwardTable(table, size, order);
}
QV_EXPORT DWORD GetNumberOfInterfaces(PDWORD count) { return plat::iphlp::GetNumberOfInterfaces(count); }
QV_EXPORT DWORD GetIfTable(PMIB_IFTABLE table, PULONG size, BOOL order) {
  return plat::iphlp::GetIfTable(table, size, order);
}
QV_EXPORT DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order) {
  return plat::iphlp::GetIpAddrTable(table, size, order);
}
