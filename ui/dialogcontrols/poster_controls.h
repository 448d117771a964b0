// The poster and booklet dialog's own controls and the poster constraint
// handler: every page-layout, poster-grid and paper choice that goes through
// the handler is followed by the poster check; the centre-margin text names
// the device's booklet sheet limit; the sheets-per-subset box asks before a
// number that fold-and-staple finishing cannot take.
#pragma once

#include <memory>
#include <string>

#include "constraints/cst_action.h"
#include "settings/data_mgr.h"
#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/shell/display/poster_checker.h"

namespace Qvpf {

// Wraps the data manager's handler; the actions it makes run the poster
// check after a change was made.
class CCstHandler_Poster : public CCstHandler_Dialog {
 public:
  CCstHandler_Poster(ICstHandler* handler, IDataMgr* data_mgr, HWND parent = nullptr)
      : CCstHandler_Dialog(handler, data_mgr), window(parent) {}
  // The check of this handler, then a poster action of the kind found.
  std::unique_ptr<CConstraintAction> CreateAction(const std::string& feature, const std::string& option,
                                                  CWhyCstInfo& why) override;
  // The poster check of a change made: its message, when one is due; false
  // when a watched setting cannot be read.
  virtual bool PosterCheck(const std::string& feature, const std::string& option);
  HWND GetWindow() const { return window; }
  void SetWindow(HWND value) { window = value; }

 private:
  HWND window;
};

// Carries the change out as the kind's ordinary action does (or, with no
// conflict and no follow-on change, sets the option directly), then runs the
// poster check of the handler that made it.
class CConstraintAction_Poster : public CConstraintAction_SelectionChange {
 public:
  CConstraintAction_Poster(int kind, CCstHandler_Poster* owner)
      : CConstraintAction_SelectionChange(kind), poster(owner) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;

 private:
  CCstHandler_Poster* poster;
};

// A control whose display information asks a poster handler of its own: made
// at the first binding (with the control's window as the messages' parent),
// deleted after the display information.
template <class Base>
class PosterHandled : public Base {
 public:
  using Base::Base;
  ~PosterHandled() override { this->dspInfo.reset(); }

  bool Initialize(CToolTip* tooltip) override {
    if (this->HasDspInfo()) return true;
    if (!Base::Initialize(tooltip)) return false;
    if (!this->dataMgr) return false;
    this->dspInfo.reset();
    HWND window = this->controlWindow ? this->controlWindow : this->dialogWindow;
    handler = std::make_unique<CCstHandler_Poster>(this->dataMgr->GetConstraintHandler(), this->dataMgr, window);
    this->SetDspInfo(CreateDspInfo(this->dataMgr, this->LayoutFeature(), handler.get()));
    return true;
  }
  CCstHandler_Poster* GetOwnHandler() const { return handler.get(); }

 private:
  std::unique_ptr<CCstHandler_Poster> handler;
};

class CRadioButtons_PageLayoutPLW : public PosterHandled<bases::CRadioButtons> {
 public:
  using Base = PosterHandled<bases::CRadioButtons>;
  using Base::Base;
};

class CIconicComboBox_PosterMode : public PosterHandled<bases::CIconicComboBox> {
 public:
  using Base = PosterHandled<bases::CIconicComboBox>;
  using Base::Base;
};

// "CenterMarginInfo"'s display name with its "%s" filled by the display
// name of the current "MaxBookletNumber" option.
class CStaticText_CenterMarginInfo : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
};

// The sheets of a booklet subset (a caption without suffix).
class CSpinEditBox_SheetsPerSubsets : public bases::CSpinEditBox {
 public:
  using Base = bases::CSpinEditBox;
  using Base::Base;
  std::u16string GetDisplayText() override;
  // The ordinary commit; a number over the fold-and-staple limit then asks
  // to switch booklet finishing and folding off, or puts the previous
  // number back.
  LRESULT CommitText(CMsgInfo& message) override;
};

}  // namespace Qvpf
