/*
 * Hands out the plug-in's COM objects and tells COM whether the module may unload.
 * DllGetClassObject makes the same factory for both class IDs, and the factory picks the object by
 * the interface asked for. The object and lock counts behind DllCanUnloadNow live in the module
 * state. UiProcessEntry has to run first, since the delayed unload works on the module handle it
 * stores.
 */
#include "ui/shell/com/class_factory.h"

#include <atomic>
#include <clocale>
#include <new>

#include "platform/layer.h"
#include "platform/library.h"
#include "platform/kernel.h"
#include "platform/sync.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/com/oem_ui.h"
#include "ui/shell/com/print_ticket_provider.h"
#include "ui/shell/sheet/host_context.h"

using namespace Qvpf;

namespace {

// 1 while a delay thread is due to give back its extra reference to the library, otherwise 0.
std::atomic<LONG> g_unload_delay{0};
plat::ResetRegistration g_reset("Qvpf.UiEntry", plat::ResetRank::kCachedAnswers, [] { g_unload_delay = 0; });

DWORD WINAPI UnloadDelay(LPVOID) {
  Sleep(2000);
  g_unload_delay.exchange(0);
  // The thread runs code of this very library, so releasing and exiting must be one call: after a
  // plain FreeLibrary the code to return to could be gone.
  FreeLibraryAndExitThread(GetUiModuleHandle(), 0);
}

// On systems before 6.1, keeps the library loaded for 2000 ms after the
// caller's own FreeLibrary.
void DelayUnload() {
  LONG expected = 0;
  if (!g_unload_delay.compare_exchange_strong(expected, 0) || expected != 0) return;
  WCHAR path[MAX_PATH] = {};
  if (GetModuleFileNameW(GetUiModuleHandle(), path, MAX_PATH - 1) == 0) return;
  // Takes the extra reference that the thread gives back after its sleep.
  if (!LoadLibraryInModuleContext(path)) return;
  g_unload_delay.exchange(1);
  const HANDLE thread = CreateThread(nullptr, 0, UnloadDelay, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
}

}  // namespace

namespace Qvpf {

HRESULT COemUIClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* ui = new (std::nothrow) IOemUI;
  if (!ui) return E_OUTOFMEMORY;
  HRESULT result = ui->QueryInterface(riid, object);
  // Drops the reference from construction. After a successful query the caller's reference keeps
  // the object; after a failed one the object goes away here.
  ui->Release();
  if (SUCCEEDED(result)) return result;
  // With the PostScript core the failure is final; with the Unidrv core, or while the kind is
  // still unknown, the print-ticket provider is asked.
  if (GetUiCoreKind() == 1) return result;
  auto* provider = new (std::nothrow) COemPrintTicketProvider;
  if (!provider) return E_OUTOFMEMORY;
  result = provider->QueryInterface(riid, object);
  provider->Release();
  return result;
}

HRESULT COemUIClassFactory::LockServer(BOOL lock) {
  if (lock)
    ++UiLockCount();
  else
    --UiLockCount();
  return S_OK;
}

BOOL UiProcessEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  // 1 is process attach and 0 process detach; the thread notifications, 2 and 3, need nothing.
  switch (static_cast<WORD>(reason)) {
    case 1:
      OutputDebugStringW(u"UI Process attach.\n");
      SetUiModuleHandle(instance);
      std::setlocale(LC_CTYPE, "");
      break;
    case 0:
      OutputDebugStringW(u"UI Process detach.\n");
      break;
    default:
      break;
  }
  return TRUE;
}

}  // namespace Qvpf

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_OEMUI && clsid != CLSID_OEMPTPROVIDER) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) COemUIClassFactory;
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT result = factory->QueryInterface(riid, object);
  factory->Release();
  return result;
}

HRESULT DllCanUnloadNow() {
  if (!IsOs61OrLater()) DelayUnload();
  return UiObjectCount().load() != 0 || UiLockCount().load() != 0 ? S_FALSE : S_OK;
}
