/*
 * Runs the driver's work-file layer end to end against the platform calls: creating, writing and
 * seeking the file, asking about a full disk, chaining entries, growing tables and clearing up
 * through the registry. Most checks look at both sides of a call, its return value and what a
 * second handle or the registry then shows. The tests built on the fixture share one record that
 * is initialised before each test and deleted after it, so a test needs to create the file only if
 * it uses it. Disk space and message boxes are steered through the plat hooks, which tests set
 * before the call under test.
 */
#include "render/core/stream/rm_workfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "render/core/rm_base.h"
#include "render/core/rm_output.h"

namespace {

// Owns the one work-file record the tests share. It is initialised but not created, so a test that
// needs a file on disk calls RmWorkFileCreate itself.
class RmWorkFileTest : public testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    ASSERT_EQ(RmWorkFileInit(&file_, 0, nullptr), 0);
  }
  // Runs after every test, including those that never created the file or already deleted it, so
  // the delete has to cope with both. Its result is not checked for that reason.
  void TearDown() override { RmWorkFileDelete(&file_); }
  static std::u16string Key(const WCHAR* name) { return u"HKLM\\" + RmTempFileKey(name); }
  // Reads the file back through a second handle, so it shows what has really reached the disk
  // while the work file is still open. It asks for file_.size bytes and shrinks the result to what
  // was read; bytes past the recorded size would not show.
  std::vector<BYTE> OnDisk() const {
    std::vector<BYTE> out(file_.size);
    // Write sharing is needed because the work file's own writing handle is still open; without it
    // this open would fail.
    const HANDLE h =
        CreateFileW(file_.name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD read = 0;
    ReadFile(h, out.data(), file_.size, &read, nullptr);
    CloseHandle(h);
    out.resize(read);
    return out;
  }
  RmWorkFile file_{};
};

TEST_F(RmWorkFileTest, CreateWriteReadSeek) {
  ASSERT_EQ(RmWorkFileCreate(&file_), 0);
  EXPECT_EQ(file_.usable, 1u);
  // Copied while the file exists, since the key and the path are looked up again after the delete.
  const std::u16string name = file_.name;
  EXPECT_NE(name.find(u"QVP"), std::u16string::npos);
  EXPECT_TRUE(plat::registry::KeyExists(Key(file_.name)));
  // Null data is accepted when the length is 0, and the answer is 0 bytes rather than -1.
  EXPECT_EQ(RmWorkFileWrite(&file_, nullptr, 0), 0);
  EXPECT_EQ(RmWorkFileWrite(&file_, "abcdefghij", 10), 10);
  EXPECT_EQ(RmWorkFileSize(&file_), 10);
  EXPECT_EQ(RmWorkFileSeek(&file_, 5), 5);
  char buffer[16] = {};
  // A read past the end fails as a whole instead of returning the 5 bytes left. The next read
  // still gets "fghij", so the failed one did not move the position.
  EXPECT_EQ(RmWorkFileRead(&file_, buffer, 10), -1);  // 10 bytes at size - 5
  EXPECT_EQ(RmWorkFileRead(&file_, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "fghij");
  EXPECT_EQ(RmWorkFileSeek(&file_, 11), -1);
  EXPECT_EQ(RmWorkFileSeek(&file_, -1), -1);
  EXPECT_EQ(RmWorkFileSeekEnd(&file_), 10);
  EXPECT_EQ(RmWorkFileDelete(&file_), 0);
  EXPECT_FALSE(plat::registry::KeyExists(Key(name.c_str())));
  EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(RmWorkFileWrite(&file_, "a", 1), -1);
}

// A file of the given bytes (read-only when asked), made through the
// platform calls; false when it could not be made.
bool MakeFile(const std::u16string& name, const std::string& bytes, bool read_only) {
  // CREATE_ALWAYS empties a leftover from an earlier run, and sharing mode 0 keeps others out
  // until the handle is closed.
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool wrote = bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(h);
  // The attribute is set last, because a file that is already read-only could not be opened for
  // writing.
  return wrote && (!read_only || SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
}

// What an open for the work file leaves: whether it opened, the last error,
// and the file's bytes after "xy" is written at the handle's position.
struct Opened {
  bool ok = false;
  DWORD error = 0;
  std::string after;
};

// Takes over the handle and closes it. The name must be that of the same file, as it is reopened
// for reading once the write is done.
Opened Inspect(const std::u16string& name, HANDLE h) {
  Opened out;
  // Must come first: any later platform call could overwrite the last error left by the open.
  out.error = GetLastError();
  out.ok = h != INVALID_HANDLE_VALUE;
  if (!out.ok) return out;
  DWORD done = 0;
  WriteFile(h, "xy", 2, &done, nullptr);
  CloseHandle(h);
  const HANDLE r = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[64] = {};
  ReadFile(r, buffer, sizeof(buffer), &done, nullptr);
  CloseHandle(r);
  // Had "old contents" not been emptied, the two written bytes would give "xyd contents" here, so
  // comparing with "xy" proves both the emptying and the start position.
  out.after.assign(buffer, done);
  return out;
}

// The work file's replacing create: a missing file is made, an existing one
// (empty or not) is emptied and answers ERROR_ALREADY_EXISTS, a read-only one
// or a folder is refused.
TEST_F(RmWorkFileTest, TheReplacingCreateEmptiesWhatItOpens) {
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  struct Case {
    const char16_t* name;
    bool exists;
    std::string bytes;
    bool read_only;
    bool ok;
    DWORD error;
  };
  const Case cases[] = {
      {u"missing", false, "", false, true, ERROR_SUCCESS},
      {u"empty", true, "", false, true, ERROR_ALREADY_EXISTS},
      {u"written", true, "old contents", false, true, ERROR_ALREADY_EXISTS},
      {u"one byte", true, "z", false, true, ERROR_ALREADY_EXISTS},
      {u"read-only", true, "kept", true, false, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const std::u16string name = std::u16string(folder) + u"QVPcreate " + c.name + u".tmp";
    if (c.exists) {
      ASSERT_TRUE(MakeFile(name, c.bytes, c.read_only));
    }
    // A value no case expects, so even the ERROR_SUCCESS of the missing file must have been set by
    // the create itself.
    SetLastError(ERROR_INVALID_DATA);
    const Opened got = Inspect(name, RmCreateFile(name.c_str(), kRmFileCreateAlways));
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.error, c.error);
    if (c.ok) {
      EXPECT_EQ(got.after, "xy");  // emptied, then written from the start
    }
    // DeleteFileW refuses a read-only file, so the attribute is cleared before the delete.
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name.c_str());
  }
  // A folder is no file to open.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(RmCreateFile(folder, kRmFileCreateAlways), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RmCreateFile(nullptr, kRmFileCreateAlways), INVALID_HANDLE_VALUE);
}

TEST_F(RmWorkFileTest, CreatedFileIsEmptyOnDisk) {
  ASSERT_EQ(RmWorkFileCreate(&file_), 0);
  EXPECT_TRUE(OnDisk().empty());
  EXPECT_EQ(RmWorkFileWrite(&file_, "abc", 3), 3);
  const std::vector<BYTE> disk = OnDisk();
  EXPECT_EQ(std::string(disk.begin(), disk.end()), "abc");
}

TEST_F(RmWorkFileTest, DiskFullAsksAndRetriesAtThePosition) {
  ASSERT_EQ(RmWorkFileCreate(&file_), 0);
  // Only 3 of the 10 bytes fit, so the first try cannot succeed and the question has to be asked.
  plat::SetDiskFreeBytes(3);
  // The user frees space and answers OK.
  plat::SetMessageBoxHandler([](const plat::MessageBoxRecord&) {
    plat::SetDiskFreeBytes(std::nullopt);
    return IDOK;
  });
  EXPECT_EQ(RmWorkFileWrite(&file_, "0123456789", 10), 10);
  EXPECT_EQ(RmWorkFileSize(&file_), 10);
  const std::vector<BYTE> disk = OnDisk();
  // The digits appear once and in order, so the retry wrote from the original position and not
  // from wherever the failed try stopped.
  EXPECT_EQ(std::string(disk.begin(), disk.end()), "0123456789");
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  const auto box = plat::MessageBoxes()[0];
  EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND));
  EXPECT_NE(box.text.find(u"disk space on C drive"), std::u16string::npos);
  EXPECT_EQ(box.caption, u"");
  // Cancel makes the file unusable.
  plat::SetMessageBoxHandler({});
  // With the handler removed, the queued answer is what the question gets.
  plat::SetDiskFreeBytes(0);
  plat::QueueMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(RmWorkFileWrite(&file_, "x", 1), -1);
  EXPECT_EQ(file_.usable, 0u);
  // Space is back, yet writing and seeking still fail: usable stays 0 after a Cancel, whatever the
  // disk then offers.
  plat::SetDiskFreeBytes(std::nullopt);
  EXPECT_EQ(RmWorkFileWrite(&file_, "x", 1), -1);
  EXPECT_EQ(RmWorkFileSeek(&file_, 0), -1);
}

TEST_F(RmWorkFileTest, QuestionNamesTheDrive) {
  struct Case {
    const char16_t* name;
    const char16_t* drive_text;
  };
  for (const Case& c : {Case{u"d:\\x\\QVP1.tmp", u"on D drive"}, Case{u"E:\\QVP1.tmp", u"on E drive"},
                        Case{u"\\\\srv\\QVP1.tmp", u"on   drive"}}) {
    RmWorkFile record{};
    RmWorkFileInit(&record, 0, nullptr);
    // The record is never created; only its name matters here. The + 1 copies the terminating zero
    // as well.
    std::memcpy(record.name, c.name, (std::char_traits<char16_t>::length(c.name) + 1) * sizeof(WCHAR));
    // Clears the box of the previous case, so that index 0 is this case's question.
    plat::ClearMessageBoxes();
    RmWorkFileAskRetry(&record);
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    // The letter is upper-cased, d: giving "D". A network path has no letter, and a space takes
    // its place, hence the three spaces in "on   drive".
    EXPECT_NE(plat::MessageBoxes()[0].text.find(c.drive_text), std::u16string::npos)
        << plat::MessageBoxes()[0].text.size();
  }
  EXPECT_EQ(RmWorkFileAskRetry(nullptr), IDCANCEL);
}

// Entries are linked by the distance from one header to the next, so raw bytes may lie between
// them. The distance is filled in only when the next entry is appended, and the last entry keeps
// 0.
TEST_F(RmWorkFileTest, AppendedEntriesChainByDistance) {
  ASSERT_EQ(RmWorkFileCreate(&file_), 0);
  RmEntryChain list{kRmEntryIdle, -1, -1, 0};
  EXPECT_EQ(RmWorkFileAppendRecord(&list, &file_, 1, 2, "ab"), -1);  // not storing
  list.state = kRmEntryStoring;
  ASSERT_EQ(RmWorkFileWrite(&file_, "RAW", 3), 3);
  ASSERT_EQ(RmWorkFileAppendRecord(&list, &file_, 7, 2, "ab"), 0);
  // The 3 raw bytes come first, so the entry starts at 3. With its 8-byte header and 2 data bytes
  // it ends at 13, and 4 more raw bytes put the second entry at 17.
  EXPECT_EQ(list.first, 3);
  ASSERT_EQ(RmWorkFileSeekEnd(&file_), 13);
  ASSERT_EQ(RmWorkFileWrite(&file_, "raw4", 4), 4);
  ASSERT_EQ(RmWorkFileAppendRecord(&list, &file_, 9, 0, nullptr), 0);
  EXPECT_EQ(list.last, 17);
  const std::vector<BYTE> disk = OnDisk();
  // first entry: kind 7, length 2, distance 8 + 2 + 4 raw bytes
  const std::vector<BYTE> first(disk.begin() + 3, disk.begin() + 13);
  // Numbers are stored low byte first: two bytes of kind, two of length, four of distance. The
  // distance is 17 - 3 = 14.
  EXPECT_EQ(first, (std::vector<BYTE>{7, 0, 2, 0, 14, 0, 0, 0, 'a', 'b'}));
  const std::vector<BYTE> second(disk.begin() + 17, disk.end());
  EXPECT_EQ(second, (std::vector<BYTE>{9, 0, 0, 0, 0, 0, 0, 0}));
  // Null data is refused when the length is not 0; the entry of length 0 above was accepted with
  // it.
  EXPECT_EQ(RmWorkFileAppendRecord(&list, &file_, 1, 4, nullptr), -1);
}

TEST_F(RmWorkFileTest, GrowableTables) {
  RmGrowTable table{};
  EXPECT_EQ(RmGrowTableInit(&table, 12, 0), -1);
  ASSERT_EQ(RmGrowTableInit(&table, 12, 2), 0);
  EXPECT_EQ(table.capacity, 2);
  // The last byte of the last item, byte 1 * 12 + 11 = 23 of the 24 allocated, so a table sized
  // too small or a wrong stride would show.
  RmGrowTableAt(&table, 1)[11] = 0x7E;
  EXPECT_EQ(RmGrowTableAt(&table, 2), nullptr);
  ASSERT_EQ(RmGrowTableExtend(&table), 0);
  EXPECT_EQ(table.capacity, 4);
  // Extending keeps the old items, and the added ones read as zero. Pointers are fetched again
  // after it, as the block may have moved.
  EXPECT_EQ(RmGrowTableAt(&table, 1)[11], 0x7E);
  EXPECT_EQ(RmGrowTableAt(&table, 3)[0], 0);
  RmGrowTableFree(&table);
  EXPECT_EQ(table.capacity, 0);
  EXPECT_EQ(table.block, nullptr);
}

// Three registered paths cover the clean-up's cases: a work file that exists, one already gone and
// a file with a foreign name. All three keys go, but only the first file is deleted.
TEST_F(RmWorkFileTest, RegistryKeyAndCleanUp) {
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::u16string left = std::u16string(folder) + u"QVP77.tmp";
  const std::u16string gone = std::u16string(folder) + u"QVP78.tmp";
  const std::u16string other = u"C:\\Users\\precious.doc";
  for (const auto& name : {left, other}) {
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  for (const auto& name : {left, gone, other}) ASSERT_EQ(RmRegisterTempFile(name.c_str()), 0);
  // The key's last part is the path with slashes.
  std::u16string slashed = left;
  // A backslash separates keys in the registry, so the path can be a single key name only with its
  // backslashes replaced.
  for (auto& c : slashed)
    if (c == u'\\') c = u'/';
  const std::u16string root = u"HKLM\\Software\\Velmora\\Print Driver Data\\TempFile";
  EXPECT_TRUE(plat::registry::KeyExists(root + u"\\" + slashed));
  const auto stamp = plat::registry::GetValue(root + u"\\" + slashed, u"");
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->type, static_cast<DWORD>(REG_SZ));
  // The date and time take 4 + 1 + 2 + 1 + 2 + 1 + 8 = 19 characters, and the brackets make 21.
  EXPECT_EQ(stamp->AsString().size(), 21u);  // "[yyyy,mm/dd,hh:mm:ss]"
  EXPECT_EQ(RmCleanTempFiles(), 0);
  EXPECT_TRUE(plat::registry::SubKeyNames(root).empty());
  EXPECT_EQ(GetFileAttributesW(left.c_str()), INVALID_FILE_ATTRIBUTES);
  // A file not named as the driver's work files is never deleted.
  EXPECT_NE(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
  // The root key outlives the first run, so a run with nothing registered still succeeds. Once the
  // root itself is deleted, the answer is -1.
  EXPECT_EQ(RmCleanTempFiles(), 0);
  plat::registry::DeleteKey(root);
  EXPECT_EQ(RmCleanTempFiles(), -1);
  EXPECT_EQ(RmRegisterTempFile(nullptr), -1);
}

}  // namespace
