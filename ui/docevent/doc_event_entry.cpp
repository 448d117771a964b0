/*
 * Answers the printing system's document events. The filter query is answered from two tables and
 * a mutex probe, the create event makes a handler, and other events go to the handler found under
 * the printer handle. The handler map and the map of library pins change together under
 * DocEventLock, which is not held here while a handler dispatches its event. A handler and its pin
 * go after the delete event has been dispatched, or when a new handler takes the same printer
 * handle.
 */
#include "ui/docevent/doc_event_entry.h"

#include <map>
#include <new>

#include "common/process_objects.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "ui/docevent/doc_event_pcl.h"
#include "ui/docevent/doc_event_ps.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/com/oem_ui_services.h"
#include "ui/watermark/watermark_displays.h"

namespace Qvpf {

namespace {

constexpr int kEventCount = 14;

// Events asked for besides CREATEDCPRE, DELETEDC and the escape, by event
// code minus 1.
constexpr bool kFilterPostScript[kEventCount] = {false, false, false, true,  true,  true, false,
                                                 false, false, false, false, false, true, true};
// Unlike the PostScript table, this one asks for codes 7 and 8, the page end and the document end,
// where the PCL handler does its stamping.
constexpr bool kFilterUnidrv[kEventCount] = {false, false, false, true,  true,  false, true,
                                             true,  false, false, false, false, true,  true};

// The library references the handlers hold, by handler.
std::map<const CDocEvent*, HMODULE>& Pins() {
  // Allocated once and not deleted here, so static destruction cannot take the map away before the
  // last unpin.
  static auto* pins = new std::map<const CDocEvent*, HMODULE>;
  return *pins;
}

// True when another program holds the kind's mutex now.
bool EscapeMutexExists(int driver_kind) {
  const WCHAR* name = driver_kind == kDriverKindPostScript ? kEscapeMutexPostScript : kEscapeMutexUnidrv;
  // CreateMutexW opens the mutex when the name exists and makes it otherwise; only the last error
  // tells the two apart, so it is read before CloseHandle can change it.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
  if (!mutex) return false;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(mutex);
  return existed;
}

// Collects the wanted codes in ascending order, then copies as many as fit. Unidrv without the
// escape wants 8 events; with cElementsAllocated 5 and enough bytes, the first 5 are written,
// cElementsReturned is 5 and cElementsNeeded is 8.
INT AnswerFilter(int driver_kind, ULONG out_size, PVOID out) {
  const bool* table = driver_kind == kDriverKindPostScript ? kFilterPostScript : kFilterUnidrv;
  DWORD events[kEventCount + 1] = {};
  UINT count = 0;
  for (int code = 1; code <= kEventCount; ++code) {
    const bool wanted = code == DOCUMENTEVENT_CREATEDCPRE || code == DOCUMENTEVENT_DELETEDC ||
                        (code == DOCUMENTEVENT_ESCAPE ? EscapeMutexExists(driver_kind) : table[code - 1]);
    if (wanted) events[count++] = static_cast<DWORD>(code);
  }
  constexpr std::size_t kHead = offsetof(DOCEVENT_FILTER, aDocEventCall);
  if (!out || out_size < kHead) return 1;
  auto* filter = static_cast<DOCEVENT_FILTER*>(out);
  // Never past the output the printing system gave.
  const std::size_t room = (out_size - kHead) / sizeof(DWORD);
  UINT written = 0;
  for (; written < count && written < filter->cElementsAllocated && written < room; ++written)
    filter->aDocEventCall[written] = events[written];
  filter->cElementsReturned = written;
  filter->cElementsNeeded = count;
  return 1;
}

// A failure at any step leaves the handler without a pin; UnpinLibrary accepts that and does
// nothing.
void PinLibrary(const CDocEvent* handler) {
  WCHAR path[MAX_PATH] = {};
  HMODULE self = GetUiModuleHandle();
  if (!self || GetModuleFileNameW(self, path, MAX_PATH) == 0) return;
  HMODULE module = LoadLibraryInModuleContext(path);
  if (module) Pins()[handler] = module;
}

void UnpinLibrary(const CDocEvent* handler) {
  auto pin = Pins().find(handler);
  if (pin == Pins().end()) return;
  FreeLibrary(pin->second);
  Pins().erase(pin);
}

// The handlers a test left behind go with their pins before the module's
// unload empties the map.
plat::ResetRegistration g_reset("Qvpf.DocEventHandlers", plat::ResetRank::kPlugInObjects, [] {
  CCriticalSectionLock hold(DocEventLock());
  DocEventMap& map = GetDocEventMap();
  for (auto& [printer, handler] : map) {
    UnpinLibrary(handler);
    delete handler;
  }
  map.clear();
});

}  // namespace

void InstallDocEvents() {
  InstallWatermarks();
  InstallDocumentEventHandler(HandleDocumentEvent);
}

CDocEvent* CreateDocEvent(HANDLE printer, int driver_kind) {
  CDocEvent* handler = nullptr;
  if (driver_kind == kDriverKindPostScript)
    handler = new (std::nothrow) CDocEventPS(printer, driver_kind);
  else if (driver_kind == kDriverKindUnidrv)
    handler = new (std::nothrow) CDocEventPCLPLW(printer, driver_kind);
  // Leaving here, for an unknown kind or a failed allocation, keeps an older handler of this
  // printer in place.
  if (!handler) return nullptr;
  {
    CCriticalSectionLock hold(DocEventLock());
    DocEventMap& map = GetDocEventMap();
    // The old handler goes before its slot is overwritten, or its memory and its library reference
    // would be lost.
    if (map.count(printer)) DeleteDocEvent(printer);
    map[printer] = handler;
    PinLibrary(handler);
  }
  return handler;
}

bool DeleteDocEvent(HANDLE printer) {
  DocEventMap& map = GetDocEventMap();
  auto entry = map.find(printer);
  if (entry == map.end() || !entry->second) return false;
  CDocEvent* handler = entry->second;
  // The entry is erased first, and the pin is dropped after the delete so that the destructor runs
  // while the reference is still held. UnpinLibrary uses the pointer only as a key.
  map.erase(entry);
  delete handler;
  UnpinLibrary(handler);
  return true;
}

CDocEvent* FindDocEvent(HANDLE printer) {
  CCriticalSectionLock hold(DocEventLock());
  DocEventMap& map = GetDocEventMap();
  if (map.empty()) return nullptr;
  auto entry = map.find(printer);
  return entry == map.end() ? nullptr : entry->second;
}

INT HandleDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG in_size, PVOID in, ULONG out_size, PVOID out,
                        IUnknown* core_helper, int driver_kind) {
  if (event == DOCUMENTEVENT_QUERYFILTER) return AnswerFilter(driver_kind, out_size, out);
  CDocEvent* handler = nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) {
    // An information context gets no handler and reports success.
    if (in && in_size >= sizeof(DOCEVENT_CREATEDCPRE) && static_cast<const DOCEVENT_CREATEDCPRE*>(in)->bIC) return 1;
    handler = CreateDocEvent(printer, driver_kind);
    if (!handler) return 0;
  } else {
    handler = FindDocEvent(printer);
    if (!handler) return 0;
  }
  const INT result = handler->Dispatch(event, dc, in_size, in, out_size, out, core_helper);
  if (event != DOCUMENTEVENT_DELETEDC) return result;
  {
    CCriticalSectionLock hold(DocEventLock());
    if (!GetDocEventMap().empty()) DeleteDocEvent(printer);
  }
  // A 0 from the handler becomes 1 for the delete event; -1 passes through.
  return result == 0 ? 1 : result;
}

}  // namespace Qvpf
