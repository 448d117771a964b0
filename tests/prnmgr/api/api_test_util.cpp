/*
 * Plays an SNMP printer for the API tests, answering from objects loaded out of .oids files, and
 * supplies small helpers for capturing a log and filling a USM settings record. A datagram
 * reaching the ScriptedPeer goes to Answer, which decodes it, notes it in seen_, looks its names
 * up in objects_ and returns the encoded reply. An empty result means that nothing is sent back.
 * Tests change the objects and read the requests while the peer may be answering, so mutex_ guards
 * objects_, silenced_ and seen_.
 */
#include "api_test_util.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pms_raw_packet.h"

#ifndef QV_SNMP_AGENT_DATA
#error "QV_SNMP_AGENT_DATA (the fixture files' folder) must be defined"
#endif

namespace prnmgr_test {
namespace {

// Turns ".1.3.6" or "1.3.6" into {1, 3, 6}. As keys, numbers sort the way SNMP walks a tree, with
// 1.9 before 1.10, where text would sort them the other way round. An arc that is not a number
// makes std::stoul throw.
std::vector<std::uint32_t> ArcsOf(const std::string& text) {
  std::vector<std::uint32_t> out;
  std::size_t at = !text.empty() && text[0] == '.' ? 1 : 0;
  while (at < text.size()) {
    std::size_t dot = text.find('.', at);
    out.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at, dot - at))));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return out;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Bytes must be separated by white space: "00 1A" gives two bytes, while "1A2B" would be read as
// one number and keep only 0x2B.
std::vector<std::uint8_t> HexBytes(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  return out;
}

// The value of a fixture object.
IPmsValue* MakeValue(const std::string& type, const std::string& text) {
  if (type == "string" || type == "octet") {
    IPmsValue* v = core_create_value(PMS_TAG_OCTET_STRING, nullptr);
    std::vector<std::uint8_t> bytes =
        type == "octet" ? HexBytes(text) : std::vector<std::uint8_t>(text.begin(), text.end());
    v->set_octets(bytes.data(), bytes.size());
    return v;
  }
  // A type name not listed here is treated as an OID.
  std::int32_t tag = type == "integer"     ? PMS_TAG_INTEGER
                     : type == "gauge"     ? PMS_TAG_GAUGE32
                     : type == "counter"   ? PMS_TAG_COUNTER32
                     : type == "timeticks" ? PMS_TAG_TIMETICKS
                     : type == "ipaddress" ? PMS_TAG_IP_ADDRESS
                                           : PMS_TAG_OID;
  std::string value = tag == PMS_TAG_OID && !text.empty() && text[0] == '.' ? text.substr(1) : text;
  return core_create_value_from_text(value.c_str(), tag, nullptr);
}

}  // namespace

// Loads the objects before the peer is created, so that the first request already finds them. With
// no fixture files error_ is set, but the peer is still started and objects can be added with Put.
FixturePrinter::FixturePrinter(const std::string& address) : address_(address) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(QV_SNMP_AGENT_DATA)) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".oids") == 0)
        files.push_back(std::string(QV_SNMP_AGENT_DATA) + "/" + name);
    }
    ::closedir(dir);
  }
  if (files.empty()) error_ = "no fixture files in " QV_SNMP_AGENT_DATA;
  // Files come in whatever order the folder lists them, and a later line for the same OID replaces
  // an earlier one.
  for (const std::string& file : files) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      line = Trim(line);
      // A line holds an OID, an access word, a type and a value. Blank lines, lines starting with
      // # and "root" lines add no object.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string oid, access, type, value;
      fields >> oid >> access;
      if (oid == "root") continue;
      fields >> type;
      // The value is the rest of the line, so it may contain spaces. Trim takes off the gap before
      // it.
      std::getline(fields, value);
      Put(oid, type, Trim(value), access == "rw");
    }
  }
  peer_ = std::make_unique<ScriptedPeer>(std::vector<std::string>{address}, 161);
  peer_->set_handler([this](const PeerDatagram& d, int) {
    std::vector<std::uint8_t> answer = Answer(d.bytes);
    return answer.empty() ? std::vector<PeerReply>{} : std::vector<PeerReply>{PeerReply{answer, 0}};
  });
}

// The peer goes first, because its handler calls back into this object and uses the members
// destroyed after it.
FixturePrinter::~FixturePrinter() { peer_.reset(); }

std::string FixturePrinter::error() const {
  if (!error_.empty()) return error_;
  return peer_ ? peer_->error() : "no peer";
}

void FixturePrinter::Put(const std::string& oid, const std::string& type, const std::string& value, bool writable) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The text is kept without a leading dot, since Answer later builds the reply's OID from it.
  std::string text = !oid.empty() && oid[0] == '.' ? oid.substr(1) : oid;
  objects_[ArcsOf(text)] = Object{text, type, value, writable};
}

void FixturePrinter::Erase(const std::string& oid) {
  std::lock_guard<std::mutex> lock(mutex_);
  objects_.erase(ArcsOf(oid));
}

void FixturePrinter::EraseSubtree(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  Arcs root = ArcsOf(prefix);
  for (auto it = objects_.begin(); it != objects_.end();) {
    bool inside = it->first.size() >= root.size() && std::equal(root.begin(), root.end(), it->first.begin());
    it = inside ? objects_.erase(it) : std::next(it);
  }
}

// A request that names exactly this OID gets no answer at all. For GETNEXT it is the name asked
// for that counts, not the object that would be returned.
void FixturePrinter::Silence(const std::string& oid) {
  std::lock_guard<std::mutex> lock(mutex_);
  silenced_.insert(ArcsOf(oid));
}

// A missing object and one with an empty value both give an empty string.
std::string FixturePrinter::Value(const std::string& oid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = objects_.find(ArcsOf(oid));
  return it == objects_.end() ? std::string() : it->second.value;
}

std::vector<SeenMessage> FixturePrinter::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void FixturePrinter::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.clear();
}

// Follows SNMPv1: the first binding that fails decides the status, and the whole reply is an
// error. Bytes that cannot be decoded, an unknown community and a silenced OID give an empty
// result, which the sender sees as a printer that does not respond.
std::vector<std::uint8_t> FixturePrinter::Answer(const std::vector<std::uint8_t>& bytes) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  IPmsRawPacket* raw = Raw(bytes);
  bool decoded = codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY) == 0;
  raw->release();
  std::vector<std::uint8_t> out;
  if (decoded) {
    std::lock_guard<std::mutex> lock(mutex_);
    SeenMessage seen;
    seen.version = target->version();
    seen.community = target->community() ? target->community() : "";
    seen.type = pdu->type();
    IPmsVarBindList* list = pdu->bindings();
    for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) seen.oids.push_back(list->at(i)->oid()->text());
    // Noted before deciding whether to answer, so tests can also see the requests that were left
    // unanswered.
    seen_.push_back(seen);
    bool write = seen.type == PMS_PDU_SET;
    bool known = seen.community == "private" || seen.community == "public";
    for (const std::string& o : seen.oids) known = known && silenced_.count(ArcsOf(o)) == 0;
    if (known) {
      // A write with the read community is refused as SNMPv1 agents do.
      std::int32_t status = write && seen.community != "private" ? 2 : 0;
      // Error indexes count from 1. A refused write blames the first binding and skips the loop
      // below.
      std::size_t index = status != 0 ? 1 : 0;
      for (std::size_t i = 0; list != nullptr && i < list->size() && status == 0; ++i) {
        IPmsVarBind* b = list->at(i);
        Arcs name = ArcsOf(b->oid()->text());
        // GETNEXT takes the first object after the name, which itself need not exist. Other
        // requests need an exact match.
        auto it = seen.type == PMS_PDU_GETNEXT ? objects_.upper_bound(name) : objects_.find(name);
        if (it == objects_.end() ||
            (write && (!it->second.writable || b->value() == nullptr || b->value()->type() != PMS_TAG_INTEGER ||
                       it->second.type != "integer"))) {
          status = 2;  // noSuchName: SNMPv1's answer for all three
          index = i + 1;
          break;
        }
        if (write) it->second.value = std::to_string(b->value()->get_int32(nullptr));
        // For GETNEXT the object found has a different name from the one asked for, so the name is
        // replaced along with the value.
        b->set_oid(core_create_oid_from_text(it->second.oid.c_str(), nullptr));
        b->set_value(MakeValue(it->second.type, it->second.value));
      }
      if (status != 0) {
        // An error answer carries the request's bindings unchanged.
        IPmsPdu* fresh = core_create_pdu(nullptr);
        raw = Raw(bytes);
        codec_registry()->decode(raw, fresh, target, PMS_TARGET_COMMUNITY);
        raw->release();
        pdu->release();
        // From here pdu is the new object, and the release at the end applies to that one.
        pdu = fresh;
      }
      pdu->set_type(PMS_PDU_RESPONSE);
      pdu->set_error_status(status);
      pdu->set_error_index(index);
      target->set_max_size(65000);
      IPmsRawPacket* encoded = core_create_raw_packet(nullptr);
      if (codec_registry()->encode(pdu, target, encoded, nullptr) == 0) out = MessageOf(encoded);
      encoded->release();
    }
  }
  pdu->release();
  target->release();
  return out;
}

// The channel is given the address of sink_, so this object has to stay in place while the log is
// in use.
KtdLog::KtdLog(const char* name) {
  IPmcLogChannel* channel = pmc_log_manager(nullptr)->get_channel(name, nullptr);
  channel->add_sink(&sink_);
  channel->set_level_mask(PMC_LOG_ALL);
  channel->set_format(0);
}

// Runs while sink_ still exists, since members are destroyed only after the destructor's body.
KtdLog::~KtdLog() { pmc_log_reset(); }

KTDUSMSettings UsmRecord(const std::string& user, std::int32_t level, std::int32_t auth, std::int32_t priv,
                         const std::string& auth_phrase, const std::string& priv_phrase, const std::string& extra) {
  // Starting from zeroes and copying at most one byte less than each field keeps a NUL at the end.
  // Longer text is cut without notice.
  KTDUSMSettings r{};
  std::strncpy(r.user_name, user.c_str(), sizeof r.user_name - 1);
  r.security_level = level;
  r.auth_protocol = auth;
  r.priv_protocol = priv;
  std::strncpy(r.auth_pass_phrase, auth_phrase.c_str(), sizeof r.auth_pass_phrase - 1);
  std::strncpy(r.priv_pass_phrase, priv_phrase.c_str(), sizeof r.priv_pass_phrase - 1);
  std::strncpy(r.extra, extra.c_str(), sizeof r.extra - 1);
  return r;
}

}  // namespace prnmgr_test
