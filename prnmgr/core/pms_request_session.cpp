// The SNMPv1/v2c request session: one encoding per request, a fixed number
// of attempts with a time-out per attempt, replies matched by sender and
// request id, fragmentation on tooBig, and broadcast collection.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "platform/timeapi.h"
#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pmc_datagram_socket.h"
#include "prnmgr/core/pmc_log.h"
#include "prnmgr/core/pmc_network_address.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_session.h"

namespace {

// Attempts of a request: the retries (an unsigned count) plus one; the
// largest count, which would wrap to none, makes one.
std::uint32_t attempts_of(IPmsSnmpTarget* target) {
  auto retries = static_cast<std::uint32_t>(target->retries());
  return retries == 0xFFFFFFFFu ? 1u : retries + 1u;
}

// A reply is a Response of the request's version; a message of another kind
// (a request sent back, a trap) or version counts as undecodable.
bool is_reply(const IPmsPdu* reply, const IPmsSnmpTarget* from, const IPmsSnmpTarget* request) {
  return reply->type() == PMS_PDU_RESPONSE && from->version() == request->version();
}

// Milliseconds since the mark, as the wrapping tick counter tells them.
std::int64_t elapsed_since(DWORD* mark) {
  // The mark moves on to now, so successive calls give separate spans that a caller can subtract
  // one after another from its remaining time.
  DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
  std::uint32_t elapsed = static_cast<std::uint32_t>(now - *mark);
  *mark = now;
  return elapsed;
}

// Between calls the session holds nothing but its socket; the request and the answer live in the
// caller's PDU and target, which a successful unicast send overwrites with the reply. One session
// can't serve two sends at once, because each send replaces the socket.
class RequestSession final : public IPmsSession {
 public:
  void release() override { delete this; }

  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override {
    if (pdu == nullptr || target == nullptr || target->address() == nullptr) return PMS_BAD_ARGUMENT;
    int result = prepare_socket(target->address()->get_protocol(), target->port());
    if (result != PMS_OK) return result;
    std::uint32_t fragments = 0;
    result = send_and_receive(pdu, target, &fragments);
    // A nonzero count means that the message was too large to send or that the agent answered
    // tooBig. The outcome of sending the pieces then replaces the first result.
    if (fragments != 0) result = fragment_process(pdu, target, fragments);
    return result;
  }

  int send_sync(IPmsSnmpPacket* packet) override {
    return pms_send_packet(packet, [this](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_sync(pdu, target); });
  }

  int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override {
    return pms_send_packet(
        packet, [this, out](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_broad_cast_sync(pdu, target, out); });
  }

  int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override {
    CPmcTraceScope trace(pmc_log_snmp(), "RequestSession::send_broad_cast_sync");
    return broadcast(pdu, target, out);
  }

 private:
  // Being private, this leaves release() as the way for users of the class to end a session.
  ~RequestSession() override {
    if (socket_ != nullptr) socket_->release();
  }

  int prepare_socket(std::int32_t transport, std::uint16_t port) {
    if (socket_ != nullptr) socket_->release();
    // Cleared before the new socket is made, so that if creation fails without writing the
    // pointer, neither the next send nor the destructor releases the old socket a second time.
    socket_ = nullptr;
    return port != 0 ? pmc_create_datagram_socket(transport, port, &socket_)
                     : pmc_create_datagram_socket_any_port(transport, &socket_);
  }

  // A new request id, then the message; on -211 *count tells how many
  // bindings (from the end of the list) fitted.
  static int encode_request(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsRawPacket** out, std::uint32_t* count) {
    int result = PMS_OK;
    IPmsRawPacket* raw = core_create_raw_packet(&result);
    if (raw == nullptr) return result;
    // The id is stored in the caller's PDU because check_received_raw_packet later compares
    // replies with it. Retries resend the same encoded bytes, so a late answer to an earlier
    // attempt still matches.
    pdu->set_request_id(pms_next_request_id());
    *count = 0;
    result = codec_registry()->encode(pdu, target, raw, count);
    if (result != PMS_OK) {
      // On failure the buffer is freed here and *out stays untouched, but *count keeps what the
      // encoder reported, which send_and_receive needs to choose the number of fragments.
      raw->release();
      return result;
    }
    *out = raw;
    return PMS_OK;
  }

  int send_raw(IPmsRawPacket* raw, IPmcNetworkAddress* address) {
    // The message runs from start() to the end of the block, so sending from base() with this
    // length would be wrong whenever the start has been moved.
    return socket_->send(raw->start(), static_cast<std::uint32_t>(raw->length()), address);
  }

  // One datagram in a buffer of its own length (freed with free()).
  int receive_raw(std::int32_t timeout, IPmsRawPacket** out, CPmcNetworkAddress** sender) {
    // The size of the datagram is not known beforehand, so the buffer begins at the maximum and is
    // cut down after the receive. On success the caller must release both the raw packet and the
    // sender.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(PMC_MAX_DATAGRAM));
    if (buffer == nullptr) return PMS_NO_MEMORY;
    std::int32_t count = 0;
    int result = socket_->receive(buffer, PMC_MAX_DATAGRAM, timeout, &count, sender);
    if (result != PMS_OK) {
      std::free(buffer);
      return result;
    }
    std::size_t length = count < 0 ? 0 : static_cast<std::size_t>(count);
    // An empty datagram keeps one byte, since realloc to zero may free the block. If shrinking
    // fails, the old buffer is still valid and is used as it is.
    if (auto* shrunk = static_cast<std::uint8_t*>(std::realloc(buffer, length == 0 ? 1 : length))) buffer = shrunk;
    IPmsRawPacket* raw = core_create_raw_packet(&result);
    if (raw == nullptr) {
      std::free(buffer);
      (*sender)->release();
      *sender = nullptr;
      return PMS_NO_MEMORY;
    }
    // From here the raw packet owns the buffer and frees it on release.
    raw->attach(buffer, length, PMS_RAW_C_HEAP);
    *out = raw;
    return PMS_OK;
  }

  // Decodes into copies first, so that a message that does not decode
  // changes neither the PDU nor the target.
  static int decode_reply(IPmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target) {
    int result = PMS_OK;
    IPmsPdu* reply = core_create_pdu(&result);
    if (reply == nullptr) return result;
    IPmsSnmpTarget* from = target->clone(&result);
    if (from == nullptr) {
      reply->release();
      return result;
    }
    result = codec_registry()->decode(raw, reply, from, -1);
    // A message that decodes but is no reply to this request gets the same code as one that does
    // not decode, so send_and_receive drops it and keeps listening.
    if (result == PMS_OK && !is_reply(reply, from, target)) result = PMS_MALFORMED;
    if (result == PMS_OK) result = pdu->assign(reply);
    if (result == PMS_OK) result = target->assign(from);
    reply->release();
    from->release();
    return result;
  }

  static int check_received_raw_packet(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsRawPacket* raw) {
    std::int32_t status = 0, id = 0;
    // Peeking gives the error status and request id before any full decoding. Status 1 is SNMP's
    // tooBig, reported separately so that the request can be split; a message that can't be peeked
    // is treated like one with a foreign id.
    if (codec_registry()->peek(raw, &status, &id, target->kind()) == PMS_OK && id == pdu->request_id())
      return status == 1 ? PMS_REPLY_TOO_BIG : PMS_OK;
    pmc_log_snmp().log(PMC_LOG_DEBUG,
                       "[RequestSession::check_received_raw_packet] request id not match. sended packet[%ud]:received "
                       "packet[%ud].",
                       static_cast<unsigned>(pdu->request_id()), static_cast<unsigned>(id));
    return PMS_OTHER_REQUEST;
  }

  int send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, std::uint32_t* fragments) {
    *fragments = 0;
    if (pdu == nullptr || target == nullptr) return PMS_BAD_ARGUMENT;
    // This pointer belongs to the target and is used in every attempt, so it is not released here,
    // and the target's address must not be replaced while the loops still need it.
    IPmcNetworkAddress* destination = target->address();
    if (destination == nullptr) return PMS_BAD_ARGUMENT;
    IPmsRawPacket* message = nullptr;
    std::uint32_t fitted = 0;
    int result = encode_request(pdu, target, &message, &fitted);
    if (result == PMS_MESSAGE_TOO_BIG) {
      // The bindings that fitted set the number of fragments, rounded up: 10 bindings with 4
      // fitting give (10 + 3) / 4 = 3. When all of them fitted and the message is still too big,
      // that formula would give 1 and make no progress, so 2 is used.
      std::size_t n = pdu->bindings() == nullptr ? 0 : pdu->bindings()->size();
      if (fitted == 0) {
        // Not even one binding fits the maximum message size.
        pmc_log_snmp().log(PMC_LOG_ERROR, "[RequestSession::fragment_pdu] can't fragment the packet[%d] any more.",
                           pdu->request_id());
        return PMS_CANNOT_FRAGMENT;
      }
      *fragments = n == fitted ? 2 : static_cast<std::uint32_t>((n + fitted - 1) / fitted);
      return PMS_MESSAGE_TOO_BIG;
    }
    // No release is needed here, because encode_request frees its buffer when it fails.
    if (result != PMS_OK) return result;
    // The encoded message can also exceed the target's own limit. Its length then sets the count,
    // rounded up: 3000 bytes against a limit of 1472 give 3 fragments.
    if (message->length() > target->max_size()) {
      *fragments = static_cast<std::uint32_t>((message->length() + target->max_size() - 1) / target->max_size());
      message->release();
      return PMS_MESSAGE_TOO_BIG;
    }
    pmc_log_snmp().log(PMC_LOG_INFO, "_send_and_receive(): timeout= %d, retries=%d", target->timeout(),
                       target->retries());

    CPmcNetworkAddress* accepted = nullptr;
    bool ended = false;
    std::uint32_t attempts = attempts_of(target);
    result = PMC_SOCKET_TIMEOUT;
    for (std::uint32_t attempt = 0; attempt < attempts && !ended; ++attempt) {
      pmc_log_snmp().log(PMC_LOG_DEBUG, "_send_and_receive(): try %d, destination=%s", static_cast<int>(attempt),
                         pmc_address_text(destination));
      result = send_raw(message, destination);
      // A failed send is not retried; it leaves the attempt loop and its code becomes the result.
      if (result != PMS_OK) break;
      std::int64_t remaining = target->timeout();
      DWORD mark = GetTickCount();
      int dropped = 0;
      // Stands if no datagram arrives, and also when the time-out is zero or less, in which case
      // the message is sent but not waited for.
      result = PMC_SOCKET_TIMEOUT;
      while (remaining > 0 && !ended) {
        IPmsRawPacket* raw = nullptr;
        CPmcNetworkAddress* sender = nullptr;
        int got = receive_raw(static_cast<std::int32_t>(remaining), &raw, &sender);
        // Running out of time ends just this attempt, and replaces the code left by any datagram
        // dropped earlier in it.
        if (got == PMC_SOCKET_TIMEOUT) {
          pmc_log_snmp().log(PMC_LOG_ERROR, "_send_and_receive(): receive timeout.");
          result = got;
          break;
        }
        // Any other receive error ends the whole request, not merely the attempt.
        if (got != PMS_OK) {
          pmc_log_snmp().log(PMC_LOG_ERROR, "_send_and_receive(): error=%d.", got);
          result = got;
          ended = true;
          break;
        }
        pmc_log_snmp().log(PMC_LOG_DEBUG, "_send_and_receive(): receive from %s", pmc_address_text(destination));
        if (!destination->equals(sender)) {
          // A unicast request takes its answer from its destination only.
          pmc_log_snmp().log(PMC_LOG_DEBUG, "_send_and_receive(): drop the packet from %s:%d.",
                             pmc_address_text(sender), sender->get_port());
          result = PMS_OTHER_REQUEST;
        } else {
          result = check_received_raw_packet(pdu, target, raw);
          if (result == PMS_REPLY_TOO_BIG) {
            pmc_log_snmp().log(PMC_LOG_DEBUG, "_send_and_receive(): receive packet is too big.");
            ended = true;
          } else if (result == PMS_OK) {
            result = decode_reply(raw, pdu, target);
            // A malformed reply leaves the attempt open for a better one. Success ends the
            // request, and so does any other failure, such as lack of memory.
            if (result != PMS_MALFORMED) ended = true;
          }
        }
        raw->release();
        // The sender's address is kept for the accepted reply alone and released after the loops;
        // for every other datagram it is released at once.
        if (ended && result == PMS_OK) {
          accepted = sender;
        } else {
          sender->release();
        }
        if (!ended) {
          // A dropped datagram does not restart the time-out: with 5000 ms to wait, one dropped
          // after 1200 ms leaves 3800.
          remaining -= elapsed_since(&mark);
          // The limit on dropped datagrams keeps a flood of unrelated traffic from holding the
          // attempt in this loop; once it is reached, the next attempt begins.
          if (++dropped >= PMS_MAX_DROPPED_PER_ATTEMPT) break;
        }
      }
      // A time-out, a foreign datagram or a malformed reply still allows another attempt; other
      // failures do not.
      if (result != PMS_OK && result != PMC_SOCKET_TIMEOUT && result != PMS_OTHER_REQUEST && result != PMS_MALFORMED)
        ended = true;
    }
    // Done after decode_reply, whose assignment to the target would otherwise overwrite the
    // address set here.
    if (result == PMS_OK && accepted != nullptr) result = target->set_address(accepted);
    if (accepted != nullptr) accepted->release();
    message->release();
    // The agent does not say how much would fit, so the request is halved, and fragment_process
    // halves again if a half is still too big.
    if (result == PMS_REPLY_TOO_BIG) *fragments = 2;
    return result;
  }

  static int fragment_pdu(IPmsPdu* pdu, std::uint32_t n, IPmsPduList** out) {
    IPmsVarBindList* list = pdu->take_bindings();
    std::size_t s = list == nullptr ? 0 : list->size();
    // The first r fragments take one binding more than the rest: 10 bindings in 3 fragments give q
    // = 3 and r = 1, so 4, 3 and 3.
    std::size_t q = n == 0 ? 0 : s / n, r = n == 0 ? 0 : s % n;
    // Covers a missing list, a zero count and more fragments than bindings. It also ends the
    // recursion of fragment_process: one binding split in 2 gives q = 0. The list goes back first,
    // so the PDU keeps its bindings.
    if (q == 0) {
      pdu->set_bindings(list);
      pmc_log_snmp().log(PMC_LOG_ERROR, "[RequestSession::fragment_pdu] can't fragment the packet[%d] any more.",
                         pdu->request_id());
      return PMS_CANNOT_FRAGMENT;
    }
    int result = PMS_OK;
    IPmsPduList* fragments = pmc_create_value_list(&result);
    if (fragments == nullptr) {
      pdu->set_bindings(list);
      return result;
    }
    for (std::uint32_t i = 0; i < n && result == PMS_OK; ++i) {
      // The clone is made while the list is out of the PDU, so a part gets the PDU's other fields
      // and then its own share of bindings.
      IPmsPdu* part = pdu->clone(&result);
      if (part == nullptr) break;
      IPmsVarBindList* bindings = list->take_front(i < r ? q + 1 : q, &result);
      if (bindings == nullptr) {
        part->release();
        break;
      }
      part->set_bindings(bindings);
      result = fragments->push_back(part);
      // The list takes over a part only when push_back succeeds, so a refused part is released
      // here.
      if (result != PMS_OK) part->release();
    }
    // Put back before the result is looked at, so that the list has an owner on both the failing
    // and the successful path.
    pdu->set_bindings(list);
    if (result != PMS_OK) {
      fragments->release();
      return result;
    }
    *out = fragments;
    return PMS_OK;
  }

  int fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, std::uint32_t n) {
    IPmsPduList* fragments = nullptr;
    int result = fragment_pdu(pdu, n, &fragments);
    if (result != PMS_OK) return result;
    pmc_log_snmp().log(PMC_LOG_INFO, "[RequestSession::fragment_process] packet[%d] is fragmented to %d.",
                       pdu->request_id(), static_cast<int>(fragments->size()));
    IPmsPduList::Iterator* it = fragments->begin(&result);
    if (it == nullptr) {
      fragments->release();
      return result;
    }
    for (IPmsPdu* part; result == PMS_OK && (part = fragments->item_at(it)) != nullptr; fragments->advance(it)) {
      std::uint32_t count = 0;
      // Fragments go out one after another over the socket that send_sync prepared, each with a
      // request id of its own from encode_request.
      result = send_and_receive(part, target, &count);
      // A fragment may itself be too big and is then split further. The counts that
      // send_and_receive gives are at least 2, so the pieces shrink with each level until they fit
      // or can't be divided.
      if (count != 0) result = fragment_process(part, target, count);
    }
    // Merging starts only after every fragment has been answered; one failure makes the whole
    // request fail.
    if (result == PMS_OK) {
      // The answered fragments, merged back in order.
      fragments->rewind(it);
      IPmsPdu* first = fragments->item_at(it);
      pdu->set_type(first->type());
      pdu->set_error_status(0);
      pdu->set_error_index(0);
      std::size_t base = 0;
      for (IPmsPdu* part; result == PMS_OK && (part = fragments->item_at(it)) != nullptr; fragments->advance(it)) {
        // Only the first error found is kept. Its index is moved by the bindings already merged:
        // after a fragment of 5 bindings, index 2 in the next one becomes 7.
        if (pdu->error_status() == 0 && part->error_status() != 0) {
          pdu->set_error_status(part->error_status());
          pdu->set_error_index(part->error_index() + base);
        }
        while (IPmsVarBind* binding = part->take_first_varbind()) {
          // The binding passes from the part to the PDU; if the PDU refuses it, it has no owner
          // and is released here.
          result = pdu->add_varbind(binding);
          if (result != PMS_OK) {
            binding->release();
            break;
          }
          ++base;
        }
      }
    }
    // The iterator comes from the list, so it goes back before the list is released.
    fragments->release_iterator(it);
    fragments->release();
    return result;
  }

  // The sender is new when no collected packet's target has its address.
  static int search_new_packet(IPmsSnmpPacketList* list, IPmcNetworkAddress* sender, bool* is_new) {
    int result = PMS_OK;
    IPmsSnmpPacketList::Iterator* it = list->begin(&result);
    // On this path *is_new is not written, so the caller must check the result before using it.
    if (it == nullptr) return result;
    *is_new = true;
    for (IPmsSnmpPacket* p; (p = list->item_at(it)) != nullptr; list->advance(it)) {
      IPmsSnmpTarget* t = p->target();
      if (t != nullptr && t->address() != nullptr && t->address()->equals(sender)) {
        *is_new = false;
        break;
      }
    }
    list->release_iterator(it);
    return PMS_OK;
  }

  static bool acceptable_responder(IPmcNetworkAddress* destination, IPmcNetworkAddress* sender) {
    // The destination of a broadcast is not the address of a responder, so the equality test of a
    // unicast request can't be used. For protocols other than IPX, matching the request id is left
    // to sort out the answers.
    if (destination->get_protocol() != IPmcNetworkAddress::PROTOCOL_IPX) return true;
    // IPX: the same network number, unless the destination names every network.
    const char* d = pmc_address_text(destination);
    const char* s = pmc_address_text(sender);
    if (std::string_view(d).substr(0, 8) == "00000000") return true;
    return std::string_view(d).substr(0, 8) == std::string_view(s).substr(0, 8);
  }

  // A responder's answer becomes a packet of the list; an answer that does
  // not decode is dropped.
  static void add_responder(IPmsSnmpPacketList* list, IPmsSnmpTarget* request_target, IPmsRawPacket* raw,
                            CPmcNetworkAddress* sender) {
    int result = PMS_OK;
    // Each object is created only if the one before it was, so a non-null packet means that all
    // three exist, and the later steps test just that.
    IPmsSnmpTarget* target = core_create_target(request_target->kind(), &result);
    IPmsPdu* pdu = target == nullptr ? nullptr : core_create_pdu(&result);
    IPmsSnmpPacket* packet = pdu == nullptr ? nullptr : core_create_packet(&result);
    if (packet != nullptr) result = codec_registry()->decode(raw, pdu, target, -1);
    if (packet != nullptr && result == PMS_OK && !is_reply(pdu, target, request_target)) result = PMS_MALFORMED;
    // search_new_packet compares this address, so without it a second answer from the same
    // responder would be collected again.
    if (packet != nullptr && result == PMS_OK) result = target->set_address(sender);
    // The packet does not own the PDU and target yet, so the three are released separately. Once
    // both are set below, releasing the packet frees them too.
    if (packet == nullptr || result != PMS_OK) {
      if (packet != nullptr) packet->release();
      if (pdu != nullptr) pdu->release();
      if (target != nullptr) target->release();
      return;
    }
    packet->set_pdu(pdu);
    packet->set_target(target);
    if (list->push_back(packet) != PMS_OK) packet->release();
  }

  int broadcast(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
    if (pdu == nullptr || target == nullptr || out == nullptr || target->address() == nullptr) return PMS_BAD_ARGUMENT;
    IPmcNetworkAddress* destination = target->address();
    int result = prepare_socket(destination->get_protocol(), target->port());
    // Sockets refuse to send to a broadcast address until this option is on, so it comes before
    // the first send.
    if (result == PMS_OK) result = socket_->set_broadcast(true);
    if (result != PMS_OK) return result;
    IPmsRawPacket* message = nullptr;
    std::uint32_t fitted = 0;
    // Broadcasts are not fragmented: a request too big to encode returns its error to the caller.
    result = encode_request(pdu, target, &message, &fitted);
    if (result != PMS_OK) return result;
    IPmsSnmpPacketList* list = core_create_packet_list(&result);
    if (list == nullptr) {
      message->release();
      return result;
    }
    pmc_log_snmp().log(PMC_LOG_INFO, "broad cast: timeout= %d, retries=%d, destination=%s", target->timeout(),
                       target->retries(), pmc_address_text(destination));
    std::uint32_t attempts = attempts_of(target);
    bool ended = false;
    for (std::uint32_t attempt = 0; attempt < attempts && !ended; ++attempt) {
      pmc_log_snmp().log(PMC_LOG_DEBUG, "broad cast: try %d.", static_cast<int>(attempt));
      result = send_raw(message, destination);
      if (result != PMS_OK) break;
      std::int64_t remaining = target->timeout();
      DWORD mark = GetTickCount();
      int dropped = 0;
      // The number of responders is unknown, so an answer does not end the wait; each attempt
      // listens until its time is used up, the drop limit is reached or an error occurs.
      while (remaining > 0) {
        IPmsRawPacket* raw = nullptr;
        CPmcNetworkAddress* sender = nullptr;
        result = receive_raw(static_cast<std::int32_t>(remaining), &raw, &sender);
        // Responders collected so far stay in the list, and the next attempt can add those that
        // missed this one.
        if (result == PMC_SOCKET_TIMEOUT) break;
        if (result != PMS_OK) {
          ended = true;
          break;
        }
        // A tooBig answer also passes this test, since it carries the right request id and shows
        // that a responder is there.
        if (acceptable_responder(destination, sender) &&
            check_received_raw_packet(pdu, target, raw) != PMS_OTHER_REQUEST) {
          bool is_new = false;
          result = search_new_packet(list, sender, &is_new);
          if (result != PMS_OK) {
            pmc_log_snmp().log(PMC_LOG_ERROR, "[RequestSession::send_broad_cast_sync] fail search_new_packet().");
            raw->release();
            sender->release();
            ended = true;
            break;
          }
          // Repeated answers, which are normal when the request is sent again, and answers beyond
          // the list's limit count as dropped. A sender whose answer add_responder could not use
          // stays new, so a later one may still be taken.
          if (is_new && list->size() < PMS_MAX_RESPONDERS) {
            pmc_log_snmp().log(PMC_LOG_DEBUG, "broad cast: receive from new address:%s", pmc_address_text(sender));
            add_responder(list, target, raw, sender);
          } else {
            ++dropped;
          }
        } else {
          ++dropped;
        }
        raw->release();
        sender->release();
        remaining -= elapsed_since(&mark);
        if (dropped >= PMS_MAX_DROPPED_PER_ATTEMPT) break;
      }
    }
    message->release();
    // A time-out is the normal end of collecting, so it counts as success even when nobody
    // answered and the list is empty. The caller then owns the list.
    if (result == PMS_OK || result == PMC_SOCKET_TIMEOUT) {
      *out = list;
      return PMS_OK;
    }
    pmc_log_snmp().log(PMC_LOG_ERROR, "broad cast: error=%d.", result);
    list->release();
    return result;
  }

  DataGramSocket* socket_ = nullptr;
};

}  // namespace

// The session starts without a socket, so creating it can fail only for lack of memory; network
// errors appear with the first send.
IPmsSession* pms_create_request_session(int* code) {
  IPmsSession* session = new (std::nothrow) RequestSession;
  pms_set_err(code, session == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return session;
}
