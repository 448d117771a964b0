/*
 * Creates, binds and hands over the plug-in's PDEV object, which joins the core driver's devobj,
 * the device model manager and the render core's PDEV. A size query made before enabling may
 * create the object early and park it in a thread-local slot, where OemEnablePDEV on the same
 * thread picks it up. Binding copies the private devmode and sets up the manager before the render
 * core is asked for anything. On a reset, the running document and what belongs to it move from
 * the old object to the new one.
 */
#include "render/entry/oem_pdev.h"

#include <cstring>
#include <new>

#include "common/debug_log.h"
#include "constraints/cst_handler.h"
#include "ddm/device_model_mgr_ddm.h"
#include "ddm/hvb_handler.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/private_devmode_dump.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "render/core/rm_base.h"
#include "render/core/rm_lifecycle.h"
#include "render/core/rm_settings.h"
#include "render/core/rm_trace.h"
#include "render/entry/oem_bridges.h"
#include "render/entry/paper_utility.h"
#include "settings/devmode_handler.h"
#include "settings/modify_devmode.h"
#include "settings/private_devmode.h"
#include "settings/rule_helpers.h"

namespace Qvpf {

namespace {

// Thread-local slot for an object made by OemGetSurfaceSize and awaiting OemEnablePDEV.
// TLS_OUT_OF_INDEXES means no slot is set, and nothing can be parked.
DWORD g_hand_over_slot = TLS_OUT_OF_INDEXES;

CRITICAL_SECTION& PdevLock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION section;
    InitializeCriticalSectionAndSpinCount(&section, 4000);
    return section;
  }();
  return lock;
}

// Holds the lock for a scope, so that the early returns in the functions below release it. Copying
// is forbidden because a copy would leave the lock a second time.
class PdevLockHold {
 public:
  PdevLockHold() { EnterPdevLock(); }
  PdevLockHold(const PdevLockHold&) = delete;
  PdevLockHold& operator=(const PdevLockHold&) = delete;
  ~PdevLockHold() { LeavePdevLock(); }
};

// The printer's private-devmode section size (a handler of the other side).
DWORD SectionSizeFor(HANDLE printer) {
  CDevmodeHandler handler(printer, kDevmodeHandlerSideOther);
  return handler.GetPrivateDevmodeSize();
}

// A section of the current layout and of the printer's size (which always
// holds the header).
bool IsCurrentSection(const BYTE* section, DWORD size) { return IsCurrentPrivateDevmode(section, size, size); }

// Only looks: the slot keeps its pointer, and a caller that takes the object over has to clear it.
COemPDEVUni* ParkedObject() {
  if (g_hand_over_slot == TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<COemPDEVUni*>(TlsGetValue(g_hand_over_slot));
}

bool CopyText(const std::string& text, WORD size, char* out) {
  // The size includes the terminator: "Letter" needs at least 7. A text that does not fit is
  // refused whole, and out is left untouched.
  if (!out || text.size() + 1 > size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

void OemDebugDump(LONG switch_bit, const char* heading, const DEVMODEW* devmode, IDeviceModelMgr* manager) {
  const LONG flags = GetLogFlags();
  // The caller's switch decides on the whole dump; the private part needs its own switch and a
  // manager besides.
  if (!(flags & switch_bit)) return;
  CLog log;
  log << heading << "\n";
  TraceDevmode(log, devmode);
  if (manager && (flags & kLogDumpPrivateDevmode)) DumpPrivateDevmode(log, *manager);
  log.flush();
}

DWORD HandOverSlot() { return g_hand_over_slot; }
void SetHandOverSlot(DWORD slot) { g_hand_over_slot = slot; }
void EnterPdevLock() { EnterCriticalSection(&PdevLock()); }
void LeavePdevLock() { LeaveCriticalSection(&PdevLock()); }

COemPDEVUni* PdevObjectOf(const DEVOBJ* devobj) {
  return devobj ? static_cast<COemPDEVUni*>(devobj->pdevOEM) : nullptr;
}

// --- COemPDEVBase ----------------------------------------------------------------

COemPDEVBase::~COemPDEVBase() {
  document_.reset();
  delete[] private_devmode_;
}

bool COemPDEVBase::SetPrivateDevmode(const BYTE* section) {
  PdevLockHold hold;
  if (!section) return false;
  const DWORD size = SectionSizeFor(printer_);
  // Only a section of this version and size is copied: another one would be
  // read past its end or with the wrong layout.
  if (size == 0 || !IsCurrentSection(section, size)) return false;
  BYTE* copy = new (std::nothrow) BYTE[size];
  if (!copy) return false;
  std::memcpy(copy, section, size);
  // The old block is released only once the new copy is complete, so a failure leaves the former
  // settings in place. Success changes the address, which is why BindPdevToPrinter gives the
  // manager the new pointer afterwards.
  delete[] private_devmode_;
  private_devmode_ = copy;
  private_size_ = size;
  return true;
}

bool COemPDEVBase::CheckPrivateDevmode(const BYTE* candidate) {
  if (!candidate || !private_devmode_) return false;
  const DWORD size = SectionSizeFor(printer_);
  // Does more than check: a fitting candidate overwrites the held section. Both must have the
  // printer's present size, as the copy goes into the existing block, whose address stays the
  // same.
  if (size == 0 || size != private_size_) return false;
  if (!IsCurrentSection(candidate, size) || !IsCurrentSection(private_devmode_, size)) return false;
  std::memcpy(private_devmode_, candidate, size);
  return true;
}

bool COemPDEVBase::TakeOver(COemPDEVBase* other) {
  // With no document on the other side there is nothing to take over, and that counts as success.
  if (!other || !other->document_) return true;
  // From here on the document belongs to this object, even if a later step returns false.
  document_ = std::move(other->document_);
  if (!other->private_devmode_) return true;
  // Once a page has started, the old private settings replace the new ones, so the document goes
  // on as it began. Before the first page the new object's own section stands.
  if (document_->page_started) CheckPrivateDevmode(other->private_devmode_);
  TakeOverConstraintHandler(other);
  PdevLockHold hold;
  IDeviceModelMgr* manager = GetDeviceModelMgr();
  // Reinitializing lets the manager take in the settings just copied. The stored option pairs come
  // after it, since they would otherwise be overwritten by the values read from the devmode.
  if (!manager || manager->Reinitialize(false) != S_OK) return false;
  manager->SaveSettings(printer_, SettingsKind::NoPropertySheet);
  if (!document_->settings_block.empty())
    ApplyFeatureOptionPairs(manager, document_->settings_block.data(), document_->settings_block.size());
  document_state_ = other->document_state_;
  job_info_job_ = other->job_info_job_;
  return true;
}

// --- COemPDEVUni -----------------------------------------------------------------

COemPDEVUni::COemPDEVUni() = default;

COemPDEVUni::~COemPDEVUni() {
  // The manager was given the private devmode's address, so it goes before the base destructor
  // frees that block.
  manager_.reset();
  application_color_.clear();
}

IDeviceModelMgr* COemPDEVUni::GetDeviceModelMgr() { return manager_.get(); }

void COemPDEVUni::SetManager(std::unique_ptr<CDeviceModelMgrDdm> manager) { manager_ = std::move(manager); }

// Moves the handler between the managers instead of building another. False means that nothing was
// moved; TakeOver goes on regardless.
bool COemPDEVUni::TakeOverConstraintHandler(COemPDEVBase* other) {
  auto* from = dynamic_cast<COemPDEVUni*>(other);
  if (!from || from == this || !manager_ || !from->manager_) return false;
  std::unique_ptr<CCstHandler> handler = from->manager_->ReleaseConstraintHandler();
  if (!handler) return false;
  // The handler still refers to the old manager, so it is pointed at the new one before being
  // adopted.
  handler->ResetDeviceModel(manager_.get());
  manager_->AdoptConstraintHandler(std::move(handler));
  return true;
}

bool COemPDEVUni::GetDeviceKeyword(const char* keyword, WORD size, char* out) {
  std::string value;
  // Any success code is accepted here, while GetFeatureAttribute insists on S_OK.
  if (!manager_ || !keyword || FAILED(manager_->GetGlobalAttributeString(keyword, value))) return false;
  return CopyText(value, size, out);
}

bool COemPDEVUni::GetFeatureAttribute(const char* feature, const char* attribute, WORD size, char* out) {
  std::vector<std::string> values;
  if (!manager_ || !feature || !attribute || manager_->GetFeatureAttributeValues(feature, attribute, values) != S_OK ||
      values.empty())
    return false;
  // An attribute can have several values; only the first is returned.
  return CopyText(values[0], size, out);
}

bool COemPDEVUni::GetResourceStringDllPath(WCHAR* out) { return OemGetResourceStringDllPath(this, out); }

bool COemPDEVUni::GetPaperSizeName(char* out) { return OemGetPaperSizeName(this, out); }
WORD COemPDEVUni::GetDefaultPaperSizeId(char* keyword, DWORD size) {
  return OemGetDefaultPaperSizeId(this, keyword, size);
}
bool COemPDEVUni::GetSpecifiedMargins(SHORT* record) {
  // Filled locally first, so a failure leaves the caller's record alone. On success the record
  // must have room for all of MarginRecord's values.
  MarginRecord margins{};
  if (!record || !OemGetSpecifiedMargins(this, &margins)) return false;
  std::memcpy(record, margins.values, sizeof(margins.values));
  return true;
}
bool COemPDEVUni::GetFormName(const char* keyword, WCHAR* out) { return OemGetFormName(this, keyword, out); }
bool COemPDEVUni::GetPaperDimension(const char* keyword, LONG* width, LONG* height) {
  return OemGetPaperDimension(this, keyword, width, height);
}
bool COemPDEVUni::GetImageableArea(const char* keyword, LONG* a, LONG* b, LONG* c, LONG* d) {
  return OemGetImageableArea(this, keyword, a, b, c, d);
}
bool COemPDEVUni::IsOutputColorPreConfigured(HANDLE printer) {
  // The manager read the printer's pre-configuration file when it was set
  // up (its options, none without a file): they answer for that printer.
  if (manager_ && printer && printer == printer_ && manager_->GetPrinterHandle() == printer) {
    if (const CPreConfigHolder* holder = manager_->GetPreConfiguration()) {
      const CPreConfigInfo* info = holder->GetPreConfigInfo();
      // A holder without information means "not enforced", and the slower general query below is
      // not asked. That query serves other printers and a manager without a holder.
      return info && IsOutputColorEnforced(*info);
    }
  }
  return OemIsOutputColorPreConfigured(printer);
}
const WCHAR* COemPDEVUni::FindDeviceFont(const WCHAR* table, DWORD records, const char* name) {
  return OemFindDeviceFont(table, records, name);
}
bool COemPDEVUni::GetOutputPaperSizeName(char* out) { return OemGetOutputPaperSizeName(this, out); }
bool COemPDEVUni::GetOutputPaperDimension(const char* keyword, LONG* width, LONG* height) {
  return OemGetOutputPaperDimension(this, keyword, width, height);
}
WORD COemPDEVUni::GetPaperSizeId() { return CCWPaperUtility(manager_.get()).GetPaperSizeId(); }
WORD COemPDEVUni::GetOutputPaperSizeId() { return CCWPaperUtility(manager_.get()).GetOutputPaperSizeId(); }
WORD COemPDEVUni::FindPaperSizeIdByDimension(LONG width, LONG height) {
  return CCWPaperUtility(manager_.get()).FindPaperSizeIdByDimension(width, height);
}

// --- Binding and enabling ----------------------------------------------------------

bool BindPdevToPrinter(COemPDEVBase* object, DEVOBJ* devobj, IPrintCoreHelperUni* core) {
  // The cast is unchecked, so the object passed in must really be a COemPDEVUni.
  auto* uni = static_cast<COemPDEVUni*>(object);
  object->printer_ = devobj->hPrinter;
  try {
    object->description_ = CDXDSingleton::GetInstance()->GetDescription(object->printer_);
  } catch (const std::exception&) {
    // A failed lookup is not fatal here: the manager is then given a null description.
    object->description_ = nullptr;
  }
  object->SetPrivateDevmode(static_cast<const BYTE*>(devobj->pOEMDM));
  // An object can be bound twice, by the size query and again when enabled. The manager is created
  // the first time and reused after that, with its inputs set afresh.
  if (!uni->Manager()) {
    auto manager = std::unique_ptr<CDeviceModelMgrDdm>(new (std::nothrow) CDeviceModelMgrDdm());
    if (!manager) return false;
    uni->SetManager(std::move(manager));
  }
  CDeviceModelMgrDdm* manager = uni->Manager();
  manager->SetPublicDevmode(devobj->pPublicDM);
  manager->SetPrivateDevmode(object->private_devmode_);
  manager->SetDescription(object->description_);
  manager->SetUniCoreHelper(core);
  manager->SetPrinterHandle(object->printer_);
  try {
    // Comes after all the setters, because it works from the devmodes, description and printer
    // they supplied. An exception from either call becomes a false return.
    manager->Initialize(false);
    manager->SaveSettings(object->printer_, SettingsKind::NoPropertySheet);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

namespace {

bool IsRawOnlyPrinter(HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and only reports the size needed. If the size or the data cannot
  // be read, the printer counts as not raw-only.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  return (reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
}

// Jobs drawn by the spooler's 32-bit helper keep their metafile when a
// watermark or header/footer item is drawn into them, or when the hidden
// watermark's interaction is on for a PLW job; a hidden watermark without
// its interaction is switched off.
}  // namespace

void OemApplyMetafileSpool(COemPDEVUni* object) {
  IDeviceModelMgr* manager = object->GetDeviceModelMgr();
  // A raw-only printer cannot spool metafiles, so the option is left alone there, as it is outside
  // the 32-bit helper.
  if (!manager || !RmIsSplwow64Host() || IsRawOnlyPrinter(object->GetPrinter())) return;
  // Drawn items decide first; the PDL and the hidden watermark are looked at only when there are
  // none.
  if (IsWatermarkSelected(manager) || HasHeaderFooterItems(manager)) {
    manager->SetOptionString("MetafileSpool", "True");
    return;
  }
  std::string pdl, hidden;
  if (manager->GetOptionString("PDLKind", pdl) != S_OK || pdl != "PLW") return;
  if (manager->GetOptionString("Halvion", hidden) != S_OK || hidden != "On") return;
  CHvbHandler handler(object->GetPrinter(), manager);
  if (handler.IsInteractionEnabled())
    manager->SetOptionString("MetafileSpool", "True");
  else
    manager->SetOptionString("Halvion", "Off");
}

void OemApplyApplicationColor(COemPDEVUni* object) {
  IDeviceModelMgr* manager = object ? object->GetDeviceModelMgr() : nullptr;
  if (!manager) return;
  std::string value;
  if (manager->GetOptionString("ApplicationSpecifyDmColor", value) != S_OK || value != "On") return;
  // Remembers the output colour in force at enabling. OemResetPDEV puts it back if the document
  // has no page yet.
  if (manager->GetOptionString("OutputColor", value) == S_OK) object->SetApplicationColor(value);
}

COemPDEVUni* OemEnablePDEV(DEVOBJ* devobj, PWSTR printer_name, ULONG pattern_count, HSURF* patterns,
                           ULONG gdi_info_size, GDIINFO* gdi_info, ULONG dev_info_size, DEVINFO* dev_info,
                           DRVENABLEDATA*, IPrintCoreHelperUni* core, SurfaceSizeCache* cache) {
  if (!devobj) return nullptr;
  COemPDEVUni* object = ParkedObject();
  if (object) {
    // Emptying the slot passes ownership to this call, so a second enable on the thread cannot
    // pick up the same object, nor one deleted below.
    TlsSetValue(g_hand_over_slot, nullptr);
  } else {
    object = new (std::nothrow) COemPDEVUni();
    if (!object) return nullptr;
  }
  BindPdevToPrinter(object, devobj, core);
  OemDebugDump(kLogRenderPdev, "<COemUni3::EnablePDEV> in", devobj->pPublicDM, object->GetDeviceModelMgr());
  // The option changes come before RmEnablePDEV, and the devmode is updated from them, so the
  // render core starts with the final settings.
  OemApplyMetafileSpool(object);
  if (IDeviceModelMgr* manager = object->GetDeviceModelMgr()) {
    CModifyDevmode modify(manager, nullptr);
    modify.UpdateDevmodeFeatures();
    modify.UpdateUiFeatures();
  }
  OemApplyApplicationColor(object);

  RmInitTrace(printer_name);
  RmTraceIn("DrvEnablePDEV");
  RmPDEV* pdev = RmEnablePDEV(devobj->pPublicDM, pattern_count, patterns, gdi_info_size, gdi_info, dev_info_size,
                              dev_info, devobj->hEngine, devobj->hPrinter, object);
  RmTraceOut("DrvEnablePDEV RetValue = 0x%08X",
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pdev) & 0xFFFFFFFFu));
  RmTraceTime("DrvEnablePDEV");
  object->SetRenderPdev(pdev);
  OemDebugDump(kLogRenderPdev, "<COemUni3::EnablePDEV> out", devobj->pPublicDM, object->GetDeviceModelMgr());
  // The cached size serves one enable only and is cleared even if the render core failed.
  if (cache && cache->valid) *cache = SurfaceSizeCache{};
  if (!pdev) {
    // Without the render core's PDEV no later entry could work.
    delete object;
    return nullptr;
  }
  return object;
}

int OemGetSurfaceSize(DEVOBJ* devobj, HANDLE engine, HANDLE printer, IPrintCoreHelperUni* core, DWORD* width,
                      DWORD* height, DWORD* origin, SurfaceSizeCache* cache) {
  if (!devobj) return 0;
  // Uses the devobj's object if there is one, then the parked one, and makes a new one only as a
  // last resort.
  COemPDEVUni* object = PdevObjectOf(devobj);
  bool fresh = false;
  if (!object) {
    object = ParkedObject();
    if (!object) {
      object = new (std::nothrow) COemPDEVUni();
      if (!object) return 0;
      fresh = true;
    }
  }
  BindPdevToPrinter(object, devobj, core);
  OemDebugDump(kLogRenderPdev, "<COemUni3::GetPDEVAdjustment> in", devobj->pPublicDM, object->GetDeviceModelMgr());
  RmTraceIn("GetSurfaceSize");
  const int result = RmGetSurfaceSize(engine, printer, object, width, height, origin);
  RmTraceOut("GetSurfaceSize RetValue = %d", result);
  RmTraceTime("GetSurfaceSize");
  if (fresh) {
    // Only an object made here is parked, whether or not the size query succeeded. If it cannot be
    // stored, nobody else would own it, so it is deleted.
    if (g_hand_over_slot == TLS_OUT_OF_INDEXES || !TlsSetValue(g_hand_over_slot, object)) delete object;
  }
  // The origin is read as two values, x then y, so the caller must supply room for both.
  if (result && width && height && origin && cache) {
    cache->valid = 1;
    cache->width = *width;
    cache->height = *height;
    cache->origin_x = origin[0];
    cache->origin_y = origin[1];
  }
  return result;
}

HRESULT OemResetPDEV(DEVOBJ* old_devobj, DEVOBJ* new_devobj) {
  COemPDEVUni* old_object = PdevObjectOf(old_devobj);
  COemPDEVUni* new_object = PdevObjectOf(new_devobj);
  if (!old_object || !new_object) return S_OK;
  DEVMODEW* old_dm = old_devobj->pPublicDM;
  DEVMODEW* new_dm = new_devobj->pPublicDM;
  // A DEVMODEW from an older caller can be shorter and end before dmICMMethod, so both structures
  // must report 220 bytes before the fields are touched.
  if (old_dm && new_dm && old_dm->dmSize >= 220 && new_dm->dmSize >= 220) {
    new_dm->dmTTOption = old_dm->dmTTOption;
    new_dm->dmICMMethod = old_dm->dmICMMethod;
  }
  RmTraceIn("DrvResetPDEV");
  const int reset = RmResetPDEV(old_object->GetRenderPdev(), new_object->GetRenderPdev());
  RmTraceOut("DrvResetPDEV RetValue = %d", reset);
  RmTraceTime("DrvResetPDEV");
  // The render core is reset before anything moves, so a failure here leaves the document with the
  // old object.
  if (reset == 0) return E_FAIL;
  if (!new_object->TakeOver(old_object)) return E_FAIL;
  // What the escapes kept for the running job goes with it.
  new_object->StampData() = std::move(old_object->StampData());
  // A moved-from object has no fixed contents, so it is put back to a known empty state.
  old_object->StampData() = StampEscapeData{};
  // Must follow TakeOver, because it reads the document that the new object has only now received.
  OemInstallHvbJob(new_object);
  if (RmPDEV* pdev = new_object->GetRenderPdev()) {
    RmDdmInitCache(pdev, false);
    // Drops the mark of a filled cache, so that settings cached before the takeover are not taken
    // as current.
    pdev->flags &= ~kRmPdevCacheFilled;
  }
  DocumentInfoUni* document = new_object->GetDocumentInfo();
  // Done last because TakeOver may have applied stored option pairs over OutputColor. Once a page
  // has started, the colour is left as the document has it.
  if (document && !document->page_started && !new_object->ApplicationColor().empty() && new_object->GetDeviceModelMgr())
    new_object->GetDeviceModelMgr()->SetOptionString("OutputColor", new_object->ApplicationColor());
  return S_OK;
}

}  // namespace Qvpf
