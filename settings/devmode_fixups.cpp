// The devmode handler's steps after a merge: first-use defaults of a fresh
// section and the mirror refresh (user-interface plug-in), and the
// pre-configured device-mode rules (rendering plug-in).
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/printer_info.h"
#include "devmodel/device_model.h"
#include "devmodel/device_model_plugin.h"
#include "devmodel/dm_lite_access.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/preconfig_dme.h"
#include "features/preconfig_info.h"
#include "settings/devmode_handler.h"
#include "settings/model_helpers.h"
#include "settings/modify_devmode.h"
#include "settings/private_devmode.h"

namespace Qvpf {
namespace {

constexpr std::size_t kPendingDefaults = offsetof(PrivateDevmodeHeader, pending_defaults);
constexpr std::size_t kLetterRegion = offsetof(PrivateDevmodeHeader, letter_region);
// The offset just past a field: the field may be touched only when dmSize reaches it, since a
// DEVMODE of an older layout can end earlier. For dmYResolution, at offset 96 with two bytes, the
// limit is 98.
constexpr std::size_t kIcmIntentEnd = offsetof(DEVMODEW, dmICMIntent) + sizeof(DWORD);
constexpr std::size_t kMediaTypeEnd = offsetof(DEVMODEW, dmMediaType) + sizeof(DWORD);
constexpr std::size_t kColorEnd = offsetof(DEVMODEW, dmColor) + sizeof(SHORT);
constexpr std::size_t kYResolutionEnd = offsetof(DEVMODEW, dmYResolution) + sizeof(SHORT);
// Media types of the DEVMODE start at DMMEDIA_USER (256) + 257; a
// "*DdmMap:" number n stands for 513 + n.
constexpr DWORD kMediaTypeBase = 513;

}  // namespace

CPreConfigInfo& CDevmodeHandler::PreConfigOptions() {
  // Created on first use and then kept, so the duplex and the TrueType step ask the same object.
  if (!preconfig_options_) preconfig_options_ = std::make_unique<CPreConfigInfo>(printer_);
  return *preconfig_options_;
}

// ---------------------------------------------------------------------------
// After the user-interface plug-in's merge
// ---------------------------------------------------------------------------
HRESULT CDevmodeHandler::ApplyPreConfigDuplex(DEVMODEW* devmode, IPrintCoreHelper* core) {
  std::string duplex;
  // No preset and the preset "None" both leave the DEVMODE's duplex setting as it is.
  if (!PreConfigOptions().FindDefaultOption("Duplex", duplex) || duplex == "None") return S_OK;
  const bool postscript = GetPostScriptFlag() != 0;
  std::string option;
  if (duplex == "DuplexLongEdge") {
    option = postscript ? "DuplexNoTumble" : "VERTICAL";
  } else if (duplex == "DuplexShortEdge") {
    option = postscript ? "DuplexTumble" : "HORIZONTAL";
  } else {
    // Only the two edge names can be translated; any other preset is an error and nothing is set.
    return E_FAIL;
  }
  return SetCoreOption(core, devmode, "Duplex", option);
}

// Picks the TrueType handling of a new section. Any stronger source wins and ends the step without
// a change: a page language other than PCL, a customised font feature, or a pre-configured default
// or enforced option.
HRESULT CDevmodeHandler::ApplyFirstUseTrueType(DEVMODEW* devmode, const BYTE* given) {
  BYTE* section = ReadableSection(devmode, const_cast<BYTE*>(given), true);
  // The handler has a single accessor, so this points the same object that FixUpAfterMerge holds
  // at the section again. The null core has no effect once the accessor exists.
  CDMLiteAccess* accessor = PointAccessor(devmode, section, nullptr, true);
  std::string pdl;
  if (FAILED(accessor->GetValue("PDLKind", pdl)) || pdl != "PCL") return S_OK;
  const bool fresh = section && section[kPendingDefaults] != 0;
  if (accessor->IsCustomizedDriver() && IsCustomizedFeature("TrueTypeFont", accessor, fresh)) return S_OK;
  std::string preset;
  // Only whether a preset exists matters here; its text is not used.
  if (PreConfigOptions().FindDefaultOption("TrueTypeFont", preset) ||
      PreConfigOptions().FindEnforcedOption("TrueTypeFont", preset)) {
    return S_OK;
  }
  return accessor->SetValue("TTOption", UsesBitmapTrueType() ? "Bitmap" : "SubDev");
}

// Works from the weakest source to the strongest: first-use defaults, then customised defaults,
// which may overwrite them, then the mirror fields derived from the result. Results of the single
// steps are dropped, so one refusal does not keep the others from running.
void CDevmodeHandler::FixUpAfterMerge(DEVMODEW* devmode, BYTE* given, IPrintCoreHelper* core) {
  Description();
  // A section inside an application's DEVMODE is read only within it.
  BYTE* section = ReadableSection(devmode, given, true);
  CDMLiteAccess* accessor = PointAccessor(devmode, section, core, true);
  const bool postscript = GetPostScriptFlag() != 0;
  // Taken once at the start and handed on, because it decides both the first-use block and which
  // customised defaults apply.
  const bool fresh = section && section[kPendingDefaults] != 0;
  if (fresh) {
    // The region byte was stamped when the section was created; only the value 1 selects Letter.
    SetCoreOption(core, devmode, postscript ? "PageSize" : "PaperSize", section[kLetterRegion] == 1 ? "Letter" : "A4");
    ApplyPreConfigDuplex(devmode, core);
    ApplyFirstUseTrueType(devmode, section);
    if (postscript) {
      SetCoreOption(core, devmode, "%MetafileSpooling", "False");
    } else if (devmode && devmode->dmSize >= kIcmIntentEnd) {
      devmode->dmICMIntent = DMICM_SATURATE;
    }
  }
  if (accessor->IsCustomizedDriver()) {
    // The customised defaults must not change which fields the DEVMODE
    // claims.
    const bool has_fields = devmode && devmode->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
    const DWORD fields = has_fields ? devmode->dmFields : 0;
    ApplyCustomizedDefaultsToCore(accessor, core, fresh);
    if (!postscript) ApplyCustomizedPaperSource(devmode, accessor, core, fresh);
    if (has_fields) devmode->dmFields = fields;
  }
  CModifyDevmode mirror(nullptr, accessor);
  if (postscript) {
    mirror.UpdateCollateField(core, printer_);
  } else {
    mirror.UpdateIcmMethod();
    mirror.UpdateZoomField();
  }
  // Cleared last, since ApplyFirstUseTrueType reads the byte again from the section. From then on
  // a merge no longer counts as the first use, so the user's own changes are not reset.
  if (section) section[kPendingDefaults] = 0;
}

// ---------------------------------------------------------------------------
// After the rendering plug-in's merge
// ---------------------------------------------------------------------------
bool CDevmodeHandler::IsDevmodeEmulationOn(CDeviceModel& model) {
  // An option that is set decides alone, even when it is not "On". The feature's default from the
  // description is asked only when there is none.
  const char* option = nullptr;
  if (model.GetOption("DevmodeEmulation", &option) == S_OK && option) return std::string(option) == "On";
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (model.GetFeatureAttribute("DevmodeEmulation", "DefaultOption", &type, &data, &size) != S_OK || !data ||
      type != kADT_ASCII) {
    return false;
  }
  return std::string(reinterpret_cast<const char*>(data)) == "On";
}

HRESULT CDevmodeHandler::ApplyPreConfigResolution(DEVMODEW* devmode) {
  SHORT mode = 0;
  if (GetPreConfigMode(PreConfigRecord(), kDmeResolution, &mode) != kPreConfigOk) return E_FAIL;
  // Any mode but 0 leaves the resolution as it stands in the DEVMODE.
  if (mode != 0) return S_OK;
  // The user's own default DEVMODE keeps the resolution.
  PrinterInfoHolder info(printer_, 9);
  if (!info.Load() || !info.Info()) return E_FAIL;
  const DEVMODEW* user = info.As<PRINTER_INFO_9W>()->pDevMode;
  if (user && devmode && user->dmSize >= kYResolutionEnd && devmode->dmSize >= kYResolutionEnd) {
    devmode->dmPrintQuality = user->dmPrintQuality;
    devmode->dmYResolution = user->dmYResolution;
  }
  return S_OK;
}

HRESULT CDevmodeHandler::ApplyPreConfigColor(CDeviceModel& model, const DEVMODEW* input) {
  const PreConfigDmeData* preconfig = PreConfigRecord();
  if (!preconfig || !input || input->dmSize < kColorEnd) return E_FAIL;
  const SHORT mode = preconfig->kinds[kDmeColor].mode;
  if (mode == 0) return S_OK;
  // Judged by the input DEVMODE, not by the output. A colour input gives "Auto" in mode 2 and
  // "Color" in any other mode but 0; everything else gives "Gray".
  const char* option = input->dmColor == DMCOLOR_COLOR ? (mode == 2 ? "Auto" : "Color") : "Gray";
  const PRINT_FEATURE_OPTION pair{"OutputColor", option};
  DWORD result = 0;
  return SUCCEEDED(model.SetOption(&pair, &result)) ? S_OK : E_FAIL;
}

// Finds the option of the bypass paper type whose mapped number belongs to the DEVMODE's media
// type and sets it in the model. Without a match it succeeds and leaves the model alone.
HRESULT CDevmodeHandler::ApplyPreConfigMediaType(CDeviceModel& model, const DEVMODEW* devmode) {
  SHORT mode = 0;
  if (GetPreConfigMode(PreConfigRecord(), kDmeMedia, &mode) != kPreConfigOk) return E_FAIL;
  if (mode == 0) return S_OK;
  CDeviceDescription_PlugIn* description = Description();
  const char* const* options = nullptr;
  DWORD count = 0;
  if (!description || !devmode || devmode->dmSize < kMediaTypeEnd ||
      FAILED(model.EnumOptions("BypassPaperType", &options, &count)) || (count != 0 && !options)) {
    return E_FAIL;
  }
  NodeHandle feature;
  if (description->FindByKeyValue(nullptr, &feature, "*Feature:", "BypassPaperType") != S_OK) return E_FAIL;
  for (DWORD i = 0; i < count; ++i) {
    if (!options[i]) continue;
    NodeHandle option;
    NodeHandle map;
    DWORD number = 0;
    if (description->FindByKeyValue(&feature, &option, "*Option:", options[i]) != S_OK ||
        description->FindByKey(&option, &map, "*DdmMap:", 0) != S_OK ||
        !ParseUnsignedDecimal(description->GetNodeValue(&map), &number) ||
        std::uint64_t{number} + kMediaTypeBase != devmode->dmMediaType) {
      continue;
    }
    const PRINT_FEATURE_OPTION pair{"BypassPaperType", options[i]};
    DWORD result = 0;
    return SUCCEEDED(model.SetOption(&pair, &result)) ? S_OK : E_FAIL;
  }
  return S_OK;
}

// Applies the pre-configuration record to the output DEVMODE and to the model behind the output
// section. Without a record or its section, or with emulation off, it succeeds and changes nothing
// in the public DEVMODE.
HRESULT CDevmodeHandler::ApplyPreConfiguration(const OEMDMPARAM* param) {
  if (!param) return E_FAIL;
  const PreConfigDmeData* preconfig = PreConfigRecord();
  if (!preconfig || preconfig->section_present != 1) return S_OK;
  CDeviceDescription_PlugIn* description = Description();
  if (!description) return E_FAIL;
  std::unique_ptr<CDeviceModel_PlugIn> model;
  try {
    // The model works on the output section itself. A section or description it rejects arrives as
    // an exception, which is turned into a result code here.
    model = std::make_unique<CDeviceModel_PlugIn>(description, static_cast<BYTE*>(param->pOEMDMOut), printer_);
  } catch (const std::invalid_argument&) {
    return E_FAIL;
  }
  model->LoadSettings(printer_, SettingsKind::DeviceProperties);
  if (!IsDevmodeEmulationOn(*model)) return S_OK;

  DEVMODEW* out = param->pPublicDMOut;
  // The order matters: the field mask is computed from dmFields and dmCollate as this call leaves
  // them, and the media type step below relies on the new mask.
  if (ApplyPreConfigToDevmode(preconfig, out) != kPreConfigOk) return E_FAIL;
  DWORD fields = 0;
  if (ComputePreConfigFieldMask(preconfig, out->dmFields, out->dmCollate, &fields) != kPreConfigOk) {
    return E_FAIL;
  }
  out->dmFields = fields;
  if (ApplyPreConfigResolution(out) == E_FAIL) return E_FAIL;
  if (ApplyPreConfigColor(*model, param->pPublicDMIn) == E_FAIL) return E_FAIL;
  // The media type is looked at only when the mask just computed claims that field.
  if (out->dmFields & DM_MEDIATYPE) return ApplyPreConfigMediaType(*model, out);
  return S_OK;
}

}  // namespace Qvpf
