// The layout and watermark tab's watermark choice: the summary box, the
// watermark menu with its entries and New, Edit and Delete, Defaults and the
// booklet-finishing button.
#include <vector>

#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/watermark/watermark_list.h"

namespace Qvpf {
namespace {

constexpr char kDefaultEntry[] = "*DefaultOption:";
constexpr char kWatermarkFeature[] = "Watermark";
constexpr char kWatermarkMenu[] = "MN_SelectWatermark";
constexpr char kWatermarkButton[] = "BTN_T006_Watermark";
constexpr int kDimmedOut = 9;

CWaterMarkList* ListOf(IDataMgr* data, CWaterMarkList* given) {
  return given ? given : CWaterMarkList::GetInstance(data);
}

int CurrentId(IDataMgr* data) {
  int id = 0;
  if (data->GetCurrentOptionInt("wmID", id) != S_OK) id = 0;
  return id;
}

// The name of the current watermark: a predefined identifier's own name.
std::u16string CurrentName(IDataMgr* data, CWaterMarkList* list) {
  std::u16string name;
  if (data->GetCurrentOptionW("wmName", name) != S_OK) name.clear();
  const int id = CurrentId(data);
  if (list->IsPredefinedID(id)) {
    const std::u16string predefined = list->GetPredefinedName(data, id);
    if (!predefined.empty()) name = predefined;
  }
  return name;
}

// The display name of the feature's default option: the text of no watermark.
std::u16string NoWatermarkText(IDataMgr* data, const std::string& feature) {
  std::vector<std::string> values;
  std::u16string text;
  if (data->GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty() ||
      !data->GetOptionDisplayNameW(feature, values.front(), text)) {
    text.clear();
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The entries
// ---------------------------------------------------------------------------
CDspInfo_WaterMarkList::CDspInfo_WaterMarkList(IDataMgr* data_mgr, CWaterMarkList* list)
    : CDspInfo_Select(data_mgr, nullptr), watermarks(ListOf(data_mgr, list)) {}

bool CDspInfo_WaterMarkList::BuildOptionList(std::vector<Entry>& out) {
  std::vector<std::u16string> names;
  if (watermarks) watermarks->GetNames(names);
  out.clear();
  out.push_back(Entry{kDefaultEntry, NoWatermarkText(dataMgr, featureName), kStateNormal});
  for (const std::u16string& name : names) out.push_back(Entry{std::string(), name, kStateNormal});
  return true;
}

bool CDspInfo_WaterMarkList::RefreshOptionList() {
  std::vector<std::u16string> names;
  if (watermarks) watermarks->GetNames(names);
  bool same = !entries.empty() && names.size() == entries.size() - 1;
  for (std::size_t i = 0; same && i < names.size(); ++i) same = names[i] == entries[i + 1].displayName;
  if (same) return false;
  entries.clear();
  BuildOptionList(entries);
  return true;
}

bool CDspInfo_WaterMarkList::UpdateValue() {
  if (!watermarks) return false;
  std::u16string name;
  if (dataMgr->GetCurrentOptionW(nameFeature.c_str(), name) != S_OK) name.clear();
  const int id = CurrentId(dataMgr);
  std::size_t start = watermarks->GetPredefinedCount() + 1;
  if (watermarks->IsPredefinedID(id)) {
    const std::u16string predefined = watermarks->GetPredefinedName(dataMgr, id);
    if (!predefined.empty()) name = predefined;
    start = 1;
  }
  unsigned found = 0;
  for (std::size_t i = start; i < entries.size(); ++i) {
    if (entries[i].displayName == name) {
      found = static_cast<unsigned>(i);
      break;
    }
  }
  if (found == 0) {
    watermarks->Select(dataMgr, u"");
    ApplyWatermarkPreviewDefaults(dataMgr);
  }
  if (found == selectedIndex) return false;
  selectedIndex = found;
  return true;
}

bool CDspInfo_WaterMarkList::SelectIndex(CCstMessageCreator* creator, unsigned position) {
  const unsigned index = IndexFromPosition(position);
  if (index == selectedIndex || index >= entries.size() || !watermarks) return false;
  selectedIndex = index;
  watermarks->Select(dataMgr, index == 0 ? std::u16string() : entries[index].displayName);
  dataMgr->ChangeOptionWithConstraints(kWatermarkFeature, "None", GetConstraintHandler(), creator);
  return true;
}

void CMenuItems_Watermark::AddItems() {
  auto info = std::make_unique<CDspInfo_WaterMarkList>(dataMgr, watermarks);
  CDspInfo_WaterMarkList* entries = info.get();
  SetDspInfo(std::move(info));
  entries->SetFeatureName(kWatermarkFeature);
  entries->UpdateOptionStates();
  entries->RefreshOptionList();
  entries->UpdateValue();
  Base::AddItems();
}

// ---------------------------------------------------------------------------
// New, Edit, Delete
// ---------------------------------------------------------------------------
bool CMenuAction_NewWM::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  CWaterMarkList* list = ListOf(dataMgr, watermarks);
  if (list->GetCount() < list->GetMaxCount(dataMgr)) {
    dataMgr->SetCurrentOption("IsNewWatermark", "True");
    return Base::OnSelect(id);
  }
  CCstMessage_29 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, kWatermarkFeature,
                         list->GetMaxUserCount(dataMgr));
  message.Show();
  return true;
}

UINT CMenuAction_NewWM::GetMenuState() { return StateToMenuState(GetOwnerFlag() ? GetFeatureState() : kStateDimmed); }

bool CMenuAction_EditWM::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  dataMgr->SetCurrentOption("IsNewWatermark", "False");
  return Base::OnSelect(id);
}

bool CMenuAction_DelWM::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  CCstMessage_36 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, "wmName");
  if (message.Show() != IDOK) return true;
  std::u16string name;
  if (dataMgr->GetCurrentOptionW("wmName", name) != S_OK) name.clear();
  CWaterMarkList* list = ListOf(dataMgr, watermarks);
  if (FAILED(list->Remove(dataMgr, name))) return false;
  list->Select(dataMgr, u"");
  return true;
}

UINT CMenuAction_DelWM::GetMenuState() {
  DisplayState state = GetFeatureState();
  if (state != kStateHidden && state != kStateDimmed &&
      ListOf(dataMgr, watermarks)->IsPredefinedID(CurrentId(dataMgr))) {
    state = kStateDimmed;
  }
  if (!GetOwnerFlag()) state = kStateDimmed;
  return StateToMenuState(state);
}

// ---------------------------------------------------------------------------
// The summary box
// ---------------------------------------------------------------------------
LRESULT CEditBox_WatermarkSummary::Update(CMsgInfo& message) {
  Base::Update(message);
  CWaterMarkList* list = CWaterMarkList::GetInstance(dataMgr);
  std::u16string name = CurrentName(dataMgr, list);
  if (!name.empty()) {
    std::string emphasis;
    if (dataMgr->GetCurrentOption("UniversalEmphasisPrint", emphasis) == S_OK && emphasis != "None") {
      dataMgr->SetCurrentOption("UniversalEmphasisPrint", "None");
    }
  } else {
    name = NoWatermarkText(dataMgr, kWatermarkFeature);
  }
  if (controlWindow) {
    WCHAR shown[256] = {};
    GetWindowTextW(controlWindow, shown, 256);
    if (std::u16string(reinterpret_cast<const char16_t*>(shown)) != name) SetWindowTextW(controlWindow, name.c_str());
  }
  ApplyDisplayState();
  return 1;
}

std::string CEditBox_WatermarkSummary::GetMenuName() {
  return MenuUnlessButtonDisabled(kWatermarkButton, kWatermarkMenu);
}

// ---------------------------------------------------------------------------
// Defaults and booklet finishing
// ---------------------------------------------------------------------------
void CButton_DefaultLayoutWatermark::RestoreDefaults() {
  if (!IsFeatureOption(dataMgr, "PDLKind", "PS") && !IsFeatureOption(dataMgr, "PDLKind", "PCL")) {
    Base::RestoreDefaults();
    return;
  }
  RestoreDefaultsFuncID1646();
  std::vector<std::string> values;
  if (dataMgr->GetFeatureAttribute("wmID", "DefaultOption", values) == S_OK && !values.empty()) {
    std::string current;
    if (dataMgr->GetCurrentOption("wmID", current) != S_OK || current != values.front()) {
      dataMgr->SetCurrentOption("wmID", values.front());
    }
  }
}

LRESULT CButton_OpenBookletFinishing::OnCommand(CMsgInfo& message) {
  const LRESULT result = Base::OnCommand(message);
  ICstHandler* handler = dataMgr->GetConstraintHandler();
  const std::string feature = GetFeatureName();
  if (handler && !feature.empty() && handler->GetConstraintKind(feature.c_str()) == kDimmedOut && dialogWindow) {
    if (HWND previous = GetNextDlgTabItem(dialogWindow, controlWindow, TRUE)) SetFocus(previous);
  }
  return result;
}

}  // namespace Qvpf
