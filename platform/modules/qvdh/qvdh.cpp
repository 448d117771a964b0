// qvdh.dll: the job-owner library's entry points, forwarded to the platform
// library (plat::jobowner).
#include "platform/job_owner_library.h"

// C linkage leaves the names unmangled, so a caller can resolve them by string; default visibility
// exports them even under a hidden-by-default build.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT int DHIsValidJobOwnerStringCodeAndLengthW(const WCHAR* text, int length) {
  return plat::jobowner::IsValidJobOwnerStringCodeAndLength(text, length);
}
// Only pointers to size and extra are passed on, so this wrapper adds no length check; text and
// code reach the platform library as given.
QV_EXPORT int DHGetVJCLStringOfJobOwnerFromInputW(WORD code, const WCHAR* name, WORD kind, void* reserved,
                                                  char* buffer, WORD* size, WORD* extra) {
  return plat::jobowner::GetJobOwnerFromInput(code, name, kind, reserved, buffer, size, extra);
}
// Unlike the variant above, this one takes no name, so the owner has to be found on the platform
// side.
QV_EXPORT int DHGetVJCLStringOfJobOwnerStringFromUserHostName(WORD code, WORD kind, void* reserved, char* buffer,
                                                              WORD* size, WORD* extra) {
  return plat::jobowner::GetJobOwnerFromUserHostName(code, kind, reserved, buffer, size, extra);
}
QV_EXPORT int DHGetVJCLStringOfHostAddress(char* buffer, WORD* size, WORD* extra) {
  return plat::jobowner::GetHostAddress(buffer, size, extra);
}
QV_EXPORT int DHGetVJCLStringOfNup(char* buffer, WORD* size, WORD* extra) {
  return plat::jobowner::GetNup(buffer, size, extra);
}
