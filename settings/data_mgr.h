// IDataMgr and CDataMgr: the one object through which displays, controls,
// rules, document events and the settings escape read and change the current
// settings of one DEVMODE, ask about features, options and their attributes,
// walk the layout description, run constraint checks and load resource
// strings.  It keeps no settings of its own: it is a facade over a
// device-model manager, a layout handler, a constraint handler and a resource
// handler that its owner hands it (none owned).
//
// Nearly every operation forwards its arguments unchanged to one of them and
// answers what that answers; an operation whose collaborator was not set
// answers E_FAIL, false, 0 or an empty value.  Three things are its own:
// - "UsedPSMemory" is sent to the PostScript core's "%PSMemory" setting
//   (through the core's user-interface helper) instead of the device model,
//   by the four setters SetCurrentOption, SetOptionPair, SetOption and
//   SetOptions (the feature of its first pair);
// - the image attributes "*Bitmap:" and "*Bitmap2:" of features and options
//   and "*Icon:" of options are resolved through constraint macros;
// - option changes can be run through the constraint engine.
//
// Names of features, options and attributes are narrow keyword texts (the
// description's spelling, UTF-8) unless wide.  Results are HRESULTs (0 on
// success) unless the operation forwarded answers something else.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/settings_ids.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CCstFeaturesInfo;
class CCstMessageCreator;
class CCstOptionsInfo;
class CDDAttribute;
class CDeviceDescription_PlugIn;
class CFinalSolutionsInfo;
class CWhyCstInfo;
class ICstHandler;
class IDeviceModelMgr;
class ILayoutHandler;
class IResourceHandler;

class IDataMgr {
 public:
  IDataMgr() = default;
  IDataMgr(const IDataMgr&) = delete;
  IDataMgr& operator=(const IDataMgr&) = delete;
  virtual ~IDataMgr() = default;

  // --- Collaborators --------------------------------------------------------
  virtual void SetDeviceModelMgr(IDeviceModelMgr* manager) = 0;
  virtual void SetLayoutHandler(ILayoutHandler* layout) = 0;
  virtual void SetConstraintHandler(ICstHandler* constraints) = 0;
  virtual void SetResourceHandler(IResourceHandler* resources) = 0;
  virtual void SetPsCoreHelper(IPrintCoreHelperPS* helper) = 0;
  // The PostScript core's user-interface helper and the POEMUIOBJ of the
  // sheet, kept for "UsedPSMemory"; nothing is forwarded.
  virtual void SetCoreUIHelper(IPrintCoreUI2* helper, POEMUIOBJ object) = 0;
  virtual void SetUniCoreHelper(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDescription(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  virtual void SetPrivateDevmode(BYTE* private_devmode) = 0;

  // --- Current options ------------------------------------------------------
  // The feature's stored value, copied into the buffer (the manager's
  // GetOptionBuffer).
  virtual HRESULT GetCurrentValue(const std::string& feature, BYTE* buffer, DWORD* size) = 0;
  virtual HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) = 0;
  virtual HRESULT GetCurrentOptionInt(const char* feature, int& value) = 0;
  // The feature's current option keyword; `option` is left alone on failure.
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option) = 0;
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* pairs_written, DWORD* result) = 0;
  // Stores a raw value into the feature (E_FAIL for a locked feature).
  virtual HRESULT SetCurrentValue(const std::string& feature, const BYTE* data, DWORD size) = 0;
  virtual HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) = 0;
  virtual HRESULT SetCurrentOptionInt(const char* feature, int value) = 0;
  // Sets the feature's current option, without constraint handling.
  virtual HRESULT SetCurrentOption(const std::string& feature, const std::string& option) = 0;
  virtual HRESULT SetOptionPair(const PRINT_FEATURE_OPTION& pair, DWORD* result) = 0;
  virtual HRESULT SetOption(const char* feature, const char* option, DWORD* result) = 0;

  // --- Option changes through the constraint engine -------------------------
  // The handler (the caller's choice: the standard one or a dialog's
  // override) checks the change and makes the action for the strongest
  // kind found; the action applies the change and its follow-on changes to
  // the device-model manager and shows the creator's messages.  The action's
  // answer: true when the change was made; false without a device-model
  // manager or handler.  The integer forms refuse (false, no message) a
  // number outside the feature's "*MinValue:" to "*MaxValue:".
  virtual bool ChangeOptionIntInteractive(const std::string& feature, int value, ICstHandler* handler, HWND parent) = 0;
  virtual bool ChangeOptionIntWithConstraints(const std::string& feature, int value, ICstHandler* handler,
                                              CCstMessageCreator* creator) = 0;
  // With the standard message creator over this data manager, the "String"
  // resource library and the parent window.
  virtual bool ChangeOptionInteractive(const std::string& feature, const std::string& option, ICstHandler* handler,
                                       HWND parent) = 0;
  virtual bool ChangeOptionWithConstraints(const std::string& feature, const std::string& option, ICstHandler* handler,
                                           CCstMessageCreator* creator) = 0;
  // The change and its follow-on changes without any message.
  virtual bool SolveOptionChange(const std::string& feature, const std::string& option, ICstHandler* handler) = 0;

  // --- Feature and option lists ---------------------------------------------
  virtual HRESULT GetFeatureNames(std::vector<std::string>& names) = 0;
  virtual HRESULT GetFeatureNameList(std::list<std::string>& names) = 0;
  virtual HRESULT EnumFeatures(const char* const** features, DWORD* count) = 0;
  // The feature's option keywords (with the manager's selection flags).
  virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) = 0;
  virtual HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) = 0;

  // --- Attributes -----------------------------------------------------------
  // A global keyword of the description ("*MaxLocalForm:").
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) = 0;
  virtual HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetDescriptionAttribute(const char* keyword, CDDAttribute& out) = 0;
  // The values of a feature attribute ("DefaultOption"); "*Bitmap:" and
  // "*Bitmap2:" are resolved (ResolveFeatureImageAttribute).
  virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values) = 0;
  virtual HRESULT GetFeatureAttributeData(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                          DWORD* size) = 0;
  // The values of an option attribute; "*Bitmap:", "*Bitmap2:" and "*Icon:"
  // are resolved (ResolveOptionImageAttribute).
  virtual HRESULT GetOptionAttribute(const std::string& feature, const std::string& option,
                                     const std::string& attribute, std::vector<std::string>& values) = 0;
  virtual HRESULT GetOptionAttributeData(const char* feature, const char* option, const char* attribute, DWORD* type,
                                         const BYTE** data, DWORD* size) = 0;

  // --- Types and names ------------------------------------------------------
  virtual int GetFeatureTypeString(const std::string& feature) = 0;
  virtual int GetFeatureType(const char* feature) = 0;
  virtual int GetFeatureInputType(const std::string& feature) = 0;
  virtual int GetInputType(const char* feature) = 0;
  // The position of the option among the feature's options (the manager's
  // GetOptionIndex: the option count when it is not among them, 0 for an
  // unknown feature).
  virtual DWORD HasOptionString(const std::string& feature, const std::string& option) = 0;
  virtual DWORD HasOption(const char* feature, const char* option) = 0;
  virtual bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) = 0;
  virtual HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) = 0;
  // In the user's UI language.
  virtual bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name) = 0;
  virtual HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) = 0;

  // --- Settings as a whole --------------------------------------------------
  // Null without a device-model manager.
  virtual std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() = 0;
  virtual void ApplySettings(const std::map<std::string, std::string>& settings) = 0;
  virtual HRESULT SaveSettings(HANDLE target, SettingsKind kind) = 0;
  virtual void LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) = 0;
  virtual void SetPrinterHandle(HANDLE printer) = 0;
  // Null without a device-model manager.
  virtual HANDLE GetPrinterHandle() = 0;
  // The flag that a load sets when its mark flag is true.
  virtual bool GetLoadMark() = 0;

  // --- Fonts and the public devmode -----------------------------------------
  virtual HRESULT GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) = 0;
  virtual HRESULT SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) = 0;
  virtual DEVMODEW* GetPublicDevmode() = 0;
  virtual HRESULT GetDeviceFonts(std::vector<std::string>& fonts) = 0;
  virtual HRESULT GetSubstFontNameId(const std::string& font, std::vector<std::u16string>& names) = 0;
  virtual HRESULT GetDeviceFontAttributeString(const char* font, const std::string& attribute,
                                               std::vector<std::string>& values) = 0;
  virtual HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                         DWORD* size) = 0;

  // --- Layout ---------------------------------------------------------------
  virtual bool GetResourceDllList(std::list<std::string>& libraries) = 0;
  virtual bool GetResourceDllName(const std::u16string& kind, std::u16string& library) = 0;
  virtual bool EnumTopLevels(const std::string& list_name, std::list<std::string>& out) = 0;
  virtual bool EnumTabs(const std::string& list_name, std::list<std::string>& out) = 0;
  // Appends the feature keywords that the layout item can show (its
  // "*Feature:" values, else those of every branch of its switches), sorted.
  // Callers pass 0 for `flags`.
  virtual bool CollectLayoutFeatures(const std::string& layout_item, std::list<std::string>& features, DWORD flags) = 0;
  // Appends the items (child elements of levels 2 and 3) of the element:
  // grouped by kind, or in description order.  The layout operations throw
  // what the layout handler throws (std::invalid_argument for a name that is
  // no layout element); CLayoutQuery (settings/layout_query.h) asks the same
  // questions and answers "absent" instead.
  virtual bool EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order) = 0;
  virtual bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                                 DWORD& id) = 0;
  virtual bool GetLayoutFeature(const std::string& element, std::string& feature) = 0;
  virtual bool GetLayoutFeatures(const std::string& element, std::list<std::string>& features) = 0;
  virtual DWORD GetLayoutTypeID(const std::string& element) = 0;
  virtual std::string GetLayoutAttrID(const std::string& element, const std::string& key) = 0;
  virtual DWORD GetLayoutLevel(const std::string& element) = 0;

  // --- Constraints (callers without a context pass null and 0) -------------
  virtual bool GetFeaturesInfo(DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) = 0;
  virtual bool GetAllFeaturesInfo(CCstFeaturesInfo** info) = 0;
  virtual bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) = 0;
  virtual bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                   CWhyCstInfo& why) = 0;
  virtual bool CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                  CWhyCstInfo& why) = 0;
  // The final solution search over the constraint handler.
  virtual bool FindFinalSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                  CFinalSolutionsInfo& solutions) = 0;
  virtual void RefreshFeaturesInfo() = 0;
  virtual int GetConstraintKind(const char* feature) = 0;
  virtual bool EvaluateMacro(const std::string& expression, const std::string& feature,
                             std::vector<std::string>& out) = 0;

  // --- Resources ------------------------------------------------------------
  // The first library of the comma-separated list that loads and, for an id
  // other than 0, holds the resource; `language` 0 is the user's.
  virtual HMODULE FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD language) = 0;
  virtual void SetResourceFolder(const std::u16string& folder) = 0;
  // String `id` of the device description's string libraries.
  virtual bool GetString(UINT id, std::u16string& out) = 0;
  virtual bool GetStringFor(CDeviceDescription_PlugIn* description, UINT id, std::u16string& out) = 0;
  // String `id` from the libraries of the list, in the user's UI language.
  virtual bool LoadResourceString(const std::u16string& libraries, UINT id, std::u16string& out) = 0;

  virtual IDeviceModelMgr* GetDeviceModelMgr() = 0;
  virtual ICstHandler* GetConstraintHandler() = 0;
  virtual ILayoutHandler* GetLayoutHandler() = 0;
  virtual IResourceHandler* GetResourceHandler() = 0;
};

// The data manager.  Besides the one that the user-interface plug-in object
// keeps, short-lived ones are made on the stack over a device-model manager
// that a call holds, with the collaborators its operations need.
class CDataMgr : public IDataMgr {
 public:
  CDataMgr() = default;
  CDataMgr(IDeviceModelMgr* manager, ICstHandler* constraints, ILayoutHandler* layout)
      : manager_(manager), constraints_(constraints), layout_(layout) {}

  void SetDeviceModelMgr(IDeviceModelMgr* manager) override { manager_ = manager; }
  void SetLayoutHandler(ILayoutHandler* layout) override { layout_ = layout; }
  void SetConstraintHandler(ICstHandler* constraints) override { constraints_ = constraints; }
  void SetResourceHandler(IResourceHandler* resources) override { resources_ = resources; }
  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override;
  void SetCoreUIHelper(IPrintCoreUI2* helper, POEMUIOBJ object) override;
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override;
  void SetDescription(CDeviceDescription_PlugIn* description) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  void SetPrivateDevmode(BYTE* private_devmode) override;

  HRESULT GetCurrentValue(const std::string& feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) override;
  HRESULT GetCurrentOptionInt(const char* feature, int& value) override;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT SetCurrentValue(const std::string& feature, const BYTE* data, DWORD size) override;
  HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) override;
  HRESULT SetCurrentOptionInt(const char* feature, int value) override;
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override;
  HRESULT SetOptionPair(const PRINT_FEATURE_OPTION& pair, DWORD* result) override;
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override;

  bool ChangeOptionIntInteractive(const std::string& feature, int value, ICstHandler* handler, HWND parent) override;
  bool ChangeOptionIntWithConstraints(const std::string& feature, int value, ICstHandler* handler,
                                      CCstMessageCreator* creator) override;
  bool ChangeOptionInteractive(const std::string& feature, const std::string& option, ICstHandler* handler,
                               HWND parent) override;
  bool ChangeOptionWithConstraints(const std::string& feature, const std::string& option, ICstHandler* handler,
                                   CCstMessageCreator* creator) override;
  bool SolveOptionChange(const std::string& feature, const std::string& option, ICstHandler* handler) override;

  HRESULT GetFeatureNames(std::vector<std::string>& names) override;
  HRESULT GetFeatureNameList(std::list<std::string>& names) override;
  HRESULT EnumFeatures(const char* const** features, DWORD* count) override;
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) override;
  HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) override;

  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetDescriptionAttribute(const char* keyword, CDDAttribute& out) override;
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override;
  HRESULT GetFeatureAttributeData(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                  DWORD* size) override;
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override;
  HRESULT GetOptionAttributeData(const char* feature, const char* option, const char* attribute, DWORD* type,
                                 const BYTE** data, DWORD* size) override;

  int GetFeatureTypeString(const std::string& feature) override;
  int GetFeatureType(const char* feature) override;
  int GetFeatureInputType(const std::string& feature) override;
  int GetInputType(const char* feature) override;
  DWORD HasOptionString(const std::string& feature, const std::string& option) override;
  DWORD HasOption(const char* feature, const char* option) override;
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override;
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override;
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name) override;
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override;

  std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() override;
  void ApplySettings(const std::map<std::string, std::string>& settings) override;
  HRESULT SaveSettings(HANDLE target, SettingsKind kind) override;
  void LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) override;
  void SetPrinterHandle(HANDLE printer) override;
  HANDLE GetPrinterHandle() override;
  bool GetLoadMark() override;

  HRESULT GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) override;
  HRESULT SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) override;
  DEVMODEW* GetPublicDevmode() override;
  HRESULT GetDeviceFonts(std::vector<std::string>& fonts) override;
  HRESULT GetSubstFontNameId(const std::string& font, std::vector<std::u16string>& names) override;
  HRESULT GetDeviceFontAttributeString(const char* font, const std::string& attribute,
                                       std::vector<std::string>& values) override;
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override;

  bool GetResourceDllList(std::list<std::string>& libraries) override;
  bool GetResourceDllName(const std::u16string& kind, std::u16string& library) override;
  bool EnumTopLevels(const std::string& list_name, std::list<std::string>& out) override;
  bool EnumTabs(const std::string& list_name, std::list<std::string>& out) override;
  bool CollectLayoutFeatures(const std::string& layout_item, std::list<std::string>& features, DWORD flags) override;
  bool EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order) override;
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override;
  bool GetLayoutFeature(const std::string& element, std::string& feature) override;
  bool GetLayoutFeatures(const std::string& element, std::list<std::string>& features) override;
  DWORD GetLayoutTypeID(const std::string& element) override;
  std::string GetLayoutAttrID(const std::string& element, const std::string& key) override;
  DWORD GetLayoutLevel(const std::string& element) override;

  bool GetFeaturesInfo(DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) override;
  bool GetAllFeaturesInfo(CCstFeaturesInfo** info) override;
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) override;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          CWhyCstInfo& why) override;
  bool FindFinalSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          CFinalSolutionsInfo& solutions) override;
  void RefreshFeaturesInfo() override;
  int GetConstraintKind(const char* feature) override;
  bool EvaluateMacro(const std::string& expression, const std::string& feature, std::vector<std::string>& out) override;

  HMODULE FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD language) override;
  void SetResourceFolder(const std::u16string& folder) override;
  bool GetString(UINT id, std::u16string& out) override;
  bool GetStringFor(CDeviceDescription_PlugIn* description, UINT id, std::u16string& out) override;
  bool LoadResourceString(const std::u16string& libraries, UINT id, std::u16string& out) override;

  IDeviceModelMgr* GetDeviceModelMgr() override { return manager_; }
  ICstHandler* GetConstraintHandler() override { return constraints_; }
  ILayoutHandler* GetLayoutHandler() override { return layout_; }
  IResourceHandler* GetResourceHandler() override { return resources_; }

  // The feature attribute's two values, a resource part and an image part;
  // an image part that names a constraint macro ("@...") becomes the
  // macro's first result (kept as it stands when the macro yields nothing).
  // Appends both; E_FAIL with fewer than two values.
  HRESULT ResolveFeatureImageAttribute(const std::string& feature, const std::string& attribute,
                                       std::vector<std::string>& values);
  // The option attribute's one value "key=image" (without "=" both are the
  // whole value), the image resolved as above; appends key and image.
  // E_FAIL unless exactly one value.
  HRESULT ResolveOptionImageAttribute(const std::string& feature, const std::string& option,
                                      const std::string& attribute, std::vector<std::string>& values);
  // Sends "%PSMemory" with the value to the core's user-interface helper:
  // the multi-string "%PSMemory", value, empty text (value length + 12
  // bytes) with SETOPTIONS_FLAG_KEEP_CONFLICT.  The core's answer; E_FAIL
  // without a helper.
  HRESULT SetPSMemory(const std::string& value, DWORD* result);

 private:
  // The library list of the "String" resources (empty without a layout
  // handler).
  std::u16string StringLibraryName();
  // The number lies within the feature's "*MinValue:" and "*MaxValue:" (a
  // limit the feature lacks does not restrict).
  bool IsInValueRange(const std::string& feature, int value);
  // The image part after macro resolution.
  std::string ResolveImage(const std::string& image);

  IDeviceModelMgr* manager_ = nullptr;
  ICstHandler* constraints_ = nullptr;
  ILayoutHandler* layout_ = nullptr;
  IResourceHandler* resources_ = nullptr;
  IPrintCoreUI2* core_ui_ = nullptr;
  POEMUIOBJ core_ui_object_ = nullptr;
};

}  // namespace Qvpf
