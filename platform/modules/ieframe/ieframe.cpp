// ieframe.dll: IEIsProtectedModeProcess, forwarded to the platform library.
#include "platform/security.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT HRESULT IEIsProtectedModeProcess(BOOL* protected_mode) {
  return plat::AnswerProtectedModeProbe(protected_mode);
}
