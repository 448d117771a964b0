// The function-ID table: every fixed ID with its presence by "PDLKind", its
// data type, its reads, writes and value list.
#include <gtest/gtest.h>

#include <algorithm>

#include "ddm/ddm_adapters_paper.h"
#include "ddm/ddm_test_util.h"

namespace {

using qvtest::DdmSetup;
using qvtest::PickFeature;
using qvtest::TextFeature;

// Where an ID has an adapter.
enum Presence { kAll, kNotPs, kPsOnly, kPsOrPcl, kPlwOnly, kNotPsNoVista };

// One description for all kinds of "PDLKind", so that a difference between the kinds comes from
// the table and not from the features. The text defaults are the source of the expected reads
// below: "10.5" gives 105 for ID 385 and "100" gives 1000 for ID 1856.
std::string TableText(const std::string& pdl) {
  return "*ModelID: 0x901\n" + PickFeature("PDLKind", {pdl, "PCL", "PS", "PLW"}) +
         PickFeature("pfsst_ImagerType", {"Mono", "Color"}) + PickFeature("NegativeImage", {"False", "True"}) +
         PickFeature("StapleInMenu", {"Off", "Staple1", "Staple2", "Staple4"}) +
         PickFeature("1Staple", {"P_TL_L_TL", "P_TR_L_BR"}) + PickFeature("2Staple", {"P_L_L_T", "P_T_L_R"}) +
         PickFeature("PunchHoleInMenu", {"None", "2Hole", "CoilPunchTab"}) +
         PickFeature("EnableMixSizePrint", {"False", "True"}) + PickFeature("JobType", {"NormalPrint", "Form"}) +
         PickFeature("OffsetStacking", {"None", "OffsetPerSet", "OffsetPerJob"}) +
         PickFeature("TrayComposition", {"4Tray", "4TrayHC"}) + PickFeature("InstalledMemory", {"M1", "M2", "M3"}) +
         PickFeature("TonerSave", {"Off", "On"}) + PickFeature("pfsst_TonerSave", {"Off", "On"}) +
         PickFeature("ProColorTemperature", {"5000K", "6500K"}) + PickFeature("RGBColorTemperature", {"9300K"}) +
         PickFeature("GradationCorrection", {"On", "Off"}) + TextFeature("DelayedPrintTime", "5130") +
         TextFeature("HFFontSize", "9") + TextFeature("FontSetupNotAppFontSize", "10.5") +
         TextFeature("MailboxNumber", "77") + TextFeature("NetworkAddress", "10.1.1.1") +
         TextFeature("MailboxPassword", "pw", {"*MaxLength: 8"}) + PickFeature("GraphicsMode", {"General", "Expert"}) +
         TextFeature("wmScale", "100");
}

// What is expected of one ID. The size is in bytes for integers, 4 in each such row, and in
// characters for texts; `kind` is 0 for integers and 1 for texts.
struct Row {
  WORD id;
  Presence presence;
  int size;  // GetDataTypeByID
  int kind;
  // An empty list differs from {-1}: the call must then return true and give no values. {-2} marks
  // a list that this test does not compare.
  std::vector<int> values;  // {-1}: no list (false)
};

const std::vector<int> kNoList = {-1};

// Each row is checked by itself, so the order of the rows has no effect. A new fixed ID needs a
// row here to have its presence, type and list tested under all three kinds.
const Row kRows[] = {
    {1, kAll, 32, 1, kNoList},
    {2, kAll, 4, 0, kNoList},
    {3, kAll, 4, 0, kNoList},
    {6, kAll, 4, 0, kNoList},
    {8, kNotPs, 4, 0, {9}},
    {9, kAll, 4, 0, kNoList},
    {10, kAll, 4, 0, kNoList},
    {14, kAll, 4, 0, kNoList},
    {19, kAll, 32, 1, kNoList},
    {20, kAll, 4, 0, kNoList},
    {21, kAll, 4, 0, kNoList},
    {257, kAll, 4, 0, kNoList},
    {258, kAll, 4, 0, kNoList},
    {259, kAll, 32, 1, kNoList},
    {262, kAll, 4, 0, {-2}},  // the list depends on the manager
    {264, kNotPsNoVista, 4, 0, {0, 1, 2, 3, 4, 5, 6}},
    {270, kNotPs, 4, 0, {1}},
    {271, kNotPs, 4, 0, {1}},
    {273, kNotPs, 4, 0, {0, 1, 2}},
    {287, kAll, 4, 0, {0, 1, 2}},
    {288, kAll, 4, 0, {0, 1, 2, 3, 4}},
    {293, kPlwOnly, 4, 0, {1, 2, 3, 4}},
    {298, kAll, 32, 1, kNoList},
    {301, kAll, 4, 0, kNoList},
    {321, kAll, 4, 0, {-2}},
    {325, kAll, 4, 0, {0, 1, 2, 3, 4}},
    {326, kAll, 4, 0, {-2}},
    {328, kAll, 4, 0, {2, 1}},
    {331, kAll, 4, 0, {0, 2, 1}},
    {334, kNotPs, 4, 0, {0, 1, 2, 3, 4}},
    {336, kNotPs, 4, 0, {0, 1}},
    {342, kAll, 4, 0, {0, 1, 2, 3, 4}},
    {343, kAll, 4, 0, {0, 1}},
    {344, kAll, 4, 0, {0, 257, 514, 771, 1028, 1542}},
    {359, kNotPs, 4, 0, kNoList},
    {383, kNotPs, 4, 0, {0}},
    {385, kNotPs, 4, 0, kNoList},
    {392, kAll, 4, 0, {1, 2, 4, 8, 16, 32, 64}},
    {403, kAll, 4, 0, {65536, 131072, 262144, 524288, 1048576, 2097152, 4194304}},
    {435, kAll, 5, 1, kNoList},
    {441, kPsOrPcl, 4, 0, {0, 1}},
    {445, kAll, 4, 0, {0, 2, 1}},
    {448, kAll, 4, 0, {0, 4, 5, 3, 2}},
    {450, kAll, 4, 0, {0, 1}},
    {451, kAll, 4, 0, kNoList},
    {452, kAll, 4, 0, kNoList},
    {474, kAll, 4, 0, {0, 1, 2}},
    {1287, kAll, 4, 0, {0, 1}},
    {1291, kPsOrPcl, 4, 0, {0, 1}},
    {1292, kPsOrPcl, 4, 0, {0, 1}},
    {1304, kNotPs, 4, 0, {0, 1}},
    {1305, kNotPs, 4, 0, {0, 1}},
    {1313, kPsOrPcl, 4, 0, {0, 1}},
    {1318, kNotPs, 4, 0, {0}},
    {1320, kAll, 4, 0, {0, 1}},
    {1338, kAll, 4, 0, {0, 1}},
    {1355, kNotPs, 4, 0, {0}},
    {1360, kAll, 4, 0, {0, 1}},
    {1366, kNotPs, 4, 0, {0, 1}},
    {1793, kAll, 4, 0, kNoList},
    {1856, kAll, 4, 0, kNoList},
    {1858, kAll, 13, 1, kNoList},
    {5185, kAll, 0, 1, kNoList},  // no "*MaxLength:"
    {4355, kNotPs, 4, 0, {0, 1, 2}},
    {4357, kAll, 4, 0, {0, 1}},
    {5126, kNotPs, 4, 0, kNoList},
    {5137, kAll, 4, 0, kNoList},
    {5153, kNotPs, 4, 0, kNoList},
    {5186, kAll, 4, 0, {0, 1}},
    {5199, kAll, 4, 0, {0, 1}},
    {5203, kAll, 4, 0, {0, 1}},
    {5889, kAll, 4, 0, kNoList},
    {5928, kAll, 4, 0, kNoList},
    {5929, kAll, 32, 1, kNoList},
    {5948, kAll, 32, 1, kNoList},
    {6145, kAll, 4, 0, {}},
    {6324, kAll, 4, 0, {}},
    {8204, kAll, 4, 0, kNoList},
    {8209, kAll, 42, 1, kNoList},
    {8213, kAll, 42, 1, kNoList},
    {29185, kAll, 9, 1, kNoList},
    {29192, kAll, 1, 1, kNoList},
    {29199, kAll, 4, 0, {0, 1, 2, 3}},
    {29215, kPsOnly, 4, 0, {1, 0}},
    {29277, kAll, 4, 0, {}},
    {29280, kAll, 4, 0, {}},
    {29299, kAll, 4, 0, {}},
};

// Turns a row's presence into yes or no for one kind. kNotPsNoVista gives the same answer as
// kNotPs here.
bool PresentUnder(Presence presence, const std::string& pdl) {
  switch (presence) {
    case kAll:
      return true;
    case kNotPs:
    case kNotPsNoVista:
      return pdl != "PS";
    case kPsOnly:
      return pdl == "PS";
    case kPsOrPcl:
      return pdl == "PS" || pdl == "PCL";
    case kPlwOnly:
      return pdl == "PLW";
  }
  return false;
}

// Builds a fresh manager for each kind and asks it about each row. An ID that should be absent is
// tested too: FindAdapter must give null for it, and the remaining checks are skipped because
// there is no adapter to answer them.
TEST(DdmIdTable, PresenceTypesAndValueLists) {
  for (const std::string pdl : {"PCL", "PS", "PLW"}) {
    auto setup = DdmSetup::Make(TableText(pdl));
    for (const Row& row : kRows) {
      const bool present = PresentUnder(row.presence, pdl);
      EXPECT_EQ(setup->m().FindAdapter(row.id) != nullptr, present) << pdl << " " << row.id;
      if (!present) continue;
      // Starts at a number that no row expects, so a call that leaves `kind` unset fails the
      // comparison.
      int kind = -1;
      EXPECT_EQ(setup->m().GetDataTypeByID(row.id, &kind), row.size) << pdl << " " << row.id;
      EXPECT_EQ(kind, row.kind) << pdl << " " << row.id;
      // Presence, size and kind have been checked by now; only the list is left out.
      if (row.values == std::vector<int>{-2}) continue;
      // The 123 would remain in front of the expected values if the manager added to the vector
      // without clearing it.
      std::vector<int> values = {123};  // cleared first
      const bool listed = setup->m().GetOptionValuesByID(row.id, values);
      if (row.values == kNoList) {
        EXPECT_FALSE(listed) << pdl << " " << row.id;
      } else {
        EXPECT_TRUE(listed) << pdl << " " << row.id;
        EXPECT_EQ(values, row.values) << pdl << " " << row.id;
      }
    }
    // 262 is the output size of the manager's kind.
    Qvpf::CDdmAdapter* output = setup->m().FindAdapter(262);
    // A cast of a null pointer also gives null, so a missing adapter would pass here for "PCL" and
    // "PLW". The row for ID 262 above is what requires it to exist.
    EXPECT_EQ(dynamic_cast<Qvpf::CDdmAdpt_OutputPaperSize_PS*>(output) != nullptr, pdl == "PS") << pdl;
  }
}

// Reads come first because they expect the defaults of the description; the writes at the end
// change some of the same features, such as "1Staple" and "DelayedPrintTime".
TEST(DdmIdTable, ReadsAndWrites) {
  auto pcl = DdmSetup::Make(TableText("PCL"));
  auto plw = DdmSetup::Make(TableText("PLW"));
  // Reads of a fresh manager.
  const struct {
    // Borrowed from `pcl` or `plw`, which stay alive until the test ends.
    DdmSetup* setup;
    WORD id;
    int value;
  } reads[] = {
      {pcl.get(), 258, 25348},   {pcl.get(), 257, 25348}, {pcl.get(), 5137, 0x901},
      {pcl.get(), 5153, 0},      {plw.get(), 5153, 1},    {pcl.get(), 5126, 516},
      {pcl.get(), 451, 20},      {pcl.get(), 452, 10},    {pcl.get(), 385, 105},
      {pcl.get(), 359, 9},       {pcl.get(), 1856, 1000}, {pcl.get(), 8, 9},
      {pcl.get(), 270, 1},       {pcl.get(), 383, 0},     {pcl.get(), 326, 0},
      {pcl.get(), 344, 0},       {pcl.get(), 342, 0},     {pcl.get(), 343, 0},
      {pcl.get(), 331, 0},       {pcl.get(), 334, 0},     {pcl.get(), 336, 0},
      {pcl.get(), 1320, 0},      {pcl.get(), 287, 0},     {pcl.get(), 4357, 0},
      {pcl.get(), 4355, 0},      {pcl.get(), 1366, 1},    {pcl.get(), 5889, 0},
      {pcl.get(), 273, -999999},  // without ID 1314
      {plw.get(), 293, 2},
  };
  // IDs 451 and 452 share one stored number: 5130 is 20 * 256 + 10, so they read 20 and 10. ID 385
  // reads "10.5" in tenths, as 105.
  for (const auto& r : reads) EXPECT_EQ(r.setup->Int(r.id), r.value) << r.id;

  // Writes to read-only IDs answer S_OK and change nothing; integers to
  // text IDs are refused.
  for (WORD id : {2, 3, 257, 258, 273, 343, 5126, 5137, 5153, 5889}) {
    // ID 273 has no value in this description, so it reads -999999 both times and its S_OK is the
    // part that is really tested.
    const int before = pcl->Int(id);
    EXPECT_EQ(pcl->SetInt(id, 4242), S_OK) << id;
    EXPECT_EQ(pcl->Int(id), before) << id;
  }
  for (WORD id : {1, 19, 259}) EXPECT_EQ(pcl->SetInt(id, 1), E_FAIL) << id;
  DEVMODEW dm{};
  // The rest of the structure is zero, so the name is the one letter with its terminator.
  dm.dmDeviceName[0] = u'P';
  for (WORD id : {1, 259, 5929}) EXPECT_EQ(pcl->m().SetStringByID(&dm, sizeof dm, id, "abc", 3), S_OK) << id;
  // The S_OK answers above do not mean that "abc" was stored: the device name is unchanged.
  EXPECT_EQ(std::u16string(dm.dmDeviceName), u"P");

  // Writes that land in features.
  const struct {
    // Each row gives the feature that the write ends up in and the option text expected there. An
    // ID may touch a second feature as well, as 326 does, and that one is not checked here.
    WORD id;
    int value;
    const char* feature;
    const char* option;
  } writes[] = {
      {326, 260, "1Staple", "P_TR_L_BR"},
      {326, 2827, "StapleInMenu", "Staple4"},
      {344, 257, "2Staple", "P_T_L_R"},
      {1360, 1, "PunchHoleInMenu", "CoilPunchTab"},
      {331, 1, "OffsetStacking", "OffsetPerJob"},
      {336, 1, "JobType", "Form"},
      {4357, 1, "TrayComposition", "4TrayHC"},
      {4355, 2, "InstalledMemory", "M3"},
      {1366, 0, "GradationCorrection", "Off"},
      {287, 1, "ProColorTemperature", "6500K"},
      {451, 1, "DelayedPrintTime", "266"},
      {385, 120, "FontSetupNotAppFontSize", "12.0"},
      {1856, 505, "wmScale", "50"},
  };
  // The writes run in order on one manager and build on each other. Writing 1 to ID 451 replaces
  // the upper part of 5130 and keeps the 10, which gives 1 * 256 + 10 = 266. ID 385 stores 120
  // tenths as "12.0", while ID 1856 drops the last digit and stores 505 as "50".
  for (const auto& w : writes) {
    EXPECT_EQ(pcl->SetInt(w.id, w.value), S_OK) << w.id;
    EXPECT_EQ(pcl->Option(w.feature), w.option) << w.id;
  }
}

}  // namespace
