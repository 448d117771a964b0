#include "ui/dialogcontrols/part_services.h"

#include <map>
#include <vector>

#include "common/code_page_conversion.h"
#include "settings/data_mgr.h"

namespace Qvpf {

bool GetProductIdText(IDataMgr* data_mgr, std::u16string& text) {
  text.clear();
  std::string value;
  if (!data_mgr || data_mgr->GetGlobalAttributeString("*ModelName:", value) != S_OK) return false;
  text = Utf8ToWide(value);
  return true;
}

std::u16string ListDuplicatePaperSizeNames(IDataMgr* data_mgr) {
  std::vector<std::string> options;
  if (!data_mgr || data_mgr->GetOptionNames("PaperSize", options, 0) != S_OK) return {};
  std::map<std::u16string, int> counts;
  std::vector<std::pair<std::string, std::u16string>> named;
  for (const std::string& option : options) {
    std::u16string name;
    if (!data_mgr->GetOptionDisplayNameW("PaperSize", option, name)) continue;
    ++counts[name];
    named.emplace_back(option, name);
  }
  std::u16string list;
  for (const auto& [option, name] : named) {
    if (counts[name] < 2) continue;
    if (!list.empty()) list += u',';
    list += Utf8ToWide(option);
  }
  return list;
}

}  // namespace Qvpf
