// ws2_32.dll: Windows Sockets entry points with Windows' signatures, answered
// by the platform library from its host model.  Nothing here calls the C
// library's functions of the same names.
#include "platform/kernel.h"
#include "platform/winsock.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

USHORT Swap16(USHORT v) { return static_cast<USHORT>((v >> 8) | (v << 8)); }
ULONG Swap32(ULONG v) {
  return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | ((v >> 24) & 0xFFu);
}

}  // namespace

QV_EXPORT int WSAStartup(WORD version_requested, LPWSADATA data) {
  return plat::winsock::Startup(version_requested, data);
}
QV_EXPORT int WSACleanup() { return plat::winsock::Cleanup(); }
QV_EXPORT int WSAGetLastError() { return static_cast<int>(GetLastError()); }
QV_EXPORT void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

QV_EXPORT int gethostname(char* name, int name_length) { return plat::winsock::GetHostName(name, name_length); }
QV_EXPORT HOSTENT* gethostbyname(const char* name) { return plat::winsock::GetHostByName(name); }
QV_EXPORT HOSTENT* gethostbyaddr(const char* address, int length, int type) {
  return plat::winsock::GetHostByAddr(address, length, type);
}
QV_EXPORT char* inet_ntoa(IN_ADDR address) { return plat::winsock::InetNtoa(address); }
QV_EXPORT ULONG inet_addr(const char* text) { return plat::winsock::InetAddr(text); }
QV_EXPORT INT inet_pton(INT family, const char* text, void* address) {
  return plat::winsock::InetPton(family, text, address);
}
QV_EXPORT const char* inet_ntop(INT family, const void* address, char* text, SIZE_T size) {
  return plat::winsock::InetNtop(family, address, text, size);
}
QV_EXPORT INT getaddrinfo(const char* node, const char* service, const ADDRINFOA* hints, PADDRINFOA* result) {
  return plat::winsock::GetAddrInfo(node, service, hints, result);
}
QV_EXPORT void freeaddrinfo(PADDRINFOA info) { plat::winsock::FreeAddrInfo(info); }
QV_EXPORT INT getnameinfo(const SOCKADDR* address, int address_length, char* host, DWORD host_size, char* service,
                          DWORD service_size, INT flags) {
  return plat::winsock::GetNameInfo(address, address_length, host, host_size, service, service_size, flags);
}

// Byte order: Windows is little-endian, network order is big-endian.
QV_EXPORT USHORT htons(USHORT value) { return Swap16(value); }
QV_EXPORT USHORT ntohs(USHORT value) { return Swap16(value); }
QV_EXPORT ULONG htonl(ULONG value) { return Swap32(value); }
QV_EXPORT ULONG ntohl(ULONG value) { return Swap32(value); }
