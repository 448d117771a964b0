// The SNMPv3 session: user-based requests through the SNMP library.
//
// For each request a builder opens a library session from the user-based
// target and makes the library's PDU from the core's; the library's
// synchronous request runs inside the process-wide request scope; a
// converter turns the library's reply back into the core's PDU and target.
// Discovery broadcasts an engine-ID probe, notes every agent that answers with
// a Report, and then sends the real request to each of them in turn.
// The library's headers, and its calls through the loaded table.
#include "prnmgr/core/pms_netsnmp_calls.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "prnmgr/core/pmc_datagram_socket.h"
#include "prnmgr/core/pmc_log.h"
#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pmc_ptr_vector.h"
#include "prnmgr/core/pms_netsnmp.h"
#include "prnmgr/core/pms_security.h"
#include "prnmgr/core/pms_session.h"
#include "prnmgr/core/pms_snmp.h"
#include "prnmgr/core/pms_value_classes.h"

// Sends user-based requests through the Net-SNMP library and writes the answers back into the
// caller's own PDU and target. Two visitors do the translating, each in two stages: the target
// first, which also sorts out targets of the wrong kind, then the value of each variable binding.
// Each owns its library objects and frees them when destroyed, except a request PDU that has been
// taken out for sending. Public send methods enter the request scope once, and the private
// functions below them run inside it. A broadcast reuses the single-request path for each agent
// found.
static_assert(std::is_same_v<oid, PmsOidArc>, "protocol arcs are the library's object-identifier arcs");

namespace {

// Security levels and protocol codes of a user-based target.
constexpr std::int32_t kLevelNoAuth = 0;
// The order of the levels matters: fill_security tests for this value or above to cover both
// levels that authenticate.
constexpr std::int32_t kLevelAuthNoPriv = 1;
constexpr std::int32_t kLevelAuthPriv = 2;
constexpr std::int32_t kAuthMd5 = 1;
constexpr std::int32_t kAuthSha = 2;
constexpr std::int32_t kPrivDes = 1;
constexpr std::int32_t kPrivAes = 2;

// This and the next three codes leave the session as results beside the PMS_ and PMC_ ones.
// ask_responder treats kNoReply and kUndecodable as one device's trouble and goes on with the
// next.
constexpr int kCryptoUnavailable = -10;
constexpr int kNoReply = -204;
constexpr int kUndecodable = -250;
constexpr int kOtherFailure = -200;
// The room for arcs in each array here. Conversions may report a higher count, which callers must
// compare with this before they use the array.
constexpr std::size_t kOidBuffer = PMS_MAX_OID_ARCS;

IPmcLogChannel* channel() { return pmc_log_snmp().channel(); }

// The session's error after a failing library call.  Only numbers and the
// library's texts are written, never a pass phrase or a key.
void report_error(const char* call, const snmp_session* session) {
  IPmcLogChannel* c = channel();
  if (c == nullptr) return;
  int system_error = 0, library_error = 0;
  std::string text;
  NPmsNetSnmp::session_error(session, &system_error, &library_error, &text);
  // Without an error number or a text there is nothing to explain the failure, so just the name of
  // the call is written.
  if (library_error != 0 && !text.empty())
    c->log(PMC_LOG_ERROR, "%s(): ErrNo = %d, SnmpErrNo = %d, %s", call, system_error, library_error, text.c_str());
  else
    c->log(PMC_LOG_ERROR, "%s(): unknown", call);
}

// Library error numbers to the core's codes.
int map_library_error(int error) {
  switch (error) {
    case 0:
      return PMS_OK;
    case PMS_SNMPERR_NO_CRYPTO:
      return kCryptoUnavailable;
    case -11:
    case -13:
    case -29:
    case -31:
    case -38:
    case -41:
    case -47:
    case -48:
    case -49:
    case -50:
    case -64:
      return kUndecodable;
    case -62:
      return PMS_NO_MEMORY;
    case -3:
    case -4:
    case -5:
    case -14:
    case -17:
    case -19:
    case -23:
    case -27:
    case -28:
    case -45:
    case -56:
    case -57:
    case -58:
    case -59:
    case -60:
    case -61:
      return PMS_BAD_ARGUMENT;
    case -30:
    case -33:
    case -34:
    case -35:
    case -36:
    case -37:
    case -42:
    case -43:
    case -44:
    case -46:
      return PMS_AUTHENTICATION_FAILED;
    case -25:
    case -32:
      return kNoReply;
    case -24:
      return PMC_SOCKET_TIMEOUT;
    case -12:
      return PMC_SOCKET_SEND_FAILED;
    default:
      return kOtherFailure;
  }
}

// Success and time-out are told by the status alone; for other values the session's error number
// gives the detail.
int map_status(int status, const snmp_session* session) {
  if (status == PMS_SYNCH_SUCCESS) return PMS_OK;
  if (status == PMS_SYNCH_TIMEOUT) return PMC_SOCKET_TIMEOUT;
  int mapped = map_library_error(session != nullptr ? session->s_snmp_errno : 0);
  // The call has failed even when the session holds error 0, which would map to PMS_OK;
  // kOtherFailure keeps the failure visible.
  return mapped == PMS_OK ? kOtherFailure : mapped;
}

// Answers null for a null target and for one that is not user-based. The result is a view of the
// same object, not a second one to release.
IPmsUsmTarget* usm_part(IPmsSnmpTarget* target) {
  void* raw = nullptr;
  if (target != nullptr) target->query(PMS_TQ_USM, &raw);
  return static_cast<IPmsUsmTarget*>(raw);
}

// Uses malloc because visit_usm_target gives these copies back with std::free. Null means no
// memory.
char* copy_text(const char* text) {
  std::size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

// ---------------------------------------------------------------------------
// Request builder
// ---------------------------------------------------------------------------
class CPmsNetSnmpRequestBuilder final : public IPmsSnmpTargetVisitor, public IPmsValueVisitor {
 public:
  explicit CPmsNetSnmpRequestBuilder(bool probe) : probe_(probe) {}
  ~CPmsNetSnmpRequestBuilder() override {
    // A PDU is still here only if it was never taken, for instance after build failed halfway.
    if (pdu_ != nullptr) snmp_free_pdu(pdu_);
    if (session_ != nullptr) snmp_close(session_);
  }
  CPmsNetSnmpRequestBuilder(const CPmsNetSnmpRequestBuilder&) = delete;
  CPmsNetSnmpRequestBuilder& operator=(const CPmsNetSnmpRequestBuilder&) = delete;

  snmp_session* session() const { return session_; }
  // Ownership moves to the caller; clearing the field keeps the destructor from freeing the PDU a
  // second time.
  snmp_pdu* take_pdu() {
    snmp_pdu* pdu = pdu_;
    pdu_ = nullptr;
    return pdu;
  }

  int visit_community_target(CPmsCommunityTarget*) override { return PMS_NOT_SUPPORTED; }

  int visit_usm_target(CPmsUsmTarget* target) override {
    if (target == nullptr) return PMS_BAD_ARGUMENT;
    if (target->version() != PMS_VERSION_3) return PMS_BAD_ARGUMENT;
    snmp_session record;
    // Must come before anything that can fail: it clears the record, so the std::free calls at the
    // end meet null for fields that were never filled.
    snmp_sess_init(&record);
    record.version = SNMP_VERSION_3;
    // A negative time, and a count of -1, mean none was set: the library's
    // defaults.  The count is unsigned: one above the library's largest is
    // that largest.
    std::int32_t retries = target->retries();
    // -1 gives the library's default, 3 stays 3, and -2, which is 4294967294 when read as
    // unsigned, becomes INT_MAX.
    record.retries = retries == -1 ? SNMP_DEFAULT_RETRIES : retries < 0 ? INT_MAX : retries;
    // The target counts milliseconds and the library microseconds: 1500 becomes 1500000. Zero is
    // passed on as a real value, not as the default.
    record.timeout = target->timeout() >= 0 ? static_cast<long>(target->timeout()) * 1000 : SNMP_DEFAULT_TIMEOUT;
    int result = fill_security(target, &record);
    // The peer is worked out only once the security part has succeeded, and the session is opened
    // only after both.
    if (result == PMS_OK) result = fill_peer(target, &record);
    if (result == PMS_OK) {
      session_ = NPmsNetSnmp::open_session(&record, record.peername);
      if (session_ == nullptr) {
        report_error("snmp_open", &record);
        result = map_library_error(record.s_snmp_errno);
        // The open has failed, so PMS_OK must not get out with session_ null. Failures without a
        // clearer code are put down to the target's settings.
        if (result == kOtherFailure || result == PMS_OK) result = PMS_BAD_ARGUMENT;
      }
    }
    // Runs on success and failure alike. The record was just the pattern for the session, and its
    // four malloc copies end with it.
    std::free(record.securityName);
    std::free(record.contextName);
    std::free(record.peername);
    std::free(record.securityEngineID);
    // The keys of the record are not left behind in memory.
    std::memset(record.securityAuthKey, 0, sizeof record.securityAuthKey);
    std::memset(record.securityPrivKey, 0, sizeof record.securityPrivKey);
    return result;
  }

  // The library PDU from the core PDU (or the probe).
  int build(IPmsPdu* pdu) {
    // A probe has fixed content of its own, so in this mode the core's PDU is not read at all.
    if (probe_) {
      pdu_ = NPmsNetSnmp::build_probe_pdu();
      if (pdu_ == nullptr) {
        report_error("snmpv3_build_probe_pdu", session_);
        return PMS_NO_MEMORY;
      }
      return PMS_OK;
    }
    int command = 0;
    switch (pdu->type()) {
      case PMS_PDU_GET:
        command = SNMP_MSG_GET;
        break;
      case PMS_PDU_GETNEXT:
        command = SNMP_MSG_GETNEXT;
        break;
      case PMS_PDU_SET:
        command = SNMP_MSG_SET;
        break;
      case PMS_PDU_TRAP:
        command = SNMP_MSG_TRAP2;
        break;
      default:
        command = 0;
        break;
    }
    pdu_ = snmp_pdu_create(command);
    if (pdu_ == nullptr) {
      report_error("snmp_pdu_create", session_);
      return PMS_NO_MEMORY;
    }
    if (pdu->bindings() == nullptr) {
      int err = PMS_OK;
      IPmsVarBindList* empty = core_create_varbind_list(&err);
      if (empty == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
      // The caller's PDU is given an empty list, so the loop below needs no null test and the
      // request goes out without variables.
      pdu->set_bindings(empty);
    }
    IPmsVarBindList* list = pdu->bindings();
    for (std::size_t i = 0; i < list->size(); ++i) {
      IPmsVarBind* binding = list->at(i);
      if (binding == nullptr || binding->oid() == nullptr) return PMS_BAD_ARGUMENT;
      // This fills oid_, which the add functions use as the variable's name; it has to run before
      // the value is visited.
      int result = parse_oid(binding->oid());
      if (result != PMS_OK) return result;
      IPmsValue* value = binding->value();
      // A binding without a value is sent as NULL, the usual form in a GET. Otherwise accept picks
      // the visit method for the value's class, which adds the variable.
      result = value == nullptr ? add_null() : value->accept(this);
      // Stopping here leaves a half-filled pdu_ in the builder, where the destructor or take_pdu
      // finds it.
      if (result != PMS_OK) return result;
    }
    return PMS_OK;
  }

  // Values -----------------------------------------------------------------
  int visit_oid(CPmsOid* value) override {
    const IPmsOid* name = value;
    oid arcs[kOidBuffer];
    // The value's arcs need an array of their own, as oid_ still holds the name of the binding
    // being added.
    std::size_t n = copy_arcs(name, arcs);
    if (n > kOidBuffer) return add_failed();
    // The library wants the size in bytes, not arcs: 3 arcs of 8 bytes each make 24.
    return add(ASN_OBJECT_ID, arcs, n * sizeof(oid));
  }
  int visit_octet_string(CPmsOctetString* value) override {
    std::size_t length = 0;
    const std::uint8_t* bytes = value->get_octets(&length, nullptr);
    // Opaque keeps its own type on the wire.
    u_char type = value->type() == PMS_TAG_OPAQUE ? ASN_OPAQUE : ASN_OCTET_STR;
    // A missing buffer is sent as a string of length 0, whatever length was reported.
    return add(type, bytes, bytes == nullptr ? 0 : length);
  }
  int visit_integer(CPmsInteger* value) override {
    // The library reads an ASN_INTEGER as a long, so the 32-bit number is widened and the size
    // given is that of the long.
    long number = value->get_int32(nullptr);
    return add(ASN_INTEGER, &number, sizeof number);
  }
  int visit_null(CPmsNull*) override { return add_null(); }
  int visit_counter32(CPmsCounter32* value) override { return add_unsigned(ASN_COUNTER, value->get_uint32(nullptr)); }
  int visit_gauge32(CPmsGauge32* value) override { return add_unsigned(ASN_GAUGE, value->get_uint32(nullptr)); }
  int visit_timeticks(CPmsTimeTicks* value) override { return add_unsigned(ASN_TIMETICKS, value->get_uint32(nullptr)); }
  int visit_counter64(CPmsCounter64* value) override {
    counter64 number{};
    // The two halves travel separately: 4294967297 is high 1 and low 1.
    number.high = value->get_high32(nullptr);
    number.low = value->get_low32(nullptr);
    return add(ASN_COUNTER64, &number, sizeof number);
  }
  int visit_ip_address(CPmsIpAddress* value) override {
    std::size_t length = 0;
    const std::uint8_t* bytes = value->get_octets(&length, nullptr);
    // An SNMP IpAddress has exactly four octets; anything else fails the whole request.
    if (bytes == nullptr || length != 4) return add_failed();
    return add(ASN_IPADDRESS, bytes, 4);
  }
  // This and the next two address classes have no type of their own in an SNMP PDU, so a binding
  // that holds one makes build fail.
  int visit_ipv6_address(CPmsIpv6Address*) override { return PMS_NOT_SUPPORTED; }
  int visit_udp_address(CPmsUdpAddress*) override { return PMS_NOT_SUPPORTED; }
  int visit_ipx_address(CPmsIpxAddress*) override { return PMS_NOT_SUPPORTED; }
  // Exceptions such as noSuchObject are answers from an agent and have no place in a request.
  int visit_exception(CPmsExceptionValue*) override { return PMS_NOT_SUPPORTED; }

 private:
  // Fills the record from the credentials, with the level deciding which protocols are looked at.
  // It may stop halfway with copies already in the record; visit_usm_target frees those in either
  // case.
  int fill_security(CPmsUsmTarget* target, snmp_session* record) {
    record->securityName = copy_text(target->user_name());
    if (record->securityName == nullptr) return PMS_NO_MEMORY;
    record->securityNameLen = std::strlen(record->securityName);
    switch (target->security_level()) {
      case kLevelNoAuth:
        record->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
        break;
      case kLevelAuthNoPriv:
        record->securityLevel = SNMP_SEC_LEVEL_AUTHNOPRIV;
        break;
      case kLevelAuthPriv:
        record->securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
        break;
      default:
        return PMS_BAD_ARGUMENT;
    }
    const PmsOidArc* auth = nullptr;
    // True for levels 1 and 2. Level 2 thus always has auth set by the time the privacy key is
    // derived from it.
    if (target->security_level() >= kLevelAuthNoPriv) {
      if (target->auth_protocol() == kAuthMd5)
        auth = pms_usm_hmac_md5_protocol;
      else if (target->auth_protocol() == kAuthSha)
        auth = pms_usm_hmac_sha1_protocol;
      else
        return PMS_BAD_ARGUMENT;
    }
    const PmsOidArc* priv = nullptr;
    if (target->security_level() == kLevelAuthPriv) {
      if (target->priv_protocol() == kPrivDes)
        priv = pms_usm_des_protocol;
      else if (target->priv_protocol() == kPrivAes)
        priv = pms_usm_aes_protocol;
      else
        return PMS_BAD_ARGUMENT;
      // Privacy needs fresh salts: without random bytes the request is not
      // sent (rather than salts that follow the clock).
      std::uint8_t probe[8];
      // The eight bytes themselves are not used; what counts is whether they could be had.
      int random = NPmsSecurity::random_bytes(probe, sizeof probe);
      if (random != PMS_SC_OK) {
        if (IPmcLogChannel* c = channel())
          c->log(PMC_LOG_ERROR, "random bytes cannot be had (%d): the request is not sent", random);
        return kCryptoUnavailable;
      }
    }
    if (auth != nullptr) {
      // Points at the shared protocol arcs and not at a copy, so it must stay out of the fields
      // that are freed after the open.
      record->securityAuthProto = const_cast<oid*>(auth);
      record->securityAuthProtoLen = PMS_USM_PROTOCOL_ARCS;
      record->securityAuthKeyLen = 0;
      // The key array is the room offered and its length field receives the bytes used; it was set
      // to 0 just before, so a failure leaves an empty key.
      int result = derive_key(auth, target->auth_pass_phrase(), record->securityAuthKey, sizeof record->securityAuthKey,
                              &record->securityAuthKeyLen, record);
      if (result != PMS_OK) return result;
    }
    if (priv != nullptr) {
      record->securityPrivProto = const_cast<oid*>(priv);
      record->securityPrivProtoLen = PMS_USM_PROTOCOL_ARCS;
      record->securityPrivKeyLen = 0;
      // The privacy pass phrase is hashed with the authentication protocol, not the privacy one,
      // as the User-based Security Model derives both keys with the same hash.
      int result = derive_key(auth, target->priv_pass_phrase(), record->securityPrivKey, sizeof record->securityPrivKey,
                              &record->securityPrivKeyLen, record);
      if (result != PMS_OK) return result;
    }
    // An empty context is the default one, so the record's name is left null.
    if (target->context_name()[0] != '\0') {
      record->contextName = copy_text(target->context_name());
      if (record->contextName == nullptr) return PMS_NO_MEMORY;
      record->contextNameLen = std::strlen(record->contextName);
    }
    IPmsString* engine = target->engine_id();
    if (engine != nullptr && engine->length() != 0) {
      record->securityEngineID = static_cast<u_char*>(std::malloc(engine->length()));
      if (record->securityEngineID == nullptr) return PMS_NO_MEMORY;
      // The length is not zero here, so text() is not null. The bytes are copied without a NUL
      // because the ID is binary.
      std::memcpy(record->securityEngineID, engine->text(), engine->length());
      record->securityEngineIDLen = engine->length();
    }
    return PMS_OK;
  }

  // Ku from a pass phrase, by the security layer; an empty pass phrase leaves
  // the key empty.
  static int derive_key(const PmsOidArc* protocol, const char* phrase, u_char* key, std::size_t room,
                        std::size_t* length, snmp_session* record) {
    if (phrase == nullptr || phrase[0] == '\0') {
      *length = 0;
      return PMS_OK;
    }
    // Goes in as the room and comes back as the key's size. It reaches *length on success only.
    std::size_t n = room;
    int result = NPmsSecurity::password_to_key(
        protocol, PMS_USM_PROTOCOL_ARCS, reinterpret_cast<const std::uint8_t*>(phrase), std::strlen(phrase), key, &n);
    if (result != PMS_SC_OK) {
      // No library call has set an error at this point, so one is put into the record for
      // report_error to write out.
      record->s_snmp_errno = result == PMS_SC_UNAVAILABLE ? PMS_SNMPERR_NO_CRYPTO : SNMPERR_GENERR;
      report_error("generate_Ku", record);
      return result == PMS_SC_UNAVAILABLE ? kCryptoUnavailable : kOtherFailure;
    }
    *length = n;
    return PMS_OK;
  }

  // Writes the peer as the library's transport text. For an address text T and port 161 the
  // results are udp6:[T]:161, T:161 and ipx:T/161.
  static int fill_peer(CPmsUsmTarget* target, snmp_session* record) {
    IPmcNetworkAddress* address = target->address();
    if (address == nullptr) return PMS_BAD_ARGUMENT;
    const char* text = address->get_address_text();
    if (text == nullptr) return PMS_BAD_ARGUMENT;
    // The address's own port wins over the target's. If both are 0 the text carries no port and
    // the library uses its default.
    std::uint16_t port = address->get_port() != 0 ? address->get_port() : target->port();
    std::string peer;
    switch (address->get_protocol()) {
      case IPmcNetworkAddress::PROTOCOL_UDP_IPV6:
        // The brackets keep the colons inside an IPv6 address apart from the one before the port.
        peer = std::string("udp6:[") + text + "]";
        if (port != 0) peer += ":" + std::to_string(port);
        break;
      case IPmcNetworkAddress::PROTOCOL_UDP_IPV4:
        peer = text;
        if (port != 0) peer += ":" + std::to_string(port);
        break;
      case IPmcNetworkAddress::PROTOCOL_IPX:
        peer = std::string("ipx:") + text;
        if (port != 0) peer += "/" + std::to_string(port);
        break;
      default:
        return PMS_BAD_ARGUMENT;
    }
    record->peername = copy_text(peer.c_str());
    return record->peername == nullptr ? PMS_NO_MEMORY : PMS_OK;
  }

  // The OID's arcs into `arcs` (room for kOidBuffer) in one pass over its
  // text; answers the count, which may exceed the room.
  static std::size_t copy_arcs(const IPmsOid* name, oid* arcs) {
    // The text is parsed into 32-bit numbers and then widened one by one, since the library's oid
    // may be a larger type and the arrays cannot be shared.
    std::uint32_t numbers[kOidBuffer];
    std::size_t n = pms_oid_text_arcs(name->text(), numbers, kOidBuffer);
    // Bounded by both limits: the count may be above the room, and only kOidBuffer numbers were
    // stored.
    for (std::size_t i = 0; i < n && i < kOidBuffer; ++i) arcs[i] = numbers[i];
    return n;
  }

  int parse_oid(IPmsOid* name) {
    std::size_t n = copy_arcs(name, oid_);
    // Zero arcs means there is no usable name, and a count above the room means that oid_ holds
    // just the beginning of it.
    if (n == 0 || n > kOidBuffer) {
      report_error("snmp_parse_oid", session_);
      return PMS_BAD_ARGUMENT;
    }
    oid_length_ = n;
    return PMS_OK;
  }

  // The library copies the value into the PDU, so callers may pass the address of a local
  // variable.
  int add(u_char type, const void* value, std::size_t length) {
    if (snmp_pdu_add_variable(pdu_, oid_, oid_length_, type, value, length) == nullptr) return add_failed();
    return PMS_OK;
  }
  int add_unsigned(u_char type, std::uint32_t number) {
    // The library reads its unsigned 32-bit types from a long-sized variable, so the number is
    // widened before its address is taken.
    u_long value = number;
    return add(type, &value, sizeof value);
  }
  int add_null() {
    if (snmp_add_null_var(pdu_, oid_, oid_length_) == nullptr) return add_failed();
    return PMS_OK;
  }
  int add_failed() {
    // There is no session when pms_convert_v3_request builds a PDU by itself. The code returned
    // comes from the constant and so is the same in both cases.
    if (session_ != nullptr) session_->s_snmp_errno = SNMPERR_VALUE;
    report_error("snmp_add_var", session_);
    return map_library_error(SNMPERR_VALUE);
  }

  snmp_session* session_ = nullptr;
  snmp_pdu* pdu_ = nullptr;
  // Name of the binding now being added. parse_oid overwrites it for each one, and oid_length_
  // says how much of it counts.
  oid oid_[kOidBuffer] = {};
  std::size_t oid_length_ = 0;
  bool probe_;
};

// ---------------------------------------------------------------------------
// Response converter
// ---------------------------------------------------------------------------
class CPmsNetSnmpResponseConverter final : public IPmsSnmpTargetVisitor, public IPmsValueVisitor {
 public:
  // The kind matters only when convert has to make the target itself.
  explicit CPmsNetSnmpResponseConverter(std::int32_t kind) : kind_(kind) {}
  ~CPmsNetSnmpResponseConverter() override {
    if (reply_ != nullptr) snmp_free_pdu(reply_);
  }
  CPmsNetSnmpResponseConverter(const CPmsNetSnmpResponseConverter&) = delete;
  CPmsNetSnmpResponseConverter& operator=(const CPmsNetSnmpResponseConverter&) = delete;

  // Takes the reply.
  void set_reply(snmp_pdu* reply) {
    // The converter owns one reply at a time. Null is accepted as well, and convert then answers
    // kNoReply.
    if (reply_ != nullptr) snmp_free_pdu(reply_);
    reply_ = reply;
  }

  // The reply into the PDU and the target (either made when missing).
  int convert(IPmsPdu** pdu_slot, IPmsSnmpTarget** target_slot) {
    if (reply_ == nullptr) return kNoReply;
    int err = PMS_OK;
    // A target that is already there is filled in place; one made here stays in the slot even if a
    // later step fails.
    if (*target_slot == nullptr) {
      *target_slot = kind_ == PMS_TARGET_USM ? static_cast<IPmsSnmpTarget*>(core_create_usm_target(&err))
                                             : core_create_target(kind_, &err);
      if (*target_slot == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
    }
    if (*pdu_slot == nullptr) {
      *pdu_slot = core_create_pdu(&err);
      if (*pdu_slot == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
    }
    // The target comes before the PDU: a reply of another version or with an unknown level is
    // refused while the bindings are still untouched.
    int result = (*target_slot)->accept(this);
    if (result != PMS_OK) return result;
    return convert_pdu(*pdu_slot);
  }

  int visit_community_target(CPmsCommunityTarget*) override { return PMS_NOT_SUPPORTED; }

  int visit_usm_target(CPmsUsmTarget* target) override {
    if (reply_->version != SNMP_VERSION_3) return PMS_BAD_ARGUMENT;
    target->set_version(PMS_VERSION_3);
    // The library gives the name with a separate length; the string supplies the closing NUL that
    // set_user_name relies on.
    std::string name(reply_->securityName != nullptr ? reply_->securityName : "", reply_->securityNameLen);
    int result = target->set_user_name(name.c_str());
    if (result != PMS_OK) return result;
    switch (reply_->securityLevel) {
      case SNMP_SEC_LEVEL_NOAUTH:
        target->set_security_level(kLevelNoAuth);
        break;
      case SNMP_SEC_LEVEL_AUTHNOPRIV:
        target->set_security_level(kLevelAuthNoPriv);
        break;
      case SNMP_SEC_LEVEL_AUTHPRIV:
        target->set_security_level(kLevelAuthPriv);
        break;
      default:
        return PMS_BAD_ARGUMENT;
    }
    std::string context(reply_->contextName != nullptr ? reply_->contextName : "", reply_->contextNameLen);
    if ((result = target->set_context_name(context.c_str())) != PMS_OK) return result;
    std::uint16_t port = 0;
    // If the sender cannot be told, the target keeps the address it had.
    if (const char* sender = NPmsNetSnmp::pdu_sender(reply_, nullptr, &port)) {
      // The address the reply came from, with the port it came from.
      int err = PMS_OK;
      CPmcNetworkAddress* address = pmc_create_network_address_from_text(sender, port, &err);
      if (address == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
      result = target->set_address(address);
      // set_address has stored a clone, so the one made here is released whether or not that
      // worked.
      address->release();
      if (result != PMS_OK) return result;
    }
    // An empty ID in the reply clears the one in the target.
    return target->set_engine_id(reply_->securityEngineID, reply_->securityEngineIDLen);
  }

  // Values -----------------------------------------------------------------
  int visit_oid(CPmsOid* value) override {
    IPmsOid* name = value;
    // The value may be reused from the request, and append_arc adds at the end, so the old arcs
    // have to go first.
    name->erase(0, name->size());
    // val_len counts bytes: 24 bytes of 8-byte arcs make 3 rounds.
    for (std::size_t i = 0; i < variable_->val_len / sizeof(oid); ++i) {
      int result = value->append_arc(static_cast<std::uint32_t>(variable_->val.objid[i]));
      if (result != PMS_OK) return result;
    }
    return PMS_OK;
  }
  int visit_octet_string(CPmsOctetString* value) override { return set_bytes(value); }
  int visit_integer(CPmsInteger* value) override {
    // The library keeps the number in a long; it is cut back to 32 bits here. Missing data is read
    // as 0.
    return value->set_int32(static_cast<std::int32_t>(variable_->val.integer != nullptr ? *variable_->val.integer : 0));
  }
  // Nothing to copy: the class of the value already says all there is.
  int visit_null(CPmsNull*) override { return PMS_OK; }
  int visit_counter32(CPmsCounter32* value) override { return set_unsigned(value); }
  int visit_gauge32(CPmsGauge32* value) override { return set_unsigned(value); }
  int visit_timeticks(CPmsTimeTicks* value) override { return set_unsigned(value); }
  int visit_counter64(CPmsCounter64* value) override {
    if (variable_->val.counter64 == nullptr) return PMS_BAD_ARGUMENT;
    // The low half is set only if the high half was accepted.
    int result = value->set_high32(static_cast<std::uint32_t>(variable_->val.counter64->high));
    return result != PMS_OK ? result : value->set_low32(static_cast<std::uint32_t>(variable_->val.counter64->low));
  }
  int visit_ip_address(CPmsIpAddress* value) override { return set_bytes(value); }
  int visit_ipv6_address(CPmsIpv6Address*) override { return PMS_NOT_SUPPORTED; }
  int visit_udp_address(CPmsUdpAddress*) override { return PMS_NOT_SUPPORTED; }
  int visit_ipx_address(CPmsIpxAddress*) override { return PMS_NOT_SUPPORTED; }
  // The exception is expressed by the tag with which convert_binding made or matched the value, so
  // there is no content to read.
  int visit_exception(CPmsExceptionValue*) override { return PMS_OK; }

 private:
  static std::int32_t tag_of(u_char type) {
    switch (type) {
      case ASN_INTEGER:
        return PMS_TAG_INTEGER;
      case ASN_OCTET_STR:
      case 0xC4:
        return PMS_TAG_OCTET_STRING;
      case ASN_NULL:
        return PMS_TAG_NULL;
      case ASN_OBJECT_ID:
        return PMS_TAG_OID;
      case ASN_IPADDRESS:
        return PMS_TAG_IP_ADDRESS;
      case ASN_COUNTER:
        return PMS_TAG_COUNTER32;
      case ASN_GAUGE:
      // Both unsigned types share the gauge class, as the core has no separate tag for this one.
      case ASN_UINTEGER:
        return PMS_TAG_GAUGE32;
      case ASN_TIMETICKS:
        return PMS_TAG_TIMETICKS;
      case ASN_OPAQUE:
        return PMS_TAG_OPAQUE;
      case ASN_COUNTER64:
        return PMS_TAG_COUNTER64;
      case SNMP_NOSUCHOBJECT:
        return PMS_TAG_NO_SUCH_OBJECT;
      case SNMP_NOSUCHINSTANCE:
        return PMS_TAG_NO_SUCH_INSTANCE;
      case SNMP_ENDOFMIBVIEW:
        return PMS_TAG_END_OF_MIB_VIEW;
      default:
        // Marks a type without a value class; convert_binding tests for a number below zero.
        return -1;
    }
  }

  int set_bytes(IPmsValue* value) {
    // Null data is passed with length 0, so a stray length never goes along with a null pointer.
    return value->set_octets(variable_->val.string, variable_->val.string != nullptr ? variable_->val_len : 0);
  }
  int set_unsigned(IPmsValue* value) {
    // Counters, gauges and ticks also arrive through the library's long; the cast keeps the lower
    // 32 bits, which is the whole range of these types.
    return value->set_uint32(
        static_cast<std::uint32_t>(variable_->val.integer != nullptr ? *variable_->val.integer : 0));
  }

  int convert_binding(IPmsVarBind* binding) {
    IPmsOid* name = binding->oid();
    if (name == nullptr) {
      int err = PMS_OK;
      name = core_create_oid(&err);
      if (name == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
      binding->set_oid(name);
    }
    // The name is written anew even if the binding had one, because the answer to a GETNEXT names
    // the variable that follows the one asked for.
    name->erase(0, name->size());
    for (std::size_t i = 0; i < variable_->name_length; ++i) {
      int result = name->append_arc(static_cast<std::uint32_t>(variable_->name[i]));
      if (result != PMS_OK) return result;
    }
    std::int32_t tag = tag_of(variable_->type);
    if (tag < 0) return kCryptoUnavailable;  // -10: a type without a value class
    IPmsValue* value = binding->value();
    // A value of the right tag is reused; otherwise a new one replaces it. The NULL sent in a GET
    // is replaced this way when the agent answers with an integer.
    if (value == nullptr || value->type() != tag) {
      int err = PMS_OK;
      value = core_create_value(tag, &err);
      if (value == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
      binding->set_value(value);
    }
    // The value's class selects the visit method, which reads variable_. The tag test above makes
    // sure that class fits the type of the data.
    return value->accept(this);
  }

  int convert_pdu(IPmsPdu* pdu) {
    if (pdu->bindings() == nullptr) {
      int err = PMS_OK;
      IPmsVarBindList* empty = core_create_varbind_list(&err);
      if (empty == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
      pdu->set_bindings(empty);
    }
    IPmsVarBindList* list = pdu->bindings();
    // Pairs the reply's variables with the bindings by place. With 2 bindings and 3 variables a
    // third binding is added; with 1 variable the second binding is removed further down.
    std::size_t position = 0;
    for (variable_ = reply_->variables; variable_ != nullptr; variable_ = variable_->next_variable, ++position) {
      if (position >= list->size()) {
        int err = PMS_OK;
        IPmsVarBind* binding = core_create_varbind(&err);
        if (binding == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
        int result = list->append(binding);
        if (result != PMS_OK) {
          // The list did not take the binding, so it is still ours to release.
          binding->release();
          return result;
        }
      }
      int result = convert_binding(list->at(position));
      if (result != PMS_OK) return result;
    }
    // position now equals the number of variables in the reply. Removing from the end leaves the
    // places of the kept bindings alone.
    while (list->size() > position) {
      IPmsVarBind* surplus = nullptr;
      list->remove(list->size() - 1, &surplus);
      // Without this, a remove that yields nothing would keep the loop running for ever.
      if (surplus == nullptr) break;
      surplus->release();
    }
    switch (reply_->command) {
      case SNMP_MSG_GET:
        pdu->set_type(PMS_PDU_GET);
        break;
      case SNMP_MSG_GETNEXT:
        pdu->set_type(PMS_PDU_GETNEXT);
        break;
      case SNMP_MSG_RESPONSE:
        pdu->set_type(PMS_PDU_RESPONSE);
        break;
      case SNMP_MSG_SET:
        pdu->set_type(PMS_PDU_SET);
        break;
      case SNMP_MSG_GETBULK:
        pdu->set_type(PMS_PDU_GETBULK);
        break;
      case SNMP_MSG_INFORM:
        pdu->set_type(PMS_PDU_INFORM);
        break;
      case SNMP_MSG_TRAP2:
        pdu->set_type(PMS_PDU_TRAP);
        break;
      case SNMP_MSG_REPORT:
        pdu->set_type(PMS_PDU_REPORT);
        break;
      default:
        // A command that is not listed still lets the conversion succeed, with the type telling
        // the caller that it was not recognised.
        pdu->set_type(PMS_PDU_NONE);
        break;
    }
    // This replaces the number the PDU had before with the one in the library's reply.
    pdu->set_request_id(static_cast<std::int32_t>(reply_->reqid));
    long status = reply_->errstat;
    // SNMPv2 defines error statuses 0 to 18. Anything outside, such as -1 or 19, is recorded as
    // PMS_BINDING_NOT_NAMED.
    std::int32_t error_status = status >= 0 && status <= 18 ? static_cast<std::int32_t>(status) : PMS_BINDING_NOT_NAMED;
    pdu->set_error_status(error_status);
    // Bindings are counted from 1 in the protocol, and 0 points at none. A negative index is made
    // 0 before it could turn into a huge unsigned number.
    std::size_t error_index = reply_->errindex > 0 ? static_cast<std::size_t>(reply_->errindex) : 0;
    pdu->set_error_index(error_index);
    if (error_status != 0)
      list->mark_error(error_status, error_index);
    else
      list->mark_all(0);
    return PMS_OK;
  }

  snmp_pdu* reply_ = nullptr;
  // The variable being converted. The loop in convert_pdu sets it, and the value visitors may run
  // only while it points at one.
  netsnmp_variable_list* variable_ = nullptr;
  std::int32_t kind_;
};

// ---------------------------------------------------------------------------
// The session
// ---------------------------------------------------------------------------
using ResponderVector = CPmcPtrVector<IPmsSnmpTarget>;

// Handed to the vector of responders as its clean-up function, since targets end through release()
// and not through a plain delete.
void release_target(IPmsSnmpTarget* target) { target->release(); }

// Collects every agent that answers the probe, once each; keeps the probe
// outstanding until its time-out and retries are used up.
int broadcast_callback(int operation, snmp_session* session, int request_id, snmp_pdu* pdu, void* magic) {
  CPmcTraceScope trace(pmc_log_snmp(), "broadcast_callback");
  auto* state = static_cast<PmsSynchState*>(magic);
  // Each path returns 2. The library takes a 1 as the end of the request and would drop the
  // answers that agents send after the first.
  if (session == nullptr || state == nullptr) return 2;
  if (NPmsNetSnmp::discard_unauthentic(operation, session, magic)) return 2;
  // A message counts if its request ID matches or if it is a Report, whose ID may differ. Time-out
  // and disconnect can come without a PDU and must pass as well.
  if (!(request_id == state->request_id || pdu == nullptr || pdu->command == SNMP_MSG_REPORT)) return 2;
  // get_engine_id_broad_cast puts the vector here before it sends the probe.
  auto* responders = static_cast<ResponderVector*>(session->myvoid);
  if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu != nullptr && responders != nullptr) {
    std::size_t length = 0;
    std::uint16_t port = 0;
    const char* sender = NPmsNetSnmp::pdu_sender(pdu, &length, &port);
    if (sender == nullptr) return 2;
    for (std::size_t i = 0; i < responders->count(); ++i) {
      IPmcNetworkAddress* known = responders->at(i)->address();
      const char* text = known != nullptr ? known->get_address_text() : nullptr;
      // An agent may answer again after a retry; it is known by its address text alone, the port
      // not being compared. The sender's text comes with a length, so both lengths must agree
      // before the bytes are compared.
      if (text != nullptr && std::strlen(text) == length && std::memcmp(text, sender, length) == 0) return 2;
    }
    int err = PMS_OK;
    CPmcNetworkAddress* address = pmc_create_network_address_from_text(sender, port, &err);
    if (address == nullptr) return 2;
    CPmsUsmTarget* responder = core_create_usm_target(&err);
    // The steps run in order and stop at the first failure. Only an agent with both address and
    // engine ID is kept, since the later request needs the two together.
    if (responder != nullptr && responder->set_address(address) == PMS_OK &&
        responder->set_engine_id(pdu->securityEngineID, pdu->securityEngineIDLen) == PMS_OK &&
        responders->append(responder) == PMS_OK) {
      // The vector holds the target now; clearing the pointer keeps the next line from releasing
      // it.
      responder = nullptr;
    }
    if (responder != nullptr) responder->release();
    address->release();
  } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
    // Ends the wait once the library has given up on the probe. This is the normal end of a
    // discovery, also when agents were found.
    state->waiting = 0;
    // The time-out is an error only if nobody answered. With responders in the vector the status
    // is left as it was.
    if (responders == nullptr || responders->is_empty()) {
      state->status = PMS_SYNCH_TIMEOUT;
      session->s_snmp_errno = PMS_SNMPERR_TIMEOUT;
    }
  } else if (operation == NETSNMP_CALLBACK_OP_DISCONNECT) {
    // The connection is gone, so the wait ends with an error even if some agents have answered
    // already.
    state->waiting = 0;
    state->status = PMS_SYNCH_ERROR;
    state->pdu = nullptr;
    session->s_snmp_errno = PMS_SNMPERR_ABORT;
  }
  return 2;
}

// The session has no fields: each request gets its own builder, converter and library session, and
// the working functions are static. Nothing is carried over from one send to the next.
class v3RequestSession final : public IPmsSession {
 public:
  void release() override { delete this; }

  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override {
    CPmcTraceScope trace(pmc_log_snmp(), "v3RequestSession::send_sync(IPmsSnmpPacket*)");
    // Held until the answer has been converted. send_sync_internal does not enter the scope itself
    // and counts on its caller for that.
    CPmsNetSnmpScope scope;
    return send_sync_internal(pdu, target);
  }

  int send_sync(IPmsSnmpPacket* packet) override {
    CPmcTraceScope trace(pmc_log_snmp(), "v3RequestSession::send_sync(IPmsSnmpPacket*)");
    // The lambda calls the overload for PDU and target, so a packet goes through the same scope
    // and checks as a direct call.
    return pms_send_packet(packet, [this](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_sync(pdu, target); });
  }

  int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override {
    CPmcTraceScope trace(pmc_log_snmp(),
                         "v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket*, IPmsSnmpPacketList**)");
    return pms_send_packet(
        packet, [this, out](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_broad_cast_sync(pdu, target, out); });
  }

  int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override {
    CPmcTraceScope trace(pmc_log_snmp(),
                         "v3RequestSession::send_broad_cast_sync(IPmsPdu*, IPmsSnmpTarget*, IPmsSnmpPacketList**)");
    if (pdu == nullptr || target == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    *out = nullptr;
    // One scope spans the probe and all the requests that follow it, which is why ask_responder
    // calls send_sync_internal and not send_sync.
    CPmsNetSnmpScope scope;
    int err = PMS_OK;
    ResponderVector* responders = ResponderVector::create(release_target, &err);
    if (responders == nullptr) return err == PMS_OK ? PMS_NO_MEMORY : err;
    // If nobody answers this is still PMS_OK with an empty vector; the loop below then does
    // nothing and the caller gets an empty list.
    int result = get_engine_id_broad_cast(target, responders);
    if (result != PMS_OK) {
      responders->release();
      return result;
    }
    IPmsSnmpPacketList* list = core_create_packet_list(&err);
    if (list == nullptr) {
      responders->release();
      return err == PMS_OK ? PMS_NO_MEMORY : err;
    }
    bool refused = false;
    for (std::size_t i = 0; i < responders->count() && result == PMS_OK; ++i) {
      // The fifth argument is true for the last responder only: of 3, for i = 2. ask_responder
      // uses it to decide whether a failed clone is reported.
      result = ask_responder(pdu, target, responders->at(i), list, i + 1 == responders->count(), &refused);
    }
    responders->release();
    // Every device that answered gave answers that failed authentication.
    if (result == PMS_OK && refused && list->size() == 0) result = PMS_AUTHENTICATION_FAILED;
    if (result != PMS_OK) {
      // The answers gathered so far go with the list, and *out keeps the null it was given at the
      // start.
      list->release();
      return result;
    }
    *out = list;
    return PMS_OK;
  }

 private:
  // Private, so a session cannot live on the stack or be deleted from outside through this class;
  // it ends through release().
  ~v3RequestSession() override = default;

  // The request to one responder; its packet joins the list on success.
  // 0 also when the responder is skipped; *refused is set when it is skipped
  // for answers that failed authentication.
  static int ask_responder(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpTarget* responder, IPmsSnmpPacketList* list,
                           bool last, bool* refused) {
    int err = PMS_OK;
    // Each responder gets copies, because the reply is written into the very PDU and target that
    // were sent. The caller's originals stay fit for the next device.
    IPmsSnmpTarget* target_clone = target->clone(&err);
    // A copy that cannot be made just skips this device while others are left; for the last one
    // the failure is reported.
    if (target_clone == nullptr) return last ? (err == PMS_OK ? PMS_NO_MEMORY : err) : PMS_OK;
    IPmsUsmTarget* clone_usm = usm_part(target_clone);
    IPmsUsmTarget* responder_usm = usm_part(responder);
    if (clone_usm == nullptr || responder_usm == nullptr) {
      target_clone->release();
      return PMS_BAD_ARGUMENT;
    }
    // The clone still has the address that was used for the broadcast; the responder's own address
    // and engine ID take its place, so the request goes to this one agent.
    target_clone->set_address(responder->address());
    IPmsString* engine = responder_usm->engine_id();
    clone_usm->set_engine_id(engine != nullptr ? reinterpret_cast<const std::uint8_t*>(engine->text()) : nullptr,
                             engine != nullptr ? engine->length() : 0);
    IPmsPdu* pdu_clone = pdu->clone(&err);
    if (pdu_clone == nullptr) {
      target_clone->release();
      return last ? (err == PMS_OK ? PMS_NO_MEMORY : err) : PMS_OK;
    }
    int result = send_sync_internal(pdu_clone, target_clone);
    if (result == PMS_OK) {
      IPmsSnmpPacket* packet = core_create_packet(&err);
      if (packet == nullptr) {
        pdu_clone->release();
        target_clone->release();
        return err == PMS_OK ? PMS_NO_MEMORY : err;
      }
      // From here on the packet alone is released on failure, and the two clones go with it.
      packet->set_pdu(pdu_clone);
      packet->set_target(target_clone);
      if (list->push_back(packet) != PMS_OK) packet->release();
      return PMS_OK;
    }
    pdu_clone->release();
    target_clone->release();
    if (result == PMS_AUTHENTICATION_FAILED) *refused = true;
    // These results concern a single device, so the round goes on. Others, such as lack of memory,
    // would hit the next device too and end the broadcast.
    if (result == kUndecodable || result == PMS_AUTHENTICATION_FAILED || result == kNoReply ||
        result == PMC_SOCKET_TIMEOUT) {
      return PMS_OK;
    }
    return result;
  }

  // Does one complete exchange, with the caller holding the request scope. The PDU and the target
  // are input and output at once: the reply replaces their content.
  static int send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target) {
    CPmcTraceScope trace(pmc_log_snmp(), "v3RequestSession::send_sync_internal(IPmsPdu*, IPmsSnmpTarget*)");
    if (pdu == nullptr || target == nullptr) return PMS_BAD_ARGUMENT;
    auto* converter = new (std::nothrow) CPmsNetSnmpResponseConverter(target->kind());
    auto* builder = new (std::nothrow) CPmsNetSnmpRequestBuilder(false);
    if (converter == nullptr || builder == nullptr) {
      // Either of the two may have been made, and deleting a null pointer does nothing.
      delete converter;
      delete builder;
      return PMS_NO_MEMORY;
    }
    // This number stays in the core's PDU. The library numbers its own PDU in snmp_pdu_create, and
    // the conversion writes that number back from the reply.
    pdu->set_request_id(pms_next_request_id());
    // Visiting the target opens the library session, which has to exist before the PDU can be sent
    // over it.
    int result = target->accept(builder);
    if (result == PMS_OK) result = builder->build(pdu);
    if (result == PMS_OK) {
      snmp_pdu* reply = nullptr;
      snmp_session* session = builder->session();
      // The PDU is taken out of the builder as it is passed on, so the builder cannot free it
      // again after the library has had it.
      int status = NPmsNetSnmp::synch_response(session, builder->take_pdu(), &reply);
      int error = PMS_OK;
      if (status != PMS_SYNCH_SUCCESS) {
        report_error("snmp_synch_response", session);
        error = map_status(status, session);
      }
      converter->set_reply(reply);
      if (error != PMS_OK) {
        // A failed exchange may still bring a PDU. Its content is passed on to the caller, but the
        // error of the exchange stays the result, whatever the conversion answers.
        if (reply != nullptr) {
          IPmsPdu* p = pdu;
          IPmsSnmpTarget* t = target;
          converter->convert(&p, &t);
        }
        result = error;
      } else if (reply == nullptr) {
        result = kNoReply;
      } else {
        // convert wants slots that it may fill. These local copies are not null, so it writes into
        // the caller's objects and makes no new ones.
        IPmsPdu* p = pdu;
        IPmsSnmpTarget* t = target;
        result = converter->convert(&p, &t);
      }
    }
    // Frees the reply. Deleting the builder then closes the session, so its pointer must not be
    // used after this.
    delete converter;
    delete builder;
    return result;
  }

  static int get_engine_id_broad_cast(IPmsSnmpTarget* target, ResponderVector* responders) {
    CPmcTraceScope trace(pmc_log_snmp(), "v3RequestSession::get_engine_id_broad_cast");
    if (target == nullptr || responders == nullptr) return PMS_BAD_ARGUMENT;
    auto* converter = new (std::nothrow) CPmsNetSnmpResponseConverter(target->kind());
    // With true the builder makes the engine ID probe, while the session is opened from the target
    // as for any other request.
    auto* builder = new (std::nothrow) CPmsNetSnmpRequestBuilder(true);
    int err = PMS_OK;
    IPmsPdu* probe = converter != nullptr && builder != nullptr ? core_create_pdu(&err) : nullptr;
    if (probe == nullptr) {
      delete converter;
      delete builder;
      return PMS_NO_MEMORY;
    }
    probe->set_request_id(pms_next_request_id());
    int result = target->accept(builder);
    if (result == PMS_OK) result = builder->build(probe);
    if (result == PMS_OK) {
      snmp_session* session = builder->session();
      // The PDU about to be sent is the probe itself, so the library must not send one of its own
      // first to learn the engine ID.
      session->flags |= SNMP_FLAGS_DONT_PROBE;
      // The one way for broadcast_callback to reach the vector; it must be set before the probe is
      // sent.
      session->myvoid = responders;
      // The library's single-session calls work on this handle and not on the snmp_session.
      void* internal = snmp_sess_pointer(session);
      // Comes before the send, because a socket refuses a broadcast address until broadcasting has
      // been allowed on it.
      NPmsNetSnmp::enable_broadcast(internal);
      snmp_pdu* reply = nullptr;
      int status = NPmsNetSnmp::sess_synch_response_cb(internal, builder->take_pdu(), &reply, broadcast_callback);
      // The callback has already gathered the agents in the vector, so a PDU that is handed back
      // has nothing more to give.
      if (reply != nullptr) snmp_free_pdu(reply);
      // The vector belongs to the caller; the link is cut before the builder closes the session.
      session->myvoid = nullptr;
      if (status != PMS_SYNCH_SUCCESS) {
        report_error("snmp_sess_synch_response_cb", session);
        result = map_status(status, session);
        // Nobody answered: an empty list, not a failure.
        if (result == PMC_SOCKET_TIMEOUT) result = PMS_OK;
      }
    }
    probe->release();
    delete builder;
    delete converter;
    return result;
  }
};

}  // namespace

int pms_convert_v3_reply(snmp_pdu* reply, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  if (target == nullptr) {
    // The reply is taken over in each case: it is freed here when there is no target, and by the
    // converter otherwise.
    if (reply != nullptr) snmp_free_pdu(reply);
    return PMS_BAD_ARGUMENT;
  }
  CPmsNetSnmpResponseConverter converter(target->kind());
  converter.set_reply(reply);
  return converter.convert(&pdu, &target);
}

int pms_convert_v3_request(IPmsPdu* pdu, snmp_pdu** out) {
  if (out == nullptr) return PMS_BAD_ARGUMENT;
  *out = nullptr;
  if (pdu == nullptr) return PMS_BAD_ARGUMENT;
  // No target is visited, so the builder has no library session; the PDU is made from the bindings
  // alone.
  CPmsNetSnmpRequestBuilder builder(false);
  int result = builder.build(pdu);
  // Taken out after a failure as well, so that the PDU either goes to the caller or is freed
  // below, once.
  snmp_pdu* built = builder.take_pdu();
  if (result == PMS_OK)
    *out = built;
  else if (built != nullptr)
    snmp_free_pdu(built);
  return result;
}

// The caller owns the session and ends it with release(). Null comes together with PMS_NO_MEMORY
// in *code.
IPmsSession* pms_create_v3_session(int* code) {
  IPmsSession* session = new (std::nothrow) v3RequestSession;
  pms_set_err(code, session == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return session;
}
