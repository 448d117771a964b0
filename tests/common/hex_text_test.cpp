#include "common/hex_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/layer.h"

namespace Qvpf {
namespace {

TEST(HexText, WideToHexAndBack) {
  EXPECT_EQ(WideToHex(u"A"), u"0041");
  EXPECT_EQ(WideToHex(u"Ab"), u"00410062");
  EXPECT_EQ(WideToHex(u"\uFFFE\u00E9"), u"fffe00e9");
  EXPECT_EQ(WideToHex(u""), u"");

  struct Case {
    std::u16string hex;
    std::u16string text;
  };
  const Case cases[] = {
      {u"00410042", u"AB"},
      {u"0041zz42", u"A"},
      {u"004", u""},
      {u"004100420", u""},
      {u"FFFE00E9", u"\uFFFE\u00E9"},
      {u"000000410000", u"A"},  // groups of zeros add nothing
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToWide(c.hex), c.text) << plat::ToUtf8(c.hex);

  const std::u16string name = u"Form \u65E5\u672C";
  EXPECT_EQ(HexToWide(WideToHex(name)), name);
}

TEST(HexText, BytesToHex) {
  const BYTE bytes[] = {0x00, 0x0A, 0xB0, 0xFF};
  EXPECT_EQ(BytesToHex(bytes, 4), "000ab0ff");
  EXPECT_EQ(BytesToHex(bytes, 0), "");
  EXPECT_EQ(BytesToHex(nullptr, 3), "");
}

TEST(HexText, HexToBytes) {
  struct Case {
    std::string hex;
    HRESULT result;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"0a0B", S_OK, {0x0A, 0x0B}}, {"ff", S_OK, {0xFF}}, {"abc", S_OK, {0xAB, 0x0C}},  // a last single character
      {"1z", S_OK, {0x01}},  // a pair whose second character is no digit
      {"zz", E_FAIL, {}},           {"00zz", E_FAIL, {}}, {"", S_OK, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    BYTE buffer[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    DWORD capacity = sizeof buffer;
    EXPECT_EQ(HexToBytes(c.hex, buffer, &capacity), c.result);
    EXPECT_EQ(capacity, sizeof buffer);  // not updated on success
    if (c.result == S_OK) {
      EXPECT_EQ(std::vector<BYTE>(buffer, buffer + c.bytes.size()), c.bytes);
    }
  }
}

TEST(HexText, HexToBytesReportsTheNeededCapacity) {
  BYTE buffer[2] = {0x55, 0x55};
  DWORD capacity = 1;
  EXPECT_EQ(HexToBytes("0a0B", buffer, &capacity), E_OUTOFMEMORY);
  EXPECT_EQ(capacity, 2u);
  EXPECT_EQ(buffer[0], 0x55);  // nothing copied
  EXPECT_EQ(HexToBytes("0a0B", buffer, &capacity), S_OK);
  EXPECT_EQ(buffer[0], 0x0A);
  EXPECT_EQ(buffer[1], 0x0B);

  // A size query without a buffer, and no capacity at all.
  capacity = 100;
  EXPECT_EQ(HexToBytes("010203", nullptr, &capacity), E_OUTOFMEMORY);
  EXPECT_EQ(capacity, 3u);
  EXPECT_EQ(HexToBytes("01", buffer, nullptr), E_INVALIDARG);
}

// Every byte value comes out as its two lower-case digits, in order.
TEST(HexText, BytesToHexOfEveryByte) {
  std::vector<BYTE> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
  const std::string hex = BytesToHex(all.data(), all.size());
  ASSERT_EQ(hex.size(), 512u);
  const char digits[] = "0123456789abcdef";
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(hex[static_cast<std::size_t>(2 * i)], digits[i / 16]) << i;
    EXPECT_EQ(hex[static_cast<std::size_t>(2 * i + 1)], digits[i % 16]) << i;
  }
}

// Every pair of characters from digits of both cases and the characters
// strtoul treats specially (white space, signs, the "x" of "0x", no digit)
// decodes as strtoul in base 16 reads the pair on its own: the digit pairs
// by their value, the others as the C library says.
TEST(HexText, HexToBytesReadsEveryPairAsStrtoulDoes) {
  const std::string chars = "0123456789abcdefABCDEF xX+-zG\t";
  for (char first : chars) {
    for (char second : chars) {
      const std::string hex{first, second};
      SCOPED_TRACE(hex);
      char* end = nullptr;
      const unsigned long expected = std::strtoul(hex.c_str(), &end, 16);
      BYTE byte = 0x55;
      DWORD capacity = 1;
      const HRESULT result = HexToBytes(hex, &byte, &capacity);
      if (end == hex.c_str()) {
        EXPECT_EQ(result, E_FAIL);
      } else {
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(byte, static_cast<BYTE>(expected & 0xFF));
      }
    }
  }
  // Known values worked out by hand.
  BYTE bytes[4] = {};
  DWORD capacity = sizeof bytes;
  ASSERT_EQ(HexToBytes("7FfE0 9", bytes, &capacity), S_OK);
  EXPECT_EQ(bytes[0], 0x7F);
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(bytes[2], 0x00);  // "0 ": the digit before the space
  EXPECT_EQ(bytes[3], 0x09);  // the last single digit
}

}  // namespace
}  // namespace Qvpf
