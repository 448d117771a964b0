// The render core's path drawing: 10,000 filled rectangles under one
// complex clip of 64 rectangles, beside the same fills without a clip (the
// plainer path they build on).  The clip path is kept and compared, so it is
// written once per page: the row fails when the clipped page costs more
// than one clip path's bytes over the unclipped one.  Counters: "bytes" and
// "peer_bytes" of one page, "clip_bytes" what the clip added.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/winddi.h"
#include "render/core/graphics/rm_draw_path.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/rm_base.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr int kFills = 10000;

struct Page {
  RmPDEV pdev{};
  plat::ddi::Surface surface;
  plat::ddi::Brush brush = plat::ddi::Brush::Solid(0x00336699);
  std::vector<plat::ddi::Path> paths;
  Page() {
    plat::ResetAll();
    RmCreateLocks();
    RmSignPdev(&pdev);
    pdev.heap = HeapCreate(0, 0, 0);
    RmCreateOutputStream(&pdev);
    surface = plat::ddi::Surface::Device(5000, 7000, reinterpret_cast<DHPDEV>(&pdev));
    for (int i = 0; i < kFills; ++i) {
      const LONG x = 10 + (i * 37) % 4800, y = 10 + (i * 53) % 6800;
      paths.emplace_back();
      paths.back().Rectangle(x, y, x + 20 + i % 50, y + 10 + i % 30);
    }
  }
  ~Page() {
    RmResetRenderClip(&pdev);
    RmFreeOutputStream(&pdev);
    HeapDestroy(pdev.heap);
  }
  // One page of fills into a file; its size.
  DWORD Draw(CLIPOBJ* clip) {
    const WCHAR* file = u"C:\\bench_paths.bin";
    RmStreamOpenFile(pdev.stream, file);
    RmResetGraphicsState(&pdev);
    RmResetRenderClip(&pdev);
    for (plat::ddi::Path& path : paths)
      RmDrawPath(surface.get(), path.get(), clip, nullptr, nullptr, nullptr, brush.get(), nullptr, 0x0D0D,
                 FP_WINDINGMODE, kRmPathFill);
    RmStreamCloseFile(pdev.stream);
    return RmGetFileSize(file);
  }
};

void BM_FillsUnderOneComplexClip(benchmark::State& state) {
  Page page;
  std::vector<RECTL> rects;
  for (LONG i = 0; i < 64; ++i) rects.push_back({i * 70, 0, i * 70 + 50, 7000});
  plat::ddi::Clip complex = plat::ddi::Clip::Rects(rects);
  plat::ddi::Clip trivial = plat::ddi::Clip::Trivial();
  DWORD bytes = 0, peer_bytes = 0;
  qvbench::SideBySideMeasured(
      state, "no_clip", [&] { return qvbench::SecondsOf([&] { bytes = page.Draw(complex.get()); }); },
      [&] { return qvbench::SecondsOf([&] { peer_bytes = page.Draw(trivial.get()); }); });
  state.counters["bytes"] = bytes;
  state.counters["peer_bytes"] = peer_bytes;
  state.counters["clip_bytes"] = static_cast<double>(bytes) - peer_bytes;
  // One clip path: NewPath, 64 closed rectangles of at most 40 bytes each,
  // the clip mode and replace.
  if (bytes == 0 || bytes > peer_bytes + 64 * 40 + 16) state.SkipWithError("the clip was written more than once");
}
BENCHMARK(BM_FillsUnderOneComplexClip)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Building one long path in the platform's stand-in (MoveTo, then LineTo and
// BezierTo for every point, as an application's long outline does), beside
// sixteen paths of a sixteenth of its points each: building must be linear
// in the points, so the row fails when the long path costs more than six
// times the short ones (a count of the whole path at every point makes it
// sixteen times; the long path's larger memory alone, about three).
void BM_BuildLongPath(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  auto build = [](int count) {
    plat::ddi::Path path;
    path.MoveTo(0, 0);
    for (int i = 1; i < count; ++i) {
      const FIX x = (i * 37) % 80000, y = (i * 53) % 110000;
      if (i % 4 == 0)
        path.BezierTo({x, y}, {x + 16, y}, {x + 16, y + 16});
      else
        path.LineTo(x, y);
    }
    path.Close();
    benchmark::DoNotOptimize(path.get()->cCurves);
  };
  const auto result = qvbench::SideBySide(
      state, "sixteen_parts", [&] { build(points); },
      [&] {
        for (int part = 0; part < 16; ++part) build(points / 16);
      });
  if (result.peer > 0 && result.ours > 6 * result.peer)
    state.SkipWithError(("building a path is not linear in its points: " + std::to_string(result.ours * 1e3) +
                         " ms against " + std::to_string(result.peer * 1e3) + " ms")
                            .c_str());
}
BENCHMARK(BM_BuildLongPath)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond);
