// The paper facts the render core reads through the plug-in: paper-size ids
// from "*DdmMap:", the imageable-area order, the specified margins and the
// bridges' fallbacks.
#include "render/entry/paper_utility.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/entry/oem_pdev.h"
#include "support/fake_model.h"

namespace qvtest {
namespace {

using Qvpf::CCWPaperUtility;
using Qvpf::MarginRecord;

// Hands the bridges either the fake model or null, chosen by with_manager, so one object serves
// both paths. The model belongs to this object, and the pointer it gives out lives no longer than
// the object does.
class FakeManagerPdev : public Qvpf::COemPDEVUni {
 public:
  Qvpf::test::FakeModel model;
  bool with_manager = true;
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return with_manager ? &model : nullptr; }
};

// The steps share one model and each adds one fact, so their order matters.
TEST(PaperUtility, PaperSizeIdsComeFromTheDdmMap) {
  Qvpf::test::FakeModel model;
  CCWPaperUtility utility(&model);
  EXPECT_EQ(utility.GetPaperSizeId(), 0);  // "PaperSize" cannot be read
  model.Set("PaperSize", "A4");
  EXPECT_EQ(utility.GetPaperSizeId(), 256);  // no "*DdmMap:"
  // "A" has no "0x" prefix and is not read as hexadecimal: the id is 0, not 10. With the prefix,
  // "0x9" gives 9.
  model.SetOptionAttr("PaperSize", "A4", "*DdmMap:", {"A"});
  EXPECT_EQ(utility.GetPaperSizeId(), 0);
  model.SetOptionAttr("PaperSize", "A4", "*DdmMap:", {"0x9"});
  EXPECT_EQ(utility.GetPaperSizeId(), 9);
  model.Set("PaperSize", "SpecifySize");
  EXPECT_EQ(utility.GetPaperSizeId(), 256);

  // INITIAL has no map in the model and still has an id of its own, 267. For A4 the only 9 in the
  // model is the "*DdmMap:" of the "PaperSize" option, set above.
  model.Set("OutputPaperSize", "INITIAL");
  EXPECT_EQ(utility.GetOutputPaperSizeId(), 267);
  model.Set("OutputPaperSize", "A4");
  EXPECT_EQ(utility.GetOutputPaperSizeId(), 9);
}

TEST(PaperUtility, TheImageableAreaIsSpreadInItsOwnOrder) {
  Qvpf::test::FakeModel model;
  // Four different numbers make a swapped pair show. The first output takes the fourth value, 44,
  // the second the first, the third the third and the last the second.
  model.SetOptionAttr("PaperSize", "A4", "ImageableArea", {"11", "22", "33", "44"});
  LONG out[4] = {};
  ASSERT_TRUE(CCWPaperUtility(&model).GetImageableArea("A4", &out[0], &out[1], &out[2], &out[3]));
  EXPECT_EQ(out[0], 44);
  EXPECT_EQ(out[1], 11);
  EXPECT_EQ(out[2], 33);
  EXPECT_EQ(out[3], 22);
  model.SetOptionAttr("PaperSize", "A4", "PaperDimension", {"210000", "297000"});
  LONG width = 0, height = 0;
  ASSERT_TRUE(CCWPaperUtility(&model).GetPaperDimension("A4", &width, &height));
  EXPECT_EQ(width, 210000);
  EXPECT_EQ(height, 297000);
  // The output paper falls back to the page paper of that keyword.
  ASSERT_TRUE(CCWPaperUtility(&model).GetOutputPaperDimension("A4", &width, &height));
  EXPECT_EQ(width, 210000);
}

TEST(PaperUtility, SpecifiedMarginsTakeTheEntryOfThePaper) {
  Qvpf::test::FakeModel model;
  model.Set("PaperSize", "A5");
  model.SetOptionAttr("PaperSize", "A5", "*DdmMap:", {"11"});
  model.SetInt("dmPaperSize", 11);
  model.Set("SpecifyMarginsPaperSize", "On");
  // Entries are matched by paper name. The first is undefined and the second is for another paper,
  // filled with 90 so that taking it by mistake would show; the third matches and holds 10, 11, 12
  // and 13.
  model.Set("MarginsEntry1_PaperSize", "NotDefined");
  model.Set("MarginsEntry2_PaperSize", "A4");
  model.Set("MarginsEntry3_PaperSize", "A5");
  const char* endings[] = {"_Left", "_Right", "_Top", "_Bottom"};
  for (int i = 0; i < 4; ++i) {
    model.SetInt(std::string("MarginsEntry3") + endings[i], 10 + i);
    model.SetInt(std::string("MarginsEntry2") + endings[i], 90);
  }
  model.SetInt("Margins_Left", 1);
  model.SetInt("Margins_Right", 2);
  model.SetInt("Margins_Top", 3);
  model.SetInt("Margins_Bottom", 4);
  CCWPaperUtility utility(&model);
  MarginRecord record{};
  ASSERT_TRUE(utility.GetSpecifiedMargins(&record));
  // The first value is 11 in both successful cases. The second is the paper's id when an entry
  // matches and 256 when the default row is used; the margins follow as left, right, top, bottom.
  EXPECT_EQ(std::vector<SHORT>(record.values, record.values + 6), (std::vector<SHORT>{11, 11, 10, 11, 12, 13}));

  model.Set("MarginsEntry3_PaperSize", "B5");  // no entry: the default row and the custom id
  ASSERT_TRUE(utility.GetSpecifiedMargins(&record));
  EXPECT_EQ(std::vector<SHORT>(record.values, record.values + 6), (std::vector<SHORT>{11, 256, 1, 2, 3, 4}));

  model.ints_.erase("Margins_Top");  // one unreadable setting clears the whole record
  EXPECT_FALSE(utility.GetSpecifiedMargins(&record));
  EXPECT_EQ(std::vector<SHORT>(record.values, record.values + 6), (std::vector<SHORT>(6, 0)));
}

TEST(PaperUtility, BridgesFallBackWithoutAManager) {
  FakeManagerPdev pdev;
  pdev.with_manager = false;
  char keyword[8] = "xx";
  // The size counts the terminator, so "A4" needs three bytes. The id 9 comes back even when the
  // keyword cannot be written.
  EXPECT_EQ(Qvpf::OemGetDefaultPaperSizeId(&pdev, keyword, 2), 9);
  EXPECT_STREQ(keyword, "xx");  // two bytes hold no "A4"
  EXPECT_EQ(Qvpf::OemGetDefaultPaperSizeId(&pdev, keyword, 3), 9);
  EXPECT_STREQ(keyword, "A4");
  char name[32] = {};
  // The name bridges have no such fallback: without a manager, or without a PDEV, they fail.
  EXPECT_FALSE(Qvpf::OemGetPaperSizeName(&pdev, name));
  EXPECT_FALSE(Qvpf::OemGetPaperSizeName(nullptr, name));

  pdev.with_manager = true;
  pdev.model.SetFeatureAttr("PaperSize", "*DefaultOption:", {"Letter"});
  pdev.model.SetOptionAttr("PaperSize", "Letter", "*DdmMap:", {"1"});
  // With a manager the default goes through two lookups: "*DefaultOption:" names Letter, and the
  // "*DdmMap:" of Letter gives 1.
  EXPECT_EQ(Qvpf::OemGetDefaultPaperSizeId(&pdev, keyword, sizeof(keyword)), 1);
  EXPECT_STREQ(keyword, "Letter");

  pdev.model.Set("PaperSize", "A4");
  pdev.model.Set("OutputPaperSize", "INITIAL");
  // INITIAL is not returned as a name; the bridge gives the name of the page paper instead.
  ASSERT_TRUE(Qvpf::OemGetOutputPaperSizeName(&pdev, name));
  EXPECT_STREQ(name, "A4");
  pdev.model.Set("PaperSize", std::string(32, 'P'));  // does not fit with its terminator
  EXPECT_FALSE(Qvpf::OemGetPaperSizeName(&pdev, name));
}

}  // namespace
}  // namespace qvtest
