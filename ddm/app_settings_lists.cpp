// The watermark and margin requests of the settings escape.  The session
// keeps the predefined and user watermarks as records by name (read at
// Begin, the user ones written back at End); margin entries are features of
// the device model: each keyword of "MarginsEntryList" holding "_PaperSize"
// names an entry's paper-size feature (prefix P, margins P_Left, P_Top,
// P_Right, P_Bottom; "NotDefined" marks a free entry), and the keyword
// holding "_OtherSize" stands for every other paper size (prefix "Margins",
// key "0").
#include <cstring>

#include "common/code_page_conversion.h"
#include "ddm/app_settings_services.h"
#include "ddm/app_settings_session.h"
#include "ddm/device_model_mgr_ddm.h"
#include "settings/data_mgr.h"
#include "settings/paper_helpers.h"

namespace Qvpf {

namespace {

constexpr char kNotDefined[] = "NotDefined";
constexpr char kOtherSizeKeyword[] = "MarginsEntry_OtherSize";
constexpr char kPaperSizeMark[] = "_PaperSize";
constexpr char kOtherSizeMark[] = "_OtherSize";

// The current watermark settings, taken while stored watermarks pass through
// them and put back after.
class WatermarkSnapshot {
 public:
  // Keeps the shared pointer to the services as a member, so they are still there when the
  // destructor writes the settings back.
  explicit WatermarkSnapshot(IDeviceModelMgr* manager) : manager_(manager), services_(AppWatermarks()) {
    taken_ = services_->ReadRecord(manager_, record_);
    manager_->GetOptionString("wmName", name_);
    manager_->GetOptionInt("wmID", id_);
  }
  ~WatermarkSnapshot() {
    // When the record could not be read, record_ holds no real settings, so nothing is written
    // back.
    if (!taken_) return;
    services_->WriteRecord(manager_, record_);
    manager_->SetOptionString("wmName", name_);
    manager_->SetOptionInt("wmID", id_);
  }
  // A copy would put the same settings back a second time.
  WatermarkSnapshot(const WatermarkSnapshot&) = delete;
  WatermarkSnapshot& operator=(const WatermarkSnapshot&) = delete;

 private:
  IDeviceModelMgr* manager_;
  std::shared_ptr<CAppWatermarks> services_;
  AppWatermarkBlock record_{};
  std::string name_;
  int id_ = 0;
  bool taken_ = false;
};

// Writes NUL-terminated texts and one more NUL; false when they do not fit.
bool WriteList(const std::vector<std::string>& texts, BYTE* data, DWORD capacity) {
  DWORD at = 0;
  for (const std::string& text : texts) {
    // Each text needs its length plus one NUL. "ab" and "c" take 3 + 2 bytes and the closing NUL
    // makes 6; an empty list is a single NUL. Texts that fit before a failure have already been
    // written.
    if (at + text.size() + 1 > capacity) return false;
    std::memcpy(data + at, text.c_str(), text.size() + 1);
    at += static_cast<DWORD>(text.size() + 1);
  }
  if (at >= capacity) return false;
  data[at] = 0;
  return true;
}

// Cuts the keyword before the mark, so "P_PaperSize" gives "P". The callers test for the mark
// first, since without it the whole keyword would come back.
std::string Prefix(const std::string& keyword, const char* mark) { return keyword.substr(0, keyword.find(mark)); }

}  // namespace

// --- Watermarks -------------------------------------------------------------------

void AppSettingsSession::LoadWatermarks() {
  manager_->SetPrinterHandle(printer_);
  const std::shared_ptr<CAppWatermarks> services = AppWatermarks();
  // Must exist before the first load: each stored watermark is loaded into the manager's current
  // settings and read from there as a record. The destructor puts the user's own settings back on
  // leaving.
  WatermarkSnapshot snapshot(manager_.get());
  for (const std::u16string& name : services->PredefinedNames(manager_.get())) {
    AppWatermarkBlock record;
    // A watermark that fails to load or to read is left out, and the loop goes on with the next.
    if (services->LoadPredefined(manager_.get(), name) == 0 && services->ReadRecord(manager_.get(), record)) {
      // Names are keyed in their ANSI form. If two names convert to the same text, the first one
      // stays.
      predefined_.emplace(WideToAnsi(name), record);
    }
  }
  for (const std::u16string& name : services->UserNames(manager_.get(), printer_)) {
    AppWatermarkBlock record;
    if (services->LoadUser(manager_.get(), printer_, name) == 0 && services->ReadRecord(manager_.get(), record)) {
      user_watermarks_.emplace(WideToAnsi(name), record);
    }
  }
}

void AppSettingsSession::SaveUserWatermarks() {
  manager_->SetPrinterHandle(printer_);
  const std::shared_ptr<CAppWatermarks> services = AppWatermarks();
  WatermarkSnapshot snapshot(manager_.get());
  for (const std::u16string& name : services->UserNames(manager_.get(), printer_)) {
    // Deletions made during the session changed only the map, so they reach the store here. The
    // stored name is converted to ANSI first, because that is the form of the keys.
    if (!user_watermarks_.contains(WideToAnsi(name))) services->DeleteUser(manager_.get(), printer_, name);
  }
  for (const auto& [name, record] : user_watermarks_) {
    // SaveUser runs only after the record has become the current settings; otherwise the settings
    // of another watermark could be stored under this name.
    if (services->WriteRecord(manager_.get(), record)) services->SaveUser(manager_.get(), printer_, AnsiToWide(name));
  }
}

DWORD AppSettingsSession::GetWatermarkNamesSize() const {
  // Starts at 1 for the NUL that closes the list. The sum must match what WriteList needs for the
  // same names.
  DWORD size = 1;
  for (const auto* map : {&predefined_, &user_watermarks_}) {
    for (const auto& entry : *map) size += static_cast<DWORD>(entry.first.size() + 1);
  }
  return size;
}

int32_t AppSettingsSession::GetWatermarkNames(BYTE* data, DWORD capacity) const {
  if (capacity < GetWatermarkNamesSize()) return kAppResultTooSmall;
  std::vector<std::string> names;
  for (const auto* map : {&predefined_, &user_watermarks_}) {
    for (const auto& entry : *map) names.push_back(entry.first);
  }
  return WriteList(names, data, capacity) ? kAppResultOk : kAppResultFailed;
}

int32_t AppSettingsSession::ApplyWatermark(const std::string& name) {
  // Predefined watermarks are searched first, so they win over a user watermark of the same name.
  auto it = predefined_.find(name);
  if (it == predefined_.end()) {
    it = user_watermarks_.find(name);
    if (it == user_watermarks_.end()) return kAppResultNoWatermark;
  }
  if (!AppWatermarks()->WriteRecord(manager_.get(), it->second)) return kAppResultFailed;
  // The map key is ANSI, but the name option is set as UTF-8.
  return manager_->SetOptionString("wmName", AnsiToUtf8(name)) == S_OK ? kAppResultOk : kAppResultFailed;
}

// Takes the current watermark settings as the record, so the caller sets them up before this call.
// An existing user watermark of that name is replaced, a predefined name is refused. The store
// changes only in SaveUserWatermarks.
int32_t AppSettingsSession::AddUserWatermark(const std::string& name) {
  if (predefined_.contains(name)) return kAppResultFailed;
  AppWatermarkBlock record;
  if (!AppWatermarks()->ReadRecord(manager_.get(), record)) return kAppResultFailed;
  user_watermarks_[name] = record;
  return kAppResultOk;
}

int32_t AppSettingsSession::DeleteUserWatermark(const std::string& name) {
  return user_watermarks_.erase(name) ? kAppResultOk : kAppResultNoWatermark;
}

// --- Margins ----------------------------------------------------------------------

DWORD AppSettingsSession::GetMarginsEntriesSize() {
  // The 3 bytes are the key "0" with its NUL and the NUL that closes the list. One entry with the
  // key "9" adds 2 and gives 5.
  DWORD size = 3;
  for (const std::string& keyword : margin_entries_) {
    if (keyword == kOtherSizeKeyword) continue;
    std::string option;
    // Entries that cannot be read or are free are skipped, exactly as in GetMarginsEntries, so
    // that the size fits the list.
    if (manager_->GetOptionString(keyword, option) != S_OK || option == kNotDefined) continue;
    size += static_cast<DWORD>(GetDdmMappedPaperSize(manager_.get(), option).size() + 1);
  }
  return size;
}

int32_t AppSettingsSession::GetMarginsEntries(BYTE* data, DWORD capacity) {
  if (capacity < GetMarginsEntriesSize()) return kAppResultTooSmall;
  std::vector<std::string> keys;
  for (const std::string& keyword : margin_entries_) {
    if (keyword == kOtherSizeKeyword) continue;
    std::string option;
    if (manager_->GetOptionString(keyword, option) != S_OK || option == kNotDefined) continue;
    keys.push_back(GetDdmMappedPaperSize(manager_.get(), option));
  }
  // The key for all other paper sizes closes the list, even when no entry is in use.
  keys.push_back("0");
  return WriteList(keys, data, capacity) ? kAppResultOk : kAppResultFailed;
}

// Separates a failed read from a key without an entry, because StoreMarginsEntry may claim a free
// entry only in the second case. The prefix is set only on success.
int32_t AppSettingsSession::FindMarginsEntry(const std::string& key, std::string* prefix) {
  for (const std::string& keyword : margin_entries_) {
    if (keyword.find(kOtherSizeMark) != std::string::npos) {
      if (key == "0") {
        *prefix = "Margins";
        return kAppResultOk;
      }
      continue;
    }
    if (keyword.find(kPaperSizeMark) == std::string::npos) continue;
    std::string option;
    if (manager_->GetOptionString(keyword, option) != S_OK) return kAppResultFailed;
    if (option == kNotDefined) continue;
    if (GetDdmMappedPaperSize(manager_.get(), option) == key) {
      *prefix = Prefix(keyword, kPaperSizeMark);
      return kAppResultOk;
    }
  }
  return kAppResultNoPaperSize;  // no match (the callers decide the answer)
}

// Copies the four margins from the features into margins_ when read is true, and the other way
// round when it is false. A failure stops at that side, with the earlier sides already copied.
int32_t AppSettingsSession::MoveMargins(const std::string& prefix, bool read) {
  const char* orientation = nullptr;
  if (manager_->GetOptionFromDevmode(Devmode(), DevmodeLength(), "Orientation", &orientation) != S_OK) {
    return kAppResultFailed;
  }
  // A missing orientation counts as turned, like every value other than "Portrait".
  const bool portrait = orientation && std::strcmp(orientation, "Portrait") == 0;
  // The features of left, top, right and bottom.
  const char* portrait_sides[] = {"_Left", "_Top", "_Right", "_Bottom"};
  // On a turned page the sides shift by one place: the left margin belongs to the "_Bottom"
  // feature, the top to "_Left", the right to "_Top" and the bottom to "_Right".
  const char* turned_sides[] = {"_Bottom", "_Left", "_Top", "_Right"};
  const char** sides = portrait ? portrait_sides : turned_sides;
  for (int i = 0; i < 4; ++i) {
    const std::string feature = prefix + sides[i];
    if (read) {
      int value = 0;
      if (manager_->GetOptionInt(feature.c_str(), value) != S_OK) return kAppResultFailed;
      margins_[i] = static_cast<uint16_t>(value);
    } else if (manager_->SetOptionInt(feature.c_str(), margins_[i]) != S_OK) {
      return kAppResultFailed;
    }
  }
  return kAppResultOk;
}

int32_t AppSettingsSession::SelectMarginsEntry(const std::string& key) {
  std::string prefix;
  const int32_t found = FindMarginsEntry(key, &prefix);
  // A key without an entry and a failed read give the same answer here.
  if (found != kAppResultOk) return kAppResultFailed;
  return MoveMargins(prefix, true);
}

int32_t AppSettingsSession::StoreMarginsEntry(const std::string& key) {
  std::string prefix;
  const int32_t found = FindMarginsEntry(key, &prefix);
  if (found == kAppResultOk) return MoveMargins(prefix, false);
  // Past this line the key is known to have no entry, so the loop looks for the first free one.
  if (found == kAppResultFailed) return kAppResultFailed;
  for (const std::string& keyword : margin_entries_) {
    if (keyword.find(kPaperSizeMark) == std::string::npos) continue;
    std::string option;
    if (manager_->GetOptionString(keyword, option) != S_OK) return kAppResultFailed;
    if (option != kNotDefined) continue;
    const std::string paper = GetPaperSizeForDdmNumber(manager_.get(), key);
    // Checked before the keyword is written, so an unknown paper size leaves the entry free.
    if (paper == kNotDefined) return kAppResultNoPaperSize;
    // Setting the paper size claims the entry; the margins follow under the prefix of the same
    // keyword.
    if (manager_->SetOptionString(keyword, paper) != S_OK) return kAppResultFailed;
    return MoveMargins(Prefix(keyword, kPaperSizeMark), false);
  }
  // Reached when every paper size entry is taken.
  return kAppResultFailed;
}

int32_t AppSettingsSession::RemoveMarginsEntry(const std::string& key) {
  for (const std::string& keyword : margin_entries_) {
    // The keyword for other sizes does not hold this mark, so that entry cannot be removed.
    if (keyword.find(kPaperSizeMark) == std::string::npos) continue;
    std::string option;
    if (manager_->GetOptionString(keyword, option) != S_OK) return kAppResultFailed;
    if (option == kNotDefined) continue;
    if (GetDdmMappedPaperSize(manager_.get(), option) == key) {
      // Only the paper size is reset. The four margin features keep their values until the entry
      // is claimed again.
      return manager_->SetOptionString(keyword, kNotDefined) == S_OK ? kAppResultOk : kAppResultFailed;
    }
  }
  return kAppResultFailed;
}

}  // namespace Qvpf
