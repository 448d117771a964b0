// The graphics and colour tabs' own controls.
//
// Graphics tab: the read-only image-shift summary (the print position's
// title and option, then the left-right and up-down shifts in millimetres or
// inches), the application zoom's box and slider (the box checks and
// commits its text only while the graphics tab is the current display, the
// slider's state also reaches the items beside it) and the two toner-save
// controls, of which the one the layout binds the title text to also shows
// and hides that text.
//
// Colour tabs: the image-type preview, whose picture is chosen by a key
// composed of the bits of the colour, image type, quality, graphics mode,
// colour correction and adjustment options; the colour-correction lists,
// all of whose options count as hidden while the graphics mode is
// "General"; and the colour Defaults button, which also empties both colour
// profile settings.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

// --- Image shift ----------------------------------------------------------------

// A stored shift (tenths of a millimetre) in the summary's units: unchanged
// in millimetres, hundredths of an inch (rounded, the sign kept) in inches.
int ShiftInDisplayUnits(int stored, bool inches);

class CEditBox_ImageShiftSummary : public bases::CEditBox_Summary {
 public:
  using bases::CEditBox_Summary::CEditBox_Summary;
  // Rebuilds the summary text and shows it.
  LRESULT Update(CMsgInfo& message) override;
  // A value in display units as a decimal text: one decimal in millimetres,
  // two in inches (the decimal digits plus one), "-" before a negative one.
  virtual void FormatValue(int value, std::u16string& out);
  // The summary for the current settings.
  virtual std::u16string BuildSummary();
  int GetDecimalPlaces() const { return decimalDigits; }

 protected:
  // True when the description's units are inches.
  bool UnitsAreInches();

  std::uint16_t decimalDigits = 1;
  bool inches = false;
};

// --- Application zoom -------------------------------------------------------------

class CEditBox_AppZoomValue : public bases::CEditBox_Value {
 public:
  using Base = bases::CEditBox_Value;
  using Base::Base;
  // Only while "CurrentDisplay" is the graphics tab: elsewhere the text is
  // neither checked nor committed.
  bool Validate() override;
};

// The companion items of the zoom slider.
inline constexpr int kAppZoomCompanionFirst = 10533;
inline constexpr int kAppZoomCompanionLast = 10537;

// The application zoom's slider: its tick frequency starts at the
// catalogue's value and gives way to the feature's "*Frequency:".
class CSliderCtrl_AppZoomValue : public bases::CSliderCtrl {
 public:
  using bases::CSliderCtrl::CSliderCtrl;
  void SetInitialFrequency(int value) { frequency = value; }
  // The slider's state also reaches the items 10533 to 10537.
  void ApplyDisplayState() override;
};

// --- Toner save -------------------------------------------------------------------

// The toner-save title item, bound by the layout to the pseudo-feature of
// the control that owns it.
inline constexpr char kTonerSaveTitleItem[] = "TXT_T005_TonerSave";

// Applies `state` to the title item when the layout binds it to
// `title_feature`.
void ApplyToTonerSaveTitle(CCtrlBase& control, const char* title_feature, DisplayState state);

class CCheckBox_TonerSave : public bases::CCheckBox {
 public:
  using Base = bases::CCheckBox;
  using Base::Base;
  // Also to the title text while it is bound to "TonerSaveTitle".
  void ApplyDisplayState() override;
};

class CComboBox_TonerSave : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  // Also to the title text while it is bound to "TonerSaveTitleComboBox".
  void ApplyDisplayState() override;
};

// --- Image-type preview -----------------------------------------------------------

class CBitmapCtrl_ImageTypePreview : public bases::CBitmapCtrl {
 public:
  // Fills both maps; the picture ids are those of the page description
  // ("PDLKind") current now.
  CBitmapCtrl_ImageTypePreview(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);

  // The preview's picture for the current settings (0 for none).
  int GetBitmapId() override;
  // Redrawn on every refresh.
  bool NeedsRedraw(unsigned char, bool) override { return true; }

  // The preview key of the current settings; false for a page description
  // without previews.
  virtual bool ComputeKey(std::uint32_t& key);
  // The key bits of the current option of `feature` (0 for a name the map
  // does not hold).
  std::uint32_t OptionBits(const char* feature);
  std::size_t KeyCount() const { return previewIds.size(); }

 protected:
  std::map<std::uint32_t, int> previewIds;
  std::map<std::string, std::uint32_t> optionBits;
};

// --- Colour-correction lists ------------------------------------------------------

// Every option of the colour-correction lists counts as hidden while the
// graphics mode is "General".
class CCstHandler_GraphicsMode : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

class CListBox_GraphicsMode : public OwnsHandler<bases::CListBox, ::Qvpf::CCstHandler_GraphicsMode> {
 public:
  using Base = OwnsHandler<bases::CListBox, ::Qvpf::CCstHandler_GraphicsMode>;
  using Base::Base;
};

// --- Colour Defaults --------------------------------------------------------------

class CButton_DefaultColor : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  // Both colour profiles emptied, then the button's own defaults.
  void RestoreDefaults() override;
};

}  // namespace Qvpf
