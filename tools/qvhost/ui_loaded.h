// The user-interface plug-in loaded as the core drivers load it: the module
// qvui.dll (a copy of qvui.so in the driver folder) through LoadLibraryW and
// its DllGetClassObject, the plug-in object and the print-ticket provider,
// each given the core's helper.
#pragma once

#include <string>

#include "platform/oemui.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace qvhost {

// The loaded plug-in, its objects and the core they were given.
struct LoadedUi {
  HMODULE module = nullptr;
  IPrintOemUI2* ui = nullptr;
  IPrintOemPrintTicketProvider* provider = nullptr;
  IPrintCoreHelperUni* core = nullptr;
  // The PostScript core, published instead of the Unidrv one (devcaps --ps).
  IPrintCoreHelperPS* ps_core = nullptr;
  HANDLE printer = nullptr;  // opened with every right
  std::u16string printer_name;
  std::u16string driver_folder;

  IUnknown* Core() const { return ps_core ? static_cast<IUnknown*>(ps_core) : static_cast<IUnknown*>(core); }

  LoadedUi() = default;
  LoadedUi(const LoadedUi&) = delete;
  LoadedUi& operator=(const LoadedUi&) = delete;
  ~LoadedUi();
};

// Sets the sample printer up and loads the plug-in over the Unidrv core (or,
// with `postscript`, the PostScript core); false with the reason in *error.
bool LoadUi(LoadedUi& loaded, std::string* error, bool postscript = false);

}  // namespace qvhost
