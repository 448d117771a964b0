// qvhost ui coversheet [--pclxl] [--letter] [--out FILE] [--png FILE]: the fax
// cover sheet of a sample information block on the sample printer, built by
// the cover-sheet generator as a PostScript (or PCL XL) page and written to
// FILE, or laid out through the screen back end and written as a PNG.
#include <cstdio>
#include <fstream>
#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "platform/gdi.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/docevent/fax_cover_sheet.h"
#include "ui/docevent/job_generators.h"
#include "ui/docevent/pc_fax_cover_sheet_info.h"
#include "ui/watermark/mini_gdi.h"

namespace qvhost {
namespace {

// The devmode and the printed report both take the resolution from here, so they agree; it is a
// short because dmPrintQuality is one.
constexpr short kPrintResolution = 600;

// An empty out or png means that the file was not asked for. The two are independent: one run can
// write both files, or neither and just report.
struct CoverSheetOptions {
  bool pclxl = false;
  bool letter = false;
  std::string out;
  std::string png;
};

const CommandSpec kSpec = {"ui coversheet", "", "builds the sample PC-fax cover sheet and writes its page", {
    {"pclxl", 0, "", "writes the page in PCL XL (default PostScript)"},
    {"letter", 0, "", "on Letter paper (default A4)"},
    {"out", 0, "FILE", "writes the page to FILE (\"-\": the standard output)"},
    {"png", 0, "FILE", "writes the layout as a PNG image"}}};

// The first argument is the sub-command's own name and is skipped, so args must not be empty. A
// status other than kRun goes back to the caller as it is, with options still at their defaults.
int Parse(const Args& args, CoverSheetOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  options.pclxl = parsed.Has("pclxl");
  options.letter = parsed.Has("letter");
  options.out = parsed.Value("out");
  options.png = parsed.Value("png");
  return kRun;
}

// The flag changes the paper kind alone; the sender, the three addresses and the comment are the
// same on A4 and on Letter.
Qvpf::PcFaxCoverSheetContent SampleContent(bool letter) {
  Qvpf::PcFaxCoverSheetContent content;
  content.paperKind = letter ? Qvpf::kCoverSheetPaperLetter : Qvpf::kCoverSheetPaperA4;
  content.printSender = 1;
  content.senderLines[0] = u"Ann Example";
  content.senderLines[1] = u"Example Office Supplies Ltd";
  content.senderLines[2] = u"1 Sample Street, Exampletown";
  content.senderLines[3] = u"+1 555 0100";
  content.senderLines[4] = u"+1 555 0199";
  content.recipientMode = Qvpf::kCoverSheetRecipientAddresses;
  content.addresses = {u"+1 555 0142", u"+1 555 0143", u"+1 555 0144"};
  content.comment =
      u"Please find the signed order attached: four pages follow this sheet. Call us when anything is missing.";
  return content;
}

// The page through the generator into `file`.
bool WritePage(Qvpf::CDataMgr& data, Qvpf::PcFaxCoverSheetInfo* const* info, bool pclxl, const std::string& file) {
  const char* language = pclxl ? "PCL" : "PS";
  // Generate has no parameter for the page language, so the choice travels through the model
  // manager reached from `data` and must be made before the call.
  data.GetDeviceModelMgr()->SetOptionString("PDLKind", language);
  DEVMODEW devmode{};
  // The devmode starts zeroed, so dmDriverExtra is 0 and declares no private bytes behind the
  // structure; dmSize has to be filled in by hand.
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = kPrintResolution;
  Qvpf::CFaxCoverSheetJobGenerator<Qvpf::CDeviceModelMgr> generator;
  Qvpf::StreamBuffer* page = generator.Generate(&data, data.GetPrinterHandle(), info, &devmode);
  // `bytes` is a view and owns nothing, so the write and the report both have to come before the
  // page buffer is freed.
  const std::string_view bytes = Qvpf::StreamBufferContent(page);
  // An empty page counts as failure and is not written. Without --out a page that has bytes is
  // already success, so the command also serves as a check of the generator.
  bool ok = !bytes.empty();
  if (!file.empty() && ok) ok = WriteFileOrStandardOutput(file, bytes);
  // With the page on the standard output, the report goes to the standard error.
  std::fprintf(ReportStream(file), "Cover sheet (%s, %s at %d dpi): %zu bytes%s%s\n", Qvpf::GetCoverSheetPaperName(info).c_str(),
              pclxl ? "PCL XL" : "PostScript", kPrintResolution, bytes.size(), file.empty() ? "" : " written to ",
              file.c_str());
  Qvpf::FreeStreamBuffer(&page);
  return ok;
}

// The layout drawn by the screen back end on a white page of screen pixels.
bool WriteLayout(Qvpf::CDataMgr& data, Qvpf::PcFaxCoverSheetInfo* const* info, const std::string& file) {
  // Both arrays are in micrometres: the paper's width and height, then the printable area as left,
  // top, right, bottom. Horizontal values are converted with logPixelsX and vertical ones with
  // logPixelsY.
  std::int32_t size[2];
  std::int32_t area[4];
  if (!Qvpf::GetCoverSheetPaperGeometry(data.GetDeviceModelMgr(), info, size, area)) {
    std::fprintf(stderr, "qvhost ui coversheet: the paper has no geometry\n");
    return false;
  }
  const Qvpf::GDIInfo screen;
  const int width = Qvpf::MicrometresToPixels(size[0], screen.logPixelsX);
  const int height = Qvpf::MicrometresToPixels(size[1], screen.logPixelsY);
  HDC page = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(page, width, height);
  // The bitmap that was selected before is kept, because it has to go back into the context before
  // the new one can be deleted.
  HGDIOBJ old = SelectObject(page, bitmap);
  RECT all{0, 0, width, height};
  // The ink count below takes every pixel that is not white as drawn, so the page must be white
  // all over before the layout starts.
  FillRect(page, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HDC recording = CreateCompatibleDC(nullptr);
  bool drawn = false;
  {
    // These objects live in a block of their own: graphics and then dc are destroyed at its end,
    // before the raster is read and before the contexts they work on are deleted.
    Qvpf::CPaintDC dc(page, data.GetDeviceModelMgr());
    Qvpf::CGraphics graphics(dc);
    Qvpf::CoverSheetCanvas canvas;
    canvas.graphics = &graphics;
    canvas.memory = recording;
    canvas.pageSize = SIZE{width, height};
    canvas.printable = RECT{
        Qvpf::MicrometresToPixels(area[0], screen.logPixelsX), Qvpf::MicrometresToPixels(area[1], screen.logPixelsY),
        Qvpf::MicrometresToPixels(area[2], screen.logPixelsX), Qvpf::MicrometresToPixels(area[3], screen.logPixelsY)};
    canvas.screen = &screen;
    canvas.info = info;
    canvas.data = &data;
    // A false result does not fail the command; it adds "ended early" to the report, and what was
    // drawn up to then is still written.
    drawn = Qvpf::DrawCoverSheet(canvas);
  }
  const plat::gdi::Raster* raster = plat::gdi::ContextRaster(page);
  const bool written = raster && plat::gdi::WritePng(*raster, file);
  // If three pixels of a white page were drawn black the count is 3. Without a raster it stays 0
  // and the layout is reported as not written.
  std::size_t inked = 0;
  if (raster)
    for (std::uint32_t pixel : raster->pixels) inked += pixel != 0x00FFFFFF;
  std::printf("Layout (%d x %d screen pixels, %zu inked%s) %s %s\n", width, height, inked, drawn ? "" : ", ended early",
              written ? "written to" : "not written to", file.c_str());
  DeleteDC(recording);
  // GDI does not delete a bitmap that is still selected into a context, so the old one is selected
  // back first, then the bitmap goes, then its context.
  SelectObject(page, old);
  DeleteObject(bitmap);
  DeleteDC(page);
  return written;
}

}  // namespace

int RunCoverSheet(const Args& args) {
  CoverSheetOptions options;
  if (int status = Parse(args, options); status != kRun) return status;
  return RunOnSampleData([&](Qvpf::CDataMgr& data) {
    Qvpf::PcFaxCoverSheetInfo* info = nullptr;
    if (!Qvpf::BuildPcFaxCoverSheetInfo(&info, SampleContent(options.letter))) return 1;
    // This runs even without --out, since the page is generated and its size reported in any case.
    bool ok = WritePage(data, &info, options.pclxl, options.out);
    // WriteLayout stands on the left of && so that the image is still written when the page
    // failed; the command succeeds only if both did.
    if (!options.png.empty()) ok = WriteLayout(data, &info, options.png) && ok;
    // Both writers borrow the information block through its pointer, so it is freed only after the
    // second one.
    Qvpf::FreePcFaxCoverSheetInfo(&info);
    return ok ? 0 : 1;
  });
}

}  // namespace qvhost
