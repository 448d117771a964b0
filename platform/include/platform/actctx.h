// Activation contexts: created from a module's manifest resource or a
// manifest file, activated and deactivated per thread (a stack of cookies),
// and released.  Nothing changes how the layer finds libraries; every step is
// recorded for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

#define ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID 0x00000001
#define ACTCTX_FLAG_LANGID_VALID 0x00000002
#define ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID 0x00000004
#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008
#define ACTCTX_FLAG_SET_PROCESS_DEFAULT 0x00000010
#define ACTCTX_FLAG_APPLICATION_NAME_VALID 0x00000020
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080
#define DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION 0x00000001
#define ERROR_SXS_INVALID_DEACTIVATION 14098L

struct ACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  USHORT wProcessorArchitecture;
  LANGID wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
};
using PACTCTXW = ACTCTXW*;
using PCACTCTXW = const ACTCTXW*;

extern "C" {
// INVALID_HANDLE_VALUE on failure: ERROR_INVALID_PARAMETER (bad size, no
// source), ERROR_FILE_NOT_FOUND (no such file), ERROR_RESOURCE_TYPE_NOT_FOUND
// or ERROR_RESOURCE_NAME_NOT_FOUND (the file has no such manifest resource:
// RT_MANIFEST, 24).
HANDLE CreateActCtxW(PCACTCTXW context);
void AddRefActCtx(HANDLE context);
void ReleaseActCtx(HANDLE context);
BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
// The cookie must be the thread's latest activation (ERROR_SXS_INVALID_DEACTIVATION).
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
// The thread's active context (with a reference the caller releases), or NULL.
BOOL GetCurrentActCtx(HANDLE* context);
}

namespace plat {
struct ActivationContextRecord {
  HANDLE handle = nullptr;
  std::u16string source;
  std::u16string resource;  // "#2" for a numbered resource
  DWORD flags = 0;
  int references = 0;
};
std::vector<ActivationContextRecord> ActivationContexts();  // those not yet released
struct ActivationEvent {
  std::u16string what;  // u"create", u"activate", u"deactivate", u"release"
  HANDLE handle = nullptr;
  ULONG_PTR cookie = 0;
  DWORD thread = 0;
};
std::vector<ActivationEvent> ActivationEvents();
// The calling thread's active context, or NULL.
HANDLE ActiveActivationContext();
}  // namespace plat
