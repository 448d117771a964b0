// qvhost ui dialog NAME [--no-permission] [--set F=O]... [--type ITEM=TEXT]...
// [--click ITEM]... [--double-click ITEM]... [--watch] [--ok|--cancel]
// [--png FILE]: a feature dialog of the sample printer,
// made by the display factory and opened through the UI command that keeps
// the settings' backup (the job-type command for the secure-print and
// sample-print dialogs), run headless.  The dialog's controls are printed;
// each --set plays the user on the control bound to the feature (or, when
// the dialog shows none, sets the feature before the dialog opens), each
// --type types into an item's edit box and leaves it, each --click clicks an
// item's button, each --double-click double-clicks an item (a list box on
// its selected line), in the order given; then OK (the default) or Cancel.  A
// dialog that stays open after OK is printed again and cancelled.  Every
// message box is printed with the string id of its caption and its text
// (inserts filled in), then the dialog's result and the settings it changed.
// With --watch, each click is followed by the controls whose line changed.
// --png writes the dialog's raster (its window and every visible control, as
// drawn after the steps, before OK or Cancel) as a PNG file.
// A page of a property sheet (a "CTAB_" layout) is shown in a sheet of its
// own, its steps played on the page; OK and Cancel are the sheet's.
// Password and passcode boxes and settings are never printed in clear.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/library.h"
#include "platform/prsht.h"
#include "platform/user.h"
#include "platform/window.h"
#include "devmodel/device_model_mgr.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_sheet.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/display/dsp_tab.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvhost {
namespace {

// The sheet of the sample printer the dialog belongs to.
class DialogOwner : public Qvpf::CSystemUIInfo {
 public:
  DialogOwner(bool permission, HANDLE printer)
      : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) {
    permission_ = permission;
    printer_ = printer;
  }
};

// One step of the user, in the order given.
struct Step {
  enum Kind { kSet, kType, kClick, kDoubleClick } kind;
  std::string feature;  // kSet
  std::string option;   // kSet
  BoxEdit edit;         // kType
  std::string item;     // kClick
};

struct DialogOptions {
  std::string name;
  bool permission = true;
  bool ok = true;
  bool watch = false;
  std::vector<Step> steps;
  std::string png;
};

const CommandSpec kSpec = {"ui dialog", "NAME", "opens the dialog NAME of the sample's sheets and plays the steps given", {
    {"ok", 0, "", "ends the dialog with OK (the default)"},
    {"cancel", 0, "", "ends the dialog with Cancel"},
    {"watch", 0, "", "reports each change of the dialog's settings"},
    {"no-permission", 0, "", "as a user without the right to change the printer"},
    {"set", 'o', "FEATURE=OPTION", "chooses the option in the dialog's control of the feature (a step)"},
    {"type", 0, "CONTROL=TEXT", "types the text into the edit box (a step)"},
    {"click", 0, "CONTROL", "clicks the control (a step)"},
    {"double-click", 0, "CONTROL", "double-clicks the control (a step)"},
    {"png", 0, "FILE", "writes the dialog as a PNG image"}}};

int Parse(const Args& args, DialogOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  for (const ParsedItem& item : parsed.items) {
    if (item.name == "ok" || item.name == "cancel") {
      options.ok = item.name == "ok";
    } else if (item.name == "watch") {
      options.watch = true;
    } else if (item.name == "no-permission") {
      options.permission = false;
    } else if (item.name == "set") {
      const std::size_t equal = item.value.find('=');
      if (equal == 0 || equal == std::string::npos)
        return UsageError(kSpec, "--set wants FEATURE=OPTION, not \"" + item.value + "\"");
      options.steps.push_back({Step::kSet, item.value.substr(0, equal), item.value.substr(equal + 1), {}, {}});
    } else if (item.name == "type") {
      Step step{Step::kType, {}, {}, {}, {}};
      if (!ParseBoxEdit(item.value, false, step.edit))
        return UsageError(kSpec, "--type wants CONTROL=TEXT, not \"" + item.value + "\"");
      options.steps.push_back(step);
    } else if (item.name == "png") {
      options.png = item.value;
    } else if (item.name == "click") {
      options.steps.push_back({Step::kClick, {}, {}, {}, item.value});
    } else if (item.name == "double-click") {
      options.steps.push_back({Step::kDoubleClick, {}, {}, {}, item.value});
    } else if (options.name.empty()) {
      options.name = item.value;
    } else {
      return UsageError(kSpec, "one dialog NAME only, not also \"" + item.value + "\"");
    }
  }
  if (options.name.empty()) return UsageError(kSpec, "a dialog NAME is needed");
  return kRun;
}

// Secrets are never printed.
bool IsSecret(const std::string& feature) {
  if (feature == "MinDigitPasscode") return false;
  return feature.find("Password") != std::string::npos || feature.find("Passcode") != std::string::npos;
}

// The items of the dialog's layout by feature: the control id of each item.
std::multimap<std::string, DWORD> DialogControls(Qvpf::IDataMgr& data, const std::string& dialog) {
  std::multimap<std::string, DWORD> out;
  std::list<std::string> items;
  try {
    data.EnumLayout(dialog, items, true);
  } catch (const std::invalid_argument&) {
    return out;
  }
  for (const std::string& item : items) {
    std::string feature;
    try {
      if (!data.GetLayoutFeature(item, feature) || feature.empty()) continue;
    } catch (const std::invalid_argument&) {
      continue;
    }
    if (const DWORD id = LayoutItemId(data, item, "Resource")) out.emplace(feature, id);
  }
  return out;
}

// The sample driver's string library (as installed from the source tree),
// to name the captions' ids.
class StringIds {
 public:
  StringIds() {
    std::ifstream in(QV_SOURCE_DIR "/samples/qv-sample/qvs_str.dll", std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto file = plat::ResourceFile::Parse(json);
    if (file) strings_ = file->Strings();
  }
  std::string IdOf(const std::u16string& text) const {
    for (const auto& [id, value] : strings_) {
      if (value == text) return std::to_string(id);
    }
    return "-";
  }

 private:
  std::map<UINT, std::u16string> strings_;
};

void PrintNewBoxes(std::size_t& shown, const StringIds& ids) {
  const auto boxes = plat::MessageBoxes();
  for (; shown < boxes.size(); ++shown) {
    const auto& box = boxes[shown];
    std::printf("    message box %s \"%s\": \"%s\"\n", ids.IdOf(box.caption).c_str(), Narrow(box.caption).c_str(),
                Narrow(box.text).c_str());
  }
}

void PlayStep(HWND window, Qvpf::IDataMgr& data, const std::multimap<std::string, DWORD>& controls, const Step& step,
              std::size_t& shown, const StringIds& ids, bool watch) {
  if (step.kind == Step::kSet) {
    auto it = controls.find(step.feature);
    HWND control = it == controls.end() ? nullptr : GetDlgItem(window, static_cast<int>(it->second));
    const std::string shown_option = IsSecret(step.feature) ? "***" : step.option;
    if (!control) return;  // set before the dialog opened
    const std::string why = SetThroughControl(window, control, data, step.feature, step.option);
    if (why.empty()) {
      std::printf("    set %s=%s through control %u\n", step.feature.c_str(), shown_option.c_str(),
                  static_cast<unsigned>(it->second));
    } else {
      std::printf("    cannot set %s=%s: %s\n", step.feature.c_str(), shown_option.c_str(), why.c_str());
    }
  } else if (step.kind == Step::kType) {
    HWND box = GetDlgItem(window, static_cast<int>(LayoutItemId(data, step.edit.item, "Resource")));
    if (!box || !IsClass(box, u"Edit")) {
      std::printf("    cannot type into %s: the dialog shows no edit box for it\n", step.edit.item.c_str());
      return;
    }
    PlayBoxEdit(window, box, data, step.edit);
    shown = plat::MessageBoxes().size();  // PlayBoxEdit printed them
    return;
  } else if (step.kind == Step::kDoubleClick) {
    HWND control = GetDlgItem(window, static_cast<int>(LayoutItemId(data, step.item, "Resource")));
    if (!control) {
      std::printf("    cannot double-click %s: the dialog shows no window for it\n", step.item.c_str());
      return;
    }
    RECT target{};
    GetClientRect(control, &target);
    if (IsClass(control, u"ListBox")) {
      const LRESULT line = SendMessageW(control, LB_GETCURSEL, 0, 0);
      SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(std::max<LRESULT>(line, 0)),
                   reinterpret_cast<LPARAM>(&target));
    }
    std::printf("    double-click %s\n", step.item.c_str());
    plat::DoubleClick(control, POINT{(target.left + target.right) / 2, (target.top + target.bottom) / 2});
    plat::PumpMessages();
  } else {
    HWND button = GetDlgItem(window, static_cast<int>(LayoutItemId(data, step.item, "Resource")));
    if (!button || !IsClass(button, u"Button")) {
      std::printf("    cannot click %s: the dialog shows no button for it\n", step.item.c_str());
      return;
    }
    std::printf("    click %s\n", step.item.c_str());
    const std::vector<std::string> before = ControlLines(window);
    plat::Click(button);
    plat::PumpMessages();
    if (watch) {
      const std::vector<std::string> after = ControlLines(window);
      for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= before.size() || before[i] != after[i]) std::printf("      now:%s\n", after[i].c_str() + 3);
      }
    }
  }
  PrintNewBoxes(shown, ids);
}

// Presses OK or Cancel of the dialog, or of the sheet around a page.
void Press(HWND window, bool sheet, bool ok) {
  if (sheet) {
    SendMessageW(window, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
  } else {
    plat::Click(GetDlgItem(window, ok ? IDOK : IDCANCEL));
  }
  plat::PumpMessages();
}

void RunScript(HWND window, bool sheet, Qvpf::IDataMgr& data, const DialogOptions& options,
               const std::multimap<std::string, DWORD>& controls, const StringIds& ids) {
  HWND page = sheet ? reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0)) : window;
  if (!page) page = window;
  std::printf("  \"%s\"\n", Narrow(WindowText(window)).c_str());
  PrintControls(page);
  std::size_t shown = 0;
  PrintNewBoxes(shown, ids);
  for (const Step& step : options.steps) PlayStep(page, data, controls, step, shown, ids, options.watch);
  if (!options.png.empty()) {
    RECT client{};
    GetClientRect(page, &client);
    const bool written = WritePagePng(page, options.png);
    std::printf("    %s %s (%ld x %ld)\n", written ? "wrote" : "could not write", options.png.c_str(),
                static_cast<long>(client.right), static_cast<long>(client.bottom));
  }
  std::printf("    press %s\n", options.ok ? "OK" : "Cancel");
  Press(window, sheet, options.ok);
  PrintNewBoxes(shown, ids);
  if (!IsWindow(window) || !IsWindowVisible(window)) return;
  std::printf("  the dialog stays open:\n");
  PrintControls(page);
  std::printf("    press Cancel\n");
  Press(window, sheet, false);
  PrintNewBoxes(shown, ids);
}

// A page shown in a sheet of its own; the settings come back on Cancel.
int OpenPage(Qvpf::CDspPropPage& page, Qvpf::IDataMgr& data, HWND parent) {
  PROPSHEETPAGEW sheet_page{};
  page.FillPageTemplate(sheet_page);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(PROPSHEETHEADERW);
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = parent;
  header.hInstance = sheet_page.hInstance;
  header.pszCaption = page.GetTitle().c_str();
  header.nPages = 1;
  header.ppsp = &sheet_page;
  Qvpf::CUICmd_SettingsBackup backup(&data);
  backup.Execute();
  const int result = PropertySheetW(&header) > 0 ? IDOK : IDCANCEL;
  if (result == IDCANCEL) backup.Restore();
  backup.Discard();
  return result;
}

int ShowDialog(Qvpf::CDataMgr& data, const DialogOptions& options) {
  Qvpf::InstallFeatureDialogs();
  Qvpf::IDeviceModelMgr* manager = data.GetDeviceModelMgr();
  DialogOwner owner(options.permission, manager ? manager->GetPrinterHandle() : nullptr);
  const auto controls = DialogControls(data, options.name);
  for (const Step& step : options.steps) {
    if (step.kind != Step::kSet || controls.count(step.feature)) continue;
    const HRESULT hr = data.SetCurrentOption(step.feature, step.option);
    std::printf("set %s=%s before opening: %s\n", step.feature.c_str(),
                IsSecret(step.feature) ? "***" : step.option.c_str(), hr == S_OK ? "done" : "refused");
  }
  Qvpf::CDspCreator creator;
  std::unique_ptr<Qvpf::CDspDlg> dialog = creator.CreateDialog(&owner, &data, options.permission, options.name);
  std::unique_ptr<Qvpf::CDspPropPage> page;
  if (!dialog) page = creator.CreatePropPage(&owner, &data, options.permission, options.name);
  if (!dialog && !page) {
    std::printf("Dialog %s: the layout has no such dialog\n", options.name.c_str());
    return 1;
  }
  HWND parent = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  if (dialog) dialog->SetParentWindow(parent);
  const auto before = data.GetCurrentSettings();
  const StringIds ids;
  plat::ClearMessageBoxes();
  std::printf("%s %s\n", dialog ? "Dialog" : "Page", options.name.c_str());
  const bool sheet = page != nullptr;
  plat::QueueDialogScript([&](HWND window) { RunScript(window, sheet, data, options, controls, ids); });
  int result = 0;
  if (page) {
    result = OpenPage(*page, data, parent);
  } else {
    std::unique_ptr<Qvpf::CUICommand> command;
    if (options.name == "DLG_D002_SecurePrint" || options.name == "DLG_D003_SamplePrint") {
      command = std::make_unique<Qvpf::CUICmd_OpenDlg_JobType>(dialog.get(), &data, options.name);
    } else if (options.name == "DLG_D075_EnterURL") {
      command = std::make_unique<Qvpf::CUICmd_OpenDlg_SpecifyURL>(dialog.get(), &data);
    } else {
      command = std::make_unique<Qvpf::CUICmd_OpenDlg>(dialog.get(), &data);
    }
    result = command->Execute();
  }
  page.reset();
  dialog.reset();
  DestroyWindow(parent);
  std::printf("Result: %s\n", result == IDOK ? "OK" : result == IDCANCEL ? "Cancel" : "failed");
  const auto after = data.GetCurrentSettings();
  std::printf("Settings changed:\n");
  int changed = 0;
  for (const auto& [feature, value] : *after) {
    auto old = before->find(feature);
    const std::string previous = old == before->end() ? "(none)" : old->second;
    if (previous == value) continue;
    if (IsSecret(feature)) {
      std::printf("  %s: (changed, not shown)\n", feature.c_str());
    } else {
      std::printf("  %s: %s -> %s\n", feature.c_str(), previous.c_str(), value.c_str());
    }
    ++changed;
  }
  if (changed == 0) std::printf("  (none)\n");
  return 0;
}

}  // namespace

int RunUiDialog(const Args& args) {
  DialogOptions options;
  if (int status = Parse(args, options); status != kRun) return status;
  return RunOnSampleData([&](Qvpf::CDataMgr& data) { return ShowDialog(data, options); });
}

}  // namespace qvhost
