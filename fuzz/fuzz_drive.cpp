// The LLVMFuzzerInitialize of the fuzz targets that have none of their own:
// every target starts with a drive of its own.
#include "fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  return 0;
}
