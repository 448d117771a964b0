/*
 * Checks the Win32 file mapping calls of the platform layer against real files and against plain
 * memory. A test writes a file through the host's file system, opens it by its C: path, maps it
 * and looks at the views, the error codes and the bytes left on disk. Handles and views have
 * separate lifetimes: a view keeps working after its handles are closed, so each view must be
 * unmapped on its own. The fixture checks after each test that no view is left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/file_mapping.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace {

// Reads through the standard library instead of the layer under test, so it shows what really
// reached the disk. A file that can't be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prepares the maps directory and ties the two names of a file together: the host path under root_
// and the C:\\maps path given to the Win32 calls.
class FileMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = plat::DriveRoot();
    ASSERT_TRUE(plat::MakeDirectories(root_ + "/maps"));
  }
  // Views are counted for the whole process, so one forgotten here would also upset the counts in
  // later tests.
  void TearDown() override { EXPECT_EQ(plat::MappedViewCount(), 0u); }
  // The file C:\maps\NAME holding `contents`, opened with `access`.
  HANDLE Open(const char* name, const std::string& contents, DWORD access = GENERIC_READ) {
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before CreateFileW opens it.
    std::ofstream(root_ + "/maps/" + name, std::ios::binary) << contents;
    const std::u16string path = u"C:\\maps\\" + plat::ToUtf16(name);
    // Failure is INVALID_HANDLE_VALUE here, whereas CreateFileMappingW reports it as null. The two
    // must not be mixed up, since INVALID_HANDLE_VALUE given to CreateFileMappingW asks for memory
    // without a file.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // The host directory that stands for drive C:.
  std::string root_;
};

TEST_F(FileMapping, AWriteViewWritesTheFileAndEveryViewSeesIt) {
  HANDLE file = Open("shared.txt", "hello world", GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // A byte count of 0 maps from the offset to the end of the mapping, here all 11 bytes. The read
  // view below asks for the first 5.
  auto* write = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  const auto* read = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 5));
  ASSERT_NE(write, nullptr);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::string(write, 11), "hello world");
  write[0] = 'J';
  EXPECT_EQ(std::string(read, 5), "Jello");
  // The view outlives both handles.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
  // Written with both handles already closed; the capital W must still reach the file.
  write[6] = 'W';
  EXPECT_TRUE(UnmapViewOfFile(write));
  EXPECT_TRUE(UnmapViewOfFile(read));
  // Read after unmapping, so the check doesn't depend on when a live view's writes reach the disk.
  EXPECT_EQ(Slurp(root_ + "/maps/shared.txt"), "Jello World");
}

TEST_F(FileMapping, ACopyViewKeepsItsWritesToItself) {
  HANDLE file = Open("copy.txt", "original");
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // A copy view may be written although the file and the mapping are read-only, because its
  // changes go to private pages.
  auto* copy = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
  const auto* read = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(read, nullptr);
  copy[0] = 'O';
  EXPECT_EQ(std::string(copy, 8), "Original");
  EXPECT_EQ(std::string(read, 8), "original");
  EXPECT_TRUE(UnmapViewOfFile(copy));
  EXPECT_TRUE(UnmapViewOfFile(read));
  CloseHandle(mapping);
  CloseHandle(file);
  EXPECT_EQ(Slurp(root_ + "/maps/copy.txt"), "original");
}

TEST_F(FileMapping, AViewStartsAtAMultipleOfTheGranularity) {
  // One full granularity unit of 65536 bytes plus ten digits makes 65546 bytes, so a view at
  // offset 65536 holds exactly the digits.
  std::string contents(65536, 'a');
  contents += "0123456789";
  HANDLE file = Open("offset.bin", contents);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const auto* tail = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(std::string(tail, 10), "0123456789");
  EXPECT_TRUE(UnmapViewOfFile(tail));

  // The limits follow from the file's 65546 bytes: asking for 65547 is one too many. Offset 131072
  // is twice 65536 and so correctly aligned, which makes its position past the end the sole reason
  // for the refusal.
  struct Case {
    DWORD access;
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  } cases[] = {
      {FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},  // a page, not the granularity
      {FILE_MAP_READ, 0, 65547, ERROR_ACCESS_DENIED},    // one byte past the end
      {FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},   // past the end altogether
      {FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},       // the mapping is read-only
      {FILE_MAP_ALL_ACCESS, 0, 0, ERROR_ACCESS_DENIED},  // so is every access that writes
      {0, 0, 0, ERROR_INVALID_PARAMETER},                // no access
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.access) + " at " + std::to_string(c.offset) + ", " + std::to_string(c.bytes));
    // Cleared so that an error left by the case before can't pass for this one's.
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(mapping, c.access, 0, c.offset, c.bytes), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file is no mapping
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(mapping);
  // The handle's value is unchanged after closing, but it must no longer be accepted.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0), nullptr);  // a closed one neither
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(file);
}

TEST_F(FileMapping, MappingsTheFileDoesNotAllowAreRefused) {
  HANDLE read_only = Open("r.txt", "abc", GENERIC_READ);
  HANDLE write_only = Open("w.txt", "abc", GENERIC_WRITE);
  HANDLE empty = Open("empty.txt", "", GENERIC_READ | GENERIC_WRITE);
  // Each row has one reason to be refused. The size row asks for 4 bytes of a 3-byte file, which
  // would need the file to grow, and a read-only mapping can't do that. The memory row has no file
  // to take a size from, so size 0 is invalid.
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect;
    DWORD size;
    LPCWSTR name;
    DWORD error;
  } cases[] = {
      {"writable mapping of a file opened for reading", read_only, PAGE_READWRITE, 0, nullptr, ERROR_ACCESS_DENIED},
      {"mapping of a file opened for writing alone", write_only, PAGE_READONLY, 0, nullptr, ERROR_ACCESS_DENIED},
      {"copy mapping of a file opened for writing alone", write_only, PAGE_WRITECOPY, 0, nullptr,
       ERROR_ACCESS_DENIED},
      {"an empty file without a size", empty, PAGE_READWRITE, 0, nullptr, ERROR_FILE_INVALID},
      {"a size past the end without write access", read_only, PAGE_READONLY, 4, nullptr, ERROR_NOT_ENOUGH_MEMORY},
      {"no file handle", reinterpret_cast<HANDLE>(0x3), PAGE_READONLY, 0, nullptr, ERROR_INVALID_HANDLE},
      {"a protection that executes", read_only, 0x20 /* PAGE_EXECUTE_READ */, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"a name", read_only, PAGE_READONLY, 0, u"Local\\qv", ERROR_INVALID_PARAMETER},
      {"memory without a size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  for (HANDLE h : {read_only, write_only, empty}) CloseHandle(h);
}

TEST_F(FileMapping, AWritableMappingLengthensTheFileToItsSize) {
  HANDLE file = Open("grown.bin", "ab", GENERIC_READ | GENERIC_WRITE);
  // The file holds 2 bytes and the mapping asks for 5, so creating the mapping is enough to
  // lengthen the file, before any view exists.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 5, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(GetFileSize(file, nullptr), 5u);
  const auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The length is given explicitly because the text contains zero bytes, at which a plain C string
  // would end. The three added bytes must read as zero.
  EXPECT_EQ(std::string(view, 5), std::string("ab\0\0\0", 5));
  EXPECT_TRUE(UnmapViewOfFile(view));
  CloseHandle(mapping);
  CloseHandle(file);
}

TEST_F(FileMapping, AMappedFileCannotBeMadeShorter) {
  HANDLE file = Open("kept.txt", "kept contents", GENERIC_READ | GENERIC_WRITE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  CloseHandle(mapping);  // the view keeps the mapping
  // SetEndOfFile cuts at the file pointer, so this asks for 4 of the 13 bytes while the view still
  // covers them all.
  ASSERT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_FALSE(SetEndOfFile(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
  // CREATE_ALWAYS would empty the existing file, which is shortening by another route;
  // TRUNCATE_EXISTING below is a third.
  EXPECT_EQ(CreateFileW(u"C:\\maps\\kept.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
  EXPECT_EQ(CreateFileW(u"C:\\maps\\kept.txt", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
  // Longer is allowed.
  ASSERT_EQ(SetFilePointer(file, 20, nullptr, FILE_BEGIN), 20u);
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(std::string(view, 13), "kept contents");

  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first call released the view, so the same address no longer starts one.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  ASSERT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  // The same cut that was refused above succeeds now, which shows that the view was what held the
  // file.
  EXPECT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
  EXPECT_EQ(Slurp(root_ + "/maps/kept.txt"), "kept");
  HANDLE again = CreateFileW(u"C:\\maps\\kept.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(FileMapping, OnlyTheAddressAViewStartsAtUnmapsIt) {
  HANDLE file = Open("base.txt", "base");
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(plat::MappedViewCount(), 1u);
  // An address inside the view isn't enough. The refused calls must also leave the view mapped, as
  // the successful unmap below shows.
  EXPECT_FALSE(UnmapViewOfFile(view + 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_FALSE(UnmapViewOfFile(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_TRUE(UnmapViewOfFile(view));
  CloseHandle(mapping);
  CloseHandle(file);
}

TEST_F(FileMapping, MemoryWithoutAFileIsZeroedAndSharedByItsViews) {
  // INVALID_HANDLE_VALUE asks for memory with no file behind it, so the size has to be given.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* a = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  const auto* b = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 100));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(b, 100), std::string(100, '\0'));
  // Writes bytes 98 and 99, the last two of the 100, so the views are shown to share memory right
  // up to the end.
  std::memcpy(a + 98, "hi", 2);
  EXPECT_EQ(std::string(b + 98, 2), "hi");
  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_TRUE(UnmapViewOfFile(b));
  CloseHandle(mapping);
}

}  // namespace
