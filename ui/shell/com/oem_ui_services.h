// What the IOemUI object uses of the private-devmode handler, the device
// capabilities, the font substitution, the driver customisation and the
// document events.  Each is made through a replaceable maker that the
// subsystem providing it installs (tests install fakes); without one, the
// object carries on as when the part cannot be made.
#pragma once

#include <functional>
#include <memory>

#include "platform/oemui.h"

namespace Qvpf {

class IDeviceModelMgr;
class IShellSettings;

// The private-devmode handler of one printer.
class IUiDevmodeHandler {
 public:
  virtual ~IUiDevmodeHandler() = default;
  virtual DWORD GetPrivateDevmodeSize() = 0;
  // The cached default into pOEMDMOut, with the model check.
  virtual HRESULT GetDefaultPrivateDevmode(OEMDMPARAM* block) = 0;
  // The default built from the bound device model.
  virtual HRESULT BuildDefaultPrivateDevmode(OEMDMPARAM* block, IDeviceModelMgr* manager) = 0;
  virtual HRESULT ConvertPrivateDevmode(OEMDMPARAM* block) = 0;
  virtual HRESULT MergePrivateDevmode(OEMDMPARAM* block) = 0;
  virtual void FixUpPaper(DEVMODEW* public_devmode, void* private_devmode, IUnknown* core_helper) = 0;
  virtual bool IsCachedDefaultCurrent() = 0;
  // The default private devmode stored in printer data (null when none);
  // owned by the handler.
  virtual BYTE* ReadDefaultFromPrinterData() = 0;
  virtual void ApplyCustomizedDefaults(IDeviceModelMgr* manager) = 0;
};
using DevmodeHandlerMaker = std::function<std::unique_ptr<IUiDevmodeHandler>(HANDLE printer, int kind)>;
// Without a maker the object uses the framework's devmode handler; a maker
// answering null stands for a handler that cannot be made.
void SetDevmodeHandlerMaker(DevmodeHandlerMaker maker);
bool HasDevmodeHandlerMaker();
std::unique_ptr<IUiDevmodeHandler> MakeDevmodeHandler(HANDLE printer, int kind);

// The DeviceCapabilities answers of one printer.
class IUiDevCapsHandler {
 public:
  virtual ~IUiDevCapsHandler() = default;
  // E_NOTIMPL when the index is not answered, else the result to report.
  virtual HRESULT QuerySupport(WORD index) = 0;
  // Mode 0 from the cache, 1 computed; true when answered.
  virtual bool GetCapability(int mode, WORD index, void* output, DWORD old_result, DWORD* result) = 0;
  virtual void Invalidate(const WORD* indexes, int count, int mode, bool save) = 0;
};
// `for_device`: the handler of the printer-event refresh (it copies the
// printer's default devmode); else the handler of the document calls.
using DevCapsHandlerMaker = std::function<std::unique_ptr<IUiDevCapsHandler>(
    IDeviceModelMgr* manager, bool postscript, HANDLE printer, int mode, bool for_device)>;
void SetDevCapsHandlerMaker(DevCapsHandlerMaker maker);
std::unique_ptr<IUiDevCapsHandler> MakeDevCapsHandler(IDeviceModelMgr* manager, bool postscript, HANDLE printer,
                                                      int mode, bool for_device);

// The font substitution table of the printer.
class IUiFontSubstitute {
 public:
  virtual ~IUiFontSubstitute() = default;
  virtual void SetSubstitution(const std::u16string& font, const std::u16string& substitute) = 0;
  virtual void SaveTable() = 0;
  virtual void RebuildFromDeviceFonts() = 0;
};
using FontSubstituteMaker = std::function<std::unique_ptr<IUiFontSubstitute>(IShellSettings& settings, HANDLE printer)>;
void SetFontSubstituteMaker(FontSubstituteMaker maker);
std::unique_ptr<IUiFontSubstitute> MakeFontSubstitute(IShellSettings& settings, HANDLE printer);

// The driver customisation at printer initialisation: stores the printer
// data "CustomizedDriver" and answers whether the driver is customised.
using CustomizationSaver = std::function<bool(HANDLE printer)>;
void SetCustomizationSaver(CustomizationSaver saver);
bool SaveCustomization(HANDLE printer);

// The document events of a printer handle; the result DocumentEvent reports.
using DocumentEventHandler = std::function<INT(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in,
                                               ULONG out_size, PVOID out, IUnknown* core_helper, int driver_kind)>;
// The document-event code installs its entry once at load; it is kept across
// resets.
void InstallDocumentEventHandler(DocumentEventHandler handler);
// A handler in its place (tests); null, or a reset, brings back the installed
// one.
void SetDocumentEventHandler(DocumentEventHandler handler);
// Runs the current handler; without one an event is not handled (0).
INT RunDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out,
                     IUnknown* core_helper, int driver_kind);

}  // namespace Qvpf
