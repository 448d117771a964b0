// The print margins dialog's controls.  The dialog keeps up to six paper
// sizes with margins of their own ("MarginsEntry1_PaperSize" to
// "MarginsEntry6_PaperSize", "NotDefined" when unused) and one set for every
// other size; the entry list "MarginsEntryList" names the entry being edited
// (its paper-size setting, or "MarginsEntry_OtherSize") and the layout binds
// the four margin boxes to that entry's margins.  Margins are tenths of a
// millimetre, stored relative to the paper in portrait: in landscape each box
// edits the margin of the side that the turn brings to its place (left shows
// bottom, right top, top left, bottom right).
#pragma once

#include <memory>
#include <string>

#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/list_helpers.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

class CPaperInfo;

// The margin setting of the side that the landscape turn brings to the
// named side's place: the first of "Bottom", "Left", "Right", "Top" found in
// the name is replaced, with what follows it, by the turned side
// ("MarginsEntry2_Left" gives "MarginsEntry2_Bottom").  A name without a side
// is returned as it is.
std::string TurnMarginSide(const std::string& name);

// A margin's display information: the label is the requested side's, the
// value the one the orientation maps it to (whenever "Orientation" is not
// "Portrait").
class CDspInfo_Margins : public CDspInfo_Value {
 public:
  explicit CDspInfo_Margins(IDataMgr* data_mgr) : CDspInfo_Value(data_mgr, nullptr) {}
  bool NeedsUpdate(const std::string& name) override;
  std::u16string GetDisplayName() const override;
  const std::string& GetRequestedName() const { return requestedName; }

 protected:
  std::string requestedName;
  mutable std::u16string displayNameCache;
};

// A margin box.  While "SpecifyMargins" is "Off" it is disabled and shows
// the paper's printable-area margin (0 for "Margins" "None"); the two
// margins of a pair (left and right, top and bottom) together must stay
// below the entry's paper across them, else message 50.
class CSpinEditBox_PrintMargins : public bases::CSpinEditBox_Decimal {
 public:
  enum class Side { kNone, kLeft, kRight, kTop, kBottom };

  using bases::CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  void SetOrientationWord(std::string word) { orientationWord = std::move(word); }
  const std::string& GetOrientationWord() const { return orientationWord; }

  bool Initialize(CToolTip* tooltip) override;
  void ApplyDisplayState() override;
  bool Validate() override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  LRESULT CommitText(CMsgInfo& message) override;
  void SetValueText(int shown) override;
  // The margin's text without the rounding of LimitPrecision.
  std::u16string ValueText(int shown) override;

  // The paper geometry of the entry being edited; null for the other sizes
  // and an entry without paper size.
  virtual std::unique_ptr<CPaperInfo> GetEntryPaperInfo();
  // The margin shown while margins are not specified: the paper's
  // printable-area margin of this box's side, else the stored margin.
  virtual int GetPrintableMargin();
  // This box's value (as stored) plus the stored margin of the opposite
  // side of its pair.
  virtual int GetMarginPairSum();
  // The stored margin of the side this box edits.
  virtual int GetStoredMargin();
  // The paper's length across this box's pair of margins, in tenths of a
  // millimetre.
  virtual int GetPaperExtent(const std::string& paper);
  // The pair reaches the entry's paper; never for the other sizes or an
  // entry without paper size.
  virtual bool MarginsExceedPaper();

 protected:
  // The side the box is placed at; none for the base.
  virtual Side PlacedSide() const { return Side::kNone; }
  // The side it edits under the current orientation.
  Side EditedSide();
  // The stored value of the setting the layout binds to the box of a side.
  int StoredMarginOf(Side side);
  // Shows message 50 with the process-wide flag set.
  void ShowExceedingMessage();

  std::string orientationWord;
};

class CSpinEditBox_MarginLeft : public CSpinEditBox_PrintMargins {
 public:
  using Base = CSpinEditBox_PrintMargins;
  using Base::Base;

 protected:
  Side PlacedSide() const override { return Side::kLeft; }
};

class CSpinEditBox_MarginRight : public CSpinEditBox_PrintMargins {
 public:
  using Base = CSpinEditBox_PrintMargins;
  using Base::Base;

 protected:
  Side PlacedSide() const override { return Side::kRight; }
};

class CSpinEditBox_MarginTop : public CSpinEditBox_PrintMargins {
 public:
  using Base = CSpinEditBox_PrintMargins;
  using Base::Base;

 protected:
  Side PlacedSide() const override { return Side::kTop; }
};

class CSpinEditBox_MarginBottom : public CSpinEditBox_PrintMargins {
 public:
  using Base = CSpinEditBox_PrintMargins;
  using Base::Base;

 protected:
  Side PlacedSide() const override { return Side::kBottom; }
};

// The entry list: each entry shows its paper size's base name (string 35407
// for the other sizes, the "NotDefined" text for an unused entry).
class CListBox_MarginsEntry : public CRedrawnOnUpdate<bases::CListBox> {
 public:
  using Base = CRedrawnOnUpdate<bases::CListBox>;
  using Base::Base;

 protected:
  std::u16string GetLineText(UINT line) override;
};

// The paper sizes of the entries: a size that another entry uses is hidden
// ("NotDefined" never is), and choosing a new size for an entry resets its
// four margins to their defaults.
class CCstHandler_PrintMarginsPaperSize : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) override;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
};

class CComboBox_MarginsPaperSize : public OwnsHandler<bases::CComboBox, CCstHandler_PrintMarginsPaperSize> {
 public:
  using Base = OwnsHandler<bases::CComboBox, CCstHandler_PrintMarginsPaperSize>;
  using Base::Base;
  LRESULT OnSelChange(CMsgInfo& message) override;
};

}  // namespace Qvpf
