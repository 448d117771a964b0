// The selected favourite's values, as the favourites tree reads them.
#include <vector>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "settings/data_mgr.h"
#include "ui/favorites/favorite_editor.h"

namespace Qvpf {

// Sources are tried in order: the stored entry, the current setting for an EXTERNAL feature, the
// settings held by an entry that is not stored, then the default text. False means that nothing is
// selected; a value from the default text still returns true.
bool CFavoriteDataCache::GetSelectedValue(const std::string& feature, std::u16string& value, bool& is_default) {
  is_default = true;
  value.clear();
  const FavoriteEntry* chosen = Selected();
  if (!chosen) return false;
  const bool stored = store.IsStoredEntry(chosen->storedName, chosen->id);
  if (stored && store.GetEntryValue(chosen->storedName, chosen->id, feature, value, is_default)) return true;
  std::vector<std::string> type;
  if (dataMgr && dataMgr->GetFeatureAttribute(feature, "*OEMDataType:", type) == S_OK && !type.empty() &&
      type.front() == "EXTERNAL") {
    // Cleared again because the failed store lookup was handed the same string.
    value.clear();
    dataMgr->GetCurrentOptionW(feature.c_str(), value);
    is_default = store.IsDefaultValue(feature, value);
    return true;
  }
  // A stored entry skips this map, so a value missing from the store falls through to the default.
  if (!stored) {
    if (auto it = chosen->settings.find(feature); it != chosen->settings.end()) {
      value = it->second;
      is_default = false;
      return true;
    }
  }
  value = store.GetDefaultValueText(feature);
  is_default = true;
  return true;
}

bool CFavoriteDataCache::GetSelectedValue(const std::string& feature, std::string& value, bool& is_default) {
  std::u16string wide;
  const bool found = GetSelectedValue(feature, wide, is_default);
  value = WideToUtf8(wide);
  return found;
}

// The number overload goes through the UTF-8 one and that through the UTF-16 one, so all share one
// search order.
bool CFavoriteDataCache::GetSelectedValue(const std::string& feature, int& value, bool& is_default) {
  std::string narrow;
  const bool found = GetSelectedValue(feature, narrow, is_default);
  value = static_cast<int>(StringToUInt(narrow));
  return found;
}

}  // namespace Qvpf
