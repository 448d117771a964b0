// qvhost ui preview [--mixed] [--set F=O]... [--png FILE]: the finishing
// preview of the sample printer's settings (each --set writes one setting first), built by
// the plug-in's preview control over the printer's description, device model,
// layout, constraints and libraries.  Prints the layer list (picture, x, y),
// the six tip texts of the status-icon cells and the finisher summary
// pictures A and B, and with --png writes the composed preview, as the
// control painted it into its window, as a PNG file.  With --mixed, the
// preview of the mixed-size dialog instead, of the class the control factory
// makes for the settings: the ready-made picture's id, or the layered
// preview's snapshot and layers (picture, x, y); the dialog's check box is
// checked when "EnableMixSizePrint" is "True".
//
// The sample's layout library holds no pictures of its own: the command
// writes one of placeholders (each picture's id on a coloured box over
// magenta, and the background pattern) into the driver folder first.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/spooler.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tests/support/mixed_size_pictures.h"
#include "tests/support/preview_pictures.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/setting_check.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/controls/finisher_summary_bitmap.h"
#include "ui/controls/finishing_preview.h"
#include "ui/dialogcontrols/dialog_factory.h"
#include "ui/dialogcontrols/mixed_size_layers.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace qvhost {
namespace {

constexpr char kItem[] = "BMP_T013_FinishingBitmap";
constexpr char kMixedItem[] = "BMP_D010_MixBitmap";
constexpr char kMixedCheckBox[] = "CHK_D010_EnableMixSizePrint";
constexpr char kMixedDialog[] = "DLG_D010_MixedSizeSettings";
// The layered preview's picture area.
constexpr int kMixedWidth = 154;
constexpr int kMixedHeight = 143;

struct PreviewOptions {
  std::vector<std::pair<std::string, std::string>> settings;
  std::string png;
  bool mixed = false;
};

const CommandSpec kSpec = {"ui preview", "", "shows the finishing preview of the document settings", {
    {"mixed", 0, "", "the layered preview of the mixed-size dialog"},
    SetOption(),
    {"png", 0, "FILE", "writes the preview as a PNG image"}}};

int Parse(const Args& args, PreviewOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  if (parsed.Values("png").size() > 1) return UsageError(kSpec, "--png is given once");
  options.png = parsed.Value("png");
  options.mixed = parsed.Has("mixed");
  return SettingsOf(kSpec, parsed, &options.settings);
}

std::string Picture(int id) { return id == 0 ? "none" : std::to_string(id); }

bool ApplySettings(Qvpf::CDataMgr& data, const PreviewOptions& options) {
  for (const auto& [feature, option] : options.settings) {
    if (FAILED(data.SetCurrentOption(feature, option))) {
      std::fprintf(stderr, "qvhost: cannot set %s to %s\n", feature.c_str(), option.c_str());
      return false;
    }
    std::printf("Set %s=%s\n", feature.c_str(), option.c_str());
  }
  return true;
}

int WritePreviewPng(HWND window, const std::string& png) {
  if (png.empty()) return 0;
  const plat::gdi::Raster* surface = plat::gdi::WindowSurface(window);
  if (!surface || !plat::gdi::WritePng(*surface, png)) {
    std::fprintf(stderr, "qvhost: cannot write %s\n", png.c_str());
    return 1;
  }
  std::printf("Preview written to %s (%d x %d)\n", png.c_str(), surface->width, surface->height);
  return 0;
}

void PrintLayers(Qvpf::CDataMgr& data, const Qvpf::CBitmapCtrl::LayerList& layers) {
  std::printf("Layers (picture x y):\n");
  std::u16string layout;
  data.GetResourceDllName(u"Layout", layout);
  for (const auto& layer : layers) {
    const bool found = layer->bitmapId == 0 || data.FindResourceModule(layout, layer->bitmapId, RT_BITMAP, 0);
    std::printf("  %5u %4d %4d%s\n", layer->bitmapId, layer->x, layer->y,
                layer->bitmapId == 0 ? "  (empty)"
                : found              ? ""
                                     : "  (not in the layout library)");
  }
  if (layers.empty()) std::printf("  (none)\n");
}

int ShowMixedPreview(Qvpf::CDataMgr& data, const PreviewOptions& options) {
  if (!ApplySettings(data, options)) return 1;
  std::u16string libraries;
  DWORD id = 0;
  DWORD check_id = 0;
  if (!data.GetLayoutResource(kMixedItem, "Resource", libraries, id) || id == 0 ||
      !data.GetLayoutResource(kMixedCheckBox, "Resource", libraries, check_id) || check_id == 0) {
    std::fprintf(stderr, "qvhost: the layout has no items %s and %s\n", kMixedItem, kMixedCheckBox);
    return 1;
  }
  HostSheet sheet;
  HWND dialog = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 160, 100, 16, dialog,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(check_id)), nullptr, nullptr);
  std::string enabled;
  const bool on = data.GetCurrentOption("EnableMixSizePrint", enabled) == S_OK && enabled == "True";
  CheckDlgButton(dialog, static_cast<int>(check_id), on ? BST_CHECKED : BST_UNCHECKED);
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, kMixedWidth, kMixedHeight, dialog,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  HWND window = GetDlgItem(dialog, static_cast<int>(id));

  int result = 0;
  {
    const std::string item = kMixedItem;
    const std::string layout = kMixedDialog;
    const Qvpf::ControlRequest request{&sheet, &data, item, dialog, layout, nullptr};
    std::unique_ptr<Qvpf::IDisplayControl> control = Qvpf::CreateDialogControl(request);
    auto* picture = dynamic_cast<Qvpf::CBitmapCtrl*>(control.get());
    if (!picture) {
      std::fprintf(stderr, "qvhost: the factory makes no picture for %s\n", kMixedItem);
      DestroyWindow(dialog);
      return 1;
    }
    std::printf("Mixed-size preview: %s\n", Qvpf::ControlClassName(*control).c_str());
    Qvpf::CToolTip tooltip;
    if (!control->Initialize(&tooltip)) {
      std::printf("(the layout binds no available feature to %s: a dialog would leave the preview out)\n", kMixedItem);
    }
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control->OnInitDialog(init);
    InvalidateRect(window, nullptr, FALSE);
    SendMessageW(window, WM_PAINT, 0, 0);
    if (auto* layered = dynamic_cast<Qvpf::CBitmapCtrl_MixBitmap_PLW*>(control.get())) {
      if (const Qvpf::MixSnapshot* s = layered->GetMixSnapshot()) {
        std::printf("Snapshot: sheet %u, pages %u, fold %u, staples %u, punch %u, applicable %u, Z-fold side %u\n",
                    s->sheetIndex, s->pageIndex, s->foldIndex, s->stapleIndex, s->punchIndex, s->applicable,
                    s->zFoldSide);
      }
      PrintLayers(data, layered->GetLayers());
    } else {
      const DWORD shown = static_cast<DWORD>(picture->GetBitmapId());
      const bool found = data.FindResourceModule(libraries, shown, RT_BITMAP, 0) != nullptr;
      std::printf("Picture: %u%s\n", shown, found ? "" : "  (not in the layout library)");
    }
    result = WritePreviewPng(window, options.png);
  }
  DestroyWindow(dialog);
  return result;
}

int ShowPreview(Qvpf::CDataMgr& data, const PreviewOptions& options) {
  if (options.mixed) return ShowMixedPreview(data, options);
  if (!ApplySettings(data, options)) return 1;
  std::u16string libraries;
  DWORD id = 0;
  if (!data.GetLayoutResource(kItem, "Resource", libraries, id) || id == 0) {
    std::fprintf(stderr, "qvhost: the layout has no item %s\n", kItem);
    return 1;
  }
  // The dialog and the preview's window, whose client area is the picture area.
  HostSheet sheet;
  HWND dialog = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
  CreateWindowExW(WS_EX_CLIENTEDGE, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, Qvpf::kPreviewWidth,
                  Qvpf::kPreviewHeight, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  HWND window = GetDlgItem(dialog, static_cast<int>(id));
  RECT client{};
  GetClientRect(window, &client);
  // Grown by the edge, so that the client area keeps the picture's size.
  SetWindowPos(window, nullptr, 0, 0, 2 * Qvpf::kPreviewWidth - client.right, 2 * Qvpf::kPreviewHeight - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER);

  int result = 0;
  {
    Qvpf::CToolTip tooltip;
    Qvpf::CFinishingBitmap preview(&sheet, &data, dialog, kItem);
    if (!preview.Initialize(&tooltip)) {
      std::printf("(the layout binds no available feature to %s: a sheet would leave the preview out)\n", kItem);
    }
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    preview.OnInitDialog(init);
    InvalidateRect(window, nullptr, FALSE);
    SendMessageW(window, WM_PAINT, 0, 0);

    PrintLayers(data, preview.GetLayers());
    std::printf("Tips:\n");
    if (const auto* cells = preview.GetTips() ? preview.GetTips()->Cells() : nullptr) {
      for (int i = 0; i < Qvpf::kPreviewTipCells; ++i) {
        const auto& cell = (*cells)[i];
        const std::u16string text(cell.text.data());
        std::printf("  %d %s\n", i, cell.active ? ("\"" + Narrow(text) + "\"").c_str() : "(no tip)");
      }
    }
    Qvpf::CBitmapCtrl_FinisherSummaryA a(&sheet, &data, dialog, "BMP_T003_SelectFinishingA");
    Qvpf::CBitmapCtrl_FinisherSummaryB b(&sheet, &data, dialog, "BMP_T003_SelectFinishingB");
    std::printf("Finisher pictures: A %s, B %s\n", Picture(a.GetBitmapId()).c_str(), Picture(b.GetBitmapId()).c_str());

    result = WritePreviewPng(window, options.png);
  }
  DestroyWindow(dialog);
  return result;
}

}  // namespace

int RunUiPreview(const Args& args) {
  PreviewOptions options;
  if (int status = Parse(args, options); status != kRun) return status;
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  if (std::string problem = CheckSettings(printer, options.settings); !problem.empty()) {
    std::fprintf(stderr, "qvhost ui preview: %s\n", problem.c_str());
    ClosePrinter(printer);
    return 1;
  }
  int result = 1;
  // The placeholders go into the driver folder before the libraries are read.
  plat::ResourceFile pictures;
  if (options.mixed) {
    qvtest::AddMixedSizePictures(pictures);
  } else {
    qvtest::AddPreviewPictures(pictures);
  }
  if (!pictures.WriteToWindowsPath(plat::spooler::DriverFolder() + u"\\qvs_lay.dll")) {
    std::fprintf(stderr, "qvhost: cannot write the layout library\n");
    ClosePrinter(printer);
    return 1;
  }
  try {
    SampleDataMgr sample_data(printer);
    if (!sample_data.Ready()) {
      std::fprintf(stderr, "qvhost: the device-model manager does not initialise\n");
    } else {
      result = ShowPreview(sample_data.Data(), options);
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
  }
  ClosePrinter(printer);
  return result;
}

}  // namespace qvhost
