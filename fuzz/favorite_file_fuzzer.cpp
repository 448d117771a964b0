// libFuzzer target of the favourite export file ("*.qvfs") as an import
// reads it: the input is the file, in any encoding the profile functions
// read (UTF-16 with its mark, UTF-8 with its mark, else ANSI).  The printer
// check and the reader run on it; a favourite that reads is written to a
// file of its own and read again.
// What must hold: a favourite read has a name that fits the name limit in
// bytes, only settings of the favourite feature set with values the
// features take, and comes back from its own export with the same name and
// comment and every setting that the file can carry.  Then it goes where
// the favourites editor's import puts it: fitted to the driver's
// customisation and constraints (after which it still holds only such
// settings) and appended to the editor's copy of the list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "fuzz_util.h"
#include "settings/data_mgr.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_file.h"
#include "ui/favorites/favorite_import_export.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace {

constexpr char16_t kInput[] = u"C:\\fuzz\\input.qvfs";
constexpr char16_t kExport[] = u"C:\\fuzz\\export.qvfs";
constexpr std::size_t kNameLimit = 16;

// A few favourite features of each kind of value.
class FavoriteFileFuzzData : public Qvpf::CDataMgr {
 public:
  explicit FavoriteFileFuzzData(HANDLE printer) : printer_(printer) {}
  HANDLE GetPrinterHandle() override { return printer_; }
  HRESULT GetFeatureNames(std::vector<std::string>& names) override {
    names = {"Duplex", "Copies", "Comment", "Booklet"};
    return S_OK;
  }
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    if (feature != "Duplex") return E_FAIL;
    options = {"None", "DuplexLongEdge"};
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (attribute == "*OEMDataType:") {
      values = {feature == "Booklet" ? "TEMPORARY" : "OEMDM_MUST"};
    } else if (attribute == "*InputType:" && feature == "Duplex") {
      values = {"PickOne"};
    } else if (attribute == "*InputType:" && feature == "Copies") {
      values = {"Integer"};
    } else if (attribute == "*MinValue:" && feature == "Copies") {
      values = {"1"};
    } else if (attribute == "*MaxValue:" && feature == "Copies") {
      values = {"999"};
    } else if (feature == "Comment" && (attribute == "*DataType:" || attribute == "*MaxLength:")) {
      values = attribute == "*DataType:" ? std::vector<std::string>{"STR", "64"} : std::vector<std::string>{"64"};
    } else if (feature == "FavoriteNameEdit" && attribute == "*MaxLength:") {
      values = {std::to_string(kNameLimit)};
    } else {
      return E_FAIL;
    }
    return S_OK;
  }

 private:
  HANDLE printer_;
};

HANDLE Setup() {
  static qvfuzz::FuzzPrinter printer({});
  if (!printer.get()) std::abort();
  return printer.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const HANDLE printer = Setup();
  if (!qvfuzz::WriteInputFile(kInput, data, size)) std::abort();
  Qvpf::ResetFavoriteFeatures();
  FavoriteFileFuzzData manager(printer);
  const Qvpf::CFavoriteINIFileInfo input(kInput, &manager);
  Qvpf::IsFavoriteFileForPrinter(input);
  Qvpf::FavoriteEntry entry;
  if (!Qvpf::ReadFavoriteFile(input, entry)) return 0;
  const std::string bytes = Qvpf::WideToMultiByte(entry.name, 0);
  if (entry.name.empty() || entry.name != entry.storedName ||
      (bytes.empty() ? entry.name.size() : bytes.size()) > kNameLimit) {
    std::abort();
  }
  Qvpf::CUICmd_Favorite store(&manager);
  const Qvpf::FeatureList& features = store.GetFavoriteFeatures();
  for (const auto& [feature, value] : entry.settings) {
    if (std::find(features.begin(), features.end(), feature) == features.end()) std::abort();
    if (!Qvpf::IsAcceptedFavoriteValue(&manager, feature, value)) std::abort();
  }
  const Qvpf::CFavoriteINIFileInfo exported(kExport, &manager);
  if (!Qvpf::WriteFavoriteFile(exported, entry) || !Qvpf::IsFavoriteFileForPrinter(exported)) std::abort();
  Qvpf::FavoriteEntry again;
  if (!Qvpf::ReadFavoriteFile(exported, again)) std::abort();
  if (again.name != entry.name || again.comment != entry.comment) std::abort();
  for (const auto& [feature, value] : entry.settings) {
    const auto found = again.settings.find(feature);
    const bool carried = Qvpf::IsFavoriteFileValue(value);
    if (carried != (found != again.settings.end()) || (carried && found->second != value)) std::abort();
  }
  if (again.settings.size() > entry.settings.size()) std::abort();

  // The editor's import.
  Qvpf::CFavoriteDataCache cache(&manager);
  cache.LoadEntries();
  auto imported = std::make_unique<Qvpf::FavoriteEntry>(entry);
  imported->id = 0;
  imported->storedName.clear();
  Qvpf::ReconcileImportedEntry(&manager, cache.Store(), *imported, nullptr);
  for (const auto& [feature, value] : imported->settings) {
    if (std::find(features.begin(), features.end(), feature) == features.end()) std::abort();
  }
  const std::u16string name = imported->name;
  cache.Append(std::move(imported));
  if (!cache.IndexOf(name, 0) || !cache.ContainsName(name)) std::abort();
  cache.FindDuplicateUserName();
  return 0;
}
