/*
 * Checks the QVJOBINFO comment lines that describe a print job and its pages. A test changes the
 * job attributes or progress of a fake device, records pages with RmJobInfoAddPage, takes over the
 * job-level values with RmJobInfoSetJob, and reads the result back through Lines, which calls
 * RmJobInfoFormatLines until nothing is left. The order matters: a page line shows the progress
 * values as they were when that page was added. Table tests give each case a new collector and put
 * the device values back afterwards, so one case cannot colour the next.
 */
#include "render/core/job/rm_job_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core/rm_settings.h"
#include "rm_test_util.h"

namespace {

class RmJobInfoTest : public testing::Test {
 protected:
  RmJobInfoTest() {
    plugin_.manager = &manager_;
    pdev_ = qvtest::MakePdev(&plugin_);
    // Printed as VERSION[1.0.0] in the PDLTYPE line: the low three bytes are 1, 0 and 0, and the
    // top byte is left out.
    pdev_.job_attributes.pdl_version = 0x2010000;
    pdev_.job_attributes.copies = 1;
    pdev_.job_attributes.pages_per_sheet = 1;
    // Page sides are in tenths of the printed unit, so 2100 and 2970 appear as 210.0X297.0.
    pdev_.progress.page_short_side = 2100;
    pdev_.progress.page_long_side = 2970;
    pdev_.progress.sheet_color_class = 1;
    pdev_.progress.sheet_tray = 7;
    // The ASSERT macros return from the function they stand in, which a constructor does not
    // allow, so a failure here is only recorded.
    EXPECT_EQ(RmJobInfoCreate(&pdev_), 0);
  }
  ~RmJobInfoTest() override { RmJobInfoFree(&pdev_); }
  // Every line of one round, in one buffer of the given size each call.
  std::vector<std::string> Lines(DWORD capacity = 4096, int* calls = nullptr) {
    // Tests in this fixture change manager_.ints without reloading the cache; this call does it
    // for them before the lines are formatted.
    RmDdmInitCache(&pdev_, false);
    std::string all;
    // Starts at 1 so that the formatter is called at least once; after that the formatter decides
    // whether another call is needed.
    int more = 1, n = 0;
    std::vector<char> buffer(capacity);
    while (more) {
      const DWORD bytes = RmJobInfoFormatLines(pdev_.job_info, buffer.data(), capacity, &more);
      // The test for 0 comes first because bytes is unsigned and bytes - 1 would wrap around to a
      // huge index.
      EXPECT_TRUE(bytes == 0 || buffer[bytes - 1] == '\n');  // whole lines only
      all.append(buffer.data(), bytes);
      ++n;
      // Ends the loop after 1001 calls if the formatter never reports that it is done, so such an
      // error shows as a failed test instead of a hang.
      if (n > 1000) break;
    }
    if (calls) *calls = n;
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::string prefix = "@PJL COMMENT QVJOBINFO ";
    while (start < all.size()) {
      // The split needs a newline after the last line too, which the whole-lines check above looks
      // for.
      const std::size_t end = all.find('\n', start);
      std::string line = all.substr(start, end - start);
      EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
      lines.push_back(line.substr(prefix.size()));
      start = end + 1;
    }
    return lines;
  }
  // Compares complete lines. An expected PUNCHEX=HOLES[TWO] therefore does not match a line that
  // goes on with a location, which lets a test prove that an optional part is missing.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  // plugin_ points to manager_, and pdev_ is made from plugin_. Members are destroyed in reverse
  // order, so each holder of a pointer goes before the object it points to.
  qvtest::FakeDdmManager manager_;
  qvtest::FakePluginPdev plugin_;
  RmPDEV pdev_{};
};

TEST_F(RmJobInfoTest, JobWithoutPages) {
  ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
  const auto lines = Lines();
  // Must stop the test on failure, since the next checks index the first three lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "VERSION=1.5.0");
  EXPECT_EQ(lines[1], "BEGIN");
  EXPECT_EQ(lines[2], "PDLTYPE=PDL[PCLXL]:VERSION[1.0.0]");
  EXPECT_EQ(lines.back(), "END");
  EXPECT_TRUE(Has(lines, "PASSTHROUGH=OFF"));
  EXPECT_TRUE(Has(lines, "ESTIMATEDSHEETS=0"));
  for (const auto& l : lines) {
    // The search covers the whole line, so the second pattern rules out PAGEINFOBEGIN and
    // PAGEINFOEND as well. ESTIMATEDSHEETS is different: it is still printed, with 0.
    EXPECT_EQ(l.find("PHYSICALPAGES"), std::string::npos);
    EXPECT_EQ(l.find("PAGEINFO"), std::string::npos);
  }
  // A second round starts again at the first item.
  EXPECT_EQ(Lines(), lines);
}

TEST_F(RmJobInfoTest, PagesAndTheirLines) {
  // Takes the values the fixture set: tray 7 gives INTRAY[0]. The changes below must not alter
  // this page any more, which the first PAGEINFO check confirms.
  ASSERT_EQ(RmJobInfoAddPage(&pdev_, 0), 0);
  pdev_.progress.sheet_color_class = 0;  // an empty side
  // No tray code exists for 999, so the page line falls back to 32768.
  pdev_.progress.sheet_tray = 999;
  ASSERT_EQ(RmJobInfoAddPage(&pdev_, 1), 0);
  pdev_.progress.sheet_color_class = 2;
  pdev_.progress.page_color_kind = 2;
  pdev_.progress.sheet_tray = 266;
  pdev_.progress.layout_duplex = 2;
  ASSERT_EQ(RmJobInfoAddPage(&pdev_, 0), 0);
  // Feeds ESTIMATEDSHEETS only. In ManyPagesInPortionsOfWholeLines this field is left alone and
  // PHYSICALPAGES still reaches 250.
  pdev_.progress.sheet_count = 2;
  ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
  const auto lines = Lines();
  // Three pages were added but only two count: the empty side, whose size is marked with an
  // asterisk, is listed without being counted.
  EXPECT_TRUE(Has(lines, "PHYSICALPAGES=2"));
  EXPECT_TRUE(Has(lines, "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]"));
  EXPECT_TRUE(Has(lines, "PAGEINFO=SIZE[*210.0X297.0]:MODE[EMPTY]:INTRAY[32768]:DUPLEX[SIMPLEX]"));
  EXPECT_TRUE(Has(lines, "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[0]:INTRAY[202]:DUPLEX[DUPLEX]"));
  EXPECT_TRUE(Has(lines, "ESTIMATEDSHEETS=2"));
}

TEST_F(RmJobInfoTest, CopiesAndCollation) {
  pdev_.job_attributes.copies = 3;
  // With setting 18 at 1 the three copies are reported as job copies; with 0 they move to the page
  // copies. The other line shows 1 in both cases.
  manager_.ints[18] = 1;
  ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
  auto lines = Lines();
  EXPECT_TRUE(Has(lines, "JOBCOPIES=3"));
  EXPECT_TRUE(Has(lines, "PAGECOPIES=1"));
  manager_.ints[18] = 0;
  ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
  lines = Lines();
  EXPECT_TRUE(Has(lines, "JOBCOPIES=1"));
  EXPECT_TRUE(Has(lines, "PAGECOPIES=3"));
  // Both counts drop to 1 although the attribute still asks for 3 copies and setting 18 is still
  // 0.
  pdev_.job_attributes.driver_collation = 1;
  ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
  lines = Lines();
  EXPECT_TRUE(Has(lines, "JOBCOPIES=1"));
  EXPECT_TRUE(Has(lines, "PAGECOPIES=1"));
}

TEST_F(RmJobInfoTest, JobLevelWords) {
  // The setters capture nothing, so the lambdas convert to plain function pointers.
  struct Case {
    const char* name;
    void (*set)(RmPDEV&);
    const char* line;  // expected, or "!" + a prefix that must be absent
  };
  const Case cases[] = {
      {"unknown job type", [](RmPDEV& p) { p.job_attributes.job_type = 9; }, "STOREDJOBTYPE=IMMEDIATE"},
      {"mailbox", [](RmPDEV& p) { p.job_attributes.job_type = kRmJobTypeMailbox; }, "STOREDJOBTYPE=PERSONALBOX"},
      {"fax", [](RmPDEV& p) { p.job_attributes.job_type = kRmJobTypeFax; }, "JOBTYPE=DIRECTFAX"},
      {"poster",
       [](RmPDEV& p) {
         p.job_attributes.poster = 1;
         // Three columns by three rows give the 9 in the expected line.
         p.job_attributes.poster_columns = 3;
         p.job_attributes.poster_rows = 3;
       },
       "POSTER=9"},
      {"auto divide",
       [](RmPDEV& p) {
         p.job_attributes.booklet = 1;
         p.job_attributes.booklet_divide = 1;
         p.job_attributes.booklet_threshold = 12;
       },
       "BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[12]"},
      {"auto divide without threshold",
       [](RmPDEV& p) {
         // The threshold keeps its fixture value here. The result is no BOOKLETTYPE line at all,
         // not a fallback to NOBOOKLET.
         p.job_attributes.booklet = 1;
         p.job_attributes.booklet_divide = 1;
       },
       "!BOOKLETTYPE"},
      {"no booklet", [](RmPDEV&) {}, "BOOKLETTYPE=TYPE[NOBOOKLET]"},
      {"booklet tumbles", [](RmPDEV& p) { p.job_attributes.booklet = 1; }, "DUPLEXTYPE=TUMBLE"},
      {"colour", [](RmPDEV& p) { p.job_attributes.color_mode = 2; }, "COLORMODE=COLOR"},
      {"dual colour", [](RmPDEV& p) { p.job_attributes.dual_color = 1; }, "COLORMODE=BICOLOR"},
      {"staple off", [](RmPDEV&) {}, "STAPLE=OFF"},
      {"staple in menu", [](RmPDEV& p) { p.job_attributes.staple_in_menu = 1; }, "STAPLE=ON"},
      {"no extension", [](RmPDEV&) {}, "!ORIENTATION"},
      {"extension",
       [](RmPDEV& p) {
         p.job_attributes.job_info_extension = 1;
         // Orientation and binding are set along with the staple code, but this case checks only
         // the staple line; the next two cases check the others one at a time.
         p.job_attributes.staple_code = 2313;
         p.progress.orientation = 3;
         p.progress.binding = 2;
       },
       "STAPLEEX=TOPQUAD"},
      {"extension orientation",
       [](RmPDEV& p) {
         p.job_attributes.job_info_extension = 1;
         p.progress.orientation = 3;
       },
       "ORIENTATION=LANDSCAPE"},
      {"extension binding",
       [](RmPDEV& p) {
         p.job_attributes.job_info_extension = 1;
         p.progress.binding = 2;
       },
       "BINDMARGIN=RIGHT"},
      {"extension punch",
       [](RmPDEV& p) {
         p.job_attributes.job_info_extension = 1;
         p.job_attributes.punch_in_menu = 1;
         // The value selects an entry and is not the number of holes: 2 stands for THREE.
         p.job_attributes.punch_holes = 2;
         p.job_attributes.punch_code = 1028;
       },
       "PUNCHEX=HOLES[THREE]:LOCATION[RIGHT]"},
      {"extension nup",
       [](RmPDEV& p) {
         p.job_attributes.job_info_extension = 1;
         p.progress.pages_per_sheet = 4;
         // Order 5 is accepted for 4 pages per sheet. The next case keeps the order, uses 2 pages,
         // and expects the item to be left out.
         p.progress.nup_order = 5;
       },
       "NUPEX=LEFTTHENDOWN"},
      {"nup order 5 on 2-up",
       [](RmPDEV& p) {
         p.job_attributes.job_info_extension = 1;
         p.progress.pages_per_sheet = 2;
         p.progress.nup_order = 5;
       },
       "!NUPEX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty collector. The old one is freed first because RmJobInfoCreate puts
    // a new one on the same device.
    RmJobInfoFree(&pdev_);
    // Copied before the setter runs and written back at the end of the loop, so a flag such as
    // job_info_extension does not carry over to the next case.
    const JobAttributes attributes = pdev_.job_attributes;
    const RmJobProgress progress = pdev_.progress;
    ASSERT_EQ(RmJobInfoCreate(&pdev_), 0);
    c.set(pdev_);
    ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
    const auto lines = Lines();
    if (c.line[0] == '!') {
      // Adding 1 skips the exclamation mark. rfind with position 0 matches only at the start of a
      // line, so the text may still occur further inside another one.
      for (const auto& l : lines) EXPECT_NE(l.rfind(c.line + 1, 0), 0u) << l;
    } else {
      EXPECT_TRUE(Has(lines, c.line));
    }
    pdev_.job_attributes = attributes;
    pdev_.progress = progress;
  }
}

TEST_F(RmJobInfoTest, FormRegistrationItemsOnly) {
  pdev_.job_attributes.form_registration = 1;
  ASSERT_EQ(RmJobInfoAddPage(&pdev_, 0), 0);
  ASSERT_EQ(RmJobInfoAddPage(&pdev_, 0), 0);  // only the first page is recorded
  ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
  const auto lines = Lines();
  // The complete list in order, so an extra item fails the test too. The VERSION line that opens a
  // normal job is absent, as are the copy, staple and booklet items.
  const std::vector<std::string> expected = {"BEGIN",
                                             "PDLTYPE=PDL[PCLXL]:VERSION[1.0.0]",
                                             "JOBTYPE=FORMREGISTRATION",
                                             "COLORMODE=COLOR",
                                             "PHYSICALPAGES=1",
                                             "ESTIMATEDSHEETS=0",
                                             "PAGEINFOBEGIN",
                                             "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]",
                                             "PAGEINFOEND",
                                             "END"};
  EXPECT_EQ(lines, expected);
}

TEST_F(RmJobInfoTest, ManyPagesInPortionsOfWholeLines) {
  for (int i = 0; i < 250; ++i) {
    // Gives each page its own width, from 100.0 for the first to 124.9 for the last, so a lost or
    // swapped page shows up in the sizes.
    pdev_.progress.page_short_side = 1000 + i;
    ASSERT_EQ(RmJobInfoAddPage(&pdev_, 0), 0);
  }
  ASSERT_EQ(RmJobInfoSetJob(&pdev_), 0);
  int calls = 0;
  const auto lines = Lines(513, &calls);
  // A page line takes 93 bytes with prefix and newline, so at most five fit into 513 bytes and 250
  // pages need at least 50 calls. The bound of 10 is deliberately loose and only proves that the
  // output was split.
  EXPECT_GT(calls, 10);
  EXPECT_TRUE(Has(lines, "PHYSICALPAGES=250"));
  // The pages keep their order across the enlarged chunk.
  std::vector<std::string> sizes;
  for (const auto& l : lines)
    if (l.rfind("PAGEINFO=SIZE[", 0) == 0) sizes.push_back(l.substr(14, l.find(']') - 14));
  ASSERT_EQ(sizes.size(), 250u);
  EXPECT_EQ(sizes[0], "100.0X297.0");
  EXPECT_EQ(sizes[100], "110.0X297.0");
  EXPECT_EQ(sizes[249], "124.9X297.0");
  // The buffer size may change where the output is cut, but not its content.
  EXPECT_EQ(Lines(4096), lines);
}

// Several tray values share one code, such as 4 and 260 for code 5. A value without a code of its
// own, 0 included, gives 32768.
TEST_F(RmJobInfoTest, TrayCodes) {
  const std::pair<DWORD, DWORD> cases[] = {{7, 0},     {272, 1},   {285, 2},     {286, 3},  {262, 4},
                                           {4, 5},     {260, 5},   {283, 6},     {276, 7},  {264, 8},
                                           {265, 201}, {267, 203}, {277, 32768}, {0, 32768}};
  for (const auto& [tray, code] : cases) EXPECT_EQ(RmJobInfoTrayCode(tray), code) << tray;
}

// Every tray value the page line names, and the values around them.
TEST_F(RmJobInfoTest, EveryTrayCode) {
  // The neighbours show that the mapping works on single values and not on ranges: 257 and 262
  // give 4, while 258, 259 and 263 give 32768. Nor do codes rise with the tray value: 272 gives 1
  // and 271 gives 2.
  const std::pair<DWORD, DWORD> cases[] = {{7, 0},
                                           {1, 1},
                                           {272, 1},
                                           {3, 2},
                                           {271, 2},
                                           {285, 2},
                                           {2, 3},
                                           {261, 3},
                                           {286, 3},
                                           {257, 4},
                                           {262, 4},
                                           {4, 5},
                                           {260, 5},
                                           {273, 6},
                                           {274, 6},
                                           {275, 6},
                                           {283, 6},
                                           {268, 7},
                                           {276, 7},
                                           {264, 8},
                                           {265, 201},
                                           {266, 202},
                                           {267, 203},
                                           {5, 32768},
                                           {6, 32768},
                                           {8, 32768},
                                           {256, 32768},
                                           {258, 32768},
                                           {259, 32768},
                                           {263, 32768},
                                           {269, 32768},
                                           {270, 32768},
                                           {277, 32768},
                                           {282, 32768},
                                           {284, 32768},
                                           {287, 32768},
                                           {0xFFFFFFFF, 32768}};
  for (const auto& [tray, code] : cases) EXPECT_EQ(RmJobInfoTrayCode(tray), code) << tray;
}

// The job-level items that map a code of the job attributes or the layout:
// one line per case, the expected text, or "!" and a prefix that is absent.
class RmJobInfoItemTest : public RmJobInfoTest {
 protected:
  // Runs one complete round for the given values and returns its lines. Callers build their values
  // from copies of the device fields, so these must hold the fixture's values again when the
  // function returns.
  std::vector<std::string> JobLines(const JobAttributes& a, const RmJobProgress& p) {
    RmJobInfoFree(&pdev_);
    const JobAttributes attributes = pdev_.job_attributes;
    const RmJobProgress progress = pdev_.progress;
    // Only EXPECT can be used here, because ASSERT needs a function that returns void.
    EXPECT_EQ(RmJobInfoCreate(&pdev_), 0);
    pdev_.job_attributes = a;
    // The staple and punch tests pass pdev_.progress itself as p, and the assignment is then a
    // harmless copy onto itself.
    pdev_.progress = p;
    EXPECT_EQ(RmJobInfoSetJob(&pdev_), 0);
    auto lines = Lines();
    pdev_.job_attributes = attributes;
    pdev_.progress = progress;
    return lines;
  }
  // Without the mark a whole line has to match; with it, no line may begin with the rest of the
  // text.
  void ExpectLine(const std::vector<std::string>& lines, const std::string& line) {
    if (line[0] == '!') {
      for (const auto& l : lines) EXPECT_NE(l.rfind(line.substr(1), 0), 0u) << l;
    } else {
      EXPECT_TRUE(Has(lines, line)) << line;
    }
  }
};

TEST_F(RmJobInfoItemTest, StaplePositions) {
  // Codes that differ by 4096 give the same text: 257 and 4353 are both TOPDUAL. The four QUAD
  // codes are tested without such a partner. Values between the known ones, such as 258 and 4354,
  // produce no line, and neither does 0.
  const std::pair<DWORD, const char*> cases[] = {{257, "STAPLEEX=TOPDUAL"},
                                                 {4353, "STAPLEEX=TOPDUAL"},
                                                 {259, "STAPLEEX=TOPLEFT"},
                                                 {4355, "STAPLEEX=TOPLEFT"},
                                                 {260, "STAPLEEX=TOPRIGHT"},
                                                 {4356, "STAPLEEX=TOPRIGHT"},
                                                 {514, "STAPLEEX=BOTTOMDUAL"},
                                                 {4610, "STAPLEEX=BOTTOMDUAL"},
                                                 {515, "STAPLEEX=BOTTOMLEFT"},
                                                 {4611, "STAPLEEX=BOTTOMLEFT"},
                                                 {516, "STAPLEEX=BOTTOMRIGHT"},
                                                 {4612, "STAPLEEX=BOTTOMRIGHT"},
                                                 {771, "STAPLEEX=LEFTDUAL"},
                                                 {4867, "STAPLEEX=LEFTDUAL"},
                                                 {1028, "STAPLEEX=RIGHTDUAL"},
                                                 {5124, "STAPLEEX=RIGHTDUAL"},
                                                 {2313, "STAPLEEX=TOPQUAD"},
                                                 {2570, "STAPLEEX=BOTTOMQUAD"},
                                                 {2827, "STAPLEEX=LEFTQUAD"},
                                                 {3084, "STAPLEEX=RIGHTQUAD"},
                                                 {0, "!STAPLEEX"},
                                                 {258, "!STAPLEEX"},
                                                 {4354, "!STAPLEEX"},
                                                 {5125, "!STAPLEEX"}};
  for (const auto& [code, line] : cases) {
    SCOPED_TRACE(code);
    JobAttributes a = pdev_.job_attributes;
    // Asks for the extended items; JobLevelWords shows that ORIENTATION is missing without it.
    a.job_info_extension = 1;
    a.staple_code = code;
    ExpectLine(JobLines(a, pdev_.progress), line);
  }
}

TEST_F(RmJobInfoItemTest, PunchHolesAndLocations) {
  struct Case {
    DWORD holes, code;
    const char* line;
  };
  // An unknown hole value still prints a line, with UNKNOWN. An unknown location code only drops
  // the location part. Adding 4096 does not help here as it does for staples: 4353 gives no
  // location, although 257 gives TOP.
  const Case cases[] = {{0, 257, "PUNCHEX=HOLES[TWO]:LOCATION[TOP]"},
                        {1, 514, "PUNCHEX=HOLES[FOUR]:LOCATION[BOTTOM]"},
                        {2, 771, "PUNCHEX=HOLES[THREE]:LOCATION[LEFT]"},
                        {3, 1028, "PUNCHEX=HOLES[COIL]:LOCATION[RIGHT]"},
                        {4, 0, "PUNCHEX=HOLES[UNKNOWN]"},
                        {0, 258, "PUNCHEX=HOLES[TWO]"},
                        {1, 4353, "PUNCHEX=HOLES[FOUR]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    JobAttributes a = pdev_.job_attributes;
    a.job_info_extension = 1;
    a.punch_in_menu = 1;
    a.punch_holes = c.holes;
    a.punch_code = c.code;
    ExpectLine(JobLines(a, pdev_.progress), c.line);
  }
}

TEST_F(RmJobInfoItemTest, StoredJobTypes) {
  struct Case {
    DWORD job_type;
    bool fax_delayed;
    const char* line;
  };
  // The fax type and the unlisted value 6 both fall back to IMMEDIATE. The last case shows the
  // priority: a delayed fax wins over the secure job type and gives DELAY.
  const Case cases[] = {{kRmJobTypeNormal, false, "STOREDJOBTYPE=IMMEDIATE"},
                        {kRmJobTypeSecure, false, "STOREDJOBTYPE=SECURITY"},
                        {kRmJobTypeSample, false, "STOREDJOBTYPE=PROOF"},
                        {kRmJobTypeMailbox, false, "STOREDJOBTYPE=PERSONALBOX"},
                        {kRmJobTypeFax, false, "STOREDJOBTYPE=IMMEDIATE"},
                        {kRmJobTypeDelayed, false, "STOREDJOBTYPE=DELAY"},
                        {6, false, "STOREDJOBTYPE=IMMEDIATE"},
                        {kRmJobTypeSecure, true, "STOREDJOBTYPE=DELAY"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    JobAttributes a = pdev_.job_attributes;
    a.job_type = c.job_type;
    RmJobProgress p = pdev_.progress;
    // Both fax fields are switched together, so the cases do not show what one of them does
    // without the other.
    p.fax_mode = c.fax_delayed;
    p.fax_delayed = c.fax_delayed;
    ExpectLine(JobLines(a, p), c.line);
  }
}

TEST_F(RmJobInfoItemTest, BindingMargins) {
  // Unlike an unknown staple code, which removes its line, a binding value past 4 keeps the line
  // and prints UNKNOWN. 0 is a known value and prints OFF.
  const std::pair<DWORD, const char*> cases[] = {{0, "BINDMARGIN=OFF"},    {1, "BINDMARGIN=LEFT"},
                                                 {2, "BINDMARGIN=RIGHT"},  {3, "BINDMARGIN=TOP"},
                                                 {4, "BINDMARGIN=BOTTOM"}, {5, "BINDMARGIN=UNKNOWN"}};
  for (const auto& [binding, line] : cases) {
    SCOPED_TRACE(line);
    JobAttributes a = pdev_.job_attributes;
    a.job_info_extension = 1;
    RmJobProgress p = pdev_.progress;
    p.binding = binding;
    ExpectLine(JobLines(a, p), line);
  }
}

TEST(RmJobInfoHelpersTest, UelAndAnsiCopy) {
  char buffer[16] = {};
  // The result is the number of bytes written: the escape character plus the eight characters
  // after it.
  EXPECT_EQ(RmWriteUel(buffer), 9);
  EXPECT_EQ(std::string(buffer, 9), "\x1B%-12345X");
  EXPECT_EQ(RmCopyWideAsAnsiText(buffer, sizeof(buffer), u"@PJL EOJ\n"), 9);
  EXPECT_STREQ(buffer, "@PJL EOJ\n");
  // The nine characters do not fit into 4 bytes, and this is reported with -320. A null source has
  // its own code, -340, even with the same small size.
  EXPECT_EQ(RmCopyWideAsAnsiText(buffer, 4, u"@PJL EOJ\n"), -320);
  EXPECT_EQ(RmCopyWideAsAnsiText(buffer, 4, nullptr), -340);
  RmPDEV bare = qvtest::MakePdev(nullptr);
  EXPECT_EQ(RmJobInfoAddPage(&bare, 0), 0);  // no collector: nothing to do
  // A null collector yields 0 bytes, and the null pointer for the continuation flag is accepted in
  // that case.
  EXPECT_EQ(RmJobInfoFormatLines(nullptr, buffer, 16, nullptr), 0u);
}

}  // namespace
