/*
 * Holds the module's handle, counts and core kind as atomics and builds one activation context on
 * first need, under a mutex. CModuleActivation enters that context for its scope, and
 * LoadLibraryInModuleContext wraps a library load in it. SetUiModuleHandle must come before the
 * first activation: the context is made from the file behind the handle, and a null handle would
 * name the host program's file instead.
 */
#include "ui/shell/com/module_state.h"

#include <mutex>

#include "platform/actctx.h"
#include "platform/layer.h"
#include "platform/library.h"

namespace Qvpf {
namespace {

std::atomic<HINSTANCE> g_module{nullptr};
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};
std::atomic<LONG> g_core_kind{kUiCoreKindUnknown};

std::mutex g_context_mutex;
// Kept apart from the handle, so that a failed attempt is remembered as well and not repeated
// until a reset.
bool g_context_made = false;
HANDLE g_context = INVALID_HANDLE_VALUE;

void ReleaseContext() {
  std::lock_guard lock(g_context_mutex);
  if (g_context != INVALID_HANDLE_VALUE) ReleaseActCtx(g_context);
  g_context = INVALID_HANDLE_VALUE;
  g_context_made = false;
}

plat::ResetRegistration g_reset("Qvpf.UiModule", plat::ResetRank::kCachedAnswers, [] {
  g_objects = 0;
  g_locks = 0;
  g_core_kind = kUiCoreKindUnknown;
  ReleaseContext();
});

HANDLE ModuleContext() {
  std::lock_guard lock(g_context_mutex);
  if (!g_context_made) {
    g_context_made = true;
    WCHAR file[MAX_PATH] = {};
    if (GetModuleFileNameW(g_module.load(), file, MAX_PATH) != 0) {
      ACTCTXW context{};
      context.cbSize = sizeof context;
      // Without this flag CreateActCtxW ignores the resource name set below.
      context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
      context.lpSource = file;
      context.lpResourceName = MAKEINTRESOURCEW(3);
      g_context = CreateActCtxW(&context);
    }
  }
  return g_context;
}

}  // namespace

HINSTANCE GetUiModuleHandle() { return g_module.load(); }
void SetUiModuleHandle(HINSTANCE module) { g_module.store(module); }
std::atomic<LONG>& UiObjectCount() { return g_objects; }
std::atomic<LONG>& UiLockCount() { return g_locks; }
LONG GetUiCoreKind() { return g_core_kind.load(); }
void SetUiCoreKind(LONG kind) { g_core_kind.store(kind); }

CModuleActivation::CModuleActivation() {
  const HANDLE context = ModuleContext();
  // The activation applies to the calling thread only, so the object must be destroyed on the
  // thread that made it.
  if (context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context, &cookie_) != FALSE;
}

CModuleActivation::~CModuleActivation() {
  // The cookie is valid only after a successful activation.
  if (active_) DeactivateActCtx(0, cookie_);
}

HMODULE LoadLibraryInModuleContext(const WCHAR* path, DWORD flags) {
  CModuleActivation activation;
  return flags == 0 ? LoadLibraryW(path) : LoadLibraryExW(path, nullptr, flags);
}

}  // namespace Qvpf
