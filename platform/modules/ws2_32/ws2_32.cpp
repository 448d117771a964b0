// ws2_32.dll: Windows Sockets entry points with Windows' signatures, answered
// by the platform library (host model and real POSIX sockets).  Nothing here
// calls the C library's functions of the same names.
//
// Built twice: as ws2_32.dll, and with QV_WSOCK32 as wsock32.dll, the older
// library, which lacks the protocol-independent resolver (getaddrinfo,
// getnameinfo, freeaddrinfo) and the inet_pton/inet_ntop pair.
#include "platform/kernel.h"
#include "platform/winsock.h"

// These names also exist in the C library, so the exported symbols must be unmangled and visible
// for a caller to bind to the Windows versions by name.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The operands are promoted to int, so the left shift keeps bits above 16 until the cast drops
// them: 0x1234 gives 0x12 | 0x123400 = 0x123412, which is cut to 0x3412.
USHORT Swap16(USHORT v) { return static_cast<USHORT>((v >> 8) | (v << 8)); }
// Each term moves one byte to its mirrored place: 0x12345678 gives 0x78000000, 0x00560000, 0x3400
// and 0x12, which combine to 0x78563412.
ULONG Swap32(ULONG v) {
  return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | ((v >> 24) & 0xFFu);
}

}  // namespace

// No start-up state is kept here; the version request and the data block go straight to the
// platform library, as does the matching WSACleanup.
QV_EXPORT int WSAStartup(WORD version_requested, LPWSADATA data) {
  return plat::winsock::Startup(version_requested, data);
}
QV_EXPORT int WSACleanup() { return plat::winsock::Cleanup(); }
// Socket errors share the last-error slot of the kernel functions, so any call in between that
// sets the last error replaces the socket's. Read it straight after the failing call.
QV_EXPORT int WSAGetLastError() { return static_cast<int>(GetLastError()); }
// Writes the same slot that WSAGetLastError and GetLastError read.
QV_EXPORT void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

QV_EXPORT int gethostname(char* name, int name_length) { return plat::winsock::GetHostName(name, name_length); }
QV_EXPORT HOSTENT* gethostbyname(const char* name) { return plat::winsock::GetHostByName(name); }
QV_EXPORT HOSTENT* gethostbyaddr(const char* address, int length, int type) {
  return plat::winsock::GetHostByAddr(address, length, type);
}
QV_EXPORT SERVENT* getservbyname(const char* name, const char* protocol) {
  return plat::winsock::GetServByName(name, protocol);
}
// By the sockets convention the port is in network byte order, and it is forwarded without a swap:
// port 80 (0x0050) arrives as 0x5000, or 20480, on a little-endian host.
QV_EXPORT SERVENT* getservbyport(int port, const char* protocol) {
  return plat::winsock::GetServByPort(port, protocol);
}
QV_EXPORT char* inet_ntoa(IN_ADDR address) { return plat::winsock::InetNtoa(address); }
QV_EXPORT ULONG inet_addr(const char* text) { return plat::winsock::InetAddr(text); }
#ifndef QV_WSOCK32
QV_EXPORT INT inet_pton(INT family, const char* text, void* address) {
  return plat::winsock::InetPton(family, text, address);
}
QV_EXPORT const char* inet_ntop(INT family, const void* address, char* text, SIZE_T size) {
  return plat::winsock::InetNtop(family, address, text, size);
}
// The resulting list comes from the platform library, so it must be released through the
// freeaddrinfo below and not through the C library's function of that name.
QV_EXPORT INT getaddrinfo(const char* node, const char* service, const ADDRINFOA* hints, PADDRINFOA* result) {
  return plat::winsock::GetAddrInfo(node, service, hints, result);
}
QV_EXPORT void freeaddrinfo(PADDRINFOA info) { plat::winsock::FreeAddrInfo(info); }
QV_EXPORT INT getnameinfo(const SOCKADDR* address, int address_length, char* host, DWORD host_size, char* service,
                          DWORD service_size, INT flags) {
  return plat::winsock::GetNameInfo(address, address_length, host, host_size, service, service_size, flags);
}
#endif

// Byte order: Windows is little-endian, network order is big-endian.
QV_EXPORT USHORT htons(USHORT value) { return Swap16(value); }
// Reversing the bytes twice restores the value, so the same swap serves both directions:
// ntohs(htons(v)) is v.
QV_EXPORT USHORT ntohs(USHORT value) { return Swap16(value); }
QV_EXPORT ULONG htonl(ULONG value) { return Swap32(value); }
QV_EXPORT ULONG ntohl(ULONG value) { return Swap32(value); }

// Sockets.
QV_EXPORT SOCKET socket(int family, int type, int protocol) { return plat::winsock::Socket(family, type, protocol); }
QV_EXPORT int closesocket(SOCKET s) { return plat::winsock::CloseSocket(s); }
QV_EXPORT int bind(SOCKET s, const SOCKADDR* name, int name_length) {
  return plat::winsock::Bind(s, name, name_length);
}
QV_EXPORT int connect(SOCKET s, const SOCKADDR* name, int name_length) {
  return plat::winsock::Connect(s, name, name_length);
}
QV_EXPORT int listen(SOCKET s, int backlog) { return plat::winsock::Listen(s, backlog); }
// The length is passed by pointer, unlike in bind and connect, so that the platform call can read
// the room available and write back the size used.
QV_EXPORT SOCKET accept(SOCKET s, SOCKADDR* address, int* address_length) {
  return plat::winsock::Accept(s, address, address_length);
}
QV_EXPORT int shutdown(SOCKET s, int how) { return plat::winsock::Shutdown(s, how); }
QV_EXPORT int getsockname(SOCKET s, SOCKADDR* name, int* name_length) {
  return plat::winsock::GetSockName(s, name, name_length);
}
QV_EXPORT int getpeername(SOCKET s, SOCKADDR* name, int* name_length) {
  return plat::winsock::GetPeerName(s, name, name_length);
}
// The result is returned untouched. This wrapper does not loop, so a caller that needs the whole
// buffer sent must compare the count with length.
QV_EXPORT int send(SOCKET s, const char* buffer, int length, int flags) {
  return plat::winsock::Send(s, buffer, length, flags);
}
QV_EXPORT int recv(SOCKET s, char* buffer, int length, int flags) {
  return plat::winsock::Recv(s, buffer, length, flags);
}
QV_EXPORT int sendto(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR* to, int to_length) {
  return plat::winsock::SendTo(s, buffer, length, flags, to, to_length);
}
QV_EXPORT int recvfrom(SOCKET s, char* buffer, int length, int flags, SOCKADDR* from, int* from_length) {
  return plat::winsock::RecvFrom(s, buffer, length, flags, from, from_length);
}
// The C library declares select(2) in every source (<sys/select.h>), so the
// export gets its name from an assembler label.
QV_EXPORT int ws2_select(int nfds, WSA_FD_SET* read, WSA_FD_SET* write, WSA_FD_SET* except,
                         const TIMEVAL* timeout) __asm__("select");
// This definition takes both its C linkage and its "select" label from the declaration above. The
// declaration must stay first with identical parameter types; otherwise this would become a
// separate C++ overload with a mangled name.
int ws2_select(int nfds, WSA_FD_SET* read, WSA_FD_SET* write, WSA_FD_SET* except, const TIMEVAL* timeout) {
  return plat::winsock::Select(nfds, read, write, except, timeout);
}
// The Winsock headers' FD_ISSET macro expands to a call of this function, so it must be exported
// even where no source names it.
QV_EXPORT int __WSAFDIsSet(SOCKET s, WSA_FD_SET* set) { return plat::winsock::FdIsSet(s, set); }
QV_EXPORT int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  return plat::winsock::SetSockOpt(s, level, name, value, length);
}
QV_EXPORT int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  return plat::winsock::GetSockOpt(s, level, name, value, length);
}
// The argument is a pointer because its direction depends on the command: FIONBIO reads a flag
// from it, while FIONREAD writes a byte count to it.
QV_EXPORT int ioctlsocket(SOCKET s, LONG command, ULONG* argument) {
  return plat::winsock::IoctlSocket(s, command, argument);
}
