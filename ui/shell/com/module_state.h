// The process-wide state of the user-interface plug-in module: its instance
// handle, the counts that tell whether it may unload, the kind of core driver
// that loaded it, and the activation context of its own manifest, inside which
// it loads other libraries.
#pragma once

#include <atomic>

#include "platform/wintypes.h"

namespace Qvpf {

// The module's instance handle, kept at process attach (null before).
HINSTANCE GetUiModuleHandle();
void SetUiModuleHandle(HINSTANCE module);

// Plug-in objects alive and server locks held.
std::atomic<LONG>& UiObjectCount();
std::atomic<LONG>& UiLockCount();

// The kind of core driver this process's plug-in objects were published:
// 1 the PostScript core, 0 the Unidrv core, 2 not known yet.
inline constexpr LONG kUiCoreKindUnknown = 2;
LONG GetUiCoreKind();
void SetUiCoreKind(LONG kind);

// Activates the module's own activation context for the scope (the one made
// from the module's manifest, resource 3, on first need; none when the module
// has no manifest, and the process default stays).
class CModuleActivation {
 public:
  CModuleActivation();
  ~CModuleActivation();
  CModuleActivation(const CModuleActivation&) = delete;
  CModuleActivation& operator=(const CModuleActivation&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

// LoadLibraryW and LoadLibraryExW inside the module's activation context.
HMODULE LoadLibraryInModuleContext(const WCHAR* path, DWORD flags = 0);

}  // namespace Qvpf
