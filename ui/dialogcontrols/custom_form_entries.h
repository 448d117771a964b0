// The custom form dialog's entries: width and length (tenths of a
// millimetre, shown in the user's unit) with their range text, the name, the
// paper type, the size text of the selected stored form, the preview
// rectangle and the dialog's OK and Cancel buttons.  Every entry that the
// user edits turns "SaveCustomForm" from "Disable" to "Enable"; spinning the
// arrows alone does not.
#pragma once

#include <string>

#include "platform/gdi.h"
#include "ui/dialogcontrols/custom_form_controls.h"

namespace Qvpf {

// A stored form that the user may not change keeps its size entries dimmed.
class CCstHandler_Decimal_CustomForm : public CCstHandler_Dialog {
 public:
  CCstHandler_Decimal_CustomForm(ICstHandler* handler, IDataMgr* data_mgr, CForm* forms = nullptr)
      : CCstHandler_Dialog(handler, data_mgr), forms_(forms) {}
  int GetConstraintKind(const char* feature) override;
  void SetForm(CForm* forms) { forms_ = forms; }

 private:
  CForm* forms_;
};

// The range of the size entries (tenths of a millimetre) from the
// PostScript core's custom page size parameters, which apply under "PS"
// when the description is older than 1.2 (or names no version).  False when
// those parameters do not apply; `loaded` tells whether they could be read.
struct CustomFormRange {
  int widthMin = 0;
  int widthMax = 0;
  int lengthMin = 0;
  int lengthMax = 0;
};
bool UsesPostScriptRange(IDataMgr* data);
bool ReadPostScriptRange(IDataMgr* data, CustomFormRange& range);
// The four limits of the range text: the PostScript range where it applies,
// else "*MinValue:" and "*MaxValue:" of "CustomFormWidth" and
// "CustomFormLength".
bool ReadCustomFormRange(IDataMgr* data, CustomFormRange& range);

// A limit of the range text in the unit kind (0 millimetres, 1 inches,
// 2 points) with the unit's text.
std::u16string FormatFormLimit(IDataMgr* data, int tenth_mm, int unit_kind);
// a / b with the decimals of b (string 50128 with the "DecimalComma"
// separator); b = 0 writes a whole.
std::u16string FormatFixedPoint(IDataMgr* data, int a, int b);
// The range text (string 20505 with its six inserts).
std::u16string BuildFormRangeText(IDataMgr* data, const CustomFormRange& range, int unit_kind);

// The length rule of a form entered from the paper navigation wizard:
// "Envelope" min <= v <= max; "Long" max(min, margin) < v <= max; others
// min <= v <= min(margin, max).
bool IsNaviCustomLengthValid(const std::string& media_type, int value, int minimum, int maximum, int margin);

class CSpinEditBox_Decimal_CustomForm
    : public OwnsHandler<HoldsForm<bases::CSpinEditBox_Decimal>, CCstHandler_Decimal_CustomForm> {
 public:
  using Base = OwnsHandler<HoldsForm<bases::CSpinEditBox_Decimal>, CCstHandler_Decimal_CustomForm>;
  using Base::Base;

  bool Initialize(CToolTip* tooltip) override;
  bool Validate() override;
  bool ValidateOnLeave() override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  bool GetOwnerFlag() const override { return true; }
  LRESULT CommitText(CMsgInfo& message) override;
  LRESULT WindowProc(CMsgInfo& message) override;
  void GetRange(int& maximum, int& minimum) override;
  int GetMinValue() override;
  int GetMaxValue() override;
  // The value is only rounded to the shown decimals, never clamped.
  std::u16string ValueText(int shown) override;
  // The shown value of a text: digits and the separator after one leading
  // "-"; false for an empty text or "-".
  virtual bool ParseValueText(const std::u16string& text, int& shown);

  bool IsFromNavigation() const { return fromNavigation; }
  bool HasPostScriptRange() const { return postScriptRange; }

 protected:
  LRESULT OnChange(CMsgInfo& message);
  bool IsLengthEntry() const { return controlId == kFormLengthItemId; }

  bool fromNavigation = false;
  bool postScriptRange = false;
  int psMinimum = 0;
  int psMaximum = 0;
  std::u16string keptText;
  bool spinning = false;
};

class CStaticText_FormInfo : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  const std::u16string& GetRangeText() const { return wideText; }

 protected:
  void ShowText();

  std::u16string wideText;
  int unitKind = 0;
  bool loaded = false;
  CustomFormRange range;
};

class CStaticText_FormSizeInfo : public HoldsForm<bases::CStaticText> {
 public:
  using Base = HoldsForm<bases::CStaticText>;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
};

class CEditBox_CustomFormName : public bases::CEditBoxMBCS {
 public:
  using Base = bases::CEditBoxMBCS;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  bool GetOwnerFlag() const override { return true; }
  LRESULT OnTextChange(CMsgInfo& message) override;
  LRESULT CommitText(CMsgInfo& message) override;
  // Not empty, no leading blank, no "\" and no control character anywhere
  // (names become registry key names), within the length limits.
  bool IsInRange(const std::u16string& text) override;
  void ShowValueMessage() override;
};

class CComboBox_PaperType_CustomForm : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  bool GetOwnerFlag() const override { return true; }
  LRESULT OnSelChange(CMsgInfo& message) override;
};

// The form drawn from the top-left corner at a scale at which the reference
// size (the entries' maxima) spans the control.
class CBitmapCtrl_CustomFormPreview : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
  ~CBitmapCtrl_CustomFormPreview() override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  bool GetOwnerFlag() const override { return true; }
  bool OnPaint() override;

  // The rectangle drawn for a form of w x l in a client of the given size
  // with the reference size a x b (grown by 1.1, at most a bounded number
  // of times, until the form fits inside it).
  static RECT PreviewRect(int w, int l, double a, double b, int client_width, int client_height);
  // The control's size fitted to the reference's proportions: the first
  // candidate of the four edge moves that stays inside the client rectangle.
  static bool FitToReference(const RECT& client, double a, double b, RECT& fitted);
  // Draws the preview into the context (the tests and the host).
  void Paint(HDC dc, const RECT& client);

 protected:
  HBRUSH background = nullptr;
  double referenceWidth = 0;
  double referenceLength = 0;
};

class CButton_CustomFormOK : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
};

class CButton_CustomFormCancel : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  std::u16string GetDisplayText() override;

 protected:
  std::u16string wideText;
};

}  // namespace Qvpf
