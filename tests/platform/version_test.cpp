/*
 * Builds a version resource block in memory and reads it back with the version API, both directly
 * and through a resource file written to a Windows path. The tests share one sample block, and the
 * damaged variants are made by overwriting its length fields, so the offsets used there depend on
 * the sample's layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/paths.h"
#include "support/version_block.h"

namespace {

using qvtest::BlockWriter;

// Blocks are made from the inside out, because a parent is given its finished children as bytes.
std::vector<BYTE> SampleVersion() {
  BlockWriter w;
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwFileVersionMS = 0x0006000C;  // 6.12
  fixed.dwFileVersionLS = 0x00040001;  // .4.1
  std::vector<BYTE> fixed_bytes(sizeof fixed);
  std::memcpy(fixed_bytes.data(), &fixed, sizeof fixed);
  const auto version = w.Make(u"FileVersion", BlockWriter::Text(u"6.12.4.1"), true, {});
  const auto name = w.Make(u"ProductName", BlockWriter::Text(u"QV Driver"), true, {});
  const auto table = w.Make(u"040904B0", {}, true, {version, name});
  const auto strings = w.Make(u"StringFileInfo", {}, true, {table});
  // Two little-endian words, 0x0409 and 0x04B0, the same pair that the string table's key spells
  // out.
  const auto translation = w.Make(u"Translation", {0x09, 0x04, 0xB0, 0x04}, false, {});
  const auto vars = w.Make(u"VarFileInfo", {}, true, {translation});
  return w.Make(u"VS_VERSION_INFO", fixed_bytes, false, {strings, vars});
}

TEST(VersionInfo, FixedPartStringsAndTranslations) {
  const std::vector<BYTE> block = SampleVersion();
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x0006000Cu);
  // The key was written as 040904B0, so this also checks that the lookup ignores case.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &length));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"QV Driver");
  // For text the length counts characters with the NUL: nine for "QV Driver" and one more.
  EXPECT_EQ(length, 10u);
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // For a binary value the length is in bytes.
  EXPECT_EQ(length, 4u);
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\Comments", &value, &length));
  // A failed lookup must also clear the pointer left by the previous query.
  EXPECT_EQ(value, nullptr);
}

TEST(VersionInfo, DamagedBlocksAnswerFalse) {
  std::vector<BYTE> block = SampleVersion();
  // A child claiming more bytes than its parent holds.
  std::vector<BYTE> damaged = block;
  // Header 6 bytes, key 32 (15 characters and the NUL), padded to 40, then the
  // 52-byte fixed part: the first child starts at 92.
  const std::size_t strings = 92;
  // The first word of a block is its length, so these two bytes make the child claim 65535 bytes.
  damaged[strings] = 0xFF;
  damaged[strings + 1] = 0xFF;
  void* value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(damaged.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &length));
  // A root shorter than its own header.
  damaged = block;
  // The root now claims 4 bytes, fewer than the 6 its header takes.
  damaged[0] = 4;
  damaged[1] = 0;
  EXPECT_FALSE(VerQueryValueW(damaged.data(), u"\\", &value, &length));
}

TEST(VersionInfo, FromAResourceFile) {
  const std::vector<BYTE> block = SampleVersion();
  plat::ResourceFile resources;
  resources.AddResource(16, 1, block);  // RT_VERSION
  ASSERT_TRUE(resources.WriteToWindowsPath(u"C:\\Drivers\\qvres.dll"));
  // Starts at a nonzero value so that the check below proves the call wrote zero.
  DWORD handle = 5;
  const DWORD size = GetFileVersionInfoSizeW(u"C:\\Drivers\\qvres.dll", &handle);
  ASSERT_EQ(size, block.size());
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> copy(size);
  ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Drivers\\qvres.dll", 0, size, copy.data()));
  EXPECT_EQ(copy, block);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Drivers\\missing.dll", nullptr), 0u);
}

}  // namespace
