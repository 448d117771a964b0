// Activation contexts, recorded.
#include <map>
#include <mutex>

#include "platform/actctx.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/sync.h"

namespace plat {
namespace {

// The contexts map holds only contexts that still have references. Each thread's stack holds pairs
// of cookie and context handle, with the active one at the back.
struct ActState {
  std::mutex mutex;
  std::map<HANDLE, ActivationContextRecord> contexts;
  std::vector<ActivationEvent> events;
  std::map<DWORD, std::vector<std::pair<ULONG_PTR, HANDLE>>> stacks;  // per thread
  std::uintptr_t next_handle = 0x00700000;
  ULONG_PTR next_cookie = 0x1000;
};

ActState& S() {
  static auto* s = new ActState;
  return *s;
}

// The handle and cookie counters are not rewound, so values handed out before a reset are not
// given out again after it.
ResetRegistration reset_actctx("actctx", ResetRank::kSystemServices, [] {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.contexts.clear();
  s.events.clear();
  s.stacks.clear();
});

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text, WideLength(text)) : std::u16string(); }

// The caller holds the mutex; the event is stamped with the calling thread.
void Event(ActState& s, const char16_t* what, HANDLE handle, ULONG_PTR cookie) {
  s.events.push_back(ActivationEvent{what, handle, cookie, GetCurrentThreadId()});
}

HANDLE Invalid(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" {

// Failure is reported as INVALID_HANDLE_VALUE with the last error set, not as null. A new context
// starts with one reference, which belongs to the caller.
HANDLE CreateActCtxW(PCACTCTXW context) {
  // The structure must reach at least up to hModule, and either a source path or a flagged module
  // must be given.
  if (!context || context->cbSize < offsetof(ACTCTXW, hModule) || (!context->lpSource && !(context->dwFlags & ACTCTX_FLAG_HMODULE_VALID)))
    return Invalid(ERROR_INVALID_PARAMETER);
  std::u16string source = Text(context->lpSource);
  std::u16string resource;
  if (context->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) {
    LPCWSTR name = context->lpResourceName;
    if (!name) return Invalid(ERROR_INVALID_PARAMETER);
    // A numeric resource id is recorded as "#" and its decimal value, so id 2 becomes "#2".
    resource = IS_INTRESOURCE(name) ? u"#" + ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name))) : Text(name);
    HMODULE module = (context->dwFlags & ACTCTX_FLAG_HMODULE_VALID) ? context->hModule : nullptr;
    bool loaded = false;
    // Without a flagged module, or when its handle is null, the manifest is looked for in the
    // source file itself.
    if (!module) {
      if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return Invalid(ERROR_FILE_NOT_FOUND);
      // Loading as a data file makes the resources readable without running the module's code.
      module = LoadLibraryExW(source.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      if (!module) return Invalid(ERROR_RESOURCE_TYPE_NOT_FOUND);
      loaded = true;
    }
    HRSRC found = FindResourceW(module, name, RT_MANIFEST);
    // The error is saved before FreeLibrary, which may overwrite it.
    DWORD error = found ? ERROR_SUCCESS : GetLastError();
    if (loaded) FreeLibrary(module);
    if (!found) return Invalid(error == ERROR_RESOURCE_NAME_NOT_FOUND ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                                       : ERROR_RESOURCE_TYPE_NOT_FOUND);
  } else if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Invalid(ERROR_FILE_NOT_FOUND);
  }
  ActState& s = S();
  // The mutex is taken only now, so the file and module calls above run without it.
  std::lock_guard<std::mutex> lock(s.mutex);
  auto handle = reinterpret_cast<HANDLE>(s.next_handle);
  s.next_handle += 4;
  s.contexts[handle] = ActivationContextRecord{handle, source, resource, context->dwFlags, 1};
  Event(s, u"create", handle, 0);
  return handle;
}

void AddRefActCtx(HANDLE context) {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.contexts.find(context);
  if (it != s.contexts.end()) ++it->second.references;
}

// The event is recorded for each release of a known context, even when references remain. An
// unknown handle is ignored and leaves no event.
void ReleaseActCtx(HANDLE context) {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.contexts.find(context);
  if (it == s.contexts.end()) return;
  Event(s, u"release", context, 0);
  if (--it->second.references <= 0) s.contexts.erase(it);
}

BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie) {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Null and INVALID_HANDLE_VALUE pass without being in the map and are pushed like any other
  // handle.
  if (!cookie || (context && context != INVALID_HANDLE_VALUE && !s.contexts.count(context))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *cookie = ++s.next_cookie;
  s.stacks[GetCurrentThreadId()].emplace_back(*cookie, context);
  Event(s, u"activate", context, *cookie);
  return TRUE;
}

// With cookies 1, 2, 3 on the stack, 3 can be removed directly. Cookie 1 is refused unless the
// force flag is given, and then 2 and 3 go with it under a single event. Only the calling thread's
// stack is searched, so a cookie from another thread fails.
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie) {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& stack = s.stacks[GetCurrentThreadId()];
  // The test comes before the decrement, so the unsigned index stops at 0 instead of wrapping.
  for (std::size_t i = stack.size(); i-- > 0;) {
    if (stack[i].first != cookie) continue;
    if (i + 1 != stack.size() && !(flags & DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION)) break;
    Event(s, u"deactivate", stack[i].second, cookie);
    stack.resize(i);
    return TRUE;
  }
  SetLastError(ERROR_SXS_INVALID_DEACTIVATION);
  return FALSE;
}

BOOL GetCurrentActCtx(HANDLE* context) {
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& stack = s.stacks[GetCurrentThreadId()];
  *context = stack.empty() ? nullptr : stack.back().second;
  // The caller receives a reference to give back with ReleaseActCtx. Null is not in the map, so
  // nothing is counted when no context is active.
  auto it = s.contexts.find(*context);
  if (it != s.contexts.end()) ++it->second.references;
  return TRUE;
}

}  // extern "C"

namespace plat {

// The map is ordered by handle and handles only grow, so the records come out in order of
// creation.
std::vector<ActivationContextRecord> ActivationContexts() {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<ActivationContextRecord> out;
  for (const auto& [h, r] : s.contexts) out.push_back(r);
  return out;
}

std::vector<ActivationEvent> ActivationEvents() {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.events;
}

// Unlike GetCurrentActCtx, this adds no reference, so looking does not change the counts.
HANDLE ActiveActivationContext() {
  ActState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& stack = s.stacks[GetCurrentThreadId()];
  return stack.empty() ? nullptr : stack.back().second;
}

}  // namespace plat
