/*
 * Checks how print settings become the small finishing picture and its tool tips. The first half
 * turns a settings map into a snapshot of codes, gives it to a layer builder, and compares the
 * ordered list of picture numbers and positions as text. The second half runs the control on a
 * real dialog window: it is initialized, given the dialog's init message, then refreshed after a
 * settings change, and its snapshot, pending repaint, tips and pixels are examined. Fixture data
 * is the shared input, so settings must be in place before a snapshot is taken or the control is
 * refreshed.
 */
#include "ui/controls/finishing_preview.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/preview_pictures.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/controls/preview_fakes.h"
#include "ui/controls/finishing_layer_builder.h"

namespace {

using qvtest::FakeItem;
using qvtest::Plain;
using qvtest::PreviewData;
using qvtest::Settings;
using Layers = std::vector<Qvpf::PlacedLayer>;

// Entries in more replace or add to those in base, which is a copy, so the caller's map stays as
// it was. A key can't be removed this way; a test that needs an unreadable setting erases it from
// the map itself.
Settings With(Settings base, const Settings& more) {
  for (const auto& [feature, option] : more) base[feature] = option;
  return base;
}

// The status icons of the plain settings: no rotation, no collation.
const Layers kPlainIcons = {{24157, 2, 0}, {24165, 2, 32}};

// Keeps the order of both lists. Order matters because the expected and actual lists are compared
// entry by entry, and a later picture is painted over an earlier one.
Layers Then(Layers layers, const Layers& more) {
  layers.insert(layers.end(), more.begin(), more.end());
  return layers;
}

// Turns {23301, 95, 15} into "23301 (95, 15) ", so that a failed comparison prints readable lists.
// An empty list gives an empty string.
std::string Show(const Layers& layers) {
  std::string out;
  for (const auto& l : layers)
    out += std::to_string(l.picture) + " (" + std::to_string(l.x) + ", " + std::to_string(l.y) + ") ";
  return out;
}

// GoogleTest makes a new fixture for each test, so changes to data don't pass from one test to
// another. They do last from one step to the next within a test.
class FinishingLayersTest : public ::testing::Test {
 protected:
  // Replaces the whole settings map, then takes the snapshot and builds from it. The layers are
  // returned even when the builder reports failure, so a test can check which pictures were placed
  // before it stopped; result may be null when that outcome is of no interest.
  Layers Build(const Settings& settings, bool* result = nullptr, bool plw = false) {
    data.settings = settings;
    const Qvpf::FinishingSnapshot snapshot = Qvpf::FillFinishingSnapshot(&data);
    Layers layers;
    const bool ok = Qvpf::CFinishingLayerBuilder(snapshot, &data, plw).Build(layers);
    if (result) *result = ok;
    return layers;
  }
  PreviewData data;
};

TEST_F(FinishingLayersTest, TheSnapshotReadsTheSettingsAsCodes) {
  data.settings = With(Plain(), {{"MultipleUp", "2Up"},
                                 {"ImageOrder", "Regular_Vert"},
                                 {"Duplex", "DuplexShortEdge"},
                                 {"PosterMode", "3x3"},
                                 {"BannerSheet", "StartPage"},
                                 {"PunchHoleInMenu", "3Hole"},
                                 {"StapleInMenu", "Stapless2"},
                                 {"2Staple", "P_T_L_R"},
                                 {"HFDateToPrint", "On"},
                                 {"BindingPosition", "RightBind"}});
  data.settings.erase("PosterCropMarks");  // cannot be read: not "Off"
  data.settings.erase("Collate");          // cannot be read: not "On"
  const Qvpf::FinishingSnapshot s = Qvpf::FillFinishingSnapshot(&data);
  EXPECT_EQ(s.orientation, 1);
  EXPECT_EQ(s.printedOrientation, 2) << "2 up turns the sheet";
  EXPECT_EQ(s.pagesPerSheet, 2);
  // The same pair of settings gives a sheet without pages in the ordinary layout, and makes the
  // build of a booklet fail.
  EXPECT_EQ(s.imageOrder, 0) << "2 up knows only the horizontal orders";
  EXPECT_EQ(s.duplex, 3);
  EXPECT_EQ(s.posterMode, 771);
  EXPECT_EQ(s.posterCropMarks, 1);
  EXPECT_EQ(s.collate, 0);
  EXPECT_EQ(s.bannerSheet, 1);
  EXPECT_EQ(s.punchHoles, 2);
  EXPECT_EQ(s.stapleless, 1);
  // The value names one side for each direction of the sheet: T for portrait, R for landscape. As
  // 2 up has turned the sheet, R is the side taken, although the orientation code is still 1.
  EXPECT_EQ(s.stapleCode, 5) << "two staples at the right of a landscape sheet";
  EXPECT_EQ(s.punchCode, 3);
  EXPECT_EQ(s.headerFooter, 1);
  // RightBind is already set here but gives 0; once perfect binding is enabled below, the same
  // value gives 2.
  EXPECT_EQ(s.bindingPosition, 0) << "only with perfect binding";
  data.settings["EnablePerfectBinding"] = "True";
  data.settings["CoverPaperPrintingOptions"] = "Both";
  // A snapshot holds the codes of the moment it was filled, so a changed setting needs a new one.
  // The old one stays as it was and serves for the comparison.
  const Qvpf::FinishingSnapshot bound = Qvpf::FillFinishingSnapshot(&data);
  EXPECT_EQ(bound.bindingPosition, 2);
  EXPECT_EQ(bound.coverPrinting, 3);
  EXPECT_FALSE(bound == s);
  Qvpf::FinishingSnapshot copy = bound;
  EXPECT_TRUE(copy == bound);
  // Only one field now differs, 0 against 3. The comparison must notice this, since the control
  // redraws on a changed snapshot.
  copy.coverPrinting = 0;
  EXPECT_FALSE(copy == bound) << "field by field";
}

// Each case puts a few settings over the plain ones and lists all the pictures in drawing order:
// sheet, pages, colour, duplex, staples or holes, and status icons last. In the 1 up case the page
// lies 9 pixels inside the sheet both ways: 95 + 9 = 104 and 15 + 9 = 24. The turned sheet keeps
// that margin, with 87 + 9 = 96 and 27 + 9 = 36.
TEST_F(FinishingLayersTest, TheOrdinaryLayout) {
  struct Case {
    const char* what;
    Settings more;
    Layers layers;
  } cases[] = {
      {"1 up", {}, Then({{23301, 95, 15}, {23303, 104, 24}}, kPlainIcons)},
      {"2 up on a portrait orientation",
       {{"MultipleUp", "2Up"}},
       Then({{23302, 87, 27}, {23307, 96, 36}}, kPlainIcons)},
      {"2 up in the vertical order: no pages",
       {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}},
       Then({{23302, 87, 27}}, kPlainIcons)},
      {"long edge",
       {{"Duplex", "DuplexLongEdge"}},
       Then({{23301, 95, 15}, {23303, 104, 24}, {23503, 140, 7}, {23796, 156, 7}}, kPlainIcons)},
      // Row 9 of the duplex colour (short edge, portrait, B 0, R 1) is empty.
      {"colour, short edge, rotated",
       {{"ColorSwitch", "Color"}, {"Duplex", "DuplexShortEdge"}, {"ImageRotation", "Portrait"}},
       {{23301, 95, 15},
        {23304, 104, 24},
        {23428, 104, 101},
        {23592, 87, 88},
        {23800, 87, 104},
        {24159, 2, 0},
        {24165, 2, 32}}},
      {"four staples on the left of a portrait sheet",
       {{"StapleInMenu", "Staple4"}},
       Then({{23301, 95, 15}, {23303, 104, 24}, {23818, 97, 35}}, kPlainIcons)},
      {"four staples on the left of a landscape sheet: no picture",
       {{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}, {"Orientation", "Landscape"}},
       {{23302, 87, 27}, {23305, 96, 36}, {24161, 2, 0}, {24165, 2, 32}}},
      {"punching with mixed sizes: the left holes",
       {{"PunchHoleInMenu", "Punch"}, {"EnableMixSizePrint", "True"}},
       Then({{23301, 95, 15}, {23303, 104, 24}, {23822, 98, 50}}, Then(kPlainIcons, {{24245, 36, 0}}))},
      {"staple-less with the saddle stitch: no staple, the icons follow",
       {{"StapleInMenu", "Stapless1"}, {"FoldingType", "BiFoldAndStapleMultiple"}},
       Then({{23301, 95, 15}, {23303, 104, 24}}, Then(kPlainIcons, {{24255, 36, 32}}))},
      {"the far side of a duplex sheet",
       {{"Duplex", "DuplexLongEdge"}, {"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}},
       Then({{23301, 95, 15}, {23303, 104, 24}, {23505, 107, 7}, {23797, 95, 7}, {23810, 164, 35}}, kPlainIcons)},
      {"two staples at the top of a duplex sheet: the near side",
       {{"Duplex", "DuplexLongEdge"}, {"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}},
       Then({{23301, 95, 15}, {23303, 104, 24}, {23503, 140, 7}, {23796, 156, 7}, {23807, 111, 17}}, kPlainIcons)},
  };
  for (const auto& c : cases) {
    bool result = false;
    // Build runs inside this expectation and sets result, so the flag can only be checked after
    // it.
    EXPECT_EQ(Show(Build(With(Plain(), c.more), &result)), Show(c.layers)) << c.what;
    EXPECT_TRUE(result) << c.what;
  }
}

// Tells three outcomes apart: a failed punch step ends the build before the icons, a failed page
// step is passed over, and an unknown page layout places nothing at all.
TEST_F(FinishingLayersTest, OnlyAPunchFailureKeepsTheIconsOut) {
  bool result = true;
  // Punch code 5 without the mixed-size switch readable: another code fails.
  data.settings = With(Plain(), {{"PunchHoleInMenu", "Punch"}});
  Qvpf::FinishingSnapshot s = Qvpf::FillFinishingSnapshot(&data);
  // The snapshot is edited by hand, which hands the builder a code directly, without having to
  // find settings that lead to it.
  s.punchCode = 6;
  Layers layers;
  result = Qvpf::CFinishingLayerBuilder(s, &data, false).Build(layers);
  EXPECT_FALSE(result);
  // The sheet and the page placed before the punch step stay in the list, though the build failed.
  EXPECT_EQ(Show(layers), Show({{23301, 95, 15}, {23303, 104, 24}}));
  // A page count the tables do not know fails its builder only.
  s = Qvpf::FillFinishingSnapshot(&data);
  // The settings still ask for punching, so the refilled snapshot would place holes; 0 keeps them
  // out and leaves the page count as the only unusual value.
  s.punchCode = 0;
  s.pagesPerSheet = 3;
  // Empties the list of the previous build, so that the comparison sees this build's pictures
  // alone.
  layers.clear();
  EXPECT_TRUE(Qvpf::CFinishingLayerBuilder(s, &data, false).Build(layers));
  EXPECT_EQ(Show(layers), Show(Then({{23301, 95, 15}}, kPlainIcons)));
  // Another page layout: no chain, no icons.
  s.pageLayout = 3;
  layers.clear();
  EXPECT_FALSE(Qvpf::CFinishingLayerBuilder(s, &data, false).Build(layers));
  EXPECT_TRUE(layers.empty());
}

// The copy drawn first in the 2 up booklet with subsets lies 29 to the right and 35 below the main
// one: 85 + 29 = 114 and 29 + 35 = 64. It has to come first so that the main booklet covers it
// where they overlap. On a PLW device the same settings give one picture in place of these five.
TEST_F(FinishingLayersTest, PostersBookletsAndPerfectBinding) {
  // Colour is on to show where it counts: the 1x3 poster, built on the ordinary layout, gains
  // picture 23427, while the 2x2 poster has no such layer.
  const Settings poster = With(Plain(), {{"PageLayout", "Poster"}, {"ColorSwitch", "Color"}});
  const Settings booklet = With(Plain(), {{"PageLayout", "Booklet"}});
  struct Case {
    const char* what;
    // A full set of settings, not additions to the plain ones, because the cases start from
    // different bases.
    Settings settings;
    bool plw;
    Layers layers;
  } cases[] = {
      {"poster 2x2", poster, false, Then({{24008, 93, 14}}, kPlainIcons)},
      {"poster 2x2 with crop marks", With(poster, {{"PosterCropMarks", "On"}}), false,
       Then({{24008, 93, 14}, {24027, 94, 15}}, kPlainIcons)},
      {"poster 1x3: the ordinary layout and the strip, never crop marks",
       With(poster, {{"PosterMode", "1x3"}, {"PosterCropMarks", "On"}}), false,
       Then({{23301, 95, 15}, {23303, 104, 24}, {23427, 104, 24}, {24022, 93, 14}}, kPlainIcons)},
      {"poster 1x4 in landscape",
       With(poster, {{"PosterMode", "1x4"}, {"Orientation", "Landscape"}}),
       false,
       {{23302, 87, 27}, {23305, 96, 36}, {23429, 96, 36}, {24025, 86, 28}, {24161, 2, 0}, {24165, 2, 32}}},
      {"booklet 1 up: the sheet, no pages", booklet, false, Then({{23842, 100, 13}}, kPlainIcons)},
      {"booklet 2 up with subsets: a moved copy first",
       With(booklet, {{"MultipleUp", "2Up"}, {"Divide", "AutoSubsets"}}), false,
       Then({{23848, 114, 64}, {23854, 114, 64}, {23848, 85, 29}, {23854, 85, 29}, {23878, 85, 29}}, kPlainIcons)},
      {"booklet 2 up with subsets on a PLW device", With(booklet, {{"MultipleUp", "2Up"}, {"Divide", "AutoSubsets"}}),
       true, Then({{23844, 85, 29}}, kPlainIcons)},
      {"booklet 1 up with subsets: the mark", With(booklet, {{"Divide", "AutoSubsets"}}), false,
       Then({{23834, 135, 42}, {23842, 100, 13}}, kPlainIcons)},
      {"booklet folded and stapled with subsets",
       With(booklet, {{"Divide", "Other"}, {"BookletFinishing", "FoldAndStaple"}, {"BindEdge", "RightBottom"}}), false,
       Then({{23835, 79, 42}, {23839, 132, 65}, {23843, 114, 13}, {23839, 167, 36}}, kPlainIcons)},
      {"perfect binding at the top, front cover printed",
       With(Plain(), {{"EnablePerfectBinding", "True"},
                      {"BindingPosition", "TopBind"},
                      {"CoverPaperPrintingOptions", "FrontOnly"}}),
       false, Then({{28702, 83, 27}}, kPlainIcons)},
  };
  for (const auto& c : cases) {
    bool result = false;
    EXPECT_EQ(Show(Build(c.settings, &result, c.plw)), Show(c.layers)) << c.what;
    EXPECT_TRUE(result) << c.what;
  }
  // A booklet whose page order cannot be formed keeps the icons out.
  bool result = true;
  // Unlike the ordinary layout, which leaves the pages out and still succeeds with this order, the
  // booklet stops here. Its first two pictures remain in the list.
  const Layers failed = Build(With(booklet, {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}), &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(Show(failed), Show({{23848, 85, 29}, {23854, 85, 29}}));
}

// The icons sit in cells of two columns, at x 2 and x 36, with rows 32 apart; the tool tips use
// the same grid. Picture 24248 at (36, 32) is in the second column, second row, which is cell 5
// counting from 0. Two icons may share a cell, as in the last case, and the later one is then
// drawn on top.
TEST_F(FinishingLayersTest, StatusIcons) {
  struct Case {
    const char* what;
    Settings more;
    Layers icons;  // after the sheet and the page
  } cases[] = {
      {"inserts printed, a printed front cover and a banner",
       {{"OHPInsertEnabled", "On"},
        {"OHPInsertPrint", "Printed"},
        {"AddFrontCover", "On"},
        {"PrintOnFrontCover", "On"},
        {"BannerSheet", "StartPage"}},
       {{24157, 2, 0}, {24165, 2, 32}, {24188, 2, 64}}},
      {"the same with separators",
       {{"OHPInsertEnabled", "On"},
        {"OHPInsertPrint", "Printed"},
        {"AddFrontCover", "On"},
        {"PrintOnFrontCover", "On"},
        {"BannerSheet", "StartPage"},
        {"InsertSeparators", "On"}},
       {{24157, 2, 0}, {24165, 2, 32}, {24236, 2, 64}}},
      {"a back cover only", {{"AddBackCover", "On"}}, {{24157, 2, 0}, {24165, 2, 32}, {24191, 2, 64}}},
      {"a banner other than the start page", {{"BannerSheet", "EndPage"}}, kPlainIcons},
      {"collated, a watermark and a form",
       {{"Collate", "On"}, {"wmName", "Draft"}, {"FormOverlay", "On"}},
       {{24157, 2, 0}, {24166, 2, 32}, {24169, 2, 96}}},
      {"a crease without the crease setting", {{"Crease", "BiFold"}}, kPlainIcons},
      {"a crease",
       {{"Crease", "CFold"}, {"FoldingBookletFinishingCrease", "On"}},
       Then(kPlainIcons, {{24251, 36, 32}})},
      {"Z-folded half sheets with mixed sizes",
       {{"ZFoldHalfSheet", "On"}, {"EnableMixSizePrint", "True"}, {"ZFoldHalfSheetOrientation", "RightBind"}},
       Then(kPlainIcons, {{24245, 36, 0}, {24248, 36, 32}})},
      {"a C fold printed outside with a Z crease",
       {{"FoldingType", "CTriFoldSingleOutside"},
        {"Crease", "ZFoldHalfSheet"},
        {"BindEdge_Crease_ZFoldHalfSheet", "RightBottom"},
        {"FoldingBookletFinishingCrease", "Off"}},
       Then(kPlainIcons, {{24252, 36, 32}, {24248, 36, 32}})},
  };
  for (const auto& c : cases) {
    // The sheet and page are the same for each case, so a case added here must not use settings
    // that change them.
    EXPECT_EQ(Show(Build(With(Plain(), c.more))), Show(Then({{23301, 95, 15}, {23303, 104, 24}}, c.icons))) << c.what;
  }
}

// --- The control ------------------------------------------------------------------

// A tool tip that keeps what it is told.
class RecordingToolTip : public Qvpf::CToolTip {
 public:
  // The text given on adding is ignored, so the texts seen by a test come only from later updates.
  bool AddToolRect(UINT_PTR id, const RECT& rect, LPCWSTR) override {
    added.push_back(id);
    rects[id] = rect;
    return true;
  }
  // Stores a copy, which stays valid after the caller's buffer is gone. The text must not be null,
  // because the string is built by reading up to its closing zero.
  LRESULT UpdateToolRectText(UINT_PTR id, LPCWSTR text) override {
    texts[id] = reinterpret_cast<const char16_t*>(text);
    ++updates;
    return 1;
  }
  LRESULT SetToolRect(UINT_PTR id, const RECT& rect) override {
    rects[id] = rect;
    return 1;
  }
  // A vector rather than a set, so that the order of adding and a repeated id would both show.
  std::vector<UINT_PTR> added;
  // Reading an unknown id with [] creates an empty rectangle, and likewise an empty string in
  // texts. An empty value therefore doesn't prove that the control ever reported that id.
  std::map<UINT_PTR, RECT> rects;
  std::map<UINT_PTR, std::u16string> texts;
  int updates = 0;
};

// Sets up a plain dialog whose item 10 stands under the control, together with the names and
// strings from which the tips are formed.
class FinishingPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
    data.layout["BMP_T013_FinishingBitmap"] = FakeItem(20, "FinishingPreview", 10);
    data.features["FinishingPreview"].options = {{"On", u"On"}};
    data.settings = Plain();
    // Must follow the assignment of the plain settings, which replaces the whole map.
    data.settings["FinishingPreview"] = "On";
    picture = GetDlgItem(dialog, 10);
    // A position away from the dialog's corner makes a tip rectangle that forgets the item's
    // offset show up as wrong.
    MoveWindow(picture, 10, 20, Qvpf::kPreviewWidth, Qvpf::kPreviewHeight, FALSE);
    // The first two strings join the tip texts: ": " stands between a name and its option, ", "
    // between two entries. The & in a display name marks a keyboard shortcut and doesn't appear in
    // a tip.
    data.strings = {{26300, u": "}, {26301, u", "}, {26302, u"On"}, {20510, u"Header/&Footer"}};
    auto name = [&](const char* feature, std::u16string display,
                    std::vector<std::pair<std::string, std::u16string>> o) {
      data.features[feature].display = std::move(display);
      data.features[feature].options = std::move(o);
    };
    name("Orientation", u"&Orientation", {{"Portrait", u"Portrait"}, {"Landscape", u"Landscape"}});
    name("ImageRotation", u"Rotation", {{"Off", u"Off"}, {"Portrait", u"Portrait"}});
    name("Collate", u"Collate", {{"On", u"On"}, {"Off", u"Off"}});
    name("StapleInMenu", u"Staple", {{"Off", u"Off"}, {"Staple1", u"One staple"}});
    name("PunchHoleInMenu", u"Punch", {{"None", u"None"}, {"Punch", u"Two holes"}});
    name("EnableMixSizePrint", u"Mixed sizes", {{"True", u"On"}, {"False", u"Off"}});
    name("AddFrontCover", u"Front cover", {{"On", u"On"}, {"Off", u"Off"}});
    name("BannerSheet", u"Banner", {{"StartPage", u"Start"}, {"EndPage", u"End"}, {"None", u"None"}});
    // Has no options because its tip shows the text of wmName, such as "Draft".
    name("Watermark", u"Watermark", {});
    name("HFPrintedItems", u"Items", {{"UserName", u"User"}, {"Date", u"Date"}});
    name("FoldingType", u"Folding", {{"Off", u"Off"}, {"CTriFoldSingle", u"C fold"}});
  }
  // Runs after the test body, so the controls, which are local there, are gone before their window
  // is destroyed. If SetUp stopped before the dialog was opened, the handle is null and nothing is
  // destroyed.
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  // Keeps the order the control expects: Initialize first, then the dialog's init message.
  void Init(Qvpf::CFinishingBitmap& control, Qvpf::CToolTip* tooltip) {
    EXPECT_TRUE(control.Initialize(tooltip));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control.OnInitDialog(init);
  }
  LRESULT Refresh(Qvpf::CFinishingBitmap& control) {
    Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
    return control.Update(refresh);
  }
  // Only looks at the update region. It neither erases nor validates, so asking twice gives the
  // same answer.
  bool NeedsPaint() {
    RECT rect{};
    return GetUpdateRect(picture, &rect, FALSE) != FALSE;
  }
  // Sending WM_PAINT directly paints before the call returns, so no message loop is needed.
  void Paint() {
    InvalidateRect(picture, nullptr, FALSE);
    SendMessageW(picture, WM_PAINT, 0, 0);
  }

  PreviewData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
  HWND picture = nullptr;
};

TEST_F(FinishingPreviewTest, ASettingThatLeavesTheSnapshotKeepsThePictureButRebuildsTheTips) {
  RecordingToolTip tooltip;
  Qvpf::CFinishingBitmap control(&owner, &data, dialog, "BMP_T013_FinishingBitmap");
  Init(control, &tooltip);
  ASSERT_TRUE(control.GetSnapshot());
  // All six tools are added at the start, even for cells that are empty under these settings.
  EXPECT_EQ(tooltip.added, (std::vector<UINT_PTR>{23300, 23301, 23302, 23303, 23304, 23305}));
  SendMessageW(picture, WM_PAINT, 0, 0);  // what the first showing paints
  ASSERT_FALSE(NeedsPaint());
  const int updates = tooltip.updates;

  // The number of copies isn't part of the snapshot, so the picture stays valid; the tips are
  // rebuilt all the same.
  data.settings["Copies"] = "3";
  EXPECT_EQ(Refresh(control), 1);
  EXPECT_FALSE(NeedsPaint()) << "no repaint";
  EXPECT_EQ(tooltip.updates, updates + 6) << "the six tips rebuilt";

  // From one staple to a staple-less one at the same place: only stapleless
  // changes, and the picture is redrawn.
  data.settings["StapleInMenu"] = "Staple1";
  Refresh(control);
  // Uses up the repaint caused by choosing the staple, so that the check below sees only the
  // effect of the next change.
  SendMessageW(picture, WM_PAINT, 0, 0);
  // Taken as a copy, since the control's own snapshot changes on the next refresh.
  const Qvpf::FinishingSnapshot before = *control.GetSnapshot();
  data.settings["StapleInMenu"] = "Stapless1";
  Refresh(control);
  EXPECT_TRUE(NeedsPaint());
  Qvpf::FinishingSnapshot expected = before;
  expected.stapleless = 1;
  EXPECT_TRUE(*control.GetSnapshot() == expected);
}

TEST_F(FinishingPreviewTest, TheTipCells) {
  data.settings["pfsst_UseToolTip"] = "Off";
  data.settings = With(data.settings, {{"ImageRotation", "Portrait"},
                                       {"AddFrontCover", "On"},
                                       {"BannerSheet", "EndPage"},
                                       {"wmName", "Draft"},
                                       {"HFDateToPrint", "On"},
                                       {"StapleInMenu", "Staple1"}});
  RecordingToolTip tooltip;
  Qvpf::CFinishingBitmap control(&owner, &data, dialog, "BMP_T013_FinishingBitmap");
  EXPECT_TRUE(control.IsToolTipEnabled()) << "the cells have their tips whatever the switch says";
  Init(control, &tooltip);
  RECT item{};
  GetWindowRect(picture, &item);
  // GetWindowRect gives screen coordinates, while the tips are placed in those of the dialog. The
  // rectangle is converted as two points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&item), 2);
  for (int i = 0; i < 6; ++i) {
    const RECT& r = tooltip.rects[23300 + i];
    // Cells 4 and 5 have nothing to show under these settings, so they are expected to have empty
    // rectangles. For cell 3 the formulas below give left + 2 and top + 96.
    const bool active = i != 4 && i != 5;
    if (active) {
      EXPECT_EQ(r.left, item.left + 34 * (i / 4) + 2) << i;
      EXPECT_EQ(r.top, item.top + 32 * (i % 4)) << i;
      EXPECT_EQ(r.right - r.left, 32) << i;
      EXPECT_EQ(r.bottom - r.top, 32) << i;
    } else {
      EXPECT_TRUE(IsRectEmpty(&r)) << i << ": no tip over an empty cell";
    }
  }
  EXPECT_EQ(tooltip.texts[23300], u"Orientation: Portrait, Rotation: Portrait");
  EXPECT_EQ(tooltip.texts[23301], u"Collate: Off");
  EXPECT_EQ(tooltip.texts[23302], u"Front cover: On") << "a banner other than the start page adds nothing";
  EXPECT_EQ(tooltip.texts[23303], u"Watermark: Draft, Header/Footer: On");
  EXPECT_EQ(tooltip.texts[23304], u"") << "stapling without mixed sizes leaves cell 4 empty";

  data.settings["EnableMixSizePrint"] = "True";
  data.settings["PunchHoleInMenu"] = "Punch";
  data.settings["FoldingType"] = "CTriFoldSingle";
  // Mixed sizes are on now, so the staple that was set from the start appears in cell 4 beside the
  // punching and the switch itself.
  Refresh(control);
  EXPECT_EQ(tooltip.texts[23304], u"Staple: One staple, Punch: Two holes, Mixed sizes: On");
  EXPECT_EQ(tooltip.texts[23305], u"Folding: C fold");
  EXPECT_FALSE(IsRectEmpty(&tooltip.rects[23304]));

  // A name that cannot be had stops the cells after it; they keep their tips.
  data.features["Collate"].display.clear();
  // Had the refresh reached cell 5, this would have emptied its tip. The old "C fold" text found
  // below shows that the work stopped at cell 1, whose own tip became empty.
  data.settings["FoldingType"] = "Off";
  Refresh(control);
  EXPECT_EQ(tooltip.texts[23300], u"Orientation: Portrait, Rotation: Portrait");
  EXPECT_EQ(tooltip.texts[23301], u"");
  EXPECT_EQ(tooltip.texts[23305], u"Folding: C fold");
}

// Builds a resource library with known pictures, lets the control paint from it, and compares the
// window with a picture composed here pixel by pixel. Magenta pixels of a layer count as
// see-through.
TEST_F(FinishingPreviewTest, ThePatternShowsExactlyWhereEveryLayerWasMagenta) {
  // Placeholders of the plain layers and the pattern, in the layout library.
  const std::vector<std::pair<unsigned, SIZE>> pictures = {
      {23301, {76, 104}}, {23303, {56, 56}}, {24157, {32, 32}}, {24165, {32, 32}}};
  plat::ResourceFile library;
  std::map<unsigned, plat::gdi::Raster> rasters;
  for (const auto& [id, size] : pictures) {
    rasters[id] = qvtest::PlaceholderRaster(id, size.cx, size.cy);
    // Type 2 is the Windows resource type for bitmaps, and the id is the picture number used in
    // the layer lists.
    library.AddResource(2, static_cast<int>(id), qvtest::RasterResource(rasters[id]));
  }
  library.AddResource(2, 24257, qvtest::BitmapResource(8, 8, qvtest::PatternPixel));
  ASSERT_TRUE(library.WriteToWindowsPath(u"C:\\Drivers\\qv\\qvs_lay.dll"));
  // Loaded as data only: resources can be read, but no code of the library is run.
  data.layout_library = LoadLibraryExW(u"C:\\Drivers\\qv\\qvs_lay.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(data.layout_library);
  {
    // The inner block ends the control's life before the library that holds its pictures is freed.
    Qvpf::CFinishingBitmap control(&owner, &data, dialog, "BMP_T013_FinishingBitmap");
    // No tool tip is passed, so this also covers a control that has to work without one.
    Init(control, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(picture, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    Paint();
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(picture);
    ASSERT_TRUE(surface);
    RECT client{};
    GetClientRect(picture, &client);
    // The sunken edge takes space from the window, so the sizes are compared with the client area
    // and not with the preview's full width.
    ASSERT_EQ(surface->width, client.right);
    // The expected picture: the pattern, and over it each layer's own pixels.
    plat::gdi::Raster expected(client.right, client.bottom);
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x) expected.At(x, y) = qvtest::PatternPixel(x, y);
    const Layers layers = Then({{23301, 95, 15}, {23303, 104, 24}}, kPlainIcons);
    for (const auto& layer : layers) {
      const plat::gdi::Raster& r = rasters[layer.picture];
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
          // Drops the top byte, which carries no colour and would upset the comparisons.
          const std::uint32_t p = r.At(x, y) & 0xFFFFFF;
          // Magenta leaves what lies beneath, and parts of a layer outside the client area are cut
          // off.
          if (p != qvtest::kPictureMagenta && expected.Contains(layer.x + x, layer.y + y))
            expected.At(layer.x + x, layer.y + y) = p;
        }
    }
    // Counts each differing pixel, but reports only the first five, so a picture that is wrong
    // throughout doesn't flood the output.
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x)
        if ((surface->At(x, y) & 0xFFFFFF) != expected.At(x, y) && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    EXPECT_EQ(wrong, 0);
  }
  FreeLibrary(data.layout_library);
}

// The preview's five item names are chosen by name in the dialog controls'
// catalogue; the generic stage alone makes their layout type's picture.
TEST_F(FinishingPreviewTest, TheGenericStageMakesAPlainPictureForThePreviewsItems) {
  Qvpf::CCtrCreator creator(&owner, &data);
  for (const char* item : {"BMP_T013_FinishingBitmap", "BMP_T016_FinishingBitmap", "BMP_T018_FinishingBitmap",
                           "BMP_D060_FinishingBitmap", "BMP_D061_FinishingBitmap"}) {
    data.layout[item] = FakeItem(20, "FinishingPreview", 10);
    auto control = creator.CreateStandardControl(item, dialog, "");
    // This also catches a creator that returns nothing: casting a null pointer gives null, which
    // the next check alone would let pass.
    EXPECT_TRUE(dynamic_cast<Qvpf::CBitmapCtrl*>(control.get())) << item;
    EXPECT_FALSE(dynamic_cast<Qvpf::CFinishingBitmap*>(control.get())) << item;
  }
}

TEST_F(FinishingPreviewTest, WithoutAFeatureTheControlIsNotKept) {
  // Replaces the layout entry from SetUp with one that has an empty feature name but the same
  // dialog item.
  data.layout["BMP_T013_FinishingBitmap"] = FakeItem(20, "", 10);
  Qvpf::CFinishingBitmap control(&owner, &data, dialog, "BMP_T013_FinishingBitmap");
  RecordingToolTip tooltip;
  // The failure must come before any tool is added, and the item's window ends up hidden.
  EXPECT_FALSE(control.Initialize(&tooltip));
  EXPECT_FALSE(IsWindowVisible(picture));
  EXPECT_TRUE(tooltip.added.empty()) << "the control window is no tool";
}

}  // namespace
