// The custom form dialog's texts and shapes: the list's size column, the
// range text's fixed-point numbers, the navigation length rule and the
// preview rectangle with its bounded reference growth.
#include <gtest/gtest.h>

#include "tests/ui/controls/controls_fakes.h"
#include "ui/dialogcontrols/custom_form_controls.h"
#include "ui/dialogcontrols/custom_form_entries.h"

namespace {

TEST(CustomFormTexts, TheSizeColumnIsWhatStandsInTheLastParentheses) {
  const struct {
    const char16_t* text;
    const char16_t* size;
  } cases[] = {
      {u"Mine (210.0 x 297.0 mm)", u"210.0 x 297.0 mm"},
      {u"A (b) (8.27 x 11.69 in)", u"8.27 x 11.69 in"},
      // No "(": the text is kept whole.
      {u"No size", u"No size"},
      {u"Open(", u""},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Qvpf::FormSizeColumnText(c.text), c.size) << Qvpf::WideToUtf8(c.text);
}

TEST(CustomFormTexts, FixedPointNumbersTakeTheSeparatorAndTheirDecimals) {
  qvtest::FakeDataMgr data;
  data.strings[50128] = u"%1.%2";
  const struct {
    const char* comma;
    int a;
    int b;
    const char16_t* text;
  } cases[] = {
      {".", 2100, 10, u"210.0"}, {",", 2100, 10, u"210,0"}, {".", 394, 100, u"3.94"},
      {".", 5, 100, u"0.05"},    {".", 842, 0, u"842"},     {".", 1890, 100, u"18.90"},
  };
  for (const auto& c : cases) {
    data.settings["DecimalComma"] = c.comma;
    EXPECT_EQ(Qvpf::FormatFixedPoint(&data, c.a, c.b), c.text) << c.a << "/" << c.b;
  }
  // The limits in the three units: 1000 tenths of a millimetre.
  data.settings["DecimalComma"] = ".";
  EXPECT_EQ(Qvpf::FormatFormLimit(&data, 1000, 0), u"100.0");
  EXPECT_EQ(Qvpf::FormatFormLimit(&data, 1000, 1), u"3.94");
  EXPECT_EQ(Qvpf::FormatFormLimit(&data, 2970, 2), u"842");
}

TEST(CustomFormTexts, ThePreviewGrowsItsReferenceUntilTheFormFits) {
  using Preview = Qvpf::CBitmapCtrl_CustomFormPreview;
  const struct {
    int w, l;
    double a, b;
    LONG right, bottom;
  } cases[] = {
      // 3300 x 4800 grows five times by 1.1 to 5314.7 x 7730.4 before a
      // 5000 x 5000 form fits: 5000 / 7730.4 of 100 pixels.
      {5000, 5000, 3300, 4800, 64, 64},
      // Inside the reference: no growth, 2100 / 4800 and 2970 / 4800.
      {2100, 2970, 3300, 4800, 43, 61},
      // Without a reference the form's own size, once grown, is the scale.
      {2100, 2970, 0, 0, 64, 90},
      // Nothing to draw and nothing to divide by.
      {0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const RECT r = Preview::PreviewRect(c.w, c.l, c.a, c.b, 100, 80);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, c.right) << c.w << "x" << c.l << " ref " << c.a << "x" << c.b;
    EXPECT_EQ(r.bottom, c.bottom) << c.w << "x" << c.l << " ref " << c.a << "x" << c.b;
  }
  // The fitting of the window ends within its bounded steps either way.
  RECT fitted{};
  EXPECT_FALSE(Preview::FitToReference(RECT{0, 0, 120, 90}, 3300, 4800, fitted));
  EXPECT_FALSE(Preview::FitToReference(RECT{0, 0, 120, 90}, 0, 0, fitted));
}

TEST(CustomFormTexts, TheNavigationLengthRuleOfEachMediaKind) {
  const struct {
    const char* kind;
    int value, minimum, maximum, margin;
    bool valid;
  } cases[] = {
      {"Long", 2000, 1000, 4800, 2000, false},    {"Long", 2001, 1000, 4800, 2000, true},
      {"Long", 1000, 1000, 4800, 500, false},     {"Long", 4801, 1000, 4800, 500, false},
      {"Plain", 2000, 1000, 4800, 2000, true},    {"Plain", 2001, 1000, 4800, 2000, false},
      {"Plain", 999, 1000, 4800, 2000, false},    {"Envelope", 4800, 1000, 4800, 2000, true},
      {"Envelope", 999, 1000, 4800, 2000, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qvpf::IsNaviCustomLengthValid(c.kind, c.value, c.minimum, c.maximum, c.margin), c.valid)
        << c.kind << " " << c.value << " margin " << c.margin;
  }
}

}  // namespace
