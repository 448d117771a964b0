/*
 * Reads customisation words into a flag set and settles which kind of customised driver is in use.
 * The kind comes from the manager or description when there is one, otherwise from printer data.
 * SaveToPrinterData stores the settled kind, so that an object holding only the printer handle can
 * read it back later.
 */
#include "features/customize_state.h"

#include "common/printer_data.h"
#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

int CCustomizeState::ParseFlag(const std::string& word) {
  if (word == "DefaultOption") {
    flags_ |= kCustomizeHasDefault;
  } else if (word == "NotChange") {
    flags_ |= kCustomizeHasDefault | kCustomizeNotChange;
  } else if (word == "None") {
    // Assigns instead of adding, so order matters: "DefaultOption" then "None" gives 1, but "None"
    // then "DefaultOption" gives 3.
    flags_ = kCustomizeNone;
  } else {
    return 1;
  }
  return 0;
}

int CDriverCustomizeInfo::GetDescriptionValue(const std::string& keyword, std::string& value) {
  if (manager_) return SUCCEEDED(manager_->GetGlobalAttributeString(keyword, value)) ? 0 : -1;
  if (!description_) return -1;
  NodeHandle entry;
  if (description_->FindByKey(nullptr, &entry, keyword.c_str(), 0) != S_OK) return -1;
  const char* text = nullptr;
  DWORD length = 0;
  if (description_->GetValue(&entry, &text, &length) != S_OK || !text) return -1;
  value = text;
  return 0;
}

bool CDriverCustomizeInfo::Load() {
  kind_ = kCustomizedNot;
  if (manager_ || description_) {
    std::string value;
    if (GetDescriptionValue("*PDCTID:", value) == 0 && !value.empty()) {
      kind_ = kCustomizedByProductId;
    } else if (value.clear(), GetDescriptionValue("*CustomizedDriver:", value) == 0 && value == "True") {
      kind_ = kCustomizedByDriverFlag;
    }
  } else {
    DWORD stored = 0;
    // A failed read leaves loaded_ as it was, so an undecided object tries again on the next
    // IsCustomized.
    if (!GetPrinterDataDword(printer_, u"", u"CustomizedDriver", stored)) return false;
    kind_ = stored;
  }
  loaded_ = true;
  return true;
}

bool CDriverCustomizeInfo::IsCustomized(bool* decided) {
  if (!loaded_) Load();
  if (decided) *decided = loaded_;
  return kind_ != kCustomizedNot;
}

void CDriverCustomizeInfo::SaveToPrinterData() {
  if (!loaded_ && !Load()) return;
  SetPrinterDataDword(printer_, u"", u"CustomizedDriver", kind_);
}

}  // namespace Qvpf
