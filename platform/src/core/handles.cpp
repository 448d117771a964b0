/*
 * Keeps a table from handle values to shared kernel objects, guarded by one mutex. Inserting hands
 * out a fresh value, and looking up returns a shared owner that stays valid if another thread
 * removes the handle. Removing and resetting take objects out under the lock but run OnClose once
 * it is released.
 */
#include "platform/handles.h"

#include <mutex>
#include <unordered_map>

#include "platform/layer.h"

namespace plat {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<ULONG_PTR, std::shared_ptr<KernelObject>> objects;
  ULONG_PTR next = 0x1000;
};

Table& GetTable() {
  static Table* table = new Table;  // never destroyed: handles may be closed during exit
  return *table;
}

// The counter is left as it was, so a handle from before the reset finds nothing afterwards rather
// than a newer object.
ResetRegistration reset_handles("handles", ResetRank::kHandles, [] {
  Table& t = GetTable();
  std::unordered_map<ULONG_PTR, std::shared_ptr<KernelObject>> old;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    old.swap(t.objects);
  }
  for (auto& [value, object] : old) object->OnClose();
});

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  ULONG_PTR value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    Table& t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.objects.end()) return false;
    object = std::move(it->second);
    t.objects.erase(it);
  }
  // std::mutex is not recursive: an OnClose that used the handle table would deadlock if the lock
  // were still held.
  object->OnClose();
  return true;
}

std::size_t OpenHandleCount() {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.objects.size();
}

}  // namespace plat
