// The URL dialog: the web address ("SpecifyURL") and the OK button, which is
// enabled while the box holds a text and dimmed by its own constraint
// handler while no address is stored.
#pragma once

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

class CEditBox_URL : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  LRESULT OnTextChange(CMsgInfo& message) override;
  // The OK button is enabled exactly when the box is not empty.
  virtual void UpdateOkButton();
};

class CButton_URLOk : public OwnsHandler<bases::CButton, ::Qvpf::CCstHandler_URLOk> {
 public:
  using Base = OwnsHandler<bases::CButton, ::Qvpf::CCstHandler_URLOk>;
  using Base::Base;
};

}  // namespace Qvpf
