#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/layer.h"
#include "platform/paths.h"

namespace {

TEST(PathMapper, MapsDrivesSeparatorsAndDots) {
  std::string root = plat::DriveRoot();
  struct Case {
    const char* windows;
    std::string posix;
  } cases[] = {
      {"C:\\a\\b.txt", root + "/a/b.txt"},
      {"c:/a/b.txt", root + "/a/b.txt"},
      {"\\\\?\\C:\\a\\b", root + "/a/b"},
      {"\\a\\b", root + "/a/b"},
      {"C:\\a\\..\\..\\..\\b", root + "/b"},  // never above the drive
      {"C:\\a\\.\\b", root + "/a/b"},
      {"Z:\\tmp\\x", "/tmp/x"},
      {"/tmp/x", "/tmp/x"},
      {"\\\\server\\share\\f", root + "/UNC/server/share/f"},
      {"rel\\f", "rel/f"},
      {"D:\\x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::MapPath(std::string_view(c.windows)), c.posix) << c.windows;
}

TEST(PathMapper, MatchesExistingComponentsWithoutCase) {
  std::string root = plat::DriveRoot();
  ASSERT_TRUE(plat::MakeDirectories(root + "/Drivers/X64"));
  std::ofstream(root + "/Drivers/X64/Model.DXD") << "x";
  EXPECT_EQ(plat::MapPath(std::u16string_view(u"C:\\drivers\\x64\\model.dxd")), root + "/Drivers/X64/Model.DXD");
  // A missing leaf keeps the case it was given.
  EXPECT_EQ(plat::MapPath(std::u16string_view(u"C:\\DRIVERS\\x64\\New.txt")), root + "/Drivers/X64/New.txt");
}

// The mapping with its look-up answers as MapPath and stat(2) of its result
// would: links followed, a link to nothing and a missing name not found.
TEST(PathMapper, MapsAndLooksUpTheResult) {
  const std::string root = plat::DriveRoot();
  ASSERT_TRUE(plat::MakeDirectories(root + "/Look/Sub"));
  std::ofstream(root + "/Look/Sub/Five.txt") << "12345";
  ASSERT_EQ(::symlink((root + "/Look/Sub/Five.txt").c_str(), (root + "/Look/ToFive").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/Look/Gone").c_str(), (root + "/Look/Dangling").c_str()), 0);
  struct Case {
    const char16_t* windows;
    std::string posix;
    bool found;
    bool folder;
    off_t size;
  } cases[] = {
      {u"C:\\Look\\Sub\\Five.txt", root + "/Look/Sub/Five.txt", true, false, 5},
      {u"c:\\LOOK\\sub\\five.TXT", root + "/Look/Sub/Five.txt", true, false, 5},
      {u"C:\\Look\\.\\x\\..\\Sub", root + "/Look/Sub", true, true, 0},
      {u"C:\\Look\\ToFive", root + "/Look/ToFive", true, false, 5},
      {u"C:\\look\\tofive", root + "/Look/ToFive", true, false, 5},
      {u"C:\\Look\\Dangling", root + "/Look/Dangling", false, false, 0},
      {u"C:\\look\\DANGLING", root + "/Look/Dangling", false, false, 0},
      {u"C:\\look\\SUB\\New.txt", root + "/Look/Sub/New.txt", false, false, 0},
      {u"D:\\Look", "", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.windows));
    std::string posix = "stale";
    struct stat st {};
    EXPECT_EQ(plat::MapPathAndStat(c.windows, &posix, &st), c.found);
    EXPECT_EQ(posix, c.posix);
    EXPECT_EQ(plat::MapPath(std::u16string_view(c.windows)), c.posix);
    if (!c.found) continue;
    EXPECT_EQ(S_ISDIR(st.st_mode), c.folder);
    if (!c.folder) {
      EXPECT_EQ(st.st_size, c.size);
    }
  }
}

TEST(PathMapper, UnmapsInsideAndOutsideTheDrive) {
  std::string root = plat::DriveRoot();
  EXPECT_EQ(plat::UnmapPath(root + "/Windows/System32"), u"C:\\Windows\\System32");
  EXPECT_EQ(plat::UnmapPath(root), u"C:\\");
  EXPECT_EQ(plat::UnmapPath("/usr/lib"), u"Z:\\usr\\lib");
}

TEST(PathMapper, ResetEmptiesTheLayersOwnRoot) {
  std::string root = plat::DriveRoot();
  std::ofstream(root + "/leftover") << "x";
  plat::ResetAll();
  struct stat st;
  EXPECT_NE(::stat((plat::DriveRoot() + "/leftover").c_str(), &st), 0);
}

TEST(PathMapper, WindowsFolderIsSettable) {
  EXPECT_EQ(plat::SystemFolder(), u"C:\\Windows\\System32");
  plat::SetWindowsFolder(u"C:\\WinNT\\");
  EXPECT_EQ(plat::SystemFolder(), u"C:\\WinNT\\System32");
}

}  // namespace
