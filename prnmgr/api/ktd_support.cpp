/*
 * Turns registry values, caller arguments and printer addresses into bounded, zero-filled records,
 * and runs SNMP requests on them. InitConnection fills a KTDConnection, which Request::Open hands
 * to a get-data object; OIDs are added next, and Text, Integer, Integers or Set then does the
 * exchange, while Walk names its own column. Rows holds the replies of a walk, and the Row
 * functions read single columns from them. Rows and Request each own one library object and
 * release it in their destructors. Errors of the library and of this layer travel up through the
 * same int result.
 */
#include <cstring>
#include <string>

#include "platform/registry.h"
#include "prnmgr/api/ktd_internal.h"
#include "prnmgr/core/pmc_network_manager.h"
#include "prnmgr/core/pms_netsnmp.h"
#include "prnmgr/core/pms_snmp.h"

#ifndef QV_PRNMGR_V3_AUTH_PASS_PHRASE
#error "QV_PRNMGR_V3_AUTH_PASS_PHRASE (the default SNMPv3 authentication pass phrase) must be defined"
#endif
#ifndef QV_PRNMGR_V3_PRIV_PASS_PHRASE
#error "QV_PRNMGR_V3_PRIV_PASS_PHRASE (the default SNMPv3 privacy pass phrase) must be defined"
#endif

namespace ktd {
namespace {

// FindModel compares these as prefixes that end at a whole sub-identifier, so an entry is written
// without a trailing dot.
constexpr Model kModels[] = {
    {"1.3.6.1.4.1.32473.1.11.93.1.39.4.1", "Torvane Lumora R4405 Printer"},
    {"1.3.6.1.4.1.32473.1.11.93.1.39.4.2", "Torvane Lumora R4410 Printer"},
};

constexpr const char* kSettingsKey = "Software\\QV\\qvprnmgr";

// The REG_SZ value into the field when it is set, not empty and fits.
void ReadText(HKEY key, const char* name, char* field, std::size_t capacity) {
  if (key == nullptr) return;
  char buffer[512];
  DWORD type = 0;
  DWORD size = sizeof buffer;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return;
  // A registry string may be stored without its terminator, so the length is bounded by the number
  // of bytes returned.
  std::size_t length = strnlen(buffer, size);
  // A text that does not fit is ignored rather than cut, and the default stays: with a capacity of
  // 64, 63 characters are taken and 64 are not.
  if (length != 0 && length < capacity) CopyBytes(field, capacity, buffer, length);
  // The buffer is shared by all text settings and may have held a pass phrase.
  Wipe(buffer, sizeof buffer);
}

// The REG_DWORD value when it is set and one of the codes 0, 1 and 2.
void ReadCode(HKEY key, const char* name, std::int32_t* value) {
  if (key == nullptr) return;
  DWORD number = 0;
  DWORD type = 0;
  DWORD size = sizeof number;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS) return;
  // The number is unsigned, so the one comparison also keeps out values that would turn negative
  // in the cast.
  if (type == REG_DWORD && size == sizeof number && number <= 2) *value = static_cast<std::int32_t>(number);
}

}  // namespace

// The output is written only for a known code; on KTD_E_ARGUMENT it keeps its old value.
int MapProtocol(std::int32_t api_code, std::int32_t* protocol) {
  switch (api_code) {
    case KTD_PROTOCOL_UDP_IPV4:
      *protocol = kUdpIpv4;
      return KTD_OK;
    case KTD_PROTOCOL_IPX:
      *protocol = kIpx;
      return KTD_OK;
    case KTD_PROTOCOL_NONE:
      *protocol = kNoTransport;
      return KTD_OK;
    case KTD_PROTOCOL_UDP_IPV6:
      *protocol = kUdpIpv6;
      return KTD_OK;
    default:
      return KTD_E_ARGUMENT;
  }
}

// Copies at most capacity - 1 bytes and zeroes the rest, so the field always ends in a zero and
// keeps nothing of a longer earlier text. With capacity 8, a length of 10 copies 7 bytes and
// zeroes 1; a length of 3 copies 3 and zeroes 5. Null bytes give an empty field, and source and
// field may overlap.
void CopyBytes(char* field, std::size_t capacity, const char* bytes, std::size_t length) {
  if (capacity == 0) return;
  std::size_t n = bytes == nullptr ? 0 : length < capacity - 1 ? length : capacity - 1;
  if (n != 0) std::memmove(field, bytes, n);
  std::memset(field + n, 0, capacity - n);
}

void CopyText(char* field, std::size_t capacity, const char* text) {
  // Looks at no more than capacity bytes of the source; a longer text is cut by CopyBytes.
  CopyBytes(field, capacity, text, text == nullptr ? 0 : strnlen(text, capacity));
}

bool Terminated(const char* field, std::size_t capacity) { return strnlen(field, capacity) < capacity; }

// The volatile pointer keeps the stores from being optimised away when the memory is not read
// again, as in a destructor.
void Wipe(void* memory, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(memory);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

const Model* Models(std::size_t* count) {
  *count = sizeof kModels / sizeof kModels[0];
  return kModels;
}

const Model* FindModel(const char* sys_object_id) {
  if (sys_object_id == nullptr) return nullptr;
  for (const Model& m : kModels) {
    std::size_t n = std::strlen(m.sys_object_id);
    // Equal prefixes mean the text has at least n characters, so reading index n stays inside it.
    // That character must end the text or a sub-identifier: an id ending in 4.1 or 4.1.7 matches
    // the first model, one ending in 4.10 does not.
    if (std::strncmp(sys_object_id, m.sys_object_id, n) == 0 && (sys_object_id[n] == '\0' || sys_object_id[n] == '.'))
      return &m;
  }
  return nullptr;
}

// Fills in the defaults first and lets each usable registry value replace its own field, so a
// missing key or a bad value leaves that default. The result holds pass phrases; callers pass it
// to WipeSettings when done.
void ReadSettings(Settings* s) {
  CopyText(s->community, "public");
  CopyText(s->write_community, "private");
  CopyText(s->user_name, "Bdrivers");
  s->security_level = 2;
  s->auth_protocol = 1;
  s->priv_protocol = 1;
  CopyText(s->auth_pass_phrase, QV_PRNMGR_V3_AUTH_PASS_PHRASE);
  CopyText(s->priv_pass_phrase, QV_PRNMGR_V3_PRIV_PASS_PHRASE);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  ReadText(key, "Community", s->community, sizeof s->community);
  ReadText(key, "WriteCommunity", s->write_community, sizeof s->write_community);
  ReadText(key, "SNMPv3UserName", s->user_name, sizeof s->user_name);
  ReadCode(key, "SNMPv3SecurityLevel", &s->security_level);
  ReadCode(key, "SNMPv3AuthProtocol", &s->auth_protocol);
  ReadCode(key, "SNMPv3PrivProtocol", &s->priv_protocol);
  ReadText(key, "SNMPv3AuthPassPhrase", s->auth_pass_phrase, sizeof s->auth_pass_phrase);
  ReadText(key, "SNMPv3PrivPassPhrase", s->priv_pass_phrase, sizeof s->priv_pass_phrase);
  RegCloseKey(key);
}

void WipeSettings(Settings* settings) { Wipe(settings, sizeof *settings); }

// Reads the whole settings record for one text, which is why the local copy with its pass phrases
// is wiped before returning.
void DefaultCommunity(char (&community)[256]) {
  Settings s;
  ReadSettings(&s);
  CopyText(community, s.community);
  WipeSettings(&s);
}

void DefaultWriteCommunity(char (&community)[256]) {
  Settings s;
  ReadSettings(&s);
  CopyText(community, s.write_community);
  WipeSettings(&s);
}

// The flag decides, not the text: with set true an empty community is kept as empty and the
// default is not read.
ReadCommunity::ReadCommunity(const char* own, bool set) {
  if (set)
    CopyText(text_, own);
  else
    DefaultCommunity(text_);
}

ReadCommunity::~ReadCommunity() { Wipe(text_, sizeof text_); }

void ClearConnection(KTDConnection* connection) {
  Wipe(connection, sizeof *connection);
  // Zero is itself a version code that CKTDPluginUSM accepts, so a cleared connection needs -1 to
  // show that none is chosen.
  connection->version = -1;
}

namespace {

std::uint16_t DefaultPort(std::int32_t protocol) { return protocol == kIpx ? 36879 : 161; }

// The first address of the protocol's family of a host name.
int ResolveHost(const std::string& name, std::int32_t protocol, char (&host)[64]) {
  // The manager has to exist before core_network_manager() is used; its failure code is passed on,
  // while any resolver failure becomes KTD_E_UNKNOWN_HOST.
  int code = core_manager_ensure();
  if (code != PMS_OK) return code;
  IPmcNetworkAddressList* list = nullptr;
  if (core_network_manager()->resolve_host_name(name.c_str(), &list) != PMS_OK) return KTD_E_UNKNOWN_HOST;
  code = KTD_E_UNKNOWN_HOST;
  IPmcNetworkAddressList::Iterator* it = list->begin(nullptr);
  for (CPmcNetworkAddress* a; it != nullptr && (a = list->item_at(it)) != nullptr; list->advance(it)) {
    if (a->get_protocol() == protocol && a->get_address_text() != nullptr) {
      // The text is copied because the list it came from is released before the return.
      CopyText(host, a->get_address_text());
      code = KTD_OK;
      break;
    }
  }
  // The iterator goes back to its list before the list itself is released.
  if (it != nullptr) list->release_iterator(it);
  list->release();
  return code;
}

}  // namespace

// Accepts an address or host name, with or without a transport prefix, and writes the output only
// on success. The protocol is the internal code that MapProtocol yields; kNoTransport is refused.
int ParseDestination(const char* text, std::int32_t protocol, Destination* out) {
  if (text == nullptr || out == nullptr) return KTD_E_ARGUMENT;
  if (protocol != kUdpIpv4 && protocol != kUdpIpv6 && protocol != kIpx) return KTD_E_ARGUMENT;
  std::string peer = text;
  std::int32_t named = 0;
  switch (NPmsNetSnmp::peer_name_prefix(peer, &named)) {
    case NPmsNetSnmp::PeerPrefix::kOtherTransport:
      return KTD_E_ARGUMENT;
    case NPmsNetSnmp::PeerPrefix::kTransport:
      // A prefix in the text cannot override the caller's protocol; the two must agree.
      if (named != protocol) return KTD_E_ARGUMENT;
      break;
    case NPmsNetSnmp::PeerPrefix::kNone:  // the protocol's form
      // The parser below gets a prefixed name in every case: printer1 with kUdpIpv6 becomes
      // udp6:printer1.
      peer = (protocol == kUdpIpv6 ? "udp6:" : protocol == kIpx ? "ipx:" : "udp:") + peer;
      break;
  }
  NPmsNetSnmp::PeerAddress parsed;
  // The size check ensures that CopyText below never shortens a host into a different one; 63
  // characters is the longest accepted.
  if (!NPmsNetSnmp::parse_peer_name(peer.c_str(), &parsed) || parsed.protocol != protocol || parsed.port == 0 ||
      parsed.host.size() >= sizeof out->host)
    return KTD_E_ARGUMENT;
  Destination d{};
  d.port = parsed.port;
  std::int32_t kind = 0;
  // An IPX host is taken as parsed and never reaches the resolver.
  if (protocol == kIpx) {
    CopyText(d.host, parsed.host.c_str());
  } else if (pmc_get_address_protocol(parsed.host.c_str(), &kind) == PMS_OK) {
    // A literal address of the other family is an argument error, not a name to look up.
    if (kind != protocol) return KTD_E_ARGUMENT;
    CopyText(d.host, parsed.host.c_str());
  } else if (parsed.host.find(':') != std::string::npos) {
    return KTD_E_ARGUMENT;  // neither an address nor a host name
  } else {
    // The name is resolved once, here; the connection then keeps the address found and not the
    // name.
    int code = ResolveHost(parsed.host, protocol, d.host);
    if (code != KTD_OK) return code;
  }
  *out = d;
  return KTD_OK;
}

// Shows the port only when it is neither 0 nor the protocol's default. For port 1161 a host h
// becomes h:1161, for IPv6 [h]:1161 and for IPX h/1161; the brackets keep the port apart from the
// colons of the address. Port 161 over UDP leaves just h.
void DestinationText(const char* host, std::int32_t protocol, std::uint16_t port, char (&text)[64]) {
  std::string shown = host == nullptr ? "" : host;
  if (port != 0 && port != DefaultPort(protocol)) {
    const std::string number = std::to_string(port);
    if (protocol == kUdpIpv6)
      shown = "[" + shown + "]:" + number;
    else
      shown += (protocol == kIpx ? "/" : ":") + number;
  }
  CopyText(text, shown.c_str());
}

// Makes every check before touching the connection, so a refused call leaves the earlier one as it
// was.
int InitConnection(KTDConnection* c, std::int32_t protocol, const char* address, const IKTDPluginUSM* settings,
                   std::uint32_t timeout, std::uint32_t retries, std::uint32_t max_size) {
  if (address == nullptr || settings == nullptr || !RetriesAccepted(retries)) return KTD_E_ARGUMENT;
  if (!Terminated(address, sizeof c->address)) return KTD_E_ARGUMENT;
  Destination destination{};
  int code = ParseDestination(address, protocol, &destination);
  if (code != KTD_OK) return code;
  ClearConnection(c);
  CopyText(c->address, destination.host);
  c->protocol = protocol;
  c->port = destination.port;
  c->timeout = timeout;
  c->retries = retries;
  c->max_size = max_size;
  // The settings are copied by value, so later changes to the settings object do not reach this
  // connection. The version may still be -1 here.
  c->version = settings->get_version();
  CopyText(c->v3.user_name, settings->get_user_name());
  c->v3.security_level = settings->get_security_level();
  c->v3.auth_protocol = settings->get_auth_protocol();
  c->v3.priv_protocol = settings->get_priv_protocol();
  CopyText(c->v3.auth_pass_phrase, settings->get_auth_pass_phrase());
  CopyText(c->v3.priv_pass_phrase, settings->get_priv_pass_phrase());
  CopyText(c->v3.extra, settings->get_extra());
  return KTD_OK;
}

// ---------------------------------------------------------------------------
// Rows of a walk
// ---------------------------------------------------------------------------
Rows::~Rows() {
  if (list_ != nullptr) list_->release();
}

// Drops the rows of an earlier walk first, so one Rows object can serve several walks in turn.
int Rows::Create() {
  if (list_ != nullptr) list_->release();
  int code = PMS_OK;
  list_ = pmc_create_value_list(&code);
  // A null list with a success code would read as success to the caller, so it is turned into
  // KTD_E_MEMORY.
  if (list_ == nullptr) return code == PMS_OK ? KTD_E_MEMORY : code;
  return KTD_OK;
}

// The vector holds plain pointers on which no reference is taken; use them only while this object
// still holds the same list.
std::vector<IPmsPdu*> Rows::All() const {
  std::vector<IPmsPdu*> rows;
  if (list_ == nullptr) return rows;
  IPmsPduList::Iterator* it = list_->begin(nullptr);
  if (it == nullptr) return rows;
  try {
    for (IPmsPdu* pdu; (pdu = list_->item_at(it)) != nullptr; list_->advance(it)) rows.push_back(pdu);
  } catch (const std::bad_alloc&) {
    // Running out of memory gives no rows rather than a partial table, and catching it here lets
    // the iterator be released.
    rows.clear();
  }
  list_->release_iterator(it);
  return rows;
}

namespace {

// Gives null for a missing row, binding list or column, so a short row reads as absent columns.
const IPmsVarBind* Binding(const IPmsPdu* row, std::size_t column) {
  if (row == nullptr || row->bindings() == nullptr || column >= row->bindings()->size()) return nullptr;
  return row->bindings()->at(column);
}

}  // namespace

const IPmsOid* RowOid(const IPmsPdu* row, std::size_t column) {
  const IPmsVarBind* b = Binding(row, column);
  return b == nullptr ? nullptr : b->oid();
}

const IPmsValue* RowValue(const IPmsPdu* row, std::size_t column) {
  const IPmsVarBind* b = Binding(row, column);
  return b == nullptr ? nullptr : b->value();
}

std::int32_t RowInt(const IPmsPdu* row, std::size_t column) { return pmc_value_as_int32(RowValue(row, column)); }

std::uint32_t RowUInt(const IPmsPdu* row, std::size_t column) {
  // Keeps the bits of the signed value: -1 comes out as 4294967295.
  return static_cast<std::uint32_t>(pmc_value_as_int32(RowValue(row, column)));
}

// Besides a missing column, this covers the SNMP null value and the exception values that an agent
// returns in place of data. A zero or an empty string counts as present.
bool RowAbsent(const IPmsPdu* row, std::size_t column) {
  const IPmsValue* v = RowValue(row, column);
  if (v == nullptr) return true;
  std::int32_t t = v->type();
  return t == PMS_TAG_NULL || t == PMS_TAG_NO_SUCH_OBJECT || t == PMS_TAG_NO_SUCH_INSTANCE ||
         t == PMS_TAG_END_OF_MIB_VIEW;
}

void RowText(const IPmsPdu* row, std::size_t column, char* field, std::size_t capacity) {
  // Cleared first, so that each early return below leaves an empty text.
  CopyText(field, capacity, nullptr);
  const IPmsValue* v = RowValue(row, column);
  if (v == nullptr) return;
  int err = PMS_OK;
  IPmsString* text = v->to_string(&err);
  if (text == nullptr) return;
  if (err == PMS_OK) CopyBytes(field, capacity, text->text(), text->length());
  text->release();
}

std::int32_t OidCode(const IPmsValue* value, const char* prefix, std::int32_t lo, std::int32_t hi) {
  if (value == nullptr || value->type() != PMS_TAG_OID) return 0;
  int err = PMS_OK;
  IPmsString* text = value->to_string(&err);
  if (text == nullptr) return 0;
  std::int32_t code = 0;
  const char* t = text->text();
  std::size_t n = std::strlen(prefix);
  // The dot test stops a prefix from matching part of a longer number, such as 1.3.6 against
  // 1.3.61.
  if (err == PMS_OK && t != nullptr && std::strncmp(t, prefix, n) == 0 && t[n] == '.') {
    // Exactly one decimal sub-identifier, written without leading zeros.
    const char* digits = t + n + 1;
    std::size_t length = std::strlen(digits);
    // Four digits at most keep the number at 9999 or below, so the sum cannot overflow.
    if (length >= 1 && length <= 4 && std::strspn(digits, "0123456789") == length && digits[0] != '0') {
      std::int32_t number = 0;
      for (const char* p = digits; *p != '\0'; ++p) number = number * 10 + (*p - '0');
      if (number >= lo && number <= hi) code = number;
    }
  }
  text->release();
  return code;
}

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------
Request::~Request() {
  if (get_ != nullptr) get_->release();
}

// Does nothing when the get-data object already exists, so a repeated Open works on the same one.
int Request::Create() {
  if (get_ != nullptr) return KTD_OK;
  int code = PMS_OK;
  get_ = pmc_create_get_data(&code);
  if (get_ != nullptr) return KTD_OK;
  KTD_LOG_STEP("pmc_create_get_data()");
  return code == PMS_OK ? KTD_E_MEMORY : code;
}

// Must succeed before any other step, since it creates the object they use. A null community is
// not passed on, leaving the object's own in force.
int Request::Open(const KTDConnection& c, const char* community) {
  int code = Create();
  if (code != KTD_OK) return code;
  if (community != nullptr) get_->set_community(community);
  // The block only points into the connection's text fields, so the connection has to stay alive
  // during init.
  PmcUsmSettingsBlock usm{c.v3.user_name,        c.v3.security_level,   c.v3.auth_protocol, c.v3.priv_protocol,
                          c.v3.auth_pass_phrase, c.v3.priv_pass_phrase, c.v3.extra};
  code = get_->init(c.address, c.protocol, c.port, c.version, &usm, ClampToInt(c.timeout), RetriesOf(c.retries),
                    c.max_size);
  if (code != PMS_OK) KTD_LOG_STEP("pGetData->init()");
  return code;
}

// Without a prior Open there is no object, and this and the other steps return KTD_E_ARGUMENT
// instead of using a null pointer.
int Request::Add(const char* oid, bool with_zero) {
  int code = get_ == nullptr ? KTD_E_ARGUMENT : get_->add_oid_string(oid, with_zero);
  if (code != PMS_OK) KTD_LOG_STEP("pGetData->add_oid_string()");
  return code;
}

int Request::AddSet(const char* oid, const char* instance, std::int32_t value) {
  int code = get_ == nullptr ? KTD_E_ARGUMENT : get_->add_oid_string(oid, instance, value);
  if (code != PMS_OK) KTD_LOG_STEP("pGetData->add_oid_string()");
  return code;
}

// Replaces whatever the rows held, even when the fetch then fails.
int Request::Walk(const char* column, Rows* rows) {
  if (get_ == nullptr) return KTD_E_ARGUMENT;
  int code = rows->Create();
  if (code != KTD_OK) return code;
  code = get_->get_data(rows->list(), column);
  if (code != PMS_OK) KTD_LOG_STEP("pGetData->get_data()");
  return code;
}

// The flag affects only the log; the error code is returned either way.
int Request::Text(char* buffer, std::size_t capacity, bool log_failure) {
  int code = get_ == nullptr ? KTD_E_ARGUMENT : get_->get_text(buffer, capacity);
  if (code != PMS_OK && log_failure) KTD_LOG_STEP("pGetData->get_data()");
  return code;
}

int Request::Integer(std::int32_t* value, bool log_failure) {
  int code = get_ == nullptr ? KTD_E_ARGUMENT : get_->get_integer(value);
  if (code != PMS_OK && log_failure) KTD_LOG_STEP("pGetData->get_data()");
  return code;
}

int Request::Integers(std::int32_t* values, std::int32_t count, bool log_failure) {
  int code = get_ == nullptr ? KTD_E_ARGUMENT : get_->get_integers(values, count);
  if (code != PMS_OK && log_failure) KTD_LOG_STEP("pGetData->get_data()");
  return code;
}

// Sends the values queued through AddSet, which therefore has to be called first.
int Request::Set() {
  int code = get_ == nullptr ? KTD_E_ARGUMENT : get_->set_data();
  if (code != PMS_OK) KTD_LOG_STEP("pGetData->set_data()");
  return code;
}

// Does a whole exchange with a request of its own, stopping at the first failing step and
// returning its code. The log flag covers the fetch alone; failures to open or to add the OID are
// logged regardless.
int ReadText(const KTDConnection& connection, const char* community, const char* oid, bool with_zero, char* buffer,
             std::size_t capacity, bool log_fetch) {
  Request request;
  int code = request.Open(connection, community);
  if (code == KTD_OK) code = request.Add(oid, with_zero);
  if (code == KTD_OK) code = request.Text(buffer, capacity, log_fetch);
  return code;
}

int ReadInteger(const KTDConnection& connection, const char* community, const char* oid, bool with_zero,
                std::int32_t* value, bool log_fetch) {
  Request request;
  int code = request.Open(connection, community);
  if (code == KTD_OK) code = request.Add(oid, with_zero);
  if (code == KTD_OK) code = request.Integer(value, log_fetch);
  return code;
}

}  // namespace ktd
