// Naming a form file: the Browse buttons of the background-form dialog, the
// overlay form dialog and the watermark and form tab pick a file whose
// folder goes to "FormFolder" and whose name without extension goes to the
// button's name setting ("FormName" or "FormOverlayName"); the name boxes
// beside them take a typed name.
#pragma once

#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

// The name setting a Browse button fills; empty for an item it does not
// know.
std::string BrowseFormNameFeature(const std::string& item);

class CButton_BrowseForm : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  // Browses, gives the focus back and refreshes the page; the button's own
  // action is not run.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The feature's text and the opens-a-dialog suffix (string 4).
  std::u16string GetDisplayText() override;

  // Runs the open-file dialog until the user cancels or picks an
  // acceptable file (message 48 and the dialog again otherwise); an
  // accepted file is written, a cancel changes nothing.
  virtual void Browse();
  // The folder fits "FormFolder"'s length limit (one more unit allowed) and
  // the name the name setting's text rules and length.
  virtual bool IsValidSelection(const std::u16string& folder, const std::u16string& name);
  std::string GetNameFeature() const { return BrowseFormNameFeature(itemName); }
  // The open-file flags for the item.
  DWORD BrowseFlags() const;
};

// The background form's name: may be empty unless the page-description
// language is "PLW" (message 41 then).
class CEditBox_FormName : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  bool IsInRange(const std::u16string& text) override;
  void ShowValueMessage() override;
};

// The overlay's name: stored as typed when the box is left and checked only
// when the page is validated (message 05); its keys reach the edit window
// unfiltered.
class CEditBox_FormOverlayName : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  LRESULT CommitText(CMsgInfo& message) override;
  void ShowValueMessage() override;
  LRESULT WindowProc(CMsgInfo& message) override;
};

}  // namespace Qvpf
