// The name of a job's data file, derived from the spooler's record of the job
// (its submission time, user and machine), so that both plug-ins find the
// same file for the same job.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/spooler.h"
#include "platform/wintypes.h"

namespace Qvpf {

// The 83 bytes the name is made of, little-endian:
//   0  year (2)       2 month   3 day   4 hour   5 minute   6 second
//   7  milliseconds (2)
//   9  21 UTF-16 units: the last 20 characters of the user name, NUL, zeros
//  51  16 UTF-16 units: the first 15 characters of the machine name, NUL, zeros
struct JobInfoRecord {
  static constexpr std::size_t kSize = 83;
  static constexpr std::size_t kUserOffset = 9;
  static constexpr std::size_t kUserUnits = 21;
  static constexpr std::size_t kMachineOffset = 51;
  static constexpr std::size_t kMachineUnits = 16;
  std::array<BYTE, kSize> bytes{};
};

class CJobInfoFileName {
 public:
  CJobInfoFileName() = default;
  virtual ~CJobInfoFileName() = default;

  // E_FAIL until SetJobInfo ran; then S_OK and the record as 166 upper-case
  // hexadecimal digits followed by ".vrf".
  virtual HRESULT GetFileName(std::u16string& name) const;
  // Fills the record from the job (null names count as empty); answers 0.
  virtual int SetJobInfo(const JOB_INFO_1W& job);

  const JobInfoRecord& Record() const { return record_; }
  bool IsSet() const { return set_; }

 private:
  JobInfoRecord record_;
  bool set_ = false;
};

}  // namespace Qvpf
