// qvhost ui controls [LAYOUT]: the control the factory builds for every item
// of the sample printer's layouts (the tabs of both sheets and the dialogs
// their items' features open), or of one layout (a dialog's too): the class,
// the catalogue step or the layout type code that chose it, and its
// construction values.

#include <cstdio>
#include <list>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/data_mgr.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/dialogcontrols/dialog_factory.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvhost {
namespace {

// The sheet handed to the factory as the owner of the controls. PrintLayout makes a new one for
// each layout, and it is of the document kind even when the layout is a tab of DEVPROP.
class HostSheet : public Qvpf::CSystemUIInfo {
 public:
  HostSheet() : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) {}
};

// Turns the std::invalid_argument that EnumLayout may throw into an empty list, so PrintLayout
// shows "(no items)" both for a refused name and for a layout without items. Other exceptions pass
// through.
std::list<std::string> Items(Qvpf::IDataMgr& data, const std::string& layout) {
  std::list<std::string> items;
  try {
    data.EnumLayout(layout, items, true);
  } catch (const std::invalid_argument&) {
    // Discards items added before the throw, so a partial list is never shown.
    items.clear();
  }
  return items;
}

// The dialog an item's feature opens ("*Action:" OpenDialog <layout>).
std::string DialogOf(Qvpf::IDataMgr& data, const std::string& item) {
  try {
    std::string feature;
    std::vector<std::string> action;
    // The order of the tests matters: the feature name is used only once the item has given one,
    // and the size is checked before indexing. An action of {"OpenDialog", "DLG_D029_About"}
    // yields "DLG_D029_About"; {"OpenDialog"} alone yields an empty string.
    if (data.GetLayoutFeature(item, feature) && data.GetFeatureAttribute(feature, "*Action:", action) == S_OK &&
        action.size() >= 2 && action[0] == "OpenDialog") {
      return action[1];
    }
  } catch (const std::invalid_argument&) {
  }
  // Reached both when a test above fails and after a swallowed exception; callers take the empty
  // string as "opens no dialog".
  return {};
}

// With a null dialogs pointer the layout is only printed, and the dialogs its items open are not
// looked up.
void PrintLayout(Qvpf::IDataMgr& data, const std::string& layout, std::vector<std::string>* dialogs) {
  HostSheet sheet;
  std::printf("Layout %s\n", layout.c_str());
  const std::list<std::string> items = Items(data, layout);
  if (items.empty()) std::printf("  (no items)\n");
  for (const std::string& item : items) {
    const Qvpf::ControlRequest request{&sheet, &data, item, nullptr, layout, nullptr};
    // Made anew for each item, so nothing from the previous item's choice can show up in this
    // one's line.
    Qvpf::FactoryChoice choice;
    const auto control = Qvpf::CreateDialogControl(request, &choice);
    // Tested in this order: an item outside the layout shows neither number, a catalogue row shows
    // its step, and only without a row is the layout's type code shown, as in "type 5" for a
    // typeCode of 5.
    std::string chosen = !choice.inLayout ? "not in the layout"
                         : choice.row     ? "step " + std::to_string(choice.step)
                                          : "type " + std::to_string(choice.typeCode);
    // The factory may return no control; the line is still printed, with "(none)" as the class, so
    // the reason for the choice stays visible.
    std::printf("  %-40s %-44s %s", item.c_str(), control ? Qvpf::ControlClassName(*control).c_str() : "(none)",
                chosen.c_str());
    // An empty construction string starts with its terminator, so no empty brackets are printed.
    if (choice.row && choice.row->construction[0]) std::printf("  [%s]", choice.row->construction);
    std::printf("\n");
    if (dialogs) {
      const std::string dialog = DialogOf(data, item);
      if (!dialog.empty()) dialogs->push_back(dialog);
    }
  }
}

int ShowControls(Qvpf::IDataMgr& data, const std::string& only) {
  // A named layout is printed alone, without following its dialogs, and the status is 0 even if it
  // has no items.
  if (!only.empty()) {
    PrintLayout(data, only, nullptr);
    return 0;
  }
  std::vector<std::string> dialogs;
  // The tabs of both sheets are printed before any dialog.
  for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
    std::list<std::string> tabs;
    data.EnumTopLevels(sheet, tabs);
    for (const std::string& tab : tabs) PrintLayout(data, tab, &dialogs);
  }
  std::set<std::string> shown;
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    // insert reports false for a name already in the set, so a dialog opened by several items is
    // listed once, and two dialogs that open each other do not repeat forever.
    if (!shown.insert(dialogs[i]).second) continue;
    PrintLayout(data, dialogs[i], &dialogs);
  }
  return 0;
}

}  // namespace

int RunUiControls(const Args& args) {
  static const CommandSpec kSpec = {"ui controls", "[LAYOUT]",
                                    "lists the controls of the sample's sheets, or of the one LAYOUT", {}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  const std::vector<std::string> layouts = parsed.Operands();
  if (layouts.size() > 1) return UsageError(kSpec, "one LAYOUT at most");
  // No operand becomes the empty string, which ShowControls reads as "all layouts".
  const std::string only = layouts.empty() ? std::string() : layouts[0];
  return RunOnSampleData([&](Qvpf::CDataMgr& data) { return ShowControls(data, only); });
}

}  // namespace qvhost
