// The session dispatcher and the request-id counter.
#include <atomic>
#include <cstdarg>
#include <new>
#include <random>

#include "prnmgr/core/pmc_lock.h"
#include "prnmgr/core/pmc_log.h"
#include "prnmgr/core/pms_session.h"

namespace {

// Keeps the low 31 bits of the random number and turns 0 into 1, so the counter starts within
// 1..0x7FFFFFFF.
std::uint32_t random_start() {
  std::random_device device;
  std::uint32_t v = device() & 0x7FFFFFFFu;
  return v == 0 ? 1 : v;
}

std::atomic<std::uint32_t> g_request_id{random_start()};

// Keeps no state per request: each send checks its arguments, lets choose() pick a session from
// the target's kind and version, and returns that session's result unchanged.
class SessionDispatcher final : public IPmsSession {
 public:
  void release() override { delete this; }

  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override {
    if (pdu == nullptr || target == nullptr) return PMS_BAD_ARGUMENT;
    IPmsSession* session = nullptr;
    int result = choose(target, &session);
    return result != PMS_OK ? result : session->send_sync(pdu, target);
  }

  int send_sync(IPmsSnmpPacket* packet) override {
    if (packet == nullptr) return PMS_BAD_ARGUMENT;
    IPmsSession* session = nullptr;
    // The target is only looked at here and stays in the packet; choose() refuses a null one.
    int result = choose(packet->target(), &session);
    return result != PMS_OK ? result : session->send_sync(packet);
  }

  int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override {
    if (packet == nullptr) return PMS_BAD_ARGUMENT;
    IPmsSession* session = nullptr;
    int result = choose(packet->target(), &session);
    return result != PMS_OK ? result : session->send_broad_cast_sync(packet, out);
  }

  int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override {
    CPmcTraceScope trace(pmc_log_snmp(), "SessionDispatcher::send_broad_cast_sync");
    if (pdu == nullptr || target == nullptr || out == nullptr) return PMS_BAD_ARGUMENT;
    IPmsSession* session = nullptr;
    int result = choose(target, &session);
    return result != PMS_OK ? result : session->send_broad_cast_sync(pdu, target, out);
  }

 private:
  // Releases the sessions that were made; a slot never used is still null. No lock is taken, so no
  // request may be running or starting on another thread.
  ~SessionDispatcher() override {
    if (IPmsSession* v3 = v3_.load()) v3->release();
    if (IPmsSession* request = request_.load()) request->release();
  }

  // Community targets of version 0 or 1 go to the request session, user-based
  // targets of version 2 to the SNMPv3 session; anything else is refused.
  int choose(IPmsSnmpTarget* target, IPmsSession** out) {
    if (target == nullptr) return PMS_BAD_ARGUMENT;
    std::int32_t kind = target->kind(), version = target->version();
    if (kind == PMS_TARGET_COMMUNITY && (version == 0 || version == 1))
      return ensure(&request_, pms_create_request_session, out);
    if (kind == PMS_TARGET_USM && version == 2) return ensure(&v3_, pms_create_v3_session, out);
    return PMS_BAD_ARGUMENT;
  }

  // Double-checked creation: once the slot is filled, callers take only the acquire load, which
  // pairs with the release store below so that they see a fully built session.
  int ensure(std::atomic<IPmsSession*>* slot, IPmsSession* (*make)(int*), IPmsSession** out) {
    IPmsSession* session = slot->load(std::memory_order_acquire);
    if (session == nullptr) {
      CPmcLockGuard guard(lock_);
      // Another thread may have filled the slot while this one waited for the lock; without this
      // second look, two sessions could be made and one lost. The lock already gives the ordering,
      // so a relaxed load is enough.
      session = slot->load(std::memory_order_relaxed);
      if (session == nullptr) {
        int code = PMS_OK;
        session = make(&code);
        // The slot stays null after a failure, so the next request tries again. A null session
        // never returns as success.
        if (session == nullptr) return code == PMS_OK ? PMS_NO_MEMORY : code;
        slot->store(session, std::memory_order_release);
      }
    }
    *out = session;
    return PMS_OK;
  }

  std::atomic<IPmsSession*> request_{nullptr};
  std::atomic<IPmsSession*> v3_{nullptr};
  CPmcLock lock_;
};

}  // namespace

IPmsSession* pmc_create_session_dispatcher(int* code) {
  IPmsSession* dispatcher = new (std::nothrow) SessionDispatcher;
  pms_set_err(code, dispatcher == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return dispatcher;
}

std::int32_t pms_next_request_id() {
  // The counter itself runs through all 32 bits and only the result is masked. After 0x7FFFFFFF
  // the counter holds 0x80000000, which masks to 0; the second increment then yields 0x80000001,
  // giving id 1.
  std::uint32_t id = g_request_id.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFFu;
  if (id == 0) id = g_request_id.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFFu;
  return static_cast<std::int32_t>(id);
}
