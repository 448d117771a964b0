// qvhost ui about [--png FILE]: the sample printer's about box, made by the
// display factory and opened as its button opens it: the texts it composes
// (model, version, product, legal notices, log switch), the dialog's
// controls, and with --png the dialog with its logo as a PNG file; then OK.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_sheet.h"
#include "ui/dialogcontrols/about_controls.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvhost {
namespace {

// Stands in for the property sheet that would own the about box. The three null arguments mean
// there is no real sheet behind it. Setting permission_ here gives the calls in ShowAbout that
// receive this owner one that holds the permission.
class AboutOwner : public Qvpf::CSystemUIInfo {
 public:
  AboutOwner() : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) { permission_ = true; }
};

// A text with each line break shown as "\n", in quotes.
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  // Works on the narrowed text one char at a time. Both arms build a std::string, so that one
  // character can grow to two: a text of lines A and B comes out as "A\nB" on a single output
  // line. Quotes and backslashes pass through unchanged.
  for (char c : Narrow(text)) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out + "\"";
}

int ShowAbout(Qvpf::CDataMgr& data, const std::string& png) {
  Qvpf::InstallFeatureDialogs();
  AboutOwner owner;
  const std::u16string module = Qvpf::AboutModuleFile();
  std::printf("About texts:\n");
  std::printf("  model:   %s\n", Quoted(Qvpf::AboutModelNameText(&data)).c_str());
  std::printf("  version: %s\n", Quoted(Qvpf::AboutVersionText(&data, &owner, nullptr, module)).c_str());
  std::printf("  product: %s\n", Quoted(Qvpf::AboutProductIdText(&data)).c_str());
  std::printf("  notice:  %s\n", Quoted(Qvpf::AboutLegalNoticeText(&data, module)).c_str());
  std::printf("  log:     %s\n", Quoted(Qvpf::AboutLogSwitchText(data.GetPrinterHandle())).c_str());
  std::unique_ptr<Qvpf::CDspDlg> dialog = Qvpf::CDspCreator().CreateDialog(&owner, &data, true, "DLG_D029_About");
  // Returns before the parent window exists, so there is nothing to destroy on this path.
  if (!dialog) {
    std::printf("Dialog DLG_D029_About: the layout has no such dialog\n");
    return 1;
  }
  HWND parent = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  dialog->SetParentWindow(parent);
  // Queued before Execute, which returns only the dialog's result: the listing, the image and the
  // click on OK must all happen in this script, while the dialog's window exists. It captures png
  // by reference, which outlives the Execute call.
  plat::QueueDialogScript([&](HWND window) {
    std::printf("Dialog DLG_D029_About \"%s\"\n", Narrow(WindowText(window)).c_str());
    PrintControls(window);
    if (!png.empty()) {
      RECT client{};
      // A client rectangle starts at 0,0, so right and bottom are the width and height printed
      // below.
      GetClientRect(window, &client);
      // The image is written while the arguments are evaluated. A failed write changes only the
      // wording here; the exit status still comes from the dialog's result.
      std::printf("  %s %s (%ld x %ld)\n", WritePagePng(window, png) ? "wrote" : "could not write", png.c_str(),
                  static_cast<long>(client.right), static_cast<long>(client.bottom));
    }
    // Comes last because OK ends the dialog, and the listing and the image need its window.
    plat::Click(GetDlgItem(window, IDOK));
    plat::PumpMessages();
  });
  const INT_PTR result = Qvpf::CUICmd_OpenDlg(dialog.get(), &data).Execute();
  // Releases the dialog while its parent window still exists.
  dialog.reset();
  DestroyWindow(parent);
  std::printf("Result: %s\n", result == IDOK ? "OK" : result == IDCANCEL ? "Cancel" : "failed");
  // Cancel and failure both exit with 1; only the line printed above tells them apart.
  return result == IDOK ? 0 : 1;
}

}  // namespace

int RunUiAbout(const Args& args) {
  static const CommandSpec kSpec = {"ui about", "", "shows the About dialog over the sample's data", {
      {"png", 0, "FILE", "writes the dialog as a PNG image"}}};
  ParsedArgs parsed;
  // Drops the first argument before parsing, so args must hold at least one. Any status other than
  // kRun ends the command with that status.
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  const std::string png = parsed.Value("png");
  return RunOnSampleData([&](Qvpf::CDataMgr& data) { return ShowAbout(data, png); });
}

}  // namespace qvhost
