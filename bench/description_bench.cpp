// The device description's two roads, each beside its peer in the same loop:
//
// - compiling the text (parse and build the image) beside libcups opening a
//   generated PPD of the same size ("x_cups": our time over libcups');
// - loading the cache image, its full check included, beside reading the
//   cache file's bytes ("x_read");
// - the host's real path on the sample printer: the cache hit (the source
//   hash, the cache-hit check, the load) beside reading the cache's bytes,
//   and a cold compile that writes the cache beside libcups on a PPD of the
//   size of the sample's description files, and the compile alone of those
//   files beside the same PPD.
//
// The generated description has `features` features of 12 options with
// their attributes, a tab per 20 features with a control per feature, and a
// constraint per 10 features.  Its distinct texts grow with the features;
// the largest count the image format holds (65,534 distinct texts) is found
// at start and run too, and one feature more shows the compiler's error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_support.h"
#include "bench/linked_layers.h"
#include "common/qv_file.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/dxd_tree.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"

namespace {

// Writes the statements of the generated description and counts its
// distinct texts (keys and values as the parser stores them).
class Generator {
 public:
  void Line(int indent, const std::string& key, const std::string& value, bool quoted = false) {
    if (!count_only_) {
      text_.append(static_cast<std::size_t>(indent), ' ');
      text_ += key;
      text_ += ' ';
      text_ += quoted ? '"' + value + '"' : value;
      text_ += "\r\n";
    }
    texts_.insert(key);
    texts_.insert(value);
  }
  void Brace(int indent, char brace) {
    if (count_only_) return;
    text_.append(static_cast<std::size_t>(indent), ' ');
    text_ += brace;
    text_ += "\r\n";
  }

  void Generate(int features) {
    Line(0, "*DXDSpecVersion:", "1.0");
    Line(0, "*ModelID:", "0x5153");
    Line(0, "*RegSubKey:", "QV\\Bench");
    Line(0, "*Feature:", "RESDLL");
    Brace(0, '{');
    Line(2, "*Option:", "StringRes");
    Brace(2, '{');
    Line(4, "*Name:", "qvstr.dll", true);
    Brace(2, '}');
    Brace(0, '}');
    for (int f = 0; f < features; ++f) {
      Line(0, "*Feature:", "Feature" + std::to_string(f));
      Brace(0, '{');
      Line(2, "*rcNameID:", "RESDLL.StringRes." + std::to_string(10000 + f));
      Line(2, "*OEMDataType:", "OEMDM_MUST");
      Line(2, "*DataType:", "DWORD");
      Line(2, "*InputType:", "PickOne");
      Line(2, "*DMOrder:", std::to_string(f));
      Line(2, "*DefaultOption:", "Option0");
      for (int o = 0; o < 12; ++o) {
        Line(2, "*Option:", "Option" + std::to_string(o));
        Brace(2, '{');
        Line(4, "*rcNameID:", "RESDLL.StringRes." + std::to_string(20000 + o));
        Line(4, "*DdmMap:", std::to_string(o + 1));
        Brace(2, '}');
      }
      Brace(0, '}');
    }
    for (int t = 0; t * 20 < features; ++t) {
      Line(0, "*Tab:", "TAB_T" + std::to_string(t) + "_Bench");
      Brace(0, '{');
      Line(2, "*Resource:", "RESDLL.LayoutRes." + std::to_string(3000 + t));
      for (int f = t * 20; f < features && f < (t + 1) * 20; ++f) {
        Line(2, "*ComboBox:", "CMB_T" + std::to_string(t) + "_" + std::to_string(f));
        Brace(2, '{');
        Line(4, "*Feature:", "Feature" + std::to_string(f));
        Line(4, "*Resource:", "RESDLL.LayoutRes." + std::to_string(4000 + f % 500));
        Brace(2, '}');
      }
      Brace(0, '}');
    }
    for (int c = 0; c + 1 < features; c += 10) {
      Line(0, "*ConstraintsArray:", "Bench" + std::to_string(c));
      Brace(0, '{');
      Line(2, "*Constraint:",
           "LIST(Feature" + std::to_string(c) + ".Option1,NOTALLOW,Feature" + std::to_string(c + 1) + ".Option2)");
      Brace(0, '}');
    }
  }

  static std::string Text(int features) {
    Generator g;
    g.text_.reserve(static_cast<std::size_t>(features) * 1300);
    g.Generate(features);
    return std::move(g.text_);
  }
  static std::size_t DistinctTexts(int features) {
    Generator g;
    g.count_only_ = true;
    g.Generate(features);
    return g.texts_.size();
  }

 private:
  bool count_only_ = false;
  std::string text_;
  std::unordered_set<std::string> texts_;
};

// The most features whose description the image format holds.
int MaxFeatures() {
  int fits = 1000;
  int fails = 1000;
  while (Generator::DistinctTexts(fails) <= Qvpf::kMaxDescriptionStrings) fits = fails, fails *= 2;
  while (fails - fits > 1) {
    const int middle = fits + (fails - fits) / 2;
    (Generator::DistinctTexts(middle) <= Qvpf::kMaxDescriptionStrings ? fits : fails) = middle;
  }
  return fits;
}

std::string WriteFile(const std::u16string& windows_path, const std::string& bytes) {
  const std::string posix = plat::MapPath(windows_path);
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  std::ofstream(posix, std::ios::binary | std::ios::trunc) << bytes;
  return posix;
}

// The generated files of one size, made once per process.  A description
// beyond the format's limits has no cache; `error` says why.
struct Files {
  std::u16string text;
  std::u16string cache;
  std::string ppd;
  std::size_t text_size = 0;
  std::size_t cache_size = 0;
  std::size_t ppd_size = 0;
  std::string error;
};

const Files& FilesFor(int features) {
  static std::map<int, Files> made;
  auto it = made.find(features);
  if (it != made.end()) return it->second;
  Files files;
  const std::u16string tag = plat::ToUtf16(std::to_string(features));
  files.text = u"C:\\bench\\large" + tag + u".dxd";
  files.cache = u"C:\\bench\\large" + tag + u".dxdc";
  const std::string text = Generator::Text(features);
  WriteFile(files.text, text);
  files.text_size = text.size();
  const std::string ppd = qvbench::GeneratePpd(text.size());
  files.ppd = WriteFile(u"C:\\bench\\large" + tag + u".ppd", ppd);
  files.ppd_size = ppd.size();
  try {
    Qvpf::CDxdTree tree(files.text);
    auto image = Qvpf::BuildDescriptionImage(tree);
    files.cache_size = image->Header().total_size;
    WriteFile(files.cache, std::string(reinterpret_cast<const char*>(image->HeaderBytes()), files.cache_size));
  } catch (const std::invalid_argument& e) {
    files.error = e.what();
  }
  return made.emplace(features, std::move(files)).first->second;
}

// Reads a file's bytes as the loader does (open, one read), into a block
// kept between runs and aligned as the loader's is.
class ByteReader {
 public:
  ByteReader(std::u16string path, std::size_t size)
      : path_(std::move(path)), size_(size), buffer_(Qvpf::NewImageBlock(size)) {}
  bool operator()() {
    Qvpf::CQvFile file;
    if (!file.Open(path_, Qvpf::CQvFile::kModeRead)) return false;
    return file.Read(buffer_.get(), static_cast<DWORD>(size_)) == size_;
  }

 private:
  std::u16string path_;
  std::size_t size_;
  Qvpf::ImageBlock buffer_;
};

// The most features the format holds (MaxFeatures), found once in main.
int g_max_features = 0;

// The row one feature past the format's limit shows the limit: the compiler
// refuses the description (the row's label says how it did), and taking it
// is the row's error.  False for the rows within the limit.
bool ShowsTheLimit(benchmark::State& state, int features, const std::string& error) {
  if (features <= g_max_features) return false;
  if (error.empty()) {
    state.SkipWithError("a description past the format's limit was compiled");
    return true;
  }
  state.SetLabel("refused: " + error);
  for (auto _ : state) state.SetIterationTime(0);
  return true;
}

void SetFeatureCounters(benchmark::State& state, int features, std::size_t peak) {
  state.counters["features"] = features;
  state.counters["peak_B/feature"] = static_cast<double>(peak) / features;
}

void BM_Compile(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  const Files& files = FilesFor(features);
  if (ShowsTheLimit(state, features, files.error)) return;
  auto compile = [&files] {
    Qvpf::CDxdTree tree(files.text);
    auto image = Qvpf::BuildDescriptionImage(tree);
    benchmark::DoNotOptimize(image->NodeCount());
  };
  try {
    const std::size_t peak = qvbench::PeakHeapGrowth(compile);
    SetFeatureCounters(state, features, peak);
  } catch (const std::invalid_argument& e) {
    state.SkipWithError(e.what());  // the limit, as the compiler reports it
    return;
  }
  if (!qvbench::OpenAndClosePpd(files.ppd)) {
    state.SkipWithError("libcups does not open the generated PPD");
    return;
  }
  qvbench::SideBySide(
      state, "cups", compile, [&files] { qvbench::OpenAndClosePpd(files.ppd); }, files.text_size, files.ppd_size);
}

void BM_LoadCache(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  const Files& files = FilesFor(features);
  if (ShowsTheLimit(state, features, files.error)) return;
  if (!files.error.empty()) {
    state.SkipWithError(files.error.c_str());
    return;
  }
  auto load = [&files] {
    Qvpf::CDeviceDescription_PlugIn_bin description(Qvpf::LoadDescriptionImage(files.cache));
    benchmark::DoNotOptimize(description.Image().NodeCount());
  };
  if (Qvpf::LoadDescriptionImage(files.cache)->IsEmpty()) {
    state.SkipWithError("the cache does not load");
    return;
  }
  SetFeatureCounters(state, features, qvbench::PeakHeapGrowth(load));
  ByteReader read(files.cache, files.cache_size);
  qvbench::SideBySide(state, "read", load, read, files.cache_size);
}

// A lookup as the device model makes it, for scale: one option's attribute.
void BM_LookupOptionAttribute(benchmark::State& state) {
  const Files& files = FilesFor(static_cast<int>(state.range(0)));
  Qvpf::CDeviceDescription_PlugIn_bin description(Qvpf::LoadDescriptionImage(files.cache));
  int f = 0;
  for (auto _ : state) {
    const std::string feature = "Feature" + std::to_string(f++ % state.range(0));
    Qvpf::NodeHandle node, option;
    description.FindByKeyValue(nullptr, &node, "*Feature:", feature.c_str());
    description.FindByKeyValue(&node, &option, "*Option:", "Option7");
    const char* value = nullptr;
    description.GetChildValue(&option, &value, nullptr, "*DdmMap:", 0);
    benchmark::DoNotOptimize(value);
  }
}

// The sample printer of the host: a driver of the sample folder's
// description files and a printer of it, installed once; the two cache
// locations, and a PPD of the size of the description files.
struct Sample {
  HANDLE printer = nullptr;
  std::vector<std::u16string> caches;
  std::size_t text_size = 0;
  std::string ppd;
  std::size_t ppd_size = 0;
};

const Sample* SamplePrinter(std::string* error) {
  static Sample sample;
  static std::string failure;
  static const bool made = [] {
    std::vector<std::string> descriptions;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_SOURCE_DIR) + "/samples/qv-sample")) {
      if (entry.path().extension().string().rfind(".dxd", 0) != 0) continue;
      descriptions.push_back(entry.path().string());
      sample.text_size += static_cast<std::size_t>(entry.file_size());
    }
    plat::spooler::DriverSpec driver;
    driver.name = u"QV Bench Sample";
    driver.driver_file = u"qvrender.dll";
    driver.config_file = u"qvui.dll";
    plat::spooler::PrinterSpec printer;
    printer.name = u"QV Bench Sample Printer";
    printer.driver = driver.name;
    if (!plat::spooler::InstallDriverFiles(driver, descriptions) || !plat::spooler::AddPrinter(printer) ||
        !OpenPrinterW(const_cast<LPWSTR>(printer.name.c_str()), &sample.printer, nullptr)) {
      failure = "cannot install the sample printer";
      return false;
    }
    Qvpf::CDxdFileInfo files(sample.printer);
    for (DWORD i = 0; i < files.GetCacheLocationCount(); ++i) sample.caches.push_back(files.GetCachePath(i));
    const std::string ppd = qvbench::GeneratePpd(sample.text_size);
    sample.ppd = WriteFile(u"C:\\bench\\sample_size.ppd", ppd);
    sample.ppd_size = ppd.size();
    return true;
  }();
  *error = failure;
  return made ? &sample : nullptr;
}

void DeleteCaches(const Sample& sample) {
  for (const auto& path : sample.caches) {
    if (!path.empty()) DeleteFileW(path.c_str());
  }
}

// The description as the host gets it: a fresh load through the process-wide
// descriptions.  Answers how it came.
Qvpf::CDXDSingleton::LoadRecord HostLoad(const Sample& sample) {
  auto* singleton = Qvpf::CDXDSingleton::GetInstance();
  singleton->Reset();
  auto* description = singleton->GetDescription(sample.printer);
  return singleton->GetLoadRecord(description).value_or(Qvpf::CDXDSingleton::LoadRecord{});
}

void BM_HostCacheHit(benchmark::State& state) {
  std::string error;
  const Sample* sample = SamplePrinter(&error);
  if (!sample) {
    state.SkipWithError(error.c_str());
    return;
  }
  HostLoad(*sample);  // makes sure a cache is there
  const auto record = HostLoad(*sample);
  if (!record.from_cache) {
    state.SkipWithError("the sample's cache is not hit");
    return;
  }
  const DWORD size = Qvpf::GetFileSizeByName(record.cache_path);
  ByteReader read(record.cache_path, size);
  // What the host waits for is the load; dropping the image loaded before it
  // is not timed.
  auto* singleton = Qvpf::CDXDSingleton::GetInstance();
  qvbench::SideBySideMeasured(
      state, "read",
      [sample, singleton] {
        singleton->Reset();
        return qvbench::SecondsOf([&] { benchmark::DoNotOptimize(singleton->GetDescription(sample->printer)); });
      },
      [&read] { return qvbench::SecondsOf(read); }, size);
  Qvpf::CDXDSingleton::GetInstance()->Reset();
}

// The compile alone of the sample's description files (parse them into one
// tree and build the image), as the host runs it on a cache miss, beside
// libcups opening a PPD of their size.
void BM_CompileSample(benchmark::State& state) {
  std::string error;
  const Sample* sample = SamplePrinter(&error);
  if (!sample) {
    state.SkipWithError(error.c_str());
    return;
  }
  const Qvpf::CDxdFileInfo files(sample->printer);
  auto compile = [&files] {
    Qvpf::CDxdTree tree(files.GetFileName(0));
    for (DWORD i = 1; i < files.GetFileCount(); ++i) tree.AddDescriptionFile(files.GetFileName(i));
    auto image = Qvpf::BuildDescriptionImage(tree);
    benchmark::DoNotOptimize(image->NodeCount());
  };
  state.counters["peak_B"] = static_cast<double>(qvbench::PeakHeapGrowth(compile));
  qvbench::SideBySide(
      state, "cups", compile, [sample] { qvbench::OpenAndClosePpd(sample->ppd); }, sample->text_size, sample->ppd_size);
}

void BM_HostColdCompile(benchmark::State& state) {
  std::string error;
  const Sample* sample = SamplePrinter(&error);
  if (!sample) {
    state.SkipWithError(error.c_str());
    return;
  }
  DeleteCaches(*sample);
  if (!HostLoad(*sample).cache_written) {
    state.SkipWithError("the sample's cache is not written");
    return;
  }
  // The caches go before each compile, untimed.
  qvbench::SideBySideMeasured(
      state, "cups",
      [sample] {
        DeleteCaches(*sample);
        return qvbench::SecondsOf([sample] { HostLoad(*sample); });
      },
      [sample] { return qvbench::SecondsOf([sample] { qvbench::OpenAndClosePpd(sample->ppd); }); }, sample->text_size,
      sample->ppd_size);
  Qvpf::CDXDSingleton::GetInstance()->Reset();
}

}  // namespace

int main(int argc, char** argv) {
  qvbench::InstallLinkedLayers();
  // The bench's files live in a drive folder of their own, removed at the
  // end unless $QV_DRIVE_ROOT names one.
  std::string made_root;
  if (const char* root = std::getenv("QV_DRIVE_ROOT"); root && *root) {
    plat::SetDriveRoot(root);
  } else {
    char folder[] = "/tmp/qv-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    made_root = folder;
    plat::SetDriveRoot(made_root);
  }

  const int max_features = g_max_features = MaxFeatures();
  std::printf("The image format holds the description of at most %d generated features (%zu distinct texts).\n",
              max_features, Generator::DistinctTexts(max_features));
  std::vector<int> counts = {1000, 2000, 5000, 12000, max_features};

  auto* compile = benchmark::RegisterBenchmark("BM_Compile", BM_Compile);
  auto* load = benchmark::RegisterBenchmark("BM_LoadCache", BM_LoadCache);
  for (int count : counts) {
    compile->Arg(count);
    load->Arg(count);
  }
  compile->UseManualTime()->Unit(benchmark::kMillisecond);
  load->UseManualTime()->Unit(benchmark::kMillisecond);
  // One feature more: the limit, refused (one run; nothing to time).
  benchmark::RegisterBenchmark("BM_Compile", BM_Compile)->Arg(max_features + 1)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("BM_LoadCache", BM_LoadCache)->Arg(max_features + 1)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("BM_HostCacheHit", BM_HostCacheHit)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_CompileSample", BM_CompileSample)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_HostColdCompile", BM_HostColdCompile)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_LookupOptionAttribute", BM_LookupOptionAttribute)->Arg(5000);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made_root.empty()) std::filesystem::remove_all(made_root);
  return 0;
}
