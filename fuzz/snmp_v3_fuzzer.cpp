// libFuzzer target of SNMPv3 replies offline: the SNMP library's parse of
// the bytes (the whole message, and a scoped PDU alone), then the session's
// reply converter into the core's PDU and user-based target.
//
// The input holds up to two parts, separated by kPartSeparator lines: the
// message and the sender's address text (as the core's transport records it
// on a received PDU, with port 161).  The seeds' user "qvuser" is known.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/snmpusm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "prnmgr/core/pms_netsnmp.h"
#include "prnmgr/core/pms_session.h"
#include "prnmgr/core/pms_snmp.h"

namespace {

// The size of the library's receive buffer for one datagram.
constexpr std::size_t kReceiveBuffer = 65536;

// The user of the seeds' replies (noAuthNoPriv), known to the library for the
// request scope, as a request's own user is.
void AddSeedUser() {
  static const u_char kEngine[] = {0x80, 0x00, 0x1f, 0x88, 0x80, 0xe9, 0x63, 0x00, 0x00, 0xd6, 0x1f, 0xf4, 0x49};
  usmUser* user = usm_create_user();
  if (!user) std::abort();
  user->name = strdup("qvuser");
  user->secName = strdup("qvuser");
  user->engineID = static_cast<u_char*>(std::malloc(sizeof(kEngine)));
  std::memcpy(user->engineID, kEngine, sizeof(kEngine));
  user->engineIDLen = sizeof(kEngine);
  usm_add_user(user);
}

// The sender block of a received PDU: the text, its NUL and the port (big-endian).
void SetSender(snmp_pdu* pdu, const std::string& text) {
  if (text.empty() || std::strlen(text.c_str()) != text.size()) return;
  auto* block = static_cast<char*>(std::malloc(text.size() + 3));
  std::memcpy(block, text.c_str(), text.size() + 1);
  block[text.size() + 1] = 0;
  block[text.size() + 2] = static_cast<char>(161);
  pdu->transport_data = block;
  pdu->transport_data_length = static_cast<int>(text.size() + 3);
}

void Convert(snmp_pdu* reply, const std::string& sender) {
  SetSender(reply, sender);
  int err = 0;
  IPmsPdu* pdu = core_create_pdu(&err);
  CPmsUsmTarget* target = core_create_usm_target(&err);
  if (!pdu || !target) std::abort();
  if (pms_convert_v3_reply(reply, pdu, target) == 0) {
    // What converts is a PDU of the core that encodes no worse than another.
    IPmsPdu* copy = pdu->clone(&err);
    if (copy) {
      if (!copy->equals(pdu)) __builtin_trap();
      copy->release();
    }
  }
  pdu->release();
  target->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = qvfuzz::SplitParts(data, size, 2);
  // The message lies at the start of a receive buffer, as the library's
  // transport hands a datagram to the parser: the library's own reads of a
  // security header whose inner lengths overrun the message stay inside
  // that buffer, as they do on the wire (a fault of the library, not of
  // the converter this target is for).
  std::vector<u_char> bytes(std::max<std::size_t>(kReceiveBuffer, parts[0].size()), 0);
  std::copy(parts[0].begin(), parts[0].end(), bytes.begin());
  CPmsNetSnmpScope scope;
  if (scope.status() != 0) std::abort();
  AddSeedUser();

  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = SNMP_VERSION_3;
  snmp_pdu* pdu = snmp_pdu_create(0);
  size_t length = parts[0].size();
  u_char* after_header = nullptr;
  if (snmpv3_parse(pdu, bytes.data(), &length, &after_header, &session) == SNMPERR_SUCCESS) {
    Convert(pdu, parts[1]);
  } else {
    snmp_free_pdu(pdu);
  }

  // A scoped PDU alone, as the library reads it after the security header.
  pdu = snmp_pdu_create(0);
  pdu->version = SNMP_VERSION_3;
  pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
  length = parts[0].size();
  if (snmp_pdu_parse(pdu, bytes.data(), &length) == 0) {
    Convert(pdu, parts[1]);
  } else {
    snmp_free_pdu(pdu);
  }
  return 0;
}
