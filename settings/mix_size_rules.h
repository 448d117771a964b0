// Mixed-size printing: pages of two paper sizes of one family in one job
// (A3 with A4, B4 with B5, ...).  The pairing of the two sizes and the test
// whether the current paper size counts as the large or the small size,
// shared by the mixed-size dialog, the paper summary and the favourites.
#pragma once

#include <string>

namespace Qvpf {

class IDataMgr;

// The constraint macros that list the large and the small sizes (evaluated
// for "PaperSize").
inline constexpr char kMacroPaperSizeBig[] = "@CM_PaperSize_Big";
inline constexpr char kMacroPaperSizeSmall[] = "@CM_PaperSize_Small";

// The size paired with `paper` in mixed-size printing and true; an empty
// pair and false for a size that has none.
bool FindMixSizePairPaper(const std::string& paper, std::string& pair);

// The current "PaperSize" is in the list the macro gives for "PaperSize";
// false when the macro or the paper size cannot be read.
bool IsCurrentPaperSizeIn(IDataMgr* data, const char* macro);

// `option` is in the list the macro gives for "PaperSize".
bool IsPaperSizeIn(IDataMgr* data, const char* macro, const std::string& option);

}  // namespace Qvpf
