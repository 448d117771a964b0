// An outside library bound at run time: loaded by name, its entry points
// looked up by name, freed when the binder goes (or by Free).  A binder owns
// at most one load of one library; moving it hands the load on.  Nothing
// throws: a library that does not load leaves the binder empty, and an empty
// binder answers null for every entry point.
//
//   CLibraryBinder winsock("Ws2_32");
//   auto inet_addr = winsock.Find<PFN_inet_addr>("inet_addr");  // null when missing
//
// The binder converts to its module handle (null while empty), for the calls
// that take the library's module (resources, tests).
#pragma once

#include <utility>

#include "platform/library.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CLibraryBinder {
 public:
  // The loader calls a binder goes through: the platform's, or ones the
  // caller bound at run time itself.
  struct LoaderCalls {
    HMODULE (*load)(LPCSTR path, HANDLE file, DWORD flags) = nullptr;
    BOOL (*free)(HMODULE module) = nullptr;
    FARPROC (*find)(HMODULE module, LPCSTR name) = nullptr;
  };

  CLibraryBinder() = default;
  // Load(name) and LoadEx(path, flags) at once.
  explicit CLibraryBinder(LPCSTR name) { Load(name); }
  explicit CLibraryBinder(LPCWSTR name) { Load(name); }
  CLibraryBinder(LPCWSTR path, DWORD flags) { LoadEx(path, flags); }
  CLibraryBinder(const CLibraryBinder&) = delete;
  CLibraryBinder& operator=(const CLibraryBinder&) = delete;
  CLibraryBinder(CLibraryBinder&& other) noexcept { Take(other); }
  CLibraryBinder& operator=(CLibraryBinder&& other) noexcept {
    if (this != &other) {
      Free();
      Take(other);
    }
    return *this;
  }
  ~CLibraryBinder() { Free(); }

  // Each frees what the binder holds, then loads the library; true when it
  // loaded.  On a failure the loader's last error is left as it set it.
  bool Load(LPCSTR name) {
    Free();
    return Hold(LoadLibraryA(name));
  }
  bool Load(LPCWSTR name) {
    Free();
    return Hold(LoadLibraryW(name));
  }
  bool LoadEx(LPCWSTR path, DWORD flags) {
    Free();
    return Hold(LoadLibraryExW(path, nullptr, flags));
  }
  // Loads through `calls` (all three set), which also free the library and
  // find its entries from then on.
  bool LoadEx(const LoaderCalls& calls, LPCSTR path, DWORD flags) {
    Free();
    if (!calls.load || !calls.free || !calls.find) return false;
    HMODULE module = calls.load(path, nullptr, flags);
    if (!module) return false;
    module_ = module;
    free_ = calls.free;
    find_ = calls.find;
    return true;
  }

  // Frees the library once; the binder is empty after.
  void Free() {
    HMODULE module = std::exchange(module_, nullptr);
    BOOL (*free)(HMODULE) = std::exchange(free_, &FreeLibrary);
    find_ = &GetProcAddress;
    if (module) free(module);
  }

  HMODULE Module() const { return module_; }
  operator HMODULE() const { return module_; }

  // An entry point by name; null while empty or when the library lacks it.
  FARPROC Find(LPCSTR name) const { return module_ ? find_(module_, name) : nullptr; }
  // The same as the caller's function type.
  template <class Fn>
  Fn Find(LPCSTR name) const {
    return reinterpret_cast<Fn>(Find(name));
  }
  // Sets `fn` to the entry point; true when there is one.
  template <class Fn>
  bool Bind(LPCSTR name, Fn& fn) const {
    fn = Find<Fn>(name);
    return fn != nullptr;
  }

 private:
  bool Hold(HMODULE module) {
    module_ = module;
    return module != nullptr;
  }
  void Take(CLibraryBinder& other) {
    module_ = std::exchange(other.module_, nullptr);
    free_ = std::exchange(other.free_, &FreeLibrary);
    find_ = std::exchange(other.find_, &GetProcAddress);
  }

  HMODULE module_ = nullptr;
  BOOL (*free_)(HMODULE) = &FreeLibrary;
  FARPROC (*find_)(HMODULE, LPCSTR) = &GetProcAddress;
};

}  // namespace Qvpf
