// The module entry of the user-interface plug-in as the core drivers load it:
// at process attach the services of every layer the module links go in (the
// tabs with the dialogs, controls, watermarks and favourites below them, and
// the document events), then the shell sees the attach or detach.
#include "common/process_objects.h"
#include "platform/library.h"
#include "ui/docevent/doc_event_entry.h"
#include "ui/pages/sheet_tabs.h"
#include "ui/shell/com/class_factory.h"

QVUI_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The module's own path names the folder of the libraries it loads
    // beside itself (the job-owner library).
    Qvpf::SetModuleInstance(instance);
    Qvpf::InstallSheetTabs();
    Qvpf::InstallDocEvents();
  }
  return Qvpf::UiProcessEntry(instance, reason, reserved);
}
