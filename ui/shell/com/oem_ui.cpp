/*
 * Answers the core driver's calls on the plug-in: devmode requests, property sheets, capabilities,
 * printer events and job attributes. An object gathers its parts as they are needed:
 * BindDescription finds the printer's description, BindDeviceModel starts the model on it, and
 * WireDataManager adds layout, constraints and resources for the data manager. The stores are
 * loaded into an initialised model. CObjectSettings shows these parts to the sheets and services
 * as one settings interface. Parts once made are reused by later calls, so the first printer an
 * object meets determines them.
 */
#include "ui/shell/com/oem_ui.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/critical_section.h"
#include "common/debug_log.h"
#include "common/oem_ui_capabilities.h"
#include "common/printer_data.h"
#include "common/printer_info.h"
#include "common/resource_handler.h"
#include "common/user_registry.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/private_devmode_dump.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/spooler.h"
#include "settings/devmode_handler.h"
#include "settings/layout_query.h"
#include "settings/log_enabler.h"
#include "settings/modify_devmode.h"
#include "settings/private_devmode.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/sheet/prop_sheet.h"

using namespace Qvpf;

namespace {

// Made on first use and shared by all IOemUI objects, so devmode requests run one at a time in the
// process.
CCriticalSection2& DevModeLock() {
  static CCriticalSection2 lock;
  return lock;
}

// A cached copy of the call-trace flag; it stays false until the first devmode handler of the
// process is made.
std::atomic<bool> g_trace{false};
std::atomic<int> g_devmode_handlers{0};
plat::ResetRegistration g_reset("Qvpf.OemUI", plat::ResetRank::kCachedAnswers, [] {
  g_trace = false;
  g_devmode_handlers = 0;
});

// One traced line: "IN <<" or "OUT>>" and the text.
void TraceLine(int direction, const std::string& text) {
  CLog log(kTraceLogFileName, direction);
  log << text << "\n";
  log.flush();
}

void TraceDuration(const char* method) {
  char time[64];
  std::snprintf(time, sizeof time, "%.6f", static_cast<double>(TakeElapsedTime()));
  TraceLine(kTraceOut, std::string(method) + " -> Calling Time is " + time + " microseconds.\n");
}

// The heading, the public devmode and, with flags bit 2, the private one.
void DebugDump(const char* heading, const DEVMODEW* devmode,
               const std::function<void(std::ostream&)>& dump_private = nullptr) {
  // The private part comes as a callback, so that its work, such as binding a description, is done
  // only when the log flags ask for it.
  CLog log;
  log << heading << "\n";
  TraceDevmode(log, devmode);
  if ((GetLogFlags() & kLogDumpPrivateDevmode) && dump_private) dump_private(log);
  log.flush();
}

const char* CapabilityName(WORD index) {
  static const char* const kNames[] = {"DC_FIELDS",
                                       "DC_PAPERS",
                                       "DC_PAPERSIZE",
                                       "DC_MINEXTENT",
                                       "DC_MAXEXTENT",
                                       "DC_BINS",
                                       "DC_DUPLEX",
                                       "DC_SIZE",
                                       "DC_EXTRA",
                                       "DC_VERSION",
                                       "DC_DRIVER",
                                       "DC_BINNAMES",
                                       "DC_ENUMRESOLUTIONS",
                                       "DC_FILEDEPENDENCIES",
                                       "DC_TRUETYPE",
                                       "DC_PAPERNAMES",
                                       "DC_ORIENTATION",
                                       "DC_COPIES",
                                       "DC_BINADJUST",
                                       "DC_EMF_COMPLIANT",
                                       "DC_DATATYPE_PRODUCED",
                                       "DC_COLLATE",
                                       "DC_MANUFACTURER",
                                       "DC_MODEL",
                                       "DC_PERSONALITY",
                                       "DC_PRINTRATE",
                                       "DC_PRINTRATEUNIT",
                                       "DC_PRINTERMEM",
                                       "DC_MEDIAREADY",
                                       "DC_STAPLE",
                                       "DC_PRINTRATEPPM",
                                       "DC_COLORDEVICE",
                                       "DC_NUP",
                                       "DC_MEDIATYPENAMES",
                                       "DC_MEDIATYPES"};
  // Capability numbers start at 1: 1 gives the first name, "DC_FIELDS", and 35 the last,
  // "DC_MEDIATYPES"; 0 and 36 give "UNKNOWN".
  return index >= 1 && index <= 35 ? kNames[index - 1] : "UNKNOWN";
}

// The shell's view of the object's settings.
class CObjectSettings final : public IShellSettings {
 public:
  CObjectSettings(CDeviceModelMgr& manager, CDataMgr& data, std::unique_ptr<CCstHandler>& constraints)
      : manager_(manager), data_(data), constraints_(constraints) {}

  IDataMgr* DataMgr() override { return &data_; }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return data_.GetCurrentOption(feature, option);
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    return data_.SetCurrentOption(feature, option);
  }
  HRESULT GetGlobalAttributeString(const std::string& keyword, std::string& value) override {
    return data_.GetGlobalAttributeString(keyword, value);
  }
  HANDLE GetPrinterHandle() override { return manager_.GetPrinterHandle(); }
  bool GetDriverFolder(std::u16string& folder) override {
    CDeviceDescription_PlugIn* description = manager_.GetDescription();
    if (!description) return false;
    description->GetSourceFolder(folder);
    // On success the folder ends with a backslash, so a file name can be appended directly:
    // "C:\drv" becomes "C:\drv\". An empty folder counts as a failure.
    if (folder.empty()) return false;
    if (folder.back() != u'\\') folder.push_back(u'\\');
    return true;
  }
  bool GetLayoutList(const std::string& list, std::vector<std::string>& names) override {
    std::list<std::string> tabs;
    // On failure the caller's list is left as it was.
    if (!CLayoutQuery(&data_).EnumTabs(list, tabs)) return false;
    names.assign(tabs.begin(), tabs.end());
    return true;
  }
  HRESULT BindPrinterStores(HANDLE printer, DWORD context, bool mark, bool reset_special_pages) override {
    // The context number is cast straight to SettingsKind, so the numbers callers pass, such as 4,
    // 7 and 8, must stay in step with that enumeration.
    manager_.LoadSettings(printer, static_cast<SettingsKind>(context), mark, reset_special_pages);
    return S_OK;
  }
  bool IsSettingsPrepared() override { return manager_.IsSettingsLoaded(); }
  HRESULT SaveStoreSettings(HANDLE printer, DWORD context) override {
    return manager_.SaveSettings(printer, static_cast<SettingsKind>(context));
  }
  bool FindFinalSolutions(std::vector<std::pair<std::string, std::string>>& changes) override {
    // There is no constraint handler before WireDataManager has run; the answer is then false and
    // the changes stay untouched.
    if (!constraints_) return false;
    CCstHandler_OutputBin output_bin(constraints_.get(), &manager_);
    CFinalSolutionsInfo solutions;
    if (!output_bin.FindSolutions(nullptr, 0, "", "", solutions)) return false;
    changes = solutions.GetSolutions();
    return true;
  }
  void UpdatePublicDevmode() override { CModifyDevmode(&manager_, nullptr).UpdateDevmodeFeatures(); }
  // The hidden-watermark information keeps no store of its own.
  void SaveHvbInfo(HANDLE, DWORD) override {}

 private:
  CDeviceModelMgr& manager_;
  CDataMgr& data_;
  // A reference to the owner's pointer and not to the handler, because the handler is made only
  // after this object.
  std::unique_ptr<CCstHandler>& constraints_;
};

// The framework's devmode handler behind the object's requests.
class CFrameworkDevmodeHandler final : public IUiDevmodeHandler {
 public:
  explicit CFrameworkDevmodeHandler(HANDLE printer) : handler_(printer, kDevmodeHandlerSideOther) {}
  DWORD GetPrivateDevmodeSize() override { return handler_.GetPrivateDevmodeSize(); }
  HRESULT GetDefaultPrivateDevmode(OEMDMPARAM* block) override {
    return handler_.GetDefaultPrivateDevmode(block, true);
  }
  HRESULT BuildDefaultPrivateDevmode(OEMDMPARAM* block, IDeviceModelMgr* manager) override {
    return handler_.BuildDefaultPrivateDevmode(block, manager);
  }
  HRESULT ConvertPrivateDevmode(OEMDMPARAM* block) override { return handler_.ConvertPrivateDevmode(block); }
  HRESULT MergePrivateDevmode(OEMDMPARAM* block) override { return handler_.MergePrivateDevmode(block); }
  // The paper merge is part of the handler's merge.
  void FixUpPaper(DEVMODEW*, void*, IUnknown*) override {}
  bool IsCachedDefaultCurrent() override { return handler_.IsCachedDefaultCurrent(); }
  BYTE* ReadDefaultFromPrinterData() override { return const_cast<BYTE*>(handler_.ReadDefaultFromPrinterData()); }
  void ApplyCustomizedDefaults(IDeviceModelMgr* manager) override { handler_.ApplyCustomizedPrinterDefaults(manager); }

 private:
  CDevmodeHandler handler_;
};

// Keeps a printer open for a scope. The handle is null when opening failed, so callers must test
// it before use.
class PrinterHolder {
 public:
  PrinterHolder(const WCHAR* name, DWORD access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    // With access 0 no defaults are passed, and the spooler opens the printer with its default
    // rights.
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer_, access ? &defaults : nullptr)) printer_ = nullptr;
  }
  ~PrinterHolder() {
    if (printer_) ClosePrinter(printer_);
  }
  // A copy would close the same handle twice.
  PrinterHolder(const PrinterHolder&) = delete;
  PrinterHolder& operator=(const PrinterHolder&) = delete;
  HANDLE get() const { return printer_; }

 private:
  HANDLE printer_ = nullptr;
};

}  // namespace

namespace Qvpf {
bool IsUiTraceOn() { return g_trace.load(); }
}  // namespace Qvpf

// The settings view refers to members of this object and must not outlive it. The count raised
// here makes DllCanUnloadNow answer S_FALSE while the object lives.
IOemUI::IOemUI() : settings_(std::make_unique<CObjectSettings>(manager_, data_, constraints_)) { ++UiObjectCount(); }

IOemUI::~IOemUI() {
  // Gives back the references that QueryInterface took in PublishDriverInterface.
  if (core_helper_) core_helper_->Release();
  if (core_ui_) core_ui_->Release();
  // The sheet goes before the constraints and the other parts, since it works with them through
  // the settings view.
  sheet_.reset();
  devmode_.reset();
  layout_.reset();
  constraints_.reset();
  resources_.reset();
  devcaps_.reset();
  --UiObjectCount();
}

HRESULT IOemUI::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  return AnswerPlugInGetInfo(mode, buffer, size, needed);
}

void IOemUI::EnsureDevmodeHandler(HANDLE printer) {
  // The handler is made once and keeps the printer of the first request that needed it.
  if (devmode_) return;
  // An installed maker has priority; the framework's own handler serves when there is none.
  devmode_ = HasDevmodeHandlerMaker() ? MakeDevmodeHandler(printer, kDevmodeHandlerSideOther)
                                      : std::make_unique<CFrameworkDevmodeHandler>(printer);
  // Only the first handler of the process reads the trace flag, so a later change of the log flags
  // does not switch tracing.
  if (devmode_ && g_devmode_handlers.fetch_add(1) == 0) g_trace = (GetLogFlags() & kLogCallTrace) != 0;
}

HRESULT IOemUI::DevMode(DWORD mode, POEMDMPARAM param) {
  CCriticalSectionLock lock(DevModeLock());
  EnsureDevmodeHandler(param ? param->hPrinter : nullptr);
  // Read after EnsureDevmodeHandler, which may just have switched tracing on.
  const bool trace = g_trace.load();
  if (trace) TraceLine(kTraceIn, "IOemUI::DevMode");
  HRESULT result = S_OK;
  const char* mode_line = "Mode = UNKNOWN, default branch.";
  if (mode == OEMDM_SIZE) mode_line = "Mode = OEMDM_SIZE";
  if (mode == OEMDM_DEFAULT) mode_line = "Mode = OEMDM_DEFAULT";
  if (mode == OEMDM_CONVERT) mode_line = "Mode = OEMDM_CONVERT";
  if (mode == OEMDM_MERGE) mode_line = "Mode = OEMDM_MERGE";
  if (trace) TraceLine(kTraceIn, mode_line);
  // The four modes are consecutive numbers, 1 to 4. A mode outside them matches no branch below
  // and returns S_OK with nothing done.
  const bool known = mode >= OEMDM_SIZE && mode <= OEMDM_MERGE;
  if (known && !param) {
    result = E_INVALIDARG;
  } else if (known && !devmode_) {
    // The handler could not be made: the request fails rather than leaving
    // the output unwritten behind a success.
    result = E_FAIL;
  } else if (mode == OEMDM_SIZE) {
    param->cbBufSize = devmode_->GetPrivateDevmodeSize();
  } else if (mode == OEMDM_DEFAULT) {
    result = devmode_->GetDefaultPrivateDevmode(param);
    // The handler's ready default is tried first; only when it has none is the device model set up
    // and a default built from it.
    if (result != S_OK) {
      BindDescription(param->hPrinter);
      manager_.SetPrinterHandle(param->hPrinter);
      // Needs the description bound above. The null argument starts the model without a private
      // devmode, as the default is still to be built.
      BindDeviceModel(nullptr);
      settings_->BindPrinterStores(param->hPrinter, 0, false, false);
      result = devmode_->BuildDefaultPrivateDevmode(param, &manager_);
    }
  } else if (mode == OEMDM_CONVERT) {
    if (GetLogFlags() & kLogConvertInputDevmode) {
      // The input's section comes from the document: checked before it is read.
      DebugDump("<IOemUI::DevMode OEMDM_CONVERT> in", param->pPublicDMIn, [&](std::ostream& log) {
        // A convert may be the first request on this object, so the dump binds the description
        // itself.
        BindDescription(param->hPrinter);
        DumpPrivateDevmode(log, description_, param->hPrinter, param->pPublicDMIn,
                           static_cast<BYTE*>(param->pOEMDMIn), 0);
      });
    }
    result = devmode_->ConvertPrivateDevmode(param);
  } else if (mode == OEMDM_MERGE) {
    result = devmode_->MergePrivateDevmode(param);
    // The paper fix-up works on the merged output and is skipped when the merge failed.
    if (result == S_OK) devmode_->FixUpPaper(param->pPublicDMOut, param->pOEMDMOut, core_helper_);
    // The manager keeps the merged paper size for the public DEVMODE mirror.
    if (const DEVMODEW* out = param->pPublicDMOut)
      manager_.SetMergedPaperSize(out->dmPaperSize, (out->dmFields & DM_PAPERSIZE) != 0);
    if (GetLogFlags() & kLogMergedDevmode) {
      DebugDump("<IOemUI::DevMode OEMDM_MERGE> out", param->pPublicDMOut, [&](std::ostream& log) {
        BindDescription(param->hPrinter);
        DumpPrivateDevmode(log, description_, param->hPrinter, param->pPublicDMOut,
                           static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize);
      });
    }
  }
  if (trace) {
    // The trace knows only two outcomes: E_FAIL and E_INVALIDARG also appear as S_FALSE, while the
    // caller gets the real code.
    TraceLine(kTraceOut, result == S_OK ? "IOemUI::DevMode RetValue = S_OK" : "IOemUI::DevMode RetValue = S_FALSE");
    TraceDuration("IOemUI::DevMode");
  }
  return result;
}

HRESULT IOemUI::PublishDriverInterface(IUnknown* driver_interface) {
  if (!driver_interface) return E_FAIL;
  // One call stores one interface: the PostScript helper is tried first, then the Unidrv helper,
  // then the core UI. Once a helper is held, later calls go straight to the core UI.
  if (!core_helper_) {
    void* helper = nullptr;
    if (SUCCEEDED(driver_interface->QueryInterface(IID_IPrintCoreHelperPS, &helper)) && helper) {
      // The reference from QueryInterface is kept here until the destructor; the manager is handed
      // the same pointer.
      core_helper_ = static_cast<IUnknown*>(static_cast<IPrintCoreHelperPS*>(helper));
      SetUiCoreKind(1);
      manager_.SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(helper));
      // This flag selects the branches for capabilities, fonts and job attributes later, so the
      // helper has to be published before those calls.
      postscript_ = true;
      return S_OK;
    }
    if (SUCCEEDED(driver_interface->QueryInterface(IID_IPrintCoreHelperUni, &helper)) && helper) {
      core_helper_ = static_cast<IUnknown*>(static_cast<IPrintCoreHelperUni*>(helper));
      SetUiCoreKind(0);
      manager_.SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(helper));
      postscript_ = false;
      return S_OK;
    }
  }
  // A second core UI interface is refused, so the reference already held is not overwritten.
  if (core_ui_) return E_FAIL;
  void* ui = nullptr;
  if (SUCCEEDED(driver_interface->QueryInterface(IID_IPrintCoreUI2, &ui)) && ui) {
    core_ui_ = static_cast<IPrintCoreUI2*>(ui);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT IOemUI::CommonUIProp(DWORD mode, POEMCUIPPARAM param) {
  if (mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  // A call without an item array asks how many option items will be added; 0 means none.
  if (param && !param->pOEMOptItems) param->cOEMOptItems = 0;
  return S_OK;
}

void IOemUI::BindDescription(HANDLE printer) {
  // The first description found stays for the object's life, whatever printer later calls name.
  // After a failure it is null, and the next call tries again.
  if (description_) return;
  try {
    description_ = CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument&) {
    description_ = nullptr;
  }
}

HRESULT IOemUI::BindDeviceModel(BYTE* private_devmode) {
  // Callers run BindDescription first; without a description the model cannot be set up.
  if (!description_) return E_FAIL;
  // The private devmode and the description are set before Initialize, which starts the model on
  // them. A null pointer means that there is no private devmode.
  manager_.SetPrivateDevmode(private_devmode);
  manager_.SetDescription(description_);
  return manager_.Initialize(true);
}

void IOemUI::WireDataManager() {
  // The parts are made only when absent, while the pointers are handed over each time, so the
  // method may be called repeatedly.
  if (!layout_) {
    layout_ = std::make_unique<CLayoutHandler>();
    try {
      layout_->Initialize(description_, &manager_);
    } catch (const std::invalid_argument&) {
      // A layout that fails to index keeps what it indexed; the questions
      // about the rest answer "absent".
    }
  }
  // Create may leave this null; the next call then tries again, and FindFinalSolutions tests for
  // it.
  if (!constraints_) constraints_ = CCstHandler::Create(description_, &manager_);
  if (!resources_) {
    std::u16string folder;
    if (description_) description_->GetSourceFolder(folder);
    resources_ = std::make_unique<CResourceHandler>(folder);
  }
  // The data manager gets plain pointers; this object owns the parts and must keep them while the
  // data manager is in use.
  data_.SetDeviceModelMgr(&manager_);
  data_.SetLayoutHandler(layout_.get());
  data_.SetConstraintHandler(constraints_.get());
  data_.SetResourceHandler(resources_.get());
}

HRESULT IOemUI::PropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam, bool document) {
  if (!info) return E_FAIL;
  auto* param = reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  // The host calls this function several times for one sheet, with different reasons. The first
  // call builds the sheet, and later ones only dispatch to it.
  if (!sheet_) {
    if (!param) return E_FAIL;
    BindDescription(param->hPrinter);
    if (document) manager_.SetPublicDevmode(param->pPublicDM);
    // Only the device sheet uses the core UI, and only when PublishDriverInterface received one;
    // the document sheet works on the public devmode instead.
    if (!document && core_ui_) data_.SetCoreUIHelper(core_ui_, param->poemuiobj);
    manager_.SetPrinterHandle(param->hPrinter);
    // On failure no sheet is kept, so the next call goes through the whole set-up again.
    if (BindDeviceModel(static_cast<BYTE*>(param->pOEMDM)) != S_OK) return E_FAIL;
    WireDataManager();
    if (document)
      sheet_ = std::make_unique<CDocumentPropSheet>(info->hComPropSheet, param, info->pfnComPropSheet,
                                                    kSheetKindDocument, *settings_);
    else
      sheet_ = std::make_unique<CDevicePropSheet>(info->hComPropSheet, param, info->pfnComPropSheet, kSheetKindDevice,
                                                  *settings_);
  }
  const bool dump = document && (GetLogFlags() & kLogDocumentPropertyDevmode) != 0;
  // The object's own device model holds the sheet's private devmode.
  const auto dump_private = [this](std::ostream& log) { DumpPrivateDevmode(log, static_cast<IDeviceModelMgr&>(manager_)); };
  // The creation parameters may be null once the sheet exists, so the public devmode is taken from
  // them only when they are there.
  if (dump) DebugDump("<IOemUI::DocumentPropertySheets> in", param ? param->pPublicDM : nullptr, dump_private);
  const LONG result = sheet_->Dispatch(info, lparam);
  if (dump) DebugDump("<IOemUI::DocumentPropertySheets> out", param ? param->pPublicDM : nullptr, dump_private);
  return static_cast<HRESULT>(result);
}

HRESULT IOemUI::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) {
  const bool trace = g_trace.load();
  if (trace) TraceLine(kTraceIn, "IOemUI::DocumentPropertySheets");
  const HRESULT result = PropertySheets(info, lparam, true);
  if (trace) {
    TraceLine(kTraceOut,
              result == S_OK ? "IOemUI::DocumentPropertySheets = S_OK" : "IOemUI::DocumentPropertySheets = S_FALSE");
    TraceDuration("IOemUI::DocumentPropertySheets");
  }
  return result;
}

HRESULT IOemUI::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) {
  return PropertySheets(info, lparam, false);
}

HRESULT IOemUI::DeviceCapabilities(POEMUIOBJ, HANDLE printer, PWSTR, WORD capability, PVOID output,
                                   PDEVMODEW public_devmode, PVOID oem_devmode, DWORD old_result, DWORD* result) {
  const bool trace = g_trace.load();
  if (trace) {
    TraceLine(kTraceIn, "IOemUI::DeviceCapabilities");
    TraceLine(kTraceIn, std::string("Capability = ") + CapabilityName(capability));
  }
  // Stays E_NOTIMPL unless one of the two attempts below succeeds; the core driver then knows that
  // the plug-in has no answer.
  HRESULT answer = E_NOTIMPL;
  if (IsOemUIMethodSupported(capability, postscript_)) {
    // The handler is shared with RefreshDeviceCapabilities, and whichever comes first makes it
    // with its own arguments.
    if (!devcaps_) devcaps_ = MakeDevCapsHandler(&manager_, postscript_, printer, 1, false);
    if (devcaps_) {
      const HRESULT support = devcaps_->QuerySupport(capability);
      if (support != E_NOTIMPL) {
        // The first attempt runs before this call binds a model or loads settings. If it answers,
        // that work is spared; otherwise the model is bound, the stores are loaded and the handler
        // is asked a second time.
        if (devcaps_->GetCapability(0, capability, output, old_result, result)) {
          answer = support;
        } else {
          if (printer) {
            BindDescription(printer);
            manager_.SetPrinterHandle(printer);
          }
          // Without a public devmode the manager keeps the one it already had.
          if (public_devmode) manager_.SetPublicDevmode(public_devmode);
          if (BindDeviceModel(static_cast<BYTE*>(oem_devmode)) == S_OK) {
            settings_->BindPrinterStores(printer, 0, false, false);
            if (devcaps_->GetCapability(1, capability, output, old_result, result)) answer = support;
          }
        }
      }
    }
  }
  if (trace) {
    char line[64];
    // The code is printed in hexadecimal: E_NOTIMPL appears as 0X80004001. The fixed text of 40
    // characters and 8 digits fit the 64-byte buffer.
    std::snprintf(line, sizeof line, "IOemUI::DeviceCapabilities RetValue = 0X%x", static_cast<unsigned>(answer));
    TraceLine(kTraceOut, line);
    TraceDuration("IOemUI::DeviceCapabilities");
  }
  return answer;
}

void IOemUI::RefreshDeviceCapabilities(HANDLE printer) {
  if (!devcaps_) devcaps_ = MakeDevCapsHandler(&manager_, postscript_, printer, 0, true);
  if (!devcaps_) return;
  // The stores are loaded before the handler is called, so it works with this printer's settings.
  settings_->BindPrinterStores(printer, 0, false, false);
  static const WORD kIndexes[] = {DC_PAPERS, DC_BINS,   DC_MAXEXTENT,       DC_COLLATE,
                                  DC_DUPLEX, DC_STAPLE, DC_ENUMRESOLUTIONS, DC_COLORDEVICE};
  // 8 is the number of entries in the list above and has to change with it.
  devcaps_->Invalidate(kIndexes, 8, 1, false);
}

HRESULT IOemUI::UpgradePrinter(DWORD, PBYTE upgrade_info) {
  // Works only on an object whose manager already has a settings store in use.
  if (manager_.GetCurrentStore() == SettingsKind::None || !upgrade_info) return E_NOTIMPL;
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(upgrade_info);
  PrinterHolder printer(info->pPrinterName, PRINTER_ALL_ACCESS);
  if (!printer.get()) return E_NOTIMPL;
  // Loading and saving use the same context number, 8, so the settings go back for the context
  // they were read for.
  settings_->BindPrinterStores(printer.get(), 8, false, false);
  settings_->SaveStoreSettings(printer.get(), 8);
  DeletePrinterDataValue(printer.get(), u"", u"DeviceFontTable");
  RefreshDeviceCapabilities(printer.get());
  // The answer is E_NOTIMPL even after the work above was done, so it does not tell whether the
  // upgrade step ran.
  return E_NOTIMPL;
}

bool IOemUI::SetLogEnablerName(HANDLE printer) {
  // The value is derived from the driver name alone: rotated, converted to UTF-8, hashed and
  // written as hexadecimal digits. Printers with the same driver name get the same value, and a
  // failed hash writes nothing.
  const std::u16string rotated = ApplyRot47(GetPrinterDriverName(printer));
  std::string hex;
  if (!ComputeHashHex(plat::ToUtf8(rotated), hex)) return false;
  return SetPrinterDataString(printer, u"", u"LogEnablerFileName", plat::ToUtf16(hex));
}

HRESULT IOemUI::PrinterEvent(PWSTR printer_name, INT event, DWORD, LPARAM) {
  if (event == PRINTER_EVENT_DELETE_CONNECTION || event == PRINTER_EVENT_DELETE) {
    // The deletion events need no changes to the printer's own data, so it is opened without
    // special rights.
    PrinterHolder printer(printer_name, 0);
    if (printer.get()) SetUpUserRegistry(printer.get());
    return S_OK;
  }
  if (event != PRINTER_EVENT_INITIALIZE) return E_NOTIMPL;
  PrinterHolder holder(printer_name, PRINTER_ALL_ACCESS);
  const HANDLE printer = holder.get();
  // A printer that cannot be opened with full access is left alone, and the event still counts as
  // handled.
  if (!printer) return S_OK;
  std::u16string id;
  if (GetPrinterId(printer, &id))
    SetPrinterDataString(printer, u"", u"UserEntrySubPath", GetDriverRegistryKeyPath(printer) + u"\\" + id);
  EnsureDevmodeHandler(printer);
  BYTE* default_devmode = nullptr;
  if (devmode_) {
    // The answer is not used; the call is made for its effect on the handler before the default is
    // read.
    devmode_->IsCachedDefaultCurrent();
    default_devmode = devmode_->ReadDefaultFromPrinterData();
  }
  SetLogEnablerName(printer);
  BindDescription(printer);
  manager_.SetPrinterHandle(printer);
  // Without a devmode handler the default is null, and the model starts without a private devmode.
  BindDeviceModel(default_devmode);
  settings_->BindPrinterStores(printer, 7, false, false);
  settings_->SaveStoreSettings(printer, 7);
  // The font step below reaches the data manager through the settings view, so its parts must be
  // connected by now.
  WireDataManager();

  if (auto fonts = MakeFontSubstitute(*settings_, printer)) {
    if (postscript_) {
      const char* jis2004 = nullptr;
      if (manager_.GetOption("pfsst_RQ6931_JIS2004", &jis2004) == S_OK && jis2004 && std::string(jis2004) == "On") {
        std::u16string substitute;
        manager_.GetFeatureDisplayNameW("DontSubstiture", substitute);
        // Two typefaces, each under its Japanese and its Latin name, and each again with the "@"
        // that marks the vertical-writing variant: eight names in all. They receive the same
        // substitute, and the table is saved once at the end.
        static const char16_t* const kFonts[] = {u"ＭＳ 明朝", u"ＭＳ ゴシック", u"@ＭＳ 明朝", u"@ＭＳ ゴシック",
                                                 u"MS Mincho", u"MS Gothic",     u"@MS Mincho", u"@MS Gothic"};
        for (const char16_t* font : kFonts) fonts->SetSubstitution(font, substitute);
        fonts->SaveTable();
      }
    } else {
      fonts->RebuildFromDeviceFonts();
    }
  }

  // SaveCustomization stands first in the condition and so runs for both core drivers; only
  // applying the result is limited to PostScript.
  if (SaveCustomization(printer) && postscript_ && devmode_) devmode_->ApplyCustomizedDefaults(&manager_);

  std::u16string libraries;
  if (description_ && GetDefaultResourceDll(description_, u"String", libraries)) {
    // Only the last library of a comma-separated list is stored: "a.dll,b.dll" gives "b.dll", and
    // a name without a comma is taken whole.
    const std::size_t comma = libraries.rfind(u',');
    const std::u16string last = comma == std::u16string::npos ? libraries : libraries.substr(comma + 1);
    SetPrinterDataString(printer, u"", u"ResourseStringdll", last);
  }
  // Comes last, so the capabilities are refreshed after the settings and defaults of this event
  // are in place.
  RefreshDeviceCapabilities(printer);
  return S_OK;
}

HRESULT IOemUI::QueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attribute_info) {
  auto* info = reinterpret_cast<ATTRIBUTE_INFO_4*>(attribute_info);
  HRESULT result = E_NOTIMPL;
  // At level 4 the Unidrv core is done after the two fields, with E_NOTIMPL if there is no
  // structure to fill. The PostScript core goes on to the copy count, as do the other levels.
  if (level == 4) {
    if (info) {
      info->dwDuplexFlags = DONT_SEND_EXTRA_PAGES_FOR_DUPLEX;
      info->dwColorOptimization = 0;
      result = S_OK;
    }
    if (!postscript_) return result;
  }
  BindDescription(printer);
  manager_.SetPrinterHandle(printer);
  manager_.SetPublicDevmode(devmode);
  BindDeviceModel(nullptr);
  WireDataManager();
  // Settings already loaded are kept, so repeated queries on one object do not read the stores
  // again.
  if (!settings_->IsSettingsPrepared()) settings_->BindPrinterStores(printer, 4, true, false);
  std::string collate;
  if (data_.GetCurrentOption("Collate", collate) != S_OK) return E_NOTIMPL;
  // Any option but "Off" counts as collated. If the printer then has neither a hard disk nor a RAM
  // disk, the driver reports one copy of its own; if either disk option cannot be read, the count
  // is left alone.
  if (collate != "Off") {
    std::string hard_disk;
    std::string ram_disk;
    if (data_.GetCurrentOption("HardDisk", hard_disk) == S_OK && data_.GetCurrentOption("RamDisk", ram_disk) == S_OK &&
        hard_disk == "False" && ram_disk == "False" && info)
      info->dwDrvNumberOfCopies = 1;
  }
  return S_OK;
}

HRESULT IOemUI::DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out,
                              INT* result) {
  // Without a place for the result the event is not run at all, and the answer is S_OK in both
  // cases.
  if (result)
    *result = RunDocumentEvent(printer, dc, escape, in_size, in, out_size, out, core_helper_, postscript_ ? 1 : 3);
  return S_OK;
}
