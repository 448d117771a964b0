// Accounting, held-job and user-name commands and the domain identifier.
#include <cstring>

#include "command_cases.h"
#include "common/string_codec.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;

// Runs the accounting, held-job and user-name commands against a fake device model and a job-owner
// block and compares the exact text each one builds. Most cases are table rows: a setup lambda
// fills the model and the block through the helpers below, then the shared runner builds the
// command and checks its output. An empty expected string means the command writes nothing, which
// is a different result from a line with an empty value such as JOAD="". Delayed printing has its
// own test because its result depends on a fixed clock.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Builds the whole record from zeros and stores it at full size, so fields left out of the list
// are zero. Pass the flags and all texts in one call, because a second call starts again from an
// empty record and does not merge with the first.
void SetAccount(CJobOwnerInfo& info, DWORD flags, std::initializer_list<std::pair<AccountField, std::u16string>> f) {
  BYTE record[kAccountRecordSize] = {};
  SetAccountFlags(record, flags);
  for (const auto& [field, text] : f) SetAccountText(record, field, text);
  info.SetBytes(kJoiAccountRecord, record, sizeof(record));
}

// Stores an override text and marks it as present. The two steps belong together, since the flag
// word says which overrides are in force, apart from what their text holds.
void SetOverride(CJobOwnerInfo& info, DWORD id, const char* text) {
  // The bit number is the distance of the id from kJoiOverrideJobOwner: that id sets 0x01 and an
  // id six higher sets 0x40. ORing into the current word keeps overrides set earlier. The distance
  // must stay below 16, or the cast to WORD drops the bit.
  WORD flags = static_cast<WORD>(info.GetWord(kJoiOverrideFlags) | (1u << (id - kJoiOverrideJobOwner)));
  info.SetBytes(kJoiOverrideFlags, &flags, 2);
  info.SetString(id, text);
}

// Turns accounting on with the given selection. A row that needs another AccountingSystem has to
// set it after this call, or "Standard" overwrites it.
void Accounting(FakeModel& m, const char* selection) {
  m.Set("AccountingSystem", "Standard");
  m.Set("AccountIDSelection", selection);
  m.SetOptionAttr("PJLInfo", "JOAU", "*MaxLength:", {"32"});
}

TEST(AccountCommands, Table) {
  std::vector<CommandCase> cases = {
      {"JOAD accounting off", &RunCommand<CPJLCommand_JOAD>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.Set("AccountingSystem", "None"); }, ""},
      {"JOAD BillingID", &RunCommand<CPJLCommand_JOAD>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         // With BillingID the domain in the record is ignored, yet the line is still written with
         // an empty value.
         Accounting(m, "BillingID");
         SetAccount(i, 0, {{kAccDomainId, u"dom"}});
       },
       kAttr + "JOAD=\"\n"},
      {"JOAD domain", &RunCommand<CPJLCommand_JOAD>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         // Both domains are filled in so that the row shows which one is chosen: without the popup
         // flag it is "dom".
         SetAccount(i, 0, {{kAccDomainId, u"dom"}, {kAccPopupDomainId, u"pop"}});
       },
       kAttr + "JOAD=dom\"\n"},
      {"JOAD popup domain", &RunCommand<CPJLCommand_JOAD>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         // Same texts as the row before. The popup flag alone switches the result from "dom" to
         // "pop".
         SetAccount(i, kAccFlagPopup, {{kAccDomainId, u"dom"}, {kAccPopupDomainId, u"pop"}});
       },
       kAttr + "JOAD=pop\"\n"},
      {"JOAD black-and-white free mode", &RunCommand<CPJLCommand_JOAD>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) {
         Accounting(m, "UserID_AccountID");
         // This setting, an MF device, gray output and a colour not specified by the application
         // together suppress the line altogether.
         m.Set("UseBlackAndWhiteFreeMode", "On");
         m.Set("pfsst_DeviceType", "MF");
         m.Set("OutputColorOnUiSetting", "Gray");
         m.Set("ApplicationSpecifyDmColor", "Off");
       },
       ""},
      {"JOAD free mode not applying", &RunCommand<CPJLCommand_JOAD>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) {
         Accounting(m, "UserID_AccountID");
         m.Set("UseBlackAndWhiteFreeMode", "On");
         m.Set("pfsst_DeviceType", "MF");
         m.Set("OutputColorOnUiSetting", "Gray");
         m.Set("ApplicationSpecifyDmColor", "On");
         // With the application specifying a colour, the free mode no longer applies and JOAD
         // comes back. Its value is empty because no account record is stored.
         m.Set("AppSpecifiedColorWhenOutputColorGray", "On");
       },
       kAttr + "JOAD=\"\n"},
      {"JOEP BillingID", &RunCommand<CPJLCommand_JOEP>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "BillingID");
         SetAccount(i, 0, {{kAccJobOwnerPassword, u"cGFzcw=="}});
       },
       kAttr + "JOEP=\"\n"},
      {"JOEP password as held", &RunCommand<CPJLCommand_JOEP>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         // The text must come out character for character as stored; encoding it once more would
         // fail this row.
         SetAccount(i, 0, {{kAccJobOwnerPassword, u"cGFzcw=="}});
       },
       kAttr + "JOEP=cGFzcw==\"\n"},
      {"JOAU BillingID", &RunCommand<CPJLCommand_JOAU>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "BillingID");
         // The login name is present but must not be used under BillingID, where the fixed name
         // UnknownUser is written instead.
         i.SetString(kJoiUserName, "ann");
       },
       kAttr + "JOAU=UnknownUser\"\n"},
      {"JOAU login name", &RunCommand<CPJLCommand_JOAU>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         i.SetString(kJoiUserName, "ann");
       },
       kAttr + "JOAU=ann\"\n"},
      {"JOAU login name UnknownUser", &RunCommand<CPJLCommand_JOAU>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         // A login name that is already UnknownUser suppresses the line, whereas the BillingID and
         // blank-name rows do write that same word as a fallback.
         i.SetString(kJoiUserName, "UnknownUser");
       },
       ""},
      {"JOAU entered name", &RunCommand<CPJLCommand_JOAU>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         SetAccount(i, kAccFlagEnteredName, {{kAccJobOwnerName, u"Owner"}});
       },
       kAttr + "JOAU=Owner\"\n"},
      {"JOAU entered blank name", &RunCommand<CPJLCommand_JOAU>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         // Two spaces count as no name, so the entered text gives way to the fallback.
         SetAccount(i, kAccFlagEnteredName, {{kAccJobOwnerName, u"  "}});
       },
       kAttr + "JOAU=UnknownUser\"\n"},
      {"JOAU override 27", &RunCommand<CPJLCommand_JOAU>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         SetAccount(i, kAccFlagEnteredName, {{kAccJobOwnerName, u"Owner"}});
         // The override wins over the name entered in the record.
         SetOverride(i, kJoiOverrideJobOwner, "App");
       },
       kAttr + "JOAU=App\"\n"},
      {"JOAU override 27 under the outside tool", &RunCommand<CPJLCommand_JOAU>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         // With the outside-tool flag the order turns round: the name in the record wins over the
         // override.
         SetAccount(i, kAccFlagOutsideTool, {{kAccJobOwnerName, u"Tool"}});
         SetOverride(i, kJoiOverrideJobOwner, "App");
       },
       kAttr + "JOAU=Tool\"\n"},
      {"DAID BillingID", &RunCommand<CPJLCommand_DAID>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { Accounting(m, "BillingID"); }, kAttr + "DAID=\"\n"},
      {"DAID popup", &RunCommand<CPJLCommand_DAID>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UserID_AccountID");
         SetAccount(i, kAccFlagPopup, {{kAccAccountId, u"A1"}, {kAccPopupAccountId, u"P1"}});
       },
       kAttr + "DAID=P1\"\n"},
      {"ACID billing", &RunCommand<CPJLCommand_ACID>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UseAll");
         // One command yields two lines here, ACID and then ACEP, the latter empty because the
         // record holds no password.
         SetAccount(i, 0, {{kAccBillingId, u"B7"}});
       },
       kAttr + "ACID=B7\"\n" + kAttr + "ACEP=\"\n"},
      {"ACID with the tool", &RunCommand<CPJLCommand_ACID>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "UseAll");
         // Replaces the "Standard" that Accounting has just set, so it must follow that call. The
         // same billing ID then produces no output.
         m.Set("AccountingSystem", "UseTool");
         SetAccount(i, 0, {{kAccBillingId, u"B7"}});
       },
       ""},
      {"ACID override", &RunCommand<CPJLCommand_ACID>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         Accounting(m, "BillingID");
         // An account override is written by itself, without the ACEP line that accompanies a
         // billing ID.
         SetOverride(i, kJoiOverrideAccountId, "O1");
       },
       kAttr + "ACID=O1\"\n"},
      {"HOLD secure without passcode", &RunCommand<CPJLCommand_HOLD>, kPdlPcl, test::JobType("SecurePrint"),
       "@PJL SET HOLD=STORE\n"},
      {"HOLD secure with passcode", &RunCommand<CPJLCommand_HOLD>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) {
         i.SetString(kJoiJobType, "SecurePrint");
         // The passcode is stored already scrambled and is expected back unchanged. The expected
         // text calls the same function, so this row checks the copying, not the encoding.
         i.SetString(kJoiSecurePasscode, ScrambleAndEncodeBase64("1234"));
       },
       "@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDENCRYPTKEY=\"" + ScrambleAndEncodeBase64("1234") +
           "\"\n"},
      {"HOLD sample", &RunCommand<CPJLCommand_HOLD>, kPdlPcl, test::JobType("SamplePrint"), "@PJL SET HOLD=PROOF\n"},
      {"HOLD mailbox bare", &RunCommand<CPJLCommand_HOLD>, kPdlPcl, test::JobType("SaveToMailBox"),
       "@PJL SET HOLD=BOXSTORE\n"},
      {"HOLD mailbox", &RunCommand<CPJLCommand_HOLD>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         i.SetString(kJoiJobType, "SaveToMailBox");
         // Unlike the secure passcode, this password is stored plain and the command has to
         // scramble it. It also brings in the HOLDTYPE line, which the bare mailbox row lacks.
         m.SetWide("MailboxPassword", u"pw");
         m.Set("MailboxNumber", "12");
       },
       "@PJL SET HOLD=BOXSTORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET BOXENCRYPTKEY=\"" + ScrambleAndEncodeBase64("pw") +
           "\"\n@PJL SET BOXNUMBER=12\n"},
      {"HOLD normal", &RunCommand<CPJLCommand_HOLD>, kPdlPcl, nullptr, ""},
      {"USERNAME secure user ID", &RunCommand<CPJLCommand_USERNAME>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) {
         i.SetString(kJoiJobType, "SecurePrint");
         i.SetString(kJoiSecureUserId, "u7");
       },
       "@PJL SET USERNAME=\"u7\"\n"},
      {"USERNAME sample, simple accounting, empty user", &RunCommand<CPJLCommand_USERNAME>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         i.SetString(kJoiJobType, "SamplePrint");
         m.Set("pfsst_AccountingType", "Simple");
         // The user name is set but empty, and UnknownUser stands in for it.
         i.SetString(kJoiUserName, "");
       },
       "@PJL SET USERNAME=\"UnknownUser\"\n"},
      {"USERNAME secure needs LoginName", &RunCommand<CPJLCommand_USERNAME>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         // Two things differ from the row before: the job type is SecurePrint and no user name is
         // stored. Nothing is written.
         i.SetString(kJoiJobType, "SecurePrint");
         m.Set("pfsst_AccountingType", "Simple");
       },
       ""},
      {"USERNAME injected", &RunCommand<CPJLCommand_USERNAME>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         i.SetString(kJoiJobType, "SamplePrint");
         m.Set("pfsst_OEM", "Morvel");
         // A line feed ends a PJL line, so the rest of this name would be read as a command of its
         // own. The whole line has to be withheld.
         i.SetString(kJoiUserName, "bob\n@PJL SET X=1");
       },
       ""},
  };
  test::RunCases(cases);
}

// Checks how HOLD picks the date for a delayed job: today if the asked time is still to come or is
// exactly now, otherwise the next day.
TEST(AccountCommands, DelayedPrintMovesToTomorrowWhenTheTimeHasPassed) {
  struct Case {
    int asked;  // hour << 8 | minute
    const char* expected;
  };
  // 0x081E is hour 8, minute 30 (0x1E), which is before 09:00 and so moves to 6 March. 0x0900
  // equals the clock and stays on the 5th, which pins the comparison as strict. 0x0A05 is 10:05 on
  // the same day.
  const Case cases[] = {{0x081E, "2024:03:06:08:30"}, {0x0900, "2024:03:05:09:00"}, {0x0A05, "2024:03:05:10:05"}};
  for (const auto& c : cases) {
    // Zeroed first, so minutes and seconds are 0 and the clock reads exactly 09:00, as the
    // equal-time case requires.
    SYSTEMTIME now{};
    now.wYear = 2024;
    now.wMonth = 3;
    now.wDay = 5;
    now.wHour = 9;
    // The clock has to be fixed before the command is built, since the date is worked out from it.
    plat::SetFixedClock(now);
    FakeModel model;
    model.SetInt("DelayedPrintTime", c.asked);
    CJobOwnerInfo info;
    info.SetString(kJoiJobType, "DelayedPrint");
    EXPECT_EQ(RunCommand<CPJLCommand_HOLD>(model, info, kPdlPcl),
              kAttr + "PRTM=" + c.expected + "\"\n");
  }
}

}  // namespace
}  // namespace Qvpf
