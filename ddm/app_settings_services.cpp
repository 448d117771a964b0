/*
 * Keeps the replaceable services behind the settings escape: watermarks, the capability refresh,
 * the font table maker and device configuration. Setters store a function or object under a mutex;
 * the run functions copy it out under that lock and call the copy after releasing it, so an
 * installed function may itself call a setter without deadlock. A reset drops the configuration
 * runner and brings the installed capability hook back, while what ConfigServices holds stays. The
 * built-in watermark code packs the current settings into one fixed-size record and back, and
 * keeps the user's records next to their list of names in the registry.
 */
#include "ddm/app_settings_services.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/code_page_conversion.h"
#include "common/user_registry.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char16_t kUserWatermarkSubKey[] = u"WaterMark";
constexpr char16_t kUserWatermarkNames[] = u"Names";
constexpr char kPredefinedListFeature[] = "WaterMarkDefaultList";

std::mutex g_mutex;
DeviceConfigRunner g_config_runner;
// Installed once by the user-interface plug-in's code at load (static
// initialisation, hence made on first use); not test state.
struct ConfigServices {
  std::mutex mutex;
  AppFontTableMaker font_table_maker;
  DeviceConfigForAddress config_for_address;
  std::shared_ptr<CAppWatermarks> watermarks;
};

ConfigServices& Services() {
  static ConfigServices services;
  return services;
}

// The capability refresh hooks.  The installed one is set by a static
// initialiser of another library, so both live in a function-local object
// made on first use.
struct DevCapsHooks {
  std::mutex mutex;
  DevCapsRefreshHook installed;
  DevCapsRefreshHook current;
};
DevCapsHooks& Hooks() {
  static DevCapsHooks hooks;
  return hooks;
}

plat::ResetRegistration g_reset("Qvpf.AppSettingsServices", plat::ResetRank::kCaches, [] {
  {
    std::lock_guard lock(g_mutex);
    g_config_runner = nullptr;
  }
  DevCapsHooks& hooks = Hooks();
  // g_mutex is released before this lock is taken, so the two are not held together and no lock
  // order has to be kept.
  std::lock_guard lock(hooks.mutex);
  hooks.current = hooks.installed;
});

}  // namespace

// --- Watermarks -----------------------------------------------------------------

bool CAppWatermarks::ReadRecord(IDeviceModelMgr* manager, AppWatermarkBlock& record) {
  // Walks the features in the order the manager gives them and appends those that start with wm.
  // One unreadable option or a full block fails the whole read, and record may then be partly
  // filled, so use it only on true.
  std::vector<std::string> features;
  if (!manager || manager->GetFeatureNames(features) != S_OK) return false;
  record.fill(0);
  std::size_t at = 0;
  for (const std::string& feature : features) {
    if (!feature.starts_with("wm")) continue;
    std::string option;
    if (manager->GetOptionString(feature, option) != S_OK) return false;
    // Counts a NUL for each of the two strings: wmName with the option Draft needs 6 + 5 + 2 = 13
    // bytes.
    const std::size_t need = feature.size() + option.size() + 2;
    // One NUL must stay after the last pair.
    if (at + need >= record.size()) return false;
    std::memcpy(record.data() + at, feature.c_str(), feature.size() + 1);
    at += feature.size() + 1;
    std::memcpy(record.data() + at, option.c_str(), option.size() + 1);
    at += option.size() + 1;
  }
  return true;
}

// Takes the layout that ReadRecord makes. All pairs are parsed before the first one is set, so a
// block that ends in the middle of a pair changes no setting.
bool CAppWatermarks::WriteRecord(IDeviceModelMgr* manager, const AppWatermarkBlock& record) {
  if (!manager) return false;
  const char* text = reinterpret_cast<const char*>(record.data());
  const std::size_t size = record.size();
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t at = 0;
  while (at < size && text[at] != '\0') {
    // strnlen gives the whole remaining length when it finds no NUL; the sum then equals size and
    // is refused. For wmName and Draft, at goes 0, 7, 13, and the zero byte at 13 ends the loop.
    const std::size_t feature_length = strnlen(text + at, size - at);
    if (at + feature_length >= size) return false;
    std::string feature(text + at, feature_length);
    at += feature_length + 1;
    if (at >= size) return false;
    const std::size_t option_length = strnlen(text + at, size - at);
    if (at + option_length >= size) return false;
    pairs.emplace_back(std::move(feature), std::string(text + at, option_length));
    at += option_length + 1;
  }
  for (const auto& [feature, option] : pairs) {
    if (!feature.starts_with("wm") || manager->SetOptionString(feature, option) != S_OK) return false;
  }
  return true;
}

std::vector<std::u16string> CAppWatermarks::PredefinedNames(IDeviceModelMgr* manager) {
  std::vector<std::string> options;
  std::vector<std::u16string> names;
  if (!manager || manager->GetOptionNames(kPredefinedListFeature, options, 0) != S_OK) return names;
  for (const std::string& option : options) names.push_back(Utf8ToWide(option));
  return names;
}

int CAppWatermarks::LoadPredefined(IDeviceModelMgr* manager, const std::u16string& name) {
  return manager && manager->SetOptionString("wmName", WideToUtf8(name)) == S_OK ? 0 : -1;
}

std::vector<std::u16string> CAppWatermarks::UserNames(IDeviceModelMgr*, HANDLE printer) {
  std::vector<std::u16string> names;
  GetUserRegMultiString(printer, kUserWatermarkSubKey, kUserWatermarkNames, names);
  return names;
}

int CAppWatermarks::LoadUser(IDeviceModelMgr* manager, HANDLE printer, const std::u16string& name) {
  std::vector<BYTE> bytes;
  // The size must match exactly, because the copy below fills a fixed-size block and would run
  // past its end with a longer value.
  if (!GetUserRegBinary(printer, kUserWatermarkSubKey, name, bytes) || bytes.size() != kWatermarkRecordSize) return -1;
  AppWatermarkBlock record;
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return WriteRecord(manager, record) ? 0 : -1;
}

// The list decides whether a watermark exists: a name missing from it returns false before
// anything is deleted. The result reports the list write alone.
bool CAppWatermarks::DeleteUser(IDeviceModelMgr* manager, HANDLE printer, const std::u16string& name) {
  std::vector<std::u16string> names = UserNames(manager, printer);
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return false;
  names.erase(it);
  DeleteUserRegValue(printer, kUserWatermarkSubKey, name);
  return SetUserRegMultiString(printer, kUserWatermarkSubKey, kUserWatermarkNames, names);
}

// Writes the record before the list, so a failure in between does not leave a new name listed
// without its data. Saving under a listed name replaces the record and adds no second entry.
int CAppWatermarks::SaveUser(IDeviceModelMgr* manager, HANDLE printer, const std::u16string& name) {
  AppWatermarkBlock record;
  if (name.empty() || !ReadRecord(manager, record)) return -1;
  if (!SetUserRegBinary(printer, kUserWatermarkSubKey, name, record.data(), static_cast<DWORD>(record.size()))) {
    return -1;
  }
  std::vector<std::u16string> names = UserNames(manager, printer);
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return SetUserRegMultiString(printer, kUserWatermarkSubKey, kUserWatermarkNames, names) ? 0 : -1;
}

std::shared_ptr<CAppWatermarks> AppWatermarks() {
  // The built-in object is made on the first call that finds none, also after null was installed.
  // Callers share ownership, so theirs stays alive when another is installed meanwhile.
  std::lock_guard lock(Services().mutex);
  if (!Services().watermarks) Services().watermarks = std::make_shared<CAppWatermarks>();
  return Services().watermarks;
}

void InstallAppWatermarks(std::shared_ptr<CAppWatermarks> services) {
  std::lock_guard lock(Services().mutex);
  Services().watermarks = std::move(services);
}

// --- Device capabilities ----------------------------------------------------------

void InstallDevCapsRefreshHook(DevCapsRefreshHook hook) {
  DevCapsHooks& hooks = Hooks();
  std::lock_guard lock(hooks.mutex);
  // Has to be a copy, and to come first, because the next line moves from hook.
  hooks.installed = hook;
  hooks.current = std::move(hook);
}

void SetDevCapsRefreshHook(DevCapsRefreshHook hook) {
  DevCapsHooks& hooks = Hooks();
  std::lock_guard lock(hooks.mutex);
  hooks.current = hook ? std::move(hook) : hooks.installed;
}

void RefreshDevCaps(const DevCapsRefresh& refresh) {
  DevCapsRefreshHook hook;
  {
    DevCapsHooks& hooks = Hooks();
    std::lock_guard lock(hooks.mutex);
    hook = hooks.current;
  }
  if (hook) hook(refresh);
}

// --- Font substitution ------------------------------------------------------------

std::unique_ptr<CAppFontTable> CreateAppFontTable(IDataMgr* data, HANDLE printer) {
  AppFontTableMaker maker;
  {
    std::lock_guard lock(Services().mutex);
    maker = Services().font_table_maker;
  }
  // Null when no maker is installed, so callers must test the result.
  return maker ? maker(data, printer) : nullptr;
}

void SetAppFontTableMaker(AppFontTableMaker maker) {
  std::lock_guard lock(Services().mutex);
  Services().font_table_maker = std::move(maker);
}

// --- Device configuration ---------------------------------------------------------

CAppDeviceConfig::CAppDeviceConfig(int, IDataMgr* data) : data_(data) {}

int CAppDeviceConfig::Run(int mode) {
  DeviceConfigRunner runner;
  {
    std::lock_guard lock(g_mutex);
    runner = g_config_runner;
  }
  return runner ? runner(data_, mode) : 1;
}

// An installed whole run takes over before data_ is even looked at. Otherwise Run has no
// parameters for the address and community, so they are lent to it through the model's options and
// the old values are read first to be put back.
int CAppDeviceConfig::RunForAddress(const std::string& address, const std::string& community) {
  DeviceConfigForAddress run;
  {
    std::lock_guard lock(Services().mutex);
    run = Services().config_for_address;
  }
  if (run) return run(data_, address, community);
  IDeviceModelMgr* manager = data_ ? data_->GetDeviceModelMgr() : nullptr;
  if (!manager) return 1;
  std::string old_address, old_community;
  manager->GetOptionString("NetworkAddress", old_address);
  manager->GetOptionString("CommunityName", old_community);
  manager->SetOptionString("NetworkAddress", address);
  // The community name is converted on the way in. The old one goes back unconverted, as it was
  // read from the option in its stored form.
  manager->SetOptionString("CommunityName", AnsiToUtf8(community));
  const int outcome = Run(3);
  if (outcome == 0) {
    for (const char* feature : {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged", "CapsExtentChanged"})
      manager->SetOptionString(feature, "On");
  } else {
    manager->SetOptionString("NetworkAddress", old_address);
  }
  // Done after either outcome, so a community name given for one run does not stay in the
  // settings.
  manager->SetOptionString("CommunityName", old_community);
  return outcome;
}

void SetDeviceConfigForAddress(DeviceConfigForAddress run) {
  std::lock_guard lock(Services().mutex);
  Services().config_for_address = std::move(run);
}

void SetDeviceConfigRunner(DeviceConfigRunner runner) {
  std::lock_guard lock(g_mutex);
  g_config_runner = std::move(runner);
}

}  // namespace Qvpf
