// The SNMP library (Net-SNMP) as the SNMPv3 session uses it.
//
// The stock library keeps its state per process, not per thread, so every
// SNMPv3 request runs inside one process-wide request scope (CPmsNetSnmpScope):
// from its set-up to its release no other thread touches the library.  The
// library is started once, at the first request, with its switches set: it
// reads no configuration file, loads no MIB, persists nothing, and logs to
// the core's "snmp" channel instead of standard error.  What a request leaves
// in the library (the users it created, the engine times it learned) is
// removed when its scope is released, so requests do not see each other.
//
// What the library lacks is written here on its exported calls:
// - a transport of the core's own (snmp_add): messages travel on a core
//   datagram socket to a core address, broadcasting can be switched on, and
//   every PDU parsed from a datagram carries its sender's address text and
//   port;
// - the engine-ID probe PDU;
// - the synchronous request on one session with a callback of the caller's,
//   waiting with a receive time-out on the core's socket.
//
// This header names the library's types only by their struct tags, so that
// its users need not see the library's headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct snmp_session;
struct snmp_pdu;

// Library error numbers that the core produces or looks for.
constexpr int PMS_SNMPERR_UNKNOWN_HOST = -3;
constexpr int PMS_SNMPERR_TOO_LONG = -5;
constexpr int PMS_SNMPERR_BAD_SENDTO = -12;
constexpr int PMS_SNMPERR_ABORT = -22;
constexpr int PMS_SNMPERR_TIMEOUT = -24;
constexpr int PMS_SNMPERR_BAD_RECVFROM = -25;
// The cryptographic services are not available (the security layer's -66;
// the stock library's own -66 means something else and never reaches here).
constexpr int PMS_SNMPERR_NO_CRYPTO = -66;

// Synchronous statuses.
constexpr int PMS_SYNCH_SUCCESS = 0;
constexpr int PMS_SYNCH_ERROR = 1;
constexpr int PMS_SYNCH_TIMEOUT = 2;

// Transport codes (EProtocol) and their largest messages.
constexpr std::size_t PMS_MAX_MESSAGE_UDP4 = 65507;
constexpr std::size_t PMS_MAX_MESSAGE_UDP6 = 65487;
constexpr std::size_t PMS_MAX_MESSAGE_IPX = 546;

// The wait state handed to a request callback as its magic; its layout is the
// library's synchronous state, which the library itself reads after Reports.
struct PmsSynchState {
  int waiting;
  int status;
  int request_id;
  snmp_pdu* pdu;
};

// A request callback (the library's snmp_callback).  Its magic is the wait's
// state: a PmsSynchState, as far as the callback is concerned.
using PmsRequestCallback = int (*)(int operation, snmp_session* session, int request_id, snmp_pdu* pdu, void* magic);

// The process-wide request scope: set-up waits for the library, starts it on
// first use and applies the switches; release removes what the request left
// and lets the next one in.  Scopes nest on one thread.
class CPmsNetSnmpScope {
 public:
  CPmsNetSnmpScope();
  ~CPmsNetSnmpScope();
  CPmsNetSnmpScope(const CPmsNetSnmpScope&) = delete;
  CPmsNetSnmpScope& operator=(const CPmsNetSnmpScope&) = delete;

  // 0 when the library runs; else the start's code.
  int status() const { return status_; }

 private:
  int status_;
};

namespace NPmsNetSnmp {

// The folder the library is given as its persistent directory (a mapped path;
// default: the Windows folder's Temp).  The library is never allowed to write
// there; the setting exists so that this can be watched.  Null restores the
// default.  Applied at the next request.
void set_persistent_folder(const char* posix_folder);
std::string persistent_folder();

// Stops the library (its shutdown stores nothing).  Run at unload; a later
// request starts it again.
void shutdown();
// True between the first request's start and shutdown().
bool started();

// Inside a scope --------------------------------------------------------------

// Opens a session on the peer name ("host[:port]" over UDP/IPv4,
// "udp6:[address][:port]", "ipx:network:node[/socket]") through the core's
// transport, with the record's settings (snmp_add).  Null on failure, with
// the library error in the record's s_snmp_errno (-3 when no transport can
// be made).
snmp_session* open_session(snmp_session* record, const char* peer_name);

// A transport's parsed destination (test support and the open above).
struct PeerAddress {
  std::int32_t protocol = 0;  // EProtocol 1, 2 or 4
  std::string host;
  std::uint16_t port = 0;
};
// False when the name names no supported domain or its port is no number up
// to 65535.
bool parse_peer_name(const char* peer_name, PeerAddress* out);
// What the text before a peer name's first colon is: a transport of the
// core's (its EProtocol in *protocol), a stream or local transport, or no
// transport name at all (a host, an IPv6 or IPX text).
enum class PeerPrefix { kNone, kTransport, kOtherTransport };
PeerPrefix peer_name_prefix(const std::string& peer_name, std::int32_t* protocol);

// The probe of RFC 3414 4: a GET of SNMPv3 without security name, at
// noAuthNoPriv, without bindings.  Null when memory runs out.
snmp_pdu* build_probe_pdu();

// The synchronous request on one session, with the callback standing in for
// the session's own while it runs (null: the library's synchronous rules).
// The request PDU is the library's afterwards.  The status (0, 1, 2); a reply
// the callback kept goes to *reply.
int sess_synch_response_cb(void* internal_session, snmp_pdu* pdu, snmp_pdu** reply, PmsRequestCallback callback);

// The synchronous request on an open session (snmp_synch_response): a
// session without the peer's engine ID first learns it with a probe (unless
// it says not to probe); then the request runs with the library's rules.
int synch_response(snmp_session* session, snmp_pdu* pdu, snmp_pdu** reply);

// For a request callback, first: true when the message failed its
// authentication check (a digest that does not verify), which the callback
// then ignores; the wait counts it and, when nothing else ends it, ends with
// the library's authentication failure instead of a time-out.  `magic` is
// the callback's magic.
bool discard_unauthentic(int operation, snmp_session* session, void* magic);

// Switches broadcasting on for the session's socket; 0, or the socket's code.
int enable_broadcast(void* internal_session);

// The sender's address text of a PDU parsed from a datagram (null when it
// has none), its length without the terminator, and its port.
const char* pdu_sender(const snmp_pdu* pdu, std::size_t* length, std::uint16_t* port);

// The session's error numbers and a text for them (never null).
void session_error(const snmp_session* session, int* system_error, int* library_error, std::string* text);

}  // namespace NPmsNetSnmp
