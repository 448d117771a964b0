// The list view ("SysListView32"): items with sub-item texts, columns,
// states and image lists.
#include <algorithm>

#include "comctl_internal.h"

namespace plat::user {
namespace {

// Keeps a list view's items and columns, paints them as rows and tells the parent about changes.
// Messages arrive in ListViewProc, which edits the vectors directly but sends later state changes
// through SetState, where the parent may refuse them. Mouse and keyboard selection goes through
// UserSelect. Painting and hit testing share ItemRect, so what is drawn is what can be clicked. A
// notification runs the parent's code, which may delete items or destroy the window, so indexes
// and the window must be checked again after one.
struct LvItem {
  std::vector<std::u16string> texts;  // sub-item 0 is the label
  // The label is not stored: TextOf asks the parent for it each time. This applies to sub-item 0
  // only.
  bool callback = false;
  int image = 0;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
};

// A column shows the text numbered subitem, which need not equal the column's position; inserting
// a column in front does not change it.
struct Column {
  std::u16string text;
  int width = 0;
  int format = LVCFMT_LEFT;
  int subitem = 0;
};

struct ListViewData : ControlData {
  std::vector<LvItem> items;
  std::vector<Column> columns;
  DWORD ex_style = 0;
  // Indexed by the wParam of LVM_SETIMAGELIST, 0 to 2. The messages only store and return the
  // handles.
  HIMAGELIST images[3] = {};
  HFONT font = nullptr;
  // CLR_NONE makes Paint use the system's window colour.
  COLORREF back = CLR_NONE;
  // The list's own tool tip, made on first request: one window tool of the
  // list whose text the list is asked for (TTN_GETDISPINFOW).
  HWND tips = nullptr;
};

ListViewData& Data(Window& w) { return StateOf<ListViewData>(w); }

int RowHeight(const ListViewData& d) { return FontHeight(d.font) + Dpi(4); }

// Zero unless the view is a report with column headers, so the rows then start at the top of the
// client area.
int HeaderHeight(const Window& w, const ListViewData& d) {
  bool report = (w.style & LVS_TYPEMASK) == LVS_REPORT;
  return report && !(w.style & LVS_NOCOLUMNHEADER) ? FontHeight(d.font) + Dpi(8) : 0;
}

RECT ItemRect(const Window& w, const ListViewData& d, int index) {
  RECT rc = ClientRect(w);
  // Rows of equal height are stacked below the header in every view: with a header of 24 and rows
  // of 20, item 2 spans 64 to 84.
  int top = HeaderHeight(w, d) + index * RowHeight(d);
  int width = rc.right;
  if ((w.style & LVS_TYPEMASK) == LVS_REPORT && !d.columns.empty()) {
    // In a report the row is as wide as its columns together, so columns of 100 and 50 make it 150
    // wide and a click further right hits nothing.
    width = 0;
    for (const Column& c : d.columns) width += c.width;
  }
  return RECT{0, top, width, top + RowHeight(d)};
}

int At(const Window& w, const ListViewData& d, POINT p) {
  for (int i = 0; i < static_cast<int>(d.items.size()); ++i) {
    RECT r = ItemRect(w, d, i);
    // PtInRect leaves out the right and bottom edges, so a point on the border of two rows belongs
    // to the lower one.
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

// Sets the state bits of an item with the notifications around it; false
// when the parent refuses (LVN_ITEMCHANGING answered TRUE).
bool SetState(const WindowPtr& w, int index, UINT state, UINT mask) {
  ListViewData& d = Data(*w);
  LvItem& item = d.items[static_cast<std::size_t>(index)];
  // Bits outside the mask are kept: state 3 with new state 0 and mask 1 becomes 2.
  UINT now = (item.state & ~mask) | (state & mask);
  // Nothing to change counts as success and sends no notification.
  if (now == item.state) return true;
  NMLISTVIEW nm{};
  nm.hdr.code = LVN_ITEMCHANGING;
  nm.iItem = index;
  nm.uOldState = item.state;
  nm.uNewState = now;
  nm.uChanged = LVIF_STATE;
  nm.lParam = item.param;
  if (NotifyParentOf(w->handle, &nm.hdr)) return false;
  // The parent's handler may have destroyed the window or removed items, so both are checked
  // before going on.
  if (!IsWindow(w->handle) || index >= static_cast<int>(d.items.size())) return false;
  // Looked up again by index: if the handler inserted or removed items, the reference taken above
  // may no longer point at a live element.
  UINT old = d.items[static_cast<std::size_t>(index)].state;
  d.items[static_cast<std::size_t>(index)].state = now;
  Invalidate(*w, nullptr, true);
  nm.hdr.code = LVN_ITEMCHANGED;
  nm.uOldState = old;
  NotifyParentOf(w->handle, &nm.hdr);
  return true;
}

// The user selects one item (and gives it the focus): the others lose both.
void UserSelect(const WindowPtr& w, int index) {
  ListViewData& d = Data(*w);
  // The size is read anew in each round because SetState runs the parent's code.
  for (int i = 0; i < static_cast<int>(d.items.size()); ++i) {
    if (i == index) continue;
    // Items with neither bit are passed over. If the parent refuses to let one go, the new item is
    // not selected either.
    if (d.items[static_cast<std::size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED))
      if (!SetState(w, i, 0, LVIS_SELECTED | LVIS_FOCUSED)) return;
  }
  if (index >= 0 && index < static_cast<int>(d.items.size()))
    SetState(w, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

std::u16string TextOf(HWND list, ListViewData& d, int index, int sub) {
  LvItem& item = d.items[static_cast<std::size_t>(index)];
  // Other sub-items of such an item still come from the stored texts.
  if (item.callback && sub == 0) {
    // The header followed directly by the item is the layout a handler of LVN_GETDISPINFOW
    // expects.
    struct {
      NMHDR hdr;
      LVITEMW item;
    } info{};
    WCHAR buffer[260] = {};
    info.hdr.code = LVN_GETDISPINFOW;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = index;
    info.item.pszText = buffer;
    info.item.cchTextMax = 260;
    info.item.lParam = item.param;
    NotifyParentOf(list, &info.hdr);
    // Read from pszText, not from the buffer: the parent may fill the buffer or point pszText at a
    // string of its own.
    return TextArg(reinterpret_cast<LPARAM>(info.item.pszText));
  }
  // A sub-item that was never set reads as an empty text.
  return sub < static_cast<int>(item.texts.size()) ? item.texts[static_cast<std::size_t>(sub)] : std::u16string();
}

// Copies the members named in the mask. State is left to the callers, since an insertion stores it
// directly while a later change has to go through SetState.
void Fill(LvItem& item, const LVITEMW& in) {
  if (in.mask & LVIF_TEXT) {
    std::size_t sub = static_cast<std::size_t>(std::max(0, in.iSubItem));
    // Grows to reach the sub-item: setting sub-item 2 of an item with one text leaves three, the
    // middle one empty.
    if (item.texts.size() <= sub) item.texts.resize(sub + 1);
    // Giving the label a real text switches the callback off again.
    if (sub == 0) item.callback = in.pszText == LPSTR_TEXTCALLBACKW;
    // The callback marker is a special pointer value with no text behind it, so it must not be
    // read as a string.
    item.texts[sub] =
        in.pszText == LPSTR_TEXTCALLBACKW ? std::u16string() : TextArg(reinterpret_cast<LPARAM>(in.pszText));
  }
  // Image, parameter and indent belong to the item as a whole and are taken only with sub-item 0.
  if (in.iSubItem != 0) return;
  if (in.mask & LVIF_IMAGE) item.image = in.iImage;
  if (in.mask & LVIF_PARAM) item.param = in.lParam;
  if (in.mask & LVIF_INDENT) item.indent = in.iIndent;
}

void Paint(const WindowPtr& w) {
  ListViewData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  // The system colour's brush is shared and must not be deleted; only the brush created here is
  // deleted after the fill.
  HBRUSH back = d.back == CLR_NONE ? GetSysColorBrush(COLOR_WINDOW) : CreateSolidBrush(d.back);
  FillRect(dc, &rc, back);
  if (d.back != CLR_NONE) DeleteObject(back);
  bool report = (w->style & LVS_TYPEMASK) == LVS_REPORT;
  for (int i = 0; i < static_cast<int>(d.items.size()); ++i) {
    RECT r = ItemRect(*w, d, i);
    // Tops grow with the index, so the first row below the client area ends the loop.
    if (r.top >= rc.bottom) break;
    bool selected = (d.items[static_cast<std::size_t>(i)].state & LVIS_SELECTED) != 0;
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF old = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (report && !d.columns.empty()) {
      int x = 0;
      for (std::size_t c = 0; c < d.columns.size(); ++c) {
        RECT cell{x + Dpi(2), r.top, x + d.columns[c].width, r.bottom};
        // The column's subitem picks the text, not its position. For a callback label this asks
        // the parent during painting.
        DrawControlText(dc, d.font, TextOf(w->handle, d, i, d.columns[c].subitem), cell,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, true);
        x += d.columns[c].width;
      }
    } else {
      DrawControlText(dc, d.font, TextOf(w->handle, d, i, 0), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, true);
    }
    // Puts the DC's former colour back, so the next row starts from the same one.
    SetTextColor(dc, old);
  }
}

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  ListViewData& d = Data(*w);
  // Counted once on entry; after a notification it may no longer match the vector.
  int n = static_cast<int>(d.items.size());
  // Meaningful just for messages that carry an index in wParam. A wParam of -1 survives the cast
  // as -1.
  int index = static_cast<int>(wparam);
  switch (message) {
    case LVM_GETITEMCOUNT:
      return n;
    case LVM_INSERTITEMW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lparam);
      if (!in || in->iSubItem != 0) return -1;
      // An index past the end appends and a negative one inserts in front: with 5 items, 100
      // becomes 5.
      int at = std::clamp(in->iItem, 0, n);
      LvItem item;
      Fill(item, *in);
      // The initial state is stored without the changing and changed notifications; the parent
      // hears of the item through LVN_INSERTITEM.
      if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
      d.items.insert(d.items.begin() + at, item);
      Invalidate(*w, nullptr, true);
      NMLISTVIEW nm{};
      nm.hdr.code = LVN_INSERTITEM;
      nm.iItem = at;
      NotifyParentOf(window, &nm.hdr);
      return at;
    }
    case LVM_SETITEMW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lparam);
      if (!in || in->iItem < 0 || in->iItem >= n) return FALSE;
      Fill(d.items[static_cast<std::size_t>(in->iItem)], *in);
      // Goes through SetState, so the parent can refuse the state while the other members are
      // already stored. The result is TRUE either way.
      if ((in->mask & LVIF_STATE) && in->iSubItem == 0) SetState(w, in->iItem, in->state, in->stateMask);
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lparam);
      if (!in || index < 0 || index >= n) return FALSE;
      LVITEMW copy = *in;
      // This message needs no mask from the caller, and limiting it to the text keeps other
      // members of the structure from being applied.
      copy.mask = LVIF_TEXT;
      Fill(d.items[static_cast<std::size_t>(index)], copy);
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* out = reinterpret_cast<LVITEMW*>(lparam);
      if (!out || out->iItem < 0 || out->iItem >= n) return FALSE;
      LvItem& item = d.items[static_cast<std::size_t>(out->iItem)];
      if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0)
        CopyText(TextOf(window, d, out->iItem, out->iSubItem), static_cast<WPARAM>(out->cchTextMax),
                 reinterpret_cast<LPARAM>(out->pszText));
      if (out->mask & LVIF_IMAGE) out->iImage = item.image;
      if (out->mask & LVIF_PARAM) out->lParam = item.param;
      // Only the bits the caller asked for are reported.
      if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
      if (out->mask & LVIF_INDENT) out->iIndent = item.indent;
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* out = reinterpret_cast<LVITEMW*>(lparam);
      if (!out || index < 0 || index >= n || !out->pszText || out->cchTextMax <= 0) return 0;
      return CopyText(TextOf(window, d, index, out->iSubItem), static_cast<WPARAM>(out->cchTextMax),
                      reinterpret_cast<LPARAM>(out->pszText));
    }
    case LVM_DELETEITEM: {
      if (index < 0 || index >= n) return FALSE;
      NMLISTVIEW nm{};
      nm.hdr.code = LVN_DELETEITEM;
      nm.iItem = index;
      nm.lParam = d.items[static_cast<std::size_t>(index)].param;
      // Sent while the item still exists, so the parent can read it and release what its parameter
      // refers to.
      NotifyParentOf(window, &nm.hdr);
      d.items.erase(d.items.begin() + index);
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm{};
      nm.hdr.code = LVN_DELETEALLITEMS;
      nm.iItem = -1;
      // A parent that answers nonzero is spared one LVN_DELETEITEM per item.
      bool quiet = NotifyParentOf(window, &nm.hdr) != 0;
      if (!quiet)
        for (int i = 0; i < n; ++i) {
          NMLISTVIEW one{};
          one.hdr.code = LVN_DELETEITEM;
          // The index is 0 in each of these notifications; lParam is what tells the items apart.
          one.iItem = 0;
          one.lParam = d.items[static_cast<std::size_t>(i)].param;
          NotifyParentOf(window, &one.hdr);
        }
      d.items.clear();
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEMW*>(lparam);
      if (!in) return FALSE;
      // -1 applies the change to the items one by one, and the answer is TRUE whatever the parent
      // refuses.
      if (index == -1) {
        for (int i = 0; i < n; ++i) SetState(w, i, in->state, in->stateMask);
        return TRUE;
      }
      if (index < 0 || index >= n) return FALSE;
      // With LVS_SINGLESEL the other selected items are cleared before this one is set, each with
      // its own notifications. Focus is not touched.
      if ((w->style & LVS_SINGLESEL) && (in->stateMask & LVIS_SELECTED) && (in->state & LVIS_SELECTED))
        for (int i = 0; i < n; ++i)
          if (i != index && (d.items[static_cast<std::size_t>(i)].state & LVIS_SELECTED))
            SetState(w, i, 0, LVIS_SELECTED);
      return SetState(w, index, in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
      if (index < 0 || index >= n) return 0;
      return static_cast<LRESULT>(d.items[static_cast<std::size_t>(index)].state & static_cast<UINT>(lparam));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(d.items.begin(), d.items.end(), [](const LvItem& i) { return i.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
      // The state flags tested below lie in the low byte; direction flags above it do not affect
      // the search.
      UINT flags = static_cast<UINT>(lparam) & 0xFF;
      // Starts after the given item, so -1 searches from item 0. With both flags set an item must
      // be selected and focused; with neither, the next item is returned.
      for (int i = index + 1; i < n; ++i) {
        UINT s = d.items[static_cast<std::size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
        return i;
      }
      return -1;
    }
    case LVM_INSERTCOLUMNW: {
      auto* in = reinterpret_cast<const LVCOLUMNW*>(lparam);
      if (!in || index < 0) return -1;
      // An index past the last column appends.
      int at = std::min(index, static_cast<int>(d.columns.size()));
      Column c;
      if (in->mask & LVCF_TEXT) c.text = TextArg(reinterpret_cast<LPARAM>(in->pszText));
      if (in->mask & LVCF_WIDTH) c.width = in->cx;
      if (in->mask & LVCF_FMT) c.format = in->fmt;
      // Without an explicit sub-item the column shows the one numbered like its place: a column
      // appended as the third shows sub-item 2.
      c.subitem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : at;
      d.columns.insert(d.columns.begin() + at, c);
      Invalidate(*w, nullptr, true);
      return at;
    }
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
      auto* io = reinterpret_cast<LVCOLUMNW*>(lparam);
      if (!io || index < 0 || index >= static_cast<int>(d.columns.size())) return FALSE;
      Column& c = d.columns[static_cast<std::size_t>(index)];
      // Setting leaves the sub-item link as it is, even if the mask names it; only reading reports
      // it.
      if (message == LVM_SETCOLUMNW) {
        if (io->mask & LVCF_TEXT) c.text = TextArg(reinterpret_cast<LPARAM>(io->pszText));
        if (io->mask & LVCF_WIDTH) c.width = io->cx;
        if (io->mask & LVCF_FMT) c.format = io->fmt;
        Invalidate(*w, nullptr, true);
      } else {
        if ((io->mask & LVCF_TEXT) && io->pszText && io->cchTextMax > 0)
          CopyText(c.text, static_cast<WPARAM>(io->cchTextMax), reinterpret_cast<LPARAM>(io->pszText));
        if (io->mask & LVCF_WIDTH) io->cx = c.width;
        if (io->mask & LVCF_FMT) io->fmt = c.format;
        if (io->mask & LVCF_SUBITEM) io->iSubItem = c.subitem;
      }
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (index < 0 || index >= static_cast<int>(d.columns.size())) return FALSE;
      d.columns.erase(d.columns.begin() + index);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      if (index < 0 || index >= static_cast<int>(d.columns.size())) return 0;
      return d.columns[static_cast<std::size_t>(index)].width;
    case LVM_SETCOLUMNWIDTH: {
      if (index < 0 || index >= static_cast<int>(d.columns.size())) return FALSE;
      Column& c = d.columns[static_cast<std::size_t>(index)];
      // The width is a signed 16-bit value. Without the cast to SHORT, 0xFFFF would read as 65535
      // and the negative autosize codes would never match.
      int cx = static_cast<int>(static_cast<SHORT>(LOWORD(lparam)));
      if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        // The header text counts only for the header variant. With a header of 40 and texts of 30
        // and 55 the width becomes 55 plus the margin.
        int widest = cx == LVSCW_AUTOSIZE_USEHEADER ? TextExtent(d.font, c.text) : 0;
        for (int i = 0; i < n; ++i) widest = std::max(widest, TextExtent(d.font, TextOf(window, d, i, c.subitem)));
        cx = widest + Dpi(12);
      }
      c.width = cx;
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = d.ex_style;
      // A mask of 0 means all bits. Otherwise bits outside it stay: 0x21 with mask 0x20 and value
      // 0 becomes 0x01.
      DWORD mask = wparam ? static_cast<DWORD>(wparam) : 0xFFFFFFFFu;
      d.ex_style = (d.ex_style & ~mask) | (static_cast<DWORD>(lparam) & mask);
      Invalidate(*w, nullptr, true);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return d.ex_style;
    case LVM_SETIMAGELIST: {
      // Guards the three-element array before wparam is used as its index.
      if (wparam > 2) return 0;
      HIMAGELIST old = d.images[wparam];
      d.images[wparam] = reinterpret_cast<HIMAGELIST>(lparam);
      Invalidate(*w, nullptr, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return wparam <= 2 ? reinterpret_cast<LRESULT>(d.images[wparam]) : 0;
    case LVM_SETBKCOLOR:
      d.back = static_cast<COLORREF>(lparam);
      return TRUE;
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      if (!r || index < 0 || index >= n) return FALSE;
      *r = ItemRect(*w, d, index);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lparam);
      if (!info) return -1;
      info->iItem = At(*w, d, info->pt);
      info->flags = info->iItem < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      return index >= 0 && index < n;
    case LVM_GETTOOLTIPS: {
      // Made again if the earlier tool tip window has been destroyed in the meantime.
      if (!d.tips || !IsWindow(d.tips)) {
        d.tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, window,
                                 nullptr, nullptr, nullptr);
        if (!d.tips) return 0;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId a window handle, so the whole list is one tool; TTF_SUBCLASS lets
        // the tool tip watch the list's mouse messages by itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(window);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(d.tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      }
      return reinterpret_cast<LRESULT>(d.tips);
    }
    case WM_DESTROY:
      // The tool tip may be gone already, so its handle is tested first; clearing it keeps a stale
      // handle from being used later.
      if (d.tips && IsWindow(d.tips)) DestroyWindow(d.tips);
      d.tips = nullptr;
      return 0;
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
      // Taking the focus notifies the parent, which may have destroyed the list.
      if (!IsWindow(window)) return 0;
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      int hit = At(*w, d, p);
      // A click beside the rows leaves the selection as it is, but the notification below is still
      // sent, with iItem -1.
      if (hit >= 0) UserSelect(w, hit);
      if (!IsWindow(window)) return 0;
      NMITEMACTIVATE act{};
      act.hdr.code = message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK;
      act.iItem = hit;
      act.ptAction = p;
      NotifyParentOf(window, &act.hdr);
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN key{};
      key.hdr.code = LVN_KEYDOWN;
      key.wVKey = static_cast<WORD>(wparam);
      // The parent hears of the key before the selection moves, and also of keys the list does not
      // act on.
      NotifyParentOf(window, &key.hdr);
      if (!IsWindow(window) || n == 0) return 0;
      // The focused item is found through the list's own message; -1 means there is none.
      int focus = static_cast<int>(SendMessageW(window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      int to = focus;
      switch (wparam) {
        case VK_DOWN:
          // Stops at the last item: with 5 items and the focus on 4, min(4, 5) stays 4. Without a
          // focus both arrow keys start at item 0.
          to = focus < 0 ? 0 : std::min(n - 1, focus + 1);
          break;
        case VK_UP:
          to = focus < 0 ? 0 : std::max(0, focus - 1);
          break;
        case VK_HOME:
          to = 0;
          break;
        case VK_END:
          to = n - 1;
          break;
        default:
          return 0;
      }
      // UserSelect tests the index against the current size, which matters if the parent removed
      // items during the key notification.
      UserSelect(w, to);
      return 0;
    }
    default:
      // Paint is handed over here; this procedure has no WM_PAINT case of its own.
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

}  // namespace

WNDPROC ListViewProcedure() { return ListViewProc; }

}  // namespace plat::user

namespace plat {
void ClickListItem(HWND list, int index) {
  RECT r{};
  // Getting the rectangle by message checks the index too: a bad one answers FALSE and no click is
  // made.
  if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return;
  // Aims two pixels inside the left edge at half the row's height: a row from 64 to 84 is clicked
  // at y = 74.
  Click(list, POINT{r.left + 2, (r.top + r.bottom) / 2});
}
}  // namespace plat
