// The header maker: its command order per PDL kind, the whole header and
// trailer of a job, and what a hostile user name does to it.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_model.h"
#include "jobheader/pjl_command.h"
#include "jobheader/pjl_maker.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

using test::FakeModel;

// Gives the index of the first match, or -1 if the name is missing. A missing name cannot pass the
// neighbour tests below by accident: -1 + 1 would be index 0, which UEL holds.
std::ptrdiff_t Position(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : it - names.begin();
}

// Each size is written as opening, body and closing part, so PostScript has 3 + 26 + 5 = 34 names.
// The PLW body is 5 longer than the PCL one, 71 against 66, which fits the five names tested as
// absent from PCL.
TEST(PjlMaker, CommandOrderPerPdlKind) {
  const auto ps = CPJLMaker::HeaderCommandNames(kPdlPostScript);
  const auto pcl = CPJLMaker::HeaderCommandNames(kPdlPcl);
  const auto plw = CPJLMaker::HeaderCommandNames(kPdlPlw);
  EXPECT_EQ(ps.size(), 3u + 26u + 5u);
  EXPECT_EQ(pcl.size(), 5u + 66u + 5u);
  EXPECT_EQ(plw.size(), 3u + 71u + 5u);
  for (const auto* names : {&ps, &pcl, &plw}) {
    EXPECT_EQ(names->front(), "UEL");
    EXPECT_EQ((*names)[1], "STRINGCODESET");
    EXPECT_EQ(names->back(), "EnterLanguage");
  }
  EXPECT_EQ(std::vector<std::string>(pcl.begin(), pcl.begin() + 5),
            (std::vector<std::string>{"UEL", "STRINGCODESET", "CommentDateTime", "CommentDocName", "JobMode"}));
  EXPECT_EQ(Position(ps, "CommentDateTime"), -1);
  EXPECT_EQ(Position(plw, "CommentDocName"), -1);
  EXPECT_EQ(Position(ps, "BKTP"), -1);
  // Counting 6 back from the end skips the five closing names, so this is the last name of the
  // body: index 28 of 34.
  EXPECT_EQ(ps[ps.size() - 6], "QvJobInfo");
  for (const char* plw_only : {"PBLK", "EMOD", "MSCF", "SFNA", "SSNA"}) EXPECT_EQ(Position(pcl, plw_only), -1);
  EXPECT_EQ(Position(plw, "PBLK"), Position(plw, "DRDM") + 1);
  EXPECT_EQ(Position(plw, "EMOD"), Position(plw, "DRDM") + 2);
  EXPECT_EQ(Position(plw, "TSCR"), Position(plw, "DRDM") + 3);
  EXPECT_EQ(Position(plw, "MSCF"), Position(plw, "IDFT") + 1);
  // PBRE opens the closing five, so SSNA is the last name of the PLW body.
  EXPECT_EQ(Position(plw, "SSNA"), Position(plw, "PBRE") - 1);
  EXPECT_EQ(std::vector<std::string>(plw.end() - 5, plw.end()),
            (std::vector<std::string>{"PBRE", "TPIC", "DIND", "LWAD", "EnterLanguage"}));
}

// The kind sets only the line end of the trailer. An unknown kind is treated like PostScript and
// gets CR LF.
TEST(PjlMaker, TrailersPerPdlKind) {
  struct Case {
    const char* kind;
    const char* expected;
  };
  const Case cases[] = {{"PCL", "\x1B%-12345X@PJL EOJ\n"},
                        {"PLW", "\x1B%-12345X@PJL EOJ\n"},
                        {"PS", "\x1B%-12345X@PJL EOJ\r\n"},
                        {"Unknown", "\x1B%-12345X@PJL EOJ\r\n"}};
  for (const auto& c : cases) {
    FakeModel model;
    model.Set("PDLKind", c.kind);
    CJobOwnerInfo info;
    CPJLMaker maker(&model, &info);
    // The text already in the string shows that MakeTrailer appends and does not replace.
    std::string out = "x";
    EXPECT_TRUE(maker.MakeTrailer(out));
    EXPECT_EQ(out, std::string("x") + c.expected) << c.kind;
  }
}

// Dialect 0 counts as success with no output. The header ends before the constraint check, which
// would otherwise raise the counter to 1.
TEST(PjlMaker, DialectZeroWritesNothing) {
  FakeModel model;
  CJobOwnerInfo info;
  CPJLMaker maker(&model, &info);
  maker.set_dialect(0);
  std::string out;
  EXPECT_TRUE(maker.MakeHeader(out));
  EXPECT_TRUE(maker.MakeTrailer(out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(model.constraint_checks, 0);
}

// Holds a small PCL job. Header builds a new maker on the shared model and info each time, so a
// test can change an entry between two calls and compare the results.
class PclJob : public testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME now{};
    // The single-digit values show the zero padding: 03/05/2024 and 09:07:03. The clock is fixed
    // so that these lines can be compared as constants.
    now.wYear = 2024;
    now.wMonth = 3;
    now.wDay = 5;
    now.wHour = 9;
    now.wMinute = 7;
    now.wSecond = 3;
    plat::SetFixedClock(now);
    model.Set("PDLKind", "PCL");
    model.Set("NumberInSequence", "1");
    model.SetOptionAttr("PJLInfo", "ACNA", "*MaxLength:", {"64"});
    info.SetString(kJoiDocumentName, "Report");
    info.SetString(kJoiUserName, "ann");
  }
  std::string Header() {
    CPJLMaker maker(&model, &info);
    std::string out;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(maker.MakeHeader(out));
    return out;
  }
  FakeModel model;
  CJobOwnerInfo info;
};

// The full comparison catches a line too many or in the wrong place as well as a missing one. Of
// the 76 PCL commands only a few write here, since the model has few options set. UEL has no line
// end, so the first @PJL follows it directly.
TEST_F(PclJob, WholeHeader) {
  EXPECT_EQ(Header(),
            "\x1B%-12345X@PJL SET STRINGCODESET=CP1252\n"
            "@PJL COMMENT DATE=03/05/2024\n"
            "@PJL COMMENT TIME=09:07:03\n"
            "@PJL COMMENT DNAME=Report\n"
            "@PJL JOB MODE=PRINTER\n"
            "@PJL SET JOBATTR=\"@LUNA=ann\"\n"
            // Without an output colour the job prints in gray.
            "@PJL SET RENDERMODE=GRAYSCALE\n"
            "@PJL SET JOBATTR=\"@ACNA=Report\"\n"
            "@PJL SET JOBATTR=\"@NLPP=1\"\n"
            // Without fold settings the fold is off.
            "@PJL SET JOBATTR=\"@FOLD=OFF\"\n"
            "@PJL SET JOBATTR=\"@MDOC=1\"\n"
            "@PJL ENTER LANGUAGE=PCLXL\n");
  EXPECT_EQ(model.constraint_checks, 1);
}

// The expected text is the first header with one line cut out, which proves that the neighbouring
// lines and their order are untouched. If the LUNA line were not there, erase would throw and the
// test would fail.
TEST_F(PclJob, HostileValuesLoseOnlyTheirOwnLines) {
  const std::string clean = Header();
  info.SetString(kJoiUserName, "bob\n@PJL SET X=1");
  std::string expected = clean;
  const std::string luna = "@PJL SET JOBATTR=\"@LUNA=ann\"\n";
  expected.erase(expected.find(luna), luna.size());
  EXPECT_EQ(Header(), expected);

  // The user name is restored first, so that only the document name differs. Its quote drops the
  // ACNA line, where the value stands between quotes, but not the DNAME comment, which has none.
  info.SetString(kJoiUserName, "ann");
  info.SetString(kJoiDocumentName, "Re\"port");
  EXPECT_EQ(Header().find("ACNA"), std::string::npos);
  EXPECT_NE(Header().find("@PJL COMMENT DNAME=Re\"port\n"), std::string::npos);
}

}  // namespace
}  // namespace Qvpf
