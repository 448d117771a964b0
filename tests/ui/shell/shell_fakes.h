// Fakes of the shell's view of the settings, for the sheet and status-program
// tests: options and description keywords in maps, the layout lists given,
// and a record of what was bound and saved.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"
#include "ui/shell/shell_settings.h"

namespace qvtest {

// Options and description keywords sit in separate maps, so a name seeded in one is not found
// through the other's getter. A missing name gives E_FAIL and leaves the caller's string as it
// was, while an entry holding an empty string is a success.
class FakeDataMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) {
    auto it = keywords.find(attribute);
    if (it == keywords.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) {
    options[feature] = option;
    // Repeated writes of one value are each recorded in call order. Options that a test puts
    // straight into the map leave no record here, so seeding does not disturb the count.
    set_calls.push_back({feature, option});
    return S_OK;
  }
  std::map<std::string, std::string> options;
  std::map<std::string, std::string> keywords;
  std::vector<std::pair<std::string, std::string>> set_calls;
};

class FakeShellSettings : public Qvpf::IShellSettings {
 public:
  // FakeDataMgr does not derive from IDataMgr, so there is no manager to hand out. Code under test
  // reaches the options through the forwarding methods below.
  Qvpf::IDataMgr* DataMgr() override { return nullptr; }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return data.GetCurrentOption(feature, option);
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    return data.SetCurrentOption(feature, option);
  }
  HRESULT GetGlobalAttributeString(const std::string& keyword, std::string& value) override {
    return data.GetGlobalAttributeString(keyword, value);
  }
  HANDLE GetPrinterHandle() override { return printer; }
  bool GetDriverFolder(std::u16string& out) override {
    // The caller's string is overwritten even when the answer is false, so an empty folder also
    // clears it.
    out = folder;
    return !folder.empty();
  }
  bool GetLayoutList(const std::string& list, std::vector<std::string>& names) override {
    auto it = layouts.find(list);
    if (it == layouts.end()) return false;
    // A list that is present but empty still counts as found.
    names = it->second;
    return true;
  }
  HRESULT BindPrinterStores(HANDLE, DWORD context, bool, bool) override {
    bound.push_back(context);
    return S_OK;
  }
  bool IsSettingsPrepared() override { return prepared; }
  HRESULT SaveStoreSettings(HANDLE, DWORD context) override {
    saved.push_back(context);
    return S_OK;
  }
  bool FindFinalSolutions(std::vector<std::pair<std::string, std::string>>& changes) override {
    changes = final_solutions;
    return true;
  }
  void UpdatePublicDevmode() override { ++mirrored; }
  void SaveHvbInfo(HANDLE, DWORD) override {}

  FakeDataMgr data;
  HANDLE printer = nullptr;
  std::u16string folder;
  std::map<std::string, std::vector<std::string>> layouts;
  // Only the contexts are kept, in call order within each vector. The order between a bind and a
  // save cannot be read from them.
  std::vector<DWORD> bound, saved;
  bool prepared = false;
  std::vector<std::pair<std::string, std::string>> final_solutions;
  int mirrored = 0;
};

}  // namespace qvtest
