// The dialog manager: dialogs from templates, the default dialog procedure,
// keyboard navigation, dialog items and the modal loops.
#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Builds dialogs from templates, answers what their procedures leave, moves the focus by keyboard
// and runs modal loops. CreateFromTemplate makes the frame, then the items, then sends
// WM_INITDIALOG; the modal calls go on to RunModalLoop. Messages reach DefDlgProcW, which asks the
// dialog procedure first and DialogDefault second. EndDialog records a result and hides the
// window, and the modal loop reads that record from the DialogData attached to the window. Scripts
// that act on modal dialogs, and the log of finished runs, are shared by all dialogs under one
// mutex.
struct DialogData : ControlData {
  ~DialogData() override {
    if (own_font && font) DeleteObject(font);
  }
  HFONT font = nullptr;
  bool own_font = false;
  // Pixels for 4 horizontal and 8 vertical dialog units. A zero cx means not set, and
  // DialogBaseUnits then uses the system font.
  SIZE units{0, 0};
  // Zero means no default button is known; DM_GETDEFID then answers IDOK.
  WORD def_id = 0;
  // The control may be destroyed while its handle is kept here, so it is checked with IsWindow and
  // IsChild before use.
  HWND saved_focus = nullptr;
  // Set by EndDialog while the window still exists, so a live window does not mean a running
  // dialog.
  bool ended = false;
  INT_PTR result = 0;
  DLGPROC proc = nullptr;
};

// The mutex guards the three other members. A script is taken out under the lock but called after
// it is released.
struct Scripts {
  std::mutex mutex;
  std::deque<std::function<void(HWND)>> queue;
  std::function<void(HWND)> handler;
  std::vector<ModalRun> runs;
};

// Made on first use and never deleted, so it stays valid even for code that runs while static
// objects are being destroyed.
Scripts& GetScripts() {
  static Scripts* s = new Scripts;
  return *s;
}

ResetRegistration reset_scripts("user.dialog_scripts", ResetRank::kUserAndCom, [] {
  Scripts& s = GetScripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queue.clear();
  s.handler = nullptr;
  s.runs.clear();
});

// The pointer belongs to the window's record, so it must not be kept beyond the window's life.
// State is made on first use, and a handle that is no window gives null.
DialogData* Data(HWND dialog) {
  WindowPtr w = Find(dialog, false);
  if (!w) return nullptr;
  if (!w->dialog_data) w->dialog_data = std::make_shared<DialogData>();
  return dynamic_cast<DialogData*>(w->dialog_data.get());
}

// The window's extra bytes win, so a procedure stored later at DWLP_DLGPROC takes effect. A window
// with too few extra bytes falls back to the copy in DialogData.
DLGPROC ProcOf(const WindowPtr& w) {
  if (w->extra.size() >= DWLP_DLGPROC + sizeof(LONG_PTR)) {
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + DWLP_DLGPROC, sizeof v);
    return reinterpret_cast<DLGPROC>(v);
  }
  auto* d = dynamic_cast<DialogData*>(w->dialog_data.get());
  return d ? d->proc : nullptr;
}

SIZE UnitsOfFont(HFONT font) {
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE extent{};
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, kLetters, 52, &extent);
  SelectObject(dc, old);
  DeleteDC(dc);
  // This is the average width of the 52 letters, rounded to nearest by halving last: 338 pixels
  // give 338 / 26 = 13, then (13 + 1) / 2 = 7.
  return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

// Turns dialog units into pixels, with divisor 4 across and 8 down. Division truncates towards
// zero, so the sign is set aside first: 10 at base 7 is (70 + 2) / 4 = 18, and -10 gives -18.
int Scale(int value, int base, int divisor) {
  long long v = static_cast<long long>(value) * base;
  // MulDiv rounds half away from zero.
  return static_cast<int>(v >= 0 ? (v + divisor / 2) / divisor : -((-v + divisor / 2) / divisor));
}

// The items of a dialog in z order, going into WS_EX_CONTROLPARENT children
// that are visible and enabled.
void CollectItems(const WindowPtr& parent, std::vector<WindowPtr>* out) {
  for (const WindowPtr& c : Snapshot(parent->children)) {
    // Such a container is never an item itself. Its children take its place in the order, and a
    // hidden or disabled one drops everything inside it.
    if (c->ex_style & WS_EX_CONTROLPARENT) {
      if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) CollectItems(c, out);
      continue;
    }
    out->push_back(c);
  }
}

// A dialog's items (false for a handle that is no window).
bool ItemsOf(HWND dialog, std::vector<WindowPtr>* items) {
  WindowPtr d = Find(dialog);
  if (!d) return false;
  CollectItems(d, items);
  return true;
}

bool Usable(const Window& w) { return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED); }

// The answer is a set of DLGC_ bits telling which keys the control keeps and whether it is a
// button or a label. Passing the message lets the control decide for that one key.
UINT DialogCode(HWND control, const MSG* msg = nullptr) {
  WindowPtr w = Find(control, false);
  if (!w) return 0;
  return static_cast<UINT>(
      Send(w, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(const_cast<MSG*>(msg))));
}

// The character that follows the (single) "&" of a text, 0 when none.
char16_t AccessKey(const std::u16string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    // A doubled ampersand is literal text and both characters are skipped, so "R&&D &Go" gives G.
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

// Folds the letters a to z; other characters must match exactly.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Alt+letter (or the letter where the focus does not take characters): the
// item with that access key acts.
bool HandleAccessKey(HWND dialog, char16_t key) {
  std::vector<WindowPtr> items;
  if (!ItemsOf(dialog, &items) || items.empty()) return false;
  HWND focus = GetFocus();
  // When no item has the focus, starting from the last one makes item 0 the first candidate.
  std::size_t start = items.size() - 1;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->handle == focus) start = i;
  // Counting up to the full size tries the focused item last: with 4 items and start 2 the order
  // is 3, 0, 1, 2. Repeating a key thus steps through items that share it.
  for (std::size_t k = 1; k <= items.size(); ++k) {
    std::size_t i = (start + k) % items.size();
    const WindowPtr& c = items[i];
    if (!Usable(*c)) continue;
    UINT code = DialogCode(c->handle);
    bool label = (code & DLGC_STATIC) != 0;
    bool button = (code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)) != 0;
    if (!label && !button) continue;
    // With SS_NOPREFIX the ampersand is shown as text and marks no access key.
    if (label && EqualsNoCase(c->cls->name, std::u16string_view(u"Static")) && (c->style & SS_NOPREFIX)) continue;
    if (Upper(AccessKey(c->text)) != Upper(key)) continue;
    if (label) {
      // A label or a group box hands the focus on to the next item.
      for (std::size_t n = 1; n < items.size(); ++n) {
        const WindowPtr& next = items[(i + n) % items.size()];
        if (Usable(*next) && !(DialogCode(next->handle) & DLGC_STATIC)) {
          DialogSetFocus(next->handle);
          break;
        }
      }
      // The key counts as used even when no item could take the focus.
      return true;
    }
    // A radio button gets the focus before its click; other buttons are clicked with the focus
    // left where it is.
    if (code & DLGC_RADIOBUTTON) DialogSetFocus(c->handle);
    Send(c, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// Loads a dialog template resource of a module.
std::optional<DialogTemplateData> LoadTemplate(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return std::nullopt;
  HGLOBAL data = LoadResource(instance, res);
  const void* bytes = LockResource(data);
  DWORD size = SizeofResource(instance, res);
  if (!bytes) return std::nullopt;
  auto parsed = ParseDialogTemplate(bytes, size);
  if (!parsed) SetLastError(ERROR_INVALID_DATA);
  return parsed;
}

// DLGTEMPLATE pointers carry no size: the parser reads what the template's
// own structure asks for, bounded at 64 KiB.
std::optional<DialogTemplateData> TemplateInMemory(const DLGTEMPLATE* dialog) {
  if (!dialog) return std::nullopt;
  return ParseDialogTemplate(dialog, 0x10000);
}

// Returns null when the frame cannot be made, when an item fails without DS_NOFAILCREATE, or when
// the dialog is destroyed while it is being set up. The font comes first because the frame and
// every item are measured in its units.
HWND CreateFromTemplate(const DialogTemplateData& t, HINSTANCE instance, HWND parent, DLGPROC proc, LPARAM param) {
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HFONT font = nullptr;
  SIZE units{};
  if (t.style & DS_SETFONT) {
    LOGFONTW lf{};
    // This point size selects the system's message font, and the template's own face, weight and
    // charset are then ignored.
    if (t.point_size == 0x7FFF) {
      NONCLIENTMETRICSW m{};
      m.cbSize = sizeof m;
      SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
      lf = m.lfMessageFont;
    } else {
      // Converts points to pixels, rounded: 8 points at 96 dpi is (768 + 36) / 72 = 11. The minus
      // sign asks for character height rather than cell height.
      lf.lfHeight = -static_cast<LONG>((static_cast<long long>(t.point_size) * ScreenDpi() + 36) / 72);
      lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
      lf.lfItalic = t.italic;
      lf.lfCharSet = t.charset;
      // The name is cut one short of the array, so the zero left by the initializer still ends it.
      std::size_t n = std::min<std::size_t>(t.face.size(), LF_FACESIZE - 1);
      std::copy_n(t.face.data(), n, lf.lfFaceName);
    }
    font = CreateFontIndirectW(&lf);
    units = UnitsOfFont(font);
  } else {
    LONG base = GetDialogBaseUnits();
    units = SIZE{LOWORD(base), HIWORD(base)};
  }
  DWORD style = t.style;
  DWORD ex = t.ex_style;
  if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTEXTHELP) ex |= WS_EX_CONTEXTHELP;
  // The dialog becomes a panel of another one: it loses its caption, and CollectItems puts its
  // items in the outer dialog's tab order.
  if (style & DS_CONTROL) {
    style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU);
    ex |= WS_EX_CONTROLPARENT;
  }
  RECT r{Scale(t.x, units.cx, 4), Scale(t.y, units.cy, 8), 0, 0};
  r.right = r.left + Scale(t.cx, units.cx, 4);
  r.bottom = r.top + Scale(t.cy, units.cy, 8);
  // The template gives the client size. The frame is added around it, which can move left and top
  // below zero.
  AdjustWindowRectEx(&r, style, FALSE, ex);
  if (!(style & WS_CHILD)) {
    if (style & DS_CENTER) {
      RECT area{};
      // Centres on the owner's top-level window, or on the work area without an owner. A 300 pixel
      // dialog in an area from 0 to 1000 starts at 350.
      if (parent)
        GetWindowRect(GetAncestor(parent, GA_ROOT), &area);
      else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      int w = r.right - r.left, h = r.bottom - r.top;
      r.left = area.left + ((area.right - area.left) - w) / 2;
      r.top = area.top + ((area.bottom - area.top) - h) / 2;
      r.right = r.left + w;
      r.bottom = r.top + h;
    } else if (parent && !(style & DS_ABSALIGN)) {
      // A template position counts from the owner's client area unless DS_ABSALIGN makes it a
      // screen position.
      POINT origin{0, 0};
      ClientToScreen(parent, &origin);
      OffsetRect(&r, origin.x, origin.y);
    }
  }
  // Declared out here because cls may point into it until CreateWindowExW returns.
  std::u16string class_name;
  LPCWSTR cls = WC_DIALOG;
  if (t.window_class.is_ordinal) {
    cls = MAKEINTRESOURCEW(t.window_class.ordinal);
  } else if (!t.window_class.text.empty()) {
    class_name = t.window_class.text;
    cls = class_name.c_str();
  }
  // WS_VISIBLE is held back until the items exist and WM_INITDIALOG has run, so no half-built
  // dialog is shown.
  HWND hwnd = CreateWindowExW(ex, cls, t.title.c_str(), style & ~static_cast<DWORD>(WS_VISIBLE), r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent, nullptr, instance, nullptr);
  if (!hwnd) {
    // DialogData does not hold the font yet, so it has to be freed here.
    if (font) DeleteObject(font);
    return nullptr;
  }
  WindowPtr w = Find(hwnd, false);
  // IsDialogMessageForPump looks for this flag; without it the pump would give the window no
  // keyboard navigation.
  w->dialog = true;
  DialogData* d = Data(hwnd);
  d->font = font;
  d->own_font = font != nullptr;
  d->units = units;
  d->proc = proc;
  // The procedure is stored after creation, so the messages sent by CreateWindowExW itself do not
  // reach it.
  SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) Send(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const DialogItemTemplate& item : t.items) {
    // Creating an item or giving it a font can run code that destroys the dialog.
    if (!IsWindow(hwnd)) return nullptr;
    std::u16string item_class;
    LPCWSTR icls;
    if (item.window_class.is_ordinal) {
      item_class = PredefinedDialogClass(item.window_class.ordinal);
      // A number without a predefined class is passed on as a class atom.
      icls = item_class.empty() ? MAKEINTRESOURCEW(item.window_class.ordinal) : item_class.c_str();
    } else {
      item_class = item.window_class.text;
      icls = item_class.c_str();
    }
    // A numeric title travels as two characters, 0xFFFF and the number, so a control can tell a
    // resource from plain text.
    std::u16string text = item.title.is_ordinal ? std::u16string{u'\xFFFF', static_cast<char16_t>(item.title.ordinal)}
                                                : item.title.text;
    std::vector<BYTE> creation;
    if (!item.creation_data.empty()) {
      // The block starts with a WORD holding the data's size without the WORD itself: 3 bytes of
      // data make a block of 5.
      WORD size = static_cast<WORD>(item.creation_data.size());
      creation.resize(2);
      std::memcpy(creation.data(), &size, 2);
      creation.insert(creation.end(), item.creation_data.begin(), item.creation_data.end());
    }
    RECT ir{Scale(item.x, units.cx, 4), Scale(item.y, units.cy, 8), 0, 0};
    ir.right = ir.left + Scale(item.cx, units.cx, 4);
    ir.bottom = ir.top + Scale(item.cy, units.cy, 8);
    // The class name, text and creation block are locals of this pass, so a control must copy what
    // it wants to keep.
    HWND control = CreateWindowExW(item.ex_style | WS_EX_NOPARENTNOTIFY, icls, text.c_str(), item.style | WS_CHILD,
                                   ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                   creation.empty() ? nullptr : creation.data());
    if (!control) {
      if (!(t.style & DS_NOFAILCREATE)) {
        DestroyWindow(hwnd);
        return nullptr;
      }
      continue;
    }
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The first default push button wins; later ones do not replace it.
    if (!d->def_id && (DialogCode(control) & DLGC_DEFPUSHBUTTON)) d->def_id = static_cast<WORD>(item.id);
  }
  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT answer = Send(w, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The procedure may have destroyed the dialog in WM_INITDIALOG.
  if (!IsWindow(hwnd)) return nullptr;
  // A nonzero answer leaves the focus to the dialog manager; zero means the procedure has placed
  // it. The first item is looked up again if initialization destroyed it.
  if (answer) {
    HWND target = IsWindow(first) ? first : GetNextDlgTabItem(hwnd, nullptr, FALSE);
    if (target) DialogSetFocus(target);
  }
  // A dialog ended during WM_INITDIALOG is not shown.
  if ((t.style & WS_VISIBLE) && !d->ended) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

INT_PTR RunDialog(const DialogTemplateData& t, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param) {
  // A control may be given as owner, but it is its top-level window that gets disabled.
  HWND top_owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  DialogTemplateData modal = t;
  // RunModalLoop shows the window itself, and does so only if WM_INITDIALOG did not end the
  // dialog.
  modal.style &= ~static_cast<DWORD>(WS_VISIBLE);
  HWND hwnd = CreateFromTemplate(modal, instance, owner, proc, param);
  if (!hwnd) return -1;
  DialogData* d = Data(hwnd);
  // The dialog counts as ended when EndDialog has marked it or when its window is gone.
  INT_PTR result = RunModalLoop(
      hwnd, top_owner, u"dialog", [hwnd] { return !IsWindow(hwnd) || Data(hwnd)->ended; },
      [hwnd, d] { return IsWindow(hwnd) ? Data(hwnd)->result : d->result; },
      [hwnd](INT_PTR r) { EndDialog(hwnd, r); });
  // EndDialog only hides the window, so it is destroyed here, once the result has been read.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return result;
}

LRESULT DialogDefault(const WindowPtr& w, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND dialog = w->handle;
  DialogData* d = Data(dialog);
  switch (message) {
    case WM_ERASEBKGND: {
      RECT rc = ClientRect(*w);
      if (wparam) FillRect(reinterpret_cast<HDC>(wparam), &rc, GetSysColorBrush(COLOR_3DFACE));
      return 1;
    }
    case WM_ACTIVATE: {
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Remembers the focus only when it lies inside the dialog, to restore it at the next
        // activation.
        if (focus && IsChild(dialog, focus)) d->saved_focus = focus;
        return 0;
      }
      HWND focus = GetFocus();
      // A hidden dialog takes no focus, and one that already holds it keeps it where it is.
      if (!IsWindowVisible(dialog) || (focus && IsChild(dialog, focus))) return 0;
      HWND target = IsWindow(d->saved_focus) && IsChild(dialog, d->saved_focus) ? d->saved_focus
                                                                                 : GetNextDlgTabItem(dialog, nullptr, FALSE);
      if (target) DialogSetFocus(target);
      return 0;
    }
    case WM_SETFOCUS: {
      // The focus moves on from the dialog window to the saved item or, failing that, the first
      // tab stop.
      HWND target = IsWindow(d->saved_focus) && IsChild(dialog, d->saved_focus) ? d->saved_focus
                                                                                 : GetNextDlgTabItem(dialog, nullptr, FALSE);
      if (target) DialogSetFocus(target);
      return 0;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // A disabled Cancel button blocks the close box as well. Without any Cancel button the
      // command is still posted, with a null handle.
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      // Posted rather than sent, so WM_CLOSE returns before the procedure sees the command, and
      // messages must be pumped for it to arrive.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero low word makes wparam the control's handle; otherwise wparam is a direction,
      // nonzero for backwards.
      if (LOWORD(lparam))
        target = reinterpret_cast<HWND>(wparam);
      else
        target = GetNextDlgTabItem(dialog, GetFocus(), wparam != 0);
      if (target && IsWindow(target)) DialogSetFocus(target);
      return 0;
    }
    case DM_GETDEFID:
      return MAKELRESULT(d->def_id ? d->def_id : IDOK, DC_HASDEFID);
    case DM_SETDEFID: {
      HWND old = d->def_id ? GetDlgItem(dialog, d->def_id) : nullptr;
      HWND now = GetDlgItem(dialog, static_cast<int>(wparam));
      // The codes are checked before restyling, so a control that is no push button keeps its
      // style. The old default is reset first, so two buttons never show as default together.
      if (old && old != now && (DialogCode(old) & DLGC_DEFPUSHBUTTON)) SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (now && (DialogCode(now) & DLGC_UNDEFPUSHBUTTON)) SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      d->def_id = static_cast<WORD>(wparam);
      return TRUE;
    }
    case DM_REPOSITION:
      return 0;
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d->font);
    case WM_GETDLGCODE:
      return 0;
    default:
      return DefWindowProcW(dialog, message, wparam, lparam);
  }
}

LRESULT CALLBACK DialogClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefDlgProcW(window, message, wparam, lparam);
}

}  // namespace

std::optional<DialogTemplateData> LoadDialogTemplate(HINSTANCE instance, LPCWSTR name) {
  return LoadTemplate(instance, name);
}

std::optional<DialogTemplateData> DialogTemplateInMemory(const DLGTEMPLATE* dialog) { return TemplateInMemory(dialog); }

HWND CreateDialogFromData(const DialogTemplateData& t, HINSTANCE instance, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(t, instance, parent, proc, param);
}

// Gives the client area without making a window: with units of 7 by 15, a template of 200 by 100
// is 350 by 188 pixels.
SIZE TemplatePixelSize(const DialogTemplateData& t) {
  SIZE units;
  if (t.style & DS_SETFONT) {
    LOGFONTW lf{};
    lf.lfHeight = -static_cast<LONG>((static_cast<long long>(t.point_size) * ScreenDpi() + 36) / 72);
    lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
    std::size_t n = std::min<std::size_t>(t.face.size(), LF_FACESIZE - 1);
    std::copy_n(t.face.data(), n, lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    units = UnitsOfFont(font);
    DeleteObject(font);
  } else {
    LONG base = GetDialogBaseUnits();
    units = SIZE{LOWORD(base), HIWORD(base)};
  }
  return SIZE{Scale(t.cx, units.cx, 4), Scale(t.cy, units.cy, 8)};
}

WNDPROC DialogProcedure() { return DialogClassProc; }

void DialogSetFocus(HWND control) {
  // Selects the whole text of an edit control before it gets the focus, so that typing replaces
  // it.
  if (DialogCode(control) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

// The group runs from the nearest WS_GROUP sibling at or before the control up to the next one.
// With A and C starting groups in A B C D, asking for B gives A and B. Hidden and disabled
// siblings are included, and a window without a parent is returned alone.
std::vector<HWND> DialogGroup(HWND control) {
  WindowPtr w = Find(control, false);
  if (!w || !w->IsChild()) return {control};
  WindowPtr parent = Find(w->parent, false);
  if (!parent) return {control};
  std::vector<WindowPtr> items = Snapshot(parent->children);
  std::size_t p = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->handle == control) p = i;
  std::size_t g = p;
  while (g > 0 && !(items[g]->style & WS_GROUP)) --g;
  std::vector<HWND> out;
  for (std::size_t i = g; i < items.size(); ++i) {
    if (i > g && (items[i]->style & WS_GROUP)) break;
    out.push_back(items[i]->handle);
  }
  return out;
}

// TRUE means the message has already been handled or dispatched, so the pump must not dispatch it
// again. Messages whose root window is not a dialog give FALSE.
BOOL IsDialogMessageForPump(const MSG& msg) {
  if (!msg.hwnd) return FALSE;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  WindowPtr r = Find(root, false);
  if (!r || !r->dialog) return FALSE;
  MSG copy = msg;
  return IsDialogMessageW(root, &copy);
}

// The window gets several chances to end, in order: its pending messages, one script, the close
// box, and at last force_end with IDCANCEL. Each later step is skipped once ended() is true. The
// run is then logged with how it ended.
INT_PTR RunModalLoop(HWND window, HWND owner, const std::u16string& kind, const std::function<bool()>& ended,
                     const std::function<INT_PTR()>& result, const std::function<void(INT_PTR)>& force_end) {
  bool owner_disabled = false;
  // An owner that was disabled before is not touched, so a nested dialog does not enable it too
  // early.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    owner_disabled = true;
  }
  bool scripted = false, forced = false;
  if (!ended()) {
    ShowWindow(window, SW_SHOWNORMAL);
    PumpMessages();
    if (!ended()) {
      // The script must run without the lock: it may open another modal dialog, whose loop takes
      // the same mutex and would otherwise deadlock.
      std::function<void(HWND)> script;
      {
        Scripts& s = GetScripts();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.queue.empty()) {
          // A queued script serves one dialog, while the handler below is copied and stays for
          // later ones.
          script = std::move(s.queue.front());
          s.queue.pop_front();
        } else {
          script = s.handler;
        }
      }
      if (script) {
        scripted = true;
        script(window);
      }
    }
    if (!ended()) PumpMessages();
    if (!ended() && IsWindow(window)) {
      // Nobody ended it: the close box.
      SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      // In a dialog WM_CLOSE only posts the IDCANCEL command, so without this pump it would not
      // arrive before the forced end.
      PumpMessages();
    }
    if (!ended()) {
      forced = true;
      force_end(IDCANCEL);
    }
  }
  INT_PTR r = result();
  ModalRun run{kind, plat::WindowText(window), window, r, scripted, forced};
  {
    Scripts& s = GetScripts();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.runs.push_back(run);
  }
  // The owner is enabled before RunDialog destroys the dialog, so that activation can go back to
  // it.
  if (owner_disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  return r;
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

// Failure has two values: 0 for an owner that is no window, and -1 for a template that cannot be
// loaded or a dialog that cannot be created.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure, LPARAM param) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto t = LoadTemplate(instance, template_name);
  if (!t) return -1;
  return RunDialog(*t, instance, owner, procedure, param);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND owner, DLGPROC procedure,
                                LPARAM param) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto t = TemplateInMemory(dialog);
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return RunDialog(*t, instance, owner, procedure, param);
}

// Returns without a modal loop, so the caller pumps the messages and destroys the window;
// EndDialog would only hide it.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND parent, DLGPROC procedure, LPARAM param) {
  auto t = LoadTemplate(instance, template_name);
  if (!t) return nullptr;
  return CreateFromTemplate(*t, instance, parent, procedure, param);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND parent, DLGPROC procedure,
                                LPARAM param) {
  auto t = TemplateInMemory(dialog);
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateFromTemplate(*t, instance, parent, procedure, param);
}

// Does not destroy the window, so it can be called from within the dialog procedure, WM_INITDIALOG
// included. A second call replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  WindowPtr w = Find(dialog);
  if (!w) return FALSE;
  DialogData* d = Data(dialog);
  d->ended = true;
  d->result = result;
  if (w->style & WS_VISIBLE) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(dialog, false);
  if (!w) return 0;
  DLGPROC proc = ProcOf(w);
  INT_PTR answer = proc ? proc(dialog, message, wparam, lparam) : 0;
  // The procedure may have destroyed the dialog, and then its state must not be used any more.
  if (!IsWindow(dialog)) return answer;
  if (answer) {
    // For these messages the answer is itself the value, such as a brush or an item index. For the
    // others it only means handled, and the value to return lies in DWLP_MSGRESULT.
    switch (message) {
      case WM_INITDIALOG:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
      case WM_COMPAREITEM:
      case WM_VKEYTOITEM:
      case WM_CHARTOITEM:
      case WM_QUERYDRAGICON:
        return answer;
      default:
        return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    }
  }
  // The zero has to reach CreateFromTemplate unchanged, where it means that the focus is left
  // alone.
  if (message == WM_INITDIALOG) return 0;
  return DialogDefault(w, message, wparam, lparam);
}

// Returns TRUE for every message of the dialog or its children, because those not used for
// navigation are dispatched at the end. A break in the cases below therefore hands the key to the
// control.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN: {
      UINT code = DialogCode(msg->hwnd, msg);
      if (code & DLGC_WANTMESSAGE) break;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessageW(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND focus = GetFocus();
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = focus ? GetNextDlgGroupItem(dialog, focus, back ? TRUE : FALSE) : nullptr;
          // The group search returns the focused item itself when no other one is usable. The
          // arrow key is consumed either way.
          if (next && next != focus) {
            DialogSetFocus(next);
            WindowPtr n = Find(next, false);
            // Moving onto an automatic radio button also selects it, through a click.
            if (n && (DialogCode(next) & DLGC_RADIOBUTTON) && (n->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              SendMessageW(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          HWND focus = GetFocus();
          UINT fcode = focus ? DialogCode(focus) : 0;
          int id;
          HWND button;
          // A focused push button takes Enter; otherwise the dialog is asked for its default id,
          // with IDOK as the last resort.
          if (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            button = focus;
            id = GetDlgCtrlID(focus);
          } else {
            LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            button = GetDlgItem(dialog, id);
          }
          if (button && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
          }
          // The command is sent even when no control has the id, so a dialog without an OK button
          // still hears Enter.
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = DialogCode(msg->hwnd, msg);
      // A control that takes characters keeps its letters; elsewhere a plain letter works as an
      // access key without Alt.
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      // The space and control characters are not taken as access keys.
      if (msg->wParam > u' ' && HandleAccessKey(dialog, static_cast<char16_t>(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (HandleAccessKey(dialog, static_cast<char16_t>(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// Searches direct children only and returns the first match. Ids are compared by their low 16
// bits, so -1 finds a control with id 65535.
HWND GetDlgItem(HWND dialog, int id) {
  WindowPtr d = Find(dialog);
  if (!d) return nullptr;
  for (const WindowPtr& c : Snapshot(d->children))
    if (static_cast<int>(static_cast<WORD>(c->id)) == static_cast<int>(static_cast<WORD>(id)) ||
        c->id == static_cast<UINT_PTR>(id))
      return c->handle;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  WindowPtr w = Find(control);
  if (!w || !w->IsChild()) return 0;
  return static_cast<int>(w->id);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wparam, lparam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // Leaves an empty string in the buffer, so the caller does not read old contents.
    if (text && size > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, text, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The same bits can read two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
  // not.
  std::string digits = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  std::u16string text = plat::ToUtf16(digits);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

// Zero is both a number and the failure value, so only translated tells them apart. It turns TRUE
// once the whole text has been read, with spaces allowed at both ends: " -12 " gives -12, but
// "12a" fails.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = FALSE;
  WCHAR buffer[64] = {};
  GetDlgItemTextW(dialog, id, buffer, 64);
  std::u16string text(buffer);
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (is_signed && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= text.size()) return 0;
  unsigned long long v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + static_cast<unsigned>(text[i] - u'0');
    // Checking at each digit keeps v small enough that the next multiplication cannot overflow.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (i < text.size() && text[i] == u' ') ++i;
  if (i != text.size()) return 0;
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  if (is_signed && (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Goes by id, not by WS_GROUP: with 10 to 12 and check 11, 10 and 12 are cleared. A check outside
// the range clears them all.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  WindowPtr d = Find(dialog);
  if (!d) return FALSE;
  for (const WindowPtr& c : Snapshot(d->children)) {
    int id = static_cast<int>(c->id);
    if (id < first || id > last) continue;
    SendMessageW(c->handle, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<WindowPtr> items;
  if (!ItemsOf(dialog, &items)) return nullptr;
  std::size_t n = items.size();
  if (!n) return nullptr;
  // For a null or unknown control, the first step then lands on item 0 going forwards, or on the
  // last item going backwards.
  std::size_t pos = previous ? 0 : n - 1;
  for (std::size_t i = 0; i < n; ++i)
    if (items[i]->handle == control) pos = i;
  for (std::size_t k = 1; k <= n; ++k) {
    // Adding n keeps the unsigned value from going below zero: with n 5, pos 1 and k 2, going back
    // gives (1 + 5 - 2) % 5 = 4. At k equal to n the control itself is tried.
    std::size_t i = previous ? (pos + n - k % n) % n : (pos + k) % n;
    const Window& c = *items[i];
    if ((c.style & WS_TABSTOP) && Usable(c)) return c.handle;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<WindowPtr> items;
  if (!ItemsOf(dialog, &items)) return nullptr;
  std::size_t n = items.size();
  std::size_t p = n;
  for (std::size_t i = 0; i < n; ++i)
    if (items[i]->handle == control) p = i;
  // An unknown or null control gives the dialog's first item, usable or not.
  if (p == n) return n ? items[0]->handle : nullptr;
  std::size_t g = p;
  while (g > 0 && !(items[g]->style & WS_GROUP)) --g;
  std::size_t e = g + 1;
  while (e < n && !(items[e]->style & WS_GROUP)) ++e;
  std::size_t size = e - g;
  for (std::size_t k = 1; k < size; ++k) {
    // Wraps within the group: with g 2, size 3 and p 2, one step back is 2 + (0 + 3 - 1) % 3 = 4,
    // the group's last item.
    std::size_t i = g + (previous ? (p - g + size - k) % size : (p - g + k) % size);
    if (Usable(*items[i])) return items[i]->handle;
  }
  return control;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return FALSE;
  WindowPtr w = Find(dialog);
  if (!w) return FALSE;
  // Uses the dialog's own font units, so the result matches how CreateFromTemplate placed the
  // items.
  SIZE u = plat::DialogBaseUnits(dialog);
  rect->left = Scale(rect->left, u.cx, 4);
  rect->right = Scale(rect->right, u.cx, 4);
  rect->top = Scale(rect->top, u.cy, 8);
  rect->bottom = Scale(rect->bottom, u.cy, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  SIZE u = UnitsOfFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  return MAKELONG(u.cx, u.cy);
}

}  // extern "C"

namespace plat {

// Scripts run in the order queued, one for each modal loop that is still open after its first
// pump.
void QueueDialogScript(std::function<void(HWND dialog)> script) {
  user::Scripts& s = user::GetScripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queue.push_back(std::move(script));
}

// The handler steps in when the queue is empty. An empty function removes it.
void SetDialogScriptHandler(std::function<void(HWND dialog)> handler) {
  user::Scripts& s = user::GetScripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.handler = std::move(handler);
}

std::size_t PendingDialogScripts() {
  user::Scripts& s = user::GetScripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.queue.size();
}

// Returns a copy taken under the lock. Runs are logged as they finish, so a nested dialog comes
// before the one that opened it.
std::vector<ModalRun> ModalRuns() {
  user::Scripts& s = user::GetScripts();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.runs;
}

// Unlike Data, this makes no state for a window that has none, and falls back to the system font's
// units.
SIZE DialogBaseUnits(HWND dialog) {
  user::WindowPtr w = user::Find(dialog, false);
  auto* d = w ? dynamic_cast<user::DialogData*>(w->dialog_data.get()) : nullptr;
  if (d && d->units.cx) return d->units;
  LONG base = GetDialogBaseUnits();
  return SIZE{LOWORD(base), HIWORD(base)};
}

}  // namespace plat
