// What the common controls share with User's controls.
#pragma once

#include "../user/controls_internal.h"
#include "platform/commctrl.h"

namespace plat::user {

// WM_NOTIFY with a header of the given code to the control's parent.
inline LRESULT Notify(HWND control, UINT code) {
  NMHDR h{nullptr, 0, code};
  return NotifyParentOf(control, &h);
}

// The width of a text in a font (the model's).
int TextExtent(HFONT font, const std::u16string& text);

}  // namespace plat::user
