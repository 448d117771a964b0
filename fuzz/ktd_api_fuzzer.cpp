// libFuzzer target of the management API past the SNMP decoder: discovery,
// attach, option refresh, the status tables and the job table read replies
// that the input makes.  A printer of the tests' scripted UDP peer listens on
// port 161 (the API's port) of a loopback address of the process's own
// (127.x.y.z from the process id, so that several runs do not meet) and
// answers each request from the input:
// - a raw datagram of the input's bytes, or
// - the request answered: its bindings with OIDs kept, extended by an arc
//   (a walk's next object) or replaced by the input's, values of any type
//   with the input's contents (a supported model's sysObjectID among the
//   choices), and any error status and index.
// - the tests' fixture printer's answer (the objects of
//   tests/prnmgr/fixtures/agent), which every request gets once the input is
//   used up.  The first byte chooses what the API is asked.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "prnmgr/api/ktd_api.h"
#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_snmp.h"
#include "prnmgr/core/pms_value.h"
#include "prnmgr/core/scripted_peer.h"

namespace {

using prnmgr_test::PeerDatagram;
using prnmgr_test::PeerReply;

// The input the peer's thread answers from.
std::mutex g_mutex;
// The input after its first byte, with g_at the offset of the next unread byte. The main thread
// replaces both under g_mutex for each input, and the peer's thread uses them up under the same
// lock.
std::vector<std::uint8_t> g_script;
std::size_t g_at = 0;

// Gives 0 once the script is used up, so a decision cut off by the input's end takes its zero
// case. It takes no lock itself: the caller must hold g_mutex, as Answer does.
std::uint8_t Take() { return g_at < g_script.size() ? g_script[g_at++] : 0; }
// May return fewer bytes than asked for, down to none, when the script ends first.
std::vector<std::uint8_t> TakeBytes(std::size_t count) {
  std::vector<std::uint8_t> out;
  while (count-- && g_at < g_script.size()) out.push_back(g_script[g_at++]);
  return out;
}

constexpr const char* kModels[] = {"1.3.6.1.4.1.32473.1.11.93.1.39.4.1", "1.3.6.1.4.1.32473.1.11.93.1.39.4.2"};
constexpr std::int32_t kTags[] = {
    PMS_TAG_INTEGER,          PMS_TAG_OCTET_STRING,   PMS_TAG_NULL,      PMS_TAG_OID,       PMS_TAG_IP_ADDRESS,
    PMS_TAG_COUNTER32,        PMS_TAG_GAUGE32,        PMS_TAG_TIMETICKS, PMS_TAG_COUNTER64, PMS_TAG_NO_SUCH_OBJECT,
    PMS_TAG_NO_SUCH_INSTANCE, PMS_TAG_END_OF_MIB_VIEW};

// Uses one byte for the type and one for the length (0 to 47), then the contents, whatever the
// type. A type without contents thus still uses up its bytes, and the script's layout stays the
// same for every type.
IPmsValue* MakeValue() {
  const std::uint8_t choice = Take();
  const std::int32_t tag = kTags[choice % std::size(kTags)];
  const std::vector<std::uint8_t> bytes = TakeBytes(Take() % 48);
  if (tag == PMS_TAG_OCTET_STRING) {
    IPmsValue* value = core_create_value(tag, nullptr);
    if (value) value->set_octets(bytes.data(), bytes.size());
    return value;
  }
  if (tag == PMS_TAG_OID) {
    // Bit 7 of the choice starts from a model's OID, and bit 4 says which. For example 0x87 is
    // 135, whose remainder by 12 is 3, the OID tag, and it picks kModels[0]; 0x93 picks
    // kModels[1]. The model's OID stays exact only when the length is 0, as each content byte adds
    // an arc.
    std::string text = choice & 0x80 ? kModels[choice >> 4 & 1] : "1.3";
    for (std::uint8_t b : bytes) text += "." + std::to_string(b);
    return core_create_value_from_text(text.c_str(), tag, nullptr);
  }
  if (tag == PMS_TAG_INTEGER || tag == PMS_TAG_COUNTER32 || tag == PMS_TAG_GAUGE32 || tag == PMS_TAG_TIMETICKS ||
      tag == PMS_TAG_COUNTER64 || tag == PMS_TAG_IP_ADDRESS) {
    // The first four bytes at most, lowest first; missing ones count as zero. Four bytes of 0xFF
    // give 4294967295 for a gauge, but -1 for an integer, whose remainder keeps it between -99999
    // and 99999. An IP address takes its parts from the lowest byte up, so they appear in the
    // input's order.
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) number |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    const std::string text = tag == PMS_TAG_IP_ADDRESS
                                 ? std::to_string(number & 0xFF) + "." + std::to_string(number >> 8 & 0xFF) + "." +
                                       std::to_string(number >> 16 & 0xFF) + "." + std::to_string(number >> 24)
                             : tag == PMS_TAG_INTEGER ? std::to_string(static_cast<std::int32_t>(number) % 100000)
                                                      : std::to_string(number);
    // A text that gives no value falls through to a value of the same type without contents.
    if (IPmsValue* value = core_create_value_from_text(text.c_str(), tag, nullptr)) return value;
  }
  return core_create_value(tag, nullptr);
}

// The tests' fixture printer (tests/prnmgr/fixtures/agent/*.oids): "oid
// access type value" lines, by OID.
struct FixtureObject {
  std::string oid;  // without the leading dot
  std::string type;
  std::string value;
};
using Arcs = std::vector<std::uint32_t>;
// Keyed by numbers and not by text, so that the map's order is that of an SNMP walk: arc 2 comes
// before arc 10, which text would reverse. It is filled before the peer starts and only read
// afterwards, so the peer's thread needs no lock for it.
std::map<Arcs, FixtureObject> g_fixture;

// Empty pieces are dropped, so ".1.3.6" and "1.3.6" give the same key.
Arcs ArcsOf(const std::string& text) {
  Arcs arcs;
  std::istringstream in(text);
  std::string arc;
  while (std::getline(in, arc, '.'))
    if (!arc.empty()) arcs.push_back(static_cast<std::uint32_t>(std::strtoul(arc.c_str(), nullptr, 10)));
  return arcs;
}

void LoadFixture() {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/tests/prnmgr/fixtures/agent/";
  for (const char* file : {"system.oids", "host-resources.oids", "printer-mib.oids", "maker.oids"}) {
    std::istringstream lines(qvfuzz::ReadFile(folder + file));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string oid, access, type, value;
      // Blank lines, lines of fewer than three fields and those not starting with a dotted OID are
      // skipped.
      if (!(fields >> oid >> access >> type) || oid[0] != '.') continue;
      // The value is the rest of the line, spaces included; only the one space that separates it
      // from the type is removed.
      std::getline(fields, value);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      g_fixture[ArcsOf(oid)] = {oid.substr(1), type, value};
    }
  }
  if (g_fixture.empty()) std::abort();
}

// An "octet" value is written as hexadecimal bytes with spaces between, so "00 1A" becomes two
// bytes, while a "string" is taken as it stands. A type that is none of the named ones is read as
// an OID, without its leading dot.
IPmsValue* FixtureValue(const FixtureObject& object) {
  if (object.type == "string" || object.type == "octet") {
    std::vector<std::uint8_t> bytes(object.value.begin(), object.value.end());
    if (object.type == "octet") {
      bytes.clear();
      std::istringstream in(object.value);
      std::string pair;
      while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
    }
    IPmsValue* value = core_create_value(PMS_TAG_OCTET_STRING, nullptr);
    if (value) value->set_octets(bytes.data(), bytes.size());
    return value;
  }
  const std::int32_t tag = object.type == "integer"     ? PMS_TAG_INTEGER
                           : object.type == "gauge"     ? PMS_TAG_GAUGE32
                           : object.type == "counter"   ? PMS_TAG_COUNTER32
                           : object.type == "timeticks" ? PMS_TAG_TIMETICKS
                                                        : PMS_TAG_OID;
  const std::string text =
      tag == PMS_TAG_OID && !object.value.empty() && object.value[0] == '.' ? object.value.substr(1) : object.value;
  return core_create_value_from_text(text.c_str(), tag, nullptr);
}

// The fixture printer's answer: each binding's object (the next one for a
// walk); noSuchName at the first that has none.
void AnswerAsFixture(IPmsPdu* pdu) {
  IPmsVarBindList* list = pdu->bindings();
  for (std::size_t i = 0; list && i < list->size(); ++i) {
    IPmsVarBind* binding = list->at(i);
    const Arcs name = ArcsOf(binding->oid()->text());
    // upper_bound finds the first object strictly after the name, so a walk moves on even from a
    // name the fixture lacks, and ends at the error below after the last object.
    auto it = pdu->type() == PMS_PDU_GET ? g_fixture.find(name) : g_fixture.upper_bound(name);
    if (it == g_fixture.end()) {
      // Status 2 is noSuchName, and the error index counts bindings from 1.
      pdu->set_error_status(2);
      pdu->set_error_index(i + 1);
      return;
    }
    binding->set_oid(core_create_oid_from_text(it->second.oid.c_str(), nullptr));
    binding->set_value(FixtureValue(it->second));
  }
}

// Runs on the peer's thread and turns the decoded request into its own response, so what is not
// replaced stays as the request had it. The lock is held throughout, so that a new input cannot
// swap the script in the middle of an answer. An empty result, from a request that cannot be
// decoded or a reply that cannot be encoded, means that nothing is sent and the API waits out its
// timeout.
std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& request) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Must be read before Take: at the end of the script the mode is 0 as well, which would
  // otherwise pass for an empty raw datagram instead of the fixture's answer.
  const bool used_up = g_at >= g_script.size();
  const std::uint8_t mode = Take();
  // The low three bits choose the kind of answer: 0 raw bytes, 1 the fixture's, 2 to 7 the edited
  // request. In the edited request bit 3 adds an error status and bit 4 an error index, so 0x1A
  // edits the bindings and sets both.
  if (!used_up && mode % 8 == 0) return TakeBytes(Take() * 4 + Take());
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  raw->allocate(request.size());
  std::memcpy(raw->base(), request.data(), request.size());
  std::vector<std::uint8_t> out;
  if (codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY) == 0) {
    IPmsVarBindList* list = pdu->bindings();
    const std::size_t count = list ? list->size() : 0;
    if (used_up || mode % 8 == 1) {
      AnswerAsFixture(pdu);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        IPmsVarBind* binding = list->at(i);
        // By its remainder by 4: 0 keeps the OID, 1 adds an arc, 2 replaces it, and 3 sets the
        // same OID anew from its text.
        const std::uint8_t oid_choice = Take();
        std::string oid = binding->oid()->text();
        if (oid_choice % 4 == 1) oid += "." + std::to_string(Take());
        if (oid_choice % 4 == 2) oid = "1.3.6.1." + std::to_string(Take()) + "." + std::to_string(Take());
        if (oid_choice % 4 != 0) binding->set_oid(core_create_oid_from_text(oid.c_str(), nullptr));
        binding->set_value(MakeValue());
      }
      pdu->set_error_status(mode >> 3 & 1 ? static_cast<std::int32_t>(Take() % 20) : 0);
      // The index runs from 0 to count + 1, so it can also point just past the last binding.
      pdu->set_error_index(mode >> 4 & 1 ? Take() % (count + 2) : 0);
    }
    // Set only now, because AnswerAsFixture tells a get from a walk by the request's type.
    pdu->set_type(PMS_PDU_RESPONSE);
    target->set_max_size(65000);
    IPmsRawPacket* encoded = core_create_raw_packet(nullptr);
    if (codec_registry()->encode(pdu, target, encoded, nullptr) == 0)
      out.assign(encoded->start(), encoded->start() + encoded->length());
    encoded->release();
  }
  raw->release();
  pdu->release();
  target->release();
  return out;
}

std::string g_address;
std::unique_ptr<prnmgr_test::ScriptedPeer> g_peer;

// The counts come from what the peer answered and may be of any size, so at most eight entries of
// each table are read. The entries' results are ignored: one that fails does not stop the rest.
void Tables(KTDHANDLE handle) {
  int32_t count = 0;
  if (KTDGetNumberOfStorageInfo(handle, &count) == 0)
    for (int32_t i = 0; i < count && i < 8; ++i) {
      KTDStorageInfo info{};
      KTDGetStorageInfo(handle, i, &info);
    }
  if (KTDGetNumberOfDeviceInfo(handle, &count) == 0)
    for (int32_t i = 0; i < count && i < 8; ++i) {
      KTDDeviceInfo info{};
      KTDGetDeviceInfo(handle, i, &info);
    }
  if (KTDGetNumberOfInputTrayInfo(handle, &count) == 0)
    for (int32_t i = 0; i < count && i < 8; ++i) {
      KTDInputTrayInfo info{};
      KTDGetInputTrayInfo(handle, i, &info);
    }
  if (KTDGetNumberOfInputTrayInfoEx(handle, &count) == 0)
    for (int32_t i = 0; i < count && i < 8; ++i) {
      KTDInputTrayInfoEx info{};
      KTDGetInputTrayInfoEx(handle, i, &info);
    }
  if (KTDGetNumberOfOutputTrayInfo(handle, &count) == 0)
    for (int32_t i = 0; i < count && i < 8; ++i) {
      KTDOutputTrayInfo info{};
      KTDGetOutputTrayInfo(handle, i, &info);
    }
  if (KTDGetNumberOfTonerInfo(handle, &count) == 0)
    for (int32_t i = 0; i < count && i < 8; ++i) {
      KTDTonerInfo info{};
      KTDGetTonerInfo(handle, i, &info);
    }
  if (KTDGetNumberOfAlertInfo(handle, &count) == 0)
    for (int32_t i = 0; i < count && i < 8; ++i) {
      KTDAlertInfo info{};
      KTDGetAlertInfo(handle, i, &info);
    }
  KTDPrinterInfo printer{};
  KTDGetPrinterInfo(handle, &printer);
}

}  // namespace

// The peer listens once per process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  LoadFixture();
  // The second part is 1 to 254, which keeps clear of the usual localhost range, and the last is
  // never 0 or 255. Process 70000, for example, gets the parts 2, 17 and 113 after the 127.
  const unsigned pid = static_cast<unsigned>(getpid());
  g_address = "127." + std::to_string(1 + (pid >> 16) % 254) + "." + std::to_string(pid >> 8 & 0xFF) + "." +
              std::to_string(1 + (pid & 0xFF) % 254);
  g_peer = std::make_unique<prnmgr_test::ScriptedPeer>(std::vector<std::string>{g_address}, 161);
  if (!g_peer->ok()) {
    std::fprintf(stderr, "ktd_api: the printer cannot listen on %s:161: %s\n", g_address.c_str(),
                 g_peer->error().c_str());
    std::abort();
  }
  g_peer->set_handler([](const PeerDatagram& datagram, int) {
    std::vector<std::uint8_t> answer = Answer(datagram.bytes);
    return answer.empty() ? std::vector<PeerReply>{} : std::vector<PeerReply>{PeerReply{answer, 0}};
  });
  // Registered after the globals were constructed, so it runs before their destructors: the peer
  // is gone while the lock, script and fixture its handler uses still exist.
  std::atexit([] { g_peer.reset(); });
  return 0;
}

// The first byte's bits 0 to 3 ask for discovery, option refresh, the tables and the jobs;
// attaching is tried in any case. 0x0D thus asks for all but the refresh. The calls share one
// script in this order, so what discovery uses up is no longer there for the attach.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 14) return 0;
  {
    // Released before the API is called: held any longer, it would block Answer and every request
    // would time out.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_script.assign(data + 1, data + size);
    g_at = 0;
  }
  const std::uint8_t what = data[0];
  KTDHANDLE handle = nullptr;
  if (KTDInit(&handle) != 0) return 0;
  // Short waits: an answer the API refuses costs one timeout.
  constexpr uint32_t kTimeout = 20;
  if (what & 1) {
    int32_t count = 0;
    if (KTDFindDeviceSNMP(handle, g_address.c_str(), 1, kTimeout, 0, &count) == 0) {
      char address[64] = {}, model[64] = {}, oid[64] = {};
      uint8_t flag = 0;
      for (int i = 0; i < 8 && KTDGetDeviceNext(handle, address, model, &flag, oid); ++i) {
        qvfuzz::Touch(address);
        qvfuzz::Touch(model);
        qvfuzz::Touch(oid);
      }
    }
  }
  const int32_t attached = KTDInitDevice(handle, g_address.c_str(), 1, kTimeout, 0);
  if (std::getenv("QV_FUZZ_TRACE"))
    std::fprintf(stderr, "ktd_api: attach %d, %zu requests\n", attached, g_peer->count());
  if (attached == 0) {
    if (what & 2) KTDRefreshOptions(handle);
    if (what & 4) Tables(handle);
    if (what & 8)
      for (int32_t kind = 0; kind < 3; ++kind) {
        int32_t count = 0;
        // A kind whose count fails is passed over, and the next one is still asked. KTDGetJobInfo
        // is given no kind, so each kind's entries are read before the next count.
        if (KTDGetNumberOfJobInfo(handle, kind, &count) != 0) continue;
        for (int32_t i = 0; i < count && i < 8; ++i) {
          KTDJobInfo info{};
          KTDGetJobInfo(handle, i, &info);
        }
      }
  }
  // Reached whether or not the attach succeeded, as the handle comes from KTDInit.
  KTDUnInit(handle);
  return 0;
}
