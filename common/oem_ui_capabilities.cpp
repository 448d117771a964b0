#include "common/oem_ui_capabilities.h"

namespace Qvpf {

bool IsOemUIMethodSupported(WORD capability, bool postscript) {
  switch (capability) {
    case 2:   // DC_PAPERS
    case 3:   // DC_PAPERSIZE
    case 7:   // DC_DUPLEX
    case 16:  // DC_PAPERNAMES
    case 22:  // DC_COLLATE
    case 30:  // DC_STAPLE
      return true;
    case 4:   // DC_MINEXTENT
    case 5:   // DC_MAXEXTENT
    case 6:   // DC_BINS
    case 12:  // DC_BINNAMES
    case 13:  // DC_ENUMRESOLUTIONS
    case 15:  // DC_TRUETYPE
    case 17:  // DC_ORIENTATION
    case 32:  // DC_COLORDEVICE
    case 33:  // DC_NUP
      return !postscript;
    default:
      return false;
  }
}

}  // namespace Qvpf
