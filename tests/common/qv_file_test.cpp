/*
 * Checks the file wrapper CQvFile, the find and size helpers and the recognition of pipe port
 * names. The fixture creates a data folder under the emulated drive root; tests prepare or inspect
 * files there by POSIX path and reach the same files through C:\data in the code under test.
 * Handle leaks and the order of closing are judged by comparing the platform's count of open
 * handles before and after, and CountingFile shows which base operations go through the virtual
 * methods.
 */
#include "common/qv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace Qvpf {
namespace {

// Reads through the standard library instead of CQvFile, so an error in the wrapper cannot hide
// itself in the comparison.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class QvFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::MakeDirectories(plat::DriveRoot() + "/data")); }
  static std::string Posix(const std::string& leaf) { return plat::DriveRoot() + "/data/" + leaf; }
  static void Put(const std::string& leaf, const std::string& contents) {
    std::ofstream(Posix(leaf), std::ios::binary) << contents;
  }
};

// Records the calls that reach the virtual operations.
class CountingFile : public CQvFile {
 public:
  // The handle count is taken before the base class closes, so the handle about to be closed is
  // still in it.
  void Close() override {
    ++closes;
    open_handles_at_close.push_back(plat::OpenHandleCount());
    CQvFile::Close();
  }
  DWORD Read(void* buffer, DWORD count) override {
    ++reads;
    return CQvFile::Read(buffer, count);
  }
  int closes = 0;
  int reads = 0;
  std::vector<std::size_t> open_handles_at_close;
};

TEST_F(QvFileTest, WriteThenReadBack) {
  {
    // The inner scope ends before Slurp runs, so the check sees the file after the destructor has
    // closed it.
    CQvFile out;
    ASSERT_TRUE(out.Open(u"C:\\data\\out.bin", CQvFile::kModeWrite));
    EXPECT_EQ(out.Write("hello", 5), 5u);
  }  // closed by scope
  EXPECT_EQ(Slurp(Posix("out.bin")), "hello");

  CQvFile in;
  // The upper-case path has to reach the file created in lower case, as names on Windows ignore
  // case.
  ASSERT_TRUE(in.Open(u"C:\\DATA\\OUT.BIN", CQvFile::kModeRead));
  EXPECT_EQ(in.GetSize(), 5u);
  EXPECT_EQ(in.IsEof(), 0u);
  EXPECT_EQ(in.ReadByte(), static_cast<DWORD>('h'));
  char buffer[16] = {};
  // One byte is already consumed, so a request for 16 returns the 4 that remain. The zeroed buffer
  // supplies the terminator that the text comparison needs.
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "ello");
  EXPECT_EQ(in.IsEof(), 1u);
  EXPECT_EQ(in.ReadByte(), 0xFFFFFFFFu);
  // A file opened for reading refuses writes.
  EXPECT_EQ(in.Write("x", 1), 0u);
}

TEST_F(QvFileTest, ModeOneTruncatesAnExistingFile) {
  Put("old.txt", "old contents");
  CQvFile f;
  ASSERT_TRUE(f.Open(u"C:\\data\\old.txt", CQvFile::kModeWrite));
  EXPECT_EQ(f.GetSize(), 0u);
  f.Write("new", 3);
  f.Close();
  EXPECT_EQ(Slurp(Posix("old.txt")), "new");
}

TEST_F(QvFileTest, OpeningAMissingFileLeavesTheObjectClosed) {
  CQvFile f;
  EXPECT_FALSE(f.Open(u"C:\\data\\missing.txt", CQvFile::kModeRead));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Handle(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));  // left for the caller
  char b;
  EXPECT_EQ(f.Read(&b, 1), 0u);
  EXPECT_EQ(f.Write("x", 1), 0u);
  // 0xFFFFFFFF lies outside the byte range 0 to 255, so a failed read cannot be mistaken for data.
  EXPECT_EQ(f.ReadByte(), 0xFFFFFFFFu);
  EXPECT_EQ(f.IsEof(), 1u);
  EXPECT_EQ(f.GetSize(), 0u);
  // Other modes than 1 read.
  Put("present.txt", "x");
  // The same object can be opened after a failed attempt; mode 7 stands for an arbitrary value
  // other than 1.
  EXPECT_TRUE(f.Open(u"C:\\data\\present.txt", 7));
  EXPECT_EQ(f.ReadByte(), static_cast<DWORD>('x'));
}

TEST_F(QvFileTest, ReopeningClosesTheFirstHandleFirst) {
  Put("a.txt", "aaaa");
  Put("b.txt", "bb");
  std::size_t before = plat::OpenHandleCount();
  CountingFile f;
  ASSERT_TRUE(f.Open(u"C:\\data\\a.txt", CQvFile::kModeRead));
  EXPECT_EQ(plat::OpenHandleCount(), before + 1);
  ASSERT_TRUE(f.Open(u"C:\\data\\b.txt", CQvFile::kModeRead));
  // The count is 1 and not 2 because the first Open, on an object with nothing open, does not call
  // Close.
  ASSERT_EQ(f.closes, 1);                             // through the virtual Close
  // Had the second file been opened before the first was closed, the count here would be before +
  // 2.
  EXPECT_EQ(f.open_handles_at_close[0], before + 1);  // only the first handle was open
  EXPECT_EQ(plat::OpenHandleCount(), before + 1);
  EXPECT_EQ(f.GetSize(), 2u);
  // A failing reopen still closes what was open.
  EXPECT_FALSE(f.Open(u"C:\\data\\none.txt", CQvFile::kModeRead));
  EXPECT_FALSE(f.IsOpen());
  // The old handle is gone although the new file could not be opened, so a failed reopen does not
  // keep the previous file usable.
  EXPECT_EQ(plat::OpenHandleCount(), before);
}

TEST_F(QvFileTest, ReadByteGoesThroughTheVirtualRead) {
  Put("r.txt", "ab");
  CountingFile f;
  ASSERT_TRUE(f.Open(u"C:\\data\\r.txt", CQvFile::kModeRead));
  EXPECT_EQ(f.ReadByte(), static_cast<DWORD>('a'));
  EXPECT_EQ(f.ReadByte(), static_cast<DWORD>('b'));
  EXPECT_EQ(f.ReadByte(), 0xFFFFFFFFu);
  // Two bytes and the attempt that met the end of the file make three calls; ReadByte has no
  // shortcut past Read.
  EXPECT_EQ(f.reads, 3);
}

TEST_F(QvFileTest, EofAndSizeKeepThePosition) {
  Put("empty.txt", "");
  CQvFile empty;
  ASSERT_TRUE(empty.Open(u"C:\\data\\empty.txt", CQvFile::kModeRead));
  EXPECT_EQ(empty.IsEof(), 1u);
  EXPECT_EQ(empty.GetSize(), 0u);

  Put("ten.txt", "0123456789");
  CQvFile f;
  ASSERT_TRUE(f.Open(u"C:\\data\\ten.txt", CQvFile::kModeRead));
  char buffer[3] = {};
  ASSERT_EQ(f.Read(buffer, 3), 3u);
  // Finding the size or testing for the end must not leave the file pointer elsewhere: after 3 of
  // 10 bytes the next byte has to be '3'.
  EXPECT_EQ(f.GetSize(), 10u);
  EXPECT_EQ(f.IsEof(), 0u);
  EXPECT_EQ(f.ReadByte(), static_cast<DWORD>('3'));  // the position stayed at 3
}

TEST_F(QvFileTest, DestructorClosesTheHandle) {
  Put("d.txt", "d");
  std::size_t before = plat::OpenHandleCount();
  {
    CQvFile f;
    ASSERT_TRUE(f.Open(u"C:\\data\\d.txt", CQvFile::kModeRead));
    EXPECT_EQ(plat::OpenHandleCount(), before + 1);
  }
  EXPECT_EQ(plat::OpenHandleCount(), before);
}

TEST_F(QvFileTest, FindFileDataAndSize) {
  Put("desc.dxd", std::string(1234, 'x'));
  WIN32_FIND_DATAW data{};
  ASSERT_TRUE(FindFileData(u"C:\\data\\DESC.DXD", data));
  // The search ignores case, but the name returned is spelled as it is on disk, not as it was
  // asked for.
  EXPECT_EQ(std::u16string(data.cFileName), u"desc.dxd");
  EXPECT_EQ(data.nFileSizeLow, 1234u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_TRUE(FindFileData(u"C:\\data\\*.dxd", data));
  EXPECT_FALSE(FindFileData(u"C:\\data\\none.dxd", data));
  EXPECT_EQ(GetFileSizeByName(u"C:\\data\\desc.dxd"), 1234u);
  // A missing file and an empty one both give 0, so callers cannot tell them apart by this result.
  EXPECT_EQ(GetFileSizeByName(u"C:\\data\\none.dxd"), 0u);
  std::size_t before = plat::OpenHandleCount();
  FindFileData(u"C:\\data\\desc.dxd", data);
  EXPECT_EQ(plat::OpenHandleCount(), before);  // the find handle is closed
}

TEST(PipePortName, RecognisesNamedPipes) {
  struct Case {
    std::u16string port;
    bool pipe;
  };
  // A pipe name needs the whole local prefix in any case of letters, including the backslash after
  // "pipe"; nothing need follow it. A pipe on a named server does not count.
  const Case cases[] = {
      {u"\\\\.\\pipe\\spool", true},
      {u"\\\\.\\PIPE\\x", true},
      {u"\\\\.\\Pipe\\", true},
      {u"\\\\.\\pipe", false},
      {u"", false},
      {u"LPT1:", false},
      {u"\\\\srv\\pipe\\x", false},
      {u"IP_10.0.0.1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPipePortName(c.port), c.pipe) << plat::ToUtf8(c.port);
    // The two functions are not plain opposites: for an empty port name both return false.
    EXPECT_EQ(IsNotPipeName(c.port), !c.pipe && !c.port.empty()) << plat::ToUtf8(c.port);
  }
}

}  // namespace
}  // namespace Qvpf
