// Request sessions: a PDU and a target become network traffic.
//
// The session dispatcher hands a request to the session of its target: the
// request session (SNMPv1 and SNMPv2c over the core's own codec and datagram
// sockets: retries, request-id matching, fragmentation on tooBig and
// broadcast collection) or the SNMPv3 session (over the SNMP library).
// Everything runs on the caller's thread and blocks until the exchange ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prnmgr/core/pms_list.h"
#include "prnmgr/core/pms_snmp.h"

// Codes of the sessions (the socket's -203 to -205 pass through).
constexpr int PMS_REPLY_TOO_BIG = -210;          // the reply reported tooBig
constexpr int PMS_CANNOT_FRAGMENT = -212;        // a PDU cannot be split further
constexpr int PMS_AUTHENTICATION_FAILED = -214;  // SNMPv3 security refused the request
constexpr int PMS_OTHER_REQUEST = -251;          // the last datagram answered another request

// The most responders one broadcast collects; later ones are ignored.
constexpr std::size_t PMS_MAX_RESPONDERS = 1024;
// The most datagrams one attempt drops (other requests' replies, replies from
// other senders, undecodable ones) before it counts as timed out.
constexpr int PMS_MAX_DROPPED_PER_ATTEMPT = 1024;

class IPmsSession {
 public:
  virtual void release() = 0;
  // The reply replaces the PDU's content; on success the target's address is
  // the one the reply came from.
  virtual int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) = 0;
  virtual int send_sync(IPmsSnmpPacket* packet) = 0;
  // A new list for the caller, one packet (reply PDU and responder's target)
  // per answering device.
  virtual int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) = 0;
  virtual int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) = 0;

 protected:
  virtual ~IPmsSession() = default;
};

// A packet's request through a session: the PDU and the target are taken
// out of the packet for `send` (called with both) and put back after it, so
// that the packet holds the reply.  PMS_BAD_ARGUMENT without a packet.
template <class Send>
int pms_send_packet(IPmsSnmpPacket* packet, Send send) {
  if (packet == nullptr) return PMS_BAD_ARGUMENT;
  IPmsPdu* pdu = packet->take_pdu();
  IPmsSnmpTarget* target = packet->take_target();
  int result = send(pdu, target);
  packet->set_pdu(pdu);
  packet->set_target(target);
  return result;
}

// The dispatcher (code 0 or -3).  It makes each session at its first use.
IPmsSession* pmc_create_session_dispatcher(int* code);

// The two sessions (the dispatcher's makers).
IPmsSession* pms_create_request_session(int* code);
IPmsSession* pms_create_v3_session(int* code);

// The SNMPv3 session's reply converter on its own (for the offline fuzz
// target): the library's reply into the core's PDU and user-based target, as
// a request does; the reply is freed.  0, or the converter's code.
struct snmp_pdu;
int pms_convert_v3_reply(snmp_pdu* reply, IPmsPdu* pdu, IPmsSnmpTarget* target);

// The SNMPv3 session's request conversion on its own (for the benchmark): the
// library's PDU of the core's request, made as a request makes it before it
// is sent.  0 with the PDU in *out (the caller frees it with snmp_free_pdu),
// or the builder's code with *out null.
int pms_convert_v3_request(IPmsPdu* pdu, snmp_pdu** out);

// The next request id: one process-wide counter that starts at a random
// value, is incremented atomically and stays within 1..0x7FFFFFFF.
std::int32_t pms_next_request_id();
