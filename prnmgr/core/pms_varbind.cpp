// Variable bindings and the binding list (declared in pms_snmp_classes.h).
#include <atomic>
#include <cstdint>
#include <new>

#include "prnmgr/core/pms_pool.h"
#include "prnmgr/core/pms_snmp_classes.h"

namespace {

// The thread's kept bindings, linked through the bindings, and one empty
// binding list with room for a message's bindings; the cleaner, made with the
// first one kept, deletes them when the thread ends.  A message of 100
// bindings finds them all kept.
struct KeptBindings {
  CPmsVarBind* first;
  std::uint32_t count;
  CPmsVarBindList* list;
  bool cleaner_made;
  bool ended;
};

thread_local KeptBindings t_kept;
std::atomic<bool> g_keeping{pms_pool_keeps_blocks()};

void make_cleaner(KeptBindings& kept);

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

// The bindings the thread keeps: in its chain and as spares of its list.
std::size_t kept_total(const KeptBindings& kept) {
  return kept.count + (kept.list != nullptr ? kept.list->spare_count() : 0);
}

}  // namespace

bool pms_keep_binding(CPmsVarBind* binding) {
  KeptBindings& kept = t_kept;
  if (!g_keeping.load(std::memory_order_relaxed) || kept.ended || kept_total(kept) >= kPmsKeptBindings) return false;
  if (!kept.cleaner_made) make_cleaner(kept);
  binding->set_status(0);
  binding->next_kept_ = kept.first;
  kept.first = binding;
  ++kept.count;
  return true;
}

bool pms_keep_list(CPmsVarBindList* list) {
  KeptBindings& kept = t_kept;
  if (!g_keeping.load(std::memory_order_relaxed) || kept.ended || kept.list != nullptr) return false;
  if (!kept.cleaner_made) make_cleaner(kept);
  // Spares held past the thread's limit go (a list handed out keeps its
  // spares uncounted while it is used).
  while (kept.count + list->spare_count() > kPmsKeptBindings) delete list->take_spare();
  kept.list = list;
  list->spare_bindings(kPmsKeptBindings - kept_total(kept));
  return true;
}

void CPmsVarBindList::spare_bindings(std::size_t room) {
  if (spare_.capacity() == 0 && !bindings_.empty() && room != 0) {
    try {
      spare_.reserve(kPmsKeptBindings);
    } catch (...) {
      // No spares: the bindings are released as they go.
    }
  }
  for (std::size_t i = bindings_.size(); i > 0; --i) {
    CPmsVarBind* b = binding(i - 1);
    if (room != 0 && spare_.size() < spare_.capacity() && b->keepable()) {
      b->set_status(0);
      spare_.push_back(b);
      --room;
    } else {
      b->release();
    }
  }
  bindings_.clear();
}

IPmsVarBind* pms_take_kept_binding() {
  KeptBindings& kept = t_kept;
  CPmsVarBind* binding = kept.first;
  if (binding == nullptr) return kept.list != nullptr ? kept.list->take_spare() : nullptr;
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
