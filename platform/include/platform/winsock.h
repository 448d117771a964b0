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
// collide with the C library's lower-case ones.
//
// Sockets (socket, bind, sendto, recvfrom, select, ...) are real POSIX
// sockets behind Windows' interface: a SOCKET is a handle of the layer's
// (never a descriptor number the caller could pass to the C library), errors
// are Windows Sockets codes through WSAGetLastError, options and ioctls take
// Windows' numbers and value layouts, select waits with poll(2), and the
// socket addresses are Windows' (SOCKADDR_IN6 with AF_INET6 = 23).  As on
// Windows: socket() needs WSAStartup first (WSANOTINITIALISED), an IPv6
// socket starts with IPV6_V6ONLY on, a datagram longer than the receive
// buffer fails with WSAEMSGSIZE (its first bytes in the buffer, the rest
// lost), and select's sets come back holding only the ready sockets.  Linux
// has no IPX: socket(AF_IPX, ...) fails with WSAEAFNOSUPPORT; the IPX address
// structure exists for the code that builds IPX addresses.  A reset closes
// every socket still open.
//
// fd_set, FD_SET, FD_ZERO, FD_ISSET and FD_SETSIZE are names of the C library
// (every C++ source sees them through <sys/select.h>), so Windows' socket set
// is WSA_FD_SET here, with the inline helpers WSA_FD_ZERO, WSA_FD_ADD and
// WSA_FD_ISSET in place of the macros; __WSAFDIsSet is the library's export.
//
// Two stand-in libraries carry these entry points: "ws2_32.dll" with all of
// them, and "wsock32.dll", the older library, without the protocol-independent
// resolver (getaddrinfo, getnameinfo, freeaddrinfo, inet_pton, inet_ntop).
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

#define NSPROTO_IPX 1000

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

// Socket options: levels and names (Windows' numbers).
#define SOL_SOCKET 0xFFFF
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDLOWAT 0x1003
#define SO_RCVLOWAT 0x1004
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define SO_EXCLUSIVEADDRUSE (static_cast<int>(~SO_REUSEADDR))

#define IP_OPTIONS 1
#define IP_HDRINCL 2
#define IP_TOS 3
#define IP_TTL 4
#define IP_MULTICAST_IF 9
#define IP_MULTICAST_TTL 10
#define IP_MULTICAST_LOOP 11
#define IP_ADD_MEMBERSHIP 12
#define IP_DROP_MEMBERSHIP 13

#define IPV6_HOPOPTS 1
#define IPV6_UNICAST_HOPS 4
#define IPV6_MULTICAST_IF 9
#define IPV6_MULTICAST_HOPS 10
#define IPV6_MULTICAST_LOOP 11
#define IPV6_ADD_MEMBERSHIP 12
#define IPV6_JOIN_GROUP IPV6_ADD_MEMBERSHIP
#define IPV6_DROP_MEMBERSHIP 13
#define IPV6_LEAVE_GROUP IPV6_DROP_MEMBERSHIP
#define IPV6_V6ONLY 27

#define TCP_NODELAY 0x0001

// ioctlsocket commands (a LONG on Windows, so FIONBIO reads as negative).
#define FIONREAD (static_cast<LONG>(0x4004667Fu))
#define FIONBIO (static_cast<LONG>(0x8004667Eu))

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

#define SOMAXCONN 0x7FFFFFFF

#define WSA_FD_SETSIZE 64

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
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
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

// IPX: a 4-byte network number, a 6-byte node number and a socket number.
struct SOCKADDR_IPX {
  SHORT sa_family;
  CHAR sa_netnum[4];
  CHAR sa_nodenum[6];
  USHORT sa_socket;  // network byte order
};
using PSOCKADDR_IPX = SOCKADDR_IPX*;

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

// 64-bit Windows' order: the port comes after the protocol pointer.
struct SERVENT {
  char* s_name;
  char** s_aliases;
  char* s_proto;
  SHORT s_port;  // network byte order
};
using PSERVENT = SERVENT*;
using LPSERVENT = SERVENT*;

struct IP_MREQ {
  IN_ADDR imr_multiaddr;
  IN_ADDR imr_interface;
};
struct IPV6_MREQ {
  IN6_ADDR ipv6mr_multiaddr;
  ULONG ipv6mr_interface;
};

struct LINGER {
  USHORT l_onoff;
  USHORT l_linger;
};

// Windows' timeval: two 32-bit LONGs.
struct TIMEVAL {
  LONG tv_sec;
  LONG tv_usec;
};
using PTIMEVAL = TIMEVAL*;

// Windows' fd_set: a count and an array of sockets.
struct WSA_FD_SET {
  UINT fd_count;
  SOCKET fd_array[WSA_FD_SETSIZE];
};
using PWSA_FD_SET = WSA_FD_SET*;

inline void WSA_FD_ZERO(WSA_FD_SET* set) { set->fd_count = 0; }
// Adds the socket once; a full set stays as it is.
inline void WSA_FD_ADD(SOCKET s, WSA_FD_SET* set) {
  for (UINT i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return;
  if (set->fd_count < WSA_FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}
inline bool WSA_FD_ISSET(SOCKET s, const WSA_FD_SET* set) {
  for (UINT i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return true;
  return false;
}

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
static_assert(sizeof(ADDRINFOA) == 48 && offsetof(ADDRINFOA, ai_addrlen) == 16 &&
              offsetof(ADDRINFOA, ai_canonname) == 24 && offsetof(ADDRINFOA, ai_addr) == 32 &&
              offsetof(ADDRINFOA, ai_next) == 40);
static_assert(sizeof(SOCKADDR_IPX) == 14 && offsetof(SOCKADDR_IPX, sa_socket) == 12);
static_assert(sizeof(SERVENT) == 32 && offsetof(SERVENT, s_proto) == 16 && offsetof(SERVENT, s_port) == 24);
static_assert(sizeof(IP_MREQ) == 8 && sizeof(IPV6_MREQ) == 20 && sizeof(TIMEVAL) == 8);
static_assert(sizeof(WSA_FD_SET) == 520 && offsetof(WSA_FD_SET, fd_array) == 8);
static_assert(sizeof(WSADATA) == 408 && offsetof(WSADATA, lpVendorInfo) == 8 &&
              offsetof(WSADATA, szDescription) == 16 && offsetof(WSADATA, szSystemStatus) == 273);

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
using PFN_getnameinfo = INT (*)(const SOCKADDR* address, int address_length, char* host, DWORD host_size, char* service,
                                DWORD service_size, INT flags);
using PFN_htons = USHORT (*)(USHORT value);
using PFN_ntohs = USHORT (*)(USHORT value);
using PFN_htonl = ULONG (*)(ULONG value);
using PFN_ntohl = ULONG (*)(ULONG value);
using PFN_getservbyname = SERVENT* (*)(const char* name, const char* protocol);
using PFN_getservbyport = SERVENT* (*)(int port, const char* protocol);

using PFN_socket = SOCKET (*)(int family, int type, int protocol);
using PFN_closesocket = int (*)(SOCKET s);
using PFN_bind = int (*)(SOCKET s, const SOCKADDR* name, int name_length);
using PFN_connect = int (*)(SOCKET s, const SOCKADDR* name, int name_length);
using PFN_listen = int (*)(SOCKET s, int backlog);
using PFN_accept = SOCKET (*)(SOCKET s, SOCKADDR* address, int* address_length);
using PFN_shutdown = int (*)(SOCKET s, int how);
using PFN_getsockname = int (*)(SOCKET s, SOCKADDR* name, int* name_length);
using PFN_getpeername = int (*)(SOCKET s, SOCKADDR* name, int* name_length);
using PFN_send = int (*)(SOCKET s, const char* buffer, int length, int flags);
using PFN_recv = int (*)(SOCKET s, char* buffer, int length, int flags);
using PFN_sendto = int (*)(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR* to, int to_length);
using PFN_recvfrom = int (*)(SOCKET s, char* buffer, int length, int flags, SOCKADDR* from, int* from_length);
using PFN_select = int (*)(int nfds, WSA_FD_SET* read, WSA_FD_SET* write, WSA_FD_SET* except, const TIMEVAL* timeout);
using PFN_WSAFDIsSet = int (*)(SOCKET s, WSA_FD_SET* set);
using PFN_setsockopt = int (*)(SOCKET s, int level, int name, const char* value, int length);
using PFN_getsockopt = int (*)(SOCKET s, int level, int name, char* value, int* length);
using PFN_ioctlsocket = int (*)(SOCKET s, LONG command, ULONG* argument);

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
SERVENT* GetServByName(const char* name, const char* protocol);
SERVENT* GetServByPort(int port, const char* protocol);

SOCKET Socket(int family, int type, int protocol);
int CloseSocket(SOCKET s);
int Bind(SOCKET s, const SOCKADDR* name, int name_length);
int Connect(SOCKET s, const SOCKADDR* name, int name_length);
int Listen(SOCKET s, int backlog);
SOCKET Accept(SOCKET s, SOCKADDR* address, int* address_length);
int Shutdown(SOCKET s, int how);
int GetSockName(SOCKET s, SOCKADDR* name, int* name_length);
int GetPeerName(SOCKET s, SOCKADDR* name, int* name_length);
int Send(SOCKET s, const char* buffer, int length, int flags);
int Recv(SOCKET s, char* buffer, int length, int flags);
int SendTo(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR* to, int to_length);
int RecvFrom(SOCKET s, char* buffer, int length, int flags, SOCKADDR* from, int* from_length);
int Select(int nfds, WSA_FD_SET* read, WSA_FD_SET* write, WSA_FD_SET* except, const TIMEVAL* timeout);
int FdIsSet(SOCKET s, WSA_FD_SET* set);
int SetSockOpt(SOCKET s, int level, int name, const char* value, int length);
int GetSockOpt(SOCKET s, int level, int name, char* value, int* length);
int IoctlSocket(SOCKET s, LONG command, ULONG* argument);
}  // namespace plat::winsock
