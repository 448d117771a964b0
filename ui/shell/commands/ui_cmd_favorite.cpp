/*
 * Keeps the list of favourites, named sets of print settings, in the current user's registry. Each
 * entry is a subkey with its place and ID; user entries and the "Previous" one also hold their
 * feature values there, while the other predefined entries take theirs from the
 * "FavoriteDefaultList" feature of the description. The constructor finds the key path, then
 * writes the predefined entries or brings them in line with the description. LoadEntries returns
 * names and IDs as parallel lists indexed by place, counted from 0. One feature set, shared by the
 * whole process, decides which features an entry lists.
 */
#include "ui/shell/commands/ui_cmd_favorite.h"

#include <algorithm>
#include <map>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "common/user_registry.h"
#include "constraints/cst_info.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_info.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"

namespace Qvpf {
namespace {

constexpr char kDefaultList[] = "FavoriteDefaultList";
constexpr char16_t kOrder[] = u"Order";
constexpr char16_t kId[] = u"ID";
constexpr char16_t kComment[] = u"Comment";
constexpr char16_t kVersionValue[] = u"DriverVersion";

// Shared by all instances and never deleted, so the reference GetFavoriteFeatures hands out stays
// valid. A reset only empties it, and the next command constructed with a data manager fills it
// again.
FeatureList& FavoriteFeatureSet() {
  static FeatureList* features = new FeatureList;
  return *features;
}
const plat::ResetRegistration kFavoriteFeaturesReset("ui.commands.favorite_features", plat::ResetRank::kCaches,
                                                     [] { ResetFavoriteFeatures(); });

std::u16string Wide(const std::string& text) { return Utf8ToWide(text); }
std::string Narrow(const std::u16string& text) { return WideToUtf8(text); }
std::u16string Decimal(long value) { return Wide(std::to_string(value)); }

bool Contains(const std::vector<std::u16string>& list, const std::u16string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The entry's name from its subkey: the hex decoded, cut before the last "_".
std::u16string DecodeEntryName(const std::u16string& sub_key) {
  std::u16string name = HexToWide(sub_key);
  // Both suffixes hold a single "_" at their start, so the last one in the text is always the
  // suffix's own and underscores in the name survive: "A_B_UserDef" gives "A_B".
  const std::size_t cut = name.rfind(u'_');
  return cut == std::u16string::npos ? name : name.substr(0, cut);
}

}  // namespace

void ResetFavoriteFeatures() { FavoriteFeatureSet().clear(); }

// The suffix is joined to the name before encoding, so a predefined and a user entry of one name
// get different keys. Hexadecimal text also lets a name hold characters such as the backslash,
// which would otherwise split the registry path.
std::u16string CUICmd_Favorite::EntryKeyName(const std::u16string& name, const std::u16string& suffix) {
  return WideToHex(name + suffix);
}

CUICmd_Favorite::CUICmd_Favorite(IDataMgr* data_mgr) : CUICmd_DefaultBase(data_mgr, 1, true) {
  // Set before the two list methods run: they take the path as a parameter, but the field and list
  // helpers they call read key_path_.
  key_path_ = GetKeyPath(data_mgr ? data_mgr->GetPrinterHandle() : nullptr);
  if (!key_path_.empty()) {
    if (CCurrentUserRegAccess(key_path_).KeyExists()) {
      SyncPredefinedList(key_path_);
    } else {
      WritePredefinedList(key_path_);
    }
  }
  // Collected only while the set is empty, so later instances reuse what the first one found.
  if (data_mgr_ && FavoriteFeatureSet().empty()) CollectFavoriteFeatures(FavoriteFeatureSet());
}

CUICmd_Favorite::~CUICmd_Favorite() = default;

// A null printer gives an empty path, which the field readers and writers, SubKeys and the list
// loader all check for, so such a command works with an empty store.
std::u16string CUICmd_Favorite::GetKeyPath(HANDLE printer) { return printer ? GetFavoriteRegKeyPath(printer) : u""; }

// ---------------------------------------------------------------------------
// Registry fields

bool CUICmd_Favorite::ReadField(const std::u16string& sub_key, const std::u16string& value, std::u16string& text) {
  if (key_path_.empty()) return false;
  // An empty subkey name addresses the favourites key itself.
  const std::u16string path = sub_key.empty() ? key_path_ : key_path_ + u"\\" + sub_key;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool read = ReadOpenField(key, value, text);
  RegCloseKey(key);
  return read;
}

namespace {

// The text of a value of `size` bytes up to its first NUL; an odd last byte
// is the low byte of a unit of its own.
void AssignFieldText(const BYTE* bytes, DWORD size, std::u16string& text) {
  // Units are put together low byte first. The bytes 41 00 42 give "A" and then "B", since the
  // missing high byte counts as 0, and end becomes 4 for a size of 3. Stored registry text need
  // not end in a NUL, so the size bounds the loop as well.
  const auto unit_at = [&](DWORD at) {
    return static_cast<char16_t>(bytes[at] | (at + 1 < size ? bytes[at + 1] << 8 : 0));
  };
  DWORD end = 0;
  while (end < size && unit_at(end) != u'\0') end += 2;
  text.resize(end / 2);
  for (DWORD at = 0; at < end; at += 2) text[at / 2] = unit_at(at);
}

}  // namespace

bool CUICmd_Favorite::ReadOpenField(HKEY key, const std::u16string& value, std::u16string& text) {
  // A short value, as most are, reads at once into the buffer on the stack;
  // a longer one gives its size and type, and is read again if it fits a
  // field.
  BYTE short_bytes[256];
  DWORD type = 0;
  DWORD size = sizeof(short_bytes);
  const LSTATUS status = RegQueryValueExW(key, value.c_str(), nullptr, &type, short_bytes, &size);
  if (status == ERROR_SUCCESS) {
    // Only plain REG_SZ text counts as a field; a value of another type reads as if it were
    // absent.
    if (type != REG_SZ) return false;
    AssignFieldText(short_bytes, size, text);
    return true;
  }
  if (status != ERROR_MORE_DATA || type != REG_SZ || size > kFieldBytes) return false;
  std::vector<BYTE> bytes(size);
  // The value can change between the two reads, so its type is checked again and the length comes
  // from got, not size. A value that has grown meanwhile fails with ERROR_MORE_DATA.
  DWORD got = size;
  if (RegQueryValueExW(key, value.c_str(), nullptr, &type, bytes.data(), &got) != ERROR_SUCCESS || type != REG_SZ ||
      got > size) {
    return false;
  }
  AssignFieldText(bytes.data(), got, text);
  return true;
}

// A missing, empty or malformed number gives 0 with readable false. Callers that ignore readable
// therefore see such an entry at place 0, or with the ID 0 that user entries carry.
int CUICmd_Favorite::ReadNumberField(const std::u16string& sub_key, const std::u16string& value, bool& readable) {
  std::u16string text;
  LONG number = 0;
  readable = ReadField(sub_key, value, text) && !text.empty() && ParseSignedDecimal(Narrow(text), &number);
  return readable ? static_cast<int>(number) : 0;
}

bool CUICmd_Favorite::WriteField(const std::u16string& sub_key, const std::u16string& value,
                                 const std::u16string& text) {
  if (key_path_.empty()) return false;
  return CCurrentUserRegAccess(sub_key.empty() ? key_path_ : key_path_ + u"\\" + sub_key).WriteString(value, text);
}

std::vector<std::u16string> CUICmd_Favorite::SubKeys() {
  std::vector<std::u16string> names;
  if (!key_path_.empty()) CCurrentUserRegAccess(key_path_).EnumKeys(names);
  return names;
}

// ---------------------------------------------------------------------------
// The predefined list of the description

bool CUICmd_Favorite::ReadOptionId(const std::string& option, int& id) {
  std::vector<std::string> values;
  DWORD number = 0;
  if (data_mgr_->GetOptionAttribute(kDefaultList, option, "*ID:", values) != S_OK || values.empty() ||
      !ParseUnsigned(values.front(), &number)) {
    return false;
  }
  id = static_cast<int>(number);
  return true;
}

// Fills two parallel lists in the description's order; both stay empty when there is no data
// manager or the options cannot be read.
void CUICmd_Favorite::ReadDefaultList(Names& names, Ids& ids) {
  names.clear();
  ids.clear();
  std::vector<std::string> options;
  if (!data_mgr_ || data_mgr_->GetOptionNames(kDefaultList, options, 0) != S_OK) return;
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  const bool customized = manager && manager->IsCustomizedDriver();
  for (const std::string& option : options) {
    // A customised driver offers just these two predefined favourites. GetPredefinedName and
    // FindPredefinedOption do not apply this limit, so they still resolve the IDs of the other
    // options.
    if (customized && option != "Standard" && option != "Previous") continue;
    // An option without an ID is no favourite: it would take the place and
    // the settings of the entry after it.
    int id = 0;
    if (!ReadOptionId(option, id)) continue;
    std::u16string name;
    // An option without a display name is listed under its option name.
    if (!data_mgr_->GetOptionDisplayNameW(kDefaultList, option, name)) name = Wide(option);
    names.push_back(name);
    ids.push_back(id);
  }
}

void CUICmd_Favorite::ReadDefaultNames(Names& names) {
  Ids ids;
  ReadDefaultList(names, ids);
}

bool CUICmd_Favorite::ContainsName(const std::u16string& name) {
  Names names;
  ReadDefaultNames(names);
  return Contains(names, name);
}

bool CUICmd_Favorite::GetPredefinedName(const int& id, std::u16string& name) {
  std::vector<std::string> options;
  if (!data_mgr_ || data_mgr_->GetOptionNames(kDefaultList, options, 0) != S_OK) return false;
  for (const std::string& option : options) {
    int option_id = 0;
    if (!ReadOptionId(option, option_id) || option_id != id) continue;
    if (!data_mgr_->GetOptionDisplayNameW(kDefaultList, option, name)) name = Wide(option);
    return true;
  }
  return false;
}

std::u16string CUICmd_Favorite::GetPreviousName() {
  std::u16string name;
  std::vector<std::string> options;
  if (!data_mgr_ || data_mgr_->GetOptionNames(kDefaultList, options, 0) != S_OK ||
      std::find(options.begin(), options.end(), "Previous") == options.end() ||
      !data_mgr_->GetOptionDisplayNameW(kDefaultList, "Previous", name)) {
    return {};
  }
  return name;
}

int CUICmd_Favorite::GetPreviousId() {
  int id = 0;
  return data_mgr_ && ReadOptionId("Previous", id) ? id : 0;
}

bool CUICmd_Favorite::FindPredefinedOption(const std::u16string& name, const int& id, std::string& option) {
  // The ID is tried against all options before any name is compared, so an entry whose display
  // name has changed is still found, and a name match on an earlier option cannot win over an ID
  // match on a later one.
  if (!IsPredefinedId(id) || !data_mgr_) return false;
  std::vector<std::string> options;
  if (data_mgr_->GetOptionNames(kDefaultList, options, 0) != S_OK) return false;
  for (const std::string& candidate : options) {
    int option_id = 0;
    if (ReadOptionId(candidate, option_id) && option_id == id) {
      option = candidate;
      return true;
    }
  }
  for (const std::string& candidate : options) {
    std::u16string display;
    if (data_mgr_->GetOptionDisplayNameW(kDefaultList, candidate, display) && display == name) {
      option = candidate;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The store

bool CUICmd_Favorite::IsRegisteredName(const std::u16string& name) {
  // Looks for the name in both forms, since a user entry may not share the name of a predefined
  // one. Ignoring case touches only the hex digits: "Draft" and "draft" stay different names
  // because their character codes differ.
  const std::u16string predefined = EntryKeyName(name, u"_PreDef");
  const std::u16string user = EntryKeyName(name, u"_UserDef");
  for (const std::u16string& key : SubKeys()) {
    if (plat::EqualsNoCase(key, predefined) || plat::EqualsNoCase(key, user)) return true;
  }
  return false;
}

bool CUICmd_Favorite::IsStoredEntry(const std::u16string& name, const int& id) {
  // Compares keys only; the ID field stored in the entry is not read.
  const std::u16string wanted = EntrySubKey(name, id);
  for (const std::u16string& key : SubKeys()) {
    if (plat::EqualsNoCase(key, wanted)) return true;
  }
  return false;
}

DWORD CUICmd_Favorite::GetEntryCount() { return static_cast<DWORD>(SubKeys().size()); }

// Makes the places run from 0 without gaps while keeping the stored sequence: places 0, 5, 5, 2
// are sorted to 0, 2, 5, 5 and rewritten as 0, 1, 2, 3. The stable sort leaves entries with equal
// places in the order the registry lists them.
bool CUICmd_Favorite::RenumberEntries() {
  struct Entry {
    std::u16string key;
    int order;
  };
  std::vector<Entry> entries;
  for (const std::u16string& key : SubKeys()) {
    bool readable = false;
    entries.push_back({key, ReadNumberField(key, kOrder, readable)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!WriteField(entries[i].key, kOrder, Decimal(static_cast<long>(i)))) return false;
  }
  return true;
}

bool CUICmd_Favorite::LoadEntriesOnce(Names& names, Ids& ids, bool& repaired) {
  names.clear();
  ids.clear();
  std::vector<std::u16string> keys;
  if (key_path_.empty() || !CCurrentUserRegAccess(key_path_).EnumKeys(keys)) return false;
  const int count = static_cast<int>(keys.size());
  // Sized up front because the registry lists keys in its own order, while each entry is put at
  // the index its place gives.
  names.assign(keys.size(), std::u16string());
  ids.assign(keys.size(), 0);
  for (const std::u16string& key : keys) {
    bool readable = false;
    const int order = ReadNumberField(key, kOrder, readable);
    const int id = ReadNumberField(key, kId, readable);
    const std::u16string decoded = DecodeEntryName(key);
    // With three entries the valid places are 0 to 2, so a place of 3 triggers the repair. The
    // repaired flag allows a single retry; a second bad place fails instead of recursing forever.
    if (order < 0 || order >= count) {
      // A broken place: the places are written again in their stored order,
      // and the list is read once more.
      if (repaired || !RenumberEntries()) return false;
      repaired = true;
      return LoadEntriesOnce(names, ids, repaired);
    }
    std::u16string name = decoded;
    if (IsPredefinedId(id)) {
      std::u16string described;
      // An ID the description no longer has keeps its stored name, so that
      // the list can still be brought in line with the description.
      if (GetPredefinedName(id, described)) {
        // The description's name for the ID has changed, so the entry is moved to the key of the
        // new name. This can go on inside the loop because keys was listed beforehand.
        if (described != decoded) RenamePredefinedEntry(decoded, described, id);
        name = described;
      }
    }
    names[static_cast<std::size_t>(order)] = name;
    ids[static_cast<std::size_t>(order)] = id;
  }
  return true;
}

bool CUICmd_Favorite::LoadEntries(Names& names, Ids& ids) {
  bool repaired = false;
  return LoadEntriesOnce(names, ids, repaired);
}

bool CUICmd_Favorite::Reload(Names& names) {
  Ids ids;
  return LoadEntries(names, ids);
}

bool CUICmd_Favorite::ListNames(Names& names) {
  Names all;
  Ids ids;
  names.clear();
  if (!LoadEntries(all, ids)) return false;
  for (std::size_t i = 0; i < all.size() && i < ids.size(); ++i) {
    // User entries are stored with ID 0, so this leaves out the predefined ones while keeping the
    // order of the places.
    if (ids[i] == 0) names.push_back(all[i]);
  }
  return true;
}

// Stores the given sequence as the new places: names {B, A} put B at 0 and A at 1. The lists must
// be parallel, as each key is built from a name with its ID. The count and every name are checked
// before the first write, so a list that does not match the store changes nothing.
bool CUICmd_Favorite::WriteOrder(const Names& names, const Ids& ids) {
  Names stored;
  Ids stored_ids;
  if (!LoadEntries(stored, stored_ids) || stored.size() != names.size()) return false;
  for (const std::u16string& name : names) {
    if (!Contains(stored, name)) return false;
  }
  for (std::size_t j = 0; j < names.size() && j < ids.size(); ++j) {
    if (!WriteField(EntrySubKey(names[j], ids[j]), kOrder, Decimal(static_cast<long>(j)))) return false;
  }
  return true;
}

bool CUICmd_Favorite::WritePredefinedList(const std::u16string& key_path) {
  // Only for a store that does not exist yet; an existing one goes through SyncPredefinedList,
  // which keeps the user's entries.
  if (key_path.empty() || CCurrentUserRegAccess(key_path).KeyExists()) return false;
  if (!CCurrentUserRegAccess(key_path).WriteString(kVersionValue, kDriverVersion)) return false;
  Names names;
  Ids ids;
  ReadDefaultList(names, ids);
  for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) {
    const std::u16string key = EntryKeyName(names[i], u"_PreDef");
    if (!WriteField(key, kOrder, Decimal(static_cast<long>(i)))) return false;
    if (!WriteField(key, kId, Decimal(ids[i]))) return false;
  }
  return true;
}

// Runs its work only when the stored version differs from the driver's. Predefined entries the
// description has dropped are deleted, the rest close up, and new ones go to the end. With
// Standard, Old and the user's Mine stored and Standard and New described, Old goes, Mine moves
// from place 2 to 1 and New gets 2.
bool CUICmd_Favorite::SyncPredefinedList(const std::u16string& key_path) {
  std::u16string version;
  if (CCurrentUserRegAccess(key_path).ReadString(kVersionValue, version) && version == kDriverVersion) return true;
  Names names;
  Ids ids;
  LoadEntries(names, ids);
  Names defaults;
  Ids default_ids;
  ReadDefaultList(defaults, default_ids);
  // The index advances only when nothing is erased, since erasing brings the next entry to the
  // same index.
  for (std::size_t i = 0; i < names.size();) {
    if (IsPredefinedId(ids[i]) && !Contains(defaults, names[i])) {
      if (!CCurrentUserRegAccess(key_path).DeleteKey(EntryKeyName(names[i], u"_PreDef"))) return false;
      names.erase(names.begin() + static_cast<long>(i));
      ids.erase(ids.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  WriteOrder(names, ids);
  long place = static_cast<long>(names.size());
  for (std::size_t i = 0; i < defaults.size() && i < default_ids.size(); ++i) {
    if (Contains(names, defaults[i])) continue;
    const std::u16string key = EntryKeyName(defaults[i], u"_PreDef");
    if (!WriteField(key, kOrder, Decimal(place++))) return false;
    std::string option;
    std::vector<std::string> id_text;
    if (!FindPredefinedOption(defaults[i], default_ids[i], option) ||
        data_mgr_->GetOptionAttribute(kDefaultList, option, "*ID:", id_text) != S_OK || id_text.empty()) {
      return false;
    }
    if (!WriteField(key, kId, Wide(id_text.front()))) return false;
  }
  // Written last: every failure above returns before it, so the old version stays and the next
  // construction tries again.
  return CCurrentUserRegAccess(key_path).WriteString(kVersionValue, kDriverVersion);
}

bool CUICmd_Favorite::AddUserEntry(const std::u16string& name) {
  if (IsRegisteredName(name)) return false;
  // Places count from 0, so the number of existing entries is the first free place: with three
  // entries the new one gets 3. It is taken before the new key is written, which would raise the
  // count.
  const DWORD count = GetEntryCount();
  const std::u16string key = EntryKeyName(name, u"_UserDef");
  if (!WriteField(key, kOrder, Decimal(static_cast<long>(count)))) return false;
  return WriteField(key, kId, u"0");
}

bool CUICmd_Favorite::DeleteUserEntry(const std::u16string& name, const int& id) {
  if (IsPredefinedId(id)) return false;
  Names names;
  Ids ids;
  if (!LoadEntries(names, ids)) return false;
  std::size_t index = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name && ids[i] == id) {
      index = i;
      break;
    }
  }
  if (index == names.size()) return false;
  if (!CCurrentUserRegAccess(key_path_).DeleteKey(EntryKeyName(name, u"_UserDef"))) return false;
  names.erase(names.begin() + static_cast<long>(index));
  ids.erase(ids.begin() + static_cast<long>(index));
  // The entries behind the deleted one each move up by one: after place 1 of 0 to 3 is removed, 2
  // becomes 1 and 3 becomes 2. The names and IDs loaded before the deletion supply the keys.
  for (std::size_t i = index; i < names.size(); ++i) {
    const std::u16string key = EntrySubKey(names[i], ids[i]);
    bool readable = false;
    const int order = ReadNumberField(key, kOrder, readable);
    if (!readable || !WriteField(key, kOrder, Decimal(order - 1))) return false;
  }
  return true;
}

// Renames an entry by copying its values and then deleting the old key. The deletion comes last,
// so a value that cannot be read or written leaves the old entry whole. The two keys must differ,
// or the copy itself would be deleted.
bool CUICmd_Favorite::MoveEntry(const std::u16string& old_key, const std::u16string& new_key) {
  std::vector<std::u16string> values;
  if (!CCurrentUserRegAccess(key_path_ + u"\\" + old_key).EnumValueNames(values)) return false;
  for (const std::u16string& value : values) {
    std::u16string text;
    if (!ReadField(old_key, value, text) || !WriteField(new_key, value, text)) return false;
  }
  return CCurrentUserRegAccess(key_path_).DeleteKey(old_key);
}

bool CUICmd_Favorite::RenameUserEntry(const std::u16string& old_name, const std::u16string& new_name, const int& id) {
  // Checking the new name in both forms also refuses a rename to the same name, which MoveEntry
  // could not survive.
  if (!IsStoredEntry(old_name, id) || IsPredefinedId(id) || IsRegisteredName(new_name)) return false;
  return MoveEntry(EntryKeyName(old_name, u"_UserDef"), EntryKeyName(new_name, u"_UserDef"));
}

bool CUICmd_Favorite::RenamePredefinedEntry(const std::u16string& old_name, const std::u16string& new_name,
                                            const int& id) {
  if (!IsStoredEntry(old_name, id) || !IsPredefinedId(id)) return false;
  return MoveEntry(EntryKeyName(old_name, u"_PreDef"), EntryKeyName(new_name, u"_PreDef"));
}

// ---------------------------------------------------------------------------
// The favourite feature set

bool CUICmd_Favorite::IsNonTemporaryFeature(const std::string& feature) {
  return feature == "Booklet" || CUICmd_DefaultBase::IsNonTemporaryFeature(feature);
}

void CUICmd_Favorite::CollectFavoriteFeatures(FeatureList& features) {
  CollectSheetFeatures(features);
  KeepNonTemporaryFeatures(features);
  // Added after the filter, so under this option the feature is in the set whether or not the
  // filter keeps it.
  if (IsCurrentOption(data_mgr_, "PDLKind", "PLW") &&
      std::find(features.begin(), features.end(), "WarningDisplaying") == features.end()) {
    features.push_back("WarningDisplaying");
  }
  auto halvion = std::find(features.begin(), features.end(), "Halvion");
  if (halvion != features.end()) features.erase(halvion);
}

const FeatureList& CUICmd_Favorite::GetFavoriteFeatures() { return FavoriteFeatureSet(); }

bool CUICmd_Favorite::FilterHeaderFooter(FeatureList& features) {
  RemoveHeaderFooterFeatures(features);
  return true;
}

// ---------------------------------------------------------------------------
// Entry values

bool CUICmd_Favorite::IsRegistryEntry(const std::u16string& name, const int& id) {
  // Tells where an entry's values live: in the registry for user entries and for the one named
  // like "Previous", in the description for the other predefined ones. The setters refuse the
  // latter.
  return !IsPredefinedId(id) || name == GetPreviousName();
}

std::u16string CUICmd_Favorite::GetDefaultValueText(const std::string& feature) {
  // A byte-type feature's default comes from the description as its bytes
  // written in hexadecimal; any other feature's as its first value.
  std::vector<std::string> values;
  if (!data_mgr_ || data_mgr_->GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty()) {
    return {};
  }
  return Wide(values.front());
}

bool CUICmd_Favorite::IsDefaultValue(const std::string& feature, const std::u16string& value) {
  return value == GetDefaultValueText(feature);
}

bool CUICmd_Favorite::GetEntryFeatures(const std::u16string& name, const int& id, FeatureList& features) {
  if (!IsStoredEntry(name, id)) return false;
  features.clear();
  const FeatureList& set = GetFavoriteFeatures();
  if (IsRegistryEntry(name, id)) {
    std::vector<std::u16string> values;
    CCurrentUserRegAccess(key_path_ + u"\\" + EntrySubKey(name, id)).EnumValueNames(values);
    // The entry's own fields, such as Order and ID, lie among its feature values; matching against
    // the favourite set drops every value name that is not one of its features.
    for (const std::u16string& value : values) {
      const std::string feature = Narrow(value);
      if (std::find(set.begin(), set.end(), feature) != set.end()) features.push_back(feature);
    }
    return true;
  }
  std::string option;
  // A stored entry the description no longer knows succeeds with an empty list.
  if (!FindPredefinedOption(name, id, option)) return true;
  for (const std::string& feature : set) {
    std::vector<std::string> values;
    if (data_mgr_->GetOptionAttribute(kDefaultList, option, "*" + feature + ":", values) == S_OK) {
      features.push_back(feature);
    }
  }
  return true;
}

bool CUICmd_Favorite::GetEntryValue(const std::u16string& name, const int& id, const std::string& feature,
                                    std::u16string& value, bool& is_default) {
  // Opens a reader for a single value. For several values of one entry, one EntryReader kept by
  // the caller avoids repeating the lookup and the opening of the key.
  return EntryReader(*this, name, id).GetValue(feature, value, is_default);
}

bool CUICmd_Favorite::GetDescribedValue(const std::u16string& name, const int& id, const std::string& feature,
                                        std::u16string& value, bool& is_default) {
  if (feature == "SpecifyZoomValue") return GetPredefinedZoom(name, id, value, is_default);
  std::string option;
  std::vector<std::string> values;
  if (FindPredefinedOption(name, id, option) &&
      data_mgr_->GetOptionAttribute(kDefaultList, option, "*" + feature + ":", values) == S_OK && !values.empty()) {
    value = Wide(values.front());
    is_default = false;
    return true;
  }
  return false;
}

CUICmd_Favorite::EntryReader::~EntryReader() {
  if (key_) RegCloseKey(key_);
}

// Done once, on the first GetValue, and kept: an entry added or removed later is not noticed by
// this reader. A stored entry whose key cannot be opened leaves key_ null, and its values then
// read as defaults.
void CUICmd_Favorite::EntryReader::LookUp() {
  looked_up_ = true;
  in_registry_ = store_.IsRegistryEntry(name_, id_);
  if (!in_registry_) return;
  stored_ = store_.IsStoredEntry(name_, id_);
  if (!stored_ || store_.key_path_.empty()) return;
  const std::u16string path = store_.key_path_ + u"\\" + store_.EntrySubKey(name_, id_);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
}

// The answer tells whether the entry itself holds the feature. When it does not, value still
// receives the default and is_default is true, so a caller may ignore the answer. The exception is
// a registry entry that is not stored, which returns with value untouched.
bool CUICmd_Favorite::EntryReader::GetValue(const std::string& feature, std::u16string& value, bool& is_default) {
  if (!looked_up_) LookUp();
  is_default = true;
  bool held = false;
  if (in_registry_) {
    if (!stored_) return false;
    if (key_ && ReadOpenField(key_, Wide(feature), value)) {
      is_default = false;
      held = true;
    }
  } else {
    held = store_.GetDescribedValue(name_, id_, feature, value, is_default);
  }
  if (is_default) value = store_.GetDefaultValueText(feature);
  return held;
}

bool CUICmd_Favorite::GetPredefinedZoom(const std::u16string& name, const int& id, std::u16string& value,
                                        bool& is_default) {
  std::u16string paper;
  std::u16string output;
  bool paper_default = true;
  bool output_default = true;
  // These calls come back through GetDescribedValue, but for other features than the zoom, so the
  // recursion ends there. Their answers can be ignored because a size the entry does not hold
  // arrives as its default.
  GetEntryValue(name, id, "PaperSize", paper, paper_default);
  GetEntryValue(name, id, "OutputPaperSize", output, output_default);
  // With both sizes at their defaults, or equal, there is nothing to scale, and the reader falls
  // back to the default zoom.
  if ((paper_default && output_default) || paper == output) return false;
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  const unsigned percent = manager ? ComputeFitScalePercent(manager, Narrow(paper), Narrow(output)) : 0;
  // Sizes that cannot be measured give no zoom of their own.
  if (percent == 0) return false;
  value = Decimal(static_cast<long>(percent));
  is_default = false;
  return true;
}

bool CUICmd_Favorite::SetEntryValue(const std::u16string& name, const int& id, const std::string& feature,
                                    const std::u16string& value) {
  if (!IsRegistryEntry(name, id) || !IsStoredEntry(name, id)) return false;
  const std::u16string key = EntrySubKey(name, id);
  // A default is stored by removing the value, so the entry goes on following the description's
  // default. The deletion's result is ignored, as there may be nothing to delete.
  if (IsDefaultValue(feature, value)) {
    CCurrentUserRegAccess(key_path_ + u"\\" + key).DeleteValue(Wide(feature));
    return true;
  }
  return WriteField(key, Wide(feature), value);
}

bool CUICmd_Favorite::SetEntryPaperSize(const std::u16string& name, const int& id, const std::string& feature,
                                        const std::u16string& value) {
  if (!IsRegistryEntry(name, id) || !IsStoredEntry(name, id)) return false;
  const std::u16string key = EntrySubKey(name, id);
  // Unlike SetEntryValue, this stores a size equal to the default too, so GetValue reports it as
  // held. The form type comes from the current settings, not from the entry.
  WriteField(key, Wide(feature), value);
  WriteField(key, u"SelectedFormName", value);
  std::string type;
  if (data_mgr_->GetCurrentOption("SelectedFormType", type) != S_OK) return false;
  return WriteField(key, u"SelectedFormType", Wide(type));
}

bool CUICmd_Favorite::ClearEntryValues(const std::u16string& name, const int& id) {
  if (!IsRegistryEntry(name, id) || !IsStoredEntry(name, id)) return false;
  FeatureList features;
  if (!GetEntryFeatures(name, id, features)) return false;
  CCurrentUserRegAccess entry(key_path_ + u"\\" + EntrySubKey(name, id));
  // Only features of the favourite set are deleted, so the entry keeps its place, ID and comment.
  // A failure stops the loop with the earlier values already gone.
  for (const std::string& feature : features) {
    if (!entry.DeleteValue(Wide(feature))) return false;
  }
  return true;
}

bool CUICmd_Favorite::SetComment(const std::u16string& name, const int& id, const std::u16string& text) {
  // Predefined entries take their comment from the description, so none can be stored for them.
  if (IsPredefinedId(id) || !IsStoredEntry(name, id)) return false;
  return WriteField(EntrySubKey(name, id), kComment, text);
}

bool CUICmd_Favorite::GetComment(const std::u16string& name, const int& id, std::u16string& text) {
  if (IsPredefinedId(id)) {
    std::string option;
    std::vector<std::string> values;
    if (!FindPredefinedOption(name, id, option) ||
        data_mgr_->GetOptionAttribute(kDefaultList, option, "*Comment:", values) != S_OK || values.empty()) {
      return false;
    }
    text = Wide(values.front());
    return true;
  }
  return IsStoredEntry(name, id) && ReadField(EntrySubKey(name, id), kComment, text);
}

// Compares the header and footer values a favourite holds with the current ones. Differences set
// is_changed, list the features in changed and record solutions for the positions and fonts. It
// acts only while "IsEnableChangeHF" is "True".
void CUICmd_Favorite::KeepCurrentHeaderFooter(IFavoriteInterfaceForCstMsg& favorite, CFinalSolutionsInfo& solutions,
                                              FeatureList& changed, bool& is_changed) {
  std::string enabled;
  if (data_mgr_->GetCurrentOption("IsEnableChangeHF", enabled) != S_OK || enabled != "True") return;
  // A setting that cannot be read counts as empty text, so it differs from any value the favourite
  // holds.
  auto current = [this](const std::string& feature) {
    std::u16string text;
    if (IsStringType(feature)) {
      if (data_mgr_->GetCurrentOptionW(feature.c_str(), text) != S_OK) text.clear();
      return text;
    }
    std::string option;
    return data_mgr_->GetCurrentOption(feature, option) == S_OK ? Wide(option) : std::u16string();
  };
  static const std::pair<const char*, const char*> kPairs[] = {
      {"HFUserNameToPrint", "HFUserNamePosition"}, {"HFUserIDToPrint", "HFUserIDPosition"},
      {"HFDocNameToPrint", "HFDocNamePosition"},   {"HFPageNumberToPrint", "HFPageNumberPosition"},
      {"HFDateToPrint", "HFDatePosition"},         {"HFTimeToPrint", "HFTimePosition"}};
  for (const auto& [print, position] : kPairs) {
    std::u16string print_value;
    if (!favorite.GetValue(print, print_value)) continue;
    std::u16string position_value;
    const bool holds_position = favorite.GetValue(position, position_value);
    const std::u16string current_position = current(position);
    // The three cases exclude each other. A differing print item gives its position an empty
    // solution. If the item matches, the current position wins over the favourite's: with "Top"
    // held and "Bottom" current, the solution is "Bottom" and both features are listed.
    if (print_value != current(print)) {
      is_changed = true;
      solutions.SetSolution(position, "");
      changed.push_back(print);
      if (holds_position) changed.push_back(position);
    } else if (holds_position && position_value != current_position) {
      is_changed = true;
      solutions.SetSolution(position, Narrow(current_position));
      changed.push_back(print);
      changed.push_back(position);
    } else if (!holds_position && current_position != GetDefaultValueText(position)) {
      is_changed = true;
      solutions.SetSolution(position, Narrow(current_position));
      changed.push_back(print);
    }
  }
  for (const char* feature : {"HFFont", "HFFontSize", "HFFontBold", "HFFontItalic", "HFFontColor"}) {
    std::u16string value;
    if (!favorite.GetValue(feature, value)) continue;
    std::u16string now = current(feature);
    // An empty current font is replaced by this string before the comparison, so a favourite that
    // holds the same text does not count as different.
    if (std::string(feature) == "HFFont" && now.empty()) data_mgr_->GetString(20540, now);
    if (value != now) {
      is_changed = true;
      solutions.SetSolution(feature, Narrow(now));
      changed.push_back(feature);
    }
  }
}

}  // namespace Qvpf
