#include "prnmgr/core/pmc_component.h"

#include <cstring>

const char* const PMC_IID_COMPONENT = "aa6e3a7a-4a81-45fa-95e0-2abd5e1a0847";
const char* const PMC_IID_LOG_CHANNEL = "81e59f26-42de-4486-9827-53f77ac14457";
const char* const PMC_IID_LOG_CHANNEL_OBJ = "e482359c-ddf3-4e83-b291-1b16ad1d9851";
const char* const PMC_IID_LOG_GROUP = "df24b444-7ec9-41c3-83dd-530bf84b66df";
const char* const PMC_IID_LOG_GROUP_OBJ = "8319f8b7-5d0c-40e7-8c0c-c809214e4147";
const char* const PMC_IID_LOG_SINK = "e910918e-9359-42ab-91fb-1ca6246e79f5";
const char* const PMC_IID_LOG_FILE_SINK = "1cf293e3-3e64-4ee5-922b-51b849f053e8";

bool pmc_identifier_equals(const char* identifier, const char* expected) {
  // strncmp stops at the first NUL, so a shorter text never reads past its
  // end, and 37 bytes take in the terminator of a 36-character identifier.
  return std::strncmp(identifier, expected, 37) == 0;
}

int pmc_query_table(const PmcInterfaceEntry* entries, int count, const char* identifier, void** out) {
  if (identifier == nullptr || out == nullptr) return PMC_COMPONENT_BAD_ARGUMENT;
  for (int i = 0; i < count; ++i) {
    if (pmc_identifier_equals(identifier, entries[i].identifier)) {
      *out = entries[i].pointer;
      return 0;
    }
  }
  *out = nullptr;
  return PMC_COMPONENT_NO_INTERFACE;
}
