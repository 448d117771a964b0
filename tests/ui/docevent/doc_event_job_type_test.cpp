// The job-type steps of STARTDOC on a printer whose description has the
// job-type settings: the print type, the secure-print, mailbox and account
// checks with their messages, the one-time fax file and the fax library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/fixtures/fake_fax_state.h"
#include "common/code_page_conversion.h"
#include "platform/environment.h"
#include "settings/log_enabler.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "platform/user.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/sheet/model_data_context.h"

namespace {

using qvtest::DocEventPick;
using qvtest::FeatureText;
inline std::string Text(const char* keyword, const char* value = "") { return qvtest::DocEventText(keyword, value); }

// The string library lines have to stay at the very front: InstallFax replaces them by their
// length, counted from position 0. The second argument of Text is the entry's preset, so the
// passcode starts as the two digits "12" against a minimum of 4.
std::string JobTypeDescription() {
  return qvtest::StringLibraryLines() + "*CapSupport_JOBWAT: True\n" +
         DocEventPick("JobType", {"NormalPrint", "SecurePrint", "SaveToMailBox", "Fax", "Form", "SamplePrint"}) +
         DocEventPick("HardDisk", {"False", "True"}) + DocEventPick("RamDisk", {"False", "True"}) +
         DocEventPick("FaxModule", {"False", "True"}) + Text("SecurePrintUserID", "user") +
         Text("SecurePrintPasscode", "12") + Text("MinDigitPasscode", "4") + Text("MailboxNumber", "5") +
         DocEventPick("AccountMode", {"User", "Administrator"}) + DocEventPick("AccountPopup_User", {"On", "Off"}) +
         DocEventPick("SpecifyJobOwnerName_User", {"EnterName", "LoginName"}) + Text("JobOwnerName_User") +
         DocEventPick("AccountIDSelection", {"UserID_AccountID", "BillingID"}) +
         DocEventPick("SelectAccountingID", {"AccountID", "None", "UserID"}) + Text("FileNameOneTime") +
         qvtest::DocEventDescription();
}

// Runs STARTDOC on a printer with the job-type settings and keeps its result, last error and
// messages for the checks. Each message is recognised by its caption, which comes from the string
// library written in SetUp.
class JobTypeTest : public qvtest::DocEventTest {
 protected:
  void SetUp() override {
    plat::ResourceFile strings;
    // Each number gets a distinct short text, so a caption such as M78 tells which message was
    // shown.
    strings.SetString(4152, u"M108").SetString(4036, u"M75").SetString(4034, u"M79").SetString(4032, u"M78");
    strings.SetString(4150, u"M107").SetString(4026, u"M55");
    ASSERT_TRUE(strings.WriteToWindowsPath(plat::spooler::DriverFolder() + u"\\qvtest_str.dll"));
  }
  // Installs the printer, applies the settings, creates the context and then sends STARTDOC. The
  // settings need the installed printer, and they must be in the devmode before the context is
  // created from it.
  void Start(const std::vector<std::pair<const char*, const char*>>& settings, const std::string& cfg = {}) {
    Install(JobTypeDescription(), cfg);
    for (const auto& [feature, option] : settings) SetInRenderDevmode(feature, option);
    CreateDc();
    // Messages and the last error are cleared only after the context exists, so that what is read
    // later comes from STARTDOC alone.
    plat::ClearMessageBoxes();
    SetLastError(0);
    DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    // The event's input is the address of a pointer to the DOCINFOW, not the structure itself,
    // which is why the size passed is that of a pointer.
    const DOCINFOW* pointer = &doc;
    start_doc_result = Event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer);
    // Read at once, before another call can change it.
    last_error = GetLastError();
  }
  // The job owner's string 17 holds the print type that STARTDOC settled on, which can differ from
  // the JobType option that was set.
  std::string PrintType() { return Handler()->job_owner().GetString(17); }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> captions;
    for (const auto& box : plat::MessageBoxes()) captions.push_back(box.caption);
    return captions;
  }
  DWORD last_error = 0;
};

// A secure print is kept with a RAM disk alone, but a mailbox job needs the hard disk, and either
// one falls back to a normal print without a message. A form needs neither. The passcode 1234 has
// the four digits required, so no passcode message interferes.
TEST_F(JobTypeTest, ThePrintTypeFollowsWhatTheDeviceHas) {
  const struct {
    std::vector<std::pair<const char*, const char*>> settings;
    const char* type;
  } cases[] = {
      {{{"JobType", "SecurePrint"}, {"HardDisk", "False"}, {"RamDisk", "True"}, {"SecurePrintPasscode", "1234"}},
       "SecurePrint"},
      {{{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1234"}}, "NormalPrint"},
      {{{"JobType", "SaveToMailBox"}, {"RamDisk", "True"}}, "NormalPrint"},
      {{{"JobType", "SaveToMailBox"}, {"HardDisk", "True"}}, "SaveToMailBox"},
      {{{"JobType", "Form"}}, "Form"},
  };
  for (const auto& c : cases) {
    Start(c.settings);
    EXPECT_EQ(start_doc_result, 1) << c.type;
    EXPECT_EQ(PrintType(), c.type);
    EXPECT_TRUE(plat::MessageBoxes().empty()) << c.type;
    // Every round installs its printer again through Start, so the previous one is finished with
    // here.
    Next();
  }
}

// No passcode is set, so the description's "12" applies, two digits where four are required. OK
// turns the job into a normal print and STARTDOC returns 1. Cancel returns -1 and leaves the type
// as SecurePrint. With the type enforced, even OK ends in -1, under another caption.
TEST_F(JobTypeTest, AShortPasscodeOffersANormalPrintUnlessTheTypeIsEnforced) {
  const struct {
    int answer;
    std::string cfg;
    INT result;
    const char* type;
    std::u16string caption;
    DWORD error;
  } cases[] = {
      {IDOK, "", 1, "NormalPrint", u"M78", 0u},
      {IDCANCEL, "", -1, "SecurePrint", u"M78", ERROR_PRINT_CANCELLED},
      // The pre-configuration enforces the secure print: no normal print is offered.
      {IDOK, "[QV_Final_Solutions]\r\nJobType.enforced=secure_print\r\n", -1, "SecurePrint", u"M79", ERROR_PRINT_CANCELLED},
  };
  for (const auto& c : cases) {
    // The box opens inside the STARTDOC event, so its answer has to be waiting before Start is
    // called.
    plat::QueueMessageBoxAnswers({c.answer});
    Start({{"JobType", "SecurePrint"}, {"HardDisk", "True"}}, c.cfg);
    EXPECT_EQ(start_doc_result, c.result) << c.cfg;
    EXPECT_EQ(PrintType(), c.type);
    EXPECT_EQ(Captions(), std::vector<std::u16string>{c.caption});
    // The last error is compared only for a refused start, so the 0 in the first row is never
    // checked.
    if (c.result == -1) {
      EXPECT_EQ(last_error, c.error);
    }
    Next();
  }
}

// Inside the 64-bit print host of 32-bit applications, a message of a
// 32-bit application's window gets no owner window.
TEST_F(JobTypeTest, MessagesOfA32BitApplicationInThePrintHostHaveNoOwner) {
  // This window is put in the foreground in each round and is the owner expected whenever the
  // message gets one.
  const HWND application =
      CreateWindowExW(0, u"Static", u"Application", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(application, nullptr);
  // Both conditions are needed for the missing owner: the command line of splwow64.exe and a
  // 32-bit process behind the window. The second and third rows each drop one of them, and the
  // application's window is the owner again.
  const struct {
    const char16_t* command_line;
    bool wow64;
    HWND owner;
  } cases[] = {
      {u"C:\\Windows\\splwow64.exe 8192", true, nullptr},
      {u"C:\\Windows\\splwow64.exe 8192", false, application},
      {u"\"C:\\Program Files\\App\\app.exe\"", true, application},
  };
  for (const auto& c : cases) {
    plat::SetCommandLine(c.command_line);
    plat::SetWow64Process(c.wow64);
    SetForegroundWindow(application);
    // The short preset passcode makes each round show exactly one message, whose owner is then
    // compared.
    plat::QueueMessageBoxAnswers({IDOK});
    Start({{"JobType", "SecurePrint"}, {"HardDisk", "True"}});
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::MessageBoxes()[0].owner, c.owner) << plat::ToUtf8(c.command_line) << c.wow64;
    // A process handle opened to find out the application's kind must be closed again by the time
    // STARTDOC returns.
    EXPECT_EQ(plat::OpenProcessHandleCount(), 0u);
    Next();
  }
  DestroyWindow(application);
}

// A mailbox number of 0 refuses the job, while an empty one passes. For accounting, UserID with
// the popup off is refused because the owner name is preset empty; choosing AccountID, the billing
// ID selection or the popup lifts that refusal.
TEST_F(JobTypeTest, TheEntriesOfMailboxAndAccountAreChecked) {
  const struct {
    std::vector<std::pair<const char*, const char*>> settings;
    INT result;
    std::vector<std::u16string> captions;
  } cases[] = {
      {{{"JobType", "SaveToMailBox"}, {"HardDisk", "True"}, {"MailboxNumber", "0"}}, -1, {u"M108"}},
      {{{"JobType", "SaveToMailBox"}, {"HardDisk", "True"}, {"MailboxNumber", ""}}, 1, {}},
      {{{"AccountPopup_User", "Off"}, {"SelectAccountingID", "AccountID"}}, 1, {}},
      {{{"AccountPopup_User", "Off"}, {"SelectAccountingID", "UserID"}}, -1, {u"M75"}},
      {{{"AccountPopup_User", "Off"}, {"SelectAccountingID", "UserID"}, {"AccountIDSelection", "BillingID"}}, 1, {}},
      {{{"AccountPopup_User", "On"}, {"SelectAccountingID", "UserID"}}, 1, {}},
  };
  for (const auto& c : cases) {
    Start(c.settings);
    // The last setting of a row labels a failure, as it is mostly the one that sets the row apart.
    EXPECT_EQ(start_doc_result, c.result) << c.settings.back().first << c.settings.back().second;
    EXPECT_EQ(Captions(), c.captions) << c.settings.back().first << c.settings.back().second;
    Next();
  }
}

// The size limit lies between two rows: 25711 bytes are taken and 25712 are not. A pipe or an
// absent network file is not taken either. Deletion depends on where the path really leads, not on
// how it begins.
TEST_F(JobTypeTest, TheOneTimeFaxFileIsTakenOnlyAsARegularFileAndDeletedOnlyFromTheTempFolder) {
  std::u16string temp;
  ASSERT_TRUE(Qvpf::FindTempFolder(temp));
  // The names below are appended directly, so the folder must end in exactly one backslash.
  if (temp.back() != u'\\') temp += u'\\';
  const std::u16string in_temp = temp + u"fax.txt";
  const std::u16string elsewhere = u"C:\\Users\\Public\\fax.txt";
  const struct {
    std::u16string path;
    std::string bytes;
    bool taken;
    bool deleted;
  } cases[] = {
      {in_temp, "@PJL SET FAXNUMBER=1\n", true, true},
      {elsewhere, "@PJL SET FAXNUMBER=2\n", true, false},
      {elsewhere, std::string(25712, 'x'), false, false},
      {elsewhere, std::string(25711, 'x'), true, false},
      {u"\\\\.\\PIPE\\x", "", false, false},
      // Names that lead out of the temporary folder: the file is read, not deleted.
      {temp + u"../outside.txt", "@PJL SET FAXNUMBER=3\n", true, false},
      {temp + u"sub\\..\\..\\outside2.txt", "@PJL SET FAXNUMBER=4\n", true, false},
      {u"\\\\server\\share\\fax.txt", "", false, false},
  };
  // STARTDOC runs without the Fax job type, and the file is still there for the direct call to
  // TakeOneTimeFaxFile that follows.
  for (const auto& c : cases) {
    Install(JobTypeDescription());
    // Rows with empty bytes create no file, so their paths are tried without one.
    if (!c.bytes.empty()) qvtest::WriteWindowsFile(c.path, c.bytes);
    SetInRenderDevmode("FileNameOneTime", Qvpf::WideToUtf8(c.path).c_str());
    CreateDc();
    Event(DOCUMENTEVENT_STARTDOC);
    EXPECT_EQ(Handler()->TakeOneTimeFaxFile(), c.taken);
    if (c.taken) {
      // The job owner's string 22 receives the file's content byte for byte.
      EXPECT_EQ(Handler()->job_owner().GetString(22), c.bytes);
    }
    if (!c.bytes.empty()) {
      // The attributes are invalid once the file is gone, so this comparison covers both
      // directions: deleted when it should be, and kept otherwise.
      EXPECT_EQ(GetFileAttributesW(c.path.c_str()) == INVALID_FILE_ATTRIBUTES, c.deleted);
    }
    Next();
  }
}

}  // namespace

namespace {

// A printer whose description names the stand-in fax library beside the
// plug-in's module, with the layout library it is loaded with.
class FaxJobTest : public JobTypeTest {
 protected:
  // Puts the string, layout, help and fax libraries into the driver folder, loads the fax library
  // and runs a first STARTDOC. The tests can then call PrepareFaxJob on the handler directly, with
  // fax pointing at the library's state.
  void InstallFax(const char* library) {
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    plat::ResourceFile strings;
    // This writes the same file name as JobTypeTest::SetUp, so the message captions set there do
    // not apply in the fax tests.
    strings.SetString(20836, u"QV Data").SetString(26107, u"Fax").SetString(20835, u"Software\\QV Test\\PcFax");
    ASSERT_TRUE(strings.WriteToWindowsPath(folder + u"qvtest_str.dll"));
    plat::ResourceFile layout;
    layout.SetString(1, u"layout");
    ASSERT_TRUE(layout.WriteToWindowsPath(folder + u"qvtest_lay.dll"));
    qvtest::WriteWindowsFile(folder + u"qvhelp.chm", "help");
    std::filesystem::copy_file(library, plat::MapPath(folder + u"qvfax.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    held_ = LoadLibraryW((folder + u"qvfax.dll").c_str());
    ASSERT_NE(held_, nullptr);
    // The copied fax library also serves as the plug-in's module, so that the folder beside the
    // module is the driver folder.
    Qvpf::SetUiModuleHandle(held_);
    fax = reinterpret_cast<FakeFaxStateFn>(GetProcAddress(held_, "FakeFax_State"))();
    std::string description = JobTypeDescription();
    const std::string strings_lines = qvtest::StringLibraryLines();
    // Only the leading string library lines are exchanged, for lines that name the fax library and
    // the layout library too. The rest of the job-type description stays as it is.
    description.replace(0, strings_lines.size(),
                        "*DefaultStringDLL: StringRes\n*PcFaxDLL: \"qvfax.dll\"\n"
                        "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"qvtest_str.dll\"\n  }\n"
                        "  *Option: LayoutRes\n  {\n    *Name: \"qvtest_lay.dll\"\n  }\n}\n");
    Install(description, {}, {u"qvhelp.chm"});
    CreateDc();
    Event(DOCUMENTEVENT_STARTDOC);
  }
  // The module handle is cleared before the library is freed, so that it never refers to an
  // unloaded module.
  void TearDown() override {
    JobTypeTest::TearDown();
    Qvpf::SetUiModuleHandle(nullptr);
    if (held_) FreeLibrary(held_);
    held_ = nullptr;
  }
  // Points into the fax library and is good only while held_ keeps it loaded.
  FakeFaxState* fax = nullptr;

 private:
  HMODULE held_ = nullptr;
};

// The first line goes to string 23, the second to 24 and the remainder to 22. When lines run out,
// the last one is repeated: "To Sales\n0311" gives 0311 for both the second line and the
// remainder, and a lone "0311" fills all three.
TEST_F(FaxJobTest, TheLibrarysTextIsSplitIntoTheFaxLinesWithTheJobMonitor) {
  InstallFax(QV_FAKE_FAX_PATH);
  const struct {
    const char* text;
    const char *line1, *line2, *rest;
  } cases[] = {{"To Sales\n0311\n@PJL SET A=1", "To Sales", "0311", "@PJL SET A=1"},
               {"To Sales\n0311", "To Sales", "0311", "0311"},
               {"0311", "0311", "0311", "0311"}};
  for (const auto& c : cases) {
    fax->text = c.text;
    bool cancelled = false;
    Qvpf::CModelDataContext context(Handler()->manager().GetDescription(), &Handler()->manager());
    ASSERT_TRUE(Handler()->PrepareFaxJob(context.data(), nullptr, cancelled)) << c.text;
    EXPECT_EQ(Handler()->job_owner().GetString(23), c.line1);
    EXPECT_EQ(Handler()->job_owner().GetString(24), c.line2);
    EXPECT_EQ(Handler()->job_owner().GetString(22), c.rest);
  }
  // One call for each of the three texts.
  EXPECT_EQ(fax->start_ex3_calls, 3);
  EXPECT_FALSE(fax->answer_given);  // no cover-sheet capability
}

// The cancel is checked twice: directly, where PrepareFaxJob returns false and sets cancelled, and
// then through STARTDOC, where it becomes -1 and the cancel error.
TEST_F(FaxJobTest, ACancelInTheLibraryFailsTheStartWithTheCancelError) {
  InstallFax(QV_FAKE_FAX_PATH);
  fax->start_result = 0;
  bool cancelled = false;
  Qvpf::CModelDataContext context(Handler()->manager().GetDescription(), &Handler()->manager());
  EXPECT_FALSE(Handler()->PrepareFaxJob(context.data(), nullptr, cancelled));
  EXPECT_TRUE(cancelled);
  Next();
  // Through STARTDOC: the one-time file is not there, so the library is asked.
  InstallFax(QV_FAKE_FAX_PATH);
  SetInRenderDevmode("JobType", "Fax");
  SetInRenderDevmode("FaxModule", "True");
  SetInRenderDevmode("FileNameOneTime", "\\\\.\\PIPE\\x");
  // Set again because InstallFax has fetched the state anew, and only now, after its own STARTDOC
  // has run.
  fax->start_result = 0;
  SetLastError(0);
  DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  const DOCINFOW* pointer = &doc;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  EXPECT_GE(fax->start_ex3_calls, 1);
}

}  // namespace
