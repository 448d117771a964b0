// The layered mixed-size preview: the snapshot of the settings, the eight
// steps of layers with the Z-fold keys, and the repaint only on a change.
#include "ui/dialogcontrols/mixed_size_layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/controls/preview_fakes.h"
#include "tests/ui/dialogcontrols/mixed_size_fixture.h"
#include "ui/dialogcontrols/mixed_size_tables.h"

namespace {

using qvtest::FakeItem;

// A plain copy of a layer's picture and position. The defaulted comparison is member by member, so
// a single layer or a whole list can be checked with ==, even after the control that built it is
// gone.
struct Shown {
  DWORD picture;
  int x;
  int y;
  bool operator==(const Shown&) const = default;
};

// Text for the failure messages, since gtest has no readable form of Shown: a layer {23806, 29,
// 28} becomes "23806(29,28) ".
std::string Show(const std::vector<Shown>& layers) {
  std::string out;
  for (const auto& l : layers)
    out += std::to_string(l.picture) + "(" + std::to_string(l.x) + "," + std::to_string(l.y) + ") ";
  return out;
}

class MixedSizeLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
    picture = GetDlgItem(dialog, 12);
    // The last test expects a scale of exactly 1.0 in both directions for a picture of this size.
    // FALSE keeps the move itself from repainting the window.
    MoveWindow(picture, 10, 20, 154, 143, FALSE);
    data.layout["BMP_D010_MixBitmap"] = FakeItem(20, "MixBitmap", 12);
    data.features["MixBitmap"].options = {{"On", u"On"}};
    qvtest::UseMixSizeLists(data);
    data.settings = qvtest::MixSizeSettings();
    data.settings["MixBitmap"] = "On";
    data.settings["PDLKind"] = "PLW";
    data.settings["Collate"] = "Off";
  }
  void TearDown() override {
    // SetUp may stop at its first assertion with the dialog still null, so the handle is checked
    // before it is destroyed.
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  Qvpf::MixSnapshot Snapshot() {
    Qvpf::MixSnapshot s;
    // EXPECT and not ASSERT: gtest's fatal assertions return without a value and so cannot stand
    // in a function that returns one.
    EXPECT_TRUE(Qvpf::FillMixSnapshot(&data, s));
    return s;
  }
  // The layers of one paint of a new control over the current settings.
  std::vector<Shown> Build(bool* result = nullptr) {
    // A new control for each call, so no layers or snapshot carry over from an earlier call.
    // Update takes in the current settings before BuildLayers uses them, and the layers are copied
    // out because the control ends with this function.
    Qvpf::CBitmapCtrl_MixBitmap_PLW control(&owner, &data, dialog, "BMP_D010_MixBitmap");
    Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
    control.Update(refresh);
    const bool ok = control.BuildLayers();
    if (result) *result = ok;
    std::vector<Shown> out;
    for (const auto& layer : control.GetLayers()) out.push_back({layer->bitmapId, layer->x, layer->y});
    return out;
  }
  bool NeedsPaint() {
    // With FALSE the call only asks for the update region and leaves it as it is, so asking does
    // not change the answer of a later call.
    RECT rect{};
    return GetUpdateRect(picture, &rect, FALSE) != FALSE;
  }

  qvtest::PreviewData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
  HWND picture = nullptr;
};

TEST_F(MixedSizeLayersTest, TheSnapshotOfALargeZFoldedSheet) {
  data.settings["PaperSize"] = "A3";
  data.settings["Orientation"] = "Landscape";
  data.settings["ZFoldHalfSheet"] = "On";
  data.settings["ZFoldHalfSheetOrientation"] = "RightBind";
  const Qvpf::MixSnapshot s = Snapshot();
  // Large A3 (pair 0), landscape: f6 0, f10 1, f8 0; Z-folded.
  EXPECT_EQ(s.sheetIndex, 4 + 2 + 0);
  // The sum is 148, the row of MIX_CURRENT that the stapled Z-fold case further down looks up for
  // the same paper, orientation and fold.
  EXPECT_EQ(s.pageIndex, 128 + 0 + 16 + 0 + 4 + 0);
  EXPECT_EQ(s.foldIndex, 0);
  EXPECT_EQ(s.stapleIndex, 3 * 2 + 0);
  EXPECT_EQ(s.punchIndex, 8 + 0 + 0);
  EXPECT_EQ(s.applicable, 1);
  EXPECT_EQ(s.zFoldSide, 2);
}

TEST_F(MixedSizeLayersTest, TheSnapshotOfASmallSheetWithRotationStaplesAndPunching) {
  data.settings["PaperSize"] = "Letter";  // pair 2, small
  data.settings["Orientation"] = "Landscape";
  data.settings["MixPageOrientation"] = "Landscape";
  data.settings["ImageRotation"] = "Portrait";  // 2
  data.settings["PunchHoleInMenu"] = "3Hole";   // number 2: pattern 2
  data.settings["StapleInMenu"] = "Stapless2";  // two staples
  const Qvpf::MixSnapshot s = Snapshot();
  // Small, landscape: f6 = f8 = 1; the other size landscape: f10 = 1.
  EXPECT_EQ(s.sheetIndex, 0 + 0 + 1);
  // Pair 2 counts 2 * 32 = 64, f10 counts 4 and the rotation 2; with the 8 of the small landscape
  // sheet the index is 78.
  EXPECT_EQ(s.pageIndex, 0 + 2 * 32 + 0 + 8 + 4 + 2);
  EXPECT_EQ(s.foldIndex, Qvpf::kMixNoIndex);
  EXPECT_EQ(s.stapleIndex, 3 * 1 + 2);
  EXPECT_EQ(s.punchIndex, 0 + 4 + 2);
  EXPECT_EQ(s.zFoldSide, 0);
}

// Paper size and orientation choose a group: small portrait 0, small landscape 1, large landscape
// 2, large portrait 3. The staple index is 3 * group plus 0 to 2 staples, the punch index 4 *
// group plus the pattern. A3 portrait with Staple4 gives 3 * 3 + 2 = 11, and A3 landscape with
// 3Hole gives 4 * 2 + 2 = 10. An unknown staple value counts as none, and so does CoilPunch for
// the pattern.
TEST_F(MixedSizeLayersTest, StaplesAndPunchingPickTheirEntriesWithinTheTables) {
  struct Case {
    const char* paper;
    const char* orientation;
    const char* staple;
    const char* punch;
    int staple_index;
    int punch_index;
  };
  const Case cases[] = {
      {"A4", "Portrait", "Staple1", "2Hole", 1, 1},          {"A4", "Portrait", "Stapless1", "4Hole", 1, 3},
      {"A4", "Landscape", "Staple2", "None", 5, 4},          {"A3", "Portrait", "Staple4", "CoilPunch", 11, 12},
      {"A3", "Landscape", "Stapless2", "3Hole", 8, 10},      {"A3", "Portrait", "Off", "2Hole", 9, 13},
      {"SpecifySize", "Portrait", "Unknown", "None", 9, 12},
  };
  for (const Case& c : cases) {
    data.settings["PaperSize"] = c.paper;
    data.settings["Orientation"] = c.orientation;
    data.settings["StapleInMenu"] = c.staple;
    data.settings["PunchHoleInMenu"] = c.punch;
    const Qvpf::MixSnapshot s = Snapshot();
    EXPECT_EQ(s.stapleIndex, c.staple_index) << c.paper << " " << c.orientation << " " << c.staple;
    EXPECT_EQ(s.punchIndex, c.punch_index) << c.paper << " " << c.orientation << " " << c.punch;
    // The index is used as a row number, so it must stay below the row count of its table; the
    // same holds for the punch index.
    EXPECT_LT(std::size_t{s.stapleIndex}, Qvpf::FindMixLayerTable("MIX_STAPLE").count);
    EXPECT_LT(std::size_t{s.punchIndex}, Qvpf::FindMixLayerTable("MIX_PUNCH").count);
  }
  // The first group's entries as the table lists them.
  data.settings["PaperSize"] = "A4";
  data.settings["Orientation"] = "Portrait";
  data.settings["StapleInMenu"] = "Staple1";
  data.settings["PunchHoleInMenu"] = "2Hole";
  const auto layers = Build();
  // Without a Z-fold there is no mark, which leaves seven of the eight steps. Staple and punch are
  // then layers 5 and 6, both from row 1 of their tables.
  ASSERT_EQ(layers.size(), 7u) << Show(layers);
  EXPECT_EQ(layers[5], (Shown{23806, 29, 28}));
  EXPECT_EQ(layers[6], (Shown{23823, 30, 53}));
}

TEST_F(MixedSizeLayersTest, AZFoldedSheetWithoutStaplesTakesTheLayersOfItsKeys) {
  data.settings["PaperSize"] = "A3";
  data.settings["Orientation"] = "Landscape";
  data.settings["ZFoldHalfSheet"] = "On";
  data.settings["ZFoldHalfSheetOrientation"] = "RightBind";
  bool ok = false;
  const auto layers = Build(&ok);
  // All eight steps give a layer here. The size is asserted first because the checks below index
  // into the list.
  ASSERT_EQ(layers.size(), 8u) << Show(layers);
  EXPECT_EQ(layers[2], (Shown{26179, 68, 14})) << "second sheet: key \"rbl\"";
  EXPECT_EQ(layers[4], (Shown{24148, 70, 41})) << "pages of the current size: key \"rA3l\"";
  EXPECT_EQ(layers[5], (Shown{26180, 104, 41})) << "Z-fold mark: key \"rl\"";
  EXPECT_TRUE(ok);
  // A staple turns the key rule off for the sheets and pages, not for the mark.
  data.settings["StapleInMenu"] = "Staple1";
  const auto stapled = Build(&ok);
  ASSERT_EQ(stapled.size(), 8u) << Show(stapled);
  // The expected row is read from the table by its index instead of by key. The staple does not
  // enter the page index, so it is still 148.
  const Qvpf::LayerRow* current = Qvpf::FindMixLayerTable("MIX_CURRENT").At(148);
  ASSERT_TRUE(current);
  EXPECT_EQ(stapled[4], (Shown{current->picture, current->x, current->y}));
  EXPECT_EQ(stapled[5], (Shown{26180, 104, 41}));
}

TEST_F(MixedSizeLayersTest, APaperWithoutAPairLeavesOutItsPages) {
  data.settings["PaperSize"] = "Legal";
  EXPECT_EQ(Snapshot().pageIndex, Qvpf::kMixNoIndex);
  // Starts as true, so that the false expected below can only come from BuildLayers. The false
  // result does not empty the list: the layers that could be found are still there.
  bool ok = true;
  const auto layers = Build(&ok);
  EXPECT_FALSE(ok);
  // The two sheets, the staple and punch entries; no pages, overlay or mark.
  ASSERT_EQ(layers.size(), 4u) << Show(layers);
  const Qvpf::MixSnapshot s = Snapshot();
  const Qvpf::LayerRow* first = Qvpf::FindMixLayerTable("MIX_SHEET1").At(s.sheetIndex);
  ASSERT_TRUE(first);
  EXPECT_EQ(layers[0], (Shown{first->picture, first->x, first->y}));
  // The custom size: a large paper without a pair.
  data.settings["PaperSize"] = "SpecifySize";
  const Qvpf::MixSnapshot custom = Snapshot();
  EXPECT_EQ(custom.pageIndex, Qvpf::kMixNoIndex);
  // 2 for a large sheet and 1 for its portrait orientation; the sheet index needs no pair, unlike
  // the page index.
  EXPECT_EQ(custom.sheetIndex, 2 + 1);
}

TEST_F(MixedSizeLayersTest, APaperOutsideTheNumberMapDrawsAsA4) {
  const Qvpf::MixSnapshot a4 = Snapshot();
  data.settings["PaperSize"] = "MyForm";
  // The whole snapshot is compared, so an unknown paper may not differ from A4 in any field that
  // takes part in the comparison.
  EXPECT_TRUE(Snapshot() == a4);
  EXPECT_EQ(a4.pageIndex, 0);
  EXPECT_EQ(Build()[1], (Shown{24040, 80, 44}));
}

TEST_F(MixedSizeLayersTest, WithoutMixedSizesOnlyTheBasePicture) {
  data.settings["EnableMixSizePrint"] = "False";
  bool ok = false;
  // The preview shrinks to one picture at the origin, chosen by orientation: 56568 for portrait,
  // 56569 for landscape. This counts as a success, unlike a paper without a pair.
  EXPECT_EQ(Build(&ok), (std::vector<Shown>{{56568, 0, 0}}));
  EXPECT_TRUE(ok);
  data.settings["Orientation"] = "Landscape";
  EXPECT_EQ(Build(), (std::vector<Shown>{{56569, 0, 0}}));
  // Mixed sizes are on again, so now the paper alone makes the snapshot not applicable. The
  // orientation is still landscape, hence the same 56569.
  data.settings["EnableMixSizePrint"] = "True";
  data.settings["PaperSize"] = "A5";  // in neither list
  EXPECT_EQ(Snapshot().applicable, 0);
  EXPECT_EQ(Build(), (std::vector<Shown>{{56569, 0, 0}}));
}

TEST_F(MixedSizeLayersTest, OnlyAChangeOfTheSnapshotRepaints) {
  Qvpf::CToolTip tooltip;
  Qvpf::CBitmapCtrl_MixBitmap_PLW control(&owner, &data, dialog, "BMP_D010_MixBitmap");
  ASSERT_TRUE(control.Initialize(&tooltip));
  EXPECT_DOUBLE_EQ(control.GetScaleX(), 1.0);
  EXPECT_DOUBLE_EQ(control.GetScaleY(), 1.0);
  EXPECT_EQ(control.GetLayerPositions().size(), 105u);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  control.OnInitDialog(init);
  ASSERT_TRUE(control.GetMixSnapshot());
  // Painting validates the window and so empties its update region. Without this the region left
  // from opening would hide whether a later Update asks for a repaint.
  SendMessageW(picture, WM_PAINT, 0, 0);
  ASSERT_FALSE(NeedsPaint());
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  data.settings["Collate"] = "On";
  // Update returns 1 whether or not it invalidates the picture, so only the update region tells
  // the two cases apart.
  EXPECT_EQ(control.Update(refresh), 1);
  EXPECT_FALSE(NeedsPaint()) << "no field depends on collation";
  data.settings["MixPageOrientation"] = "Landscape";
  EXPECT_EQ(control.Update(refresh), 1);
  EXPECT_TRUE(NeedsPaint());
  // Only f10 changed, from 0 to 1, and it counts 4 in the page index, which was 0 before.
  EXPECT_EQ(control.GetMixSnapshot()->pageIndex, 4);
  // The painted picture holds the layers.
  SendMessageW(picture, WM_PAINT, 0, 0);
  EXPECT_FALSE(control.GetLayers().empty());
  // The tips are registered but stay empty.
  ASSERT_TRUE(control.GetTips() && control.GetTips()->Cells());
  for (const auto& cell : *control.GetTips()->Cells()) EXPECT_EQ(cell.active, 0);
}

}  // namespace
