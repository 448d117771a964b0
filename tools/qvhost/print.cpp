// qvhost print [--output FILE] [--list] [--set F=O]... [--pages KIND,...]
//              [--numbers] [--orientation portrait|landscape] [--copies N]
//              [--duplex none|long|short] [--paper NAME]
//              [--document NAME] [--user NAME] [FILE.pdf [--page-range LIST]]
// A document printed on the sample printer as the print system prints it,
// with both plug-ins: the job's devmode is the user's stored printing
// preferences (else the default), with the --set choices of this job and the
// public fields an application sets (--orientation, --copies, --duplex,
// --paper) merged into the features, and the public fields filled as the
// core driver keeps them.  On a printer context the user-interface plug-in
// "qvui" gets the document events (its job-type prompts, secure print,
// stamps, watermarks, cover sheets) and its escapes reach the rendering
// plug-in "qvrender", which the Unidrv core drives through the job: the
// pages of the kinds --pages names (default grid,shapes,images,text), with
// --numbers each with its page number at its top (so that every page reads
// apart from the others and a sheet of several shows their order), drawn
// through its hooked entry points; or the pages of a PDF document (those
// --page-range lists, default all), each page's drawing turned into the
// same calls (pdf_document.h).  The spooled job is written to FILE as it
// would reach the printer and its path printed; --document names the
// document (the application's DOCINFO and the spooler's job, default
// "qvhost document") and --user the user who prints it (the login name
// the spooler and the plug-ins read, default "user"); --list prints the PJL
// header, the stream's operators and, per page as the PCL XL checker reads
// it, its media size, orientation, colour and operator count, then the
// protocol faults the checker found.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "common/code_page_conversion.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/winddi.h"
#include "render/core/job/rm_escape.h"
#include "tests/support/pclxl/pclxl_checker.h"
#include "tests/support/pclxl/pclxl_decoder.h"
#include "tests/support/render_harness/render_harness.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/page_range.h"
#include "tools/qvhost/pdf_document.h"
#include "tools/qvhost/print_pages.h"
#include "tools/qvhost/setting_check.h"
#include "tools/qvhost/ui_devmode.h"
#include "tools/qvhost/ui_job.h"
#include "tools/qvhost/ui_loaded.h"

#if defined(QV_QVRENDER_MODULE) && defined(QV_QVUI_MODULE)

namespace {

namespace render = qvtest::render;
namespace pclxl = qvtest::pclxl;

constexpr char16_t kDefaultOutput[] = u"C:\\qvhost\\sample-job.pxl";

struct PrintOptions {
  std::string output;
  bool list = false;
  std::vector<std::pair<std::string, std::string>> settings;  // --set and the public fields, in order
  std::vector<std::string> pages = {"grid", "shapes", "images", "text"};
  bool numbers = false;  // each page draws its number
  std::u16string document = u"qvhost document";
  std::u16string user;  // empty: the profile's own
  std::string pdf;      // a PDF document to print instead of the page kinds
  std::vector<std::pair<int, int>> page_range;  // its pages; empty: all
};

std::string PageKindList() {
  std::string kinds;
  for (const std::string& kind : qvhost::PageKinds()) kinds += (kinds.empty() ? "" : ",") + kind;
  return kinds;
}

const qvhost::CommandSpec& Spec() {
  static const qvhost::CommandSpec kSpec = {
      "print", "[FILE.pdf]", "prints a document on the sample printer through both plug-ins and writes the job", {
          {"output", 0, "FILE", "writes the job to FILE (\"-\": the standard output; default the host's drive)"},
          {"list", 0, "", "lists the job's PJL header, operators and pages"},
          qvhost::SetOption("sets the feature to the option for this job (repeatable)"),
          {"pages", 0, "KIND,...", "the pages of the document, each of a kind: " + PageKindList()},
          {"numbers", 0, "", "draws each page's number at its top"},
          {"orientation", 0, "portrait|landscape", "the orientation an application asks for"},
          {"copies", 0, "N", "the number of copies an application asks for"},
          {"duplex", 0, "none|long|short", "the 2-sided printing an application asks for"},
          {"paper", 0, "NAME", "the paper an application asks for (a PaperSize option)"},
          {"document", 0, "NAME", "the document's name, as the application and the spooler's job give it"},
          {"user", 0, "NAME", "the user who prints, as the spooler and the login name give it"},
          {"page-range", 0, "LIST", "the pages of FILE.pdf to print, as 1-3,5 (default all)"}},
      "Every setting is checked against the printer's description first: an unknown feature or option,\n"
      "or a number outside its range, is refused and nothing is printed.\n"
      "FILE.pdf: the pages of a PDF document instead of the page kinds; a page of another size than the\n"
      "paper is fitted to its printable area."};
  return kSpec;
}

// kRun, or the exit status after the help or a usage error.
int Parse(const qvhost::Args& args, PrintOptions& options) {
  const qvhost::CommandSpec& spec = Spec();
  qvhost::ParsedArgs parsed;
  if (int status = qvhost::ParseArgs(spec, args, &parsed); status != qvhost::kRun) return status;
  bool pages_named = false;
  for (const qvhost::ParsedItem& item : parsed.items) {
    const std::string& value = item.value;
    if (item.name.empty()) {
      if (!options.pdf.empty()) return qvhost::UsageError(spec, "one document at a time, not \"" + value + "\" too");
      options.pdf = value;
    } else if (item.name == "page-range") {
      std::string problem;
      if (!qvhost::ParsePageRange(value, &options.page_range, &problem))
        return qvhost::UsageError(spec, "--page-range: " + problem);
    } else if (item.name == "list") {
      options.list = true;
    } else if (item.name == "numbers") {
      options.numbers = true;
    } else if (item.name == "output") {
      options.output = value;
    } else if (item.name == "set") {
      std::string feature, option;
      if (!qvhost::SplitSetting(value, &feature, &option))
        return qvhost::UsageError(spec, "--set wants FEATURE=OPTION, not \"" + value + "\"");
      options.settings.emplace_back(feature, option);
    } else if (item.name == "pages") {
      pages_named = true;
      options.pages.clear();
      std::istringstream list(value);
      std::string kind;
      while (std::getline(list, kind, ',')) {
        if (!qvhost::PageOfKind(kind))
          return qvhost::UsageError(spec, "--pages: unknown page kind \"" + kind + "\"" +
                                              qvhost::DidYouMean(kind, qvhost::PageKinds()) + "; the kinds: " +
                                              PageKindList());
        options.pages.push_back(kind);
      }
      if (options.pages.empty()) return qvhost::UsageError(spec, "--pages names one page kind at least");
    } else if (item.name == "orientation") {
      if (value != "portrait" && value != "landscape")
        return qvhost::UsageError(spec, "--orientation takes portrait or landscape, not \"" + value + "\"");
      options.settings.emplace_back("Orientation", value == "portrait" ? "Portrait" : "Landscape");
    } else if (item.name == "copies") {
      // The range is the description's, checked with the other settings.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return qvhost::UsageError(spec, "--copies takes a number, not \"" + value + "\"");
      options.settings.emplace_back("Copies", value.substr(std::min(value.find_first_not_of('0'), value.size() - 1)));
    } else if (item.name == "duplex") {
      const char* option = value == "none"    ? "None"
                           : value == "long"  ? "DuplexLongEdge"
                           : value == "short" ? "DuplexShortEdge"
                                              : nullptr;
      if (!option) return qvhost::UsageError(spec, "--duplex takes none, long or short, not \"" + value + "\"");
      options.settings.emplace_back("Duplex", option);
    } else if (item.name == "paper") {
      options.settings.emplace_back("PaperSize", value);
    } else if (item.name == "document" || item.name == "user") {
      if (value.empty()) return qvhost::UsageError(spec, "--" + item.name + " wants a name");
      (item.name == "document" ? options.document : options.user) = plat::ToUtf16(value);
    }
  }
  if (!options.pdf.empty() && pages_named)
    return qvhost::UsageError(spec, "--pages draws the page kinds, not the pages of " + options.pdf);
  if (options.pdf.empty() && !options.page_range.empty())
    return qvhost::UsageError(spec, "--page-range picks pages of a PDF document: name one (FILE.pdf)");
  return qvhost::kRun;
}

// The core driver's side of the printer context: the escapes an application
// or the user-interface plug-in sends with ExtEscape reach the rendering
// plug-in's DrvEscape once its PDEV is up, and the text the plug-in's
// document events draw on the context while a stamp or the header mode is
// on (a watermark, a header or footer) reaches its DrvTextOut, as GDI hands
// a printer context's drawing to the driver: each run before the next escape
// (a paper offset that places the next copy, the escape that ends the mode).
class EscapeBridge : public plat::gdi::PrintHook {
 public:
  render::CoreDriverHarness* harness = nullptr;
  HDC dc = nullptr;
  std::optional<int> OnEscape(HDC, int escape, const std::vector<BYTE>& input, std::vector<BYTE>* output) override {
    if (!harness) return std::nullopt;
    if (drawing_) DrawStampText();
    const std::optional<std::int32_t> mode = ModeSwitch(escape, input);
    const ULONG size = output ? static_cast<ULONG>(output->size()) : 0;
    std::vector<BYTE> answer;
    const ULONG result = harness->Escape(static_cast<ULONG>(escape), input, &answer, size);
    if (output) output->assign(answer.begin(), answer.begin() + std::min<std::size_t>(answer.size(), size));
    if (mode) {
      drawing_ = *mode == 1;
      drawn_ = plat::gdi::TextRuns().size();
    }
    return static_cast<int>(result);
  }

 private:
  // The mode the stamp-mode or header-mode escape sets (1 on, 0 off), none
  // for another escape.
  static std::optional<std::int32_t> ModeSwitch(int escape, const std::vector<BYTE>& input) {
    const auto code = static_cast<DWORD>(escape);
    if ((code != kRmEscStampMode && code != kRmEscHeaderMode) || input.size() < sizeof(std::int32_t))
      return std::nullopt;
    std::int32_t mode = 0;
    std::memcpy(&mode, input.data(), sizeof mode);
    return mode;
  }
  // Each run of text drawn on the context since the last escape, at its place
  // on the page, in its colour and height, turned by its font's escapement
  // (tenths of a degree, counter-clockwise): the glyphs follow the turned
  // baseline and the font's transform turns them.
  void DrawStampText() {
    const std::vector<plat::gdi::TextRun> runs = plat::gdi::TextRuns();
    for (std::size_t i = std::min(drawn_, runs.size()); i < runs.size(); ++i) {
      const plat::gdi::TextRun& run = runs[i];
      if (run.dc != dc || run.into_path || run.text.empty()) continue;
      const LONG height = std::max<LONG>(std::labs(run.font.lfHeight), 1);
      const double angle = run.font.lfEscapement / 10.0 * 3.14159265358979 / 180.0;
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      // The run's reference point (its cell's top left corner) from the
      // bounds of the turned cell and the cell's size before the turn.
      SIZE cell{0, 0};
      HFONT font_handle = CreateFontIndirectW(&run.font);
      HGDIOBJ previous = SelectObject(dc, font_handle);
      GetTextExtentPoint32W(dc, run.text.c_str(), static_cast<int>(run.text.size()), &cell);
      SelectObject(dc, previous);
      DeleteObject(font_handle);
      const double w = cell.cx;
      const double h = cell.cy;
      const double corner_x[4] = {0, w * c, h * s, w * c + h * s};
      const double corner_y[4] = {0, -w * s, h * c, h * c - w * s};
      const double left = run.bounds.left - *std::min_element(corner_x, corner_x + 4);
      const double top = run.bounds.top - *std::min_element(corner_y, corner_y + 4);
      // The baseline starts one font height below the reference point.
      double x = left + height * s;
      double y = top + height * c;
      const plat::ddi::Font level = plat::ddi::Font::Load(plat::ddi::DejaVuFile(), static_cast<double>(height));
      plat::ddi::Font::Spec spec;
      spec.em_pixels = static_cast<double>(height);
      spec.transform = {
          static_cast<FLOATL>(c), static_cast<FLOATL>(-s), static_cast<FLOATL>(s), static_cast<FLOATL>(c), 0, 0};
      const plat::ddi::Font turned(spec);
      const auto pixel = [](double v) { return static_cast<LONG>(std::lround(v)); };
      plat::ddi::GlyphRun::Spec glyph_spec{run.text, {pixel(x), pixel(y)}};
      if (run.font.lfEscapement != 0) glyph_spec.accel = SO_FLAG_DEFAULT_PLACEMENT;
      const plat::ddi::GlyphRun glyphs(turned, glyph_spec);
      // Each glyph one advance of the level font further along the baseline,
      // the advances stretched to the run's width as GDI measured it, so
      // that the run fills the place the stamp was laid out for.
      STROBJ* text = glyphs.get();
      double total = 0;
      for (char16_t ch : run.text) total += level.Advance(level.GlyphOf(ch));
      const double stretch = total > 0 && w > 0 ? w / total : 1.0;
      for (ULONG k = 0; text->pgp && k < text->cGlyphs; ++k) {
        text->pgp[k].ptl = {pixel(x), pixel(y)};
        const double advance = level.Advance(level.GlyphOf(run.text[k])) * stretch;
        x += advance * c;
        y -= advance * s;
      }
      const ULONG device_colour = qvhost::DeviceColour(GetRValue(run.color), GetGValue(run.color), GetBValue(run.color));
      harness->TextOut(glyphs, turned, plat::ddi::Clip::Trivial(), plat::ddi::Brush::Solid(device_colour));
    }
    drawn_ = runs.size();
  }
  bool drawing_ = false;
  std::size_t drawn_ = 0;
};

// The user-interface plug-in's document events of one printer context: the
// events it asks for, each result, and the message boxes they showed.
class DocumentEvents {
 public:
  DocumentEvents(IPrintOemUI2* ui, HANDLE printer, HDC dc) : ui_(ui), printer_(printer), dc_(dc) {
    std::vector<BYTE> bytes(offsetof(DOCEVENT_FILTER, aDocEventCall) + 4 * 14, 0);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(bytes.data());
    filter->cbSize = static_cast<UINT>(bytes.size());
    filter->cElementsAllocated = 14;
    INT result = 0;
    ui_->DocumentEvent(printer_, dc_, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, static_cast<ULONG>(bytes.size()), filter,
                       &result);
    for (UINT i = 0; i < filter->cElementsReturned; ++i)
      if (filter->aDocEventCall[i] >= 1 && filter->aDocEventCall[i] <= 14) wanted_[filter->aDocEventCall[i]] = true;
  }
  // The event's result (1 when the plug-in does not ask for it).
  int Send(int code, ULONG in_size = 0, PVOID in = nullptr) {
    if (!wanted_[code]) return 1;
    INT result = 0;
    ui_->DocumentEvent(printer_, dc_, code, in_size, in, 0, nullptr, &result);
    if (result < 0) {
      ++failures_;
      std::printf("Document event %s: %d\n", qvhost::EventName(code), result);
    }
    const std::vector<plat::MessageBoxRecord> boxes = plat::MessageBoxes();
    for (; shown_ < boxes.size(); ++shown_)
      std::printf("  message \"%s\": \"%s\"\n", Qvpf::WideToUtf8(boxes[shown_].caption).c_str(),
                  Qvpf::WideToUtf8(boxes[shown_].text).c_str());
    return result;
  }
  int failures() const { return failures_; }

 private:
  IPrintOemUI2* ui_;
  HANDLE printer_;
  HDC dc_;
  bool wanted_[15] = {};
  int failures_ = 0;
  std::size_t shown_ = 0;
};

// Per page, as the PCL XL checker reads it: media size and the orientation
// the page prints in (its BeginPage's turned by its page rotation) by the
// protocol's names, whether it used colour, its operators from BeginPage
// to EndPage, and where each transform drawn under places its drawing (the
// origin in the side's dots, the turn, the scale) with the texts drawn
// there; then the protocol faults it found.
void ListPages(const pclxl::CheckReport& report) {
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    const pclxl::CheckedPage& page = report.pages[i];
    std::printf("Page %zu: %s, %s, %s, %zu operators\n", i + 1,
                page.media_name.empty() ? "(no media size)" : page.media_name.c_str(),
                page.printed_orientation_name.empty() ? "(no orientation)" : page.printed_orientation_name.c_str(),
                page.colour ? "colour" : "grey", page.operators);
    for (const pclxl::PagePlacement& placed : page.placements) {
      std::printf("  Placed at (%.0f, %.0f), turned %d, scale %.4f x %.4f%s:", placed.tx, placed.ty, placed.turn,
                  placed.scale_x, placed.scale_y, placed.mirrored ? ", mirrored" : "");
      for (const std::string& text : placed.texts) std::printf(" \"%s\"", text.c_str());
      std::printf("\n");
    }
  }
  if (report.ok()) {
    std::printf("Protocol: no faults\n");
  } else {
    std::printf("Protocol: %zu faults\n", report.errors.size());
    for (const std::string& error : report.errors) std::printf("  %s\n", error.c_str());
  }
}

void ListJob(const pclxl::CheckReport& report) {
  const pclxl::Decoded& decoded = report.decoded;
  std::printf("PJL:\n");
  std::string line;
  for (char c : decoded.pjl) {
    if (c == '\n') {
      std::printf("  %s\n", line.c_str());
      line.clear();
    } else if (c >= 0x20 && c < 0x7F) {
      line += c;
    } else if (c != '\r') {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "<%02X>", static_cast<unsigned char>(c));
      line += escaped;
    }
  }
  if (!line.empty()) std::printf("  %s\n", line.c_str());
  std::printf("Stream header: %s\n", decoded.header.c_str());
  for (const auto& op : decoded.operations) {
    const pclxl::Value* text = op.Find(pclxl::attr::kCommentData);
    const pclxl::Value* characters = op.Find(pclxl::attr::kTextData);
    const pclxl::Value* font = op.Find(pclxl::attr::kFontName);
    if (op.code == pclxl::op::kComment && text)
      std::printf("  Comment %s\n", text->Text().c_str());
    else if (op.code == pclxl::op::kText && characters && characters->shape == pclxl::Shape::kArray)
      std::printf("  Text \"%s\"\n", characters->Text().c_str());
    else if (op.code == pclxl::op::kSetFont && font)
      std::printf("  SetFont \"%s\"\n", font->Text().c_str());
    else
      std::printf("  %s\n", op.ToString().c_str());
  }
  ListPages(report);
}

// The job on the printer context: the document events around the rendering
// plug-in's steps, in the order GDI and the core make them.  The spooled
// bytes, or none with the reason on stderr.
// Why a page failed, as far as the print system tells it: the last error
// the rendering plug-in left, with the job's setting it points to.
std::string PageFailure(DWORD error, const std::vector<std::pair<std::string, std::string>>& features) {
  std::string text = " (last error " + std::to_string(error) + ")";
  if (error == ERROR_NOT_FOUND) {
    auto bin = std::find_if(features.begin(), features.end(), [](const auto& f) { return f.first == "InputBin"; });
    text += ": the printer's device data has no media source for the paper source InputBin=" +
            (bin == features.end() ? std::string("(unknown)") : bin->second);
  }
  return text + "; the job was cancelled";
}

std::optional<std::vector<BYTE>> RunJob(qvhost::LoadedUi& loaded, const qvhost::HostDevmode& devmode, WORD core_block,
                                        const std::vector<qvhost::PageDrawer>& pages,
                                        const std::vector<std::pair<std::string, std::string>>& features,
                                        const std::u16string& document) {
  const render::PluginModule module(QV_QVRENDER_MODULE, plat::spooler::DriverFolder() + u"\\qvrender.dll");
  if (!module.get_class_object()) {
    std::fprintf(stderr, "qvhost print: %s\n", module.Error().c_str());
    return std::nullopt;
  }
  render::JobSpec spec;
  spec.printer = loaded.printer_name;
  spec.document = document;
  // The page surface has the job's resolution (an A4 page); the pages are
  // drawn in its pixels, their 600 dpi layout scaled to it.
  const short quality = reinterpret_cast<const DEVMODEW*>(devmode.bytes.data())->dmPrintQuality;
  spec.dpi = quality > 0 ? quality : 600;
  spec.width = 4960 * spec.dpi / 600;
  spec.height = 7016 * spec.dpi / 600;
  spec.devmode = devmode.bytes;
  spec.core_block = core_block;
  // The core's own settings of the job (paper, orientation) are those the
  // devmode holds, as the user-interface side's core has them.
  spec.core_helper = loaded.core;
  render::CoreDriverHarness harness(module.get_class_object(), spec);

  auto bridge = std::make_shared<EscapeBridge>();
  plat::gdi::SetPrintHook(bridge);
  std::vector<BYTE> bytes = devmode.bytes;
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  HDC dc = CreateDCW(u"WINSPOOL", loaded.printer_name.c_str(), nullptr, dm);
  bridge->dc = dc;
  if (!dc) {
    std::fprintf(stderr, "qvhost print: no printer context\n");
    plat::gdi::SetPrintHook(nullptr);
    return std::nullopt;
  }
  plat::ClearMessageBoxes();
  DocumentEvents events(loaded.ui, loaded.printer, dc);
  std::string failed;
  auto step = [&failed, &harness](bool ok) {
    if (!ok && failed.empty()) failed = harness.Error();
    return ok;
  };
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, dm, FALSE};
  events.Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre);
  if (step(harness.Load()) && step(harness.EnablePDEV())) {
    bridge->harness = &harness;
    events.Send(DOCUMENTEVENT_CREATEDCPOST);
    DOCINFOW doc{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    const DOCINFOW* doc_pointer = &doc;
    if (events.Send(DOCUMENTEVENT_STARTDOC, sizeof doc_pointer, &doc_pointer) < 0) {
      failed = "the document's start was refused (last error " + std::to_string(GetLastError()) + ")";
    } else if (step(harness.StartDoc())) {
      DWORD job_id = harness.job_id();
      events.Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job_id, &job_id);
      bool page_failed = false;
      for (const qvhost::PageDrawer& draw : pages) {
        events.Send(DOCUMENTEVENT_STARTPAGE);
        page_failed = !step(harness.StartPage());
        if (!page_failed) {
          draw(harness, qvhost::PageScale{spec.dpi, dc});
          events.Send(DOCUMENTEVENT_ENDPAGE);
          page_failed = !step(harness.SendPage());
        }
        if (page_failed) {
          failed += PageFailure(GetLastError(), features);
          break;
        }
      }
      // A failed page makes an application abort the document: the
      // spooler then drops what was spooled of it.
      if (page_failed) {
        events.Send(DOCUMENTEVENT_ABORTDOC);
        harness.EndDoc(ED_ABORTDOC);
      } else {
        events.Send(DOCUMENTEVENT_ENDDOC);
        step(harness.EndDoc());
      }
    }
    events.Send(DOCUMENTEVENT_DELETEDC);
    bridge->harness = nullptr;
    step(harness.DisablePDEV());
  }
  step(harness.Unload());
  DeleteDC(dc);
  plat::gdi::SetPrintHook(nullptr);
  if (!failed.empty()) {
    std::fprintf(stderr, "qvhost print: %s\n", failed.c_str());
    return std::nullopt;
  }
  return harness.Spooled();
}

// Writes every byte to the descriptor.
bool WriteAll(int fd, const BYTE* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Removes the rendering plug-in's work files ("QVP*.tmp" in the user's Temp
// folder).  The host's prints on a drive run one at a time (each holds the
// printer's state from its start to its end), so any there is this print's
// own or one a killed print left behind.
void RemoveWorkFiles() {
  WCHAR folder[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH, folder)) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(plat::MapPath(std::u16string(folder)), ec)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() < 7 || name.compare(0, 3, "qvp") != 0 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    std::error_code remove_ec;
    std::filesystem::remove(entry.path(), remove_ec);
  }
}

// Removes the work files when the print ends, however it ends.
struct WorkFileCleanUp {
  WorkFileCleanUp() { RemoveWorkFiles(); }
  ~WorkFileCleanUp() { RemoveWorkFiles(); }
};

int Print(const qvhost::Args& args) {
  PrintOptions options;
  if (int status = Parse(args, options); status != qvhost::kRun) return status;
  if (!options.user.empty()) {
    // The user logged on, as the spooler and GetUserNameW report them.
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.user_name = options.user;
    plat::SetSystemProfile(profile);
  }
  qvhost::LoadedUi loaded;
  std::string error;
  if (!qvhost::LoadUi(loaded, &error)) {
    std::fprintf(stderr, "qvhost print: %s\n", error.c_str());
    return 1;
  }
  // Each setting the printer would not take stops the job before it starts.
  if (std::string problem = qvhost::CheckSettings(loaded.printer, options.settings); !problem.empty()) {
    std::fprintf(stderr, "qvhost print: %s\n", problem.c_str());
    return 1;
  }
  // With the job on the standard output, every report goes to the standard
  // error: the job's bytes keep the output to themselves.
  const bool to_stdout = qvhost::IsStandardStream(options.output);
  int job_fd = -1;
  if (to_stdout) {
    std::fflush(stdout);
    job_fd = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  const WorkFileCleanUp work_files;
  // The job's devmode, as the core makes it for the document.
  const DWORD size = qvhost::SectionSize(loaded.ui, loaded.printer);
  if (size == 0) {
    std::fprintf(stderr, "qvhost print: no devmode size\n");
    return 1;
  }
  const WORD core_block = static_cast<WORD>(qvhost::MakeDevmode(loaded.core, 0).devmode()->dmDriverExtra);
  qvhost::HostDevmode devmode;
  if (!qvhost::UserDevmodeOrDefault(loaded.ui, loaded.core, loaded.printer, core_block, size, devmode)) {
    std::fprintf(stderr, "qvhost print: no devmode\n");
    return 1;
  }
  // The job's choices go through the core's own settings, as an
  // application's DEVMODE merges into them, and back into the devmode.
  qvhost::CoreTakesDevmode(loaded.core, devmode);
  std::vector<std::string> refused;
  if (!options.settings.empty() &&
      !qvhost::SetSectionFeatures(loaded.printer, loaded.core, devmode, options.settings, &refused, &error)) {
    std::fprintf(stderr, "qvhost print: %s\n", error.c_str());
    return 1;
  }
  if (!refused.empty()) {
    std::fprintf(stderr, "qvhost print: the printer does not take %s\n", refused[0].c_str());
    return 1;
  }
  // The job's settings the host reads: the public fields', the paper source
  // a failed page names and whether the job registers a form.
  std::vector<std::string> read = qvhost::PublicFieldFeatures();
  read.insert(read.end(), {"InputBin", "JobType"});
  std::vector<std::pair<std::string, std::string>> features;
  if (!qvhost::SectionFeatures(loaded.printer, loaded.core, devmode, read, &features, &error)) {
    std::fprintf(stderr, "qvhost print: %s\n", error.c_str());
    return 1;
  }
  qvhost::CoreWritesDevmode(loaded.core, devmode);
  qvhost::FillPublicFields(devmode, features);

  std::vector<qvhost::PageDrawer> pages;
  std::shared_ptr<qvhost::PdfDocument> pdf;
  if (!options.pdf.empty()) {
    pdf = qvhost::PdfDocument::Open(options.pdf, &error);
    if (!pdf) {
      std::fprintf(stderr, "qvhost print: %s\n", error.c_str());
      return 1;
    }
    std::vector<std::pair<int, int>> ranges = options.page_range;
    if (ranges.empty()) ranges.emplace_back(1, pdf->PageCount());
    for (const auto& [first, last] : ranges) {
      if (last > pdf->PageCount()) {
        std::fprintf(stderr, "qvhost print: --page-range: %s has %d pages, not %d\n", options.pdf.c_str(),
                     pdf->PageCount(), last);
        return 1;
      }
      for (int number = first; number <= last; ++number) {
        qvhost::PageDrawer page = [pdf, number](render::CoreDriverHarness& h, const qvhost::PageScale& s) {
          pdf->DrawPage(number, h, s.dpi, s.dc);
        };
        pages.push_back(options.numbers ? qvhost::NumberedPage(std::move(page), static_cast<int>(pages.size()) + 1)
                                        : std::move(page));
      }
    }
  }
  for (const std::string& kind : options.pdf.empty() ? options.pages : std::vector<std::string>{}) {
    qvhost::PageDrawer page = qvhost::PageOfKind(kind);
    pages.push_back(options.numbers ? qvhost::NumberedPage(std::move(page), static_cast<int>(pages.size()) + 1)
                                    : std::move(page));
  }
  const std::optional<std::vector<BYTE>> job = RunJob(loaded, devmode, core_block, pages, features, options.document);
  if (!job) return 1;
  if (options.output.empty()) {
    options.output = plat::MapPath(std::u16string(kDefaultOutput));
    plat::MakeDirectories(options.output.substr(0, options.output.rfind('/')));
  }
  bool written = false;
  if (to_stdout) {
    written = WriteAll(job_fd, job->data(), job->size());
    close(job_fd);
  } else {
    std::ofstream file(options.output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(job->data()), static_cast<std::streamsize>(job->size()));
    file.close();
    written = bool(file);
  }
  if (!written) {
    std::fprintf(stderr, "qvhost print: %s cannot be written\n", options.output.c_str());
    return 1;
  }
  // A form registration job writes its pages into the form file of the
  // printer's form folder, for the overlays of later jobs: nothing is spooled.
  const bool form_registration = std::find(features.begin(), features.end(),
                                           std::pair<std::string, std::string>("JobType", "Form")) != features.end();
  if (form_registration && job->empty()) {
    std::printf("%s: 0 bytes: the form registration keeps its form in the form folder\n", options.output.c_str());
    return 0;
  }
  const pclxl::CheckReport report = pclxl::CheckJob(*job);
  std::printf("%s: %zu bytes, %d pages\n", options.output.c_str(), job->size(), report.decoded.pages);
  if (!report.decoded.ok) {
    std::fprintf(stderr, "qvhost print: the stream does not read: %s\n", report.decoded.error.c_str());
    return 1;
  }
  if (options.list) ListJob(report);
  return 0;
}
}  // namespace

namespace qvhost {
int PrintCommand(const Args& args) { return Print(args); }
}  // namespace qvhost

#endif  // QV_QVRENDER_MODULE && QV_QVUI_MODULE
