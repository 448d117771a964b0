// The replay of a 64-page booklet: the pages are stored once in the job's
// work file, then every iteration imposes them on 32 sides (two pages a
// side, each page's bytes copied back with its page begin, placement and
// page end rewritten) into a file.  Beside it, the least a replay must do:
// reading the stored bytes once in the replay's pieces and writing them to
// the same file.  Counters: the read and write system calls of each (the
// work file and the output are real files).
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_devdata.h"
#include "bench_printer.h"
#include "bench_support.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/rm_base.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_paper_forms.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"
#include "tests/render/core/rm_test_util.h"

namespace {

void WriteFile(const std::u16string& path, const std::string& bytes) {
  std::ofstream out(plat::MapPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The process's read and write system calls so far.
std::pair<long long, long long> SystemCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0, reads = 0, writes = 0;
  while (io >> key >> value) {
    if (key == "syscr:") reads = value;
    if (key == "syscw:") writes = value;
  }
  return {reads, writes};
}

constexpr int kPages = 64;
constexpr char16_t kOutput[] = u"C:\\booklet.prn";

struct Booklet {
  qvtest::FakeDdmManager manager;
  qvtest::FakePluginPdev plugin;
  RmPDEV pdev{};
  RmDeviceDataFile a{}, b{};
  HANDLE printer = nullptr;
  bool ok = false;

  Booklet() {
    plat::ResetAll();
    RmCreateLocks();
    printer = qvbench::OpenRenderBenchPrinter({}, true);
    plat::MakeDirectories(plat::MapPath(u"C:\\drv"));
    const auto [ddd, cdd] = qvbench::A4TrayDevicePair();
    WriteFile(u"C:\\drv\\bench.ddd", ddd);
    WriteFile(u"C:\\drv\\bench.cdd", cdd);
    RmOpenDeviceData(u"C:\\drv\\bench.ddd", 0, &a, &b);
    RmSignPdev(&pdev);
    plugin.manager = &manager;
    pdev.plugin = &plugin;
    pdev.printer = printer;
    pdev.data_a = &a;
    pdev.data_b = &b;
    manager.ints = {{7, 1},   {12, 1},  {13, 1},   {16, 1},   {18, 0},   {20, 600},  {21, 600},
                    {262, 9}, {263, 100}, {264, 0}, {266, 0},  {267, 0},  {270, 1},   {294, 0},
                    {295, 1}, {321, 2}, {322, 0},  {332, 0},  {336, 0},  {339, 0},   {382, 0},
                    {383, 0}, {387, 0}, {437, 0},  {446, 0},  {457, 0},  {459, 0},   {1281, 0},
                    {1283, 0}, {1312, 0}, {1334, 0}, {1336, 0}, {1337, 0}, {1358, 0},
                    {8205, static_cast<int>(0x2010000)}};
    RmDdmInitCache(&pdev, false);
    RmForm& form = pdev.form;
    form.width = RmTenthsToForm(2100);
    form.height = RmTenthsToForm(2970);
    form.left = form.top = RmTenthsToForm(42);
    form.right = RmTenthsToForm(2100 - 42);
    form.bottom = RmTenthsToForm(2970 - 42);
    RmDataRecord* record = nullptr;
    if (RmFindPaperRecord(&a, &b, 9, &record) != 0) return;
    form.paper_record = record;
    RmCreateOutputStream(&pdev);
    RmStreamAttachPrinter(pdev.stream, printer);
    RmJobInfoCreate(&pdev);
    pdev.page.job_state = kRmJobStarted | kRmJobStreamOpen;
    if (RmSetupJobLayout(&pdev, nullptr, nullptr) != 0) return;
    // Each page: about 4 KB of drawing (comments stand in for it).
    const std::string text(200, 'x');
    for (int i = 0; i < kPages; ++i) {
      if (RmBeginPageOutput(&pdev) != 0) return;
      for (int k = 0; k < 20; ++k) RmXlComment(&pdev, text.c_str());
      if (RmEndLogicalPage(&pdev) != 0) return;
    }
    ok = pdev.stream->stored_page_count == kPages;
  }
  ~Booklet() {
    RmEndPageStore(&pdev);
    RmFreeJobState(&pdev);
    RmFreeOutputStream(&pdev);
    RmFreeFormRecords(&pdev);
    RmCloseDeviceDataFile(&b);
    RmCloseDeviceDataFile(&a);
    ClosePrinter(printer);
  }
};

void BookletReplay(benchmark::State& state) {
  Booklet job;
  if (!job.ok) {
    state.SkipWithError("the booklet pages could not be stored");
    return;
  }
  RmOutputStream* stream = job.pdev.stream;
  const LONG stored = RmWorkFileSize(&stream->work_file);
  std::vector<BYTE> piece(1024);
  long long replay_reads = 0, replay_writes = 0, peer_reads = 0, peer_writes = 0;
  qvbench::SideBySide(
      state, "copy_stored_bytes",
      [&] {
        RmStreamOpenFile(stream, kOutput);
        const auto before = SystemCalls();
        RmPrintBooklet(&job.pdev);
        RmStreamFlush(stream);
        const auto after = SystemCalls();
        RmStreamCloseFile(stream);
        replay_reads += after.first - before.first;
        replay_writes += after.second - before.second;
      },
      [&] {
        RmStreamOpenFile(stream, kOutput);
        const auto before = SystemCalls();
        RmWorkFileSeek(&stream->work_file, 0);
        for (LONG left = stored; left > 0;) {
          const DWORD n = static_cast<DWORD>(left < 1024 ? left : 1024);
          RmWorkFileRead(&stream->work_file, piece.data(), n);
          RmStreamWrite(stream, n, piece.data());
          left -= static_cast<LONG>(n);
        }
        RmStreamFlush(stream);
        const auto after = SystemCalls();
        RmStreamCloseFile(stream);
        peer_reads += after.first - before.first;
        peer_writes += after.second - before.second;
      },
      static_cast<std::size_t>(stored), static_cast<std::size_t>(stored));
  const double runs = static_cast<double>(state.iterations());
  if (runs > 0) {
    // Each side of the pair ran once per iteration.
    state.counters["reads"] = static_cast<double>(replay_reads) / runs;
    state.counters["writes"] = static_cast<double>(replay_writes) / runs;
    state.counters["copy_reads"] = static_cast<double>(peer_reads) / runs;
    state.counters["copy_writes"] = static_cast<double>(peer_writes) / runs;
  }
  state.counters["stored_bytes"] = static_cast<double>(stored);
}
BENCHMARK(BookletReplay)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
