// The "ComboBox" class: a selection field (an "Edit" child for CBS_SIMPLE
// and CBS_DROPDOWN) over a "ComboLBox" list.
#include <algorithm>

#include "controls_internal.h"

namespace plat::user {
namespace {

// Builds a combo box out of a field, an optional edit child and a popup list that holds the items;
// the CB_ item messages are passed on to it as LB_ messages. User input from the combo's own
// procedure, and keys and list choices handed in through the functions after it, meet in Key,
// UserSelect, Drop and CloseUp. UserSelect changes the list first, then the shown text, then
// notifies the parent. Notifications may destroy the combo, so code that goes on working after one
// checks IsWindow. The last functions report the state and make a choice by simulated mouse input.
constexpr int kEditId = 1001;
// Space on each side of the field, counted twice in the height: a field of 16 makes a window of 16
// + 2 * 3 = 22.
constexpr int kBorder = 3;

struct ComboData : ControlData {
  // Stays null for CBS_DROPDOWNLIST, so testing it also tells whether the text lives in a child or
  // is painted by the combo.
  HWND edit = nullptr;
  HWND list = nullptr;
  bool dropped = false;
  // The selection saved by Drop for a cancelled CloseUp; -1 stands for no selection and is
  // restored as such.
  int before_drop = -1;
  UINT field_height = 0;
  // While false, the field follows the font height. Once the owner or CB_SETITEMHEIGHT has given a
  // height, a new font no longer changes it.
  bool field_height_set = false;
  // A lower limit: the list is not made narrower than the combo, so 0 means the combo's own width.
  UINT dropped_width = 0;
  // Limits the rows that Drop makes room for and is also the page size of VK_PRIOR and VK_NEXT.
  int min_visible = 30;
  int list_height = 0;  // the list's height below the field (from the creation height)
  HFONT font = nullptr;
  bool focused = false;
  bool extended_ui = false;
  bool updating = false;  // the combo sets its edit's text itself
};

ComboData& Data(Window& w) { return StateOf<ComboData>(w); }

// The low two bits hold a number, not flags: CBS_DROPDOWNLIST (3) contains the bits of CBS_SIMPLE
// (1) and CBS_DROPDOWN (2).
DWORD Kind(const Window& w) { return w.style & 3; }
bool OwnerDrawn(const Window& w) { return (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// Without a list the answer is 0 and not LB_ERR, so a count then reads as empty.
LRESULT List(const ComboData& d, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return d.list ? SendMessageW(d.list, message, wparam, lparam) : 0;
}

int Cur(const ComboData& d) { return static_cast<int>(List(d, LB_GETCURSEL)); }

std::u16string ItemText(const ComboData& d, int index) {
  LRESULT len = List(d, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (len < 0) return {};
  // One unit more than the text, for the terminator LB_GETTEXT writes: "abc" needs 4, and the
  // resize below cuts it back to 3.
  std::u16string text(static_cast<std::size_t>(len) + 1, u'\0');
  List(d, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(len));
  return text;
}

void SetEditText(ComboData& d, const std::u16string& text) {
  if (!d.edit) return;
  // The edit sends EN_UPDATE and EN_CHANGE from inside SetWindowTextW. The flag keeps WM_COMMAND
  // from passing them on as if the user had typed.
  d.updating = true;
  SetWindowTextW(d.edit, text.c_str());
  d.updating = false;
}

// The edit (or the field) shows the selected item.
void ShowSelection(const WindowPtr& w) {
  ComboData& d = Data(*w);
  int cur = Cur(d);
  if (d.edit) {
    SetEditText(d, cur >= 0 ? ItemText(d, cur) : std::u16string());
    if (d.focused) SendMessageW(d.edit, EM_SETSEL, 0, -1);
  }
  // Enough for a combo without an edit, since Paint asks the list for the current item.
  Invalidate(*w, nullptr, true);
}

int FieldHeight(const Window& w, const ComboData& d) {
  return static_cast<int>(d.field_height_set ? d.field_height : static_cast<UINT>(FontHeight(d.font)));
  (void)w;
}

RECT ButtonRect(const Window& w) {
  RECT rc = ClientRect(w);
  // The empty rectangle makes hit tests fail and lets Paint skip the button, with no further check
  // of the kind.
  if (Kind(w) == CBS_SIMPLE) return RECT{0, 0, 0, 0};
  int width = GetSystemMetrics(SM_CXVSCROLL);
  // A client area of 200 x 22 and a scroll bar width of 17 give columns 180 to 197 and rows 3 to
  // 19.
  return RECT{rc.right - kBorder - width, kBorder, rc.right - kBorder, rc.bottom - kBorder};
}

RECT FieldRect(const Window& w, const ComboData& d) {
  RECT rc = ClientRect(w);
  RECT button = ButtonRect(w);
  // A simple combo has its list below the field, so the field takes just its own height; the other
  // kinds use the full inner height up to the button.
  if (Kind(w) == CBS_SIMPLE) return RECT{kBorder, kBorder, rc.right - kBorder, kBorder + FieldHeight(w, d)};
  return RECT{kBorder, kBorder, button.left, rc.bottom - kBorder};
}

// The window keeps the height of its selection field (a simple combo also
// that of its list, which lies inside it).
void Layout(const WindowPtr& w) {
  ComboData& d = Data(*w);
  int field = FieldHeight(*w, d);
  int height = field + 2 * kBorder;
  if (Kind(*w) == CBS_SIMPLE) height += std::max(0, d.list_height);
  if (w->rect.bottom - w->rect.top != height) {
    // Written straight into the window's rectangle, which sends no WM_SIZE. Layout itself runs
    // from WM_SIZE, so a resize from outside can change the width, while the height returns to the
    // computed one.
    w->rect.bottom = w->rect.top + height;
    Invalidate(*w, nullptr, true);
  }
  RECT f = FieldRect(*w, d);
  if (d.edit) MoveWindow(d.edit, f.left, f.top, f.right - f.left, f.bottom - f.top, FALSE);
  if (Kind(*w) == CBS_SIMPLE && d.list) {
    // The list is a popup, placed in screen coordinates, so the bottom of the field has to be
    // converted first.
    POINT origin{0, f.bottom};
    ClientToScreen(w->handle, &origin);
    RECT rc = ClientRect(*w);
    MoveWindow(d.list, origin.x, origin.y, rc.right, std::max(0, d.list_height), FALSE);
  }
}

void Notify(const WindowPtr& w, WORD code) { NotifyParent(w->handle, code); }

void Drop(const WindowPtr& w) {
  ComboData& d = Data(*w);
  if (d.dropped || Kind(*w) == CBS_SIMPLE) return;
  // Goes out before anything is read from the list, so a parent may fill it in its handler:
  // selection, count and item height below are then up to date.
  Notify(w, CBN_DROPDOWN);
  if (!IsWindow(w->handle)) return;
  d.before_drop = Cur(d);
  RECT r = ScreenRect(*w);
  int width = std::max<int>(static_cast<int>(d.dropped_width), r.right - r.left);
  int count = static_cast<int>(List(d, LB_GETCOUNT));
  int item = static_cast<int>(List(d, LB_GETITEMHEIGHT, 0));
  // An empty list still gets one row. With items 16 high and a list_height of 100, 3 items need 3
  // * 16 + 2 = 50 and the list stays at 100; 10 items need 162 and it grows.
  int visible = std::max(1, std::min(count, d.min_visible));
  int height = std::max(d.list_height, visible * item + 2);
  SetWindowPos(d.list, HWND_TOPMOST, r.left, r.bottom, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  d.dropped = true;
  Invalidate(*w, nullptr, true);
}

// The list goes up: with the choice kept (SELENDOK) or given up (SELENDCANCEL,
// the selection from before the drop restored).
void CloseUp(const WindowPtr& w, bool ok) {
  ComboData& d = Data(*w);
  if (!d.dropped) return;
  // Going back to the old selection updates the shown text but sends no CBN_SELCHANGE.
  if (!ok && Cur(d) != d.before_drop) {
    List(d, LB_SETCURSEL, static_cast<WPARAM>(d.before_drop));
    ShowSelection(w);
  }
  // dropped is still true during this notification and false by the time CBN_CLOSEUP is sent.
  Notify(w, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!IsWindow(w->handle)) return;
  d.dropped = false;
  ShowWindow(d.list, SW_HIDE);
  Invalidate(*w, nullptr, true);
  Notify(w, CBN_CLOSEUP);
}

// The user moved the selection (mouse over the list, arrow keys, a letter).
void UserSelect(const WindowPtr& w, int index) {
  ComboData& d = Data(*w);
  int count = static_cast<int>(List(d, LB_GETCOUNT));
  // Ignoring the current item means that moving the mouse within one row does not repeat
  // CBN_SELCHANGE. CB_SETCURSEL does not come through here, so a change made by the program sends
  // none.
  if (index < 0 || index >= count || index == Cur(d)) return;
  List(d, LB_SETCURSEL, static_cast<WPARAM>(index));
  ShowSelection(w);
  Notify(w, CBN_SELCHANGE);
}

void GainFocus(const WindowPtr& w) {
  ComboData& d = Data(*w);
  // Guards against a second CBN_SETFOCUS while the combo already counts as focused, for instance
  // when the edit gets the focus back.
  if (d.focused) return;
  d.focused = true;
  if (d.edit) SendMessageW(d.edit, EM_SETSEL, 0, -1);
  Invalidate(*w, nullptr, true);
  Notify(w, CBN_SETFOCUS);
}

void LoseFocus(const WindowPtr& w) {
  ComboData& d = Data(*w);
  HWND focus = GetFocus();
  // Focus that moves between the combo, its edit and its list has not left the control, so the
  // real focus window is looked up here.
  if (!d.focused || focus == w->handle || (d.edit && focus == d.edit) || focus == d.list) return;
  // Leaving gives up an open choice; CBN_SELENDCANCEL and CBN_CLOSEUP therefore come before
  // CBN_KILLFOCUS.
  if (d.dropped) CloseUp(w, false);
  d.focused = false;
  Invalidate(*w, nullptr, true);
  Notify(w, CBN_KILLFOCUS);
}

// Keys of the combo (or of its edit child).
bool Key(const WindowPtr& w, UINT message, WPARAM key) {
  // Returns true when the key is used up; on false, ComboProc passes it to the default procedure.
  ComboData& d = Data(*w);
  bool alt = message == WM_SYSKEYDOWN;
  // F4 and Alt with an up or down arrow toggle the list. Alt+F4 is excluded because it closes
  // windows.
  if ((key == VK_F4 && !alt) || (alt && (key == VK_DOWN || key == VK_UP))) {
    if (d.dropped)
      CloseUp(w, true);
    else
      Drop(w);
    return true;
  }
  if (alt) return false;
  int count = static_cast<int>(List(d, LB_GETCOUNT));
  int cur = Cur(d);
  int to = cur;
  switch (key) {
    case VK_RETURN:
      // With the list closed, Return and Escape are not used up here.
      if (!d.dropped) return false;
      CloseUp(w, true);
      return true;
    case VK_ESCAPE:
      if (!d.dropped) return false;
      CloseUp(w, false);
      return true;
    case VK_DOWN:
      // With nothing selected, both arrow keys go to the first item.
      to = cur < 0 ? 0 : std::min(count - 1, cur + 1);
      break;
    case VK_UP:
      to = cur < 0 ? 0 : std::max(0, cur - 1);
      break;
    case VK_HOME:
      // In an edit, Home and End belong to the caret.
      if (d.edit) return false;
      to = 0;
      break;
    case VK_END:
      if (d.edit) return false;
      to = count - 1;
      break;
    case VK_PRIOR:
      // A page is one row less than min_visible: with 30, item 40 leads to 40 - 30 + 1 = 11.
      to = std::max(0, cur - d.min_visible + 1);
      break;
    case VK_NEXT:
      to = std::min(count - 1, cur + d.min_visible - 1);
      break;
    default:
      return false;
  }
  // The key is used up even if nothing moves. The test for an empty list also catches VK_END,
  // which would give index -1.
  if (count == 0 || to == cur) return true;
  UserSelect(w, to);
  // With the list closed a move is already the final choice, so CBN_SELENDOK follows at once; with
  // it open, CloseUp sends it later.
  if (!d.dropped && IsWindow(w->handle)) Notify(w, CBN_SELENDOK);
  return true;
}

void Paint(const WindowPtr& w) {
  ComboData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  bool enabled = !(w->style & WS_DISABLED);
  HBRUSH back = ControlColor(w->handle, d.edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX, dc);
  if (back) FillRect(dc, &rc, back);
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW));
  RECT button = ButtonRect(*w);
  if (!IsRectEmpty(&button)) FillRect(dc, &button, GetSysColorBrush(COLOR_3DFACE));
  // An edit child paints its own area, so the field is drawn here just for the kind without one.
  if (!d.edit) {
    RECT field = FieldRect(*w, d);
    int cur = Cur(d);
    if (OwnerDrawn(*w)) {
      UINT state = ODS_COMBOBOXEDIT | (d.focused ? ODS_FOCUS | ODS_SELECTED : 0u) | (enabled ? 0u : ODS_DISABLED);
      ULONG_PTR data = cur >= 0 ? static_cast<ULONG_PTR>(List(d, LB_GETITEMDATA, static_cast<WPARAM>(cur))) : 0;
      // With no selection, cur is -1 and itemID becomes 0xFFFFFFFF, which tells the owner that
      // there is no item to draw.
      DRAWITEMSTRUCT dis{ODT_COMBOBOX, static_cast<UINT>(w->id), static_cast<UINT>(cur), ODA_DRAWENTIRE, state,
                         w->handle,    dc,                         field,                data};
      if (WindowPtr parent = Find(w->parent, false)) Send(parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
    } else {
      if (d.focused) FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
      COLORREF old = SetTextColor(dc, GetSysColor(d.focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      if (cur >= 0) DrawControlText(dc, d.font, ItemText(d, cur), field, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, enabled);
      SetTextColor(dc, old);
    }
  }
}

LRESULT CALLBACK ComboProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  ComboData& d = Data(*w);
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      DWORD list_style = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_COMBOBOX;
      if (w->style & CBS_OWNERDRAWFIXED) list_style |= LBS_OWNERDRAWFIXED;
      if (w->style & CBS_OWNERDRAWVARIABLE) list_style |= LBS_OWNERDRAWVARIABLE;
      if (w->style & CBS_HASSTRINGS) list_style |= LBS_HASSTRINGS;
      if (w->style & CBS_SORT) list_style |= LBS_SORT;
      if (w->style & CBS_DISABLENOSCROLL) list_style |= LBS_DISABLENOSCROLL;
      // Drop and CloseUp do nothing for a simple combo, so its list must be visible from the
      // start.
      if (Kind(*w) == CBS_SIMPLE) list_style |= WS_VISIBLE;
      d.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, u"ComboLBox", nullptr, list_style,
                               0, 0, 0, 0, window, nullptr, cs ? cs->hInstance : nullptr, window);
      if (Kind(*w) != CBS_DROPDOWNLIST) {
        DWORD edit_style = WS_CHILD | WS_VISIBLE;
        if (w->style & CBS_AUTOHSCROLL) edit_style |= ES_AUTOHSCROLL;
        if (w->style & CBS_UPPERCASE) edit_style |= ES_UPPERCASE;
        if (w->style & CBS_LOWERCASE) edit_style |= ES_LOWERCASE;
        d.edit = CreateWindowExW(0, u"Edit", nullptr, edit_style, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), cs ? cs->hInstance : nullptr,
                                 nullptr);
      }
      // The creation height is the whole height when the list is down.
      int total = cs ? cs->cy : 0;
      if (OwnerDrawn(*w)) {
        // The owner measures the selection field (-1) and the items (0).
        WindowPtr parent = Find(w->parent, false);
        // The height in the structure starts as the font height, so an owner that does not answer
        // leaves a usable value.
        for (int item : {-1, 0}) {
          MEASUREITEMSTRUCT m{ODT_COMBOBOX, static_cast<UINT>(w->id), static_cast<UINT>(item), 0,
                              static_cast<UINT>(FontHeight(d.font)), 0};
          if (parent) Send(parent, WM_MEASUREITEM, w->id, reinterpret_cast<LPARAM>(&m));
          if (item == -1) {
            d.field_height = m.itemHeight;
            d.field_height_set = true;
          } else if (d.list) {
            SendMessageW(d.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(m.itemHeight, 0));
          }
        }
      }
      // Needs the measured field height, so it follows the owner's answers, and it comes before
      // Layout shrinks the window. A creation height of 200 and a field of 16 leave 200 - 16 - 6 =
      // 178 for the list.
      d.list_height = std::max(0, total - FieldHeight(*w, d) - 2 * kBorder);
      Layout(w);
      return 0;
    }
    case WM_DESTROY:
      if (d.list && IsWindow(d.list)) DestroyWindow(d.list);
      // Later calls through List then return 0 and send nothing to a destroyed window.
      d.list = nullptr;
      return 0;
    case CB_ADDSTRING:
      // LB_ERR equals CB_ERR (-1) and LB_ERRSPACE equals CB_ERRSPACE (-2), so the list's results
      // can be returned unchanged.
      return List(d, LB_ADDSTRING, 0, lparam);
    case CB_INSERTSTRING:
      return List(d, LB_INSERTSTRING, wparam, lparam);
    case CB_DELETESTRING:
      return List(d, LB_DELETESTRING, wparam);
    case CB_RESETCONTENT:
      List(d, LB_RESETCONTENT);
      SetEditText(d, u"");
      Invalidate(*w, nullptr, true);
      return CB_OKAY;
    case CB_GETCOUNT:
      return List(d, LB_GETCOUNT);
    case CB_GETCURSEL:
      return Cur(d);
    case CB_SETCURSEL: {
      int index = static_cast<int>(wparam);
      int count = static_cast<int>(List(d, LB_GETCOUNT));
      // An index out of range clears the selection: 5 in a list of 3 items sends -1 and returns
      // CB_ERR, as does an intended -1.
      List(d, LB_SETCURSEL, index >= 0 && index < count ? wparam : static_cast<WPARAM>(-1));
      ShowSelection(w);
      return index >= 0 && index < count ? index : CB_ERR;
    }
    case CB_SELECTSTRING: {
      LRESULT found = List(d, LB_FINDSTRING, wparam, lparam);
      if (found == LB_ERR) return CB_ERR;
      List(d, LB_SETCURSEL, static_cast<WPARAM>(found));
      ShowSelection(w);
      return found;
    }
    case CB_GETLBTEXT:
      return List(d, LB_GETTEXT, wparam, lparam);
    case CB_GETLBTEXTLEN:
      return List(d, LB_GETTEXTLEN, wparam);
    case CB_FINDSTRING:
      return List(d, LB_FINDSTRING, wparam, lparam);
    case CB_FINDSTRINGEXACT:
      return List(d, LB_FINDSTRINGEXACT, wparam, lparam);
    case CB_SETITEMDATA:
      return List(d, LB_SETITEMDATA, wparam, lparam);
    case CB_GETITEMDATA:
      return List(d, LB_GETITEMDATA, wparam);
    case CB_GETTOPINDEX:
      return List(d, LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
      return List(d, LB_SETTOPINDEX, wparam);
    case CB_SETHORIZONTALEXTENT:
      return List(d, LB_SETHORIZONTALEXTENT, wparam);
    case CB_GETHORIZONTALEXTENT:
      return List(d, LB_GETHORIZONTALEXTENT);
    case CB_SETITEMHEIGHT: {
      int index = static_cast<int>(wparam);
      UINT h = static_cast<UINT>(lparam & 0xFFFF);
      if (h > 255) return CB_ERR;
      // Index -1 addresses the selection field, whose height changes the window's own; other
      // indexes go to the list.
      if (index == -1) {
        d.field_height = h;
        d.field_height_set = true;
        Layout(w);
        return CB_OKAY;
      }
      return List(d, LB_SETITEMHEIGHT, wparam, MAKELPARAM(h, 0)) == LB_ERR ? CB_ERR : CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wparam) == -1) return FieldHeight(*w, d);
      return List(d, LB_GETITEMHEIGHT, wparam);
    case CB_SETDROPPEDWIDTH: {
      d.dropped_width = static_cast<UINT>(wparam);
      RECT r = ScreenRect(*w);
      return std::max<LRESULT>(static_cast<LRESULT>(d.dropped_width), r.right - r.left);
    }
    case CB_GETDROPPEDWIDTH: {
      RECT r = ScreenRect(*w);
      return std::max<LRESULT>(static_cast<LRESULT>(d.dropped_width), r.right - r.left);
    }
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wparam) <= 0) return FALSE;
      d.min_visible = static_cast<int>(wparam);
      return TRUE;
    case CB_GETMINVISIBLE:
      return d.min_visible;
    case CB_LIMITTEXT:
      if (!d.edit) return CB_ERR;
      SendMessageW(d.edit, EM_LIMITTEXT, wparam, 0);
      return TRUE;
    case CB_SETEDITSEL:
      if (!d.edit) return CB_ERR;
      // The halves pass through SHORT to keep their sign: 0xFFFF must arrive as -1, which
      // EM_SETSEL takes as the end of the text, and not as 65535.
      SendMessageW(d.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<int>(static_cast<SHORT>(LOWORD(lparam)))),
                   static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lparam))));
      return TRUE;
    case CB_GETEDITSEL:
      if (!d.edit) return CB_ERR;
      return SendMessageW(d.edit, EM_GETSEL, wparam, lparam);
    // Closing by message keeps the choice and sends CBN_SELENDOK, while a click on the open combo
    // cancels it.
    case CB_SHOWDROPDOWN:
      if (wparam)
        Drop(w);
      else
        CloseUp(w, true);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return d.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT r = ScreenRect(*w);
      RECT l{};
      // A list that has not been dropped yet has no size, so the result takes the larger of its
      // real height and list_height.
      if (d.list) GetWindowRect(d.list, &l);
      if (lparam)
        *reinterpret_cast<RECT*>(lparam) =
            RECT{r.left, r.top, std::max(r.right, l.right), r.bottom + std::max<LONG>(d.list_height, l.bottom - l.top)};
      return TRUE;
    }
    case CB_SETEXTENDEDUI:
      d.extended_ui = wparam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return d.extended_ui ? TRUE : FALSE;
    case CB_GETCOMBOBOXINFO:
      return GetComboBoxInfo(window, reinterpret_cast<PCOMBOBOXINFO>(lparam));
    case WM_SETTEXT:
      if (d.edit) {
        SetEditText(d, TextArg(lparam));
        return TRUE;
      } else {
        // Without an edit the text has to be that of an item: a full match selects it, and
        // otherwise the selection stays and CB_ERR is returned. Starting at -1 searches from the
        // first item.
        LRESULT found = List(d, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lparam);
        if (found == LB_ERR) return CB_ERR;
        List(d, LB_SETCURSEL, static_cast<WPARAM>(found));
        ShowSelection(w);
        return TRUE;
      }
    case WM_GETTEXT:
      if (d.edit) return SendMessageW(d.edit, WM_GETTEXT, wparam, lparam);
      return CopyText(Cur(d) >= 0 ? ItemText(d, Cur(d)) : std::u16string(), wparam, lparam);
    case WM_GETTEXTLENGTH:
      if (d.edit) return SendMessageW(d.edit, WM_GETTEXTLENGTH, 0, 0);
      return Cur(d) >= 0 ? static_cast<LRESULT>(ItemText(d, Cur(d)).size()) : 0;
    case WM_SETFONT:
      d.font = reinterpret_cast<HFONT>(wparam);
      if (d.edit) SendMessageW(d.edit, WM_SETFONT, wparam, lparam);
      if (d.list) SendMessageW(d.list, WM_SETFONT, wparam, lparam);
      // Comes after the font is stored, because the field height may depend on it.
      Layout(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d.font);
    case WM_SIZE:
      Layout(w);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      auto* msg = reinterpret_cast<const MSG*>(lparam);
      // Claims Return and Escape while the list is open; a dialog would otherwise use them for its
      // default and cancel buttons.
      if (d.dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS:
      // The focus is passed on, and GainFocus runs later from the edit's EN_SETFOCUS.
      if (d.edit) {
        SetFocus(d.edit);
        return 0;
      }
      GainFocus(w);
      return 0;
    case WM_KILLFOCUS:
      LoseFocus(w);
      return 0;
    case WM_COMMAND:
      if (d.edit && reinterpret_cast<HWND>(lparam) == d.edit) {
        switch (HIWORD(wparam)) {
          case EN_SETFOCUS:
            GainFocus(w);
            break;
          case EN_KILLFOCUS:
            LoseFocus(w);
            break;
          case EN_UPDATE:
            if (!d.updating) Notify(w, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            if (!d.updating) Notify(w, CBN_EDITCHANGE);
            break;
          default:
            break;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (w->style & WS_DISABLED) return 0;
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      RECT button = ButtonRect(*w);
      bool on_button = PtInRect(&button, p) != FALSE;
      // The focus can be in the list while focused is still true, so the real focus window is
      // checked as well.
      if (!d.focused || (GetFocus() != window && GetFocus() != d.edit)) SetFocus(d.edit ? d.edit : window);
      if (!IsWindow(window)) return 0;
      if (Kind(*w) == CBS_DROPDOWNLIST || on_button) {
        if (d.dropped)
          CloseUp(w, false);
        else
          Drop(w);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (Key(w, message, wparam)) return 0;
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_CHAR: {
      if (d.edit) return 0;
      std::u16string prefix(1, static_cast<char16_t>(wparam));
      // LB_FINDSTRING starts after the given item and wraps around, so pressing the same letter
      // again steps through the items that begin with it.
      LRESULT found = List(d, LB_FINDSTRING, static_cast<WPARAM>(Cur(d)), reinterpret_cast<LPARAM>(prefix.c_str()));
      if (found != LB_ERR) {
        UserSelect(w, static_cast<int>(found));
        if (!d.dropped && IsWindow(window)) Notify(w, CBN_SELENDOK);
      }
      return 0;
    }
    case WM_ENABLE:
      if (d.edit) EnableWindow(d.edit, static_cast<BOOL>(wparam));
      Invalidate(*w, nullptr, true);
      return 0;
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

WindowPtr ComboOfEdit(HWND edit) {
  WindowPtr e = Find(edit, false);
  if (!e || !e->IsChild()) return nullptr;
  WindowPtr combo = Find(e->parent, false);
  if (!combo || !IsClass(*combo, u"ComboBox")) return nullptr;
  auto* d = combo->Control<ComboData>();
  // The edit must be the one this combo recorded; another edit whose parent is a combo gets null.
  return d && d->edit == edit ? combo : nullptr;
}

}  // namespace

bool ComboEditKey(HWND edit, UINT message, WPARAM key) {
  WindowPtr combo = ComboOfEdit(edit);
  if (!combo) return false;
  bool dropped = Data(*combo).dropped;
  // Takes just the keys that work on the list and leaves the rest to the edit. Return and Escape
  // count while the list is open.
  bool wanted = key == VK_F4 || key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
                (dropped && (key == VK_RETURN || key == VK_ESCAPE));
  if (!wanted) return false;
  return Key(combo, message, key);
}

bool ComboWantsKeys(HWND edit) {
  WindowPtr combo = ComboOfEdit(edit);
  return combo && Data(*combo).dropped;
}

void ComboListHover(HWND combo, int index) {
  WindowPtr w = Find(combo, false);
  // A simple combo is never marked as dropped, so hovering does not change its selection.
  if (w && Data(*w).dropped) UserSelect(w, index);
}

void ComboListChose(HWND combo, int index) {
  WindowPtr w = Find(combo, false);
  if (!w) return;
  // Choosing the item already selected sends no CBN_SELCHANGE, but an open list still closes with
  // CBN_SELENDOK.
  UserSelect(w, index);
  if (IsWindow(combo)) CloseUp(w, true);
}

WNDPROC ComboBoxProcedure() { return ComboProc; }

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  WindowPtr w = Find(combo);
  // The caller must fill in cbSize beforehand; on a mismatch the structure is left untouched.
  if (!w || !info || info->cbSize != sizeof(COMBOBOXINFO) || !IsClass(*w, u"ComboBox")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ComboData& d = Data(*w);
  info->rcItem = FieldRect(*w, d);
  info->rcButton = ButtonRect(*w);
  info->stateButton = Kind(*w) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE : (d.dropped ? STATE_SYSTEM_PRESSED : 0);
  info->hwndCombo = combo;
  // Without an edit the combo itself stands as the item window.
  info->hwndItem = d.edit ? d.edit : combo;
  info->hwndList = d.list;
  return TRUE;
}

namespace plat {

// Makes the choice with mouse input, so focus, drop and notifications take the same path as for a
// user. It returns without a result if the combo, its list or the item cannot be found.
void ChooseComboItem(HWND combo, int index) {
  user::WindowPtr w = user::Find(combo, false);
  if (!w) return;
  user::ComboData& d = user::Data(*w);
  if (!d.dropped && user::Kind(*w) != CBS_SIMPLE) {
    // A CBS_DROPDOWNLIST opens on a click anywhere in its client area, a CBS_DROPDOWN just on its
    // button.
    RECT button = user::Kind(*w) == CBS_DROPDOWNLIST ? ClientRect(*w) : user::ButtonRect(*w);
    Click(combo, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  }
  // The click runs the parent's handlers, which may have destroyed the combo; this is checked
  // before d is used again.
  if (!IsWindow(combo) || !d.list) return;
  RECT item{};
  if (SendMessageW(d.list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) == LB_ERR) return;
  // An item below or above the rows the list shows is scrolled into view
  // first, as a user scrolls the list before clicking it.
  const user::WindowPtr list = user::Find(d.list, false);
  // If the list is not found, the item's own rectangle stands in for the visible area and no
  // scrolling follows.
  const RECT shown = list ? ClientRect(*list) : item;
  if (item.top < shown.top || item.bottom > shown.bottom) {
    SendMessageW(d.list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    // Scrolling moves the row, so its rectangle has to be fetched again before the click point is
    // computed.
    SendMessageW(d.list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  MoveMouse(d.list, p);
  Click(d.list, p);
}

bool ComboDropped(HWND combo) {
  user::WindowPtr w = user::Find(combo, false);
  auto* d = w ? w->Control<user::ComboData>() : nullptr;
  // A window that is not found or a null state record counts as not dropped.
  return d && d->dropped;
}

}  // namespace plat
