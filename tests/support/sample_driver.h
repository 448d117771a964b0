// The sample driver of samples/qv-sample installed in the spooler stand-in,
// as the tests, the benchmarks and the host set it up: every file of the
// folder but its README and PostScript descriptions as the driver's
// dependent files, and one printer of the driver.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/spooler.h"

namespace qvtest {

inline constexpr char16_t kSampleDriverName[] = u"QV Sample C3050 PCL";
inline constexpr char16_t kSamplePrinterName[] = u"QV Sample C3050";

inline std::string SampleDriverFolder() { return std::string(QV_SOURCE_DIR) + "/samples/qv-sample"; }

// The driver's files of `folder`, sorted; empty when it cannot be read.
inline std::vector<std::string> SampleDriverFiles(const std::string& folder = SampleDriverFolder()) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "README.md" || entry.path().extension() == ".ppd") continue;
    files.push_back(entry.path().string());
  }
  if (error) files.clear();
  std::sort(files.begin(), files.end());
  return files;
}

// The files as the sample driver (render module "qvrender.dll", user
// interface "qvui.dll") and its printer on `port`; false when either fails.
inline bool InstallSampleDriver(const std::vector<std::string>& files, const std::u16string& port = u"") {
  plat::spooler::DriverSpec driver;
  driver.name = kSampleDriverName;
  driver.driver_file = u"qvrender.dll";
  driver.config_file = u"qvui.dll";
  if (!plat::spooler::InstallDriverFiles(driver, files)) return false;
  plat::spooler::PrinterSpec printer;
  printer.name = kSamplePrinterName;
  printer.driver = driver.name;
  if (!port.empty()) printer.port = port;
  return plat::spooler::AddPrinter(printer);
}

}  // namespace qvtest
