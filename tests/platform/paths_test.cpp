#include <gtest/gtest.h>
#include <sys/stat.h>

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
