// The SNMPv1/v2c codec of the printer-management core against Net-SNMP's, on
// the same GET, GETNEXT and Response PDUs of 1, 10 and 50 bindings: encoding
// (this codec's registry encode; Net-SNMP's snmp_build, which wraps
// snmp_pdu_build in the message header, and snmp_pdu_build alone) and decoding
// (this codec into a new PDU and into the request's own PDU; Net-SNMP's
// snmp_parse).
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_snmp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Binding i: a column of the host resources device table, and for a
// Response a value of a kind such a table holds.
std::string Name(int i) { return "1.3.6.1.2.1.25.3.2.1." + std::to_string(2 + i % 5) + "." + std::to_string(768 + i); }

IPmsPdu* OurPdu(int type, int n) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(type);
  pdu->set_request_id(123456);
  for (int i = 0; i < n; ++i) {
    IPmsValue* value = nullptr;
    if (type == PMS_PDU_RESPONSE) {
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

netsnmp_pdu* NetPdu(int type, int n) {
  netsnmp_pdu* pdu = snmp_pdu_create(0xA0 | type);
  pdu->version = SNMP_VERSION_2c;
  pdu->community = static_cast<u_char*>(malloc(7));
  std::memcpy(pdu->community, "public", 7);
  pdu->community_len = 6;
  pdu->reqid = 123456;
  for (int i = 0; i < n; ++i) {
    std::vector<oid> name = Arcs(Name(i));
    if (type != PMS_PDU_RESPONSE) {
      snmp_add_null_var(pdu, name.data(), name.size());
      continue;
    }
    switch (i % 4) {
      case 0: {
        long v = i * 1000;
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &v, sizeof v);
        break;
      }
      case 1: {
        const char* text = "Printer device, tray 2";
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OCTET_STR, text, std::strlen(text));
        break;
      }
      case 2: {
        std::vector<oid> v = Arcs("1.3.6.1.2.1.25.3.1.5");
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OBJECT_ID, v.data(), v.size() * sizeof(oid));
        break;
      }
      default: {
        u_long v = 360000u + static_cast<unsigned>(i);
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_TIMETICKS, &v, sizeof v);
        break;
      }
    }
  }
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

void Encode_Ours(benchmark::State& state, int type) {
  IPmsPdu* pdu = OurPdu(type, static_cast<int>(state.range(0)));
  CPmsCommunityTarget* target = OurTarget();
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  for (auto _ : state) {
    int result = codec_registry()->encode(pdu, target, raw, nullptr);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(raw->start());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw->length()));
  raw->release();
  pdu->release();
  target->release();
}

void Encode_NetSnmp(benchmark::State& state, int type) {
  Init();
  netsnmp_pdu* pdu = NetPdu(type, static_cast<int>(state.range(0)));
  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = SNMP_VERSION_2c;
  std::size_t size = 65536;
  u_char* packet = static_cast<u_char*>(malloc(size));
  std::size_t offset = 0;
  for (auto _ : state) {
    offset = 0;
    int result = snmp_build(&packet, &size, &offset, &session, pdu);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(packet);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * offset));
  free(packet);
  snmp_free_pdu(pdu);
}

void EncodePdu_NetSnmp(benchmark::State& state, int type) {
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

void Decode_Ours(benchmark::State& state, int type) {
  Bytes message = OurMessage(type, static_cast<int>(state.range(0)));
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  raw->allocate(message.size());
  std::memcpy(raw->base(), message.data(), message.size());
  for (auto _ : state) {
    IPmsPdu* pdu = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    int result = codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY);
    benchmark::DoNotOptimize(result);
    pdu->release();
    target->release();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
  raw->release();
}

// As a request session decodes a reply: into the request's own PDU, whose
// bindings and values are reused.
void DecodeReuse_Ours(benchmark::State& state, int type) {
  Bytes message = OurMessage(type, static_cast<int>(state.range(0)));
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  raw->allocate(message.size());
  std::memcpy(raw->base(), message.data(), message.size());
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  for (auto _ : state) {
    int result = codec_registry()->decode(raw, pdu, target, PMS_TARGET_COMMUNITY);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
  pdu->release();
  target->release();
  raw->release();
}

void Decode_NetSnmp(benchmark::State& state, int type) {
  Init();
  Bytes message = OurMessage(type, static_cast<int>(state.range(0)));
  netsnmp_session session;
  snmp_sess_init(&session);
  for (auto _ : state) {
    netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
    int result = snmp_parse(nullptr, &session, pdu, message.data(), message.size());
    benchmark::DoNotOptimize(result);
    snmp_free_pdu(pdu);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

#define QV_CODEC_BENCH(fn)                                                   \
  BENCHMARK_CAPTURE(fn, Get, PMS_PDU_GET)->Arg(1)->Arg(10)->Arg(50);         \
  BENCHMARK_CAPTURE(fn, GetNext, PMS_PDU_GETNEXT)->Arg(1)->Arg(10)->Arg(50); \
  BENCHMARK_CAPTURE(fn, Response, PMS_PDU_RESPONSE)->Arg(1)->Arg(10)->Arg(50)

QV_CODEC_BENCH(Encode_Ours);
QV_CODEC_BENCH(Encode_NetSnmp);
QV_CODEC_BENCH(EncodePdu_NetSnmp);
QV_CODEC_BENCH(Decode_Ours);
QV_CODEC_BENCH(DecodeReuse_Ours);
QV_CODEC_BENCH(Decode_NetSnmp);

}  // namespace

BENCHMARK_MAIN();
