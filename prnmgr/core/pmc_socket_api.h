// The run-time binders of the socket library and of IP Helper.
//
// The management library links neither: both are loaded by absolute path
// from the system folder on first need and reached through process-wide
// function tables filled with GetProcAddress.  A table is complete before its
// module handle is published, so readers that see the handle read the table
// without a lock.
//
// This header carries Windows' socket values (platform/winsock.h); a source
// that includes it must not include the C library's socket headers.
#pragma once

#include "platform/iphlpapi.h"
#include "platform/library.h"
#include "platform/winsock.h"

// Loads a system library by its file name ("ws2_32.dll"), always from the
// system folder by absolute path, never through a search.  Null name or no
// such library: null.
HMODULE pmc_load_library(const char* file_name);
void pmc_free_library(HMODULE module);

namespace NPmcSocketAPI {

// The socket library's functions, null until bound.
struct Functions {
  // Required, in binding order.
  PFN_WSAStartup WSAStartup;
  PFN_WSACleanup WSACleanup;
  PFN_WSAGetLastError WSAGetLastError;
  PFN_socket socket;
  PFN_bind bind;
  PFN_htons htons;
  PFN_ntohs ntohs;
  PFN_getsockname getsockname;
  PFN_gethostname gethostname;
  PFN_gethostbyname gethostbyname;
  PFN_getsockopt getsockopt;
  PFN_setsockopt setsockopt;
  PFN_inet_addr inet_addr;
  PFN_inet_ntoa inet_ntoa;
  PFN_sendto sendto;
  PFN_recvfrom recvfrom;
  PFN_select select;
  PFN_closesocket closesocket;
  PFN_gethostbyaddr gethostbyaddr;
  PFN_getservbyname getservbyname;
  PFN_htonl htonl;
  PFN_ntohl ntohl;
  PFN_connect connect;
  PFN_listen listen;
  PFN_ioctlsocket ioctlsocket;
  PFN_recv recv;
  PFN_send send;
  PFN_accept accept;
  PFN_WSAFDIsSet WSAFDIsSet;  // exported as __WSAFDIsSet
  // Optional: the protocol-independent resolver.
  PFN_getaddrinfo getaddrinfo;
  PFN_getnameinfo getnameinfo;
  PFN_freeaddrinfo freeaddrinfo;
};

// The table; read it only after load() answered 0.
const Functions& api();

// Fills the table from the module: 0, or -1 when a required function is
// missing or an optional one fails for another reason than its absence.
int set_api(HMODULE module);
// Loads ws2_32.dll, else wsock32.dll, and binds it, once: 0, -10 when neither
// loads, or the code of set_api (the module is freed then).
int load();
// Loads as load() does; true when the resolver functions are bound.
bool ipv6_available();
// load(), then WSAStartup(1.1) or (2.2): 0, the load code, or -1.  Every 0
// is balanced by one cleanup().
int startup_1_1();
int startup_2_2();
// WSACleanup, when a library is loaded.
void cleanup();

// Test support: frees the module and empties the table, as if the library had
// been unloaded and loaded again.
void unload();

}  // namespace NPmcSocketAPI

namespace NPmcIpHelpAPI {

struct Functions {
  decltype(&::GetBestInterfaceEx) GetBestInterfaceEx;
  decltype(&::GetAdaptersInfo) GetAdaptersInfo;
  decltype(&::GetAdaptersAddresses) GetAdaptersAddresses;
};

// The table; each pointer may stay null (its users test it).
const Functions& api();

// Binds what the module has; always 0.
int set_api(HMODULE module);
// Loads iphlpapi.dll and binds it once: 0, or -10 when it does not load.
int load();

// Test support, as NPmcSocketAPI::unload.
void unload();

}  // namespace NPmcIpHelpAPI
