/*
 * Checks how temporary files are tracked and cleaned up. CreateTempFile makes a file and records
 * it in the registry together with the window it belongs to, and SweepStaleFiles later goes
 * through the records. A file is deleted when its window is gone, it is at least five days old and
 * its name has the expected form. Records are also dropped for files that no longer exist or that
 * have a foreign name. Tests steer this by destroying windows and moving file times back.
 */
#include "ui/devcaps/doc_prop_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/qv_file.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/timeapi.h"
#include "platform/window.h"
#include "ui/devcaps/devcaps_fixture.h"

namespace Qvpf::test {
namespace {

LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

class DocPropFileTest : public CapsFixture {
 protected:
  void SetUp() override {
    CapsFixture::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = u"QvCapsSheet";
    // The result is not checked: on Windows, registering a name the process already has fails, and
    // the earlier class goes on serving.
    RegisterClassExW(&wc);
  }
  HWND Sheet() {
    return CreateWindowExW(0, u"QvCapsSheet", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  }
  // Moves the last write time back by the given days, in FILETIME units of 100 nanoseconds; five
  // days are 4,320,000,000,000 units. The product is worked out in 64 bits because it would
  // overflow an int. A negative number wraps in the unsigned subtraction and so sets a time in the
  // future.
  static void Age(const std::u16string& path, int days) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    std::uint64_t when = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    when -= static_cast<std::uint64_t>(static_cast<std::int64_t>(days) * 24 * 3600 * 10'000'000);
    FILETIME last{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &last));
    CloseHandle(file);
  }
  static bool Exists(const std::u16string& path) {
    WIN32_FIND_DATAW data{};
    return FindFileData(path, data);
  }
  // The records are values of one key under HKCU, and the full path of the file is the name of the
  // value.
  bool Recorded(const CDocPropFile& files, const std::u16string& path) {
    return plat::registry::GetValue(u"HKCU\\" + files.KeyPath(), path).has_value();
  }
};

TEST_F(DocPropFileTest, RecordHoldsTheTopLevelWindow) {
  HWND sheet = Sheet();
  HWND child = CreateWindowExW(0, u"QvCapsSheet", u"", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
  CDocPropFile files(printer_);
  EXPECT_EQ(files.KeyPath(), u"Software\\QV\\Caps Test\\TempFile");
  // The child window is passed in, but the record must hold its top-level parent, which lives as
  // long as the sheet does.
  const std::u16string path = files.CreateTempFile(child);
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(Exists(path));
  const auto value = plat::registry::GetValue(u"HKCU\\" + files.KeyPath(), path);
  ASSERT_TRUE(value.has_value());
  ASSERT_EQ(value->data.size(), 16u);
  std::uint64_t window = 0;
  // The window handle is the first 8 of the 16 bytes; the rest is not looked at here.
  std::memcpy(&window, value->data.data(), 8);
  EXPECT_EQ(window, reinterpret_cast<std::uintptr_t>(sheet));
}

TEST_F(DocPropFileTest, SweepDeletesOnlyOrphanedFilesOlderThanFiveDays) {
  // An open window protects even a file of 30 days. Without a window, 4 days is too young and 5 is
  // enough, and a file dated two days ahead is kept.
  struct Case {
    bool window_open;
    int days;
    bool deleted;
  } cases[] = {{true, 30, false}, {false, 4, false}, {false, 5, true}, {false, -2, false}};
  for (const auto& c : cases) {
    HWND sheet = Sheet();
    CDocPropFile files(printer_);
    const std::u16string path = files.CreateTempFile(sheet);
    ASSERT_FALSE(path.empty());
    Age(path, c.days);
    // The window has to go before the sweep, since the sweep decides by whether the recorded
    // window still exists.
    if (!c.window_open) DestroyWindow(sheet);
    files.SweepStaleFiles();
    EXPECT_EQ(!Exists(path), c.deleted) << c.window_open << " " << c.days;
    EXPECT_EQ(!Recorded(files, path), c.deleted) << c.window_open << " " << c.days;
    if (c.window_open) DestroyWindow(sheet);
  }
}

TEST_F(DocPropFileTest, RecordOfAGoneFileIsRemoved) {
  CDocPropFile files(printer_);
  // The window stays open here, so a missing file is reason enough to drop the record.
  const std::u16string path = files.CreateTempFile(Sheet());
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  files.SweepStaleFiles();
  EXPECT_FALSE(Recorded(files, path));
}

TEST_F(DocPropFileTest, RecordNamingAnotherFileLosesOnlyItsValue) {
  WCHAR documents[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
  const std::u16string path = std::u16string(documents) + u"\\report.doc";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // Six days and a destroyed window would make the file due for deletion, so the form of its name
  // and folder is all that keeps it.
  Age(path, 6);
  HWND sheet = Sheet();
  CDocPropFile files(printer_);
  ASSERT_TRUE(files.RegisterTempFile(path, sheet));
  DestroyWindow(sheet);
  files.SweepStaleFiles();
  EXPECT_TRUE(Exists(path));
  EXPECT_FALSE(Recorded(files, path));
}

TEST_F(DocPropFileTest, OwnTempFileNames) {
  const std::u16string folder = u"C:\\Temp\\";
  // An accepted name lies directly in the folder and is "qv", at least one hexadecimal digit and
  // ".tmp", with case ignored throughout. So "qv.tmp" fails for having no digit and "qv12g.tmp"
  // for its "g".
  EXPECT_TRUE(CDocPropFile::IsOwnTempFileName(folder, u"C:\\Temp\\qv1A2f.tmp"));
  EXPECT_TRUE(CDocPropFile::IsOwnTempFileName(folder, u"c:\\temp\\QV1.TMP"));
  EXPECT_FALSE(CDocPropFile::IsOwnTempFileName(folder, u"C:\\Temp\\qv.tmp"));
  EXPECT_FALSE(CDocPropFile::IsOwnTempFileName(folder, u"C:\\Temp\\qv12g.tmp"));
  EXPECT_FALSE(CDocPropFile::IsOwnTempFileName(folder, u"C:\\Temp\\sub\\qv12.tmp"));
  EXPECT_FALSE(CDocPropFile::IsOwnTempFileName(folder, u"C:\\Other\\qv12.tmp"));
  EXPECT_FALSE(CDocPropFile::IsOwnTempFileName(folder, u"C:\\Temp\\ab12.tmp"));
}

}  // namespace
}  // namespace Qvpf::test
