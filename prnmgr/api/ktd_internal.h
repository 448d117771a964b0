// What the parts of the management API share inside the library: protocol
// codes, bounded text copies, the supported models, the library's settings,
// the connection set-up of a printer object and the request helper through
// which every read goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "prnmgr/api/ktd_api.h"
#include "prnmgr/api/ktd_option.h"
#include "prnmgr/core/pmc_log.h"
#include "prnmgr/core/pmc_requests.h"

// A failed step of a request: logged under "KTD" at level Error with the
// step's text as the line's format.
#define KTD_LOG_STEP(text) pmc_log_output("KTD", PMC_LOG_ERROR, text)

namespace ktd {

// EProtocol of the core's addresses.
constexpr std::int32_t kUdpIpv4 = 1;
constexpr std::int32_t kIpx = 2;
constexpr std::int32_t kNoTransport = 3;
constexpr std::int32_t kUdpIpv6 = 4;

// The API's protocol code as EProtocol: 0, or -2 for an unlisted code.
int MapProtocol(std::int32_t api_code, std::int32_t* protocol);

// Copies at most capacity - 1 bytes of the text and a NUL (an empty text for
// null); the rest of the field is zeroed.
void CopyText(char* field, std::size_t capacity, const char* text);
void CopyBytes(char* field, std::size_t capacity, const char* bytes, std::size_t length);
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  CopyText(field, N, text);
}
// True when the field holds a NUL within its size.
bool Terminated(const char* field, std::size_t capacity);
// Zeroes memory that held a secret so that it does not linger.
void Wipe(void* memory, std::size_t size);

// The supported printer models, in table order.
struct Model {
  const char* sys_object_id;
  const char* name;
};
const Model* Models(std::size_t* count);
// The model whose identifier the sysObjectID text is or continues with ".",
// or null.
const Model* FindModel(const char* sys_object_id);

// The library's settings (HKLM "Software\QV\qvprnmgr"); each has the value
// shown when it is not set.
//   "Community"             REG_SZ     "public"    find, option and status reads
//   "WriteCommunity"        REG_SZ     "private"   the job-cancel request
//   "SNMPv3UserName"        REG_SZ     "Bdrivers"
//   "SNMPv3SecurityLevel"   REG_DWORD  2
//   "SNMPv3AuthProtocol"    REG_DWORD  1
//   "SNMPv3PrivProtocol"    REG_DWORD  1
//   "SNMPv3AuthPassPhrase"  REG_SZ     the build's default
//   "SNMPv3PrivPassPhrase"  REG_SZ     the build's default
// A text that does not fit its field (or is empty), and a code other than 0,
// 1 and 2, count as not set.
struct Settings {
  char community[256];
  char write_community[256];
  char user_name[64];
  std::int32_t security_level;
  std::int32_t auth_protocol;
  std::int32_t priv_protocol;
  char auth_pass_phrase[64];
  char priv_pass_phrase[64];
};
// Reads the settings (never fails: what cannot be read has its default).
void ReadSettings(Settings* settings);
void WipeSettings(Settings* settings);
// The configured default communities.
void DefaultCommunity(char (&community)[256]);
void DefaultWriteCommunity(char (&community)[256]);

// The community a read sends: the object's own when it has one, else the
// configured default.
class ReadCommunity {
 public:
  ReadCommunity(const char* own, bool set);
  ~ReadCommunity();
  ReadCommunity(const ReadCommunity&) = delete;
  ReadCommunity& operator=(const ReadCommunity&) = delete;
  const char* text() const { return text_; }

 private:
  char text_[256];
};

// Where a caller's address text points: read as Net-SNMP reads a peer name,
// an optional transport prefix ("udp:", "udp6:", "ipx:", ...) and then
// HOST or HOST:PORT over UDP/IPv4, [HOST] or [HOST]:PORT over UDP/IPv6 (an
// IPv6 text without brackets is a host without a port) and NETWORK:NODE or
// NETWORK:NODE/SOCKET over IPX.  Without a prefix the protocol tells the
// form.  A host name becomes its first address of the protocol's family, as
// Net-SNMP resolves it; the port defaults to the transport's (161, 36879 for
// IPX).
struct Destination {
  char host[64];  // the address text (numeric for UDP)
  std::uint16_t port;
};
// 0; -2 for a text that is no destination over the protocol (or names
// another transport), KTD_E_UNKNOWN_HOST for a host name with no address of
// the protocol's family.
int ParseDestination(const char* text, std::int32_t protocol, Destination* out);
// The text of a destination as a caller gives it back: the address alone on
// the transport's port, else "HOST:PORT", "[HOST]:PORT" or
// "NETWORK:NODE/SOCKET".
void DestinationText(const char* host, std::int32_t protocol, std::uint16_t port, char (&text)[64]);

// The connection of a printer object: the destination of the address text
// (at most 63 characters: a longer one gives -2; ParseDestination), the
// transport (another EProtocol than 1, 2 or 4 gives -2), timeout, retries,
// message size, and copies of the settings object's version and SNMPv3
// values.
int InitConnection(KTDConnection* connection, std::int32_t protocol, const char* address, const IKTDPluginUSM* settings,
                   std::uint32_t timeout, std::uint32_t retries, std::uint32_t max_size);
void ClearConnection(KTDConnection* connection);

// The rows of a table walk (one response PDU per row).
class Rows {
 public:
  Rows() = default;
  ~Rows();
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // The value list; -3 when it cannot be made.
  int Create();
  IPmsPduList* list() const { return list_; }
  // The PDUs in walk order (borrowed).
  std::vector<IPmsPdu*> All() const;

 private:
  IPmsPduList* list_ = nullptr;
};

// The values of one row, in the order the columns were added.  An absent
// cell (a column the printer lacks) reads as -1 and an empty text.
std::int32_t RowInt(const IPmsPdu* row, std::size_t column);
std::uint32_t RowUInt(const IPmsPdu* row, std::size_t column);
bool RowAbsent(const IPmsPdu* row, std::size_t column);
// The value's text (an OID's dotted form) into the field, cut to fit.
void RowText(const IPmsPdu* row, std::size_t column, char* field, std::size_t capacity);
template <std::size_t N>
void RowText(const IPmsPdu* row, std::size_t column, char (&field)[N]) {
  RowText(row, column, field, N);
}
// The binding's name (borrowed, null when the row has no such binding).
const IPmsOid* RowOid(const IPmsPdu* row, std::size_t column);
const IPmsValue* RowValue(const IPmsPdu* row, std::size_t column);
// n when the value is an OID "prefix.n" with lo <= n <= hi; else 0.
std::int32_t OidCode(const IPmsValue* value, const char* prefix, std::int32_t lo, std::int32_t hi);

// One request object of a read: created with the community and initialised
// with the connection.  Failures of creation, initialisation, adding and
// (unless told otherwise) fetching are logged with their step texts.
class Request {
 public:
  Request() = default;
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Creates the request object unless it exists.
  int Create();
  // Creates the request object (once) and initialises it; a second Open on
  // the same object gives it a new, empty request.
  int Open(const KTDConnection& connection, const char* community);
  int Add(const char* oid, bool with_zero);
  int AddSet(const char* oid, const char* instance, std::int32_t value);
  // Walks the table on the column into new rows.
  int Walk(const char* column, Rows* rows);
  int Text(char* buffer, std::size_t capacity, bool log_failure = true);
  int Integer(std::int32_t* value, bool log_failure = true);
  int Integers(std::int32_t* values, std::int32_t count, bool log_failure = true);
  int Set();
  IPmcGetData* get() const { return get_; }

 private:
  IPmcGetData* get_ = nullptr;
};

// The whole request pattern for one scalar: open, add (with ".0" when asked)
// and fetch.
int ReadText(const KTDConnection& connection, const char* community, const char* oid, bool with_zero, char* buffer,
             std::size_t capacity, bool log_fetch);
int ReadInteger(const KTDConnection& connection, const char* community, const char* oid, bool with_zero,
                std::int32_t* value, bool log_fetch);

// Appends to a vector; -3 when memory runs out.
template <class T>
int Append(std::vector<T>* list, const T& item) {
  try {
    list->push_back(item);
  } catch (const std::bad_alloc&) {
    return KTD_E_MEMORY;
  }
  return KTD_OK;
}

// A timeout as the core takes it.
inline std::int32_t ClampToInt(std::uint32_t value) {
  return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(value);
}

// Retries: the largest count would make a request that never ends in
// practice, and is refused (-2); every other count goes to the core as it
// is, which counts it unsigned.
inline bool RetriesAccepted(std::uint32_t retries) { return retries != 0xFFFFFFFFu; }
inline std::int32_t RetriesOf(std::uint32_t retries) { return static_cast<std::int32_t>(retries); }

}  // namespace ktd
