// The special pages: adding and changing exception ranges on a full list
// (250 inserts and 250 ranges, the paper texts composed for each
// comparison) beside composing every element's paper text once; writing and
// parsing the summary block beside copying its bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_support.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_summary_block.h"
#include "ui/specialpages/sp_test_util.h"

namespace {

using Qvpf::CSP_ListViewDisplayInfo;

struct Setup {
  Qvpf::test::SPData d;
  CSP_ListViewDisplayInfo model;
  Setup() {
    for (const char* f : {"SPPaperSize", "SPPaperColor", "SPPaperType", "SPTray8Inserter", "Units"}) {
      d.model.Set(f, "");
    }
    d.model.Set("SPPaperSize", "A4");
    d.model.Set("SPPaperColor", "White");
    d.model.Set("SPPaperType", "Plain");
    d.model.Set("SPTray8Inserter", "Off");
    d.model.Set("Units", "Millimeter");
    d.model.Set("ExceptionDuplex", "None");
    d.model.Set("InsertOptions", "After");
    d.model.SetInt("InsertQuantity", 1);
    d.model.SetFeatureAttr("InsertPages", "*MaxValue:", {"9999"});
    d.model.SetFeatureAttr("ExceptionPages", "*MaxValue:", {"9999"});
    model.LoadOptionCodes(d.data);
    std::string pages;
    for (int i = 0; i < 250; ++i) pages += std::to_string(4 * i + 1) + ",";
    d.model.Set("InsertPages", pages);
    model.AddInserts(d.data);
    pages.clear();
    for (int i = 0; i < 250; ++i) pages += std::to_string(4 * i + 2) + "-" + std::to_string(4 * i + 3) + ",";
    d.model.Set("ExceptionPages", pages);
    model.AddExceptions(d.data);
  }
  // A fresh model holding a copy of the full list.
  void CopyInto(CSP_ListViewDisplayInfo& other) {
    other.Elements().clear();
    for (const auto& e : model.Elements()) other.Elements().push_back(e->Clone());
  }
  double PaperTexts() {
    return qvbench::SecondsOf([&] {
      for (const auto& e : model.Elements()) benchmark::DoNotOptimize(e->GetPaperText(d.data));
    });
  }
};

void BM_AddExceptions(benchmark::State& state) {
  Setup s;
  // Joins two ranges, so that the list stays within 250.
  s.d.model.Set("ExceptionPages", "4");
  qvbench::SideBySideMeasured(
      state, "paper_texts",
      [&] {
        CSP_ListViewDisplayInfo m;
        s.CopyInto(m);
        return qvbench::SecondsOf([&] {
          if (m.AddExceptions(s.d.data) != 0) state.SkipWithError("add failed");
        });
      },
      [&] { return s.PaperTexts(); });
}
BENCHMARK(BM_AddExceptions)->UseManualTime();

void BM_ModifyExceptions(benchmark::State& state) {
  Setup s;
  s.d.model.Set("SPPaperTypeNoChange", "Off");
  s.d.model.Set("SPPaperSizeNoChange", "On");
  s.d.model.Set("SPPaperColorNoChange", "On");
  s.d.model.Set("ExceptionDuplexNoChange", "On");
  s.d.model.Set("SPPaperType", "Thick");
  qvbench::SideBySideMeasured(
      state, "paper_texts",
      [&] {
        CSP_ListViewDisplayInfo m;
        s.CopyInto(m);
        int selected = 0;
        for (auto& e : m.Elements()) {
          if (e->GetKind() == Qvpf::kSPException && selected++ % 2 == 0) e->SetSelectionState(Qvpf::kSPSelected);
        }
        return qvbench::SecondsOf([&] {
          if (m.ModifyExceptions(s.d.data) != 0) state.SkipWithError("modify failed");
        });
      },
      [&] { return s.PaperTexts(); });
}
BENCHMARK(BM_ModifyExceptions)->UseManualTime();

void BM_BlockWrite(benchmark::State& state) {
  Setup s;
  std::vector<BYTE> copy(Qvpf::kSPSummaryBlockSize);
  uint32_t size = 0;
  const BYTE* block = s.model.BuildSummaryBlock(size);
  qvbench::SideBySide(
      state, "memcpy", [&] { benchmark::DoNotOptimize(s.model.BuildSummaryBlock(size)); },
      [&] {
        std::memcpy(copy.data(), block, size);
        benchmark::DoNotOptimize(copy.data());
      },
      Qvpf::kSPSummaryBlockSize, Qvpf::kSPSummaryBlockSize);
}
BENCHMARK(BM_BlockWrite)->UseManualTime();

void BM_BlockParse(benchmark::State& state) {
  Setup s;
  std::vector<BYTE> copy(Qvpf::kSPSummaryBlockSize);
  uint32_t size = 0;
  const BYTE* block = s.model.BuildSummaryBlock(size);
  Qvpf::SPSummaryEntryList list;
  qvbench::SideBySide(
      state, "memcpy",
      [&] {
        if (Qvpf::ParseSPSummaryBlock(list, block, size) != 500) state.SkipWithError("parse failed");
      },
      [&] {
        std::memcpy(copy.data(), block, size);
        benchmark::DoNotOptimize(copy.data());
      },
      Qvpf::kSPSummaryBlockSize, Qvpf::kSPSummaryBlockSize);
}
BENCHMARK(BM_BlockParse)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
