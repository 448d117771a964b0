// The settings preparation of a property sheet, run by the first page that
// opens: the stores bound for the way the sheet was opened, the device's
// options read, an application's settings checked against the printer's
// defaults, and the combinations that must not survive the opening repaired.
#include <memory>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/printer_info.h"
#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "ddm/app_settings_services.h"
#include "devmodel/hvb_info.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/form.h"
#include "features/paper_info.h"
#include "features/preconfig_info.h"
#include "platform/codepage.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "platform/window.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/modify_devmode.h"
#include "settings/rule_helpers.h"
#include "ui/devcaps/device_config.h"
#include "ui/devcaps/doc_prop_file.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/display/msg_info.h"
#include "ui/shell/display/page_services.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// The host context of an application's document sheet.
constexpr DWORD kHostApplicationDocument = 3;

// The features whose application value falls back to the printer default.
constexpr const char* kApplicationFeatures[] = {"PaperSize",    "PaperType",   "Resolution", "Duplex",
                                                "Collate",      "Orientation", "ColorMode",  "InputBin",
                                                "AppZoomValue", "TTOption",    "ICMMethod",  "ICMIntent"};

std::u16string StringLibrary(IDataMgr* data_mgr) {
  std::u16string library;
  data_mgr->GetResourceDllName(u"String", library);
  return library;
}

bool Is(IDataMgr* data_mgr, const char* feature, const char* option) {
  return IsCurrentOption(data_mgr, feature, option);
}

// The pairs are written one by one in the order the solver lists them, so when a feature occurs
// twice the later pair is written last.
void ApplyPairs(IDataMgr* data_mgr, const CFinalSolutionsInfo& solutions) {
  for (const auto& [feature, option] : solutions.GetSolutions()) data_mgr->SetCurrentOption(feature, option);
}

// Null when the manager, its holder or the information itself is absent, so callers have to allow
// for a null result.
const CPreConfigInfo* PreConfig(IDeviceModelMgr* manager) {
  CPreConfigHolder* holder = manager ? manager->GetPreConfiguration() : nullptr;
  return holder ? holder->GetPreConfigInfo() : nullptr;
}

// The settings preparation's steps over one display.
class CSettingsPreparation {
 public:
  // The manager is fetched through `data_mgr`, which must therefore not be null; `owner` and the
  // manager may be, and the steps test them before use.
  CSettingsPreparation(CDspBase& display, IDataMgr* data_mgr, CSystemUIInfo* owner)
      : display_(display), data_(data_mgr), owner_(owner), manager_(data_mgr->GetDeviceModelMgr()) {}

  void Run(HWND window);

  bool GetPrinterDefaultOption(const std::string& feature, std::string& option);
  void ResolveApplicationSettings();
  void RunOpenChecks();
  bool TouchesDeviceProperty(const std::string& feature, const std::string& option);
  void CheckJobTypeOnOpen();
  bool IsSingleCopySamplePrint();
  bool IsSecurePrintUserMissing();
  void CheckSecurePrintPasscode();
  void CheckMargins();
  void CheckTraySelection();
  void CheckOutputPaperSize();
  void CheckHeaderFooterPermission();
  void StoreDecimalSeparator();

 private:
  bool BoundForApplication() {
    return manager_ && manager_->GetCurrentStore() == static_cast<SettingsKind>(kHostApplicationDocument);
  }
  // Takes the first of the feature's default values; `option` is left as it was when the attribute
  // cannot be read or has no values.
  bool FirstDefault(const std::string& feature, std::string& option) {
    std::vector<std::string> values;
    if (data_->GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty()) return false;
    option = std::move(values.front());
    return true;
  }

  CDspBase& display_;
  IDataMgr* data_;
  CSystemUIInfo* owner_;
  IDeviceModelMgr* manager_;
  // Stays 0 when there is no owner; otherwise Run sets it before anything is loaded, because it
  // selects the store that LoadSettings and the HVB information are read for.
  DWORD host_context_ = 0;
};

// The order matters: the host context picks the store, the store must be loaded before any option
// is read or written, and an application's settings are resolved before the opening checks, so
// that those checks judge the resolved options.
void CSettingsPreparation::Run(HWND window) {
  const HANDLE printer = data_->GetPrinterHandle();
  if (owner_) {
    owner_->SetHostWindow(window);
    host_context_ = owner_->GetHostContext(window);
  }
  CDocPropFile(printer).SweepStaleFiles();
  data_->LoadSettings(printer, static_cast<SettingsKind>(host_context_), true, false);
  if (manager_ && manager_->GetHvbInfo()) manager_->GetHvbInfo()->Load(printer, static_cast<int>(host_context_));
  if (IsBidiCommunicationOn(data_)) {
    // The silent configuration of a page: options only, no address asked.
    std::string address;
    CADCInfomationControl(GetParent(window), data_).Run(3, address);
  }
  if (manager_) {
    if (CForm* forms = CForm::GetInstance(manager_)) forms->Reload();
  }
  if (host_context_ == kHostApplicationDocument) {
    if (manager_) CModifyDevmode(manager_, nullptr).UpdateUiFeatures();
    ResolveApplicationSettings();
  }
  RunOpenChecks();
  CheckHeaderFooterPermission();
  StoreDecimalSeparator();
}

// Asks three sources in turn: the customized default, the DEVMODE of the printer's level 2
// information, and the feature's own first default. The first source that is present decides
// alone: if it cannot supply the option, the result is false and the later ones are not tried.
bool CSettingsPreparation::GetPrinterDefaultOption(const std::string& feature, std::string& option) {
  if (manager_) {
    CCustomizeInfo customize(manager_);
    if (customize.HasCustomizedDefault(feature)) return customize.GetCustomizedDefault(feature, option);
  }
  PrinterInfoHolder info(data_->GetPrinterHandle(), 2);
  if (info.Load() && info.As<PRINTER_INFO_2W>()->pDevMode) {
    const DEVMODEW* devmode = info.As<PRINTER_INFO_2W>()->pDevMode;
    const char* stored = nullptr;
    // The size covers the public part and the driver's private data that follows it, since
    // driver-specific options can lie beyond `dmSize`.
    if (data_->GetOptionFromDevmode(devmode, devmode->dmSize + devmode->dmDriverExtra, feature.c_str(), &stored) !=
            S_OK ||
        !stored) {
      return false;
    }
    option = stored;
    return true;
  }
  return FirstDefault(feature, option);
}

// Only an option that differs from the printer's default and also conflicts with other settings is
// replaced; a differing option without conflicts stays as the application chose it. Features are
// handled in table order, and each one is checked against the options already changed by those
// before it.
void CSettingsPreparation::ResolveApplicationSettings() {
  bool warn = false;
  for (const char* feature : kApplicationFeatures) {
    std::string current;
    std::string printer_default;
    if (data_->GetCurrentOption(feature, current) != S_OK) continue;
    if (!GetPrinterDefaultOption(feature, printer_default) || current == printer_default) continue;
    CWhyCstInfo why;
    data_->CheckChangeAndClear(nullptr, 0, feature, current, why);
    if (why.GetConflicts().empty()) continue;
    // The default goes in first, then the solver is asked about the application's option
    // `current`, not about the default just written. Its pairs are applied on top, so they have
    // the last word.
    data_->SetCurrentOption(feature, printer_default);
    CFinalSolutionsInfo solutions;
    if (data_->FindFinalSolutions(nullptr, 0, feature, current, solutions)) {
      ApplyPairs(data_, solutions);
    } else if (manager_ && manager_->IsCustomizedDriver() && solutions.IsNoSolution()) {
      // Only remembered here, so that several unsolvable features lead to a single message after
      // the loop.
      warn = true;
    }
  }
  if (warn) CCstMessage_113(data_, StringLibrary(data_), display_.GetParentWindow()).Show();
}

// The "AllProp" solutions are applied for every sheet, while the remaining checks run only for an
// owner whose sheet kind is 1. The repairs come before the poster check, which thus compares the
// settings the user will really see. A refused opening returns early and skips the passcode,
// margin and poster checks.
void CSettingsPreparation::RunOpenChecks() {
  CFinalSolutionsInfo all;
  data_->FindFinalSolutions(nullptr, 0, "AllProp", "OPEN", all);
  ApplyPairs(data_, all);
  if (!owner_ || owner_->SheetKind() != 1) return;
  CheckJobTypeOnOpen();
  // Posted rather than sent: the call only queues the message and returns, so the preparation goes
  // on without waiting for it to be handled.
  PostMessageW(owner_->HostWindow(), kMsgCheckJobType, 0, 0);
  CheckOutputPaperSize();
  CheckTraySelection();
  CFinalSolutionsInfo open;
  const bool found = data_->FindFinalSolutions(nullptr, 0, "DocProp", "OPEN", open);
  // The pairs are also applied when the search fails without reporting that no solution exists;
  // only a definite "no solution" leads to the refusal test.
  if (found || !open.IsNoSolution()) {
    ApplyPairs(data_, open);
  } else {
    bool refused = false;
    if (manager_) {
      CCustomizeInfo customize(manager_);
      for (const auto& [feature, option] : open.GetSolutions()) {
        // Of the features in the failed solution, only locked ones are examined. One whose current
        // option involves a printer property is enough to refuse; if none does, the opening change
        // itself is put to the same test below.
        if (!customize.IsLocked(feature)) continue;
        std::string current;
        if (data_->GetCurrentOption(feature, current) == S_OK && TouchesDeviceProperty(feature, current)) {
          refused = true;
          break;
        }
      }
    }
    if (!refused) refused = TouchesDeviceProperty("DocProp", "OPEN");
    if (refused) {
      CCstMessage_114(data_, StringLibrary(data_), display_.GetParentWindow()).Show();
      owner_->SetPermission(false);
      return;
    }
  }
  CheckSecurePrintPasscode();
  CheckMargins();
  CCstPosterChecker poster(data_, nullptr);
  poster.SaveState("DocProp", "OPEN");
  poster.NotifyChanges("DocProp", "OPEN");
}

// Runs the constraint check for the option and looks through both its conflicts and its results
// for a feature whose first "*Featuretype:" value is "PRINTER_PROPERTY".
bool CSettingsPreparation::TouchesDeviceProperty(const std::string& feature, const std::string& option) {
  CWhyCstInfo why;
  data_->CheckChangeWithLog(nullptr, 0, feature, option, why);
  for (const auto* list : {&why.GetConflicts(), &why.GetResults()}) {
    for (const CWhyCstInfo::Record& record : *list) {
      std::vector<std::string> type;
      // `rfind` with position 0 can match only at the start, so this is a prefix test:
      // "pfsst_AccountingType" is skipped, as is "PDLKind", whatever their feature type.
      if (record.feature.rfind("pfsst_", 0) == 0 || record.feature == "PDLKind") continue;
      if (data_->GetFeatureAttribute(record.feature, "*Featuretype:", type) == S_OK && !type.empty() &&
          type.front() == "PRINTER_PROPERTY") {
        return true;
      }
    }
  }
  return false;
}

// The job type is not changed here: the pair with "NormalPrint" travels with a deferred message.
// On a customized driver with "JobType" locked nothing is queued.
void CSettingsPreparation::CheckJobTypeOnOpen() {
  if (manager_ && manager_->IsCustomizedDriver() && CCustomizeInfo(manager_).IsLocked("JobType")) return;
  if (!IsSingleCopySamplePrint() && !IsSecurePrintUserMissing()) return;
  display_.DeferMessage(std::make_unique<CCstMessage_16>(data_, StringLibrary(data_), display_.GetParentWindow(),
                                                         FeatureOptionPairs{{"JobType", "NormalPrint"}}));
}

// Applies when at least one of the three conditions holds. With "PLW", for example, "SamplePrint"
// with "Copies" at "1" gives true and with "2" gives false.
bool CSettingsPreparation::IsSingleCopySamplePrint() {
  if (!Is(data_, "pfsst_AccountingType", "Simple") && !Is(data_, "pfsst_OEM", "Morvel") &&
      !Is(data_, "PDLKind", "PLW")) {
    return false;
  }
  return Is(data_, "JobType", "SamplePrint") && Is(data_, "Copies", "1");
}

// True only for "PLW" with a sample or secure print whose user ID reads as empty. An ID that
// cannot be read counts as not missing. If a lock, a customized default or the preconfiguration
// accounts for either job type, the answer is false before the ID is looked at.
bool CSettingsPreparation::IsSecurePrintUserMissing() {
  if (manager_) {
    CCustomizeInfo customize(manager_);
    if (customize.IsLockedToOption("JobType", "SamplePrint") || customize.IsLockedToOption("JobType", "SecurePrint") ||
        customize.IsCustomizedDefaultCurrent("JobType", "SamplePrint") ||
        customize.IsCustomizedDefaultCurrent("JobType", "SecurePrint")) {
      return false;
    }
    const CPreConfigInfo* preconfig = PreConfig(manager_);
    for (const char* option : {"SamplePrint", "SecurePrint"}) {
      if (IsCurrentOptionPreConfigDefault(preconfig, "JobType", option, data_) ||
          IsCurrentOptionPreConfigEnforced(preconfig, "JobType", option, data_)) {
        return false;
      }
    }
  }
  if (!Is(data_, "PDLKind", "PLW")) return false;
  if (!Is(data_, "JobType", "SamplePrint") && !Is(data_, "JobType", "SecurePrint")) return false;
  std::u16string user;
  if (data_->GetCurrentOptionW("SecurePrintUserID", user) != S_OK) return false;
  return user.empty();
}

// A passcode shorter than the minimum turns the secure print into a normal one; with a minimum of
// 4, "123" is too short and "1234" stays. An unreadable passcode changes nothing.
void CSettingsPreparation::CheckSecurePrintPasscode() {
  if (!Is(data_, "JobType", "SecurePrint")) return;
  std::string passcode;
  if (data_->GetCurrentOption("SecurePrintPasscode", passcode) != S_OK) return;
  if (static_cast<int>(passcode.size()) >= GetMinDigitPasscode(data_)) return;
  std::string enforced;
  const CPreConfigInfo* preconfig = PreConfig(manager_);
  // Any enforced "JobType" stops the fallback, whichever option it is; `enforced` is only needed
  // for the call.
  if (preconfig && preconfig->FindEnforcedOption("JobType", enforced)) return;
  data_->SetCurrentOption("JobType", "NormalPrint");
}

// Goes through the six margin entries and puts back the defaults of those that leave no room to
// print on. Entries without a defined paper, readable margins or paper information are passed
// over.
void CSettingsPreparation::CheckMargins() {
  if (Is(data_, "PDLKind", "PS") || !manager_) return;
  CMargins margins(data_);
  for (int entry = 1; entry <= 6; ++entry) {
    const std::string paper = margins.GetPaperSize(entry);
    if (paper == "NotDefined") continue;
    long left = 0, top = 0, right = 0, bottom = 0;
    if (!margins.GetMargins(entry, left, top, right, bottom)) continue;
    std::unique_ptr<CPaperInfo> info = CreatePaperInfo(manager_, paper);
    if (!info) continue;
    // Paper sizes are in units a hundred times finer than the margins, hence the rounded division:
    // a width of 21000 becomes 210, so margins of 100 and 110 use up the sheet and are reset,
    // while 100 and 109 stay.
    if (left + right >= (info->paper_width + 50) / 100 || top + bottom >= (info->paper_length + 50) / 100) {
      margins.SetDefault(entry);
    }
  }
}

void CSettingsPreparation::CheckTraySelection() {
  if (Is(data_, "PDLKind", "PS") || !BoundForApplication()) return;
  if (Is(data_, "PaperTraySelectionMethod", "Application") && Is(data_, "DefaultSource", "FormSource")) {
    data_->SetCurrentOption("InputBin", "Auto");
  }
}

// Works in two stages: an output size outside the allowed list is replaced and "LumefoldPrint"
// switched off; an allowed one is followed up only if it is "SameAsPaperSize", because then the
// paper size itself decides the output. If the output size or the allowed list cannot be obtained,
// nothing changes.
void CSettingsPreparation::CheckOutputPaperSize() {
  if (!Is(data_, "PDLKind", "PLW") || !Is(data_, "LumefoldPrint", "On")) return;
  std::string output;
  std::vector<std::string> allowed;
  if (data_->GetCurrentOption("OutputPaperSize", output) != S_OK ||
      !data_->EvaluateMacro("@CM_OutputPaperSize_CanSelectPaperSize", "OutputPaperSize", allowed)) {
    return;
  }
  auto contains = [](const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& entry : list) {
      if (entry == item) return true;
    }
    return false;
  };
  std::string option;
  if (!contains(allowed, output)) {
    if (FirstDefault("OutputPaperSize", option)) data_->SetCurrentOption("OutputPaperSize", option);
    // Switched off even when the output size has no default to return to.
    data_->SetCurrentOption("LumefoldPrint", "Off");
    return;
  }
  if (output != "SameAsPaperSize") return;
  std::vector<std::string> forced;
  std::string paper;
  if (data_->EvaluateMacro("@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType", "PaperSize", forced) &&
      data_->GetCurrentOption("PaperSize", paper) == S_OK && contains(forced, paper) &&
      FirstDefault("PaperSize", option)) {
    data_->SetCurrentOption("PaperSize", option);
  }
}

void CSettingsPreparation::CheckHeaderFooterPermission() {
  if (Is(data_, "PDLKind", "PS")) return;
  bool opened = false;
  if (owner_) {
    // A local copy, because OpenPrinterW takes a non-const name pointer.
    std::u16string name = owner_->PrinterName();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    // Opening with full access is purely a test of the user's rights, so the handle is closed at
    // once. Without an owner or a printer name the test does not run and counts as access not
    // granted.
    if (!name.empty() && OpenPrinterW(name.data(), &printer, &all)) {
      opened = true;
      ClosePrinter(printer);
    }
  }
  if ((BoundForApplication() || !opened) && Is(data_, "HeaderFooterLimit", "On")) {
    data_->SetCurrentOption("IsEnableChangeHF", "True");
  }
}

// Stores the user's decimal separator only if it is exactly one UTF-16 unit; otherwise the setting
// keeps its value.
void CSettingsPreparation::StoreDecimalSeparator() {
  WCHAR buffer[8] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
  if (length <= 0) return;
  const std::u16string separator(buffer);
  if (separator.size() != 1) return;
  const std::string utf8 = WideToUtf8(separator);
  // "." and "," are single ASCII bytes and pass. A separator whose first UTF-8 byte is a lead byte
  // in the system's ANSI code page is dropped, as that byte would be read there as half of a
  // double-byte character.
  if (utf8.empty() || IsDBCSLeadByte(static_cast<BYTE>(utf8.front()))) return;
  data_->SetCurrentOptionW("DecimalComma", separator);
}

}  // namespace

// Does nothing without a data manager, or when a repeated preparation finds the load mark already
// set; with `reprepare` false the mark is not consulted. The preparation object lives only for
// this call.
void CDspBase::PrepareSettings(bool reprepare, HWND window) {
  if (!data_mgr_) return;
  if (reprepare && data_mgr_->GetLoadMark()) return;
  CSettingsPreparation(*this, data_mgr_, owner_).Run(window);
}

}  // namespace Qvpf
