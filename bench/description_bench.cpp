// The device description's two roads: compiling the text (parse and build
// the image) and loading the cache image, each beside the time it takes just
// to read the file's bytes.  The description is generated: `features`
// features of 12 options with their attributes, a tab per 20 features with a
// control per feature, and a few constraints.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "common/qv_file.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace {

std::string GenerateDescription(int features) {
  std::string text;
  text.reserve(static_cast<std::size_t>(features) * 1200);
  text += "*DXDSpecVersion: 1.0\r\n*ModelID: 0x5153\r\n*RegSubKey: QV\\Bench\r\n";
  text += "*Feature: RESDLL\r\n{\r\n  *Option: StringRes\r\n  {\r\n    *Name: \"qvstr.dll\"\r\n  }\r\n}\r\n";
  for (int f = 0; f < features; ++f) {
    const std::string name = "Feature" + std::to_string(f);
    text += "*Feature: " + name + "\r\n{\r\n";
    text += "  *rcNameID: RESDLL.StringRes." + std::to_string(10000 + f) + "\r\n";
    text += "  *OEMDataType: OEMDM_MUST\r\n  *DataType: DWORD\r\n  *InputType: PickOne\r\n";
    text += "  *DMOrder: " + std::to_string(f) + "\r\n  *DefaultOption: Option0\r\n";
    for (int o = 0; o < 12; ++o) {
      text += "  *Option: Option" + std::to_string(o) + "\r\n  {\r\n";
      text += "    *rcNameID: RESDLL.StringRes." + std::to_string(20000 + o) + "\r\n";
      text += "    *DdmMap: " + std::to_string(o + 1) + "\r\n  }\r\n";
    }
    text += "}\r\n";
  }
  for (int t = 0; t * 20 < features; ++t) {
    text += "*Tab: TAB_T" + std::to_string(t) + "_Bench\r\n{\r\n";
    text += "  *Resource: RESDLL.LayoutRes." + std::to_string(3000 + t) + "\r\n";
    for (int f = t * 20; f < features && f < (t + 1) * 20; ++f) {
      text += "  *ComboBox: CMB_T" + std::to_string(t) + "_" + std::to_string(f) + "\r\n  {\r\n";
      text += "    *Feature: Feature" + std::to_string(f) + "\r\n    *Resource: RESDLL.LayoutRes." +
              std::to_string(4000 + f % 500) + "\r\n  }\r\n";
    }
    text += "}\r\n";
  }
  for (int c = 0; c + 1 < features; c += 10) {
    text += "*ConstraintsArray: Bench" + std::to_string(c) + "\r\n{\r\n";
    text += "  *Constraint: LIST(Feature" + std::to_string(c) + ".Option1, NOTALLOW, Feature" + std::to_string(c + 1) +
            ".Option2)\r\n}\r\n";
  }
  return text;
}

// The generated files of one size, made once per process.
struct Files {
  std::u16string text;
  std::u16string cache;
  std::size_t text_size = 0;
  std::size_t cache_size = 0;
};

const Files& FilesFor(int features) {
  static std::map<int, Files> made;
  auto it = made.find(features);
  if (it != made.end()) return it->second;
  Files files;
  const std::string tag = std::to_string(features);
  files.text = u"C:\\bench\\large" + plat::ToUtf16(tag) + u".dxd";
  files.cache = u"C:\\bench\\large" + plat::ToUtf16(tag) + u".dxdc";
  const std::string text = GenerateDescription(features);
  std::string posix = plat::MapPath(files.text);
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  std::ofstream(posix, std::ios::binary) << text;
  files.text_size = text.size();
  Qvpf::CDxdTree tree(files.text);
  auto image = Qvpf::BuildDescriptionImage(tree);
  files.cache_size = image->Header().total_size;
  std::ofstream(plat::MapPath(files.cache), std::ios::binary)
      .write(reinterpret_cast<const char*>(image->HeaderBytes()), static_cast<std::streamsize>(files.cache_size));
  return made.emplace(features, std::move(files)).first->second;
}

void ReadBytes(benchmark::State& state, const std::u16string& path, std::size_t size) {
  auto buffer = std::make_unique<char[]>(size);
  for (auto _ : state) {
    Qvpf::CQvFile file;
    file.Open(path, Qvpf::CQvFile::kModeRead);
    benchmark::DoNotOptimize(file.Read(buffer.get(), static_cast<DWORD>(size)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ReadTextBytes(benchmark::State& state) {
  const Files& files = FilesFor(static_cast<int>(state.range(0)));
  ReadBytes(state, files.text, files.text_size);
}

void BM_CompileText(benchmark::State& state) {
  const Files& files = FilesFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Qvpf::CDxdTree tree(files.text);
    auto image = Qvpf::BuildDescriptionImage(tree);
    benchmark::DoNotOptimize(image->NodeCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.text_size));
}

void BM_ReadCacheBytes(benchmark::State& state) {
  const Files& files = FilesFor(static_cast<int>(state.range(0)));
  ReadBytes(state, files.cache, files.cache_size);
}

void BM_LoadCacheImage(benchmark::State& state) {
  const Files& files = FilesFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Qvpf::CDeviceDescription_PlugIn_bin description(Qvpf::LoadDescriptionImage(files.cache));
    benchmark::DoNotOptimize(description.Image().NodeCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.cache_size));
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

BENCHMARK(BM_ReadTextBytes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileText)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCacheBytes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCacheImage)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupOptionAttribute)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
