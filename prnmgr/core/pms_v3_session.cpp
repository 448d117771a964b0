// The SNMPv3 session's place in the dispatcher.  SNMPv3 requests go through
// the SNMP library, which this build does not bind yet: every request is
// refused as not supported.
#include <new>

#include "prnmgr/core/pms_session.h"

namespace {

class v3RequestSession final : public IPmsSession {
 public:
  void release() override { delete this; }
  int send_sync(IPmsPdu*, IPmsSnmpTarget*) override { return PMS_NOT_SUPPORTED; }
  int send_sync(IPmsSnmpPacket* packet) override { return packet == nullptr ? PMS_BAD_ARGUMENT : PMS_NOT_SUPPORTED; }
  int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList**) override {
    return packet == nullptr ? PMS_BAD_ARGUMENT : PMS_NOT_SUPPORTED;
  }
  int send_broad_cast_sync(IPmsPdu*, IPmsSnmpTarget*, IPmsSnmpPacketList**) override { return PMS_NOT_SUPPORTED; }

 private:
  ~v3RequestSession() override = default;
};

}  // namespace

IPmsSession* pms_create_v3_session(int* code) {
  IPmsSession* session = new (std::nothrow) v3RequestSession;
  pms_set_err(code, session == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return session;
}
