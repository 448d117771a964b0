// qvhost ui special-pages: the special pages of the sample printer's document
// settings, edited as the special-pages tab and its Add dialogs edit them.
//
//   qvhost ui special-pages [--dialog] [--set Feature=Option]... [STEP]... [--check] [--lists]
//
// The steps run in order on the list of the document being edited:
//   covers              the covers from "CoverOptions" and the cover settings
//   inserts PAGES       inserts after (or before) the pages of the page list
//   exceptions PAGES    exception ranges of the page list
//   delete N            deletes row N (counted from 1)
//   undo                undoes the last step
// --set sets a setting before the steps (and between them, where it stands).
// After each step the rows are printed (position, kind, paper) and the
// summary block is stored in "SpecialPagesSummary"; at the end the stored
// block's records are printed decoded, and the block is kept in the user's
// printing preferences for the next print.  --check then runs the special-pages
// constraint checker and prints the flags that read "True"; --lists prints
// the checker's lists of allowed values.
//
// With --dialog, covers, inserts and exceptions go through the Add dialogs as
// the list's buttons open them: the dialog starts from its defaults, the
// cover choice (the "CoverOptions" the settings hold) is made in its combo
// box, the page list is typed into its box, then OK; each message box is
// printed, and a dialog that stays open is cancelled.  The dialog stores the
// block itself.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/layout_handler.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_devmode.h"
#include "tools/qvhost/ui_sheet.h"
#include "tools/qvhost/ui_special_pages.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/sheet/system_ui_info.h"
#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_constraint_mgr.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_summary_block.h"

namespace qvhost {
namespace {

using Qvpf::CSP_ListViewDisplayInfo;

struct Step {
  std::string name;
  std::string argument;
};

struct Request {
  std::vector<Step> steps;  // "--set" steps carry "Feature=Option"
  bool check = false;
  bool lists = false;
  bool dialog = false;
};

const CommandSpec kSpec = {
    "ui special-pages", "[covers | inserts PAGES | exceptions PAGES | delete ROW | undo]...",
    "edits the special pages of the document settings with the steps given, in order", {
        SetOption("sets the feature to the option (a step)"),
        {"check", 0, "", "checks the special pages against the settings"},
        {"lists", 0, "", "shows the lists of the special pages' dialogs"},
        {"dialog", 0, "", "plays the steps through the dialogs"}}};

int ParseRequest(const Args& args, Request& request) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  const std::vector<ParsedItem>& items = parsed.items;
  const std::vector<std::string> steps = {"covers", "inserts", "exceptions", "delete", "undo"};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ParsedItem& item = items[i];
    if (item.name == "check") {
      request.check = true;
    } else if (item.name == "lists") {
      request.lists = true;
    } else if (item.name == "dialog") {
      request.dialog = true;
    } else if (item.name == "set") {
      if (item.value.find('=') == std::string::npos)
        return UsageError(kSpec, "--set wants FEATURE=OPTION, not \"" + item.value + "\"");
      request.steps.push_back({"--set", item.value});
    } else if (item.value == "inserts" || item.value == "exceptions" || item.value == "delete") {
      if (i + 1 >= items.size() || !items[i + 1].name.empty())
        return UsageError(kSpec, item.value + " wants an argument");
      request.steps.push_back({item.value, items[++i].value});
    } else if (item.value == "covers" || item.value == "undo") {
      request.steps.push_back({item.value, ""});
    } else {
      return UsageError(kSpec, "\"" + item.value + "\" is no step" + DidYouMean(item.value, steps));
    }
  }
  return kRun;
}

void PrintRows(CSP_ListViewDisplayInfo& model, Qvpf::IDataMgr& data) {
  const auto& elements = model.Elements();
  std::printf("  %zu row%s\n", elements.size(), elements.size() == 1 ? "" : "s");
  int row = 1;
  for (const auto& element : elements) {
    std::printf("  %3d  %-12s  %-10s  %s\n", row++, Narrow(element->GetPositionText(data)).c_str(),
                Narrow(element->GetKindText(data)).c_str(), Narrow(element->GetPaperText(data)).c_str());
  }
}

void StoreBlock(CSP_ListViewDisplayInfo& model, Qvpf::IDataMgr& data) {
  uint32_t size = 0;
  const BYTE* block = model.BuildSummaryBlock(size);
  if (FAILED(data.SetCurrentValue("SpecialPagesSummary", block, size)))
    std::printf("  (the summary block could not be stored)\n");
}

// The special pages edited stay for the next print, as the sheet's OK keeps
// them: the summary block in the user's printing preferences.
void StoreForNextPrint(HANDLE printer, Qvpf::IDataMgr& data) {
  std::vector<BYTE> block(Qvpf::kSPSummaryBlockSize, 0);
  DWORD size = static_cast<DWORD>(block.size());
  std::string error;
  if (FAILED(data.GetCurrentValue("SpecialPagesSummary", block.data(), &size))) {
    std::printf("Not stored: the summary block cannot be read\n");
  } else if (block.resize(size); StoreUserValue(printer, "SpecialPagesSummary", block, &error)) {
    std::printf("Stored: the special pages in the user's printing preferences\n");
  } else {
    std::printf("Not stored: %s\n", error.c_str());
  }
}

void PrintRecords(Qvpf::IDataMgr& data, const Qvpf::SPCodeTables& tables) {
  std::vector<BYTE> block(Qvpf::kSPSummaryBlockSize, 0);
  DWORD size = static_cast<DWORD>(block.size());
  if (FAILED(data.GetCurrentValue("SpecialPagesSummary", block.data(), &size))) {
    std::printf("\nSpecialPagesSummary: not stored\n");
    return;
  }
  Qvpf::SPSummaryEntryList list;
  const uint32_t count = Qvpf::ParseSPSummaryBlock(list, block.data(), size);
  std::printf("\nSpecialPagesSummary (%u bytes): %u record%s\n", static_cast<unsigned>(size), count,
              count == 1 ? "" : "s");
  auto byte = [](const std::map<int, std::string>& table, int code) {
    const std::string keyword = Qvpf::KeywordOfByteCode(table, code);
    return std::to_string(code) + (keyword.empty() ? "" : " " + keyword);
  };
  for (const auto& e : list.entries) {
    if (e.type == Qvpf::kSPRecordEnd) break;
    const auto& p = e.paper;
    const std::string size_text =
        std::to_string(p.paper_size) + " " + Qvpf::KeywordOfWordCode(tables.paper_size, p.paper_size);
    const std::string paper = "size " + size_text + ", colour " + byte(tables.paper_color, p.paper_color) + ", type " +
                              byte(tables.paper_type, p.paper_type) + ", units " + byte(tables.units, p.units) +
                              ", custom " + std::to_string(p.custom_width) + " x " + std::to_string(p.custom_length);
    switch (e.type) {
      case Qvpf::kSPRecordFrontCover:
      case Qvpf::kSPRecordBackCover:
        std::printf("  %s cover: option %s, printing %s, inserter %s, %s\n",
                    e.type == Qvpf::kSPRecordFrontCover ? "front" : "back",
                    byte(tables.cover_options, e.cover_option).c_str(),
                    byte(tables.printing_options, e.printing_option).c_str(), byte(tables.inserter, p.inserter).c_str(),
                    paper.c_str());
        break;
      case Qvpf::kSPRecordInsert:
        std::printf("  insert: %s page %u, %u sheet%s, inserter %s, %s\n",
                    byte(tables.insert_options, e.insert_option).c_str(), e.page, e.sheets, e.sheets == 1 ? "" : "s",
                    byte(tables.inserter, p.inserter).c_str(), paper.c_str());
        break;
      default:
        std::printf("  exception: pages %u-%u, duplex %s, %s\n", e.first_page, e.last_page,
                    byte(tables.duplex, e.duplex).c_str(), paper.c_str());
        break;
    }
  }
}

// The sheet of the user, who may change the settings.
class EditingOwner : public Qvpf::CSystemUIInfo {
 public:
  EditingOwner() : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) { permission_ = true; }
};

// Opens the Add dialog of a step as the list's buttons do (edit mode, then
// 0), plays the user on it and presses OK; 0 when it closed with OK.
int RunDialogStep(const Step& step, CSP_ListViewDisplayInfo& model, Qvpf::IDataMgr& data) {
  struct Target {
    const char* dialog;
    int mode;
    const char* box;
  };
  const Target target = step.name == "covers" ? Target{"DLG_D035_AddCovers", Qvpf::kSPOpCovers, nullptr}
                        : step.name == "inserts"
                            ? Target{"DLG_D036_AddInserts", Qvpf::kSPOpInserts, "EDT_D036_InsertPages"}
                            : Target{"DLG_D037_AddExceptions", Qvpf::kSPOpExceptions, "EDT_D037_ExceptionPages"};
  Qvpf::InstallFeatureDialogs();
  EditingOwner owner;
  std::unique_ptr<Qvpf::CDspDlg> dialog = Qvpf::CDspCreator().CreateDialog(&owner, &data, true, target.dialog);
  if (!dialog) {
    std::printf("  the layout has no dialog %s\n", target.dialog);
    return 1;
  }
  HWND parent = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  dialog->SetParentWindow(parent);
  // The cover choice the settings hold is the one made in the dialog.
  std::string covers;
  if (FAILED(data.GetCurrentOption("CoverOptions", covers))) covers.clear();
  plat::ClearMessageBoxes();
  std::size_t shown = 0;
  auto print_boxes = [&] {
    const auto boxes = plat::MessageBoxes();
    for (; shown < boxes.size(); ++shown) {
      std::printf("    message box \"%s\": \"%s\"\n", Narrow(boxes[shown].caption).c_str(),
                  Narrow(boxes[shown].text).c_str());
    }
  };
  model.SetEditMode(target.mode);
  plat::QueueDialogScript([&](HWND window) {
    std::printf("  dialog %s \"%s\"\n", target.dialog, Narrow(WindowText(window)).c_str());
    if (!target.box && !covers.empty()) {
      HWND combo = GetDlgItem(window, static_cast<int>(LayoutItemId(data, "CMB_D035_CoverOptions", "Resource")));
      const std::string why = combo ? SetThroughControl(window, combo, data, "CoverOptions", covers) : "no combo box";
      std::printf("    choose CoverOptions=%s%s%s\n", covers.c_str(), why.empty() ? "" : ": ", why.c_str());
    }
    if (target.box) {
      HWND box = GetDlgItem(window, static_cast<int>(LayoutItemId(data, target.box, "Resource")));
      if (box) PlayBoxEdit(window, box, data, BoxEdit{false, target.box, step.argument});
      shown = plat::MessageBoxes().size();
    }
    std::printf("    press OK\n");
    plat::Click(GetDlgItem(window, IDOK));
    plat::PumpMessages();
    print_boxes();
    if (!IsWindowVisible(window)) return;
    std::printf("    the dialog stays open: press Cancel\n");
    plat::Click(GetDlgItem(window, IDCANCEL));
    plat::PumpMessages();
    print_boxes();
  });
  const INT_PTR result = dialog->Open();
  model.SetEditMode(0);
  dialog.reset();
  DestroyWindow(parent);
  if (result != IDOK) return 1;
  model.SetLastOperation(target.mode);
  return 0;
}

// Runs one step and says what it did.
void RunStep(const Step& step, CSP_ListViewDisplayInfo& model, Qvpf::IDataMgr& data, bool through_dialogs) {
  auto set = [&](const std::string& feature, const std::string& option) {
    if (FAILED(data.SetCurrentOption(feature, option)))
      std::fprintf(stderr, "qvhost: %s=%s is not an option of the printer\n", feature.c_str(), option.c_str());
  };
  if (step.name == "--set") {
    const auto equals = step.argument.find('=');
    set(step.argument.substr(0, equals), step.argument.substr(equals + 1));
    return;
  }
  int result = 0;
  std::printf("\n%s%s%s:", step.name.c_str(), step.argument.empty() ? "" : " ", step.argument.c_str());
  const bool dialog_step =
      through_dialogs && (step.name == "covers" || step.name == "inserts" || step.name == "exceptions");
  if (dialog_step) {
    std::printf("\n");
    result = RunDialogStep(step, model, data);
    std::printf("%s", step.name.c_str());
  } else if (step.name == "covers") {
    model.SetEditMode(Qvpf::kSPOpCovers);
    result = model.ApplyCovers(data);
    model.SetLastOperation(Qvpf::kSPOpCovers);
  } else if (step.name == "inserts") {
    set("InsertPages", step.argument);
    model.SetEditMode(Qvpf::kSPOpInserts);
    result = model.AddInserts(data);
    if (result == 0) model.SetLastOperation(Qvpf::kSPOpInserts);
  } else if (step.name == "exceptions") {
    set("ExceptionPages", step.argument);
    model.SetEditMode(Qvpf::kSPOpExceptions);
    result = model.AddExceptions(data);
    if (result == 0) model.SetLastOperation(Qvpf::kSPOpExceptions);
  } else if (step.name == "delete") {
    const long row = std::strtol(step.argument.c_str(), nullptr, 10);
    auto& elements = model.Elements();
    for (auto& element : elements) element->SetSelectionState(0);
    if (row >= 1 && static_cast<std::size_t>(row) <= elements.size()) {
      elements[static_cast<std::size_t>(row - 1)]->SetSelectionState(Qvpf::kSPSelected);
      model.SetFocusedRow(static_cast<int>(row - 1));
    }
    result = model.DeleteSelectedAndSync(data) ? 0 : 1;
    if (result == 0) model.SetLastOperation(Qvpf::kSPOpDeleted);
  } else {
    result = model.CanUndo(data) && model.Undo(data) ? 0 : 1;
    if (result == 0) model.SetLastOperation(Qvpf::kSPOpUndone);
  }
  model.SetEditMode(0);
  std::printf(" %s (%d)\n", result == 0 ? "done" : "refused", result);
  PrintRows(model, data);
  // The dialogs store the block themselves.
  if (!dialog_step) StoreBlock(model, data);
}

void PrintCheck(Qvpf::IDataMgr& data, bool lists) {
  Qvpf::CSPConstraintMgr::GetInstance()->Update(data);
  Qvpf::CSPConstraintChecker checker(data);
  checker.CheckAll();
  std::printf("\nSpecial-pages flags that read \"True\":\n");
  int raised = 0;
  for (const auto& flag : Qvpf::CSPConstraintChecker::FlagNames()) {
    std::string value;
    if (SUCCEEDED(data.GetCurrentOption(flag, value)) && value == "True") {
      std::printf("  %s\n", flag.c_str());
      ++raised;
    }
  }
  if (raised == 0) std::printf("  (none)\n");
  if (!lists) return;
  std::printf("\nAllowed values:\n");
  for (const auto& [macro, values] : checker.AllowedValues()) {
    std::string text;
    for (const auto& value : values) text += (text.empty() ? "" : ", ") + value;
    std::printf("  %s: %s\n", macro.c_str(), values.empty() ? "(empty)" : text.c_str());
  }
}

}  // namespace

int RunSpecialPages(const Args& args) {
  struct Request request;  // "struct": the devmode helpers name a function Request
  if (int status = ParseRequest(args, request); status != kRun) return status;
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  int status = 0;
  try {
    IPrintCoreHelperUni* core = nullptr;
    {
      Qvpf::CDeviceModelMgr manager;
      const SampleModel sample_model = BindSampleModel(printer, manager);
      core = sample_model.core;
      Qvpf::CDeviceDescription_PlugIn* description = sample_model.description;
      const std::u16string& folder = sample_model.folder;
      std::unique_ptr<Qvpf::CCstHandler> handler;
      if (SUCCEEDED(manager.Initialize(true))) handler = Qvpf::CCstHandler::Create(description, &manager);
      if (!handler) {
        std::fprintf(stderr, "qvhost: the device-model manager does not initialise\n");
        status = 1;
      } else {
        Qvpf::CResourceHandler resources(folder);
        Qvpf::CDataMgr data(&manager, handler.get(), nullptr);
        data.SetResourceHandler(&resources);
        // The dialogs find their items through the layout.
        Qvpf::CLayoutHandler layout;
        layout.Initialize(description, &manager);
        data.SetLayoutHandler(&layout);
        CSP_ListViewDisplayInfo& model = *Qvpf::GetSPDisplayInfo(Qvpf::GetSPDisplayInfoMap(), 0);
        model.LoadFromSummary(data);
        std::printf("Special pages of \"%s\"\n", Narrow(sample.printer_name).c_str());
        for (const auto& step : request.steps) RunStep(step, model, data, request.dialog);
        if (!request.steps.empty()) StoreForNextPrint(printer, data);
        Qvpf::SPCodeTables tables;
        Qvpf::LoadSPOptionCodes(data, tables);
        PrintRecords(data, tables);
        if (request.check || request.lists) PrintCheck(data, request.lists);
        Qvpf::GetSPDisplayInfoMap().clear();
      }
    }
    if (core) core->Release();
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
    status = 1;
  }
  ClosePrinter(printer);
  return status;
}

}  // namespace qvhost
