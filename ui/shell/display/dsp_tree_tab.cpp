/*
 * Builds a tree page from layout data, has the common property-sheet service show it, and keeps
 * its lines in step with the stored options. LoadTitles finds the tree root, loads settings and
 * builds OPTITEM lines, each tied through UserData to a CTreeItemInfo record; Create hands them to
 * the service. The service then drives the page through Callback: changes go to the data manager,
 * and RefreshItems copies values and constraint states back. Lines hold raw pointers into storage
 * the page owns, so that storage must stay in place while the page exists.
 */
#include "ui/shell/display/dsp_tree_tab.h"

#include <algorithm>

#include "common/number_text.h"
#include "common/text_transform.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "platform/htmlhelp.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/prsht.h"
#include "platform/user.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/sheet/host_context.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr DWORD kLayoutTypeTree = 29;
constexpr DWORD kLayoutTypeNode = 30;
constexpr DWORD kLayoutTypeSubNode = 31;
constexpr ULONG_PTR kHeadingIcon = 64077;
constexpr ULONG_PTR kOptionIcon = 64072;
constexpr ULONG_PTR kStopIcon = 64002;
constexpr UINT kSeparatorString = 64710;
constexpr int kServicePushButton = 0x2001;
// Window property that leads the shared window procedure back to its CShellSubClass object.
constexpr WCHAR kSubClassProperty[] = u"QvpfSubClassInfo";

TreeContextMenuMaker& ContextMenuMaker() {
  // Allocated on first use and never freed, so the hook can still be reached while static objects
  // are being destroyed.
  static TreeContextMenuMaker* maker = new TreeContextMenuMaker;
  return *maker;
}
HelpLauncher& InstalledHelpLauncher() {
  static HelpLauncher* launcher = new HelpLauncher;
  return *launcher;
}
// After this reset LaunchHelp falls back to HtmlHelpW and AttachTreeView makes no context menu
// until new hooks are set.
const plat::ResetRegistration kTreeHooksReset("ui.shell.tree_hooks", plat::ResetRank::kCaches, [] {
  ContextMenuMaker() = nullptr;
  InstalledHelpLauncher() = nullptr;
});

bool IsOnOrTrue(const std::string& option) { return option == "On" || option == "True"; }
bool IsOffOrFalse(const std::string& option) { return option == "Off" || option == "False"; }

// The help path of the driver's help file and a topic ("file.chm::topic").
std::u16string HelpPath(CSystemUIInfo* owner, const std::string& topic, bool topic_required) {
  std::u16string file;
  if (!owner || !owner->GetHelpFileName(file) || file.empty()) return {};
  // Without a topic the caller chooses: an empty path, which LaunchHelp ignores, or the help file
  // alone.
  if (topic.empty()) return topic_required ? std::u16string() : file;
  return file + u"::" + std::u16string(topic.begin(), topic.end());
}

}  // namespace

void SetTreeContextMenuMaker(TreeContextMenuMaker maker) { ContextMenuMaker() = std::move(maker); }
void SetHelpLauncher(HelpLauncher launcher) { InstalledHelpLauncher() = std::move(launcher); }

void LaunchHelp(HWND parent, const std::u16string& path) {
  if (path.empty()) return;
  // An installed launcher replaces the HtmlHelpW call entirely.
  if (InstalledHelpLauncher()) {
    InstalledHelpLauncher()(parent, path);
  } else {
    HtmlHelpW(parent, path.c_str(), HH_DISPLAY_TOPIC, 0);
  }
}

// ---------------------------------------------------------------------------
// Subclasses

CShellSubClass::~CShellSubClass() { Detach(); }

bool CShellSubClass::Attach(HWND window) {
  // Attaching again to the same window must change nothing: a second swap would store Procedure
  // itself as previous_, and WindowProc would then call itself without end.
  if (!window || window_ == window) return window != nullptr;
  Detach();
  // The property is set before the procedure is swapped, so the first message that reaches
  // Procedure already finds its object. If it cannot be set, the window stays untouched.
  if (!SetPropW(window, kSubClassProperty, reinterpret_cast<HANDLE>(this))) return false;
  window_ = window;
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CShellSubClass::Procedure)));
  return true;
}

void CShellSubClass::Detach() {
  if (!window_) return;
  // The old procedure goes back only while this one is still on top. If another subclass was
  // installed later, writing here would cut that one out of the chain.
  if (IsWindow(window_) &&
      GetWindowLongPtrW(window_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CShellSubClass::Procedure)) {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  }
  if (IsWindow(window_)) RemovePropW(window_, kSubClassProperty);
  window_ = nullptr;
  previous_ = nullptr;
}

LRESULT CShellSubClass::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // CallWindowProcW is needed rather than a direct call, since the stored value may be a handle
  // that stands for a procedure of the other character set.
  if (previous_) return CallWindowProcW(previous_, window, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK CShellSubClass::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CShellSubClass*>(GetPropW(window, kSubClassProperty));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  // The handler runs before Detach because Detach clears previous_, and WM_NCDESTROY, the last
  // message of a window, must still reach the original procedure.
  const LRESULT result = self->WindowProc(window, message, wparam, lparam);
  // The window goes: it keeps its own procedure and loses the property.
  if (message == WM_NCDESTROY) self->Detach();
  return result;
}

LRESULT CTreeViewSubClass::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_RBUTTONDOWN:
      // Swallowed, so the tree's own right-button handling does not run; the menu comes from
      // WM_CONTEXTMENU.
      return 0;
    case WM_CONTEXTMENU:
      if (menu_) {
        // Screen coordinates are negative on a monitor left of or above the primary one, so each
        // half is read as signed: 0xFFF6 gives -10, not 65526. A menu opened from the keyboard
        // arrives as -1, -1.
        const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        menu_->Show(point);
      }
      return 0;
    case WM_HELP:
      if (!help_path_.empty()) LaunchHelp(window, help_path_);
      // Answered even when there is no help path, because the default handling would pass the
      // request on to the parent window.
      return 1;
    case WM_DESTROY:
      // The menu is released while the window handle is still valid, before the original procedure
      // handles the destruction.
      menu_.reset();
      CShellSubClass::WindowProc(window, message, wparam, lparam);
      return 0;
    default:
      return CShellSubClass::WindowProc(window, message, wparam, lparam);
  }
}

LRESULT CButtonSubClass::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETTEXT:
      // A non-empty label replaces whatever text is being set, so the service's own caption does
      // not reach the button. An empty label lets the text through.
      if (!label_.empty()) lparam = reinterpret_cast<LPARAM>(label_.c_str());
      break;
    case WM_WINDOWPOSCHANGING: {
      auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
      // The button is measured when it is about to be shown, and grown if its label would not fit.
      // Without a label its size is left alone.
      if (position && (position->flags & SWP_SHOWWINDOW) && !label_.empty()) {
        HDC dc = GetDC(window);
        // The label is measured in the button's own font. With a null font the selection fails,
        // the device context keeps its default font and there is nothing to restore afterwards.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        RECT text{0, 0, 0, 0};
        DrawTextW(dc, label_.c_str(), static_cast<int>(label_.size()), &text, DT_CALCRECT);
        if (old) SelectObject(dc, old);
        ReleaseDC(window, dc);
        RECT current{};
        GetWindowRect(window, &current);
        // With SWP_NOSIZE the cx and cy fields carry no meaning, so the present window size stands
        // in for them.
        const int width = (position->flags & SWP_NOSIZE) ? current.right - current.left : position->cx;
        const int height = (position->flags & SWP_NOSIZE) ? current.bottom - current.top : position->cy;
        const int needed_width = text.right - text.left;
        const int needed_height = text.bottom - text.top + 5;
        // The button only grows. At 75 by 23 with a text of 90 by 16, the needed size is 90 by 21,
        // so it becomes 90 by 23. SWP_NOSIZE must then be cleared, or the new size would be
        // ignored.
        if (width < needed_width || height < needed_height) {
          position->cx = std::max(width, needed_width);
          position->cy = std::max(height, needed_height);
          position->flags &= ~static_cast<UINT>(SWP_NOSIZE);
          position->flags |= SWP_FRAMECHANGED;
        }
      }
      break;
    }
    case WM_SIZE: {
      // The SetWindowPos below can raise WM_SIZE again, and this flag stops the recursion. It is
      // shared by the buttons of one thread, not held for each button.
      static thread_local bool sizing = false;
      if (!sizing) {
        sizing = true;
        RECT client{};
        GetClientRect(window, &client);
        // SWP_SHOWWINDOW matters here: it sends the button through the WM_WINDOWPOSCHANGING
        // branch, where the label is measured again after a resize.
        SetWindowPos(window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
        sizing = false;
      }
      break;
    }
    case WM_DESTROY:
      label_.clear();
      break;
    default:
      break;
  }
  return CShellSubClass::WindowProc(window, message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// The page

CDspTreeTab::CDspTreeTab(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspBase(owner, data_mgr, std::move(name), editable),
      handler_(data_mgr ? data_mgr->GetConstraintHandler() : nullptr) {}

CDspTreeTab::~CDspTreeTab() {
  // The windows can outlive this object, so their procedures are put back before the subclass
  // objects they would call are destroyed.
  if (window_subclass_) window_subclass_->Detach();
  window_subclass_.reset();
  tree_view_.Detach();
  button_.Detach();
}

// Returns an empty string when there is no manager, the read fails or the attribute has no values;
// callers take empty as "not set".
std::string CDspTreeTab::FirstValue(const std::string& feature, const std::string& attribute) {
  std::vector<std::string> values;
  if (!data_mgr_ || data_mgr_->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return {};
  return values.front();
}

// Splits the "*Action:" attribute into the action, which is returned, and its target, the second
// value. For "OpenDialog" the target is the dialog's name. The target is left untouched when the
// feature is empty or has no action. Needs data_mgr_.
std::string CDspTreeTab::ActionOf(const std::string& feature, std::string* target) {
  std::vector<std::string> values;
  if (feature.empty() || data_mgr_->GetFeatureAttribute(feature, "*Action:", values) != S_OK || values.empty()) {
    return {};
  }
  if (target) *target = values.size() > 1 ? values[1] : std::string();
  return values.front();
}

int CDspTreeTab::ConstraintKind(const std::string& feature) {
  // A line without a feature counts as unconstrained: 0 is the kind for which UpdateItemState
  // clears the disabled and hidden flags.
  if (feature.empty()) return 0;
  return handler_ ? handler_->GetConstraintKind(feature.c_str()) : data_mgr_->GetConstraintKind(feature.c_str());
}

// Takes the first tree in the page's layout. If there is none, tree_name_ keeps its value, and
// while that is empty BuildItems adds no lines.
void CDspTreeTab::FindTreeRoot() {
  std::list<std::string> items;
  const CLayoutQuery layout(data_mgr_);
  layout.EnumLayout(name_, items, true);
  for (const std::string& item : items) {
    if (layout.GetLayoutTypeID(item) == kLayoutTypeTree) {
      tree_name_ = item;
      return;
    }
  }
}

bool CDspTreeTab::LoadTitles() {
  if (!data_mgr_) return true;
  FindTreeRoot();
  auto title_of = [this](const std::string& element, std::u16string& out) {
    std::u16string libraries;
    DWORD id = 0;
    // An element without a usable resource leaves the title as it was; a resource that fails to
    // load clears it.
    if (CLayoutQuery(data_mgr_).GetLayoutResource(element, "Name", libraries, id) && id != 0 &&
        !data_mgr_->LoadResourceString(libraries, id, out)) {
      out.clear();
    }
  };
  title_of(name_, tab_title_);
  caller_name_.clear();
  if (!tree_name_.empty()) title_of(tree_name_, items_title_);
  // Settings are loaded before the lines are built, because BuildItems ends with RefreshItems,
  // which reads the current options into them.
  data_mgr_->LoadSettings(data_mgr_->GetPrinterHandle(), static_cast<SettingsKind>(0), false, true);
  BuildItems();
  return true;
}

void CDspTreeTab::BuildItems() {
  if (tree_name_.empty()) return;
  std::list<std::string> items;
  CLayoutQuery(data_mgr_).EnumLayout(tree_name_, items, true);
  // At the top only layout nodes are accepted; CreateOptItem walks down to their children itself.
  for (const std::string& item : items) CreateOptItem(item, false);
  RefreshItems();
}

// Gathers what a line shows and changes: its feature, option names and optional extension. infos_
// owns the record through a pointer, so its address stays the same when further records are added,
// which UserData and the text pointers rely on.
CTreeItemInfo* CDspTreeTab::CreateItemInfo(const std::string& item) {
  auto info = std::make_unique<CTreeItemInfo>();
  std::string feature;
  if (data_mgr_->GetLayoutFeature(item, feature) && !feature.empty()) {
    info->feature = feature;
    std::u16string name;
    // A feature without a display name is shown under its raw feature name.
    if (!data_mgr_->GetFeatureDisplayNameW(feature, name)) name.assign(feature.begin(), feature.end());
    info->display_name = SelectTextVariant(item, RemoveAccelerator(name));
    if (data_mgr_->GetOptionNames(feature, info->options, 0) != S_OK) info->options.clear();
    std::list<std::string> children;
    data_mgr_->EnumLayout(item, children, true);
    std::string extension;
    // Only the first child is considered, and only if it is a sub-node bound to a feature. That
    // feature becomes the line's extension, a check box or button beside the option, instead of a
    // line of its own.
    if (!children.empty() && data_mgr_->GetLayoutTypeID(children.front()) == kLayoutTypeSubNode &&
        data_mgr_->GetLayoutFeature(children.front(), extension) && !extension.empty()) {
      info->extension_feature = extension;
      if (!data_mgr_->GetFeatureDisplayNameW(extension, info->extension_name)) {
        info->extension_name.assign(extension.begin(), extension.end());
      }
      info->extension_name = RemoveAccelerator(info->extension_name);
    }
  } else {
    // A heading has no feature and takes its text from the layout's "Name" resource. The text
    // stays empty if that cannot be loaded.
    std::u16string libraries;
    DWORD id = 0;
    if (data_mgr_->GetLayoutResource(item, "Name", libraries, id) && id != 0) {
      data_mgr_->LoadResourceString(libraries, id, info->display_name);
    }
  }
  infos_.push_back(std::move(info));
  return infos_.back().get();
}

OPTITEM CDspTreeTab::NewItemLine(const std::string& item) {
  OPTITEM line{};
  line.cbSize = sizeof(OPTITEM);
  const DWORD level = data_mgr_->GetLayoutLevel(item);
  // Tree lines start at level 0 while the layout's nodes start deeper: layout level 3 becomes 1,
  // and levels 0 to 2 all become 0, so the subtraction cannot wrap.
  line.Level = static_cast<BYTE>(level >= 2 ? level - 2 : 0);
  line.Flags = OPTIF_CALLBACK;
  CTreeItemInfo* info = CreateItemInfo(item);
  line.UserData = reinterpret_cast<ULONG_PTR>(info);
  // The line borrows this buffer, so display_name must not be reassigned once the line exists.
  line.pName = info->display_name.data();
  return line;
}

// Adds a line for the item and then its subtree. A false return means that the item and everything
// below it were skipped. With include set, the layout type is not checked, which is how sub-nodes
// can get lines of their own.
bool CDspTreeTab::CreateOptItem(const std::string& item, bool include) {
  if (!include && data_mgr_->GetLayoutTypeID(item) != kLayoutTypeNode) return false;
  std::string feature;
  const bool bound = data_mgr_->GetLayoutFeature(item, feature) && !feature.empty();
  if (bound) {
    std::list<std::string> known;
    // A feature the model does not know gets no line. The test applies only if the list was read
    // and is not empty; otherwise the feature is accepted.
    if (data_mgr_->GetFeatureNameList(known) == S_OK && !known.empty() &&
        std::find(known.begin(), known.end(), feature) == known.end()) {
      return false;
    }
  }
  OPTITEM line = NewItemLine(item);
  CTreeItemInfo* info = reinterpret_cast<CTreeItemInfo*>(line.UserData);
  bool children_included = include;
  if (bound) {
    line.pOptType = CreateOptType(feature, *info);
    if (!info->extension_feature.empty()) {
      // An extension without an action is a plain on/off value and becomes a check box. With an
      // action it becomes a push button, unless the feature is locked; then the extension is
      // dropped and the children are added as separate lines.
      if (ActionOf(info->extension_feature).empty()) {
        line.pExtChkBox = CreateExtCheckBox(*info);
      } else if (IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
                 manager && CCustomizeInfo(manager).IsLocked(feature)) {
        info->extension_feature.clear();
        info->extension_name.clear();
        children_included = true;
      } else {
        line.pExtPush = CreateExtPush(*info);
        // The check box and push button pointers share one union in OPTITEM, and this flag tells
        // the service which of them is set.
        line.Flags |= OPTIF_EXT_IS_EXTPUSH;
      }
    }
  } else {
    // A heading has no option type and so no selection; the field holds its icon instead.
    line.Sel = static_cast<LONG>(kHeadingIcon);
  }
  // The parent goes in before its children because the service reads nesting from line order and
  // level.
  AddOptItem(line);
  std::list<std::string> children;
  data_mgr_->EnumLayout(item, children, true);
  for (const std::string& child : children) CreateOptItem(child, children_included);
  return true;
}

OPTTYPE* CDspTreeTab::CreateOptType(const std::string& feature, CTreeItemInfo& info) {
  switch (data_mgr_->GetFeatureInputType(feature)) {
    case TVOT_UDARROW:
      return CreateRangeOptType(feature);
    case TVOT_COMBOBOX:
      return CreateListOptType(feature, info);
    case TVOT_PUSHBUTTON:
      return CreatePushOptType();
    default:
      // With no option type the line shows its name only, and ReadSel leaves it out of value
      // updates.
      return nullptr;
  }
}

namespace {

OPTPARAM EmptyParam() {
  OPTPARAM param{};
  param.cbSize = sizeof(OPTPARAM);
  return param;
}

}  // namespace

OPTTYPE* CDspTreeTab::KeepOptType(BYTE type_code, WORD count, std::unique_ptr<OPTPARAM[]> params) {
  auto type = std::make_unique<OPTTYPE>();
  *type = OPTTYPE{};
  type->cbSize = sizeof(OPTTYPE);
  type->Type = type_code;
  type->Count = count;
  // The address is taken before the array moves into params_. Moving a unique_ptr does not move
  // the array, so the pointer stays good, and the page owns both parts from here on.
  type->pOptParam = params.get();
  params_.push_back(std::move(params));
  types_.push_back(std::move(type));
  return types_.back().get();
}

OPTTYPE* CDspTreeTab::CreateListOptType(const std::string& feature, CTreeItemInfo& info) {
  if (info.options.empty()) return nullptr;
  // The names are all collected before a pointer to one is taken. Growing the vector moves its
  // strings, and short ones keep their text inside the string object, so an earlier pointer would
  // go stale.
  info.option_names.clear();
  for (const std::string& option : info.options) {
    std::u16string name;
    if (!data_mgr_->GetOptionDisplayNameW(feature, option, name)) name.assign(option.begin(), option.end());
    info.option_names.push_back(RemoveAccelerator(name));
  }
  auto params = std::make_unique<OPTPARAM[]>(info.options.size());
  for (std::size_t i = 0; i < info.options.size(); ++i) {
    params[i] = EmptyParam();
    params[i].pData = info.option_names[i].data();
  }
  // Parameters follow the order of info.options, so the selected index can be turned back into an
  // option name in ApplyItemValue.
  return KeepOptType(TVOT_COMBOBOX, static_cast<WORD>(info.options.size()), std::move(params));
}

OPTTYPE* CDspTreeTab::CreateRangeOptType(const std::string& feature) {
  LONG minimum = 0, maximum = 0;
  ParseSignedDecimal(FirstValue(feature, "*MinValue:"), &minimum);
  ParseSignedDecimal(FirstValue(feature, "*MaxValue:"), &maximum);
  auto params = std::make_unique<OPTPARAM[]>(2);
  params[0] = EmptyParam();
  // texts_ owns the string, so pData stays valid after this method returns.
  texts_.push_back(std::make_unique<std::u16string>());
  params[0].pData = texts_.back()->data();
  params[1] = EmptyParam();
  // An up-down type keeps its range in the second parameter, the minimum in IconID and the maximum
  // in lParam. Values of 1 and 999 are stored as IconID 1 and lParam 999.
  params[1].IconID = static_cast<ULONG_PTR>(minimum);
  params[1].lParam = maximum;
  return KeepOptType(TVOT_UDARROW, 2, std::move(params));
}

OPTTYPE* CDspTreeTab::CreatePushOptType() {
  auto params = std::make_unique<OPTPARAM[]>(1);
  params[0] = EmptyParam();
  params[0].Style = PUSHBUTTON_TYPE_CALLBACK;
  // With the callback style, pData holds a function address instead of text. Presses come back
  // through Callback with the push-button reason.
  params[0].pData = reinterpret_cast<LPWSTR>(&CDspTreeTab::Callback);
  return KeepOptType(TVOT_PUSHBUTTON, 1, std::move(params));
}

EXTCHKBOX* CDspTreeTab::CreateExtCheckBox(CTreeItemInfo& info) {
  auto box = std::make_unique<EXTCHKBOX>();
  *box = EXTCHKBOX{};
  box->cbSize = sizeof(EXTCHKBOX);
  box->pTitle = info.extension_name.data();
  box->pCheckedName = info.extension_name.data();
  // The service takes a pointer value this small as a string resource id, not as an address.
  box->pSeparator = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(kSeparatorString));
  check_boxes_.push_back(std::move(box));
  return check_boxes_.back().get();
}

EXTPUSH* CDspTreeTab::CreateExtPush(CTreeItemInfo& info) {
  auto push = std::make_unique<EXTPUSH>();
  *push = EXTPUSH{};
  push->cbSize = sizeof(EXTPUSH);
  push->pTitle = info.extension_name.data();
  pushes_.push_back(std::move(push));
  return pushes_.back().get();
}

// Works by removal: each feature bound anywhere below the layout is struck from the list, so the
// caller is left with those that no item shows.
void CDspTreeTab::CollectPageFeatures(const std::string& layout, std::list<std::string>& features) {
  std::list<std::string> items;
  CLayoutQuery(data_mgr_).EnumLayout(layout, items, true);
  for (const std::string& item : items) {
    std::list<std::string> bound;
    data_mgr_->GetLayoutFeatures(item, bound);
    for (const std::string& feature : bound) features.remove(feature);
    CollectPageFeatures(item, features);
  }
}

// Starts from the full feature list, removes what the top-level layouts of this sheet already
// place, and then keeps only features of the sheet's own kind. A failed read gives an empty list.
void CDspTreeTab::CollectUnplacedFeatures(std::list<std::string>& features) {
  features.clear();
  if (data_mgr_->GetFeatureNameList(features) != S_OK) features.clear();
  const DWORD sheet_kind = owner_ ? owner_->SheetKind() : 1;
  std::list<std::string> layouts;
  CLayoutQuery(data_mgr_).EnumTopLevels(sheet_kind == 1 ? "DOCPROP" : "DEVPROP", layouts);
  for (const std::string& layout : layouts) CollectPageFeatures(layout, features);
  features.remove_if([&](const std::string& feature) {
    // A feature counts as a document feature unless it is marked PRINTER_PROPERTY, so one without
    // the attribute belongs to sheet kind 1.
    const DWORD kind = FirstValue(feature, "*Featuretype:") == "PRINTER_PROPERTY" ? 2 : 1;
    return kind != sheet_kind;
  });
}

void CDspTreeTab::AddDetailItems(const std::list<std::string>& features) {
  const DWORD level = data_mgr_->GetLayoutLevel("ND_T007_Detail");
  for (const std::string& feature : features) {
    auto info = std::make_unique<CTreeItemInfo>();
    info->feature = feature;
    if (!data_mgr_->GetFeatureDisplayNameW(feature, info->display_name)) {
      info->display_name.assign(feature.begin(), feature.end());
    }
    if (data_mgr_->GetOptionNames(feature, info->options, 0) != S_OK) info->options.clear();
    infos_.push_back(std::move(info));
    CTreeItemInfo& record = *infos_.back();
    OPTITEM line{};
    line.cbSize = sizeof(OPTITEM);
    // One less is subtracted than in NewItemLine, which puts these lines directly under the detail
    // heading: with the heading at layout level 2, its own line is at 0 and these are at 1.
    line.Level = static_cast<BYTE>(level >= 1 ? level - 1 : 0);
    line.Flags = OPTIF_CALLBACK;
    line.UserData = reinterpret_cast<ULONG_PTR>(&record);
    line.pName = record.display_name.data();
    line.pOptType = CreateOptType(feature, record);
    AddOptItem(line);
  }
}

// Describes the page in ui_ and dlg_page_, which are members so that the pointers given to the
// service outlive this call. The titles and lines must be ready beforehand.
HPROPSHEETPAGE CDspTreeTab::Create() {
  dlg_page_ = DLGPAGE{};
  dlg_page_.cbSize = sizeof(DLGPAGE);
  dlg_page_.pTabName = tab_title_.data();
  dlg_page_.DlgTemplateID = DP_STD_TREEVIEWPAGE;
  ui_ = COMPROPSHEETUI{};
  ui_.cbSize = sizeof(COMPROPSHEETUI);
  ui_.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
  ui_.hInstCaller = GetUiModuleHandle();
  ui_.pCallerName = caller_name_.data();
  // Comes back in each callback and is how the static Callback finds this object.
  ui_.UserData = reinterpret_cast<ULONG_PTR>(this);
  ui_.pfnCallBack = &CDspTreeTab::Callback;
  // The service works on this very array, so items_ must not be reallocated after the page has
  // been added.
  ui_.pOptItem = items_.empty() ? nullptr : items_.data();
  ui_.cOptItem = static_cast<WORD>(items_.size());
  ui_.pDlgPage = &dlg_page_;
  ui_.cDlgPage = 1;
  ui_.IconID = 64062;
  ui_.pOptItemName = items_title_.data();
  ui_.CallerVersion = 0x100;
  ui_.OptItemVersion = 0x100;
  HPROPSHEETPAGE handle = nullptr;
  if (owner_ && owner_->ParamsValid() && owner_->ComPropSheetFunction()) {
    const LONG_PTR added = owner_->ComPropSheetFunction()(owner_->ComPropSheet(), CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                          reinterpret_cast<LPARAM>(&ui_), 0);
    // Only a positive answer is a page handle; errors are zero or negative and leave the handle
    // null.
    if (added > 0) handle = reinterpret_cast<HPROPSHEETPAGE>(added);
  }
  SetPageHandle(handle);
  return handle;
}

LONG CALLBACK CDspTreeTab::Callback(CPSUICBPARAM* param) {
  // Both checks come before the cast because OnCallback uses the parameter and the object without
  // testing them.
  if (!param || !param->UserData) return CPSUICB_ACTION_NONE;
  return reinterpret_cast<CDspTreeTab*>(param->UserData)->OnCallback(param);
}

LONG CDspTreeTab::OnCallback(CPSUICBPARAM* param) {
  // The newest dialog window is kept, but a callback without one does not erase it.
  if (param->hDlg) page_window_ = param->hDlg;
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      return ApplyItemValue(param);
    case CPSUICB_REASON_PUSHBUTTON:
      return OnPushButton(param);
    case CPSUICB_REASON_ECB_CHANGED:
      return OnCheckBoxChanged(param);
    case CPSUICB_REASON_EXTPUSH:
      RunItemAction(param);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_APPLYNOW:
      return SetResult(param);
    case CPSUICB_REASON_OPTITEM_SETFOCUS:
      AppendActionLabel(param);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_SETACTIVE: {
      // Settings are prepared with the tree control as their window; this is null if the dialog or
      // the tree is not there yet.
      HWND tree = param->hDlg ? FindWindowExW(param->hDlg, nullptr, u"SysTreeView32", nullptr) : nullptr;
      PrepareSettings(true, tree);
      if (param->hDlg) SetWindowTextW(param->hDlg, tab_title_.c_str());
      return OnTreeSetActive(param);
    }
    default:
      return CPSUICB_ACTION_NONE;
  }
}

// Reads the stored value in the form that Sel takes: the number itself for an up-down line, an
// option index for a combo box. On false, sel may not be used; other line types always give false.
bool CDspTreeTab::ReadSel(const OPTITEM& line, LONG& sel) {
  const CTreeItemInfo* info = Info(line);
  if (!info || info->feature.empty() || !line.pOptType) return false;
  if (line.pOptType->Type == TVOT_UDARROW) {
    int value = 0;
    if (data_mgr_->GetCurrentOptionInt(info->feature.c_str(), value) != S_OK) return false;
    sel = value;
    return true;
  }
  if (line.pOptType->Type == TVOT_COMBOBOX) {
    std::string option;
    if (data_mgr_->GetCurrentOption(info->feature, option) != S_OK) return false;
    sel = static_cast<LONG>(data_mgr_->HasOptionString(info->feature, option));
    return true;
  }
  return false;
}

bool CDspTreeTab::SyncItemSel(OPTITEM& line) {
  LONG sel = 0;
  if (!ReadSel(line, sel) || sel == line.Sel) return false;
  line.Sel = sel;
  // Without this flag the service would go on showing the old selection.
  line.Flags |= OPTIF_CHANGED;
  return true;
}

// Stores the user's choice and then brings the line in line with what was really stored. An index
// outside the options gives an empty value, so nothing is changed and only the correction at the
// end runs.
LONG CDspTreeTab::ApplyItemValue(CPSUICBPARAM* param) {
  OPTITEM* line = param->pCurItem;
  CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (!info || info->feature.empty() || !line->pOptType) return CPSUICB_ACTION_NONE;
  std::string value;
  if (line->pOptType->Type == TVOT_UDARROW) {
    value = std::to_string(line->Sel);
  } else if (line->Sel >= 0 && static_cast<std::size_t>(line->Sel) < info->options.size()) {
    value = info->options[static_cast<std::size_t>(line->Sel)];
  }
  bool applied = false;
  if (!value.empty()) {
    applied = data_mgr_->ChangeOptionInteractive(info->feature, value, handler_, param->hDlg);
    if (applied) {
      // A single option can carry an action too. Its dialog runs before RefreshItems, so the lines
      // also show what was changed there.
      std::vector<std::string> action;
      if (data_mgr_->GetOptionAttribute(info->feature, value, "*Action:", action) == S_OK && action.size() > 1 &&
          action[0] == "OpenDialog") {
        OpenItemDialog(action[1], param->hDlg);
      }
      RefreshItems();
    }
  }
  // If the change was refused, the line still holds the user's pick. With 0 stored and 2 picked,
  // Sel goes back to 0 and the service is told to redraw, even though nothing was applied.
  const bool synced = SyncItemSel(*line);
  return applied || synced ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnCheckBoxChanged(CPSUICBPARAM* param) {
  OPTITEM* line = param->pCurItem;
  CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (!info || info->extension_feature.empty()) return CPSUICB_ACTION_NONE;
  std::vector<std::string> options;
  if (data_mgr_->GetOptionNames(info->extension_feature, options, 0) != S_OK) return CPSUICB_ACTION_NONE;
  // The service has already switched the flag, so it shows the new state of the box.
  const bool checked = (line->Flags & OPTIF_ECB_CHECKED) != 0;
  std::string chosen;
  for (const std::string& option : options) {
    // The feature's own spelling is used, be it On/Off or True/False. If several options match,
    // the last one wins; if none does, nothing is stored.
    if (checked ? IsOnOrTrue(option) : IsOffOrFalse(option)) chosen = option;
  }
  if (chosen.empty() || data_mgr_->SetCurrentOption(info->extension_feature, chosen) != S_OK) {
    return CPSUICB_ACTION_NONE;
  }
  RefreshItems();
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

void CDspTreeTab::RunItemAction(CPSUICBPARAM* param) {
  OPTITEM* line = param->pCurItem;
  CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (!info) return;
  std::string target;
  // A line without an extension gives an empty action, so no dialog opens. The sheet is marked as
  // changed only if the dialog was closed with OK.
  if (ActionOf(info->extension_feature, &target) == "OpenDialog" && OpenItemDialog(target, param->hDlg) == IDOK) {
    SendMessageW(GetParent(param->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
  }
}

LONG CDspTreeTab::OnPushButton(CPSUICBPARAM* param) {
  OPTITEM* line = param->pCurItem;
  CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (!info) return CPSUICB_ACTION_NONE;
  // Help and Defaults are handled by feature name; other buttons depend on their "*Action:"
  // attribute.
  if (info->feature == "Help") {
    // The topic is required here, so a page without one opens nothing, not even the general help
    // file.
    const std::u16string path = HelpPath(owner_, data_mgr_->GetLayoutAttrID(name_, "*HelpTopic:"), true);
    if (!path.empty()) LaunchHelp(GetDesktopWindow(), path);
    return CPSUICB_ACTION_NONE;
  }
  if (info->feature == "Defaults") return RestoreDefaults() != 0 ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  std::string target;
  if (ActionOf(info->feature, &target) == "OpenDialog" && OpenItemDialog(target, param->hDlg) == IDOK) {
    HWND sheet = GetParent(param->hDlg);
    if (RefreshItems()) {
      // When lines have changed, the notice is posted, so the sheet handles it after this callback
      // has returned its own change result. Otherwise it is sent at once.
      PostMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
      return CPSUICB_ACTION_OPTIF_CHANGED;
    }
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
  }
  return CPSUICB_ACTION_NONE;
}

// The dialog lives only for this call. The result is that of the command, which callers compare
// with IDOK, or 0 if the dialog could not be created.
INT_PTR CDspTreeTab::OpenItemDialog(const std::string& dialog_name, HWND page) {
  CDspCreator creator;
  // The owner decides on permission; the page's own editable_ flag counts only when there is no
  // owner.
  const bool permission = owner_ ? owner_->HasPermission() : editable_;
  std::unique_ptr<CDspDlg> dialog = creator.CreateDialog(owner_, data_mgr_, permission, dialog_name);
  if (!dialog) return 0;
  dialog->SetParentWindow(page);
  // These two dialogs run through commands of their own; other names use the general one.
  if (dialog_name == "DLG_D027_EMailJobConfirmation") {
    return CUICmd_OpenDlg_EmailJobConfirmation(dialog.get(), data_mgr_).Execute();
  }
  if (dialog_name == "DLG_D075_EnterURL") return CUICmd_OpenDlg_SpecifyURL(dialog.get(), data_mgr_).Execute();
  return CUICmd_OpenDlg(dialog.get(), data_mgr_).Execute();
}

LONG CDspTreeTab::SetResult(CPSUICBPARAM*) {
  if (!owner_ || !owner_->HasPermission()) return CPSUICB_ACTION_NONE;
  PFNCOMPROPSHEET function = owner_->ComPropSheetFunction();
  if (!function) return CPSUICB_ACTION_NO_APPLY_EXIT;
  if (owner_->ParamsValid() &&
      function(owner_->ComPropSheet(), CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(page_), CPSUI_OK) == -1) {
    return CPSUICB_ACTION_NO_APPLY_EXIT;
  }
  RefreshItems();
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

// Resets the features shown on this page, with their extensions, and leaves others alone. A
// feature without a default keeps its value. The lines are refreshed once at the end, after the
// whole set has been stored.
LONG CDspTreeTab::RestoreDefaults() {
  for (const OPTITEM& line : items_) {
    const CTreeItemInfo* info = Info(line);
    if (!info || info->feature.empty()) continue;
    const std::string value = FirstValue(info->feature, "DefaultOption");
    if (!value.empty()) data_mgr_->SetCurrentOption(info->feature, value);
    if (!info->extension_feature.empty()) {
      const std::string extension = FirstValue(info->extension_feature, "DefaultOption");
      if (!extension.empty()) data_mgr_->SetCurrentOption(info->extension_feature, extension);
    }
  }
  return RefreshItems() ? 1 : 0;
}

// Brings the lines up to date after a change. Constraint data is refreshed first, because the
// item, extension and option states below are read from it. Returns true if a line is marked as
// changed.
bool CDspTreeTab::RefreshItems() {
  if (handler_) {
    handler_->RefreshFeaturesInfo();
  } else if (data_mgr_) {
    data_mgr_->RefreshFeaturesInfo();
  }
  bool changed = false;
  for (OPTITEM& line : items_) {
    UpdateItemState(line);
    const CTreeItemInfo* info = Info(line);
    if (info && !info->feature.empty()) {
      LONG sel = 0;
      if (ReadSel(line, sel) && sel != line.Sel) {
        line.Sel = sel;
        line.Flags |= OPTIF_CHANGED;
      }
    }
    if (info && !info->extension_feature.empty()) {
      std::string option;
      // A failed read counts as off, so the box is then cleared.
      const bool on = data_mgr_->GetCurrentOption(info->extension_feature, option) == S_OK && IsOnOrTrue(option);
      const bool checked = (line.Flags & OPTIF_ECB_CHECKED) != 0;
      if (on && !checked) line.Flags |= OPTIF_ECB_CHECKED | OPTIF_CHANGED;
      if (!on && checked) line.Flags = (line.Flags & ~static_cast<DWORD>(OPTIF_ECB_CHECKED)) | OPTIF_CHANGED;
      UpdateExtensionState(line);
    }
    // OPTIF_CHANGED is not cleared in this method, so a mark set before the call counts as well.
    changed = changed || (line.Flags & OPTIF_CHANGED) != 0;
  }
  return changed;
}

void CDspTreeTab::UpdateItemState(OPTITEM& line) {
  const CTreeItemInfo* info = Info(line);
  const std::string feature = info ? info->feature : std::string();
  const int kind = ConstraintKind(feature);
  const DWORD before = line.Flags;
  // Kind 9 disables the line, 10 hides it and 0 lifts both; other kinds leave the flags as they
  // are. A line that goes from 9 to 0 is therefore usable again and is marked as changed.
  if (kind == 9) line.Flags |= OPTIF_DISABLED;
  if (kind == 10) line.Flags |= OPTIF_HIDE;
  if (kind == 0) line.Flags &= ~static_cast<DWORD>(OPTIF_DISABLED | OPTIF_HIDE);
  if (line.Flags != before) line.Flags |= OPTIF_CHANGED;
  if (line.pOptType && line.pOptType->Type == TVOT_COMBOBOX && UpdateOptionStates(line)) line.Flags |= OPTIF_CHANGED;
  // Comes last on purpose: kind 0 has just cleared the disabled flag, and without permission it
  // has to be set again on each refresh.
  if (!owner_ || !owner_->HasPermission()) {
    line.Flags |= ReadOnlyItemFlags(feature, kind, line.pOptType ? line.pOptType->Type : -1);
  }
}

DWORD CDspTreeTab::ReadOnlyItemFlags(const std::string& name, int kind, int type) {
  // From kind 8 upwards the constraint state alone decides, and nothing is added for read-only
  // use.
  if (kind >= 8) return 0;
  // Without permission, lines that can alter a value are disabled. Push buttons that show help or
  // open a dialog stay usable, so settings can still be looked at; OpenItemDialog passes the
  // missing permission on to the dialog.
  if (name.empty() || type != TVOT_PUSHBUTTON) return OPTIF_DISABLED;
  if (name == "Help") return 0;
  if (ActionOf(name) == "OpenDialog") return 0;
  return OPTIF_DISABLED;
}

void CDspTreeTab::UpdateExtensionState(OPTITEM& line) {
  const CTreeItemInfo* info = Info(line);
  if (!info || info->extension_feature.empty()) return;
  const int kind = ConstraintKind(info->extension_feature);
  if (kind == 9) {
    line.Flags |= OPTIF_EXT_DISABLED;
  } else if (kind == 10) {
    line.Flags |= OPTIF_EXT_HIDE;
  } else if (kind == 0) {
    line.Flags &= ~static_cast<DWORD>(OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE);
  } else {
    // Other kinds leave before the change mark is set. Kinds 0, 9 and 10 set it even if the flags
    // were already right.
    return;
  }
  line.Flags |= OPTIF_CHANGED;
}

void CDspTreeTab::SetWarningIcon(OPTPARAM& param) {
  // Tells the service to read IconID as an icon handle, not as a resource id.
  param.Flags |= OPTPF_ICONID_AS_HICON;
  const UINT id = IsOsVistaOrLater() ? 7018 : 7019;
  std::u16string libraries;
  data_mgr_->GetResourceDllName(u"Layout", libraries);
  HMODULE module = data_mgr_->FindResourceModule(libraries, id, RT_GROUP_ICON, 0);
  // A shared icon belongs to the system: repeated refreshes get the same handle, and it must not
  // be destroyed. Without a module the handle is null.
  param.IconID = reinterpret_cast<ULONG_PTR>(
      module ? LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED) : nullptr);
}

// Sets the icon, disabled and hidden state of each option in a combo box from its constraint
// record. The states are rebuilt, not compared, so the result is true for a list with at least one
// option.
bool CDspTreeTab::UpdateOptionStates(OPTITEM& line) {
  const CTreeItemInfo* info = Info(line);
  if (!info || !line.pOptType || !line.pOptType->pOptParam) return false;
  CCstOptionsInfo states;
  if (handler_) {
    handler_->GetOptionsInfo(nullptr, 0, info->feature, states);
  } else {
    data_mgr_->GetOptionsInfo(nullptr, 0, info->feature, states);
  }
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  const bool warnings = manager ? IsWarningDisplayOn(manager) : IsCurrentOption(data_mgr_, "WarningDisplaying", "Show");
  // The smaller count keeps the index inside both the parameter array and the option names.
  const std::size_t count = std::min<std::size_t>(line.pOptType->Count, info->options.size());
  for (std::size_t i = 0; i < count; ++i) {
    OPTPARAM& param = line.pOptType->pOptParam[i];
    // An option without a record ends up with this plain icon. The handle flag must go along with
    // it, or the resource id would be read as an icon handle.
    param.IconID = kOptionIcon;
    // The state of the last refresh goes before this one's is applied.
    param.Flags &= static_cast<BYTE>(~0x0F);
    for (const CCstOptionsInfo::Record& record : states.GetList()) {
      // Records are matched by option name, not position, and the break after the switch makes the
      // first match decide.
      if (record.option != info->options[i]) continue;
      switch (record.state) {
        case 2:
        case 3:
          // States 2 and 3 show the warning only if warnings are switched on, whereas state 4
          // shows it regardless.
          if (warnings) SetWarningIcon(param);
          break;
        case 4:
          SetWarningIcon(param);
          break;
        case 5: {
          param.Flags |= OPTPF_ICONID_AS_HICON;
          std::u16string libraries;
          data_mgr_->GetResourceDllName(u"Layout", libraries);
          HMODULE module = data_mgr_->FindResourceModule(libraries, 28709, RT_GROUP_ICON, 0);
          param.IconID = reinterpret_cast<ULONG_PTR>(
              module ? LoadImageW(module, MAKEINTRESOURCEW(28709), IMAGE_ICON, 0, 0, LR_SHARED) : nullptr);
          break;
        }
        case 6:
          // A resource id this time, so the handle flag stays clear.
          param.IconID = kStopIcon;
          break;
        case 9:
          param.Flags |= OPTPF_DISABLED;
          break;
        case 10:
          param.Flags |= OPTPF_HIDE;
          break;
        default:
          break;
      }
      break;
    }
  }
  return line.pOptType->Count > 0;
}

void CDspTreeTab::SetWindowSubClass(std::unique_ptr<CShellSubClass> subclass) {
  // The old subclass gives its window back before the new one takes its place and the old object
  // is freed.
  if (window_subclass_) window_subclass_->Detach();
  window_subclass_ = std::move(subclass);
}

// Returns null, so no page subclass is stored and OnTreeSetActive asks again at the next
// activation.
std::unique_ptr<CShellSubClass> CDspTreeTab::CreateWindowSubClass(HWND) { return nullptr; }

void CDspTreeTab::AttachTreeView(HWND tree_view) {
  const std::string topic = data_mgr_->GetLayoutAttrID(name_, "*HelpTopic:");
  std::unique_ptr<ITreeContextMenu> menu;
  if (ContextMenuMaker()) menu = ContextMenuMaker()(owner_, data_mgr_, tree_view, "MN_AdvancedContextMenu", topic);
  // The topic is optional here, so help on the tree opens the whole help file if the page names no
  // topic.
  tree_view_.SetHelpPath(HelpPath(owner_, topic, false));
  tree_view_.SetMenu(std::move(menu));
  // Attached last, so the menu and help path are in place when the first message arrives. On later
  // activations the same window is kept and only those two are replaced.
  tree_view_.Attach(tree_view);
}

// Runs each time the page is shown. The controls exist only by then, which is why the subclasses
// are attached here and not in Create.
LONG CDspTreeTab::OnTreeSetActive(CPSUICBPARAM* param) {
  HWND page = param->hDlg;
  if (!window_subclass_ && page) SetWindowSubClass(CreateWindowSubClass(page));
  HWND tree = page ? FindWindowExW(page, nullptr, u"SysTreeView32", nullptr) : nullptr;
  if (tree) {
    AttachTreeView(tree);
    RECT client{};
    GetClientRect(page, &client);
    RECT frame{};
    GetWindowRect(tree, &frame);
    POINT origin{frame.left, frame.top};
    ScreenToClient(page, &origin);
    // The tree's left and top offsets are repeated on the right and bottom, so it fills the page
    // with even margins: in a client area 400 wide, a tree at x = 10 becomes 380 wide.
    const int width = (client.right - client.left) - 2 * origin.x;
    const int height = (client.bottom - client.top) - 2 * origin.y;
    // A page too small for its margins would give a zero or negative size; the tree then stays as
    // it is.
    if (width > 0 && height > 0) MoveWindow(tree, origin.x, origin.y, width, height, TRUE);
  }
  if (HWND button = page ? GetDlgItem(page, kServicePushButton) : nullptr) button_.Attach(button);
  return RefreshItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

// Prepares the caption of the service's push button for the focused line. The text is only stored
// here; CButtonSubClass puts it in place when the service next sets the button's text.
void CDspTreeTab::AppendActionLabel(CPSUICBPARAM* param) {
  OPTITEM* line = param->pCurItem;
  CTreeItemInfo* info = line ? Info(*line) : nullptr;
  if (!info || !line->pOptType || line->pOptType->Type != TVOT_PUSHBUTTON) return;
  // These two buttons leave the stored label as it was.
  if (info->feature == "OpenVersions" || info->feature == "Defaults") return;
  std::u16string suffix;
  if (!data_mgr_->GetString(4, suffix)) return;
  // The label is made again for each line that gets the focus.
  button_.Label() = info->display_name + suffix;
}

}  // namespace Qvpf
