// The finishing preview.
//
// Paint: one paint of the preview (the layers built from the snapshot, each
// layer picture loaded from the layout library and masked, drawn, and the
// composition over the background pattern) for 1 up, 16 up duplex colour
// with a staple, and a booklet divided into subsets, beside the same paint
// with the layer pictures loaded and masked once beforehand (what a cache of
// them would leave to do), with the peak heap of one paint.
//
// Snapshot: one fill of the settings snapshot, beside reading the settings
// it depends on once each through the data manager.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/library.h"
#include "tests/support/preview_pictures.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/controls/preview_fakes.h"
#include "ui/controls/finishing_preview.h"

namespace {

using qvtest::Settings;

// The preview and its cached twin, each in a window of its own.
constexpr char kItem[] = "BMP_T013_FinishingBitmap";
constexpr char kCachedItem[] = "BMP_T016_FinishingBitmap";

Settings Case(int which) {
  Settings settings = qvtest::Plain();
  if (which == 1) {
    for (const auto& [f, o] : Settings{{"MultipleUp", "16Up"},
                                       {"Duplex", "DuplexLongEdge"},
                                       {"ColorSwitch", "Color"},
                                       {"StapleInMenu", "Staple1"}})
      settings[f] = o;
  } else if (which == 2) {
    for (const auto& [f, o] : Settings{
             {"PageLayout", "Booklet"}, {"MultipleUp", "2Up"}, {"Divide", "AutoSubsets"}, {"ColorSwitch", "Color"}})
      settings[f] = o;
  }
  settings["FinishingPreview"] = "On";
  return settings;
}

// The preview with its layer pictures kept after their first loading.
class CachedPreview : public Qvpf::CFinishingBitmap {
 public:
  using Qvpf::CFinishingBitmap::CFinishingBitmap;
  ~CachedPreview() override {
    for (auto& [id, picture] : cache_) CFinishingBitmap::FreeLayerBitmap(picture);
  }
  bool LoadLayerBitmap(HMODULE module, DWORD id, LayerBitmap& out) override {
    auto it = cache_.find(id);
    if (it == cache_.end()) {
      LayerBitmap picture;
      if (!CFinishingBitmap::LoadLayerBitmap(module, id, picture)) {
        CFinishingBitmap::FreeLayerBitmap(picture);
        return false;
      }
      it = cache_.emplace(id, picture).first;
    }
    out = it->second;
    return true;
  }
  void FreeLayerBitmap(LayerBitmap& picture) override { picture = LayerBitmap{}; }

 private:
  std::map<DWORD, LayerBitmap> cache_;
};

struct Bench {
  Bench() {
    qvtest::UseControlTemplates();
    dialog = qvtest::OpenPlainDialog();
    for (int id : {10, 11}) {
      MoveWindow(GetDlgItem(dialog, id), 0, 0, Qvpf::kPreviewWidth + 4, Qvpf::kPreviewHeight + 4, FALSE);
    }
    data.layout[kItem] = qvtest::FakeItem(20, "FinishingPreview", 10);
    data.layout[kCachedItem] = qvtest::FakeItem(20, "FinishingPreview", 11);
    data.features["FinishingPreview"].options = {{"On", u"On"}};
    plat::ResourceFile pictures;
    qvtest::AddPreviewPictures(pictures);
    pictures.WriteToWindowsPath(u"C:\\Drivers\\qv\\qvs_lay.dll");
    data.layout_library = LoadLibraryExW(u"C:\\Drivers\\qv\\qvs_lay.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  ~Bench() {
    if (data.layout_library) FreeLibrary(data.layout_library);
    DestroyWindow(dialog);
  }
  template <class Preview>
  void Prepare(Preview& preview) {
    preview.Initialize(nullptr);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    preview.OnInitDialog(init);
  }
  void Paint(int id) {
    HWND window = GetDlgItem(dialog, id);
    InvalidateRect(window, nullptr, FALSE);
    SendMessageW(window, WM_PAINT, 0, 0);
  }
  qvtest::PreviewData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
};

void BM_PreviewPaint(benchmark::State& state) {
  Bench bench;
  bench.data.settings = Case(static_cast<int>(state.range(0)));
  Qvpf::CFinishingBitmap preview(&bench.owner, &bench.data, bench.dialog, kItem);
  bench.Prepare(preview);
  CachedPreview cached(&bench.owner, &bench.data, bench.dialog, kCachedItem);
  bench.Prepare(cached);
  bench.Paint(11);  // fills the cache
  qvbench::SideBySide(
      state, "cached", [&] { bench.Paint(10); }, [&] { bench.Paint(11); });
  state.counters["layers"] = static_cast<double>(preview.GetLayers().size());
  state.counters["peak_KB"] = static_cast<double>(qvbench::PeakHeapGrowth([&] { bench.Paint(10); })) / 1024.0;
}
BENCHMARK(BM_PreviewPaint)->Arg(0)->Arg(1)->Arg(2)->ArgName("case")->UseManualTime();

void BM_SnapshotFill(benchmark::State& state) {
  qvtest::PreviewData data;
  data.settings = Case(1);
  std::vector<std::string> read;
  for (const auto& [feature, option] : data.settings) read.push_back(feature);
  qvbench::SideBySide(
      state, "reads", [&] { benchmark::DoNotOptimize(Qvpf::FillFinishingSnapshot(&data)); },
      [&] {
        std::string option;
        for (const std::string& feature : read) benchmark::DoNotOptimize(data.GetCurrentOption(feature, option));
      });
}
BENCHMARK(BM_SnapshotFill)->UseManualTime();

}  // namespace
