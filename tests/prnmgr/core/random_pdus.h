// Seeded random PDUs for the round-trip and interoperability tests.
#pragma once

#include <random>
#include <string>

#include "prnmgr_test_util.h"

namespace prnmgr_test {

class RandomPdus {
 public:
  // `v1_safe`: only what an SNMPv1 message may carry (no Counter64, no
  // exception values); `netsnmp_safe`: nothing another parser may read
  // differently (no empty OIDs, no Opaque text that looks like a wrapped
  // float).
  explicit RandomPdus(unsigned seed) : rng_(seed) {}

  std::uint32_t U32() { return static_cast<std::uint32_t>(rng_()); }
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // A number of any size class: small, one byte, two, three, four.
  std::uint32_t Number() {
    switch (Pick(5)) {
      case 0:
        return U32() % 3;
      case 1:
        return U32() % 256;
      case 2:
        return U32() % 65536;
      case 3:
        return U32() % 16777216;
      default:
        return U32();
    }
  }

  std::string OidText(bool allow_empty) {
    if (allow_empty && Pick(20) == 0) return "";
    std::uint32_t x = static_cast<std::uint32_t>(Pick(3));
    std::uint32_t y = x < 2 ? static_cast<std::uint32_t>(Pick(40)) : Number() % (0xFFFFFFFFu - 80);
    std::string text = std::to_string(x) + "." + std::to_string(y);
    int more = Pick(14);
    for (int i = 0; i < more; ++i) text += "." + std::to_string(Number());
    return text;
  }

  IPmsValue* Value(bool v1_safe, bool netsnmp_safe) {
    static const int tags[] = {2, 4, 5, 6, 64, 65, 66, 67, 68, 70, 128, 129, 130};
    int tag;
    do {
      tag = tags[Pick(13)];
    } while (v1_safe && (tag == 70 || tag >= 128));
    IPmsValue* v = core_create_value(tag, nullptr);
    switch (tag) {
      case 2:
        v->set_int32(static_cast<std::int32_t>(Pick(2) ? Number() : 0u - Number()));
        break;
      case 65:
      case 66:
      case 67:
        v->set_uint32(Number());
        break;
      case 70:
        v->set_high32(Pick(2) ? Number() : 0);
        v->set_low32(Number());
        break;
      case 6:
        v->parse(OidText(!netsnmp_safe).c_str());
        break;
      case 4:
      case 68:
      case 64: {
        std::size_t n = tag == 64 ? 4 : static_cast<std::size_t>(Pick(4) == 0 ? Pick(400) : Pick(24));
        Bytes bytes(n);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(Pick(256));
        if (tag == 68 && !bytes.empty() && bytes[0] == 0x9F) bytes[0] = 0x9E;
        v->set_octets(bytes.empty() ? nullptr : bytes.data(), n);
        break;
      }
      default:
        break;
    }
    return v;
  }

  // A PDU of a type the version carries; with error status 0 so that the
  // decoded bindings carry status 0, or with an error whose marks are set.
  IPmsPdu* Pdu(int version, bool netsnmp_safe) {
    static const int v1_types[] = {0, 1, 2, 3, 4};
    static const int v2_types[] = {0, 1, 2, 3, 5, 6};
    int type = version == PMS_VERSION_1 ? v1_types[Pick(5)] : v2_types[Pick(6)];
    IPmsPdu* pdu = core_create_pdu(nullptr);
    pdu->set_type(type);
    pdu->set_request_id(static_cast<std::int32_t>(Number()));
    int bindings = Pick(8) == 0 ? Pick(60) : Pick(6);
    for (int i = 0; i < bindings; ++i) {
      std::string name = OidText(false);
      pdu->add_binding(core_create_oid_from_text(name.c_str(), nullptr), Value(version == PMS_VERSION_1, netsnmp_safe));
    }
    if (pdu->bindings() == nullptr) pdu->set_bindings(core_create_varbind_list(nullptr));
    if (type == PMS_PDU_TRAP) {
      IPmsValue* stamp = core_create_value(PMS_TAG_TIMETICKS, nullptr);
      stamp->set_uint32(Number());
      pdu->set_time_stamp(stamp);
      std::string trap;
      if (Pick(3) == 0) {
        trap = "1.3.6.1.6.3.1.1.5.0." + std::to_string(1 + Pick(6));
      } else {
        trap = "1.3.6.1.4.1." + std::to_string(Number()) + ".0." + std::to_string(Number() & 0x7FFFFFFF);
      }
      pdu->set_enterprise(core_create_oid_from_text(trap.c_str(), nullptr)->as_value());
      pdu->bindings()->mark_all(0);
    } else if (type == PMS_PDU_RESPONSE && Pick(4) == 0) {
      pdu->set_error_status(1 + Pick(18));
      pdu->set_error_index(static_cast<std::size_t>(Pick(bindings + 2)));
      pdu->bindings()->mark_error(pdu->error_status(), pdu->error_index());
    } else if (type == PMS_PDU_GETBULK) {
      pdu->set_error_status(Pick(4));
      pdu->set_error_index(static_cast<std::size_t>(Pick(50)));
      // A GetBulk with non-repeaters is no error response: marks stay 0.
      if (pdu->error_status() != 0) pdu->bindings()->mark_error(pdu->error_status(), pdu->error_index());
    }
    return pdu;
  }

  std::string Community() {
    static const char* names[] = {"public", "private", "", "a-longer-community-name-of-the-site"};
    return names[Pick(4)];
  }

 private:
  std::mt19937 rng_;
};

}  // namespace prnmgr_test
