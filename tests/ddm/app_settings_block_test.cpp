// The settings block of the settings escape: sizes, the get and the set with
// their special rules, and the code lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "ddm/app_settings_test_util.h"
#include "ddm/device_model_mgr_ddm.h"
#include "settings/private_devmode.h"

namespace {

using qvtest::Request;

// The ID is written in decimal, so 0x010E becomes 270. The range from 0 keeps -1 free as the
// fixture's mark for a failed read.
std::string IntFeature(const std::string& keyword, int id) {
  return qvtest::FeatureText(
      keyword, {"*OEMDataType: OEMDM_MUST", "*DdmMap: " + std::to_string(id), "*InputType: Integer", "*DataType: DWORD",
                "*MinValue: 0", "*MaxValue: 100000", "*DefaultOption: 0"});
}

// Entries in a block carry codes, not these IDs. Some coincide, as 8 and 270 (0x010E) do; others
// are mapped: 0x2030 reaches 0x724B and 803 reaches 0x1103.
std::string Description() {
  return qvtest::PickFeature("PDLKind", {"PCL", "PS", "PLW"}) + IntFeature("PrintMode", 0x010E) +
         IntFeature("PrintTarget", 0x724B) + IntFeature("PrintSwitch", 0x724D) + IntFeature("PaperCode", 8) +
         IntFeature("Memory", 0x1103) + IntFeature("Value2012", 0x2012) + IntFeature("Code299", 0x012B) +
         qvtest::FeatureText("Title", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 257", "*InputType: Text",
                                       "*DataType: STR(16)", "*DefaultOption: \"abc\""}) +
         qvtest::PickFeature("PrinterPreference", {"False", "True"}) + qvtest::TextFeature("DocPropFileName", "");
}

struct Entry {
  uint16_t code, type;
  int32_t value;
};

// A block of integer entries.
std::vector<BYTE> IntBlock(const std::vector<Entry>& entries) {
  // Eight header bytes (count at 0, size of the values at 4), then twelve per entry (code, type,
  // size, offset), then the values. Offsets count from the start of the value area, not of the
  // block. Two entries make 8 + 24 + 8 = 40 bytes.
  std::vector<BYTE> block(8 + 12 * entries.size() + 4 * entries.size(), 0);
  const uint16_t count = static_cast<uint16_t>(entries.size());
  const uint32_t bytes = static_cast<uint32_t>(4 * entries.size());
  std::memcpy(block.data(), &count, 2);
  std::memcpy(block.data() + 4, &bytes, 4);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    BYTE* e = block.data() + 8 + 12 * i;
    const uint32_t size = 4, offset = static_cast<uint32_t>(4 * i);
    std::memcpy(e, &entries[i].code, 2);
    std::memcpy(e + 2, &entries[i].type, 2);
    std::memcpy(e + 4, &size, 4);
    std::memcpy(e + 8, &offset, 4);
    std::memcpy(block.data() + 8 + 12 * entries.size() + 4 * i, &entries[i].value, 4);
  }
  return block;
}

class SettingsBlock : public ::testing::Test {
 protected:
  // A failed start leaves a null session, so each test asserts it first.
  void SetUp() override { session_ = printer_.Begun(); }
  int Int(WORD id) {
    int v = -1;
    return session_->GetManager()->GetIntegerByID(session_->Devmode(), session_->DevmodeLength(), id, &v) == S_OK ? v
                                                                                                                  : -1;
  }
  void SetInt(WORD id, int v) {
    ASSERT_EQ(session_->GetManager()->SetIntegerByID(session_->Devmode(), session_->DevmodeLength(), id, v), S_OK);
  }
  // Class 3 is a set; the tests use 1 to ask for a size and 2 for a get. The second number picks
  // the subject, here 1 for the settings block.
  int32_t Set(const std::vector<BYTE>& block, bool postscript = false) {
    Request set(3, 1, 0, static_cast<uint32_t>(block.size()), block);
    return printer_.Send(*session_, set, postscript);
  }

  // Declared before the session so that it is destroyed after it.
  qvtest::EscapePrinter printer_{Description()};
  std::unique_ptr<Qvpf::AppSettingsSession> session_;
};

TEST_F(SettingsBlock, GetNeedsTheExactSizeAndListsEveryId) {
  ASSERT_TRUE(session_);
  SetInt(0x724B, 3);
  Request size(1, 1, 0, 0);
  ASSERT_EQ(printer_.Send(*session_, size), 1);
  const uint32_t n = size.size();
  ASSERT_GT(n, 8u);
  // One byte too many is refused as well, so a caller has to ask for the size first.
  Request larger(2, 1, 0, n + 1);
  EXPECT_EQ(printer_.Send(*session_, larger), -10);
  Request get(2, 1, 0, n);
  ASSERT_EQ(printer_.Send(*session_, get), 1);
  const std::vector<BYTE> block = get.Data();
  uint16_t count;
  uint32_t value_bytes;
  std::memcpy(&count, block.data(), 2);
  std::memcpy(&value_bytes, block.data() + 4, 4);
  EXPECT_EQ(8u + 12u * count + value_bytes, n);
  // Find the entries of 0x724B (code 0x2030) and of the text ID 257.
  bool found_int = false, found_text = false;
  for (uint16_t i = 0; i < count; ++i) {
    const BYTE* e = block.data() + 8 + 12 * i;
    uint16_t code, type;
    uint32_t vsize, offset;
    std::memcpy(&code, e, 2);
    std::memcpy(&type, e + 2, 2);
    std::memcpy(&vsize, e + 4, 4);
    std::memcpy(&offset, e + 8, 4);
    // Guards the reads below, since the offset comes from the block.
    ASSERT_LE(offset + vsize, value_bytes);
    const BYTE* value = block.data() + 8 + 12 * count + offset;
    if (code == 0x2030) {
      EXPECT_EQ(type, 1);
      int32_t v;
      std::memcpy(&v, value, 4);
      EXPECT_EQ(v, 3);
      found_int = true;
    }
    if (code == 257) {
      EXPECT_EQ(type, 2);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(value)), "abc");
      found_text = true;
    }
  }
  EXPECT_TRUE(found_int);
  EXPECT_TRUE(found_text);
  // The whole block written back changes nothing.
  SetInt(0x724B, 4);
  EXPECT_EQ(Set(block), 1);
  EXPECT_EQ(Int(0x724B), 3);
}

TEST_F(SettingsBlock, SizesAndBoundsAreCheckedBeforeAnyWrite) {
  ASSERT_TRUE(session_);
  EXPECT_EQ(Set(IntBlock({})), 1);  // count 0, size 8
  std::vector<BYTE> block = IntBlock({{0x2030, 1, 5}});
  block.push_back(0);
  EXPECT_EQ(Set(block), -10);  // one byte more than the block
  EXPECT_EQ(Set({0, 0, 0, 0}), -10);
  // Two entries, the second's offset outside the value area: nothing written.
  block = IntBlock({{0x2030, 1, 5}, {0x2030, 1, 6}});
  // The value area has 8 bytes, so offset 8 plus 4 bytes runs past it. The patched position is 8
  // for the header, 12 for the first entry and 8 into the second. The first entry is valid, yet
  // 0x724B stays 0: the whole block is checked before the first write.
  const uint32_t bad = 8;
  std::memcpy(block.data() + 8 + 12 + 8, &bad, 4);
  EXPECT_EQ(Set(block), -10);
  EXPECT_EQ(Int(0x724B), 0);
  // A count that with the value bytes overflows 32 bits.
  block = IntBlock({});
  // With a count of 0 the sum is 8 + 0xFFFFFFF8, which wraps to 0 in 32 bits.
  const uint32_t huge = 0xFFFFFFF8u;
  std::memcpy(block.data() + 4, &huge, 4);
  EXPECT_EQ(Set(block), -10);
}

TEST_F(SettingsBlock, PrintValueNeedsTheSwitchAndPaperIsWrittenLast) {
  ASSERT_TRUE(session_);
  SetInt(0x010E, 2);
  // With code 9490 in the block, the 6 goes into 0x010E and the 2 it held before turns up in
  // 0x724B. Without that code, below, the 6 is dropped and both IDs keep their values.
  EXPECT_EQ(Set(IntBlock({{270, 1, 6}, {9490, 1, 1}})), 1);
  EXPECT_EQ(Int(0x010E), 6);
  EXPECT_EQ(Int(0x724B), 2);
  SetInt(0x010E, 2);
  SetInt(0x724B, 0);
  EXPECT_EQ(Set(IntBlock({{270, 1, 6}})), 1);
  EXPECT_EQ(Int(0x010E), 2);  // put back
  EXPECT_EQ(Int(0x724B), 0);
  // 3 is outside 4 to 9: an ordinary write.
  EXPECT_EQ(Set(IntBlock({{270, 1, 3}})), 1);
  EXPECT_EQ(Int(0x010E), 3);
  // Code 8 first, then another write of ID 8 through its code: 8 wins.
  EXPECT_EQ(Set(IntBlock({{8, 1, 11}, {8, 1, 12}, {0x2030, 1, 1}})), 1);
  EXPECT_EQ(Int(8), 12);
}

TEST_F(SettingsBlock, UnidrvSkipsTheCurrentMemory) {
  ASSERT_TRUE(session_);
  SetInt(0x1103, 7);
  SetInt(0x2012, 9);
  // Equal values are skipped for Unidrv; the PostScript driver writes them.
  // A changed value is written for both.
  EXPECT_EQ(Set(IntBlock({{803, 1, 8}, {1428, 1, 9}})), 1);
  EXPECT_EQ(Int(0x1103), 8);
  EXPECT_EQ(Int(0x2012), 9);
  EXPECT_EQ(Set(IntBlock({{803, 1, 8}}), true), 1);
  EXPECT_EQ(Int(0x1103), 8);
}

TEST_F(SettingsBlock, CodeLists) {
  ASSERT_TRUE(session_);
  Request size4(1, 14, 4, 0);
  EXPECT_EQ(printer_.Send(*session_, size4), 1);
  EXPECT_EQ(size4.size(), 8u);
  Request get4(2, 14, 4, 8);
  EXPECT_EQ(printer_.Send(*session_, get4), 1);
  // Four 16-bit codes, low byte first: 0x0221 to 0x0224.
  EXPECT_EQ(get4.Data(), (std::vector<BYTE>{0x21, 0x02, 0x22, 0x02, 0x23, 0x02, 0x24, 0x02}));
  // A short buffer gives -5, while the unknown kind 7 gives -10 for its size and -12 for its data.
  Request small(2, 14, 4, 7);
  EXPECT_EQ(printer_.Send(*session_, small), -5);
  Request size7(1, 14, 7, 0);
  EXPECT_EQ(printer_.Send(*session_, size7), -10);
  Request get7(2, 14, 7, 8);
  EXPECT_EQ(printer_.Send(*session_, get7), -12);
  // Kind 2: those of its nine codes whose IDs are served, in list order; the
  // description maps ID 0x012B (code 299).
  Request size2(1, 14, 2, 0);
  EXPECT_EQ(printer_.Send(*session_, size2), 1);
  Request get2(2, 14, 2, size2.size());
  EXPECT_EQ(printer_.Send(*session_, get2), 1);
  std::vector<uint16_t> codes(size2.size() / 2);
  std::memcpy(codes.data(), get2.data(), size2.size());
  const std::vector<uint16_t> nine = {297, 299, 300, 301, 302, 303, 304, 455, 456};
  EXPECT_NE(std::find(codes.begin(), codes.end(), 299), codes.end());
  EXPECT_EQ(std::find(codes.begin(), codes.end(), 297), codes.end());
  // Each search starts at the last hit, not at the beginning, so a code out of list order runs to
  // the end and fails.
  auto at = nine.begin();
  for (uint16_t code : codes) {
    at = std::find(at, nine.end(), code);
    EXPECT_NE(at, nine.end()) << code;
  }
}

// A DEVMODE whose private section is only its header cannot hold the
// settings: the set is refused and the session keeps working on its own copy.
TEST_F(SettingsBlock, AHeaderOnlySectionIsRefusedAndTheSessionGoesOn) {
  ASSERT_TRUE(session_);
  const DWORD length = session_->DevmodeLength();
  Request get(2, 2, 0, length);
  ASSERT_EQ(printer_.Send(*session_, get), 1);
  std::vector<BYTE> data = get.Data();
  const std::vector<BYTE> before = data;
  BYTE* section = Qvpf::FindPrivateDevmodeSection(reinterpret_cast<DEVMODEW*>(data.data()), Qvpf::kCoreKindUnidrv);
  ASSERT_NE(section, nullptr);
  // Cuts the recorded section size down to its 32 header bytes. The request's own length stays
  // right, so the section itself has to be the reason for the refusal.
  ASSERT_TRUE(Qvpf::WritePrivateDevmodeHeaderWords(section, 32));
  Request header_only(3, 2, 0, length, data);
  EXPECT_EQ(printer_.Send(*session_, header_only), -10);

  EXPECT_EQ(Set(IntBlock({{0x2030, 1, 7}})), 1);
  EXPECT_EQ(Int(0x724B), 7);
  Request again(2, 2, 0, length);
  ASSERT_EQ(printer_.Send(*session_, again), 1);
  const std::vector<BYTE> after = again.Data();
  const BYTE* kept =
      Qvpf::FindPrivateDevmodeSection(reinterpret_cast<const DEVMODEW*>(after.data()), Qvpf::kCoreKindUnidrv);
  ASSERT_NE(kept, nullptr);
  // Both copies have the same length, so the section's offset in one finds it in the other. Equal
  // sizes show that the cut header did not reach the session.
  EXPECT_EQ(Qvpf::ReadPrivateDevmodeHeader(kept, 32)->size,
            Qvpf::ReadPrivateDevmodeHeader(before.data() + (kept - after.data()), 32)->size);
  Request end(0, 1002, 0, 0);
  EXPECT_EQ(printer_.Send(*session_, end), 1);
}

}  // namespace
