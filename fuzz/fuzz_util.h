// Helpers of the fuzz targets: a drive folder of the target's own, the
// platform layer reset before every input, and inputs cut into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/wintypes.h"

namespace qvfuzz {

// Parts of an input are separated by this line, so that seeds stay readable
// text and a part may hold any other bytes.
inline constexpr std::string_view kPartSeparator = "\n=====\n";

// The input cut at every separator; at most `max_parts` parts (the last one
// keeps the separators after it).  Missing parts are empty.
inline std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t max_parts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  while (parts.size() + 1 < max_parts) {
    const std::size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  parts.emplace_back(rest);
  parts.resize(max_parts);
  return parts;
}

// The bytes a target reads: the input as it is, or, with bit 0 of `how`,
// laid over a sound example by exclusive or (a longer input extends the
// example; with bit 1 the example is first cut to the input's length).
inline std::vector<BYTE> LayOverSound(const std::vector<BYTE>& sound, std::uint8_t how, const std::uint8_t* data,
                                      std::size_t size) {
  if (!(how & 1)) return std::vector<BYTE>(data, data + size);
  std::vector<BYTE> bytes = sound;
  if ((how & 2) && bytes.size() > size) bytes.resize(size);
  if (bytes.size() < size) bytes.resize(size, 0);
  for (std::size_t i = 0; i < size; ++i) bytes[i] ^= data[i];
  return bytes;
}

// A registry record of an input: a type byte, a name length byte, the name
// (UTF-8, cut at a NUL), a 2-byte little-endian data length and the data
// (cut at the input's end).  Type 0xFF stands for a key of that name.
struct RegistryRecord {
  BYTE type;
  std::u16string name;
  std::vector<BYTE> data;
};
inline constexpr BYTE kRegistryKeyRecord = 0xFF;
// At most 64 records of the bytes.
std::vector<RegistryRecord> ReadRegistryRecords(const std::uint8_t* data, std::size_t size);

// Installs the services of the layers the target links (InstallLinkedLayers),
// gives the process a drive folder of its own (several fuzzers run at once)
// and removes it at exit.  The targets' LLVMFuzzerInitialize (fuzz_drive.cpp)
// calls it.
void InitializeDrive();

// The sample printer's folder in the source tree (samples/qv-sample).
std::string SampleFolder();
// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& posix_path);
// Writes an input as the file at a Windows path (its folders made as
// needed); false when it cannot be written.
bool WriteInputFile(const std::u16string& windows_path, const std::uint8_t* data, std::size_t size);

// The drive (InitializeDrive) with the sample driver and printer installed
// and the clock fixed (2026-12-24 18:30:05), so that time stamps repeat; the
// printer opened with full access (the process keeps it).  Aborts when the
// printer cannot be had.
HANDLE InstallSamplePrinter();

// Resets every stand-in, as the test main does before each test.  The drive
// folder stays; its files are emptied.
void ResetPlatform();

// A printer of a driver whose files are given (name, bytes), in that order
// as its dependent files, opened with full access.  `get()` is null when the
// spooler refused it.
class FuzzPrinter {
 public:
  struct File {
    std::u16string name;
    std::string bytes;
  };
  explicit FuzzPrinter(const std::vector<File>& files, const std::vector<BYTE>& devmode = {});
  FuzzPrinter(const FuzzPrinter&) = delete;
  FuzzPrinter& operator=(const FuzzPrinter&) = delete;
  ~FuzzPrinter();
  HANDLE get() const { return handle_; }
  // Which step failed, with its last error, when get() is null.
  const std::string& error() const { return error_; }
  // The driver folder (Windows path, with its last backslash).
  const std::u16string& folder() const { return folder_; }

 private:
  HANDLE handle_ = nullptr;
  std::u16string folder_;
  std::string error_;
};

// Reads a text to its end, so that a pointer outside its block shows at once.
inline void Touch(const char* text) {
  if (text) (void)__builtin_strlen(text);
}

}  // namespace qvfuzz
