// The render core's settings reads and its profile.
//
// RmDdmGetValue: a cached ID, an uncached one through the manager, and one
// with the availability rules (two deciding settings read first), each beside
// the manager's own GetIntegerByID, its peer.  RmOpenProfile on a realistic
// pair (about 3 MB, 80 fonts, 200 papers) beside reading the pair's bytes,
// with the peak of the blocks it holds beside the files' size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_devdata.h"
#include "bench_printer.h"
#include "bench_support.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_profile.h"
#include "render/core/rm_settings.h"
#include "tests/render/core/rm_test_util.h"

namespace {

// The pointers run from pdev to plugin to manager, all members of the same object, so they stay
// valid as long as it lives. A copy's pointers would still lead into the original.
struct Settings {
  qvtest::FakeDdmManager manager;
  qvtest::FakePluginPdev plugin;
  RmPDEV pdev{};
  Settings() {
    // The rows below read 270, 12 and 278, so each of them finds a value here.
    manager.ints = {{270, 0}, {293, 2}, {278, 5}, {20, 600}, {12, 1}};
    plugin.manager = &manager;
    RmSignPdev(&pdev);
    pdev.plugin = &plugin;
    pdev.color_kind = kRmColorDeviceColor;
  }
};

// One turn of either side is kReads reads, which keeps the clock's own cost small against the
// work: a turn of 50 microseconds means 50 ns a read. `fill` is what separates the cached row from
// the others, and it takes effect before the timing starts.
void Read(benchmark::State& state, WORD id, bool fill) {
  Settings s;
  RmDdmInitCache(&s.pdev, fill);
  constexpr int kReads = 1000;
  qvbench::SideBySide(
      state, "manager",
      [&] {
        for (int i = 0; i < kReads; ++i) {
          // Fresh outputs for every read, so no result carries over from the read before.
          std::uint64_t slot = 0;
          WORD type = 0;
          DWORD size = 0;
          RmDdmGetValue(id, &s.pdev, &type, &size, &slot);
          benchmark::DoNotOptimize(slot);
        }
      },
      [&] {
        for (int i = 0; i < kReads; ++i) {
          int value = 0;
          s.manager.GetIntegerByID(nullptr, 0, id, &value);
          benchmark::DoNotOptimize(value);
        }
      });
}

void BM_DdmGetValueCached(benchmark::State& state) { Read(state, 270, true); }
void BM_DdmGetValueUncached(benchmark::State& state) { Read(state, 12, false); }
void BM_DdmGetValueWithRules(benchmark::State& state) { Read(state, 278, false); }
BENCHMARK(BM_DdmGetValueCached)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DdmGetValueUncached)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DdmGetValueWithRules)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OpenProfile(benchmark::State& state) {
  // The benchmark library may call this function more than once while it settles the iteration
  // count, so the setup starts from a reset platform and writes its files anew each time.
  plat::ResetAll();
  RmCreateLocks();
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
  plat::SetExecutableFileName(folder + u"qvrender.dll");
  const auto [ddd, cdd] = qvbench::RealisticDevicePair();
  // CREATE_ALWAYS makes a file but not its folder, so the folder has to exist before the first
  // write.
  std::filesystem::create_directories(plat::MapPath(folder));
  auto write = [](const std::u16string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  };
  write(folder + u"bench.ddd", ddd);
  write(folder + u"bench.cdd", cdd);
  // This small third file belongs to the profile only: the peer does not read it, and the file
  // sizes in the counters leave it out.
  write(folder + u"bench.cfg", "[default]\r\nColorMode.default=gray\r\nstaple.enforced=9\r\n[LOG]\r\nLog=0\r\n");
  HANDLE printer = qvbench::OpenRenderBenchPrinter({u"bench.ddd", u"bench.cdd", u"bench.cfg"});
  // A trial open ahead of the loop, because the timed one does not test its result and a failing
  // open would be measured as a fast one.
  if (RmProfile* check = RmOpenProfile(printer)) {
    RmCloseProfile(check);
  } else {
    state.SkipWithError("the profile does not open");
    return;
  }
  // Allocated once for both files, so the peer's time holds no allocation.
  std::vector<char> buffer(ddd.size() + cdd.size());
  std::size_t peak = 0;
  qvbench::SideBySide(
      state, "read_files",
      [&] {
        // The first peak is dropped, since the call is there to restart the mark after earlier
        // work. Subtracting the bytes already in use leaves what the open itself added: 1 MB
        // before and a peak of 5 MB count as 4 MB.
        const std::size_t base = plat::LocalBytesInUse();
        plat::TakeLocalPeakBytes();
        RmProfile* profile = RmOpenProfile(printer);
        benchmark::DoNotOptimize(profile);
        RmCloseProfile(profile);
        peak = std::max(peak, plat::TakeLocalPeakBytes() - base);
      },
      [&] {
        std::size_t at = 0;
        for (const char16_t* file : {u"bench.ddd", u"bench.cdd"}) {
          const std::u16string path = folder + file;
          HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
          DWORD read = 0;
          // The second file lands behind the first, and the room left shrinks to match: after 2 MB
          // of a 3 MB buffer, at most 1 MB is read.
          ReadFile(h, buffer.data() + at, static_cast<DWORD>(buffer.size() - at), &read, nullptr);
          at += read;
          CloseHandle(h);
        }
        benchmark::DoNotOptimize(buffer.data());
      },
      ddd.size() + cdd.size(), ddd.size() + cdd.size());
  state.counters["files_MB"] = static_cast<double>(ddd.size() + cdd.size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  // The largest peak of all iterations over the two files' size: 4.5 MB held for 3 MB of files
  // gives 1.5.
  state.counters["x_files_size"] = static_cast<double>(peak) / static_cast<double>(ddd.size() + cdd.size());
  ClosePrinter(printer);
}
BENCHMARK(BM_OpenProfile)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
