/*
 * Finds the menu a summary box opens: the second value of its feature's "*Action:" attribute, or
 * an empty name unless the first is "OpenMenu".
 */
#include "ui/dialogcontrols/generic_bases.h"

#include <vector>

#include "settings/data_mgr.h"

namespace Qvpf::pending {

std::string CEditBox_Summary::GetMenuName() {
  std::vector<std::string> action;
  const std::string feature = LayoutFeature();
  if (!dataMgr || feature.empty() || dataMgr->GetFeatureAttribute(feature, "*Action:", action) != S_OK ||
      action.size() < 2 || action[0] != "OpenMenu") {
    return {};
  }
  return action[1];
}

}  // namespace Qvpf::pending
