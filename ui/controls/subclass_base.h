// The hook object of one window's procedure: it takes the procedure over,
// hands every message to its virtual WindowProc and gives the window its own
// procedure back at WM_DESTROY.  The object is found through the window
// property "QvpfSubClassInfo", so one shared procedure serves all of them.
// The owner keeps the object alive as long as the window exists.
#pragma once

#include "platform/window.h"

namespace Qvpf {

inline constexpr char16_t kSubClassProperty[] = u"QvpfSubClassInfo";

class CSubClassBase {
 public:
  CSubClassBase() = default;
  CSubClassBase(const CSubClassBase&) = delete;
  CSubClassBase& operator=(const CSubClassBase&) = delete;
  virtual ~CSubClassBase() = default;

  // False for a null window.  A window that already has the shared
  // procedure keeps the procedure its first hook object replaced.
  bool Attach(HWND window);
  // The previous procedure, else DefWindowProcW.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND GetWindow() const { return window_; }
  WNDPROC GetPreviousWindowProc() const { return previous_; }

  static LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
};

}  // namespace Qvpf
