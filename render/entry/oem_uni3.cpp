/*
 * Exposes the rendering plug-in to the render core through COM: DllGetClassObject makes a COemCF
 * factory, and the factory makes the COemUni3 object whose methods the core calls.
 * PublishDriverInterface takes in the core's helper interfaces, and the devmode, PDEV and
 * spool-output methods rely on them, so it has to come before these. GetPDEVAdjustment can compute
 * the surface size ahead of EnablePDEV, which receives the same cache; DisablePDEV ends what
 * EnablePDEV set up. RenderProcessAttach and RenderProcessDetach bracket all of this, because they
 * create and destroy the locks and the thread-local hand-over slot.
 */
#include "render/entry/oem_uni3.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <new>

#include "common/debug_log.h"
#include "ddm/device_model_mgr_ddm.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "devmodel/private_devmode_dump.h"
#include "platform/kernel.h"
#include "platform/memory.h"
#include "platform/sync.h"
#include "render/core/rm_base.h"
#include "render/core/rm_devfonts.h"
#include "render/core/rm_lifecycle.h"
#include "render/core/rm_trace.h"
#include "render/entry/oem_hooks.h"
#include "render/entry/rm_document.h"
#include "settings/devmode_handler.h"
#include "settings/private_devmode.h"

namespace Qvpf {

namespace {

// Both counters are atomic because COM clients may create objects and lock the server from
// different threads; DllCanUnloadNow reads them without a lock.
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

// The glyph-set cache block and its lock, and the module's second lock.
CRITICAL_SECTION g_glyph_lock;
CRITICAL_SECTION g_module_lock;
// True only when both critical sections were initialised; detach enters or deletes them on this
// condition alone.
bool g_module_locks = false;
HGLOBAL g_glyph_cache = nullptr;

// The two base answers of DriverDMS. The special-host value already contains both hook bits below,
// while the plain value contains neither and gets them from a printer option.
constexpr DWORD kDmsPlain = 0x24EB;
constexpr DWORD kDmsSpecialHost = 0x3A5EF;
constexpr DWORD kHookAlphaBlend = 0x10000;
constexpr DWORD kHookTransparentBlt = 0x8000;

// One private section of a DevMode call in the debug log, read through a
// plug-in device model over the printer's description.  The section of an
// input DEVMODE comes from the document: it is read only where it lies
// inside that DEVMODE; `own_size` bytes of a section of the plug-in's own
// buffer may be read (0: none).
void DumpSection(std::ostream& log, HANDLE printer, const DEVMODEW* devmode, void* section, DWORD own_size) {
  CDeviceDescription_PlugIn* description = nullptr;
  try {
    // A failed lookup does not stop the dump: it goes on with a null description, so that logging
    // cannot make a DevMode call fail.
    description = CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::exception&) {
    description = nullptr;
  }
  DumpPrivateDevmode(log, description, printer, devmode, static_cast<BYTE*>(section), own_size);
}

}  // namespace

const DRVFN* RenderHookTable(bool special_host, ULONG* count) { return HookTable(special_host, count); }

LONG RenderObjectCount() { return g_objects.load(); }
LONG RenderLockCount() { return g_locks.load(); }

// The render core's locks are created first, since the module handle is stored below while one of
// them is held. The glyph lock is handed to the core only if both sections could be initialised.
void RenderProcessAttach(HMODULE module) {
  RmCreateLocks();
  g_module_locks = InitializeCriticalSectionAndSpinCount(&g_glyph_lock, 4000) &&
                   InitializeCriticalSectionAndSpinCount(&g_module_lock, 4000);
  if (g_module_locks) RmSetGlyphSetLock(&g_glyph_lock);
  {
    RmLockHold hold(1);
    RmSetModuleHandle(module);
  }
  // Only the character-type category is set; number formatting and the other locale categories
  // stay as they were.
  std::setlocale(LC_CTYPE, "");
  // The result needs no check: when TlsAlloc fails it returns TLS_OUT_OF_INDEXES, the same value
  // that marks a missing slot.
  SetHandOverSlot(TlsAlloc());
}

// The order matters: the glyph sets go while their lock still works, then the core's pointer to
// the lock is withdrawn, and only later is the section itself deleted. Deleting it earlier would
// leave the core with a dead lock.
void RenderProcessDetach() {
  RmFreeGlyphSets();
  RmSetGlyphSetLock(nullptr);
  if (g_module_locks) {
    EnterCriticalSection(&g_glyph_lock);
    if (g_glyph_cache) GlobalFree(g_glyph_cache);
    g_glyph_cache = nullptr;
    LeaveCriticalSection(&g_glyph_lock);
  }
  RmDeleteLocks();
  if (g_module_locks) {
    DeleteCriticalSection(&g_glyph_lock);
    DeleteCriticalSection(&g_module_lock);
    g_module_locks = false;
  }
  if (HandOverSlot() != TLS_OUT_OF_INDEXES) {
    // TlsFree gives back the index only, not an object a thread's value points to; DisableDriver
    // deletes a parked one.
    TlsFree(HandOverSlot());
    SetHandOverSlot(TLS_OUT_OF_INDEXES);
  }
}

// --- COemCF -----------------------------------------------------------------------

HRESULT COemCF::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG COemCF::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG COemCF::Release() {
  // The count is kept in a local because the member is gone once the object has deleted itself.
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// The new object starts with a reference of its own, which is released after the QueryInterface.
// On success the caller's reference remains (1, 2, 1); if the interface is refused, the Release
// destroys the object (1, 0) and the caller gets the error with a null pointer.
HRESULT COemCF::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* plugin = new (std::nothrow) COemUni3();
  if (!plugin) return E_OUTOFMEMORY;
  ++g_objects;
  const HRESULT hr = plugin->QueryInterface(riid, object);
  plugin->Release();
  return hr;
}

HRESULT COemCF::LockServer(BOOL lock) {
  if (lock)
    ++g_locks;
  else
    --g_locks;
  return S_OK;
}

// --- COemUni3 ---------------------------------------------------------------------

COemUni3::~COemUni3() {
  // Both helpers are held by the reference their QueryInterface gave. The driver helper may
  // already be null here, as DisableDriver releases it earlier; the core helper is given up only
  // here.
  if (oem_helper_) oem_helper_->Release();
  delete devmode_handler_;
  if (core_helper_) core_helper_->Release();
}

HRESULT COemUni3::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintOemUni3) {
    *object = static_cast<IPrintOemUni3*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG COemUni3::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG COemUni3::Release() {
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT COemUni3::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  return AnswerPlugInGetInfo(mode, buffer, size, needed);
}

// Dispatches the devmode requests to a handler that is made on the first call, for that call's
// printer, and then kept until the plug-in object is destroyed.
HRESULT COemUni3::DevMode(DWORD mode, POEMDMPARAM param) {
  if (!param) return E_FAIL;
  if (!devmode_handler_) {
    devmode_handler_ = new (std::nothrow) CDevmodeHandler(param->hPrinter, kDevmodeHandlerSideRender);
    // Without a handler the plug-in has no private devmode to offer.
    if (!devmode_handler_) return E_FAIL;
  }
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = devmode_handler_->GetPrivateDevmodeSize();
      return S_OK;
    case OEMDM_DEFAULT: {
      // The rendering side takes the stored default whatever its region: a
      // job never rebuilds and rewrites the default of the other region.
      if (devmode_handler_->GetDefaultPrivateDevmode(param, false) == S_OK) return S_OK;
      try {
        if (!description_) description_ = CDXDSingleton::GetInstance()->GetDescription(param->hPrinter);
      } catch (const std::exception&) {
        return E_FAIL;
      }
      // A raw pointer, so each path out of the try block below has to reach the delete after it; a
      // return from inside would leak the manager.
      auto* manager = new (std::nothrow) CDeviceModelMgrDdm();
      if (!manager) return E_OUTOFMEMORY;
      HRESULT hr = E_FAIL;
      try {
        manager->SetPrinterHandle(param->hPrinter);
        // With neither a private nor a public devmode set, no job's settings can flow into the
        // default that is built here.
        manager->SetPrivateDevmode(nullptr);
        manager->SetPublicDevmode(nullptr);
        manager->SetUniCoreHelper(core_helper_);
        manager->SetDescription(description_);
        manager->Initialize(false);
        // The settings are saved for the printer before the handler builds the caller's section
        // from the same manager.
        manager->SaveSettings(param->hPrinter, SettingsKind::DeviceProperties);
        hr = devmode_handler_->BuildDefaultPrivateDevmode(param, manager);
      } catch (const std::exception&) {
        hr = E_FAIL;
      }
      delete manager;
      return hr;
    }
    case OEMDM_CONVERT:
      // Logged before the conversion, so that the dump shows the section as it arrived.
      if (GetLogFlags() & kLogRenderConvertIn) {
        CLog log;
        log << "<COemUni3::DevMode OEMDM_CONVERT> in\n";
        TraceDevmode(log, param->pPublicDMIn);
        DumpSection(log, param->hPrinter, param->pPublicDMIn, param->pOEMDMIn, 0);
        log.flush();
      }
      return devmode_handler_->ConvertPrivateDevmode(param);
    case OEMDM_MERGE: {
      // The merge, then the pre-configuration's device-mode rules on the
      // public DEVMODE and the customised defaults pushed into the core;
      // the answer is the first two's, bitwise.
      const HRESULT merged = devmode_handler_->MergePrivateDevmode(param);
      // A failed merge leaves an output section that is not read as settings.
      if (FAILED(merged)) return merged;
      const HRESULT fixed = devmode_handler_->ApplyPreConfiguration(param);
      devmode_handler_->ApplyCustomizedDefaults(param->pPublicDMOut, static_cast<BYTE*>(param->pOEMDMOut),
                                                core_helper_);
      if (GetLogFlags() & kLogRenderMergeOut) {
        CLog log;
        log << "<COemUni3::DevMode OEMDM_MERGE> out\n";
        TraceDevmode(log, param->pPublicDMOut);
        log << "OEMDMIn:\n";
        DumpSection(log, param->hPrinter, param->pPublicDMIn, param->pOEMDMIn, 0);
        log << "OEMDMOut:\n";
        // Unlike the input section, this one lies in the plug-in's own buffer, so its full size
        // may be read.
        DumpSection(log, param->hPrinter, param->pPublicDMOut, param->pOEMDMOut, param->cbBufSize);
        log.flush();
      }
      // Since the merge did not fail, a failure of the pre-configuration still shows: S_OK with
      // 0x80004005 gives 0x80004005, and S_OK with S_FALSE gives S_FALSE.
      return static_cast<HRESULT>(static_cast<DWORD>(merged) | static_cast<DWORD>(fixed));
    }
    default:
      return S_OK;
  }
}

// Keeps two interfaces of the core, each fetched only while it is not yet held, so repeated calls
// take no extra references. A missing core helper is no error; the answer depends on the driver
// helper alone.
HRESULT COemUni3::PublishDriverInterface(IUnknown* unknown) {
  if (!unknown) return E_FAIL;
  if (!core_helper_) {
    void* helper = nullptr;
    if (unknown->QueryInterface(IID_IPrintCoreHelperUni, &helper) == S_OK && helper) {
      core_helper_ = static_cast<IPrintCoreHelperUni*>(helper);
      // The core that hands out this helper is the Unidrv core: the private
      // section is found at its offset from now on.
      SetPostScriptFlag(0);
    }
  }
  if (oem_helper_) return S_OK;
  void* helper = nullptr;
  const HRESULT hr = unknown->QueryInterface(IID_IPrintOemDriverUni, &helper);
  if (hr == S_OK && helper) oem_helper_ = static_cast<IPrintOemDriverUni*>(helper);
  return hr;
}

HRESULT COemUni3::EnableDriver(DWORD, DWORD, DRVENABLEDATA* enable) {
  if (!enable) return E_FAIL;
  ULONG count = 0;
  const DRVFN* table = RenderHookTable(RmIsSpecialHost(), &count);
  enable->iDriverVersion = 0x10000;
  enable->c = count;
  enable->pdrvfn = const_cast<DRVFN*>(table);
  return S_OK;
}

// Deletes a PDEV object that GetPDEVAdjustment parked and no EnablePDEV took over. The slot is
// thread-local, so this reaches only the object parked by the calling thread.
HRESULT COemUni3::DisableDriver() {
  RmTraceIn("DrvDisableDriver");
  if (HandOverSlot() != TLS_OUT_OF_INDEXES) {
    if (auto* parked = static_cast<COemPDEVUni*>(TlsGetValue(HandOverSlot()))) {
      delete parked;
      TlsSetValue(HandOverSlot(), nullptr);
    }
  }
  if (oem_helper_) oem_helper_->Release();
  // Cleared so that the destructor does not release it again and a later PublishDriverInterface
  // fetches a new one.
  oem_helper_ = nullptr;
  RmTraceOut("DrvDisableDriver");
  RmTraceTime("DrvDisableDriver");
  return S_OK;
}

HRESULT COemUni3::EnablePDEV(PDEVOBJ devobj, PWSTR printer_name, ULONG pattern_count, HSURF* patterns,
                             ULONG gdi_info_size, GDIINFO* gdi_info, ULONG dev_info_size, DEVINFO* dev_info,
                             DRVENABLEDATA* enable, PDEVOEM* pdev) {
  COemPDEVUni* object = OemEnablePDEV(devobj, printer_name, pattern_count, patterns, gdi_info_size, gdi_info,
                                      dev_info_size, dev_info, enable, core_helper_, &surface_cache_);
  if (pdev) *pdev = object ? static_cast<PDEVOEM>(object) : nullptr;
  // Success means that the plug-in object exists. Its render-core PDEV can still be null, which
  // DisablePDEV allows for.
  return object ? S_OK : E_FAIL;
}

// Takes the render PDEV down before the object that points to it: output closed, palette deleted,
// PDEV disabled. A devobj without an object is already done and gives S_OK.
HRESULT COemUni3::DisablePDEV(PDEVOBJ devobj) {
  COemPDEVUni* object = PdevObjectOf(devobj);
  if (!object) return S_OK;
  RmTraceIn("DrvDisablePDEV");
  RmPDEV* pdev = object->GetRenderPdev();
  if (RmIsValidPdev(pdev)) {
    RmCloseOutput(pdev);
    if (pdev->palette) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
    // Cleared so that disabling the PDEV does not meet a handle that was just deleted.
    pdev->palette = nullptr;
    RmDisablePDEV(pdev);
    RmFreeResourceModule();
  } else {
    // The resource module is released on this path too, because the object exists even when the
    // render core gave it no valid PDEV.
    RmFreeResourceModule();
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  RmTraceOut("DrvDisablePDEV");
  RmTraceTime("DrvDisablePDEV");
  object->SetRenderPdev(nullptr);
  delete object;
  // Without this a second call would find the deleted object through the devobj.
  devobj->pdevOEM = nullptr;
  return S_OK;
}

HRESULT COemUni3::ResetPDEV(PDEVOBJ old_devobj, PDEVOBJ new_devobj) { return OemResetPDEV(old_devobj, new_devobj); }

HRESULT COemUni3::GetImplementedMethod(PSTR) { return S_FALSE; }

// Answers with a 4-byte set of hook flags. A missing or too small buffer gets the needed size
// instead.
HRESULT COemUni3::DriverDMS(PVOID devobj, PVOID buffer, DWORD size, PDWORD needed) {
  if (!buffer || size < 4) {
    if (needed) *needed = 4;
    return E_NOTIMPL;
  }
  DWORD value = kDmsSpecialHost;
  if (!RmIsSpecialHost()) {
    value = kDmsPlain;
    COemPDEVUni* object = PdevObjectOf(static_cast<DEVOBJ*>(devobj));
    IDeviceModelMgr* manager = object ? object->GetDeviceModelMgr() : nullptr;
    std::string method;
    // Without an object, a manager or the option, the plain value stands. Otherwise Type1 gives
    // 0x124EB, Type2 gives 0x1A4EB and Type3 gives 0xA4EB.
    if (manager && manager->GetOptionString("TransparentProcessMethod", method) == S_OK) {
      if (method == "Type1") value |= kHookAlphaBlend;
      if (method == "Type2") value |= kHookAlphaBlend | kHookTransparentBlt;
      if (method == "Type3") value |= kHookTransparentBlt;
    }
  }
  std::memcpy(buffer, &value, 4);
  return S_OK;
}

HRESULT COemUni3::CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* result) {
  if (result) *result = 0;
  return S_OK;
}

// Passes the data on unchanged through the driver helper, so it fails before
// PublishDriverInterface and after DisableDriver.
HRESULT COemUni3::FilterGraphics(PDEVOBJ devobj, PBYTE buffer, DWORD length) {
  if (!oem_helper_) return E_FAIL;
  DWORD written = 0;
  const HRESULT hr = oem_helper_->DrvWriteSpoolBuf(devobj, buffer, length, &written);
  if (FAILED(hr)) return hr;
  // A short write is an error of the output, not of the call.
  return written == length ? S_OK : S_FALSE;
}

// Replaces the core's paper size or imageable origin in place. `handled` is set only when a value
// really changes and is otherwise left as the caller had it.
HRESULT COemUni3::GetPDEVAdjustment(PDEVOBJ devobj, DWORD type, PVOID buffer, DWORD size, BOOL* handled) {
  if (!devobj || !buffer || !handled) return S_FALSE;
  if (type != PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE && type != PDEV_ADJUST_PHYSICAL_IMAGEABLE_ORIGIN_TYPE)
    return S_FALSE;
  // The paper-size record is read as four DWORDs (16 bytes), of which only the last two are
  // compared and replaced; the origin is two DWORDs (8 bytes).
  if (size < (type == PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE ? 16u : 8u)) return S_FALSE;
  DWORD width = 0, height = 0, origin[2] = {0, 0};
  // The core asks for size and origin in separate calls; once the cache is valid, the second is
  // answered without computing again.
  if (surface_cache_.valid) {
    width = surface_cache_.width;
    height = surface_cache_.height;
    origin[0] = surface_cache_.origin_x;
    origin[1] = surface_cache_.origin_y;
  } else if (!OemGetSurfaceSize(devobj, devobj->hEngine, devobj->hPrinter, core_helper_, &width, &height, origin,
                                &surface_cache_)) {
    // When no size can be computed, the buffer and `handled` stay untouched, so the core goes on
    // with its own values.
    return S_OK;
  }
  auto* values = static_cast<DWORD*>(buffer);
  if (type == PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE) {
    if (values[2] != width || values[3] != height) {
      values[2] = width;
      values[3] = height;
      *handled = TRUE;
    }
  } else if (values[0] != origin[0] || values[1] != origin[1]) {
    values[0] = origin[0];
    values[1] = origin[1];
    *handled = TRUE;
  }
  return S_OK;
}

// From here to WritePrinter and DownloadPattern the methods decline with E_NOTIMPL and touch none
// of their arguments, which leaves the work to the render core.
HRESULT COemUni3::ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD, PIPPARAMS, PBYTE*) {
  return E_NOTIMPL;
}
HRESULT COemUni3::Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) { return E_NOTIMPL; }
HRESULT COemUni3::HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) { return E_NOTIMPL; }
HRESULT COemUni3::MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) { return E_NOTIMPL; }
HRESULT COemUni3::TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) { return E_NOTIMPL; }
HRESULT COemUni3::OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) { return E_NOTIMPL; }
HRESULT COemUni3::SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION) { return E_NOTIMPL; }
HRESULT COemUni3::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                                  MIX) {
  return E_NOTIMPL;
}
HRESULT COemUni3::WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD) { return E_NOTIMPL; }
HRESULT COemUni3::DownloadPattern(PDEVOBJ, PBYTE, DWORD, PDWORD) { return E_NOTIMPL; }

}  // namespace Qvpf

// Hands out a new factory for the one class served here; the factory's own reference is released
// after the QueryInterface, as in CreateInstance.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(clsid == CLSID_OEMRENDER)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) Qvpf::COemCF();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

// The module may go only when both counts are zero. A factory is not counted, so a client that
// holds nothing else keeps the module loaded through LockServer.
extern "C" HRESULT DllCanUnloadNow() {
  return Qvpf::RenderObjectCount() != 0 || Qvpf::RenderLockCount() != 0 ? S_FALSE : S_OK;
}
