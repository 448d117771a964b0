// qvhost ui forms [list | save NAME W L [--shared] | delete NAME]... [--png FILE]:
// the custom form dialog of the sample printer run headless.  Each verb is
// played on the dialog's controls as a user would, in the order given: save
// ticks "add" when it is off, sets "share" as asked, types the name and the
// size (W and L in tenths of a millimetre) and presses Save; delete selects
// the form in the list, presses Delete and answers Yes.  Every message box
// is printed and the list's rows after each verb; then with --png the
// preview rectangle as the control painted it, the dialog is cancelled and
// both stores are printed.
//
// The spooler and the registry stand-ins live in memory, so the host keeps
// both stores between runs in its drive folder (forms-personal.tsv and
// forms-shared.tsv in C:\ProgramData\qvhost, registry_file.h; the shared
// forms pass through a scratch key of the host's own).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "features/form.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/registry_file.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_sheet.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"

namespace qvhost {
namespace {

constexpr char16_t kPersonalFile[] = u"C:\\ProgramData\\qvhost\\forms-personal.tsv";
constexpr char16_t kSharedFile[] = u"C:\\ProgramData\\qvhost\\forms-shared.tsv";
constexpr char16_t kSharedScratchKey[] = u"Software\\qvhost\\SharedForms";
constexpr char kDialog[] = "DLG_D052_CustomForm";

struct Verb {
  std::string kind;  // "list", "save", "delete"
  std::u16string name;
  int width = 0;
  int length = 0;
  bool shared = false;
};

// After a successful Parse, verbs holds at least one entry, in the order typed. An empty png means
// that no image is wanted.
struct FormsOptions {
  std::vector<Verb> verbs;
  std::string png;
};

// Takes plain digits alone, so a sign or a decimal point is refused. The six-character limit comes
// before std::stoi and keeps it from overflowing; the last test turns away zero, so "000000" fails
// and "002100" gives 2100.
bool ParseSize(const std::string& text, int& value) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return value > 0;
}

const CommandSpec kSpec = {
    "ui forms", "[list | save NAME W L [--shared] | delete NAME]...",
    "lists, saves and deletes the printer's forms, in the order given (default list)", {
        {"shared", 0, "", "after save: saves the form for every user of the printer"},
        {"png", 0, "FILE", "writes the forms dialog as a PNG image"}},
    "W and L are the form's width and length in tenths of a millimetre (1 to 999999)."};

// Returns kRun, or else the status that the command must end with. args[0] is skipped, so args
// must not be empty. Operands (items with an empty name) and options are walked in one list
// because --shared gets its meaning from its place.
int Parse(const Args& args, FormsOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  const std::vector<ParsedItem>& items = parsed.items;
  // The operands after a verb, when the next `count` items are operands.
  auto operands = [&](std::size_t i, std::size_t count) {
    for (std::size_t k = 1; k <= count; ++k)
      if (i + k >= items.size() || !items[i + k].name.empty()) return false;
    return true;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ParsedItem& item = items[i];
    if (item.name == "png") {
      if (!options.png.empty()) return UsageError(kSpec, "--png is given once");
      options.png = item.value;
    } else if (item.name == "shared") {
      // The item just before must be an operand and the last verb a save: "save A 2100 2970
      // --shared" passes, but with --png FILE in between, or after a first --shared, the option is
      // refused.
      if (i == 0 || options.verbs.empty() || options.verbs.back().kind != "save" || !items[i - 1].name.empty())
        return UsageError(kSpec, "--shared follows a \"save NAME W L\"");
      options.verbs.back().shared = true;
    } else if (item.value == "list") {
      options.verbs.push_back(Verb{"list", {}, 0, 0, false});
    } else if (item.value == "save") {
      if (!operands(i, 3)) return UsageError(kSpec, "save wants NAME W L");
      Verb verb{"save", plat::ToUtf16(items[i + 1].value), 0, 0, false};
      if (!ParseSize(items[i + 2].value, verb.width) || !ParseSize(items[i + 3].value, verb.length))
        return UsageError(kSpec, "save " + items[i + 1].value + ": W and L are numbers from 1 to 999999, not \"" +
                                     items[i + 2].value + "\" and \"" + items[i + 3].value + "\"");
      // Steps over the operands so that the loop does not take them for verbs. A form can
      // therefore be called "list": in "save list 100 200" the second word is read as a name.
      i += 3;
      options.verbs.push_back(verb);
    } else if (item.value == "delete") {
      if (!operands(i, 1)) return UsageError(kSpec, "delete wants NAME");
      options.verbs.push_back(Verb{"delete", plat::ToUtf16(items[i + 1].value), 0, 0, false});
      ++i;
    } else {
      return UsageError(kSpec, "unknown verb \"" + item.value + "\"" +
                                   DidYouMean(item.value, {"list", "save", "delete"}) +
                                   ": list, save NAME W L or delete NAME");
    }
  }
  if (options.verbs.empty()) options.verbs.push_back(Verb{"list", {}, 0, 0, false});
  return kRun;
}

// The shared forms of the earlier runs back into the spooler, and this
// run's out to the drive folder.
bool RestoreSharedForms(HANDLE printer, std::string* error) {
  // The file goes into the scratch key first and the forms are read from there, one subkey each,
  // with the name in hex. An entry without both sizes, or whose name decodes to nothing, is passed
  // over and the rest still load.
  if (!RestoreUserKey(kSharedFile, kSharedScratchKey, error)) return false;
  const std::u16string root = std::u16string(u"HKCU\\") + kSharedScratchKey;
  for (const std::u16string& sub_key : plat::registry::SubKeyNames(root)) {
    const auto width = plat::registry::GetValue(root + u"\\" + sub_key, u"FormWidth");
    const auto length = plat::registry::GetValue(root + u"\\" + sub_key, u"FormLength");
    if (!width || !length) continue;
    std::u16string name = Qvpf::HexToWide(sub_key);
    if (name.empty()) continue;
    const auto w = static_cast<LONG>(width->AsDword());
    const auto l = static_cast<LONG>(length->AsDword());
    // The structure holds only a pointer to the name, so name must be a modifiable string that
    // outlives the call. The imageable area is the whole sheet.
    FORM_INFO_1W form{FORM_USER, name.data(), {w, l}, {0, 0, w, l}};
    AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
  }
  return true;
}

bool SaveSharedForms(std::string* error) {
  const std::u16string root = std::u16string(u"HKCU\\") + kSharedScratchKey;
  // The scratch key is emptied first, or a form deleted in this run would be written out again
  // from the copy that RestoreSharedForms loaded.
  plat::registry::DeleteKey(root);
  for (const auto& form : plat::spooler::Forms()) {
    // Forms of other kinds are left out; they would come back as user forms on the next run,
    // because RestoreSharedForms adds everything with FORM_USER.
    if (form.flags != FORM_USER || form.name.empty()) continue;
    // A form name may hold a backslash, which a registry path would read as a further key level;
    // in hex it stays one level.
    const std::u16string key = root + u"\\" + Qvpf::WideToHex(form.name);
    plat::registry::SetDword(key, u"FormWidth", static_cast<DWORD>(form.size.cx));
    plat::registry::SetDword(key, u"FormLength", static_cast<DWORD>(form.size.cy));
  }
  return SaveUserKey(kSharedFile, kSharedScratchKey, error);
}

// Whole millimetres and the tenth are split by integer division, so nothing is rounded: 2105 gives
// "210.5" and 5 gives "0.5". Meant for the positive values that ParseSize lets through.
std::u16string TenthsText(int value) {
  return plat::ToUtf16(std::to_string(value / 10) + "." + std::to_string(value % 10));
}

class FormsOwner : public Qvpf::CSystemUIInfo {
 public:
  FormsOwner() : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) { permission_ = true; }
};

// Plays the verbs on the open dialog's controls. One Player must serve the whole script: shown_
// remembers how many message boxes are already printed, and a fresh one would print them all
// again.
class Player {
 public:
  Player(HWND dialog, Qvpf::IDataMgr& data) : dialog_(dialog), data_(data) {}

  HWND Item(const char* name) { return GetDlgItem(dialog_, static_cast<int>(LayoutItemId(data_, name, "Resource"))); }

  void Click(HWND window) {
    plat::Click(window);
    plat::PumpMessages();
  }

  // plat::TypeText is given no window, so the box needs the focus first. Selecting from 0 to -1
  // marks the whole text, and the typing then replaces it instead of adding to it.
  void Type(HWND box, const std::u16string& text) {
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    plat::TypeText(text);
    plat::PumpMessages();
  }

  // Prints just the boxes that came up since the last call. The count starts at 0, which matches
  // the list because RunForms clears it before the dialog opens.
  void PrintBoxes() {
    const auto boxes = plat::MessageBoxes();
    for (; shown_ < boxes.size(); ++shown_) {
      std::printf("    message box \"%s\": \"%s\"\n", Narrow(boxes[shown_].caption).c_str(),
                  Narrow(boxes[shown_].text).c_str());
    }
  }

  void Save(const Verb& verb) {
    std::printf("  save \"%s\" %d x %d%s\n", Narrow(verb.name).c_str(), verb.width, verb.length,
                verb.shared ? " shared" : "");
    HWND add = Item("CHK_D052_AddCustomForm");
    // A click toggles the box, so the state is read first and the click is made only when it has
    // to change; the same holds for the share box below.
    if (add && IsDlgButtonChecked(dialog_, GetDlgCtrlID(add)) != BST_CHECKED) Click(add);
    HWND share = Item("CHK_D052_ShareCustomForm");
    const bool sharing = share && IsDlgButtonChecked(dialog_, GetDlgCtrlID(share)) == BST_CHECKED;
    if (share && sharing != verb.shared) {
      if (IsWindowEnabled(share)) {
        Click(share);
      } else {
        std::printf("    the share box is dimmed\n");
      }
    }
    // The sizes are typed in millimetres.
    if (HWND millimetres = Item("RAD_D052_Millimeter")) Click(millimetres);
    PrintBoxes();
    Type(Item("EDT_D052_CustomFormName"), verb.name);
    Type(Item("SPN_D052_CustomFormWidth"), TenthsText(verb.width));
    Type(Item("SPN_D052_CustomFormLength"), TenthsText(verb.length));
    HWND save = Item("BTN_D052_SaveCustomForm");
    if (!save || !IsWindowEnabled(save)) {
      std::printf("    Save is dimmed\n");
      PrintBoxes();
      return;
    }
    Click(save);
    PrintBoxes();
  }

  void Delete(const Verb& verb) {
    std::printf("  delete \"%s\"\n", Narrow(verb.name).c_str());
    HWND list = Item("LST_D052_CustomFormListView");
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    int found = -1;
    // The loop stops at the first row whose column 1 equals the name exactly, so with two rows of
    // one name the upper one is taken.
    for (int i = 0; i < count && found < 0; ++i) {
      if (Cell(list, i, 1) == verb.name) found = i;
    }
    if (found < 0) {
      std::printf("    no stored form of that name\n");
      return;
    }
    LVITEMW state{};
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(&state));
    plat::PumpMessages();
    // The answer has to wait in the queue before the click, since the question would come up while
    // the click is being handled.
    plat::QueueMessageBoxAnswers({IDYES});
    Click(Item("BTN_D052_DeleteCustomForm"));
    PrintBoxes();
  }

  static std::u16string Cell(HWND list, int row, int column) {
    WCHAR buffer[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }

  void PrintList() {
    HWND list = Item("LST_D052_CustomFormListView");
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::printf("  form list (%d):\n", count);
    for (int i = 0; i < count; ++i) {
      // The row's kind is read from its lParam, not from a column: 1 is a shared form, and
      // anything else is shown as personal.
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = i;
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      std::printf("    %s  \"%s\"  \"%s\"\n", item.lParam == 1 ? "shared  " : "personal",
                  Narrow(Cell(list, i, 1)).c_str(), Narrow(Cell(list, i, 2)).c_str());
    }
  }

  // Returns 0 when no image is asked for and 1 when the preview is absent, has no surface or
  // cannot be written. Must run while the dialog is still open, since it reads the control's
  // surface.
  int WritePng(const std::string& png) {
    if (png.empty()) return 0;
    HWND preview = Item("BMP_D052_CustomFormPreview");
    if (preview) {
      InvalidateRect(preview, nullptr, TRUE);
      UpdateWindow(preview);
    }
    const plat::gdi::Raster* surface = preview ? plat::gdi::WindowSurface(preview) : nullptr;
    if (!surface || !plat::gdi::WritePng(*surface, png)) {
      std::fprintf(stderr, "qvhost: cannot write %s\n", png.c_str());
      return 1;
    }
    std::printf("  preview written to %s (%d x %d)\n", png.c_str(), surface->width, surface->height);
    return 0;
  }

 private:
  HWND dialog_;
  Qvpf::IDataMgr& data_;
  std::size_t shown_ = 0;
};

// Lists one store, chosen by flag: RunForms passes 2 for the shared forms and 1 for the personal
// ones. maximum is only printed and does not limit the list.
void PrintStore(Qvpf::CForm& forms, Qvpf::IDataMgr& data, WORD flag, const char* title, int maximum) {
  Qvpf::FormInfoList list;
  forms.EnumForms(list, flag, false);
  std::printf("%s (%zu of at most %d):\n", title, list.size(), maximum);
  for (const auto& form : list) {
    std::printf("  %-6s \"%s\"  %d x %d  area %d,%d,%d,%d  paper type %d\n", form.Keyword.c_str(),
                Narrow(form.FormName).c_str(), form.Width, form.Length, form.ImageableArea.left, form.ImageableArea.top,
                form.ImageableArea.right, form.ImageableArea.bottom, form.FormPaperType);
  }
  (void)data;
}

int RunForms(Qvpf::CDataMgr& data, HANDLE printer, const FormsOptions& options) {
  Qvpf::InstallFeatureDialogs();
  Qvpf::CForm* forms = Qvpf::CForm::GetInstance(data.GetDeviceModelMgr());
  if (!forms) return 1;
  // RunUiForms called GetInstance before it filled the stores from the files, so the forms are
  // read afresh here.
  forms->Reload();
  FormsOwner owner;
  std::unique_ptr<Qvpf::CDspDlg> dialog = Qvpf::CDspCreator().CreateDialog(&owner, &data, true, kDialog);
  if (!dialog) {
    std::printf("Dialog %s: the layout has no such dialog\n", kDialog);
    return 1;
  }
  HWND parent = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  dialog->SetParentWindow(parent);
  plat::ClearMessageBoxes();
  int status = 0;
  std::printf("Dialog %s\n", kDialog);
  // The script has to be queued before Open, during which it is played. It captures this
  // function's locals by reference, so they must stay alive until Open returns. The Cancel at its
  // end closes the dialog.
  plat::QueueDialogScript([&](HWND window) {
    Player player(window, data);
    player.PrintBoxes();
    for (const Verb& verb : options.verbs) {
      if (verb.kind == "save") player.Save(verb);
      if (verb.kind == "delete") player.Delete(verb);
      player.PrintList();
    }
    // Only the image decides the status: a dimmed Save or a name that is not found is printed and
    // leaves it 0.
    status = player.WritePng(options.png);
    plat::Click(GetDlgItem(window, IDCANCEL));
    plat::PumpMessages();
  });
  dialog->Open();
  dialog.reset();
  DestroyWindow(parent);
  (void)printer;
  PrintStore(*forms, data, 2, "Shared forms", forms->GetMaxCommonForm(&data));
  PrintStore(*forms, data, 1, "Personal forms", forms->GetMaxLocalForm(&data));
  return status;
}

}  // namespace

// The order matters: printer, settings, both stores from the files, the dialog, both stores back
// to the files. status starts at 1 and changes only once RunForms has run, so a failure before
// that ends in 1.
int RunUiForms(const Args& args) {
  FormsOptions options;
  if (int status = Parse(args, options); status != kRun) return status;
  // The host manages the forms as the printer's administrator would: with
  // every right on the printer, so that shared forms can be added.
  SamplePrinter sample;
  std::string error;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!SetUpSamplePrinter(&sample, &error) ||
      !OpenPrinterW(const_cast<LPWSTR>(sample.printer_name.c_str()), &printer, &all)) {
    std::fprintf(stderr, "qvhost: %s\n", error.empty() ? "cannot open the printer" : error.c_str());
    return 1;
  }
  int status = 1;
  try {
    SampleDataMgr settings(printer);
    if (!settings.Ready()) {
      std::fprintf(stderr, "qvhost: the device-model manager does not initialise\n");
    } else {
      Qvpf::CDataMgr& data = settings.Data();
      Qvpf::CForm* forms = Qvpf::CForm::GetInstance(data.GetDeviceModelMgr());
      auto* local = forms ? static_cast<Qvpf::CFormLocal*>(forms->GetStore(Qvpf::kFormTypeLocal)) : nullptr;
      // Without a local store, or with an empty key path, the personal forms are neither loaded
      // nor saved and the run goes on with the shared ones.
      const std::u16string personal_key = local ? local->GetKeyPath() : std::u16string();
      // If a restore fails, the dialog is not run and nothing is saved, so the files are not
      // overwritten with half-loaded stores.
      if ((!personal_key.empty() && !RestoreUserKey(kPersonalFile, personal_key, &error)) ||
          !RestoreSharedForms(printer, &error)) {
        std::fprintf(stderr, "qvhost: %s\n", error.c_str());
      } else {
        status = RunForms(data, printer, options);
        // The stores are saved whatever RunForms returned, so a failed image does not lose the
        // forms; a failed save turns the status to 1.
        if ((!personal_key.empty() && !SaveUserKey(kPersonalFile, personal_key, &error)) || !SaveSharedForms(&error)) {
          std::fprintf(stderr, "qvhost: the forms are not stored: %s\n", error.c_str());
          status = 1;
        }
      }
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
  }
  // By now settings has been destroyed with the try block, so the handle it was given is closed
  // after it, also when the description did not load.
  ClosePrinter(printer);
  return status;
}

}  // namespace qvhost
