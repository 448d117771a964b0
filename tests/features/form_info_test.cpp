/*
 * Tests the paper form record as a plain value: its empty state, the fields that count for
 * equality, copying, the conversion to and from the spooler's rectangle, and the names of the form
 * types. A filled A4 record is the common starting point, and the equality test changes it one
 * field at a time so that a failure points at a single member. The tests share no state and can
 * run in any order.
 */
#include "features/form_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Qvpf::FormArea;
using Qvpf::FormInfo;
using Qvpf::FormInfoList;

// Lengths are in thousandths of a millimetre, so 210000 is the 210 mm of the display text.
FormInfo A4() {
  FormInfo f;
  f.FormID = 9;
  f.Width = 210000;
  f.Length = 297000;
  // The order is left, bottom, right, top, with the vertical axis running downwards. Each side
  // keeps a margin of 4000: 297000 - 293000 at the bottom and 210000 - 206000 on the right.
  f.ImageableArea = {4000, 293000, 206000, 4000};
  f.FormType = Qvpf::kFormTypeFixed;
  f.Keyword = "A4";
  f.FormName = u"A4";
  f.FormFlags = 1;
  f.DisplayNameBase = u"A4 (210 x 297 mm)";
  f.FormPaperType = 0;
  f.LanguageId = 1033;
  return f;
}

TEST(FormInfo, ANewRecordIsEmpty) {
  // A const object without an initialiser compiles only if the type initialises its own members.
  const FormInfo f;
  EXPECT_EQ(f.FormID, 0);
  EXPECT_EQ(f.Width, 0);
  EXPECT_EQ(f.Length, 0);
  EXPECT_EQ(f.ImageableArea, (FormArea{0, 0, 0, 0}));
  EXPECT_EQ(f.FormType, 0);
  EXPECT_TRUE(f.Keyword.empty());
  EXPECT_TRUE(f.FormName.empty());
  EXPECT_EQ(f.FormFlags, 0);
  EXPECT_TRUE(f.DisplayNameBase.empty());
  EXPECT_EQ(f.FormPaperType, 0);
  EXPECT_EQ(f.LanguageId, 0);
}

TEST(FormInfo, EqualityIgnoresOnlyTheDisplayTextAndTheLanguage) {
  struct Case {
    const char* field;
    std::function<void(FormInfo&)> change;
    bool equal;
  } cases[] = {
      {"LanguageId", [](FormInfo& f) { f.LanguageId = 1041; }, true},
      {"DisplayNameBase", [](FormInfo& f) { f.DisplayNameBase = u"A4 (8.27 x 11.69 in)"; }, true},
      {"FormID", [](FormInfo& f) { f.FormID = 10; }, false},
      {"Width", [](FormInfo& f) { f.Width += 1; }, false},
      {"Length", [](FormInfo& f) { f.Length -= 1; }, false},
      {"ImageableArea.left", [](FormInfo& f) { f.ImageableArea.left = 0; }, false},
      {"ImageableArea.bottom", [](FormInfo& f) { f.ImageableArea.bottom = 0; }, false},
      {"ImageableArea.right", [](FormInfo& f) { f.ImageableArea.right = 0; }, false},
      {"ImageableArea.top", [](FormInfo& f) { f.ImageableArea.top = 0; }, false},
      {"FormType", [](FormInfo& f) { f.FormType = Qvpf::kFormTypeCommon; }, false},
      {"Keyword case", [](FormInfo& f) { f.Keyword = "a4"; }, false},
      {"FormName case", [](FormInfo& f) { f.FormName = u"a4"; }, false},
      {"FormFlags", [](FormInfo& f) { f.FormFlags = 0; }, false},
      {"FormPaperType", [](FormInfo& f) { f.FormPaperType = 1; }, false},
  };
  for (const auto& c : cases) {
    FormInfo other = A4();
    c.change(other);
    EXPECT_EQ(other == A4(), c.equal) << c.field;
    // The operands are swapped against the line above, so both operators are tried from both
    // sides.
    EXPECT_EQ(A4() != other, !c.equal) << c.field;
  }
}

TEST(FormInfo, ACopyKeepsEveryField) {
  const FormInfo source = A4();
  FormInfo copy = source;
  EXPECT_EQ(copy, source);
  // Equality ignores the language and the display text, so the comparison above would not notice
  // their loss. They are checked by hand.
  EXPECT_EQ(copy.LanguageId, 1033);
  EXPECT_EQ(copy.DisplayNameBase, u"A4 (210 x 297 mm)");

  FormInfo assigned;
  assigned = source;
  EXPECT_EQ(assigned.LanguageId, 1033);
  EXPECT_EQ(assigned.DisplayNameBase, source.DisplayNameBase);

  FormInfoList list;
  for (int i = 0; i < 100; ++i) {
    FormInfo f = source;
    f.FormID = i;
    list.push_back(f);  // growing moves the records already held
  }
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list[57].FormID, 57);
  EXPECT_EQ(list[57].Keyword, "A4");
  EXPECT_EQ(list[57].DisplayNameBase, source.DisplayNameBase);
}

TEST(FormInfo, SpoolerRectanglesMapSideToSide) {
  RECTL spooler{};
  spooler.left = 1;
  spooler.top = 2;
  spooler.right = 3;
  spooler.bottom = 4;
  const FormArea area = FormArea::FromRectl(spooler);
  // RECTL is ordered left, top, right, bottom, unlike FormArea. Four different values make a
  // swapped pair show up.
  EXPECT_EQ(area, (FormArea{1, 4, 3, 2}));  // left, bottom, right, top
  const RECTL back = area.ToRectl();
  EXPECT_EQ(back.left, 1);
  EXPECT_EQ(back.top, 2);
  EXPECT_EQ(back.right, 3);
  EXPECT_EQ(back.bottom, 4);
}

TEST(FormInfo, FormTypeNames) {
  const char* names[] = {"Fixed", "Common", "Local", "Custom"};
  // The position in the array is the type number, from Fixed at 0 to Custom at 3.
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Qvpf::FormTypeName(i), names[i]);
    EXPECT_EQ(Qvpf::FormTypeFromName(names[i]), i);
  }
  EXPECT_EQ(Qvpf::FormTypeName(4), "");
  EXPECT_EQ(Qvpf::FormTypeName(-1), "");
  // Names are matched with case. An unknown name gives -1, which itself has the empty name, so a
  // miss does not turn into a type.
  EXPECT_EQ(Qvpf::FormTypeFromName("local"), -1);
  EXPECT_EQ(Qvpf::FormTypeFromName(""), -1);
}

}  // namespace
