/*
 * Carries values between the printer's current settings and the entries of the favourites store.
 * Saving finds or creates the entry by name, empties it and writes the current values into it;
 * applying finds the entry, reads its values into a list and then sets them one by one. Both
 * directions use the same filtered feature set and the same pair of functions for the form a value
 * takes. Callers pass in the store and the data manager, so nothing is kept here between calls.
 */
#include "ui/favorites/favorite_settings.h"

#include <algorithm>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "platform/registry.h"
#include "settings/data_mgr.h"

namespace Qvpf {

// Empties `value` when the entry holds none, so a caller that reuses one string never sees the
// value of the feature before.
bool CFavoriteFromReg::GetValue(const std::string& feature, std::u16string& value) {
  bool is_default = true;
  const bool held = store_.GetEntryValue(name_, id_, feature, value, is_default);
  if (!held) value.clear();
  return held;
}

// Opens the entry's key without creating it, so a removal never leaves an empty key behind. A
// store without a key path is left alone.
void CFavoriteFromReg::RemoveValue(const std::string& feature) {
  if (store_.KeyPath().empty()) return;
  const std::u16string path = store_.KeyPath() + u"\\" + store_.EntrySubKey(name_, id_);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, Utf8ToWide(feature).c_str());
  RegCloseKey(key);
}

bool FitsRegistryKeyName(const std::u16string& name) {
  // Measures the built key name, because whatever EntryKeyName adds counts towards the limit too;
  // a result of exactly 255 still fits.
  return CUICmd_Favorite::EntryKeyName(name, u"_UserDef").size() <= 255;
}

bool ReadStoredFavorite(CUICmd_Favorite& store, const std::u16string& name, int id, const FeatureList& features,
                        std::vector<std::pair<std::string, std::u16string>>& values,
                        std::vector<std::string>* unreadable) {
  values.clear();
  if (unreadable) unreadable->clear();
  // Values of user entries and "Previous" live in the registry, where a value
  // of another type or size reads as none: such a value is looked at first.
  HKEY key = nullptr;
  const bool in_registry = !store.IsPredefinedId(id) || name == store.GetPreviousName();
  if (in_registry && !store.KeyPath().empty()) {
    const std::u16string path = store.KeyPath() + u"\\" + store.EntrySubKey(name, id);
    // A null key turns off the type and size check below; the values are still read through the
    // entry reader.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  }
  CUICmd_Favorite::EntryReader entry(store, name, id);
  bool readable = true;
  for (const std::string& feature : features) {
    if (key) {
      DWORD type = 0;
      DWORD size = 0;
      // Asks for type and size without fetching the data. The size is in bytes, and a string of
      // exactly kFieldBytes still passes.
      if (RegQueryValueExW(key, Utf8ToWide(feature).c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
          (type != REG_SZ || size > CUICmd_Favorite::kFieldBytes)) {
        if (unreadable) unreadable->push_back(feature);
        readable = false;
        continue;
      }
    }
    std::u16string value;
    bool is_default = true;
    entry.GetValue(feature, value, is_default);
    // A feature without a default and without a value of the entry is left
    // as it is.
    if (is_default && value.empty()) continue;
    values.emplace_back(feature, value);
  }
  if (key) RegCloseKey(key);
  return readable;
}

bool ListFavorites(CUICmd_Favorite& store, std::vector<FavoriteEntry>& entries) {
  CUICmd_Favorite::Names names;
  CUICmd_Favorite::Ids ids;
  entries.clear();
  if (!store.LoadEntries(names, ids)) return false;
  // Stops at the shorter of the two lists, so a name without an ID gives no entry.
  for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) entries.push_back({names[i], ids[i]});
  return true;
}

bool FindFavorite(CUICmd_Favorite& store, const std::u16string& name, FavoriteEntry& entry) {
  std::vector<FavoriteEntry> entries;
  if (!ListFavorites(store, entries)) return false;
  for (const FavoriteEntry& candidate : entries) {
    // An empty name finds nothing, even if the store has an entry whose name is empty.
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

HRESULT WriteFavoriteValue(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::string& feature,
                           const std::u16string& value) {
  return store.IsStringType(feature) ? data_mgr->SetCurrentOptionW(feature.c_str(), value)
                                     : data_mgr->SetCurrentOption(feature, WideToUtf8(value));
}

bool SaveFavorite(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::u16string& name) {
  if (!data_mgr || name.empty()) return false;
  FavoriteEntry entry;
  if (FindFavorite(store, name, entry)) {
    if (entry.predefined() && entry.name != store.GetPreviousName()) return false;
    // The old values go first: a feature that is skipped below would otherwise keep the value of
    // the earlier save.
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
    // The plain write runs only when SetEntryPaperSize returns false, so a paper size counts as
    // refused only after both have failed.
    const bool written = feature == "PaperSize" ? store.SetEntryPaperSize(entry.name, entry.id, feature, value) ||
                                                      store.SetEntryValue(entry.name, entry.id, feature, value)
                                                : store.SetEntryValue(entry.name, entry.id, feature, value);
    // One refused write makes the result false for good, but the loop goes on and the remaining
    // features are still saved.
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
  // Skips a value that already stands. After a write the option is read back, so `changed` names a
  // feature only if its option really moved: "A4" set to "A3" is named if it now reads "A3", but
  // not if it still reads "A4". Names are appended; the caller's list is not cleared first.
  auto set_value = [&](const std::string& feature, const std::u16string& value) {
    std::u16string before;
    const bool known = ReadFavoriteValue(store, data_mgr, feature, before);
    if (known && before == value) return;
    const HRESULT result = WriteFavoriteValue(store, data_mgr, feature, value);
    std::u16string after;
    if (changed && result == S_OK && ReadFavoriteValue(store, data_mgr, feature, after) && after != before) {
      changed->push_back(feature);
    }
  };
  std::vector<std::pair<std::string, std::u16string>> values;
  // A value that cannot be read is skipped; the others are applied.
  ReadStoredFavorite(store, entry.name, entry.id, features, values);
  for (const auto& [feature, value] : values) set_value(feature, value);
  CFavoriteFromReg source(store, entry.name, entry.id);
  CFinalSolutionsInfo kept;
  FeatureList kept_names;
  bool kept_changed = false;
  // Runs after the stored values are set, so the options it hands back have the last word on their
  // features.
  store.KeepCurrentHeaderFooter(source, kept, kept_names, kept_changed);
  for (const auto& [feature, option] : kept.GetSolutions()) {
    // An empty option keeps the position as it stands.
    if (!option.empty()) set_value(feature, Utf8ToWide(option));
  }
  data_mgr->RefreshFeaturesInfo();
  // True says that the entry was found, not that every value was accepted.
  return true;
}

}  // namespace Qvpf
