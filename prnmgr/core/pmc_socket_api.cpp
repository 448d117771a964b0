/*
 * Binds the socket library and IP Helper at run time: a module is loaded from the system folder,
 * its exports are looked up into a local table, and the table is copied to the process-wide one
 * before the module handle is stored. load() tests the handle without the lock and again under it,
 * so one thread binds and later callers pay a single atomic read. startup() goes through load(),
 * while api() loads nothing and hands out the table as it stands. unload() reverses this under the
 * same lock, and a static object in each namespace calls it at teardown.
 */
#include "prnmgr/core/pmc_socket_api.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "prnmgr/core/pmc_lock.h"
#include "prnmgr/core/pmc_log.h"

namespace {

// The slot is written even when the lookup fails, so it ends up null, and nothing runs afterwards
// that would disturb GetLastError() for the caller's log line.
template <class T>
bool bind_one(HMODULE module, const char* name, T* slot) {
  *slot = reinterpret_cast<T>(GetProcAddress(module, name));
  return *slot != nullptr;
}

}  // namespace

HMODULE pmc_load_library(const char* file_name) {
  if (file_name == nullptr || *file_name == '\0') return nullptr;
  // A file name only: a library of the system is never searched for.
  for (const char* p = file_name; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') return nullptr;
  WCHAR folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // GetSystemDirectoryW answers 0 on failure and the size it needs when the buffer is too small;
  // neither leaves a usable folder.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  // With a source length of -1 the count includes the closing NUL: 11 for "ws2_32.dll". For a
  // folder of 19 characters the path grows to 20 with the backslash, then to 31, and is cut to 30
  // once converted.
  int name_length = MultiByteToWideChar(CP_ACP, 0, file_name, -1, nullptr, 0);
  if (name_length <= 0) return nullptr;
  std::u16string path(folder, n);
  path += u'\\';
  std::size_t at = path.size();
  path.resize(at + static_cast<std::size_t>(name_length));
  MultiByteToWideChar(CP_ACP, 0, file_name, -1, path.data() + at, name_length);
  path.resize(path.size() - 1);  // the converted NUL
  HMODULE module = LoadLibraryW(path.c_str());
  // The second try changes where the library's own dependencies are looked for: its folder comes
  // first instead of the program's.
  if (module == nullptr) module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return module;
}

void pmc_free_library(HMODULE module) {
  if (module != nullptr) FreeLibrary(module);
}

// ---------------------------------------------------------------------------
// The socket library
// ---------------------------------------------------------------------------
namespace NPmcSocketAPI {
namespace {

Functions g_api{};
std::atomic<HMODULE> g_module{nullptr};
// Written together with g_api; true only when all three resolver functions are bound.
bool g_resolver = false;
CPmcLock g_lock;

// Unload of the management library: the library goes with it.
struct ModuleKeeper {
  // g_keeper is declared after g_lock and so destroyed before it; unload() still finds a live
  // lock.
  ~ModuleKeeper() { unload(); }
} g_keeper;

}  // namespace

const Functions& api() { return g_api; }

// Everything is bound into a local table first, so a failure returns with g_api untouched.
int set_api(HMODULE module) {
  CPmcTraceScope trace(pmc_log_socket(), "NPmcSocketAPI::set_api");
  Functions f{};
  struct Required {
    const char* name;
    bool (*bind)(HMODULE, Functions&);
  };
// Pairs an export name with a lambda that fills one field. The lambda captures nothing, which lets
// it convert to the plain function pointer in Required. Field and name are separate arguments
// because they can differ, as with WSAFDIsSet and "__WSAFDIsSet".
#define QV_REQUIRED(field, export_name)                                                     \
  {                                                                                         \
    export_name, [](HMODULE m, Functions& t) { return bind_one(m, export_name, &t.field); } \
  }
  static const Required required[] = {
      QV_REQUIRED(WSAStartup, "WSAStartup"),
      QV_REQUIRED(WSACleanup, "WSACleanup"),
      QV_REQUIRED(WSAGetLastError, "WSAGetLastError"),
      QV_REQUIRED(socket, "socket"),
      QV_REQUIRED(bind, "bind"),
      QV_REQUIRED(htons, "htons"),
      QV_REQUIRED(ntohs, "ntohs"),
      QV_REQUIRED(getsockname, "getsockname"),
      QV_REQUIRED(gethostname, "gethostname"),
      QV_REQUIRED(gethostbyname, "gethostbyname"),
      QV_REQUIRED(getsockopt, "getsockopt"),
      QV_REQUIRED(setsockopt, "setsockopt"),
      QV_REQUIRED(inet_addr, "inet_addr"),
      QV_REQUIRED(inet_ntoa, "inet_ntoa"),
      QV_REQUIRED(sendto, "sendto"),
      QV_REQUIRED(recvfrom, "recvfrom"),
      QV_REQUIRED(select, "select"),
      QV_REQUIRED(closesocket, "closesocket"),
      QV_REQUIRED(gethostbyaddr, "gethostbyaddr"),
      QV_REQUIRED(getservbyname, "getservbyname"),
      QV_REQUIRED(htonl, "htonl"),
      QV_REQUIRED(ntohl, "ntohl"),
      QV_REQUIRED(connect, "connect"),
      QV_REQUIRED(listen, "listen"),
      QV_REQUIRED(ioctlsocket, "ioctlsocket"),
      QV_REQUIRED(recv, "recv"),
      QV_REQUIRED(send, "send"),
      QV_REQUIRED(accept, "accept"),
      QV_REQUIRED(WSAFDIsSet, "__WSAFDIsSet"),
  };
  static const Required optional[] = {
      QV_REQUIRED(getaddrinfo, "getaddrinfo"),
      QV_REQUIRED(getnameinfo, "getnameinfo"),
      QV_REQUIRED(freeaddrinfo, "freeaddrinfo"),
  };
#undef QV_REQUIRED
  for (const Required& r : required) {
    if (!r.bind(module, f)) {
      pmc_log_socket().log(PMC_LOG_ERROR, "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d",
                           r.name, static_cast<int>(GetLastError()));
      return -1;
    }
  }
  bool resolver = true;
  for (const Required& r : optional) {
    if (r.bind(module, f)) continue;
    // Taken before anything else runs, since both the test and the log line below depend on it.
    DWORD error = GetLastError();
    if (error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND) {
      // An older library: the IPv4-only network manager serves it.
      f.getaddrinfo = nullptr;
      // All three are cleared, even one already bound: if getaddrinfo is found and getnameinfo is
      // not, the table must still agree with g_resolver being false.
      f.getnameinfo = nullptr;
      f.freeaddrinfo = nullptr;
      resolver = false;
      break;
    }
    pmc_log_socket().log(PMC_LOG_ERROR, "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d",
                         r.name, static_cast<int>(error));
    return -1;
  }
  g_api = f;
  g_resolver = resolver;
  return 0;
}

int load() {
  if (g_module.load(std::memory_order_acquire) != nullptr) return 0;
  CPmcLockGuard guard(g_lock);
  // Another thread may have finished binding while this one waited. The lock already orders this
  // read, so relaxed is enough.
  if (g_module.load(std::memory_order_relaxed) != nullptr) return 0;
  HMODULE module = pmc_load_library("ws2_32.dll");
  if (module == nullptr) module = pmc_load_library("wsock32.dll");
  if (module == nullptr) return -10;
  int result = set_api(module);
  if (result != 0) {
    // Emptied before the module is freed, so that no entry points into unloaded code.
    g_api = Functions{};
    pmc_free_library(module);
    return result;
  }
  // Stored last and with release order: a thread whose acquire load sees the handle also sees
  // g_api and g_resolver filled.
  g_module.store(module, std::memory_order_release);
  return 0;
}

bool ipv6_available() {
  if (load() != 0) return false;
  return g_resolver;
}

namespace {

// A load failure is passed on unchanged. After a failed WSAStartup the library stays bound, so the
// next call repeats only WSAStartup.
int startup(WORD version) {
  int result = load();
  if (result != 0) return result;
  WSADATA data;
  if (g_api.WSAStartup(version, &data) == 0) return 0;
  if (version == MAKEWORD(1, 1))
    pmc_log_socket().log(PMC_LOG_ERROR, "fail WSAStartup(1.1). WSAGetLastError()=%d", g_api.WSAGetLastError());
  else
    pmc_log_socket().log(PMC_LOG_ERROR, "fail WSAStartup(2.2). WSAGetLastError()=%d", g_api.WSAGetLastError());
  return -1;
}

}  // namespace

int startup_1_1() { return startup(MAKEWORD(1, 1)); }
int startup_2_2() { return startup(MAKEWORD(2, 2)); }

void cleanup() {
  // Without a module the table entry is null and must not be called.
  if (g_module.load(std::memory_order_acquire) != nullptr) g_api.WSACleanup();
}

void unload() {
  CPmcLockGuard guard(g_lock);
  // The handle is withdrawn first, which sends a new load() to the lock to wait. Calls through the
  // table must have ended by now, because its functions go away with the module. A repeated unload
  // gets null here and frees nothing.
  HMODULE module = g_module.exchange(nullptr, std::memory_order_acq_rel);
  g_api = Functions{};
  g_resolver = false;
  pmc_free_library(module);
}

}  // namespace NPmcSocketAPI

// ---------------------------------------------------------------------------
// IP Helper
// ---------------------------------------------------------------------------
namespace NPmcIpHelpAPI {
namespace {

Functions g_api{};
std::atomic<HMODULE> g_module{nullptr};
CPmcLock g_lock;

struct ModuleKeeper {
  ~ModuleKeeper() { unload(); }
} g_keeper;

// A missing function is logged and leaves its slot null, but does not stop the binding of the
// others.
template <class T>
void bind_logged(HMODULE module, const char* name, T* slot) {
  if (bind_one(module, name, slot)) return;
  pmc_log_socket().log(PMC_LOG_ERROR, "[NPmcIpHelpAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d", name,
                       static_cast<int>(GetLastError()));
}

}  // namespace

const Functions& api() { return g_api; }

int set_api(HMODULE module) {
  CPmcTraceScope trace(pmc_log_socket(), "NPmcIpHelpAPI::set_api");
  Functions f{};
  bind_logged(module, "GetBestInterfaceEx", &f.GetBestInterfaceEx);
  bind_logged(module, "GetAdaptersInfo", &f.GetAdaptersInfo);
  bind_logged(module, "GetAdaptersAddresses", &f.GetAdaptersAddresses);
  g_api = f;
  return 0;
}

// Uses the same double check as the socket library's load(), without a fallback library. A failed
// load stores no handle, so the next call tries again.
int load() {
  if (g_module.load(std::memory_order_acquire) != nullptr) return 0;
  CPmcLockGuard guard(g_lock);
  if (g_module.load(std::memory_order_relaxed) != nullptr) return 0;
  HMODULE module = pmc_load_library("iphlpapi.dll");
  if (module == nullptr) return -10;
  int result = set_api(module);
  if (result != 0) {
    g_api = Functions{};
    pmc_free_library(module);
    return result;
  }
  g_module.store(module, std::memory_order_release);
  return 0;
}

void unload() {
  CPmcLockGuard guard(g_lock);
  HMODULE module = g_module.exchange(nullptr, std::memory_order_acq_rel);
  g_api = Functions{};
  pmc_free_library(module);
}

}  // namespace NPmcIpHelpAPI
