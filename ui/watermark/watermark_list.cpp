/*
 * Joins the predefined and the user watermark stores behind one process-wide object and moves the
 * current watermark between them and the wm* settings. The list holds only the two store pointers,
 * so lookups, counts and names are answered from the stores on each call. Selecting first puts the
 * settings back to their defaults and then lets one store fill them; removing ends in the same
 * defaults. The two free functions build on the list: one fills the preview settings, the other
 * stores, rejects or syncs the watermark being edited.
 */
#include "ui/watermark/watermark_list.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "constraints/cst_numbered_messages.h"
#include "platform/layer.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/watermark/watermark_predef.h"
#include "ui/watermark/watermark_user.h"

namespace Qvpf {

namespace {

// Guards the creation and destruction of g_list, not the calls made through the pointer
// GetInstance returns.
std::mutex g_mutex;
std::unique_ptr<CWaterMarkList> g_list;

// A reset destroys the list, so a pointer obtained earlier must not be used after it; the next
// GetInstance builds a new one.
plat::ResetRegistration g_reset("Qvpf.WatermarkList", plat::ResetRank::kCaches, [] {
  std::lock_guard lock(g_mutex);
  g_list.reset();
});

// The first "DefaultOption" of a feature; false when it cannot be read.
bool DefaultOf(IDataMgr* data, const char* feature, std::string& value) {
  std::vector<std::string> values;
  if (data->GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

int CurrentId(IDataMgr* data) {
  int id = 0;
  if (data->GetCurrentOptionInt("wmID", id) != S_OK) id = 0;
  return id;
}

}  // namespace

CWaterMarkList* CWaterMarkList::GetInstance(IDataMgr* data) {
  // Both stores are fetched before the lock is taken, so neither lookup runs while g_mutex is
  // held. The pointers count only when the list is built; later calls keep the ones it already
  // has.
  CWaterMarkPreDef* predefined = CWaterMarkPreDef::GetInstance(data);
  CWaterMarkUserDef* user = GetUserWatermarkStore(data);
  std::lock_guard lock(g_mutex);
  if (!g_list) g_list = std::make_unique<CWaterMarkList>(predefined, user);
  return g_list.get();
}

CWaterMarkList::CWaterMarkList(CWaterMarkPreDef* predefined, CWaterMarkUserDef* user)
    : predefined_(predefined), user_(user) {}
CWaterMarkList::~CWaterMarkList() = default;

bool CWaterMarkList::IsPredefinedID(int32_t id) { return predefined_->HasID(id); }
bool CWaterMarkList::IsPredefinedName(const std::u16string& name) { return predefined_->HasName(name); }
bool CWaterMarkList::IsUserName(const std::u16string& name) { return user_->HasName(name); }
bool CWaterMarkList::Contains(const std::u16string& name, int32_t id) { return IsUserName(name) || IsPredefinedID(id); }

bool CWaterMarkList::IsCurrentChanged(IDataMgr* data) {
  return !IsPredefinedID(CurrentId(data)) && user_->IsChanged(data);
}

HRESULT CWaterMarkList::SyncCurrent(IDataMgr* data, bool reload) {
  if (IsPredefinedID(CurrentId(data))) return E_FAIL;
  return user_->SyncCurrent(data, reload);
}

HRESULT CWaterMarkList::Select(IDataMgr* data, const std::u16string& name) {
  // The reset comes first so that a setting the store does not write holds its default and not the
  // previous watermark's value. A name neither store accepts therefore gives E_FAIL with the
  // defaults in place.
  ResetToDefaults(data);
  if (name.empty()) return S_OK;
  // Predefined names win: the user store is tried only when Apply fails.
  if (predefined_->Apply(data, name) == S_OK) return S_OK;
  return user_->Load(data, name) == S_OK ? S_OK : E_FAIL;
}

HRESULT CWaterMarkList::Add(IDataMgr* data, const std::u16string& name, int32_t id) {
  if (name.empty() || IsPredefinedID(id)) return E_FAIL;
  return user_->Save(data, name);
}

HRESULT CWaterMarkList::Remove(IDataMgr* data, const std::u16string& name) {
  if (name.empty() || !IsUserName(name) || user_->Remove(name) != S_OK) return E_FAIL;
  Select(data, u"");
  return S_OK;
}

HRESULT CWaterMarkList::RemoveAll(IDataMgr* data) {
  if (user_->DeleteAll() != S_OK) return E_FAIL;
  Select(data, u"");
  return S_OK;
}

uint32_t CWaterMarkList::GetMaxUserCount(IDataMgr* data) { return user_->GetMaxCount(data); }

uint32_t CWaterMarkList::GetMaxCount(IDataMgr* data) {
  // Summed in 64 bits because 32 would wrap: 6 predefined plus a user maximum of 0xFFFFFFFF would
  // give 5, where this gives 0xFFFFFFFF.
  const uint64_t sum = uint64_t{GetPredefinedCount()} + GetMaxUserCount(data);
  return static_cast<uint32_t>(std::min<uint64_t>(sum, 0xFFFFFFFFu));
}

uint32_t CWaterMarkList::GetCount() { return GetPredefinedCount() + user_->GetCount(); }
uint32_t CWaterMarkList::GetPredefinedCount() { return predefined_->GetCount(); }

HRESULT CWaterMarkList::GetNames(std::vector<std::u16string>& names) {
  names.clear();
  if (user_->Enumerate(names) != S_OK) return E_FAIL;
  // Must run before the insert below, or the filter would remove the predefined names as well.
  std::erase_if(names, [this](const std::u16string& name) { return IsPredefinedName(name); });
  const std::vector<std::u16string>& predefined = predefined_->GetNames();
  names.insert(names.begin(), predefined.begin(), predefined.end());
  return S_OK;
}

std::u16string CWaterMarkList::GetPredefinedName(IDataMgr* data, int32_t id) {
  return predefined_->GetNameByID(data, id);
}

std::u16string CWaterMarkList::GetPredefinedText(IDataMgr* data, int32_t id) {
  return predefined_->GetTextByID(data, id);
}

void CWaterMarkList::ResetToDefaults(IDataMgr* data) {
  CUICmd_Default(data, 1, "DLG_D026_EditWatermark").Execute();
  std::string id, current;
  if (DefaultOf(data, "wmID", id) && (data->GetCurrentOption("wmID", current) != S_OK || current != id)) {
    data->SetCurrentOption("wmID", id);
  }
}

void ApplyWatermarkPreviewDefaults(IDataMgr* data) {
  std::string value;
  if (DefaultOf(data, "wmPreviewInColor", value)) data->SetCurrentOption("wmPreviewInColor", value);
  if (data->GetCurrentOption("PaperSize", value) == S_OK) data->SetCurrentOption("wmPreviewPaperSize", value);
  if (data->GetCurrentOption("Orientation", value) == S_OK) data->SetCurrentOption("wmPreviewOrientation", value);
  const int id = CurrentId(data);
  CWaterMarkList* list = CWaterMarkList::GetInstance(data);
  if (list->IsPredefinedID(id)) {
    const std::u16string name = list->GetPredefinedName(data, id);
    if (!name.empty()) data->SetCurrentOptionW("wmName", name);
    const std::u16string text = list->GetPredefinedText(data, id);
    if (!text.empty()) data->SetCurrentOptionW("wmText", text);
    return;
  }
  std::u16string name;
  // Reached when the identifier is not predefined; a predefined name alone is enough to apply that
  // watermark.
  if (data->GetCurrentOptionW("wmName", name) == S_OK && list->IsPredefinedName(name)) {
    CWaterMarkPreDef::GetInstance(data)->Apply(data, name);
  }
}

void SaveEditedWatermark(IDataMgr* data, HWND owner) {
  std::u16string name;
  if (data->GetCurrentOptionW("wmName", name) != S_OK || name.empty()) return;
  const int id = CurrentId(data);
  std::u16string library;
  data->GetResourceDllName(u"String", library);
  CWaterMarkList* list = CWaterMarkList::GetInstance(data);
  if (!list->Contains(name, id)) {
    // Both sides include the predefined count, so in effect the user's own count is held against
    // the user maximum: 6 + 9 < 6 + 10 still has room.
    if (list->GetCount() < list->GetMaxCount(data)) {
      CCstMessage_32(data, library, owner).ShowFor(4063, 4064);
      list->Add(data, name, id);
    } else {
      CCstMessage_32(data, library, owner).ShowFor(4065, 4066);
      list->Select(data, u"");
    }
    return;
  }
  // A predefined current watermark ends here without a question, since IsCurrentChanged is false
  // for it.
  if (list->IsCurrentChanged(data)) {
    const int answer = CCstMessage_31(data, library, owner).Show();
    list->SyncCurrent(data, answer != IDOK);
  }
}

}  // namespace Qvpf
