// The tab control ("SysTabControl32"): one row of tabs over a display area.
#include <algorithm>

#include "comctl_internal.h"

namespace plat::user {
namespace {

// Keeps an ordered list of tabs plus the index of the current one, and turns window messages into
// changes to that state. TabProc finds the window's TabData, edits it and invalidates, and Paint
// later draws from the same data. ItemRect supplies the geometry for painting, hit testing and
// rectangle queries, so the three agree. Mouse and keyboard choices pass through UserSelect, which
// sends notifications, while TCM_SETCURSEL writes the index directly and sends none.
struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabData : ControlData {
  std::vector<TabItem> items;
  // Either -1 for no current tab or a valid index into items; insertion and deletion must shift it
  // to keep it on the same tab.
  int cur = -1;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
};

TabData& Data(Window& w) { return StateOf<TabData>(w); }

int RowHeight(const TabData& d) { return FontHeight(d.font) + Dpi(6); }

// Tabs have no stored positions: the left edge is the sum of the widths before it. If Dpi leaves
// values unchanged and the texts are 30 and 40 wide, tab 0 spans 2 to 44 and tab 1 spans 44 to 96.
// The index must be valid.
RECT ItemRect(const TabData& d, int index) {
  int x = Dpi(2);
  for (int i = 0; i < index; ++i) x += TextExtent(d.font, d.items[i].text) + Dpi(12);
  int width = TextExtent(d.font, d.items[index].text) + Dpi(12);
  return RECT{x, Dpi(2), x + width, Dpi(2) + RowHeight(d)};
}

int HitTest(const TabData& d, POINT p) {
  for (int i = 0; i < static_cast<int>(d.items.size()); ++i) {
    RECT r = ItemRect(d, i);
    // PtInRect excludes the right and bottom edges, so a point on the edge shared by two tabs
    // belongs to the right-hand one.
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

// The user picks a tab: TCN_SELCHANGING may keep the old one.
void UserSelect(const WindowPtr& w, int index) {
  TabData& d = Data(*w);
  // Picking the current tab again ends here, so it causes no notifications.
  if (index < 0 || index >= static_cast<int>(d.items.size()) || index == d.cur) return;
  if (Notify(w->handle, TCN_SELCHANGING)) return;
  // The TCN_SELCHANGING handler may have destroyed the window.
  if (!IsWindow(w->handle)) return;
  // Stored before TCN_SELCHANGE goes out, so a handler that sends TCM_GETCURSEL gets the new tab.
  d.cur = index;
  Invalidate(*w, nullptr, true);
  Notify(w->handle, TCN_SELCHANGE);
}

void FillItem(TabItem& item, const TCITEMW* in) {
  if (in->mask & TCIF_TEXT) item.text = TextArg(reinterpret_cast<LPARAM>(in->pszText));
  if (in->mask & TCIF_IMAGE) item.image = in->iImage;
  if (in->mask & TCIF_PARAM) item.param = in->lParam;
  // Only bits in dwStateMask change: state 0101 with mask 0011 and input 0010 becomes 0110.
  if (in->mask & TCIF_STATE) item.state = (item.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

void Paint(const WindowPtr& w) {
  TabData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
  for (int i = 0; i < static_cast<int>(d.items.size()); ++i) {
    RECT r = ItemRect(d, i);
    if (i == d.cur) FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    DrawControlText(dc, d.font, d.items[i].text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, true);
  }
}

LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  TabData& d = Data(*w);
  int n = static_cast<int>(d.items.size());
  int index = static_cast<int>(wparam);
  switch (message) {
    case TCM_GETITEMCOUNT:
      return n;
    case TCM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TCITEMW*>(lparam);
      if (!in || index < 0) return -1;
      // An index past the end appends.
      index = std::min(index, n);
      TabItem item;
      FillItem(item, in);
      d.items.insert(d.items.begin() + index, item);
      // The first tab inserted becomes current. Otherwise an insertion at or before the current
      // tab moves the index along: with cur 1, inserting at 1 gives cur 2, still the same tab.
      if (d.cur < 0)
        d.cur = 0;
      else if (index <= d.cur)
        ++d.cur;
      Invalidate(*w, nullptr, true);
      return index;
    }
    case TCM_SETITEMW: {
      auto* in = reinterpret_cast<const TCITEMW*>(lparam);
      if (!in || index < 0 || index >= n) return FALSE;
      FillItem(d.items[index], in);
      Invalidate(*w, nullptr, true);
      return TRUE;
    }
    case TCM_GETITEMW: {
      auto* out = reinterpret_cast<TCITEMW*>(lparam);
      if (!out || index < 0 || index >= n) return FALSE;
      const TabItem& item = d.items[index];
      // A negative cchTextMax is passed on as zero capacity.
      if ((out->mask & TCIF_TEXT) && out->pszText)
        CopyText(item.text, static_cast<WPARAM>(std::max(0, out->cchTextMax)), reinterpret_cast<LPARAM>(out->pszText));
      if (out->mask & TCIF_IMAGE) out->iImage = item.image;
      if (out->mask & TCIF_PARAM) out->lParam = item.param;
      if (out->mask & TCIF_STATE) out->dwState = item.state & out->dwStateMask;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= n) return FALSE;
      d.items.erase(d.items.begin() + index);
      // Deleting the current tab leaves none selected, and no neighbour takes over. Deleting an
      // earlier one shifts the index: cur 3 becomes 2 after tab 1 goes.
      if (d.cur == index)
        d.cur = -1;
      else if (d.cur > index)
        --d.cur;
      Invalidate(*w, nullptr, true);
      return TRUE;
    case TCM_DELETEALLITEMS:
      d.items.clear();
      d.cur = -1;
      Invalidate(*w, nullptr, true);
      return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      return d.cur;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      int old = d.cur;
      if (index < 0 || index >= n) return -1;
      d.cur = index;
      Invalidate(*w, nullptr, true);
      return message == TCM_SETCURSEL ? old : 0;
    }
    case TCM_GETITEMRECT:
      if (index < 0 || index >= n || !lparam) return FALSE;
      *reinterpret_cast<RECT*>(lparam) = ItemRect(d, index);
      return TRUE;
    case TCM_HITTEST: {
      auto* p = reinterpret_cast<POINT*>(lparam);
      return p ? HitTest(d, *p) : -1;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      if (!r) return 0;
      int top = RowHeight(d) + Dpi(2);
      int margin = Dpi(4);
      // The two branches are exact inverses. With a row height of 20 and unscaled Dpi values, top
      // is 22 and margin is 4, so the upper edge moves by 26 and the other edges by 4.
      if (wparam) {
        // A display rect to the window rect.
        r->left -= margin;
        r->right += margin;
        r->top -= top + margin;
        r->bottom += margin;
      } else {
        r->left += margin;
        r->right -= margin;
        r->top += top + margin;
        r->bottom -= margin;
      }
      return 0;
    }
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = d.images;
      // The previous list goes back to the caller; the control does not destroy it.
      d.images = reinterpret_cast<HIMAGELIST>(lparam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(d.images);
    case WM_GETDLGCODE:
      // Tells the dialog manager to leave arrow keys and characters to this control rather than
      // use them for navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      int hit = HitTest(d, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      if (GetFocus() != window) SetFocus(window);
      if (hit >= 0) UserSelect(w, hit);
      return 0;
    }
    case WM_KEYDOWN:
      // Selection stops at both ends without wrapping. With no current tab (-1), Right picks tab
      // 0.
      if (wparam == VK_LEFT && d.cur > 0) UserSelect(w, d.cur - 1);
      if (wparam == VK_RIGHT && d.cur + 1 < n) UserSelect(w, d.cur + 1);
      return 0;
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

}  // namespace

WNDPROC TabProcedure() { return TabProc; }

}  // namespace plat::user

namespace plat {
// Asks the control for the tab's rectangle and clicks its centre, so the selection takes the same
// path as a real mouse click. An invalid index makes the query fail and nothing is clicked.
void ClickTab(HWND tab, int index) {
  RECT r{};
  if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return;
  Click(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
}  // namespace plat
