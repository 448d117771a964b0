/*
 * Pins the exact results of four checksums: the 32-bit CMyHash, the 16-bit description hash, a
 * CRC-16 and MD5. Expected values come from hand calculation, from a plain byte-by-byte definition
 * computed in the test, or from published digests. The tests also fix byte order, the treatment of
 * bytes above 0x7F and the feeding of data in pieces.
 */
#include "common/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/hex_text.h"

namespace Qvpf {
namespace {

// ---------------------------------------------------------------------------
TEST(MyHash, DefinedOverBytes) {
  CMyHash h;
  EXPECT_EQ(h.GetValue(), 0u);
  h.AddByte(1);
  EXPECT_EQ(h.GetValue(), 1u);
  h.AddByte(2);
  // Each byte multiplies the value by 137 and is then added: 1 * 137 + 2 = 139.
  EXPECT_EQ(h.GetValue(), 139u);

  CMyHash word, bytes;
  word.AddWord(0x0102);
  bytes.AddByte(2);
  bytes.AddByte(1);
  EXPECT_EQ(word.GetValue(), bytes.GetValue());

  CMyHash dword, dbytes;
  dword.AddDword(0x01020304);
  for (BYTE b : {4, 3, 2, 1}) dbytes.AddByte(b);
  EXPECT_EQ(dword.GetValue(), dbytes.GetValue());
}

TEST(MyHash, WrapsModulo2To32) {
  // Values worked out by hand (and checked with a calculator of their own),
  // as they are stored in cache files.
  CMyHash h;
  for (int i = 0; i < 8; ++i) h.AddByte(0xFF);
  EXPECT_EQ(h.GetValue(), 0xB508BF18u);
  CMyHash s;
  s.AddString(u"ab");  // the bytes 61 00 62 00
  // Step by step the value is 97, 13289, 1820691 and 249434667, which is 0x0EDE122B. It stays
  // below 2 to the 32nd, so only the eight 0xFF bytes above test the wrap.
  EXPECT_EQ(s.GetValue(), 0x0EDE122Bu);
}

TEST(MyHash, StringEndsAtAnEmbeddedZero) {
  CMyHash whole, cut;
  // The length 9 is given explicitly because construction from the bare literal would already stop
  // at the zero.
  whole.AddString(std::u16string(u"desc\0tail", 9));
  cut.AddString(u"desc");
  EXPECT_EQ(whole.GetValue(), cut.GetValue());
}

TEST(MyHash, AdditionsGoThroughTheVirtualOperations) {
  class Recording : public CMyHash {
   public:
    // Only the byte operation is overridden, so strings and double words are recorded only if they
    // are split up through this virtual call, low byte first.
    void AddByte(BYTE b) override {
      bytes.push_back(b);
      CMyHash::AddByte(b);
    }
    std::vector<BYTE> bytes;
  };
  Recording r;
  r.AddString(u"\u0102");
  r.AddDword(0x0A0B0C0D);
  EXPECT_EQ(r.bytes, (std::vector<BYTE>{0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}));
}

// ---------------------------------------------------------------------------
TEST(DescriptionTextHash, HighBytesCountAsNegative) {
  EXPECT_EQ(Qvpf::DescriptionTextHash(""), 0);
  EXPECT_EQ(Qvpf::DescriptionTextHash("A"), 65);
  EXPECT_EQ(Qvpf::DescriptionTextHash("AB"), 65 * 137 + 66);
  EXPECT_EQ(Qvpf::DescriptionTextHash("\xFF"), 0xFFFF);
  // The byte 0xFF enters as -1: 65 * 137 - 1 = 8904.
  EXPECT_EQ(Qvpf::DescriptionTextHash("A\xFF"), 65 * 137 - 1);
  EXPECT_EQ(Qvpf::DescriptionTextHash("\x80"), 0x10000 - 128);
  // Wraps modulo 65536.
  std::uint32_t h = 0;
  for (char c : std::string("*Feature:")) h = (h * 137 + static_cast<unsigned char>(c)) & 0xFFFF;
  EXPECT_EQ(Qvpf::DescriptionTextHash("*Feature:"), h);
}

TEST(DescriptionTextHash, EveryLengthAndByte) {
  // Texts of odd and even lengths holding every byte value, against the
  // definition taken a byte at a time.
  std::string text;
  for (int n = 0; n < 300; ++n) {
    std::uint32_t h = 0;
    for (char c : text) h = (h * 137 + static_cast<std::uint32_t>(static_cast<signed char>(c))) & 0xFFFF;
    ASSERT_EQ(Qvpf::DescriptionTextHash(text), h) << "length " << n;
    // 89 is odd, so any 256 consecutive values of n produce every byte value once. The 300 rounds
    // therefore cover them all, at both odd and even lengths.
    text.push_back(static_cast<char>(n * 89 + 7));
  }
}

// ---------------------------------------------------------------------------
TEST(ComputeCrc16, KnownChecksums) {
  EXPECT_EQ(ComputeCrc16("abc"), 0xB788);
  EXPECT_EQ(ComputeCrc16(""), 0);
  EXPECT_EQ(ComputeCrc16("\x80"), 1);  // the reflected byte 0x01 enters the empty register
  EXPECT_EQ(ComputeCrc16(nullptr, 0), 0);
  // The form names go in as UTF-16 bytes: the order of the bytes counts.
  const char16_t name[] = u"ab";
  EXPECT_NE(ComputeCrc16(name, 4), ComputeCrc16("ba"));
  // The length 4 keeps the zero bytes; the two UTF-16 units are the bytes 61 00 62 00.
  EXPECT_EQ(ComputeCrc16(name, 4), ComputeCrc16(std::string_view("a\0b\0", 4)));
}

// ---------------------------------------------------------------------------
// Digests worked out with md5sum.
TEST(Md5, MatchesTheReferenceDigests) {
  // The lengths sit around the 64-byte block: 55 bytes plus one marker byte and eight length bytes
  // fill it exactly, and 56 spill over.
  struct Case {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},  // padding fits the block
      {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},  // padding takes another block
      {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
      {std::string(1000, 'x'), "398533d48111e9f664b1f64cb10c4b63"},
  };
  for (const Case& c : cases) {
    const auto digest = Md5Digest(c.text);
    EXPECT_EQ(BytesToHex(digest.data(), digest.size()), c.hex) << c.text.size();
  }
  // Fed in pieces.
  CMd5 md5;
  const std::string text(1000, 'x');
  // Pieces of 7 do not line up with the 64-byte blocks, so the partial buffer is exercised. 142
  // full pieces cover 994 bytes and the last one holds 6.
  for (std::size_t at = 0; at < text.size(); at += 7) md5.Update(text.data() + at, std::min<std::size_t>(7, 1000 - at));
  const auto digest = md5.Finish();
  EXPECT_EQ(BytesToHex(digest.data(), digest.size()), "398533d48111e9f664b1f64cb10c4b63");
}

}  // namespace
}  // namespace Qvpf
