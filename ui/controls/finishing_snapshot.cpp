/*
 * Translates the current settings into one record of small codes that can be compared as a whole
 * to detect a change. Most fields map option names directly, while the staple, punch, fold and
 * crease codes come from rules evaluated on the device model. Option names a mapping does not list
 * are not reported as errors but take its last value.
 */
#include "ui/controls/finishing_snapshot.h"

#include <string>

#include "settings/data_mgr.h"
#include "settings/finishing_rules.h"
#include "ui/controls/dsp_info.h"

namespace Qvpf {
namespace {

// The current option of a setting; empty when it cannot be read.
std::string Current(IDataMgr* data, const char* feature) {
  std::string option;
  // Cleared so that nothing a failed call may have left behind is taken for an option.
  if (data->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

bool Is(IDataMgr* data, const char* feature, const char* option) { return IsFeatureOption(data, feature, option); }

// Any other name, the empty one of an unreadable setting included, counts as 32.
std::uint16_t PagesPerSheet(const std::string& up) {
  if (up == "None") return 1;
  if (up == "2Up") return 2;
  if (up == "4Up") return 4;
  if (up == "8Up") return 8;
  if (up == "9Up") return 9;
  if (up == "16Up") return 16;
  return 32;
}

// Two pages per sheet use codes 0 to 2 and all other layouts 3 to 6, so the same option gives
// different codes: Regular_Horz is 1 for two-up and 3 for four-up.
std::uint16_t ImageOrder(const std::string& order, bool two_up) {
  if (two_up) return order == "Regular_Horz" ? 1 : order == "Converse_Horz" ? 2 : 0;
  if (order == "Regular_Horz") return 3;
  if (order == "Regular_Vert") return 4;
  if (order == "Converse_Horz") return 5;
  return 6;
}

// The first number goes into the high byte and the second into the low byte, so 1x3 becomes
// 0x0103. Any other name is taken as 4x4.
std::uint16_t PosterMode(const std::string& mode) {
  if (mode == "1x2") return 0x0102;
  if (mode == "1x3") return 0x0103;
  if (mode == "1x4") return 0x0104;
  if (mode == "2x2") return 0x0202;
  if (mode == "3x3") return 0x0303;
  return 0x0404;
}

std::uint8_t ImageRotation(const std::string& rotation) {
  if (rotation == "Off") return 0;
  if (rotation == "Landscape") return 1;
  if (rotation == "Portrait") return 2;
  return 3;
}

}  // namespace

// Without a data manager the result is a snapshot with its default values.
FinishingSnapshot FillFinishingSnapshot(IDataMgr* data) {
  FinishingSnapshot s;
  if (!data) return s;
  IDeviceModelMgr* manager = data->GetDeviceModelMgr();
  s.nupOrientation = Is(data, "NupOrientation", "Auto") ? 0 : Is(data, "NupOrientation", "Portrait") ? 1 : 2;
  s.orientation = Is(data, "Orientation", "Portrait") ? 1 : 2;
  s.printedOrientation = GetPrintedOrientation(manager) == "Portrait" ? 1 : 2;
  s.collate = Is(data, "Collate", "On");
  s.duplex = Is(data, "Duplex", "None") ? 1 : Is(data, "Duplex", "DuplexLongEdge") ? 2 : 3;
  // Either setting alone is enough to make the preview monochrome.
  s.mono = Is(data, "ColorSwitch", "Mono") || Is(data, "OutputColor", "Gray");
  s.ohpInserts = Is(data, "OHPInsertEnabled", "On");
  const std::string up = Current(data, "MultipleUp");
  s.pagesPerSheet = PagesPerSheet(up);
  s.imageOrder = ImageOrder(Current(data, "ImageOrder"), up == "2Up");
  s.pageLayout = Is(data, "PageLayout", "None") ? 0 : Is(data, "PageLayout", "Poster") ? 1 : 2;
  s.posterMode = PosterMode(Current(data, "PosterMode"));
  // Tested against Off, so any other option counts as on; the covers further down require On
  // itself.
  s.posterCropMarks = !Is(data, "PosterCropMarks", "Off");
  std::u16string watermark;
  // Only the presence of a watermark is recorded, so a change from one name to another leaves the
  // snapshot equal.
  s.watermark = data->GetCurrentOptionW("wmName", watermark) == S_OK && !watermark.empty();
  s.stapleCode = static_cast<std::uint16_t>(EvaluateStapleRule(manager));
  s.stapleless = Is(data, "StapleInMenu", "Stapless1") || Is(data, "StapleInMenu", "Stapless2");
  s.punchCode = static_cast<std::uint16_t>(EvaluatePunchRule(manager));
  s.bindEdge = Is(data, "BindEdge", "LeftTop") ? 0 : 1;
  s.divide = Is(data, "Divide", "NoSubsets") ? 0 : Is(data, "Divide", "AutoSubsets") ? 1 : 2;
  s.imageRotation = ImageRotation(Current(data, "ImageRotation"));
  s.ohpPrinted = Is(data, "OHPInsertPrint", "Printed");
  // These are codes, not numbers of holes: 3Hole gives 2, 4Hole gives 1 and everything else 0.
  s.punchHoles = Is(data, "PunchHoleInMenu", "3Hole") ? 2 : Is(data, "PunchHoleInMenu", "4Hole") ? 1 : 0;
  s.foldAndStaple = Is(data, "BookletFinishing", "FoldAndStaple");
  // Here 2 stands for no banner sheet, and 0 is what remains for options other than None and
  // StartPage.
  s.bannerSheet = Is(data, "BannerSheet", "None") ? 2 : Is(data, "BannerSheet", "StartPage") ? 1 : 0;
  s.frontCover = Is(data, "AddFrontCover", "On");
  s.printOnFrontCover = Is(data, "PrintOnFrontCover", "On");
  s.backCover = Is(data, "AddBackCover", "On");
  s.separators = !Is(data, "InsertSeparators", "Off");
  s.formOverlay = Is(data, "FormOverlay", "On");
  s.mixedSizes = !Is(data, "EnableMixSizePrint", "False");
  s.foldCode = static_cast<std::uint8_t>(EvaluateFoldRule(manager));
  s.creaseCode = static_cast<std::uint8_t>(EvaluateCreaseRule(manager));
  s.zFoldOrientation = Is(data, "ZFoldHalfSheetOrientation", "LeftBind") ? 0 : 1;
  s.creaseBindEdge = Is(data, "BindEdge_Crease_ZFoldHalfSheet", "LeftTop") ? 0 : 1;
  // Set by any of the three outside folding types or, independently of them, by the image
  // position.
  s.printOutside = Is(data, "FoldingType", "CTriFoldSingleOutside") ||
                   Is(data, "FoldingType", "ZTriFoldSingleOutside") || Is(data, "FoldingType", "BiFoldSingleOutside") ||
                   Is(data, "ImagePosition", "PrintOutside");
  // One printed item is enough to set the flag; which one it was is not kept.
  for (const char* item : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                           "HFDateToPrint", "HFTimeToPrint"}) {
    if (Is(data, item, "On")) s.headerFooter = 1;
  }
  s.perfectBinding = Is(data, "EnablePerfectBinding", "True");
  // Without perfect binding these two fields keep their defaults, so changing a binding option
  // that has no effect does not make the snapshot differ.
  if (s.perfectBinding) {
    s.bindingPosition = Is(data, "BindingPosition", "TopBind") ? 1 : Is(data, "BindingPosition", "RightBind") ? 2 : 0;
    s.coverPrinting = Is(data, "CoverPaperPrintingOptions", "None")        ? 0
                      : Is(data, "CoverPaperPrintingOptions", "FrontOnly") ? 1
                      : Is(data, "CoverPaperPrintingOptions", "BackOnly")  ? 2
                                                                           : 3;
  }
  return s;
}

}  // namespace Qvpf
