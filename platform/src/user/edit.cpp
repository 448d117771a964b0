// The "Edit" class: single-line and multi-line edit controls with
// selection, limit, password character, read-only state, formatting rect
// and a one-level undo.
#include <algorithm>
#include <mutex>

#include "controls_internal.h"
#include "platform/layer.h"

namespace plat::user {
namespace {

// Runs an edit control as one window procedure over text kept in the window and an EditData
// holding selection, limit, undo and layout. Typing, pasting, deleting and EM_REPLACESEL all meet
// in Replace, which filters and trims the input, stores the text, collapses the selection and then
// notifies the parent. Positions are character indexes into the window's text, clamped at the
// start of each message. Measuring goes through TextWidth, so hit testing and the width limit
// agree. Cut, copy and paste share one process-wide string behind a mutex, and parent
// notifications are sent with that mutex released.
constexpr DWORD kDefaultLimit = 32767;

// State of one control. The text itself is w.text, so anchor and caret are valid only against its
// present length; Clamp restores that after the text got shorter.
struct EditData : ControlData {
  HFONT font = nullptr;
  DWORD anchor = 0;  // the selection runs from the anchor to the caret
  // Either end may be the larger one: dragging or Shift+Left puts the caret before the anchor.
  // Code that needs an ordered range uses SelMin and SelMax.
  DWORD caret = 0;
  DWORD limit = kDefaultLimit;
  // Zero means the text is shown as it is. Any other value masks a single-line control and blocks
  // copy and cut.
  WCHAR password = 0;
  // Meaningful only while can_undo is set. It holds the whole text, not a difference, so an undo
  // is a plain swap.
  std::u16string undo_text;
  bool can_undo = false;
  // Set by each replacement that changes the text and by undo; WM_SETTEXT clears it and
  // EM_SETMODIFY sets it either way.
  bool modified = false;
  // While set, format_rect replaces the client area and both margins are ignored.
  bool has_rect = false;
  RECT format_rect{};
  WORD left_margin = 0;
  WORD right_margin = 0;
  std::u16string cue;
  bool focused = false;
  // True from the left button press until its release or the loss of focus; mouse moves shift the
  // caret only in between.
  bool tracking = false;
};

// The edit controls' clipboard (WM_COPY, WM_CUT, WM_PASTE).
std::mutex g_clipboard_mutex;
// Shared by all edit controls of the process and held apart from the system clipboard. Empty means
// there is nothing to paste.
std::u16string g_clipboard;
ResetRegistration reset_clipboard("user.edit_clipboard", ResetRank::kUserAndCom, [] {
  std::lock_guard<std::mutex> lock(g_clipboard_mutex);
  g_clipboard.clear();
});

// The test for an empty control slot must come before StateOf. The default mask is thus given on
// first access alone, and a later EM_SETPASSWORDCHAR with 0 is not overridden.
EditData& Data(Window& w) {
  bool fresh = !w.control;
  EditData& d = StateOf<EditData>(w);
  if (fresh && (w.style & ES_PASSWORD)) d.password = 0x25CF;
  return d;
}

bool Multiline(const Window& w) { return (w.style & ES_MULTILINE) != 0; }

DWORD SelMin(const EditData& d) { return std::min(d.anchor, d.caret); }
DWORD SelMax(const EditData& d) { return std::max(d.anchor, d.caret); }

// Pulls both ends back into 0..size. Replace relies on this: its substr calls throw when a start
// position lies past the end.
void Clamp(const Window& w, EditData& d) {
  DWORD n = static_cast<DWORD>(w.text.size());
  d.anchor = std::min(d.anchor, n);
  d.caret = std::min(d.caret, n);
}

// Callers finish updating text and selection first, because the parent's handlers run inside these
// calls and may query the control. The handler of EN_UPDATE may also destroy the window, hence the
// check before EN_CHANGE.
void Changed(const WindowPtr& w) {
  Invalidate(*w, nullptr, true);
  NotifyParent(w->handle, EN_UPDATE);
  if (IsWindow(w->handle)) NotifyParent(w->handle, EN_CHANGE);
}

// An explicit rectangle wins outright; otherwise the margins shrink the client area. A client
// width of 100 with margins 4 and 6 gives 4 to 94.
RECT FormatRect(const Window& w, const EditData& d) {
  if (d.has_rect) return d.format_rect;
  RECT r = ClientRect(w);
  r.left += d.left_margin;
  r.right -= d.right_margin;
  return r;
}

// The mask has as many characters as the text, so an index into the shown string is also an index
// into the real one. Multi-line text is not masked.
std::u16string Shown(const Window& w, const EditData& d) {
  if (d.password && !Multiline(w)) return std::u16string(w.text.size(), d.password);
  return w.text;
}

// Measures on a display context of its own, so no window is needed. The old font goes back in
// before DeleteDC, so that the caller's font is not left selected. A null font falls back to the
// stock system font.
int TextWidth(HFONT font, const std::u16string& text) {
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

// The character position nearest to an x of the client area (single line).
DWORD CharFromX(const Window& w, const EditData& d, int x) {
  // Compares x with the middle of each character. With characters 10 wide and the rectangle at 0,
  // x = 14 is past the first middle (5) but before the second (15), giving 1; x = 16 gives 2. An x
  // beyond the last middle gives the text length.
  std::u16string shown = Shown(w, d);
  RECT r = FormatRect(w, d);
  int target = x - r.left;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    int before = TextWidth(d.font, shown.substr(0, i));
    int after = TextWidth(d.font, shown.substr(0, i + 1));
    if (target < (before + after) / 2) return static_cast<DWORD>(i);
  }
  return static_cast<DWORD>(shown.size());
}

// Replaces the selection.  User input follows the control's rules (case,
// digits, limit, width); every change but an EM_REPLACESEL without undo
// joins the undo step that began when the buffer was last emptied.
bool Replace(const WindowPtr& w, std::u16string insert, bool user, bool undoable) {
  EditData& d = Data(*w);
  Clamp(*w, d);
  // A single-line control keeps what stands before the first line break: "ab\r\ncd" goes in as
  // "ab".
  if (!Multiline(*w)) {
    std::size_t end = insert.find_first_of(u"\r\n");
    if (end != std::u16string::npos) insert.resize(end);
  }
  if (w->style & ES_UPPERCASE)
    for (auto& c : insert)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (w->style & ES_LOWERCASE)
    for (auto& c : insert)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  // One character that is not a digit refuses the whole insertion, so pasting "12a" changes
  // nothing and the selection stays. Deletions pass, since they insert an empty string.
  if (user && (w->style & ES_NUMBER))
    for (char16_t c : insert)
      if (c < u'0' || c > u'9') {
        MessageBeep(0);
        return false;
      }
  DWORD a = SelMin(d), b = SelMax(d);
  std::u16string before = w->text;
  // The selection is about to go, so its length counts as free. With limit 10, 8 characters and 3
  // selected, 5 remain and 5 may come in. The comparison comes first because the subtraction is
  // unsigned: text already over the limit gets room 0 instead of a huge number.
  std::size_t room = d.limit >= before.size() - (b - a) ? d.limit - (before.size() - (b - a)) : 0;
  bool cut = false;
  if (insert.size() > room) {
    insert.resize(room);
    cut = true;
  }
  std::u16string after = before.substr(0, a) + insert + before.substr(b);
  if (user && !Multiline(*w) && !(w->style & ES_AUTOHSCROLL)) {
    // Without ES_AUTOHSCROLL the text may not grow wider than the box.
    RECT r = FormatRect(*w, d);
    auto shown = [&] { return d.password ? std::u16string(after.size(), d.password) : after; };
    // Drops characters from the end of the insertion until the result fits. Existing text is not
    // shortened, and a deletion skips the loop even if the text is still too wide.
    while (!insert.empty() && TextWidth(d.font, shown()) > r.right - r.left) {
      insert.pop_back();
      after = before.substr(0, a) + insert + before.substr(b);
      cut = true;
    }
  }
  if (cut) NotifyParent(w->handle, EN_MAXTEXT);
  // This also catches an insertion trimmed to nothing with no selection. Retyping "b" over the
  // selected "b" of "abc" puts the caret at 2 but raises no change notification and leaves the
  // undo state alone.
  if (after == before) {
    // A selection typed over with the same text: nothing changes but the
    // caret, which stands behind what was put in, as after any replacement.
    if (!insert.empty()) d.anchor = d.caret = a + static_cast<DWORD>(insert.size());
    return false;
  }
  if (undoable) {
    // Later edits keep the first snapshot. After typing "a", "b" and "c" into an empty control,
    // one undo takes all three away.
    if (!d.can_undo) {
      d.undo_text = before;
      d.can_undo = true;
    }
  } else {
    d.can_undo = false;
  }
  w->text = after;
  d.anchor = d.caret = a + static_cast<DWORD>(insert.size());
  d.modified = true;
  Changed(w);
  return true;
}

// Swapping leaves the newer text in undo_text and can_undo set, so a second undo brings it back.
// The caret goes to the end, a valid position whatever the length of the restored text.
bool Undo(const WindowPtr& w) {
  EditData& d = Data(*w);
  if (!d.can_undo) return false;
  std::swap(w->text, d.undo_text);
  d.anchor = d.caret = static_cast<DWORD>(w->text.size());
  d.modified = true;
  Changed(w);
  return true;
}

void SetSel(const Window& w, EditData& d, LONG_PTR start, LONG_PTR end) {
  DWORD n = static_cast<DWORD>(w.text.size());
  // A start of -1 removes the selection and leaves the caret where it is; the end is then ignored.
  if (start == -1) {
    d.anchor = d.caret;
    return;
  }
  // Negative or too large positions mean the end of the text, so SetSel(0, -1) selects everything,
  // with the caret at the end.
  auto clampPos = [n](LONG_PTR v) { return v < 0 || static_cast<DWORD_PTR>(v) > n ? n : static_cast<DWORD>(v); };
  d.anchor = clampPos(start);
  d.caret = clampPos(end);
}

void Paint(const WindowPtr& w) {
  EditData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  bool enabled = !(w->style & WS_DISABLED);
  bool readonly = (w->style & ES_READONLY) != 0;
  // Read-only and disabled controls ask for their colours as a static control does. A null brush
  // leaves the background unfilled.
  HBRUSH back = ControlColor(w->handle, (readonly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
  if (back) FillRect(dc, &rc, back);
  RECT text = FormatRect(*w, d);
  UINT format = DT_NOPREFIX | DT_EXPANDTABS | (Multiline(*w) ? DT_WORDBREAK : DT_SINGLELINE);
  if (w->style & ES_CENTER) format |= DT_CENTER;
  if (w->style & ES_RIGHT) format |= DT_RIGHT;
  // The cue stands in only while the control is empty and unfocused, and it is drawn with the look
  // of disabled text.
  if (w->text.empty() && !d.cue.empty() && !d.focused)
    DrawControlText(dc, d.font, d.cue, text, format, false);
  else
    DrawControlText(dc, d.font, Shown(*w, d), text, format, enabled);
}

// Lines of a multi-line text, split at CR LF.
std::vector<std::pair<std::size_t, std::size_t>> Lines(const std::u16string& text) {
  // Entries are (start, length) without the break. "ab\r\ncd" gives (0,2) and (4,2), and "ab\r\n"
  // ends with an empty line (4,0). Empty text gives (0,0), so there is at least one entry and
  // size() - 1 is valid for callers.
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) {
      lines.emplace_back(start, text.size() - start);
      return lines;
    }
    lines.emplace_back(start, end - start);
    start = end + 2;
  }
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  EditData& d = Data(*w);
  Clamp(*w, d);
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (ComboWantsKeys(window)) code |= DLGC_WANTALLKEYS;
      if (Multiline(*w)) {
        auto* msg = reinterpret_cast<const MSG*>(lparam);
        // In a dialog, Escape, Tab and, without ES_WANTRETURN, Return are left to the dialog.
        // Without a message in lparam the control asks for all keys.
        bool keep = msg && msg->message == WM_KEYDOWN &&
                    ((msg->wParam == VK_RETURN && !(w->style & ES_WANTRETURN)) || msg->wParam == VK_ESCAPE ||
                     msg->wParam == VK_TAB);
        if (!keep) code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    // Text set by the program skips the limit and the style filters of Replace, forgets the undo
    // step and starts unmodified. A multi-line control sends no EN_CHANGE here.
    case WM_SETTEXT:
      w->text = TextArg(lparam);
      d.anchor = d.caret = 0;
      d.can_undo = false;
      d.modified = false;
      Invalidate(*w, nullptr, true);
      NotifyParent(window, EN_UPDATE);
      if (!Multiline(*w) && IsWindow(window)) NotifyParent(window, EN_CHANGE);
      return TRUE;
    case EM_GETSEL: {
      DWORD a = SelMin(d), b = SelMax(d);
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = a;
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = b;
      // Each half of the result holds 16 bits, so larger positions are reported as 0xFFFF; the two
      // pointers receive the full values.
      return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL:
      // Going through int restores the sign: a -1 that arrives as 0xFFFFFFFF in a 64-bit parameter
      // would otherwise be a large positive position.
      SetSel(*w, d, static_cast<LONG_PTR>(static_cast<int>(wparam)), static_cast<LONG_PTR>(static_cast<int>(lparam)));
      Invalidate(*w, nullptr, false);
      return 0;
    case EM_REPLACESEL:
      Replace(w, TextArg(lparam), false, wparam != 0);
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit, not for an empty control. Existing text that is longer
      // than a new limit stays.
      d.limit = wparam ? static_cast<DWORD>(wparam) : (Multiline(*w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT:
      return d.limit;
    case EM_CANUNDO:
      return d.can_undo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
      return Undo(w) ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      d.can_undo = false;
      d.undo_text.clear();
      return 0;
    case EM_SETPASSWORDCHAR:
      d.password = static_cast<WCHAR>(wparam);
      // The style bit is kept in step with the character, as other code may look at either.
      if (d.password)
        w->style |= ES_PASSWORD;
      else
        w->style &= ~static_cast<DWORD>(ES_PASSWORD);
      Invalidate(*w, nullptr, true);
      return 0;
    case EM_GETPASSWORDCHAR:
      return d.password;
    case EM_SETREADONLY:
      if (wparam)
        w->style |= ES_READONLY;
      else
        w->style &= ~static_cast<DWORD>(ES_READONLY);
      Invalidate(*w, nullptr, true);
      return TRUE;
    case EM_GETMODIFY:
      return d.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      d.modified = wparam != 0;
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lparam) {
        d.format_rect = *reinterpret_cast<const RECT*>(lparam);
        d.has_rect = true;
      } else {
        d.has_rect = false;
      }
      if (message == EM_SETRECT) Invalidate(*w, nullptr, true);
      return 0;
    case EM_GETRECT:
      if (lparam) *reinterpret_cast<RECT*>(lparam) = FormatRect(*w, d);
      return 0;
    case EM_SETMARGINS:
      if (wparam == EC_USEFONTINFO) {
        // Half the width of an "x", but at least 1, on both sides.
        WORD m = static_cast<WORD>(std::max(1, TextWidth(d.font, u"x") / 2));
        d.left_margin = d.right_margin = m;
      } else {
        if (wparam & EC_LEFTMARGIN) d.left_margin = LOWORD(lparam);
        if (wparam & EC_RIGHTMARGIN) d.right_margin = HIWORD(lparam);
      }
      return 0;
    case EM_GETMARGINS:
      return MAKELRESULT(d.left_margin, d.right_margin);
    case EM_GETLINECOUNT:
      return Multiline(*w) ? static_cast<LRESULT>(Lines(w->text).size()) : 1;
    case EM_LINEINDEX: {
      auto lines = Lines(w->text);
      LONG_PTR line = static_cast<int>(wparam);
      // -1 asks for the line holding the caret. A caret right behind a line's last character still
      // belongs to that line, as both ends of the range count.
      if (line == -1) {
        for (std::size_t i = 0; i < lines.size(); ++i)
          if (d.caret >= lines[i].first && d.caret <= lines[i].first + lines[i].second) return static_cast<LRESULT>(lines[i].first);
        return 0;
      }
      if (line < 0 || static_cast<std::size_t>(line) >= lines.size()) return -1;
      return static_cast<LRESULT>(lines[static_cast<std::size_t>(line)].first);
    }
    case EM_LINELENGTH: {
      auto lines = Lines(w->text);
      // This is a character position, not a line number; a negative one stands for the caret.
      LONG_PTR index = static_cast<int>(wparam);
      for (const auto& l : lines)
        if (index < 0 ? (d.caret >= l.first && d.caret <= l.first + l.second)
                      : (static_cast<std::size_t>(index) >= l.first && static_cast<std::size_t>(index) <= l.first + l.second))
          return static_cast<LRESULT>(l.second);
      return 0;
    }
    case EM_LINEFROMCHAR: {
      auto lines = Lines(w->text);
      std::size_t index = static_cast<int>(wparam) < 0 ? d.caret : wparam;
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (index <= lines[i].first + lines[i].second) return static_cast<LRESULT>(i);
      return static_cast<LRESULT>(lines.size() - 1);
    }
    case EM_GETLINE: {
      auto lines = Lines(w->text);
      auto* buffer = reinterpret_cast<WCHAR*>(lparam);
      if (!buffer || wparam >= lines.size()) return 0;
      // The caller passes the buffer's capacity in its first WORD, which must be read before the
      // copy overwrites it. No terminator is written, so the caller has to use the returned count.
      WORD size = *reinterpret_cast<WORD*>(buffer);
      const auto& l = lines[wparam];
      std::size_t n = std::min<std::size_t>(size, l.second);
      std::copy_n(w->text.data() + l.first, n, buffer);
      return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_SCROLLCARET:
      return TRUE;
    case EM_POSFROMCHAR: {
      RECT r = FormatRect(*w, d);
      std::size_t index = std::min<std::size_t>(wparam, w->text.size());
      int x = r.left + TextWidth(d.font, Shown(*w, d).substr(0, index));
      return MAKELRESULT(static_cast<WORD>(x), static_cast<WORD>(r.top));
    }
    case EM_CHARFROMPOS: {
      DWORD c = CharFromX(*w, d, GET_X_LPARAM(lparam));
      return MAKELRESULT(static_cast<WORD>(c), 0);
    }
    case EM_SETCUEBANNER:
      d.cue = TextArg(lparam);
      Invalidate(*w, nullptr, true);
      return TRUE;
    case EM_GETCUEBANNER:
      // The message carries the buffer in wparam and the size in lparam, the reverse of what
      // CopyText takes. An empty cue also counts as success.
      return CopyText(d.cue, static_cast<WPARAM>(lparam), static_cast<LPARAM>(wparam)) || d.cue.empty() ? TRUE : FALSE;
    case WM_CHAR: {
      char16_t c = static_cast<char16_t>(wparam);
      if (c == 1) {  // Ctrl+A
        SetSel(*w, d, 0, -1);
        return 0;
      }
      // Ctrl with C, V, X and Z arrives as the letter's place in the alphabet. These lines stand
      // before the read-only test so that copying still works there; paste and cut check the style
      // themselves.
      if (c == 3) return EditProc(window, WM_COPY, 0, 0);
      if (c == 22) return EditProc(window, WM_PASTE, 0, 0);
      if (c == 24) return EditProc(window, WM_CUT, 0, 0);
      if (c == 26) return EditProc(window, WM_UNDO, 0, 0);
      if (w->style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      if (c == u'\b') {
        // With no selection, one is made over the character before the caret, so that Replace with
        // an empty string deletes it.
        if (d.anchor == d.caret) {
          if (d.caret == 0) return 0;
          d.anchor = d.caret - 1;
        }
        Replace(w, u"", true, true);
        return 0;
      }
      if (c == u'\r') {
        // The pair is inserted because Lines splits at CR LF; a lone CR would not start a new
        // line.
        if (Multiline(*w)) Replace(w, u"\r\n", true, true);
        return 0;
      }
      if (c == u'\t' && !Multiline(*w)) return 0;
      if (c < u' ' && c != u'\t') return 0;
      Replace(w, std::u16string(1, c), true, true);
      return 0;
    }
    case WM_SYSKEYDOWN:
      if (ComboEditKey(window, message, wparam)) return 0;
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_KEYDOWN: {
      if (ComboEditKey(window, message, wparam)) return 0;
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      DWORD n = static_cast<DWORD>(w->text.size());
      // With Shift the anchor stays and the selection grows: from anchor and caret 3, Shift+Right
      // gives 3 and 4. Without Shift both ends meet at the new position.
      auto move = [&](DWORD to) {
        d.caret = to;
        if (!shift) d.anchor = to;
        Invalidate(*w, nullptr, false);
      };
      switch (wparam) {
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          if (d.anchor == d.caret) {
            if (d.caret >= n) return 0;
            d.anchor = d.caret + 1;
          }
          if (shift) return EditProc(window, WM_CUT, 0, 0);
          Replace(w, u"", true, true);
          return 0;
        case VK_LEFT:
          move(d.caret > 0 ? d.caret - 1 : 0);
          return 0;
        case VK_RIGHT:
          move(std::min(d.caret + 1, n));
          return 0;
        case VK_HOME:
          move(0);
          return 0;
        case VK_END:
          move(n);
          return 0;
        default:
          return DefWindowProcW(window, message, wparam, lparam);
      }
    }
    case WM_CLEAR:
      if (!(w->style & ES_READONLY) && d.anchor != d.caret) Replace(w, u"", false, true);
      return 0;
    case WM_COPY:
    case WM_CUT: {
      // A masked control gives its text neither to copy nor to cut, and an empty selection leaves
      // the clipboard as it was.
      if (d.anchor == d.caret || d.password) return 0;
      {
        // The lock ends before Replace, which notifies the parent. A handler that copies or pastes
        // there would lock the same non-recursive mutex again on this thread.
        std::lock_guard<std::mutex> lock(g_clipboard_mutex);
        g_clipboard = w->text.substr(SelMin(d), SelMax(d) - SelMin(d));
      }
      if (message == WM_CUT && !(w->style & ES_READONLY)) Replace(w, u"", false, true);
      return 0;
    }
    case WM_PASTE: {
      if (w->style & ES_READONLY) return 0;
      std::u16string text;
      {
        std::lock_guard<std::mutex> lock(g_clipboard_mutex);
        text = g_clipboard;
      }
      // Pasted text counts as user input, so the digit and width rules apply as they do to typing.
      if (!text.empty()) Replace(w, text, true, true);
      return 0;
    }
    case WM_SETFOCUS:
      d.focused = true;
      Invalidate(*w, nullptr, false);
      NotifyParent(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d.focused = false;
      d.tracking = false;
      Invalidate(*w, nullptr, false);
      NotifyParent(window, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != window) SetFocus(window);
      // SetFocus sends messages to both windows and possibly activates another, and their handlers
      // may destroy this one.
      if (!IsWindow(window)) return 0;
      DWORD c = CharFromX(*w, d, GET_X_LPARAM(lparam));
      d.caret = c;
      // Shift+click keeps the anchor and so extends the selection to the clicked position.
      if (!(wparam & MK_SHIFT)) d.anchor = c;
      d.tracking = true;
      SetCapture(window);
      Invalidate(*w, nullptr, false);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d.tracking) {
        d.caret = CharFromX(*w, d, GET_X_LPARAM(lparam));
        Invalidate(*w, nullptr, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (d.tracking) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window. The
        // capture is released only if this window still holds it.
        d.tracking = false;
        if (GetCapture() == window) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      SetSel(*w, d, 0, -1);
      return 0;
    case WM_ENABLE:
      Invalidate(*w, nullptr, true);
      return 0;
    default:
      // Paint runs as a callback from here. No case above writes d.font, so its address is passed
      // for the shared handling to work on.
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

}  // namespace

WNDPROC EditProcedure() { return EditProc; }

}  // namespace plat::user
