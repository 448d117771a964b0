// libFuzzer target of the colour-profile page's check of a profile file: the
// input is the file a user chose (any file may be named).  The first byte
// chooses the path: its bit 0 a path longer than the setting's limit.  The
// check reads only the 132-byte header and must answer as the header says:
// usable only for an RGB monitor or input profile with the ICC signature (or
// the other one it accepts) and an XYZ or Lab connection space.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "jobheader/text_checks.h"

namespace {

constexpr int kLimit = 100;

// The check with the limit of a setting of the test's own.
class Check : public Qvpf::CCommCheckICCProFile {
 public:
  using CCommCheckICCProFile::CCommCheckICCProFile;

 protected:
  bool ReadMaxLength(std::vector<std::string>& values) override {
    values = {std::to_string(kLimit)};
    return true;
  }
};

bool At(const std::uint8_t* header, std::size_t offset, const char* letters) {
  return std::memcmp(header + offset, letters, 4) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  qvfuzz::ResetPlatform();
  const bool long_path = data[0] & 1;
  const std::uint8_t* file = data + 1;
  const std::size_t length = size - 1;
  std::u16string path = u"C:\\Profiles\\";
  if (long_path) path += std::u16string(kLimit, u'p');
  path += u"chosen.icc";
  if (!qvfuzz::WriteInputFile(path, file, length)) return 0;
  Check check(nullptr, "MonitorICCSetting", path);
  const bool usable = check.CheckMaxLength();
  const int status = check.status();
  if (long_path) {
    if (usable || status != Qvpf::kIccBadPathLength) __builtin_trap();
    return 0;
  }
  if (length < 132) {
    if (usable || status != Qvpf::kIccShortFile) __builtin_trap();
    return 0;
  }
  const bool expected = (At(file, 36, "acsp") || At(file, 36, "nicc")) && At(file, 16, "RGB ") &&
                        (At(file, 20, "XYZ ") || At(file, 20, "Lab ")) &&
                        (At(file, 12, "mntr") || At(file, 12, "scnr"));
  if (usable != expected) __builtin_trap();
  if (!usable && status >= 0) __builtin_trap();
  return 0;
}
