// What the property-sheet objects use of the displays, the device
// capabilities and the document-properties files: each a replaceable function
// that the subsystem providing it installs (tests install their own).  The
// defaults make the display factory's pages, keep no capability cache, and create the temporary
// document-properties file in the user's temporary folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CDspBase;
class CSystemUIInfo;
class IShellSettings;

// The display factory's tab maker: the display of a layout name, or null
// (the display factory itself unless another maker is installed).
using TabCreator = std::function<std::unique_ptr<CDspBase>(CSystemUIInfo& owner, IShellSettings& settings,
                                                           bool permission, const std::string& name)>;
void SetTabCreator(TabCreator creator);
std::unique_ptr<CDspBase> CreateTab(CSystemUIInfo& owner, IShellSettings& settings, bool permission,
                                    const std::string& name);

// Drops the cached DeviceCapabilities answers after the settings of a sheet
// were saved under the host context.
using DevCapsInvalidator =
    std::function<void(HANDLE printer, IShellSettings& settings, DWORD host_context, bool permission, bool postscript)>;
void SetDevCapsInvalidator(DevCapsInvalidator invalidator);
void InvalidateDevCaps(HANDLE printer, IShellSettings& settings, DWORD host_context, bool permission, bool postscript);

// Creates a new document-properties temporary file for the printer (owner
// window for messages); the full path, empty on failure.
using DocPropFileMaker = std::function<std::u16string(HANDLE printer, HWND owner)>;
void SetDocPropFileMaker(DocPropFileMaker maker);
std::u16string CreateDocPropTempFile(HANDLE printer, HWND owner);

}  // namespace Qvpf
