// One window message on its way through a display: what the window procedure
// received, and whether a refresh was already posted for it.
#pragma once

#include "platform/window.h"

namespace Qvpf {

// The display framework's private messages.
inline constexpr UINT kMsgRefresh = WM_APP + 1;
inline constexpr UINT kMsgCheckJobType = WM_APP + 2;
inline constexpr UINT kMsgSaveHotKeys = WM_APP + 4;

class CMsgInfo {
 public:
  CMsgInfo(UINT msg, WPARAM w, LPARAM l, HWND hwnd) : message(msg), wParam(w), lParam(l), window(hwnd) {}
  virtual ~CMsgInfo() = default;

  // The window the message concerns: the tool of a tooltip request, the item
  // of WM_HELP, the child under the point of WM_CONTEXTMENU, the control of
  // WM_COMMAND, WM_HSCROLL, WM_VSCROLL and WM_CTLCOLORSTATIC; null otherwise.
  HWND GetTargetWindow() const;
  // Posts the refresh request to the display window, at most once per message.
  void PostRefresh();

  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HWND window;
  bool refresh_posted = false;
};

}  // namespace Qvpf
