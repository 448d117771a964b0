// The rendering plug-in's way in: the module's load and unload, the exports
// DllGetClassObject and DllCanUnloadNow, the class factory COemCF and the
// plug-in object COemUni3 (IPrintOemUni3), which answers the core driver's
// questions, forwards the private-devmode work of DevMode to the devmode
// handler, keeps the two helper interfaces and hands PDEV creation, reset
// and release to the PDEV objects and the render core.
#pragma once

#include "platform/printcore.h"
#include "platform/printoem.h"
#include "platform/winddi.h"
#include "render/entry/oem_pdev.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
extern "C" HRESULT DllCanUnloadNow();

namespace Qvpf {

class CDevmodeHandler;

// Process attach and detach of the module (what DllMain does).
void RenderProcessAttach(HMODULE module);
void RenderProcessDetach();

// The module's counts, for the tests.
LONG RenderObjectCount();
LONG RenderLockCount();

// The two hook tables of EnableDriver (21 entries, or 25 for the special hosts).
const DRVFN* RenderHookTable(bool special_host, ULONG* count);

class COemCF : public IClassFactory {
 public:
  COemCF() = default;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  virtual ~COemCF() = default;
  LONG references_ = 1;
};

class COemUni3 : public IPrintOemUni3 {
 public:
  COemUni3() = default;
  COemUni3(const COemUni3&) = delete;
  COemUni3& operator=(const COemUni3&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
  HRESULT DevMode(DWORD mode, POEMDMPARAM param) override;
  HRESULT PublishDriverInterface(IUnknown* unknown) override;
  HRESULT EnableDriver(DWORD version, DWORD size, DRVENABLEDATA* enable) override;
  HRESULT DisableDriver() override;
  HRESULT EnablePDEV(PDEVOBJ devobj, PWSTR printer_name, ULONG pattern_count, HSURF* patterns, ULONG gdi_info_size,
                     GDIINFO* gdi_info, ULONG dev_info_size, DEVINFO* dev_info, DRVENABLEDATA* enable,
                     PDEVOEM* pdev) override;
  HRESULT DisablePDEV(PDEVOBJ devobj) override;
  HRESULT ResetPDEV(PDEVOBJ old_devobj, PDEVOBJ new_devobj) override;
  HRESULT GetImplementedMethod(PSTR name) override;
  HRESULT DriverDMS(PVOID devobj, PVOID buffer, DWORD size, PDWORD needed) override;
  HRESULT CommandCallback(PDEVOBJ devobj, DWORD id, DWORD count, PDWORD params, INT* result) override;
  HRESULT ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD, PIPPARAMS, PBYTE*) override;
  HRESULT FilterGraphics(PDEVOBJ devobj, PBYTE buffer, DWORD length) override;
  HRESULT Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override;
  HRESULT HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) override;
  HRESULT MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) override;
  HRESULT TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override;
  HRESULT DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) override;
  HRESULT DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*) override;
  HRESULT TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) override;
  HRESULT OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) override;
  HRESULT SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION) override;
  HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                          MIX) override;
  HRESULT GetPDEVAdjustment(PDEVOBJ devobj, DWORD type, PVOID buffer, DWORD size, BOOL* handled) override;
  HRESULT WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD) override;
  HRESULT DownloadPattern(PDEVOBJ, PBYTE, DWORD, PDWORD) override;

  const SurfaceSizeCache& SurfaceCache() const { return surface_cache_; }

 private:
  virtual ~COemUni3();

  CDeviceDescription_PlugIn* description_ = nullptr;
  LONG references_ = 1;
  IPrintOemDriverUni* oem_helper_ = nullptr;
  CDevmodeHandler* devmode_handler_ = nullptr;
  IPrintCoreHelperUni* core_helper_ = nullptr;
  SurfaceSizeCache surface_cache_;
};

}  // namespace Qvpf
