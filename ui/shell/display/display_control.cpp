/*
 * Wraps the Win32 tooltip control and keeps the process-wide hooks that make controls and check
 * the job type. CToolTip::Create must succeed first, since the tool requests need its window and
 * name its owner as the tools' parent. The hooks are std::function objects guarded by one mutex; a
 * user copies the hook under the lock and runs the copy after releasing it. CCtrCreator prefers
 * the maker set by SetControlMaker and falls back to the standard one.
 */
#include "ui/shell/display/display_control.h"

#include <mutex>

#include "platform/commctrl.h"
#include "common/debug_log.h"
#include "common/os_generation.h"
#include "platform/layer.h"
#include "ui/shell/com/module_state.h"

namespace Qvpf {
namespace {

std::mutex g_mutex;
ControlMaker g_control_maker;

// Set while other layers initialise their statics: made on first use.
ControlMaker& StandardMaker() {
  // Initialised on the first call, so a static initialiser in another source file can install a
  // maker before this file's own statics are built.
  static ControlMaker maker;
  return maker;
}
JobTypeValidator g_job_type_validator;

plat::ResetRegistration g_reset("Qvpf.DisplayServices", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard lock(g_mutex);
  // The maker in StandardMaker() is left alone, so CreateControl still finds it after a reset,
  // while ValidateJobTypeSettings answers true until a validator is set again.
  g_control_maker = nullptr;
  g_job_type_validator = nullptr;
});

// The copy is made before the lock goes. Running a hook under the lock would deadlock as soon as
// it called one of the setters, because std::mutex is not recursive.
template <class T>
T Get(const T& value) {
  std::lock_guard lock(g_mutex);
  return value;
}

}  // namespace

CToolTip::CToolTip() : tool_info_size_(GetOsGeneration() == 1 ? TTTOOLINFOW_V2_SIZE : TTTOOLINFOW_V3_SIZE) {}

CToolTip::~CToolTip() {
  if (window_) DestroyWindow(window_);
}

bool CToolTip::Create(HWND owner, int max_width) {
  // A second call keeps the first window, owner and width, whatever it is given.
  if (window_) return true;
  parent_ = owner;
  INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);
  window_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetUiModuleHandle(), nullptr);
  if (!window_) return false;
  if (max_width != 0) SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, max_width);
  return true;
}

// The pair hwnd and uId identifies a tool, so an update must pass the id, or the window, the tool
// was added with.
TTTOOLINFOW CToolTip::NewToolInfo(UINT flags, UINT_PTR id) const {
  TTTOOLINFOW info{};
  info.cbSize = tool_info_size_;
  info.uFlags = flags;
  info.hwnd = parent_;
  info.uId = id;
  return info;
}

bool CToolTip::AddToolRect(UINT_PTR id, const RECT& rect, LPCWSTR text) {
  if (!window_) return false;
  TTTOOLINFOW info = NewToolInfo(TTF_SUBCLASS, id);
  info.rect = rect;
  info.lpszText = const_cast<LPWSTR>(text);
  return SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTip::AddToolWithText(HWND tool, LPCWSTR text) {
  if (!window_) return false;
  TTTOOLINFOW info = NewToolInfo(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(tool));
  info.lpszText = const_cast<LPWSTR>(text);
  return SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTip::AddTool(HWND tool) {
  if (!window_) return false;
  TTTOOLINFOW info = NewToolInfo(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(tool));
  info.hinst = GetUiModuleHandle();
  // The tooltip asks parent_ for the text with TTN_GETDISPINFOW, which CDspBasic::OnNotify passes
  // on to the control.
  info.lpszText = LPSTR_TEXTCALLBACKW;
  return SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

LRESULT CToolTip::UpdateToolText(HWND tool, LPCWSTR text) {
  if (!window_) return 0;
  TTTOOLINFOW info = NewToolInfo(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(tool));
  info.hinst = GetUiModuleHandle();
  info.lpszText = const_cast<LPWSTR>(text);
  const LRESULT result = SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(window_, TTM_UPDATE, 0, 0);
  return result;
}

LRESULT CToolTip::UpdateToolRectText(UINT_PTR id, LPCWSTR text) {
  if (!window_) return 0;
  TTTOOLINFOW info = NewToolInfo(TTF_SUBCLASS, id);
  info.lpszText = const_cast<LPWSTR>(text);
  return SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT CToolTip::SetToolRect(UINT_PTR id, const RECT& rect) {
  if (!window_) return 0;
  TTTOOLINFOW info = NewToolInfo(TTF_SUBCLASS, id);
  info.rect = rect;
  return SendMessageW(window_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT CToolTip::Refresh() { return window_ ? SendMessageW(window_, TTM_UPDATE, 0, 0) : 0; }

void SetControlMaker(ControlMaker maker) {
  std::lock_guard lock(g_mutex);
  g_control_maker = std::move(maker);
}

void SetStandardControlMaker(ControlMaker maker) {
  std::lock_guard lock(g_mutex);
  StandardMaker() = std::move(maker);
}

std::unique_ptr<IDisplayControl> CCtrCreator::CreateControl(const std::string& item, HWND window,
                                                            const std::string& display_name, void* context) {
  ControlMaker maker = Get(g_control_maker);
  if (!maker) maker = Get(StandardMaker());
  if (!maker) {
    CLog log;
    log << "CCtrCreator: no control factory is installed; \"" << item << "\" gets no control\n";
    log.flush();
    return nullptr;
  }
  // The request holds item and display_name by reference, so a maker that needs them after the
  // call must copy them.
  return maker(ControlRequest{owner_, data_mgr_, item, window, display_name, context});
}

void SetJobTypeValidator(JobTypeValidator validator) {
  std::lock_guard lock(g_mutex);
  g_job_type_validator = std::move(validator);
}

bool ValidateJobTypeSettings(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND window) {
  const JobTypeValidator validator = Get(g_job_type_validator);
  return validator ? validator(data_mgr, owner, window) : true;
}

}  // namespace Qvpf
