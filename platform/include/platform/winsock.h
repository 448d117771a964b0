// Windows Sockets: the types, constants and entry points of the stand-in
// system library "ws2_32.dll" (platform/modules/ws2_32/).
//
// The system loads that library at run time (LoadLibraryA("Ws2_32")) and
// reaches its functions through GetProcAddress, so this header declares the
// functions as pointer types (PFN_gethostname, ...), not as functions: their
// names are also the C library's.  The library answers from the layer's host
// model (network.h): host name, addresses and the WSAStartup count.
//
// The values are Windows' (AF_INET6 is 23, AI_NUMERICHOST 4, ...), which are
// not the C library's.  Do not include this header in a source file that also
// includes the C library's socket headers (<sys/socket.h>, <netinet/in.h>,
// <netdb.h>, <arpa/inet.h>): this header refuses to follow them, and they
// would redefine its macros after it.  Structure names are the upper-case
// Windows typedef names only (SOCKADDR, HOSTENT, ADDRINFOA, ...), so they never
// collide with the C library's lower-case ones.  Later: datagram sockets (the
// socket, bind, sendto, recvfrom and select family) join the same library.
#pragma once

#if defined(_SYS_SOCKET_H) || defined(_NETINET_IN_H) || defined(_NETDB_H) || defined(_ARPA_INET_H)
#error "platform/winsock.h carries Windows' socket values; keep it apart from the C library's socket headers"
#endif

#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
using SOCKET = UINT_PTR;
using ADDRESS_FAMILY = USHORT;
#define INVALID_SOCKET (~static_cast<SOCKET>(0))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define AF_IPX 6
#define AF_INET6 23
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET
#define PF_IPX AF_IPX
#define PF_INET6 AF_INET6

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3

#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define IPPROTO_IPV6 41

#define INADDR_ANY 0x00000000u
#define INADDR_LOOPBACK 0x7f000001u
#define INADDR_BROADCAST 0xffffffffu
#define INADDR_NONE 0xffffffffu

#define AI_PASSIVE 0x00000001
#define AI_CANONNAME 0x00000002
#define AI_NUMERICHOST 0x00000004
#define AI_NUMERICSERV 0x00000008
#define AI_ALL 0x00000100
#define AI_ADDRCONFIG 0x00000400
#define AI_V4MAPPED 0x00000800

#define NI_NOFQDN 0x01
#define NI_NUMERICHOST 0x02
#define NI_NAMEREQD 0x04
#define NI_NUMERICSERV 0x08
#define NI_DGRAM 0x10
#define NI_MAXHOST 1025
#define NI_MAXSERV 32

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// Error codes (WSAGetLastError is GetLastError, as on Windows).
#define WSA_INVALID_PARAMETER 87
#define WSA_NOT_ENOUGH_MEMORY 8
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSATYPE_NOT_FOUND 10109
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// getaddrinfo / getnameinfo results: Windows Sockets codes.
#define EAI_AGAIN WSATRY_AGAIN
#define EAI_BADFLAGS WSAEINVAL
#define EAI_FAIL WSANO_RECOVERY
#define EAI_FAMILY WSAEAFNOSUPPORT
#define EAI_MEMORY WSA_NOT_ENOUGH_MEMORY
#define EAI_NOSECURENAME WSA_SECURE_HOST_NOT_FOUND
#define EAI_NONAME WSAHOST_NOT_FOUND
#define EAI_SERVICE WSATYPE_NOT_FOUND
#define EAI_SOCKTYPE WSAESOCKTNOSUPPORT
#define EAI_NODATA WSANO_DATA
#define WSA_SECURE_HOST_NOT_FOUND 11032

// ---------------------------------------------------------------------------
// Structures (64-bit Windows layouts)
// ---------------------------------------------------------------------------
struct IN_ADDR {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      USHORT s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;  // network byte order
  } S_un;
};
#define s_addr S_un.S_addr
using PIN_ADDR = IN_ADDR*;
using LPIN_ADDR = IN_ADDR*;
using IPAddr = ULONG;  // an IPv4 address in network byte order

struct IN6_ADDR {
  union {
    UCHAR Byte[16];
    USHORT Word[8];
  } u;
};
using PIN6_ADDR = IN6_ADDR*;

struct SOCKADDR {
  ADDRESS_FAMILY sa_family;
  CHAR sa_data[14];
};
using PSOCKADDR = SOCKADDR*;
using LPSOCKADDR = SOCKADDR*;

struct SOCKADDR_IN {
  ADDRESS_FAMILY sin_family;
  USHORT sin_port;  // network byte order
  IN_ADDR sin_addr;
  CHAR sin_zero[8];
};
using PSOCKADDR_IN = SOCKADDR_IN*;

struct SCOPE_ID {
  ULONG Value;
};

struct SOCKADDR_IN6 {
  ADDRESS_FAMILY sin6_family;
  USHORT sin6_port;  // network byte order
  ULONG sin6_flowinfo;
  IN6_ADDR sin6_addr;
  union {
    ULONG sin6_scope_id;
    SCOPE_ID sin6_scope_struct;
  };
};
using PSOCKADDR_IN6 = SOCKADDR_IN6*;

struct SOCKADDR_STORAGE {
  ADDRESS_FAMILY ss_family;
  CHAR ss_pad1[6];
  std::int64_t ss_align;
  CHAR ss_pad2[112];
};
using PSOCKADDR_STORAGE = SOCKADDR_STORAGE*;

struct SOCKET_ADDRESS {
  LPSOCKADDR lpSockaddr;
  INT iSockaddrLength;
};
using PSOCKET_ADDRESS = SOCKET_ADDRESS*;

struct HOSTENT {
  char* h_name;
  char** h_aliases;
  SHORT h_addrtype;
  SHORT h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]
using PHOSTENT = HOSTENT*;
using LPHOSTENT = HOSTENT*;

struct ADDRINFOA {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  SIZE_T ai_addrlen;
  char* ai_canonname;
  SOCKADDR* ai_addr;
  ADDRINFOA* ai_next;
};
using PADDRINFOA = ADDRINFOA*;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

static_assert(sizeof(IN_ADDR) == 4 && sizeof(IN6_ADDR) == 16);
static_assert(sizeof(SOCKADDR) == 16 && sizeof(SOCKADDR_IN) == 16 && sizeof(SOCKADDR_IN6) == 28);
static_assert(offsetof(SOCKADDR_IN6, sin6_addr) == 8 && offsetof(SOCKADDR_IN6, sin6_scope_id) == 24);
static_assert(sizeof(SOCKADDR_STORAGE) == 128);
static_assert(sizeof(SOCKET_ADDRESS) == 16);
static_assert(sizeof(HOSTENT) == 32 && offsetof(HOSTENT, h_addrtype) == 16 && offsetof(HOSTENT, h_addr_list) == 24);
static_assert(sizeof(ADDRINFOA) == 48 && offsetof(ADDRINFOA, ai_addrlen) == 16 && offsetof(ADDRINFOA, ai_canonname) == 24 &&
              offsetof(ADDRINFOA, ai_addr) == 32 && offsetof(ADDRINFOA, ai_next) == 40);
static_assert(sizeof(WSADATA) == 408 && offsetof(WSADATA, lpVendorInfo) == 8 && offsetof(WSADATA, szDescription) == 16 &&
              offsetof(WSADATA, szSystemStatus) == 273);

// ---------------------------------------------------------------------------
// Entry points of ws2_32.dll, as GetProcAddress gives them
// ---------------------------------------------------------------------------
using PFN_WSAStartup = int (*)(WORD version_requested, LPWSADATA data);
using PFN_WSACleanup = int (*)();
using PFN_WSAGetLastError = int (*)();
using PFN_WSASetLastError = void (*)(int error);
using PFN_gethostname = int (*)(char* name, int name_length);
using PFN_gethostbyname = HOSTENT* (*)(const char* name);
using PFN_gethostbyaddr = HOSTENT* (*)(const char* address, int length, int type);
using PFN_inet_ntoa = char* (*)(IN_ADDR address);
using PFN_inet_addr = ULONG (*)(const char* text);
using PFN_inet_pton = INT (*)(INT family, const char* text, void* address);
using PFN_inet_ntop = const char* (*)(INT family, const void* address, char* text, SIZE_T size);
using PFN_getaddrinfo = INT (*)(const char* node, const char* service, const ADDRINFOA* hints, PADDRINFOA* result);
using PFN_freeaddrinfo = void (*)(PADDRINFOA info);
using PFN_getnameinfo = INT (*)(const SOCKADDR* address, int address_length, char* host, DWORD host_size,
                                char* service, DWORD service_size, INT flags);
using PFN_htons = USHORT (*)(USHORT value);
using PFN_ntohs = USHORT (*)(USHORT value);
using PFN_htonl = ULONG (*)(ULONG value);
using PFN_ntohl = ULONG (*)(ULONG value);

// ---------------------------------------------------------------------------
// The implementation the library forwards to (in the platform library, over
// the host model); not for the system's own code, which goes through the
// library as Windows code does.
// ---------------------------------------------------------------------------
namespace plat::winsock {
int Startup(WORD version_requested, LPWSADATA data);
int Cleanup();
int GetHostName(char* name, int name_length);
HOSTENT* GetHostByName(const char* name);
HOSTENT* GetHostByAddr(const char* address, int length, int type);
char* InetNtoa(IN_ADDR address);
ULONG InetAddr(const char* text);
INT InetPton(INT family, const char* text, void* address);
const char* InetNtop(INT family, const void* address, char* text, SIZE_T size);
INT GetAddrInfo(const char* node, const char* service, const ADDRINFOA* hints, PADDRINFOA* result);
void FreeAddrInfo(PADDRINFOA info);
INT GetNameInfo(const SOCKADDR* address, int address_length, char* host, DWORD host_size, char* service,
                DWORD service_size, INT flags);
}  // namespace plat::winsock
