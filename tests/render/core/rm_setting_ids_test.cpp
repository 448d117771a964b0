// The sample printer answers every setting that the render core reads: each
// ID of the core's list reads through a function-ID manager over the sample
// (its printing defaults, no DEVMODE given, as the core asks), without
// falling back to a built-in default.
#include "render/core/rm_setting_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ddm/device_model_mgr_ddm.h"
#include "support/forms_printer_util.h"

namespace qvtest {
namespace {

// The IDs the sample does not define yet: they read the render core's
// built-in defaults.  The list is exact: an ID that the sample comes to
// answer leaves it.
constexpr WORD kNotYetDefined[] = {
    11,   15,   266,  267,  268,  269,  273,  274,  275,  276,  277,  278,  279,  280,  281,  282,  283,  284,
    285,  286,  287,  288,  291,  292,  294,  322,  324,  348,  350,  379,  382,  384,  386,  387,  404,
    405,  406,  407,  408,  409,  437,  438,  454,  455,  457,  459,  460,  461,  464,  465,  467,  473,  480,  481,
    482,  1281, 1283, 1285, 1286, 1287, 1288, 1289, 1293, 1294, 1302, 1303, 1304, 1305, 1314, 1326, 1327, 1328, 1330,
    1332, 1333, 1334, 1336, 1339, 1340, 1343, 1358, 1363, 1804, 1805, 1806, 1807, 1808, 1809, 1820, 1821, 1822, 1823,
    1830, 1832, 1833, 1834, 1835, 1836, 1837, 1838, 1839, 1840, 1841, 1842, 1843, 1844, 1845, 1846, 1847, 1848, 1849,
    1850, 1851, 1852, 1853, 4370, 4371, 5121, 5127, 5149, 5150, 5163, 5164, 5165, 5174, 5178, 5202, 8205, 29253};

bool NotYetDefined(WORD id) {
  return std::find(std::begin(kNotYetDefined), std::end(kNotYetDefined), id) != std::end(kNotYetDefined);
}

class SampleSettingIdsTest : public PaperTest {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    setup_ = PrinterManager::Sample(false, true, std::make_unique<Qvpf::CDeviceModelMgrDdm>());
    // The first load makes the function-ID adapters.
    setup_->manager->LoadSettings(setup_->printer, Qvpf::SettingsKind::PrintingDefaults, false, false);
  }

  // True when the manager answers the ID as a number or as a text.
  bool Answers(WORD id) {
    int value = 0;
    if (manager().GetIntegerByID(nullptr, 0, id, &value) == S_OK) return true;
    const WCHAR* text = nullptr;
    return manager().GetStringByID(nullptr, 0, id, &text) == S_OK;
  }
};

TEST_F(SampleSettingIdsTest, EveryIdTheRenderCoreReadsIsAnswered) {
  std::string unanswered;
  std::string answered_but_listed;
  for (WORD id : kRmSettingIdsRead) {
    const bool answers = Answers(id);
    if (!answers && !NotYetDefined(id)) unanswered += " " + std::to_string(id);
    if (answers && NotYetDefined(id)) answered_but_listed += " " + std::to_string(id);
  }
  EXPECT_EQ(unanswered, "");
  EXPECT_EQ(answered_but_listed, "");
}

// A feature's first value of an attribute, or "" without one.
std::string FirstValue(Qvpf::CDeviceModelMgr& manager, const char* feature, const char* attribute) {
  std::vector<std::string> values;
  if (FAILED(manager.GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) return "";
  return values.front();
}

// What the user chooses for the job reaches the render core only through the
// job's devmode: every feature of the sample that maps an ID the core reads
// lives in it ("OEMDM_MUST"), but for the printer's own properties
// ("*Featuretype: PRINTER_PROPERTY") and what the printer data holds.  A
// feature of the session only ("TEMPORARY") would give the core its default
// whatever the sheet or the job set (the TrueType handling and the image
// compression did).
TEST_F(SampleSettingIdsTest, TheJobChoicesTheRenderCoreReadsTravelInTheDevmode) {
  const char* const* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(manager().EnumFeatures(&features, &count), S_OK);
  std::string lost;
  int mapped = 0;
  for (DWORD i = 0; i < count; ++i) {
    const std::string map = FirstValue(manager(), features[i], "*DdmMap:");
    if (map.empty()) continue;
    const auto id = static_cast<WORD>(std::stoul(map, nullptr, 0));
    if (std::find(std::begin(kRmSettingIdsRead), std::end(kRmSettingIdsRead), id) == std::end(kRmSettingIdsRead))
      continue;
    ++mapped;
    const std::string type = FirstValue(manager(), features[i], "*OEMDataType:");
    const bool printer = FirstValue(manager(), features[i], "*Featuretype:") == "PRINTER_PROPERTY" ||
                         type.find("PRINTERDATA") != std::string::npos;
    if (!printer && type != "OEMDM_MUST") lost += " " + std::string(features[i]) + " (" + map + ", " + type + ")";
  }
  EXPECT_GE(mapped, 15);
  EXPECT_EQ(lost, "");
}

}  // namespace
}  // namespace qvtest
