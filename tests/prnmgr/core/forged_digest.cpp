/*
 * Rewrites the authentication code in an SNMPv3 message and serves as a relay that does so to an
 * agent's answers. ForgingRelay passes each request on and hands the answer to ForgeDigest, which
 * walks the nested BER elements with ReadBerElement, each starting where the last one ends. The
 * message is then rebuilt from the inside out around the new code, with other bytes copied as they
 * came.
 */
#include "forged_digest.h"

#include <random>

#include "prnmgr_test_util.h"
#include "snmpd_agent.h"

namespace prnmgr_test {

bool ReadBerElement(const Bytes& m, std::size_t at, BerElement* e) {
  if (at + 2 > m.size()) return false;
  e->start = at;
  e->tag = m[at++];
  std::size_t n = m[at++];
  // The long form: the low seven bits count the length bytes that follow. For 82 01 2C two bytes
  // give 0x012C = 300. A count of 0, the indefinite form, is refused.
  if (n & 0x80) {
    std::size_t count = n & 0x7F;
    if (count == 0 || count > 4) return false;
    n = 0;
    while (count-- > 0) {
      if (at >= m.size()) return false;
      n = (n << 8) | m[at++];
    }
  }
  e->at = at;
  e->length = n;
  return at + n <= m.size();
}

namespace {

Bytes Slice(const Bytes& m, std::size_t from, std::size_t to) {
  return Bytes(m.begin() + static_cast<long>(from), m.begin() + static_cast<long>(to));
}

}  // namespace

Bytes ForgeDigest(const Bytes& m, DigestForgery forgery) {
  // SEQUENCE { version, header SEQUENCE { id, max size, flags, model },
  //            OCTET STRING { SEQUENCE { engine, boots, time, user, auth, priv } },
  //            scoped PDU }
  BerElement top, version, header, id, size, flags, security, usm, engine, boots, time, user, auth;
  if (!ReadBerElement(m, 0, &top) || top.tag != 0x30 || !ReadBerElement(m, top.at, &version) ||
      !ReadBerElement(m, version.end(), &header) || header.tag != 0x30 || !ReadBerElement(m, header.at, &id) ||
      !ReadBerElement(m, id.end(), &size) || !ReadBerElement(m, size.end(), &flags) || flags.tag != 0x04 ||
      flags.length != 1 || !ReadBerElement(m, header.end(), &security) || security.tag != 0x04 ||
      !ReadBerElement(m, security.at, &usm) || usm.tag != 0x30 || !ReadBerElement(m, usm.at, &engine) ||
      !ReadBerElement(m, engine.end(), &boots) || !ReadBerElement(m, boots.end(), &time) ||
      !ReadBerElement(m, time.end(), &user) || !ReadBerElement(m, user.end(), &auth) || auth.tag != 0x04) {
    return m;
  }
  // The lowest flag bit says that the message is authenticated.
  if ((m[flags.at] & 0x01) == 0) return m;
  Bytes code;
  if (forgery == DigestForgery::kRandom) {
    std::random_device device;
    code.resize(auth.length);
    for (std::uint8_t& b : code) b = static_cast<std::uint8_t>(device());
    // Never by chance the genuine code.
    if (code == Slice(m, auth.at, auth.end())) code[0] ^= 0xFF;
  }
  // An empty code makes the message shorter, so all enclosing lengths must change; Tlv writes each
  // one anew from its content.
  Bytes usm_content = Cat({Slice(m, usm.at, auth.start), Tlv(0x04, code), Slice(m, auth.end(), usm.end())});
  Bytes content =
      Cat({Slice(m, top.at, security.start), Tlv(0x04, Tlv(0x30, usm_content)), Slice(m, security.end(), top.end())});
  return Tlv(0x30, content);
}

ScriptedPeer::Handler ForgingRelay(DigestForgery forgery, const std::string& host, std::uint16_t port) {
  return [forgery, host, port](const PeerDatagram& d, int) {
    Bytes answer = ExchangeWithAgent(d.bytes, host, port, 1000);
    // Without an answer from the agent the relay stays silent too, and the client sees a time-out.
    if (answer.empty()) return std::vector<PeerReply>{};
    return std::vector<PeerReply>{PeerReply{ForgeDigest(answer, forgery), 0}};
  };
}

}  // namespace prnmgr_test
