// The stages of the control factory that a higher layer fills in: the
// dialog-specific controls and menus chosen by item name.  While a maker is
// installed the factory hands every request to it (the maker calls
// CCtrCreator::CreateStandardControl for what it does not build itself);
// without one the factory builds the standard control of the item's layout
// type code.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/shell/display/display_control.h"

namespace Qvpf {

// Installs the control classes' factory as the displays' standard one
// (SetStandardControlMaker), after the services of the layers below
// (InstallDevCapsServices).  Called once by every program that links the
// control classes; calling it again changes nothing.
void InstallStandardControls();

void SetDialogControlMaker(ControlMaker maker);

// The feature the layout binds to the item; empty when it binds none or the
// layout lacks the item.
std::string LayoutFeatureOf(IDataMgr* data_mgr, const std::string& item);

// The menu entry of a layout menu item built by name, or null for the
// standard entry of its type code.
using SpecificMenuMaker = std::function<std::unique_ptr<CMenuEntry>(
    CSystemUIInfo* owner, IDataMgr* data_mgr, HWND window, DWORD type, const std::string& item, UINT first_id)>;
void SetSpecificMenuMaker(SpecificMenuMaker maker);

}  // namespace Qvpf
