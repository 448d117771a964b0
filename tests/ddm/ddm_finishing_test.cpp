// The finishing and page-layout adapters through the manager.
#include "ddm/ddm_adapters_finishing.h"

#include <gtest/gtest.h>

#include "ddm/ddm_test_util.h"

namespace {

using qvtest::DdmSetup;
using qvtest::MappedFeature;
using qvtest::PickFeature;

// Builds the description text that most of these tests load. `pdl` goes first in "PDLKind" so that
// a fresh setup runs under it; the other features start at their first option in the same way, as
// "PunchHoleInMenu" starts at "None". The adapters find features and options by name, so a changed
// spelling or a new first option here changes what the tests below see.
std::string FinishingText(const std::string& pdl = "PCL", const std::string& extra = "") {
  return "*ModelID: 0x810\n" + PickFeature("PDLKind", {pdl, "PS", "PLW", "PCL"}) +
         PickFeature("StapleInMenu", {"Off", "Staple1", "Staple2", "Staple4", "Stapless1", "Stapless2"}) +
         PickFeature("1Staple", {"P_TL_L_TL", "P_TL_L_TR", "P_BL_L_TL", "P_TR_L_BR", "P_BR_L_BL", "P_Other"}) +
         PickFeature("2Staple", {"P_L_L_T", "P_T_L_R", "P_B_L_L", "P_R_L_B"}) +
         PickFeature("EnableMixSizePrint", {"False", "True"}) +
         PickFeature("PunchHoleInMenu", {"None", "2Hole", "4Hole", "3Hole", "CoilPunch", "CoilPunchTab"}) +
         PickFeature("FoldingType", {"Off", "BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple",
                                     "BiFoldAndStapleMultiple", "CTriFoldSingleInside", "CTriFoldSingleOutside",
                                     "ZTriFoldSingleInside", "ZTriFoldSingleOutside"}) +
         PickFeature("OffsetStacking", {"None", "OffsetPerSet", "OffsetPerJob", "OffsetPerPage", "OffsetPerCollate"}) +
         PickFeature("SeparatorOptions", {"None", "Blank", "Printed"}) +
         PickFeature("CenterMargin", {"Off", "On", "Auto"}) + PickFeature("MultipleUp", {"None", "2Up", "4Up"}) +
         PickFeature("ImageOrder", {"Regular_Horz", "Regular_Vert", "Converse_Horz", "Converse_Vert"}) +
         PickFeature("PageLayout", {"None", "Poster", "Booklet"}) + PickFeature("BookletLayout", {"Off", "On"}) +
         PickFeature("MixPageOrientation", {"Portrait", "Landscape"}) +
         // The IDs the margin edge and folding read through the manager.
         MappedFeature("BindingEdge", {"*DdmMap: 267"},
                       {{"E0", "0"},
                        {"E1", "1"},
                        {"E2", "2"},
                        {"E3", "3"},
                        {"E4", "4"},
                        {"E5", "5"},
                        {"E6", "6"},
                        {"E7", "7"},
                        {"E8", "8"},
                        {"E9", "9"}}) +
         MappedFeature("Orientation", {"*DdmMap: 7"}, {{"Portrait", "1"}, {"Landscape", "2"}, {"Other", "3"}}) +
         MappedFeature("NupLayout", {"*DdmMap: 295"}, {{"N1", "1"}, {"N2", "2"}, {"N6", "6"}, {"N8", "8"}}) +
         MappedFeature("FoldStaple", {"*DdmMap: 465"}, {{"Off", "0"}, {"On", "2"}}) + extra;
}

// ID 326 carries a staple kind and a position in one code. A write sets "StapleInMenu" and the
// position feature that goes with the kind, "1Staple" for 260 and "2Staple" for 4353; a read
// builds the code from them again. The steps share one setup, so each starts from what the one
// before it left.
TEST(DdmFinishing, StaplePositionsTravelAsCodes) {
  auto setup = DdmSetup::Make(FinishingText());
  setup->Set("StapleInMenu", "Staple1");
  setup->Set("1Staple", "P_TR_L_BR");
  EXPECT_EQ(setup->Int(326), 260);
  // Both features are moved away first, so that the write of 260 has to bring back the kind as
  // well as the position.
  setup->Set("StapleInMenu", "Off");
  setup->Set("1Staple", "P_TL_L_TL");
  EXPECT_EQ(setup->SetInt(326, 260), S_OK);
  EXPECT_EQ(setup->Option("StapleInMenu"), "Staple1");
  EXPECT_EQ(setup->Option("1Staple"), "P_TR_L_BR");
  // A position the row does not name reads as its last code.
  setup->Set("1Staple", "P_Other");
  EXPECT_EQ(setup->Int(326), 516);
  // Writing the value just read is not neutral here: 516 is the code of "P_BR_L_BL", so it
  // replaces "P_Other".
  EXPECT_EQ(setup->SetInt(326, 516), S_OK);
  EXPECT_EQ(setup->Option("1Staple"), "P_BR_L_BL");
  EXPECT_EQ(setup->SetInt(326, 4353), S_OK);
  EXPECT_EQ(setup->Option("StapleInMenu"), "Stapless2");
  EXPECT_EQ(setup->Option("2Staple"), "P_T_L_R");
  EXPECT_EQ(setup->Int(326), 4353);
  EXPECT_EQ(setup->SetInt(326, 0), S_OK);
  EXPECT_EQ(setup->Option("StapleInMenu"), "Off");
  EXPECT_EQ(setup->Int(326), 0);
  EXPECT_EQ(setup->SetInt(326, 1234), E_FAIL);

  // Four staples: ID 342 off, then the kind and the position.
  setup->Set("EnableMixSizePrint", "True");
  EXPECT_EQ(setup->SetInt(326, 2827), S_OK);
  EXPECT_EQ(setup->Option("StapleInMenu"), "Staple4");
  EXPECT_EQ(setup->Option("2Staple"), "P_L_L_T");
  // Mixed sizes with "Staple2" stapling: ID 342 reads 2, and 326 its code.
  setup->Set("StapleInMenu", "Staple2");
  EXPECT_EQ(setup->Int(342), 2);
  EXPECT_EQ(setup->Int(326), 1799);
  EXPECT_EQ(setup->SetInt(326, 5895), S_OK);
  EXPECT_EQ(setup->Option("StapleInMenu"), "Stapless2");
  // ID 342 answers S_OK to a value it does not know and turns stapling off, where ID 326 refuses
  // an unknown code such as 1234.
  EXPECT_EQ(setup->SetInt(342, 9), S_OK);
  EXPECT_EQ(setup->Option("StapleInMenu"), "Off");
  EXPECT_EQ(setup->Int(342), 0);
  // Without mixed sizes ID 342 reads 0 even while "Staple1" is set, so its 0 does not mean that
  // stapling is off.
  setup->Set("EnableMixSizePrint", "False");
  setup->Set("StapleInMenu", "Staple1");
  EXPECT_EQ(setup->Int(342), 0);

  const std::vector<int> values = setup->Values(326);
  EXPECT_EQ(values.size(), 27u);
  EXPECT_EQ(values[19], 2313);
  EXPECT_EQ(values.back(), 5895);
}

TEST(DdmFinishing, UnreadableStapleKindReadsZero) {
  // The description has a position feature but no "StapleInMenu". The read then gives 0, as with
  // stapling off, and not the -999999 that Int gives when there is no value to read.
  auto setup = DdmSetup::Make(PickFeature("1Staple", {"P_TL_L_TL"}));
  EXPECT_EQ(setup->Int(326), 0);
  // Four codes fewer than the 27 that the full description lists.
  EXPECT_EQ(setup->Values(326).size(), 23u);  // no "Staple4"
}

// Three IDs look at "PunchHoleInMenu": 344 gives the position code, 445 the number for the kind
// and 1360 the tab form of coil punching. The steps run on one setup and depend on their order.
TEST(DdmFinishing, PunchingKindsAndPositions) {
  auto setup = DdmSetup::Make(FinishingText());
  EXPECT_EQ(setup->Int(344), 0);  // punching off
  setup->Set("PunchHoleInMenu", "4Hole");
  // The punch position is held in "2Staple", the feature that the two-staple codes of ID 326 use
  // too, so a write to either ID can move the other's position.
  setup->Set("2Staple", "P_B_L_L");
  EXPECT_EQ(setup->Int(344), 514);
  EXPECT_EQ(setup->Int(445), 1);
  EXPECT_EQ(setup->SetInt(344, 1028), S_OK);
  EXPECT_EQ(setup->Option("2Staple"), "P_R_L_B");
  EXPECT_EQ(setup->SetInt(344, 5), E_FAIL);
  // With mixed sizes on, the position no longer counts: "2Staple" still holds "P_R_L_B", which
  // stands for 1028, yet ID 344 reads 1542.
  setup->Set("EnableMixSizePrint", "True");
  EXPECT_EQ(setup->Int(343), 1);
  EXPECT_EQ(setup->Int(344), 1542);
  EXPECT_EQ(setup->SetInt(344, 0), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "None");
  // Mixed sizes are still on at this point; ID 343 falls to 0 because punching is off.
  EXPECT_EQ(setup->Int(343), 0);

  EXPECT_EQ(setup->Int(445), 0);
  EXPECT_EQ(setup->SetInt(445, 2), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "3Hole");
  EXPECT_EQ(setup->Int(1360), 0);
  EXPECT_EQ(setup->SetInt(445, 3), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "CoilPunch");
  EXPECT_EQ(setup->SetInt(445, 3), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "CoilPunch");
  EXPECT_EQ(setup->SetInt(1360, 1), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "CoilPunchTab");
  // The kind 3 covers "CoilPunch" and "CoilPunchTab". Writing it while one of them is set keeps
  // that one, so a write to ID 445 does not undo the tab chosen through ID 1360.
  EXPECT_EQ(setup->SetInt(445, 3), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "CoilPunchTab");
  EXPECT_EQ(setup->SetInt(1360, 0), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "CoilPunch");
  EXPECT_EQ(setup->SetInt(445, 4), E_FAIL);
  // The value list is not the list of accepted writes: 3 is missing from it although it was
  // written above.
  EXPECT_EQ(setup->Values(445), (std::vector<int>{0, 2, 1}));
}

// "None" and "2Hole" both read 0: writing back the 0 read with punching off
// keeps it off; a 0 written while another kind is set still selects "2Hole".
TEST(DdmFinishing, WritingBackTheKindReadWithPunchingOffKeepsItOff) {
  auto setup = DdmSetup::Make(FinishingText());
  setup->Set("PunchHoleInMenu", "None");
  // An assertion, because the write of 0 below tests a write-back only if 0 is what was read.
  ASSERT_EQ(setup->Int(445), 0);
  EXPECT_EQ(setup->SetInt(445, 0), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "None");
  EXPECT_EQ(setup->Int(344), 0);
  setup->Set("PunchHoleInMenu", "4Hole");
  EXPECT_EQ(setup->SetInt(445, 0), S_OK);
  EXPECT_EQ(setup->Option("PunchHoleInMenu"), "2Hole");
}

// ID 325 has no feature of its own in the description. The edge is stored in "BindingEdge", and a
// write picks the stored edge from the value together with "Orientation" and "NupLayout". The
// value 1 becomes "E6" for portrait with "N1" and is refused for landscape with "N6".
TEST(DdmFinishing, MarginEdgeFollowsOrientationAndLayout) {
  auto setup = DdmSetup::Make(FinishingText());
  const struct {
    const char* orientation;
    const char* layout;
    int value;
    HRESULT result;
    const char* stored;
  } cases[] = {
      {"Landscape", "N8", 1, S_OK, "E6"}, {"Landscape", "N6", 1, E_FAIL, "E0"}, {"Portrait", "N1", 1, S_OK, "E6"},
      {"Portrait", "N2", 2, S_OK, "E4"},  {"Portrait", "N1", 4, S_OK, "E2"},    {"Landscape", "N1", 3, S_OK, "E3"},
      {"Other", "N1", 1, E_FAIL, "E0"},   {"Portrait", "N1", 5, E_FAIL, "E0"},  {"Portrait", "N1", 0, S_OK, "E0"},
  };
  for (const auto& c : cases) {
    // Starting each case from "E0" shows that a refused write leaves the stored edge alone. For
    // the value 0, which also ends at "E0", the result code makes the difference.
    setup->Set("BindingEdge", "E0");
    setup->Set("Orientation", c.orientation);
    setup->Set("NupLayout", c.layout);
    EXPECT_EQ(setup->SetInt(325, c.value), c.result) << c.orientation << c.layout << c.value;
    EXPECT_EQ(setup->Option("BindingEdge"), c.stored) << c.orientation << c.layout << c.value;
  }
  // Indexed by the stored edge. Several edges read as one value, 5 and 6 both as 1, but the edges
  // written above read back as the value that chose them: 2 is stored as "E4", and edges[4] is 2.
  const int edges[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
  for (int stored = 0; stored <= 8; ++stored) {
    setup->Set("BindingEdge", "E" + std::to_string(stored));
    EXPECT_EQ(setup->Int(325), edges[stored]) << stored;
  }
  // 9 lies past the nine edges that can be read, so there is no value.
  setup->Set("BindingEdge", "E9");
  EXPECT_EQ(setup->Int(325), -999999);
}

// "FoldingType" holds the fold and its side in one option. ID 448 changes the fold and keeps the
// side, ID 450 changes the side and keeps the fold, so both have to read the current option before
// they write.
TEST(DdmFinishing, FoldsAndSides) {
  auto setup = DdmSetup::Make(FinishingText());
  EXPECT_EQ(setup->SetInt(448, 3), S_OK);
  EXPECT_EQ(setup->Option("FoldingType"), "CTriFoldSingleInside");
  EXPECT_EQ(setup->SetInt(450, 1), S_OK);
  EXPECT_EQ(setup->Option("FoldingType"), "CTriFoldSingleOutside");
  EXPECT_EQ(setup->SetInt(448, 2), S_OK);  // the side read from ID 450 stays
  EXPECT_EQ(setup->Option("FoldingType"), "ZTriFoldSingleOutside");
  // A side other than 0 or 1 is no side.
  EXPECT_EQ(setup->SetInt(450, 2), E_FAIL);
  EXPECT_EQ(setup->Option("FoldingType"), "ZTriFoldSingleOutside");
  EXPECT_EQ(setup->SetInt(448, 5), S_OK);
  EXPECT_EQ(setup->Option("FoldingType"), "BiFoldMutiple");
  // "BiFoldMutiple" has no inside and outside forms, so a valid side is accepted and changes
  // nothing.
  EXPECT_EQ(setup->SetInt(450, 1), S_OK);
  EXPECT_EQ(setup->Option("FoldingType"), "BiFoldMutiple");
  // The value 5 stands for two options, and the fold-staple setting read through ID 465 decides
  // between them: "Off" gave "BiFoldMutiple" above, "On" gives "BiFoldAndStapleMultiple".
  setup->Set("FoldStaple", "On");
  EXPECT_EQ(setup->SetInt(448, 5), S_OK);
  EXPECT_EQ(setup->Option("FoldingType"), "BiFoldAndStapleMultiple");
  EXPECT_EQ(setup->SetInt(448, 0), S_OK);
  EXPECT_EQ(setup->Option("FoldingType"), "Off");
  EXPECT_EQ(setup->SetInt(448, 1), E_FAIL);
  EXPECT_EQ(setup->Values(448), (std::vector<int>{0, 4, 5, 3, 2}));
}

// When the description maps ID 448 itself, the fixed folding adapter stays out with both of its
// IDs, so 450 has no adapter. The write of 2 then goes by the option numbers of the description
// and finds "Z".
TEST(DdmFinishing, FoldingMappedByTheDescriptionHasNoFixedAdapter) {
  auto setup = DdmSetup::Make(MappedFeature("FoldingType", {"*DdmMap: 448"}, {{"Off", "0"}, {"Z", "2"}}));
  EXPECT_EQ(setup->m().FindAdapter(450), nullptr);
  EXPECT_EQ(setup->SetInt(448, 2), S_OK);
  EXPECT_EQ(setup->Option("FoldingType"), "Z");
}

// Several options can stand behind one value here. Writing a value that the current option already
// satisfies must not replace it with the default choice for that value.
TEST(DdmFinishing, OffsetSeparatorAndCentringGuards) {
  auto setup = DdmSetup::Make(FinishingText());
  setup->Set("OffsetStacking", "OffsetPerJob");
  EXPECT_EQ(setup->SetInt(474, 1), S_OK);
  EXPECT_EQ(setup->Option("OffsetStacking"), "OffsetPerJob");
  // From "None" the same write has to choose an option itself, and takes "OffsetPerPage".
  setup->Set("OffsetStacking", "None");
  EXPECT_EQ(setup->SetInt(474, 1), S_OK);
  EXPECT_EQ(setup->Option("OffsetStacking"), "OffsetPerPage");
  EXPECT_EQ(setup->SetInt(331, 2), S_OK);
  EXPECT_EQ(setup->Option("OffsetStacking"), "OffsetPerSet");
  // A value that ID 331 does not know is answered with S_OK and ignored.
  EXPECT_EQ(setup->SetInt(331, 7), S_OK);
  EXPECT_EQ(setup->Option("OffsetStacking"), "OffsetPerSet");

  setup->Set("SeparatorOptions", "Printed");
  EXPECT_EQ(setup->SetInt(441, 1), S_OK);
  EXPECT_EQ(setup->Option("SeparatorOptions"), "Printed");
  EXPECT_EQ(setup->SetInt(441, 0), S_OK);
  EXPECT_EQ(setup->Option("SeparatorOptions"), "None");

  setup->Set("CenterMargin", "Auto");
  EXPECT_EQ(setup->SetInt(1291, 5), S_OK);  // both not 0: nothing
  EXPECT_EQ(setup->Option("CenterMargin"), "Auto");
  EXPECT_EQ(setup->SetInt(1292, 0), S_OK);
  EXPECT_EQ(setup->Option("CenterMargin"), "Off");
}

// The N-up order reads as the layout's order table takes it: 1 or 2 for
// two pages a sheet (0 for an order it has no value for), 3 to 6 for more.
TEST(DdmFinishing, NupOrderReadsEveryLayoutAndOrder) {
  const struct {
    const char* nup;
    const char* order;
    int value;
  } cases[] = {
      {"None", "Regular_Horz", 0}, {"None", "Converse_Vert", 0}, {"2Up", "Regular_Horz", 1},
      {"2Up", "Converse_Horz", 2}, {"2Up", "Regular_Vert", 0},   {"2Up", "Converse_Vert", 0},
      {"4Up", "Regular_Horz", 3},  {"4Up", "Regular_Vert", 4},   {"4Up", "Converse_Horz", 5},
      {"4Up", "Converse_Vert", 6},
  };
  // One setup serves all cases because each case sets both features that the read depends on.
  auto setup = DdmSetup::Make(FinishingText());
  for (const auto& c : cases) {
    setup->Set("MultipleUp", c.nup);
    setup->Set("ImageOrder", c.order);
    EXPECT_EQ(setup->Int(264), c.value) << c.nup << " " << c.order;
  }
}

TEST(DdmFinishing, NupPosterAndOrientation) {
  auto setup = DdmSetup::Make(FinishingText());
  setup->Set("MultipleUp", "2Up");
  setup->Set("ImageOrder", "Converse_Vert");
  // A write to ID 264 changes the order alone. With "2Up" kept, the stored "Converse_Horz" would
  // read back as 2, not as the 5 written.
  EXPECT_EQ(setup->SetInt(264, 5), S_OK);
  EXPECT_EQ(setup->Option("ImageOrder"), "Converse_Horz");
  EXPECT_EQ(setup->Option("MultipleUp"), "2Up");
  EXPECT_EQ(setup->SetInt(264, 7), E_FAIL);

  EXPECT_EQ(setup->SetInt(321, 1), S_OK);
  EXPECT_EQ(setup->Option("PageLayout"), "Poster");
  EXPECT_EQ(setup->SetInt(321, 2), S_OK);
  EXPECT_EQ(setup->Option("BookletLayout"), "On");
  EXPECT_EQ(setup->Int(321), 2);
  // An unknown layout value is not refused: it clears both the page layout and the booklet switch.
  EXPECT_EQ(setup->SetInt(321, 9), S_OK);
  EXPECT_EQ(setup->Option("PageLayout"), "None");
  EXPECT_EQ(setup->Option("BookletLayout"), "Off");
  // The poster value 1 could be written above but is not listed under "PCL"; the list for "PLW"
  // does contain it.
  EXPECT_EQ(setup->Values(321), (std::vector<int>{0, 2}));

  // 0x810 is a listed family: landscape is 0.
  EXPECT_EQ(setup->Int(328), 1);
  EXPECT_EQ(setup->SetInt(328, 0), S_OK);
  EXPECT_EQ(setup->Option("MixPageOrientation"), "Landscape");
  EXPECT_EQ(setup->Int(328), 0);
  // A value other than landscape's 0 selects portrait here, even 2, which the list does not offer.
  EXPECT_EQ(setup->SetInt(328, 2), S_OK);
  EXPECT_EQ(setup->Option("MixPageOrientation"), "Portrait");
  EXPECT_EQ(setup->Values(328), (std::vector<int>{0, 1}));
}

// The kind from "PDLKind" decides which adapters exist and what they accept. PostScript refuses
// the poster value and has no ID 264; "PLW" lists posters, has ID 264 and lacks ID 441.
TEST(DdmFinishing, PostScriptRefusesPostersAndHidesNup) {
  auto ps = DdmSetup::Make(FinishingText("PS"));
  EXPECT_EQ(ps->SetInt(321, 1), E_FAIL);
  EXPECT_EQ(ps->Option("PageLayout"), "None");
  EXPECT_EQ(ps->m().FindAdapter(264), nullptr);
  auto plw = DdmSetup::Make(FinishingText("PLW"));
  EXPECT_EQ(plw->Values(321), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(plw->m().FindAdapter(441), nullptr);
  EXPECT_NE(plw->m().FindAdapter(264), nullptr);
}

}  // namespace
