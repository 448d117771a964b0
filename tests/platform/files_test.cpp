#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "platform/find_file.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace {

// Reads through the host, so that a fault in the tested API cannot hide itself. A file that cannot
// be opened also gives "", so comparing with "" does not prove that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take the bytes unformatted, so whitespace and line ends survive; the
  // empty braces are the end iterator.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = plat::DriveRoot();
    // A fatal failure here keeps the test body from running. The folder has to be made first,
    // because CreateFileW reports ERROR_PATH_NOT_FOUND for a missing folder instead of making it.
    ASSERT_TRUE(plat::MakeDirectories(root_ + "/data"));
  }
  // Host folder behind C:\, used without a trailing slash: C:\data\x is root_ + "/data/x".
  std::string root_;
};

TEST_F(Files, WriteReadSeekAndSize) {
  HANDLE h = CreateFileW(u"C:\\data\\f.bin", GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS reports through the last error even on success: ERROR_SUCCESS for a new file,
  // ERROR_ALREADY_EXISTS for a replaced one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  // The write left the pointer at 5; going back to 1 leaves four bytes to read.
  EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
  char buf[8] = {};
  // Asking for 8 bytes with 4 left is a success with a short count. The zeroed buffer supplies the
  // terminator that the string comparison needs.
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "ello");
  // The pointer stands at 5 after the read, so this would land at -5.
  EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(Slurp(root_ + "/data/f.bin"), "hello");
}

// A move the file pointer cannot make (before the start) fails and leaves it
// where it was, from each origin.
TEST_F(Files, FilePointerMovesFromEachOriginAndRefusesTheStartsOutside) {
  HANDLE h = CreateFileW(u"C:\\data\\seek.bin", GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  // The cases share one handle and run in order, so a FILE_CURRENT row depends on the row before
  // it: 2 from the start, then 5 onward gives 7. With ten bytes in the file, -3 from the end is 7,
  // -11 from the end is -1 and refused, and 4 from the end is 14.
  struct Case {
    LONG distance;
    DWORD method;
    DWORD position;  // INVALID_SET_FILE_POINTER: refused, the pointer stays at 7
  } cases[] = {
      {-3, FILE_END, 7},  {2, FILE_BEGIN, 2},   {5, FILE_CURRENT, 7},
      {-8, FILE_CURRENT, INVALID_SET_FILE_POINTER}, {-11, FILE_END, INVALID_SET_FILE_POINTER},
      {-1, FILE_BEGIN, INVALID_SET_FILE_POINTER},   {-7, FILE_CURRENT, 0},
      {4, FILE_END, 14},  // past the end is allowed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distance) + " from " + std::to_string(c.method));
    // Clears the error, so that ERROR_NEGATIVE_SEEK left by an earlier refused case cannot satisfy
    // the check below.
    SetLastError(0);
    if (c.position == INVALID_SET_FILE_POINTER) {
      // Refused moves start from a known 7, so -8 from the current position aims at -1, and an
      // unchanged pointer can be recognised afterwards.
      ASSERT_EQ(SetFilePointer(h, 7, nullptr, FILE_BEGIN), 7u);
    }
    EXPECT_EQ(SetFilePointer(h, c.distance, nullptr, c.method), c.position);
    if (c.position == INVALID_SET_FILE_POINTER) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
      // A move by 0 from the current position only reports it. The pointer stays at 7, which the
      // later -7 row needs to arrive at 0.
      EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);
    }
  }
  CloseHandle(h);
}

// A link is deleted itself, whether or not it leads anywhere; what it leads
// to stays.
TEST_F(Files, DeletingALinkDeletesTheLink) {
  std::ofstream(root_ + "/data/kept") << "x";
  ASSERT_EQ(::symlink((root_ + "/data/kept").c_str(), (root_ + "/data/to_kept").c_str()), 0);
  // The target is not created, so this link dangles.
  ASSERT_EQ(::symlink((root_ + "/data/nothing").c_str(), (root_ + "/data/to_nothing").c_str()), 0);
  EXPECT_TRUE(DeleteFileW(u"C:\\data\\to_kept"));
  // Finding this name takes a match without case on the link's own entry, as following the link
  // leads to nothing.
  EXPECT_TRUE(DeleteFileW(u"C:\\DATA\\TO_NOTHING"));
  struct stat st;
  // lstat looks at the link itself. stat would fail for the dangling link even if it were still
  // there.
  EXPECT_NE(::lstat((root_ + "/data/to_kept").c_str(), &st), 0);
  EXPECT_NE(::lstat((root_ + "/data/to_nothing").c_str(), &st), 0);
  EXPECT_EQ(Slurp(root_ + "/data/kept"), "x");
}

// What a missing file's folder is decides the error, and a new file is made
// only in a folder that takes it, whatever case the name is written in.
TEST_F(Files, MissingFilesAndTheirFolders) {
  std::ofstream(root_ + "/data/plain") << "x";
  // Made with a capital L, while the paths below write locked and LOCKED.
  ASSERT_TRUE(plat::MakeDirectories(root_ + "/data/Locked"));
  ASSERT_EQ(::chmod((root_ + "/data/Locked").c_str(), 0555), 0);
  // Three outcomes are told apart: the folder is there but the name is not, the folder is missing
  // or is a file, and the folder or name is there but refuses. PLAIN with CREATE_NEW collides with
  // plain, so the existence check ignores case too.
  struct Case {
    const char16_t* path;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {u"C:\\data\\gone", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {u"C:\\data\\plain\\gone", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},  // the folder is a file
      {u"C:\\data\\none\\gone", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {u"C:\\data\\plain\\new", CREATE_NEW, ERROR_PATH_NOT_FOUND},
      {u"C:\\data\\none\\new", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {u"C:\\data\\locked\\new", CREATE_NEW, ERROR_ACCESS_DENIED},  // the folder in another case
      {u"C:\\data\\PLAIN", CREATE_NEW, ERROR_FILE_EXISTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.path));
    EXPECT_EQ(CreateFileW(c.path, GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  ::chmod((root_ + "/data/Locked").c_str(), 0755);
  // The same creation that was refused above succeeds once the folder is writable, so the mode
  // bits were the cause.
  HANDLE h = CreateFileW(u"C:\\data\\LOCKED\\new", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  struct stat st;
  // On a case-sensitive host this shows that the file went into the existing Locked, not into a
  // second folder spelled LOCKED.
  EXPECT_EQ(::stat((root_ + "/data/Locked/new").c_str(), &st), 0);
}

TEST_F(Files, DispositionsAndErrors) {
  EXPECT_EQ(CreateFileW(u"C:\\data\\missing", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateFileW(u"C:\\nodir\\missing", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  std::ofstream(root_ + "/data/old") << "old contents";
  EXPECT_EQ(CreateFileW(u"C:\\data\\old", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  HANDLE h = CreateFileW(u"C:\\data\\old", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The handle is valid although the last error is not zero, so success has to be judged by the
  // handle.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(h);
  EXPECT_EQ(Slurp(root_ + "/data/old"), "");  // truncated

  h = CreateFileW(u"C:\\data\\old", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD n = 0;
  // The file itself is writable; the refusal comes from the access this handle was opened with.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);
}

TEST_F(Files, ReadOnlyFoldersAndFilesRefuseWritesEvenForRoot) {
  ASSERT_TRUE(plat::MakeDirectories(root_ + "/ro"));
  std::ofstream(root_ + "/ro/f") << "x";
  // The mode is changed only after f is written, since an ordinary user could not create f in the
  // folder afterwards.
  ASSERT_EQ(::chmod((root_ + "/ro").c_str(), 0555), 0);
  // The host lets root write here regardless of mode bits, so passing as root requires the
  // platform layer to look at the bits itself.
  EXPECT_EQ(CreateFileW(u"C:\\ro\\new", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // f has ordinary permissions; it is the folder's missing write bit that forbids removing the
  // entry.
  EXPECT_FALSE(DeleteFileW(u"C:\\ro\\f"));
  ::chmod((root_ + "/ro").c_str(), 0755);

  // The read-only attribute does not hinder the handle that creates the file. It acts on later
  // opens, as the OPEN_EXISTING attempt below shows.
  HANDLE h = CreateFileW(u"C:\\data\\ro.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\ro.txt"),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CreateFileW(u"C:\\data\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, ReparsePointFlagRefusesSymbolicLinks) {
  std::ofstream(root_ + "/data/target") << "x";
  ASSERT_EQ(::symlink((root_ + "/data/target").c_str(), (root_ + "/data/link").c_str()), 0);
  // With the flag the link is not followed, so a writer cannot be led to the target. The plain
  // open below does follow it.
  EXPECT_EQ(
      CreateFileW(u"C:\\data\\link", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
      INVALID_HANDLE_VALUE);
  HANDLE h = CreateFileW(u"C:\\data\\link", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(Files, FindFirstFileMatchesWildcardsWithoutCase) {
  for (const char* name : {"a.dxd", "B.DXD", "c.cfg"}) std::ofstream(root_ + "/data/" + name) << "12345";
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\data\\*.dxd", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // FindFirstFileW already delivers one match, so the set starts with it; otherwise that name
  // would be lost. A set is used because the order of matches is not fixed.
  std::set<std::u16string> names{data.cFileName};
  EXPECT_EQ(data.nFileSizeLow, 5u);
  while (FindNextFileW(h, &data)) names.insert(data.cFileName);
  // FindNextFileW returns false at the end as well as on failure; this error marks the normal end.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  EXPECT_EQ(names, (std::set<std::u16string>{u"a.dxd", u"B.DXD"}));

  EXPECT_EQ(FindFirstFileW(u"C:\\data\\*.zip", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A name without wildcards works as a pattern too, and the result carries the spelling on disk,
  // not the one asked for.
  ASSERT_NE(h = FindFirstFileW(u"C:\\DATA\\C.CFG", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"c.cfg");
  FindClose(h);
}

// FindFile finds what FindFirstFileW finds first, without a find handle.
TEST_F(Files, FindFileFindsWhatFindFirstFileFinds) {
  ASSERT_TRUE(plat::MakeDirectories(root_ + "/data/each/sub"));
  ASSERT_TRUE(plat::MakeDirectories(root_ + "/data/other"));
  std::ofstream(root_ + "/data/each/one.dxd") << "1";
  // The extension .DXDT only begins like .dxd, so the pattern *.dxd must match to the end of the
  // name. That leaves one.dxd as its single match, and "the first match" does not depend on
  // directory order.
  std::ofstream(root_ + "/data/each/Two.DXDT") << "22";
  std::ofstream(root_ + "/data/other/three.cfg") << "333";
  ::chmod((root_ + "/data/other/three.cfg").c_str(), 0444);
  struct Case {
    std::u16string path;
    bool found;
    DWORD size;
    std::u16string name;
  } cases[] = {
      {u"C:\\data\\each\\one.dxd", true, 1, u"one.dxd"},       // as written
      {u"C:\\data\\each\\two.dxdt", true, 2, u"Two.DXDT"},     // another case
      {u"C:\\DATA\\Each\\one.dxd", true, 1, u"one.dxd"},       // the folders in another case
      {u"C:/data/each/one.dxd", true, 1, u"one.dxd"},          // the other separator
      {u"C:\\data\\each\\missing.dxds", false, 0, u""},        // nothing
      {u"C:\\nowhere\\one.dxd", false, 0, u""},                // no such folder
      {u"Q:\\data\\each\\one.dxd", false, 0, u""},             // a drive that maps to nothing
      {u"", false, 0, u""},                                    // no name
      {u"C:\\data\\each\\", false, 0, u""},                    // a folder's name with its backslash
      {u"C:\\data\\each\\sub", true, 0, u"sub"},               // a folder
      {u"C:\\data\\each\\..", true, 0, u"data"},               // the folder above
      {u"C:\\data\\other\\three.cfg", true, 3, u"three.cfg"},  // read-only
      {u"C:\\data\\each\\*.dxd", true, 1, u"one.dxd"},         // a wildcard: the first match
      {u"C:\\data\\each\\*.zip", false, 0, u""},               // a wildcard matching nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.path));
    const auto found = plat::FindFile(c.path);
    ASSERT_EQ(found.has_value(), c.found);
    // Zeroed because the whole structure is compared below, including the characters behind the
    // end of the name.
    WIN32_FIND_DATAW alone{};
    HANDLE h = FindFirstFileW(c.path.c_str(), &alone);
    // Misses are checked through both functions as well, so the two must agree on what does not
    // exist.
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.found);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    if (!found) continue;
    EXPECT_EQ(found->nFileSizeLow, c.size);
    EXPECT_EQ(std::u16string(found->cFileName), c.name);
    // Equality byte for byte covers the times, attributes and unused fields, so FindFile also has
    // to leave what it does not fill at zero.
    EXPECT_EQ(std::memcmp(&*found, &alone, sizeof(alone)), 0);
  }
  EXPECT_EQ(plat::FindFile(u"C:\\data\\each\\sub")->dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(plat::FindFile(u"C:\\data\\other\\three.cfg")->dwFileAttributes,
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
}

// Replacing an existing file empties it and moves its write time, whether or
// not it held anything (an empty one is not truncated again, but is touched).
TEST_F(Files, ReplacingAFileEmptiesItAndMovesItsWriteTime) {
  struct Case {
    const char* contents;
    DWORD disposition;
  };
  // Both dispositions are crossed with an empty and a filled file.
  const Case cases[] = {{"", CREATE_ALWAYS}, {"old", CREATE_ALWAYS}, {"", TRUNCATE_EXISTING}, {"old", TRUNCATE_EXISTING}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("contents \"") + c.contents + "\", disposition " + std::to_string(c.disposition));
    const std::string host = root_ + "/data/replaced";
    std::ofstream(host, std::ios::binary) << c.contents;
    // A write time well in the past, so that "now" is plainly later.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    // The time is set after the temporary stream has closed, because writing the contents would
    // move it again.
    ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), past, 0), 0);
    HANDLE h = CreateFileW(u"C:\\data\\replaced", GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(),
              static_cast<DWORD>(c.disposition == CREATE_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS));
    CloseHandle(h);
    EXPECT_EQ(Slurp(host), "");
    struct stat st {};
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_GT(st.st_mtim.tv_sec, 1000000000);
  }
}

TEST_F(Files, FileTimesRoundTrip) {
  HANDLE h = CreateFileW(u"C:\\data\\t", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A FILETIME counts in steps of 100 ns. 123456700 ns is exactly 1234567 steps, so nothing is
  // rounded away and an exact comparison is fair.
  FILETIME ft = plat::FileTimeFromUnix(1700000000, 123456700);
  // The null arguments leave the creation and access times out; only the write time is set and
  // read back.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  FILETIME back{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
  EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
  CloseHandle(h);
  // 1970-01-01 is 116444736000000000 ticks after 1601-01-01.
  FILETIME epoch = plat::FileTimeFromUnix(0, 0);
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. The
  // number is 134774 days of 864000000000 ticks each.
  EXPECT_EQ((static_cast<std::uint64_t>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ULL);
}

TEST_F(Files, TempPathIsPrivateAndTempFileNamesAreUnique) {
  WCHAR buf[MAX_PATH];
  // On success the result is the length without the terminator, hence the string built from n
  // characters below.
  DWORD n = GetTempPathW(MAX_PATH, buf);
  EXPECT_EQ(std::u16string(buf, n), u"C:\\Users\\user\\AppData\\Local\\Temp\\");
  struct stat st;
  ASSERT_EQ(::stat(plat::MapPath(std::u16string_view(buf)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The size needed counts the terminator, hence n + 1. The text in buf is still used after this
  // call, so a refused call must leave it alone.
  EXPECT_EQ(GetTempPathW(3, buf), n + 1);  // too small: the size needed
  // A folder opened to others meanwhile is made private again.
  const std::string posix = plat::MapPath(std::u16string_view(buf));
  // Besides opening the folder to others this sets the sticky bit. The later check therefore masks
  // with 07777 rather than 0777, so that bit has to be gone too.
  ASSERT_EQ(::chmod(posix.c_str(), 01755), 0);
  EXPECT_EQ(GetTempPathW(MAX_PATH, buf), n);
  ASSERT_EQ(::stat(posix.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  WCHAR a[MAX_PATH], b[MAX_PATH];
  // Only the first three characters of the prefix count, so DXDX and DXD both ask for DXD names
  // and the difference must come from the generated part. Passing 0 has the function choose a free
  // name and create the file.
  ASSERT_NE(GetTempFileNameW(buf, u"DXDX", 0, a), 0u);
  ASSERT_NE(GetTempFileNameW(buf, u"DXD", 0, b), 0u);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  // The prefix starts right behind the folder, whose path already ends in a backslash.
  EXPECT_EQ(std::u16string(a).find(u"DXD"), std::u16string(buf).size());
  EXPECT_NE(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);  // the file was made
}

TEST_F(Files, DirectoriesAndMoves) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\data\\sub", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\data\\sub", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last part of a path is created; a missing parent is an error.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\none\\sub", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\sub"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  std::ofstream(root_ + "/data/sub/f") << "x";
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\data\\sub"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // Moving the file out empties the folder, which lets the removal below succeed.
  EXPECT_TRUE(MoveFileW(u"C:\\data\\sub\\f", u"C:\\data\\g"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\data\\sub"));
  // TRUE forbids overwriting, so the first copy succeeds and the identical second one is refused.
  EXPECT_TRUE(CopyFileW(u"C:\\data\\g", u"C:\\data\\h", TRUE));
  EXPECT_FALSE(CopyFileW(u"C:\\data\\g", u"C:\\data\\h", TRUE));
  EXPECT_EQ(Slurp(root_ + "/data/h"), "x");
  EXPECT_TRUE(DeleteFileW(u"C:\\data\\h"));
  EXPECT_FALSE(DeleteFileW(u"C:\\data\\h"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Needs no fixture, as none of the paths has to exist.
TEST(FullPath, PathsAreMadeAbsoluteByTextAlone) {
  WCHAR cwd[4096];
  const DWORD n = GetCurrentDirectoryW(4096, cwd);
  // The relative case appends "\rel\f" to this text, so the current folder must not be a drive
  // root that ends in a backslash.
  ASSERT_GT(n, 2u);
  const std::u16string base(cwd, n);
  // In the first case ".." cancels a and "." drops out, giving C:\b\c.tmp. Surplus ".." stops at
  // the root, which for a network path is \\srv\share. Trailing dots and spaces are cut from the
  // last name, and a path ending in a backslash has no file part.
  struct Case {
    const char16_t* path;
    std::u16string full;
    const char16_t* file_part;  // null for none
  } cases[] = {
      {u"C:\\a\\..\\b\\.\\c.tmp", u"C:\\b\\c.tmp", u"c.tmp"},
      {u"C:/a/b", u"C:\\a\\b", u"b"},
      {u"C:\\..\\..\\x", u"C:\\x", u"x"},
      {u"\\top\\f", u"C:\\top\\f", u"f"},
      {u"C:\\dir\\name. . ", u"C:\\dir\\name", u"name"},
      {u"C:\\dir\\", u"C:\\dir\\", nullptr},
      {u"\\\\srv\\share\\..\\..\\f", u"\\\\srv\\share\\f", u"f"},
      {u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x", u"x"},
      {u"rel\\f", base + u"\\rel\\f", u"f"},
  };
  for (const Case& c : cases) {
    // The current folder plus "\rel\f" must fit in here; otherwise the call returns the size
    // needed and the length check fails.
    WCHAR buffer[MAX_PATH];
    LPWSTR part = nullptr;
    const DWORD length = GetFullPathNameW(c.path, MAX_PATH, buffer, &part);
    ASSERT_EQ(length, c.full.size()) << plat::ToUtf8(c.path);
    EXPECT_EQ(std::u16string(buffer), c.full);
    if (c.file_part) {
      ASSERT_NE(part, nullptr) << plat::ToUtf8(c.path);
      // The part points at the last name inside the full path, so its text runs to the end of the
      // buffer's string.
      EXPECT_EQ(std::u16string(part), c.file_part);
    } else {
      EXPECT_EQ(part, nullptr) << plat::ToUtf8(c.path);
    }
  }
  WCHAR small[4];
  // C:\abc has 6 characters, and the terminator makes 7.
  EXPECT_EQ(GetFullPathNameW(u"C:\\abc", 4, small, nullptr), 7u);  // the size needed
  EXPECT_EQ(GetFullPathNameW(u"", 4, small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

TEST_F(Files, ShortPathIsThePathOfWhatExists) {
  HANDLE h = CreateFileW(u"C:\\data\\Long Name.ovl", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(GetShortPathNameW(u"C:\\data\\Long Name.ovl", buffer, MAX_PATH), 21u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\data\\Long Name.ovl");
  // C:\data has 7 characters, and the terminator makes 8.
  EXPECT_EQ(GetShortPathNameW(u"C:\\data", buffer, 4), 8u);  // the size needed
  // Unlike GetFullPathNameW, this call looks at the disk, so a missing file is an error.
  EXPECT_EQ(GetShortPathNameW(u"C:\\data\\none.ovl", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetShortPathNameW(nullptr, buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
