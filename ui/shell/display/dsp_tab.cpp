/*
 * Builds property-sheet pages, registers them with the common property-sheet service and routes
 * the messages of the shown page. Create fills the template, attaches the module's activation
 * context, adds the page through the owner's service function and stores the handle that OnApply
 * later reports on. OnMessage turns sheet notifications into virtual handlers and leaves other
 * messages to CDspBasic. CDspPropPage shares the template and routing but answers apply without
 * calling the service.
 */
#include "ui/shell/display/dsp_tab.h"

#include <cstring>

#include "constraints/cst_message.h"
#include "ddm/hvb_handler.h"
#include "platform/actctx.h"
#include "platform/compstui.h"
#include "platform/library.h"
#include "settings/data_mgr.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/display/display_control.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr WORD kDisplayManifestId = 2;
constexpr DWORD kModulePathMax = 259;

}  // namespace

HANDLE CreateModuleActivationContext() {
  WCHAR path[kModulePathMax + 1] = {};
  // The zeroed array is one element longer than the size passed, so the path stays terminated even
  // when it is cut.
  if (GetModuleFileNameW(GetUiModuleHandle(), path, kModulePathMax) == 0) return INVALID_HANDLE_VALUE;
  ACTCTXW context{};
  context.cbSize = sizeof(context);
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path;
  context.lpResourceName = MAKEINTRESOURCEW(kDisplayManifestId);
  return CreateActCtxW(&context);
}

CDisplayActivation::CDisplayActivation() : context_(CreateModuleActivationContext()) {
  // Activation can fail although the context exists, so active_ is kept apart from context_: the
  // destructor deactivates only what was activated but still releases the handle.
  if (context_ != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context_, &cookie_) != FALSE;
}

CDisplayActivation::~CDisplayActivation() {
  // Activation contexts form a stack for each thread, so the object must be destroyed on the
  // thread that made it, in reverse order of creation.
  if (active_) DeactivateActCtx(0, cookie_);
  if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
}

CDspTab::CDspTab(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspBasic(owner, data_mgr, std::move(name), editable), activation_context_(INVALID_HANDLE_VALUE) {}

CDspTab::~CDspTab() {
  if (activation_context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(activation_context_);
}

bool CDspTab::HasService() const {
  return owner_ && owner_->ParamsValid() && owner_->ComPropSheetFunction() != nullptr;
}

LONG_PTR CDspTab::CallService(UINT function, LPARAM lparam1, LPARAM lparam2) const {
  // Nothing is checked here; callers test HasService first.
  return owner_->ComPropSheetFunction()(owner_->ComPropSheet(), function, lparam1, lparam2);
}

void CDspTab::FillTemplate(PROPSHEETPAGEW& page) {
  std::memset(&page, 0, sizeof(page));
  page.dwSize = sizeof(PROPSHEETPAGEW);
  page.dwFlags = PSP_USETITLE;
  page.hInstance = FindTemplateModule();
  page.pszTemplate = MAKEINTRESOURCEW(template_id_);
  // The page borrows the buffer of title_, so title_ must not change while the structure is in
  // use.
  page.pszTitle = title_.c_str();
  page.pfnDlgProc = &CDspBasic::PageProc;
  // The pointer becomes a CDspBasic before it becomes an integer, because an integer can no longer
  // be adjusted between base and derived addresses.
  page.lParam = reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this));
}

HPROPSHEETPAGE CDspTab::Create() {
  PROPSHEETPAGEW page;
  FillTemplate(page);
  // Made once and kept until the destructor, so a repeated Create reuses the handle instead of
  // leaking one.
  if (activation_context_ == INVALID_HANDLE_VALUE) activation_context_ = CreateModuleActivationContext();
  if (activation_context_ != INVALID_HANDLE_VALUE) {
    page.dwFlags |= PSP_USEFUSIONCONTEXT;
    page.hActCtx = activation_context_;
  }
  HPROPSHEETPAGE handle = nullptr;
  if (HasService()) {
    handle =
        reinterpret_cast<HPROPSHEETPAGE>(CallService(CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
  }
  SetPageHandle(handle);
  if (name_ == "TAB_T012_Fax" && ReadOption(data_mgr_, "StartFaxSheetPage") == "True" && HasService()) {
    CallService(CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(handle), 0);
  }
  return handle;
}

LRESULT CDspTab::OnMessage(CMsgInfo& message) {
  switch (message.message) {
    case WM_INITDIALOG:
      return OnInitDialog(message);
    case kMsgRefresh:
      return OnRefreshRequest(message);
    case kMsgCheckJobType:
      return OnCheckJobType(message);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
      if (!header) break;
      switch (header->code) {
        case PSN_SETACTIVE:
          return OnSetActive(message);
        case PSN_KILLACTIVE:
          return OnKillActive(message);
        case PSN_APPLY:
          return OnApply(message);
        case PSN_RESET:
          return OnReset(message);
        case PSN_QUERYCANCEL:
          return OnQueryCancel(message);
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return CDspBasic::OnMessage(message);
}

LRESULT CDspTab::OnInitDialog(CMsgInfo&) {
  PrepareSettings(true, window_);
  SetWindowTextW(window_, title_.c_str());
  CreateControls();
  return 1;
}

LRESULT CDspTab::OnSetActive(CMsgInfo& message) {
  if (data_mgr_) data_mgr_->SetCurrentOption("CurrentDisplay", name_);
  ApplyUnitsDefault();
  if (data_mgr_) data_mgr_->RefreshFeaturesInfo();
  return InitControls(message);
}

// A zero result lets the sheet leave the page; TRUE, given when validation fails, keeps the user
// on it with the controls still in place.
LRESULT CDspTab::OnKillActive(CMsgInfo& message) {
  if (Validate()) {
    ApplyUnitsDefault();
    LeaveControls(message);
    return 0;
  }
  return SetMsgResult(TRUE);
}

LRESULT CDspTab::OnApply(CMsgInfo&) {
  // Outside the device sheet, a zero from CheckConflict stops the apply before validation and
  // keeps the current page.
  if (owner_ && owner_->SheetKind() != kSheetKindDevice) {
    CHvbHandler handler(owner_->Printer(), data_mgr_ ? data_mgr_->GetDeviceModelMgr() : nullptr);
    if (handler.IsInteractionEnabled() && handler.CheckConflict(window_) == 0) {
      return SetMsgResult(PSNRET_INVALID_NOCHANGEPAGE);
    }
  }
  // The failure result is stored first, so a failed Validate can simply return; success overwrites
  // it.
  SetMsgResult(PSNRET_INVALID);
  if (!Validate()) return TRUE;
  SetMsgResult(PSNRET_NOERROR);
  if (HasService()) CallService(CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(page_), CPSUI_OK);
  return TRUE;
}

LRESULT CDspTab::OnQueryCancel(CMsgInfo& message) {
  LeaveControls(message);
  return 0;
}

LRESULT CDspTab::OnRefreshRequest(CMsgInfo& message) {
  HWND sheet = GetParent(window_);
  const auto current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  // Only the page that the sheet is showing may record itself as the current display; a hidden
  // page that gets the refresh leaves the option alone.
  if (current == window_ && data_mgr_) data_mgr_->SetCurrentOption("CurrentDisplay", name_);
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(window_), 0);
  return CDspBasic::OnMessage(message);
}

LRESULT CDspTab::OnCheckJobType(CMsgInfo& message) {
  // Deferred messages are shown before the job type is validated, then cleared so that the next
  // check does not repeat them.
  for (auto& deferred : deferred_) deferred->Show();
  ClearDeferredMessages();
  if (!ValidateJobTypeSettings(data_mgr_, owner_, window_)) message.PostRefresh();
  return 1;
}

LRESULT CDspPropPage::OnRefreshRequest(CMsgInfo& message) { return CDspBasic::OnMessage(message); }

LRESULT CDspPropPage::OnApply(CMsgInfo&) { return SetMsgResult(Validate() ? PSNRET_NOERROR : PSNRET_INVALID); }

bool CDspPropPage::FillPageTemplate(PROPSHEETPAGEW& page) {
  FillTemplate(page);
  return true;
}

}  // namespace Qvpf
