#include "settings/paper_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "common/resource_handler.h"
#include "devmodel/dxd_loader.h"
#include "support/forms_printer_util.h"

namespace Qvpf {
namespace {

TEST(IsLetterPaperRegion, TheRangesOfCountryCodes) {
  const std::map<int, bool> cases = {{1, true},    {2, true},    {3, false},  {49, false},  {50, true},
                                     {54, true},   {55, false},  {56, true},  {59, true},   {60, false},
                                     {499, false}, {500, true},  {592, true}, {593, false}, {594, true},
                                     {599, true},  {600, false}, {81, false}, {0, false}};
  for (const auto& [code, letter] : cases) {
    qvtest::SetLocale(1, code);
    EXPECT_EQ(IsLetterPaperRegion(), letter) << code;
  }
}

TEST(PaperSizeToTenths, MillimetresAndInches) {
  EXPECT_EQ(PaperSizeToTenths(210000, true), 2100);
  EXPECT_EQ(PaperSizeToTenths(297999, true), 2970);  // whole millimetres, truncated
  EXPECT_EQ(PaperSizeToTenths(210000, false), 82);
  EXPECT_EQ(PaperSizeToTenths(297000, false), 116);
  EXPECT_EQ(PaperSizeToTenths(279400, false), 110);  // 11 inches exactly
  // The largest size does not overflow on the way.
  EXPECT_EQ(PaperSizeToTenths(INT_MAX, false), 845466);
}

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
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Odd", u",", 210999, 100500), u"Odd (210 x 100 mm)");
}

TEST_F(PaperSizeText, InchSizesHaveOneDecimalInTheUsersSeparator) {
  qvtest::SetLocale(1);
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u".", 210000, 297000), u"A4 (8.2 x 11.6 in)");
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4 (8,2 x 11,6 in)");
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Letter", u",", 215900, 279400), u"Letter (8,5 x 11 in)");
  // Without a separator of the user's the template's own stays.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u"", 210000, 297000), u"A4 (8.2 x 11.6 in)");
  // Neither the name nor the separator is read as a template.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"%1 %2!d!%%", u"%", 210000, 297000), u"%1 %2!d!%% (8%2 x 11%6 in)");
}

TEST_F(PaperSizeText, FormatSizeNumberUsesTemplate50128OnlyForTenths) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer_);
  ASSERT_NE(description, nullptr);
  std::u16string folder;
  description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  EXPECT_EQ(FormatSizeNumber(resources, description, 85, u","), u"8,5");
  EXPECT_EQ(FormatSizeNumber(resources, description, 110, u","), u"11");
  EXPECT_EQ(FormatSizeNumber(resources, description, 5, u"."), u"0.5");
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
  strings.erase(50128);
  HANDLE printer = qvtest::InstallFormsPrinter(u"QV Half Driver", u"QV Half", "QV\\Half", strings);
  qvtest::SetLocale(1);
  EXPECT_EQ(FormatPaperSizeText(printer, u"Letter", u".", 215900, 279400), u"Letter ( x 11 in)");
  ClosePrinter(printer);
}

}  // namespace
}  // namespace Qvpf
