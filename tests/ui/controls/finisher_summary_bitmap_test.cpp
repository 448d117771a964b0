/*
 * Checks which picture number the two finishing summary controls choose for a set of print
 * settings, and how many rows the tables behind them hold. A case starts from a baseline without
 * finishing, lays a few settings over it, and hands the result to a freshly built control, so no
 * case sees another's settings. Control A answers for folding, creasing, stapling, booklets and
 * collation, control B for punching. A result of 0 means there is no picture for those settings.
 */
#include "ui/controls/finisher_summary_bitmap.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/finisher_pictures.h"

namespace {

using Settings = std::map<std::string, std::string>;

// Nothing set: no folding, crease, Z-fold, booklet, staples or punching.
Settings Plain() {
  // Collation stays on, so this baseline is not blank for picture A: it gives 10022, while picture
  // B gives 0.
  return {{"FoldingType", "Off"},      {"Crease", "NoCrease"},          {"ZFoldHalfSheet", "Off"},
          {"BookletFinishing", "Off"}, {"StapleInMenu", "Off"},         {"PunchHoleInMenu", "None"},
          {"Collate", "On"},           {"HolePunchingSettings", "None"}};
}

// Takes the base by value, so the caller's map stays as it was, and on a shared key the entry in
// `more` wins.
Settings With(Settings base, const Settings& more) {
  for (const auto& [feature, option] : more) base[feature] = option;
  return base;
}

class FinisherSummaryTest : public qvtest::ControlsTest {
 protected:
  // Replaces the whole settings map before building the control, so keys from an earlier case
  // cannot linger. The picture is asked for without opening the control first.
  int PictureA(const Settings& settings) {
    data.settings = settings;
    Qvpf::CBitmapCtrl_FinisherSummaryA a(&owner, &data, dialog, "BMP_T003_SelectFinishingA");
    return a.GetBitmapId();
  }
  int PictureB(const Settings& settings) {
    data.settings = settings;
    Qvpf::CBitmapCtrl_FinisherSummaryB b(&owner, &data, dialog, "BMP_T003_SelectFinishingB");
    return b.GetBitmapId();
  }
};

TEST(FinisherPictureTables, EachTableHoldsItsRows) {
  const std::pair<const char*, std::size_t> tables[] = {
      {"FOLD_PLAIN", 8},  {"FOLD_POSITION", 14}, {"ZFOLD_CREASE", 2}, {"ZFOLD_STAPLE", 10},
      {"BOOKLET", 2},     {"COLLATE", 2},        {"STAPLE_KEY", 5},   {"STAPLE", 22},
      {"ZFOLD_PUNCH", 4}, {"PUNCH_SET", 4},      {"PUNCH", 8}};
  // The listed counts add up to 81. Comparing that sum with the full row count catches a row filed
  // under a table name missing from the list.
  std::size_t total = 0;
  for (const auto& [table, rows] : tables) {
    EXPECT_EQ(Qvpf::CountFinisherPictureRows(table), rows) << table;
    total += rows;
  }
  EXPECT_EQ(Qvpf::kFinisherPictureRowsCount, total) << "no row of another table";
  EXPECT_EQ(Qvpf::FindFinisherPicture("STAPLE", "Staple9", "P_L_L_T"), nullptr);
}

TEST_F(FinisherSummaryTest, PictureAWithoutFolding) {
  // One-staple settings take their place from "1Staple", two- and four-staple settings from
  // "2Staple". A place under the wrong key gives 0 rather than falling back to the collation
  // picture, and so does an unknown setting such as "Staple3". Punching alone also blanks picture
  // A, although collation is still on. The 22 staple cases with a picture match the 22 rows
  // counted for STAPLE.
  struct Case {
    Settings more;
    int a;
  } cases[] = {
      {{}, 10022},
      {{{"Collate", "Off"}}, 10023},
      {{{"Collate", "Group"}}, 0},
      {{{"PunchHoleInMenu", "Punch"}}, 0},
      {{{"BookletFinishing", "Fold"}}, 55680},
      {{{"BookletFinishing", "FoldAndStaple"}}, 55681},
      {{{"BookletFinishing", "Other"}}, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}, 58014},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}}, 55122},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}, 55120},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}, 55123},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, 55121},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_L_L_T"}}, 0},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, 55151},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}}, 55152},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_B_L_L"}}, 55153},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}}, 55154},
      {{{"StapleInMenu", "Staple2"}, {"1Staple", "P_L_L_T"}}, 0},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_L_L_T"}}, 58005},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_T_L_R"}}, 58007},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}}, 58004},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_R_L_B"}}, 58006},
      {{{"StapleInMenu", "Stapless1"}, {"1Staple", "P_TL_L_TL"}}, 58051},
      {{{"StapleInMenu", "Stapless1"}, {"1Staple", "P_TL_L_TR"}}, 58049},
      {{{"StapleInMenu", "Stapless1"}, {"1Staple", "P_BL_L_TL"}}, 58047},
      {{{"StapleInMenu", "Stapless1"}, {"1Staple", "P_TR_L_BR"}}, 58050},
      {{{"StapleInMenu", "Stapless1"}, {"1Staple", "P_BR_L_BL"}}, 58048},
      {{{"StapleInMenu", "Stapless2"}, {"2Staple", "P_L_L_T"}}, 58041},
      {{{"StapleInMenu", "Stapless2"}, {"2Staple", "P_T_L_R"}}, 58042},
      {{{"StapleInMenu", "Stapless2"}, {"2Staple", "P_B_L_L"}}, 58043},
      {{{"StapleInMenu", "Stapless2"}, {"2Staple", "P_R_L_B"}}, 58044},
      {{{"StapleInMenu", "Staple3"}, {"2Staple", "P_L_L_T"}}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureA(With(Plain(), c.more)), c.a) << ::testing::PrintToString(c.more);
  }
}

TEST_F(FinisherSummaryTest, PictureAFoldsByTableOneWithoutImagePositionAndTableTwoWithIt) {
  // Without "ImagePosition" the single-sheet names must say Inside or Outside themselves.
  // "BiFoldSingle" does not, so it gives 0 here and gets 56943 or 56944 once the position is set.
  const std::pair<const char*, int> plain[] = {
      {"BiFoldSingleInside", 55678},      {"BiFoldSingleOutside", 55679},   {"BiFoldMutiple", 55680},
      {"BiFoldAndStapleMultiple", 55681}, {"CTriFoldSingleInside", 55682},  {"CTriFoldSingleOutside", 55683},
      {"ZTriFoldSingleInside", 55684},    {"ZTriFoldSingleOutside", 55685}, {"BiFoldSingle", 0}};
  for (const auto& [folding, id] : plain) {
    EXPECT_EQ(PictureA(With(Plain(), {{"FoldingType", folding}})), id) << folding;
  }
  // `other` stays 0 for folds that depend on the position. The two ZFoldHalfSheet creases override
  // it, since their picture follows the binding edge alone: 55252 for LeftTop and 55239 for
  // RightBottom, the numbers a Z-folded half sheet gets when bound left or right. In the last case
  // the BiFold crease decides, giving 56943 and not the 55682 of CTriFoldSingle.
  struct Case {
    Settings more;
    int inside;
    int outside;
    int other = 0;  // any other "ImagePosition"
  } cases[] = {
      {{{"FoldingType", "BiFoldSingle"}}, 56943, 56944},
      {{{"FoldingType", "BiFoldMutiple"}}, 56945, 55680},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}}, 56946, 55681},
      {{{"FoldingType", "CTriFoldSingle"}}, 55682, 55683},
      {{{"FoldingType", "ZTriFoldSingle"}}, 55684, 55685},
      {{{"FoldingType", "Other"}}, 0, 0},
      {{{"Crease", "BiFold"}, {"CreaseOrientation", "Portrait"}}, 56943, 56944},
      {{{"Crease", "CFold"}, {"CreaseOrientation", "Portrait"}}, 55682, 55683},
      {{{"Crease", "ZTriFold"}, {"CreaseOrientation", "Portrait"}}, 55684, 55685},
      {{{"Crease", "DoubleGateFold"}, {"CreaseOrientation", "Portrait"}}, 56947, 56948},
      {{{"Crease", "3FoldAccordionFold"}, {"CreaseOrientation", "Portrait"}}, 56949, 56950},
      {{{"Crease", "DoubleParallelFold"}, {"CreaseOrientation", "Portrait"}}, 56951, 56952},
      {{{"Crease", "4FoldAccordionFold"}, {"CreaseOrientation", "Portrait"}}, 56953, 56954},
      {{{"Crease", "5FoldAccordionFold"}, {"CreaseOrientation", "Portrait"}}, 56955, 56956},
      {{{"Crease", "ZFoldHalfSheet"}, {"CreaseOrientation", "P"}, {"BindEdge_Crease_ZFoldHalfSheet", "LeftTop"}},
       55252,
       55252,
       55252},
      {{{"Crease", "ZFoldHalfSheet"}, {"CreaseOrientation", "P"}, {"BindEdge_Crease_ZFoldHalfSheet", "RightBottom"}},
       55239,
       55239,
       55239},
      // The folding rows come first.
      {{{"FoldingType", "CTriFoldSingle"}, {"Crease", "BiFold"}, {"CreaseOrientation", "P"}}, 56943, 56944},
  };
  for (const auto& c : cases) {
    // The inner call adds the position to the case, the outer one lays both over the baseline.
    // Only the position changes between the three checks.
    EXPECT_EQ(PictureA(With(Plain(), With(c.more, {{"ImagePosition", "PrintInside"}}))), c.inside)
        << ::testing::PrintToString(c.more);
    EXPECT_EQ(PictureA(With(Plain(), With(c.more, {{"ImagePosition", "PrintOutside"}}))), c.outside)
        << ::testing::PrintToString(c.more);
    EXPECT_EQ(PictureA(With(Plain(), With(c.more, {{"ImagePosition", "Other"}}))), c.other);
  }
  // A crease without its orientation is no crease: the collation shows.
  EXPECT_EQ(PictureA(With(Plain(), {{"Crease", "BiFold"}, {"ImagePosition", "PrintInside"}})), 10022);
}

TEST_F(FinisherSummaryTest, ZFoldedHalfSheets) {
  // `right` and `none` are built from `left` by overwriting its orientation, so the three maps
  // differ in that one entry.
  const Settings left = With(Plain(), {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}});
  const Settings right = With(left, {{"ZFoldHalfSheetOrientation", "RightBind"}});
  const Settings none = With(left, {{"ZFoldHalfSheetOrientation", "Other"}});
  // A single staple's place decides which bindings have a picture: P_TL_L_TL has one for both,
  // P_BR_L_BL only for the left (55243), P_TR_L_BR only for the right (55242). With
  // "EnableMixSizePrint" on, the same P_BR_L_BL gives 55240 and 55241, the numbers of P_TL_L_TL,
  // so its own place no longer counts. Two and four staples need no place at all.
  struct Case {
    Settings more;
    int left;
    int right;
  } cases[] = {
      {{}, 55252, 55239},
      {{{"PunchHoleInMenu", "Punch"}}, 0, 0},
      {{{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "True"}, {"1Staple", "P_BR_L_BL"}}, 55240, 55241},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}, 55240, 55241},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}, 55240, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, 55243, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}}, 0, 55241},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}, 0, 55242},
      {{{"StapleInMenu", "Staple2"}}, 55244, 55245},
      {{{"StapleInMenu", "Staple4"}}, 55246, 55247},
      {{{"StapleInMenu", "Stapless1"}}, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureA(With(left, c.more)), c.left) << ::testing::PrintToString(c.more);
    EXPECT_EQ(PictureA(With(right, c.more)), c.right) << ::testing::PrintToString(c.more);
    // Without a left or right binding there is no picture, whatever finishing the case adds.
    EXPECT_EQ(PictureA(With(none, c.more)), 0);
  }
  // The second mixed-size pattern binds on the left whatever the orientation.
  const Settings second = With(
      right, {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"EnableMixSizePrint", "True"}});
  EXPECT_EQ(PictureA(second), 55252);
  // Control B follows the same rule: 55250 here, against 55251 for RightBind with the same holes
  // in PictureBShowsPunching.
  EXPECT_EQ(PictureB(With(second, {{"PunchHoleInMenu", "Punch"}, {"HolePunchingSettings", "2_4_Holes"}})), 55250);
  // Turning "FitToOrientation" off is enough to bring back the right-hand picture.
  EXPECT_EQ(PictureA(With(second, {{"FitToOrientation", "Off"}})), 55239);
}

TEST_F(FinisherSummaryTest, PictureBShowsPunching) {
  const Settings punch = With(Plain(), {{"PunchHoleInMenu", "Punch"}});
  // A picture needs "PunchHoleInMenu" on Punch together with a hole setting or a coil punch. The
  // place comes from "2Staple" although nothing is stapled. "2_4_Holes" uses 55193 to 55196 and
  // the other hole settings 55189 to 55192, one number per place, which accounts for the eight
  // rows of PUNCH. Coil punching shares the second run, but CoilPunch gives 0 when
  // "pfsst_FeatureSet" is "QV". On a Z-folded half sheet the binding orientation replaces the
  // staple place, and leaving it out gives 0.
  struct Case {
    Settings settings;
    int b;
  } cases[] = {
      {Plain(), 0},
      {With(punch, {{"HolePunchingSettings", "2_Holes"}, {"2Staple", "P_L_L_T"}}), 55189},
      {With(punch, {{"HolePunchingSettings", "3_Holes"}, {"2Staple", "P_T_L_R"}}), 55190},
      {With(punch, {{"HolePunchingSettings", "2_3_Holes"}, {"2Staple", "P_B_L_L"}}), 55191},
      {With(punch, {{"HolePunchingSettings", "2_Holes"}, {"2Staple", "P_R_L_B"}}), 55192},
      {With(punch, {{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_L_L_T"}}), 55193},
      {With(punch, {{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_T_L_R"}}), 55194},
      {With(punch, {{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_B_L_L"}}), 55195},
      {With(punch, {{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_R_L_B"}}), 55196},
      {With(punch, {{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_TL_L_TL"}}), 0},
      {With(Plain(), {{"HolePunchingSettings", "2_Holes"}, {"2Staple", "P_L_L_T"}}), 0},
      {With(punch, {{"CoilPunch", "True"}, {"2Staple", "P_L_L_T"}}), 55189},
      {With(punch, {{"CoilPunchPro", "True"}, {"2Staple", "P_R_L_B"}}), 55192},
      {With(punch, {{"CoilPunch", "True"}, {"pfsst_FeatureSet", "QV"}, {"2Staple", "P_L_L_T"}}), 0},
      {With(punch, {{"2Staple", "P_L_L_T"}}), 0},
      {With(punch,
            {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}, {"HolePunchingSettings", "3_Holes"}}),
       55248},
      {With(punch, {{"ZFoldHalfSheet", "On"},
                    {"ZFoldHalfSheetOrientation", "RightBind"},
                    {"HolePunchingSettings", "2_3_Holes"}}),
       55249},
      {With(punch, {{"ZFoldHalfSheet", "On"},
                    {"ZFoldHalfSheetOrientation", "RightBind"},
                    {"HolePunchingSettings", "2_4_Holes"}}),
       55251},
      {With(punch, {{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "2_4_Holes"}}), 0},
      {With(Plain(),
            {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}, {"HolePunchingSettings", "3_Holes"}}),
       0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureB(c.settings), c.b) << ::testing::PrintToString(c.settings);
  }
}

// The factory builds both by name from the dialog controls' catalogue (its
// tests check that); the standard stage alone knows only the type code.
TEST_F(FinisherSummaryTest, EveryRefreshRedraws) {
  Qvpf::CBitmapCtrl_FinisherSummaryA a(&owner, &data, dialog, "BMP_T003_SelectFinishingA");
  // Both controls answer true even for 0 and false, and before they have been opened.
  EXPECT_TRUE(a.NeedsRedraw(0, false));
  Qvpf::CBitmapCtrl_FinisherSummaryB b(&owner, &data, dialog, "BMP_T003_SelectFinishingB");
  EXPECT_TRUE(b.NeedsRedraw(0, false));
}

}  // namespace
