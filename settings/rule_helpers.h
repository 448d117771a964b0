// Rule helpers over the current settings: free functions that answer
// recurring questions through a data manager (IDataMgr) or a device-model
// manager (IDeviceModelMgr) and keep no state between calls.  A feature
// "is" a value when it can be read and its value equals that value exactly;
// a feature read that fails counts as a mismatch; no predicate reports an
// error.
#pragma once

#include <cstddef>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

// The feature's current option through the device-model manager
// (GetOptionString); false, with `option` empty, when it cannot be read.
bool ReadCurrentOption(IDeviceModelMgr* manager, const std::string& feature, std::string& option);

// The feature's current option, empty when it cannot be read.
std::string CurrentOptionOrEmpty(IDeviceModelMgr* manager, const std::string& feature);

// The feature's current option can be read and equals the option.
bool IsCurrentOption(IDataMgr* data, const std::string& feature, const std::string& option);

// "WarningDisplaying" is "Show".
bool IsWarningDisplayOn(IDeviceModelMgr* manager);

// The current value of "wmName", read as wide text, is not empty.
bool IsWatermarkSelected(IDeviceModelMgr* manager);

// One of the six header and footer items ("HFUserNameToPrint" ...
// "HFTimeToPrint") is "On".
bool HasHeaderFooterItems(IDeviceModelMgr* manager);

// "pfsst_PJLUTF8" is "On"; false without a manager.
bool IsPjlUtf8Setting(IDeviceModelMgr* manager);
bool IsPjlUtf8Enabled(IDataMgr* data);

// The feature that says whether tray information may be fetched from the
// device: "GetTrayInfomation" for the feature sets "QV" and "KHN",
// "BiDirectionalCommunication" for "MN"; 0, or E_FAIL with `feature` left
// alone for every other feature set.
HRESULT CanGetTrayInformation(IDataMgr* data, std::string& feature);

// The global "*CapSupport_COVF_DEFAULTOUTBIN_CENTER:" is "True".
bool IsCenterTrayDefaultOutBin(IDeviceModelMgr* manager);

// The feature's current option is among its option keywords
// (GetOptionNames with selection 0).  An unreadable current option counts as
// empty, which no option list holds.
bool IsCurrentOptionListed(IDataMgr* data, const std::string& feature);

// The constraint handler's option states for the feature (no context) can be
// had and give the option the state MARKED (5).
bool IsOptionMarkedByConstraint(IDataMgr* data, const std::string& feature, const std::string& option);

// False when the current option cannot be read; else whether that option is
// marked by a constraint.
bool IsCurrentOptionMarkedByConstraint(IDataMgr* data, const std::string& feature);

// Sets the feature to the first value of its attribute "DefaultOption"
// (SetCurrentOption), whatever its current option; false when the attribute
// cannot be read or has no value.
bool ApplyDefaultOption(IDataMgr* data, const std::string& feature);

// False when a customised driver forbids changing the feature to the option:
// the feature is locked to another option, or the change runs into (NOTALLOW,
// DIMOUT, HIDE) or would move a locked feature's option that it is locked
// to.  True on a driver that is not customised and for the current option.
bool IsOptionChangeAllowedByCustomization(IDataMgr* data, const std::string& feature, const std::string& option);

// Sets the features of a buffer of NUL-terminated feature/value pairs
// (SetOptionString, results not checked).  The walk ends at an empty
// feature, at a text whose NUL does not lie inside `size`, and at a feature
// whose value would begin at or beyond `size`.
void ApplyFeatureOptionPairs(IDeviceModelMgr* manager, const char* buffer, std::size_t size);

// For each item of the layout element (EnumLayout, grouped by kind), in
// order: every feature the item can show (CollectLayoutFeatures) is set to
// its "DefaultOption", and then the same is done below that item, depth
// first.  No current option is tested first.  A name that is no layout
// element has nothing below it.  Always true.
bool ApplyDefaultOptionsRecursively(IDataMgr* data, const std::string& layout_item);

}  // namespace Qvpf
