// The binder of the job-owner helper library, an outside library that turns
// the job owner's name and the host address into the texts that the job
// header carries.  The description names it ("*DHDLL:"); it is loaded from
// the folder of the plug-in's own module, by its full path.  A binder lives
// on one thread's stack and keeps the library while it lives.
#pragma once

#include <string>

#include "common/library_binder.h"
#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

using DHIsValidJobOwnerStringCodeAndLengthWFn = int (*)(const WCHAR* text, int length);
using DHGetVJCLStringOfJobOwnerFromInputWFn = int (*)(WORD code, const WCHAR* name, WORD kind, void* reserved,
                                                      char* buffer, WORD* size, WORD* extra);
using DHGetVJCLStringOfJobOwnerStringFromUserHostNameFn = int (*)(WORD code, WORD kind, void* reserved, char* buffer,
                                                                  WORD* size, WORD* extra);
using DHGetVJCLStringOfHostAddressFn = int (*)(char* buffer, WORD* size, WORD* extra);
using DHGetVJCLStringOfNupFn = int (*)(char* buffer, WORD* size, WORD* extra);

struct JobOwnerHelperBinder {
  explicit JobOwnerHelperBinder(IDeviceModelMgr* manager_in) : manager(manager_in) {}
  JobOwnerHelperBinder(const JobOwnerHelperBinder&) = delete;
  JobOwnerHelperBinder& operator=(const JobOwnerHelperBinder&) = delete;
  // Frees a library still held.
  ~JobOwnerHelperBinder();

  IDeviceModelMgr* manager;  // not owned
  CLibraryBinder module;
  DHIsValidJobOwnerStringCodeAndLengthWFn is_valid = nullptr;
  DHGetVJCLStringOfJobOwnerFromInputWFn from_input = nullptr;
  DHGetVJCLStringOfJobOwnerStringFromUserHostNameFn from_user_host_name = nullptr;
  DHGetVJCLStringOfHostAddressFn host_address = nullptr;
  DHGetVJCLStringOfNupFn nup = nullptr;
};

// True at once when the library is held.  Otherwise loads "*DHDLL:" (a plain
// file name; anything with a path is refused) from the folder of the
// plug-in's own module, within 260 characters, and binds the five entries
// (each may stay null).  A failed load is tried again on the next call.
bool LoadJobOwnerHelperDll(JobOwnerHelperBinder& binder);
void FreeJobOwnerHelperDll(JobOwnerHelperBinder& binder);

// The job owner in the library's job-control form, by the mode of
// "SpecifyJobOwnerName_Admin" (else "SpecifyJobOwnerName_User"): "LoginName"
// asks the library for the user and host name, "EnterName" hands it
// "JobOwnerName_User".  The buffer holds an empty text unless the library
// answered; false for any other mode, a missing library or entry, or a
// refusal.
bool GetJobOwnerVjclString(JobOwnerHelperBinder& binder, char* buffer, WORD size);

// The host-address attribute: the entry's answer, 0 when the library or the
// entry is missing.
int GetVjclStringOfHostAddress(JobOwnerHelperBinder& binder, char* buffer, WORD* size, WORD* extra);

}  // namespace Qvpf
