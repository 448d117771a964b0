// qvhost ui watermark [--name NAME] [--set F=O]... [--png FILE] [--ps FILE]
//                     [--pclxl FILE]: the current (or named) watermark of
// the sample printer drawn by the Edit Watermark dialog's preview control
// into a PNG through the window model's raster, or by the watermark painter
// on a print context of the printer as PostScript text or PCL XL bytes (the
// settings given are written first).
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/spooler.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/kept_file.h"
#include "tools/qvhost/registry_file.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_watermarks.h"
#include "ui/shell/sheet/system_ui_info.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_list.h"
#include "ui/watermark/watermark_painter.h"
#include "ui/watermark/watermark_preview.h"
#include "ui/watermark/watermark_user.h"
#include "ui/watermark/xdriver.h"

namespace qvhost {
namespace {

// The constant of the same name in ui_watermarks.cpp holds the same path. The two must stay equal,
// or this command would not find the user watermarks that "ui watermarks save" stored.
constexpr char16_t kStoreFile[] = u"C:\\ProgramData\\qvhost\\watermarks.tsv";
// The preview is a square of this many pixels. WritePreview makes the surrounding popup 20 larger
// and puts the control at 10, 10, which leaves a margin of 10 on each side.
constexpr int kPreviewSide = 300;
// A short because it goes into dmPrintQuality, where a positive value is a resolution in dots per
// inch.
constexpr short kPrintResolution = 600;

// An empty file name means that this output was not asked for, and an empty name keeps the current
// watermark. The settings stay in command-line order, which is the order RunOn applies them in.
struct WatermarkOptions {
  std::string name;
  std::vector<std::pair<std::string, std::string>> settings;
  std::string png;
  std::string ps;
  std::string pclxl;
};

// Parse reads the options back by the names given here, so a name changed in this table must
// change there too.
const CommandSpec kSpec = {"ui watermark", "", "draws a watermark: its preview and its printed page", {
    {"name", 0, "NAME", "the watermark (default the current one)"},
    {"set", 'o', "FIELD=VALUE", "changes a field of the watermark first (repeatable)"},
    {"png", 0, "FILE", "writes the Edit Watermark dialog's preview as a PNG image"},
    {"ps", 0, "FILE", "writes the watermark's page in PostScript (\"-\": the standard output)"},
    {"pclxl", 0, "FILE", "writes the watermark's page in PCL XL (\"-\": the standard output)"}}};

// Skips args[0], the command word, so args must not be empty. Returns kRun when the command should
// go on; anything else is the exit status, which the caller hands back unchanged.
int Parse(const Args& args, WatermarkOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  for (const std::string& pair : parsed.Values("set")) {
    // Only the first equals sign splits the pair, so a value may contain more of them:
    // "wmName=a=b" gives the field "wmName" and the value "a=b". "wmName=" is accepted with an
    // empty value, while "=a" is refused for want of a field.
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      return UsageError(kSpec, "--set wants FIELD=VALUE, not \"" + pair + "\"");
    options.settings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  options.name = parsed.Value("name");
  options.png = parsed.Value("png");
  options.ps = parsed.Value("ps");
  options.pclxl = parsed.Value("pclxl");
  // Both outputs on one stream would run into each other, and a reader could not tell where the
  // first ends.
  if (IsStandardStream(options.ps) && IsStandardStream(options.pclxl))
    return UsageError(kSpec, "only one of --ps and --pclxl can go to the standard output");
  return kRun;
}

// The preview control of the Edit Watermark dialog in a window of the
// host's, painted and written as PNG.
bool WritePreview(Qvpf::CDataMgr& data, const std::string& file) {
  std::u16string libraries;
  DWORD id = 0;
  // The id must not be 0, because the child window below gets it as its control id and is looked
  // up by it.
  if (!data.GetLayoutResource(Qvpf::kPreviewItemD026, "Resource", libraries, id) || id == 0) {
    std::fprintf(stderr, "qvhost: the layout has no item %s\n", Qvpf::kPreviewItemD026);
    return false;
  }
  HWND dialog = CreateWindowExW(0, u"Static", u"qvhost", WS_POPUP | WS_VISIBLE, 100, 100, kPreviewSide + 20,
                                kPreviewSide + 20, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id. That is how GetDlgItem finds this
  // window in the popup, as it would in a real dialog.
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, kPreviewSide, kPreviewSide, dialog,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  HWND window = GetDlgItem(dialog, static_cast<int>(id));
  bool written = false;
  {
    // The block ends the lives of the preview and its sheet before DestroyWindow, so the preview's
    // destructor still runs on an existing window.
    HostSheet sheet;
    Qvpf::CBitmapCtrl_WatermarkPreview preview(&sheet, &data, dialog, Qvpf::kPreviewItemD026);
    preview.Initialize(nullptr);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    preview.OnInitDialog(init);
    ShowWindow(window, SW_SHOW);
    // UpdateWindow sends WM_PAINT at once when something is invalid, so the drawing is done before
    // the surface is read below. Without the invalidation there might be nothing to paint.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(window);
    written = surface && plat::gdi::WritePng(*surface, file);
    if (written) {
      const auto& s = preview.GetSheet();
      std::printf("Preview written to %s (%d x %d; sheet %d, %d, %d x %d; page %d x %d)\n", file.c_str(),
                  surface->width, surface->height, s.x, s.y, s.cx, s.cy, static_cast<int>(preview.GetPageRect().right),
                  static_cast<int>(preview.GetPageRect().bottom));
    } else {
      std::fprintf(stderr, "qvhost: cannot write %s\n", file.c_str());
    }
  }
  DestroyWindow(dialog);
  return written;
}

// The painter on a print context of the printer in the language given: the
// page of the current paper in layout pixels, the bytes into `file`.
bool WritePrint(Qvpf::CDataMgr& data, const char* language, const std::string& file) {
  Qvpf::IDeviceModelMgr* manager = data.GetDeviceModelMgr();
  // The language is set before the print context is made from the same manager. When both outputs
  // are asked for, the second call replaces the first one's choice.
  if (manager->SetOptionString("PDLKind", language) != S_OK) {
    std::fprintf(stderr, "qvhost: the printer does not speak %s\n", language);
    return false;
  }
  std::string paper;
  std::vector<std::string> dimension;
  if (data.GetCurrentOption("PaperSize", paper) != S_OK ||
      data.GetOptionAttribute("PaperSize", paper, "PaperDimension", dimension) != S_OK || dimension.size() < 2) {
    std::fprintf(stderr, "qvhost: the paper has no dimension\n");
    return false;
  }
  // The page is measured at the resolution this default-made structure reports, not at
  // kPrintResolution, which only goes into the device mode.
  const Qvpf::GDIInfo screen;
  // Micrometres to millimetres to inches to pixels, rounded to the nearest: 210000 at 96 pixels an
  // inch is 793.7, so 794. Text that is no number makes std::stod throw.
  auto pixels = [](const std::string& micrometres, int lp) {
    return static_cast<int32_t>(lp * std::stod(micrometres) / 1000 / 25.4 + 0.5);
  };
  const int32_t width = pixels(dimension[0], screen.logPixelsX);
  const int32_t height = pixels(dimension[1], screen.logPixelsY);
  DEVMODEW devmode{};
  devmode.dmPrintQuality = kPrintResolution;
  HDC memory = CreateCompatibleDC(nullptr);
  Qvpf::CPrintDC dc(memory, manager, &devmode);
  Qvpf::CXSpooler spooler;
  dc.target = &spooler;
  bool drawn = false;
  {
    // The block destroys the painter and the graphics before the memory context they draw with is
    // deleted and before the spooled bytes are taken.
    Qvpf::CGraphics graphics(dc);
    Qvpf::CWatermarkPainter painter(&graphics, memory, width, height, RECT{0, 0, width, height}, RECT{0, 0, 0, 0});
    // Without a record nothing is drawn, yet the output is still written and the report says so.
    // Only a failed write makes this function return false.
    if (Qvpf::CWatermarkInfo(manager).GetRecord(painter.record)) {
      // Time stamps are drawn as text; every other type goes to the bitmap path.
      drawn = painter.record.type == Qvpf::kWatermarkText || painter.record.type == Qvpf::kWatermarkTimeStamp
                  ? painter.DrawTextMark()
                  : painter.DrawBitmapMark();
    }
  }
  DeleteDC(memory);
  // A view, not a copy, so it is used up before the spooler goes out of scope.
  const std::string_view bytes = spooler.Content();
  const bool written = WriteFileOrStandardOutput(file, bytes);
  std::fprintf(ReportStream(file), "%s of the watermark on %s at %d dpi (%d x %d layout pixels): %zu bytes written to %s%s\n", language,
              paper.c_str(), kPrintResolution, width, height, bytes.size(), file.c_str(),
              drawn ? "" : " (the painter drew nothing)");
  if (!written) std::fprintf(stderr, "qvhost ui watermark: %s cannot be written\n", file.c_str());
  return written;
}

// The order matters: the watermark is selected, then changed, then given its preview defaults, and
// only then drawn. Returns 0 when each requested output was written, else 1; with no output
// requested it just prints the name.
int RunOn(Qvpf::CDataMgr& data, const WatermarkOptions& options) {
  Qvpf::CWaterMarkList* list = Qvpf::CWaterMarkList::GetInstance(&data);
  if (!options.name.empty() && list->Select(&data, plat::ToUtf16(options.name)) != S_OK) {
    std::fprintf(stderr, "qvhost ui watermark: no watermark \"%s\"\n", options.name.c_str());
    return 1;
  }
  // Applied after the selection so that the changes land on the named watermark. The first one
  // refused ends the command before anything is drawn.
  for (const auto& [feature, option] : options.settings) {
    if (FAILED(data.SetCurrentOption(feature, option))) {
      std::fprintf(stderr, "qvhost: cannot set %s to %s\n", feature.c_str(), option.c_str());
      return 1;
    }
  }
  Qvpf::ApplyWatermarkPreviewDefaults(&data);
  // Read back from the settings rather than taken from --name, which may be empty or overridden by
  // a --set of wmName.
  std::u16string name;
  data.GetCurrentOptionW("wmName", name);
  std::printf("Watermark \"%s\"\n", Narrow(name).c_str());
  bool ok = true;
  // The call stands left of "&& ok" so that a failed output does not keep the later ones from
  // being tried.
  if (!options.png.empty()) ok = WritePreview(data, options.png) && ok;
  if (!options.ps.empty()) ok = WritePrint(data, "PS", options.ps) && ok;
  if (!options.pclxl.empty()) ok = WritePrint(data, "PCL", options.pclxl) && ok;
  return ok ? 0 : 1;
}

}  // namespace

// Wrong arguments end the command before the sample data is opened. The user key is restored
// before RunOn first asks for the watermark list, so that a user watermark can be selected by
// name.
int RunWatermark(const Args& args) {
  WatermarkOptions options;
  if (int status = Parse(args, options); status != kRun) return status;
  return RunOnSampleData([&](Qvpf::CDataMgr& data) {
    std::string error;
    if (!RestoreUserKey(kStoreFile, Qvpf::GetUserWatermarkStore(&data)->KeyPath(), &error)) {
      std::fprintf(stderr, "qvhost: %s\n", error.c_str());
      return 1;
    }
    const int status = RunOn(data, options);
    // Read only: the watermarks stay as they were.
    ReleaseKeptFile(kStoreFile);
    return status;
  });
}

}  // namespace qvhost
