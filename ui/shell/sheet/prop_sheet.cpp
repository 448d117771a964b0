/*
 * Carries a printer property sheet from opening to closing: the INIT reason makes pages from the
 * sheet's layout list, SET_RESULT checks and saves the settings, and DESTROY drops the pages.
 * Dispatch routes the reasons to virtual methods, so the document sheet can add its registry
 * preparation and its open count around the shared steps. Those steps share the page list, the
 * sheet information and the settings reference. SetResult depends on a host context found earlier,
 * since it reads the cached value and detects nothing itself.
 */
#include "ui/shell/sheet/prop_sheet.h"

#include <string>

#include "common/user_registry.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "settings/doc_prop_file.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/shell_settings.h"
#include "ui/shell/sheet/host_context.h"
#include "ui/shell/sheet/sheet_services.h"

namespace Qvpf {
namespace {

constexpr char16_t kHeaderTitle[] = u"OEM UI Page";

bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CPropSheet::CPropSheet(HANDLE com_prop_sheet, const OEMUIPSPARAM* param, PFNCOMPROPSHEET function, DWORD sheet_kind,
                       IShellSettings& settings)
    : ui_info_(com_prop_sheet, param, function, sheet_kind), settings_(settings) {}

// Defined here, where CDspBase is a complete type, because destroying the unique_ptr elements of
// pages_ needs its full definition.
CPropSheet::~CPropSheet() = default;

LONG CPropSheet::Dispatch(PROPSHEETUI_INFO* info, LPARAM lparam) {
  // A block of another version is refused before its Reason is read or its Result written; the
  // caller sees 0 and ERROR_INVALID_PARAMETER.
  if (!info || info->Version != PROPSHEETUI_INFO_VERSION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG result = 0;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      result = Init();
      break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      if (header) header->pTitle = const_cast<LPWSTR>(kHeaderTitle);
      break;
    }
    case PROPSHEETUI_REASON_DESTROY:
      result = Destroy();
      break;
    case PROPSHEETUI_REASON_SET_RESULT:
      result = SetResult(info, reinterpret_cast<SETRESULT_INFO*>(lparam));
      break;
    default:
      break;
  }
  info->Result = static_cast<ULONG_PTR>(result);
  return result;
}

LONG CPropSheet::Init() { return CreatePages(); }

LONG CPropSheet::CreatePages() {
  const char* list = ui_info_.SheetKind() == kSheetKindDocument ? "DOCPROP" : "DEVPROP";
  std::vector<std::string> names;
  if (!settings_.GetLayoutList(list, names)) return 0;
  for (const std::string& name : names) {
    std::unique_ptr<CDspBase> page = CreateTab(ui_info_, settings_, ui_info_.HasPermission(), name);
    if (!page) continue;
    page->Create();
    pages_.push_back(std::move(page));
  }
  return 0;
}

LONG CPropSheet::Destroy() {
  pages_.clear();
  return 0;
}

LONG CPropSheet::SetResult(PROPSHEETUI_INFO*, SETRESULT_INFO*) {
  const HANDLE printer = ui_info_.Param() ? ui_info_.Param()->hPrinter : nullptr;
  const DWORD context = ui_info_.CachedHostContext();
  if (context == kHostDocumentProperties) {
    std::string name;
    settings_.GetCurrentOption("DocPropFileName", name);
    // A recorded file is kept while it still exists, so a repeated result reuses it. An empty
    // name, a vanished file or a directory leads to a new file.
    if (name.empty() || !FileExists(GetDocPropFilePath(plat::ToUtf16(name)))) {
      const std::u16string path = CreateDocPropTempFile(printer, ui_info_.HostWindow());
      settings_.SetCurrentOption("DocPropFileName", plat::ToUtf8(path));
    }
  } else if (context == kHostPrintingPreferences) {
    settings_.SetCurrentOption("PrinterPreference", "True");
  }

  std::vector<std::pair<std::string, std::string>> changes;
  settings_.FindFinalSolutions(changes);
  // One proposed change is applied below, but two or more end the call before the DEVMODE and the
  // stores are touched. Options already set above keep their new values.
  if (changes.size() > 1) return E_FAIL;
  if (changes.size() == 1) settings_.SetCurrentOption(changes.front().first, changes.front().second);

  settings_.UpdatePublicDevmode();
  settings_.SaveStoreSettings(printer, context);
  settings_.SaveHvbInfo(printer, context);
  InvalidateDevCaps(printer, settings_, context, ui_info_.HasPermission(), GetUiCoreKind() == 1);
  return S_OK;
}

CDocumentPropSheet::~CDocumentPropSheet() { CountClosed(); }

// A set open_counter_ means that this sheet has been counted. Clearing it turns a second call into
// a no-op, so Destroy followed by the destructor lowers the count once.
void CDocumentPropSheet::CountClosed() {
  if (!open_counter_) return;
  DecrementReferenceCounter(*open_counter_);
  open_counter_.reset();
}

LONG CDocumentPropSheet::Init() {
  const bool protected_mode = IsIEProtectedModeProcess();
  // Set before CreatePages, so that the option already holds its value while the pages are being
  // created.
  settings_.SetCurrentOption("IsIEProtectedProcess", protected_mode ? "True" : "False");
  const HANDLE printer = settings_.GetPrinterHandle();
  if (protected_mode) {
    SetUpUserRegistry(printer);
    DeleteUserWatermarkKey(printer);
    DeleteUserCustomFormsKey(printer);
  }
  // A repeated INIT must not raise the count again, because closing lowers it once.
  if (!open_counter_) {
    open_counter_ = std::make_unique<PrinterUserSection>(PrinterUserSection{printer, kPrinterBidiSection});
    IncrementReferenceCounter(*open_counter_);
  }
  return CreatePages();
}

LONG CDocumentPropSheet::Destroy() {
  CountClosed();
  return CPropSheet::Destroy();
}

}  // namespace Qvpf
