// The core's bindings, binding lists and PDUs: the only classes behind
// IPmsVarBind, IPmsVarBindList and IPmsPdu (the factories of pms_snmp.h make
// every one), declared here so that the codec reaches their parts with direct
// calls instead of virtual ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "prnmgr/core/pms_pool.h"
#include "prnmgr/core/pms_snmp.h"

class CPmsVarBind;
class CPmsVarBindList;

// The thread keeps this many released bindings (alone or as the spares of
// its kept list), each with a value of at most this many bytes (or arcs), and
// one empty list with room for them.
constexpr std::uint32_t kPmsKeptBindings = 128;
constexpr std::size_t kPmsKeptValueSize = 128;
// Keeps the released binding (or list) for the next one made; false when the
// thread keeps no more.
bool pms_keep_binding(CPmsVarBind* binding);
bool pms_keep_list(CPmsVarBindList* list);

class CPmsVarBind final : public IPmsVarBind, public CPmsPooled {
 public:
  ~CPmsVarBind() override {
    if (oid_ != nullptr) oid_->release();
    if (value_ != nullptr) value_->release();
  }

  void release() override {
    if (keepable() && pms_keep_binding(this)) return;
    delete this;
  }

  // Whether the thread may keep the binding: it has an OID and a small value.
  bool keepable() const { return oid_ != nullptr && value_ != nullptr && value_->size() <= kPmsKeptValueSize; }

  CPmsVarBind* next_kept_ = nullptr;

  IPmsVarBind* clone(int* err) const override {
    CPmsVarBind* copy = new (std::nothrow) CPmsVarBind;
    if (copy == nullptr) {
      pms_set_err(err, PMS_NO_MEMORY);
      return nullptr;
    }
    int e = PMS_OK;
    if (oid_ != nullptr && (copy->oid_ = oid_->clone(&e)) == nullptr) {
      copy->release();
      pms_set_err(err, e);
      return nullptr;
    }
    if (value_ != nullptr && (copy->value_ = value_->clone(&e)) == nullptr) {
      copy->release();
      pms_set_err(err, e);
      return nullptr;
    }
    copy->status_ = status_;
    pms_set_err(err, PMS_OK);
    return copy;
  }

  bool equals(const IPmsVarBind* other) const override {
    if (other == nullptr) return false;
    IPmsValue* v = other->value();
    bool values = (value_ == nullptr && v == nullptr) || (value_ != nullptr && value_->equals(v));
    IPmsOid* o = other->oid();
    bool oids = (oid_ == nullptr && o == nullptr) ||
                (oid_ != nullptr && o != nullptr && oid_->as_value()->equals(o->as_value()));
    return values && oids && status_ == other->status();
  }

  int set(IPmsOid* oid, IPmsValue* value) override {
    set_oid(oid);
    if (value == nullptr) {
      int err = PMS_OK;
      value = core_create_value(PMS_TAG_NULL, &err);
      set_value(value);
      return err;
    }
    set_value(value);
    return PMS_OK;
  }

  int set_binding(IPmsOid* oid, IPmsValue* value) override { return set(oid, value); }

  void detach(IPmsOid** oid_out, IPmsValue** value_out) override {
    if (oid_out != nullptr)
      *oid_out = oid_;
    else if (oid_ != nullptr)
      oid_->release();
    if (value_out != nullptr)
      *value_out = value_;
    else if (value_ != nullptr)
      value_->release();
    oid_ = nullptr;
    value_ = nullptr;
  }

  void set_oid(IPmsOid* oid) override {
    if (oid_ != nullptr && oid_ != oid) oid_->release();
    oid_ = oid;
  }

  void set_value(IPmsValue* value) override {
    if (value_ != nullptr && value_ != value) value_->release();
    value_ = value;
  }

  // The binding behind the interface: the core makes no other kind.
  static CPmsVarBind* of(IPmsVarBind* binding) { return static_cast<CPmsVarBind*>(binding); }

  IPmsOid* oid() const override { return oid_; }
  IPmsValue* value() const override { return value_; }
  std::int32_t status() const override { return status_; }
  void set_status(std::int32_t status) override { status_ = status; }

 private:
  IPmsOid* oid_ = nullptr;
  IPmsValue* value_ = nullptr;
  std::int32_t status_ = 0;
};

class CPmsVarBindList final : public IPmsVarBindList, public CPmsPooled {
 public:
  ~CPmsVarBindList() override {
    release_bindings();
    for (std::size_t i = spare_.size(); i > 0; --i) spare_[i - 1]->release();
  }

  // The list may be kept, empty, for the next one made (its bindings kept
  // with it as spares); otherwise the bindings go, from the last, and the
  // list.
  void release() override {
    if (bindings_.capacity() <= kKeptListRoom && pms_keep_list(this)) return;
    delete this;
  }

  // Kept bindings the list holds beside its own for a decoder to decode into
  // (another message's OIDs and values, status 0; not counted by size()).
  // The next one comes first, in the order of the list they were released
  // from.
  CPmsVarBind* take_spare() {
    if (spare_.empty()) return nullptr;
    CPmsVarBind* spare = spare_.back();
    spare_.pop_back();
    return spare;
  }
  std::size_t spare_count() const { return spare_.size(); }
  // Empties the list as it is kept: from the last, each binding the thread
  // may keep becomes a spare while there is room for `room` more spares, and
  // the others are released.
  void spare_bindings(std::size_t room);

  IPmsVarBindList* clone(int* status) const override {
    if (bindings_.empty()) return core_create_varbind_list(status);
    return copy_range(0, bindings_.size(), status);
  }

  bool equals(const IPmsVarBindList* other) const override {
    if (other == nullptr || other->size() != bindings_.size()) return false;
    for (std::size_t i = 0; i < bindings_.size(); ++i)
      if (!bindings_[i]->equals(other->at(i))) return false;
    return true;
  }

  std::size_t size() const override { return bindings_.size(); }

  int append_new(IPmsOid* oid, IPmsValue* value) override { return insert_new(bindings_.size(), oid, value); }
  int append(IPmsVarBind* binding) override {
    // At the end of a list with room, as a decoder appends.
    if (binding != nullptr && bindings_.size() < bindings_.capacity()) {
      bindings_.push_back(binding);
      return PMS_OK;
    }
    return insert(bindings_.size(), binding);
  }
  int prepend_new(IPmsOid* oid, IPmsValue* value) override { return insert_new(0, oid, value); }
  int prepend(IPmsVarBind* binding) override { return insert(0, binding); }

  int remove(std::size_t index, IPmsVarBind** out) override {
    if (index >= bindings_.size()) return PMS_BAD_ARGUMENT;
    IPmsVarBind* b = bindings_[index];
    bindings_.erase(bindings_.begin() + static_cast<std::ptrdiff_t>(index));
    if (out != nullptr)
      *out = b;
    else
      b->release();
    return PMS_OK;
  }

  int take_first_parts(IPmsOid** oid_out, IPmsValue** value_out) override {
    IPmsVarBind* b = pop_front();
    if (b == nullptr) return 0;
    b->detach(oid_out, value_out);
    b->release();
    return 1;
  }

  IPmsVarBind* pop_front() override {
    if (bindings_.empty()) return nullptr;
    IPmsVarBind* b = bindings_.front();
    bindings_.erase(bindings_.begin());
    return b;
  }

  IPmsVarBind* at(std::size_t index) const override { return index < bindings_.size() ? bindings_[index] : nullptr; }

  IPmsVarBindList* copy_range(std::size_t start, std::size_t count, int* status) const override {
    if (start >= bindings_.size()) {
      pms_set_err(status, PMS_BAD_ARGUMENT);
      return nullptr;
    }
    CPmsVarBindList* copy = new (std::nothrow) CPmsVarBindList;
    if (copy == nullptr) {
      pms_set_err(status, PMS_NO_MEMORY);
      return nullptr;
    }
    std::size_t end = start + std::min(count, bindings_.size() - start);
    for (std::size_t i = start; i < end; ++i) {
      int e = PMS_OK;
      IPmsVarBind* b = bindings_[i]->clone(&e);
      if (b == nullptr || (e = copy->append(b)) != PMS_OK) {
        if (b != nullptr) b->release();
        copy->release();
        pms_set_err(status, e);
        return nullptr;
      }
    }
    pms_set_err(status, PMS_OK);
    return copy;
  }

  IPmsVarBindList* take_front(std::size_t count, int* status) override {
    CPmsVarBindList* front = new (std::nothrow) CPmsVarBindList;
    if (front == nullptr) {
      pms_set_err(status, PMS_NO_MEMORY);
      return nullptr;
    }
    std::size_t n = std::min(count, bindings_.size());
    try {
      front->bindings_.assign(bindings_.begin(), bindings_.begin() + static_cast<std::ptrdiff_t>(n));
    } catch (...) {
      front->release();
      pms_set_err(status, PMS_NO_MEMORY);
      return nullptr;
    }
    bindings_.erase(bindings_.begin(), bindings_.begin() + static_cast<std::ptrdiff_t>(n));
    pms_set_err(status, PMS_OK);
    return front;
  }

  void mark_error(std::int32_t status, std::size_t index) override {
    for (std::size_t i = 0; i < bindings_.size(); ++i)
      binding(i)->set_status(i + 1 == index ? status : PMS_BINDING_NOT_NAMED);
  }

  void mark_all(std::int32_t status) override {
    for (std::size_t i = 0; i < bindings_.size(); ++i) binding(i)->set_status(status);
  }

  // The list behind the interface: the core makes no other kind.
  static CPmsVarBindList* of(IPmsVarBindList* list) { return static_cast<CPmsVarBindList*>(list); }
  // The binding at an index below size().
  CPmsVarBind* binding(std::size_t index) const { return CPmsVarBind::of(bindings_[index]); }

 private:
  // A kept list holds room for at most this many bindings.
  static constexpr std::size_t kKeptListRoom = kPmsKeptBindings;

  void release_bindings() {
    // From the last, so that kept bindings come back in the list's order.
    for (std::size_t i = bindings_.size(); i > 0; --i) binding(i - 1)->release();
    bindings_.clear();
  }

  int insert(std::size_t at, IPmsVarBind* binding) {
    if (binding == nullptr) return PMS_BAD_ARGUMENT;
    // At the end of a list with room, as a decoder appends.
    if (at == bindings_.size() && bindings_.size() < bindings_.capacity()) {
      bindings_.push_back(binding);
      return PMS_OK;
    }
    try {
      // Room for a message's worth of bindings at once.
      if (bindings_.capacity() == 0) bindings_.reserve(16);
      bindings_.push_back(binding);
    } catch (...) {
      return PMS_NO_MEMORY;
    }
    // Moves the new last pointer to its place; the later ones move up.
    if (at + 1 < bindings_.size())
      std::rotate(bindings_.begin() + static_cast<std::ptrdiff_t>(at), bindings_.end() - 1, bindings_.end());
    return PMS_OK;
  }

  int insert_new(std::size_t at, IPmsOid* oid, IPmsValue* value) {
    if (oid == nullptr) return PMS_BAD_ARGUMENT;
    int err = PMS_OK;
    IPmsVarBind* b = core_create_varbind(&err);
    if (b == nullptr) return err;
    err = b->set(oid, value);
    if (err == PMS_OK) err = insert(at, b);
    if (err != PMS_OK) {
      // The OID and value stay with the caller.
      IPmsOid* held_oid = nullptr;
      IPmsValue* held_value = nullptr;
      b->detach(&held_oid, &held_value);
      if (value == nullptr && held_value != nullptr) held_value->release();  // the NULL made here
      b->release();
      return err;
    }
    return PMS_OK;
  }

  std::vector<IPmsVarBind*, CPmsPoolAllocator<IPmsVarBind*>> bindings_;
  std::vector<CPmsVarBind*, CPmsPoolAllocator<CPmsVarBind*>> spare_;
};

// Whether two values (or OIDs), either of them null, are the same.
inline bool pms_same_value(const IPmsValue* a, const IPmsValue* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->equals(b);
}

inline bool pms_same_oid(const IPmsOid* a, const IPmsOid* b) {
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
      if (!pms_same_value(time_stamp_, other->time_stamp()) || !pms_same_oid(enterprise_, other->enterprise())) return false;
    } else if (request_id_ != other->request_id() || error_status_ != other->error_status() ||
               error_index_ != other->error_index()) {
      return false;
    }
    const IPmsVarBindList* theirs = other->bindings();
    if (bindings_ == nullptr || theirs == nullptr) return bindings_ == theirs;
    return bindings_->equals(theirs);
  }

  // The PDU behind the interface: the core makes no other kind.
  static CPmsPdu* of(IPmsPdu* pdu) { return static_cast<CPmsPdu*>(pdu); }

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
