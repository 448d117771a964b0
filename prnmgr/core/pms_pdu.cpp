// PDUs and packets.
#include <new>

#include "prnmgr/core/pms_list.h"
#include "prnmgr/core/pms_pool.h"
#include "prnmgr/core/pms_snmp.h"

namespace {

bool same_value(const IPmsValue* a, const IPmsValue* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->equals(b);
}

bool same_oid(const IPmsOid* a, const IPmsOid* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->as_value()->equals(b->as_value());
}

class CPmsPdu final : public IPmsPdu, public CPmsPooled {
 public:
  ~CPmsPdu() override { drop_parts(); }

  void release() override { delete this; }

  void reset() override {
    drop_parts();
    type_ = PMS_PDU_NONE;
    error_status_ = -1;
    error_index_ = 0;
  }

  IPmsPdu* clone(int* err) const override {
    CPmsPdu* copy = new (std::nothrow) CPmsPdu;
    if (copy == nullptr) {
      pms_set_err(err, PMS_NO_MEMORY);
      return nullptr;
    }
    int result = copy->assign(this);
    pms_set_err(err, result);
    if (result != PMS_OK) {
      copy->release();
      return nullptr;
    }
    return copy;
  }

  int assign(const IPmsPdu* other) override {
    if (other == nullptr) return PMS_BAD_ARGUMENT;
    if (other == this) return PMS_OK;
    int result = assign_header(other);
    if (result != PMS_OK) return result;
    IPmsVarBindList* list = nullptr;
    if (other->bindings() != nullptr) {
      list = other->bindings()->clone(&result);
      if (list == nullptr) return result;
    }
    set_bindings(list);
    return PMS_OK;
  }

  int assign_header(const IPmsPdu* other) override {
    if (other == nullptr) return PMS_BAD_ARGUMENT;
    if (other == this) return PMS_OK;
    type_ = other->type();
    request_id_ = other->request_id();
    error_status_ = other->error_status();
    error_index_ = other->error_index();
    int err = PMS_OK;
    IPmsValue* stamp = nullptr;
    IPmsOid* enterprise = nullptr;
    if (other->time_stamp() != nullptr && (stamp = other->time_stamp()->clone(&err)) == nullptr) return err;
    if (other->enterprise() != nullptr && (enterprise = other->enterprise()->clone(&err)) == nullptr) {
      if (stamp != nullptr) stamp->release();
      return err;
    }
    if (stamp != nullptr) {
      if (time_stamp_ != nullptr) time_stamp_->release();
      time_stamp_ = stamp;
    }
    if (enterprise != nullptr) {
      if (enterprise_ != nullptr) enterprise_->release();
      enterprise_ = enterprise;
    }
    return PMS_OK;
  }

  bool equals(const IPmsPdu* other) const override {
    if (other == nullptr || type_ == PMS_PDU_NONE || other->type() != type_) return false;
    if (type_ == PMS_PDU_TRAP) {
      if (!same_value(time_stamp_, other->time_stamp()) || !same_oid(enterprise_, other->enterprise())) return false;
    } else if (request_id_ != other->request_id() || error_status_ != other->error_status() ||
               error_index_ != other->error_index()) {
      return false;
    }
    const IPmsVarBindList* theirs = other->bindings();
    if (bindings_ == nullptr || theirs == nullptr) return bindings_ == theirs;
    return bindings_->equals(theirs);
  }

  std::int32_t type() const override { return type_; }
  void set_type(std::int32_t type) override { type_ = type; }
  IPmsVarBindList* bindings() const override { return bindings_; }

  void set_bindings(IPmsVarBindList* list) override {
    if (bindings_ != nullptr && bindings_ != list) bindings_->release();
    bindings_ = list;
  }

  IPmsVarBindList* take_bindings() override {
    IPmsVarBindList* list = bindings_;
    bindings_ = nullptr;
    return list;
  }

  int add_binding(IPmsOid* oid, IPmsValue* value) override {
    int result = ensure_list();
    return result != PMS_OK ? result : bindings_->append_new(oid, value);
  }
  int add_varbind(IPmsVarBind* binding) override {
    int result = ensure_list();
    return result != PMS_OK ? result : bindings_->append(binding);
  }
  int insert_binding(IPmsOid* oid, IPmsValue* value) override {
    int result = ensure_list();
    return result != PMS_OK ? result : bindings_->prepend_new(oid, value);
  }
  int insert_varbind(IPmsVarBind* binding) override {
    int result = ensure_list();
    return result != PMS_OK ? result : bindings_->prepend(binding);
  }

  int take_first_binding(IPmsOid** oid_out, IPmsValue** value_out) override {
    if (bindings_ == nullptr) return 0;
    return bindings_->take_first_parts(oid_out, value_out);
  }

  IPmsVarBind* take_first_varbind() override { return bindings_ == nullptr ? nullptr : bindings_->pop_front(); }

  std::int32_t request_id() const override { return request_id_; }
  std::int32_t error_status() const override { return error_status_; }
  std::size_t error_index() const override { return error_index_; }
  void set_request_id(std::int32_t id) override { request_id_ = id; }
  void set_error_status(std::int32_t status) override { error_status_ = status; }
  void set_error_index(std::size_t index) override { error_index_ = index; }
  IPmsValue* time_stamp() const override { return time_stamp_; }
  IPmsOid* enterprise() const override { return enterprise_; }

  IPmsValue* take_time_stamp() override {
    IPmsValue* v = time_stamp_;
    time_stamp_ = nullptr;
    return v;
  }

  IPmsOid* take_enterprise() override {
    IPmsOid* o = enterprise_;
    enterprise_ = nullptr;
    return o;
  }

  int set_time_stamp(IPmsValue* value) override {
    if (value == nullptr || value->type() != PMS_TAG_TIMETICKS) return PMS_BAD_ARGUMENT;
    if (time_stamp_ != nullptr && time_stamp_ != value) time_stamp_->release();
    time_stamp_ = value;
    return PMS_OK;
  }

  int set_enterprise(IPmsValue* value) override {
    if (value == nullptr || value->type() != PMS_TAG_OID) return PMS_BAD_ARGUMENT;
    void* raw = nullptr;
    value->query(PMS_QI_OID_SHORT, &raw);
    IPmsOid* oid = static_cast<IPmsOid*>(raw);
    if (oid == nullptr) return PMS_BAD_ARGUMENT;
    if (enterprise_ != nullptr && enterprise_ != oid) enterprise_->release();
    enterprise_ = oid;
    return PMS_OK;
  }

 private:
  int ensure_list() {
    if (bindings_ != nullptr) return PMS_OK;
    int err = PMS_OK;
    bindings_ = core_create_varbind_list(&err);
    return err;
  }

  void drop_parts() {
    if (bindings_ != nullptr) bindings_->release();
    if (time_stamp_ != nullptr) time_stamp_->release();
    if (enterprise_ != nullptr) enterprise_->release();
    bindings_ = nullptr;
    time_stamp_ = nullptr;
    enterprise_ = nullptr;
  }

  std::int32_t type_ = PMS_PDU_NONE;
  IPmsVarBindList* bindings_ = nullptr;
  std::int32_t request_id_ = 0;
  std::int32_t error_status_ = 0;
  std::size_t error_index_ = 0;
  IPmsValue* time_stamp_ = nullptr;
  IPmsOid* enterprise_ = nullptr;
};

class CPmsSnmpPacket final : public IPmsSnmpPacket, public CPmsPooled {
 public:
  ~CPmsSnmpPacket() override {
    if (pdu_ != nullptr) pdu_->release();
    if (target_ != nullptr) target_->release();
  }

  void release() override { delete this; }

  IPmsSnmpPacket* clone(int* err) const override {
    CPmsSnmpPacket* copy = new (std::nothrow) CPmsSnmpPacket;
    if (copy == nullptr) {
      pms_set_err(err, PMS_NO_MEMORY);
      return nullptr;
    }
    int e = PMS_OK;
    if (target_ != nullptr && (copy->target_ = target_->clone(&e)) == nullptr) {
      copy->release();
      pms_set_err(err, e);
      return nullptr;
    }
    if (pdu_ != nullptr && (copy->pdu_ = pdu_->clone(&e)) == nullptr) {
      copy->release();
      pms_set_err(err, e);
      return nullptr;
    }
    pms_set_err(err, PMS_OK);
    return copy;
  }

  bool equals(const IPmsSnmpPacket* other) const override {
    if (other == nullptr) return false;
    IPmsPdu* p = other->pdu();
    bool pdus = (pdu_ == nullptr || p == nullptr) ? pdu_ == p : pdu_->equals(p);
    IPmsSnmpTarget* t = other->target();
    bool targets = (target_ == nullptr || t == nullptr) ? target_ == t : target_->equals(t);
    return pdus && targets;
  }

  void set_target(IPmsSnmpTarget* target) override {
    if (target_ != nullptr && target_ != target) target_->release();
    target_ = target;
  }

  void set_pdu(IPmsPdu* pdu) override {
    if (pdu_ != nullptr && pdu_ != pdu) pdu_->release();
    pdu_ = pdu;
  }

  IPmsSnmpTarget* take_target() override {
    IPmsSnmpTarget* t = target_;
    target_ = nullptr;
    return t;
  }

  IPmsPdu* take_pdu() override {
    IPmsPdu* p = pdu_;
    pdu_ = nullptr;
    return p;
  }

  IPmsSnmpTarget* target() const override { return target_; }
  IPmsPdu* pdu() const override { return pdu_; }

 private:
  IPmsPdu* pdu_ = nullptr;
  IPmsSnmpTarget* target_ = nullptr;
};

}  // namespace

IPmsPdu* core_create_pdu(int* err) {
  IPmsPdu* pdu = new (std::nothrow) CPmsPdu;
  pms_set_err(err, pdu == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return pdu;
}

IPmsSnmpPacket* core_create_packet(int* err) {
  IPmsSnmpPacket* packet = new (std::nothrow) CPmsSnmpPacket;
  pms_set_err(err, packet == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return packet;
}

IPmsSnmpPacketList* core_create_packet_list(int* err) { return pms_create_releasing_list<IPmsSnmpPacket>(err); }

IPmsPduList* pmc_create_value_list(int* err) { return pms_create_releasing_list<IPmsPdu>(err); }
