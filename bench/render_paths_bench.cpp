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
