// The job-type dialogs as the factory makes and runs them: the accounting
// dialog's OK checks, the secure-print dialog's login-name round trip and
// passcode check, the sample-print and secure-print Cancel message, the
// empty-user-ID message, and the pop-up's start and OK.
#include "ui/dialogs/job_type_dialogs.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "tests/ui/dialogs/dialogs_fixture.h"

namespace {

// Checks what OK and Cancel do in four job-type dialogs, and which message appears when an entry
// is refused. The base fixture supplies short message strings, and two derived fixtures add the
// layouts and features of the secure and sample print dialogs and of the pop-up. A test fills in
// the fake settings, makes the dialog and runs a script that types and clicks in the open window.
// A refused OK leaves that window open, so the same script can correct the entry and press OK
// again. Message boxes add up during a script, so the checks go by their number and position.
class JobTypeDialogsTest : public qvtest::DialogsTest {
 protected:
  void SetUp() override {
    qvtest::DialogsTest::SetUp();
    // Captions are short codes, so a test can tell from Captions() alone which message was shown.
    // The text that goes with a caption has the next number, here 4037.
    data.strings[4036] = u"M75";
    data.strings[4037] = u"Enter the job owner name.";
    data.strings[4026] = u"M55";
    // The first placeholder receives the feature's name and the second the minimum, as in
    // "BillingIDPassword_User: at least 13".
    data.strings[4027] = u"%1: at least %2";
    data.strings[4011] = u"M07";
    data.strings[4012] = u"%1 %2";
    data.strings[4127] = u"M16";
    data.strings[4128] = u"Changes:";
    // This line is appended directly to 4128, which gives "Changes:Jobtype: Normal" in the Cancel
    // test.
    data.strings[4106] = u"%1: %2";
  }

  void AccountingLayout() {
    Layout("DLG_D001_Accounting", {"EDT_D001_JobOwnerName", "EDT_D001_BillingIDPassword"});
    TextFeature("JobOwnerName_User");
    TextFeature("BillingIDPassword_User");
    // No item uses this feature at first; the administrator test points box 61 to it.
    TextFeature("BillingIDPassword_Admin");
    data.layout["EDT_D001_JobOwnerName"] = qvtest::FakeItem(12, "JobOwnerName_User", 60, 70);
    data.layout["EDT_D001_BillingIDPassword"] = qvtest::FakeItem(12, "BillingIDPassword_User", 61, 71);
  }
};

// Takes one dialog through three OK clicks: no name, then a password one digit short, then valid
// entries. The first two are refused with a message and put the focus on the box at fault.
TEST_F(JobTypeDialogsTest, AccountingOkWantsAJobOwnerNameAndTheRawMinimumForTheBillingPassword) {
  AccountingLayout();
  data.settings["AccountMode"] = "User";
  data.settings["MinDigitPasscode"] = "13";
  auto dialog = Make("DLG_D001_Accounting");
  ASSERT_TRUE(dynamic_cast<Qvpf::CDlgAccounting*>(dialog.get()));
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    // Both boxes are empty here, yet the single caption expected next is M75: the missing name is
    // reported and the password check adds no message.
    plat::Click(GetDlgItem(window, IDOK));
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"M75"}));
    EXPECT_EQ(GetFocus(), GetDlgItem(window, 60));
    EXPECT_TRUE(IsWindowVisible(window));
    Type(GetDlgItem(window, 60), u"Ann");
    Type(GetDlgItem(window, 61), u"123456789012");  // twelve: the box passes, OK reads 13
    plat::Click(GetDlgItem(window, IDOK));
    // The M75 box is still in the record, so the new message is the second entry, at index 1.
    ASSERT_EQ(plat::MessageBoxes().size(), 2u);
    EXPECT_EQ(plat::MessageBoxes()[1].caption, u"M55");
    EXPECT_EQ(plat::MessageBoxes()[1].text, u"BillingIDPassword_User: at least 13");
    EXPECT_EQ(GetFocus(), GetDlgItem(window, 61));
    // Thirteen characters equal the minimum of 13 and pass, so the limit is inclusive.
    Type(GetDlgItem(window, 61), u"1234567890123");
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  // The count is still two, so the accepted OK raised no further message.
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
  EXPECT_EQ(data.settings["JobOwnerName_User"], "Ann");
}

// Shows that OK checks a box only while it is enabled, and that the message names the feature
// bound to the box, here the administrator's.
TEST_F(JobTypeDialogsTest, AccountingOkSkipsDisabledBoxesAndNamesTheAdministratorsPassword) {
  AccountingLayout();
  data.settings["AccountMode"] = "Administrator";
  data.settings["MinDigitPasscode"] = "13";
  // The binding is changed before Make, so that the dialog is built with the administrator's
  // feature on box 61.
  data.layout["EDT_D001_BillingIDPassword"].feature = "BillingIDPassword_Admin";
  auto dialog = Make("DLG_D001_Accounting");
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    // Box 60 is empty, which would bring up M75 if it were enabled; the check below expects M55
    // alone.
    EnableWindow(GetDlgItem(window, 60), FALSE);
    Type(GetDlgItem(window, 61), u"12");
    SetFocus(GetDlgItem(window, 50));
    // Typing and moving the focus may already have raised messages. Emptying the record here makes
    // the next check count just what the OK click brings up.
    plat::ClearMessageBoxes();
    plat::Click(GetDlgItem(window, IDOK));
    ASSERT_EQ(Captions(), (std::vector<std::u16string>{u"M55"}));
    EXPECT_EQ(plat::MessageBoxes()[0].text, u"BillingIDPassword_Admin: at least 13");
    // The box still holds the two characters that were refused a moment ago; disabling it is
    // enough for OK to close the dialog.
    EnableWindow(GetDlgItem(window, 61), FALSE);
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(result, IDOK);
}

// Adds the secure and sample print dialogs. Both bind box 60 to the same feature,
// SecurePrintUserID, so what one stores the other would show.
class SecurePrintTest : public JobTypeDialogsTest {
 protected:
  void SetUp() override {
    JobTypeDialogsTest::SetUp();
    // The profile is read, changed in one field and written back, so its other fields keep their
    // values. The name "dave" is the login name expected in box 60.
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.user_name = u"dave";
    plat::SetSystemProfile(profile);
    Layout("DLG_D002_SecurePrint", {"EDT_D002_SecurePrintUserID", "EDT_D002_SecurePrintPasscode"});
    Layout("DLG_D003_SamplePrint", {"EDT_D003_SecurePrintUserID"});
    TextFeature("SecurePrintUserID", "8");
    TextFeature("SecurePrintPasscode", "8");
    data.features["JobType"].display = u"Jobtype";
    // The display texts appear in messages: "Secure" and "Sample" when an ID is missing, and
    // "Normal" when Cancel reports the job type that comes back.
    data.features["JobType"].options = {
        {"NormalPrint", u"Normal"}, {"SecurePrint", u"Secure"}, {"SamplePrint", u"Sample"}};
    data.layout["EDT_D002_SecurePrintUserID"] = qvtest::FakeItem(12, "SecurePrintUserID", 60, 70);
    data.layout["EDT_D002_SecurePrintPasscode"] = qvtest::FakeItem(12, "SecurePrintPasscode", 61, 71);
    data.layout["EDT_D003_SecurePrintUserID"] = qvtest::FakeItem(12, "SecurePrintUserID", 60, 70);
  }
};

// Follows the two IDs through the dialog. Before it opens, the setting holds the login name "dave"
// and the backup holds the typed ID "mine"; while it shows, the setting is "mine" and the box
// reads "dave"; after OK both are as they were at the start.
TEST_F(SecurePrintTest, InLoginNameModeOkStoresTheLoginNameAndKeepsTheTypedID) {
  data.settings["pfsst_OEM"] = "Morvel";
  data.settings["SpecifySecurePrintUserID"] = "LoginName";
  data.settings["SecurePrintUserID_morvelbackup"] = "mine";
  data.settings["SecurePrintUserID"] = "dave";
  data.settings["PDLKind"] = "PLW";
  // The second round starts from the settings the first one left, so a swap that lost or mixed up
  // either ID would show there.
  for (int round = 0; round < 2; ++round) {
    auto dialog = Make("DLG_D002_SecurePrint");
    ASSERT_TRUE(dynamic_cast<Qvpf::CDlgSecurePrint*>(dialog.get()));
    const INT_PTR result = Run(*dialog, [&](HWND window) {
      EXPECT_EQ(data.settings["SecurePrintUserID"], "mine") << "the typed ID is back while the dialog shows";
      EXPECT_EQ(plat::WindowText(GetDlgItem(window, 60)), u"dave");
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, 61))) << "the passcode stays enabled";
      plat::Click(GetDlgItem(window, IDOK));
    });
    EXPECT_EQ(result, IDOK) << round;
    EXPECT_EQ(data.settings["SecurePrintUserID"], "dave");
    EXPECT_EQ(data.settings["SecurePrintUserID_morvelbackup"], "mine");
  }
  // "PLW" demands a user ID, and the login name meets that demand, so no message is expected in
  // either round.
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

// Covers two refusals in one run, first a passcode of three digits against a minimum of 4, then an
// empty ID under "PLW".
TEST_F(SecurePrintTest, AShortPasscodeKeepsTheDialogAndAnEmptyIDUnderPlwIsRefused) {
  data.settings["SpecifySecurePrintUserID"] = "EnterID";
  data.settings["pfsst_OEM"] = "Other";
  data.settings["PDLKind"] = "PLW";
  data.settings["MinDigitPasscode"] = "4";
  data.settings["SecurePrintUserID"] = "abc";
  auto dialog = Make("DLG_D002_SecurePrint");
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    HWND passcode = GetDlgItem(window, 61);
    Type(passcode, u"123");
    SetFocus(GetDlgItem(window, 50));
    plat::Click(GetDlgItem(window, IDOK));
    ASSERT_EQ(Captions(), (std::vector<std::u16string>{u"M55"}));
    EXPECT_EQ(plat::MessageBoxes()[0].text, u"SecurePrintPasscode: at least 4");
    EXPECT_TRUE(IsWindowVisible(window));
    // Clearing the ID clears and disables the passcode; OK then wants an ID.
    Type(GetDlgItem(window, 60), u"");
    // Emptying the ID acts on the passcode at once, before OK: the box is disabled and its setting
    // becomes empty. The short passcode therefore no longer stands in the way of the next OK.
    EXPECT_FALSE(IsWindowEnabled(passcode));
    EXPECT_EQ(data.settings["SecurePrintPasscode"], "");
    plat::Click(GetDlgItem(window, IDOK));
    ASSERT_EQ(Captions(), (std::vector<std::u16string>{u"M55", u"M07"}));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It leaves whatever follows "Jobtype Secure" unchecked.
    EXPECT_EQ(plat::MessageBoxes()[1].text.rfind(u"Jobtype Secure", 0), 0u);
    EXPECT_TRUE(IsWindowVisible(window));
    // The setting changes while the dialog is open, and the same empty ID is then accepted. OK
    // must therefore read PDLKind at the click and not keep a value from opening.
    data.settings["PDLKind"] = "PCL";
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(result, IDOK);
}

// Cancel reports the return to normal printing when the ID was empty at opening and PDLKind is
// "PLW". The first two cases meet both conditions; the third has the ID "ann" and the fourth has
// "PCL", so these stay silent.
TEST_F(SecurePrintTest, CancelWithoutAnIDAtTheStartTellsOnceThatTheJobTypeReturns) {
  const struct {
    const char* dialog;
    const char* initial;
    const char* pdl;
    std::size_t messages;
  } cases[] = {{"DLG_D002_SecurePrint", "", "PLW", 1},
               {"DLG_D003_SamplePrint", "", "PLW", 1},
               {"DLG_D002_SecurePrint", "ann", "PLW", 0},
               {"DLG_D003_SamplePrint", "", "PCL", 0}};
  data.settings["SpecifySecurePrintUserID"] = "EnterID";
  for (const auto& c : cases) {
    plat::ClearMessageBoxes();
    data.settings["SecurePrintUserID"] = c.initial;
    data.settings["PDLKind"] = c.pdl;
    auto dialog = Make(c.dialog);
    const INT_PTR result = Run(*dialog, [&](HWND window) {
      // An ID is typed in every case before Cancel, so a message in the first two cases proves
      // that the ID at opening decides, not the text now in the box.
      Type(GetDlgItem(window, 60), u"typed");
      plat::Click(GetDlgItem(window, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(plat::MessageBoxes().size(), c.messages) << c.dialog << " " << c.initial << " " << c.pdl;
    if (c.messages) {
      EXPECT_EQ(plat::MessageBoxes()[0].caption, u"M16");
      // The text is string 4128, "Changes:", followed by 4106 filled with the display names of
      // JobType and its NormalPrint option.
      EXPECT_EQ(plat::MessageBoxes()[0].text, u"Changes:Jobtype: Normal");
    }
  }
}

// The sample print dialog refuses an empty ID as the secure print dialog does, then stores the
// typed one when OK is accepted.
TEST_F(SecurePrintTest, SamplePrintWantsAUserIDUnderPlwOnly) {
  data.settings["PDLKind"] = "PLW";
  data.settings["SecurePrintUserID"] = "";
  auto dialog = Make("DLG_D003_SamplePrint");
  ASSERT_TRUE(dynamic_cast<Qvpf::CDlgSamplePrint*>(dialog.get()));
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    plat::Click(GetDlgItem(window, IDOK));
    ASSERT_EQ(Captions(), (std::vector<std::u16string>{u"M07"}));
    // As a prefix test, this ties the message to the "Sample" option, where the secure print
    // dialog reports "Secure".
    EXPECT_EQ(plat::MessageBoxes()[0].text.rfind(u"Jobtype Sample", 0), 0u);
    Type(GetDlgItem(window, 60), u"kim");
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(data.settings["SecurePrintUserID"], "kim");
}

// --- Pop-up -------------------------------------------------------------------------

class PopupTest : public JobTypeDialogsTest {
 protected:
  // The four entries use boxes 60, 62, 63 and 65. Of these, the template marks just 65 as a
  // password box, so masking on the others has to come from the dialog.
  void SetUp() override {
    JobTypeDialogsTest::SetUp();
    Layout("DLG_D030_EnterUserDetails", {"EDT_D030_JobOwnerName_Popup", "EDT_D030_AccountID_Popup",
                                         "EDT_D030_BillingID_Popup", "EDT_D030_BillingIDPassword_Popup"});
    TextFeature("JobOwnerName_Popup");
    TextFeature("AccountID_Popup");
    TextFeature("BillingID_Popup");
    TextFeature("BillingIDPassword_Popup");
    data.layout["EDT_D030_JobOwnerName_Popup"] = qvtest::FakeItem(12, "JobOwnerName_Popup", 60, 70);
    data.layout["EDT_D030_AccountID_Popup"] = qvtest::FakeItem(12, "AccountID_Popup", 62, 72);
    data.layout["EDT_D030_BillingID_Popup"] = qvtest::FakeItem(12, "BillingID_Popup", 63, 73);
    data.layout["EDT_D030_BillingIDPassword_Popup"] = qvtest::FakeItem(12, "BillingIDPassword_Popup", 65, 75);
  }
};

// Checks the start values of three entries when previous settings are not to be shown. Opening
// alone makes the changes, since the script leaves by Cancel and they are still there afterwards.
TEST_F(PopupTest, WithoutPreviousSettingsTheEntriesStartAtTheirSingleDefault) {
  data.settings["AccountMode"] = "User";
  // The two modes get opposite values. As AccountMode is "User", this "False" has to win over the
  // administrator's "True" for the default to appear.
  data.settings["DisplayPreviousAccountSettings_User"] = "False";
  data.settings["DisplayPreviousAccountSettings_Admin"] = "True";
  data.settings["JobOwnerName_Popup"] = "last job";
  // One default value replaces "last job" with "Guest". AccountID_Popup has two defaults and
  // BillingID_Popup has none, and both keep what they held.
  data.features["JobOwnerName_Popup"].attributes["DefaultOption"] = {"Guest"};
  data.settings["AccountID_Popup"] = "kept";
  data.features["AccountID_Popup"].attributes["DefaultOption"] = {"A", "B"};
  data.settings["BillingID_Popup"] = "kept too";
  // "UseAll" together with "None" turns AccountSpecify from "JobOwner" into "BillingID", as the
  // last check shows.
  data.settings["AccountIDSelection"] = "UseAll";
  data.settings["SelectAccountingID"] = "None";
  data.settings["AccountSpecify"] = "JobOwner";
  data.settings["HideJobOwnerName_User"] = "True";
  auto dialog = Make("DLG_D030_EnterUserDetails");
  ASSERT_TRUE(dynamic_cast<Qvpf::CDlgEnterUserDetails*>(dialog.get()));
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    EXPECT_EQ(plat::WindowText(GetDlgItem(window, 60)), u"Guest");
    // The template gives this box no password style, so the asterisk was set at run time. For an
    // unmasked box the message returns 0, as for box 62 below.
    EXPECT_EQ(SendMessageW(GetDlgItem(window, 60), EM_GETPASSWORDCHAR, 0, 0), u'*');
    EXPECT_EQ(SendMessageW(GetDlgItem(window, 63), EM_GETPASSWORDCHAR, 0, 0), u'*');
    EXPECT_EQ(SendMessageW(GetDlgItem(window, 62), EM_GETPASSWORDCHAR, 0, 0), 0) << "the account ID is not masked";
    plat::Click(GetDlgItem(window, IDCANCEL));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(data.settings["JobOwnerName_Popup"], "Guest");
  EXPECT_EQ(data.settings["AccountID_Popup"], "kept");
  EXPECT_EQ(data.settings["BillingID_Popup"], "kept too");
  EXPECT_EQ(data.settings["AccountSpecify"], "BillingID");
}

// Opens the pop-up once per pair of settings and reads which identification it chose. The first
// two rows set a value; in the last two, neither "UseAll" without "None" nor "None" without
// "UseAll" changes anything.
TEST_F(PopupTest, TheAccountSelectionChoosesWhatIdentifiesTheJob) {
  const struct {
    const char* selection;
    const char* accounting;
    const char* expected;
  } cases[] = {{"UserID_AccountID", "AccountID", "JobOwner"},
               {"BillingID", "AccountID", "BillingID"},
               {"UseAll", "AccountID", "Start"},
               {"Other", "None", "Start"}};
  for (const auto& c : cases) {
    // "Start" is a marker that is neither of the two results, so a row that expects it proves the
    // setting was left alone. It is written anew for each row because the previous one may have
    // replaced it.
    data.settings["AccountSpecify"] = "Start";
    data.settings["AccountIDSelection"] = c.selection;
    data.settings["SelectAccountingID"] = c.accounting;
    auto dialog = Make("DLG_D030_EnterUserDetails");
    // Cancel is enough here, because the choice is already made by opening and stays after the
    // dialog is cancelled.
    Run(*dialog, [](HWND window) { plat::Click(GetDlgItem(window, IDCANCEL)); });
    EXPECT_EQ(data.settings["AccountSpecify"], c.expected) << c.selection;
  }
}

// The pop-up applies the same password minimum: two characters against 3 are refused, and three
// are accepted and stored.
TEST_F(PopupTest, OkWantsTheBillingPasswordMinimum) {
  data.settings["AccountSpecify"] = "BillingID";
  data.settings["MinDigitPasscode"] = "3";
  auto dialog = Make("DLG_D030_EnterUserDetails");
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    Type(GetDlgItem(window, 63), u"77");
    Type(GetDlgItem(window, 65), u"12");
    // The focus is moved away first, so finding it on box 65 after the refusal shows that the
    // dialog put it back there.
    SetFocus(GetDlgItem(window, 60));
    plat::Click(GetDlgItem(window, IDOK));
    ASSERT_EQ(Captions(), (std::vector<std::u16string>{u"M55"}));
    EXPECT_EQ(plat::MessageBoxes()[0].text, u"BillingIDPassword_Popup: at least 3");
    EXPECT_EQ(GetFocus(), GetDlgItem(window, 65));
    Type(GetDlgItem(window, 65), u"123");
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(data.settings["BillingIDPassword_Popup"], "123");
}

}  // namespace
