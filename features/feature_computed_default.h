// Plug-in features whose default option the description cannot know: it
// depends on the user's locale, the printer's pre-configuration, other
// settings, or whether the outside accounting component is installed; two
// features hold a binary value whose default is built at run time.
//
// Each class replaces the attribute reader for "DefaultOption" (the hook
// under GetFeatureAttribute), so the computed default is what the whole
// system sees as the feature's default: when the settings are reset, when a
// customisation falls back to "DefaultOption", and in the user interface.  A
// customised default option still takes precedence over it.  Every other
// attribute and operation is CFeature_PlugIn's.
//
// Defaults marked "once" are computed on first need and kept for the
// lifetime of the feature object: a change of locale, pre-configuration,
// "PDLKind" or resource library is seen only by a new device-model manager.
// The others follow the current settings at every read.  No failure is
// reported: what cannot be read gives the fallback text.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/data_folder.h"
#include "common/resource_handler.h"
#include "features/feature_plugin.h"

namespace Qvpf {

// "Units", "PerfectBindingUnits" (once): "Millimeter" when the user's
// measurement system is metric, else "Inches".
class CFeature_Units : public CFeature_PlugIn {
 public:
  CFeature_Units(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                 const NodeHandle& node);
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string default_;
};

// "RegionalPaperSetting" (once): the pre-configured default, else the regional
// paper record of the user's country, else "Legal13".
class CFeature_RegionalPaperSetting : public CFeature_PlugIn {
 public:
  CFeature_RegionalPaperSetting(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                const NodeHandle& node);
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string default_;
};

// "SwitchPaperSize" (once): likewise, with "Taiwan" when the country has no
// record.
class CFeature_SwitchPaperSize : public CFeature_PlugIn {
 public:
  CFeature_SwitchPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                           const NodeHandle& node);
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string default_;
};

// "TTOption" and, on a Unidrv core, "TrueTypeFont": on a printer whose
// "PDLKind" is "PCL", the pre-configured default of "TrueTypeFont" (once),
// else the locale's; otherwise the description's default.
class CFeature_TrueTypeFont : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  // Countries 7, 30 and 359: "Bitmap" for "TTOption", else "UseTrueTypeFont";
  // any other (or an unknown) country: "SubDev", else
  // "UseTrueTypeFontReplacePrinterFont".
  virtual std::string GetLocaleDefaultOption();

 private:
  std::string default_;
};

// "FoldingBookletFinishingCrease": "Crease" when "TriFoldOutputTray" and
// "BookletTray" are "False" and "TwosidedTrimmer" is "TrueWithCreaser", else
// "FoldingBookletFinishing".
class CFeature_FoldingBookletFinishingCrease : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  virtual const char* GetCreaseDefaultOption();
};

// "wmPreviewInColor": "Off" when "ColorSwitch" is "Mono" or "OutputColor" is
// "Gray", else "On".
class CFeature_PreviewInColor : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
};

// "AccountingSystem": the description's default while the feature set
// ("pfsst_FeatureSet") is unknown, or is "QV" with the accounting component
// installed; otherwise the fallback "Standard".  The description lookup's
// result code stands either way.
class CFeature_AccountingSystem : public CFeature_PlugIn {
 public:
  CFeature_AccountingSystem(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                            const NodeHandle& node, std::string fallback);
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string fallback_;
};

// "FormFolder" (once): the form-data folder as UTF-8 text.
class CFeature_FormFolder : public CFeature_PlugIn {
 public:
  CFeature_FormFolder(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                      const NodeHandle& node);
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;

 private:
  std::string default_;
};

// "wmLogfont": a LOGFONTW kept as 184 hexadecimal digits.  An empty value (no
// character but "0", or all-zero bytes) stands for the default font, which is
// built once from the string library (21090 the character set, 50109 the
// face name): height 72, weight 400, proof quality.
class CFeature_LogFont : public CFeature_PlugIn {
 public:
  static constexpr DWORD kValueSize = sizeof(LOGFONTW);  // 92

  CFeature_LogFont(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                   const NodeHandle& node);
  ~CFeature_LogFont() override;

  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;
  // A buffer under 92 bytes (or none) gets E_OUTOFMEMORY with 92 in `*size`:
  // the default font needs all of them.
  HRESULT ReadOptionBuffer(BYTE* buffer, DWORD* size) override;
  HRESULT WriteOptionBuffer(const BYTE* data, DWORD size) override;

  // The default font record and its hexadecimal text.
  const LOGFONTW& DefaultFont();
  const std::string& DefaultText();

 private:
  void BuildDefault();

  bool built_ = false;
  LOGFONTW default_font_{};
  std::string default_text_;
  std::unique_ptr<CResourceHandler> resources_;
};

// "SpecialPagesSummary": a binary value whose size is the count in its
// "*DataType:" (8283 without one); its default is that many zero bytes.
class CFeature_SpecialPageSummary : public CFeature_PlugIn {
 public:
  static constexpr DWORD kDefaultValueSize = 8283;

  CFeature_SpecialPageSummary(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                              const NodeHandle& node);
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  DWORD GetValueSize() const { return static_cast<DWORD>(default_block_.size()); }

 private:
  std::vector<BYTE> default_block_;
};

// The pre-configured default of a feature: the option the printer's
// pre-configuration file gives it at the default level, else at the
// enforced level; false when it gives none.
bool FindPreConfiguredDefault(IDeviceModelMgr* manager, const std::string& feature, std::string& option);

// The argument of GetDataFolderPath for a description: a resource handler
// over its source folder, the description and the sub-folder string id.
void CreateModelResourceHandler(DataFolderSpec& spec, CDeviceDescription_PlugIn* description, UINT string_id);
void DestroyModelResourceHandler(DataFolderSpec& spec);

// The outside accounting component: {A42E2D77-C774-403C-9057-756A67FAE5BA}
// asked for {EA44CD26-6251-4777-ACC6-F5999F6F2857}.
inline constexpr CLSID kAccountingComponentClsid = {
    0xA42E2D77, 0xC774, 0x403C, {0x90, 0x57, 0x75, 0x6A, 0x67, 0xFA, 0xE5, 0xBA}};
inline constexpr IID kAccountingComponentIid = {
    0xEA44CD26, 0x6251, 0x4777, {0xAC, 0xC6, 0xF5, 0x99, 0x9F, 0x6F, 0x28, 0x57}};
// Whether the accounting component can be created in process.  The probe
// runs on a worker thread of its own (which initialises COM for itself),
// waited for at most 60000 ms; it runs once per process and every later call
// answers its result at once.  A probe that did not finish in time answers
// false, and its late result touches nothing of the caller's.
bool ProbeAccountingComponent();
inline constexpr DWORD kAccountingProbeTimeout = 60000;

}  // namespace Qvpf
