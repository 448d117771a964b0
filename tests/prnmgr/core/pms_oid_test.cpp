/*
 * Tests the OID object as dotted text with an arc count, as a generic value and as the index part
 * of a name. A small holder creates an OID from text, the tests change it, and they compare the
 * text and often the arc count, since a change must keep the two in step. The index tests turn
 * values into arcs and back. The last test runs random chains of changes through the message codec
 * and checks the outcome against a small model of the encoding. Objects are reference counted, so
 * what a create, clone or take call returns is released after use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "prnmgr/core/pmc_codec_registry.h"
#include "prnmgr/core/pms_raw_packet.h"
#include "prnmgr/core/pms_snmp.h"
#include "prnmgr/core/pms_value_classes.h"

namespace {

// Holds one reference from creation to the end of the scope. The result of parse is ignored on
// purpose of the tests' needs: malformed text must still give an object that is_valid can be asked
// about.
struct OidHolder {
  explicit OidHolder(const char* text) : oid(core_create_oid(nullptr)) { oid->as_value()->parse(text); }
  ~OidHolder() { oid->release(); }
  IPmsOid* operator->() const { return oid; }
  std::string Text() const { return oid->text(); }
  IPmsOid* oid;
};

TEST(PmsOid, Validity) {
  // Validity is about form, not range: the empty text passes, and so does an arc of 99999999999,
  // although it is beyond 32 bits and the encoder could not write it.
  for (const char* ok : {"", "1.3.6", "0.0", "0", "1.3.6.1.4.1.99999999999"}) {
    OidHolder o(ok);
    EXPECT_TRUE(o->as_value()->is_valid()) << ok;
  }
  // Each text breaks one rule of the form: a leading zero, an empty arc between, after or before
  // dots, a sign, a space, or a letter. A lone "0" is no leading zero and passes above.
  for (const char* bad : {"1.03", "1..3", "1.3.", ".1", "1.-3", "1. 3", "a", "1.3a"}) {
    OidHolder o(bad);
    EXPECT_FALSE(o->as_value()->is_valid()) << bad;
  }
  int err = 0;
  // Creating from text is stricter than parse: malformed text gives no object and -2, while a null
  // text counts as empty and gives an object of size 0.
  EXPECT_EQ(core_create_oid_from_text("1.03", &err), nullptr);
  EXPECT_EQ(err, -2);
  IPmsOid* empty = core_create_oid_from_text(nullptr, &err);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size(), 0u);
  empty->release();
}

TEST(PmsOid, Compare) {
  OidHolder o("1.3.6.1");
  struct Case {
    const char* other;
    int relation;
  } cases[] = {{"1.3.6.1.2", 1}, {"1.3.6", 2},    {"1.3.6.2", 3}, {"1.3.6.1", 0},
               {"1.3.6.0", 4},   {"1.3.6.11", 3}, {"1.3.6.", 4}};
  for (const Case& c : cases) EXPECT_EQ(o->compare_text(c.other, nullptr), c.relation) << c.other;
  OidHolder ten("1.3.6.1.10");
  OidHolder nine("1.3.6.1.9");
  EXPECT_EQ(ten->compare(nine.oid, nullptr), 3);  // text order, not arc order
  int err = 0;
  // A null argument gives all bits set, which lies outside the relations 0 to 4, and the reason
  // goes to err.
  EXPECT_EQ(o->compare(nullptr, &err), static_cast<std::int32_t>(0xFFFFFFFF));
  EXPECT_EQ(err, -2);
}

TEST(PmsOid, SizeAndElements) {
  OidHolder o("1.3.6.1");
  EXPECT_EQ(o->size(), 4u);
  int err = 0;
  EXPECT_EQ(o->get_element(3, &err), 1u);
  // Positions count from 0, so 4 is one past the last of four arcs. The returned 0xFFFFFFFF is
  // also a possible arc, so only err tells a failure; it separates a position out of range (-7)
  // from an empty OID (-8).
  EXPECT_EQ(o->get_element(4, &err), 0xFFFFFFFFu);
  EXPECT_EQ(err, -7);
  OidHolder e("");
  EXPECT_EQ(e->size(), 0u);
  EXPECT_EQ(e->get_element(0, &err), 0xFFFFFFFFu);
  EXPECT_EQ(err, -8);
  EXPECT_EQ(o->as_value()->get_uint32(nullptr), 1u);
}

TEST(PmsOid, AppendKeepsTheArcCount) {
  // Starting from the empty OID checks that the first arc gets no dot in front, while the later
  // ones do.
  OidHolder o("");
  o->append_arc(1);
  o->append_arc(3);
  o->append_text("6.1");
  o->append_arc(4294967295u);
  EXPECT_EQ(o.Text(), "1.3.6.1.4294967295");
  EXPECT_EQ(o->size(), 5u);
  OidHolder tail("2.1");
  o->append(tail.oid);
  EXPECT_EQ(o->size(), 7u);
  // The source grows while it is being read here, so the append has to work from the content as it
  // was before: 7 arcs become 14.
  o->append(o.oid);  // itself
  EXPECT_EQ(o.Text(), "1.3.6.1.4294967295.2.1.1.3.6.1.4294967295.2.1");
  EXPECT_EQ(o->size(), 14u);
  EXPECT_EQ(o->append(nullptr), -2);
  EXPECT_EQ(o->append_text(""), 0);
}

TEST(PmsOid, EraseAndTakePrefix) {
  {
    OidHolder o("1.3.6.1.2");
    // The arguments are a position from 0 and a number of arcs: from 1.3.6.1.2, two arcs at
    // position 1 are 3 and 6, which leaves 1.1.2.
    EXPECT_EQ(o->erase(1, 2), 0);
    EXPECT_EQ(o.Text(), "1.1.2");
    EXPECT_EQ(o->size(), 3u);
  }
  {
    OidHolder o("1.3.6.1.2");
    // A count beyond the end is cut to what is there, but a start at or beyond the end is refused
    // with -2, which on an empty OID includes position 0.
    EXPECT_EQ(o->erase(0, 9), 0);
    EXPECT_EQ(o.Text(), "");
    EXPECT_EQ(o->erase(0, 1), -2);
  }
  {
    OidHolder o("1.3.6.1.2");
    EXPECT_EQ(o->erase(0, 2), 0);
    EXPECT_EQ(o.Text(), "6.1.2");
    EXPECT_EQ(o->erase(2, 5), 0);
    EXPECT_EQ(o.Text(), "6.1");
    EXPECT_EQ(o->erase(2, 1), -2);
  }
  {
    OidHolder o("1.3.6.1");
    // Taking a prefix moves arcs: they leave the source and come back as a new object, which the
    // caller releases. Taking all four leaves the source empty but usable.
    IPmsOid* all = o->take_prefix_oid(4, nullptr);
    EXPECT_STREQ(all->text(), "1.3.6.1");
    EXPECT_EQ(o.Text(), "");
    all->release();
  }
  {
    OidHolder o("1.3.6.1");
    IPmsOid* front = o->take_prefix_oid(2, nullptr);
    EXPECT_STREQ(front->text(), "1.3");
    EXPECT_EQ(front->size(), 2u);
    EXPECT_EQ(o.Text(), "6.1");
    front->release();
    IPmsString* s = o->take_prefix_string(1, nullptr);
    EXPECT_STREQ(s->text(), "6");
    s->release();
    int err = 0;
    // The last arc can still be taken; the next call finds nothing and reports -8, with the same
    // 0xFFFFFFFF that a failed get_element returns.
    EXPECT_EQ(o->take_first_arc(&err), 1u);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(o->take_first_arc(&err), 0xFFFFFFFFu);
    EXPECT_EQ(err, -8);
  }
}

TEST(PmsOid, StripPrefix) {
  OidHolder o("1.3.6.1.2.1.25.2.3.1.2.5");
  EXPECT_EQ(o->strip_prefix_text("1.3.6.1.2.1.25.2.3.1.2"), 0);
  EXPECT_EQ(o.Text(), "5");
  int err = 1;
  // Reading the index also consumes it, so the single arc 5 left by the strip becomes the integer
  // 5 and the OID ends empty.
  IPmsValue* index = o->take_index_value(2, &err, false, 0xFFFFFFFF);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(index->get_int32(nullptr), 5);
  EXPECT_EQ(o.Text(), "");
  index->release();

  OidHolder p("1.3.6.1");
  EXPECT_EQ(p->strip_prefix_text("1.3.7"), -2);
  EXPECT_EQ(p->strip_prefix_text("1.3.6.10"), -2);
  EXPECT_EQ(p->strip_prefix(p.oid), 0);  // by itself
  EXPECT_EQ(p.Text(), "");
}

TEST(PmsOid, IndexForms) {
  OidHolder base("1.3");
  IPmsValue* seven = core_create_value_from_int32(7, 2, nullptr);
  EXPECT_EQ(base->append_index(seven, false), 0);
  EXPECT_EQ(base.Text(), "1.3.7");
  EXPECT_EQ(base->size(), 3u);
  seven->release();

  OidHolder s("");
  // A string that is not implied starts with its length: "ab" gives 2, then the byte values 97 and
  // 98.
  EXPECT_EQ(s->append_index_text("ab", 4, false), 0);
  EXPECT_EQ(s.Text(), "2.97.98");
  IPmsValue* back = s->index_value(4, nullptr, false);
  ASSERT_NE(back, nullptr);
  std::size_t n = 0;
  const std::uint8_t* bytes = back->get_octets(&n, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), "ab");
  back->release();

  // An implied index leaves out the length, so its reader takes the arcs that remain. The
  // transport addresses (65282, 65283) keep their leading domain number even then. A port takes
  // two arcs, high byte first: 161 is 0.161. A negative integer travels as its unsigned 32 bits,
  // so -1 is 4294967295.
  struct Case {
    int tag;
    const char* text;
    bool implied;
    const char* index;
  } cases[] = {
      {2, "-1", false, "4294967295"},
      {66, "12", true, "12"},
      {64, "10.0.0.1", false, "4.10.0.0.1"},
      {64, "10.0.0.1", true, "10.0.0.1"},
      {65282, "10.0.0.1/161", false, "1.6.10.0.0.1.0.161"},
      {65282, "10.0.0.1/161", true, "1.10.0.0.1.0.161"},
      {65283, "00000001:000000000002/3", false, "5.12.0.0.0.1.0.0.0.0.0.2.0.3"},
      {6, "1.3.6", false, "3.1.3.6"},
      {6, "1.3.6", true, "1.3.6"},
      {4, "xy", true, "120.121"},
  };
  for (const Case& c : cases) {
    IPmsValue* v = core_create_value_from_text(c.text, c.tag, nullptr);
    ASSERT_NE(v, nullptr) << c.text;
    // The old content "9.9" must be gone afterwards: index_to replaces the target, where
    // append_index adds to it.
    OidHolder idx("9.9");
    EXPECT_EQ(v->index_to(idx.oid, c.implied), 0);
    EXPECT_EQ(idx.Text(), c.index) << c.text;
    EXPECT_EQ(v->index_length(c.implied), idx->size()) << c.text;
    int err = 1;
    IPmsValue* again = idx->index_value(c.tag, &err, c.implied);
    ASSERT_NE(again, nullptr) << c.text << " " << err;
    EXPECT_TRUE(again->equals(v)) << c.text;
    again->release();
    v->release();
  }
}

TEST(PmsOid, IndexFormsRefuseWhatDoesNotFit) {
  // The results tell the causes apart: -401 for arcs that contradict the form, -7 for too few
  // arcs, -5 for a type with no index form here, and -8 for an empty source.
  struct Case {
    int tag;
    const char* source;
    bool implied;
    std::uint32_t count;
    int result;
  } cases[] = {
      {4, "3.97.98", false, 0xFFFFFFFF, -401},              // length element 3, only 2 bytes
      {4, "1.256", false, 0xFFFFFFFF, -401},                // element above 255
      {64, "3.1.2.3", false, 0xFFFFFFFF, -401},             // wrong length prefix
      {65282, "2.6.1.2.3.4.0.1", false, 0xFFFFFFFF, -401},  // wrong domain
      {65282, "1.5.1.2.3.4.0.1", false, 0xFFFFFFFF, -401},
      {64, "1.2.3", true, 0xFFFFFFFF, -7},
      {6, "3.1.2", false, 0xFFFFFFFF, -401},
      {6, "1.2", true, 5, -7},
      {5, "1", false, 0xFFFFFFFF, -5},
      {70, "1", false, 0xFFFFFFFF, -5},
      {2, "", false, 0xFFFFFFFF, -8},
  };
  for (const Case& c : cases) {
    OidHolder src(c.source);
    IPmsValue* v = core_create_value(c.tag, nullptr);
    EXPECT_EQ(v->from_index(src.oid, c.implied, c.count), c.result) << c.tag << " " << c.source;
    v->release();
  }
  OidHolder five("97.98.99.100.101");
  IPmsValue* s = core_create_value(4, nullptr);
  // For a string the count is an upper limit: 8 asked of five arcs gives five bytes. For an OID, 5
  // asked of two arcs is refused above with -7.
  EXPECT_EQ(s->from_index(five.oid, true, 8), 0);
  EXPECT_EQ(s->size(), 5u);
  s->release();
}

TEST(PmsOid, AsValue) {
  IPmsValue* v = core_create_value(6, nullptr);
  v->parse("1.3.6.1");
  EXPECT_EQ(v->size(), 4u);
  EXPECT_EQ(v->as_oid()->text(), std::string("1.3.6.1"));
  IPmsValue* w = core_create_value(6, nullptr);
  EXPECT_EQ(w->assign(v), 0);
  EXPECT_TRUE(w->equals(v));
  EXPECT_EQ(w->size(), 4u);
  // Setting a number replaces the whole OID with that single arc, so the count has to drop from 4
  // to 1 along with the text.
  w->set_uint32(42);
  EXPECT_EQ(w->size(), 1u);
  EXPECT_FALSE(w->equals(v));
  std::size_t n = 0;
  // The octets of an OID value are the characters of its dotted text, not its encoded bytes.
  const std::uint8_t* text = v->get_octets(&n, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), n), "1.3.6.1");
  IPmsOid* c = v->as_oid()->clone(nullptr);
  EXPECT_TRUE(c->as_value()->equals(v));
  c->release();
  v->release();
  w->release();
}

// The codec writes an OID as its text is at the time, however the text came
// about: after every kind of change, a message with the OID decodes back to
// its text (as BER carries the first two arcs), and an OID the encoder cannot
// write (one arc, an arc or the first two arcs beyond 32 bits) is refused.
TEST(PmsOid, EncodedAsTheTextIsAfterEveryChange) {
  // The fixed seed repeats the same rounds on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(1913);
  // Gives 0 to n - 1. n must not be 0, because n - 1 would wrap to the largest number.
  auto pick = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random); };
  // Mixes the ranges because an arc is encoded in groups of 7 bits: values below 2^21 need up to
  // three bytes, full 32-bit values up to five.
  auto number = [&]() -> std::uint32_t {
    switch (pick(4)) {
      case 0:
        return pick(3);
      case 1:
        return pick(300);
      case 2:
        return pick(1u << 21);
      default:
        return static_cast<std::uint32_t>(random());
    }
  };
  auto dotted = [&](int arcs) {
    std::string text = std::to_string(pick(3));
    for (int i = 1; i < arcs; ++i) text += "." + std::to_string(number());
    return text;
  };
  // What the encoder must make of a text: decimal arcs, two at least, each
  // and the first two as one number within 32 bits.
  auto writable = [](const std::string& text) {
    std::vector<std::uint64_t> arcs{0};
    for (char c : text) {
      if (c == '.') {
        arcs.push_back(0);
      } else {
        arcs.back() = arcs.back() * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit also keeps the 64-bit sum from overflowing, however long the
        // arc is.
        if (arcs.back() > 0xFFFFFFFFull) return false;
      }
    }
    // The first two arcs share one number, so "1.4294967255" just fits (40 + 4294967255 =
    // 4294967295), while "2.4294967295" does not, although each arc alone does.
    return text.empty() || (arcs.size() >= 2 && arcs[0] * 40 + arcs[1] <= 0xFFFFFFFFull);
  };
  // What a decoder reads back: the first two arcs travel as one number,
  // x * 40 + y, read back with x at most 2.
  auto read_back = [](const std::string& text) {
    if (text.empty()) return text;
    const std::size_t first_dot = text.find('.');
    const std::size_t second_dot = text.find('.', first_dot + 1);
    // Needs two arcs at least, which a successful encoding ensures. "5.3" gives 203, and with x
    // held at 2 it reads back as "2.123"; "0.50" gives 50 and reads back as "1.10".
    const std::uint64_t combined = std::stoull(text.substr(0, first_dot)) * 40 +
                                   std::stoull(text.substr(first_dot + 1, second_dot - first_dot - 1));
    const std::uint64_t x = combined / 40 < 2 ? combined / 40 : 2;
    return std::to_string(x) + "." + std::to_string(combined - 40 * x) +
           (second_dot == std::string::npos ? "" : text.substr(second_dot));
  };
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  target->set_community("public");
  target->set_version(PMS_VERSION_2C);
  // Leaves room for the longest OID built here, so a refusal comes from the OID and not from the
  // message size.
  target->set_max_size(65535);
  for (int round = 0; round < 3000; ++round) {
    IPmsOid* oid = core_create_oid(nullptr);
    oid->as_value()->parse(dotted(1 + static_cast<int>(pick(12))).c_str());
    for (std::uint32_t step = 0, steps = pick(6); step < steps; ++step) {
      switch (pick(9)) {
        case 0:
          oid->append_arc(number());
          break;
        case 1:
          oid->append_text(std::to_string(number()).c_str());
          break;
        case 2:
          // The size check keeps pick from getting 0. The position is in range, while the count
          // may run past the end.
          if (oid->size() > 0) oid->erase(pick(static_cast<std::uint32_t>(oid->size())), 1 + pick(2));
          break;
        case 3:
          oid->strip_prefix_text("1");
          break;
        case 4: {
          IPmsOid* other = core_create_oid(nullptr);
          other->as_value()->parse(dotted(1 + static_cast<int>(pick(4))).c_str());
          oid->append(other);
          other->release();
          break;
        }
        case 5: {
          // The copy has to be made before the clear, since the assignment restores the text from
          // it.
          IPmsOid* copy = oid->clone(nullptr);
          oid->as_value()->clear();
          oid->as_value()->assign(copy->as_value());
          copy->release();
          break;
        }
        case 6:
          oid->as_value()->clear();
          for (std::uint32_t i = 0, n = pick(5); i < n; ++i) oid->append_arc(number());
          break;
        case 7:
          oid->as_value()->set_uint32(number());
          break;
        default:
          if (IPmsOid* prefix = oid->take_prefix_oid(1 + pick(3), nullptr)) prefix->release();
          break;
      }
    }
    // Copies the text before the OID goes into the PDU; the expectations below rest on this copy.
    const std::string text = oid->text();
    IPmsPdu* pdu = core_create_pdu(nullptr);
    pdu->set_type(PMS_PDU_GET);
    pdu->add_binding(oid, nullptr);
    const int encoded = codec_registry()->encode(pdu, target, raw, nullptr);
    // Checks both directions: a writable text must be encoded, and one that is not must be
    // refused.
    ASSERT_EQ(encoded == PMS_OK, writable(text)) << text;
    if (encoded == PMS_OK) {
      IPmsPdu* back = core_create_pdu(nullptr);
      CPmsCommunityTarget* from = core_create_community_target(nullptr);
      ASSERT_EQ(codec_registry()->decode(raw, back, from, PMS_TARGET_COMMUNITY), PMS_OK) << text;
      ASSERT_EQ(back->bindings()->size(), 1u);
      EXPECT_EQ(std::string(back->bindings()->at(0)->oid()->text()), read_back(text));
      back->release();
      from->release();
    }
    pdu->release();
  }
  raw->release();
  target->release();
}

}  // namespace
