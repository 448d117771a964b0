/*
 * Builds SNMP requests, sends them and turns the replies into texts, integers, table rows or a
 * list of broadcast answers. The request object for reads, writes and table walks and the one for
 * broadcasts both keep their PDU, target and address in the same kind of request state, and each
 * run opens a dispatcher of its own. The calls have an order: the community is set before init,
 * names are added after it, and then the request is sent. A reply overwrites the PDU that asked
 * for it, so single reads and table walks first copy the names they need to check the answers.
 */
#include "prnmgr/core/pmc_requests.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pmc_network_manager.h"
#include "prnmgr/core/pms_session.h"

namespace {

// No value at all: none, NULL or an exception (noSuchObject, noSuchInstance,
// endOfMibView).
bool is_absent(const IPmsValue* value) {
  if (value == nullptr) return true;
  std::int32_t t = value->type();
  return t == PMS_TAG_NULL || t == PMS_TAG_NO_SUCH_OBJECT || t == PMS_TAG_NO_SUCH_INSTANCE ||
         t == PMS_TAG_END_OF_MIB_VIEW;
}

// -1, 0 or 1 by the arcs' numbers (not by their text).
int compare_arcs(const IPmsOid* a, const IPmsOid* b) {
  std::size_t n = a->size() < b->size() ? a->size() : b->size();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t x = a->get_element(i, nullptr), y = b->get_element(i, nullptr);
    if (x != y) return x < y ? -1 : 1;
  }
  return a->size() == b->size() ? 0 : a->size() < b->size() ? -1 : 1;
}

// A session dispatcher for one run.
class CDispatcher {
 public:
  CDispatcher() : session_(pmc_create_session_dispatcher(&code_)) {}
  ~CDispatcher() {
    if (session_ != nullptr) session_->release();
  }
  CDispatcher(const CDispatcher&) = delete;
  CDispatcher& operator=(const CDispatcher&) = delete;
  IPmsSession* get() const { return session_; }
  // A null session counts as a failure even if the factory left PMS_OK behind, so callers may use
  // get() without a null check once this returns PMS_OK.
  int code() const { return session_ == nullptr ? (code_ == PMS_OK ? PMS_NO_MEMORY : code_) : PMS_OK; }

 private:
  // Must stay declared before session_. Members are initialised in this order, and the constructor
  // passes the address of this one to the factory; the other way round, the initialiser would
  // overwrite the factory's code.
  int code_ = PMS_OK;
  IPmsSession* session_;
};

// What both request objects hold: the request PDU, the target and the
// printer's address.
class CPmcRequestState {
 public:
  ~CPmcRequestState() { release_members(); }

  // Only stores the text; init copies it into a new community target, so a later change takes
  // effect at the next init. Null becomes the empty community, and a text longer than
  // PMC_MAX_COMMUNITY is cut, not refused.
  int set_community(const char* community) {
    if (community == nullptr) community = "";
    std::size_t n = std::strlen(community);
    if (n > PMC_MAX_COMMUNITY) n = PMC_MAX_COMMUNITY;
    community_.assign(community, n);
    return PMS_OK;
  }

  // Starts over: members of an earlier init go first, with the names added to them. The PDU is
  // created last, so a null pdu_ tells the other methods that init has not run or did not finish.
  int init(const char* address_text, std::int32_t transport, std::uint16_t port, std::int32_t version,
           const PmcUsmSettingsBlock* settings, std::int32_t timeout_ms, std::int32_t retries, std::uint32_t max_size) {
    release_members();
    int result = PMS_OK;
    address_ = pmc_create_network_address(&result);
    if (address_ == nullptr) return result;
    result = address_->set(address_text, transport, port);
    if (result != PMS_OK) return result;
    // Read back from the address instead of using the transport argument, so the size limit
    // follows the protocol the address really holds.
    std::int32_t used = address_->get_protocol();
    bool udp = used == IPmcNetworkAddress::PROTOCOL_UDP_IPV4 || used == IPmcNetworkAddress::PROTOCOL_UDP_IPV6;
    std::uint32_t limit = udp ? 1400 : 546;
    // Zero and sizes above the limit both become the limit. Over UDP, 0 and 2000 give 1400, while
    // 1000 is kept; over another protocol 1000 gives 546.
    std::uint32_t size = max_size >= 1 && max_size <= limit ? max_size : limit;
    version_ = version;
    if (version == PMS_VERSION_3) {
      usm_ = core_create_usm_target(&result);
      if (usm_ == nullptr) return result;
      usm_->set_timeout(timeout_ms);
      usm_->set_retries(retries);
      usm_->set_version(PMS_VERSION_3);
      result = usm_->set_address(address_);
      if (result != PMS_OK) return result;
      // Without settings the target keeps the values it was created with. For the other versions
      // the settings are not looked at.
      if (settings != nullptr) {
        usm_->set_user_name(settings->user_name);
        usm_->set_security_level(settings->security_level);
        usm_->set_auth_protocol(settings->auth_protocol);
        usm_->set_priv_protocol(settings->priv_protocol);
        usm_->set_auth_pass_phrase(settings->auth_pass_phrase);
        usm_->set_priv_pass_phrase(settings->priv_pass_phrase);
        usm_->set_context_name(settings->extra);
      }
      usm_->set_max_size(size);
    } else {
      community_target_ = core_create_community_target(&result);
      if (community_target_ == nullptr) return result;
      community_target_->set_timeout(timeout_ms);
      community_target_->set_retries(retries);
      // Version codes 0 and 1 both give SNMPv1 requests.
      community_target_->set_version(PMS_VERSION_1);
      result = community_target_->set_community(community_.c_str());
      if (result == PMS_OK) result = community_target_->set_address(address_);
      if (result != PMS_OK) return result;
      community_target_->set_max_size(size);
    }
    pdu_ = core_create_pdu(&result);
    return pdu_ == nullptr ? result : PMS_OK;
  }

  // The value is the method's to dispose of from the moment of the call: it is released here when
  // init has not finished or the OID text cannot be parsed, and otherwise goes to the PDU with the
  // name. Callers must not release it after a failure.
  int add_binding(const std::string& oid_text, IPmsValue* value) {
    if (pdu_ == nullptr) {
      if (value != nullptr) value->release();
      return PMS_BAD_ARGUMENT;
    }
    int result = PMS_OK;
    IPmsOid* oid = core_create_oid_from_text(oid_text.c_str(), &result);
    if (oid == nullptr) {
      if (value != nullptr) value->release();
      return result == PMS_OK ? PMS_BAD_ARGUMENT : result;
    }
    return pdu_->add_binding(oid, value);
  }

  IPmsSnmpTarget* target() const {
    if (version_ == PMS_VERSION_3) return usm_;
    return community_target_;
  }
  IPmsPdu* pdu() const { return pdu_; }

  // The PDU as the type, sent through a new dispatcher; the reply replaces
  // the PDU's content.
  int exchange(std::int32_t type) {
    // Also stops a request whose init failed partway, before a dispatcher is created for it.
    if (pdu_ == nullptr || target() == nullptr) return PMS_BAD_ARGUMENT;
    pdu_->set_type(type);
    CDispatcher dispatcher;
    if (dispatcher.code() != PMS_OK) return dispatcher.code();
    return dispatcher.get()->send_sync(pdu_, target());
  }

 private:
  void release_members() {
    if (address_ != nullptr) address_->release();
    if (pdu_ != nullptr) pdu_->release();
    if (community_target_ != nullptr) community_target_->release();
    if (usm_ != nullptr) usm_->release();
    address_ = nullptr;
    pdu_ = nullptr;
    community_target_ = nullptr;
    usm_ = nullptr;
  }

  IPmsPdu* pdu_ = nullptr;
  CPmsCommunityTarget* community_target_ = nullptr;
  CPmsUsmTarget* usm_ = nullptr;
  CPmcNetworkAddress* address_ = nullptr;
  std::string community_ = "public";
  std::int32_t version_ = 0;
};

// One object for GET, SET and table walks. The overloads that add names fill the PDU; set_data,
// get_text, get_integers or get_data then sends it. Since the reply takes the place of the names,
// a new set of names starts with another init.
class CPmcGetData final : public IPmcGetData {
 public:
  void release() override { delete this; }
  int set_community(const char* community) override { return state_.set_community(community); }
  int init(const char* address, std::int32_t transport, std::uint16_t port, std::int32_t version,
           const PmcUsmSettingsBlock* settings, std::int32_t timeout_ms, std::int32_t retries,
           std::uint32_t max_size) override {
    return state_.init(address, transport, port, version, settings, timeout_ms, retries, max_size);
  }

  int add_oid_string(const char* oid, bool with_zero) override {
    if (oid == nullptr) return PMS_BAD_ARGUMENT;
    std::string text = oid;
    if (with_zero) text += ".0";
    return state_.add_binding(text, nullptr);
  }

  int add_oid_string(const char* oid, const char* instance, std::int32_t value) override {
    if (oid == nullptr) return PMS_BAD_ARGUMENT;
    std::string text = oid;
    if (instance != nullptr && *instance != '\0') text = text + "." + instance;
    int result = PMS_OK;
    IPmsValue* number = core_create_value_from_int32(value, PMS_TAG_INTEGER, &result);
    if (number == nullptr) return result;
    return state_.add_binding(text, number);
  }

  int set_data() override {
    int result = state_.exchange(PMS_PDU_SET);
    if (result != PMS_OK) return result;
    // Any error the agent reports is a failure (readOnly, noSuchName, ...).
    return state_.pdu()->error_status() != 0 ? PMC_NO_VALUE : PMS_OK;
  }

  int get_data(IPmsPduList* rows, const char* column_text) override;

  // Reads the first binding as text. An absent value or an empty text returns PMS_OK and leaves
  // the buffer as the caller had it.
  int get_text(char* buffer, std::size_t capacity) override {
    if (buffer == nullptr || capacity == 0) return PMS_BAD_ARGUMENT;
    int result = get();
    if (result != PMS_OK) return result;
    IPmsValue* value = nullptr;
    if (!next_value(&value)) return PMC_NO_VALUE;
    if (value == nullptr) return PMS_OK;
    IPmsString* text = value->to_string(&result);
    value->release();
    if (text == nullptr) return result == PMS_OK ? PMS_NO_MEMORY : result;
    if (result == PMS_OK && text->length() != 0) {
      // One byte is kept for the terminator: with a capacity of 10, a text of 12 characters is cut
      // to 9 and buffer[9] ends it.
      std::size_t n = text->length() < capacity - 1 ? text->length() : capacity - 1;
      std::memcpy(buffer, text->text(), n);
      buffer[n] = '\0';
    }
    text->release();
    return PMS_OK;
  }

  // Fills the array in the order the names were added. An absent value is stored as -1 and the
  // loop goes on; a reply with fewer bindings than count returns PMC_NO_VALUE, with the entries
  // before the gap already written.
  int get_integers(std::int32_t* values, std::int32_t count) override {
    if (values == nullptr || count < 0) return PMS_BAD_ARGUMENT;
    int result = get();
    if (result != PMS_OK) return result;
    for (std::int32_t i = 0; i < count; ++i) {
      IPmsValue* value = nullptr;
      if (!next_value(&value)) return PMC_NO_VALUE;
      values[i] = pmc_value_as_int32(value);
      if (value != nullptr) value->release();
    }
    return PMS_OK;
  }

  int get_integer(std::int32_t* out) override { return out == nullptr ? PMS_BAD_ARGUMENT : get_integers(out, 1); }

  int get_address_protocol(const char* address, std::int32_t* protocol) override {
    return pmc_get_address_protocol(address, protocol);
  }

 private:
  ~CPmcGetData() override = default;

  // GET of the names added; the reply replaces the PDU's bindings.
  int get() {
    // The names are copied before the exchange because next_value compares the reply with them,
    // and by then the PDU holds only the reply.
    asked_.clear();
    taken_ = 0;
    IPmsVarBindList* list = state_.pdu() == nullptr ? nullptr : state_.pdu()->bindings();
    try {
      for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
        const IPmsOid* oid = list->at(i)->oid();
        asked_.emplace_back(oid == nullptr ? "" : oid->text());
      }
    } catch (const std::bad_alloc&) {
      return PMS_NO_MEMORY;
    }
    return state_.exchange(PMS_PDU_GET);
  }

  // The reply's next binding: false when there is none.  Its value (the
  // caller's) when it answers the name asked for at its place; null, an
  // absent value, when it names another object, holds NULL or an exception,
  // or the reply reports an error.
  bool next_value(IPmsValue** out) {
    *out = nullptr;
    // Counts bindings taken, present or not, so that each is compared with the name at its own
    // place. If A and B were asked and the reply holds A and C, the second call compares C with B
    // and yields null, yet returns true.
    std::size_t place = taken_++;
    IPmsOid* oid = nullptr;
    IPmsValue* value = nullptr;
    if (!state_.pdu()->take_first_binding(&oid, &value)) return false;
    // The size check on place comes before asked_[place], which guards the index when an agent
    // returns more bindings than were asked for.
    bool present = state_.pdu()->error_status() == 0 && !is_absent(value) && oid != nullptr && place < asked_.size() &&
                   oid->compare_text(asked_[place].c_str(), nullptr) == PMS_OID_EQUAL;
    if (oid != nullptr) oid->release();
    if (present)
      *out = value;
    else if (value != nullptr)
      value->release();
    return true;
  }

  CPmcRequestState state_;
  std::vector<std::string> asked_;
  std::size_t taken_ = 0;
};

// Objects of the core are given back through release(), not delete, so the smart pointer needs its
// own deleter.
struct OidRelease {
  void operator()(IPmsOid* oid) const { oid->release(); }
};
using OidPtr = std::unique_ptr<IPmsOid, OidRelease>;

// Null comes back with a code in result: PMC_NO_VALUE for a missing name, otherwise whatever clone
// reported.
OidPtr clone_oid(const IPmsOid* oid, int* result) {
  if (oid == nullptr) {
    *result = PMC_NO_VALUE;
    return nullptr;
  }
  return OidPtr(oid->clone(result));
}

// A binding of a row lies inside its own column and past the name the
// request started from, and holds a value.
bool in_column(const IPmsVarBind* binding, const IPmsOid* column, const IPmsOid* previous) {
  // The name must extend the column, so the bare column name does not pass. It must also be
  // greater than the previous name: an agent that answers with the same or an earlier name would
  // otherwise keep the walk going round until the row limit.
  return binding != nullptr && binding->oid() != nullptr && !is_absent(binding->value()) &&
         binding->oid()->compare(column, nullptr) == PMS_OID_EXTENDS_OTHER &&
         compare_arcs(binding->oid(), previous) > 0;
}

// The bindings of a GETNEXT: each walked column from its last name, with a
// NULL value.
int set_request(IPmsPdu* pdu, const std::vector<std::size_t>& walked, const std::vector<OidPtr>& last) {
  // The new list is filled completely before it is put in the PDU, so a failure leaves the PDU as
  // it was.
  int result = PMS_OK;
  IPmsVarBindList* list = core_create_varbind_list(&result);
  if (list == nullptr) return result == PMS_OK ? PMS_NO_MEMORY : result;
  for (std::size_t c : walked) {
    IPmsOid* name = last[c]->clone(&result);
    if (name != nullptr) result = list->append_new(name, nullptr);
    if (result != PMS_OK) {
      list->release();
      return result;
    }
  }
  pdu->set_bindings(list);
  pdu->set_type(PMS_PDU_GETNEXT);
  // The same PDU carried the previous reply, so its error fields are cleared before it goes out
  // again as a request.
  pdu->set_error_status(0);
  pdu->set_error_index(0);
  return PMS_OK;
}

}  // namespace

// Each row of the walk holds one binding per column, in the order of the
// columns.  A binding of the reply that does not lie inside its column (an
// absent column answers with the next object the agent has), that does not
// move past the column's previous row or holds no value makes that cell
// absent: the column's own name with noSuchObject.  Such a column, and one
// that an SNMPv1 agent answers with noSuchName, takes no further part in the
// walk.  The first column decides where the table ends.
int CPmcGetData::get_data(IPmsPduList* rows, const char* column_text) {
  // Walks the table with one GETNEXT for each row, starting from the names added before. PMS_OK
  // with no new rows means that the first column had nothing to give; after a failure, rows keeps
  // those already appended.
  if (rows == nullptr || column_text == nullptr) return PMS_BAD_ARGUMENT;
  IPmsPdu* pdu = state_.pdu();
  IPmsSnmpTarget* target = state_.target();
  if (pdu == nullptr || target == nullptr) return PMS_BAD_ARGUMENT;
  CDispatcher dispatcher;
  if (dispatcher.code() != PMS_OK) return dispatcher.code();
  int result = PMS_OK;
  OidPtr first_column(core_create_oid_from_text(column_text, &result));
  if (first_column == nullptr) return result == PMS_OK ? PMS_BAD_ARGUMENT : result;

  // The columns are the names the walk starts from.
  IPmsVarBindList* start = pdu->bindings();
  std::size_t n = start == nullptr ? 0 : start->size();
  if (n == 0) return PMC_NO_VALUE;
  // Both hold one entry per column: columns stays fixed as the boundary to check against, last
  // moves on with each row. walked lists the indexes of the columns still asked for, in ascending
  // order, and its position matches the position in the request and the reply.
  std::vector<OidPtr> columns, last;
  std::vector<std::size_t> walked;
  try {
    for (std::size_t c = 0; c < n; ++c) {
      columns.push_back(clone_oid(start->at(c)->oid(), &result));
      if (columns.back() == nullptr) return result;
      last.push_back(clone_oid(start->at(c)->oid(), &result));
      if (last.back() == nullptr) return result;
      walked.push_back(c);
    }
  } catch (const std::bad_alloc&) {
    return PMS_NO_MEMORY;
  }
  // columns[0] stands for the column given: the first binding is checked
  // against that one.
  columns[0] = std::move(first_column);

  std::size_t count = 0;
  // Reaching the row limit ends the walk with PMS_OK and the rows so far. A turn that only drops a
  // column adds no row, but it shortens walked, so such turns run out.
  while (count < PMC_MAX_TABLE_WALK_ROWS) {
    result = set_request(pdu, walked, last);
    if (result != PMS_OK) break;
    result = dispatcher.get()->send_sync(pdu, target);
    if (result != PMS_OK) break;
    if (pdu->error_status() != 0) {
      // noSuchName: the end of an SNMPv1 agent's view for the column named;
      // for the first column the end of the table.  Anything else fails.
      std::size_t named = pdu->error_index();
      if (pdu->error_status() != 2) {
        result = PMC_NO_VALUE;
      } else if (named >= 2 && named <= walked.size()) {
        walked.erase(walked.begin() + static_cast<std::ptrdiff_t>(named - 1));
        continue;
      }
      break;
    }
    IPmsVarBindList* reply = pdu->bindings();
    std::size_t got = reply == nullptr ? 0 : reply->size();
    // Leaves with result still PMS_OK, because running past the first column is the normal end of
    // a table.
    if (got == 0 || !in_column(reply->at(0), columns[0].get(), last[0].get())) break;

    IPmsPdu* row = core_create_pdu(&result);
    if (row == nullptr) break;
    IPmsVarBindList* cells = core_create_varbind_list(&result);
    // Until set_bindings below, the cell list does not belong to the row and has to be released
    // separately; after it, releasing the row is enough.
    if (cells == nullptr || (result = row->assign_header(pdu)) != PMS_OK) {
      if (cells != nullptr) cells->release();
      row->release();
      break;
    }
    row->set_bindings(cells);
    std::vector<std::size_t> still;
    std::size_t place = 0;
    // Goes over all columns while place moves only on those asked for. With three columns and 0
    // and 2 walked, column 0 takes reply binding 0, column 1 gets an absent cell without using up
    // a binding, and column 2 takes binding 1.
    for (std::size_t c = 0; c < n && result == PMS_OK; ++c) {
      bool asked = place < walked.size() && walked[place] == c;
      IPmsVarBind* cell = asked && place < got ? reply->at(place) : nullptr;
      if (asked) ++place;
      if (cell != nullptr && in_column(cell, columns[c].get(), last[c].get())) {
        // The cell is cloned because the reply's list is replaced by the next request, while the
        // row lives on in the caller's list.
        IPmsVarBind* copy = cell->clone(&result);
        if (copy != nullptr) result = cells->append(copy);
        if (copy != nullptr && result != PMS_OK) copy->release();
        // Moves the column's starting point to the name just received; the next GETNEXT asks for
        // what follows it.
        if (result == PMS_OK) last[c] = clone_oid(cell->oid(), &result);
        if (result == PMS_OK) still.push_back(c);
      } else {
        IPmsOid* name = columns[c]->clone(&result);
        IPmsValue* absent = name == nullptr ? nullptr : core_create_value(PMS_TAG_NO_SUCH_OBJECT, &result);
        if (absent != nullptr)
          result = cells->append_new(name, absent);
        else if (name != nullptr)
          name->release();
      }
    }
    // On success the row belongs to the list and must not be touched here; on failure it is still
    // this method's to release.
    if (result == PMS_OK) result = rows->push_back(row);
    if (result != PMS_OK) {
      row->release();
      break;
    }
    ++count;
    // Columns that gave no cell in this row are missing from still and so drop out of the next
    // request.
    walked.swap(still);
  }
  return result;
}

namespace {

// The broadcast counterpart: the same request state and the same order of calls, but one request
// may bring answers from several devices, returned as a list of packets.
class CPmcFindDeviceSnmp final : public IPmcFindDeviceSnmp {
 public:
  void release() override { delete this; }
  int set_community(const char* community) override { return state_.set_community(community); }
  int init(const char* address, std::int32_t transport, std::uint16_t port, std::int32_t version,
           const PmcUsmSettingsBlock* settings, std::int32_t timeout_ms, std::int32_t retries,
           std::uint32_t max_size) override {
    return state_.init(address, transport, port, version, settings, timeout_ms, retries, max_size);
  }
  int add_oid_string(const char* oid) override {
    if (oid == nullptr) return PMS_BAD_ARGUMENT;
    // Device discovery asks for scalars only, so the instance .0 is always added.
    return state_.add_binding(std::string(oid) + ".0", nullptr);
  }
  int send_broad_cast(IPmsSnmpPacketList** out) override {
    if (out == nullptr || state_.pdu() == nullptr || state_.target() == nullptr) return PMS_BAD_ARGUMENT;
    state_.pdu()->set_type(PMS_PDU_GET);
    CDispatcher dispatcher;
    if (dispatcher.code() != PMS_OK) return dispatcher.code();
    IPmsSnmpPacketList* list = nullptr;
    int result = dispatcher.get()->send_broad_cast_sync(state_.pdu(), state_.target(), &list);
    // The caller's pointer is written only on success; after a failure it keeps its old value.
    if (result == PMS_OK) *out = list;
    return result;
  }
  int get_address_protocol(const char* address, std::int32_t* protocol) override {
    return pmc_get_address_protocol(address, protocol);
  }

 private:
  ~CPmcFindDeviceSnmp() override = default;
  CPmcRequestState state_;
};

}  // namespace

// Accepts the 32-bit number types and gives -1 for null and for other types. Unsigned values keep
// their bits: 2147483648 comes out as -2147483648, and 4294967295 as -1, the same number as for no
// value.
std::int32_t pmc_value_as_int32(const IPmsValue* value) {
  if (value == nullptr) return -1;
  switch (value->type()) {
    case PMS_TAG_INTEGER:
      return value->get_int32(nullptr);
    case PMS_TAG_COUNTER32:
    case PMS_TAG_GAUGE32:
    case PMS_TAG_TIMETICKS:
      return static_cast<std::int32_t>(value->get_uint32(nullptr));
    default:
      return -1;
  }
}

// The caller ends the object with release(). Init has to succeed before names can be added.
IPmcGetData* pmc_create_get_data(int* code) {
  IPmcGetData* object = new (std::nothrow) CPmcGetData;
  pms_set_err(code, object == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return object;
}

IPmcFindDeviceSnmp* pmc_create_find_device_snmp(int* code) {
  IPmcFindDeviceSnmp* object = new (std::nothrow) CPmcFindDeviceSnmp;
  pms_set_err(code, object == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return object;
}
