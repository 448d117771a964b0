// FreeLibraryAndExitThread: the last call of a thread that holds a reference
// to the module whose code it runs.
#include "platform/library.h"
#include "platform/sync.h"

extern "C" void FreeLibraryAndExitThread(HMODULE module, DWORD exit_code) {
  FreeLibrary(module);
  ExitThread(exit_code);
}
