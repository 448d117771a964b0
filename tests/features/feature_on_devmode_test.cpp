// The value objects of features kept in a store's data block (the private
// devmode's feature block): numbering of pick-one options, conversions of
// every data type, and the bounds of the block.
#include "features/feature_on_devmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/installed_manager_util.h"

namespace {

using Qvpf::CFeatureOnDevmode;
using Qvpf::CFeatureOnDevmode_any;
using Qvpf::CFeatureOnDevmode_pickOne;
using Qvpf::FeatureDataCacheEntry;
using qvtest::FeatureText;

const std::string kDescription =
    FeatureText("Letter", {"*InputType: PickOne", "*DataType: LONG"}, {"A", "B|*Value: 10", "C"}) +
    FeatureText("Twice", {"*InputType: PickOne", "*DataType: WORD", "*DefaultOption: Y"},
                {"X|*Value: 4", "Y", "Z|*Value: 5"}) +
    FeatureText("Flag", {"*DataType: BOOL"}, {"Off"}) +
    FeatureText("Bytes", {"*DataType: BYTE(4)", "*DefaultOption: 00000000"}) +
    FeatureText("Name", {"*DataType: STR(8)", "*DefaultOption: \"\""}) +
    FeatureText("Code", {"*DataType: CHAR(4)", "*DefaultOption: \"\""}) +
    FeatureText("Scale", {"*DataType: FLOAT", "*DefaultOption: 1"}) +
    FeatureText("Ratio", {"*DataType: DOUBLE", "*DefaultOption: 1"}) +
    FeatureText("Shift", {"*DataType: SHORT", "*DefaultOption: 0"}) +
    FeatureText("Small", {"*DataType: BYTE", "*DefaultOption: 0"}) +
    FeatureText("Count", {"*DataType: WORD", "*DefaultOption: 0"}) +
    FeatureText("Secret", {"*DataType: STR(4)", "*Security: Encrypt", "*DefaultOption: \"\""}) +
    FeatureText("Again", {"*InputType: PickOne", "*DataType: WORD"}, {"P|*Value: 7", "Q", "P|*Value: 3"});

class FeatureOnDevmode : public ::testing::Test {
 protected:
  void SetUp() override { description_ = qvtest::MakeDescription(kDescription); }

  // The entry of the feature as the devmode store makes it, at `offset`.
  FeatureDataCacheEntry Entry(const char* keyword, WORD offset = 0) {
    Qvpf::NodeHandle node;
    EXPECT_EQ(description_->FindByKeyValue(nullptr, &node, "*Feature:", keyword), S_OK) << keyword;
    FeatureDataCacheEntry entry{};
    EXPECT_TRUE(Qvpf::MakeFeatureDataCacheEntry(description_.get(), node, entry)) << keyword;
    entry.offset = offset;
    return entry;
  }
  std::unique_ptr<CFeatureOnDevmode> Make(const char* keyword, WORD offset = 0) {
    const FeatureDataCacheEntry entry = Entry(keyword, offset);
    if (entry.flags & Qvpf::kFeatureDataCachePickOne) {
      return std::make_unique<CFeatureOnDevmode_pickOne>(description_.get(), entry);
    }
    return std::make_unique<CFeatureOnDevmode_any>(description_.get(), entry);
  }
  static std::string Read(CFeatureOnDevmode& feature, std::span<const BYTE> block) {
    const char* option = nullptr;
    if (!feature.GetOption(block, &option)) return "<fails>";
    return option;
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  std::vector<BYTE> block_ = std::vector<BYTE>(64, 0);
};

TEST_F(FeatureOnDevmode, PickOneOptionsNumberOnFromTheLastValue) {
  auto letter = Make("Letter", 8);
  ASSERT_TRUE(letter->IsPickOne());
  auto& map = static_cast<CFeatureOnDevmode_pickOne&>(*letter).ValueMap();
  ASSERT_EQ(map.size(), 3u);
  EXPECT_STREQ(map.at(1), "A");
  EXPECT_STREQ(map.at(10), "B");
  EXPECT_STREQ(map.at(11), "C");

  const BYTE eleven[] = {11, 0, 0, 0};
  std::memcpy(block_.data() + 8, eleven, 4);
  EXPECT_EQ(Read(*letter, block_), "C");
  ASSERT_TRUE(letter->SetOption(block_, "B"));
  EXPECT_EQ(block_[8], 10);
  EXPECT_EQ(Read(*letter, block_), "B");
  // A number no option has, and an option the feature lacks.
  block_[8] = 2;
  EXPECT_EQ(Read(*letter, block_), "<fails>");
  EXPECT_FALSE(letter->SetOption(block_, "D"));
  EXPECT_EQ(block_[8], 2);

  // Y and Z both reach 5: the first keeps it, Z is not numbered.
  auto twice = Make("Twice");
  auto& twice_map = static_cast<CFeatureOnDevmode_pickOne&>(*twice).ValueMap();
  EXPECT_EQ(twice_map.size(), 2u);
  EXPECT_STREQ(twice_map.at(5), "Y");
  block_[0] = 5;
  EXPECT_EQ(Read(*twice, block_), "Y");
  EXPECT_FALSE(twice->SetOption(block_, "Z"));
}

// The numbers are worked out once per description: a second object of the
// feature (the next store's) answers the same map, and the numbers and the
// reads and writes through it are those of the first.
TEST_F(FeatureOnDevmode, PickOneNumbersAreSharedByTheObjectsOfOneDescription) {
  auto first = Make("Letter", 8);
  auto second = Make("Letter", 8);
  auto& first_map = static_cast<CFeatureOnDevmode_pickOne&>(*first).ValueMap();
  auto& second_map = static_cast<CFeatureOnDevmode_pickOne&>(*second).ValueMap();
  EXPECT_EQ(&first_map, &second_map);
  ASSERT_EQ(second_map.size(), 3u);
  EXPECT_STREQ(second_map.at(1), "A");
  EXPECT_STREQ(second_map.at(10), "B");
  EXPECT_STREQ(second_map.at(11), "C");
  ASSERT_TRUE(second->SetOption(block_, "C"));
  EXPECT_EQ(block_[8], 11);
  EXPECT_EQ(Read(*first, block_), "C");

  // Another feature of the same description keeps its own numbers.
  auto twice = Make("Twice");
  auto& twice_map = static_cast<CFeatureOnDevmode_pickOne&>(*twice).ValueMap();
  EXPECT_NE(&twice_map, &first_map);
  EXPECT_EQ(twice_map.size(), 2u);
  EXPECT_STREQ(twice_map.at(4), "X");

  // Every option writes the lowest number the map gives its keyword (the
  // first in number order), and every number reads as its keyword.
  for (const char* keyword : {"Letter", "Twice", "Again"}) {
    SCOPED_TRACE(keyword);
    auto feature = Make(keyword);
    const auto& numbers = static_cast<CFeatureOnDevmode_pickOne&>(*feature).ValueMap();
    ASSERT_FALSE(numbers.empty());
    std::map<std::string, DWORD> lowest;
    for (const auto& [number, option] : numbers) lowest.try_emplace(option, number);
    for (const auto& [option, number] : lowest) {
      std::vector<BYTE> block(8, 0xEE);
      ASSERT_TRUE(feature->SetOption(block, option.c_str())) << option;
      DWORD written = 0;
      std::memcpy(&written, block.data(), std::min<DWORD>(feature->GetSize(), 4));
      EXPECT_EQ(written, number) << option;
    }
    for (const auto& [number, option] : numbers) {
      std::vector<BYTE> block(8, 0);
      std::memcpy(block.data(), &number, 4);
      EXPECT_EQ(Read(*feature, block), option) << number;
    }
    std::vector<BYTE> block(8, 0x11);
    EXPECT_FALSE(feature->SetOption(block, "NoSuchOption"));
    EXPECT_EQ(block[0], 0x11);
  }

  // A description made again from the same text numbers alike, on its own.
  auto other = qvtest::MakeDescription(kDescription);
  Qvpf::NodeHandle node;
  ASSERT_EQ(other->FindByKeyValue(nullptr, &node, "*Feature:", "Letter"), S_OK);
  FeatureDataCacheEntry entry{};
  ASSERT_TRUE(Qvpf::MakeFeatureDataCacheEntry(other.get(), node, entry));
  CFeatureOnDevmode_pickOne again(other.get(), entry);
  auto& again_map = again.ValueMap();
  EXPECT_NE(&again_map, &first_map);
  ASSERT_EQ(again_map.size(), 3u);
  EXPECT_STREQ(again_map.at(10), "B");
  EXPECT_STREQ(again_map.at(11), "C");
}

// An object read again and again answers what a new object answers on the
// same bytes, whether the bytes changed since its last read or not: every
// data type, over changing, repeated and returning byte patterns.
TEST_F(FeatureOnDevmode, RepeatedReadsAnswerWhatAFreshObjectReads) {
  const char* const features[] = {"Flag",  "Bytes", "Name",  "Code",  "Scale", "Ratio",
                                  "Shift", "Small", "Count", "Secret"};
  for (const char* keyword : features) {
    SCOPED_TRACE(keyword);
    auto kept = Make(keyword, 4);
    unsigned seed = 12345;
    std::vector<std::vector<BYTE>> seen;
    for (int round = 0; round < 60; ++round) {
      std::vector<BYTE> block(64, 0);
      if (round % 3 == 2 && !seen.empty()) {
        block = seen[static_cast<std::size_t>(round) % seen.size()];  // bytes read before
      } else if (round % 3 == 1) {
        block = seen.back();  // the same bytes again
      } else {
        for (BYTE& byte : block) {
          seed = seed * 1103515245u + 12345u;
          // Mostly printable bytes and zeros, so that texts and numbers vary.
          byte = static_cast<BYTE>((seed >> 16) % 4 == 0 ? 0 : 0x30 + (seed >> 8) % 0x40);
        }
      }
      seen.push_back(block);
      auto fresh = Make(keyword, 4);
      EXPECT_EQ(Read(*kept, block), Read(*fresh, block)) << round;
    }
    // Outside the block the answer is a failure, cached or not.
    std::vector<BYTE> short_block(2, 0x31);
    EXPECT_EQ(Read(*kept, short_block), "<fails>");
  }
  // A known answer after a change and a change back.
  auto count = Make("Count");
  std::vector<BYTE> block(8, 0);
  block[0] = 7;
  EXPECT_EQ(Read(*count, block), "7");
  block[0] = 9;
  EXPECT_EQ(Read(*count, block), "9");
  block[0] = 7;
  EXPECT_EQ(Read(*count, block), "7");
}

TEST_F(FeatureOnDevmode, RealTextsReadAsPercentLfReadsThem) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"0x10", 16.0}, {"0x1.8p1", 3.0}, {"\v\f\n 3.5", 3.5}, {"-1.25", -1.25},
      {"+7", 7.0},    {"1e2", 100.0},   {"2,5", 2.0},        {".5x", 0.5},
  };
  auto ratio = Make("Ratio");
  for (const Case& c : cases) {
    block_.assign(64, 0xAA);
    ASSERT_TRUE(ratio->SetOption(block_, c.text)) << c.text;
    double stored = 0;
    std::memcpy(&stored, block_.data(), sizeof stored);
    EXPECT_EQ(stored, c.value) << c.text;
  }
}

TEST_F(FeatureOnDevmode, NumbersFlagsAndRealsReadAndWriteAsText) {
  auto flag = Make("Flag");
  EXPECT_FALSE(flag->IsPickOne());
  for (BYTE stored : {BYTE{1}, BYTE{255}}) {
    block_[0] = stored;
    EXPECT_EQ(Read(*flag, block_), "True") << int{stored};
  }
  block_[0] = 0;
  EXPECT_EQ(Read(*flag, block_), "False");
  ASSERT_TRUE(flag->SetOption(block_, "false"));  // only "False" is false
  EXPECT_EQ(block_[0], 1);
  ASSERT_TRUE(flag->SetOption(block_, "False"));
  EXPECT_EQ(block_[0], 0);

  auto scale = Make("Scale");
  const float one_and_a_half = 1.5f;
  std::memcpy(block_.data(), &one_and_a_half, 4);
  EXPECT_EQ(Read(*scale, block_), "1.500000");
  ASSERT_TRUE(scale->SetOption(block_, " 2.25"));
  float stored = 0;
  std::memcpy(&stored, block_.data(), 4);
  EXPECT_EQ(stored, 2.25f);
  ASSERT_TRUE(scale->SetOption(block_, "none"));  // nothing to read: 0
  EXPECT_EQ(Read(*scale, block_), "0.000000");

  // The largest double fits the text.
  auto ratio = Make("Ratio");
  ASSERT_TRUE(ratio->SetDouble(block_, 1.7976931348623157e308));
  const std::string huge = Read(*ratio, block_);
  EXPECT_EQ(huge.size(), 316u);
  EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");

  auto shift = Make("Shift");
  block_.assign(64, 0);
  ASSERT_TRUE(shift->SetOption(block_, "-2"));
  EXPECT_EQ(block_[0], 0xFE);
  EXPECT_EQ(block_[1], 0xFF);
  EXPECT_EQ(block_[2], 0);  // a SHORT takes two bytes
  EXPECT_EQ(Read(*shift, block_), "-2");
  EXPECT_FALSE(shift->SetOption(block_, "12x"));
  EXPECT_FALSE(shift->SetUnsigned(block_, 1));  // signed types take signed numbers

  // A 4-byte number into a smaller value keeps its low bytes.
  auto count = Make("Count");
  block_.assign(64, 0xAA);
  ASSERT_TRUE(count->SetUnsigned(block_, 0x12345678));
  EXPECT_EQ(block_[0], 0x78);
  EXPECT_EQ(block_[1], 0x56);
  EXPECT_EQ(block_[2], 0xAA);
  EXPECT_EQ(Read(*count, block_), "22136");
  auto small = Make("Small");
  EXPECT_EQ(Read(*small, block_), "120");
}

TEST_F(FeatureOnDevmode, ByteStringsAreHexAndTextsAreCutToTheirCount) {
  auto bytes = Make("Bytes");
  EXPECT_TRUE(bytes->IsBinaryValue());
  const BYTE stored[] = {0x01, 0x02, 0x0A, 0x7F};
  std::memcpy(block_.data(), stored, 4);
  const char* first = nullptr;
  ASSERT_TRUE(bytes->GetOption(block_, &first));
  EXPECT_STREQ(first, "01020a7f");
  ASSERT_TRUE(bytes->SetOption(block_, "0102"));
  EXPECT_EQ(std::vector<BYTE>(block_.begin(), block_.begin() + 4), (std::vector<BYTE>{1, 2, 0, 0}));
  EXPECT_EQ(Read(*bytes, block_), "01020000");
  EXPECT_STREQ(first, "01020a7f");                       // an earlier answer stays valid
  EXPECT_FALSE(bytes->SetOption(block_, "0102030405"));  // more than the value holds
  EXPECT_FALSE(bytes->SetOption(block_, "zz"));
  EXPECT_EQ(block_[1], 2);

  auto name = Make("Name");
  EXPECT_FALSE(name->IsTextValue());
  ASSERT_TRUE(name->SetOption(block_, "abcdefghij"));
  std::u16string kept(reinterpret_cast<const char16_t*>(block_.data()), 8);
  EXPECT_EQ(kept, std::u16string(u"abcdefg\0", 8));
  EXPECT_EQ(Read(*name, block_), "abcdefg");
  // U+1F600 is the pair D83D DE00: a cut after its lead surrogate drops it.
  ASSERT_TRUE(name->SetOption(block_, "abcdef\xF0\x9F\x98\x80"));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block_.data()), 7), std::u16string(u"abcdef\0", 7));
  EXPECT_EQ(Read(*name, block_), "abcdef");
  ASSERT_TRUE(name->SetOption(block_, "abcde\xF0\x9F\x98\x80"));  // the pair fits whole
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block_.data()), 8),
            std::u16string(u"abcde\xD83D\xDE00\0", 8));
  ASSERT_TRUE(name->SetOption(block_, "\xC3\xA9t\xC3\xA9"));  // UTF-8 in, UTF-16 stored
  EXPECT_EQ(block_[0], 0xE9);
  EXPECT_EQ(Read(*name, block_), "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(Make("Secret")->IsTextValue());

  auto code = Make("Code");
  ASSERT_TRUE(code->SetOption(block_, "ab"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block_.data()), 4), std::string("ab\0\0", 4));
  ASSERT_TRUE(code->SetOption(block_, "abcdef"));  // fills the value, no terminator
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block_.data()), 4), "abcd");
  block_[4] = 'X';
  EXPECT_EQ(Read(*code, block_), "abcd");
}

TEST_F(FeatureOnDevmode, ValuesOutsideTheBlockAreNeverTouched) {
  // A block of 10 bytes: the value at 8 needs 4.
  auto letter = Make("Letter", 8);
  std::vector<BYTE> shorter(10, 0x55);
  const char* option = nullptr;
  EXPECT_FALSE(letter->GetOption(shorter, &option));
  EXPECT_FALSE(letter->SetOption(shorter, "A"));
  BYTE buffer[4] = {};
  EXPECT_FALSE(letter->ReadBytes(shorter, buffer, sizeof buffer));
  EXPECT_FALSE(letter->WriteBytes(shorter, buffer, sizeof buffer));
  EXPECT_EQ(shorter, std::vector<BYTE>(10, 0x55));
  EXPECT_FALSE(letter->GetOption({}, &option));
  EXPECT_FALSE(letter->WriteBytes(block_, buffer, 0));

  // The feature block of a private devmode section starts after its header
  // and ends at the size the header gives.
  std::vector<BYTE> section(32 + 12, 0);
  const DWORD size = 32 + 12;
  std::memcpy(section.data(), &size, 4);
  ASSERT_TRUE(letter->SetOption(Qvpf::FeatureBlockOfSection(section.data()), "C"));
  EXPECT_EQ(section[32 + 8], 11);
  const DWORD too_small = 32 + 10;
  std::memcpy(section.data(), &too_small, 4);
  EXPECT_FALSE(letter->SetOption(Qvpf::FeatureBlockOfSection(section.data()), "A"));
  EXPECT_EQ(section[32 + 8], 11);
  EXPECT_TRUE(Qvpf::FeatureBlockOfSection(static_cast<BYTE*>(nullptr)).empty());

  // Texts of no element hold nothing.
  FeatureDataCacheEntry empty = Entry("Name");
  empty.count = 0;
  CFeatureOnDevmode_any none(description_.get(), empty);
  EXPECT_FALSE(none.SetOption(block_, "a"));
  EXPECT_FALSE(none.GetOption(block_, &option));
}

TEST_F(FeatureOnDevmode, KeywordIsTheDefaultOptionTextAndStateStartsUnloaded) {
  auto twice = Make("Twice");
  std::string text;
  twice->GetKeyword(text);
  EXPECT_EQ(text, "Y");
  twice->SetKeyword("Z");
  twice->GetKeyword(text);
  EXPECT_EQ(text, "Z");
  auto letter = Make("Letter");
  letter->GetKeyword(text);
  EXPECT_EQ(text, "A");  // no *DefaultOption:: the first option

  EXPECT_EQ(letter->GetState(), 3);
  EXPECT_FALSE(letter->IsStateSet());
  letter->SetState(2);
  EXPECT_TRUE(letter->IsStateSet());
  letter->ResetState();
  EXPECT_EQ(letter->GetState(), 3);
  auto name = Make("Name", 6);
  EXPECT_EQ(name->GetCount(), 8u);
  EXPECT_EQ(name->GetSize(), 16u);
  EXPECT_EQ(name->GetOffset(), 6u);
  EXPECT_EQ(name->GetDataType(), Qvpf::kDataTypeStr);
}

}  // namespace
