#include "ui/shell/sheet/job_monitor_client.h"

#include <atomic>

#include "common/debug_log.h"
#include "platform/library.h"

namespace Qvpf {
namespace {

std::atomic<long> g_loads{0};

using InitProc = BOOL (*)(int);
using UninitProc = BOOL (*)();

}  // namespace

void InitJobMonitorRecord(JobMonitorRecord& record) {
  record = JobMonitorRecord{};
  record.size = sizeof(JobMonitorRecord);
}

COrnlibBinder* OrnlibLoader_Init(int mode) {
  ++g_loads;
  HMODULE library = LoadLibraryW(kJobMonitorLibrary);
  bool started = library != nullptr;
  if (library) {
    if (auto init = reinterpret_cast<InitProc>(GetProcAddress(library, "OrnlibInit"))) started = init(mode) != FALSE;
  }
  if (!started) {
    if (library) FreeLibrary(library);
    CLog log;
    log << "OrnlibLoader_Init failed\n";
    log.flush();
    return nullptr;
  }
  return new COrnlibBinder{library, mode};
}

void OrnlibLoader_Uninit(COrnlibBinder* binder) {
  if (!binder) return;
  if (binder->library) {
    if (auto uninit = reinterpret_cast<UninitProc>(GetProcAddress(binder->library, "OrnlibUninit"))) uninit();
    FreeLibrary(binder->library);
  }
  delete binder;
}

void ResetJobMonitorRecord(JobMonitorRecord& record) {
  if (record.library) FreeLibrary(record.library);
  record = JobMonitorRecord{};
}

long JobMonitorLoadCount() { return g_loads.load(); }

}  // namespace Qvpf
