// The plug-in device model (kind 0): the features that the system's own
// device description declares, answered from the description, the settings
// table (current options) and the string resource libraries (texts the
// description names by reference, "RESDLL.<option>.<id>").
//
// Every computed answer (display names, register names, pictures, resolved
// strings, watermark texts, the fixed page-size values) is made once per key
// and kept in the model's cache; texts the model makes otherwise are
// interned.  So every answered pointer stays valid while the model lives.
// Plain values point into the description's own text.
//
// Cache keys: "*%*" feature "*%*" option "*%*" attribute "*%*", with
// "<language suffix>*%*" after the attribute for a language other than 0
// (an empty suffix reads "_1033"); a missing part leaves its place empty:
// "*%*Stapling*%*Off*%*DisplayName*%*_1041*%*", "*%*Stapling*%**%*DisplayName*%*".
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "devmodel/data_cache.h"
#include "devmodel/dd_attribute.h"
#include "devmodel/device_model.h"

namespace Qvpf {

class CPrinterDriverSettings;

// The three outputs of an attribute answer; `type` may be null where an
// operation says so.
struct AttributeOut {
  DWORD* type = nullptr;
  const BYTE** data = nullptr;
  DWORD* size = nullptr;
};

class CDeviceModel_PlugIn : public CDeviceModel {
 public:
  // Throws std::invalid_argument("CDeviceModel_PlugIn") for a null description.
  CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, BYTE* private_devmode, HANDLE printer);
  ~CDeviceModel_PlugIn() override;

  // --- CDeviceModel -------------------------------------------------------
  HRESULT EnumFeatureNodes(std::vector<NodeHandle>& nodes) override;
  // Both outputs required (E_INVALIDARG); E_FAIL when the description fails.
  HRESULT EnumFeatures(const char* const** features, DWORD* count) override;
  HRESULT EnumOptionsOfNode(const NodeHandle* feature, const char* const** options, DWORD* count) override;
  // Null or unknown feature: E_FAIL.
  HRESULT EnumOptions(const char* feature, const char* const** options, DWORD* count) override;
  // The current options live in the settings table.
  HRESULT GetBinaryOption(const char* feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetOption(const char* feature, const char** option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override;
  HRESULT SetBinaryOption(const char* feature, const BYTE* data, DWORD size) override;
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // With resolve-conflicts and a count other than 1: E_FAIL; otherwise only
  // the first pair is set.
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT GetFeatureAttributeOfNode(const NodeHandle* feature, const char* attribute, DWORD* type, const BYTE** data,
                                    DWORD* size) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  // "ColorDevice" (BOOL of *ColorDevice:), "Product" (binary of *Product:),
  // any other name: the top-level key spelled as given.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttributeOfNode(const NodeHandle* feature, const char* option, const char* attribute, DWORD* type,
                                   const BYTE** data, DWORD* size, WORD language) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  HRESULT GetGlobalAttributeObject(const char* keyword, CDDAttribute& out) override;
  HRESULT GetNodeAttributeObject(const NodeHandle* node, const char* keyword, CDDAttribute& out) override;
  HRESULT GetFeatureAttributeObject(const char* feature, const char* keyword, CDDAttribute& out) override;
  HRESULT GetOptionAttributeObjectOfNode(const NodeHandle* feature, const char* option, const char* keyword,
                                         CDDAttribute& out) override;
  HRESULT GetOptionAttributeObject(const char* feature, const char* option, const char* keyword,
                                   CDDAttribute& out) override;
  // S_OK when the settings table saved, else E_FAIL.
  HRESULT SaveSettings(HANDLE printer, SettingsKind kind) override;
  void LoadSettings(HANDLE printer, SettingsKind kind) override;
  void AttachPrivateDevmode(BYTE* private_devmode) override;
  HRESULT EnumDeviceFonts(const char* const** fonts, DWORD* count) override;
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override;
  HRESULT GetDeviceFontAttributeObject(const char* font, const char* keyword, CDDAttribute& out) override;
  int QueryStoreFeature(SettingsStore store, const char* feature) override;

  // --- The model's own operations ------------------------------------------
  virtual HRESULT GetWatermarkListOptionAttribute(const NodeHandle* feature, const char* option, const char* attribute,
                                                  const AttributeOut& out);
  // Texts of entries: the value (as stored, references resolved) or the
  // localised text (UTF-16, language 0) of the first child with the key.
  virtual HRESULT GetGlobalValue(const char* keyword, const char** text, DWORD* size);
  virtual HRESULT GetEntryText(const NodeHandle* entry, const char* keyword, const WCHAR** text, DWORD* size);
  virtual HRESULT GetEntryValue(const NodeHandle* entry, const char* keyword, const char** text, DWORD* size);
  virtual HRESULT GetOptionText(const NodeHandle* feature, const char* option, const char* keyword, const WCHAR** text,
                                DWORD* size, WORD language);
  virtual HRESULT GetOptionValue(const NodeHandle* feature, const char* option, const char* keyword, const char** text,
                                 DWORD* size);
  virtual HRESULT GetOptionValueByKeywords(const char* feature, const char* option, const char* keyword,
                                           const char** text, DWORD* size);
  // BOOL (one byte): 0 for the texts "FALSE" and "False", else 1.
  virtual HRESULT GetBoolAttribute(const NodeHandle* entry, const char* keyword, const AttributeOut& out);
  // Binary: the value without its terminator.
  virtual HRESULT GetBinaryAttribute(const NodeHandle* entry, const char* keyword, const AttributeOut& out);
  // Names: "*rcNameID:", else "*Name:"; "unknown" when there is neither.
  virtual HRESULT GetFeatureDisplayName(const NodeHandle* feature, const AttributeOut& out);
  virtual HRESULT GetOptionDisplayName(const NodeHandle* feature, const char* option, const AttributeOut& out,
                                       WORD language);
  virtual HRESULT GetOptionRegisterName(const NodeHandle* feature, const char* option, const AttributeOut& out,
                                        WORD language);
  // "*DefaultOption:", else the first "*Option:".
  virtual HRESULT GetDefaultOption(const NodeHandle* feature, const AttributeOut& out);
  // The fixed answers of "PageSize" (thousandths of a millimetre, A4).
  virtual HRESULT GetCustomImageableArea(const char* feature, const char* option, const AttributeOut& out);
  virtual HRESULT GetCustomPaperDimension(const char* feature, const char* option, const AttributeOut& out);
  virtual HRESULT GetHWMargins(const char* feature, const char* option, const AttributeOut& out);
  virtual HRESULT GetMaxMediaHeight(const char* feature, const char* option, const AttributeOut& out);
  virtual HRESULT GetMaxMediaWidth(const char* feature, const char* option, const AttributeOut& out);
  // Pictures: "<library list>=<id>" of a reference "<feature>.<option>.<id>".
  virtual HRESULT GetFeatureBitmap(const NodeHandle* feature, const char* attribute, const AttributeOut& out);
  virtual HRESULT GetOptionBitmap(const NodeHandle* feature, const char* option, const char* attribute,
                                  const AttributeOut& out);
  virtual HRESULT GetAttributeObject(const NodeHandle* entry, const char* keyword, CDDAttribute& out);
  // The localised text of the first child with the key (type 6); a resource
  // reference is loaded in `language`.  The answer is kept by the model.
  virtual HRESULT GetLocalizedValue(const NodeHandle* entry, const char* keyword, const AttributeOut& out,
                                    WORD language);
  // The value of the first child with the key (type 5); a value holding
  // "RESDLL.StringRes." is the string it names, as UTF-8.
  virtual HRESULT GetAttributeValue(const NodeHandle* entry, const char* keyword, const AttributeOut& out);
  virtual HRESULT LoadFeatureName(const NodeHandle* feature, const AttributeOut& out);
  virtual HRESULT LoadOptionName(const NodeHandle* feature, const char* option, const AttributeOut& out, WORD language);
  virtual HRESULT LoadOptionRegisterName(const NodeHandle* feature, const char* option, const AttributeOut& out,
                                         WORD language);
  virtual HRESULT LoadFeatureBitmap(const NodeHandle* feature, const char* attribute, const AttributeOut& out);
  virtual HRESULT LoadOptionBitmap(const NodeHandle* feature, const char* option, const char* attribute,
                                   const AttributeOut& out);
  // "*" + name + ":"; empty for null.
  virtual std::string MakeKeyword(const char* name);
  virtual std::string MakeCacheKey(const char* feature, const char* option, const char* attribute, WORD language);
  virtual bool ParseResourceReference(const char* value, std::u16string& libraries, DWORD& id);
  virtual HRESULT GetDeviceFontText(const char* font, const char* keyword, const WCHAR** text, DWORD* size);
  virtual HRESULT LoadDeviceFontName(const char* font, const AttributeOut& out);
  // The UTF-16 form of a UTF-8 text, kept for the model's lifetime.
  virtual const WCHAR* InternText(const char* text);

  HRESULT GetDeviceFontDisplayName(const char* font, const AttributeOut& out);

  CDeviceDescription_PlugIn* GetDescription() const { return description_; }
  CPrinterDriverSettings* GetSettings() const { return settings_.get(); }
  CResourceHandler* GetResources() const { return resources_.get(); }
  const CDataCache& GetCache() const { return cache_; }

 private:
  // The feature's keyword (the value of its entry), or null.
  const char* FeatureKeyword(const NodeHandle* feature);
  // The entry of a feature, option or font by its keyword.
  HRESULT FindFeature(const char* feature, NodeHandle* out);
  HRESULT FindOption(const NodeHandle* feature, const char* option, NodeHandle* out);
  HRESULT FindFont(const char* font, NodeHandle* out);
  // Answers a cached entry; false on a miss.
  bool AnswerCached(const std::string& key, const AttributeOut& out);
  // Caches a copy of the bytes and answers it.
  void CacheAndAnswer(const std::string& key, DWORD type, const void* data, DWORD size, const AttributeOut& out);
  // The wide text kept for the model's lifetime, answered as type 6.
  void AnswerWide(const std::u16string& text, const AttributeOut& out);
  const std::u16string& InternWide(const std::u16string& text);
  // The localised text (UTF-16) of the first child with the key.
  HRESULT LocalizedText(const NodeHandle* entry, const char* keyword, WORD language, std::u16string& text);
  // The stored picture reference turned into "<libraries>=<id>".
  HRESULT PictureText(const NodeHandle* entry, const char* attribute, std::string& text);
  HRESULT FixedPageSizeAnswer(const char* feature, const char* option, const char* attribute, DWORD type,
                              const void* data, DWORD size, const AttributeOut& out);

  CDeviceDescription_PlugIn* description_;
  std::unique_ptr<CPrinterDriverSettings> settings_;
  std::unique_ptr<CResourceHandler> resources_;
  CDataCache cache_;
  std::set<std::u16string> interned_;  // node-based: the characters never move
};

}  // namespace Qvpf
