// Small controls that change one detail of a generic control: the mailbox
// number and password of the save-to-mailbox dialog, the print-position
// unit controls and Defaults buttons, and the e-mail dialog's address box
// and OK button.
#pragma once

#include <string>

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

// The dialog item that leaving the e-mail address box hands the focus to;
// while it has the focus the box commits nothing.
inline constexpr int kEmailDialogCancelItem = 3604;

// Hides the print-position unit controls while the print position is not
// adjusted ("PrintPosition" "NotAdjust").
class CCstHandler_PrintPositionUnits : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

// Dims the e-mail dialog's OK button while "EMailAddress" is empty.
class CCstHandler_EmailAddressOk : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

// The mailbox number: 0 shows as an empty box and an empty box stores 0;
// digits only (no sign), within the range.
class CEditBox_MailBoxNumber : public bases::CEditBox_Value {
 public:
  using Base = bases::CEditBox_Value;
  using Base::Base;
  void SetTextAndCaret(const std::u16string& text) override;
  bool NormalizeText(std::u16string& text) override;
};

// A refused password names the least number of characters
// ("MinDigitPasscode").
class CEditBox_MailboxPassword : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  void ShowValueMessage() override;
};

class CRadioButtons_PrintPositionUnits
    : public OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_PrintPositionUnits> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_PrintPositionUnits>;
  using Base::Base;
};

class CStaticText_PrintPositionUnits
    : public OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_PrintPositionUnits> {
 public:
  using Base = OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_PrintPositionUnits>;
  using Base::Base;
};

// Defaults of the print position: every feature of the display but the
// print-position picture.
class CButton_PrintPosition_Default : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void RestoreDefaults() override;
};

// The address: the OK button is enabled exactly while the box holds a
// character; leaving the page checks nothing.
class CEditBox_EmailAddress : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  bool ValidateOnLeave() override;
  LRESULT OnTextChange(CMsgInfo& message) override;
  bool IsCancelFocused() override;
};

class CButton_EmailAddressOk : public OwnsHandler<bases::CButton, ::Qvpf::CCstHandler_EmailAddressOk> {
 public:
  using Base = OwnsHandler<bases::CButton, ::Qvpf::CCstHandler_EmailAddressOk>;
  using Base::Base;
};

}  // namespace Qvpf
