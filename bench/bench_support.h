// What the benchmarks share: running a path beside its peer in one loop, so
// that every row shows the ratio measured under the same load; the heap this
// binary's operator new hands out, for peak memory; and PPD files for
// libcups, the peer of the description compiler.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvbench {

// Runs `ours` and `peer` once each per iteration (in turns, so that neither
// always finds the caches the other left), each measuring the part it times
// itself and answering its seconds, and reports ours as the iteration time:
// register the benchmark with UseManualTime().  Counters: `peer_name` "_us",
// the peer's mean time; "x_" `peer_name`, our time over the peer's (below 1:
// ours is faster); with `bytes`, "MB/s" and `peer_name` "_MB/s".
// Answers the mean seconds of a run of each.
struct MeanSeconds {
  double ours = 0;
  double peer = 0;
};

template <class Ours, class Peer>
MeanSeconds SideBySideMeasured(benchmark::State& state, const std::string& peer_name, Ours&& ours, Peer&& peer,
                               std::size_t bytes = 0, std::size_t peer_bytes = 0) {
  double ours_seconds = 0;
  double peer_seconds = 0;
  bool ours_first = true;
  for (auto _ : state) {
    double ours_time = 0;
    if (ours_first) {
      ours_time = ours();
      peer_seconds += peer();
    } else {
      peer_seconds += peer();
      ours_time = ours();
    }
    ours_seconds += ours_time;
    state.SetIterationTime(ours_time);
    ours_first = !ours_first;
  }
  const double runs = static_cast<double>(state.iterations());
  if (runs == 0 || ours_seconds <= 0 || peer_seconds <= 0) return {};
  state.counters[peer_name + "_us"] = peer_seconds / runs * 1e6;
  state.counters["x_" + peer_name] = ours_seconds / peer_seconds;
  if (bytes) state.counters["MB/s"] = static_cast<double>(bytes) * runs / ours_seconds / 1e6;
  if (peer_bytes) state.counters[peer_name + "_MB/s"] = static_cast<double>(peer_bytes) * runs / peer_seconds / 1e6;
  return {ours_seconds / runs, peer_seconds / runs};
}

// The seconds `fn` takes.
template <class Fn>
double SecondsOf(Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// SideBySideMeasured with the whole of `ours` and `peer` timed.
template <class Ours, class Peer>
MeanSeconds SideBySide(benchmark::State& state, const std::string& peer_name, Ours&& ours, Peer&& peer,
                       std::size_t bytes = 0, std::size_t peer_bytes = 0) {
  return SideBySideMeasured(
      state, peer_name, [&] { return SecondsOf(ours); }, [&] { return SecondsOf(peer); }, bytes, peer_bytes);
}

// The heap this binary's operator new hands out is counted between
// BeginHeapCount and EndHeapCount (and costs nothing outside): EndHeapCount
// answers how far it grew above its level at the start, at the most.
void BeginHeapCount();
std::size_t EndHeapCount();

// The peak heap growth while `fn` runs.
template <class Fn>
std::size_t PeakHeapGrowth(Fn&& fn) {
  BeginHeapCount();
  try {
    fn();
  } catch (...) {
    EndHeapCount();
    throw;
  }
  return EndHeapCount();
}

// Runs the program `argv[0]` (looked up on the PATH when it names no
// folder) with the arguments after it, its output dropped, in this process's
// environment with each "NAME=value" of `environment` set; false when it
// cannot start or does not end with 0.
bool RunQuietly(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

// A PPD of about `bytes` bytes: PickOne features of 12 options with their
// order, default and invocation code, as a printer maker writes them.
std::string GeneratePpd(std::size_t bytes);

// The peer of a compile: libcups opens a PPD file and frees it again.
// Answers false when libcups does not take the file.
bool OpenAndClosePpd(const std::string& posix_path);

}  // namespace qvbench
