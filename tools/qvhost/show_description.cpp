// qvhost show-description: sets up the sample printer, loads its device
// description the way the plug-ins do (from its cache image, or compiled from
// the description files and then cached, saying which) and prints its
// features and options as a tree.
//
//   qvhost [--driver-folder <folder>] show-description [--layout]
//
// With the host's drive folder kept between runs, the second run reads the
// cache that the first one wrote.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "devmodel/dxd_loader.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/spooler.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"

namespace qvhost {
namespace {

std::string ChildValue(Qvpf::CDXDAccess& access, const Qvpf::NodeHandle* parent, const char* key) {
  std::string value;
  access.GetChildValueString(parent, key, 0, value);
  return value;
}

std::vector<std::string> Values(Qvpf::CDXDAccess& access, const Qvpf::NodeHandle* parent, const char* key) {
  std::vector<std::string> values;
  access.GetValues(parent, key, values);
  return values;
}

void PrintFeatures(Qvpf::CDXDAccess& access) {
  // The resource libraries are options of the feature "RESDLL", no setting.
  Qvpf::NodeHandle resdll;
  if (access.FindEntry(nullptr, "*Feature:", "RESDLL", &resdll)) {
    std::printf("Resource libraries:");
    for (const auto& option : Values(access, &resdll, "*Option:")) {
      Qvpf::NodeHandle node;
      if (access.FindEntry(&resdll, "*Option:", option, &node)) {
        std::printf(" %s=%s", option.c_str(), ChildValue(access, &node, "*Name:").c_str());
      }
    }
    std::printf("\n\n");
  }
  auto features = Values(access, nullptr, "*Feature:");
  features.erase(std::remove(features.begin(), features.end(), "RESDLL"), features.end());
  std::printf("Features (%zu):\n", features.size());
  for (std::size_t f = 0; f < features.size(); ++f) {
    const std::string& keyword = features[f];
    Qvpf::NodeHandle feature;
    if (!access.FindEntry(nullptr, "*Feature:", keyword, &feature)) continue;
    const bool last_feature = f + 1 == features.size();
    const std::string name = ChildValue(access, &feature, "*Name:");
    const std::string def = ChildValue(access, &feature, "*DefaultOption:");
    std::printf("%s %s", last_feature ? "`--" : "|--", keyword.c_str());
    if (!name.empty()) std::printf("  \"%s\"", name.c_str());
    if (!def.empty()) std::printf("  [default %s]", def.c_str());
    if (ChildValue(access, &feature, "*InputType:") == "Integer") {
      std::printf("  [%s..%s]", ChildValue(access, &feature, "*MinValue:").c_str(),
                  ChildValue(access, &feature, "*MaxValue:").c_str());
    }
    std::printf("\n");
    const auto options = Values(access, &feature, "*Option:");
    for (std::size_t o = 0; o < options.size(); ++o) {
      Qvpf::NodeHandle option;
      std::string option_name;
      if (access.FindEntry(&feature, "*Option:", options[o], &option)) option_name = ChildValue(access, &option, "*Name:");
      std::printf("%s   %s %s", last_feature ? " " : "|", o + 1 == options.size() ? "`--" : "|--", options[o].c_str());
      if (!option_name.empty()) std::printf("  \"%s\"", option_name.c_str());
      std::printf("\n");
    }
  }
}

// The elements of a block: entries with blocks of their own, but for the
// switches and actions that select their keys.
void PrintElements(const Qvpf::DescriptionImage& image, DWORD start, const std::string& indent) {
  for (DWORD i = start; image.Node(i) && image.Node(i)->key != 0; ++i) {
    const Qvpf::DescriptionNode& node = *image.Node(i);
    const std::string key = image.String(node.key);
    if (node.first_child == 0 || key == "*Switch:" || key == "*Case:" || key == "*Default:" || key == "*Action:") {
      continue;
    }
    std::string feature;
    for (DWORD c = node.first_child; image.Node(c) && image.Node(c)->key != 0; ++c) {
      if (std::string(image.String(image.Node(c)->key)) == "*Feature:") feature = image.String(image.Node(c)->value);
    }
    std::printf("%s%s %s%s%s\n", indent.c_str(), key.substr(1, key.size() - 2).c_str(), image.String(node.value),
                feature.empty() ? "" : "  -> ", feature.c_str());
    PrintElements(image, node.first_child, indent + "    ");
  }
}

void PrintLayout(Qvpf::CDXDAccess& access) {
  auto* description = dynamic_cast<Qvpf::CDeviceDescription_PlugIn_bin*>(access.Description());
  if (!description) return;
  for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
    Qvpf::NodeHandle hierarchy;
    if (!access.FindEntry(nullptr, "*LayoutHierarchy:", sheet, &hierarchy)) continue;
    std::printf("Layout %s:\n", sheet);
    for (const auto& tab : Values(access, &hierarchy, "*Tab:")) {
      Qvpf::NodeHandle element;
      if (!access.FindEntry(nullptr, "*Tab:", tab, &element)) continue;
      std::printf("  Tab %s\n", tab.c_str());
      PrintElements(description->Image(), description->GetFirstChildIndex(&element), "      ");
    }
  }
}

int Run(const Args& args) {
  const bool layout = std::find(args.begin(), args.end(), "--layout") != args.end();
  SamplePrinter sample;
  std::string error;
  if (!SetUpSamplePrinter(&sample, &error)) {
    std::fprintf(stderr, "qvhost: %s\n", error.c_str());
    return 1;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(sample.printer_name.c_str()), &printer, nullptr)) {
    std::fprintf(stderr, "qvhost: cannot open the printer (error %u)\n", GetLastError());
    return 1;
  }
  int result = 0;
  try {
    auto* singleton = Qvpf::CDXDSingleton::GetInstance();
    Qvpf::CDeviceDescription_PlugIn* description = singleton->GetDescription(printer);
    const auto record = singleton->GetLoadRecord(description);
    std::printf("Printer \"%s\" (driver \"%s\")\n", Narrow(sample.printer_name).c_str(),
                Narrow(sample.driver_name).c_str());
    std::u16string source_folder;
    description->GetSourceFolder(source_folder);
    std::printf("Description files in %s\n", Narrow(source_folder).c_str());
    if (record && record->from_cache) {
      std::printf("Description: read from the cache %s (source hash 0x%08X)\n",
                  Narrow(record->cache_path).c_str(), record->source_hash);
    } else if (record && record->cache_written) {
      std::printf("Description: compiled; cache written to %s (source hash 0x%08X)\n",
                  Narrow(record->cache_path).c_str(), record->source_hash);
    } else {
      std::printf("Description: compiled; no cache could be written\n");
    }
    std::printf("Per-user settings key: HKEY_CURRENT_USER\\%s\n",
                Narrow(Qvpf::GetDriverRegistryKeyPath(printer)).c_str());
    Qvpf::CDXDAccess access(description);
    std::printf("Model: %s\n\n", ChildValue(access, nullptr, "*ModelName:").c_str());
    PrintFeatures(access);
    if (layout) {
      std::printf("\n");
      PrintLayout(access);
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
    result = 1;
  }
  ClosePrinter(printer);
  return result;
}

Command show_description("show-description", "loads the sample printer's description and shows its features",
                         Run);

}  // namespace
}  // namespace qvhost
