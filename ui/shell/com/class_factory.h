// The COM entry of the user-interface plug-in: DllGetClassObject and
// DllCanUnloadNow, the shell's part of the module entry (UiProcessEntry,
// which the module's DllMain calls after installing the services of the
// layers it links), and the class factory that makes the IOemUI object or,
// when that does not offer the interface asked for, the print-ticket provider.
#pragma once

#include "platform/com_object.h"
#include "platform/oemui.h"

#define QVUI_EXPORT extern "C" __attribute__((visibility("default")))

QVUI_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
QVUI_EXPORT HRESULT DllCanUnloadNow();

namespace Qvpf {

// Process attach and detach of the module as the shell sees them; always TRUE.
BOOL UiProcessEntry(HINSTANCE instance, DWORD reason, LPVOID reserved);

class COemUIClassFactory final : public plat::ComObject<IClassFactory, IID_IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT LockServer(BOOL lock) override;
};

}  // namespace Qvpf
