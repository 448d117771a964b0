// The job-type checks: the entries each job type needs, the message of the
// first one missing and the dialog reopened for it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/pages/pages_fixture.h"
#include "ui/pages/job_type_checks.h"
#include "ui/shell/display/display_control.h"

namespace {

using qvtest::Dialogs;
using qvtest::PagesPrinter;

using Settings = std::vector<std::pair<std::string, std::string>>;

// One row of the table: the settings put on a fresh printer, whether the checks accept them, and
// the message and dialog a refusal must give. In a passing row the four strings are empty and are
// not compared; the test then wants no message and no dialog.
struct CheckCase {
  const char* name;
  // Applied from first to last through the printer's Set. A feature that a row leaves out keeps
  // the value the printer starts with.
  Settings settings;
  bool passes;
  const char* caption;  // of the one message, "" for none
  const char* text;
  const char* dialog;  // reopened, "" for none
  // Name of the control the reopened dialog is asked to focus: the entry that has to be filled in.
  const char* focus;
};

TEST(JobTypeChecks, TheFirstMissingEntryGivesItsMessageAndDialog) {
  // Several rows stand beside a neighbour that differs in one setting. With MinDigitPasscode 4,
  // passcode "123" has three characters and is refused, while "1234" passes. Mailbox 0 counts as
  // no mailbox even though the document name is there. With the login name as user ID, a minimum
  // of 2 and no passcode is refused, and the same row without the minimum passes.
  const CheckCase cases[] = {
      {"mailbox with manual retrieval and no document name",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}, {"RetrieveDocType", "Manual"}},
       false,
       "C4038",
       "Manual retrieval in RetrieveDocType needs:RetrieveDocName: a document name",
       "DLG_D005_SaveToMailbox",
       "EDT_D005_RetrieveDocName"},
      {"mailbox 0 even with a document name",
       {{"JobType", "SaveToMailBox"},
        {"MailboxNumber", "0"},
        {"RetrieveDocType", "Manual"},
        {"RetrieveDocName", "Minutes"}},
       false,
       "C4038",
       "JobType in Save to Mailbox needs:Mailbox: a mailbox",
       "DLG_D005_SaveToMailbox",
       "EDT_D005_MailboxNumber"},
      {"mailbox with a document name",
       {{"JobType", "SaveToMailBox"},
        {"MailboxNumber", "5"},
        {"RetrieveDocType", "Manual"},
        {"RetrieveDocName", "Minutes"}},
       true,
       "",
       "",
       "",
       ""},
      {"mailbox retrieved automatically", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}}, true, "", "", "", ""},
      {"sample print without user ID",
       {{"JobType", "SamplePrint"}},
       false,
       "C4011",
       "JobType Sample Print needs:SecurePrintUserID: a user ID",
       "DLG_D003_SamplePrint",
       "EDT_D003_SecurePrintUserID"},
      {"sample print with a user ID", {{"JobType", "SamplePrint"}, {"SecurePrintUserID", "abc"}}, true, "", "", "", ""},
      {"sample print for the Morvel edition",
       {{"JobType", "SamplePrint"}, {"pfsst_OEM", "Morvel"}},
       true,
       "",
       "",
       "",
       ""},
      {"sample print with simple accounting",
       {{"JobType", "SamplePrint"}, {"pfsst_AccountingType", "Simple"}},
       true,
       "",
       "",
       "",
       ""},
      {"secure print with a short passcode",
       {{"JobType", "SecurePrint"},
        {"SecurePrintUserID", "abc"},
        {"SecurePrintPasscode", "123"},
        {"MinDigitPasscode", "4"}},
       false,
       "C4026",
       "SecurePrintPasscode takes 4 or more",
       "DLG_D002_SecurePrint",
       "EDT_D002_SecurePrintPasscode"},
      {"secure print with a long enough passcode",
       {{"JobType", "SecurePrint"},
        {"SecurePrintUserID", "abc"},
        {"SecurePrintPasscode", "1234"},
        {"MinDigitPasscode", "4"}},
       true,
       "",
       "",
       "",
       ""},
      {"a minimum past 12 asks for none",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "abc"}, {"MinDigitPasscode", "13"}},
       true,
       "",
       "",
       "",
       ""},
      {"secure print without user ID",
       {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1234"}},
       false,
       "C4011",
       "JobType Secure Print needs:SecurePrintUserID: a user ID",
       "DLG_D002_SecurePrint",
       "EDT_D002_SecurePrintUserID"},
      {"the login name as user ID goes on to the passcode",
       {{"JobType", "SecurePrint"},
        {"SpecifySecurePrintUserID", "LoginName"},
        {"pfsst_AccountingType", "Simple"},
        {"MinDigitPasscode", "2"}},
       false,
       "C4026",
       "SecurePrintPasscode takes 2 or more",
       "DLG_D002_SecurePrint",
       "EDT_D002_SecurePrintPasscode"},
      {"the login name as user ID",
       {{"JobType", "SecurePrint"}, {"SpecifySecurePrintUserID", "LoginName"}, {"pfsst_AccountingType", "Simple"}},
       true,
       "",
       "",
       "",
       ""},
      {"form without name",
       {{"JobType", "Form"}},
       false,
       "C4067",
       "FormName is empty",
       "DLG_D047_CreateBackgroundForm",
       "EDT_D047_FormName"},
      {"form with a name", {{"JobType", "Form"}, {"FormName", "Letterhead"}}, true, "", "", "", ""},
      {"normal print", {{"JobType", "NormalPrint"}, {"MailboxNumber", "0"}}, true, "", "", "", ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below are exact, so messages of the previous row must be gone. The reset stands
    // before the printer, which is then set up on clean platform state.
    plat::ResetAll();
    PagesPrinter printer;
    for (const auto& [feature, option] : c.settings) printer.Set(feature, option);
    // A real window serves as parent because its handle is compared below with the owner of the
    // message box and the parent of the dialog. A null parent could not show that the handle was
    // passed on.
    HWND parent =
        CreateWindowExW(0, u"Static", u"page", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // The displays reach the checks through the shell.
    EXPECT_EQ(Qvpf::ValidateJobTypeSettings(&printer.data, nullptr, parent), c.passes);
    const auto boxes = plat::MessageBoxes();
    if (c.passes) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(Dialogs().opened.empty());
    } else {
      // A fatal check, because the next lines read element 0. When it fails it ends the whole
      // test, so the remaining rows do not run.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, plat::ToUtf16(c.caption));
      EXPECT_EQ(boxes[0].text, plat::ToUtf16(c.text));
      EXPECT_EQ(boxes[0].owner, parent);
      ASSERT_EQ(Dialogs().opened.size(), 1u);
      EXPECT_EQ(Dialogs().opened[0].name, c.dialog);
      EXPECT_EQ(Dialogs().opened[0].focus, c.focus);
      EXPECT_EQ(Dialogs().opened[0].parent, parent);
    }
    DestroyWindow(parent);
  }
}

// A data manager that cannot read the mailbox number.
struct NoMailboxNumber : Qvpf::CDataMgr {
  // Fails for this one feature and hands any other to the base class, so the check can still read
  // the rest. `value` is left untouched on the failure.
  HRESULT GetCurrentOptionInt(const char* feature, int& value) override {
    return std::string(feature) == "MailboxNumber" ? E_FAIL : Qvpf::CDataMgr::GetCurrentOptionInt(feature, value);
  }
};

// An unreadable mailbox number is not the same as mailbox 0: both refuse the job, but mailbox 0
// gives message C4038 and reopens the dialog, while a failed read gives neither.
TEST(JobTypeChecks, AnUnreadableMailboxNumberFailsSilently) {
  PagesPrinter printer;
  printer.Set("JobType", "SaveToMailBox");
  // Stands in for the printer's own data manager but works on the printer's model manager, layout
  // and resources, so these must outlive it. It is declared after `printer` and therefore
  // destroyed first.
  NoMailboxNumber data;
  data.SetDeviceModelMgr(&printer.manager());
  data.SetLayoutHandler(&printer.layout);
  data.SetResourceHandler(printer.resources.get());
  EXPECT_FALSE(Qvpf::CheckJobTypeSettings(&data, nullptr, nullptr));
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_TRUE(Dialogs().opened.empty());
}

TEST(JobTypeChecks, CancellingTheReopenedDialogPutsTheSettingsBack) {
  PagesPrinter printer;
  printer.Set("JobType", "Form");
  // `during` runs while the dialog is open and plays the user's changes. No answer is set here,
  // and the dialog then counts as cancelled: Duplex, changed to LongEdge inside, is back at None
  // afterwards.
  Dialogs().during = [](Qvpf::IDataMgr* data) { data->SetCurrentOption("Duplex", "LongEdge"); };
  EXPECT_FALSE(Qvpf::CheckJobTypeSettings(&printer.data, nullptr, nullptr));
  EXPECT_EQ(printer.Get("Duplex"), "None");
  // A form created in the dialog stays, and the next check passes.
  Dialogs().during = [](Qvpf::IDataMgr* data) { data->SetCurrentOptionW("FormName", u"Letterhead"); };
  Dialogs().answers = {IDOK};
  // Still false although the dialog was answered with OK and supplied the name. A check that had
  // to open the dialog refuses, and only a new check, as below, accepts the completed settings.
  EXPECT_FALSE(Qvpf::CheckJobTypeSettings(&printer.data, nullptr, nullptr));
  EXPECT_EQ(printer.Get("FormName"), "Letterhead");
  EXPECT_TRUE(Qvpf::CheckJobTypeSettings(&printer.data, nullptr, nullptr));
  // One message from each of the two refused checks; the passing one adds none.
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
}

// The job type changes only in the row where the printer is PLW and the pre-configured number is
// 2. Each of the other rows alters one of these two conditions and keeps SamplePrint.
TEST(JobTypeChecks, ADefaultHeldJobOfAPlwPrinterFallsBackToNormalPrintOnCancel) {
  struct Case {
    const char* name;
    const char* pdl;
    const char* preconfigured;  // the pre-configuration's number of the default job type
    const char* after;
  };
  for (const Case& c : {Case{"PLW, pre-configured sample print", "PLW", "2", "NormalPrint"},
                        Case{"PCL keeps the job type", "PCL", "2", "SamplePrint"},
                        Case{"another default keeps it", "PLW", "6", "SamplePrint"}}) {
    SCOPED_TRACE(c.name);
    plat::ResetAll();
    // The pre-configuration is handed over as text when the printer is made, for example
    // "JobType.default=2" and a line end.
    PagesPrinter printer({}, std::string("JobType.default=") + c.preconfigured + "\r\n");
    printer.Set("PDLKind", c.pdl);
    // Sample print without a user ID, so the check refuses and opens the dialog. No answer is set,
    // which makes it a cancel.
    printer.Set("JobType", "SamplePrint");
    EXPECT_FALSE(Qvpf::CheckJobTypeSettings(&printer.data, nullptr, nullptr));
    ASSERT_EQ(Dialogs().opened.size(), 1u);
    EXPECT_EQ(printer.Get("JobType"), c.after);
  }
}

// Covers two ways of having no dialog: a name that is unknown, tried directly, and a known name
// whose maker returns null, reached through the check.
TEST(JobTypeChecks, WithoutItsDialogTheCheckStillFailsAfterItsMessage) {
  PagesPrinter printer;
  // A name no maker and no layout knows.
  Qvpf::OpenJobTypeDialog(&printer.data, nullptr, nullptr, "DLG_D999_Missing", "EDT_X");
  printer.Set("JobType", "SamplePrint");
  Qvpf::InstallDialogMaker("DLG_D003_SamplePrint",
                           [](Qvpf::CSystemUIInfo*, Qvpf::IDataMgr*, const std::string&, bool) { return nullptr; });
  EXPECT_FALSE(Qvpf::CheckJobTypeSettings(&printer.data, nullptr, nullptr));
  // The one message is the sample print's. The direct call with the unknown name gave none, or
  // there would be two.
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_TRUE(Dialogs().opened.empty());
}

}  // namespace
