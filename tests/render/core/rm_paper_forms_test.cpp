// Paper forms: the page form from the paper's record, the description's
// dimension, a custom size or the default paper; the output form; the
// landscape turn; and the printable area GDIINFO and GetSurfaceSize report.
#include "render/core/rm_paper_forms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "render/core/rm_lifecycle.h"
#include "render/core/rm_settings.h"
#include "rm_test_util.h"
#include "support/description_test_util.h"
#include "support/devdata_writer.h"
#include "support/forms_printer_util.h"

namespace qvtest {
namespace {

using devdata::Pair;

// A manager that also hands out a public devmode.
class DevmodeManager : public FakeDdmManager {
 public:
  DEVMODEW dm{};
  DEVMODEW* GetPublicDevmode() override { return &dm; }
};

// A plug-in PDEV with the description's paper facts.
class PaperPlugin : public FakePluginPdev {
 public:
  WORD paper_id = 0;
  std::string keyword;
  std::map<std::string, std::u16string> form_names;
  std::map<std::string, std::pair<LONG, LONG>> dimensions;  // 1/1000 mm
  WORD default_id = 9;
  std::string default_keyword = "A4";
  WORD output_id = 0;
  std::string output_keyword;

  bool GetPaperSizeName(char* out) override { return Copy(keyword, out); }
  WORD GetDefaultPaperSizeId(char* out, DWORD) override {
    Copy(default_keyword, out);
    return default_id;
  }
  bool GetFormName(const char* key, WCHAR* out) override {
    auto it = form_names.find(key);
    if (it == form_names.end()) return false;
    std::memcpy(out, it->second.c_str(), (it->second.size() + 1) * sizeof(WCHAR));
    return true;
  }
  bool GetPaperDimension(const char* key, LONG* w, LONG* h) override {
    auto it = dimensions.find(key);
    if (it == dimensions.end()) return false;
    *w = it->second.first;
    *h = it->second.second;
    return true;
  }
  bool GetOutputPaperSizeName(char* out) override { return Copy(output_keyword, out); }
  bool GetOutputPaperDimension(const char* key, LONG* w, LONG* h) override { return GetPaperDimension(key, w, h); }
  WORD GetPaperSizeId() override { return paper_id; }
  WORD GetOutputPaperSizeId() override { return output_id; }

 private:
  static bool Copy(const std::string& text, char* out) {
    if (text.empty()) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
  }
};

LONG Form(LONG tenths) { return RmTenthsToForm(tenths); }

class RmPaperFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    printer = InstallSamplePrinter();
    manager.ints[20] = 600;
    manager.ints[262] = 267;  // the output paper is the page's
    manager.dm.dmOrientation = DMORIENT_PORTRAIT;
    plugin.manager = &manager;
    pdev = MakePdev(&plugin);
    pdev.printer = printer;

    Pair pair;
    // A4 (fixed): margins 42, printable at most 2016 x 2886.
    pair.Add(17, 1, pair.SizePair(2100, 2970, 2100, 2970));
    pair.Add(17, 2, pair.SizePair(42, 42, 42, 42));
    pair.Add(17, 3, pair.SizePair(2016, 2886, 2016, 2886));
    pair.Add(10, 9, pair.Paper("A4", 9, 1, 2, 3));
    // A5 (fixed): margins 40, printable at most 1199 x 2000.
    pair.Add(17, 4, pair.SizePair(1480, 2100, 1480, 2100));
    pair.Add(17, 5, pair.SizePair(40, 40, 40, 40));
    pair.Add(17, 6, pair.SizePair(1000, 1500, 1199, 2000));
    pair.Add(10, 11, pair.Paper("A5", 11, 4, 5, 6));
    // The custom-size record: 90 x 140 to 300 x 450 mm, margins 40.
    pair.Add(17, 7, pair.SizePair(900, 1400, 3000, 4500));
    pair.Add(17, 8, pair.SizePair(40, 40, 40, 40));
    pair.Add(17, 9, pair.SizePair(100, 100, 2900, 4400));
    pair.Add(10, 262, pair.Paper("Custom", 0, 7, 8, 9, 0xFFFF));
    const auto [ddd, cdd] = pair.Build();
    WriteWindowsFile(u"C:\\drv\\paper.ddd", ddd);
    WriteWindowsFile(u"C:\\drv\\paper.cdd", cdd);
    ASSERT_EQ(RmOpenDeviceData(u"C:\\drv\\paper.ddd", 0, &a, &b), 0);
    pdev.data_a = &a;
    pdev.data_b = &b;
    plugin.dimensions["A4"] = {210000, 297000};
    plugin.dimensions["A5"] = {148000, 210000};
    plugin.form_names["A4"] = u"A4";
    plugin.form_names["A5"] = u"A5";
  }
  void TearDown() override {
    RmFreeFormRecords(&pdev);
    RmCloseDeviceDataFile(&b);
    RmCloseDeviceDataFile(&a);
  }
  void Refresh() { RmDdmInitCache(&pdev, false); }
  // The forms of the paper `id` of the description's `keyword`.
  bool SetupPaper(WORD id, const char* keyword) {
    plugin.paper_id = id;
    plugin.keyword = keyword;
    return RmSetupForms(&pdev) == 1;
  }

  DevmodeManager manager;
  PaperPlugin plugin;
  RmPDEV pdev{};
  RmDeviceDataFile a{}, b{};
  HANDLE printer = nullptr;
};

TEST_F(RmPaperFormsTest, ThePapersRecordGivesTheFormItsCentredMargins) {
  const struct {
    WORD id;
    const char* keyword;
    LONG width, height;             // 0.1 mm
    LONG left, top, right, bottom;  // margins, 0.1 mm
  } cases[] = {
      {9, "A4", 2100, 2970, 42, 42, 42, 42},
      // 1480 is 20 mm more than 40 + 1199 + 40: the side margins share the
      // rest, the left one rounded up; likewise top and bottom.
      {11, "A5", 1480, 2100, 141, 50, 140, 50},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetupPaper(c.id, c.keyword)) << c.keyword;
    const RmForm& form = pdev.form;
    EXPECT_EQ(form.width, RmMicronsToForm(c.width * 100)) << c.keyword;
    EXPECT_EQ(form.left, Form(c.left)) << c.keyword;
    EXPECT_EQ(form.top, Form(c.top)) << c.keyword;
    EXPECT_EQ(form.right, Form(c.width - c.right)) << c.keyword;
    EXPECT_EQ(form.bottom, Form(c.height - c.bottom)) << c.keyword;
    ASSERT_NE(form.paper_record, nullptr);
    EXPECT_EQ(form.paper_record->id, c.id);
    EXPECT_EQ(plat::ToUtf8(form.form_name), c.keyword);
    // Output paper 267 with a fixed-size page paper: a copy of the page form.
    EXPECT_EQ(pdev.output_form.left, form.left);
    EXPECT_EQ(pdev.output_form.width, form.width);
    ASSERT_NE(pdev.output_form.paper_record, nullptr);
    EXPECT_NE(pdev.output_form.paper_record, form.paper_record);  // a handle of its own
    EXPECT_EQ(pdev.output_form.created, 0u);
  }
}

TEST_F(RmPaperFormsTest, LandscapeTurnsThePageFormOnly) {
  plugin.paper_id = 11;
  plugin.keyword = "A5";
  manager.dm.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(RmSetupForms(&pdev), 1);
  const RmForm& form = pdev.form;
  EXPECT_EQ(form.landscape, 1u);
  EXPECT_EQ(form.width, RmMicronsToForm(210000));
  EXPECT_EQ(form.height, RmMicronsToForm(148000));
  EXPECT_EQ(form.left, Form(50));                                   // the old top
  EXPECT_EQ(form.top, RmMicronsToForm(148000) - Form(1480 - 140));  // old width - old right
  EXPECT_EQ(form.right, Form(2100 - 50));                           // the old bottom
  EXPECT_EQ(pdev.output_form.landscape, 0u);
  EXPECT_EQ(pdev.output_form.width, RmMicronsToForm(148000));
}

TEST_F(RmPaperFormsTest, ACustomSizeAddsTheUserPaperUnitsRest) {
  manager.dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
  plugin.paper_id = 256;
  plugin.keywords["*RMUserPaperUnit:"] = "4";
  const struct {
    short width, length;
    LONG right, bottom;  // margins
  } cases[] = {{1000, 1480, 40, 40}, {1002, 1481, 42, 41}};
  for (const auto& c : cases) {
    manager.dm.dmPaperWidth = c.width;
    manager.dm.dmPaperLength = c.length;
    ASSERT_EQ(RmSetupForms(&pdev), 1);
    const RmForm& form = pdev.form;
    EXPECT_EQ(form.width, Form(c.width));
    EXPECT_EQ(form.left, Form(40));
    EXPECT_EQ(form.right, Form(c.width - c.right)) << c.width;
    EXPECT_EQ(form.bottom, Form(c.length - c.bottom)) << c.width;
    ASSERT_NE(form.paper_record, nullptr);
    EXPECT_EQ(form.paper_record->id, 262);
    // The output paper of a custom page is the default paper, which holds it.
    ASSERT_NE(pdev.output_form.paper_record, nullptr);
    EXPECT_EQ(pdev.output_form.paper_record->id, 9);
    EXPECT_EQ(pdev.output_form.created, 1u);
    EXPECT_EQ(pdev.output_form.width, form.width);
  }
  // Without the unit keyword the custom form cannot be made: the default paper.
  plugin.keywords.clear();
  ASSERT_EQ(RmSetupForms(&pdev), 1);
  EXPECT_EQ(pdev.form.width, Form(2100));
  EXPECT_EQ(pdev.form.left, Form(42));
  EXPECT_EQ(pdev.form.paper_record, nullptr);
  EXPECT_EQ(pdev.form.created, 1u);
  // Without a default paper record the forms fail.
  plugin.default_id = 70;
  EXPECT_EQ(RmSetupForms(&pdev), 0);
}

TEST_F(RmPaperFormsTest, AnOutputPaperOfItsOwnIsCentredOnItsDimension) {
  plugin.paper_id = 9;
  plugin.keyword = "A4";
  manager.ints[262] = 11;
  plugin.output_id = 11;
  plugin.output_keyword = "A5";
  ASSERT_EQ(RmSetupForms(&pdev), 1);
  const RmForm& out = pdev.output_form;
  EXPECT_EQ(out.width, RmMicronsToForm(148000));
  EXPECT_EQ(out.left, Form(141));
  ASSERT_NE(out.paper_record, nullptr);
  EXPECT_EQ(out.paper_record->id, 11);
  EXPECT_EQ(std::u16string(out.form_name), u"A5");
  EXPECT_EQ(std::string(out.paper_keyword), "A5");
}

TEST_F(RmPaperFormsTest, ThePrintableAreaOfANamedFormMovesItsMarginsForGdiOnly) {
  plugin.paper_id = 11;
  plugin.keyword = "A5";
  ASSERT_EQ(RmSetupForms(&pdev), 1);
  // The record's margins are 40; 1480 - 80 is more than the 1199 maximum.
  RmPrintableArea surface{};
  ASSERT_EQ(RmComputePrintableArea(&pdev, true, &surface), 1);
  EXPECT_EQ(surface.width, 1199);
  EXPECT_EQ(surface.height, 2000);
  EXPECT_EQ(surface.paper_width, 1480);
  RmPrintableArea gdi{};
  ASSERT_EQ(RmComputePrintableArea(&pdev, false, &gdi), 1);
  EXPECT_EQ(gdi.width, 1199);
  EXPECT_EQ(gdi.left, 140);  // (1480 - 1199) / 2
  EXPECT_EQ(gdi.top, 40);    // the bottom margin
  RmPaperValues v{};
  ASSERT_TRUE(RmReadPaperValues(pdev.form.paper_record, &v));
  EXPECT_EQ(v.left, 140);  // kept in the record
  EXPECT_EQ(v.top, 50);

  manager.ints[383] = 1;  // no margins
  Refresh();
  ASSERT_EQ(RmComputePrintableArea(&pdev, false, &gdi), 1);
  EXPECT_EQ(gdi.width, 1480);
  EXPECT_EQ(gdi.left, 0);
  // A form name the spooler does not know fails.
  plugin.form_names["A5"] = u"No Such Form";
  EXPECT_EQ(RmComputePrintableArea(&pdev, false, &gdi), 0);
}


// The sample printer's own pair: its papers are fixed sizes with margins of
// 4.2 mm all round, its custom-size record spans 98 x 148 mm to 297 x 431.8 mm.
class SamplePaperFormsTest : public RmPaperFormsTest {
 protected:
  void SetUp() override {
    RmPaperFormsTest::SetUp();
    RmCloseDeviceDataFile(&b);
    RmCloseDeviceDataFile(&a);
    a = RmDeviceDataFile{};
    b = RmDeviceDataFile{};
    ASSERT_EQ(RmOpenDeviceData(SampleWindowsFile("qvsample.ddd").c_str(), 0, &a, &b), 0);
    plugin.dimensions["Letter"] = {215900, 279400};
    plugin.dimensions["A3"] = {297000, 420000};
    plugin.form_names["Letter"] = u"Letter";
    plugin.form_names["A3"] = u"A3";
  }
};

TEST_F(SamplePaperFormsTest, FixedPapersHaveTheirSizeAndMarginsOf42) {
  const struct {
    WORD id;
    const char* keyword;
    LONG width, height;                  // 0.1 mm
    LONG printable_width, printable_height;
  } cases[] = {
      {9, "A4", 2100, 2970, 2016, 2886},
      {1, "Letter", 2159, 2794, 2075, 2710},
      {8, "A3", 2970, 4200, 2886, 4116},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetupPaper(c.id, c.keyword)) << c.keyword;
    const RmForm& form = pdev.form;
    EXPECT_EQ(form.width, RmMicronsToForm(c.width * 100)) << c.keyword;
    EXPECT_EQ(form.height, RmMicronsToForm(c.height * 100)) << c.keyword;
    EXPECT_EQ(form.left, Form(42)) << c.keyword;
    EXPECT_EQ(form.top, Form(42)) << c.keyword;
    EXPECT_EQ(form.right, Form(c.width - 42)) << c.keyword;
    EXPECT_EQ(form.bottom, Form(c.height - 42)) << c.keyword;
    ASSERT_NE(form.paper_record, nullptr) << c.keyword;
    EXPECT_EQ(form.paper_record->id, c.id);
    RmPaperValues v{};
    ASSERT_TRUE(RmReadPaperValues(form.paper_record, &v));
    EXPECT_FALSE(v.custom) << c.keyword;
    EXPECT_EQ(v.max_width, c.width) << c.keyword;
    EXPECT_EQ(v.max_height, c.height) << c.keyword;
    EXPECT_EQ(v.min_print_width, c.printable_width) << c.keyword;
    EXPECT_EQ(v.max_print_height, c.printable_height) << c.keyword;
    for (bool for_surface : {true, false}) {
      RmPrintableArea area{};
      ASSERT_EQ(RmComputePrintableArea(&pdev, for_surface, &area), 1) << c.keyword;
      EXPECT_EQ(area.paper_width, c.width) << c.keyword;
      EXPECT_EQ(area.paper_height, c.height) << c.keyword;
      EXPECT_EQ(area.width, c.printable_width) << c.keyword;
      EXPECT_EQ(area.height, c.printable_height) << c.keyword;
      EXPECT_EQ(area.left, 42) << c.keyword;
      EXPECT_EQ(area.top, 42) << c.keyword;
    }
  }
}

TEST_F(SamplePaperFormsTest, TheCustomSizeRecordSpansItsRange) {
  RmDataRecord* record = nullptr;
  ASSERT_EQ(RmFindPaperRecord(&a, &b, 262, &record), kRmDataOk);
  RmPaperValues v{};
  ASSERT_TRUE(RmReadPaperValues(record, &v));
  RmFreeDataRecord(&record, -1);
  EXPECT_TRUE(v.custom);
  EXPECT_EQ(v.width, 980);
  EXPECT_EQ(v.height, 1480);
  EXPECT_EQ(v.max_width, 2970);
  EXPECT_EQ(v.max_height, 4318);
  EXPECT_EQ(v.left, 42);
  EXPECT_EQ(v.bottom, 42);
  EXPECT_EQ(v.min_print_width, 896);
  EXPECT_EQ(v.min_print_height, 1396);
  EXPECT_EQ(v.max_print_width, 2886);
  EXPECT_EQ(v.max_print_height, 4234);

  // A custom page of 150 x 200 mm keeps the custom-size record and its
  // margins; the default paper (A4) holds it and is the output paper.
  manager.dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
  manager.dm.dmPaperWidth = 1500;
  manager.dm.dmPaperLength = 2000;
  plugin.paper_id = 256;
  plugin.keywords["*RMUserPaperUnit:"] = "1";
  ASSERT_EQ(RmSetupForms(&pdev), 1);
  const RmForm& form = pdev.form;
  EXPECT_EQ(form.width, Form(1500));
  EXPECT_EQ(form.left, Form(42));
  EXPECT_EQ(form.right, Form(1500 - 42));
  EXPECT_EQ(form.bottom, Form(2000 - 42));
  ASSERT_NE(form.paper_record, nullptr);
  EXPECT_EQ(form.paper_record->id, 262);
  ASSERT_NE(pdev.output_form.paper_record, nullptr);
  EXPECT_EQ(pdev.output_form.paper_record->id, 9);
  EXPECT_EQ(pdev.output_form.width, form.width);

  // A custom page larger than A4 (250 x 400 mm) leaves on an A4 form.
  manager.dm.dmPaperWidth = 2500;
  manager.dm.dmPaperLength = 4000;
  ASSERT_EQ(RmSetupForms(&pdev), 1);
  EXPECT_EQ(pdev.form.width, Form(2500));
  EXPECT_EQ(pdev.output_form.width, Form(2100));
  EXPECT_EQ(pdev.output_form.height, Form(2970));
  EXPECT_EQ(pdev.output_form.left, Form(42));
  ASSERT_NE(pdev.output_form.paper_record, nullptr);
  EXPECT_EQ(pdev.output_form.paper_record->id, 9);
}

}  // namespace
}  // namespace qvtest
