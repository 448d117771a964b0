#include "prnmgr/core/pmc_requests.h"

#include <cstring>
#include <new>
#include <string>

#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pmc_network_manager.h"
#include "prnmgr/core/pms_session.h"

namespace {

bool is_exception(const IPmsValue* value) {
  if (value == nullptr) return true;
  std::int32_t t = value->type();
  return t == PMS_TAG_NO_SUCH_OBJECT || t == PMS_TAG_NO_SUCH_INSTANCE || t == PMS_TAG_END_OF_MIB_VIEW;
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

// A value as a 32-bit integer: INTEGER, or the unsigned numbers as their
// bits; -7 for anything else.
int integer_of(const IPmsValue* value, std::int32_t* out) {
  if (value == nullptr || is_exception(value)) return PMC_NO_VALUE;
  int err = PMS_OK;
  switch (value->type()) {
    case PMS_TAG_INTEGER:
      *out = value->get_int32(&err);
      break;
    case PMS_TAG_COUNTER32:
    case PMS_TAG_GAUGE32:
    case PMS_TAG_TIMETICKS:
      *out = static_cast<std::int32_t>(value->get_uint32(&err));
      break;
    default:
      return PMC_NO_VALUE;
  }
  return err == PMS_OK ? PMS_OK : PMC_NO_VALUE;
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
  int code() const { return session_ == nullptr ? (code_ == PMS_OK ? PMS_NO_MEMORY : code_) : PMS_OK; }

 private:
  int code_ = PMS_OK;
  IPmsSession* session_;
};

// What both request objects hold: the request PDU, the target and the
// printer's address.
class CPmcRequestState {
 public:
  ~CPmcRequestState() { release_members(); }

  int set_community(const char* community) {
    if (community == nullptr) community = "";
    std::size_t n = std::strlen(community);
    if (n > PMC_MAX_COMMUNITY) n = PMC_MAX_COMMUNITY;
    community_.assign(community, n);
    return PMS_OK;
  }

  int init(const char* address_text, std::int32_t transport, std::uint16_t port, std::int32_t version,
           const PmcUsmSettingsBlock* settings, std::int32_t timeout_ms, std::int32_t retries, std::uint32_t max_size) {
    release_members();
    int result = PMS_OK;
    address_ = pmc_create_network_address(&result);
    if (address_ == nullptr) return result;
    result = address_->set(address_text, transport, port);
    if (result != PMS_OK) return result;
    std::int32_t used = address_->get_protocol();
    bool udp = used == IPmcNetworkAddress::PROTOCOL_UDP_IPV4 || used == IPmcNetworkAddress::PROTOCOL_UDP_IPV6;
    std::uint32_t limit = udp ? 1400 : 546;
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

  int get_text(char* buffer, std::size_t capacity) override {
    if (buffer == nullptr || capacity == 0) return PMS_BAD_ARGUMENT;
    IPmsValue* value = nullptr;
    int result = get_first(&value);
    if (result != PMS_OK) return result;
    IPmsString* text = value->to_string(&result);
    value->release();
    if (text == nullptr) return result;
    if (result == PMS_OK && text->length() != 0) {
      std::size_t n = text->length() < capacity - 1 ? text->length() : capacity - 1;
      std::memcpy(buffer, text->text(), n);
      buffer[n] = '\0';
    }
    text->release();
    return result == PMS_OK ? PMS_OK : PMC_NO_VALUE;
  }

  int get_integers(std::int32_t* values, std::int32_t count) override {
    if (values == nullptr || count < 0) return PMS_BAD_ARGUMENT;
    int result = state_.exchange(PMS_PDU_GET);
    if (result != PMS_OK) return result;
    if (state_.pdu()->error_status() != 0) return PMC_NO_VALUE;
    for (std::int32_t i = 0; i < count; ++i) {
      IPmsValue* value = nullptr;
      if (!state_.pdu()->take_first_binding(nullptr, &value)) return PMC_NO_VALUE;
      std::int32_t number = 0;
      result = integer_of(value, &number);
      if (value != nullptr) value->release();
      if (result != PMS_OK) return result;
      values[i] = number;
    }
    return PMS_OK;
  }

  int get_integer(std::int32_t* out) override {
    if (out == nullptr) return PMS_BAD_ARGUMENT;
    IPmsValue* value = nullptr;
    int result = get_first(&value);
    if (result != PMS_OK) return result;
    std::int32_t number = 0;
    result = integer_of(value, &number);
    value->release();
    if (result == PMS_OK) *out = number;
    return result;
  }

  int get_address_protocol(const char* address, std::int32_t* protocol) override {
    return pmc_get_address_protocol(address, protocol);
  }

 private:
  ~CPmcGetData() override = default;

  // GET, then the first reply value (owned by the caller): -7 for an error
  // status, a missing binding or an exception value.
  int get_first(IPmsValue** out) {
    int result = state_.exchange(PMS_PDU_GET);
    if (result != PMS_OK) return result;
    if (state_.pdu()->error_status() != 0) return PMC_NO_VALUE;
    IPmsValue* value = nullptr;
    if (!state_.pdu()->take_first_binding(nullptr, &value) || value == nullptr) return PMC_NO_VALUE;
    if (is_exception(value)) {
      value->release();
      return PMC_NO_VALUE;
    }
    *out = value;
    return PMS_OK;
  }

  CPmcRequestState state_;
};

int CPmcGetData::get_data(IPmsPduList* rows, const char* column_text) {
  if (rows == nullptr || column_text == nullptr) return PMS_BAD_ARGUMENT;
  IPmsPdu* pdu = state_.pdu();
  IPmsSnmpTarget* target = state_.target();
  if (pdu == nullptr || target == nullptr) return PMS_BAD_ARGUMENT;
  CDispatcher dispatcher;
  if (dispatcher.code() != PMS_OK) return dispatcher.code();
  int result = PMS_OK;
  IPmsOid* column = core_create_oid_from_text(column_text, &result);
  if (column == nullptr) return result == PMS_OK ? PMS_BAD_ARGUMENT : result;

  for (std::size_t row = 0; row < PMC_MAX_TABLE_WALK_ROWS; ++row) {
    // The name the request starts from, to see the reply move past it.
    IPmsVarBind* sent = pdu->bindings() == nullptr ? nullptr : pdu->bindings()->at(0);
    if (sent == nullptr || sent->oid() == nullptr) {
      result = PMC_NO_VALUE;
      break;
    }
    IPmsOid* previous = sent->oid()->clone(&result);
    if (previous == nullptr) break;
    pdu->set_type(PMS_PDU_GETNEXT);
    result = dispatcher.get()->send_sync(pdu, target);
    if (result != PMS_OK) {
      previous->release();
      break;
    }
    IPmsVarBind* first = pdu->bindings() == nullptr ? nullptr : pdu->bindings()->at(0);
    if (pdu->error_status() != 0) {
      // noSuchName is the end of an SNMPv1 agent's view; anything else fails.
      result = pdu->error_status() == 2 ? PMS_OK : PMC_NO_VALUE;
      previous->release();
      break;
    }
    if (first == nullptr || first->oid() == nullptr) {
      result = PMC_NO_VALUE;
      previous->release();
      break;
    }
    bool inside = first->oid()->compare(column, nullptr) == PMS_OID_EXTENDS_OTHER;
    bool advanced = compare_arcs(first->oid(), previous) > 0;
    previous->release();
    if (!inside || !advanced || is_exception(first->value())) {
      result = PMS_OK;
      break;
    }
    IPmsPdu* copy = pdu->clone(&result);
    if (copy == nullptr) break;
    result = rows->push_back(copy);
    if (result != PMS_OK) {
      copy->release();
      break;
    }
    // The next request starts from the names of this reply, with NULL values.
    IPmsVarBindList* list = pdu->bindings();
    for (std::size_t i = 0; i < list->size(); ++i) {
      IPmsValue* null_value = core_create_value(PMS_TAG_NULL, &result);
      if (null_value == nullptr) break;
      list->at(i)->set_value(null_value);
    }
    if (result != PMS_OK) break;
    pdu->set_error_status(0);
    pdu->set_error_index(0);
  }
  column->release();
  return result;
}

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
    return state_.add_binding(std::string(oid) + ".0", nullptr);
  }
  int send_broad_cast(IPmsSnmpPacketList** out) override {
    if (out == nullptr || state_.pdu() == nullptr || state_.target() == nullptr) return PMS_BAD_ARGUMENT;
    state_.pdu()->set_type(PMS_PDU_GET);
    CDispatcher dispatcher;
    if (dispatcher.code() != PMS_OK) return dispatcher.code();
    IPmsSnmpPacketList* list = nullptr;
    int result = dispatcher.get()->send_broad_cast_sync(state_.pdu(), state_.target(), &list);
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
