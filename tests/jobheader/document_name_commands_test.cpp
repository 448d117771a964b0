// Document-name commands and the date, time and document-name comments.
#include "command_cases.h"
#include "platform/profile.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;
using test::Then;

// Checks the commands that carry the document name, along with the sequence number and the date
// and time comments. The name helpers store a name, a job type and the length limits, and rows add
// device or option settings on top with Then. Together the rows fix when a name is written whole,
// when it is cut and when the line is dropped. The date and time test fixes the clock first, so
// that its text is predictable.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Sets the limit for both commands under both attribute groups, so a row can switch to a
// printer-only device without losing it. The limit is given as text, as the model stores it.
test::Setup Name(const std::string& name, const char* type = "NormalPrint", const char* limit = "64") {
  return [=](FakeModel& m, CJobOwnerInfo& i) {
    i.SetString(kJoiDocumentName, name);
    i.SetString(kJoiJobType, type);
    m.SetOptionAttr("PJLInfo", "ACNA", "*MaxLength:", {limit});
    m.SetOptionAttr("PJLInfo", "JOBNAME", "*MaxLength:", {limit});
    m.SetOptionAttr("MFPJLInfo_Ponly", "ACNA", "*MaxLength:", {limit});
    m.SetOptionAttr("MFPJLInfo_Ponly", "JOBNAME", "*MaxLength:", {limit});
  };
}

// A document name given as wide text (the job's ANSI code page is 1252).
test::Setup WideName(const std::u16string& name, const char* type = "NormalPrint") {
  // Name runs first with an empty name to set the limits and job type, and the wide name then
  // replaces it. In the other order the name would end up empty.
  return Then(Name("", type), [=](FakeModel&, CJobOwnerInfo& i) { i.SetWideString(kJoiDocumentName, name); });
}

// Makes the device a plain printer, which changes what happens to a name over the limit. The flag
// restores the treatment used for MF devices.
test::Setup PrinterOnly(bool same_as_mf) {
  return [=](FakeModel& m, CJobOwnerInfo&) {
    m.Set("pfsst_DeviceType", "Printer");
    if (same_as_mf) m.Set("pfsst_PJLDocNameSameAsMF_Ponly", "True");
  };
}

TEST(DocumentNameCommands, Table) {
  // Eight characters over the limit of 32 used with it. By default ACNA cuts it to 32, a
  // printer-only device drops the line, and the same-as-MF setting brings the cut back.
  const std::string forty(40, 'n');
  // Being over the limit and being far too long are different cases: 40 characters are cut, but
  // 300 yield nothing. ACNA and JOBNAME refuse a quote, which would end their quoted value early,
  // while the DNAME comment is unquoted and lets it through. The literal with ESC is split in two
  // because b is a hex digit and would be taken into the escape.
  std::vector<CommandCase> cases = {
      {"ACNA", &RunCommand<CPJLCommand_ACNA>, kPdlPcl, Name("Report"), kAttr + "ACNA=Report\"\n"},
      {"ACNA without *MaxLength:", &RunCommand<CPJLCommand_ACNA>, kPdlPcl,
       [](FakeModel&, CJobOwnerInfo& i) { i.SetString(kJoiDocumentName, "Report"); }, ""},
      {"ACNA with LF", &RunCommand<CPJLCommand_ACNA>, kPdlPcl, Name("Re\nport"), ""},
      {"ACNA with a quote", &RunCommand<CPJLCommand_ACNA>, kPdlPcl, Name("Re\"port"), ""},
      {"ACNA cut by the rule", &RunCommand<CPJLCommand_ACNA>, kPdlPcl, Name(forty, "NormalPrint", "32"),
       kAttr + "ACNA=" + std::string(32, 'n') + "\"\n"},
      {"ACNA printer only: dropped", &RunCommand<CPJLCommand_ACNA>, kPdlPcl,
       Then(Name(forty, "NormalPrint", "32"), PrinterOnly(false)), ""},
      {"ACNA printer only, same as MF: cut", &RunCommand<CPJLCommand_ACNA>, kPdlPcl,
       Then(Name(forty, "NormalPrint", "32"), PrinterOnly(true)), kAttr + "ACNA=" + std::string(32, 'n') + "\"\n"},
      {"ACNA override flagged but empty", &RunCommand<CPJLCommand_ACNA>, kPdlPcl,
       Then(Name("Report"),
            [](FakeModel&, CJobOwnerInfo& i) {
              // Bit 6 marks the name override as present, but no text is stored for it. The
              // command goes by the flag and writes an empty value instead of falling back to
              // "Report".
              WORD flags = 0x40;
              i.SetBytes(kJoiOverrideFlags, &flags, 2);
            }),
       kAttr + "ACNA=\"\n"},
      {"ACNA name longer than the buffer", &RunCommand<CPJLCommand_ACNA>, kPdlPcl, Name(std::string(300, 'x')), ""},
      {"ACNA QV rules refuse", &RunCommand<CPJLCommand_ACNA>, kPdlPcl,
       Then(Name("Report"),
            [](FakeModel& m, CJobOwnerInfo&) {
              m.Set("pfsst_FeatureSet", "QV");
              // Read as hexadecimal bounds, 61 to 7A covers the letters a to z. The capital R of
              // "Report" is 52 and lies outside, so the line is refused.
              m.SetOptionAttr("PJLInfo", "ACNA", "*MinMaxSb:", {"61,7A"});
            }),
       ""},
      {"JOBNAME normal job", &RunCommand<CPJLCommand_JOBNAME>, kPdlPcl, Name("Report"), ""},
      {"JOBNAME mailbox", &RunCommand<CPJLCommand_JOBNAME>, kPdlPcl, Name("Report", "SaveToMailBox"),
       "@PJL SET JOBNAME=\"Report\"\n"},
      {"JOBNAME with a quote", &RunCommand<CPJLCommand_JOBNAME>, kPdlPcl, Name("Re\"port", "SecurePrint"), ""},
      {"JOBNAME printer only: dropped", &RunCommand<CPJLCommand_JOBNAME>, kPdlPcl,
       Then(Name(forty, "SecurePrint", "32"), PrinterOnly(false)), ""},
      {"JOBNAME typed", &RunCommand<CPJLCommand_JOBNAME>, kPdlPcl,
       Then(Name("Report", "SamplePrint"),
            [](FakeModel& m, CJobOwnerInfo&) {
              m.Set("RetrieveDocType", "Manual");
              // In manual mode the typed name replaces the document name.
              m.SetWide("RetrieveDocName", u"Typed");
            }),
       "@PJL SET JOBNAME=\"Typed\"\n"},
      {"JOBNAME typed empty", &RunCommand<CPJLCommand_JOBNAME>, kPdlPcl,
       Then(Name("Report", "SamplePrint"),
            [](FakeModel& m, CJobOwnerInfo&) {
              m.Set("RetrieveDocType", "Manual");
              // An empty typed name suppresses the line and does not fall back to "Report".
              m.SetWide("RetrieveDocName", u"");
            }),
       ""},
      {"MDOC", &RunCommand<CPJLCommand_MDOC>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo&) { m.Set("NumberInSequence", "3"); }, kAttr + "MDOC=3\"\n"},
      {"MDOC fax", &RunCommand<CPJLCommand_MDOC>, kPdlPcl,
       Then(test::JobType("Fax"), [](FakeModel& m, CJobOwnerInfo&) { m.Set("NumberInSequence", "3"); }), ""},
      {"DNAME", &RunCommand<CPJLCommand_CommentDocName>, kPdlPcl, Name("Re\"port"), "@PJL COMMENT DNAME=Re\"port\n"},
      {"DNAME PostScript", &RunCommand<CPJLCommand_CommentDocName>, kPdlPostScript, Name("Report"), ""},
      {"DNAME form", &RunCommand<CPJLCommand_CommentDocName>, kPdlPcl, Name("Report", "Form"), ""},
      {"DNAME blank", &RunCommand<CPJLCommand_CommentDocName>, kPdlPcl, Name("   "), ""},
      {"DNAME with ESC", &RunCommand<CPJLCommand_CommentDocName>, kPdlPcl,
       Name("a\x1B"
            "b"),
       ""},
      {"DNAME 261 characters", &RunCommand<CPJLCommand_CommentDocName>, kPdlPcl, Name(std::string(261, 'x')), ""},
      // A name ending in a letter whose byte is a double-byte lead byte
      // elsewhere stays whole under the single-byte code page 1252.
      {"ACNA Caf\u00E9", &RunCommand<CPJLCommand_ACNA>, kPdlPcl, WideName(u"Caf\u00E9"), kAttr + "ACNA=Caf\xE9\"\n"},
      {"ACNA ending in \u0160", &RunCommand<CPJLCommand_ACNA>, kPdlPcl, WideName(u"Ma\u0160"),
       kAttr + "ACNA=Ma\x8A\"\n"},
      {"JOBNAME Caf\u00E9", &RunCommand<CPJLCommand_JOBNAME>, kPdlPcl, WideName(u"Caf\u00E9", "SaveToMailBox"),
       "@PJL SET JOBNAME=\"Caf\xE9\"\n"},
      {"DNAME Caf\u00E9", &RunCommand<CPJLCommand_CommentDocName>, kPdlPcl, WideName(u"Caf\u00E9"),
       "@PJL COMMENT DNAME=Caf\xE9\n"},
      {"DNAME UTF-8", &RunCommand<CPJLCommand_CommentDocName>, kPdlPcl,
       [](FakeModel& m, CJobOwnerInfo& i) {
         m.Set("pfsst_PJLUTF8", "On");
         // The runner sets this mode only after the setup has finished, so it is switched on here
         // for it to be in force when the name is stored on the next line.
         i.SetUtf8Mode(true);
         i.SetWideString(kJoiDocumentName, u"caf\u00E9");
       },
       "@PJL COMMENT DNAME=caf\xC3\xA9\n"},
  };
  test::RunCases(cases);
}

// The output depends on job type and page language: a fax job still gets both comments, while a
// form job and PLW output get none.
TEST(DocumentNameCommands, DateAndTimeComments) {
  // Single-digit month, day, hour, minute and second show that each is padded to two digits. Month
  // 3 and day 5 differ, so the text 03/05/2024 also proves that the month comes first.
  SYSTEMTIME now{};
  now.wYear = 2024;
  now.wMonth = 3;
  now.wDay = 5;
  now.wHour = 9;
  now.wMinute = 7;
  now.wSecond = 3;
  // Must precede RunCases, which builds the commands that read the clock.
  plat::SetFixedClock(now);
  std::vector<CommandCase> cases = {
      {"PCL", &RunCommand<CPJLCommand_CommentDateTime>, kPdlPcl, nullptr,
       "@PJL COMMENT DATE=03/05/2024\n@PJL COMMENT TIME=09:07:03\n"},
      {"PCL fax", &RunCommand<CPJLCommand_CommentDateTime>, kPdlPcl, test::JobType("Fax"),
       "@PJL COMMENT DATE=03/05/2024\n@PJL COMMENT TIME=09:07:03\n"},
      {"PCL form", &RunCommand<CPJLCommand_CommentDateTime>, kPdlPcl, test::JobType("Form"), ""},
      {"PLW", &RunCommand<CPJLCommand_CommentDateTime>, kPdlPlw, nullptr, ""},
  };
  test::RunCases(cases);
}

}  // namespace
}  // namespace Qvpf
