// The layer's table of kernel handles (files, find handles, threads, events,
// ...).  Each area derives its object type from KernelObject; CloseHandle
// drops the table's reference.  Handle values are small multiples of 4, never
// null and never INVALID_HANDLE_VALUE.
#pragma once

#include <memory>

#include "platform/wintypes.h"

namespace plat {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called by CloseHandle before the table drops its reference.
  virtual void OnClose() {}
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);
std::size_t OpenHandleCount();

template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace plat
