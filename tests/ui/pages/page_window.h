// A plain window to attach a page display to, with the dialog's extra bytes
// (DWLP_MSGRESULT and DWLP_USER).
#pragma once

#include "platform/dialog.h"
#include "platform/window.h"

namespace qvtest {

inline HWND NewPageWindow() {
  WNDCLASSEXW page_class{};
  page_class.cbSize = sizeof page_class;
  page_class.lpfnWndProc = &DefWindowProcW;
  page_class.cbWndExtra = DLGWINDOWEXTRA;
  page_class.lpszClassName = u"QvTestPage";
  RegisterClassExW(&page_class);
  return CreateWindowExW(0, u"QvTestPage", u"page", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace qvtest
