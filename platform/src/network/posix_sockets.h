// The POSIX side of the Windows Sockets stand-in: the C library's socket
// calls behind an interface of plain types, so that the Windows side
// (winsock_sockets.cpp, which sees only Windows' values) and the C library's
// headers (posix_sockets.cpp, which sees only those) never meet in one file.
//
// Every call answers 0 (or a count or a descriptor) on success and -1 with a
// Windows Sockets error code in *error on failure.  Families are Windows'
// numbers (2 IPv4, 23 IPv6); option levels and names are Windows' too and are
// translated here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::posixnet {

// A socket address in neutral form.
struct Endpoint {
  int family = 0;                 // Windows' AF_INET (2) or AF_INET6 (23)
  std::uint8_t address[16] = {};  // network order; IPv4 uses the first four
  std::uint16_t port = 0;         // host order
  std::uint32_t flowinfo = 0;
  std::uint32_t scope_id = 0;
};

// family and type are Windows' numbers (SOCK_STREAM 1, SOCK_DGRAM 2,
// SOCK_RAW 3 are the same on both).  An IPv6 socket starts with IPV6_V6ONLY.
int Open(int family, int type, int protocol, int* error);
int Close(int fd);
int Bind(int fd, const Endpoint& local, int* error);
int Connect(int fd, const Endpoint& peer, bool nonblocking, int* error);
int Listen(int fd, int backlog, int* error);
int Accept(int fd, Endpoint* peer, int* error);
int Shutdown(int fd, int how, int* error);
int LocalName(int fd, Endpoint* local, int* error);
int PeerName(int fd, Endpoint* peer, int* error);

// flags are Windows' MSG_* bits (MSG_OOB 1, MSG_PEEK 2, MSG_DONTROUTE 4).
// A receive into a buffer shorter than the datagram fills the buffer and
// fails with WSAEMSGSIZE, as Windows does.
long Send(int fd, const void* data, std::size_t length, int flags, const Endpoint* to, int* error);
long Receive(int fd, void* buffer, std::size_t length, int flags, Endpoint* from, int* error);

// One entry per socket asked about; the answers say which are ready.
struct PollEntry {
  int fd = -1;
  bool want_read = false, want_write = false, want_except = false;
  bool readable = false, writable = false, exceptional = false;
};
// Waits with poll(2); timeout_ms < 0 waits without limit.  The count of ready
// entries, or -1.
int Poll(std::vector<PollEntry>& entries, long long timeout_ms, int* error);

int SetOption(int fd, int family, int level, int name, const void* value, int length, int* error);
// *length is the buffer's size on entry and the value's size on return.
int GetOption(int fd, int family, int level, int name, void* value, int* length, int* error);
int SetNonBlocking(int fd, bool on, int* error);
int BytesReadable(int fd, unsigned long* count, int* error);

}  // namespace plat::posixnet
