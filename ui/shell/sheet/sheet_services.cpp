/*
 * Connects the property sheet to page creation, capability refresh and document-properties files
 * through three replaceable functions. A service call uses the installed function if there is one
 * and the built-in implementation otherwise. One mutex guards the three globals, and a registered
 * reset empties them, which brings the built-in behaviour back.
 */
#include "ui/shell/sheet/sheet_services.h"

#include <mutex>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "ui/devcaps/devcaps_handler.h"
#include "ui/devcaps/doc_prop_file.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/shell_settings.h"

namespace Qvpf {
namespace {

std::mutex g_mutex;
TabCreator g_tab_creator;
DevCapsInvalidator g_invalidator;
DocPropFileMaker g_doc_prop_maker;

plat::ResetRegistration g_reset("Qvpf.SheetServices", plat::ResetRank::kCachedAnswers, [] {
  std::lock_guard lock(g_mutex);
  g_tab_creator = nullptr;
  g_invalidator = nullptr;
  g_doc_prop_maker = nullptr;
});

template <class T>
T Get(const T& value) {
  // Returns a copy, so the lock is released before the function is called. An installed function
  // can therefore call a setter without blocking on this mutex, and a replacement from another
  // thread does not destroy the function in mid-call.
  std::lock_guard lock(g_mutex);
  return value;
}

}  // namespace

void SetTabCreator(TabCreator creator) {
  std::lock_guard lock(g_mutex);
  g_tab_creator = std::move(creator);
}

std::unique_ptr<CDspBase> CreateTab(CSystemUIInfo& owner, IShellSettings& settings, bool permission,
                                    const std::string& name) {
  const TabCreator creator = Get(g_tab_creator);
  if (creator) return creator(owner, settings, permission, name);
  // The display factory over the settings' data manager.
  return CDspCreator().CreateTab(&owner, settings.DataMgr(), permission, name);
}

void SetDevCapsInvalidator(DevCapsInvalidator invalidator) {
  std::lock_guard lock(g_mutex);
  g_invalidator = std::move(invalidator);
}

void InvalidateDevCaps(HANDLE printer, IShellSettings& settings, DWORD host_context, bool permission, bool postscript) {
  const DevCapsInvalidator invalidator = Get(g_invalidator);
  if (invalidator) {
    invalidator(printer, settings, host_context, permission, postscript);
    return;
  }
  IDataMgr* data = settings.DataMgr();
  // The data manager is optional; without one the refresh receives a null device-model manager.
  RefreshAfterSheetResult(printer, data ? data->GetDeviceModelMgr() : nullptr, host_context, permission, postscript);
}

void SetDocPropFileMaker(DocPropFileMaker maker) {
  std::lock_guard lock(g_mutex);
  g_doc_prop_maker = std::move(maker);
}

std::u16string CreateDocPropTempFile(HANDLE printer, HWND owner) {
  const DocPropFileMaker maker = Get(g_doc_prop_maker);
  if (maker) return maker(printer, owner);
  // A "qv*.tmp" file directly in the user's temporary folder, the form the
  // settings accept as a document-properties file, recorded with its window
  // so that a later sweep can delete it.
  return CDocPropFile(printer).CreateTempFile(owner);
}

}  // namespace Qvpf
