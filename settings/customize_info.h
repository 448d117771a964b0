// The customisation of one feature as a customised driver's settings code
// reads it: whether the feature has a customised default, whether it is
// locked, and that default.  Made on the stack over an attribute source:
// a device-model manager, whose feature objects answer the customisation
// texts, or a light accessor (devmodel/dm_lite_access.h), which reads them
// from the description ("DefaultOption" is asked as "*DefaultOption:", which
// a customised driver answers with "*CustomizedDefault:" when there is one).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class CCustomizeState;
class CDMLiteAccess;
class IDeviceModelMgr;

// The features whose customised defaults are pushed into a DEVMODE:
// on first use of a fresh section (both cores), ...
inline constexpr std::array<const char*, 13> kCustomizeFirstUseFeatures = {
    "PaperSize", "PaperType",    "Resolution", "Duplex", "Collate",   "Orientation", "ColorMode",
    "InputBin",  "AppZoomValue", "TTOption",   "Copies", "ICMMethod", "ICMIntent"};
// ... the locked ones of an existing section (both cores), ...
inline constexpr std::array<const char*, 4> kCustomizeLockedFeatures = {"InputBin", "ColorMode", "TTOption",
                                                                        "PaperType"};
// ... the document features of the PostScript core after either list, ...
inline constexpr std::array<const char*, 11> kCustomizePostScriptDocumentFeatures = {
    "MetafileSpool", "MirroringImage", "NegativeImage",  "Orientation",      "OutputPSFormat", "OutputPSLevel",
    "PageOrder",     "MultipleUp",     "PSErrorHandler", "TTDownloadFormat", "ImageOrder"};
// ... and the printer features of the PostScript core at printer set-up.
inline constexpr std::array<const char*, 12> kCustomizePostScriptPrinterFeatures = {
    "AddEuro",         "SendCtrlDAfter", "SendCtrlDBefore",     "ConvertGraphicsTrueGray",
    "InstalledMemory", "JobTimeOut",     "MaxFontSizeAsBitmap", "MinFontSizeAsOutline",
    "OutputProtocol",  "UsedPSMemory",   "ConvertTextTrueGray", "WaitTimeOut"};

class CCustomizeInfo {
 public:
  explicit CCustomizeInfo(IDeviceModelMgr* manager) : manager_(manager) {}
  explicit CCustomizeInfo(CDMLiteAccess* lite) : lite_(lite) {}
  virtual ~CCustomizeInfo() = default;

  // The values of a feature attribute: the manager's, else the accessor's
  // (which is asked "DefaultOption" as "*DefaultOption:"); E_FAIL without
  // either.
  virtual HRESULT GetAttributeValues(const std::string& feature, const std::string& attribute,
                                     std::vector<std::string>& values);
  // Folds the first "*CustomizeFlag:" value into the state; false when the
  // attribute cannot be read or has no value.
  virtual bool GetCustomizeState(const std::string& feature, CCustomizeState& state);
  // The first "*CustomizeFlag:" value includes DefaultOption (a customised
  // default exists); "None" followed by "DefaultOption" does not.
  virtual bool HasCustomizedDefault(const std::string& feature);
  // The first "*CustomizeFlag:" value sets NotChange; false when it cannot be
  // read.
  virtual bool IsLocked(const std::string& feature);
  // The first value of the feature's default option as the source answers
  // it (the customised default when there is one); false when it cannot be
  // read.
  virtual bool GetCustomizedDefault(const std::string& feature, std::string& option);
  std::optional<std::string> GetCustomizedDefault(const std::string& feature);
  // Locked, and locked to this option.
  virtual bool IsLockedToOption(const std::string& feature, const std::string& option);
  // The customised default and the current option (manager only) are both
  // this option.
  virtual bool IsCustomizedDefaultCurrent(const std::string& feature, const std::string& option);

 private:
  IDeviceModelMgr* manager_ = nullptr;
  CDMLiteAccess* lite_ = nullptr;
};

}  // namespace Qvpf
