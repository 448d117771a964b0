// The SNMPv1/v2c codec of the printer-management core beside Net-SNMP's, on
// the same GET, GETNEXT and Response PDUs of 1, 10, 50 and 100 bindings, each row
// in one loop with its peer ("x_netsnmp": our time over Net-SNMP's): encoding
// (this codec's registry encode beside snmp_build, which wraps snmp_pdu_build
// in the message header; snmp_pdu_build alone for scale) and decoding (this
// codec into a new PDU and into the request's own PDU, beside snmp_parse).
// The SNMPv3 rows build a request as the SNMPv3 session does (the core PDU
// made into the library's, then snmp_build on a session of a known engine ID)
// beside the same library PDU made directly and built.
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pms_netsnmp.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_session.h"
#include "prnmgr/core/pms_snmp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Binding i: a column of the host resources device table, and for a
// Response a value of a kind such a table holds.
std::string Name(int i) { return "1.3.6.1.2.1.25.3.2.1." + std::to_string(2 + i % 5) + "." + std::to_string(768 + i); }

// A Response, and a SET, carry values; the requests carry NULLs.
bool HasValues(int type) { return type == PMS_PDU_RESPONSE || type == PMS_PDU_SET; }

IPmsPdu* OurPdu(int type, int n) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(type);
  pdu->set_request_id(123456);
  for (int i = 0; i < n; ++i) {
    IPmsValue* value = nullptr;
    if (HasValues(type)) {
      switch (i % 4) {
        case 0:
          value = core_create_value_from_int32(i * 1000, PMS_TAG_INTEGER, nullptr);
          break;
        case 1:
          value = core_create_value_from_text("Printer device, tray 2", PMS_TAG_OCTET_STRING, nullptr);
          break;
        case 2:
          value = core_create_value_from_text("1.3.6.1.2.1.25.3.1.5", PMS_TAG_OID, nullptr);
          break;
        default:
          value = core_create_value(PMS_TAG_TIMETICKS, nullptr);
          value->set_uint32(360000u + static_cast<unsigned>(i));
          break;
      }
    }
    pdu->add_binding(core_create_oid_from_text(Name(i).c_str(), nullptr), value);
  }
  return pdu;
}

CPmsCommunityTarget* OurTarget() {
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  target->set_community("public");
  target->set_version(PMS_VERSION_2C);
  target->set_max_size(65535);
  return target;
}

std::vector<oid> Arcs(const std::string& text) {
  std::vector<oid> arcs;
  const char* p = text.c_str();
  while (*p) {
    arcs.push_back(std::strtoul(p, const_cast<char**>(&p), 10));
    if (*p == '.') ++p;
  }
  return arcs;
}

// The names and values of the bindings in the library's form, made once, so
// that a row that makes library PDUs times only the making.
struct NetBindings {
  std::vector<std::vector<oid>> names;
  std::vector<oid> oid_value = Arcs("1.3.6.1.2.1.25.3.1.5");
  const char* text = "Printer device, tray 2";
  bool values = false;

  NetBindings(int type, int n) : values(HasValues(type)) {
    for (int i = 0; i < n; ++i) names.push_back(Arcs(Name(i)));
  }
  void AddTo(netsnmp_pdu* pdu) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::vector<oid>& name = names[i];
      if (!values) {
        snmp_add_null_var(pdu, name.data(), name.size());
        continue;
      }
      switch (i % 4) {
        case 0: {
          long v = static_cast<long>(i) * 1000;
          snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &v, sizeof v);
          break;
        }
        case 1:
          snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OCTET_STR, text, std::strlen(text));
          break;
        case 2:
          snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OBJECT_ID, oid_value.data(),
                                oid_value.size() * sizeof(oid));
          break;
        default: {
          u_long v = 360000u + static_cast<unsigned>(i);
          snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_TIMETICKS, &v, sizeof v);
          break;
        }
      }
    }
  }
};

netsnmp_pdu* NetPdu(int type, int n) {
  netsnmp_pdu* pdu = snmp_pdu_create(0xA0 | type);
  pdu->version = SNMP_VERSION_2c;
  pdu->community = static_cast<u_char*>(malloc(7));
  std::memcpy(pdu->community, "public", 7);
  pdu->community_len = 6;
  pdu->reqid = 123456;
  NetBindings(type, n).AddTo(pdu);
  return pdu;
}

Bytes OurMessage(int type, int n) {
  IPmsPdu* pdu = OurPdu(type, n);
  CPmsCommunityTarget* target = OurTarget();
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  codec_registry()->encode(pdu, target, raw, nullptr);
  Bytes out(raw->start(), raw->start() + raw->length());
  raw->release();
  pdu->release();
  target->release();
  return out;
}

void Init() {
  static bool done = [] {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    return true;
  }();
  (void)done;
}

// A turn of a row runs this many calls, so that the clock's own cost stays
// out of the ratio.
constexpr int kBatch = 64;

template <class Fn>
double Batch(Fn&& fn) {
  return qvbench::SecondsOf([&] {
    for (int i = 0; i < kBatch; ++i) fn();
  });
}

void PerCall(benchmark::State& state, const qvbench::MeanSeconds& mean, std::size_t bytes) {
  if (mean.ours <= 0) return;
  state.counters["ns"] = mean.ours / kBatch * 1e9;
  state.counters["netsnmp_ns"] = mean.peer / kBatch * 1e9;
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Net-SNMP's message build on a v2c session of the same community.
class NetSnmpBuilder {
 public:
  explicit NetSnmpBuilder(netsnmp_pdu* pdu) : pdu_(pdu), packet_(static_cast<u_char*>(malloc(size_))) {
    snmp_sess_init(&session_);
    session_.version = SNMP_VERSION_2c;
  }
  ~NetSnmpBuilder() {
    free(packet_);
    snmp_free_pdu(pdu_);
  }
  NetSnmpBuilder(const NetSnmpBuilder&) = delete;
  NetSnmpBuilder& operator=(const NetSnmpBuilder&) = delete;
  void operator()() {
    std::size_t offset = 0;
    benchmark::DoNotOptimize(snmp_build(&packet_, &size_, &offset, &session_, pdu_));
    benchmark::DoNotOptimize(packet_);
  }

 private:
  netsnmp_pdu* pdu_;
  netsnmp_session session_;
  std::size_t size_ = 65536;
  u_char* packet_;
};

// Net-SNMP's parse of the message into a new PDU.
void NetSnmpParse(netsnmp_session& session, Bytes& message) {
  netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
  benchmark::DoNotOptimize(snmp_parse(nullptr, &session, pdu, message.data(), message.size()));
  snmp_free_pdu(pdu);
}

// This codec's encode (the registry's, as a request session sends) beside
// snmp_build; "x_netsnmp" is our time over Net-SNMP's.
void BM_Encode(benchmark::State& state, int type) {
  Init();
  const int bindings = static_cast<int>(state.range(0));
  IPmsPdu* pdu = OurPdu(type, bindings);
  CPmsCommunityTarget* target = OurTarget();
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  NetSnmpBuilder net(NetPdu(type, bindings));
  auto ours = [&] {
    benchmark::DoNotOptimize(codec_registry()->encode(pdu, target, raw, nullptr));
    benchmark::DoNotOptimize(raw->start());
  };
  ours();
  if (Bytes(raw->start(), raw->start() + raw->length()) != OurMessage(type, bindings)) {
    state.SkipWithError("the encoding changed");
  } else {
    PerCall(state,
            qvbench::SideBySideMeasured(
                state, "netsnmp", [&] { return Batch(ours); }, [&] { return Batch(net); }),
            raw->length());
  }
  raw->release();
  pdu->release();
  target->release();
}

// Net-SNMP's snmp_pdu_build alone (the PDU without the message header), for
// scale.
void BM_EncodePdu_NetSnmp(benchmark::State& state, int type) {
  Init();
  netsnmp_pdu* pdu = NetPdu(type, static_cast<int>(state.range(0)));
  std::vector<u_char> buffer(65536);
  for (auto _ : state) {
    std::size_t left = buffer.size();
    u_char* end = snmp_pdu_build(pdu, buffer.data(), &left);
    benchmark::DoNotOptimize(end);
  }
  snmp_free_pdu(pdu);
}

// This codec's decode into a new PDU and target beside snmp_parse into a new
// PDU.
void BM_Decode(benchmark::State& state, int type) {
  Init();
  Bytes message = OurMessage(type, static_cast<int>(state.range(0)));
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  raw->allocate(message.size());
  std::memcpy(raw->base(), message.data(), message.size());
  netsnmp_session session;
  snmp_sess_init(&session);
  auto ours = [&] {
    IPmsPdu* pdu = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    benchmark::DoNotOptimize(codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY));
    pdu->release();
    target->release();
  };
  PerCall(state,
          qvbench::SideBySideMeasured(
              state, "netsnmp", [&] { return Batch(ours); },
              [&] { return Batch([&] { NetSnmpParse(session, message); }); }),
          message.size());
  raw->release();
}

// As a request session decodes a reply: into the request's own PDU, whose
// bindings and values are reused; beside snmp_parse into a new PDU.
void BM_DecodeReuse(benchmark::State& state, int type) {
  Init();
  Bytes message = OurMessage(type, static_cast<int>(state.range(0)));
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  raw->allocate(message.size());
  std::memcpy(raw->base(), message.data(), message.size());
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  netsnmp_session session;
  snmp_sess_init(&session);
  auto ours = [&] { benchmark::DoNotOptimize(codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY)); };
  PerCall(state,
          qvbench::SideBySideMeasured(
              state, "netsnmp", [&] { return Batch(ours); },
              [&] { return Batch([&] { NetSnmpParse(session, message); }); }),
          message.size());
  pdu->release();
  target->release();
  raw->release();
}

// An SNMPv3 session record at noAuthNoPriv whose peer's engine ID is known,
// so that snmp_build needs no probe; the library runs inside the request
// scope while the row runs.
class V3Builder {
 public:
  V3Builder() {
    snmp_sess_init(&session_);
    session_.version = SNMP_VERSION_3;
    session_.securityModel = SNMP_SEC_MODEL_USM;
    session_.securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    session_.securityName = name_;
    session_.securityNameLen = std::strlen(name_);
    session_.securityEngineID = engine_;
    session_.securityEngineIDLen = sizeof engine_;
    session_.contextEngineID = engine_;
    session_.contextEngineIDLen = sizeof engine_;
    session_.contextName = context_;
    session_.contextNameLen = 0;
  }
  ~V3Builder() { free(packet_); }
  V3Builder(const V3Builder&) = delete;
  V3Builder& operator=(const V3Builder&) = delete;

  int status() const { return scope_.status(); }
  // Builds the message of `pdu` (with the session's version, as snmp_send
  // gives it, and fixed request and message ids, so that both sides write the
  // same bytes) and frees the PDU; false on failure.
  bool Build(netsnmp_pdu* pdu) {
    if (pdu == nullptr) return false;
    pdu->version = SNMP_VERSION_3;
    pdu->reqid = 123456;
    pdu->msgid = 654321;
    length_ = 0;
    int result = snmp_build(&packet_, &size_, &length_, &session_, pdu);
    snmp_free_pdu(pdu);
    benchmark::DoNotOptimize(packet_);
    return result == 0;
  }
  // The bytes of the last build (written backwards from the buffer's end).
  Bytes Last() const { return Bytes(packet_ + size_ - length_, packet_ + size_); }

 private:
  CPmsNetSnmpScope scope_;
  netsnmp_session session_;
  char name_[8] = "bench";
  char context_[1] = "";
  u_char engine_[9] = {0x80, 0x00, 0x1F, 0x88, 0x80, 0x12, 0x34, 0x56, 0x78};
  std::size_t size_ = 65536;
  std::size_t length_ = 0;
  u_char* packet_ = static_cast<u_char*>(malloc(65536));
};

// The core request made into the library's PDU by the SNMPv3 session's
// conversion and built, beside the library PDU made directly and built.
void BM_V3RequestBuild(benchmark::State& state, int type) {
  Init();
  const int bindings = static_cast<int>(state.range(0));
  IPmsPdu* pdu = OurPdu(type, bindings);
  NetBindings net(type, bindings);
  V3Builder builder;
  auto ours = [&] {
    snmp_pdu* converted = nullptr;
    pms_convert_v3_request(pdu, &converted);
    return builder.Build(converted);
  };
  auto peer = [&] {
    netsnmp_pdu* direct = snmp_pdu_create(0xA0 | type);
    net.AddTo(direct);
    return builder.Build(direct);
  };
  bool built = builder.status() == 0 && ours();
  Bytes ours_bytes = builder.Last();
  built = built && peer();
  if (!built) {
    state.SkipWithError("the library does not build the request");
  } else if (ours_bytes != builder.Last()) {
    state.SkipWithError("the conversion made another request");
  } else {
    PerCall(state,
            qvbench::SideBySideMeasured(
                state, "netsnmp", [&] { return Batch(ours); }, [&] { return Batch(peer); }),
            ours_bytes.size());
  }
  pdu->release();
}

#define QV_CODEC_BENCH(fn)                                                                              \
  BENCHMARK_CAPTURE(fn, Get, PMS_PDU_GET)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->UseManualTime();         \
  BENCHMARK_CAPTURE(fn, GetNext, PMS_PDU_GETNEXT)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->UseManualTime(); \
  BENCHMARK_CAPTURE(fn, Response, PMS_PDU_RESPONSE)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->UseManualTime()

QV_CODEC_BENCH(BM_Encode);
QV_CODEC_BENCH(BM_Decode);
QV_CODEC_BENCH(BM_DecodeReuse);
BENCHMARK_CAPTURE(BM_V3RequestBuild, Get, PMS_PDU_GET)->Arg(1)->Arg(10)->Arg(50)->UseManualTime();
BENCHMARK_CAPTURE(BM_V3RequestBuild, Set, PMS_PDU_SET)->Arg(1)->Arg(10)->Arg(50)->UseManualTime();
BENCHMARK_CAPTURE(BM_EncodePdu_NetSnmp, Get, PMS_PDU_GET)->Arg(1)->Arg(10)->Arg(50);
BENCHMARK_CAPTURE(BM_EncodePdu_NetSnmp, GetNext, PMS_PDU_GETNEXT)->Arg(1)->Arg(10)->Arg(50);
BENCHMARK_CAPTURE(BM_EncodePdu_NetSnmp, Response, PMS_PDU_RESPONSE)->Arg(1)->Arg(10)->Arg(50);

}  // namespace
