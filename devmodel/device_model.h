// The device models: each answers questions about features, options and
// attributes from one source, through the common base CDeviceModel.
//
//   kind 0  CDeviceModel_PlugIn    the system's own device description
//   kind 1  CDeviceModel_Gpd/_Ppd  the core driver's helper (GPD or PPD)
//   kind 2  CDeviceModel_public    the public fields of the DEVMODE
//
// Attribute answers are (type code, data pointer, size in bytes) with the
// codes of the core drivers' attribute data types (kADT_BOOL 1 ... kADT_RECT
// 9).  The data belongs to the answering model and stays valid while the model
// lives; callers never free it.  Keyword lists answered by EnumFeatures and
// EnumOptions likewise belong to the model (or to the description or core it
// reads).
#pragma once

#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "devmodel/settings_ids.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDDAttribute;

// Model kinds: the keys of the model container.
inline constexpr DWORD kModelPlugIn = 0;
inline constexpr DWORD kModelGpdPpd = 1;
inline constexpr DWORD kModelPublic = 2;

// The state QueryStoreFeature answers when no store holds the feature.
inline constexpr int kStoreFeatureAbsent = 3;

// The conversions the models use for keywords and DEVMODE texts: the C
// locale's multibyte code page, which the plug-ins set to the system's ANSI
// code page.  False when the text does not convert (a byte sequence that
// does not decode, a character the code page lacks).
bool LocaleMultiByteToWide(const char* text, std::u16string& out);
bool LocaleWideToMultiByte(const std::u16string& text, std::string& out);

class CDeviceModel {
 public:
  CDeviceModel() = default;
  CDeviceModel(const CDeviceModel&) = delete;
  CDeviceModel& operator=(const CDeviceModel&) = delete;
  virtual ~CDeviceModel() = default;

  // The base answers 0 (success, nothing written) unless noted.
  virtual HRESULT EnumFeatureNodes(std::vector<NodeHandle>& nodes);
  virtual HRESULT Reserved1();
  virtual HRESULT EnumFeatures(const char* const** features, DWORD* count);
  virtual HRESULT EnumOptionsOfNode(const NodeHandle* feature, const char* const** options, DWORD* count);
  virtual HRESULT EnumOptions(const char* feature, const char* const** options, DWORD* count);
  virtual HRESULT GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font);
  virtual HRESULT GetBinaryOption(const char* feature, BYTE* buffer, DWORD* size);
  virtual HRESULT GetOption(const char* feature, const char** option);
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option);
  virtual HRESULT SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font);
  virtual HRESULT SetBinaryOption(const char* feature, const BYTE* data, DWORD size);
  virtual HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result);
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair, DWORD* result);
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* pairs_written, DWORD* result);
  virtual HRESULT GetFeatureAttributeOfNode(const NodeHandle* feature, const char* attribute, DWORD* type,
                                            const BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size);
  virtual HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size);
  // `language` 0 is the user's UI language.
  virtual HRESULT GetOptionAttributeOfNode(const NodeHandle* feature, const char* option, const char* attribute,
                                           DWORD* type, const BYTE** data, DWORD* size, WORD language);
  virtual HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const BYTE** data, DWORD* size);
  virtual HRESULT Reserved2();
  // The attribute objects: the base answers E_FAIL.
  virtual HRESULT GetGlobalAttributeObject(const char* keyword, CDDAttribute& out);
  virtual HRESULT GetNodeAttributeObject(const NodeHandle* node, const char* keyword, CDDAttribute& out);
  virtual HRESULT GetFeatureAttributeObject(const char* feature, const char* keyword, CDDAttribute& out);
  virtual HRESULT GetOptionAttributeObjectOfNode(const NodeHandle* feature, const char* option, const char* keyword,
                                                 CDDAttribute& out);
  virtual HRESULT GetOptionAttributeObject(const char* feature, const char* option, const char* keyword,
                                           CDDAttribute& out);
  // Settings stores (the plug-in model's settings table): the base does
  // nothing and SaveSettings answers S_OK.
  virtual HRESULT SaveSettings(HANDLE printer, SettingsKind kind);
  virtual void LoadSettings(HANDLE printer, SettingsKind kind);
  // The sources: the base does nothing.
  virtual void SetPublicDevmode(DEVMODEW* devmode);
  virtual void AttachPrivateDevmode(BYTE* private_devmode);
  virtual void SetPsCoreHelper(IPrintCoreHelperPS* helper);
  virtual void SetUniCoreHelper(IPrintCoreHelperUni* helper);
  // Favourites: the options of the model's features as string values under
  // the favourite's subkey of the printer's per-user key.  The base does
  // nothing.  `reserved` is passed through unused.
  virtual void SaveOptionsToUserKey(HANDLE printer, std::u16string favorite, DWORD reserved);
  virtual void LoadOptionsFromUserKey(HANDLE printer, std::u16string favorite, DWORD reserved);
  // Device fonts: the base answers E_FAIL.
  virtual HRESULT EnumDeviceFonts(const char* const** fonts, DWORD* count);
  virtual HRESULT Reserved3();
  virtual HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                         DWORD* size);
  virtual HRESULT GetDeviceFontAttributeObject(const char* font, const char* keyword, CDDAttribute& out);
  // The state the settings store with that index records for the feature;
  // the base answers 3 (not held).
  virtual int QueryStoreFeature(SettingsStore store, const char* feature);
};

}  // namespace Qvpf
