// qvhost ui favourites [list|save NAME|apply NAME|delete NAME|rename OLD NEW|
// move NAME up|down|comment NAME TEXT|export NAME FILE|import FILE]: the
// favourite settings of the sample
// printer for the host's user, over the printer's settings as its sheets
// bind them.  "apply" runs the favourite selector's choice (with the
// messages it shows), "save" the save-settings dialog's name check and its
// write after OK, and the others the favourites editor on its copy of the
// list followed by its OK.  "export" and "import" press the editor's export
// and import buttons, the file (a path of this computer) chosen in their file
// dialog; an import is stored by the editor's OK.
//
// The registry stand-in lives in memory, so the host keeps the favourites
// between runs in its drive folder (C:\ProgramData\qvhost\favorites.tsv):
// one line per value of the favourites key, "subkey<TAB>name<TAB>data" with
// the three written as hexadecimal UTF-16 ("-" for the key itself), kept as
// tools/qvhost/kept_file.h says (locked from the restore to the save, written
// whole or not at all; a file with a line that does not read so is set aside
// as a damaged one).

#include "tools/qvhost/ui_favorites.h"
#include "tools/qvhost/arguments.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "common/resource_handler.h"
#include "common/user_registry.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_numbered_messages.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/layout_handler.h"
#include "platform/commdlg.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/kept_file.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_devmode.h"
#include "ui/controls/ctrl_base.h"
#include "platform/user.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_import_export.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/favorites/favorite_selector.h"
#include "ui/favorites/favorite_settings.h"
#include "ui/shell/display/msg_info.h"

namespace qvhost {
namespace {

constexpr char16_t kStoreFile[] = u"C:\\ProgramData\\qvhost\\favorites.tsv";

bool IsHex(const std::string& text) {
  if (text.size() % 4 != 0) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::u16string FromHex(const std::string& text) { return Qvpf::HexToWide(plat::ToUtf16(text)); }
std::string ToHex(const std::u16string& text) { return plat::ToUtf8(Qvpf::WideToHex(text)); }

// The favourites of earlier runs back into the registry under `key`; the
// file stays locked until SaveStore.
bool RestoreStore(const std::u16string& key, std::string* error) {
  std::string text;
  if (!OpenKeptFile(kStoreFile, &text, error)) return false;
  std::vector<std::pair<std::u16string, std::pair<std::u16string, std::u16string>>> values;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::vector<std::string> fields = KeptFields(line);
    const bool split = fields.size() == 3;
    const std::string sub_key = split ? fields[0] : "";
    const std::string name = split ? fields[1] : "";
    const std::string data = split ? fields[2] : "";
    // A subkey is the hex text of its name: it may not hold a path.
    if (!split || (sub_key != "-" && (sub_key.empty() || !IsHex(sub_key))) || !IsHex(name) || name.empty() ||
        !IsHex(data)) {
      // The file is whole but not as SaveStore writes it: none of it is trusted.
      return SetKeptFileAside(kStoreFile, "line " + std::to_string(number) + " does not read", error);
    }
    const std::u16string path = sub_key == "-" ? key : key + u"\\" + plat::ToUtf16(sub_key);
    values.push_back({path, {FromHex(name), FromHex(data)}});
  }
  for (const auto& [path, value] : values) plat::registry::SetString(u"HKCU\\" + path, value.first, value.second);
  return true;
}

bool SaveStore(const std::u16string& key, std::string* error) {
  std::ostringstream out;
  auto write_key = [&](const std::u16string& path, const std::string& label) {
    for (const std::u16string& name : plat::registry::ValueNames(u"HKCU\\" + path)) {
      std::u16string text;
      if (!Qvpf::CCurrentUserRegAccess(path).ReadString(name, text)) continue;
      out << label << '\t' << ToHex(name) << '\t' << ToHex(text) << '\n';
    }
  };
  write_key(key, "-");
  for (const std::u16string& sub_key : plat::registry::SubKeyNames(u"HKCU\\" + key)) {
    write_key(key + u"\\" + sub_key, plat::ToUtf8(sub_key));
  }
  return StoreKeptFile(kStoreFile, out.str(), error);
}

// The printer's settings as its document sheet binds them.
struct Settings {
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  IPrintCoreHelperUni* core = nullptr;
  Qvpf::CDeviceModelMgr manager;
  Qvpf::CLayoutHandler layout;
  std::unique_ptr<Qvpf::CCstHandler> constraints;
  std::unique_ptr<Qvpf::CResourceHandler> resources;
  Qvpf::CDataMgr data;

  ~Settings() {
    constraints.reset();
    if (core) core->Release();
  }
  bool Bind(HANDLE printer, std::string* error) {
    try {
      description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
    } catch (const std::invalid_argument& e) {
      *error = e.what();
      return false;
    }
    if (!description) {
      *error = "the description cannot be loaded";
      return false;
    }
    std::string core_error;
    core = plat::CreateUniCoreHelper(plat::spooler::DriverFolder() + u"\\qvsample_unidrv.json", &core_error);
    if (!core) {
      *error = "no core: " + core_error;
      return false;
    }
    manager.SetPrinterHandle(printer);
    manager.SetUniCoreHelper(core);
    manager.SetDescription(description);
    if (manager.Initialize(true) != S_OK) {
      *error = "the device model cannot be made";
      return false;
    }
    layout.Initialize(description, &manager);
    constraints = Qvpf::CCstHandler::Create(description, &manager);
    std::u16string folder;
    description->GetSourceFolder(folder);
    resources = std::make_unique<Qvpf::CResourceHandler>(folder);
    data.SetDeviceModelMgr(&manager);
    data.SetLayoutHandler(&layout);
    data.SetConstraintHandler(constraints.get());
    data.SetResourceHandler(resources.get());
    data.LoadSettings(printer, Qvpf::SettingsKind::PrintingPreferences, false, false);
    return true;
  }
};

void PrintList(Qvpf::CUICmd_Favorite& store) {
  std::vector<Qvpf::FavoriteEntry> entries;
  if (!Qvpf::ListFavorites(store, entries)) {
    std::printf("Favorites: none stored\n");
    return;
  }
  std::printf("Favorites (%zu):\n", entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Qvpf::FavoriteEntry& entry = entries[i];
    std::u16string comment;
    store.GetComment(entry.name, entry.id, comment);
    Qvpf::FeatureList held;
    store.GetEntryFeatures(entry.name, entry.id, held);
    std::printf("  %zu  \"%s\"  %s  %zu settings", i, Narrow(entry.name).c_str(),
                entry.predefined() ? ("predefined " + std::to_string(entry.id)).c_str() : "user", held.size());
    if (!comment.empty()) std::printf("  \"%s\"", Narrow(comment).c_str());
    std::printf("\n");
  }
}

void PrintHeld(Qvpf::CUICmd_Favorite& store, const std::u16string& name) {
  Qvpf::FavoriteEntry entry;
  Qvpf::FeatureList held;
  if (!Qvpf::FindFavorite(store, name, entry) || !store.GetEntryFeatures(entry.name, entry.id, held)) return;
  for (const std::string& feature : held) {
    std::u16string value;
    bool is_default = true;
    store.GetEntryValue(entry.name, entry.id, feature, value, is_default);
    std::printf("  %s = %s\n", feature.c_str(), Narrow(value).c_str());
  }
}

// The message boxes shown since the last call, one line each.
void PrintMessages() {
  for (const plat::MessageBoxRecord& box : plat::MessageBoxes()) {
    std::printf("Message \"%s\": %s\n", Narrow(box.caption).c_str(), Narrow(box.text).c_str());
  }
  plat::ClearMessageBoxes();
}

int Refuse(const char* what) {
  PrintMessages();
  std::fprintf(stderr, "qvhost ui favourites: %s\n", what);
  return 1;
}

// The length limits of a name feature.
bool NameInRange(Qvpf::IDataMgr* data, const char* feature, const std::u16string& name) {
  auto limit = [&](const char* attribute, int fallback) {
    std::vector<std::string> values;
    if (data->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return fallback;
    return Qvpf::ParseFavoriteId(values.front());
  };
  return Qvpf::IsEditedNameInRange(name, limit("*MinLength:", 1), limit("*MaxLength:", 255));
}

// The editor's first entry of that name.
std::optional<std::size_t> FindEntryByName(const Qvpf::CFavoriteDataCache& cache, const std::u16string& name) {
  for (std::size_t i = 0; i < cache.Count(); ++i) {
    if (cache.At(i).name == name) return i;
  }
  return std::nullopt;
}

// The editor's OK and the write-back when the dialog goes; false when OK
// was refused.
bool PressOk(Qvpf::CDlgEditSetting& dialog) {
  Qvpf::CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
  dialog.OnOK(ok);
  if (!dialog.IsAccepted()) return false;
  Qvpf::CMsgInfo destroy(WM_DESTROY, 0, 0, nullptr);
  dialog.OnDestroy(destroy);
  return true;
}

// The editor's verbs: select the entry, act as its control would, then OK.
int RunEditor(Qvpf::IDataMgr* data, const Args& args, const std::function<bool()>& persist) {
  const std::string& verb = args[1];
  const std::u16string name = plat::ToUtf16(args[2]);
  Qvpf::CDlgEditSetting dialog(nullptr, data, "DLG_D048_EditSetting", true);
  Qvpf::CFavoriteDataCache& cache = *dialog.GetCache();
  const std::optional<std::size_t> found = FindEntryByName(cache, name);
  if (!found) return Refuse(("no favourite \"" + args[2] + "\"").c_str());
  const std::size_t index = *found;
  cache.SetSelected(index);
  Qvpf::CCstHandler_EditSetting dimming(nullptr, data, &cache);
  auto dimmed = [&](const char* feature) { return dimming.GetConstraintKind(feature) == 9; };
  Qvpf::FavoriteEntry& entry = cache.At(index);
  if (verb == "rename") {
    const std::u16string renamed = plat::ToUtf16(args[3]);
    if (dimmed("FavoriteNameEdit")) return Refuse("a predefined favourite keeps its name");
    const Qvpf::EditNameCheck check =
        Qvpf::CheckEditedName(cache, renamed, NameInRange(data, "FavoriteNameEdit", renamed));
    if (check != Qvpf::EditNameCheck::kAccepted) {
      Qvpf::ShowEditedNameMessage(data, nullptr, check, "FavoriteNameEdit", renamed);
      return Refuse("the name is refused");
    }
    entry.name = renamed;
  } else if (verb == "move") {
    const bool up = args[3] == "up";
    if (dimmed(up ? "FavoriteUp" : "FavoriteDown")) return Refuse("the favourite cannot move that way");
    if (up) {
      cache.MoveSelectedUp();
    } else {
      cache.MoveSelectedDown();
    }
  } else if (verb == "comment") {
    if (dimmed("FavoriteCommentEdit")) return Refuse("a predefined favourite keeps its comment");
    entry.comment = plat::ToUtf16(args[3]);
  } else {
    if (dimmed("FavoriteDelete")) return Refuse("a predefined favourite cannot be deleted");
    Qvpf::CCstMessage_36 confirm(data, Qvpf::StringLibraryName(data), nullptr, "FavoriteDelete");
    if (confirm.ShowFor(name) != IDOK) return Refuse("the deletion was not confirmed");
    cache.DeleteSelected();
  }
  if (!PressOk(dialog)) return Refuse("the editor refused OK");
  if (!persist()) return Refuse("the change is not stored");
  PrintMessages();
  if (verb == "delete") {
    std::printf("Deleted \"%s\"\n", args[2].c_str());
  } else {
    std::printf("Edited \"%s\" (%s)\n", args[2].c_str(), verb.c_str());
  }
  return 0;
}

// The file dialog's answer: the file at a path of this computer.
void AnswerFileDialog(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  plat::CommonDialogAnswer answer;
  answer.ok = true;
  answer.path = plat::UnmapPath(absolute.string());
  plat::QueueCommonDialogAnswers({answer});
}

// The export button on the named favourite, as the name box shows it.
int RunExport(Qvpf::IDataMgr* data, const Args& args) {
  Qvpf::CDlgEditSetting dialog(nullptr, data, "DLG_D048_EditSetting", true);
  Qvpf::CFavoriteDataCache& cache = *dialog.GetCache();
  const std::u16string name = plat::ToUtf16(args[2]);
  const std::optional<std::size_t> index = FindEntryByName(cache, name);
  if (!index) return Refuse(("no favourite \"" + args[2] + "\"").c_str());
  cache.SetSelected(*index);
  Qvpf::CCstHandler_EditSetting dimming(nullptr, data, &cache);
  if (dimming.GetConstraintKind("OpenFavoriteFileSave") == 9) return Refuse("a predefined favourite is not exported");
  data->SetCurrentOptionW("FavoriteNameEdit", cache.At(*index).name);
  AnswerFileDialog(args[3]);
  const bool written = Qvpf::ExportSelectedFavorite(cache, nullptr);
  PrintMessages();
  if (!written) return Refuse("the favourite was not exported");
  std::printf("Exported \"%s\" to %s:\n", args[2].c_str(), args[3].c_str());
  std::ifstream in(args[3], std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("  %s\n", line.c_str());
  }
  return 0;
}

// The import button with the file chosen, then the editor's OK.
int RunImport(Qvpf::IDataMgr* data, const Args& args, const std::function<bool()>& persist) {
  Qvpf::CDlgEditSetting dialog(nullptr, data, "DLG_D048_EditSetting", true);
  Qvpf::CFavoriteDataCache& cache = *dialog.GetCache();
  Qvpf::CCstHandler_EditSetting dimming(nullptr, data, &cache);
  if (dimming.GetConstraintKind("OpenFavoriteFileRead") == 9) return Refuse("the favourites are full");
  AnswerFileDialog(args[2]);
  const Qvpf::FavoriteImportResult result = Qvpf::ImportFavoriteFile(cache, nullptr, nullptr);
  if (result == Qvpf::FavoriteImportResult::kCancelled) return Refuse("no favourite was imported");
  if (result == Qvpf::FavoriteImportResult::kDuplicate) return Refuse("the imported name is in use");
  const Qvpf::FavoriteEntry imported = cache.At(cache.Count() - 1);
  if (!PressOk(dialog)) return Refuse("the editor refused OK");
  if (!persist()) return Refuse("the import is not stored");
  PrintMessages();
  std::printf("Imported \"%s\": %zu settings\n", Narrow(imported.name).c_str(), imported.settings.size());
  for (const auto& [feature, value] : imported.settings) {
    std::printf("  %s = %s\n", feature.c_str(), Narrow(value).c_str());
  }
  return 0;
}

// `persist` stores the favourites file (once); the verbs that change it run
// it before they say so.
int RunVerb(Qvpf::CUICmd_Favorite& store, Qvpf::IDataMgr* data, const Args& args,
            const std::function<bool()>& persist) {
  const std::string verb = args.size() > 1 ? args[1] : "list";
  const std::u16string name = args.size() > 2 ? plat::ToUtf16(args[2]) : u"";
  plat::ClearMessageBoxes();
  if (verb == "list") {
    PrintList(store);
    return 0;
  }
  if (verb == "save") {
    // The save dialog: its name check, then the write after OK.
    const Qvpf::SaveNameCheck check =
        Qvpf::CheckFavoriteSaveName(data, store, name, NameInRange(data, "FavoriteNameSelect", name));
    if (check != Qvpf::SaveNameCheck::kAccepted) {
      Qvpf::ShowSaveNameMessage(data, nullptr, check, "FavoriteNameSelect", name);
      return Refuse(("\"" + args[2] + "\" cannot be saved").c_str());
    }
    data->SetCurrentOptionW("FavoriteNameSelect", name);
    if (!Qvpf::WriteSavedFavorite(data) || !persist()) {
      return Refuse(("\"" + args[2] + "\" cannot be saved").c_str());
    }
    std::printf("Saved \"%s\":\n", args[2].c_str());
    PrintHeld(store, name);
    return 0;
  }
  if (verb == "apply") {
    // The selector's choice of the entry.
    Qvpf::FavoriteEntry entry;
    if (!Qvpf::FindFavorite(store, name, entry)) return Refuse(("no favourite \"" + args[2] + "\"").c_str());
    std::vector<std::pair<std::string, std::u16string>> before;
    for (const std::string& feature : store.GetFavoriteFeatures()) {
      std::u16string value;
      if (Qvpf::ReadFavoriteValue(store, data, feature, value)) before.emplace_back(feature, value);
    }
    Qvpf::ApplyStoredFavorite(data, store, entry.name, entry.id, nullptr);
    data->SetCurrentOptionW("FavoriteCurrentSelName", entry.name);
    data->SetCurrentOptionInt("FavoriteCurrentSelID", entry.id);
    std::vector<std::string> changed;
    for (const auto& [feature, value] : before) {
      std::u16string now;
      if (Qvpf::ReadFavoriteValue(store, data, feature, now) && now != value) changed.push_back(feature);
    }
    std::printf("Applied \"%s\": %zu settings changed\n", args[2].c_str(), changed.size());
    std::vector<std::pair<std::string, std::string>> applied;
    for (const std::string& feature : changed) {
      std::u16string value;
      Qvpf::ReadFavoriteValue(store, data, feature, value);
      std::printf("  %s = %s\n", feature.c_str(), Narrow(value).c_str());
      applied.emplace_back(feature, Narrow(value));
    }
    PrintMessages();
    // The selector's choice is the user's, as the sheet's OK stores it.
    std::string error;
    if (!StoreUserSettings(data->GetPrinterHandle(), applied, &error)) {
      std::printf("Not stored: %s\n", error.c_str());
      return 1;
    }
    std::printf("Stored: the favourite's settings as the user's printing preferences\n");
    return 0;
  }
  if (verb == "export") return RunExport(data, args);
  if (verb == "import") return RunImport(data, args, persist);
  if (verb == "tree") return RunFavoritesTree(data, args[2]);
  return RunEditor(data, args, persist);
}

}  // namespace

int RunFavorites(const Args& given) {
  static const CommandSpec kSpec = {
      "ui favourites",
      "[list | save NAME | apply NAME | delete NAME | rename OLD NEW | move NAME up|down | comment NAME TEXT |\n"
      "                 export NAME FILE | import FILE | tree NAME]",
      "lists and edits the favourite settings (default list)", {}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(given.begin() + 1, given.end()), &parsed); status != kRun) return status;
  Args args = {given[0]};
  for (const std::string& word : parsed.Operands()) args.push_back(word);
  const std::vector<std::string> verbs = {"list",   "save",    "apply",  "delete", "rename", "move",
                                          "comment", "export", "import", "tree"};
  if (args.size() > 1 && std::find(verbs.begin(), verbs.end(), args[1]) == verbs.end())
    return UsageError(kSpec, "unknown verb \"" + args[1] + "\"" + DidYouMean(args[1], verbs));
  const bool list = args.size() == 1 || (args.size() == 2 && args[1] == "list");
  const bool named =
      args.size() == 3 && (args[1] == "save" || args[1] == "apply" || args[1] == "delete" || args[1] == "import" ||
                           args[1] == "tree");
  const bool edited = args.size() == 4 && (args[1] == "rename" || args[1] == "comment" || args[1] == "export" ||
                                           (args[1] == "move" && (args[3] == "up" || args[3] == "down")));
  if (!list && !named && !edited) {
    const std::string& verb = args[1];
    const char* wants = verb == "list"                                           ? "takes nothing more"
                        : verb == "rename"                                       ? "wants OLD NEW"
                        : verb == "move"                                         ? "wants NAME up or NAME down"
                        : verb == "comment"                                      ? "wants NAME TEXT"
                        : verb == "export"                                       ? "wants NAME FILE"
                        : verb == "import"                                       ? "wants FILE"
                                                                                 : "wants NAME";
    return UsageError(kSpec, verb + " " + wants);
  }
  SamplePrinter sample;
  std::string error;
  if (!SetUpSamplePrinter(&sample, &error)) {
    std::fprintf(stderr, "qvhost ui favourites: %s\n", error.c_str());
    return 1;
  }
  // With full access: the first use of the printer's user key stores its
  // identifier.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string printer_name = sample.printer_name;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printer_name.data(), &printer, &all)) {
    std::fprintf(stderr, "qvhost ui favourites: cannot open the printer\n");
    return 1;
  }
  int status = 1;
  {
    Settings settings;
    // The printer's user key is named by its description: bound first.
    const bool bound = settings.Bind(printer, &error);
    const std::u16string key = bound ? Qvpf::GetFavoriteRegKeyPath(printer) : u"";
    if (!bound || key.empty()) {
      std::fprintf(stderr, "qvhost ui favourites: %s\n", bound ? "the printer has no user key" : error.c_str());
    } else {
      if (!RestoreStore(key, &error)) {
        std::fprintf(stderr, "qvhost ui favourites: %s\n", error.c_str());
      } else {
        Qvpf::CUICmd_Favorite store(&settings.data);
        bool persisted = false;
        auto persist = [&] {
          persisted = true;
          if (SaveStore(key, &error)) return true;
          std::fprintf(stderr, "qvhost ui favourites: the favourites are not stored: %s\n", error.c_str());
          return false;
        };
        status = RunVerb(store, &settings.data, args, persist);
        if (!persisted && !persist()) status = 1;
      }
    }
  }
  ClosePrinter(printer);
  return status;
}

}  // namespace qvhost
