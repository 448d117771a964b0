/*
 * Plays one print job against the plug-in and prints how it answers each document event.
 * ParseJobOptions fills the JobOptions that RunUiJob then reads. RunUiJob installs a scripted
 * rendering side as the print hook before it creates the printer context, asks the plug-in which
 * events it wants, and sends those in step with the GDI calls of the job. The hook records escapes
 * and render data, and after each event the new records are printed, decoded by the helpers at the
 * top. A negative event result or a page image that cannot be written makes the exit status 1.
 */
#include "tools/qvhost/ui_job.h"
#include "tools/qvhost/arguments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/code_page_conversion.h"
#include "platform/gdi.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "tests/support/doc_event_harness.h"
#include "ui/docevent/doc_event_ps.h"
#include "ui/docevent/render_send_data.h"
#include "ui/docevent/stamp_layout.h"

namespace qvhost {

namespace {

const char* TagName(std::int32_t tag) {
  switch (tag) {
    case 0x1002:
      return "job-owner block";
    case 0x2001:
      return "device settings";
    case 0x2003:
      return "cover sheet";
    case 0x2004:
      return "header/footer record";
    case 0x2005:
      return "hidden-watermark settings";
    case 0x2006:
      return "hidden-watermark data";
    case 0x2007:
      return "hidden-watermark outputs";
    case 0x2008:
      return "private-escape status";
    case 0x2009:
      return "job-owner data";
    default:
      return "unknown";
  }
}

void PrintRenderData(const std::vector<BYTE>& buffer) {
  std::vector<Qvpf::RenderDataBlock> blocks;
  if (!Qvpf::ReadRenderData(buffer.data(), buffer.size(), blocks)) {
    std::printf("    render data (%zu bytes): refused by the reader\n", buffer.size());
    return;
  }
  std::printf("    render data (%zu bytes, %zu blocks):\n", buffer.size(), blocks.size());
  for (const auto& block : blocks) {
    std::printf("      0x%04X %s: %zu bytes\n", static_cast<unsigned>(block.tag), TagName(block.tag),
                block.data.size());
    // Only this tag's bytes are read as feature and option pairs; the other blocks are listed by
    // size.
    if (block.tag == 0x2001)
      for (const auto& [feature, option] : Qvpf::ReadSettingsPairs(block.data))
        std::printf("        %s = %s\n", feature.c_str(), option.c_str());
  }
}

// A PostScript injection record: its point, page and text, the text's first
// lines.
void PrintInjection(const std::vector<BYTE>& record) {
  // The copies below read bytes 0 to 3, 8 to 9 and 10 to 11 and then the text area, so a record of
  // another size is reported and left alone.
  if (record.size() != Qvpf::kPsInjectionRecordSize) {
    std::printf("    injection record of %zu bytes\n", record.size());
    return;
  }
  std::int32_t continuation = 0;
  WORD point = 0;
  WORD page = 0;
  std::memcpy(&continuation, record.data(), 4);
  std::memcpy(&point, record.data() + 8, 2);
  std::memcpy(&page, record.data() + 10, 2);
  const char* text = reinterpret_cast<const char*>(record.data() + Qvpf::kPsInjectionHeaderSize);
  // The text ends at its first zero byte or, if it fills the area and has none, at the area's end;
  // strnlen keeps to that limit.
  const std::string body(text, strnlen(text, Qvpf::kPsInjectionTextArea));
  std::printf("    inject at %u, page %u%s: %zu bytes\n", static_cast<unsigned>(point), static_cast<unsigned>(page),
              continuation ? " (continued)" : "", body.size());
  constexpr std::size_t kShownLines = 12;
  std::size_t lines = 0;
  std::size_t at = 0;
  // A line runs to the next CR LF, or to the end of the text for a last line without one. For "a",
  // CR LF, "b", at goes 0, 3, 6 and the loop stops after two lines, since 6 is past the size of 4.
  while (at < body.size()) {
    std::size_t end = body.find("\r\n", at);
    if (end == std::string::npos) end = body.size();
    // Long lines (path data) are cut.
    constexpr std::size_t kShownWidth = 100;
    const std::string line = body.substr(at, end - at);
    if (lines < kShownLines)
      std::printf("      | %s%s\n", line.substr(0, kShownWidth).c_str(), line.size() > kShownWidth ? " ..." : "");
    // Lines are counted past the twelfth as well, so that 15 lines give 12 printed and "3 more
    // lines".
    ++lines;
    at = end + 2;
  }
  if (lines > kShownLines) std::printf("      | ... (%zu more lines)\n", lines - kShownLines);
}

// The fields the PostScript core fills in its DEVMODE and the stand-in core
// leaves 0: the resolution and the paper's size (A4 or Letter).
void FillPostScriptFields(std::vector<BYTE>& devmode) {
  // A buffer too short for the public structure is left as it is, since the fields below could lie
  // outside it. The edits are made in place.
  if (devmode.size() < sizeof(DEVMODEW)) return;
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  if (dm->dmPrintQuality <= 0) {
    dm->dmPrintQuality = 600;
    dm->dmFields |= DM_PRINTQUALITY;
  }
  // One missing measure replaces both, so that the pair fits together: 215.9 by 279.4 mm for
  // Letter, 210 by 297 mm for any other paper size.
  if (dm->dmPaperWidth <= 0 || dm->dmPaperLength <= 0) {
    const bool letter = dm->dmPaperSize == DMPAPER_LETTER;
    dm->dmPaperWidth = letter ? 2159 : 2100;
    dm->dmPaperLength = letter ? 2794 : 2970;
  }
  std::printf("PostScript DEVMODE: %d dpi, paper %d x %d tenths of a millimetre\n", dm->dmPrintQuality,
              dm->dmPaperWidth, dm->dmPaperLength);
}

}  // namespace

// Event codes start at 1 and the table at 0, so code 1 gives "CREATEDCPRE" and 14 gives
// "QUERYFILTER"; the table must keep the order of the codes. A code outside that range gives "?".
const char* EventName(int event) {
  static const char* const kNames[] = {"CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE",   "RESETDCPOST", "STARTDOC",
                                       "STARTPAGE",   "ENDPAGE",      "ENDDOC",       "ABORTDOC",    "DELETEDC",
                                       "ESCAPE",      "ENDDOCPOST",   "STARTDOCPOST", "QUERYFILTER"};
  return event >= 1 && event <= 14 ? kNames[event - 1] : "?";
}

// Returns kRun when the job may be played, else the status to end with; options may then be partly
// filled and must not be used.
int ParseJobOptions(const Args& args, JobOptions& options) {
  static const CommandSpec kSpec = {
      "ui job",
      "",
      "plays a job's document events on the sample printer through the plug-in",
      {{"ps", 0, "", "as the PostScript driver's plug-in"},
       {"page-count", 0, "N",
        "the number of pages the job prints, 0 to 100 (default 1); each is empty but for the plug-in's stamps"},
       SetOption("sets the feature to the option in the job's devmode (repeatable)"),
       {"answer", 0, "OK|Cancel", "the answer to the next message box the job shows (repeatable)"},
       {"png", 0, "DIR", "writes each page with its stamps as DIR/page<N>.png"}}};
  // print's --pages lists page kinds; here it would read as a count.
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
    if (args[i] == "--pages" || args[i].rfind("--pages=", 0) == 0)
      return UsageError(kSpec,
                        "--pages is print's list of page kinds; ui job counts its empty pages with --page-count N");
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  options.postscript = parsed.Has("ps");
  // A count, not print's --pages (a list of the kinds of page an
  // application draws): nothing draws on these pages.
  if (parsed.Has("page-count")) {
    // The length test comes before std::atoi, so at most three digits reach it and it cannot
    // overflow. "0" is allowed and plays a job without pages; "101" is refused.
    const std::string pages = parsed.Value("page-count");
    if (pages.empty() || pages.size() > 3 || pages.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(pages.c_str()) > 100)
      return UsageError(kSpec, "--page-count takes a number from 0 to 100, not \"" + pages + "\"");
    options.pages = std::atoi(pages.c_str());
  }
  options.png_folder = parsed.Value("png");
  for (const std::string& answer : parsed.Values("answer")) {
    if (answer != "OK" && answer != "Cancel")
      return UsageError(kSpec, "--answer takes OK or Cancel, not \"" + answer + "\"");
    options.answers.push_back(answer == "OK" ? IDOK : IDCANCEL);
  }
  for (const std::string& pair : parsed.Values("set")) {
    // Split at the first '=', so "A=B=C" is the feature A with the option "B=C" and "A=" has an
    // empty option; "=B" is refused.
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      return UsageError(kSpec, "--set wants FEATURE=OPTION, not \"" + pair + "\"");
    options.settings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  return kRun;
}

// Works on its own copy of devmode. dm points into that vector, so the vector must not be resized
// once dm is taken.
int RunUiJob(IPrintOemUI2* ui, HANDLE printer, const std::u16string& printer_name, std::vector<BYTE> devmode,
             const JobOptions& options) {
  if (options.postscript) FillPostScriptFields(devmode);
  auto side = std::make_shared<qvtest::ScriptedRenderSide>();
  // Copied after the PostScript fields are filled, so the rendering side and the context start
  // from the same DEVMODE.
  side->devmode = devmode;
  side->page_info = std::vector<BYTE>(44, 0);
  side->pesc_status = std::vector<BYTE>(12, 0);
  // The rendering side of the PostScript driver answers its language with
  // its settings (the sample keeps "PDLKind" for the job only).
  if (options.postscript) {
    // sizeof takes in the zeros inside the text and the one that ends the literal, 12 bytes in
    // all; a plain string copy would stop after the 7 of "PDLKind".
    static const char kLanguage[] = "PDLKind\0PS\0";
    side->settings.assign(kLanguage, kLanguage + sizeof kLanguage);
  }
  plat::gdi::SetPrintHook(side);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  HDC dc = CreateDCW(u"WINSPOOL", printer_name.c_str(), nullptr, dm);
  if (!dc) {
    std::fprintf(stderr, "qvhost ui job: no printer context\n");
    plat::gdi::SetPrintHook(nullptr);
    return 1;
  }
  int failures = 0;
  std::size_t shown = 0;
  std::size_t shown_data = 0;
  plat::ClearMessageBoxes();
  plat::QueueMessageBoxAnswers(options.answers);
  std::size_t shown_boxes = 0;
  // Sends one event and prints what is new since the last one. The three counters keep the place
  // in each list, so records made by GDI calls between two events appear under the later event.
  // Only a negative result counts as failed; 0 does not.
  auto event = [&](int code, ULONG in_size, PVOID in, ULONG out_size = 0, PVOID out = nullptr) {
    INT result = 0;
    ui->DocumentEvent(printer, dc, code, in_size, in, out_size, out, &result);
    std::printf("%s: %d\n", EventName(code), result);
    if (result < 0) ++failures;
    for (; shown < side->log.size(); ++shown) {
      const qvtest::LoggedEscape& e = side->log[shown];
      std::printf("  escape 0x%X in %zu out %zu -> %d\n", static_cast<unsigned>(e.code), e.input.size(), e.output_size,
                  e.result);
      if (e.code == Qvpf::kEscPsInjection) PrintInjection(e.input);
    }
    for (; shown_data < side->render_data.size(); ++shown_data) PrintRenderData(side->render_data[shown_data].buffer);
    const std::vector<plat::MessageBoxRecord> boxes = plat::MessageBoxes();
    for (; shown_boxes < boxes.size(); ++shown_boxes) {
      const plat::MessageBoxRecord& box = boxes[shown_boxes];
      std::printf("  message \"%s\": \"%s\" -> %s\n", Qvpf::WideToUtf8(box.caption).c_str(),
                  Qvpf::WideToUtf8(box.text).c_str(),
                  box.answer == IDOK       ? "OK"
                  : box.answer == IDCANCEL ? "Cancel"
                                           : "other");
    }
    if (code == DOCUMENTEVENT_STARTDOC && result < 0)
      std::printf("  last error %u\n", static_cast<unsigned>(GetLastError()));
    return result;
  };

  // The events the plug-in asks for.
  std::vector<BYTE> filter_bytes(offsetof(DOCEVENT_FILTER, aDocEventCall) + 4 * 14, 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(filter_bytes.data());
  filter->cbSize = static_cast<UINT>(filter_bytes.size());
  filter->cElementsAllocated = 14;
  event(DOCUMENTEVENT_QUERYFILTER, 0, nullptr, static_cast<ULONG>(filter_bytes.size()), filter);
  // Has 15 places so that a code from 1 to 14 is its own index; other codes are printed but not
  // marked.
  bool wanted[15] = {};
  std::printf("  asks for:");
  for (UINT i = 0; i < filter->cElementsReturned; ++i) {
    const DWORD code = filter->aDocEventCall[i];
    if (code >= 1 && code <= 14) wanted[code] = true;
    std::printf(" %s", EventName(static_cast<int>(code)));
  }
  std::printf("\n");
  auto maybe = [&](int code, ULONG in_size = 0, PVOID in = nullptr) {
    if (wanted[code]) event(code, in_size, in);
  };

  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, dm, FALSE};
  maybe(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre);
  maybe(DOCUMENTEVENT_CREATEDCPOST);
  DOCINFOW doc{sizeof(DOCINFOW), u"qvhost job", nullptr, nullptr, 0};
  // The event carries the address of a pointer to the DOCINFOW, not the structure itself, so the
  // size given is the pointer's.
  const DOCINFOW* doc_pointer = &doc;
  maybe(DOCUMENTEVENT_STARTDOC, sizeof doc_pointer, &doc_pointer);
  DWORD job_id = static_cast<DWORD>(StartDocW(dc, &doc));
  maybe(DOCUMENTEVENT_STARTDOCPOST, sizeof job_id, &job_id);
  const bool png = !options.png_folder.empty();
  if (png) {
    std::error_code ec;
    std::filesystem::create_directories(options.png_folder, ec);
    // Every page is stamped: its watermark and its header and footer over
    // the whole page, the record built from the spooler's job.
    Qvpf::PageInfoRecord page_info{};
    page_info.flags[1] = page_info.flags[2] = 1;
    page_info.first[2] = page_info.second[2] = static_cast<float>(GetDeviceCaps(dc, HORZRES));
    page_info.first[3] = page_info.second[3] = static_cast<float>(GetDeviceCaps(dc, VERTRES));
    const auto* bytes = reinterpret_cast<const BYTE*>(&page_info);
    side->page_info.emplace(bytes, bytes + sizeof page_info);
    side->job_id = job_id;
  }
  for (int page = 0; page < options.pages; ++page) {
    side->page_number = static_cast<std::uint32_t>(page + 1);
    // Both page events fall between StartPage and EndPage, so that the stamps land on a page that
    // is open. The raster is read after EndPage, when the page is finished.
    StartPage(dc);
    maybe(DOCUMENTEVENT_STARTPAGE);
    maybe(DOCUMENTEVENT_ENDPAGE);
    EndPage(dc);
    if (png) {
      const std::string path = options.png_folder + "/page" + std::to_string(page + 1) + ".png";
      const plat::gdi::Raster* raster = plat::gdi::LastPrintedPage(dc);
      std::size_t marked = 0;
      if (raster)
        for (std::uint32_t pixel : raster->pixels) marked += pixel != 0x00FFFFFF;
      const bool written = raster && plat::gdi::WritePng(*raster, path);
      std::printf("  page %d: %s, %dx%d, %zu stamped pixels\n", page + 1, written ? path.c_str() : "not written",
                  raster ? raster->width : 0, raster ? raster->height : 0, marked);
      if (!written) ++failures;
    }
  }
  // The document's end adds no page of its own.
  if (png) side->page_info = std::vector<BYTE>(sizeof(Qvpf::PageInfoRecord), 0);
  maybe(DOCUMENTEVENT_ENDDOC);
  EndDoc(dc);
  // The plug-in is told before the context goes, while dc can still be used. The hook comes off
  // last, so what the closing calls send is still in the totals below.
  maybe(DOCUMENTEVENT_DELETEDC);
  DeleteDC(dc);
  plat::gdi::SetPrintHook(nullptr);
  std::printf("Job %u: %zu escapes, %zu render data buffers, %d failed events\n", static_cast<unsigned>(job_id),
              side->log.size(), side->render_data.size(), failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace qvhost
