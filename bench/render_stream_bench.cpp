// The render core's output stream and job frame.
//
// Small primitives (one-byte operators and two-byte values through the
// 2048-byte buffer) beside appending the same bytes to a vector; large blocks
// into the spooler beside WritePrinter of the same blocks; and a job start
// plus job end (header line, session, comments, job-information trailer),
// with and without the special-pages ticket in the header block, beside
// writing the same bytes at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "bench_support.h"
#include "platform/layer.h"
#include "platform/spooler.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"
#include "render/core/vpif/vpif_ticket.h"
#include "tests/support/sp_summary_vectors.h"
#include "tests/support/special_pages_model.h"

namespace {

// Measures the output stream at three scales: many tiny writes, a few large blocks, and a complete
// job frame. Each row builds a Job, which attaches a stream to a bench printer, and then hands a
// render-core side and a plainer peer side to SideBySide. For the frame rows the render core gets
// its header block from Plugin::BuildJobHeader, and the ticket in it depends on the answers that
// Job put into the MapManager beforehand.
class MapManager : public qvtest::SpecialPagesModel {
 public:
  std::map<WORD, int> ints;
  HRESULT GetIntegerByID(DEVMODEW*, DWORD, WORD id, int* value) override {
    auto it = ints.find(id);
    if (it == ints.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
};

// The plug-in side: the PJL header, with the ticket ahead of it when the
// special pages are on.
class Plugin : public IRmPluginPdev {
 public:
  explicit Plugin(MapManager* manager) : manager_(manager) {}
  bool GetDeviceKeyword(const char*, WORD, char*) override { return false; }
  bool GetFeatureAttribute(const char*, const char*, WORD, char*) override { return false; }
  bool GetResourceStringDllPath(WCHAR*) override { return false; }
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return manager_; }
  // Returns false for header 0 and leaves the outputs untouched. Otherwise the block comes from
  // malloc and passes to the caller, who has to release it with free. Its size counts the text
  // alone, as no terminating zero is copied.
  bool BuildJobHeader(int header, std::int32_t*, BYTE** block, DWORD* size) override {
    if (!header) return false;
    std::string text;
    // The ticket maker asks the same manager as the render core, so the special-pages answers in
    // Job decide whether MakeHeader runs. It has to run before the PJL text is appended, or the
    // ticket would not come first.
    Qvpf::CVPIFMaker ticket(manager_, nullptr);
    if (ticket.IsSpecialPagesOn()) ticket.MakeHeader(text);
    text += "\x1B%-12345X@PJL JOB\n@PJL SET JOBATTR=\"@JOAU=bench\"\n@PJL ENTER LANGUAGE=PCLXL\n";
    *block = static_cast<BYTE*>(std::malloc(text.size()));
    std::memcpy(*block, text.data(), text.size());
    *size = static_cast<DWORD>(text.size());
    return true;
  }

 private:
  MapManager* manager_;
};

struct Job {
  MapManager manager;
  Plugin plugin{&manager};
  RmPDEV pdev{};
  HANDLE printer = nullptr;
  explicit Job(bool ticket) {
    plat::ResetAll();
    RmCreateLocks();
    printer = qvbench::OpenRenderBenchPrinter({}, true);
    RmSignPdev(&pdev);
    pdev.plugin = &plugin;
    pdev.printer = printer;
    pdev.color_kind = kRmColorDeviceColor;
    manager.ints = {{336, 0}, {20, 600}, {21, 600}, {12, 1}};
    // These answers are the only difference between the two kinds of Job.
    if (ticket) {
      manager.Set("pfsst_VPIF_SpecialPages", "ON");
      manager.Option("CoverPrintingOptions", "Front", "5", "keyword", "printed-1");
      manager.Option("PaperType", "Plain", "0", "keyword", "stationery");
      manager.Option("SPPaperType", "Plain", "4");
      manager.Option("SPPaperSize", "A4", "9", "integer", "(21000,29700)");
      manager.summary = qvtest::SPBlock(4, {qvtest::kSPFrontCover, qvtest::kSPInsert, qvtest::kSPException}, 8283);
    }
    RmDdmInitCache(&pdev, false);
    RmCreateOutputStream(&pdev);
    RmStreamAttachPrinter(pdev.stream, printer);
    pdev.job_attributes.pdl_version = kRmPdlVersionMax;
    pdev.job_attributes.copies = 1;
  }
  // RmFreeJobState also runs for rows that created no job information, and once more after
  // JobFrame has already called it, so it has to cope with having nothing to free. The stream goes
  // before the printer it writes to.
  ~Job() {
    RmFreeJobState(&pdev);
    RmFreeOutputStream(&pdev);
    ClosePrinter(printer);
  }
};

void BM_StreamSmallPrimitives(benchmark::State& state) {
  Job job(false);
  constexpr int kItems = 100000;
  std::vector<BYTE> peer;
  // Room for all 500,000 bytes is reserved here and clear() keeps it, so the peer never pays for
  // growing the vector.
  peer.reserve(kItems * 5);
  qvbench::SideBySide(
      state, "vector_append",
      [&] {
        for (int i = 0; i < kItems; ++i) {
          // The counter passes 65,535, and the cast keeps its low 16 bits: 65,536 is sent as 0.
          // The peer's two byte casts drop the same high bits, and 0x1234 becomes 0x34, 0x12
          // there.
          RmXlPutUInt16(&job.pdev, static_cast<WORD>(i));
          RmXlPutAttrId(&job.pdev, 0x4B);
        }
        // Flushing inside the timed part charges this side for the bytes still waiting in the
        // buffer.
        RmStreamFlush(job.pdev.stream);
      },
      [&] {
        peer.clear();
        for (int i = 0; i < kItems; ++i) {
          const BYTE bytes[5] = {0xC1, static_cast<BYTE>(i), static_cast<BYTE>(i >> 8), 0xF8, 0x4B};
          peer.insert(peer.end(), bytes, bytes + 5);
        }
        benchmark::DoNotOptimize(peer.data());
      },
      kItems * 5, kItems * 5);
}
BENCHMARK(BM_StreamSmallPrimitives)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StreamLargeBlocks(benchmark::State& state) {
  Job job(false);
  const std::vector<BYTE> block(256 * 1024, 0x5A);
  // Sixteen blocks of 256 KiB make 4 MiB a pass, and each block is 128 times the size of the
  // stream's buffer.
  constexpr int kBlocks = 16;
  qvbench::SideBySide(
      state, "WritePrinter",
      [&] {
        for (int i = 0; i < kBlocks; ++i)
          RmStreamWrite(job.pdev.stream, static_cast<DWORD>(block.size()), block.data());
      },
      [&] {
        for (int i = 0; i < kBlocks; ++i) {
          DWORD written = 0;
          WritePrinter(job.printer, const_cast<BYTE*>(block.data()), static_cast<DWORD>(block.size()), &written);
        }
      },
      kBlocks * block.size(), kBlocks * block.size());
}
BENCHMARK(BM_StreamLargeBlocks)->UseManualTime()->Unit(benchmark::kMillisecond);

void JobFrame(benchmark::State& state, bool ticket) {
  Job job(ticket);
  std::vector<BYTE> bytes;
  qvbench::SideBySide(
      state, "write_same_bytes",
      [&] {
        RmJobInfoCreate(&job.pdev);
        RmBeginJobStream(&job.pdev);
        RmEndJobStream(&job.pdev);
        RmStreamFlush(job.pdev.stream);
        // Frees what RmJobInfoCreate and the job start set up, so that the next pass begins a new
        // job instead of continuing this one.
        RmFreeJobState(&job.pdev);
      },
      [&] {
        // Filled on the first pass only; later passes write the same 4096 spaces again.
        if (bytes.empty()) bytes.assign(4096, 0x20);
        DWORD written = 0;
        WritePrinter(job.printer, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
      });
}
void BM_JobStartAndEnd(benchmark::State& state) { JobFrame(state, false); }
// Set against the row above, the extra time is what building and sending the ticket costs.
void BM_JobStartAndEndWithTicket(benchmark::State& state) { JobFrame(state, true); }
BENCHMARK(BM_JobStartAndEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JobStartAndEndWithTicket)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
