// Shared state of the DDI stand-in: the objects tests built, found again by
// the address of the Windows structure GDI would hand the driver.
#pragma once

#include <mutex>
#include <unordered_map>

#include "platform/winddi.h"

namespace plat::ddi::internal {

std::mutex& Mutex();

// Pixels of a bitmap surface, through pvScan0 and lDelta.
BYTE* RowOf(const SURFOBJ& so, LONG y);
ULONG GetPixel(const SURFOBJ& so, LONG x, LONG y);
void PutPixel(const SURFOBJ& so, LONG x, LONG y, ULONG value);

// One table per kind of object: structure address -> its owner.
template <class Impl>
class Registry {
 public:
  void Add(const void* object, Impl* impl) {
    std::lock_guard<std::mutex> lock(Mutex());
    table_[object] = impl;
  }
  void Remove(const void* object) {
    std::lock_guard<std::mutex> lock(Mutex());
    table_.erase(object);
  }
  // Null for an object the layer did not make (or one already gone).
  Impl* Find(const void* object) const {
    if (!object) return nullptr;
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = table_.find(object);
    return it == table_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<const void*, Impl*> table_;
};

}  // namespace plat::ddi::internal
