/*
 * Acts as a minimal rendering plug-in that answers the core's COM calls and writes a small PCL XL
 * stream, so that the harness can be tested without a real one. The exported entry point makes a
 * class factory, the factory makes the plug-in object, and EnableDriver hands out the table of
 * drawing hooks. Each hook finds its device context through the surface, builds its bytes in a
 * vector and passes them to Send, which writes them to the printer. What the plug-in saw and sent
 * gathers in one mutex-guarded record, shared by all its objects, which tests read as a copy
 * through StubState.
 */
#include "support/render_harness/stub_render_plugin.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/com_object.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "platform/winddi.h"

namespace qvtest::render {
namespace {

constexpr ULONG kPassThrough = 19;
constexpr ULONG kQueryEscSupport = 8;

// The mutex and the record are made on first use and deliberately not deleted, so they work
// whatever the order of static construction and remain usable during process exit.
std::mutex& Mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
StubRecord& Record() {
  static auto* record = new StubRecord;
  return *record;
}
// Puts the record back to its defaults when the platform layer resets, so that counts and bytes
// from one test do not leak into the next.
plat::ResetRegistration reset_stub("render harness stub", plat::ResetRank::kUserAndCom, [] {
  std::lock_guard<std::mutex> lock(Mutex());
  Record() = StubRecord{};
});

// The plug-in's own state for one device context. EnablePDEV allocates it and DisablePDEV deletes
// it; the DEVOBJ is borrowed from the caller and must outlive it.
struct StubPdev {
  DEVOBJ* devobj;
  LONG dpi;
};

// The surface's dhpdev is read as the core's DEVOBJ, whose pdevOEM holds the StubPdev. The result
// is null without a surface, without a dhpdev, or once DisablePDEV has cleared pdevOEM, so each
// hook has to check it.
StubPdev* PdevOf(SURFOBJ* so) {
  if (!so || !so->dhpdev) return nullptr;
  auto* devobj = reinterpret_cast<DEVOBJ*>(so->dhpdev);
  return static_cast<StubPdev*>(devobj->pdevOEM);
}

// Appends the low 16 bits, low byte first: 300 is 0x012C and becomes 2C 01. Higher bits are
// dropped.
void Put16(std::vector<BYTE>& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

// A short write counts as a failure, and bytes join the record only after the spooler took all of
// them. The lock is taken after WritePrinter returns, so it is not held during the spooler call.
bool Send(StubPdev* pdev, const std::vector<BYTE>& bytes) {
  DWORD written = 0;
  if (!WritePrinter(pdev->devobj->hPrinter, const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                    &written) ||
      written != bytes.size())
    return false;
  std::lock_guard<std::mutex> lock(Mutex());
  Record().written.insert(Record().written.end(), bytes.begin(), bytes.end());
  return true;
}

BOOL StubStartDoc(SURFOBJ* so, LPWSTR, DWORD) {
  StubPdev* pdev = PdevOf(so);
  if (!pdev) return FALSE;
  // The leading ")" announces low-byte-first binary data, which matches Put16. The binary
  // operators must start right after the newline.
  const std::string header = ") HP-PCL XL;2;1;Comment render harness stub\n";
  std::vector<BYTE> out(header.begin(), header.end());
  // UnitsPerMeasure uint16_xy(dpi, dpi), Measure eInch, BeginSession.
  out.push_back(0xD1);
  // The 0xD1 tag promises a pair of 16-bit values, so both must follow at once. For 300 dpi the
  // bytes are D1 2C 01 2C 01.
  Put16(out, static_cast<unsigned>(pdev->dpi));
  Put16(out, static_cast<unsigned>(pdev->dpi));
  out.insert(out.end(), {0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41});
  // SourceType eDefaultDataSource, DataOrg eBinaryLowByteFirst, OpenDataSource.
  out.insert(out.end(), {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48});
  return Send(pdev, out) ? TRUE : FALSE;
}

BOOL StubStartPage(SURFOBJ* so) {
  StubPdev* pdev = PdevOf(so);
  // Orientation ePortraitOrientation, MediaSize eA4Paper, BeginPage.
  return pdev && Send(pdev, {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43}) ? TRUE : FALSE;
}

// Only the path's bounding box is used: clip, brush, mix and fill mode are ignored, so any shape
// comes out as a black rectangle.
BOOL StubFillPath(SURFOBJ* so, PATHOBJ* po, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  StubPdev* pdev = PdevOf(so);
  if (!pdev || !po) return FALSE;
  RECTFX bounds;
  PATHOBJ_vGetBounds(po, &bounds);
  // GrayLevel 0 brush, no pen, Rectangle BoundingBox uint16_box of the bounds in dots.
  std::vector<BYTE> out = {0xC0, 0x00, 0xF8, 0x09, 0x63, 0xC0, 0x00, 0xF8, 0x05, 0x79, 0xE1};
  // FIX holds four fraction bits, so the shift gives whole pixels: 110 arrives as 1760 and 1760 >>
  // 4 is 110. The order left, top, right, bottom is the one a PCL XL box needs.
  for (FIX v : {bounds.xLeft, bounds.yTop, bounds.xRight, bounds.yBottom}) Put16(out, static_cast<unsigned>(v >> 4));
  out.insert(out.end(), {0xF8, 0x42, 0xA0});
  return Send(pdev, out) ? TRUE : FALSE;
}

ULONG StubEscape(SURFOBJ* so, ULONG escape, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  StubPdev* pdev = PdevOf(so);
  if (!pdev) return 0;
  if (escape == kQueryEscSupport) {
    DWORD asked = 0;
    // An input shorter than four bytes leaves asked at 0, which is answered as unsupported.
    if (cjIn >= 4 && pvIn) std::memcpy(&asked, pvIn, 4);
    return asked == kPassThrough ? 1 : 0;
  }
  // The minimum of two bytes must be checked first: the length is read from in[0] and in[1], and
  // cjIn - 2 is unsigned and would wrap below two.
  if (escape != kPassThrough || cjIn < 2 || !pvIn) return 0;
  // PASSTHROUGH input: a 16-bit length, then that many bytes.
  const BYTE* in = static_cast<const BYTE*>(pvIn);
  const ULONG length = static_cast<ULONG>(in[0] | (in[1] << 8));
  // The stated length may not exceed what was passed. For 3, 0, 'a', 'b', 'c' cjIn is 5 and the
  // length 3, which just fits; a stated 4 would be refused.
  if (length > cjIn - 2) return 0;
  std::vector<BYTE> out = {0xBF, 0xFA};
  Put16(out, length & 0xFFFF);
  // The embedded data length is 32 bits wide. A 16-bit input length never needs the upper half, so
  // 3 is written as 03 00 00 00.
  Put16(out, 0);
  out.insert(out.end(), in + 2, in + 2 + length);
  return Send(pdev, out) ? 1 : 0;
}

BOOL StubSendPage(SURFOBJ* so) {
  StubPdev* pdev = PdevOf(so);
  // PageCopies uint16 1, EndPage.
  return pdev && Send(pdev, {0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44}) ? TRUE : FALSE;
}

// An aborted document succeeds without its closing operators; otherwise they must be the last
// bytes sent.
BOOL StubEndDoc(SURFOBJ* so, FLONG flags) {
  StubPdev* pdev = PdevOf(so);
  if (!pdev) return FALSE;
  if (flags & ED_ABORTDOC) return TRUE;
  return Send(pdev, {0x49, 0x42}) ? TRUE : FALSE;  // CloseDataSource, EndSession
}

// The table has static lifetime because EnableDriver gives out a pointer to it, not a copy. DDI
// calls left out of it are the ones the harness treats as not hooked.
DRVFN kHooks[] = {
    {INDEX_DrvStartDoc, plat::ddi::ToPfn(StubStartDoc)}, {INDEX_DrvStartPage, plat::ddi::ToPfn(StubStartPage)},
    {INDEX_DrvFillPath, plat::ddi::ToPfn(StubFillPath)}, {INDEX_DrvEscape, plat::ddi::ToPfn(StubEscape)},
    {INDEX_DrvSendPage, plat::ddi::ToPfn(StubSendPage)}, {INDEX_DrvEndDoc, plat::ddi::ToPfn(StubEndDoc)},
};

class StubOemUni3 final : public plat::ComObject<IPrintOemUni3, IID_IPrintOemUni3> {
 public:
  // The needed size is set before the buffer is checked, so a call with a null buffer fails but
  // still learns that 4 bytes are wanted.
  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    if (!needed) return E_FAIL;
    *needed = 4;
    if (!buffer || size < 4) return E_FAIL;
    DWORD value = 0;
    switch (mode) {
      case OEMGI_GETSIGNATURE:
        value = kStubSignature;
        break;
      case OEMGI_GETVERSION:
        value = 0x00010000;
        break;
      case OEMGI_GETREQUESTEDHELPERINTERFACES:
        value = OEMPUBLISH_IPRINTCOREHELPER;
        break;
      default:
        return E_FAIL;
    }
    std::memcpy(buffer, &value, 4);
    return S_OK;
  }
  // OEMDM_SIZE reports the size, and OEMDM_DEFAULT then fills a buffer of at least that size.
  // Other modes succeed and change nothing.
  HRESULT DevMode(DWORD mode, POEMDMPARAM param) override {
    if (!param) return E_INVALIDARG;
    if (mode == OEMDM_SIZE) {
      param->cbBufSize = kStubSectionSize;
    } else if (mode == OEMDM_DEFAULT) {
      if (!param->pOEMDMOut || param->cbBufSize < kStubSectionSize) return E_FAIL;
      // The signature is the second DWORD, at byte offset 4, where EnablePDEV reads it back.
      const DWORD section[4] = {kStubSectionSize, kStubSignature, 0, 0};
      std::memcpy(param->pOEMDMOut, section, sizeof(section));
    }
    return S_OK;
  }
  // Each helper slot is filled once, the driver helper being tried first. On the second call oem_
  // is already set, so the test falls through to the core helper. A successful QueryInterface
  // gives a reference that is held until DisableDriver. Refused publications with a non-null
  // pointer are counted too.
  HRESULT PublishDriverInterface(IUnknown* unknown) override {
    if (!unknown) return E_FAIL;
    std::lock_guard<std::mutex> lock(Mutex());
    ++Record().publish_calls;
    void* asked = nullptr;
    if (!oem_ && unknown->QueryInterface(IID_IPrintOemDriverUni, &asked) == S_OK) {
      oem_ = static_cast<IPrintOemDriverUni*>(asked);
      Record().oem_helper = true;
      return S_OK;
    }
    if (!core_ && unknown->QueryInterface(IID_IPrintCoreHelperUni, &asked) == S_OK) {
      core_ = static_cast<IPrintCoreHelperUni*>(asked);
      Record().core_helper = true;
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT EnableDriver(DWORD, DWORD, DRVENABLEDATA* pded) override {
    if (!pded) return E_FAIL;
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01;
    pded->c = static_cast<ULONG>(std::size(kHooks));
    pded->pdrvfn = kHooks;
    return S_OK;
  }
  // Clearing the pointers lets this run again from the destructor without releasing a helper
  // twice.
  HRESULT DisableDriver() override {
    if (oem_) oem_->Release();
    if (core_) core_->Release();
    oem_ = nullptr;
    core_ = nullptr;
    return S_OK;
  }
  // The new StubPdev goes back through the out parameter; the hooks find it only after the caller
  // has stored it in pdevOEM. GDIINFO must be full size, since the resolution is read from it.
  HRESULT EnablePDEV(PDEVOBJ devobj, PWSTR, ULONG, HSURF*, ULONG cjGdiInfo, GDIINFO* gdi, ULONG, DEVINFO*,
                     DRVENABLEDATA*, PDEVOEM* out) override {
    if (!devobj || !out || !gdi || cjGdiInfo < sizeof(GDIINFO)) return E_FAIL;
    *out = new StubPdev{devobj, static_cast<LONG>(gdi->ulLogPixelsX)};
    std::lock_guard<std::mutex> lock(Mutex());
    Record().gdi_resolution = gdi->ulLogPixelsX;
    if (devobj->pOEMDM) std::memcpy(&Record().section_signature, static_cast<BYTE*>(devobj->pOEMDM) + 4, 4);
    ++Record().pdevs;
    return S_OK;
  }
  // Clearing pdevOEM makes a repeated call return early, so the count drops once per device
  // context.
  HRESULT DisablePDEV(PDEVOBJ devobj) override {
    if (!devobj || !devobj->pdevOEM) return S_OK;
    delete static_cast<StubPdev*>(devobj->pdevOEM);
    devobj->pdevOEM = nullptr;
    std::lock_guard<std::mutex> lock(Mutex());
    --Record().pdevs;
    return S_OK;
  }
  HRESULT ResetPDEV(PDEVOBJ, PDEVOBJ) override { return S_OK; }
  HRESULT GetImplementedMethod(PSTR) override { return S_FALSE; }
  HRESULT DriverDMS(PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* result) override {
    if (result) *result = 0;
    return S_OK;
  }
  HRESULT ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD, PIPPARAMS, PBYTE*) override {
    return E_NOTIMPL;
  }
  // Goes through the published driver helper, so it fails before one is published. A partial write
  // is S_FALSE, not an error: 1 byte taken of 3 gives S_FALSE.
  HRESULT FilterGraphics(PDEVOBJ devobj, PBYTE buffer, DWORD length) override {
    DWORD written = 0;
    if (!oem_ || oem_->DrvWriteSpoolBuf(devobj, buffer, length, &written) != S_OK) return E_FAIL;
    return written == length ? S_OK : S_FALSE;
  }
  HRESULT Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) override { return E_NOTIMPL; }
  HRESULT MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) override { return E_NOTIMPL; }
  HRESULT TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) override { return E_NOTIMPL; }
  HRESULT OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) override { return E_NOTIMPL; }
  HRESULT SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION) override { return E_NOTIMPL; }
  HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                          MIX) override {
    return E_NOTIMPL;
  }
  // Leaves the buffer and the flag untouched; the core asks twice in a default job and still goes
  // on to EnablePDEV.
  HRESULT GetPDEVAdjustment(PDEVOBJ, DWORD, PVOID, DWORD, BOOL*) override { return S_FALSE; }
  HRESULT WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT DownloadPattern(PDEVOBJ, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }

 private:
  // Drops helpers still held when the object goes away without a DisableDriver call.
  ~StubOemUni3() override { DisableDriver(); }

  IPrintOemDriverUni* oem_ = nullptr;
  IPrintCoreHelperUni* core_ = nullptr;
};

class StubFactory final : public plat::ComObject<IClassFactory, IID_IClassFactory> {
 public:
  // QueryInterface adds the caller's reference and Release gives up the creator's. If the
  // interface is refused, that Release destroys the object and the output stays null.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* plugin = new StubOemUni3;
    const HRESULT hr = plugin->QueryInterface(riid, object);
    plugin->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~StubFactory() override = default;
};

}  // namespace

// The only export of the stub, with the signature of GetClassObjectFn, so a harness can take it in
// place of a loaded module's entry point.
HRESULT StubDllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_OEMRENDER) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new StubFactory;
  const HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

// Returns a copy made under the lock, so a test's snapshot does not change with later calls.
StubRecord StubState() {
  std::lock_guard<std::mutex> lock(Mutex());
  return Record();
}

}  // namespace qvtest::render
