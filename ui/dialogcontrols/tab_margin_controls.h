// The tab margin shift dialog and the creep settings, tied together through
// settings rather than a dialog class of their own.
//
// Tab margin shift: "TabMarginShift" chooses no shift ("NoShift", amount 0),
// a Letter or A4 tab template ("LetterTemplate", "A4Template", amount 127
// tenths of a millimetre, in inches or millimetres) or a custom amount and
// unit; the amount ("TabMarginShiftValue"), its unit buttons and the unit
// label can only be changed for a custom shift and are dimmed otherwise.
//
// Creep: the creep amount ("CreepSize") follows the paper type chosen, from
// the amounts stored for normal and thick paper ("NormalPaperCreepSize",
// "ThickPaperCreepSize"); the unit buttons are dimmed while "Creep" is
// "Off".  The creep margin's range is widened by half a step of the digits
// the box carries but does not show, so that a shown limit can be typed.
#pragma once

#include <string>

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

// The amount, in tenths of a millimetre, that a "TabMarginShift" keyword
// sets: 127 for the templates, 0 for "NoShift"; false for any other keyword
// (a custom shift keeps its amount).
bool TabMarginShiftAmount(const std::string& keyword, int& amount);

// Dims the controls it answers for unless "TabMarginShift" is "Custom"
// (also when it cannot be read).
class CCstHandler_TabMarginShift : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

// Dims the creep unit buttons while "Creep" is "Off".
class CCstHandler_CreepSettingUnits : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

// A choice that went through (or the same choice again) runs the option's
// action, then writes the template's amount; a refused one writes nothing.
class CComboBox_TabMarginShift : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  int RunOptionAction(unsigned option_index) override;
};

// Shows the template's amount: writes it before each update.
class CSpinEditBox_TabMarginShiftValue
    : public OwnsHandler<bases::CSpinEditBox_Decimal, ::Qvpf::CCstHandler_TabMarginShift> {
 public:
  using Base = OwnsHandler<bases::CSpinEditBox_Decimal, ::Qvpf::CCstHandler_TabMarginShift>;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
};

// The Letter template selects inches, the A4 template millimetres; the
// group refreshes its buttons and value on every update.
class CRadioButtons_TabMarginShiftUnits
    : public OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_TabMarginShift> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_TabMarginShift>;
  using Base::Base;
  unsigned char GetDisplayFlags() override;
};

class CStaticText_TabMarginShiftUnitsText
    : public OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_TabMarginShift> {
 public:
  using Base = OwnsHandler<bases::CStaticText_Units, ::Qvpf::CCstHandler_TabMarginShift>;
  using Base::Base;
};

class CRadioButtons_CreepSettingUnits
    : public OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_CreepSettingUnits> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons_Units, ::Qvpf::CCstHandler_CreepSettingUnits>;
  using Base::Base;
};

// Remembers the normal and thick paper amounts when it is initialised (never
// re-read while the dialog is open) and writes the chosen paper type's
// amount into "CreepSize" on a choice and at every display-state refresh.
class CComboBox_CreepPaperType : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  void ApplyDisplayState() override;
  LRESULT OnSelChange(CMsgInfo& message) override;

  // "Normal" or "Thick" chosen with its amount remembered: "CreepSize" :=
  // that amount; otherwise nothing.
  virtual void ApplyCreepSize();

 protected:
  int normalSize = 0;
  bool hasNormalSize = false;
  int thickSize = 0;
  bool hasThickSize = false;
};

}  // namespace Qvpf

// The creep margin box: the range in shown units, each bound widened.
class CSpinEditBox_CreepMarginSize : public ::Qvpf::bases::CSpinEditBox_Decimal {
 public:
  using Base = ::Qvpf::bases::CSpinEditBox_Decimal;
  using Base::Base;
  void GetRange(int& maximum, int& minimum) override;

  // With fewer shown decimals than the value scale carries (its whole
  // powers of ten), a bound of 1 or more moves up and a negative one down by
  // half a unit of the last shown digit; 0 stays, as does any bound when
  // every carried digit is shown.
  virtual int WidenBound(int bound);
};
