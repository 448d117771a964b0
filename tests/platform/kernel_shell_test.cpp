/*
 * Checks the shell calls that find or create folders and those that read the command line. Windows
 * paths given to the calls are matched with real folders below plat::DriveRoot(), so a test can
 * create something through the Windows name and look at it through the POSIX one, or the other way
 * round. Profile, forced failures and command line are state of the layer that outlives a single
 * call; ResetAll drops a forced failure and restores the default command line.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/environment.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/shell.h"

namespace {

// A missing path gives false just as a plain file does.
bool IsPosixFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(ShellFolders, KnownFoldersExistWhenAskedFor) {
  // The name has to be set before the queries, because the per-user paths are built from it.
  auto p = plat::GetSystemProfile();
  p.user_name = u"bob";
  plat::SetSystemProfile(p);
  struct Case {
    int csidl;
    const char16_t* path;
    const char* posix;
  } cases[] = {
      {CSIDL_PERSONAL, u"C:\\Users\\bob\\Documents", "/Users/bob/Documents"},
      {CSIDL_APPDATA, u"C:\\Users\\bob\\AppData\\Roaming", "/Users/bob/AppData/Roaming"},
      {CSIDL_LOCAL_APPDATA, u"C:\\Users\\bob\\AppData\\Local", "/Users/bob/AppData/Local"},
      {CSIDL_COMMON_APPDATA, u"C:\\ProgramData", "/ProgramData"},
      {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents", "/Users/Public/Documents"},
      {CSIDL_WINDOWS, u"C:\\Windows", "/Windows"},
      {CSIDL_SYSTEM, u"C:\\Windows\\System32", "/Windows/System32"},
      {CSIDL_PROGRAM_FILES, u"C:\\Program Files", "/Program Files"},
      {CSIDL_PERSONAL | CSIDL_FLAG_CREATE, u"C:\\Users\\bob\\Documents", "/Users/bob/Documents"},
  };
  for (const auto& c : cases) {
    // The marker makes a call that reports success without writing the path fail the comparison
    // below.
    WCHAR path[MAX_PATH] = {u'#'};
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << c.posix;
    EXPECT_EQ(std::u16string(path), c.path);
    // The folder must be there even for the rows that do not pass CSIDL_FLAG_CREATE.
    EXPECT_TRUE(IsPosixFolder(plat::DriveRoot() + c.posix)) << c.posix;
  }
  WCHAR path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
}

TEST(ShellFolders, TestsCanMakeAQueryFail) {
  // The forced error holds for this one folder until ResetAll; other folders still answer.
  plat::FailFolderQuery(CSIDL_COMMON_DOCUMENTS, E_FAIL);
  WCHAR path[MAX_PATH] = {u'#'};
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
  // A failed query empties the buffer, so the marker must be gone.
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  plat::ResetAll();
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
}

TEST(ShellFolders, CreateDirectoryMakesTheWholeChain) {
  std::string root = plat::DriveRoot();
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\DEBUG_LOG\\WIN2000", nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(IsPosixFolder(root + "/DEBUG_LOG/WIN2000"));
  // The lookup ignores case, and a hit returns the attribute bit rather than 1, so callers may
  // test only for nonzero.
  EXPECT_EQ(PathIsDirectoryW(u"C:\\debug_log\\win2000"), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\DEBUG_LOG", nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // next call looks for it.
  std::ofstream(root + "/DEBUG_LOG/file.txt") << "x";
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\DEBUG_LOG\\file.txt", nullptr), ERROR_FILE_EXISTS);
  EXPECT_FALSE(PathIsDirectoryW(u"C:\\DEBUG_LOG\\file.txt"));
  EXPECT_TRUE(PathFileExistsW(u"C:\\DEBUG_LOG\\file.txt"));
  EXPECT_FALSE(PathFileExistsW(u"C:\\DEBUG_LOG\\none.txt"));

  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"relative\\dir", nullptr), ERROR_BAD_PATHNAME);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"Q:\\no\\drive", nullptr), ERROR_PATH_NOT_FOUND);
  // 3 + 250 makes 253 characters: less than MAX_PATH (260), yet too long for a folder name.
  std::u16string long_path = u"C:\\" + std::u16string(250, u'a');
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, long_path.c_str(), nullptr), ERROR_FILENAME_EXCED_RANGE);

  ASSERT_TRUE(plat::MakeDirectories(root + "/locked"));
  // Without write permission here the first missing level, a, cannot be made, so nothing of the
  // chain may appear. Root ignores these mode bits, so the check needs an ordinary user.
  ASSERT_EQ(::chmod((root + "/locked").c_str(), 0555), 0);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\locked\\a\\b", nullptr), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(IsPosixFolder(root + "/locked/a"));
  ::chmod((root + "/locked").c_str(), 0755);
}

TEST(CommandLine, ArgumentsFollowWindowsQuotingRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"app.exe a b", {u"app.exe", u"a", u"b"}},
      {u"\"C:\\a b\\app.exe\" x", {u"C:\\a b\\app.exe", u"x"}},
      {u"C:\\dir\\app.exe \"a b\" c\\d", {u"C:\\dir\\app.exe", u"a b", u"c\\d"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},      // 2n + 1 backslashes: n and a quote
      {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},  // 2n backslashes: n, the quote closes
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      {u"p\t a  ", {u"p", u"a"}},
  };
  for (const Case& c : cases) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(c.line, &count);
    ASSERT_NE(args, nullptr);
    // The strings are copied out because the single LocalFree below releases the array together
    // with its texts.
    std::vector<std::u16string> got(args, args + count);
    EXPECT_EQ(got, c.args) << plat::ToUtf8(c.line);
    EXPECT_EQ(args[count], nullptr);
    LocalFree(args);
  }
  EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);
  // The default command line names the executable.
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(args, nullptr);
  // The path must stay one argument even if it contains spaces, which is why the default line
  // starts with a quote.
  EXPECT_EQ(count, 1);
  EXPECT_NE(std::u16string(args[0]).find(u"platform_tests"), std::u16string::npos);
  LocalFree(args);
}

TEST(CommandLine, TestsSetTheCommandLineAndResetRestoresIt) {
  const std::u16string first = GetCommandLineW();
  EXPECT_EQ(first.front(), u'"');
  plat::SetCommandLine(u"C:\\Windows\\splwow64.exe 8192");
  EXPECT_EQ(std::u16string(GetCommandLineW()), u"C:\\Windows\\splwow64.exe 8192");
  plat::ResetAll();
  EXPECT_EQ(std::u16string(GetCommandLineW()), first);
}

}  // namespace
