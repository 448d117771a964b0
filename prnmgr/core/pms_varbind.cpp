// Variable bindings and the binding list.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "prnmgr/core/pms_snmp.h"
#include "prnmgr/core/pms_pool.h"

namespace {

class CPmsVarBind;
class CPmsVarBindList;

// The thread's kept bindings, linked through the bindings, and one empty
// binding list with room for a message's bindings; the cleaner, made with the
// first one kept, deletes them when the thread ends.  A message of 100
// bindings finds them all kept.
constexpr std::uint32_t kKeptBindings = 128;
// A kept binding's value holds at most this many bytes (or arcs).
constexpr std::size_t kKeptValueSize = 128;

struct KeptBindings {
  CPmsVarBind* first;
  std::uint32_t count;
  CPmsVarBindList* list;
  bool cleaner_made;
  bool ended;
};

thread_local KeptBindings t_kept;
std::atomic<bool> g_keeping{pms_pool_keeps_blocks()};

bool keep_binding(CPmsVarBind* binding);
bool keep_list(CPmsVarBindList* list);
void make_cleaner(KeptBindings& kept);

class CPmsVarBind final : public IPmsVarBind, public CPmsPooled {
 public:
  ~CPmsVarBind() override {
    if (oid_ != nullptr) oid_->release();
    if (value_ != nullptr) value_->release();
  }

  void release() override {
    if (oid_ != nullptr && value_ != nullptr && value_->size() <= kKeptValueSize && keep_binding(this)) return;
    delete this;
  }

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

  IPmsOid* oid() const override { return oid_; }
  IPmsValue* value() const override { return value_; }
  std::int32_t status() const override { return status_; }
  void set_status(std::int32_t status) override { status_ = status; }

 private:
  IPmsOid* oid_ = nullptr;
  IPmsValue* value_ = nullptr;
  std::int32_t status_ = 0;

  friend bool keep_binding(CPmsVarBind* binding);
};

bool keep_binding(CPmsVarBind* binding) {
  KeptBindings& kept = t_kept;
  if (!g_keeping.load(std::memory_order_relaxed) || kept.ended || kept.count >= kKeptBindings) return false;
  if (!kept.cleaner_made) make_cleaner(kept);
  binding->status_ = 0;
  binding->next_kept_ = kept.first;
  kept.first = binding;
  ++kept.count;
  return true;
}

class CPmsVarBindList final : public IPmsVarBindList, public CPmsPooled {
 public:
  ~CPmsVarBindList() override { release_bindings(); }

  // The bindings go first, from the last, as in the destructor; the empty
  // list may be kept for the next one made.
  void release() override {
    release_bindings();
    if (bindings_.capacity() <= kKeptListRoom && keep_list(this)) return;
    delete this;
  }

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
      bindings_[i]->set_status(i + 1 == index ? status : PMS_BINDING_NOT_NAMED);
  }

  void mark_all(std::int32_t status) override {
    for (IPmsVarBind* b : bindings_) b->set_status(status);
  }

 private:
  // A kept list holds room for at most this many bindings.
  static constexpr std::size_t kKeptListRoom = kKeptBindings;

  void release_bindings() {
    // From the last, so that kept bindings come back in the list's order.
    for (std::size_t i = bindings_.size(); i > 0; --i) bindings_[i - 1]->release();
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
};

struct KeptCleaner {
  ~KeptCleaner() {
    t_kept.ended = true;
    while (CPmsVarBind* binding = t_kept.first) {
      t_kept.first = binding->next_kept_;
      --t_kept.count;
      binding->release();
    }
    delete t_kept.list;
    t_kept.list = nullptr;
  }
};

void make_cleaner(KeptBindings& kept) {
  static thread_local KeptCleaner cleaner;
  (void)cleaner;
  kept.cleaner_made = true;
}

bool keep_list(CPmsVarBindList* list) {
  KeptBindings& kept = t_kept;
  if (!g_keeping.load(std::memory_order_relaxed) || kept.ended || kept.list != nullptr) return false;
  if (!kept.cleaner_made) make_cleaner(kept);
  kept.list = list;
  return true;
}

}  // namespace

IPmsVarBind* pms_take_kept_binding() {
  KeptBindings& kept = t_kept;
  CPmsVarBind* binding = kept.first;
  if (binding == nullptr) return nullptr;
  kept.first = binding->next_kept_;
  --kept.count;
  binding->next_kept_ = nullptr;
  return binding;
}

void pms_set_binding_keeping(bool on) {
  g_keeping.store(on, std::memory_order_relaxed);
  if (on) return;
  while (IPmsVarBind* binding = pms_take_kept_binding()) binding->release();
  delete t_kept.list;
  t_kept.list = nullptr;
}

IPmsVarBind* core_create_varbind(int* err) {
  IPmsVarBind* b = new (std::nothrow) CPmsVarBind;
  pms_set_err(err, b == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return b;
}

IPmsVarBindList* core_create_varbind_list(int* err) {
  if (CPmsVarBindList* kept = t_kept.list) {
    t_kept.list = nullptr;
    pms_set_err(err, PMS_OK);
    return kept;
  }
  IPmsVarBindList* list = new (std::nothrow) CPmsVarBindList;
  pms_set_err(err, list == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return list;
}
