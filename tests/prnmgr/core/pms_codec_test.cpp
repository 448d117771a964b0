/*
 * Checks the SNMP message codec in both directions: PDUs built by hand are encoded and compared
 * byte for byte, and messages put together from bytes are decoded and read back. A PDU holds the
 * type, ids and bindings, while the target holds the community, the version and the largest
 * message size. The results used are 0 for success, -211 for a message above the size limit, -250
 * for malformed input, -5 for what is not supported and -2 for a value, OID or target the codec
 * cannot work with. The fixture collects log lines in log_, which tests read after the call that
 * should have written them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "prnmgr_test_util.h"

namespace {

using namespace prnmgr_test;

// One GET message with one binding of sysObjectID.0 holding the value.
Bytes EncodeWithValue(IPmsValue* value, int* result = nullptr) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GET);
  pdu->set_request_id(0);
  // The name is the one SysObjectIdOid() encodes, which ValueBytes searches for. The name and the
  // value are handed to the PDU and not released here.
  pdu->add_binding(Oid("1.3.6.1.2.1.1.2.0"), value);
  CPmsCommunityTarget* target = Community("public");
  Bytes out = Encode(pdu, target, result);
  pdu->release();
  target->release();
  return out;
}

// The value element: what follows the binding's name.
Bytes ValueBytes(const Bytes& message) {
  // Works for messages with a single binding, where the value is the last element and everything
  // after the name belongs to it. The first match is taken, so a value that is the same OID does
  // not mislead it. Without a match the result is empty and the comparison in the caller fails.
  Bytes oid = SysObjectIdOid();
  auto at = std::search(message.begin(), message.end(), oid.begin(), oid.end());
  if (at == message.end()) return {};
  return Bytes(at + static_cast<std::ptrdiff_t>(oid.size()), message.end());
}

// Takes the tag first, the other way round from the call it wraps.
IPmsValue* V(int tag, const char* text) { return core_create_value_from_text(text, tag, nullptr); }

class CodecTest : public testing::Test {
 protected:
  // gtest makes a new fixture for each test, so log_ starts empty every time.
  void SetUp() override { CaptureAllLogs(&log_); }
  CaptureSink log_;
};

// The lengths nest as follows. The name takes 10 bytes and the null 2, so the binding holds 12
// (0C) and the list 14 (0E). Three integers of 3 bytes and the list of 16 make the PDU 25 (19).
// Version 3, community 8 and PDU 27 make 38 (26), and the outer header brings the total to 40,
// exactly the size limit.
TEST_F(CodecTest, TheFortyByteGet) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GET);
  pdu->set_request_id(0);
  pdu->add_binding(Oid("1.3.6.1.2.1.1.2.0"), nullptr);
  CPmsCommunityTarget* target = Community("public", PMS_VERSION_1, 40);
  int result = 1;
  Bytes message = Encode(pdu, target, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Hex(message),
            "30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 00 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 "
            "01 01 02 00 05 00");

  // One byte less does not fit: -211, the start stays at the new block's base.
  target->set_max_size(39);
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  std::uint32_t count = 99;
  // Calls the registry directly, because the state of the raw packet after a failure is checked
  // too.
  EXPECT_EQ(codec_registry()->encode(pdu, target, raw, &count), -211);
  // The block is as large as the target's limit, even when the message does not fit.
  EXPECT_EQ(raw->size(), 39u);
  EXPECT_EQ(raw->start(), raw->base());
  EXPECT_EQ(count, 1u);  // the binding itself was complete
  raw->release();
  pdu->release();
  target->release();
}

// One binding is a name of 12 bytes, a null of 2 and a header of 2. In 72 bytes four of them take
// 64, and a fifth would need 80. As the writing goes backwards, the four that fit are the last
// ones of the list.
TEST_F(CodecTest, BindingCountTellsHowManyFitFromTheEnd) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GETNEXT);
  for (int i = 0; i < 10; ++i) pdu->add_binding(Oid(("1.3.6.1.2.1.25.3.2.1." + std::to_string(i)).c_str()), nullptr);
  // Each binding takes 16 bytes and the bindings are written first, from the
  // end of the buffer: room for 4 and a half gives 4.
  CPmsCommunityTarget* target = Community("public", PMS_VERSION_1, 4 * 16 + 8);
  int result = 0;
  std::uint32_t count = 0;
  Encode(pdu, target, &result, &count);
  EXPECT_EQ(result, -211);
  EXPECT_EQ(count, 4u);
  // With room for all ten bindings and the envelope, the same PDU encodes unchanged: the failed
  // attempt left it usable.
  target->set_max_size(1400);
  Encode(pdu, target, &result, &count);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 10u);
  pdu->release();
  target->release();
}

TEST_F(CodecTest, ValueEncodings) {
  // Integers take the fewest bytes that keep their sign: 128 needs a zero in front, while -128 is
  // the single byte 80. The unsigned types follow the same rule, so 4294967295 takes five bytes
  // and the largest 64-bit counter nine.
  struct Case {
    int tag;
    const char* text;
    // The first two numbers of an OID share one sub-identifier, 40 times the first plus the
    // second: 1.3 is 43 (2B) and 2.5 is 85 (55). 200 is 1 * 128 + 72 and becomes 81 48. An empty
    // OID is an element without content.
    const char* bytes;
  } cases[] = {
      {2, "127", "02 01 7F"},
      {2, "128", "02 02 00 80"},
      {2, "-128", "02 01 80"},
      {2, "-129", "02 02 FF 7F"},
      {2, "0", "02 01 00"},
      {2, "2147483647", "02 04 7F FF FF FF"},
      {2, "-2147483648", "02 04 80 00 00 00"},
      {66, "4294967295", "42 05 00 FF FF FF FF"},
      {65, "128", "41 02 00 80"},
      {67, "0", "43 01 00"},
      {70, "4294967296", "46 05 01 00 00 00 00"},
      {70, "18446744073709551615", "46 09 00 FF FF FF FF FF FF FF FF"},
      {4, "ab", "04 02 61 62"},
      {68, "ab", "44 02 61 62"},
      {64, "10.0.0.1", "40 04 0A 00 00 01"},
      {72, "fe80:0:0:0:0:0:0:1", "48 10 FE 80 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {6, "1.3.6.1.2.1.1.2.0", "06 08 2B 06 01 02 01 01 02 00"},
      {6, "1.3.200", "06 03 2B 81 48"},
      {6, "2.5.128", "06 03 55 81 00"},
      {6, "", "06 00"},
      {6, "1.3.4294967295", "06 06 2B 8F FF FF FF 7F"},
  };
  for (const Case& c : cases) {
    IPmsValue* v = V(c.tag, c.text);
    // A null value would be encoded as the null element, so a text that fails to parse has to stop
    // the test here.
    ASSERT_NE(v, nullptr) << c.text;
    int result = 1;
    Bytes message = EncodeWithValue(v, &result);
    EXPECT_EQ(result, 0) << c.text;
    EXPECT_EQ(Hex(ValueBytes(message)), c.bytes) << c.tag << " " << c.text;
  }
  // These are SNMP's exception values noSuchObject, noSuchInstance and endOfMibView: a tag and a
  // zero length, with no content.
  for (int tag : {128, 129, 130}) {
    Bytes message = EncodeWithValue(core_create_value(tag, nullptr));
    EXPECT_EQ(ValueBytes(message), B({tag, 0}));
  }
}

// Covers both sides of each step in the length form: 127 is the last length in one byte, 128 needs
// 81 in front, and 256 needs 82 with two length bytes.
TEST_F(CodecTest, LongLengths) {
  struct Case {
    std::size_t n;
    const char* header;
  } cases[] = {{127, "04 7F"}, {128, "04 81 80"}, {200, "04 81 C8"}, {256, "04 82 01 00"}, {300, "04 82 01 2C"}};
  for (const Case& c : cases) {
    std::string text(c.n, 'x');
    Bytes value = ValueBytes(EncodeWithValue(V(4, text.c_str())));
    // Keeps the subtraction from end() below inside the buffer.
    ASSERT_GT(value.size(), c.n);
    // Cutting the n characters off the end leaves just the tag and the length.
    EXPECT_EQ(Hex(Bytes(value.begin(), value.end() - static_cast<std::ptrdiff_t>(c.n))), c.header);
  }
}

TEST_F(CodecTest, UnencodableValuesAndOids) {
  int result = 0;
  // A lone number cannot be encoded, since the first sub-identifier is made of two.
  EncodeWithValue(V(6, "1"), &result);
  EXPECT_EQ(result, -2);
  EXPECT_TRUE(log_.HasLineEndingWith("Error, encode error:oid size is 1."))
      << (log_.lines.empty() ? "" : log_.lines[0]);

  // Tags 65282 and 65283 do not fit one tag byte. Such values can be created and held, but
  // encoding answers -5, not the -2 of a bad OID.
  EncodeWithValue(V(65282, "10.0.0.1/161"), &result);
  EXPECT_EQ(result, -5);
  EncodeWithValue(V(65283, "00000001:000000000002/3"), &result);
  EXPECT_EQ(result, -5);

  // Texts that no OID element can hold.
  for (const char* text : {"1.3.4294967296", "1..3", "2.4294967216"}) {
    // The answer of parse is not looked at: what counts is that encoding refuses the value.
    // 4294967296 is 2^32, one above the largest arc. In 2.4294967216 the arc itself fits, but the
    // shared first number is 80 + 4294967216, again 2^32. 1..3 has an empty arc.
    IPmsValue* v = core_create_value(6, nullptr);
    v->parse(text);
    EncodeWithValue(v, &result);
    EXPECT_EQ(result, -2) << text;
  }
}

// Decoding is more lenient than encoding: an integer without content is 0, and 00 00 00 05 is 5
// although one byte would do. A first OID byte of 7F is 127, which is 2 * 40 + 47 and so 2.47,
// because only the numbers below 80 belong to 0 and 1.
TEST_F(CodecTest, DecodesValues) {
  struct Case {
    Bytes value;
    int tag;
    const char* text;
  } cases[] = {
      {B({0x06, 0x03, 0x55, 0x81, 0x00}), 6, "2.5.128"},
      {B({0x06, 0x01, 0x7F}), 6, "2.47"},
      {B({0x06, 0x00}), 6, ""},
      {B({0x02, 0x01, 0xFF}), 2, "-1"},
      {B({0x02, 0x00}), 2, "0"},
      {B({0x02, 0x04, 0x00, 0x00, 0x00, 0x05}), 2, "5"},
      {B({0x42, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), 66, "4294967295"},
      {B({0x41, 0x01, 0x05}), 65, "5"},
      {B({0x43, 0x02, 0x01, 0x00}), 67, "256"},
      {B({0x46, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}), 70, "4294967296"},
      {B({0x46, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 70, "18446744073709551615"},
      {B({0x04, 0x00}), 4, ""},
      {B({0x44, 0x02, 0x61, 0x62}), 68, "ab"},
      {B({0x40, 0x04, 0xC0, 0xA8, 0x00, 0x01}), 64, "192.168.0.1"},
  };
  for (const Case& c : cases) {
    Bytes message = Message(0, "public", RequestPdu(0xA2, 1, 0, 0, Binding(SysObjectIdOid(), c.value)));
    IPmsPdu* pdu = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    ASSERT_EQ(Decode(message, pdu, target), 0) << Hex(c.value);
    IPmsValue* v = pdu->bindings()->at(0)->value();
    EXPECT_EQ(v->type(), c.tag) << Hex(c.value);
    // An OID is compared by its own text. The other types go through to_string, which returns a
    // new string that has to be released.
    if (c.tag == 6) {
      EXPECT_STREQ(v->as_oid()->text(), c.text);
    } else {
      IPmsString* s = v->to_string(nullptr);
      // An empty value may give a null text, which std::string must not be built from.
      EXPECT_EQ(std::string(s->text() ? s->text() : ""), c.text) << Hex(c.value);
      s->release();
    }
    pdu->release();
    target->release();
  }
  // Null and the three exceptions have no content to compare, so the tag is what must survive. No
  // target is passed: the envelope is read all the same and its fields are not kept.
  for (int tag : {0x80, 0x81, 0x82, 0x05}) {
    Bytes message = Message(1, "public", RequestPdu(0xA2, 1, 0, 0, Binding(SysObjectIdOid(), B({tag, 0}))));
    IPmsPdu* pdu = core_create_pdu(nullptr);
    EXPECT_EQ(Decode(message, pdu, nullptr), 0);
    EXPECT_EQ(pdu->bindings()->at(0)->value()->type(), tag);
    pdu->release();
  }
}

// A decoded name answers every reading and change as the OID of its text
// does: short contents in their shortest form, a content that is not (a
// sub-identifier led by 0x80), and one longer than the OID keeps (60 bytes).
TEST_F(CodecTest, DecodedNamesActAsTheirText) {
  std::string long_text = "1.3";
  Bytes long_content = {0x2B};
  // 300 is 2 * 128 + 44, so 82 2C. One byte for 1.3, 29 times two bytes and one for the 5 make 60.
  for (int i = 0; i < 29; ++i) {
    long_text += ".300";
    long_content.insert(long_content.end(), {0x82, 0x2C});
  }
  long_text += ".5";
  long_content.push_back(0x05);
  struct Case {
    Bytes content;
    std::string text;
  } cases[] = {
      {B({0x2B, 6, 1, 2, 1, 1, 2, 0}), "1.3.6.1.2.1.1.2.0"},
      {B({0x2B, 6, 1, 4, 1, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0}), "1.3.6.1.4.1.4294967295.0"},
      {B({0x88, 0x37, 0x01}), "2.999.1"},
      {B({0x2B, 0x80, 0x06, 0x01}), "1.3.6.1"},
      {long_content, long_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes message = Message(1, "public", RequestPdu(0xA0, 1, 0, 0, Binding(Tlv(0x06, c.content), B({5, 0}))));
    IPmsPdu* pdu = core_create_pdu(nullptr);
    ASSERT_EQ(Decode(message, pdu, nullptr), 0);
    IPmsOid* decoded = pdu->bindings()->at(0)->oid();
    // The reference is built from text alone and owes nothing to the decoder.
    IPmsOid* parsed = Oid(c.text.c_str());
    ASSERT_NE(parsed, nullptr);
    // The decoded name is not asked for its own text until it has been changed, so size, elements
    // and comparison are answered from what the decoder left in it.
    EXPECT_EQ(decoded->size(), parsed->size());
    for (std::size_t i = 0; i < parsed->size(); ++i)
      EXPECT_EQ(decoded->get_element(i, nullptr), parsed->get_element(i, nullptr)) << i;
    EXPECT_EQ(decoded->compare(parsed, nullptr), PMS_OID_EQUAL);
    IPmsOid* copy = decoded->clone(nullptr);
    EXPECT_STREQ(copy->text(), c.text.c_str());
    copy->release();

    // The decoded PDU encodes as the request did (shortest form written).
    CPmsCommunityTarget* target = Community("public", PMS_VERSION_2C);
    Bytes again = Encode(pdu, target);
    IPmsPdu* plain = core_create_pdu(nullptr);
    plain->set_type(PMS_PDU_GET);
    plain->set_request_id(1);
    plain->add_binding(Oid(c.text.c_str()), nullptr);
    // The messages need not equal the one received: the content 2B 80 06 01 is written back
    // without its padding, as 2B 06 01.
    EXPECT_EQ(Hex(again), Hex(Encode(plain, target)));
    plain->release();
    target->release();

    // Changes start from the text.
    EXPECT_EQ(decoded->append_arc(7), PMS_OK);
    EXPECT_EQ(std::string(decoded->text()), c.text + ".7");
    EXPECT_EQ(decoded->erase(0, 2), PMS_OK);
    // The search from 2 finds the dot after the second number, so the rest is the text without its
    // first two: 2.999.1 becomes 1, and the 7 appended before follows it.
    EXPECT_EQ(std::string(decoded->text()), c.text.substr(c.text.find('.', 2) + 1) + ".7");
    parsed->release();
    pdu->release();
  }
}

// Names of every content length the OID keeps as its encoding (1 to 48
// bytes) and past it: the text read and the bytes written again are the
// content's.
TEST_F(CodecTest, DecodedNamesOfEveryLengthKeepTheirBytes) {
  for (std::size_t n = 1; n <= 52; ++n) {
    SCOPED_TRACE(n);
    Bytes content = {0x2B};
    std::string text = "1.3";
    for (std::size_t i = 1; i < n; ++i) {
      // Values below 128 take one byte each, so the content is exactly n bytes long. The factor 37
      // is odd, so the arcs of a name all differ and a swapped or lost byte shows: 37, 74, 111, 20
      // and so on.
      const int arc = static_cast<int>((i * 37) % 128);
      content.push_back(static_cast<std::uint8_t>(arc));
      text += "." + std::to_string(arc);
    }
    Bytes oid = Tlv(0x06, content);
    Bytes message = Message(1, "public", RequestPdu(0xA0, 1, 0, 0, Binding(oid, B({5, 0}))));
    IPmsPdu* pdu = core_create_pdu(nullptr);
    ASSERT_EQ(Decode(message, pdu, nullptr), 0);
    CPmsCommunityTarget* target = Community("public", PMS_VERSION_2C);
    Bytes again = Encode(pdu, target);
    // Comparing whole messages covers the lengths around the name as well as its bytes.
    EXPECT_EQ(Hex(again), Hex(message));
    EXPECT_EQ(std::string(pdu->bindings()->at(0)->oid()->text()), text);
    target->release();
    pdu->release();
  }
}

TEST_F(CodecTest, DecodeReadsTheEnvelope) {
  Bytes message =
      Message(1, std::string("pub\0lic", 7), RequestPdu(0xA2, 7, 0, 0, Binding(SysObjectIdOid(), B({5, 0}))));
  IPmsSnmpPacket* packet = core_create_packet(nullptr);
  IPmsRawPacket* raw = Raw(message);
  // The packet has neither target nor PDU yet. The kind passed last tells the codec which target
  // to create.
  ASSERT_EQ(codec_registry()->decode_packet(raw, packet, PMS_TARGET_COMMUNITY), 0);
  void* out = nullptr;
  // The community is not part of the general target interface, so the concrete type is asked for
  // first. The cast is valid only for the type this query key stands for.
  packet->target()->query(PMS_TQ_COMMUNITY, &out);
  EXPECT_STREQ(static_cast<CPmsCommunityTarget*>(out)->community(), "pub");  // cut at the NUL
  EXPECT_EQ(packet->target()->version(), 1);
  EXPECT_EQ(packet->pdu()->type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(packet->pdu()->request_id(), 7);
  packet->release();

  // Without a target and without a kind: nothing to decode into.
  IPmsSnmpPacket* empty = core_create_packet(nullptr);
  // A kind of -1 names none, and the packet has no target of its own, so the call is refused with
  // -2 and not as malformed input.
  EXPECT_EQ(codec_registry()->decode_packet(raw, empty, -1), -2);
  EXPECT_TRUE(log_.HasLineEndingWith("decode error: unknown translate type."));
  empty->release();
  raw->release();
}

// Communities of every length class: empty, short, either side of 128 bytes
// and long, each with and without a NUL inside (the text stops there).
TEST_F(CodecTest, CommunitiesOfEveryLength) {
  // From 128 bytes on the community's length takes two bytes instead of one, which moves
  // everything behind it.
  for (std::size_t n : {0, 1, 6, 126, 127, 128, 129, 300}) {
    for (bool nul : {false, true}) {
      std::string community;
      for (std::size_t i = 0; i < n; ++i) community += static_cast<char>('a' + i % 26);
      std::string expected = community;
      // Only communities of two or more characters have room for a NUL inside. For 6 characters it
      // lands at index 3 and leaves "abc".
      if (nul && n > 1) {
        community[n / 2] = '\0';
        expected = community.substr(0, n / 2);
      }
      SCOPED_TRACE(std::to_string(n) + (nul ? " with NUL" : ""));
      Bytes message = Message(1, community, RequestPdu(0xA2, 3, 0, 0, Binding(SysObjectIdOid(), B({5, 0}))));
      IPmsPdu* pdu = core_create_pdu(nullptr);
      CPmsCommunityTarget* target = core_create_community_target(nullptr);
      ASSERT_EQ(Decode(message, pdu, target), 0);
      EXPECT_EQ(std::string(target->community()), expected);
      // The reader must skip the declared length and not stop at the NUL, or the PDU would be
      // looked for inside the community.
      EXPECT_EQ(pdu->request_id(), 3);
      pdu->release();
      target->release();
    }
  }
  // A community that claims more bytes than the message holds.
  Bytes cut = Message(1, "public", RequestPdu(0xA2, 3, 0, 0, Binding(SysObjectIdOid(), B({5, 0}))));
  // The outer header takes bytes 0 and 1, the version 2 to 4 and the community's tag 5. 127 bytes
  // are more than the whole message has left.
  cut[6] = 0x7F;  // the community's length byte
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = core_create_community_target(nullptr);
  EXPECT_EQ(Decode(cut, pdu, target), -250);
  pdu->release();
  target->release();
}

// The error index counts from 1: status 2 at index 3 puts 2 on the third binding and 100 on the
// others. With status 0 the index is ignored and each binding gets 0. An error whose index is 0 or
// past the last binding points at none, so all get 100.
TEST_F(CodecTest, ResponseErrorsMarkTheBindings) {
  Bytes bindings;
  for (int i = 1; i <= 4; ++i) bindings = Cat({bindings, Binding(Tlv(0x06, B({0x2B, 6, 1, i})), B({5, 0}))});
  struct Case {
    int status;
    int index;
    int marks[4];
  } cases[] = {
      {2, 3, {100, 100, 2, 100}}, {0, 3, {0, 0, 0, 0}}, {2, 0, {100, 100, 100, 100}}, {5, 9, {100, 100, 100, 100}}};
  for (const Case& c : cases) {
    IPmsPdu* pdu = core_create_pdu(nullptr);
    ASSERT_EQ(Decode(Message(0, "public", RequestPdu(0xA2, 3, c.status, c.index, bindings)), pdu, nullptr), 0);
    ASSERT_EQ(pdu->bindings()->size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pdu->bindings()->at(i)->status(), c.marks[i]) << c.status << "/" << c.index;
    // The index is kept as received, even when it points past the bindings.
    EXPECT_EQ(pdu->error_index(), static_cast<std::size_t>(c.index));
    pdu->release();
  }
}

// The request-id in every content length an INTEGER of 32 bits may take,
// with and without its sign bit, in the shortest form and padded; the error
// index read the same way.  Longer and empty forms are refused.
TEST_F(CodecTest, RequestIdsOfEveryLength) {
  struct Case {
    Bytes content;
    // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int
    // before the minus is applied.
    std::int32_t id;
  } cases[] = {
      {B({0x00}), 0},
      {B({0x05}), 5},
      {B({0x7F}), 127},
      {B({0x80}), -128},
      {B({0xFF}), -1},
      {B({0x00, 0x80}), 128},
      {B({0xFF, 0x7F}), -129},
      {B({0x00, 0x05}), 5},
      {B({0x01, 0xE2, 0x40}), 123456},
      {B({0xFE, 0x1D, 0xC0}), -123456},
      {B({0x7F, 0xFF, 0xFF, 0xFF}), 2147483647},
      {B({0x80, 0x00, 0x00, 0x00}), -2147483647 - 1},
      {B({0xFF, 0xFF, 0xFF, 0xFE}), -2},
  };
  const Bytes bindings = Binding(SysObjectIdOid(), B({5, 0}));
  for (const Case& c : cases) {
    // The same content serves as request-id and as error index. The error status between them is
    // 0, so an index far out of range has no effect on the bindings.
    const Bytes pdu_bytes = Tlv(0xA2, Cat({Tlv(0x02, c.content), Int(0), Tlv(0x02, c.content), Tlv(0x30, bindings)}));
    IPmsPdu* pdu = core_create_pdu(nullptr);
    ASSERT_EQ(Decode(Message(1, "public", pdu_bytes), pdu, nullptr), 0) << Hex(c.content);
    EXPECT_EQ(pdu->request_id(), c.id) << Hex(c.content);
    // The index is the 32-bit pattern read as unsigned: -1 becomes 4294967295. Casting straight to
    // size_t would extend the sign on a 64-bit build and give another number.
    EXPECT_EQ(pdu->error_index(), static_cast<std::size_t>(static_cast<std::uint32_t>(c.id))) << Hex(c.content);
    pdu->release();
  }
  // An integer without content is accepted and reads as 0. Five bytes are refused even when the
  // value is only 1, which is stricter than read_integer of the reader.
  for (const Bytes& content : {B({}), B({0x00, 0x00, 0x00, 0x00, 0x01})}) {
    const Bytes pdu_bytes = Tlv(0xA2, Cat({Tlv(0x02, content), Int(0), Int(0), Tlv(0x30, bindings)}));
    IPmsPdu* pdu = core_create_pdu(nullptr);
    EXPECT_EQ(Decode(Message(1, "public", pdu_bytes), pdu, nullptr), content.empty() ? 0 : -250) << Hex(content);
    if (content.empty()) {
      EXPECT_EQ(pdu->request_id(), 0);
    }
    pdu->release();
  }
  // A version of one byte whose sign bit is set is no version.
  IPmsPdu* pdu = core_create_pdu(nullptr);
  EXPECT_EQ(Decode(Tlv(0x30, Cat({Tlv(0x02, B({0x81})), Str("public"), RequestPdu(0xA2, 1, 0, 0, bindings)})), pdu,
                   nullptr),
            -250);
  pdu->release();
}

// Decoding writes into the bindings the PDU already has: the first two are overwritten and the
// third, which the reply does not have, is dropped.
TEST_F(CodecTest, DecodeReusesAndTrimsTheBindings) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GET);
  pdu->add_binding(Oid("1.3.6.1.2.1.1.2.0"), V(2, "1"));
  pdu->add_binding(Oid("1.3.6.1.2.1.1.3.0"), nullptr);
  pdu->add_binding(Oid("1.3.6.1.2.1.1.4.0"), nullptr);
  // Taken before decoding, so that the object can be compared by its address afterwards.
  IPmsValue* kept = pdu->bindings()->at(0)->value();
  Bytes reply = Message(
      0, "public",
      RequestPdu(0xA2, 1, 0, 0, Cat({Binding(SysObjectIdOid(), Int(42)), Binding(SysObjectIdOid(), Str("text"))})));
  ASSERT_EQ(Decode(reply, pdu, nullptr), 0);
  ASSERT_EQ(pdu->bindings()->size(), 2u);
  EXPECT_EQ(pdu->bindings()->at(0)->value(), kept);  // same tag: the value object is reused
  EXPECT_EQ(kept->get_int32(nullptr), 42);
  // This binding held a null before. A different tag means the old value cannot serve and one of
  // the new type takes its place.
  EXPECT_EQ(pdu->bindings()->at(1)->value()->type(), PMS_TAG_OCTET_STRING);
  // The name was 1.3.6.1.2.1.1.3.0 before, so this shows that names are overwritten along with
  // values.
  EXPECT_STREQ(pdu->bindings()->at(1)->oid()->text(), "1.3.6.1.2.1.1.2.0");
  pdu->release();
}

TEST_F(CodecTest, V1Traps) {
  // A v1 trap has no request-id or error fields. It carries the enterprise, the agent address, the
  // generic and specific numbers, the time stamp (01 00 is 256) and then the bindings.
  auto trap = [](const Bytes& enterprise, int generic, int specific) {
    return Message(0, "public",
                   Tlv(0xA4, Cat({enterprise, Tlv(0x40, B({10, 1, 2, 3})), Int(generic), Int(specific),
                                  Tlv(0x43, B({0x01, 0x00})), Tlv(0x30, Binding(SysObjectIdOid(), B({5, 0})))})));
  };
  Bytes enterprise9999 = Tlv(0x06, B({0x2B, 6, 1, 4, 1, 0xCE, 0x0F}));  // 1.3.6.1.4.1.9999
  // The three header fields become a single OID. Generic numbers below 6 give the standard prefix,
  // a 0 and the number plus one, so 3 ends in 0.4 and the sender's enterprise is lost. Generic 6
  // gives the enterprise, a 0 and the specific number: 9999 with 17 ends in 9999.0.17.
  struct Case {
    Bytes message;
    const char* oid;
  } cases[] = {{trap(enterprise9999, 3, 0), "1.3.6.1.6.3.1.1.5.0.4"},
               {trap(enterprise9999, 0, 0), "1.3.6.1.6.3.1.1.5.0.1"},
               {trap(enterprise9999, 6, 17), "1.3.6.1.4.1.9999.0.17"}};
  for (const Case& c : cases) {
    IPmsPdu* pdu = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    ASSERT_EQ(Decode(c.message, pdu, target), 0);
    EXPECT_EQ(pdu->type(), PMS_PDU_TRAP);
    EXPECT_STREQ(pdu->enterprise()->text(), c.oid);
    EXPECT_EQ(pdu->time_stamp()->get_uint32(nullptr), 256u);
    EXPECT_EQ(pdu->bindings()->at(0)->status(), 0);
    // Encoded back: the same bytes but for the agent address, always 0.0.0.0,
    // and for a standard trap's enterprise, which is the standard-trap prefix.
    target->set_max_size(1400);
    int result = 1;
    Bytes again = Encode(pdu, target, &result);
    EXPECT_EQ(result, 0);
    bool standard = std::string(c.oid).rfind("1.3.6.1.6.3", 0) == 0;
    // Turns the last digit back into the generic number: 4 gives 3. The result is used for the
    // standard traps only.
    int generic = c.oid[std::string(c.oid).size() - 1] - '1';
    Bytes expected = standard ? trap(Tlv(0x06, B({0x2B, 6, 1, 6, 3, 1, 1, 5})), generic, 0) : c.message;
    Bytes agent = B({0x40, 0x04, 10, 1, 2, 3});
    auto at = std::search(expected.begin(), expected.end(), agent.begin(), agent.end());
    ASSERT_NE(at, expected.end());
    // Skips the tag and the length, then clears the four address bytes.
    std::fill(at + 2, at + 6, 0);
    EXPECT_EQ(Hex(again), Hex(expected)) << c.oid;
    pdu->release();
    target->release();
  }

  Bytes bad = trap(enterprise9999, 7, 0);
  IPmsPdu* pdu = core_create_pdu(nullptr);
  EXPECT_EQ(Decode(bad, pdu, nullptr), -250);
  EXPECT_TRUE(log_.HasLineEndingWith("decode error: generic trap No. > 6. "));
  // A negative generic number is refused like one above 6.
  EXPECT_EQ(Decode(trap(enterprise9999, -1, 0), pdu, nullptr), -250);
  pdu->release();
}

TEST_F(CodecTest, StandardTrapEncodesAsGenericNumber) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_TRAP);
  // The enterprise is stored as a value, so the OID is passed in its value form. For a trap this
  // field holds the whole trap OID and not just the enterprise.
  pdu->set_enterprise(Oid("1.3.6.1.6.3.1.1.5.0.4")->as_value());
  pdu->set_time_stamp(V(67, "256"));
  CPmsCommunityTarget* target = Community("public");
  int result = 1;
  Bytes message = Encode(pdu, target, &result);
  ASSERT_EQ(result, 0);
  // The last arc, 4, has become generic 3 and the 0 before it is gone from the OID. The specific
  // number is 0, as this is a standard trap.
  Bytes header = Cat(
      {Tlv(0x06, B({0x2B, 6, 1, 6, 3, 1, 1, 5})), Tlv(0x40, B({0, 0, 0, 0})), Int(3), Int(0), Tlv(0x43, B({1, 0}))});
  EXPECT_NE(std::search(message.begin(), message.end(), header.begin(), header.end()), message.end()) << Hex(message);

  // Trap OIDs no v1 trap header can carry.
  for (const char* oid : {"1.3.6.1.6.3.1.1.5.0.7", "1.3.6.1.6.3.1.1.5.0.0", "1.3.6.1.4.1.9999.1.17", "5"}) {
    pdu->set_enterprise(Oid(oid)->as_value());
    Encode(pdu, target, &result);
    EXPECT_EQ(result, -2) << oid;
  }
  pdu->release();
  target->release();
}

TEST_F(CodecTest, V2cTrapsAndUsmTargetsAreNotSupported) {
  // The message is well formed, so the answer is -5 for an unsupported kind and not the -250 of
  // broken input.
  Bytes v2trap = Message(1, "public", Tlv(0xA7, Cat({Int(1), Int(0), Int(0), Tlv(0x30, Bytes{})})));
  IPmsPdu* pdu = core_create_pdu(nullptr);
  EXPECT_EQ(Decode(v2trap, pdu, nullptr), -5);
  pdu->set_type(PMS_PDU_TRAP);
  // With a v1 target this type goes out as a v1 trap. The version of the target alone makes it
  // unsupported.
  CPmsCommunityTarget* v2 = Community("public", PMS_VERSION_2C);
  int result = 0;
  Encode(pdu, v2, &result);
  EXPECT_EQ(result, -5);

  CPmsUsmTarget* usm = core_create_usm_target(nullptr);
  usm->set_version(PMS_VERSION_3);
  usm->set_max_size(1400);
  pdu->set_type(PMS_PDU_GET);
  Encode(pdu, usm, &result);
  EXPECT_EQ(result, -5);
  Bytes get = Message(0, "public", RequestPdu(0xA0, 1, 0, 0, Bytes{}));
  // The bytes are a plain v1 message. The kind of target passed in decides, before anything can be
  // stored in it.
  EXPECT_EQ(Decode(get, pdu, usm), -5);
  pdu->release();
  v2->release();
  usm->release();
}

TEST_F(CodecTest, SurplusAndMissingBytes) {
  Bytes message = Message(0, "public", RequestPdu(0xA2, 1, 0, 0, Binding(SysObjectIdOid(), B({5, 0}))));
  IPmsPdu* pdu = core_create_pdu(nullptr);
  // The outer length says where the message ends. Bytes after it are dropped with an information
  // line, and the result stays 0.
  EXPECT_EQ(Decode(Cat({message, B({0xDE, 0xAD})}), pdu, nullptr), 0);
  bool info = false;
  for (const std::string& l : log_.lines)
    if (l.find("Info , received packet is redundancy. be cut down.") != std::string::npos) info = true;
  EXPECT_TRUE(info);
  // One byte less than the outer length promises cannot be made up for, so here the call fails.
  EXPECT_EQ(Decode(Bytes(message.begin(), message.end() - 1), pdu, nullptr), -250);
  EXPECT_TRUE(log_.HasLineEndingWith("decode error: lack of received packet. can't go on decoding any more."));
  pdu->release();
}

// An OID element of 1.3 followed by 1s, n sub-identifiers in all.
Bytes OidOfArcs(std::size_t n) {
  // The first byte stands for two sub-identifiers, so n of them take n - 1 bytes. n must be at
  // least 2.
  Bytes content{0x2B};
  content.resize(n - 1, 0x01);
  return Tlv(0x06, content);
}

// 128 sub-identifiers, SNMP's limit, are a name; one more is not.
TEST_F(CodecTest, NamesHoldAtMost128SubIdentifiers) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  // The name and the value are both at the limit, as each is checked on its own.
  Bytes message = Message(0, "public", RequestPdu(0xA2, 1, 0, 0, Binding(OidOfArcs(128), OidOfArcs(128))));
  ASSERT_EQ(Decode(message, pdu, nullptr), 0);
  EXPECT_EQ(pdu->bindings()->at(0)->oid()->size(), 128u);
  EXPECT_EQ(pdu->bindings()->at(0)->value()->size(), 128u);
  pdu->release();
}

// Malformed messages: each is refused with -250 (and its log line, if any).
TEST_F(CodecTest, MalformedMessagesAreRefused) {
  Bytes ok_binding = Binding(SysObjectIdOid(), B({5, 0}));
  auto response = [](const Bytes& bindings_content) {
    return Message(0, "public", RequestPdu(0xA2, 1, 0, 0, bindings_content));
  };
  // The overflow contents are exact: 90 80 80 80 00 carries 16 in its top group, and 16 * 2^28 is
  // 2^32, one above the largest arc. The length cases claim more or fewer bytes than their parts
  // take, such as a PDU length of 3 that covers the request-id alone.
  struct Case {
    const char* what;
    Bytes message;
    // Null where only the result is checked.
    const char* log;
  } cases[] = {
      {"empty", Bytes{}, nullptr},
      {"not a sequence", B({0x31, 0x00}), nullptr},
      {"indefinite length", B({0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}), nullptr},
      {"length above 32 bits", B({0x30, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00}), nullptr},
      {"version 3", Message(3, "public", RequestPdu(0xA2, 1, 0, 0, ok_binding)),
       "decode error: unsupported snmp version."},
      {"version as 5 bytes",
       Tlv(0x30, Cat({B({0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}), Str("p"), RequestPdu(0xA2, 1, 0, 0, ok_binding)})),
       nullptr},
      {"community past the message", Tlv(0x30, Cat({Int(0), B({0x04, 0x7F, 0x61})})), nullptr},
      {"pdu tag", Message(0, "public", RequestPdu(0xA9, 1, 0, 0, ok_binding)), "decode error: unknown pdu type."},
      {"pdu length",
       Tlv(0x30, Cat({Int(0), Str("public"), B({0xA2, 0x03}), Int(1), Int(0), Int(0), Tlv(0x30, ok_binding)})),
       "decode error: pdu length is wrong."},
      {"error status 19", Message(0, "public", RequestPdu(0xA2, 1, 19, 0, ok_binding)),
       "decode error: error_status's value is wrong."},
      {"request id of 5 bytes with a zero lead (above 2^31-1)",
       Message(0, "public",
               Tlv(0xA2, Cat({B({0x02, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), Int(0), Int(0), Tlv(0x30, ok_binding)}))),
       nullptr},
      {"request id of 6 bytes",
       Message(0, "public", Tlv(0xA2, Cat({B({0x02, 0x06, 0, 0, 0, 0, 0, 1}), Int(0), Int(0), Tlv(0x30, ok_binding)}))),
       nullptr},
      {"binding list length",
       Message(0, "public", Tlv(0xA2, Cat({Int(1), Int(0), Int(0), B({0x30, 0x7F}), ok_binding}))),
       "decode error: length of var bind list is wrong."},
      {"binding past the list", response(Cat({B({0x30, 0x20}), SysObjectIdOid(), B({5, 0})})), nullptr},
      {"value past the binding", response(Tlv(0x30, Cat({SysObjectIdOid(), B({0x04, 0x05, 0x61, 0x62})}))), nullptr},
      {"binding longer than its parts", response(Tlv(0x30, Cat({SysObjectIdOid(), B({5, 0}), B({5, 0})}))),
       "decode error: length of var bind is wrong."},
      {"unknown value tag", response(Binding(SysObjectIdOid(), B({0x48, 0x00}))), "decode error: unknown asn type."},
      {"no value", response(Tlv(0x30, SysObjectIdOid())), nullptr},
      {"null with content", response(Binding(SysObjectIdOid(), B({0x05, 0x01, 0x00}))), nullptr},
      {"exception with content", response(Binding(SysObjectIdOid(), B({0x81, 0x01, 0x00}))), nullptr},
      {"integer of 5 bytes", response(Binding(SysObjectIdOid(), B({0x02, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}))),
       nullptr},
      {"integer of 5 bytes, non-zero lead", response(Binding(SysObjectIdOid(), B({0x02, 0x05, 0x01, 0, 0, 0, 0}))),
       nullptr},
      {"gauge of 6 bytes", response(Binding(SysObjectIdOid(), B({0x42, 0x06, 0, 0, 0, 0, 0, 1}))), nullptr},
      {"gauge of 5 bytes, non-zero lead", response(Binding(SysObjectIdOid(), B({0x42, 0x05, 0x01, 0, 0, 0, 0}))),
       nullptr},
      {"counter64 of 10 bytes", response(Binding(SysObjectIdOid(), B({0x46, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}))),
       nullptr},
      {"counter64 of 9 bytes, non-zero lead",
       response(Binding(SysObjectIdOid(), B({0x46, 0x09, 1, 0, 0, 0, 0, 0, 0, 0, 0}))), nullptr},
      {"counter64 past the binding", response(Tlv(0x30, Cat({SysObjectIdOid(), B({0x46, 0x04, 0x01})}))),
       "decode error: counter64 format is wrong."},
      {"oid arc above 2^32-1", response(Binding(B({0x06, 0x06, 0x2B, 0x90, 0x80, 0x80, 0x80, 0x00}), B({5, 0}))),
       nullptr},
      {"oid first number above 2^32-1", response(Binding(B({0x06, 0x05, 0x90, 0x80, 0x80, 0x80, 0x00}), B({5, 0}))),
       nullptr},
      {"oid last arc open", response(Binding(B({0x06, 0x02, 0x2B, 0x81}), B({5, 0}))), nullptr},
      {"oid past the binding", response(Tlv(0x30, B({0x06, 0x09, 0x2B, 0x06}))), "decode error. oid format is wrong."},
      {"name not an oid", response(Binding(Str("x"), B({5, 0}))), nullptr},
      {"name of 129 sub-identifiers", response(Binding(OidOfArcs(129), B({5, 0}))), nullptr},
      {"value of 129 sub-identifiers", response(Binding(SysObjectIdOid(), OidOfArcs(129))), nullptr},
  };
  for (const Case& c : cases) {
    // Without this a line left by an earlier case could pass for the one expected here.
    log_.lines.clear();
    IPmsPdu* pdu = core_create_pdu(nullptr);
    EXPECT_EQ(Decode(c.message, pdu, nullptr), -250) << c.what;
    if (c.log != nullptr) {
      EXPECT_TRUE(log_.HasLineEndingWith(std::string("Error, ") + c.log)) << c.what;
    }
    pdu->release();
  }
  // An IpAddress of three bytes is refused by the value itself.
  IPmsPdu* pdu = core_create_pdu(nullptr);
  // The lengths all agree, so the codec gets as far as the value, and its own -2 is what comes
  // back instead of -250.
  EXPECT_EQ(Decode(response(Binding(SysObjectIdOid(), B({0x40, 0x03, 1, 2, 3}))), pdu, nullptr), -2);
  pdu->release();
}

// GETBULK has no fields of its own in the PDU: non-repeaters and max-repetitions sit where other
// types carry the error status and the error index, so both must come through unchanged in each
// direction.
TEST_F(CodecTest, GetBulkTravelsInTheErrorFields) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GETBULK);
  pdu->set_request_id(0x12345678);
  pdu->set_error_status(0);  // non-repeaters
  pdu->set_error_index(25);  // max-repetitions
  pdu->add_binding(Oid("1.3.6.1.2.1.2.2.1.2"), nullptr);
  CPmsCommunityTarget* target = Community("private", PMS_VERSION_2C);
  int result = 1;
  Bytes message = Encode(pdu, target, &result);
  ASSERT_EQ(result, 0);
  // The outer header takes 2 bytes, the version 3 and the community "private" 9, so the PDU's tag
  // is at offset 14.
  EXPECT_EQ(message[14], 0xA5);
  IPmsPdu* back = core_create_pdu(nullptr);
  CPmsCommunityTarget* from = core_create_community_target(nullptr);
  ASSERT_EQ(Decode(message, back, from), 0);
  // Both objects started out empty, so being equal to the originals means that type, ids, fields,
  // bindings and envelope came from the bytes.
  EXPECT_TRUE(back->equals(pdu));
  EXPECT_TRUE(from->equals(target));
  back->release();
  from->release();
  pdu->release();
  target->release();
}

}  // namespace
