// The special pages on a description that defines their settings, the
// special-pages flags and the constraint macros (the sample printer's
// job file with its special pages; the Z-fold type list falls back to the C-tri-fold one).
//
// Measured:
// - the special-pages check (CheckAll) with 0, 10 and 502 elements, beside
//   its fixed part (the macro lists and the reset of the 252 flags), with the
//   data-manager calls and solver runs per check, and beside the limit a user
//   waits for: 10 ms a check ("x_limit", our time over the limit);
// - adding one exception range and changing the paper of 250 ranges on a
//   list of 250 inserts and 249 or 250 ranges, beside composing every row's
//   paper text once (the comparisons compose paper texts);
// - writing and parsing the summary block of 502 elements, beside copying
//   the block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "bench_support.h"
#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_element.h"
#include "ui/specialpages/sp_summary_block.h"

namespace {

using Qvpf::CSPElement;
using Qvpf::SPElementList;

// A data manager that counts the calls the checker makes.
class CountingDataMgr : public Qvpf::CDataMgr {
 public:
  using Qvpf::CDataMgr::CDataMgr;
  // Both counters run on until a caller zeroes them; BM_CheckAll does so before each check and
  // reads them right after it.
  long calls = 0;
  long solved = 0;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    ++calls;
    return Qvpf::CDataMgr::GetCurrentOption(feature, option);
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    ++calls;
    return Qvpf::CDataMgr::SetCurrentOption(feature, option);
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& out) override {
    ++calls;
    return Qvpf::CDataMgr::EvaluateMacro(macro, feature, out);
  }
  // A solver run is counted in both totals, so solved is a part of calls and the two must not be
  // added together.
  bool SolveOptionChange(const std::string& feature, const std::string& option, Qvpf::ICstHandler* handler) override {
    ++calls;
    ++solved;
    return Qvpf::CDataMgr::SolveOptionChange(feature, option, handler);
  }
};

std::string Description() {
  // Binary mode keeps the file's line ends as stored, so nothing is translated when its text is
  // joined to the CRLF lines written here.
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/qvsample_job.dxdi", std::ios::binary);
  std::stringstream text;
  text << "*RegSubKey: \"QV\\Special Pages Bench\"\r\n"
       << "*Feature: PaperType\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *InputType: PickOne\r\n"
       << "  *DefaultOption: Plain\r\n";
  // Every type used by kTypes and by the covers has to be among these options, or the rows would
  // name a paper type the description does not define.
  for (const char* type : {"Plain", "Recycled", "Thick1", "Thick2", "Thin", "Tab", "Transparency"})
    text << "  *Option: " << type << "\r\n  {\r\n  }\r\n";
  text << "}\r\n" << in.rdbuf();
  return text.str();
}

struct Printer {
  // Gives the special-pages settings a known starting value. A description lacking one of these
  // features or options makes SetCurrentOption return something other than S_OK, and the exception
  // names the feature, so no benchmark runs on a half-set printer.
  Printer() : printer(MakePrinter()), data(*printer) {
    for (const auto& [feature, option] :
         std::vector<std::pair<std::string, std::string>>{{"SPPaperSize", "A4"},
                                                          {"SPPaperColor", "White"},
                                                          {"SPPaperType", "Plain"},
                                                          {"ExceptionDuplex", "None"},
                                                          {"SPPaperSizeNoChange", "Off"},
                                                          {"SPPaperColorNoChange", "Off"},
                                                          {"SPPaperTypeNoChange", "Off"},
                                                          {"ExceptionDuplexNoChange", "Off"}}) {
      if (data.data->SetCurrentOption(feature, option) != S_OK) throw std::runtime_error("no " + feature);
    }
  }
  static std::unique_ptr<qvbench::BenchPrinter> MakePrinter() {
    plat::UniCoreTable table;
    table.model = "Special Pages Bench";
    table.features = {{"PaperSize", {"A4", "LETTER", "A3", "A5"}, "A4"}};
    return qvbench::MakeBenchPrinter(u"C:\\bench\\specialpages.dxd", Description(), table);
  }
  // Must stay declared before data: members are built in this order and data is constructed from
  // *printer. Destruction runs the other way, so data goes first.
  std::unique_ptr<qvbench::BenchPrinter> printer;
  qvbench::BenchDataMgr<CountingDataMgr> data;
};

// Built on the first call and shared by all benchmarks in this file, which spares parsing the
// description again. Settings changed by one benchmark, such as ExceptionPages, therefore stay
// changed for those that run later.
Printer& ThePrinter() {
  static Printer printer;
  return printer;
}

// Elements indexes this table and kTypes modulo 5, so both must keep at least five entries.
const char* kSizes[] = {"A4", "Letter", "A3", "A5", "SpecifySize"};
const char* kTypes[] = {"Plain", "Thick1", "Thin", "Tab", "Recycled"};

// Inserts after pages 1 to `inserts` and ranges of one page each from page
// 1001 on (every other page), papers varied.
SPElementList Elements(int inserts, int ranges, bool covers) {
  SPElementList list;
  if (covers) {
    list.push_back(std::make_unique<Qvpf::CSP_CoverElement>("Both", "A4", "White", "Thick1", "Front", "Off",
                                                            "Millimeter", 2970, 2100, Qvpf::kSPFrontCover, 0));
  }
  for (int i = 0; i < inserts; ++i) {
    // For i = 3 this is an A5 Tab sheet after page 4. Every seventh insert, starting with the
    // first, gets "On" instead of "Off".
    list.push_back(std::make_unique<Qvpf::CSP_InsertElement>("After", kSizes[i % 5], "White", kTypes[i % 5],
                                                             i % 7 == 0 ? "On" : "Off", "Millimeter", 1, i + 1, 2970,
                                                             2100, 0));
  }
  for (int i = 0; i < ranges; ++i) {
    auto range =
        std::make_unique<Qvpf::CSP_ExceptionElement>(kSizes[(i + 2) % 5], i % 2 ? "Blue" : "White", kTypes[(i + 1) % 5],
                                                     "Millimeter", 2970, 2100, i % 3 ? "None" : "DuplexShortEdge");
    // Start and end are equal, and the step of 2 leaves a free page between neighbours, so no two
    // ranges touch or overlap: i = 0 gives page 1001, i = 1 page 1003 and i = 249 page 1499.
    range->SetStartPage(1001 + 2 * i);
    range->SetEndPage(1001 + 2 * i);
    list.push_back(std::move(range));
  }
  if (covers) {
    list.push_back(std::make_unique<Qvpf::CSP_CoverElement>("Both", "A4", "White", "Thick1", "Blank", "Off",
                                                            "Millimeter", 2970, 2100, Qvpf::kSPBackCover, 0));
  }
  return list;
}

// The list owns its elements through unique pointers and cannot be copied directly, so each
// element is cloned in order.
SPElementList Clone(const SPElementList& list) {
  SPElementList copy;
  for (const auto& e : list) copy.push_back(e->Clone());
  return copy;
}

constexpr double kCheckLimitSeconds = 0.010;

void BM_CheckAll(benchmark::State& state) {
  Printer& p = ThePrinter();
  CountingDataMgr& data = *p.data.data;
  const int elements = static_cast<int>(state.range(0));
  // The checker is handed only the data manager, so the elements go into the shared display info.
  // This is a reference: filling or clearing it changes the shared list itself.
  auto& list = Qvpf::GetSPDisplayInfo(Qvpf::GetSPDisplayInfoMap(), 0)->Elements();
  // The argument counts the two covers: 10 gives 4 inserts and 4 ranges, 502 gives 250 of each.
  // Zero needs its own case, since the formula would still add the covers.
  list = elements == 0 ? SPElementList{} : Elements((elements - 2) / 2, (elements - 2) / 2, true);
  long calls = 0;
  long solved = 0;
  long checks = 0;
  const qvbench::MeanSeconds mean = qvbench::SideBySideMeasured(
      state, "fixed",
      [&] {
        // Zeroing here drops the calls made by setup and by the baseline, so the sums below hold
        // only what the checks did.
        data.calls = 0;
        data.solved = 0;
        const double seconds = qvbench::SecondsOf([&] {
          Qvpf::CSPConstraintChecker checker(data);
          checker.CheckAll();
        });
        calls += data.calls;
        solved += data.solved;
        ++checks;
        return seconds;
      },
      [&] {
        return qvbench::SecondsOf([&] {
          // The checker is constructed inside the timing on both sides, so its construction cost
          // is in the baseline as well.
          Qvpf::CSPConstraintChecker checker(data);
          checker.ResetFlags();
        });
      });
  if (checks > 0) {
    state.counters["dm_calls"] = static_cast<double>(calls) / static_cast<double>(checks);
    state.counters["solver_runs"] = static_cast<double>(solved) / static_cast<double>(checks);
  }
  state.counters["elements"] = static_cast<double>(list.size());
  state.counters["limit_ms"] = kCheckLimitSeconds * 1e3;
  // A mean of 5 ms gives 0.5; a value above 1 means the check is over the limit.
  state.counters["x_limit"] = mean.ours / kCheckLimitSeconds;
  // Empties the shared list, so these elements do not outlive the run that needed them.
  list.clear();
}
BENCHMARK(BM_CheckAll)->Arg(0)->Arg(10)->Arg(502)->UseManualTime()->Unit(benchmark::kMillisecond);

// Composing every row's paper text once.
double ComposePaperTexts(const SPElementList& list, Qvpf::IDataMgr& data) {
  return qvbench::SecondsOf([&] {
    for (const auto& e : list) benchmark::DoNotOptimize(e->GetPaperText(data));
  });
}

void BM_AddExceptions(benchmark::State& state) {
  Printer& p = ThePrinter();
  Qvpf::IDataMgr& data = *p.data.data;
  const SPElementList start = Elements(250, 249, false);
  // The page lies beyond the last existing range, which is page 1497 for 249 ranges, so the
  // addition meets no overlap.
  data.SetCurrentOption("ExceptionPages", "2000");
  Qvpf::CSP_ListViewDisplayInfo model;
  // Starts at a value other than 0, the result taken as success, so a measurement that never ran
  // is reported as an error too.
  int result = -1;
  qvbench::SideBySideMeasured(
      state, "paper_texts",
      [&] {
        // AddExceptions changes the model, so each run starts again from 249 ranges; otherwise the
        // list would grow and later runs would time more rows. Cloning stays outside the timer.
        model.Elements() = Clone(start);
        return qvbench::SecondsOf([&] { result = model.AddExceptions(data); });
      },
      [&] { return ComposePaperTexts(start, data); });
  if (result != 0) state.SkipWithError("the range was not added");
  state.counters["rows"] = static_cast<double>(model.Elements().size());
}
BENCHMARK(BM_AddExceptions)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ModifyExceptions(benchmark::State& state) {
  Printer& p = ThePrinter();
  Qvpf::IDataMgr& data = *p.data.data;
  SPElementList start = Elements(250, 250, false);
  // Only the ranges are marked as selected; the inserts are left as built. This happens once on
  // the source list, ahead of the cloning and the timing.
  for (auto& e : start) {
    if (e->GetKind() == Qvpf::kSPException) e->SetSelectionState(Qvpf::kSPSelected);
  }
  Qvpf::CSP_ListViewDisplayInfo model;
  model.SetEditMode(4);
  int result = -1;
  qvbench::SideBySideMeasured(
      state, "paper_texts",
      [&] {
        // A fresh clone lets every run change unmodified ranges instead of ones that already have
        // the new paper.
        model.Elements() = Clone(start);
        return qvbench::SecondsOf([&] { result = model.ModifyExceptions(data); });
      },
      [&] { return ComposePaperTexts(start, data); });
  if (result != 0) state.SkipWithError("the ranges were not changed");
  state.counters["rows"] = static_cast<double>(model.Elements().size());
}
BENCHMARK(BM_ModifyExceptions)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SummaryBlock(benchmark::State& state) {
  Printer& p = ThePrinter();
  Qvpf::CSP_ListViewDisplayInfo model;
  model.Elements() = Elements(250, 250, true);
  model.LoadOptionCodes(*p.data.data);
  // Argument 1 times the parser, argument 0 the builder; both are compared with the same memory
  // copy.
  const bool parse = state.range(0) == 1;
  uint32_t size = 0;
  const BYTE* built = model.BuildSummaryBlock(size);
  // Takes its own copy of the bytes, so later BuildSummaryBlock calls on the model cannot alter
  // what the parser and the baseline read.
  const std::vector<BYTE> block(built, built + size);
  std::vector<BYTE> copy(block.size());
  uint32_t records = 0;
  qvbench::SideBySideMeasured(
      state, "copy",
      [&] {
        return qvbench::SecondsOf([&] {
          if (parse) {
            // A new list for each run keeps records from adding up; its destruction falls inside
            // the timing.
            Qvpf::SPSummaryEntryList list;
            records = Qvpf::ParseSPSummaryBlock(list, block.data(), size);
          } else {
            benchmark::DoNotOptimize(model.BuildSummaryBlock(size));
          }
        });
      },
      [&] {
        return qvbench::SecondsOf([&] {
          std::memcpy(copy.data(), block.data(), block.size());
          // Makes the compiler treat memory as read, so the copy into a buffer that is never used
          // is not removed.
          benchmark::ClobberMemory();
        });
      },
      block.size(), block.size());
  if (parse) state.counters["records"] = records;
}
BENCHMARK(BM_SummaryBlock)->ArgName("parse")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
