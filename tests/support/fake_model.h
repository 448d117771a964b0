// A small device model for tests of code that only reads settings: current
// options, wide texts, integers, option lists and attributes that each test
// sets; every other call fails.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/code_page_conversion.h"
#include "devmodel/idevice_model_mgr.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Qvpf::test {

// Answers feature and option lookups from in-memory maps that a test fills beforehand, through the
// small setters or by writing the public members directly. Each lookup needs an exact key: a hit
// copies the stored value out and returns S_OK, and a miss returns E_FAIL. None of the overridden
// calls changes the maps, so what a test stored stays as it was whatever the code under test tries
// to write. Calls with no map behind them do nothing or give a fixed answer such as E_NOTIMPL,
// false, null or zero.
class FakeModel : public IDeviceModelMgr {
 public:
  // Backs GetOptionString and is the fallback of GetOptionW; GetOptionInt does not look here.
  std::map<std::string, std::string> current_;
  // An entry here takes precedence over current_ in GetOptionW and is invisible to
  // GetOptionString.
  std::map<std::string, std::u16string> wide_;
  // Kept apart from the texts: after Set("Copies", "2") alone, GetOptionInt("Copies") still fails,
  // because nothing parses the text into a number.
  std::map<std::string, int> ints_;
  // The key is {feature, attribute}, in that order; both parts are plain strings, so swapping them
  // compiles but the lookup misses.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> feature_attrs_;
  // The key is {feature, option, attribute}, in that order.
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> option_attrs_;
  // Has no setter; a test writes its entries directly for GetGlobalAttributeString.
  std::map<std::string, std::string> globals_;
  // The flags are part of the key, so a list stored under flags 0 is not found by a call with
  // flags 1; a test stores one list for each flags value its code uses.
  std::map<std::pair<std::string, DWORD>, std::vector<std::string>> option_names_;
  // Counts the calls of CheckConstraints. Nothing here resets it, so a test that reuses the model
  // compares against an earlier count or sets it to 0 itself.
  int constraint_checks = 0;
  // Features that a constraint dims out or hides.
  std::set<std::string> inactive_;
  // The description that GetDescription answers (for constraint macros).
  CDeviceDescription_PlugIn* description_ = nullptr;

  // A second call for the same feature replaces the first option.
  void Set(const std::string& feature, const std::string& option) { current_[feature] = option; }
  // Erases the narrow option only: if wide_ also has the feature, GetOptionW goes on succeeding.
  // Removing an absent feature does nothing.
  void Remove(const std::string& feature) { current_.erase(feature); }
  void SetInt(const std::string& feature, int value) { ints_[feature] = value; }
  void SetWide(const std::string& feature, const std::u16string& text) { wide_[feature] = text; }
  // Replaces the whole list of an earlier call instead of adding to it; the by-value parameter is
  // moved into the map to spare a second copy.
  void SetOptionAttr(const std::string& feature, const std::string& option, const std::string& attribute,
                     std::vector<std::string> values) {
    option_attrs_[{feature, option, attribute}] = std::move(values);
  }
  void SetOptionNames(const std::string& feature, DWORD flags, std::vector<std::string> options) {
    option_names_[{feature, flags}] = std::move(options);
  }
  void SetFeatureAttr(const std::string& feature, const std::string& attribute, std::vector<std::string> values) {
    feature_attrs_[{feature, attribute}] = std::move(values);
  }

  // A miss empties the output as well as failing, so a value left in the caller's string from an
  // earlier call cannot pass for an answer. The other getters leave their output untouched on a
  // miss.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    auto it = current_.find(feature);
    if (it == current_.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  // Looks in wide_ first and then converts the narrow option, so a test needs SetWide only when
  // the two answers must differ. With just Set("PaperSize", "A4") the result is u"A4"; after
  // SetWide("PaperSize", u"B5") it is u"B5", while GetOptionString still gives "A4".
  HRESULT GetOptionW(const char* feature, std::u16string& option) override {
    // The map is keyed by std::string, so the pointer is turned into a string here and must not be
    // null; the same holds for the other lookups that take a const char*.
    auto it = wide_.find(feature);
    if (it != wide_.end()) {
      option = it->second;
      return S_OK;
    }
    auto narrow = current_.find(feature);
    if (narrow == current_.end()) return E_FAIL;
    option = Utf8ToWide(narrow->second);
    return S_OK;
  }
  HRESULT GetOptionInt(const char* feature, int& value) override {
    auto it = ints_.find(feature);
    if (it == ints_.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const char* feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    auto it = feature_attrs_.find({feature, attribute});
    if (it == feature_attrs_.end()) return E_FAIL;
    // Overwrites what the caller's vector held. A stored empty list gives S_OK with no values,
    // which differs from a missing key, which gives E_FAIL.
    values = it->second;
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const char* feature, const char* option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    // All three parts must match; an attribute stored for one option does not answer for another
    // option of the same feature.
    auto it = option_attrs_.find({feature, option, attribute});
    if (it == option_attrs_.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override {
    auto it = globals_.find(attribute);
    if (it == globals_.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  bool CheckConstraints() override {
    ++constraint_checks;
    // Reports success whatever inactive_ holds; the two are not connected.
    return true;
  }

  // Every other call fails.
  bool FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) override { return false; }
  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override {}
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override {}
  // Drops its argument: GetDescription keeps answering description_, which the test assigns
  // directly.
  void SetDescription(CDeviceDescription_PlugIn* description) override {}
  void SetPublicDevmode(DEVMODEW* devmode) override {}
  void SetPrivateDevmode(BYTE* private_devmode) override {}
  // E_NOTIMPL is a failure code distinct from the E_FAIL of a missed lookup, so a test can tell an
  // unsupported call from a setting it forgot to store.
  HRESULT Initialize(bool mode) override { return E_NOTIMPL; }
  HRESULT GetOptionBuffer(const std::string& feature, BYTE* buffer, DWORD* size) override { return E_NOTIMPL; }
  HRESULT GetOption(const char* feature, const char** option) override { return E_NOTIMPL; }
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override {
    return E_NOTIMPL;
  }
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD count, DWORD* pairs_written, DWORD* result) override {
    return E_NOTIMPL;
  }
  HRESULT SetOptionBuffer(const std::string& feature, const BYTE* data, DWORD size) override { return E_NOTIMPL; }
  HRESULT SetOptionW(const char* feature, const std::u16string& option) override { return E_NOTIMPL; }
  HRESULT SetOptionInt(const char* feature, int value) override { return E_NOTIMPL; }
  // Leaves current_ alone, so a later GetOptionString still gives what the test stored with Set.
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override { return E_NOTIMPL; }
  HRESULT SetOptionPair(const PRINT_FEATURE_OPTION& pair, DWORD* result) override { return E_NOTIMPL; }
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override { return E_NOTIMPL; }
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) override {
    return E_NOTIMPL;
  }
  HRESULT GetFeatureNames(std::vector<std::string>& names) override { return E_NOTIMPL; }
  HRESULT GetFeatureNameList(std::list<std::string>& names) override { return E_NOTIMPL; }
  HRESULT EnumFeatures(const char* const** features, DWORD* count) override { return E_NOTIMPL; }
  // Matches feature and flags together, and hands the options back in the order in which the test
  // listed them.
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) override {
    auto it = option_names_.find({feature, flags});
    if (it == option_names_.end()) return E_FAIL;
    options = it->second;
    return S_OK;
  }
  HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) override {
    return E_NOTIMPL;
  }
  HRESULT EnumOptions(const char* feature, const char* const** options, DWORD* count, DWORD flags) override {
    return E_NOTIMPL;
  }
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override {
    return E_NOTIMPL;
  }
  HRESULT GetDescriptionAttribute(const char* keyword, CDDAttribute& out) override { return E_NOTIMPL; }
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override {
    return E_NOTIMPL;
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size, WORD language) override {
    return E_NOTIMPL;
  }
  // The empty braces value-initialise the return type, which is 0 for the integer results here.
  int GetFeatureTypeString(const std::string& feature) override { return {}; }
  int GetFeatureType(const char* feature) override { return {}; }
  int GetInputTypeString(const std::string& feature) override { return {}; }
  int GetInputType(const char* feature) override { return {}; }
  DWORD GetOptionIndexString(const std::string& feature, const std::string& option) override { return {}; }
  DWORD GetOptionIndex(const char* feature, const char* option) override { return {}; }
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override { return false; }
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override { return E_NOTIMPL; }
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name,
                             WORD language) override {
    return false;
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name, WORD language) override {
    return E_NOTIMPL;
  }
  // Gives a null pointer, not an empty map, so a caller has to test it before dereferencing.
  std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() override { return {}; }
  void ApplySettings(const std::map<std::string, std::string>& settings) override {}
  HRESULT SaveSettings(HANDLE target, SettingsKind kind) override { return E_NOTIMPL; }
  void LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) override {}
  void SetPrinterHandle(HANDLE printer) override {}
  HANDLE GetPrinterHandle() override { return {}; }
  // The pointer is borrowed: the model never frees it, so the object must outlive the model's use.
  // It is null until a test sets it.
  CDeviceDescription_PlugIn* GetDescription() override { return description_; }
  bool IsSettingsLoaded() override { return false; }
  HRESULT GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) override { return E_NOTIMPL; }
  HRESULT SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) override { return E_NOTIMPL; }
  DEVMODEW* GetPublicDevmode() override { return nullptr; }
  HRESULT GetDeviceFonts(std::vector<std::string>& fonts) override { return E_NOTIMPL; }
  HRESULT GetSubstFontNames(const std::string& font, std::vector<std::u16string>& names) override { return E_NOTIMPL; }
  HRESULT GetDeviceFontAttributeString(const char* font, const std::string& attribute,
                                       std::vector<std::string>& values) override {
    return E_NOTIMPL;
  }
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override {
    return E_NOTIMPL;
  }
  // Yields the SettingsKind whose value is zero, regardless of any earlier SetCurrentStore.
  SettingsKind GetCurrentStore() override { return {}; }
  bool GetInitMode() override { return false; }
  bool IsDevmodeEmulation() override { return false; }
  CHvbInfo* GetHvbInfo() override { return nullptr; }
  bool IsCustomizedDriver() override { return false; }
  HRESULT Reinitialize(bool mode) override { return E_NOTIMPL; }
  CPreConfigHolder* GetPreConfiguration() override { return nullptr; }
  IPrintCoreHelperPS* GetPsCoreHelper() override { return nullptr; }
  IPrintCoreHelperUni* GetUniCoreHelper() override { return nullptr; }
  HRESULT SetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int value) override { return E_NOTIMPL; }
  HRESULT GetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int* value) override { return E_NOTIMPL; }
  HRESULT SetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) override {
    return E_NOTIMPL;
  }
  HRESULT GetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) override { return E_NOTIMPL; }
  HRESULT GetStringBufferByID(DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) override {
    return E_NOTIMPL;
  }
  HRESULT SetLogFontWByID(WORD id, const LOGFONTW* font) override { return E_NOTIMPL; }
  HRESULT SetLogFontByID(WORD id, const LOGFONTA* font) override { return E_NOTIMPL; }
  HRESULT GetLogFontWByID(WORD id, LOGFONTW* font) override { return E_NOTIMPL; }
  HRESULT GetLogFontByID(WORD id, LOGFONTA* font) override { return E_NOTIMPL; }
  void GetAllIDs(std::vector<WORD>& ids) override {}
  int GetDataTypeByID(WORD id, int* kind) override { return {}; }
  bool GetOptionValuesByID(WORD id, std::vector<int>& values) override { return false; }
  bool RunFinalSolutions() override { return false; }
  // Features count as enabled unless listed: with inactive_ = {"Duplex"}, "Duplex" gives false and
  // any other name true, even one that no map knows. The option getters ignore this set, so a
  // disabled feature still answers its stored option.
  bool IsFeatureEnabled(const char* feature) override { return inactive_.count(feature) == 0; }
  void SetAuxValues(WORD value16, DWORD value32) override {}
  // Writes neither output, so the caller's variables keep the values they had before the call.
  void GetAuxValues(WORD* value16, DWORD* value32) override {}
  void SetMergedPaperSize(WORD, bool) override {}
  void GetMergedPaperSize(WORD*, bool*) override {}
  bool IsFinalSolutionsBlocked() override { return false; }
  bool CollectFinalSolutions(CFinalSolutionsInfo& solutions) override { return false; }
  bool ApplySolutionSettings(const CFinalSolutionsInfo& solutions) override { return false; }
  void SetCurrentStore(SettingsKind kind) override {}
  // Returns false with the text unchanged, so macros in it stay unexpanded.
  bool ExpandMacroValue(std::string& value) override { return false; }
  void AddPublicModelFeatures() override {}
  void SyncSystemFeatures(SettingsKind kind, bool reset_special_pages) override {}
  void PrepareStore(SettingsKind kind, bool reset_special_pages) override {}
  void ResetCustomizedFeatures() override {}
  void ResetTemporaryFeatures() override {}
  bool ResetIfCustomized(const std::string& feature) override { return false; }
  // Does not touch current_; to imitate a reset, a test calls Set or Remove itself.
  void ResetToDefaultOption(const std::string& feature) override {}
};

}  // namespace Qvpf::test

#pragma GCC diagnostic pop
