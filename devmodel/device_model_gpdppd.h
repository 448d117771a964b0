// The core-driver models (kind 1): the features of the core driver's GPD
// (CDeviceModel_Gpd over IPrintCoreHelperUni) or PPD (CDeviceModel_Ppd over
// IPrintCoreHelperPS), answered by the core driver's helper.
//
// The helper is not owned and no reference is taken: the core driver keeps
// it alive while it calls the plug-in.  Every call into it is guarded: an
// access violation inside the core driver (plat::StructuredException with
// code EXCEPTION_ACCESS_VIOLATION, see platform/printcore.h) makes the
// operation answer E_FAIL; any other structured exception passes on.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devmodel/device_model.h"

namespace Qvpf {

class CDeviceModel_GpdPpd : public CDeviceModel {
 public:
  explicit CDeviceModel_GpdPpd(IPrintCoreHelper* helper) : helper_(helper) {}
  ~CDeviceModel_GpdPpd() override;

  // Each answers E_FAIL when no helper is stored, else the core driver's
  // answer.
  HRESULT EnumFeatures(const char* const** features, DWORD* count) override;
  HRESULT EnumOptions(const char* feature, const char* const** options, DWORD* count) override;
  HRESULT GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) override;
  HRESULT SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) override;
  // The core driver's current settings (no devmode).
  HRESULT GetOption(const char* feature, const char** option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override;
  // One pair into the core driver's current settings, conflicts resolved.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override = 0;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override = 0;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override = 0;
  // The document features' options (GetDocumentFeatureNames) under the
  // favourite's subkey.
  void SaveOptionsToUserKey(HANDLE printer, std::u16string favorite, DWORD reserved) override;
  void LoadOptionsFromUserKey(HANDLE printer, std::u16string favorite, DWORD reserved) override;

  // The features that favourites store: the core features without the
  // public-devmode keywords and without the installable options
  // ("OpenGroupType" "InstallableOptions").  False when the core cannot
  // list its features.
  virtual bool GetDocumentFeatureNames(std::vector<std::string>& names);

  IPrintCoreHelper* GetHelper() const { return helper_; }

 protected:
  // Runs a call into the core driver under the guard.
  template <class Call>
  HRESULT Guarded(Call&& call) {
    if (!helper_) return E_FAIL;
    return plat::GuardCoreCall(std::forward<Call>(call));
  }
  // Wide text the model made, kept for the model's lifetime.
  const std::u16string& MakeText(const std::u16string& text) { return *made_texts_.insert(text).first; }

  IPrintCoreHelper* helper_;

 private:
  std::set<std::u16string> made_texts_;
};

class CDeviceModel_Gpd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Gpd(IPrintCoreHelperUni* helper) : CDeviceModel_GpdPpd(helper) {}

  // The Unidrv core answers no attributes: E_FAIL.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override { helper_ = helper; }
};

class CDeviceModel_Ppd : public CDeviceModel_GpdPpd {
 public:
  explicit CDeviceModel_Ppd(IPrintCoreHelperPS* helper) : CDeviceModel_GpdPpd(helper) {}

  // "DisplayName" of a private keyword (one beginning with "%") is the
  // keyword itself as wide text (type 6), without asking the core driver;
  // for an option, the option keyword.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override { helper_ = helper; }

 private:
  IPrintCoreHelperPS* Helper() const { return static_cast<IPrintCoreHelperPS*>(helper_); }
  // The private keyword's own text as the answer; false when it is not one
  // or does not convert.
  bool AnswerOwnKeyword(const char* tested, const char* answered, const char* attribute, DWORD* type, const BYTE** data,
                        DWORD* size);
};

}  // namespace Qvpf
