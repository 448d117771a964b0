// qvhost ui summary [--set F=O]...: what the Paper/Output tab says about the
// sample printer's paper and finishing (each --set writes one setting
// first): the paper and finishing summaries line by line, the input-bin
// combo box's lines with their tray index, feed-direction picture and
// column texts and the "ValidTray" it publishes, and the paper menus
// ("MN_PaperMenus": the papers the device reports, the paper sizes, the
// trays with their paper), each entry with its class and lines.  Built by
// the plug-in's control classes over the printer's description, device
// model, layout, constraints and string library.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/finishing_rules.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/setting_check.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/controls/input_bin_combo.h"
#include "ui/controls/menus.h"
#include "ui/controls/tray_texts.h"
#include "ui/dialogcontrols/dialog_factory.h"
#include "ui/dialogcontrols/paper_summary.h"
#include "ui/shell/display/page_services.h"

namespace qvhost {
namespace {

// Names of layout items, not captions. The two summaries and the menu are passed by name to their
// control classes, while the input bin's name also serves to find the id of the window created for
// it.
constexpr char kPaperSummary[] = "EDT_T003_PaperSummary";
constexpr char kFinishingSummary[] = "EDT_T003_FinishingSummary";
constexpr char kInputBin[] = "CMB_T016_InputBin";
constexpr char kPaperMenus[] = "MN_PaperMenus";

struct SummaryOptions {
  // Feature and option pairs. ShowSummary writes them from first to last, so when a feature occurs
  // twice the later pair is written over the earlier one.
  std::vector<std::pair<std::string, std::string>> settings;
};

const CommandSpec kSpec = {"ui summary", "", "shows the paper and finishing summaries of the document settings",
                           {SetOption()}};

// Skips args[0], the subcommand's name, so args must hold at least one element. Any result but
// kRun is the status with which the command ends.
int Parse(const Args& args, SummaryOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  return SettingsOf(kSpec, parsed, &options.settings);
}

// The text's lines, each indented.
void PrintLines(const std::u16string& text) {
  // Without this case the loop below would print a blank line for an empty text, which could not
  // be told from a summary holding one empty line.
  if (text.empty()) {
    std::printf("  (empty)\n");
    return;
  }
  std::size_t start = 0;
  // The bound is inclusive so that a text ending in a line break still shows its last, empty line:
  // start then equals the size, which substr accepts. For "A4\r\nPlain" the break is found at 2,
  // "A4" is printed, start becomes 4, no further break is found, and "Plain" ends the loop.
  while (start <= text.size()) {
    const std::size_t end = text.find(u"\r\n", start);
    std::printf("  %s\n", Narrow(text.substr(start, end == std::u16string::npos ? end : end - start)).c_str());
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
}

// A child window of the dialog with the layout item's id; null when the
// layout does not place the item.
HWND ItemWindow(Qvpf::CDataMgr& data, HWND dialog, const char* item, const char16_t* window_class, DWORD style) {
  std::u16string libraries;
  DWORD id = 0;
  try {
    // An id of 0 counts as not placed, and so does the exception caught below; callers have only
    // null to test. The libraries string is filled because the call wants it and is not used
    // afterwards.
    if (!data.GetLayoutResource(item, "Resource", libraries, id) || id == 0) return nullptr;
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
  // For a child window the menu parameter carries the control id, by which GetDlgItem finds it.
  // The dialog destroys its children with itself, so callers need not keep or free the handle.
  return CreateWindowExW(0, window_class, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 160, 200, dialog,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

void PrintSummaries(Qvpf::CDataMgr& data, HostSheet& sheet, HWND dialog) {
  // One message object serves both controls; each must handle Update before its summary text is
  // read.
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  Qvpf::CEditBox_PaperSummary paper(&sheet, &data, dialog, kPaperSummary);
  paper.Initialize(nullptr);
  paper.Update(refresh);
  std::printf("Paper summary (%s, menu %s):\n", kPaperSummary,
              paper.GetMenuName().empty() ? "none" : paper.GetMenuName().c_str());
  PrintLines(paper.GetSummaryText());
  Qvpf::CEditBox_FinishingSummary finishing(&sheet, &data, dialog, kFinishingSummary);
  finishing.Update(refresh);
  std::printf("Finishing summary (%s, menu %s):\n", kFinishingSummary, finishing.GetMenuName().c_str());
  PrintLines(finishing.GetSummaryText());
}

int PrintInputBins(Qvpf::CDataMgr& data, HostSheet& sheet, HWND dialog) {
  // The window has to be there before the control object, which receives only the dialog and the
  // item name. The handle is merely tested here.
  if (!ItemWindow(data, dialog, kInputBin, u"ComboBox", WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWNLIST)) {
    std::fprintf(stderr, "qvhost: the layout has no item %s\n", kInputBin);
    return 1;
  }
  Qvpf::CComboBox_InputBinAndPaperInfo combo(&sheet, &data, dialog, kInputBin, true);
  if (!combo.Initialize(nullptr)) {
    std::fprintf(stderr, "qvhost: %s is not available\n", kInputBin);
    return 1;
  }
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  // Fills the combo box and must come before the reading of "ValidTray" and of the tray indexes
  // below.
  combo.OnInitDialog(init);
  std::string valid;
  data.GetCurrentOption("ValidTray", valid);
  std::printf("Input bins (%s): ValidTray \"%s\"\n", kInputBin, valid.c_str());
  const Qvpf::CDspInfo* info = combo.GetDspInfo();
  // Counts only the options that are not hidden, whereas i counts all of them. With options 0, 1
  // and 2 and option 1 hidden, option 2 asks for the tray index at position 1.
  unsigned position = 0;
  for (unsigned i = 0; info && i < info->GetOptionCount(); ++i) {
    if (info->GetOptionState(i) == Qvpf::kStateHidden) continue;
    const std::string keyword = info->GetOptionKeyword(i);
    const int tray = combo.GetTrayIndex(position++);
    std::string where = "no tray";
    if (tray >= 0) {
      // The tray index is not the number used in setting names, so it is mapped before the name of
      // the tray's direction setting is built. The line printed shows the unmapped index.
      const DWORD number = Qvpf::MapTrayNumberByComposition(&data, static_cast<DWORD>(tray));
      std::string direction;
      data.GetCurrentOption(Qvpf::TraySettingName("PaperDirection_Tray", number), direction);
      const UINT icon = combo.DirectionIconId(direction);
      where = "tray " + std::to_string(tray) + ", icon " + (icon ? std::to_string(icon) : std::string("none"));
    }
    std::printf("  %-12s \"%s\" (%s)", keyword.c_str(), Narrow(info->GetOptionDisplayName(i)).c_str(), where.c_str());
    // A null result means the bin has no column texts, and its line then ends after the tray.
    if (const Qvpf::CTrayInfo* columns = combo.GetTrayInfo(keyword)) {
      std::printf("  size \"%s\"  type \"%s\"  colour \"%s\"", Narrow(columns->paperSizeText).c_str(),
                  Narrow(columns->paperTypeText).c_str(), Narrow(columns->paperColorText).c_str());
    }
    std::printf("\n");
  }
  return 0;
}

// A separator is reported as that alone, whatever its state bits. Otherwise each word is added
// with a leading space and the first space is cut: checked and greyed gives " checked grey",
// returned as "checked grey".
std::string MenuState(const MENUITEMINFOW& line) {
  if (line.fType & MFT_SEPARATOR) return "separator";
  std::string text;
  if (line.fState & MFS_CHECKED) text += " checked";
  if (line.fState & MFS_GRAYED) text += " grey";
  return text.empty() ? "enabled" : text.substr(1);
}

int PrintMenus(Qvpf::CDataMgr& data, HostSheet& sheet, HWND dialog) {
  Qvpf::CCtrCreator creator(&sheet, &data);
  std::unique_ptr<Qvpf::CMenuEntry> entry = creator.CreateMenu(dialog, Qvpf::kTypeMenu, kPaperMenus, 1);
  // The cast yields null both for a missing entry and for one of another class, so one test covers
  // both. The entry keeps ownership, and the menu pointer is good only while it lives.
  auto* menu = dynamic_cast<Qvpf::CMenu*>(entry.get());
  if (!menu) {
    std::fprintf(stderr, "qvhost: the layout has no menu %s\n", kPaperMenus);
    return 1;
  }
  std::printf("Menu %s (bidirectional link %s):\n", kPaperMenus, Qvpf::IsBidiCommunicationOn(&data) ? "on" : "off");
  for (const auto& child : menu->GetEntries()) {
    std::printf("  %s (%s)%s\n", Qvpf::ControlClassName(*child).c_str(), child->GetItemName().c_str(),
                child->Items().empty() ? ": no line" : ":");
    for (const MENUITEMINFOW& line : child->Items()) {
      // The text pointer may be null, and a string must not be constructed from null.
      const std::u16string text = line.dwTypeData ? std::u16string(line.dwTypeData) : std::u16string();
      std::printf("    %3u  \"%s\"  (%s)\n", line.wID, Narrow(text).c_str(), MenuState(line).c_str());
    }
  }
  return 0;
}

int ShowSummary(Qvpf::CDataMgr& data, const SummaryOptions& options) {
  // The settings are written before any control is built, so that the controls read the new
  // values. A failure returns before the window exists, leaving nothing to destroy.
  for (const auto& [feature, option] : options.settings) {
    if (FAILED(data.SetCurrentOption(feature, option))) {
      std::fprintf(stderr, "qvhost: cannot set %s to %s\n", feature.c_str(), option.c_str());
      return 1;
    }
    std::printf("Set %s=%s\n", feature.c_str(), option.c_str());
  }
  HostSheet sheet;
  HWND dialog = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  PrintSummaries(data, sheet, dialog);
  // The menus are printed only if the input bins succeeded, but the window is destroyed either
  // way. The control objects are local to the functions called, so they are gone before their
  // parent window is.
  int result = PrintInputBins(data, sheet, dialog);
  if (result == 0) result = PrintMenus(data, sheet, dialog);
  DestroyWindow(dialog);
  return result;
}

}  // namespace

// The arguments are parsed before the sample data is opened. All settings are then checked before
// the first is written, so a bad one among several stops the command before any "Set" line
// appears.
int RunUiSummary(const Args& args) {
  SummaryOptions options;
  if (int status = Parse(args, options); status != kRun) return status;
  return RunOnSampleData([&](Qvpf::CDataMgr& data) {
    // Each setting the printer would not take stops the command first.
    if (std::string problem = CheckSettings(data, options.settings); !problem.empty()) {
      std::fprintf(stderr, "qvhost ui summary: %s\n", problem.c_str());
      return 1;
    }
    return ShowSummary(data, options);
  });
}

}  // namespace qvhost
