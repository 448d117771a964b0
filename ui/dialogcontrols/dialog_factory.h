// The control factory of the tabs, dialogs and pages: a dialog item gets the
// dialog-specific class of the first catalogue step that lists its name
// (catalogue.h), else the generic control of its layout type code; a menu
// item of a pop-up menu gets its class by name likewise, else the standard
// entry.  InstallDialogControls installs the factory into the displays'
// CCtrCreator.  Every class the factory builds is in the register below,
// with its base and how it is built; the register is made at build time
// from the catalogue's classes and ui/data/dialog_families.txt.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ui/controls/menus.h"
#include "ui/dialogcontrols/catalogue.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/shell/display/display_control.h"

namespace Qvpf {

// How one control was chosen, for the host and the tests: the catalogue step
// and row, or the layout type code of a generic control.
struct FactoryChoice {
  int step = 0;
  const CatalogueRow* row = nullptr;
  DWORD typeCode = 0;
  bool inLayout = false;
};

using ControlBuilder = std::unique_ptr<IDisplayControl> (*)(const BuildRequest& request);
using MenuBuilder = std::unique_ptr<CMenuEntry> (*)(const BuildRequest& request, UINT first_id);

struct RegisteredClass {
  const char* name;
  const char* base;
  ControlBuilder control;  // null for menu entries and bases never built by name
  MenuBuilder menu;
};
// Installs the factory (SetDialogControlMaker, SetSpecificMenuMaker) after
// the services of the layers below (InstallStandardControls,
// InstallWatermarks, InstallFavoriteDialogs).  Called once by every program
// that links the layer; calling it again changes nothing.
void InstallDialogControls();

std::span<const RegisteredClass> ClassRegister();
const RegisteredClass* FindRegisteredClass(std::string_view name);

// The whole factory: the dialog-specific stage, then the generic one.  An
// item the layout lacks gives null (and a debug-log line).
std::unique_ptr<IDisplayControl> CreateDialogControl(const ControlRequest& request, FactoryChoice* choice = nullptr);
// The dialog-specific stage alone; null when no step builds the name.
std::unique_ptr<IDisplayControl> CreateSpecificControl(const ControlRequest& request, FactoryChoice* choice = nullptr);
// The generic control of the item's layout type code, or null.
std::unique_ptr<IDisplayControl> CreateGenericControl(const ControlRequest& request, DWORD type_code);
// A menu or menu item built by name (null for the standard entry): a menu
// item whose feature a hide rule hides gives none.
std::unique_ptr<CMenuEntry> CreateSpecificMenuEntry(CSystemUIInfo* owner, IDataMgr* data_mgr, HWND window, DWORD type,
                                                    const std::string& item, UINT first_id);

// The control's class name ("CButton_PrintPosition_Default").
std::string ControlClassName(const IDisplayControl& control);

}  // namespace Qvpf
