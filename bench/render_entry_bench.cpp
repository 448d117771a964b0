// The rendering plug-in's EnablePDEV on the sample printer whose device data
// is the realistic pair (about 3 MB), played by the core-driver harness:
//
// - cold: the first device context of a process (the plug-in loaded, the
//   description read, the PDEV enabled and disabled, the plug-in unloaded);
// - warm: one more device context on a loaded plug-in (GetPDEVAdjustment,
//   EnablePDEV, DisablePDEV).
//
// Each beside reading the pair's two files once (the peer), with the bytes
// the process read per device context in pair sizes ("pair_reads", beside
// the limit of 3; the render core reads the pair once for the surface size
// and once for the PDEV, whose font substitution table comes from the same
// profile) and the peak of the blocks and heap it holds beside the pair's
// size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_devdata.h"
#include "bench_support.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "render/entry/oem_uni3.h"
#include "tests/support/render_harness/render_harness.h"
#include "tests/support/sample_driver.h"

namespace {

namespace spl = plat::spooler;

// The bytes this process has read so far (the kernel's count).
std::size_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::size_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

struct Printer {
  std::u16string folder;
  std::size_t pair_size = 0;
};

// The sample driver with the realistic pair in place of its own.
Printer Install() {
  plat::ResetAll();
  Printer printer;
  // The sample's files but its own device-data pair.
  std::vector<std::string> files = qvtest::SampleDriverFiles();
  std::erase_if(files, [](const std::string& file) {
    const auto ext = std::filesystem::path(file).extension();
    return ext == ".ddd" || ext == ".cdd";
  });
  const std::string staging = std::filesystem::temp_directory_path() / "qv_render_entry_bench";
  std::filesystem::create_directories(staging);
  const auto [ddd, cdd] = qvbench::RealisticDevicePair("QV Sample C3050");
  for (const auto& [name, bytes] : {std::pair{"qvsample.ddd", &ddd}, std::pair{"qvsample.cdd", &cdd}}) {
    std::ofstream(staging + "/" + name, std::ios::binary) << *bytes;
    files.push_back(staging + "/" + name);
  }
  std::sort(files.begin(), files.end());
  qvtest::InstallSampleDriver(files);
  printer.pair_size = ddd.size() + cdd.size();
  printer.folder = spl::DriverFolder() + u"\\";
  return printer;
}

qvtest::render::JobSpec Spec() {
  qvtest::render::JobSpec spec;
  spec.printer = u"QV Sample C3050";
  spec.dpi = 600;
  return spec;
}

// The peer: the pair's files read once.
double ReadPair(const Printer& printer, std::vector<char>& buffer) {
  return qvbench::SecondsOf([&] {
    std::size_t at = 0;
    for (const char16_t* file : {u"qvsample.ddd", u"qvsample.cdd"}) {
      const std::u16string path = printer.folder + file;
      HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
      DWORD read = 0;
      ReadFile(h, buffer.data() + at, static_cast<DWORD>(buffer.size() - at), &read, nullptr);
      at += read;
      CloseHandle(h);
    }
    benchmark::DoNotOptimize(buffer.data());
  });
}

struct Measures {
  std::size_t read = 0;
  std::size_t contexts = 0;
  std::size_t peak = 0;
};

// One device context; what it read and held is added to `m`.
template <class Fn>
double Measured(Measures& m, Fn&& fn) {
  const std::size_t before = BytesRead();
  const std::size_t base = plat::LocalBytesInUse();
  plat::TakeLocalPeakBytes();
  qvbench::BeginHeapCount();
  const double seconds = qvbench::SecondsOf(fn);
  const std::size_t heap = qvbench::EndHeapCount();
  m.peak = std::max(m.peak, plat::TakeLocalPeakBytes() - std::min(base, plat::LocalBytesInUse()) + heap);
  m.read += BytesRead() - before;
  ++m.contexts;
  return seconds;
}

void Report(benchmark::State& state, const Printer& printer, const Measures& m) {
  if (!m.contexts) return;
  const double pair = static_cast<double>(printer.pair_size);
  state.counters["pair_MB"] = pair / 1e6;
  state.counters["pair_reads"] = static_cast<double>(m.read) / static_cast<double>(m.contexts) / pair;
  state.counters["pair_reads_limit"] = 3;
  state.counters["peak_MB"] = static_cast<double>(m.peak) / 1e6;
  state.counters["x_pair_size"] = static_cast<double>(m.peak) / pair;
}

void BM_EnablePdevCold(benchmark::State& state) {
  Printer printer;
  Measures m;
  std::vector<char> buffer;
  bool failed = false;
  qvbench::SideBySideMeasured(
      state, "read_pair",
      [&] {
        Qvpf::RenderProcessDetach();
        printer = Install();
        Qvpf::RenderProcessAttach(nullptr);
        return Measured(m, [&] {
          qvtest::render::CoreDriverHarness harness(DllGetClassObject, Spec());
          failed |= !(harness.Load() && harness.EnablePDEV() && harness.DisablePDEV() && harness.Unload());
        });
      },
      [&] {
        buffer.resize(printer.pair_size);
        return ReadPair(printer, buffer);
      });
  if (failed) state.SkipWithError("the device context could not be made");
  Report(state, printer, m);
}
BENCHMARK(BM_EnablePdevCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EnablePdevWarm(benchmark::State& state) {
  Qvpf::RenderProcessDetach();
  const Printer printer = Install();
  Qvpf::RenderProcessAttach(nullptr);
  qvtest::render::CoreDriverHarness harness(DllGetClassObject, Spec());
  if (!harness.Load() || !harness.EnablePDEV() || !harness.DisablePDEV()) {
    state.SkipWithError(harness.Error().c_str());
    return;
  }
  Measures m;
  std::vector<char> buffer(printer.pair_size);
  bool failed = false;
  qvbench::SideBySideMeasured(
      state, "read_pair",
      [&] { return Measured(m, [&] { failed |= !(harness.EnablePDEV() && harness.DisablePDEV()); }); },
      [&] { return ReadPair(printer, buffer); });
  if (failed) state.SkipWithError("the device context could not be made");
  Report(state, printer, m);
}
BENCHMARK(BM_EnablePdevWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
