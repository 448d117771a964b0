// The COM entry of the user-interface plug-in: DllMain, DllGetClassObject and
// DllCanUnloadNow, and the class factory that makes the IOemUI object or,
// when that does not offer the interface asked for, the print-ticket provider.
#pragma once

#include "platform/com_object.h"
#include "platform/oemui.h"

#define QVUI_EXPORT extern "C" __attribute__((visibility("default")))

QVUI_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
QVUI_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
QVUI_EXPORT HRESULT DllCanUnloadNow();

namespace Qvpf {

class COemUIClassFactory final : public plat::ComObject<IClassFactory, IID_IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT LockServer(BOOL lock) override;
};

}  // namespace Qvpf
