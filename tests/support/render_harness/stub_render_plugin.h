// A small rendering plug-in for the harness's own tests and for tests that
// need some plug-in on the core's side: an IPrintOemUni3 that hooks
// DrvStartDoc, DrvStartPage, DrvFillPath, DrvEscape, DrvSendPage and
// DrvEndDoc and writes a minimal valid PCL XL job with WritePrinter on the
// printer handle of its devobj: the stream header and the session at
// StartDoc, one page per StartPage/SendPage, a grey rectangle over each
// filled path's bounds, PassThrough for the PASSTHROUGH escape.
#pragma once

#include <vector>

#include "platform/printoem.h"

namespace qvtest::render {

// The stub's DllGetClassObject: CLSID_OEMRENDER and IClassFactory only.
HRESULT StubDllGetClassObject(REFCLSID clsid, REFIID riid, void** object);

// What the stub saw and wrote since the last reset.
struct StubRecord {
  std::vector<BYTE> written;  // every byte it gave WritePrinter
  bool oem_helper = false;    // PublishDriverInterface brought IPrintOemDriverUni
  bool core_helper = false;   // ... and IPrintCoreHelperUni
  int publish_calls = 0;
  ULONG gdi_resolution = 0;     // ulLogPixelsX of EnablePDEV's GDIINFO
  DWORD section_signature = 0;  // the first word after the size of its devmode section at EnablePDEV
  int pdevs = 0;                // PDEVs alive
};
StubRecord StubState();

// The stub's devmode section: {DWORD size (16), DWORD signature, 8 zero bytes}.
inline constexpr DWORD kStubSectionSize = 16;
inline constexpr DWORD kStubSignature = 0x42555453;  // "STUB"

}  // namespace qvtest::render
