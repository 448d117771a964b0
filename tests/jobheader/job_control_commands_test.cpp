// Job-control, fax and identity commands.
#include <cstring>

#include "command_cases.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;

// The prefix stops right after the opening quote and the @, so an expected line adds the keyword,
// the value, the closing quote and the line end. For example, kAttr + "JCID=J1\"\n" gives @PJL SET
// JOBATTR="@JCID=J1" followed by LF.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Stores an override the way the block holds it: a flag bit in kJoiOverrideFlags plus the text in
// its own entry. The id must not be below kJoiOverrideJobOwner, because the unsigned subtraction
// would wrap and give an impossible shift count.
void SetOverride(CJobOwnerInfo& info, DWORD id, const char* text) {
  // The old flags are read back and ORed in, so a second call for another id keeps the first bit.
  // The bit number is the distance from kJoiOverrideJobOwner, which itself gets bit 0.
  WORD flags = static_cast<WORD>(info.GetWord(kJoiOverrideFlags) | (1u << (id - kJoiOverrideJobOwner)));
  info.SetBytes(kJoiOverrideFlags, &flags, 2);
  info.SetString(id, text);
}

// A row holds a label, the command to run, the page language, an optional setup step and the exact
// text expected. An empty expected text means the command must add nothing to the header. The rows
// also pin the line end: LF in PCL and PLW jobs, CR LF in PostScript jobs, and none after the UEL.
TEST(JobControlCommands, Table) {
  std::vector<CommandCase> cases = {
      {"UEL: 9 bytes, no line end", &RunCommand<CPJLCommand_UEL>, kPdlPcl, nullptr, "\x1B%-12345X"},
      {"EOJ in PCL", &RunCommand<CPJLCommand_EOJ>, kPdlPcl, nullptr, "@PJL EOJ\n"},
      {"EOJ in PostScript", &RunCommand<CPJLCommand_EOJ>, kPdlPostScript, nullptr, "@PJL EOJ\r\n"},
      {"JobMode fax", &RunCommand<CPJLCommand_JobMode>, kPdlPcl, test::JobType("Fax"), "@PJL JOB MODE=DIRECTFAX\n"},
      {"JobMode normal", &RunCommand<CPJLCommand_JobMode>, kPdlPcl, nullptr, "@PJL JOB MODE=PRINTER\n"},
      {"EnterLanguage PCL", &RunCommand<CPJLCommand_EnterLanguage>, kPdlPcl, nullptr, "@PJL ENTER LANGUAGE=PCLXL\n"},
      {"EnterLanguage PS", &RunCommand<CPJLCommand_EnterLanguage>, kPdlPostScript, nullptr,
       "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
      {"EnterLanguage PLW", &RunCommand<CPJLCommand_EnterLanguage>, kPdlPlw, nullptr, "@PJL ENTER LANGUAGE=PLW\n"},
      {"JCID from JobID", &RunCommand<CPJLCommand_JCID>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         // Both sources are filled with different values, so the expected J1 proves that the JobID
         // setting wins over the kJoiJobClientId entry.
         m.Set("JobID", "J1");
         i.SetString(kJoiJobClientId, "C.1");
       },
       kAttr + "JCID=J1\"\n"},
      {"JCID empty JobID falls back to entry 10", &RunCommand<CPJLCommand_JCID>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         // JobID is present but empty here, and that counts as no value: the command moves on to
         // kJoiJobClientId and writes C.1. The next row leaves both without a value and expects no
         // line at all.
         m.Set("JobID", "");
         i.SetString(kJoiJobClientId, "C.1");
       },
       kAttr + "JCID=C.1\"\n"},
      {"JCID nothing", &RunCommand<CPJLCommand_JCID>, kPdlPcl, [](FakeModel& m, CJobOwnerInfo&) { m.Set("JobID", ""); },
       ""},
      {"BANR secure", &RunCommand<CPJLCommand_BANR>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         // The banner setting alone would give BANR=DEVICE, as the "BANR printer" row shows. The
         // secure job type must be tested before it, which turns the result into OFF.
         m.Set("BannerSheet", "Printer");
         i.SetString(kJoiJobType, "SecurePrint");
       },
       kAttr + "BANR=OFF\"\n"},
      {"BANR fax", &RunCommand<CPJLCommand_BANR>, kPdlPcl, test::JobType("Fax"), ""},
      {"BANR printer", &RunCommand<CPJLCommand_BANR>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.Set("BannerSheet", "Printer"); }, kAttr + "BANR=DEVICE\"\n"},
      {"BANR other", &RunCommand<CPJLCommand_BANR>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.Set("BannerSheet", "Wall"); }, ""},
      {"JCRQ", &RunCommand<CPJLCommand_JCRQ>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) { i.SetString(kJoiMailAddress, "a@b.c"); }, kAttr + "JCRQ=a@b.c\"\n"},
      {"TABS off", &RunCommand<CPJLCommand_TABS>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.Set("TabMarginShift", "NoShift"); }, kAttr + "TABS=OFF\"\n"},
      {"TABS value", &RunCommand<CPJLCommand_TABS>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) {
         // With any mode that shifts, the number comes from a second setting, and its unit is
         // dropped: "12mm" becomes 12.
         m.Set("TabMarginShift", "Shift");
         m.Set("TabMarginShiftValue", "12mm");
       },
       kAttr + "TABS=12\"\n"},
      {"FARE", &RunCommand<CPJLCommand_FARE>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         // A fax job yields several lines in a fixed order: resolution, FARE, TRRE, TXHE, then the
         // filtered fax lines. The single option Superfine600dpi feeds two of them, RESOLUTION=600
         // and FARE=ULTRAFINE. Without the Fax job type the command writes nothing, which the next
         // row checks.
         i.SetString(kJoiJobType, "Fax");
         m.Set("FaxResolution", "Superfine600dpi");
         m.Set("FaxPrintReport", "OnError");
         m.Set("FaxSendMarker", "Off");
         // Of the four pieces here, the first survives. The second carries an escape byte, "OK" is
         // no PJL command, and "rest" has no LF after it.
         i.SetString(kJoiFaxLines, "@PJL SET FAXNUMBER=1\n@PJL SET X=\x1B\nOK\r\nrest");
       },
       "@PJL SET RESOLUTION=600\n" + kAttr + "FARE=ULTRAFINE\"\n" + kAttr + "TRRE=ONERROR\"\n" + kAttr +
           "TXHE=OFF\"\n@PJL SET FAXNUMBER=1\n"},
      {"FARE not a fax", &RunCommand<CPJLCommand_FARE>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.Set("FaxResolution", "Fine"); }, ""},
      {"LUNA ideographic spaces", &RunCommand<CPJLCommand_LUNA>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) { i.SetString(kJoiUserName, "\x81\x40\x81\x40"); },
       kAttr + "LUNA=UnknownUser\"\n"},
      {"LUNA user", &RunCommand<CPJLCommand_LUNA>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) { i.SetString(kJoiUserName, "ann"); }, kAttr + "LUNA=ann\"\n"},
      {"LUNA override", &RunCommand<CPJLCommand_LUNA>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) { SetOverride(i, kJoiOverrideUserName, "app"); }, kAttr + "LUNA=app\"\n"},
      {"LUNA injected user", &RunCommand<CPJLCommand_LUNA>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) { i.SetString(kJoiUserName, "bob\n@PJL SET X=1"); }, ""},
      {"HostAddressAttr", &RunCommand<CPJLCommand_HostAddressAttr>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) { i.SetString(kJoiHostAddressAttr, "@HOAD=1"); },
       "@PJL SET JOBATTR=\"@HOAD=1\"\n"},
      {"NLPP form", &RunCommand<CPJLCommand_NLPP>, kPdlPcl, test::JobType("Form"), kAttr + "NLPP=1\"\n"},
      {"NLPP poster", &RunCommand<CPJLCommand_NLPP>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) {
         // The poster mode is turned into a sheet count: 2x2 makes 4, written as P4.
         m.Set("PageLayout", "Poster");
         m.Set("PosterMode", "2x2");
       },
       kAttr + "NLPP=P4\"\n"},
      {"NLPP poster unknown", &RunCommand<CPJLCommand_NLPP>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) {
         // A poster mode the command does not know drops the line altogether; it does not fall
         // back to NLPP=1, the value used when no count is set.
         m.Set("PageLayout", "Poster");
         m.Set("PosterMode", "5x5");
       },
       ""},
      {"NLPP PostScript ignores the poster", &RunCommand<CPJLCommand_NLPP>, kPdlPostScript,
       [](FakeModel& m, CJobOwnerInfo& i) {
         // The same poster layout is set as in the PCL rows, but without a PosterMode. The result
         // N4 can come only from the count entry below, written with the N prefix instead of P.
         m.Set("PageLayout", "Poster");
         // The count entry is two bytes wide, so the value needs a WORD variable whose address can
         // be passed along with the size 2.
         WORD n = 4;
         i.SetBytes(kJoiNupCount, &n, 2);
       },
       kAttr + "NLPP=N4\"\r\n"},
      {"NLPP without count", &RunCommand<CPJLCommand_NLPP>, kPdlPcl, nullptr, kAttr + "NLPP=1\"\n"},
      {"CNAM without limit", &RunCommand<CPJLCommand_CNAM>, kPdlPcl, nullptr, ""},
      {"CNAM", &RunCommand<CPJLCommand_CNAM>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.SetOptionAttr("PJLInfo", "CNAM", "*MaxLength:", {"32"}); },
       kAttr + "CNAM=QVHOST\"\n"},
      {"CNAM too long", &RunCommand<CPJLCommand_CNAM>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.SetOptionAttr("PJLInfo", "CNAM", "*MaxLength:", {"4"}); },
       kAttr + "CNAM=UnknownHost\"\n"},
      {"CNAM too long, UTF-8: no length test", &RunCommand<CPJLCommand_CNAM>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) {
         // The limit of 4 is the one that forces UnknownHost in the row above. With the UTF-8
         // setting on, the six-character QVHOST passes unchanged.
         m.Set("pfsst_PJLUTF8", "On");
         m.SetOptionAttr("PJLInfo", "CNAM", "*MaxLength:", {"4"});
       },
       kAttr + "CNAM=QVHOST\"\n"},
      {"CNAM refused by the entry rules", &RunCommand<CPJLCommand_CNAM>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) {
         // A limit of 32 leaves room for QVHOST, so the fallback name in this row is due to the
         // *MinMaxSb: attribute and not to the length test.
         m.SetOptionAttr("PJLInfo", "CNAM", "*MaxLength:", {"32"});
         m.SetOptionAttr("PJLInfo", "CNAM", "*MinMaxSb:", {"61,7A"});
       },
       kAttr + "CNAM=UnknownHost\"\n"},
  };
  test::RunCases(cases);
}

// The fax text comes from outside (the fax library, or the one-time fax file
// a DEVMODE setting names): only its PJL command lines reach the header,
// each with the header's own line end; a line that would leave PJL (a line
// end, the universal exit or another control byte inside it, no PJL
// command, a language switch) is left out, and so is the text after the
// last LF.
TEST(JobControlCommands, FaxLinesKeepOnlyPjlCommandLines) {
  // The expected text is the whole output of the fax command, so a stray line from another fax
  // setting would fail a case too.
  struct Case {
    const char* lines;
    int pdl;
    std::string expected;
  };
  // One CR directly before the LF counts as part of the line end; in "\r\r\n" the other CR stays
  // inside the line and drops it. The @PJL prefix must be upper case and followed by a space or
  // nothing, while ENTER is recognised in either case and after extra spaces.
  const Case cases[] = {
      {"@PJL SET FAXNUMBER=1\n", kPdlPcl, "@PJL SET FAXNUMBER=1\n"},
      {"@PJL SET FAXNUMBER=1\r\n", kPdlPcl, "@PJL SET FAXNUMBER=1\n"},
      {"@PJL SET FAXNUMBER=1\r\n", kPdlPostScript, "@PJL SET FAXNUMBER=1\r\n"},
      {"@PJL SET A=1\n", kPdlPostScript, "@PJL SET A=1\r\n"},
      {"@PJL\n@PJL COMMENT x\n@PJL\tCOMMENT x\n", kPdlPcl, "@PJL\n@PJL COMMENT x\n"},
      {"@PJL SET A=1\n@PJL SET B=2", kPdlPcl, "@PJL SET A=1\n"},
      {"OK\n@PJL SET A=1\n", kPdlPcl, "@PJL SET A=1\n"},
      {"%!PS\nshowpage\n \n\n", kPdlPcl, ""},
      {"@pjl SET A=1\n@PJLSET A=1\n", kPdlPcl, ""},
      {"@PJL ENTER LANGUAGE=PCL\n@PJL  enter LANGUAGE=POSTSCRIPT\n@PJL ENTER=1\n", kPdlPcl, ""},
      {"@PJL SET A=1\r\r\n@PJL SET B=1\rX\n", kPdlPcl, ""},
      {"\x1B%-12345X@PJL SET A=1\n@PJL SET A=\x1B%-12345X\n", kPdlPcl, ""},
  };
  for (const Case& c : cases) {
    // Model and block are new in each round, so lines kept from one case cannot hide a failure in
    // the next.
    FakeModel model;
    CJobOwnerInfo info;
    info.SetDeviceModel(&model);
    // The job type has to be Fax, or the command returns before it looks at the lines. No fax
    // feature is set on the model, which keeps the resolution and attribute lines out of the
    // result.
    info.SetString(kJoiJobType, "Fax");
    info.SetString(kJoiFaxLines, c.lines);
    EXPECT_EQ(RunCommand<CPJLCommand_FARE>(model, info, c.pdl), c.expected) << c.lines;
  }
}

}  // namespace
}  // namespace Qvpf
