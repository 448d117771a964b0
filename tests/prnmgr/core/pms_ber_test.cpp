/*
 * Checks the BER layer byte by byte: a writer that fills a raw packet from its end towards its
 * base, a reader that reports failures as codes, the tag and length helpers, and the scan of OID
 * contents. A raw packet must have its block allocated before a writer is put over it, and the
 * tests release the packet when done. The scan is held against answers worked out by hand and then
 * against the plain scan over many generated contents, with the content placed at several spots of
 * a larger buffer.
 */
#include "prnmgr/core/pms_ber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "prnmgr_test_util.h"

namespace {

using namespace prnmgr_test;

// The bytes a writer over a fresh block of `size` bytes wrote.
Bytes Written(IPmsRawPacket* raw, const CPmsBerWriter& w) {
  // The writer moves down from the end, so position() is the offset of the byte written last. With
  // 3 bytes in a block of 16 it is 13, and the written part runs from there to the end.
  return Bytes(raw->base() + w.position(), raw->base() + raw->size());
}

// Lengths below 128 take one byte. Longer ones take 0x80 plus the number of length bytes, then the
// length: 300 is 0x012C, so 82 01 2C. Sub-identifiers are split into groups of 7 bits, with bit 7
// set on all but the last: 840 is 6 * 128 + 72, so 86 48.
TEST(PmsBerWriter, LengthsAndSubIdentifiers) {
  struct Case {
    std::size_t length;
    const char* bytes;
  } lengths[] = {{0, "00"},         {127, "7F"},       {128, "81 80"},        {200, "81 C8"},
                 {256, "82 01 00"}, {300, "82 01 2C"}, {65536, "83 01 00 00"}};
  for (const Case& c : lengths) {
    IPmsRawPacket* raw = core_create_raw_packet(nullptr);
    raw->allocate(16);
    CPmsBerWriter w(raw);
    std::size_t n = w.write_length(c.length);
    EXPECT_EQ(Hex(Written(raw, w)), c.bytes) << c.length;
    // The returned count must match the bytes laid down, since enclosing lengths are built from
    // such counts.
    EXPECT_EQ(n, Written(raw, w).size());
    raw->release();
  }
  struct Sub {
    std::uint32_t number;
    const char* bytes;
  } subs[] = {{0, "00"}, {127, "7F"}, {128, "81 00"}, {200, "81 48"}, {840, "86 48"}, {0xFFFFFFFF, "8F FF FF FF 7F"}};
  for (const Sub& c : subs) {
    IPmsRawPacket* raw = core_create_raw_packet(nullptr);
    raw->allocate(16);
    CPmsBerWriter w(raw);
    std::size_t n = w.write_base128(c.number);
    EXPECT_EQ(n, Written(raw, w).size());
    EXPECT_EQ(Hex(Written(raw, w)), c.bytes) << c.number;
    raw->release();
  }
}

// Once a byte has been refused the writer goes on counting but stores nothing more, so written()
// tells the size the whole output would have needed.
TEST(PmsBerWriter, OverflowIsStickyAndWritesNothingOutside) {
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  raw->allocate(2);
  CPmsBerWriter w(raw);
  EXPECT_TRUE(w.write_byte(1));
  EXPECT_TRUE(w.write_byte(2));
  EXPECT_FALSE(w.write_byte(3));
  EXPECT_TRUE(w.overflow());
  // The byte written second stands in front of the first.
  EXPECT_EQ(Hex(Written(raw, w)), "02 01");
  EXPECT_EQ(w.write_length(300), 3u);  // still the size it would take
  // Two stored bytes, the refused one and the 3 of the length make 6.
  EXPECT_EQ(w.written(), 6u);
  raw->release();

  IPmsRawPacket* small = core_create_raw_packet(nullptr);
  small->allocate(3);
  CPmsBerWriter v(small);
  const std::uint8_t data[] = {1, 2, 3, 4};
  // A run of bytes is stored whole or not at all: 4 bytes do not go into 3, and none of them is
  // written.
  EXPECT_FALSE(v.write_bytes(data, 4));
  EXPECT_EQ(v.position(), 3u);  // nothing written
  small->release();
}

TEST(PmsBerReader, Primitives) {
  {
    // Leading zero bytes in a length are accepted: four length bytes, 00 00 01 00, give 256.
    Bytes b = B({0x84, 0x00, 0x00, 0x01, 0x00});
    CPmsBerReader r(b.data(), b.size());
    int code = 1;
    EXPECT_EQ(r.read_length(&code), 256u);
    EXPECT_EQ(code, 0);
  }
  {
    // 0x80 announces the indefinite form, which the reader refuses.
    Bytes b = B({0x80});
    CPmsBerReader r(b.data(), b.size());
    int code = 0;
    r.read_length(&code);
    EXPECT_EQ(code, -250);
  }
  {
    // The tag is there but the length byte is missing. The tag read so far is still handed out,
    // and the length is set to 0 in place of the 9 it held.
    Bytes b = B({0x30});
    CPmsBerReader r(b.data(), b.size());
    std::uint8_t tag = 0;
    std::size_t length = 9;
    EXPECT_EQ(r.read_header(0x30, &tag, &length), -250);
    EXPECT_EQ(tag, 0x30);
    EXPECT_EQ(length, 0u);
  }
  // Contents are read as two's complement and sign-extended, so 80 00 is -32768. Five bytes are
  // taken only with a zero in front, and the low 32 bits are then read as signed, which turns 00
  // FF FF FF FF into -1.
  struct Int {
    Bytes content;
    std::int32_t value;
    int code;
  } ints[] = {{B({0xFF}), -1, 0},
              {B({0x00, 0xFF, 0xFF, 0xFF, 0xFF}), -1, 0},
              {B({0x01, 0x00, 0x00, 0x00, 0x00}), 0, -250},
              {B({0x7F, 0xFF}), 32767, 0},
              {B({0x80, 0x00}), -32768, 0}};
  for (const Int& c : ints) {
    CPmsBerReader r(c.content.data(), c.content.size());
    // Starts at a value no call returns, so that a code left unwritten shows.
    int code = 7;
    EXPECT_EQ(r.read_integer(c.content.size(), &code), c.value) << Hex(c.content);
    EXPECT_EQ(code, c.code);
  }
  {
    Bytes b = B({1, 2, 3});
    CPmsBerReader r(b.data(), b.size());
    int code = 7;
    EXPECT_EQ(r.read_integer(0, &code), 0);
    EXPECT_EQ(code, 7);  // untouched
    // Four bytes are asked of a reader that holds three: the value is 0, the code is set and the
    // end flag goes up.
    EXPECT_EQ(r.read_integer(4, &code), 0);
    EXPECT_EQ(code, -250);
    EXPECT_TRUE(r.end_flag());
  }
  {
    Bytes b = B({0x61, 0x62, 0x63});
    CPmsBerReader r(b.data(), b.size());
    int code = 0;
    // Peeking does not move the reader, so the three octets read next still begin with 0x61.
    EXPECT_EQ(r.peek_byte(&code), 0x61);
    IPmsString* s = r.read_octets(3, &code);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->text(), "abc");
    // The string returned by read_octets is the caller's to release.
    s->release();
    EXPECT_EQ(r.read_octets(1, &code), nullptr);
    EXPECT_EQ(code, -250);
    r.read_byte(&code);
    EXPECT_EQ(code, -250);
  }
}

TEST(PmsBer, Conversions) {
  // Type 4, the trap, is the one whose tag depends on the version: 0xA4 for version 0 and 0xA7 for
  // version 1. ber_pdu_type leads 0xA7 back to 4.
  EXPECT_EQ(ber_pdu_tag(4, 0), 0xA4);
  EXPECT_EQ(ber_pdu_tag(4, 1), 0xA7);
  EXPECT_EQ(ber_pdu_tag(5, 1), 0xA5);
  EXPECT_EQ(ber_pdu_type(0xA7), 4);
  EXPECT_EQ(ber_pdu_type(0xA8), 8);
  EXPECT_EQ(ber_pdu_type(0xA9), -1);
  EXPECT_EQ(ber_check_error_status(18), 18);
  EXPECT_EQ(ber_check_error_status(19), -1);
  EXPECT_EQ(ber_check_error_status(-1), -1);
  EXPECT_EQ(ber_check_version(3), -1);
  EXPECT_EQ(ber_check_version(1), 1);
  EXPECT_EQ(ber_check_value_tag(0x48), 0xFFFF);
  EXPECT_EQ(ber_check_value_tag(0x46), 0x46);
  EXPECT_EQ(ber_unsigned_length(127), 1u);
  EXPECT_EQ(ber_unsigned_length(128), 2u);
  // An unsigned value with its top bit set needs a zero byte in front so that it does not read as
  // negative: four bytes become five.
  EXPECT_EQ(ber_unsigned_length(0x80000000u), 5u);
  EXPECT_EQ(ber_signed_length(-128), 1u);
  EXPECT_EQ(ber_signed_length(-129), 2u);
  // 8388607 is 0x7FFFFF and fits three bytes. One more sets the sign bit of the third byte and
  // takes a fourth.
  EXPECT_EQ(ber_signed_length(8388607), 3u);
  EXPECT_EQ(ber_signed_length(8388608), 4u);
  // The low half comes first, then the high half: (0, 1) is 2^32 and takes five bytes. With the
  // top bit of the high half set, a leading zero makes it nine.
  EXPECT_EQ(ber_counter64_length(5, 0), 1u);
  EXPECT_EQ(ber_counter64_length(0, 1), 5u);
  EXPECT_EQ(ber_counter64_length(0, 0x80000000u), 9u);
}

TEST(PmsRawPacket, OwnershipAndStart) {
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  EXPECT_EQ(raw->length(), 0u);
  ASSERT_TRUE(raw->allocate(10));
  raw->set_start(4);
  EXPECT_EQ(raw->length(), 6u);
  EXPECT_EQ(raw->start(), raw->base() + 4);
  std::size_t size = 0;
  // Detaching hands the block and its full size, not the 6 bytes after the start, to the caller
  // and leaves the packet without one.
  std::uint8_t* block = raw->detach(&size);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(raw->base(), nullptr);
  // Attaching takes the block back along with its kind, and the start returns to the base: the
  // offset of 4 set earlier is gone.
  raw->attach(block, size, PMS_RAW_C_HEAP);
  EXPECT_EQ(raw->kind(), PMS_RAW_C_HEAP);
  EXPECT_EQ(raw->start(), block);
  raw->release();
}

// The OID content scan, worked out by hand: bytes that end a sub-identifier,
// a sub-identifier that begins with 0x80, four bytes in a row with bit 7 set,
// a last byte with bit 7 set.
struct ScanCase {
  Bytes content;
  // Equals the number of sub-identifiers that are complete.
  std::size_t ends;
  // Only a 0x80 at the start of a sub-identifier counts. In 2B 81 80 01 it follows 0x81, inside a
  // sub-identifier, and is an ordinary group of zeros.
  bool padded;
  // Three such bytes and an ending one carry 28 bits and cannot exceed 32. With four the
  // sub-identifier carries 35 bits or more and may overflow.
  bool long_run;
  bool cut_short;
};

// These answers come from neither scan, so a mistake that both share still shows.
std::vector<ScanCase> ScanCases() {
  return {
      {B({0x2B, 0x06, 0x01}), 3, false, false, false},
      {B({0x2B, 0x80, 0x01}), 2, true, false, false},
      {B({0x80, 0x01}), 1, true, false, false},
      {B({0x2B, 0x81, 0x80, 0x01}), 2, false, false, false},
      {B({0x2B, 0x81, 0x81, 0x81, 0x01}), 2, false, false, false},
      {B({0x2B, 0x81, 0x81, 0x81, 0x81, 0x01}), 2, false, true, false},
      {B({0x2B, 0x86}), 1, false, false, true},
      {B({0x86}), 0, false, false, true},
      {B({0x7F}), 1, false, false, false},
      {B({0xFF, 0xFF, 0xFF, 0xFF}), 0, false, true, true},
      // The names of a host resources table: 12 bytes.
      {B({0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x02, 0x86, 0x00}), 11, false, false, false},
      // 16 bytes, the last a padded start after an ending byte.
      {B({0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x02, 0x86, 0x00, 0x01, 0x02, 0x03, 0x80}), 14, true,
       false, true},
      // 17 bytes: read byte by byte.
      {B({0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x02, 0x86, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05}), 16,
       false, false, false},
  };
}

void ExpectScan(const BerOidScan& scan, const ScanCase& c, const std::string& where) {
  EXPECT_EQ(scan.ends, c.ends) << Hex(c.content) << " " << where;
  EXPECT_EQ(scan.padded, c.padded) << Hex(c.content) << " " << where;
  EXPECT_EQ(scan.long_run, c.long_run) << Hex(c.content) << " " << where;
  EXPECT_EQ(scan.cut_short, c.cut_short) << Hex(c.content) << " " << where;
}

void ExpectSameScan(const BerOidScan& scan, const BerOidScan& plain, const Bytes& content, const std::string& where) {
  EXPECT_EQ(scan.ends, plain.ends) << Hex(content) << " " << where;
  EXPECT_EQ(scan.padded, plain.padded) << Hex(content) << " " << where;
  EXPECT_EQ(scan.long_run, plain.long_run) << Hex(content) << " " << where;
  EXPECT_EQ(scan.cut_short, plain.cut_short) << Hex(content) << " " << where;
}

// The content in a buffer of 48 bytes of other bytes (0x80 and bytes with bit
// 7 set, which would change the answer if they were counted), scanned where
// the block of 16 bytes can start at the content, can end with it, and
// neither (the readable range the content alone).
void ScanEverywhere(const Bytes& content, const std::function<void(const BerOidScan&, const std::string&)>& check) {
  // Contents reach 20 bytes, so 48 leave other bytes after the copy in the middle, which then ends
  // at 40.
  Bytes buffer(48);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = i % 2 == 0 ? 0x80 : 0xC1;
  const std::uint8_t* begin = buffer.data();
  const std::uint8_t* end = buffer.data() + buffer.size();
  std::copy(content.begin(), content.end(), buffer.begin());
  // The last two arguments bound the memory that may be read, not the content.
  check(ber_scan_oid(begin, content.size(), begin, end), "at the start");
  check(ber_scan_oid(begin, content.size(), begin, begin + content.size()), "alone at the start");
  std::copy(content.begin(), content.end(), buffer.end() - static_cast<std::ptrdiff_t>(content.size()));
  const std::uint8_t* last = end - content.size();
  // For a content of 3 bytes, at offset 45, a block of 16 starting there would pass the end of the
  // buffer, while one starting at 32 ends with the content.
  check(ber_scan_oid(last, content.size(), begin, end), "at the end");
  check(ber_scan_oid(last, content.size(), last, end), "alone at the end");
  std::copy(content.begin(), content.end(), buffer.begin() + 20);
  check(ber_scan_oid(begin + 20, content.size(), begin, end), "in the middle");
  check(ber_scan_oid(begin + 20, content.size(), begin + 20, begin + 20 + content.size()), "alone in the middle");
}

TEST(PmsBerOidScan, WorkedCases) {
  for (const ScanCase& c : ScanCases()) {
    ExpectScan(ber_scan_oid_plain(c.content.data(), c.content.size()), c, "plain");
    ScanEverywhere(c.content, [&](const BerOidScan& scan, const std::string& where) { ExpectScan(scan, c, where); });
  }
}

// Every content of up to five bytes made of bytes that matter to the scan,
// and random ones up to 20 bytes: the scan answers what the plain one does.
TEST(PmsBerOidScan, MatchesThePlainScan) {
  // The first three values end a sub-identifier and the last three continue it. 0x80 is also the
  // one that can be padding.
  const std::uint8_t kinds[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF};
  std::vector<Bytes> contents;
  for (std::size_t length = 1; length <= 5; ++length) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < length; ++i) total *= std::size(kinds);
    for (std::size_t n = 0; n < total; ++n) {
      Bytes content;
      // Reads n as a number in base 6, lowest digit first, so that counting n up gives each
      // content of this length once. For length 2, n = 8 has the digits 2 and 1: 7F 01.
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= std::size(kinds))
        content.push_back(kinds[rest % std::size(kinds)]);
      contents.push_back(content);
    }
  }
  // A fixed seed gives the same contents on every run.
  std::uint32_t seed = 12345;
  for (int n = 0; n < 4000; ++n) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    // The length lies between 1 and 20, so no content is empty.
    Bytes content(1 + (seed >> 16) % 20);
    for (std::uint8_t& byte : content) {
      seed = seed * 1103515245u + 12345u;
      byte = kinds[(seed >> 16) % std::size(kinds)];
    }
    contents.push_back(content);
  }
  for (const Bytes& content : contents) {
    const BerOidScan plain = ber_scan_oid_plain(content.data(), content.size());
    ScanEverywhere(content, [&](const BerOidScan& scan, const std::string& where) {
      ExpectSameScan(scan, plain, content, where);
    });
  }
}

}  // namespace
