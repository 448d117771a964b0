// The codec against itself (random round trips), against openssl's DER
// reader, and against Net-SNMP's message parser and builder.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "prnmgr_test_util.h"
#include "random_pdus.h"

namespace {

using namespace prnmgr_test;

// One generated message. The pdu pointer is a plain reference that copying a Sample does not add
// to, so each PDU is released exactly once, through Release.
struct Sample {
  int version;
  std::string community;
  IPmsPdu* pdu;
};

// The braces in push_back evaluate left to right, so for each sample the version is drawn first,
// then the community, then the PDU. Changing that order changes which messages a given seed stands
// for. Only the Net-SNMP tests pass netsnmp_safe as true.
std::vector<Sample> MakeSamples(unsigned seed, int count, bool netsnmp_safe) {
  RandomPdus random(seed);
  std::vector<Sample> samples;
  for (int i = 0; i < count; ++i) {
    int version = random.Pick(2);
    samples.push_back({version, random.Community(), random.Pdu(version, netsnmp_safe)});
  }
  return samples;
}

// Clearing the vector after the releases leaves no Sample holding a pointer to a PDU this function
// has given up.
void Release(std::vector<Sample>& samples) {
  for (Sample& s : samples) s.pdu->release();
  samples.clear();
}

Bytes EncodeSample(const Sample& s) {
  CPmsCommunityTarget* target = Community(s.community.c_str(), s.version, 65535);
  // Starts as a failure value, so an Encode that never writes its result is caught by the check
  // below.
  int result = 1;
  Bytes out = Encode(s.pdu, target, &result);
  EXPECT_EQ(result, 0);
  target->release();
  return out;
}

TEST(CodecRoundTrip, RandomPdusDecodeToThemselves) {
  std::vector<Sample> samples = MakeSamples(20240611, 400, false);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    Bytes message = EncodeSample(s);
    ASSERT_FALSE(message.empty()) << i;
    IPmsPdu* back = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    ASSERT_EQ(Decode(message, back, target), 0) << i << ": " << Hex(message);
    // Compares the decoded PDU with the generated one. The index and the hex dump in the message
    // are enough to reproduce a failing sample.
    EXPECT_TRUE(back->equals(s.pdu)) << i << ": " << Hex(message);
    EXPECT_STREQ(target->community(), s.community.c_str());
    EXPECT_EQ(target->version(), s.version);
    // And once more through the decoded objects, which the decoder reuses.
    CPmsCommunityTarget* again_target = Community(s.community.c_str(), s.version, 65535);
    int result = 1;
    EXPECT_EQ(Hex(Encode(back, again_target, &result)), Hex(message)) << i;
    again_target->release();
    back->release();
    target->release();
  }
  Release(samples);
}

TEST(CodecRoundTrip, EveryTruncationIsRefused) {
  std::vector<Sample> samples = MakeSamples(7, 30, false);
  for (const Sample& s : samples) {
    Bytes message = EncodeSample(s);
    // Tries each proper prefix, from the empty message to the one lacking only its last byte: a
    // 40-byte message gives the lengths 0 to 39. The full length is left out because it must
    // decode.
    for (std::size_t n = 0; n < message.size(); ++n) {
      IPmsPdu* pdu = core_create_pdu(nullptr);
      EXPECT_NE(Decode(Bytes(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(n)), pdu, nullptr), 0);
      pdu->release();
    }
  }
  Release(samples);
}

TEST(CodecRoundTrip, OpensslReadsEveryEncodedMessage) {
  std::vector<Sample> samples = MakeSamples(99, 40, false);
  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's file.
  std::string path =
      (std::filesystem::temp_directory_path() / ("qv-asn1-" + std::to_string(getpid()) + ".der")).string();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    Bytes message = EncodeSample(samples[i]);
    {
      // The stream lives in its own block so that it is closed, and its bytes are flushed, before
      // openssl opens the file. Opening it again truncates it, so a shorter message leaves no tail
      // of the one before.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(message.data()), static_cast<std::streamsize>(message.size()));
    }
    std::string command = "openssl asn1parse -inform DER -in '" + path + "' > /dev/null 2>&1";
    // Only the exit status counts, as the output is discarded. A host without the openssl command
    // fails here too.
    EXPECT_EQ(std::system(command.c_str()), 0) << i << ": " << Hex(message);
  }
  std::filesystem::remove(path);
  Release(samples);
}

// ---------------------------------------------------------------------------
// Net-SNMP
// ---------------------------------------------------------------------------
class NetSnmpTest : public testing::Test {
 protected:
  // Runs once before the suite's first test and keeps Net-SNMP from reading its configuration
  // files, so the host's settings cannot change the results.
  static void SetUpTestSuite() { netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1); }
};

// Copies arc by arc because oid is Net-SNMP's own integer type, whose width depends on the
// platform.
std::vector<oid> Arcs(const char* text) {
  std::vector<oid> arcs;
  IPmsOid* o = core_create_oid_from_text(text, nullptr);
  for (std::size_t i = 0; i < o->size(); ++i) arcs.push_back(o->get_element(i, nullptr));
  o->release();
  return arcs;
}

// Joins n arcs with dots, so {1, 3, 6} gives "1.3.6" and n = 0 gives an empty string.
std::string ArcText(const oid* arcs, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += (i ? "." : "") + std::to_string(arcs[i]);
  return text;
}

// Our PDU as a Net-SNMP PDU (the caller frees it with snmp_free_pdu).
netsnmp_pdu* ToNetSnmp(const Sample& s) {
  int type = s.pdu->type();
  // A PDU type is the low part of its BER tag, so type 2 becomes 0xA2, a Response. The v1 trap
  // takes the library's constant instead.
  netsnmp_pdu* pdu = snmp_pdu_create(type == PMS_PDU_TRAP ? SNMP_MSG_TRAP : 0xA0 | type);
  pdu->version = s.version == PMS_VERSION_1 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
  // Allocated with malloc because snmp_free_pdu frees it. The terminator is copied but not
  // counted: "public" takes 7 bytes and has community_len 6.
  pdu->community = static_cast<u_char*>(malloc(s.community.size() + 1));
  std::memcpy(pdu->community, s.community.c_str(), s.community.size() + 1);
  pdu->community_len = s.community.size();
  pdu->reqid = s.pdu->request_id();
  pdu->errstat = s.pdu->error_status();
  pdu->errindex = static_cast<long>(s.pdu->error_index());
  if (type == PMS_PDU_TRAP) {
    std::vector<oid> arcs = Arcs(s.pdu->enterprise()->text());
    // The trap is held as one OID ending in ".0.N". N must be read before the resize below drops
    // these last two arcs, and the OID needs at least two arcs for that.
    oid last = arcs.back();
    arcs.resize(arcs.size() - 2);
    if (ArcText(arcs.data(), arcs.size()) == "1.3.6.1.6.3.1.1.5") {
      // Generic traps count from 0 on the wire but from 1 in the OID: 1.3.6.1.6.3.1.1.5.0.3
      // becomes trap_type 2. FromNetSnmp adds the 1 back.
      pdu->trap_type = static_cast<long>(last) - 1;
      pdu->specific_type = 0;
    } else {
      // 6 is the enterprise-specific trap type. The number then travels in specific_type, and the
      // arcs before ".0.N" are the enterprise.
      pdu->trap_type = 6;
      pdu->specific_type = static_cast<long>(last);
    }
    pdu->enterprise = static_cast<oid*>(malloc(arcs.size() * sizeof(oid)));
    std::memcpy(pdu->enterprise, arcs.data(), arcs.size() * sizeof(oid));
    pdu->enterprise_length = arcs.size();
    // The agent address goes out as 0.0.0.0. The byte comparison in TheCodecReadsWhatNetSnmpWrites
    // holds only if the codec writes the same.
    std::memset(pdu->agent_addr, 0, 4);
    pdu->time = s.pdu->time_stamp()->get_uint32(nullptr);
  }
  IPmsVarBindList* list = s.pdu->bindings();
  for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
    std::vector<oid> name = Arcs(list->at(i)->oid()->text());
    IPmsValue* v = list->at(i)->value();
    int tag = v->type();
    // The tags equal Net-SNMP's ASN type bytes and are passed on as they are.
    // snmp_pdu_add_variable copies the value, so the locals in the cases may go out of scope.
    switch (tag) {
      case 2: {
        long n = v->get_int32(nullptr);
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &n, sizeof n);
        break;
      }
      case 65:
      case 66:
      case 67: {
        // Unsigned, unlike the INTEGER case, so that 4294967295 does not turn into -1.
        u_long n = v->get_uint32(nullptr);
        snmp_pdu_add_variable(pdu, name.data(), name.size(), static_cast<u_char>(tag), &n, sizeof n);
        break;
      }
      case 70: {
        struct counter64 c;
        c.high = v->get_high32(nullptr);
        c.low = v->get_low32(nullptr);
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_COUNTER64, &c, sizeof c);
        break;
      }
      case 6: {
        std::vector<oid> arcs = Arcs(v->as_oid()->text());
        // The length is in bytes, not arcs: 10 arcs of 8 bytes are passed as 80. FromNetSnmp
        // divides by the same size.
        snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OBJECT_ID, arcs.data(), arcs.size() * sizeof(oid));
        break;
      }
      case 4:
      case 68:
      case 64: {
        std::size_t n = 0;
        const std::uint8_t* bytes = v->get_octets(&n, nullptr);
        snmp_pdu_add_variable(pdu, name.data(), name.size(), static_cast<u_char>(tag), bytes, n);
        break;
      }
      default:  // NULL and the exception values
        snmp_pdu_add_variable(pdu, name.data(), name.size(), static_cast<u_char>(tag), nullptr, 0);
        break;
    }
  }
  return pdu;
}

// A Net-SNMP PDU as ours, with the marks the decoder would set.
IPmsPdu* FromNetSnmp(const netsnmp_pdu* net) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  int type = ber_pdu_type(static_cast<std::uint8_t>(net->command));
  pdu->set_type(type);
  pdu->set_request_id(static_cast<std::int32_t>(net->reqid));
  pdu->set_error_status(static_cast<std::int32_t>(net->errstat));
  // Going through 32 bits first keeps a negative long from being sign-extended: -1 becomes
  // 4294967295 rather than the largest 64-bit number.
  pdu->set_error_index(static_cast<std::size_t>(static_cast<std::uint32_t>(net->errindex)));
  pdu->set_bindings(core_create_varbind_list(nullptr));
  if (type == PMS_PDU_TRAP) {
    // The reverse of the split in ToNetSnmp. Type 6 with specific_type 12 gives the enterprise
    // followed by ".0.12"; type 2 gives 1.3.6.1.6.3.1.1.5.0.3, and the enterprise field is not
    // used.
    std::string trap = net->trap_type == 6 ? ArcText(net->enterprise, net->enterprise_length) + ".0." +
                                                 std::to_string(static_cast<std::uint32_t>(net->specific_type))
                                           : "1.3.6.1.6.3.1.1.5.0." + std::to_string(net->trap_type + 1);
    pdu->set_enterprise(core_create_oid_from_text(trap.c_str(), nullptr)->as_value());
    IPmsValue* stamp = core_create_value(PMS_TAG_TIMETICKS, nullptr);
    stamp->set_uint32(static_cast<std::uint32_t>(net->time));
    pdu->set_time_stamp(stamp);
  }
  for (const netsnmp_variable_list* var = net->variables; var != nullptr; var = var->next_variable) {
    IPmsValue* v = core_create_value(var->type, nullptr);
    // A type for which no value can be made is recorded as a failure and its binding skipped, so
    // the remaining ones are still converted.
    EXPECT_NE(v, nullptr) << static_cast<int>(var->type);
    if (v == nullptr) continue;
    switch (var->type) {
      case ASN_INTEGER:
        v->set_int32(static_cast<std::int32_t>(*var->val.integer));
        break;
      case ASN_COUNTER:
      case ASN_GAUGE:
      case ASN_TIMETICKS:
        v->set_uint32(static_cast<std::uint32_t>(*var->val.integer));
        break;
      case ASN_COUNTER64:
        v->set_high32(static_cast<std::uint32_t>(var->val.counter64->high));
        v->set_low32(static_cast<std::uint32_t>(var->val.counter64->low));
        break;
      case ASN_OBJECT_ID:
        v->parse(ArcText(var->val.objid, var->val_len / sizeof(oid)).c_str());
        break;
      case ASN_OCTET_STR:
      case ASN_OPAQUE:
      case ASN_IPADDRESS:
        // An empty value is given as null with length 0, whatever pointer Net-SNMP holds for it.
        v->set_octets(var->val_len == 0 ? nullptr : var->val.string, var->val_len);
        break;
      default:
        break;
    }
    pdu->add_binding(core_create_oid_from_text(ArcText(var->name, var->name_length).c_str(), nullptr), v);
  }
  // The marks come after the loop because they go on bindings that must already be in the list. A
  // trap carries no error fields in its message, so its bindings are all marked 0.
  if (type != PMS_PDU_TRAP && pdu->error_status() != 0)
    pdu->bindings()->mark_error(pdu->error_status(), pdu->error_index());
  else
    pdu->bindings()->mark_all(0);
  return pdu;
}

TEST_F(NetSnmpTest, NetSnmpReadsWhatTheCodecWrites) {
  std::vector<Sample> samples = MakeSamples(4242, 200, true);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    Bytes message = EncodeSample(s);
    netsnmp_session session;
    snmp_sess_init(&session);
    // Zeroed heap memory, because snmp_parse fills in the structure and snmp_free_pdu later frees
    // it along with what hangs from it.
    netsnmp_pdu* net = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
    ASSERT_EQ(snmp_parse(nullptr, &session, net, message.data(), message.size()), 0) << i << ": " << Hex(message);
    EXPECT_EQ(net->version, s.version == 0 ? SNMP_VERSION_1 : SNMP_VERSION_2c);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(net->community), net->community_len), s.community);
    IPmsPdu* read = FromNetSnmp(net);
    EXPECT_TRUE(read->equals(s.pdu)) << i << ": " << Hex(message);
    read->release();
    snmp_free_pdu(net);
  }
  Release(samples);
}

TEST_F(NetSnmpTest, TheCodecReadsWhatNetSnmpWrites) {
  std::vector<Sample> samples = MakeSamples(777, 200, true);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = s.version == 0 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    netsnmp_pdu* net = ToNetSnmp(s);
    // snmp_build may reallocate the buffer, which is why packet and size go in by address and the
    // buffer comes from malloc.
    std::size_t size = 65536, offset = 0;
    u_char* packet = static_cast<u_char*>(malloc(size));
    ASSERT_EQ(snmp_build(&packet, &size, &offset, &session, net), 0) << i << ": " << snmp_api_errstring(snmp_errno);
    // Net-SNMP builds the message backwards from the end of the buffer, and offset counts the
    // bytes written. With size 65536 and offset 40, the message is bytes 65496 to 65535. It is
    // copied out before the buffer is freed.
    Bytes message(packet + size - offset, packet + size);
    free(packet);
    snmp_free_pdu(net);

    IPmsPdu* back = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    ASSERT_EQ(Decode(message, back, target), 0) << i << ": " << Hex(message);
    EXPECT_TRUE(back->equals(s.pdu)) << i << ": " << Hex(message);
    EXPECT_STREQ(target->community(), s.community.c_str());
    // Both write the shortest forms: the bytes are the same.
    EXPECT_EQ(Hex(EncodeSample(s)), Hex(message)) << i;
    back->release();
    target->release();
  }
  Release(samples);
}

}  // namespace
