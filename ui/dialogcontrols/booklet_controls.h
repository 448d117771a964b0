// The controls of the booklet creation and booklet finishing dialogs that
// add to their generic base: the sheets-per-subset box, which switches the
// booklet's finishing and folding off when a typed count exceeds the
// device's sheet limit, and the centre-margin box, which stores whole
// millimetres and shows inches in tenths.  The subset, finishing and unit
// handlers are in dialog_handlers.h.
#pragma once

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

class CEditBox_SheetsPerSubsets : public bases::CEditBox_Value {
 public:
  using Base = bases::CEditBox_Value;
  using Base::Base;
  // The number's commit; then a folded and stapled booklet over the limit
  // loses its finishing and folding, without the constraint engine.
  LRESULT CommitText(CMsgInfo& message) override;
};

class CSpinEditBox_CenterMarginWidth : public bases::CSpinEditBox_Decimal {
 public:
  using Base = bases::CSpinEditBox_Decimal;
  using Base::Base;
  // Millimetres as they are; hundredths of an inch rounded half up to whole
  // millimetres; points as every length box converts them.
  int ToStoredValue(int shown) override;
  // Millimetres as they are; inches rounded half up to tenths, but cut at
  // and beyond the range's limits; points as every length box converts them.
  int ToDisplayValue(int stored) override;
};

}  // namespace Qvpf
