// CFeature: the object that stands for one printer feature, known to the
// device-model manager by its keyword.  It answers the manager's keyword
// questions for that feature (options, current option, attributes) from the
// device models of the manager's container and passes changes on to them.
// What the base adds on the way:
//
// - a customised driver's customisation of the feature: a customised default
//   option ("*CustomizeFlag:" DefaultOption or NotChange, "*CustomizedDefault:",
//   decoded with the string codec when "*Security:" is "Encrypt") and the
//   NotChange lock that pins the feature to it;
// - the option list, filtered once by the constraint macro "@CM_" + keyword;
// - a test of the public devmode's field bits.
//
// Subclasses replace single operations; the operations from ReadFeatureAttribute
// on are the hooks they replace, callers outside the feature use the ones
// before them.  The manager creates, owns and deletes every feature object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "features/customize_state.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDDAttribute;
class CDeviceModel;
class CDeviceModelContainer;
class IDeviceModelMgr;

// The customisation of one feature.
class CFeatureCustomizeInfo {
 public:
  CFeatureCustomizeInfo() = default;
  virtual ~CFeatureCustomizeInfo() = default;

  CCustomizeState state;
  std::string flag_text;       // "*CustomizeFlag:" as the description gives it
  std::string default_option;  // the customised default option
};

class CFeature {
 public:
  // `keyword` is not owned: it points into text that the manager or the
  // description keeps alive.  Reads the customisation at once.
  CFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword, int model_kind,
           int need_option_update);
  CFeature(const CFeature&) = delete;
  CFeature& operator=(const CFeature&) = delete;
  virtual ~CFeature();

  // The filtered option list, built on first use and kept; `flags` are for
  // the subclasses.
  virtual HRESULT GetOptions(const char* const** options, DWORD* count, DWORD flags);
  virtual HRESULT GetOptionBuffer(BYTE* buffer, DWORD* size);
  // The current option; a locked feature answers its customised default.
  virtual HRESULT GetOption(const char** option);
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option);
  // A locked feature asked for another option (the first pair's): S_FALSE,
  // nothing written.
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* pairs_written, DWORD* result);
  // A locked feature: E_FAIL.
  virtual HRESULT SetOptionBuffer(const BYTE* data, DWORD size);
  virtual HRESULT SetOption(const char* option, DWORD* result);
  // The attribute with the customisation applied ("DefaultOption",
  // "*CustomizeFlag:", "*CustomizedDefault:", "*FactoryDefault:").
  virtual HRESULT GetFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureAttributeObject(const char* key, CDDAttribute& out);
  virtual HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                                     WORD language);
  virtual bool FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags);
  virtual HRESULT GetOptionAttributeObject(const char* option, const char* key, CDDAttribute& out);
  virtual int GetFeatureType();
  virtual int GetInputType();
  virtual const char* GetKeyword();
  // --- Hooks -----------------------------------------------------------------
  virtual HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT ReadOptionBuffer(BYTE* buffer, DWORD* size);
  virtual HRESULT ReadOption(const char** option);
  virtual HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option);
  virtual HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD count, DWORD* pairs_written, DWORD* result);
  virtual HRESULT WriteOptionBuffer(const BYTE* data, DWORD size);
  virtual HRESULT WriteOption(const char* option, DWORD* result);
  virtual HRESULT GetNeedOptionUpdate(DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureAttributeText(const char* name, const BYTE** data);
  virtual HRESULT LoadOptionList(const char* const** options, DWORD* count);
  // Keeps only the options that the macro "@CM_" + name lists, when the
  // macro can be evaluated.
  virtual HRESULT FilterOptionsByMacro(const char* name, std::vector<const char*>& options);
  // Fills `out` from the array through the macro "@CM_" + keyword.
  virtual HRESULT BuildOptionList(const char* const* options, DWORD count, std::vector<const char*>& out);
  // Whether the devmode's "DMFields" (through the public-devmode model) has
  // a bit of `mask`.
  virtual bool IsDevmodeFieldSet(const DEVMODEW* devmode, DWORD size, DWORD mask);

  // --- Not virtual -------------------------------------------------------------
  int GetModelKind() const { return model_kind_; }
  bool IsLocked() const { return customize_.state.IsLocked(); }
  bool HasCustomizedDefault() const { return customize_.state.HasCustomizedDefault(); }
  const CFeatureCustomizeInfo& GetCustomizeInfo() const { return customize_; }

 protected:
  // The container's model of this feature's kind, or null.
  CDeviceModel* Model() const;
  CDeviceModel* ModelOfKind(DWORD kind) const;
  CDeviceModelContainer* Container() const { return container_; }
  IDeviceModelMgr* Manager() const { return manager_; }
  // Asks each existing model, kind 0, 1 and 2 in turn, and stops at the first
  // S_OK; the last answer otherwise (E_FAIL without any model).
  template <class Ask>
  HRESULT AskAllModels(Ask&& ask) const;
  // Runs macro "@CM_" + name with an empty argument; false when it cannot
  // be evaluated.
  bool EvaluateOptionMacro(const std::string& name, std::vector<std::string>& listed) const;

 private:
  void LoadCustomizeInfo();

  CDeviceModelContainer* container_;
  const char* keyword_;
  int model_kind_;
  IDeviceModelMgr* manager_;
  std::vector<const char*> options_;
  std::int32_t need_option_update_;
  CFeatureCustomizeInfo customize_;
  DWORD customized_type_ = 0;
  DWORD customized_size_ = 0;
  std::string none_text_ = "None";
};

template <class Ask>
HRESULT CFeature::AskAllModels(Ask&& ask) const {
  HRESULT last = E_FAIL;
  for (DWORD kind = 0; kind <= 2; ++kind) {
    CDeviceModel* model = ModelOfKind(kind);
    if (!model) continue;
    last = ask(*model);
    if (last == S_OK) return S_OK;
  }
  return last;
}

}  // namespace Qvpf
