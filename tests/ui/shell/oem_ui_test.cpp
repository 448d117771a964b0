/*
 * Drives the printer UI plug-in through its COM entry points: class objects and the unload query
 * first, then UI objects obtained from MakeUi and sent devmode, job, printer-event, document-event
 * and property-sheet calls. Tests that look at routing put a fake devmode handler or
 * document-event callback in a global setting and then read what it recorded. Tests that need real
 * descriptions install a printer with description text and publish a core helper before the calls
 * that depend on them. The object count, the unload answer and the log settings are global too, so
 * tests release the objects they make. The log tests switch logging on with EnableLog and compare
 * the text that ReadLog returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <functional>
#include <memory>
#include <string>

#include "common/debug_log.h"
#include "common/printer_data.h"
#include "devmodel/device_model_plugin.h"
#include "devmodel/dxd_loader.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/timeapi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/security.h"
#include "platform/sync.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"
#include "ui/shell/com/class_factory.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/com/oem_ui.h"
#include "ui/shell/com/print_ticket_provider.h"

namespace {

// The caller owns one reference and must release it. EXPECT is used because a fatal assertion can
// only stand in a function that returns void.
IClassFactory* Factory() {
  void* factory = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory), S_OK);
  return static_cast<IClassFactory*>(factory);
}

// The factory is released as soon as the object exists, since the object alone keeps the module
// loaded. The caller owns one reference; a leaked one would leave the object count above zero for
// later tests. The void pointer is cast to exactly the interface that was asked for, as COM
// requires.
IPrintOemUI2* MakeUi() {
  IClassFactory* factory = Factory();
  void* ui = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, &ui), S_OK);
  factory->Release();
  return static_cast<IPrintOemUI2*>(ui);
}

TEST(UiEntry, ClassObjects) {
  EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, nullptr), E_POINTER);
  // A non-null start value, so the null check below proves that the failing call clears the
  // pointer.
  void* object = reinterpret_cast<void*>(1);
  // An interface id passed as the class id is a well-formed GUID that names no class here, so the
  // answer is about the class and not the interface.
  EXPECT_EQ(DllGetClassObject(IID_IPrintOemUI, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // This class id is served, but its class object is a factory and does not offer the UI interface
  // itself. The error is therefore the one for a missing interface.
  EXPECT_EQ(DllGetClassObject(CLSID_OEMPTPROVIDER, IID_IPrintOemUI2, &object), E_NOINTERFACE);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMPTPROVIDER, IID_IClassFactory, &object), S_OK);
  auto* factory = static_cast<IClassFactory*>(object);
  void* aggregated = nullptr;
  // Any non-null outer object asks for aggregation; the factory itself fills that role because it
  // is at hand.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintOemUI2, &aggregated),
            CLASS_E_NOAGGREGATION);
  factory->Release();
}

TEST(UiEntry, ObjectsAndLocksKeepTheModule) {
  // This also checks that earlier tests left no object or lock behind.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  IPrintOemUI2* ui = MakeUi();
  ASSERT_NE(ui, nullptr);
  // Later tests cast the returned interface to IOemUI to reach the device model manager and the
  // property sheet, which relies on the factory making this class.
  EXPECT_NE(dynamic_cast<IOemUI*>(ui), nullptr);
  EXPECT_EQ(Qvpf::UiObjectCount().load(), 1);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  ui->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // An interface neither object offers leaves no object behind.
  IClassFactory* factory = Factory();
  void* object = reinterpret_cast<void*>(1);
  // The factory can make two kinds of object and neither is itself a factory, so an object created
  // on the way must be destroyed again before the call returns.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // The factory is still alive here, so the count covers created objects and not factories.
  EXPECT_EQ(Qvpf::UiObjectCount().load(), 0);
  factory->LockServer(TRUE);
  // The object count is 0 at this point, so it is the server lock alone that holds the module.
  // Once the lock is undone the answer is S_OK even though the factory has not been released yet.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  factory->Release();
  EXPECT_EQ(plat::RunningThreadCount(), 0u);  // no unload delay on 10.0
}

// Version 6.0 lies below 6.1, so an S_OK answer also starts a thread that holds the module for
// 2000 ms. The running thread count and a lookup of the module's file name make that visible from
// outside.
TEST(UiEntry, BeforeWindows61AnUnloadQueryKeepsTheModuleFor2000Ms) {
  plat::SystemProfile profile;
  profile.os_major = 6;
  profile.os_minor = 0;
  plat::SetSystemProfile(profile);
  // Any library serves as the plug-in's module: the delay holds a reference
  // to whatever module the plug-in runs as.
  const std::u16string path = u"C:\\Drivers\\qvdelay.dll";
  std::filesystem::create_directories(plat::MapPath(u"C:\\Drivers"));
  // Overwriting lets the test run again when a copy from an earlier run is still there.
  std::filesystem::copy_file(QV_FAKE_HVB_PATH, plat::MapPath(path), std::filesystem::copy_options::overwrite_existing);
  WCHAR name[MAX_PATH] = {};
  for (int round = 0; round < 2; ++round) {
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    Qvpf::SetUiModuleHandle(module);
    // Taken before the query that starts the thread, so the measured time cannot come out shorter
    // than the delay. The steady clock is not moved by changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(plat::RunningThreadCount(), 1u);
    // A query while the delay is pending starts no second thread.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(plat::RunningThreadCount(), 1u);
    // The caller's FreeLibrary leaves the module loaded until the thread
    // lets it go.
    FreeLibrary(module);
    // The lookup returns a length while the module is loaded and 0 once it is gone, so the same
    // call serves as the probe before and after the thread ends.
    EXPECT_NE(GetModuleFileNameW(module, name, MAX_PATH), 0u) << round;
    // The 20000 ms are only an upper limit for a slow machine. The check after it sets just the
    // lower bound of 2000 ms.
    ASSERT_TRUE(plat::WaitForAllThreads(20000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(GetModuleFileNameW(module, name, MAX_PATH), 0u) << round;
    // The flag is clear again: the next round delays anew.
  }
  // The module behind the stored handle has been unloaded, so the handle must not stay set for
  // later tests.
  Qvpf::SetUiModuleHandle(nullptr);
}

TEST(UiEntry, TicketProviderOnlyOutsideThePostScriptCore) {
  IClassFactory* factory = Factory();
  void* provider = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider, &provider), S_OK);
  // The void pointer first goes back to the interface that was requested; only from there can
  // dynamic_cast look for the concrete class.
  EXPECT_NE(dynamic_cast<Qvpf::COemPrintTicketProvider*>(static_cast<IPrintOemPrintTicketProvider*>(provider)),
            nullptr);
  static_cast<IUnknown*>(provider)->Release();

  // A PostScript core publishes its helper: no provider from now on.
  IPrintOemUI2* ui = MakeUi();
  // The same factory served a provider above and refuses one after the publication, so the
  // decision falls in each CreateInstance call and not when the factory is made.
  IPrintCoreHelperPS* ps = qvtest::MakePpdCore();
  EXPECT_EQ(ui->PublishDriverInterface(ps), S_OK);
  EXPECT_EQ(Qvpf::GetUiCoreKind(), 1);
  provider = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider, &provider), E_NOINTERFACE);
  EXPECT_EQ(provider, nullptr);
  ui->Release();
  ps->Release();
  factory->Release();
  // With everything released, a count of 0 shows that the refused request left no half-made
  // provider behind.
  EXPECT_EQ(Qvpf::UiObjectCount().load(), 0);
}

TEST(UiEntry, ProcessEntryAnswersTrueForEveryReason) {
  // In the DLL entry convention 1 is process attach, 2 thread attach, 3 thread detach and 0
  // process detach. The order gives a full life cycle, and only the first and the last write a
  // debug line.
  for (DWORD reason : {1u, 2u, 3u, 0u}) {
    EXPECT_TRUE(Qvpf::UiProcessEntry(reinterpret_cast<HINSTANCE>(0x1000), reason, nullptr));
  }
  EXPECT_EQ(plat::DebugOutput(), (std::vector<std::u16string>{u"UI Process attach.\n", u"UI Process detach.\n"}));
  // The module handle stays readable after the process detach. The value 0x1000 is only a marker.
  EXPECT_EQ(Qvpf::GetUiModuleHandle(), reinterpret_cast<HINSTANCE>(0x1000));
}

// The version in the table packs 6 and 12 into the top two hex digits (6 and C) and 4 into the
// next byte (04), and the low word stays 0, which gives 0x6C040000.
TEST(OemUI, GetInfo) {
  IPrintOemUI2* ui = MakeUi();
  struct Case {
    DWORD mode, size;
    HRESULT result;
    DWORD error, needed, value;
  } cases[] = {
      {1, 4, S_OK, 0, 4, 0x51565046},
      {3, 4, S_OK, 0, 4, 0x6C040000},  // "6.12.4.1": the last part has no "." after it
      {5, 4, S_OK, 0, 4, 1},
      {1, 3, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0},
      {4, 4, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0},
      {2, 4, E_FAIL, ERROR_INVALID_PARAMETER, 99, 0},
      {6, 4, E_FAIL, ERROR_INVALID_PARAMETER, 99, 0},
  };
  for (const Case& c : cases) {
    BYTE buffer[8] = {};
    // 99 marks an untouched value. Modes 2 and 6 leave it alone, mode 4 sets it to 0, and a buffer
    // of 3 bytes for mode 1 gets the 4 bytes it would need.
    DWORD needed = 99;
    // Cleared for each case, so an error code left by the case before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(ui->GetInfo(c.mode, buffer, c.size, &needed), c.result) << c.mode;
    EXPECT_EQ(needed, c.needed) << c.mode;
    if (c.result == S_OK) {
      DWORD value = 0;
      // Copied instead of read through a cast pointer, because a byte array need not be aligned
      // for a DWORD.
      std::memcpy(&value, buffer, 4);
      EXPECT_EQ(value, c.value) << c.mode;
    } else {
      EXPECT_EQ(GetLastError(), c.error) << c.mode;
    }
  }
  // The DWORD 0x51565046 as it lies in memory, low byte first: 46 50 56 51. This pins the byte
  // order that a caller reading plain bytes sees.
  const BYTE signature[] = {0x46, 0x50, 0x56, 0x51};
  BYTE buffer[4] = {};
  DWORD needed = 0;
  ui->GetInfo(1, buffer, 4, &needed);
  EXPECT_EQ(std::memcmp(buffer, signature, 4), 0);
  // The buffer is large enough here, so it is the missing size pointer alone that makes the call
  // fail.
  EXPECT_EQ(ui->GetInfo(1, buffer, 4, nullptr), E_FAIL);
  ui->Release();
}

// A devmode handler that records what it is asked.
struct HandlerLog {
  std::vector<std::string> calls;
  // Set to a failure code to send the default request down its fallback path, which builds the
  // devmode.
  HRESULT default_result = S_OK;
};
// The log lives in the test and not in the handler, because the maker hands the handler over in a
// unique_ptr. The log must therefore outlive the UI object.
class FakeDevmodeHandler : public Qvpf::IUiDevmodeHandler {
 public:
  explicit FakeDevmodeHandler(HandlerLog* log) : log_(log) {}
  DWORD GetPrivateDevmodeSize() override { return Note("size", 1234); }
  HRESULT GetDefaultPrivateDevmode(OEMDMPARAM*) override { return Note("default", log_->default_result); }
  HRESULT BuildDefaultPrivateDevmode(OEMDMPARAM*, Qvpf::IDeviceModelMgr* manager) override {
    // A missing manager is logged under another name, so a test that expects plain "build" also
    // proves that a manager was passed.
    return Note(manager ? "build" : "build without manager", S_OK);
  }
  HRESULT ConvertPrivateDevmode(OEMDMPARAM*) override { return Note("convert", S_OK); }
  HRESULT MergePrivateDevmode(OEMDMPARAM*) override { return Note("merge", S_OK); }
  void FixUpPaper(DEVMODEW*, void*, IUnknown*) override { Note("fix up", 0); }
  bool IsCachedDefaultCurrent() override { return Note("cached?", true); }
  BYTE* ReadDefaultFromPrinterData() override { return Note("read default", nullptr); }
  void ApplyCustomizedDefaults(Qvpf::IDeviceModelMgr*) override { Note("customised", 0); }

 private:
  template <class T>
  T Note(const char* call, T value) {
    log_->calls.push_back(call);
    return value;
  }
  HandlerLog* log_;
};

TEST(OemUI, DevModeFailsWithoutAHandler) {
  // A maker that yields no handler stands for a failed setup. The four standard requests must then
  // fail, while an unknown mode such as 9 still answers S_OK.
  Qvpf::SetDevmodeHandlerMaker([](HANDLE, int) { return nullptr; });
  IPrintOemUI2* ui = MakeUi();
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  // A marker: 77 is still there afterwards, so the failing size request wrote nothing.
  param.cbBufSize = 77;
  for (DWORD mode : {OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT, OEMDM_MERGE})
    EXPECT_EQ(ui->DevMode(mode, &param), E_FAIL);
  EXPECT_EQ(param.cbBufSize, 77u);
  EXPECT_EQ(ui->DevMode(9, &param), S_OK);
  ui->Release();
}

TEST(OemUI, DevModeRequestsGoToTheHandler) {
  HandlerLog log;
  Qvpf::SetDevmodeHandlerMaker([&](HANDLE, int kind) {
    EXPECT_EQ(kind, 2);
    return std::make_unique<FakeDevmodeHandler>(&log);
  });
  IPrintOemUI2* ui = MakeUi();
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  EXPECT_EQ(ui->DevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_EQ(param.cbBufSize, 1234u);
  EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);  // from the cache, nothing bound
  EXPECT_EQ(ui->DevMode(OEMDM_CONVERT, &param), S_OK);
  EXPECT_EQ(ui->DevMode(OEMDM_MERGE, &param), S_OK);
  // Mode 7 is the request that ends in the handler's FixUpPaper, the last call in the expected
  // list.
  EXPECT_EQ(ui->DevMode(7, &param), S_OK);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"size", "default", "convert", "merge", "fix up"}));
  log.calls.clear();
  log.default_result = E_FAIL;
  EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);
  // The failed default is followed by a build, and the request as a whole still succeeds. No
  // "build" appears in the first list, so the fallback runs only after a failure.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"default", "build"}));
  ui->Release();
}

TEST(OemUI, MergeTellsTheManagerTheMergedPaperSize) {
  HandlerLog log;
  Qvpf::SetDevmodeHandlerMaker([&](HANDLE, int) { return std::make_unique<FakeDevmodeHandler>(&log); });
  IPrintOemUI2* ui = MakeUi();
  auto& manager = static_cast<IOemUI*>(ui)->DeviceModelMgr();
  DEVMODEW out{};
  out.dmSize = sizeof out;
  // The fake merge changes nothing in the output, so the manager must report exactly the values
  // set here.
  out.dmPaperSize = 9;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  EXPECT_EQ(ui->DevMode(OEMDM_MERGE, &param), S_OK);  // no output DEVMODE: nothing to tell
  // Both values start out different from the expected 0 and false, so the manager has to write
  // them even when it was told nothing.
  WORD paper = 1;
  bool had = true;
  manager.GetMergedPaperSize(&paper, &had);
  EXPECT_EQ(paper, 0);
  EXPECT_FALSE(had);
  param.pPublicDMOut = &out;
  EXPECT_EQ(ui->DevMode(OEMDM_MERGE, &param), S_OK);
  manager.GetMergedPaperSize(&paper, &had);
  EXPECT_EQ(paper, 9);
  // The size is passed on as it stands and the flag separately says whether dmFields declared it:
  // 9 without the bit gives false, 11 with the bit gives true.
  EXPECT_FALSE(had) << "dmFields without DM_PAPERSIZE";
  out.dmFields = DM_PAPERSIZE;
  out.dmPaperSize = 11;
  EXPECT_EQ(ui->DevMode(OEMDM_MERGE, &param), S_OK);
  manager.GetMergedPaperSize(&paper, &had);
  EXPECT_EQ(paper, 11);
  EXPECT_TRUE(had);
  ui->Release();
}

TEST(OemUI, QueryJobAttributesUnderTheUnidrvCore) {
  IPrintOemUI2* ui = MakeUi();
  // Without a result structure there is nothing to fill in, so the call is declined.
  EXPECT_EQ(ui->QueryJobAttributes(nullptr, nullptr, 4, nullptr), E_NOTIMPL);
  ATTRIBUTE_INFO_4 info{};
  // The 5 must be overwritten with 0, while the copy count of 3 must come through unchanged.
  info.dwColorOptimization = 5;
  info.dwDrvNumberOfCopies = 3;
  EXPECT_EQ(ui->QueryJobAttributes(nullptr, nullptr, 4, reinterpret_cast<LPBYTE>(&info)), S_OK);
  EXPECT_EQ(info.dwDuplexFlags, 2u);
  EXPECT_EQ(info.dwColorOptimization, 0u);
  EXPECT_EQ(info.dwDrvNumberOfCopies, 3u);
  ui->Release();
}

// Builds description text in which the three arguments are the default options, so a printer
// installed with it starts out in the wanted combination without any option being set.
std::string CopyFeatures(const std::string& collate, const std::string& hard_disk, const std::string& ram_disk) {
  auto feature = [](const std::string& keyword, const std::string& value, const std::vector<std::string>& options) {
    return qvtest::FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + value}, options);
  };
  return feature("Collate", collate, {"On", "Off"}) + feature("HardDisk", hard_disk, {"True", "False"}) +
         feature("RamDisk", ram_disk, {"True", "False"});
}

TEST(OemUI, PostScriptCopiesWhenThePrinterCannotCollate) {
  struct Case {
    std::string collate, hard_disk, ram_disk;
    DWORD copies;
  } cases[] = {{"On", "False", "False", 1}, {"On", "False", "True", 3}, {"Off", "False", "False", 3}};
  // Three copies drop to 1 only when Collate is On and neither disk is present. A RAM disk, or
  // Collate Off, keeps the 3.
  for (const Case& c : cases) {
    // The reset comes before the installation, so each round sets up its printer afresh.
    plat::ResetAll();
    qvtest::InstalledPrinter printer("*RegSubKey: \"QV\\Shell Test\"\n" +
                                     CopyFeatures(c.collate, c.hard_disk, c.ram_disk));
    IPrintOemUI2* ui = MakeUi();
    IPrintCoreHelperPS* ps = qvtest::MakePpdCore();
    ASSERT_EQ(ui->PublishDriverInterface(ps), S_OK);
    // The level 4 structure begins with the members of level 3, so one buffer type serves both
    // levels.
    for (DWORD level : {4u, 3u}) {
      ATTRIBUTE_INFO_4 info{};
      info.dwDrvNumberOfCopies = 3;
      EXPECT_EQ(ui->QueryJobAttributes(printer.handle(), nullptr, level, reinterpret_cast<LPBYTE>(&info)), S_OK);
      EXPECT_EQ(info.dwDrvNumberOfCopies, c.copies) << c.collate << c.hard_disk << c.ram_disk << " level " << level;
    }
    ui->Release();
    ps->Release();
  }
}

TEST(OemUI, PrinterInitialisationWritesItsPrinterData) {
  qvtest::InstalledPrinter printer("*RegSubKey: \"QV\\Shell Test\"\n" +
                                   qvtest::StringLibraryLines("first.dll,qvtest_str.dll"));
  IPrintOemUI2* ui = MakeUi();
  // A string object and not a literal, because PrinterEvent takes a pointer to writable
  // characters.
  std::u16string name = u"QV Final Solutions printer";
  EXPECT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_CONFIGURATION_CHANGE, 0, 0), E_NOTIMPL);
  EXPECT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0), E_NOTIMPL);
  EXPECT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  std::u16string text;
  std::u16string id;
  ASSERT_TRUE(Qvpf::GetPrinterId(printer.handle(), &id));
  ASSERT_TRUE(Qvpf::GetPrinterDataString(printer.handle(), u"", u"UserEntrySubPath", text));
  // The printer's id ends the path, which keeps the entries of two printers with the same
  // RegSubKey apart.
  EXPECT_EQ(text, u"Software\\QV\\Shell Test\\" + id);
  // md5sum of the ROT47 form of "QV Final Solutions".
  ASSERT_TRUE(Qvpf::GetPrinterDataString(printer.handle(), u"", u"LogEnablerFileName", text));
  EXPECT_EQ(text, u"6bd1c31cec756a97c2f1723305fbf7e0");
  ASSERT_TRUE(Qvpf::GetPrinterDataString(printer.handle(), u"", u"ResourseStringdll", text));
  // Of the two libraries in the description's list, the second is the one stored.
  EXPECT_EQ(text, u"qvtest_str.dll");
  EXPECT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0), S_OK);
  std::u16string missing = u"No such printer";
  // A printer that cannot be found does not turn the initialisation event into an error.
  EXPECT_EQ(ui->PrinterEvent(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  ui->Release();
}

// There are two levels: the installed entry is the lasting one, and a handler set by a test covers
// it until it is set back to null. The offset of 100 shows which one answered, as event 5 gives
// 105 from the installed entry and -1 from the covering one.
TEST(OemUI, TheInstalledDocumentEventEntryOutlastsResetsAndTestEntries) {
  Qvpf::InstallDocumentEventHandler([](HANDLE, HDC, INT event, ULONG, PVOID, ULONG, PVOID, IUnknown*, int) {
    return event + 100;
  });
  plat::ResetAll();
  EXPECT_EQ(Qvpf::RunDocumentEvent(nullptr, nullptr, 5, 0, nullptr, 0, nullptr, nullptr, 3), 105);
  Qvpf::SetDocumentEventHandler([](HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID, IUnknown*, int) { return -1; });
  EXPECT_EQ(Qvpf::RunDocumentEvent(nullptr, nullptr, 5, 0, nullptr, 0, nullptr, nullptr, 3), -1);
  Qvpf::SetDocumentEventHandler(nullptr);
  EXPECT_EQ(Qvpf::RunDocumentEvent(nullptr, nullptr, 6, 0, nullptr, 0, nullptr, nullptr, 3), 106);
  // Without an installed entry an event is not handled.
  Qvpf::InstallDocumentEventHandler(nullptr);
  EXPECT_EQ(Qvpf::RunDocumentEvent(nullptr, nullptr, 5, 0, nullptr, 0, nullptr, nullptr, 3), 0);
}

TEST(OemUI, SmallAnswers) {
  IPrintOemUI2* ui = MakeUi();
  EXPECT_EQ(ui->UpgradePrinter(1, nullptr), E_NOTIMPL);  // a fresh object opens nothing
  EXPECT_EQ(ui->HideStandardUI(1), S_OK);
  EXPECT_EQ(ui->HideStandardUI(2), S_OK);
  OEMCUIPPARAM common{};
  // A marker count: the refused mode 3 fails, and the document request then has to bring the 4
  // down to 0.
  common.cOEMOptItems = 4;
  EXPECT_EQ(ui->CommonUIProp(3, &common), E_FAIL);
  EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &common), S_OK);
  EXPECT_EQ(common.cOEMOptItems, 0u);
  // With no handler set and no result pointer given, the event still succeeds.
  EXPECT_EQ(ui->DocumentEvent(nullptr, nullptr, 1, 0, nullptr, 0, nullptr, nullptr), S_OK);
  int calls = 0;
  Qvpf::SetDocumentEventHandler([&](HANDLE, HDC, INT escape, ULONG, PVOID, ULONG, PVOID, IUnknown*, int kind) {
    ++calls;
    EXPECT_EQ(kind, 3);
    return escape * 10;
  });
  EXPECT_EQ(ui->DocumentEvent(nullptr, nullptr, 2, 0, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(calls, 0);  // no result pointer: nothing called
  INT result = 0;
  EXPECT_EQ(ui->DocumentEvent(nullptr, nullptr, 2, 0, nullptr, 0, nullptr, &result), S_OK);
  // The handler's return value travels through the pointer (2 * 10 = 20), while the HRESULT only
  // says that the call was carried out.
  EXPECT_EQ(result, 20);
  DWORD answer = 0;
  EXPECT_EQ(ui->DeviceCapabilities(nullptr, nullptr, nullptr, DC_BINS, nullptr, nullptr, nullptr, 0, &answer),
            E_NOTIMPL);  // no capability handler
  EXPECT_EQ(ui->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  ui->Release();
}

}  // namespace

namespace {

// A devmode of the Unidrv core whose plug-in section starts right after the
// core's block, allocated to exactly dmSize + dmDriverExtra bytes.
struct CoreDevmode {
  // The core decides how large its own private block is, so that size is asked for and kept. The
  // section size is narrowed to a WORD because dmDriverExtra is one.
  CoreDevmode(IPrintCoreHelperUni* core, DWORD section_size) {
    plat::CoreHelperControl* control = plat::CoreHelperControlOf(core);
    block = control->PrivateSize();
    bytes = control->MakeDevmode(static_cast<WORD>(section_size));
  }
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  // The plug-in's section follows the public part and the core's block, so its offset is dmSize
  // plus block. With a section size of 0 this points just past the buffer and must not be read or
  // written.
  BYTE* section() { return bytes.data() + devmode()->dmSize + block; }
  std::vector<BYTE> bytes;
  WORD block = 0;
};

std::string ReadLog(const std::string& posix) {
  // Binary mode keeps the line ends as they were written. A file that does not exist yet gives an
  // empty string, so a test can take the length before the first log line is written.
  std::ifstream in(posix, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sheet block of a printer (`name` outlives it).
OEMUIPSPARAM SheetParam(HANDLE printer, std::u16string& name) {
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPrinterName = name.data();
  return param;
}

// The diagnostic log on, with the flags, into C:\logs (a live enabler and a
// fixed clock an hour before it expires).
void EnableLog(LONG flags) {
  constexpr std::int64_t kNow = 1700000000;
  // The expiry set below is 1700003600, which a real clock has already passed, so the log would
  // count as expired without the fixed time.
  plat::SetFixedClock(plat::FileTimeFromUnix(kNow, 0));
  qvtest::WriteWindowsFile(u"C:\\ProgramData\\qv\\enabler.cfg", "[LOG_ENABLER]\n");
  std::filesystem::create_directories(plat::MapPath(u"C:\\logs"));
  Qvpf::SetLogSettings(u"C:\\logs", flags, kNow + 3600, u"C:\\ProgramData\\qv\\enabler.cfg");
}

TEST(OemUI, DamagedPrivateDevmodesAreNeverTrusted) {
  qvtest::InstalledPrinter printer(
      "*RegSubKey: \"QV\\Shell Test\"\n" +
      qvtest::FeatureText("Staple", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off"}, {"Off", "TopLeft"}) +
      qvtest::FeatureText("Banner", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"On", "Off"}) +
      qvtest::FeatureText("OutputBin", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Tray1"}, {"Tray1", "Tray2"}));
  IPrintOemUI2* ui = MakeUi();
  IPrintCoreHelperUni* core = qvtest::MakeUniCore();
  ASSERT_EQ(ui->PublishDriverInterface(core), S_OK);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer.handle();
  // Asks for the section size before any devmode is laid out, since the buffers below are sized
  // from it.
  ASSERT_EQ(ui->DevMode(OEMDM_SIZE, &param), S_OK);
  const DWORD size = param.cbBufSize;
  // The damages below write at offsets 0, 4 and 8 of the section and cut it to 16 bytes; this
  // makes sure that those bytes exist and that the cut really shortens it.
  ASSERT_GE(size, 32u);
  CoreDevmode defaults(core, size);
  CoreDevmode public_only(core, 0);  // the core's devmode before the section is added
  param.pPublicDMIn = public_only.devmode();
  param.pPublicDMOut = defaults.devmode();
  param.pOEMDMOut = defaults.section();
  ASSERT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);
  // A copy of the untouched defaults: it is the starting content of every full-size input and the
  // expected result wherever CONVERT falls back.
  const std::vector<BYTE> default_section(defaults.section(), defaults.section() + size);

  // The debug dumps of the CONVERT input and the MERGE output with their
  // private devmodes: the input's section is read only when it checks out.
  // (Set after the handler, which reads the log settings when it is made.)
  EnableLog(Qvpf::kLogConvertInputDevmode | Qvpf::kLogMergedDevmode | Qvpf::kLogDumpPrivateDevmode);
  const std::string log_path = plat::MapPath(u"C:\\logs\\DEBUG_LOG\\DEBUG_LOG.txt");
  // The description defines OutputBin but not the other three features that the dump asks for, so
  // those appear as failures even for an intact section.
  const auto dumped = [](const std::string& bin) {
    return "<PrivateDevmode>\nOutputBin                =  " + bin +
           "\nFailed to get the setting of OutputMethod\nFailed to get the setting of OutputColor\n"
           "Failed to get the setting of BypassPaperType\n";
  };
  const std::string refused = "lpOEMDevmode is not valid\n";

  struct Damage {
    const char* what;
    std::function<void(CoreDevmode&)> apply;
    DWORD section_bytes;  // how much of the section the devmode holds
    const char* dumped;   // the output bin the dump reads from the input's section; null: not read
    bool to_defaults = true;  // CONVERT gives the default section
  } damages[] = {
      {"none", [](CoreDevmode&) {}, size, "Tray1"},
      {"another bin",
       [&](CoreDevmode& d) {
         // Changed through the model and not byte by byte, so the section stays consistent. This
         // is the one case where CONVERT is not expected to return the defaults.
         Qvpf::CDeviceModel_PlugIn model(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer.handle()),
                                         d.section(), printer.handle());
         PRINT_FEATURE_OPTION pair{"OutputBin", "Tray2"};
         DWORD result = 0;
         ASSERT_EQ(model.SetOption(&pair, &result), S_OK);
       },
       size, "Tray2", false},
      {"size beyond the devmode", [](CoreDevmode& d) { std::memset(d.section(), 0xFF, 4); }, size, nullptr},
      {"a size below the header", [](CoreDevmode& d) { std::memset(d.section(), 0, 4); }, size, nullptr},
      {"another signature", [](CoreDevmode& d) { std::memset(d.section() + 4, 0x41, 4); }, size, nullptr},
      {"a version from elsewhere", [](CoreDevmode& d) { std::memset(d.section() + 8, 0x12, 4); }, size, "Tray1"},
      {"random bytes",
       [](CoreDevmode& d) {
         // Starts at the section, so the public part and the core's block stay intact. The pattern
         // depends only on the index and is therefore repeatable: i = 300 gives 39307, whose low
         // byte is 0x8B.
         for (std::size_t i = d.devmode()->dmSize + d.block; i < d.bytes.size(); ++i)
           d.bytes[i] = static_cast<BYTE>(i * 131 + 7);
       },
       size, nullptr},
      {"a section cut short by dmDriverExtra", [](CoreDevmode&) {}, 16, nullptr},
  };
  for (const Damage& damage : damages) {
    CoreDevmode input(core, damage.section_bytes);
    // The copy needs size bytes, so it is skipped for the input that holds only 16 of them. It has
    // to come before the damage, which it would otherwise overwrite.
    if (damage.section_bytes >= size) std::memcpy(input.section(), default_section.data(), size);
    damage.apply(input);
    for (DWORD mode : {OEMDM_CONVERT, OEMDM_MERGE}) {
      // A fresh output for each mode, so the result of CONVERT cannot leak into the MERGE check.
      // The input is shared by both.
      CoreDevmode output(core, size);
      std::memcpy(output.section(), default_section.data(), size);
      // The copy takes over the block's size and the printer handle; only the buffers change.
      OEMDMPARAM request = param;
      request.pPublicDMIn = input.devmode();
      request.pOEMDMIn = input.section();
      request.pPublicDMOut = output.devmode();
      request.pOEMDMOut = output.section();
      request.cbBufSize = size;
      // The log grows with each call, so its length beforehand marks where the text of this call
      // begins.
      const std::size_t logged = ReadLog(log_path).size();
      EXPECT_EQ(ui->DevMode(mode, &request), S_OK) << damage.what << " mode " << mode;
      const std::string dump = ReadLog(log_path).substr(logged);
      if (mode == OEMDM_CONVERT) {
        // Falling back and dumping are decided separately: the section with a foreign version is
        // still readable in the dump, with bin Tray1, yet CONVERT answers with the defaults.
        if (damage.to_defaults) {
          EXPECT_EQ(std::vector<BYTE>(output.section(), output.section() + size), default_section) << damage.what;
        }
        EXPECT_EQ(dump, "<IOemUI::DevMode OEMDM_CONVERT> in\n" + (damage.dumped ? dumped(damage.dumped) : refused))
            << damage.what;
      } else {
        // The merged output is the plug-in's own, repaired section.
        EXPECT_EQ(dump.substr(0, dump.find("OutputBin")), "<IOemUI::DevMode OEMDM_MERGE> out\n<PrivateDevmode>\n")
            << damage.what;
      }
    }
  }
  ui->Release();
  core->Release();
}

}  // namespace

namespace {

TEST(OemUI, DocumentSheetDumpsThePrivateDevmodeOfItsModel) {
  qvtest::InstalledPrinter printer(
      "*RegSubKey: \"QV\\Shell Test\"\n" +
      qvtest::FeatureText("OutputBin", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Tray2"}, {"Tray1", "Tray2"}));
  EnableLog(Qvpf::kLogDocumentPropertyDevmode | Qvpf::kLogDumpPrivateDevmode);
  IPrintOemUI2* ui = MakeUi();
  IPrintCoreHelperUni* core = qvtest::MakeUniCore();
  ASSERT_EQ(ui->PublishDriverInterface(core), S_OK);
  std::u16string name = u"QV Final Solutions printer";
  OEMUIPSPARAM param = SheetParam(printer.handle(), name);
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  // The header request is the first sheet call this object gets, so it also has to bind the
  // printer.
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  info.lParamInit = reinterpret_cast<LPARAM>(&param);
  PROPSHEETUI_INFO_HEADER header{};
  EXPECT_EQ(ui->DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&header)), S_OK);
  ui->Release();
  core->Release();
  const std::string model =
      "<PrivateDevmode>\nOutputBin                =  Tray2\nFailed to get the setting of OutputMethod\n"
      "Failed to get the setting of OutputColor\nFailed to get the setting of BypassPaperType\n";
  // The sheet block carries no devmode, so both dumps show the description's default, Tray2, and
  // nothing changes between the start and the end of the call.
  EXPECT_EQ(ReadLog(plat::MapPath(u"C:\\logs\\DEBUG_LOG\\DEBUG_LOG.txt")),
            "<IOemUI::DocumentPropertySheets> in\n" + model + "<IOemUI::DocumentPropertySheets> out\n" + model);
}

TEST(OemUI, PropertySheetsBindOnTheFirstCall) {
  // A printer whose driver has no description: binding fails.
  const HANDLE bare = qvtest::InstallDriverPrinter(u"QV Bare", u"QV Bare printer", {});
  IPrintOemUI2* ui = MakeUi();
  std::u16string bare_name = u"QV Bare printer";
  OEMUIPSPARAM bare_param{};
  bare_param.cbSize = sizeof bare_param;
  bare_param.hPrinter = bare;
  bare_param.pPrinterName = bare_name.data();
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.lParamInit = reinterpret_cast<LPARAM>(&bare_param);
  EXPECT_EQ(ui->DocumentPropertySheets(&info, 0), E_FAIL);
  // The failed binding must not leave a half-made sheet object behind.
  EXPECT_EQ(dynamic_cast<IOemUI*>(ui)->PropSheet(), nullptr);
  ui->Release();
  // This handle was obtained directly, so the test has to close it itself.
  ClosePrinter(bare);

  qvtest::InstalledPrinter printer("*RegSubKey: \"QV\\Shell Test\"\n");
  ui = MakeUi();
  IPrintCoreHelperUni* core = qvtest::MakeUniCore();
  ASSERT_EQ(ui->PublishDriverInterface(core), S_OK);
  std::u16string name = u"QV Final Solutions printer";
  OEMUIPSPARAM param = SheetParam(printer.handle(), name);
  // The info block is reused, so its pointer must move from the bare printer's block to the new
  // one before the next call.
  info.lParamInit = reinterpret_cast<LPARAM>(&param);
  EXPECT_EQ(ui->DevicePropertySheets(&info, 0), S_OK);
  ASSERT_NE(dynamic_cast<IOemUI*>(ui)->PropSheet(), nullptr);
  PROPSHEETUI_INFO_HEADER header{};
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(ui->DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&header)), S_OK);
  // The header's title shows that the second call reached the sheet object made by the first.
  EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
  ui->Release();
  core->Release();
}

}  // namespace

namespace {


TEST(OemUI, CallTraceOfTheDevModeCalls) {
  EnableLog(Qvpf::kLogCallTrace);
  HandlerLog log;
  Qvpf::SetDevmodeHandlerMaker([&](HANDLE, int) { return std::make_unique<FakeDevmodeHandler>(&log); });
  IPrintOemUI2* ui = MakeUi();
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  ui->DevMode(OEMDM_SIZE, &param);
  ui->DevMode(9, &param);
  DWORD answer = 0;
  // Capability 36 is one the trace has no name for, and the call returns E_NOTIMPL, which the
  // trace prints as the number 0X80004001, whereas S_OK is printed by name.
  ui->DeviceCapabilities(nullptr, nullptr, nullptr, 36, nullptr, nullptr, nullptr, 0, &answer);
  ui->Release();
  const std::string trace = ReadLog(plat::MapPath(u"C:\\logs\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt"));
  // Only the measured times vary from run to run, so they are matched by their form, with six
  // decimals; all other text is fixed.
  const std::regex expected(
      "IN <<IOemUI::DevMode\nIN <<Mode = OEMDM_SIZE\nOUT>>IOemUI::DevMode RetValue = S_OK\n"
      "OUT>>IOemUI::DevMode -> Calling Time is [0-9]+\\.[0-9]{6} microseconds\\.\n\n"
      "IN <<IOemUI::DevMode\nIN <<Mode = UNKNOWN, default branch\\.\nOUT>>IOemUI::DevMode RetValue = S_OK\n"
      "OUT>>IOemUI::DevMode -> Calling Time is [0-9]+\\.[0-9]{6} microseconds\\.\n\n"
      "IN <<IOemUI::DeviceCapabilities\nIN <<Capability = UNKNOWN\n"
      "OUT>>IOemUI::DeviceCapabilities RetValue = 0X80004001\n"
      "OUT>>IOemUI::DeviceCapabilities -> Calling Time is [0-9]+\\.[0-9]{6} microseconds\\.\n\n");
  // The whole trace has to match, so one extra line, such as from the release of the object, would
  // fail the test.
  EXPECT_TRUE(std::regex_match(trace, expected)) << trace;
}

}  // namespace
