// Run-time binding of the outside libraries that the plug-ins use without
// linking them: the printer library (this file), the hidden-watermark
// library (hvb_library.h) and the job-owner helper (devmodel/job_owner_helper.h,
// which reads the device-model manager).
// Each is loaded when needed through a CLibraryBinder (library_binder.h) and
// its entry points are looked up by name; a missing library or entry counts
// as "not available".  Nothing throws.
//
// A library named by the driver's own data (the description, a string
// resource) is loaded only by its full path in the driver folder, never
// through the search path, and a name with a path in it is refused.
#pragma once

#include <string>

#include "platform/library.h"
#include "platform/wintypes.h"

namespace Qvpf {

// True for a bare file name: not empty, no "\", "/" or ":", not "." or ".."
// and without "..".
bool IsPlainFileName(const std::u16string& name);

// The framework core's module (its string 2 names the printer library; null
// is the process's own image) and folder (where the library lies; empty is
// the folder of the plug-in's own module, GetModuleFolder).  Nothing in the
// plug-ins sets them.
void SetFrameworkCore(HMODULE module, const std::u16string& folder);

// <folder><name>.zrl
std::u16string MakePrinterLibraryPath(const std::u16string& folder, const std::u16string& name);

// Loads the printer library and binds its entry "OupmFunction".  True at once
// when both are held.  False when string 2 is missing or not a plain name,
// when there is no folder, when the library does not load (logged through
// WriteQvpsLog at level ERROR) or lacks the entry (it is freed again).
bool LoadPrinterLibrary();
// The loaded library (its string resources are read by the account entry),
// or null.
HMODULE GetPrinterLibraryModule();
FARPROC GetPrinterLibraryEntry();

}  // namespace Qvpf
