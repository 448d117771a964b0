// The job-monitor client library ("qvornlib.dll"), loaded by name when it is
// needed: a record that holds the loaded library and a binder over it.  The
// library is outside this system; where it is not installed the binder
// cannot be made and the callers leave out what needs it.
#pragma once

#include "platform/wintypes.h"

namespace Qvpf {

inline constexpr char16_t kJobMonitorLibrary[] = u"qvornlib.dll";

// What a caller keeps of the job-monitor client between its calls.
struct JobMonitorRecord {
  DWORD size = 0;
  HMODULE library = nullptr;
};

// The loaded library and the entry points the binder calls.
struct COrnlibBinder {
  HMODULE library = nullptr;
  int mode = 0;
};

// Clears the record and stamps its size.
void InitJobMonitorRecord(JobMonitorRecord& record);
// Loads the library and calls its "OrnlibInit" (when it exports one) with
// `mode`; null, with the log line "OrnlibLoader_Init failed", when the
// library cannot be loaded or its start-up refuses.
COrnlibBinder* OrnlibLoader_Init(int mode);
// Calls the library's "OrnlibUninit" (when it exports one), frees the
// library and the binder.  Null is ignored.
void OrnlibLoader_Uninit(COrnlibBinder* binder);
// Frees a library the record still holds and clears the record.
void ResetJobMonitorRecord(JobMonitorRecord& record);

// How many times OrnlibLoader_Init tried to load the library in this process.
long JobMonitorLoadCount();

}  // namespace Qvpf
