// The tree view ("SysTreeView32").
#include <algorithm>
#include <cstring>
#include <map>

#include "comctl_internal.h"

namespace plat::user {
namespace {

// Stores a tree of items and exposes it through opaque handles, with TreeProc translating messages
// into operations on it. TreeData::nodes owns the items, while roots, kids, parent, selected and
// top are plain pointers into it, so Delete has to clear those before it frees a node. Row
// positions are not stored: VisibleList walks the expanded items, and RowRect, At, Paint and
// keyboard movement work from that list. Select and Expand notify the parent before a change,
// which it can refuse, and again afterwards.
struct Node {
  HTREEITEM handle = nullptr;
  std::u16string text;
  bool text_callback = false;
  int image = 0;
  int selected_image = 0;
  int children = 0;  // cChildren (I_CHILDRENCALLBACK is treated as "has children")
  LPARAM param = 0;
  UINT state = 0;
  // Null for a top-level item.
  Node* parent = nullptr;
  // Display order; these pointers do not own the children.
  std::vector<Node*> kids;
};

struct TreeData : ControlData {
  // The map holds nodes through unique_ptr, so a Node's address stays the same while other items
  // come and go.
  std::map<HTREEITEM, std::unique_ptr<Node>> nodes;
  std::vector<Node*> roots;
  // The next handle value. It only increases, so the handle of a deleted item is not given to a
  // later one.
  std::uintptr_t next = 0x00200000;
  Node* selected = nullptr;
  // Null means that display starts at the first item.
  Node* top = nullptr;  // the first visible item
  HFONT font = nullptr;
  HIMAGELIST images[3] = {};
  UINT indent = 19;
};

TreeData& Data(Window& w) { return StateOf<TreeData>(w); }

// Handles are looked up as keys and not dereferenced, so a null or deleted handle simply yields
// null.
Node* NodeOf(TreeData& d, HTREEITEM h) {
  auto it = d.nodes.find(h);
  return it == d.nodes.end() ? nullptr : it->second.get();
}

// Returns the list itself, not a copy, because insertion and deletion modify it through this
// reference.
std::vector<Node*>& Siblings(TreeData& d, Node* parent) { return parent ? parent->kids : d.roots; }

// The items a person sees, top to bottom (children of expanded items).
void Visible(const std::vector<Node*>& list, std::vector<Node*>* out) {
  for (Node* n : list) {
    out->push_back(n);
    // An item precedes its children, and a collapsed item hides its whole subtree even if items
    // below it are still marked expanded.
    if (n->state & TVIS_EXPANDED) Visible(n->kids, out);
  }
}

std::vector<Node*> VisibleList(TreeData& d) {
  std::vector<Node*> out;
  Visible(d.roots, &out);
  return out;
}

int ItemHeight(const TreeData& d) { return FontHeight(d.font) + Dpi(2); }

TVITEMW Describe(const Node* n) {
  TVITEMW item{};
  // A null node, meaning no selection, is described by an all-zero structure.
  if (!n) return item;
  item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  item.hItem = n->handle;
  item.state = n->state;
  item.lParam = n->param;
  return item;
}

std::u16string TextOf(HWND tree, Node* n) {
  if (!n->text_callback) return n->text;
  NMTVDISPINFOW info{};
  info.hdr.code = TVN_GETDISPINFOW;
  WCHAR buffer[260] = {};
  info.item.mask = TVIF_TEXT;
  info.item.hItem = n->handle;
  // The parent may fill this buffer or redirect pszText to a string of its own, so the pointer is
  // read again after the notification. The answer is not stored, and the next call asks again.
  info.item.pszText = buffer;
  info.item.cchTextMax = 260;
  info.item.lParam = n->param;
  NotifyParentOf(tree, &info.hdr);
  return TextArg(reinterpret_cast<LPARAM>(info.item.pszText));
}

bool Select(const WindowPtr& w, Node* n, UINT action) {
  TreeData& d = Data(*w);
  // Selecting the current item again succeeds without notifications.
  if (n == d.selected) return true;
  NMTREEVIEWW nm{};
  nm.hdr.code = TVN_SELCHANGINGW;
  nm.action = action;
  nm.itemOld = Describe(d.selected);
  nm.itemNew = Describe(n);
  // A non-zero answer vetoes the change.
  if (NotifyParentOf(w->handle, &nm.hdr)) return false;
  if (!IsWindow(w->handle)) return false;
  // Read after the notification, so if the handler changed the selection itself, the item it chose
  // is the one that loses the flag.
  Node* old = d.selected;
  if (old) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
  d.selected = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    // Opens the ancestors so that the selected item is in the visible list. This sets the flags
    // directly, without the notifications that Expand sends.
    for (Node* p = n->parent; p; p = p->parent) p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  }
  Invalidate(*w, nullptr, true);
  NMTREEVIEWW done{};
  done.hdr.code = TVN_SELCHANGEDW;
  done.action = action;
  // Both descriptions are taken after the flags changed, so the new item is reported as selected
  // and the old one as not.
  done.itemOld = Describe(old);
  done.itemNew = Describe(n);
  NotifyParentOf(w->handle, &done.hdr);
  return true;
}

bool Expand(const WindowPtr& w, Node* n, UINT how) {
  if (!n) return false;
  bool open = (n->state & TVIS_EXPANDED) != 0;
  // Toggle is compared as a whole value; for the other actions the low four bits are used, which
  // ignores modifier flags above them.
  bool want = how == TVE_TOGGLE ? !open : (how & 0xF) == TVE_EXPAND;
  // An item already in the requested state returns false and sends nothing.
  if (want == open) return false;
  // A non-zero children value lets an item without kids expand, which gives the parent a chance to
  // insert them during TVN_ITEMEXPANDINGW.
  if (n->kids.empty() && n->children == 0) return false;
  NMTREEVIEWW nm{};
  nm.hdr.code = TVN_ITEMEXPANDINGW;
  nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
  nm.itemNew = Describe(n);
  if (NotifyParentOf(w->handle, &nm.hdr)) return false;
  if (want)
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else
    n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
  Invalidate(*w, nullptr, true);
  nm.hdr.code = TVN_ITEMEXPANDEDW;
  // Described again so the second notification carries the new state.
  nm.itemNew = Describe(n);
  NotifyParentOf(w->handle, &nm.hdr);
  return true;
}

void Delete(const WindowPtr& w, Node* n) {
  TreeData& d = Data(*w);
  // Iterates over a copy because each recursive call removes an entry from n->kids.
  for (Node* k : std::vector<Node*>(n->kids)) Delete(w, k);
  NMTREEVIEWW nm{};
  nm.hdr.code = TVN_DELETEITEMW;
  nm.itemOld = Describe(n);
  // Sent while the node still exists, so the parent gets the handle and lParam, for example to
  // free data attached to the item. Children are reported before their parent.
  NotifyParentOf(w->handle, &nm.hdr);
  auto& list = Siblings(d, n->parent);
  list.erase(std::remove(list.begin(), list.end(), n), list.end());
  // The selection becomes empty without a selection-change notification.
  if (d.selected == n) d.selected = nullptr;
  if (d.top == n) d.top = nullptr;
  // This destroys the node, so it has to come after every use of n.
  d.nodes.erase(n->handle);
}

void Fill(Node* n, const TVITEMW& in) {
  if (in.mask & TVIF_TEXT) {
    // A callback item drops any earlier text; giving it a real string later turns the callback off
    // again.
    n->text_callback = in.pszText == LPSTR_TEXTCALLBACKW;
    n->text = n->text_callback ? std::u16string() : TextArg(reinterpret_cast<LPARAM>(in.pszText));
  }
  if (in.mask & TVIF_IMAGE) n->image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) n->selected_image = in.iSelectedImage;
  if (in.mask & TVIF_CHILDREN) n->children = in.cChildren;
  if (in.mask & TVIF_PARAM) n->param = in.lParam;
  // Bits outside stateMask keep their old value.
  if (in.mask & TVIF_STATE) n->state = (n->state & ~in.stateMask) | (in.state & in.stateMask);
}

RECT RowRect(const Window& w, TreeData& d, Node* n, bool text_only) {
  std::vector<Node*> visible = VisibleList(d);
  auto top_it = d.top ? std::find(visible.begin(), visible.end(), d.top) : visible.begin();
  // If the top item is hidden in a collapsed branch, rows are counted from the first visible item.
  int top = top_it == visible.end() ? 0 : static_cast<int>(top_it - visible.begin());
  auto it = std::find(visible.begin(), visible.end(), n);
  // An item in a collapsed branch has no row; callers recognise this by the empty rectangle.
  if (it == visible.end()) return RECT{0, 0, 0, 0};
  // Negative for items above the top one. With the top at index 3 and a height of 18, the item at
  // index 1 has row -2 and spans -36 to -18.
  int row = static_cast<int>(it - visible.begin()) - top;
  int h = ItemHeight(d);
  RECT rc = ClientRect(w);
  int level = 0;
  for (Node* p = n->parent; p; p = p->parent) ++level;
  // With this style the top level is indented too, which leaves room for its buttons.
  if (w.style & TVS_LINESATROOT) ++level;
  if (!text_only) return RECT{0, row * h, rc.right, row * h + h};
  // A child of a top-level item under TVS_LINESATROOT has level 2, so an indent of 19 puts its
  // label at 38.
  int left = level * static_cast<int>(d.indent);
  return RECT{left, row * h, left + TextExtent(d.font, n->text) + Dpi(4), row * h + h};
}

Node* At(const Window& w, TreeData& d, POINT p, UINT* flags) {
  std::vector<Node*> visible = VisibleList(d);
  auto top_it = d.top ? std::find(visible.begin(), visible.end(), d.top) : visible.begin();
  int top = top_it == visible.end() ? 0 : static_cast<int>(top_it - visible.begin());
  int row = p.y / ItemHeight(d) + top;
  // The sign of p.y needs its own test because integer division rounds toward zero: -5 / 18 is 0,
  // which would otherwise count as the first row.
  if (p.y < 0 || row < 0 || row >= static_cast<int>(visible.size())) {
    if (flags) *flags = p.y < 0 ? TVHT_ABOVE : TVHT_NOWHERE;
    return nullptr;
  }
  Node* n = visible[static_cast<std::size_t>(row)];
  RECT text = RowRect(w, d, n, true);
  if (flags) {
    // With an indent of 19 and a label from 38 to 90, x 50 is on the label, 25 on the button, 10
    // in the indent and 95 to the right.
    if (p.x >= text.left && p.x < text.right)
      *flags = TVHT_ONITEMLABEL;
    else if (p.x < text.left && p.x >= text.left - static_cast<int>(d.indent))
      *flags = TVHT_ONITEMBUTTON;
    else if (p.x < text.left)
      *flags = TVHT_ONITEMINDENT;
    else
      *flags = TVHT_ONITEMRIGHT;
  }
  return n;
}

void Paint(const WindowPtr& w) {
  TreeData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  for (Node* n : VisibleList(d)) {
    RECT r = RowRect(*w, d, n, true);
    // Rows come in top-to-bottom order, so the first one below the client area ends the loop,
    // while rows above it are merely skipped.
    if (r.top >= rc.bottom) break;
    if (r.bottom <= 0) continue;
    if (n == d.selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF old = SetTextColor(dc, GetSysColor(n == d.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawControlText(dc, d.font, TextOf(w->handle, n), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                    !(w->style & WS_DISABLED));
    SetTextColor(dc, old);
  }
}

LRESULT CALLBACK TreeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  TreeData& d = Data(*w);
  switch (message) {
    case TVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lparam);
      if (!in) return 0;
      Node* parent = nullptr;
      // Null and TVI_ROOT both mean the top level; any other handle has to exist or the insertion
      // fails with 0.
      if (in->hParent && in->hParent != TVI_ROOT) {
        parent = NodeOf(d, in->hParent);
        if (!parent) return 0;
      }
      auto node = std::make_unique<Node>();
      Node* n = node.get();
      n->handle = reinterpret_cast<HTREEITEM>(d.next);
      d.next += 8;
      n->parent = parent;
      // Filled before the position is chosen, because TVI_SORT compares the new item's text.
      Fill(n, in->item);
      auto& list = Siblings(d, parent);
      auto pos = list.end();
      if (in->hInsertAfter == TVI_FIRST) {
        pos = list.begin();
      } else if (in->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling with a greater text: "c" lands between "b" and "d", and an
        // equal text goes after the existing ones.
        pos = std::find_if(list.begin(), list.end(), [&](Node* s) { return n->text < s->text; });
      } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
        // The reference item must be a sibling. An unknown handle or one under another parent is
        // not found, and the new item is appended.
        pos = std::find(list.begin(), list.end(), NodeOf(d, in->hInsertAfter));
        if (pos != list.end()) ++pos;
      }
      list.insert(pos, n);
      // Ownership passes to the map here; n stays valid because moving the unique_ptr does not
      // move the node.
      d.nodes[n->handle] = std::move(node);
      Invalidate(*w, nullptr, true);
      return reinterpret_cast<LRESULT>(n->handle);
    }
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lparam);
      if (!h || h == TVI_ROOT) {
        // Delete edits d.roots, so the loop runs over a copy.
        for (Node* r : std::vector<Node*>(d.roots)) Delete(w, r);
        Invalidate(*w, nullptr, true);
        return TRUE;
      }
      Node* n = NodeOf(d, h);
      if (!n) return FALSE;
      Delete(w, n);
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case TVM_EXPAND:
      return Expand(w, NodeOf(d, reinterpret_cast<HTREEITEM>(lparam)), static_cast<UINT>(wparam)) ? TRUE : FALSE;
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(d.nodes.size());
    case TVM_GETINDENT:
      return d.indent;
    case TVM_SETINDENT:
      d.indent = static_cast<UINT>(wparam);
      return 0;
    case TVM_SETIMAGELIST: {
      if (wparam > 2) return 0;
      HIMAGELIST old = d.images[wparam];
      d.images[wparam] = reinterpret_cast<HIMAGELIST>(lparam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
      return wparam <= 2 ? reinterpret_cast<LRESULT>(d.images[wparam]) : 0;
    case TVM_GETNEXTITEM: {
      Node* n = NodeOf(d, reinterpret_cast<HTREEITEM>(lparam));
      Node* r = nullptr;
      std::vector<Node*> visible;
      switch (wparam) {
        case TVGN_ROOT:
          r = d.roots.empty() ? nullptr : d.roots.front();
          break;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          if (!n) break;
          auto& list = Siblings(d, n->parent);
          auto it = std::find(list.begin(), list.end(), n);
          if (wparam == TVGN_NEXT && it + 1 < list.end()) r = *(it + 1);
          if (wparam == TVGN_PREVIOUS && it != list.begin()) r = *(it - 1);
          break;
        }
        case TVGN_PARENT:
          r = n ? n->parent : nullptr;
          break;
        case TVGN_CHILD:
          // Null or TVI_ROOT asks for the first top-level item.
          if (!lparam || reinterpret_cast<HTREEITEM>(lparam) == TVI_ROOT)
            r = d.roots.empty() ? nullptr : d.roots.front();
          else
            r = n && !n->kids.empty() ? n->kids.front() : nullptr;
          break;
        case TVGN_CARET:
          r = d.selected;
          break;
        case TVGN_FIRSTVISIBLE:
          visible = VisibleList(d);
          r = d.top ? d.top : (visible.empty() ? nullptr : visible.front());
          break;
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
          visible = VisibleList(d);
          auto it = std::find(visible.begin(), visible.end(), n);
          // A null or hidden item has no visible neighbours, so the result stays null.
          if (it == visible.end()) break;
          if (wparam == TVGN_NEXTVISIBLE && it + 1 < visible.end()) r = *(it + 1);
          if (wparam == TVGN_PREVIOUSVISIBLE && it != visible.begin()) r = *(it - 1);
          break;
        }
        case TVGN_LASTVISIBLE:
          visible = VisibleList(d);
          // The end of the expanded list, whether or not that row fits in the window.
          r = visible.empty() ? nullptr : visible.back();
          break;
        default:
          break;
      }
      return reinterpret_cast<LRESULT>(r ? r->handle : nullptr);
    }
    case TVM_SELECTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lparam);
      Node* n = NodeOf(d, h);
      // A null handle is allowed and clears the selection, top item or drop highlight; an unknown
      // one fails.
      if (h && !n) return FALSE;
      if ((wparam & 0xFF) == TVGN_CARET) return Select(w, n, TVC_UNKNOWN) ? TRUE : FALSE;
      if ((wparam & 0xFF) == TVGN_FIRSTVISIBLE) {
        d.top = n;
        Invalidate(*w, nullptr, true);
        return TRUE;
      }
      if ((wparam & 0xFF) == TVGN_DROPHILITE) {
        // Clearing the flag on all nodes first leaves at most one drop target.
        for (auto& [handle, node] : d.nodes) node->state &= ~static_cast<UINT>(TVIS_DROPHILITED);
        if (n) n->state |= TVIS_DROPHILITED;
        return TRUE;
      }
      return FALSE;
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = NodeOf(d, reinterpret_cast<HTREEITEM>(lparam));
      if (!n) return FALSE;
      // Opening the ancestors puts the item in VisibleList, after which TVM_GETITEMRECT can find
      // its row.
      for (Node* p = n->parent; p; p = p->parent) p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      return TRUE;
    }
    case TVM_GETITEMW: {
      auto* out = reinterpret_cast<TVITEMW*>(lparam);
      if (!out) return FALSE;
      Node* n = NodeOf(d, out->hItem);
      if (!n) return FALSE;
      if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0)
        CopyText(TextOf(window, n), static_cast<WPARAM>(out->cchTextMax), reinterpret_cast<LPARAM>(out->pszText));
      if (out->mask & TVIF_IMAGE) out->iImage = n->image;
      if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = n->selected_image;
      // Reports 1 for real children or for any non-zero stored value, the callback marker
      // included.
      if (out->mask & TVIF_CHILDREN) out->cChildren = n->kids.empty() ? (n->children ? 1 : 0) : 1;
      if (out->mask & TVIF_PARAM) out->lParam = n->param;
      if (out->mask & TVIF_STATE) out->state = n->state & out->stateMask;
      return TRUE;
    }
    case TVM_SETITEMW: {
      auto* in = reinterpret_cast<const TVITEMW*>(lparam);
      if (!in) return FALSE;
      Node* n = NodeOf(d, in->hItem);
      if (!n) return FALSE;
      Fill(n, *in);
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Node* n = NodeOf(d, reinterpret_cast<HTREEITEM>(wparam));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lparam)) : 0;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      if (!r) return FALSE;
      HTREEITEM h;
      // On input the start of the RECT holds the item handle. It is copied bytewise because a RECT
      // may be less strictly aligned than a pointer.
      std::memcpy(&h, r, sizeof h);
      Node* n = NodeOf(d, h);
      if (!n) return FALSE;
      RECT row = RowRect(*w, d, n, wparam != 0);
      if (IsRectEmpty(&row)) return FALSE;
      *r = row;
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lparam);
      if (!info) return 0;
      Node* n = At(*w, d, info->pt, &info->flags);
      info->hItem = n ? n->handle : nullptr;
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_GETVISIBLECOUNT: {
      RECT rc = ClientRect(*w);
      // Counts whole rows only: a height of 100 with 18 per row gives 5.
      return rc.bottom / ItemHeight(d);
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      Invalidate(*w, nullptr, false);
      Notify(window, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Invalidate(*w, nullptr, false);
      Notify(window, NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != window) SetFocus(window);
      // SetFocus runs focus handlers, which may destroy the window.
      if (!IsWindow(window)) return 0;
      UINT flags = 0;
      Node* n = At(*w, d, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, &flags);
      if (n && (flags & TVHT_ONITEMBUTTON)) {
        Expand(w, n, TVE_TOGGLE);
      } else if (n) {
        Select(w, n, TVC_BYMOUSE);
      }
      if (!IsWindow(window)) return 0;
      if (message == WM_LBUTTONDBLCLK) {
        // Toggling is the default action for a double click; a non-zero answer from the parent
        // suppresses it.
        if (!Notify(window, NM_DBLCLK) && n && IsWindow(window)) Expand(w, n, TVE_TOGGLE);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      Notify(window, NM_CLICK);
      return 0;
    case WM_RBUTTONDOWN:
      if (GetFocus() != window) SetFocus(window);
      return 0;
    case WM_RBUTTONUP: {
      // A non-zero answer stops default processing, which would otherwise generate WM_CONTEXTMENU.
      if (Notify(window, NM_RCLICK)) return 0;
      return DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_KEYDOWN: {
      NMTVKEYDOWN key{};
      key.hdr.code = TVN_KEYDOWN;
      key.wVKey = static_cast<WORD>(wparam);
      NotifyParentOf(window, &key.hdr);
      if (!IsWindow(window)) return 0;
      // Built after the key notification, so it includes changes made by the parent's handler.
      std::vector<Node*> visible = VisibleList(d);
      auto it = std::find(visible.begin(), visible.end(), d.selected);
      switch (wparam) {
        case VK_DOWN:
          // With no visible selection, Down starts at the first item, whereas Up does nothing.
          if (it == visible.end() && !visible.empty())
            Select(w, visible.front(), TVC_BYKEYBOARD);
          else if (it != visible.end() && it + 1 < visible.end())
            Select(w, *(it + 1), TVC_BYKEYBOARD);
          return 0;
        case VK_UP:
          if (it != visible.end() && it != visible.begin()) Select(w, *(it - 1), TVC_BYKEYBOARD);
          return 0;
        case VK_HOME:
          if (!visible.empty()) Select(w, visible.front(), TVC_BYKEYBOARD);
          return 0;
        case VK_END:
          if (!visible.empty()) Select(w, visible.back(), TVC_BYKEYBOARD);
          return 0;
        case VK_RIGHT:
          if (d.selected) Expand(w, d.selected, TVE_EXPAND);
          return 0;
        case VK_LEFT:
          // Left first collapses an open item; on a closed one it moves to the parent.
          if (d.selected && (d.selected->state & TVIS_EXPANDED))
            Expand(w, d.selected, TVE_COLLAPSE);
          else if (d.selected && d.selected->parent)
            Select(w, d.selected->parent, TVC_BYKEYBOARD);
          return 0;
        default:
          return DefWindowProcW(window, message, wparam, lparam);
      }
    }
    case WM_DESTROY:
      // Deleting item by item sends TVN_DELETEITEMW for each one, which the parent may need for
      // releasing its own data.
      for (Node* r : std::vector<Node*>(d.roots)) Delete(w, r);
      return 0;
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

}  // namespace

WNDPROC TreeViewProcedure() { return TreeProc; }

}  // namespace plat::user

namespace plat {

void ClickTreeItem(HWND tree, HTREEITEM item) {
  RECT r{};
  std::memcpy(&r, &item, sizeof item);
  // Fails when the item is in a collapsed branch. Its ancestors are then opened and the query is
  // repeated once; an unknown handle fails again and nothing is clicked.
  if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) {
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    // The RECT serves as both input and output, so the handle is put back before the second query.
    std::memcpy(&r, &item, sizeof item);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return;
  }
  Click(tree, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Goes through TVM_GETITEMW, so a callback item gets its text from the parent. An unknown item
// gives an empty string.
std::u16string TreeItemText(HWND tree, HTREEITEM item) {
  WCHAR buffer[512] = {};
  TVITEMW t{};
  t.mask = TVIF_TEXT;
  t.hItem = item;
  t.pszText = buffer;
  t.cchTextMax = 512;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&t))) return {};
  return buffer;
}

}  // namespace plat
