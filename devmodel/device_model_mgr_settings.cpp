// The settings operations of CDeviceModelMgr: saving and loading stores,
// resets after a load, constraint checks and the final solutions of a job.
#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <stdexcept>

#include "constraints/cst_handler.h"
#include "constraints/cst_output_bin.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/layout_handler.h"
#include "features/form.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"

namespace Qvpf {
namespace {

// Moves printer settings between their stores and the live option values, then brings those values
// in line with defaults and constraint rules. A load fills the models first, then resets the
// system, customized or temporary features that the settings kind calls for, and only then
// switches the current store. Constraint work shares one handler, created on first need from the
// printer's description and kept in constraint_handler_. The final solutions of a job build on
// both: they reload the settings, adjust the output bin and binding sizes, then write what the
// rules require into the options.
struct SystemFeatureRow {
  const char* keyword;
  // Consulted only on an upgrade, to ask the plug-in model for the state of the value in this
  // store; printer initialization resets by keyword alone.
  SettingsStore store;
};
constexpr std::array<SystemFeatureRow, 7> kSystemFeatures = {{
    {"AccountingSystem", SettingsStore::PrinterData},
    {"Saxen_IF_Version", SettingsStore::PrinterData},
    {"JobMon_IF_Version", SettingsStore::PrinterData},
    {"wmLogfont", SettingsStore::NonDevmode},
    {"FormFolder", SettingsStore::NonDevmode},
    {"RegionalPaperSetting", SettingsStore::UserDeviceOptions},
    {"SwitchPaperSize", SettingsStore::UserDeviceOptions},
}};

constexpr std::array<const char*, 4> kSpecialPageFeatures = {"SPPaperSize", "SPPaperSize2nd", "wmPreviewPaperSize",
                                                             "Units"};

// The sizes of perfect binding, in the order they are checked, and the tab
// that shows them with the rest of the binding settings.
constexpr std::array<const char*, 3> kPerfectBindingSizes = {"FinishingSize", "BodyPaperSize", "CoverPaperSize"};
constexpr const char* kPerfectBindingTab = "TAB_T018_PerfectBinding";

// The description the process holds for the printer, or null.
CDeviceDescription_PlugIn* PrinterDescription(HANDLE printer) {
  // The lookup throws for a printer it does not accept; turning that into null lets callers treat
  // it as an ordinary failure.
  try {
    return CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
}

}  // namespace

// The result comes from the plug-in model alone: E_FAIL without one. For a favorite, the public
// and core models also write their options to the user key under the favorite's name, and are
// skipped if SettingName cannot be read.
HRESULT CDeviceModelMgr::SaveSettings(HANDLE target, SettingsKind kind) {
  if (kind == SettingsKind::Favorite) {
    std::u16string name;
    if (SUCCEEDED(GetOptionW("SettingName", name))) {
      if (CDeviceModel* model = container_.GetModel(kModelPublic)) model->SaveOptionsToUserKey(target, name, 0);
      if (CDeviceModel* model = CoreModel()) model->SaveOptionsToUserKey(target, name, 0);
    }
  }
  CDeviceModel* plugin = PlugInModel();
  return plugin ? plugin->SaveSettings(target, kind) : E_FAIL;
}

void CDeviceModelMgr::LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) {
  if (kind == SettingsKind::Favorite) {
    std::u16string name;
    if (SUCCEEDED(GetOptionW("SettingName", name))) {
      if (CDeviceModel* model = container_.GetModel(kModelPublic)) model->LoadOptionsFromUserKey(target, name, 0);
      if (CDeviceModel* model = CoreModel()) model->LoadOptionsFromUserKey(target, name, 0);
    }
  }
  if (CDeviceModel* plugin = PlugInModel()) plugin->LoadSettings(target, kind);
  // Must follow the loads, because the resets overwrite loaded values that may not be carried
  // over. It runs even when there is no plug-in model.
  PrepareStore(kind, reset_special_pages);
  if (mark) settings_loaded_ = true;
  SetCurrentStore(kind);
}

void CDeviceModelMgr::PrepareStore(SettingsKind kind, bool reset_special_pages) {
  SyncSystemFeatures(kind, reset_special_pages);
  // The system features above are handled for every driver; the resets below concern customized
  // drivers only. Initialization and upgrade reset every feature with a customized default, other
  // kinds only the temporary ones.
  if (!customized_driver_) return;
  if (kind == SettingsKind::PrinterInitialization || kind == SettingsKind::Upgrade) {
    ResetCustomizedFeatures();
  } else {
    ResetTemporaryFeatures();
  }
}

// Initialization resets all seven system features. An upgrade always resets the two interface
// versions and keeps another value only if its store reports a state other than 0 or absent. For
// other kinds the table is left alone, and the special page features are reset on request or for
// the three kinds tested at the end.
void CDeviceModelMgr::SyncSystemFeatures(SettingsKind kind, bool reset_special_pages) {
  if (kind == SettingsKind::PrinterInitialization) {
    for (const SystemFeatureRow& row : kSystemFeatures) ResetToDefaultOption(row.keyword);
    return;
  }
  if (kind == SettingsKind::Upgrade) {
    CDeviceModel* plugin = PlugInModel();
    for (const SystemFeatureRow& row : kSystemFeatures) {
      const std::string keyword = row.keyword;
      if (keyword == "Saxen_IF_Version" || keyword == "JobMon_IF_Version") {
        ResetToDefaultOption(keyword);
        continue;
      }
      // The load leaves the values to be read on first use: read the value
      // first, so that its state says where it came from.
      const char* current = nullptr;
      if (plugin) plugin->GetOption(row.keyword, &current);
      // Without a plug-in model the state counts as absent, so the feature falls back to its
      // default. For example, FormFolder with state 0 is reset, while any other state except
      // absent leaves it as loaded.
      const int state = plugin ? plugin->QueryStoreFeature(row.store, row.keyword) : kStoreFeatureAbsent;
      if (state == 0 || state == kStoreFeatureAbsent) ResetToDefaultOption(keyword);
    }
    return;
  }
  if (reset_special_pages || kind == SettingsKind::PrintingDefaults || kind == SettingsKind::PrintingPreferences ||
      kind == SettingsKind::DocumentProperties) {
    for (const char* keyword : kSpecialPageFeatures) ResetToDefaultOption(keyword);
  }
}

// Returns a copy of the keys, so the reset loops do not iterate over features_ while options
// change, and sorting gives them a fixed order.
std::vector<std::string> CDeviceModelMgr::SortedFeatureKeywords() const {
  std::vector<std::string> keywords;
  keywords.reserve(features_.size());
  for (const auto& entry : features_) keywords.emplace_back(entry.first);
  std::sort(keywords.begin(), keywords.end());
  return keywords;
}

void CDeviceModelMgr::ResetCustomizedFeatures() {
  for (const std::string& keyword : SortedFeatureKeywords()) ResetIfCustomized(keyword);
}

void CDeviceModelMgr::ResetTemporaryFeatures() {
  for (const std::string& keyword : SortedFeatureKeywords()) {
    std::vector<std::string> values;
    if (GetFeatureAttributeValues(keyword.c_str(), "*OEMDataType:", values) != S_OK || values.empty()) continue;
    // WarningDisplaying keeps its value even when its data type is TEMPORARY. The others are reset
    // only if they also have a customized default.
    if (values.front() == "TEMPORARY" && keyword != "WarningDisplaying") ResetIfCustomized(keyword);
  }
}

bool CDeviceModelMgr::ResetIfCustomized(const std::string& feature) {
  CCustomizeInfo customize(this);
  if (!customize.HasCustomizedDefault(feature)) return false;
  ResetToDefaultOption(feature);
  return true;
}

void CDeviceModelMgr::ResetToDefaultOption(const std::string& feature) {
  CFeature* object = FindFeature(feature);
  if (!object) return;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (object->GetFeatureAttribute("DefaultOption", &type, &data, &size) != S_OK || !data) return;
  // A binary default (a font record, a summary block) is a value, not text.
  if (type == kADT_BINARY) {
    object->SetOptionBuffer(data, size);
    return;
  }
  const char* text = reinterpret_cast<const char*>(data);
  // The attribute may fill its buffer without a terminating zero, so size bounds the scan. Four
  // bytes holding "A4" and two zeros give "A4"; two bytes holding just "A4" give the same.
  SetOptionString(feature, std::string(text, strnlen(text, size)));
}

bool CDeviceModelMgr::IsDevmodeEmulation() {
  std::string option;
  // Only a successful read of "Off" switches emulation off; an option that cannot be read leaves
  // the decision to the preconfigured form_db_mode.
  const bool off = SUCCEEDED(GetOptionString("DevmodeEmulation", option)) && option == "Off";
  const PreConfigDmeData* dme = preconfig_ ? preconfig_->GetDmeData() : nullptr;
  return !off && dme && dme->form_db_mode == 1;
}

std::unique_ptr<CCstHandler> CDeviceModelMgr::CreateConstraintHandler(CDeviceDescription_PlugIn* description) {
  return CCstHandler::Create(description, this);
}

std::unique_ptr<ICstHandler> CDeviceModelMgr::CreateOutputBinHandler(CCstHandler* handler) {
  return std::make_unique<CCstHandler_OutputBin>(handler, this);
}

bool CDeviceModelMgr::EnsureConstraintHandler() {
  if (constraint_handler_) return true;
  return EnsureConstraintHandler(PrinterDescription(printer_));
}

// An existing handler wins and the description passed in is then ignored. To build one from
// another description, the current handler must first be released.
bool CDeviceModelMgr::EnsureConstraintHandler(CDeviceDescription_PlugIn* description) {
  if (constraint_handler_) return true;
  if (!description) return false;
  constraint_handler_ = CreateConstraintHandler(description);
  return constraint_handler_ != nullptr;
}

std::unique_ptr<CCstHandler> CDeviceModelMgr::ReleaseConstraintHandler() { return std::move(constraint_handler_); }

// Destroys the handler held before, so pointers obtained from it must no longer be in use.
// Adopting null makes the next EnsureConstraintHandler create a new one.
void CDeviceModelMgr::AdoptConstraintHandler(std::unique_ptr<CCstHandler> handler) {
  constraint_handler_ = std::move(handler);
}

bool CDeviceModelMgr::CheckConstraints() {
  if (!EnsureConstraintHandler()) return false;
  constraint_handler_->RefreshFeaturesInfo();
  return true;
}

bool CDeviceModelMgr::IsFeatureEnabled(const char* feature) {
  // A feature counts as enabled when no handler can be created. A handler that already exists is
  // used without a refresh; CheckConstraints is the call that refreshes it.
  if (!constraint_handler_ && !CheckConstraints()) return true;
  return constraint_handler_->GetConstraintKind(feature) < kConstraintDimout;
}

bool CDeviceModelMgr::RunFinalSolutions() {
  // Passes false for mark, so this reload does not itself set settings_loaded_.
  LoadSettings(printer_, SettingsKind::NoPropertySheet, false, false);
  if (IsFinalSolutionsBlocked()) return false;
  CFinalSolutionsInfo solutions;
  if (!CollectFinalSolutions(solutions)) return false;
  return ApplySolutionSettings(solutions);
}

bool CDeviceModelMgr::CollectFinalSolutions(CFinalSolutionsInfo& solutions) {
  CDeviceDescription_PlugIn* description = PrinterDescription(printer_);
  if (!description || !EnsureConstraintHandler(description)) return false;

  // The output bin the finisher and tray rules require: at most one change;
  // more than one cannot be applied, and nothing is.
  if (std::unique_ptr<ICstHandler> output_bin = CreateOutputBinHandler(constraint_handler_.get())) {
    CFinalSolutionsInfo change;
    output_bin->FindSolutions(nullptr, 0, std::string(), std::string(), change);
    if (change.Size() > 1) return false;
    if (change.Size() == 1) SetOptionString(change.GetSolutions()[0].first, change.GetSolutions()[0].second);
  }

  std::string perfect_binding;
  if (SUCCEEDED(GetOptionString("EnablePerfectBinding", perfect_binding)) && perfect_binding == "True") {
    CheckPerfectBindingSizes(description);
  }

  // What the rules require when printing starts.
  constraint_handler_->FindSolutions(nullptr, 0, "Printing", "START", solutions);
  return true;
}

void CDeviceModelMgr::CheckPerfectBindingSizes(CDeviceDescription_PlugIn* description) {
  CLayoutHandler layout;
  layout.Initialize(description, this);
  CDataMgr data(this, constraint_handler_.get(), &layout);
  // The size lists hold the forms: read them anew.
  if (CForm* forms = CForm::GetInstance(this)) forms->Reload();

  bool invalid = false;
  for (const char* feature : kPerfectBindingSizes) {
    if (!IsCurrentOptionListed(&data, feature)) {
      invalid = true;
      break;
    }
  }
  // Entered only if all three sizes are listed. If BodyPaperSize is missing from its list, the
  // first loop stops at the second entry and no constraint marks are queried.
  for (std::size_t i = 0; !invalid && i < kPerfectBindingSizes.size(); ++i) {
    invalid = IsCurrentOptionMarkedByConstraint(&data, kPerfectBindingSizes[i]);
  }
  if (!invalid) return;

  // Every feature of the binding layout goes back to its default: those the
  // tab names itself, then those of every item below it.
  std::list<std::string> features;
  try {
    data.CollectLayoutFeatures(kPerfectBindingTab, features, 0);
  } catch (const std::invalid_argument&) {
    return;  // a description without the binding tab has no layout to reset
  }
  for (const std::string& feature : features) ApplyDefaultOption(&data, feature);
  ApplyDefaultOptionsRecursively(&data, kPerfectBindingTab);
}

// An empty list also gives true, so RunFinalSolutions succeeds when the rules ask for no change.
bool CDeviceModelMgr::ApplySolutionSettings(const CFinalSolutionsInfo& solutions) {
  for (const auto& [feature, option] : solutions.GetSolutions()) SetOptionString(feature, option);
  return true;
}

}  // namespace Qvpf
