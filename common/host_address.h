// The host's own network address, through Windows Sockets bound at run time
// ("Ws2_32" is loaded by name and released after each call).
#pragma once

#include "platform/wintypes.h"

namespace Qvpf {

// Error codes of the host-address functions.
enum HostAddressCode : WORD {
  kHostAddressOk = 0,
  kHostAddressStartupFailed = 5,   // WSAStartup failed or did not give 2.2
  kHostAddressNoHostName = 6,      // gethostname failed
  kHostAddressNotResolved = 7,     // gethostbyname found nothing
  kHostAddressNoLibrary = 8,       // "Ws2_32" or an entry point is missing
  kHostAddressNone = 9,            // no usable address
  kHostAddressLoopbackOnly = 10,   // only loopback or excluded link-local addresses
  kHostAddressLookupFailed = 113,  // getaddrinfo failed
};

// The host's IPv4 address in dotted form into `text` (at least 16 bytes),
// preferring any address to a 169.254 one and that to the loopback address.
// 1 on success; 0 with an empty text and the reason in `*code` otherwise.
int GetHostIPv4Address(char* text, WORD* code);
// The host's IPv6 address as 32 lower-case hexadecimal digits into `text`
// (at least 33 bytes), preferring any address to a link-local one; ::1,
// fe80::1 and fe80::ffff:ffff:fffd do not count.  1 on success, 0 otherwise.
int GetHostIPAddress(char* text, WORD* code);

}  // namespace Qvpf
