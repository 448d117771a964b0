// The Basic tab's own controls.  Sample printing needs at least two copies:
// the copies box and the job-type list refuse a single copy of a sample
// print; the paper size "SpecifySize" opens the custom-size dialog at once;
// the zoom box follows the zoom switch and the page layout and runs the
// poster check; the booklet choices hide what the page layout or the
// booklet finishing cannot take; the open/save button dims while the
// settings equal the favourite.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"
#include "ui/dialogcontrols/paper_zoom_controls.h"
#include "ui/dialogcontrols/poster_controls.h"

namespace Qvpf {

// The feature's current option, read through the control's data manager,
// equals the option; false when it cannot be read.
bool IsControlSettingEqual(const CCtrlBase& control, const std::string& feature, const std::string& option);

// The rule of a single sample copy applies: a simple accounting, the
// "Morvel" edition or the "PLW" page description.
bool IsSampleCopyRuleOn(IDataMgr* data_mgr);

// --- Copies and job type ------------------------------------------------------

class CSpinEditBox_Copies : public bases::CSpinEditBox {
 public:
  using Base = bases::CSpinEditBox;
  using Base::Base;
  // A step below two copies of a sample print is refused with its message.
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  // "1" typed for a sample print is refused.
  bool NormalizeText(std::u16string& text) override;
  void ShowValueMessage() override;

 protected:
  // The conflict of one copy with sample printing.
  void ShowSingleCopyConflict();
  bool singleCopyRefused = false;
};

class CSpinEditBox_Copies_Pellan : public CSpinEditBox_Copies {
 public:
  using Base = CSpinEditBox_Copies;
  using Base::Base;
  // Centres the text vertically in the box, then binds.
  bool Initialize(CToolTip* tooltip) override;
};

class CComboBox_JobType : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  // Sample printing with one copy is refused with message 106.
  LRESULT OnSelChange(CMsgInfo& message) override;
};

class CButton_JobType : public bases::CButton_DOT {
 public:
  using Base = bases::CButton_DOT;
  using Base::Base;
  // The job type's dialog by the button's own name; a held job type whose
  // customised or pre-configured default is current falls back to normal
  // printing when cancelled without a user ID.
  void OpenDialog(const std::string& dialog_name) override;
};

// --- Paper size -------------------------------------------------------------------

// "SpecifySize" opens the custom-size dialog at once when the rules allow it
// with at most a selection change.
template <class Base>
class SpecifySizeOpener : public Base {
 public:
  using Base::Base;
  LRESULT OnSelChange(CMsgInfo& message) override;
};
bool OpenSpecifySize(CCtrlBase& control, CMsgInfo& message);

template <class Base>
LRESULT SpecifySizeOpener<Base>::OnSelChange(CMsgInfo& message) {
  if (OpenSpecifySize(*this, message)) return 1;
  return Base::OnSelChange(message);
}

// The custom size's entry shows its width and length (CDspInfo_PaperSize).
class CComboBox_PaperSize : public SpecifySizeOpener<bases::CComboBox> {
 public:
  using Base = SpecifySizeOpener<bases::CComboBox>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override { return InitializePaperSizeCombo(*this, tooltip); }
};

class CComboBox_PaperSizePLW : public SpecifySizeOpener<PosterHandled<bases::CComboBox>> {
 public:
  using Base = SpecifySizeOpener<PosterHandled<bases::CComboBox>>;
  using Base::Base;
};

// --- Zoom -------------------------------------------------------------------------

class CEditBox_ApplicationZoom : public bases::CEditBox_Value {
 public:
  using Base = bases::CEditBox_Value;
  using Base::Base;
  // Read-only while the zoom is off for a poster (or for one page a sheet
  // without a page layout).
  void Refresh(unsigned char flags, bool value_changed) override;
  // Nothing is refused while the zoom is off (an unreadable number keeps the
  // stored one).
  bool NormalizeText(std::u16string& text) override;
  // The commit, then the poster check of the new zoom once the box is left.
  LRESULT CommitText(CMsgInfo& message) override;
};

class CCheckBox_ApplicationZoom : public bases::CCheckBox {
 public:
  using Base = bases::CCheckBox;
  using Base::Base;
  // Ticked: the zoom box gets the focus and 100 %.
  LRESULT OnCommand(CMsgInfo& message) override;
};

// --- Booklet ---------------------------------------------------------------------

// Hides the booklet choices that the page layout or the booklet finishing
// cannot take; "Off" stays.
class CCstHandler_Booklet : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) override;
};

// A control of "Booklet" whose display information asks a booklet handler.
template <class Base>
class BookletHandled : public Base {
 public:
  using Base::Base;
  ~BookletHandled() override { this->dspInfo.reset(); }
  bool Initialize(CToolTip* tooltip) override {
    if (this->HasDspInfo()) return true;
    const bool ready = Base::Initialize(tooltip);
    if (!this->dataMgr) return ready;
    this->dspInfo.reset();
    handler = std::make_unique<CCstHandler_Booklet>(this->dataMgr->GetConstraintHandler(), this->dataMgr);
    this->SetDspInfo(CreateDspInfo(this->dataMgr, "Booklet", handler.get()));
    return ready;
  }
  CCstHandler_Booklet* GetOwnHandler() const { return handler.get(); }

 private:
  std::unique_ptr<CCstHandler_Booklet> handler;
};

class CComboBox_Booklet : public BookletHandled<bases::CIconicComboBox> {
 public:
  using Base = BookletHandled<bases::CIconicComboBox>;
  using Base::Base;
};

class CClickIconCtrl_Booklet : public BookletHandled<bases::CClickIconCtrl> {
 public:
  using Base = BookletHandled<bases::CClickIconCtrl>;
  using Base::Base;
};

// --- Dual-colour hue and open/save --------------------------------------------

class CIconicComboBox_DualColorHue : public bases::CIconicComboBox {
 public:
  using Base = bases::CIconicComboBox;
  using Base::Base;
  // The icon placed by this class's offset; the record itself moved by the
  // base's.
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
  // 13 (scaled) to the right and 3 pixels a 96 dpi up.
  void OffsetItemIcon(DRAWITEMSTRUCT& item) override;
};

// Dimmed while "IsFavoriteChanged" reads "False".
class CCstHandler_OpenSaveSetting_Pellan : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

class CButton_OpenSaveSetting_Pellan : public OwnsHandler<bases::CButton, CCstHandler_OpenSaveSetting_Pellan> {
 public:
  using Base = OwnsHandler<bases::CButton, CCstHandler_OpenSaveSetting_Pellan>;
  using Base::Base;
};

}  // namespace Qvpf
