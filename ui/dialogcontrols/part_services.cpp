/*
 * Reads the model name from the data manager as UTF-8 and widens it, clearing the output before
 * anything can fail.
 */
#include "ui/dialogcontrols/part_services.h"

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

}  // namespace Qvpf
