// The zoom value: without application zoom, the percentage that fits the
// paper size onto the output paper size.
#include <gtest/gtest.h>

#include "support/forms_printer_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::OptionOf;

// The first option becomes the default, so Margins starts at None and ApplicationZoom at Off. The
// list must not be empty, because front() of an empty vector is undefined.
std::string Choice(const std::string& keyword, const std::vector<std::string>& options) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front()}, options);
}

// Page dimensions are in thousandths of a millimetre, the custom sizes in tenths: A4 is 210000
// wide here and 2100 there. OutputPaperSize lists no options, yet the tests select the PaperSize
// names A3, A4 and Huge on it.
std::string Description() {
  return qvtest::PaperGlobals("PAIR(25400, 25400)") +
         FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                     {"A4|*dmPaperSize: 9|*PageDimensions: PAIR(210000, 297000)",
                      "A3|*dmPaperSize: 8|*PageDimensions: PAIR(297000, 420000)",
                      "Huge|*dmPaperSize: 256|*PageDimensions: PAIR(30000000, 42000000)"}) +
         FeatureText("OutputPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: SameAsPaperSize"}) +
         FeatureText("CustomPageWidth", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 980",
                                         "*MaxValue: 2970", "*DefaultOption: 2100"}) +
         FeatureText("CustomPageLength", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 1480",
                                          "*MaxValue: 4318", "*DefaultOption: 2970"}) +
         Choice("Margins", {"None", "Standard"}) + Choice("ApplicationZoom", {"Off", "On"}) +
         FeatureText("SpecifyZoomValue", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: 100"});
}

class ZoomValue : public qvtest::PaperTest {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    setup_ = qvtest::PrinterManager::TextUni(Description(), qvtest::ManagerUniTable());
  }
  // ASSERT_EQ leaves this helper, not the test that called it, so after a refused option the
  // remaining checks still run and may fail as well.
  void Set(const char* feature, const char* option) {
    ASSERT_EQ(manager().SetOptionString(feature, option), S_OK) << feature << "=" << option;
  }
};

TEST_F(ZoomValue, WithoutApplicationZoomItIsTheFitPercentage) {
  EXPECT_EQ(OptionOf(manager(), "SpecifyZoomValue"), "100");  // A4 onto itself
  Set("OutputPaperSize", "A3");
  // 297000 / 210000 and 420000 / 297000 are both about 1.414, hence 141.
  EXPECT_EQ(OptionOf(manager(), "SpecifyZoomValue"), "141");
  Set("PaperSize", "A3");
  Set("OutputPaperSize", "A4");
  // 210000 / 297000 is about 0.707. The expected 71 shows that the percentage is rounded, since
  // cutting it off would give 70.
  EXPECT_EQ(OptionOf(manager(), "SpecifyZoomValue"), "71");
  const char* option = nullptr;
  ASSERT_EQ(manager().GetOptionFromDevmode(nullptr, 0, "SpecifyZoomValue", &option), S_OK);
  EXPECT_STREQ(option, "71");

  // With application zoom the stored value answers.
  Set("ApplicationZoom", "On");
  Set("SpecifyZoomValue", "150");
  // The papers are still A3 onto A4, which would give 71, so 150 can only be the stored value.
  EXPECT_EQ(OptionOf(manager(), "SpecifyZoomValue"), "150");
}

TEST_F(ZoomValue, APercentageOfFiveDigitsDoesNotFitAndFails) {
  // A4 onto a sheet 141 times its size.
  Set("OutputPaperSize", "Huge");
  // The ratios are 142.9 across and 141.4 along. Even the smaller one makes a percentage above
  // 14000, which has five digits.
  const char* option = nullptr;
  EXPECT_EQ(manager().GetOption("SpecifyZoomValue", &option), E_FAIL);
  // The failure must not stick: a smaller sheet brings the answer back.
  Set("OutputPaperSize", "A3");
  ASSERT_EQ(manager().GetOption("SpecifyZoomValue", &option), S_OK);
  EXPECT_STREQ(option, "141");
}

}  // namespace
