// The tool tip ("tooltips_class32"): tools by window or by rectangle, texts
// given or asked for.
#include <algorithm>
#include <cstring>

#include "comctl_internal.h"
#include "platform/library.h"

namespace plat::user {
namespace {

// Holds a list of tools, each identified by owner window and id, and shows the text of one of them
// at a time in the tip window. TipProc maintains the list through TTM_ messages, and SetText sorts
// the given text into literal, resource or callback. Resolve produces the text to display, asking
// the owner when needed. ShowToolTip and Pop switch the displayed tool and notify its owner, with
// TipData::shown as their shared state, an index that must follow deletions from the list.
struct Tool {
  TTTOOLINFOW info{};  // as given (its cbSize included); lpszText is not kept
  std::u16string text;
  // When true, text is empty and Resolve must ask the owner window for it.
  bool callback = false;
};

struct TipData : ControlData {
  std::vector<Tool> tools;
  // A value above 0 makes painting wrap the text; otherwise it is drawn on a single line.
  int max_width = -1;
  bool active = true;
  int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, autopop, initial
  COLORREF back = GetSysColor(COLOR_INFOBK);
  COLORREF text = GetSysColor(COLOR_INFOTEXT);
  // Index into tools of the displayed tool, or -1 when none is displayed.
  int shown = -1;
  HFONT font = nullptr;
};

TipData& Data(Window& w) { return StateOf<TipData>(w); }

// Also rejects null, so handlers call it before they read any field of the caller's structure.
bool ValidSize(const TTTOOLINFOW* t) {
  return t && (t->cbSize == TTTOOLINFOW_V1_SIZE || t->cbSize == TTTOOLINFOW_V2_SIZE ||
               t->cbSize == TTTOOLINFOW_V3_SIZE || t->cbSize == 44 || t->cbSize == 48);
}

bool Same(const TTTOOLINFOW& a, const TTTOOLINFOW& b) { return a.hwnd == b.hwnd && a.uId == b.uId; }

int FindTool(const TipData& d, const TTTOOLINFOW* key) {
  for (std::size_t i = 0; i < d.tools.size(); ++i)
    if (Same(d.tools[i].info, *key)) return static_cast<int>(i);
  return -1;
}

std::u16string ResourceText(HINSTANCE instance, UINT id) {
  WCHAR* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
  // copying it. That text need not be null-terminated, so the returned length has to bound the
  // string.
  int n = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::u16string(text, static_cast<std::size_t>(n)) : std::u16string();
}

void SetText(Tool& tool, LPWSTR text, HINSTANCE instance) {
  // The callback marker is a special pointer value and must be recognised before the pointer is
  // treated as a resource id or a string.
  tool.callback = text == LPSTR_TEXTCALLBACKW;
  if (tool.callback)
    tool.text.clear();
  else if (text && IS_INTRESOURCE(text))
    tool.text = ResourceText(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
  else
    tool.text = TextArg(reinterpret_cast<LPARAM>(text));
}

// Copies what the caller's structure has room for.
void CopyOut(const Tool& tool, TTTOOLINFOW* out) {
  // Size and buffer pointer are saved first because the copy below overwrites both fields in the
  // caller's structure.
  UINT size = out->cbSize;
  LPWSTR buffer = out->lpszText;
  TTTOOLINFOW full = tool.info;
  // The stored cbSize is the one given at registration; the caller must get its own back.
  full.cbSize = size;
  std::memcpy(out, &full, std::min<std::size_t>(size, sizeof full));
  out->lpszText = buffer;
  if (buffer && buffer != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(buffer)) {
    if (tool.callback) {
      // A callback tool reports the marker in place of text; the owner is not asked here.
      out->lpszText = LPSTR_TEXTCALLBACKW;
    } else {
      std::size_t n = tool.text.size();
      std::copy_n(tool.text.data(), n, buffer);
      buffer[n] = 0;
    }
  }
}

// A single ampersand is dropped and a doubled one becomes one literal ampersand: "&File && Edit"
// gives "File & Edit".
std::u16string WithoutPrefixes(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == u'&') {
      out.push_back(u'&');
      ++i;
    }
  }
  return out;
}

// The text a tool shows now (asking its window when it is a callback).
std::u16string Resolve(const WindowPtr& tip, Tool& tool) {
  std::u16string text = tool.text;
  if (tool.callback) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tip->handle;
    info.hdr.idFrom = tool.info.uId;
    info.hdr.code = TTN_GETDISPINFOW;
    // The owner may answer by writing into szText, by pointing lpszText at its own string, or by
    // setting a resource id together with hinst. The code after the send tells these apart.
    info.lpszText = info.szText;
    info.hinst = tool.info.hinst;
    info.uFlags = tool.info.uFlags;
    info.lParam = tool.info.lParam;
    if (WindowPtr owner = Find(tool.info.hwnd, false))
      Send(owner, WM_NOTIFY, tool.info.uId, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && IS_INTRESOURCE(info.lpszText))
      text = ResourceText(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)));
    else if (info.lpszText)
      text = TextArg(reinterpret_cast<LPARAM>(info.lpszText));
    else
      text.clear();
    // With this flag the answer becomes the tool's fixed text, and later calls no longer ask the
    // owner.
    if (info.uFlags & TTF_DI_SETITEM) {
      tool.text = text;
      tool.callback = false;
    }
  }
  // Prefixes are stripped from the local copy only, so tool.text keeps its ampersands and a later
  // style change still takes effect.
  if (!(tip->style & TTS_NOPREFIX)) text = WithoutPrefixes(text);
  return text;
}

void Pop(const WindowPtr& w) {
  TipData& d = Data(*w);
  if (d.shown < 0) return;
  // A copy, because hiding the window and notifying the owner run other code that may change the
  // tool list.
  Tool tool = d.tools[static_cast<std::size_t>(d.shown)];
  // Cleared before the notification, so a nested Pop finds nothing to do.
  d.shown = -1;
  ShowWindow(w->handle, SW_HIDE);
  NMHDR h{w->handle, tool.info.uId, TTN_POP};
  if (WindowPtr owner = Find(tool.info.hwnd, false)) Send(owner, WM_NOTIFY, tool.info.uId, reinterpret_cast<LPARAM>(&h));
}

LRESULT CALLBACK TipProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  TipData& d = Data(*w);
  auto* info = reinterpret_cast<TTTOOLINFOW*>(lparam);
  switch (message) {
    case TTM_ADDTOOLW: {
      if (!ValidSize(info)) return FALSE;
      Tool tool;
      // A shorter structure fills only its own part; the remaining fields keep their zero initial
      // values.
      std::memcpy(&tool.info, info, std::min<std::size_t>(info->cbSize, sizeof tool.info));
      // The caller's pointer is not held on to; SetText takes what is needed from it.
      tool.info.lpszText = nullptr;
      SetText(tool, info->lpszText, info->hinst);
      int existing = FindTool(d, info);
      // Adding a tool with a known window and id replaces it in place, so the indices of the
      // others stay put.
      if (existing >= 0)
        d.tools[static_cast<std::size_t>(existing)] = tool;
      else
        d.tools.push_back(tool);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      if (!ValidSize(info)) return 0;
      int i = FindTool(d, info);
      if (i >= 0) {
        // Pop reads tools[shown], so it has to run before the erase.
        if (d.shown == i) Pop(w);
        d.tools.erase(d.tools.begin() + i);
        // Follows the shift caused by the erase: with shown 3, removing tool 1 gives 2. After a
        // Pop it is -1 and stays so.
        if (d.shown > i) --d.shown;
      }
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      if (!ValidSize(info)) return 0;
      int i = FindTool(d, info);
      if (i >= 0) d.tools[static_cast<std::size_t>(i)].info.rect = info->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      if (!ValidSize(info)) return 0;
      int i = FindTool(d, info);
      if (i >= 0) {
        Tool& tool = d.tools[static_cast<std::size_t>(i)];
        // A resource id given without an instance is loaded from the instance stored with the
        // tool.
        SetText(tool, info->lpszText, info->hinst ? info->hinst : tool.info.hinst);
        if (d.shown == i) SetWindowTextW(window, Resolve(w, tool).c_str());
      }
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      if (!ValidSize(info)) return FALSE;
      int i = FindTool(d, info);
      if (i < 0) return FALSE;
      CopyOut(d.tools[static_cast<std::size_t>(i)], info);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      if (!ValidSize(info)) return 0;
      int i = FindTool(d, info);
      if (i < 0) return 0;
      Tool& tool = d.tools[static_cast<std::size_t>(i)];
      std::memcpy(&tool.info, info, std::min<std::size_t>(info->cbSize, sizeof tool.info));
      tool.info.lpszText = nullptr;
      SetText(tool, info->lpszText, info->hinst);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(d.tools.size());
    case TTM_ENUMTOOLSW: {
      if (!ValidSize(info) || wparam >= d.tools.size()) return FALSE;
      CopyOut(d.tools[wparam], info);
      return TRUE;
    }
    case TTM_GETTEXTW: {
      if (!ValidSize(info) || !info->lpszText) return 0;
      int i = FindTool(d, info);
      std::u16string text = i >= 0 ? Resolve(w, d.tools[static_cast<std::size_t>(i)]) : std::u16string();
      // A wparam of 0 is taken as room for 80 characters.
      std::size_t room = wparam ? wparam : 80;
      CopyText(text, room, reinterpret_cast<LPARAM>(info->lpszText));
      return 0;
    }
    case TTM_SETMAXTIPWIDTH: {
      int old = d.max_width;
      d.max_width = static_cast<int>(lparam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return d.max_width;
    case TTM_ACTIVATE:
      d.active = wparam != 0;
      // Turning the tip off also hides a displayed one; ShowToolTip then refuses until it is
      // turned on again.
      if (!d.active) Pop(w);
      return 0;
    case TTM_SETDELAYTIME: {
      // The delay is a signed 16-bit value, so a low word of 0xFFFF reads as -1 and selects the
      // default.
      int v = static_cast<int>(static_cast<SHORT>(LOWORD(lparam)));
      if (wparam == TTDT_AUTOMATIC) {
        // One value sets three delays: 200 gives initial 200, autopop 2000 and reshow 40. A
        // negative value gives 500, 5000 and 100.
        int base = v < 0 ? 500 : v;
        d.delays[TTDT_INITIAL] = base;
        d.delays[TTDT_AUTOPOP] = base * 10;
        d.delays[TTDT_RESHOW] = base / 5;
      } else if (wparam < 4) {
        d.delays[wparam] = v < 0 ? (wparam == TTDT_AUTOPOP ? 5000 : wparam == TTDT_RESHOW ? 100 : 500) : v;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wparam < 4 ? d.delays[wparam] : 0;
    case TTM_SETTIPBKCOLOR:
      d.back = static_cast<COLORREF>(wparam);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      d.text = static_cast<COLORREF>(wparam);
      return 0;
    case TTM_UPDATE:
      if (d.shown >= 0) SetWindowTextW(window, Resolve(w, d.tools[static_cast<std::size_t>(d.shown)]).c_str());
      Invalidate(*w, nullptr, true);
      return 0;
    case TTM_POP:
      Pop(w);
      return 0;
    case TTM_POPUP:
    case TTM_RELAYEVENT:
    case TTM_TRACKACTIVATE:
    case TTM_TRACKPOSITION:
      return 0;
    case WM_NCHITTEST:
      // Lets mouse messages fall through to the window of the same thread underneath, so the tip
      // does not take input from the tool it covers.
      return HTTRANSPARENT;
    case WM_PAINT: {
      Painting p(*w);
      if (p.dc) {
        HBRUSH b = CreateSolidBrush(d.back);
        FillRect(p.dc, &p.client, b);
        DeleteObject(b);
        COLORREF old = SetTextColor(p.dc, d.text);
        UINT format = d.max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE;
        // DT_NOPREFIX is needed because Resolve has already dealt with ampersands; those left are
        // literal.
        DrawControlText(p.dc, d.font, w->text, p.client, format | DT_NOPREFIX, true);
        SetTextColor(p.dc, old);
      }
      return 0;
    }
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam);
  }
}

}  // namespace

WNDPROC ToolTipProcedure() { return TipProc; }

}  // namespace plat::user

namespace plat {

std::u16string ShowToolTip(HWND tooltip, HWND tool_window, UINT_PTR id) {
  user::WindowPtr w = user::Find(tooltip, false);
  if (!w) return {};
  user::TipData& d = user::Data(*w);
  if (!d.active) return {};
  int found = -1;
  for (std::size_t i = 0; i < d.tools.size() && found < 0; ++i) {
    const TTTOOLINFOW& t = d.tools[i].info;
    bool by_window = (t.uFlags & TTF_IDISHWND) != 0;
    // An id of 0 looks for a tool whose uId is itself the window handle (TTF_IDISHWND). Any other
    // id looks for a tool registered by owner window and number.
    if (id == 0 ? by_window && reinterpret_cast<HWND>(t.uId) == tool_window
                : !by_window && t.hwnd == tool_window && t.uId == id)
      found = static_cast<int>(i);
  }
  if (found < 0) return {};
  // The previous tool's owner receives TTN_POP before the new tool is resolved and announced.
  user::Pop(w);
  user::Tool& tool = d.tools[static_cast<std::size_t>(found)];
  std::u16string text = user::Resolve(w, tool);
  d.shown = found;
  SetWindowTextW(tooltip, text.c_str());
  NMHDR h{tooltip, tool.info.uId, TTN_SHOW};
  if (user::WindowPtr owner = user::Find(tool.info.hwnd, false))
    user::Send(owner, WM_NOTIFY, tool.info.uId, reinterpret_cast<LPARAM>(&h));
  // Shows the tip above other windows without moving, resizing or activating it, so focus stays
  // where it was.
  SetWindowPos(tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return text;
}

std::vector<TTTOOLINFOW> ToolTipTools(HWND tooltip) {
  user::WindowPtr w = user::Find(tooltip, false);
  if (!w) return {};
  std::vector<TTTOOLINFOW> out;
  // lpszText is null in the returned structures, since tools keep their text separately.
  for (const user::Tool& t : user::Data(*w).tools) out.push_back(t.info);
  return out;
}

}  // namespace plat
