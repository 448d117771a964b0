// The public DEVMODE mirror: rules that keep the public DEVMODE fields
// (reached through their mirror features: "TTOption", "DefaultSource",
// "ColorMode", "ICMMethod", "DMFields", "dmPaperSize", "PaperLength",
// "PaperWidth", "Collate", ...) and the plug-in's own features
// ("TrueTypeFont", "InputBin", "OutputColor", "PaperSize", ...) in step.
//
//   UpdateDevmodeFeatures  plug-in features -> mirror features (the document
//                          property sheet applies its result)
//   UpdateUiFeatures       mirror features -> plug-in features (a page
//                          prepares its settings for display)
//
// The rules differ between the Unidrv and the PostScript core (the
// process-wide core kind).  A CModifyDevmode is made on the stack for one run
// over a device-model manager or a lightweight accessor pointed at the
// DEVMODE being merged; it owns neither.  Every rule answers true when
// nothing failed; a composite answers the AND of its parts and runs every
// part even after one failed.  A rule that cannot read a feature it needs
// answers false and leaves that feature and the ones after it unchanged.
#pragma once

#include <optional>
#include <string>

#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDMLiteAccess;
class IDeviceModelMgr;

class CModifyDevmode {
 public:
  CModifyDevmode(IDeviceModelMgr* manager, CDMLiteAccess* accessor) : manager_(manager), accessor_(accessor) {}
  virtual ~CModifyDevmode() = default;

  bool UpdateDevmodeFeatures();
  bool UpdateUiFeatures();

  // Target "TTOption" (from "TrueTypeFont") or "TrueTypeFont" (from
  // "TTOption"); another target: false.
  bool SyncTrueTypeOption(const std::string& target);
  std::string MapTrueTypeFontToTTOption(const std::string& truetype_font);
  // Target "DefaultSource" (from "InputBin") or "InputBin" (from
  // "DefaultSource"), only while "PaperTraySelectionMethod" is
  // "Application"; "InputBin" never becomes "FormSource".
  bool SyncPaperSource(const std::string& target);
  bool UpdateIcmMethod();
  bool UpdateColorMode();
  bool UpdateOutputColor();
  // False when "IsSetByPrintTicket" reads "True".
  bool IsNotSetByPrintTicket();
  bool UpdateZoomField();
  // PostScript: DM_COLLATE leaves "DMFields" while "Collate" is on, unless
  // metafile spooling is on or the cached device-capabilities answer for
  // DC_COLLATE says the printer collates.
  bool UpdateCollateField(IPrintCoreHelper* core, HANDLE printer);
  bool SyncPaperSize();
  bool ReapplyPaperSize();
  // The paper size the last merge recorded in the manager, when it differs
  // from "dmPaperSize" (manager only).
  bool ApplyMergedPaperSize();
  // The "PaperSize" option of the paper number whose dimensions are the
  // current "PaperWidth" and "PaperLength" (manager only).
  std::optional<std::string> FindPaperSizeOption(int paper_number);
  bool UpdateCustomPageSize();

  // Through the manager when there is one, else the accessor, else E_FAIL.
  HRESULT ReadOption(const std::string& feature, std::string& option);
  HRESULT ReadOptionInt(const std::string& feature, int& value);
  HRESULT WriteOption(const std::string& feature, const std::string& option);
  HRESULT WriteOptionInt(const std::string& feature, int value);

 private:
  // The feature's option, or an empty text when it cannot be read.
  std::string OptionOr(const std::string& feature);

  IDeviceModelMgr* manager_;
  CDMLiteAccess* accessor_;
};

}  // namespace Qvpf
