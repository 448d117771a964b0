// Behaviours that several dialog-specific list boxes share.
#pragma once

#include "platform/controls.h"
#include "platform/window.h"
#include "ui/shell/display/msg_info.h"

namespace Qvpf {

// A list whose lines show more than their option (other settings, columns):
// every update redraws the whole list, so that a change of those settings
// shows.
template <class Base>
class CRedrawnOnUpdate : public Base {
 public:
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override {
    const LRESULT result = Base::Update(message);
    if (this->controlWindow) InvalidateRect(this->controlWindow, nullptr, TRUE);
    return result;
  }
};

// A list that acts on a double-click of a line; every other command goes to
// the list as usual (a selection change chooses the line's option).
template <class Base>
class CDoubleClickList : public Base {
 public:
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override {
    if (message.message == WM_COMMAND && HIWORD(message.wParam) == LBN_DBLCLK) return OnDoubleClick(message);
    return Base::OnCommand(message);
  }
  virtual LRESULT OnDoubleClick(CMsgInfo& message) = 0;
};

}  // namespace Qvpf
