// qvhost ui sheet [--device] [--set Feature=Option]... [--png DIR]: the
// sample printer's document (or device) property sheet as the core driver
// opens it through the plug-in object (IOemUI), on the common property-sheet
// service, run headless as one modal sheet.  Every page the plug-in adds is
// shown in order with its title: a template page with each control's class,
// id, text, state and value, an item-tree page with its lines.  Each --set
// plays the user on the control bound to the feature (choosing the option in
// a list, clicking a check box or radio button, typing into an edit box);
// OK applies, and the settings the sheet changed are printed, read from the
// devmode it was given.  --png writes each page's raster as
// DIR/<sheet>-page<N>.png.  --type ITEM=TEXT types the text into the edit
// or spin box of a layout item key by key and --spin ITEM=N clicks its
// arrows N times (down for a negative N); then the focus moves on, and the
// box's text before and after and every message box that came up are
// printed.  --set also chooses an option on an item-tree line bound to the
// feature.  --apply presses Apply before the sheet closes and prints what it
// brought: each message box, each dialog that opened, and whether a page
// refused (the job-type checks refuse while the job type lacks its entries);
// a refused Apply is followed by Cancel, an accepted one by OK; --cancel
// closes the sheet with Cancel.  --press ITEM presses the button of the
// layout item on its page, after that page's choices, as a user does: the
// --set, --type and --spin given after it are played in the dialog the
// button opens (on each page of a property sheet), which then takes OK; its
// choices count for the sheet's OK.  A --set whose choice opens a dialog (the
// custom size of the paper list) goes on in that dialog: the --type, --spin
// and --set not played yet that it shows are played in it, then OK.
// --offered lists, page by page, each feature
// a control or tree line of the page offers and its options, then cancels.
//
// The host plays the core driver: it adds its sheet function to the common
// property-sheet service, which hands the plug-in every reason (INIT, the
// set-result call of each page that took OK or Apply, DESTROY).  When the
// plug-in took the result, the document sheet's devmode is stored as the
// user's printing preferences (SetPrinter level 9) and the device sheet's
// settings stay in the printer's data, where the plug-in saved them; a
// cancelled sheet stores nothing.

#include "tools/qvhost/ui_sheet.h"
#include "tools/qvhost/arguments.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text_transform.h"
#include "devmodel/dxd_loader.h"
#include "platform/com.h"
#include "platform/commctrl.h"
#include "platform/compstui.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/menu.h"
#include "platform/oemui.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/prsht.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/private_devmode.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/setting_check.h"
#include "tools/qvhost/ui_devmode.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/pages/sheet_tabs.h"
#include "ui/shell/com/class_factory.h"
#include "ui/shell/display/dsp_tree_tab.h"

namespace qvhost {
namespace {

struct SheetOptions {
  bool device = false;
  std::vector<std::pair<std::string, std::string>> settings;  // --set, in order
  std::vector<BoxEdit> edits;                                 // --type and --spin, in order
  std::string png_folder;
  bool apply = false;
  bool cancel = false;    // --cancel: the sheet closes with Cancel
  bool advanced = false;  // qvhost ui advanced: the item-tree pages in full
  bool offered = false;   // --offered: each page's features with the options it offers, then Cancel
  // --press ITEM: the button pressed on its page, and the choices played in
  // the dialog it opens (those given after --press).
  std::string press;
  std::vector<std::pair<std::string, std::string>> dialog_settings;
  std::vector<BoxEdit> dialog_edits;
};

}  // namespace

bool ParseBoxEdit(const std::string& text, bool spin, BoxEdit& edit) {
  const std::size_t equal = text.find('=');
  if (equal == 0 || equal == std::string::npos) return false;
  edit = BoxEdit{spin, text.substr(0, equal), text.substr(equal + 1)};
  if (!spin) return true;
  const std::string& n = edit.value;
  const std::size_t sign = !n.empty() && n[0] == '-' ? 1 : 0;
  return n.size() > sign && n.size() <= sign + 3 && n.find_first_not_of("0123456789", sign) == std::string::npos;
}

namespace {

const CommandSpec kSheetSpec = {"ui sheet", "", "opens the document (or device) property sheet of the sample", {
    {"device", 0, "", "the device settings' sheet"},
    SetOption("chooses the option in the sheet's control of the feature (repeatable)"),
    {"type", 0, "ITEM=TEXT", "types the text into the item's edit box (repeatable)"},
    {"spin", 0, "ITEM=N", "presses the item's spin arrows N times, down when N is negative (repeatable)"},
    {"png", 0, "DIR", "writes each page as a PNG image into DIR"},
    {"apply", 0, "", "presses Apply before OK"},
    {"cancel", 0, "", "ends the sheet with Cancel"},
    {"press", 0, "ITEM", "presses the layout item's button on its page; the --set, --type and --spin after it are "
                         "played in the dialog it opens, which then takes OK"},
    {"offered", 0, "", "lists each page's features with the options it offers, and what the dialogs and menus "
                       "its buttons open offer, then cancels"}}};

const CommandSpec kAdvancedSpec = {"ui advanced", "", "shows the item-tree pages of the sample's sheet in full", {
    {"device", 0, "", "the device settings' sheet"}}};

int Parse(const Args& args, SheetOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSheetSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun)
    return status;
  for (const ParsedItem& item : parsed.items) {
    if (item.name == "device") {
      options.device = true;
    } else if (item.name == "apply") {
      options.apply = true;
    } else if (item.name == "cancel") {
      options.cancel = true;
    } else if (item.name == "offered") {
      options.offered = true;
      options.cancel = true;
    } else if (item.name == "press") {
      if (!options.press.empty()) return UsageError(kSheetSpec, "--press presses one button");
      options.press = item.value;
    } else if (item.name == "set") {
      std::string feature, option;
      if (!SplitSetting(item.value, &feature, &option))
        return UsageError(kSheetSpec, "--set wants FEATURE=OPTION, not \"" + item.value + "\"");
      (options.press.empty() ? options.settings : options.dialog_settings).emplace_back(feature, option);
    } else if (item.name == "type" || item.name == "spin") {
      BoxEdit edit;
      const bool spin = item.name == "spin";
      if (!ParseBoxEdit(item.value, spin, edit))
        return UsageError(kSheetSpec, "--" + item.name + (spin ? " wants ITEM=N (N up to 3 digits, may be negative)"
                                                              : " wants ITEM=TEXT") +
                                          ", not \"" + item.value + "\"");
      (options.press.empty() ? options.edits : options.dialog_edits).push_back(edit);
    } else if (item.name == "png") {
      options.png_folder = item.value;
    }
  }
  return kRun;
}

std::string LineValue(const OPTITEM& line) {
  const OPTTYPE* type = line.pOptType;
  if (!type) return "";
  if (type->Type == TVOT_UDARROW) return " = " + std::to_string(line.Sel);
  if (type->Type == TVOT_PUSHBUTTON) return "  (button)";
  if (type->Type == TVOT_COMBOBOX && line.Sel >= 0 && line.Sel < type->Count && type->pOptParam[line.Sel].pData) {
    return " = " + Narrow(type->pOptParam[line.Sel].pData);
  }
  return "";
}

void PrintTreeLines(const OPTITEM* lines, int count) {
  for (int l = 0; l < count; ++l) {
    const OPTITEM& line = lines[l];
    const std::string indent(2 * static_cast<std::size_t>(line.Level) + 4, ' ');
    std::printf("%s\"%s\"%s%s\n", indent.c_str(), line.pName ? Narrow(line.pName).c_str() : "", LineValue(line).c_str(),
                (line.Flags & OPTIF_DISABLED) ? "  (disabled)" : "");
  }
}

// An item-tree page in full: each line with its value and state, then the
// buttons the page holds besides the service's own, with their places in
// dialog units.
void PrintAdvancedTree(HWND page) {
  int count = 0;
  const OPTITEM* lines = plat::PageOptItems(page, &count);
  for (int l = 0; lines && l < count; ++l) {
    const OPTITEM& line = lines[l];
    const std::string indent(2 * static_cast<std::size_t>(line.Level) + 4, ' ');
    std::string state;
    if (line.Flags & OPTIF_HIDE) state += "  (hidden)";
    if (line.Flags & OPTIF_DISABLED) state += "  (disabled)";
    if (line.Flags & OPTIF_COLLAPSE) state += "  (collapsed)";
    std::printf("%s\"%s\"%s%s\n", indent.c_str(), line.pName ? Narrow(line.pName).c_str() : "", LineValue(line).c_str(),
                state.c_str());
  }
  RECT unit{0, 0, 1000, 1000};
  MapDialogRect(page, &unit);
  std::printf("    buttons:\n");
  int buttons = 0;
  for (HWND child = GetWindow(page, GW_CHILD); child && unit.right > 0 && unit.bottom > 0;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (!IsClass(child, u"Button") || id == 0x2001) continue;
    RECT rect{};
    GetWindowRect(child, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(nullptr, page, corners, 2);
    // Pixels back to dialog units, to the nearest.
    auto x = [&](long v) { return (v * 1000 + unit.right / 2) / unit.right; };
    auto y = [&](long v) { return (v * 1000 + unit.bottom / 2) / unit.bottom; };
    std::printf("      %d  \"%s\"  at %ld,%ld  %ld x %ld%s\n", id, Narrow(WindowText(child)).c_str(), x(corners[0].x),
                y(corners[0].y), x(corners[1].x - corners[0].x), y(corners[1].y - corners[0].y),
                !IsWindowVisible(child)  ? "  (hidden)"
                : IsWindowEnabled(child) ? ""
                                         : "  (disabled)");
    ++buttons;
  }
  if (buttons == 0) std::printf("      (none)\n");
}

}  // namespace

std::u16string WindowText(HWND window) {
  char16_t buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return buffer;
}

std::u16string ClassOf(HWND window) {
  char16_t buffer[64] = {};
  GetClassNameW(window, buffer, 64);
  return buffer;
}

bool IsPasswordBox(HWND window) {
  return IsClass(window, u"Edit") && (GetWindowLongW(window, GWL_STYLE) & ES_PASSWORD) != 0;
}

std::string ShownText(HWND box) {
  const std::u16string text = WindowText(box);
  return IsPasswordBox(box) ? std::string(text.size(), '*') : Narrow(text);
}

bool IsClass(HWND window, std::u16string_view name) { return plat::EqualsNoCase(ClassOf(window), name); }

std::u16string ComboText(HWND combo, LRESULT index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::vector<std::string> ControlLines(HWND page) {
  std::vector<std::string> lines;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Labels without an id carry the template's -1 (0xFFFF).
    const int id = GetDlgCtrlID(child) == 0xFFFF ? -1 : GetDlgCtrlID(child);
    std::string line = "    " + Narrow(ClassOf(child)) + " " + std::to_string(id);
    const std::u16string text = WindowText(child);
    if (IsClass(child, u"ComboBox")) {
      const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
      const LRESULT selected = SendMessageW(child, CB_GETCURSEL, 0, 0);
      line += " = \"" + (selected >= 0 ? Narrow(ComboText(child, selected)) : std::string()) + "\" (" +
              std::to_string(count) + " items)";
    } else if (IsClass(child, u"ListBox")) {
      line += " (" + std::to_string(SendMessageW(child, LB_GETCOUNT, 0, 0)) + " items, selected " +
              std::to_string(SendMessageW(child, LB_GETCURSEL, 0, 0)) + ")";
    } else if (IsPasswordBox(child)) {
      line += " (masked)";
    } else {
      line += " \"" + Narrow(text) + "\"";
      if (IsClass(child, u"Button")) {
        const LONG style = GetWindowLongW(child, GWL_STYLE) & 0x0F;
        if (style == BS_AUTOCHECKBOX || style == BS_CHECKBOX || style == BS_AUTORADIOBUTTON || style == BS_RADIOBUTTON)
          line += SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? " [x]" : " [ ]";
      }
    }
    if (!IsWindowVisible(child)) line += "  (hidden)";
    if (!IsWindowEnabled(child)) line += "  (disabled)";
    lines.push_back(line);
  }
  return lines;
}

void PrintControls(HWND page) {
  for (const std::string& line : ControlLines(page)) std::printf("%s\n", line.c_str());
}

namespace {

// The control of each feature bound in the elements and everything nested
// in them.
std::multimap<std::string, DWORD> ControlsUnder(Qvpf::IDataMgr& data, std::list<std::string> pending) {
  std::multimap<std::string, DWORD> out;
  while (!pending.empty()) {
    const std::string item = pending.front();
    pending.pop_front();
    std::list<std::string> children;
    try {
      data.EnumLayout(item, children, true);
      std::string feature;
      std::u16string libraries;
      DWORD id = 0;
      if (data.GetLayoutFeature(item, feature) && !feature.empty() &&
          data.GetLayoutResource(item, "Resource", libraries, id) && id != 0) {
        out.emplace(feature, id);
      }
    } catch (const std::invalid_argument&) {
      continue;
    }
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return out;
}

}  // namespace

std::multimap<std::string, DWORD> ControlsByFeature(Qvpf::IDataMgr& data, const char* sheet) {
  std::list<std::string> tabs;
  try {
    data.EnumTabs(sheet, tabs);
  } catch (const std::invalid_argument&) {
    return {};
  }
  return ControlsUnder(data, tabs);
}

namespace {

// Whether the feature's "*Action:" opens a menu (a summary box shows the
// feature and opens its menu).
bool OpensMenu(Qvpf::IDataMgr& data, const std::string& feature) {
  std::vector<std::string> action;
  return data.GetFeatureAttribute(feature, "*Action:", action) == S_OK && action.size() >= 2 &&
         action[0] == "OpenMenu";
}

// A summary box opens its feature's menu when it gets the focus; the user
// picks the option's line there.  The menu begins with the feature's
// choices in the feature's order (a watermark slot is the watermark at its
// place in the list, whatever its name), so the option's line is the line at
// the option's place among the first lines, before a separator.
std::string ChooseInMenu(HWND control, Qvpf::IDataMgr& data, const std::string& feature, const std::string& option) {
  std::vector<std::string> options;
  data.GetOptionNames(feature, options, 0);
  const auto at = std::find(options.begin(), options.end(), option);
  if (at == options.end()) return "the feature has no option \"" + option + "\"";
  const auto place = static_cast<std::size_t>(at - options.begin());
  bool shown = false;
  UINT chosen = 0;
  plat::SetPopupMenuHandler([&](const plat::PopupMenuRecord& menu) -> UINT {
    shown = true;
    std::size_t index = 0;
    for (const plat::MenuLine& line : menu.lines) {
      if (line.type & MFT_SEPARATOR) break;
      if (index++ == place) return chosen = line.id;
    }
    return 0;
  });
  SetFocus(control);
  plat::PumpMessages();
  plat::SetPopupMenuHandler(nullptr);
  if (!shown) return "the box opened no menu";
  if (chosen == 0) return "the menu has no line for \"" + option + "\"";
  return {};
}

}  // namespace

std::string SetThroughControl(HWND page, HWND control, Qvpf::IDataMgr& data, const std::string& feature,
                              const std::string& option) {
  std::u16string name;
  if (!data.GetOptionDisplayNameW(feature, option, name)) name.assign(option.begin(), option.end());
  name = Qvpf::RemoveAccelerator(name);
  if (IsClass(control, u"ComboBox")) {
    const LRESULT count = SendMessageW(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (Qvpf::RemoveAccelerator(ComboText(control, i)) == name) {
        plat::ChooseComboItem(control, static_cast<int>(i));
        return {};
      }
    }
    return "the list offers no \"" + Narrow(name) + "\"";
  }
  if (IsClass(control, u"ListBox")) {
    // The line of the option, chosen as a click on it does.
    const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::u16string line(static_cast<std::size_t>(std::max<LRESULT>(SendMessageW(control, LB_GETTEXTLEN, i, 0), 0)),
                          u'\0');
      SendMessageW(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
      if (Qvpf::RemoveAccelerator(line) != name) continue;
      SetFocus(control);
      SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(control));
      plat::PumpMessages();
      return {};
    }
    return "the list offers no \"" + Narrow(name) + "\"";
  }
  if (IsClass(control, u"Edit") && OpensMenu(data, feature)) return ChooseInMenu(control, data, feature, option);
  if (IsClass(control, u"Edit")) {
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    plat::TypeText(plat::ToUtf16(option));
    // Leaving the box commits it.
    SetFocus(GetNextDlgTabItem(page, control, FALSE));
    return {};
  }
  if (IsClass(control, u"Button")) {
    const LONG style = GetWindowLongW(control, GWL_STYLE) & 0x0F;
    if (style == BS_AUTOCHECKBOX || style == BS_CHECKBOX) {
      const bool on = option == "On" || option == "True";
      const bool off = option == "Off" || option == "False";
      if (!on && !off) return "a check box takes On or Off";
      const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (checked != on) plat::Click(control);
      return {};
    }
    if (style == BS_GROUPBOX) {
      // A radio group: the button whose text names the option.
      for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG s = GetWindowLongW(child, GWL_STYLE) & 0x0F;
        if ((s == BS_AUTORADIOBUTTON || s == BS_RADIOBUTTON) && Qvpf::RemoveAccelerator(WindowText(child)) == name) {
          plat::Click(child);
          return {};
        }
      }
      return "no radio button reads \"" + Narrow(name) + "\"";
    }
  }
  return "a " + Narrow(ClassOf(control)) + " control takes no option";
}

namespace {

struct PageInfo {
  std::u16string title;
  bool item_tree = false;
};

// Plays the user on an item-tree page: the option on the line bound to the
// feature.  False when no line of the page is bound to it.
bool SetThroughTreeLine(HWND page, const std::string& feature, const std::string& option) {
  int count = 0;
  const OPTITEM* lines = plat::PageOptItems(page, &count);
  for (int l = 0; lines && l < count; ++l) {
    const auto* info = reinterpret_cast<const Qvpf::CTreeItemInfo*>(lines[l].UserData);
    if (!info || info->feature != feature) continue;
    // A number line (an up-down arrow) takes the number itself, as a user
    // types it into the line's box.
    if (lines[l].pOptType && lines[l].pOptType->Type == TVOT_UDARROW) {
      char* end = nullptr;
      const long value = std::strtol(option.c_str(), &end, 10);
      if (option.empty() || *end != '\0') {
        std::printf("    cannot set %s=%s: the line takes a number\n", feature.c_str(), option.c_str());
      } else if (plat::SelectOptItem(page, l, static_cast<LONG>(value)) < 0) {
        std::printf("    cannot set %s=%s: the line refuses it\n", feature.c_str(), option.c_str());
      } else {
        std::printf("    set %s=%s through tree line %d\n", feature.c_str(), option.c_str(), l);
      }
      return true;
    }
    const auto it = std::find(info->options.begin(), info->options.end(), option);
    if (it == info->options.end()) {
      std::printf("    cannot set %s=%s: the line offers no such option\n", feature.c_str(), option.c_str());
    } else if (plat::SelectOptItem(page, l, static_cast<LONG>(it - info->options.begin())) < 0) {
      std::printf("    cannot set %s=%s: the line refuses it\n", feature.c_str(), option.c_str());
    } else {
      std::printf("    set %s=%s through tree line %d\n", feature.c_str(), option.c_str(), l);
    }
    return true;
  }
  return false;
}

// Presses Apply and prints what came of it: the message boxes and dialogs
// it brought and whether the sheet took it.  True when it did.
bool PlayApply(HWND sheet, const std::vector<PageInfo>& pages) {
  if (!plat::PropertySheetApplyEnabled(sheet)) {
    std::printf("Apply: off (nothing changed)\n");
    return true;
  }
  const std::size_t boxes_before = plat::MessageBoxes().size();
  const std::size_t runs_before = plat::ModalRuns().size();
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
  plat::PumpMessages();
  std::printf("Apply:\n");
  const auto boxes = plat::MessageBoxes();
  for (std::size_t b = boxes_before; b < boxes.size(); ++b) {
    std::printf("  message box \"%s\": \"%s\"\n", Narrow(boxes[b].caption).c_str(), Narrow(boxes[b].text).c_str());
  }
  const auto runs = plat::ModalRuns();
  for (std::size_t r = runs_before; r < runs.size(); ++r) {
    std::printf("  %s \"%s\" closed: %s\n", Narrow(runs[r].kind).c_str(), Narrow(runs[r].caption).c_str(),
                runs[r].result == IDOK ? "OK" : "Cancel");
  }
  const bool accepted = !plat::PropertySheetApplyEnabled(sheet);
  const int current = plat::PropertySheetCurrentPage(sheet);
  const std::string title =
      current >= 0 && static_cast<std::size_t>(current) < pages.size() ? Narrow(pages[current].title) : "";
  if (accepted) {
    std::printf("  accepted\n");
  } else {
    std::printf("  refused: the sheet stays open on page %d \"%s\"\n", current, title.c_str());
  }
  return accepted;
}

}  // namespace

DWORD LayoutItemId(Qvpf::IDataMgr& data, const std::string& item, const char* kind) {
  std::u16string libraries;
  DWORD id = 0;
  try {
    if (!data.GetLayoutResource(item, kind, libraries, id)) id = 0;
  } catch (const std::invalid_argument&) {
    id = 0;
  }
  return id;
}

void PlayBoxEdit(HWND page, HWND box, Qvpf::IDataMgr& data, const BoxEdit& edit) {
  const std::size_t shown_before = plat::MessageBoxes().size();
  SetFocus(box);
  if (edit.spin) {
    const int steps = std::atoi(edit.value.c_str());
    std::printf("    spin %s %d\n", edit.item.c_str(), steps);
    HWND arrows = GetDlgItem(page, static_cast<int>(LayoutItemId(data, edit.item, "SubResource")));
    if (!arrows || !IsClass(arrows, UPDOWN_CLASSW)) {
      std::printf("      the box has no arrows\n");
      return;
    }
    for (int i = 0; i < std::abs(steps); ++i) {
      SetFocus(box);
      plat::ClickUpDown(arrows, steps > 0);
      plat::PumpMessages();
    }
  } else {
    std::printf("    type \"%s\" into %s\n", IsPasswordBox(box) ? "***" : edit.value.c_str(), edit.item.c_str());
    SendMessageW(box, EM_SETSEL, 0, -1);
    plat::TypeText(plat::ToUtf16(edit.value));
    plat::PumpMessages();
  }
  std::printf("      in the box: \"%s\"\n", ShownText(box).c_str());
  SetFocus(GetNextDlgTabItem(page, box, FALSE));
  plat::PumpMessages();
  std::printf("      after leaving: \"%s\"\n", ShownText(box).c_str());
  const auto boxes = plat::MessageBoxes();
  for (std::size_t b = shown_before; b < boxes.size(); ++b) {
    std::printf("      message box \"%s\": \"%s\"\n", Narrow(boxes[b].caption).c_str(), Narrow(boxes[b].text).c_str());
  }
  if (boxes.size() == shown_before) std::printf("      no message\n");
}

bool WritePagePng(HWND page, const std::string& path) {
  RECT client{};
  GetClientRect(page, &client);
  if (client.right <= 0 || client.bottom <= 0) return false;
  plat::gdi::Raster raster(client.right, client.bottom, 0x00F0F0F0);
  auto copy = [&raster, page](HWND window) {
    UpdateWindow(window);
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(window);
    if (!surface) return;
    POINT origin{0, 0};
    MapWindowPoints(window, page, &origin, 1);
    for (int y = 0; y < surface->height; ++y) {
      for (int x = 0; x < surface->width; ++x) {
        const int px = origin.x + x, py = origin.y + y;
        if (px >= 0 && py >= 0 && px < raster.width && py < raster.height) raster.At(px, py) = surface->At(x, y);
      }
    }
  };
  copy(page);
  // Children in creation order, each after its parent.
  std::vector<HWND> windows;
  EnumChildWindows(
      page,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  for (HWND child : windows)
    if (IsWindowVisible(child)) copy(child);
  return plat::gdi::WritePng(raster, path);
}

namespace {

void PrintOfferedLine(const std::string& feature, const std::vector<std::string>& choices) {
  std::string line = "    offers " + feature + ":";
  for (const std::string& choice : choices) line += " " + choice;
  std::printf("%s\n", line.c_str());
}

// What the dialog or menu that a feature's button opens offers (its
// "*Action:" OpenDialog or OpenMenu and the element), and what the buttons
// and menu items in it open in turn; each element once.
void PrintOfferedThrough(Qvpf::IDataMgr& data, const std::string& feature, std::set<std::string>& seen) {
  std::vector<std::string> action;
  if (data.GetFeatureAttribute(feature, "*Action:", action) != S_OK || action.size() < 2) return;
  if (action[0] != "OpenDialog" && action[0] != "OpenMenu") return;
  const std::string& element = action[1];
  if (!seen.insert(element).second) return;
  std::printf("    %s opens %s\n", feature.c_str(), element.c_str());
  std::list<std::string> pending{element};
  std::vector<std::string> features;
  while (!pending.empty()) {
    std::list<std::string> children;
    try {
      data.EnumLayout(pending.front(), children, true);
    } catch (const std::invalid_argument&) {
    }
    pending.pop_front();
    for (const std::string& child : children) {
      std::list<std::string> bound;
      try {
        data.GetLayoutFeatures(child, bound);
      } catch (const std::invalid_argument&) {
      }
      for (const std::string& name : bound)
        if (std::find(features.begin(), features.end(), name) == features.end()) features.push_back(name);
    }
    pending.insert(pending.end(), children.begin(), children.end());
  }
  for (const std::string& name : features) {
    std::vector<std::string> choices;
    data.GetOptionNames(name, choices, 0);
    PrintOfferedLine(name, choices);
  }
  for (const std::string& name : features) PrintOfferedThrough(data, name, seen);
}

// What a page offers a user: on a template page each feature bound to one of
// its controls, on an item-tree page each line's feature, with the options
// of the feature (none for a number or a text), one line each:
// "    offers Feature: Option Option ..."; then what the dialogs and menus
// that its buttons open offer.
void PrintOffered(HWND page, bool item_tree, Qvpf::IDataMgr* data, const std::multimap<std::string, DWORD>& controls) {
  const auto print = PrintOfferedLine;
  if (item_tree) {
    int count = 0;
    const OPTITEM* lines = plat::PageOptItems(page, &count);
    for (int l = 0; lines && l < count; ++l) {
      const auto* info = reinterpret_cast<const Qvpf::CTreeItemInfo*>(lines[l].UserData);
      if (info && !info->feature.empty()) print(info->feature, info->options);
    }
    return;
  }
  if (!data) return;
  std::string last;
  std::vector<std::string> shown;
  for (const auto& [feature, id] : controls) {
    if (feature == last || !GetDlgItem(page, static_cast<int>(id))) continue;
    last = feature;
    std::vector<std::string> choices;
    data->GetOptionNames(feature, choices, 0);
    print(feature, choices);
    shown.push_back(feature);
  }
  std::set<std::string> seen;
  for (const std::string& feature : shown) PrintOfferedThrough(*data, feature, seen);
}

// Plays the choices on a window's controls (a page of the sheet or of a
// dialog): each --set not yet played on the control bound to its feature,
// each --type and --spin on its item's box.
void PlayOnControls(HWND page, Qvpf::IDataMgr& data, const std::multimap<std::string, DWORD>& controls,
                    const std::vector<std::pair<std::string, std::string>>& settings, std::vector<bool>& done,
                    const std::vector<BoxEdit>& edits, std::vector<bool>& edits_done) {
  for (std::size_t s = 0; s < settings.size(); ++s) {
    if (done[s]) continue;
    const auto& [feature, option] = settings[s];
    auto range = controls.equal_range(feature);
    for (auto it = range.first; it != range.second; ++it) {
      HWND control = GetDlgItem(page, static_cast<int>(it->second));
      if (!control) continue;
      done[s] = true;
      const std::string why = SetThroughControl(page, control, data, feature, option);
      if (why.empty()) {
        std::printf("    set %s=%s through control %u\n", feature.c_str(), option.c_str(),
                    static_cast<unsigned>(it->second));
      } else {
        std::printf("    cannot set %s=%s: %s\n", feature.c_str(), option.c_str(), why.c_str());
      }
      break;
    }
  }
  for (std::size_t e = 0; e < edits.size(); ++e) {
    if (edits_done[e]) continue;
    const BoxEdit& edit = edits[e];
    HWND box = GetDlgItem(page, static_cast<int>(LayoutItemId(data, edit.item, "Resource")));
    if (!box) continue;
    edits_done[e] = true;
    if (IsClass(box, u"Edit")) {
      PlayBoxEdit(page, box, data, edit);
    } else {
      std::printf("    cannot %s %s: a %s control is no edit box\n", edit.spin ? "spin" : "type into",
                  edit.item.c_str(), Narrow(ClassOf(box)).c_str());
    }
  }
}

// A dialog that opened, played as the user does: its controls (every page
// of a property sheet), the choices of the lists that it shows and that are
// not played yet, then OK.  With `report_missing` the choices it does not
// show are reported (they were meant for it).
void PlayDialog(HWND dialog, Qvpf::IDataMgr& data, const char* sheet_name,
                const std::vector<std::pair<std::string, std::string>>& settings, std::vector<bool>& done,
                const std::vector<BoxEdit>& edits, std::vector<bool>& edits_done, bool report_missing) {
  std::list<std::string> top;
  try {
    data.EnumTopLevels(sheet_name, top);
  } catch (const std::invalid_argument&) {
  }
  const auto controls = ControlsUnder(data, top);
  const bool sheet = SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
  std::printf("  dialog \"%s\"\n", Narrow(WindowText(dialog)).c_str());
  auto play = [&](HWND page) {
    PrintControls(page);
    PlayOnControls(page, data, controls, settings, done, edits, edits_done);
  };
  if (sheet) {
    for (int p = 0; SendMessageW(dialog, PSM_SETCURSEL, static_cast<WPARAM>(p), 0); ++p) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
      std::printf("   page %d  \"%s\"\n", p, Narrow(WindowText(page)).c_str());
      if (page) play(page);
    }
  } else {
    play(dialog);
  }
  for (std::size_t s = 0; report_missing && s < done.size(); ++s) {
    if (!done[s])
      std::printf("    cannot set %s=%s: the dialog shows no control for it\n", settings[s].first.c_str(),
                  settings[s].second.c_str());
  }
  for (std::size_t e = 0; report_missing && e < edits_done.size(); ++e) {
    if (!edits_done[e]) std::printf("    cannot play on %s: the dialog shows no box for it\n", edits[e].item.c_str());
  }
  std::printf("    press OK\n");
  // A dialog that refuses its OK says why in a message box and stays open
  // (it then ends with Cancel): the user sees the box.
  const std::size_t boxes_before = plat::MessageBoxes().size();
  if (sheet) {
    SendMessageW(dialog, PSM_PRESSBUTTON, PSBTN_OK, 0);
  } else if (HWND ok = GetDlgItem(dialog, IDOK)) {
    plat::Click(ok);
  } else {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  plat::PumpMessages();
  const auto boxes = plat::MessageBoxes();
  for (std::size_t b = boxes_before; b < boxes.size(); ++b)
    std::printf("    message box \"%s\": \"%s\"\n", Narrow(boxes[b].caption).c_str(), Narrow(boxes[b].text).c_str());
}

// The dialog a pressed button opened: the choices given after --press.
void PlayPressedDialog(HWND dialog, Qvpf::IDataMgr& data, const SheetOptions& options, const char* sheet_name) {
  std::vector<bool> done(options.dialog_settings.size(), false);
  std::vector<bool> edits_done(options.dialog_edits.size(), false);
  PlayDialog(dialog, data, sheet_name, options.dialog_settings, done, options.dialog_edits, edits_done, true);
}

// Prints how the modal loops since `before` (the dialogs that opened) ended.
void PrintModalRuns(std::size_t before) {
  const auto runs = plat::ModalRuns();
  for (std::size_t r = before; r < runs.size(); ++r) {
    std::printf("  %s \"%s\" closed: %s\n", Narrow(runs[r].kind).c_str(), Narrow(runs[r].caption).c_str(),
                runs[r].result == IDOK || runs[r].result == 1 ? "OK" : "Cancel");
  }
}

// Presses the --press button when the page shows it; true when it did.
bool PressOnPage(HWND page, Qvpf::IDataMgr& data, const SheetOptions& options, const char* sheet_name) {
  const DWORD id = LayoutItemId(data, options.press, "Resource");
  HWND button = id ? GetDlgItem(page, static_cast<int>(id)) : nullptr;
  if (!button || !IsClass(button, u"Button")) return false;
  std::printf("    press %s\n", options.press.c_str());
  const std::size_t runs_before = plat::ModalRuns().size();
  // The dialog's modal loop asks the handler for its user.
  plat::SetDialogScriptHandler([&](HWND dialog) { PlayPressedDialog(dialog, data, options, sheet_name); });
  plat::Click(button);
  plat::PumpMessages();
  plat::SetDialogScriptHandler(nullptr);
  if (plat::ModalRuns().size() == runs_before) std::printf("    no dialog opened\n");
  PrintModalRuns(runs_before);
  return true;
}

// Runs the sheet: each page made current in turn and shown, the settings
// played on the controls of the pages that carry them, then OK.
void RunSheetScript(HWND sheet, const std::vector<PageInfo>& pages, const SheetOptions& options, Qvpf::IDataMgr* data,
                    const std::multimap<std::string, DWORD>& controls, const char* sheet_name,
                    const char* layout_name) {
  std::vector<bool> done(options.settings.size(), false);
  std::vector<bool> edits_done(options.edits.size(), false);
  bool pressed = false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SendMessageW(sheet, PSM_SETCURSEL, i, 0);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    std::printf("  page %zu  \"%s\"%s\n", i, Narrow(pages[i].title).c_str(), pages[i].item_tree ? "  (item tree)" : "");
    if (!page) continue;
    if (options.offered) {
      PrintOffered(page, pages[i].item_tree, data, controls);
      continue;
    }
    if (pages[i].item_tree && options.advanced) {
      PrintAdvancedTree(page);
    } else if (options.advanced) {
      continue;
    } else if (pages[i].item_tree) {
      int count = 0;
      const OPTITEM* lines = plat::PageOptItems(page, &count);
      if (lines) PrintTreeLines(lines, count);
      for (std::size_t s = 0; s < options.settings.size(); ++s) {
        if (!done[s]) done[s] = SetThroughTreeLine(page, options.settings[s].first, options.settings[s].second);
      }
    } else {
      PrintControls(page);
      if (data) {
        // A choice that opens a dialog (the custom size of the paper list)
        // goes on in it as the user goes on: the boxes typed and the
        // choices made that it shows, then OK.
        const std::size_t runs_before = plat::ModalRuns().size();
        plat::SetDialogScriptHandler([&](HWND dialog) {
          PlayDialog(dialog, *data, layout_name, options.settings, done, options.edits, edits_done, false);
        });
        PlayOnControls(page, *data, controls, options.settings, done, options.edits, edits_done);
        plat::SetDialogScriptHandler(nullptr);
        PrintModalRuns(runs_before);
      }
    }
    if (data && !pressed && !options.press.empty()) pressed = PressOnPage(page, *data, options, layout_name);
    if (!options.png_folder.empty()) {
      const std::string path = options.png_folder + "/" + sheet_name + "-page" + std::to_string(i) + ".png";
      std::printf("    %s %s\n", WritePagePng(page, path) ? "wrote" : "could not write", path.c_str());
    }
  }
  for (std::size_t s = 0; s < options.settings.size(); ++s) {
    if (!done[s])
      std::printf("  cannot set %s=%s: no page shows a control for it\n", options.settings[s].first.c_str(),
                  options.settings[s].second.c_str());
  }
  for (std::size_t e = 0; e < options.edits.size(); ++e) {
    if (!edits_done[e]) std::printf("  cannot play on %s: no page shows it\n", options.edits[e].item.c_str());
  }
  if (!options.press.empty() && !pressed) std::printf("  cannot press %s: no page shows it\n", options.press.c_str());
  if (options.apply && !PlayApply(sheet, pages)) {
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return;
  }
  SendMessageW(sheet, PSM_PRESSBUTTON, options.cancel ? PSBTN_CANCEL : PSBTN_OK, 0);
}

// The core driver's part between the service and the plug-in: the sheet
// function the core adds to the common property-sheet service, which hands
// every reason to the plug-in's DocumentPropertySheets or
// DevicePropertySheets.  The service gives back the lParamInit it was
// added with: the parameter block, which leads this record.
struct SheetCall {
  OEMUIPSPARAM param{};
  IPrintOemUI2* ui = nullptr;
  bool device = false;
  HRESULT init = E_FAIL;
  std::vector<HRESULT> set_results;  // each SET_RESULT's answer, in order
};
static_assert(offsetof(SheetCall, param) == 0);

LONG CALLBACK CoreSheetFunction(PPROPSHEETUI_INFO info, LPARAM lparam) {
  auto* call = reinterpret_cast<SheetCall*>(info->lParamInit);
  const HRESULT hr =
      call->device ? call->ui->DevicePropertySheets(info, lparam) : call->ui->DocumentPropertySheets(info, lparam);
  if (info->Reason == PROPSHEETUI_REASON_INIT) call->init = hr;
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) call->set_results.push_back(hr);
  return SUCCEEDED(hr) ? 1 : -1;
}

// A value the description keeps protected ("*Security: Encrypt": the job
// owner's and the billing passwords, the passcode) is never printed.
bool IsProtectedFeature(Qvpf::IDataMgr* data, const std::string& feature) {
  std::vector<std::string> security;
  return data && data->GetFeatureAttribute(feature, "*Security:", security) == S_OK && !security.empty() &&
         security[0] == "Encrypt";
}

int ShowSheet(IPrintOemUI2* ui, IPrintCoreHelperUni* core, HANDLE printer, const std::u16string& name,
              const SheetOptions& options, Qvpf::IDataMgr* data) {
  // The devmode the core hands over: its defaults with the plug-in's section.
  const DWORD size = SectionSize(ui, printer);
  if (size == 0) {
    std::fprintf(stderr, "qvhost ui sheet: no devmode size\n");
    return 1;
  }
  const WORD core_block = static_cast<WORD>(MakeDevmode(core, 0).devmode()->dmDriverExtra);
  HostDevmode devmode;
  if (!UserDevmodeOrDefault(ui, core, printer, core_block, size, devmode)) {
    std::fprintf(stderr, "qvhost ui sheet: no default devmode\n");
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> before, after;
  std::string error;
  const bool device = options.device;
  // The core works on its own copy of the document's settings while the
  // sheet runs, and writes them back into the devmode on OK.
  CoreTakesDevmode(core, devmode);
  SectionFeatures(printer, core, devmode, &before, &error, device);

  SheetCall call;
  call.ui = ui;
  call.device = device;
  OEMUIPSPARAM& param = call.param;
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  std::u16string printer_name = name;
  param.pPrinterName = printer_name.data();
  param.pPublicDM = devmode.devmode();
  param.pOEMDM = devmode.section(core_block);
  // The document sheet is the user's printing preferences.
  if (!device) param.dwFlags = DM_USER_DEFAULT;
  plat::ComPropSheetHost host;
  plat::ComPropSheetHost::Function()(host.Handle(), CPSFUNC_ADD_PFNPROPSHEETUIW,
                                     reinterpret_cast<LPARAM>(&CoreSheetFunction), reinterpret_cast<LPARAM>(&call));
  const HRESULT result = call.init;
  std::vector<PageInfo> pages;
  for (const auto& page : host.Pages()) pages.push_back(PageInfo{page.title, page.item_tree});
  std::printf("%s sheet: %s, %zu pages\n", device ? "Device" : "Document", result == S_OK ? "S_OK" : "failed",
              pages.size());
  const char* sheet_name = device ? "DEVPROP" : "DOCPROP";
  const auto controls = data ? ControlsByFeature(*data, sheet_name) : std::multimap<std::string, DWORD>{};
  if (!options.png_folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.png_folder, ec);
  }
  plat::QueueDialogScript([&](HWND sheet) {
    RunSheetScript(sheet, pages, options, data, controls, device ? "device" : "document", sheet_name);
  });
  // The service tells the plug-in each page's result and, at the end, DESTROY.
  const INT_PTR run = host.Run(nullptr, name);
  // PropertySheetW's answer: 1 for OK (or an Apply taken), 0 for a cancel.
  std::printf("Sheet closed: %s\n", run > 0 ? "OK" : run == 0 ? "Cancel" : "failed");
  // Every page that took OK or Apply reports its result; the plug-in checks
  // and saves the settings at each.
  std::size_t refused = 0;
  for (HRESULT answer : call.set_results) refused += answer != S_OK;
  const bool taken = !call.set_results.empty() && refused == 0;
  if (!call.set_results.empty()) {
    std::printf("Set result: %s (%zu pages)\n", taken ? "S_OK, the settings checked and saved" : "refused",
                call.set_results.size());
  }
  if (run <= 0 || !taken) {
    std::printf("Nothing stored: the sheet was %s\n", run <= 0 ? "cancelled" : "not taken");
    std::printf("Settings changed:\n  (none)\n");
    return result == S_OK && run >= 0 ? 0 : 1;
  }
  CoreWritesDevmode(core, devmode);
  if (!device) {
    // The core keeps the user's printing preferences with the spooler.
    PRINTER_INFO_9W info{devmode.devmode()};
    if (SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0)) {
      std::printf("Stored: the document settings as the user's printing preferences\n");
    } else {
      std::printf("Not stored: the spooler refused the user's devmode (error %u)\n",
                  static_cast<unsigned>(GetLastError()));
    }
  } else {
    std::printf("Stored: the device settings in the printer's data\n");
  }

  // The device settings are read back from the printer.
  if (!SectionFeatures(printer, core, devmode, &after, &error, device)) {
    std::printf("The settings cannot be read back: %s\n", error.c_str());
    return 1;
  }
  std::map<std::string, std::string> old(before.begin(), before.end());
  int changed = 0;
  std::printf("Settings changed:\n");
  for (const auto& [feature, option] : after) {
    auto it = old.find(feature);
    const std::string previous = it == old.end() ? "(none)" : it->second;
    if (previous == option) continue;
    if (IsProtectedFeature(data, feature)) {
      std::printf("  %s: (changed, not shown)\n", feature.c_str());
    } else {
      std::printf("  %s: %s -> %s\n", feature.c_str(), previous.c_str(), option.c_str());
    }
    ++changed;
  }
  if (changed == 0) std::printf("  (none)\n");
  return result == S_OK && run >= 0 ? 0 : 1;
}

}  // namespace

int RunUiSheet(const Args& args) {
  SheetOptions options;
  if (!args.empty() && args[0] == "advanced") {
    // qvhost ui advanced [--device]: only the item-tree pages, in full.
    options.advanced = true;
    ParsedArgs parsed;
    if (int status = ParseArgs(kAdvancedSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun)
      return status;
    options.device = parsed.Has("device");
  } else if (int status = Parse(args, options); status != kRun) {
    return status;
  }
  // Nobody sees the pages: they are painted only for their pictures.
  if (options.png_folder.empty()) plat::SetQueuePaints(false);
  // The tabs and feature dialogs as the plug-in module installs them.
  Qvpf::InstallFeatureDialogs();
  Qvpf::InstallSheetTabs();
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  if (options.device) {
    // The printer's properties are opened by its administrator, whose handle
    // may change the printer's data.
    ClosePrinter(printer);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(sample.printer_name.data(), &printer, &defaults)) {
      std::fprintf(stderr, "qvhost ui sheet: the printer does not open for its administrator\n");
      return 1;
    }
  }
  int status = 1;
  std::string error;
  IPrintCoreHelperUni* core =
      plat::CreateUniCoreHelper(plat::spooler::DriverFolder() + u"\\qvsample_unidrv.json", &error);
  if (!core) {
    std::fprintf(stderr, "qvhost ui sheet: no core: %s\n", error.c_str());
  } else {
    IPrintOemUI2* ui = CreateUiObject();
    if (!ui || FAILED(ui->PublishDriverInterface(core))) {
      std::fprintf(stderr, "qvhost ui sheet: no plug-in object\n");
    } else {
      try {
        // The host's own view of the layout, to find the control of a
        // feature: only a run that plays on the controls asks it.  On the
        // device sheet the view comes up all the same: through the
        // administrator's handle its model writes the printer's data first,
        // and the order of the printer's values stays as it was.
        std::optional<SampleDataMgr> sample_data;
        if (options.device || options.offered || !options.press.empty() || !options.settings.empty() ||
            !options.edits.empty()) {
          sample_data.emplace(printer);
        } else {
          // The description loads (or throws) as that view would load it.
          Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
        }
        // A setting the printer would not take stops before the sheet opens.
        const std::string problem = sample_data && sample_data->Ready()
                                        ? CheckSettings(sample_data->Data(), options.settings)
                                        : std::string();
        if (!problem.empty())
          std::fprintf(stderr, "qvhost ui sheet: %s\n", problem.c_str());
        else
          status = ShowSheet(ui, core, printer, sample.printer_name, options,
                             sample_data && sample_data->Ready() ? &sample_data->Data() : nullptr);
      } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
      }
    }
    if (ui) ui->Release();
  }
  if (core) core->Release();
  ClosePrinter(printer);
  return status;
}

}  // namespace qvhost
