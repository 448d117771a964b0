/*
 * Checks the helpers that turn paper sizes into user-visible text, driver paper numbers,
 * edge-to-edge modes, pixel scales and data sizes. The text tests install a printer whose string
 * library holds the templates and set the locale first, since the measuring system decides between
 * millimetres and inches. The paper number tests use an in-memory model instead and cover both
 * directions over the same lists. Most tables sit on the edges of a rule, where truncation, range
 * limits or missing data change the result.
 */
#include "settings/paper_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "common/resource_handler.h"
#include "devmodel/dxd_loader.h"
#include "platform/gdi.h"
#include "support/fake_model.h"
#include "support/forms_printer_util.h"

namespace Qvpf {
namespace {

TEST(IsLetterPaperRegion, TheRangesOfCountryCodes) {
  // The codes sit on both sides of each range's edge: 54 and 56 count as letter countries but 55
  // does not, and 593 is a gap between 592 and 594.
  const std::map<int, bool> cases = {{1, true},    {2, true},    {3, false},  {49, false},  {50, true},
                                     {54, true},   {55, false},  {56, true},  {59, true},   {60, false},
                                     {499, false}, {500, true},  {592, true}, {593, false}, {594, true},
                                     {599, true},  {600, false}, {81, false}, {0, false}};
  for (const auto& [code, letter] : cases) {
    // The first argument stays 1 throughout while the answers differ, so the result depends on the
    // country code and not on the measuring system.
    qvtest::SetLocale(1, code);
    EXPECT_EQ(IsLetterPaperRegion(), letter) << code;
  }
}

// Input is in thousandths of a millimetre. For inches the tenths are size * 10 / 25400, truncated:
// 210000 gives 82.67 and so 82. Metric sizes lose their fraction before the scaling, so 297999
// becomes 297 mm and then 2970, not 2979.
TEST(PaperSizeToTenths, MillimetresAndInches) {
  EXPECT_EQ(PaperSizeToTenths(210000, true), 2100);
  EXPECT_EQ(PaperSizeToTenths(297999, true), 2970);  // whole millimetres, truncated
  EXPECT_EQ(PaperSizeToTenths(210000, false), 82);
  EXPECT_EQ(PaperSizeToTenths(297000, false), 116);
  EXPECT_EQ(PaperSizeToTenths(279400, false), 110);  // 11 inches exactly
  // The largest size does not overflow on the way.
  EXPECT_EQ(PaperSizeToTenths(INT_MAX, false), 845466);
}

// Each test gets a freshly installed printer with the full set of size templates. The fixture owns
// the handle, and TearDown skips closing it when the installation gave none.
class PaperSizeText : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = qvtest::InstallFormsPrinter(u"QV Paper Driver", u"QV Paper", "QV\\Paper Test", qvtest::SizeTemplates());
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer_ = nullptr;
};

TEST_F(PaperSizeText, MetricSizesAreWholeMillimetres) {
  qvtest::SetLocale(0);
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4 (210 x 297 mm)");
  // Fractions are cut, not rounded: 210999 shows as 210 and 100500 as 100.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Odd", u",", 210999, 100500), u"Odd (210 x 100 mm)");
}

TEST_F(PaperSizeText, InchSizesHaveOneDecimalInTheUsersSeparator) {
  qvtest::SetLocale(1);
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u".", 210000, 297000), u"A4 (8.2 x 11.6 in)");
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4 (8,2 x 11,6 in)");
  // 279400 is 110 tenths, a whole number of inches, so it shows as 11 without a decimal, while
  // 215900 gives 85 tenths and shows as 8,5.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Letter", u",", 215900, 279400), u"Letter (8,5 x 11 in)");
  // Without a separator of the user's the template's own stays.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u"", 210000, 297000), u"A4 (8.2 x 11.6 in)");
  // Neither the name nor the separator is read as a template.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"%1 %2!d!%%", u"%", 210000, 297000), u"%1 %2!d!%% (8%2 x 11%6 in)");
}

TEST_F(PaperSizeText, FormatSizeNumberUsesTemplate50128OnlyForTenths) {
  // The description is needed to find the folder of the string library, and it is dereferenced
  // right away, so a null pointer has to end the test here.
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer_);
  ASSERT_NE(description, nullptr);
  std::u16string folder;
  description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  EXPECT_EQ(FormatSizeNumber(resources, description, 85, u","), u"8,5");
  EXPECT_EQ(FormatSizeNumber(resources, description, 110, u","), u"11");
  EXPECT_EQ(FormatSizeNumber(resources, description, 5, u"."), u"0.5");
  // Only a number with a tenth needs the template from the description. Without one, 85 gives an
  // empty text, while 120 is a whole 12 and still shows.
  EXPECT_EQ(FormatSizeNumber(resources, nullptr, 85, u","), u"");
  EXPECT_EQ(FormatSizeNumber(resources, nullptr, 120, u","), u"12");
}

TEST(PaperSizeTextWithoutTemplates, IsEmpty) {
  // A string library without the size templates.
  HANDLE printer = qvtest::InstallFormsPrinter(u"QV Bare Driver", u"QV Bare", "QV\\Bare", {{1, u"one"}});
  EXPECT_EQ(FormatPaperSizeText(printer, u"A4", u".", 210000, 297000), u"");
  ClosePrinter(printer);
  // And a handle without a description.
  EXPECT_EQ(FormatPaperSizeText(nullptr, u"A4", u".", 210000, 297000), u"");
}

TEST(PaperSizeTextWithoutNumberTemplate, WholeNumbersStillShow) {
  auto strings = qvtest::SizeTemplates();
  // With only the number template gone, the width of 8.5 inches turns into an empty text while the
  // 11 and the surrounding template remain, hence the gap after the bracket.
  strings.erase(50128);
  HANDLE printer = qvtest::InstallFormsPrinter(u"QV Half Driver", u"QV Half", "QV\\Half", strings);
  qvtest::SetLocale(1);
  EXPECT_EQ(FormatPaperSizeText(printer, u"Letter", u".", 215900, 279400), u"Letter ( x 11 in)");
  ClosePrinter(printer);
}

// Paper sizes of the description (selection 1), shared forms (20) and local
// forms (8), with the "*DdmMap:" numbers of some.
void SetPaperLists(test::FakeModel& model) {
  model.SetOptionNames("PaperSize", 1, {"A4", "Letter", "NoMap", "Big"});
  model.SetOptionNames("PaperSize", 20, {"Shared0", "Shared1"});
  model.SetOptionNames("PaperSize", 8, {"Local0", "Local1", "Local2"});
  model.SetOptionAttr("PaperSize", "A4", "*DdmMap:", {"0x11"});
  // Two values are given so that the tests can tell which counts: Letter maps to 1, the first, and
  // the 9 is ignored.
  model.SetOptionAttr("PaperSize", "Letter", "*DdmMap:", {"1", "9"});
  // This number lies in the range used for local forms but far beyond the three that exist, so
  // looking it up must fall back from the forms to the mapped sizes.
  model.SetOptionAttr("PaperSize", "Big", "*DdmMap:", {"10099"});
  // This size has a number but is in none of the three lists. Going from name to number finds it,
  // as 0X20 = 32; going from number to name does not.
  model.SetOptionAttr("PaperSize", "Unlisted", "*DdmMap:", {"0X20"});
}

// Form numbers are a base plus the index in the list: 20000 for shared forms, so Shared1 is 20001,
// and 10000 for local ones, so Local2 is 10002. Description sizes use the first mapped value,
// hexadecimal included: 0x11 gives 17. A name without any number gives 256, and NotDefined gives
// 0.
TEST(DdmPaperNumbers, FromPaperSizes) {
  test::FakeModel model;
  SetPaperLists(model);
  const std::map<std::string, std::string> cases = {
      {"A4", "17"},        {"Letter", "1"},     {"NoMap", "256"},   {"Shared0", "20000"}, {"Shared1", "20001"},
      {"Local0", "10000"}, {"Local2", "10002"}, {"Unlisted", "32"}, {"Nowhere", "256"},   {"NotDefined", "0"}};
  for (const auto& [paper, number] : cases) EXPECT_EQ(GetDdmMappedPaperSize(&model, paper), number) << paper;
  // A list that cannot be had gives 0.
  test::FakeModel empty;
  EXPECT_EQ(GetDdmMappedPaperSize(&empty, "A4"), "0");
  empty.SetOptionNames("PaperSize", 1, {"A4"});
  EXPECT_EQ(GetDdmMappedPaperSize(&empty, "Local2"), "0");
  EXPECT_EQ(GetDdmMappedPaperSize(nullptr, "A4"), "0");
}

// The number must be plain decimal here, although the description's own values may be hexadecimal:
// 17 finds A4 but 0x11 does not. 20002 is one past the last shared form, and no size maps to it.
// Empty, negative and oversized numbers end in NotDefined as well.
TEST(DdmPaperNumbers, ToPaperSizes) {
  test::FakeModel model;
  SetPaperLists(model);
  const std::map<std::string, std::string> cases = {{"17", "A4"},
                                                    {"1", "Letter"},
                                                    {"10002", "Local2"},
                                                    {"20001", "Shared1"},
                                                    {"10000", "Local0"},
                                                    {"10099", "Big"},
                                                    {"20002", "NotDefined"},
                                                    {"32", "NotDefined"},
                                                    {"0x11", "NotDefined"},
                                                    {"0", "NotDefined"},
                                                    {"abc", "NotDefined"},
                                                    {"", "NotDefined"},
                                                    {"-1", "NotDefined"},
                                                    {"99999999999", "NotDefined"}};
  for (const auto& [number, paper] : cases) EXPECT_EQ(GetPaperSizeForDdmNumber(&model, number), paper) << number;
  // A form number whose list cannot be had is not looked for elsewhere.
  test::FakeModel only_sizes;
  only_sizes.SetOptionNames("PaperSize", 1, {"Big"});
  only_sizes.SetOptionAttr("PaperSize", "Big", "*DdmMap:", {"10099"});
  EXPECT_EQ(GetPaperSizeForDdmNumber(&only_sizes, "10099"), "NotDefined");
}

// The second size must not exceed the first in either direction. Equal sizes give OFF, a smaller
// width at the same length gives FACE, and both smaller gives FULLBLEED. A smaller length alone is
// refused.
TEST(GetEdgeToEdgeMode, ModesOfTwoSizes) {
  struct Case {
    PaperSizePair b;
    bool result;
    const char* mode;
  };
  const PaperSizePair a{2100, 2970};
  const Case cases[] = {{{2100, 2970}, true, "OFF"}, {{2000, 2970}, true, "FACE"}, {{2000, 2800}, true, "FULLBLEED"},
                        {{2200, 2970}, false, ""},   {{2100, 2800}, false, ""},    {{2000, 3000}, false, ""}};
  for (const auto& c : cases) {
    // Starts with old text to prove that a refused pair clears the mode instead of leaving the
    // caller's previous value.
    std::string mode = "stale";
    EXPECT_EQ(GetEdgeToEdgeMode(a, c.b, mode), c.result) << c.b.width << "x" << c.b.length;
    EXPECT_EQ(mode, c.mode) << c.b.width << "x" << c.b.length;
  }
}

TEST(ScaleForDeviceDpi, ScalesByTheDevicesPixelsPerInch) {
  // The resolution is set before the device context is created, so the context reports it. 144
  // against the base of 96 is a factor of 1.5, which turns 10 into 15.
  ASSERT_TRUE(plat::SetScreenDpi(144));
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(ScaleForDeviceDpi(dc, 10, LOGPIXELSX), 15);
  EXPECT_EQ(ScaleForDeviceDpi(dc, 10, 0), 15);
  EXPECT_EQ(ScaleForDeviceDpi(dc, 3, LOGPIXELSY), 4);    // 4.5 truncated
  EXPECT_EQ(ScaleForDeviceDpi(dc, -3, LOGPIXELSY), -4);  // toward zero
  DeleteDC(dc);
}

// The size is the unit's size times the count in brackets, with STR taking two bytes per
// character: STR(64) gives 128. Without a complete pair of brackets the count is 1, so BYTE(3
// gives 1. A count that is no number gives 0, and so does a product too large for a DWORD, as 8 *
// 4294967295 would be, instead of a wrapped value.
TEST(GetDmDataTypeSize, WordsAndCounts) {
  const std::map<std::string, DWORD> cases = {{"STR(64)", 128},
                                              {"DWORD", 4},
                                              {"BIT", 0},
                                              {"BYTE(3", 1},
                                              {"BOOLEAN", 1},
                                              {"CHAR(10)", 10},
                                              {"SHORT", 2},
                                              {"LONG(2)", 8},
                                              {"FLOAT", 4},
                                              {"DOUBLE(2)", 16},
                                              {"WORD(0)", 0},
                                              {"STR(x)", 0},
                                              {"", 0},
                                              {"STR)(4", 2},
                                              {"DOUBLE(4294967295)", 0},
                                              {"BYTE(" + std::string(58, '1') + ")", 0}};  // 63 characters and more: 0
  for (const auto& [type, size] : cases) EXPECT_EQ(GetDmDataTypeSize(type), size) << type;
  // Leading zeros do not change the count: 5 + 55 + 3 characters make 63 in all, and the size is
  // still 12.
  EXPECT_EQ(GetDmDataTypeSize("BYTE(" + std::string(55, '0') + "12)"), 12u);  // 63 characters
}

}  // namespace
}  // namespace Qvpf
