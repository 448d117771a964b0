/*
 * Checks the platform layer's module loader and what builds on it: loading and freeing libraries,
 * resource files and lookups, and FormatMessage. Tests put files on the mapped Windows drive,
 * either a copy of a small fake library or a JSON resource file under a .dll name, and load them
 * by Windows path. The fake library reports its attach and detach calls through an environment
 * variable, which is how a test sees whether its code ran. Loaded modules, hidden names, the
 * system profile and the last error are state outside the tests, so the order of calls within a
 * test matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"

// The kernel area's allocator, when it is part of the build: FormatMessage's
// allocated buffers come from it.
extern "C" HLOCAL LocalFree(HLOCAL block) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// Copies the fake library to a Windows path (making its folder).
void InstallFake(const std::u16string& windows_path) {
  // Creates missing folders first, since copy_file does not. overwrite_existing matters because
  // several tests install to the same path; without it copy_file throws when the file is already
  // there.
  std::string posix = plat::MapPath(windows_path);
  fs::create_directories(fs::path(posix).parent_path());
  fs::copy_file(QV_FAKE_DLL_PATH, posix, fs::copy_options::overwrite_existing);
}

void WriteText(const std::string& posix, const std::string& text) {
  fs::create_directories(fs::path(posix).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete when a load reads it.
  std::ofstream(posix, std::ios::binary) << text;
}

// The fake library adds its DllMain calls to this variable as text: attach or detach, a colon, the
// handle and a semicolon. The environment outlives the library, so a detach can still be read
// after the unload. An unset variable reads as no events.
std::string Events() {
  const char* e = std::getenv("QV_FAKE_DLL_EVENTS");
  return e ? e : "";
}

std::string HandleText(HMODULE h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(h));
  return buf;
}

template <typename T>
T Proc(HMODULE module, const char* name) {
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

std::u16string FileName(HMODULE module) {
  WCHAR buf[MAX_PATH];
  // The returned length, not a NUL, sets the size of the result, so a call that fails with 0 gives
  // an empty string. A null module asks for the executable.
  DWORD n = GetModuleFileNameW(module, buf, MAX_PATH);
  return std::u16string(buf, n);
}

// Clears both variables before and after a test. Before, because tests outside this fixture load
// the fake library too and leave events behind; after, because a test stopped by a failed ASSERT
// would otherwise leave the refusal switched on.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QV_FAKE_DLL_EVENTS");
    unsetenv("QV_FAKE_DLL_REFUSE");
  }
  void TearDown() override {
    unsetenv("QV_FAKE_DLL_EVENTS");
    unsetenv("QV_FAKE_DLL_REFUSE");
  }
};

// ---------------------------------------------------------------------------
// Code libraries
// ---------------------------------------------------------------------------
TEST_F(Library, LoadsByMappedPathWithoutRegardToCase) {
  InstallFake(u"C:\\Drivers\\Fake.dll");
  // The request differs in case from the installed file, in the folder and in the name. The module
  // reports its name as it was installed, not as it was asked for.
  HMODULE h = LoadLibraryW(u"c:\\DRIVERS\\fake.DLL");
  ASSERT_NE(h, nullptr) << GetLastError();
  auto add = Proc<int (*)(int, int)>(h, "FakeAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(FileName(h), u"C:\\Drivers\\Fake.dll");
  // Lookups by name do not add a reference. The one by address below does, as it is made without
  // the UNCHANGED_REFCOUNT flag, so the count is 2 and two FreeLibrary calls are needed before the
  // name stops being found.
  EXPECT_EQ(GetModuleHandleW(u"fake.dll"), h);
  EXPECT_EQ(GetModuleHandleW(u"FAKE"), h);  // ".dll" added
  EXPECT_EQ(GetModuleHandleW(u"C:\\Drivers\\FAKE.dll"), h);
  HMODULE by_address = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(add), &by_address));
  EXPECT_EQ(by_address, h);
  EXPECT_EQ(plat::ModuleReferences(h), 2);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleW(u"fake.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Library, PlaceModuleFileLinksTheBuiltObjectOverWhatWasThere) {
  const std::string posix = plat::MapPath(u"C:\\Placed\\Fake.dll");
  // An existing file has to give way. The checks after the call compare identity as well as size,
  // since a plain copy would pass the size check.
  WriteText(posix, "an older module");
  std::string error;
  ASSERT_TRUE(plat::PlaceModuleFile(QV_FAKE_DLL_PATH, u"C:\\Placed\\Fake.dll", &error)) << error;
  EXPECT_EQ(fs::file_size(posix), fs::file_size(QV_FAKE_DLL_PATH));
  EXPECT_TRUE(fs::equivalent(posix, QV_FAKE_DLL_PATH));  // one file, not a copy
  HMODULE h = LoadLibraryW(u"C:\\Placed\\Fake.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(h));

  EXPECT_FALSE(plat::PlaceModuleFile(QV_FAKE_DLL_PATH, u"C:\\No Such Folder\\Fake.dll", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Library, GetProcAddressSeesOnlyTheLibrarysOwnExports) {
  InstallFake(u"C:\\Drivers\\Fake.dll");
  HMODULE h = LoadLibraryW(u"C:\\Drivers\\Fake.dll");
  ASSERT_NE(h, nullptr);
  // The object depends on the C library, whose symbols dlsym would also find.
  for (const char* name : {"Missing", "malloc", "getenv", "strlen"}) {
    // Clears the error, so that one left by the name before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
  }
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(1)), nullptr);  // ordinals: none
  plat::HideExport(u"FAKE", "FakeAdd");
  EXPECT_EQ(GetProcAddress(h, "FakeAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(h, "FakeCounter"), nullptr);
  FreeLibrary(h);
}

TEST_F(Library, LoadFailures) {
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"C:\\Drivers\\none.dll", ERROR_MOD_NOT_FOUND},  {u"C:\\NoFolder\\none.dll", ERROR_MOD_NOT_FOUND},
      {u"Q:\\other\\drive.dll", ERROR_MOD_NOT_FOUND},   {u"nosuchlibrary", ERROR_MOD_NOT_FOUND},
      {u"C:\\Drivers\\text.dll", ERROR_BAD_EXE_FORMAT}, {u"C:\\Drivers\\broken.dll", ERROR_BAD_EXE_FORMAT},
      {u"C:\\Drivers\\Fake.", ERROR_MOD_NOT_FOUND},  // trailing dot: no ".dll" added
  };
  InstallFake(u"C:\\Drivers\\Fake.dll");
  // Both files exist, which sets them apart from the not-found cases. One is neither an object nor
  // JSON; the other has the right format marker but an array where the strings must be an object.
  // Both fail as bad images.
  WriteText(plat::DriveRoot() + "/Drivers/text.dll", "plain text, no library");
  WriteText(plat::DriveRoot() + "/Drivers/broken.dll", "{ \"format\": \"qv-resources\", \"strings\": [1] }");
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr) << plat::ToUtf8(c.name);
    EXPECT_EQ(GetLastError(), c.error) << plat::ToUtf8(c.name);
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(plat::LoadedModules().empty());
  HMODULE h = LoadLibraryW(u"C:\\Drivers\\Fake");  // no extension: ".dll" added
  EXPECT_NE(h, nullptr);
  FreeLibrary(h);
}

TEST_F(Library, ReferenceCountsAndDllMain) {
  InstallFake(u"C:\\Drivers\\Fake.dll");
  HMODULE a = LoadLibraryW(u"C:\\Drivers\\Fake.dll");
  ASSERT_NE(a, nullptr);
  // A second load of the same file, though with other flags and another spelling, returns the
  // first handle and raises its count. DllMain is not run again: the events still show one attach.
  HMODULE b = LoadLibraryExW(u"C:\\drivers\\fake.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  EXPECT_EQ(a, b);
  EXPECT_EQ(plat::ModuleReferences(a), 2);
  EXPECT_EQ(Events(), "attach:" + HandleText(a) + ";");
  auto counter = Proc<int (*)()>(a, "FakeCounter");
  EXPECT_EQ(counter(), 0);
  EXPECT_EQ(counter(), 1);

  // The first free lowers the count from 2 to 1 and runs no code; the detach comes with the last
  // one. After that the handle is unknown, and freeing it again reports ERROR_INVALID_HANDLE.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(plat::ModuleReferences(a), 1);
  EXPECT_EQ(Events(), "attach:" + HandleText(a) + ";");
  ASSERT_EQ(plat::LoadedModules().size(), 1u);
  EXPECT_EQ(plat::LoadedModules()[0].references, 1);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(Events(), "attach:" + HandleText(a) + ";detach:" + HandleText(a) + ";");
  EXPECT_TRUE(plat::LoadedModules().empty());
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Loaded afresh: the object's state starts again.
  HMODULE c = LoadLibraryW(u"C:\\Drivers\\Fake.dll");
  ASSERT_NE(c, nullptr);
  // The counter had returned 0 and 1 before, so an object that had stayed in memory would return 2
  // here.
  EXPECT_EQ(Proc<int (*)()>(c, "FakeCounter")(), 0);
  FreeLibrary(c);
}

TEST_F(Library, DllMainRefusalFailsTheLoad) {
  InstallFake(u"C:\\Drivers\\Fake.dll");
  // The switch has to be on before the load, since it makes DllMain refuse the attach. By then the
  // object is mapped and its code has run, so the loader has to take it out again: the module list
  // ends up empty.
  setenv("QV_FAKE_DLL_REFUSE", "1", 1);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\Fake.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_TRUE(plat::LoadedModules().empty());
  EXPECT_NE(Events().find("attach:"), std::string::npos);
  EXPECT_EQ(Events().find("detach:"), std::string::npos);  // a refused attach gets no detach
}

TEST_F(Library, DontResolveReferencesSkipsDllMainUntilANormalLoad) {
  InstallFake(u"C:\\Drivers\\Fake.dll");
  HMODULE h = LoadLibraryExW(u"C:\\Drivers\\Fake.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(h, nullptr);
  // DllMain has not run yet. The normal load below returns the same handle but has to make up for
  // the attach, and the two loads need two frees before the detach is recorded.
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\Fake.dll"), h);
  EXPECT_EQ(Events(), "attach:" + HandleText(h) + ";");
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(Events(), "attach:" + HandleText(h) + ";detach:" + HandleText(h) + ";");
}

TEST_F(Library, BareNamesSearchOnlyTheSystemFolders) {
  std::string folder = plat::DriveRoot() + "/stand-in-modules";
  fs::create_directories(folder);
  fs::copy_file(QV_FAKE_DLL_PATH, folder + "/QvSys.DLL");
  // Sets the layer's own folder for bare names, which is searched besides C:\Windows\System32. The
  // file there is QvSys.DLL while the load asks for qvsys, so both the extension and the case have
  // to be resolved.
  plat::SetSystemModuleFolder(folder);
  InstallFake(u"C:\\Windows\\System32\\winfake.dll");
  // A library in the working directory is not found by a bare name.
  fs::copy_file(QV_FAKE_DLL_PATH, "cwdonly.dll", fs::copy_options::overwrite_existing);

  HMODULE sys = LoadLibraryA("qvsys");
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(plat::LoadedModules()[0].posix_path, folder + "/QvSys.DLL");
  HMODULE win = LoadLibraryW(u"WINFAKE.DLL");
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(FileName(win), u"C:\\Windows\\System32\\winfake.dll");
  EXPECT_EQ(LoadLibraryA("cwdonly.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // An already loaded module answers its base name.
  EXPECT_EQ(LoadLibraryW(u"QvSys.dll"), sys);
  EXPECT_EQ(plat::ModuleReferences(sys), 2);
  // Hiding works by base name and applies even though the library is still loaded: the full path
  // now fails like a library that does not exist.
  plat::HideLibrary(u"winfake");
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\winfake.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // This file lies in the real working directory, outside the mapped drive, so the test removes it
  // itself.
  fs::remove("cwdonly.dll");
}

TEST_F(Library, SystemModuleFolderHoldsTheStandInLibraries) {
  HMODULE ws = LoadLibraryA("Ws2_32");
  ASSERT_NE(ws, nullptr) << plat::SystemModuleFolder();
  EXPECT_EQ(plat::LoadedModules()[0].posix_path, std::string(QV_WS2_32_PATH));
  EXPECT_NE(GetProcAddress(ws, "WSAStartup"), nullptr);
  EXPECT_NE(LoadLibraryA("iphlpapi.dll"), nullptr);
}

TEST_F(Library, SystemLibrariesOfTheLayerItself) {
  // Code that binds the loader calls from KERNEL32 at run time finds the layer's.
  HMODULE kernel = GetModuleHandleW(u"KERNEL32");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(FileName(kernel), u"C:\\Windows\\System32\\kernel32.dll");
  // Comparing addresses shows that a call bound at run time reaches the very function the program
  // links, and so works on the same module list.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "LoadLibraryExA")),
            reinterpret_cast<void*>(&LoadLibraryExA));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "FreeLibrary")), reinterpret_cast<void*>(&FreeLibrary));
  EXPECT_EQ(LoadLibraryA("kernel32.dll"), kernel);
  EXPECT_EQ(LoadLibraryW(u"C:\\WINDOWS\\system32\\Kernel32.dll"), kernel);
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_TRUE(FreeLibrary(kernel));  // never unloaded
  EXPECT_EQ(GetModuleHandleW(u"kernel32.dll"), kernel);
  HMODULE user = LoadLibraryW(u"user32");
  ASSERT_NE(user, nullptr);
  EXPECT_NE(user, kernel);
  EXPECT_NE(GetProcAddress(user, "MessageBoxW"), nullptr);
  EXPECT_EQ(LoadLibraryW(u"notasystemlibrary.dll"), nullptr);
}

TEST_F(Library, ModuleFileNameBufferRules) {
  InstallFake(u"C:\\Drivers\\Fake.dll");
  HMODULE h = LoadLibraryW(u"C:\\Drivers\\Fake.dll");
  ASSERT_NE(h, nullptr);
  const std::u16string full = u"C:\\Drivers\\Fake.dll";  // 19 characters
  WCHAR buf[32];
  EXPECT_EQ(GetModuleFileNameW(h, buf, 20), 19u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(buf), full);
  // The result is 19 here as well, this time because it is the buffer size, so the last error is
  // what tells a cut name from a whole one. 18 characters and the NUL are stored.
  EXPECT_EQ(GetModuleFileNameW(h, buf, 19), 19u);  // no room for the NUL: truncated
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(buf), full.substr(0, 18));
  char narrow[8];
  EXPECT_EQ(GetModuleFileNameA(h, narrow, sizeof narrow), 8u);
  EXPECT_STREQ(narrow, "C:\\Driv");
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(buf), buf, 32), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  FreeLibrary(h);
}

TEST_F(Library, TheExecutableAndLinkedObjects) {
  HMODULE exe = GetModuleHandleW(nullptr);
  ASSERT_NE(exe, nullptr);
  char self[4096] = {};
  // readlink does not write a NUL. The zeroed array and the one byte held back keep the path
  // terminated.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(FileName(nullptr), plat::UnmapPath(self));
  EXPECT_EQ(FileName(exe), plat::UnmapPath(self));
  plat::SetExecutableFileName(u"C:\\Program Files\\Host\\host.exe");
  EXPECT_EQ(FileName(nullptr), u"C:\\Program Files\\Host\\host.exe");

  HMODULE from_test = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&Events), &from_test));
  EXPECT_EQ(from_test, exe);
  // The platform library itself: a shared object the process linked.
  HMODULE platform = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&LoadLibraryW), &platform));
  ASSERT_NE(platform, nullptr);
  EXPECT_NE(platform, exe);
  std::u16string name = FileName(platform);
  EXPECT_NE(name.find(u"libplatform.so"), std::u16string::npos) << plat::ToUtf8(name);
  EXPECT_NE(GetProcAddress(platform, "LoadLibraryW"), nullptr);
  EXPECT_TRUE(FreeLibrary(platform));  // never unloaded
  EXPECT_NE(GetProcAddress(platform, "LoadLibraryW"), nullptr);
}

// ---------------------------------------------------------------------------
// The resource format
// ---------------------------------------------------------------------------
TEST(ResourceFile, RoundTripsThroughJson) {
  plat::ResourceFile file(1041);
  file.SetString(2, u"プリンター").SetString(65535, u"last").SetMessage(0xC0000001u, u"Failed: %1");
  // Bytes such as 0xFF and 0x80 on their own are not valid UTF-8, so they test that the JSON
  // carries data in an encoded form. The png entry below starts with such a byte too.
  std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x10, 0x80, 0x7F};
  file.AddResource(10, 1, bytes);
  file.AddResource(u"png", u"Logo", std::string_view("\x89PNG"), 1033);
  auto back = plat::ResourceFile::Parse(file.ToJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Language(), 1041);
  EXPECT_EQ(back->Strings(), file.Strings());
  EXPECT_EQ(back->Messages(), file.Messages());
  ASSERT_EQ(back->Resources().size(), 2u);
  EXPECT_EQ(back->Resources()[0].data, bytes);
  EXPECT_TRUE(back->Resources()[1].type == plat::ResourceId(u"PNG"));
  EXPECT_TRUE(back->Resources()[1].name == plat::ResourceId(u"LOGO"));
  EXPECT_EQ(back->Resources()[1].language, 1033);
}

TEST(ResourceFile, DataForms) {
  std::string folder = plat::DriveRoot() + "/res";
  WriteText(folder + "/parts/blob.bin", std::string("\x01\x02\x03", 3));
  const char* json = R"({
    "format": "qv-resources",
    "strings": { "0x10": "sixteen" },
    "resources": [
      { "type": "RT_RCDATA", "id": 1, "text": "abc" },
      { "type": 10, "id": "#2", "hex": "0A 0b ff" },
      { "type": "rt_bitmap", "id": 3, "base64": "AAEC/w==" },
      { "type": 16, "id": 4, "utf16": "hi" },
      { "type": "BIN", "id": 5, "file": "parts/blob.bin" }
    ] })";
  std::string error;
  // The folder is the base for "file" entries, so parts/blob.bin is read from below it.
  auto file = plat::ResourceFile::Parse(json, folder, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->Strings().at(16), u"sixteen");
  const auto& r = file->Resources();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].type.Number(), 10);
  EXPECT_EQ(r[0].data, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(r[1].name.Number(), 2);
  EXPECT_EQ(r[1].data, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF}));
  EXPECT_EQ(r[2].type.Number(), 2);
  // AAEC decodes to 00 01 02. In /w== the two characters stand for 63 and 48, whose first eight
  // bits together are 0xFF.
  EXPECT_EQ(r[2].data, (std::vector<std::uint8_t>{0x00, 0x01, 0x02, 0xFF}));
  EXPECT_EQ(r[3].data, (std::vector<std::uint8_t>{'h', 0, 'i', 0}));
  EXPECT_EQ(r[4].data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ResourceFile, RefusesWhatItCannotTrust) {
  std::string folder = plat::DriveRoot() + "/res";
  // The file has to exist just above the folder; otherwise the ../secret.txt row would fail for a
  // missing file and prove nothing about leaving the folder.
  WriteText(plat::DriveRoot() + "/secret.txt", "secret");
  // The less plain rules: a resource needs exactly one form of data, so none and two both fail;
  // hex digits come in pairs; numeric ids end at 65535, which 65536 and 70000 exceed.
  const char* bad[] = {
      "",
      "[]",
      R"({"strings": {}})",  // no format marker
      R"({"format": "qv-resources", "version": 2})",
      R"({"format": "qv-resources", "strings": {"65536": "x"}})",
      R"({"format": "qv-resources", "strings": {"abc": "x"}})",
      R"({"format": "qv-resources", "strings": {"1": 5}})",
      R"({"format": "qv-resources", "resources": [{"type": 10, "id": 1}]})",  // no data
      R"({"format": "qv-resources", "resources": [{"type": 10, "id": 1, "text": "a", "hex": "00"}]})",
      R"({"format": "qv-resources", "resources": [{"type": 10, "id": 1, "hex": "0"}]})",
      R"({"format": "qv-resources", "resources": [{"type": 10, "id": 1, "base64": "**"}]})",
      R"({"format": "qv-resources", "resources": [{"type": 70000, "id": 1, "text": "a"}]})",
      R"({"format": "qv-resources", "resources": [{"type": 10, "id": 1, "file": "../secret.txt"}]})",
      R"({"format": "qv-resources", "resources": [{"type": 10, "id": 1, "file": "/etc/passwd"}]})",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(plat::ResourceFile::Parse(text, folder, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// ---------------------------------------------------------------------------
// Resource calls
// ---------------------------------------------------------------------------
class Resources : public ::testing::Test {
 protected:
  // Writes the resources as JSON under a .dll name and loads that. The write is checked with
  // EXPECT because ASSERT cannot be used in a function that returns a value; if it fails, the load
  // is still tried and the test gets its result.
  HMODULE LoadFile(const plat::ResourceFile& file, const std::u16string& path, DWORD flags = LOAD_LIBRARY_AS_DATAFILE) {
    EXPECT_TRUE(file.WriteToWindowsPath(path));
    return LoadLibraryExW(path.c_str(), nullptr, flags);
  }
};

TEST_F(Resources, LoadStringRules) {
  plat::ResourceFile file;
  file.SetString(50126, u"%1 (%2 x %3 mm)").SetString(7, u"abcdef").SetString(8, u"");
  HMODULE h = LoadFile(file, u"C:\\Drv\\strA.dll");
  ASSERT_NE(h, nullptr);
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(h, 7, buf, 64), 6);
  EXPECT_EQ(std::u16string(buf), u"abcdef");
  EXPECT_EQ(LoadStringW(h, 7, buf, 4), 3);  // truncated with its NUL
  EXPECT_EQ(std::u16string(buf), u"abc");
  const WCHAR* direct = nullptr;
  // With size 0 the buffer argument is read as a place for a pointer, and the call stores the
  // address of the text inside the module. Such text need not end in a NUL, so the check below
  // goes by the length 15, and the pointer must not be used after the module is freed.
  EXPECT_EQ(LoadStringW(h, 50126, reinterpret_cast<LPWSTR>(&direct), 0), 15);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::u16string(direct, 15), u"%1 (%2 x %3 mm)");
  buf[0] = u'x';
  EXPECT_EQ(LoadStringW(h, 9, buf, 64), 0);  // missing
  EXPECT_EQ(buf[0], u'\0');
  EXPECT_EQ(LoadStringW(h, 8, buf, 64), 0);  // empty counts as missing
  EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(buf), 7, buf, 64), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  FreeLibrary(h);
}

TEST_F(Resources, LoadStringAConvertsAndCutsWholeCharacters) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  plat::ResourceFile file(1041);
  file.SetString(1, u"警告です");  // two bytes per character in 932
  HMODULE h = LoadFile(file, u"C:\\Drv\\strJ.dll");
  ASSERT_NE(h, nullptr);
  char buf[16];
  EXPECT_EQ(LoadStringA(h, 1, buf, sizeof buf), 8);
  EXPECT_EQ(std::string(buf), "\x8c\x78\x8d\x90\x82\xc5\x82\xb7");
  // Three bytes would end in the middle of the second character, so that one is left out and 2 is
  // returned.
  EXPECT_EQ(LoadStringA(h, 1, buf, 4), 2);  // 3 bytes of room: one character fits
  EXPECT_EQ(std::string(buf), "\x8c\x78");
  FreeLibrary(h);
}

TEST_F(Resources, LanguageFilesAreSeparateLibraries) {
  plat::ResourceFile plain, japanese(1041);
  plain.SetString(100, u"Paper");
  japanese.SetString(100, u"用紙");
  HMODULE a = LoadFile(plain, u"C:\\Drv\\strA.dll", DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  HMODULE j =
      LoadFile(japanese, u"C:\\Drv\\strA_1041.dll", DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(j, nullptr);
  EXPECT_NE(a, j);
  WCHAR buf[32];
  ASSERT_GT(LoadStringW(a, 100, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"Paper");
  ASSERT_GT(LoadStringW(j, 100, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"用紙");
  // A resource file loaded as an image is a resource-only library.
  EXPECT_EQ(GetProcAddress(a, "anything"), nullptr);
  // 9 is the value of the two flags used above, 1 and 8. No strA_1033.dll was written, and the
  // load fails without falling back to strA.dll.
  EXPECT_EQ(LoadLibraryExW(u"C:\\Drv\\strA_1033.dll", nullptr, 9), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Resources, FindResourceByNumberNameTypeAndLanguage) {
  plat::ResourceFile file;
  file.AddResource(10, 1, std::string_view("neutral"), 0);
  file.AddResource(10, 1, std::string_view("japanese"), 1041);
  file.AddResource(10, 1, std::string_view("german"), 1031);
  file.AddResource(u"PNG", u"LOGO", std::string_view("png bytes"));
  file.AddResource(14, 20503, std::string_view("icon group"));
  HMODULE h = LoadFile(file, u"C:\\Drv\\res.dll");
  ASSERT_NE(h, nullptr);
  // Load, lock and size are three calls. The stored bytes have no NUL, so the length has to come
  // from SizeofResource.
  auto text = [&](HRSRC r) {
    HGLOBAL g = LoadResource(h, r);
    const char* p = static_cast<const char*>(LockResource(g));
    return std::string(p, SizeofResource(h, r));
  };
  HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(1), RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(text(r), "neutral");  // UI language 1033: no entry, so the neutral one
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ui_language = 0x0411;
  plat::SetSystemProfile(profile);
  EXPECT_EQ(text(FindResourceW(h, MAKEINTRESOURCEW(1), RT_RCDATA)), "japanese");
  // Mind the order: FindResourceExW takes the type before the name, FindResourceW the name before
  // the type.
  EXPECT_EQ(text(FindResourceExW(h, RT_RCDATA, MAKEINTRESOURCEW(1), 1031)), "german");
  // The low ten bits are the primary language: 0x0807 and 1031, which is 0x0407, both have 0x07.
  // 1036 is 0x040C, matches no entry, and falls back to language 0.
  EXPECT_EQ(text(FindResourceExW(h, RT_RCDATA, MAKEINTRESOURCEW(1), 0x0807)), "german");  // same primary language
  EXPECT_EQ(text(FindResourceExW(h, RT_RCDATA, MAKEINTRESOURCEW(1), 1036)), "neutral");
  EXPECT_EQ(text(FindResourceW(h, u"logo", u"png")), "png bytes");
  EXPECT_EQ(text(FindResourceW(h, u"#20503", MAKEINTRESOURCEW(14))), "icon group");
  EXPECT_EQ(text(FindResourceA(h, "Logo", "Png")), "png bytes");

  // A missing type has an error of its own. A name that exists under another type, as LOGO does
  // under PNG, counts as a missing name.
  struct Miss {
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  } misses[] = {
      {MAKEINTRESOURCEW(2), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(1), RT_BITMAP, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"LOGO", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& m : misses) {
    EXPECT_EQ(FindResourceW(h, m.name, m.type), nullptr);
    EXPECT_EQ(GetLastError(), m.error);
  }
  // A code library without a sidecar has no resources at all.
  InstallFake(u"C:\\Drv\\code.dll");
  HMODULE code = LoadLibraryW(u"C:\\Drv\\code.dll");
  EXPECT_EQ(FindResourceW(code, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  // A resource handle of another module does not load through this one.
  EXPECT_EQ(LoadResource(code, r), nullptr);
  EXPECT_EQ(FreeResource(LoadResource(h, r)), FALSE);
}

TEST_F(Resources, StringTableIsVisibleAsRtStringBlocks) {
  plat::ResourceFile file;
  file.SetString(50126, u"ab").SetString(50127, u"c");
  HMODULE h = LoadFile(file, u"C:\\Drv\\blocks.dll");
  // 50126 / 16 + 1 = 3133; in the block, 50126 is entry 14 and 50127 entry 15.
  HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(3133), RT_STRING);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(SizeofResource(h, r), 16u * 2u + 3u * 2u);
  const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(h, r)));
  std::vector<std::uint8_t> block(p, p + SizeofResource(h, r));
  // A missing string is a zero length of 2 bytes, so entries 0 to 13 take 28 bytes. Then come
  // length 2 with a and b, and length 1 with c, low byte first and without NULs: 38 bytes in
  // total.
  std::vector<std::uint8_t> expect(28, 0);  // fourteen empty strings
  for (int b : {2, 0, int{'a'}, 0, int{'b'}, 0, 1, 0, int{'c'}, 0}) expect.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(block, expect);
}

TEST_F(Resources, EnumerationOrderAndStop) {
  plat::ResourceFile file;
  // Added out of order on purpose. Names are listed first, in alphabetical order, then numbers
  // from low to high, whatever the order of adding.
  for (int id : {30, 5, 17}) file.AddResource(10, id, std::string_view("x"));
  file.AddResource(10, u"ZED", std::string_view("x"));
  file.AddResource(10, u"ALPHA", std::string_view("x"));
  HMODULE h = LoadFile(file, u"C:\\Drv\\enum.dll");
  std::vector<std::string> seen;
  // Without captures the lambda converts to the plain callback type, so the list travels in the
  // param argument. The fourth entry makes it return FALSE, and 30 is not reached.
  auto collect = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
    auto* out = reinterpret_cast<std::vector<std::string>*>(param);
    out->push_back(IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : plat::ToUtf8(name));
    return out->size() < 4;
  };
  EXPECT_FALSE(EnumResourceNamesW(h, RT_RCDATA, collect, reinterpret_cast<LONG_PTR>(&seen)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
  EXPECT_EQ(seen, (std::vector<std::string>{"ALPHA", "ZED", "5", "17"}));
  EXPECT_FALSE(EnumResourceNamesW(h, RT_ICON, collect, reinterpret_cast<LONG_PTR>(&seen)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(Resources, CodeLibrarySidecarAndDataFileLoads) {
  InstallFake(u"C:\\Drv\\ui.dll");
  plat::ResourceFile side;
  side.SetString(2, u"printer");
  // A sidecar is named after the library file plus .res.json, here in another case than the
  // library. It is where a code library gets its resources.
  ASSERT_TRUE(side.WriteToWindowsPath(u"C:\\Drv\\UI.DLL.res.json"));
  // The Resources fixture does not clear this variable, so events from earlier tests are dropped
  // here.
  unsetenv("QV_FAKE_DLL_EVENTS");
  HMODULE data = LoadLibraryExW(u"C:\\Drv\\ui.dll", nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Events(), "");  // no code ran
  EXPECT_EQ(GetProcAddress(data, "FakeAdd"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"ui.dll"), nullptr);  // data files are not modules by name
  WCHAR buf[16];
  ASSERT_EQ(LoadStringW(data, 2, buf, 16), 7);
  EXPECT_EQ(std::u16string(buf), u"printer");
  HMODULE code = LoadLibraryW(u"C:\\Drv\\ui.dll");
  ASSERT_NE(code, nullptr);
  EXPECT_NE(code, data);
  EXPECT_EQ(LoadStringW(code, 2, buf, 16), 7);
  EXPECT_NE(GetProcAddress(code, "FakeAdd"), nullptr);
  // A broken sidecar fails the load.
  WriteText(plat::MapPath(u"C:\\Drv\\UI.DLL.res.json"), "{");
  // Both modules go first, so that the next load reads the files again and does not hand back a
  // loaded module.
  FreeLibrary(code);
  FreeLibrary(data);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drv\\ui.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST_F(Resources, ExecutableResources) {
  WCHAR buf[32];
  plat::ResourceFile own;
  own.SetString(2, u"qvpl");
  plat::SetExecutableResources(own);
  EXPECT_EQ(LoadStringW(nullptr, 2, buf, 32), 4);
  EXPECT_EQ(std::u16string(buf), u"qvpl");
  EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 2, buf, 32), 4);
  ASSERT_NE(plat::ModuleResources(nullptr), nullptr);
  plat::ResetAll();
  EXPECT_EQ(LoadStringW(nullptr, 2, buf, 32), 0);
}

// ---------------------------------------------------------------------------
// FormatMessage
// ---------------------------------------------------------------------------
DWORD FormatV(DWORD flags, const WCHAR* format, WCHAR* buffer, DWORD size, ...) {
  // Turns its own variable arguments into a va_list and passes the address, the form
  // FormatMessageW expects without ARGUMENT_ARRAY. The types passed must match the inserts:
  // %4!I64d! reads 64 bits, so it needs a long long.
  va_list args;
  va_start(args, size);
  DWORD n = FormatMessageW(flags | FORMAT_MESSAGE_FROM_STRING, format, 0, 0, buffer, size, &args);
  va_end(args);
  return n;
}

std::u16string FormatArray(const WCHAR* format, std::vector<DWORD_PTR> args, DWORD flags = 0) {
  WCHAR buf[256];
  // ARGUMENT_ARRAY makes the call read the last parameter as an array of pointer-sized slots,
  // despite its va_list type.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | flags, format, 0, 0, buf, 256,
                           reinterpret_cast<va_list*>(args.data()));
  // A result of 0 becomes text with the last error, so error cases fit the same comparison as good
  // ones.
  return n ? std::u16string(buf, n) : u"<failed " + plat::ToUtf16(std::to_string(GetLastError())) + u">";
}

DWORD_PTR W(const char16_t* s) { return reinterpret_cast<DWORD_PTR>(s); }
DWORD_PTR N(const char* s) { return reinterpret_cast<DWORD_PTR>(s); }

TEST(FormatMessage, InsertsWithAnArgumentArray) {
  struct Case {
    const char16_t* format;
    std::vector<DWORD_PTR> args;
    const char16_t* expected;
  } cases[] = {
      {u"%1 (%2 x %3 mm)", {W(u"A4"), W(u"210"), W(u"297")}, u"A4 (210 x 297 mm)"},
      {u"%1!d!.%2!d!", {21, 5}, u"21.5"},
      {u"%1!d!", {static_cast<DWORD_PTR>(-7)}, u"-7"},
      {u"%1!u! %1!x! %1!X! %1!o!", {255}, u"255 ff FF 377"},
      {u"[%1!5d!|%1!-5d!|%1!05d!]", {42}, u"[   42|42   |00042]"},
      {u"%1!I64u!", {0xFFFFFFFFFFull}, u"1099511627775"},
      {u"%1!s!/%2!S!/%3!ws!/%4!hs!", {W(u"w"), N("n"), W(u"w2"), N("n2")}, u"w/n/w2/n2"},
      {u"%1!.2s!|%1!6s!|%1!-6s!|", {W(u"abcd")}, u"ab|  abcd|abcd  |"},
      {u"%1!c!%2!C!", {u'Z', 'y'}, u"Zy"},
      {u"%2 %1 %2", {W(u"a"), W(u"b")}, u"b a b"},
      {u"100%% %n%t%r%.%!% x", {}, u"100% \r\n\t\r.! x"},
      {u"cut%0here", {}, u"cut"},
      {u"%1!*d!", {4, 7}, u"   7"},
      {u"%10", {1, 2, 3, 4, 5, 6, 7, 8, 9, W(u"ten")}, u"ten"},
      {u"%1!s!", {0}, u"(null)"},
  };
  // Rows worth knowing: %10 is insert ten and not insert one followed by a 0; %0 ends the text; in
  // %1!*d! the star takes 4 from the first slot as the width and 7 is printed from the next; S and
  // hs read narrow strings in this wide call; a null string prints as (null).
  for (const auto& c : cases) EXPECT_EQ(FormatArray(c.format, c.args), c.expected) << plat::ToUtf8(c.format);
}

// Templates come from resource files: an insert may repeat its flags any
// number of times, which prints as the flags given once.
TEST(FormatMessage, RepeatedFlagsCountOnce) {
  const std::u16string dashes(70, u'-');
  EXPECT_EQ(FormatArray((u"[%1!" + dashes + u"4d!]").c_str(), {42}), u"[42  ]");
  // The minus wins over the 0, and # adds 0x, so 255 fills four of the six places and two blanks
  // follow.
  EXPECT_EQ(FormatArray((u"[%1!" + dashes + u"+0#-6I64x!]").c_str(), {255}), u"[0xff  ]");
  std::u16string mixed;
  // Forty rounds make 120 flag characters. Plus wins over the blank, and 0 fills: 7 in five places
  // is +0007. For p the output is the 16 hex digits of a 64-bit pointer.
  for (int i = 0; i < 40; ++i) mixed += u"+ 0";
  EXPECT_EQ(FormatArray((u"[%1!" + mixed + u"5d!|%1!" + mixed + u"p!]").c_str(), {7}),
            u"[+0007|0000000000000007]");
}

TEST(FormatMessage, InsertsWithAVaList) {
  WCHAR buf[128];
  DWORD n = FormatV(0, u"%1!d!.%2!d! %3 %1!d! %4!I64d! %5!c!", buf, 128, 21, 5, u"mm", -1ll, u'x');
  EXPECT_EQ(std::u16string(buf, n), u"21.5 mm 21 -1 x");
  // A va_list can be read forwards only, so "first" has to be taken from it before "second"
  // although %2 comes earlier in the text.
  n = FormatV(0, u"%2 then %1", buf, 128, u"first", u"second");
  EXPECT_EQ(std::u16string(buf, n), u"second then first");
}

TEST(FormatMessage, FlagsAndErrors) {
  WCHAR buf[64];
  // Inserts kept as written.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, u"a %1!d! %2 %%", 0, 0, buf, 64,
                           nullptr);
  EXPECT_EQ(std::u16string(buf, n), u"a %1!d! %2 %");
  // Inserts without arguments, a bad format, a float, a short buffer.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, buf, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // From here on: a format without its closing mark, a float, an n, and a width far too large.
  // Error 87 is ERROR_INVALID_PARAMETER.
  EXPECT_EQ(FormatArray(u"%1!d", {1}), u"<failed 87>");
  EXPECT_EQ(FormatArray(u"%1!f!", {1}), u"<failed 87>");
  EXPECT_EQ(FormatArray(u"%1!n!", {1}), u"<failed 87>");
  EXPECT_EQ(FormatArray(u"%1!99999d!", {1}), u"<failed 87>");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"abcd", 0, 0, buf, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"abcd", 0, 0, buf, 5, nullptr), 4u);
  EXPECT_EQ(FormatMessageW(0, u"abcd", 0, 0, buf, 5, nullptr), 0u);  // no source
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Line width: only %n breaks are kept.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_MAX_WIDTH_MASK, u"one\r\ntwo\nthree%n", 0, 0, buf, 64,
                     nullptr);
  EXPECT_EQ(std::u16string(buf, n), u"one two three\r\n");
}

TEST(FormatMessage, AllocatesTheBuffer) {
  WCHAR* text = nullptr;
  std::vector<DWORD_PTR> args = {W(u"x")};
  // With ALLOCATE_BUFFER the buffer parameter holds the address of a pointer, which the call sets,
  // and the size of 0 is a minimum and not a limit. The caller owns the result.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                           u"<%1>", 0, 0, reinterpret_cast<LPWSTR>(&text), 0, reinterpret_cast<va_list*>(args.data()));
  ASSERT_EQ(n, 3u);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"<x>");
  // LocalFree is a weak symbol, so its address is null when nothing defines it. Calling it then
  // would crash, and the block goes to free instead.
  if (LocalFree)
    LocalFree(text);
  else
    std::free(text);
}

TEST(FormatMessage, FromModuleAndSystem) {
  plat::ResourceFile file(1033);
  file.SetMessage(0x20000001u, u"Cannot open %1.%n");
  ASSERT_TRUE(file.WriteToWindowsPath(u"C:\\Drv\\msg.dll"));
  HMODULE h = LoadLibraryExW(u"C:\\Drv\\msg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  WCHAR buf[128];
  std::vector<DWORD_PTR> args = {W(u"C:\\x.txt")};
  auto* va = reinterpret_cast<va_list*>(args.data());
  DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, h, 0x20000001u, 0, buf, 128, va);
  EXPECT_EQ(std::u16string(buf, n), u"Cannot open C:\\x.txt.\r\n");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, h, 0x20000002u, 0, buf, 128, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  // The file was made for language 1033. Language 0, as above, accepts that, but asking for 1041
  // does not fall back to it and has its own error.
  EXPECT_EQ(
      FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, h, 0x20000001u, 1041, buf, 128, va),
      0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));

  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED, 0, buf,
                     128, nullptr);
  EXPECT_EQ(std::u16string(buf, n), u"Access is denied.\r\n");
  // E_ACCESSDENIED is 0x80070005, an HRESULT around Windows error 5, and finds the text of that
  // error.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(E_ACCESSDENIED), 0, buf, 128, nullptr);
  EXPECT_EQ(std::u16string(buf, n), u"Access is denied.\r\n");
  // The module first, then the system.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, h, ERROR_FILE_NOT_FOUND, 0, buf, 128,
                     nullptr);
  EXPECT_EQ(std::u16string(buf, n), u"The system cannot find the file specified.\r\n");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345678u, 0, buf, 128, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

TEST(FormatMessage, TemplateFromAStringResource) {
  // A paper-size text: the template is a string of the resource library.
  plat::ResourceFile file;
  file.SetString(50126, u"%1 (%2 x %3 mm)").SetString(50128, u"%1!d!.%2!d!");
  ASSERT_TRUE(file.WriteToWindowsPath(u"C:\\Drv\\strA.dll"));
  HMODULE h = LoadLibraryExW(u"C:\\Drv\\strA.dll", nullptr, 9);
  WCHAR tmpl[64], number[16], out[64];
  ASSERT_GT(LoadStringW(h, 50128, tmpl, 64), 0);
  // Two steps share one template buffer, so this format has to be finished before the second
  // template is loaded over it. This template takes integers and gives 2159.9; the paper one below
  // takes strings.
  DWORD n = FormatV(0, tmpl, number, 16, 2159, 9);
  EXPECT_EQ(std::u16string(number, n), u"2159.9");
  ASSERT_GT(LoadStringW(h, 50126, tmpl, 64), 0);
  n = FormatV(0, tmpl, out, 64, u"Letter", u"215.9", u"279.4");
  EXPECT_EQ(std::u16string(out, n), u"Letter (215.9 x 279.4 mm)");
}

TEST(FormatMessage, AnsiForm) {
  char buf[64];
  std::vector<DWORD_PTR> args = {N("narrow"), W(u"wide"), 12};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1|%2!S!|%3!d!", 0, 0, buf, 64,
                           reinterpret_cast<va_list*>(args.data()));
  // In the ANSI form a plain insert is a narrow string and S means the other kind, wide, the
  // reverse of FormatMessageW.
  EXPECT_EQ(std::string(buf, n), "narrow|wide|12");
  n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_HANDLE, 0, buf, 64, nullptr);
  EXPECT_EQ(std::string(buf, n), "The handle is invalid.\r\n");
}

}  // namespace
