/*
 * Holds the process-wide makers and hooks that supply the plug-in object's helper parts, and calls
 * them on request. A setter stores a callable in its slot; the matching make, save or run function
 * copies it under a lock and calls the copy after the lock is released. An empty slot gives null,
 * false or 0, except for device capabilities, which fall back to an adapter over CDevCaps_Handler.
 */
#include "ui/shell/com/oem_ui_services.h"

#include <mutex>

#include "common/oem_ui_capabilities.h"
#include "platform/layer.h"
#include "ui/devcaps/devcaps_handler.h"

namespace Qvpf {
namespace {

std::mutex g_mutex;
DevmodeHandlerMaker g_devmode;
DevCapsHandlerMaker g_devcaps;
FontSubstituteMaker g_fonts;
CustomizationSaver g_customization;

// The document-event entry: the installed one is set by a static initialiser
// of another library, so both live in a function-local object made on first
// use.
struct DocumentEventHooks {
  std::mutex mutex;
  DocumentEventHandler installed;
  DocumentEventHandler current;
};
DocumentEventHooks& EventHooks() {
  static DocumentEventHooks hooks;
  return hooks;
}

// The four makers become empty, while the document event entry goes back to the installed one.
// This is the one place that holds both mutexes, g_mutex first; code that needs both must keep
// that order or risk a deadlock.
plat::ResetRegistration g_reset("Qvpf.OemUiServices", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard lock(g_mutex);
  g_devmode = nullptr;
  g_devcaps = nullptr;
  g_fonts = nullptr;
  g_customization = nullptr;
  DocumentEventHooks& hooks = EventHooks();
  std::lock_guard events(hooks.mutex);
  hooks.current = hooks.installed;
});

template <class T>
void Put(T& slot, T value) {
  std::lock_guard lock(g_mutex);
  slot = std::move(value);
}
// Returns a copy, so the callable runs unlocked: it may call a setter here without deadlocking on
// the non-recursive mutex, and a reset meanwhile cannot destroy it.
template <class T>
T Take(const T& slot) {
  std::lock_guard lock(g_mutex);
  return slot;
}

// The DeviceCapabilities answers of ui/devcaps behind the object's interface.
class DevCapsAdapter : public IUiDevCapsHandler {
 public:
  explicit DevCapsAdapter(std::unique_ptr<CDevCaps_Handler> handler) : handler_(std::move(handler)) {}
  // Two checks come before a result: the index must be supported for this driver kind, and the
  // handler must have an object for it.
  HRESULT QuerySupport(WORD index) override {
    if (!IsOemUIMethodSupported(index, handler_->IsPostScript())) return E_NOTIMPL;
    CDevCaps* object = handler_->FindHandler(index);
    return object ? static_cast<HRESULT>(object->GetResultCode()) : E_NOTIMPL;
  }
  // Mode 0 becomes false and any other value true; note that the index moves to the front.
  bool GetCapability(int mode, WORD index, void* output, DWORD old_result, DWORD* result) override {
    return handler_->GetCapability(index, mode != 0, output, old_result, result);
  }
  void Invalidate(const WORD* indexes, int count, int mode, bool save) override {
    handler_->Invalidate(indexes, count, mode, save);
  }

 private:
  std::unique_ptr<CDevCaps_Handler> handler_;
};

}  // namespace

void SetDevmodeHandlerMaker(DevmodeHandlerMaker maker) { Put(g_devmode, std::move(maker)); }
bool HasDevmodeHandlerMaker() { return static_cast<bool>(Take(g_devmode)); }
// Null means either no maker or a maker that answered null; HasDevmodeHandlerMaker tells them
// apart, but under a separate lock, so a reset can fall between the two calls.
std::unique_ptr<IUiDevmodeHandler> MakeDevmodeHandler(HANDLE printer, int kind) {
  const auto maker = Take(g_devmode);
  return maker ? maker(printer, kind) : nullptr;
}

void SetDevCapsHandlerMaker(DevCapsHandlerMaker maker) { Put(g_devcaps, std::move(maker)); }
std::unique_ptr<IUiDevCapsHandler> MakeDevCapsHandler(IDeviceModelMgr* manager, bool postscript, HANDLE printer,
                                                      int mode, bool for_device) {
  const auto maker = Take(g_devcaps);
  // An installed maker decides alone: its null is returned as it is, without trying the fallback.
  // Only a maker receives the mode.
  if (maker) return maker(manager, postscript, printer, mode, for_device);
  // Without a maker, the plug-in's own answers.
  if (for_device)
    return std::make_unique<DevCapsAdapter>(std::make_unique<CDevCaps_HandlerForDevice>(manager, postscript, printer));
  return std::make_unique<DevCapsAdapter>(std::make_unique<CDevCaps_Handler>(manager, postscript, printer, true));
}

void SetFontSubstituteMaker(FontSubstituteMaker maker) { Put(g_fonts, std::move(maker)); }
std::unique_ptr<IUiFontSubstitute> MakeFontSubstitute(IShellSettings& settings, HANDLE printer) {
  const auto maker = Take(g_fonts);
  return maker ? maker(settings, printer) : nullptr;
}

void SetCustomizationSaver(CustomizationSaver saver) { Put(g_customization, std::move(saver)); }
bool SaveCustomization(HANDLE printer) {
  const auto saver = Take(g_customization);
  return saver ? saver(printer) : false;
}

void InstallDocumentEventHandler(DocumentEventHandler handler) {
  DocumentEventHooks& hooks = EventHooks();
  std::lock_guard lock(hooks.mutex);
  // Copy first, then move; the other order would store a moved-from handler as the installed one.
  hooks.installed = handler;
  hooks.current = std::move(handler);
}
void SetDocumentEventHandler(DocumentEventHandler handler) {
  DocumentEventHooks& hooks = EventHooks();
  std::lock_guard lock(hooks.mutex);
  // With A installed, setting B makes B current and leaves A in place, so a later null brings A
  // back.
  hooks.current = handler ? std::move(handler) : hooks.installed;
}
INT RunDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out,
                     IUnknown* core_helper, int driver_kind) {
  // Declared outside the block so that the copy outlives the lock and the handler can itself run
  // or replace document events.
  DocumentEventHandler handler;
  {
    DocumentEventHooks& hooks = EventHooks();
    std::lock_guard lock(hooks.mutex);
    handler = hooks.current;
  }
  // Without the document events, an event is not handled (DOCUMENTEVENT_UNSUPPORTED).
  return handler ? handler(printer, dc, escape, in_size, in, out_size, out, core_helper, driver_kind) : 0;
}

}  // namespace Qvpf
