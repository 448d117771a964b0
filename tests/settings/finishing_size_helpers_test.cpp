// The trimmable width and height.
#include "settings/finishing_size_helpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "settings/data_mgr.h"

namespace {

// Checks the trim limits against an in-memory data manager whose two maps stand in for the current
// options and the papers' dimension attributes. The test fills the maps, asks for a limit, changes
// one entry and asks again, so each result depends on the entries left by the steps before it. A
// lookup that finds nothing returns E_FAIL, which the helpers are expected to turn into a limit of
// 0.
class SizesData : public Qvpf::CDataMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    // The count check has to come before the read below, because operator[] would insert an empty
    // entry for an unknown paper.
    if (feature != "StandardPaperSize" || attribute != "PaperDimension" || !papers.count(option)) return E_FAIL;
    values = papers[option];
    return S_OK;
  }
  std::map<std::string, std::string> options;
  std::map<std::string, std::vector<std::string>> papers;
};

TEST(FinishingSizes, TrimLimitsFromTheStandardPaperOrTheStoredSizes) {
  SizesData data;
  // A3: 297 x 420 mm in thousandths.
  data.papers["A3"] = {"297000", "420000"};
  // The stored sizes differ from A3 on purpose, so a result shows its source: the stored width
  // gives 3000 / 2 - 100 = 1400, the paper's gives 4200 / 2 - 100 = 2000.
  data.options = {{"BookletTrim", "ThreeEdgeTrim"},
                  {"StandardPaperSize", "A3"},
                  {"TrimWidthLongEdgeSize", "3000"},
                  {"TrimHeightShortEdgeSize", "2000"}};
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 4200 / 2 - 100);
  EXPECT_EQ(Qvpf::GetTrimHeightLimit(100, &data), 2970 - 100);
  data.options["BookletTrim"] = "TwoEdgeTrim";
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 2000);
  EXPECT_EQ(Qvpf::GetTrimHeightLimit(100, &data), 1900) << "the stored height outside three-edge trimming";
  data.options["BookletTrim"] = "Off";
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 1400);
  data.options.erase("TrimWidthLongEdgeSize");
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 0);
  data.options["BookletTrim"] = "ThreeEdgeTrim";
  // A paper without dimensions gives 0 under three-edge trimming, although a stored height of 2000
  // is still there.
  data.options["StandardPaperSize"] = "Unknown";
  EXPECT_EQ(Qvpf::GetTrimHeightLimit(100, &data), 0);
  data.options.erase("BookletTrim");
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, nullptr), 0);
  EXPECT_EQ(Qvpf::GetTrimWidthLimit(100, &data), 0);
}

}  // namespace
