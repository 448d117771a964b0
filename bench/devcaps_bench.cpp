// The DeviceCapabilities answers on a local printer with 100 papers and 8
// bins (a device model the benchmark fills; the answers' own cost, not the
// model's, is measured):
// - 1000 DC_PAPERS, DC_PAPERNAMES and DC_BINS requests (a count request,
//   then the list), warm (the stored entries answer) beside reading the
//   stored "Result" and "Data" values straight from the registry, and cold
//   (new answer objects, nothing stored: the list is built and stored)
//   beside the warm requests; the registry and printer-data calls per
//   request are counted;
// - a refresh of the list of eight, beside computing the same eight answers
//   without storing them;
// - a sweep over 1000 recorded temporary files (all fresh: nothing deleted),
//   beside enumerating the records and looking each file up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "bench_support.h"
#include "common/user_registry.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "tests/support/caps_model.h"
#include "ui/devcaps/devcaps_handler.h"
#include "ui/devcaps/doc_prop_file.h"

namespace {

constexpr int kPapers = 100;
constexpr int kBins = 8;
constexpr int kRequests = 1000;
constexpr int kTempFiles = 1000;
constexpr char16_t kPrinter[] = u"QV Caps Bench Printer";

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

struct Setup {
  HANDLE printer = nullptr;
  std::u16string user_key;
  Qvpf::test::CapsModel model;
};

Setup& TheSetup() {
  static Setup* setup = [] {
    auto* s = new Setup;
    s->printer = qvbench::InstallBenchPrinter(
        "devcaps-bench-driver", u"QV Caps Bench Driver", kPrinter,
        "*RegSubKey: \"QV\\Caps Bench\"\r\n*Feature: A\r\n{\r\n  *Option: X\r\n}\r\n", PRINTER_ATTRIBUTE_LOCAL);
    Check(Qvpf::GetPrinterUserKeyPath(s->printer, s->user_key) &&
              Qvpf::CCurrentUserRegAccess(s->user_key).WriteDword(u"Made", 1),
          "per-user key");
    Qvpf::test::CapsModel& model = s->model;
    model.printer_ = s->printer;
    for (int i = 0; i < kPapers; ++i) {
      const std::string n = std::to_string(i);
      model.AddPaper("P" + n, static_cast<DWORD>(i + 1), 100000 + 1000 * i, 150000 + 1000 * i,
                     u"Paper " + plat::ToUtf16(n), u"Form " + plat::ToUtf16(n));
    }
    model.SetFeatureAttr("PaperSize", "DefaultOption", {"P0"});
    for (int i = 0; i < kBins; ++i)
      model.AddBin("Tray" + std::to_string(i), std::to_string(257 + i), u"Tray " + plat::ToUtf16(std::to_string(i)));
    model.Set("PaperTraySelectionMethod", "Auto");
    model.names_[{"DefaultSource", "FormSource", 0}] = u"Automatic";
    model.SetCapabilitySettings();
    return s;
  }();
  return *setup;
}

std::u16string ValueName(WORD index) {
  switch (index) {
    case Qvpf::kDcPapers: return u"DC_PAPERS";
    case Qvpf::kDcPaperNames: return u"DC_PAPERNAMES";
    default: return u"DC_BINS";
  }
}

void ClearStoredEntries(Setup& s) {
  DeletePrinterKeyW(s.printer, u"PrinterDriverData\\DriverSettings");
  plat::registry::DeleteKey(u"HKCU\\" + s.user_key + u"\\DriverSettings");
}

// Long-term entries in printer data and their per-user copies.
void StoreLongTerm(Setup& s) {
  Qvpf::CDevCaps_Handler handler(&s.model, false, s.printer, true);
  handler.Invalidate(Qvpf::kRefreshList, 8, 1, false);
  handler.Invalidate(Qvpf::kRefreshList, 8, 2, false);
}

struct Calls {
  std::size_t registry = 0;
  std::size_t printer_data = 0;
};

// Runs `fn` and adds the calls it made.
template <class Fn>
double Counted(Calls& calls, Fn&& fn) {
  const std::size_t registry = plat::registry::CallCount();
  const std::size_t printer_data = plat::spooler::PrinterDataCallCount();
  const double seconds = qvbench::SecondsOf(fn);
  calls.registry += plat::registry::CallCount() - registry;
  calls.printer_data += plat::spooler::PrinterDataCallCount() - printer_data;
  return seconds;
}

// One request as an application makes it: the count, then the list.
bool Request(Qvpf::CDevCaps_Handler& handler, WORD index, std::vector<BYTE>& buffer) {
  DWORD count = 0;
  if (!handler.GetCapability(index, false, nullptr, 0, &count) &&
      !handler.GetCapability(index, true, nullptr, 0, &count))
    return false;
  buffer.resize(static_cast<std::size_t>(count) * 128 + 1);
  DWORD again = 0;
  return handler.GetCapability(index, false, buffer.data(), 0, &again) ||
         handler.GetCapability(index, true, buffer.data(), 0, &again);
}

void SetCallCounters(benchmark::State& state, const char* name, const Calls& calls, double requests) {
  if (requests <= 0) return;
  state.counters[std::string(name) + "_registry_calls"] = static_cast<double>(calls.registry) / requests;
  state.counters[std::string(name) + "_printer_data_calls"] = static_cast<double>(calls.printer_data) / requests;
}

// Warm: one dispatcher, the stored entries answer every request; beside the
// stored values read straight from the registry.
void BM_WarmRequests(benchmark::State& state) {
  Setup& s = TheSetup();
  const WORD index = static_cast<WORD>(state.range(0));
  ClearStoredEntries(s);
  StoreLongTerm(s);
  Qvpf::CDevCaps_Handler handler(&s.model, false, s.printer, true);
  std::vector<BYTE> buffer;
  Check(Request(handler, index, buffer), "warm request");
  const std::u16string entry = s.user_key + u"\\DriverSettings\\Capabilities\\" + ValueName(index) + u"_LONGTIME";
  Calls ours, peer;
  qvbench::SideBySideMeasured(
      state, "registry_read",
      [&] {
        return Counted(ours, [&] {
          for (int i = 0; i < kRequests; ++i) benchmark::DoNotOptimize(Request(handler, index, buffer));
        });
      },
      [&] {
        return Counted(peer, [&] {
          Qvpf::CCurrentUserRegAccess access(entry);
          for (int i = 0; i < kRequests; ++i) {
            DWORD result = 0;
            access.ReadDword(u"Result", result);
            DWORD size = static_cast<DWORD>(buffer.size());
            benchmark::DoNotOptimize(access.ReadBinary(u"Data", buffer.data(), &size));
          }
        });
      });
  const double requests = static_cast<double>(state.iterations()) * kRequests;
  SetCallCounters(state, "warm", ours, requests);
  SetCallCounters(state, "registry_read", peer, requests);
  state.counters["entries"] = index == Qvpf::kDcBins ? kBins + 1 : kPapers;
}
BENCHMARK(BM_WarmRequests)
    ->Arg(Qvpf::kDcPapers)
    ->Arg(Qvpf::kDcPaperNames)
    ->Arg(Qvpf::kDcBins)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Cold: a new dispatcher and nothing stored for every request (the clearing
// is not timed); beside the same number of warm requests.
void BM_ColdRequests(benchmark::State& state) {
  Setup& s = TheSetup();
  const WORD index = static_cast<WORD>(state.range(0));
  std::vector<BYTE> buffer;
  Calls ours, peer;
  qvbench::SideBySideMeasured(
      state, "warm",
      [&] {
        double seconds = 0;
        for (int i = 0; i < kRequests; ++i) {
          ClearStoredEntries(s);
          seconds += Counted(ours, [&] {
            Qvpf::CDevCaps_Handler handler(&s.model, false, s.printer, true);
            benchmark::DoNotOptimize(Request(handler, index, buffer));
          });
        }
        return seconds;
      },
      [&] {
        ClearStoredEntries(s);
        StoreLongTerm(s);
        Qvpf::CDevCaps_Handler handler(&s.model, false, s.printer, true);
        return Counted(peer, [&] {
          for (int i = 0; i < kRequests; ++i) benchmark::DoNotOptimize(Request(handler, index, buffer));
        });
      });
  const double requests = static_cast<double>(state.iterations()) * kRequests;
  SetCallCounters(state, "cold", ours, requests);
  SetCallCounters(state, "warm", peer, requests);
}
BENCHMARK(BM_ColdRequests)
    ->Arg(Qvpf::kDcPapers)
    ->Arg(Qvpf::kDcPaperNames)
    ->Arg(Qvpf::kDcBins)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The refresh of the list of eight (every object new, as after a printer
// event), beside computing the same answers into buffers without a cache.
void BM_RefreshListOfEight(benchmark::State& state) {
  Setup& s = TheSetup();
  std::vector<BYTE> buffer(kPapers * 128);
  Calls ours;
  qvbench::SideBySideMeasured(
      state, "compute_only",
      [&] {
        return Counted(ours, [&] {
          Qvpf::CDevCaps_Handler handler(&s.model, false, s.printer, true);
          handler.Invalidate(Qvpf::kRefreshList, 8, 1, false);
        });
      },
      [&] {
        return qvbench::SecondsOf([&] {
          // One object per group, as the refresh has: each list built once.
          Qvpf::CDevCaps_Handler own(&s.model, false, s.printer, true);
          for (WORD index : {Qvpf::kDcPapers, Qvpf::kDcPaperSize, Qvpf::kDcPaperNames, Qvpf::kDcBins,
                             Qvpf::kDcBinNames, Qvpf::kDcMaxExtent, Qvpf::kDcMinExtent, Qvpf::kDcCollate,
                             Qvpf::kDcDuplex, Qvpf::kDcStaple, Qvpf::kDcEnumResolutions, Qvpf::kDcColorDevice}) {
            DWORD result = 0;
            Qvpf::CDevCaps* object = own.FindHandler(index);
            benchmark::DoNotOptimize(object && object->Compute(index, buffer.data(), 0, &result));
          }
        });
      });
  const double runs = static_cast<double>(state.iterations());
  if (runs > 0) {
    state.counters["registry_calls"] = static_cast<double>(ours.registry) / runs;
    state.counters["printer_data_calls"] = static_cast<double>(ours.printer_data) / runs;
  }
  state.counters["papers"] = kPapers;
}
BENCHMARK(BM_RefreshListOfEight)->UseManualTime()->Unit(benchmark::kMillisecond);

// The sweep over 1000 fresh records, beside enumerating them and looking
// each file up.
void BM_SweepRecords(benchmark::State& state) {
  Setup& s = TheSetup();
  Qvpf::CDocPropFile files(s.printer);
  plat::registry::DeleteKey(u"HKCU\\" + files.KeyPath());
  for (int i = 0; i < kTempFiles; ++i) Check(!files.CreateTempFile(nullptr).empty(), "temporary file");
  qvbench::SideBySide(
      state, "enumerate",
      [&] { Qvpf::CDocPropFile(s.printer).SweepStaleFiles(); },
      [&] {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, files.KeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
        for (DWORD i = 0;; ++i) {
          WCHAR name[260];
          DWORD length = 260;
          if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
          WIN32_FIND_DATAW found;
          HANDLE find = FindFirstFileW(name, &found);
          if (find != INVALID_HANDLE_VALUE) FindClose(find);
        }
        RegCloseKey(key);
      });
  state.counters["records"] = kTempFiles;
}
BENCHMARK(BM_SweepRecords)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
