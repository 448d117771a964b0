/*
 * Runs a three-step paper wizard whose position is the setting "NaviStatus". Next and Back write
 * it, recompute the selectable-media flags where needed and post a refresh; the texts that depend
 * on the step read it again in Update. The flags must be reset before they are updated, because
 * UpdateNaviFlags writes nothing but "True". The information texts create their brush in
 * OnInitDialog and OnCtlColor hands out that same brush, so initialisation has to come first.
 */
#include "ui/dialogcontrols/navi_controls.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/process_objects.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/controls/dsp_info.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/display/msg_info.h"

namespace Qvpf {
namespace {

constexpr UINT kStatusTextIds[] = {31110, 31111, 31112};
constexpr UINT kStepCaptionStrings[] = {31113, 31114, 31115};
constexpr int kStepCaptionItems[] = {31103, 31105, 31107};
constexpr UINT kStepBitmap = 31116;
constexpr int kStatusTextItem = 31109;
constexpr int kGuidanceTextItem = 31151;
// The caption is this much narrower than the step picture.
constexpr int kCaptionWidthCut = 21;
constexpr int kCaptionLeftOffset = 3;
constexpr int kMeasuredTextLimit = 256;

// The step number at the end of a "..._Step<n>" item name (1 to 3); 0 for
// any other name.
int StepOfItem(const std::string& item) {
  const std::size_t at = item.rfind("_Step");
  // The length test demands exactly one character after "_Step". In "X_Step2" the mark is at 1 and
  // the length is 7, which gives 2; "X_Step12" gives 0.
  if (at == std::string::npos || at + 6 != item.size()) return 0;
  const char digit = item[at + 5];
  return digit >= '1' && digit <= '3' ? digit - '0' : 0;
}

// Sets "NaviStatus" through the constraint handler, as the user's change.
void MoveStepChecked(IDataMgr* data_mgr, const char* status, HWND dialog) {
  data_mgr->ChangeOptionInteractive("NaviStatus", status, data_mgr->GetConstraintHandler(), dialog);
}

void RecomputeFlags(IDataMgr* data_mgr) {
  // Without the reset, the flag of a medium that can no longer be chosen would stay "True".
  ResetNaviFlags(data_mgr);
  UpdateNaviFlags(data_mgr);
}

// The feature's option keywords in description order; false when they
// cannot be read.
bool ReadOptionNames(IDataMgr* data_mgr, const std::string& feature, std::list<std::string>& options) {
  std::vector<std::string> names;
  if (!data_mgr || data_mgr->GetOptionNames(feature, names, 0) != S_OK) return false;
  options.assign(names.begin(), names.end());
  return true;
}

// The constraint records of a feature's options; false when they cannot be
// read.
bool ReadOptionStates(IDataMgr* data_mgr, const std::string& feature, CCstOptionsInfo& info) {
  ICstHandler* handler = data_mgr ? data_mgr->GetConstraintHandler() : nullptr;
  return handler && handler->GetOptionsInfo(nullptr, 0, feature, info);
}

// The paper-size, paper-type and manual-feed tables, in that order.
std::array<const NaviConstraintTable*, 3> NaviTables() {
  // UpdateNaviFlags pairs these tables with its feature names by position, so both orders must
  // change together.
  return {&NaviPaperSizeConstraints(), &NaviPaperTypeConstraints(), &NaviBypassPaperTypeConstraints()};
}

// The item's place in its dialog's client coordinates.
bool ItemRect(HWND item, RECT& rect) {
  if (!item || !GetWindowRect(item, &rect)) return false;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  // GetWindowRect gives screen coordinates, but MoveWindow on a child expects those of its parent,
  // so both corners are mapped.
  MapWindowPoints(nullptr, GetParent(item), corners, 2);
  rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}

}  // namespace

// --- The flags ------------------------------------------------------------------

bool ResetNaviFlags(IDataMgr* data_mgr) {
  if (!data_mgr) return true;
  for (const NaviConstraintTable* table : NaviTables()) {
    for (const NaviConstraint& row : *table) data_mgr->SetCurrentOption(row.message_key, "False");
  }
  return true;
}

bool GetSelectableOptions(IDataMgr* data_mgr, const std::string& feature, std::list<std::string>& options) {
  std::string name = feature;
  if (feature == "OutputPaperSize" && !IsFeatureOption(data_mgr, "PDLKind", "PLW") &&
      IsFeatureOption(data_mgr, "FitToNewPage", "Off")) {
    name = "PaperSize";
  }
  CCstOptionsInfo info;
  if (!ReadOptionStates(data_mgr, name, info)) return false;
  for (const CCstOptionsInfo::Record& record : info.GetList()) {
    // An option without a record, or with a record in another state, stays in the list.
    if (record.state == kConstraintHide || record.state == kConstraintDimout || record.state == kConstraintNotAllow) {
      options.remove(record.option);
    }
  }
  return true;
}

bool IsAnyMacroOptionSelectable(IDataMgr* data_mgr, const std::string& macro, const std::string& feature,
                                const std::list<std::string>& options) {
  std::vector<std::string> values;
  if (!data_mgr || !data_mgr->EvaluateMacro(macro, feature, values)) return false;
  for (const std::string& value : values) {
    if (std::find(options.begin(), options.end(), value) != options.end()) return true;
  }
  return false;
}

bool UpdateNaviFlags(IDataMgr* data_mgr) {
  if (!data_mgr) return true;
  static constexpr const char* kFeatures[] = {"OutputPaperSize", "PaperType", "BypassPaperType"};
  const auto tables = NaviTables();
  for (std::size_t table = 0; table < tables.size(); ++table) {
    std::list<std::string> options;
    if (!ReadOptionNames(data_mgr, kFeatures[table], options)) continue;
    if (!GetSelectableOptions(data_mgr, kFeatures[table], options)) continue;
    for (const NaviConstraint& row : *tables[table]) {
      // Every table's macros are evaluated for the paper size.
      if (IsAnyMacroOptionSelectable(data_mgr, row.macro, "PaperSize", options)) {
        data_mgr->SetCurrentOption(row.message_key, "True");
      }
    }
  }
  return true;
}

bool CorrectNaviMediaType(IDataMgr* data_mgr) {
  std::string current;
  if (!data_mgr || data_mgr->GetCurrentOption("NaviMediaType", current) != S_OK) return true;
  CCstOptionsInfo info;
  if (!ReadOptionStates(data_mgr, "NaviMediaType", info)) return true;
  // A record counts as a constraint here whatever its state, unlike in GetSelectableOptions, where
  // three states do.
  const auto constrained = [&info](const std::string& option) {
    const auto& list = info.GetList();
    return std::any_of(list.begin(), list.end(), [&](const CCstOptionsInfo::Record& r) { return r.option == option; });
  };
  if (!constrained(current)) return true;
  std::list<std::string> options;
  if (!ReadOptionNames(data_mgr, "NaviMediaType", options)) return true;
  for (const std::string& option : options) {
    if (!constrained(option)) {
      data_mgr->SetCurrentOption("NaviMediaType", option);
      break;
    }
  }
  return true;
}

void CenterTextVertically(HWND dialog, int item_id) {
  HWND item = dialog ? GetDlgItem(dialog, item_id) : nullptr;
  if (!item) return;
  std::u16string text(kMeasuredTextLimit + 1, u'\0');
  const int length = GetWindowTextW(item, text.data(), kMeasuredTextLimit + 1);
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  RECT client{};
  GetClientRect(item, &client);
  RECT measured = client;
  HDC dc = GetDC(item);
  if (!dc) return;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0));
  // A context from GetDC starts with the default font, so the item's own font is selected or the
  // measured height would not fit the shown text. The former font goes back before the context is
  // released.
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  // DT_CALCRECT draws nothing; with DT_WORDBREAK it wraps the text at the given width and sets the
  // bottom to the height of the wrapped lines.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(item, dc);
  // Example: a client height of 40 and a text height of 16 leave 24, so the item moves down by 12
  // and its height shrinks by 24. A second call with the same text finds no room and returns, so
  // repeated calls do not push the item further down.
  const int room = (client.bottom - client.top) - (measured.bottom - measured.top);
  if (room / 2 < 1) return;
  RECT place{};
  if (!ItemRect(item, place)) return;
  MoveWindow(item, place.left, place.top + room / 2, place.right - place.left, place.bottom - place.top - room, FALSE);
}

// --- Next and Back ---------------------------------------------------------------

LRESULT CButton_NaviNext::OnCommand(CMsgInfo& message) {
  // An unreadable step leaves the wizard where it is.
  const std::string status = ReadOption(dataMgr, "NaviStatus");
  // The step is read once, so one press makes one move. Constraint rules can act on each passing
  // state, and the flags are computed under both. As each computation starts with a reset, "page2"
  // is left with the flags of the second one.
  if (status == "page1") {
    MoveStepChecked(dataMgr, "page2_doConst_paperSize", dialogWindow);
    RecomputeFlags(dataMgr);
    MoveStepChecked(dataMgr, "page2_doConst_paperType", dialogWindow);
    RecomputeFlags(dataMgr);
    MoveStepChecked(dataMgr, "page2", dialogWindow);
  } else if (status == "page2") {
    MoveStepChecked(dataMgr, "page3", dialogWindow);
  }
  message.PostRefresh();
  return Base::OnCommand(message);
}

LRESULT CButton_NaviBack::OnCommand(CMsgInfo& message) {
  const std::string status = ReadOption(dataMgr, "NaviStatus");
  if (status == "page2") {
    // Going back sets the step directly, without the constraint handler that Next uses. The flags
    // are computed after the change because the option states they are drawn from can depend on
    // the step.
    dataMgr->SetCurrentOption("NaviStatus", "page1");
    RecomputeFlags(dataMgr);
  } else if (status == "page3") {
    dataMgr->SetCurrentOption("NaviStatus", "page2");
  }
  message.PostRefresh();
  return Base::OnCommand(message);
}

void CButton_NaviBack::ApplyDisplayState() {
  if (GetDisplayState() == kStateDimmed && controlWindow && GetFocus() == controlWindow && dialogWindow) {
    // This comes before the base class applies the dimmed state, because a disabled window that
    // keeps the focus leaves the dialog without keyboard input. Zero with FALSE asks for the next
    // control in tab order.
    SendMessageW(dialogWindow, WM_NEXTDLGCTL, 0, FALSE);
  }
  Base::ApplyDisplayState();
}

// --- Pictures ---------------------------------------------------------------------

LRESULT CBitmapCtrl_MediaType::Update(CMsgInfo&) {
  GetDisplayFlags();
  SubclassWindow();
  ApplyDisplayState();
  if (controlWindow) RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE);
  return 0;
}

// The item name is copied to the base class, not moved, because StepOfItem reads it afterwards.
// The body then places the caption and returns at the first thing it cannot get, leaving the
// caption where it was.
CBitmapCtrl_StatusStep::CBitmapCtrl_StatusStep(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                               std::string item)
    : bases::CBitmapCtrl(owner_info, data_mgr, dialog, item), step(StepOfItem(item)) {
  if (step == 0 || !data_mgr || !dialog) return;
  HWND caption = GetDlgItem(dialog, kStepCaptionItems[step - 1]);
  if (!caption || !controlWindow) return;
  std::u16string layout;
  if (!data_mgr->GetResourceDllName(u"Layout", layout)) return;
  HMODULE module = data_mgr->FindResourceModule(layout, kStepBitmap, RT_BITMAP, 0);
  HBITMAP bitmap = module ? LoadBitmapW(module, MAKEINTRESOURCEW(kStepBitmap)) : nullptr;
  if (!bitmap) return;
  BITMAP size{};
  const bool measured = GetObjectW(bitmap, sizeof size, &size) != 0;
  // The bitmap is loaded just for its size, and deleting it before the next checks keeps their
  // early return from leaking it.
  DeleteObject(bitmap);
  RECT picture{};
  if (!measured || !ItemRect(controlWindow, picture)) return;
  // Example: a bitmap of 100 by 30 gives a caption 79 wide and 30 high, starting 3 to the right of
  // the picture's left edge.
  MoveWindow(caption, picture.left + kCaptionLeftOffset, picture.top, size.bmWidth - kCaptionWidthCut, size.bmHeight,
             FALSE);
}

LRESULT CBitmapCtrl_StatusStep::Update(CMsgInfo&) {
  GetDisplayFlags();
  SubclassWindow();
  if (controlWindow) RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE);
  return 0;
}

bool CBitmapCtrl_StatusStep::PaintBackground(HDC memory, int width, int height) {
  // The first paint's background stays: a cache that is large enough is
  // drawn from without reading the window again.
  if (backgroundDC && backgroundBitmap && backgroundWidth >= width && backgroundHeight >= height) {
    if (width != 0 && height != 0) BitBlt(memory, 0, 0, width, height, backgroundDC, 0, 0, SRCCOPY);
    return true;
  }
  return bases::CBitmapCtrl::PaintBackground(memory, width, height);
}

// --- Texts --------------------------------------------------------------------------

CStaticText_StatusStep::CStaticText_StatusStep(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                               std::string item, std::string layout_name)
    : bases::CStaticText(owner_info, data_mgr, dialog, item, 0, std::move(layout_name)), step(StepOfItem(item)) {
  // Step 0 is ruled out first, since step - 1 would then index before the table; the text stays
  // empty for it.
  if (step != 0 && data_mgr && !data_mgr->GetString(kStepCaptionStrings[step - 1], stepText)) stepText.clear();
}

LRESULT CStaticText_StatusStep::OnInitDialog(CMsgInfo&) {
  if (controlWindow) SetWindowTextW(controlWindow, stepText.c_str());
  // The text has to be set first, because the centring measures what the window holds.
  CenterTextVertically(dialogWindow, controlId);
  return 1;
}

LRESULT CStaticText_StatusStep::Update(CMsgInfo&) {
  CenterTextVertically(dialogWindow, controlId);
  if (controlWindow) RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE);
  return 1;
}

LRESULT CStaticText_StatusStep::OnCtlColor(CMsgInfo& message) {
  HDC dc = reinterpret_cast<HDC>(message.wParam);
  if (dc) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
  }
  // The null brush paints nothing, so the picture beneath shows through. It is a stock object and
  // needs no deletion.
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

CStaticText_NaviInfo::~CStaticText_NaviInfo() {
  if (background) DeleteObject(background);
}

void CStaticText_NaviInfo::MakeBackground() {
  // The check keeps a second initialisation from leaking the first brush.
  if (!background) background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
}

LRESULT CStaticText_NaviInfo::OnCtlColor(CMsgInfo& message) {
  HDC dc = reinterpret_cast<HDC>(message.wParam);
  if (dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
  }
  // This is null until OnInitDialog has called MakeBackground. The receiver does not take over the
  // brush; the destructor deletes it.
  return reinterpret_cast<LRESULT>(background);
}

LRESULT CStaticText_StatusText::OnInitDialog(CMsgInfo&) {
  MakeBackground();
  if (controlId != kStatusTextItem) return 1;
  std::u16string text;
  // The first step's text is set whatever the current step is; Update replaces it with the
  // matching one.
  if (!dataMgr || !dataMgr->GetString(kStatusTextIds[0], text)) text.clear();
  if (controlWindow) SetWindowTextW(controlWindow, text.c_str());
  CenterTextVertically(dialogWindow, controlId);
  return 1;
}

LRESULT CStaticText_StatusText::Update(CMsgInfo&) {
  if (controlId != kStatusTextItem) return 1;
  // An unreadable step reads as none: the text is empty.
  const std::string status = ReadOption(dataMgr, "NaviStatus");
  std::u16string text;
  static constexpr const char* kSteps[] = {"page1", "page2", "page3"};
  for (int i = 0; i < 3; ++i) {
    // The two passing states match none of these names, so the text is empty for them as well.
    if (status == kSteps[i] && !dataMgr->GetString(kStatusTextIds[i], text)) text.clear();
  }
  if (controlWindow) SetWindowTextW(controlWindow, text.c_str());
  return 1;
}

LRESULT CStaticText_GuidanceText::OnInitDialog(CMsgInfo&) {
  MakeBackground();
  if (controlWindow && IsFeatureOption(dataMgr, "NaviStatus", "page1")) {
    ShowWindow(controlWindow, SW_HIDE);
    EnableWindow(controlWindow, FALSE);
  }
  return 1;
}

LRESULT CStaticText_GuidanceText::Update(CMsgInfo&) {
  if (!controlWindow) return 1;
  if (!IsFeatureOption(dataMgr, "NaviStatus", "page3")) {
    ShowWindow(controlWindow, SW_HIDE);
    EnableWindow(controlWindow, FALSE);
    return 1;
  }
  if (controlId == kGuidanceTextItem) {
    std::u16string text;
    if (!dataMgr->GetOptionDisplayNameW("NaviGuidance", ReadOption(dataMgr, "NaviGuidance"), text)) text.clear();
    // The text is set before the item is shown, so that a former guidance does not flash up.
    SetWindowTextW(controlWindow, text.c_str());
  }
  ShowWindow(controlWindow, SW_SHOW);
  EnableWindow(controlWindow, TRUE);
  return 1;
}

}  // namespace Qvpf
