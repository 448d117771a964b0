// The core printer driver's plug-in interface on the rendering side: what
// the Unidrv-based core hands its rendering plug-in (DEVOBJ, OEMDMPARAM, the
// OEM driver helper IPrintOemDriverUni) and what it calls on it
// (IPrintOemUni3), with the class id under which rendering plug-ins are
// created.
//
// The stand-in of the core's side is plat::ddi::OemDriverHelper: an
// IPrintOemDriverUni that keeps every DrvWriteSpoolBuf call (the bytes and
// each call's size), writes less than asked on the calls a test names and
// may pass what it takes on to the spooler job of the devobj's printer.
// A test or the render harness plays the rest of the core driver.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include "platform/com.h"
#include "platform/com_object.h"
#include "platform/printcore.h"
#include "platform/winddi.h"
#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
using PDEVOEM = PVOID;
using PDRVPROCS = PVOID;

struct DEVOBJ {
  DWORD dwSize;         // sizeof(DEVOBJ)
  PDEVOEM pdevOEM;      // the plug-in's PDEV (what its EnablePDEV gave)
  HANDLE hEngine;       // the engine's handle of the device
  HANDLE hPrinter;      // the printer handle of the job
  HANDLE hOEM;          // the plug-in's module
  PDEVMODEW pPublicDM;  // the job's public DEVMODE
  PVOID pOEMDM;         // the plug-in's private devmode section
  PDRVPROCS pDrvProcs;
};
using PDEVOBJ = DEVOBJ*;

struct OEMMEMORYUSAGE {
  DWORD dwFixedMemoryUsage;
  DWORD dwPercentMemoryUsage;
  DWORD dwMaxBandSize;
};
using POEMMEMORYUSAGE = OEMMEMORYUSAGE*;

struct IPPARAMS;
struct UNIFONTOBJ;
struct FINVOCATION;
using PIPPARAMS = IPPARAMS*;
using PUNIFONTOBJ = UNIFONTOBJ*;
using PFINVOCATION = FINVOCATION*;

// GetPDEVAdjustment types.
#define PDEV_ADJUST_PAPER_MARGIN_TYPE 1
#define PDEV_HOSTFONT_ENABLED_TYPE 2
#define PDEV_USE_TRUE_COLOR_TYPE 3
#define PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE 8
#define PDEV_ADJUST_PHYSICAL_IMAGEABLE_ORIGIN_TYPE 16

// ---------------------------------------------------------------------------
// Interfaces (Windows' method order)
// ---------------------------------------------------------------------------
struct IPrintOemUni : public IPrintOemCommon {
  virtual HRESULT PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT EnableDriver(DWORD DriverVersion, DWORD cbSize, DRVENABLEDATA* pded) = 0;
  virtual HRESULT DisableDriver() = 0;
  virtual HRESULT EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                             ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                             DRVENABLEDATA* pded, PDEVOEM* pDevOem) = 0;
  virtual HRESULT DisablePDEV(PDEVOBJ pdevobj) = 0;
  virtual HRESULT ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
  virtual HRESULT GetImplementedMethod(PSTR pMethodName) = 0;
  virtual HRESULT DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, PDWORD pdwParams,
                                  INT* piResult) = 0;
  virtual HRESULT ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap, PBITMAPINFOHEADER pBitmapInfoHeader,
                                  PBYTE pColorTable, DWORD dwCallbackID, PIPPARAMS pIPParams, PBYTE* ppbResult) = 0;
  virtual HRESULT FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
  virtual HRESULT Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen, DWORD dwOutLen,
                              INT* piResult) = 0;
  virtual HRESULT HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX, DWORD dwHTPatternY,
                                  DWORD dwHTNumPatterns, DWORD dwCallbackID, PBYTE pResource, DWORD dwResourceSize) = 0;
  virtual HRESULT MemoryUsage(PDEVOBJ pdevobj, POEMMEMORYUSAGE pMemoryUsage) = 0;
  virtual HRESULT TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf, DWORD dwSize, DWORD* pcbcNeeded) = 0;
  virtual HRESULT DownloadFontHeader(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT DownloadCharGlyph(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, HGLYPH hGlyph, PDWORD pdwWidth,
                                    DWORD* pdwResult) = 0;
  virtual HRESULT TTDownloadMethod(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT OutputCharStr(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD dwType, DWORD dwCount, PVOID pGlyph) = 0;
  virtual HRESULT SendFontCmd(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, PFINVOCATION pFInv) = 0;
  virtual HRESULT TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  MIX mix) = 0;

 protected:
  ~IPrintOemUni() = default;
};

struct IPrintOemUni2 : public IPrintOemUni {
  virtual HRESULT GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwPDEVAdjustType, PVOID pBuf, DWORD cbBuffer,
                                    BOOL* pbAdjustmentDone) = 0;
  virtual HRESULT WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer, PDWORD pcbWritten) = 0;

 protected:
  ~IPrintOemUni2() = default;
};

struct IPrintOemUni3 : public IPrintOemUni2 {
  virtual HRESULT DownloadPattern(PDEVOBJ pdevobj, PBYTE pBuffer, DWORD dwLen, PDWORD pdwResult) = 0;

 protected:
  ~IPrintOemUni3() = default;
};

struct IPrintOemDriverUni : public IUnknown {
  virtual HRESULT DrvGetDriverSetting(PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
                                      PDWORD pdwOptionsReturned) = 0;
  // Sends bytes to the spooler; *pdwResult is the count written.
  virtual HRESULT DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) = 0;
  virtual HRESULT DrvXMoveTo(PDEVOBJ pdevobj, INT x, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT DrvYMoveTo(PDEVOBJ pdevobj, INT y, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer, DWORD cbSize,
                                         PDWORD pcbNeeded) = 0;
  virtual HRESULT DrvGetGPDData(PDEVOBJ pdevobj, DWORD dwType, PVOID pInputData, PVOID pBuffer, DWORD cbSize,
                                PDWORD pcbNeeded) = 0;
  virtual HRESULT DrvUniTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlBrushOrg,
                                MIX mix) = 0;
  virtual HRESULT DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait) = 0;

 protected:
  ~IPrintOemDriverUni() = default;
};

// {4E4A7747-BC76-4AED-ACC8-C76AF22AAD43}
inline constexpr IID IID_IPrintOemUni3 = {0x4E4A7747, 0xBC76, 0x4AED, {0xAC, 0xC8, 0xC7, 0x6A, 0xF2, 0x2A, 0xAD, 0x43}};
// {D67EBBF0-78BF-11D1-9480-00A0C90640B8}
inline constexpr IID IID_IPrintOemUni = {0xD67EBBF0, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {B91220AC-15CC-4E7A-A21E-9591F34D6F6C}
inline constexpr IID IID_IPrintOemUni2 = {0xB91220AC, 0x15CC, 0x4E7A, {0xA2, 0x1E, 0x95, 0x91, 0xF3, 0x4D, 0x6F, 0x6C}};
// {D67EBBF1-78BF-11D1-9480-00A0C90640B8}
inline constexpr IID IID_IPrintOemDriverUni = {
    0xD67EBBF1, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// The class id under which the core creates rendering plug-ins:
// {6D6ABF26-9F38-11D1-882A-00C04FB961EC} (bytes 26 BF 6A 6D 38 9F D1 11 88 2A 00 C0 4F B9 61 EC).
inline constexpr CLSID CLSID_OEMRENDER = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

static_assert(sizeof(DEVOBJ) == 64 && offsetof(DEVOBJ, pdevOEM) == 8 && offsetof(DEVOBJ, hPrinter) == 24 &&
              offsetof(DEVOBJ, pPublicDM) == 40 && offsetof(DEVOBJ, pOEMDM) == 48);
static_assert(sizeof(OEMDMPARAM) == 72 && offsetof(OEMDMPARAM, pPublicDMIn) == 32 &&
              offsetof(OEMDMPARAM, cbBufSize) == 64);

// ---------------------------------------------------------------------------
// The layer's own API: the core's OEM driver helper
// ---------------------------------------------------------------------------
namespace plat::ddi {

class OemDriverHelper final : public ComObject<IPrintOemDriverUni, IID_IPrintOemDriverUni> {
 public:
  OemDriverHelper() = default;

  HRESULT DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override;
  HRESULT DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) override;
  HRESULT DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) override;
  HRESULT DrvYMoveTo(PDEVOBJ, INT, DWORD, INT*) override;
  HRESULT DrvGetStandardVariable(PDEVOBJ, DWORD, PVOID, DWORD, PDWORD) override;
  HRESULT DrvGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override;
  HRESULT DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                        MIX) override;
  HRESULT DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait) override;

  // Every byte DrvWriteSpoolBuf took, and the size asked of each call.
  std::vector<BYTE> Spooled() const;
  std::vector<DWORD> WriteSizes() const;
  // Call n (1, 2, ...) of DrvWriteSpoolBuf takes at most `written` bytes.
  void ShortWrite(std::size_t call, DWORD written);
  // Calls of the other methods (all answer E_NOTIMPL).
  int OtherCalls() const;
  // As the core does, also hand what DrvWriteSpoolBuf takes to WritePrinter
  // on the devobj's printer handle (off until set); a failed WritePrinter
  // makes the call write nothing.
  void ForwardToPrinter(bool forward);

 private:
  ~OemDriverHelper() override = default;

  mutable std::mutex mutex_;
  std::vector<BYTE> spooled_;
  std::vector<DWORD> sizes_;
  std::map<std::size_t, DWORD> short_writes_;
  int other_calls_ = 0;
  bool forward_ = false;
};

}  // namespace plat::ddi
