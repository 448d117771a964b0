#include "common/hex_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Qvpf
