#include "ui/favorites/favorite_settings.h"

#include <algorithm>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "settings/data_mgr.h"

namespace Qvpf {

bool CFavoriteFromReg::GetValue(const std::string& feature, std::u16string& value) {
  bool is_default = true;
  const bool held = store_.GetEntryValue(name_, id_, feature, value, is_default);
  if (!held) value.clear();
  return held;
}

bool ListFavorites(CUICmd_Favorite& store, std::vector<FavoriteEntry>& entries) {
  CUICmd_Favorite::Names names;
  CUICmd_Favorite::Ids ids;
  entries.clear();
  if (!store.LoadEntries(names, ids)) return false;
  for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) entries.push_back({names[i], ids[i]});
  return true;
}

bool FindFavorite(CUICmd_Favorite& store, const std::u16string& name, FavoriteEntry& entry) {
  std::vector<FavoriteEntry> entries;
  if (!ListFavorites(store, entries)) return false;
  for (const FavoriteEntry& candidate : entries) {
    if (candidate.name == name && !name.empty()) {
      entry = candidate;
      return true;
    }
  }
  return false;
}

bool ReadFavoriteValue(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::string& feature, std::u16string& value) {
  if (store.IsStringType(feature)) return data_mgr->GetCurrentOptionW(feature.c_str(), value) == S_OK;
  std::string option;
  if (data_mgr->GetCurrentOption(feature, option) != S_OK) return false;
  value = Utf8ToWide(option);
  return true;
}

bool SaveFavorite(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::u16string& name) {
  if (!data_mgr || name.empty()) return false;
  FavoriteEntry entry;
  if (FindFavorite(store, name, entry)) {
    if (entry.predefined() && entry.name != store.GetPreviousName()) return false;
    store.ClearEntryValues(entry.name, entry.id);
  } else {
    if (!store.AddUserEntry(name)) return false;
    entry = {name, 0};
  }
  FeatureList features = store.GetFavoriteFeatures();
  store.FilterHeaderFooter(features);
  bool saved = true;
  for (const std::string& feature : features) {
    std::u16string value;
    if (!ReadFavoriteValue(store, data_mgr, feature, value)) continue;
    const bool written = feature == "PaperSize" ? store.SetEntryPaperSize(entry.name, entry.id, feature, value) ||
                                                      store.SetEntryValue(entry.name, entry.id, feature, value)
                                                : store.SetEntryValue(entry.name, entry.id, feature, value);
    saved = saved && written;
  }
  return saved;
}

bool ApplyFavorite(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::u16string& name,
                   std::vector<std::string>* changed) {
  FavoriteEntry entry;
  if (!data_mgr || !FindFavorite(store, name, entry)) return false;
  FeatureList features = store.GetFavoriteFeatures();
  store.FilterHeaderFooter(features);
  auto set_value = [&](const std::string& feature, const std::u16string& value) {
    std::u16string before;
    const bool known = ReadFavoriteValue(store, data_mgr, feature, before);
    if (known && before == value) return;
    const HRESULT result = store.IsStringType(feature) ? data_mgr->SetCurrentOptionW(feature.c_str(), value)
                                                       : data_mgr->SetCurrentOption(feature, WideToUtf8(value));
    std::u16string after;
    if (changed && result == S_OK && ReadFavoriteValue(store, data_mgr, feature, after) && after != before) {
      changed->push_back(feature);
    }
  };
  for (const std::string& feature : features) {
    std::u16string value;
    bool is_default = true;
    store.GetEntryValue(entry.name, entry.id, feature, value, is_default);
    // A feature without a default and without a value of the favourite is
    // left as it is.
    if (is_default && value.empty()) continue;
    set_value(feature, value);
  }
  CFavoriteFromReg source(store, entry.name, entry.id);
  CFinalSolutionsInfo kept;
  FeatureList kept_names;
  bool kept_changed = false;
  store.KeepCurrentHeaderFooter(source, kept, kept_names, kept_changed);
  for (const auto& [feature, option] : kept.GetSolutions()) {
    // An empty option keeps the position as it stands.
    if (!option.empty()) set_value(feature, Utf8ToWide(option));
  }
  data_mgr->RefreshFeaturesInfo();
  return true;
}

}  // namespace Qvpf
