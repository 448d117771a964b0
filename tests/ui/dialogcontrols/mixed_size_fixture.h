// What the mixed-size controls' tests share: the two size lists and the
// settings of a small A4 sheet, portrait, with mixed sizes on and no
// finishing.
#pragma once

#include <map>
#include <string>

#include "tests/ui/controls/controls_fakes.h"

namespace qvtest {

inline void UseMixSizeLists(FakeDataMgr& data) {
  data.macros["@CM_PaperSize_Small"] = {"A4", "B5", "Letter", "MyForm"};
  data.macros["@CM_PaperSize_Big"] = {"A3", "B4", "Tabloid", "Legal", "SpecifySize"};
}

inline std::map<std::string, std::string> MixSizeSettings() {
  return {{"PaperSize", "A4"},
          {"Orientation", "Portrait"},
          {"MixPageOrientation", "Portrait"},
          {"ImageRotation", "Off"},
          {"EnableMixSizePrint", "True"},
          {"PunchHoleInMenu", "None"},
          {"ZFoldHalfSheet", "Off"},
          {"ZFoldHalfSheetOrientation", "LeftBind"},
          {"StapleInMenu", "Off"}};
}

}  // namespace qvtest
