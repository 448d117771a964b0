// The push buttons that the advanced tab adds below its item tree at run
// time (versions, the printer's web page, defaults, help): windows of their
// own, not items of a dialog template, bound to the tab's layout items.
#pragma once

#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

class CButton_Advanced : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;

  // The button's own window and control id (both the control's and the
  // title's).
  void SetButtonWindow(HWND window, int id);
  int GetTitleId() override { return controlId; }
  // The page-description languages "PS" and "PCL" restore the defaults of
  // the function-ID group; any other restores the display's defaults.
  void RestoreDefaults() override;
};

}  // namespace Qvpf
