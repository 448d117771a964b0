// Paper geometry: the numbers of a paper-size option (paper size, printable
// size, margins), the percentage that fits one paper onto another after the
// margin shift and poster tiling, and the regional paper defaults.
//
// Everything is asked of the device-model manager; the paper attributes are
// those of the options of "PaperSize" ("PaperDimension" width, length;
// "ImageableArea" bottom, top, right, left as the manager lists them).  All
// lengths are thousandths of a millimetre; positions the description gives in
// master units are converted with its "*MasterUnits:".
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

class CPaperInfo {
 public:
  CPaperInfo(IDeviceModelMgr* source, std::string paper_option) : manager(source), option(std::move(paper_option)) {}
  virtual ~CPaperInfo() = default;

  IDeviceModelMgr* manager;  // not owned
  std::string option;        // an option of "PaperSize"
  LONG paper_width = 0;
  LONG paper_length = 0;
  LONG printable_width = 0;
  LONG printable_length = 0;
  LONG left_margin = 0;
  LONG top_margin = 0;
  LONG right_margin = 0;
  LONG bottom_margin = 0;
};

// The geometry of a paper option ("SameAsPaperSize": the current "PaperSize");
// what cannot be read stays 0.  Null when memory runs out.
std::unique_ptr<CPaperInfo> CreatePaperInfo(IDeviceModelMgr* manager, const std::string& option);

// The feature's current option equals `option` exactly.
bool IsCurrentOptionEqual(IDeviceModelMgr* manager, const std::string& feature, const std::string& option);

// The printable size of a paper option: the PPD's imageable area for a
// PostScript PDL, else the paper less the printable origin on both sides
// (the custom origin for forms and the custom size), the whole paper with
// "Margins" "None".
bool GetPrintableSize(IDeviceModelMgr* manager, const std::string& option, const CPaperInfo& info, LONG& width,
                      LONG& length);
// "*PrintableOrigin:" of the option, converted from master units.
bool GetPrintableOrigin(IDeviceModelMgr* manager, const std::string& option, LONG& x, LONG& y);
// An attribute of "SpecifySize", converted from master units.
bool GetSpecifySizeValue(IDeviceModelMgr* manager, const std::string& attribute, LONG& value);
// "PosterMode" as columns "x" rows.
bool GetPosterTiles(IDeviceModelMgr* manager, WORD& columns, WORD& rows);
// The size being scaled and the size printed on (margin shift and poster
// tiles applied).
bool GetFitSourceSize(IDeviceModelMgr* manager, const std::string& option, LONG& width, LONG& length);
bool GetFitTargetSize(IDeviceModelMgr* manager, const std::string& option, LONG& width, LONG& length);
// 100 x target / source to the nearest percent, the smaller of the width and
// length ratios; 0 when a size cannot be determined.
unsigned ComputeFitScalePercent(IDeviceModelMgr* manager, const std::string& source, const std::string& target);
// The ratio of one dimension, as the fit computes it.
unsigned FitRatioPercent(LONG target, LONG source);

// One record of the regional paper table.
struct RegionalPaperDefaults {
  int country;
  const char* regional_paper_setting;  // default of "RegionalPaperSetting"
  const char* switch_paper_size;       // default of "SwitchPaperSize"
};
// The 68 records, in ascending order of country code.
std::span<const RegionalPaperDefaults> RegionalPaperTable();
// The record of the user's country, or null (callers then take "Legal13"
// and "Taiwan").
const RegionalPaperDefaults* FindRegionalPaperDefaults();

}  // namespace Qvpf
