// The page start of PostScript jobs and the fax cover sheet, on the sample
// printer under the PostScript core.
//
// Measured:
// - one STARTPAGE of a job with a text watermark, through the document-event
//   entry (the settings brought up to date, a generator made for the page,
//   the three texts built and sent as injection records): with the mark as
//   a call of the procedure the first page defined, and repeated over the
//   sheet, which draws the mark inline on every page (a printer context made
//   and the mark drawn for each); beside the mark drawn by the painter on a
//   print context kept from one page to the next, the part no page can save;
// - one cover-sheet page (PostScript, A4) by the cover-sheet generator,
//   beside the texts of its blocks drawn into a path and read back on a kept
//   memory context.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench_support.h"
#include "devmodel/dxd_loader.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "tests/support/doc_event_harness.h"
#include "tests/support/escape_devmode.h"
#include "tests/support/sample_driver.h"
#include "ui/docevent/doc_event.h"
#include "ui/docevent/doc_event_data.h"
#include "ui/docevent/doc_event_entry.h"
#include "ui/docevent/job_generators.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"
#include "ui/watermark/xdriver.h"

namespace {

struct SamplePs {
  SamplePs() {
    plat::SetDriveRoot((std::filesystem::temp_directory_path() / "qv-doc-event-ps-bench").string());
    plat::ResetAll();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    failure = "the sample driver does not install";
    if (!qvtest::InstallSampleDriver(qvtest::SampleDriverFiles(), u"IP_192.0.2.10")) return;
    std::u16string name = qvtest::kSamplePrinterName;
    failure = "the sample printer does not open";
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return;
    failure = "the PostScript core does not load the sample's PPD";
    std::ifstream in(qvtest::SampleDriverFolder() + "/qvsample.ppd", std::ios::binary);
    const std::string ppd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    core = plat::CreatePsCoreHelperFromText(ppd, nullptr);
    if (!core) return;
    failure = "the sample's DEVMODE cannot be built";
    description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
    devmode = qvtest::BuildWholePsDevmode(printer, core, description);
    if (devmode.empty()) return;
    dm()->dmPrintQuality = 600;
    dm()->dmPaperWidth = 2100;
    dm()->dmPaperLength = 2970;
    ready = true;
  }
  ~SamplePs() {
    plat::gdi::SetPrintHook(nullptr);
    if (core) core->Release();
    if (printer) ClosePrinter(printer);
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
  IUnknown* helper() { return static_cast<IUnknown*>(static_cast<IPrintCoreHelper*>(core)); }
  // A manager bound to the DEVMODE, with the options written into it.
  void Bind(Qvpf::CDeviceModelMgr& manager) {
    manager.SetDescription(description);
    manager.SetPrinterHandle(printer);
    manager.SetPsCoreHelper(core);
    manager.SetPublicDevmode(dm());
    manager.SetPrivateDevmode(Qvpf::FindPrivateDevmodeSection(dm(), Qvpf::kCoreKindPostScript));
    manager.Initialize(true);
  }
  void Set(const char* feature, const char* option) {
    Qvpf::CDeviceModelMgr manager;
    Bind(manager);
    manager.SetOptionInDevmode(dm(), static_cast<DWORD>(devmode.size()), feature, option);
  }

  bool ready = false;
  const char* failure = nullptr;
  HANDLE printer = nullptr;
  IPrintCoreHelperPS* core = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  std::vector<BYTE> devmode;
};

// state.range(0): 0 the procedure's call, 1 the mark repeated (inline).
void BM_PostScriptStartPage(benchmark::State& state) {
  SamplePs sample;
  if (!sample.ready) {
    state.SkipWithError(sample.failure);
    return;
  }
  sample.Set("wmName", "Bench");
  sample.Set("wmType", "Text");
  sample.Set("wmText", "CONFIDENTIAL");
  sample.Set("wmRepeatOnWholePage", state.range(0) ? "On" : "Off");
  auto side = std::make_shared<qvtest::ScriptedRenderSide>();
  side->devmode = sample.devmode;
  static const char kLanguage[] = "PDLKind\0PS\0";
  side->settings.assign(kLanguage, kLanguage + sizeof kLanguage);
  plat::gdi::SetPrintHook(side);
  HDC dc = CreateDCW(u"WINSPOOL", qvtest::kSamplePrinterName, nullptr, sample.dm());
  auto event = [&](INT code, ULONG size = 0, PVOID in = nullptr) {
    return Qvpf::HandleDocumentEvent(sample.printer, dc, code, size, in, 0, nullptr, sample.helper(), 1);
  };
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, sample.dm(), FALSE};
  event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre);
  DOCINFOW doc{sizeof(DOCINFOW), u"Bench", nullptr, nullptr, 0};
  const DOCINFOW* pointer = &doc;
  event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer);
  DWORD job = static_cast<DWORD>(StartDocW(dc, &doc));
  event(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
  event(DOCUMENTEVENT_STARTPAGE);  // the first page defines the procedure
  // The peer: the painter's drawing of the mark on a kept print context.
  Qvpf::CDeviceModelMgr manager;
  sample.Bind(manager);
  manager.SetOptionString("PDLKind", "PS");
  HDC memory = CreateCompatibleDC(nullptr);
  Qvpf::CPrintDC print(memory, &manager, sample.dm());
  Qvpf::CXSpooler sink;
  print.target = &sink;
  Qvpf::WatermarkRecord record{};
  Qvpf::CWatermarkInfo(&manager).GetRecord(record);
  std::size_t injected = 0;
  qvbench::SideBySide(
      state, "painter_on_kept_context",
      [&] {
        side->log.clear();
        benchmark::DoNotOptimize(event(DOCUMENTEVENT_STARTPAGE));
        for (const auto& e : side->log) injected += e.code == Qvpf::kEscPsInjection;
      },
      [&] {
        Qvpf::EmptyStreamBuffer(sink.buffer);
        Qvpf::CGraphics graphics(print);
        Qvpf::CWatermarkPainter painter(&graphics, memory, 794, 1123, RECT{19, 19, 775, 1104}, RECT{0, 0, 0, 0});
        painter.record = record;
        benchmark::DoNotOptimize(painter.DrawTextMark());
      });
  state.counters["records_per_page"] =
      state.iterations() ? static_cast<double>(injected) / static_cast<double>(state.iterations()) : 0;
  DeleteDC(memory);
  EndDoc(dc);
  event(DOCUMENTEVENT_DELETEDC);
  DeleteDC(dc);
}
BENCHMARK(BM_PostScriptStartPage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CoverSheetPage(benchmark::State& state) {
  SamplePs sample;
  if (!sample.ready) {
    state.SkipWithError(sample.failure);
    return;
  }
  Qvpf::CDeviceModelMgr manager;
  sample.Bind(manager);
  manager.SetOptionString("PDLKind", "PS");
  Qvpf::CDocEventData scope(sample.description, manager);
  Qvpf::PcFaxCoverSheetContent content;
  content.printSender = 1;
  content.senderLines[0] = u"Ann Example";
  content.senderLines[1] = u"Example Office Supplies Ltd";
  content.senderLines[3] = u"+1 555 0100";
  content.recipientMode = Qvpf::kCoverSheetRecipientAddresses;
  content.addresses = {u"+1 555 0142", u"+1 555 0143", u"+1 555 0144"};
  for (int i = 0; i < 20; ++i) content.comment += u"A comment of some length for the sheet. ";
  Qvpf::PcFaxCoverSheetInfo* info = nullptr;
  Qvpf::BuildPcFaxCoverSheetInfo(&info, content);
  Qvpf::CFaxCoverSheetJobGenerator<Qvpf::CDeviceModelMgr> generator;
  const std::u16string texts[] = {u"From",        u"Ann Example", u"Example Office Supplies Ltd",
                                  u"+1 555 0100", u"To",          u"+1 555 0142 +1 555 0143 +1 555 0144",
                                  u"Comment",     content.comment};
  HDC memory = CreateCompatibleDC(nullptr);
  LOGFONTW font{};
  font.lfHeight = -16;
  HFONT made = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(memory, made);
  std::size_t bytes = 0;
  qvbench::SideBySide(
      state, "texts_into_a_path",
      [&] {
        Qvpf::StreamBuffer* page = generator.Generate(&scope.data(), sample.printer, &info, sample.dm());
        bytes = page ? page->used : 0;
        Qvpf::FreeStreamBuffer(&page);
      },
      [&] {
        int top = 144;
        for (const std::u16string& text : texts) {
          RECT rect{48, top, 720, top + 300};
          BeginPath(memory);
          top += DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &rect, DT_WORDBREAK);
          EndPath(memory);
          benchmark::DoNotOptimize(GetPath(memory, nullptr, nullptr, 0));
        }
      });
  state.counters["page_bytes"] = static_cast<double>(bytes);
  SelectObject(memory, old);
  DeleteObject(made);
  DeleteDC(memory);
  Qvpf::FreePcFaxCoverSheetInfo(&info);
}
BENCHMARK(BM_CoverSheetPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
