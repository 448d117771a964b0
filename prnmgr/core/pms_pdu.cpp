// PDUs and packets.
#include <new>

#include "prnmgr/core/pms_list.h"
#include "prnmgr/core/pms_pool.h"
#include "prnmgr/core/pms_snmp.h"
#include "prnmgr/core/pms_snmp_classes.h"

namespace {

// Owns its PDU and target: a setter takes over the pointer it is given, a take method hands it
// back to the caller, and whatever is still held is released with the packet.
class CPmsSnmpPacket final : public IPmsSnmpPacket, public CPmsPooled {
 public:
  ~CPmsSnmpPacket() override {
    if (pdu_ != nullptr) pdu_->release();
    if (target_ != nullptr) target_->release();
  }

  // The packet must come from new, since this deletes it through the pooled operator delete.
  void release() override { delete this; }

  IPmsSnmpPacket* clone(int* err) const override {
    CPmsSnmpPacket* copy = new (std::nothrow) CPmsSnmpPacket;
    if (copy == nullptr) {
      pms_set_err(err, PMS_NO_MEMORY);
      return nullptr;
    }
    int e = PMS_OK;
    // A failed clone leaves the copy's field null, so releasing the half-built copy frees just the
    // parts it already has, and the clone's own error code reaches the caller.
    if (target_ != nullptr && (copy->target_ = target_->clone(&e)) == nullptr) {
      copy->release();
      pms_set_err(err, e);
      return nullptr;
    }
    if (pdu_ != nullptr && (copy->pdu_ = pdu_->clone(&e)) == nullptr) {
      copy->release();
      pms_set_err(err, e);
      return nullptr;
    }
    pms_set_err(err, PMS_OK);
    return copy;
  }

  bool equals(const IPmsSnmpPacket* other) const override {
    if (other == nullptr) return false;
    IPmsPdu* p = other->pdu();
    // With a null on either side the pointers themselves are compared, so two absent PDUs are
    // equal and an absent one differs from a present one; targets follow the same rule.
    bool pdus = (pdu_ == nullptr || p == nullptr) ? pdu_ == p : pdu_->equals(p);
    IPmsSnmpTarget* t = other->target();
    bool targets = (target_ == nullptr || t == nullptr) ? target_ == t : target_->equals(t);
    return pdus && targets;
  }

  void set_target(IPmsSnmpTarget* target) override {
    // Setting the target already held must not release it, or the packet would keep a dead
    // pointer.
    if (target_ != nullptr && target_ != target) target_->release();
    target_ = target;
  }

  void set_pdu(IPmsPdu* pdu) override {
    if (pdu_ != nullptr && pdu_ != pdu) pdu_->release();
    pdu_ = pdu;
  }

  IPmsSnmpTarget* take_target() override {
    IPmsSnmpTarget* t = target_;
    target_ = nullptr;
    return t;
  }

  IPmsPdu* take_pdu() override {
    IPmsPdu* p = pdu_;
    pdu_ = nullptr;
    return p;
  }

  IPmsSnmpTarget* target() const override { return target_; }
  IPmsPdu* pdu() const override { return pdu_; }

 private:
  IPmsPdu* pdu_ = nullptr;
  IPmsSnmpTarget* target_ = nullptr;
};

}  // namespace

IPmsPdu* core_create_pdu(int* err) {
  IPmsPdu* pdu = new (std::nothrow) CPmsPdu;
  pms_set_err(err, pdu == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return pdu;
}

IPmsSnmpPacket* core_create_packet(int* err) {
  IPmsSnmpPacket* packet = new (std::nothrow) CPmsSnmpPacket;
  pms_set_err(err, packet == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return packet;
}

IPmsSnmpPacketList* core_create_packet_list(int* err) { return pms_create_releasing_list<IPmsSnmpPacket>(err); }

IPmsPduList* pmc_create_value_list(int* err) { return pms_create_releasing_list<IPmsPdu>(err); }
