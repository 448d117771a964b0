// qvhost ui sheet: the sample printer's property sheets and their pages.
// The helpers below play the user on a page or dialog and print what it
// shows; the dialog command uses them too.
#pragma once

#include <map>
#include <string>

#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "sheet".
int RunUiSheet(const Args& args);

// --type ITEM=TEXT or --spin ITEM=N.
struct BoxEdit {
  bool spin = false;
  std::string item;
  std::string value;
};
// ITEM=TEXT, or ITEM=N with N a whole number of at most three digits.
bool ParseBoxEdit(const std::string& text, bool spin, BoxEdit& edit);

std::u16string WindowText(HWND window);
std::u16string ClassOf(HWND window);
// An edit window with ES_PASSWORD: its text is never printed.
bool IsPasswordBox(HWND window);
// The window text as printed: stars for a password box.
std::string ShownText(HWND box);
// Window classes are compared without regard to case, as User does.
bool IsClass(HWND window, std::u16string_view name);
std::u16string ComboText(HWND combo, LRESULT index);
// One line per direct child of a page or dialog: class, id, text (masked in
// password boxes), state and value.
void PrintControls(HWND page);
// The lines PrintControls prints, one per child window.
std::vector<std::string> ControlLines(HWND page);
// The layout items of the sheet's tabs and pages, by feature: the control
// id of each item bound to the feature.
std::multimap<std::string, DWORD> ControlsByFeature(Qvpf::IDataMgr& data, const char* sheet);
// Plays the user: the option in the control bound to the feature on `page`.
// Empty when done, else why not.
std::string SetThroughControl(HWND page, HWND control, Qvpf::IDataMgr& data, const std::string& feature,
                              const std::string& option);
// The dialog item id of a layout item's resource of `kind`; 0 for none.
DWORD LayoutItemId(Qvpf::IDataMgr& data, const std::string& item, const char* kind);
// Plays the user on an edit or spin box of `page`: types or steps, moves the
// focus on, and prints the box's text and the message boxes that came up.
void PlayBoxEdit(HWND page, HWND box, Qvpf::IDataMgr& data, const BoxEdit& edit);

}  // namespace qvhost
