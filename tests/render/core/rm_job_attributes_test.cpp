/*
 * Checks how numbered and named driver settings, plugin keywords and plugin answers become the
 * fields of JobAttributes. A test changes the fake settings manager or the plugin, calls Build,
 * and looks at the return value or the resulting fields. The constructor supplies settings that
 * build successfully, so each case changes just what it is about. Tests that run several cases on
 * one fixture have to put the settings back in between.
 */
#include "render/core/job/rm_job_attributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/core/rm_settings.h"
#include "rm_test_util.h"

namespace {

// Plugin whose answers about the job come from plain members, so a case can change them between
// builds.
class JobPlugin : public qvtest::FakePluginPdev {
 public:
  std::string owner_text;
  bool hidden_watermark = false;
  // The buffer is taken to hold 256 bytes including the terminator; snprintf cuts longer text and
  // still terminates it.
  void GetJobOwnerText(char* out) override { std::snprintf(out, 256, "%s", owner_text.c_str()); }
  bool HasHiddenWatermarkInfo() override { return hidden_watermark; }
};

// The members are public because the lambdas in ValueMaps reach them through a reference to this
// base class, which protected access would not allow from a derived test.
class RmJobAttributesTest : public testing::Test {
 public:
  // The manager is linked to the plugin before MakePdev receives the plugin, so the device is
  // built on a complete chain.
  RmJobAttributesTest() {
    plugin_.manager = &manager_;
    pdev_ = qvtest::MakePdev(&plugin_);
    // A plain job: automatic colour, simplex, one page per sheet.
    manager_.ints = {{270, 0}, {16, 1}, {295, 1}, {321, 0}, {332, 0}, {12, 1}, {18, 0}, {8206, 0}};
  }
  // Clears the attributes and sets up the settings cache again before each build, so that neither
  // a field nor a setting from an earlier build carries over. Returns 0 on success and -1 when a
  // value is refused.
  int Build() {
    attributes_ = JobAttributes{};
    RmDdmInitCache(&pdev_, false);
    return RmBuildJobAttributes(&attributes_, &pdev_, kRmPdlVersionMax, &devmode_, nullptr);
  }
  // Declared before the plugin that points to it, so it is destroyed after it.
  qvtest::FakeDdmManager manager_;
  JobPlugin plugin_;
  RmPDEV pdev_{};
  DEVMODEW devmode_{};
  JobAttributes attributes_{};
};

TEST_F(RmJobAttributesTest, UnknownValuesFailTheBuild) {
  // Shows that the starting settings build, so a -1 below comes from the one value changed.
  ASSERT_EQ(Build(), 0);
  const struct {
    WORD id;
    int value;
  } bad[] = {{295, 6}, {270, 10}, {16, 4}, {321, 3}, {332, 3}};
  for (const auto& b : bad) {
    // Each bad value is put in alone and the old one restored, since a leftover would make the
    // next build fail for the wrong reason.
    const int before = manager_.ints[b.id];
    manager_.ints[b.id] = b.value;
    EXPECT_EQ(Build(), -1) << b.id;
    manager_.ints[b.id] = before;
  }
  // The poster size in 296 counts once 321 is 1, so both are set to have the size refused.
  manager_.ints[321] = 1;
  manager_.ints[296] = 5;
  EXPECT_EQ(Build(), -1);
  EXPECT_EQ(RmBuildJobAttributes(&attributes_, &pdev_, kRmPdlVersionMax + 1, &devmode_, nullptr), -1);
  EXPECT_EQ(RmBuildJobAttributes(&attributes_, &pdev_, kRmPdlVersionMin, nullptr, nullptr), -1);
}

// Every code of the colour mode (270), the duplex (16) and the poster size
// (296): the attribute it gives, or -1 for the build.
TEST_F(RmJobAttributesTest, EveryColourDuplexAndPosterCode) {
  // Runs one setting through its codes and then restores it. A negative expectation means that
  // Build must fail, and the attribute is not read in that case.
  const auto check = [this](WORD id, const std::vector<std::pair<int, int>>& cases,
                            const std::function<int(const JobAttributes&)>& attribute) {
    const int before = manager_.ints[id];
    for (const auto& [code, expected] : cases) {
      SCOPED_TRACE(std::to_string(id) + " = " + std::to_string(code));
      manager_.ints[id] = code;
      if (expected < 0) {
        EXPECT_EQ(Build(), -1);
      } else {
        ASSERT_EQ(Build(), 0);
        EXPECT_EQ(attribute(attributes_), expected);
      }
    }
    manager_.ints[id] = before;
  };
  // Codes 4 to 9 are accepted and give 0, the same as code 0, while 10 and -1 fail. Code 3 gives 2
  // here because setting 1289 is absent; ValueMaps covers the other outcome.
  check(270, {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, -1}, {-1, -1}},
        [](const JobAttributes& a) { return static_cast<int>(a.color_mode); });
  check(16, {{1, 1}, {2, 2}, {3, 2}, {0, -1}, {4, -1}}, [](const JobAttributes& a) { return int{a.duplex}; });
  manager_.ints[321] = 1;
  // The accepted codes are 2, 3 and 4 times 257: 514, 771 and 1028. A neighbour such as 513 fails
  // the build.
  check(296, {{514, 2}, {771, 3}, {1028, 4}, {513, -1}, {1, -1}, {0, -1}},
        [](const JobAttributes& a) { return a.poster_columns == a.poster_rows ? int{a.poster_columns} : -2; });
}

// Each case pairs a change of the settings with a condition on the attributes. Several come in
// pairs where one further setting reverses the result, such as colour 3 with and without 1289.
TEST_F(RmJobAttributesTest, ValueMaps) {
  struct Case {
    const char* name;
    std::function<void(RmJobAttributesTest&)> set;
    std::function<bool(const JobAttributes&)> check;
  };
  const std::vector<Case> cases = {
      {"poster 3x3",
       [](auto& t) {
         t.manager_.ints[321] = 1;
         t.manager_.ints[296] = 771;
       },
       [](const JobAttributes& a) { return a.poster == 1 && a.poster_columns == 3 && a.poster_rows == 3; }},
      {"colour 3 without 1289", [](auto& t) { t.manager_.ints[270] = 3; },
       [](const JobAttributes& a) { return a.color_mode == 2; }},
      {"colour 3 with 1289",
       [](auto& t) {
         t.manager_.ints[270] = 3;
         t.manager_.ints[1289] = 1;
       },
       [](const JobAttributes& a) { return a.color_mode == 0; }},
      {"duplex 3", [](auto& t) { t.manager_.ints[16] = 3; }, [](const JobAttributes& a) { return a.duplex == 2; }},
      {"driver collation",
       [](auto& t) {
         t.manager_.ints[12] = 2;
         t.manager_.ints[18] = 1;
       },
       [](const JobAttributes& a) { return a.driver_collation == 1 && a.keep_pages == 1; }},
      {"device collates",
       [](auto& t) {
         // The settings are those of the previous case plus 8206, which hands collation to the
         // device: collate stays 1, but the driver neither collates nor keeps pages.
         t.manager_.ints[12] = 2;
         t.manager_.ints[18] = 1;
         t.manager_.ints[8206] = 1;
       },
       [](const JobAttributes& a) { return a.driver_collation == 0 && a.keep_pages == 0 && a.collate == 1; }},
      {"secure print", [](auto& t) { t.plugin_.owner_text = "SecurePrint"; },
       [](const JobAttributes& a) { return a.job_type == kRmJobTypeSecure; }},
      {"unknown job type", [](auto& t) { t.plugin_.owner_text = "Other"; },
       [](const JobAttributes& a) { return a.job_type == 0; }},
      {"hidden watermark defers",
       [](auto& t) {
         t.manager_.ints[1339] = 1;
         t.plugin_.hidden_watermark = true;
       },
       [](const JobAttributes& a) {
         return a.hidden_watermark == 1 && a.deferred_job_start == 1 && a.keep_pages == 1;
       }},
      {"slip sheet copy",
       [](auto& t) {
         t.manager_.ints[1313] = 1;
         t.manager_.ints[441] = 1;
       },
       [](const JobAttributes& a) { return a.slip_sheet == 2; }},
      {"dual colour blue",
       [](auto& t) {
         t.manager_.Set("DualColorPrint", "On");
         t.manager_.Set("OutputColor", "DualColorBlue");
       },
       [](const JobAttributes& a) { return a.dual_color == 2 && a.dual_color_on == 1; }},
      {"2-up clears the single-page flag",
       [](auto& t) {
         // With 295 at 2 the value 267 in 262 has no effect; the next case sets 262 alone and gets
         // the flag.
         t.manager_.ints[295] = 2;
         t.manager_.ints[262] = 267;
       },
       [](const JobAttributes& a) { return a.single_page_layout == 0 && a.output_size_267 == 0; }},
      {"output size 267", [](auto& t) { t.manager_.ints[262] = 267; },
       [](const JobAttributes& a) { return a.output_size_267 == 1; }},
      {"booklet finishing",
       [](auto& t) {
         // The finishing result draws on numbered settings and a plugin keyword together, and the
         // threshold of 20 passes through unchanged.
         t.manager_.ints[321] = 2;
         t.manager_.ints[446] = 1;
         t.manager_.ints[1328] = 1;
         t.manager_.ints[4364] = 20;
         t.plugin_.keywords["*CapSupport_VJCL_BKTP:"] = "True";
       },
       [](const JobAttributes& a) {
         return a.booklet == 1 && a.booklet_finishing == 1 && a.deferred_job_start == 1 && a.booklet_threshold == 20;
       }},
      {"interposer by PDL",
       [](auto& t) {
         t.plugin_.keywords["*CapSupport_INTERPOSER_BY_PDL:"] = "True";
         t.manager_.ints[404] = 1;
         t.manager_.ints[1340] = 1;
         t.manager_.ints[407] = 7;
       },
       [](const JobAttributes& a) { return a.interposer_mode == 2 && a.cover_tray == 7; }},
      {"form overlay with a form name",
       [](auto& t) {
         t.manager_.ints[339] = 1;
         t.manager_.texts[340] = u"LETTER";
       },
       [](const JobAttributes& a) { return a.form_overlay == 1; }},
      {"form overlay without a form name", [](auto& t) { t.manager_.ints[339] = 1; },
       [](const JobAttributes& a) { return a.form_overlay == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The numbered settings start out filled, so they are copied and put back whole. The texts,
    // named settings and plugin answers start out empty and are simply cleared after the case.
    const auto ints = manager_.ints;
    c.set(*this);
    ASSERT_EQ(Build(), 0);
    EXPECT_TRUE(c.check(attributes_));
    manager_.ints = ints;
    manager_.texts.clear();
    manager_.current_.clear();
    plugin_.owner_text.clear();
    plugin_.hidden_watermark = false;
    plugin_.keywords.clear();
  }
}

// The staple and punch codes are resolved from the orientation, the page layout, the staple menu
// and the paper, but only while the extension setting is on. The same inputs are built first
// without it and then with it.
TEST_F(RmJobAttributesTest, ExtendedStapleAndPunchCodes) {
  manager_.ints[326] = 774;
  manager_.ints[344] = 1542;
  manager_.Set("Orientation", "Landscape");
  manager_.Set("MultipleUp", "2Up");
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(attributes_.staple_code, 0);  // without the extension nothing is resolved
  EXPECT_EQ(attributes_.punch_code, 0);
  manager_.Set("pfsst_PJLJobInfoCommentExtention", "On");
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(attributes_.staple_code, 259);  // landscape turned by 2-up counts as portrait
  EXPECT_EQ(attributes_.punch_code, 514);
  EXPECT_EQ(attributes_.mixed_size_fit, 1u);
  struct Case {
    int code;
    const char* menu;
    const char* paper;
    const char* orientation;
    int expected;
  };
  // The same code can resolve differently: 1542 with Staple2 gives 771 on A3 portrait and 514 on
  // A4 landscape. With the menu text Other it stays 1542, and 514 with Staple1 also comes back
  // unchanged.
  const Case cases[] = {
      {1542, "Staple2", "A3", "Portrait", 771},     {1542, "Staple2", "A4", "Landscape", 514},
      {1799, "Staple4", "A4", "Portrait", 2313},    {5638, "Stapless2", "B4", "Portrait", 4867},
      {5895, "Stapless1", "A4", "Landscape", 4611}, {1542, "Other", "A4", "Portrait", 1542},
      {514, "Staple1", "A4", "Portrait", 514},
  };
  for (const Case& c : cases) {
    manager_.ints[326] = c.code;
    manager_.Set("StapleInMenu", c.menu);
    manager_.Set("MixPageSize_RM", c.paper);
    manager_.Set("Orientation", c.orientation);
    // Removes the 2-up layout set earlier, which would turn the orientation and make a landscape
    // case count as portrait.
    manager_.Remove("MultipleUp");
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(attributes_.staple_code, c.expected) << c.code << " " << c.menu;
  }
}

}  // namespace
