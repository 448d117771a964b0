// Whole jobs through the rendering plug-in on the sample printer, played by
// the core-driver harness: pages per second of a vector page (sixteen filled
// squares, a frame, an ellipse and a stroked curve), beside the same job on
// the harness's stub plug-in (which writes one rectangle per filled path
// straight to the spooler: the harness's and spooler's own share).  Memory:
// the heap and local blocks a job of N pages holds at its peak beyond a
// job of one page, per added page, beside a limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/spooler.h"
#include "render/entry/oem_uni3.h"
#include "tests/support/render_harness/render_harness.h"
#include "tests/support/render_harness/stub_render_plugin.h"

namespace {

namespace spl = plat::spooler;
using namespace plat::ddi;
namespace render = qvtest::render;

constexpr double kPageKilobytesLimit = 64;

void Install() {
  plat::ResetAll();
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_SOURCE_DIR) + "/samples/qv-sample")) {
    const auto name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "README.md" && entry.path().extension() != ".ppd")
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  spl::DriverSpec driver;
  driver.name = u"QV Sample C3050 PCL";
  driver.driver_file = u"qvrender.dll";
  driver.config_file = u"qvui.dll";
  spl::InstallDriverFiles(driver, files);
  spl::PrinterSpec spec;
  spec.name = u"QV Sample C3050";
  spec.driver = driver.name;
  spl::AddPrinter(spec);
}

void VectorPage(render::CoreDriverHarness& h) {
  for (int i = 0; i < 16; ++i) {
    Path square;
    const LONG x = 600 + (i % 4) * 900, y = 800 + (i / 4) * 900;
    square.Rectangle(x, y, x + 700, y + 700);
    h.FillPath(square, Clip::Trivial(), Brush::Solid(static_cast<ULONG>(0x101010 * (i % 15))));
  }
  Path frame;
  frame.Rectangle(400, 600, 4400, 4400);
  h.StrokePath(frame, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(4));
  Path ellipse;
  ellipse.Ellipse(800, 4800, 3200, 6400);
  h.FillPath(ellipse, Clip::Trivial(), Brush::Solid(0x0000FF));
  Path curve;
  curve.MoveTo(600 * 16, 6600 * 16);
  curve.BezierTo({1800 * 16, 6000 * 16}, {3000 * 16, 7200 * 16}, {4200 * 16, 6600 * 16});
  h.StrokePath(curve, Clip::Trivial(), Xform(), Brush::Solid(0xFF0000), CosmeticLine(3));
}

render::JobSpec Spec() {
  render::JobSpec spec;
  spec.printer = u"QV Sample C3050";
  spec.dpi = 600;
  spec.width = 4960;
  spec.height = 7016;
  return spec;
}

// One job of `pages` vector pages; false when a step failed or the plug-in
// wrote fewer pages.
bool Job(render::GetClassObjectFn get_class_object, int pages) {
  render::CoreDriverHarness harness(get_class_object, Spec());
  const render::JobResult job = harness.Run(
      std::vector<std::function<void(render::CoreDriverHarness&)>>(static_cast<std::size_t>(pages), VectorPage));
  return job.ok && job.decoded.pages == pages;
}

// The peak of the heap and of the local blocks a job holds.
std::size_t JobPeak(int pages, bool* failed) {
  const std::size_t base = plat::LocalBytesInUse();
  plat::TakeLocalPeakBytes();
  qvbench::BeginHeapCount();
  *failed |= !Job(DllGetClassObject, pages);
  const std::size_t heap = qvbench::EndHeapCount();
  return plat::TakeLocalPeakBytes() - std::min(base, plat::LocalBytesInUse()) + heap;
}

void BM_VectorPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Qvpf::RenderProcessDetach();
  Install();
  Qvpf::RenderProcessAttach(nullptr);
  bool failed = false;
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "stub_plugin", [&] { failed |= !Job(DllGetClassObject, pages); },
      [&] {
        render::CoreDriverHarness harness(render::StubDllGetClassObject, Spec());
        failed |= !harness
                       .Run(std::vector<std::function<void(render::CoreDriverHarness&)>>(
                           static_cast<std::size_t>(pages), VectorPage))
                       .ok;
      });
  if (failed) {
    state.SkipWithError("a job failed");
    return;
  }
  if (mean.ours > 0) state.counters["pages_per_s"] = pages / mean.ours;
  if (mean.peer > 0) state.counters["stub_pages_per_s"] = pages / mean.peer;
  const std::size_t one = JobPeak(1, &failed);
  const std::size_t many = JobPeak(pages, &failed);
  const double per_page = pages > 1 ? static_cast<double>(many > one ? many - one : 0) / (pages - 1) / 1024.0 : 0.0;
  state.counters["page_KB"] = per_page;
  state.counters["page_KB_limit"] = kPageKilobytesLimit;
  state.counters["job_peak_KB"] = static_cast<double>(many) / 1024.0;
  if (failed) state.SkipWithError("a job failed");
}
BENCHMARK(BM_VectorPages)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
