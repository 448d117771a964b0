/*
 * Drives the property sheets, the host-context and help-file lookup and the status program against
 * fake settings and a simulated Windows layer. Most sheet tests fill a PROPSHEETUI_INFO block by
 * hand, pass it to Dispatch with one reason after another, and then look at what is left behind:
 * the block's Result, the options, saves and mirrorings recorded by the fake settings, and the
 * open-sheet counter in the user's registry. One test lets the property-sheet host make those
 * calls, through a callback that finds the sheet by a global pointer. The tab creator and the
 * simulated platform are shared state that outlives a single sheet.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/user_registry.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/prsht.h"
#include "platform/library.h"
#include "platform/dialog.h"
#include "platform/compstui.h"
#include "platform/profile.h"
#include "platform/security.h"
#include "platform/shell.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"
#include "tests/ui/shell/shell_fakes.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/sheet/bidi_exe.h"
#include "ui/shell/sheet/prop_sheet.h"
#include "ui/shell/sheet/sheet_services.h"

namespace {

constexpr char kDescription[] = "*RegSubKey: \"QV\\Shell Test\"\n*ModelID: \"Shell\"\n";

// A printer with a description (its per-user key needs one) and the fake
// settings over it.
struct SheetPrinter {
  // The parameter block points into this object's own name, and the blocks made by Info point to
  // the parameter block, so a SheetPrinter has to stay in place as long as a sheet uses it.
  SheetPrinter() : installed(kDescription) {
    settings.printer = installed.handle();
    param.cbSize = sizeof param;
    param.hPrinter = installed.handle();
    param.pPrinterName = name.data();
  }
  // Result starts at 12345, a value the tests expect from no call, so that a Dispatch that leaves
  // the field alone can be told from one that writes 0 or an error.
  PROPSHEETUI_INFO Info(WORD reason, WORD version = PROPSHEETUI_INFO_VERSION) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = version;
    info.Reason = reason;
    info.lParamInit = reinterpret_cast<LPARAM>(&param);
    info.Result = 12345;
    return info;
  }
  // 99 stands for a value that could not be read, which keeps a missing counter apart from a real
  // count of 0 or 1.
  DWORD Counter() {
    DWORD value = 0;
    return Qvpf::GetUserRegDword(installed.handle(), Qvpf::kPrinterBidiSection, u"ReferenceCounter", value) ? value
                                                                                                            : 99;
  }
  qvtest::InstalledPrinter installed;
  std::u16string name = u"QV Final Solutions printer";
  OEMUIPSPARAM param{};
  qvtest::FakeShellSettings settings;
};

// A page without a window that only records its lifetime: the counter goes up on construction and
// down on destruction, so it must outlive the pages. It shows whether the sheet really deletes
// what the tab creator handed over.
class CountingPage : public Qvpf::CDspBase {
 public:
  explicit CountingPage(int* alive) : CDspBase(nullptr, nullptr, "TAB_COUNTING", true), alive_(alive) { ++*alive_; }
  ~CountingPage() override { --*alive_; }
  HPROPSHEETPAGE Create() override { return nullptr; }

 private:
  int* alive_;
};

// Dispatch returns 0 for the refused block and for the accepted one alike. The refusal shows only
// in the last error and in Result, which keeps its 12345, while the header call sets Result to 0
// and fills the structure passed in lparam.
TEST(PropSheet, DispatchChecksTheBlockAndAnswersTheHeader) {
  SheetPrinter printer;
  Qvpf::CDevicePropSheet sheet(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDevice, printer.settings);
  PROPSHEETUI_INFO wrong = printer.Info(PROPSHEETUI_REASON_INIT, 0x0101);
  // Cleared first, so that the error read below can only come from this Dispatch.
  SetLastError(0);
  EXPECT_EQ(sheet.Dispatch(&wrong, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(wrong.Result, 12345u);  // untouched

  PROPSHEETUI_INFO_HEADER header{};
  PROPSHEETUI_INFO info = printer.Info(PROPSHEETUI_REASON_GET_INFO_HEADER);
  EXPECT_EQ(sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&header)), 0);
  ASSERT_NE(header.pTitle, nullptr);
  EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
  EXPECT_EQ(info.Result, 0u);
}

// The creator is asked for all three names in list order and answers null for the middle one,
// which leaves two pages and no failure.
TEST(PropSheet, PagesFollowTheLayoutListAndUnknownNamesAreSkipped) {
  SheetPrinter printer;
  printer.settings.layouts["DEVPROP"] = {"TAB_A", "TAB_UNKNOWN", "TAB_B"};
  int alive = 0;
  std::vector<std::string> asked;
  Qvpf::SetTabCreator([&](Qvpf::CSystemUIInfo&, Qvpf::IShellSettings&, bool, const std::string& name) {
    asked.push_back(name);
    return name == "TAB_UNKNOWN" ? nullptr : std::make_unique<CountingPage>(&alive);
  });
  Qvpf::CDevicePropSheet sheet(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDevice, printer.settings);
  PROPSHEETUI_INFO init = printer.Info(PROPSHEETUI_REASON_INIT);
  EXPECT_EQ(sheet.Dispatch(&init, 0), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"TAB_A", "TAB_UNKNOWN", "TAB_B"}));
  EXPECT_EQ(sheet.PageCount(), 2u);
  // DESTROY deletes the pages at once: the live count is 0 while the sheet object itself still
  // exists.
  PROPSHEETUI_INFO destroy = printer.Info(PROPSHEETUI_REASON_DESTROY);
  EXPECT_EQ(sheet.Dispatch(&destroy, 0), 0);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(sheet.PageCount(), 0u);
}

TEST(PropSheet, DocumentSheetCountsItselfOpenAndClosed) {
  SheetPrinter printer;
  {
    Qvpf::CDocumentPropSheet sheet(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDocument, printer.settings);
    PROPSHEETUI_INFO init = printer.Info(PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(sheet.Dispatch(&init, 0), 0);  // no layout list: an empty sheet
    EXPECT_EQ(printer.Counter(), 1u);        // missing before: 1
    EXPECT_EQ(printer.settings.data.options["IsIEProtectedProcess"], "False");
    PROPSHEETUI_INFO destroy = printer.Info(PROPSHEETUI_REASON_DESTROY);
    sheet.Dispatch(&destroy, 0);
    // INIT took the counter from missing to 1 and DESTROY brings it back to 0. A further decrement
    // reports false and must not wrap below zero, since the value is an unsigned DWORD.
    EXPECT_EQ(printer.Counter(), 0u);
    // At 0 the count stays 0.
    EXPECT_FALSE(Qvpf::DecrementReferenceCounter({printer.installed.handle(), Qvpf::kPrinterBidiSection}));
    EXPECT_EQ(printer.Counter(), 0u);
  }
  {
    // A sheet that never got DESTROY counts itself closed when it goes.
    auto sheet = std::make_unique<Qvpf::CDocumentPropSheet>(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDocument,
                                                            printer.settings);
    // The first sheet left the counter at 0, so the 1 read after this call is the second sheet's
    // own count.
    PROPSHEETUI_INFO init = printer.Info(PROPSHEETUI_REASON_INIT);
    sheet->Dispatch(&init, 0);
    EXPECT_EQ(printer.Counter(), 1u);
    sheet.reset();
    EXPECT_EQ(printer.Counter(), 0u);
  }
}

// One text is stored under each of the two keys below the driver's user key, and INIT in a
// protected host process has to remove both. The other sheet tests run with the default process
// facts, where the same option reads "False".
TEST(PropSheet, ProtectedModeRemovesTheUsersWatermarksAndForms) {
  SheetPrinter printer;
  const HANDLE handle = printer.installed.handle();
  std::u16string driver_key;
  ASSERT_TRUE(Qvpf::GetDriverUserKeyPath(handle, driver_key));
  ASSERT_TRUE(Qvpf::CCurrentUserRegAccess(driver_key + u"\\WaterMark\\1").WriteString(u"Text", u"Secret"));
  ASSERT_TRUE(Qvpf::CCurrentUserRegAccess(driver_key + u"\\CustomForms\\1").WriteString(u"Name", u"Form"));
  plat::HostProcess facts;
  // The process facts are in place before the sheet is built and sent INIT, because the removal
  // happens no later than that call.
  facts.protected_mode = TRUE;
  plat::SetHostProcess(facts);
  Qvpf::CDocumentPropSheet sheet(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDocument, printer.settings);
  PROPSHEETUI_INFO init = printer.Info(PROPSHEETUI_REASON_INIT);
  sheet.Dispatch(&init, 0);
  EXPECT_EQ(printer.settings.data.options["IsIEProtectedProcess"], "True");
  // The parent key is checked rather than the numbered one written above, so the whole branch has
  // to be gone, not just its entries.
  EXPECT_FALSE(Qvpf::CCurrentUserRegAccess(driver_key + u"\\WaterMark").KeyExists());
  EXPECT_FALSE(Qvpf::CCurrentUserRegAccess(driver_key + u"\\CustomForms").KeyExists());
}

// With two proposed changes the call fails before anything is saved or mirrored. With one left,
// the same block succeeds: Tray1 reaches the options, and one save and one mirroring follow.
TEST(PropSheet, SetResultRefusesSeveralProposedChanges) {
  SheetPrinter printer;
  Qvpf::CDocumentPropSheet sheet(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDocument, printer.settings);
  printer.settings.final_solutions = {{"OutputBin", "Tray1"}, {"Staple", "Off"}};
  PROPSHEETUI_INFO info = printer.Info(PROPSHEETUI_REASON_SET_RESULT);
  SETRESULT_INFO result{};
  EXPECT_EQ(sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&result)), E_FAIL);
  // Result is as wide as a pointer, so the negative code is sign-extended: in a 64-bit build
  // 0x80004005 is expected as 0xFFFFFFFF80004005.
  EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(static_cast<LONG>(E_FAIL)));
  EXPECT_TRUE(printer.settings.saved.empty());
  EXPECT_EQ(printer.settings.mirrored, 0);

  // One change is applied, then the settings are mirrored and saved under the
  // host context (10: never computed).
  printer.settings.final_solutions = {{"OutputBin", "Tray1"}};
  EXPECT_EQ(sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&result)), S_OK);
  EXPECT_EQ(printer.settings.data.options["OutputBin"], "Tray1");
  EXPECT_EQ(printer.settings.saved, (std::vector<DWORD>{10}));
  EXPECT_EQ(printer.settings.mirrored, 1);
}

// A page of the common property-sheet service that reports its result on
// PSN_APPLY, as the sheet's tabs do.
constexpr char kResultPage[] = R"({
  "format": "qv-resources",
  "dialogs": { "300": { "caption": "Page", "rect": [0, 0, 200, 100], "style": "WS_CHILD | DS_SETFONT",
                        "font": { "size": 8, "face": "MS Shell Dlg" }, "items": [] } }
})";

// Create adds the page to the service through the owner's function and keeps the handle it gets
// back. When the page receives PSN_APPLY, it reports CPSUI_OK under that handle, and the service
// turns this into the SET_RESULT call on the sheet. Owner and page must therefore live until the
// host is done.
class ResultPage : public Qvpf::CDspBase {
 public:
  explicit ResultPage(Qvpf::CSystemUIInfo& owner) : CDspBase(nullptr, nullptr, "TAB_RESULT", true), owner_(owner) {}
  HPROPSHEETPAGE Create() override {
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    // The dialog that kResultPage defines; the test has to register that text as the executable's
    // resources before the page is created.
    psp.pszTemplate = MAKEINTRESOURCEW(300);
    psp.pfnDlgProc = Proc;
    psp.lParam = reinterpret_cast<LPARAM>(this);
    handle_ = reinterpret_cast<HANDLE>(owner_.ComPropSheetFunction()(owner_.ComPropSheet(), CPSFUNC_ADD_PROPSHEETPAGEW,
                                                                     reinterpret_cast<LPARAM>(&psp), 0));
    return nullptr;
  }

 private:
  static INT_PTR CALLBACK Proc(HWND page, UINT message, WPARAM, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      // WM_INITDIALOG is the one message that brings the page structure, so the object pointer
      // from its lParam is stored in the window for the later notifications.
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lparam)->lParam);
      return TRUE;
    }
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_APPLY) {
      auto* self = reinterpret_cast<ResultPage*>(GetWindowLongPtrW(page, DWLP_USER));
      self->owner_.ComPropSheetFunction()(self->owner_.ComPropSheet(), CPSFUNC_SET_RESULT,
                                          reinterpret_cast<LPARAM>(self->handle_), CPSUI_OK);
      // A dialog procedure answers a notification through this window value together with a TRUE
      // return; PSNRET_NOERROR lets the sheet close.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    }
    return FALSE;
  }
  Qvpf::CSystemUIInfo& owner_;
  HANDLE handle_ = nullptr;
};

// The service calls a plain function, which has no object of its own, so the sheet under test is
// reached through this pointer. It must be set before the function is added to the host, because
// INIT is sent at that moment.
Qvpf::CPropSheet* g_service_sheet = nullptr;
LONG CALLBACK ServiceSheetFunction(PPROPSHEETUI_INFO info, LPARAM lparam) {
  // Translates Dispatch's answer for the service: 0 or a success code becomes 1, and a failure
  // such as E_FAIL becomes -1.
  return g_service_sheet->Dispatch(info, lparam) >= 0 ? 1 : -1;
}

// On the common property-sheet service, OK brings the set-result call: the
// settings are mirrored into the devmode and saved (printing preferences);
// Cancel saves nothing.
TEST(PropSheet, TheServiceDeliversTheSetResultOfOkAndNothingOnCancel) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // Each pass starts from a fresh platform, so the registry counter and the resources of the OK
    // pass cannot colour the Cancel pass.
    plat::ResetAll();
    auto file = plat::ResourceFile::Parse(kResultPage);
    plat::SetExecutableResources(*file);
    SheetPrinter printer;
    printer.param.dwFlags = DM_USER_DEFAULT;
    printer.settings.layouts["DOCPROP"] = {"TAB_RESULT"};
    Qvpf::SetTabCreator([](Qvpf::CSystemUIInfo& owner, Qvpf::IShellSettings&, bool, const std::string&) {
      return std::make_unique<ResultPage>(owner);
    });
    plat::ComPropSheetHost host;
    Qvpf::CDocumentPropSheet sheet(host.Handle(), &printer.param, plat::ComPropSheetHost::Function(),
                                   Qvpf::kSheetKindDocument, printer.settings);
    g_service_sheet = &sheet;
    // Adding the function makes the host call it with INIT, and the sheet creates its page during
    // that call; that is why one page can be expected before Run.
    ASSERT_NE(plat::ComPropSheetHost::Function()(host.Handle(), CPSFUNC_ADD_PFNPROPSHEETUIW,
                                                 reinterpret_cast<LPARAM>(&ServiceSheetFunction),
                                                 reinterpret_cast<LPARAM>(&printer.param)),
              0);
    ASSERT_EQ(host.Pages().size(), 1u);
    // The page's own settings preparation finds the host context; here it is
    // asked before the sheet runs.
    sheet.UIInfo().GetHostContext(nullptr);
    // The script is queued before Run, which does not return until the dialog has been closed by
    // the button pressed here.
    plat::QueueDialogScript(
        [ok](HWND window) { SendMessageW(window, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0); });
    EXPECT_EQ(host.Run(nullptr, u"QV Final Solutions printer"), ok ? 1 : 0);
    // DM_USER_DEFAULT makes the host context 2, and having been computed above, that is the
    // context of the save. Without the earlier call it would still be 10, as in the test of
    // several proposed changes.
    EXPECT_EQ(printer.settings.saved, ok ? std::vector<DWORD>{2} : std::vector<DWORD>{});
    EXPECT_EQ(printer.settings.mirrored, ok ? 1 : 0);
    EXPECT_EQ(printer.Counter(), 0u) << "DESTROY counted the sheet closed";
    g_service_sheet = nullptr;
    Qvpf::SetTabCreator(nullptr);
  }
}

// Two SET_RESULT calls on one sheet: the first finds the option naming a file on disk and leaves
// it, the second finds an empty name, creates a file and stores its path in the option.
TEST(PropSheet, DocumentPropertiesKeepAnExistingFileOrGetANewOne) {
  SheetPrinter printer;
  printer.param.dwFlags = 0;  // no user default: an application's document properties
  Qvpf::CDocumentPropSheet sheet(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDocument, printer.settings);
  ASSERT_EQ(sheet.UIInfo().GetHostContext(nullptr), 3u);
  WCHAR folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::u16string existing = std::u16string(folder) + u"qvkeep.tmp";
  // The file has to exist on disk, even if empty, since it is an existing file that the sheet
  // keeps.
  qvtest::WriteWindowsFile(existing, "");
  printer.settings.data.options["DocPropFileName"] = plat::ToUtf8(existing);
  PROPSHEETUI_INFO info = printer.Info(PROPSHEETUI_REASON_SET_RESULT);
  SETRESULT_INFO result{};
  EXPECT_EQ(sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&result)), S_OK);
  EXPECT_EQ(printer.settings.data.options["DocPropFileName"], plat::ToUtf8(existing));
  EXPECT_EQ(printer.settings.saved, (std::vector<DWORD>{3}));

  printer.settings.data.options["DocPropFileName"] = "";
  EXPECT_EQ(sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&result)), S_OK);
  const std::u16string made = plat::ToUtf16(printer.settings.data.options["DocPropFileName"]);
  EXPECT_NE(made, existing);
  EXPECT_NE(GetFileAttributesW(made.c_str()), INVALID_FILE_ATTRIBUTES);
}

// One parameter block is judged by the kind of sheet: DM_NOPERMISSION denies the document sheet
// but means nothing to the device sheet. The context follows the kind as well: 2 for preferences,
// 0 for the device sheet and 4 for the object made from a printer handle alone.
TEST(SystemUIInfo, PermissionAndPrintingPreferences) {
  SheetPrinter printer;
  printer.param.dwFlags = DM_USER_DEFAULT | DM_NOPERMISSION;
  Qvpf::CSystemUIInfo document(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDocument);
  EXPECT_FALSE(document.HasPermission());
  EXPECT_EQ(document.GetHostContext(nullptr), 2u);  // no caption: preferences
  Qvpf::CSystemUIInfo device(nullptr, &printer.param, nullptr, Qvpf::kSheetKindDevice);
  EXPECT_TRUE(device.HasPermission());  // the device sheet's flag is bit 0
  EXPECT_EQ(device.GetHostContext(nullptr), 0u);
  Qvpf::CPrintingUIInfo printing(printer.installed.handle());
  EXPECT_EQ(printing.PrinterName(), u"QV Final Solutions printer");
  EXPECT_TRUE(printing.HasPermission());
  EXPECT_EQ(printing.GetHostContext(nullptr), 4u);
}

// Language 1041 has a file with its number in the name and gets it. For 1033 there is no such
// file, and the answer is then qv.chm, although qvhelp.chm is installed too.
TEST(SystemUIInfo, HelpFileOfTheUserLanguage) {
  struct Case {
    LANGID language;
    std::u16string expected;
  } cases[] = {{1041, u"qvhelp_1041.chm"}, {1033, u"qv.chm"}};
  for (const Case& c : cases) {
    plat::ResetAll();
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.ui_language = c.language;
    plat::SetSystemProfile(profile);
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    // The files are written to the driver folder and also listed with the driver below, so the
    // lookup finds them in both places.
    for (const char16_t* file : {u"qvhelp.chm", u"qvhelp_1041.chm", u"qv.chm"})
      qvtest::WriteWindowsFile(folder + file, "");
    const HANDLE handle =
        qvtest::InstallDriverPrinter(u"QV Help", u"QV Help printer", {u"qvhelp.chm", u"qvhelp_1041.chm", u"qv.chm"});
    OEMUIPSPARAM param{};
    param.hPrinter = handle;
    Qvpf::CSystemUIInfo info(nullptr, &param, nullptr, Qvpf::kSheetKindDocument);
    std::u16string file;
    ASSERT_TRUE(info.GetHelpFileName(file));
    EXPECT_EQ(file.substr(file.rfind(u'\\') + 1), c.expected);
    ClosePrinter(handle);
  }
}

// The printer name contains spaces, so it is passed in quotes as one argument, and only
// Execute(true) appends the switch after it.
TEST(StatusProgram, StartsWithThePrinterNameAndTheUnattendedSwitch) {
  SheetPrinter printer;
  printer.settings.folder = u"C:\\Drivers\\";
  printer.settings.data.keywords["*BidiEXE:"] = "qvstatus.exe";
  Qvpf::CBidiExe program;
  ASSERT_TRUE(program.Initialize(printer.settings));
  EXPECT_EQ(program.ProgramPath(), u"C:\\Drivers\\qvstatus.exe");
  EXPECT_TRUE(program.Execute(true));
  EXPECT_TRUE(program.Execute(false));
  // The queued answer makes the third start fail. The call is still recorded, which is why three
  // calls are counted below.
  plat::QueueShellExecuteAnswers({SE_ERR_FNF});
  EXPECT_FALSE(program.Execute(false));
  const auto calls = plat::ShellExecuteCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].file, u"C:\\Drivers\\qvstatus.exe");
  EXPECT_EQ(calls[0].parameters, u"\"QV Final Solutions printer\" -u");
  EXPECT_EQ(calls[0].show, 5);
  EXPECT_EQ(calls[1].parameters, u"\"QV Final Solutions printer\"");

  Qvpf::CBidiExe missing;
  // Without the keyword there is no program to start: Initialize fails, and Execute then returns
  // false without reaching the shell, so the count stays at 3.
  printer.settings.data.keywords.erase("*BidiEXE:");
  EXPECT_FALSE(missing.Initialize(printer.settings));
  EXPECT_FALSE(missing.Execute(false));
  EXPECT_EQ(plat::ShellExecuteCalls().size(), 3u);
}

// The values are written one after another, and the missing help file ends the work. The address,
// community name and two file names before it stay in the registry although the function returns
// false, while the polling interval after it is not written. A false return therefore does not
// mean that nothing was stored.
TEST(StatusProgram, SettingsWithoutAHelpFileStopBeforeIt) {
  SheetPrinter printer;
  auto& data = printer.settings.data;
  // Both maps are replaced as a whole, so the help file is certain to be absent from them.
  data.options = {{"NetworkAddress", "192.0.2.7"}, {"CommunityName", "public"}};
  data.keywords = {{"*BidiDAT:", "qvstatus.dat"}, {"*DeviceDLL:", "qvdev.dll"}};
  const Qvpf::PrinterUserSection section{printer.installed.handle(), Qvpf::kPrinterBidiSection};
  EXPECT_FALSE(Qvpf::WriteStatusProgramSettings(section, printer.settings));
  const HANDLE handle = printer.installed.handle();
  std::u16string text;
  ASSERT_TRUE(Qvpf::GetUserRegString(handle, Qvpf::kPrinterBidiSection, u"DeviceAddress", text));
  EXPECT_EQ(text, u"192.0.2.7");
  ASSERT_TRUE(Qvpf::GetUserRegString(handle, Qvpf::kPrinterBidiSection, u"SNMPCNString", text));
  EXPECT_EQ(text, u"public");
  ASSERT_TRUE(Qvpf::GetUserRegString(handle, Qvpf::kPrinterBidiSection, u"DataFileName", text));
  EXPECT_EQ(text, u"qvstatus.dat");
  ASSERT_TRUE(Qvpf::GetUserRegString(handle, Qvpf::kPrinterBidiSection, u"QuorvinFileName", text));
  EXPECT_EQ(text, u"qvdev.dll");
  EXPECT_FALSE(Qvpf::GetUserRegString(handle, Qvpf::kPrinterBidiSection, u"HelpFileID", text));
  DWORD value = 0;
  EXPECT_FALSE(Qvpf::GetUserRegDword(handle, Qvpf::kPrinterBidiSection, u"PollingInterval", value));
}

}  // namespace
