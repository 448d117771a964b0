/*
 * Creates an empty raw packet and reports success or lack of memory through status.
 */
#include "prnmgr/core/pms_raw_packet.h"

#include <new>

#include "prnmgr/core/pms_value.h"

IPmsRawPacket* core_create_raw_packet(int* status) {
  IPmsRawPacket* raw = new (std::nothrow) CPmsRawPacket;
  pms_set_err(status, raw == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return raw;
}
