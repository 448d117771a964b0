/*
 * Gives a fuzzing process a scratch drive on disk, printers to open, and inputs turned into files
 * or registry records. One folder name, kept in a process-wide string, ties the parts together:
 * InitializeDrive fills it, ResetPlatform empties the folder it names, and RemoveDrive deletes
 * that folder at exit. InstallSamplePrinter calls InitializeDrive itself, while FuzzPrinter and
 * WriteInputFile do not, so a target using those sets up the drive first.
 */
#include "fuzz_util.h"

#include "fuzz/linked_layers.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "support/description_test_util.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "support/sample_driver.h"

namespace qvfuzz {

namespace {

// Empty until InitializeDrive has made the folder. The string is allocated and never freed, so
// RemoveDrive can still read it while static objects are being destroyed at exit.
std::string& DriveFolder() {
  static std::string* folder = new std::string;
  return *folder;
}

void RemoveDrive() {
  std::error_code ec;
  if (!DriveFolder().empty()) std::filesystem::remove_all(DriveFolder(), ec);
}

}  // namespace

void InitializeDrive() {
  // A repeated call does nothing, so a target may come here through both LLVMFuzzerInitialize and
  // InstallSamplePrinter.
  if (!DriveFolder().empty()) return;
  InstallLinkedLayers();
  // Memory-backed when the machine has it: every input writes files.
  std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/qvfuzz-XXXXXX");
  // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
  if (!mkdtemp(pattern.data())) std::abort();
  DriveFolder() = pattern;
  // The layer takes $QV_DRIVE_ROOT after every reset.
  setenv("QV_DRIVE_ROOT", pattern.c_str(), 1);
  std::atexit(RemoveDrive);
  plat::ResetAll();
}

std::string SampleFolder() { return QV_SOURCE_DIR "/samples/qv-sample"; }

std::string ReadFile(const std::string& posix_path) {
  std::ifstream in(posix_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteInputFile(const std::u16string& windows_path, const std::uint8_t* data, std::size_t size) {
  const std::string posix = plat::MapPath(windows_path);
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  std::ofstream out(posix, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

std::vector<RegistryRecord> ReadRegistryRecords(const std::uint8_t* data, std::size_t size) {
  std::vector<RegistryRecord> records;
  std::size_t at = 0;
  while (at + 2 <= size && records.size() < 64) {
    RegistryRecord record;
    record.type = data[at];
    const std::size_t name_length = data[at + 1];
    at += 2;
    // A name or length field that would cross the end drops this record and ends the list.
    if (at + name_length + 2 > size) break;
    const std::u16string name =
        plat::ToUtf16(std::string_view(reinterpret_cast<const char*>(data + at), name_length));
    record.name = std::u16string(name.c_str());
    at += name_length;
    const std::size_t data_length = data[at] | data[at + 1] << 8;
    at += 2;
    // Data, unlike a name, may be cut short: the bytes 01 01 41 05 00 78 give type 1, name "A" and
    // a stated length of 5, but one byte is left, so the data is just 78.
    const std::size_t taken = std::min(data_length, size - at);
    record.data.assign(data + at, data + at + taken);
    at += taken;
    records.push_back(std::move(record));
  }
  return records;
}

HANDLE InstallSamplePrinter() {
  InitializeDrive();
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 12;
  now.wDay = 24;
  now.wHour = 18;
  now.wMinute = 30;
  now.wSecond = 5;
  plat::SetFixedClock(now);
  if (!qvtest::InstallSampleDriver(qvtest::SampleDriverFiles())) std::abort();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(qvtest::kSamplePrinterName), &printer, &all)) std::abort();
  return printer;
}

void ResetPlatform() {
  plat::ResetAll();
  std::error_code ec;
  // Only the entries are removed, because QV_DRIVE_ROOT still names the folder. If it cannot be
  // listed, the loop body does not run.
  for (const auto& entry : std::filesystem::directory_iterator(DriveFolder(), ec))
    std::filesystem::remove_all(entry, ec);
}

FuzzPrinter::FuzzPrinter(const std::vector<File>& files, const std::vector<BYTE>& devmode) {
  const std::u16string source = u"C:\\fuzz-driver-source\\";
  plat::spooler::DriverSpec spec;
  spec.name = u"QV Fuzz Driver";
  spec.driver_file = u"qvui.dll";
  spec.config_file = u"qvui.dll";
  qvtest::WriteWindowsFile(source + u"qvui.dll", "qvui");
  spec.dependent_files.push_back(u"qvui.dll");
  for (const File& file : files) {
    qvtest::WriteWindowsFile(source + file.name, file.bytes);
    spec.dependent_files.push_back(file.name);
  }
  if (!files.empty()) spec.data_file = files.front().name;
  // Call this straight after the failing step, before another call can replace the last error.
  auto fail = [this](const char* step) {
    error_ = std::string(step) + " failed, error " + std::to_string(GetLastError());
  };
  if (!plat::spooler::InstallDriver(spec, plat::MapPath(source))) {
    fail("InstallDriver");
    return;
  }
  plat::spooler::PrinterSpec printer;
  printer.name = u"QV Fuzz Printer";
  printer.driver = spec.name;
  printer.devmode = devmode;
  if (!plat::spooler::AddPrinter(printer)) {
    fail("AddPrinter");
    return;
  }
  std::u16string name = printer.name;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &handle_, &all)) {
    // The destructor closes any non-null handle, so nothing a failed open left here may remain.
    handle_ = nullptr;
    fail("OpenPrinterW");
    return;
  }
  folder_ = plat::spooler::DriverFolder();
  if (!folder_.empty() && folder_.back() != u'\\') folder_ += u'\\';
}

FuzzPrinter::~FuzzPrinter() {
  if (handle_) ClosePrinter(handle_);
}

}  // namespace qvfuzz
