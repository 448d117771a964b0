// The common property-sheet service: pages a plug-in adds, item-tree pages
// over OPTITEM arrays, and the callback reasons of Windows' service.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "../comctl/comctl_internal.h"
#include "platform/compstui.h"
#include "platform/layer.h"

namespace plat {
namespace {

// TreePageTemplate gives these ids to the page's two controls, and GetDlgItem finds the controls
// by them.
constexpr int kTreeId = 0x2000;
constexpr int kButtonId = 0x2001;

// One item-tree page. An index means the same item everywhere: ui->pOptItem[i], lines[i],
// redraws[i] and the lParam of the tree line. ui points to the plug-in's own block, so changes it
// makes to its items are seen at the next Build or Redraw.
struct TreePage {
  const COMPROPSHEETUI* ui = nullptr;
  std::u16string title;
  // The property page points into these bytes (PSP_DLGINDIRECT), so they must stay unchanged as
  // long as the page can be created.
  std::vector<BYTE> dialog;  // the page's template
  HWND window = nullptr;
  HWND tree = nullptr;
  // Null for an item that has no line in the tree, because it or an item above it is hidden. Build
  // replaces the handles.
  std::vector<HTREEITEM> lines;
  std::vector<int> redraws;
  // The callback's latest answer. FocusOptItem reads it here because its callback runs inside a
  // tree notification, which can't return it.
  LONG last_action = 0;
};

// One page of the sheet, in tab order. Pages from one COMPROPSHEETUI share a group, and the first
// of them also has the group as its own handle.
struct Entry {
  HANDLE handle = nullptr;
  HPROPSHEETPAGE page = nullptr;
  bool item_tree = false;
  std::u16string title;
  const COMPROPSHEETUI* ui = nullptr;
  HANDLE group = nullptr;  // the handle CPSFUNC_ADD_PCOMPROPSHEETUIW answered
  // An index into State::children, or -1 when no sheet function's INIT was running.
  int owner = -1;          // the child sheet function that added it (CPSFUNC_ADD_PFNPROPSHEETUIW)
};

// A sheet function added with CPSFUNC_ADD_PFNPROPSHEETUIW and the block the
// service keeps for it between its calls.
struct Child {
  PFNPROPSHEETUI function = nullptr;
  // The same block is passed at each call, so what the function stores in it is there the next
  // time.
  PROPSHEETUI_INFO info{};
  bool destroyed = false;
};

}  // namespace

// What one host gathers while the plug-in adds pages. Run shows the entries and empties the list;
// the tree pages and children stay until the host is destroyed, because windows, page handles and
// indexes refer to them.
struct ComPropSheetHost::State {
  std::vector<Entry> entries;
  std::vector<std::unique_ptr<TreePage>> tree_pages;
  HANDLE start = nullptr;
  std::vector<std::pair<HANDLE, LPARAM>> results;
  std::vector<HANDLE> fusion;
  std::deque<Child> children;  // a deque: a child's call may add another
  int adding = -1;             // the child whose INIT runs now
};

namespace {

// Calls a child's sheet function with a reason; its Result field and answer.
LONG CallChild(Child& child, WORD reason, LPARAM lparam) {
  child.info.Reason = reason;
  return child.function(&child.info, lparam);
}

// Every child not yet told hears DESTROY: lparam 1 when the sheet closed with
// OK, 0 otherwise.
void DestroyChildren(ComPropSheetHost::State& s, bool ok) {
  for (Child& child : s.children) {
    if (child.destroyed) continue;
    // Set before the call, so a later pass skips this child: the destructor runs this again after
    // Run has done so.
    child.destroyed = true;
    CallChild(child, PROPSHEETUI_REASON_DESTROY, ok ? 1 : 0);
  }
}

// Guards the two maps and the handle counter. It does not guard what the maps point to: HostOf and
// PageOf release it before their caller uses the pointer.
std::recursive_mutex g_mutex;
std::map<HANDLE, ComPropSheetHost::State*>& Hosts() {
  static auto* hosts = new std::map<HANDLE, ComPropSheetHost::State*>;
  return *hosts;
}
std::map<HWND, TreePage*>& TreePages() {
  static auto* pages = new std::map<HWND, TreePage*>;
  return *pages;
}
std::uintptr_t g_next_handle = 0x00600000;

// Forgets the page windows but leaves the hosts, whose own destructors take them out of their map.
ResetRegistration reset_tree_pages("compstui.pages", ResetRank::kUserAndCom, [] {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  TreePages().clear();
});

ComPropSheetHost::State* HostOf(HANDLE handle) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto it = Hosts().find(handle);
  return it == Hosts().end() ? nullptr : it->second;
}

TreePage* PageOf(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto it = TreePages().find(window);
  return it == TreePages().end() ? nullptr : it->second;
}

// Handles are 16 apart, and the counter moves first, so the first one is 0x00600010.
HANDLE NewHandle() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_next_handle += 16;
  return reinterpret_cast<HANDLE>(g_next_handle);
}

std::u16string Text(LPCWSTR text) { return user::TextArg(reinterpret_cast<LPARAM>(text)); }

// A line of the tree: the item's name, and its value.
std::u16string LineText(const OPTITEM& item) {
  std::u16string text = Text(item.pName);
  const OPTTYPE* t = item.pOptType;
  if (t && t->pOptParam) {
    switch (t->Type) {
      case TVOT_2STATES:
      case TVOT_3STATES:
      case TVOT_LISTBOX:
      case TVOT_COMBOBOX:
        // A selection outside the options adds nothing, and the line shows just the name.
        if (item.Sel >= 0 && item.Sel < t->Count) text += u": " + Text(t->pOptParam[item.Sel].pData);
        break;
      case TVOT_UDARROW:
      case TVOT_TRACKBAR:
      case TVOT_SCROLLBAR: {
        // The first parameter's text is the unit: the name "Copies", a selection of 3 and the unit
        // "pages" give "Copies: 3 pages".
        text += u": " + ToUtf16(std::to_string(item.Sel));
        std::u16string unit = Text(t->pOptParam[0].pData);
        if (!unit.empty()) text += u" " + unit;
        break;
      }
      case TVOT_EDITBOX:
        text += u": " + Text(item.pSel);
        break;
      case TVOT_CHKBOX:
        // A nonzero Sel shows parameter 0 and zero shows parameter 1. With a single parameter the
        // index is min(1, 0), so both show parameter 0.
        if (t->Count > 0) text += u": " + Text(t->pOptParam[item.Sel ? 0 : std::min<int>(1, t->Count - 1)].pData);
        break;
      default:
        break;
    }
  }
  // The extra check box is part of the text, as " [x] Title" or " [ ] Title". When the item has an
  // extra push button instead, or the extra is hidden, nothing is added.
  if (item.pExtChkBox && !(item.Flags & OPTIF_EXT_IS_EXTPUSH) && !(item.Flags & OPTIF_EXT_HIDE))
    text +=
        u" [" + std::u16string((item.Flags & OPTIF_ECB_CHECKED) ? u"x" : u" ") + u"] " + Text(item.pExtChkBox->pTitle);
  return text;
}

// Fills the tree anew from the plug-in's items. The old line handles become invalid, so callers
// must read tp.lines again afterwards.
void Build(TreePage& tp) {
  HWND tree = tp.tree;
  // No line has the focus in a new tree.
  if (HWND button = GetDlgItem(tp.window, kButtonId)) ShowWindow(button, SW_HIDE);
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const COMPROPSHEETUI& ui = *tp.ui;
  tp.lines.assign(ui.cOptItem, nullptr);
  // resize, unlike the assign above, keeps the counts, so they survive a rebuild.
  tp.redraws.resize(ui.cOptItem, 0);
  int hidden_level = -1;
  for (int i = 0; i < ui.cOptItem; ++i) {
    const OPTITEM& item = ui.pOptItem[i];
    // A hidden item hides the deeper items after it. With levels 0, 1 (hidden), 2, 1 the third is
    // skipped because 2 > 1, and the fourth ends the hidden run.
    if (hidden_level >= 0 && item.Level > hidden_level) continue;
    hidden_level = -1;
    if (item.Flags & OPTIF_HIDE) {
      hidden_level = item.Level;
      continue;
    }
    HTREEITEM parent = TVI_ROOT;
    // The parent is the nearest earlier item of a lower level, so an item of level 2 directly
    // after one of level 0 hangs below that one.
    for (int p = i - 1; p >= 0; --p)
      if (ui.pOptItem[p].Level < item.Level) {
        if (tp.lines[static_cast<std::size_t>(p)]) parent = tp.lines[static_cast<std::size_t>(p)];
        break;
      }
    std::u16string text = LineText(item);
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    ins.item.pszText = text.data();
    // The index comes back in TVN_SELCHANGEDW, where it leads to the item again.
    ins.item.lParam = i;
    ins.item.stateMask = TVIS_EXPANDED;
    ins.item.state = (item.Flags & OPTIF_COLLAPSE) ? 0 : TVIS_EXPANDED;
    tp.lines[static_cast<std::size_t>(i)] =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  }
}

// Lines that asked for it (OPTIF_CHANGED) are drawn again; a line whose
// visibility changed rebuilds the tree.
void Redraw(TreePage& tp, int also) {
  const COMPROPSHEETUI& ui = *tp.ui;
  bool rebuild = false;
  for (int i = 0; i < ui.cOptItem; ++i) {
    OPTITEM& item = ui.pOptItem[i];
    bool flagged = (item.Flags & OPTIF_CHANGED) != 0;
    if (!flagged && i != also) continue;
    if (flagged) {
      // The request is used up here, so the next Redraw doesn't draw or count it again.
      item.Flags &= ~static_cast<DWORD>(OPTIF_CHANGED);
      ++tp.redraws[static_cast<std::size_t>(i)];
    }
    bool shown = tp.lines[static_cast<std::size_t>(i)] != nullptr;
    // True when the line and the flag disagree: a line exists for an item now hidden, or none for
    // one not hidden. A flagged item below a hidden one also gets here, as it has no OPTIF_HIDE of
    // its own; that just costs a rebuild.
    if (shown == ((item.Flags & OPTIF_HIDE) != 0)) {
      rebuild = true;
      continue;
    }
    if (!shown) continue;
    std::u16string text = LineText(item);
    TVITEMW t{};
    t.mask = TVIF_TEXT;
    t.hItem = tp.lines[static_cast<std::size_t>(i)];
    t.pszText = text.data();
    SendMessageW(tp.tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&t));
  }
  // Waits for the end of the loop, so the flags of the remaining items are cleared first and one
  // rebuild serves them together.
  if (rebuild) Build(tp);
}

// The service's push button stands beside the focused line while that line
// is a push button (shown with SWP_SHOWWINDOW, so that a subclass of the
// plug-in can fit it to its caption) and is hidden otherwise: it never
// covers what the page has below its tree.
void PlaceButton(TreePage& tp, int item) {
  HWND button = GetDlgItem(tp.window, kButtonId);
  if (!button) return;
  const COMPROPSHEETUI& ui = *tp.ui;
  const OPTITEM* line = item >= 0 && item < ui.cOptItem ? &ui.pOptItem[item] : nullptr;
  HTREEITEM tree_line = line ? tp.lines[static_cast<std::size_t>(item)] : nullptr;
  RECT text{};
  // TVM_GETITEMRECT expects the line's handle at the start of the rectangle that it then
  // overwrites. memcpy puts it there without treating the RECT as another type.
  std::memcpy(&text, &tree_line, sizeof tree_line);
  // The message also fails when the line is not visible, for instance under a collapsed parent;
  // the button is then hidden.
  if (!tree_line || !line->pOptType || line->pOptType->Type != TVOT_PUSHBUTTON ||
      !SendMessageW(tp.tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) {
    ShowWindow(button, SW_HIDE);
    return;
  }
  MapWindowPoints(tp.tree, tp.window, reinterpret_cast<POINT*>(&text), 2);
  // 100 by 14 dialog units, the size in the template, turned into pixels for the page's font.
  RECT size{0, 0, 100, 14};
  MapDialogRect(tp.window, &size);
  SetWindowTextW(button, line->pName);
  // The gap to the text is half the button's normal height, while the height used is that of the
  // line.
  SetWindowPos(button, HWND_TOP, text.right + size.bottom / 2, text.top, size.right, text.bottom - text.top,
               SWP_SHOWWINDOW);
}

// Calls the plug-in with an item, or with -1 when the reason concerns the whole page; pCurItem is
// then null. Without a callback the answer is CPSUICB_ACTION_NONE and last_action stays as it was.
LONG Callback(TreePage& tp, WORD reason, int item, LONG old_sel) {
  const COMPROPSHEETUI& ui = *tp.ui;
  if (!ui.pfnCallBack) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM p{};
  p.cbSize = sizeof p;
  p.Reason = reason;
  p.hDlg = tp.window;
  p.pOptItem = ui.pOptItem;
  p.cOptItem = ui.cOptItem;
  p.Flags = ui.Flags;
  p.pCurItem = item >= 0 ? &ui.pOptItem[item] : nullptr;
  p.OldSel = old_sel;
  p.UserData = ui.UserData;
  LONG action = ui.pfnCallBack(&p);
  tp.last_action = action;
  // The callback may have closed the sheet. WM_DESTROY then set tp.window to null, and the tree
  // must not be touched.
  if (!IsWindow(tp.window)) return action;
  if (action == CPSUICB_ACTION_REINIT_ITEMS) Build(tp);
  return action;
}

// Each change ends with the lines redrawn that the callback flagged (and the
// changed line itself).
LONG AfterChange(TreePage& tp, int item, LONG action) {
  // The page may be gone after the callback; then the action is simply passed on.
  if (IsWindow(tp.window)) {
    Redraw(tp, item);
    // Tells the sheet that the page has unsaved changes, which enables its Apply button.
    SendMessageW(GetParent(tp.window), PSM_CHANGED, reinterpret_cast<WPARAM>(tp.window), 0);
  }
  return action;
}

// Finds its TreePage by window. Until WM_INITDIALOG has registered it the pointer is null, so
// notifications sent earlier are ignored.
INT_PTR CALLBACK TreePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  TreePage* tp = PageOf(page);
  switch (message) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lparam);
      // The pointer that CPSFUNC_ADD_PCOMPROPSHEETUIW put into the page's lParam.
      tp = reinterpret_cast<TreePage*>(psp->lParam);
      tp->window = page;
      tp->tree = GetDlgItem(page, kTreeId);
      {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        TreePages()[page] = tp;
      }
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(tp));
      Build(*tp);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<const NMHDR*>(lparam);
      if (!tp || !h) return FALSE;
      if (h->hwndFrom == tp->tree) {
        if (h->code == TVN_SELCHANGEDW) {
          auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lparam);
          int item = static_cast<int>(nm->itemNew.lParam);
          // hItem is null when the selection is cleared, and lParam then names no item. The
          // plug-in hears of the focus just for items with OPTIF_CALLBACK.
          if (nm->itemNew.hItem && item >= 0 && item < tp->ui->cOptItem &&
              (tp->ui->pOptItem[item].Flags & OPTIF_CALLBACK)) {
            Callback(*tp, CPSUICB_REASON_OPTITEM_SETFOCUS, item, tp->ui->pOptItem[item].Sel);
            if (IsWindow(page)) Redraw(*tp, -1);
          }
          // Comes after Redraw, which may rebuild the tree: Build hides the button and gives the
          // lines new handles.
          if (IsWindow(page)) PlaceButton(*tp, nm->itemNew.hItem ? item : -1);
        }
        return FALSE;
      }
      LRESULT answer = 0;
      switch (h->code) {
        case PSN_SETACTIVE:
          Callback(*tp, CPSUICB_REASON_SETACTIVE, -1, 0);
          if (IsWindow(page)) Redraw(*tp, -1);
          break;
        case PSN_KILLACTIVE:
          Callback(*tp, CPSUICB_REASON_KILLACTIVE, -1, 0);
          break;
        case PSN_APPLY:
          // This action keeps the sheet open on this page; other answers let the apply go on.
          answer = Callback(*tp, CPSUICB_REASON_APPLYNOW, -1, 0) == CPSUICB_ACTION_NO_APPLY_EXIT
                       ? PSNRET_INVALID_NOCHANGEPAGE
                       : PSNRET_NOERROR;
          if (IsWindow(page)) Redraw(*tp, -1);
          break;
        default:
          return FALSE;
      }
      // A dialog procedure hands its answer to a notification over in DWLP_MSGRESULT; the TRUE
      // below just says that it was handled.
      if (IsWindow(page)) SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_DESTROY: {
      std::lock_guard<std::recursive_mutex> lock(g_mutex);
      TreePages().erase(page);
      if (tp) {
        // The TreePage itself belongs to the host and lives on. With null handles the IsWindow
        // checks after a callback fail as they should.
        tp->window = nullptr;
        tp->tree = nullptr;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Sizes are in dialog units: the tree ends at 187, and the button goes from 195 to 209 in a page
// 218 high.
std::vector<BYTE> TreePageTemplate() {
  DialogTemplateData t;
  t.style = WS_CHILD | DS_CONTROL | DS_SETFONT | DS_3DLOOK;
  t.cx = 252;
  t.cy = 218;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  DialogItemTemplate tree;
  tree.window_class = TextOrOrdinal::Text(WC_TREEVIEWW);
  tree.id = kTreeId;
  tree.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
               TVS_SHOWSELALWAYS;
  tree.x = 7;
  tree.y = 7;
  tree.cx = 238;
  tree.cy = 180;
  t.items.push_back(tree);
  DialogItemTemplate button;
  button.window_class = TextOrOrdinal::Ordinal(0x0080);
  button.id = kButtonId;
  // Hidden until a push-button line has the focus (PlaceButton).
  button.style = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
  button.x = 7;
  button.y = 195;
  button.cx = 100;
  button.cy = 14;
  t.items.push_back(button);
  return BuildDialogTemplate(t);
}

// The function a plug-in calls with the host's handle. An unknown host answers -1. That includes
// one being destroyed, as its handle leaves the map before the children hear DESTROY.
LONG_PTR CALLBACK ServiceFunction(HANDLE host, UINT function, LPARAM lparam1, LPARAM lparam2) {
  ComPropSheetHost::State* s = HostOf(host);
  if (!s) return -1;
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lparam1);
      HPROPSHEETPAGE page = CreatePropertySheetPageW(psp);
      if (!page) return 0;
      Entry e;
      e.handle = reinterpret_cast<HANDLE>(page);
      e.page = page;
      // A title given as a resource id is no pointer to text, so the entry's title stays empty.
      e.title = (psp->dwFlags & PSP_USETITLE) && psp->pszTitle && !IS_INTRESOURCE(psp->pszTitle) ? Text(psp->pszTitle)
                                                                                                 : std::u16string();
      e.owner = s->adding;
      s->entries.push_back(e);
      return reinterpret_cast<LONG_PTR>(e.handle);
    }
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lparam1);
      if (!PropertySheetPageCopy(page)) return 0;
      Entry e;
      e.handle = reinterpret_cast<HANDLE>(page);
      e.page = page;
      e.owner = s->adding;
      s->entries.push_back(e);
      return reinterpret_cast<LONG_PTR>(e.handle);
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW: {
      auto* ui = reinterpret_cast<const COMPROPSHEETUI*>(lparam1);
      // A block of the wrong size answers -1, while 0 below means that no page could be made.
      if (!ui || ui->cbSize != sizeof(COMPROPSHEETUI)) return -1;
      HANDLE group = NewHandle();
      std::vector<DLGPAGE> pages;
      // Without a page list the block gets one standard tree page, titled with pOptItemName.
      if (ui->pDlgPage && ui->cDlgPage)
        pages.assign(ui->pDlgPage, ui->pDlgPage + ui->cDlgPage);
      else
        pages.push_back(DLGPAGE{sizeof(DLGPAGE), 0, nullptr, ui->pOptItemName, 0, {DP_STD_TREEVIEWPAGE}});
      LONG added = 0;
      for (const DLGPAGE& dp : pages) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        psp.dwFlags = PSP_USETITLE;
        Entry e;
        e.ui = ui;
        e.group = group;
        e.title = Text(dp.pTabName);
        if (dp.DlgTemplateID == DP_STD_TREEVIEWPAGE) {
          auto tp = std::make_unique<TreePage>();
          tp->ui = ui;
          tp->title = e.title;
          tp->dialog = TreePageTemplate();
          psp.dwFlags |= PSP_DLGINDIRECT;
          psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(tp->dialog.data());
          psp.pfnDlgProc = TreePageProc;
          // The address stays good when tree_pages grows, because the vector holds pointers and
          // not the pages themselves.
          psp.lParam = reinterpret_cast<LPARAM>(tp.get());
          psp.pszTitle = tp->title.c_str();
          e.item_tree = true;
          s->tree_pages.push_back(std::move(tp));
        } else {
          psp.hInstance = ui->hInstCaller;
          psp.pszTemplate = MAKEINTRESOURCEW(dp.DlgTemplateID);
          psp.pfnDlgProc = dp.DlgProc;
          psp.lParam = static_cast<LPARAM>(ui->UserData);
          psp.pszTitle = dp.pTabName;
        }
        e.page = CreatePropertySheetPageW(&psp);
        if (!e.page) continue;
        // The first page that succeeds takes the group handle, so the handle answered to the
        // plug-in also works as a start page. A page that fails is skipped and does not use it up.
        e.handle = added == 0 ? group : reinterpret_cast<HANDLE>(e.page);
        e.owner = s->adding;
        s->entries.push_back(e);
        ++added;
      }
      if (lparam2) *reinterpret_cast<LONG*>(lparam2) = added;
      return added ? reinterpret_cast<LONG_PTR>(group) : 0;
    }
    case CPSFUNC_SET_HSTARTPAGE:
      for (const Entry& e : s->entries)
        if (e.handle == reinterpret_cast<HANDLE>(lparam1)) {
          // Kept as a handle, since an index would shift when an earlier page is deleted; Run
          // works out the index.
          s->start = e.handle;
          return 1;
        }
      return 0;
    case CPSFUNC_GET_PAGECOUNT:
      return static_cast<LONG_PTR>(s->entries.size());
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto sheet_function = reinterpret_cast<PFNPROPSHEETUI>(lparam1);
      if (!sheet_function) return 0;
      Child child;
      child.function = sheet_function;
      child.info.cbSize = sizeof(PROPSHEETUI_INFO);
      child.info.Version = PROPSHEETUI_INFO_VERSION;
      child.info.hComPropSheet = host;
      child.info.pfnComPropSheet = ServiceFunction;
      child.info.lParamInit = lparam2;
      const int index = static_cast<int>(s->children.size());
      s->children.push_back(child);
      // Sheet functions may nest. When child 0 adds child 1 during its INIT, adding goes from 0 to
      // 1 and back to 0, so pages child 0 adds afterwards are still its own.
      const int outer = s->adding;
      s->adding = index;
      // The pages the function adds during INIT are its own.
      const LONG answer = CallChild(s->children[static_cast<std::size_t>(index)], PROPSHEETUI_REASON_INIT, 0);
      s->adding = outer;
      // A refused child is marked as destroyed, so it hears neither DESTROY nor results. It stays
      // in the list because owners are indexes into it.
      if (answer <= 0) {
        s->children[static_cast<std::size_t>(index)].destroyed = true;
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(NewHandle());
    }
    case CPSFUNC_SET_RESULT:
      for (const Entry& e : s->entries)
        if (e.handle == reinterpret_cast<HANDLE>(lparam1) || e.group == reinterpret_cast<HANDLE>(lparam1)) {
          // Stored before the child is told. A group handle matches the first entry of the group,
          // so one call gives one result and not one for each page.
          s->results.emplace_back(reinterpret_cast<HANDLE>(lparam1), lparam2);
          const int owner = e.owner;
          // The result goes up to the sheet function that added the page.
          if (owner >= 0 && !s->children[static_cast<std::size_t>(owner)].destroyed) {
            // Lives on the stack, so the sheet function may use it just during the call.
            SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lparam1), lparam2};
            CallChild(s->children[static_cast<std::size_t>(owner)], PROPSHEETUI_REASON_SET_RESULT,
                      reinterpret_cast<LPARAM>(&result));
          }
          return 1;
        }
      return -1;
    case CPSFUNC_SET_FUSION_CONTEXT:
      s->fusion.push_back(reinterpret_cast<HANDLE>(lparam1));
      return 1;
    case CPSFUNC_DELETE_HCOMPROPSHEET:
      for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (it->handle == reinterpret_cast<HANDLE>(lparam1)) {
          DestroyPropertySheetPage(it->page);
          s->entries.erase(it);
          // Returns at once, as the erase has made the loop's iterator invalid.
          return 1;
        }
      return 0;
    default:
      return 0;
  }
}

// The line a test wants to change, when it can change.
TreePage* Line(HWND page, int item, OPTITEM** out) {
  TreePage* tp = PageOf(page);
  if (!tp || item < 0 || item >= tp->ui->cOptItem) return nullptr;
  OPTITEM* o = &tp->ui->pOptItem[item];
  if (o->Flags & (OPTIF_HIDE | OPTIF_DISABLED)) return nullptr;
  *out = o;
  return tp;
}

}  // namespace

ComPropSheetHost::ComPropSheetHost() : handle_(NewHandle()) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Hosts()[handle_] = new State;
}

// The host leaves the map first, so late calls to the service fail. Then the children hear
// DESTROY, the remaining pages go, and the state is freed last.
ComPropSheetHost::~ComPropSheetHost() {
  State* s;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    s = Hosts()[handle_];
    Hosts().erase(handle_);
  }
  // Reaches the children that Run has not told, for instance when the sheet was not shown.
  DestroyChildren(*s, false);
  // After Run this list is empty, so pages the sheet already released are not destroyed twice.
  for (const Entry& e : s->entries) DestroyPropertySheetPage(e.page);
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    for (auto it = TreePages().begin(); it != TreePages().end();) {
      bool ours = false;
      for (const auto& tp : s->tree_pages) ours = ours || it->second == tp.get();
      // Windows may outlast the host. Without their map entries PageOf gives null for them and not
      // a pointer to a freed TreePage.
      it = ours ? TreePages().erase(it) : std::next(it);
    }
  }
  delete s;
}

PFNCOMPROPSHEET ComPropSheetHost::Function() { return ServiceFunction; }

std::vector<ComPropSheetHost::Page> ComPropSheetHost::Pages() const {
  std::vector<Page> out;
  for (const Entry& e : HostOf(handle_)->entries) out.push_back(Page{e.handle, e.item_tree, e.title, e.ui});
  return out;
}

HANDLE ComPropSheetHost::StartPage() const { return HostOf(handle_)->start; }

std::vector<std::pair<HANDLE, LPARAM>> ComPropSheetHost::Results() const { return HostOf(handle_)->results; }

std::vector<HANDLE> ComPropSheetHost::FusionContexts() const { return HostOf(handle_)->fusion; }

// Shows the sheet and returns PropertySheetW's answer. It uses up the pages: afterwards Pages is
// empty.
INT_PTR ComPropSheetHost::Run(HWND parent, const std::u16string& caption, bool no_apply) {
  State* s = HostOf(handle_);
  std::vector<HPROPSHEETPAGE> pages;
  UINT start = 0;
  for (const Entry& e : s->entries) {
    // The index counts the pages before this one; without a start page the sheet opens at 0.
    if (e.handle == s->start) start = static_cast<UINT>(pages.size());
    pages.push_back(e.page);
  }
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = no_apply ? PSH_NOAPPLYNOW : 0;
  h.hwndParent = parent;
  h.pszCaption = caption.c_str();
  h.nPages = static_cast<UINT>(pages.size());
  h.nStartPage = start;
  h.phpage = pages.data();
  INT_PTR result = PropertySheetW(&h);
  // The sheet released its pages.
  s->entries.clear();
  // A positive result means OK; 0 for cancel and a negative error both count as not accepted.
  DestroyChildren(*s, result > 0);
  return result;
}

// Changes an item as a user would: check the value, store it, call the plug-in, redraw. -1 means
// that nothing was changed; otherwise the answer is the callback's action, or 0 without
// OPTIF_CALLBACK.
LONG SelectOptItem(HWND page, int item, LONG sel) {
  OPTITEM* o = nullptr;
  TreePage* tp = Line(page, item, &o);
  if (!tp || !o->pOptType) return -1;
  const OPTTYPE& t = *o->pOptType;
  switch (t.Type) {
    case TVOT_2STATES:
    case TVOT_3STATES:
    case TVOT_LISTBOX:
    case TVOT_COMBOBOX:
    case TVOT_CHKBOX:
      // An option that is hidden or disabled can't be chosen, just like one out of range.
      if (sel < 0 || sel >= t.Count || !t.pOptParam || (t.pOptParam[sel].Flags & (OPTPF_HIDE | OPTPF_DISABLED)))
        return -1;
      break;
    case TVOT_UDARROW:
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR:
      // The second parameter holds the range, IconID the lowest and lParam the highest value. With
      // 1 and 99, a sel of 99 is taken and 100 answers -1.
      if (t.Count < 2 || !t.pOptParam || sel < static_cast<LONG>(t.pOptParam[1].IconID) ||
          sel > static_cast<LONG>(t.pOptParam[1].lParam))
        return -1;
      break;
    default:
      return -1;
  }
  // Kept for the callback, which sees the new value in the item and the previous one in OldSel.
  LONG old = o->Sel;
  o->Sel = sel;
  // The service remembers that the user changed the line.
  o->Flags |= OPTIF_CHANGEONCE;
  LONG action = (o->Flags & OPTIF_CALLBACK) ? Callback(*tp, CPSUICB_REASON_SEL_CHANGED, item, old) : 0;
  return AfterChange(*tp, item, action);
}

// Works for buttons of the callback type alone. The callback is called without asking for
// OPTIF_CALLBACK, and lines it flagged are redrawn afterwards.
LONG PushOptItem(HWND page, int item) {
  OPTITEM* o = nullptr;
  TreePage* tp = Line(page, item, &o);
  if (!tp || !o->pOptType || o->pOptType->Type != TVOT_PUSHBUTTON || !o->pOptType->pOptParam ||
      o->pOptType->pOptParam[0].Style != PUSHBUTTON_TYPE_CALLBACK)
    return -1;
  LONG action = Callback(*tp, CPSUICB_REASON_PUSHBUTTON, item, o->Sel);
  if (IsWindow(tp->window)) Redraw(*tp, -1);
  return action;
}

LONG ToggleOptItemCheckBox(HWND page, int item) {
  OPTITEM* o = nullptr;
  TreePage* tp = Line(page, item, &o);
  if (!tp || !o->pExtChkBox || (o->Flags & (OPTIF_EXT_IS_EXTPUSH | OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED))) return -1;
  // Flips the box before the callback, which therefore sees the new state in the item's flags.
  o->Flags ^= OPTIF_ECB_CHECKED;
  LONG action = (o->Flags & OPTIF_CALLBACK) ? Callback(*tp, CPSUICB_REASON_ECB_CHANGED, item, o->Sel) : 0;
  return AfterChange(*tp, item, action);
}

// The counterpart of PushOptItem for the extra button beside an item; it needs
// OPTIF_EXT_IS_EXTPUSH, the flag that makes ToggleOptItemCheckBox refuse.
LONG PushOptItemExtPush(HWND page, int item) {
  OPTITEM* o = nullptr;
  TreePage* tp = Line(page, item, &o);
  if (!tp || !o->pExtPush || !(o->Flags & OPTIF_EXT_IS_EXTPUSH) || (o->Flags & (OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED)))
    return -1;
  LONG action = Callback(*tp, CPSUICB_REASON_EXTPUSH, item, o->Sel);
  if (IsWindow(tp->window)) Redraw(*tp, -1);
  return action;
}

LONG FocusOptItem(HWND page, int item) {
  TreePage* tp = PageOf(page);
  if (!tp || item < 0 || item >= tp->ui->cOptItem || !tp->lines[static_cast<std::size_t>(item)]) return -1;
  // Selecting the line sends TVN_SELCHANGEDW during the call below, and Callback stores the
  // answer. The reset makes the result 0 when no callback runs, as for an item without
  // OPTIF_CALLBACK or a line already selected.
  tp->last_action = 0;
  SendMessageW(tp->tree, TVM_SELECTITEM, TVGN_CARET,
               reinterpret_cast<LPARAM>(tp->lines[static_cast<std::size_t>(item)]));
  return tp->last_action;
}

// Points into the plug-in's own array, not a copy. An unknown page gives null and a count of 0.
const OPTITEM* PageOptItems(HWND page, int* count) {
  TreePage* tp = PageOf(page);
  if (count) *count = tp ? tp->ui->cOptItem : 0;
  return tp ? tp->ui->pOptItem : nullptr;
}

HWND PageTreeView(HWND page) {
  TreePage* tp = PageOf(page);
  return tp ? tp->tree : nullptr;
}

// Counts the times the item was redrawn because of OPTIF_CHANGED; a redraw after its own change
// without that flag adds nothing.
int OptItemRedraws(HWND page, int item) {
  TreePage* tp = PageOf(page);
  if (!tp || item < 0 || item >= static_cast<int>(tp->redraws.size())) return 0;
  return tp->redraws[static_cast<std::size_t>(item)];
}

// Null for an item without a line. The handle is good until the next Build, so it should not be
// kept across a change.
HTREEITEM OptItemTreeLine(HWND page, int item) {
  TreePage* tp = PageOf(page);
  if (!tp || item < 0 || item >= static_cast<int>(tp->lines.size())) return nullptr;
  return tp->lines[static_cast<std::size_t>(item)];
}

}  // namespace plat
