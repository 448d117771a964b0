// The SNMP library's start and request scope, the core's transport and the
// synchronous request (see pms_netsnmp.h).
#include "prnmgr/core/pms_netsnmp.h"

// The library's headers, and its calls through the loaded table.
#include "prnmgr/core/pms_netsnmp_calls.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/paths.h"
#include "prnmgr/core/pmc_datagram_socket.h"
#include "prnmgr/core/pmc_lock.h"
#include "prnmgr/core/pmc_log.h"
#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pmc_network_manager.h"
#include "prnmgr/core/pms_security.h"
#include "prnmgr/core/pms_value.h"

static_assert(sizeof(PmsSynchState) == sizeof(synch_state), "the wait state is the library's synchronous state");
static_assert(offsetof(PmsSynchState, pdu) == offsetof(synch_state, pdu), "the wait state is the library's");

namespace {

// ---------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------
// Held from a request's set-up to its release.
CPmcLock& request_lock() {
  static CPmcLock lock;
  return lock;
}

thread_local int t_scope_depth = 0;
int g_scope_count = 0;  // under the library lock
bool g_started = false;
// The users the library made at its start (they stay); every other user was
// made by a request and goes with its scope.
std::vector<usmUser*> g_initial_users;

std::string& folder_setting() {
  static std::string folder;
  return folder;
}

std::string default_folder() { return plat::MapPath(plat::WindowsFolder() + u"\\Temp"); }

// Set while the process ends: the channels may be gone by then.
std::atomic<bool> g_quiet{false};

// The library's messages go to the "snmp" channel.
int log_callback(int, int, void* server_argument, void*) {
  auto* message = static_cast<snmp_log_message*>(server_argument);
  if (message == nullptr || message->msg == nullptr || g_quiet.load()) return 0;
  IPmcLogChannel* channel = pmc_log_snmp().channel();
  if (channel == nullptr) return 0;
  std::uint32_t level = PMC_LOG_DEBUG;
  if (message->priority <= LOG_ERR)
    level = PMC_LOG_ERROR;
  else if (message->priority == LOG_WARNING)
    level = PMC_LOG_WARN;
  else if (message->priority <= LOG_INFO)
    level = PMC_LOG_INFO;
  std::string text = message->msg;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  channel->log(level, "%s", text.c_str());
  return 0;
}

// The library's TLS bootstrap makes a certificate-index folder in the
// persistent directory and looks for certificates in the configuration
// directory.  While it runs, both point where nothing can be read or made.
constexpr const char* kNowhere = "/dev/null";

void apply_folders(const char* folder) {
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, folder);
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CONFIGURATION_DIR, folder);
}

int hide_folders(int, int, void*, void*) {
  apply_folders(kNowhere);
  return 0;
}

int restore_folders(int, int, void*, void*) {
  apply_folders(NPmsNetSnmp::persistent_folder().c_str());
  return 0;
}

void apply_switches() {
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
  // No MIB directory and an empty MIB list: the MIB start-up reads nothing.
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "");
  apply_folders(NPmsNetSnmp::persistent_folder().c_str());
  // The library's debug output would carry keys and message dumps.
  snmp_set_do_debugging(0);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DUMP_PACKET, 0);
}

// At the end of the process (or the unload of the management library) the
// library is stopped, so that none of its callbacks points into code that
// is gone, and then the security layer lets go of libcrypto.  Registered
// after the library's start, so it runs before libcrypto's own clean-up.
void stop_at_exit() {
  g_quiet.store(true);
  NPmsNetSnmp::shutdown();
  snmp_crypto_unload();
}

int start_locked() {
  if (g_started) {
    apply_switches();
    return 0;
  }
  apply_switches();
  static char mib_list[] = "mibs :";
  netsnmp_config_remember(mib_list);
  netsnmp_register_loghandler(NETSNMP_LOGHANDLER_CALLBACK, LOG_DEBUG);
  snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, log_callback, nullptr);
  netsnmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_POST_PREMIB_READ_CONFIG, hide_folders, nullptr,
                            NETSNMP_CALLBACK_HIGHEST_PRIORITY);
  netsnmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_POST_PREMIB_READ_CONFIG, restore_folders, nullptr,
                            NETSNMP_CALLBACK_LOWEST_PRIORITY);
  // The library takes the character classes from the environment; the
  // caller's locale is given back.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current != nullptr ? current : "C";
  init_snmp("");
  std::setlocale(LC_CTYPE, saved.c_str());
  static bool stop_registered = false;
  if (!stop_registered) stop_registered = std::atexit(stop_at_exit) == 0;
  g_initial_users.clear();
  for (usmUser* u = usm_get_userList(); u != nullptr; u = u->next) g_initial_users.push_back(u);
  g_started = true;
  return 0;
}

// Removes the users that requests made and the engine times they learned.
void forget_requests_locked() {
  if (!g_started) return;
  std::vector<usmUser*> made;
  for (usmUser* u = usm_get_userList(); u != nullptr; u = u->next) {
    bool initial = false;
    for (usmUser* i : g_initial_users) initial = initial || i == u;
    if (!initial) made.push_back(u);
  }
  for (usmUser* u : made) {
    usm_remove_user(u);
    usm_free_user(u);
  }
  free_etimelist();
}

// ---------------------------------------------------------------------------
// The core's transport
// ---------------------------------------------------------------------------
// The transport's data (malloc'd: the library frees it with free()).
struct TransportData {
  DataGramSocket* socket;
  CPmcNetworkAddress* destination;
  std::int32_t protocol;
  // The datagram the synchronous wait received, for the library's read.
  const std::uint8_t* pending;
  std::size_t pending_length;
  const char* pending_sender;
  std::uint16_t pending_port;
};

TransportData* data_of(netsnmp_transport* t) { return t == nullptr ? nullptr : static_cast<TransportData*>(t->data); }

// The sender as a PDU carries it: the text, its NUL, the port (high byte
// first).
void* sender_opaque(const char* text, std::uint16_t port, int* length) {
  std::size_t n = std::strlen(text);
  auto* block = static_cast<char*>(std::malloc(n + 3));
  if (block == nullptr) return nullptr;
  std::memcpy(block, text, n + 1);
  block[n + 1] = static_cast<char>(port >> 8);
  block[n + 2] = static_cast<char>(port & 0xFF);
  *length = static_cast<int>(n + 3);
  return block;
}

int transport_recv(netsnmp_transport* t, void* buffer, int size, void** opaque, int* opaque_length) {
  TransportData* d = data_of(t);
  if (d == nullptr || d->pending == nullptr || size < 0) return -1;
  std::size_t n =
      d->pending_length < static_cast<std::size_t>(size) ? d->pending_length : static_cast<std::size_t>(size);
  std::memcpy(buffer, d->pending, n);
  d->pending = nullptr;
  if (opaque != nullptr && opaque_length != nullptr && d->pending_sender != nullptr) {
    *opaque = sender_opaque(d->pending_sender, d->pending_port, opaque_length);
    if (*opaque == nullptr) *opaque_length = 0;
  }
  return static_cast<int>(n);
}

int transport_send(netsnmp_transport* t, const void* buffer, int size, void**, int*) {
  TransportData* d = data_of(t);
  if (d == nullptr || d->socket == nullptr || size < 0) return -1;
  if (static_cast<std::size_t>(size) > t->msgMaxSize) return -1;
  int result = d->socket->send(buffer, static_cast<std::uint32_t>(size), d->destination);
  return result == 0 ? size : -1;
}

int transport_close(netsnmp_transport* t) {
  TransportData* d = data_of(t);
  if (d != nullptr) {
    if (d->socket != nullptr) d->socket->release();
    if (d->destination != nullptr) d->destination->release();
    d->socket = nullptr;
    d->destination = nullptr;
  }
  t->sock = -1;
  return 0;
}

char* transport_format(netsnmp_transport* t, const void* data, int length) {
  std::string text;
  if (data != nullptr && length > 0) {
    const char* s = static_cast<const char*>(data);
    if (std::memchr(s, 0, static_cast<std::size_t>(length)) != nullptr) text = s;
  } else if (TransportData* d = data_of(t); d != nullptr && d->destination != nullptr) {
    const char* s = d->destination->get_address_text();
    text = s != nullptr ? s : "";
  }
  return strdup(("UDP: " + text).c_str());
}

bool decimal_port(const std::string& s, std::uint16_t* port) {
  if (s.empty() || s.size() > 5) return false;
  unsigned long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v > 65535) return false;
  *port = static_cast<std::uint16_t>(v);
  return true;
}

netsnmp_transport* make_transport(const char* peer_name) {
  NPmsNetSnmp::PeerAddress peer;
  if (!NPmsNetSnmp::parse_peer_name(peer_name, &peer)) return nullptr;
  std::string host = peer.host;
  if (peer.protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV4) {
    std::uint8_t is_address = 0;
    if ((pmc_is_address(host.c_str(), &is_address) != 0 || is_address == 0) && host != "255.255.255.255") {
      // A host name: its first address.
      IPmsString* canonical = nullptr;
      if (pmc_get_canonical_address(host.c_str(), &canonical) != 0 || canonical == nullptr ||
          canonical->text() == nullptr) {
        if (canonical != nullptr) canonical->release();
        return nullptr;
      }
      host = canonical->text();
      canonical->release();
    }
  }
  int code = 0;
  CPmcNetworkAddress* destination = pmc_create_network_address(&code);
  if (destination == nullptr) return nullptr;
  if (destination->set(host.c_str(), peer.protocol, peer.port) != 0) {
    destination->release();
    return nullptr;
  }
  DataGramSocket* socket = nullptr;
  if (pmc_create_datagram_socket_any_port(peer.protocol, &socket) != 0 || socket == nullptr) {
    destination->release();
    return nullptr;
  }
  auto* t = static_cast<netsnmp_transport*>(std::calloc(1, sizeof(netsnmp_transport)));
  auto* d = static_cast<TransportData*>(std::calloc(1, sizeof(TransportData)));
  if (t == nullptr || d == nullptr) {
    std::free(t);
    std::free(d);
    socket->release();
    destination->release();
    return nullptr;
  }
  d->socket = socket;
  d->destination = destination;
  d->protocol = peer.protocol;
  t->data = d;
  t->data_length = static_cast<int>(sizeof(TransportData));
  // The descriptor is never a system socket; the library only files it in
  // its descriptor sets, which the synchronous wait fills itself.
  t->sock = 0;
  if (peer.protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV6) {
    t->domain = netsnmp_UDPIPv6Domain;
    t->domain_length = 9;  // transportDomainUdpIpv6, 1.3.6.1.2.1.100.1.2
    t->msgMaxSize = PMS_MAX_MESSAGE_UDP6;
  } else if (peer.protocol == IPmcNetworkAddress::PROTOCOL_IPX) {
    t->domain = netsnmpIPXDomain;
    t->domain_length = static_cast<int>(netsnmpIPXDomain_len);
    t->msgMaxSize = PMS_MAX_MESSAGE_IPX;
  } else {
    t->domain = netsnmpUDPDomain;
    t->domain_length = static_cast<int>(netsnmpUDPDomain_len);
    t->msgMaxSize = PMS_MAX_MESSAGE_UDP4;
  }
  t->f_recv = transport_recv;
  t->f_send = transport_send;
  t->f_close = transport_close;
  t->f_fmtaddr = transport_format;
  return t;
}

// ---------------------------------------------------------------------------
// The synchronous wait
// ---------------------------------------------------------------------------
// The library's rules for a synchronous request: a Response ends the wait
// with a copy; a Report ends it with an error (a notInTimeWindow Report
// keeps waiting for the library's resend); a time-out or a closed transport
// ends it too.  A message of another kind is no reply: it is dropped, as an
// undecodable one is, and the wait goes on.
int synch_input(int operation, snmp_session* session, int request_id, snmp_pdu* pdu, void* magic) {
  auto* state = static_cast<PmsSynchState*>(magic);
  if (state == nullptr) return 1;
  if (NPmsNetSnmp::discard_unauthentic(operation, session, magic)) return 1;
  if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && operation != NETSNMP_CALLBACK_OP_TIMED_OUT &&
      operation != NETSNMP_CALLBACK_OP_DISCONNECT) {
    return 1;
  }
  if (request_id != state->request_id && pdu != nullptr && pdu->command != SNMP_MSG_REPORT) return 0;
  if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu != nullptr && pdu->command != SNMP_MSG_REPORT &&
      pdu->command != SNMP_MSG_RESPONSE)
    return 0;
  state->waiting = 0;
  if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu != nullptr) {
    if (pdu->command == SNMP_MSG_REPORT) {
      int report = snmpv3_get_report_type(pdu);
      if (report == SNMPERR_NOT_IN_TIME_WINDOW) state->waiting = 1;
      state->pdu = nullptr;
      state->status = PMS_SYNCH_ERROR;
      session->s_snmp_errno = report;
    } else {
      state->pdu = snmp_clone_pdu(pdu);
      state->status = state->pdu != nullptr ? PMS_SYNCH_SUCCESS : PMS_SYNCH_ERROR;
      session->s_snmp_errno = state->pdu != nullptr ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
    }
  } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
    state->pdu = nullptr;
    state->status = PMS_SYNCH_TIMEOUT;
    session->s_snmp_errno = SNMPERR_TIMEOUT;
  } else if (operation == NETSNMP_CALLBACK_OP_DISCONNECT) {
    state->pdu = nullptr;
    state->status = PMS_SYNCH_ERROR;
    session->s_snmp_errno = SNMPERR_ABORT;
  }
  return 1;
}

// The wait of one request: the library's synchronous state first (the
// callbacks see it as that), then the count of the answers that failed
// their authentication check and were dropped.
struct WaitState {
  PmsSynchState synch;
  int wrong_digests;
};
static_assert(offsetof(WaitState, synch) == 0, "a callback's magic is the synchronous state");

// The bound on the waits of one request: every outstanding request ends by
// its time-outs and retries; this only guards against a library that keeps
// nothing outstanding while the state still waits.
constexpr int kMaxIdleWaits = 4;

// Runs the engine-ID probe that the library would run before a request on a
// session without the peer's engine ID, with the library's outcome: success
// when the session learned it; else the session's error says why.
bool probe_engine_id(void* internal, snmp_session* session) {
  snmp_pdu* probe = NPmsNetSnmp::build_probe_pdu();
  if (probe == nullptr) {
    session->s_snmp_errno = SNMPERR_MALLOC;
    return false;
  }
  session->flags |= SNMP_FLAGS_DONT_PROBE;
  snmp_pdu* reply = nullptr;
  int status = NPmsNetSnmp::sess_synch_response_cb(internal, probe, &reply, nullptr);
  if (reply == nullptr && status == PMS_SYNCH_SUCCESS) status = PMS_SYNCH_ERROR;
  if (reply != nullptr) snmp_free_pdu(reply);
  session->flags &= ~SNMP_FLAGS_DONT_PROBE;
  if (session->securityEngineIDLen != 0) {
    session->s_snmp_errno = SNMPERR_SUCCESS;
    return usm_create_user_from_session(session) == SNMPERR_SUCCESS;
  }
  if (status == PMS_SYNCH_SUCCESS)
    session->s_snmp_errno = SNMPERR_INVALID_MSG;  // a Response where a Report belonged
  else if (status == PMS_SYNCH_TIMEOUT || session->s_snmp_errno == SNMPERR_TIMEOUT)
    session->s_snmp_errno = SNMPERR_TIMEOUT;
  else
    session->s_snmp_errno = SNMPERR_UNKNOWN_ENG_ID;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The scope
// ---------------------------------------------------------------------------
CPmsNetSnmpScope::CPmsNetSnmpScope() : status_(0) {
  request_lock().enter();
  {
    CPmcLockGuard guard(pms_library_lock());
    ++g_scope_count;
  }
  if (t_scope_depth++ == 0) status_ = start_locked();
}

CPmsNetSnmpScope::~CPmsNetSnmpScope() {
  if (--t_scope_depth == 0) forget_requests_locked();
  {
    CPmcLockGuard guard(pms_library_lock());
    --g_scope_count;
  }
  request_lock().leave();
}

namespace NPmsNetSnmp {

void set_persistent_folder(const char* posix_folder) {
  CPmcLockGuard guard(request_lock());
  folder_setting() = posix_folder != nullptr ? posix_folder : "";
}

std::string persistent_folder() {
  CPmcLockGuard guard(request_lock());
  return folder_setting().empty() ? default_folder() : folder_setting();
}

void shutdown() {
  CPmcLockGuard guard(request_lock());
  if (!g_started) return;
  forget_requests_locked();
  apply_switches();
  snmp_shutdown("");
  g_initial_users.clear();
  g_started = false;
}

bool started() {
  CPmcLockGuard guard(request_lock());
  return g_started;
}

PeerPrefix peer_name_prefix(const std::string& peer_name, std::int32_t* protocol) {
  std::size_t colon = peer_name.find(':');
  if (colon == std::string::npos) return PeerPrefix::kNone;
  std::string prefix = peer_name.substr(0, colon);
  for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (prefix == "udp")
    *protocol = IPmcNetworkAddress::PROTOCOL_UDP_IPV4;
  else if (prefix == "udp6" || prefix == "ipv6" || prefix == "udpv6" || prefix == "udpipv6")
    *protocol = IPmcNetworkAddress::PROTOCOL_UDP_IPV6;
  else if (prefix == "ipx")
    *protocol = IPmcNetworkAddress::PROTOCOL_IPX;
  else if (prefix == "tcp" || prefix == "tcp6" || prefix == "tcpv6" || prefix == "tcpipv6" || prefix == "unix")
    return PeerPrefix::kOtherTransport;
  else
    return PeerPrefix::kNone;
  return PeerPrefix::kTransport;
}

bool parse_peer_name(const char* peer_name, PeerAddress* out) {
  if (peer_name == nullptr || out == nullptr) return false;
  std::string name = peer_name;
  std::int32_t protocol = IPmcNetworkAddress::PROTOCOL_UDP_IPV4;
  switch (peer_name_prefix(name, &protocol)) {
    case PeerPrefix::kOtherTransport:
      return false;  // stream and local transports are not the core's
    case PeerPrefix::kTransport:
      name = name.substr(name.find(':') + 1);
      break;
    case PeerPrefix::kNone:
      break;
  }
  if (name.empty() || name[0] == '/') return false;
  PeerAddress peer;
  peer.protocol = protocol;
  if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV4) {
    peer.port = 161;
    std::size_t c = name.find(':');
    if (c != std::string::npos) {
      peer.host = name.substr(0, c);
      if (!decimal_port(name.substr(c + 1), &peer.port)) return false;
    } else if (!decimal_port(name, &peer.port)) {
      peer.host = name;
      peer.port = 161;
    }
    if (peer.host.empty()) return false;
  } else if (protocol == IPmcNetworkAddress::PROTOCOL_UDP_IPV6) {
    peer.port = 161;
    if (name[0] == '[') {
      std::size_t close = name.find(']');
      if (close == std::string::npos) return false;
      peer.host = name.substr(1, close - 1);
      std::string rest = name.substr(close + 1);
      if (!rest.empty() && (rest[0] != ':' || !decimal_port(rest.substr(1), &peer.port))) return false;
    } else {
      peer.host = name;
    }
    if (peer.host.empty()) return false;
  } else {
    peer.port = 36879;
    std::size_t slash = name.find('/');
    peer.host = name.substr(0, slash);
    if (slash != std::string::npos && !decimal_port(name.substr(slash + 1), &peer.port)) return false;
    if (peer.host.empty()) return false;
  }
  *out = peer;
  return true;
}

snmp_session* open_session(snmp_session* record, const char* peer_name) {
  if (record == nullptr) return nullptr;
  netsnmp_transport* transport = make_transport(peer_name);
  if (transport == nullptr) {
    record->s_snmp_errno = PMS_SNMPERR_UNKNOWN_HOST;
    return nullptr;
  }
  record->rcvMsgMaxSize = transport->msgMaxSize;
  record->sndMsgMaxSize = transport->msgMaxSize;
  snmp_session* session = snmp_add(record, transport, nullptr, nullptr);
  if (session == nullptr) {
    record->s_snmp_errno = snmp_errno != 0 ? snmp_errno : SNMPERR_GENERR;
  }
  return session;
}

snmp_pdu* build_probe_pdu() {
  snmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  if (pdu == nullptr) return nullptr;
  pdu->version = SNMP_VERSION_3;
  pdu->securityName = strdup("");
  if (pdu->securityName == nullptr) {
    snmp_free_pdu(pdu);
    return nullptr;
  }
  pdu->securityNameLen = 0;
  pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
  pdu->securityModel = SNMP_SEC_MODEL_USM;
  return pdu;
}

int sess_synch_response_cb(void* internal, snmp_pdu* pdu, snmp_pdu** reply, PmsRequestCallback callback) {
  if (reply != nullptr) *reply = nullptr;
  snmp_session* session = internal != nullptr ? snmp_sess_session(internal) : nullptr;
  netsnmp_transport* transport = internal != nullptr ? snmp_sess_transport(internal) : nullptr;
  TransportData* data = data_of(transport);
  if (session == nullptr || data == nullptr || data->socket == nullptr) {
    if (pdu != nullptr) snmp_free_pdu(pdu);
    if (session != nullptr) session->s_snmp_errno = SNMPERR_BAD_SESSION;
    return PMS_SYNCH_ERROR;
  }
  WaitState wait_state{};
  PmsSynchState& state = wait_state.synch;
  snmp_callback saved_callback = session->callback;
  void* saved_magic = session->callback_magic;
  session->callback = callback != nullptr ? callback : synch_input;
  session->callback_magic = &wait_state;
  state.request_id = snmp_sess_send(internal, pdu);
  if (state.request_id == 0) {
    snmp_free_pdu(pdu);
    state.status = PMS_SYNCH_ERROR;
  } else {
    state.waiting = 1;
  }
  std::vector<std::uint8_t> buffer(PMC_MAX_DATAGRAM);
  int idle = 0;
  while (state.waiting != 0) {
    int descriptors = 0, block = 1;
    netsnmp_large_fd_set set;
    netsnmp_large_fd_set_init(&set, FD_SETSIZE);
    timeval wait{};
    snmp_sess_select_info2(internal, &descriptors, &set, &wait, &block);
    if (block != 0) {
      // Nothing outstanding: no message can end the wait any more.
      if (++idle > kMaxIdleWaits) {
        netsnmp_large_fd_set_cleanup(&set);
        state.waiting = 0;
        state.status = PMS_SYNCH_ERROR;
        session->s_snmp_errno = SNMPERR_TIMEOUT;
        break;
      }
    }
    // Rounded up, so a wait never ends just before the expiry it waits for.
    std::int32_t timeout_ms =
        block != 0 ? 0 : static_cast<std::int32_t>(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000);
    std::int32_t count = 0;
    CPmcNetworkAddress* sender = nullptr;
    int result = data->socket->receive(buffer.data(), buffer.size(), timeout_ms, &count, &sender);
    if (result == PMC_SOCKET_TIMEOUT) {
      snmp_sess_timeout(internal);
    } else if (result != 0) {
      state.waiting = 0;
      state.status = PMS_SYNCH_ERROR;
      session->s_snmp_errno = SNMPERR_BAD_RECVFROM;
    } else {
      const char* text = sender != nullptr ? sender->get_address_text() : nullptr;
      std::string sender_text = text != nullptr ? text : "";
      data->pending = buffer.data();
      data->pending_length = static_cast<std::size_t>(count);
      data->pending_sender = sender_text.c_str();
      data->pending_port = sender != nullptr ? sender->get_port() : 0;
      NETSNMP_LARGE_FD_ZERO(&set);
      NETSNMP_LARGE_FD_SET(transport->sock, &set);
      snmp_sess_read2(internal, &set);
      data->pending = nullptr;
      data->pending_sender = nullptr;
    }
    if (sender != nullptr) sender->release();
    netsnmp_large_fd_set_cleanup(&set);
  }
  session->callback = saved_callback;
  session->callback_magic = saved_magic;
  if (wait_state.wrong_digests != 0 && state.status == PMS_SYNCH_TIMEOUT) {
    // Only forged answers came: the request failed its authentication, not
    // for want of an answer.
    if (IPmcLogChannel* c = pmc_log_snmp().channel())
      c->log(PMC_LOG_ERROR, "%d answer%s failed the authentication check and %s discarded", wait_state.wrong_digests,
             wait_state.wrong_digests == 1 ? "" : "s", wait_state.wrong_digests == 1 ? "was" : "were");
    state.status = PMS_SYNCH_ERROR;
    session->s_snmp_errno = SNMPERR_AUTHENTICATION_FAILURE;
  }
  if (reply != nullptr)
    *reply = state.pdu;
  else if (state.pdu != nullptr)
    snmp_free_pdu(state.pdu);
  return state.status;
}

int synch_response(snmp_session* session, snmp_pdu* pdu, snmp_pdu** reply) {
  if (reply != nullptr) *reply = nullptr;
  void* internal = session != nullptr ? snmp_sess_pointer(session) : nullptr;
  if (internal == nullptr) {
    if (pdu != nullptr) snmp_free_pdu(pdu);
    return PMS_SYNCH_ERROR;
  }
  if (session->version == SNMP_VERSION_3 && session->securityEngineIDLen == 0 &&
      (session->flags & SNMP_FLAGS_DONT_PROBE) == 0) {
    if (!probe_engine_id(internal, session)) {
      snmp_free_pdu(pdu);
      return session->s_snmp_errno == SNMPERR_TIMEOUT ? PMS_SYNCH_TIMEOUT : PMS_SYNCH_ERROR;
    }
  }
  return sess_synch_response_cb(internal, pdu, reply, nullptr);
}

bool discard_unauthentic(int operation, snmp_session* session, void* magic) {
  // The user-based security model hands a message whose digest does not
  // verify to the session's callback anyway, with its error in the session
  // for the time of the call, and the scoped PDU parsed as far as it goes.
  // Such a message is no answer (RFC 3414 section 3.2 step 6): it is dropped
  // and counted, and the wait goes on.
  if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || session == nullptr) return false;
  if (session->s_snmp_errno != SNMPERR_USM_AUTHENTICATIONFAILURE) return false;
  if (magic != nullptr) ++static_cast<WaitState*>(magic)->wrong_digests;
  return true;
}

int enable_broadcast(void* internal) {
  TransportData* d = internal != nullptr ? data_of(snmp_sess_transport(internal)) : nullptr;
  if (d == nullptr || d->socket == nullptr) return 0;
  return d->socket->set_broadcast(true);
}

const char* pdu_sender(const snmp_pdu* pdu, std::size_t* length, std::uint16_t* port) {
  if (pdu == nullptr || pdu->transport_data == nullptr || pdu->transport_data_length < 3) return nullptr;
  const char* block = static_cast<const char*>(pdu->transport_data);
  std::size_t total = static_cast<std::size_t>(pdu->transport_data_length);
  std::size_t n = total - 3;
  if (block[n] != '\0' || std::strlen(block) != n) return nullptr;
  if (length != nullptr) *length = n;
  if (port != nullptr)
    *port = static_cast<std::uint16_t>((static_cast<unsigned char>(block[n + 1]) << 8) |
                                       static_cast<unsigned char>(block[n + 2]));
  return block;
}

void session_error(const snmp_session* session, int* system_error, int* library_error, std::string* text) {
  int sys = session != nullptr ? session->s_errno : 0;
  int lib = session != nullptr ? session->s_snmp_errno : 0;
  if (system_error != nullptr) *system_error = sys;
  if (library_error != nullptr) *library_error = lib;
  if (text == nullptr) return;
  if (lib == PMS_SNMPERR_NO_CRYPTO) {
    *text = "Cryptographic services not available";
  } else if (lib == 0) {
    text->clear();
  } else if (lib < 0 && lib >= SNMPERR_MAX) {
    *text = snmp_api_errstring(lib);
  } else {
    *text = "Unknown Error " + std::to_string(lib);
  }
  if (sys != 0) {
    const char* s = std::strerror(sys);
    *text += std::string(" (") + (s != nullptr ? s : "Unknown Error") + ")";
  }
}

}  // namespace NPmsNetSnmp
