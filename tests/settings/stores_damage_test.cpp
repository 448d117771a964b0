// Damaged stored data: cached layouts, package tables, private devmode
// sections and document-properties files, damaged by a seeded generator and
// read back in buffers of their exact size (the sanitizers catch a read
// outside them).  A table that fails its checks is not used: the layout of
// the description and the defaults apply.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/string_codec.h"
#include "settings/preservation_nondev.h"
#include "settings/preservation_stores.h"
#include "settings/private_devmode.h"
#include "settings/store_test_util.h"

namespace {

using Qvpf::CPreservation;
using Qvpf::FeatureDataCacheEntry;
using Qvpf::SettingsKind;
using Qvpf::StoreMedium;
using qvtest::FeatureText;

// Each test first lets the store code produce valid bytes, then in every round damages a fresh
// copy of them and hands it back through the same stores, so damage does not add up from round to
// round. Description, test printer and random generator belong to the fixture, which gtest builds
// anew for each test; a test therefore starts from the same seed whatever ran before it. The
// stores are initialised first, because their data size and value offsets decide how large the
// buffers are and which reads are allowed.
constexpr int kRounds = 400;
// Describe gives this hash to the description, and the cache test writes the same four bytes as
// FeatureDataCache_ID. The two agree in every round, so the table is the only part that differs.
constexpr int kSourceHash = 0x5EED;

// Mixes element types and counts, so that value sizes and offsets differ and a shifted offset
// shows. The kind goes into each feature, which lets one set serve both OEMDM and OEMDM_MUST.
std::string Features(const char* kind) {
  const std::string oem = std::string("*OEMDataType: ") + kind;
  return FeatureText("Letter", {oem, "*InputType: PickOne", "*DataType: SHORT", "*DMOrder: 2"},
                     {"A", "B|*Value: 7", "C"}) +
         FeatureText("Name", {oem, "*DataType: STR(12)", "*DMOrder: 1", "*DefaultOption: \"nm\""}) +
         FeatureText("Bytes", {oem, "*DataType: BYTE(6)", "*DefaultOption: 010203040506"}) +
         FeatureText("Ratio", {oem, "*DataType: DOUBLE", "*DefaultOption: 1.5"}) +
         FeatureText("Code", {oem, "*DataType: CHAR(3)", "*DefaultOption: ab"}) +
         FeatureText("Secret", {oem, "*DataType: STR(8)", "*Security: Encrypt", "*DefaultOption: \"s\""}) +
         FeatureText("Count", {oem, "*DefaultOption: 4"});
}

// Flips, overwrites, cuts or extends the bytes.
void Damage(std::vector<BYTE>& bytes, std::mt19937& random) {
  // The distribution runs over int because the standard does not allow character types such as
  // BYTE here; the callers cast the result.
  std::uniform_int_distribution<int> byte(0, 255);
  // Damage is likely but not certain: an overwrite may hit the same value, an extension may add 0
  // bytes, and a number needs at least 4 bytes to land in. A caller must not assume that the
  // result differs from the input.
  switch (random() % 5) {
    case 0:  // a few random bytes
      for (int i = 0; i < 3 && !bytes.empty(); ++i) bytes[random() % bytes.size()] = static_cast<BYTE>(byte(random));
      break;
    case 1:  // a flipped bit
      if (!bytes.empty()) bytes[random() % bytes.size()] ^= static_cast<BYTE>(1u << (random() % 8));
      break;
    case 2:  // cut short
      // The new length is below the old one, so 8 bytes become 0 to 7. An empty result is possible
      // and callers have to cope with it.
      bytes.resize(bytes.empty() ? 0 : random() % bytes.size());
      break;
    case 3:  // longer, with random bytes
      for (int i = 0, n = static_cast<int>(random() % 40); i < n; ++i) bytes.push_back(static_cast<BYTE>(byte(random)));
      break;
    default:  // a large little-endian number somewhere
      if (bytes.size() >= 4) {
        // All ones is -1 when read as signed and wraps an unsigned 32-bit sum: 0xFFFFFFFF + 8
        // gives 7, which a careless offset plus size check would accept.
        const DWORD value = random() % 2 ? 0xFFFFFFFFu : static_cast<DWORD>(random());
        // There are size - 3 start positions, so the last one still leaves room for four bytes;
        // with exactly 4 bytes only position 0 remains. The position may be unaligned, hence
        // memcpy.
        std::memcpy(bytes.data() + (random() % (bytes.size() - 3)), &value, 4);
      }
  }
}

class Damaged : public ::testing::Test {
 protected:
  // The vector owns the description and the caller gets a plain pointer. It stays valid when the
  // vector grows, since only the unique_ptr moves, and ends with the fixture.
  Qvpf::CDeviceDescription_PlugIn_bin* Describe(const char* kind) {
    descriptions_.push_back(qvtest::MakeDescription(Features(kind)));
    descriptions_.back()->SetSourceHash(kSourceHash);
    return descriptions_.back().get();
  }
  // Every value of the store reads from a block of exactly the data size.
  static void ReadAll(CPreservation& store, std::vector<BYTE>& block) {
    for (const auto& [keyword, value] : store.Values()) {
      // An ASSERT needs a function returning void and leaves only ReadAll, so the caller's loop
      // goes on after a failure here.
      ASSERT_LE(value->GetOffset() + value->GetSize(), store.GetDataSize()) << keyword;
      // The result of the read is dropped on purpose: damaged bytes may be refused, and only where
      // the read goes matters.
      const char* text = nullptr;
      (void)store.GetValue(block, keyword.c_str(), &text);
    }
  }

  // Stores are locals of the test body and are gone before these members are destroyed, so printer
  // and descriptions outlast them.
  qvtest::TestPrinter printer_;
  std::vector<std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin>> descriptions_;
  // The fixed seed lets a reported round be replayed. The generator's numbers are set by the
  // standard, those of uniform_int_distribution are not, so another standard library may give
  // other bytes.
  std::mt19937 random_{20240611};
};

TEST_F(Damaged, CachedLayoutsAreUsedOnlyWhenSound) {
  Qvpf::CDeviceDescription_PlugIn* description = Describe("OEMDM_MUST");
  Qvpf::CPreservation_Devmode reference;
  // Runs before any damaged table is stored, so its size and offsets can serve as the expected
  // fallback layout.
  ASSERT_TRUE(reference.Initialize(description, printer_.get(), "OEMDM_MUST", nullptr, nullptr, true));
  const std::vector<BYTE> sound = qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_Devmode")->data;
  std::vector<BYTE> id(4);
  std::memcpy(id.data(), &kSourceHash, 4);
  plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"FeatureDataCache_ID", REG_BINARY,
                                id);
  int rejected = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<BYTE> table = sound;
    Damage(table, random_);
    plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"FeatureDataCache_Devmode",
                                  REG_BINARY, table);
    std::vector<FeatureDataCacheEntry> entries;
    // Calling the table reader directly tells what the store below has to do with the same bytes.
    // A table cut to nothing counts as rejected without a call.
    const bool accepted =
        !table.empty() && Qvpf::ReadFeatureDataCacheEntries(table.data(), static_cast<DWORD>(table.size()), description,
                                                            std::nullopt, entries);
    Qvpf::CPreservation_Devmode store;
    ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM_MUST", nullptr, nullptr, false));
    if (!accepted) {
      ++rejected;
      // The description's layout.
      ASSERT_EQ(store.GetDataSize(), reference.GetDataSize()) << round;
      for (const auto& [keyword, value] : reference.Values()) {
        // Offsets are compared as well as the total, because two values that changed places would
        // leave the size equal.
        ASSERT_EQ(store.FindValue(keyword)->GetOffset(), value->GetOffset()) << keyword << " in round " << round;
      }
    }
    std::vector<BYTE> block(store.GetDataSize());
    // An accepted table may describe no data at all; then there is no block to set or read.
    if (block.empty()) continue;
    ASSERT_TRUE(store.SetBlock(block.data(), static_cast<DWORD>(block.size())));
    ReadAll(store, block);
  }
  // Keeps the test from passing idly: more than 100 of the 400 rounds must have gone through the
  // fallback check.
  EXPECT_GT(rejected, kRounds / 4);
}

TEST_F(Damaged, PackageTablesDecodeOnlyWhenSound) {
  Qvpf::CDeviceDescription_PlugIn* description = Describe("OEMDM");
  CPreservation store;
  ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
  const std::vector<BYTE> current = qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_NonDev")->data;
  std::vector<BYTE> old;
  // Entries of 12 bytes follow 8 leading bytes. The bound drops an incomplete tail: a table of 32
  // bytes yields entries at 8 and 20.
  for (std::size_t at = 8; at + 12 <= current.size(); at += 12) {
    FeatureDataCacheEntry entry;
    std::memcpy(&entry, current.data() + at, 12);
    std::vector<BYTE> record(32, 0);
    // Rebuilds the older 32-byte record from the packed entry. The low six flag bits become a
    // field of their own and the two top bits become bytes 28 and 29: flags 0xC3 give 3, 1 and 1.
    // The four fields fill bytes 12 to 27; the rest stays zero.
    const DWORD fields[4] = {DWORD{entry.flags} & 0x3Fu, entry.element_size, entry.count, entry.offset};
    std::memcpy(record.data() + 12, fields, 16);
    record[28] = (entry.flags & 0x80) ? 1 : 0;
    record[29] = (entry.flags & 0x40) ? 1 : 0;
    old.insert(old.end(), record.begin(), record.end());
  }
  std::vector<std::u16string> names;
  for (const auto& [keyword, value] : store.Values()) {
    names.push_back(Qvpf::Utf8ToWide(Qvpf::ScrambleAndEncodeBase64(keyword)));
  }
  // The keyword list follows block order, not the store's map order: only
  // the count matters here.
  for (int round = 0; round < kRounds; ++round) {
    // Odd rounds take the older records and even ones the current table, 200 rounds each.
    std::vector<BYTE> table = round % 2 ? old : current;
    Damage(table, random_);
    std::vector<std::u16string> keywords = names;
    if (!store.CreatePackageValues(description, keywords, table.data(), static_cast<DWORD>(table.size()))) continue;
    for (const auto& [keyword, value] : store.PackageValues()) {
      ASSERT_LE(value->GetOffset() + value->GetSize(), store.GetPackageDataSize()) << round;
      // Allocated anew for each value at exactly the package size, so a read past the end leaves
      // the heap block.
      std::vector<BYTE> block(store.GetPackageDataSize());
      const char* text = nullptr;
      (void)value->GetOption(block, &text);
    }
  }
}

TEST_F(Damaged, PrivateSectionsAreFoundAndCarriedOnlyInsideTheirBuffers) {
  Qvpf::CDeviceDescription_PlugIn* description = Describe("OEMDM_MUST");
  Qvpf::CPreservation_Devmode store;
  ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM_MUST", nullptr, nullptr, false));
  const DWORD size = Qvpf::PrivateDevmodeSectionSize(store.GetDataSize());
  std::vector<BYTE> section(size, 0);
  ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(section.data(), size, 0x7B5));
  // The store's block starts behind the 32 header bytes of the section. The calls below pass an
  // empty span and rely on this block, so it must be set first.
  ASSERT_TRUE(store.SetBlock(section.data() + 32, size - 32));
  for (const auto& [keyword, value] : store.Values()) {
    std::u16string text;
    ASSERT_TRUE(store.ReadDefaultValue(Qvpf::Utf8ToWide(keyword), text));
    ASSERT_EQ(store.SetValue({}, keyword.c_str(), Qvpf::WideToUtf8(text).c_str()), S_OK) << keyword;
  }
  for (int round = 0; round < kRounds; ++round) {
    // A whole DEVMODE of exactly dmSize + dmDriverExtra bytes.
    std::vector<BYTE> extra(16, 0);
    // The section follows 16 leading bytes, and bytes 8 and 9 of those hold its offset. Damage may
    // hit this offset as well as the section.
    const WORD offset = 16;
    std::memcpy(extra.data() + 8, &offset, 2);
    extra.insert(extra.end(), section.begin(), section.end());
    Damage(extra, random_);
    // dmDriverExtra is a WORD. Without the limit, 0x10005 bytes would be recorded as 5 and no
    // longer match the buffer.
    if (extra.size() > 0xFFFF) extra.resize(0xFFFF);
    std::vector<BYTE> devmode(sizeof(DEVMODEW) + extra.size());
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = static_cast<WORD>(extra.size());
    std::memcpy(devmode.data() + sizeof(DEVMODEW), extra.data(), extra.size());
    BYTE* found = Qvpf::FindPrivateDevmodeSection(dm, Qvpf::kCoreKindUnidrv);
    if (found) {
      // A section begins with its own size, which may be damaged too; one that is found must still
      // end inside the DEVMODE.
      DWORD found_size = 0;
      std::memcpy(&found_size, found, 4);
      ASSERT_LE(found + found_size, devmode.data() + devmode.size()) << round;
      // The store reads the found block in place.
      std::span<BYTE> block = Qvpf::FeatureBlockOfSection(found);
      // A section can be accepted and yet be shorter than the store's layout; it is read only when
      // the whole layout fits.
      if (block.size() >= store.GetDataSize()) {
        for (const auto& [keyword, value] : store.Values()) {
          const char* text = nullptr;
          (void)store.GetValue(block, keyword.c_str(), &text);
        }
      }
    }
    // Carried into a fresh section: whatever comes over, the header stays.
    std::vector<BYTE> in(section);
    Damage(in, random_);
    std::vector<BYTE> out(size, 0);
    ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(out.data(), size, 0x7B5));
    // A source cut to nothing is passed as null with size 0, so that case is covered too.
    Qvpf::CarryOverPrivateDevmode(in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()), out.data(), size);
    ASSERT_TRUE(Qvpf::IsCurrentPrivateDevmode(out.data(), size, size)) << round;
  }
}

TEST_F(Damaged, DocumentPropertiesFilesGiveValuesOrDefaults) {
  Qvpf::CDeviceDescription_PlugIn* description = Describe("OEMDM");
  Qvpf::CPreservation_NonDev store;
  ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, false));
  std::vector<BYTE> block(store.GetDataSize());
  ASSERT_TRUE(store.SetBlock(block.data(), static_cast<DWORD>(block.size())));
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns a path ending in a backslash, so the name is appended directly.
  const std::u16string path = std::u16string(temp) + u"ddm7.tmp";
  // Save and Load are given no path; the property has to be set before either is called.
  store.SetProperty(Qvpf::kPropertyDocPropFileName, path);
  for (const auto& [keyword, value] : store.Values()) {
    std::u16string text;
    ASSERT_TRUE(store.ReadDefaultValue(Qvpf::Utf8ToWide(keyword), text));
    ASSERT_EQ(store.SetValue({}, keyword.c_str(), Qvpf::WideToUtf8(text).c_str()), S_OK) << keyword;
  }
  store.Save(printer_.get(), StoreMedium::DocPropFile);
  const std::string saved = qvtest::ReadWindowsFile(path);
  // With an empty file the rounds would have nothing to damage and would prove little.
  ASSERT_FALSE(saved.empty());
  for (int round = 0; round < kRounds; ++round) {
    std::vector<BYTE> file(saved.begin(), saved.end());
    Damage(file, random_);
    // A second pass combines kinds of damage, such as a file cut short and then extended with
    // random bytes.
    Damage(file, random_);
    qvtest::WriteWindowsFile(path, std::string(file.begin(), file.end()));
    // The same store loads every round, so values may carry over from earlier ones. That is why
    // only the success of the reads is checked, not their text.
    store.Load(printer_.get(), StoreMedium::DocPropFile, SettingsKind::DocumentPropertiesFile);
    for (const auto& [keyword, value] : store.Values()) {
      const char* text = nullptr;
      // A text the file spoils is refused by the value and the block keeps
      // what it had: every read still answers.
      ASSERT_EQ(store.GetValue({}, keyword.c_str(), &text), S_OK) << keyword << " in round " << round;
    }
  }
}

}  // namespace
