// Variable bindings, binding lists, PDUs, packets and targets: what an SNMP
// request or response is assembled from.  Plain data objects with one owner
// each, destroyed with release(): a packet owns its PDU and target, a PDU its
// binding list, time stamp and enterprise, a list its bindings, a binding its
// OID and value, a target a copy of its address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pms_pool.h"
#include "prnmgr/core/pmc_string.h"
#include "prnmgr/core/pms_value.h"

// PDU type numbers.
constexpr std::int32_t PMS_PDU_NONE = -1;
constexpr std::int32_t PMS_PDU_GET = 0;
constexpr std::int32_t PMS_PDU_GETNEXT = 1;
constexpr std::int32_t PMS_PDU_RESPONSE = 2;
constexpr std::int32_t PMS_PDU_SET = 3;
constexpr std::int32_t PMS_PDU_TRAP = 4;
constexpr std::int32_t PMS_PDU_GETBULK = 5;
constexpr std::int32_t PMS_PDU_INFORM = 6;
constexpr std::int32_t PMS_PDU_REPORT = 8;

// Message versions written by the codec.
constexpr std::int32_t PMS_VERSION_1 = 0;
constexpr std::int32_t PMS_VERSION_2C = 1;
constexpr std::int32_t PMS_VERSION_3 = 2;

// Per-binding status of the bindings of an error response that are not the
// one the error index names.
constexpr std::int32_t PMS_BINDING_NOT_NAMED = 100;

// Target kinds and query codes.
constexpr std::int32_t PMS_TARGET_COMMUNITY = 0;
constexpr std::int32_t PMS_TARGET_USM = 1;
constexpr std::int32_t PMS_TQ_TARGET = 0;
constexpr std::int32_t PMS_TQ_COMMON = 1;
constexpr std::int32_t PMS_TQ_COMMUNITY = 2;
constexpr std::int32_t PMS_TQ_COMMUNITY_2 = 3;
constexpr std::int32_t PMS_TQ_USM = 4;
constexpr std::int32_t PMS_TQ_USM_2 = 5;

// Longest SNMPv3 user name.
constexpr std::size_t PMS_MAX_USER_NAME = 32;

class IPmsVarBind {
 public:
  virtual void release() = 0;
  virtual IPmsVarBind* clone(int* err) const = 0;
  virtual bool equals(const IPmsVarBind* other) const = 0;
  // Releases what the binding held and takes both; a null value becomes NULL.
  virtual int set(IPmsOid* oid, IPmsValue* value) = 0;
  virtual int set_binding(IPmsOid* oid, IPmsValue* value) = 0;
  // Hands OID and value out; a null out place releases that object.
  virtual void detach(IPmsOid** oid_out, IPmsValue** value_out) = 0;
  virtual void set_oid(IPmsOid* oid) = 0;
  virtual void set_value(IPmsValue* value) = 0;
  virtual IPmsOid* oid() const = 0;
  virtual IPmsValue* value() const = 0;
  virtual std::int32_t status() const = 0;
  virtual void set_status(std::int32_t status) = 0;

 protected:
  virtual ~IPmsVarBind() = default;
};

class IPmsVarBindList {
 public:
  virtual void release() = 0;
  virtual IPmsVarBindList* clone(int* status) const = 0;
  virtual bool equals(const IPmsVarBindList* other) const = 0;
  virtual std::size_t size() const = 0;
  virtual int append_new(IPmsOid* oid, IPmsValue* value) = 0;
  virtual int append(IPmsVarBind* binding) = 0;
  virtual int prepend_new(IPmsOid* oid, IPmsValue* value) = 0;
  virtual int prepend(IPmsVarBind* binding) = 0;
  virtual int remove(std::size_t index, IPmsVarBind** out) = 0;
  // Non-zero when a binding was taken.
  virtual int take_first_parts(IPmsOid** oid_out, IPmsValue** value_out) = 0;
  virtual IPmsVarBind* pop_front() = 0;
  virtual IPmsVarBind* at(std::size_t index) const = 0;
  virtual IPmsVarBindList* copy_range(std::size_t start, std::size_t count, int* status) const = 0;
  virtual IPmsVarBindList* take_front(std::size_t count, int* status) = 0;
  // The binding at the 1-based position gets the status, every other 100.
  virtual void mark_error(std::int32_t status, std::size_t index) = 0;
  virtual void mark_all(std::int32_t status) = 0;

 protected:
  virtual ~IPmsVarBindList() = default;
};

class IPmsPdu {
 public:
  virtual void release() = 0;
  virtual void reset() = 0;
  virtual IPmsPdu* clone(int* err) const = 0;
  virtual int assign(const IPmsPdu* other) = 0;
  virtual int assign_header(const IPmsPdu* other) = 0;
  virtual bool equals(const IPmsPdu* other) const = 0;
  virtual std::int32_t type() const = 0;
  virtual void set_type(std::int32_t type) = 0;
  virtual IPmsVarBindList* bindings() const = 0;
  virtual void set_bindings(IPmsVarBindList* list) = 0;
  virtual IPmsVarBindList* take_bindings() = 0;
  virtual int add_binding(IPmsOid* oid, IPmsValue* value) = 0;
  virtual int add_varbind(IPmsVarBind* binding) = 0;
  virtual int insert_binding(IPmsOid* oid, IPmsValue* value) = 0;
  virtual int insert_varbind(IPmsVarBind* binding) = 0;
  // Non-zero when a binding was taken.
  virtual int take_first_binding(IPmsOid** oid_out, IPmsValue** value_out) = 0;
  virtual IPmsVarBind* take_first_varbind() = 0;
  virtual std::int32_t request_id() const = 0;
  virtual std::int32_t error_status() const = 0;
  virtual std::size_t error_index() const = 0;
  virtual void set_request_id(std::int32_t id) = 0;
  virtual void set_error_status(std::int32_t status) = 0;
  virtual void set_error_index(std::size_t index) = 0;
  virtual IPmsValue* time_stamp() const = 0;
  virtual IPmsOid* enterprise() const = 0;
  virtual IPmsValue* take_time_stamp() = 0;
  virtual IPmsOid* take_enterprise() = 0;
  // -2 unless a TimeTicks value.
  virtual int set_time_stamp(IPmsValue* value) = 0;
  // -2 unless an OID value.
  virtual int set_enterprise(IPmsValue* value) = 0;

 protected:
  virtual ~IPmsPdu() = default;
};

class CPmsCommunityTarget;
class CPmsUsmTarget;

class IPmsSnmpTargetVisitor {
 public:
  virtual int visit_community_target(CPmsCommunityTarget* target) = 0;
  virtual int visit_usm_target(CPmsUsmTarget* target) = 0;

 protected:
  virtual ~IPmsSnmpTargetVisitor() = default;
};

class IPmsSnmpTarget {
 public:
  virtual int accept(IPmsSnmpTargetVisitor* visitor) = 0;
  virtual void release() = 0;
  virtual void reset() = 0;
  virtual IPmsSnmpTarget* clone(int* err) const = 0;
  virtual int assign(const IPmsSnmpTarget* other) = 0;
  virtual bool equals(const IPmsSnmpTarget* other) const = 0;
  virtual std::int32_t kind() const = 0;
  virtual void query(std::int32_t code, void** out) const = 0;
  virtual void set_version(std::int32_t version) = 0;
  virtual void set_timeout(std::int32_t milliseconds) = 0;
  virtual void set_retries(std::int32_t retries) = 0;
  virtual void set_max_size(std::size_t bytes) = 0;
  virtual void set_port(std::uint16_t port) = 0;
  virtual std::int32_t version() const = 0;
  virtual std::int32_t timeout() const = 0;
  virtual std::int32_t retries() const = 0;
  virtual std::size_t max_size() const = 0;
  virtual std::uint16_t port() const = 0;
  // Holds a copy made by the address; null leaves none.
  virtual int set_address(IPmcNetworkAddress* address) = 0;
  virtual IPmcNetworkAddress* address() const = 0;

 protected:
  virtual ~IPmsSnmpTarget() = default;
};

class IPmsSnmpPacket {
 public:
  virtual void release() = 0;
  virtual IPmsSnmpPacket* clone(int* err) const = 0;
  virtual bool equals(const IPmsSnmpPacket* other) const = 0;
  virtual void set_target(IPmsSnmpTarget* target) = 0;
  virtual void set_pdu(IPmsPdu* pdu) = 0;
  virtual IPmsSnmpTarget* take_target() = 0;
  virtual IPmsPdu* take_pdu() = 0;
  virtual IPmsSnmpTarget* target() const = 0;
  virtual IPmsPdu* pdu() const = 0;

 protected:
  virtual ~IPmsSnmpPacket() = default;
};

// The common part of both target classes.
class CPmsSnmpTarget : public IPmsSnmpTarget, public CPmsPooled {
 public:
  void set_version(std::int32_t version) override { version_ = version; }
  void set_timeout(std::int32_t milliseconds) override { timeout_ = milliseconds; }
  void set_retries(std::int32_t retries) override { retries_ = retries; }
  void set_max_size(std::size_t bytes) override { max_size_ = bytes; }
  void set_port(std::uint16_t port) override { port_ = port; }
  std::int32_t version() const override { return version_; }
  std::int32_t timeout() const override { return timeout_; }
  std::int32_t retries() const override { return retries_; }
  std::size_t max_size() const override { return max_size_; }
  std::uint16_t port() const override { return port_; }
  int set_address(IPmcNetworkAddress* address) override;
  IPmcNetworkAddress* address() const override { return address_; }

 protected:
  ~CPmsSnmpTarget() override;
  // Copies address, version, timeout, retries, message size and port.
  int assign_common(const IPmsSnmpTarget* other);

 private:
  std::int32_t version_ = -1;
  std::int32_t timeout_ = -1;
  std::int32_t retries_ = 0;
  std::size_t max_size_ = 0;
  IPmcNetworkAddress* address_ = nullptr;
  std::uint16_t port_ = 0;
};

// The target of SNMPv1 and SNMPv2c.
class CPmsCommunityTarget final : public CPmsSnmpTarget {
 public:
  int accept(IPmsSnmpTargetVisitor* visitor) override;
  void release() override;
  void reset() override;
  CPmsCommunityTarget* clone(int* err) const override;
  int assign(const IPmsSnmpTarget* other) override;
  bool equals(const IPmsSnmpTarget* other) const override;
  std::int32_t kind() const override { return PMS_TARGET_COMMUNITY; }
  void query(std::int32_t code, void** out) const override;

  // A copy of the text; null leaves none; -3 when memory runs out.
  int set_community(const char* community);
  // The first `length` bytes of the text (no NUL among them).
  int set_community(const char* text, std::size_t length);
  const char* community() const { return community_; }

  CPmsCommunityTarget() = default;
  CPmsCommunityTarget(const CPmsCommunityTarget&) = delete;
  CPmsCommunityTarget& operator=(const CPmsCommunityTarget&) = delete;

 protected:
  ~CPmsCommunityTarget() override;

 private:
  void free_community();

  char* community_ = nullptr;
  char short_community_[32];
};

class IPmsUsmTarget {
 public:
  virtual const char* user_name() const = 0;
  virtual std::int32_t security_level() const = 0;
  virtual std::int32_t auth_protocol() const = 0;
  virtual std::int32_t priv_protocol() const = 0;
  virtual const char* auth_pass_phrase() const = 0;
  virtual const char* priv_pass_phrase() const = 0;
  virtual const char* context_name() const = 0;
  virtual IPmsString* engine_id() const = 0;
  // At most 32 characters (else -2); null stores the empty name.
  virtual int set_user_name(const char* name) = 0;
  virtual int set_security_level(std::int32_t level) = 0;
  virtual int set_auth_protocol(std::int32_t protocol) = 0;
  virtual int set_priv_protocol(std::int32_t protocol) = 0;
  virtual int set_auth_pass_phrase(const char* phrase) = 0;
  virtual int set_priv_pass_phrase(const char* phrase) = 0;
  virtual int set_context_name(const char* name) = 0;
  virtual int set_engine_id(const std::uint8_t* bytes, std::size_t length) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IPmsUsmTarget() = default;
};

// The target of SNMPv3 (user-based security model).
class CPmsUsmTarget final : public CPmsSnmpTarget, public IPmsUsmTarget {
 public:
  CPmsUsmTarget();
  int accept(IPmsSnmpTargetVisitor* visitor) override;
  void release() override;
  void reset() override {}
  CPmsUsmTarget* clone(int* err) const override;
  int assign(const IPmsSnmpTarget* other) override;
  bool equals(const IPmsSnmpTarget* other) const override;
  std::int32_t kind() const override { return PMS_TARGET_USM; }
  void query(std::int32_t code, void** out) const override;

  const char* user_name() const override { return user_name_.c_str(); }
  std::int32_t security_level() const override { return security_level_; }
  std::int32_t auth_protocol() const override { return auth_protocol_; }
  std::int32_t priv_protocol() const override { return priv_protocol_; }
  const char* auth_pass_phrase() const override { return auth_pass_phrase_.c_str(); }
  const char* priv_pass_phrase() const override { return priv_pass_phrase_.c_str(); }
  const char* context_name() const override { return context_name_.c_str(); }
  IPmsString* engine_id() const override { return engine_id_; }
  int set_user_name(const char* name) override;
  int set_security_level(std::int32_t level) override;
  int set_auth_protocol(std::int32_t protocol) override;
  int set_priv_protocol(std::int32_t protocol) override;
  int set_auth_pass_phrase(const char* phrase) override;
  int set_priv_pass_phrase(const char* phrase) override;
  int set_context_name(const char* name) override;
  int set_engine_id(const std::uint8_t* bytes, std::size_t length) override;

  bool ready() const { return engine_id_ != nullptr; }

 protected:
  ~CPmsUsmTarget() override;

 private:
  CPmcString user_name_;
  std::int32_t security_level_ = 0;
  std::int32_t auth_protocol_ = 0;
  std::int32_t priv_protocol_ = 0;
  CPmcString auth_pass_phrase_;
  CPmcString priv_pass_phrase_;
  CPmcString context_name_;
  IPmsString* engine_id_ = nullptr;
};

// Factories (err may be null).
IPmsVarBind* core_create_varbind(int* err);
IPmsPdu* core_create_pdu(int* err);
IPmsSnmpPacket* core_create_packet(int* err);
IPmsVarBindList* core_create_varbind_list(int* err);

// Bindings released with an OID and a small value attached are kept by the
// thread, up to 128, for the decoder: it decodes a message's bindings into
// them as it decodes a reply into the request's own bindings, instead of
// making a binding, OID and value for each.  A binding list released whole
// keeps its bindings beside it while the thread keeps the list; they count
// among the thread's.  A kept binding comes with status 0 and the OID and
// value it had (or null when none is kept).  Builds with a sanitizer keep
// none unless a test turns keeping on, so that the sanitizer sees each
// object's life.
IPmsVarBind* pms_take_kept_binding();
void pms_set_binding_keeping(bool on);
CPmsCommunityTarget* core_create_community_target(int* err);
CPmsUsmTarget* core_create_usm_target(int* err);
// Kind 0 (community) only; any other kind -2.
IPmsSnmpTarget* core_create_target(std::int32_t kind, int* err);
