#include "features/feature_derived.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/printer_data.h"
#include "common/user_registry.h"
#include "constraints/constraint_macro.h"
#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_info.h"
#include "features/preconfig_info.h"

namespace Qvpf {
namespace {

bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

// The manager's current option of the feature, when it can be read.
bool Current(IDeviceModelMgr* manager, const char* feature, std::string& option) {
  return manager && manager->GetOptionString(feature, option) == S_OK;
}

bool CurrentIs(IDeviceModelMgr* manager, const char* feature, const char* wanted) {
  std::string option;
  return Current(manager, feature, option) && option == wanted;
}

bool CurrentIsOneOf(IDeviceModelMgr* manager, const char* feature, std::initializer_list<const char*> wanted) {
  std::string option;
  if (!Current(manager, feature, option)) return false;
  return std::any_of(wanted.begin(), wanted.end(), [&](const char* w) { return option == w; });
}

// Readable and not `none`.
bool CurrentIsNot(IDeviceModelMgr* manager, const char* feature, const char* none) {
  std::string option;
  return Current(manager, feature, option) && option != none;
}

constexpr char16_t kDontShowAgainKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";
constexpr char16_t kMarkerSuffix[] = u"IsInitialized";

}  // namespace

// ---------------------------------------------------------------------------
// CFeature_InputBin
// ---------------------------------------------------------------------------
bool CFeature_InputBin::PostScriptCore() const { return Container() && !Container()->IsGpd(); }

const char* CFeature_InputBin::BinOfSlot(const std::string& slot) {
  std::vector<std::string> ruled_out;
  if (Manager()) {
    EvaluateConstraintMacro(Manager()->GetDescription(), Manager(), "@CM_InputBin_CannotSelectWhen_HCFTray", "InputBin",
                            ruled_out);
  }
  for (const auto& [bin, core_slot] : GetOptionMap()) {
    if (core_slot != slot) continue;
    if (std::find(ruled_out.begin(), ruled_out.end(), bin) != ruled_out.end()) continue;
    return bin.c_str();
  }
  return nullptr;
}

bool CFeature_InputBin::IsInputSlotConsistent(const char* option) {
  std::string slot;
  if (!Current(Manager(), "InputSlot", slot)) return true;
  std::string mapped;
  return !MapOptionToCore(option, mapped) || mapped == slot;
}

bool CFeature_InputBin::IsInputSlotConsistentInDevmode(const DEVMODEW* devmode, DWORD size, const char* option) {
  const char* slot = nullptr;
  if (!Manager() || Manager()->GetOptionFromDevmode(devmode, size, "InputSlot", &slot) != S_OK || !slot) return true;
  std::string mapped;
  return !MapOptionToCore(option, mapped) || mapped == slot;
}

void CFeature_InputBin::SyncFromInputSlot(const char** option) {
  std::string slot;
  if (!option || !Current(Manager(), "InputSlot", slot)) return;
  if (const char* bin = BinOfSlot(slot)) {
    *option = bin;
    DWORD result = 0;
    WriteOption(bin, &result);
    return;
  }
  SyncInputSlot(*option);
}

void CFeature_InputBin::SyncFromInputSlotInDevmode(DEVMODEW* devmode, DWORD size, const char** option) {
  const char* slot = nullptr;
  if (!option || !Manager() || Manager()->GetOptionFromDevmode(devmode, size, "InputSlot", &slot) != S_OK || !slot) {
    return;
  }
  if (const char* bin = BinOfSlot(slot)) {
    const PRINT_FEATURE_OPTION pair{GetKeyword(), bin};
    DWORD written = 0;
    DWORD result = 0;
    WriteOptions(devmode, size, FALSE, &pair, 1, &written, &result);
    return;
  }
  SyncInputSlotInDevmode(devmode, size, *option);
}

void CFeature_InputBin::SyncInputSlot(const char* option) {
  std::string slot;
  if (Manager() && MapOptionToCore(option, slot)) Manager()->SetOptionString("InputSlot", slot);
}

void CFeature_InputBin::SyncInputSlotInDevmode(DEVMODEW* devmode, DWORD size, const char* option) {
  std::string slot;
  if (Manager() && MapOptionToCore(option, slot))
    Manager()->SetOptionInDevmode(devmode, size, "InputSlot", slot.c_str());
}

HRESULT CFeature_InputBin::ReadOption(const char** option) {
  if (const HRESULT hr = CFeature_PlugIn::ReadOption(option); hr != S_OK) return hr;
  if (!PostScriptCore() || !option) return S_OK;
  if (!IsInputSlotConsistent(*option)) SyncFromInputSlot(option);
  return S_OK;
}

HRESULT CFeature_InputBin::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option); hr != S_OK) return hr;
  if (!PostScriptCore() || !option) return S_OK;
  if (!IsInputSlotConsistentInDevmode(devmode, size, *option)) {
    // The slot of the devmode decides, and the devmode is brought in step.
    SyncFromInputSlotInDevmode(const_cast<DEVMODEW*>(devmode), size, option);
  }
  return S_OK;
}

HRESULT CFeature_InputBin::WriteOption(const char* option, DWORD* result) {
  if (const HRESULT hr = CFeature_PlugIn::WriteOption(option, result); hr != S_OK) return hr;
  if (PostScriptCore()) SyncInputSlot(option);
  return S_OK;
}

HRESULT CFeature_InputBin::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                        DWORD* result) {
  if (const HRESULT hr =
          CFeature_PlugIn::WriteOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
      hr != S_OK) {
    return hr;
  }
  if (PostScriptCore() && pairs && count != 0) SyncInputSlotInDevmode(devmode, size, pairs[0].pszOption);
  return S_OK;
}

// ---------------------------------------------------------------------------
// CFeature_DefaultSource
// ---------------------------------------------------------------------------
CFeature_DefaultSource::CFeature_DefaultSource(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                               const char* keyword, const NodeHandle& node, const char* source_keyword)
    : CFeature_PlugIn(manager, container, keyword, node, 0) {
  if (source_keyword) std::strncpy(source_keyword_.data(), source_keyword, source_keyword_.size() - 1);
}

bool CFeature_DefaultSource::AsksFormSource(const DEVMODEW* devmode, DWORD size) {
  if (!devmode) return false;
  constexpr DWORD kEnd = offsetof(DEVMODEW, dmDefaultSource) + sizeof(devmode->dmDefaultSource);
  // The field must lie within the DEVMODE (and the size given, if any).
  if ((size != 0 && size < kEnd) || devmode->dmSize < kEnd) return false;
  return devmode->dmDefaultSource == kFormSource;
}

HRESULT CFeature_DefaultSource::ReadOption(const char** option) {
  if (option && Manager() && AsksFormSource(Manager()->GetPublicDevmode(), 0)) {
    *option = source_keyword_.data();
    return S_OK;
  }
  return CFeature_PlugIn::ReadOption(option);
}

HRESULT CFeature_DefaultSource::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const DEVMODEW* asked = devmode;
  DWORD asked_size = size;
  if (!asked && Manager()) {
    asked = Manager()->GetPublicDevmode();
    asked_size = 0;
  }
  if (option && AsksFormSource(asked, asked_size)) {
    *option = source_keyword_.data();
    return S_OK;
  }
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

// ---------------------------------------------------------------------------
// CFeature_WarningDisplaying
// ---------------------------------------------------------------------------
HRESULT CFeature_WarningDisplaying::ReadOption(const char** option) {
  if (!option) return E_INVALIDARG;
  std::u16string id;
  if (!Manager() || !GetPrinterId(Manager()->GetPrinterHandle(), &id)) return E_FAIL;
  CCurrentUserRegAccess shell(kDontShowAgainKey);
  std::u16string text;
  if (shell.ReadString(id + kMarkerSuffix, text)) {
    *option = shell.ReadString(id, text) ? "NotShow" : "Show";
    DWORD result = 0;
    CFeature::WriteOption(*option, &result);
    return S_OK;
  }
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (ReadFeatureAttribute("DefaultOption", &type, &data, &size) == S_OK && data) {
    *option = reinterpret_cast<const char*>(data);
  }
  return S_OK;
}

HRESULT CFeature_WarningDisplaying::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  return ReadOption(option);
}

HRESULT CFeature_WarningDisplaying::WriteOption(const char* option, DWORD* result) {
  if (!option) return E_INVALIDARG;
  std::u16string id;
  if (!Manager() || !GetPrinterId(Manager()->GetPrinterHandle(), &id)) return E_FAIL;
  std::u16string printer_key;
  if (GetPrinterUserKeyPath(Manager()->GetPrinterHandle(), printer_key) &&
      CCurrentUserRegAccess(printer_key).KeyExists()) {
    CCurrentUserRegAccess shell(kDontShowAgainKey);
    if (Is(option, "Show")) {
      shell.DeleteValue(id);
    } else {
      shell.WriteString(id, u"no");
    }
    std::u16string marker;
    if (!shell.ReadString(id + kMarkerSuffix, marker) || marker != u"On") shell.WriteString(id + kMarkerSuffix, u"On");
  }
  return CFeature::WriteOption(option, result);
}

HRESULT CFeature_WarningDisplaying::WriteOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                                                 DWORD*, DWORD* result) {
  if (!pairs || count == 0) return E_INVALIDARG;
  return WriteOption(pairs[0].pszOption, result);
}

// ---------------------------------------------------------------------------
// CFeature_FunctionSettings
// ---------------------------------------------------------------------------
const char* CFeature_FunctionSettings::GetFinishingSummary() {
  IDeviceModelMgr* m = Manager();
  const bool offset = CurrentIsNot(m, "OffsetStacking", "None");
  const bool punch = CurrentIsNot(m, "PunchHoleInMenu", "None");
  const bool z_fold = CurrentIs(m, "ZFoldHalfSheet", "On");
  if (offset) {
    if (punch && z_fold) return "FS_ZFold_Punch_Offset";
    if (punch) return "FS_Punch_Offset";
    if (z_fold) return "FS_ZFold_Offset";
    return "FS_Offset";
  }
  if (punch) return "FS_Punch";
  if (CurrentIsNot(m, "StapleInMenu", "Off")) return "FS_Staple";
  if (CurrentIs(m, "FoldingType", "BiFoldAndStapleMultiple")) return "FS_SaddleStaple";
  if (CurrentIsOneOf(m, "FoldingType",
                     {"BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldSingle", "BiFoldMutiple"})) {
    return "FS_BiFold";
  }
  if (CurrentIsOneOf(m, "FoldingType",
                     {"CTriFoldSingleInside", "CTriFoldSingleOutside", "CTriFoldSingle", "ZTriFoldSingle",
                      "ZTriFoldSingleInside", "ZTriFoldSingleOutside"})) {
    return "FS_CFold";
  }
  if (z_fold) return "FS_ZFold";
  if ((CurrentIs(m, "AddFrontCover", "On") && CurrentIs(m, "FrontCoverTray", "Interposer")) ||
      (CurrentIs(m, "AddBackCover", "On") && CurrentIs(m, "BackCoverTray", "Interposer")) ||
      (CurrentIs(m, "InsertSeparators", "True") && CurrentIs(m, "SeparatorTray", "Interposer"))) {
    return "FS_Interposer";
  }
  if (CurrentIsNot(m, "Stacker", "False")) return "FS_HCStacker";
  return "FS_Default";
}

HRESULT CFeature_FunctionSettings::ReadOption(const char** option) {
  if (!option) return E_INVALIDARG;
  *option = GetFinishingSummary();
  return S_OK;
}

// ---------------------------------------------------------------------------
// CFeature_SpecifyZoomValue
// ---------------------------------------------------------------------------
HRESULT CFeature_SpecifyZoomValue::ReadZoomValue(const char** option) {
  if (!option) return E_INVALIDARG;
  std::string paper;
  std::string output;
  if (!Current(Manager(), "PaperSize", paper) || !Current(Manager(), "OutputPaperSize", output)) return E_FAIL;
  const unsigned percent = ComputeFitScalePercent(Manager(), paper, output);
  // 0 means no size was known; five digits do not fit the value's text.
  if (percent == 0 || percent > 9999) return E_FAIL;
  std::snprintf(zoom_text_.data(), zoom_text_.size(), "%u", percent);
  *option = zoom_text_.data();
  return S_OK;
}

HRESULT CFeature_SpecifyZoomValue::ReadOption(const char** option) {
  if (CurrentIs(Manager(), "ApplicationZoom", "Off")) return ReadZoomValue(option);
  return CFeature_PlugIn::ReadOption(option);
}

HRESULT CFeature_SpecifyZoomValue::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (CurrentIs(Manager(), "ApplicationZoom", "Off")) return ReadZoomValue(option);
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

// ---------------------------------------------------------------------------
// CFeature_IndependentScaling
// ---------------------------------------------------------------------------
HRESULT CFeature_IndependentScaling::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  CPreConfigInfo preconfig(Manager() ? Manager()->GetPrinterHandle() : nullptr);
  if (IsPreConfigDisplayShown(preconfig, GetKeyword() ? GetKeyword() : "")) {
    return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  }
  if (!option) return E_INVALIDARG;
  *option = "Off";
  return S_OK;
}

HRESULT CFeature_IndependentScaling::ReadOption(const char** option) {
  return ReadOptionFromDevmode(nullptr, 0, option);
}

// ---------------------------------------------------------------------------
// CFeature_MarginShiftPosition, CFeature_DualColorMode
// ---------------------------------------------------------------------------
HRESULT CFeature_MarginShiftPosition::GetOption(const char** option) { return ReadOption(option); }

HRESULT CFeature_MarginShiftPosition::SetOption(const char* option, DWORD* result) {
  return WriteOption(option, result);
}

HRESULT CFeature_DualColorMode::GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                                                   DWORD* size, WORD language) {
  if (Is(name, "DisplayName") && (Is(option, "LightNess") || Is(option, "Saturation")) &&
      CurrentIs(Manager(), "OutputColor", "DualColorRed")) {
    const char* shown = Is(option, "LightNess") ? "LightNess_DualColorRed" : "Saturation_DualColorRed";
    return CFeature_PlugIn::GetOptionAttribute(shown, name, type, data, size, 0);
  }
  return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
}

}  // namespace Qvpf
