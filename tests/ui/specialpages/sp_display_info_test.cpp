/*
 * Drives the list model of special pages: covers, inserts and exception ranges in one ordered
 * list, with a selection, an undo list and a packed summary block. Tests fill the list directly or
 * from settings in the fake model, run an operation, and mostly compare the rows as short text.
 * The caller takes part in undo: it records the last operation, and Undo acts on that record.
 * Restrictions reach CanUndo both from the fake constraints and from the shared constraint
 * manager, which needs an Update after its options change.
 */
#include "ui/specialpages/sp_display_info.h"

#include <gtest/gtest.h>

#include "support/sp_summary_vectors.h"
#include "ui/specialpages/sp_constraint_mgr.h"
#include "ui/specialpages/sp_test_util.h"

namespace Qvpf {
namespace {

using test::SPData;

struct ModelTest : ::testing::Test {
  SPData d;
  CSP_ListViewDisplayInfo m;

  void SetUp() override {
    for (std::string s : {"", "2nd"}) {
      d.model.Set("SPPaperSize" + s, "A4");
      d.model.Set("SPPaperColor" + s, "White");
      d.model.Set("SPPaperType" + s, "Plain");
      d.model.Set("SPTray8Inserter" + s, "Off");
      d.model.SetInt("SPCustomPageLength" + s, 0);
      d.model.SetInt("SPCustomPageWidth" + s, 0);
    }
    d.model.Set("CoverPrintingOptions", "Front");
    d.model.Set("BackCoverPrintingOptions", "Back");
    d.model.Set("Units", "Millimeter");
  }
  void Covers(const std::string& option) {
    d.model.Set("CoverOptions", option);
    m.ApplyCovers(d.data);
  }
  // Appends straight to the list, with no sorting, limit check or undo copy, so tests must add
  // rows in page order themselves. Page 0 stands for an insert before the first page.
  void AddInsert(int page) {
    m.Elements().push_back(
        std::make_unique<CSP_InsertElement>(page == 0 ? "Before" : "After", "A4", "White", "Plain", "Off",
                                            "Millimeter", 1, page, 0, 0, 0));
  }
  void AddRange(int first, int last) {
    auto r = std::make_unique<CSP_ExceptionElement>("A4", "White", "Plain", "Millimeter", 0, 0, "None");
    r->SetStartPage(first);
    r->SetEndPage(last);
    m.Elements().push_back(std::move(r));
  }
  // Kind and start page of each element: "1:-1 3:5 4:6-9".
  std::string Rows() {
    std::string text;
    for (const auto& e : m.Elements()) {
      if (!text.empty()) text += " ";
      text += std::to_string(e->GetKind()) + ":" + std::to_string(e->GetStartPage());
      if (e->GetKind() == kSPException) text += "-" + std::to_string(e->GetEndPage());
      if (e->IsSelected()) text += "*";
    }
    return text;
  }
  void Select(std::initializer_list<int> rows) {
    // The old selection is cleared first, so the rows given are the whole selection; each must be
    // a valid index.
    for (auto& e : m.Elements()) e->SetSelectionState(0);
    for (int r : rows) m.Elements()[r]->SetSelectionState(kSPSelected);
  }
};

TEST_F(ModelTest, OneModelPerKey) {
  auto& map = GetSPDisplayInfoMap();
  CSP_ListViewDisplayInfo* a = GetSPDisplayInfo(map, 0);
  EXPECT_EQ(a, GetSPDisplayInfo(map, 0));
  CSP_ListViewDisplayInfo* b = GetSPDisplayInfo(map, 1);
  EXPECT_NE(a, b);
  EXPECT_FALSE(b->HasElements());
  EXPECT_EQ(b->GetFocusedRow(), -1);
  EXPECT_EQ(b->GetNumberInSequence(), 1);
}

// The front cover goes to the top and the back cover to the end, around rows that keep their
// order. Going to None takes both away and leaves the insert and the range.
TEST_F(ModelTest, CoverTransitions) {
  AddInsert(3);
  AddRange(5, 6);
  Covers("FrontOnly");
  EXPECT_EQ(Rows(), "1:-1 3:3 4:5-6");
  d.model.Set("CoverPrintingOptions", "Both");
  Covers("Both");
  EXPECT_EQ(Rows(), "1:-1 3:3 4:5-6 2:-1");
  EXPECT_EQ(m.Elements().front()->GetCoverPrintingOption(), "Both");
  EXPECT_EQ(m.Elements().back()->GetCoverOption(), "Both");
  Covers("None");
  EXPECT_EQ(Rows(), "3:3 4:5-6");
  Covers("BackOnly");
  m.SyncCoverOptions(d.data);
  EXPECT_EQ(d.model.current_["CoverOptions"], "BackOnly");
}

// Inserts at page 0 can stand with a back cover but not with a front one: changing to FrontOnly
// drops both of them along with the back cover and keeps the insert at page 2.
TEST_F(ModelTest, FrontOnlyAfterBackCoverDropsInsertsBeforeTheFirstPage) {
  AddInsert(0);
  AddInsert(0);
  AddInsert(2);
  Covers("BackOnly");
  EXPECT_EQ(Rows(), "3:0 3:0 3:2 2:-1");
  Covers("FrontOnly");
  EXPECT_EQ(Rows(), "1:-1 3:2");
}

TEST_F(ModelTest, SameFrontTwiceChangesNothingAndKeepsTheUndoList) {
  AddInsert(1);
  d.model.Set("CoverOptions", "FrontOnly");
  m.ApplyCovers(d.data);
  // Cleared here so that the check below sees only what the second call does. That call must not
  // replace the undo list of one insert with the present list of two rows.
  m.SetListChanged(false);
  EXPECT_EQ(m.UndoElements().size(), 1u);
  m.ApplyCovers(d.data);
  EXPECT_FALSE(m.IsListChanged());
  EXPECT_EQ(m.UndoElements().size(), 1u);
  EXPECT_EQ(Rows(), "1:-1 3:1");
}

// Deleting row 2 of five moves page 4 up to that index, which is then selected.
TEST_F(ModelTest, DeletingTheFocusedRowSelectsTheNext) {
  for (int p = 1; p <= 5; ++p) AddInsert(p);
  Select({2});
  m.SetFocusedRow(2);
  EXPECT_TRUE(m.DeleteSelected());
  EXPECT_EQ(Rows(), "3:1 3:2 3:4* 3:5");
  // The last rows: the new last one is selected.
  Select({2, 3});
  m.SetFocusedRow(3);
  EXPECT_TRUE(m.DeleteSelected());
  EXPECT_EQ(Rows(), "3:1 3:2*");
  Select({});
  EXPECT_FALSE(m.DeleteSelected());
}

TEST_F(ModelTest, DeleteAllThenUndoRestoresTheSameElements) {
  m.SetSummaryBlock(d.data, std::vector<BYTE>(8283, 0), 8283);
  AddInsert(1);
  AddRange(2, 3);
  const CSPElement* first = m.Elements()[0].get();
  EXPECT_TRUE(m.DeleteAllAndSync(d.data));
  EXPECT_TRUE(m.Elements().empty());
  m.SetLastOperation(kSPOpDeletedAll);
  EXPECT_TRUE(m.CanUndo(d.data));
  EXPECT_TRUE(m.Undo(d.data));
  EXPECT_EQ(Rows(), "3:1 4:2-3");
  // The same address shows that undo gives back the element itself and not a copy.
  EXPECT_EQ(m.Elements()[0].get(), first);
  m.SetLastOperation(kSPOpUndone);
  EXPECT_FALSE(m.Undo(d.data));
}

TEST_F(ModelTest, UndoOfAnAddSelectsWhereTheNewElementsWere) {
  AddInsert(1);
  AddInsert(4);
  d.model.Set("InsertOptions", "After");
  d.model.Set("InsertPages", "2");
  d.model.SetFeatureAttr("InsertPages", "*MaxValue:", {"9999"});
  ASSERT_EQ(m.AddInserts(d.data), 0);
  EXPECT_EQ(Rows(), "3:1 3:2 3:4");
  m.SetLastOperation(kSPOpInserts);
  EXPECT_TRUE(m.Undo(d.data));
  // The new insert stood at row 1; after the undo row 0, just ahead of it, is selected.
  EXPECT_EQ(Rows(), "3:1* 3:4");
}

TEST_F(ModelTest, UndoIsRefusedWhileAnUndoneElementIsRestricted) {
  AddInsert(1);
  m.DeleteAll();
  m.SetLastOperation(kSPOpDeletedAll);
  // This constraint counts at once, with no Update; the paper size below counts through the
  // manager's lists and so needs one.
  d.constraints.kinds_["OpenAddInserts"] = kConstraintDimout;
  EXPECT_FALSE(m.CanUndo(d.data));
  d.constraints.kinds_.clear();
  d.constraints.options_["SPPaperSize"] = {{"A4", kConstraintHide, ""}};
  CSPConstraintMgr::GetInstance()->Update(d.data);
  EXPECT_FALSE(m.CanUndo(d.data));
  d.constraints.options_.clear();
  // Also empties the shared lists, which would otherwise keep A4 restricted for later tests.
  CSPConstraintMgr::GetInstance()->Update(d.data);
  EXPECT_TRUE(m.CanUndo(d.data));
}

TEST_F(ModelTest, MovingOnlyAmongInsertsOfOnePage) {
  AddRange(1, 2);
  AddInsert(3);
  AddInsert(3);
  AddInsert(3);
  AddInsert(4);
  Select({2});
  EXPECT_TRUE(m.CanMoveUp(d.data));
  EXPECT_TRUE(m.CanMoveDown(d.data));
  Select({1});
  EXPECT_FALSE(m.CanMoveUp(d.data));  // an exception range before it
  Select({3});
  EXPECT_FALSE(m.CanMoveDown(d.data));  // an insert of another page after it
  Select({2, 3});
  EXPECT_TRUE(m.CanMoveUp(d.data));
  const CSPElement* a = m.Elements()[2].get();
  const CSPElement* b = m.Elements()[3].get();
  // Both rows move past row 1 as a block, so rows 1, 2 and 3 hold a, b and the insert they passed;
  // moving down reverses this.
  m.MoveSelectedUp();
  EXPECT_EQ(m.Elements()[1].get(), a);
  EXPECT_EQ(m.Elements()[2].get(), b);
  EXPECT_TRUE(m.CanMoveDown(d.data));
  m.MoveSelectedDown();
  EXPECT_EQ(m.Elements()[2].get(), a);
  EXPECT_EQ(m.Elements()[3].get(), b);
  Select({0});
  EXPECT_FALSE(m.CanMoveUp(d.data));
}

TEST_F(ModelTest, SelectionKindAndCoverLink) {
  d.model.Set("CoverOptions", "Both");
  m.ApplyCovers(d.data);
  AddInsert(1);
  std::swap(m.Elements()[1], m.Elements()[2]);
  int count = 0;
  Select({0, 2});
  // Front and back covers together count as one kind, reported as the front cover.
  EXPECT_EQ(m.GetSelectionKind(count), kSPFrontCover);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(m.HasUniformSelection());
  Select({0, 1});
  // 5 is the answer for mixed kinds and also for no selection; the count tells the two apart.
  EXPECT_EQ(m.GetSelectionKind(count), 5);
  EXPECT_FALSE(m.HasUniformSelection());
  Select({});
  EXPECT_EQ(m.GetSelectionKind(count), 5);
  EXPECT_EQ(count, 0);
  Select({2});
  m.SyncCoverSelection();
  EXPECT_TRUE(m.Elements()[0]->IsSelected());
}

// The insert that makes 250 is still allowed and the next is not. Ranges are counted apart, so a
// full set of inserts leaves room for them.
TEST_F(ModelTest, LimitsOf250) {
  for (int i = 0; i < 249; ++i) AddInsert(i + 1);
  EXPECT_TRUE(m.CanAddInsert());
  AddInsert(300);
  EXPECT_FALSE(m.CanAddInsert());
  EXPECT_TRUE(m.CanAddException());
}

TEST_F(ModelTest, LoadFromSummaryAndWriteBack) {
  auto block = qvtest::SPBlock(2, {{1, 14, 1, 9, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {3, 17, 1, 8, 0, 2, 2, 0, 1, 5, 0, 3, 0, 0, 0, 0, 0}}, 8283);
  d.model.buffers_["SpecialPagesSummary"] = block;
  d.model.SetInt("NumberInSequence", 6);
  EXPECT_TRUE(m.LoadFromSummary(d.data));
  EXPECT_EQ(Rows(), "1:-1* 3:3");
  EXPECT_EQ(d.model.current_["CoverOptions"], "FrontOnly");
  EXPECT_EQ(m.GetNumberInSequence(), 6);
  EXPECT_TRUE(m.IsListChanged());
  // A3 and Inches differ from the A4 and Millimeter of the settings, so they come from the block.
  EXPECT_EQ(m.Elements()[1]->GetPaperSize(), "A3");
  EXPECT_EQ(m.Elements()[1]->GetUnits(), "Inches");
  uint32_t size = 0;
  const BYTE* out = m.BuildSummaryBlock(size);
  EXPECT_EQ(std::vector<BYTE>(out, out + size), block);
  // Nothing stored: an empty list.
  CSP_ListViewDisplayInfo other;
  SPData empty;
  EXPECT_TRUE(other.LoadFromSummary(empty.data));
  EXPECT_FALSE(other.HasElements());
  EXPECT_TRUE(other.HoldsBlock());
}

TEST_F(ModelTest, ResetEmptiesTheModel) {
  AddInsert(1);
  m.SetSummaryBlock(d.data, std::vector<BYTE>(8283, 0), 8283);
  m.SetEditMode(2);
  m.Reset();
  EXPECT_FALSE(m.HasElements());
  EXPECT_FALSE(m.HoldsBlock());
  EXPECT_EQ(m.GetEditMode(), 0);
  uint32_t size = 0;
  // The model no longer holds a block, yet one of full size can still be built.
  ASSERT_NE(m.BuildSummaryBlock(size), nullptr);
  EXPECT_EQ(size, 8283u);
}

}  // namespace
}  // namespace Qvpf
