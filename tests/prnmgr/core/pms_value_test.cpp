/*
 * Exercises the tagged value objects and the string object behind the IPmsValue and IPmsString
 * interfaces. Values come from factories that take an integer tag, are driven through parse, typed
 * setters and getters, and are read back as text. The tests pin down error codes as well as
 * results: -2 for bad input or a mismatched tag, -5 for an operation the tag does not support.
 * Factory results are held in smart pointers that call release, so each test starts from fresh
 * objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "prnmgr/core/pms_value_classes.h"

namespace {

struct ValueDeleter {
  // Objects are given back through release(), not delete, so a plain unique_ptr would end their
  // life the wrong way.
  void operator()(IPmsValue* v) const {
    if (v) v->release();
  }
};
using Value = std::unique_ptr<IPmsValue, ValueDeleter>;

struct StringDeleter {
  void operator()(IPmsString* s) const {
    if (s) s->release();
  }
};
using Text = std::unique_ptr<IPmsString, StringDeleter>;

Value Make(int tag) { return Value(core_create_value(tag, nullptr)); }

// Only for values whose to_string succeeds and whose length excludes the terminator. A length that
// counts the NUL would put a stray '\0' in the result and break comparison with a literal.
std::string Format(const IPmsValue* v) {
  int err = 0;
  Text s(v->to_string(&err));
  EXPECT_EQ(err, 0);
  return s->text() ? std::string(s->text(), s->length()) : std::string();
}

TEST(PmsValue, FactoryByTag) {
  const int tags[] = {2, 4, 5, 6, 64, 65, 66, 67, 68, 70, 72, 128, 129, 130, 65282, 65283};
  for (int tag : tags) {
    // Starts at 1 so the check for 0 passes only if the factory really writes success.
    int err = 1;
    Value v(core_create_value(tag, &err));
    ASSERT_NE(v, nullptr) << tag;
    EXPECT_EQ(err, 0);
    EXPECT_EQ(v->type(), tag);
    int cerr = 1;
    Value copy(v->clone(&cerr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type(), tag);
    EXPECT_TRUE(copy->equals(v.get())) << tag;
  }
  // 69 and 71 are gaps between accepted tags, so the factory cannot simply test a range.
  for (int tag : {69, 71, 0, 3, 131, -1}) {
    int err = 0;
    EXPECT_EQ(core_create_value(tag, &err), nullptr);
    EXPECT_EQ(err, -2);
  }
  EXPECT_EQ(Format(Make(72).get()), "0:0:0:0:0:0:0:0");
}

TEST(PmsValue, QueryAnswersTheClassAndItsBases) {
  // For the low tags the code is 0xF0000000 plus the tag: 64 is 0x40, giving 0xF0000040. A value
  // also answers for its bases but not the reverse: 65 answers the code of 66, while 66 refuses
  // that of 65.
  struct Case {
    int tag;
    std::uint32_t code;
    bool answered;
  } cases[] = {
      {2, 0xF0000002, true},      {2, 0xF0000004, false},    {4, 0xF0000004, true},     {64, 0xF0000040, true},
      {64, 0xF0000004, true},     {65, 0xF0000041, true},    {65, 0xF0000042, true},    {67, 0xF0000042, true},
      {66, 0xF0000041, false},    {68, 0xF0000044, true},    {68, 0xF0000004, true},    {6, 6, true},
      {6, 0xF0000006, true},      {72, 0xF0000048, true},    {128, 0xF000FF01, true},   {65282, 0xF000FF02, true},
      {65282, 0xF0000040, false}, {65282, 0xF0000004, true}, {65283, 0xF000FF03, true}, {70, 0xF0000046, true},
      {5, 0xF0000005, true},      {5, 0xFF00, true},         {70, 0xF000FF00, true},    {2, 0x12345, false},
  };
  for (const Case& c : cases) {
    Value v = Make(c.tag);
    // A non-null start makes a refused code pass only if query overwrites the pointer with null.
    void* out = reinterpret_cast<void*>(1);
    v->query(c.code, &out);
    EXPECT_EQ(out != nullptr, c.answered) << c.tag << " " << std::hex << c.code;
  }
  Value v = Make(4);
  void* self = nullptr;
  v->query(0xFF00, &self);
  EXPECT_EQ(self, static_cast<IPmsValue*>(v.get()));
  v->query(0xFF00, nullptr);  // nothing happens
}

TEST(PmsValue, Numbers) {
  Value i = Make(2);
  EXPECT_EQ(i->parse("-5"), 0);
  EXPECT_EQ(Format(i.get()), "-5");
  // Parsing for tag 2 stops at the first non-digit and still succeeds, even with no digits at all,
  // which yields 0. Only a null pointer is an error.
  EXPECT_EQ(i->parse("12abc"), 0);
  EXPECT_EQ(i->get_int32(nullptr), 12);
  EXPECT_EQ(i->parse("  +7"), 0);
  EXPECT_EQ(i->get_int32(nullptr), 7);
  EXPECT_EQ(i->parse("x"), 0);
  EXPECT_EQ(i->get_int32(nullptr), 0);
  EXPECT_EQ(i->parse(nullptr), -2);
  int err = 0;
  // 0xFFFFFFFF is also a legal unsigned value, so callers need the error code to tell failure from
  // data.
  EXPECT_EQ(i->get_uint32(&err), 0xFFFFFFFFu);
  EXPECT_EQ(err, -5);
  EXPECT_EQ(i->set_uint32(1), -5);

  Value g = Make(66);
  EXPECT_EQ(g->parse("4294967295"), 0);
  EXPECT_EQ(Format(g.get()), "4294967295");
  EXPECT_EQ(g->parse("4294967296"), 0);  // modulo 2^32
  EXPECT_EQ(g->get_uint32(nullptr), 0u);
  EXPECT_EQ(g->get_int32(&err), -1);
  EXPECT_EQ(err, -5);

  Value c32 = Make(65);
  c32->set_uint32(9);
  g->set_uint32(9);
  EXPECT_FALSE(c32->equals(g.get()));  // different tags
  EXPECT_EQ(c32->assign(g.get()), -2);

  Value c64 = Make(70);
  // The halves combine as 1 * 2^32 + 0 = 4294967296.
  c64->set_high32(1);
  c64->set_low32(0);
  EXPECT_EQ(Format(c64.get()), "4294967296");
  EXPECT_EQ(c64->parse("18446744073709551615"), 0);
  EXPECT_EQ(c64->get_high32(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(c64->get_low32(nullptr), 0xFFFFFFFFu);
  // Unlike tag 2, trailing junk is reported here, yet the digits read before it are kept, so a
  // failed parse still changes the value.
  EXPECT_EQ(c64->parse("12a"), -2);
  EXPECT_EQ(c64->get_low32(nullptr), 12u);
  EXPECT_EQ(c64->set_uint32(5), 0);
  EXPECT_EQ(c64->get_high32(nullptr), 0u);
  EXPECT_EQ(c64->get_int32(&err), -1);
  EXPECT_EQ(err, -5);
}

TEST(PmsValue, CreateFromInt32AndText) {
  int err = 1;
  Value v(core_create_value_from_int32(-3, 2, &err));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->get_int32(nullptr), -3);
  // Tag 66 has no signed setter, so the factory passes on -5 and returns no object, even though 3
  // would fit.
  EXPECT_EQ(core_create_value_from_int32(3, 66, &err), nullptr);
  EXPECT_EQ(err, -5);
  Value t(core_create_value_from_text("1.3.6", 6, &err));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(core_create_value_from_text("1..3", 6, &err), nullptr);
  EXPECT_EQ(err, -2);
  EXPECT_EQ(core_create_value_from_text(nullptr, 2, &err), nullptr);
  EXPECT_EQ(err, -2);
  EXPECT_EQ(core_create_value_from_text("300.1.1.1", 64, &err), nullptr);
  EXPECT_EQ(err, -2);
}

TEST(PmsValue, ByteValues) {
  Value s = Make(4);
  const std::uint8_t five[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(s->set_octets(five, 5), 0);
  EXPECT_EQ(s->size(), 5u);
  void* raw = nullptr;
  // The void pointer may be cast only to the class that the code stands for. It is used as a
  // borrowed pointer: s alone releases the object, so raw must not outlive it.
  s->query(0xF0000004, &raw);
  EXPECT_EQ(static_cast<CPmsOctetString*>(raw)->capacity(), 128u);
  std::string big(200, 'q');
  s->parse(big.c_str());
  EXPECT_EQ(static_cast<CPmsOctetString*>(raw)->capacity(), 256u);
  int err = 0;
  // With 200 bytes stored, 199 is the last valid index and 200 is already out of range.
  EXPECT_EQ(s->get_element(199, &err), static_cast<std::uint32_t>('q'));
  EXPECT_EQ(s->get_element(200, &err), 0xFFFFFFFFu);
  EXPECT_EQ(err, -2);
  // A null source empties the value whatever length is passed.
  s->set_octets(nullptr, 9);
  EXPECT_EQ(s->size(), 0u);

  Value ip = Make(64);
  EXPECT_EQ(ip->set_octets(five, 5), -2);
  // Assignment needs equal tags, even though tag 64 answers the query code of tag 4.
  EXPECT_EQ(s->assign(ip.get()), -2);
  EXPECT_EQ(ip->parse("192.168.1.256"), -2);
  EXPECT_EQ(Format(ip.get()), "0.0.0.0");
  EXPECT_EQ(ip->parse("-1.0.0.0"), -2);
  EXPECT_EQ(ip->parse("10.0.0.1"), 0);
  EXPECT_EQ(ip->get_uint32(nullptr), 0x0A000001u);
  ip->set_uint32(0xC0A80001);
  EXPECT_EQ(Format(ip.get()), "192.168.0.1");
  // Clearing zeroes the four bytes and keeps the fixed size.
  ip->clear();
  EXPECT_EQ(ip->size(), 4u);
  EXPECT_EQ(Format(ip.get()), "0.0.0.0");

  Value udp = Make(65282);
  EXPECT_EQ(udp->parse("10.0.0.1/161"), 0);
  EXPECT_EQ(udp->get_uint16(nullptr), 161);
  EXPECT_EQ(Format(udp.get()), "10.0.0.1/161");
  EXPECT_EQ(udp->parse("10.0.0.1/65536"), -2);
  EXPECT_EQ(udp->get_uint32(nullptr), 0u);

  Value v6 = Make(72);
  EXPECT_EQ(v6->parse("fe80:0:0:0:0:0:0:1"), 0);
  EXPECT_EQ(Format(v6.get()), "fe80:0:0:0:0:0:0:1");
  EXPECT_EQ(v6->parse("1:2:3"), -2);
  EXPECT_EQ(v6->get_uint32(&err), 0xFFFFFFFFu);
  EXPECT_EQ(err, -5);

  Value ipx = Make(65283);
  EXPECT_EQ(ipx->parse("0000000a:0102030405fe/451"), 0);
  Text text(ipx->to_string(nullptr));
  EXPECT_EQ(std::string(text->text()), "0000000a:0102030405fe/451");
  // 8 + 1 + 12 + 1 + 3 characters make 25, plus the NUL. That is why the text is compared as a C
  // string instead of through Format.
  EXPECT_EQ(text->length(), 26u);  // the NUL is counted
  // The part after the slash is read as hexadecimal, so 451 means 0x451, or 1105.
  EXPECT_EQ(ipx->get_uint16(nullptr), 0x451);
  EXPECT_EQ(ipx->parse("00:01/1"), -2);
}

TEST(PmsValue, NullAndExceptions) {
  Value n = Make(5);
  Value other_null = Make(5);
  EXPECT_TRUE(n->equals(other_null.get()));
  EXPECT_EQ(n->size(), 0u);
  EXPECT_EQ(n->assign(Make(2).get()), -2);
  Text t(n->to_string(nullptr));
  EXPECT_NE(t, nullptr);
  int err = 0;
  // Tag 5 returns a string object and -5 together, so a non-null result does not prove success.
  Text t2(n->to_string(&err));
  EXPECT_EQ(err, -5);
  Value e = Make(129);
  EXPECT_FALSE(e->equals(Make(128).get()));
  EXPECT_TRUE(e->equals(Make(129).get()));
  EXPECT_EQ(e->index_length(false), 0u);
}

TEST(PmsValue, Strings) {
  // A string made from null has no text pointer but still equals the empty string.
  Text s(core_create_string(nullptr));
  EXPECT_EQ(s->text(), nullptr);
  EXPECT_TRUE(s->equals("", 0));
  EXPECT_EQ(s->append_text("ab"), 0);
  EXPECT_EQ(s->append("cd", 2), 0);
  EXPECT_STREQ(s->text(), "abcd");
  EXPECT_TRUE(s->equals_text("abcd"));
  EXPECT_FALSE(s->equals_text(nullptr));
  // The clone arrives as a raw pointer owned by the caller, hence the explicit release below.
  IPmsString* copy = nullptr;
  EXPECT_EQ(s->clone(&copy), 0);
  EXPECT_TRUE(copy->equals_string(s.get()));
  copy->release();
  s->assign_text(nullptr);
  EXPECT_EQ(s->length(), 0u);
}

}  // namespace
