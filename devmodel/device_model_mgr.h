// CDeviceModelMgr: the device-model manager of one printer (one per
// user-interface plug-in object, one per render PDEV).
//
// The owner hands it its sources one by one (description, core driver helper,
// public DEVMODE, private devmode block, printer handle) and calls Initialize,
// which fills the model container with up to three models (plug-in, GPD/PPD,
// public DEVMODE) and makes one feature object per keyword:
//
//   1. the description's features, in description order, each of the class
//      the feature-class table (features/feature_class_table.h) names; a
//      feature mapped onto a core feature the core lacks gets none;
//   2. one CFeature_GpdPpd per core feature that no description feature maps
//      (but "RESDLL" and keywords beginning with "%");
//   3. a plain CFeature per public-devmode feature not yet known;
//   4. the system features "OSType", "CPUType" and "PluginType".
//
// A keyword that has an object keeps it (an earlier step wins).  EnumFeatures
// lists steps 1 and 2 only.  Every keyword query finds the feature object by
// one hash lookup and lets it answer; keywords without object fall back to the
// core model where the operation says so.
//
// The manager takes no lock: it is used on the thread of the call that owns it.
// The stored helpers, DEVMODEs, description and printer handle are not owned.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/feature.h"

namespace Qvpf {

class CCstHandler;
class ICstHandler;

class CDeviceModelMgr : public IDeviceModelMgr {
 public:
  CDeviceModelMgr();
  ~CDeviceModelMgr() override;

  // --- sources and initialisation -----------------------------------
  bool FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) override;
  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override { ps_helper_ = helper; }
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override { uni_helper_ = helper; }
  void SetDescription(CDeviceDescription_PlugIn* description) override { description_ = description; }
  void SetPublicDevmode(DEVMODEW* devmode) override { public_devmode_ = devmode; }
  void SetPrivateDevmode(BYTE* private_devmode) override { private_devmode_ = private_devmode; }
  // S_OK, or E_FAIL when the features cannot be built (no description, no
  // core helper, or a model that cannot list its features).  After a success
  // later calls only refresh the models with the stored sources.
  HRESULT Initialize(bool mode) override;

  // --- current options ----------------------------------------------
  HRESULT GetOptionBuffer(const std::string& feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetOptionW(const char* feature, std::u16string& option) override;
  HRESULT GetOptionInt(const char* feature, int& value) override;
  HRESULT GetOptionString(const std::string& feature, std::string& option) override;
  HRESULT GetOption(const char* feature, const char** option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT SetOptionBuffer(const std::string& feature, const BYTE* data, DWORD size) override;
  HRESULT SetOptionW(const char* feature, const std::u16string& option) override;
  HRESULT SetOptionInt(const char* feature, int value) override;
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override;
  HRESULT SetOptionPair(const PRINT_FEATURE_OPTION& pair, DWORD* result) override;
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) override;

  // --- lists ----------------------------------------------------------
  HRESULT GetFeatureNames(std::vector<std::string>& names) override;
  HRESULT GetFeatureNameList(std::list<std::string>& names) override;
  HRESULT EnumFeatures(const char* const** features, DWORD* count) override;
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) override;
  HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) override;
  HRESULT EnumOptions(const char* feature, const char* const** options, DWORD* count, DWORD flags) override;

  // --- attributes -----------------------------------------------------
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetDescriptionAttribute(const char* keyword, CDDAttribute& out) override;
  HRESULT GetFeatureAttributeValues(const char* feature, const std::string& attribute,
                                    std::vector<std::string>& values) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetOptionAttributeValues(const char* feature, const char* option, const std::string& attribute,
                                   std::vector<std::string>& values) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size, WORD language) override;

  // --- types and names ------------------------------------------------
  int GetFeatureTypeString(const std::string& feature) override { return GetFeatureType(feature.c_str()); }
  int GetFeatureType(const char* feature) override;
  int GetInputTypeString(const std::string& feature) override { return GetInputType(feature.c_str()); }
  int GetInputType(const char* feature) override;
  DWORD GetOptionIndexString(const std::string& feature, const std::string& option) override {
    return GetOptionIndex(feature.c_str(), option.c_str());
  }
  DWORD GetOptionIndex(const char* feature, const char* option) override;
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override;
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override;
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name,
                             WORD language) override;
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name, WORD language) override;

  // --- settings as a whole ---------------------------------------
  std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() override;
  void ApplySettings(const std::map<std::string, std::string>& settings) override;
  HRESULT SaveSettings(HANDLE target, SettingsKind kind) override;
  void LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) override;

  void SetPrinterHandle(HANDLE printer) override {
    if (printer_ != printer) printer_ = printer;
  }
  HANDLE GetPrinterHandle() override { return printer_; }
  CDeviceDescription_PlugIn* GetDescription() override { return description_; }
  bool IsSettingsLoaded() override { return settings_loaded_; }

  // --- fonts ------------------------------------------------------------
  HRESULT GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) override;
  HRESULT SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) override;
  DEVMODEW* GetPublicDevmode() override { return public_devmode_; }
  HRESULT GetDeviceFonts(std::vector<std::string>& fonts) override;
  HRESULT GetSubstFontNames(const std::string& font, std::vector<std::u16string>& names) override;
  HRESULT GetDeviceFontAttributeString(const char* font, const std::string& attribute,
                                       std::vector<std::string>& values) override;
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override;

  // --- State -----------------------------------------------------------------
  SettingsKind GetCurrentStore() override { return current_store_; }
  bool GetInitMode() override { return init_mode_; }
  bool IsDevmodeEmulation() override;
  CHvbInfo* GetHvbInfo() override { return hvb_info_.get(); }
  bool IsCustomizedDriver() override { return customized_driver_; }
  HRESULT Reinitialize(bool mode) override;
  CPreConfigHolder* GetPreConfiguration() override { return preconfig_.get(); }
  IPrintCoreHelperPS* GetPsCoreHelper() override { return ps_helper_; }
  IPrintCoreHelperUni* GetUniCoreHelper() override { return uni_helper_; }

  // --- Devmode function IDs: answered by CDeviceModelMgrDdm ------------------
  HRESULT SetIntegerByID(DEVMODEW*, DWORD, WORD, int) override { return E_FAIL; }
  HRESULT GetIntegerByID(DEVMODEW*, DWORD, WORD, int*) override { return E_FAIL; }
  HRESULT SetStringByID(DEVMODEW*, DWORD, WORD, const char*, DWORD) override { return E_FAIL; }
  HRESULT GetStringByID(DEVMODEW*, DWORD, WORD, const WCHAR**) override { return E_FAIL; }
  HRESULT GetStringBufferByID(DEVMODEW*, DWORD, WORD, char*, DWORD*) override { return E_FAIL; }
  HRESULT SetLogFontWByID(WORD, const LOGFONTW*) override { return E_FAIL; }
  HRESULT SetLogFontByID(WORD, const LOGFONTA*) override { return E_FAIL; }
  HRESULT GetLogFontWByID(WORD, LOGFONTW*) override { return E_FAIL; }
  HRESULT GetLogFontByID(WORD, LOGFONTA*) override { return E_FAIL; }
  void GetAllIDs(std::vector<WORD>&) override {}
  int GetDataTypeByID(WORD, int*) override { return 0; }
  bool GetOptionValuesByID(WORD, std::vector<int>&) override { return false; }

  // --- constraints, final solutions, resets ------------------------------
  bool RunFinalSolutions() override;
  bool CheckConstraints() override;
  bool IsFeatureEnabled(const char* feature) override;
  void SetAuxValues(WORD value16, DWORD value32) override {
    aux16_ = value16;
    aux32_ = value32;
  }
  void GetAuxValues(WORD* value16, DWORD* value32) override {
    if (value16) *value16 = aux16_;
    if (value32) *value32 = aux32_;
  }
  void SetMergedPaperSize(WORD paper_size, bool had_paper_size) override {
    merged_paper_size_ = paper_size;
    merged_had_paper_size_ = had_paper_size;
  }
  void GetMergedPaperSize(WORD* paper_size, bool* had_paper_size) override {
    if (paper_size) *paper_size = merged_paper_size_;
    if (had_paper_size) *had_paper_size = merged_had_paper_size_;
  }
  bool IsFinalSolutionsBlocked() override { return false; }
  bool CollectFinalSolutions(CFinalSolutionsInfo& solutions) override;
  bool ApplySolutionSettings(const CFinalSolutionsInfo& solutions) override;
  void SetCurrentStore(SettingsKind kind) override { current_store_ = kind; }
  bool ExpandMacroValue(std::string& value) override;
  void AddPublicModelFeatures() override;
  void SyncSystemFeatures(SettingsKind kind, bool reset_special_pages) override;
  void PrepareStore(SettingsKind kind, bool reset_special_pages) override;
  void ResetCustomizedFeatures() override;
  void ResetTemporaryFeatures() override;
  bool ResetIfCustomized(const std::string& feature) override;
  void ResetToDefaultOption(const std::string& feature) override;

  // --- Not in the interface ----------------------------------------------------
  // The feature object of exactly that keyword, or null.
  CFeature* FindFeature(std::string_view keyword) const;
  CDeviceModelContainer& GetContainer() { return container_; }
  bool IsInitialized() const { return initialized_; }
  // How many leading EnumFeatures entries come from the description.
  int GetPlugInFeatureCount() const { return plugin_count_; }
  // How many feature objects exist (every kind).
  std::size_t GetFeatureObjectCount() const { return features_.size(); }
  // The constraint handler made so far (null when none was made), handed to
  // the caller; the manager makes a new one on its next need.
  std::unique_ptr<CCstHandler> ReleaseConstraintHandler();
  // Takes over a handler made for another manager of the same printer (the
  // caller points it at this manager); the previous one goes.
  void AdoptConstraintHandler(std::unique_ptr<CCstHandler> handler);

 protected:
  // Maps the object by its keyword unless the keyword has one (then the new
  // object is dropped); true when it was mapped.
  bool AddFeature(std::unique_ptr<CFeature> feature);
  // The constraint handler over the printer's description and this manager
  // (CCstHandler::Create), made once on first need; null when it cannot be
  // made.  A subclass may make another.
  virtual std::unique_ptr<CCstHandler> CreateConstraintHandler(CDeviceDescription_PlugIn* description);
  // The output-bin rule handler over the constraint handler and this manager
  // (CCstHandler_OutputBin), made for each final-solutions run.
  virtual std::unique_ptr<ICstHandler> CreateOutputBinHandler(CCstHandler* handler);

 private:
  struct KeywordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // Filed under views of the keyword each feature object answers with (a
  // text of the description or of the manager's lists, which live as long
  // as the object): no copy of every keyword per manager.
  using FeatureMap = std::unordered_map<std::string_view, std::unique_ptr<CFeature>, KeywordHash, std::equal_to<>>;

  // The refresh of an earlier success: new sources to the existing models.
  void RefreshModels();
  bool CreateFeatures();
  void MapPlugInFeatures(std::vector<NodeHandle>& nodes, const char* const* core, DWORD core_count,
                         std::unordered_set<std::string>& mapped);
  void CollectCoreOnlyFeatureNames(const char* const* core, DWORD core_count,
                                   const std::unordered_set<std::string>& mapped);
  void CreatePlugInFeatures(const std::vector<NodeHandle>& nodes);
  void CreateCoreFeatures();
  void CreateSystemFeatures();
  CDeviceModel* CoreModel() const { return container_.GetModel(kModelGpdPpd); }
  CDeviceModel* PlugInModel() const { return container_.GetModel(kModelPlugIn); }
  // The PPD model for the keywords without object, once initialised; null on
  // a Unidrv core or before Initialize.
  CDeviceModel* CoreFallback() const;
  // Makes the constraint handler when there is none.
  bool EnsureConstraintHandler();
  // The same with the printer's description already looked up (null: none).
  bool EnsureConstraintHandler(CDeviceDescription_PlugIn* description);
  // The keywords of the feature objects, sorted (the order of the resets).
  std::vector<std::string> SortedFeatureKeywords() const;
  // Puts the perfect-binding layout back to its defaults when a size of it
  // is no longer offered or is marked by a rule.
  void CheckPerfectBindingSizes(CDeviceDescription_PlugIn* description);

  SettingsKind current_store_ = SettingsKind::None;
  HANDLE printer_ = nullptr;
  bool settings_loaded_ = false;
  DEVMODEW* public_devmode_ = nullptr;
  IPrintCoreHelperPS* ps_helper_ = nullptr;
  IPrintCoreHelperUni* uni_helper_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
  BYTE* private_devmode_ = nullptr;
  CDeviceModelContainer container_;
  FeatureMap features_;
  std::vector<const char*> keywords_;
  std::vector<std::string> core_only_names_;
  int plugin_count_ = 0;
  std::unique_ptr<CCstHandler> constraint_handler_;
  WORD aux16_ = 0;
  DWORD aux32_ = 0;
  WORD merged_paper_size_ = 0;
  bool merged_had_paper_size_ = false;
  std::unique_ptr<CHvbInfo> hvb_info_;
  std::unique_ptr<CPreConfigHolder> preconfig_;
  bool init_mode_ = false;
  bool initialized_ = false;
  bool customized_driver_ = false;
  bool features_built_ = false;
};

}  // namespace Qvpf
