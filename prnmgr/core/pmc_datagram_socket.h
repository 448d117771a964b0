// DataGramSocket: the core's one network end point, a bound datagram socket
// of one transport (UDP over IPv4, UDP over IPv6, IPX) through which messages
// go to a network address and come back with a time-out.  All socket calls
// go through the socket binder's table (pmc_socket_api.h).
//
// Made only by the factories below; used by one thread at a time; released
// with release(), which closes the socket and balances the socket library's
// start-up.  Failing calls leave the socket open and usable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prnmgr/core/pmc_network_address.h"

// Codes of the datagram socket.
constexpr int PMC_SOCKET_CREATE_FAILED = -201;
constexpr int PMC_SOCKET_BIND_FAILED = -202;
constexpr int PMC_SOCKET_TIMEOUT = -203;
constexpr int PMC_SOCKET_RECEIVE_FAILED = -204;
constexpr int PMC_SOCKET_SEND_FAILED = -205;

// The largest datagram a socket receives (a UDP payload).
constexpr std::size_t PMC_MAX_DATAGRAM = 65536;

class DataGramSocket {
 public:
  DataGramSocket(const DataGramSocket&) = delete;
  DataGramSocket& operator=(const DataGramSocket&) = delete;

  virtual void release();
  // 0; -2 for a null argument or a destination the transport cannot convert;
  // -205 when sendto fails.  A short send is not an error.
  virtual int send(const void* buffer, std::uint32_t length, IPmcNetworkAddress* destination);
  // Waits at most timeout_ms (-1: without limit; other negative values poll
  // once) for one datagram: 0 with its length and a new sender address for
  // the caller; -203 on time-out, -204 when the wait or the receive fails.
  virtual int receive(void* buffer, std::size_t size, std::int32_t timeout_ms, std::int32_t* count,
                      CPmcNetworkAddress** sender);
  // Borrowed: the bound address and port.
  virtual CPmcNetworkAddress* get_local_address();
  // UDP over IPv4 and IPX only; others answer 0 and set nothing.
  virtual int set_broadcast(bool on);
  virtual int join_multicast_group(const char* group);

  // The system's socket handle (tests).
  std::uint64_t handle() const { return socket_; }

 protected:
  DataGramSocket() = default;
  virtual ~DataGramSocket();

  // Transport hooks.  Socket address buffers hold 128 bytes, zero-filled.
  virtual int startup() = 0;
  virtual int set_any_address(CPmcNetworkAddress* local) = 0;
  virtual bool from_sockaddr(const void* sockaddr, CPmcNetworkAddress* address) = 0;
  virtual bool to_sockaddr(void* sockaddr, IPmcNetworkAddress* address) = 0;
  virtual int open_socket() = 0;

  int create();
  std::uint16_t local_port() const;

  std::uint64_t socket_ = ~static_cast<std::uint64_t>(0);
  CPmcNetworkAddress* local_ = nullptr;
  bool started_ = false;

  friend int pmc_create_datagram_socket(std::int32_t protocol, std::uint16_t port, DataGramSocket** out);
};

// A socket of the transport (EProtocol 1, 2 or 4; others -2) bound to the
// port; 0 with *out set, or a code with *out null.
int pmc_create_datagram_socket(std::int32_t protocol, std::uint16_t port, DataGramSocket** out);
// The same on a port the system chooses.
int pmc_create_datagram_socket_any_port(std::int32_t protocol, DataGramSocket** out);
