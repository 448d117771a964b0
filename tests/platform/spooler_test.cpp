/*
 * Exercises the platform layer's print spooler through the Win32 printing calls, using the layer's
 * own calls to set up state and look behind the results. Before each fixture test a driver is
 * installed from files written on the spot and one printer is added to it; the tests then open
 * handles, fetch records by asking for the size first, and compare strings, error codes and
 * captured job bytes. Handles go through a list in the fixture, so that the end of every fixture
 * test can close the leftovers and check that none remain open. Two tests without the fixture
 * cover the copying of driver files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"

namespace {

namespace spl = plat::spooler;

// Also used as the device name in the fixture's devmode, where its 14 characters fit the 31 that
// MakeDevmode keeps. The Win32 calls take non-const strings, hence the const_casts wherever a name
// is passed directly.
constexpr char16_t kPrinter[] = u"QV Office 5000";
constexpr char16_t kDriver[] = u"QV Office Driver";

void WriteFileBytes(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Reads a file by its Windows path through the layer's own file calls, so a path reported by the
// spooler is proved to lead to a real file. A file that cannot be opened gives the text
// "<missing>" instead of failing the test, which lets a caller expect absence.
std::string ReadThroughCreateFile(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buffer[256];
  // ReadFile reports the end of the file as success with zero bytes, so the loop needs the n > 0
  // test as well as the return value. Longer files arrive in pieces of 256 bytes.
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &n, nullptr) && n > 0) out.append(buffer, n);
  CloseHandle(file);
  return out;
}

// Splits a block of NUL-terminated strings that ends with an empty string. For "a\0bc\0\0" it
// takes "a", steps 2 units, takes "bc", steps 3 units and stops at the final NUL. A null pointer
// gives an empty list.
std::vector<std::u16string> SplitMulti(const WCHAR* multi) {
  std::vector<std::u16string> out;
  while (multi && *multi) {
    out.emplace_back(multi);
    // The extra unit is the string's own NUL; without it the next look would see that NUL and end
    // the list after one entry.
    multi += out.back().size() + 1;
  }
  return out;
}

// A devmode of the public size with a driver-extra tail.
std::vector<BYTE> MakeDevmode(const std::u16string& device, SHORT paper, WORD extra) {
  // The buffer holds the public structure and the tail in one piece, as a devmode is passed
  // around: a reader finds the tail at dmSize and its length in dmDriverExtra.
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
  DEVMODEW dm{};
  // Copies at most 31 characters of two bytes each, so the last place of the 32-character field
  // keeps its zero and the name stays terminated.
  std::memcpy(dm.dmDeviceName, device.data(), std::min<std::size_t>(device.size(), 31) * 2);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_PAPERSIZE | DM_FORMNAME;
  dm.dmPaperSize = paper;
  // Six bytes are the two letters and the NUL.
  std::memcpy(dm.dmFormName, u"A4", 6);
  std::memcpy(bytes.data(), &dm, sizeof(dm));
  // A recognisable tail: with 16 extra bytes it runs from 0xA0 to 0xAF, so a copy that loses,
  // shifts or cuts the driver's part shows up in a comparison.
  for (WORD i = 0; i < extra; ++i) bytes[sizeof(DEVMODEW) + i] = static_cast<BYTE>(0xA0 + i);
  return bytes;
}

// Tells whether a pointer in a returned record leads into the caller's own buffer, the end
// excluded. Strings and devmodes must lie there, because the caller owns nothing else that would
// keep them alive.
bool Inside(const void* p, const std::vector<BYTE>& buffer) {
  auto* b = static_cast<const BYTE*>(p);
  return b >= buffer.data() && b < buffer.data() + buffer.size();
}

// Gives each test one installed driver and one printer, and keeps account of the handles opened.
// Tests should open and close through Open and Close; a handle obtained in another way has to be
// added to opened_ by hand or the count in TearDown will not come to zero.
class Spooler : public ::testing::Test {
 protected:
  // The order matters: the files must exist before InstallDriver copies them, and the driver must
  // be installed before AddPrinter, which refuses a printer whose driver is unknown.
  // FormOperationsCanBeDeniedOneByOne calls this again after a reset, so it must be able to build
  // everything from an empty state.
  void SetUp() override {
    source_ = plat::DriveRoot() + "/driver-source";
    ASSERT_TRUE(plat::MakeDirectories(source_));
    // Each file's content names the file, so a test reading an installed copy can tell that the
    // right file landed under the right name.
    for (const char* name : {"qvui.dll", "qvconf.dll", "qv.dxd", "qv.dxdt", "qvhelp.chm", "qvres.dll"})
      WriteFileBytes(source_ + "/" + name, std::string("content of ") + name);
    spl::DriverSpec driver;
    driver.name = kDriver;
    driver.driver_file = u"qvui.dll";
    driver.config_file = u"qvconf.dll";
    driver.data_file = u"qv.dxd";
    driver.help_file = u"qvhelp.chm";
    // The order is significant, as the level 3 test expects the dependent files back in just this
    // sequence. Two of them also serve as data file and help file and are still listed here.
    driver.dependent_files = {u"qv.dxd", u"qv.dxdt", u"qvhelp.chm", u"qvres.dll"};
    ASSERT_TRUE(spl::InstallDriver(driver, source_));
    spl::PrinterSpec printer;
    printer.name = kPrinter;
    printer.driver = kDriver;
    printer.port = u"IP_192.168.1.20";
    printer.comment = u"second floor";
    printer.location = u"Room 2";
    // The attributes are left at their default, which GetPrinterLevelsUseTheTwoCallProtocol checks
    // as local plus ENABLE_DEVQ.
    printer.devmode = MakeDevmode(kPrinter, DMPAPER_A4, 16);
    ASSERT_TRUE(spl::AddPrinter(printer));
  }
  // Closes what the test left open and then requires a count of zero, so a handle that was opened
  // but never recorded fails the test here. The results of these closes are not checked; only the
  // count decides.
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    EXPECT_EQ(spl::OpenHandleCount(), 0u);
  }

  // An access of 0 passes no defaults at all, which is how a program opens a printer without
  // asking for particular rights. Other values travel in a PRINTER_DEFAULTSW. The handle is
  // recorded for TearDown, and a failed open is reported but still returns, with null.
  HANDLE Open(ACCESS_MASK access, const char16_t* name = kPrinter) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, access ? &defaults : nullptr));
    if (h) opened_.push_back(h);
    return h;
  }
  // Takes the handle off the list as well as closing it, so TearDown does not close the same value
  // a second time.
  void Close(HANDLE h) {
    EXPECT_TRUE(ClosePrinter(h));
    opened_.erase(std::remove(opened_.begin(), opened_.end(), h), opened_.end());
  }

  // The two-call protocol: asks for the size, checks that one byte less
  // fails, then fetches.
  template <typename Call>
  std::vector<BYTE> TwoCalls(Call call) {
    DWORD needed = 0;
    // Clears the error first, so that a value left by an earlier call cannot pass for the one
    // expected from this call.
    SetLastError(0);
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The size comes from the call itself. The next step passes needed - 1, so this helper suits
    // only queries whose answer has at least one byte; an empty list, which succeeds at once, has
    // to be tested without it.
    std::vector<BYTE> buffer(needed);
    DWORD again = 0;
    EXPECT_FALSE(call(buffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The call that was one byte short must still report the full size, not the missing byte or
    // the size it was given.
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(call(buffer.data(), needed, &again));
    // Pointers inside the returned record lead into this vector. Moving it out keeps its storage,
    // but a copy would leave the pointers aimed at the original.
    return buffer;
  }

  // Host path of the folder the driver files are written to, also used by tests that install
  // further drivers from it.
  std::string source_;
  // The handles still open, in the order they were opened. A test that resets the whole layer must
  // clear this list itself.
  std::vector<HANDLE> opened_;
};

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------

TEST_F(Spooler, OpenAndClose) {
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"No Such Printer"), &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(h, nullptr);

  // Names match without regard to case, also with this computer's prefix.
  HANDLE a = Open(0, u"qv office 5000");
  // A second open of the same printer gives a handle of its own, with its own rights, and each has
  // to be closed separately.
  HANDLE b = Open(PRINTER_ACCESS_USE, u"\\\\QVHOST\\QV Office 5000");
  EXPECT_NE(a, b);
  EXPECT_EQ(spl::OpenHandleCount(), 2u);
  Close(a);
  Close(b);
  // A closed handle is refused rather than closed twice. ClosePrinter is called directly here
  // because the fixture's Close expects success.
  EXPECT_FALSE(ClosePrinter(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ClosePrinter(nullptr));
}

TEST_F(Spooler, RefusedAdministrationFailsAnAdministeringOpen) {
  // Stands for a user without the right to manage the printer. The refusal comes at the open, when
  // PRINTER_ALL_ACCESS is asked for, while an open for use only still works.
  ASSERT_TRUE(spl::AllowAdminister(kPrinter, false));
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE use = Open(PRINTER_ACCESS_USE);
  EXPECT_NE(use, nullptr);
}

TEST_F(Spooler, HandlesOfARemovedPrinterFail) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // Removing the printer does not take the handle away. Calls on it report ERROR_PRINTER_DELETED,
  // which differs from the error for a closed handle, and it must still be closed, as the last
  // step shows.
  ASSERT_TRUE(spl::RemovePrinter(kPrinter));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  // The printer-data calls return their error code directly, whereas GetPrinterW returns FALSE and
  // leaves the code in GetLastError.
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"X", nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_PRINTER_DELETED));
  Close(h);
}

// ---------------------------------------------------------------------------
// Printer information
// ---------------------------------------------------------------------------

TEST_F(Spooler, GetPrinterLevelsUseTheTwoCallProtocol) {
  HANDLE h = Open(0);
  // Pairs a level with the size of its fixed structure. The strings or devmode follow that
  // structure in the same buffer, so the size asked for must be larger than the structure alone.
  struct Level {
    DWORD level;
    std::size_t fixed;
  };
  for (Level l :
       {Level{1, sizeof(PRINTER_INFO_1W)}, Level{2, sizeof(PRINTER_INFO_2W)}, Level{4, sizeof(PRINTER_INFO_4W)},
        Level{5, sizeof(PRINTER_INFO_5W)}, Level{8, sizeof(PRINTER_INFO_8W)}}) {
    // Names the level in any failure message, since all levels run through the same lines.
    SCOPED_TRACE(l.level);
    std::vector<BYTE> buffer =
        TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterW(h, l.level, b, size, needed); });
    EXPECT_GT(buffer.size(), l.fixed);
  }

  std::vector<BYTE> buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterW(h, 2, b, size, needed); });
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(info->pPortName), u"IP_192.168.1.20");
  EXPECT_EQ(std::u16string(info->pComment), u"second floor");
  EXPECT_EQ(std::u16string(info->pLocation), u"Room 2");
  EXPECT_EQ(info->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_DEVQ));
  EXPECT_TRUE(Inside(info->pPrinterName, buffer));
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_TRUE(Inside(info->pDevMode, buffer));
  // The devmode follows strings of varying length, so its place has to be rounded up. Callers read
  // it as a structure straight from the buffer, and the check is on the final address.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info->pDevMode) % 8, 0u);
  auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
  // Compares the public part and the driver's tail together, dmSize plus dmDriverExtra bytes. The
  // user has no devmode of their own yet, so level 2 shows the global one.
  EXPECT_EQ(std::vector<BYTE>(dm, dm + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra),
            spl::GlobalDevmode(kPrinter));

  buffer = TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterW(h, 5, b, size, needed); });
  auto* five = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
  EXPECT_EQ(std::u16string(five->pPortName), u"IP_192.168.1.20");
  EXPECT_EQ(five->Attributes & PRINTER_ATTRIBUTE_LOCAL, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));

  DWORD needed = 0;
  // The error for an unsupported level must win over the one for a short buffer, although no
  // buffer is given; otherwise a caller would allocate memory and try again.
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // Level 4 is a valid level, so only the made-up handle can be the cause of this failure.
  EXPECT_FALSE(GetPrinterW(reinterpret_cast<HANDLE>(0x77), 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Spooler, UserDevmodeAndGlobalDevmode) {
  HANDLE use = Open(PRINTER_ACCESS_USE);
  // Differs from the global devmode in name, paper and tail length (4 bytes against 16), so the
  // comparisons below can tell whose devmode was returned.
  std::vector<BYTE> mine = MakeDevmode(u"mine", DMPAPER_LETTER, 4);
  PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(mine.data())};
  // Storing one's own devmode through level 9 needs no administering rights; a handle opened for
  // use is enough. Compare level 8 below.
  ASSERT_TRUE(SetPrinterW(use, 9, reinterpret_cast<LPBYTE>(&nine), 0));
  EXPECT_EQ(spl::UserDevmode(kPrinter, u"user"), mine);

  // Level 2 shows the user's own devmode, level 8 the global one.
  std::vector<BYTE> buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterW(use, 2, b, size, needed); });
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode->dmPaperSize, DMPAPER_LETTER);
  buffer = TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterW(use, 8, b, size, needed); });
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode->dmPaperSize, DMPAPER_A4);

  // Another user does not see it.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"other";
  // The handle was opened before the user changed, and the answer changes with it: the spooler
  // looks at the current user on each call, not at the one who opened the handle.
  plat::SetSystemProfile(profile);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(use, 9, nullptr, 0, &needed));
  buffer.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(use, 9, buffer.data(), needed, &needed));
  // Without a devmode of the user's own, level 9 succeeds with a null pointer and does not fall
  // back to the global devmode.
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode, nullptr);

  // The global devmode needs an administering handle.
  PRINTER_INFO_8W eight{reinterpret_cast<LPDEVMODEW>(mine.data())};
  EXPECT_FALSE(SetPrinterW(use, 8, reinterpret_cast<LPBYTE>(&eight), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  EXPECT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&eight), 0));
  // The new devmode replaces the old one as a whole, so the former 16-byte tail does not survive
  // behind the new 4-byte one.
  EXPECT_EQ(spl::GlobalDevmode(kPrinter), mine);
}

TEST_F(Spooler, SetPrinterLevel2NeedsAdministration) {
  HANDLE use = Open(PRINTER_ACCESS_USE);
  // Every string left null here must keep its stored value, as the location shows below.
  // Attributes is no pointer and has no such "unset" state: it is taken as given, and the
  // ENABLE_DEVQ bit from the set-up is gone afterwards.
  PRINTER_INFO_2W info{};
  info.pComment = const_cast<LPWSTR>(u"changed");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED;
  EXPECT_FALSE(SetPrinterW(use, 2, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&info), 0));
  std::vector<BYTE> buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterW(use, 2, b, size, needed); });
  auto* got = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(got->pComment), u"changed");
  EXPECT_EQ(std::u16string(got->pLocation), u"Room 2");  // null fields stay
  EXPECT_EQ(got->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED));

  // With level 0 there is no record and the last argument is a command. A pause shows up as the
  // printer's status, and an unknown command is refused with an error of its own.
  ASSERT_TRUE(SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_FALSE(SetPrinterW(admin, 0, nullptr, 99));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_COMMAND));
  buffer = TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterW(use, 2, b, size, needed); });
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));
}

TEST_F(Spooler, EnumPrintersListsLocalPrintersAndConnections) {
  spl::PrinterSpec second;
  second.name = u"Second";
  second.driver = kDriver;
  ASSERT_TRUE(spl::AddPrinter(second));
  spl::PrinterSpec connection;
  connection.name = u"\\\\server\\Shared";  // a printer name may not hold a backslash
  connection.driver = kDriver;
  EXPECT_FALSE(spl::AddPrinter(connection));
  connection.name = u"Shared on server";
  // The network attribute decides the listing: the printer appears only when connections are asked
  // for and is left out of the local list.
  connection.attributes = PRINTER_ATTRIBUTE_NETWORK;
  ASSERT_TRUE(spl::AddPrinter(connection));
  EXPECT_FALSE(spl::AddPrinter(second));  // the name is taken

  // Enumerates and returns only the names, in the order delivered. The first call's result is not
  // checked, only the size it reports. The buffer is an array of fixed records, so each level
  // needs its own cast for the indexing to step by the right size.
  auto names = [&](DWORD flags, DWORD level) {
    DWORD needed = 0, returned = 0;
    EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumPrintersW(flags, nullptr, level, buffer.data(), needed, &needed, &returned));
    std::vector<std::u16string> out;
    for (DWORD i = 0; i < returned; ++i) {
      if (level == 4) out.emplace_back(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())[i].pPrinterName);
      if (level == 2) out.emplace_back(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName);
      if (level == 1) out.emplace_back(reinterpret_cast<PRINTER_INFO_1W*>(buffer.data())[i].pName);
    }
    return out;
  };
  EXPECT_EQ(names(PRINTER_ENUM_LOCAL, 4), (std::vector<std::u16string>{kPrinter, u"Second"}));
  EXPECT_EQ(names(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4),
            (std::vector<std::u16string>{kPrinter, u"Second", u"Shared on server"}));
  EXPECT_EQ(names(PRINTER_ENUM_LOCAL, 2), (std::vector<std::u16string>{kPrinter, u"Second"}));
  EXPECT_EQ(names(PRINTER_ENUM_LOCAL, 1), (std::vector<std::u16string>{kPrinter, u"Second"}));

  // Level 4 entries are 24 bytes each; a short buffer returns nothing.
  DWORD needed = 0, returned = 7;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);
  // Two local printers take 48 bytes for their records alone; their strings come on top, so this
  // is only a lower bound.
  EXPECT_GE(needed, 2 * 24u);

  // No printer at all: success with nothing.
  ASSERT_TRUE(spl::RemovePrinter(kPrinter));
  // The lower-case name removes "Second": removal ignores case just as opening does.
  ASSERT_TRUE(spl::RemovePrinter(u"second"));
  // The network printer is still installed, but the flags ask for local ones only. With nothing to
  // return, even a null buffer is large enough and the first call already succeeds.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
}

// ---------------------------------------------------------------------------
// Drivers
// ---------------------------------------------------------------------------

TEST_F(Spooler, DriverLevel3DependentFilesAreRealFiles) {
  HANDLE h = Open(0);
  std::vector<BYTE> buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterDriverW(h, nullptr, 3, b, size, needed); });
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
  // The folder ends with the driver's version, 3, the same number as cVersion. The driver
  // directory asked for at the end of this test stops one level higher.
  EXPECT_EQ(spl::DriverFolder(), folder);
  EXPECT_EQ(info->cVersion, 3u);
  EXPECT_EQ(std::u16string(info->pName), kDriver);
  EXPECT_EQ(std::u16string(info->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(info->pDriverPath), folder + u"\\qvui.dll");
  EXPECT_EQ(std::u16string(info->pConfigFile), folder + u"\\qvconf.dll");
  EXPECT_EQ(std::u16string(info->pDataFile), folder + u"\\qv.dxd");
  EXPECT_EQ(std::u16string(info->pHelpFile), folder + u"\\qvhelp.chm");
  // The driver was installed without a monitor, and that reads as a null pointer, not as an empty
  // string.
  EXPECT_EQ(info->pMonitorName, nullptr);
  ASSERT_NE(info->pDependentFiles, nullptr);
  EXPECT_TRUE(Inside(info->pDependentFiles, buffer));
  std::vector<std::u16string> files = SplitMulti(info->pDependentFiles);
  ASSERT_EQ(files.size(), 4u);
  const char* names[] = {"qv.dxd", "qv.dxdt", "qvhelp.chm", "qvres.dll"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The spec named bare files; the record must give full paths, since programs open these files
    // directly from the list.
    EXPECT_EQ(files[i], folder + u"\\" + plat::ToUtf16(names[i]));
    // Reading the content shows that the installation really copied the file and that no two names
    // were swapped.
    EXPECT_EQ(ReadThroughCreateFile(files[i]), std::string("content of ") + names[i]);
  }

  buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterDriverW(h, nullptr, 1, b, size, needed); });
  EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_1W*>(buffer.data())->pName), kDriver);

  DWORD needed = 0;
  // Two different failures: "Windows 3.1" is no environment the spooler knows, while "Windows NT
  // x86" is known but has no installed copy of this driver.
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows 3.1"), 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows NT x86"), 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 7, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));

  buffer = TwoCalls(
      [&](LPBYTE b, DWORD size, LPDWORD n) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, size, n); });
  // This call fills the buffer with a plain string, without a structure in front, so the start of
  // the buffer is read as text.
  EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(buffer.data())), u"C:\\Windows\\System32\\spool\\drivers\\x64");
}

// The block holds the fixed part, then each string once with its NUL, the
// dependent files each with its NUL and one NUL more: the size the protocol
// asks for is exactly that, for the folder of each environment and version
// (the folder is put in front of every file).
TEST_F(Spooler, DriverLevel3BlockIsExactlyItsStrings) {
  // Covers several environments and versions, because the folder's length enters the block's size
  // once for the driver file and again for each dependent file. One name is written in unusual
  // case, to show that the lookup ignores case while the folder keeps its fixed spelling.
  struct Case {
    const char16_t* environment;
    DWORD version;
    const char16_t* folder;
  } cases[] = {
      {u"Windows x64", 3, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"},
      {u"windows nt X86", 3, u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3"},
      {u"Windows ARM64", 12, u"C:\\Windows\\System32\\spool\\drivers\\ARM64\\12"},
      {u"Windows 4.0", 0, u"C:\\Windows\\System32\\spool\\drivers\\WIN40\\0"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.environment));
    spl::DriverSpec driver;
    driver.name = u"Exact Driver " + plat::ToUtf16(std::to_string(n));
    driver.environment = c.environment;
    driver.version = c.version;
    driver.driver_file = u"exact.dll";
    // A file within a subfolder and one with a single-letter name vary the lengths, so a size
    // worked out from a typical name would not match.
    driver.dependent_files = {u"one.dxd", u"sub\\two.dxdt", u"x"};
    driver.default_datatype = u"RAW";
    ASSERT_TRUE(spl::InstallDriver(driver));
    // A printer takes the driver of its name in the default environment.
    spl::DriverSpec x64;
    x64.name = driver.name;
    // In the first case the driver under test already is the one for the default environment. In
    // the others a bare driver of the same name is added, without which AddPrinter would find no
    // driver for the printer.
    if (!plat::EqualsNoCase(driver.environment, x64.environment)) {
      ASSERT_TRUE(spl::InstallDriver(x64));
    }
    spl::PrinterSpec printer;
    // The increment comes after the value is used, so the printer and its driver carry the same
    // number and the next case gets fresh names.
    printer.name = u"Exact Printer " + plat::ToUtf16(std::to_string(n++));
    printer.driver = driver.name;
    ASSERT_TRUE(spl::AddPrinter(printer));
    HANDLE h = Open(0, printer.name.c_str());
    std::vector<BYTE> buffer = TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) {
      return GetPrinterDriverW(h, const_cast<LPWSTR>(c.environment), 3, b, size, needed);
    });
    const std::u16string folder = c.folder;
    const std::u16string dependent[] = {folder + u"\\one.dxd", folder + u"\\sub\\two.dxdt", folder + u"\\x"};
    // Counts characters with their NULs. In the first case: name 15, environment 12, driver path
    // 50 and "RAW" 4 make 81; the dependent files take 48, 53 and 42, together 143; the closing
    // NUL makes 225 units, or 450 bytes after the structure.
    std::size_t units = 0;
    for (const auto& text : {driver.name, driver.environment, folder + u"\\exact.dll", std::u16string(u"RAW")})
      units += text.size() + 1;
    for (const auto& file : dependent) units += file.size() + 1;
    units += 1;
    // Equality, not a lower bound: padding, a string stored twice or room kept for the unset
    // config, data and help files would all fail here.
    EXPECT_EQ(buffer.size(), sizeof(DRIVER_INFO_3W) + units * sizeof(WCHAR));
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
    EXPECT_EQ(std::u16string(info->pDriverPath), folder + u"\\exact.dll");
    ASSERT_NE(info->pDependentFiles, nullptr);
    // Walks the list by the expected lengths, so a wrong length in one entry also upsets every
    // later comparison and the final NUL.
    const WCHAR* multi = info->pDependentFiles;
    for (const auto& file : dependent) {
      EXPECT_EQ(std::u16string(multi), file);
      multi += file.size() + 1;
    }
    EXPECT_EQ(*multi, u'\0');
    // The default data type comes last.
    EXPECT_EQ(info->pDefaultDataType, multi + 1);
    // "RAW" and its NUL are 4 units, and they must end exactly at the end of the buffer.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(multi + 1 + 4), buffer.data() + buffer.size());

    // The ANSI block holds the same texts, a byte a character.
    const std::string ansi_environment = plat::ToUtf8(c.environment);
    std::vector<BYTE> ansi = TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) {
      return GetPrinterDriverA(h, const_cast<LPSTR>(ansi_environment.c_str()), 3, b, size, needed);
    });
    // The same count of units serves again, now one byte each: 225 bytes in the first case. This
    // works because all the texts are plain ASCII.
    EXPECT_EQ(ansi.size(), sizeof(DRIVER_INFO_3A) + units);
    auto* ansi_info = reinterpret_cast<DRIVER_INFO_3A*>(ansi.data());
    EXPECT_EQ(std::string(ansi_info->pDriverPath), plat::ToUtf8(folder + u"\\exact.dll"));
    const char* ansi_multi = ansi_info->pDependentFiles;
    for (const auto& file : dependent) {
      EXPECT_EQ(std::string(ansi_multi), plat::ToUtf8(file));
      ansi_multi += file.size() + 1;
    }
    EXPECT_EQ(*ansi_multi, '\0');
  }
}

TEST_F(Spooler, DriverFilesFromPathsAndMissingFiles) {
  std::string extra = source_ + "/extra.cfg";
  WriteFileBytes(extra, "cfg");
  spl::DriverSpec spec;
  spec.name = u"Path Driver";
  spec.driver_file = u"qvui.dll";
  // Here the dependent files are given as full host paths and copied from wherever they lie. The
  // paths drop their folders on the way: the list in the record points into the driver folder.
  ASSERT_TRUE(spl::InstallDriverFiles(spec, {source_ + "/qvres.dll", extra}));
  spl::PrinterSpec printer;
  printer.name = u"Path Printer";
  printer.driver = u"Path Driver";
  ASSERT_TRUE(spl::AddPrinter(printer));
  HANDLE h = Open(0, u"Path Printer");
  std::vector<BYTE> buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterDriverW(h, nullptr, 3, b, size, needed); });
  auto files = SplitMulti(reinterpret_cast<DRIVER_INFO_3W*>(buffer.data())->pDependentFiles);
  // Only the two files passed as paths are listed; the spec's driver file does not join the
  // dependent files by itself.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(ReadThroughCreateFile(files[1]), "cfg");

  // A listed file the source lacks stays listed and is missing.
  spl::DriverSpec missing;
  missing.name = u"Missing Driver";
  missing.dependent_files = {u"absent.dxd"};
  // A missing source file does not make the installation fail, so a program has to be ready for
  // listed files that cannot be opened.
  ASSERT_TRUE(spl::InstallDriver(missing, source_));
  printer.name = u"Missing Printer";
  printer.driver = u"Missing Driver";
  ASSERT_TRUE(spl::AddPrinter(printer));
  HANDLE m = Open(0, u"Missing Printer");
  buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterDriverW(m, nullptr, 3, b, size, needed); });
  files = SplitMulti(reinterpret_cast<DRIVER_INFO_3W*>(buffer.data())->pDependentFiles);
  ASSERT_EQ(files.size(), 1u);
  // This text comes from ReadThroughCreateFile when the open fails.
  EXPECT_EQ(ReadThroughCreateFile(files[0]), "<missing>");
  // No printer of an unknown driver.
  printer.name = u"Nobody";
  printer.driver = u"Unknown Driver";
  // Shows why the set-up installs the driver first: a printer cannot name a driver that is not
  // there.
  EXPECT_FALSE(spl::AddPrinter(printer));
}

TEST_F(Spooler, AnsiInformationCalls) {
  HANDLE h = Open(0);
  std::vector<BYTE> buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterA(h, 2, b, size, needed); });
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  EXPECT_STREQ(info->pDriverName, "QV Office Driver");
  EXPECT_STREQ(info->pPortName, "IP_192.168.1.20");
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(info->pDevMode->dmDeviceName), "QV Office 5000");
  EXPECT_STREQ(reinterpret_cast<const char*>(info->pDevMode->dmFormName), "A4");
  // The devmode inside the record is converted too, not only the strings around it. Its two
  // 32-character names shrink from two bytes a character to one, so the ANSI structure is 64 bytes
  // shorter than the wide one.
  EXPECT_EQ(info->pDevMode->dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(info->pDevMode->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(info->pDevMode->dmDriverExtra, 16);
  // The driver's tail is moved up to follow the shorter structure and keeps its length and bytes;
  // the first byte of MakeDevmode's pattern proves it. Its start has to be found from the ANSI
  // size.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(info->pDevMode)[sizeof(DEVMODEA)], 0xA0);

  buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetPrinterDriverA(h, nullptr, 3, b, size, needed); });
  auto* driver = reinterpret_cast<DRIVER_INFO_3A*>(buffer.data());
  // The comparison stops at the first NUL, so it covers only the first of the dependent files.
  EXPECT_STREQ(driver->pDependentFiles, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv.dxd");
}

// ---------------------------------------------------------------------------
// Printer data
// ---------------------------------------------------------------------------

TEST_F(Spooler, PrinterDataSizeRulesMatchTheRegistry) {
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  const WCHAR text[] = u"ABC:1234";  // 18 bytes with the NUL
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData", u"PRNID", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(text)), sizeof(text)),
            static_cast<DWORD>(ERROR_SUCCESS));

  HANDLE use = Open(0);
  DWORD type = 0, needed = 0;
  // A null buffer asks for the size: ERROR_MORE_DATA, unlike the registry.
  EXPECT_EQ(GetPrinterDataExW(use, u"PrinterDriverData", u"PRNID", &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 18u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  BYTE buffer[64];
  needed = 0;
  // One byte less than the 18 needed fails and still reports the full size, the same answer as for
  // no buffer at all.
  EXPECT_EQ(GetPrinterDataExW(use, u"PrinterDriverData", u"PRNID", &type, buffer, 17, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 18u);
  // A buffer of exactly the right size is enough, and neither the key nor the value name depends
  // on case.
  EXPECT_EQ(GetPrinterDataExW(use, u"printerdriverdata", u"prnid", &type, buffer, 18, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(buffer)), text);
  EXPECT_EQ(GetPrinterDataExW(use, u"PrinterDriverData", u"Missing", &type, buffer, 64, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing key gives the same error as a missing value, so a caller cannot tell the two apart
  // by the code.
  EXPECT_EQ(GetPrinterDataExW(use, u"PrinterDriverData\\NoKey", u"PRNID", &type, buffer, 64, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The non-Ex calls work in "PrinterDriverData".
  needed = 0;
  EXPECT_EQ(GetPrinterDataW(use, const_cast<LPWSTR>(u"PRNID"), &type, buffer, 64, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(needed, 18u);
  DWORD size = 4096;
  ASSERT_EQ(
      SetPrinterDataW(admin, const_cast<LPWSTR>(u"FontSubTableSize"), REG_DWORD, reinterpret_cast<LPBYTE>(&size), 4),
      static_cast<DWORD>(ERROR_SUCCESS));
  // Reads the value back through the layer's own call by naming the key, which proves where the
  // call without a key name stored it.
  EXPECT_EQ(spl::GetPrinterData(kPrinter, u"PrinterDriverData", u"FontSubTableSize")->AsDword(), 4096u);
  EXPECT_EQ(DeletePrinterDataW(admin, const_cast<LPWSTR>(u"FontSubTableSize")), static_cast<DWORD>(ERROR_SUCCESS));
  // The second deletion finds nothing, which shows that the first one really removed the value.
  EXPECT_EQ(DeletePrinterDataW(admin, const_cast<LPWSTR>(u"FontSubTableSize")),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // A zero-size value reads with no buffer.
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData", u"Empty", REG_BINARY, nullptr, 0),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetPrinterDataExW(use, u"PrinterDriverData", u"Empty", &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(GetPrinterDataExW(use, u"", u"Empty", &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, UseOnlyHandleCannotChangePrinterData) {
  // Gives the deletions below something real to aim at, so they are refused for lack of rights and
  // not because nothing was found.
  ASSERT_TRUE(spl::SetPrinterData(kPrinter, u"PrinterDriverData", u"Keep", REG_DWORD, {1, 0, 0, 0}));
  // The whole printer data as text, taken before the refused calls. Comparing it at the end
  // catches any side effect, such as a subkey created before the rights were checked.
  const std::string before = spl::DumpPrinterData(kPrinter);
  // No request at all, use and read must all come out the same: none of them includes the right to
  // administer.
  for (ACCESS_MASK access : {static_cast<ACCESS_MASK>(0), static_cast<ACCESS_MASK>(PRINTER_ACCESS_USE),
                             static_cast<ACCESS_MASK>(PRINTER_READ)}) {
    SCOPED_TRACE(access);
    HANDLE use = Open(access);
    DWORD v = 5;
    EXPECT_EQ(SetPrinterDataExW(use, u"PrinterDriverData", u"PRNID", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Names a key that does not exist, since creating a key on the way to a value is a change of
    // its own.
    EXPECT_EQ(SetPrinterDataExW(use, u"PrinterDriverData\\New", u"X", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SetPrinterDataW(use, const_cast<LPWSTR>(u"PRNID"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DeletePrinterDataExW(use, u"PrinterDriverData", u"Keep"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DeletePrinterKeyW(use, u"PrinterDriverData"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Close(use);
  }
  EXPECT_FALSE(spl::GetPrinterData(kPrinter, u"PrinterDriverData", u"PRNID"));
  EXPECT_EQ(spl::DumpPrinterData(kPrinter), before);
}

// The printer-data calls are counted (for the benchmarks), the layer's own
// API not.
TEST_F(Spooler, PrinterDataCallsAreCounted) {
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  // Only the difference is checked, so calls made earlier in the process do not matter.
  const std::size_t before = spl::PrinterDataCallCount();
  DWORD v = 5, type = 0, needed = 0;
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData", u"N", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  GetPrinterDataExW(admin, u"PrinterDriverData", u"N", &type, reinterpret_cast<LPBYTE>(&v), 4, &needed);
  GetPrinterDataW(admin, const_cast<LPWSTR>(u"Missing"), &type, nullptr, 0, &needed);
  DeletePrinterDataExW(admin, u"PrinterDriverData", u"N");
  ASSERT_TRUE(spl::SetPrinterData(kPrinter, u"PrinterDriverData", u"Keep", REG_DWORD, {1, 0, 0, 0}));
  // One set, two reads and one deletion make 4. The read of "Missing" fails and counts all the
  // same; the SetPrinterData call of the layer does not.
  EXPECT_EQ(spl::PrinterDataCallCount() - before, 4u);
  Close(admin);
}

TEST_F(Spooler, PrinterDataKeysAndEnumeration) {
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  DWORD one = 1;
  BYTE blob[3] = {9, 8, 7};
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData\\DriverSettings", u"First", REG_DWORD,
                              reinterpret_cast<LPBYTE>(&one), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData\\DriverSettings", u"Blob", REG_BINARY, blob, 3),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData\\Alpha", u"X", REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
            static_cast<DWORD>(ERROR_SUCCESS));

  DWORD needed = 0, returned = 0;
  EXPECT_EQ(EnumPrinterDataExW(admin, u"PrinterDriverData\\DriverSettings", nullptr, 0, &needed, &returned),
            static_cast<DWORD>(ERROR_MORE_DATA));
  std::vector<BYTE> buffer(needed);
  ASSERT_EQ(EnumPrinterDataExW(admin, u"PrinterDriverData\\DriverSettings", buffer.data(), needed, &needed, &returned),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The values come back in the order they were set, "First" before "Blob", unlike the subkeys
  // further down, which come sorted by name.
  ASSERT_EQ(returned, 2u);
  auto* values = reinterpret_cast<PRINTER_ENUM_VALUESW*>(buffer.data());
  EXPECT_EQ(std::u16string(values[0].pValueName), u"First");
  // The length is in bytes and includes the NUL: five letters and the NUL are 6 units, or 12
  // bytes.
  EXPECT_EQ(values[0].cbValueName, 12u);
  EXPECT_EQ(values[0].dwType, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(values[0].cbData, 4u);
  EXPECT_EQ(*reinterpret_cast<DWORD*>(values[0].pData), 1u);
  EXPECT_EQ(std::u16string(values[1].pValueName), u"Blob");
  EXPECT_EQ(std::vector<BYTE>(values[1].pData, values[1].pData + 3), (std::vector<BYTE>{9, 8, 7}));
  EXPECT_TRUE(Inside(values[1].pData, buffer));

  // Subkeys, as a multi-string in the registry's order.
  EXPECT_EQ(EnumPrinterKeyW(admin, u"PrinterDriverData", nullptr, 0, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
  // The size is reported in bytes while the vector counts characters of two bytes, hence the
  // division.
  std::vector<WCHAR> keys(needed / 2);
  ASSERT_EQ(EnumPrinterKeyW(admin, u"PrinterDriverData", keys.data(), needed, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(SplitMulti(keys.data()), (std::vector<std::u16string>{u"Alpha", u"DriverSettings"}));
  // "Alpha" with its NUL takes 6 units, "DriverSettings" 15, and the end of the list 1: 22 units,
  // or 44 bytes.
  EXPECT_EQ(needed, (6u + 15u + 1u) * 2u);
  // The buffer from the previous answer is used again. The one name expected now needs 17 letters
  // and two NULs, 38 bytes, which fits into the 44 available.
  ASSERT_EQ(EnumPrinterKeyW(admin, u"", keys.data(), needed, &needed), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(SplitMulti(keys.data()), std::vector<std::u16string>{u"PrinterDriverData"});

  // The key still holds two values and goes together with them; they need not be deleted first.
  // The name is again matched without regard to case.
  EXPECT_EQ(DeletePrinterKeyW(admin, u"PrinterDriverData\\driversettings"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(EnumPrinterDataExW(admin, u"PrinterDriverData\\DriverSettings", nullptr, 0, &needed, &returned),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The full dump shows that only the named key went: its neighbour "Alpha" and the key above it
  // are untouched.
  EXPECT_EQ(spl::DumpPrinterData(kPrinter),
            "[QV Office 5000]\n"
            "[QV Office 5000\\PrinterDriverData]\n"
            "[QV Office 5000\\PrinterDriverData\\Alpha]\n"
            "  \"X\" = REG_DWORD 0x00000001\n");
}

// ---------------------------------------------------------------------------
// Forms
// ---------------------------------------------------------------------------

std::vector<BYTE> EnumForms(HANDLE h, DWORD level, DWORD* count) {
  DWORD needed = 0;
  EXPECT_FALSE(EnumFormsW(h, level, nullptr, 0, &needed, count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(EnumFormsW(h, level, buffer.data(), needed, &needed, count));
  return buffer;
}

TEST_F(Spooler, BuiltInFormsInPaperNumberOrder) {
  HANDLE h = Open(0);
  DWORD count = 0;
  std::vector<BYTE> buffer = EnumForms(h, 1, &count);
  // Checked with ASSERT because the table below indexes into the records; a shorter list would be
  // read past its end.
  ASSERT_GE(count, 118u);
  auto* forms = reinterpret_cast<FORM_INFO_1W*>(buffer.data());
  // A form's paper number with the name and size expected for it. Sizes are in thousandths of a
  // millimetre, so 210000 by 297000 is A4, 210 mm by 297 mm.
  struct Expect {
    DWORD paper;
    const char16_t* name;
    LONG width, length;
  };
  for (Expect e : {Expect{DMPAPER_LETTER, u"Letter", 215900, 279400}, Expect{2, u"Letter Small", 215900, 279400},
                   Expect{5, u"Legal", 215900, 355600}, Expect{DMPAPER_A3, u"A3", 297000, 420000},
                   Expect{DMPAPER_A4, u"A4", 210000, 297000}, Expect{13, u"B5 (JIS)", 182000, 257000},
                   Expect{20, u"Envelope #10", 104775, 241300}, Expect{70, u"A6", 105000, 148000}}) {
    SCOPED_TRACE(plat::ToUtf8(e.name));
    // Paper numbers start at 1 and the list at 0: A4 is number 9 and stands at index 8. Programs
    // depend on this, so a built-in form inserted in the middle would shift every later one.
    const FORM_INFO_1W& f = forms[e.paper - 1];
    EXPECT_EQ(std::u16string(f.pName), e.name);
    EXPECT_EQ(f.Flags, static_cast<DWORD>(FORM_BUILTIN));
    EXPECT_EQ(f.Size.cx, e.width);
    EXPECT_EQ(f.Size.cy, e.length);
    EXPECT_EQ(f.ImageableArea.left, 0);
    // The imageable area of a built-in form is the whole sheet, without margins.
    EXPECT_EQ(f.ImageableArea.right, e.width);
    EXPECT_EQ(f.ImageableArea.bottom, e.length);
  }
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_EQ(forms[i].Flags, static_cast<DWORD>(FORM_BUILTIN)) << i;
    // Compares each name with all those before it, ignoring case. Lookups by name ignore case too,
    // so two names that differ only in case would leave one form out of reach.
    for (DWORD j = 0; j < i; ++j) ASSERT_FALSE(plat::EqualsNoCase(forms[i].pName, forms[j].pName)) << i << " " << j;
  }

  buffer = EnumForms(h, 2, &count);
  auto* two = reinterpret_cast<FORM_INFO_2W*>(buffer.data());
  // The keyword is a narrow string even in the wide version of the structure, hence the plain
  // comparison.
  EXPECT_STREQ(two[8].pKeyword, "A4");
  EXPECT_EQ(two[8].StringType, static_cast<DWORD>(STRING_NONE));

  DWORD needed = 0;
  // Room for the structure and a short name in one go: "A4" with its NUL takes 6 of the 64 extra
  // bytes, so no call for the size is needed.
  std::vector<BYTE> one(sizeof(FORM_INFO_1W) + 64);
  ASSERT_TRUE(GetFormW(h, const_cast<LPWSTR>(u"a4"), 1, one.data(), static_cast<DWORD>(one.size()), &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<FORM_INFO_1W*>(one.data())->pName), u"A4");
  EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"No Form"), 1, one.data(), static_cast<DWORD>(one.size()), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
}

TEST_F(Spooler, FormChanges) {
  HANDLE use = Open(0);
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  const std::u16string forms_key = u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
  ASSERT_TRUE(plat::registry::LastWriteTime(forms_key));
  // Joins the two halves of the key's last-write time into one number, so that two moments can be
  // compared with a single operator. The key's existence was asserted just before, which makes the
  // dereference valid.
  auto stamp = [&] {
    FILETIME ft = *plat::registry::LastWriteTime(forms_key);
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  };
  ULONGLONG t0 = stamp();

  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Photo 4x6"), {101600, 152400}, {0, 0, 101600, 152400}};
  EXPECT_FALSE(AddFormW(use, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&form)));
  ULONGLONG t1 = stamp();
  // Adding a form must move the time strictly forward, even when both calls fall close together. A
  // program can then watch the key to notice that the forms changed.
  EXPECT_GT(t1, t0);
  // Adding a name that is taken is an error, not an update; changes go through SetFormW.
  EXPECT_FALSE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  auto forms = spl::Forms();
  // Added forms go behind the built-in ones, so the positions of the built-in forms stay equal to
  // their paper numbers.
  EXPECT_EQ(forms.back().name, u"Photo 4x6");
  EXPECT_EQ(forms.back().flags, static_cast<DWORD>(FORM_USER));

  form.Size = {102000, 153000};
  EXPECT_FALSE(SetFormW(use, const_cast<LPWSTR>(u"Photo 4x6"), 1, reinterpret_cast<LPBYTE>(&form)));
  ASSERT_TRUE(SetFormW(admin, const_cast<LPWSTR>(u"PHOTO 4X6"), 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(spl::Forms().back().size.cx, 102000);
  // The form was found under "PHOTO 4X6", but the stored name keeps its spelling; the name used
  // for the search is not taken over.
  EXPECT_EQ(spl::Forms().back().name, u"Photo 4x6");
  EXPECT_GT(stamp(), t1);

  // Built-in forms stay as they are.
  FORM_INFO_1W a4{FORM_USER, const_cast<LPWSTR>(u"A4"), {1000, 1000}, {0, 0, 1000, 1000}};
  EXPECT_FALSE(SetFormW(admin, const_cast<LPWSTR>(u"A4"), 1, reinterpret_cast<LPBYTE>(&a4)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DeleteFormW(admin, const_cast<LPWSTR>(u"A4")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Index 8 is A4, and its width is still the original 210000 after the refused change and
  // deletion.
  EXPECT_EQ(spl::Forms()[8].size.cx, 210000);

  // Invalid records.
  FORM_INFO_1W bad = form;
  bad.pName = const_cast<LPWSTR>(u"Bad");
  // A width of zero is refused even though the length is valid.
  bad.Size = {0, 100};
  EXPECT_FALSE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&bad)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_SIZE));
  bad.Size = {100, 100};
  // The size is now valid, so the failure comes from the flag alone: a program cannot add a form
  // and call it built-in.
  bad.Flags = FORM_BUILTIN;
  EXPECT_FALSE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&bad)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  bad.pName = const_cast<LPWSTR>(u"");
  bad.Flags = FORM_USER;
  EXPECT_FALSE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&bad)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));

  // A printer form with its keyword, through level 2.
  FORM_INFO_2W printer_form{};
  printer_form.Flags = FORM_PRINTER;
  printer_form.pName = u"Tray Label";
  printer_form.Size = {50000, 30000};
  // A margin of 1 mm on each side of a sheet of 50 by 30 mm. Unlike the forms added above, this
  // area differs from the sheet, so the check on its left edge shows that it is stored separately.
  printer_form.ImageableArea = {1000, 1000, 49000, 29000};
  printer_form.pKeyword = "TrayLabel";
  ASSERT_TRUE(AddFormW(admin, 2, reinterpret_cast<LPBYTE>(&printer_form)));
  EXPECT_EQ(spl::Forms().back().keyword, "TrayLabel");
  EXPECT_EQ(spl::Forms().back().imageable_area.left, 1000);

  EXPECT_FALSE(DeleteFormW(use, const_cast<LPWSTR>(u"Photo 4x6")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The second deletion, of the same name in its stored spelling, fails and so shows that the
  // first one worked despite the different case.
  ASSERT_TRUE(DeleteFormW(admin, const_cast<LPWSTR>(u"photo 4x6")));
  EXPECT_FALSE(DeleteFormW(admin, const_cast<LPWSTR>(u"Photo 4x6")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));

  // The print server's handle serves forms too.
  PRINTER_DEFAULTSW server_rights{nullptr, nullptr, SERVER_ALL_ACCESS};
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, &server_rights));
  // This handle was not opened through Open, so it is recorded by hand for TearDown to close.
  opened_.push_back(server);
  form.pName = const_cast<LPWSTR>(u"Server Form");
  EXPECT_TRUE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&form)));
  DWORD needed = 0;
  // The server's handle is valid, as the form call just showed, but there is no printer behind it,
  // so a question about a printer counts as one with an invalid handle.
  EXPECT_FALSE(GetPrinterW(server, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The access-rights probe of the form store: add, change, delete a probe form
// and tell by what failed what the user may do.
int ProbeFormRights(HANDLE h) {
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"FormForTryDBAccess"), {210000, 297000}, {0, 0, 210000, 297000}};
  if (!AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form))) return 1;
  form.Size = {212000, 299000};
  bool updated = SetFormW(h, form.pName, 1, reinterpret_cast<LPBYTE>(&form));
  DeleteFormW(h, form.pName);
  return updated ? 3 : 2;
}

TEST_F(Spooler, FormOperationsCanBeDeniedOneByOne) {
  // Which operations are refused, the code the probe should give, and whether its form is still
  // there afterwards. Only the refused deletion leaves it.
  struct Case {
    bool deny_add, deny_set, deny_delete;
    int code;
    bool probe_form_left;
  };
  for (Case c : {Case{false, false, false, 3, false}, Case{true, false, false, 1, false},
                 Case{false, true, false, 2, false}, Case{false, false, true, 3, true}}) {
    SCOPED_TRACE(testing::Message() << c.deny_add << c.deny_set << c.deny_delete);
    // Each case needs a fresh form store, because the last kind of refusal leaves a form behind.
    // The reset also removes the printer and the driver, so SetUp has to run again, and the
    // refusals are set only after both.
    plat::ResetAll();
    SetUp();
    spl::DenyFormOperation(spl::FormOperation::kAdd, c.deny_add);
    spl::DenyFormOperation(spl::FormOperation::kSet, c.deny_set);
    spl::DenyFormOperation(spl::FormOperation::kDelete, c.deny_delete);
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    EXPECT_EQ(ProbeFormRights(admin), c.code);
    auto forms = spl::Forms();
    // A form left behind is the newest and therefore the last one; otherwise a built-in form
    // stands there.
    EXPECT_EQ(forms.back().name == u"FormForTryDBAccess", c.probe_form_left);
    // Closed within the loop, so that no handle is open or still listed when the next case resets
    // the layer.
    Close(admin);
  }
}

// ---------------------------------------------------------------------------
// Jobs
// ---------------------------------------------------------------------------

TEST_F(Spooler, WritePrinterBytesAreCapturedExactly) {
  HANDLE h = Open(0);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Quarterly report"), nullptr, nullptr};
  SYSTEMTIME when{2024, 3, 6, 9, 14, 5, 59, 250};  // a Saturday
  // The clock must be fixed before the document starts, as the submission time checked below is
  // taken from it.
  plat::SetFixedClock(when);
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);

  std::vector<BYTE> expected;
  // Every byte value once, so that a job treated as text, with line ends changed or cut at a zero
  // byte, would not match.
  for (int i = 0; i < 256; ++i) expected.push_back(static_cast<BYTE>(i));
  std::vector<BYTE> big(300000);
  // A large block whose bytes vary with their position, so a lost or repeated piece is noticed.
  // Byte 1, for example, is 7919 >> 3 = 989, cut down to 0xDD.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>((i * 7919) >> 3);
  ASSERT_TRUE(StartPagePrinter(h));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, expected.data(), 256, &written));
  EXPECT_EQ(written, 256u);
  // An empty write succeeds, reports zero bytes and adds nothing to the job.
  ASSERT_TRUE(WritePrinter(h, expected.data(), 0, &written));
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(WritePrinter(h, big.data(), static_cast<DWORD>(big.size()), &written));
  expected.insert(expected.end(), big.begin(), big.end());
  ASSERT_TRUE(EndPagePrinter(h));
  // A page without any data still counts, which is why two pages are expected below.
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(EndPagePrinter(h));

  // While spooling.
  std::vector<BYTE> buffer =
      TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetJobW(h, job, 1, b, size, needed); });
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  // Looks at the one bit only, since other status bits may be set as well. After the document has
  // ended the whole status is compared.
  EXPECT_EQ(info->Status & JOB_STATUS_SPOOLING, static_cast<DWORD>(JOB_STATUS_SPOOLING));
  ASSERT_TRUE(EndDocPrinter(h));

  auto captured = spl::FindJob(job);
  ASSERT_TRUE(captured);
  // The three writes arrive as one run of 256 + 0 + 300000 bytes, with nothing added for the start
  // or end of a page.
  EXPECT_EQ(captured->bytes, expected);
  EXPECT_TRUE(captured->ended);

  buffer = TwoCalls([&](LPBYTE b, DWORD size, LPDWORD needed) { return GetJobW(h, job, 1, b, size, needed); });
  info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  EXPECT_EQ(info->JobId, job);
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pUserName), u"user");
  EXPECT_EQ(std::u16string(info->pMachineName), u"\\\\QVHOST");
  EXPECT_EQ(std::u16string(info->pDocument), u"Quarterly report");
  // The document named no data type, and the job reports RAW.
  EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
  EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PRINTED));
  EXPECT_EQ(info->Priority, 1u);
  EXPECT_EQ(info->Position, 1u);
  EXPECT_EQ(info->TotalPages, 2u);
  EXPECT_EQ(info->PagesPrinted, 2u);
  // Compares all eight fields at once, the weekday and milliseconds included. The structure
  // consists of 16-bit fields only and has no padding that could differ.
  EXPECT_EQ(std::memcmp(&info->Submitted, &when, sizeof(when)), 0);
  EXPECT_TRUE(Inside(info->pDocument, buffer));

  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(h, job + 100, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, JobStateRules) {
  HANDLE h = Open(0);
  DWORD written = 0;
  BYTE data[4] = {1, 2, 3, 4};
  // Nothing can be written, no page started and no document ended before StartDocPrinterW has
  // succeeded on the same handle.
  EXPECT_FALSE(WritePrinter(h, data, 4, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  EXPECT_FALSE(StartPagePrinter(h));
  EXPECT_FALSE(EndDocPrinter(h));

  DOC_INFO_1W bad_type{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"NOT A TYPE")};
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&bad_type)), 0u);
  // The unknown data type is refused at the start, and the handle stays free: the next document
  // starts on it without any clean-up.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));

  DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"NT EMF 1.008")};
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);  // one document per handle
  ASSERT_TRUE(WritePrinter(h, data, 4, &written));
  ASSERT_TRUE(AbortPrinter(h));
  DWORD needed = 0;
  // After the abort the job is gone for programs, but the layer's own FindJob still has it, marked
  // as removed and with its bytes, so tests can inspect cancelled jobs.
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(spl::FindJob(job)->removed);
  EXPECT_EQ(spl::FindJob(job)->bytes, (std::vector<BYTE>{1, 2, 3, 4}));
  EXPECT_FALSE(WritePrinter(h, data, 4, &written));

  // Writes beyond the configured limit fail and keep what fitted.
  spl::FailWritesAfter(kPrinter, 6);
  DWORD second = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_TRUE(WritePrinter(h, data, 4, &written));
  EXPECT_FALSE(WritePrinter(h, data, 4, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // The count is set although the call failed, so a program can learn how much of its data went
  // through.
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(spl::FindJob(second)->bytes.size(), 6u);

  // Closing the handle ends the document.
  Close(h);
  EXPECT_TRUE(spl::FindJob(second)->ended);
  // The aborted job and this one. The two refused starts, for the unknown data type and for the
  // second document, left no job behind.
  EXPECT_EQ(spl::Jobs(kPrinter).size(), 2u);
}

TEST_F(Spooler, SetJobChangesPriorityAndPosition) {
  HANDLE h = Open(0);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"first"), nullptr, nullptr};
  DWORD first = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  EndDocPrinter(h);
  doc.pDocName = const_cast<LPWSTR>(u"second");
  DWORD second = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  EndDocPrinter(h);

  // Fetches the job's current record. The pointers in it lead into the returned buffer, so after
  // each new fetch the record pointer has to be taken again, as is done below.
  auto job_info = [&](DWORD id) {
    DWORD needed = 0;
    GetJobW(h, id, 1, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetJobW(h, id, 1, buffer.data(), needed, &needed));
    return buffer;
  };
  std::vector<BYTE> buffer = job_info(second);
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  // Both documents have ended and are still in the queue, which gives the second one position 2.
  EXPECT_EQ(info->Position, 2u);
  info->Priority = 99;
  // This value leaves the place in the queue alone, so the priority can be changed without moving
  // the job.
  info->Position = JOB_POSITION_UNSPECIFIED;
  ASSERT_TRUE(SetJobW(h, second, 1, buffer.data(), 0));
  buffer = job_info(second);
  info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  EXPECT_EQ(info->Priority, 99u);
  EXPECT_EQ(info->Position, 2u);

  info->Position = 1;
  ASSERT_TRUE(SetJobW(h, second, 1, buffer.data(), 0));
  // Moving the second job to the front pushes the first one back to position 2.
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(job_info(first).data())->Position, 2u);
  // The highest priority is 99, which was accepted above; 100 is the first value refused.
  info->Priority = 100;
  EXPECT_FALSE(SetJobW(h, second, 1, buffer.data(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRIORITY));

  // Another user's job needs an administering handle.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"someone else";
  plat::SetSystemProfile(profile);
  // The same handle that belonged to the job's owner is refused now. Ownership is judged by the
  // current user at the time of the call.
  EXPECT_FALSE(SetJobW(h, first, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  ASSERT_TRUE(SetJobW(admin, first, 0, nullptr, JOB_CONTROL_DELETE));
  DWORD needed = 0, returned = 0;
  // Asks for up to 10 jobs from the front of the queue. Only the second is left, as the deleted
  // one is no longer listed.
  EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &returned);
  std::vector<BYTE> jobs(needed);
  ASSERT_TRUE(EnumJobsW(h, 0, 10, 1, jobs.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(jobs.data())->JobId, second);
}

TEST_F(Spooler, OutputFileReceivesTheJob) {
  HANDLE h = Open(0);
  // The folder is made through its host path, and the job names it as C:\out: both are the same
  // place, because the drive's root is mapped there.
  ASSERT_TRUE(plat::MakeDirectories(plat::DriveRoot() + "/out"));
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"to file"), const_cast<LPWSTR>(u"C:\\out\\job.prn"), nullptr};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  // The count of 15 is spelled out: 9 bytes up to the X, 4 for @PJL and 2 for the line end,
  // without the string's NUL.
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("\x1b%-12345X@PJL\r\n"), 15, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadThroughCreateFile(u"C:\\out\\job.prn"), "\x1b%-12345X@PJL\r\n");
}

TEST_F(Spooler, ResetRestoresTheBuiltInState) {
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Temp"), {1000, 1000}, {0, 0, 1000, 1000}};
  ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&form)));
  // One less than now, because the form just added is the only one that is not built in.
  std::size_t builtin = spl::Forms().size() - 1;
  // The reset takes all handles away, so the list must be emptied or TearDown would try to close
  // handles that no longer exist.
  opened_.clear();
  plat::ResetAll();
  EXPECT_EQ(spl::OpenHandleCount(), 0u);
  EXPECT_EQ(spl::Forms().size(), builtin);
  EXPECT_TRUE(spl::Jobs().empty());
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
  // The built-in state includes the registry key of the forms, so it must be there again without
  // any form call being made first.
  EXPECT_TRUE(plat::registry::KeyExists(u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Forms"));
}

}  // namespace

namespace {

TEST(SpoolerDriverFiles, InstalledCopiesKeepTheSourceTimes) {
  std::string source = plat::DriveRoot() + "/source";
  ASSERT_TRUE(plat::MakeDirectories(source));
  { std::ofstream(source + "/a.dxd") << "x"; }
  // Two days back, so that a copy stamped with the time of the installation cannot match by
  // accident.
  auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(source + "/a.dxd", old_time);
  plat::spooler::DriverSpec spec;
  spec.name = u"Times";
  ASSERT_TRUE(plat::spooler::InstallDriverFiles(spec, {source + "/a.dxd"}));
  // The driver folder is a Windows path; the file functions of the standard library need the host
  // path behind it.
  std::string installed = plat::MapPath(plat::spooler::DriverFolder() + u"\\a.dxd");
  EXPECT_EQ(std::filesystem::last_write_time(installed), old_time);
}

// A second installation leaves a copy in place only while it is one: any
// difference in bytes, permissions or last-write time brings the source's
// again.
TEST(SpoolerDriverFiles, ReinstallingBringsTheSourceBackOverAnyDifference) {
  namespace fs = std::filesystem;
  const std::string source = plat::DriveRoot() + "/source";
  ASSERT_TRUE(plat::MakeDirectories(source));
  const std::string file = source + "/b.dxd";
  { std::ofstream(file, std::ios::binary) << "source bytes"; }
  // The test sets this same time again after most changes, so that only the one property under
  // test differs.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(file, old_time);
  plat::spooler::DriverSpec spec;
  spec.name = u"Again";
  ASSERT_TRUE(plat::spooler::InstallDriverFiles(spec, {file}));
  const std::string installed = plat::MapPath(plat::spooler::DriverFolder() + u"\\b.dxd");
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Installs again and then requires bytes, time and permissions to equal the source's. The text
  // names the state before the installation and appears in the messages. The ASSERT leaves only
  // this lambda, not the test.
  auto expect_copy = [&](const char* after) {
    ASSERT_TRUE(plat::spooler::InstallDriverFiles(spec, {file})) << after;
    EXPECT_EQ(read(installed), read(file)) << after;
    EXPECT_EQ(fs::last_write_time(installed), fs::last_write_time(file)) << after;
    EXPECT_EQ(fs::status(installed).permissions(), fs::status(file).permissions()) << after;
  };
  expect_copy("an unchanged copy");
  // The same size and time, other bytes.
  { std::ofstream(installed, std::ios::binary | std::ios::trunc) << "SOURCE BYTES"; }
  // "SOURCE BYTES" is as long as "source bytes" and now has the same time, so a check of size and
  // time alone would take it for the original.
  fs::last_write_time(installed, old_time);
  expect_copy("other bytes");
  // Other bytes of another size.
  { std::ofstream(installed, std::ios::binary | std::ios::trunc) << "short"; }
  fs::last_write_time(installed, old_time);
  expect_copy("a shorter file");
  // The bytes kept, the time moved.
  fs::last_write_time(installed, old_time + std::chrono::seconds(1));
  expect_copy("another time");
  // The bytes and time kept, the permissions changed.
  fs::permissions(installed, fs::perms::owner_exec, fs::perm_options::add);
  expect_copy("other permissions");
  // The source changed in place, to the same size and time.
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << "newer bytes!"; }
  // The change is on the source's side this time, again with 12 bytes and the old time, so the
  // installed copy looks current until the bytes are compared.
  fs::last_write_time(file, old_time);
  expect_copy("a changed source");
  EXPECT_EQ(read(installed), "newer bytes!");
  // A source longer than one read of the comparison: a single byte changed
  // at the start, on either side of a 64 KB boundary or at the end is found.
  std::string bytes(3 * 65536 + 123, '\0');
  // The second term keeps the 64 KB blocks from being alike: byte 0 is 0, while byte 65536 gets 0
  // + 261, cut down to 5. A comparison that read the same block twice would notice.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
  fs::last_write_time(file, old_time);
  expect_copy("a large source");
  expect_copy("an unchanged large copy");
  ASSERT_EQ(read(installed), bytes);
  // The first byte, the last of the first block, the first two of the second, the first of the
  // third, and the very last byte in the short remainder of 123 bytes.
  for (std::size_t at : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                         std::size_t{2 * 65536}, bytes.size() - 1}) {
    std::string changed = bytes;
    // Flips a single bit, so the size stays the same and the byte is certain to differ whatever it
    // was.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    { std::ofstream(installed, std::ios::binary | std::ios::trunc) << changed; }
    fs::last_write_time(installed, old_time);
    // Makes sure the altered copy is really in place; otherwise the installation would have
    // nothing to put right and the check would prove nothing.
    ASSERT_EQ(read(installed), changed) << at;
    expect_copy("one large file's byte changed");
    EXPECT_EQ(read(installed), bytes) << "a byte changed at " << at;
  }
}

}  // namespace

TEST_F(Spooler, WritePrinterKeepsEachCallAndWritesShortOrFailsOnTheCallsNamed) {
  // Calls are counted from 1. A number makes that call succeed with fewer bytes, and an empty
  // optional makes it fail; calls not named behave normally.
  spl::FailWriteCall(kPrinter, 2, DWORD{3});   // the second call writes 3 bytes
  spl::FailWriteCall(kPrinter, 3, std::nullopt);  // the third fails
  HANDLE h = Open(0);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"calls"), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  const BYTE data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Starts at a value none of the calls should report, so a count that was never written would
  // show.
  DWORD written = 99;
  EXPECT_TRUE(WritePrinter(h, const_cast<BYTE*>(data), 8, &written));
  EXPECT_EQ(written, 8u);
  // The short write returns TRUE, so only the count tells the program that 2 of its 5 bytes were
  // not taken.
  EXPECT_TRUE(WritePrinter(h, const_cast<BYTE*>(data), 5, &written));
  EXPECT_EQ(written, 3u);
  EXPECT_FALSE(WritePrinter(h, const_cast<BYTE*>(data), 6, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_EQ(written, 0u);
  // The failure affects its own call only; the document stays open and takes further data.
  EXPECT_TRUE(WritePrinter(h, const_cast<BYTE*>(data), 2, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  auto captured = spl::FindJob(job);
  ASSERT_TRUE(captured);
  // Records the sizes asked for, the short and the failed call included, and not the sizes
  // written.
  EXPECT_EQ(captured->write_calls, (std::vector<DWORD>{8, 5, 6, 2}));
  // The bytes that went through: 8 from the first call, 3 from the second, none from the third and
  // 2 from the fourth, 13 in all.
  EXPECT_EQ(captured->bytes, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 1, 2}));
}
