/*
 * Works out which window a message concerns and posts at most one refresh per message object. The
 * lookup only reads the message and its parameters; the refresh sets a flag that holds back
 * further posts.
 */
#include "ui/shell/display/msg_info.h"

#include "platform/commctrl.h"

namespace Qvpf {

HWND CMsgInfo::GetTargetWindow() const {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != TTN_GETDISPINFOW) return nullptr;
      const auto* info = reinterpret_cast<const NMTTDISPINFOW*>(lParam);
      // idFrom is a window handle only when TTF_IDISHWND is set; otherwise it is a plain tool id.
      return (info->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(header->idFrom) : nullptr;
    }
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      return info ? static_cast<HWND>(info->hItemHandle) : nullptr;
    }
    case WM_CONTEXTMENU: {
      // Screen coordinates are signed: 0xFFF6 must become -10, not 65526, on monitors left of or
      // above the primary one.
      POINT point{static_cast<LONG>(static_cast<short>(LOWORD(lParam))),
                  static_cast<LONG>(static_cast<short>(HIWORD(lParam)))};
      if (!window) return reinterpret_cast<HWND>(wParam);
      ScreenToClient(window, &point);
      HWND child = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE);
      return child && child != window ? child : reinterpret_cast<HWND>(wParam);
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<HWND>(lParam);
    default:
      return nullptr;
  }
}

void CMsgInfo::PostRefresh() {
  if (refresh_posted) return;
  refresh_posted = true;
  PostMessageW(window, kMsgRefresh, 0, 0);
}

}  // namespace Qvpf
