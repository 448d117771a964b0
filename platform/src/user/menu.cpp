// Menus: trees of lines, and TrackPopupMenu answered by the test.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/library.h"
#include "platform/menu.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// One line of a menu. A non-null sub makes it a pop-up line, which Locate finds by that handle
// instead of by id.
struct Item {
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  std::u16string text;
  // A handle, not a pointer: users look it up through Get, so a sub-menu destroyed separately is
  // noticed as missing. DestroyMenu on the containing menu destroys it as well.
  HMENU sub = nullptr;
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<Item> items;
};

struct MenuState {
  std::recursive_mutex mutex;
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  // Handles are plain numbers counted up by 4, not addresses. The reset leaves the counter alone,
  // so a handle kept from before it cannot match a menu made afterwards.
  std::uintptr_t next = 0x00400000;
  // Consumed from the front, one per tracked menu, before the handler is considered.
  std::deque<UINT> answers;
  std::function<UINT(const PopupMenuRecord&)> handler;
  std::vector<PopupMenuRecord> shown;
};

// Created on first use and not deleted, so the state remains usable while other static objects are
// destroyed at exit.
MenuState& S() {
  static auto* s = new MenuState;
  return *s;
}

ResetRegistration reset_menus("user.menus", ResetRank::kUserAndCom, [] {
  MenuState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.menus.clear();
  s.answers.clear();
  s.handler = nullptr;
  s.shown.clear();
});

// The lock covers the lookup alone. The unique_ptr keeps the Menu at the same address while the
// map changes, so the pointer holds until that menu is destroyed. An unknown handle sets the last
// error.
Menu* Get(HMENU menu) {
  MenuState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  auto it = s.menus.find(menu);
  if (it == s.menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

HMENU Make(bool popup) {
  MenuState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  auto h = reinterpret_cast<HMENU>(s.next);
  s.next += 4;
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  s.menus[h] = std::move(m);
  return h;
}

// The line a position or a command names: by position in this menu, by
// command in this menu or (depth first) in its sub-menus.
Item* Locate(HMENU menu, UINT item, bool by_position, HMENU* owner = nullptr, std::size_t* index = nullptr) {
  // The result points into the menu's vector, so inserting or erasing lines there makes it
  // invalid. Callers that insert or erase use owner and index instead, which may name a sub-menu
  // rather than the menu passed in.
  Menu* m = Get(menu);
  if (!m) return nullptr;
  if (by_position) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (index) *index = item;
    return &m->items[item];
  }
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (!it.sub && it.id == item) {
      if (owner) *owner = menu;
      if (index) *index = i;
      return &it;
    }
    // Sub-menus are searched as they are met, so a match inside an earlier sub-menu wins over a
    // later line of this menu with the same id.
    if (it.sub)
      if (Item* found = Locate(it.sub, item, false, owner, index)) return found;
  }
  // A sub-menu line is found by its handle as well.
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].sub && reinterpret_cast<UINT_PTR>(m->items[i].sub) == item) {
      if (owner) *owner = menu;
      if (index) *index = i;
      return &m->items[i];
    }
  return nullptr;
}

// Splits the flags into type and state; control bits such as MF_BYPOSITION are dropped. With
// MF_POPUP the id argument is really the sub-menu's handle, and the line's own id stays 0.
Item FromFlags(UINT flags, UINT_PTR id, LPCWSTR text) {
  Item it;
  it.type = flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP)
    it.sub = reinterpret_cast<HMENU>(id);
  else
    it.id = static_cast<UINT>(id);
  // The text argument is a string only for plain lines. For MF_BITMAP it carries a bitmap handle
  // and for MF_OWNERDRAW the caller's value, so neither may be read as text; a separator ignores
  // it.
  if (flags & MF_BITMAP)
    it.bitmap = reinterpret_cast<HBITMAP>(const_cast<WCHAR*>(text));
  else if (flags & MF_OWNERDRAW)
    it.data = reinterpret_cast<ULONG_PTR>(text);
  else if (!(flags & MF_SEPARATOR))
    it.text = TextArg(reinterpret_cast<LPARAM>(text));
  return it;
}

// Copies only the fields the mask names. An existing line keeps the rest, and a new one keeps its
// defaults.
void Apply(Item& it, const MENUITEMINFOW* info) {
  if (info->fMask & MIIM_FTYPE) it.type = info->fType;
  // MIIM_TYPE is the older combined form: it sets the type and, for lines that show a string, the
  // text with it.
  if (info->fMask & MIIM_TYPE) {
    it.type = info->fType;
    if (!(info->fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)))
      it.text = TextArg(reinterpret_cast<LPARAM>(info->dwTypeData));
  }
  if (info->fMask & MIIM_STRING) it.text = TextArg(reinterpret_cast<LPARAM>(info->dwTypeData));
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it.sub = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  if (info->fMask & MIIM_BITMAP) it.bitmap = info->hbmpItem;
}

bool ValidInfo(const MENUITEMINFOW* info) {
  // The size of Windows 98's structure (without hbmpItem) is accepted too.
  return info && (info->cbSize == sizeof(MENUITEMINFOW) || info->cbSize == offsetof(MENUITEMINFOW, hbmpItem));
}

// Copies the lines with their sub-menus, level by level, so the result does not change when the
// menu is later edited or destroyed. The recursion relies on sub-menus forming a tree. An unknown
// handle gives an empty list.
std::vector<MenuLine> Lines(HMENU menu) {
  std::vector<MenuLine> out;
  Menu* m = Get(menu);
  if (!m) return out;
  for (const Item& it : m->items) {
    MenuLine line;
    line.id = it.id;
    line.type = it.type;
    line.state = it.state;
    line.text = it.text;
    line.data = it.data;
    line.popup = it.sub != nullptr;
    if (it.sub) line.sub = Lines(it.sub);
    out.push_back(std::move(line));
  }
  return out;
}

// Searches sub-menus too, and refuses what a user could not pick: pop-up lines, separators and
// greyed or disabled lines.
bool Choosable(HMENU menu, UINT id) {
  Item* it = Locate(menu, id, false);
  return it && !it->sub && !(it->type & MFT_SEPARATOR) && !(it->state & (MF_GRAYED | MF_DISABLED));
}

// A menu template of the classic form: each line a WORD of flags, a WORD id
// (not for pop-ups) and a text; MF_END closes a level.
const WORD* ReadTemplate(HMENU menu, const WORD* p, const WORD* end) {
  // Handles one level per call and returns the position just after it, from which the caller goes
  // on. Null means the data ended before a line with MF_END closed the level.
  while (p < end) {
    WORD flags = *p++;
    UINT_PTR id = 0;
    if (!(flags & MF_POPUP)) {
      if (p >= end) return nullptr;
      id = *p++;
    }
    std::u16string text;
    while (p < end && *p) text.push_back(static_cast<char16_t>(*p++));
    if (p >= end) return nullptr;
    ++p;
    // MF_END has the same value as MF_HILITE, so leaving it in would make FromFlags mark the last
    // line of a level as highlighted.
    UINT item_flags = flags & ~static_cast<UINT>(MF_END);
    if (flags & MF_POPUP) {
      HMENU sub = Make(true);
      // The nested level follows the pop-up's text directly, so it must be read before the next
      // line of this level can be found.
      p = ReadTemplate(sub, p, end);
      if (!p) return nullptr;
      AppendMenuW(menu, item_flags, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (text.empty() && id == 0 && !(flags & ~MF_END)) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, item_flags, id, text.c_str());
    }
    // Tested after the line is added, since the flag sits on the last line itself. On a pop-up
    // line it closes this level, once the nested one has been read.
    if (flags & MF_END) return p;
  }
  return nullptr;
}

}  // namespace
}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

HMENU CreateMenu() { return Make(false); }
HMENU CreatePopupMenu() { return Make(true); }

BOOL DestroyMenu(HMENU menu) {
  Menu* m = Get(menu);
  if (!m) return FALSE;
  // The handles are collected first because erasing the menu frees its lines.
  std::vector<HMENU> subs;
  for (const Item& it : m->items)
    if (it.sub) subs.push_back(it.sub);
  {
    MenuState& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.menus.erase(menu);
  }
  // The menu is already out of the map here, so a chain of sub-menus that led back to it would
  // stop at the failed lookup.
  for (HMENU sub : subs) DestroyMenu(sub);
  return TRUE;
}

// Unlike Get, leaves the last error alone when the handle is unknown.
BOOL IsMenu(HMENU menu) {
  MenuState& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.menus.count(menu) ? TRUE : FALSE;
}

HMENU LoadMenuIndirectW(const void* menu_template) {
  if (!menu_template) return nullptr;
  auto* p = static_cast<const WORD*>(menu_template);
  // The header: version 0 and the offset of the lines.
  if (p[0] != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The offset is in bytes and counts from the end of the two-WORD header: an offset of 4 gives p
  // + 2 + 2.
  const WORD* lines = p + 2 + p[1] / 2;
  HMENU menu = CreateMenu();
  // The caller passes no size, so parsing is limited to 0x8000 WORDs, which is 64 KB.
  if (!ReadTemplate(menu, lines, lines + 0x8000)) {
    // Destroyed before the error is set, because lookups during the destruction may set an error
    // of their own.
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_MENU);
  if (!res) return nullptr;
  const void* data = LockResource(LoadResource(instance, res));
  DWORD size = SizeofResource(instance, res);
  // The two header WORDs take 4 bytes and must be present before they are read.
  if (!data || size < 4) return nullptr;
  auto* p = static_cast<const WORD*>(data);
  // The lines must start within the resource, header included: with a size of 20, an offset of 16
  // is the largest accepted, and ReadTemplate then finds no line and fails.
  if (p[0] != 0 || 4u + p[1] > size) return nullptr;
  const WORD* lines = p + 2 + p[1] / 2;
  const WORD* end = p + size / 2;
  HMENU menu = CreateMenu();
  if (!ReadTemplate(menu, lines, end)) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  Menu* m = Get(menu);
  if (!m) return FALSE;
  Item it = FromFlags(flags, id, text);
  if (flags & MF_BYPOSITION) {
    // A position past the end, such as -1 cast to UINT, appends.
    std::size_t at = position >= m->items.size() ? m->items.size() : position;
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), it);
    return TRUE;
  }
  HMENU owner = nullptr;
  std::size_t index = 0;
  // By command, the new line goes before the one found, in whichever sub-menu that is. If the
  // command is not found, the line is appended to the menu passed in.
  if (!Locate(menu, position, false, &owner, &index)) {
    m->items.push_back(it);
    return TRUE;
  }
  Menu* o = Get(owner);
  o->items.insert(o->items.begin() + static_cast<std::ptrdiff_t>(index), it);
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  Menu* m = Get(menu);
  if (!m) return FALSE;
  m->items.push_back(FromFlags(flags, id, text));
  return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  Item* it = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
  if (!it) return FALSE;
  *it = FromFlags(flags, id, text);
  return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info) {
  Menu* m = Get(menu);
  if (!m || !ValidInfo(info)) {
    // Set for both failures, so it replaces the invalid-handle error that Get leaves.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Item it;
  Apply(it, info);
  if (by_position) {
    std::size_t at = item >= m->items.size() ? m->items.size() : item;
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), it);
    return TRUE;
  }
  HMENU owner = nullptr;
  std::size_t index = 0;
  if (!Locate(menu, item, false, &owner, &index)) {
    m->items.push_back(it);
    return TRUE;
  }
  Menu* o = Get(owner);
  o->items.insert(o->items.begin() + static_cast<std::ptrdiff_t>(index), it);
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOW info) {
  // The structure is checked before the search, which also covers a null info.
  Item* it = ValidInfo(info) ? Locate(menu, item, by_position != FALSE) : nullptr;
  if (!it) return FALSE;
  Apply(*it, info);
  return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOW info) {
  Item* it = ValidInfo(info) ? Locate(menu, item, by_position != FALSE) : nullptr;
  if (!it) return FALSE;
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = it->type;
  if (info->fMask & MIIM_STATE) info->fState = it->state;
  if (info->fMask & MIIM_ID) info->wID = it->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it->bitmap;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // On input cch is the buffer size with the terminator, on output the number of characters
    // copied: a text of 10 with cch 6 gives 5. With no buffer it returns the full length, 10, so
    // the caller can allocate one more and ask again.
    if (info->dwTypeData && info->cch) {
      CopyText(it->text, info->cch, reinterpret_cast<LPARAM>(info->dwTypeData));
      info->cch = static_cast<UINT>(std::min<std::size_t>(it->text.size(), info->cch - 1));
    } else {
      info->cch = static_cast<UINT>(it->text.size());
    }
  }
  return TRUE;
}

// Takes the line out but leaves its sub-menu alive, so the caller can attach it elsewhere;
// DeleteMenu destroys it too.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  HMENU owner = nullptr;
  std::size_t index = 0;
  if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &index)) return FALSE;
  Menu* o = Get(owner);
  o->items.erase(o->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  Item* it = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
  if (!it) return FALSE;
  // Read before RemoveMenu, whose erase makes the pointer invalid.
  HMENU sub = it->sub;
  if (!RemoveMenu(menu, position, flags)) return FALSE;
  if (sub) DestroyMenu(sub);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = Get(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  // A negative position is refused before the cast, which would turn it into a huge index.
  Item* it = position >= 0 ? Locate(menu, static_cast<UINT>(position), true) : nullptr;
  if (!it) return static_cast<UINT>(-1);
  return it->sub ? static_cast<UINT>(-1) : it->id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Item* it = position >= 0 ? Locate(menu, static_cast<UINT>(position), true) : nullptr;
  return it ? it->sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  Item* it = Locate(menu, id, (flags & MF_BYPOSITION) != 0);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->state | it->type;
  if (it->sub) {
    Menu* sub = Get(it->sub);
    // For a pop-up the line count moves into the bits above the low byte: a checked line whose
    // sub-menu has 3 lines gives 0x300 | 0x08 | 0x10 = 0x318.
    state = ((sub ? static_cast<UINT>(sub->items.size()) : 0) << 8) | (it->state & 0xFF) | MF_POPUP;
  }
  return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int size, UINT flags) {
  Item* it = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!it) return 0;
  // Without a buffer the answer is the length of the text, not counting a terminator.
  if (!text || size <= 0) return static_cast<int>(it->text.size());
  return static_cast<int>(CopyText(it->text, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Item* it = Locate(menu, item, (check & MF_BYPOSITION) != 0);
  if (!it) return static_cast<DWORD>(-1);
  // The previous check state is the result, so a caller can restore it; -1 says there is no such
  // line.
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Item* it = Locate(menu, item, (enable & MF_BYPOSITION) != 0);
  if (!it) return -1;
  BOOL old = static_cast<BOOL>(it->state & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together. MF_ENABLED is 0, so passing it clears them.
  it->state = (it->state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  bool by_position = (flags & MF_BYPOSITION) != 0;
  bool found = false;
  for (UINT i = first; i <= last; ++i) {
    Item* it = Locate(menu, i, by_position);
    if (!it) continue;
    found = true;
    if (i == check) {
      it->state |= MF_CHECKED;
      it->type |= MFT_RADIOCHECK;
    } else {
      it->state &= ~static_cast<UINT>(MF_CHECKED);
    }
  }
  return found ? TRUE : FALSE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position) {
  Menu* m = Get(menu);
  if (!m) return FALSE;
  // Cleared before the new default is set, so that this menu's own lines do not end up with two.
  // An item of -1 stops after the clearing.
  for (Item& it : m->items) it.state &= ~static_cast<UINT>(MFS_DEFAULT);
  if (item == static_cast<UINT>(-1)) return TRUE;
  Item* it = Locate(menu, item, by_position != 0);
  if (!it) return FALSE;
  it->state |= MFS_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT) {
  Menu* m = Get(menu);
  if (!m) return static_cast<UINT>(-1);
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].state & MFS_DEFAULT) return by_position ? static_cast<UINT>(i) : m->items[i].id;
  return static_cast<UINT>(-1);
}

HMENU GetMenu(HWND window) {
  WindowPtr w = Find(window);
  // In Win32 a child window has an id where other windows have a menu, so it reports none.
  return w && !w->IsChild() ? w->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
  WindowPtr w = Find(window);
  if (!w || w->IsChild()) return FALSE;
  if (menu && !IsMenu(menu)) return FALSE;
  w->menu = menu;
  // Leaves the window's place, size and activation alone; SWP_FRAMECHANGED makes the frame be
  // worked out again, since a menu bar alters the client area.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  // Nothing is drawn; the request is just counted on the window.
  ++w->frame_redraws;
  return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
  if (!Get(menu)) return FALSE;
  WindowPtr o = Find(owner);
  if (!o) return FALSE;
  bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    Send(o, WM_ENTERMENULOOP, TRUE, 0);
    // Sent before the lines are copied for the record, so changes the owner makes in reply, such
    // as greying a line, show up in the record and in the check of the answer.
    Send(o, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 0));
  }
  PopupMenuRecord record{menu, flags, POINT{x, y}, owner, Lines(menu), 0};
  std::function<UINT(const PopupMenuRecord&)> handler;
  bool answered = false;
  UINT chosen = 0;
  {
    MenuState& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.answers.empty()) {
      chosen = s.answers.front();
      s.answers.pop_front();
      // Tells a queued 0, which stands for a menu closed without a choice, from an empty queue.
      // Only the latter turns to the handler.
      answered = true;
    } else {
      // Copied so that it can be called after the lock is released. It may then replace itself
      // through SetPopupMenuHandler without destroying the function that is running.
      handler = s.handler;
    }
  }
  if (!answered && handler) chosen = handler(record);
  // An answer the user could not have picked counts as no choice.
  if (chosen && !Choosable(menu, chosen)) chosen = 0;
  record.chosen = chosen;
  {
    MenuState& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.shown.push_back(record);
  }
  // The handler or the earlier messages may have destroyed the owner.
  if (notify && IsWindow(owner)) {
    // The 0xFFFF flags with a null menu are Win32's sign that the menu has closed.
    Send(o, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Send(o, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    Send(o, WM_EXITMENULOOP, TRUE, 0);
  }
  // The caller gets the command as the result, and no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (!chosen) return FALSE;
  // Posted, not sent, so the owner handles the command from its message queue, after the closing
  // messages above.
  PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

}  // extern "C"

namespace plat {

std::vector<MenuLine> MenuLines(HMENU menu) { return user::Lines(menu); }

std::vector<PopupMenuRecord> PopupMenus() {
  user::MenuState& s = user::S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.shown;
}

void QueuePopupMenuAnswers(std::vector<UINT> ids) {
  user::MenuState& s = user::S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Added behind the answers still waiting, so several calls build up one sequence.
  for (UINT id : ids) s.answers.push_back(id);
}

void SetPopupMenuHandler(std::function<UINT(const PopupMenuRecord& menu)> handler) {
  user::MenuState& s = user::S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // An empty function removes the handler; menus without a queued answer then close with no
  // choice.
  s.handler = std::move(handler);
}

}  // namespace plat
