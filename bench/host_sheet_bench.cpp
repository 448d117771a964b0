// The host's document sheet as a user waits for it: `qvhost ui sheet` (the
// sheet opened, its pages shown, OK) and `qvhost ui sheet --apply` (Apply,
// then OK), each a whole run of the host on the sample printer in a drive
// folder of its own, beside the limits a user waits for: 60 ms open and OK,
// 80 ms with Apply ("x_limit", our time over the limit).  The rows time the
// whole process, its start included.
// `qvhost print` of text and of label pages, a page of each beside its limit
// of 1 ms ("x_limit"): a page's time is what a job of 41 pages of the kind
// takes more than a job of one, over the 40 further pages, so that the
// host's start and the job's own work fall out.
//
// `qvhost ui job --page-count N` (a document of N pages through the document
// events of the user-interface plug-in) beside `qvhost print` of N text pages
// in the same run ("x_print"), for 1 and 10 pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Runs the host with `args`, its output dropped, in the drive folder `root`;
// false when it cannot start or does not end with 0.
bool RunHost(const std::string& root, const std::vector<std::string>& args) {
  std::vector<std::string> argv{QV_QVHOST};
  argv.insert(argv.end(), args.begin(), args.end());
  return qvbench::RunQuietly(argv, {"QV_DRIVE_ROOT=" + root});
}

// In a drive folder of its own: one run of `first` untimed (the sample
// printer installed), then `iteration` in the benchmark's loop, which runs
// the host and answers the seconds that count as the iteration's; the mean
// beside `limit_seconds` ("x_limit").
void BesideLimit(benchmark::State& state, double limit_seconds,
                 const std::function<std::vector<std::string>(const std::string& root)>& first,
                 const std::function<double(const std::string& root, bool& ok)>& iteration) {
  char pattern[] = "/tmp/qvhostbench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no drive folder");
    return;
  }
  const std::string root = pattern;
  bool ok = RunHost(root, first(root));
  double seconds = 0;
  for (auto _ : state) {
    const double run = iteration(root, ok);
    state.SetIterationTime(run);
    seconds += run;
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ok) {
    state.SkipWithError("the host failed");
    return;
  }
  const double mean = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0;
  state.counters["limit_ms"] = limit_seconds * 1e3;
  state.counters["x_limit"] = mean / limit_seconds;
}

void BM_HostSheet(benchmark::State& state, std::vector<std::string> args, double limit_seconds) {
  BesideLimit(
      state, limit_seconds, [&](const std::string&) { return args; },
      [&](const std::string& root, bool& ok) { return qvbench::SecondsOf([&] { ok &= RunHost(root, args); }); });
}
BENCHMARK_CAPTURE(BM_HostSheet, open_ok, std::vector<std::string>{"ui", "sheet"}, 0.060)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostSheet, apply_ok, std::vector<std::string>{"ui", "sheet", "--apply"}, 0.080)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_HostPrintPage(benchmark::State& state, std::string kind) {
  constexpr int kFurtherPages = 40;
  std::string many = kind;
  for (int i = 0; i < kFurtherPages; ++i) many += "," + kind;
  auto print = [](const std::string& root, const std::string& pages) {
    return std::vector<std::string>{"print", "--output", root + "/job.bxl", "--pages", pages};
  };
  BesideLimit(
      state, 0.001, [&](const std::string& root) { return print(root, kind); },
      [&](const std::string& root, bool& ok) {
        const double one = qvbench::SecondsOf([&] { ok &= RunHost(root, print(root, kind)); });
        const double all = qvbench::SecondsOf([&] { ok &= RunHost(root, print(root, many)); });
        return std::max(all - one, 0.0) / kFurtherPages;
      });
}
// A fixed number of runs: the rows' time is a page's, a small part of the
// two runs each iteration takes.
BENCHMARK_CAPTURE(BM_HostPrintPage, text, std::string("text"))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostPrintPage, label, std::string("label"))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
void BM_HostUiJob(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  char pattern[] = "/tmp/qvjobbench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no drive folder");
    return;
  }
  const std::string root = pattern;
  const std::vector<std::string> job = {"ui", "job", "--page-count", std::to_string(pages)};
  std::string kinds = "text";
  for (int page = 1; page < pages; ++page) kinds += ",text";
  const std::vector<std::string> print = {"print", "--output", root + "/print.out", "--pages", kinds};
  bool ok = RunHost(root, job) && RunHost(root, print);  // the sample printer installed once, untimed
  qvbench::SideBySide(state, "print", [&] { ok &= RunHost(root, job); }, [&] { ok &= RunHost(root, print); });
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ok) state.SkipWithError("the host failed");
  state.counters["pages"] = pages;
}
BENCHMARK(BM_HostUiJob)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
