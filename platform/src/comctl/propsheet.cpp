// Property sheets: pages made on first show, the PSN_ notifications in
// Windows' order and the PSM_ messages.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "comctl_internal.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/prsht.h"
#include "platform/user.h"

// Keeps copies of page descriptions behind handles and runs the sheets that show them.
// PropertySheetW gathers the pages into one SheetData, builds a dialog template in memory and
// creates the sheet, whose WM_INITDIALOG takes a share of that data, lays the window out and
// activates the start page. From then on SheetProc turns buttons, tab clicks and PSM_ messages
// into calls that notify the pages and act on their answers. A modal sheet ends by setting a flag
// that its loop watches, and its pages are released only after its window is destroyed.
struct _PSP {
  std::vector<BYTE> bytes;  // the sheet's copy of the PROPSHEETPAGEW (dwSize bytes, at least the structure)
  PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace plat::user {
namespace {

// Guards the set of live handles. It is not recursive, so page callbacks run without it: one that
// creates or destroys a page would lock it again.
std::mutex g_pages_mutex;
// Allocated once and never freed, so no static destructor can remove the set while something still
// uses it at exit.
std::set<HPROPSHEETPAGE>& Pages() {
  static auto* pages = new std::set<HPROPSHEETPAGE>;
  return *pages;
}

// A reset frees the leftover pages directly: no PSPCB_RELEASE is sent and no parent count is
// lowered.
ResetRegistration reset_pages("comctl.propsheetpages", ResetRank::kUserAndCom, [] {
  std::lock_guard<std::mutex> lock(g_pages_mutex);
  for (HPROPSHEETPAGE p : Pages()) delete p;
  Pages().clear();
});

// Looks the pointer up without reading through it, so a stale or made-up handle can be tested.
bool ValidPage(HPROPSHEETPAGE page) {
  std::lock_guard<std::mutex> lock(g_pages_mutex);
  return Pages().count(page) != 0;
}

struct SheetPage {
  HPROPSHEETPAGE page = nullptr;
  // Null until EnsurePage makes the dialog. Its absence also tells Apply and Cancel that the page
  // was never opened.
  HWND window = nullptr;
  std::u16string title;
  std::optional<DialogTemplateData> dialog;
  // Stays 0 when the template has a string name or lies in memory.
  WORD template_id = 0;
};

struct SheetData : ControlData {
  std::vector<SheetPage> pages;
  // The index of the page on show, or -1 until a first page has accepted activation.
  int current = -1;
  int start = 0;
  HWND tab = nullptr;
  // Windows reported by PSM_CHANGED. Apply is enabled while any are left, and repeats from one
  // window count once.
  std::set<HWND> changed;
  // Ends the modal loop, and switches PSM_GETRESULT from -1 to the real result.
  bool ended = false;
  bool ok = false;  // OK or an Apply succeeded
  // Restart and reboot bits, combined with ok in the sheet's result.
  int restart = 0;
  bool modeless = false;
  bool cancel_to_close = false;
  RECT area{};  // the pages' place, in the sheet's client coordinates
  PFNPROPSHEETCALLBACK callback = nullptr;
};

// The pointer is borrowed from the window's control data, so it must not be used after the sheet
// is destroyed.
SheetData* Sheet(HWND sheet) {
  WindowPtr w = Find(sheet, false);
  return w ? w->Control<SheetData>() : nullptr;
}

std::optional<DialogTemplateData> PageTemplate(PROPSHEETPAGEW* psp) {
  if (psp->dwFlags & PSP_DLGINDIRECT) return DialogTemplateInMemory(psp->pResource);
  return LoadDialogTemplate(psp->hInstance, psp->pszTemplate);
}

std::u16string TextOrString(HINSTANCE instance, LPCWSTR text) {
  if (!text) return {};
  if (IS_INTRESOURCE(text)) {
    WCHAR* s = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
    // need not end in a null, so the string is built from the returned length.
    int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), reinterpret_cast<LPWSTR>(&s), 0);
    return n > 0 ? std::u16string(s, static_cast<std::size_t>(n)) : std::u16string();
  }
  return TextArg(reinterpret_cast<LPARAM>(text));
}

LRESULT NotifyPage(HWND sheet, const SheetPage& page, UINT code, LPARAM lparam = 0) {
  // A page without a window answers 0, which callers read as consent.
  if (!IsWindow(page.window)) return 0;
  PSHNOTIFY nm{{sheet, 0, code}, lparam};
  return SendMessageW(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// Makes a page's dialog when it is first needed.
bool EnsurePage(HWND sheet, SheetData& d, int index) {
  SheetPage& p = d.pages[static_cast<std::size_t>(index)];
  // A page keeps its window once made, so its controls hold their state while other pages are
  // shown, and PSPCB_CREATE is not sent again.
  if (IsWindow(p.window)) return true;
  PROPSHEETPAGEW* psp = p.page->psp();
  // A zero answer to PSPCB_CREATE forbids the page, and the failure goes back through Activate.
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp)) return false;
  if (!p.dialog) return false;
  // Works on a copy, leaving the stored template as it was loaded.
  DialogTemplateData t = *p.dialog;
  // Turns a template that may describe a popup with a caption into a bare child. WS_VISIBLE is
  // dropped so the page stays hidden until it has accepted PSN_SETACTIVE.
  t.style = (t.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                           WS_DISABLED | WS_VISIBLE)) |
            WS_CHILD | DS_CONTROL | DS_3DLOOK;
  t.x = t.y = 0;
  // The page's WM_INITDIALOG gets the stored PROPSHEETPAGEW, not the caller's. The dialog may keep
  // that pointer, so the page has to outlive its window.
  HWND window = CreateDialogFromData(t, psp->hInstance, sheet, psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp));
  if (!window) return false;
  p.window = window;
  // Inserting after the tab control puts the page next in Z order, which is also the order the Tab
  // key follows.
  SetWindowPos(window, d.tab, d.area.left, d.area.top, d.area.right - d.area.left, d.area.bottom - d.area.top,
               SWP_NOACTIVATE);
  return true;
}

// Shows a page (PSN_SETACTIVE first); the current one was left already.
bool Activate(HWND sheet, SheetData& d, int index, int depth = 0) {
  if (index < 0 || index >= static_cast<int>(d.pages.size())) return false;
  // The window has to exist before PSN_SETACTIVE, as NotifyPage would otherwise return 0 and pass
  // for acceptance.
  if (!EnsurePage(sheet, d, index)) return false;
  LRESULT r = NotifyPage(sheet, d.pages[static_cast<std::size_t>(index)], PSN_SETACTIVE);
  // -1 refuses activation. A click may already have moved the tab selection, so it is set back to
  // the page still on show.
  if (r == -1) {
    if (d.tab) SendMessageW(d.tab, TCM_SETCURSEL, static_cast<WPARAM>(d.current), 0);
    return false;
  }
  // Another nonzero answer names the template ID of a page to show instead. If page 0 answers 102
  // and page 2 has template 102, page 2 is activated with depth 1. A further redirect from page 2
  // is ignored, so two pages can't send each other round forever. An ID that no page has leaves
  // the asked page to be shown.
  if (r != 0 && depth == 0) {
    for (int i = 0; i < static_cast<int>(d.pages.size()); ++i)
      if (d.pages[static_cast<std::size_t>(i)].template_id == r) return Activate(sheet, d, i, 1);
  }
  if (d.current >= 0 && d.current != index) ShowWindow(d.pages[static_cast<std::size_t>(d.current)].window, SW_HIDE);
  d.current = index;
  ShowWindow(d.pages[static_cast<std::size_t>(index)].window, SW_SHOW);
  // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so this doesn't start another page
  // change.
  if (d.tab) SendMessageW(d.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  return true;
}

// PSN_KILLACTIVE to the current page: false when it wants to stay.
bool LeaveCurrent(HWND sheet, SheetData& d) {
  if (d.current < 0) return true;
  return NotifyPage(sheet, d.pages[static_cast<std::size_t>(d.current)], PSN_KILLACTIVE) == 0;
}

// Changes page from code, asking the old page before the new one. Choosing the current page
// succeeds without any notification.
bool SetCurrent(HWND sheet, SheetData& d, int index) {
  if (index == d.current) return true;
  if (index < 0 || index >= static_cast<int>(d.pages.size())) return false;
  if (!LeaveCurrent(sheet, d)) return false;
  return Activate(sheet, d, index);
}

void UpdateApply(HWND sheet, SheetData& d) {
  // A sheet made with PSH_NOAPPLYNOW has no such button, and then nothing happens.
  if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, d.changed.empty() ? FALSE : TRUE);
}

// OK (ok true) and Apply: false when a page refused.
bool Apply(HWND sheet, SheetData& d, bool ok) {
  // The current page checks its input in PSN_KILLACTIVE before any page is told to save.
  if (!LeaveCurrent(sheet, d)) return false;
  for (int i = 0; i < static_cast<int>(d.pages.size()); ++i) {
    const SheetPage& p = d.pages[static_cast<std::size_t>(i)];
    // A page never opened has no window and so no edits to save.
    if (!IsWindow(p.window)) continue;
    LRESULT r = NotifyPage(sheet, p, PSN_APPLY, ok ? TRUE : FALSE);
    // The refusing page is brought to the front so the user can correct it. Pages before it have
    // already applied, and those after it are not asked.
    if (r == PSNRET_INVALID) {
      if (i != d.current) Activate(sheet, d, i);
      return false;
    }
    // Refuses as well, but leaves the current page on show.
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  // Reached only when no page refused. The flag is not cleared again, so a Cancel after a
  // successful Apply still gives a result of 1.
  d.ok = true;
  d.changed.clear();
  UpdateApply(sheet, d);
  return true;
}

// The sheet goes away: a modal one is hidden for its loop to end, a modeless
// one destroyed.
void End(HWND sheet, SheetData& d) {
  // Set first, because DestroyWindow may drop the last reference to a modeless sheet's data.
  // Nothing may touch d after that call.
  d.ended = true;
  if (d.modeless)
    DestroyWindow(sheet);
  else
    ShowWindow(sheet, SW_HIDE);
}

void Cancel(HWND sheet, SheetData& d) {
  // Only the page on show can veto the cancel, with a nonzero answer. After that each page with a
  // window gets PSN_RESET.
  if (d.current >= 0 && NotifyPage(sheet, d.pages[static_cast<std::size_t>(d.current)], PSN_QUERYCANCEL)) return;
  for (const SheetPage& p : d.pages)
    if (IsWindow(p.window)) NotifyPage(sheet, p, PSN_RESET, FALSE);
  End(sheet, d);
}

int IndexOf(const SheetData& d, HWND window, HPROPSHEETPAGE page) {
  for (int i = 0; i < static_cast<int>(d.pages.size()); ++i) {
    const SheetPage& p = d.pages[static_cast<std::size_t>(i)];
    // A null argument matches nothing. Without these tests, a search by handle with a null window
    // would hit the first page not yet opened.
    if ((window && p.window == window) || (page && p.page == page)) return i;
  }
  return -1;
}

void Layout(HWND sheet, SheetData& d, SIZE page) {
  int margin = Dpi(7);
  int button_w = Dpi(75), button_h = Dpi(23), gap = Dpi(6);
  RECT tab{margin, margin, margin + page.cx, margin + page.cy};
  // Given the page area, TRUE asks for the window rectangle around it. That grows up and left past
  // the margin, so the next step moves it back: {3,-17,311,211} with a margin of 7 becomes
  // {7,7,315,235}.
  SendMessageW(d.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
  OffsetRect(&tab, margin - tab.left, margin - tab.top);
  MoveWindow(d.tab, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, FALSE);
  d.area = tab;
  // The reverse question, with FALSE, on the final tab position gives the area EnsurePage places
  // pages in.
  SendMessageW(d.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&d.area));
  std::vector<HWND> buttons;
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
    if (HWND b = GetDlgItem(sheet, id)) buttons.push_back(b);
  // Wide enough for the tab control or the button row, whichever needs more. With margin 7,
  // buttons of 75, gap 6, three buttons and a tab ending at 315, width is max(322, 250) = 322.
  // Then x = 322 - 7 - 225 - 12 = 78, and the last button ends at 315, level with the tab.
  int width = std::max<int>(tab.right + margin, static_cast<int>(buttons.size()) * (button_w + gap) + margin);
  int y = tab.bottom + margin;
  int x = width - margin - static_cast<int>(buttons.size()) * button_w - (static_cast<int>(buttons.size()) - 1) * gap;
  for (HWND b : buttons) {
    MoveWindow(b, x, y, button_w, button_h, FALSE);
    x += button_w + gap;
  }
  RECT client{0, 0, width, y + button_h + margin};
  WindowPtr w = Find(sheet, false);
  // Adds the frame and caption around the wanted client size. FALSE means there is no menu.
  AdjustWindowRectEx(&client, w->style, FALSE, w->ex_style);
  SetWindowPos(sheet, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The first switch handles dialog messages, which return directly. The second handles PSM_
// messages, whose answers travel through DWLP_MSGRESULT.
INT_PTR CALLBACK SheetProc(HWND sheet, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG attaches the data, so earlier messages have to be turned away below.
  SheetData* d = Sheet(sheet);
  switch (message) {
    case WM_INITDIALOG: {
      WindowPtr w = Find(sheet, false);
      // Points at PropertySheetW's local shared_ptr, good only during creation. Copying it makes
      // the window a co-owner.
      auto* data = reinterpret_cast<std::shared_ptr<SheetData>*>(lparam);
      w->control = *data;
      d = w->Control<SheetData>();
      d->tab = GetDlgItem(sheet, IDC_PROPSHEET_TAB);
      SIZE page{0, 0};
      // The largest width and height over all templates are taken apart: pages of 300x150 and
      // 200x220 give 300x220. Tabs are inserted in page order, so tab and page indexes agree.
      for (std::size_t i = 0; i < d->pages.size(); ++i) {
        SheetPage& p = d->pages[i];
        if (p.dialog) {
          SIZE s = TemplatePixelSize(*p.dialog);
          page.cx = std::max(page.cx, s.cx);
          page.cy = std::max(page.cy, s.cy);
        }
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = p.title.data();
        SendMessageW(d->tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      }
      // Has to come before Activate, since EnsurePage reads the area computed here.
      Layout(sheet, *d, page);
      UpdateApply(sheet, *d);
      if (!d->pages.empty()) {
        // A start index past the end picks the last page: 9 with three pages gives 2. If that page
        // can't be shown, the first is tried.
        int start = std::clamp(d->start, 0, static_cast<int>(d->pages.size()) - 1);
        if (!Activate(sheet, *d, start) && start != 0) Activate(sheet, *d, 0);
      }
      if (d->callback) d->callback(sheet, PSCB_INITIALIZED, 0);
      // FALSE keeps the dialog manager from setting the focus itself.
      return FALSE;
    }
    case WM_COMMAND:
      if (!d) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          if (Apply(sheet, *d, true)) End(sheet, *d);
          return TRUE;
        // Esc and the caption's close box also arrive here, as the dialog manager turns them into
        // IDCANCEL.
        case IDCANCEL:
          Cancel(sheet, *d);
          return TRUE;
        case ID_APPLY_NOW:
          Apply(sheet, *d, false);
          return TRUE;
        case IDHELP:
          if (d->current >= 0) NotifyPage(sheet, d->pages[static_cast<std::size_t>(d->current)], PSN_HELP);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<const NMHDR*>(lparam);
      if (!d || !h || h->hwndFrom != d->tab) return FALSE;
      if (h->code == TCN_SELCHANGING) {
        // The tab control stays where it is when the answer is TRUE, so LeaveCurrent's result is
        // reversed. A dialog procedure has to hand such an answer over in DWLP_MSGRESULT.
        SetWindowLongPtrW(sheet, DWLP_MSGRESULT, LeaveCurrent(sheet, *d) ? FALSE : TRUE);
        return TRUE;
      }
      if (h->code == TCN_SELCHANGE) {
        // The old page already agreed during TCN_SELCHANGING, so this calls Activate directly.
        // SetCurrent would send PSN_KILLACTIVE a second time.
        int index = static_cast<int>(SendMessageW(d->tab, TCM_GETCURSEL, 0, 0));
        if (!Activate(sheet, *d, index)) SendMessageW(d->tab, TCM_SETCURSEL, static_cast<WPARAM>(d->current), 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      break;
  }
  if (!d) return FALSE;
  LRESULT result = 0;
  bool handled = true;
  switch (message) {
    case PSM_SETCURSEL: {
      // A page handle in lparam wins over the index in wparam.
      int index = lparam ? IndexOf(*d, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lparam)) : static_cast<int>(wparam);
      result = SetCurrent(sheet, *d, index) ? TRUE : FALSE;
      break;
    }
    case PSM_SETCURSELID: {
      // With no match the index stays -1. If several pages share the ID, the last one is taken.
      int index = -1;
      for (int i = 0; i < static_cast<int>(d->pages.size()); ++i)
        if (d->pages[static_cast<std::size_t>(i)].template_id == lparam) index = i;
      result = SetCurrent(sheet, *d, index) ? TRUE : FALSE;
      break;
    }
    case PSM_CHANGED:
      d->changed.insert(reinterpret_cast<HWND>(wparam));
      UpdateApply(sheet, *d);
      break;
    case PSM_UNCHANGED:
      d->changed.erase(reinterpret_cast<HWND>(wparam));
      UpdateApply(sheet, *d);
      break;
    case PSM_GETCURRENTPAGEHWND:
      result = d->current >= 0 ? reinterpret_cast<LRESULT>(d->pages[static_cast<std::size_t>(d->current)].window) : 0;
      break;
    case PSM_GETTABCONTROL:
      result = reinterpret_cast<LRESULT>(d->tab);
      break;
    case PSM_PRESSBUTTON:
      switch (wparam) {
        case PSBTN_OK:
          SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          break;
        case PSBTN_CANCEL:
          SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          break;
        case PSBTN_APPLYNOW:
          // A press from code respects a disabled Apply button, and does nothing when the sheet
          // has none.
          if (IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)))
            SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);
          break;
        case PSBTN_HELP:
          SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
          break;
        default:
          break;
      }
      break;
    case PSM_APPLY:
      result = Apply(sheet, *d, false) ? TRUE : FALSE;
      break;
    case PSM_QUERYSIBLINGS:
      // Pages are asked in order until one gives a nonzero answer, which becomes the result. Pages
      // without a window are passed over.
      for (const SheetPage& p : d->pages)
        if (IsWindow(p.window) && (result = SendMessageW(p.window, PSM_QUERYSIBLINGS, wparam, lparam)) != 0) break;
      break;
    case PSM_CANCELTOCLOSE:
      d->cancel_to_close = true;
      // Only the caption changes. The button keeps IDOK, so pressing it still applies the pages
      // and ends the sheet.
      SetDlgItemTextW(sheet, IDOK, u"Close");
      EnableWindow(GetDlgItem(sheet, IDCANCEL), FALSE);
      break;
    case PSM_RESTARTWINDOWS:
      d->restart |= ID_PSRESTARTWINDOWS;
      break;
    case PSM_REBOOTSYSTEM:
      d->restart |= ID_PSREBOOTSYSTEM;
      break;
    case PSM_SETTITLEW: {
      std::u16string title = TextOrString(nullptr, reinterpret_cast<LPCWSTR>(lparam));
      if (wparam & PSH_PROPTITLE) title += u" Properties";
      SetWindowTextW(sheet, title.c_str());
      break;
    }
    case PSM_ISDIALOGMESSAGE:
      result = IsDialogMessageW(sheet, reinterpret_cast<LPMSG>(lparam));
      break;
    case PSM_HWNDTOINDEX:
      result = IndexOf(*d, reinterpret_cast<HWND>(wparam), nullptr);
      break;
    case PSM_INDEXTOHWND:
      // wparam is unsigned, so a negative index turns into a huge one and fails the same test. A
      // page not yet opened gives null.
      result = wparam < d->pages.size() ? reinterpret_cast<LRESULT>(d->pages[wparam].window) : 0;
      break;
    case PSM_PAGETOINDEX:
      result = IndexOf(*d, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lparam));
      break;
    case PSM_INDEXTOPAGE:
      result = wparam < d->pages.size() ? reinterpret_cast<LRESULT>(d->pages[wparam].page) : 0;
      break;
    case PSM_IDTOINDEX:
      // 0 is a valid index, so -1 has to stand for no match.
      result = -1;
      for (int i = 0; i < static_cast<int>(d->pages.size()); ++i)
        if (d->pages[static_cast<std::size_t>(i)].template_id == lparam) result = i;
      break;
    case PSM_INDEXTOID:
      result = wparam < d->pages.size() ? d->pages[wparam].template_id : 0;
      break;
    case PSM_GETRESULT:
      // -1 while the sheet is open. Afterwards it is 1 or 0 for ok, with the restart bits added.
      result = d->ended ? (d->ok ? 1 : 0) | d->restart : -1;
      break;
    default:
      handled = false;
      break;
  }
  if (handled) {
    // Stored last, because messages sent while handling this one may have put their own results
    // there.
    SetWindowLongPtrW(sheet, DWLP_MSGRESULT, result);
    return TRUE;
  }
  return FALSE;
}

// Tells the page's callback and lowers the parent's count while the structure still exists, then
// removes and deletes it. An unknown handle is ignored.
void ReleasePage(HPROPSHEETPAGE page) {
  if (!ValidPage(page)) return;
  PROPSHEETPAGEW* psp = page->psp();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
  // A count already at 0 is left alone, since an unsigned one would wrap round.
  if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent && *psp->pcRefParent) --*psp->pcRefParent;
  std::lock_guard<std::mutex> lock(g_pages_mutex);
  Pages().erase(page);
  delete page;
}

}  // namespace
}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // dwSize is also the number of bytes copied below, so anything shorter than the oldest layout is
  // refused.
  if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE) return nullptr;
  auto* p = new _PSP;
  // A caller with an older, shorter structure gets zeros in the newer fields, while one with a
  // longer structure keeps its extra bytes after it.
  p->bytes.assign(std::max<std::size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  std::memcpy(p->bytes.data(), page, page->dwSize);
  PROPSHEETPAGEW* psp = p->psp();
  if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent) ++*psp->pcRefParent;
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_ADDREF, psp);
  // The handle becomes valid only here, once the copy is filled and the callback has run.
  std::lock_guard<std::mutex> lock(g_pages_mutex);
  Pages().insert(p);
  return p;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!ValidPage(page)) return FALSE;
  ReleasePage(page);
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || (header->dwSize != PROPSHEETHEADERW_V1_SIZE && header->dwSize != PROPSHEETHEADERW_V2_SIZE) ||
      header->nPages > MAXPROPPAGES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // Shared with the window from WM_INITDIALOG on. For a modal sheet this reference also keeps the
  // page list alive after the window is gone.
  auto data = std::make_shared<SheetData>();
  data->modeless = (header->dwFlags & PSH_MODELESS) != 0;
  data->callback = (header->dwFlags & PSH_USECALLBACK) ? header->pfnCallback : nullptr;
  // The pages: copies of the given structures (stepping by each one's size) or the handles.
  const BYTE* next = reinterpret_cast<const BYTE*>(header->ppsp);
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE page;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(next);
      page = CreatePropertySheetPageW(psp);
      if (!page) {
        // Pages copied before the bad one are given back, so a failed call leaves none behind.
        for (const SheetPage& p : data->pages) ReleasePage(p.page);
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      // Steps by the size the caller declared, because structures with extra data lie further
      // apart than sizeof.
      next += psp->dwSize;
    } else {
      page = header->phpage[i];
      // A bad handle is skipped and later pages move up: the third of three handles gets index 1
      // if the second is invalid.
      if (!ValidPage(page)) continue;
    }
    SheetPage sp;
    sp.page = page;
    PROPSHEETPAGEW* psp = page->psp();
    // Loaded now, though the window comes later, because the layout needs the size of every page
    // and the tab may need its caption.
    sp.dialog = PageTemplate(psp);
    if (!(psp->dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(psp->pszTemplate))
      sp.template_id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
    sp.title = (psp->dwFlags & PSP_USETITLE) ? TextOrString(psp->hInstance, psp->pszTitle)
                                            : (sp.dialog ? sp.dialog->title : std::u16string());
    data->pages.push_back(std::move(sp));
  }
  if (header->dwFlags & PSH_USEPSTARTPAGE) {
    // Compares with the titles as shown on the tabs. The last equal one wins, and without a match
    // the start stays 0.
    std::u16string wanted = TextOrString(header->hInstance, header->pStartPage);
    for (int i = 0; i < static_cast<int>(data->pages.size()); ++i)
      if (data->pages[static_cast<std::size_t>(i)].title == wanted) data->start = i;
  } else {
    data->start = static_cast<int>(header->nStartPage);
  }
  // The sheet: a dialog of its own with the tab control and the buttons.
  DialogTemplateData t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER;
  if (!(header->dwFlags & PSH_NOCONTEXTHELP)) t.style |= DS_CONTEXTHELP;
  // Only a provisional size, as Layout resizes the sheet and places its controls.
  t.cx = 200;
  t.cy = 100;
  t.title = TextOrString(header->hInstance, header->pszCaption);
  if (header->dwFlags & PSH_PROPTITLE) t.title += u" Properties";
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  auto item = [](const char16_t* cls, DWORD id, DWORD style, const char16_t* text) {
    DialogItemTemplate i;
    i.window_class = TextOrOrdinal::Text(cls);
    i.title = TextOrOrdinal::Text(text);
    i.id = id;
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.cx = 50;
    i.cy = 14;
    return i;
  };
  // The order of the items is the keyboard order: the tab control, then the buttons.
  t.items.push_back(item(WC_TABCONTROLW, IDC_PROPSHEET_TAB, WS_TABSTOP | WS_CLIPSIBLINGS, u""));
  t.items.push_back(item(u"Button", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, u"OK"));
  t.items.push_back(item(u"Button", IDCANCEL, WS_TABSTOP, u"Cancel"));
  if (!(header->dwFlags & PSH_NOAPPLYNOW)) t.items.push_back(item(u"Button", ID_APPLY_NOW, WS_TABSTOP, u"&Apply"));
  if (header->dwFlags & PSH_HASHELP) t.items.push_back(item(u"Button", IDHELP, WS_TABSTOP, u"Help"));
  if (data->callback) {
    std::vector<BYTE> bytes = BuildDialogTemplate(t);
    data->callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(bytes.data()));
  }
  // Passes the address of the shared_ptr itself, which SheetProc copies during WM_INITDIALOG.
  HWND sheet = CreateDialogFromData(t, header->hInstance, header->hwndParent, SheetProc, reinterpret_cast<LPARAM>(&data));
  if (!sheet) {
    for (const SheetPage& p : data->pages) ReleasePage(p.page);
    return -1;
  }
  // The local reference ends with this return, and the window's own copy keeps the data.
  if (data->modeless) {
    ShowWindow(sheet, SW_SHOW);
    return reinterpret_cast<INT_PTR>(sheet);
  }
  // The caller may pass a child window, but the owner of a modal dialog has to be the top-level
  // window above it.
  HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
  // The loop's functions hold only weak references, and treat data that is gone as a sheet that
  // has ended.
  std::weak_ptr<SheetData> weak = data;
  INT_PTR result = RunModalLoop(
      sheet, owner, u"property sheet", [weak] { auto d = weak.lock(); return !d || d->ended; },
      [weak] {
        auto d = weak.lock();
        return d ? static_cast<INT_PTR>((d->ok ? 1 : 0) | d->restart) : 0;
      },
      [weak](INT_PTR) {
        if (auto d = weak.lock()) d->ended = true;
      });
  // End only hid the modal sheet. It has to be destroyed before the pages are released, because
  // the page dialogs were given pointers into their structures.
  if (IsWindow(sheet)) DestroyWindow(sheet);
  for (const SheetPage& p : data->pages) ReleasePage(p.page);
  return result;
}

}  // extern "C"

namespace plat {

// The pointer leads into the page's own storage and lasts only until the page is released.
const PROPSHEETPAGEW* PropertySheetPageCopy(HPROPSHEETPAGE page) { return user::ValidPage(page) ? page->psp() : nullptr; }

// Null for a page not opened yet, as well as for a bad sheet or index.
HWND PropertySheetPageWindow(HWND sheet, int index) {
  user::SheetData* d = user::Sheet(sheet);
  if (!d || index < 0 || index >= static_cast<int>(d->pages.size())) return nullptr;
  return d->pages[static_cast<std::size_t>(index)].window;
}

int PropertySheetCurrentPage(HWND sheet) {
  user::SheetData* d = user::Sheet(sheet);
  return d ? d->current : -1;
}

// False as well when the sheet was made without an Apply button.
bool PropertySheetApplyEnabled(HWND sheet) {
  HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
  return apply && IsWindowEnabled(apply);
}

}  // namespace plat
