/*
 * Connects one named layout item to its dialog windows and to the feature the layout binds to it.
 * The constructor looks up the window ids, Initialize creates the display information, and Update
 * compares feature, states and value with what was last seen before Refresh touches the windows.
 * Refresh goes through virtual steps, so a derived control can replace the list, value or state
 * handling separately. Initialize has to come before Update, because without dspInfo Update
 * returns at once.
 */
#include "ui/controls/ctrl_base.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <string_view>

#include "common/code_page_conversion.h"
#include "common/text_transform.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/htmlhelp.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/text_helpers.h"
#include "ui/controls/help_launcher.h"
#include "ui/controls/menus.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

struct SharedState {
  std::mutex mutex;
  HFONT boldFont = nullptr;
  int liveControls = 0;
};

SharedState& Shared() {
  // Allocated once and never deleted, so a control destroyed during static teardown can still lock
  // the mutex.
  static auto* s = new SharedState;
  return *s;
}

// The one reset of the controls' process-wide state: the bold title font,
// the control count and the help launcher's clock.
plat::ResetRegistration g_reset("Qvpf.Controls", plat::ResetRank::kModuleUnload, [] {
  ResetHelpLauncher();
  SharedState& s = Shared();
  std::lock_guard lock(s.mutex);
  if (s.boldFont) DeleteObject(s.boldFont);
  s.boldFont = nullptr;
  // Zeroed whatever the number of controls still alive; the destructor clamps the count, so their
  // later decrements cannot leave it negative.
  s.liveControls = 0;
});

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

}  // namespace

std::u16string StringLibraryName(IDataMgr* data_mgr) {
  std::u16string library;
  if (data_mgr && !data_mgr->GetResourceDllName(u"String", library)) library.clear();
  return library;
}

std::u16string LibraryString(IDataMgr* data_mgr, UINT id) {
  std::u16string text;
  if (!data_mgr || !data_mgr->LoadResourceString(StringLibraryName(data_mgr), id, text)) text.clear();
  return text;
}

std::u16string LayoutNameLabel(IDataMgr* data_mgr, const std::string& item) {
  if (!data_mgr) return {};
  std::u16string libraries;
  DWORD id = 0;
  std::u16string name;
  // An id of 0 counts as no name, even when the lookup itself succeeds.
  if (CLayoutQuery(data_mgr).GetLayoutResource(item, "Name", libraries, id) && id != 0 &&
      data_mgr->LoadResourceString(libraries, id, name)) {
    return RemoveAccelerator(Qvpf::SelectTextVariant(item, name));
  }
  return {};
}

// Looks only at the first ampersand: "E&xit" gives 'x', while "Save&" and a label without an
// ampersand give 0.
char16_t AcceleratorOf(const std::u16string& label) {
  const std::size_t amp = label.find(u'&');
  if (amp == std::u16string::npos || amp + 1 >= label.size()) return 0;
  return label[amp + 1];
}

// Both ids are kept even when the dialog window is null or lacks the item; only the handles are
// null then. The handles are read once, here, so the dialog's child windows have to exist before
// the control is made.
CCtrlBase::CCtrlBase(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item_name,
                     int suffix_string_id)
    : owner(owner_info),
      dataMgr(data_mgr),
      dialogWindow(dialog),
      itemName(std::move(item_name)),
      suffixStringId(suffix_string_id) {
  DWORD id = 0;
  if (LayoutResource(itemName, "Resource", id)) {
    controlId = static_cast<int>(id);
    controlWindow = dialogWindow ? GetDlgItem(dialogWindow, controlId) : nullptr;
  }
  if (LayoutResource(itemName, "Title", id)) {
    titleId = static_cast<int>(id);
    titleWindow = dialogWindow ? GetDlgItem(dialogWindow, titleId) : nullptr;
  }
  SharedState& s = Shared();
  std::lock_guard lock(s.mutex);
  ++s.liveControls;
}

CCtrlBase::~CCtrlBase() {
  // Released before the mutex is taken, so the display information is not destroyed under the
  // lock.
  dspInfo.reset();
  SharedState& s = Shared();
  std::lock_guard lock(s.mutex);
  // Below zero is possible after the process-wide reset: with two controls alive the reset leaves
  // 0, the first destructor makes it -1, and the clamp puts it back to 0.
  if (--s.liveControls <= 0) {
    s.liveControls = 0;
    if (s.boldFont) DeleteObject(s.boldFont);
    s.boldFont = nullptr;
  }
}

int CCtrlBase::LiveControlCount() {
  SharedState& s = Shared();
  std::lock_guard lock(s.mutex);
  return s.liveControls;
}

// Null until ApplyTitleFont has made the font, and again once the last control is gone. The shared
// state owns the handle, so a caller must not delete it.
HFONT CCtrlBase::SharedTitleFont() {
  SharedState& s = Shared();
  std::lock_guard lock(s.mutex);
  return s.boldFont;
}

// --- Layout lookups -----------------------------------------------------------

bool CCtrlBase::LayoutResource(const std::string& item, const char* kind, DWORD& id) const {
  if (!dataMgr) return false;
  std::u16string libraries;
  // Cleared first so that no stale id is left; the constructor reuses one variable for both of its
  // lookups.
  id = 0;
  return CLayoutQuery(dataMgr).GetLayoutResource(item, kind, libraries, id) && id != 0;
}

std::string CCtrlBase::LayoutFeature() const {
  std::string feature;
  if (!dataMgr) return feature;
  if (!CLayoutQuery(dataMgr).GetLayoutFeature(itemName, feature)) feature.clear();
  return feature;
}

DWORD CCtrlBase::LayoutType() const {
  if (!dataMgr) return 0;
  return CLayoutQuery(dataMgr).GetLayoutTypeID(itemName);
}

// Asks about the feature bound in dspInfo, not the one the layout names at the moment, so the
// answer is empty while there is no dspInfo.
std::string CCtrlBase::FirstFeatureAttribute(const char* attribute) const {
  std::vector<std::string> values;
  const std::string feature = GetFeatureName();
  if (!dataMgr || feature.empty() || dataMgr->GetFeatureAttribute(feature, attribute, values) != S_OK ||
      values.empty()) {
    return {};
  }
  return values.front();
}

// --- Set-up and refresh -------------------------------------------------------

bool CCtrlBase::Initialize(CToolTip* tooltip) {
  // A repeated call keeps the display information and does not add the tool a second time.
  if (dspInfo) return true;
  if (!dataMgr) return false;
  // The feature only decides which class is created; its name is bound later by RebindFeature.
  dspInfo = CreateDspInfo(dataMgr, LayoutFeature(), nullptr);
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  if (!IsAvailable()) {
    SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}

// Tool tips are on by default: only a setting that reads exactly "Off" disables them, so a missing
// setting or data manager leaves them on.
bool CCtrlBase::IsToolTipEnabled() {
  std::string value;
  return !(dataMgr && dataMgr->GetCurrentOption("pfsst_UseToolTip", value) == S_OK && value == "Off");
}

LRESULT CCtrlBase::Update(CMsgInfo&) {
  if (!dspInfo) return 0;
  // The flags come first because GetDisplayFlags may rebind the feature or replace its options,
  // and UpdateValue has to look up the current value in that new list.
  const unsigned char flags = GetDisplayFlags();
  const bool value_changed = dspInfo->UpdateValue();
  Refresh(flags, value_changed);
  return 0;
}

unsigned char CCtrlBase::GetDisplayFlags() {
  if (!dspInfo) return 0;
  unsigned char flags = 0;
  // Rebinding precedes the state checks: a new feature name sets the state back to normal, and
  // UpdateState then derives it for that feature. The results combine as bits, so a rebind with a
  // changed state gives 0x01 | 0x02 = 0x03.
  if (RebindFeature()) flags |= kFlagRebound;
  if (dspInfo->UpdateState()) flags |= kFlagStateChanged;
  if (dspInfo->UpdateOptionStates()) flags |= kFlagOptionStatesChanged;
  return flags;
}

void CCtrlBase::RefreshList(unsigned char, bool) { SetItemText(); }

// RefreshList needs the rebind bit and runs before RefreshValue, so the value is applied to the
// new list. Flags of 0x02 lead to RefreshValue alone; no flag and no changed value leave the
// windows untouched.
void CCtrlBase::Refresh(unsigned char flags, bool value_changed) {
  if (flags & kFlagRebound) RefreshList(flags, value_changed);
  if (flags != 0 || value_changed) RefreshValue();
}

// A select binding also answers true when its option list changed under the same name, so the
// rebind bit means "list or name is new", not just a new name.
bool CCtrlBase::RebindFeature() { return dspInfo && dspInfo->SetFeatureName(LayoutFeature()); }

bool CCtrlBase::IsAvailable() {
  const std::string feature = LayoutFeature();
  if (feature.empty() || !dataMgr) return false;
  // The model's own keyword table answers without copying the names; a data
  // manager that keeps no table answers with its list.
  const char* const* features = nullptr;
  DWORD count = 0;
  if (dataMgr->EnumFeatures(&features, &count) == S_OK) {
    // The string_view makes find compare characters; comparing two plain char pointers would
    // compare addresses.
    return std::find(features, features + count, std::string_view(feature)) != features + count;
  }
  std::list<std::string> names;
  if (dataMgr->GetFeatureNameList(names) != S_OK) return false;
  return std::find(names.begin(), names.end(), feature) != names.end();
}

// --- Display states -----------------------------------------------------------

void CCtrlBase::SetDisplayState(DisplayState state, HWND window) {
  // Apart from dimmed and hidden, every state leaves the windows enabled, including not allowed
  // and checked.
  const bool enabled = state != kStateDimmed && state != kStateHidden;
  const int show = state != kStateHidden ? SW_SHOW : SW_HIDE;
  auto apply = [&](HWND w) {
    ShowWindow(w, show);
    EnableWindow(w, enabled);
  };
  // A given window is changed alone; null stands for the control's own window together with its
  // title.
  if (window) {
    apply(window);
    return;
  }
  if (controlWindow) apply(controlWindow);
  if (titleWindow) apply(titleWindow);
}

// A control without an owner counts as permitted, so its state is not adjusted for the sheet.
bool CCtrlBase::GetOwnerFlag() const { return owner ? owner->HasPermission() : true; }

// GetDisplayState calls this when GetOwnerFlag is false. The state survives only on the device
// sheet, and there only for the data type EXTERNAL, or EXTERNAL_PRINTERDATA with the property
// DEVICE_COMMUNICATION; otherwise the control is dimmed. Hidden passes through first, so a hidden
// control does not reappear as a dimmed one.
DisplayState CCtrlBase::AdjustStateForSheet(DisplayState state) {
  if (state == kStateDimmed || state == kStateHidden) return state;
  if (!owner || owner->SheetKind() != kSheetKindDevice) return kStateDimmed;
  const std::string kind = FirstFeatureAttribute("*OEMDataType:");
  if (kind == "EXTERNAL") return state;
  if (kind == "EXTERNAL_PRINTERDATA" && FirstFeatureAttribute("*FeatureProperty:") == "DEVICE_COMMUNICATION") {
    return state;
  }
  return kStateDimmed;
}

DisplayState CCtrlBase::GetDisplayState() {
  DisplayState state = dspInfo ? dspInfo->GetState() : kStateNormal;
  if (!GetOwnerFlag()) state = AdjustStateForSheet(state);
  // Checked last, so that hiding an unavailable feature wins over both the feature's state and the
  // sheet's adjustment.
  if (!IsAvailable()) state = kStateHidden;
  return state;
}

std::string CCtrlBase::GetFeatureName() const { return dspInfo ? dspInfo->GetFeatureName() : std::string(); }
DisplayState CCtrlBase::GetFeatureState() const { return dspInfo ? dspInfo->GetState() : kStateNormal; }
std::u16string CCtrlBase::GetFeatureDisplayName() const {
  return dspInfo ? dspInfo->GetDisplayName() : std::u16string();
}

// --- Texts --------------------------------------------------------------------

std::u16string CCtrlBase::SelectTextVariant(const std::u16string& text) {
  // Qualified because the member of the same name hides the free function here.
  return Qvpf::SelectTextVariant(itemName, text);
}

// Only the name goes through the text variant; the suffix is appended as loaded. When the suffix
// cannot be loaded, the plain feature name is returned and textBuffer keeps its old content.
std::u16string CCtrlBase::GetDisplayText() {
  const std::u16string name = GetFeatureDisplayName();
  std::u16string suffix;
  if (suffixStringId != 0) {
    if (!dataMgr || !dataMgr->GetString(static_cast<UINT>(suffixStringId), suffix)) return name;
  }
  textBuffer = SelectTextVariant(name) + suffix;
  return textBuffer;
}

void CCtrlBase::SetItemText() {
  const int id = GetTitleId();
  if (!dialogWindow || id == 0) return;
  const std::u16string text = GetDisplayText();
  SetDlgItemTextW(dialogWindow, id, text.c_str());
  ApplyTitleFont();
}

// Measures the text on one line and compares widths strictly: a text of 100 pixels in a client
// area of 100 does not fit. A null window or a failed GetDC also answers false.
bool CCtrlBase::TextFitsWindow(HWND window) {
  if (!window) return false;
  WCHAR text[256] = {};
  const int length = GetWindowTextW(window, text, 256);
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  if (!dc) return false;
  HGDIOBJ old = nullptr;
  // A DC from GetDC does not carry the font set by WM_SETFONT, so it is selected for the
  // measurement, and the old font is put back before the release.
  if (auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, text, length, &measured, DT_CALCRECT | DT_SINGLELINE);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  return client.right - client.left > measured.right - measured.left;
}

// Bold is the default; only the attribute value "True" turns it off.
bool CCtrlBase::IsTitleBold() {
  std::string value;
  return !(dataMgr && dataMgr->GetGlobalAttributeString("*SetTitleFont_NonBold:", value) == S_OK && value == "True");
}

void CCtrlBase::ApplyTitleFont() {
  if (!IsTitleBold() || !dialogWindow) return;
  const int id = GetTitleId();
  HWND title = id != 0 ? GetDlgItem(dialogWindow, id) : nullptr;
  if (!title) return;
  HFONT font = nullptr;
  {
    SharedState& s = Shared();
    std::lock_guard lock(s.mutex);
    // The first title to get here lends its face and size to the bold font that later titles
    // share. A failure returns without setting anything, and the next call tries again.
    if (!s.boldFont) {
      auto current = reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0));
      LOGFONTW logfont{};
      if (!current || GetObjectW(current, sizeof logfont, &logfont) != sizeof logfont) return;
      logfont.lfWeight = FW_BOLD;
      s.boldFont = CreateFontIndirectW(&logfont);
      if (!s.boldFont) return;
    }
    font = s.boldFont;
  }
  // Sent after the lock is released. WM_SETFONT does not pass ownership to the window, so deleting
  // the font stays with the shared state; FALSE asks for no immediate redraw.
  SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

LRESULT CCtrlBase::GetToolTipText(CMsgInfo& message) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(message.lParam);
  if (!info || !dspInfo) return 0;
  const std::string name = GetFeatureName();
  const DWORD code = LayoutType();
  std::u16string text;
  switch (code) {
    // A static text gets a tip only for the feature names listed; for others the text stays empty.
    case kTypeStaticText:
      if (IsOneOf(name, {"BiFoldSingleTitle", "BiFoldMultipleTitle", "CTriFoldSingleTitle", "ZTriFoldSingleTitle",
                         "2StapleTitle", "4StapleTitle", "PrintPositionTitle"})) {
        text = GetDisplayText();
      }
      break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 18:
    case 19:
    case 24:
    case 25:
      text = IsOneOf(name, {"BookletFinishing", "BookletLayout", "BindEdge", "Divide", "Units"})
                 ? GetFeatureDisplayName()
                 : GetDisplayText();
      break;
    case kTypePushButton:
    case kTypeMenuItem:
      text = IsOneOf(name, {"OK", "Cancel", "Defaults", "DefaultAll", "Help"}) ? GetFeatureDisplayName()
                                                                               : GetDisplayText();
      break;
    default:
      text = GetFeatureDisplayName();
      break;
  }
  // lpszText stores only the pointer, so the text has to live in a member and outlast this call.
  // The pointer holds until textBuffer is written again, for instance by GetDisplayText.
  textBuffer = SelectTextVariant(RemoveAccelerator(text));
  info->lpszText = const_cast<LPWSTR>(textBuffer.c_str());
  return 0;
}

void CCtrlBase::GetHotKeyText(std::string& out) {
  out.clear();
  if (!dspInfo) return;
  const DisplayState state = dspInfo->GetState();
  if (state == kStateDimmed || state == kStateHidden) return;
  std::u16string keys;
  // The feature's own letter wins; the options are searched only when its label has none.
  if (char16_t first = AcceleratorOf(SelectTextVariant(dspInfo->GetDisplayName()))) {
    keys.push_back(first);
  } else if (dynamic_cast<CDspInfo_Select*>(dspInfo.get())) {
    for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
      const DisplayState option = dspInfo->GetOptionState(i);
      if (option == kStateDimmed || option == kStateHidden) continue;
      const char16_t key = AcceleratorOf(SelectTextVariant(dspInfo->GetOptionDisplayName(i)));
      // The first usable option without a letter ends the search: the labels "&Left", "Top",
      // "&Right" yield only "L".
      if (!key) break;
      keys.push_back(key);
    }
  }
  out = WideToUtf8(keys);
}

// --- Help, menus and actions --------------------------------------------------

std::string CCtrlBase::GetHelpTopic(CMsgInfo*) {
  if (!dataMgr) return {};
  return CLayoutQuery(dataMgr).GetLayoutAttrID(itemName, "*HelpTopic:");
}

LRESULT CCtrlBase::OnHelp(CMsgInfo& message) {
  std::string down;
  if (dataMgr && dataMgr->GetCurrentOption("IsHelpHotKeyDown", down) == S_OK && down == "True") {
    // The flag is used up here: this request only moves the focus back to the control, and a later
    // one opens the topic unless the flag has been set again.
    dataMgr->SetCurrentOption("IsHelpHotKeyDown", "False");
    if (controlWindow) SetFocus(controlWindow);
    return 0;
  }
  std::u16string file;
  if (!owner || !owner->GetHelpFileName(file)) return 0;
  const std::string topic = GetHelpTopic(&message);
  if (topic.empty()) return 0;
  // The "::" separates the help file from the topic inside it, the form HtmlHelp expects.
  ShowHelpInThread(GetDesktopWindow(), file + u"::" + Utf8ToWide(topic), HH_DISPLAY_TOPIC, 0);
  return 0;
}

LRESULT CCtrlBase::OnContextMenu(CMsgInfo& message) {
  const std::string topic = GetHelpTopic(&message);
  if (topic.empty()) return 0;
  CContextMenu menu(owner, dataMgr, dialogWindow, "MN_ContextMenu", 1, topic);
  menu.Build();
  // LOWORD and HIWORD are unsigned; the casts bring back negative coordinates on monitors left of
  // or above the primary one: 0xFFF6 is 65526 as a word but -10 as a short.
  const POINT point{static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
  return menu.Show(point) ? 1 : 0;
}

bool CCtrlBase::GetAction(std::string& action) {
  action = FirstFeatureAttribute("*Action:");
  return !action.empty();
}

bool CCtrlBase::HasDialogOrMenuAction() {
  std::string action;
  return GetAction(action) && (action == "OpenDialog" || action == "OpenMenu");
}

// The index counts hidden options too, so it is not a position in the visible list. The attribute
// needs two values, "OpenDialog" and the dialog's name; anything else answers 0.
int CCtrlBase::RunOptionAction(unsigned option_index) {
  if (!dspInfo || !dataMgr) return 0;
  std::vector<std::string> values;
  if (dataMgr->GetOptionAttribute(GetFeatureName(), dspInfo->GetOptionKeyword(option_index), "*Action:", values) !=
          S_OK ||
      values.size() < 2 || values[0] != "OpenDialog") {
    return 0;
  }
  return OpenActionDialog(values[1]);
}

// Moves the window left and up for positive offsets, in units of a quarter of the average
// character width and an eighth of the character height. At 96 DPI a width of 6 and a height of 16
// give units of 6 / 4 = 1 and 16 / 8 = 2 pixels, so the offset (3, 2) moves it 3 pixels left and 4
// up.
void CCtrlBase::ShiftWindow(POINT offset, HWND window) {
  if (!window || !dialogWindow) return;
  HDC dc = GetDC(dialogWindow);
  if (!dc) return;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialogWindow, dc);
  const int unit_x = MulDiv(metrics.tmAveCharWidth, dpi, 96) / 4;
  const int unit_y = MulDiv(metrics.tmHeight, dpi, 96) / 8;
  RECT rect{};
  GetWindowRect(window, &rect);
  // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
  // client coordinates; the rectangle is mapped as its two corner points.
  MapWindowPoints(nullptr, dialogWindow, reinterpret_cast<POINT*>(&rect), 2);
  MoveWindow(window, rect.left - unit_x * offset.x, rect.top - unit_y * offset.y, rect.right - rect.left,
             rect.bottom - rect.top, TRUE);
}

}  // namespace Qvpf
