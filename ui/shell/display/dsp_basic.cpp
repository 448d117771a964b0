/*
 * Ties a dialog window to its display object and hands the window's messages to the controls. The
 * window procedures store the display in DWLP_USER at WM_INITDIALOG, and Dispatch then wraps each
 * message in a CMsgInfo for the virtual OnMessage. The handlers look up the control concerned by
 * window or item id and forward the message to it. AttachWindow has to run before CreateControls,
 * which gives the controls window_ and tooltip_, and InitControls comes after both.
 */
#include "ui/shell/display/dsp_basic.h"

#include <list>

#include "platform/commctrl.h"
#include "platform/library.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"

namespace Qvpf {
namespace {

constexpr int kToolTipWidth = 256;

}  // namespace

// In WM_COMMAND the high word of wParam is the notification code: 0x000103E9 gives 0x03E9, item
// 1001. An answer of 0 means no id, and FindControl then matches by window alone.
UINT MessageItemId(const CMsgInfo& message) {
  switch (message.message) {
    case WM_DRAWITEM:
      return static_cast<UINT>(message.wParam);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
      return header ? static_cast<UINT>(header->idFrom) : 0;
    }
    case WM_COMMAND:
      return LOWORD(message.wParam);
    default:
      return 0;
  }
}

CDspBasic::CDspBasic(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspBase(owner, data_mgr, std::move(name), editable) {
  if (!data_mgr_) return;
  // A name the layout does not know leaves every field empty.
  const CLayoutQuery layout(data_mgr_);
  std::u16string libraries;
  DWORD id = 0;
  if (layout.GetLayoutResource(name_, "Resource", libraries, id)) template_id_ = id;
  help_topic_ = layout.GetLayoutAttrID(name_, "*HelpTopic:");
  libraries.clear();
  id = 0;
  if (layout.GetLayoutResource(name_, "Name", libraries, id) && id != 0) {
    if (!data_mgr_->LoadResourceString(libraries, id, title_)) title_.clear();
  }
}

CDspBasic::~CDspBasic() {
  // Resets the controls in the order they were added, which clear() alone does not promise, and
  // while tooltip_, whose address they may hold, still exists.
  for (auto& control : controls_) control.reset();
  controls_.clear();
}

void CDspBasic::AddControl(std::unique_ptr<IDisplayControl> control) {
  if (!control) return;
  // A control gets the tooltip only if it, the user option and the display all agree; otherwise
  // Initialize receives null.
  const bool tips = control->IsToolTipEnabled() && IsToolTipEnabled() && !IsToolTipDisabled();
  CToolTip* tip = tips ? &tooltip_ : nullptr;
  if (!control->Initialize(tip)) return;  // deleted here
  controls_.push_back(std::move(control));
}

bool CDspBasic::AttachWindow(HWND window) {
  window_ = window;
  // Later messages find the display through this slot, so it is set before WM_INITDIALOG is
  // dispatched.
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  return tooltip_.Create(window, kToolTipWidth);
}

void CDspBasic::CreateControls() {
  if (!data_mgr_) return;
  std::list<std::string> items;
  CLayoutQuery(data_mgr_).EnumLayout(name_, items, false);
  CCtrCreator creator(owner_, data_mgr_);
  for (const std::string& item : items) {
    AddControl(creator.CreateControl(item, window_, name_, control_context_));
  }
}

LRESULT CDspBasic::InitControls(CMsgInfo& message) {
  for (auto& control : controls_) control->OnInitDialog(message);
  if (!focus_item_.empty() && data_mgr_) {
    std::u16string libraries;
    DWORD id = 0;
    // Answering 0 to WM_INITDIALOG tells the dialog manager that the focus is already set; the 1
    // below lets it focus its default control.
    if (CLayoutQuery(data_mgr_).GetLayoutResource(focus_item_, "Resource", libraries, id)) {
      SetFocus(GetDlgItem(window_, static_cast<int>(id)));
      return 0;
    }
  }
  return 1;
}

LRESULT CDspBasic::OnRefresh(CMsgInfo& message) {
  // The features are refreshed first because the controls re-read their state in Update.
  if (data_mgr_) data_mgr_->RefreshFeaturesInfo();
  LRESULT result = 0;
  // The |= calls Update on every control, even after one has reported a change.
  for (auto& control : controls_) result |= control->Update(message);
  return result;
}

LRESULT CDspBasic::SaveHotKeys() {
  // The keys are joined in control order: "A" and "BC" are stored as "ABC".
  std::string all;
  for (auto& control : controls_) {
    std::string keys;
    control->GetHotKeys(keys);
    all += keys;
  }
  if (data_mgr_) data_mgr_->SetCurrentOption("HotKeyTable", all);
  return 1;
}

bool CDspBasic::ValidateControls() {
  const bool shown = ReadOption(data_mgr_, "CurrentDisplay") == name_;
  for (auto& control : controls_) {
    // With the option "CurrentDisplay" naming another display, such controls are passed over. The
    // first control that fails ends the check, so later ones are not asked.
    if (!shown && control->ValidatesOnlyWhenShown()) continue;
    if (!control->Validate()) return false;
  }
  return true;
}

bool CDspBasic::LeaveControls(CMsgInfo& message) {
  for (auto& control : controls_) control->OnLeave(message);
  return true;
}

// Each control is tried by window and then by id before the next one, so an id match on an early
// control wins over a window match on a later one.
IDisplayControl* CDspBasic::FindControl(CMsgInfo& message) {
  const UINT id = MessageItemId(message);
  HWND target = message.GetTargetWindow();
  for (auto& control : controls_) {
    if (target && control->IsControlWindow(target)) return control.get();
    if (id != 0 && control->IsItemId(id)) return control.get();
  }
  return nullptr;
}

IDisplayControl* CDspBasic::FindControlByTitle(CMsgInfo& message) {
  HWND target = message.GetTargetWindow();
  for (auto& control : controls_) {
    if (control->IsTitleWindow(target)) return control.get();
  }
  return nullptr;
}

LRESULT CDspBasic::OnMessage(CMsgInfo& message) {
  switch (message.message) {
    case WM_DESTROY:
      return OnDestroy(message);
    case WM_DRAWITEM:
      return OnDrawItem(message);
    case WM_NOTIFY:
      return OnNotify(message);
    case WM_HELP:
      return OnHelp(message);
    case WM_CONTEXTMENU:
      return OnContextMenu(message);
    case WM_COMMAND:
      OnCommand(message);
      return 0;
    case WM_HSCROLL:
      OnHScroll(message);
      return 0;
    case WM_CTLCOLORSTATIC:
      // The dialog manager takes the brush from the return value itself, so the control's answer
      // goes back unchanged.
      return OnCtlColorStatic(message);
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case kMsgRefresh:
      return OnRefresh(message);
    case kMsgSaveHotKeys:
      SaveHotKeys();
      return 0;
    default:
      return 0;
  }
}

LRESULT CDspBasic::OnNotify(CMsgInfo& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
  if (!header) return 0;
  switch (header->code) {
    case DTN_DATETIMECHANGE:
      return OnDateTimeChange(message);
    case UDN_DELTAPOS:
      return OnDeltaPos(message);
    case TTN_GETDISPINFOW:
      return OnGetToolTipText(message);
    case LVN_KEYDOWN:
      return OnListKeyDown(message);
    case LVN_ITEMCHANGED:
      return OnItemChanged(message);
    case NM_DBLCLK:
      return OnDblClick(message);
    case NM_CLICK:
      return OnClick(message);
    default:
      return 0;
  }
}

LRESULT CDspBasic::OnDrawItem(CMsgInfo& message) {
  IDisplayControl* control = FindControl(message);
  return control ? control->OnDrawItem(message.lParam) : 0;
}

// Defines a handler that forwards to the control FindControl gives, or answers 0 without one. Two
// pairs differ in name: OnCtlColorStatic calls OnCtlColor, and OnGetToolTipText calls
// GetToolTipText.
#define QV_FORWARD(slot, operation)                   \
  LRESULT CDspBasic::slot(CMsgInfo& message) {        \
    IDisplayControl* control = FindControl(message);  \
    return control ? control->operation(message) : 0; \
  }
QV_FORWARD(OnCommand, OnCommand)
QV_FORWARD(OnHScroll, OnHScroll)
QV_FORWARD(OnCtlColorStatic, OnCtlColor)
QV_FORWARD(OnGetToolTipText, GetToolTipText)
QV_FORWARD(OnDateTimeChange, OnDateTimeChange)
QV_FORWARD(OnDeltaPos, OnDeltaPos)
QV_FORWARD(OnClick, OnClick)
QV_FORWARD(OnDblClick, OnDblClick)
QV_FORWARD(OnItemChanged, OnItemChanged)
QV_FORWARD(OnListKeyDown, OnListKeyDown)
#undef QV_FORWARD

LRESULT CDspBasic::OnHelp(CMsgInfo& message) {
  IDisplayControl* control = FindControl(message);
  // FindControl does not ask for title windows, so help on a caption needs this second search.
  if (!control) control = FindControlByTitle(message);
  return control ? control->OnHelp(message) : 0;
}

LRESULT CDspBasic::OnContextMenu(CMsgInfo& message) {
  // The control is located, but a right click runs nothing of its own.
  IDisplayControl* control = FindControl(message);
  if (!control) control = FindControlByTitle(message);
  (void)control;
  return 0;
}

void CDspBasic::ApplyUnitsDefault() {
  if (!data_mgr_) return;
  std::vector<std::string> values;
  if (data_mgr_->GetFeatureAttribute("Units", "DefaultOption", values) != S_OK || values.empty()) return;
  const std::string& fallback = values.front();
  std::string current;
  if (data_mgr_->GetCurrentOption("Units", current) != S_OK) return;
  if (current != fallback) data_mgr_->SetCurrentOption("Units", fallback);
}

HMODULE CDspBasic::FindTemplateModule() {
  if (!data_mgr_) return nullptr;
  std::u16string libraries;
  DWORD id = 0;
  if (!CLayoutQuery(data_mgr_).GetLayoutResource(name_, "Resource", libraries, id)) return nullptr;
  return data_mgr_->FindResourceModule(libraries, id, RT_DIALOG, 0);
}

LRESULT CDspBasic::SetMsgResult(LRESULT value) {
  // For most messages, WM_NOTIFY among them, the dialog manager reads the real answer from this
  // slot when the procedure returns TRUE.
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR CDspBasic::Dispatch(CDspBasic* display, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when DWLP_USER is still null.
  if (!display) return FALSE;
  CMsgInfo record(message, wparam, lparam, window);
  return display->OnMessage(record);
}

INT_PTR CDspBasic::PageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CDspBasic* display = nullptr;
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    display = page ? reinterpret_cast<CDspBasic*>(page->lParam) : nullptr;
    if (!display) return FALSE;
    display->AttachWindow(window);
  } else {
    display = reinterpret_cast<CDspBasic*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  return Dispatch(display, window, message, wparam, lparam);
}

INT_PTR CDspBasic::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CDspBasic* display = nullptr;
  if (message == WM_INITDIALOG) {
    // The pointer is read back as CDspBasic*, so the opener must convert to that type before
    // passing it.
    display = reinterpret_cast<CDspBasic*>(lparam);
    if (!display) return FALSE;
    display->AttachWindow(window);
  } else {
    display = reinterpret_cast<CDspBasic*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  return Dispatch(display, window, message, wparam, lparam);
}

}  // namespace Qvpf
