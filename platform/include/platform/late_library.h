// A system library loaded on first use rather than linked, so that only the
// processes that use it pay for its loading and start-up (and for the
// libraries it needs in turn).
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace plat {

class LateLibrary {
 public:
  // Never closed: the process keeps the library once it has used it.
  explicit LateLibrary(const char* path) : handle_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}

  // Points `call` at the library's function `name` (null when it has none).
  template <typename Function>
  void Bind(Function& call, const char* name) {
    call = handle_ ? reinterpret_cast<Function>(::dlsym(handle_, name)) : nullptr;
    complete_ = complete_ && call != nullptr;
  }

  // Loaded, with every function bound so far.
  bool Complete() const { return handle_ && complete_; }

 private:
  void* handle_;
  bool complete_ = true;
};

// The calls a loader bound (null when it could not), or a stop with a
// message naming the library: a process that needs it could not even have
// started had it been linked.
template <typename Calls>
const Calls& CallsOrStop(const Calls* calls, const char* path) {
  if (!calls) {
    std::fprintf(stderr, "cannot load %s\n", path);
    std::abort();
  }
  return *calls;
}

}  // namespace plat
