// The private devmode section: version words, section sizes, finding the
// section in a whole DEVMODE, the fresh header and carrying sections of
// other versions over.
#include "settings/private_devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/profile.h"
#include "settings/store_test_util.h"

namespace {

using Qvpf::PrivateDevmodeCarry;

TEST(PrivateDevmode, VersionStringsCountComponentsFollowedByADot) {
  struct Case {
    const char* text;
    DWORD word;
  } cases[] = {
      {"6.12.4.1", 0x6C040000},
      {"6.12.4.1.", 0x6C040001},
      {"6.0.0.0", 0x60000000},
      {"6.5.0.0", 0x65000000},
      {"6.5.", 0x65000000},
      {"", 0},
      {"7", 0},
      {"1.2.3.4.5.", 0x12030004},
      {"17.31.256.65537.", 0x1F000001},  // bits above each field's width are lost
      {"6x.1y.", 0x61000000},            // leading digits only
  };
  for (const Case& c : cases) EXPECT_EQ(Qvpf::VersionStringToDword(c.text), c.word) << c.text;
}

// The header takes 32 bytes, and the sum is rounded up, not the data alone: 37 + 32 = 69 becomes
// 72, while 40 + 32 = 72 stays as it is.
TEST(PrivateDevmode, SectionSizeIsHeaderAndDataRoundedToFour) {
  struct Case {
    DWORD data;
    DWORD section;
  } cases[] = {{37, 72}, {40, 72}, {0, 32}, {1, 36}, {41, 76}};
  for (const Case& c : cases) EXPECT_EQ(Qvpf::PrivateDevmodeSectionSize(c.data), c.section) << c.data;
}

TEST(PrivateDevmode, FreshHeaderKeepsModelIdUnlessGiven) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.country_code = 49;  // outside the letter-paper region
  // The profile has to be set before the header is written, because byte 29 of the header follows
  // the country code: 0 for 49 here, 1 for country 1 below.
  plat::SetSystemProfile(profile);
  // The 0xEE fill shows which bytes the writer leaves alone: the model id at 24 to 27 when none is
  // given, bytes 30 and 31, and all from 32 on.
  std::vector<BYTE> section(40, 0xEE);
  ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(section.data(), 40, std::nullopt));
  // Little-endian words in order: size, signature, version 0x6C040000, then a copy of each in the
  // same order.
  const BYTE expected[] = {40,   0,    0,    0,    0x46, 0x50, 0x56, 0x51, 0,    0,    4,    0x6C, 40, 0, 0,    0,
                           0x46, 0x50, 0x56, 0x51, 0,    0,    4,    0x6C, 0xEE, 0xEE, 0xEE, 0xEE, 1,  0, 0xEE, 0xEE};
  EXPECT_EQ(std::vector<BYTE>(section.begin(), section.begin() + 32), std::vector<BYTE>(expected, expected + 32));
  EXPECT_EQ(section[32], 0xEE);  // the feature block is not touched

  profile.country_code = 1;
  plat::SetSystemProfile(profile);
  // The same buffer is written again, this time with a model id, which lands as a little-endian
  // word at byte 24: 0x7B5 becomes B5 07 00 00.
  ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(section.data(), 40, 0x7B5));
  EXPECT_EQ(section[24], 0xB5);
  EXPECT_EQ(section[25], 0x07);
  EXPECT_EQ(section[26], 0);
  EXPECT_EQ(section[29], 1);
  // The buffer still has 40 bytes, so the refusal comes from the size argument alone: 31 is one
  // short of a header.
  EXPECT_FALSE(Qvpf::WriteFreshPrivateDevmodeHeader(section.data(), 31, std::nullopt));

  // A merge rewrites the six words only.
  std::vector<BYTE> merged(36, 0xEE);
  ASSERT_TRUE(Qvpf::WritePrivateDevmodeHeaderWords(merged.data(), 36));
  EXPECT_EQ(merged[0], 36);
  EXPECT_EQ(merged[12], 36);
  EXPECT_EQ(merged[20], 0);
  EXPECT_EQ(merged[23], 0x6C);
  EXPECT_EQ(std::vector<BYTE>(merged.begin() + 24, merged.end()), std::vector<BYTE>(12, 0xEE));
}

// A DEVMODE of dmSize 220 with `extra` bytes of driver data, the offset word
// `word` at `word_at` of the driver data (when it fits) and a section of
// `size` and `signature` at `offset`.
std::vector<BYTE> MakeDevmode(WORD extra, std::size_t word_at, WORD word, WORD offset, DWORD size, DWORD signature) {
  // The 300 spare bytes lie past what dmDriverExtra declares. They keep the writes below inside
  // the vector when a case puts its section outside the driver data, as with extra 10 and offset
  // 40.
  std::vector<BYTE> bytes(220 + extra + 300, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = 220;
  dm->dmDriverExtra = extra;
  BYTE* area = bytes.data() + 220;
  std::memcpy(area + offset, &size, 4);
  std::memcpy(area + offset + 4, &signature, 4);
  // With extra 10 and 116 the word just fits and is written. The PostScript case still expects its
  // section at 0, not at the 40 the word names, so a word that ends exactly at the end of the
  // driver data is not used.
  if (word_at + 2 <= extra) std::memcpy(area + word_at, &word, 2);
  return bytes;
}

TEST(PrivateDevmode, SectionIsFoundOnlyWhenItLiesInsideTheDriverData) {
  constexpr DWORD kSig = Qvpf::kPrivateDevmodeSignature;
  struct Case {
    const char* what;
    int kind;
    WORD extra;
    std::size_t word_at;
    WORD word;
    WORD offset;
    DWORD size;
    DWORD signature;
    long found_at;  // offset in the driver data, -1 for none
  } cases[] = {
      {"Unidrv offset word", 0, 200, 8, 40, 40, 72, kSig, 40},
      {"Unidrv, extra 10: offset 0, no room", 0, 10, 8, 40, 40, 72, kSig, -1},
      {"PostScript offset word", 1, 200, 114, 120, 120, 80, kSig, 120},
      {"PostScript, extra 116: offset 0", 1, 116, 114, 40, 0, 116, kSig, 0},
      {"wrong signature", 0, 200, 8, 40, 40, 72, 0x12345678, -1},
      {"size beyond the driver data", 0, 200, 8, 40, 40, 161, kSig, -1},
      {"size fills the driver data", 0, 200, 8, 40, 40, 160, kSig, 40},
      {"size below a header", 0, 200, 8, 40, 40, 31, kSig, -1},
      {"header beyond the driver data", 0, 200, 8, 170, 170, 32, kSig, -1},
      {"another core kind", 2, 200, 8, 40, 40, 72, kSig, -1},
  };
  // The limits follow from offset plus size against the driver data: 40 + 160 = 200 just fits, 40
  // + 161 does not, and a bare header at 170 would end at 202.
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = MakeDevmode(c.extra, c.word_at, c.word, c.offset, c.size, c.signature);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    const BYTE* found = Qvpf::FindPrivateDevmodeSection(dm, c.kind);
    if (c.found_at < 0) {
      EXPECT_EQ(found, nullptr) << c.what;
    } else {
      // The result points into the caller's own buffer, so it is usable only as long as that
      // buffer lives.
      EXPECT_EQ(found, bytes.data() + 220 + c.found_at) << c.what;
    }
  }
  EXPECT_EQ(Qvpf::FindPrivateDevmodeSection(static_cast<DEVMODEW*>(nullptr), 0), nullptr);
}

// A section of `size` bytes with the version and size copy given, bytes from
// 24 on numbered 24, 25, ...
std::vector<BYTE> OldSection(DWORD size, DWORD version, DWORD size_copy, DWORD model_id, bool copies = true) {
  std::vector<BYTE> bytes(size, 0);
  for (DWORD i = 24; i < size; ++i) bytes[i] = static_cast<BYTE>(i);
  const DWORD sig = Qvpf::kPrivateDevmodeSignature;
  // Clearing only the signature copy is enough to make a header count as 5.0; the version copy at
  // byte 20 is still written.
  const DWORD sig_copy = copies ? sig : 0;
  std::memcpy(bytes.data(), &size, 4);
  std::memcpy(bytes.data() + 4, &sig, 4);
  std::memcpy(bytes.data() + 8, &version, 4);
  std::memcpy(bytes.data() + 12, &size_copy, 4);
  std::memcpy(bytes.data() + 16, &sig_copy, 4);
  std::memcpy(bytes.data() + 20, &version, 4);
  // This overwrites the numbered bytes 24 to 27, so it has to come after the fill loop.
  if (size >= 28) std::memcpy(bytes.data() + 24, &model_id, 4);
  return bytes;
}

std::vector<BYTE> FreshSection(DWORD size, DWORD model_id) {
  std::vector<BYTE> bytes(size, 0xDD);
  // EXPECT is used because the fatal ASSERT macros need a function that returns void.
  EXPECT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(bytes.data(), size, model_id));
  return bytes;
}

// The carry depends on version, sizes and model id together. A 6.3 section needs 4 bytes more in
// the output, so 100 goes into 104 but not into 100. A 6.5 section needs the same model id, and
// the size copy must lie between 24 and the section's size.
TEST(PrivateDevmode, OlderSectionsAreCarriedOverByTheirVersion) {
  struct Case {
    const char* what;
    DWORD in_size, version, size_copy, in_model;
    bool copies;
    DWORD out_size, out_model;
    PrivateDevmodeCarry result;
  } cases[] = {
      {"6.3 into 104", 100, 0x63000000, 100, 0, true, 104, 7, PrivateDevmodeCarry::kShifted},
      {"6.3 into 100", 100, 0x63000000, 100, 0, true, 100, 7, PrivateDevmodeCarry::kNothing},
      {"6.5 same model", 80, 0x65000000, 80, 7, true, 80, 7, PrivateDevmodeCarry::kSameLayout},
      {"6.5 other model", 80, 0x65000000, 80, 8, true, 80, 7, PrivateDevmodeCarry::kNothing},
      {"6.12 longer than output", 84, 0x6C040000, 84, 7, true, 80, 7, PrivateDevmodeCarry::kNothing},
      {"5.x", 80, 0x51000000, 80, 7, true, 80, 7, PrivateDevmodeCarry::kNothing},
      {"no copies counts as 5.0", 80, 0x65000000, 80, 7, false, 80, 7, PrivateDevmodeCarry::kNothing},
      {"below 1.0", 40, 0x01000000, 40, 7, true, 80, 7, PrivateDevmodeCarry::kRegionBytes},
      {"size copy below 24", 80, 0x65000000, 20, 7, true, 80, 7, PrivateDevmodeCarry::kNothing},
      {"size copy beyond size", 80, 0x65000000, 81, 7, true, 80, 7, PrivateDevmodeCarry::kNothing},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> in = OldSection(c.in_size, c.version, c.size_copy, c.in_model, c.copies);
    std::vector<BYTE> out = FreshSection(c.out_size, c.out_model);
    // Taken after the fresh header is written, so that every byte the carry should leave alone can
    // be compared with it.
    const std::vector<BYTE> before = out;
    EXPECT_EQ(Qvpf::CarryOverPrivateDevmode(in.data(), c.in_size, out.data(), c.out_size), c.result) << c.what;
    switch (c.result) {
      case PrivateDevmodeCarry::kShifted:
        // The old data moves up by 4 to clear the model id word: bytes 24 to 99 land at 28 to 103,
        // and the output keeps its own header and model id in bytes 0 to 27.
        for (DWORD i = 24; i < c.size_copy; ++i) ASSERT_EQ(out[i + 4], in[i]) << c.what << " at " << i;
        EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 28),
                  std::vector<BYTE>(before.begin(), before.begin() + 28));
        break;
      case PrivateDevmodeCarry::kSameLayout:
        EXPECT_EQ(std::vector<BYTE>(out.begin() + 24, out.end()), std::vector<BYTE>(in.begin() + 24, in.end()));
        break;
      case PrivateDevmodeCarry::kRegionBytes:
        // Input bytes hold their own position, so 28 and 29 here prove that these two came from
        // the old section, from the same place.
        EXPECT_EQ(out[28], 28);
        EXPECT_EQ(out[29], 29);
        EXPECT_EQ(std::vector<BYTE>(out.begin() + 30, out.end()), std::vector<BYTE>(before.begin() + 30, before.end()));
        break;
      default:
        // A refused carry leaves the output as the fresh section it was, down to the last byte.
        EXPECT_EQ(out, before) << c.what;
    }
  }
  // A foreign section and an input that claims more bytes than it has.
  std::vector<BYTE> out = FreshSection(80, 7);
  // All zeros means no signature, which is reported as kForeign and so kept apart from a section
  // that is recognised but not carried.
  std::vector<BYTE> foreign(80, 0);
  EXPECT_EQ(Qvpf::CarryOverPrivateDevmode(foreign.data(), 80, out.data(), 80), PrivateDevmodeCarry::kForeign);
  std::vector<BYTE> in = OldSection(80, 0x65000000, 80, 7);
  // The signature is good here, but the section states 80 bytes and the caller vouches for 79, so
  // the result is kNothing.
  EXPECT_EQ(Qvpf::CarryOverPrivateDevmode(in.data(), 79, out.data(), 80), PrivateDevmodeCarry::kNothing);
}

TEST(PrivateDevmode, CurrentSectionsMatchInEveryBit) {
  std::vector<BYTE> section = FreshSection(72, 1);
  EXPECT_TRUE(Qvpf::IsCurrentPrivateDevmode(section.data(), 72, 72));
  // The section's size must equal the expected one; a valid header of 72 bytes does not pass for
  // 76.
  EXPECT_FALSE(Qvpf::IsCurrentPrivateDevmode(section.data(), 72, 76));
  // Byte 8 is the lowest byte of the version word, so a difference in the last field alone already
  // makes the section not current.
  section[8] = 1;  // version 0x6C040001
  EXPECT_FALSE(Qvpf::IsCurrentPrivateDevmode(section.data(), 72, 72));
  EXPECT_FALSE(Qvpf::IsCurrentPrivateDevmode(section.data(), 31, 72));
}

// Both hexadecimal and decimal text are read. Text that is no number gives the same empty result
// as a missing entry, not 0, and an empty id is what makes the fresh header leave its model id
// bytes as they are.
TEST(PrivateDevmode, ModelIdIsReadAsAnUnsignedNumber) {
  struct Case {
    const char* text;
    std::optional<DWORD> id;
  } cases[] = {{"*ModelID: 0x7B5\n", 0x7B5},
               {"*ModelID: 1968\n", 1968},
               {"*ModelID: model\n", std::nullopt},
               {"*Feature: A\n{\n  *Option: X\n}\n", std::nullopt}};
  for (const Case& c : cases) {
    auto description = qvtest::MakeDescription(c.text);
    EXPECT_EQ(Qvpf::ReadModelId(description.get()), c.id) << c.text;
  }
}

}  // namespace
