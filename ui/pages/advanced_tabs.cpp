/*
 * Fills two printer-settings tree pages of a property sheet and adds what the general tree page
 * lacks. Each page's LoadTitles first prepares what its lines need (a constraint handler, unit
 * texts, the font table), then calls the base, because lines keep pointers into strings the page
 * holds. On the first page a window hook adds a row of push buttons under the tree and routes
 * their commands; on both it opens the context menu. Most edits are written to the settings at
 * once, but font substitutions wait in their lines until SetResult stores them.
 */
#include "ui/pages/advanced_tabs.h"

#include <algorithm>
#include <list>
#include <stdexcept>

#include "common/printer_info.h"
#include "common/text_fill.h"
#include "common/text_transform.h"
#include "ddm/hvb_handler.h"
#include "features/preconfig_dme.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/prsht.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"
#include "ui/controls/menus.h"
#include "ui/devcaps/font_substitute.h"
#include "ui/dialogcontrols/advanced_button.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/shell/sheet/job_monitor_client.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr int kHide = 10;
constexpr UINT kCopiesUnitString = 8235;
constexpr ULONG_PTR kDocumentOptionIcon = 64066;
constexpr char kContextMenu[] = "MN_AdvancedContextMenu";
constexpr char kAdvancedLayout[] = "TAB_T007_Advanced";
constexpr char kConfigurationLayout[] = "TAB_T008_AdvancedConfiguration";
constexpr char kFontTableNode[] = "ND_T008_TrueTypeFontTable";
// Both values are in dialog units and serve twice: CreateButtons places the row with them and
// OnTreeSetActive shortens the tree by their sum, 7 + 14 = 21 units. Changing one moves both.
constexpr int kButtonHeight = 14;
constexpr int kMargin = 7;
constexpr std::size_t kTreeTitleChars = 255;

// The lines whose push button says "ActSetup".
bool IsOpenItem(const std::string& feature) {
  static const char* const kOpenItems[] = {"OpenMargins",
                                           "OpenMarginShift",
                                           "OpenHalvionSettings",
                                           "OpenTabStockSetup",
                                           "OpenTabStockSetupMargin",
                                           "OpenSpecifyFont",
                                           "OpenOutputOption",
                                           "OpenSeparatorsCovers",
                                           "OpenTransparencySeparators",
                                           "OpenApplyZoomToApplication"};
  return std::find(std::begin(kOpenItems), std::end(kOpenItems), feature) != std::end(kOpenItems);
}

std::string Current(IDataMgr* data_mgr, const std::string& feature) {
  std::string option;
  // A missing manager and a failed read both give an empty string, so callers can compare the
  // result with an option name without a separate error check.
  if (!data_mgr || data_mgr->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

// The feature's display name without accelerator marks; `fallback` when it
// has none.
std::u16string DisplayName(IDataMgr* data_mgr, const std::string& feature, const std::u16string& fallback) {
  std::u16string name;
  // The fallback is returned as it stands; accelerator marks are removed only from a name that was
  // found.
  if (!data_mgr || !data_mgr->GetFeatureDisplayNameW(feature, name) || name.empty()) return fallback;
  return RemoveAccelerator(name);
}

// The service's push button of a page: its first "Button" child that is not
// one of the page hook's own.
HWND ServiceButton(HWND page, const CTreeTabSubClass* hook) {
  for (HWND child = FindWindowExW(page, nullptr, u"Button", nullptr); child;
       child = FindWindowExW(page, child, u"Button", nullptr)) {
    // Without a hook the first "Button" child is taken, which suits a page whose hook creates no
    // buttons.
    if (!hook || !hook->IsOwnButton(child)) return child;
  }
  return nullptr;
}

OPTPARAM EmptyParam() {
  OPTPARAM param{};
  param.cbSize = sizeof(OPTPARAM);
  return param;
}

}  // namespace

// Appends string 4 to the caption of a push-button line. "OpenVersions" and "Defaults" stay bare,
// and so does any caption when the string cannot be read.
std::u16string TreeButtonCaption(IDataMgr* data_mgr, const std::string& feature, const std::u16string& caption) {
  if (feature == "OpenVersions" || feature == "Defaults") return caption;
  std::u16string suffix;
  if (!data_mgr || !data_mgr->GetString(4, suffix)) return caption;
  return caption + suffix;
}

// ---------------------------------------------------------------------------
// The constraint handler

int CCstHandler_Lanterra::GetConstraintKind(const char* feature) {
  // A null name is compared as an empty one, but the base still receives the original pointer. Two
  // names are hidden unconditionally, "UseJobWatcher" only when the monitor library could not be
  // loaded; everything else is left to the base handler.
  const std::string name = feature ? feature : "";
  if (name == "RESDLL" || name == "PageRegion") return kHide;
  if (name == "UseJobWatcher" && !jobMonitorAvailable) return kHide;
  return CCstHandler_Override::GetConstraintKind(feature);
}

// ---------------------------------------------------------------------------
// The page hooks

void CTreeTabSubClass::ShowContextMenu(LPARAM point_value, const std::string& help_layout) {
  if (!data_mgr_) return;
  const std::string topic = data_mgr_->GetLayoutAttrID(help_layout, "*HelpTopic:");
  CContextMenu menu(owner_, data_mgr_, page_, kContextMenu, 1, topic);
  menu.Build();
  // Screen coordinates are signed: a monitor left of the primary one gives negative values.
  // Through short, 0xFFF6 becomes -10; taken as an unsigned word it would be 65526 and the menu
  // would open far away.
  const POINT point{static_cast<short>(LOWORD(point_value)), static_cast<short>(HIWORD(point_value))};
  menu.Show(point);
}

CAdvancedTabSubClass::~CAdvancedTabSubClass() {
  // Each button object is released while its window may still exist, and the window goes after it.
  // The windows are children of the page and may already have been destroyed with it, hence the
  // IsWindow test.
  for (auto& [window, button] : buttons_) {
    button.reset();
    if (IsWindow(window)) DestroyWindow(window);
  }
  buttons_.clear();
}

// Takes position and size in dialog units and turns them into pixels for the page's font. A window
// that cannot be created is left out silently, so callers must not assume that the button exists.
void CAdvancedTabSubClass::AddButton(const std::string& item, int id, int x, int y, int width, int height) {
  RECT rect{x, y, x + width, y + height};
  MapDialogRect(page_, &rect);
  HWND window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, u"Button", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top, page_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!window) return;
  // A control created by hand starts with the system font, so it is given the page's font to match
  // the template's controls.
  SendMessageW(window, WM_SETFONT, SendMessageW(page_, WM_GETFONT, 0, 0), FALSE);
  auto button = std::make_unique<CButton_Advanced>(owner_, data_mgr_, page_, item, layout_);
  button->SetButtonWindow(window, id);
  // The window handle is the key by which WindowProc finds the button that sent a WM_COMMAND.
  buttons_[window] = std::move(button);
}

void CAdvancedTabSubClass::CreateButtons() {
  if (!page_ || !data_mgr_) return;
  std::string oem;
  const bool morvel = data_mgr_->GetCurrentOption("pfsst_OEM", oem) == S_OK && oem == "Morvel";
  // The standard button width in dialog units, and the least width that width_for returns.
  const int a = morvel ? 68 : 50;
  // The page's client size in dialog units.
  RECT client{};
  GetClientRect(page_, &client);
  // MapDialogRect converts only from dialog units to pixels, so 1000 units are mapped to get the
  // ratio for the way back. If they give 1500 pixels, a client 600 pixels wide is 600 * 1000 /
  // 1500 = 400 units.
  RECT unit{0, 0, 1000, 1000};
  MapDialogRect(page_, &unit);
  // Both values are divisors below; a page that cannot map units gets no buttons.
  if (unit.right <= 0 || unit.bottom <= 0) return;
  const int w = static_cast<int>(static_cast<long long>(client.right - client.left) * 1000 / unit.right);
  const int h = static_cast<int>(static_cast<long long>(client.bottom - client.top) * 1000 / unit.bottom);
  // New ids above every child's.
  std::vector<int> ids;
  for (HWND child = GetWindow(page_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    ids.push_back(GetDlgCtrlID(child));
  }
  std::sort(ids.begin(), ids.end());
  // Starting above the highest child id keeps the new buttons from sharing one with the page's
  // controls: with ids 3, 7 and 12 the first new one is 13.
  int next = ids.empty() ? 1 : ids.back() + 1;
  // A caption wider than the button widens it (in dialog units, rounded up).
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(page_, WM_GETFONT, 0, 0));
  auto width_for = [&](const std::string& item, const std::string& feature) {
    std::u16string caption = DisplayName(data_mgr_, feature, std::u16string());
    caption = SelectTextVariant(item, caption);
    // A feature without a caption gets the standard width, with no text to measure.
    if (caption.empty()) return a;
    HDC dc = GetDC(page_);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    if (old) SelectObject(dc, old);
    ReleaseDC(page_, dc);
    const long long pixels = text.right - text.left;
    // Rounding up keeps the last character from being cut. With 1500 pixels per 1000 units, a text
    // of 101 pixels needs 67.3 units and gets 68.
    const int units = static_cast<int>((pixels * 1000 + unit.right - 1) / unit.right);
    return std::max(a, units);
  };
  const int y = h - (kMargin + kButtonHeight);
  AddButton("BTN_T007_Versions", next++, kMargin, y, width_for("BTN_T007_Versions", "OpenVersions"), kButtonHeight);
  if (morvel) {
    const int width = width_for("BTN_T003_InvokeEWS", "InvokeEWS");
    // Placed from the right edge so that its varying width grows to the left. With w = 300 and a =
    // 68, Help starts at 225, Defaults at 153, and this button ends at 149, which leaves gaps of 4
    // units.
    AddButton("BTN_T003_InvokeEWS", next++, w - 2 * a - 15 - width, y, width, kButtonHeight);
  }
  // The id is kept because the button may have to be found again below and disabled.
  const int defaults_id = next++;
  AddButton("BTN_T007_Defaults", defaults_id, w - 2 * a - 11, y, a, kButtonHeight);
  AddButton("BTN_T007_Help", next++, w - a - kMargin, y, a, kButtonHeight);
  for (auto& [window, button] : buttons_) {
    // A button that fails to initialize keeps its window but gets no first update. The others are
    // updated with an empty message so that they show their state before any real message arrives.
    if (!button->Initialize(nullptr)) continue;
    CMsgInfo empty(0, 0, 0, page_);
    button->Update(empty);
  }
  // Runs after the updates so that it has the last word on the enabled state. A missing owner
  // counts as having no permission.
  if (!owner_ || !owner_->HasPermission()) {
    if (HWND defaults = GetDlgItem(page_, defaults_id)) EnableWindow(defaults, FALSE);
  }
}

LRESULT CAdvancedTabSubClass::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CONTEXTMENU) {
    HWND target = reinterpret_cast<HWND>(wparam);
    // For WM_CONTEXTMENU wparam is the window that was clicked. A click on one of the added
    // buttons opens no menu, but the message still ends here.
    if (!IsOwnButton(target)) ShowContextMenu(lparam, kAdvancedLayout);
    return 1;
  }
  if (message == WM_COMMAND) {
    HWND from = reinterpret_cast<HWND>(lparam);
    // Commands from menus and accelerators carry no control handle; they match no button and go on
    // to the base procedure.
    auto it = from ? buttons_.find(from) : buttons_.end();
    if (it != buttons_.end()) {
      CButton_Advanced& button = *it->second;
      CMsgInfo info(message, wparam, lparam, page_);
      std::string oem;
      const bool morvel = data_mgr_ && data_mgr_->GetCurrentOption("pfsst_OEM", oem) == S_OK && oem == "Morvel";
      if (morvel && button.GetItemName() == "BTN_T003_InvokeEWS") {
        // For this OEM the press is carried out by a status button object that lives only for this
        // one command. The focus then returns to the button that was pressed.
        std::unique_ptr<CButton_PrinterStatus> status =
            CreatePrinterStatusButton(owner_, data_mgr_, page_, button.GetItemName(), layout_);
        if (status && status->Initialize(nullptr)) {
          status->OnCommand(info);
          SetFocus(from);
        }
        return 0;
      }
      button.OnCommand(info);
      if (button.GetFeatureName() == "Defaults") {
        // The service reads the restored settings again.
        NMHDR header{};
        header.hwndFrom = page_;
        header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(page_));
        header.code = static_cast<UINT>(PSN_SETACTIVE);
        // The page is told that it became active by calling the base procedure directly with a
        // made-up notification. The call is synchronous, so the header can live on the stack.
        CShellSubClass::WindowProc(window, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
      }
      return 0;
    }
  }
  return CShellSubClass::WindowProc(window, message, wparam, lparam);
}

LRESULT CAdvancedConfigurationTabSubClass::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CONTEXTMENU) {
    ShowContextMenu(lparam, kConfigurationLayout);
    return 1;
  }
  return CShellSubClass::WindowProc(window, message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// The advanced tab

CDspAdvanced::~CDspAdvanced() {
  // The page hook and its buttons go before the handler the lines ask.
  SetWindowSubClass(nullptr);
  // LoadTitles handed out a plain pointer to the object held by lanterra_. It is withdrawn here so
  // that nothing keeps it once that object is gone.
  SetConstraintHandler(nullptr);
}

bool CDspAdvanced::LoadTitles() {
  if (!data_mgr_) return CDspTreeTab::LoadTitles();
  // The library is loaded only to learn whether it is there and is released at once; just the yes
  // or no goes into the handler.
  OrnlibDll* monitor = OrnlibLoader_Init();
  const bool available = monitor != nullptr;
  if (monitor) OrnlibLoader_Uninit(monitor);
  lanterra_ = std::make_unique<CCstHandler_Lanterra>(data_mgr_->GetConstraintHandler(), available);
  // The wrapper is installed only when there is a handler for it to wrap. Like the copies text
  // below, it has to be ready before the base call, which relies on them for the lines.
  if (data_mgr_->GetConstraintHandler()) SetConstraintHandler(lanterra_.get());
  // The copies line shows this text behind its number.
  if (!data_mgr_->GetString(kCopiesUnitString, copies_unit_)) copies_unit_.clear();
  return CDspTreeTab::LoadTitles();
}

OPTTYPE* CDspAdvanced::CreateRangeOptType(const std::string& feature) {
  OPTTYPE* type = CDspTreeTab::CreateRangeOptType(feature);
  if (type && feature == "Copies" && type->Count > 0 && type->pOptParam) {
    // The parameter points into the member string and does not copy it, so copies_unit_ must not
    // be reassigned while lines using this type are alive.
    type->pOptParam[0].pData = copies_unit_.data();
  }
  return type;
}

bool CDspAdvanced::CreateOptItem(const std::string& item, bool include) {
  if (item == "ND_T007_DocumentOption") {
    OPTITEM line = NewItemLine(item);
    // Sel holds an icon id here, not the index of a choice.
    line.Sel = static_cast<LONG>(kDocumentOptionIcon);
    AddOptItem(line);
    std::list<std::string> children;
    data_mgr_->EnumLayout(item, children, true);
    // Children go through this same method, so special nodes below are treated alike. A child that
    // yields no line does not make the heading fail.
    for (const std::string& child : children) CreateOptItem(child, false);
    return true;
  }
  const bool made = CDspTreeTab::CreateOptItem(item, include);
  // The features that the layout places nowhere are added after the base has made this node, so
  // they follow its own lines.
  if (made && item == "ND_T007_Detail") {
    std::list<std::string> features;
    CollectUnplacedFeatures(features);
    AddDetailItems(features);
  }
  return made;
}

// Turns "Halvion" off when it is on but the handler reports interaction as disabled. True means
// that the setting really was changed, so the caller knows that the lines are out of date.
bool CDspAdvanced::CheckHiddenWatermark() {
  if (!IsCurrentOption(data_mgr_, "Halvion", "On")) return false;
  HANDLE printer = owner_ && owner_->Printer() ? owner_->Printer() : data_mgr_->GetPrinterHandle();
  CHvbHandler hvb(printer, data_mgr_->GetDeviceModelMgr());
  if (hvb.IsInteractionEnabled()) return false;
  return data_mgr_->SetCurrentOption("Halvion", "Off") == S_OK;
}

LONG CDspAdvanced::OnTreeSetActive(CPSUICBPARAM* param) {
  if (data_mgr_) data_mgr_->SetCurrentOption("CurrentDisplay", name_);
  // No hook yet means the first activation. This must be asked before the base call, since a hook
  // may exist afterwards.
  const bool first = GetWindowSubClass() == nullptr;
  LONG result = CDspTreeTab::OnTreeSetActive(param);
  HWND page = param ? param->hDlg : nullptr;
  // The tree leaves a strip for the buttons below it.
  if (HWND tree = page ? FindWindowExW(page, nullptr, u"SysTreeView32", nullptr) : nullptr) {
    RECT client{};
    GetClientRect(page, &client);
    RECT frame{};
    GetWindowRect(tree, &frame);
    POINT origin{frame.left, frame.top};
    ScreenToClient(page, &origin);
    RECT strip{0, 0, 0, kMargin + kButtonHeight};
    MapDialogRect(page, &strip);
    // The tree's left and top offsets are repeated on the right and bottom: a client 400 pixels
    // wide with the tree at 10 gives 380. As the size comes from the client area and not from the
    // tree's present size, repeated activations do not shrink it further.
    const int width = (client.right - client.left) - 2 * origin.x;
    const int height = (client.bottom - client.top) - 2 * origin.y - strip.bottom;
    if (width > 0 && height > 0) MoveWindow(tree, origin.x, origin.y, width, height, TRUE);
  }
  // The order of the tests matters: the lines are refreshed only after the check has changed the
  // setting, and the result is replaced only when the refresh reports success.
  if (first && page && CheckHiddenWatermark() && RefreshItems()) result = CPSUICB_ACTION_OPTIF_CHANGED;
  return result;
}

std::unique_ptr<CShellSubClass> CDspAdvanced::CreateWindowSubClass(HWND page) {
  auto hook = std::make_unique<CAdvancedTabSubClass>(owner_, data_mgr_, name_, page);
  // The buttons are made before the hook is attached, so its button map is filled when the first
  // messages come through it.
  hook->CreateButtons();
  hook->Attach(page);
  return hook;
}

void CDspAdvanced::AppendActionLabel(CPSUICBPARAM* param) {
  OPTITEM* line = param ? param->pCurItem : nullptr;
  CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (!info || !line->pOptType || line->pOptType->Type != TVOT_PUSHBUTTON) {
    CDspTreeTab::AppendActionLabel(param);
    return;
  }
  const std::u16string caption =
      IsOpenItem(info->feature) ? DisplayName(data_mgr_, "ActSetup", info->display_name) : info->display_name;
  HWND page = param->hDlg ? param->hDlg : PageWindow();
  // The added buttons are of class "Button" too, so the hook is passed along to have them skipped.
  // Without a button to attach, the label text is still set below.
  if (HWND button = page ? ServiceButton(page, dynamic_cast<CTreeTabSubClass*>(GetWindowSubClass())) : nullptr) {
    button_.Attach(button);
  }
  button_.Label() = info->feature == "Help" ? caption : TreeButtonCaption(data_mgr_, info->feature, caption);
}

// Returns 0 when the current option has no dialog. That is neither IDOK nor IDCANCEL, so the
// callers neither undo nor confirm anything.
INT_PTR CDspAdvanced::OpenOffsetStackingDialog(HWND page) {
  const std::string option = Current(data_mgr_, "OffsetStacking");
  if (option == "OffsetPerPage") return OpenItemDialog("DLG_D043_SpecifyPage", page);
  if (option == "OffsetPerCollate") return OpenItemDialog("DLG_D044_SpecifyCollate", page);
  return 0;
}

LONG CDspAdvanced::ApplyItemValue(CPSUICBPARAM* param) {
  // The base goes first because the code below reads the settings back: the stacking dialog is
  // chosen by the option just picked.
  CDspTreeTab::ApplyItemValue(param);
  OPTITEM* line = param ? param->pCurItem : nullptr;
  const CTreeItemInfo* info = line ? Info(*line) : nullptr;
  const std::string feature = info ? info->feature : std::string();
  if (feature == "OffsetStacking") {
    if (OpenOffsetStackingDialog(param->hDlg) == IDCANCEL) {
      std::vector<std::string> options;
      // Cancelling the dialog also takes back the choice that opened it. OldSel is used as an
      // index into the option names, so 1 restores the second name; a value outside the list
      // restores nothing.
      if (data_mgr_->GetOptionNames(feature, options, 0) == S_OK && param->OldSel >= 0 &&
          static_cast<std::size_t>(param->OldSel) < options.size()) {
        data_mgr_->SetCurrentOption(feature, options[static_cast<std::size_t>(param->OldSel)]);
      }
      RefreshItems();
    }
  } else if (feature == "PaperTraySelectionMethod" && Current(data_mgr_, "PDLKind") != "PS") {
    // The starting value only has to differ from 3, so that without an owner the input bin is left
    // alone.
    DWORD host = 10;
    if (owner_) {
      owner_->SetHostWindow(param->hDlg);
      host = owner_->GetHostContext(param->hDlg);
    }
    if (host == 3 && Current(data_mgr_, "DefaultSource") == "FormSource" &&
        Current(data_mgr_, "PaperTraySelectionMethod") == "Application") {
      data_mgr_->SetCurrentOption("InputBin", "Auto");
    }
  }
  return CPSUICB_ACTION_REINIT_ITEMS;
}

void CDspAdvanced::RunItemAction(CPSUICBPARAM* param) {
  OPTITEM* line = param ? param->pCurItem : nullptr;
  const CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (info && info->feature == "OffsetStacking" && OpenOffsetStackingDialog(param->hDlg) == IDOK) {
    // OK in the dialog tells the sheet that the page has changed, which enables its Apply button.
    // Any other result goes on to the base action.
    SendMessageW(GetParent(param->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
    return;
  }
  CDspTreeTab::RunItemAction(param);
}

// ---------------------------------------------------------------------------
// The advanced configuration tab

CDspAdvancedConfiguration::~CDspAdvancedConfiguration() { SetWindowSubClass(nullptr); }

bool CDspAdvancedConfiguration::LoadTitles() {
  // Everything is emptied first so that a second load does not keep line numbers or texts of the
  // previous one.
  units_.clear();
  substitutes_.clear();
  truetype_.clear();
  font_lines_.clear();
  if (!data_mgr_) return CDspTreeTab::LoadTitles();
  HANDLE printer = owner_ && owner_->Printer() ? owner_->Printer() : data_mgr_->GetPrinterHandle();
  // The display switch of the pre-configuration, before the lines that its
  // rules show or hide are made.
  const std::u16string config = FindDependentFile(data_mgr_->GetPrinterHandle(), u".cfg");
  // No file means no data, which counts as emulation off. The structure is freed once its flag has
  // been read; only the boolean is used later.
  PreConfigDmeData* dme = config.empty() ? nullptr : LoadPreConfigDmeSection(config, 1);
  const bool emulation = dme && dme->section_present == 1;
  if (dme) FreePreConfigDmeData(dme);
  data_mgr_->SetCurrentOption("DevmodeEmulationDisplaySwitch", emulation ? "True" : "False");
  auto unit = [this](UINT id) {
    std::u16string text;
    if (!data_mgr_->GetString(id, text)) text.clear();
    return text;
  };
  units_["UsedPSMemory"] = unit(35230);
  units_["JobTimeOut"] = unit(35231);
  units_["WaitTimeOut"] = units_["JobTimeOut"];
  units_["MinFontSizeAsOutline"] = unit(35232);
  units_["MaxFontSizeAsBitmap"] = units_["MinFontSizeAsOutline"];
  // The font table is loaded before the base call because the font lines and their current choices
  // are read from it.
  fonts_ = CreateFontSubstitute(data_mgr_, printer);
  if (fonts_) fonts_->Load();
  const bool loaded = CDspTreeTab::LoadTitles();
  // The tree's title names the printer.
  const std::u16string printer_name = owner_ ? owner_->PrinterName() : std::u16string();
  // The insert is filled after the base call, which supplies the title text; the result is then
  // cut to 255 characters.
  items_title_ = FillTextInserts(items_title_, {printer_name});
  if (items_title_.size() > kTreeTitleChars) items_title_.resize(kTreeTitleChars);
  return loaded;
}

OPTTYPE* CDspAdvancedConfiguration::CreateRangeOptType(const std::string& feature) {
  OPTTYPE* type = CDspTreeTab::CreateRangeOptType(feature);
  auto it = units_.find(feature);
  // As with the copies text, the type points into the string kept in units_, so that entry must
  // outlive the lines.
  if (type && it != units_.end() && type->Count > 0 && type->pOptParam) type->pOptParam[0].pData = it->second.data();
  return type;
}

bool CDspAdvancedConfiguration::CreateOptItem(const std::string& item, bool include) {
  const std::size_t before = items_.size();
  const bool made = CDspTreeTab::CreateOptItem(item, include);
  // The count taken before the base call is the index of the node's own line, if one was added.
  // The size test avoids indexing past the end when the base reports success without adding a
  // line.
  if (made && item == kFontTableNode && before < items_.size()) {
    items_[before].Flags |= OPTIF_COLLAPSE;
    AddTrueTypeFontItems(item);
  }
  return made;
}

// Returns 0 both for the first entry and for a font with no known substitute. The index is used
// with lists built from substitutes_, so both lists must have the same order.
LONG CDspAdvancedConfiguration::CurrentSubstituteIndex(const std::u16string& font) {
  if (!fonts_) return 0;
  std::u16string name;
  if (FAILED(fonts_->GetSubstitute(font, name)) || name.empty()) return 0;
  std::vector<std::u16string> list;
  fonts_->GetSubstituteFontList(list);
  auto it = std::find(list.begin(), list.end(), name);
  return it == list.end() ? 0 : static_cast<LONG>(it - list.begin());
}

OPTTYPE* CDspAdvancedConfiguration::CreateFontOptType() {
  // The list is read once and then kept, because every font line's parameters point into its
  // strings; changing it later would leave them dangling.
  if (substitutes_.empty() && fonts_) fonts_->GetSubstituteFontList(substitutes_);
  auto params = std::make_unique<OPTPARAM[]>(substitutes_.size());
  for (std::size_t i = 0; i < substitutes_.size(); ++i) {
    params[i] = EmptyParam();
    params[i].pData = substitutes_[i].data();
  }
  return KeepOptType(TVOT_COMBOBOX, static_cast<WORD>(substitutes_.size()), std::move(params));
}

void CDspAdvancedConfiguration::AddTrueTypeFontItems(const std::string& node) {
  if (!fonts_) return;
  if (truetype_.empty()) fonts_->GetTrueTypeFontList(truetype_);
  const DWORD level = data_mgr_->GetLayoutLevel(node);
  for (std::size_t i = 0; i < truetype_.size(); ++i) {
    OPTITEM line{};
    line.cbSize = sizeof(OPTITEM);
    // Layout levels are lowered by one for the tree, and 0 stays 0 so that the unsigned value
    // cannot wrap: level 3 becomes 2.
    line.Level = static_cast<BYTE>(level >= 1 ? level - 1 : 0);
    line.Flags = OPTIF_CALLBACK;
    // This id marks a line that has no CTreeItemInfo; ApplyItemValue recognises font lines by that
    // pair.
    line.UserItemID = kFontItemId;
    line.pName = truetype_[i].data();
    line.pOptType = CreateFontOptType();
    line.Sel = CurrentSubstituteIndex(truetype_[i]);
    AddOptItem(line);
    font_lines_[items_.size() - 1] = i;
  }
}

LONG CDspAdvancedConfiguration::ApplyItemValue(CPSUICBPARAM* param) {
  OPTITEM* line = param ? param->pCurItem : nullptr;
  if (!line) return CPSUICB_ACTION_NONE;
  const CTreeItemInfo* info = Info(*line);
  // A font line is written when the sheet applies.
  if (!info && line->UserItemID == kFontItemId) return CPSUICB_ACTION_NONE;
  if (info && info->feature == "UsedPSMemory") {
    // The number is stored as decimal text, so a Sel of 4096 is written as "4096" before the base
    // handles the line.
    data_mgr_->SetCurrentOption("UsedPSMemory", std::to_string(line->Sel));
  }
  return CDspTreeTab::ApplyItemValue(param);
}

LONG CDspAdvancedConfiguration::SetResult(CPSUICBPARAM* param) {
  // A sheet that may not change the printer's settings stores no table.
  if (fonts_ && owner_ && owner_->HasPermission()) {
    for (const auto& [line_index, font_index] : font_lines_) {
      const OPTITEM& line = items_[line_index];
      // The service sets this flag once the user has changed a line. Untouched lines are skipped,
      // so a displayed 0 that only means "no substitute" is not written as the first font.
      if (!(line.Flags & OPTIF_CHANGEONCE)) continue;
      if (line.Sel >= 0 && static_cast<std::size_t>(line.Sel) < substitutes_.size()) {
        fonts_->SetSubstitute(truetype_[font_index], substitutes_[static_cast<std::size_t>(line.Sel)]);
      }
    }
    // Saving does not depend on a changed line, because RestoreDefaults may have altered the table
    // itself.
    fonts_->Save();
  }
  return CDspTreeTab::SetResult(param);
}

LONG CDspAdvancedConfiguration::RestoreDefaults() {
  if (fonts_) {
    // The object holds the default table now.  Reading the stored table
    // again would bring back the entries that the defaults dropped (the
    // defaults are stored only when they hold an entry), so the defaults
    // stay as they are until the sheet applies.
    fonts_->ResetToDefault();
    for (const auto& [line_index, font_index] : font_lines_) {
      OPTITEM& line = items_[line_index];
      line.Sel = CurrentSubstituteIndex(truetype_[font_index]);
      // Marks the line as changed by the program so that the service shows the new selection.
      line.Flags |= OPTIF_CHANGED;
    }
  }
  const LONG restored = CDspTreeTab::RestoreDefaults();
  // With font lines present the result is 1 whatever the base restored, since their selections
  // were reset here without its knowledge.
  return font_lines_.empty() ? restored : 1;
}

DWORD CDspAdvancedConfiguration::ReadOnlyItemFlags(const std::string& name, int kind, int type) {
  // Settings kept outside the printer's shared settings stay the user's own.
  if (kind < 7 && !name.empty() && FirstValue(name, "*OEMDataType:") == "EXTERNAL") return 0;
  return CDspTreeTab::ReadOnlyItemFlags(name, kind, type);
}

void CDspAdvancedConfiguration::AppendActionLabel(CPSUICBPARAM* param) {
  OPTITEM* line = param ? param->pCurItem : nullptr;
  CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (!info || !line->pOptType || line->pOptType->Type != TVOT_PUSHBUTTON) {
    CDspTreeTab::AppendActionLabel(param);
    return;
  }
  const std::u16string caption = info->feature == "OpenCustomPaperSize"
                                     ? DisplayName(data_mgr_, "ActSetup", info->display_name)
                                     : info->display_name;
  HWND page = param->hDlg ? param->hDlg : PageWindow();
  // No hook is passed because this page's hook adds no buttons, so the first one found is the
  // service's.
  if (HWND button = page ? ServiceButton(page, nullptr) : nullptr) button_.Attach(button);
  button_.Label() = TreeButtonCaption(data_mgr_, info->feature, caption);
}

std::unique_ptr<CShellSubClass> CDspAdvancedConfiguration::CreateWindowSubClass(HWND page) {
  auto hook = std::make_unique<CAdvancedConfigurationTabSubClass>(owner_, data_mgr_, name_, page);
  hook->Attach(page);
  return hook;
}

}  // namespace Qvpf
