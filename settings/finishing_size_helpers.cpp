/*
 * Works out how much booklet trim is left, from settings read through the data manager. Both limit
 * functions let "BookletTrim" decide whether a dimension comes from the standard paper or from a
 * stored integer, then subtract the caller's value. The paper takes two reads, because
 * "StandardPaperSize" holds the name of another feature, and that feature's option is the paper.
 */
#include "settings/finishing_size_helpers.h"

#include <algorithm>
#include <memory>
#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "features/paper_info.h"
#include "settings/data_mgr.h"

namespace Qvpf {
namespace {

bool ReadOption(IDataMgr* data_mgr, const char* feature, std::string& option) {
  return data_mgr && data_mgr->GetCurrentOption(feature, option) == S_OK;
}

bool ReadInt(IDataMgr* data_mgr, const char* feature, int& value) {
  return data_mgr && data_mgr->GetCurrentOptionInt(feature, value) == S_OK;
}

}  // namespace

bool GetStandardPaperEdges(IDataMgr* data_mgr, int& long_edge, int& short_edge) {
  std::string feature;
  std::string paper;
  if (!ReadOption(data_mgr, "StandardPaperSize", feature) || feature.empty()) return false;
  if (!ReadOption(data_mgr, feature.c_str(), paper) || paper.empty()) return false;
  IDeviceModelMgr* manager = data_mgr->GetDeviceModelMgr();
  if (!manager) return false;
  const std::unique_ptr<CPaperInfo> info = CreatePaperInfo(manager, paper);
  if (!info || info->paper_width <= 0 || info->paper_length <= 0) return false;
  const long long width = info->paper_width;
  const long long height = info->paper_length;
  // Adding 50 before the division rounds to the nearest unit: 210050 gives 2101, 210049 gives
  // 2100. The sum is made in long long so that it cannot overflow an int.
  long_edge = static_cast<int>((std::max(width, height) + 50) / 100);
  short_edge = static_cast<int>((std::min(width, height) + 50) / 100);
  return true;
}

int GetTrimWidthLimit(int value, IDataMgr* data_mgr) {
  std::string trim;
  if (!ReadOption(data_mgr, "BookletTrim", trim)) return 0;
  int width = 0;
  if (trim != "Off") {
    int short_edge = 0;
    if (!GetStandardPaperEdges(data_mgr, width, short_edge)) return 0;
  } else if (!ReadInt(data_mgr, "TrimWidthLongEdgeSize", width)) {
    return 0;
  }
  // Only the width is halved: 4200 with a value of 100 leaves 2000. A value above the half gives a
  // negative result, which is not clamped.
  return width / 2 - value;
}

int GetTrimHeightLimit(int value, IDataMgr* data_mgr) {
  std::string trim;
  if (!ReadOption(data_mgr, "BookletTrim", trim)) return 0;
  int height = 0;
  if (trim == "ThreeEdgeTrim") {
    int long_edge = 0;
    if (!GetStandardPaperEdges(data_mgr, long_edge, height)) return 0;
  } else if (!ReadInt(data_mgr, "TrimHeightShortEdgeSize", height)) {
    return 0;
  }
  return height - value;
}

}  // namespace Qvpf
