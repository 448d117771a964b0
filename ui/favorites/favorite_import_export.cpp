/*
 * Carries one favourite between the editor's list and a file on disk. An import lets the user pick
 * a file, checks it against the printer, reads it into a fresh entry and, when the name is free,
 * fits it to the driver before appending it to the cache. The fitting borrows the driver's current
 * settings: the entry's values are set, the constraint search runs on them, and the old values are
 * put back. An export gathers the selected entry's settings from the store or from the entry
 * itself and writes them under the name in the name box. The button classes run these two flows,
 * then ask for a refresh and place the focus.
 */
#include "ui/favorites/favorite_import_export.h"

#include <algorithm>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/data_folder.h"
#include "common/debug_log.h"
#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/feature_computed_default.h"
#include "platform/commdlg.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/controls/comm_file_dlg.h"
#include "ui/favorites/favorite_selector.h"

namespace Qvpf {
namespace {

constexpr UINT kOtherPrinterCaption = 4093;
constexpr UINT kOtherPrinterText = 4094;
constexpr char kNameBox[] = "EDT_D048_FavoriteNameEdit";

void LogLine(const std::string& text) {
  CLog log;
  log << "Favorite import/export: " << text << "\n";
  log.flush();
}

std::u16string DisplayName(IDataMgr* data_mgr, const char* feature) {
  std::u16string name;
  if (!data_mgr->GetFeatureDisplayNameW(feature, name)) name.clear();
  return name;
}

// The one filter of both dialogs: "FavoriteFileType" with its first "%s"
// filled by the pattern, "FavoriteFileFilter".
std::pair<std::u16string, std::u16string> FavoriteFileFilter(IDataMgr* data_mgr) {
  const std::u16string pattern = DisplayName(data_mgr, "FavoriteFileFilter");
  std::u16string description = DisplayName(data_mgr, "FavoriteFileType");
  // A description "Favourites (%s)" with the pattern "*.qvfs" would become "Favourites (*.qvfs)";
  // one without the mark is used as it stands.
  const std::size_t insert = description.find(u"%s");
  if (insert != std::u16string::npos) description.replace(insert, 2, pattern);
  return {description, pattern};
}

std::u16string FavoriteDataFolder(IDataMgr* data_mgr) {
  IDeviceModelMgr* manager = data_mgr->GetDeviceModelMgr();
  DataFolderSpec spec;
  CreateModelResourceHandler(spec, manager ? manager->GetDescription() : nullptr, kFavoriteDataSubFolderId);
  // Held in a string of its own, because the spec is released before the function returns.
  const std::u16string folder = GetDataFolderPath(spec);
  DestroyModelResourceHandler(spec);
  return folder;
}

// The current values an import changed, put back however it ends.
class CurrentValuesKeeper {
 public:
  CurrentValuesKeeper(CUICmd_Favorite& store, IDataMgr* data_mgr) : store_(store), dataMgr_(data_mgr) {}
  // A copy would put the same values back a second time when it is destroyed.
  CurrentValuesKeeper(const CurrentValuesKeeper&) = delete;
  CurrentValuesKeeper& operator=(const CurrentValuesKeeper&) = delete;
  ~CurrentValuesKeeper() { Restore(); }
  // Sets the feature to the value, keeping the current one; false when the
  // current value cannot be read (the feature is then left alone).
  bool Set(const std::string& feature, const std::u16string& value) {
    std::u16string current;
    if (!ReadFavoriteValue(store_, dataMgr_, feature, current)) return false;
    // An equal value needs neither a write nor a record, so Restore handles just the features that
    // were really changed.
    if (current == value) return true;
    kept_.emplace_back(feature, current);
    WriteFavoriteValue(store_, dataMgr_, feature, value);
    return true;
  }
  void Restore() {
    // Runs backwards so that a feature set twice ends at its oldest value: changed from 1 to 2 and
    // then to 3, it has 1 and 2 on record, and writing 2 first and 1 last leaves 1.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
      WriteFavoriteValue(store_, dataMgr_, it->first, it->second);
    kept_.clear();
  }

 private:
  CUICmd_Favorite& store_;
  IDataMgr* dataMgr_;
  std::vector<std::pair<std::string, std::u16string>> kept_;
};

}  // namespace

// A feature the entry does not hold gives false and an emptied value, so the caller cannot go on
// with an older text.
bool CFavoriteFromFile::GetValue(const std::string& feature, std::u16string& value) {
  const auto it = entry_.settings.find(feature);
  if (it == entry_.settings.end()) {
    value.clear();
    return false;
  }
  value = it->second;
  return true;
}

// Works on the caller's entry through the reference, not on a copy; a feature that is not there is
// no error.
void CFavoriteFromFile::RemoveValue(const std::string& feature) { entry_.settings.erase(feature); }

// The name " a/b: c " becomes "ab c": the outer blanks go first, then the slash and the colon,
// while the blank inside stays.
std::u16string MakeFavoriteFileName(const std::u16string& name) {
  const std::size_t first = name.find_first_not_of(u' ');
  if (first == std::u16string::npos) return name;
  const std::size_t last = name.find_last_not_of(u' ');
  std::u16string cleaned = name.substr(first, last - first + 1);
  static constexpr char16_t kRemoved[] = u"\\/:,;*?\"<>|";
  std::erase_if(cleaned, [](char16_t c) { return std::u16string_view(kRemoved).find(c) != std::u16string_view::npos; });
  return cleaned;
}

bool FillSelectedSettings(CFavoriteDataCache& cache, std::map<std::string, std::u16string>& settings) {
  settings.clear();
  const FavoriteEntry* chosen = cache.Selected();
  if (!chosen) return false;
  CUICmd_Favorite& store = cache.Store();
  // Asked with the stored name rather than the current one, so an entry renamed in the editor
  // still leads to its stored values.
  if (!store.IsStoredEntry(chosen->storedName, chosen->id)) {
    settings = chosen->settings;
    return true;
  }
  FeatureList features;
  if (!store.GetEntryFeatures(chosen->storedName, chosen->id, features)) return false;
  for (const std::string& feature : features) {
    std::u16string value;
    bool is_default = true;
    if (!store.GetEntryValue(chosen->storedName, chosen->id, feature, value, is_default)) {
      // A partly filled map could pass for a complete favourite, so what was gathered so far is
      // dropped.
      settings.clear();
      return false;
    }
    settings[feature] = value;
  }
  return true;
}

ImportReconcileResult ReconcileImportedEntry(IDataMgr* data_mgr, CUICmd_Favorite& store, FavoriteEntry& entry,
                                             HWND parent) {
  if (!data_mgr) return ImportReconcileResult::kUnchanged;
  FeatureList features = store.GetFavoriteFeatures();
  store.FilterHeaderFooter(features);
  CFinalSolutionsInfo solutions;
  std::vector<CFinalSolutionsInfo::Solution> found;
  FeatureList removed;
  bool changed = false;
  bool locked = false;
  {
    // The enclosing block ends the keeper's life before a message is shown, so the user's own
    // current settings are back by then.
    CurrentValuesKeeper keeper(store, data_mgr);
    for (const std::string& feature : features) {
      const auto held = entry.settings.find(feature);
      // A feature missing from the entry is set to its default; otherwise the search would mix the
      // imported favourite with whatever is current.
      const std::u16string value = held != entry.settings.end() ? held->second : store.GetDefaultValueText(feature);
      if (!IsOptionChangeAllowedByCustomization(data_mgr, feature, WideToUtf8(value))) {
        // The locked feature keeps its current value, and the loop goes on with the rest; the lock
        // is reported once, after the search.
        locked = true;
        continue;
      }
      keeper.Set(feature, value);
    }
    data_mgr->FindFinalSolutions(nullptr, 0, "DocProp", "OPEN", solutions);
    // The search's own changes, before the store adds its header and footer.
    found = solutions.GetSolutions();
    CFavoriteFromFile source(entry);
    store.KeepCurrentHeaderFooter(source, solutions, removed, changed);
  }
  // The flag may already be set by the header and footer step. If the search touched insignificant
  // features only and the flag was clear, the import counts as unchanged.
  for (const auto& change : solutions.GetSolutions()) {
    if (IsSignificantSetting(change.first)) changed = true;
  }
  const std::u16string library = StringLibraryName(data_mgr);
  // A lock takes precedence over changes: the function returns before the search's results are
  // applied to the entry.
  if (locked) {
    CCstMessage_112(data_mgr, library, parent).Show();
    return ImportReconcileResult::kLocked;
  }
  if (!changed) return ImportReconcileResult::kUnchanged;
  CCstMessage_61(data_mgr, library, parent, "Favorites", entry.name).ShowForItem(solutions.GetSolutions());
  CFavoriteFromFile source(entry);
  // Done before the search's results are applied, so a removed feature that the search changed too
  // is treated below as one the entry did not hold.
  for (const std::string& feature : removed) source.RemoveValue(feature);
  for (const auto& [feature, option] : found) {
    const std::u16string value = Utf8ToWide(option);
    const auto held = entry.settings.find(feature);
    // With a default of 1 and a held value of 2, a result of 1 takes the feature out of the entry
    // and a result of 3 is stored. A feature the entry did not hold is added whatever its value,
    // except "DocProp", which the search was started with.
    if (held != entry.settings.end()) {
      entry.settings.erase(held);
      if (!store.IsDefaultValue(feature, value)) entry.settings[feature] = value;
    } else if (feature != "DocProp") {
      entry.settings[feature] = value;
    }
  }
  return ImportReconcileResult::kChanged;
}

FavoriteImportResult ImportFavoriteFile(CFavoriteDataCache& cache, HWND owner, HWND parent) {
  IDataMgr* data_mgr = cache.GetDataMgr();
  if (!data_mgr) return FavoriteImportResult::kCancelled;
  CCommOpenFileDlg dialog(owner, data_mgr);
  dialog.SetFlags(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  dialog.SetCreateFolder(1);
  const auto [description, pattern] = FavoriteFileFilter(data_mgr);
  dialog.AddFilter(description, pattern);
  dialog.SetInitialFolder(FavoriteDataFolder(data_mgr));
  dialog.SetTitle(DisplayName(data_mgr, "FavoriteFileReadTitle"));
  const std::u16string library = StringLibraryName(data_mgr);
  for (;;) {
    std::u16string folder;
    std::u16string title;
    if (!dialog.Open(folder, title)) return FavoriteImportResult::kCancelled;
    // Created anew in each round, so nothing read from a refused file reaches the next attempt.
    auto entry = std::make_unique<FavoriteEntry>();
    // The parts are joined without a separator, so the path relies on the folder ending in one.
    const CFavoriteINIFileInfo file(folder + title, data_mgr);
    // A file that is not this printer's, or that holds no favourite, gives
    // no entry: the user picks another.
    if (folder.empty() || title.empty() || !IsFavoriteFileForPrinter(file) || !ReadFavoriteFile(file, *entry)) {
      CCstMessage_10(data_mgr, library, parent, title, MB_OK | MB_ICONEXCLAMATION)
          .ShowFor(kOtherPrinterCaption, kOtherPrinterText);
      continue;
    }
    entry->id = 0;
    // Not in the store under any name: OK adds it, whatever it is renamed to
    // or wherever it is moved.
    entry->storedName.clear();
    // Asked before the append, so the new entry is compared with the others and not with itself.
    if (!cache.ContainsName(entry->name)) {
      // The result does not decide anything here: a locked or changed import is appended like an
      // unchanged one.
      ReconcileImportedEntry(data_mgr, cache.Store(), *entry, parent);
      cache.Append(std::move(entry));
      return FavoriteImportResult::kImported;
    }
    // Copied because the next line gives the entry away while the message still needs its name.
    const std::u16string name = entry->name;
    cache.Append(std::move(entry));
    CCstMessage_57(data_mgr, library, parent, "Favorites", name).Show();
    return FavoriteImportResult::kDuplicate;
  }
}

bool ExportSelectedFavorite(CFavoriteDataCache& cache, HWND owner) {
  IDataMgr* data_mgr = cache.GetDataMgr();
  const FavoriteEntry* chosen = cache.Selected();
  if (!data_mgr || !chosen) return false;
  CCommSaveFileDlg dialog(owner, data_mgr);
  dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
  const auto [description, pattern] = FavoriteFileFilter(data_mgr);
  dialog.AddFilter(description, pattern);
  dialog.SetInitialFolder(FavoriteDataFolder(data_mgr));
  dialog.SetTitle(DisplayName(data_mgr, "FavoriteFileSaveTitle"));
  dialog.SetDefaultExtension(u"qvfs");
  std::u16string name;
  // The name box may hold an edit that has not reached the entry; the entry's own name serves when
  // the option cannot be read.
  if (data_mgr->GetCurrentOptionW("FavoriteNameEdit", name) != S_OK) name = chosen->name;
  dialog.SetInitialFileName(MakeFavoriteFileName(name));
  std::u16string folder;
  std::u16string title;
  if (!dialog.Open(folder, title)) return false;
  // A separate entry carries the data to the writer, so the selected one keeps its name and
  // settings.
  FavoriteEntry entry(name, 0);
  entry.comment = chosen->comment;
  // Read before the file is opened for writing, so a failure here leaves an existing file of that
  // name untouched.
  if (!FillSelectedSettings(cache, entry.settings)) {
    LogLine("the settings of \"" + WideToUtf8(chosen->name) + "\" cannot be read; nothing exported");
    return false;
  }
  if (!WriteFavoriteFile(CFavoriteINIFileInfo(folder + title, data_mgr), entry)) {
    LogLine("the favourite file was not written");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The buttons

LRESULT CButton_FavoriteFileRead::OnClicked(CMsgInfo& message) {
  ImportFile(message);
  return 1;
}

bool CButton_FavoriteFileRead::ImportFile(CMsgInfo& message) {
  const FavoriteImportResult result = ImportFavoriteFile(*Cache(), controlWindow, dialogWindow);
  message.PostRefresh();
  // A cancelled import takes this way too; a duplicate alone needs the focus elsewhere.
  if (result != FavoriteImportResult::kDuplicate) {
    FocusBack();
    return true;
  }
  // The name in use is to be changed in the name box.
  std::u16string libraries;
  DWORD id = 0;
  if (dataMgr->GetLayoutResource(kNameBox, "Resource", libraries, id)) {
    if (HWND box = GetDlgItem(dialogWindow, static_cast<int>(id))) SetFocus(box);
  }
  return false;
}

LRESULT CButton_OpenFavoriteFileSave::OnClicked(CMsgInfo& message) {
  ExportFile(message);
  return 1;
}

// The refresh is requested after a cancelled or failed export as well; OnClicked does not pass the
// result on.
bool CButton_OpenFavoriteFileSave::ExportFile(CMsgInfo& message) {
  const bool written = ExportSelectedFavorite(*Cache(), controlWindow);
  message.PostRefresh();
  return written;
}

}  // namespace Qvpf
