/*
 * Commits a typed sheet count and converts the centre margin between its stored value and the one
 * shown. The margin is stored in tenths of a millimetre. For inches, both directions fill a
 * UnitLength with the same length in thousandths of a millimetre and hundred-thousandths of an
 * inch, then round it.
 */
#include "ui/dialogcontrols/booklet_controls.h"

#include <cstdint>
#include <cstdlib>

#include "settings/data_mgr.h"
#include "ui/controls/scaled_decimal.h"
#include "ui/controls/unit_length.h"

namespace Qvpf {

LRESULT CEditBox_SheetsPerSubsets::CommitText(CMsgInfo& message) {
  // The base commits first, so that the check sees the count just typed; its result is returned
  // whatever the check does.
  const LRESULT result = Base::CommitText(message);
  if (dataMgr && CheckSheetsPerSubsets(dataMgr)) {
    dataMgr->SetCurrentOption("BookletFinishing", "Off");
    dataMgr->SetCurrentOption("FoldingType", "Off");
  }
  return result;
}

int CSpinEditBox_CenterMarginWidth::ToStoredValue(int shown) {
  switch (GetUnitKind()) {
    case kUnitMillimetres:
      return shown;
    case kUnitInches: {
      // Hundredths of an inch as hundred-thousandths, then thousandths of a
      // millimetre.
      const std::uint64_t inches = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(shown))) * 1000;
      UnitLength length;
      length.halfUp = true;
      length.inches = static_cast<std::uint32_t>(inches);
      length.millimetres = static_cast<std::uint32_t>(inches * 254000 / 1000000);
      // A shown 50 (0.50 inch) is 12700 thousandths of a millimetre; rounded to 13 mm, it is
      // stored as 130.
      return static_cast<int>(RoundUnitValue(length, 0, 1) / 1000 * 10);
    }
    default:
      return Base::ToStoredValue(shown);
  }
}

int CSpinEditBox_CenterMarginWidth::ToDisplayValue(int stored) {
  switch (GetUnitKind()) {
    case kUnitMillimetres:
      return stored;
    case kUnitInches: {
      const std::uint64_t millimetres = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(stored))) * 100;
      UnitLength length;
      length.millimetres = static_cast<std::uint32_t>(millimetres);
      length.inches = static_cast<std::uint32_t>(millimetres * 1000000 / 254000);
      // A value at a limit is cut, so that it stays within the range shown.
      length.halfUp = stored > GetMinValue() && stored < GetMaxValue();
      // A stored 130 is 51181 hundred-thousandths of an inch, which is 5 tenths and so 50
      // hundredths shown.
      return static_cast<int>(10 * ((10 * RoundUnitValue(length, 1, 2)) / 100000));
    }
    default:
      return Base::ToDisplayValue(stored);
  }
}

}  // namespace Qvpf
