/*
 * Routes a window's messages through one shared function to the hook object stored in a window
 * property, whose default WindowProc passes them on to the replaced procedure.
 */
#include "ui/controls/subclass_base.h"

namespace Qvpf {

bool CSubClassBase::Attach(HWND window) {
  if (!window) return false;
  auto* current = reinterpret_cast<CSubClassBase*>(GetPropW(window, kSubClassProperty));
  const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  // Saving the shared procedure as previous_ would make WindowProc call itself without end.
  if (procedure == &SharedWindowProc) {
    // Already hooked: keep the procedure from before the first takeover, so
    // that WM_DESTROY can still put it back.
    if (current && current != this) previous_ = current->previous_;
  } else {
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedWindowProc)));
  }
  window_ = window;
  // Replaces an earlier hook object's entry, so from here on only the latest object receives the
  // window's messages.
  SetPropW(window, kSubClassProperty, this);
  return true;
}

LRESULT CSubClassBase::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (previous_) return CallWindowProcW(previous_, window, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK CSubClassBase::SharedWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* object = reinterpret_cast<CSubClassBase*>(GetPropW(window, kSubClassProperty));
  if (!object) return DefWindowProcW(window, message, wparam, lparam);
  // The object is read again below, so an override of WindowProc must not delete it, not even at
  // WM_DESTROY.
  const LRESULT result = object->WindowProc(window, message, wparam, lparam);
  if (message == WM_DESTROY && object->window_) {
    if (object->previous_) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->previous_));
    RemovePropW(window, kSubClassProperty);
  }
  return result;
}

}  // namespace Qvpf
