// The trimming controls of the trimmer and square-fold dialog (and of the
// poster and booklet and folding dialogs): the trimmed width and height are
// stored as the part cut off but shown as what remains, mirrored against the
// standard paper (a stored width s shows as W - s, W half the standard
// paper's long edge; a stored height as H - s, H its short edge), with their
// ranges mirrored the same way; the range and finished-size texts; the trim
// check box and list, which choose the output paper a PostScript booklet of
// a custom size is trimmed from.  Lengths are tenths of a millimetre.
#pragma once

#include <string>

#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

class IDataMgr;

// W - value, W half the trimmable width: the standard paper's long edge
// while "BookletTrim" is not "Off", else the "TrimWidthLongEdgeSize" stored
// at the last OK; 0 when a setting or the paper cannot be read.
int GetTrimWidthLimit(int value, IDataMgr* data_mgr);
// H - value, H the standard paper's short edge under "ThreeEdgeTrim", else
// "TrimHeightShortEdgeSize"; 0 when a setting or the paper cannot be read.
int GetTrimHeightLimit(int value, IDataMgr* data_mgr);
// The standard paper's long and short edges in tenths of a millimetre
// (rounded); false when "StandardPaperSize", the feature it names or that
// paper cannot be read.
bool GetStandardPaperEdges(IDataMgr* data_mgr, int& long_edge, int& short_edge);

// A length of the range text: tenths of a millimetre "%d.%1d", or for
// "Inches" hundredths of an inch "%d.%02d", with its sign and the
// "DecimalComma" separator.
std::u16string FormatTrimValue(IDataMgr* data_mgr, int value);
// A length of the finished-size text: one decimal, or two for "Inches".
std::u16string FormatTrimSize(IDataMgr* data_mgr, int value);
// The format filled with the texts, at most 127 characters.
std::u16string FormatShortText(const std::u16string& format, const std::vector<std::u16string>& texts);
// "Units" is "Inches": the trimming texts show inches, else millimetres.
bool IsTrimInches(IDataMgr* data_mgr);
// Tenths of a millimetre as hundredths of an inch, rounded, with the sign.
int TenthMmToHundredthInch(int value);

// A trimmed length shown mirrored: the held value is the shown one, the
// range is the stored range mirrored.
class CDspInfo_TrimMirrored : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;
  bool UpdateValue() override;
  bool Apply() override;
  int GetMaxValue() const override { return Mirror(minValue); }
  int GetMinValue() const override { return Mirror(maxValue); }

 protected:
  // The shown value of a stored one and back (the mirror is its own
  // inverse).
  virtual int Mirror(int value) const = 0;
};

class CDspInfo_TrimWidth : public CDspInfo_TrimMirrored {
 public:
  using CDspInfo_TrimMirrored::CDspInfo_TrimMirrored;

 protected:
  int Mirror(int value) const override { return GetTrimWidthLimit(value, dataMgr); }
};

// The shown height's minimum is never below "TrimHeightMinFinishSize".
class CDspInfo_TrimHeight : public CDspInfo_TrimMirrored {
 public:
  using CDspInfo_TrimMirrored::CDspInfo_TrimMirrored;
  int GetMinValue() const override;

 protected:
  int Mirror(int value) const override { return GetTrimHeightLimit(value, dataMgr); }
};

class CDspInfo_AdjustTrimPosition : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;
};

class CSpinEditBox_TrimWidth : public bases::CSpinEditBox_Decimal {
 public:
  using Base = bases::CSpinEditBox_Decimal;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  // Message 01 with the label and the shown range.
  void ShowValueMessage() override;
};

class CSpinEditBox_TrimHeight : public bases::CSpinEditBox_Decimal {
 public:
  using Base = bases::CSpinEditBox_Decimal;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
};

class CSpinEditBox_AdjustTrimPosition : public bases::CSpinEditBox_Decimal {
 public:
  using Base = bases::CSpinEditBox_Decimal;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  // The range converted with one more digit, then divided back, so that the
  // unit conversion rounds as the values do.
  void GetRange(int& maximum, int& minimum) override;
};

// The shown width's range: "InputRange" filled with the minimum, the maximum
// and the unit's name.
class CStaticText_DisplayTrimWidth : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;

 protected:
  std::u16string wideText;
};

// The finished width ("TrimWidth") or height ("TrimHeight"): the control's
// display name with %1 the size and %2 the unit.
class CStaticText_TrimmingSize : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;

 protected:
  virtual const char* SizeSetting() const { return "TrimWidth"; }
  std::u16string wideText;
};

class CStaticText_TrimmingSizeHeight : public CStaticText_TrimmingSize {
 public:
  using CStaticText_TrimmingSize::CStaticText_TrimmingSize;

 protected:
  const char* SizeSetting() const override { return "TrimHeight"; }
};

// Trimming a PostScript booklet of a size other than the standard ones
// trims it from Tabloid (Letter regions) or A3.
class CCheckBox_TrimWidth : public bases::CCheckBox {
 public:
  using Base = bases::CCheckBox;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CComboBox_TrimWidthHeight : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  LRESULT OnSelChange(CMsgInfo& message) override;
};

}  // namespace Qvpf
