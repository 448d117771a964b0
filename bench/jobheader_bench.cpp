// The PJL job header: MakeHeader per PDL kind over the sample printer's
// device-model manager, beside one settings read of the same manager (the
// header reads the settings some hundred times), and Serialize / Deserialize
// of a full job-owner block beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "jobheader/job_owner_info.h"
#include "jobheader/pjl_maker.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "bench/bench_sample_printer.h"
#include "tests/support/sample_driver.h"

namespace {

// The sample printer's manager, answering "PDLKind" with the kind asked for
// (the sample description has no such feature).
class PdlManager : public Qvpf::CDeviceModelMgr {
 public:
  std::string pdl_kind = "PCL";
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (feature == "PDLKind") {
      option = pdl_kind;
      return S_OK;
    }
    return Qvpf::CDeviceModelMgr::GetOptionString(feature, option);
  }
};

struct SamplePrinter {
  SamplePrinter() {
    const qvbench::SamplePrinterModel model = qvbench::SetUpSamplePrinter("qv-jobheader-bench", manager);
    printer = model.printer;
    description = model.description;
    core = model.core;
    info.SetDeviceModel(&manager);
    info.SetString(Qvpf::kJoiDocumentName, "Quarterly report.docx");
    info.FillFromSettings();
  }
  SamplePrinter(const SamplePrinter&) = delete;
  SamplePrinter& operator=(const SamplePrinter&) = delete;

  HANDLE printer = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  IPrintCoreHelperUni* core = nullptr;
  PdlManager manager;
  Qvpf::CJobOwnerInfo info;
};

SamplePrinter& Sample() {
  static SamplePrinter* sample = new SamplePrinter();  // lives as long as the process
  return *sample;
}

void BM_MakeHeader(benchmark::State& state) {
  static const char* const kKinds[] = {"PS", "PCL", "PLW"};
  SamplePrinter& sample = Sample();
  sample.manager.pdl_kind = kKinds[state.range(0)];
  std::size_t bytes = 0;
  for (auto _ : state) {
    Qvpf::CPJLMaker maker(&sample.manager, &sample.info);
    std::string header;
    maker.MakeHeader(header);
    bytes = header.size();
    benchmark::DoNotOptimize(header.data());
  }
  state.SetLabel(sample.manager.pdl_kind);
  state.counters["header_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MakeHeader)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The peer: one settings read of the same manager.
void BM_OneSettingsRead(benchmark::State& state) {
  SamplePrinter& sample = Sample();
  std::string value;
  for (auto _ : state) {
    sample.manager.GetOptionString("PaperSize", value);
    benchmark::DoNotOptimize(value.data());
  }
}
BENCHMARK(BM_OneSettingsRead)->Unit(benchmark::kMicrosecond);

// A block with every entry set to its full capacity.
Qvpf::CJobOwnerInfo& FullBlock() {
  static Qvpf::CJobOwnerInfo* info = [] {
    auto* block = new Qvpf::CJobOwnerInfo();
    for (DWORD id = 1; id <= Qvpf::kJoiEntryCount; ++id) {
      DWORD type = 0, capacity = 0;
      Qvpf::JobOwnerEntrySchema(id, type, capacity);
      std::vector<BYTE> data(capacity, 'a');
      if (type == Qvpf::kJoiTypeString) data.back() = 0;
      block->SetBytes(id, data.data(), data.size());
    }
    return block;
  }();
  return *info;
}

void BM_Serialize(benchmark::State& state) {
  Qvpf::CJobOwnerInfo& info = FullBlock();
  std::vector<BYTE> out(info.GetSerializedSize());
  for (auto _ : state) benchmark::DoNotOptimize(info.Serialize(out.data(), out.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_Serialize);

void BM_Deserialize(benchmark::State& state) {
  Qvpf::CJobOwnerInfo& info = FullBlock();
  std::vector<BYTE> block(info.GetSerializedSize());
  info.Serialize(block.data(), block.size());
  Qvpf::CJobOwnerInfo receiver;
  for (auto _ : state) benchmark::DoNotOptimize(receiver.Deserialize(block.data(), block.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_Deserialize);

// The peer of both: copying the serialized bytes.
void BM_CopySerializedBytes(benchmark::State& state) {
  Qvpf::CJobOwnerInfo& info = FullBlock();
  std::vector<BYTE> block(info.GetSerializedSize());
  std::vector<BYTE> copy(block.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), block.data(), block.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_CopySerializedBytes);

}  // namespace
