// The "ListBox" class and the "ComboLBox" list of combo boxes.
#include <algorithm>

#include "controls_internal.h"

namespace plat::user {
namespace {

struct Item {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  // Zero means the item has no height of its own, and ItemHeight then falls back to the height
  // shared by the list.
  UINT height = 0;
};

// The per-window state that Data hands out. In single-selection lists cur is the whole selection
// and Item::selected is not consulted; in multiple-selection lists the selected flags hold the
// selection and cur is just the caret.
struct ListData : ControlData {
  std::vector<Item> items;
  int cur = -1;  // the selection (single) or the caret (multiple)
  // Index of the first item shown. ItemRect, ItemAt and Paint count y from it, so it has to change
  // together with a repaint.
  int top = 0;
  // Shared row height; zero means the rows take the height of the font.
  UINT item_height = 0;
  int extent = 0;
  HFONT font = nullptr;
  bool focused = false;
  // Kept apart from the window style because UpdateScrollBars sets and clears WS_HSCROLL itself,
  // so the style stops telling what the creator asked for.
  bool want_h = false;  // created with WS_HSCROLL
  bool want_v = false;  // created with WS_VSCROLL
  HWND combo = nullptr;  // the owning combo box of a "ComboLBox"
  // Set by a button press in the list, so that a release picks an item for the combo box only when
  // the press happened here too.
  bool tracking = false;
};

ListData& Data(Window& w) { return StateOf<ListData>(w); }

bool OwnerDraw(const Window& w) { return (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without LBS_HASSTRINGS keeps the caller's value in Item::data and leaves the
// text empty. Insert, FindItem and LB_GETTEXT branch on this.
bool HasStrings(const Window& w) { return !OwnerDraw(w) || (w.style & LBS_HASSTRINGS); }
bool Multi(const Window& w) { return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
// The list of a combo box does not notify a parent: its choices go through ComboListHover and
// ComboListChose instead.
bool Notify(const Window& w, const ListData& d) { return (w.style & LBS_NOTIFY) && !d.combo; }

// Looks for the item's own height first, then the shared height, then the font's. An index out of
// range, such as -1, skips the first step and so asks for the shared height.
UINT ItemHeight(const Window& w, const ListData& d, int index) {
  if ((w.style & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < static_cast<int>(d.items.size()) &&
      d.items[index].height)
    return d.items[index].height;
  return d.item_height ? d.item_height : static_cast<UINT>(FontHeight(d.font));
}

int TotalHeight(const Window& w, const ListData& d) {
  // The items without a height of their own share one, read once: ItemHeight
  // would measure the font for every item.
  const bool variable = (w.style & LBS_OWNERDRAWVARIABLE) != 0;
  const int n = static_cast<int>(d.items.size());
  int shared = -1;
  int h = 0;
  for (int i = 0; i < n; ++i) {
    if (variable && d.items[i].height) {
      h += static_cast<int>(d.items[i].height);
      continue;
    }
    // Example: own heights 20, 0 and 0 with a shared height of 16 add up to 20 + 16 + 16 = 52,
    // with one call for the shared height.
    if (shared < 0) shared = static_cast<int>(ItemHeight(w, d, -1));
    h += shared;
  }
  return h;
}

// Shows or hides the scroll bars the list was made with, as its contents
// need them.
void UpdateScrollBars(Window& w, ListData& d) {
  bool keep = (w.style & LBS_DISABLENOSCROLL) != 0;
  // The contents do not change between the passes: their height is summed once.
  int total = -1;
  // The bars depend on each other: one takes client space that the other's test measures. The
  // client rectangle is read again after the horizontal decision, and the second pass lets that
  // decision take account of the vertical bar set in the first.
  for (int pass = 0; pass < 2; ++pass) {
    RECT rc = ClientRect(w);
    if (d.want_h) {
      bool need = keep || d.extent > rc.right;
      if (need)
        w.style |= WS_HSCROLL;
      else
        w.style &= ~static_cast<DWORD>(WS_HSCROLL);
    }
    rc = ClientRect(w);
    if (d.want_v) {
      // With LBS_DISABLENOSCROLL the bar stays whatever the contents, so the sum is skipped and
      // total may remain -1; keep is tested first below.
      if (!keep && total < 0) total = TotalHeight(w, d);
      bool need = keep || total > rc.bottom;
      if (need)
        w.style |= WS_VSCROLL;
      else
        w.style &= ~static_cast<DWORD>(WS_VSCROLL);
    }
  }
}

// The parent that owner drawing and measuring talk to, with the control type
// and id it uses.
void OwnerTarget(const Window& w, const ListData& d, WindowPtr* target, UINT* type, UINT* id, HWND* item) {
  // For a combo box's list the owner is the combo's parent, and it sees the combo's id and handle
  // rather than those of the list. The target comes out null when the combo is gone or the list
  // box is not a child, so callers test it before sending.
  if (d.combo) {
    WindowPtr combo = Find(d.combo, false);
    *target = combo ? Find(combo->parent, false) : nullptr;
    *type = ODT_COMBOBOX;
    *id = combo ? static_cast<UINT>(combo->id) : 0;
    *item = d.combo;
  } else {
    *target = w.IsChild() ? Find(w.parent, false) : nullptr;
    *type = ODT_LISTBOX;
    *id = static_cast<UINT>(w.id);
    *item = w.handle;
  }
}

// Asks the owner for a height and stores the answer in the item for variable-height lists, or in
// item_height otherwise. Without a target the stored heights stay as they were.
void Measure(const Window& w, ListData& d, int index) {
  WindowPtr target;
  UINT type, id;
  HWND item;
  OwnerTarget(w, d, &target, &type, &id, &item);
  if (!target) return;
  // The font height is filled in beforehand, so an owner that leaves itemHeight alone gets
  // ordinary rows. The index test matters at WM_CREATE, where index 0 is measured while the list
  // is still empty.
  MEASUREITEMSTRUCT m{type, id, static_cast<UINT>(index), 0, static_cast<UINT>(FontHeight(d.font)),
                      index >= 0 && index < static_cast<int>(d.items.size()) ? d.items[index].data : 0};
  Send(target, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&m));
  if (w.style & LBS_OWNERDRAWVARIABLE) {
    // The index is tested again because the owner's handler ran in between and could have changed
    // the list.
    if (index >= 0 && index < static_cast<int>(d.items.size())) d.items[index].height = m.itemHeight;
  } else {
    d.item_height = m.itemHeight;
  }
}

int Insert(const WindowPtr& w, int index, LPARAM value) {
  ListData& d = Data(*w);
  Item item;
  if (HasStrings(*w))
    item.text = TextArg(value);
  else
    item.data = static_cast<ULONG_PTR>(value);
  int n = static_cast<int>(d.items.size());
  // A negative index, as LB_ADDSTRING passes, or one past the end means the end. In a sorted list
  // an index short of the end keeps the place it names.
  if (index < 0 || index > n) index = n;
  if ((w->style & LBS_SORT) && HasStrings(*w) && index == n) {
    index = 0;
    while (index < n) {
      // Case-insensitive order, as Windows sorts (by its folded texts).
      std::u16string a = d.items[index].text, b = item.text;
      for (auto& c : a) c = FoldAscii(c);
      for (auto& c : b) c = FoldAscii(c);
      // The strict comparison puts a new text after its equals. Adding "b" to "A", "B", "c" passes
      // "A" and "B", stops at "c" and inserts at 2.
      if (b < a) break;
      ++index;
    }
  }
  d.items.insert(d.items.begin() + index, item);
  // Keeps cur on the same item when the insertion pushes it down: with cur 2, an insertion at 1
  // makes it 3. No selection, -1, is below any index and stays.
  if (d.cur >= index) ++d.cur;
  // The item must already be in the list, since Measure writes the height into it, and the height
  // must be known before UpdateScrollBars adds up the rows.
  if (w->style & LBS_OWNERDRAWVARIABLE) Measure(*w, d, index);
  UpdateScrollBars(*w, d);
  Invalidate(*w, nullptr, true);
  return index;
}

// Searches circularly from the item after start, so start itself is tried last. With 3 items,
// start 1 gives the order 2, 0, 1, and start -1 gives 0, 1, 2. Without exact, a text matches when
// it begins with the one sought, ignoring case.
int FindItem(const Window& w, const ListData& d, int start, const std::u16string& text, bool exact) {
  int n = static_cast<int>(d.items.size());
  if (!n) return LB_ERR;
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 ? -1 : start) + k) % n;
    const std::u16string& t = d.items[i].text;
    if (!HasStrings(w)) {
      if (d.items[i].data == static_cast<ULONG_PTR>(reinterpret_cast<std::uintptr_t>(text.data()))) return i;
      continue;
    }
    if (exact ? EqualsNoCase(t, text) : (t.size() >= text.size() && EqualsNoCase(std::u16string_view(t).substr(0, text.size()), text)))
      return i;
  }
  return LB_ERR;
}

// At most one of the two loops runs: the first adds the rows between top and an item below it, the
// second subtracts rows for an item scrolled off above. With top 2 and rows of 16, item 0 gets y
// from -32 to -16.
RECT ItemRect(const Window& w, const ListData& d, int index) {
  RECT rc = ClientRect(w);
  int y = 0;
  for (int i = d.top; i < index; ++i) y += static_cast<int>(ItemHeight(w, d, i));
  for (int i = index; i < d.top; ++i) y -= static_cast<int>(ItemHeight(w, d, i));
  return RECT{0, y, rc.right, y + static_cast<int>(ItemHeight(w, d, index))};
}

// Walks down from top until a row contains p.y. With top 3 and rows of 16, y = 20 gives item 4.
// When no row matches, the result is the last item, or 0 in an empty list, so callers have to
// check outside before using the index as an item.
int ItemAt(const Window& w, const ListData& d, POINT p, bool* outside) {
  RECT rc = ClientRect(w);
  *outside = !PtInRect(&rc, p);
  int y = 0;
  for (int i = d.top; i < static_cast<int>(d.items.size()); ++i) {
    int h = static_cast<int>(ItemHeight(w, d, i));
    if (p.y >= y && p.y < y + h) return i;
    y += h;
  }
  *outside = true;
  return d.items.empty() ? 0 : static_cast<int>(d.items.size()) - 1;
}

// A selection the user made: the combo hears of it, a list box notifies.
void UserSelect(const WindowPtr& w, int index, bool toggle) {
  ListData& d = Data(*w);
  if (index < 0 || index >= static_cast<int>(d.items.size())) return;
  // The combo box decides what the selection becomes, so neither cur nor the selected flags are
  // touched here.
  if (d.combo) {
    ComboListHover(d.combo, index);
    return;
  }
  bool changed;
  if (Multi(*w)) {
    // LBS_MULTIPLESEL flips the item and leaves the others alone. An LBS_EXTENDEDSEL list does so
    // only with toggle, which a click sets from the Ctrl key; otherwise the item replaces the
    // earlier selection.
    if (toggle || (w->style & LBS_MULTIPLESEL)) {
      d.items[index].selected = !d.items[index].selected;
    } else {
      for (auto& i : d.items) i.selected = false;
      d.items[index].selected = true;
    }
    changed = true;
    d.cur = index;
  } else {
    // In a single-selection list, choosing the current item again is no change and sends no
    // LBN_SELCHANGE.
    changed = d.cur != index;
    d.cur = index;
  }
  Invalidate(*w, nullptr, true);
  // Comes last, so a parent that asks for the selection while handling the notification gets the
  // new one.
  if (changed && Notify(*w, d)) NotifyParent(w->handle, LBN_SELCHANGE);
}

void Paint(const WindowPtr& w) {
  ListData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  // A combo box's list asks for its colours in the name of the combo, the window its owner knows.
  HWND colour_from = d.combo ? d.combo : w->handle;
  HBRUSH back = ControlColor(colour_from, WM_CTLCOLORLISTBOX, dc);
  if (back) FillRect(dc, &rc, back);
  bool enabled = !(w->style & WS_DISABLED);
  for (int i = d.top; i < static_cast<int>(d.items.size()); ++i) {
    RECT item = ItemRect(*w, d, i);
    // Rows follow one another downwards, so the first one starting below the client area ends the
    // painting.
    if (item.top >= rc.bottom) break;
    bool selected = Multi(*w) ? d.items[i].selected : i == d.cur;
    if (OwnerDraw(*w)) {
      WindowPtr target;
      UINT type, id;
      HWND hwnd_item;
      OwnerTarget(*w, d, &target, &type, &id, &hwnd_item);
      UINT state = (selected ? ODS_SELECTED : 0u) | (d.focused && i == d.cur ? ODS_FOCUS : 0u) |
                   (enabled ? 0u : ODS_DISABLED);
      DRAWITEMSTRUCT dis{type, id, static_cast<UINT>(i), ODA_DRAWENTIRE, state, hwnd_item, dc, item, d.items[i].data};
      // An owner-drawn item is left entirely to the owner; with no target, just the background
      // filled above shows.
      if (target) Send(target, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (selected) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    // The old colour is put back after the text, so the highlight colour does not leak into
    // whatever is drawn next on this DC.
    COLORREF old = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = item;
    text.left += Dpi(2);
    DrawControlText(dc, d.font, d.items[i].text, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, enabled);
    SetTextColor(dc, old);
  }
}

LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = plat::user::Find(window, false);
  if (!w) return 0;
  ListData& d = Data(*w);
  // Taken before the message is handled, so a case that changes the list has to read the size
  // again, as LB_DELETESTRING does for its result.
  int n = static_cast<int>(d.items.size());
  // Holds an index in many of the messages, but not in all: LB_GETSELITEMS passes a capacity in
  // it, LB_SETHORIZONTALEXTENT a width, and LB_SETSEL the new state.
  int index = static_cast<int>(wparam);
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      // Both bits must be saved before UpdateScrollBars runs below, as it may clear them from the
      // style.
      d.want_h = (w->style & WS_HSCROLL) != 0;
      d.want_v = (w->style & WS_VSCROLL) != 0;
      if (IsClass(*w, u"ComboLBox") && cs) d.combo = static_cast<HWND>(cs->lpCreateParams);
      // Fixed-height rows are measured once here for the whole list, while variable ones are
      // measured as Insert adds them.
      if ((w->style & LBS_OWNERDRAWFIXED) && !d.combo) Measure(*w, d, 0);
      UpdateScrollBars(*w, d);
      return 0;
    }
    case LB_ADDSTRING:
      return Insert(w, -1, lparam);
    case LB_INSERTSTRING:
      return Insert(w, index, lparam);
    case LB_DELETESTRING:
      if (index < 0 || index >= n) return LB_ERR;
      d.items.erase(d.items.begin() + index);
      // Deleting the current item leaves no selection; deleting one above it moves cur up by one
      // so that it names the same item.
      if (d.cur == index)
        d.cur = -1;
      else if (d.cur > index)
        --d.cur;
      UpdateScrollBars(*w, d);
      Invalidate(*w, nullptr, true);
      return static_cast<LRESULT>(d.items.size());
    case LB_RESETCONTENT:
      d.items.clear();
      d.cur = -1;
      d.top = 0;
      UpdateScrollBars(*w, d);
      Invalidate(*w, nullptr, true);
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_GETCURSEL:
      return d.cur;
    case LB_SETCURSEL:
      if (Multi(*w)) return LB_ERR;
      d.cur = index >= 0 && index < n ? index : -1;
      Invalidate(*w, nullptr, true);
      // An index of -1 clears the selection and still returns LB_ERR, as Win32 does. An index past
      // the end also clears it: 5 in a list of 3 leaves cur at -1.
      return d.cur < 0 && index != -1 ? LB_ERR : (index == -1 ? LB_ERR : d.cur);
    case LB_GETSEL:
      if (index < 0 || index >= n) return LB_ERR;
      return Multi(*w) ? (d.items[index].selected ? 1 : 0) : (index == d.cur ? 1 : 0);
    case LB_SETSEL: {
      if (!Multi(*w)) return LB_ERR;
      int target = static_cast<int>(lparam);
      // Here lparam holds the index and wparam the state. An index of -1 sets or clears all items
      // and leaves the caret where it is.
      if (target == -1) {
        for (auto& i : d.items) i.selected = wparam != 0;
      } else {
        if (target < 0 || target >= n) return LB_ERR;
        d.items[target].selected = wparam != 0;
        d.cur = target;
      }
      Invalidate(*w, nullptr, true);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!Multi(*w)) return LB_ERR;
      return std::count_if(d.items.begin(), d.items.end(), [](const Item& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!Multi(*w)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lparam);
      int count = 0;
      // For this message index is the room in the caller's array, so at most that many selected
      // items are written, in list order.
      for (int i = 0; i < n && count < index; ++i)
        if (d.items[i].selected) out[count++] = i;
      return count;
    }
    case LB_GETTEXT:
      if (index < 0 || index >= n) return LB_ERR;
      if (!HasStrings(*w)) {
        *reinterpret_cast<ULONG_PTR*>(lparam) = d.items[index].data;
        return sizeof(ULONG_PTR);
      }
      // The limit is the whole text and its terminator, so the caller's buffer must hold one
      // character more than LB_GETTEXTLEN reports.
      return CopyText(d.items[index].text, d.items[index].text.size() + 1, lparam);
    case LB_GETTEXTLEN:
      if (index < 0 || index >= n) return LB_ERR;
      return HasStrings(*w) ? static_cast<LRESULT>(d.items[index].text.size()) : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_SETITEMDATA:
      if (index == -1) {
        for (auto& i : d.items) i.data = static_cast<ULONG_PTR>(lparam);
        return 0;
      }
      if (index < 0 || index >= n) return LB_ERR;
      d.items[index].data = static_cast<ULONG_PTR>(lparam);
      return 0;
    case LB_GETITEMDATA:
      if (index < 0 || index >= n) return LB_ERR;
      return static_cast<LRESULT>(d.items[index].data);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return FindItem(*w, d, index, TextArg(lparam), message == LB_FINDSTRINGEXACT);
    // Selects the found item without notifying the parent, unlike a selection made through
    // UserSelect. A failed search leaves the selection alone.
    case LB_SELECTSTRING: {
      int found = FindItem(*w, d, index, TextArg(lparam), false);
      if (found == LB_ERR) return LB_ERR;
      if (Multi(*w)) {
        d.items[found].selected = true;
        d.cur = found;
      } else {
        d.cur = found;
      }
      Invalidate(*w, nullptr, true);
      return found;
    }
    case LB_SETITEMHEIGHT: {
      UINT h = LOWORD(lparam);
      if (h > 255) return LB_ERR;
      // Only variable-height lists use the index; in the others the height applies to all rows. A
      // height of 0 brings back the fallback in ItemHeight.
      if (w->style & LBS_OWNERDRAWVARIABLE) {
        if (index < 0 || index >= n) return LB_ERR;
        d.items[index].height = h;
      } else {
        d.item_height = h;
      }
      UpdateScrollBars(*w, d);
      Invalidate(*w, nullptr, true);
      return 0;
    }
    case LB_GETITEMHEIGHT:
      return static_cast<LRESULT>(ItemHeight(*w, d, index));
    case LB_SETHORIZONTALEXTENT:
      d.extent = index;
      UpdateScrollBars(*w, d);
      Invalidate(*w, nullptr, true);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return d.extent;
    case LB_GETTOPINDEX:
      return d.top;
    case LB_SETTOPINDEX:
      // The upper limit applies only when there are items, so that index 0 is accepted in an empty
      // list.
      if (index < 0 || (n && index >= n)) return LB_ERR;
      d.top = index;
      Invalidate(*w, nullptr, true);
      return 0;
    case LB_GETITEMRECT: {
      if (index < 0 || (index >= n && n)) return LB_ERR;
      if (lparam) *reinterpret_cast<RECT*>(lparam) = ItemRect(*w, d, index);
      return 1;
    }
    case LB_GETLISTBOXINFO: {
      // A multi-column list reports the rows that fit in a column: a client height of 100 with
      // rows of 16 gives 6. The result is at least 1, and a row height of 0 is kept out of the
      // division.
      if (!(w->style & LBS_MULTICOLUMN)) return n;
      const int row = static_cast<int>(ItemHeight(*w, d, 0));
      const int rows = row > 0 ? ClientRect(*w).bottom / row : 0;
      return std::max(1, rows);
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = ItemAt(*w, d, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, &outside);
      // The low word is the item and the high word the outside flag: item 4 with the point outside
      // gives 0x00010004.
      return MAKELRESULT(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case LB_SETCARETINDEX:
      if (index < 0 || index >= n) return LB_ERR;
      d.cur = index;
      return 0;
    case LB_GETCARETINDEX:
      return d.cur;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      d.font = reinterpret_cast<HFONT>(wparam);
      // Rows drawn by the control follow the new font, which also drops a height set by
      // LB_SETITEMHEIGHT. Owner-drawn rows keep the height their owner gave.
      if (!OwnerDraw(*w)) d.item_height = 0;
      UpdateScrollBars(*w, d);
      if (lparam) Invalidate(*w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d.font);
    case WM_SIZE:
      UpdateScrollBars(*w, d);
      return 0;
    case WM_SETFOCUS:
      d.focused = true;
      Invalidate(*w, nullptr, false);
      if (Notify(*w, d)) NotifyParent(window, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d.focused = false;
      Invalidate(*w, nullptr, false);
      if (Notify(*w, d)) NotifyParent(window, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      // A combo box's list does not take the focus when clicked.
      if (!d.combo && GetFocus() != window) SetFocus(window);
      // Changing the focus runs handlers of the program, which may destroy this window.
      if (!IsWindow(window)) return 0;
      bool outside = false;
      int i = ItemAt(*w, d, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, &outside);
      if (!outside) UserSelect(w, i, (wparam & MK_CONTROL) != 0);
      d.tracking = true;
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!d.combo) return 0;
      bool outside = false;
      int i = ItemAt(*w, d, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, &outside);
      if (!outside) ComboListHover(d.combo, i);
      return 0;
    }
    case WM_LBUTTONUP: {
      bool was = d.tracking;
      d.tracking = false;
      // The release chooses an item only in a combo box's list, and only after a press there. The
      // flag is cleared first, so one press allows one choice.
      if (!d.combo || !was) return 0;
      bool outside = false;
      int i = ItemAt(*w, d, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, &outside);
      if (!outside) ComboListChose(d.combo, i);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (Notify(*w, d)) NotifyParent(window, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      // In an empty list n - 1 would be -1, so there is nothing to move to.
      if (!n) return 0;
      int to = d.cur;
      switch (wparam) {
        case VK_UP:
          to = std::max(0, d.cur - 1);
          break;
        case VK_DOWN:
          to = std::min(n - 1, d.cur + 1);
          break;
        case VK_HOME:
          to = 0;
          break;
        case VK_END:
          to = n - 1;
          break;
        default:
          return DefWindowProcW(window, message, wparam, lparam);
      }
      // Down on the last item leaves to equal to cur, and nothing is selected or notified. With no
      // selection, cur is -1 and both Up and Down lead to item 0.
      if (to != d.cur || d.cur < 0) UserSelect(w, std::max(0, to), false);
      return 0;
    }
    case WM_CHAR: {
      std::u16string prefix(1, static_cast<char16_t>(wparam));
      // The search starts after the current item, so typing a letter repeatedly steps through its
      // matches: in "Ann", "Bob", "Al" with "Ann" current, "a" goes to "Al" and then back to
      // "Ann".
      int found = FindItem(*w, d, d.cur, prefix, false);
      if (found != LB_ERR) UserSelect(w, found, false);
      return 0;
    }
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

}  // namespace

WNDPROC ListBoxProcedure() { return ListProc; }

}  // namespace plat::user

extern "C" DWORD GetListBoxInfo(HWND list) {
  plat::user::WindowPtr w = plat::user::Find(list, false);
  if (!w || !plat::user::IsClass(*w, u"ListBox")) return 0;
  // Sent as a message, so the answer comes from the window's current procedure, including one that
  // has subclassed the list.
  return static_cast<DWORD>(SendMessageW(list, LB_GETLISTBOXINFO, 0, 0));
}
