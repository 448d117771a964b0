// libFuzzer target of the favourite settings kept in the user's registry key
// of a printer: the favourites key's "DriverVersion" and any subkeys with any
// values, of any type and size, as another program may have left them.
//
// The input is a list of records, each: a kind byte, a name length byte, the
// name (UTF-8), a 2-byte little-endian data length and the data.  Kind 0xFF
// starts a subkey of that name (written as the store writes names: the name's
// UTF-16 units in hexadecimal, unless bit 0 of the first data byte asks for
// the name as it stands); any other kind is a value of that registry type in
// the current subkey (the favourites key itself before the first subkey).
// The store is then made (it brings the list in line with the description)
// and every entry is read: its place, its features, every value of the
// favourite feature set and its comment; a user entry is added and deleted.
// The favourite dialogs then read the same key: the values an entry would
// apply (all or none), the change check of the selector, the editor's copy
// of the list and the names the PostScript dialogs list.
// What must hold: the names and IDs of the list have one length, a value
// read back is never longer than a stored field, an entry that cannot be
// read gives no values, and no listed name is empty or of the store's own
// scheme.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "common/user_registry.h"
#include "fuzz_util.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "support/description_test_util.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_ps_dialogs.h"
#include "ui/favorites/favorite_selector.h"
#include "ui/favorites/favorite_settings.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace {

constexpr char16_t kDriver[] = u"QV Favorites Fuzz Driver";
constexpr char16_t kPrinter[] = u"QV Favorites Fuzz";

// The description's side of the favourites: three predefined entries and a
// few stored features.
class FavoriteFuzzData : public Qvpf::CDataMgr {
 public:
  explicit FavoriteFuzzData(HANDLE printer) : printer_(printer) {}
  HANDLE GetPrinterHandle() override { return printer_; }
  HRESULT GetFeatureNames(std::vector<std::string>& names) override {
    names = {"Duplex", "PaperSize", "Comment", "Booklet"};
    return S_OK;
  }
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    if (feature != "FavoriteDefaultList") return E_FAIL;
    options = {"Standard", "Previous", "Eco"};
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (attribute == "*OEMDataType:")
      values = {feature == "Booklet" ? "TEMPORARY" : "OEMDM_MUST"};
    else if (attribute == "DefaultOption" && feature == "Duplex")
      values = {"None"};
    else if (attribute == "DefaultOption" && feature == "PaperSize")
      values = {"A4"};
    else if (attribute == "*DataType:" && feature == "Comment")
      values = {"STR", "64"};
    else
      return E_FAIL;
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    if (feature != "FavoriteDefaultList") return E_FAIL;
    if (attribute == "*ID:")
      values = {option == "Standard" ? "1" : option == "Previous" ? "2" : "0x3"};
    else if (attribute == "*Comment:")
      values = {option};
    else if (attribute == "*Duplex:" && option == "Eco")
      values = {"DuplexLongEdge"};
    else
      return E_FAIL;
    return S_OK;
  }
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name) override {
    if (feature != "FavoriteDefaultList") return false;
    name = plat::ToUtf16(option);
    return true;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "Duplex" && feature != "PaperSize" && feature != "SelectedFormType") return E_FAIL;
    option = feature == "Duplex" ? "DuplexLongEdge" : "A4";
    return S_OK;
  }

 private:
  HANDLE printer_;
};

HANDLE Setup() {
  static HANDLE printer = [] {
    qvtest::WriteWindowsFile(plat::spooler::DriverFolder() + u"\\qvfavfuzz.dxd",
                             "*RegSubKey: \"QV\\Favorites Fuzz\"\n*Feature: A\n{\n  *Option: X\n}\n");
    plat::spooler::DriverSpec spec;
    spec.name = kDriver;
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"qvfavfuzz.dxd"};
    if (!plat::spooler::InstallDriver(spec)) std::abort();
    plat::spooler::PrinterSpec made;
    made.name = kPrinter;
    made.driver = kDriver;
    if (!plat::spooler::AddPrinter(made)) std::abort();
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (!OpenPrinterW(name.data(), &opened, &all)) std::abort();
    return opened;
  }();
  return printer;
}

void Seed(const std::u16string& key, const std::uint8_t* data, std::size_t size) {
  plat::registry::DeleteKey(key);
  plat::registry::CreateKey(key);
  std::u16string current = key;
  std::size_t at = 0;
  int records = 0;
  while (at + 2 <= size && records++ < 96) {
    const BYTE kind = data[at];
    const std::size_t name_length = data[at + 1];
    at += 2;
    if (at + name_length + 2 > size) break;
    const std::u16string name =
        plat::ToUtf16(std::string_view(reinterpret_cast<const char*>(data + at), name_length)).c_str();
    at += name_length;
    const std::size_t data_length = data[at] | data[at + 1] << 8;
    at += 2;
    const std::size_t taken = std::min(data_length, size - at);
    std::vector<BYTE> bytes(data + at, data + at + taken);
    at += taken;
    if (kind == 0xFF) {
      const bool raw = !bytes.empty() && (bytes[0] & 1);
      const std::u16string sub_key = raw ? name : Qvpf::WideToHex(name);
      if (sub_key.empty() || sub_key.find(u'\\') != std::u16string::npos) continue;
      current = key + u"\\" + sub_key;
      plat::registry::CreateKey(current);
    } else {
      plat::registry::SetValue(current, name, kind, bytes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const HANDLE printer = Setup();
  const std::u16string path = Qvpf::GetFavoriteRegKeyPath(printer);
  if (path.empty()) std::abort();
  Seed(u"HKCU\\" + path, data, size);
  Qvpf::ResetFavoriteFeatures();
  FavoriteFuzzData manager(printer);
  Qvpf::CUICmd_Favorite store(&manager);
  Qvpf::CUICmd_Favorite::Names names;
  Qvpf::CUICmd_Favorite::Ids ids;
  if (store.LoadEntries(names, ids) && names.size() != ids.size()) std::abort();
  for (std::size_t i = 0; i < names.size() && i < 64; ++i) {
    Qvpf::FeatureList held;
    store.GetEntryFeatures(names[i], ids[i], held);
    for (const std::string& feature : store.GetFavoriteFeatures()) {
      std::u16string value;
      bool is_default = true;
      store.GetEntryValue(names[i], ids[i], feature, value, is_default);
      if (value.size() * sizeof(char16_t) > Qvpf::CUICmd_Favorite::kFieldBytes) std::abort();
    }
    std::u16string comment;
    store.GetComment(names[i], ids[i], comment);
    std::vector<std::pair<std::string, std::u16string>> values;
    std::vector<std::string> unreadable;
    const bool readable = Qvpf::ReadStoredFavorite(store, names[i], ids[i], store.GetFavoriteFeatures(), values,
                                                   &unreadable);
    if (readable != unreadable.empty()) std::abort();
    // An unreadable value is skipped, never handed on.
    for (const auto& [feature, value] : values) {
      if (std::find(unreadable.begin(), unreadable.end(), feature) != unreadable.end()) std::abort();
    }
  }
  Qvpf::CheckFavoriteChanged(&manager, store);
  {
    Qvpf::CFavoriteDataCache cache(&manager);
    cache.LoadEntries();
    cache.UpdateFavoriteSelection();
    for (std::size_t i = 0; i < cache.Count(); ++i) {
      if (cache.At(i).name.empty()) std::abort();
    }
  }
  Qvpf::CFavoriteNameList listed(printer);
  for (const std::u16string& name : listed.Listed()) {
    if (name.empty() || name.ends_with(u"_UserDef") || name.ends_with(u"_PreDef")) std::abort();
  }
  Qvpf::CUICmd_Favorite::Names users;
  store.ListNames(users);
  if (store.AddUserEntry(u"Fuzz")) {
    store.SetEntryValue(u"Fuzz", 0, "Duplex", u"DuplexLongEdge");
    store.DeleteUserEntry(u"Fuzz", 0);
  }
  return 0;
}
