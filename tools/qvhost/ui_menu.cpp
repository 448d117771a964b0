// qvhost ui menu NAME [--no-permission] [--choose ID]: a layout menu of the
// sample printer as a push button shows it below itself, built by the
// plug-in's menu classes over the printer's description, device model,
// layout, constraints and string library.  Every line is printed with its
// command id, text, state and sub-menu; --choose runs the line of that id
// (as if the user picked it) and prints the settings that changed.
// --no-permission plays a document sheet that may not change settings.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "devmodel/device_model_mgr.h"
#include "platform/menu.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/controls/menus.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvhost {
namespace {

// The sheet's owner: a document sheet with or without permission.
class HostSheet : public Qvpf::CSystemUIInfo {
 public:
  // The base gets null for its first three arguments; the permission is stored afterwards, in the
  // constructor's body, because it is not a base argument.
  explicit HostSheet(bool permission) : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) {
    permission_ = permission;
  }
};

// Each flag adds its word with a leading space, and substr(1) drops the first one: checked and
// grey together give "checked grey". "enabled" stands for neither flag being set, so a line that
// is only checked reads "checked".
std::string StateText(UINT type, UINT state) {
  if (type & MFT_SEPARATOR) return "separator";
  std::string text;
  if (state & MFS_CHECKED) text += " checked";
  if (state & MFS_GRAYED) text += " grey";
  return text.empty() ? "enabled" : text.substr(1);
}

// Sub-menus are printed by recursion directly below the line that opens them. The indent is 2 *
// depth + 2 spaces: 2 at the top level, 4 one level down.
void PrintLines(const std::vector<plat::MenuLine>& lines, int depth) {
  for (const auto& line : lines) {
    const std::string indent(2 * static_cast<std::size_t>(depth) + 2, ' ');
    if (line.type & MFT_SEPARATOR) {
      std::printf("%s%3u  ----  (separator)\n", indent.c_str(), line.id);
      continue;
    }
    std::printf("%s%3u  \"%s\"  (%s)%s\n", indent.c_str(), line.id, Narrow(line.text).c_str(),
                StateText(line.type, line.state).c_str(), line.popup ? "  submenu:" : "");
    if (line.popup) PrintLines(line.sub, depth + 1);
  }
}

struct MenuOptions {
  std::string name;
  bool permission = true;
  // 0 means that no line is chosen, so --choose 0 acts as if the option were absent.
  UINT choose = 0;
};

const CommandSpec kSpec = {"ui menu", "NAME", "shows the menu NAME of the sample's sheets and chooses in it", {
    {"no-permission", 0, "", "as a user without the right to change the printer"},
    {"choose", 0, "ID", "chooses the item with the command ID"}}};

// Skips args[0], so the list must not be empty. The options are complete only when kRun is
// returned.
int Parse(const Args& args, MenuOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  options.permission = !parsed.Has("no-permission");
  if (parsed.Has("choose")) {
    const std::string id = parsed.Value("choose");
    // Letting through digits only, and at most five of them, keeps signs and blanks from atoi and
    // the value at 99999 or less, which fits an int.
    if (id.empty() || id.size() > 5 || id.find_first_not_of("0123456789") != std::string::npos)
      return UsageError(kSpec, "--choose takes a command ID (a number up to 5 digits), not \"" + id + "\"");
    options.choose = static_cast<UINT>(std::atoi(id.c_str()));
  }
  const std::vector<std::string> names = parsed.Operands();
  if (names.size() != 1) return UsageError(kSpec, names.empty() ? "a menu NAME is needed" : "one menu NAME only");
  options.name = names[0];
  return kRun;
}

// Returns 1 only when the menu cannot be made; a line that cannot be chosen is reported but still
// gives 0.
int ShowMenu(Qvpf::IDataMgr& data, const MenuOptions& options) {
  HostSheet sheet(options.permission);
  HWND dialog = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND button = CreateWindowExW(0, u"Button", u"Select", WS_CHILD | WS_VISIBLE, 10, 10, 160, 24, dialog, nullptr,
                                nullptr, nullptr);
  Qvpf::CCtrCreator creator(&sheet, &data);
  std::unique_ptr<Qvpf::CMenuEntry> entry = creator.CreateMenu(dialog, Qvpf::kTypeMenu, options.name, 1);
  // The cast gives null both for an empty entry and for an entry of another class. The entry keeps
  // ownership, so menu must not be used after the reset below.
  auto* menu = dynamic_cast<Qvpf::CMenu*>(entry.get());
  int result = 0;
  if (!menu) {
    std::printf("Menu %s: the layout has no such menu; nothing opens\n", options.name.c_str());
    result = 1;
  } else {
    // Read before the menu runs, as the base for the comparison after the choice.
    const auto before = data.GetCurrentSettings();
    // The answer has to be queued before ShowBelow opens the menu that takes it.
    plat::QueuePopupMenuAnswers({options.choose});
    const bool handled = menu->ShowBelow(button);
    const auto records = plat::PopupMenus();
    std::printf("Menu %s (%s)%s\n", options.name.c_str(), Narrow(menu->GetMenuText()).c_str(),
                options.permission ? "" : ", no permission to change settings");
    if (!records.empty()) PrintLines(records.back().lines, 0);
    if (options.choose != 0) {
      // Taken from the menu's own record rather than from the option, so a choice that did not
      // happen shows as 0.
      const UINT chosen = records.empty() ? 0 : records.back().chosen;
      if (chosen == 0) {
        std::printf("Line %u cannot be chosen\n", options.choose);
      } else {
        std::printf("Line %u chosen%s\n", chosen, handled ? "" : " (no entry handled it)");
        const auto after = data.GetCurrentSettings();
        int changed = 0;
        // Walks the settings as they are after the choice; a feature that was not there before
        // prints as "(none) -> value".
        for (const auto& [feature, value] : *after) {
          auto old = before->find(feature);
          const std::string previous = old == before->end() ? "(none)" : old->second;
          if (previous == value) continue;
          std::printf("  %s: %s -> %s\n", feature.c_str(), previous.c_str(), value.c_str());
          ++changed;
        }
        if (changed == 0) std::printf("  (no setting changed)\n");
      }
    }
  }
  // The menu entry goes before the dialog it was created on; destroying the dialog also destroys
  // its child button.
  entry.reset();
  DestroyWindow(dialog);
  return result;
}

}  // namespace

int RunUiMenu(const Args& args) {
  MenuOptions options;
  // Usage errors and help return here, before any sample data is set up.
  if (int status = Parse(args, options); status != kRun) return status;
  return RunOnSampleData([&](Qvpf::CDataMgr& data) { return ShowMenu(data, options); });
}

}  // namespace qvhost
