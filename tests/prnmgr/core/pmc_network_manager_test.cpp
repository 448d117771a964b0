// Network addresses and the network manager: protocol detection, canonical
// texts and comparison in both variants, host names, and the start-up
// balance of every operation.
#include "prnmgr/core/pmc_network_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "net_test_util.h"
#include "platform/layer.h"
#include "platform/library.h"

namespace {

using namespace prnmgr_test;

// The IPv4-only manager: the socket library lacks getaddrinfo.
void UseIPv4OnlyManager() { plat::HideExport(u"ws2_32", "getaddrinfo"); }

// Returns the text as a copy made before the string is released. A failed call and a null text
// both come back as "", so only *result tells a failure from an empty text.
std::string Canonical(const char* text, int* result) {
  IPmsString* s = nullptr;
  *result = pmc_get_canonical_address(text, &s);
  std::string out = s && s->text() ? s->text() : "";
  if (s) s->release();
  return out;
}

// One text with the result and protocol expected from each variant. Each failing row expects
// protocol 0 as well.
struct ProtocolCase {
  const char* text;
  int dual_result, dual_protocol;
  int v4_result, v4_protocol;
};

TEST(NetworkManager, ProtocolOfAddressTexts) {
  // The two variants refuse differently: what the dual stack cannot resolve is -1, while the
  // IPv4-only manager answers -7 for whatever it does not read itself, IPv6 texts included. The
  // eight-and-twelve-digit form (protocol 2) is accepted by both.
  const ProtocolCase cases[] = {
      {"192.168.0.1", 0, 1, 0, 1},
      {"0000:0000:0000:0000:0000:0000:0000:0001", 0, 4, -7, 0},
      {"::1", 0, 4, -7, 0},
      {"fe80::1", 0, 4, -7, 0},
      {"00000000:0000c0a80001", 0, 2, 0, 2},
      {"0000000A:0000C0A80001", 0, 2, 0, 2},
      {"printer1", -1, 0, -7, 0},
      {"256.1.1.1", -1, 0, -7, 0},
      {"1.2.3.4x", -1, 0, -7, 0},
      {"1.2.3", 0, 1, -7, 0},  // the resolver's short forms are its own
      {"00000000:0000c0a8000", -1, 0, -7, 0},
  };
  for (int variant = 0; variant < 2; ++variant) {
    // The reset comes before the export is hidden, and both come before the first address call, so
    // the manager chooses its variant in the state meant for this round.
    plat::ResetAll();
    if (variant == 1) UseIPv4OnlyManager();
    BalanceCheck balance;
    for (const ProtocolCase& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (variant ? " (IPv4 only)" : " (dual stack)"));
      // 99 is no expected protocol, so the rows that expect 0 prove that the output is written on
      // failure too, unlike the flag of pmc_is_address below.
      std::int32_t protocol = 99;
      int result = pmc_get_address_protocol(c.text, &protocol);
      EXPECT_EQ(result, variant ? c.v4_result : c.dual_result);
      EXPECT_EQ(protocol, variant ? c.v4_protocol : c.dual_protocol);
      std::uint8_t is = 7;
      EXPECT_EQ(pmc_is_address(c.text, &is), result);
      if (result == 0) {
        EXPECT_EQ(is, protocol != 0 ? 1 : 0);
      } else {
        EXPECT_EQ(is, 7);  // not written on failure
      }
    }
    // variant() counts the other way from the loop: 1 is the dual stack, 0 the IPv4-only manager.
    EXPECT_EQ(core_network_manager()->variant(), variant ? 0 : 1);
  }
}

TEST(NetworkManager, CanonicalTextsAndComparison) {
  {
    // The block ends this check before ResetAll below; the IPv4-only half has its own.
    BalanceCheck balance;
    int result = 0;
    EXPECT_EQ(Canonical("0000:0000:0000:0000:0000:0000:0000:0001", &result), "::1");
    EXPECT_EQ(Canonical("FE80:0:0:0:0:0:0:A", &result), "fe80::a");
    // Leading zeros are dropped and the parts stay decimal: 000 gives 0 and 001 gives 1.
    EXPECT_EQ(Canonical("192.168.000.001", &result), "192.168.0.1");
    // Only IPv6 texts are lowered; this form keeps its capitals.
    EXPECT_EQ(Canonical("00000000:0000C0A80001", &result), "00000000:0000C0A80001");
    // Each call overwrites result, so this checks the last call only.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Canonical("printer1", &result), "");
    EXPECT_EQ(result, -1);
    std::uint8_t equal = 9;
    EXPECT_EQ(pmc_compare_address("0000:0000:0000:0000:0000:0000:0000:0001", "::1", &equal), 0);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(pmc_compare_address("::1", "::2", &equal), 0);
    EXPECT_EQ(equal, 0);
    // Back to a value that is neither 0 nor 1, to show that a failed comparison leaves the output
    // alone.
    equal = 9;
    EXPECT_EQ(pmc_compare_address("::1", "printer1", &equal), -1);
    EXPECT_EQ(equal, 9);
  }
  plat::ResetAll();
  UseIPv4OnlyManager();
  BalanceCheck balance;
  int result = 0;
  // 010 is read as decimal 10, not as octal 8.
  EXPECT_EQ(Canonical("010.001.002.003", &result), "10.1.2.3");
  std::uint8_t equal = 0;
  EXPECT_EQ(pmc_compare_address("010.001.002.003", "10.1.2.3", &equal), 0);
  EXPECT_EQ(equal, 1);
  EXPECT_EQ(Canonical("::1", &result), "");
  EXPECT_EQ(result, -7);
  EXPECT_EQ(plat::GetWinsockCounts().startups, 0);  // the IPv4-only texts need no socket call
}

TEST(NetworkManager, HostNamesAndServices) {
  UseHostFixture("office_host.json");
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant ? "IPv4 only" : "dual stack");
    if (variant == 1) {
      // The manager of the first round must go before the export is hidden, or its dual-stack
      // choice would stay in force.
      pmc_network_reset();
      UseIPv4OnlyManager();
    }
    ASSERT_EQ(core_manager_ensure(), 0);
    // Fetched anew in each round, since the reset between them ends the use of the earlier
    // pointer.
    IPmcNetworkManager* m = core_network_manager();
    BalanceCheck balance;

    IPmcNetworkAddressList* list = nullptr;
    ASSERT_EQ(m->resolve_host_name("office-pc", &list), 0);
    std::vector<std::string> found;
    IPmcNetworkAddressList::Iterator* it = list->begin(nullptr);
    // item_at gives null past the last element, which ends the loop. The items are not released
    // here, but the iterator goes back to the list before the list itself is released.
    for (CPmcNetworkAddress* a; (a = list->item_at(it)) != nullptr; list->advance(it))
      found.push_back(std::string(a->get_address_text()) + "/" + std::to_string(a->get_protocol()));
    list->release_iterator(it);
    list->release();
    // Both variants read the same fixture; the IPv4-only one leaves out the two protocol 4
    // addresses and keeps the order of the rest.
    if (variant == 0)
      EXPECT_EQ(found, (std::vector<std::string>{"192.168.10.20/1", "2001:db8:10::20/4", "127.0.0.1/1", "::1/4"}));
    else
      EXPECT_EQ(found, (std::vector<std::string>{"192.168.10.20/1", "127.0.0.1/1"}));
    EXPECT_EQ(m->resolve_host_name("no-such-host", &list), -1);

    IPmsString* name = nullptr;
    ASSERT_EQ(m->get_host_name("192.168.10.20", &name), 0);
    EXPECT_STREQ(name->text(), "office-pc");
    name->release();
    EXPECT_EQ(m->get_host_name("10.200.0.1", &name), -1);

    CPmcNetworkAddress* local = nullptr;
    // The protocol selects the family, and the answer is the host's network address, not the
    // loopback address that the name also resolves to.
    ASSERT_EQ(m->get_local_host_address(1, &local), 0);
    EXPECT_STREQ(local->get_address_text(), "192.168.10.20");
    EXPECT_EQ(local->get_protocol(), 1);
    local->release();
    if (variant == 0) {
      ASSERT_EQ(m->get_local_host_address(4, &local), 0);
      EXPECT_STREQ(local->get_address_text(), "2001:db8:10::20");
      local->release();
    }
    std::uint16_t port = 0;
    EXPECT_EQ(m->get_service_port("snmp", 1, &port), 0);
    // The port is in host byte order: 161 is 0x00A1, and left in network order it would read as
    // 41216 on a little-endian machine.
    EXPECT_EQ(port, 161);
    EXPECT_EQ(m->get_service_port("no-such-service", 1, &port), -1);
  }
  // IPX has no local host address, and nothing is asked for it.
  int startups = plat::GetWinsockCounts().startups;
  CPmcNetworkAddress* local = nullptr;
  // The loop ended with the IPv4-only manager, so that is the variant answering here.
  EXPECT_EQ(core_network_manager()->get_local_host_address(2, &local), -5);
  EXPECT_EQ(plat::GetWinsockCounts().startups, startups);
}

// ---------------------------------------------------------------------------
// CPmcNetworkAddress
// ---------------------------------------------------------------------------
class Address : public ::testing::Test {
 protected:
  // The fixture owns the reference and gives it up in TearDown, so a test must not release what it
  // gets from here. These objects outlive a BalanceCheck local to the test body.
  CPmcNetworkAddress* New() {
    CPmcNetworkAddress* a = pmc_create_network_address(nullptr);
    made.push_back(a);
    return a;
  }
  void TearDown() override {
    for (CPmcNetworkAddress* a : made) a->release();
  }
  std::vector<CPmcNetworkAddress*> made;
};

TEST_F(Address, SetAddressTextDetectsAndGuardsTheProtocol) {
  BalanceCheck balance;
  CPmcNetworkAddress* a = New();
  EXPECT_EQ(a->get_address_text(), nullptr);
  EXPECT_EQ(a->set_address_text(nullptr), -2);
  EXPECT_EQ(a->set_address_text("FE80::A"), 0);
  EXPECT_EQ(a->get_protocol(), 4);
  EXPECT_STREQ(a->get_address_text(), "fe80::a");
  EXPECT_EQ(a->set_address_text("printer1"), -1);  // no address: nothing changes
  EXPECT_STREQ(a->get_address_text(), "fe80::a");

  CPmcNetworkAddress* b = New();
  // The temporary string dies with this statement, so the later read holds only if set() keeps its
  // own copy.
  b->set(std::string("192.168.0.10").c_str(), 1, 161);
  // The protocol is already 1, so an IPv6 text is refused, whereas the fresh address above took
  // its protocol from the text.
  EXPECT_EQ(b->set_address_text("fe80::1"), -2);
  EXPECT_STREQ(b->get_address_text(), "192.168.0.10");
  EXPECT_EQ(b->set_address_text("10.0.0.1"), 0);
  EXPECT_EQ(b->get_port(), 161);
}

TEST_F(Address, SetKeepsWhatIsZeroAndLowersOnlyAToF) {
  CPmcNetworkAddress* a = New();
  EXPECT_EQ(a->set("GHIJ-ABCDEF-xyz", 1, 161), 0);
  EXPECT_STREQ(a->get_address_text(), "GHIJ-abcdef-xyz");
  // Zero means "leave as it is" for protocol and port, so 1 and 161 survive while the text
  // changes.
  EXPECT_EQ(a->set("10.0.0.2", 0, 0), 0);
  EXPECT_EQ(a->get_protocol(), 1);
  EXPECT_EQ(a->get_port(), 161);
  EXPECT_EQ(a->set("10.0.0.3", 4, 162), 0);  // the text is not checked against the protocol
  EXPECT_EQ(a->get_protocol(), 4);
  EXPECT_EQ(a->get_port(), 162);
  EXPECT_EQ(a->set(nullptr, 1, 1), -2);

  IPmsString* copy = nullptr;
  std::int32_t protocol = 0;
  std::uint16_t port = 0;
  EXPECT_EQ(a->get(&copy, &protocol, &port), 0);
  EXPECT_STREQ(copy->text(), "10.0.0.3");
  // get() hands out a separate string, which the caller releases.
  EXPECT_NE(copy, a->get_address_string());
  EXPECT_EQ(protocol, 4);
  EXPECT_EQ(port, 162);
  copy->release();
  EXPECT_EQ(a->get(nullptr, nullptr, nullptr), -2);
}

TEST_F(Address, EqualsClonesAndCanonicalForms) {
  BalanceCheck balance;
  CPmcNetworkAddress* a = New();
  CPmcNetworkAddress* b = New();
  a->set("192.168.0.10", 1, 161);
  b->set("192.168.0.10", 1, 0);
  // The other's port 0 matches any port, not the other way round.
  EXPECT_TRUE(a->equals(b));
  EXPECT_FALSE(b->equals(a));
  EXPECT_FALSE(a->equals(nullptr));
  b->set("192.168.0.10", 4, 0);
  EXPECT_FALSE(a->equals(b));  // another protocol
  b->set("printer1", 1, 0);
  EXPECT_FALSE(a->equals(b));  // no address

  IPmcNetworkAddress* c = nullptr;
  // The clone is a new reference outside the fixture's list, so the test releases it. It takes
  // over port 161, which is why equality holds both ways below.
  EXPECT_EQ(a->clone(&c), 0);
  EXPECT_STREQ(c->get_address_text(), "192.168.0.10");
  EXPECT_EQ(c->get_port(), 161);
  EXPECT_TRUE(c->equals(a) && a->equals(c));
  c->release();
  EXPECT_EQ(a->clone(nullptr), -2);

  CPmcNetworkAddress* v6 = New();
  // set() stores the long form as given; only canonicalize() shortens it to "::1".
  v6->set("0000:0000:0000:0000:0000:0000:0000:0001", 4, 161);
  EXPECT_TRUE(v6->is_valid());
  EXPECT_EQ(v6->canonicalize(), 0);
  EXPECT_STREQ(v6->get_address_text(), "::1");
  // The protocol says IPv4, but validity is judged by the text, and a failed canonicalize() leaves
  // that text in place.
  b->set("printer1", 1, 0);
  EXPECT_FALSE(b->is_valid());
  EXPECT_EQ(b->canonicalize(), -1);
  EXPECT_STREQ(b->get_address_text(), "printer1");

  int code = 0;
  EXPECT_EQ(pmc_create_network_address_from_text("printer1", 161, &code), nullptr);
  EXPECT_EQ(code, -1);
  CPmcNetworkAddress* d = pmc_create_network_address_from_text("::1", 161, &code);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(d->get_protocol(), 4);
  EXPECT_EQ(d->get_port(), 161);
  d->release();
}

// Worked example: "fe80::21c:42ff:fe00:1%3" names five groups, so the gap stands for three zero
// groups, and the "%3" is dropped. Without a gap all eight groups are needed, so "1:2:3" fails, as
// do a group of five digits, a letter beyond f and a null text.
TEST(ParseIPv6Text, ExpandsTheGapAndReadsEightGroups) {
  struct Case {
    const char* text;
    int result;
    const char* hex;
  } cases[] = {
      {"fe80::1", 0, "FE 80 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {"::1", 0, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {"::", 0, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"ff02::", 0, "FF 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"2001:db8:0:0:1:0:0:1", 0, "20 01 0D B8 00 00 00 00 00 01 00 00 00 00 00 01"},
      {"fe80::21c:42ff:fe00:1%3", 0, "FE 80 00 00 00 00 00 00 02 1C 42 FF FE 00 00 01"},
      {"1:2:3", -2, nullptr},
      {"12345::1", -2, nullptr},
      {"g::1", -2, nullptr},
      {nullptr, -2, nullptr},
  };
  for (const Case& c : cases) {
    // std::string and the trace cannot take a null pointer as text, so the null case gets a label.
    SCOPED_TRACE(c.text ? c.text : "(null)");
    std::uint8_t bytes[16] = {};
    EXPECT_EQ(pmc_parse_ipv6_text(c.text, bytes), c.result);
    // Failing rows have no expected bytes, so the buffer's content after a failure is left open.
    if (c.hex) {
      EXPECT_EQ(Hex(Bytes(bytes, bytes + 16)), c.hex);
    }
  }
}

}  // namespace
