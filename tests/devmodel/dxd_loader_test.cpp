/*
 * Checks how the loader turns the files of a printer's driver into one shared description, and
 * when its compiled cache is reused. A case installs a driver and a printer on the spooler, asks
 * the process-wide singleton for the description by handle or by file list, then reads the load
 * record to see whether it was compiled or came from the cache. Cache hits rest on a hash of the
 * source files' directory entries, so cases set write times and sizes with care. Resetting the
 * singleton between loads drops the descriptions but leaves the files on the drive, which is how a
 * second process is played. Cases about the first description loaded need a singleton that starts
 * without any.
 */
#include "devmodel/dxd_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "devmodel/dxd_tree.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "support/description_test_util.h"

namespace {

using qvtest::ReadWindowsFile;
using qvtest::WriteWindowsFile;

std::u16string U(const std::string& s) { return plat::ToUtf16(s); }

// A driver of description files installed on the spooler, and a printer of it.
class Loader : public ::testing::Test {
 protected:
  // The trailing backslash lets cases append a bare file name, and lets the value be compared as
  // it stands with the folders the loader reports.
  void SetUp() override { driver_folder_ = plat::spooler::DriverFolder() + u"\\"; }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
    // A read-only folder would keep the reset from emptying the drive.
    ::chmod(plat::MapPath(driver_folder_).c_str(), 0755);
  }

  // Installs a driver whose files lie in the driver folder (in `subfolder`
  // when given) and a printer of it; answers an open handle.
  HANDLE Install(const std::u16string& driver, const std::vector<std::pair<std::string, std::string>>& files,
                 const std::string& subfolder = {}) {
    plat::spooler::DriverSpec spec;
    spec.name = driver;
    spec.config_file = u"qvui.dll";
    for (const auto& [name, text] : files) {
      const std::string relative = subfolder.empty() ? name : subfolder + "\\" + name;
      // An empty text lists the file without writing it. A second Install can so name a file
      // already there and leave its size and write time, and thereby the source hash, as they
      // were.
      if (!text.empty()) WriteWindowsFile(driver_folder_ + U(relative), text);
      spec.dependent_files.push_back(U(relative));
    }
    EXPECT_TRUE(plat::spooler::InstallDriver(spec));
    // The count of open handles makes each name unique within a case: two installs of "QV Alpha"
    // give "QV Alpha printer 0" and "QV Alpha printer 1", two printers of one driver.
    std::u16string printer = driver + u" printer " + U(std::to_string(handles_.size()));
    plat::spooler::PrinterSpec p;
    p.name = printer;
    p.driver = driver;
    EXPECT_TRUE(plat::spooler::AddPrinter(p));
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(printer.data(), &h, nullptr));
    handles_.push_back(h);
    return h;
  }

  // The description belongs to the singleton, so cases hold the pointer without freeing it. Load
  // errors come through as exceptions.
  Qvpf::CDeviceDescription_PlugIn* Load(HANDLE printer) {
    return Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  }
  Qvpf::CDXDSingleton::LoadRecord Record(Qvpf::CDeviceDescription_PlugIn* description) {
    auto record = Qvpf::CDXDSingleton::GetInstance()->GetLoadRecord(description);
    EXPECT_TRUE(record.has_value());
    // A missing record has already failed the case above; the default one lets the remaining
    // checks run instead of reading an empty optional.
    return record.value_or(Qvpf::CDXDSingleton::LoadRecord{});
  }
  // The next load happens as in a new process.
  void NewProcess() { Qvpf::CDXDSingleton::GetInstance()->Reset(); }

  // Gives text in either outcome, so that a missing keyword shows up as "(none)" in a failed
  // comparison; the pointer is read only when the call answers S_OK.
  std::string Value(Qvpf::CDeviceDescription_PlugIn* d, const char* key) {
    const char* v = nullptr;
    DWORD length = 0;
    return d->GetChildValue(nullptr, &v, &length, key, 0) == S_OK ? v : "(none)";
  }
  // Changes the last write time alone; the null arguments leave the creation and access times.
  // ASSERT_NE needs a function returning void, and it leaves this helper only, not the case that
  // called it.
  void SetWriteTime(const std::u16string& path, std::int64_t unix_seconds) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FILETIME t = plat::FileTimeFromUnix(unix_seconds, 0);
    SetFileTime(f, nullptr, nullptr, &t);
    CloseHandle(f);
  }
  // Takes the time from the directory entry, without opening the file.
  FILETIME WriteTime(const std::u16string& path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    return data.ftLastWriteTime;
  }
  std::u16string TempCache(const std::u16string& name) {
    WCHAR buffer[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buffer);
    // GetTempPathW returns the length without the terminator, and its path ends in a backslash, so
    // the name follows directly.
    return std::u16string(buffer, n) + name;
  }

  std::u16string driver_folder_;
  std::vector<HANDLE> handles_;
};

// Load order goes by kind first and by list order within a kind: .dxd and .dxdb together, then
// .dxdt, then .dxds. Thus d.dxdb stays between b.dxd and e.DXD, while a.dxdt, listed first, comes
// fourth. Of the seven files, f.dxd.bak and notes.txt are no descriptions and drop out.
TEST_F(Loader, FilesInLoadOrder) {
  HANDLE h = Install(u"QV Order", {{"a.dxdt", "*A: 1\n"},
                                   {"b.dxd", "*B: 1\n"},
                                   {"c.dxds", "*C: 1\n"},
                                   {"d.dxdb", "*D: 1\n"},
                                   {"e.DXD", "*E: 1\n"},
                                   {"f.dxd.bak", "*F: 1\n"},
                                   {"notes.txt", "x"}});
  Qvpf::CDxdFileInfo files(h);
  ASSERT_EQ(files.GetFileCount(), 5u);
  const char* expected[] = {"b.dxd", "d.dxdb", "e.DXD", "a.dxdt", "c.dxds"};
  for (DWORD i = 0; i < 5; ++i) EXPECT_EQ(files.GetFileName(i), driver_folder_ + U(expected[i]));
  // An index past the end answers an empty name rather than failing.
  EXPECT_EQ(files.GetFileName(5), u"");
  EXPECT_EQ(files.GetFolder(), driver_folder_);
  // Location 0 is the driver folder and location 1 the temp folder, under the same file name. No
  // dependent file ends in .dxdc here, so that name is made from the driver's.
  EXPECT_EQ(files.GetCacheLocationCount(), 2u);
  EXPECT_EQ(files.getCacheFileName(), u"QV Order.dxdc");
  EXPECT_EQ(files.GetCachePath(0), driver_folder_ + u"QV Order.dxdc");
  EXPECT_EQ(files.GetCachePath(1), TempCache(u"QV Order.dxdc"));

  // The description's source folder is that of the first file.
  std::u16string folder;
  Load(h)->GetSourceFolder(folder);
  EXPECT_EQ(folder, driver_folder_);
}

TEST_F(Loader, CacheFileNamedByADependentFile) {
  // Two entries end in .dxdc; the later one, with a folder and in capitals, gives the name, and
  // its folder is dropped.
  Qvpf::CDxdFileInfo files(nullptr, {u"C:\\d\\main.dxd", u"plain.dxdc", u"C:\\d\\sub\\named.DXDC"}, u"Drv");
  EXPECT_EQ(files.getCacheFileName(), u"named.DXDC");
  Qvpf::CDxdFileInfo unnamed(nullptr, {u"C:\\d\\main.dxd"}, u"Drv");
  EXPECT_EQ(unnamed.getCacheFileName(), u"Drv.dxdc");
  Qvpf::CDxdFileInfo none(nullptr, {}, u"Drv");
  EXPECT_EQ(none.GetFileCount(), 0u);
  EXPECT_EQ(none.GetCachePath(0), u"");  // no driver folder to look in
}

TEST_F(Loader, PreconfigFileIsTheFirstCfg) {
  Qvpf::CDxdFileInfo files(nullptr,
                           {u"C:\\d\\main.dxd", u"C:\\d\\old.cfg.bak", u"C:\\d\\First.CFG", u"C:\\d\\second.cfg"},
                           u"Drv");
  // The ending is matched in any case and must be the last one: old.cfg.bak is passed over though
  // it comes earlier, and of First.CFG and second.cfg the list's order decides. A file named just
  // "cfg" has no ending.
  EXPECT_EQ(files.GetPreconfigFile(), u"C:\\d\\First.CFG");
  Qvpf::CDxdFileInfo none(nullptr, {u"C:\\d\\main.dxd", u"C:\\d\\cfg"}, u"Drv");
  EXPECT_EQ(none.GetPreconfigFile(), u"");
  // Through a printer, as the driver information lists it.
  HANDLE h = Install(u"QV Preconfig", {{"main.dxd", "*A: 1\n"}, {"qv.cfg", "x"}});
  EXPECT_EQ(Qvpf::CDxdFileInfo(h).GetPreconfigFile(), driver_folder_ + u"qv.cfg");
}

// Each file's kind is the text from its last "." (a dot in a folder name or
// one at the end names no description), its letters in any case; files of
// one kind keep the list's order.
TEST_F(Loader, FileKindsByTheTextAfterTheLastDot) {
  // Fourteen entries, seven of them descriptions. Left out are noext (its dot is the folder's),
  // c.dxd. (nothing follows the last dot), dxd (no dot) and j.dxdx (an unknown kind), besides the
  // two .cfg files and the .dxdc. An entry with nothing before its dot, ".dxd", still counts.
  Qvpf::CDxdFileInfo files(nullptr,
                           {u"C:\\d.dxd\\noext", u"C:\\d\\A.DxDb", u"C:\\d\\b.dxdT", u"C:\\d\\c.dxd.", u"C:\\d\\e.DXDS",
                            u"C:\\d\\f.dxd", u"C:\\d\\g.cfg.dxdt", u"C:\\d\\h.CfG", u"C:\\d\\i.dxds", u"C:\\d\\.dxd",
                            u"dxd", u"C:\\d\\j.dxdx", u"C:\\d\\k.cfg", u"C:\\d\\l.dxdc"},
                           u"Drv");
  const std::u16string expected[] = {u"C:\\d\\A.DxDb",      u"C:\\d\\f.dxd",  u"C:\\d\\.dxd",  u"C:\\d\\b.dxdT",
                                     u"C:\\d\\g.cfg.dxdt", u"C:\\d\\e.DXDS", u"C:\\d\\i.dxds"};
  ASSERT_EQ(files.GetFileCount(), std::size(expected));
  for (DWORD i = 0; i < files.GetFileCount(); ++i) EXPECT_EQ(files.GetFileName(i), expected[i]) << i;
  EXPECT_EQ(files.GetPreconfigFile(), u"C:\\d\\h.CfG");
  EXPECT_EQ(files.GetFolder(), u"C:\\d\\");
  EXPECT_EQ(files.getCacheFileName(), u"l.dxdc");
  EXPECT_EQ(files.GetCachePath(0), u"C:\\d\\l.dxdc");
}

TEST_F(Loader, CompilesOnceThenReadsTheCache) {
  // part.dxdi is installed with the others but enters the tree only through main.dxd's #INCLUDE;
  // the tree built by hand below adds just main.dxd and layout.dxdt and still gives the same
  // image.
  HANDLE h = Install(u"QV Cache", {{"main.dxd", "*RegSubKey: QV\\Cache\n#INCLUDE part.dxdi\n"},
                                   {"part.dxdi", "*Feature: F\n{\n*Option: A\n}\n"},
                                   {"layout.dxdt", "*Tab: T\n{\n}\n"}});
  auto* first = Load(h);
  auto record = Record(first);
  EXPECT_FALSE(record.from_cache);
  EXPECT_TRUE(record.cache_written);
  const std::u16string cache = driver_folder_ + u"QV Cache.dxdc";
  EXPECT_EQ(record.cache_path, cache);
  EXPECT_EQ(Load(h), first);  // once per process
  EXPECT_EQ(Value(first, "*RegSubKey:"), "QV\\Cache");
  EXPECT_EQ(static_cast<DWORD>(first->GetSourceHash()), record.source_hash);

  // The cache is the compiled image with magic "CDXD" and the source hash.
  const std::string bytes = ReadWindowsFile(cache);
  // Also keeps the reads at offsets 4 and 8 below within the file.
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(4, 4), "CDXD");
  DWORD stored = 0;
  std::memcpy(&stored, bytes.data() + 8, 4);
  EXPECT_EQ(stored, record.source_hash);
  Qvpf::CDxdTree tree(driver_folder_ + u"main.dxd");
  tree.AddDescriptionFile(driver_folder_ + u"layout.dxdt");
  std::string fresh = qvtest::ImageBytes(*Qvpf::BuildDescriptionImage(tree));
  EXPECT_EQ(fresh.substr(4, 4), "BDXD");
  ASSERT_EQ(fresh.size(), bytes.size());
  // Bytes 4 to 11 are the magic (4 to 7) and the source hash (8 to 11), the two fields in which a
  // cache may differ from a freshly built image. With them copied over, the rest must agree byte
  // for byte.
  fresh.replace(4, 8, bytes.substr(4, 8));
  EXPECT_EQ(fresh, bytes);

  // The cache file outlives the reset, so the next load can find it. Pointers taken before a reset
  // are not used after it, here or in the other cases.
  NewProcess();
  auto* second = Load(h);
  record = Record(second);
  EXPECT_TRUE(record.from_cache);
  EXPECT_EQ(record.cache_path, cache);
  EXPECT_EQ(Value(second, "*RegSubKey:"), "QV\\Cache");
}

TEST_F(Loader, ReadOnlyDriverFolderCachesInTheTempFolder) {
  HANDLE h = Install(u"QV ReadOnly", {{"main.dxd", "*RegSubKey: RO\n"}});
  // Must follow Install, which writes the sources into this folder. TearDown gives the write
  // permission back.
  ASSERT_EQ(::chmod(plat::MapPath(driver_folder_).c_str(), 0555), 0);
  auto record = Record(Load(h));
  EXPECT_FALSE(record.from_cache);
  EXPECT_TRUE(record.cache_written);
  EXPECT_EQ(record.cache_path, TempCache(u"QV ReadOnly.dxdc"));

  NewProcess();
  record = Record(Load(h));
  EXPECT_TRUE(record.from_cache);  // location 0 misses, location 1 matches
  EXPECT_EQ(record.cache_path, TempCache(u"QV ReadOnly.dxdc"));
}

TEST_F(Loader, ChangedSourcesForceACompile) {
  HANDLE h = Install(u"QV Change", {{"main.dxd", "*Version: 1\n"}, {"extra.dxdt", "*Extra: 1\n"}});
  const std::u16string main = driver_folder_ + u"main.dxd";
  // A fixed time before the first load makes the later step of 100 seconds a sure change, whatever
  // the clock said when the file was written.
  SetWriteTime(main, 1700000000);
  auto* d = Load(h);
  EXPECT_FALSE(Record(d).from_cache);
  const DWORD first_hash = Record(d).source_hash;

  NewProcess();
  EXPECT_TRUE(Record(Load(h)).from_cache);  // nothing touched

  // A new time, same size and text.
  SetWriteTime(main, 1700000100);
  NewProcess();
  d = Load(h);
  EXPECT_FALSE(Record(d).from_cache);
  EXPECT_NE(Record(d).source_hash, first_hash);

  // A new size, the time put back.
  WriteWindowsFile(main, "*Version: 22\n");
  // Back to the time of the last load, so that only the size tells the files apart: 12 bytes for
  // "*Version: 1\n" against 13 for "*Version: 22\n".
  SetWriteTime(main, 1700000100);
  NewProcess();
  d = Load(h);
  EXPECT_FALSE(Record(d).from_cache);
  EXPECT_EQ(Value(d, "*Version:"), "22");
}

TEST_F(Loader, PreConfigurationFileTakesPartInTheHash) {
  HANDLE h = Install(u"QV Custom", {{"main.dxd", "*K: v\n"}});
  const DWORD without = Record(Load(h)).source_hash;
  NewProcess();
  // Reinstalls the same driver with a .cfg added. The empty text leaves main.dxd untouched, so the
  // new hash can come only from the added file, and the cache left by the first load no longer
  // matches.
  HANDLE custom = Install(u"QV Custom", {{"main.dxd", ""}, {"custom.cfg", "[DEFAULT]\r\n"}});
  auto* d = Load(custom);
  EXPECT_NE(Record(d).source_hash, without);
  EXPECT_FALSE(Record(d).from_cache);
  EXPECT_EQ(Value(d, "*K:"), "v");
}

TEST_F(Loader, RewrittenCacheKeepsItsTime) {
  HANDLE h = Install(u"QV Time", {{"main.dxd", "*K: 1\n"}});
  const std::u16string cache = driver_folder_ + u"QV Time.dxdc";
  Load(h);
  // A time far in the past, so that a kept time cannot be mistaken for that of a fresh write.
  SetWriteTime(cache, 1600000000);
  const FILETIME old_time = WriteTime(cache);
  // The text grows from 6 to 7 bytes, so the source hash changes even if both writes should get
  // the same time.
  WriteWindowsFile(driver_folder_ + u"main.dxd", "*K: 22\n");  // forces a compile and a rewrite
  NewProcess();
  auto* d = Load(h);
  // Without a rewrite, the equal times below would prove nothing.
  EXPECT_TRUE(Record(d).cache_written);
  EXPECT_EQ(Value(d, "*K:"), "22");
  const FILETIME new_time = WriteTime(cache);
  EXPECT_EQ(new_time.dwLowDateTime, old_time.dwLowDateTime);
  EXPECT_EQ(new_time.dwHighDateTime, old_time.dwHighDateTime);
}

TEST_F(Loader, DamagedOrForeignCachesAreMisses) {
  HANDLE h = Install(u"QV Damaged", {{"main.dxd", "*K: real\n"}});
  const std::u16string cache = driver_folder_ + u"QV Damaged.dxdc";
  Load(h);
  std::string bytes = ReadWindowsFile(cache);
  for (const std::string& damaged :
       {bytes.substr(0, bytes.size() / 2), std::string(bytes.size(), '\x7F'), std::string(44, '\0')}) {
    WriteWindowsFile(cache, damaged);
    NewProcess();
    auto* d = Load(h);
    EXPECT_FALSE(Record(d).from_cache);
    EXPECT_EQ(Value(d, "*K:"), "real");
    EXPECT_EQ(ReadWindowsFile(cache), bytes);  // written again
  }
  // The empty image never matches, even with the empty image's hash.
  std::string empty(44, '\0');
  const DWORD hash = 0xFFFFFFFF, size = 44;
  std::memcpy(empty.data() + 8, &hash, 4);
  // Offset 8 is where the source hash lies in a cache; the 44 at offset 16 agrees with the length
  // of this file.
  std::memcpy(empty.data() + 16, &size, 4);
  WriteWindowsFile(cache, empty);
  NewProcess();
  EXPECT_FALSE(Record(Load(h)).from_cache);
}

TEST_F(Loader, OneDescriptionPerSetOfFiles) {
  // Each driver has a subfolder of its own, and the second Alpha install lists alpha.dxd without
  // writing it, so both Alpha printers name the very same file.
  HANDLE a1 = Install(u"QV Alpha", {{"alpha.dxd", "*RegSubKey: QV\\Alpha\n"}}, "alpha");
  HANDLE a2 = Install(u"QV Alpha", {{"alpha.dxd", ""}}, "alpha");
  HANDLE b = Install(u"QV Beta", {{"beta.dxd", "*RegSubKey: QV\\Beta\n"}}, "beta");
  auto* alpha = Load(a1);
  EXPECT_EQ(Load(a2), alpha);  // another printer of the same driver
  auto* beta = Load(b);
  EXPECT_NE(beta, alpha);
  EXPECT_EQ(Value(beta, "*RegSubKey:"), "QV\\Beta");
  // Loading beta has not displaced alpha: descriptions are kept side by side.
  EXPECT_EQ(Load(a1), alpha);
  // A handle that names no driver gets the description loaded first.
  EXPECT_EQ(Load(nullptr), alpha);

  // The path is "Software\" followed by the top-level *RegSubKey: value of the handle's own
  // description, not of the one loaded first.
  EXPECT_EQ(Qvpf::GetDriverRegistryKeyPath(a1), u"Software\\QV\\Alpha");
  EXPECT_EQ(Qvpf::GetDriverRegistryKeyPath(b), u"Software\\QV\\Beta");
}

// The look-up over files a caller collected answers as the look-up by
// handle, and takes the files given, not the printer's.
TEST_F(Loader, GivenFilesAnswerAsThePrinter) {
  HANDLE a = Install(u"QV Given A", {{"given_a.dxd", "*RegSubKey: QV\\GivenA\n"}, {"a.cfg", "x"}}, "given_a");
  HANDLE b = Install(u"QV Given B", {{"given_b.dxd", "*RegSubKey: QV\\GivenB\n"}}, "given_b");
  // This driver lists only readme.txt, so neither the handle nor an empty list gives a file to
  // load.
  HANDLE none = Install(u"QV Given None", {{"readme.txt", "x"}});
  auto* singleton = Qvpf::CDXDSingleton::GetInstance();
  const std::u16string a_main = driver_folder_ + u"given_a\\given_a.dxd";
  const std::u16string a_cfg = driver_folder_ + u"given_a\\a.cfg";
  const std::u16string b_main = driver_folder_ + u"given_b\\given_b.dxd";

  // The first load of the case goes through a given list, which makes alpha the description that
  // requests without files fall back to below.
  auto* alpha = singleton->GetDescription(Qvpf::CDxdFileInfo(a, {a_main, a_cfg}, u"QV Given A"));
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(Value(alpha, "*RegSubKey:"), "QV\\GivenA");
  // The handle's driver lists the same two files, so nothing is loaded anew; beta is then checked
  // the other way round, by handle first.
  EXPECT_EQ(Load(a), alpha);
  auto* beta = Load(b);
  EXPECT_EQ(singleton->GetDescription(Qvpf::CDxdFileInfo(b, {b_main}, u"QV Given B")), beta);
  // Alpha's files through beta's handle: alpha's description.
  EXPECT_EQ(singleton->GetDescription(Qvpf::CDxdFileInfo(b, {a_main, a_cfg}, u"QV Given A")), alpha);
  // Without the pre-configuration file it is another set of files.
  auto* bare = singleton->GetDescription(Qvpf::CDxdFileInfo(a, {a_main}, u"QV Given A"));
  EXPECT_NE(bare, alpha);
  EXPECT_EQ(Value(bare, "*RegSubKey:"), "QV\\GivenA");
  // No description file: the first description loaded, as by handle.
  EXPECT_EQ(singleton->GetDescription(Qvpf::CDxdFileInfo(none, {}, u"QV Given None")), alpha);
  EXPECT_EQ(Load(none), alpha);
}

TEST_F(Loader, ConcurrentFirstRequestsLoadOnce) {
  HANDLE h = Install(u"QV Threads", {{"main.dxd", "*K: v\n"}});
  std::vector<Qvpf::CDeviceDescription_PlugIn*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it. Each thread writes its
  // own element of a vector sized beforehand, so no lock is needed, and the results are read only
  // after the joins.
  for (std::size_t t = 0; t < seen.size(); ++t) threads.emplace_back([&, t] { seen[t] = Load(h); });
  for (auto& t : threads) t.join();
  for (auto* d : seen) EXPECT_EQ(d, seen[0]);
  EXPECT_FALSE(Record(seen[0]).from_cache);
}

TEST_F(Loader, RegistryPathWithoutRegSubKey) {
  // The keyword stands inside a block only. A nested one does not count, so the path falls back to
  // the default.
  HANDLE h = Install(u"QV Plain", {{"main.dxd", "*Feature: F\n{\n*RegSubKey: nested\n}\n"}});
  EXPECT_EQ(Qvpf::GetDriverRegistryKeyPath(h), u"Software\\Undefined\\Print Driver Data");
}

TEST_F(Loader, ErrorsLeaveNothingBehind) {
  // No description file at all.
  HANDLE none = Install(u"QV None", {{"readme.txt", "x"}});
  // Caught by hand because the message matters too: no file was found, so no name stands before "
  // is not found". This needs a singleton that has loaded nothing; otherwise the first description
  // would be the answer instead of an error.
  try {
    Load(none);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), " is not found");
  }
  // A parse error, then the file is mended: the next call loads again.
  HANDLE h = Install(u"QV Broken", {{"main.dxd", "*K: v\n}\n"}});
  // The second line closes a block that was never opened.
  EXPECT_THROW(Load(h), std::invalid_argument);
  EXPECT_EQ(ReadWindowsFile(driver_folder_ + u"QV Broken.dxdc"), "");  // no cache written
  WriteWindowsFile(driver_folder_ + u"main.dxd", "*K: v\n");
  // No reset comes before this call: the failed load must not be remembered, or the mended file
  // would not be read.
  EXPECT_EQ(Value(Load(h), "*K:"), "v");
}

TEST_F(Loader, SourceHashOfTheDirectoryEntries) {
  HANDLE h = Install(u"QV Hash", {{"main.dxd", "*K: v\n"}});
  const std::u16string main = driver_folder_ + u"main.dxd";
  // The write time enters the hash, so the expected value below holds for this time only.
  SetWriteTime(main, 1700000000);
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(main.c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  // The entry hashed: "main.dxd" in UTF-16, attributes FILE_ATTRIBUTE_ARCHIVE,
  // the low half of the write time (2023-11-14 22:13:20 UTC) and 6 bytes.
  ASSERT_EQ(data.dwFileAttributes, DWORD{FILE_ATTRIBUTE_ARCHIVE});
  // Worked out: (1700000000 + 11644473600) seconds times 10^7 is 133444736000000000 units of 100
  // ns, which is 31070023 * 2^32 + 0xC66D0000. Checking the inputs first tells a different
  // directory entry from a change in the hashing.
  ASSERT_EQ(data.ftLastWriteTime.dwLowDateTime, 0xC66D0000u);
  ASSERT_EQ(data.nFileSizeLow, 6u);
  // Hash of those entries 0x827CBBFC, then of it and of no pre-configuration
  // file (0), worked out with a script of its own.
  Qvpf::CDxdFileInfo files(h);
  EXPECT_EQ(Qvpf::CDXDSingleton::GetInstance()->ComputeSourceHash(files, u""), 0x340BF6C5u);
}

TEST_F(Loader, SamplePrinterLoads) {
  const std::string sample = std::string(QV_SOURCE_DIR) + "/samples/qv-sample";
  plat::spooler::DriverSpec spec;
  spec.name = u"QV Sample C3050 PCL";
  for (const char* name :
       {"qvsample.dxd", "qvsample_paper.dxdi", "qvsample_finishing.dxdi", "qvsample_quality.dxdi", "qvsample_job.dxdi",
        "qvsample_device.dxdi", "qvsample_jobheader.dxdi", "qvsample_layout.dxdt", "qvsample_rules.dxds"}) {
    spec.dependent_files.push_back(U(name));
  }
  ASSERT_TRUE(plat::spooler::InstallDriver(spec, sample));
  plat::spooler::PrinterSpec p;
  p.name = u"QV Sample C3050";
  p.driver = spec.name;
  ASSERT_TRUE(plat::spooler::AddPrinter(p));
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(p.name.data(), &h, nullptr));
  // Install is not used here, so the handle is added by hand for TearDown to close.
  handles_.push_back(h);
  auto* d = Load(h);
  EXPECT_EQ(Value(d, "*ModelName:"), "QV Sample C3050");
  EXPECT_EQ(Qvpf::GetDriverRegistryKeyPath(h), u"Software\\QV\\QV Sample C3050");
  Qvpf::NodeHandle paper, tab;
  // Keys are given as the files write them, with the star and the colon.
  EXPECT_EQ(d->FindByKeyValue(nullptr, &paper, "*Feature:", "PaperSize"), S_OK);
  EXPECT_EQ(d->FindByKeyValue(nullptr, &tab, "*Tab:", "TAB_T013_Basic"), S_OK);
}

}  // namespace
