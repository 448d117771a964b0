/*
 * Keeps the process-wide hooks through which displays reach the control factory, the job-type
 * check and the watermark library, and creates tooltip windows. Setters replace a hook under one
 * mutex; callers copy it under that mutex and run the copy after unlocking. A missing hook has a
 * neutral answer: no control, a valid job type, interaction off, no conflict.
 */
#include "ui/shell/display/ctrl_base.h"

#include <mutex>

#include "platform/commctrl.h"
#include "platform/layer.h"

namespace Qvpf {
namespace {

std::mutex g_mutex;
ControlMaker g_control_maker;
JobTypeValidator g_job_type_validator;
HvbLibrary g_hvb;

plat::ResetRegistration g_reset("Qvpf.DisplayServices", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard lock(g_mutex);
  g_control_maker = nullptr;
  g_job_type_validator = nullptr;
  g_hvb = {};
});

// Returns a copy made while the lock is held. Running a hook under this non-recursive mutex would
// deadlock if it called a setter.
template <class T>
T Get(const T& value) {
  std::lock_guard lock(g_mutex);
  return value;
}

}  // namespace

CToolTip::~CToolTip() {
  if (window_) DestroyWindow(window_);
}

bool CToolTip::Create(HWND owner, int max_width) {
  // A repeated call keeps the first window and ignores the new owner and width.
  if (window_) return true;
  window_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
  if (!window_) return false;
  // Setting a maximum width also lets the tooltip break its text into several lines.
  SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, max_width);
  return true;
}

void SetControlMaker(ControlMaker maker) {
  std::lock_guard lock(g_mutex);
  g_control_maker = std::move(maker);
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateControl(const std::string& item, HWND window,
                                                      const std::string& display_name, void* context) {
  const ControlMaker maker = Get(g_control_maker);
  if (!maker) return nullptr;
  // The request refers to the caller's strings, so a maker must copy them to keep them past the
  // call.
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

void SetHvbLibrary(HvbLibrary library) {
  std::lock_guard lock(g_mutex);
  g_hvb = std::move(library);
}

bool CHvbHandler::IsInteractionEnabled() {
  const HvbLibrary library = Get(g_hvb);
  return library.interaction_enabled && library.interaction_enabled(printer_, manager_);
}

int CHvbHandler::CheckConflict(HWND parent) {
  const HvbLibrary library = Get(g_hvb);
  // Zero means refusal, so 1 lets the settings pass when no check is installed.
  return library.check_conflict ? library.check_conflict(printer_, manager_, parent) : 1;
}

}  // namespace Qvpf
