// The module entry of the rendering plug-in as the core driver loads it: the
// process attach and detach of the library.  At attach the services of the
// layers below go in (InstallModelServices) before the render entry's own
// attach.  Thread attach and detach do nothing; the load always succeeds.
#include "common/process_objects.h"
#include "devmodel/model_services.h"
#include "platform/library.h"
#include "render/entry/oem_uni3.h"

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The module's own path names the folder of the libraries it loads
    // beside itself (the job-owner library).
    Qvpf::SetModuleInstance(static_cast<HMODULE>(instance));
    Qvpf::InstallModelServices();
    Qvpf::RenderProcessAttach(static_cast<HMODULE>(instance));
  } else if (reason == DLL_PROCESS_DETACH) {
    Qvpf::RenderProcessDetach();
  }
  return TRUE;
}
