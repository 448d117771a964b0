// The devmode handler's steps for customised drivers: the customised
// defaults pushed through the core driver into a DEVMODE.
#include <string>
#include <vector>

#include "common/number_text.h"
#include "devmodel/dm_lite_access.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/customize_state.h"
#include "settings/customize_info.h"
#include "settings/devmode_handler.h"
#include "settings/modify_devmode.h"

namespace Qvpf {
namespace {

std::string FirstValue(const std::vector<std::string>& values) { return values.empty() ? std::string() : values[0]; }

// The first "*DdmMap:" value of the feature's option, empty without one.
std::string DdmMapOf(CDMLiteAccess* accessor, const std::string& feature, const std::string& option) {
  std::vector<std::string> values;
  if (FAILED(accessor->GetOptionAttribute(feature, option, "*DdmMap:", values))) return {};
  return FirstValue(values);
}

// The resolution a customised resolution option stands for; 0 for "Auto"
// (nothing to write), -1 for an option of no resolution.
int ResolutionOf(const std::string& option, bool postscript) {
  // The comparison is exact and the two cores spell the options differently: "DPI600" counts only
  // for PostScript, "dpi600" only otherwise. "Auto" is known only outside PostScript, where it
  // gives 0; under PostScript it gives -1 like any unknown text.
  if (postscript) {
    if (option == "DPI600") return 600;
    if (option == "DPI1200") return 1200;
    return -1;
  }
  if (option == "dpi200") return 200;
  if (option == "dpi300") return 300;
  if (option == "dpi600") return 600;
  if (option == "dpi1200") return 1200;
  if (option == "Auto") return 0;
  return -1;
}

}  // namespace

// Sets one option through the core driver's helper. Callers compare the result with S_OK exactly,
// so any other success code counts as a refusal for them and starts their fallback.
HRESULT CDevmodeHandler::SetCoreOption(IPrintCoreHelper* core, DEVMODEW* devmode, const std::string& feature,
                                       const std::string& option) {
  if (!core) return E_FAIL;
  // The core is told the whole block, public part plus driver-extra bytes: 220 + 1000 gives 1220.
  // Without a DEVMODE the size is 0.
  const DWORD size = devmode ? DWORD{devmode->dmSize} + devmode->dmDriverExtra : 0;
  // The pair only points into the two strings, so both must stay alive until the call returns.
  const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
  DWORD written = 0;
  DWORD result = 0;
  return plat::GuardCoreCall([&] { return core->SetOptions(devmode, size, TRUE, &pair, 1, &written, &result); });
}

// On a fresh section a customised default is enough; afterwards only a locked feature counts. This
// is what lets a user's change to an unlocked feature survive later merges.
bool CDevmodeHandler::IsCustomizedFeature(const std::string& feature, CDMLiteAccess* accessor, bool fresh) {
  CCustomizeInfo info(accessor);
  return fresh ? info.HasCustomizedDefault(feature) : info.IsLocked(feature);
}

// Looks up the customised option, translates feature and option to the core's names through the
// keyword maps, and offers them to the core. True also means that there was nothing to do; false
// means that the choice could not be stored, or that it has no fallback in the plug-in's own
// features.
bool CDevmodeHandler::ApplyCustomizedDefault(CDMLiteAccess* accessor, const std::string& requested,
                                             IPrintCoreHelper* core, bool fresh, bool postscript_list) {
  if (!accessor) return false;
  const bool postscript = GetPostScriptFlag() != 0;
  // Outside PostScript the paper source is looked up under another feature name; the keyword map
  // read below then supplies the core's name for it.
  const std::string feature = !postscript && requested == "InputBin" ? "DefaultSource" : requested;
  if (!IsCustomizedFeature(feature, accessor, fresh)) return true;
  std::optional<std::string> option = CCustomizeInfo(accessor).GetCustomizedDefault(feature);
  if (!option) return false;

  const char* map_key = postscript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  std::vector<std::string> values;
  accessor->GetFeatureAttribute(feature, map_key, values);
  std::string core_feature = FirstValue(values);
  values.clear();
  accessor->GetOptionAttribute(feature, *option, map_key, values);
  std::string core_option = FirstValue(values);
  if (postscript && feature == "MultipleUp") {
    core_feature = "%PagePerSheet";
    const std::string pages = DdmMapOf(accessor, feature, *option);
    if (!pages.empty()) {
      DWORD number = 0;
      // A map text that parses is passed on as a plain decimal number; any other text goes to the
      // core unchanged.
      core_option = ParseUnsignedDecimal(pages, &number) ? std::to_string(number) : pages;
    }
  } else if (postscript && feature == "InputBin") {
    core_feature = "InputSlot";
  }
  // An option without a keyword map entry goes to the core under its own name.
  if (core_option.empty()) core_option = *option;

  if (SetCoreOption(core, accessor->GetPublicDevmode(), core_feature, core_option) == S_OK) return true;
  // The core refused the option: the plug-in's own feature keeps the choice.
  if (core_feature == "InputBin") {
    // For the paper source the plug-in's feature takes the mapped number, where there is one,
    // instead of the option's name.
    const std::string number = DdmMapOf(accessor, feature, *option);
    if (!number.empty()) option = number;
  }
  // These features get no fallback value in the plug-in's section: the refusal is reported to the
  // caller and nothing is written.
  if (feature == "PaperType" || core_feature == "InputSlot" || postscript_list) return false;
  return accessor->SetValue(feature, *option) == S_OK;
}

bool CDevmodeHandler::ApplyCustomizedResolution(CDMLiteAccess* accessor, bool fresh) {
  if (!accessor) return false;
  const bool postscript = GetPostScriptFlag() != 0;
  const std::string feature = postscript ? "Resolution" : "DriverResolution";
  std::string current;
  // An uncustomised resolution and an unreadable current value both count as nothing to do, not as
  // a failure.
  if (!IsCustomizedFeature(feature, accessor, fresh) || FAILED(accessor->GetValue(feature, current))) return true;
  const int resolution = ResolutionOf(current, postscript);
  if (resolution == 0) return true;
  if (resolution < 0) return false;
  // Both fields are written before the results are combined, so a failure of the first does not
  // skip the second. "dpi600" puts 600 into each.
  const bool quality = accessor->SetIntValue("PrintQuality", resolution) == S_OK;
  const bool y_resolution = accessor->SetIntValue("YResolution", resolution) == S_OK;
  return quality && y_resolution;
}

// Runs the feature list that fits the section's state, then the PostScript or the other extras.
// The result is false if any step failed, but a failed step does not stop those after it.
bool CDevmodeHandler::ApplyCustomizedDefaultsToCore(CDMLiteAccess* accessor, IPrintCoreHelper* core, bool fresh) {
  bool ok = true;
  const auto push = [&](const auto& list, bool postscript_list) {
    // The compound assignment evaluates its right side even when ok is already false; a
    // short-circuiting && would skip the remaining features after the first failure.
    for (const char* feature : list) ok &= ApplyCustomizedDefault(accessor, feature, core, fresh, postscript_list);
  };
  if (fresh) {
    push(kCustomizeFirstUseFeatures, false);
  } else {
    push(kCustomizeLockedFeatures, false);
  }
  if (GetPostScriptFlag()) {
    push(kCustomizePostScriptDocumentFeatures, true);
    ok &= ApplyCustomizedResolution(accessor, fresh);
  } else {
    ok &= ApplyCustomizedResolution(accessor, fresh);
    if (IsCustomizedFeature("TrueTypeFont", accessor, fresh)) {
      // The font choice does not go through the core here: it is carried over to the TTOption
      // feature instead.
      ok &= CModifyDevmode(nullptr, accessor).SyncTrueTypeOption("TTOption");
    }
  }
  return ok;
}

// Outside PostScript, puts the customised paper source into the DEVMODE, but only while tray
// selection is left to the application. A missing state or option ends the step as a success
// without a change.
bool CDevmodeHandler::ApplyCustomizedPaperSource(DEVMODEW* devmode, CDMLiteAccess* accessor, IPrintCoreHelper* core,
                                                 bool fresh) {
  if (GetPostScriptFlag() || !accessor) return true;
  std::string method;
  if (FAILED(accessor->GetValue("PaperTraySelectionMethod", method)) || method != "Application") return true;
  CCustomizeInfo info(accessor);
  CCustomizeState state;
  if (!info.GetCustomizeState("InputBin", state)) return true;
  // A locked source is applied at every merge, an unlocked customised default only to a fresh
  // section.
  if (!state.IsLocked() && !(fresh && state.HasCustomizedDefault())) return true;
  const std::optional<std::string> option = info.GetCustomizedDefault("InputBin");
  if (!option) return true;
  if (SetCoreOption(core, devmode, "InputBin", *option) == S_OK) return true;
  DWORD number = 0;
  // After the core's refusal the plug-in's InputBin takes the option's mapped number. An option
  // without a usable number cannot be stored, so the step fails.
  if (!ParseUnsignedDecimal(DdmMapOf(accessor, "InputBin", *option), &number)) return false;
  return accessor->SetIntValue("InputBin", static_cast<int>(number)) == S_OK;
}

bool CDevmodeHandler::ApplyCustomizedDefaults(DEVMODEW* devmode, BYTE* section, IPrintCoreHelper* core) {
  bool decided = false;
  CDriverCustomizeInfo driver(nullptr, nullptr, printer_);
  // Leaves early only when the answer "not customised" is definite. While it is undecided, the
  // accessor's own check below has the last word.
  if (!driver.IsCustomized(&decided) && decided) return true;
  CDMLiteAccess* accessor = PointAccessor(devmode, ReadableSection(devmode, section, true), core, false);
  if (!accessor->IsCustomizedDriver()) return true;
  // Passing false for fresh limits this to locked features, whatever the section's pending flag
  // says.
  bool result = ApplyCustomizedDefaultsToCore(accessor, core, false);
  if (!GetPostScriptFlag()) result = ApplyCustomizedPaperSource(devmode, accessor, core, false);
  return result;
}

// Sets the customised printer features through the model manager instead of a DEVMODE, and only
// for PostScript. Features without a customised default or lock are passed over.
bool CDevmodeHandler::ApplyCustomizedPrinterDefaults(IDeviceModelMgr* manager) {
  if (!GetPostScriptFlag() || !manager) return true;
  bool decided = false;
  CDriverCustomizeInfo driver(nullptr, nullptr, printer_);
  if (!driver.IsCustomized(&decided) && decided) return true;
  CCustomizeInfo info(manager);
  bool last = true;
  for (const char* feature : kCustomizePostScriptPrinterFeatures) {
    if (!info.HasCustomizedDefault(feature) && !info.IsLocked(feature)) continue;
    const std::optional<std::string> option = info.GetCustomizedDefault(feature);
    if (!option) continue;
    // Overwritten at each option set, so the result tells how the last one went; it stays true
    // when none was set.
    last = SUCCEEDED(manager->SetOptionString(feature, *option));
  }
  return last;
}

}  // namespace Qvpf
