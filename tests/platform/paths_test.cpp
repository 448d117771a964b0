#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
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

// The mapping with its look-up gives `posix` and says whether it was
// `found` (with *st filled then), and the mapping alone gives `posix` too.
void ExpectMapsAndLooksUp(std::u16string_view windows, const std::string& posix, bool found, struct stat* st) {
  std::string mapped = "stale";
  EXPECT_EQ(plat::MapPathAndStat(windows, &mapped, st), found);
  EXPECT_EQ(mapped, posix);
  EXPECT_EQ(plat::MapPath(windows), posix);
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
      {u"C:\\Look\\Sub\\FIVE.txt", root + "/Look/Sub/Five.txt", true, false, 5},
      {u"C:\\Look\\Sub\\Six.txt", root + "/Look/Sub/Six.txt", false, false, 0},
      {u"C:\\Look\\sub", root + "/Look/Sub", true, true, 0},
      {u"C:\\Look\\ToFive\\x", root + "/Look/ToFive/x", false, false, 0},
      {u"D:\\Look", "", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.windows));
    struct stat st {};
    ExpectMapsAndLooksUp(c.windows, c.posix, c.found, &st);
    if (!c.found) continue;
    EXPECT_EQ(S_ISDIR(st.st_mode), c.folder);
    if (!c.folder) {
      EXPECT_EQ(st.st_size, c.size);
    }
  }
}

// The same over paths of every shape: separators doubled, at the end or
// forward, "." and ".." anywhere (".." never above the drive), a long
// prefix, rooted and Z: paths, with the whole path existing as written,
// existing in another case, or missing.
TEST(PathMapper, MapsAndLooksUpPathsOfEveryShape) {
  const std::string root = plat::DriveRoot();
  ASSERT_TRUE(plat::MakeDirectories(root + "/Shape/In"));
  std::ofstream(root + "/Shape/In/File.txt") << "123";
  ASSERT_TRUE(plat::MakeDirectories(root + "/UNC/srv/share"));
  std::ofstream(root + "/UNC/srv/share/u.txt") << "1234";
  struct Case {
    std::u16string windows;
    std::string posix;
    bool found;
  } cases[] = {
      {u"C:\\Shape\\\\In\\File.txt", root + "/Shape/In/File.txt", true},
      {u"C:/Shape/In/File.txt", root + "/Shape/In/File.txt", true},
      {u"C:\\Shape\\In\\", root + "/Shape/In", true},
      {u"C:\\\\Shape\\.\\In\\.\\File.txt", root + "/Shape/In/File.txt", true},
      {u"C:\\..\\Shape\\In\\File.txt", root + "/Shape/In/File.txt", true},
      {u"C:\\Shape\\x\\..\\In\\File.txt", root + "/Shape/In/File.txt", true},
      {u"C:\\Shape\\In\\..\\..\\..\\Shape\\in\\file.TXT", root + "/Shape/In/File.txt", true},
      {u"C:\\Shape\\In\\File.txt\\..", root + "/Shape/In", true},
      {u"C:\\shape\\IN\\\\file.txt", root + "/Shape/In/File.txt", true},
      {u"\\\\?\\C:\\Shape\\In\\File.txt", root + "/Shape/In/File.txt", true},
      {u"\\Shape\\In\\File.txt", root + "/Shape/In/File.txt", true},
      {u"\\\\srv\\share\\u.txt", root + "/UNC/srv/share/u.txt", true},
      {u"\\\\SRV\\Share\\U.TXT", root + "/UNC/srv/share/u.txt", true},
      {u"C:\\Shape\\In\\Missing.txt", root + "/Shape/In/Missing.txt", false},
      {u"C:\\Shape\\x\\..\\In\\Missing.txt", root + "/Shape/In/Missing.txt", false},
      {u"C:\\Shape\\Nowhere\\File.txt", root + "/Shape/Nowhere/File.txt", false},
      {u"C:\\", root, true},
      {u"C:", root, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.windows));
    struct stat st {};
    ExpectMapsAndLooksUp(c.windows, c.posix, c.found, &st);
    struct stat direct {};
    EXPECT_EQ(::stat(c.posix.c_str(), &direct) == 0, c.found);
    if (c.found) {
      EXPECT_EQ(st.st_ino, direct.st_ino);
    }
  }
  // Z: is the whole tree.
  std::string posix;
  struct stat st {};
  EXPECT_TRUE(plat::MapPathAndStat(plat::ToUtf16("Z:" + root + "/Shape//In/./File.txt"), &posix, &st));
  EXPECT_EQ(posix, root + "/Shape/In/File.txt");
  EXPECT_EQ(st.st_size, 3);
}

// Sets a folder's modification time an hour back: its names, once read, are
// kept (a folder changed moments ago is read again on every look-up).
void AgeFolder(const std::string& folder) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

std::string Map(const char16_t* windows) { return plat::MapPath(std::u16string_view(windows)); }

// A name looked for without case and missing is found once it is made,
// renamed or made again in another case, in a folder whose names were kept
// and in one that changed moments ago.
TEST(PathMapper, SeesNamesMadeAfterAMiss) {
  const std::string root = plat::DriveRoot();
  for (const char* folder : {"Aged", "Fresh"}) {
    SCOPED_TRACE(folder);
    const std::string dir = root + "/" + folder;
    ASSERT_TRUE(plat::MakeDirectories(dir));
    std::ofstream(dir + "/Other.txt") << "x";
    if (std::string(folder) == "Aged") AgeFolder(dir);
    const std::u16string base = u"C:\\" + plat::ToUtf16(folder) + u"\\";
    auto map = [&](const char16_t* name) { return plat::MapPath(std::u16string_view(base + name)); };
    EXPECT_EQ(map(u"other.TXT"), dir + "/Other.txt");
    EXPECT_EQ(map(u"late.dll"), dir + "/late.dll");  // missing: the case given
    std::ofstream(dir + "/Late.DLL") << "x";
    EXPECT_EQ(map(u"late.dll"), dir + "/Late.DLL");
    if (std::string(folder) == "Aged") AgeFolder(dir);
    ASSERT_EQ(::rename((dir + "/Late.DLL").c_str(), (dir + "/Moved.Dll").c_str()), 0);
    EXPECT_EQ(map(u"late.dll"), dir + "/late.dll");
    EXPECT_EQ(map(u"MOVED.dll"), dir + "/Moved.Dll");
    if (std::string(folder) == "Aged") AgeFolder(dir);
    ASSERT_EQ(::unlink((dir + "/Moved.Dll").c_str()), 0);
    std::ofstream(dir + "/moved.DLL") << "x";
    EXPECT_EQ(map(u"MOVED.dll"), dir + "/moved.DLL");
    EXPECT_EQ(map(u"other.txt"), dir + "/Other.txt");
  }
}

// A folder removed and made again under its name, its names others.
TEST(PathMapper, SeesAFolderMadeAgain) {
  const std::string root = plat::DriveRoot();
  const std::string dir = root + "/Again";
  ASSERT_TRUE(plat::MakeDirectories(dir));
  std::ofstream(dir + "/First.txt") << "x";
  AgeFolder(dir);
  EXPECT_EQ(Map(u"C:\\again\\first.txt"), dir + "/First.txt");
  ASSERT_EQ(::unlink((dir + "/First.txt").c_str()), 0);
  ASSERT_EQ(::rmdir(dir.c_str()), 0);
  ASSERT_TRUE(plat::MakeDirectories(dir));
  std::ofstream(dir + "/FIRST.TXT") << "x";
  AgeFolder(dir);
  EXPECT_EQ(Map(u"C:\\again\\first.txt"), dir + "/FIRST.TXT");
}

// Each part matched without case, wherever the first one that differs
// stands; the answers worked out from the names made.
TEST(PathMapper, MatchesEachPartWhereverTheCaseDiffers) {
  const std::string root = plat::DriveRoot();
  ASSERT_TRUE(plat::MakeDirectories(root + "/Tree/Mid/Leaf"));
  std::ofstream(root + "/Tree/Mid/Leaf/File.Txt") << "x";
  std::ofstream(root + "/Tree/Mid/Top.txt") << "x";
  ASSERT_EQ(::symlink((root + "/Tree/Mid").c_str(), (root + "/Tree/Link").c_str()), 0);
  struct Case {
    const char16_t* windows;
    std::string posix;
  } cases[] = {
      {u"C:\\Tree\\Mid\\Leaf\\file.txt", root + "/Tree/Mid/Leaf/File.Txt"},
      {u"C:\\tree\\Mid\\Leaf\\File.Txt", root + "/Tree/Mid/Leaf/File.Txt"},
      {u"C:\\Tree\\mid\\leaf\\FILE.TXT", root + "/Tree/Mid/Leaf/File.Txt"},
      {u"C:\\Tree\\Mid\\top.TXT", root + "/Tree/Mid/Top.txt"},
      {u"C:\\Tree\\Link\\leaf\\file.txt", root + "/Tree/Link/Leaf/File.Txt"},
      {u"C:\\Tree\\LINK\\Leaf\\missing.txt", root + "/Tree/Link/Leaf/missing.txt"},
      {u"C:\\Tree\\Mid\\Leaf\\missing.txt", root + "/Tree/Mid/Leaf/missing.txt"},
      {u"C:\\Tree\\Gone\\leaf\\file.txt", root + "/Tree/Gone/leaf/file.txt"},
      {u"C:\\TREE\\mid\\Gone\\top.txt", root + "/Tree/Mid/Gone/top.txt"},
      {u"C:\\Tree\\Mid\\Top.txt\\x", root + "/Tree/Mid/Top.txt/x"},
      {u"C:\\Tree\\Mid\\top.txt\\x", root + "/Tree/Mid/Top.txt/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Map(c.windows), c.posix) << plat::ToUtf8(c.windows);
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

// Whether a UTF-16 path maps at all, worked out by hand, and the same answer
// as for its UTF-8 form: a long prefix is dropped, a text left empty maps to
// nothing, a drive other than C: or Z: maps to nothing, and a first
// character outside ASCII (or a digit) names no drive.
TEST(PathMapper, MapsToPosixAnswersAlikeForUtf16AndUtf8) {
  struct Case {
    std::u16string path;
    bool maps;
  } cases[] = {
      {u"", false},
      {u"C:\\a", true},
      {u"c:", true},
      {u"z:\\", true},
      {u"D:\\x", false},
      {u"d:", false},
      {u"\\\\?\\", false},
      {u"\\\\?\\D:\\x", false},
      {u"\\\\?\\C:\\x", true},
      {u"//?/z:/x", true},
      {u"//?/q:", false},
      {u"\\\\?\\rel", true},
      {u"\\\\?", true},
      {u"rel\\f", true},
      {u"\\\\server\\share", true},
      {u"\u00C4:\\x", true},
      {u"\xD800:\\x", true},
      {u"1:\\x", true},
      {u":", true},
      {u"D", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.path));
    EXPECT_EQ(plat::MapsToPosix(std::u16string_view(c.path)), c.maps);
    EXPECT_EQ(plat::MapsToPosix(std::string_view(plat::ToUtf8(c.path))), c.maps);
  }
}

}  // namespace
