/*
 * Drives the loading of a printer library whose name comes from string 2 of the plug-in's own
 * module. A test first sets that module's path and strings through NameLibrary, then copies a real
 * shared library to the Windows path where the loader will look, and then calls
 * LoadPrinterLibrary. Outcomes are read from the platform layer's table of loaded modules, from
 * the entry pointer and from the log file, so a library that was loaded and then let go differs
 * from one that stayed.
 */
#include "common/printer_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/qvps_log.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kDriverFolder[] = u"C:\\Drivers\\qv\\";

// Overwrites an existing copy, so a test gets the fixture it names even where another library
// already lies at that path.
void Install(const char* fixture, const std::u16string& windows_path) {
  const std::string posix = plat::MapPath(windows_path);
  fs::create_directories(fs::path(posix).parent_path());
  fs::copy_file(fixture, posix, fs::copy_options::overwrite_existing);
}

// The plug-in's own module lies in the driver folder; its string 2 names the
// printer library.
void NameLibrary(const std::u16string& name) {
  plat::SetExecutableFileName(std::u16string(kDriverFolder) + u"qvui.dll");
  plat::ResourceFile resources;
  resources.SetString(2, name);
  plat::SetExecutableResources(resources);
}

// Adds up references rather than modules: a second load of the same file would give 2 even though
// the table still holds one module.
int LoadedFrom(const std::u16string& file) {
  int count = 0;
  for (const auto& m : plat::LoadedModules())
    if (plat::EqualsNoCase(m.windows_path, file)) count += m.references;
  return count;
}

TEST(PrinterLibrary, LoadsFromTheDriverFolderOnce) {
  NameLibrary(u"QVPRN");
  // The resource names the library without an extension; the loader adds ".zrl", so QVPRN is
  // looked up as QVPRN.zrl.
  const std::u16string path = std::u16string(kDriverFolder) + u"QVPRN.zrl";
  Install(QV_FAKE_PRINTER_LIBRARY_PATH, path);
  plat::ResourceFile texts;
  texts.SetString(8308, u"12");
  ASSERT_TRUE(texts.WriteToWindowsPath(path + u".res.json"));

  ASSERT_TRUE(LoadPrinterLibrary());
  auto entry = reinterpret_cast<int (*)(int)>(GetPrinterLibraryEntry());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(1), 2);
  EXPECT_TRUE(LoadPrinterLibrary());
  EXPECT_EQ(LoadedFrom(path), 1);  // not loaded again
  WCHAR text[1024] = {};
  EXPECT_EQ(LoadStringW(GetPrinterLibraryModule(), 8308, text, 1024), 2);
  EXPECT_EQ(std::u16string(text), u"12");
}

TEST(PrinterLibrary, AFrameworkCoreFolderIsUsedWhenSet) {
  NameLibrary(u"QVPRN");
  Install(QV_FAKE_PRINTER_LIBRARY_PATH, u"C:\\Core\\QVPRN.zrl");
  SetFrameworkCore(nullptr, u"C:\\Core");
  ASSERT_TRUE(LoadPrinterLibrary());
  EXPECT_EQ(LoadedFrom(u"C:\\Core\\QVPRN.zrl"), 1);
}

TEST(PrinterLibrary, NamesWithAPathAreRefused) {
  // Real libraries lie at the places these names point to, so a false result comes from refusing
  // the name and not from a missing file.
  Install(QV_FAKE_PRINTER_LIBRARY_PATH, u"C:\\Drivers\\evil.zrl");
  Install(QV_FAKE_PRINTER_LIBRARY_PATH, u"C:\\Drivers\\qv\\sub\\x.zrl");
  Install(QV_FAKE_PRINTER_LIBRARY_PATH, u"C:\\x.zrl");
  for (const std::u16string name : {u"..\\evil", u"sub\\x", u"sub/x", u"C:\\x", u"..", u""}) {
    NameLibrary(name);
    EXPECT_FALSE(LoadPrinterLibrary()) << plat::ToUtf8(name);
    EXPECT_TRUE(plat::LoadedModules().empty()) << plat::ToUtf8(name);
  }
  // Two dots inside a name are refused as well, while single dots and blanks pass.
  EXPECT_FALSE(IsPlainFileName(u"a..b"));
  EXPECT_TRUE(IsPlainFileName(u"QV PRN.v2"));
}

TEST(PrinterLibrary, AMissingLibraryIsLogged) {
  NameLibrary(u"QVPRN");
  SetQvpsLogSettings(kQvpsLogError, u"qvps");
  EXPECT_FALSE(LoadPrinterLibrary());
  EXPECT_EQ(GetPrinterLibraryModule(), nullptr);
  WCHAR folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  std::ifstream in(plat::MapPath(std::u16string(folder, length) + u"qvps.log"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("QVPS[ERROR]: printer_library.cpp("), std::string::npos) << text.str();
  // 126 is ERROR_MOD_NOT_FOUND, the Windows code for a module that cannot be found.
  EXPECT_NE(text.str().find("Cannot load the Printer DLL [name = C:\\Drivers\\qv\\QVPRN.zrl, err = 126].\r\n"),
            std::string::npos)
      << text.str();
}

TEST(PrinterLibrary, ALibraryWithoutTheEntryDoesNotStay) {
  NameLibrary(u"QVPRN");
  // This file is a loadable library that lacks the expected entry, so the loader has to release it
  // again after the entry lookup fails.
  Install(QV_JOB_OWNER_LIBRARY_PATH, std::u16string(kDriverFolder) + u"QVPRN.zrl");
  EXPECT_FALSE(LoadPrinterLibrary());
  EXPECT_TRUE(plat::LoadedModules().empty());
}

TEST(PrinterLibrary, WithoutItsNameNothingLoads) {
  plat::SetExecutableFileName(std::u16string(kDriverFolder) + u"qvui.dll");
  plat::SetExecutableResources(plat::ResourceFile());
  EXPECT_FALSE(LoadPrinterLibrary());
  EXPECT_TRUE(plat::LoadedModules().empty());
}

}  // namespace
}  // namespace Qvpf
