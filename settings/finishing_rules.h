// The finishing and output rules: the finishing and output features of the
// current settings turned into small codes and choices (staple, punch, fold
// and crease positions, the orientation printed after N-up, the output bin
// of a mailbox method, the driver's tray number and the paper of a
// booklet's sheets).  Features are read by keyword through the device-model
// manager; one that cannot be read counts as an empty text.  Nothing is kept
// between calls.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

// Staple position codes: 0 none; 1 to 8 the edges (two staples: 1 left,
// 3 top, 5 right, 7 bottom) and corners (one staple: 2 top left, 4 top right,
// 6 bottom right, 8 bottom left), clockwise from the left edge; 9 one staple
// and 10 other stapling with mixed paper sizes; 11 fold and staple; 12 to 15
// the left, top, right and bottom edges with other stapling.
inline constexpr int kStapleFoldAndStaple = 11;

// "Portrait" or "Landscape": the page as it comes out after N-up.  Square
// N-up values ("None", "4Up", "9Up", "16Up") keep "Orientation" ("Portrait",
// else "Landscape"); every other value turns it.
std::string GetPrintedOrientation(IDeviceModelMgr* manager);

// Staple code 0 to 15 (above).
int EvaluateStapleRule(IDeviceModelMgr* manager);

// Punch code: 0 none, 1 left, 2 top, 3 right, 4 bottom edge, 5 mixed paper
// sizes.
int EvaluatePunchRule(IDeviceModelMgr* manager);

// Fold code: 0 none, 1 Z-fold of a half sheet, 2 Z tri-fold, 3 C tri-fold,
// 4 bi-fold of single sheets, 5 bi-fold of several sheets, 6 Z-fold of a half
// sheet with mixed paper sizes.
int EvaluateFoldRule(IDeviceModelMgr* manager);

// Crease code of "Crease": "NoCrease" 0, "BiFold" 1, "CFold" 2, "ZTriFold" 3,
// "ZFoldHalfSheet" 4, "DoubleGateFold" 5, "3FoldAccordionFold" 6,
// "DoubleParallelFold" 7, "4FoldAccordionFold" 8, "5FoldAccordionFold" 9,
// anything else 0.
int EvaluateCreaseRule(IDeviceModelMgr* manager);

// With "SpecifyMailboxBin" "System": moving to another mailbox method
// ("...MailBin...") from a mailbox method or from the "TopTray" or
// "CenterTray" bin sets "OutputMethod" to the method and "OutputBin" to the
// method with its fourth character made "n" ("MailBin3" -> "MainBin3").
// True when both were set.
bool ApplyMailboxOutputBin(IDeviceModelMgr* manager, const std::string& method);

// The driver's tray number of the device's tray `n` for the current
// "TrayComposition"; `n` itself when that cannot be read.
DWORD MapTrayNumberByComposition(IDataMgr* data, DWORD n);

// The paper on which a booklet's sheets are printed, for the document's
// paper size and the booklet's output paper size.  Always true.
bool GetSignaturePaperSize(IDeviceModelMgr* manager, const std::string& paper, const std::string& output,
                           std::string& signature);

// "pfsst_A3Device" is not "False" (a device counts as one with A3 without a
// manager or when the feature cannot be read).
bool IsA3Device(IDeviceModelMgr* manager);

// (paper, output) is an allowed pair of document and booklet output paper on
// the device (the A3 table or the table of devices without A3).
bool IsSignaturePaperPair(IDeviceModelMgr* manager, const std::string& paper, const std::string& output);

}  // namespace Qvpf
