// IDeviceModelMgr: the device model of one printer as the rest of the system
// sees it.  Every question about features, options, attributes, display names,
// device fonts, settings stores and constraint rules is asked here by keyword.
// CDeviceModelMgr (devmodel/device_model_mgr.h) implements it; the
// function-ID subclass CDeviceModelMgrDdm (ddm/) derives from that.
//
// Conventions of the operations:
// - Keywords are narrow texts (UTF-8 where they carry text), compared exactly.
// - Results are HRESULT values: S_OK, S_FALSE (a locked feature refused another
//   option), E_FAIL, E_INVALIDARG.
// - Attribute answers are (type code, data, size in bytes) with the codes of
//   EATTRIBUTE_DATATYPE (platform/printcore.h).  Answered texts, lists and
//   attribute data belong to the answering feature object or model and stay
//   valid while it lives; callers never free them.
//
// The operations are declared in the order of the interface's slots.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/current_option_source.h"
#include "devmodel/settings_ids.h"
#include "features/preconfig_dme.h"
#include "features/preconfig_info.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

struct LOGFONTA;  // the 60-byte ANSI font record; handed on by pointer only

namespace Qvpf {

class CDDAttribute;
class CDeviceDescription_PlugIn;
class CFinalSolutionsInfo;
class CHvbInfo;

// What the manager's Initialize reads of the driver's pre-configuration file
// (its ".cfg" dependent file): the devmode-emulation data and the
// pre-configuration itself.  Either may be absent (no such file).
class CPreConfigHolder {
 public:
  CPreConfigHolder(PreConfigDmeDataPtr dme, std::unique_ptr<CPreConfigInfo> info)
      : dme_(std::move(dme)), info_(std::move(info)) {}
  CPreConfigHolder(const CPreConfigHolder&) = delete;
  CPreConfigHolder& operator=(const CPreConfigHolder&) = delete;
  virtual ~CPreConfigHolder() = default;

  // The DME data (section "DME,1"), or null.
  const PreConfigDmeData* GetDmeData() const { return dme_.get(); }
  // The pre-configured options, or null.
  const CPreConfigInfo* GetPreConfigInfo() const { return info_.get(); }

 private:
  PreConfigDmeDataPtr dme_;
  std::unique_ptr<CPreConfigInfo> info_;
};

// The process-wide PostScript flag: 1 while the core driver is the PostScript
// core, 0 for the Unidrv core.  The manager's Initialize writes it when it
// makes the GPD or PPD model; a process serves one core type at a time.
int GetPostScriptFlag();
void SetPostScriptFlag(int value);

// Input types answered by GetInputType.
inline constexpr int kInputTypeInteger = 2;
inline constexpr int kInputTypePickOne = 6;
inline constexpr int kInputTypeText = 7;
inline constexpr int kInputTypeAction = 8;
inline constexpr int kInputTypeUnknown = 11;

// Feature types answered by GetFeatureType.
inline constexpr int kFeatureTypeNone = 0;
inline constexpr int kFeatureTypeDocument = 1;
inline constexpr int kFeatureTypePrinter = 2;

// The layout handler reads current options through ICurrentOptionSource,
// which the manager answers with its GetOptionString.
class IDeviceModelMgr : public ICurrentOptionSource {
 public:
  IDeviceModelMgr() = default;
  IDeviceModelMgr(const IDeviceModelMgr&) = delete;
  IDeviceModelMgr& operator=(const IDeviceModelMgr&) = delete;
  ~IDeviceModelMgr() override = default;

  virtual bool FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) = 0;
  virtual void SetPsCoreHelper(IPrintCoreHelperPS* helper) = 0;
  virtual void SetUniCoreHelper(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDescription(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  virtual void SetPrivateDevmode(BYTE* private_devmode) = 0;
  virtual HRESULT Initialize(bool mode) = 0;

  // --- Current options -----------------------------------------------------
  virtual HRESULT GetOptionBuffer(const std::string& feature, BYTE* buffer, DWORD* size) = 0;
  virtual HRESULT GetOptionW(const char* feature, std::u16string& option) = 0;
  virtual HRESULT GetOptionInt(const char* feature, int& value) = 0;
  HRESULT GetOptionString(const std::string& feature, std::string& option) override = 0;
  virtual HRESULT GetOption(const char* feature, const char** option) = 0;
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option) = 0;
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* pairs_written, DWORD* result) = 0;
  virtual HRESULT SetOptionBuffer(const std::string& feature, const BYTE* data, DWORD size) = 0;
  virtual HRESULT SetOptionW(const char* feature, const std::u16string& option) = 0;
  virtual HRESULT SetOptionInt(const char* feature, int value) = 0;
  virtual HRESULT SetOptionString(const std::string& feature, const std::string& option) = 0;
  virtual HRESULT SetOptionPair(const PRINT_FEATURE_OPTION& pair, DWORD* result) = 0;
  virtual HRESULT SetOption(const char* feature, const char* option, DWORD* result) = 0;
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) = 0;

  // --- Feature and option lists --------------------------------------------
  virtual HRESULT GetFeatureNames(std::vector<std::string>& names) = 0;
  virtual HRESULT GetFeatureNameList(std::list<std::string>& names) = 0;
  virtual HRESULT EnumFeatures(const char* const** features, DWORD* count) = 0;
  virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) = 0;
  virtual HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) = 0;
  virtual HRESULT EnumOptions(const char* feature, const char* const** options, DWORD* count, DWORD flags) = 0;

  // --- Attributes ------------------------------------------------------------
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) = 0;
  virtual HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetDescriptionAttribute(const char* keyword, CDDAttribute& out) = 0;
  virtual HRESULT GetFeatureAttributeValues(const char* feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size) = 0;
  virtual HRESULT GetOptionAttributeValues(const char* feature, const char* option, const std::string& attribute,
                                           std::vector<std::string>& values) = 0;
  // `language` 0 is the user's UI language.
  virtual HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const BYTE** data, DWORD* size, WORD language) = 0;

  // --- Types and names -------------------------------------------------------
  virtual int GetFeatureTypeString(const std::string& feature) = 0;
  virtual int GetFeatureType(const char* feature) = 0;
  virtual int GetInputTypeString(const std::string& feature) = 0;
  virtual int GetInputType(const char* feature) = 0;
  virtual DWORD GetOptionIndexString(const std::string& feature, const std::string& option) = 0;
  virtual DWORD GetOptionIndex(const char* feature, const char* option) = 0;
  virtual bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) = 0;
  virtual HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) = 0;
  virtual bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name,
                                     WORD language) = 0;
  virtual HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name, WORD language) = 0;

  // --- Settings as a whole ---------------------------------------------------
  // A new map of keyword to current option; the caller owns it.
  virtual std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() = 0;
  virtual void ApplySettings(const std::map<std::string, std::string>& settings) = 0;
  virtual HRESULT SaveSettings(HANDLE target, SettingsKind kind) = 0;
  virtual void LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) = 0;

  // --- Sources ---------------------------------------------------------------
  virtual void SetPrinterHandle(HANDLE printer) = 0;
  virtual HANDLE GetPrinterHandle() = 0;
  virtual CDeviceDescription_PlugIn* GetDescription() = 0;
  virtual bool IsSettingsLoaded() = 0;

  // --- Fonts -----------------------------------------------------------------
  virtual HRESULT GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) = 0;
  virtual HRESULT SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) = 0;
  virtual DEVMODEW* GetPublicDevmode() = 0;
  virtual HRESULT GetDeviceFonts(std::vector<std::string>& fonts) = 0;
  virtual HRESULT GetSubstFontNames(const std::string& font, std::vector<std::u16string>& names) = 0;
  virtual HRESULT GetDeviceFontAttributeString(const char* font, const std::string& attribute,
                                               std::vector<std::string>& values) = 0;
  virtual HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                         DWORD* size) = 0;

  // --- State -----------------------------------------------------------------
  // The kind of the last load (SettingsKind::None before the first).
  virtual SettingsKind GetCurrentStore() = 0;
  virtual bool GetInitMode() = 0;
  virtual bool IsDevmodeEmulation() = 0;
  virtual CHvbInfo* GetHvbInfo() = 0;
  virtual bool IsCustomizedDriver() = 0;
  virtual HRESULT Reinitialize(bool mode) = 0;
  virtual CPreConfigHolder* GetPreConfiguration() = 0;
  virtual IPrintCoreHelperPS* GetPsCoreHelper() = 0;
  virtual IPrintCoreHelperUni* GetUniCoreHelper() = 0;

  // --- Devmode function IDs (implemented by CDeviceModelMgrDdm) ---------------
  virtual HRESULT SetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int value) = 0;
  virtual HRESULT GetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int* value) = 0;
  virtual HRESULT SetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) = 0;
  virtual HRESULT GetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) = 0;
  virtual HRESULT GetStringBufferByID(DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) = 0;
  virtual HRESULT SetLogFontWByID(WORD id, const LOGFONTW* font) = 0;
  virtual HRESULT SetLogFontByID(WORD id, const LOGFONTA* font) = 0;
  virtual HRESULT GetLogFontWByID(WORD id, LOGFONTW* font) = 0;
  virtual HRESULT GetLogFontByID(WORD id, LOGFONTA* font) = 0;
  virtual void GetAllIDs(std::vector<WORD>& ids) = 0;
  virtual int GetDataTypeByID(WORD id, int* kind) = 0;
  virtual bool GetOptionValuesByID(WORD id, std::vector<int>& values) = 0;

  // --- Constraints, final solutions and resets --------------------------------
  virtual bool RunFinalSolutions() = 0;
  virtual bool CheckConstraints() = 0;
  virtual bool IsFeatureEnabled(const char* feature) = 0;
  virtual void SetAuxValues(WORD value16, DWORD value32) = 0;
  virtual void GetAuxValues(WORD* value16, DWORD* value32) = 0;
  // The paper size of the DEVMODE the last OEMDM_MERGE produced, and whether
  // its dmFields had DM_PAPERSIZE (0 and false until recorded).
  virtual void SetMergedPaperSize(WORD paper_size, bool had_paper_size) = 0;
  virtual void GetMergedPaperSize(WORD* paper_size, bool* had_paper_size) = 0;
  virtual bool IsFinalSolutionsBlocked() = 0;
  virtual bool CollectFinalSolutions(CFinalSolutionsInfo& solutions) = 0;
  virtual bool ApplySolutionSettings(const CFinalSolutionsInfo& solutions) = 0;
  virtual void SetCurrentStore(SettingsKind kind) = 0;
  virtual bool ExpandMacroValue(std::string& value) = 0;
  virtual void AddPublicModelFeatures() = 0;
  virtual void SyncSystemFeatures(SettingsKind kind, bool reset_special_pages) = 0;
  virtual void PrepareStore(SettingsKind kind, bool reset_special_pages) = 0;
  virtual void ResetCustomizedFeatures() = 0;
  virtual void ResetTemporaryFeatures() = 0;
  virtual bool ResetIfCustomized(const std::string& feature) = 0;
  virtual void ResetToDefaultOption(const std::string& feature) = 0;
};

}  // namespace Qvpf
