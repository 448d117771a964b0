/*
 * Checks the open and save file dialogs against a scripted common dialog: a test queues answers,
 * shows the dialog, then compares the returned folder and name and the request that was recorded.
 * With no answer queued, Show returns false as if the user had cancelled, which some tests rely
 * on. Title, folder, filters and flags are set before the dialog is shown and turn up in the
 * recorded request. Filter packing, path splitting and folder preparation are also tested on their
 * own.
 */
#include "ui/controls/comm_file_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/shell.h"

namespace {

using Filters = std::vector<std::pair<std::u16string, std::u16string>>;

// The folder must already exist, since CreateFileW makes only the file. A failed ASSERT leaves
// this helper but not the calling test.
void MakeFile(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

bool IsFolder(const std::u16string& path) { return PathIsDirectoryW(path.c_str()) != FALSE; }

std::u16string CurrentDirectory() {
  WCHAR buffer[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
  return std::u16string(buffer, length);
}

plat::CommonDialogAnswer Chosen(const std::u16string& path) {
  plat::CommonDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  return answer;
}

TEST(FileDialogFilters, PairsFollowEachOtherWithADoubleNulAtTheEnd) {
  WCHAR buffer[Qvpf::kFileDialogBuffer];
  // The filler shows that the part of the buffer after the filters is really cleared.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  Qvpf::FillFilterBuffer({{u"d1", u"p1"}, {u"d2", u"p2"}}, buffer);
  // Four strings of two characters with a NUL each, plus the closing one, make 13. The explicit
  // length keeps both sides from ending at the first NUL.
  EXPECT_EQ(std::u16string(buffer, 13), std::u16string(u"d1\0p1\0d2\0p2\0\0", 13));
  EXPECT_EQ(buffer[Qvpf::kFileDialogBuffer - 1], 0);
}

// In the last row each long pair takes 120 + 1 + 5 + 1 = 127 characters, so two use 254. The x
// pair needs 4 plus the closing NUL, 259 in all, and would fit in 260, but packing ends at the
// first pair that does not fit.
TEST(FileDialogFilters, OnlyWholePairsThatFitWithTheClosingNulGoIn) {
  struct Case {
    const char* what;
    Filters filters;
    std::size_t used;  // characters up to and with the closing NUL
  } cases[] = {
      // 250 + 1 + 7 + 1 = 259 characters, the closing NUL is the 260th.
      {"exactly full", {{std::u16string(250, u'a'), u"*.icc;*"}}, 260},
      {"one over", {{std::u16string(251, u'a'), u"*.icc;*"}}, 1},
      // 127 each: two fit (255 with the NUL), the third does not, nor the
      // short one after it.
      {"later pairs left out",
       {{std::u16string(120, u'a'), u"*.abc"},
        {std::u16string(120, u'b'), u"*.def"},
        {std::u16string(120, u'c'), u"*.ghi"},
        {u"x", u"*"}},
       255},
  };
  for (const Case& c : cases) {
    WCHAR buffer[Qvpf::kFileDialogBuffer];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    Qvpf::FillFilterBuffer(c.filters, buffer);
    std::u16string expected;
    for (const auto& [description, pattern] : c.filters) {
      const std::u16string pair = description + u'\0' + pattern + u'\0';
      if (expected.size() + pair.size() + 1 > Qvpf::kFileDialogBuffer) break;
      expected += pair;
    }
    expected += u'\0';
    EXPECT_EQ(expected.size(), c.used) << c.what;
    EXPECT_EQ(std::u16string(buffer, c.used), expected) << c.what;
    for (std::size_t i = c.used; i < Qvpf::kFileDialogBuffer; ++i) ASSERT_EQ(buffer[i], 0) << c.what << " at " << i;
  }
}

// The cut comes after the last backslash, or after the drive colon when there is none, so
// appending the file name gives the path again.
TEST(FileDialogPaths, TheFolderKeepsItsTrailingSeparator) {
  EXPECT_EQ(Qvpf::FolderOfPath(u"C:\\dir\\f.icc"), u"C:\\dir\\");
  EXPECT_EQ(Qvpf::FolderOfPath(u"C:\\f.icc"), u"C:\\");
  EXPECT_EQ(Qvpf::FolderOfPath(u"\\\\server\\share\\f.icc"), u"\\\\server\\share\\");
  EXPECT_EQ(Qvpf::FolderOfPath(u"C:f.icc"), u"C:");
}

TEST(OpenFileDialog, AChosenFileComesBackAsFolderAndNameWithTheDialogAsked) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
  MakeFile(u"C:\\dir\\f.icc");
  plat::QueueCommonDialogAnswers({Chosen(u"C:\\dir\\f.icc")});
  // The handle names no real window; it is only compared with the recorded owner.
  HWND owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
  Qvpf::CCommOpenFileDlg dialog(owner, nullptr);
  // 0x1804 is OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST and OFN_HIDEREADONLY (0x1000 + 0x800 + 0x4),
  // present without a SetFlags call.
  EXPECT_EQ(dialog.GetFlags(), 0x1804u);
  dialog.SetTitle(u"Profile");
  dialog.SetInitialFolder(u"C:\\dir");
  dialog.AddFilter(u"Profiles", u"*.icc;*.icm");
  dialog.AddFilter(u"All", u"*.*");
  dialog.AddFilter(u"Text", u"*.txt");
  std::u16string folder, name;
  ASSERT_TRUE(dialog.Open(folder, name));
  EXPECT_EQ(folder, u"C:\\dir\\");
  EXPECT_EQ(name, u"f.icc");
  const auto asked = plat::CommonDialogs();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, u"open");
  EXPECT_EQ(asked[0].owner, owner);
  EXPECT_EQ(asked[0].flags, 0x1804u);
  EXPECT_EQ(asked[0].title, u"Profile");
  EXPECT_EQ(asked[0].initial_folder, u"C:\\dir");
  EXPECT_EQ(asked[0].filters, (Filters{{u"Profiles", u"*.icc;*.icm"}, {u"All", u"*.*"}, {u"Text", u"*.txt"}}));
  EXPECT_EQ(asked[0].filter_index, 1u);
}

// The default answer stands for a cancel, the second for a dialog error. Both give false, leave
// the strings as they were and show the dialog just once per call.
TEST(OpenFileDialog, CancelAndErrorsLeaveTheResultsAlone) {
  plat::CommonDialogAnswer error;
  error.error = FNERR_INVALIDFILENAME;
  plat::QueueCommonDialogAnswers({plat::CommonDialogAnswer{}, error});
  Qvpf::CCommOpenFileDlg dialog(nullptr, nullptr);
  std::u16string folder = u"before", name = u"before";
  EXPECT_FALSE(dialog.Show(folder, name));
  EXPECT_FALSE(dialog.Show(folder, name));
  EXPECT_EQ(folder, u"before");
  EXPECT_EQ(name, u"before");
  EXPECT_EQ(plat::CommonDialogs().size(), 2u);
}

// With create set to 0 the missing folder stays missing and the dialog starts in the current
// directory; with 1 the folder is created and used.
TEST(OpenFileDialog, AMissingStartFolderIsMadeOrReplacedByTheCurrentDirectory) {
  struct Case {
    DWORD create;
    std::u16string expected;  // empty: the folder itself
    bool made;
  } cases[] = {{0, CurrentDirectory(), false}, {1, u"", true}};
  for (const Case& c : cases) {
    // Drops the previous row's dialog record, without which the second row would count two.
    plat::ResetAll();
    const std::u16string missing = u"C:\\Users\\Shared\\Profiles\\Colour";
    Qvpf::CCommOpenFileDlg dialog(nullptr, nullptr);
    dialog.SetCreateFolder(c.create);
    dialog.SetInitialFolder(missing);
    std::u16string folder, name;
    EXPECT_FALSE(dialog.Show(folder, name));
    const auto asked = plat::CommonDialogs();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].initial_folder, c.expected.empty() ? missing : c.expected) << c.create;
    EXPECT_EQ(IsFolder(missing), c.made) << c.create;
  }
}

// PrepareFolder changes its argument in place. A folder it cannot make is replaced by the
// documents folder and the result is false; one that exists stays as it is and gives true.
TEST(OpenFileDialog, AFolderThatCannotBeMadeGivesTheDocumentsFolder) {
  Qvpf::CCommOpenFileDlg dialog(nullptr, nullptr);
  std::u16string folder = u"Q:\\Nowhere\\Deeper";
  EXPECT_FALSE(dialog.PrepareFolder(folder));
  EXPECT_EQ(folder, plat::KnownFolderPath(CSIDL_PERSONAL));
  std::u16string existing = u"C:\\";
  EXPECT_TRUE(dialog.PrepareFolder(existing));
  EXPECT_EQ(existing, u"C:\\");
}

// The start folder is created here without a SetCreateFolder call. The chosen path ends in "mine",
// and the default extension turns it into "mine.qvf". Flags 0x802 are OFN_OVERWRITEPROMPT (0x2)
// and OFN_PATHMUSTEXIST (0x800).
TEST(SaveFileDialog, MakesItsFolderAndAddsTheDefaultExtension) {
  plat::QueueCommonDialogAnswers({Chosen(u"C:\\Export\\Favourites\\mine")});
  HWND owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x4321));
  Qvpf::CCommSaveFileDlg dialog(owner, nullptr);
  dialog.SetTitle(u"Export");
  dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
  dialog.SetInitialFileName(u"favourites.qvf");
  dialog.SetInitialFolder(u"C:\\Export\\Favourites");
  dialog.SetDefaultExtension(u"qvf");
  dialog.AddFilter(u"Favourites", u"*.qvf");
  std::u16string folder, name;
  ASSERT_TRUE(dialog.Open(folder, name));
  EXPECT_EQ(folder, u"C:\\Export\\Favourites\\");
  EXPECT_EQ(name, u"mine.qvf");
  EXPECT_TRUE(IsFolder(u"C:\\Export\\Favourites"));
  const auto asked = plat::CommonDialogs();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, u"save");
  EXPECT_EQ(asked[0].owner, owner);
  EXPECT_EQ(asked[0].flags, 0x802u);
  EXPECT_EQ(asked[0].initial_file, u"favourites.qvf");
  EXPECT_EQ(asked[0].initial_folder, u"C:\\Export\\Favourites");
  EXPECT_EQ(asked[0].default_extension, u"qvf");
  EXPECT_EQ(asked[0].filters, (Filters{{u"Favourites", u"*.qvf"}}));
  EXPECT_EQ(asked[0].filter_index, 1u);
  // Cancel: false and nothing written.
  std::u16string kept = u"kept";
  // The one queued answer is used up, so this call counts as cancelled.
  EXPECT_FALSE(dialog.Show(kept, kept));
  EXPECT_EQ(kept, u"kept");
}

}  // namespace
